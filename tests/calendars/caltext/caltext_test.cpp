// Calendar text files, period lists and the text date conversions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_text.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own directory made by make_dir. Calendars, arrays and series that a test
// creates directly are pushed onto cals, arrays or series, the lists through which the fixture
// owns them.
class CalTextTest : public kevr_testing::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    make_dir("kevr_caltext_");
  }

  // err_msg is the library's shared message buffer, so this sees whatever was left there last.
  // Tests that provoke several errors empty it in between.
  static bool mentions(const char* text) { return std::strstr(err_msg, text) != nullptr; }

  std::string file(const std::string& name, const std::string& content) {
    return kevr_testing::write_text(path(name), content);
  }
  static std::string slurp(const std::string& p) { return kevr_testing::read_text(p); }
  // An empty calendar object, owned by the fixture.
  KEVR_CAL* empty_cal() {
    KEVR_CAL* c = nullptr;
    // Capacity 0 and no arrays leave kevr_cal_import free to choose the size; it refuses a
    // calendar that already holds arrays.
    EXPECT_EQ(kevr_obj_init_cal(&c, 0, 0, 1), 0);
    cals.push_back(c);
    return c;
  }
  KEVR_CAL* calendar(const std::vector<int>& dates, int flags = KEVR_CAL_ARR_DATE) {
    return calendar_of(dates, 100, flags);
  }
};

TEST_F(CalTextTest, TwoDatesExportAndImportBack) {
  KEVR_CAL* c = calendar({20050103, 20050104});
  const std::string p = path("cal.txt");
  ASSERT_EQ(kevr_cal_export(p.c_str(), c, KEVR_CAL_ARR_DATE), 0) << err_msg;
  // Each number is followed by a blank, the last on a line included, so the file compares equal
  // only with the blank before the newline.
  EXPECT_EQ(slurp(p), "20050103 \n20050104 \n");

  KEVR_CAL* in = empty_cal();
  ASSERT_EQ(kevr_cal_import(p.c_str(), in, KEVR_CAL_ARR_DATE, 0), 0) << err_msg;
  EXPECT_EQ(in->ndays, 2);
  // Two periods plus the unused slot 0 make a capacity of three. The begin and end dates are taken
  // from the first and last period read.
  EXPECT_EQ(in->maxarr, 3);
  EXPECT_EQ(in->caltype, KEVR_CAL_ARR_DATE);
  EXPECT_EQ(in->caldt[0], 0);
  EXPECT_EQ(in->caldt[1], 20050103);
  EXPECT_EQ(in->caldt[2], 20050104);
  EXPECT_EQ(in->begdate, 20050103);
  EXPECT_EQ(in->enddate, 20050104);
}

TEST_F(CalTextTest, EveryArrayRoundTrips) {
  const int all = KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG | KEVR_CAL_ARR_TIME |
                  KEVR_CAL_ARR_TMRNG;
  const int n = 300;
  KEVR_CAL* c = nullptr;
  ASSERT_EQ(kevr_obj_init_cal(&c, n + 1, all, 1), 0);
  cals.push_back(c);
  c->ndays = n;
  int d = 20040101;
  // The rows must rise from period to period, since the import checks the order of what it reads.
  // kevr_cal_incr rather than adding 1 keeps the dates real across month ends: 20040131 is
  // followed by 20040201.
  for (int i = 1; i <= n; ++i, d = kevr_cal_incr(d)) {
    c->callist[i] = 10 * i;
    c->caldt[i] = d;
    c->daterange[i][0] = d;
    c->daterange[i][1] = d;
    c->time[i][0] = d;
    c->time[i][1] = 93000000 + i;
    c->timerange[i][0] = d;
    c->timerange[i][1] = 93000000;
    c->timerange[i][2] = d;
    c->timerange[i][3] = 160000000;
  }
  const std::string p = path("all.txt");
  ASSERT_EQ(kevr_cal_export(p.c_str(), c, all), 0) << err_msg;
  // A count smaller than the file reads just that many periods.
  for (int count : {0, 120}) {
    SCOPED_TRACE(count);
    KEVR_CAL* in = empty_cal();
    ASSERT_EQ(kevr_cal_import(p.c_str(), in, all, count), 0) << err_msg;
    const int m = count == 0 ? n : count;
    ASSERT_EQ(in->ndays, m);
    // The comparisons start at element 1 because slot 0 carries no period. The factors are bytes
    // per period: 4 for one int, 8 for a pair and 16 for the four values of a time range.
    EXPECT_EQ(std::memcmp(in->callist + 1, c->callist + 1, size_t(m) * 4), 0);
    EXPECT_EQ(std::memcmp(in->caldt + 1, c->caldt + 1, size_t(m) * 4), 0);
    EXPECT_EQ(std::memcmp(in->daterange + 1, c->daterange + 1, size_t(m) * 8), 0);
    EXPECT_EQ(std::memcmp(in->time + 1, c->time + 1, size_t(m) * 8), 0);
    EXPECT_EQ(std::memcmp(in->timerange + 1, c->timerange + 1, size_t(m) * 16), 0);
  }
}

