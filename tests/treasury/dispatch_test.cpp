// Treasury sets reached the way the item layer reaches them: the handle's set
// record, the generic open and close, clearing, the binding of a stored item
// to the structure's object, and the generic read, write and lookup routines.
#include <functional>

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

// The generic routines hand the treasury routine's result back unchanged (a
// key already there, a key absent) and report its -1 under their own
// location.
TEST_F(TrsTest, TheGenericSetRoutinesForwardToTheTreasuryRoutines) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  void* table[KEVR_SET_TABLE_SIZE] = {};
  table[KEVR_SETTYPE_TRS] = &trs;
  const int k = kevr_set_open(KEVR_SETTYPE_TRS, db.c_str(), kSetid, table, TRS_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(fill(&trs, 5001));
  ASSERT_EQ(kevr_set_insert(KEVR_SETTYPE_TRS, k, kSetid, 5001, table, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(kevr_set_insert(KEVR_SETTYPE_TRS, k, kSetid, 5001, table, TRS_ALL_MODULES), 2);

  ASSERT_EQ(kevr_set_null(KEVR_SETTYPE_TRS, table), 0);
  EXPECT_EQ(trs.descrip.master_rec->int_0, 0);
  int key = 5001;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_TRS, k, kSetid, &key, 0, table, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(trs.descrip.master_rec->int_0, 5001);
  trs.descrip.master_rec->int_4 = 44;
  ASSERT_EQ(kevr_set_update(KEVR_SETTYPE_TRS, k, kSetid, 5001, table, TRS_ALL_MODULES), 0) << err_msg;
  ASSERT_EQ(kevr_set_clear(KEVR_SETTYPE_TRS, table, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(trs.key, 0);
  ASSERT_EQ(kevr_set_read_subset(KEVR_SETTYPE_TRS, k, kSetid, &key, 0, table, TRS_ALL_MODULES, nullptr), 0)
      << err_msg;
  EXPECT_EQ(trs.descrip.master_rec->int_4, 44);

  int index = -1;
  ASSERT_EQ(kevr_set_data_itm_lookup(nullptr, KEVR_SETTYPE_TRS, "TDBID", kSetid, &trs, &index), 0) << err_msg;
  EXPECT_EQ(trs.ca_ref->kevr_data_itm[index].objptr, trs.yield_dly.double_ts[1]);

  // Off the delete routine's list line, and still dispatched.
  ASSERT_EQ(kevr_set_delete(KEVR_SETTYPE_TRS, k, kSetid, 5001, table), 0) << err_msg;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_TRS, k, kSetid, &key, 0, table, TRS_ALL_MODULES), -2);
  EXPECT_FALSE(kevr_testing::reported_at(3159)) << err_msg;
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;

  // A closed root: the treasury routine fails and the generic one reports it.
  const std::string absent = db + "absent/";
  struct Case {
    int loc;
    std::function<int()> call;
  } const cases[] = {
      {3159, [&] { return kevr_set_read(KEVR_SETTYPE_TRS, k, kSetid, &key, 0, table, TRS_ALL_MODULES); }},
      {5189,
       [&] { return kevr_set_read_subset(KEVR_SETTYPE_TRS, k, kSetid, &key, 0, table, TRS_ALL_MODULES, nullptr); }},
      {5215, [&] { return kevr_set_insert(KEVR_SETTYPE_TRS, k, kSetid, 5001, table, TRS_ALL_MODULES); }},
      {5216, [&] { return kevr_set_update(KEVR_SETTYPE_TRS, k, kSetid, 5001, table, TRS_ALL_MODULES); }},
      {5217, [&] { return kevr_set_delete(KEVR_SETTYPE_TRS, k, kSetid, 5001, table); }},
      {5188, [&] { return kevr_set_open(KEVR_SETTYPE_TRS, absent.c_str(), kSetid, table, TRS_ALL_MODULES, "R", 0); }},
  };
  for (const Case& c : cases) {
    err_msg[0] = '\0';
    EXPECT_EQ(c.call(), -1) << c.loc;
    EXPECT_TRUE(reported(c.loc, 50)) << c.loc << ": " << err_msg;
  }
}

}  // namespace
