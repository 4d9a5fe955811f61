// The write side of stock sets: set creation and membership, insert, update
// and delete of one security, and the guard of the membership bits.
#include "stk_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace {

using stktest::DbTest;

// Each test works on a database root in files, with one structure and one open root number shared
// by the helpers. A k of -1 means that nothing is open. Most tests write through k, close, and
// open again for reading, so that they check what reached the files and not just what is in
// memory.
class WriteTest : public DbTest {
 protected:
  KEVR_STK_STRUCT stk{};
  int k = -1;
  void TearDown() override {
    // Tests may close the root and leave k as it was, so the null slot test keeps the root from
    // being closed twice. The close comes before the free because it still takes the structure.
    if (k >= 0 && config != nullptr && config[k] != nullptr) kevr_stk_close(k, 10, &stk);
    kevr_stk_free_stk(&stk, 0);
    DbTest::TearDown();
  }
  void open_rw(int wanted = STK_ALL_MODULES) {
    k = kevr_stk_open(root.c_str(), 10, &stk, wanted, "RW", 0);
    ASSERT_GE(k, 0) << err_msg;
    // Building and opening may leave text in err_msg; clearing it keeps that text from being taken
    // for a message of the call under test.
    err_msg[0] = '\0';
  }
  // Translates a module bit into the module's number in the root, which the index functions work
  // with. It looks only at the set at index 0, the one these tests open, and gives -1 for a module
  // that is not a member.
  int modnum_of(int bit) {
    const KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
    auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int m = 0; m < s->moddesc.tabcount; ++m)
      if (mems[m]->modbit == bit) return mems[m]->modnum;
    return -1;
  }
  // The index search returns the key itself when the module has a record for it, so comparing with
  // the key is the membership test.
  bool holds(int bit, int key) { return kevr_index_find(k, modnum_of(bit), key, nullptr) == key; }
  // Both ends of the range are inclusive. With first 2, n 3 and base 42 the range is 2 to 4, and
  // prc[2], prc[3] and prc[4] become 42, 43 and 44. The price series must be bound and long
  // enough.
  void fill_prices(int first, int n, float base) {
    stk.prc_ts->beg = first;
    stk.prc_ts->end = first + n - 1;
    for (int i = 0; i < n; ++i) stk.prc[first + i] = base + float(i);
  }
};

TEST_F(WriteTest, NewsetCreatesTheRootThenAddsSetsAndRefusesAnExistingId) {
  init_db_library();
  // The return code tells the cases apart: 1 when the root was created too, 0 when the set joined
  // an existing root, 2 when the id is already there, and -1 for a refusal.
  EXPECT_EQ(kevr_stk_newset(root.c_str(), 10, STK_ALL_MODULES), 1) << err_msg;
  EXPECT_TRUE(std::filesystem::exists(root + "kevr_config.bin"));
  EXPECT_TRUE(std::filesystem::exists(root + "dstk_prices_mod_202.bin"));
  // Without the final "/" the same root is found.
  std::string bare = root.substr(0, root.size() - 1);
  EXPECT_EQ(kevr_stk_newset(bare.c_str(), 20, STK_HEAD | STK_PRICES), 0) << err_msg;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_stk_newset(root.c_str(), 10, STK_HEAD), 2);
  EXPECT_TRUE(reported_at(803)) << err_msg;
  EXPECT_EQ(kevr_stk_newset(root.c_str(), 33, STK_HEAD), -1);  // no such set id
  EXPECT_TRUE(reported_at(805)) << err_msg;

  // The root is opened again from its path, so the checks below look at the configuration as it
  // was stored.
  const int r = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(r, 0);
  EXPECT_EQ(config[r]->setdesc.tabcount, 2);  // the refused creations left no entry
  const KEVR_SET* daily = static_cast<KEVR_SET**>(config[r]->setdesc.tab)[kevr_set_search(r, 10)];
  const KEVR_SET* monthly = static_cast<KEVR_SET**>(config[r]->setdesc.tab)[kevr_set_search(r, 20)];
  EXPECT_EQ(daily->moddesc.tabcount, 15);
  EXPECT_EQ(daily->settype, 1);
  EXPECT_EQ(daily->setcode, 10);
  EXPECT_EQ(daily->status, KEVR_SET_CLOSED);
  EXPECT_EQ(monthly->moddesc.tabcount, 2);
  EXPECT_EQ(monthly->modmask, STK_HEAD | STK_PRICES);
  EXPECT_STREQ(monthly->name, "Monthly Stock Set");
  // Modules are not shared between sets: 15 daily entries and 2 monthly ones add up to 17 in the
  // root.
  EXPECT_EQ(config[r]->moddesc.tabcount, 17);
  EXPECT_EQ(kevr_closeroot(r), 0);
}

