// Binding items to objects, and the generic set dispatch with the handle's
// set record: stored items present the set structure's objects, derived
// items objects of their own, constant and key items rows of their own;
// the dispatch refuses the set types it does not serve.
#include "itm_fixture.h"

#include "stocksets/kevr_stk.h"

using namespace itmtest;

namespace {

class BindTest : public ItmTest {
 protected:
  KEVR_ITM_HNDL* h = nullptr;
  void SetUp() override {
    ItmTest::SetUp();
    ASSERT_EQ(kevr_itm_init_hndl(&h), 0);
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_free_all(&h), 0);
    ItmTest::TearDown();
  }
};

TEST_F(BindTest, StoredItemPresentsTheStructuresObject) {
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, 10, KEVR_SETTYPE_STK, "Daily Stock Set"), 0);
  auto* stk = static_cast<KEVR_STK_STRUCT*>(h->itm_set->db_struct);
  KEVR_TIMESERIES prices{};
  float elems[4] = {};
  prices.objtype = KEVR_OBJ_TS;
  prices.arr = elems;
  stk->prc_ts = &prices;

  KEVR_ITM_INFO row = info("PRC", KEVR_ELEM_FLOAT, 4);
  KEVR_DATA_ITM d = ditm(1, "PRC", 202);
  KEVR_ITM* it = item("PRC", 1);
  it->itm_info = &row;
  it->data_itm = &d;
  ASSERT_EQ(kevr_itm_bind_itm(h, it), 0) << err_msg;
  EXPECT_EQ(it->obj, &prices);
  EXPECT_EQ(it->src_obj, &prices);
  EXPECT_EQ(it->src_arr, elems);
  EXPECT_EQ(it->objtype, KEVR_OBJ_TS);

  // An object the structure does not hold binds nothing.
  KEVR_DATA_ITM none = ditm(1, "NOSUCH", 999);
  it->data_itm = &none;
  EXPECT_EQ(kevr_itm_bind_itm(h, it), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 50));
  it->data_itm = &d;
  EXPECT_EQ(kevr_itm_free_itm(&it), 0);  // the structure's object stays
  stk->prc_ts = nullptr;
}

TEST_F(BindTest, StoredItemOfASetTypeWithoutConstructionIsRefused) {
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, 10, KEVR_SETTYPE_STK, "x"), 0);
  h->itm_set->settype = KEVR_SETTYPE_QTN;
  KEVR_ITM_INFO row = info("ATQ", KEVR_ELEM_DOUBLE, 8);
  KEVR_DATA_ITM d = ditm(1, "ATQ", 1);
  KEVR_ITM* it = item("ATQ", 1);
  it->itm_info = &row;
  it->data_itm = &d;
  EXPECT_EQ(kevr_itm_bind_itm(h, it), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 50));
  h->itm_set->settype = KEVR_SETTYPE_STK;
  kevr_itm_free_itm(&it);
}

