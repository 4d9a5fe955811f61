// The (PERMNO, date, price) rows of every price of a 1,000-security,
// 2,000-day database, made by each road a program may take, in the same
// process and the same rounds (paired_rounds.h, Rounds):
//   library   kevr_stk_read of the prices module, its rows made from the
//             series and the calendar;
//   QELEKEVR  the real module qelekevr through the stand-in's read routine,
//             one observation per row of member PRC;
//   QELEXZMB  the real module qelexzmb the same way, member PRICES of item
//             list PRC;
//   raw read  the prices module file read whole into a page-aligned buffer
//             (raw_read.h): what reading the bytes alone costs, no rows.
// Every row side fills one reused vector with the same rows: the PERMNO and
// the QEL date as numbers, the price or NaN where it is missing: the codes
// -99 .. -44, which QELEKEVR hands over as QEL's missing values and
// QELEXZMB as the numbers themselves, and a price of 0 (none that day),
// which QELEXZMB hands over as missing and QELEKEVR as 0. QELEKEVR's date
// is a trading-day index (its date formats show it as a date), turned into
// the QEL date by a table of the calendar. After each run, outside its time,
// the rows are digested and must be those of the library to the bit.
// Nothing is printed while the sides run. Each side's figure is its time
// per row over the library's in the same round; QELEXZMB's is also given
// over QELEKEVR's.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "host.h"
#include "listing.h"
#include "runner.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "roots/kevr_rootio.h"
#include "paired_rounds.h"
#include "raw_read.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 2000;
constexpr int kRounds = 11;

std::string g_dir, g_root;

bool build(std::string* err) {
  kevr_dbb::InitOptions opt;
  opt.daily_periods = kDays + 100;
  g_dir = kevr_bench::make_library_dir("kevr_bench_engine_", opt, std::string(KEVR_BUILD_LIBDIR) + "kevr_error_msg.dat",
                                       "stk/", err);
  if (g_dir.empty()) return false;
  g_root = g_dir + "stk/";
  for (const char* f : {"stk_inp.dat", "ind_inp.dat", "qtn_inp.dat", "kevrinp.dat"})
    std::filesystem::copy_file(std::string(KEVR_SOURCE_DIR) + "/engines/security/defs/" + f, g_dir + f);
  setenv("KEVRDB_QELCAL", g_root.c_str(), 1);
  std::filesystem::create_directory(g_root);
  return kevr_dbb::build(g_root, kevr_dbb::generate_streamed(kSecurities, kDays, 1), KEVR_STK_SETID_DAILY, err) ==
         0;
}

// One delivered row, as the engines present it: every field a number.
struct Row {
  double permno, date, price;
};

// The missing codes of prices.
bool missing_code(double v) { return v == -99 || v == -88 || v == -77 || v == -66 || v == -55 || v == -44; }

// What a side delivered: rows, the sum of the prices given, and an
// order-dependent hash of every row's bits.
struct Digest {
  long long rows = 0;
  double sum = 0;
  uint64_t hash = 0;
  bool operator==(const Digest&) const = default;
};

Digest digest(const std::vector<Row>& rows) {
  Digest d;
  d.rows = static_cast<long long>(rows.size());
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (const Row& r : rows) {
    uint64_t w[3];
    std::memcpy(w, &r, sizeof w);
    for (uint64_t x : w) h = (h ^ x) * 0x100000001b3ULL + (h >> 29);
    if (!std::isnan(r.price)) d.sum += r.price;
  }
  d.hash = h;
  return d;
}

// One open member and the offsets of the three variables in its
// observations.
struct Member {
  std::unique_ptr<qelhost::OpenMember> m;
  QEL_DATAREQ_FN yoeget = nullptr;
  int permno_at = -1, date_at = -1, price_at = -1;
  // The QEL date of each period of the daily calendar, when the member's
  // date is a trading-day index (QELEKEVR's CALDT, shown by its date
  // formats), else null (a QEL date).
  const std::vector<double>* index_dates = nullptr;

