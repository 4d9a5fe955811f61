// Copies of series ranges, offset copies, opened periods, array copies and
// series made of calendar arrays.
#include <utility>
#include <vector>

#include "copy_fixture.h"
#include "objects/kevr_copy.h"

namespace {

using copytest::CopyTest;

TEST_F(CopyTest, OverlayIntoNullTargetThenAnotherRange) {
  KEVR_CAL* cal = monthly(2000, 1, 20);
  // 21 elements are 20 periods plus element 0. Template -7 and subtype 3 are nonzero so that the
  // checks can tell what reaches the new series.
  KEVR_TIMESERIES* src = int_series(cal, 21, 1, 20, -7, 3);
  KEVR_TIMESERIES* dst = nullptr;
  ASSERT_EQ(kevr_util_copy_ts(src, &dst, 3, 6, KEVR_COPY_OVERLAY), 0);
  ASSERT_NE(dst, nullptr);
  keep(dst);
  EXPECT_EQ(dst->arrtype, KEVR_ELEM_INT);
  EXPECT_EQ(dst->subtype, 3);
  EXPECT_EQ(dst->maxarr, 21);
  EXPECT_EQ(dst->size, 4);
  EXPECT_EQ(dst->cal, cal);
  EXPECT_EQ(dst->beg, 3);
  EXPECT_EQ(dst->end, 6);
  const int* v = vals(dst);
  // Element 0 is checked too: it reads 0 and not -7, so an overlay into a new series leaves the
  // source's template behind.
  for (int p = 0; p <= 20; ++p) EXPECT_EQ(v[p], p >= 3 && p <= 6 ? 100 + p : 0) << p;

  // A second range replaces the range; the bytes of the first stay.
  KEVR_TIMESERIES* before = dst;
  // The changed value shows that the second copy reads the source again. Afterwards period 4 still
  // has 104 from the first range, and period 8, which neither range covers, is still 0.
  vals(src)[10] = 555;
  ASSERT_EQ(kevr_util_copy_ts(src, &dst, 9, 11, KEVR_COPY_OVERLAY), 0);
  EXPECT_EQ(dst, before);
  EXPECT_EQ(dst->beg, 9);
  EXPECT_EQ(dst->end, 11);
  EXPECT_EQ(vals(dst)[4], 104);
  EXPECT_EQ(vals(dst)[10], 555);
  EXPECT_EQ(vals(dst)[8], 0);

  // An empty range empties the target.
  ASSERT_EQ(kevr_util_copy_ts(src, &dst, 5, 4, KEVR_COPY_OVERLAY), 0);
  EXPECT_EQ(dst->beg, 0);
  EXPECT_EQ(dst->end, 0);
}

TEST_F(CopyTest, OverlayRemakesATargetOfAnotherLayout) {
  KEVR_CAL* cal = monthly(2000, 1, 10);
  KEVR_TIMESERIES* src = int_series(cal, 11, 1, 10);
  KEVR_TIMESERIES* dst = nullptr;
  // Only the subtype differs from the source, 9 against 0; element size, room and calendar agree.
  ASSERT_EQ(kevr_obj_init_ts(&dst, KEVR_ELEM_INT, 9, 11, 0, 4, cal, nullptr), 0);
  ASSERT_EQ(kevr_util_copy_ts(src, &dst, 2, 3, KEVR_COPY_OVERLAY), 0);
  // Kept after the copy and not before, because remaking the target may leave another pointer in
  // dst.
  keep(dst);
  EXPECT_EQ(dst->subtype, 0);
  EXPECT_EQ(vals(dst)[2], 102);
  EXPECT_EQ(vals(dst)[1], 0);
}

TEST_F(CopyTest, ResetFillsTheGapWithTheTemplate) {
  // tbeg..tend is the target's range before the call and beg..end the range copied. gapfrom..gapto
  // are the periods that must hold the template; 0 to -1 matches no period.
  struct Case {
    int tbeg, tend, beg, end, wantbeg, wantend, gapfrom, gapto;
  };
  // A series has one unbroken range, so the periods between old and new data become part of it.
  // With data in 1..5 and a copy of 10..12 the range is 1..12, and 6..9 need a defined value.
  const Case cases[] = {
      {1, 5, 10, 12, 1, 12, 6, 9},   // copy after the target's data
      {8, 9, 1, 3, 1, 9, 4, 7},      // copy before it
      {0, 0, 4, 6, 4, 6, 0, -1},     // empty target: no gap
      {3, 8, 5, 10, 3, 10, 0, -1},   // overlapping: no gap
  };
  KEVR_CAL* cal = monthly(2000, 1, 15);
  KEVR_TIMESERIES* src = int_series(cal, 16, 1, 15);
  for (const Case& c : cases) {
    KEVR_TIMESERIES* dst = nullptr;
    ASSERT_EQ(kevr_obj_init_ts(&dst, KEVR_ELEM_INT, 0, 16, 0, 4, cal, nullptr), 0);
    keep(dst);
    int* v = vals(dst);
    // The source's template is -1, so -9 in the gap proves that the target's own template fills
    // it.
    v[0] = -9;
    for (int p = 1; p < 16; ++p) v[p] = 500 + p;
    dst->beg = c.tbeg;
    dst->end = c.tend;
    ASSERT_EQ(kevr_util_copy_ts(src, &dst, c.beg, c.end, KEVR_COPY_RESET), 0);
    EXPECT_EQ(dst->beg, c.wantbeg) << c.beg;
    EXPECT_EQ(dst->end, c.wantend) << c.beg;
    for (int p = 1; p < 16; ++p) {
      // Each origin has its own value. In the first case period 7 lies in the gap and is -9,
      // period 11 is copied and is 111, and period 14 is outside the new range and stays 514.
      int want = 500 + p;
      if (p >= c.beg && p <= c.end) want = 100 + p;
      else if (p >= c.gapfrom && p <= c.gapto) want = -9;
      EXPECT_EQ(v[p], want) << "case " << c.beg << " period " << p;
    }
  }
}

TEST_F(CopyTest, BadModesTargetsAndRangesAreRefused) {
  KEVR_CAL* cal = monthly(2000, 1, 10);
  KEVR_TIMESERIES* src = int_series(cal, 11, 1, 10);
  KEVR_TIMESERIES* dst = int_series(cal, 11, 2, 4);
  EXPECT_EQ(kevr_util_copy_ts(src, &dst, 1, 3, 3), -1);
  EXPECT_TRUE(reported(3061, 2057));

  KEVR_TIMESERIES* none = nullptr;
  clear_reports();
  // The overlay mode makes a missing target, but the reset mode needs an existing one; the pointer
  // stays null.
  EXPECT_EQ(kevr_util_copy_ts(src, &none, 1, 3, KEVR_COPY_RESET), -1);
  EXPECT_TRUE(reported(3060, 1296));
  EXPECT_EQ(none, nullptr);

  // A target of another element size cannot take the source in mode 2.
  KEVR_TIMESERIES* wide = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&wide, KEVR_ELEM_INT, 0, 11, 0, 8, cal, nullptr), 0);
  keep(wide);
  clear_reports();
  EXPECT_EQ(kevr_util_copy_ts(src, &wide, 1, 3, KEVR_COPY_RESET), -1);
  EXPECT_TRUE(reported(3060, 1264));

  // Periods outside the buffers are refused in both modes, nothing written.
  for (int mode : {KEVR_COPY_OVERLAY, KEVR_COPY_RESET}) {
    // Both buffers have 11 elements, so the periods are 1..10. The range 5..11 runs one past the
    // end, 0..3 would include the template element, and -4..2 starts before the buffer.
    for (auto [b, e] : {std::pair{5, 11}, std::pair{0, 3}, std::pair{-4, 2}}) {
      clear_reports();
      EXPECT_EQ(kevr_util_copy_ts(src, &dst, b, e, mode), -1) << mode << " " << b;
      EXPECT_TRUE(reported(999, 1722));
      EXPECT_EQ(dst->beg, 2);
      EXPECT_EQ(dst->end, 4);
    }
  }
}

