// Date arithmetic: linear day numbers, midpoints, distances, next and previous
// day, plausibility and the text forms.
#include <cstring>

#include "cal_fixture.h"
#include "calendars/kevr_cal_internal.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

using caltest::CalTest;

class DateTest : public CalTest {};

// Day 1 is 1 January 1900. 1900 has 365 days, so 19010101 is 366, and the leap day of 1904 makes
// 19050101 five times 365 plus 2, or 1827. 99999999 stands for itself in both directions.
TEST_F(DateTest, LinearDayAnchors) {
  struct Case {
    int date, lin;
  } cases[] = {
      {19000101, 1},      {19000100, 0},      {19010101, 366},    {19050101, 1827},
      {20000101, 36525},  {21010101, 73415},  {21000301, 73109},  {29991231, 401767},
      {99999999, 99999999}, {90000001, 99999999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kevr_cal_dt2lin(c.date), c.lin) << c.date;
    // 90000001 collapses to 99999999, so this one case cannot be converted back to its own date.
    if (c.date != 90000001) {
      EXPECT_EQ(kevr_cal_lin2dt(c.lin), c.date) << c.lin;
    }
  }
  EXPECT_EQ(kevr_cal_lin2dt(10000001), 99999999);
  EXPECT_TRUE(nothing_reported());
}

// The day field is counted from the start of the month without regard to its length. The 31st of
// February 1999 is three days past the 28th, hence 3 March, and day 0 is the last day of the month
// before.
TEST_F(DateTest, DaysPastTheMonthEndCountOn) {
  EXPECT_EQ(kevr_cal_dt2lin(19990231), kevr_cal_dt2lin(19990303));
  EXPECT_EQ(kevr_cal_dt2lin(19991232), kevr_cal_dt2lin(20000101));
  EXPECT_EQ(kevr_cal_dt2lin(20000231), kevr_cal_dt2lin(20000302));
  EXPECT_EQ(kevr_cal_dt2lin(19990100), kevr_cal_dt2lin(19981231));
}

// Location 1065 marks a year outside 1900 to 2999, 1064 a bad month and 1066 a day that is too
// large. Day 32 still counts on, but 33 is refused.
TEST_F(DateTest, InvalidDatesFailWithTheirLocation) {
  struct Case {
    int date, loc;
  } cases[] = {
      {30000101, 1065}, {18991231, 1065}, {19991301, 1064}, {19990001, 1064}, {19990133, 1066},
  };
  for (const Case& c : cases) {
    clear_reports();
    EXPECT_EQ(kevr_cal_dt2lin(c.date), -1) << c.date;
    EXPECT_TRUE(reported(c.loc, 1001)) << c.date << ": " << err_msg;
  }
  clear_reports();
  EXPECT_EQ(kevr_cal_lin2dt(-1), -1);
  EXPECT_TRUE(reported(1069, 1001));
}

// Every day of 1900 to 2999 converts to consecutive numbers and back.
TEST_F(DateTest, RoundTripOfEveryDayFrom1900To2999) {
  int expected = 1;
  int date = 19000101;
  while (date <= 29991231) {
    const int lin = kevr_cal_dt2lin(date);
    ASSERT_EQ(lin, expected) << date;
    ASSERT_EQ(kevr_cal_lin2dt(lin), date) << lin;
    // The plausibility test has a narrower range than the conversion: years before 1925 convert
    // correctly but are not accepted as valid.
    ASSERT_EQ(kevr_cal_valid(date), date < 19250000 ? -1 : 0) << date;
    const int next = kevr_cal_incr(date);
    ASSERT_EQ(kevr_cal_decr(next), date) << next;
    date = next;
    ++expected;
  }
  // kevr_cal_incr steps past the last convertible day without an error, which is what ends the
  // loop. The count is then one more than the 401767 of 29991231.
  EXPECT_EQ(date, 30000101);
  EXPECT_EQ(expected, 401768);
}

TEST_F(DateTest, IncrementAndDecrementAcrossMonthEnds) {
  struct Case {
    int date, next;
  } cases[] = {
      {20000228, 20000229}, {20000229, 20000301}, {21000228, 21000301}, {19990228, 19990301},
      {19991231, 20000101}, {20000430, 20000501}, {20000131, 20000201}, {20000115, 20000116},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kevr_cal_incr(c.date), c.next) << c.date;
    EXPECT_EQ(kevr_cal_decr(c.next), c.date) << c.next;
  }
  EXPECT_EQ(kevr_cal_decr(20000300), 20000229);  // day 0 steps back like day 1
  // 0 and 99999999 act as open ends, so stepping either way returns them unchanged.
  for (int open : {0, 99999999}) {
    EXPECT_EQ(kevr_cal_incr(open), open);
    EXPECT_EQ(kevr_cal_decr(open), open);
  }
}

