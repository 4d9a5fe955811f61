// Item handles on a merged database the builder writes: the generic set
// dispatch allocates, opens, reads, empties, clears, writes and closes the
// ZMB set and looks up its data items; stored items
// present the set structure's objects through the ZMB pointer construction;
// and a change of detail key binds the items of the groups of its entity
// class to the objects of the new keyset.
#include <cstring>
#include <filesystem>
#include <string>

#include "itm_fixture.h"
#include "items/kevr_itm_load.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "merged/kevr_zmb.h"
#include "roots/kevr_config.h"
#include "roots/kevr_roots.h"

using namespace itmtest;

namespace {

constexpr int kMergedApp = 7;

// A library state with the builder's sample merged database.
class ZmbDbTest : public kevr_testing::FreshLibraryTest {
 protected:
  ZmbDbTest() : FreshLibraryTest("kevr_itmzmb_", true) {}
  std::string merged;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    merged = dir + "merged/";
    std::filesystem::create_directory(merged);
    kevr_dbb::Description d;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_zmb.txt"), &d, &err), 0)
        << err;
    const kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(merged, d, kevr_dbb::kZmbSetid, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
};

// The other operations of the generic dispatch forward merged sets to their
// own routines, results unchanged.
class ZmbDispatchTest : public ZmbDbTest {
 protected:
  KEVR_ZMB zmb{};
  void* table[KEVR_SET_TABLE_SIZE] = {};
  int k = -1;
  void SetUp() override {
    ZmbDbTest::SetUp();
    table[KEVR_SETTYPE_ZMB] = &zmb;
  }
  void TearDown() override {
    if (k >= 0) { EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_ZMB, k, kevr_dbb::kZmbSetid, table), 0) << err_msg; }
    kevr_zmb_free_zmb(&zmb, 0);
    ZmbDbTest::TearDown();
  }
  void open(const char* mode) {
    kevr_set_config_dir(merged.c_str());
    ASSERT_EQ(kevr_init_ref(), 0) << err_msg;
    k = kevr_set_open(KEVR_SETTYPE_ZMB, merged.c_str(), kevr_dbb::kZmbSetid, table, kWanted, mode, 0);
    ASSERT_GE(k, 0) << err_msg;
  }
  static constexpr int kWanted = ZMB_DESCRIP | ZMB_SEC | ZMB_BAL_ANN;
};

TEST_F(ZmbDispatchTest, ReadsEmptiesAndLooksUpThroughTheMergedRoutines) {
  ASSERT_NO_FATAL_FAILURE(open("R"));
  const int setid = kevr_dbb::kZmbSetid;
  int key = 1002;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, 0, table, kWanted), 0) << err_msg;
  EXPECT_EQ(zmb.descrip.master->gvkey, 1002);
  key = 0;
  ASSERT_EQ(kevr_set_read_subset(KEVR_SETTYPE_ZMB, k, setid, &key, KEVR_KEY_FIRST, table, kWanted, nullptr), 0)
      << err_msg;
  EXPECT_EQ(key, 1001);
  EXPECT_EQ(zmb.bal_ann.item[0][1], 1500.25);
  // The results of the merged reader come back unchanged: an absent key,
  // the end of the set.
  key = 4242;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, 0, table, kWanted), -2);
  key = 0;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, KEVR_KEY_LAST, table, kWanted), 0);
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, KEVR_KEY_NEXT, table, kWanted), -4);

  key = 1001;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, 0, table, kWanted), 0);
  ASSERT_EQ(kevr_set_null(KEVR_SETTYPE_ZMB, table), 0) << err_msg;
  EXPECT_EQ(zmb.bal_ann.item_ts[0]->beg, 0);
  ASSERT_EQ(kevr_set_clear(KEVR_SETTYPE_ZMB, table, KEVR_CLEAR_ALL), 0) << err_msg;
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 0);

  int index = -1;
  ASSERT_EQ(kevr_set_data_itm_lookup(zmb.ca_ref, KEVR_SETTYPE_ZMB, "PRCCM", 52, &zmb, &index), 0) << err_msg;
  ASSERT_GE(index, 0);
  const KEVR_DATA_ITM& row = static_cast<KEVR_DATA_ITM*>(zmb.ca_ref->kevr_data_itm_arr->arr)[index];
  EXPECT_STREQ(row.itm_name, "PRCCM");
  EXPECT_EQ(row.keyset, 52);
  EXPECT_EQ(kevr_set_data_itm_lookup(zmb.ca_ref, KEVR_SETTYPE_ZMB, "NOSUCH", 52, &zmb, &index), -2);
}

TEST_F(ZmbDispatchTest, WritesThroughTheMergedRoutines) {
  ASSERT_NO_FATAL_FAILURE(open("RW"));
  const int setid = kevr_dbb::kZmbSetid;
  int key = 1001;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, 0, table, kWanted), 0) << err_msg;
  // Record 1001 again as 1009; a second insert finds it there.
  zmb.descrip.master->gvkey = 1009;
  ASSERT_EQ(kevr_set_insert(KEVR_SETTYPE_ZMB, k, setid, 1009, table, kWanted), 0) << err_msg;
  EXPECT_EQ(kevr_set_insert(KEVR_SETTYPE_ZMB, k, setid, 1009, table, kWanted), 2);
  zmb.bal_ann.item[0][1] = 7.5;
  ASSERT_EQ(kevr_set_update(KEVR_SETTYPE_ZMB, k, setid, 1009, table, kWanted), 0) << err_msg;
  key = 1009;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, 0, table, kWanted), 0) << err_msg;
  EXPECT_EQ(zmb.bal_ann.item[0][1], 7.5);
  EXPECT_EQ(zmb.sec.item[0][2], 121.25);
  ASSERT_EQ(kevr_set_delete(KEVR_SETTYPE_ZMB, k, setid, 1009, table), 0) << err_msg;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_ZMB, k, setid, &key, 0, table, kWanted), -2);
}

