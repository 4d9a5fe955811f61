// Time series, arrays and rows: initialise, verify, compare, release, the
// sorted index and element insertion and deletion.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "obj_fixture.h"
#include "storage/kevr_msg.h"

namespace {

using objtest::ObjTest;

// Takes series, arrays and rows through creation, re-use, verification, comparison and release,
// checking return codes, struct fields and gathered reports. The series tests share two calendars
// and one series pointer: while the pointer is null, init allocates; once it is set, init re-uses
// the structure. Array and row tests hold local pointers and release them themselves. A refused
// init, insert, delete or release returns -1 and leaves a report, so tests clear old reports
// before checking a later failure. The verify and compare routines return a specific code for a
// mismatch instead, and the verify routines report a null object.
class SeriesTest : public ObjTest {
 protected:
  KEVR_CAL cal{};
  // Has the same day count as cal but another calid, so a swapped calendar shows both as a
  // different pointer and as a mismatch in the layout comparison.
  KEVR_CAL other{};
  KEVR_TIMESERIES* ts = nullptr;
  void SetUp() override {
    ObjTest::SetUp();
    cal.objtype = 1;
    cal.calid = 100;
    cal.ndays = 8;
    other = cal;
    other.calid = 101;
  }
  // The release accepts a series pointer that is still null, so a test whose init was refused
  // needs no special case. The series merely points at the fixture's calendars, so it goes first.
  void TearDown() override {
    kevr_obj_free_ts(&ts, 0);
    ObjTest::TearDown();
  }
};

TEST_F(SeriesTest, InitNewZeroedOrFilled) {
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_FLOAT, 1, 10, KEVR_CAL_ARR_DATE, 4, &cal, nullptr), 0);
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->objtype, 2);
  EXPECT_EQ(ts->arrtype, 1);
  EXPECT_EQ(ts->subtype, 1);
  EXPECT_EQ(ts->maxarr, 10);
  EXPECT_EQ(ts->caltype, 2);
  EXPECT_EQ(ts->size, 4);
  EXPECT_EQ(ts->cal, &cal);
  EXPECT_EQ(ts->beg, 0);
  EXPECT_EQ(ts->end, 0);
  const auto* f = static_cast<const float*>(ts->arr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], 0.0f) << i;

  // Without this release the next init would see the float series, treat the request for doubles
  // as a re-use and refuse it.
  kevr_obj_free_ts(&ts, 0);
  const double fill = -99.0;
  // The fill argument points to one element of the given size, here 8 bytes, which init repeats
  // over the 7 slots.
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_DOUBLE, 2, 7, 2, 8, &cal, &fill), 0);
  const auto* d = static_cast<const double*>(ts->arr);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d[i], -99.0) << i;  // element 0 included
}

TEST_F(SeriesTest, ReuseKeepsALargerBufferAndResetsTheRange) {
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 20, 2, 4, &cal, nullptr), 0);
  void* buffer = ts->arr;
  auto* v = static_cast<int*>(ts->arr);
  for (int i = 0; i < 20; ++i) v[i] = 5;
  ts->beg = 2;
  ts->end = 6;
  const int fill = 9;
  // Asks for 12 slots where 20 exist: the buffer and its capacity stay, slots 0 to 11 take the
  // fill value, and the old range 2 to 6 is reset to 0.
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 12, 2, 4, &other, &fill), 0);
  EXPECT_EQ(ts->arr, buffer);
  EXPECT_EQ(ts->maxarr, 20);
  EXPECT_EQ(ts->cal, &other);
  EXPECT_EQ(ts->beg, 0);
  EXPECT_EQ(ts->end, 0);
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(v[11], 9);
  EXPECT_EQ(v[12], 5);  // beyond the asked capacity: untouched
}

TEST_F(SeriesTest, ReuseThatFailsVerificationStillTakesTheCalendar) {
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 20, 2, 4, &cal, nullptr), 0);
  // The calendar is stored before the type is verified, so a return of -1 does not mean the series
  // is unchanged. Here the int series keeps its type but already points at the other calendar.
  EXPECT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_FLOAT, 0, 20, 2, 4, &other, nullptr), -1);
  // The message number is the code kevr_obj_verify_ts returns for a wrong array type; init passes
  // it on under location 999.
  EXPECT_TRUE(reported(999, 1252));
  EXPECT_EQ(ts->cal, &other);
  EXPECT_EQ(ts->arrtype, KEVR_ELEM_INT);
}