// A module whose data file cannot be made (a directory holds its name) fails
// the creation; the module stays the set code's, which releases it.
TEST_F(WriteTest, NewsetWhoseModuleFileCannotBeMadeFails) {
  init_db_library();
  // A directory of that name makes creating the file fail whatever rights the user running the
  // test has.
  std::filesystem::create_directories(root + "dstk_prices_mod_202.bin");
  EXPECT_EQ(kevr_stk_newset(root.c_str(), 10, STK_ALL_MODULES), -1);
  EXPECT_TRUE(reported_at(645)) << err_msg;
  // Cleaning up after the failure must leave alone what the creation did not make.
  EXPECT_TRUE(std::filesystem::is_directory(root + "dstk_prices_mod_202.bin"));
}

TEST_F(WriteTest, InsertOfAnExistingKeyReturnsTwoAndWritesNothing) {
  init_db_library();
  build(stktest::kSmall);
  open_rw();
  const auto before = std::filesystem::file_size(root + "dstk_prices_mod_202.bin");
  // The structure holds real data, so the existing key is the only reason left for writing
  // nothing.
  fill_prices(1, 5, 100.0f);
  EXPECT_EQ(kevr_stk_insert(k, 10, 10001, &stk, STK_ALL_MODULES), 2);
  EXPECT_EQ(kevr_stk_close(k, 10, &stk), 0);
  // The root is closed already, and -1 tells TearDown to leave it alone.
  k = -1;
  // The size is compared after the close, when buffered writes would have reached the file.
  EXPECT_EQ(std::filesystem::file_size(root + "dstk_prices_mod_202.bin"), before);
}

TEST_F(WriteTest, InsertWithEmptyListsStillMakesTheKeyAMember) {
  init_db_library();
  build(stktest::kSmall);
  open_rw();
  // The lists stay bound but hold nothing, so the insert below finds no data to write for either
  // module.
  kevr_stk_null(&stk);
  ASSERT_EQ(kevr_stk_insert(k, 10, 20000, &stk, STK_PRICES | STK_EVENTS), 0) << err_msg;
  EXPECT_FALSE(holds(STK_PRICES, 20000));
  int addr = 0;
  // The selector asks about membership in the set at index 0 instead of in a single module. The
  // key is found, but its address is -1, since no module wrote a record for it.
  EXPECT_EQ(kevr_index_find(k, KEVR_SET_SELECTOR + 0, 20000, &addr), 20000);
  EXPECT_EQ(addr, -1);
  ASSERT_EQ(kevr_stk_close(k, 10, &stk), 0);
  k = kevr_stk_open(root.c_str(), 10, &stk, STK_PRICES, "R", 0);
  int key = 20000;
  // Reading a member without data succeeds with 0 and an empty range. A key that is not a member
  // gives KEVR_NOT_FOUND instead, so the two can be told apart after reopening.
  EXPECT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_PRICES), 0) << err_msg;
  EXPECT_EQ(stk.prc_ts->beg, 0);
}

