// Selections: the last and the first value of each target period, the last
// non-missing value with its flag and date, and the last price with a nearby
// replacement corrected for distributions.
#include "trans_fixture.h"
#include "calendars/kevr_cal_link.h"

namespace transtest {
namespace {

// A daily calendar (every day from January to April 2020) and a monthly one
// whose first period (December 2019) and last (May 2020) lie outside the
// daily dates.
class SelectTest : public TransTest {
 protected:
  Cal daily{100, days(20200101, 20200430)};
  Cal monthly{101, {20191231, 20200131, 20200229, 20200331, 20200430, 20200531}};
  int d(int date) const { return daily.at(date); }
};

TEST_F(SelectTest, DailyToMonthlyLastTakesTheLastDayAndTheRangeFlagDecidesTheEdges) {
  Series src(daily, KEVR_ELEM_FLOAT, 1);
  for (int i = 1; i <= daily.n(); ++i) src.f(i) = float(i);
  src.f(d(20200131)) = 0.0f;  // January ends missing
  src.f(d(20200430)) = 0.0f;  // April too
  src.range(1, daily.n());
  struct Case {
    int par_flag, beg, end;
  } cases[] = {{0, 2, 5}, {1, 3, 5}, {2, 2, 4}, {3, 3, 4}, {7, 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.par_flag);
    Series trg(monthly, KEVR_ELEM_FLOAT, 1);
    for (int t = 0; t <= monthly.n(); ++t) trg.f(t) = 55.0f;
    ASSERT_EQ(kevr_trans_last(src, trg, c.par_flag), 0) << reports();
    EXPECT_EQ(trg->beg, c.beg);
    EXPECT_EQ(trg->end, c.end);
    const float want[] = {0, 0, 0, float(d(20200229)), float(d(20200331)), 0, 0};
    for (int t = 0; t <= monthly.n(); ++t) EXPECT_EQ(trg.f(t), want[t]) << "period " << t;
  }
}

// Without any valid value the range is empty for every flag: never a range
// with one end only.
TEST_F(SelectTest, AllMissingPeriodsGiveAnEmptyRangeWhateverTheFlag) {
  Series src(daily, KEVR_ELEM_FLOAT, 1);
  src.range(1, daily.n());  // every price 0.0: missing
  for (int par_flag : {0, 1, 2, 3}) {
    SCOPED_TRACE(par_flag);
    Series trg(monthly, KEVR_ELEM_FLOAT, 1);
    ASSERT_EQ(kevr_trans_last(src, trg, par_flag), 0) << reports();
    EXPECT_EQ(trg->beg, par_flag == 0 ? 2 : 0);
    EXPECT_EQ(trg->end, par_flag == 0 ? 5 : 0);
    EXPECT_EQ(kevr_obj_verify_ts(trg, KEVR_ELEM_FLOAT, 1, trg->maxarr, trg->caltype), 0);
  }
}

TEST_F(SelectTest, MonthlyToDailyLastCarriesTheLastMonthEndForward) {
  Series src(monthly, KEVR_ELEM_INT, 6);
  for (int t = 1; t <= monthly.n(); ++t) src.i(t) = 10 * t;
  src.range(1, monthly.n());
  Series trg(daily, KEVR_ELEM_INT, 6);
  ASSERT_EQ(kevr_trans_last(src, trg, 0), 0) << reports();
  EXPECT_EQ(trg->beg, 1);
  EXPECT_EQ(trg->end, daily.n());
  struct Case {
    int date, value;
  } cases[] = {{20200101, 10}, {20200130, 10}, {20200131, 20}, {20200201, 20},
               {20200331, 40}, {20200429, 40}, {20200430, 50}};
  for (const Case& c : cases) EXPECT_EQ(trg.i(d(c.date)), c.value) << c.date;
  EXPECT_EQ(trg.i(0), -99);
}

TEST_F(SelectTest, EmptySourceFillsMissingValuesWithoutBuildingAMap) {
  Series src(daily, KEVR_ELEM_FLOAT, 4);
  src.f(0) = -7.0f;  // the missing value of a weight series is its template
  Series trg(monthly, KEVR_ELEM_FLOAT, 4);
  for (int t = 0; t <= monthly.n(); ++t) trg.f(t) = 3.0f;
  trg.range(2, 3);
  ASSERT_EQ(kevr_trans_last(src, trg, 0), 0) << reports();
  for (int t = 0; t <= monthly.n(); ++t) EXPECT_EQ(trg.f(t), -7.0f) << t;
  EXPECT_EQ(trg->beg, 0);
  EXPECT_EQ(trg->end, 0);
  EXPECT_EQ(cal_maps[0].cal, nullptr);
}

TEST_F(SelectTest, TextIsCutToTheTargetSizeAndEmptyTextIsMissing) {
  Series src(monthly, KEVR_ELEM_TEXT, 50, 8);
  std::strcpy(src.text(1), "abcdefg");
  std::strcpy(src.text(2), "xy");
  src.range(1, 3);  // period 3 holds the empty text
  Series trg(monthly, KEVR_ELEM_TEXT, 50, 4);
  std::memset(trg->arr, 'z', size_t(trg->maxarr) * 4);
  ASSERT_EQ(kevr_trans_last(src, trg, 3), 0) << reports();
  EXPECT_EQ(std::string(trg.text(1), 4), std::string("abc\0", 4));
  EXPECT_EQ(std::string(trg.text(2), 4), std::string("xy\0\0", 4));
  EXPECT_EQ(trg.text(3)[0], '\0');
  EXPECT_EQ(trg.text(0)[0], '\0');
  EXPECT_EQ(trg->beg, 1);
  EXPECT_EQ(trg->end, 2);
}

// One period of one calendar holds the value; the range tells whether it
// counted as missing.
TEST_F(SelectTest, MissingValuesFollowElementTypeAndSubtype) {
  struct Case {
    int arrtype, subtype;
    double stored;
    bool missing;
  } cases[] = {
      {KEVR_ELEM_FLOAT, 11, 0.0001, true},   // fundamentals item
      {KEVR_ELEM_FLOAT, 11, 0.0, false},
      {KEVR_ELEM_FLOAT, 2, 0.0, true},       // equals the template (element 0)
      {KEVR_ELEM_FLOAT, 2, -99.0, false},
      {KEVR_ELEM_INT, 6, -99, true},
      {KEVR_ELEM_INT, 6, 0, false},
      {KEVR_ELEM_INT, 0, 0, true},
      {KEVR_ELEM_INT, 56, -99, false},
      {KEVR_ELEM_DOUBLE, 30, 0.0, true},
      {KEVR_ELEM_DOUBLE, 30, 1.5, false},
  };
  Cal one(900, {20200131});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arrtype << "/" << c.subtype << " " << c.stored);
    Series src(one, c.arrtype, c.subtype), trg(one, c.arrtype, c.subtype);
    if (c.arrtype == KEVR_ELEM_FLOAT) src.f(1) = float(c.stored);
    else if (c.arrtype == KEVR_ELEM_INT) src.i(1) = int(c.stored);
    else src.d(1) = c.stored;
    src.range(1, 1);
    ASSERT_EQ(kevr_trans_last(src, trg, 3), 0) << reports();
    EXPECT_EQ(trg->end, c.missing ? 0 : 1);
  }
}

