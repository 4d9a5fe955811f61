// Fiscal shifting, worked by hand: the private calendar rebuilt per company
// from the fiscal-year-end series, each item's working copy on it, and
// overflow values placed by date (an equal date overwrites, an earlier one
// opens a slot in every series of the keyset and calendar, a later one goes
// behind the last period so the calendar stays in order).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "calendars/kevr_cal.h"
#include "items/kevr_itm_shift.h"
#include "kevr.h"
#include "kevr_ref_fields.h"
#include "kevr_testing.h"
#include "merged/kevr_zmb.h"
#include "objects/kevr_objects.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_testing::month_end;

class ShiftTest : public kevr_testing::ObjectsTest {
 protected:
  KEVR_ITM_HNDL h{};
  KEVR_ITM_SET set{};
  KEVR_ZMB zmb{};
  KEVR_ITM_GRP grp{};
  KEVR_ARRAY* grp_arr = nullptr;
  std::vector<KEVR_ITM*> items;

  void SetUp() override {
    ObjectsTest::SetUp();
    kevr_zmb_init_struct(&zmb);
    set.db_struct = &zmb;
    h.itm_set = &set;
    h.cur_key = 1001;
    grp_arr = array_of(480, 2, int(sizeof(KEVR_ITM_GRP)));
    h.itm_grp_arr = grp_arr;
    h.itm_grp = static_cast<KEVR_ITM_GRP*>(grp_arr->arr);
    grp_arr->num = 1;
  }
  void TearDown() override {
    for (KEVR_ITM* i : items) {
      auto* w = static_cast<KEVR_TIMESERIES*>(i->work_obj);
      kevr_obj_free_ts(&w, 0);
      delete i;
    }
    ObjectsTest::TearDown();
  }
  KEVR_ARRAY* array_of(int type, int n, int size) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, type, 0, n, size, nullptr), 0);
    return keep(a);
  }
  KEVR_TIMESERIES* ts_on(KEVR_CAL* cal, int type, int size, int maxarr) {
    KEVR_TIMESERIES* t = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&t, type, 0, maxarr, KEVR_CAL_ARR_DATE, size, cal, nullptr), 0);
    return keep(t);
  }
  // A group item presenting `obj`, on calendar record `rec`.
  KEVR_ITM* item(int keyset, KEVR_DATA_ITM* d, KEVR_TIMESERIES* obj, KEVR_ITM_CALRNG* rec) {
    auto* i = new KEVR_ITM{};
    i->keyset = keyset;
    i->objtype = KEVR_OBJ_TS;
    i->data_itm = d;
    i->obj = i->src_obj = obj;
    i->disp_cal = rec;
    i->hndl = &h;
    items.push_back(i);
    return i;
  }
  void chain(std::initializer_list<KEVR_ITM*> list) {
    KEVR_ITM* prev = nullptr;
    for (KEVR_ITM* i : list) {
      if (prev == nullptr) h.itm_grp[0].itm_list = i;
      else prev->next = i;
      prev = i;
    }
  }
  static KEVR_DATA_ITM fiscal_item(int item_id) {
    KEVR_DATA_ITM d{};
    d.calid = 300;
    std::memcpy(d.fiscal, "F", 2);
    d.modid = ZMB_DES_ANN_ID;
    d.objid = 2031;
    d.objnum = 1;
    d.*KEVR_DATA_ITM_ITEM_ID = item_id;
    return d;
  }
  static double& at(KEVR_ITM* i, int p) { return static_cast<double*>(static_cast<KEVR_TIMESERIES*>(i->obj)->arr)[p]; }
  static KEVR_TIMESERIES* ts(KEVR_ITM* i) { return static_cast<KEVR_TIMESERIES*>(i->obj); }
};

