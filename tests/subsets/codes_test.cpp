// The share-code, SIC, portfolio and group steps of the stock subset.
#include "steps_fixture.h"

namespace subtest {
namespace {

class CodesTest : public StepTest {
 protected:
  KEVR_SHRCD_MASK mask{};
  KEVR_RNGLIST* list = nullptr;
  void SetUp() override {
    StepTest::SetUp();
    // Share codes 10 and 11 accepted.
    ASSERT_EQ(kevr_stk_valid_shrcd_ld(&mask, 5, "0100000000", "1100000000"), 0);
  }
  void TearDown() override {
    free_list(&list);
    StepTest::TearDown();
  }
  static void free_list(KEVR_RNGLIST** l) {
    while (*l != nullptr) {
      KEVR_RNGLIST* n = (*l)->next;
      std::free(*l);
      *l = n;
    }
  }
  void accept(const char* text) {
    free_list(&list);
    ASSERT_EQ(kevr_util_parse_rnglist(&list, text), 0);
  }
  int shrcd(int subflag = 0) { return kevr_stk_subset_shrcd(&stk, &mask, 0, 1, subflag); }
  int sic(int subflag = 0) { return kevr_stk_subset_siccd(&stk, list, 1, 1, subflag); }
};

TEST_F(CodesTest, AcceptedCodesKeepTheirPeriods) {
  // Every name accepted: kept whole.
  security({nm(20200101, 20200131, 1, 10), nm(20200201, 20200331, 1, 11)});
  EXPECT_EQ(shrcd(), 3);
  EXPECT_TRUE(traded(20200101, 20200331));

  struct Case {
    const char* what;
    std::vector<int> codes;  // share codes of January, February, March
    int subflag;
    int result;
    std::pair<int, int> range;  // of the prices left
  };
  const Case cases[] = {
      {"first rejected", {20, 10, 10}, 0, 0, {20200201, 20200331}},
      {"middle rejected", {10, 20, 10}, 0, 0, {20200101, 20200331}},
      {"one rejected with subflag 1", {10, 20, 10}, 1, -2, {0, 0}},
      {"one accepted with subflag 2", {20, 10, 20}, 2, 3, {20200101, 20200331}},
      {"none accepted", {20, 21, 20}, 2, -2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    security({nm(20200101, 20200131, 1, c.codes[0]), nm(20200201, 20200229, 1, c.codes[1]),
              nm(20200301, 20200331, 1, c.codes[2])});
    EXPECT_EQ(shrcd(c.subflag), c.result) << err_msg;
    EXPECT_EQ(price_range(), c.range);
  }
  // The rejected middle name's period is gone.
  reset();
  security({nm(20200101, 20200131, 1, 10), nm(20200201, 20200229, 1, 20), nm(20200301, 20200331, 1, 10)});
  ASSERT_EQ(shrcd(), 0);
  EXPECT_TRUE(traded(20200101, 20200131));
  EXPECT_TRUE(cut_out(20200201, 20200229));
  EXPECT_TRUE(traded(20200301, 20200331));
}

TEST_F(CodesTest, ARejectedLastNameClosesTheHistoryWithNineHundredAndItsExchange) {
  // The last name's SIC code is not accepted; it trades on exchange 33.
  accept("100-199");
  security({nm(20200101, 20200131, 1, 10, 150), nm(20200201, 20200331, 33, 10, 250)});
  ASSERT_EQ(sic(), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200131));
  const KEVR_STK_DELIST& d = last_delist();
  EXPECT_EQ(d.dlstcd, 903);
  EXPECT_EQ(d.dlstdt, 20200131);
  EXPECT_EQ(d.nextdt, 20200201);
  EXPECT_EQ(d.dlprc, price_of(20200201));
  EXPECT_EQ(d.dlret, -99.0f);
  EXPECT_EQ(d.dlretx, -99.0f);
  // The same through the share codes, from exchange 2.
  reset();
  security({nm(20200101, 20200131, 1, 10), nm(20200201, 20200331, 2, 20)});
  ASSERT_EQ(shrcd(), 0) << err_msg;
  EXPECT_EQ(last_delist().dlstcd, 902);
  // SIC codes all accepted.
  reset();
  security({nm(20200101, 20200331, 1, 10, 150)});
  EXPECT_EQ(sic(), 3);
  for (auto [m, s, loc] : {std::tuple{2, 1, 3292}, std::tuple{0, 2, 3293}}) {
    err_msg[0] = 0;
    EXPECT_EQ(kevr_stk_subset_siccd(&stk, list, m, s, 0), -1);
    EXPECT_TRUE(reported(loc, 1701)) << err_msg;
  }
}

TEST_F(CodesTest, TheShareCodeStepMovesADelistingBeyondTheLastPrice) {
  // The prices end in February while the delisting lies in March. A
  // rejected code in January makes the step cut; the later names stay
  // accepted.
  trade(20200101, 20200229);
  const std::vector<KEVR_STK_NAME> names = {nm(20200101, 20200115, 1, 10), nm(20200116, 20200120, 1, 20),
                                            nm(20200121, 20200229, 1, 11)};
  // A name that begins after the last price: the delisting moves to the
  // last price period before it.
  std::vector<KEVR_STK_NAME> with_march = names;
  with_march.push_back(nm(20200301, 20200331, 1, 11));
  security(with_march, {delist(20200320, 241)});
  ASSERT_EQ(shrcd(), 0) << err_msg;
  const KEVR_STK_DELIST& d = last_delist();
  EXPECT_EQ(d.dlstcd, 900);
  EXPECT_EQ(d.dlstdt, 20200229);
  EXPECT_EQ(d.nextdt, 0);
  EXPECT_EQ(d.dlprc, 0.0f);
  // The name in force after the last price began before it: the delisting
  // stays where it is, after the last price, not before the prices of that
  // name.
  reset();
  trade(20200101, 20200229);
  std::vector<KEVR_STK_NAME> to_march = names;
  to_march.back().nameenddt = 20200331;
  security(to_march, {delist(20200320, 241)});
  ASSERT_EQ(shrcd(), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200229));
  EXPECT_EQ(last_delist().dlstdt, 20200320);
  EXPECT_EQ(last_delist().dlstcd, 241);
}

TEST_F(CodesTest, PortfolioAssignmentsOutsideTheListAreCut) {
  accept("1");
  assign({1, 2, 1});
  ASSERT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, 0), 0) << err_msg;
  EXPECT_TRUE(traded(20200101, 20200131));
  EXPECT_TRUE(cut_out(20200201, 20200229));
  EXPECT_TRUE(traded(20200301, 20200331));
  EXPECT_EQ(port->beg, 1);  // the portfolio series itself is not cut
  EXPECT_EQ(port->end, 3);
  EXPECT_EQ(stk.num_ports, 1);

  // A rejected last month ends the history with the next price period.
  reset();
  security({nm(20200101, 20200331, 2)}, {delist(20200331, 231)});
  assign({1, 1, 2});
  ASSERT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, 0), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200229));
  EXPECT_EQ(last_delist().nextdt, 20200301);
  EXPECT_EQ(last_delist().dlprc, price_of(20200301));
  EXPECT_EQ(last_delist().dlstcd, 902);

  struct Case {
    std::vector<int> assignments;
    int subflag;
    int result;
  };
  for (const Case& c : {Case{{2, 2, 2}, 0, -2}, Case{{1, 2, 1}, 1, -2}, Case{{2, 1, 2}, 2, 3}}) {
    reset();
    assign(c.assignments);
    EXPECT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, c.subflag), c.result) << err_msg;
  }
  // Every month accepted: kept whole when the prices begin with the first
  // portfolio period, else the days before its date are cut.
  reset();
  trade(20200131, 20200331);
  EXPECT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, 0), 3);
  reset();
  EXPECT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, 0), 0);
  EXPECT_EQ(price_range(), std::make_pair(20200131, 20200331));
  // A series without assignments rejects the security.
  reset();
  port->beg = port->end = 0;
  EXPECT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, 0), -2);
  EXPECT_EQ(price_range(), std::make_pair(0, 0));

  // Argument errors go to standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_stk_subset_port(&stk, list, 2, 0, 1, 0), -1);
  EXPECT_EQ(kevr_stk_subset_port(&stk, nullptr, 1, 0, 1, 0), -1);
  EXPECT_EQ(kevr_stk_subset_port(&stk, list, 1, 0, 1, 3), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error - Invalid porttype 2 passed in kevr_stk_subset_port\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Error - Portfolio list is NULL in kevr_stk_subset_port\n"), std::string::npos);
  EXPECT_NE(err.find("Error - Invalid subflag 3 passed in kevr_stk_subset_port\n"), std::string::npos);
}

