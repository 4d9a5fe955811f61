// Fixture of the copy, map and cut tests: the library counts as initialised,
// reports are gathered in err_msg as "location message ..." lines, and small
// calendars and int series are built in memory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"

namespace copytest {

inline int month_end(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int d = days[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) d = 29;
  return y * 10000 + m * 100 + d;
}

class CopyTest : public ::testing::Test {
 protected:
  std::vector<KEVR_CAL*> cals;
  std::vector<KEVR_TIMESERIES*> series;
  std::vector<KEVR_ARRAY*> arrays;

  void SetUp() override {
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    if (ovu_emsgdir[0] == '\0') std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    err_msg[0] = '\0';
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
  static void clear_reports() { err_msg[0] = '\0'; }

  // A calendar of the given dates (periods 1..n) with room for `maxarr`
  // elements (at least n + 1).
  KEVR_CAL* calendar(const std::vector<int>& dates, int calid = 101, int maxarr = 0) {
    KEVR_CAL* c = nullptr;
    const int n = int(dates.size());
    EXPECT_EQ(kevr_obj_init_cal(&c, maxarr > n ? maxarr : n + 1, KEVR_CAL_ARR_DATE, 1), 0);
    c->calid = calid;
    for (int i = 0; i < n; ++i) c->caldt[i + 1] = dates[size_t(i)];
    c->ndays = n;
    cals.push_back(c);
    return c;
  }
  // Month ends from (y0, m0) for n months.
  KEVR_CAL* monthly(int y0, int m0, int n, int calid = 101, int maxarr = 0) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) {
      const int k = (m0 - 1) + i;
      d.push_back(month_end(y0 + k / 12, k % 12 + 1));
    }
    return calendar(d, calid, maxarr);
  }

  // An int series on `cal` holding `tmpl` in element 0 and 100 + p in period p.
  KEVR_TIMESERIES* int_series(KEVR_CAL* cal, int maxarr, int beg, int end, int tmpl = -1,
                              int subtype = 0) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, subtype, maxarr, 0, 4, cal, nullptr), 0);
    int* v = vals(ts);
    v[0] = tmpl;
    for (int p = 1; p < maxarr; ++p) v[p] = 100 + p;
    ts->beg = beg;
    ts->end = end;
    series.push_back(ts);
    return ts;
  }
  static int* vals(KEVR_TIMESERIES* ts) { return static_cast<int*>(ts->arr); }
  void keep(KEVR_TIMESERIES* ts) { series.push_back(ts); }
  void keep(KEVR_ARRAY* a) { arrays.push_back(a); }
};

}  // namespace copytest
