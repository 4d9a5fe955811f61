// Derived price series: generated (optionally adjusted) prices by selector,
// month-end prices, capitalization, weighted returns and the element-wise
// transforms.
#include "trans_fixture.h"

namespace transtest {
namespace {

// Checks the calls that turn daily prices into monthly ones, with or without split adjustment, and
// those that combine or filter series period by period. The tests share one pattern: fill the
// source series, set its valid range, run the call, then compare values, range and reported codes.
// Adjusted runs also need a stock structure whose header dates and distribution records supply the
// factors. Capitalization feeds the weighted returns, so its lag decides which lag the second call
// must be given. Monthly period 1 is December 2019, before the daily dates begin, which makes
// January period 2.
class PriceTest : public TransTest {
 protected:
  Cal daily{100, days(20200101, 20200331)};
  Cal monthly{101, {20191231, 20200131, 20200229, 20200331}};
  int d(int date) const { return daily.at(date); }
};

TEST_F(PriceTest, GenPrcDispatchesOnTheSelector) {
  Series prc(daily, KEVR_ELEM_FLOAT, 1);
  for (int i = 1; i <= daily.n(); ++i) prc.f(i) = 3.0f;
  prc.f(d(20200101)) = 5.0f;
  prc.f(d(20200110)) = -20.0f;
  prc.f(d(20200115)) = 2.0f;
  prc.f(d(20200129)) = 7.0f;
  // The two missing days at the end of January separate selector 0, which takes the last day as it
  // is, from selector 1, which goes back to the 7.0 of the 29th.
  prc.f(d(20200130)) = prc.f(d(20200131)) = 0.0f;
  prc.range(1, daily.n());
  struct Case {
    int selector;
    // Each special January price answers one selector: 0 the last day, 1 the last value present, 2
    // the largest magnitude with its sign, 3 the smallest magnitude, 4 the first day.
    float jan;
  } cases[] = {{0, 0.0f}, {1, 7.0f}, {2, -20.0f}, {3, 2.0f}, {4, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Series trg(monthly, KEVR_ELEM_FLOAT, 1);
    ASSERT_EQ(kevr_trans_gen_prc(prc, trg, nullptr, c.selector, 0, 0), 0) << reports();
    EXPECT_EQ(trg.f(2), c.jan);
    EXPECT_EQ(trg.f(3), 3.0f);
  }
  for (int selector : {5, -1}) {
    Series trg(monthly, KEVR_ELEM_FLOAT, 1);
    // A marked value and range show that a refused selector leaves the target untouched.
    trg.f(2) = 9.0f;
    trg.range(2, 2);
    EXPECT_EQ(kevr_trans_gen_prc(prc, trg, nullptr, selector, 0, 0), -1);
    EXPECT_TRUE(reported(reports(), "4493 50"));
    EXPECT_EQ(trg.f(2), 9.0f);
    EXPECT_EQ(trg->end, 2);
  }
}

// A 2:1 split going ex on 15 February; the factors are normalised at the
// delisting date when the last delisting record has one, else at the price's
// last period.
TEST_F(PriceTest, GenPrcAdjustsBySplitFactorsIntoSubtype17) {
  Series prc(daily, KEVR_ELEM_FLOAT, 1);
  for (int i = 1; i <= daily.n(); ++i) prc.f(i) = 10.0f;
  prc.range(1, daily.n());
  KEVR_STK_HEADER header{};
  header.begdt = 20200101;
  header.enddt = 20200331;
  KEVR_ARRAY* dists = nullptr;
  KEVR_ARRAY* delist = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&dists, 52, 0, 2, int(sizeof(KEVR_STK_DIST)), nullptr), 0);
  ASSERT_EQ(kevr_obj_init_arr(&delist, 54, 0, 2, int(sizeof(KEVR_STK_DELIST)), nullptr), 0);
  auto* split = static_cast<KEVR_STK_DIST*>(dists->arr);
  split->distcd = 5523;
  // One additional share per share held gives a factor of 1 + 1 = 2.
  split->facpr = 1.0f;
  split->exdt = 20200215;
  dists->num = 1;
  // Three non-trading gaps: the factor array needs two records for each on
  // top of one per distribution.
  KEVR_ARRAY* names = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&names, 51, 0, 8, int(sizeof(KEVR_STK_NAME)), nullptr), 0);
  auto* nm = static_cast<KEVR_STK_NAME*>(names->arr);
  // Each row is first date, last date and exchcd, with 0 for a gap. The gaps end well before 31
  // January, the day selector 0 reads, so the expected prices depend on the split alone.
  const int spans[][3] = {{20200101, 20200104, 1}, {20200105, 20200106, 0}, {20200107, 20200109, 1},
                          {20200110, 20200111, 0}, {20200112, 20200114, 1}, {20200115, 20200116, 0},
                          {20200117, 20200331, 1}};
  for (const auto& sp : spans) {
    nm[names->num].namedt = sp[0];
    nm[names->num].nameenddt = sp[1];
    nm[names->num].exchcd = sp[2];
    ++names->num;
  }
  // The structure only points at the header, arrays and series set up here; the arrays are
  // released one by one at the end of the test and must outlive every call that uses it.
  KEVR_STK_STRUCT stk{};
  stk.header = &header;
  stk.names_arr = names;
  stk.dists_arr = dists;
  stk.delist_arr = delist;
  stk.prc_ts = prc;
  struct Case {
    int dlstdt;  // 0: no delisting record
    // Without a delisting record the base is 31 March, after the split, so January becomes 10 / 2
    // = 5 and March stays 10. With the base on 1 February, before the split, January stays 10 and
    // March becomes 10 * 2 = 20.
    float jan, mar;
  } cases[] = {{0, 5.0f, 10.0f}, {20200201, 10.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dlstdt);
    // The count alone decides whether the delisting record exists; its slot is allocated in both
    // cases, so the date can be written even when the count is 0.
    delist->num = c.dlstdt != 0 ? 1 : 0;
    static_cast<KEVR_STK_DELIST*>(delist->arr)->dlstdt = c.dlstdt;
    Series trg(monthly, KEVR_ELEM_FLOAT, 17);
    ASSERT_EQ(kevr_trans_gen_prc(prc, trg, &stk, 0, 1, 0), 0) << reports();
    EXPECT_FLOAT_EQ(trg.f(2), c.jan);
    EXPECT_FLOAT_EQ(trg.f(4), c.mar);
  }
  // The target's subtype must be that of the working series.
  Series plain(monthly, KEVR_ELEM_FLOAT, 1), adjusted(monthly, KEVR_ELEM_FLOAT, 17);
  EXPECT_EQ(kevr_trans_gen_prc(prc, plain, &stk, 0, 1, 0), -1);
  EXPECT_TRUE(reported(reports(), "4487 50"));
  // Without adjustment the working series keeps the price's subtype 1, so now the target of
  // subtype 17 is the one that does not match.
  EXPECT_EQ(kevr_trans_gen_prc(prc, adjusted, &stk, 4, 0, 0), -1);
  EXPECT_TRUE(reported(reports(), "8454 50"));
  EXPECT_EQ(kevr_trans_gen_prc(prc, adjusted, &stk, 1, 1, 0), 0) << reports();
  kevr_obj_free_arr(&dists, 0);
  kevr_obj_free_arr(&delist, 0);
  kevr_obj_free_arr(&names, 0);
}

