// The subset drivers: the order of the stock steps and their statuses, what a
// passing security keeps in order (header refresh, shares, first return), the
// date-range steps, the NASDAQ trait collapse and the index driver.
#include "steps_fixture.h"

namespace subtest {
namespace {

class DriverTest : public StepTest {
 protected:
  KEVR_STK_SUBSET_PARAMS p{};
  char status[12] = "";
  void SetUp() override {
    StepTest::SetUp();
    ASSERT_EQ(kevr_stk_subset_parload(&p, nullptr), 0);
  }
  void TearDown() override {
    kevr_stk_subset_parload(&p, nullptr);  // releases the lists
    StepTest::TearDown();
  }
  int run() { return kevr_stk_subset_all(&stk, 0, 10, &p, status); }
};

TEST_F(DriverTest, StepsRunInOrderAndTheFirstRejectionNamesItsStep) {
  // Every case rejects in the step it names and would be rejected by every
  // step after it as well; the steps after the first rejection never run.
  struct Case {
    const char* what;
    void (*set)(KEVR_STK_SUBSET_PARAMS&);
    const char* status;
  };
  const Case cases[] = {
      {"range before exchange",
       [](KEVR_STK_SUBSET_PARAMS& q) {
         q.bdate = 20210101, q.edate = 20211231, q.want_exch = 2, q.nmscode = 7;
       },
       "DT"},
      {"a begin date without an end rejects", [](KEVR_STK_SUBSET_PARAMS& q) { q.bdate = 20200101, q.want_exch = 2; },
       "DT"},
      {"price-aware range", [](KEVR_STK_SUBSET_PARAMS& q) { q.univcode = 1, q.bdate = 20190101, q.edate = 20191231; },
       "DT"},
      {"exchange before share code",
       [](KEVR_STK_SUBSET_PARAMS& q) {
         q.want_exch = 2, q.shrcode.code = 5, q.shrcode.lmask = 0, q.shrcode.rmask = 0;
       },
       "EX"},
      {"share code before SIC",
       [](KEVR_STK_SUBSET_PARAMS& q) {
         q.shrcode.code = 5, q.shrcode.lmask = 0, q.shrcode.rmask = 0;
         kevr_stk_rngsic_params(&q.siclist, "9000-9999");
         q.siclist_flag = 1;
       },
       "SH"},
      {"SIC before portfolio",
       [](KEVR_STK_SUBSET_PARAMS& q) {
         kevr_stk_rngsic_params(&q.siclist, "9000-9999");
         q.siclist_flag = 1;
         kevr_util_parse_rnglist(&q.portlist, "7");
         q.portlist_flag = 1, q.porttype = 1;
       },
       "SIC"},
      {"portfolio before group",
       [](KEVR_STK_SUBSET_PARAMS& q) {
         kevr_util_parse_rnglist(&q.portlist, "7");
         q.portlist_flag = 1, q.porttype = 1;
         kevr_util_parse_rnglist(&q.grouplist, "3");
         q.grouplist_flag = 1, q.grouptype = 1;
       },
       "PORT"},
      {"group before NMS",
       [](KEVR_STK_SUBSET_PARAMS& q) {
         kevr_util_parse_rnglist(&q.grouplist, "3");
         q.grouplist_flag = 1, q.grouptype = 1;
         q.nmscode = 7;
       },
       "GRP"},
      {"when-issued code in its slot", [](KEVR_STK_SUBSET_PARAMS& q) { q.wicode2 = 3; }, "W2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    ASSERT_EQ(kevr_stk_subset_parload(&p, nullptr), 0);  // the defaults, the lists released
    c.set(p);
    if (std::strcmp(c.status, "W2") == 0) stk.header->permno = -5;
    EXPECT_EQ(run(), 0) << err_msg;
    EXPECT_STREQ(status, c.status);
  }
}

TEST_F(DriverTest, ThePassingSecurityGetsItsHeaderFromTheLastName) {
  // The defaults test nothing: the security passes as it is.
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(status, "OK");
  EXPECT_TRUE(traded(20200101, 20200331));

  // A later name with another CUSIP, no SIC code and a when-issued NASDAQ
  // code: the header takes the CUSIP, the last SIC code met walking back
  // (the first name's) and exchange 3.
  KEVR_STK_NAME late = nm(20200201, 20200331, 33, 11, 0, "BBB", "22222222");
  std::memcpy(late.nm_text2, "ABCDEFGHIJK", 11);
  std::memcpy(late.comnam, "LATE CO", 7);
  security({nm(20200101, 20200131, 1, 10, 250), late});
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(status, "O7");
  const KEVR_STK_HEADER* h = stk.header;
  EXPECT_STREQ(std::string(h->hdr_cusip, 8).c_str(), "22222222");
  EXPECT_EQ(h->hdr_siccd, 250);
  EXPECT_EQ(h->hdr_exchcd, 3);
  EXPECT_EQ(h->hdr_shrcd, 11);
  EXPECT_EQ(h->hdr_dlstcd, 100);
  EXPECT_STREQ(h->hdr_text1, "ABCDEFG");  // active: 7 characters and a NUL
  EXPECT_STREQ(h->hdr_comnam, "LATE CO");
  // Nothing left to change.
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(status, "OK");

  // A blank CUSIP is not taken; a delisted security has no text beside it.
  KEVR_STK_NAME blank = nm(20200101, 20200331, 1, 10, 150, "AAA", "        ");
  security({blank}, {delist(20200331, 231)});
  EXPECT_EQ(run(), 1);
  EXPECT_STREQ(status, "O6");  // SIC code 150 and exchange 1 again
  EXPECT_STREQ(std::string(h->hdr_cusip, 8).c_str(), "22222222");
  EXPECT_EQ(h->hdr_dlstcd, 231);
  EXPECT_STREQ(h->hdr_text1, "");
}

TEST_F(DriverTest, SharesAfterTheEndAndTheFirstReturnOfTheRange) {
  // Shares that begin after the delisting (and its next date) are dropped.
  security({nm(20200101, 20200331)}, {delist(20200115, 231, 20200120)},
           {KEVR_STK_SHARE{1000, 20200121, kOpen, 0}});
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(shares().empty());
  // Without a delisting record the shares have no end to start after.
  security({nm(20200101, 20200331)}, {}, {KEVR_STK_SHARE{1000, 20200121, kOpen, 0}});
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(shares().size(), 1u);

  // The first return of a range that starts inside the calendar reads -66.0,
  // both returns; a range from the calendar's first period keeps its return.
  security({nm(20200101, 20200331)});
  p.fst_ret_missval = 1;
  p.bdate = 20200201;
  p.edate = 20200331;
  EXPECT_EQ(run(), 1) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200201, 20200331));
  EXPECT_EQ(at<float>(ret, period(20200201)), -66.0f);
  EXPECT_EQ(at<float>(retx, period(20200201)), -66.0f);
  EXPECT_EQ(at<float>(ret, period(20200202)), 0.01f);
  trade(20200101, 20200331);
  p.bdate = 0;
  p.edate = 0;
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(at<float>(ret, 1), 0.01f);
}

TEST_F(DriverTest, FailuresOfAStepAreReportedByTheDriver) {
  p.bdate = 20200101;
  p.edate = 20200331;
  p.nameflag = 3;  // passes the range step, refused by the deletion
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(reported(3305, 50)) << err_msg;
  EXPECT_TRUE(reported(3272, 50));
  p.nameflag = 0;
  p.univcode = 1;
  p.want_exch = 1;
  stk.loaded &= ~STK_PRICES;  // the exchange step needs the price module
  err_msg[0] = 0;
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(reported(2026, 1293)) << err_msg;
  EXPECT_TRUE(reported(3273, 50));
  EXPECT_EQ(kevr_stk_subset_all(nullptr, 0, 10, &p, status), -1);
  EXPECT_EQ(kevr_stk_subset_all(&stk, 0, 10, nullptr, status), -1);
}

TEST_F(DriverTest, RangeStepsKeepTheRangeAndRejectWhatLeavesNothing) {
  EXPECT_EQ(kevr_stk_subset_range(&stk, 20200110, 20200220, 0, 1), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200110, 20200220));
  EXPECT_EQ(stk.header->begdt, 20200110);
  EXPECT_EQ(stk.header->enddt, 20200220);
  // No overlap with the header's dates: rejected before anything is cut.
  reset();
  EXPECT_EQ(kevr_stk_subset_range(&stk, 20200401, 20200430, 0, 1), -2);
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200331));
  EXPECT_EQ(kevr_stk_subset_range(&stk, 20200101, 0, 0, 1), -2);
  // Inside the header's dates but without a price in the range. (A
  // portfolio series reaching into the range would count as data left.)
  reset();
  trade(20200101, 20200115);
  stk.loaded &= ~STK_PORTS;
  EXPECT_EQ(kevr_stk_subset_range(&stk, 20200201, 20200210, 0, 1), -2);
  stk.loaded |= STK_PORTS;

  struct Bad {
    int names, shares, prcflag;
    int loc, msg;
  };
  for (const Bad& b : {Bad{4, 1, 0, 3303, 1703}, Bad{0, 2, 0, 3304, 1701}, Bad{3, 1, 1, 3303, 1703},
                       Bad{0, 1, 5, 9999, 1711}}) {
    err_msg[0] = 0;
    const int r = b.prcflag == 0 ? kevr_stk_subset_range(&stk, 20200101, 20200331, b.names, b.shares)
                                 : kevr_stk_subset_range_opt(&stk, 20200101, 20200331, b.names, b.shares, b.prcflag);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(reported(b.loc, b.msg)) << err_msg;
  }
  // The price-aware step with names_flag 1 trims the names at the begin only.
  reset();
  security({nm(20200101, 20200131), nm(20200201, 20200229), nm(20200301, 20200331)});
  EXPECT_EQ(kevr_stk_subset_range_opt(&stk, 20200215, 20200315, 1, 1, 1), 0) << err_msg;
  ASSERT_EQ(names().size(), 2u);
  EXPECT_EQ(names()[0].namedt, 20200215);
  EXPECT_EQ(names()[1].namedt, 20200301);
}

