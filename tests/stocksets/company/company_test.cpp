// Company reads: a security by a key of any key type, and the PERMNOs of all
// issues under one key, against a stock database made by the builder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kevr.h"
#include "storage/kevr_msg.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"

namespace {

// PERMCO 500 has four issues, listed here out of PERMNO order; PERMCO 600 one.
// 10002 ends before the range of the mode-0 tests, 10003 has no price in it.
// The subset parameters of the tests pick issues by their names: 10005 trades
// on NASDAQ (exchange 3, in no market tier), the others on exchange 1; 10003
// has SIC code 200, the others 100; 10003's first name, from before the
// calendar, has share code 20, every other name 10.
const char kDescription[] =
    "calendar 20200102 20200103 20200106 20200107 20200108\n"
    "security 10005\n"
    "header permco=500 begdt=20200106 enddt=20200108 cusip=55555555 ticker=EEE exchcd=3 shrcd=10 siccd=100\n"
    "name namedt=20200106 nameenddt=20200108 ncusip=55555555 ticker=EEE exchcd=3 shrcd=10 siccd=100\n"
    "day 20200107 prc=7.5\nend\n"
    "security 10001\n"
    "header permco=500 begdt=20200102 enddt=20200108 cusip=11111111 ticker=AAA exchcd=1 shrcd=10 siccd=100\n"
    "name namedt=20200102 nameenddt=20200108 ncusip=11111111 ticker=AAA exchcd=1 shrcd=10 siccd=100\n"
    "day 20200102 prc=10\nday 20200106 prc=11\nend\n"
    "security 10003\n"
    "header permco=500 begdt=20200103 enddt=20200108 cusip=33333333 ticker=CCC exchcd=1 shrcd=10 siccd=200\n"
    "name namedt=20191201 nameenddt=20191231 ncusip=33333333 ticker=CCC exchcd=1 shrcd=20 siccd=200\n"
    "name namedt=20200101 nameenddt=20200108 ncusip=33333333 ticker=CCC exchcd=1 shrcd=10 siccd=200\n"
    "delist dlstdt=20200108 dlstcd=100 nextdt=18991231\n"
    "day 20200103 prc=3\nend\n"
    "security 10002\n"
    "header permco=500 begdt=20200102 enddt=20200103 cusip=22222222 ticker=BBB exchcd=1 shrcd=10 siccd=100\n"
    "name namedt=20200102 nameenddt=20200103 ncusip=22222222 ticker=BBB exchcd=1 shrcd=10 siccd=100\n"
    "day 20200102 prc=5\nday 20200103 prc=5.5\nend\n"
    "security 10004\n"
    "header permco=600 begdt=20200102 enddt=20200108 cusip=44444444 ticker=DDD exchcd=1 shrcd=10 siccd=100\n"
    "name namedt=20200102 nameenddt=20200108 ncusip=44444444 ticker=DDD exchcd=1 shrcd=10 siccd=100\n"
    "day 20200108 prc=4\nend\n";

class CompanyTest : public kevr_testing::FreshLibraryTest {
 protected:
  std::string db;
  KEVR_STK_STRUCT stk{};
  KEVR_ARRAY* permnos = nullptr;
  int k = -1;

  CompanyTest() : FreshLibraryTest("kevr_companytest_") {}

  void SetUp() override {
    FreshLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    db = dir + "db/";
    std::filesystem::create_directory(db);
    kevr_dbb::InitOptions opt;
    opt.daily_periods = 20;
    opt.monthly_periods = 20;
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_NO_FATAL_FAILURE(kevr_testing::build_set(db, kDescription, KEVR_STK_SETID_DAILY));
    ASSERT_EQ(kevr_stk_subset_parload(&pass_all, nullptr), 0);
    ASSERT_EQ(kevr_stk_subset_parload(&picked, nullptr), 0);
    ASSERT_EQ(kevr_obj_init_arr(&permnos, KEVR_ELEM_INT, 0, 10, int(sizeof(int)), nullptr), 0);
    err_msg[0] = 0;
  }
  void TearDown() override {
    kevr_stk_subset_parload(&picked, nullptr);  // releases its lists
    if (k >= 0) kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk);
    kevr_stk_free_stk(&stk, 0);
    kevr_obj_free_arr(&permnos, 0);
    FreshLibraryTest::TearDown();
  }