// A re-used buffer was sized for the series' own element size.
TEST_F(SeriesTest, ReuseWithAnotherSizeIsRefused) {
  ASSERT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 10, 2, 4, &cal, nullptr), 0);
  // Ten 8-byte elements would need 80 bytes, but the existing buffer holds 40. The message number
  // equals the code kevr_obj_comp_ts returns for a size difference; the array and row cases below
  // match their comparison codes 1280 and 1289 in the same way.
  EXPECT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_INT, 0, 10, 2, 8, &cal, nullptr), -1);
  EXPECT_TRUE(reported(999, 1264));
  EXPECT_EQ(ts->size, 4);

  KEVR_ARRAY* arr = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&arr, 52, 0, 4, 40, nullptr), 0);
  clear_reports();
  EXPECT_EQ(kevr_obj_init_arr(&arr, 52, 0, 4, 80, nullptr), -1);
  EXPECT_TRUE(reported(999, 1280));
  EXPECT_EQ(arr->size, 40);
  kevr_obj_free_arr(&arr, 0);

  KEVR_ROW* row = nullptr;
  ASSERT_EQ(kevr_obj_init_row(&row, 50, 0, 16, nullptr), 0);
  clear_reports();
  EXPECT_EQ(kevr_obj_init_row(&row, 50, 0, 172, nullptr), -1);
  EXPECT_TRUE(reported(999, 1289));
  EXPECT_EQ(row->size, 16);
  kevr_obj_free_row(&row, 0);
}

TEST_F(SeriesTest, InitWithoutCalendarFails) {
  EXPECT_EQ(kevr_obj_init_ts(&ts, 1, 1, 10, 2, 4, nullptr, nullptr), -1);
  EXPECT_TRUE(reported(999, 1296));
  // A refused creation leaves the caller's pointer null, so there is no half-built series to
  // release.
  EXPECT_EQ(ts, nullptr);
}

TEST_F(SeriesTest, VerificationCodesInOrder) {
  ASSERT_EQ(kevr_obj_init_ts(&ts, 1, 1, 10, 2, 4, &cal, nullptr), 0);
  EXPECT_EQ(kevr_obj_verify_ts(ts, 1, 1, 10, 2), 0);
  // The calendar has 8 periods, more than the 5 asked for, and the series still passes. The period
  // check therefore has to use the series' own capacity of 10, not the requested one.
  EXPECT_EQ(kevr_obj_verify_ts(ts, 1, 1, 5, 2), 0);  // a larger series qualifies
  // Lambdas without captures convert to plain function pointers, so a table row can alter the
  // series, its calendar or both.
  struct Case {
    void (*spoil)(KEVR_TIMESERIES*, KEVR_CAL*);
    int code;
  } cases[] = {
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->objtype = 3; }, 1251},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->arrtype = 2; }, 1252},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->subtype = 2; }, 1253},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->maxarr = 9; }, 1254},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->caltype = 4; }, 1255},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->beg = 5; t->end = 4; }, 1256},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->beg = -1; }, 1256},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->end = 11; }, 1257},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->cal = nullptr; }, 1258},
      {[](KEVR_TIMESERIES*, KEVR_CAL* c) { c->ndays = 11; }, 1259},
      {[](KEVR_TIMESERIES* t, KEVR_CAL*) { t->objtype = 3; t->cal = nullptr; }, 1251},
  };
  // Each case starts from valid copies, with the series copy pointed at the calendar copy, so
  // damage from one row cannot reach the next or the fixture. The last row breaks two fields and
  // expects 1251, which shows that the earliest failing check decides the code.
  for (const Case& c : cases) {
    KEVR_TIMESERIES copy = *ts;
    KEVR_CAL calcopy = cal;
    copy.cal = &calcopy;
    c.spoil(&copy, &calcopy);
    EXPECT_EQ(kevr_obj_verify_ts(&copy, 1, 1, 10, 2), c.code);
  }
  // The struct copy shares its buffer with ts, so clearing the pointer here loses nothing: ts
  // still owns the memory and releases it.
  KEVR_TIMESERIES nodata = *ts;
  nodata.arr = nullptr;
  EXPECT_EQ(kevr_obj_verify_ts(&nodata, 1, 1, 10, 2), 1260);
  // Mismatches are told through the return value alone; the null series in the next call is what
  // produces a report.
  EXPECT_TRUE(nothing_reported());
  EXPECT_EQ(kevr_obj_verify_ts(nullptr, 1, 1, 10, 2), -1);
  EXPECT_TRUE(reported(4894, 1501));
}

