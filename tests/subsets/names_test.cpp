// Name histories: the name in effect on a date, one field of the names spread
// over a calendar, and the index of the name in effect per price period.
#include "subsets_fixture.h"

namespace subtest {
namespace {

// Spreads name histories over the periods of a calendar and checks the result element by element,
// with gaps, early ends and empty histories among the inputs. NamesTest covers the lookup by date
// and the mapping of one field; ImpnamesTest covers the mapping of the name's index, which also
// depends on the delistings and an end flag. Series are often filled with marker values first, so
// that elements a call must overwrite can be told from those it must leave alone.
class NamesTest : public SubsetTest {
 protected:
  // Ten daily periods, 20200101..20200110; two names with a gap on the 4th
  // and 5th, the second ending on the 8th.
  KEVR_CAL* cal = nullptr;
  KEVR_ARRAY* names = nullptr;

  void SetUp() override {
    SubsetTest::SetUp();
    cal = calendar(days(20200101, 20200110));
    names = array<KEVR_STK_NAME>(KEVR_STK_NAME_NUM, {name(20200101, 20200103, 11, 1, "AAA"),
                                                     name(20200106, 20200108, 31, 3, "BBBBBBBB")});
  }
};

TEST_F(NamesTest, NameInEffectOnADate) {
  KEVR_ARRAY* three = array<KEVR_STK_NAME>(
      KEVR_STK_NAME_NUM, {name(19900101, 19941231), name(19950101, 19991231), name(20000101, 20201231)});
  // The answer is the index of the last name that has begun by the date: 19941231 still gives 0
  // and 19950101 gives 1. A date before the first name gives the caller's default, here -7, and
  // the last name holds past its own end, so 99999999 gives 2.
  struct Case {
    int date, want;
  } cases[] = {{19891231, -7}, {19900101, 0}, {19941231, 0}, {19950101, 1}, {20000101, 2}, {99999999, 2}};
  for (const Case& c : cases) EXPECT_EQ(kevr_cur_name(three, c.date, -7), c.want) << c.date;

  // Records of another type, a null array and an empty one give the default as well, not an error
  // code.
  KEVR_ARRAY* wrong = array<KEVR_STK_DELIST>(KEVR_STK_DELIST_NUM, {delist(20200101, 100)});
  EXPECT_EQ(kevr_cur_name(wrong, 20200101, -7), -7);
  EXPECT_EQ(kevr_cur_name(nullptr, 20200101, -7), -7);
  EXPECT_EQ(kevr_cur_name(array<KEVR_STK_NAME>(KEVR_STK_NAME_NUM, {}), 20200101, -7), -7);
}

TEST_F(NamesTest, IntegerFieldsByMode) {
  // Periods 1..10; the gap (4, 5) and the days after the last name are empty.
  const std::vector<int> mode0{0, 11, 11, 11, 0, 0, 31, 31, 31, 0, 0};
  // Mode 1 gives a period the value mode 0 has for the one before it: the 11 of periods 1 to 3
  // moves to 2 to 4, and period 1 is empty. Mode 2 gives the last name's value to all periods, the
  // gap included.
  const std::vector<int> mode1{0, 0, 11, 11, 11, 0, 0, 31, 31, 31, 0};
  const std::vector<int> mode2(11, 31);
  const std::pair<int, const std::vector<int>*> modes[] = {{0, &mode0}, {1, &mode1}, {2, &mode2}};
  for (const auto& [mode, want] : modes) {
    SCOPED_TRACE(mode);
    KEVR_TIMESERIES* ts = series(cal, KEVR_ELEM_INT, 31);
    fill<int>(ts, 0, std::vector<int>(12, -5));
    ASSERT_EQ(kevr_map_shrcd(names, ts, mode), 0) << err_msg;
    EXPECT_EQ(at<int>(ts, 0), 0);
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(at<int>(ts, p), mode == 2 ? 31 : (*want)[p]) << p;
    EXPECT_EQ(at<int>(ts, 11), -5);  // the spare element past the calendar
    EXPECT_EQ(ts->beg, 1);
    EXPECT_EQ(ts->end, 10);
  }
  KEVR_TIMESERIES* ex = series(cal, KEVR_ELEM_INT, 32);
  ASSERT_EQ(kevr_map_exchcd(names, ex, 0), 0);
  EXPECT_EQ(at<int>(ex, 2), 1);
  EXPECT_EQ(at<int>(ex, 7), 3);
}

TEST_F(NamesTest, TextFieldsAreBlankPaddedToTheElement) {
  KEVR_TIMESERIES* ts = series(cal, KEVR_ELEM_TEXT, 35, 1, 12);  // wider than the 8-byte ticker
  ASSERT_EQ(kevr_map_ticker(names, ts, 0), 0) << err_msg;
  auto elem = [&](int p) { return std::string(static_cast<const char*>(ts->arr) + 12 * p, 12); };
  EXPECT_EQ(elem(0), std::string(12, ' '));
  // The eight ticker bytes arrive with their NULs and only the four bytes beyond them are blanks,
  // so the expected string needs an explicit length.
  EXPECT_EQ(elem(1), std::string("AAA\0\0\0\0\0    ", 12));
  EXPECT_EQ(elem(4), std::string(12, ' '));
  EXPECT_EQ(elem(6), "BBBBBBBB    ");
}

TEST_F(NamesTest, ModeTwoOnAnEmptyHistoryLeavesEveryPeriodEmpty) {
  // Mode 2 takes the last name, which an empty history lacks; the call still succeeds and writes
  // zeros or blanks.
  KEVR_ARRAY* none = array<KEVR_STK_NAME>(KEVR_STK_NAME_NUM, {});
  KEVR_TIMESERIES* ts = series(cal, KEVR_ELEM_INT, 33);
  fill<int>(ts, 0, std::vector<int>(11, -5));
  ASSERT_EQ(kevr_map_siccd(none, ts, 2), 0) << err_msg;
  for (int p = 0; p <= 10; ++p) EXPECT_EQ(at<int>(ts, p), 0) << p;
  KEVR_TIMESERIES* text = series(cal, KEVR_ELEM_TEXT, 36, 1, 36);
  ASSERT_EQ(kevr_map_comnam(none, text, 2), 0) << err_msg;
  EXPECT_EQ(std::string(static_cast<const char*>(text->arr) + 36 * 10, 36), std::string(36, ' '));
}

TEST_F(NamesTest, MappingFaultsLeaveTheSeries) {
  struct Case {
    const char* what;
    int subtype, mode, loc, msg;
    bool wrong_names;
  } cases[] = {
      {"mode 3", 31, 3, 7820, 1335, false},
      {"mode -1", 31, -1, 7820, 1335, false},
      {"subtype 32", 32, 0, 7819, 1253, false},
      {"names of another type", 31, 0, 7818, 1272, true},
  };
  // Each case has one fault, and the location tells which argument was refused: 7818 the names,
  // 7819 the series, 7820 the mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KEVR_TIMESERIES* ts = series(cal, KEVR_ELEM_INT, c.subtype);
    fill<int>(ts, 2, {7, 7});
    clear_reports();
    KEVR_ARRAY* arr = c.wrong_names ? array<KEVR_STK_NAME>(KEVR_STK_DELIST_NUM, {name(20200101, 20200110)}) : names;
    EXPECT_EQ(kevr_map_shrcd(arr, ts, c.mode), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
    EXPECT_EQ(ts->beg, 2);
    EXPECT_EQ(ts->end, 3);
    EXPECT_EQ(at<int>(ts, 2), 7);
  }
  // A calendar with as many periods as the series has elements has no room
  // for the last period.
  KEVR_TIMESERIES* tight = nullptr;
  // Element 0 is not a period, so ten periods need eleven elements; with ten, the last index is 9
  // and period 10 does not fit.
  ASSERT_EQ(kevr_obj_init_ts(&tight, KEVR_ELEM_INT, 31, cal->ndays, KEVR_CAL_ARR_DATE, 4, cal, nullptr), 0);
  keep(tight);
  clear_reports();
  EXPECT_EQ(kevr_map_shrcd(names, tight, 0), -1);
  EXPECT_TRUE(reported(7819, 1259)) << err_msg;
}

class ImpnamesTest : public SubsetTest {
 protected:
  KEVR_STK_STRUCT stk{};
  KEVR_TIMESERIES* out = nullptr;
  KEVR_CAL* cal = nullptr;