  void open(int wanted = STK_ALL_MODULES) {
    k = kevr_stk_open(db.c_str(), KEVR_STK_SETID_DAILY, &stk, wanted, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
  }
  std::vector<int> list() const {
    const int* v = static_cast<const int*>(permnos->arr);
    return std::vector<int>(v, v + permnos->num);
  }
  void set_list(std::vector<int> v) {
    std::memcpy(permnos->arr, v.data(), v.size() * sizeof(int));
    permnos->num = int(v.size());
  }
  // The default parameters test nothing: every security passes.
  KEVR_STK_SUBSET_PARAMS* params() { return &pass_all; }
  int allissues(int permco, int mode, int beg = 20200106, int end = 20200108, KEVR_STK_SUBSET_PARAMS* p = nullptr) {
    return kevr_stk_get_allissues_key(k, KEVR_STK_SETID_DAILY, permnos, &permco, 1, p != nullptr ? p : params(), &stk,
                                      beg, end, mode);
  }
  // Parameters that pick issues by their names (see the description).
  KEVR_STK_SUBSET_PARAMS* nasdaq_tier() {  // rejects 10005, which is in no tier
    picked.nmscode = 4;
    return &picked;
  }
  KEVR_STK_SUBSET_PARAMS* sic(const char* list) {
    EXPECT_EQ(kevr_stk_rngsic_params(&picked.siclist, list), 0);
    picked.siclist_flag = 1;
    return &picked;
  }
  // Share code 10 accepted: the step rejects 10003's first name and cuts it,
  // and the cut cannot rebuild the end dates from 10003's delisting, whose
  // next date (18991231) lies before the linear day count: the step fails on
  // 10003 alone.
  KEVR_STK_SUBSET_PARAMS* share_code_10() {
    EXPECT_EQ(kevr_stk_valid_shrcd_ld(&picked.shrcode, 5, "0100000000", "1000000000"), 0);
    return &picked;
  }
  KEVR_STK_SUBSET_PARAMS pass_all{};
  KEVR_STK_SUBSET_PARAMS picked{};
};

TEST_F(CompanyTest, ModeOneCollectsEveryIssueOfThePermcoInIndexOrder) {
  open();
  // Mode 1 collects without testing: parameters that no issue passes.
  ASSERT_EQ(allissues(500, 1, 20200106, 20200108, sic("999")), 0) << err_msg;
  EXPECT_EQ(list(), (std::vector<int>{10001, 10002, 10003, 10005}));
  // The single issue of the next PERMCO.
  permnos->num = 0;
  ASSERT_EQ(allissues(600, 1), 0) << err_msg;
  EXPECT_EQ(list(), (std::vector<int>{10004}));
}

TEST_F(CompanyTest, ModeZeroTestsDatesAndSubsetSortsAndSkipsDuplicates) {
  open();
  set_list({10003});
  ASSERT_EQ(allissues(500, 0, 20200106, 20200108, nasdaq_tier()), 0) << err_msg;
  // 10001 is appended as it comes; before each later append the list is
  // sorted, 10003 is then its last element and is not appended twice; 10002
  // ends before the range; 10005 fails the test.
  EXPECT_EQ(list(), (std::vector<int>{10001, 10003}));
}

TEST_F(CompanyTest, ModeZeroKeepsTheListSortedAcrossAppendsToAnUnsortedList) {
  open();
  set_list({10005, 10001});
  ASSERT_EQ(allissues(500, 0), 0) << err_msg;
  // 10001 is appended unsorted; the sort before 10003's append orders the
  // caller's entries too, and 10005, then the last element, is not repeated.
  EXPECT_EQ(list(), (std::vector<int>{10001, 10001, 10003, 10005}));
}

TEST_F(CompanyTest, SubsetFailureInTheIssueLoopReturnsMinusOne) {
  open();
  testing::internal::CaptureStderr();
  EXPECT_EQ(allissues(500, 0, 20200106, 20200108, share_code_10()), -1);  // and the process goes on
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kevr_stk_subset_all"), std::string::npos) << err;  // reported on standard error
  EXPECT_NE(err.find("kevr_stk_subset_shrcd"), std::string::npos) << err;  // with the step's own report
  EXPECT_EQ(list(), (std::vector<int>{10001}));
  // A failure on the first issue of the key: a names mode the date-range
  // deletion refuses.
  kevr_stk_subset_parload(&picked, nullptr);
  picked.bdate = 20200102;
  picked.edate = 20200108;
  picked.nameflag = 3;
  permnos->num = 0;
  EXPECT_EQ(allissues(500, 0, 20200106, 20200108, &picked), -1);
  EXPECT_TRUE(list().empty());
}

TEST_F(CompanyTest, RefusalsAndKeysThatAreNotFound) {
  open();
  EXPECT_EQ(allissues(999, 1), 0);  // no such PERMCO: nothing collected
  EXPECT_TRUE(list().empty());
  int key = 500;
  for (int bad : {5, -1, 7}) {
    err_msg[0] = 0;
    EXPECT_EQ(kevr_stk_get_allissues_key(k, KEVR_STK_SETID_DAILY, permnos, &key, bad, nullptr, &stk, 0, 0, 1), -1);
    EXPECT_TRUE(reported_at(4864));
    EXPECT_EQ(kevr_stk_read_key(k, KEVR_STK_SETID_DAILY, &key, bad, 0, &stk, STK_HEAD), -1);
  }
  // A full list refuses the next append instead of writing past it.
  permnos->maxarr = 2;
  EXPECT_EQ(allissues(500, 1), -1);
  EXPECT_EQ(list(), (std::vector<int>{10001, 10002}));
  permnos->maxarr = 10;
  // A range outside the calendar.
  permnos->num = 0;
  EXPECT_EQ(allissues(500, 0, 20300101, 20300102), -1);
  EXPECT_TRUE(list().empty());
}

TEST_F(CompanyTest, ModeZeroNeedsThePriceSeries) {
  open(STK_HEAD | STK_EVENTS);
  EXPECT_EQ(allissues(500, 0), -1);
  EXPECT_TRUE(list().empty());
}

TEST_F(CompanyTest, ReadKeyByEveryKeyType) {
  open();
  struct CusRec {
    char text[16];
    int primary;
  };
  CusRec cus{};
  std::strcpy(cus.text, "33333333");
  cus.primary = 77;  // the final int is zeroed before the lookup
  ASSERT_EQ(kevr_stk_read_key(k, KEVR_STK_SETID_DAILY, &cus, 2, 0, &stk, STK_HEAD), 0) << err_msg;
  EXPECT_EQ(stk.header->permno, 10003);
  EXPECT_STREQ(cus.text, "33333333");
  EXPECT_EQ(cus.primary, 10003);

  std::strcpy(cus.text, "99999999");
  cus.primary = 5;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_stk_read_key(k, KEVR_STK_SETID_DAILY, &cus, 2, 0, &stk, STK_HEAD), -2);
  EXPECT_STREQ(err_msg, "");
  EXPECT_EQ(cus.primary, 5);  // the caller's record is unchanged