TEST_F(BindTest, DerivedConstantAndKeyItemsOwnTheirObjects) {
  KEVR_CAL* cal = kevr_testing::make_calendar({20240102, 20240103, 20240104}, 100, KEVR_CAL_ARR_DATE, 10);
  KEVR_ITM_CALRNG range{};
  range.cal = cal;
  KEVR_ITM_INFO flt = info("RET", KEVR_ELEM_FLOAT, 4, 2);
  KEVR_ITM_INFO text = info("TAG", KEVR_ELEM_TEXT, 12);
  KEVR_DATA_ITM_DERV ts = dderv(1, "RET", KEVR_OBJ_TS), arr = dderv(1, "RET", KEVR_OBJ_ARR, 25),
                     row = dderv(1, "RET", KEVR_OBJ_ROW), bad = dderv(1, "RET", 9);

  KEVR_ITM* series = item("RET", 1);
  series->itm_info = &flt;
  series->data_itm_derv = &ts;
  series->disp_cal = &range;
  ASSERT_EQ(kevr_itm_bind_itm(h, series), 0) << err_msg;
  auto* s = static_cast<KEVR_TIMESERIES*>(series->obj);
  EXPECT_EQ(series->objtype, KEVR_OBJ_TS);
  EXPECT_EQ(s->cal, cal);
  EXPECT_EQ(s->maxarr, cal->maxarr);
  EXPECT_EQ(s->subtype, 2);
  EXPECT_EQ(series->src_arr, s->arr);

  KEVR_ITM* array = item("RET", 2);
  array->itm_info = &flt;
  array->data_itm_derv = &arr;
  ASSERT_EQ(kevr_itm_bind_itm(h, array), 0);
  EXPECT_EQ(static_cast<KEVR_ARRAY*>(array->obj)->maxarr, 25);
  EXPECT_EQ(array->objtype, KEVR_OBJ_ARR);

  KEVR_ITM* single = item("RET", 3);
  single->itm_info = &flt;
  single->data_itm_derv = &row;
  ASSERT_EQ(kevr_itm_bind_itm(h, single), 0);
  EXPECT_EQ(single->objtype, KEVR_OBJ_ROW);

  // A constant item: a row of its own, filled with the first width bytes.
  KEVR_ITM* constant = item("TAG", 1);
  constant->itm_info = &text;
  ASSERT_EQ(kevr_itm_bind_row(constant, "USD.DAILY.AND MORE TEXT"), 0);
  EXPECT_EQ(std::string(static_cast<char*>(constant->src_arr), 12), "USD.DAILY.AN");
  KEVR_ITM* key = item("KYPERMNO", 1);
  key->itm_info = &text;
  ASSERT_EQ(kevr_itm_bind_itm(h, key), 0);
  EXPECT_EQ(key->objtype, KEVR_OBJ_ROW);

  KEVR_ITM* odd = item("RET", 4);
  odd->itm_info = &flt;
  odd->data_itm_derv = &bad;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_bind_itm(h, odd), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Invalid arrtype 0 for itm RET found in kevr_itm_bind_itm\n");

  KEVR_DATA_ITM both = ditm(1, "RET");
  odd->data_itm = &both;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_bind_itm(h, odd), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - NULL data_itm and data_itm_derv pointers\n");
  odd->data_itm = nullptr;

  // Each owns its object: releasing the items releases them (the sanitizer
  // build shows a leak otherwise).
  for (KEVR_ITM* it : {series, array, single, constant, key, odd}) EXPECT_EQ(kevr_itm_free_itm(&it), 0);
  kevr_obj_free_cal(&cal, 0);
}

