// Daily-to-monthly translations over a database-sized set of series: 1,000
// securities of 5,000 trading days each, translated by kevr_trans_last
// (prices) and kevr_trans_comp_returns (returns), in paired rounds against two
// baselines: a memcpy of as many elements as the translation reads, and a
// plain loop doing the translation's arithmetic in the same order over the
// same month spans. Items are the source elements each side reads: the 231
// month ends per security for the last price, every element of the series'
// range for compounding.
//
// The in-memory pairs translate series made in memory; the database pairs
// read each security's module from a stock set that the test-database builder
// generates once, and translate it (the baseline reads the same and runs the
// plain loop). Every round's results are checked, bit for bit, against the
// plain loop's.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_link.h"
#include "roots/kevr_config.h"
#include "kevr_dbbuild.h"
#include "paired_rounds.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 5000;
constexpr int kRounds = 41;

// The source range of every target period, as the translations take it from
// the calendar link (a -2 end clamped to the source calendar's ends).
struct Spans {
  int ndays = 0;
  std::vector<int> first, last;
};

bool spans_of(KEVR_CAL* source, KEVR_CAL* target, int dirflag, Spans* out) {
  const KEVR_CAL* linked = kevr_cal_link_search(source, target, dirflag);
  if (linked == nullptr || linked->calmap == nullptr) return false;
  out->ndays = target->ndays;
  out->first.assign(size_t(out->ndays) + 1, 0);
  out->last.assign(size_t(out->ndays) + 1, 0);
  for (int t = 1; t <= out->ndays; ++t) {
    int f = linked->calmap[t].first, l = linked->calmap[t].last;
    if (f == -1 || l == -1) return false;
    out->first[size_t(t)] = f == -2 ? 1 : f;
    out->last[size_t(t)] = l == -2 ? source->ndays : l;
  }
  return true;
}

// ---- The plain loops ---------------------------------------------------------------

// The last price of each month, or the source's missing value (its element 0).
void plain_last(const float* src, int beg, int end, const Spans& sp, float* dst) {
  const float miss = src[0];
  beg = std::max(beg, 1);
  for (int t = 1; t <= sp.ndays; ++t) {
    const int s = sp.last[size_t(t)];
    dst[t] = s >= beg && s <= end ? src[s] : miss;
  }
  dst[0] = miss;
}

// The returns of each month compounded in period order in double; -88 for a
// month outside the series, -99 for one without a valid return, a month of
// one day taking that day's return as it is.
void plain_comp(const float* src, int beg, int end, const Spans& sp, float* dst) {
  for (int t = 1; t <= sp.ndays; ++t) {
    const int f = sp.first[size_t(t)], l = sp.last[size_t(t)];
    if (beg <= 0 || end <= 0 || l < beg || f > end) {
      dst[t] = -88.0f;
      continue;
    }
    if (f == l) {
      dst[t] = src[f];
      continue;
    }
    double p = 1.0;
    int count = 0;
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int s = lo; s <= hi; ++s) {
      const float r = src[s];
      if (r >= -1.0f) {
        p *= 1.0 + double(r);
        ++count;
      }
    }
    dst[t] = count > 0 ? float(p - 1.0) : -99.0f;
  }
  dst[0] = -88.0f;
}

// Source elements each translation reads.
int64_t last_items(int beg, int end, const Spans& sp) {
  int64_t n = 0;
  for (int t = 1; t <= sp.ndays; ++t) n += sp.last[size_t(t)] >= std::max(beg, 1) && sp.last[size_t(t)] <= end;
  return n;
}
int64_t comp_items(int beg, int end, const Spans& sp) {
  int64_t n = 0;
  for (int t = 1; t <= sp.ndays; ++t) {
    const int lo = std::max(sp.first[size_t(t)], beg), hi = std::min(sp.last[size_t(t)], end);
    if (beg > 0 && lo <= hi) n += hi - lo + 1;
  }
  return n;
}

enum Kind { kLast, kComp };

struct Translation {
  const char* name;
  int (*library)(KEVR_TIMESERIES*, KEVR_TIMESERIES*, int);
  void (*plain)(const float*, int, int, const Spans&, float*);
  int64_t (*items)(int, int, const Spans&);
  int dirflag;  // of the calendar link the translation uses
};
const Translation kTranslations[] = {
    {"kevr_trans_last", kevr_trans_last, plain_last, last_items, -1},
    {"kevr_trans_comp_returns", kevr_trans_comp_returns, plain_comp, comp_items, 1},
};

