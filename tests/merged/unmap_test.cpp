// Unmapping mapped series into stored-event rows: the rows a series gives,
// the array's room, the element sizes a row cannot carry, elements past the
// used range, and the round trip through the map.
#include <cstring>

#include "zmb_fixture.h"

namespace zmbtest {
namespace {

class UnmapTest : public ZmbTest {
 protected:
  KEVR_ARRAY* events(int maxarr = 16) { return array(KEVR_ZMB_STORED_NUM, maxarr, int(sizeof(KEVR_ZMB_STORED))); }
  static const KEVR_ZMB_STORED& row(const KEVR_ARRAY* a, int i) { return static_cast<const KEVR_ZMB_STORED*>(a->arr)[i]; }
  static int32_t int_at(const KEVR_ZMB_STORED& r, int j) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r.value) + 4 * j, 4);
    return v;
  }
  // A series of the element type with the missing template `miss` and the
  // values at their periods (the range spans them).
  template <class T>
  KEVR_TIMESERIES* with(int arrtype, int periods, T miss, std::initializer_list<std::pair<int, T>> values) {
    KEVR_TIMESERIES* t = series(arrtype, int(sizeof(T)), periods);
    for (int p = 0; p <= periods; ++p) at<T>(t, p) = miss;
    for (const auto& [p, v] : values) {
      at<T>(t, p) = v;
      if (t->beg == 0 || p < t->beg) t->beg = p;
      if (p > t->end) t->end = p;
    }
    return t;
  }
};

TEST_F(UnmapTest, RowsOfDoublesAndOfIntegers) {
  // Doubles at 3 and 7: a row each. Integers at 3 and 4: one row carries both;
  // at 3 and 5: two rows, the first carrying period 4's missing template.
  KEVR_TIMESERIES* dbl = with<double>(KEVR_ELEM_DOUBLE, 10, -99.0, {{3, 1.5}, {7, 2.5}});
  KEVR_TIMESERIES* adj = with<int32_t>(KEVR_ELEM_INT, 10, -99, {{3, 30}, {4, 40}});
  KEVR_TIMESERIES* gap = with<int32_t>(KEVR_ELEM_INT, 10, -99, {{3, 30}, {5, 50}});

  KEVR_ARRAY* ev = events();
  KEVR_TIMESERIES* d_tab[] = {nullptr, dbl};
  ASSERT_EQ(kevr_zmb_unmap(d_tab, 1, 2, ev), 0);
  ASSERT_EQ(ev->num, 2);
  EXPECT_EQ(row(ev, 0).tsidx, 1);
  EXPECT_EQ(row(ev, 0).peridx, 3);
  EXPECT_EQ(row(ev, 0).value, 1.5);
  EXPECT_EQ(row(ev, 1).peridx, 7);
  EXPECT_EQ(row(ev, 1).value, 2.5);

  KEVR_TIMESERIES* a_tab[] = {adj};
  ASSERT_EQ(kevr_zmb_unmap(a_tab, 0, 1, ev), 0);
  ASSERT_EQ(ev->num, 1);
  EXPECT_EQ(row(ev, 0).peridx, 3);
  EXPECT_EQ(int_at(row(ev, 0), 0), 30);
  EXPECT_EQ(int_at(row(ev, 0), 1), 40);

  KEVR_TIMESERIES* g_tab[] = {gap};
  ASSERT_EQ(kevr_zmb_unmap(g_tab, 0, 1, ev), 0);
  ASSERT_EQ(ev->num, 2);
  EXPECT_EQ(int_at(row(ev, 0), 1), -99);
  EXPECT_EQ(row(ev, 1).peridx, 5);
  EXPECT_EQ(int_at(row(ev, 1), 0), 50);
}

TEST_F(UnmapTest, ArrayHoldsAtMostItsCapacityLessOneRows) {
  struct Case {
    int values;  // doubles at periods 1 .. values, then one empty period
    int rc, rows;
  };
  // Nine values fit; nine values and an empty period still to look at do not,
  // nor do ten values.
  for (const Case c : {Case{8, 0, 8}, Case{9, -1, 9}, Case{10, -1, 9}}) {
    KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 20);
    for (int p = 1; p <= c.values; ++p) at<double>(t, p) = p;
    t->beg = 1;
    t->end = c.values + 1;  // the last used period is empty
    KEVR_ARRAY* ev = events(10);
    KEVR_TIMESERIES* tab[] = {t};
    clear_reports();
    EXPECT_EQ(kevr_zmb_unmap(tab, 0, 1, ev), c.rc) << c.values;
    EXPECT_EQ(ev->num, c.rows) << c.values;
    EXPECT_EQ(reported(9999, 120), c.rc != 0) << c.values;
  }
}

