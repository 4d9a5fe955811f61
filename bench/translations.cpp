// Daily-to-monthly translations over a database-sized set of series: 1,000
// securities of 5,000 trading days each, translated by kevr_trans_last
// (prices) and kevr_trans_comp_returns (returns). Items are source periods.
// The in-memory variants translate series made in memory; the database
// variants read each security's series from a stock set that the
// test-database builder generates once, then translate them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_link.h"
#include "roots/kevr_config.h"
#include "kevr_dbbuild.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 5000;

// The weekdays from 3 January 2000 and the last weekday of each month.
struct Calendars {
  KEVR_CAL* daily = nullptr;
  KEVR_CAL* monthly = nullptr;
  Calendars() {
    std::vector<int> days, months;
    int date = 20000103, weekday = 0;  // a Monday
    while (int(days.size()) < kDays) {
      if (weekday < 5) {
        if (!days.empty() && days.back() / 100 != date / 100) months.push_back(days.back());
        days.push_back(date);
      }
      date = kevr_cal_incr(date);
      weekday = (weekday + 1) % 7;
    }
    months.push_back(days.back());
    daily = make(100, days);
    monthly = make(101, months);
  }
  ~Calendars() {
    kevr_obj_free_cal(&daily, 0);
    kevr_obj_free_cal(&monthly, 0);
  }
  static KEVR_CAL* make(int calid, const std::vector<int>& dates) {
    KEVR_CAL* cal = nullptr;
    kevr_obj_init_cal(&cal, int(dates.size()) + 1, KEVR_CAL_ARR_DATE, 1);
    cal->calid = calid;
    for (size_t i = 0; i < dates.size(); ++i) cal->caldt[i + 1] = dates[i];
    cal->ndays = int(dates.size());
    return cal;
  }
};

Calendars& calendars() {
  static Calendars c;
  return c;
}

// One daily series per security and one monthly target reused for all.
struct Data {
  std::vector<KEVR_TIMESERIES*> sources;
  KEVR_TIMESERIES* target = nullptr;
  Data(int subtype, float (*value)(int, int)) {
    Calendars& c = calendars();
    for (int s = 0; s < kSecurities; ++s) {
      KEVR_TIMESERIES* ts = nullptr;
      kevr_obj_init_ts(&ts, KEVR_ELEM_FLOAT, subtype, kDays + 1, KEVR_CAL_ARR_DATE, 4, c.daily,
                       nullptr);
      auto* v = static_cast<float*>(ts->arr);
      for (int i = 1; i <= kDays; ++i) v[i] = value(s, i);
      ts->beg = 1 + s % 50;  // securities start at different days
      ts->end = kDays;
      sources.push_back(ts);
    }
    kevr_obj_init_ts(&target, KEVR_ELEM_FLOAT, subtype, c.monthly->ndays + 1, KEVR_CAL_ARR_DATE, 4,
                     c.monthly, nullptr);
  }
  ~Data() {
    for (KEVR_TIMESERIES*& ts : sources) kevr_obj_free_ts(&ts, 0);
    kevr_obj_free_ts(&target, 0);
  }
};

float price(int s, int i) { return (i + s) % 97 == 0 ? -(10.0f + float(i % 13)) : 10.0f + float(i % 13); }
float ret(int s, int i) { return (i + s) % 211 == 0 ? -99.0f : 0.001f * float((i * 7 + s) % 21 - 10); }

