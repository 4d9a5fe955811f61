// Extreme values by magnitude and by element comparison, portfolio records and
// quote spreads.
#include "trans_fixture.h"

namespace transtest {
namespace {

// Checks three groups of calls: those that reduce a daily series to one extreme per month, those
// that spread monthly portfolio records onto days and quarters, and the one that derives a bid-ask
// spread. Each test fills its source series by date through d(), sets the valid range, runs the
// call and compares values, resulting range and, for refused input, the reported codes. Period
// numbers start at 1, and monthly period 1 ends before the first daily date, so January is period
// 2 in the expectations.
class ExtremeTest : public TransTest {
 protected:
  Cal daily{100, days(20200101, 20200331)};
  Cal monthly{101, {20191231, 20200131, 20200229, 20200331}};
  int d(int date) const { return daily.at(date); }
};

TEST_F(ExtremeTest, MagnitudeWithSignTiesToTheEarlierAndZerosIgnored) {
  using Fn = int (*)(KEVR_TIMESERIES*, KEVR_TIMESERIES*, int);
  struct Case {
    const char* name;
    Fn fn;
    float jan[4];  // on 5, 10, 20 and 25 January; every other day 0.0
    // In the first row -12.5 and 12.5 tie in magnitude, so the value of 5 January wins and keeps
    // its sign. In the last row 0.5 on the 10th stays ahead of -0.5 on the 20th for the same
    // reason.
    float want;
  } cases[] = {
      {"max", kevr_trans_max, {-12.5f, 10.0f, 12.5f, 0.0f}, -12.5f},
      {"max", kevr_trans_max, {3.0f, -12.5f, 12.5f, 1.0f}, -12.5f},
      {"min", kevr_trans_min, {-3.0f, 5.0f, 3.0f, 0.0f}, -3.0f},
      {"min", kevr_trans_min, {4.0f, 0.5f, -0.5f, 9.0f}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Series src(daily, KEVR_ELEM_FLOAT, 1), trg(monthly, KEVR_ELEM_FLOAT, 1);
    const int at[] = {20200105, 20200110, 20200120, 20200125};
    for (int k = 0; k < 4; ++k) src.f(d(at[k])) = c.jan[k];
    src.f(d(20200315)) = 2.0f;  // February holds only zeros
    src.range(1, daily.n());
    ASSERT_EQ(c.fn(src, trg, 3), 0) << reports();
    EXPECT_EQ(trg.f(2), c.want);
    EXPECT_EQ(trg.f(3), 0.0f);
    EXPECT_EQ(trg.f(4), 2.0f);
    // December has no daily source and falls off the front, but empty February stays inside the
    // range: flag 3 trims missing periods at the edges, not gaps between values.
    EXPECT_EQ(trg->beg, 2);
    EXPECT_EQ(trg->end, 4);
  }
}

TEST_F(ExtremeTest, IntegerVolumesCompeteByMagnitude) {
  Series src(daily, KEVR_ELEM_INT, 6);
  src.i(d(20200105)) = 16777217;  // not representable in single precision
  src.i(d(20200106)) = -99;
  src.i(d(20200205)) = -99;
  src.i(d(20200206)) = 98;
  src.range(1, daily.n());
  Series mx(monthly, KEVR_ELEM_INT, 6), mn(monthly, KEVR_ELEM_INT, 6);
  ASSERT_EQ(kevr_trans_max(src, mx, 0), 0) << reports();
  ASSERT_EQ(kevr_trans_min(src, mn, 0), 0) << reports();
  // A detour through float would turn this into 16777216.
  EXPECT_EQ(mx.i(2), 16777217);
  EXPECT_EQ(mn.i(2), -99);
  // Here -99 competes as an ordinary volume: its magnitude 99 beats 98 for the maximum and loses
  // to it for the minimum. The same number in March below is the missing value.
  EXPECT_EQ(mx.i(3), -99);
  EXPECT_EQ(mn.i(3), 98);
  EXPECT_EQ(mx.i(4), -99);  // nothing but zeros in March
  // Subtype 17 is a price whatever the element type: an integer series of it
  // fails the verification.
  Series bad(daily, KEVR_ELEM_INT, 17), badt(monthly, KEVR_ELEM_INT, 17);
  bad.range(1, 2);
  EXPECT_EQ(kevr_trans_max(bad, badt, 0), -1);
  EXPECT_TRUE(reported(reports(), "4413 1252"));
}

TEST_F(ExtremeTest, GenericExtremesStoreFlagAndSignificantDigits) {
  Series src(daily, KEVR_ELEM_FLOAT, 1);
  src.f(d(20200103)) = 10.00001f;
  src.f(d(20200104)) = -10.00002f;  // equal to six digits: the earlier stays
  src.f(d(20200110)) = 2.0f;
  src.f(d(20200203)) = -7.0f;
  src.f(d(20200204)) = 3.0f;
  src.range(1, daily.n());
  struct Case {
    bool max;
    int store_flag;
    // Store flag 0 keeps the sign of the winner and 1 stores its magnitude: in February -7 beats 3
    // and comes out as -7 or as 7.
    float jan, feb;
  } cases[] = {
      {true, 0, 10.00001f, -7.0f},
      {true, 1, 10.00001f, 7.0f},
      {false, 0, 2.0f, 3.0f},
      {false, 1, 2.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max << " " << c.store_flag);
    Series trg(monthly, KEVR_ELEM_FLOAT, 1);
    const int rc = c.max ? kevr_trans_max_gen(src, trg, 3, c.store_flag, 0, 6, 1e-06)
                         : kevr_trans_min_gen(src, trg, 3, c.store_flag, 0, 6, 1e-06);
    ASSERT_EQ(rc, 0) << reports();
    EXPECT_EQ(trg.f(2), c.jan);
    EXPECT_EQ(trg.f(3), c.feb);
    EXPECT_EQ(trg.f(4), 0.0f);
    EXPECT_EQ(trg->beg, 2);
    EXPECT_EQ(trg->end, 3);
  }
  Series trg(monthly, KEVR_ELEM_FLOAT, 1);
  // The store flag 2 is what gets refused here; the minimum below has a valid store flag and fails
  // on range flag 4.
  EXPECT_EQ(kevr_trans_max_gen(src, trg, 3, 2, 0, 6, 1e-06), -1);
  EXPECT_TRUE(reported(reports(), "4880 1722"));
  EXPECT_EQ(kevr_trans_min_gen(src, trg, 4, 0, 0, 6, 1e-06), -1);
  EXPECT_TRUE(reported(reports(), "4870 1722"));
}

TEST_F(ExtremeTest, PortfolioAssignmentOfTheMonthContainingEachDay) {
  // December 2019 opens the months: the January days lie inside them.
  Cal months(102, {20191231, 20200131, 20200229, 20200331});
  Series src(months, 56, 0, int(sizeof(KEVR_STK_PORT)));
  auto* p = src.v<KEVR_STK_PORT>();
  // Record k belongs to month k. Record 1 is December 2019, which contains no day of the daily
  // target, so it shows up only in the quarterly checks.
  p[1] = {1, 0, 0.25};
  p[2] = {3, 0, 0.5};
  p[3] = {0, 0, 0.0};  // no portfolio in February
  p[4] = {7, 1, 1.5};
  src.range(1, 4);
  Series trg(daily, KEVR_ELEM_INT, 28);
  ASSERT_EQ(kevr_trans_port(src, trg, 3), 0) << reports();
  EXPECT_EQ(trg.i(d(20200101)), 3);
  EXPECT_EQ(trg.i(d(20200131)), 3);
  EXPECT_EQ(trg.i(d(20200201)), 0);
  EXPECT_EQ(trg.i(d(20200301)), 7);
  EXPECT_EQ(trg->beg, 1);
  EXPECT_EQ(trg->end, daily.n());

  // The statistic and the whole record, onto quarters.
  Cal quarters(310, {20191231, 20200331});
  // The record series starts with subtype 9 so that the later check can tell that the call
  // overwrote it.
  Series stat(quarters, KEVR_ELEM_DOUBLE, 29), rec(quarters, 56, 9, int(sizeof(KEVR_STK_PORT)));
  ASSERT_EQ(kevr_trans_stat(src, stat, 0), 0) << reports();
  // 1.5 is the statistic of the March record, the last month of the quarter, whereas the record
  // copied below is January's with 0.5.
  EXPECT_EQ(stat.d(2), 1.5);
  ASSERT_EQ(kevr_trans_portstat(src, rec, 0), 0) << reports();
  EXPECT_EQ(rec->subtype, 0);  // the source's subtype
  // The record of the quarter's first month.
  EXPECT_EQ(rec.v<KEVR_STK_PORT>()[2].port_assign, 3);
  EXPECT_EQ(rec.v<KEVR_STK_PORT>()[2].port_stat, 0.5);
  EXPECT_EQ(rec.v<KEVR_STK_PORT>()[1].port_assign, 1);  // December alone
}

TEST_F(ExtremeTest, SpreadOnlyOnDaysWithoutATrade) {
  Series prc(daily, KEVR_ELEM_FLOAT, 1), ask(daily, KEVR_ELEM_FLOAT, 1), bid(daily, KEVR_ELEM_FLOAT, 1);
  struct Case {
    int date;
    float prc, ask, bid, want;
  } cases[] = {
      {20200110, 10.4f, 10.5f, 10.25f, 0.0f},   // a trade
      {20200111, -10.4f, 10.5f, 10.25f, 0.25f},
      {20200112, -10.4f, 10.5f, 0.0f, 0.0f},    // no bid
  };
  for (const Case& c : cases) {
    prc.f(d(c.date)) = c.prc;
    ask.f(d(c.date)) = c.ask;
    bid.f(d(c.date)) = c.bid;
  }
  // Only the price series is given a range; ask and bid keep the one they were constructed with,
  // and the spread of 11 January is still expected.
  prc.range(1, daily.n());
  Series trg(daily, KEVR_ELEM_FLOAT, 1);
  ASSERT_EQ(kevr_trans_spread(prc, ask, bid, trg, 3), 0) << reports();
  for (const Case& c : cases) EXPECT_EQ(trg.f(d(c.date)), c.want) << c.date;
  // The day with a trade and the day without a bid both yield 0.0, so flag 3 shrinks the range to
  // the single day whose spread is 10.5 - 10.25 = 0.25.
  EXPECT_EQ(trg->beg, d(20200111));
  EXPECT_EQ(trg->end, d(20200111));
}

}  // namespace
}  // namespace transtest
