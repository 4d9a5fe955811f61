// Modules, object lists and records by key: the growth rules, space given
// back and reused through the free-space list, the read results, and the
// empty-series rule of old roots.
#include "rootio_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_free.h"
#include "storage/kevr_storage.h"

namespace {

constexpr int kCal = 100;
constexpr int kDays = 100;

class RecordTest : public RootioTest {
 protected:
  int n = -1;

  // A new root open for writing with a 100-period calendar and module 0:
  // a row, an int array of 50 and a float series over the calendar.
  void make_root(int growmode, int growsize, const char* create_date = nullptr) {
    ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
    n = kevr_openroot(dir.c_str(), "RW");
    ASSERT_GE(n, 0) << err_msg;
    if (create_date) std::snprintf(root(n)->create_date, 26, "%s", create_date);
    add_calendar(n, kCal, kDays);
    KEVR_MODULE* m = new_module(1, "rec_mod_1.bin",
                                chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1), elem(KEVR_OBJ_ARR, 2, 2, 4, 50),
                                       elem(KEVR_OBJ_TS, 3, 1, 4, kDays + 1, kCal)}));
    m->growmode = growmode;
    m->growsize = growsize;
    ASSERT_EQ(kevr_insmod(n, m), 0) << err_msg;
    open_for_writing(0);
  }
  // Adds module 1 with the objects `objs` and opens it for writing; the
  // lists of both modules in l0 and l1.
  void second_module(KEVR_OBJ_ELEM* objs, KEVR_OBJ_ELEM** l0, KEVR_OBJ_ELEM** l1) {
    ASSERT_EQ(kevr_insmod(n, new_module(2, "rec_mod_2.bin", objs)), 1) << err_msg;
    open_for_writing(1);
    ASSERT_EQ(kevr_allocmod(n, 0, l0), 0);
    ASSERT_EQ(kevr_allocmod(n, 1, l1), 0);
  }
  void open_for_writing(int modnum) {
    ASSERT_EQ(kevr_openmod(n, modnum, 0), 0) << err_msg;
    mod(n, modnum)->status = KEVR_SET_RW;  // as a set opened for writing does
  }
  void reopen() {
    ASSERT_EQ(kevr_closemod(n, 0), 0) << err_msg;
    ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
    n = kevr_openroot(dir.c_str(), "RW");
    ASSERT_GE(n, 0) << err_msg;
    open_for_writing(0);
  }

  static KEVR_ROW* row(KEVR_OBJ_ELEM* l) { return static_cast<KEVR_ROW*>(l->obj); }
  static KEVR_ARRAY* arr(KEVR_OBJ_ELEM* l) { return static_cast<KEVR_ARRAY*>(l->next->obj); }
  static KEVR_TIMESERIES* ts(KEVR_OBJ_ELEM* l) { return static_cast<KEVR_TIMESERIES*>(l->next->next->obj); }

  // Fills a list: row value v, `num` array ints v+i, series beg..end of v+p.
  static void fill(KEVR_OBJ_ELEM* l, int v, int num, int beg, int end) {
    *static_cast<int32_t*>(row(l)->arr) = v;
    arr(l)->num = num;
    for (int i = 0; i < num; ++i) static_cast<int32_t*>(arr(l)->arr)[i] = v + i;
    ts(l)->beg = beg;
    ts(l)->end = end;
    for (int p = beg; p <= end && end > 0; ++p) static_cast<float*>(ts(l)->arr)[p] = float(v + p);
  }
  static void expect_filled(KEVR_OBJ_ELEM* l, int v, int num, int beg, int end) {
    EXPECT_EQ(*static_cast<int32_t*>(row(l)->arr), v);
    ASSERT_EQ(arr(l)->num, num);
    for (int i = 0; i < num; ++i) EXPECT_EQ(static_cast<int32_t*>(arr(l)->arr)[i], v + i);
    EXPECT_EQ(ts(l)->beg, beg);
    EXPECT_EQ(ts(l)->end, end);
    for (int p = beg; p <= end && end > 0; ++p) EXPECT_EQ(static_cast<float*>(ts(l)->arr)[p], float(v + p));
  }
  // The stored header {key, usedlen, alloclen} at off, read back from the file.
  std::vector<int32_t> header_at(int off) {
    EXPECT_GE(kevr_buf_flush(&mod(n, 0)->buf), 0);
    const Bytes f = read_file("rec_mod_1.bin");
    if (f.size() < size_t(off) + 12) return {};
    return {be32(f, size_t(off)), be32(f, size_t(off) + 4), be32(f, size_t(off) + 8)};
  }
  int offset_of(int key) {
    int addr = -1;
    EXPECT_EQ(kevr_index_find(n, 0, key, &addr), key);
    return kevr_addr_read(n, 0, key, addr);
  }
};

