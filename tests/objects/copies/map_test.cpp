// Mappings of event arrays, rows and series fields onto time series.
#include <functional>
#include <vector>

#include "copy_fixture.h"
#include "objects/kevr_copy.h"
#include "storage/kevr_msg.h"

namespace {

using copytest::CopyTest;

// An event row: begin date, end date, value, and a mark at byte 24 as the
// used-link rows carry it.
struct Event {
  // Twelve ints without gaps: beg at byte 0, end at 4, value at 8, used at 24 and 48 bytes in
  // total. The mapping reads rows by byte offset, so moving a field means changing the offset
  // constants too.
  int beg, end, value, pad[3], used, pad2[5];
};
// The size is passed on as the element size, and the refusal cases count on it: a 4-byte value at
// offset 46 would end at byte 50, past the 48.
static_assert(sizeof(Event) == 48);
constexpr int kValOfs = 8, kBegOfs = 0, kEndOfs = 4;

class MapTest : public CopyTest {
 protected:
  KEVR_CAL* cal = nullptr;  // month ends 1988-01 .. 2001-12
  // Element 0 is no period; the mapping puts the array's template value there. Periods run from 1
  // to 168.
  KEVR_TIMESERIES* ts = nullptr;

  void SetUp() override {
    CopyTest::SetUp();
    cal = monthly(1988, 1, 168);
    // 168 periods need 169 elements because of element 0. The series starts empty (beg and end 0),
    // so a refused call can be told by beg still being 0.
    ts = int_series(cal, 169, 0, 0, 0);
  }

  // An array of the events, with room for `spare` more and the template
  // value `tmpl` in its last slot.
  KEVR_ARRAY* events(const std::vector<Event>& rows, int tmpl = -1, int arrtype = 900,
                     int spare = 0) {
    KEVR_ARRAY* a = nullptr;
    // One slot more than rows and spare, kept for the template. With no rows and no spare the
    // capacity is 1 and slot 0 is the template itself.
    const int maxarr = int(rows.size()) + spare + 1;
    EXPECT_EQ(kevr_obj_init_arr(&a, arrtype, 0, maxarr, sizeof(Event), nullptr), 0);
    auto* e = static_cast<Event*>(a->arr);
    for (size_t i = 0; i < rows.size(); ++i) e[i] = rows[i];
    e[maxarr - 1].value = tmpl;
    // The count leaves the template slot out, so the mapping does not take it for a row.
    a->num = int(rows.size());
    keep(a);
    return a;
  }