  int rec[2] = {600, 0};
  ASSERT_EQ(kevr_stk_read_key(k, KEVR_STK_SETID_DAILY, rec, 1, 0, &stk, STK_HEAD), 0);
  EXPECT_EQ(stk.header->permno, 10004);
  EXPECT_EQ(rec[1], 10004);

  int permno = 10002;
  ASSERT_EQ(kevr_stk_read_key(k, KEVR_STK_SETID_DAILY, &permno, 0, 0, &stk, STK_HEAD), 0);
  EXPECT_EQ(stk.header->permno, 10002);
  permno = 4;
  EXPECT_EQ(kevr_stk_read_key(k, KEVR_STK_SETID_DAILY, &permno, 0, 0, &stk, STK_HEAD), -2);
  EXPECT_TRUE(reported_at(6987));
}

TEST_F(CompanyTest, ReadKeySubsetReadsOnUntilASecurityPasses) {
  open();
  // SIC code 200: 10001 and 10002 fail, 10003 passes. The names must be read
  // for the SIC step.
  KEVR_STK_SUBSET_PARAMS* p = sic("200");
  const int wanted = STK_HEAD | STK_EVENTS;
  int rec[2] = {500, 0};
  // Exact read of a failing security: -2.
  EXPECT_EQ(kevr_stk_read_key_subset(k, KEVR_STK_SETID_DAILY, rec, 1, 0, &stk, wanted, p), -2);
  // From the first entry of the PERMCO index on: 10001 and 10002 fail.
  ASSERT_EQ(kevr_stk_read_key_subset(k, KEVR_STK_SETID_DAILY, rec, 1, KEVR_KEY_FIRST, &stk, wanted, p), 0)
      << err_msg;
  EXPECT_EQ(stk.header->permno, 10003);
  // With the parameters that pass everything the first entry is read.
  ASSERT_EQ(kevr_stk_read_key_subset(k, KEVR_STK_SETID_DAILY, rec, 1, KEVR_KEY_FIRST, &stk, wanted, params()), 0);
  EXPECT_EQ(stk.header->permno, 10001);
}