// Item handles of the merged application on the database.
class ZmbHandleTest : public ZmbDbTest {
 protected:
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    ZmbDbTest::SetUp();
    ASSERT_EQ(kevr_itm_init(&h, merged.c_str(), kMergedApp, "zmb"), 0) << err_msg;
    ASSERT_NE(h->itm_set, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    ZmbDbTest::TearDown();
  }
  KEVR_ZMB* zmb() const { return static_cast<KEVR_ZMB*>(h->itm_set->db_struct); }
  KEVR_ITM_GRP* group(const char* name) {
    for (int g = 0; g < h->itm_grp_arr->num; ++g)
      if (std::string(h->itm_grp[g].grp_info->grp_name) == name) return &h->itm_grp[g];
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }
  int place(const char* name) { return int(group(name) - h->itm_grp) + 1; }
  // Opens the handle's set for these modules through the generic dispatch
  // and reads the record of `gvkey` into its structure.
  void open_and_read(int wanted, int gvkey) {
    KEVR_ITM_SET* s = h->itm_set;
    void* table[KEVR_SET_TABLE_SIZE] = {};
    table[s->settype] = s->db_struct;
    ASSERT_EQ(kevr_set_open_noinit(s->settype, s->dbpath, s->setid, table, wanted, "r", 0), s->kevrnum) << err_msg;
    int key = gvkey;
    ASSERT_EQ(kevr_zmb_read(s->kevrnum, s->setid, &key, 0, zmb(), wanted), 0) << err_msg;
  }
};

TEST_F(ZmbHandleTest, DispatchOpensClearsAndClosesTheMergedSet) {
  KEVR_ITM_SET* s = h->itm_set;
  EXPECT_EQ(s->settype, KEVR_SETTYPE_ZMB);
  EXPECT_EQ(s->setid, kevr_dbb::kZmbSetid);
  ASSERT_GE(s->kevrnum, 0);
  ASSERT_NO_FATAL_FAILURE(open_and_read(ZMB_DESCRIP | ZMB_SEC | ZMB_BAL_ANN, 1001));
  EXPECT_EQ(zmb()->descrip.master->gvkey, 1001);
  EXPECT_EQ(zmb()->bal_ann.item[0][1], 1500.25);
  // The handle's clear empties the structure's data, its objects stay.
  ASSERT_EQ(kevr_itm_clear_set(s, KEVR_CLEAR_ALL), 0) << err_msg;
  EXPECT_EQ(zmb()->descrip.seclist_arr->num, 0);
  EXPECT_EQ(zmb()->bal_ann.item_ts[0]->beg, 0);
  ASSERT_NE(zmb()->bal_ann.item_ts, nullptr);
  // The set stays open for the next read; the handle's close closes it.
  int key = 1002;
  ASSERT_EQ(kevr_zmb_read(s->kevrnum, s->setid, &key, 0, zmb(), ZMB_DESCRIP), 0) << err_msg;
  EXPECT_EQ(zmb()->descrip.master->gvkey, 1002);
}

TEST_F(ZmbHandleTest, StoredItemsPresentTheStructuresObjectsAndFollowTheDetailKey) {
  const int wanted = ZMB_DESCRIP | ZMB_SEC;
  ASSERT_NO_FATAL_FAILURE(open_and_read(wanted, 1001));
  KEVR_ITM_GRP* sec = group("ZMB_SEC");
  ASSERT_NE(sec, nullptr);
  ASSERT_EQ(kevr_itm_load_itm(h, &sec->itm_list, "PRCCM", 51, nullptr, place("ZMB_SEC"), 0), 0) << err_msg;
  KEVR_ITM* prccm = sec->itm_list;
  ASSERT_NE(prccm, nullptr);
  ASSERT_EQ(prccm->keyset, 51);
  ASSERT_EQ(kevr_itm_bind_itm(h, prccm), 0) << err_msg;
  // The first security's price series, which the sample filled.
  void* first = prccm->obj;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(prccm->objtype, KEVR_OBJ_TS);
  EXPECT_EQ(static_cast<double*>(prccm->src_arr)[2], 121.25);

  // IID 02W of the record is keyset 52: the item takes keyset 52's data-item
  // row and is bound through it again (the builder's catalog gives every
  // IID's price the security module's one price series).
  const KEVR_DATA_ITM* row51 = prccm->data_itm;
  ASSERT_EQ(kevr_itm_bind_detailitm(h, "IID", 52), 0) << err_msg;
  EXPECT_EQ(prccm->keyset, 52);
  EXPECT_EQ(prccm->data_itm->keyset, 52);
  EXPECT_NE(prccm->data_itm, row51);
  EXPECT_STREQ(prccm->data_itm->itm_name, "PRCCM");
  EXPECT_EQ(prccm->obj, first);
  EXPECT_EQ(prccm->objtype, KEVR_OBJ_TS);
  // Another entity class leaves the group alone.
  ASSERT_EQ(kevr_itm_bind_detailitm(h, "COMPANY", 51), 0) << err_msg;
  EXPECT_EQ(prccm->keyset, 52);
  // Back to the first security.
  ASSERT_EQ(kevr_itm_bind_detailitm(h, "IID", 51), 0) << err_msg;
  EXPECT_EQ(prccm->data_itm, row51);

  // A keyset for which the item has no data-item row fails, named on
  // standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_bind_detailitm(h, "IID", 99), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - keyset 99 for item PRCCM not found\n");
  EXPECT_TRUE(kevr_testing::reported(9999, 50)) << err_msg;
}

}  // namespace