  bool open(qelhost::Host& host, const char* libref, const char* member, const char* permno, const char* date,
            std::string* err) {
    if (host.open_member(libref, member, 1, m, *err) != 0) return false;
    std::string names;
    for (const qelhost::VarInfo& v : m->vars) {
      names += " " + v.name;
      if (v.name == permno) permno_at = int(v.offset);
      if (v.name == date) date_at = int(v.offset);
      if (v.name == "PRC") price_at = int(v.offset);
    }
    yoeget = reinterpret_cast<QEL_DATAREQ_FN>(m->lib->engine->slot(QEL_EV_YOEGET));
    if (permno_at < 0 || date_at < 0 || price_at < 0 || yoeget == nullptr)
      *err = std::string(member) + ": no " + permno + ", " + date + " or PRC among" + names + ", or no read routine";
    return err->empty();
  }

  // Every observation to the end, one row each; false on a failed read.
  // `codes`: the engine hands over the missing codes as numbers.
  bool rows(std::vector<Row>& out, bool codes) {
    out.clear();
    QEL_DATAREQ dr{};
    dr.open = &m->open;
    dr.reqtype = QEL_REQ_START;
    for (;;) {
      const int32_t rc = yoeget(&dr);
      if (rc == QEL_RC_END) return !out.empty();
      if (rc != 0) return false;
      const auto* obs = static_cast<const unsigned char*>(dr.obs != nullptr ? dr.obs : m->open.obsbuf);
      Row r;
      std::memcpy(&r.permno, obs + permno_at, 8);
      std::memcpy(&r.date, obs + date_at, 8);
      if (index_dates != nullptr) {
        const size_t p = r.date >= 1 && r.date < double(index_dates->size()) ? size_t(r.date) : 0;
        r.date = (*index_dates)[p];
      }
      std::memcpy(&r.price, obs + price_at, 8);
      if (qelhost::qel_missing_kind(r.price) != 0 || r.price == 0 || (codes && missing_code(r.price))) r.price = NAN;
      out.push_back(r);
      dr.reqtype = QEL_REQ_NEXT;
    }
  }
};

// The data file of the set's module of bit `bit`, or "".
std::string module_file(int k, int setid, int bit) {
  const KEVR_CONFIG_ROOT* r = kevr_root_get(k, 9999, KEVR_ROOT_QUIET, "bench_engine_read");
  const int pos = kevr_set_search(k, setid);
  if (r == nullptr || pos < 0) return "";
  const auto* set = static_cast<KEVR_SET**>(r->setdesc.tab)[pos];
  const auto** members = static_cast<const KEVR_SETMOD**>(set->moddesc.tab);
  const auto** mods = static_cast<const KEVR_MODULE**>(r->moddesc.tab);
  for (int i = 0; i < set->moddesc.tabcount; ++i)
    if (members[i] != nullptr && members[i]->modbit == bit)
      return std::string(r->rootdir) + mods[members[i]->modnum]->filename;
  return "";
}

