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
#include "kevr_testing.h"

namespace copytest {

using kevr_testing::month_end;

class CopyTest : public kevr_testing::ObjectsTest {
 protected:
  // A calendar of the given dates (periods 1..n) with room for `maxarr`
  // elements (at least n + 1).
  KEVR_CAL* calendar(const std::vector<int>& dates, int calid = 101, int maxarr = 0) {
    return calendar_of(dates, calid, KEVR_CAL_ARR_DATE, maxarr);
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
};

}  // namespace copytest