TEST_F(CopyTest, ShiftOpensOnePeriod) {
  KEVR_CAL* cal = monthly(2000, 1, 12);
  KEVR_TIMESERIES* src = int_series(cal, 13, 3, 8);
  KEVR_TIMESERIES* dst = int_series(cal, 13, 0, 0);
  // The marker differs from every source value, so a period that the shift leaves alone can be
  // recognised.
  for (int p = 1; p < 13; ++p) vals(dst)[p] = -1000;
  ASSERT_EQ(kevr_util_shift_ts(dst, src, 5), 0);
  EXPECT_EQ(dst->beg, 3);
  EXPECT_EQ(dst->end, 9);
  EXPECT_EQ(vals(dst)[3], 103);
  EXPECT_EQ(vals(dst)[4], 104);
  EXPECT_EQ(vals(dst)[5], -1000);  // the opened period is not written
  // Source periods 5..8 move up by one, so period 6 holds 105 and period 9 holds 108.
  for (int p = 6; p <= 9; ++p) EXPECT_EQ(vals(dst)[p], 100 + p - 1) << p;

  // A position before the data moves everything; after it, a plain copy.
  ASSERT_EQ(kevr_util_shift_ts(dst, src, 1), 0);
  // Position 1 lies before the first period, 3, so the whole range 3..8 becomes 4..9.
  EXPECT_EQ(dst->beg, 4);
  EXPECT_EQ(dst->end, 9);
  EXPECT_EQ(vals(dst)[4], 103);
  ASSERT_EQ(kevr_util_shift_ts(dst, src, 11), 0);
  // Position 11 lies past the last period, 8, so nothing moves and the range stays 3..8.
  EXPECT_EQ(dst->beg, 3);
  EXPECT_EQ(dst->end, 8);

  // Shifting a series in place.
  KEVR_TIMESERIES* self = int_series(cal, 13, 2, 6);
  ASSERT_EQ(kevr_util_shift_ts(self, self, 4), 0);
  EXPECT_EQ(self->end, 7);
  // Periods 4..6 move to 5..7 inside one buffer, where an ascending copy would overwrite values
  // before they are read. Period 4 keeps its old 104 because the opened period is not written.
  // Entry 0 only aligns the indexes with the periods.
  const int want[] = {-1, 101, 102, 103, 104, 104, 105, 106};
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(vals(self)[p], want[p]) << p;
}