TEST_F(CalTextTest, ImportNamesTheOrderThatIsBroken) {
  struct Case {
    const char* name;
    int flags;
    const char* text;
    const char* order;  // nullptr: accepted
  } cases[] = {
      {"equal dates", KEVR_CAL_ARR_DATE, "20050103\n20050103\n", "date order"},
      {"first list value 0", KEVR_CAL_ARR_LIST, "0\n5\n", "list order"},
      {"rising ranges", KEVR_CAL_ARR_DTRNG, "20050101 20050107\n20050108 20050114\n", nullptr},
      {"range begins after its end", KEVR_CAL_ARR_DTRNG, "20050101 20050107\n20050115 20050114\n",
       "date range order"},
      {"range ends no later", KEVR_CAL_ARR_DTRNG, "20050101 20050107\n20050102 20050107\n",
       "date range order"},
      {"same date, later time", KEVR_CAL_ARR_TIME, "20050103 93000000\n20050103 93100000\n", nullptr},
      {"same date and time", KEVR_CAL_ARR_TIME, "20050103 93000000\n20050103 93000000\n",
       "date time order"},
      {"time range ends earlier", KEVR_CAL_ARR_TMRNG,
       "20050103 9 20050103 16\n20050103 10 20050103 15\n", "date time range order"},
      {"time range begins after its end", KEVR_CAL_ARR_TMRNG, "20050104 9 20050103 16\n",
       "date time range order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    err_msg[0] = '\0';
    const std::string p = file("order.txt", c.text);
    // Every case needs a new calendar, because a failed import can leave arrays behind and a
    // calendar with arrays is refused.
    KEVR_CAL* in = empty_cal();
    if (c.order == nullptr) {
      EXPECT_EQ(kevr_cal_import(p.c_str(), in, c.flags, 0), 0) << err_msg;
      continue;
    }
    EXPECT_EQ(kevr_cal_import(p.c_str(), in, c.flags, 0), -1);
    EXPECT_TRUE(reported(9999, 2197)) << err_msg;
    EXPECT_TRUE(mentions(c.order)) << err_msg;
  }
}

TEST_F(CalTextTest, ImportRefusesShortFilesAndFilledCalendars) {
  // Two periods asked for, one number there.
  const std::string p = file("short.txt", "20050103 \n");
  KEVR_CAL* in = empty_cal();
  // The arrays are set up and filled before the shortage is noticed, and nothing is rolled back.
  // After a failure the caller has a partly filled calendar.
  EXPECT_EQ(kevr_cal_import(p.c_str(), in, KEVR_CAL_ARR_DATE, 2), -1);
  EXPECT_TRUE(reported(9999, 2198)) << err_msg;
  EXPECT_EQ(in->caldt[1], 20050103);  // what was read stays

  // A calendar that holds arrays keeps them.
  err_msg[0] = '\0';
  KEVR_CAL* full = calendar({20050103, 20050104});
  int* before = full->caldt;
  // The refusal comes before the calendar is touched: the date array keeps its address and the
  // count stays at 2, although the file itself is well formed.
  EXPECT_EQ(kevr_cal_import(file("ok.txt", "20050105\n").c_str(), full, KEVR_CAL_ARR_DATE, 0), -1);
  EXPECT_TRUE(reported(1088, 2159)) << err_msg;
  EXPECT_EQ(full->caldt, before);
  EXPECT_EQ(full->ndays, 2);

  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_import(path("missing.txt").c_str(), empty_cal(), KEVR_CAL_ARR_DATE, 0), -1);
  EXPECT_TRUE(reported(1088, 210));
}

