// The treasury structure: what opening a set binds in it from the root's
// templates and the reference's item-module table, the bindings it refuses,
// emptying, clearing and copying, and its release with and without the root.
#include "trs_fixture.h"

namespace {

using trstest::kSetid;
using trstest::Layout;
using trstest::TrsTest;

// These tests follow a treasury structure through its life: an open binds the modules asked for to
// objects and storage, later opens add to it, and null, clear and copy work on what is bound until
// a close releases it. Two structures, trs and other, often share one root slot, which shows what
// belongs to a structure and what to the set or the root. Failed opens must leave neither a root
// nor a lock behind, which no_lock_held checks over the whole root table.
bool no_lock_held() {
  // A log table that was never allocated counts as no lock. Otherwise a slot is free only when its
  // descriptor is -1 and its configuration is null.
  for (int i = 0; fd_log != nullptr && i < max_num_roots; ++i)
    if (fd_log[i] != -1 || config[i] != nullptr) return false;
  return true;
}

TEST_F(TrsTest, OpenBindsEveryModuleWithTheSeriesCountsOfTheItemModuleTable) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(trs.allocated, TRS_ALL_MODULES);
  EXPECT_EQ(trs.setcode, kSetid);
  EXPECT_EQ(trs.key, 0);  // the open clears the descriptor
  EXPECT_EQ(trs.ca_ref, kevr_getref(k));
  ASSERT_NE(trs.global, nullptr);
  EXPECT_EQ(trs.global->loaded, 0);  // the root has no global file

  const KEVR_TRS_DESCRIP& d = trs.descrip;
  ASSERT_NE(d.list, nullptr);
  // The named pointers are views into the object list and its storage, not copies, so a change
  // through master_rec is a change of the object.
  EXPECT_EQ(d.master, d.list->obj);
  EXPECT_EQ(d.master_rec, d.master->arr);
  EXPECT_EQ(d.index->arrtype, 552);
  EXPECT_EQ(d.payment->arrtype, 553);
  EXPECT_EQ(d.payment_rec, d.payment->arr);
  // The descriptor module is described with four objects, so the fifth pointer stays null and has
  // to be tested before use.
  EXPECT_EQ(d.extra, nullptr);

  // List order double, integer, data code, text item.
  const KEVR_TRS_ITEM_MOD& y = trs.yield_dly;
  EXPECT_EQ(y.modid, 6010);
  EXPECT_EQ(y.key, -2);
  EXPECT_EQ(y.ndouble, 2);
  EXPECT_EQ(y.nint, 1);
  EXPECT_EQ(y.ndc, 1);
  EXPECT_EQ(y.ntext, 1);
  // The list holds no names; a series is found by counting past the kinds before it. With 2
  // doubles and 1 integer, the integer series is element 2, the data code element 3 and the text
  // series element 4, counted from 0.
  EXPECT_EQ(y.double_ts[1], y.list->next->obj);
  EXPECT_EQ(y.int_ts[0], y.list->next->next->obj);
  EXPECT_EQ(y.dc_ts[0]->arrtype, KEVR_ELEM_CHAR);
  EXPECT_EQ(y.textitem_ts[0]->arrtype, 555);
  // The typed pointer and the untyped storage differ in type, so the addresses are compared as
  // void pointers.
  EXPECT_EQ(static_cast<void*>(y.textitem[0]), y.textitem_ts[0]->arr);

  // No double series: the first object is the first integer series.
  const KEVR_TRS_ITEM_MOD& x = trs.index_dly;
  EXPECT_EQ(x.ndouble, 0);
  // A count of zero gives null pointers, not empty arrays, so the count must be looked at before
  // indexing.
  EXPECT_EQ(x.double_ts, nullptr);
  EXPECT_EQ(x.doubleitem, nullptr);
  ASSERT_EQ(x.nint, 1);
  EXPECT_EQ(x.int_ts[0], x.list->obj);
  EXPECT_EQ(trs.index_mth.double_ts[0]->cal->calid, trstest::kMonthly);

  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
  EXPECT_EQ(config[k], nullptr);  // closed with its last module
  EXPECT_EQ(trs.allocated, 0);
  EXPECT_EQ(trs.setcode, 0);
  EXPECT_EQ(trs.global, nullptr);
  // The value -1 marks an item module that is bound to nothing.
  EXPECT_EQ(trs.yield_dly.modid, -1);
}