TEST_F(SeriesTest, LayoutComparison) {
  // Both layouts carry a null buffer because the comparison looks at the descriptions and not at
  // the elements.
  KEVR_TIMESERIES a{2, 1, 1, 4, 10, 0, 0, 2, &cal, nullptr};
  KEVR_CAL longer = cal;
  longer.ndays = 20;
  KEVR_TIMESERIES b{2, 1, 1, 4, 30, 0, 0, 2, &longer, nullptr};
  EXPECT_EQ(kevr_obj_comp_ts(&a, &b), 0);  // larger target, more periods
  // The direction matters: the second series must be able to hold the first. Swapped, a capacity
  // of 10 faces 30, and that is found before the shorter calendar, which would give 1268.
  EXPECT_EQ(kevr_obj_comp_ts(&b, &a), 1265);
  struct Case {
    void (*spoil)(KEVR_TIMESERIES*);
    int code;
  } cases[] = {
      {[](KEVR_TIMESERIES* t) { t->objtype = 3; }, 1261},
      {[](KEVR_TIMESERIES* t) { t->arrtype = 2; }, 1262},
      {[](KEVR_TIMESERIES* t) { t->subtype = 2; }, 1263},
      {[](KEVR_TIMESERIES* t) { t->size = 8; }, 1264},
      {[](KEVR_TIMESERIES* t) { t->caltype = 6; }, 1266},
      {[](KEVR_TIMESERIES* t) { t->cal = nullptr; }, 1267},
  };
  for (const Case& c : cases) {
    KEVR_TIMESERIES t = b;
    c.spoil(&t);
    EXPECT_EQ(kevr_obj_comp_ts(&a, &t), c.code);
  }
  KEVR_TIMESERIES t = b;
  // A calendar with another calid gives the same code as a missing one, although its day count
  // matches.
  t.cal = &other;
  EXPECT_EQ(kevr_obj_comp_ts(&a, &t), 1267);
  KEVR_CAL shorter = cal;
  shorter.ndays = 3;
  t.cal = &shorter;
  EXPECT_EQ(kevr_obj_comp_ts(&a, &t), 1268);
}

TEST_F(SeriesTest, ReleaseBufferOnlyThenReinit) {
  ASSERT_EQ(kevr_obj_init_ts(&ts, 1, 1, 10, 2, 4, &cal, nullptr), 0);
  ts->beg = 1;
  ts->end = 3;
  // Flag 1 drops the buffer but keeps the structure. Capacity and range must return to 0 with it,
  // or the next init would take the series for one that still has room.
  ASSERT_EQ(kevr_obj_free_ts(&ts, 1), 0);
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->arr, nullptr);
  EXPECT_EQ(ts->maxarr, 0);
  EXPECT_EQ(ts->beg, 0);
  EXPECT_EQ(ts->end, 0);
  ASSERT_EQ(kevr_obj_init_ts(&ts, 1, 1, 12, 2, 4, &cal, nullptr), 0);
  EXPECT_NE(ts->arr, nullptr);
  EXPECT_EQ(ts->maxarr, 12);
  // Writing the last of the 12 slots lets a memory checker notice a buffer allocated too small.
  static_cast<float*>(ts->arr)[11] = 1.0f;
}