TEST_F(CalTextTest, ExportFailures) {
  const std::string p = path("empty.txt");
  KEVR_CAL* none = calendar({});
  // The output file is opened before the periods are counted, so exporting an empty calendar fails
  // but still leaves a file of zero bytes.
  EXPECT_EQ(kevr_cal_export(p.c_str(), none, KEVR_CAL_ARR_DATE), -1);
  EXPECT_TRUE(reported(1091, 1017));
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(fs::file_size(p), 0u);
  err_msg[0] = '\0';
  // Arrays the calendar does not hold are refused, not read.
  EXPECT_EQ(kevr_cal_export(p.c_str(), calendar({20050103}), KEVR_CAL_ARR_TIME), -1);
  EXPECT_TRUE(reported(1091, 2159)) << err_msg;
  err_msg[0] = '\0';
  // The same empty calendar now fails at location 1090 instead of 1091, which shows that opening
  // the file is the first step that can fail.
  EXPECT_EQ(kevr_cal_export(path("no/such/dir.txt").c_str(), none, KEVR_CAL_ARR_DATE), -1);
  EXPECT_TRUE(reported(1090, 210));
}

TEST_F(CalTextTest, PeriodListsBecomePeriodRanges) {
  KEVR_CAL* c = calendar({20050103, 20050104, 20050105, 20050106, 20050107, 20050110});
  KEVR_ARRAY* a = nullptr;
  // The array has room for three ranges, and its element size must equal that of KEVR_CAL_PERIOD.
  // Both limits are tested below.
  ASSERT_EQ(kevr_obj_init_arr(&a, 26, 0, 3, int(sizeof(KEVR_CAL_PERIOD)), nullptr), 0);
  arrays.push_back(a);
  // Puts the text in a temporary file and runs the loader on it. The rewind is needed both to
  // start reading at the first byte and because a stream may not go straight from writing to
  // reading.
  auto load = [&](const char* text) {
    FILE* f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    const int r = kevr_cal_load_periods(f, a, c);
    std::fclose(f);
    return r;
  };
  ASSERT_EQ(load("20050101 20050104\n20050108 20050110\n"), 0) << err_msg;
  ASSERT_EQ(a->num, 2);
  const auto* p = static_cast<const KEVR_CAL_PERIOD*>(a->arr);
  EXPECT_EQ(p[0].begdt, 20050103);
  EXPECT_EQ(p[0].enddt, 20050104);
  EXPECT_EQ(p[0].begind, 1);
  EXPECT_EQ(p[0].endind, 2);
  EXPECT_EQ(p[0].nper, 2);
  EXPECT_EQ(p[1].begind, 6);
  EXPECT_EQ(p[1].nper, 1);

  // An empty list is valid and resets the count left by the previous load, so ranges do not pile
  // up across calls.
  EXPECT_EQ(load(""), 0);
  EXPECT_EQ(a->num, 0);

  struct Case {
    const char* text;
    int loc, msg;
    const char* err;
  } cases[] = {
      {"20050103 20050108\n", 5022, 50, "Enddt: 20050108"},  // end not a date of the calendar
      {"20050111 20050110\n", 5021, 50, "Begdt: 20050111"},  // no period on or after the begin
      {"20050106 20050104\n", 5023, 1700, nullptr},
      {"20050103 20050103\n20050104 20050104\n20050105 20050105\n20050106 20050106\n", 5020, 1010,
       nullptr},
      {"20050103 x\n", 999, 2199, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(k.text), -1);
    // Only one capture of stderr can be open at a time, so it is read back before the next case
    // starts another.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::to_string(k.loc) + " " + std::to_string(k.msg)), std::string::npos) << err;
    if (k.err) {
      EXPECT_NE(err.find(k.err), std::string::npos) << err;
    }
  }
  KEVR_ARRAY* wrong = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&wrong, 2, 0, 3, 4, nullptr), 0);
  arrays.push_back(wrong);
  testing::internal::CaptureStderr();
  // The element size is 4 here, not that of a period. The refusal has to come before any read,
  // because the stream is stdin and a read could wait for input.
  EXPECT_EQ(kevr_cal_load_periods(stdin, wrong, c), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("999 1271"), std::string::npos);
}