TEST_F(DriverTest, TraitRunsCollapseWithinTheTolerance) {
  struct Case {
    int mm2;
    int trtscd2;
    size_t kept;
  };
  // pct 10 of 50 gives a tolerance of 6.
  for (const Case& c : {Case{55, 1, 1}, Case{56, 1, 1}, Case{57, 1, 2}, Case{44, 1, 1}, Case{50, 2, 2}}) {
    SCOPED_TRACE(c.mm2);
    security({nm(20200101, 20200331)}, {delist(20200331, 100)}, {},
             {trait(20200101, 20200131, 1, 50), trait(20200201, 20200229, 1, c.mm2, c.trtscd2),
              trait(20200301, kOpen, 1, 50)});
    ASSERT_EQ(kevr_stk_gen_sum_nasdin(stk.nasdin_arr, 10), 0) << err_msg;
    const auto t = traits();
    EXPECT_EQ(t.size(), c.kept == 1 ? 1u : 3u);
    // The kept records end the day before the next one begins, the last one
    // at the open end.
    if (t.size() == 3) {
      EXPECT_EQ(t[0].nsd_enddt, 20200131);
    }
    EXPECT_EQ(t.back().nsd_enddt, kOpen);
  }
  // The driver collapses when pct is set.
  p.pct = 10;
  security({nm(20200101, 20200331)}, {delist(20200331, 100)}, {},
           {trait(20200101, 20200131, 1, 50), trait(20200201, kOpen, 1, 55)});
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(traits().size(), 1u);
  EXPECT_EQ(kevr_stk_gen_sum_nasdin(nullptr, 10), -1);
}