TEST_F(ObjTest, ReleaseArguments) {
  KEVR_TIMESERIES* nts = nullptr;
  KEVR_ARRAY* narr = nullptr;
  KEVR_ROW* nrow = nullptr;
  EXPECT_EQ(kevr_obj_free_ts(nullptr, 0), 0);
  EXPECT_EQ(kevr_obj_free_ts(&nts, 0), 0);
  // The flag 5 is not a valid one, yet the call succeeds: a null object is accepted before the
  // flag is looked at.
  EXPECT_EQ(kevr_obj_free_arr(&narr, 5), 0);
  EXPECT_EQ(kevr_obj_free_row(&nrow, 0), 0);
  EXPECT_TRUE(nothing_reported());

  KEVR_ARRAY* arr = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&arr, 2, 0, 4, 4, nullptr), 0);
  // The release reads the object type stored in the structure, not the pointer's static type, so
  // an array passed off as a row is refused and stays intact for the calls below.
  auto* as_row = reinterpret_cast<KEVR_ROW*>(arr);
  EXPECT_EQ(kevr_obj_free_row(&as_row, 0), -1);
  EXPECT_TRUE(reported(999, 1155));
  clear_reports();
  EXPECT_EQ(kevr_obj_free_arr(&arr, 2), -1);
  EXPECT_TRUE(reported(999, 1290));
  // A refused flag must not free anything; the buffer is still there for the proper release that
  // follows.
  ASSERT_NE(arr->arr, nullptr);
  ASSERT_EQ(kevr_obj_free_arr(&arr, 0), 0);
  EXPECT_EQ(arr, nullptr);

  // A row whose buffer is gone is still released whole with flag 0.
  KEVR_ROW* row = nullptr;
  ASSERT_EQ(kevr_obj_init_row(&row, 50, 0, 16, nullptr), 0);
  ASSERT_EQ(kevr_obj_free_row(&row, 1), 0);
  EXPECT_EQ(row->arr, nullptr);
  ASSERT_EQ(kevr_obj_free_row(&row, 0), 0);
  EXPECT_EQ(row, nullptr);
}

TEST_F(ObjTest, ArrayAndRowVerification) {
  KEVR_ARRAY* arr = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&arr, 52, 22, 5, 40, nullptr), 0);
  EXPECT_EQ(arr->objtype, 3);
  EXPECT_EQ(arr->num, 0);
  EXPECT_EQ(arr->reserved, 0);
  struct Case {
    int objtype, arrtype, subtype, maxarr, num, code;
  } cases[] = {
      {3, 52, 22, 5, 0, 0}, {1, 52, 22, 5, 0, 1271}, {3, 53, 22, 5, 0, 1272},
      {3, 52, 23, 5, 0, 1273}, {3, 52, 22, 4, 0, 1274}, {3, 52, 22, 5, 6, 1275},
  };
  // The expected layout is type 52, subtype 22, capacity 5. Each row after the first departs from
  // it in one field, for example a count of 6 in 5 slots for 1275.
  for (const Case& c : cases) {
    KEVR_ARRAY copy = *arr;
    copy.objtype = c.objtype;
    copy.arrtype = c.arrtype;
    copy.subtype = c.subtype;
    copy.maxarr = c.maxarr;
    copy.num = c.num;
    EXPECT_EQ(kevr_obj_verify_arr(&copy, 52, 22, 5), c.code);
  }
  KEVR_ARRAY copy = *arr;
  copy.arr = nullptr;
  EXPECT_EQ(kevr_obj_verify_arr(&copy, 52, 22, 5), 1276);
  EXPECT_EQ(kevr_obj_verify_arr(nullptr, 52, 22, 5), -1);
  EXPECT_TRUE(reported(4895, 1276));

  // Array layouts must match exactly, capacity included.
  KEVR_ARRAY other = *arr;
  EXPECT_EQ(kevr_obj_comp_arr(arr, &other), 0);
  // Unlike a series, a larger array is no acceptable target: 5 against 6 fails in both directions.
  other.maxarr = 6;
  EXPECT_EQ(kevr_obj_comp_arr(arr, &other), 1281);
  EXPECT_EQ(kevr_obj_comp_arr(&other, arr), 1281);
  other = *arr;
  other.size = 44;
  EXPECT_EQ(kevr_obj_comp_arr(arr, &other), 1280);
  kevr_obj_free_arr(&arr, 0);

  KEVR_ROW* row = nullptr;
  const unsigned char rec[6] = {1, 2, 3, 4, 5, 6};
  // Init copies the given record into the row's own buffer, 6 bytes here, so rec may be constant
  // and local.
  ASSERT_EQ(kevr_obj_init_row(&row, 50, 0, 6, rec), 0);
  EXPECT_EQ(std::memcmp(row->arr, rec, 6), 0);
  EXPECT_EQ(kevr_obj_verify_row(row, 50, 0), 0);
  EXPECT_EQ(kevr_obj_verify_row(row, 51, 0), 1283);
  EXPECT_EQ(kevr_obj_verify_row(row, 50, 1), 1284);
  KEVR_ROW r2 = *row;
  r2.size = 7;
  EXPECT_EQ(kevr_obj_comp_row(row, &r2), 1289);
  r2.arr = nullptr;
  EXPECT_EQ(kevr_obj_verify_row(&r2, 50, 0), 1285);
  EXPECT_EQ(kevr_obj_verify_row(nullptr, 50, 0), -1);
  EXPECT_TRUE(reported(4896, 1332));
  kevr_obj_free_row(&row, 0);
}

