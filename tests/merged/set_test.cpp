// ZMB sets in a root: new sets and their modules, opening with the reference
// parts, allocation from the object lists and its refusals, release, inserts
// and deletes through the write session, set deletion and the set close.
#include <string>

#include "storage/kevr_storage.h"
#include "zmb_db.h"

namespace zmbtest {
namespace {

// Drives one structure, zmb, and one root handle, k, through the life of a set. A test gets k from
// make_set, calls open to allocate the wanted modules into zmb, and then inserts, deletes, copies
// or closes through the pair. k also tells TearDown whether a close is still due, so a test that
// has closed the root itself must put k back to -1 or leave config[k] null.
class SetTest : public ZmbDbTest {
 protected:
  KEVR_ZMB zmb{};
  int k = -1;

  void TearDown() override {
    // The set is closed while its root is still in config. The structure is released after that,
    // and the base fixture goes last.
    if (k >= 0 && config != nullptr && config[k] != nullptr) kevr_zmb_close(k, kSetid, &zmb);
    kevr_zmb_free_zmb(&zmb, 0);
    ZmbDbTest::TearDown();
  }
  int open(int wanted = kModules) {
    // The structure is initialized anew on each call, which drops whatever pointers it held. A
    // test must free zmb before calling this again, or call kevr_zmb_open_noinit itself to keep
    // what is loaded.
    kevr_zmb_init_struct(&zmb);
    return kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, wanted, "rw", 1);
  }
  // Whether the set's key index holds `key`.
  bool set_holds(int key) {
    int addr = 0;
    // The find returns the key itself on an exact hit and something else otherwise, -2 for
    // example, so comparing with the key is the test for presence. Selector plus 0 addresses the
    // set in slot 0.
    return kevr_index_find(k, KEVR_SET_SELECTOR + 0, key, &addr) == key;
  }
  bool module_holds(int modnum, int key) {
    int addr = 0;
    return kevr_index_find(k, modnum, key, &addr) == key;
  }
};

TEST_F(SetTest, NewSetCreatesTheRootItsModulesAndTheCodeReference) {
  // The result tells what was created: 1 when the root had to be made too, 0 when a set joins an
  // existing root, and 2 when the set is already there.
  EXPECT_EQ(kevr_zmb_newset(root.c_str(), kSetid, ZMB_DESCRIP | ZMB_DES_ANN), 1) << err_msg;
  const auto names = kevr_testing::list_dir(root);
  EXPECT_TRUE(names.count("zmb_descrip_mod_5001.bin")) << err_msg;
  EXPECT_TRUE(names.count("zmb_des_ann_mod_5003.bin"));
  EXPECT_FALSE(names.count("zmb_info_mod_5002.bin"));
  EXPECT_TRUE(names.count(ca_ref_file_name));
  EXPECT_EQ(kevr_zmb_newset(root.c_str(), kSetid, ZMB_DESCRIP), 2);
  EXPECT_TRUE(reported(1530, 560));
}

TEST_F(SetTest, NewSetNeedsTheCodeReferenceOfTheAlternateInitDirectory) {
  // With no alternate init directory there is no source for the code reference, so the call fails
  // and the root is left without one.
  ovu_altinitdir[0] = '\0';
  EXPECT_EQ(kevr_zmb_newset(root.c_str(), kSetid, ZMB_DESCRIP), -1);
  EXPECT_FALSE(kevr_testing::list_dir(root).count(ca_ref_file_name));
}

TEST_F(SetTest, DeletedSetsSlotIsReusedAndAnOpenSetIsNotDeleted) {
  k = make_set();
  ASSERT_GE(open(ZMB_DESCRIP), 0) << err_msg;
  // The set is still open through k, so the deletion is refused; after the close the same call
  // succeeds.
  EXPECT_EQ(kevr_zmb_delset(root.c_str(), kSetid), -1);
  EXPECT_TRUE(reported(1484, 690));
  ASSERT_EQ(kevr_zmb_close(k, kSetid, &zmb), 0);
  k = -1;
  ASSERT_EQ(kevr_zmb_delset(root.c_str(), kSetid), 0) << err_msg;
  EXPECT_EQ(kevr_zmb_newset(root.c_str(), kSetid, ZMB_DESCRIP), 0) << err_msg;
  const int r = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(r, 0);
  // A count of 1 and slot 0 show the reuse: had the new set been appended behind the deleted one,
  // the count would be 2 and the search would give 1.
  EXPECT_EQ(config[r]->setdesc.tabcount, 1);
  EXPECT_EQ(kevr_set_search(r, kSetid), 0);
  kevr_closeroot(r);
}

TEST_F(SetTest, OpenAllocatesTheWantedModulesFromTheirObjectLists) {
  k = make_set();
  ASSERT_EQ(open(), k) << err_msg;
  EXPECT_EQ(zmb.loaded, kModules);
  EXPECT_EQ(zmb.setid, kSetid);
  EXPECT_EQ(zmb.zmbid, -2);
  EXPECT_EQ(zmb.zmb_ca_ref.loaded, 1);
  EXPECT_EQ(zmb.zmb_ca_ref.zmb_data_grp_arr->num, 1);
  EXPECT_EQ(zmb.info.num_hgic, 2);
  EXPECT_EQ(zmb.sec.maxsec, 2);
  // The security pointers lead into the descriptor's own list, here to its second row, one row
  // size past the start. The security module therefore depends on the descriptor being loaded and
  // its list staying where it is.
  EXPECT_EQ(zmb.sec.security[1], reinterpret_cast<KEVR_ZMB_SECURITY*>(
                                     static_cast<char*>(zmb.descrip.seclist_arr->arr) + KEVR_ZMB_SECURITY_SIZE));
  // des_ann: two stored doubles and one mapped, one integer, nothing else.
  EXPECT_EQ(zmb.des_ann.num_item, 3);
  EXPECT_EQ(zmb.des_ann.num_ts_item, 2);
  ASSERT_NE(zmb.des_ann.item_ts[2], nullptr);
  EXPECT_EQ(zmb.des_ann.item_ts[2]->maxarr, zmb.des_ann.item_ts[0]->maxarr);
  EXPECT_EQ(zmb.des_ann.num_intitem, 1);
  // Kinds of item that the reference does not list leave null tables, not empty ones, so code
  // walking them must go by the counts.
  EXPECT_EQ(zmb.des_ann.textitem_ts, nullptr);
  EXPECT_EQ(zmb.des_ann.ftnt_ts, nullptr);
  EXPECT_EQ(zmb.des_ann.modid, ZMB_DES_ANN_ID);
  EXPECT_NE(zmb.des_ann.ev_dc_arr, nullptr);
  EXPECT_EQ(zmb.opseg.seggeo_arr->arrtype, 117);
}

TEST_F(SetTest, AllocationAddsModulesAndRefusesAnotherSetsStructure) {
  k = make_set();
  ASSERT_EQ(open(ZMB_DESCRIP), k) << err_msg;
  KEVR_ARRAY* seclist = zmb.descrip.seclist_arr;
  // ZMB_DESCRIP is requested again although it is loaded. Allocation adds just the missing module
  // and keeps the old list, because replacing it would leave pointers into released storage.
  ASSERT_EQ(kevr_zmb_alloc(k, kSetid, &zmb, ZMB_DESCRIP | ZMB_SEC), 0) << err_msg;
  EXPECT_EQ(zmb.loaded, ZMB_DESCRIP | ZMB_SEC);
  EXPECT_EQ(zmb.descrip.seclist_arr, seclist);  // the module held stays
  ASSERT_EQ(kevr_zmb_alloc(k, kSetid, &zmb, ZMB_SEC), 0);
  EXPECT_EQ(zmb.zmbid, -2);

  const int setid = zmb.setid;
  // A foreign set id makes both allocation and release refuse the structure. The real id has to be
  // restored before the release below, or the modules would stay allocated.
  zmb.setid = 999;
  EXPECT_EQ(kevr_zmb_alloc(k, kSetid, &zmb, kModules), -1);
  EXPECT_TRUE(reported(1405, 1100));
  EXPECT_EQ(kevr_zmb_free(k, kSetid, &zmb), -1);
  EXPECT_TRUE(reported(1492, 1100));
  zmb.setid = setid;
  ASSERT_EQ(kevr_zmb_free(k, kSetid, &zmb), 0);
  EXPECT_EQ(zmb.loaded, 0);
  EXPECT_EQ(zmb.setid, 0);
  EXPECT_EQ(zmb.zmbid, -2);
}

// Broken shapes are refused, and the module being built is released again.
TEST_F(SetTest, AllocationRefusesStructuresThatBreakTheirInvariants) {
  struct Case {
    const char* name;
    int wanted;
    int securities;
    ItmModRow des_ann;
    int loc, msg;
  };
  // Each pair in a des_ann row counts stored and mapped series of one kind: {2, 1} is two stored
  // doubles and one mapped, {1, 0} one stored integer. The third case maps an integer with none
  // stored, and the fourth counts a third kind that its object list does not supply.
  const Case cases[] = {
      {"security before the descriptor", ZMB_SEC, 2, {5003, {{2, 1}, {1, 0}}}, 9999, 3302},
      {"more securities than the list holds", ZMB_DESCRIP | ZMB_SEC, 5, {5003, {{2, 1}, {1, 0}}}, 9999, 3303},
      {"mapped series without a stored one", ZMB_DES_ANN, 2, {5003, {{2, 1}, {0, 1}}}, 9999, 3304},
      {"object list shorter than its row", ZMB_DES_ANN, 2, {5003, {{2, 1}, {1, 0}, {1, 0}}}, 9999, 1104},
  };
  k = make_set();
  for (const Case& c : cases) {
    securities = c.securities;
    itm_mods[0] = c.des_ann;
    // The changed counts reach the library through the reference, so it is written before the open
    // that reads it.
    give_reference(k);
    // Opening with ZMB_OPSEG alone avoids the broken shape, so the failure comes from the
    // allocation below. Clearing the reports afterwards keeps an earlier case from satisfying the
    // check.
    ASSERT_GE(open(ZMB_OPSEG), 0) << c.name << err_msg;
    kevr_testing::clear_reports();
    EXPECT_EQ(kevr_zmb_alloc(k, kSetid, &zmb, c.wanted), -1) << c.name;
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.name << ": " << err_msg;
    // The module held before the call must survive. ZMB_DESCRIP is masked out because, in the
    // second case, it can be complete before the security module is refused.
    EXPECT_EQ(zmb.loaded & ~ZMB_DESCRIP, ZMB_OPSEG) << c.name;
    EXPECT_EQ(kevr_zmb_free(k, kSetid, &zmb), 0) << c.name;
  }
}

TEST_F(SetTest, InsertWritesOnlyModulesWithDataAndIndexesTheKey) {
  k = make_set();
  ASSERT_EQ(open(), k) << err_msg;
  static_cast<int32_t*>(zmb.descrip.master_row->arr)[0] = 1001;
  KEVR_TIMESERIES* t = zmb.des_ann.item_ts[2];  // a mapped series
  static_cast<double*>(t->arr)[3] = 12.5;
  // The used range must cover the value, since the unmapping looks at periods from beg to end and
  // nowhere else.
  t->beg = t->end = 3;
  ASSERT_EQ(kevr_zmb_insert(k, kSetid, 1001, &zmb, kModules), 0) << err_msg;
  EXPECT_TRUE(set_holds(1001));
  // Path from the root to the first set's module table, whose order gives the indexes below: 0 for
  // the descriptor, 2 for des_ann, 4 for opseg.
  KEVR_SETMOD** mems = static_cast<KEVR_SETMOD**>(static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]->moddesc.tab);
  EXPECT_TRUE(module_holds(mems[0]->modnum, 1001));   // descriptor rows always hold data
  EXPECT_TRUE(module_holds(mems[2]->modnum, 1001));   // des_ann: its mapped value as an event
  EXPECT_FALSE(module_holds(mems[4]->modnum, 1001));  // opseg: empty, no record
  // The insert itself filled this array: the value at period 3 of series 2 became one row naming
  // both numbers.
  EXPECT_EQ(zmb.des_ann.ev_item_arr->num, 1);
  EXPECT_EQ(zmb.des_ann.ev_item[0].tsidx, 2);
  EXPECT_EQ(zmb.des_ann.ev_item[0].peridx, 3);