// Targets of one side: one monthly series' elements per security.
struct Results {
  int stride = 0;
  std::vector<float> v;
  float* of(int s) { return v.data() + size_t(s) * size_t(stride); }
  void reset(int nsec, int ndays) {
    stride = ndays + 1;
    v.assign(size_t(nsec) * size_t(stride), 0.0f);
  }
  bool same_bits(const Results& o) const {
    return v.size() == o.v.size() && std::memcmp(v.data(), o.v.data(), v.size() * sizeof(float)) == 0;
  }
};

// ---- Series in memory ------------------------------------------------------------------

KEVR_CAL* make_cal(int calid, const std::vector<int>& dates) {
  KEVR_CAL* cal = nullptr;
  kevr_obj_init_cal(&cal, int(dates.size()) + 1, KEVR_CAL_ARR_DATE, 1);
  cal->calid = calid;
  for (size_t i = 0; i < dates.size(); ++i) cal->caldt[i + 1] = dates[i];
  cal->ndays = int(dates.size());
  return cal;
}

std::vector<int> month_ends_of(const std::vector<int>& days) {
  std::vector<int> months;
  for (size_t i = 0; i < days.size(); ++i)
    if (i + 1 == days.size() || days[i + 1] / 100 != days[i] / 100) months.push_back(days[i]);
  return months;
}

// The weekdays from 3 January 2000 and the last weekday of each month.
struct Calendars {
  KEVR_CAL* daily = nullptr;
  KEVR_CAL* monthly = nullptr;
  Calendars() {
    std::vector<int> days;
    int date = 20000103, weekday = 0;  // a Monday
    while (int(days.size()) < kDays) {
      if (weekday < 5) days.push_back(date);
      date = kevr_cal_incr(date);
      weekday = (weekday + 1) % 7;
    }
    daily = make_cal(100, days);
    monthly = make_cal(101, month_ends_of(days));
  }
  ~Calendars() {
    kevr_obj_free_cal(&daily, 0);
    kevr_obj_free_cal(&monthly, 0);
  }
};

Calendars& calendars() {
  static Calendars c;
  return c;
}

float price(int s, int i) { return (i + s) % 97 == 0 ? -(10.0f + float(i % 13)) : 10.0f + float(i % 13); }
float ret(int s, int i) { return (i + s) % 211 == 0 ? -99.0f : 0.001f * float((i * 7 + s) % 21 - 10); }

// One daily series per security and one monthly target per security.
struct Data {
  std::vector<KEVR_TIMESERIES*> sources, targets;
  Data(int subtype, float (*value)(int, int)) {
    Calendars& c = calendars();
    for (int s = 0; s < kSecurities; ++s) {
      KEVR_TIMESERIES* ts = nullptr;
      kevr_obj_init_ts(&ts, KEVR_ELEM_FLOAT, subtype, kDays + 1, KEVR_CAL_ARR_DATE, 4, c.daily, nullptr);
      auto* v = static_cast<float*>(ts->arr);
      for (int i = 1; i <= kDays; ++i) v[i] = value(s, i);
      ts->beg = 1 + s % 50;  // securities start at different days
      ts->end = kDays;
      sources.push_back(ts);
      KEVR_TIMESERIES* target = nullptr;
      kevr_obj_init_ts(&target, KEVR_ELEM_FLOAT, subtype, c.monthly->ndays + 1, KEVR_CAL_ARR_DATE, 4, c.monthly,
                       nullptr);
      targets.push_back(target);
    }
  }
  ~Data() {
    for (KEVR_TIMESERIES*& ts : sources) kevr_obj_free_ts(&ts, 0);
    for (KEVR_TIMESERIES*& ts : targets) kevr_obj_free_ts(&ts, 0);
  }
};

Data& data_for(Kind kind) {
  static Data prices(1, price), returns(2, ret);
  return kind == kLast ? prices : returns;
}

// The library's targets copied out, to be compared with the plain loop's.
void collect(const std::vector<KEVR_TIMESERIES*>& targets, Results* out) {
  for (size_t s = 0; s < targets.size(); ++s)
    std::memcpy(out->of(int(s)), targets[s]->arr, size_t(out->stride) * sizeof(float));
}

enum Baseline { kMemcpy, kLoop };