TEST_F(WriteTest, UpdateActsOnEachModuleByWhatItHoldsAndWhatTheListHolds) {
  init_db_library();
  build(stktest::kSmall);
  open_rw();
  int key = 10001;
  // The structure is read before it is changed, as callers do.
  KEVR_STK_STRUCT* s = &stk;
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, s, STK_ALL_MODULES), 0) << err_msg;
  // These four assertions fix the starting point: prices and bids are held, groups and portfolios
  // are not. If the built data changed, the cases below would no longer cover the four
  // combinations.
  ASSERT_TRUE(holds(STK_PRICES, 10001));
  ASSERT_TRUE(holds(STK_BIDS, 10001));
  ASSERT_FALSE(holds(STK_GROUPS, 10001));
  ASSERT_FALSE(holds(STK_PORTS, 10001));
  fill_prices(2, 3, 42.0f);            // holds, data: rewritten
  // A begin and end of 0 is what an empty series looks like, and an update takes it as a request
  // to delete the record.
  s->bid_ts->beg = s->bid_ts->end = 0;  // holds, no data: deleted
  s->group_arr[0]->num = 1;             // does not hold, data: added
  s->group[0][0] = KEVR_STK_GROUP{19980102, 19980212, 7, 8};
  // ports: does not hold, no data: nothing.
  ASSERT_EQ(kevr_stk_update(k, 10, 10001, s, STK_PRICES | STK_BIDS | STK_GROUPS | STK_PORTS), 0) << err_msg;
  EXPECT_TRUE(holds(STK_PRICES, 10001));
  EXPECT_FALSE(holds(STK_BIDS, 10001));
  EXPECT_TRUE(holds(STK_GROUPS, 10001));
  EXPECT_FALSE(holds(STK_PORTS, 10001));
  EXPECT_TRUE(holds(STK_ASKS, 10001));  // not wanted: untouched

  err_msg[0] = '\0';
  // An update does not turn into an insert: an unknown key is refused although the structure holds
  // price data for it.
  EXPECT_EQ(kevr_stk_update(k, 10, 55555, s, STK_PRICES), KEVR_NOT_FOUND);
  EXPECT_TRUE(reported_at(840)) << err_msg;
  ASSERT_EQ(kevr_stk_close(k, 10, &stk), 0) << err_msg;

  k = kevr_stk_open(root.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0);
  key = 10001;
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(stk.prc_ts->beg, 2);
  EXPECT_EQ(stk.prc_ts->end, 4);
  // fill_prices started at index 2 with 42, so index 3 holds 43.
  EXPECT_EQ(stk.prc[3], 43.0f);
  EXPECT_EQ(stk.bid_ts->beg, 0);
  ASSERT_EQ(stk.group_arr[0]->num, 1);
  EXPECT_EQ(stk.group[0][0].grp_num2, 8);
  EXPECT_EQ(stk.ask_ts->beg, 1);
}

TEST_F(WriteTest, WriteRefusals) {
  init_db_library();
  build(stktest::kSmall);
  // Only two modules are opened, which puts bids outside the opened mask although the set has
  // them.
  open_rw(STK_HEAD | STK_PRICES);
  struct Case {
    const char* what;
    // Insert and update have the same signature, so one table can drive both through a function
    // pointer.
    int (*op)(int, int, int, KEVR_STK_STRUCT*, int);
    int kevrnum, setid;
    KEVR_STK_STRUCT* s;
    int wanted;
    int location;
  };
  // Each row breaks one argument and leaves the others good. Root number 50 lies outside the
  // table, while k + 1 lies inside it but names an empty slot. All rows return -1, so only the
  // location number shows which test refused the call.
  const Case cases[] = {
      {"insert: wanted module not opened", kevr_stk_insert, k, 10, &stk, STK_BIDS, 785},
      {"update: wanted module not opened", kevr_stk_update, k, 10, &stk, STK_BIDS, 838},
      {"insert: no structure", kevr_stk_insert, k, 10, nullptr, STK_HEAD, 778},
      {"insert: root number out of range", kevr_stk_insert, 50, 10, &stk, STK_HEAD, 777},
      {"update: root number out of range", kevr_stk_update, -3, 10, &stk, STK_HEAD, 832},
      {"insert: empty root slot", kevr_stk_insert, k + 1, 10, &stk, STK_HEAD, 779},
      {"insert: set id absent", kevr_stk_insert, k, 44, &stk, STK_HEAD, 781},
  };
  for (const Case& c : cases) {
    err_msg[0] = '\0';
    EXPECT_EQ(c.op(c.kevrnum, c.setid, 30000, c.s, c.wanted), -1) << c.what;
    EXPECT_TRUE(reported_at(c.location)) << c.what << ": " << err_msg;
  }
  // A set opened for reading only is not written.
  static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]->status = KEVR_SET_R;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_stk_insert(k, 10, 30000, &stk, STK_HEAD), -1);
  EXPECT_TRUE(reported_at(784)) << err_msg;
  EXPECT_EQ(kevr_stk_delete(k, 10, 10001), -1);
  EXPECT_TRUE(reported_at(764)) << err_msg;
  static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]->status = KEVR_SET_RW;
  // The same call succeeds once the status is back, so the status was the only obstacle. A result
  // of 0 and not 2 also shows that none of the refused inserts left key 30000 behind.
  EXPECT_EQ(kevr_stk_insert(k, 10, 30000, &stk, STK_HEAD), 0) << err_msg;
}