// Prices that run past the header's last date fall in the factors' trailing
// record, which makes them missing. For a price that is 0.0: a -99.0 there
// would read as a quoted price of 99 to every selection.
TEST_F(PriceTest, GenPrcAdjustedPricesAfterTheLastDateAreMissingPrices) {
  Series prc(daily, KEVR_ELEM_FLOAT, 1);
  for (int i = 1; i <= d(20200229); ++i) prc.f(i) = 10.0f;
  prc.range(1, d(20200229));
  KEVR_STK_HEADER header{};
  header.begdt = 20200101;
  header.enddt = 20200224;  // five periods before the prices end
  KEVR_ARRAY* dists = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&dists, 52, 0, 2, int(sizeof(KEVR_STK_DIST)), nullptr), 0);
  // The names and delisting arrays stay null, and the adjusted call is expected to succeed without
  // them.
  KEVR_STK_STRUCT stk{};
  stk.header = &header;
  stk.dists_arr = dists;
  stk.prc_ts = prc;
  struct Case {
    int selector;
    // The days from 25 to 29 February are missing after adjustment. Selector 0 reads the 29th and
    // gives 0.0, while the others still find 10.0 earlier in the month; a -99.0 in those days
    // would win selectors 1 and 2.
    float feb;
  } cases[] = {{0, 0.0f}, {1, 10.0f}, {2, 10.0f}, {3, 10.0f}, {4, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Series trg(monthly, KEVR_ELEM_FLOAT, 17);
    ASSERT_EQ(kevr_trans_gen_prc(prc, trg, &stk, c.selector, 1, 0), 0) << reports();
    EXPECT_EQ(trg.f(2), 10.0f);
    EXPECT_EQ(trg.f(3), c.feb);
  }
  kevr_obj_free_arr(&dists, 0);
}