TEST_F(CodesTest, GroupValuesOutsideTheListAreCut) {
  accept("16");
  group_records({{20200101, 20200131, 16, 0}, {20200201, 20200229, 5, 0}, {20200301, 20200331, 16, 0}});
  // Active, and the last accepted record ends on the last price: no cut at
  // the end.
  ASSERT_EQ(kevr_stk_subset_groups(&stk, list, 1, 0, 1, 0), 0) << err_msg;
  EXPECT_TRUE(traded(20200101, 20200131));
  EXPECT_TRUE(cut_out(20200201, 20200229));
  EXPECT_TRUE(traded(20200301, 20200331));
  EXPECT_EQ(last_delist().dlstcd, 100);
  EXPECT_EQ(group->num, 3);  // the group array itself is not cut
  EXPECT_EQ(stk.group_arr, groups);

  // A group history that ends before the prices do ends the security there.
  reset();
  group_records({{20200101, 20200131, 16, 0}, {20200201, 20200229, 16, 0}});
  ASSERT_EQ(kevr_stk_subset_groups(&stk, list, 1, 0, 1, 0), 0) << err_msg;
  EXPECT_EQ(price_range(), std::make_pair(20200101, 20200229));
  EXPECT_EQ(last_delist().nextdt, 20200301);
  EXPECT_EQ(last_delist().dlstcd, 901);
  EXPECT_EQ(last_delist().dlretx, -99.0f);

  reset();
  group_records({{20200101, 20200331, 5, 0}});
  EXPECT_EQ(kevr_stk_subset_groups(&stk, list, 1, 0, 1, 0), -2);
  EXPECT_EQ(price_range(), std::make_pair(0, 0));
  reset();
  group_records({});
  EXPECT_EQ(kevr_stk_subset_groups(&stk, list, 1, 0, 1, 0), -2);
  reset();
  group_records({{20200101, 20200131, 16, 0}, {20200201, 20200331, 5, 0}});
  EXPECT_EQ(kevr_stk_subset_groups(&stk, list, 1, 0, 1, 1), -2);
  reset();
  group_records({{20200101, 20200131, 16, 0}, {20200201, 20200331, 5, 0}});
  EXPECT_EQ(kevr_stk_subset_groups(&stk, list, 1, 0, 1, 2), 3);

  EXPECT_EQ(kevr_stk_subset_groups(&stk, list, 2, 0, 1, 0), -1);
  EXPECT_TRUE(reported(9999, 1701)) << err_msg;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_stk_subset_groups(&stk, nullptr, 1, 0, 1, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Group list is NULL\n");
}

TEST_F(CodesTest, APortfolioOrGroupCutThatLeavesNoDataRejects) {
  // Accepted in January only, while the security trades in March only: the
  // cut after January takes every price, so the security is rejected like a
  // wiped one, not kept with nothing. (The group step cuts the portfolio
  // series too, whose months would count as data left: none is loaded.)
  accept("1");
  struct Case {
    const char* what;
    std::vector<int> assignments;
    std::vector<KEVR_STK_GROUP> groups;
    bool by_group;
  };
  const Case cases[] = {
      {"portfolio", {1, 2, 2}, {}, false},
      {"group", {}, {{20200101, 20200131, 1, 0}, {20200201, kOpen, 5, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    trade(20200301, 20200331);
    if (c.by_group) stk.loaded &= ~STK_PORTS;
    if (c.by_group) group_records(c.groups);
    else assign(c.assignments);
    const int r = c.by_group ? kevr_stk_subset_groups(&stk, list, 1, 0, 1, 0)
                             : kevr_stk_subset_port(&stk, list, 1, 0, 1, 0);
    EXPECT_EQ(r, -2) << err_msg;
    EXPECT_EQ(price_range(), std::make_pair(0, 0));
    EXPECT_EQ(ret->beg, 0);
    // The same data traded in January as well keeps January.
    reset();
    if (c.by_group) group_records(c.groups);
    else assign(c.assignments);
    EXPECT_EQ(c.by_group ? kevr_stk_subset_groups(&stk, list, 1, 0, 1, 0) : kevr_stk_subset_port(&stk, list, 1, 0, 1, 0),
              0)
        << err_msg;
    EXPECT_EQ(price_range(), std::make_pair(20200101, 20200131));
    stk.loaded |= STK_PORTS;
  }
}

}  // namespace
}  // namespace subtest