TEST_F(CompanyTest, AllIssuesSubsetTestsThePricesOfTheRange) {
  open();
  // Periods 3..5 are 20200106..20200108.
  int permno = 10003;
  ASSERT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &permno, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
  char status[16];
  EXPECT_EQ(kevr_stk_get_allissues_subset(&stk, k, KEVR_STK_SETID_DAILY, params(), status, permnos, 0, 20200106,
                                          20200108, 3, 5),
            0);
  EXPECT_TRUE(list().empty());  // no price in the range
  permno = 10001;
  ASSERT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &permno, 0, &stk, STK_ALL_MODULES), 0);
  EXPECT_EQ(kevr_stk_get_allissues_subset(&stk, k, KEVR_STK_SETID_DAILY, params(), status, permnos, 0, 20200106,
                                          20200108, 3, 5),
            0);
  EXPECT_EQ(list(), (std::vector<int>{10001}));
  // Without prices read the price test passes at once.
  permno = 10003;
  ASSERT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &permno, 0, &stk, STK_HEAD), 0);
  EXPECT_EQ(kevr_stk_get_allissues_subset(&stk, k, KEVR_STK_SETID_DAILY, params(), status, permnos, 0, 20200106,
                                          20200108, 3, 5),
            0);
  EXPECT_EQ(list(), (std::vector<int>{10001, 10003}));
}

}  // namespace

namespace {

// A read keeps the elements outside the new security's range as the previous
// security left them; the price test looks at the security's own range only.
TEST_F(CompanyTest, PriceTestIgnoresPricesLeftByThePreviousSecurity) {
  open();
  char status[16];
  for (int first : {10001, 10004}) {
    SCOPED_TRACE(first);
    permnos->num = 0;
    int permno = first;  // prices inside 20200106..20200108
    ASSERT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &permno, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
    permno = 10003;  // its only price is on 20200103
    ASSERT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &permno, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
    EXPECT_EQ(kevr_stk_get_allissues_subset(&stk, k, KEVR_STK_SETID_DAILY, params(), status, permnos, 0, 20200106,
                                            20200108, 3, 5),
              0);
    EXPECT_TRUE(list().empty()) << "stale prices counted: prc_ts " << stk.prc_ts->beg << ".." << stk.prc_ts->end;
  }
}

}  // namespace