TEST_F(CopyTest, ShiftRefusesATargetWithoutRoomForTheNewEnd) {
  KEVR_CAL* cal = monthly(2000, 1, 12);
  // The source already ends at 12, the last index of a 13-element buffer, so opening a period
  // would need index 13.
  KEVR_TIMESERIES* src = int_series(cal, 13, 3, 12);
  KEVR_TIMESERIES* dst = int_series(cal, 13, 1, 1);
  EXPECT_EQ(kevr_util_shift_ts(dst, src, 5), -1);
  EXPECT_TRUE(reported(999, 1254));
  EXPECT_EQ(dst->beg, 1);
  EXPECT_EQ(dst->end, 1);

  // The same month ends, but in another calendar with id 100 and not 101: equal dates alone do not
  // let the shift go through.
  KEVR_CAL* other = monthly(2000, 1, 12, 100);
  KEVR_TIMESERIES* elsewhere = int_series(other, 13, 0, 0);
  clear_reports();
  EXPECT_EQ(kevr_util_shift_ts(elsewhere, src, 5), -1);
  EXPECT_TRUE(reported(999, 2159));
}

TEST_F(CopyTest, OffsetCopyOntoAnEarlierStartingCalendar) {
  // The source calendar is the target's from its sixth period on.
  KEVR_CAL* tcal = monthly(2000, 1, 20);
  // Its period 1 is June 2000, which is period 6 of the target's calendar, hence the offset of 5.
  // Both calendars end in August 2001.
  KEVR_CAL* scal = monthly(2000, 6, 15);
  KEVR_TIMESERIES* src = int_series(scal, 16, 2, 4);
  KEVR_TIMESERIES* dst = int_series(tcal, 21, 0, 0);
  ASSERT_EQ(kevr_util_copy_shift_ts(src, dst, 5), 0);
  EXPECT_EQ(dst->beg, 7);
  EXPECT_EQ(dst->end, 9);
  // Target period p takes source period p - 5, so period 7 holds 102.
  for (int p = 7; p <= 9; ++p) EXPECT_EQ(vals(dst)[p], 100 + p - 5);

  // Another offset does not line the dates up.
  EXPECT_EQ(kevr_util_copy_shift_ts(src, dst, 4), -1);
  EXPECT_TRUE(reported(999, 2159));
  clear_reports();
  // Periods 2..4 would land on 1..3, inside the target's buffer, yet the dates do not agree, so
  // the report is the same as for offset 4.
  EXPECT_EQ(kevr_util_copy_shift_ts(src, dst, -1), -1);
  EXPECT_TRUE(reported(999, 2159));

  // A target series smaller than the shifted range is refused.
  KEVR_TIMESERIES* late = int_series(scal, 16, 14, 15);
  // Periods 14..15 would move to 19..20, but a buffer of 20 elements ends at index 19, although
  // the calendar itself has a period 20.
  KEVR_TIMESERIES* small = int_series(tcal, 20, 0, 0);
  clear_reports();
  EXPECT_EQ(kevr_util_copy_shift_ts(late, small, 5), -1);
  EXPECT_TRUE(reported(999, 1722));

  // An empty source empties the target.
  KEVR_TIMESERIES* empty = int_series(scal, 16, 0, 0);
  ASSERT_EQ(kevr_util_copy_shift_ts(empty, dst, 5), 0);
  EXPECT_EQ(dst->beg, 0);
  EXPECT_EQ(dst->end, 0);
}