TEST_F(WriteTest, DeleteRemovesEveryModuleRecordOfTheKey) {
  init_db_library();
  build(stktest::kSmall);
  open_rw();
  ASSERT_TRUE(holds(STK_PRICES, 10002));
  ASSERT_EQ(kevr_stk_delete(k, 10, 10002), 0) << err_msg;
  EXPECT_FALSE(holds(STK_PRICES, 10002));
  EXPECT_FALSE(holds(STK_HEAD, 10002));
  err_msg[0] = '\0';
  // A second delete is an error and not a silent success, unlike removing a module that a set does
  // not have.
  EXPECT_EQ(kevr_stk_delete(k, 10, 10002), -1);  // nothing left to delete
  EXPECT_TRUE(reported_at(768)) << err_msg;
  EXPECT_EQ(kevr_stk_delete(51, 10, 10002), -1);
  EXPECT_TRUE(reported_at(759)) << err_msg;
  ASSERT_EQ(kevr_stk_close(k, 10, &stk), 0);
  k = kevr_stk_open(root.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
  int key = 10002;
  // The key's membership in the set is gone as well; otherwise this read would return 0 with empty
  // data.
  EXPECT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), KEVR_NOT_FOUND);
}

TEST_F(WriteTest, SetsBeyondIndexSevenAreRefused) {
  // Nine set ids of the daily type, room for sixteen sets.
  std::string init = kevr_dbb::init_file_text();
  const std::string ids = "numsetids 2\n10 10 Daily Stock Set\n20 20 Monthly Stock Set\n";
  // The replacement below needs this exact text, and replacing at npos would throw instead of
  // giving a clear failure.
  ASSERT_NE(init.find(ids), std::string::npos);
  std::string many = "numsetids 9\n";
  // The ids run from 10 to 18, and all of them use set code 10.
  for (int i = 0; i < 9; ++i) many += std::to_string(10 + i) + " 10 Daily Stock Set\n";
  init.replace(init.find(ids), ids.size(), many);
  // The configured limit is raised from 8 to 16, so that the ninth set is stopped by the index
  // limit and not by maxsets. The 9 is the length of the replaced text.
  init.replace(init.find("maxsets 8"), 9, "maxsets 16");
  init_db_library(init);
  // The first call creates the root and returns 1, the others return 0, hence the test for not
  // negative. A mask of 0 gives sets without modules, enough to use up indexes 0 to 7.
  for (int i = 0; i < 8; ++i) ASSERT_GE(kevr_stk_newset(root.c_str(), 10 + i, 0), 0) << i << ": " << err_msg;
  err_msg[0] = '\0';
  // Id 18 is valid in the init text, but its set would get index 8.
  EXPECT_EQ(kevr_stk_newset(root.c_str(), 18, 0), -1);
  EXPECT_TRUE(reported_at(855)) << err_msg;
  const int r = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(r, 0);
  EXPECT_EQ(config[r]->setdesc.tabcount, 8);
  EXPECT_EQ(kevr_set_search(r, 18), KEVR_NOT_FOUND);
  // A set with no members keeps the whole mask it was given.
  EXPECT_EQ(static_cast<KEVR_SET**>(config[r]->setdesc.tab)[0]->modmask, 0);
  kevr_closeroot(r);
}