TEST_F(CalTextTest, DatesToText) {
  const int d = 20050315;
  struct Case {
    const void* src;
    int srcflg, outform;
    // Form 0 writes month/day/year, 1 day-month name-year and 2 year-month-day. A time in the
    // source is carried over by forms 0 and 1, while form 2 drops it. Extra blanks around the date
    // are accepted, as is a run of 14 digits. A date of 0 gives an empty string.
    const char* out;
  } cases[] = {
      {&d, INTFORMAT, 0, "03/15/2005"},
      {&d, INTFORMAT, 2, "2005-03-15"},
      {&d, INTFORMAT, 1, "15-Mar-2005"},
      {"20050315 09:30:00", CHARFORMAT, 0, "03/15/2005 09:30:00"},
      {" 20050315  09:30:00", CHARFORMAT, 1, "15-Mar-2005 09:30:00"},
      {"20050315093000", CHARFORMAT, 0, "03/15/2005 09:30:00"},
      {"20050315093000", CHARFORMAT, 2, "2005-03-15"},
      {"20051315", CHARFORMAT, 0, "13/15/2005"},  // form 0 does not test the month
      {"0", CHARFORMAT, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    // The longest result, as in 15-Mar-2005 09:30:00, has 20 characters, so 21 bytes include the
    // terminator. The initial x proves that an empty result is actually written.
    char out[21] = "x";
    EXPECT_EQ(kevr_cal_conv2ingresdt(c.src, c.srcflg, out, c.outform), 0) << err_msg;
    EXPECT_STREQ(out, c.out);
  }
  const int zero = 0;
  char out[21] = "x";
  EXPECT_EQ(kevr_cal_conv2ingresdt(&zero, INTFORMAT, out, 0), 0);
  EXPECT_STREQ(out, "");

  struct Bad {
    const void* src;
    int srcflg, outform, loc;
  } bad[] = {
      {&d, 7, 0, 7815},
      {"2005031", CHARFORMAT, 0, 7816},
      {"20050315 09:30:00:000000", CHARFORMAT, 0, 7816},
      {"20051315", CHARFORMAT, 2, 7817},
      {"20050015", CHARFORMAT, 1, 7817},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.loc);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_cal_conv2ingresdt(b.src, b.srcflg, out, b.outform), -1);
    EXPECT_TRUE(reported(b.loc, 51)) << err_msg;
  }
}

