// Fixture of the return, share and adjustment tests: reports gathered in
// err_msg as "location message ..." lines, and small calendars, series, event
// arrays and stock structures built in memory and freed after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_testing.h"
#include "stocksets/kevr_stk.h"

namespace dtest {

class DerivedTest : public ::testing::Test {
 protected:
  std::vector<KEVR_CAL*> cals;
  std::vector<KEVR_TIMESERIES*> series;
  std::vector<KEVR_ARRAY*> arrays;
  std::vector<KEVR_ROW*> rows;

  void SetUp() override { kevr_testing::gather_reports("em"); }

  void TearDown() override {
    for (auto* t : series) kevr_obj_free_ts(&t, 0);
    for (auto* a : arrays) kevr_obj_free_arr(&a, 0);
    for (auto* r : rows) kevr_obj_free_row(&r, 0);
    for (auto* c : cals) kevr_obj_free_cal(&c, 0);
    unsetenv("KEVR_TRACE");
    kevr_testing::clear_reports();
  }

  // n consecutive calendar days from `first`.
  static std::vector<int> days(int first, int n) {
    std::vector<int> d;
    for (int i = 0, x = first; i < n; ++i, x = kevr_cal_incr(x)) d.push_back(x);
    return d;
  }

  // A calendar whose periods 1..n end on the dates given; two spare elements.
  KEVR_CAL* make_cal(const std::vector<int>& dates, int calid = KEVR_CALID_DAILY) {
    KEVR_CAL* cal = kevr_testing::make_calendar(dates, calid, KEVR_CAL_ARR_DATE, int(dates.size()) + 3);
    std::snprintf(cal->name, sizeof cal->name, "Test Calendar %d", calid);
    cals.push_back(cal);
    return cal;
  }

  // An empty series on cal with one element per period, element 0 and a spare.
  KEVR_TIMESERIES* make_ts(KEVR_CAL* cal, int arrtype = KEVR_ELEM_FLOAT, int subtype = 1, int maxarr = 0) {
    KEVR_TIMESERIES* ts = nullptr;
    const int size = arrtype == KEVR_ELEM_DOUBLE ? 8 : 4;
    EXPECT_EQ(kevr_obj_init_ts(&ts, arrtype, subtype, maxarr ? maxarr : cal->ndays + 2, KEVR_CAL_ARR_DATE,
                               size, cal, nullptr),
              0);
    series.push_back(ts);
    return ts;
  }

  // Float values for periods first.. (the used range becomes those periods).
  static void set_floats(KEVR_TIMESERIES* ts, int first, const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) static_cast<float*>(ts->arr)[first + int(i)] = v[i];
    ts->beg = first;
    ts->end = first + int(v.size()) - 1;
  }
  static void set_ints(KEVR_TIMESERIES* ts, int first, const std::vector<int>& v) {
    for (size_t i = 0; i < v.size(); ++i) static_cast<int*>(ts->arr)[first + int(i)] = v[i];
    ts->beg = first;
    ts->end = first + int(v.size()) - 1;
  }
  static float f(const KEVR_TIMESERIES* ts, int i) { return static_cast<const float*>(ts->arr)[i]; }
  static int iv(const KEVR_TIMESERIES* ts, int i) { return static_cast<const int*>(ts->arr)[i]; }

  // An array of records of `type` holding recs, with capacity `maxarr`
  // (at least the records and 8).
  template <class T>
  KEVR_ARRAY* make_arr(int type, const std::vector<T>& recs, int maxarr = 0) {
    KEVR_ARRAY* a = nullptr;
    int cap = maxarr ? maxarr : std::max<int>(int(recs.size()), 8);
    EXPECT_EQ(kevr_obj_init_arr(&a, type, 0, cap, int(sizeof(T)), nullptr), 0);
    if (!recs.empty()) std::memcpy(a->arr, recs.data(), recs.size() * sizeof(T));
    a->num = int(recs.size());
    arrays.push_back(a);
    return a;
  }
  template <class T>
  static T& at(KEVR_ARRAY* a, int i) {
    return static_cast<T*>(a->arr)[i];
  }

  KEVR_ROW* make_header(int permno, int begdt, int enddt, int exchcd = 1) {
    KEVR_ROW* r = nullptr;
    EXPECT_EQ(kevr_obj_init_row(&r, 50, 0, int(sizeof(KEVR_STK_HEADER)), nullptr), 0);
    auto* h = static_cast<KEVR_STK_HEADER*>(r->arr);
    h->permno = permno;
    h->begdt = begdt;
    h->enddt = enddt;
    h->hdr_exchcd = exchcd;
    rows.push_back(r);
    return r;
  }

  static KEVR_STK_DIST dist(int distcd, float divamt, float facpr, int exdt, float facshr = 0.0f) {
    KEVR_STK_DIST d{};
    d.distcd = distcd;
    d.divamt = divamt;
    d.facpr = facpr;
    d.facshr = facshr;
    d.exdt = exdt;
    return d;
  }
  static KEVR_STK_NAME name(int namedt, int nameenddt, int exchcd) {
    KEVR_STK_NAME n{};
    n.namedt = namedt;
    n.nameenddt = nameenddt;
    n.exchcd = exchcd;
    return n;
  }
  static KEVR_STK_DELIST delist(int dlstdt, int dlstcd, int nextdt = 0, float dlprc = 0.0f) {
    KEVR_STK_DELIST d{};
    d.dlstdt = dlstdt;
    d.dlstcd = dlstcd;
    d.nextdt = nextdt;
    d.dlprc = dlprc;
    return d;
  }

  // A stock structure over the given objects (events: names, dists, shares,
  // delist; any may be null and is then an empty array).
  void bind_events(KEVR_STK_STRUCT* stk, KEVR_ARRAY* names, KEVR_ARRAY* dists, KEVR_ARRAY* shares,
                   KEVR_ARRAY* dl) {
    if (!names) names = make_arr<KEVR_STK_NAME>(51, {});
    if (!dists) dists = make_arr<KEVR_STK_DIST>(52, {});
    if (!shares) shares = make_arr<KEVR_STK_SHARE>(53, {});
    if (!dl) dl = make_arr<KEVR_STK_DELIST>(54, {});
    stk->names_arr = names;
    stk->names = static_cast<KEVR_STK_NAME*>(names->arr);
    stk->dists_arr = dists;
    stk->dists = static_cast<KEVR_STK_DIST*>(dists->arr);
    stk->shares_arr = shares;
    stk->shares = static_cast<KEVR_STK_SHARE*>(shares->arr);
    stk->delist_arr = dl;
    stk->delist = static_cast<KEVR_STK_DELIST*>(dl->arr);
    stk->loaded |= STK_EVENTS;
  }
  static void bind_header(KEVR_STK_STRUCT* stk, KEVR_ROW* row) {
    stk->header_row = row;
    stk->header = static_cast<KEVR_STK_HEADER*>(row->arr);
    stk->permno = stk->header->permno;
    stk->loaded |= STK_HEAD;
  }

  // True when a report with this location and message number was gathered.
  static bool reported(int loc, int msg) { return kevr_testing::reported(loc, msg); }
  static void clear_reports() { kevr_testing::clear_reports(); }
};

}  // namespace dtest
