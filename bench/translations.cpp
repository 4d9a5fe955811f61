// Daily-to-monthly translations over a database-sized set of series: 1,000
// securities of 5,000 trading days each, translated by kevr_trans_last
// (prices) and kevr_trans_comp_returns (returns). Items are source periods.
#include <benchmark/benchmark.h>

#include <vector>

#include "kevr.h"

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

}  // namespace
