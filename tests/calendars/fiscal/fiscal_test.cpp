// Fiscal calendars: shifts of annual and daily calendars by the data's
// fiscal-year-end months, the repeat rules, the fiscal search and lookups.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_fiscal.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace {

using kevr_testing::month_end;

class FiscalTest : public kevr_testing::ObjectsTest {
 protected:
  KEVR_CAL* calendar(const std::vector<int>& dates, int calid) { return calendar_of(dates, calid); }
  KEVR_CAL* monthly(int y0, int m0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(month_end(y0 + (m0 - 1 + i) / 12, (m0 - 1 + i) % 12 + 1));
    return calendar(d, KEVR_CALID_MONTHLY);
  }
  KEVR_CAL* annual(int y0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back((y0 + i) * 10000 + 1231);
    return calendar(d, KEVR_CALID_ANNUAL);
  }
  // Every calendar day from `from` through `to`.
  KEVR_CAL* every_day(int from, int to) {
    std::vector<int> d;
    for (int x = from; x <= to; x = kevr_cal_incr(x)) d.push_back(x);
    return calendar(d, KEVR_CALID_DAILY);
  }
  // An output calendar sized for `base`.
  KEVR_CAL* output(const KEVR_CAL* base) {
    KEVR_CAL* c = nullptr;
    EXPECT_EQ(kevr_obj_init_cal(&c, base->maxarr, base->caltype, 1), 0);
    cals.push_back(c);
    return c;
  }
  // Period descriptors (96 bytes: month at 8, update code at 20, source
  // code at 24) on `cal`, used over beg..end, month fyr, codes 1.
  KEVR_TIMESERIES* perdes(KEVR_CAL* cal, int beg, int end, int fyr) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, 102, 0, cal->ndays + 1, 0, 96, cal, nullptr), 0);
    for (int p = 1; p <= cal->ndays; ++p) {
      set_desc(ts, p, 8, p >= beg && p <= end ? fyr : 0);
      set_desc(ts, p, 20, 1);
      set_desc(ts, p, 24, 1);
    }
    ts->beg = beg;
    ts->end = end;
    series.push_back(ts);
    return ts;
  }
  static void set_desc(KEVR_TIMESERIES* ts, int p, int ofs, int v) {
    std::memcpy(static_cast<char*>(ts->arr) + size_t(p) * 96 + size_t(ofs), &v, 4);
  }
  static int desc(const KEVR_TIMESERIES* ts, int p, int ofs) {
    int v;
    std::memcpy(&v, static_cast<const char*>(ts->arr) + size_t(p) * 96 + size_t(ofs), 4);
    return v;
  }
  KEVR_TIMESERIES* int_series(KEVR_CAL* cal, int beg, int end, int value) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, cal->ndays + 1, 0, 4, cal, nullptr), 0);
    for (int p = beg; p <= end; ++p) static_cast<int*>(ts->arr)[p] = value;
    ts->beg = beg;
    ts->end = end;
    series.push_back(ts);
    return ts;
  }
  static std::vector<int> dates(const KEVR_CAL* c) { return std::vector<int>(c->caldt + 1, c->caldt + c->ndays + 1); }
};

TEST_F(FiscalTest, AnnualBaseMovesToTheFiscalMonthEnd) {
  struct Case {
    int fyr;
    int dec2005;  // date of the period of December 2005
  } cases[] = {{12, 20051231}, {6, 20050630}, {3, 20060331}, {0, 20051231}};
  KEVR_CAL* mon = monthly(1999, 1, 12 * 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fyr);
    KEVR_CAL* base = annual(2000, 10);
    KEVR_CAL* out = output(base);
    ASSERT_EQ(kevr_cal_shift(mon, perdes(base, 1, 10, c.fyr), base, out), 0) << err_msg;
    EXPECT_EQ(out->calid, KEVR_CALID_ANNUAL + KEVR_CALID_FISCAL_OFFSET);
    EXPECT_EQ(out->ndays, 10);
    EXPECT_EQ(out->caldt[6], c.dec2005);
    const std::vector<int> d = dates(out);
    for (size_t i = 1; i < d.size(); ++i) EXPECT_LE(d[i - 1], d[i]);
  }
  // Month 12 keeps every date: the monthly calendar's December.
  KEVR_CAL* base = annual(2000, 10);
  KEVR_CAL* out = output(base);
  ASSERT_EQ(kevr_cal_shift(mon, perdes(base, 1, 10, 12), base, out), 0);
  EXPECT_EQ(dates(out), dates(base));
}

