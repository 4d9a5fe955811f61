// The generic set dispatch for opening, reading, reading through subset
// parameters, emptying, clearing, writing and deleting, and data-item
// lookups: set types outside a routine's list, the set types whose routines
// this library does not hold (merged sets are in zmb_set_test.cpp,
// fundamentals sets in qtn_set_test.cpp), and the stock, index and calendar
// operations on databases the builder writes, whose results come back
// unchanged.
#include <filesystem>
#include <functional>

#include "../stocksets/stk_fixture.h"
#include "itm_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_testing_db.h"
#include "subsets/kevr_subset.h"

namespace {

constexpr int kIndexSet = 440;  // the daily index set of the sample description

using Routine = std::function<int(int settype)>;

struct Named {
  const char* name;
  Routine call;
  const char* list;  // the routine's line of the set types it serves
};

class SetOpsTest : public kevr_testing::FreshLibraryTest {
 protected:
  SetOpsTest() : FreshLibraryTest("kevr_setops_", true) {}
  std::string stocks, indexes;
  void* table[KEVR_SET_TABLE_SIZE] = {};
  KEVR_STK_STRUCT stk{};
  KEVR_IND_STRUCT ind{};

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    stocks = dir + "stocks/";
    indexes = dir + "indexes/";
    for (const std::string& d : {stocks, indexes}) std::filesystem::create_directory(d);
    kevr_dbb::Description sd, id;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(stktest::kSmall, &sd, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_indexes.txt"), &id, &err),
              0)
        << err;
    const kevr_dbb::InitOptions opt = kevr_dbb::options_for(id);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(stocks, sd, 10, opt, &err), 0) << err << err_msg;
    ASSERT_EQ(kevr_dbb::build(indexes, id, kIndexSet, opt, &err), 0) << err << err_msg;
    table[KEVR_SETTYPE_STK] = &stk;
    table[KEVR_SETTYPE_IND] = &ind;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    kevr_stk_free_stk(&stk, 0);
    kevr_ind_free_ind(&ind, 0);
    FreshLibraryTest::TearDown();
  }
  std::string params_file(const char* name, const char* text) {
    return kevr_testing::write_text(dir + name, text);
  }
};

TEST_F(SetOpsTest, SetTypesOutsideTheListsWriteTheirTwoLines) {
  int key = 0, index = 0;
  void* params = nullptr;
  const Named routines[] = {
      {"kevr_set_open", [&](int t) { return kevr_set_open(t, stocks.c_str(), 10, table, 0, "r", 0); },
       "Only STK CAL IND QTN ZMB and TRS are currently supported.\n"},
      {"kevr_set_read", [&](int t) { return kevr_set_read(t, 0, 10, &key, 0, table, 0); },
       "Only STK CAL IND QTN ZMB and TRS are currently supported.\n"},
      {"kevr_set_read_subset", [&](int t) { return kevr_set_read_subset(t, 0, 10, &key, 0, table, 0, nullptr); },
       "Only STK CAL IND QTN ZMB and TRS are currently supported.\n"},
      {"kevr_set_subset_parload", [&](int t) { return kevr_set_subset_parload(t, "NONE", &params); },
       "Only STK QTN IND CAL ZMB and TRS are currently supported.\n"},
      {"kevr_set_null", [&](int t) { return kevr_set_null(t, table); },
       "Only STK QTN IND CAL ZMB and TRS are currently supported.\n"},
      {"kevr_set_clear", [&](int t) { return kevr_set_clear(t, table, KEVR_CLEAR_ALL); },
       "Only STK QTN IND ZMB and TRS are currently supported.\n"},
      {"kevr_set_insert", [&](int t) { return kevr_set_insert(t, 0, 10, 1, table, 0); },
       "Only STK CAL IND QTN ZMB and TRS are currently supported.\n"},
      {"kevr_set_update", [&](int t) { return kevr_set_update(t, 0, 10, 1, table, 0); },
       "Only STK CAL IND QTN ZMB and TRS are currently supported.\n"},
      {"kevr_set_delete", [&](int t) { return kevr_set_delete(t, 0, 10, 1, table); },
       "Only STK CAL IND QTN and ZMB are currently supported.\n"},
  };
  for (const Named& r : routines) {
    for (int type : {-1, 6, 9}) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(type));
      testing::internal::CaptureStdout();
      EXPECT_EQ(r.call(type), -1);
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                "Error. Invalid settype " + std::to_string(type) + " passed to " + r.name + "\n" + r.list);
    }
  }
  // The data-item lookup reports a bad type, and serves neither calendars nor
  // fundamentals.
  for (int type : {0, 2, 6}) {
    err_msg[0] = 0;
    EXPECT_EQ(kevr_set_data_itm_lookup(nullptr, type, "PRC", 1, &stk, &index), -1);
    EXPECT_TRUE(kevr_testing::reported(9999, 1721)) << err_msg;
  }
}

