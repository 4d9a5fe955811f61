// Returns from prices and distributions: the distribution classes, the
// accumulation of a window, return series with their gap and missing-code
// rules, off-exchange marking, the single return and the payment mapping.
#include <cmath>

#include "derived_fixture.h"
#include "storage/kevr_msg.h"

namespace dtest {
namespace {

using ReturnsTest = DerivedTest;

// The table pins three result classes. They agree with where the payment tests below put the
// amounts: a class 1 event such as 1232 pays into O, a class 0 event such as 3005 into X, and a
// class 2 event enters through its factor.
TEST_F(ReturnsTest, DistributionCodesFallIntoTheirClasses) {
  struct Case {
    int distcd;
    float facpr;
    int cls;
  } cases[] = {
      {1232, 0.0f, 1},  {1000, 0.5f, 1},  // leading 1: ordinary
      {2222, 0.0f, 1},  {2225, 0.0f, 0},  // leading 2, tens not 3: by units
      {2233, 0.1f, 2},  {2238, 0.0f, 1},  // tens 3: a factor makes class 2
      {5523, 1.0f, 2},  {3005, -1.0f, 0},  // facpr -1 is no price factor
      {6000, 0.5f, 2},  {6225, -1.0f, 0},  {6222, -1.0f, 1},  // above 6000: by units
      {7002, 0.5f, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kevr_ret_ordinary(c.distcd, c.facpr), c.cls) << c.distcd << " " << c.facpr;
}

// Factors of one date are summed and then applied once, while factors of different dates multiply.
// With 0.5 and 1.0 that gives 1 + 0.5 + 1.0 = 2.5 on one day, but 1.5 * 2.0 = 3.0 over two days.
TEST_F(ReturnsTest, WindowFactorsCompoundAcrossDatesAndAddOnOneDate) {
  struct Case {
    const char* what;
    std::vector<KEVR_STK_DIST> d;
    int date;
    // F is the compounded price factor and starts from 1. O collects class 1 cash and X class 0
    // cash, both scaled by the factor of earlier dates: 0.5 paid after a 1.0 split counts as 0.5 *
    // 2 = 1.0. A liquidation sets F to 0, so the later price drops out.
    double F, O, X;
    // Index of the first record dated after the window, which is the return value. In the "window
    // ends" case the record of the 3rd is not consumed, so the result is 1.
    int next;
  } cases[] = {
      {"same day", {dist(5523, 0, 0.5f, 20200102), dist(5523, 0, 1.0f, 20200102)}, 20200102, 2.5, 0, 0, 2},
      {"next day", {dist(5523, 0, 0.5f, 20200102), dist(5523, 0, 1.0f, 20200103)}, 20200103, 3.0, 0, 0, 2},
      {"window ends", {dist(5523, 0, 0.5f, 20200102), dist(5523, 0, 1.0f, 20200103)}, 20200102, 1.5, 0, 0, 1},
      // A dividend after a split counts per share before the split.
      {"cash after factor", {dist(5523, 0, 1.0f, 20200102), dist(1232, 0.5f, 0, 20200103)}, 20200103, 2.0, 1.0, 0, 2},
      {"liquidation", {dist(6225, 30.0f, -1.0f, 20200102)}, 20200102, 0.0, 0, 30.0, 1},
      {"other cash", {dist(3005, 2.0f, -1.0f, 20200102)}, 20200102, 1.0, 0, 2.0, 1},
  };
  for (const Case& c : cases) {
    // 52 is the type number the library expects for distributions, as 51 is for names. It is
    // checked at run time, so it must agree with the element type.
    KEVR_ARRAY* a = make_arr(52, c.d);
    // No case expects -1, so an output that the call fails to write shows up as a mismatch.
    double F = -1, O = -1, X = -1;
    EXPECT_EQ(kevr_ret_payments(&F, &O, &X, a, 0, c.date), c.next) << c.what;
    EXPECT_DOUBLE_EQ(F, c.F) << c.what;
    EXPECT_DOUBLE_EQ(O, c.O) << c.what;
    EXPECT_DOUBLE_EQ(X, c.X) << c.what;
  }
  // A wrong array leaves the outputs alone.
  KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(51, {name(20200101, 0, 1)});
  // One variable serves as all three outputs, so a write through any of them before the type check
  // would change the 7.
  double F = 7;
  EXPECT_EQ(kevr_ret_payments(&F, &F, &F, names, 0, 20200101), -1);
  EXPECT_EQ(F, 7);
  EXPECT_TRUE(reported(1626, 1126));
}

// Base price at period 1 and a price at period 2 (or 3), with events in the
// window: the returns the examples give.
TEST_F(ReturnsTest, EventsInTheWindowEnterTheReturn) {
  // Series elements count from 1 while this vector counts from 0, so d[0] is the date of period 1
  // and d[1] that of period 2.
  const auto d = days(20200101, 6);
  struct Case {
    const char* what;
    std::vector<KEVR_STK_DIST> ev;
    float base, price;
    int period;
    // The return is (price * F + O + X) / base - 1, and retx leaves out O. The dividend gives (20
    // + 0.5) / 20 - 1 = 0.025 against 0. A liquidation has F = 0, so 30 / 25 - 1 = 0.2; when the
    // 30 is ordinary, retx is left with nothing and becomes -1.
    float ret, retx;
  } cases[] = {
      {"split", {dist(5523, 0, 1.0f, d[1])}, 20, 10, 2, 0.0f, 0.0f},
      {"dividend", {dist(1232, 0.5f, 0, d[1])}, 20, 20, 2, 0.025f, 0.0f},
      {"two splits one day", {dist(5523, 0, 0.5f, d[1]), dist(5523, 0, 1.0f, d[1])}, 20, 8, 2, 0.0f, 0.0f},
      {"two splits two days", {dist(5523, 0, 0.5f, d[1]), dist(5523, 0, 1.0f, d[2])}, 30, 10, 3, 0.0f, 0.0f},
      {"liquidation other cash", {dist(6225, 30.0f, -1.0f, d[1])}, 25, 7, 2, 0.2f, 0.2f},
      {"liquidation ordinary", {dist(6222, 30.0f, -1.0f, d[1])}, 25, 7, 2, 0.2f, -1.0f},
      {"event on the base date", {dist(5523, 0, 1.0f, d[0])}, 20, 10, 2, -0.5f, -0.5f},
  };
  // The window excludes the base date and includes the date of the current price. That is why the
  // split on d[0] is not applied and the last case falls to 10 / 20 - 1 = -0.5.
  for (const Case& c : cases) {
    KEVR_CAL* cal = make_cal(d);
    KEVR_TIMESERIES* prc = make_ts(cal);
    set_floats(prc, 1, {c.base, 0.0f, 0.0f});
    // When the price goes to period 3, period 2 keeps 0, which counts as a missing price. Both
    // splits must then reach the return of period 3: 10 * 1.5 * 2 / 30 - 1 = 0.
    static_cast<float*>(prc->arr)[c.period] = c.price;
    KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    KEVR_TIMESERIES* retx = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(51, {});
    // The trailing numbers are the first and last period, the maximum gap and the exchange mask.
    // The assert stops the test on failure, since the series read below would then hold nothing
    // meaningful.
    ASSERT_EQ(kevr_ret_calc_itm(make_arr(52, c.ev), names, prc, nullptr, ret, retx, 1, 3, 10, 0), 0) << c.what;
    EXPECT_EQ(f(ret, 1), KEVR_RET_NOBASE) << c.what;  // no base yet
    EXPECT_NEAR(f(ret, c.period), c.ret, 1e-6) << c.what;
    EXPECT_NEAR(f(retx, c.period), c.retx, 1e-6) << c.what;
    // The output must carry the return subtype and the requested range, including the periods that
    // hold only a missing code.
    EXPECT_EQ(ret->subtype, KEVR_RETURN_NUM);
    EXPECT_EQ(ret->beg, 1);
    EXPECT_EQ(ret->end, 3);
  }
}

TEST_F(ReturnsTest, MissingPricesLeaveAGapBridgedUpToTheMaximumGap) {
  struct Case {
    // The gap is the distance between the two priced periods, not the number of empty ones between
    // them. Prices at 5 and 8 are 3 apart, so a maximum of 3 still bridges them and 2 does not.
    int maxgap;
    float p8;
    float r8;
  } cases[] = {{10, 11.0f, 0.1f}, {0, 11.0f, 0.1f} /* 0 means 10 */, {3, 11.0f, 0.1f},
               {2, 11.0f, KEVR_RET_NOBASE}, {10, -11.0f, 0.1f} /* absolute value */};
  for (const Case& c : cases) {
    KEVR_CAL* cal = make_cal(days(20200101, 12));
    KEVR_TIMESERIES* prc = make_ts(cal);
    // Prices fill periods 5 to 9, with 0 marking 6 and 7 as missing. The returns are 11 / 10 - 1
    // and then 12.1 / 11 - 1, both 0.1.
    set_floats(prc, 5, {10.0f, 0.0f, 0.0f, c.p8, 12.1f});
    KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    static_cast<float*>(ret->arr)[11] = 42.0f;
    ASSERT_EQ(kevr_ret_calc_itm(make_arr<KEVR_STK_DIST>(52, {}), make_arr<KEVR_STK_NAME>(51, {}), prc,
                                nullptr, ret, nullptr, 2, 10, c.maxgap, 0),
              0);
    EXPECT_EQ(f(ret, 2), KEVR_RET_MISSING);  // before the price data
    EXPECT_EQ(f(ret, 4), KEVR_RET_MISSING);
    EXPECT_EQ(f(ret, 5), KEVR_RET_NOBASE);  // first priced period
    EXPECT_EQ(f(ret, 6), KEVR_RET_MISSING);
    EXPECT_EQ(f(ret, 7), KEVR_RET_MISSING);
    EXPECT_NEAR(f(ret, 8), c.r8, 1e-6) << c.maxgap << " " << c.p8;
    // A gap that is too long costs only the return of period 8. Its price still becomes the new
    // base, so period 9 is 0.1 in every case, including a maximum gap of 2.
    EXPECT_NEAR(f(ret, 9), 0.1f, 1e-6);  // the negative price is the next base by its value
    EXPECT_EQ(f(ret, 10), KEVR_RET_MISSING);  // after the price data
    EXPECT_EQ(f(ret, 11), 42.0f);  // outside the requested range: untouched
  }
}

TEST_F(ReturnsTest, APriceSeriesWithoutDataGivesMissingEverywhere) {
  KEVR_CAL* cal = make_cal(days(20200101, 8));
  KEVR_TIMESERIES* prc = make_ts(cal);
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  KEVR_ARRAY* dists = make_arr<KEVR_STK_DIST>(52, {});
  KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(51, {});
  // An empty price series is not an error: the call succeeds and fills the whole requested range
  // with the missing code.
  ASSERT_EQ(kevr_ret_calc_itm(dists, names, prc, nullptr, ret, nullptr, 1, 8, 10, 0), 0);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(f(ret, i), KEVR_RET_MISSING);
  // A range wholly after the data.
  set_floats(prc, 1, {10.0f, 11.0f});
  ASSERT_EQ(kevr_ret_calc_itm(dists, names, prc, nullptr, ret, nullptr, 4, 8, 10, 0), 0);
  for (int i = 4; i <= 8; ++i) EXPECT_EQ(f(ret, i), KEVR_RET_MISSING);
}

// When a second series is given, the first supplies the current price and the second the base.
// Period 2 is therefore 11 over the 20 of period 1, not over the 10 that the first series holds
// there.
TEST_F(ReturnsTest, TheSecondPriceIsTheNextBaseWithinItsRange) {
  KEVR_CAL* cal = make_cal(days(20200101, 6));
  KEVR_TIMESERIES* prc = make_ts(cal);
  set_floats(prc, 1, {10.0f, 11.0f, 12.0f, 13.0f, 14.0f});
  KEVR_TIMESERIES* p2 = make_ts(cal);
  set_floats(p2, 1, {20.0f, 22.0f});
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  ASSERT_EQ(kevr_ret_calc_itm(make_arr<KEVR_STK_DIST>(52, {}), make_arr<KEVR_STK_NAME>(51, {}), prc, p2,
                              ret, nullptr, 1, 5, 10, 0),
            0);
  EXPECT_NEAR(f(ret, 2), 11.0f / 20.0f - 1.0f, 1e-6);
  EXPECT_NEAR(f(ret, 3), 12.0f / 22.0f - 1.0f, 1e-6);
  // Periods 3 and 4 lie outside the second series: no base for the periods
  // after them.
  EXPECT_EQ(f(ret, 4), KEVR_RET_NOBASE);
  EXPECT_EQ(f(ret, 5), KEVR_RET_NOBASE);
}

// Bit 0 of the mask admits code 1 and bit 1 admits code 2. Two-digit codes are judged by their
// last digit: 33 is off under mask 1 while 31 is on. Codes 0 and 5 stay off even with all four
// bits set, and -2 is not marked under mask 1.
TEST_F(ReturnsTest, OffExchangePeriodsAreMarkedAndTheNextPeriodHasNoBase) {
  const auto d = days(20200101, 10);
  struct Case {
    int code;
    int mask;
    bool off;
  } cases[] = {{3, 1, true}, {3, 15, false}, {33, 1, true}, {31, 1, false}, {0, 15, true},
               {5, 15, true}, {-2, 1, false}, {2, 2, false}};
  for (const Case& c : cases) {
    KEVR_CAL* cal = make_cal(d);
    KEVR_TIMESERIES* prc = make_ts(cal);
    // A constant price makes each ordinary return exactly 0, so any other value comes from the
    // marking.
    set_floats(prc, 1, std::vector<float>(10, 10.0f));
    KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    KEVR_TIMESERIES* retx = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    // The names before and after the tested one must be on an exchange admitted by the mask, so
    // that a difference can come only from periods 4 to 6. Masks 2 and 15 have bit 1 set and take
    // code 2; mask 1 takes code 1.
    const int first = c.mask & 2 ? 2 : 1;
    KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(
        51, {name(d[0], d[2], first), name(d[3], d[5], c.code), name(d[6], 0, first == 2 ? 2 : 31)});
    ASSERT_EQ(kevr_ret_calc_itm(make_arr<KEVR_STK_DIST>(52, {}), names, prc, nullptr, ret, retx, 1, 10, 10,
                                c.mask),
              0)
        << c.code;
    for (int i = 4; i <= 6; ++i) {
      // Comparing the two truth values checks both directions: a marked period where the code is
      // off, and no mark where it is admitted.
      EXPECT_EQ(f(ret, i) == KEVR_RET_OFFEXCH, c.off) << c.code << " period " << i;
      EXPECT_EQ(f(retx, i) == KEVR_RET_OFFEXCH, c.off) << c.code << " period " << i;
    }
    // Period 7 is listed again, but its base would be the price of period 6, which is off the
    // exchange. Period 8 can use period 7 and is an ordinary 0 again.
    EXPECT_EQ(f(ret, 7) == KEVR_RET_NOBASE, c.off) << c.code;
    EXPECT_EQ(f(ret, 3), 0.0f);
    EXPECT_EQ(f(ret, 8), 0.0f);
  }
}

TEST_F(ReturnsTest, OffExchangeMarkingRefusesBadArguments) {
  KEVR_CAL* cal = make_cal(days(20200101, 5));
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  // The second record lies past the five-day calendar. The calls with a bad mask, no series or a
  // bad range use the same array but expect their own report, so those checks must come before the
  // look at the name dates.
  KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(51, {name(20200101, 0, 1), name(20200301, 0, 2)});
  EXPECT_EQ(kevr_ret_off_exch(names, ret, nullptr, 1, 5, 16), -1);
  EXPECT_TRUE(reported(1635, 1131));
  // A name record dated after the calendar's last period.
  EXPECT_EQ(kevr_ret_off_exch(names, ret, nullptr, 1, 5, 1), -1);
  EXPECT_TRUE(reported(1637, 1132));
  EXPECT_EQ(kevr_ret_off_exch(names, nullptr, nullptr, 1, 5, 1), -1);
  EXPECT_TRUE(reported(1640, 1124));
  // Elements run from 0 to maxarr - 1, so a last period equal to maxarr is already one past the
  // end.
  EXPECT_EQ(kevr_ret_off_exch(names, ret, nullptr, 1, ret->maxarr, 1), -1);
  EXPECT_TRUE(reported(1638, 1125));
  EXPECT_EQ(kevr_ret_off_exch(make_arr<KEVR_STK_DIST>(52, {}), ret, nullptr, 1, 5, 1), -1);
  EXPECT_TRUE(reported(1636, 1126));
}

TEST_F(ReturnsTest, ReturnSeriesRefuseBadArguments) {
  KEVR_CAL* cal = make_cal(days(20200101, 5));
  // This calendar has the same dates as the first, yet a series on it is refused: equal dates are
  // not enough, the series must share the calendar.
  KEVR_CAL* other = make_cal(days(20200101, 5));
  KEVR_TIMESERIES* prc = make_ts(cal);
  set_floats(prc, 1, {1, 2, 3});
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  KEVR_TIMESERIES* elsewhere = make_ts(other, KEVR_ELEM_FLOAT, 0);
  KEVR_TIMESERIES* ints = make_ts(cal, KEVR_ELEM_INT, 0);
  KEVR_ARRAY* dists = make_arr<KEVR_STK_DIST>(52, {});
  KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(51, {});
  struct Case {
    KEVR_ARRAY* d;
    KEVR_TIMESERIES* p;
    KEVR_TIMESERIES* r;
    KEVR_TIMESERIES* rx;
    int beg, end, loc, msg;
  } cases[] = {
      {nullptr, prc, ret, nullptr, 1, 5, 1618, 1133},
      {dists, nullptr, ret, nullptr, 1, 5, 1623, 1125},
      {dists, prc, ret, nullptr, 0, 5, 1623, 1125},
      {dists, prc, ret, nullptr, 4, 3, 1623, 1125},
      {dists, prc, ret, nullptr, 1, prc->maxarr, 1623, 1125},
      {dists, ints, ret, nullptr, 1, 5, 1623, 1125},
      {dists, prc, nullptr, nullptr, 1, 5, 1619, 1124},
      {dists, prc, elsewhere, nullptr, 1, 5, 1620, 1125},
      {dists, prc, ret, ints, 1, 5, 1621, 1125},
  };
  for (const Case& c : cases) {
    // Several cases expect the same pair of numbers, so a report left from the case before could
    // pass for the new one.
    clear_reports();
    EXPECT_EQ(kevr_ret_calc_itm(c.d, names, c.p, nullptr, c.r, c.rx, c.beg, c.end, 10, 0), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.loc << ": " << err_msg;
  }
  clear_reports();
  EXPECT_EQ(kevr_ret_calc(nullptr, prc, nullptr, ret, nullptr, 1, 5, 10, 0), -1);
  EXPECT_TRUE(reported(1618, 1133));
  KEVR_STK_STRUCT stk;
  kevr_stk_init_struct(&stk);
  // A freshly initialized structure has no event arrays and is refused. Names and distributions
  // are enough for the call to succeed; shares and delistings may stay null.
  EXPECT_EQ(kevr_ret_calc(&stk, prc, nullptr, ret, nullptr, 1, 5, 10, 0), -1);  // no events
  bind_events(&stk, names, dists, nullptr, nullptr);
  EXPECT_EQ(kevr_ret_calc(&stk, prc, nullptr, ret, nullptr, 1, 5, 10, 0), 0);
}

TEST_F(ReturnsTest, SingleReturnTellsATotalLossFromAFailure) {
  KEVR_ARRAY* none = make_arr<KEVR_STK_DIST>(52, {});
  // A liquidation that pays nothing: the factor is 0 and so is the cash, which gives (12 * 0 + 0)
  // / 10 - 1 = -1, the same number that a failure returns.
  KEVR_ARRAY* liq = make_arr<KEVR_STK_DIST>(52, {dist(6225, 0.0f, -1.0f, 20200105)});
  struct Case {
    KEVR_ARRAY* d;
    float prev, cur;
    int prevdt, curdt;
    float ret, retx;
    int status;
  } cases[] = {
      {none, 0.0f, 10.0f, 20200101, 20200110, KEVR_RET_NOBASE, KEVR_RET_NOBASE, 0},
      {none, 10.0f, 0.0f, 20200101, 20200110, KEVR_RET_MISSING, KEVR_RET_MISSING, 0},
      {none, -10.0f, 12.0f, 20200101, 20200110, 0.2f, 0.2f, 0},
      {liq, 10.0f, 12.0f, 20200101, 20200110, -1.0f, -1.0f, 0},  // a genuine total loss
      {liq, 10.0f, 12.0f, 20200105, 20200110, 0.2f, 0.2f, 0},    // the event is not in the window
      {none, 10.0f, 12.0f, 20200111, 20200110, -1.0f, 99.0f, -1},  // dates reversed: failure
  };
  for (const Case& c : cases) {
    clear_reports();
    // The 99 must survive the failing case, since a failure leaves retx unwritten. The status
    // starts at 7, which is neither of its two results.
    float rx = 99.0f;
    int status = 7;
    const float r = kevr_ret_calc_one_st(c.d, c.prev, c.cur, &rx, c.prevdt, c.curdt, &status);
    EXPECT_NEAR(r, c.ret, 1e-6);
    EXPECT_NEAR(rx, c.retx, 1e-6);
    EXPECT_EQ(status, c.status);
    // The variant without a status gives the same number and accepts a null retx, but its caller
    // cannot tell a -1 loss from a -1 failure.
    EXPECT_NEAR(kevr_ret_calc_one(c.d, c.prev, c.cur, nullptr, c.prevdt, c.curdt), c.ret, 1e-6);
  }
  // Reports are cleared at the top of each pass, so what remains here comes from the last case,
  // the reversed dates.
  EXPECT_TRUE(reported(9999, 2069));
  EXPECT_EQ(kevr_ret_calc_one(nullptr, 1, 2, nullptr, 20200101, 20200102), -1.0f);
  EXPECT_TRUE(reported(1627, 1126));
}

TEST_F(ReturnsTest, PaymentsLandInTheFirstPeriodThatReachesTheirExDate) {
  // Trading days on the 2nd, 6th, 8th and 10th.
  KEVR_CAL* cal = make_cal({20200102, 20200106, 20200108, 20200110});
  KEVR_TIMESERIES* fp = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  KEVR_TIMESERIES* odiv = make_ts(cal, KEVR_ELEM_DOUBLE, 0);
  KEVR_TIMESERIES* ndiv = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  KEVR_ARRAY* dists = make_arr<KEVR_STK_DIST>(
      52, {dist(1232, 0.5f, 0, 20200104), dist(5523, 0, 1.0f, 20200105), dist(3005, 0.25f, 0, 20200108),
           dist(1232, 9.0f, 0, 20200109)});
  // Delisted on the 8th: the event of the 9th lands nowhere.
  KEVR_ARRAY* dl = make_arr<KEVR_STK_DELIST>(54, {delist(20200108, 200)});
  ASSERT_EQ(kevr_ret_map_payments_itm(dists, dl, fp, odiv, ndiv), 0);
  const float fps[] = {1.0f, 2.0f, 1.0f, 1.0f};
  const double ods[] = {0.0, 0.5, 0.0, 0.0};
  // The last series receives ordinary and other cash alike: the 0.5 of period 2 appears here as
  // well as in odiv, while the 0.25 of code 3005 appears here alone.
  const float nds[] = {0.0f, 0.5f, 0.25f, 0.0f};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(f(fp, i), fps[i - 1]) << i;
    EXPECT_EQ(static_cast<double*>(odiv->arr)[i], ods[i - 1]) << i;
    EXPECT_EQ(f(ndiv, i), nds[i - 1]) << i;
  }
  EXPECT_EQ(fp->beg, 1);
  EXPECT_EQ(fp->end, 4);
  EXPECT_EQ(odiv->subtype, KEVR_RETURN_NUM);

  // Without distributions: factor 1 and no amounts everywhere.
  ASSERT_EQ(kevr_ret_map_payments_itm(make_arr<KEVR_STK_DIST>(52, {}), dl, fp, nullptr, ndiv), 0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(f(fp, i), 1.0f);
    EXPECT_EQ(f(ndiv, i), 0.0f);
  }
}

TEST_F(ReturnsTest, PaymentMappingRefusesSeriesItCannotFill) {
  KEVR_CAL* cal = make_cal(days(20200101, 4));
  KEVR_CAL* other = make_cal(days(20200101, 4));
  KEVR_ARRAY* dists = make_arr<KEVR_STK_DIST>(52, {});
  KEVR_ARRAY* dl = make_arr<KEVR_STK_DELIST>(54, {});
  KEVR_TIMESERIES* fp = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  EXPECT_EQ(kevr_ret_map_payments_itm(nullptr, dl, fp, nullptr, nullptr), -1);
  EXPECT_TRUE(reported(6211, 1133));
  // Each output is optional, but a call with none of them is refused.
  EXPECT_EQ(kevr_ret_map_payments_itm(dists, dl, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(reported(6212, 1124));
  // An integer series would be written as doubles past its elements.
  KEVR_TIMESERIES* ints = make_ts(cal, KEVR_ELEM_INT, 0);
  EXPECT_EQ(kevr_ret_map_payments_itm(dists, dl, ints, nullptr, nullptr), -1);
  EXPECT_TRUE(reported(6213, 1252));
  // Four elements cover indexes 0 to 3, while a calendar of four periods needs index 4.
  KEVR_TIMESERIES* small = make_ts(cal, KEVR_ELEM_FLOAT, 0, 4);
  EXPECT_EQ(kevr_ret_map_payments_itm(dists, dl, nullptr, small, nullptr), -1);
  EXPECT_TRUE(reported(6215, 1254));
  // The outputs must share one calendar. The first and third series here have equal dates but sit
  // on different calendars.
  EXPECT_EQ(kevr_ret_map_payments_itm(dists, dl, make_ts(other, KEVR_ELEM_FLOAT, 0), nullptr, fp), -1);
  EXPECT_TRUE(reported(6214, 1326));
}

}  // namespace
}  // namespace dtest