  // A duplicate key gives 2, distinct from both success and the -1 of a failure.
  EXPECT_EQ(kevr_zmb_insert(k, kSetid, 1001, &zmb, kModules), 2);

  // An empty module list still indexes the key.
  kevr_zmb_clear(&zmb, KEVR_CLEAR_SET);
  ASSERT_EQ(kevr_zmb_insert(k, kSetid, 1002, &zmb, ZMB_OPSEG), 0) << err_msg;
  EXPECT_TRUE(set_holds(1002));
  EXPECT_FALSE(module_holds(mems[4]->modnum, 1002));
}

TEST_F(SetTest, InsertWhoseMappedSeriesCannotBeWrittenBackWritesNothing) {
  k = make_set();
  ASSERT_EQ(open(), k) << err_msg;
  KEVR_TIMESERIES* t = zmb.des_ann.item_ts[2];
  for (int p = 1; p <= 24; ++p) static_cast<double*>(t->arr)[p] = p;  // more values than 39 events? no: 24
  t->beg = 1;
  t->end = 24;
  // Each double takes one row, so 24 values overrun the 9 rows. The unmapping runs before any
  // write, which is why neither the set index nor the descriptor module, first in order, gets the
  // key.
  zmb.des_ann.ev_item_arr->maxarr = 10;  // room for 9 rows
  EXPECT_EQ(kevr_zmb_insert(k, kSetid, 1001, &zmb, kModules), -1);
  EXPECT_TRUE(reported(9999, 120));
  EXPECT_FALSE(set_holds(1001));
  KEVR_SETMOD** mems = static_cast<KEVR_SETMOD**>(static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]->moddesc.tab);
  EXPECT_FALSE(module_holds(mems[0]->modnum, 1001));
  // Just the limit was lowered, not the storage, and it is put back before teardown.
  zmb.des_ann.ev_item_arr->maxarr = 40;
}

