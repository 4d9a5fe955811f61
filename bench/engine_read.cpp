// The security-price engine delivering every observation of member PRC for
// all securities of a 1,000-security, 5,000-day database through the QEL
// stand-in (the real module qelekevr, QEL's read request per observation),
// against kevr_stk_read of the same prices in the same process, in paired
// rounds. Items are the prices each side touched: one observation per
// price of the candidate, one series element of the baseline. Both sides
// sum the prices they saw; the sums and counts must agree.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "host.h"
#include "listing.h"
#include "runner.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "paired_rounds.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 5000;
constexpr int kRounds = 11;

std::string g_dir, g_root;

bool build(std::string *err) {
  char tmpl[] = "/tmp/kevr_bench_engine_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    *err = "no temporary directory";
    return false;
  }
  g_dir = std::string(tmpl) + "/";
  g_root = g_dir + "stk/";
  kevr_dbb::InitOptions opt;
  opt.daily_periods = kDays + 100;
  if (kevr_dbb::write_libdir(g_dir, std::string(KEVR_BUILD_LIBDIR) + "kevr_error_msg.dat", opt, err) != 0) return false;
  for (const char *f : {"stk_inp.dat", "ind_inp.dat", "qtn_inp.dat", "kevrinp.dat"})
    std::filesystem::copy_file(std::string(KEVR_SOURCE_DIR) + "/engines/security/defs/" + f, g_dir + f);
  setenv("KEVR_LIB", g_dir.c_str(), 1);
  setenv("KEVR_ENV_ROOT", g_root.c_str(), 1);
  setenv("KEVR_ENV_ELOG", g_dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", g_dir.c_str(), 1);
  setenv("KEVRDB_QELCAL", g_root.c_str(), 1);
  if (kevr_init() != 0) {
    *err = "the library does not initialise";
    return false;
  }
  std::filesystem::create_directory(g_root);
  const kevr_dbb::Description d = kevr_dbb::generate(kSecurities, kDays, 1);
  return kevr_dbb::build(g_root, d, KEVR_STK_SETID_DAILY, err) == 0;
}

// The missing codes of prices, which the engine delivers as QEL's missing values.
bool missing_code(float v) { return v == -99 || v == -88 || v == -77 || v == -66 || v == -55 || v == -44; }

struct Seen {
  long long n = 0;
  double sum = 0;
};

void BM_EngineRead(benchmark::State &state) {
  std::ostringstream log;
  qelhost::Host host(&log);
  host.add_module_dir(MODULE_DIR);
  host.catalogs().set_root(KEVR_CATALOG_DIR);
  std::string err;
  if (qelhost::run_program(host, "libname s qelekevr '" + g_root + "' SETID=10;\n", log) != 0) {
    state.SkipWithError(("libname: " + log.str()).c_str());
    return;
  }
  std::unique_ptr<qelhost::OpenMember> m;
  if (host.open_member("s", "prc", 1, m, err) != 0) {
    state.SkipWithError(("open: " + err + log.str()).c_str());
    return;
  }
  int prc_at = -1;
  for (const qelhost::VarInfo &v : m->vars)
    if (v.name == "PRC") prc_at = static_cast<int>(v.offset);
  auto yoeget = reinterpret_cast<QEL_DATAREQ_FN>(m->lib->engine->slot(QEL_EV_YOEGET));
  if (prc_at < 0 || yoeget == nullptr) {
    state.SkipWithError("no PRC variable or no read routine");
    return;
  }

  KEVR_STK_STRUCT stk{};
  kevr_stk_init(&stk);
  const int k = kevr_stk_open(g_root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_PRICES, "r", 0);
  if (k < 0) {
    state.SkipWithError("the root does not open for the library");
    return;
  }

  Seen engine_seen, library_seen;
  auto engine = [&](kevr_bench::Stopwatch &) {
    Seen s;
    QEL_DATAREQ dr{};
    dr.open = &m->open;
    dr.reqtype = QEL_REQ_START;
    for (;;) {
      const int32_t rc = yoeget(&dr);
      if (rc == QEL_RC_END) break;
      if (rc != 0) return false;
      const auto *obs = static_cast<const unsigned char *>(dr.obs != nullptr ? dr.obs : m->open.obsbuf);
      double v;
      std::memcpy(&v, obs + prc_at, 8);
      ++s.n;
      if (qelhost::qel_missing_kind(v) == 0) s.sum += v;
      dr.reqtype = QEL_REQ_NEXT;
    }
    engine_seen = s;
    return s.n > 0;
  };
  auto library = [&](kevr_bench::Stopwatch &) {
    Seen s;
    int key = 0;
    for (int rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &stk, STK_PRICES); rc == 0;
         rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &stk, STK_PRICES)) {
      const KEVR_TIMESERIES *ts = stk.prc_ts;
      if (ts == nullptr || (ts->beg == 0 && ts->end == 0)) continue;
      const float *p = static_cast<const float *>(ts->arr);
      for (int i = ts->beg; i <= ts->end; ++i) {
        ++s.n;
        if (!missing_code(p[i])) s.sum += p[i];
      }
    }
    library_seen = s;
    return s.n > 0;
  };
  auto agree = [&] {
    return engine_seen.n == library_seen.n &&
           std::fabs(engine_seen.sum - library_seen.sum) <= 1e-9 * std::fabs(library_seen.sum);
  };
  kevr_bench::Stopwatch warm;
  if (!engine(warm) || !library(warm) || !agree()) {
    std::fprintf(stderr, "engine: %lld prices, sum %.6f; library: %lld prices, sum %.6f\n%s", engine_seen.n,
                 engine_seen.sum, library_seen.n, library_seen.sum, log.str().c_str());
    state.SkipWithError("the first round failed or the two sides saw different prices");
    return;
  }
  kevr_bench::Pair pair(state, "PRC through the engine", "engine", "kevr_stk_read", "prices");
  pair.items(double(engine_seen.n), double(library_seen.n));
  for (auto _ : state)
    if (!pair.round([&](kevr_bench::Stopwatch &w) { return engine(w) && agree(); },
                    [&](kevr_bench::Stopwatch &w) { return library(w) && agree(); }))
      break;
  pair.finish();
  std::printf("%lld observations of PRC for %d securities\n", engine_seen.n, kSecurities);
  host.close_member(m);
  kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk);
}
BENCHMARK(BM_EngineRead)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::string err;
  if (build(&err)) {
    benchmark::RunSpecifiedBenchmarks();
    kevr_bench::print_summary();
  } else {
    std::fprintf(stderr, "bench_engine_read: %s\n", err.c_str());
  }
  std::filesystem::remove_all(g_dir);
  return 0;
}
