// Missing values, clear flags and the single-element helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kevr.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_rootio.h"
#include "objdata_fixture.h"

namespace {

// Copies the host-order bytes of a value, so one table can hold floats, ints and doubles. The
// literal's type sets the length: 0.0f gives four bytes, 0.0 gives eight, and it must match the
// row's arrtype.
template <class T>
std::vector<unsigned char> bytes_of(T v) {
  std::vector<unsigned char> b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

// One row of the table: expect is 1 for missing, 0 for a real value and -1 for a type the test
// refuses; what is printed when the row fails.
struct MissingCase {
  int arrtype, subtype;
  std::vector<unsigned char> value;
  int expect;
  const char* what;
};

TEST(Missing, TableOfValues) {
  // A NaN made with its own payload, meant to differ from the bit pattern clearing writes, so the
  // row using it requires NaNs in general to count as missing.
  const double nan_other = std::nan("1");
  const MissingCase cases[] = {
      {1, 1, bytes_of(0.0f), 1, "float price 0"},
      {1, 17, bytes_of(-12.5f), 0, "float adjusted price"},
      {1, 2, bytes_of(-88.0f), 1, "float return -88"},
      {1, 2, bytes_of(-1.0f), 0, "float return -1 is a value"},
      {1, 18, bytes_of(-88.0f), 0, "excess return never missing"},
      {1, 11, bytes_of(0.0001f), 0, "float 0.0001 written by clearing is not missing"},
      {1, 11, bytes_of(0.0002f), 1, "item code 0.0002"},
      {1, 50, bytes_of(0.0008f), 1, "item code 0.0008"},
      {1, 12, bytes_of(0.0009f), 0, "above the code range"},
      {1, 48, bytes_of(1.0f), 0, "factor never missing"},
      {1, 99, bytes_of(0.0f), 0, "float subtype without a rule"},
      {2, 0, bytes_of(int32_t{0}), 1, "int 0"},
      {2, 7, bytes_of(int32_t{-99}), 1, "int -99"},
      {2, 7, bytes_of(int32_t{-98}), 0, "int -98"},
      {2, 6, bytes_of(int32_t{-1}), 1, "int volume negative"},
      {2, 6, bytes_of(int32_t{0}), 0, "int volume 0"},
      {2, 16, bytes_of(int32_t{-99}), 0, "adjusted volume: clearing value not missing"},
      {2, 92, bytes_of(int32_t{0}), 0, "subtype 92 never missing"},
      {4, 0, bytes_of(0.0), 1, "double 0"},
      {4, 5, bytes_of(-88.0), 1, "double wret -88"},
      {4, 5, bytes_of(-44.0), 1, "double wret -44"},
      {4, 5, bytes_of(0.0), 0, "double wret 0 (its clearing value)"},
      {4, 5, bytes_of(-88.5), 0, "double wret -88.5"},
      {4, 6, bytes_of(-0.5), 1, "double volume below 0"},
      {4, 87, bytes_of(nan_other), 1, "any NaN"},
      {4, 87, bytes_of(1.0), 0, "double 87 value"},
      {5, 0, {0, 'a'}, 1, "empty text"},
      {5, 0, {'a', 0}, 0, "text"},
      {6, 0, {' '}, 1, "blank char"},
      {6, 0, {'x'}, 0, "char"},
      {3, 0, bytes_of(int16_t{0}), -1, "short refused"},
      {50, 0, std::vector<unsigned char>(172), -1, "record refused"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kevr_util_is_missing(c.value.data(), c.arrtype, c.subtype), c.expect) << c.what;
  EXPECT_EQ(kevr_util_is_missing(nullptr, 1, 1), -1);
}

// What clearing writes must agree with the missing test, except for the
// documented pairs.
TEST(Missing, ClearElemAgainstTest) {
  // Here missing is the answer expected after clearing. The zeros mark pairs whose clearing value
  // reads back as a real value: 4/5, for instance, is cleared to 0.0, while its missing codes
  // include -44 and -88.
  struct C {
    int arrtype, subtype, missing;
  } cases[] = {{1, 1, 1}, {1, 2, 1},  {1, 11, 0}, {2, 0, 1},  {2, 6, 1},
               {2, 16, 0}, {4, 5, 0}, {4, 6, 1},  {4, 87, 1}, {5, 0, 1}, {6, 0, 1}};
  for (const auto& c : cases) {
    unsigned char buf[8];
    // The 0x55 pattern reads as a non-missing value, so a clear that wrote nothing could not pass
    // as a missing element. Eight bytes hold the widest element used, a double.
    std::memset(buf, 0x55, sizeof buf);
    ASSERT_EQ(kevr_util_clear_elem(buf, c.arrtype, c.subtype), 0) << c.arrtype << "/" << c.subtype;
    EXPECT_EQ(kevr_util_is_missing(buf, c.arrtype, c.subtype), c.missing)
        << c.arrtype << "/" << c.subtype;
  }
  uint64_t bits;
  double d;
  kevr_util_clear_elem(&d, 4, 87);
  // A NaN compares unequal even to itself, so the exact pattern is checked through its bits: sign
  // clear, every other bit set.
  std::memcpy(&bits, &d, 8);
  EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
  float f;
  kevr_util_clear_elem(&f, 1, 13);
  EXPECT_EQ(f, 0.0001f);
  // The nearest float to 0.0001 is slightly smaller, about 0.0000999999975, so a comparison in
  // double places the clearing value below 0.0001. This fits the table row where 0.0001f is not
  // missing.
  EXPECT_LT(static_cast<double>(f), 0.0001);
}

TEST(Missing, ClearElemRefusals) {
  unsigned char buf[8] = {};
  // Reports accumulate across calls, so they are emptied first; otherwise an earlier report with
  // the same numbers could satisfy the checks.
  objdata::clear_reports();
  EXPECT_EQ(kevr_util_clear_elem(nullptr, 1, 1), -1);
  EXPECT_TRUE(objdata::reported(999, 2050));
  EXPECT_EQ(kevr_util_clear_elem(buf, 1, 99), -1);   // subtype without a rule
  EXPECT_TRUE(objdata::reported(999, 2071));
  objdata::clear_reports();
  EXPECT_EQ(kevr_util_clear_elem(buf, 3, 0), -1);    // short
  EXPECT_TRUE(objdata::reported(999, 2061));
  EXPECT_EQ(kevr_util_clear_elem(buf, 60, 0), -1);   // no such record type
  EXPECT_EQ(kevr_util_clear_elem(buf, 308, 0), -1);
}

TEST(Missing, RecordTemplates) {
  // The buffer is longer than the largest template tested, 4144 bytes, and is refilled with 0xAA
  // before each type. Bytes a template skips or should not reach therefore remain visible, and no
  // earlier template can hide them.
  std::vector<unsigned char> r(4200, 0xAA);
  ASSERT_EQ(kevr_util_clear_elem(r.data(), 50, 0), 0);
  EXPECT_EQ(r[127], 0);
  for (int i = 128; i < 140; ++i) EXPECT_EQ(r[i], ' ');
  EXPECT_EQ(r[171], 0);
  EXPECT_EQ(r[172], 0xAA);  // beyond the template

  std::fill(r.begin(), r.end(), 0xAA);
  // This template has a gap: bytes 140 to 143 keep the caller's contents while bytes on both sides
  // are written, so a copy of the whole 4144-byte image would fail here.
  ASSERT_EQ(kevr_util_clear_elem(r.data(), 58, 0), 0);
  EXPECT_EQ(r[139], 0);
  for (int i = 140; i < 144; ++i) EXPECT_EQ(r[i], 0xAA) << i;  // left alone
  EXPECT_EQ(r[4143], 0);
  EXPECT_EQ(r[4144], 0xAA);

  std::fill(r.begin(), r.end(), 0xAA);
  // Codes inside a record follow the single-element rule: the float at 124 gets 0.0001f, as for
  // subtype 13. The fields at 136 and 212 are two blanks followed by two zero bytes.
  ASSERT_EQ(kevr_util_clear_elem(r.data(), 104, 0), 0);
  float f;
  std::memcpy(&f, r.data() + 124, 4);
  EXPECT_EQ(f, 0.0001f);
  EXPECT_EQ(r[128], 0);
  const unsigned char pair[4] = {' ', ' ', 0, 0};
  EXPECT_EQ(std::memcmp(r.data() + 136, pair, 4), 0);
  EXPECT_EQ(std::memcmp(r.data() + 212, pair, 4), 0);

  std::fill(r.begin(), r.end(), 0xAA);
  ASSERT_EQ(kevr_util_clear_elem(r.data(), 103, 0), 0);
  EXPECT_EQ(r[27], 0);
  EXPECT_EQ(r[28], 0);
  EXPECT_EQ(r[29], 0xAA);  // rest of the text field stays
  EXPECT_EQ(r[308], 0);
  EXPECT_EQ(r[309], 0xAA);

  std::fill(r.begin(), r.end(), 0xAA);
  ASSERT_EQ(kevr_util_clear_elem(r.data(), 341, 0), 0);
  int32_t i;
  std::memcpy(&i, r.data(), 4);
  EXPECT_EQ(i, -99);

  std::fill(r.begin(), r.end(), 0xAA);
  ASSERT_EQ(kevr_util_clear_elem(r.data(), 311, 0), 0);
  double d;
  std::memcpy(&d, r.data() + 16, 8);
  EXPECT_TRUE(std::isnan(d));
  EXPECT_EQ(r[7], 0);
}

// A float array descriptor over its own storage. Slots start at 7, which marks those a clear left
// alone. Don't copy an Arr: the copy's a.arr would still point into the first object's vector.
struct Arr {
  KEVR_ARRAY a{};
  std::vector<float> data;
  Arr(int maxarr, int num, int subtype = 1) : data(static_cast<size_t>(maxarr), 7.0f) {
    a.objtype = KEVR_OBJ_ARR;
    a.arrtype = KEVR_ELEM_FLOAT;
    a.subtype = subtype;
    a.size = 4;
    a.maxarr = maxarr;
    a.num = num;
    // With maxarr 0 the data pointer is explicitly null, which gives the refusal tests an array
    // without a data part.
    a.arr = maxarr ? data.data() : nullptr;
  }
};

TEST(Clear, ArrayFlags) {
  {  // RANGE on a full array overwrites the template slot, which is the last element
    Arr x(4, 4, 2);
    ASSERT_EQ(kevr_util_clear_arr(&x.a, KEVR_CLEAR_RANGE), 0);
    EXPECT_EQ(x.a.num, 4);
    for (float v : x.data) EXPECT_EQ(v, -88.0f);
  }
  {  // RANGE on a partly used array leaves the unused slots alone
    // With num 2 of 5 slots, indexes 0 and 1 are cleared and so is index 4, the template slot at
    // maxarr - 1; indexes 2 and 3 keep their 7.
    Arr x(5, 2, 2);
    ASSERT_EQ(kevr_util_clear_arr(&x.a, KEVR_CLEAR_RANGE), 0);
    EXPECT_EQ(x.data, (std::vector<float>{-88, -88, 7, 7, -88}));
  }
  {  // SET replaces only the template slot
    Arr x(3, 3, 2);
    ASSERT_EQ(kevr_util_clear_arr(&x.a, KEVR_CLEAR_SET), 0);
    EXPECT_EQ(x.data, (std::vector<float>{7, 7, -88}));
  }
  {  // LOADED on an empty array touches nothing, not even the template
    Arr x(3, 0, 2);
    ASSERT_EQ(kevr_util_clear_arr(&x.a, KEVR_CLEAR_LOADED), 0);
    EXPECT_EQ(x.data, (std::vector<float>{7, 7, 7}));
  }
  {  // ALL on an empty array rewrites every slot; large arrays fill by doubling
    Arr x(1000, 0, 2);
    ASSERT_EQ(kevr_util_clear_arr(&x.a, KEVR_CLEAR_ALL), 0);
    // ASSERT rather than EXPECT stops at the first wrong slot instead of reporting up to a
    // thousand failures.
    for (float v : x.data) ASSERT_EQ(v, -88.0f);
  }
  {
    // INIT only resets the count, here from 2 to 0; the old elements and the template slot keep
    // their bytes.
    Arr x(3, 2);
    ASSERT_EQ(kevr_util_clear_arr(&x.a, KEVR_CLEAR_INIT), 0);
    EXPECT_EQ(x.a.num, 0);
    EXPECT_EQ(x.data, (std::vector<float>{7, 7, 7}));
  }
}

TEST(Clear, RefusalsAndNullObjects) {
  // The valid flags run from 1 to 5, so 0 and 6 are the nearest values outside. A bad flag is
  // refused even for a null object, whereas a null object with a valid flag succeeds as nothing to
  // do.
  for (int flag : {0, 6}) {
    EXPECT_EQ(kevr_util_clear_arr(nullptr, flag), -1);
    EXPECT_EQ(kevr_util_clear_ts(nullptr, flag), -1);
    EXPECT_EQ(kevr_util_clear_row(nullptr, flag), -1);
  }
  EXPECT_EQ(kevr_util_clear_arr(nullptr, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(kevr_util_clear_ts(nullptr, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(kevr_util_clear_row(nullptr, KEVR_CLEAR_ALL), 0);

  // Null data is an error only when the object claims contents: num 2 is refused, num 0 succeeds.
  Arr nodata(0, 2);
  EXPECT_EQ(kevr_util_clear_arr(&nodata.a, KEVR_CLEAR_ALL), -1);
  nodata.a.num = 0;
  EXPECT_EQ(kevr_util_clear_arr(&nodata.a, KEVR_CLEAR_ALL), 0);

  // For a series, end decides whether there is a range. With end 0 it counts as empty even though
  // beg is 3, so null data is accepted; end 5 claims data and is refused.
  KEVR_TIMESERIES ts{};
  ts.beg = 3;
  ts.end = 0;
  EXPECT_EQ(kevr_util_clear_ts(&ts, KEVR_CLEAR_ALL), 0);
  ts.end = 5;
  EXPECT_EQ(kevr_util_clear_ts(&ts, KEVR_CLEAR_ALL), -1);

  KEVR_ROW row{};
  for (int flag = 1; flag <= 5; ++flag) EXPECT_EQ(kevr_util_clear_row(&row, flag), 0);
  row.size = 4;
  EXPECT_EQ(kevr_util_clear_row(&row, KEVR_CLEAR_ALL), -1);

  // A data part with no slot: nothing is written.
  float one = 3.0f;
  // With maxarr 0 the usual template index, maxarr - 1, would fall before the data, so a non-null
  // pointer alone must not lead to a write.
  Arr empty(0, 0);
  empty.a.arr = &one;
  EXPECT_EQ(kevr_util_clear_arr(&empty.a, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(one, 3.0f);

  // A record template larger than the element is refused, not written past it.
  std::vector<unsigned char> small(160 + 8, 0xAA);
  // Type 58 needs 4144 bytes but the row's size says 160. The size must be checked before the
  // first write, which is why byte 0 must still be 0xAA.
  KEVR_ROW r{KEVR_OBJ_ROW, 58, 0, 160, small.data()};
  EXPECT_EQ(kevr_util_clear_row(&r, KEVR_CLEAR_ALL), -1);
  EXPECT_EQ(small[0], 0xAA);
}

TEST(Clear, SeriesFlags) {
  std::vector<int32_t> data(8, 5);
  KEVR_TIMESERIES ts{};
  ts.objtype = KEVR_OBJ_TS;
  ts.arrtype = KEVR_ELEM_INT;
  ts.subtype = 6;
  ts.size = 4;
  ts.maxarr = 8;
  // Both ends of the range are inclusive: 2 to 4 clears three slots. The fourth -99 is in slot 0,
  // where a series keeps its template, unlike an array, which uses its last slot.
  ts.beg = 2;
  ts.end = 4;
  ts.arr = data.data();
  ASSERT_EQ(kevr_util_clear_ts(&ts, KEVR_CLEAR_RANGE), 0);
  EXPECT_EQ(data, (std::vector<int32_t>{-99, 5, -99, -99, -99, 5, 5, 5}));
  EXPECT_EQ(ts.beg, 2);

  // Zero in both fields means no range, so LOADED changes nothing, slot 0 included.
  ts.beg = ts.end = 0;
  data.assign(8, 5);
  ASSERT_EQ(kevr_util_clear_ts(&ts, KEVR_CLEAR_LOADED), 0);
  EXPECT_EQ(data, std::vector<int32_t>(8, 5));

  // ALL ignores the range when writing, fills the eight slots and then resets beg and end to 0,
  // while RANGE above left beg as it was.
  ts.beg = 1;
  ts.end = 2;
  ASSERT_EQ(kevr_util_clear_ts(&ts, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(data, std::vector<int32_t>(8, -99));
  EXPECT_EQ(ts.beg, 0);
  EXPECT_EQ(ts.end, 0);

  // A range beyond the data part stops at its last slot.
  data.assign(8, 5);
  ts.beg = 6;
  ts.end = 40;
  ASSERT_EQ(kevr_util_clear_ts(&ts, KEVR_CLEAR_RANGE), 0);
  EXPECT_EQ(data, (std::vector<int32_t>{-99, 5, 5, 5, 5, 5, -99, -99}));
}

// The callback receives only the slot address, so it counts through this global; a test must reset
// it before use.
int fill_calls = 0;
int fill_seven(void* slot) {
  ++fill_calls;
  int32_t v = 7;
  std::memcpy(slot, &v, 4);
  return -1;  // ignored
}

// The callback runs once, for the template slot, and its result is copied to the other slots. That
// lets a type unknown to the library be cleared, while the plain call at the end refuses the same
// array.
TEST(Clear, UserFill) {
  std::vector<int32_t> data(4, 0);
  KEVR_ARRAY a{KEVR_OBJ_ARR, 999, 0, 4, 4, 2, 0, data.data()};  // a type without a template
  fill_calls = 0;
  ASSERT_EQ(kevr_util_clear_arr_user(&a, fill_seven, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(fill_calls, 1);
  EXPECT_EQ(data, std::vector<int32_t>(4, 7));
  EXPECT_EQ(a.num, 0);
  EXPECT_EQ(kevr_util_clear_arr(&a, KEVR_CLEAR_ALL), -1);
}

// Copies an element from source to destination, dropping the sign for price subtypes 1 and 17:
// -12.5 becomes 12.5. Subtype 2 keeps its sign, since a negative return is a real value, and a
// record is copied unchanged.
TEST(Missing, PreElem) {
  float src = -12.5f, dst = 0;
  ASSERT_EQ(kevr_util_pre_elem(&dst, &src, 1, 1), 0);
  EXPECT_EQ(dst, 12.5f);
  ASSERT_EQ(kevr_util_pre_elem(&dst, &src, 1, 17), 0);
  EXPECT_EQ(dst, 12.5f);
  ASSERT_EQ(kevr_util_pre_elem(&dst, &src, 1, 2), 0);
  EXPECT_EQ(dst, -12.5f);
  std::vector<unsigned char> a(172, 3), b(172, 0);
  ASSERT_EQ(kevr_util_pre_elem(b.data(), a.data(), 50, 0), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(kevr_util_pre_elem(b.data(), a.data(), 6, 0), -1);
}

// Each record ends the day before the next begins: 19990301 gives 19990228 and 19990310 gives
// 19990309. The last has no successor and uses the given date. The arguments 0 and 4 are the byte
// offsets of beg and end.
TEST(Missing, ResetEndDates) {
  struct Rec {
    int32_t beg, end, other;
  };
  std::vector<Rec> recs = {{19990105, 0, 1}, {19990301, 0, 2}, {19990310, 0, 3}};
  KEVR_ARRAY a{KEVR_OBJ_ARR, 53, 0, sizeof(Rec), 3, 3, 0, recs.data()};
  ASSERT_EQ(kevr_util_reset_enddts(&a, 19990305, 0, 4), 0);
  EXPECT_EQ(recs[0].end, 19990228);
  EXPECT_EQ(recs[1].end, 19990309);
  EXPECT_EQ(recs[2].end, 19990310);  // the later of the given date and its begin date
  // With num 1, record 0 becomes the last one, so its earlier end of 19990228 is replaced by the
  // given date.
  a.num = 1;
  ASSERT_EQ(kevr_util_reset_enddts(&a, 20001231, 0, 4), 0);
  EXPECT_EQ(recs[0].end, 20001231);
  a.num = 0;
  EXPECT_EQ(kevr_util_reset_enddts(&a, 0, 0, 4), 0);
  EXPECT_EQ(kevr_util_reset_enddts(nullptr, 0, 0, 4), -1);
  a.num = 3;
  // Rec is 12 bytes long, so an end field at offset 12 would start just past the record.
  EXPECT_EQ(kevr_util_reset_enddts(&a, 0, 0, 12), -1);  // offset outside the record
}

}  // namespace