TEST_F(SetTest, DeleteOfAKeyNoModuleHoldsFails) {
  k = make_set();
  ASSERT_EQ(open(), k) << err_msg;
  ASSERT_EQ(kevr_zmb_insert(k, kSetid, 7, &zmb, ZMB_DESCRIP), 0) << err_msg;
  // Deletion takes no module list. Key 8 is in no module and fails, while key 7 is held by the
  // descriptor alone and that is enough for success.
  EXPECT_EQ(kevr_zmb_delete(k, kSetid, 8), -1);
  EXPECT_TRUE(reported(1480, 540));
  EXPECT_EQ(kevr_zmb_delete(k, kSetid, 7), 0) << err_msg;
}

TEST_F(SetTest, SecondCloseReportsTheClosedSetAndTheCachesAreEmptied) {
  k = make_set();
  ASSERT_EQ(open(), k) << err_msg;
  // A composite-read cache holding one structure with a reference of its own.
  data_itm_alt = std::malloc(16);
  range_cal = static_cast<KEVR_CAL**>(std::calloc(2, sizeof(KEVR_CAL*)));
  ASSERT_EQ(kevr_obj_init_arr(&read_all_arr, KEVR_ELEM_DOUBLE, 0, 5, int(sizeof(KEVR_ZMB*)), nullptr), 0);
  // The cached structure and its reference come from the heap because the close is expected to
  // release them along with the cache.
  auto* cached = static_cast<KEVR_ZMB*>(std::calloc(1, sizeof(KEVR_ZMB)));
  kevr_zmb_init_struct(cached);
  cached->ca_ref = static_cast<KEVR_CA_REF*>(std::calloc(1, sizeof(KEVR_CA_REF)));
  kevr_obj_init_arr(&cached->ca_ref->kevr_db_arr, 450, 0, 2, 160, nullptr);
  static_cast<KEVR_ZMB**>(read_all_arr->arr)[0] = cached;
  read_all_arr->num = 1;

  ASSERT_EQ(kevr_zmb_close(k, kSetid, &zmb), 0) << err_msg;
  EXPECT_EQ(data_itm_alt, nullptr);
  EXPECT_EQ(range_cal, nullptr);
  EXPECT_EQ(read_all_arr, nullptr);
  EXPECT_EQ(zmb.loaded, 0);
  EXPECT_EQ(config[k], nullptr);  // no module of the root stayed open

  // The root is opened without its set, giving a valid handle on which the set is closed. Closing
  // the set then reports the condition but still returns 0.
  const int r = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(r, 0);
  k = r;
  EXPECT_EQ(kevr_zmb_close(k, kSetid, &zmb), 0);
  EXPECT_TRUE(reported(1467, 510));
  kevr_closeroot(k);
  k = -1;
}