// A 400-byte record: 12 + row 8 + array 4 + 42 * 4 + series 8 + 50 * 4.
TEST_F(RecordTest, GrowthRoomByMode) {
  struct Case {
    const char* what;
    int growmode, growsize, beg, end;
    int alloclen;
  } cases[] = {
      {"factor from a negative growsize", 2, -150, 51, 100, 800},
      {"four bytes per growsize", 2, 10, 51, 100, 440},
      {"no room when a series ends early", 2, 10, 41, 90, 400},
      {"growth on insert", 3, 10, 51, 100, 440},
      {"no growth on insert in rewrite mode", 4, 10, 51, 100, 400},
      {"-50 gives factor 0", 2, -50, 51, 100, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_root(c.growmode, c.growsize);
    KEVR_OBJ_ELEM* l = nullptr;
    ASSERT_EQ(kevr_allocmod(n, 0, &l), 0) << err_msg;
    fill(l, 1000, 42, c.beg, c.end);
    ASSERT_EQ(kevr_insert(n, 0, 12345, l), 0) << err_msg;
    EXPECT_EQ(offset_of(12345), 0);  // at the end of the empty file
    EXPECT_EQ(header_at(0), (std::vector<int32_t>{12345, 400, c.alloclen}));
    EXPECT_EQ(read_file("rec_mod_1.bin").size(), size_t(c.alloclen));
    EXPECT_EQ(kevr_freemod(n, 0, l), 0);
    ASSERT_EQ(kevr_closemod(n, 0), 0);
    ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
  }
}

TEST_F(RecordTest, SpaceMovesThroughTheFreeListAndPersists) {
  make_root(2, 10);
  KEVR_OBJ_ELEM* l = nullptr;
  ASSERT_EQ(kevr_allocmod(n, 0, &l), 0) << err_msg;
  fill(l, 1, 42, 51, 100);  // 400 bytes, 440 reserved
  ASSERT_EQ(kevr_insert(n, 0, 10, l), 0) << err_msg;
  fill(l, 2, 10, 91, 100);
  ASSERT_EQ(kevr_insert(n, 0, 20, l), 0) << err_msg;
  const int off20 = offset_of(20);
  EXPECT_EQ(off20, 440);

  // Key 10 grows past its 440 bytes: it moves to the file end, its space is free.
  fill(l, 3, 50, 1, 100);
  ASSERT_EQ(kevr_update(n, 0, 10, l), 0) << err_msg;
  const int moved = offset_of(10);
  EXPECT_GT(moved, off20);
  ASSERT_EQ(mod(n, 0)->freecount, 1);
  EXPECT_EQ(mod(n, 0)->freelist->offset, 0);
  EXPECT_EQ(mod(n, 0)->freelist->length, 440);

  // A new small record takes the freed block rather than the file end.
  fill(l, 4, 1, 100, 100);
  ASSERT_EQ(kevr_insert(n, 0, 30, l), 0) << err_msg;
  EXPECT_EQ(offset_of(30), 0);

  // Key 10 shrinks in place: the surplus beyond the wanted size goes back.
  const int before = mod(n, 0)->freecount;
  fill(l, 5, 2, 99, 100);
  ASSERT_EQ(kevr_update(n, 0, 10, l), 0) << err_msg;
  EXPECT_EQ(offset_of(10), moved);
  const std::vector<int32_t> h = header_at(moved);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[1], 12 + 8 + 4 + 8 + 8 + 8);
  EXPECT_EQ(h[2], h[1] + 40);
  EXPECT_EQ(mod(n, 0)->freecount, before + 1);

  // Deleting gives the whole reserved space back.
  ASSERT_EQ(kevr_delete(n, 0, 20), 0) << err_msg;
  EXPECT_EQ(mod(n, 0)->freelist->offset, off20);
  EXPECT_EQ(kevr_delete(n, 0, 20), 0);  // absent: nothing to do
  const int freecount = mod(n, 0)->freecount;
  ASSERT_EQ(kevr_freemod(n, 0, l), 0);

  reopen();
  EXPECT_EQ(mod(n, 0)->freecount, freecount);
  ASSERT_EQ(kevr_allocmod(n, 0, &l), 0) << err_msg;
  ASSERT_EQ(kevr_read(n, 0, 10, l), 0) << err_msg;
  expect_filled(l, 5, 2, 99, 100);
  ASSERT_EQ(kevr_read(n, 0, 30, l), 0) << err_msg;
  expect_filled(l, 4, 1, 100, 100);
  EXPECT_EQ(kevr_read(n, 0, 20, l), KEVR_NOT_FOUND);
  ASSERT_EQ(kevr_freemod(n, 0, l), 0);
}

