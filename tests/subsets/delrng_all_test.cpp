// Date-range deletion of whole structures: a stock security's arrays and
// series with its header dates and end dates, and an index series with its
// rebalancing and list records.
#include "subsets_fixture.h"

namespace subtest {
namespace {

constexpr int kOpen = 99999999;

class DelrngAllTest : public SubsetTest {
 protected:
  KEVR_STK_STRUCT stk{};
  KEVR_CAL* cal = nullptr;  // ten trading days, 20200102..20200115
  KEVR_TIMESERIES *prc = nullptr, *ret = nullptr, *retx = nullptr, *spread = nullptr, *trades = nullptr;

  void SetUp() override {
    SubsetTest::SetUp();
    cal = calendar({20200102, 20200103, 20200106, 20200107, 20200108, 20200109, 20200110, 20200113, 20200114,
                    20200115});
    prc = series(cal, KEVR_ELEM_FLOAT, 1);
    ret = series(cal, KEVR_ELEM_FLOAT, 2);
    retx = series(cal, KEVR_ELEM_FLOAT, 3);
    spread = series(cal, KEVR_ELEM_FLOAT, 11);
    trades = series(cal, KEVR_ELEM_INT, 7);
    fill<float>(prc, 1, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    fill<float>(ret, 1, {-66, .01f, .02f, .03f, .04f, .05f, .06f, .07f, .08f, .09f});
    fill<float>(retx, 1, {-66, .01f, .02f, .03f, .04f, .05f, .06f, .07f, .08f, .09f});
    fill<float>(spread, 1, {0, .5f, .5f, 0, 0, 0, .5f, .5f, .5f, 0});
    fill<int>(trades, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    bind(&stk, &KEVR_STK_STRUCT::prc_ts, STK_PRICES, prc);
    bind(&stk, &KEVR_STK_STRUCT::ret_ts, STK_RETURNS, ret);
    bind(&stk, &KEVR_STK_STRUCT::retx_ts, STK_RETXS, retx);
    bind(&stk, &KEVR_STK_STRUCT::spread_ts, STK_SPREADS, spread);
    bind(&stk, &KEVR_STK_STRUCT::numtrd_ts, STK_TRADES, trades);
    header(&stk, 10001, 20200102, 20200115);
    // Delisted on a Sunday.
    events(&stk, {name(20200102, 20200115)}, {delist(20200112, 241, 20200114)},
           {KEVR_STK_SHARE{500, 20200102, kOpen, 1}}, {},
           {KEVR_STK_NASDIN{1, 20200102, kOpen, 2, 10, 1}});
  }
};

TEST_F(DelrngAllTest, AnInteriorCutOfEverySeries) {
  ASSERT_EQ(kevr_stk_delrng_all(&stk, 20200106, 20200109, 0, 0, 1, 1), 3) << err_msg;
  // The periods between the 6th and the 9th (the 7th and 8th) are cut; a
  // return reads -77.0 there, and its missing value is -88.0 again.
  for (KEVR_TIMESERIES* r : {ret, retx}) {
    EXPECT_EQ(at<float>(r, 4), -77.0f);
    EXPECT_EQ(at<float>(r, 5), -77.0f);
    EXPECT_EQ(at<float>(r, 6), .05f);
    EXPECT_EQ(at<float>(r, 0), -88.0f);
    EXPECT_EQ(r->beg, 1);
    EXPECT_EQ(r->end, 10);
  }
  EXPECT_EQ(at<int>(trades, 0), -99);
  EXPECT_EQ(at<int>(trades, 4), -99);
  // The spread loses its zeros at both ends.
  EXPECT_EQ(spread->beg, 2);
  EXPECT_EQ(spread->end, 9);
  // The Sunday delisting moved back to the Friday before it.
  EXPECT_EQ(stk.delist[0].dlstdt, 20200110);
  EXPECT_EQ(stk.header->begdt, 20200102);
  EXPECT_EQ(stk.header->enddt, 20200115);
  // The NASDAQ traits hold a zero record for the cut and end open.
  ASSERT_EQ(stk.nasdin_arr->num, 3);
  EXPECT_EQ(stk.nasdin[1].nsd_begdt, 20200106);
  EXPECT_EQ(stk.nasdin[2].nsd_enddt, kOpen);
  EXPECT_EQ(stk.nasdin[0].nsd_enddt, 20200105);
  // Names end with the last data date; shares not before the day before the
  // delisting's next date.
  EXPECT_EQ(stk.names[0].nameenddt, 20200115);
  EXPECT_EQ(stk.shares[stk.shares_arr->num - 1].shrsenddt, 20200115);
}

TEST_F(DelrngAllTest, CuttingEverythingLeavesAnActiveDelistingAndNoSeriesBit) {
  EXPECT_EQ(kevr_stk_delrng_all(&stk, 0, kOpen, 0, 0, 1, 1), 1) << err_msg;
  for (KEVR_TIMESERIES* ts : {prc, ret, retx, spread, trades}) {
    EXPECT_EQ(ts->beg, 0);
    EXPECT_EQ(ts->end, 0);
  }
  ASSERT_EQ(stk.delist_arr->num, 1);
  EXPECT_EQ(stk.delist[0].dlstdt, 0);
  EXPECT_EQ(stk.delist[0].dlstcd, 100);
  EXPECT_EQ(stk.nasdin_arr->num, 0);
  EXPECT_EQ(stk.names_arr->num, 1);  // names mode 0 leaves the names
  // No dates were found, so the header keeps its own.
  EXPECT_EQ(stk.header->begdt, 20200102);
}

TEST_F(DelrngAllTest, ReturnsCountOnlyWhilePricesHoldData) {
  // Prices cut away, returns kept: the series bit comes from neither.
  fill<float>(prc, 1, {10, 11});
  stk.loaded &= ~(STK_SPREADS | STK_TRADES);
  EXPECT_EQ(kevr_stk_delrng_all(&stk, 0, 20200106, 0, 0, 1, 0), 1) << err_msg;
  EXPECT_EQ(prc->beg, 0);
  EXPECT_NE(ret->beg, 0);
}

TEST_F(DelrngAllTest, RefusedArguments) {
  struct Case {
    int beg, end, names, shares, nasdin, prcflag, loc, msg;
  } cases[] = {
      {2, 1, 0, 1, 1, 1, 6439, 1700},  {-1, 1, 0, 1, 1, 1, 6439, 1700}, {0, 1, 3, 1, 1, 1, 6440, 1703},
      {0, 1, 0, 2, 1, 1, 6441, 1701},  {0, 1, 0, 1, -1, 1, 6442, 1701}, {0, 1, 0, 1, 1, 0, 9999, 1711},
      {0, 1, 0, 1, 1, 5, 9999, 1711},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loc << " " << c.msg);
    clear_reports();
    if (c.prcflag == 1) {
      EXPECT_EQ(kevr_stk_delrng_all(&stk, c.beg, c.end, 0, c.names, c.shares, c.nasdin), -1);
    }
    EXPECT_EQ(kevr_stk_delrng_all_opt(&stk, c.beg, c.end, 0, c.names, c.shares, c.nasdin, c.prcflag), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
  }
  EXPECT_EQ(prc->end, 10);
}

TEST_F(DelrngAllTest, HeaderDatesFromWhatIsLeft) {
  KEVR_STK_STRUCT bare{};
  KEVR_STK_HEADER* h = header(&bare, 10002, 19990101, 19991231);
  EXPECT_EQ(kevr_stk_delrng_resetdt(&bare, STK_ALL_MODULES), 0);
  EXPECT_EQ(h->begdt, 19990101);

  // Selected series only; with a negative selection the trades series counts
  // with the values it holds.
  prc->beg = 3;
  prc->end = 5;
  EXPECT_EQ(kevr_stk_delrng_resetdt(&stk, STK_PRICES), 1);
  EXPECT_EQ(stk.header->begdt, 20200106);
  EXPECT_EQ(stk.header->enddt, 20200108);
  fill<int>(trades, 2, {20200101, 20200120});
  EXPECT_EQ(kevr_stk_delrng_resetdt(&stk, -STK_PRICES), 1);
  EXPECT_EQ(stk.header->begdt, 20200101);
  EXPECT_EQ(stk.header->enddt, 20200120);
  EXPECT_EQ(kevr_stk_delrng_resetdt(&stk, STK_PRICES | STK_EVENTS), 1);
  EXPECT_EQ(stk.header->enddt, 20200112);  // the delisting date counts
}

TEST_F(DelrngAllTest, PortfolioSeriesKeepThePeriodHoldingTheCutsBegin) {
  KEVR_CAL* years = calendar({20181231, 20191231, 20201231, 20211231}, KEVR_CALID_ANNUAL);
  KEVR_TIMESERIES* port = series(years, KEVR_STK_PORT_NUM, 0, 1, int(sizeof(KEVR_STK_PORT)));
  fill<KEVR_STK_PORT>(port, 1, {{1, 0, 0.5}, {2, 0, 0.6}, {3, 0, 0.7}, {4, 0, 0.8}});
  KEVR_TIMESERIES* ports[] = {port};
  stk.port_ts = ports;
  stk.num_ports = 1;
  stk.loaded |= STK_PORTS;
  ASSERT_GE(kevr_stk_delrng_all(&stk, 20190601, kOpen, 0, 0, 1, 0), 2) << err_msg;
  // The cut starts after 2019's period, which holds its begin date.
  EXPECT_EQ(port->beg, 1);
  EXPECT_EQ(port->end, 3);
  EXPECT_EQ(at<KEVR_STK_PORT>(port, 2).port_assign, 2);
  EXPECT_EQ(at<KEVR_STK_PORT>(port, 3).port_stat, 0.0);
}

class DelrngIndTest : public SubsetTest {
 protected:
  KEVR_IND_STRUCT ind{};
  KEVR_TIMESERIES* tret = nullptr;
  KEVR_ARRAY* rebal = nullptr;
  KEVR_ARRAY* list = nullptr;
  KEVR_TIMESERIES* tret_list[1] = {};
  KEVR_ARRAY* rebal_list[1] = {};
  KEVR_ARRAY* list_list[1] = {};

  static KEVR_IND_REBAL rb(int beg, int end) {
    KEVR_IND_REBAL r{};
    r.rbegdt = beg;
    r.renddt = end;
    return r;
  }
  static KEVR_IND_LIST ls(int beg, int end) {
    KEVR_IND_LIST l{};
    l.lbegdt = beg;
    l.lenddt = end;
    return l;
  }
  static std::vector<int> begins(const KEVR_ARRAY* a, bool rebals) {
    std::vector<int> out;
    for (int i = 0; i < a->num; ++i)
      out.push_back(rebals ? static_cast<const KEVR_IND_REBAL*>(a->arr)[i].rbegdt
                           : static_cast<const KEVR_IND_LIST*>(a->arr)[i].lbegdt);
    return out;
  }

  void SetUp() override {
    SubsetTest::SetUp();
    KEVR_CAL* months = calendar({20200131, 20200229, 20200331, 20200430, 20200531, 20200630}, KEVR_CALID_MONTHLY);
    tret = series(months, KEVR_ELEM_FLOAT, 2);
    fill<float>(tret, 1, {.1f, .2f, .3f, .4f, .5f, .6f});
    // The last rebalancing begins after the calendar's last date.
    rebal = array(KEVR_IND_REBAL_TYPE, std::vector<KEVR_IND_REBAL>{rb(20191201, 20200131), rb(20200201, 20200331),
                                                                   rb(20200401, 20200630), rb(20200701, 20201231)});
    list = array(KEVR_IND_LIST_TYPE,
                 std::vector<KEVR_IND_LIST>{ls(20191201, 20200131), ls(20200201, 20200331), ls(20200701, 20201231)});
    tret_list[0] = tret;
    rebal_list[0] = rebal;
    list_list[0] = list;
    ind.tret_ts = tret_list;
    ind.rebal_arr = rebal_list;
    ind.list_arr = list_list;
    ind.ts_num = ind.rebal_num = ind.list_num = 1;
  }
};

TEST_F(DelrngIndTest, ACutBeforeTheRangeRemovesTheRecordsEndingBeforeIt) {
  EXPECT_EQ(kevr_ind_delrng_all(&ind, 0, 20200229, 20200630), 3) << err_msg;
  EXPECT_EQ(tret->beg, 3);
  EXPECT_EQ(begins(rebal, true), (std::vector<int>{20200201, 20200401, 20200701}));
  EXPECT_EQ(begins(list, false), (std::vector<int>{20200201, 20200701}));
}

TEST_F(DelrngIndTest, ACutFromTheDayAfterTheCalendarKeepsTheRebalancings) {
  // The subset cuts from its end date + 1; when that end date is the
  // calendar's last date, no rebalancing counts as beginning after the cut's
  // begin, while list records beginning after it and ending before the open
  // end go.
  EXPECT_EQ(kevr_ind_delrng_all(&ind, 20200631, kOpen, 20200630), 3) << err_msg;
  EXPECT_EQ(begins(rebal, true), (std::vector<int>{20191201, 20200201, 20200401, 20200701}));
  EXPECT_EQ(begins(list, false), (std::vector<int>{20191201, 20200201}));
  EXPECT_EQ(tret->end, 6);
  // An end date before the calendar's last date cuts the rebalancings too.
  EXPECT_EQ(kevr_ind_delrng_all(&ind, 20200631, kOpen, 20200531), 3) << err_msg;
  EXPECT_EQ(begins(rebal, true), (std::vector<int>{20191201, 20200201, 20200401}));
}

TEST_F(DelrngIndTest, EmptySeriesAndRefusals) {
  tret->beg = tret->end = 0;
  // Records that all end on or after the cut's end stay; without series data
  // the result has no series bit.
  EXPECT_EQ(kevr_ind_delrng_all(&ind, 0, 20200131, 20200630), 1);
  EXPECT_EQ(begins(rebal, true).size(), 4u);
  EXPECT_EQ(begins(list, false).size(), 3u);
  EXPECT_EQ(kevr_ind_delrng_all(&ind, 5, 4, 0), -1);
  EXPECT_TRUE(reported(5236, 1700));
  EXPECT_EQ(kevr_ind_delrng_all(&ind, -1, 4, 0), -1);
}

}  // namespace
}  // namespace subtest
