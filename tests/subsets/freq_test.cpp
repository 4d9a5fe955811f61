// The frequency subset: a daily security summarised onto weekly periods by
// the summary rules, the rounding of scaled volume totals, totals too large
// for the target's integers, and the copy of the header and events.
#include "subsets_fixture.h"

namespace subtest {
namespace {

// Summarises one fixed security from ten daily periods onto weekly ones and checks the target
// against hand-worked values. SetUp builds a filled source and an empty target with the same set
// of series; a test then sets rules in sum or changes the source, calls run, and reads dst. Daily
// periods 1 to 5 fall in weekly period 2 and 6 to 10 in weekly period 3, while weekly period 1
// ends before the source begins.
class FreqTest : public SubsetTest {
 protected:
  KEVR_CAL* daily = nullptr;   // 20200106..20200117, weekdays
  KEVR_CAL* weekly = nullptr;  // weeks ending 20200103, 20200110, 20200117
  KEVR_STK_STRUCT src{}, dst{};
  KEVR_STK_SUM_PARAMS sum{};

  // The series every structure of this test holds, with their module bits.
  void series_of(KEVR_STK_STRUCT* s, KEVR_CAL* cal) {
    using S = KEVR_STK_STRUCT;
    bind(s, &S::bidlo_ts, STK_LOWS, series(cal, KEVR_ELEM_FLOAT, 1));
    bind(s, &S::askhi_ts, STK_HIGHS, series(cal, KEVR_ELEM_FLOAT, 1));
    bind(s, &S::prc_ts, STK_PRICES, series(cal, KEVR_ELEM_FLOAT, 1));
    bind(s, &S::ret_ts, STK_RETURNS, series(cal, KEVR_ELEM_FLOAT, 2));
    bind(s, &S::vol_ts, STK_VOLUMES, series(cal, KEVR_ELEM_INT, 6));
    bind(s, &S::bid_ts, STK_BIDS, series(cal, KEVR_ELEM_FLOAT, 1));
    bind(s, &S::ask_ts, STK_ASKS, series(cal, KEVR_ELEM_FLOAT, 1));
    bind(s, &S::spread_ts, STK_SPREADS, series(cal, KEVR_ELEM_FLOAT, 1));
    bind(s, &S::numtrd_ts, STK_TRADES, series(cal, KEVR_ELEM_INT, 7));
  }