TEST_F(TrsTest, LaterOpensBindOnlyTheModulesNotBoundYet) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  // Asking for no module still opens the root, but binds nothing and leaves the key at -2 where a
  // binding open sets 0.
  int k = kevr_trs_open(db.c_str(), kSetid, &trs, 0, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(trs.allocated, 0);
  EXPECT_EQ(trs.setcode, 0);
  EXPECT_EQ(trs.key, -2);

  // The noinit form adds to a structure already in use and keeps its bindings.
  ASSERT_EQ(kevr_trs_open_noinit(db.c_str(), kSetid, &trs, TRS_DESCRIP | TRS_YIELD_DLY, "R", 0), k) << err_msg;
  EXPECT_EQ(trs.allocated, TRS_DESCRIP | TRS_YIELD_DLY);
  EXPECT_EQ(trs.setcode, kSetid);
  // Remembered to show that the next open, whose mask includes these two modules again, does not
  // bind them a second time. Pointers a caller took earlier stay valid.
  KEVR_OBJ_ELEM* descrip = trs.descrip.list;
  KEVR_TIMESERIES* yield = trs.yield_dly.double_ts[0];
  KEVR_TRS_GLOBAL* global = trs.global;

  ASSERT_EQ(kevr_trs_open_noinit(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0), k) << err_msg;
  EXPECT_EQ(trs.allocated, TRS_ALL_MODULES);
  EXPECT_EQ(trs.descrip.list, descrip);
  EXPECT_EQ(trs.yield_dly.double_ts[0], yield);
  EXPECT_EQ(trs.global, global);  // allocated once per structure
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsTest, BindingsThatDoNotFitFailTheOpenAndReleaseTheRoot) {
  struct Case {
    const char* what;
    Layout layout;
    int wanted;
    int loc, msg;
    const char* names;  // the object the report names
  };
  Layout row_payment;
  row_payment.payment_as_row = true;
  Layout short_list;
  // The reference claims two double series while the object list has one element, so binding the
  // second would run past the end of the list.
  short_list.quote_dly_doubles = 2;  // the module holds one double series
  const Case cases[] = {
      {"a row in place of the payment array", row_payment, TRS_DESCRIP, 1407, 1102, "descrip.payment"},
      {"a list shorter than its series counts", short_list, TRS_DESCRIP | TRS_QUOTE_DLY, 9999, 1104, "double_ts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new directory and library, because make_database expects to create the
    // root and the layout is fixed when the reference is written.
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(make_database(c.layout));
    EXPECT_EQ(kevr_trs_open(db.c_str(), kSetid, &trs, c.wanted, "R", 0), -1);
    // Two reports are expected: the cause found while binding and, below, the one of the open that
    // failed because of it.
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
    EXPECT_NE(std::string(err_msg).find(c.names), std::string::npos) << err_msg;
    EXPECT_TRUE(reported(1546, 50)) << err_msg;
    // Nothing half bound stays, and the root and its lock are given back.
    EXPECT_EQ(trs.allocated & ~TRS_DESCRIP, 0);
    EXPECT_EQ(trs.quote_dly.list, nullptr);
    EXPECT_EQ(trs.quote_dly.double_ts, nullptr);
    EXPECT_TRUE(no_lock_held());
  }
}

TEST_F(TrsTest, OpensThatAreRefusedGiveTheRootAndItsLockBack) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  struct Case {
    int setid, wanted, loc;
  } const cases[] = {
      {kSetid + 1, TRS_DESCRIP, 1543},  // no such set
      {kSetid, 0x80, 1545},             // a module the set does not have
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the report of the case before cannot satisfy the check.
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_trs_open(db.c_str(), c.setid, &trs, c.wanted, "R", 0), -1);
    EXPECT_TRUE(reported_at(c.loc)) << err_msg;
    EXPECT_TRUE(no_lock_held());
  }
  // A root held open by another open stays open, and its set keeps its state.
  const int k = kevr_trs_open(db.c_str(), kSetid, &other, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  // The seven module bits end at 64, so 0x80 is refused here too, this time with the root in use
  // by the other structure.
  EXPECT_EQ(kevr_trs_open(db.c_str(), kSetid, &trs, 0x80, "R", 0), -1);
  ASSERT_NE(config[k], nullptr);
  const KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
  // The refused mask must not leak into the set: a stray bit would make it look open for a module
  // nobody holds.
  EXPECT_EQ(s->openmask, TRS_DESCRIP);
  EXPECT_EQ(s->status, KEVR_SET_R);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &other), 0) << err_msg;
}

