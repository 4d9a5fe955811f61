// Aggregations: compounded returns, totals, averages and medians over a target
// period and their spreading over finer periods; levels, cumulative returns
// and betas.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "trans_fixture.h"

namespace transtest {
namespace {

// Months of 2020 and quarters whose first period (December 2019) lies before
// them, so that quarter 2 spans January to March; and half-months, finer than
// three months by more than 1.5 times, so that January and February are runs
// of two target periods (the last half-month lies after the months).
class AggrTest : public TransTest {
 protected:
  Cal months{101, {20200131, 20200229, 20200331, 20200430, 20200531, 20200630}};
  Cal quarters{310, {20191231, 20200331, 20200630}};
  Cal threemonths{103, {20191231, 20200131, 20200229}};
  Cal halves{102, {20200115, 20200131, 20200215, 20200229, 20200315}};

  void fill(const Series& s, std::initializer_list<double> values) {
    int t = 1;
    for (double v : values) {
      if (s->arrtype == KEVR_ELEM_FLOAT) s.f(t) = float(v);
      else if (s->arrtype == KEVR_ELEM_INT) s.i(t) = int(v);
      else s.d(t) = v;
      ++t;
    }
    s.range(1, t - 1);
  }
};

TEST_F(AggrTest, CompoundingSkipsMissingMonthsAndTrimsAllMissingQuarters) {
  Series src(months, KEVR_ELEM_FLOAT, 2);
  fill(src, {0.10, 0.20, -99.0, -99.0, -99.0, -99.0});
  struct Case {
    int par_flag, beg, end;
  } cases[] = {{0, 2, 3}, {3, 2, 2}};
  for (const Case& c : cases) {
    Series trg(quarters, KEVR_ELEM_FLOAT, 2);
    ASSERT_EQ(kevr_trans_comp_returns(src, trg, c.par_flag), 0) << reports();
    EXPECT_FLOAT_EQ(trg.f(2), 0.32f);
    EXPECT_EQ(trg.f(3), -99.0f);
    EXPECT_EQ(trg.f(1), -88.0f);  // before the source's calendar
    EXPECT_EQ(trg.f(0), -88.0f);
    EXPECT_EQ(trg->beg, c.beg);
    EXPECT_EQ(trg->end, c.end);
  }
  // Outside the source's data, and an empty source.
  src.range(1, 3);
  Series trg(quarters, KEVR_ELEM_FLOAT, 2);
  ASSERT_EQ(kevr_trans_comp_returns(src, trg, 0), 0);
  EXPECT_EQ(trg.f(3), -88.0f);
  EXPECT_EQ(trg->end, 2);
  src.range(0, 0);
  ASSERT_EQ(kevr_trans_comp_returns(src, trg, 0), 0);
  for (int t = 0; t <= quarters.n(); ++t) EXPECT_EQ(trg.f(t), -88.0f);
  EXPECT_EQ(trg->beg, 0);
  EXPECT_EQ(trg->end, 0);
}

TEST_F(AggrTest, CompoundingSpreadsAReturnOverARunOfFinerPeriods) {
  Series src(threemonths, KEVR_ELEM_FLOAT, 2);
  fill(src, {0.0, 0.21, -99.0});
  Series trg(halves, KEVR_ELEM_FLOAT, 2);
  ASSERT_EQ(kevr_trans_comp_returns(src, trg, 3), 0) << reports();
  EXPECT_FLOAT_EQ(trg.f(1), 0.1f);
  EXPECT_FLOAT_EQ(trg.f(2), 0.1f);
  EXPECT_EQ(trg.f(3), -99.0f);
  EXPECT_EQ(trg.f(4), -99.0f);
  EXPECT_EQ(trg.f(5), -88.0f);
  EXPECT_EQ(trg->beg, 1);
  EXPECT_EQ(trg->end, 2);
}

// Each month's returns are multiplied in period order, in double, whatever
// the months around it: the result is the serial product bit for bit. The
// returns are such that another order gives other bits (March); missing
// returns (-99, below -1) are left out, -1 itself counts; series
// start and end inside months, and one target period of a single day (July
// 1st) takes that day's return as it is.
TEST_F(AggrTest, CompoundingMultipliesEachMonthInPeriodOrderBitForBit) {
  Cal daily(100, days(20200101, 20201231));
  Cal monthly(101, {20200131, 20200229, 20200331, 20200430, 20200531, 20200630, 20200701, 20200731,
                    20200831, 20200930, 20201031, 20201130, 20201231});
  Series src(daily, KEVR_ELEM_FLOAT, 2);
  uint32_t seed = 12345;
  for (int d = 1; d <= daily.n(); ++d) {
    seed = seed * 1664525u + 1013904223u;
    float v = float(int(seed >> 8) % 200001 - 100000) / 100001.0f * 0.37f;
    if (d % 23 == 0) v = -99.0f;
    if (d % 61 == 0) v = -1.0f;
    if (d % 67 == 0) v = -1.5f;
    if (d >= 92 && d <= 121) v = -99.0f;  // April: nothing valid
    src.f(d) = v;
  }
  // March: in period order eleven huge returns overflow before the -1 (inf
  // times 0, no number); the other way round the -1 comes first (-1).
  for (int d = 61; d <= 71; ++d) src.f(d) = 1e30f;
  src.f(72) = -1.0f;
  // The serial product of each target period's returns within [beg, end],
  // over the source periods the calendar link gives it.
  const KEVR_CAL* link = kevr_cal_link_search(daily.cal, monthly.cal, 1);
  ASSERT_NE(link, nullptr);
  auto serial = [&](int beg, int end, int t, bool reversed) {
    const int f = link->calmap[t].first, l = link->calmap[t].last;
    if (l < beg || f > end) return -88.0f;
    if (f == l) return src.f(f);
    double p = 1.0;
    int count = 0;
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int i = 0; i <= hi - lo; ++i) {
      const float r = src.f(reversed ? hi - i : lo + i);
      if (r >= -1.0f) {
        p *= 1.0 + double(r);
        ++count;
      }
    }
    return count > 0 ? float(p - 1.0) : -99.0f;
  };
  auto bits = [](float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  bool order_matters = false;
  for (int t = 1; t <= monthly.n(); ++t) order_matters |= bits(serial(1, daily.n(), t, false)) != bits(serial(1, daily.n(), t, true));
  ASSERT_TRUE(order_matters) << "the returns do not tell one order from another";
  struct Case {
    int beg, end;
  } cases[] = {{1, 366}, {17, 350}, {40, 70}, {100, 190}, {182, 183}, {200, 366}, {300, 301}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "series " << c.beg << ".." << c.end);
    src.range(c.beg, c.end);
    Series trg(monthly, KEVR_ELEM_FLOAT, 2);
    ASSERT_EQ(kevr_trans_comp_returns(src, trg, 0), 0) << reports();
    for (int t = 1; t <= monthly.n(); ++t)
      EXPECT_EQ(bits(trg.f(t)), bits(serial(c.beg, c.end, t, false))) << "period " << t;
  }
}

TEST_F(AggrTest, TotalsSaturateIntegerTargetsWithAWarning) {
  struct Case {
    int trgtype;
    double v1, v2;
    double want;
    const char* warning;
  } cases[] = {
      {KEVR_ELEM_INT, 2000000000, 500000000, -99,
       "warning: total 2500000000.000000 on 20200331 too big for int field, loading -99\n"},
      {KEVR_ELEM_DOUBLE, 2000000000, 500000000, 2500000000.0, ""},
      {KEVR_ELEM_INT, 2147483647, 1, 2147483647, ""},  // exactly 2^31
      {KEVR_ELEM_FLOAT, 3, 4, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trgtype << " " << c.v1 << " " << c.v2);
    Series src(months, KEVR_ELEM_INT, 6);
    fill(src, {c.v1, c.v2, -99});
    Series trg(quarters, c.trgtype, 6);
    testing::internal::CaptureStderr();
    ASSERT_EQ(kevr_trans_total(src, trg, 3), 0) << reports();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    double got = c.trgtype == KEVR_ELEM_INT ? trg.i(2) : c.trgtype == KEVR_ELEM_FLOAT ? trg.f(2) : trg.d(2);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(trg->beg, 2);  // the saturated period still counts as valid
    EXPECT_EQ(trg->end, 2);
  }
}

TEST_F(AggrTest, TotalsSpreadOverRunsAndLeaveOutOfRangePeriodsAlone) {
  Series src(threemonths, KEVR_ELEM_INT, 6);
  fill(src, {5, 101, 7});
  src.range(1, 2);
  Series trg(halves, KEVR_ELEM_INT, 6);
  for (int t = 0; t <= halves.n(); ++t) trg.i(t) = 1234;
  ASSERT_EQ(kevr_trans_total(src, trg, 0), 0) << reports();
  EXPECT_EQ(trg.i(1), 51);  // 50.5 + 0.5, truncated
  EXPECT_EQ(trg.i(2), 51);
  EXPECT_EQ(trg.i(3), 1234);
  EXPECT_EQ(trg.i(4), 1234);
  EXPECT_EQ(trg.i(0), -99);
  EXPECT_EQ(trg->end, 2);
}

TEST_F(AggrTest, AveragesAndMediansOfAbsoluteValues) {
  struct Case {
    bool median;
    int arrtype, subtype;
    std::initializer_list<double> values;  // the third month of the quarter and on
    double want;
  } cases[] = {
      {false, KEVR_ELEM_INT, 6, {1, 2, -99}, 1},          // (3 + 0.5) / 2 truncated
      {false, KEVR_ELEM_FLOAT, 1, {-10, 12, 0}, 11},
      {false, KEVR_ELEM_DOUBLE, 4, {1, 2, -99}, 1.5},
      {false, KEVR_ELEM_INT, 16, {5, 5, 6}, 5},           // 16.5 / 3
      {true, KEVR_ELEM_INT, 6, {3, 4, -99}, 4},           // 7 / 2 rounds to the even 4
      {true, KEVR_ELEM_INT, 6, {2, 3, -99}, 2},
      {true, KEVR_ELEM_FLOAT, 1, {1, -3, 2}, 2},
      {true, KEVR_ELEM_FLOAT, 17, {1.5, -2.5, 0}, 2},
      {true, KEVR_ELEM_INT, 16, {9, 1, 5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.median ? "median " : "average ") << c.arrtype << "/"
                                    << c.subtype);
    Series src(months, c.arrtype, c.subtype), trg(quarters, c.arrtype, c.subtype);
    fill(src, c.values);
    const int rc = c.median ? kevr_trans_median(src, trg, 3) : kevr_trans_average(src, trg, 3);
    ASSERT_EQ(rc, 0) << reports();
    double got = c.arrtype == KEVR_ELEM_INT ? trg.i(2) : c.arrtype == KEVR_ELEM_FLOAT ? trg.f(2) : trg.d(2);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(trg->beg, 2);
    EXPECT_EQ(trg->end, 2);
  }
}

TEST_F(AggrTest, MedianOfALongPeriodAndOfNoValue) {
  Cal daily(100, days(20200101, 20200331));
  Cal year(300, {20191231, 20200331});
  Series src(daily, KEVR_ELEM_FLOAT, 1), trg(year, KEVR_ELEM_FLOAT, 1);
  // 91 values from 91 down to 1, some quoted (negative): the median is 46.
  for (int i = 1; i <= daily.n(); ++i) src.f(i) = float(i % 3 == 0 ? -(92 - i) : 92 - i);
  src.range(1, daily.n());
  ASSERT_EQ(kevr_trans_median(src, trg, 0), 0) << reports();
  EXPECT_EQ(trg.f(2), 46.0f);
  for (int i = 1; i <= daily.n(); ++i) src.f(i) = 0.0f;
  ASSERT_EQ(kevr_trans_median(src, trg, 3), 0);
  EXPECT_EQ(trg.f(2), 0.0f);
  EXPECT_EQ(trg->end, 0);
}

TEST_F(AggrTest, LevelForwardBackwardAndInPlace) {
  Cal daily(100, days(20200101, 20200110));
  auto returns = [&](const Series& s) {
    for (int i = 1; i <= daily.n(); ++i) s.f(i) = 0.0f;
    s.f(5) = s.f(6) = 0.1f;
    s.f(3) = -99.0f;  // a missing return carries the level
    s.range(1, 8);
  };
  Series src(daily, KEVR_ELEM_FLOAT, 2), lvl(daily, KEVR_ELEM_FLOAT, 3);
  returns(src);
  ASSERT_EQ(kevr_trans_level(src, lvl, 20200105, 100.0f), 0) << reports();
  EXPECT_EQ(lvl.f(5), 100.0f);
  EXPECT_FLOAT_EQ(lvl.f(6), 110.0f);
  EXPECT_FLOAT_EQ(lvl.f(8), 110.0f);
  EXPECT_FLOAT_EQ(lvl.f(4), 100.0f / 1.1f);
  EXPECT_FLOAT_EQ(lvl.f(2), 100.0f / 1.1f);
  EXPECT_EQ(lvl.f(0), 0.0f);
  EXPECT_EQ(lvl->subtype, 3);
  EXPECT_EQ(lvl->beg, 1);
  EXPECT_EQ(lvl->end, 8);

  // In place: each backward step uses the return read before it was replaced.
  Series inpl(daily, KEVR_ELEM_FLOAT, 2);
  returns(inpl);
  ASSERT_EQ(kevr_trans_level(inpl, inpl, 20200105, 100.0f), 0) << reports();
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(inpl.f(i), lvl.f(i)) << i;
  EXPECT_EQ(inpl->subtype, 3);

  // A base date after the last valid period puts the base at end + 1. The
  // element there is outside the data: a series reused across securities
  // still holds the previous one's value, which must not move the levels.
  Series late(daily, KEVR_ELEM_FLOAT, 2), out(daily, KEVR_ELEM_FLOAT, 3);
  for (float leftover : {0.0f, 0.5f, -99.0f}) {
    SCOPED_TRACE(leftover);
    for (int i = 1; i <= 5; ++i) late.f(i) = 0.02f;
    late.f(6) = leftover;
    late.range(1, 5);
    ASSERT_EQ(kevr_trans_level(late, out, 20200109, 100.0f), 0) << reports();
    EXPECT_EQ(out.f(6), 100.0f);
    EXPECT_EQ(out.f(5), 100.0f);
    EXPECT_FLOAT_EQ(out.f(4), 100.0f / 1.02f);
    EXPECT_FLOAT_EQ(out.f(1), 100.0f / 1.02f / 1.02f / 1.02f / 1.02f);
    EXPECT_EQ(out->end, 5);
  }
  returns(late);
  // The last period of the calendar: end + 1 is still inside the series.
  late.range(1, daily.n() - 1);
  ASSERT_EQ(kevr_trans_level(late, out, 20200131, 100.0f), -1);
  EXPECT_TRUE(reported(reports(), "4447 1327"));
  ASSERT_EQ(kevr_trans_level(late, out, 20200110, 100.0f), 0) << reports();
  EXPECT_EQ(out.f(daily.n()), 100.0f);
}

TEST_F(AggrTest, LevelRefusals) {
  Cal daily(100, days(20200101, 20200110));
  Cal other(101, days(20200101, 20200110));
  Series src(daily, KEVR_ELEM_FLOAT, 2), lvl(daily, KEVR_ELEM_FLOAT, 3), far(other, KEVR_ELEM_FLOAT, 3);
  src.range(1, 3);
  EXPECT_EQ(kevr_trans_level(src, lvl, 20200105, 0.0f), -1);
  EXPECT_TRUE(reported(reports(), "4443 1329"));
  EXPECT_EQ(kevr_trans_level(src, far, 20200105, 1.0f), -1);
  EXPECT_TRUE(reported(reports(), "4446 1326"));
  // No data and no positive base: the target is cleared.
  src.range(0, 0);
  for (int i = 0; i <= daily.n(); ++i) lvl.f(i) = 5.0f;
  EXPECT_EQ(kevr_trans_level(src, lvl, 20200105, -1.0f), 0) << reports();
  for (int i = 0; i <= daily.n(); ++i) EXPECT_EQ(lvl.f(i), 0.0f);
}

TEST_F(AggrTest, CumulativeReturnsFromThePeriodBeforeTheBaseDate) {
  Series src(months, KEVR_ELEM_FLOAT, 2);
  fill(src, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
  for (int basedate : {20200331, 20200630}) {
    SCOPED_TRACE(basedate);
    Series trg(quarters, KEVR_ELEM_FLOAT, 27);
    ASSERT_EQ(kevr_trans_cumret(src, trg, basedate), 0) << reports();
    EXPECT_NEAR(trg.f(2), 0.0f, 1e-6);
    EXPECT_NEAR(trg.f(3), 0.331f, 1e-5);
    EXPECT_EQ(trg.f(0), -88.0f);
    EXPECT_EQ(trg->subtype, 27);
    EXPECT_EQ(trg->beg, 2);
    EXPECT_EQ(trg->end, 3);
  }
  Series empty(months, KEVR_ELEM_FLOAT, 2), trg(quarters, KEVR_ELEM_FLOAT, 27);
  ASSERT_EQ(kevr_trans_cumret(empty, trg, 20200331), 0);
  EXPECT_EQ(trg.f(2), -88.0f);
}

TEST_F(AggrTest, BetaOverAWindowWithTheMissingFraction) {
  Cal year(120, {20200131, 20200229, 20200331, 20200430, 20200531, 20200630, 20200731, 20200831,
                 20200930, 20201031, 20201130, 20201231});
  Cal qtrs(311, {20200331, 20200630, 20200930, 20201231});
  Series stock(year, KEVR_ELEM_FLOAT, 2), market(year, KEVR_ELEM_FLOAT, 2);
  const float m[] = {0, 0.01f, -0.02f, 0.03f, 0.01f, 0.05f, -0.01f, 0.02f, 0.0f, 0.04f, -0.03f, 0.01f, 0.02f};
  for (int i = 1; i <= 12; ++i) {
    market.f(i) = m[i];
    stock.f(i) = 2.0f * m[i] + 0.001f;
  }
  stock.range(1, 12);
  market.range(1, 12);
  stock.f(5) = -99.0f;  // missing in the second quarter's window
  // With one stock return missing the stock mean runs over two positions and
  // the market's over three.
  struct Case {
    float maxmiss;
    float second;
  } cases[] = {{0.0f, -99.0f}, {0.34f, 0.29464f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxmiss);
    Series beta(qtrs, KEVR_ELEM_FLOAT, 2);
    ASSERT_EQ(kevr_trans_beta(stock, market, beta, -2, 0, c.maxmiss, 0), 0) << reports();
    EXPECT_NEAR(beta.f(1), 2.0f, 1e-3);
    EXPECT_NEAR(beta.f(2), c.second, 1e-2);
    EXPECT_NEAR(beta.f(3), 2.0f, 1e-3);
    EXPECT_NEAR(beta.f(4), 2.0f, 1e-3);
    EXPECT_EQ(beta->beg, 1);
    EXPECT_EQ(beta->end, 4);
  }
  Series beta(qtrs, KEVR_ELEM_FLOAT, 2);
  for (int mode : {1, 2}) {
    EXPECT_EQ(kevr_trans_beta(stock, market, beta, -2, 0, 0.0f, mode), -1);
    EXPECT_TRUE(reported(reports(), "9999 353"));
  }
}

}  // namespace
}  // namespace transtest
