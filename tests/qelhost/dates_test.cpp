// QEL's date routines with the stand-in's epoch (1 January 1960 is day 0),
// its missing-value table and the system option YEARCUTOFF.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "host_session.h"
#include "listing.h"

namespace {

TEST(Dates, QelDatesCountFromTheFirstOf1960) {
  HostSession s;
  struct Case {
    int y, m, d;
    double qel;   // NAN: no such day
  } cases[] = {
      {1960, 1, 1, 0},        {1959, 12, 31, -1},     {1960, 3, 1, 60},     // 1960 is a leap year
      {1970, 1, 1, 3653},     {2000, 2, 29, 14669},   {2000, 3, 1, 14670},  // 2000 is one too
      {1900, 3, 1, -21855},   {2099, 12, 31, 51134},  {1582, 1, 1, -138061},
      {1900, 2, 29, NAN},     {2023, 2, 29, NAN},     {2024, 4, 31, NAN},   // 1900 is not
      {2024, 13, 1, NAN},     {2024, 0, 10, NAN},     {2024, 1, 0, NAN},
      {1581, 12, 31, NAN},    {20001, 1, 1, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y * 10000 + c.m * 100 + c.d);
    double dn = s.sv->zjulymd(c.y, c.m, c.d);
    double q = s.sv->zdatjul(dn);
    if (std::isnan(c.qel)) {
      EXPECT_EQ(std::bit_cast<uint64_t>(q), 0xFFFFFE0000000000ULL);  // the standard missing value
      continue;
    }
    EXPECT_EQ(q, c.qel);
    double y = 0, m = 0, d = 0;
    ASSERT_EQ(s.sv->zymdjul(&y, &m, &d, s.sv->zjuldat(q)), 0);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
}

TEST(Dates, DayNumbersOutsideTheCalendarAreReportedNotGuessed) {
  HostSession s;
  double y = 1, m = 1, d = 1;
  // A missing day has a missing year, month and day, and that is no failure.
  EXPECT_EQ(s.sv->zymdjul(&y, &m, &d, s.sv->missing[0]), 0);
  EXPECT_TRUE(s.sv->wzmis(y) && s.sv->wzmis(m) && s.sv->wzmis(d));
  for (double dn : {1e18, -1e18, std::numeric_limits<double>::infinity(), s.sv->zjulymd(1582, 1, 1) - 1}) {
    EXPECT_EQ(s.sv->zymdjul(&y, &m, &d, dn), QEL_RC_BADDATE) << dn;
    EXPECT_TRUE(s.sv->wzmis(y));
  }
  EXPECT_EQ(s.sv->zymdjul(nullptr, &m, &d, 0), QEL_RC_BADARG);
  // QEL's text for the failed call, as the engines log it.
  s.sv->xprrlog(0, QEL_RC_BADDATE);
  EXPECT_EQ(s.take(), "ERROR: The date is outside QEL's calendar.\n");
  // The current datetime counts seconds from 1960 and lies after 2024.
  EXPECT_GT(s.sv->zdattim(), s.sv->zdatjul(s.sv->zjulymd(2024, 1, 1)) * 86400.0);
}

TEST(MissingValues, TableHoldsDistinctValuesThatWzmisRecognises) {
  HostSession s;
  const double* t = s.sv->missing;
  EXPECT_EQ(std::bit_cast<uint64_t>(t[0]), 0xFFFFFE0000000000ULL);
  for (int i = 0; i < QEL_MISSING_COUNT; ++i) {
    EXPECT_EQ(s.sv->wzmis(t[i]), 1) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(std::bit_cast<uint64_t>(t[i]), std::bit_cast<uint64_t>(t[j])) << i << " " << j;
  }
  struct Case {
    char c;
    int index;
    const char* shown;
  } cases[] = {{'.', 0, "."}, {'A', 1, ".A"}, {'C', 3, ".C"}, {'I', 9, ".I"}, {'N', 14, ".N"},
               {'S', 19, ".S"}, {'Z', 26, ".Z"}, {'_', 27, "._"}, {'s', 19, ".S"}, {'?', 0, "."}};
  for (const Case& c : cases) {
    EXPECT_EQ(qel_missing_index(c.c), c.index) << c.c;
    EXPECT_EQ(qelhost::show_number(t[qel_missing_index(c.c)]), c.shown) << c.c;
  }
  for (double v : {0.0, -99.0, 1e300, -0.0, std::numeric_limits<double>::infinity()}) EXPECT_EQ(s.sv->wzmis(v), 0) << v;
  EXPECT_EQ(s.sv->wzmis(std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST(Options, YearcutoffIsReadAndSetByTheProgram) {
  HostSession s;
  int32_t v = 0;
  ASSERT_EQ(s.sv->xoptigt("YEARCUTOFF", &v), 0);
  EXPECT_EQ(v, 1926);
  EXPECT_EQ(s.run("options yearcutoff=1920;"), 0);
  ASSERT_EQ(s.sv->xoptigt("yearcutoff", &v), 0);
  EXPECT_EQ(v, 1920);
  EXPECT_EQ(s.sv->xoptigt("NOSUCHOPTION", &v), QEL_RC_NOOPTION);
  EXPECT_EQ(s.sv->xoptigt(nullptr, &v), QEL_RC_BADARG);
  // Values outside QEL's years, and options the stand-in does not have, are
  // refused and leave the option as it was.
  for (const char* bad : {"options yearcutoff=1000;", "options yearcutoff=99999;", "options yearcutoff=19.5;",
                          "options yearcutoff=abc;", "options linesize=80;", "options yearcutoff;"}) {
    EXPECT_EQ(s.run(bad), 1) << bad;
    EXPECT_NE(s.take().find("ERROR: Line 1: "), std::string::npos) << bad;
  }
  ASSERT_EQ(s.sv->xoptigt("YEARCUTOFF", &v), 0);
  EXPECT_EQ(v, 1920);
}

}  // namespace