TEST_F(WriteTest, AddAndRemoveModulesAndDeleteASet) {
  init_db_library();
  ASSERT_EQ(kevr_stk_newset(root.c_str(), 20, STK_HEAD), 1) << err_msg;
  // An empty mask is accepted and changes nothing.
  EXPECT_EQ(kevr_stk_add_toset(root.c_str(), 20, 0), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(kevr_stk_add_toset(root.c_str(), 20, STK_EVENTS | STK_GROUPS), 0) << err_msg;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Module: 'stk events' modid: 150  Added to Set: 'Monthly Stock Set' setid: 20 \n"),
            std::string::npos) << out;
  // 16387 is 16384 + 2 + 1, one bit for each of the three members: the header from the creation
  // and the two modules added here.
  EXPECT_NE(out.find(" set_wanted = 16387\n"), std::string::npos) << out;
  err_msg[0] = '\0';
  // Prices would be new, but events are already in the set, and one such module is enough to
  // refuse the call.
  EXPECT_EQ(kevr_stk_add_toset(root.c_str(), 20, STK_EVENTS | STK_PRICES), -1);
  EXPECT_TRUE(reported_at(4300)) << err_msg;

  testing::internal::CaptureStdout();
  // Removing a module the set does not have counts as success and only prints a line.
  EXPECT_EQ(kevr_stk_del_fromset(root.c_str(), 20, STK_BIDS), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("No Modules Deleted from Set: 'Monthly Stock Set' setid: 20 \n"), std::string::npos) << out;

  testing::internal::CaptureStdout();
  EXPECT_EQ(kevr_stk_del_fromset(root.c_str(), 20, STK_GROUPS), 0) << err_msg;
  testing::internal::GetCapturedStdout();
  // Removing the module from the set also deletes its data file.
  EXPECT_FALSE(std::filesystem::exists(root + "mstk_groups_mod_412.bin"));

  // Removing every member deletes the set; the deleted entry is stored
  // without members and its slot is reused.
  testing::internal::CaptureStdout();
  // The mask names many modules the set never had. They are passed over, and the header and
  // events, the last two members, are removed.
  EXPECT_EQ(kevr_stk_del_fromset(root.c_str(), 20, STK_ALL_MODULES), 0) << err_msg;
  testing::internal::GetCapturedStdout();
  int r = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(r, 0) << err_msg;
  EXPECT_EQ(kevr_set_search(r, 20), KEVR_NOT_FOUND);
  // The search no longer finds a deleted set, so its entry is read by index.
  const KEVR_SET* gone = static_cast<KEVR_SET**>(config[r]->setdesc.tab)[0];
  EXPECT_EQ(gone->status, KEVR_STATUS_DELETED);
  EXPECT_EQ(gone->moddesc.tabcount, 0);
  kevr_closeroot(r);
  EXPECT_EQ(kevr_stk_newset(root.c_str(), 10, STK_HEAD), 0) << err_msg;
  r = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(r, 0);
  // The count is still 1 and the new set is found at index 0, so it took over the deleted slot
  // instead of extending the table.
  EXPECT_EQ(config[r]->setdesc.tabcount, 1);
  EXPECT_EQ(kevr_set_search(r, 10), 0);
  kevr_closeroot(r);
}

TEST_F(WriteTest, RemovingFromAnOpenSetIsRefused) {
  init_db_library();
  build(stktest::kSmall);
  open_rw(STK_HEAD);
  err_msg[0] = '\0';
  // The call names the root by path, not by k, and must still notice that the set is in use
  // through the fixture's open root.
  EXPECT_EQ(kevr_stk_del_fromset(root.c_str(), 10, STK_HEAD), -1);
  EXPECT_TRUE(reported_at(772)) << err_msg;
  ASSERT_NE(config[k], nullptr);  // the other holder's root stays open
}

}  // namespace