TEST_F(PriceTest, MonthEndPriceFallsBackToTheLastTradeThenTheSecondSeries) {
  Series prc(daily, KEVR_ELEM_FLOAT, 1), bid(daily, KEVR_ELEM_FLOAT, 1);
  for (int i = 1; i <= daily.n(); ++i) {
    prc.f(i) = -4.0f;  // no trade
    bid.f(i) = 3.5f;
  }
  prc.f(d(20200120)) = 8.0f;
  prc.f(d(20200331)) = 12.0f;
  prc.range(1, daily.n());
  bid.range(1, daily.n());
  Series out(monthly, KEVR_ELEM_FLOAT, 1);
  // The call takes the address of a series pointer, so a local one is needed; the series itself
  // still belongs to out.
  KEVR_TIMESERIES* o = out;
  ASSERT_EQ(kevr_trans_mthprc_qtn(prc, bid, &o), 0) << reports();
  // January's last day is only a quote, so the trade of the 20th is used. February has no trade at
  // all and takes 3.5 from the second series, and March ends on a trade.
  EXPECT_EQ(out.f(2), 8.0f);
  EXPECT_EQ(out.f(3), 3.5f);
  EXPECT_EQ(out.f(4), 12.0f);
  EXPECT_EQ(out->end, 0);  // the output's range is not changed
  KEVR_TIMESERIES* none = nullptr;
  EXPECT_EQ(kevr_trans_mthprc_qtn(prc, bid, &none), -1);
  EXPECT_TRUE(reported(reports(), "8489 50"));
}

TEST_F(PriceTest, CapitalizationWithAndWithoutLagAndWeightedReturns) {
  Cal months(102, {20200131, 20200229, 20200331, 20200430, 20200531});
  Series prc(months, KEVR_ELEM_FLOAT, 1), shr(months, KEVR_ELEM_INT, 0);
  const float p[] = {0, 10, -20, 30, 40, 50};
  const int s[] = {0, 100, 100, 200, 200, 0};
  for (int i = 1; i <= 5; ++i) {
    prc.f(i) = p[i];
    shr.i(i) = s[i];
  }
  prc.range(1, 5);
  // Starting the shares at period 2 leaves out the first month, although both its price and its
  // share count are filled.
  shr.range(2, 5);
  struct Case {
    int lag;
    // Period 2 is |-20| * 100 = 2000, and period 5 is 50 * 0 = 0, which drops off the end of the
    // range. Lag 1 stores each product one period later, moving the range from 2-4 to 3-5.
    double want[6];
    int beg, end;
  } cases[] = {{0, {0, 0, 2000, 6000, 8000, 0}, 2, 4}, {1, {0, 0, 0, 2000, 6000, 8000}, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lag);
    Series cap(months, KEVR_ELEM_DOUBLE, 30);
    ASSERT_EQ(kevr_trans_cap(prc, shr, cap, c.lag), 0) << reports();
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(cap.d(i), c.want[i]) << i;
    EXPECT_EQ(cap->beg, c.beg);
    EXPECT_EQ(cap->end, c.end);
  }
  Series cap(months, KEVR_ELEM_DOUBLE, 30);
  // The weighted returns below need this unlagged result, with 2000, 6000 and 8000 in periods 2 to
  // 4.
  ASSERT_EQ(kevr_trans_cap(prc, shr, cap, 0), 0);
  Series ret(months, KEVR_ELEM_FLOAT, 2);
  const float r[] = {0, 0.1f, 0.2f, -99.0f, 0.5f, 0.1f};
  for (int i = 1; i <= 5; ++i) ret.f(i) = r[i];
  ret.range(1, 5);
  struct WCase {
    int lag;
    // Lag 0 multiplies by the capitalization of the period before: 6000 * 0.5 = 3000 in period 4,
    // and 0 in period 2 because period 1 has none. Lag 1 uses the same period: 2000 * 0.2 = 400
    // and 8000 * 0.5 = 4000. Period 3 has a missing return, and periods 1 and 5 lie outside the
    // capitalization's range.
    double want[6];
  } wcases[] = {{0, {-99, -99, 0.0, -99, 3000, -99}}, {1, {-99, -99, 400, -99, 4000, -99}}};
  for (const WCase& c : wcases) {
    SCOPED_TRACE(c.lag);
    Series w(months, KEVR_ELEM_DOUBLE, 5);
    ASSERT_EQ(kevr_trans_wret(cap, ret, w, c.lag), 0) << reports();
    // A tolerance is needed because returns such as 0.2f are not exact in binary.
    for (int i = 0; i <= 5; ++i) EXPECT_NEAR(w.d(i), c.want[i], 1e-3) << i;
    EXPECT_EQ(w->beg, 2);
    EXPECT_EQ(w->end, 4);
  }
  // No overlap of price and shares; a bad lag; another calendar.
  shr.range(0, 0);
  ASSERT_EQ(kevr_trans_cap(prc, shr, cap, 0), 0);
  // The series still held the range 2-4 from the earlier call, so the zeros prove that it was
  // reset.
  EXPECT_EQ(cap->beg, 0);
  EXPECT_EQ(cap->end, 0);
  EXPECT_EQ(kevr_trans_cap(prc, shr, cap, 2), -1);
  EXPECT_TRUE(reported(reports(), "4479 1334"));
  Series other(daily, KEVR_ELEM_INT, 0);
  EXPECT_EQ(kevr_trans_cap(prc, other, cap, 0), -1);
  EXPECT_TRUE(reported(reports(), "4480 1326"));
}