TEST_F(SetTest, OptionalReferenceFilesAreTriedAgainAtTheNextOpen) {
  k = make_set();
  ASSERT_EQ(open(ZMB_DESCRIP), k) << err_msg;
  EXPECT_EQ(zmb.xpf_ref.loaded, 0);
  EXPECT_EQ(zmb.global.loaded, 0);
  EXPECT_EQ(err_msg[0], '\0');
  KEVR_ZMB_XPF_REF none{};
  ASSERT_EQ(kevr_zmb_save_xpfref(root.c_str(), &none, 0), 0);
  // Called directly so that zmb keeps its loaded descriptor. The saved reference has no entries,
  // yet it counts as loaded; the global one still has no file and stays at 0 without failing the
  // open.
  ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "rw", 1), k) << err_msg;
  EXPECT_EQ(zmb.xpf_ref.loaded, 1);
  EXPECT_EQ(zmb.global.loaded, 0);
}

TEST_F(SetTest, RootWithoutTheCodeReferenceDoesNotOpenAsAZmbSet) {
  k = make_set();
  std::filesystem::remove(root + ca_ref_file_name);
  EXPECT_EQ(open(ZMB_DESCRIP), -1);
  EXPECT_TRUE(reported(9999, 410));
}

TEST_F(SetTest, CopyStopsAtTheFirstModuleEitherStructureLacks) {
  k = make_set();
  ASSERT_EQ(open(ZMB_DESCRIP | ZMB_INFO), k) << err_msg;
  KEVR_ZMB target{};
  kevr_zmb_init_struct(&target);
  ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &target, ZMB_DESCRIP, "rw", 1), k) << err_msg;
  zmb.zmbid = 77;
  zmb.descrip.zmbid = 77;
  static_cast<int32_t*>(zmb.descrip.master_row->arr)[0] = 77;
  // The descriptor is copied before the missing info module stops the call. A failed copy can thus
  // leave the target partly changed, as the three values of 77 show.
  EXPECT_EQ(kevr_zmb_copy(&target, &zmb, ZMB_DESCRIP | ZMB_INFO), -1);
  EXPECT_TRUE(reported(4771, 2157));
  EXPECT_EQ(target.zmbid, 77);
  EXPECT_EQ(target.descrip.zmbid, 77);
  EXPECT_EQ(static_cast<int32_t*>(target.descrip.master_row->arr)[0], 77);
  EXPECT_EQ(kevr_zmb_free(k, kSetid, &target), 0);
}

// The library of this test has no init file.
class NoLibraryTest : public kevr_testing::FreshLibraryTest {
 protected:
  NoLibraryTest() : FreshLibraryTest("kevr_zmbnolib_", true) {}
};

TEST_F(NoLibraryTest, InitFailsWhenTheLibraryCannotStart) {
  // No init file in the library directory: the report cannot be formatted
  // either, and goes to standard error.
  KEVR_ZMB zmb;
  // Capture starts before the call because the report is written during it; the text is then
  // dropped, and the return value alone is checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_zmb_init(&zmb), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(kevr_zmb_open(dir.c_str(), kSetid, &zmb, ZMB_DESCRIP, "R", 0), -1);
}

}  // namespace
}  // namespace zmbtest