void BM_InMemory(benchmark::State& state, Kind kind, Baseline baseline) {
  const Translation& tr = kTranslations[kind];
  Data& data = data_for(kind);
  Calendars& c = calendars();
  kevr_cal_link_reset_for_tests();
  Spans sp;
  if (!spans_of(c.daily, c.monthly, tr.dirflag, &sp)) {
    state.SkipWithError("no calendar link");
    return;
  }
  int64_t items = 0;
  std::vector<int64_t> per(data.sources.size());
  for (size_t s = 0; s < data.sources.size(); ++s)
    items += per[s] = tr.items(data.sources[s]->beg, data.sources[s]->end, sp);
  Results lib, plain, expect;
  lib.reset(kSecurities, sp.ndays);
  plain.reset(kSecurities, sp.ndays);
  expect.reset(kSecurities, sp.ndays);
  for (size_t s = 0; s < data.sources.size(); ++s) {
    const KEVR_TIMESERIES* src = data.sources[s];
    tr.plain(static_cast<const float*>(src->arr), src->beg, src->end, sp, expect.of(int(s)));
  }
  std::vector<float> copy(size_t(kDays) + 1);

  auto library = [&](kevr_bench::Stopwatch&) {
    for (size_t s = 0; s < data.sources.size(); ++s)
      if (tr.library(data.sources[s], data.targets[s], 0) != 0) return false;
    return true;
  };
  auto loop = [&](kevr_bench::Stopwatch&) {
    for (size_t s = 0; s < data.sources.size(); ++s) {
      const KEVR_TIMESERIES* src = data.sources[s];
      tr.plain(static_cast<const float*>(src->arr), src->beg, src->end, sp, plain.of(int(s)));
    }
    return true;
  };
  auto copies = [&](kevr_bench::Stopwatch&) {
    for (size_t s = 0; s < data.sources.size(); ++s) {
      const KEVR_TIMESERIES* src = data.sources[s];
      std::memcpy(copy.data(), static_cast<const float*>(src->arr) + src->beg, size_t(per[s]) * sizeof(float));
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    }
    return true;
  };
  const std::string name = std::string(tr.name) + " vs " + (baseline == kMemcpy ? "memcpy" : "plain loop");
  kevr_bench::Pair pair(state, name, tr.name, baseline == kMemcpy ? "memcpy" : "plain loop");
  pair.items(double(items), double(items));
  for (auto _ : state) {
    const bool ok = baseline == kMemcpy ? pair.round(library, copies) : pair.round(library, loop);
    if (!ok) break;
    // Checked outside the timing: the library bit for bit as the plain loop.
    collect(data.targets, &lib);
    if (!lib.same_bits(expect) || (baseline == kLoop && !plain.same_bits(expect))) {
      state.SkipWithError("the results differ from the plain loop's");
      break;
    }
  }
  pair.finish();
  kevr_cal_link_reset_for_tests();
}
BENCHMARK_CAPTURE(BM_InMemory, last_vs_memcpy, kLast, kMemcpy)->Iterations(kRounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_InMemory, last_vs_loop, kLast, kLoop)->Iterations(kRounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_InMemory, comp_vs_memcpy, kComp, kMemcpy)->Iterations(kRounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_InMemory, comp_vs_loop, kComp, kLoop)->Iterations(kRounds)->UseManualTime();

// ---- Over the builder's database ------------------------------------------------

// The generated stock set, opened read-only, and a monthly calendar of the
// month ends of its daily calendar.
struct Database {
  std::string dir;  // library directory; the root is dir + "db/"
  std::string error;
  int kevrnum = -1;
  KEVR_STK_STRUCT stk{};
  KEVR_CAL* monthly = nullptr;
  std::vector<KEVR_TIMESERIES*> price_targets, return_targets;

