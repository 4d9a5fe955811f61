// Treasury sets reached the way the item layer reaches them: the handle's set
// record, the generic open and close, clearing, and the binding of a stored
// item to the structure's object.
#include "items/kevr_itm.h"
#include "trs_fixture.h"

namespace {

using trstest::kSetid;
using trstest::TrsTest;

TEST_F(TrsTest, TheGenericDispatchServesTreasurySets) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  ASSERT_NO_FATAL_FAILURE(write_issues({5001}));
  KEVR_ITM_HNDL* h = nullptr;
  ASSERT_EQ(kevr_itm_init_hndl(&h), 0);
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, kSetid, KEVR_SETTYPE_TRS, "Treasury Set"), 0) << err_msg;
  void* table[KEVR_SET_TABLE_SIZE] = {};
  table[KEVR_SETTYPE_TRS] = h->itm_set->db_struct;
  const int k = kevr_set_open_noinit(KEVR_SETTYPE_TRS, db.c_str(), kSetid, table, TRS_ALL_MODULES, "r", 0);
  ASSERT_GE(k, 0) << err_msg;
  auto* t = static_cast<KEVR_TRS*>(table[KEVR_SETTYPE_TRS]);
  EXPECT_EQ(t->allocated, TRS_ALL_MODULES);
  int key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, t, TRS_ALL_MODULES), 0) << err_msg;

  // A stored item binds to the series its data-item row names.
  int index = -1;
  ASSERT_EQ(kevr_trs_data_itm_lookup("TDBID", kSetid, t, &index), 0);
  KEVR_ITM* it = nullptr;
  ASSERT_EQ(kevr_itm_init_itm(&it), 0);
  KEVR_ITM_INFO info{};
  std::snprintf(info.itm_name, sizeof info.itm_name, "TDBID");
  info.type = KEVR_ELEM_DOUBLE;
  info.len = 8;
  it->itm_info = &info;
  it->data_itm = &t->ca_ref->kevr_data_itm[index];
  ASSERT_EQ(kevr_itm_bind_itm(h, it), 0) << err_msg;
  EXPECT_EQ(it->obj, t->yield_dly.double_ts[1]);
  EXPECT_EQ(static_cast<double*>(it->src_arr)[5], -5.0);
  it->itm_info = nullptr;
  it->data_itm = nullptr;
  EXPECT_EQ(kevr_itm_free_itm(&it), 0);

  ASSERT_EQ(kevr_itm_clear_set(h->itm_set, KEVR_CLEAR_INIT), 0) << err_msg;
  EXPECT_EQ(t->key, 0);
  ASSERT_EQ(kevr_set_close(KEVR_SETTYPE_TRS, k, kSetid, table), 0) << err_msg;
  EXPECT_EQ(config[k], nullptr);
  EXPECT_EQ(t->allocated, 0);
  EXPECT_EQ(kevr_itm_free_all(&h), 0);
}

}  // namespace