TEST_F(CopyTest, ArrayCopyTakesCountAndWholeBuffer) {
  KEVR_ARRAY* a = nullptr;
  KEVR_ARRAY* b = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&a, KEVR_ELEM_INT, 0, 4, 4, nullptr), 0);
  ASSERT_EQ(kevr_obj_init_arr(&b, KEVR_ELEM_INT, 0, 6, 4, nullptr), 0);
  keep(a);
  keep(b);
  int* av = static_cast<int*>(a->arr);
  for (int i = 0; i < 4; ++i) av[i] = 10 + i;  // element 3 is the template
  a->num = 2;
  ASSERT_EQ(kevr_util_copy_arr(a, b), 0);
  EXPECT_EQ(b->num, 2);
  const int* bv = static_cast<int*>(b->arr);
  // All four elements are compared although num is 2, because the template behind the counted rows
  // has to come along.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bv[i], 10 + i);

  // Elements of another size, or too few of them, are refused.
  KEVR_ARRAY* narrow = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&narrow, KEVR_ELEM_INT, 0, 8, 2, nullptr), 0);
  keep(narrow);
  EXPECT_EQ(kevr_util_copy_arr(a, narrow), -1);
  EXPECT_TRUE(reported(999, 1280));
  clear_reports();
  // b holds only two rows, which would fit into a. The refusal shows that the room of the arrays
  // decides, 6 against 4, and not the count.
  EXPECT_EQ(kevr_util_copy_arr(b, a), -1);
  EXPECT_TRUE(reported(999, 1274));
}