  // Eight daily periods with two spare elements holding -5; names from the
  // 3rd and the 5th.
  void SetUp() override {
    SubsetTest::SetUp();
    cal = calendar(days(20200101, 20200108), KEVR_CALID_DAILY, 2);
    bind(&stk, &KEVR_STK_STRUCT::prc_ts, STK_PRICES, series(cal, KEVR_ELEM_FLOAT, 1, 2));
    out = series(cal, KEVR_ELEM_INT, 0, 2);
    fill<int>(out, 0, std::vector<int>(11, -5));
    header(&stk, 10001, 20200103, 20200108);
  }
  std::vector<int> elements() const { return std::vector<int>(static_cast<int*>(out->arr), static_cast<int*>(out->arr) + 11); }
};

// With end flag 0 the periods before the first name read 0 and the last index runs on to period 8.
// With -1 or a date, periods outside the history read -1. The end day itself keeps its index: a
// delisting on the 6th empties periods 7 and 8, and the date 20200105 empties 6 to 8 although the
// delisting is on the 7th.
TEST_F(ImpnamesTest, NameIndexPerPeriodByEndFlag) {
  struct Case {
    const char* what;
    std::vector<KEVR_STK_DELIST> delists;
    int endflag;
    std::vector<int> want;  // periods 0..8, then the two spare elements
  } cases[] = {
      {"end flag 0 carries the last name to the end", {delist(20200106, 100)}, 0,
       {0, 0, 0, 0, 0, 1, 1, 1, 1, -5, -5}},
      {"end flag -1 ends it at the delisting", {delist(20200106, 100)}, -1,
       {-1, -1, -1, 0, 0, 1, 1, -1, -1, -5, -5}},
      {"a date before the delisting ends it there", {delist(20200107, 100)}, 20200105,
       {-1, -1, -1, 0, 0, 1, -1, -1, -1, -5, -5}},
      {"no delisting: the last name holds to the end", {}, -1, {-1, -1, -1, 0, 0, 1, 1, 1, 1, -5, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events(&stk, {name(20200103, 20200104), name(20200105, 20200108)}, c.delists);
    fill<int>(out, 0, std::vector<int>(11, -5));
    ASSERT_EQ(kevr_impnames(&stk, out, 0, c.endflag), 0);
    EXPECT_EQ(elements(), c.want);
  }
}

// The calendar runs from 20200101 to 20200108, so the two dates refused as end flags lie one day
// outside it.
TEST_F(ImpnamesTest, RefusedArguments) {
  struct Case {
    const char* what;
    bool names, delists;
    int endflag;
    int subtype;
    const char* line;
  } cases[] = {
      {"no names", false, true, 0, 0, "kevr_impnames: permno 10001 has no names\n"},
      {"end flag before the calendar", true, true, 20191231, 0, "kevr_impnames: invalid endflag 20191231\n"},
      {"end flag after the calendar", true, true, 20200109, 0, "kevr_impnames: invalid endflag 20200109\n"},
      {"end flag -2", true, true, -2, 0, "kevr_impnames: invalid endflag -2\n"},
      {"a date without delistings", true, false, 20200105, 0, "impnames: permno 10001 has no delistings\n"},
      {"a series of another subtype", true, true, 0, 3, "kevr_obj_verify_ts returned 1253 error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events(&stk, c.names ? std::vector<KEVR_STK_NAME>{name(20200103, 20200108)} : std::vector<KEVR_STK_NAME>{},
           c.delists ? std::vector<KEVR_STK_DELIST>{delist(20200106, 100)} : std::vector<KEVR_STK_DELIST>{});
    // Set in every case, so that the series matches with subtype 0 wherever another argument is at
    // fault.
    out->subtype = c.subtype;
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_impnames(&stk, out, 0, c.endflag), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    // Period 4 lies within the name's dates, so a successful call would have overwritten the
    // marker.
    EXPECT_EQ(at<int>(out, 4), -5);
  }
}

}  // namespace
}  // namespace subtest
