// Binary search with search modes, and the editing of sorted event arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kevr.h"
#include "objects/kevr_stored.h"
#include "objdata_fixture.h"
#include "records/kevr_rec_stock.h"

namespace {

// Checks the mode-driven binary search and the routines that find, insert, update and delete rows
// in sorted arrays. The search tests count comparator calls through this shared counter, which a
// test sets to 0 before measuring. The row tests build an array description over a vector and pass
// it to the edit routines, which locate the key, then shift or overwrite elements in place and
// adjust the count. They run without a fixture, so reports must be cleared before a failure is
// checked.
int calls = 0;
// Copies through memcpy, so the element address need not be aligned for an int.
int count_int(const void* a, const void* b) {
  ++calls;
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return (x > y) - (x < y);
}

int search(const std::vector<int32_t>& v, int32_t key, int mode) {
  return kevr_bsearch(&key, v.data(), static_cast<int>(v.size()), 4, count_int, mode);
}

// A hit returns the first element of an equal run: 5 in runs gives 0, not a middle position. The
// same holds for a neighbour, so 25 with PREV in 10, 20, 20, 30 gives 1, the first 20. Modes
// outside the named ones go by sign: -95 acts like PREV, 7 like NEXT.
TEST(Bsearch, ModeTable) {
  const std::vector<int32_t> a = {10, 20, 20, 30};
  const std::vector<int32_t> b = {10, 20, 30, 30};
  const std::vector<int32_t> c = {10, 20, 30};
  const std::vector<int32_t> runs = {5, 5, 5, 5, 5, 7, 7, 7};
  struct Case {
    const std::vector<int32_t>* v;
    int32_t key;
    int mode, want;
  } cases[] = {
      {&a, 20, KEVR_SEARCH_EXACT, 1}, {&a, 20, KEVR_SEARCH_NEXT, 1}, {&a, 20, KEVR_SEARCH_PREV, 1},
      {&a, 25, KEVR_SEARCH_EXACT, -2}, {&a, 25, KEVR_SEARCH_NEXT, 3}, {&a, 25, KEVR_SEARCH_PREV, 1},
      {&a, 5, KEVR_SEARCH_NEXT, 0},   {&a, 5, KEVR_SEARCH_PREV, -2},  {&a, 5, KEVR_SEARCH_EXACT, -2},
      {&a, 35, KEVR_SEARCH_NEXT, -2}, {&a, 35, KEVR_SEARCH_PREV, 3},  {&b, 35, KEVR_SEARCH_PREV, 2},
      {&b, 30, KEVR_SEARCH_EXACT, 2}, {&c, 15, -95, 0},               {&c, 25, 7, 2},
      {&runs, 5, KEVR_SEARCH_EXACT, 0}, {&runs, 7, KEVR_SEARCH_EXACT, 5}, {&runs, 6, KEVR_SEARCH_PREV, 0},
      {&runs, 6, KEVR_SEARCH_NEXT, 5},
  };
  for (const auto& t : cases)
    EXPECT_EQ(search(*t.v, t.key, t.mode), t.want) << "key " << t.key << " mode " << t.mode;
  const std::vector<int32_t> empty;
  for (int mode : {-1, 0, 1, -95}) {
    calls = 0;
    EXPECT_EQ(search(empty, 1, mode), -2);
    // An empty array is settled without calling the comparator, which would otherwise read an
    // element that does not exist.
    EXPECT_EQ(calls, 0);
  }
}

TEST(Bsearch, LargeArrayCostsLogarithmicProbes) {
  std::vector<int32_t> v(100000);
  for (int i = 0; i < 100000; ++i) v[i] = 2 * i;
  calls = 0;
  // Element i holds 2 * i, so 123456 sits at 61728. The odd key 123457 falls between positions
  // 61728 and 61729, which NEXT and PREV then tell apart.
  EXPECT_EQ(search(v, 123456, KEVR_SEARCH_EXACT), 61728);
  // Halving 100000 elements takes about 17 steps; the bound leaves room for a second comparison
  // per step but excludes a linear walk.
  EXPECT_LT(calls, 40);
  EXPECT_EQ(search(v, 123457, KEVR_SEARCH_NEXT), 61729);
  EXPECT_EQ(search(v, 123457, KEVR_SEARCH_PREV), 61728);
}

// A sorted array of share records (type 53, key SHRSDT at byte 4).
struct Shares {
  std::vector<KEVR_STK_SHARE> data;
  KEVR_ARRAY a{};
  // The array description points into data, so the vector must not be resized and the struct must
  // not be copied. init must not hold more than maxarr records, as the copy has no bound.
  Shares(int maxarr, std::vector<KEVR_STK_SHARE> init) : data(static_cast<size_t>(maxarr)) {
    std::copy(init.begin(), init.end(), data.begin());
    a = {KEVR_OBJ_ARR, 53, 0, sizeof(KEVR_STK_SHARE), maxarr, static_cast<int>(init.size()), 0,
         data.data()};
  }
  std::vector<int> dates() const {
    std::vector<int> d;
    for (int i = 0; i < a.num; ++i) d.push_back(data[i].shrsdt);
    return d;
  }
};

TEST(RowEdit, FindPositions) {
  Shares s(8, {{1, 100, 0, 0}, {2, 200, 0, 0}, {3, 300, 0, 0}});
  // On a miss the position is where the key would be inserted: 150 belongs between 100 and 200, so
  // 1, and 400 goes behind the last, so 3.
  struct Case {
    int key, result, position;
  } cases[] = {{50, -2, 0}, {100, 0, 0}, {150, -2, 1}, {300, 0, 2}, {250, -2, 2}, {400, -2, 3}};
  for (auto c : cases) {
    KEVR_STK_SHARE k{0, c.key, 0, 0};
    int pos = -1, code = -1;
    EXPECT_EQ(kevr_util_find_row(&s.a, &k, &pos, &code, 0, 0, 0.0), c.result) << c.key;
    EXPECT_EQ(pos, c.position) << c.key;
    // Difference bits are added to the caller's value, not assigned. Starting from -1, with every
    // bit set, the differing share count cannot show, so a usable mask needs a start of 0.
    EXPECT_EQ(code, -1);
  }
  // Mask of the element found.
  KEVR_STK_SHARE k{9, 200, 0, 0};
  int pos = -1, code = 0;
  EXPECT_EQ(kevr_util_find_row(&s.a, &k, &pos, &code, 0, 0, 0.0), 0);
  EXPECT_EQ(code, 0x1);
  // Empty array of an unknown type: insertion point 0, no type check.
  KEVR_ARRAY unknown{KEVR_OBJ_ARR, 999, 0, 16, 4, 0, 0, s.data.data()};
  EXPECT_EQ(kevr_util_find_row(&unknown, &k, &pos, &code, 0, 0, 0.0), -2);
  EXPECT_EQ(pos, 0);
  unknown.num = 1;
  // With one element a comparison becomes necessary, and the unknown type now fails.
  EXPECT_EQ(kevr_util_find_row(&unknown, &k, &pos, &code, 0, 0, 0.0), -1);
  // A null code is refused by the comparator and reported as a failure.
  EXPECT_EQ(kevr_util_find_row(&s.a, &k, &pos, nullptr, 0, 0, 0.0), -1);
}

TEST(RowEdit, InsertDeleteUpdate) {
  Shares s(3, {});
  KEVR_STK_SHARE r200{2, 200, 0, 0}, r100{1, 100, 0, 0}, r300{3, 300, 0, 0}, r400{4, 400, 0, 0};
  EXPECT_EQ(kevr_util_insert_row(&s.a, &r200, 0, 0, 0.0), 0);
  EXPECT_EQ(s.a.num, 1);
  EXPECT_EQ(kevr_util_insert_row(&s.a, &r300, 0, 0, 0.0), 0);
  // Insertion at the front moves 200 and 300 up by one slot and fills the capacity of 3.
  EXPECT_EQ(kevr_util_insert_row(&s.a, &r100, 0, 0, 0.0), 0);
  EXPECT_EQ(s.dates(), (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(kevr_util_insert_row(&s.a, &r200, 0, 0, 0.0), 2);  // key present
  objdata::clear_reports();
  EXPECT_EQ(kevr_util_insert_row(&s.a, &r400, 0, 0, 0.0), -1);  // full
  EXPECT_TRUE(objdata::reported(999, 2073));
  EXPECT_EQ(s.dates(), (std::vector<int>{100, 200, 300}));

  KEVR_STK_SHARE changed{99, 200, 0, 0};
  // The key 200 exists, but the stored share count is 2 and not 99, so an exact match finds
  // nothing to change. Matching by key alone then lets the update replace the whole record.
  EXPECT_EQ(kevr_util_update_row(&s.a, &changed, 0, 0, 0.0, KEVR_MATCH_EXACT), -2);
  EXPECT_EQ(kevr_util_delete_row(&s.a, &changed, 0, 0, 0.0, KEVR_MATCH_EXACT), -2);
  EXPECT_EQ(kevr_util_update_row(&s.a, &changed, 0, 0, 0.0, KEVR_MATCH_KEY), 0);
  EXPECT_EQ(s.data[1].shrout, 99);
  objdata::clear_reports();
  EXPECT_EQ(kevr_util_update_row(&s.a, &changed, 0, 0, 0.0, 5), -1);
  EXPECT_TRUE(objdata::reported(999, 2057));
  // The exact match succeeds now because the update above has stored this same record.
  EXPECT_EQ(kevr_util_delete_row(&s.a, &changed, 0, 0, 0.0, KEVR_MATCH_EXACT), 0);
  EXPECT_EQ(s.dates(), (std::vector<int>{100, 300}));
  const KEVR_STK_SHARE zero{};
  EXPECT_EQ(std::memcmp(&s.data[2], &zero, sizeof zero), 0);  // old end slot zeroed
  EXPECT_EQ(kevr_util_delete_row(&s.a, &r400, 0, 0, 0.0, KEVR_MATCH_KEY), -2);

  EXPECT_EQ(kevr_util_delete_row(nullptr, &r400, 0, 0, 0.0, KEVR_MATCH_KEY), -1);
  EXPECT_EQ(kevr_util_insert_row(&s.a, nullptr, 0, 0, 0.0), -1);
  KEVR_ARRAY nodata = s.a;
  nodata.arr = nullptr;
  EXPECT_EQ(kevr_util_update_row(&nodata, &r100, 0, 0, 0.0, KEVR_MATCH_KEY), -1);
}

TEST(RowEdit, DelistingAlwaysEqual) {
  std::vector<KEVR_STK_DELIST> d(5);
  for (int i = 0; i < 5; ++i) d[i].dlstdt = 19990101 + i;
  KEVR_ARRAY a{KEVR_OBJ_ARR, 54, 0, sizeof(KEVR_STK_DELIST), 5, 0, 0, d.data()};
  KEVR_STK_DELIST r{};
  r.dlstdt = 20200101;
  EXPECT_EQ(kevr_util_insert_row(&a, &r, 0, 0, 0.0), 0);
  EXPECT_EQ(kevr_util_insert_row(&a, &r, 0, 0, 0.0), 2);
  // Raises the count by hand to expose the prepared records. As they compare equal whatever their
  // dates, the first probe hits, and the row search returns that middle position instead of moving
  // to the start of the run.
  a.num = 5;
  int pos = -1, code = -1;
  EXPECT_EQ(kevr_util_find_row(&a, &r, &pos, &code, 0, 0, 0.0), 0);
  EXPECT_EQ(pos, 2);  // (num - 1) / 2
  a.num = 4;
  EXPECT_EQ(kevr_util_find_row(&a, &r, &pos, &code, 0, 0, 0.0), 0);
  EXPECT_EQ(pos, 1);
}

TEST(RowEdit, TextModeTrimsInPlace) {
  std::vector<char> store(2 * KEVR_STK_NAME_SIZE, 0);
  KEVR_ARRAY a{KEVR_OBJ_ARR, 51, 0, KEVR_STK_NAME_SIZE, 2, 1, 0, store.data()};
  int32_t dt = 19990101;
  std::memcpy(store.data() + 4, &dt, 4);
  std::strcpy(store.data() + 52, "BRV   ");
  std::vector<char> elem(KEVR_STK_NAME_SIZE, 0);
  std::memcpy(elem.data() + 4, &dt, 4);
  std::strcpy(elem.data() + 52, "  BRV");
  EXPECT_EQ(kevr_util_delete_row(&a, elem.data(), 0, 0, 0.0, KEVR_MATCH_EXACT), -2);
  // Mode 1 strips trailing blanks, which shortens the stored text, but the leading blanks of the
  // searched name still differ. Mode 2 removes those too, so the next delete succeeds. Even a
  // failed delete can thus rewrite the array's text.
  EXPECT_EQ(kevr_util_delete_row(&a, elem.data(), 1, 0, 0.0, KEVR_MATCH_EXACT), -2);
  EXPECT_STREQ(store.data() + 52, "BRV");  // trimmed by the comparison
  EXPECT_EQ(kevr_util_delete_row(&a, elem.data(), 2, 0, 0.0, KEVR_MATCH_EXACT), 0);
  EXPECT_EQ(a.num, 0);
}

}  // namespace