TEST_F(SelectTest, UnsupportedTypesAndBadSeriesAreReported) {
  Series f1(daily, KEVR_ELEM_INT, 1), t1(monthly, KEVR_ELEM_INT, 1);
  f1.range(1, 2);
  EXPECT_EQ(kevr_trans_last(f1, t1, 0), -1);
  EXPECT_TRUE(reported(reports(), "4404 1325"));
  Series src(daily, KEVR_ELEM_FLOAT, 1), trg(monthly, KEVR_ELEM_FLOAT, 17);
  src.range(1, 2);
  EXPECT_EQ(kevr_trans_last(src, trg, 0), -1);
  EXPECT_TRUE(reported(reports(), "4405 1253"));
  // A series whose calendar has as many periods as it has elements cannot
  // take the last one.
  Series full(monthly, KEVR_ELEM_FLOAT, 1);
  full->maxarr = monthly.n();
  EXPECT_EQ(kevr_trans_last(src, full, 0), -1);
  EXPECT_TRUE(reported(reports(), "4405 1259"));
  EXPECT_EQ(kevr_trans_last(nullptr, trg, 0), -1);
  EXPECT_TRUE(reported(reports(), "4404 1332"));
  EXPECT_EQ(kevr_trans_first(src, full, 0), -1);
  EXPECT_TRUE(reported(reports(), "4409 1259"));
}