  void SetUp() override {
    SubsetTest::SetUp();
    daily = calendar({20200106, 20200107, 20200108, 20200109, 20200110, 20200113, 20200114, 20200115, 20200116,
                      20200117});
    weekly = calendar({20200103, 20200110, 20200117}, KEVR_CALID_WEEKLY);
    series_of(&src, daily);
    series_of(&dst, weekly);
    // Every day has its own price, so a weekly value shows which day it came from: 14 can only be
    // the fifth.
    fill<float>(src.prc_ts, 1, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    fill<float>(src.bidlo_ts, 1, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    fill<float>(src.askhi_ts, 1, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    fill<float>(src.bid_ts, 1, {1, 1, 1, 1, 2, 3, 3, 3, 3, 4});
    fill<float>(src.ask_ts, 1, {5, 5, 5, 5, 6, 7, 7, 7, 7, 8});
    fill<float>(src.ret_ts, 1, {.01f, .01f, .01f, .01f, .01f, .02f, .02f, .02f, .02f, .02f});
    // The weeks total 250 and 249, which land on a half and just below it when divided by 100 or
    // 500.
    fill<int>(src.vol_ts, 1, {100, 50, 0, 0, 100, 200, 0, 0, 0, 49});
    fill<int>(src.numtrd_ts, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    header(&src, 10001, 20200106, 20200117)->hdr_siccd = 2834;
    events(&src, {name(20200106, 20200117)}, {delist(20200117, 100)}, {KEVR_STK_SHARE{500, 20200106, 99999999, 1}},
           {dist(20200108)});
    // A zero header and no events, so whatever a test finds here was put there by the call.
    header(&dst, 0, 0, 0);
    events(&dst, {}, {}, {}, {});
  }
  // Clears earlier reports, so that a check sees those of this call alone. The result is the
  // number of price periods made, or -1 on a refusal.
  int run() {
    clear_reports();
    return kevr_stk_subset_freq(&src, &dst, &sum);
  }
};

TEST_F(FreqTest, DefaultRulesTakeTheLastValueOfEachWeek) {
  const int n = run();
  ASSERT_GT(n, 0) << err_msg;
  EXPECT_EQ(n, dst.prc_ts->end - dst.prc_ts->beg + 1);
  EXPECT_EQ(at<float>(dst.prc_ts, 2), 14.0f);
  EXPECT_EQ(at<float>(dst.prc_ts, 3), 19.0f);
  EXPECT_EQ(at<float>(dst.bidlo_ts, 2), 13.0f);
  EXPECT_EQ(at<float>(dst.askhi_ts, 3), 20.0f);
  EXPECT_EQ(at<int>(dst.vol_ts, 2), 100);
  EXPECT_EQ(at<int>(dst.vol_ts, 3), 49);
  EXPECT_EQ(dst.ret_ts->beg, 0);  // returns rule 0 leaves no returns
  EXPECT_EQ(dst.ret_ts->end, 0);
  // The security travels with its series: header, events, delistings with
  // missing returns, and header dates from the weekly series.
  EXPECT_EQ(dst.permno, 10001);
  EXPECT_EQ(dst.header->permno, 10001);
  EXPECT_EQ(dst.header->hdr_siccd, 2834);
  EXPECT_EQ(dst.header->enddt, 20200117);
  EXPECT_EQ(dst.names_arr->num, 1);
  EXPECT_EQ(dst.dists_arr->num, 1);
  EXPECT_EQ(dst.shares_arr->num, 1);
  ASSERT_EQ(dst.delist_arr->num, 1);
  EXPECT_EQ(dst.delist[0].dlret, -88.0f);
  EXPECT_EQ(dst.delist[0].dlretx, -88.0f);
  EXPECT_EQ(dst.delist[0].dlstdt, 20200117);
}

TEST_F(FreqTest, SummedVolumesScaledAndRoundedHalfUp) {
  sum.sum_vol = 1;
  struct Case {
    double factor;
    int week2, week3;  // totals 250 and 249
  } cases[] = {{1.0, 250, 249}, {100.0, 3, 2}, {500.0, 1, 0}, {2.0, 125, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    sum.sum_vol_factor = c.factor;
    ASSERT_GT(run(), 0) << err_msg;
    EXPECT_EQ(at<int>(dst.vol_ts, 2), c.week2);
    EXPECT_EQ(at<int>(dst.vol_ts, 3), c.week3);
  }
}

TEST_F(FreqTest, VolumeTotalsBeyondTheIntegerRangeLoadTheMissingValue) {
  sum.sum_vol = 1;
  sum.sum_vol_factor = 1.0;
  // The first week adds up to 2147483647, the largest 32-bit int, and the second to one more, so
  // the limit is tested from both sides.
  fill<int>(src.vol_ts, 1, {2000000000, 147483647, 0, 0, 0, 2000000000, 147483648, 0, 0, 0});
  testing::internal::CaptureStderr();
  ASSERT_GT(run(), 0) << err_msg;
  const std::string warning = testing::internal::GetCapturedStderr();
  // 2147483647 fits; 2147483648 does not.
  EXPECT_EQ(at<int>(dst.vol_ts, 2), 2147483647);
  // Element 0 is no period but holds the missing value of the series, so it is read from there and
  // not written out here.
  const int missing = at<int>(dst.vol_ts, 0);
  EXPECT_EQ(at<int>(dst.vol_ts, 3), missing);
  char want[128];
  std::snprintf(want, sizeof want, "warning: permno 10001 volume %13.0lf on 20200117 too big, loading %d\n",
                2147483648.0, missing);
  EXPECT_EQ(warning, want);
}

TEST_F(FreqTest, TradeTotalsBeyondTheIntegerRangeLoadMinus99) {
  // This rule sums the trades: 1 + 2 + 3 + 4 + 5 = 15 in the first week, while the second reaches
  // 2147483648.
  sum.sum_spread = 4;
  fill<int>(src.numtrd_ts, 1, {1, 2, 3, 4, 5, 2000000000, 147483648, 0, 0, 0});
  testing::internal::CaptureStderr();
  ASSERT_GT(run(), 0) << err_msg;
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(at<int>(dst.numtrd_ts, 2), 15);
  EXPECT_EQ(at<int>(dst.numtrd_ts, 3), -99);
  EXPECT_EQ(message,
            "the double value 2147483648.000000 is too big to copy into an int array, will put -99 instead.\n");
  // Bids and asks take the last of each week; the spread is not made.
  EXPECT_EQ(at<float>(dst.bid_ts, 2), 2.0f);
  EXPECT_EQ(at<float>(dst.ask_ts, 3), 8.0f);
  EXPECT_EQ(dst.spread_ts->end, 0);
}

TEST_F(FreqTest, EmptiedPricesCountNoPeriod) {
  // These rules leave prices, lows and highs without a range. That is no failure: the call returns
  // 0, not -1.
  sum.sum_prc = 3;
  sum.sum_sp = 3;
  EXPECT_EQ(run(), 0) << err_msg;
  EXPECT_EQ(dst.prc_ts->beg, 0);
  EXPECT_EQ(dst.prc_ts->end, 0);
  EXPECT_EQ(dst.bidlo_ts->end, 0);
  EXPECT_EQ(dst.askhi_ts->end, 0);
  EXPECT_NE(dst.header->enddt, 0);  // the volumes still date the security
}

TEST_F(FreqTest, ReturnsCompoundedOverTheWeek) {
  sum.sum_ret = 1;
  ASSERT_GT(run(), 0) << err_msg;
  // Five returns of 0.02 compound to about 0.10408; a plain sum of 0.10 would miss by far more
  // than the tolerance for float rounding.
  EXPECT_NEAR(at<float>(dst.ret_ts, 3), 1.02 * 1.02 * 1.02 * 1.02 * 1.02 - 1.0, 1e-5);
}

TEST_F(FreqTest, RefusedRulesAndSecurities) {
  struct Case {
    int KEVR_STK_SUM_PARAMS::*rule;
    int value, loc;
  } cases[] = {
      {&KEVR_STK_SUM_PARAMS::sum_prc, 6, 3328},    {&KEVR_STK_SUM_PARAMS::sum_sp, 4, 3335},
      {&KEVR_STK_SUM_PARAMS::sum_vol, 5, 3340},    {&KEVR_STK_SUM_PARAMS::sum_ret, 3, 3344},
      {&KEVR_STK_SUM_PARAMS::sum_spread, 7, 3352}, {&KEVR_STK_SUM_PARAMS::sum_prc, -1, 3328},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loc);
    // Zeroed for each case, so that one bad rule stands alone and the location reported is its
    // own.
    sum = KEVR_STK_SUM_PARAMS{};
    sum.*c.rule = c.value;
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(reported(c.loc, 1714)) << err_msg;
  }
  sum = KEVR_STK_SUM_PARAMS{};
  // A source without an end date is refused even under the default rules. The date is put back
  // before the next check, which must fail on the room for names instead.
  src.header->enddt = 0;
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(reported(3323, 1713)) << err_msg;
  src.header->enddt = 20200117;
  // A target without room for the source's events.
  const int room = dst.names_arr->maxarr;
  // Only the capacity changes; with 0 the source's single name no longer fits.
  dst.names_arr->maxarr = 0;
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(reported(5294, 1702)) << err_msg;
  dst.names_arr->maxarr = room;
}

}  // namespace
}  // namespace subtest