void BM_TransLastDailyToMonthly(benchmark::State& state) {
  static Data data(1, price);
  for (auto _ : state) {
    for (KEVR_TIMESERIES* src : data.sources) {
      if (kevr_trans_last(src, data.target, 0) != 0) state.SkipWithError("kevr_trans_last failed");
      benchmark::DoNotOptimize(data.target->arr);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSecurities * kDays);
}
BENCHMARK(BM_TransLastDailyToMonthly)->Unit(benchmark::kMillisecond);

void BM_TransCompReturnsDailyToMonthly(benchmark::State& state) {
  static Data data(2, ret);
  for (auto _ : state) {
    for (KEVR_TIMESERIES* src : data.sources) {
      if (kevr_trans_comp_returns(src, data.target, 0) != 0)
        state.SkipWithError("kevr_trans_comp_returns failed");
      benchmark::DoNotOptimize(data.target->arr);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSecurities * kDays);
}
BENCHMARK(BM_TransCompReturnsDailyToMonthly)->Unit(benchmark::kMillisecond);

// ---- Over the builder's database ------------------------------------------------

// The generated stock set, opened read-only, and a monthly calendar of the
// month ends of its daily calendar.
struct Database {
  std::string dir;  // library directory; the root is dir + "db/"
  std::string error;
  int kevrnum = -1;
  KEVR_STK_STRUCT stk{};
  KEVR_CAL* monthly = nullptr;
  KEVR_TIMESERIES* price_target = nullptr;
  KEVR_TIMESERIES* return_target = nullptr;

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
    std::vector<int> months;
    for (size_t i = 0; i < d.calendar.size(); ++i)
      if (i + 1 == d.calendar.size() || d.calendar[i + 1] / 100 != d.calendar[i] / 100) months.push_back(d.calendar[i]);
    monthly = Calendars::make(KEVR_CALID_MONTHLY, months);
    kevr_obj_init_ts(&price_target, KEVR_ELEM_FLOAT, 1, monthly->ndays + 1, KEVR_CAL_ARR_DATE, 4, monthly, nullptr);
    kevr_obj_init_ts(&return_target, KEVR_ELEM_FLOAT, 2, monthly->ndays + 1, KEVR_CAL_ARR_DATE, 4, monthly,
                     nullptr);
  }
  ~Database() {
    if (kevrnum >= 0) kevr_stk_close(kevrnum, KEVR_STK_SETID_DAILY, &stk);
    kevr_obj_free_ts(&price_target, 0);
    kevr_obj_free_ts(&return_target, 0);
    kevr_obj_free_cal(&monthly, 0);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

Database& database() {
  static Database db;
  return db;
}

// Reads every security's `module` and translates its series with `trans`.
// The link cache knows calendars by id and period count, and the in-memory
// calendars share the ids and could share the counts: each variant starts
// and ends with an empty cache, outside the timing.
template <class Trans>
void translate_database(benchmark::State& state, int module, KEVR_TIMESERIES* KEVR_STK_STRUCT::*series,
                        KEVR_TIMESERIES* Database::*target, Trans trans, const char* what) {
  Database& db = database();
  if (db.kevrnum < 0) {
    state.SkipWithError(("the database was not built: " + db.error).c_str());
    return;
  }
  kevr_cal_link_reset_for_tests();
  int64_t elements = 0;
  for (auto _ : state) {
    int key = 0, n = 0;
    for (int rc = kevr_stk_read(db.kevrnum, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &db.stk, module); rc == 0;
         rc = kevr_stk_read(db.kevrnum, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &db.stk, module)) {
      KEVR_TIMESERIES* src = db.stk.*series;
      // Every generated security has data, so every target holds months.
      if (trans(src, db.*target, 0) != 0 || (db.*target)->end <= 0) {
        state.SkipWithError(what);
        break;
      }
      benchmark::DoNotOptimize((db.*target)->arr);
      if (src->beg > 0) elements += src->end - src->beg + 1;
      ++n;
    }
    if (n != kSecurities) state.SkipWithError("not every security was read");
  }
  state.SetItemsProcessed(elements);
  kevr_cal_link_reset_for_tests();
}

void BM_DbTransLastDailyToMonthly(benchmark::State& state) {
  translate_database(state, STK_PRICES, &KEVR_STK_STRUCT::prc_ts, &Database::price_target, kevr_trans_last,
                     "kevr_trans_last failed");
}
BENCHMARK(BM_DbTransLastDailyToMonthly)->Unit(benchmark::kMillisecond);

void BM_DbTransCompReturnsDailyToMonthly(benchmark::State& state) {
  translate_database(state, STK_RETURNS, &KEVR_STK_STRUCT::ret_ts, &Database::return_target,
                     kevr_trans_comp_returns, "kevr_trans_comp_returns failed");
}
BENCHMARK(BM_DbTransCompReturnsDailyToMonthly)->Unit(benchmark::kMillisecond);

}  // namespace