TEST_F(ObjTest, InsertAndDeleteElements) {
  KEVR_ARRAY* arr = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&arr, 2, 0, 4, 4, nullptr), 0);
  auto* v = static_cast<int*>(arr->arr);
  // Position 0 is refused while the count is 0, so the first elements have to be stored directly
  // and counted by hand, as done below.
  EXPECT_EQ(kevr_obj_arr_ins_elem(arr, 0), -1);  // empty: no insertion
  EXPECT_TRUE(reported(1114, 1296));
  v[0] = 10;
  v[1] = 20;
  v[2] = 30;
  arr->num = 3;
  // Insertion opens a zeroed gap and raises the count: 10, 20, 30 becomes 0, 10, 20, 30. The
  // caller then fills the gap. The buffer is not reallocated, so v stays valid.
  ASSERT_EQ(kevr_obj_arr_ins_elem(arr, 0), 0);
  EXPECT_EQ(arr->num, 4);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 10);
  EXPECT_EQ(v[2], 20);
  EXPECT_EQ(v[3], 30);
  clear_reports();
  // Four elements now fill the capacity of 4. A full array has its own location, 1275, apart from
  // 1114 for a bad position.
  EXPECT_EQ(kevr_obj_arr_ins_elem(arr, 1), -1);
  EXPECT_TRUE(reported(1275, 1296));

  // Elements behind the position move down by one: 0, 10, 20, 30 becomes 0, 20, 30 with a stale 30
  // in slot 3. Readers must go by the count.
  ASSERT_EQ(kevr_obj_arr_del_elem(arr, 1), 0);
  EXPECT_EQ(arr->num, 3);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 20);
  EXPECT_EQ(v[2], 30);
  EXPECT_EQ(v[3], 30);  // the vacated slot keeps its bytes
  ASSERT_EQ(kevr_obj_arr_del_elem(arr, 2), 0);  // the last: only the count
  EXPECT_EQ(arr->num, 2);
  EXPECT_EQ(v[2], 30);
  clear_reports();
  // With two elements left the valid positions are 0 and 1, so 2 is refused even though slot 2
  // still holds a value.
  EXPECT_EQ(kevr_obj_arr_del_elem(arr, 2), -1);
  EXPECT_TRUE(reported(1114, 1296));
  clear_reports();
  EXPECT_EQ(kevr_obj_arr_del_elem(nullptr, 0), -1);
  EXPECT_TRUE(reported(999, 1296));
  kevr_obj_free_arr(&arr, 0);
}

