// Date arithmetic over YYYYMMDD dates: linear day numbers (19000101 is day 1),
// midpoints and distances, next and previous day, plausibility, and the text
// forms the calendars share. 99999999 stands for an open end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_cal.h"
#include "kevr_cal_internal.h"

// Converts dates between packed decimal form and a day count, and steps, checks and prints them.
// Most routines first split the date with kevr_cal_dt2parts, which checks nothing. Midpoints and
// distances go through kevr_cal_dt2lin, while the next and previous day are worked out on the
// digits. The tables are shared and indexed by month from 1, with entry 0 as filler;
// julian_days[m] is the count of days before month m in a common year.
const int julian_days[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int semi_yr_month[13] = {0, 6, 6, 6, 6, 6, 6, 12, 12, 12, 12, 12, 12};
const int quarter_month[13] = {0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12};
const char month_names[13][4] = {"",    "jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};

namespace {

constexpr int kOpenEnd = 99999999;

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Leap years in 1..n.
int leaps_through(int n) { return n / 4 - n / 100 + n / 400; }

// Days of month m (1..12) of year y.
int days_in_month(int y, int m) { return month_days[m] + (m == 2 && is_leap(y) ? 1 : 0); }

// Reports a month that no month table holds.
int bad_month(int month) {
  kevr_errprintf(1064, 1001, 101, 0, month);
  return -1;
}

}  // namespace

int kevr_cal_dt2parts(int date, int* year, int* month, int* day) {
  if (year) *year = date / 10000;
  if (month) *month = (date % 10000) / 100;
  if (day) *day = date % 100;
  return date;
}

int kevr_cal_dt2lin(int date) {
  // The open end maps to itself here and in kevr_cal_lin2dt, so it survives a round trip.
  if (date > 90000000) return kOpenEnd;
  int y, m, d;
  kevr_cal_dt2parts(date, &y, &m, &d);
  if (m < 1 || m > 12) {
    kevr_errprintf(1064, 1001, 101, 0, m);
    return -1;
  }
  if (y < 1900 || y > 2999) {
    kevr_errprintf(1065, 1001, 101, 0, y);
    return -1;
  }
  // The bound is the day-of-year count at the month's end: a day past the end
  // of its month counts on into the following months.
  const bool leap = is_leap(y);
  if (d < 0 || d > julian_days[m + 1] + (leap ? 1 : 0)) {
    kevr_errprintf(1066, 1001, 101, 0, d);
    return -1;
  }
  // The table knows common years only, so a leap year adds one day from March on. 20240301 gives
  // 45260 + 30 + 59 + 1 + 1 = 45351.
  return 365 * (y - 1900) + (leaps_through(y - 1) - leaps_through(1900)) + julian_days[m] + d +
         (m > 2 && leap ? 1 : 0);
}

int kevr_cal_lin2dt(int day) {
  if (day > 10000000) return kOpenEnd;
  if (day < 0) {
    kevr_errprintf(1069, 1001, 101, 0, day);
    return -1;
  }
  // Day 0 of a month passes kevr_cal_dt2lin, and 19000100 is day 0 there; this returns it
  // unchanged.
  if (day == 0) return 19000100;
  // Gregorian date of the day in closed form, counting in 400-year eras from
  // 0000-03-01; day 1 (1900-01-01) lies 693901 days after that origin.
  const long z = long(day) - 1 + 693901;
  const long era = z / 146097;
  const long doe = z - era * 146097;
  // Taking out the leap days first makes the division by 365 exact to the year. Day 45351 gives z
  // 739251, era 5, doe 8766, yoe 24 and doy 0, hence 20240301.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  // Years start in March here, which puts the leap day last; January and February belong to the
  // next calendar year.
  if (m <= 2) ++y;
  return int(y * 10000 + m * 100 + d);
}

int kevr_cal_middt(int date1, int date2) {
  const int l1 = kevr_cal_dt2lin(date1);
  int l2 = 0;
  if (l1 == -1 || (l2 = kevr_cal_dt2lin(date2)) == -1) {
    kevr_errprintf(1067, 1002, 101, 0, l1, l2);
    return -1;
  }
  // An odd sum rounds to the earlier day: 20240301 and 20240304 give 20240302. With one open end
  // the half is still above the limit of kevr_cal_lin2dt, so the result is open too.
  return kevr_cal_lin2dt(int((long(l1) + long(l2)) / 2));
}

int kevr_cal_diffdays(int date1, int date2) {
  if (date1 < 0 || date2 < 0) {
    kevr_errprintf(1068, 1002, 101, 0, date1, date2);
    return -1;
  }
  return kevr_cal_dt2lin(date2) - kevr_cal_dt2lin(date1);
}

int kevr_cal_incr(int date) {
  if (date == 0 || date == kOpenEnd) return date;
  const int d = date + 1;
  int y, m, day;
  kevr_cal_dt2parts(d, &y, &m, &day);
  // Every month has 28 days, so up to here neither the month nor the year is looked at.
  if (day <= 28) return d;
  if (m < 1 || m > 12) return bad_month(m);
  // 20231231 becomes day 32 of December and rolls to 20240101; 20240228 stays in February as
  // 20240229.
  if (day > days_in_month(y, m)) return m == 12 ? (y + 1) * 10000 + 101 : y * 10000 + (m + 1) * 100 + 1;
  return d;
}

int kevr_cal_decr(int date) {
  if (date == 0 || date == kOpenEnd) return date;
  int y, m, day;
  kevr_cal_dt2parts(date, &y, &m, &day);
  if (day > 1) return date - 1;
  if (m < 1 || m > 12) return bad_month(m);
  if (m == 1) return (y - 1) * 10000 + 1231;
  // 20240301 goes back to 20240229, 20230301 to 20230228.
  return y * 10000 + (m - 1) * 100 + days_in_month(y, m - 1);
}

// Returns 0 or -1 without a report. The open end is refused, since its month reads as 99.
int kevr_cal_valid(int date) {
  if (date > kOpenEnd || date < 0) return -1;
  int y, m, d;
  kevr_cal_dt2parts(date, &y, &m, &d);
  // Values up to 10000000 skip the year floor and are judged by month and day alone.
  if (date > 10000000 && y < 1925) return -1;
  if (m < 1 || m > 12) return -1;
  switch (m) {
    case 2:
      if (d < 1 || d > 29 || (d == 29 && y % 4 != 0)) return -1;
      break;
    case 4: case 6: case 9: case 11:
      if (d < 1 || d > 30) return -1;
      break;
    default:
      if (d < 1 || d > 31) return -1;
      break;
  }
  return 0;
}

int kevr_cal_dates_check(const int* caldt, int n, const char** why) {
  for (int p = 1; p <= n; ++p) {
    const int date = caldt[p];
    int y, m, d;
    kevr_cal_dt2parts(date, &y, &m, &d);
    const char* fault = nullptr;
    // The month test must come before days_in_month, which indexes a table with it.
    if (date < 10101 || date > 99991231 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m))
      fault = "no valid YYYYMMDD date";
    else if (p > 1 && date <= caldt[p - 1])
      fault = "not after the date of the period before";
    if (fault != nullptr) {
      if (why != nullptr) *why = fault;
      return p;
    }
  }
  return 0;
}

char* kevr_cal_parts2char(int year, int month, int day, char* buf) {
  if (buf == nullptr) return buf;
  if (month < 0 || month > 12) {
    bad_month(month);
    buf[0] = '\0';
    return buf;
  }
  // 12 bytes: dd-mmm-yyyy and the terminator; the year starts at position 7.
  // (A precision of 2 pads the day with zeros to two digits.)
  std::snprintf(buf, 12, "%.2d-%s-", day, month_names[month]);
  // Size 5 holds four year digits and the terminator, filling the 12 bytes: 2024, 3, 1 gives
  // 01-mar-2024.
  std::snprintf(buf + 7, 5, "%4.4d", year);
  return buf;
}

int kevr_cvt_date_i(const char* text, int* date) {
  if (text == nullptr || date == nullptr) return -1;
  // The fixed positions read below reach index 23, so shorter text is refused first. The layout is
  // that of ctime, as in "Fri Mar  1 12:00:00 2024".
  if (strnlen(text, 24) < 24) return -1;
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char key[4] = {text[4], text[5], text[6], '\0'};
  const char* hit = std::strstr(kMonths, key);
  if (hit == nullptr) return -1;
  // Names are three letters each: Mar is found at offset 6, giving month 3.
  const int month = int(hit - kMonths) / 3 + 1;
  char ybuf[5] = {text[20], text[21], text[22], text[23], '\0'};
  const int year = std::atoi(ybuf);
  if (year == 0 || year < 1900) return -1;
  char dbuf[3] = {text[8], text[9], '\0'};
  // atoi skips the blank that pads a one-digit day.
  const int day = std::atoi(dbuf);
  if (day < 1 || day > 31) return -1;
  *date = year * 10000 + month * 100 + day;
  return 0;
}