TEST_F(BindTest, DispatchRefusesSetTypesItDoesNotServe) {
  void* table[KEVR_SET_TABLE_SIZE] = {};
  for (int type : {0, 2, 7}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(kevr_set_open_noinit(type, "/nowhere", 10, table, 0, "r", 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. Invalid settype " + std::to_string(type) +
                  " passed to kevr_set_open_noinit\nOnly STK, IND ZMB and TRS are currently supported.\n");
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(kevr_set_close(9, 0, 10, table), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error. Invalid settype 9 passed to kevr_set_close\nOnly STK CAL IND QTN ZMB and TRS are currently "
            "supported.\n");
  EXPECT_EQ(kevr_set_init_struct(2, nullptr), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 2057));
}

TEST_F(BindTest, SetRecordClearFreeAndReuse) {
  EXPECT_EQ(kevr_itm_init_set(&h->itm_set, 0, 1, "x"), -1);
  EXPECT_EQ(kevr_itm_init_set(&h->itm_set, 10, 0, "x"), -1);
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, 10, KEVR_SETTYPE_STK, "A name longer than twenty-three"), 0);
  KEVR_ITM_SET* s = h->itm_set;
  EXPECT_EQ(s->kevrnum, -1);
  EXPECT_STREQ(s->set_name, "A name longer than twen");
  std::strcpy(s->dbpath, "/some/db");
  void* first = s->db_struct;
  ASSERT_NE(first, nullptr);
  // Reused: a new structure of the new type, the paths kept.
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, 400, KEVR_SETTYPE_IND, "Index"), 0);
  EXPECT_EQ(h->itm_set, s);
  EXPECT_STREQ(s->dbpath, "/some/db");
  EXPECT_EQ(s->settype, KEVR_SETTYPE_IND);

  EXPECT_EQ(kevr_itm_clear_set(s, KEVR_CLEAR_RANGE), -1);
  EXPECT_TRUE(kevr_testing::reported(999, 2057));
  EXPECT_EQ(kevr_itm_clear_set(s, KEVR_CLEAR_ALL), 0);
  s->settype = KEVR_SETTYPE_QTN;
  EXPECT_EQ(kevr_itm_clear_set(s, KEVR_CLEAR_ALL), 0);  // nothing to clear
  s->settype = KEVR_SETTYPE_IND;
  EXPECT_EQ(kevr_itm_clear_set(nullptr, KEVR_CLEAR_ALL), 0);

  EXPECT_EQ(kevr_itm_free_set(&h->itm_set, 1), -1);
  EXPECT_TRUE(kevr_testing::reported(999, 2057));
  // A set never opened gives its structure and record back as well.
  EXPECT_EQ(kevr_itm_free_set(&h->itm_set, KEVR_FREE_OBJ_ALL), 0);
  EXPECT_EQ(h->itm_set, nullptr);
  EXPECT_EQ(kevr_itm_free_set(&h->itm_set, KEVR_FREE_OBJ_ALL), 0);
  EXPECT_EQ(kevr_itm_free_set(nullptr, KEVR_FREE_OBJ_ALL), -1);
}

}  // namespace

namespace {

// An object is released by the item whose binding made it, once: a keyset
// element given a derived item's object, or an item rebound to the set's
// object, leaves it alone (the sanitizer build shows a double release or a
// leak).
TEST_F(BindTest, SharedObjectsAreReleasedOnceByTheirOwner) {
  KEVR_ITM_INFO flt = info("RET", KEVR_ELEM_FLOAT, 4);
  KEVR_DATA_ITM_DERV arr = dderv(1, "RET", KEVR_OBJ_ARR, 5);
  KEVR_ITM* derived = item("RET", 1);
  derived->itm_info = &flt;
  derived->data_itm_derv = &arr;
  ASSERT_EQ(kevr_itm_bind_itm(h, derived), 0);
  KEVR_ITM* elem = item("KEYSET", 1);
  elem->data_itm_derv = &arr;
  elem->obj = elem->src_obj = derived->obj;
  elem->objtype = derived->objtype;
  EXPECT_EQ(kevr_itm_free_itm(&elem), 0);
  EXPECT_EQ(static_cast<KEVR_ARRAY*>(derived->obj)->maxarr, 5);  // still there

  // Rebound as a stored item, its own object goes and the set's stays.
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, 10, KEVR_SETTYPE_STK, "Daily"), 0);
  auto* stk = static_cast<KEVR_STK_STRUCT*>(h->itm_set->db_struct);
  KEVR_TIMESERIES prices{};
  float elems[2] = {};
  prices.objtype = KEVR_OBJ_TS;
  prices.arr = elems;
  stk->prc_ts = &prices;
  KEVR_DATA_ITM d = ditm(1, "RET", 202);
  derived->data_itm = &d;
  derived->data_itm_derv = nullptr;
  ASSERT_EQ(kevr_itm_bind_itm(h, derived), 0);
  EXPECT_EQ(derived->obj, &prices);
  EXPECT_EQ(derived->own_obj, 0);
  EXPECT_EQ(kevr_itm_free_itm(&derived), 0);
  stk->prc_ts = nullptr;
}

}  // namespace