TEST_F(CalTextTest, TextToDates) {
  struct Case {
    const char* text;
    int layout, date, time;
  } cases[] = {
      {"20050315", 1, 20050315, 0},
      {"20050315 09:30:00", 1, 20050315, 93000},
      {"2005-03-15 09:30:00", 2, 20050315, 93000},
      {"15-03-2005", 3, 20050315, 0},
      {"2005-mar-15", 4, 20050315, 0},
      {"15-mar-2005", 5, 20050315, 0},
      {"MAR-15-2005 16:05:09", 6, 20050315, 160509},
      {"03/15/2005", 7, 20050315, 0},
      {"   ", 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at -1 shows that the zeros expected for blank text or a missing time are really
    // stored.
    int date = -1, time = -1;
    EXPECT_EQ(kevr_cal_chdt2int(c.text, c.layout, &date, &time), 0) << err_msg;
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }
  int date = -1;
  // The time pointer is optional: a time in the text is still accepted when there is nowhere to
  // store it.
  EXPECT_EQ(kevr_cal_chdt2int("2005-03-15 09:30:00", 2, &date, nullptr), 0);
  EXPECT_EQ(date, 20050315);

  struct Bad {
    const char* text;
    // Each layout fails with its own location, and an unknown layout number has another. Parts
    // must have full width, so 3/15/2005 and two-digit years are refused, as are times without
    // seconds and text after the time.
    int layout, loc;
  } bad[] = {
      {"2005031", 1, 8547},    {"2005-03-1", 2, 8548},         {"15-03-05", 3, 8549},
      {"2005-xyz-15", 4, 8550}, {"15-mar-2005 09:30", 5, 8551}, {"MAR-15-05", 6, 8552},
      {"3/15/2005", 7, 8546},   {"20050315", 8, 8553},          {"2005-ab-15", 2, 8548},
      {"15-mar-2005 09:30:00 extra", 5, 8551},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_cal_chdt2int(b.text, b.layout, &date, nullptr), -1);
    EXPECT_TRUE(reported(b.loc, 51)) << err_msg;
    EXPECT_TRUE(mentions("Invalid date format")) << err_msg;
  }
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_cal_chdt2int(nullptr, 1, &date, nullptr), -1);
  EXPECT_TRUE(reported(8545, 51));
}