TEST_F(RecordTest, ReadResults) {
  make_root(0, 0);
  // Module 1 has no row, so a key it lacks reads as -3 with its objects emptied.
  KEVR_OBJ_ELEM* l = nullptr;
  KEVR_OBJ_ELEM* l2 = nullptr;
  ASSERT_NO_FATAL_FAILURE(second_module(
      chain({elem(KEVR_OBJ_ARR, 5, 2, 4, 10), elem(KEVR_OBJ_TS, 6, 1, 4, kDays + 1, kCal)}), &l, &l2));
  fill(l, 7, 3, 3, 5);
  ASSERT_EQ(kevr_insert(n, 0, 50, l), 0) << err_msg;
  ASSERT_EQ(kevr_insert(n, 0, 60, l), 0) << err_msg;

  // A series stored 3..5 fills those positions only.
  static_cast<float*>(ts(l)->arr)[2] = -1.0f;
  static_cast<float*>(ts(l)->arr)[6] = -1.0f;
  fill(l, 0, 0, 0, 0);
  ASSERT_EQ(kevr_read(n, 0, 50, l), 0) << err_msg;
  expect_filled(l, 7, 3, 3, 5);
  EXPECT_EQ(static_cast<float*>(ts(l)->arr)[2], -1.0f);
  EXPECT_EQ(static_cast<float*>(ts(l)->arr)[6], -1.0f);

  static_cast<KEVR_ARRAY*>(l2->obj)->num = 4;
  static_cast<KEVR_TIMESERIES*>(l2->next->obj)->beg = 2;
  static_cast<KEVR_TIMESERIES*>(l2->next->obj)->end = 9;
  EXPECT_EQ(kevr_read(n, 1, 50, l2), KEVR_NO_DATA);
  EXPECT_EQ(static_cast<KEVR_ARRAY*>(l2->obj)->num, 0);
  EXPECT_EQ(static_cast<KEVR_TIMESERIES*>(l2->next->obj)->end, 0);

  clear_reports();
  EXPECT_EQ(kevr_read(n, 0, 55, l), KEVR_NOT_FOUND);
  EXPECT_EQ(kevr_read(n, 0, KEVR_KEY_FIRST, l), 0);
  EXPECT_EQ(kevr_read(n, 0, KEVR_KEY_NEXT, l), 0);
  EXPECT_EQ(kevr_read(n, 0, KEVR_KEY_NEXT, l), KEVR_NO_MORE);
  EXPECT_EQ(err_msg[0], '\0') << err_msg;

  // A list of another module's layout is refused.
  EXPECT_EQ(kevr_read(n, 0, 50, l2), -1);
  EXPECT_TRUE(reported(688, 50)) << err_msg;
  EXPECT_EQ(kevr_freemod(n, 0, l2), -1);
  EXPECT_TRUE(reported(603, 50));

  // A module bit without an offset fails at the header, not at offset -6.
  int addr = -1;
  ASSERT_EQ(kevr_index_find(n, 0, 60, &addr), 60);
  ASSERT_GE(kevr_addr_write(n, 0, 60, KEVR_EMPTY_SLOT), 0);
  clear_reports();
  EXPECT_EQ(kevr_read(n, 0, 60, l), -1);
  EXPECT_TRUE(reported(689, 50)) << err_msg;
  EXPECT_EQ(kevr_delete(n, 0, 60), -1);
  EXPECT_TRUE(reported(568, 356)) << err_msg;

  // Writes are refused without a set opened for writing, and twice for a key.
  EXPECT_EQ(kevr_insert(n, 0, 50, l), -1);
  EXPECT_TRUE(reported(622, 355));
  mod(n, 0)->status = KEVR_MOD_OPEN;
  EXPECT_EQ(kevr_insert(n, 0, 70, l), -1);
  EXPECT_TRUE(reported(620, 170)) << err_msg;
  EXPECT_EQ(kevr_freemod(n, 0, l), 0);
  EXPECT_EQ(kevr_freemod(n, 1, l2), 0);
}