TEST_F(SetOpsTest, SetTypesWithoutParametersOrStructures) {
  int dummy = 0;
  // A subset parameter load for a set type that takes none makes nothing;
  // neither does "NONE".
  void* params = &dummy;
  EXPECT_EQ(kevr_set_subset_parload(KEVR_SETTYPE_ZMB, "x.par", &params), 0);
  EXPECT_EQ(params, nullptr);
  params = &dummy;
  EXPECT_EQ(kevr_set_subset_parload(KEVR_SETTYPE_STK, "NONE", &params), 0);
  EXPECT_EQ(params, nullptr);
  // Clearing a structure that is not there does nothing.
  table[KEVR_SETTYPE_TRS] = nullptr;
  EXPECT_EQ(kevr_set_clear(KEVR_SETTYPE_TRS, table, KEVR_CLEAR_ALL), 0);
}

TEST_F(SetOpsTest, StockReadsPassTheirResultsThrough) {
  const int k = kevr_set_open(KEVR_SETTYPE_STK, stocks.c_str(), 10, table, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 10001;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 10, &key, 0, table, STK_HEAD), 0) << err_msg;
  EXPECT_EQ(stk.header->permno, 10001);
  // -2 (no such key), -4 (no more) and -3 (below) come back without a
  // report of the dispatch.
  key = 4;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 10, &key, 0, table, STK_HEAD), -2);
  EXPECT_FALSE(kevr_testing::reported(3155, 50)) << err_msg;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 10, &key, KEVR_KEY_LAST, table, STK_HEAD), 0);
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 10, &key, KEVR_KEY_NEXT, table, STK_HEAD), -4);
  EXPECT_FALSE(kevr_testing::reported_at(3155));
  // A failure of the reader is reported at the dispatch's location.
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 77, &key, 0, table, STK_HEAD), -1);
  EXPECT_TRUE(kevr_testing::reported(3155, 50)) << err_msg;

  // Through subset parameters: only NASDAQ (exchange 3) wanted: 10002.
  void* params = nullptr;
  const std::string par = params_file("nasdaq.par", "want_exch 4\n");
  ASSERT_EQ(kevr_set_subset_parload(KEVR_SETTYPE_STK, par.c_str(), &params), 0) << err_msg;
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(static_cast<KEVR_STK_SUBSET_PARAMS*>(params)->want_exch, 4);
  ASSERT_EQ(kevr_set_read_subset(KEVR_SETTYPE_STK, k, 10, &key, KEVR_KEY_FIRST, table, STK_ALL_MODULES, params), 0)
      << err_msg;
  EXPECT_EQ(key, 10002);
  key = 10001;
  EXPECT_EQ(kevr_set_read_subset(KEVR_SETTYPE_STK, k, 10, &key, 0, table, STK_ALL_MODULES, params), -2);
  // A file that is not there.
  EXPECT_EQ(kevr_set_subset_parload(KEVR_SETTYPE_STK, (dir + "missing.par").c_str(), &params), -1);
  EXPECT_TRUE(kevr_testing::reported(5191, 50)) << err_msg;
  kevr_stk_subset_parload(static_cast<KEVR_STK_SUBSET_PARAMS*>(params), nullptr);
  std::free(params);

  // The data-item lookup of the set's reference.
  int index = -1;
  EXPECT_EQ(kevr_set_data_itm_lookup(stk.ref, KEVR_SETTYPE_STK, "NO_SUCH_ITEM", 1, &stk, &index), -2);
  EXPECT_EQ(kevr_set_null(KEVR_SETTYPE_STK, table), 0);
  EXPECT_EQ(kevr_set_clear(KEVR_SETTYPE_STK, table, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_STK, k, 10, table), 0) << err_msg;

  // -3: a key of the root that is not in the set read. The monthly set is
  // added to the root with no security in it.
  testing::internal::CaptureStdout();
  ASSERT_EQ(kevr_stk_newset(stocks.c_str(), KEVR_STK_SETID_MONTHLY, STK_HEAD), 0) << err_msg;
  testing::internal::GetCapturedStdout();
  const int m = kevr_set_open(KEVR_SETTYPE_STK, stocks.c_str(), KEVR_STK_SETID_MONTHLY, table, STK_HEAD, "R", 0);
  ASSERT_GE(m, 0) << err_msg;
  key = 10001;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_STK, m, KEVR_STK_SETID_MONTHLY, &key, 0, table, STK_HEAD), -3);
  EXPECT_FALSE(kevr_testing::reported_at(3155)) << err_msg;
  EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_STK, m, KEVR_STK_SETID_MONTHLY, table), 0) << err_msg;
}

