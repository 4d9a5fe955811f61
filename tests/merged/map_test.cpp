// Mapping stored-event rows into item series: ranges, runs of narrow
// elements, the bounds guard, and the drivers over an item module's kinds.
#include <cstring>

#include "zmb_fixture.h"

namespace zmbtest {
namespace {

// Rows of item index, period and an 8-byte value are mapped into a table of series, and the tests
// check each series' range and elements. The item index counts from zero, and the period is the
// element number. Element 0 is not data: it holds the template used to fill gaps, and a range of 0
// to 0 means an empty series. For 4-byte series one row carries two values, for its period and the
// next.
class MapTest : public ZmbTest {
 protected:
  KEVR_ARRAY* events(std::initializer_list<KEVR_ZMB_STORED> rows) {
    KEVR_ARRAY* a = array(KEVR_ZMB_STORED_NUM, 16, int(sizeof(KEVR_ZMB_STORED)));
    int i = 0;
    for (const KEVR_ZMB_STORED& r : rows) static_cast<KEVR_ZMB_STORED*>(a->arr)[i++] = r;
    a->num = i;
    return a;
  }
  static KEVR_ZMB_STORED dbl(int idx, int p, double v) {
    KEVR_ZMB_STORED r{idx, p, 0.0};
    r.value = v;
    return r;
  }
  // Packs two integers into the row's 8-byte value, the first at the lower address; copying bytes
  // keeps this order on any machine and avoids reading a double as integers.
  static KEVR_ZMB_STORED ints(int idx, int p, int32_t a, int32_t b) {
    KEVR_ZMB_STORED r{idx, p, 0.0};
    std::memcpy(&r.value, &a, 4);
    std::memcpy(reinterpret_cast<char*>(&r.value) + 4, &b, 4);
    return r;
  }
};

TEST_F(MapTest, EmptyEventArrayChangesNothing) {
  KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 30);
  KEVR_TIMESERIES* tab[] = {t};
  EXPECT_EQ(kevr_zmb_map(events({}), tab, 1), 0);
  EXPECT_EQ(t->beg, 0);
  EXPECT_EQ(t->end, 0);
}

TEST_F(MapTest, TwoPeriodsOfAnEmptySeriesSpanTheRangeWithTheTemplateBetween) {
  KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 30);
  // The template must be set before mapping, since periods 11 to 19 are filled from it when the
  // range grows from 10 to 20.
  at<double>(t, 0) = -99.0;
  KEVR_TIMESERIES* tab[] = {t};
  ASSERT_EQ(kevr_zmb_map(events({dbl(0, 10, 1.5), dbl(0, 20, 2.5)}), tab, 1), 0);
  EXPECT_EQ(t->beg, 10);
  EXPECT_EQ(t->end, 20);
  EXPECT_EQ(at<double>(t, 10), 1.5);
  EXPECT_EQ(at<double>(t, 20), 2.5);
  for (int p = 11; p < 20; ++p) EXPECT_EQ(at<double>(t, p), -99.0) << p;
  EXPECT_TRUE(nothing_reported());
}

TEST_F(MapTest, LaterRowOfThePeriodWinsAndEarlierPeriodsMoveOnlyTheBegin) {
  KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 30);
  KEVR_TIMESERIES* tab[] = {t};
  // Rows apply in order: 3.0 replaces 1.0 at period 12, then period 5 lowers the begin and leaves
  // the end at 12.
  kevr_zmb_map(events({dbl(0, 12, 1.0), dbl(0, 12, 3.0), dbl(0, 5, 7.0)}), tab, 1);
  EXPECT_EQ(at<double>(t, 12), 3.0);
  EXPECT_EQ(t->beg, 5);
  EXPECT_EQ(t->end, 12);
}

// The second integer of a row extends the series only when it is a value.
TEST_F(MapTest, IntegerRowEndsWhereItsSecondElementIsTheTemplate) {
  struct Case {
    int32_t second;
    int end;
  };
  // With -99 as template, a second value of -99 counts as absent and the series ends at 7; 42
  // belongs to period 8 and moves the end there.
  for (const Case c : {Case{-99, 7}, Case{42, 8}}) {
    KEVR_TIMESERIES* t = series(KEVR_ELEM_INT, 4, 30);
    at<int32_t>(t, 0) = -99;
    KEVR_TIMESERIES* tab[] = {t};
    kevr_zmb_map(events({ints(0, 7, 5, c.second)}), tab, 1);
    EXPECT_EQ(t->beg, 7);
    EXPECT_EQ(t->end, c.end) << c.second;
    EXPECT_EQ(at<int32_t>(t, 7), 5);
  }
}

TEST_F(MapTest, RowsOutsideTheTableOrTheStorageAreSkippedWithAReport) {
  KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 10);  // elements 0..10
  KEVR_TIMESERIES* tab[] = {t, nullptr};
  const double before = at<double>(t, 0);
  // In order: an index below the table, one past its two entries, a null entry, the template's
  // period 0, a period past the last element, and a negative period.
  kevr_zmb_map(events({dbl(-1, 3, 1.0), dbl(2, 3, 1.0), dbl(1, 3, 1.0), dbl(0, 0, 9.0), dbl(0, 11, 1.0),
                       dbl(0, -4, 1.0)}),
               tab, 2);
  EXPECT_EQ(t->beg, 0);
  EXPECT_EQ(t->end, 0);
  EXPECT_EQ(at<double>(t, 0), before);
  for (int i = 0; i < 6; ++i) EXPECT_NE(std::strstr(err_msg, "3301"), nullptr);
}

TEST_F(MapTest, NarrowValueAtTheLastPeriodWritesOnlyItsOwnElement) {
  KEVR_TIMESERIES* t = series(KEVR_ELEM_INT, 4, 10);  // exactly 11 elements
  at<int32_t>(t, 0) = -99;
  KEVR_TIMESERIES* tab[] = {t};
  // The value 88 would belong to period 11, past the storage, so it is dropped while 77 is still
  // stored and the end stays at 10.
  kevr_zmb_map(events({ints(0, 10, 77, 88)}), tab, 1);
  EXPECT_EQ(at<int32_t>(t, 10), 77);
  EXPECT_EQ(t->beg, 10);
  EXPECT_EQ(t->end, 10);
}

TEST_F(MapTest, ItemModuleDriverMapsEachKindIntoItsOwnTable) {
  KEVR_ZMB_ITEM_MOD m{};
  KEVR_TIMESERIES* d = series(KEVR_ELEM_DOUBLE, 8, 30);
  KEVR_TIMESERIES* i = series(KEVR_ELEM_INT, 4, 30);
  KEVR_TIMESERIES* dtab[] = {d};
  KEVR_TIMESERIES* itab[] = {i};
  m.item_ts = dtab;
  m.num_item = 1;
  m.intitem_ts = itab;
  m.num_intitem = 1;
  m.ev_item_arr = events({dbl(0, 4, 2.0)});
  m.ev_intitem_arr = events({ints(0, 6, 3, 0)});
  // The kinds left null in the zeroed module are no error. Both rows use item index 0, so the
  // values show that each kind reaches its own table.
  ASSERT_EQ(kevr_zmb_map_item_mod(&m), 0);
  EXPECT_EQ(at<double>(d, 4), 2.0);
  EXPECT_EQ(at<int32_t>(i, 6), 3);
  EXPECT_EQ(d->end, 4);
  // The integer end is not checked, because whether the row's second value 0 counts depends on
  // element 0, which this test does not set.
  EXPECT_EQ(i->beg, 6);
}

}  // namespace
}  // namespace zmbtest
