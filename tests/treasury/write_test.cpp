// The write side of treasury sets: inserting, updating and deleting issues
// module by module, and what each refuses.
#include "trs_fixture.h"

namespace {

using trstest::kSetid;
using trstest::TrsTest;

// Shared state for the write tests: k is the number of the open root, and both query helpers look
// up their answers through it. They are therefore valid only between a successful open and the
// matching close, and a test that reopens the database must store the new number in k.
class TrsWriteTest : public TrsTest {
 protected:
  int k = -1;
  // The assertions here return from this helper alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. An empty list skips write_issues and leaves
  // the set without issues.
  void open_for_writing(const std::vector<int>& issues) {
    ASSERT_NO_FATAL_FAILURE(make_database());
    if (!issues.empty()) {
      ASSERT_NO_FATAL_FAILURE(write_issues(issues));
    }
    k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "RW", 0);
    ASSERT_GE(k, 0) << err_msg;
    // Cleared so that a later look at the message sees what the call under test left, not the
    // set-up.
    err_msg[0] = '\0';
  }
  // 1 when module `bit` of the set holds a record of key.
  int holds(int bit, int key) {
    // Slot 0 is taken without comparing ids, so the helper counts on the set under test being the
    // first in the root's table.
    const KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
    const auto* const* mt = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int j = 0; j < s->moddesc.tabcount; ++j)
      if (mt[j]->modbit == bit) return kevr_index_find(k, mt[j]->modnum, key, nullptr) == key ? 1 : 0;
    // A bit that no module has gives -1 rather than 0, so a wrong bit fails a check for "not held"
    // instead of passing it.
    return -1;
  }
  // Passes on the raw result: the key itself when found, a negative code such as -2 when not.
  int in_set(int key) { return kevr_index_find(k, KEVR_SET_SELECTOR + 0, key, nullptr); }
};