TEST_F(PriceTest, ElementWiseTransforms) {
  Series prc(daily, KEVR_ELEM_FLOAT, 1), spread(daily, KEVR_ELEM_FLOAT, 1);
  prc.f(1) = -10.125f;
  spread.f(1) = 0.25f;
  prc.f(2) = 4.0f;
  prc.f(3) = -6.0f;  // no spread value
  prc.range(1, 3);
  spread.range(1, 3);
  Series bidp(daily, KEVR_ELEM_FLOAT, 1);
  ASSERT_EQ(kevr_trans_prcbid(prc, spread, bidp), 0) << reports();
  // A negative price is taken as the middle of the quote, so the bid is 10.125 - 0.25 / 2 = 10.0.
  // The trade at 4.0 passes through unchanged, and -6.0 without a spread gives no bid.
  EXPECT_EQ(bidp.f(1), 10.0f);
  EXPECT_EQ(bidp.f(2), 4.0f);
  EXPECT_EQ(bidp.f(3), 0.0f);
  EXPECT_EQ(bidp->end, 3);

  Series tonly(daily, KEVR_ELEM_FLOAT, 1);
  ASSERT_EQ(kevr_trans_tonly(prc, tonly), 0) << reports();
  EXPECT_EQ(tonly.f(1), 0.0f);
  EXPECT_EQ(tonly.f(2), 4.0f);
  // The range is carried over from the source, not trimmed, although its first value has just
  // become 0.0.
  EXPECT_EQ(tonly->beg, 1);

  Series copy(daily, KEVR_ELEM_FLOAT, 1);
  ASSERT_EQ(kevr_trans_direct(prc, copy), 0);
  EXPECT_EQ(copy.f(1), -10.125f);
  EXPECT_EQ(copy->end, 3);
  Series ints(daily, KEVR_ELEM_INT, 6);
  // A mismatch of element types is signalled by the return code alone; nothing is reported.
  EXPECT_EQ(kevr_trans_direct(prc, ints), -1);
  EXPECT_EQ(reports(), "");
  Series t1(daily, KEVR_ELEM_TEXT, 50, 8), t2(daily, KEVR_ELEM_TEXT, 50, 8);
  std::strcpy(t1.text(1), "abc");
  t1.range(1, 1);
  // Text series return success, yet no text is copied and the target's range stays empty, so the
  // return code does not tell whether data was transferred.
  EXPECT_EQ(kevr_trans_direct(t1, t2), 0);
  EXPECT_EQ(t2.text(1)[0], '\0');
  EXPECT_EQ(t2->end, 0);
}

}  // namespace
}  // namespace transtest