// A weekly target over the monthly source is finer than 1.5 times: a week
// without a month end maps to the month end before it. The week of 3 January
// starts before the first month end, where the map holds -2.
TEST_F(SelectTest, WeeklyOverMonthlyLastAndFirst) {
  Cal weekly(500, {20191227, 20200103, 20200110, 20200117, 20200124, 20200131, 20200207, 20200214,
                   20200221, 20200228, 20200306});
  Series src(monthly, KEVR_ELEM_FLOAT, 1);
  for (int t = 1; t <= monthly.n(); ++t) src.f(t) = float(t);
  src.range(1, monthly.n());
  Series last(weekly, KEVR_ELEM_FLOAT, 1), first(weekly, KEVR_ELEM_FLOAT, 1);
  ASSERT_EQ(kevr_trans_last(src, last, 0), 0) << reports();
  ASSERT_EQ(kevr_trans_first(src, first, 0), 0) << reports();
  const float want_last[] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};
  const float want_first[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3};
  for (int t = 0; t <= weekly.n(); ++t) {
    EXPECT_EQ(last.f(t), want_last[t]) << t;
    EXPECT_EQ(first.f(t), want_first[t]) << t;
  }
  EXPECT_EQ(last->beg, 2);
  EXPECT_EQ(first->beg, 2);
  EXPECT_EQ(first->end, weekly.n());
}

TEST_F(SelectTest, FirstTakesTheNextSourcePeriodOfAPeriodWithoutOne) {
  // Quarters over months: the second quarter holds no month end of the source.
  Cal months(102, {20200131, 20200229, 20200331, 20200930});
  Cal quarters(310, {20200331, 20200630, 20200930});
  Series src(months, KEVR_ELEM_FLOAT, 1);
  for (int t = 1; t <= 4; ++t) src.f(t) = float(t);
  src.range(1, 4);
  Series trg(quarters, KEVR_ELEM_FLOAT, 1);
  ASSERT_EQ(kevr_trans_first(src, trg, 0), 0) << reports();
  EXPECT_EQ(trg.f(1), 3.0f);  // the first target period spans its end date only
  EXPECT_EQ(trg.f(2), 4.0f);  // first = last + 1: the September month
  EXPECT_EQ(trg.f(3), 4.0f);
  src.range(1, 3);
  ASSERT_EQ(kevr_trans_first(src, trg, 3), 0);
  EXPECT_EQ(trg.f(2), 0.0f);  // the next month is out of range
  EXPECT_EQ(trg->end, 1);
}

