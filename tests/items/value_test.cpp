// Item values: the value of an item at a position of its object, with its
// missing flag, on objects made here: a series, an array, a row read as a
// structure member, a calendar, and the text record types.
#include "items/kevr_itm_open.h"
#include "itm_fixture.h"
#include "objects/kevr_stored.h"
#include "stocksets/kevr_stk.h"

using namespace itmtest;

namespace {

class ValueTest : public ItmTest {
 protected:
  KEVR_ITM_INFO info_{};
  KEVR_ITM* it = nullptr;
  void TearDown() override {
    kevr_itm_free_itm(&it);
    ItmTest::TearDown();
  }
  // An item of the given type and width presenting obj (which it owns).
  void present(void* obj, int objtype, void* src_arr, int type, int width) {
    info_ = info("VALUE", type, width);
    it = item("VALUE", 1);
    it->itm_info = &info_;
    it->obj = it->src_obj = obj;
    it->own_obj = 1;
    it->objtype = objtype;
    it->src_arr = src_arr;
  }
};

TEST_F(ValueTest, PositionsOfASeriesAndAnArray) {
  KEVR_CAL* cal = nullptr;
  ASSERT_EQ(kevr_obj_init_cal(&cal, 10, KEVR_CAL_ARR_DATE, 1), 0);
  KEVR_TIMESERIES* ts = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 10, KEVR_CAL_ARR_DATE, 4, cal, nullptr), 0) << err_msg;
  int* v = static_cast<int*>(ts->arr);
  v[0] = -99;  // the missing template
  for (int i = 1; i < 10; ++i) v[i] = 100 + i;
  v[5] = -99;  // a stored missing code
  ts->beg = 3;
  ts->end = 6;
  present(ts, KEVR_OBJ_TS, ts->arr, KEVR_ELEM_INT, 4);
  struct Case {
    int pos;
    int rc;
    int missing;
    int value;
  };
  const Case series[] = {
      {4, 0, 0, 104}, {3, 0, 0, 103}, {6, 0, 0, 106},
      {2, 0, 1, 102},   // before the first valid period: the stored bytes, missing
      {9, 0, 1, 109},   // after the last one, below the capacity
      {5, 0, 1, -99},   // equal to the template inside the range
      {10, -1, 0, 0},   // at the capacity: no value, no report
      {-1, 0, 1, 0},    // a negative position reads nothing
  };
  for (const Case& c : series) {
    KEVR_ITM_VALUE val;
    std::memset(&val, 0x5A, sizeof val);
    EXPECT_EQ(kevr_itm_get_arrval(it, c.pos, &val), c.rc) << c.pos;
    EXPECT_EQ(val.missing, c.missing) << c.pos;
    int got;
    std::memcpy(&got, val.value, sizeof got);
    EXPECT_EQ(got, c.value) << c.pos;
    if (c.rc == 0) {
      EXPECT_EQ(val.type, KEVR_ELEM_INT);
      EXPECT_EQ(val.width, 4);
    }
    int missing = -1;
    EXPECT_EQ(kevr_itm_is_miss_arrval(it, c.pos, &missing), c.rc) << c.pos;
    EXPECT_EQ(missing, c.missing) << c.pos;
  }
  // A series without data is missing everywhere below its capacity.
  ts->beg = ts->end = 0;
  KEVR_ITM_VALUE val;
  EXPECT_EQ(kevr_itm_get_arrval(it, 4, &val), 0);
  EXPECT_EQ(val.missing, 1);
  kevr_itm_free_itm(&it);
  kevr_obj_free_cal(&cal, 0);

  // An array: valid below its count; its last slot holds the template.
  KEVR_ARRAY* a = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&a, KEVR_ELEM_INT, 0, 5, 4, nullptr), 0);
  int* e = static_cast<int*>(a->arr);
  for (int i = 0; i < 5; ++i) e[i] = 10 + i;
  e[4] = 11;  // equal to element 1
  a->num = 3;
  present(a, KEVR_OBJ_ARR, a->arr, KEVR_ELEM_INT, 4);
  const Case array[] = {{0, 0, 0, 10}, {1, 0, 1, 11}, {2, 0, 0, 12}, {3, 0, 1, 13}, {5, -1, 0, 0}, {-3, 0, 1, 0}};
  for (const Case& c : array) {
    KEVR_ITM_VALUE av{};
    EXPECT_EQ(kevr_itm_get_arrval(it, c.pos, &av), c.rc) << c.pos;
    EXPECT_EQ(av.missing, c.missing) << c.pos;
    int got;
    std::memcpy(&got, av.value, sizeof got);
    EXPECT_EQ(got, c.value) << c.pos;
  }
}

