// The exchange, NASDAQ market-tier and when-issued steps of the stock subset.
#include "steps_fixture.h"

namespace subtest {
namespace {

class ExchTest : public StepTest {
 protected:
  int exch(int want, int subflag = 0, int share_flag = 1) {
    return kevr_stk_subset_exch(&stk, 0, 10, 0, share_flag, want, subflag);
  }
};

TEST_F(ExchTest, AMoveToAnUnwantedExchangeEndsTheHistoryThere) {
  // NYSE in January, NASDAQ from February (33: NASDAQ when issued, which
  // counts as 3 and gives 470 + 33).
  for (int nasdaq : {3, 33}) {
    SCOPED_TRACE(nasdaq);
    reset();
    security({nm(20200101, 20200131, 1), nm(20200201, 20200331, nasdaq)});
    ASSERT_EQ(exch(1), 0) << err_msg;
    EXPECT_EQ(price_range(), std::make_pair(20200101, 20200131));
    const KEVR_STK_DELIST& d = last_delist();
    EXPECT_EQ(d.dlstcd, 503);
    EXPECT_EQ(d.dlstdt, 20200131);  // the period before the NASDAQ name's first
    EXPECT_EQ(d.nextdt, 20200201);
    EXPECT_EQ(d.dlprc, price_of(20200201));
    EXPECT_EQ(d.dlretx, -88.0f);
    EXPECT_EQ(d.dlret, -99.0f);
  }
  // One name on an unwanted exchange rejects the security with subflag 1;
  // both exchanges wanted keep it whole.
  reset();
  security({nm(20200101, 20200131, 1), nm(20200201, 20200331, 3)});
  EXPECT_EQ(exch(1, 1), -2);
  EXPECT_EQ(price_range(), std::make_pair(0, 0));
  reset();
  security({nm(20200101, 20200131, 1), nm(20200201, 20200331, 3)});
  EXPECT_EQ(exch(1 | 4), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200331));
  EXPECT_EQ(last_delist().dlstcd, 100);
  // No name on a wanted exchange.
  EXPECT_EQ(exch(2), -2);
}

TEST_F(ExchTest, AnUnwantedMiddleNameLosesItsPeriodAndNasdaqTraitsGoWithoutNasdaq) {
  security({nm(20200101, 20200131, 1), nm(20200201, 20200229, 2), nm(20200301, 20200331, 1)},
           {delist(20200331, 100)}, {KEVR_STK_SHARE{1000, 20200101, kOpen, 0}},
           {trait(20200101, kOpen, 1)});
  ASSERT_EQ(exch(1), 0) << err_msg;
  EXPECT_TRUE(traded(20200101, 20200131));
  EXPECT_TRUE(cut_out(20200201, 20200229));
  EXPECT_TRUE(traded(20200301, 20200331));
  EXPECT_EQ(last_delist().dlstcd, 100);  // the history still ends on NYSE
  EXPECT_TRUE(traits().empty());
  // With NASDAQ wanted the traits stay.
  reset();
  security({nm(20200101, 20200331, 3)}, {delist(20200331, 100)}, {KEVR_STK_SHARE{1000, 20200101, kOpen, 0}},
           {trait(20200101, kOpen, 1)});
  ASSERT_EQ(exch(4), 0) << err_msg;
  EXPECT_EQ(traits().size(), 1u);
}

TEST_F(ExchTest, ArgumentsAndTheirReports) {
  struct Bad {
    int names, shares, want;
    int loc, msg;
  };
  for (const Bad& b : {Bad{3, 1, 1, 3280, 1703}, Bad{0, 3, 1, 3281, 1703}, Bad{0, 1, 0, 3282, 1710},
                       Bad{0, 1, 16, 3282, 1710}}) {
    err_msg[0] = 0;
    EXPECT_EQ(kevr_stk_subset_exch(&stk, 0, 10, b.names, b.shares, b.want, 0), -1);
    EXPECT_TRUE(reported(b.loc, b.msg)) << err_msg;
  }
  // Prices not read and no open root to read them from: the read fails.
  stk.lastread &= ~STK_PRICES;
  err_msg[0] = 0;
  EXPECT_EQ(exch(1), -1);
  EXPECT_TRUE(reported(2026, 50)) << err_msg;
}

class NmsTest : public StepTest {
 protected:
  int nms(int code, int subflag = 0) { return kevr_stk_subset_nmsind(&stk, 0, 10, code, 1, subflag); }
};

TEST_F(NmsTest, OnlyTheAllowedTiersOfNasdaqPeriodsAreKept) {
  // NYSE in January, NASDAQ from February: tier 2 in February, 1 in March.
  auto make = [&](int feb, int mar) {
    reset();
    security({nm(20200101, 20200131, 1), nm(20200201, 20200331, 3)}, {delist(20200331, 100)},
             {KEVR_STK_SHARE{1000, 20200101, kOpen, 0}},
             {trait(20200201, 20200229, feb), trait(20200301, kOpen, mar)});
  };
  make(2, 1);
  ASSERT_EQ(nms(4), 0) << err_msg;  // code 4: tier 1 only
  EXPECT_TRUE(traded(20200101, 20200131));  // not on NASDAQ: kept as it is
  EXPECT_TRUE(cut_out(20200201, 20200229));
  EXPECT_TRUE(traded(20200301, 20200331));
  EXPECT_EQ(last_delist().dlstcd, 100);

  // subflag 2 keeps a security with a passing point whole; subflag 1
  // rejects one with a failing point.
  make(2, 1);
  EXPECT_EQ(nms(4, 2), 0);
  EXPECT_TRUE(traded(20200101, 20200331));
  make(2, 1);
  EXPECT_EQ(nms(4, 1), -2);
  EXPECT_EQ(price_range(), std::make_pair(0, 0));

  // A failing tail ends the history: the delisting moves to the last day
  // kept, with the price of the first day cut.
  make(1, 2);
  ASSERT_EQ(nms(4), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200229));
  const KEVR_STK_DELIST& d = last_delist();
  EXPECT_EQ(d.dlstdt, 20200229);
  EXPECT_EQ(d.dlstcd, 903);
  EXPECT_EQ(d.nextdt, 20200301);
  EXPECT_EQ(d.dlprc, price_of(20200301));
  EXPECT_EQ(d.dlretx, -99.0f);
  EXPECT_EQ(stk.header->enddt, 20200229);