TEST_F(FiscalTest, MonthsOutsideTheUsedRangeAreFilledIn) {
  KEVR_CAL* mon = monthly(1999, 1, 144);
  KEVR_CAL* base = annual(2000, 10);
  KEVR_TIMESERIES* ts = perdes(base, 3, 7, 6);
  set_desc(ts, 3, 8, 3);
  ASSERT_EQ(kevr_cal_shift(mon, ts, base, output(base)), 0) << err_msg;
  EXPECT_EQ(desc(ts, 1, 8), 3);
  EXPECT_EQ(desc(ts, 2, 8), 3);
  EXPECT_EQ(desc(ts, 8, 8), 6);
  EXPECT_EQ(desc(ts, 10, 8), 6);
}

TEST_F(FiscalTest, DailyBaseCountsFromTheFiscalYearStart) {
  // End month 3: the n-th day of 2005 takes the n-th day from 1 April 2005;
  // past the base's last day the dates go on one day apart.
  KEVR_CAL* mon = monthly(2004, 1, 36);
  KEVR_CAL* base = every_day(20050101, 20051231);
  KEVR_CAL* out = output(base);
  ASSERT_EQ(kevr_cal_shift(mon, perdes(base, 1, 365, 3), base, out), 0) << err_msg;
  EXPECT_EQ(out->caldt[1], 20050401);
  EXPECT_EQ(out->caldt[10], 20050410);
  EXPECT_EQ(out->caldt[275], 20051231);
  EXPECT_EQ(out->caldt[276], 20060101);
  EXPECT_EQ(out->caldt[365], 20060331);
}

TEST_F(FiscalTest, EndMonthElevenStartsTheYearInDecember) {
  KEVR_CAL* mon = monthly(2004, 1, 36);
  KEVR_CAL* base = every_day(20041201, 20051231);
  KEVR_CAL* out = output(base);
  ASSERT_EQ(kevr_cal_shift(mon, perdes(base, 1, base->ndays, 11), base, out), 0) << err_msg;
  auto period_of = [&](int date) {
    return kevr_cal_search(base, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_EXACT, 0);
  };
  // 1 March 2005 is day 60 of 2005: day 60 from 1 December 2004.
  EXPECT_EQ(out->caldt[period_of(20050301)], 20050129);
  EXPECT_EQ(out->caldt[period_of(20051231)], 20051130);
  const std::vector<int> d = dates(out);
  for (size_t i = 1; i < d.size(); ++i) ASSERT_LE(d[i - 1], d[i]) << i;
}

TEST_F(FiscalTest, WeeklyBaseCountsFromTheFirstThursday) {
  // Fridays of 2005 and 2006; end month 6: the fiscal year named 2006 starts
  // on 1 July 2005, its first Thursday is 7 July, the first week ends 8 July.
  std::vector<int> fridays;
  for (int d = 20050107, i = 0; i < 104; ++i) {
    fridays.push_back(d);
    for (int k = 0; k < 7; ++k) d = kevr_cal_incr(d);
  }
  KEVR_CAL* base = calendar(fridays, KEVR_CALID_WEEKLY);
  KEVR_CAL* out = output(base);
  ASSERT_EQ(kevr_cal_shift(monthly(2004, 1, 48), perdes(base, 1, 104, 6), base, out), 0) << err_msg;
  EXPECT_EQ(out->caldt[1], 20050107);   // before the first fiscal year's end: the first date
  EXPECT_EQ(out->caldt[52], 20051230);  // 2005 periods keep their dates
  EXPECT_EQ(out->caldt[80], 20060113);  // week 28 of 2006: week 28 from 8 July 2005
  const std::vector<int> d = dates(out);
  for (size_t i = 1; i < d.size(); ++i) ASSERT_LE(d[i - 1], d[i]) << i;
}