class IndDriverTest : public SubsetTest {
 protected:
  KEVR_IND_STRUCT ind{};
  KEVR_CAL* cal = nullptr;
  KEVR_TIMESERIES* tret[1] = {};
  char status[12] = "";
  void SetUp() override {
    SubsetTest::SetUp();
    cal = calendar(days(20200101, 20200131));
    tret[0] = series(cal, KEVR_ELEM_FLOAT, 0);
    fill<float>(tret[0], 1, std::vector<float>(31, 0.5f));
    ind.tret_ts = tret;
    ind.ts_num = 1;
    ind.indno = 1000080;
  }
  int run(int bdate, int edate) {
    KEVR_IND_SUBSET_PARAMS q{bdate, edate};
    return kevr_ind_subset_all(&ind, 0, 400, &q, status);
  }
};

TEST_F(IndDriverTest, TheIndexRangeNeedsBothDates) {
  EXPECT_EQ(run(20200110, 0), 1);  // only the begin: nothing cut
  EXPECT_STREQ(status, "OK");
  EXPECT_EQ(tret[0]->beg, 1);
  EXPECT_EQ(run(20200110, 20200120), 1) << err_msg;
  EXPECT_EQ(tret[0]->beg, 10);
  EXPECT_EQ(tret[0]->end, 20);
  // A range to the open end keeps the rest of the series.
  EXPECT_EQ(run(20200115, 99999999), 1) << err_msg;
  EXPECT_EQ(tret[0]->beg, 15);
  EXPECT_EQ(tret[0]->end, 20);
  EXPECT_EQ(run(20210101, 20210131), 0);
  EXPECT_STREQ(status, "DT");
  for (auto [b, e] : {std::pair{18991231, 20200131}, std::pair{20200131, 20200101}}) {
    err_msg[0] = 0;
    EXPECT_EQ(run(b, e), -1);
    EXPECT_TRUE(reported(5231, 1700)) << err_msg;
    EXPECT_TRUE(reported(5230, 50));
  }
  EXPECT_EQ(kevr_ind_subset_all(&ind, 0, 400, nullptr, status), -1);
}

}  // namespace
}  // namespace subtest