  // Every point failing rejects the security.
  make(2, 2);
  EXPECT_EQ(nms(4), 0) << err_msg;  // January on NYSE still passes
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200131));
  reset();
  security({nm(20200101, 20200331, 3)}, {delist(20200331, 100)}, {KEVR_STK_SHARE{1000, 20200101, kOpen, 0}},
           {trait(20200101, kOpen, 2)});
  EXPECT_EQ(nms(4), -2);
  for (auto [code, flag, loc, msg] : {std::tuple{8, 1, 3307, 1711}, std::tuple{4, 2, 3308, 1701}}) {
    err_msg[0] = 0;
    EXPECT_EQ(kevr_stk_subset_nmsind(&stk, 0, 10, code, flag, 0), -1);
    EXPECT_TRUE(reported(loc, msg)) << err_msg;
  }
}

class WiTest : public StepTest {};

TEST_F(WiTest, WhenIssuedPeriodsAreCutOrConverted) {
  // Code 5 converts a when-issued name after regular trading and cuts
  // nothing; a ticker with V in its fifth place takes the one before it.
  security({nm(20200101, 20200131, 1, 10, 150, "ABCD"), nm(20200201, 20200331, 31, 10, 150, "ABCDV")});
  ASSERT_EQ(kevr_stk_subset_wi(&stk, 5, 1), 0) << err_msg;
  EXPECT_EQ(names()[1].exchcd, 1);
  EXPECT_STREQ(std::string(names()[1].ticker, 4).c_str(), "ABCD");
  EXPECT_EQ(names()[1].ticker[4], '\0');
  EXPECT_TRUE(traded(20200101, 20200331));

  // Code 6 cuts that period as well; code 4 only cuts.
  for (int code : {4, 6}) {
    reset();
    security({nm(20200101, 20200131, 1), nm(20200201, 20200229, 31), nm(20200301, 20200331, 1)});
    ASSERT_EQ(kevr_stk_subset_wi(&stk, code, 1), 0) << err_msg;
    EXPECT_TRUE(cut_out(20200201, 20200229));
    EXPECT_TRUE(traded(20200301, 20200331));
    EXPECT_EQ(names()[1].exchcd, code == 6 ? 1 : 31);
  }

  // Code 1 cuts the leading when-issued period and drops every one of its
  // names; code 2 keeps them.
  for (int code : {1, 2}) {
    reset();
    security({nm(20200101, 20200115, 31), nm(20200116, 20200131, 32), nm(20200201, 20200331, 1)});
    ASSERT_EQ(kevr_stk_subset_wi(&stk, code, 1), 0) << err_msg;
    EXPECT_EQ(price_range(), std::make_pair(20200201, 20200331));
    EXPECT_EQ(names().size(), code == 1 ? 1u : 3u);
    EXPECT_EQ(names()[0].namedt, code == 1 ? 20200201 : 20200101);
  }
  // A security that only trades when issued is rejected.
  reset();
  security({nm(20200101, 20200331, 31)});
  EXPECT_EQ(kevr_stk_subset_wi(&stk, 1, 1), -2);

  // Code 3 rejects a header with a negative first field.
  reset();
  EXPECT_EQ(kevr_stk_subset_wi(&stk, 3, 1), 0);
  stk.header->permno = -1;
  EXPECT_EQ(kevr_stk_subset_wi(&stk, 3, 1), -2);
  EXPECT_EQ(kevr_stk_subset_wi(&stk, 7, 1), -1);
  EXPECT_TRUE(reported(3314, 1712)) << err_msg;
  EXPECT_EQ(kevr_stk_subset_wi(&stk, 1, 2), -1);
  EXPECT_TRUE(reported(3315, 1701));
}

}  // namespace
}  // namespace subtest