  Database() {
    char tmpl[] = "/tmp/kevr_bench_trans_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      error = "no temporary directory";
      return;
    }
    dir = std::string(tmpl) + "/";
    const std::string root = dir + "db/";
    std::filesystem::create_directory(root);
    const kevr_dbb::Description d = kevr_dbb::generate(kSecurities, kDays, 1);
    const char* lib = std::getenv("KEVR_LIB");
    std::string msgfile = lib != nullptr ? std::string(lib) + "/kevr_error_msg.dat" : "";
    if (!std::filesystem::exists(msgfile)) msgfile.clear();
    if (kevr_dbb::write_libdir(dir, msgfile, kevr_dbb::options_for(d), &error) != 0) return;
    setenv("KEVR_LIB", dir.c_str(), 1);
    setenv("KEVR_ENV_ROOT", root.c_str(), 1);
    setenv("KEVR_ENV_ELOG", dir.c_str(), 1);
    setenv("KEVR_ENV_ULOG", dir.c_str(), 1);
    // The library reads its configuration from the directory just written.
    if (root_init_flag == 1) kevr_reset_for_tests();
    if (kevr_init() != 0) {
      error = "the library does not initialise";
      return;
    }
    if (kevr_dbb::build(root, d, KEVR_STK_SETID_DAILY, &error) != 0) return;
    kevrnum = kevr_stk_open(root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_PRICES | STK_RETURNS, "R", 0);
    if (kevrnum < 0) {
      error = "the set does not open";
      return;
    }
    monthly = make_cal(KEVR_CALID_MONTHLY, month_ends_of(d.calendar));
    for (int s = 0; s < kSecurities; ++s) {
      KEVR_TIMESERIES *p = nullptr, *r = nullptr;
      kevr_obj_init_ts(&p, KEVR_ELEM_FLOAT, 1, monthly->ndays + 1, KEVR_CAL_ARR_DATE, 4, monthly, nullptr);
      kevr_obj_init_ts(&r, KEVR_ELEM_FLOAT, 2, monthly->ndays + 1, KEVR_CAL_ARR_DATE, 4, monthly, nullptr);
      price_targets.push_back(p);
      return_targets.push_back(r);
    }
  }
  ~Database() {
    if (kevrnum >= 0) kevr_stk_close(kevrnum, KEVR_STK_SETID_DAILY, &stk);
    for (KEVR_TIMESERIES*& ts : price_targets) kevr_obj_free_ts(&ts, 0);
    for (KEVR_TIMESERIES*& ts : return_targets) kevr_obj_free_ts(&ts, 0);
    kevr_obj_free_cal(&monthly, 0);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

Database& database() {
  static Database db;
  return db;
}

// Reads every security's module and translates its series, against the same
// reads followed by the plain loop. The link cache knows calendars by id and
// period count, and the in-memory calendars share the ids and could share the
// counts: each pair starts and ends with an empty cache, outside the timing.
void BM_Database(benchmark::State& state, Kind kind) {
  const Translation& tr = kTranslations[kind];
  Database& db = database();
  if (db.kevrnum < 0) {
    state.SkipWithError(("the database was not built: " + db.error).c_str());
    return;
  }
  const int module = kind == kLast ? STK_PRICES : STK_RETURNS;
  KEVR_TIMESERIES* KEVR_STK_STRUCT::*series = kind == kLast ? &KEVR_STK_STRUCT::prc_ts : &KEVR_STK_STRUCT::ret_ts;
  std::vector<KEVR_TIMESERIES*>& targets = kind == kLast ? db.price_targets : db.return_targets;
  kevr_cal_link_reset_for_tests();
  Spans sp;
  int64_t items = 0;
  Results lib, plain, expect;
  // Reads every security and hands its series to `each`; false when a read
  // or `each` fails or not every security was read.
  auto read_all = [&](auto&& each) {
    int key = 0, n = 0;
    for (int rc = kevr_stk_read(db.kevrnum, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &db.stk, module); rc == 0;
         rc = kevr_stk_read(db.kevrnum, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &db.stk, module)) {
      if (n >= kSecurities || !each(n, db.stk.*series)) return false;
      ++n;
    }
    return n == kSecurities;
  };
  // A first pass outside the figures: the month spans, the items and the
  // plain loop's results that every round is checked against.
  bool ready = read_all([&](int n, KEVR_TIMESERIES* src) {
    if (n == 0) {
      if (!spans_of(src->cal, db.monthly, tr.dirflag, &sp)) return false;
      lib.reset(kSecurities, sp.ndays);
      plain.reset(kSecurities, sp.ndays);
      expect.reset(kSecurities, sp.ndays);
    }
    items += tr.items(src->beg, src->end, sp);
    tr.plain(static_cast<const float*>(src->arr), src->beg, src->end, sp, expect.of(n));
    return true;
  });
  if (!ready) {
    state.SkipWithError("the first pass failed");
    return;
  }
  auto library = [&](kevr_bench::Stopwatch&) {
    return read_all([&](int n, KEVR_TIMESERIES* src) {
      // Every generated security has data, so every target holds months.
      return tr.library(src, targets[size_t(n)], 0) == 0 && targets[size_t(n)]->end > 0;
    });
  };
  auto loop = [&](kevr_bench::Stopwatch&) {
    return read_all([&](int n, KEVR_TIMESERIES* src) {
      tr.plain(static_cast<const float*>(src->arr), src->beg, src->end, sp, plain.of(n));
      return true;
    });
  };
  kevr_bench::Pair pair(state, std::string("read, then ") + tr.name + " vs plain loop", tr.name, "plain loop");
  pair.items(double(items), double(items));
  for (auto _ : state) {
    if (!pair.round(library, loop)) break;
    collect(targets, &lib);
    if (!lib.same_bits(expect) || !plain.same_bits(expect)) {
      state.SkipWithError("the results differ from the plain loop's");
      break;
    }
  }
  pair.finish();
  kevr_cal_link_reset_for_tests();
}
BENCHMARK_CAPTURE(BM_Database, last_vs_loop, kLast)->Iterations(kRounds)->UseManualTime();
BENCHMARK_CAPTURE(BM_Database, comp_vs_loop, kComp)->Iterations(kRounds)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  kevr_bench::print_summary();
  benchmark::Shutdown();
  return 0;
}
