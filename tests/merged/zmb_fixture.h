// Fixture of the merged-set tests: reports gathered in err_msg, and objects
// made the way the library makes them (so the library frees them), kept and
// released after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "kevr.h"
#include "kevr_testing.h"
#include "merged/kevr_zmb.h"
#include "merged/kevr_zmb_refparts.h"
#include "objects/kevr_cmp.h"
#include "objects/kevr_objects.h"
#include "objects/kevr_stored.h"
#include "storage/kevr_msg.h"

namespace zmbtest {

// Rows of the merge tests: a key and a tag that tells whose row it is.
struct KeyRow {
  int32_t key;
  int32_t tag;
};

class ZmbTest : public kevr_testing::ObjectsTest {
 protected:
  // An array of `maxarr` rows of `size` bytes of record type `arrtype`.
  KEVR_ARRAY* array(int arrtype, int maxarr, int size) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, arrtype, 0, maxarr, size, nullptr), 0);
    return keep(a);
  }
  // An array of type 310 (compared by its first int) holding the rows.
  KEVR_ARRAY* key_rows(int maxarr, std::initializer_list<KeyRow> rows) {
    KEVR_ARRAY* a = array(310, maxarr, int(sizeof(KeyRow)));
    put_rows(a, rows);
    return a;
  }
  static void put_rows(KEVR_ARRAY* a, std::initializer_list<KeyRow> rows) {
    int i = 0;
    for (const KeyRow& r : rows) std::memcpy(static_cast<char*>(a->arr) + size_t(i++) * size_t(a->size), &r, sizeof r);
    a->num = i;
  }
  static std::vector<KeyRow> rows_of(const KEVR_ARRAY* a) {
    std::vector<KeyRow> out(size_t(a->num));
    for (int i = 0; i < a->num; ++i)
      std::memcpy(&out[size_t(i)], static_cast<const char*>(a->arr) + size_t(i) * size_t(a->size), sizeof(KeyRow));
    return out;
  }
  // A series of `arrtype` (element size `size`) on a calendar of `periods`
  // days, with room for exactly `periods` + 1 elements.
  KEVR_TIMESERIES* series(int arrtype, int size, int periods) {
    std::vector<int> days;
    for (int i = 0; i < periods; ++i) days.push_back(kevr_testing::month_end(1990 + i / 12, 1 + i % 12));
    KEVR_CAL* cal = calendar_of(days, 101);
    KEVR_TIMESERIES* t = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&t, arrtype, 0, periods + 1, KEVR_CAL_ARR_DATE, size, cal, nullptr), 0);
    return keep(t);
  }
  template <class T>
  static T& at(KEVR_TIMESERIES* t, int p) {
    return static_cast<T*>(t->arr)[p];
  }
};

inline bool operator==(const KeyRow& a, const KeyRow& b) { return a.key == b.key && a.tag == b.tag; }

}  // namespace zmbtest
