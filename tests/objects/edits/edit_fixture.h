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
#include "kevr_testing.h"

namespace edittest {

class EditTest : public kevr_testing::ObjectsTest {
 protected:
  KEVR_CAL* cal = nullptr;

  void SetUp() override {
    ObjectsTest::SetUp();
    cal = calendar(20);
  }

  // A daily-numbered calendar of n periods (dates 20050101 + p - 1).
  KEVR_CAL* calendar(int n) {
    std::vector<int> dates;
    for (int p = 1; p <= n; ++p) dates.push_back(20050100 + p);
    return calendar_of(dates, 100);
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