TEST_F(ValueTest, AStructureMemberReadsItsFieldOfTheRow) {
  KEVR_ROW* row = nullptr;
  ASSERT_EQ(kevr_obj_init_row(&row, KEVR_STK_NAME_NUM, 0, KEVR_STK_NAME_SIZE, nullptr), 0);
  ASSERT_EQ(kevr_util_clear_elem(row->arr, KEVR_STK_NAME_NUM, 0), 0);
  auto* name = static_cast<KEVR_STK_NAME*>(row->arr);
  name->shrcd = 11;
  present(row, KEVR_OBJ_ROW, row->arr, KEVR_ELEM_INT, 4);
  KEVR_STRUCT_MBR mbr{};
  mbr.*KEVR_STRUCT_MBR_OFFSET = int(offsetof(KEVR_STK_NAME, shrcd));
  it->struct_mbr = &mbr;
  for (int pos : {0, 7, -2}) {  // a row ignores the position
    KEVR_ITM_VALUE v{};
    ASSERT_EQ(kevr_itm_get_arrval(it, pos, &v), 0) << err_msg;
    EXPECT_EQ(v.missing, 0);
    int got;
    std::memcpy(&got, v.value, sizeof got);
    EXPECT_EQ(got, 11);
  }
  // The member compares with the same member of a cleared record.
  mbr.*KEVR_STRUCT_MBR_OFFSET = int(offsetof(KEVR_STK_NAME, exchcd));
  int missing = 0;
  ASSERT_EQ(kevr_itm_is_miss_arrval(it, 0, &missing), 0);
  EXPECT_EQ(missing, 1);
  // A member that does not lie inside the record is refused.
  mbr.*KEVR_STRUCT_MBR_OFFSET = KEVR_STK_NAME_SIZE - 2;
  KEVR_ITM_VALUE v{};
  EXPECT_EQ(kevr_itm_get_arrval(it, 0, &v), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 50));
}

TEST_F(ValueTest, TextsOfRecordTypesAndWidthLimits) {
  struct Case {
    int type;
    int width;
    int rc;
    int reported_type;
  };
  const Case cases[] = {
      {331, 12, 0, KEVR_ELEM_TEXT}, {330, 1999, 0, KEVR_ELEM_TEXT}, {555, 2000, -1, 0},
      {KEVR_ELEM_TEXT, 2000, 0, KEVR_ELEM_TEXT}, {KEVR_ELEM_TEXT, 2001, -1, 0},
  };
  for (const Case& c : cases) {
    KEVR_ROW* row = nullptr;
    ASSERT_EQ(kevr_obj_init_row(&row, KEVR_ELEM_TEXT, 0, c.width, nullptr), 0);
    std::memset(row->arr, 'x', size_t(c.width));
    present(row, KEVR_OBJ_ROW, row->arr, c.type, c.width);
    info_.*KEVR_ITM_INFO_SUBTYPE = 3;
    auto v = std::make_unique<KEVR_ITM_VALUE>();
    EXPECT_EQ(kevr_itm_get_arrval(it, 0, v.get()), c.rc) << c.type << " " << c.width;
    if (c.rc == 0) {
      EXPECT_EQ(v->type, c.reported_type) << c.type;
      EXPECT_EQ(v->subtype, c.type == KEVR_ELEM_TEXT ? 3 : 0) << c.type;
      EXPECT_EQ(v->width, c.width);
      if (c.type != KEVR_ELEM_TEXT) { EXPECT_EQ(std::strlen(v->value), size_t(c.width)) << c.type; }
    }
    kevr_itm_free_itm(&it);
  }
}