TEST_F(ShiftTest, PrivateCalendarIsRebuiltPerCompany) {
  std::vector<int> years, months;
  for (int y = 2000; y < 2010; ++y) years.push_back(y * 10000 + 1231);
  for (int i = 0; i < 144; ++i) months.push_back(month_end(1999 + i / 12, 1 + i % 12));
  KEVR_CAL* own = calendar_of(years, 300);
  KEVR_CAL* mon = calendar_of(months, KEVR_CALID_MONTHLY);
  KEVR_TIMESERIES* fyr = ts_on(own, 2, 4, 11);
  fyr->beg = 1;
  fyr->end = 10;
  for (int p = 1; p <= 10; ++p) static_cast<int*>(fyr->arr)[p] = 6;
  KEVR_TIMESERIES* at_ts = ts_on(own, 4, 8, 11);
  KEVR_TIMESERIES* lt_ts = ts_on(own, 4, 8, 11);
  at_ts->beg = 2;
  at_ts->end = 4;
  static_cast<double*>(at_ts->arr)[3] = 33;
  KEVR_ITM_CALRNG rec{};
  rec.keyset = 1;
  rec.shift_key = -1;
  rec.mthcal = mon;
  KEVR_DATA_ITM d = fiscal_item(1);
  KEVR_ITM* fyr_item = item(1, nullptr, fyr, &rec);
  rec.fyr_list = fyr_item;
  KEVR_ITM* a = item(1, &d, at_ts, &rec);
  KEVR_ITM* l = item(1, &d, lt_ts, &rec);
  ASSERT_EQ(kevr_itm_shift_cal(a), 0) << err_msg;
  ASSERT_NE(rec.cal, nullptr);
  EXPECT_EQ(rec.shift_key, 1001);
  EXPECT_EQ(rec.cal->caldt[4], 20030630);
  EXPECT_NE(a->obj, at_ts);
  EXPECT_EQ(ts(a)->cal, rec.cal);
  EXPECT_EQ(ts(a)->beg, 2);
  EXPECT_EQ(ts(a)->end, 4);
  EXPECT_EQ(at(a, 3), 33);
  EXPECT_EQ(a->src_arr, ts(a)->arr);
  // Same company: the calendar stays, the second item gets its own copy.
  for (int p = 1; p <= 10; ++p) static_cast<int*>(fyr->arr)[p] = 12;
  ASSERT_EQ(kevr_itm_shift_cal(l), 0) << err_msg;
  EXPECT_EQ(rec.cal->caldt[4], 20030630);
  EXPECT_NE(l->work_obj, a->work_obj);
  // Another company: rebuilt from its own fiscal year ends.
  h.cur_key = 1003;
  a->obj = a->src_obj;
  ASSERT_EQ(kevr_itm_shift_cal(a), 0) << err_msg;
  EXPECT_EQ(rec.shift_key, 1003);
  EXPECT_EQ(rec.cal->caldt[4], 20031231);
  // Unshifting points the fiscal items back at the structure's series.
  chain({a, l});
  ASSERT_EQ(kevr_itm_unshift(&h), 0);
  EXPECT_EQ(a->obj, at_ts);
  EXPECT_EQ(l->obj, lt_ts);
  kevr_obj_free_cal(&rec.cal, 0);
  // No calendar record.
  a->disp_cal = nullptr;
  EXPECT_EQ(kevr_itm_shift_cal(a), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 1576));
}

