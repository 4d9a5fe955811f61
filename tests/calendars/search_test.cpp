// Calendar search over the list, date, time and date-range arrays.
#include "cal_fixture.h"

namespace {

using caltest::CalTest;

// Each test builds its calendar into cal and leaves the freeing to the fixture, so a test may stop
// at any point without its own cleanup.
class SearchTest : public CalTest {
 protected:
  KEVR_CAL* cal = nullptr;
  // Frees the test's calendar before the base fixture is torn down. It also runs with cal still
  // null, as in DatecmpOverAStretch, which builds no calendar.
  void TearDown() override {
    kevr_obj_free_cal(&cal, 0);
    CalTest::TearDown();
  }
};

// One search and its result: want is a period position counted from 1, or -2 when no period fits.
struct IntCase {
  int key, mode, want;
};

// Next and previous both accept an equal date: 19990106 gives period 3 in all three modes. Past
// the last date next finds nothing, while previous gives the last period, 5.
TEST_F(SearchTest, DatesExactNextPrevious) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_DATE);
  caltest::set_dates(cal, {19990104, 19990105, 19990106, 19990107, 19990108});
  const IntCase cases[] = {
      {19990106, KEVR_SEARCH_EXACT, 3}, {19990109, KEVR_SEARCH_EXACT, -2},
      {19990104, KEVR_SEARCH_EXACT, 1}, {19990108, KEVR_SEARCH_EXACT, 5},
      {19990106, KEVR_SEARCH_NEXT, 3},  {19990102, KEVR_SEARCH_NEXT, 1},
      {19990109, KEVR_SEARCH_NEXT, -2}, {19990106, KEVR_SEARCH_PREV, 3},
      {19990110, KEVR_SEARCH_PREV, 5},  {19990103, KEVR_SEARCH_PREV, -2},
  };
  for (const IntCase& c : cases)
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &c.key, c.mode, 0), c.want)
        << c.key << " mode " << c.mode;
  // A date search that misses returns -2 without a report, unlike the date-range search further
  // down.
  EXPECT_TRUE(nothing_reported());
}

// Between dates with gaps: next gives the first after, previous the last before.
TEST_F(SearchTest, DatesBetweenPeriods) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_DATE);
  caltest::set_dates(cal, {19990104, 19990111, 19990118, 19990125, 19990201, 19990208});
  // Stops at the fifth of six dates, since next needs a following period to find.
  for (int i = 1; i < 6; ++i) {
    // Plain integer addition gives a valid date here because no key passes its month's end. For i
    // = 4 the key is 19990127, between 19990125 and 19990201, so next gives 5 and previous 4.
    const int key = cal->caldt[i] + 2;
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0), i + 1);
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0), i);
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_EXACT, 0), -2);
  }
}

// The value 20 fills periods 2 to 4 and every mode that lands on it gives 4. That holds for next
// from 15 too, although period 2 is the first one above the key.
TEST_F(SearchTest, RepeatedListValuesGiveTheLast) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE);
  const int list[] = {0, 10, 20, 20, 20, 30};
  // Only the list is filled, from index 1; the dates stay unset, so the wanted positions have to
  // come from the list.
  for (int i = 1; i <= 5; ++i) cal->callist[i] = list[i];
  cal->ndays = 5;
  const IntCase cases[] = {
      {20, KEVR_SEARCH_EXACT, 4}, {15, KEVR_SEARCH_NEXT, 4}, {25, KEVR_SEARCH_PREV, 4},
      {20, KEVR_SEARCH_NEXT, 4},  {20, KEVR_SEARCH_PREV, 4}, {10, KEVR_SEARCH_EXACT, 1},
      {30, KEVR_SEARCH_EXACT, 5}, {35, KEVR_SEARCH_NEXT, -2}, {5, KEVR_SEARCH_PREV, -2},
      {5, KEVR_SEARCH_NEXT, 1},
  };
  // The list wins over the dates when both bits are given.
  for (const IntCase& c : cases)
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE, &c.key, c.mode, 0),
              c.want)
        << c.key << " mode " << c.mode;
}

TEST_F(SearchTest, EmptyCalendar) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG);
  const int key = 19990106;
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_EXACT, 0), -2);
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0), -2);
  // With no periods, previous gives 0, not the -2 of the other two modes. A caller that checks for
  // -2 alone would take 0 for a period.
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0), 0);
  const int range[2] = {19990101, 19990131};
  // A date-range search of an empty calendar is a reported error, -1, where the date searches
  // above return a plain result.
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DTRNG, range, KEVR_SEARCH_EXACT, 1), -1);
  EXPECT_TRUE(reported(1081, 1006));
}