TEST_F(RecordTest, AKeyWithoutARecordInAModuleWithARowReadsEmpty) {
  make_root(0, 0);
  KEVR_OBJ_ELEM* l = nullptr;
  KEVR_OBJ_ELEM* l2 = nullptr;
  ASSERT_NO_FATAL_FAILURE(second_module(chain({elem(KEVR_OBJ_ARR, 5, 2, 4, 10)}), &l, &l2));
  static_cast<KEVR_ARRAY*>(l2->obj)->num = 1;
  ASSERT_EQ(kevr_insert(n, 1, 50, l2), 0) << err_msg;  // key 50 has no record in module 0
  fill(l, 7, 3, 3, 5);
  ASSERT_EQ(kevr_insert(n, 0, 60, l), 0) << err_msg;

  // The row gets its missing value (0 for these ints), the array and the
  // series are emptied; the next record reads as stored.
  clear_reports();
  EXPECT_EQ(kevr_read(n, 0, 50, l), KEVR_NO_DATA) << err_msg;
  EXPECT_EQ(*static_cast<int32_t*>(row(l)->arr), 0);
  EXPECT_EQ(arr(l)->num, 0);
  EXPECT_EQ(ts(l)->beg, 0);
  EXPECT_EQ(ts(l)->end, 0);
  EXPECT_EQ(err_msg[0], '\0') << err_msg;
  ASSERT_EQ(kevr_read(n, 0, 60, l), 0) << err_msg;
  expect_filled(l, 7, 3, 3, 5);

  // A row whose type has no missing value cannot be emptied: the read fails.
  row(l)->arrtype = 3;
  EXPECT_EQ(kevr_read(n, 0, 50, l), -1);
  EXPECT_TRUE(reported(4755, 50)) << err_msg;
  row(l)->arrtype = 2;
  EXPECT_EQ(kevr_freemod(n, 0, l), 0);
  EXPECT_EQ(kevr_freemod(n, 1, l2), 0);
}

TEST_F(RecordTest, StoredObjectLargerThanTheCallersIsRefused) {
  make_root(0, 0);
  KEVR_OBJ_ELEM* l = nullptr;
  ASSERT_EQ(kevr_allocmod(n, 0, &l), 0);
  fill(l, 1, 3, 1, 2);
  ASSERT_EQ(kevr_insert(n, 0, 5, l), 0) << err_msg;
  // Make the stored count 51 for an array of 50.
  unsigned char big[4];
  kevr_be::store_i32(big, 51);
  ASSERT_EQ(kevr_buf_write(&mod(n, 0)->buf, 12 + 8, 4, big), 4);
  clear_reports();
  EXPECT_EQ(kevr_read(n, 0, 5, l), -1);
  EXPECT_TRUE(reported(697, 716)) << err_msg;
  // A series ending past the caller's capacity cannot be written either.
  ts(l)->beg = 1;
  ts(l)->end = kDays + 5;
  EXPECT_EQ(kevr_update(n, 0, 5, l), -1);
  EXPECT_TRUE(reported(587, 716)) << err_msg;
  ts(l)->end = 2;
  EXPECT_EQ(kevr_freemod(n, 0, l), 0);
}

// Stored extents are outside input: one whose end is near the top of the int
// range must not wrap around the capacity test, and the extra element of an
// old root's empty series must fit the caller's series (a series of capacity
// 0 has 8 bytes of data space, less than one 16-byte element).
// Read system calls made by this process so far.
long read_calls() {
  std::ifstream in("/proc/self/io");
  for (std::string key; in >> key;) {
    long v = 0;
    in >> v;
    if (key == "syscr:") return v;
  }
  return -1;
}