TEST_F(CalTextTest, CalendarToSeriesForms) {
  // The dates are chosen around the period limits: January and June share a half-year but not a
  // quarter, and July opens both a new quarter and a new half.
  KEVR_CAL* c = calendar({20050131, 20050630, 20050701, 20050815, 20051231},
                         KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_TIME);
  for (int i = 1; i <= 5; ++i) {
    c->time[i][0] = c->caldt[i];
    c->time[i][1] = 93015250 + i;  // 09:30:15.251 and on
  }
  auto make = [&](int arrtype, int size) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, arrtype, 0, 6, 0, size, c, nullptr), 0);
    // Six elements hold slot 0 and five periods. The fill pattern makes leftovers visible, so the
    // 0 expected in slot 0 must have been written by the conversion.
    std::memset(ts->arr, 0x55, size_t(6 * size));
    series.push_back(ts);
    return ts;
  };
  struct IntCase {
    const char* fmt;
    std::vector<int> v;
  } ints[] = {
      {"YYYY", {0, 2005, 2005, 2005, 2005, 2005}},
      {"YYYYMM", {0, 200501, 200506, 200507, 200508, 200512}},
      {"YYYYMMDD", {0, 20050131, 20050630, 20050701, 20050815, 20051231}},
  };
  for (const IntCase& k : ints) {
    SCOPED_TRACE(k.fmt);
    KEVR_TIMESERIES* ts = make(KEVR_ELEM_INT, 4);
    ASSERT_EQ(kevr_cal_cal2ts(ts, c, k.fmt), 0) << err_msg;
    EXPECT_EQ(std::vector<int>(static_cast<int*>(ts->arr), static_cast<int*>(ts->arr) + 6), k.v);
    EXPECT_EQ(ts->beg, 1);
    EXPECT_EQ(ts->end, 5);
  }
  struct FloatCase {
    // The digit after the point is the quarter or half-year number. 20050815 falls in quarter 3
    // and half 2, giving 2005.3 and 2005.2.
    const char* fmt;
    std::vector<double> v;
  } floats[] = {
      {"YYYY.Q", {0, 2005.1, 2005.2, 2005.3, 2005.3, 2005.4}},
      {"YYYY.S", {0, 2005.1, 2005.1, 2005.2, 2005.2, 2005.2}},
  };
  for (const FloatCase& k : floats) {
    SCOPED_TRACE(k.fmt);
    KEVR_TIMESERIES* ts = make(KEVR_ELEM_FLOAT, 4);
    ASSERT_EQ(kevr_cal_cal2ts(ts, c, k.fmt), 0) << err_msg;
    // Elements are four-byte floats, which cannot hold 2005.1 exactly, so the expected value is
    // narrowed to float and compared with a small tolerance.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(static_cast<float*>(ts->arr)[i], float(k.v[size_t(i)])) << i;
  }
  KEVR_TIMESERIES* text = make(KEVR_ELEM_TEXT, 32);
  ASSERT_EQ(kevr_cal_cal2ts(text, c, "YYYYMMDD HHMMSS"), 0) << err_msg;
  EXPECT_STREQ(static_cast<char*>(text->arr), "");
  // Each text element takes 32 bytes, so period 1 starts at offset 32. The output has colons and
  // milliseconds although the format string shows neither.
  EXPECT_STREQ(static_cast<char*>(text->arr) + 32, "20050131 09:30:15.251");

  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_cal_cal2ts(make(KEVR_ELEM_INT, 4), c, "YYYY-MM"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - invalid cal_fmt found in kevr_cal_cal2ts\n");
  // A series too small for the calendar, or of the wrong element type, is refused.
  KEVR_TIMESERIES* small = nullptr;
  // Five elements are one too few: five periods and slot 0 need six.
  ASSERT_EQ(kevr_obj_init_ts(&small, KEVR_ELEM_INT, 0, 5, 0, 4, c, nullptr), 0);
  series.push_back(small);
  EXPECT_EQ(kevr_cal_cal2ts(small, c, "YYYY"), -1);
  EXPECT_EQ(kevr_cal_cal2ts(make(KEVR_ELEM_INT, 4), c, "YYYY.Q"), -1);
}

TEST_F(CalTextTest, BeginAndEndIndexes) {
  KEVR_CAL* c = calendar({20050103, 20050104, 20050105, 20050110});
  int b = -5, e = -5;
  // The begin 20050104 is found exactly at index 2. The end 20050108 is not in the calendar and
  // moves back to 20050105, index 3.
  EXPECT_EQ(kevr_cal_get_dateind(c, 20050104, 20050108, &b, &e, KEVR_SEARCH_NEXT, KEVR_SEARCH_PREV), 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(e, 3);
  // An end before the begin is raised to it.
  EXPECT_EQ(kevr_cal_get_dateind(c, 20050106, 20050106, &b, &e, KEVR_SEARCH_NEXT, KEVR_SEARCH_PREV), 0);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(e, 4);
  // No begin date: the begin index stays and the end is not raised.
  b = 9;
  // A date of -1 means that no limit was given, and the caller's index is left alone. Here b stays
  // 9 and e becomes 2, so the pair is not ordered.
  EXPECT_EQ(kevr_cal_get_dateind(c, -1, 20050104, &b, &e, KEVR_SEARCH_NEXT, KEVR_SEARCH_EXACT), 0);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(e, 2);

  testing::internal::CaptureStderr();
  // The mode decides what counts as missing. An exact search fails for 20050106, which lies
  // between two periods, while the end search below looks forward from 20050111 and runs past the
  // last date.
  EXPECT_EQ(kevr_cal_get_dateind(c, 20050106, -1, &b, &e, KEVR_SEARCH_EXACT, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "20050106 is not a valid begin date;\n");
  EXPECT_TRUE(reported(9999, 50));
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_cal_get_dateind(c, -1, 20050111, &b, &e, 0, KEVR_SEARCH_NEXT), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "20050111 is not a valid end date;\n");
}

}  // namespace