TEST_F(ShiftTest, OverflowValuesArePlacedByDate) {
  // Private calendar of fiscal years ending in June 2000 .. 2004.
  KEVR_CAL* cal = calendar_of({20000630, 20010630, 20020630, 20030630, 20040630}, 300, KEVR_CAL_ARR_DATE, 10);
  KEVR_ITM_CALRNG rec{};
  rec.keyset = 1;
  rec.cal = cal;
  KEVR_ITM_CALRNG other{};
  other.keyset = 2;
  other.cal = cal;
  KEVR_DATA_ITM da = fiscal_item(7), db = fiscal_item(8);
  KEVR_TIMESERIES* sa = ts_on(cal, 4, 8, 10);
  KEVR_TIMESERIES* sb = ts_on(cal, 4, 8, 10);
  KEVR_TIMESERIES* sc = ts_on(cal, 4, 8, 10);
  for (KEVR_TIMESERIES* s : {sa, sb, sc}) {
    s->beg = 1;
    s->end = 5;
  }
  for (int p = 1; p <= 5; ++p) {
    static_cast<double*>(sa->arr)[p] = p;
    static_cast<double*>(sb->arr)[p] = 10 + p;
    static_cast<double*>(sc->arr)[p] = 20 + p;
  }
  KEVR_ITM* a = item(1, &da, sa, &rec);
  KEVR_ITM* b = item(1, &db, sb, &rec);
  KEVR_ITM* c = item(2, &db, sc, &other);  // another keyset
  chain({a, b, c});
  KEVR_ARRAY* of = array_of(334, 5, int(sizeof(KEVR_ZMB_OVERFLOW)));
  auto* rows = static_cast<KEVR_ZMB_OVERFLOW*>(of->arr);
  const KEVR_ZMB_OVERFLOW given[] = {{7, 20020630, "55.5"}, {8, 20020630, "99"}, {7, 20021231, "66"},
                                     {7, 20070630, "77"}};
  for (int i = 0; i < 4; ++i) rows[i] = given[i];
  of->num = 4;
  zmb.des_ann.of_item_arr = of;
  ASSERT_EQ(kevr_itm_shift_map_overflow(a), 0) << err_msg;
  // Equal date: overwritten in place.
  EXPECT_EQ(at(a, 3), 55.5);
  // 20021231 opened period 4 in both series of keyset 1.
  EXPECT_EQ(cal->caldt[4], 20021231);
  EXPECT_EQ(cal->caldt[5], 20030630);
  EXPECT_EQ(at(a, 4), 66);
  EXPECT_EQ(at(a, 5), 4);
  EXPECT_EQ(std::memcmp(&at(b, 4), sb->arr, 8), 0);  // the missing template
  EXPECT_EQ(at(b, 5), 14);
  EXPECT_EQ(ts(b)->end, 6);
  EXPECT_EQ(at(c, 4), 24);  // keyset 2 untouched
  EXPECT_EQ(ts(c)->end, 5);
  // The later date went behind the last period: the calendar stays ordered.
  ASSERT_EQ(cal->ndays, 7);
  for (int p = 2; p <= cal->ndays; ++p) EXPECT_LT(cal->caldt[p - 1], cal->caldt[p]) << p;
  EXPECT_EQ(cal->caldt[7], 20070630);
  EXPECT_EQ(at(a, 7), 77);
  EXPECT_EQ(ts(a)->end, 7);
  EXPECT_EQ(ts(b)->end, 6);
}

TEST_F(ShiftTest, FullCalendarOrSeriesAndMissingOverflow) {
  KEVR_CAL* cal = calendar_of({20000630, 20010630}, 300, KEVR_CAL_ARR_DATE, 3);
  EXPECT_EQ(kevr_itm_shift_insert_date(cal, 1, 19990630), -1);
  EXPECT_NE(std::strstr(err_msg, "no space in cal->caldt"), nullptr) << err_msg;
  EXPECT_EQ(kevr_itm_shift_insert_date(nullptr, 1, 19990630), -1);
  KEVR_CAL* odd = calendar_of({20000630}, 105, KEVR_CAL_ARR_DATE, 4);
  EXPECT_EQ(kevr_itm_shift_insert_date(odd, 1, 19990630), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 2061));

  KEVR_TIMESERIES* s = ts_on(cal, 4, 8, 3);
  s->beg = 1;
  s->end = 2;
  KEVR_DATA_ITM d = fiscal_item(7);
  KEVR_ITM_CALRNG rec{};
  rec.cal = cal;
  KEVR_ITM* a = item(1, &d, s, &rec);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_itm_shift_adjust_itm(a, 1), -1);
  EXPECT_NE(std::strstr(err_msg, "no space in ts->arr"), nullptr) << err_msg;
  // No overflow array for the item's module.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_itm_shift_map_overflow(a), -1);
  EXPECT_NE(std::strstr(err_msg, "overflow array not found"), nullptr) << err_msg;
}