// Decades of daily data are one record part far larger than the module's
// window: it is read in a few system calls, not one per window, and comes
// back whole whether the window is clean or holds unwritten bytes.
TEST_F(RecordTest, LongSeriesIsReadInFewSystemCalls) {
  constexpr int kLong = 20000;
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
  n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  add_calendar(n, kCal, kLong);
  KEVR_MODULE* m = new_module(1, "rec_mod_1.bin",
                              chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1), elem(KEVR_OBJ_TS, 3, 2, 4, kLong + 1, kCal)}));
  ASSERT_EQ(kevr_insmod(n, m), 0) << err_msg;
  open_for_writing(0);
  ASSERT_EQ(mod(n, 0)->buf.size, 512);
  KEVR_OBJ_ELEM* l = nullptr;
  ASSERT_EQ(kevr_allocmod(n, 0, &l), 0);
  auto* s = static_cast<KEVR_TIMESERIES*>(l->next->obj);
  auto* data = static_cast<int32_t*>(s->arr);
  for (int key = 1; key <= 2; ++key) {
    *static_cast<int32_t*>(static_cast<KEVR_ROW*>(l->obj)->arr) = key;
    s->beg = 1;
    s->end = kLong - key;
    for (int p = 1; p <= s->end; ++p) data[p] = key * 100000 + p;
    ASSERT_EQ(kevr_insert(n, 0, key, l), 0) << err_msg;
  }
  for (int pass = 0; pass < 2; ++pass) {  // unwritten bytes in the window, then a clean file
    SCOPED_TRACE(pass);
    for (int key = 1; key <= 2; ++key) {
      std::memset(data, 0, size_t(kLong + 1) * 4);
      const long before = read_calls();
      ASSERT_EQ(kevr_read(n, 0, key, l), 0) << err_msg;
      if (before >= 0) {
        EXPECT_LE(read_calls() - before, 6);
      }
      ASSERT_EQ(s->end, kLong - key);
      int bad = 0;
      for (int p = 1; p <= s->end; ++p) bad += data[p] != key * 100000 + p;
      EXPECT_EQ(bad, 0);
    }
    ASSERT_EQ(kevr_closemod(n, 0), 0);
    ASSERT_EQ(kevr_openmod(n, 0, 0), 0);
  }
  EXPECT_EQ(kevr_freemod(n, 0, l), 0);
  ASSERT_EQ(kevr_closemod(n, 0), 0);
}

// A rewrite or a delete gives the old record's reserved space back to the
// free list; a damaged header claiming more space than the file holds would
// free another record's bytes for the next write to overwrite.
TEST_F(RecordTest, DamagedReservedLengthIsNotFreed) {
  make_root(0, 0);
  KEVR_OBJ_ELEM* l = nullptr;
  ASSERT_EQ(kevr_allocmod(n, 0, &l), 0);
  fill(l, 1, 3, 1, 2);
  ASSERT_EQ(kevr_insert(n, 0, 5, l), 0) << err_msg;
  ASSERT_EQ(kevr_insert(n, 0, 6, l), 0) << err_msg;
  ASSERT_EQ(offset_of(5), 0);
  struct Damage {
    int32_t usedlen, alloclen;
  } damages[] = {{60, 1 << 20}, {60, 8}, {4, 60}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.alloclen);
    unsigned char h[8];
    kevr_be::store_i32(h, d.usedlen);
    kevr_be::store_i32(h + 4, d.alloclen);
    ASSERT_EQ(kevr_buf_write(&mod(n, 0)->buf, 4, 8, h), 8);
    const int freecount = mod(n, 0)->freecount;
    fill(l, 2, 40, 1, 60);  // larger: the record would move and free its space
    clear_reports();
    EXPECT_EQ(kevr_update(n, 0, 5, l), -1);
    EXPECT_TRUE(reported(583, 718)) << err_msg;
    clear_reports();
    EXPECT_EQ(kevr_delete(n, 0, 5), -1);
    EXPECT_TRUE(reported(570, 718)) << err_msg;
    EXPECT_EQ(mod(n, 0)->freecount, freecount);
  }
  ASSERT_EQ(kevr_read(n, 0, 6, l), 0) << err_msg;
  expect_filled(l, 1, 3, 1, 2);
  EXPECT_EQ(kevr_freemod(n, 0, l), 0);
}