  // Checks every period against the value expected at its date.
  void expect_by_date(const std::function<int(int)>& want) {
    // The range must be the full calendar even where no row applies; such periods hold the
    // template rather than being cut off. Element 0 is not looked at here, so tests that care
    // about it check it themselves.
    EXPECT_EQ(ts->beg, 1);
    EXPECT_EQ(ts->end, 168);
    for (int p = 1; p <= 168; ++p)
      EXPECT_EQ(vals(ts)[p], want(cal->caldt[p])) << "period " << p << " " << cal->caldt[p];
  }
};

// Padding is zeroed and the mark defaults to 1, so a row counts as unmarked only if a test passes
// 0.
Event ev(int beg, int end, int value, int used = 1) {
  Event e{};
  e.beg = beg;
  e.end = end;
  e.value = value;
  e.used = used;
  return e;
}

// The calendar starts two years before the first row and ends two years after the last, so -1, the
// default template, is expected on both sides.
int two_rows(int d) {
  if (d >= 19900101 && d <= 19951231) return 1;
  if (d >= 19960101 && d <= 19991231) return 2;
  return -1;
}

TEST_F(MapTest, RowsInForceByDateFlagsAndDateForms) {
  struct Case {
    const char* name;
    std::vector<Event> rows;
    int flags;
    std::function<int(int)> want;
  };
  // Short dates are widened to the span they name: 1990 as a begin date acts as 19900101 and 1995
  // as an end date as 19951231, hence the same expectation for the first three cases. Flag 2 opens
  // the end of the last row, flag 1 the start of the first, and 3 does both. In the last case no
  // month end lies within 5 to 20 January 1990, so the value 7 appears nowhere.
  const std::vector<Case> cases = {
      {"full dates", {ev(19900101, 19951231, 1), ev(19960101, 19991231, 2)}, 0, two_rows},
      {"years", {ev(1990, 1995, 1), ev(1996, 1999, 2)}, 0, two_rows},
      {"months", {ev(199001, 199512, 1), ev(199601, 199912, 2)}, 0, two_rows},
      {"open end",
       {ev(19900101, 19951231, 1), ev(19960101, 19991231, 2)},
       2,
       [](int d) { return d >= 19960101 ? 2 : two_rows(d); }},
      {"open start",
       {ev(19900101, 19951231, 1), ev(19960101, 19991231, 2)},
       1,
       [](int d) { return d < 19960101 ? 1 : two_rows(d); }},
      {"single row open both",
       {ev(19900101, 19951231, 5)},
       3,
       [](int) { return 5; }},
      {"row between period dates",
       {ev(19900105, 19900120, 7), ev(19960101, 19991231, 2)},
       0,
       [](int d) { return d >= 19960101 && d <= 19991231 ? 2 : -1; }},
  };
  // The cases share one series, so a call must also overwrite what the case before it left,
  // including the periods that no row covers now.
  for (const Case& c : cases) {
    KEVR_ARRAY* a = events(c.rows);
    ASSERT_EQ(kevr_util_map_arr2ts(a, ts, 0, c.flags, kValOfs, 4, kBegOfs, kEndOfs), 0) << c.name;
    EXPECT_EQ(vals(ts)[0], -1) << c.name;
    SCOPED_TRACE(c.name);
    expect_by_date(c.want);
  }
}

// Period p takes the value in force at the date of period p - 1. January 1990 is period 25, so the
// value 1 first shows up in period 26.
TEST_F(MapTest, ModeOneMovesValuesOnePeriodLater) {
  KEVR_ARRAY* a = events({ev(19900101, 19951231, 1), ev(19960101, 19991231, 2)});
  ASSERT_EQ(kevr_util_map_arr2ts(a, ts, 1, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  // Period 1 has no period before it and falls back to the template.
  EXPECT_EQ(vals(ts)[1], -1);
  for (int p = 2; p <= 168; ++p) EXPECT_EQ(vals(ts)[p], two_rows(cal->caldt[p - 1])) << p;
}

TEST_F(MapTest, ModeTwoFillsWithTheLastRowOrTheTemplate) {
  // The template is -4 here, not the usual -1, to show that the fill value is read from the
  // array's last slot and is not a constant.
  KEVR_ARRAY* none = events({}, -4);
  ASSERT_EQ(kevr_util_map_arr2ts(none, ts, 2, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  expect_by_date([](int) { return -4; });
  KEVR_ARRAY* a = events({ev(19900101, 19951231, 1), ev(19960101, 19991231, 2)});
  ASSERT_EQ(kevr_util_map_arr2ts(a, ts, 2, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  // The rows' dates play no part in this mode: the last row's value also stands in 1988, before
  // either row begins.
  expect_by_date([](int) { return 2; });
}

TEST_F(MapTest, ModeThreeAppliesRowsToWholePeriods) {
  // Mid-month dates: mode 0 covers only the periods whose month end lies in
  // the row, mode 3 every month the row touches.
  KEVR_ARRAY* a = events({ev(19900115, 19900214, 1), ev(19950310, 19950420, 2)});
  ASSERT_EQ(kevr_util_map_arr2ts(a, ts, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  // The first row holds 19900131 but ends two weeks before 19900228, so February stays at the
  // template; April 1995 is left out the same way.
  expect_by_date([](int d) { return d == 19900131 ? 1 : d == 19950331 ? 2 : -1; });
  ASSERT_EQ(kevr_util_map_arr2ts(a, ts, 3, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  expect_by_date([](int d) {
    if (d == 19900131 || d == 19900228) return 1;
    if (d == 19950331 || d == 19950430) return 2;
    return -1;
  });

  // A row running past the calendar's last date stays open to the end, and a
  // row wholly after it applies nowhere.
  KEVR_ARRAY* late = events({ev(20010915, 20201231, 3), ev(20300101, 20301231, 4)});
  ASSERT_EQ(kevr_util_map_arr2ts(late, ts, 3, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  // The row begins on 15 September 2001, within the period ending 20010930, so that period and the
  // three after it take the value 3.
  expect_by_date([](int d) { return d >= 20010930 ? 3 : -1; });
  KEVR_ARRAY* open = events({ev(19900101, 19951231, 1), ev(19960101, 19991231, 2)});
  ASSERT_EQ(kevr_util_map_arr2ts(open, ts, 3, 2, kValOfs, 4, kBegOfs, kEndOfs), 0);
  expect_by_date([](int d) { return d >= 19960101 ? 2 : two_rows(d); });
}

TEST_F(MapTest, OnlyTheValueBytesAreWritten) {
  KEVR_TIMESERIES* wide = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&wide, KEVR_ELEM_DOUBLE, 0, 169, 0, 8, cal, nullptr), 0);
  keep(wide);
  int* w = static_cast<int*>(wide->arr);
  // Both halves of each 8-byte element are preset to 77, so a write longer than the 4 value bytes
  // would show in the odd-numbered ints.
  for (int i = 0; i < 2 * 169; ++i) w[i] = 77;
  KEVR_ARRAY* a = events({ev(19900101, 19951231, 1)});
  ASSERT_EQ(kevr_util_map_arr2ts(a, wide, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  EXPECT_EQ(w[0], -1);
  EXPECT_EQ(w[1], 77);
  // 1988 and 1989 make up periods 1 to 24, so June 1990 is period 30, and its value sits in int
  // 60.
  EXPECT_EQ(w[2 * 30], 1);  // 1990-06
  EXPECT_EQ(w[2 * 30 + 1], 77);
}

TEST_F(MapTest, ArgumentsThatDoNotFitAreRefused) {
  KEVR_ARRAY* a = events({ev(19900101, 19951231, 1)});
  struct Case {
    // The last two fields are the report's location and message number; mode errors and offset
    // errors come from different locations.
    int mode, valofs, vallen, begofs, endofs, loc, msg;
  };
  // A field fits if its offset is not negative and offset plus 4 stays within 48: a begin date at
  // 45 would end at byte 49. A value length of 8 fits the row but not the 4-byte element of the
  // series.
  const Case cases[] = {
      {4, kValOfs, 4, kBegOfs, kEndOfs, 4509, 1335},
      {-1, kValOfs, 4, kBegOfs, kEndOfs, 4509, 1335},
      {0, kValOfs, 8, kBegOfs, kEndOfs, 4510, 2142},   // longer than the element
      {0, 46, 4, kBegOfs, kEndOfs, 4510, 2142},        // value past the row
      {0, -2, 4, kBegOfs, kEndOfs, 4510, 2142},
      {0, kValOfs, 4, 45, kEndOfs, 4510, 2142},        // begin date past the row
      {0, kValOfs, 4, kBegOfs, 1000, 4510, 2142},      // end date past the row
  };
  for (const Case& c : cases) {
    // Reports from the previous case must go first, or a case that reports nothing could pass on
    // an old message.
    clear_reports();
    EXPECT_EQ(kevr_util_map_arr2ts(a, ts, c.mode, 0, c.valofs, c.vallen, c.begofs, c.endofs), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.mode << " " << c.valofs << " " << err_msg;
    // The series was empty before the loop, so beg still being 0 shows that the arguments are
    // checked before the range is set.
    EXPECT_EQ(ts->beg, 0);
  }
  // The ZMB variant knows three modes.
  clear_reports();
  EXPECT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, ts, 3, 0, kValOfs, 4, kBegOfs, kEndOfs), -1);
  EXPECT_TRUE(reported(4509, 1335));

  // A series that cannot hold every period of its calendar is refused.
  KEVR_TIMESERIES* small = int_series(cal, 168, 0, 0);
  clear_reports();
  EXPECT_EQ(kevr_util_map_arr2ts(a, small, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), -1);
  // 168 elements hold element 0 and 167 periods, one short of the calendar. The variant checked
  // next reports the same location and message.
  EXPECT_TRUE(reported(4508, 1259));
  clear_reports();
  EXPECT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, small, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), -1);
  EXPECT_TRUE(reported(4508, 1259));

  // An array whose count passes its capacity.
  a->num = 5;
  // One row and the template slot give a capacity of 2, so a count of 5 would have the mapping
  // read past the data.
  clear_reports();
  EXPECT_EQ(kevr_util_map_arr2ts(a, ts, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), -1);
  EXPECT_TRUE(reported(4507, 1275));
}

TEST_F(MapTest, ZmbVariantAppliesEveryRowInTurn) {
  // Overlapping rows: the later wins; flag 1 does nothing; flag 2 opens the
  // last row.
  KEVR_ARRAY* a = events({ev(19900101, 19991231, 1), ev(19950101, 19961231, 2)});
  ASSERT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, ts, 0, 1, kValOfs, 4, kBegOfs, kEndOfs), 0);
  // The later row is tested first because it overwrites the earlier one: 1995 and 1996 give 2, and
  // 1997 goes back to 1.
  auto overlap = [](int d) {
    if (d >= 19950101 && d <= 19961231) return 2;
    if (d >= 19900101 && d <= 19991231) return 1;
    return -1;
  };
  expect_by_date(overlap);
  EXPECT_EQ(vals(ts)[0], -1);
  ASSERT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, ts, 0, 2, kValOfs, 4, kBegOfs, kEndOfs), 0);
  // With its end open, the last row also covers 1997 to 1999, where the first row's value stood
  // before.
  expect_by_date([&](int d) { return d >= 19950101 ? 2 : overlap(d); });
  ASSERT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, ts, 1, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  EXPECT_EQ(vals(ts)[1], -1);
  for (int p = 2; p <= 168; ++p) EXPECT_EQ(vals(ts)[p], overlap(cal->caldt[p - 1])) << p;
}

TEST_F(MapTest, ZmbUsedLinkRowsTakePartOnlyWhenMarked) {
  // The second row has its mark at 0 and is passed over, so 1995 and 1996 keep the first row's 1.
  // The third row is marked and overrides two months of 1998.
  KEVR_ARRAY* a = events({ev(1990, 1999, 1, 1), ev(1995, 1996, 2, 0), ev(199801, 199802, 3, 1)},
                         -1, 306);
  ASSERT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, ts, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  expect_by_date([](int d) {
    // 19980231 is no real date; as an upper bound against month ends it works the same as
    // 19980228.
    if (d >= 19980101 && d <= 19980231) return 3;
    return d >= 19900101 && d <= 19991231 ? 1 : -1;
  });
  // Elements past the calendar's periods hold the template too.
  KEVR_TIMESERIES* big = int_series(cal, 200, 0, 0, 0);
  ASSERT_EQ(kevr_util_map_arr2ts_tsp_zmb(a, big, 0, 0, kValOfs, 4, kBegOfs, kEndOfs), 0);
  EXPECT_EQ(vals(big)[199], -1);
  // The range ends with the calendar, not with the storage, though the series has 200 elements.
  EXPECT_EQ(big->end, 168);
}

TEST_F(MapTest, RowFieldFillsEveryPeriod) {
  KEVR_ROW* row = nullptr;
  ASSERT_EQ(kevr_obj_init_row(&row, 901, 0, 12, nullptr), 0);
  int* r = static_cast<int*>(row->arr);
  r[0] = 1;
  r[1] = 2;
  r[2] = 3;
  // The row is 12 bytes with ints at offsets 0, 4 and 8, so offset 4 picks the 2. Offset 10 fails
  // further down because 10 + 4 is past 12.
  ASSERT_EQ(kevr_util_map_row2ts(row, ts, 4), 0);
  EXPECT_EQ(ts->beg, 1);
  EXPECT_EQ(ts->end, 168);
  // The loop starts at 0 because element 0 takes the row's value as well, not a template.
  for (int p = 0; p <= 168; ++p) EXPECT_EQ(vals(ts)[p], 2) << p;
  // A field reaching past the row is refused.
  EXPECT_EQ(kevr_util_map_row2ts(row, ts, 10), -1);
  EXPECT_TRUE(reported(4511, 2142));
  clear_reports();
  EXPECT_EQ(kevr_util_map_row2ts(row, ts, -4), -1);
  EXPECT_TRUE(reported(4511, 2142));
  KEVR_TIMESERIES* small = int_series(cal, 168, 0, 0);
  clear_reports();
  EXPECT_EQ(kevr_util_map_row2ts(row, small, 0), -1);
  EXPECT_TRUE(reported(4512, 1259));
  // This row was not handed to keep as the arrays and series are, so it is released here.
  kevr_obj_free_row(&row, 0);
}

TEST_F(MapTest, SeriesFieldCopiedPeriodByPeriod) {
  KEVR_TIMESERIES* src = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&src, 900, 0, 169, 0, 8, cal, nullptr), 0);
  keep(src);
  int* s = static_cast<int*>(src->arr);
  // The two ints of an element differ by 1000, so a copy from the wrong offset would be noticed at
  // once.
  for (int p = 0; p <= 168; ++p) {
    s[2 * p] = p;
    s[2 * p + 1] = 1000 + p;
  }
  src->beg = 5;
  src->end = 20;
  ASSERT_EQ(kevr_util_map_ts2ts(src, ts, 4), 0);
  EXPECT_EQ(ts->beg, 5);
  EXPECT_EQ(ts->end, 20);
  // The range 5 to 20 is taken over, yet elements 0 to 168 are copied in full; the copy is not
  // limited to the source's range.
  for (int p = 0; p <= 168; ++p) EXPECT_EQ(vals(ts)[p], 1000 + p) << p;

  // The source element has 8 bytes, and a 4-byte field at offset 6 would end at byte 10.
  EXPECT_EQ(kevr_util_map_ts2ts(src, ts, 6), -1);
  EXPECT_TRUE(reported(4516, 2142));
  // Start and length match the source's calendar; the differing fourth argument is enough for a
  // refusal.
  KEVR_CAL* daily = monthly(1988, 1, 168, 100);
  KEVR_TIMESERIES* other = int_series(daily, 169, 0, 0);
  clear_reports();
  EXPECT_EQ(kevr_util_map_ts2ts(src, other, 0), -1);
  EXPECT_TRUE(reported(4514, 1121));
  KEVR_CAL* shorter = monthly(1988, 1, 100);
  // The series has all 169 elements, so it is the calendar with its 100 periods that does not
  // match the source.
  KEVR_TIMESERIES* few = int_series(shorter, 169, 0, 0);
  clear_reports();
  EXPECT_EQ(kevr_util_map_ts2ts(src, few, 0), -1);
  EXPECT_TRUE(reported(999, 2159));
}

}  // namespace