TEST_F(SearchTest, Times) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_TIME);
  // Periods are ordered by date, then by time within the date. The key {19990105, 0} therefore
  // comes before period 3, and previous gives 2.
  const int t[4][2] = {{0, 0}, {19990104, 93000000}, {19990104, 160000000}, {19990105, 93000000}};
  for (int i = 1; i <= 3; ++i) {
    cal->time[i][0] = t[i][0];
    cal->time[i][1] = t[i][1];
  }
  cal->ndays = 3;
  struct Case {
    int key[2];
    int mode, want;
  } cases[] = {
      {{19990104, 160000000}, KEVR_SEARCH_EXACT, 2}, {{19990104, 120000000}, KEVR_SEARCH_NEXT, 2},
      {{19990105, 0}, KEVR_SEARCH_PREV, 2},          {{19990104, 120000000}, KEVR_SEARCH_EXACT, -2},
      {{19990103, 0}, KEVR_SEARCH_NEXT, 1},          {{19990106, 0}, KEVR_SEARCH_PREV, 3},
      {{19990106, 0}, KEVR_SEARCH_NEXT, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_TIME, c.key, c.mode, 0), c.want)
        << c.key[0] << " " << c.key[1] << " mode " << c.mode;
}

TEST_F(SearchTest, DateRangesByRangePosition) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_DTRNG);
  const int r[4][2] = {{0, 0}, {19990101, 19990131}, {19990201, 19990228}, {19990301, 19990331}};
  for (int i = 1; i <= 3; ++i) {
    cal->daterange[i][0] = r[i][0];
    cal->daterange[i][1] = r[i][1];
  }
  cal->ndays = 3;
  // pos picks what is compared: 1 the begin dates, 2 the end dates, 3 the midpoints. The key
  // {19990101, 19990101} has its midpoint on 19990101, before the middle of January's range, so
  // next gives 1.
  struct Case {
    int key[2];
    int mode, pos, want;
  } cases[] = {
      {{19990110, 19990205}, KEVR_SEARCH_NEXT, 2, 2},   // end date 0205 -> ends 0228
      {{19990110, 19990205}, KEVR_SEARCH_PREV, 1, 1},   // begin 0110 -> begins 0101
      {{19990201, 19990228}, KEVR_SEARCH_EXACT, 1, 2},
      {{19990201, 19990228}, KEVR_SEARCH_EXACT, 2, 2},
      {{19990101, 19990131}, KEVR_SEARCH_EXACT, 3, 1},  // midpoints match
      {{19990101, 19990101}, KEVR_SEARCH_NEXT, 3, 1},
      {{19990310, 19990320}, KEVR_SEARCH_PREV, 1, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DTRNG, c.key, c.mode, c.pos), c.want)
        << c.key[0] << " pos " << c.pos;

  // Nothing found: reported at 1086, result -2.
  clear_reports();
  // Lies inside January's range, but no period begins on 19990110, so exact finds nothing.
  const int gap[2] = {19990110, 19990115};
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DTRNG, gap, KEVR_SEARCH_EXACT, 1), -2);
  EXPECT_TRUE(reported(1086, 50));

  // Keys wholly after the last range or before the first are refused with -1, even where next
  // would have a later period to give, as for December 1998.
  struct Outside {
    int key[2];
  } outside[] = {{{19990401, 19990410}}, {{19981201, 19981231}}};
  for (const Outside& o : outside) {
    clear_reports();
    EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DTRNG, o.key, KEVR_SEARCH_NEXT, 2), -1);
    EXPECT_TRUE(reported(1081, 1006));
  }
}

TEST_F(SearchTest, ArgumentErrors) {
  cal = caltest::new_cal(10, KEVR_CAL_ARR_DATE);
  caltest::set_dates(cal, {19990104, 19990105});
  const int key = 19990104;
  // Position 4 is refused even though a search by date has no use for a range position.
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_EXACT, 4), -1);
  EXPECT_TRUE(reported(1078, 1003));
  clear_reports();
  EXPECT_EQ(kevr_cal_search(cal, KEVR_CAL_ARR_TMRNG, &key, KEVR_SEARCH_EXACT, 0), -1);
  EXPECT_TRUE(reported(1087, 1005));
  // An array the calendar does not hold is refused, not read.
  for (int flags : {KEVR_CAL_ARR_LIST, KEVR_CAL_ARR_TIME, KEVR_CAL_ARR_DTRNG}) {
    // The key here is a single int, while times and ranges need two, so the refusal must come
    // before a second one is read.
    clear_reports();
    EXPECT_EQ(kevr_cal_search(cal, flags, &key, KEVR_SEARCH_EXACT, 1), -1) << flags;
    EXPECT_TRUE(reported(1087, 1005)) << flags;
  }
}

// A stretch of a larger array, as the fiscal searches use it.
TEST_F(SearchTest, DatecmpOverAStretch) {
  // lo and hi are both included and the result is an index into the whole array, not into the
  // stretch. Key 12 in 2..4 gives 3, where 15 stands. Key 22 with next gives -2 because 25 lies at
  // index 5, outside the stretch.
  const int arr[] = {0, 5, 10, 15, 20, 25, 30};
  struct Case {
    int key, lo, hi, mode, want;
  } cases[] = {
      {12, 2, 4, KEVR_SEARCH_NEXT, 3}, {3, 2, 4, KEVR_SEARCH_NEXT, 2},  {27, 2, 4, KEVR_SEARCH_PREV, 4},
      {22, 2, 4, KEVR_SEARCH_NEXT, -2}, {8, 2, 4, KEVR_SEARCH_PREV, -2}, {25, 2, 4, KEVR_SEARCH_EXACT, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kevr_cal_datecmp(&c.key, arr, c.lo, c.hi, c.mode), c.want) << c.key;
}

}  // namespace
