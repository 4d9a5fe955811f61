// Fixture of the translation tests: the library counts as initialised, reports
// are gathered in err_msg as "location message" lines, the calendar link cache
// starts empty, and calendars and series are built in memory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_link.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace transtest {

// A calendar of the given id with the dates as periods 1..n.
struct Cal {
  KEVR_CAL* cal = nullptr;
  Cal(int calid, const std::vector<int>& dates) : cal(kevr_testing::make_calendar(dates, calid)) {}
  ~Cal() { kevr_obj_free_cal(&cal, 0); }
  Cal(const Cal&) = delete;
  Cal& operator=(const Cal&) = delete;
  int n() const { return cal->ndays; }
  // The period whose end date is `date` (0 when none).
  int at(int date) const {
    for (int i = 1; i <= cal->ndays; ++i)
      if (cal->caldt[i] == date) return i;
    return 0;
  }
};

// Every calendar day from `from` to `to`.
inline std::vector<int> days(int from, int to) {
  std::vector<int> out;
  for (int d = from; d <= to; d = kevr_cal_incr(d)) out.push_back(d);
  return out;
}

// A series on `cal` with one element per period (element 0 included), all
// bytes zero, range 0/0.
struct Series {
  KEVR_TIMESERIES* ts = nullptr;
  Series(const Cal& cal, int arrtype, int subtype, int size = 0, int extra = 0) {
    if (size == 0) size = arrtype == KEVR_ELEM_DOUBLE ? 8 : 4;
    EXPECT_EQ(kevr_obj_init_ts(&ts, arrtype, subtype, cal.n() + 1 + extra, KEVR_CAL_ARR_DATE, size,
                               cal.cal, nullptr),
              0);
  }
  ~Series() { kevr_obj_free_ts(&ts, 0); }
  Series(const Series&) = delete;
  Series& operator=(const Series&) = delete;
  KEVR_TIMESERIES* operator->() const { return ts; }
  operator KEVR_TIMESERIES*() const { return ts; }
  template <class T>
  T* v() const { return static_cast<T*>(ts->arr); }
  float& f(int i) const { return v<float>()[i]; }
  int& i(int i) const { return v<int>()[i]; }
  double& d(int i) const { return v<double>()[i]; }
  char* text(int i) const { return static_cast<char*>(ts->arr) + size_t(i) * size_t(ts->size); }
  void range(int beg, int end) const {
    ts->beg = beg;
    ts->end = end;
  }
};

class TransTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kevr_testing::gather_reports("em");
    kevr_cal_link_reset_for_tests();
  }
  void TearDown() override {
    kevr_cal_link_reset_for_tests();
    unsetenv("KEVR_TRACE");
  }
  // The gathered reports ("location message text" lines); cleared.
  std::string reports() {
    std::string s = err_msg;
    err_msg[0] = '\0';
    return s;
  }
  static bool reported(const std::string& msgs, const std::string& loc) {
    return msgs.find(loc + " ") != std::string::npos;
  }
};

}  // namespace transtest