TEST_F(ValueTest, CalendarPeriodsAreOneBased) {
  KEVR_CAL* cal = nullptr;
  ASSERT_EQ(kevr_obj_init_cal(&cal, 6, KEVR_CAL_ARR_DATE, 1), 0);
  for (int i = 1; i <= 4; ++i) cal->caldt[i] = 19980100 + i;
  cal->ndays = 4;
  present(cal, KEVR_OBJ_CAL, cal->caldt, KEVR_ELEM_INT, 4);
  it->own_obj = 0;  // released below
  for (int pos : {0, 5}) {
    KEVR_ITM_VALUE v{};
    EXPECT_EQ(kevr_itm_get_arrval(it, pos, &v), 0);
    EXPECT_EQ(v.missing, 1) << pos;
  }
  KEVR_ITM_VALUE v{};
  EXPECT_EQ(kevr_itm_get_arrval(it, 6, &v), -1);
  EXPECT_EQ(kevr_itm_get_arrval(it, 2, &v), 0);
  EXPECT_EQ(v.missing, 0);
  int d;
  std::memcpy(&d, v.value, sizeof d);
  EXPECT_EQ(d, 19980102);
  kevr_itm_free_itm(&it);
  kevr_obj_free_cal(&cal, 0);
}

// The lean fetch writes what the whole one does in the head, the first 8
// bytes and the value's own width (and a text record's NUL), and nothing past
// them; results and reports are the same.
TEST_F(ValueTest, TheLeanFetchMatchesTheWholeOneWhereItWrites) {
  KEVR_CAL* cal = nullptr;
  ASSERT_EQ(kevr_obj_init_cal(&cal, 10, KEVR_CAL_ARR_DATE, 1), 0);
  struct Case {
    const char* what;
    int type;
    int width;
    bool series;  // a series of ints, else a text row
  };
  const Case cases[] = {
      {"int series", KEVR_ELEM_INT, 4, true},
      {"text row", KEVR_ELEM_TEXT, 20, false},
      {"text record row", 331, 12, false},
      {"text too wide", KEVR_ELEM_TEXT, 2001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.series) {
      KEVR_TIMESERIES* ts = nullptr;
      ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 10, KEVR_CAL_ARR_DATE, 4, cal, nullptr), 0) << err_msg;
      int* v = static_cast<int*>(ts->arr);
      for (int i = 0; i < 10; ++i) v[i] = i == 0 ? -99 : 200 + i;
      ts->beg = 2;
      ts->end = 5;
      present(ts, KEVR_OBJ_TS, ts->arr, c.type, c.width);
    } else {
      KEVR_ROW* row = nullptr;
      ASSERT_EQ(kevr_obj_init_row(&row, KEVR_ELEM_TEXT, 0, c.width, nullptr), 0);
      std::memset(row->arr, 'y', size_t(c.width));
      present(row, KEVR_OBJ_ROW, row->arr, c.type, c.width);
    }
    const int text_nul = c.type == 331 ? 1 : 0;
    for (int pos : {3, 1, 7, -1, 10}) {
      SCOPED_TRACE(pos);
      auto whole = std::make_unique<KEVR_ITM_VALUE>();
      auto lean = std::make_unique<KEVR_ITM_VALUE>();
      std::memset(whole.get(), 0x5A, sizeof *whole);
      std::memset(lean.get(), 0x5A, sizeof *lean);
      kevr_testing::clear_reports();
      const int rc = kevr_itm_get_arrval(it, pos, whole.get());
      const bool whole_reported = kevr_testing::reported(9999, 50);
      kevr_testing::clear_reports();
      EXPECT_EQ(kevr_itm_get_arrval_lean(it, pos, lean.get()), rc);
      EXPECT_EQ(kevr_testing::reported(9999, 50), whole_reported);
      EXPECT_EQ(std::memcmp(lean.get(), whole.get(), offsetof(KEVR_ITM_VALUE, value) + 8), 0);
      // A value with a place: its bytes; nothing past them is touched.
      const bool placed = rc == 0 && (pos >= 0 || !c.series);
      const size_t written = placed ? size_t(c.width + text_nul) : 0;
      if (placed) {
        EXPECT_EQ(std::memcmp(lean->value, whole->value, written), 0);
      }
      const size_t from = written > 8 ? written : 8;
      for (size_t i = from; i < sizeof lean->value; ++i)
        if (lean->value[i] != 0x5A) {
          ADD_FAILURE() << "byte " << i << " written";
          break;
        }
    }
    kevr_itm_free_itm(&it);
  }
  kevr_obj_free_cal(&cal, 0);
}

}  // namespace