TEST_F(TrsTest, NullEmptiesTheRangesAndRecordsButKeepsStorageAndTheIndexBytes) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  ASSERT_NO_FATAL_FAILURE(write_issues({5001}));
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  // Two markers that fill() does not set: one in the raw bytes, which null leaves alone, and one
  // in the integers, which it zeroes.
  std::memcpy(trs.descrip.index_rec->bytes_12, "KEEP", 4);
  trs.descrip.index_rec->int_0[2] = 9;

  ASSERT_EQ(kevr_trs_null(&trs), 0) << err_msg;
  EXPECT_EQ(trs.descrip.key, -2);
  EXPECT_EQ(trs.descrip.master_rec->int_0, 0);
  EXPECT_EQ(trs.descrip.master_rec->text_24[0], '\0');
  EXPECT_EQ(trs.descrip.issue_rec->dbl_56, 0.0);
  EXPECT_EQ(trs.descrip.index_rec->int_0[2], 0);
  EXPECT_EQ(std::memcmp(trs.descrip.index_rec->bytes_12, "KEEP", 4), 0);
  EXPECT_EQ(trs.descrip.payment->num, 0);
  KEVR_TRS_ITEM_MOD& y = trs.yield_dly;
  // An empty range is what marks the series as empty. Old values stay in storage, here 5001 + 4 /
  // 10.0 = 5001.4, so code that widens a range must write the elements itself.
  EXPECT_EQ(y.double_ts[0]->beg, 0);
  EXPECT_EQ(y.textitem_ts[0]->end, 0);
  EXPECT_EQ(y.doubleitem[0][4], 5001.4);  // the storage is untouched
  EXPECT_EQ(y.key, 0);
  // The module is still bound, although -1 is also what a close leaves; after a null, modid does
  // not tell whether objects are there.
  EXPECT_EQ(y.modid, -1);

  // Clearing sets other key values than null: the item module goes from 0 to -2, while the
  // structure's own key becomes 0.
  ASSERT_EQ(kevr_trs_clear(&trs, KEVR_CLEAR_INIT), 0) << err_msg;
  EXPECT_EQ(trs.key, 0);
  EXPECT_EQ(y.key, -2);
  EXPECT_EQ(kevr_trs_null(nullptr), -1);
  EXPECT_TRUE(reported(4900, 1110));
  EXPECT_EQ(kevr_trs_clear(nullptr, KEVR_CLEAR_INIT), -1);
  EXPECT_TRUE(reported(4137, 1110));
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsTest, CopyTakesTheModulesOfTheFlagsInBitOrderAndStopsAtOneEitherSideLacks) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  ASSERT_NO_FATAL_FAILURE(write_issues({5001}));
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  ASSERT_EQ(kevr_trs_open(db.c_str(), kSetid, &other, TRS_ALL_MODULES, "R", 0), k) << err_msg;
  int key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_DESCRIP), 0) << err_msg;

  // The target comes first. The source has no yield module, so the call fails, but it is not
  // undone: the caller is left with a partly copied target.
  EXPECT_EQ(kevr_trs_copy(&other, &trs, TRS_DESCRIP | TRS_YIELD_DLY), -1);
  EXPECT_TRUE(reported(4771, 2157)) << err_msg;
  EXPECT_NE(std::string(err_msg).find("TRS_YIELD_DLY"), std::string::npos) << err_msg;
  // The descriptor, before the failing bit, is copied.
  EXPECT_EQ(other.key, 5001);
  EXPECT_EQ(other.descrip.key, 5001);
  EXPECT_STREQ(other.descrip.master_rec->text_24, "T5001");
  EXPECT_EQ(other.descrip.payment->num, 2);
  EXPECT_EQ(other.descrip.payment_rec[1].paydt, 20200715);

  // The other direction, where the target lacks the module, gives the same report.
  EXPECT_EQ(kevr_trs_copy(&trs, &other, TRS_YIELD_DLY), -1);
  EXPECT_TRUE(reported(4771, 2157));
  ASSERT_EQ(kevr_trs_close(k, kSetid, &other), 0) << err_msg;
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsTest, CloseKeepsTheRootWhileAnotherSetHasModulesOpen) {
  ASSERT_NO_FATAL_FAILURE(make_database(Layout(), true));
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  // Both sets live in one root, so the second open returns the same slot.
  ASSERT_EQ(kevr_trs_open(db.c_str(), trstest::kOtherSetid, &other, TRS_DESCRIP, "R", 0), k) << err_msg;
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
  ASSERT_NE(config[k], nullptr);
  EXPECT_EQ(trs.allocated, 0);

  // A set closed already: nothing is freed, no failure.
  KEVR_TRS third{};
  kevr_trs_init_struct(&third);
  third.allocated = TRS_DESCRIP;  // would fail to free: it has no objects
  // The first set was closed above, so this close returns 0 and touches nothing, yet still leaves
  // a report; a message alone does not mean failure.
  EXPECT_EQ(kevr_trs_close(k, kSetid, &third), 0);
  EXPECT_TRUE(reported(1467, 510)) << err_msg;
  EXPECT_EQ(third.allocated, TRS_DESCRIP);

  ASSERT_EQ(kevr_trs_close(k, trstest::kOtherSetid, &other), 0) << err_msg;
  // With the last open set gone, the root goes too.
  EXPECT_EQ(config[k], nullptr);
}

TEST_F(TrsTest, CloseWithoutItsRootReleasesTheStructureItself) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  ASSERT_EQ(kevr_trs_open(db.c_str(), kSetid, &other, TRS_ALL_MODULES, "R", 0), k) << err_msg;
  // Opens are not counted per structure: closing one structure closes the set, and with it the
  // root, although the other still has all modules bound.
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
  EXPECT_EQ(config[k], nullptr);
  // The slot no longer has a root here, so the close works from the structure alone and still has
  // to free the series, the descriptor and the global part.
  ASSERT_EQ(kevr_trs_close(k, kSetid, &other), 0) << err_msg;
  EXPECT_EQ(other.allocated, 0);
  EXPECT_EQ(other.setcode, 0);
  EXPECT_EQ(other.descrip.list, nullptr);
  EXPECT_EQ(other.yield_dly.double_ts, nullptr);
  EXPECT_EQ(other.global, nullptr);
}

}  // namespace