TEST_F(SetOpsTest, IndexReadsThroughSubsetParameters) {
  const int k = kevr_set_open(KEVR_SETTYPE_IND, indexes.c_str(), kIndexSet, table, IND_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  // The range holds only the second series' values.
  void* params = nullptr;
  const std::string par = params_file("late.par", "bdate 19980112 edate 19980115\n");
  ASSERT_EQ(kevr_set_subset_parload(KEVR_SETTYPE_IND, par.c_str(), &params), 0) << err_msg;
  int key = 0;
  ASSERT_EQ(kevr_set_read_subset(KEVR_SETTYPE_IND, k, kIndexSet, &key, KEVR_KEY_FIRST, table, IND_ALL_MODULES, params), 0)
      << err_msg;
  EXPECT_EQ(key, 1000020);
  EXPECT_EQ(kevr_set_read_subset(KEVR_SETTYPE_IND, k, kIndexSet, &key, KEVR_KEY_NEXT, table, IND_ALL_MODULES, params), -4);
  std::free(params);
  key = 1000010;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_IND, k, kIndexSet, &key, 0, table, IND_ALL_MODULES), 0);
  EXPECT_EQ(ind.indno, 1000010);
  EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_IND, k, kIndexSet, table), 0) << err_msg;
}

TEST_F(SetOpsTest, StockWritesAndTheCalendarsOfARoot) {
  const int k = kevr_set_open(KEVR_SETTYPE_STK, stocks.c_str(), 10, table, STK_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 10001;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 10, &key, 0, table, STK_ALL_MODULES), 0) << err_msg;
  stk.header->permno = 10099;
  ASSERT_EQ(kevr_set_insert(KEVR_SETTYPE_STK, k, 10, 10099, table, STK_ALL_MODULES), 0) << err_msg;
  // A key already there: the writer's 2 comes back as it is.
  EXPECT_EQ(kevr_set_insert(KEVR_SETTYPE_STK, k, 10, 10099, table, STK_ALL_MODULES), 2);
  EXPECT_EQ(kevr_set_update(KEVR_SETTYPE_STK, k, 10, 10099, table, STK_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(kevr_set_delete(KEVR_SETTYPE_STK, k, 10, 10099, table), 0) << err_msg;
  key = 10099;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_STK, k, 10, &key, 0, table, STK_HEAD), -2);

  // The calendars: set type 0 opens the root and hands out its slots; a
  // calendar is read by its id into entry 0, and emptied there.
  void* cals[KEVR_SET_TABLE_SIZE] = {};
  const int k0 = kevr_set_open(KEVR_SETTYPE_CAL, stocks.c_str(), 0, cals, 0, "RW", 0);
  ASSERT_EQ(k0, k) << err_msg;  // the same root
  ASSERT_NE(cals[KEVR_SETTYPE_CAL], nullptr);
  cals[KEVR_SETTYPE_CAL] = nullptr;
  int calid = KEVR_CALID_DAILY;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_CAL, k, 0, &calid, 0, cals, KEVR_CAL_ARR_DATE), 0) << err_msg;
  auto* slot = static_cast<KEVR_CONFIG_CAL*>(cals[KEVR_SETTYPE_CAL]);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->calid, KEVR_CALID_DAILY);
  EXPECT_GT(slot->calobj.ndays, 0);
  calid = 12345;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_CAL, k, 0, &calid, 0, cals, KEVR_CAL_ARR_DATE), -2);
  calid = 0;
  int last = -1;
  for (int rc = kevr_set_read(KEVR_SETTYPE_CAL, k, 0, &calid, KEVR_KEY_FIRST, cals, KEVR_CAL_ARR_DATE); rc == 0;
       rc = kevr_set_read(KEVR_SETTYPE_CAL, k, 0, &calid, KEVR_KEY_NEXT, cals, KEVR_CAL_ARR_DATE))
    last = calid;
  EXPECT_GE(last, KEVR_CALID_DAILY);
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_CAL, k, 0, &calid, KEVR_KEY_NEXT, cals, KEVR_CAL_ARR_DATE), -4);
  // A copy of the daily calendar stored as the weekly one, and deleted again.
  KEVR_CONFIG_CAL copy{};
  copy.calid = KEVR_CALID_WEEKLY;
  ASSERT_EQ(kevr_cal_copy(&copy.calobj, &slot->calobj), 0) << err_msg;
  copy.calobj.calid = KEVR_CALID_WEEKLY;
  cals[KEVR_SETTYPE_CAL] = &copy;
  EXPECT_EQ(kevr_set_insert(KEVR_SETTYPE_CAL, k, 0, 0, cals, 0), 0) << err_msg;
  EXPECT_EQ(kevr_set_update(KEVR_SETTYPE_CAL, k, 0, 0, cals, 0), 0) << err_msg;
  EXPECT_EQ(kevr_set_clear(KEVR_SETTYPE_CAL, cals, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(copy.calobj.ndays, 0);
  kevr_cal_free(&copy.calobj);
  calid = KEVR_CALID_WEEKLY;
  cals[KEVR_SETTYPE_CAL] = nullptr;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_CAL, k, 0, &calid, 0, cals, KEVR_CAL_ARR_DATE), 0) << err_msg;
  EXPECT_EQ(static_cast<KEVR_CONFIG_CAL*>(cals[KEVR_SETTYPE_CAL])->calobj.ndays, slot->calobj.ndays);
  EXPECT_EQ(kevr_set_delete(KEVR_SETTYPE_CAL, k, 0, KEVR_CALID_WEEKLY, cals), 0) << err_msg;
  EXPECT_EQ(kevr_set_delete(KEVR_SETTYPE_CAL, k, 0, 12345, cals), -1);
  EXPECT_TRUE(kevr_testing::reported(5208, 50));
  // Without a slot there is no calendar to store.
  cals[KEVR_SETTYPE_CAL] = nullptr;
  EXPECT_EQ(kevr_set_insert(KEVR_SETTYPE_CAL, k, 0, 0, cals, 0), -1);
  EXPECT_TRUE(kevr_testing::reported(5199, 1332));
  EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_STK, k, 10, table), 0) << err_msg;
}

}  // namespace