TEST_F(CopyTest, SeriesOfACalendarArray) {
  // The copy takes a calendar slot, so the calendar is built inside one on the stack. The test
  // frees the calendar's arrays itself at the end.
  KEVR_CONFIG_CAL slot{};
  KEVR_CAL* cal = &slot.calobj;
  ASSERT_EQ(kevr_obj_init_cal(&cal, 6, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG, 1), 0);
  cal->ndays = 3;
  for (int i = 1; i <= 3; ++i) {
    // The numbers serve as tags more than as dates: range begins are 20000000 + i, so a begin
    // cannot be mistaken for a range end or a period date.
    cal->caldt[i] = 20000100 + i;
    cal->daterange[i][0] = 20000000 + i;
    cal->daterange[i][1] = 20000100 + i;
  }
  KEVR_TIMESERIES* ts = nullptr;
  ASSERT_EQ(kevr_util_copy_cal2ts(&slot, &ts, KEVR_CAL_ARR_DATE), 0);
  keep(ts);
  EXPECT_EQ(ts->arrtype, KEVR_ELEM_INT);
  EXPECT_EQ(ts->size, 4);
  // Room comes from the calendar's 6 elements, while the end of the range comes from its ndays, 3.
  EXPECT_EQ(ts->maxarr, 6);
  EXPECT_EQ(ts->cal, cal);
  EXPECT_EQ(ts->beg, 1);
  EXPECT_EQ(ts->end, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(vals(ts)[i], 20000100 + i);

  KEVR_TIMESERIES* ranges = nullptr;
  ASSERT_EQ(kevr_util_copy_cal2ts(&slot, &ranges, KEVR_CAL_ARR_DTRNG), 0);
  keep(ranges);
  EXPECT_EQ(ranges->arrtype, 22);
  EXPECT_EQ(ranges->size, 8);
  // An element is a pair of ints, so period p sits at int indexes 2p and 2p + 1; period 2 is read
  // from 4 and 5.
  EXPECT_EQ(vals(ranges)[2 * 2], 20000002);
  EXPECT_EQ(vals(ranges)[2 * 2 + 1], 20000102);

  // An array the calendar lacks gives an empty series; a bad bit fails.
  KEVR_TIMESERIES* times = nullptr;
  // The calendar was made with date and date-range arrays only. The call still succeeds and
  // returns a series that must be released.
  ASSERT_EQ(kevr_util_copy_cal2ts(&slot, &times, KEVR_CAL_ARR_TIME), 0);
  keep(times);
  EXPECT_EQ(times->beg, 0);
  EXPECT_EQ(times->end, 0);
  KEVR_TIMESERIES* bad = nullptr;
  EXPECT_EQ(kevr_util_copy_cal2ts(&slot, &bad, 3), -1);
  EXPECT_TRUE(reported(3225, 2061));
  EXPECT_EQ(bad, nullptr);
  kevr_obj_free_cal(&cal, 1);
}

TEST_F(CopyTest, SeriesOfAMissingDateArrayIsEmpty) {
  KEVR_CONFIG_CAL slot{};
  KEVR_CAL* cal = &slot.calobj;
  // Only the list array is requested, so ndays of 3 has no dates behind it. The series therefore
  // gets no range, though it still takes its room of 4 from the calendar.
  ASSERT_EQ(kevr_obj_init_cal(&cal, 4, KEVR_CAL_ARR_LIST, 1), 0);
  cal->ndays = 3;
  KEVR_TIMESERIES* ts = nullptr;
  ASSERT_EQ(kevr_util_copy_cal2ts(&slot, &ts, KEVR_CAL_ARR_DATE), 0);
  keep(ts);
  EXPECT_EQ(ts->beg, 0);
  EXPECT_EQ(ts->end, 0);
  EXPECT_EQ(ts->maxarr, 4);
  kevr_obj_free_cal(&cal, 1);
}

}  // namespace