TEST_F(FiscalTest, RepeatRulesOfShiftAndLag) {
  struct Case {
    const char* name;
    int period, fyr, upd;
    int shift_date, lag_date;
  } cases[] = {
      // A coded period with a new month repeats the previous date (and the
      // final pass then gives the run the next period's date).
      {"new month, coded", 5, 6, 0, 20051231, 20051231},
      // Same month: only the lag variant repeats.
      {"same month, coded", 5, 12, 0, 20041231, 20051231},
      // At the series' last period only the lag variant repeats.
      {"last period, coded", 8, 12, 0, 20071231, 20081231},
      {"not coded", 5, 6, 1, 20040630, 20040630},
  };
  KEVR_CAL* mon = monthly(1999, 1, 144);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool lag : {false, true}) {
      KEVR_CAL* base = annual(2000, 10);
      KEVR_TIMESERIES* ts = perdes(base, 2, 8, 12);
      set_desc(ts, c.period, 8, c.fyr);
      set_desc(ts, c.period, 20, c.upd);
      KEVR_CAL* out = output(base);
      ASSERT_EQ(lag ? kevr_cal_shift_lag(mon, ts, base, out) : kevr_cal_shift(mon, ts, base, out), 0);
      EXPECT_EQ(out->caldt[c.period], lag ? c.lag_date : c.shift_date) << (lag ? "lag" : "shift");
    }
  }
  // A source code of 99 counts as coded too.
  KEVR_CAL* base = annual(2000, 10);
  KEVR_TIMESERIES* ts = perdes(base, 2, 8, 12);
  set_desc(ts, 5, 8, 6);
  set_desc(ts, 5, 24, 99);
  KEVR_CAL* out = output(base);
  ASSERT_EQ(kevr_cal_shift(mon, ts, base, out), 0);
  EXPECT_EQ(out->caldt[5], 20051231);
}

TEST_F(FiscalTest, ZmbShiftReadsThreeSeries) {
  KEVR_CAL* mon = monthly(1999, 1, 144);
  KEVR_CAL* base = annual(2000, 10);
  KEVR_CAL* out = output(base);
  ASSERT_EQ(kevr_zmb_cal_shift(mon, int_series(base, 1, 10, 6), nullptr, nullptr, base, out), 0)
      << err_msg;
  EXPECT_EQ(out->caldt[6], 20050630);
  // Update codes of 0 with a new month repeat the previous date.
  KEVR_TIMESERIES* fyr = int_series(base, 1, 10, 12);
  static_cast<int*>(fyr->arr)[5] = 6;
  KEVR_TIMESERIES* upd = int_series(base, 1, 10, 1);
  static_cast<int*>(upd->arr)[5] = 0;
  KEVR_CAL* out2 = output(base);
  ASSERT_EQ(kevr_zmb_cal_shift(mon, fyr, nullptr, upd, base, out2), 0);
  EXPECT_EQ(out2->caldt[5], 20051231);
}

TEST_F(FiscalTest, ShiftFailures) {
  KEVR_CAL* mon = monthly(1999, 1, 144);
  KEVR_CAL* base = annual(2000, 10);
  KEVR_TIMESERIES* ts = perdes(base, 1, 10, 6);
  EXPECT_EQ(kevr_cal_shift(nullptr, ts, base, output(base)), -1);
  EXPECT_TRUE(reported(2058, 1121));
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_shift_lag(base, ts, base, output(base)), -1);  // not monthly
  EXPECT_TRUE(reported(2058, 1121));

  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_cal_shift(mon, nullptr, nullptr, nullptr, base, output(base)), -1);
  EXPECT_TRUE(reported(9999, 1332));
  err_msg[0] = '\0';
  KEVR_TIMESERIES* f = int_series(base, 1, 10, 6);
  EXPECT_EQ(kevr_zmb_cal_shift(nullptr, f, nullptr, nullptr, base, output(base)), -1);
  EXPECT_TRUE(reported(2058, 1332));
  // A weekly base is not supported by the ZMB shift: it fails at the first
  // period, after the copy and the id change.
  err_msg[0] = '\0';
  KEVR_CAL* weekly = calendar({20050107, 20050114, 20050121}, KEVR_CALID_WEEKLY);
  KEVR_CAL* wout = output(weekly);
  EXPECT_EQ(kevr_zmb_cal_shift(mon, int_series(weekly, 1, 3, 6), nullptr, nullptr, weekly, wout), -1);
  EXPECT_TRUE(reported(9999, 2061)) << err_msg;
  EXPECT_EQ(wout->calid, KEVR_CALID_WEEKLY + KEVR_CALID_FISCAL_OFFSET);

  // A month end before the monthly calendar's first date is refused with
  // 2166 instead of reading before the calendar.
  err_msg[0] = '\0';
  KEVR_CAL* late = monthly(2003, 1, 60);
  EXPECT_EQ(kevr_cal_shift(late, perdes(base, 1, 10, 12), base, output(base)), -1);
  EXPECT_TRUE(reported(2058, 2166)) << err_msg;
}

TEST_F(FiscalTest, FiscalToCalendarMonth) {
  struct Case {
    int fym, fyr, ym, y, m;
  } cases[] = {
      {200512, 6, 200506, 2005, 6}, {200512, 3, 200603, 2006, 3}, {200512, 12, 200512, 2005, 12},
      {200512, 0, 0, 0, 0},         {0, 6, 0, 0, 0},              {200501, 6, 200407, 2004, 7},
      {200506, 11, 200505, 2005, 5}, {200501, 1, 200502, 2005, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fym) + "/" + std::to_string(c.fyr));
    int ym = -1, y = -1, m = -1;
    kevr_cal_shift_fy2cal(c.fym, c.fyr, &ym, &y, &m);
    EXPECT_EQ(ym, c.ym);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
  }
}