TEST_F(SelectTest, LastPreviousSearchesBackwardsWithFlagsAndDates) {
  Series src(daily, KEVR_ELEM_FLOAT, 1);
  for (int i = 1; i <= daily.n(); ++i) src.f(i) = 1.0f;
  src.f(d(20200131)) = 0.0f;
  src.f(d(20200130)) = 0.0f;
  src.f(d(20200129)) = -5.0f;  // a price without a trade is a value
  src.f(d(20200229)) = 7.0f;
  for (int i = d(20200301); i <= d(20200331); ++i) src.f(i) = 0.0f;
  src.range(1, daily.n());
  Series trg(monthly, KEVR_ELEM_FLOAT, 1), flags(monthly, KEVR_ELEM_INT, 25),
      dates(monthly, KEVR_ELEM_INT, 26);
  for (int t = 0; t <= monthly.n(); ++t) flags.i(t) = dates.i(t) = 77;
  ASSERT_EQ(kevr_trans_last_previous(src, trg, flags, dates, 0), 0) << reports();
  struct Want {
    float value;
    int flag, date;
  } want[] = {{0, 77, 77},  {0, 77, 77}, {-5, 1, 20200129}, {7, 0, 20200229},
              {0, -1, 20200229}, {1, 0, 20200430}, {0, 77, 77}};
  for (int t = 1; t <= monthly.n(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(trg.f(t), want[t].value);
    EXPECT_EQ(flags.i(t), want[t].flag);
    EXPECT_EQ(dates.i(t), want[t].date);
  }
  EXPECT_EQ(trg->beg, 2);
  EXPECT_EQ(trg->end, 5);
  EXPECT_EQ(flags->beg, 2);
  EXPECT_EQ(dates->end, 5);

  EXPECT_EQ(kevr_trans_last_previous(src, trg, flags, dates, 4), -1);
  EXPECT_TRUE(reported(reports(), "6988 1722"));
}

TEST_F(SelectTest, LastPreviousOfTheFirstPeriodWithoutValueHasDateZero) {
  Series src(daily, KEVR_ELEM_INT, 6);
  for (int i = 1; i <= daily.n(); ++i) src.i(i) = i <= d(20200131) ? -99 : 3;
  src.range(1, daily.n());
  Cal months(103, {20200131, 20200229});
  Series trg(months, KEVR_ELEM_INT, 6), flags(months, KEVR_ELEM_INT, 25),
      dates(months, KEVR_ELEM_INT, 26);
  ASSERT_EQ(kevr_trans_last_previous(src, trg, flags, dates, 3), 0) << reports();
  EXPECT_EQ(trg.i(1), -99);
  EXPECT_EQ(flags.i(1), -1);
  EXPECT_EQ(dates.i(1), 0);
  EXPECT_EQ(trg.i(2), 3);
  EXPECT_EQ(trg->beg, 2);
}

TEST_F(SelectTest, LastdelCountsTheRangeAndNeverTakesThePeriodsFirstValue) {
  Series src(daily, KEVR_ELEM_INT, 6);
  for (int i = 1; i <= daily.n(); ++i) src.i(i) = 2;
  src.i(d(20200131)) = 0;
  src.i(d(20200130)) = -99;  // -99 is a value here, 0 is missing
  for (int i = d(20200201); i <= d(20200229); ++i) src.i(i) = 0;
  src.i(d(20200201)) = 4;  // the first day of February: never taken by the search
  src.i(d(20200331)) = 12;
  src.i(d(20200415)) = 3;
  src.range(1, d(20200415));
  Series trg(monthly, KEVR_ELEM_INT, 6);
  std::vector<int> flags(monthly.n() + 1, 77), dates(monthly.n() + 1, 77);
  EXPECT_EQ(kevr_trans_lastdel(src, trg, flags.data(), dates.data()), 4) << reports();
  EXPECT_EQ(trg->beg, 2);
  EXPECT_EQ(trg->end, 5);
  struct Want {
    int value, flag, date;
  } want[] = {{0, 0, 0},         {0, 77, 77},       {-99, 1, 20200130}, {-99, -1, 20200131},
              {12, 0, 20200331}, {3, 1, 20200415}, {0, 77, 77}};
  for (int t = 1; t <= monthly.n(); ++t) {
    SCOPED_TRACE(t);
    if (want[t].flag != 77) {
      EXPECT_EQ(trg.i(t), want[t].value);
    }
    EXPECT_EQ(flags[size_t(t)], want[t].flag);
    EXPECT_EQ(dates[size_t(t)], want[t].date);
  }
  Series empty(daily, KEVR_ELEM_INT, 6);
  EXPECT_EQ(kevr_trans_lastdel(empty, trg, flags.data(), dates.data()), 0);
  EXPECT_EQ(trg.i(3), -99);
  EXPECT_EQ(trg->end, 0);
}

TEST_F(SelectTest, LastClosestTriesBeforeThenAfterAndCorrectsForDistributions) {
  KEVR_ARRAY* dists = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&dists, 52, 0, 4, int(sizeof(KEVR_STK_DIST)), nullptr), 0);
  struct Case {
    int maxsteps;
    float jan29;
    int exdt;  // a 2:1 split going ex on this date; 0 none
    float want;
  } cases[] = {
      {0, 10, 0, 0},         {1, 10, 0, 0},         {2, 10, 0, 10},
      {2, 10, 20200130, 5},  // earlier price divided by the split's factor
      {2, 0, 0, 20},         {2, 0, 20200201, 40},  // later price multiplied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxsteps << " " << c.jan29 << " " << c.exdt);
    Series src(daily, KEVR_ELEM_FLOAT, 1);
    for (int i = 1; i <= daily.n(); ++i) src.f(i) = 1.0f;
    src.f(d(20200131)) = src.f(d(20200130)) = src.f(d(20200201)) = 0.0f;
    src.f(d(20200129)) = c.jan29;
    src.f(d(20200202)) = 20.0f;
    src.range(1, daily.n());
    auto* rec = static_cast<KEVR_STK_DIST*>(dists->arr);
    rec[0] = KEVR_STK_DIST{};
    rec[0].distcd = 5523;
    rec[0].facpr = 1.0f;
    rec[0].exdt = c.exdt;
    dists->num = c.exdt != 0 ? 1 : 0;
    Series trg(monthly, KEVR_ELEM_FLOAT, 1);
    ASSERT_EQ(kevr_trans_last_closest(src, trg, dists, c.maxsteps, 3), 0) << reports();
    EXPECT_FLOAT_EQ(trg.f(2), c.want);
    EXPECT_EQ(trg->beg, c.want == 0.0f ? 3 : 2);
  }
  kevr_obj_free_arr(&dists, 0);
}

}  // namespace
}  // namespace transtest