// The month must be tested before it is used as an index into the month tables, whose entries end
// soon after December. The text form signals a bad month by an empty buffer.
TEST_F(DateTest, BadMonthsAreRefusedNotIndexed) {
  EXPECT_EQ(kevr_cal_incr(20001330), -1);
  EXPECT_TRUE(reported(1064, 1001));
  clear_reports();
  EXPECT_EQ(kevr_cal_decr(20001401), -1);
  EXPECT_TRUE(reported(1064, 1001));
  char buf[12] = "x";
  EXPECT_STREQ(kevr_cal_parts2char(2000, 13, 1, buf), "");
}

TEST_F(DateTest, MidpointAndDistance) {
  // The midpoint is the mean of the linear days, rounded down: 36525 and 36528 give 36526, which
  // is 20000102. An open end makes the midpoint open too.
  EXPECT_EQ(kevr_cal_middt(20000101, 20000104), 20000102);
  EXPECT_EQ(kevr_cal_middt(20000101, 99999999), 99999999);
  EXPECT_EQ(kevr_cal_middt(20000228, 20000302), 20000229);
  EXPECT_EQ(kevr_cal_middt(20001301, 20000101), -1);
  EXPECT_TRUE(reported(1067, 1002));
  clear_reports();
  EXPECT_EQ(kevr_cal_diffdays(19991231, 20000101), 1);
  // This -1 is a true distance of one day backwards and equals the failure value below. Only the
  // report tells the two apart.
  EXPECT_EQ(kevr_cal_diffdays(20000101, 19991231), -1);
  EXPECT_TRUE(nothing_reported());
  EXPECT_EQ(kevr_cal_diffdays(-5, 20000101), -1);
  EXPECT_TRUE(reported(1068, 1002));
}

// A failed check returns -1 without reporting anything, so callers can probe dates freely. Unlike
// the linear conversion, it refuses day 0 and days past the end of April.
TEST_F(DateTest, Plausibility) {
  struct Case {
    int date, rc;
  } cases[] = {
      {20000229, 0},  {19000229, -1}, {21000229, 0},  {20000431, -1}, {0, -1},
      {19990229, -1}, {20001301, -1}, {20000100, -1}, {101, 0},       {100000000, -1},
      {19250101, 0},  {20001231, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(kevr_cal_valid(c.date), c.rc) << c.date;
  EXPECT_TRUE(nothing_reported());
}

TEST_F(DateTest, TextForms) {
  // Eleven characters and the terminator fill the 12 bytes exactly.
  char buf[12];
  EXPECT_STREQ(kevr_cal_parts2char(2001, 3, 5, buf), "05-mar-2001");
  EXPECT_STREQ(kevr_cal_parts2char(1999, 12, 1, buf), "01-dec-1999");
  int y = 0, m = 0, d = 0;
  EXPECT_EQ(kevr_cal_dt2parts(20050704, &y, &m, &d), 20050704);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20050704);

  int date = 0;
  EXPECT_EQ(kevr_cvt_date_i("Thu Feb  3 10:15:00 2005", &date), 0);
  EXPECT_EQ(date, 20050203);
  // The value 7 shows that a failed conversion leaves the caller's date alone, whether the year is
  // cut short or too early, the month name unknown or the day too large.
  date = 7;
  EXPECT_EQ(kevr_cvt_date_i("Thu Feb  3 10:15:00 200", &date), -1);
  EXPECT_EQ(kevr_cvt_date_i("Thu Fex  3 10:15:00 2005", &date), -1);
  EXPECT_EQ(kevr_cvt_date_i("Thu Feb 32 10:15:00 2005", &date), -1);
  EXPECT_EQ(kevr_cvt_date_i("Thu Feb  3 10:15:00 1899", &date), -1);
  EXPECT_EQ(date, 7);
}

// The tables are indexed by month number from 1. julian_days gives the days before a month in a
// common year, so March has 31 + 28 = 59 and entry 13 the whole year. The half-year and quarter
// tables give the closing month: July maps to 12 and April to 6.
TEST_F(DateTest, MonthTables) {
  EXPECT_EQ(julian_days[13], 365);
  EXPECT_EQ(julian_days[3], 59);
  EXPECT_EQ(month_days[2], 28);
  EXPECT_EQ(semi_yr_month[6], 6);
  EXPECT_EQ(semi_yr_month[7], 12);
  EXPECT_EQ(quarter_month[4], 6);
  EXPECT_STREQ(month_names[0], "");
  EXPECT_STREQ(month_names[9], "sep");
}

}  // namespace