TEST_F(FiscalTest, FiscalYearLookup) {
  KEVR_CAL* mon = monthly(1926, 1, 12 * 90);
  std::vector<int> q;
  for (int i = 0; i < 4 * 90; ++i) q.push_back(month_end(1926 + i / 4, (i % 4) * 3 + 3));
  KEVR_CAL* quart = calendar(q, KEVR_CALID_QUARTERLY);
  KEVR_CAL* ann = annual(1926, 90);
  struct Case {
    KEVR_CAL* cal;
    int date, fyr, index;
  } cases[] = {
      {mon, 20060331, 6, 969},  // fiscal year 2006, period 9
      {mon, 20060331, 0, 960},  // month 0: the date's own month, the fiscal year's last
      {mon, 19260131, 12, 1},
      {quart, 20050630, 12, 318},
      {quart, 20050630, 3, 317},
      {ann, 20050630, 6, 80},
      {ann, 20050331, 6, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cal->calid) + " " + std::to_string(c.date) + " " + std::to_string(c.fyr));
    EXPECT_EQ(kevr_cal_fyr_lookup(c.cal, c.date, c.fyr), c.index) << err_msg;
  }
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_fyr_lookup(quart, 20050215, 12), -1);
  EXPECT_TRUE(reported(8552, 51));
  EXPECT_NE(std::string(err_msg).find("wrong data month"), std::string::npos) << err_msg;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_fyr_lookup(mon, 20050631, 13), -1);
  EXPECT_TRUE(reported(2058, 2061));
  EXPECT_EQ(kevr_cal_fyr_lookup(mon, 20051331, 12), -1);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_fyr_lookup(mon, 20300131, 12), -1);  // past the calendar
  EXPECT_TRUE(reported(2058, 2166));
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_fyr_lookup(mon, 19251231, 12), -1);  // before it
  EXPECT_TRUE(reported(2058, 2166));
  err_msg[0] = '\0';
  KEVR_CAL* day = every_day(20050101, 20050110);
  EXPECT_EQ(kevr_cal_fyr_lookup(day, 20050105, 0), 5);
  EXPECT_EQ(kevr_cal_fyr_lookup(day, 20050111, 0), -1);
  EXPECT_TRUE(reported(2058, 1294));
  err_msg[0] = '\0';
  day->calid = 111;
  EXPECT_EQ(kevr_cal_fyr_lookup(day, 20050105, 0), -1);
  EXPECT_EQ(err_msg[0], '\0');
  day->calid = 777;
  EXPECT_EQ(kevr_cal_fyr_lookup(day, 20050105, 0), -1);
  EXPECT_TRUE(reported(2058, 1121));
}

TEST_F(FiscalTest, FiscalSearchReturnsTheFirstOfEqualDates) {
  KEVR_CAL* base = calendar({10, 20, 30, 40, 50}, 300);
  KEVR_CAL* fcal = calendar({20, 20, 20, 20, 30}, 1300);
  KEVR_TIMESERIES* ts = int_series(base, 2, 5, 1);
  int key = 20;
  EXPECT_EQ(kevr_qtn_fycal_search(fcal, ts, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0), 2);
  EXPECT_EQ(kevr_zmb_fycal_search(fcal, ts, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT), 2);
  key = 25;
  EXPECT_EQ(kevr_qtn_fycal_search(fcal, ts, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0), 5);
  EXPECT_EQ(kevr_qtn_fycal_search(fcal, ts, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0), 2);
  key = 35;
  EXPECT_EQ(kevr_qtn_fycal_search(fcal, ts, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0), -2);
  EXPECT_EQ(err_msg[0], '\0');
  EXPECT_EQ(kevr_qtn_fycal_search(fcal, ts, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 4), -1);
  EXPECT_TRUE(reported(1078, 1003));
  EXPECT_EQ(kevr_qtn_fycal_search(nullptr, ts, KEVR_CAL_ARR_DATE, &key, 1, 0), -1);
  EXPECT_TRUE(reported(3882, 1501));
  EXPECT_EQ(kevr_zmb_fycal_search(fcal, nullptr, KEVR_CAL_ARR_DATE, &key, 1), -1);
  EXPECT_TRUE(reported(9999, 1501));
}

}  // namespace
