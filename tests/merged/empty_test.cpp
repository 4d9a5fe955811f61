// Emptying a ZMB structure: nulling between records, clearing after an open,
// releasing without a root, and structures that hold no module.
#include <cstring>

#include "zmb_records.h"

namespace zmbtest {
namespace {

class EmptyTest : public ZmbRecordsTest {
 protected:
  // The record of `gvkey` read into every module of the set.
  void read(int gvkey) {
    int key = gvkey;
    ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, kModules), 0) << err_msg;
  }
};

TEST_F(EmptyTest, NullEmptiesEveryPartAndKeepsItsObjects) {
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_NO_FATAL_FAILURE(read(1001));
  zmb.info.hgic_arr[0]->num = 1;
  zmb.info.hgic_arr[1]->num = 2;
  zmb.descrip.seclist_arr->num = 1;
  zmb.sec.sechist_arr[1]->num = 1;
  KEVR_TIMESERIES* mapped = zmb.des_ann.item_ts[2];
  ASSERT_EQ(kevr_zmb_null(&zmb), 0);
  EXPECT_EQ(zmb.loaded, kModules);
  EXPECT_EQ(zmb.descrip.master->gvkey, 0);
  EXPECT_EQ(zmb.descrip.company->text_2444[0], '\0');
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 0);
  EXPECT_EQ(zmb.descrip.zmbid, -2);
  EXPECT_EQ(zmb.info.num_hgic, 2);
  EXPECT_EQ(zmb.info.hgic_arr[0]->num, 0);
  EXPECT_EQ(zmb.info.hgic_arr[1]->num, 0);
  EXPECT_EQ(zmb.des_ann.item_ts[0]->beg, 0);
  EXPECT_EQ(zmb.des_ann.item_ts[2], mapped);
  EXPECT_EQ(mapped->end, 0);
  EXPECT_EQ(zmb.des_ann.ev_item_arr->num, 0);
  EXPECT_EQ(zmb.des_ann.zmbid, 0);
  EXPECT_EQ(zmb.des_ann.modid, -1);
  EXPECT_EQ(zmb.sec.sechist_arr[1]->num, 0);
  EXPECT_EQ(zmb.sec.zmbid, -2);
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 0);
  EXPECT_EQ(zmb.opseg.zmbid, 0);
  // The record key is the read's to change.
  EXPECT_EQ(zmb.zmbid, 1001);
}

TEST_F(EmptyTest, ClearAfterAnOpenLeavesEverythingAllocatedAndEmpty) {
  ASSERT_NO_FATAL_FAILURE(build());
  // The open cleared with KEVR_CLEAR_SET: the missing templates in place.
  EXPECT_EQ(zmb.loaded, kModules);
  for (int i = 0; i < zmb.des_ann.num_item; ++i) {
    ASSERT_NE(zmb.des_ann.item_ts[i], nullptr);
    EXPECT_EQ(zmb.des_ann.item_ts[i]->beg, 0) << i;
  }
  EXPECT_EQ(zmb.des_ann.ev_item_arr->num, 0);
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 0);
  // A record read, then cleared whole.
  ASSERT_NO_FATAL_FAILURE(read(1001));
  ASSERT_EQ(zmb.opseg.segcur_arr->num, 1);
  ASSERT_EQ(kevr_zmb_clear(&zmb, KEVR_CLEAR_ALL), 0) << err_msg;
  EXPECT_EQ(zmb.loaded, kModules);
  for (int i = 0; i < zmb.des_ann.num_item; ++i) EXPECT_EQ(zmb.des_ann.item_ts[i]->beg, 0) << i;
  EXPECT_EQ(zmb.des_ann.ev_item_arr->num, 0);
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 0);
  EXPECT_EQ(zmb.des_ann.zmbid, -2);
  EXPECT_EQ(zmb.descrip.zmbid, 0);
  EXPECT_EQ(kevr_zmb_clear(&zmb, KEVR_CLEAR_RANGE + 10), -1);
}

TEST_F(EmptyTest, StructureWithoutModules) {
  KEVR_ZMB none{};
  kevr_zmb_init_struct(&none);
  none.descrip.zmbid = 5;
  EXPECT_EQ(kevr_zmb_null(&none), 0);
  EXPECT_EQ(kevr_zmb_clear(&none, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(none.descrip.zmbid, 5);  // untouched
  none.zmbid = 9;
  none.setid = 250;
  EXPECT_EQ(kevr_zmb_free_zmb(&none, 0), 0);
  EXPECT_EQ(none.zmbid, -2);
  EXPECT_EQ(none.setid, 0);
  EXPECT_EQ(kevr_zmb_free_zmb(nullptr, 0), 0);

  EXPECT_EQ(kevr_zmb_null(nullptr), -1);
  EXPECT_TRUE(reported(4900, 1110));
  EXPECT_EQ(kevr_zmb_clear(nullptr, KEVR_CLEAR_ALL), -1);
  EXPECT_TRUE(reported(4137, 1110));
}

// Free without a root: every module's objects, its mapped series and its
// tables (the sanitizer build finds what would leak), the mask emptied.
TEST_F(EmptyTest, FreeReleasesEveryModuleAndTheReferenceParts) {
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_NO_FATAL_FAILURE(read(1003));
  ASSERT_EQ(kevr_zmb_free_zmb(&zmb, 0), 0) << err_msg;
  EXPECT_EQ(zmb.loaded, 0);
  EXPECT_EQ(zmb.zmbid, -2);
  EXPECT_EQ(zmb.des_ann.item_ts, nullptr);
  EXPECT_EQ(zmb.des_ann.num_item, 0);
  EXPECT_EQ(zmb.sec.security_row, nullptr);
  EXPECT_EQ(zmb.zmb_ca_ref.zmb_data_grp_arr, nullptr);
  EXPECT_EQ(kevr_zmb_free_zmb(&zmb, 0), 0);  // nothing left to free
}

// An item module without mapped series (first mapped index = count) has no
// series of its own to release, only its tables.
TEST_F(EmptyTest, ItemModuleWithoutMappedSeries) {
  itm_mods[0] = {5003, {{2, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}}};
  ASSERT_NO_FATAL_FAILURE(build(ZMB_DESCRIP | ZMB_DES_ANN));
  ASSERT_EQ(zmb.des_ann.num_ts_item, zmb.des_ann.num_item);
  ASSERT_EQ(kevr_zmb_free_zmb_item_mod(&zmb.des_ann), 0) << err_msg;
  EXPECT_EQ(zmb.des_ann.item_ts, nullptr);
  EXPECT_EQ(zmb.des_ann.item, nullptr);
  EXPECT_EQ(zmb.des_ann.obj_list, nullptr);
  EXPECT_EQ(zmb.des_ann.zmbid, -2);
  EXPECT_EQ(zmb.des_ann.modid, -1);
  zmb.loaded &= ~ZMB_DES_ANN;
}

}  // namespace
}  // namespace zmbtest