// Message 1296 is reported with the routine's name alone and, for a bad
// position, with the position before the name: both must reach the text.
TEST_F(ObjTest, BadArgumentReportsNameTheRoutine) {
  KEVR_ARRAY* arr = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&arr, 2, 0, 4, 4, nullptr), 0);
  arr->num = 2;
  KEVR_TIMESERIES* ts = nullptr;
  struct Case {
    const char* routine;
    const char* position;  // null: no position in the report
    int (*call)(KEVR_ARRAY*, KEVR_TIMESERIES**);
  };
  const Case cases[] = {
      {"kevr_obj_arr_ins_elem", "7", [](KEVR_ARRAY* a, KEVR_TIMESERIES**) { return kevr_obj_arr_ins_elem(a, 7); }},
      {"kevr_obj_arr_del_elem", "-3", [](KEVR_ARRAY* a, KEVR_TIMESERIES**) { return kevr_obj_arr_del_elem(a, -3); }},
      {"kevr_obj_init_ts", nullptr,
       [](KEVR_ARRAY*, KEVR_TIMESERIES** t) { return kevr_obj_init_ts(t, 1, 1, 4, 2, 4, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    // Reports accumulate, so text left by the previous routine could otherwise satisfy the
    // searches below.
    clear_reports();
    EXPECT_EQ(c.call(arr, &ts), -1);
    const std::string text = err_msg;
    EXPECT_NE(text.find(" 1296 "), std::string::npos) << text;
    EXPECT_NE(text.find(c.routine), std::string::npos) << text;
    if (c.position != nullptr) {
      // The blanks on both sides keep a position such as 7 from matching a digit inside a location
      // or message number.
      EXPECT_NE(text.find(std::string(" ") + c.position + " "), std::string::npos) << text;
    }
  }
  EXPECT_EQ(ts, nullptr);
  kevr_obj_free_arr(&arr, 0);
}

int calls = 0;
// The index holds pointers to elements, so the sort passes pointers to those pointers and two
// dereferences are needed. Comparing instead of subtracting avoids integer overflow.
int by_value(const void* a, const void* b) {
  ++calls;
  const int x = **static_cast<const int* const*>(a);
  const int y = **static_cast<const int* const*>(b);
  return (x > y) - (x < y);
}

TEST_F(ObjTest, SortedIndex) {
  KEVR_ARRAY* src = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&src, 52, 3, 6, 4, nullptr), 0);
  const int values[] = {40, 10, 30, 20};
  std::memcpy(src->arr, values, sizeof values);
  src->num = 4;
  KEVR_ARRAY* idx = nullptr;
  ASSERT_EQ(kevr_obj_init_arridx(&idx, src, by_value), 0);
  // The index type is 800000 plus the source type, here 52, which keeps an index from verifying as
  // an array of the records themselves.
  EXPECT_EQ(idx->arrtype, 800052);
  EXPECT_EQ(idx->subtype, 0);
  EXPECT_EQ(idx->size, int(sizeof(void*)));
  // One slot more than the source's 6. The additional last slot, number 6, holds the pointer to
  // the source array and is not counted in num.
  EXPECT_EQ(idx->maxarr, 7);
  EXPECT_EQ(idx->num, 4);
  auto** p = static_cast<int**>(idx->arr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*p[i], 10 * (i + 1));
  // Entries point into the source buffer, where 10 sits at position 1. The source must therefore
  // outlive the index and keep its buffer.
  EXPECT_EQ(p[0], static_cast<int*>(src->arr) + 1);
  EXPECT_EQ(reinterpret_cast<KEVR_ARRAY*>(p[6]), src);

  // Rebuilt over one element: the old index is released, nothing is sorted.
  src->num = 1;
  calls = 0;
  // The previous index is released here, so p must not be used from this point on.
  ASSERT_EQ(kevr_obj_init_arridx(&idx, src, by_value), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(idx->num, 1);
  src->num = 0;
  ASSERT_EQ(kevr_obj_init_arridx(&idx, src, by_value), 0);
  EXPECT_EQ(idx->num, 0);
  // The pointer back to the source is stored even when there are no elements to index.
  EXPECT_EQ(static_cast<void**>(idx->arr)[6], src);
  EXPECT_EQ(kevr_obj_init_arridx(&idx, nullptr, by_value), -1);
  EXPECT_EQ(kevr_obj_init_arridx(&idx, src, nullptr), -1);
  kevr_obj_free_arr(&idx, 0);
  kevr_obj_free_arr(&src, 0);
}

// The list is released whole: nodes, object structures and element buffers
// (the sanitizer build reports anything left behind).
TEST_F(ObjTest, ReleaseAnObjectList) {
  KEVR_CAL cal{};
  cal.objtype = 1;
  std::vector<KEVR_OBJ_ELEM*> nodes;
  // The kinds equal the object types of series, array and row, and tell the release how to treat
  // obj.
  for (int kind : {2, 3, 5}) {
    auto* n = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
    n->kind = kind;
    if (kind == 2) {
      KEVR_TIMESERIES* t = nullptr;
      // The calendar lives on the stack, so releasing the list must leave it alone and free just
      // the series and its buffer.
      kevr_obj_init_ts(&t, 1, 1, 10, 2, 4, &cal, nullptr);
      n->obj = t;
    } else if (kind == 3) {
      KEVR_ARRAY* a = nullptr;
      kevr_obj_init_arr(&a, 2, 0, 10, 4, nullptr);
      n->obj = a;
    } else {
      KEVR_ROW* r = nullptr;
      kevr_obj_init_row(&r, 50, 0, 172, nullptr);
      n->obj = r;
    }
    // The first node's prev points to itself rather than being null; next stays null on the last
    // node through calloc.
    n->prev = nodes.empty() ? n : nodes.back();
    if (!nodes.empty()) nodes.back()->next = n;
    nodes.push_back(n);
  }
  // The nodes come from calloc because the release frees them too. The pointers kept in the vector
  // dangle afterwards.
  EXPECT_EQ(kevr_obj_free(nodes[0]), 0);
  EXPECT_EQ(kevr_obj_free(nullptr), 0);
}

}  // namespace