// The last element of a 4-byte series in the last slot of its storage: the
// row's second element is the template, not the bytes after the storage; and
// an element after the used range travels as the template, whatever an
// earlier record left there.
TEST_F(UnmapTest, RowCarriesOnlyElementsOfTheUsedRange) {
  KEVR_TIMESERIES* t = with<int32_t>(KEVR_ELEM_INT, 6, -99, {{6, 7}});
  KEVR_TIMESERIES* stale = with<int32_t>(KEVR_ELEM_INT, 10, -99, {{4, 1}});
  at<int32_t>(stale, 5) = 555;  // beyond the end
  KEVR_TIMESERIES* tab[] = {t, stale};
  KEVR_ARRAY* ev = events();
  ASSERT_EQ(kevr_zmb_unmap(tab, 0, 2, ev), 0);
  ASSERT_EQ(ev->num, 2);
  EXPECT_EQ(row(ev, 0).peridx, 6);
  EXPECT_EQ(int_at(row(ev, 0), 0), 7);
  EXPECT_EQ(int_at(row(ev, 0), 1), -99);
  EXPECT_EQ(int_at(row(ev, 1), 1), -99);
}

TEST_F(UnmapTest, TextSeriesHoldingDataIsRefusedBeforeTheArrayChanges) {
  KEVR_TIMESERIES* text = series(KEVR_ZMB_TEXTITEM_NUM, 16, 10);
  std::strcpy(static_cast<char*>(text->arr) + 16 * 2, "ABC");
  text->beg = text->end = 2;
  KEVR_TIMESERIES* empty_text = series(KEVR_ZMB_TEXTITEM_NUM, 16, 10);
  KEVR_ARRAY* ev = events();
  ev->num = 1;
  KEVR_TIMESERIES* tab[] = {empty_text, text};
  // An empty series of that kind is nothing to write.
  ASSERT_EQ(kevr_zmb_unmap(tab, 0, 1, ev), 0);
  EXPECT_EQ(ev->num, 0);
  ev->num = 1;
  EXPECT_EQ(kevr_zmb_unmap(tab, 0, 2, ev), -1);
  EXPECT_TRUE(reported(9999, 3310));
  EXPECT_EQ(ev->num, 1);
}

TEST_F(UnmapTest, MapOfTheRowsGivesTheSeriesBack) {
  // Integers with runs, gaps and a value at the last period.
  KEVR_TIMESERIES* src = with<int32_t>(KEVR_ELEM_INT, 12, -99, {{2, 1}, {3, 2}, {4, 3}, {7, 4}, {12, 5}});
  KEVR_TIMESERIES* tab[] = {src};
  KEVR_ARRAY* ev = events();
  ASSERT_EQ(kevr_zmb_unmap(tab, 0, 1, ev), 0);
  KEVR_TIMESERIES* back = with<int32_t>(KEVR_ELEM_INT, 12, -99, {});
  KEVR_TIMESERIES* out[] = {back};
  ASSERT_EQ(kevr_zmb_map(ev, out, 1), 0);
  EXPECT_EQ(back->beg, src->beg);
  EXPECT_EQ(back->end, src->end);
  for (int p = 0; p <= 12; ++p) EXPECT_EQ(at<int32_t>(back, p), at<int32_t>(src, p)) << p;
  EXPECT_TRUE(nothing_reported());
}

TEST_F(UnmapTest, UnmapAllNamesTheModuleThatFails) {
  KEVR_ZMB zmb{};
  kevr_zmb_init_struct(&zmb);
  EXPECT_EQ(kevr_zmb_unmap_all(&zmb), 0);  // nothing mapped anywhere

  // cf_ann: one mapped double series whose event array has no room.
  KEVR_TIMESERIES* t = with<double>(KEVR_ELEM_DOUBLE, 10, -99.0, {{1, 1.0}, {2, 2.0}});
  KEVR_TIMESERIES* tab[] = {t};
  zmb.cf_ann.item_ts = tab;
  zmb.cf_ann.num_item = zmb.cf_ann.num_map_item = 1;
  zmb.cf_ann.ev_item_arr = events(2);
  EXPECT_EQ(kevr_zmb_unmap_all(&zmb), -1);
  EXPECT_NE(std::string(err_msg).find("kevr_zmb_unmap_all(cf_ann)"), std::string::npos) << err_msg;
  EXPECT_NE(std::string(err_msg).find("kevr_zmb_unmap(item)"), std::string::npos);
  zmb.cf_ann.item_ts = nullptr;
}

}  // namespace
}  // namespace zmbtest
