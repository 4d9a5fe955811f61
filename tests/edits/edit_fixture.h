// Fixture of the series and array editing tests: reports gathered in err_msg
// as "location message text" lines; small calendars, int series, date-range
// series and arrays built in memory and released after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"

namespace edittest {

class EditTest : public ::testing::Test {
 protected:
  std::vector<KEVR_CAL*> cals;
  std::vector<KEVR_TIMESERIES*> series;
  std::vector<KEVR_ARRAY*> arrays;
  KEVR_CAL* cal = nullptr;

  void SetUp() override {
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    if (ovu_emsgdir[0] == '\0') std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    err_msg[0] = '\0';
    cal = calendar(20);
  }
  void TearDown() override {
    for (KEVR_TIMESERIES*& ts : series) kevr_obj_free_ts(&ts, 0);
    for (KEVR_ARRAY*& a : arrays) kevr_obj_free_arr(&a, 0);
    for (KEVR_CAL*& c : cals) kevr_obj_free_cal(&c, 0);
    unsetenv("KEVR_TRACE");
  }

  static bool reported(int loc, int msg) {
    const std::string want = std::to_string(loc) + " " + std::to_string(msg) + " ";
    std::istringstream in(err_msg);
    for (std::string line; std::getline(in, line);)
      if ((line + " ").rfind(want, 0) == 0) return true;
    return false;
  }
  static bool nothing_reported() { return err_msg[0] == '\0'; }

  // A daily-numbered calendar of n periods (dates 20050101 + p - 1).
  KEVR_CAL* calendar(int n) {
    KEVR_CAL* c = nullptr;
    EXPECT_EQ(kevr_obj_init_cal(&c, n + 1, KEVR_CAL_ARR_DATE, 1), 0);
    c->calid = 100;
    for (int p = 1; p <= n; ++p) c->caldt[p] = 20050100 + p;
    c->ndays = n;
    cals.push_back(c);
    return c;
  }

  // An int series with element 0 = tmpl and period p = base + p over beg..end;
  // the periods outside hold -7 so that stray writes show.
  KEVR_TIMESERIES* ints(int beg, int end, int base = 100, int tmpl = 0, int subtype = 0,
                        int maxarr = 21) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, subtype, maxarr, 0, 4, cal, nullptr), 0);
    int* v = static_cast<int*>(ts->arr);
    for (int p = 0; p < maxarr; ++p) v[p] = -7;
    v[0] = tmpl;
    for (int p = beg; p >= 1 && p <= end; ++p) v[p] = base + p;
    ts->beg = beg;
    ts->end = end;
    series.push_back(ts);
    return ts;
  }
  static int at(const KEVR_TIMESERIES* ts, int p) { return static_cast<const int*>(ts->arr)[p]; }
  static void set(KEVR_TIMESERIES* ts, int p, int v) { static_cast<int*>(ts->arr)[p] = v; }
  static std::vector<int> range_of(const KEVR_TIMESERIES* ts) { return {ts->beg, ts->end}; }
  static std::vector<int> values(const KEVR_TIMESERIES* ts, int lo, int hi) {
    std::vector<int> out;
    for (int p = lo; p <= hi; ++p) out.push_back(at(ts, p));
    return out;
  }

  // A series of date-range records (type 22: begin, end; keyed by end date).
  KEVR_TIMESERIES* ranges(int beg, int end) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, 22, 0, 21, 0, 8, cal, nullptr), 0);
    auto* r = static_cast<int(*)[2]>(ts->arr);
    for (int p = beg; p >= 1 && p <= end; ++p) {
      r[p][0] = 20050000 + p;
      r[p][1] = 20050100 + p;
    }
    ts->beg = beg;
    ts->end = end;
    series.push_back(ts);
    return ts;
  }

  // An array of `maxarr` elements holding the given ints, template -1 in the last slot.
  KEVR_ARRAY* int_array(const std::vector<int>& v, int maxarr = 0) {
    KEVR_ARRAY* a = nullptr;
    const int n = int(v.size());
    EXPECT_EQ(kevr_obj_init_arr(&a, KEVR_ELEM_INT, 0, maxarr > n ? maxarr : n + 1, 4, nullptr), 0);
    int* e = static_cast<int*>(a->arr);
    for (int i = 0; i < n; ++i) e[i] = v[size_t(i)];
    e[a->maxarr - 1] = -1;
    a->num = n;
    arrays.push_back(a);
    return a;
  }
  // An array of date-range records {begin, end}, sorted by end date by the caller.
  KEVR_ARRAY* range_array(const std::vector<std::pair<int, int>>& v, int maxarr) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, 22, 0, maxarr, 8, nullptr), 0);
    auto* e = static_cast<int(*)[2]>(a->arr);
    for (size_t i = 0; i < v.size(); ++i) {
      e[i][0] = v[i].first;
      e[i][1] = v[i].second;
    }
    a->num = int(v.size());
    arrays.push_back(a);
    return a;
  }
  static std::vector<int> elems(const KEVR_ARRAY* a) {
    const int* e = static_cast<const int*>(a->arr);
    return std::vector<int>(e, e + a->num);
  }
};

inline int int_order(const void* a, const void* b) {
  int x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return (x > y) - (x < y);
}

}  // namespace edittest