TEST_F(TrsWriteTest, InsertWritesTheModulesThatHoldDataAndEntersTheKey) {
  ASSERT_NO_FATAL_FAILURE(open_for_writing({}));
  ASSERT_NO_FATAL_FAILURE(fill(&trs, 5001));
  ASSERT_EQ(kevr_trs_insert(k, kSetid, 5001, &trs, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(in_set(5001), 5001);
  EXPECT_EQ(holds(TRS_DESCRIP, 5001), 1);
  EXPECT_EQ(holds(TRS_YIELD_DLY, 5001), 1);
  EXPECT_EQ(holds(TRS_YIELD_MTH, 5001), 1);
  EXPECT_EQ(holds(TRS_QUOTE_DLY, 5001), 0);  // empty: not written

  // A key the set has: nothing is written.
  trs.descrip.master_rec->int_0 = 1;
  // Result 2 tells a duplicate key apart from a write (0) and from an error (negative).
  EXPECT_EQ(kevr_trs_insert(k, kSetid, 5001, &trs, TRS_ALL_MODULES), 2);
  // Item modules all empty: the descriptor alone, and the key in the set.
  ASSERT_NO_FATAL_FAILURE(fill(&trs, 5002));
  // Emptied after fill, because fill is what puts data in the two yield modules.
  kevr_trs_null_item_mod(&trs.yield_dly);
  kevr_trs_null_item_mod(&trs.yield_mth);
  ASSERT_EQ(kevr_trs_insert(k, kSetid, 5002, &trs, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(in_set(5002), 5002);
  EXPECT_EQ(holds(TRS_DESCRIP, 5002), 1);
  EXPECT_EQ(holds(TRS_YIELD_DLY, 5002), 0);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;

  // Reopened for reading so that the checks see stored records rather than what the test left in
  // trs.
  k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(trs.descrip.master_rec->int_0, 5001);  // not the 1 of the refused insert
  key = 5002;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  // 5002 has no daily yield record, yet the read of 5001 has just loaded one into the same
  // structure. The read must reset the module, and beg 0 marks the series as empty.
  EXPECT_EQ(trs.yield_dly.double_ts[0]->beg, 0);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsWriteTest, UpdateRewritesInsertsOrDeletesEachModuleByWhatItHolds) {
  ASSERT_NO_FATAL_FAILURE(open_for_writing({5001}));
  int key = 5001;
  // The issue is read whole first because the update covers all modules: one left empty in trs
  // would count as emptied and lose its record.
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  trs.descrip.master_rec->int_4 = 44;                        // rewritten
  kevr_trs_null_item_mod(&trs.yield_mth);                    // emptied: deleted
  // Setting beg and end both to 7 makes a series of one period, so the value must go in element 7
  // to lie within the range.
  trs.quote_dly.double_ts[0]->beg = trs.quote_dly.double_ts[0]->end = 7;  // new: inserted
  trs.quote_dly.doubleitem[0][7] = 99.5;
  ASSERT_EQ(kevr_trs_update(k, kSetid, 5001, &trs, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(holds(TRS_YIELD_MTH, 5001), 0);
  EXPECT_EQ(holds(TRS_QUOTE_DLY, 5001), 1);
  EXPECT_EQ(holds(TRS_YIELD_DLY, 5001), 1);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;

  k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(trs.descrip.master_rec->int_4, 44);
  EXPECT_EQ(trs.quote_dly.doubleitem[0][7], 99.5);
  EXPECT_EQ(trs.yield_mth.double_ts[0]->beg, 0);
  // Not touched between read and update, so period 3 must come back with exactly the value first
  // written.
  EXPECT_EQ(trs.yield_dly.doubleitem[0][3], 5001.3);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

// The two calls differ on an absent key: update answers -2, delete -1, each with its own message
// numbers.
TEST_F(TrsWriteTest, UpdateAndDeleteOfKeysTheSetDoesNotHold) {
  ASSERT_NO_FATAL_FAILURE(open_for_writing({5001}));
  EXPECT_EQ(kevr_trs_update(k, kSetid, 4242, &trs, TRS_DESCRIP), -2);
  EXPECT_TRUE(reported(1570, 620)) << err_msg;
  EXPECT_EQ(kevr_trs_delete(k, kSetid, 4242), -1);
  EXPECT_TRUE(reported(1480, 540)) << err_msg;

  ASSERT_EQ(kevr_trs_delete(k, kSetid, 5001), 0) << err_msg;
  EXPECT_EQ(holds(TRS_DESCRIP, 5001), 0);
  EXPECT_EQ(holds(TRS_YIELD_DLY, 5001), 0);
  // Gone from every module, the key is gone from the set too.
  EXPECT_EQ(in_set(5001), -2);
  // The first refused delete reported the same pair, 1480 and 540. Without this reset the last
  // check could pass on an old message.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_trs_delete(k, kSetid, 5001), -1);
  EXPECT_TRUE(reported(1480, 540)) << err_msg;
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

// The keys are chosen so that only the open mode can be the reason: 5002 is new, so the insert is
// no duplicate, and 5001 exists, so update and delete would find it.
TEST_F(TrsWriteTest, WritesAreRefusedOnARootOpenForReading) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  ASSERT_NO_FATAL_FAILURE(write_issues({5001}));
  k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(kevr_trs_insert(k, kSetid, 5002, &trs, TRS_DESCRIP), -1);
  EXPECT_TRUE(reported(1507, 160)) << err_msg;
  EXPECT_EQ(kevr_trs_update(k, kSetid, 5001, &trs, TRS_DESCRIP), -1);
  EXPECT_TRUE(reported(1564, 160)) << err_msg;
  EXPECT_EQ(kevr_trs_delete(k, kSetid, 5001), -1);
  EXPECT_TRUE(reported(1475, 160)) << err_msg;
  // The root is still read-only, but the null structure is what gets reported, which fixes the
  // order of the two checks.
  EXPECT_EQ(kevr_trs_insert(k, kSetid, 5002, nullptr, TRS_DESCRIP), -1);
  EXPECT_TRUE(reported(1506, 1117)) << err_msg;
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsWriteTest, TheDataSearchOfAnObjectList) {
  ASSERT_NO_FATAL_FAILURE(init_library_from());
  // The data pointers are null in the full objects too, so the search has to decide by the
  // counters: 0, 0 against 2, 3 here, and 0 against 1 for the arrays.
  KEVR_TIMESERIES empty_ts{KEVR_OBJ_TS, 4, 0, 8, 4, 0, 0, 0, nullptr, nullptr};
  KEVR_TIMESERIES full_ts{KEVR_OBJ_TS, 4, 0, 8, 4, 2, 3, 0, nullptr, nullptr};
  KEVR_ARRAY empty_arr{KEVR_OBJ_ARR, 553, 0, 16, 4, 0, 0, nullptr};
  KEVR_ARRAY full_arr{KEVR_OBJ_ARR, 553, 0, 16, 4, 1, 0, nullptr};
  KEVR_ROW row{KEVR_OBJ_ROW, 550, 0, 56, nullptr};
  // Chains the objects into a linked list whose elements live in keep. The vector is sized once
  // before linking, since growing it later would move the elements and break the next pointers.
  // Each call reuses keep, so a list lasts only until the next one is built.
  auto list = [](std::vector<std::pair<int, void*>> objs, std::vector<KEVR_OBJ_ELEM>* keep) {
    keep->resize(objs.size());
    for (size_t i = 0; i < objs.size(); ++i) {
      (*keep)[i] = KEVR_OBJ_ELEM{};
      (*keep)[i].kind = objs[i].first;
      (*keep)[i].obj = objs[i].second;
      (*keep)[i].next = i + 1 < objs.size() ? &(*keep)[i + 1] : nullptr;
    }
    return keep->empty() ? nullptr : keep->data();
  };
  std::vector<KEVR_OBJ_ELEM> keep;
  EXPECT_EQ(kevr_trs_datasearch(0, 0, nullptr), 0);
  EXPECT_EQ(kevr_trs_datasearch(0, 0, list({{2, &empty_ts}, {3, &empty_arr}}, &keep)), 0);
  // The data sits in the second element, so a search that stopped at the first empty object would
  // wrongly give 0.
  EXPECT_EQ(kevr_trs_datasearch(0, 0, list({{2, &empty_ts}, {2, &full_ts}}, &keep)), 1);
  EXPECT_EQ(kevr_trs_datasearch(0, 0, list({{3, &empty_arr}, {3, &full_arr}}, &keep)), 1);
  // A row counts as data by its kind alone, even with a null pointer.
  EXPECT_EQ(kevr_trs_datasearch(0, 0, list({{5, &row}}, &keep)), 1);
  // An unknown kind is an error, not an empty object; the empty series ahead of it makes sure the
  // search walks on to it.
  EXPECT_EQ(kevr_trs_datasearch(0, 0, list({{2, &empty_ts}, {7, &row}}, &keep)), -1);
  EXPECT_TRUE(reported(4219, 303)) << err_msg;
}

}  // namespace