TEST_F(RecordTest, StoredExtentsThatDoNotFitAreRefused) {
  make_root(0, 0);
  KEVR_OBJ_ELEM* l = nullptr;
  ASSERT_EQ(kevr_allocmod(n, 0, &l), 0);
  fill(l, 1, 3, 1, 2);
  ASSERT_EQ(kevr_insert(n, 0, 5, l), 0) << err_msg;
  // The series part follows the header, the row part and the array part.
  const int series_at = 12 + 8 + 4 + 3 * 4;
  unsigned char ext[8];
  kevr_be::store_i32(ext, 1);
  kevr_be::store_i32(ext + 4, INT32_MAX);
  ASSERT_EQ(kevr_buf_write(&mod(n, 0)->buf, series_at, 8, ext), 8);
  clear_reports();
  EXPECT_EQ(kevr_read(n, 0, 5, l), -1);
  EXPECT_TRUE(reported(697, 716)) << err_msg;
  EXPECT_EQ(kevr_freemod(n, 0, l), 0);

  KEVR_MODULE* m = new_module(2, "rec_mod_2.bin",
                              chain({elem(KEVR_OBJ_TS, 4, 53, 16, 0, kCal), elem(KEVR_OBJ_ROW, 5, 53, 16, 1)}));
  const int m2 = kevr_insmod(n, m);
  ASSERT_EQ(m2, 1) << err_msg;
  open_for_writing(m2);
  KEVR_OBJ_ELEM* l2 = nullptr;
  ASSERT_EQ(kevr_allocmod(n, m2, &l2), 0);
  std::memset(static_cast<KEVR_ROW*>(l2->next->obj)->arr, 0x11, 16);
  ASSERT_EQ(kevr_insert(n, m2, 7, l2), 0) << err_msg;  // an empty series, no element stored
  std::snprintf(root(n)->create_date, 26, "Mon Jan  1 00:00:00 1996\n");
  clear_reports();
  EXPECT_EQ(kevr_read(n, m2, 7, l2), -1);
  EXPECT_TRUE(reported(697, 716)) << err_msg;
  clear_reports();
  EXPECT_EQ(kevr_insert(n, m2, 8, l2), -1);
  EXPECT_TRUE(reported(587, 716)) << err_msg;
  EXPECT_EQ(kevr_freemod(n, m2, l2), 0);
  ASSERT_EQ(kevr_closemod(n, m2), 0);
}

TEST_F(RecordTest, EmptySeriesInOldAndNewRoots) {
  struct Case {
    const char* create_date;
    int usedlen;
  } cases[] = {
      {"Mon Jan  1 00:00:00 1996\n", 12 + 8 + 4 + 8 + 8 + 4},  // one element after the empty series
      {"Fri May 30 00:00:00 1997\n", 12 + 8 + 4 + 8 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.create_date);
    make_root(0, 0, c.create_date);
    KEVR_OBJ_ELEM* l = nullptr;
    ASSERT_EQ(kevr_allocmod(n, 0, &l), 0);
    fill(l, 9, 2, 0, 0);
    static_cast<float*>(ts(l)->arr)[0] = 42.0f;  // the series' missing-value template
    ASSERT_EQ(kevr_insert(n, 0, 1, l), 0) << err_msg;
    fill(l, 8, 1, 0, 0);
    ASSERT_EQ(kevr_insert(n, 0, 2, l), 0) << err_msg;
    EXPECT_EQ(header_at(0)[1], c.usedlen);
    static_cast<float*>(ts(l)->arr)[0] = 0.0f;
    ASSERT_EQ(kevr_read(n, 0, 2, l), 0) << err_msg;
    expect_filled(l, 8, 1, 0, 0);
    ASSERT_EQ(kevr_read(n, 0, 1, l), 0) << err_msg;
    expect_filled(l, 9, 2, 0, 0);
    EXPECT_EQ(static_cast<float*>(ts(l)->arr)[0], c.usedlen == 44 ? 42.0f : 0.0f);
    EXPECT_EQ(kevr_freemod(n, 0, l), 0);
    ASSERT_EQ(kevr_closemod(n, 0), 0);
    ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
  }
}