// The series ends before the calendar does: a later date still finds its
// place among the calendar's periods, and one after them all goes last.
TEST_F(ShiftTest, LaterDatesKeepTheCalendarOrderedPastTheSeriesEnd) {
  KEVR_CAL* cal = calendar_of({20000630, 20010630, 20020630, 20030630, 20040630}, 300, KEVR_CAL_ARR_DATE, 10);
  KEVR_ITM_CALRNG rec{};
  rec.keyset = 1;
  rec.cal = cal;
  KEVR_DATA_ITM d = fiscal_item(7);
  KEVR_TIMESERIES* s = ts_on(cal, 4, 8, 10);
  s->beg = 1;
  s->end = 2;
  for (int p = 1; p <= 2; ++p) static_cast<double*>(s->arr)[p] = p;
  KEVR_ITM* a = item(1, &d, s, &rec);
  chain({a});
  KEVR_ARRAY* of = array_of(334, 3, int(sizeof(KEVR_ZMB_OVERFLOW)));
  auto* rows = static_cast<KEVR_ZMB_OVERFLOW*>(of->arr);
  const KEVR_ZMB_OVERFLOW given[] = {{7, 20030630, "3"}, {7, 20031231, "4"}, {7, 20090630, "9"}};
  for (int i = 0; i < 3; ++i) rows[i] = given[i];
  of->num = 3;
  zmb.des_ann.of_item_arr = of;
  ASSERT_EQ(kevr_itm_shift_map_overflow(a), 0) << err_msg;
  const int want[] = {0, 20000630, 20010630, 20020630, 20030630, 20031231, 20040630, 20090630};
  ASSERT_EQ(cal->ndays, 7);
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(cal->caldt[p], want[p]) << p;
  EXPECT_EQ(at(a, 4), 3);  // an existing period past the end: overwritten
  EXPECT_EQ(at(a, 5), 4);
  EXPECT_EQ(at(a, 7), 9);
  EXPECT_EQ(ts(a)->end, 7);
}

// A shifted item releases both its working copy and the series it was
// bound to (the sanitizer build reports a leak or a double release).
TEST_F(ShiftTest, ShiftedItemsAreReleasedOnce) {
  KEVR_CAL* cal = calendar_of({20000630, 20010630}, 300, KEVR_CAL_ARR_DATE, 4);
  std::vector<int> months;
  for (int i = 0; i < 36; ++i) months.push_back(month_end(1999 + i / 12, 1 + i % 12));
  KEVR_CAL* mon = calendar_of(months, KEVR_CALID_MONTHLY);
  KEVR_TIMESERIES* fyr = ts_on(cal, 2, 4, 4);
  fyr->beg = 1;
  fyr->end = 2;
  for (int p = 1; p <= 2; ++p) static_cast<int*>(fyr->arr)[p] = 6;
  for (int own = 0; own <= 1; ++own) {
    SCOPED_TRACE(own);
    KEVR_ITM_CALRNG rec{};
    rec.keyset = 1;
    rec.shift_key = -1;
    rec.mthcal = mon;
    KEVR_TIMESERIES* bound = nullptr;
    ASSERT_EQ(kevr_obj_init_ts(&bound, 4, 0, 4, KEVR_CAL_ARR_DATE, 8, cal, nullptr), 0);
    if (own == 0) keep(bound);
    KEVR_ITM fyr_item{};
    fyr_item.objtype = KEVR_OBJ_TS;
    fyr_item.obj = fyr;
    rec.fyr_list = &fyr_item;
    auto* it = static_cast<KEVR_ITM*>(std::calloc(1, sizeof(KEVR_ITM)));
    it->keyset = 1;
    it->objtype = KEVR_OBJ_TS;
    it->obj = it->src_obj = bound;
    it->own_obj = own;
    it->disp_cal = &rec;
    it->hndl = &h;
    ASSERT_EQ(kevr_itm_shift_cal(it), 0) << err_msg;
    ASSERT_EQ(it->obj, it->work_obj);
    EXPECT_EQ(kevr_itm_free_itm(&it), 0) << err_msg;
    EXPECT_EQ(it, nullptr);
    kevr_obj_free_cal(&rec.cal, 0);
  }
}

}  // namespace