// QEL's date of a YYYYMMDD date: days from 1 January 1960.
double qel_date(int ymd) {
  const int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
  // Days from 1 January 1970 by the Gregorian calendar's eras of 400
  // years counted from 1 March, then moved to 1960.
  const int yy = y - (m <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return double(era * 146097 + doe - 719468 + 3653);
}

void BM_EngineRows(benchmark::State& state) {
  std::ostringstream log;
  qelhost::Host host(&log);
  host.add_module_dir(MODULE_DIR);
  host.catalogs().set_root(KEVR_CATALOG_DIR);
  if (qelhost::run_program(host,
                           "libname s qelekevr '" + g_root + "' setid=10;\n"
                           "libname m qelexzmb '" + g_root + "' setid=10 itemlist='PRC';\n",
                           log) != 0) {
    state.SkipWithError(("libname: " + log.str()).c_str());
    return;
  }
  std::string err;
  Member security, merged;
  if (!security.open(host, "s", "prc", "PERMNO", "CALDT", &err) ||
      !merged.open(host, "m", "prices", "KYPERMNO", "CALDT", &err)) {
    state.SkipWithError(("open: " + err + log.str()).c_str());
    return;
  }

  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(g_root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_PRICES, "r", 0);
  if (k < 0) {
    state.SkipWithError("the root does not open for the library");
    return;
  }
  const std::string prices_file = module_file(k, KEVR_STK_SETID_DAILY, STK_PRICES);
  if (prices_file.empty()) {
    state.SkipWithError("no prices module in the set");
    return;
  }

  // The library's rows: the calendar's QEL dates once, then every series.
  std::vector<double> dates;
  auto library = [&](std::vector<Row>& out) {
    out.clear();
    int key = 0;
    for (int rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &stk, STK_PRICES); rc == 0;
         rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &stk, STK_PRICES)) {
      const KEVR_TIMESERIES* ts = stk.prc_ts;
      if (ts == nullptr || ts->cal == nullptr || (ts->beg == 0 && ts->end == 0)) continue;
      if (dates.size() != size_t(ts->cal->ndays) + 1) {
        dates.assign(size_t(ts->cal->ndays) + 1, NAN);
        for (int p = 1; p <= ts->cal->ndays; ++p) dates[size_t(p)] = qel_date(ts->cal->caldt[p]);
      }
      const float* p = static_cast<const float*>(ts->arr);
      for (int i = ts->beg; i <= ts->end; ++i) {
        const double v = p[i];
        out.push_back(Row{double(key), dates[size_t(i)], missing_code(v) || v == 0 ? NAN : v});
      }
    }
    return !out.empty();
  };

  std::vector<Row> rows;
  rows.reserve(size_t(kSecurities) * kDays);
  Digest expect;
  if (!library(rows)) {
    state.SkipWithError("the library read nothing");
    return;
  }
  expect = digest(rows);
  security.index_dates = &dates;
  for (auto* side : {&security, &merged}) {
    if (!side->rows(rows, side == &merged) || !(digest(rows) == expect)) {
      const Digest got = digest(rows);
      std::fprintf(stderr, "%s: %lld rows, sum %.6f; library: %lld rows, sum %.6f\n%s",
                   side == &merged ? "QELEXZMB" : "QELEKEVR", got.rows, got.sum, expect.rows, expect.sum,
                   log.str().c_str());
      state.SkipWithError("a first run failed or delivered other rows than the library");
      return;
    }
  }
  kevr_bench::RawReader raw;
  const int64_t file_bytes = raw.read_files({prices_file});

  // A row side runs timed, then its rows are checked outside the time.
  auto row_side = [&](auto make) {
    return [&, make](kevr_bench::Stopwatch& w) {
      if (!make(rows)) return false;
      w.stop();
      const bool same = digest(rows) == expect;
      w.start();
      return same;
    };
  };
  kevr_bench::Rounds rounds(state, "PRC rows, 1,000 x 2,000", "row");
  const double n = double(expect.rows);
  rounds.side("library", n, row_side(library));
  rounds.side("QELEKEVR", n, row_side([&](std::vector<Row>& out) { return security.rows(out, false); }));
  rounds.side("QELEXZMB", n, row_side([&](std::vector<Row>& out) { return merged.rows(out, true); }));
  rounds.side("raw read", n, [&](kevr_bench::Stopwatch&) { return raw.read_files({prices_file}) == file_bytes; });
  rounds.against("QELEXZMB", "QELEKEVR");
  for (auto _ : state)
    if (!rounds.round()) break;
  rounds.finish();
  host.close_member(security.m);
  host.close_member(merged.m);
  qelhost::run_program(host, "libname s clear;\nlibname m clear;\n", log);
  kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk);
}
BENCHMARK(BM_EngineRows)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kevr_bench::run_main(argc, argv, "bench_engine_read", build, nullptr, &g_dir); }