TEST_F(RecordTest, ModulesOpenCloseDeleteAndReuse) {
  make_root(0, 0);
  KEVR_MODULE* m = mod(n, 0);
  char* window = m->buf.window;
  EXPECT_EQ(kevr_openmod(n, 0, 0), 0);  // already open: unchanged
  EXPECT_EQ(m->buf.window, window);
  EXPECT_EQ(m->buf.size, 512);
  ASSERT_EQ(kevr_closemod(n, 0), 0);
  clear_reports();
  EXPECT_EQ(kevr_closemod(n, 0), -1);
  EXPECT_TRUE(reported(514, 310)) << err_msg;
  struct Win {
    int bufsize, bufmult, size;
  } wins[] = {{4096, 0, 4096}, {4096, 3, 12288}, {0, 3, 3000}, {4096, -1, 1000}};
  for (const Win& w : wins) {
    m->bufsize = w.bufsize;
    ASSERT_EQ(kevr_openmod(n, 0, w.bufmult), 0) << err_msg;
    EXPECT_EQ(m->buf.size, w.size);
    ASSERT_EQ(kevr_closemod(n, 0), 0);
  }
  const int width = root(n)->addrwidth;
  ASSERT_EQ(kevr_insmod(n, new_module(2, "rec_mod_2.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), 1);
  EXPECT_EQ(root(n)->addrwidth, width + 1);
  EXPECT_EQ(kevr_mod_search(n, 2), 1);
  ASSERT_EQ(kevr_openmod(n, 1, 0), 0);
  clear_reports();
  EXPECT_EQ(kevr_delmod(n, 1), -1);
  EXPECT_TRUE(reported(611, 305)) << err_msg;
  ASSERT_EQ(kevr_closemod(n, 1), 0);
  ASSERT_EQ(kevr_delmod(n, 1), 0) << err_msg;
  EXPECT_EQ(mod(n, 1)->status, KEVR_STATUS_DELETED);
  EXPECT_EQ(mod(n, 1)->objs, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path("rec_mod_2.bin")));
  EXPECT_EQ(kevr_mod_search(n, 2), KEVR_NOT_FOUND);
  // The deleted place is taken again without widening the address records.
  ASSERT_EQ(kevr_insmod(n, new_module(3, "rec_mod_3.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), 1);
  EXPECT_EQ(root(n)->addrwidth, width + 1);
  // Stored names that would reach outside the root are refused.
  for (const char* bad : {"../x.bin", "/tmp/x.bin", "a/b.bin", ""}) {
    KEVR_MODULE* b = new_module(4, bad, nullptr);
    EXPECT_EQ(kevr_insmod(n, b), -1) << bad;
    std::free(b);
  }
}

TEST_F(RecordTest, ObjectListLayout) {
  make_root(0, 0);
  KEVR_OBJ_ELEM* a = nullptr;
  KEVR_OBJ_ELEM* b = nullptr;
  ASSERT_EQ(kevr_allocmod(n, 0, &a), 0);
  ASSERT_EQ(kevr_allocmod(n, 0, &b), 0);
  EXPECT_EQ(a->prev, a);
  EXPECT_EQ(a->next->prev, a);
  EXPECT_EQ(arr(a)->num, 0);
  EXPECT_EQ(ts(a)->beg, 0);
  EXPECT_NE(ts(a)->cal, nullptr);
  EXPECT_EQ(kevr_objcmp(a, b), 0);
  // One element less: the shorter list fails as the first one.
  KEVR_OBJ_ELEM* third = b->next->next;
  b->next->next = nullptr;
  clear_reports();
  EXPECT_EQ(kevr_objcmp(b, a), -1);
  EXPECT_TRUE(reported(665, 670)) << err_msg;
  EXPECT_EQ(kevr_objcmp(a, b), -1);  // and the longer one does not read past it
  b->next->next = third;
  arr(b)->maxarr = 49;
  EXPECT_EQ(kevr_objcmp(a, b), -1);
  EXPECT_TRUE(reported(661, 670));
  arr(b)->maxarr = 50;
  EXPECT_EQ(kevr_freemod(n, 0, a), 0);
  EXPECT_EQ(kevr_freemod(n, 0, b), 0);
}

}  // namespace
