// Date-range cuts of time series: boundaries and trimming of the three
// variants.
#include <algorithm>
#include <vector>

#include "copy_fixture.h"
#include "objects/kevr_copy.h"

namespace {

using copytest::CopyTest;

// Month ends of 2000: period p ends month p.
class CutTest : public CopyTest {
 protected:
  KEVR_CAL* cal = nullptr;
  void SetUp() override {
    CopyTest::SetUp();
    cal = monthly(2000, 1, 12);
  }
  // Periods whose element is the template (-1).
  static std::vector<int> cut_periods(KEVR_TIMESERIES* ts) {
    std::vector<int> out;
    for (int p = 1; p < ts->maxarr; ++p)
      if (vals(ts)[p] == -1) out.push_back(p);
    return out;
  }
};

using V = std::vector<int>;

TEST_F(CutTest, StockCutKeepsThePeriodsOfBothDates) {
  struct Case {
    const char* name;
    int beg, end, begdt, enddt;
    int wantbeg, wantend;
    V cut;
  };
  const Case cases[] = {
      // 31 January to 30 June: February to May go.
      {"inner", 1, 12, 20000131, 20000630, 1, 12, {2, 3, 4, 5}},
      // Dates between period dates: the periods around them stay.
      {"between", 1, 12, 20000215, 20000610, 1, 12, {2, 3, 4, 5}},
      // The same period date twice, and two dates between the same
      // neighbours, change nothing.
      {"same date", 1, 12, 20000430, 20000430, 1, 12, {}},
      {"same gap", 1, 12, 20000402, 20000420, 1, 12, {}},
      // The cut covers the start: beg moves to the end date's period.
      {"start", 3, 10, 19991231, 20000430, 4, 10, {1, 2, 3}},
      // The cut covers the end: end moves to the begin date's period.
      {"end", 3, 10, 20000831, 20011231, 3, 8, {9, 10, 11, 12}},
      // Begin before the calendar, end after it: the series between goes,
      // its elements untouched.
      {"around", 3, 10, 19950101, 20050101, 0, 0, {}},
      // The range lies before the series' first period or after its last:
      // nothing, even with the dates reversed.
      {"before", 5, 10, 19990101, 20000531, 5, 10, {}},
      {"after", 5, 10, 20001031, 20011231, 5, 10, {}},
      {"reversed outside", 5, 10, 20000301, 20000201, 5, 10, {}},
  };
  for (const Case& c : cases) {
    KEVR_TIMESERIES* ts = int_series(cal, 13, c.beg, c.end);
    clear_reports();
    ASSERT_EQ(kevr_stk_delrng_ts(ts, c.begdt, c.enddt), 0) << c.name;
    EXPECT_TRUE(nothing_reported()) << c.name;
    EXPECT_EQ(ts->beg, c.wantbeg) << c.name;
    EXPECT_EQ(ts->end, c.wantend) << c.name;
    EXPECT_EQ(cut_periods(ts), c.cut) << c.name;
  }
}

TEST_F(CutTest, StockCutTrimsMissingAndReturnMissing) {
  // Leading template elements after the new begin are skipped.
  KEVR_TIMESERIES* ts = int_series(cal, 13, 2, 10);
  vals(ts)[3] = -1;
  vals(ts)[4] = -1;
  ASSERT_EQ(kevr_stk_delrng_ts(ts, 19991231, 20000331), 0);
  EXPECT_EQ(ts->beg, 5);
  EXPECT_EQ(ts->end, 10);

  // A return series also skips -99.0 at both new ends.
  KEVR_TIMESERIES* ret = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&ret, KEVR_ELEM_FLOAT, 2, 13, 0, 4, cal, nullptr), 0);
  keep(ret);
  float* f = static_cast<float*>(ret->arr);
  for (int p = 0; p < 13; ++p) f[p] = float(p);
  f[0] = -88.0f;
  f[4] = -99.0f;
  f[9] = -99.0f;
  f[8] = -88.0f;
  ret->beg = 1;
  ret->end = 12;
  ASSERT_EQ(kevr_stk_delrng_ts(ret, 19991231, 20000430), 0);
  EXPECT_EQ(ret->beg, 5);
  ASSERT_EQ(kevr_stk_delrng_ts(ret, 20000930, 20011231), 0);
  EXPECT_EQ(ret->end, 7);
  EXPECT_EQ(f[10], -88.0f);

  // Nothing left: the series becomes empty.
  KEVR_TIMESERIES* gone = int_series(cal, 13, 2, 4);
  vals(gone)[3] = -1;
  vals(gone)[4] = -1;
  ASSERT_EQ(kevr_stk_delrng_ts(gone, 19991231, 20000331), 0);
  EXPECT_EQ(gone->beg, 0);
  EXPECT_EQ(gone->end, 0);
}

TEST_F(CutTest, RootCutRemovesThePeriodsInsideTheRange) {
  struct Case {
    const char* name;
    int beg, end, begdt, enddt, trim;
    V templ;  // periods set to the template before the cut
    int wantbeg, wantend;
    V cut;
  };
  const Case cases[] = {
      {"inner", 1, 12, 20000201, 20000531, 0, {}, 1, 12, {2, 3, 4, 5}},
      // Covering the start with flag 0: beg is the period after the cut
      // even when that period holds the template.
      {"start untrimmed", 1, 12, 19991201, 20000315, 0, {3}, 3, 12, {1, 2}},
      {"start trimmed", 1, 12, 19991201, 20000315, 1, {3}, 4, 12, {1, 2}},
      {"end trimmed", 1, 12, 20001015, 20011231, 2, {9}, 1, 8, {9, 10, 11, 12}},
      {"end untrimmed", 1, 12, 20001015, 20011231, 1, {9}, 1, 9, {9, 10, 11, 12}},
      // The series within the range: emptied, elements untouched.
      {"within", 3, 5, 20000301, 20000531, 0, {}, 0, 0, {}},
      // No period date in the range, or the range outside the calendar.
      {"no period", 1, 12, 20000402, 20000420, 0, {}, 1, 12, {}},
      {"outside", 1, 12, 20010101, 20011231, 0, {}, 1, 12, {}},
  };
  for (const Case& c : cases) {
    KEVR_TIMESERIES* ts = int_series(cal, 13, c.beg, c.end);
    for (int p : c.templ) vals(ts)[p] = -1;
    ASSERT_EQ(kevr_root_delrng_ts(ts, c.begdt, c.enddt, c.trim), 0) << c.name;
    EXPECT_EQ(ts->beg, c.wantbeg) << c.name;
    EXPECT_EQ(ts->end, c.wantend) << c.name;
    V want = c.cut;
    for (int p : c.templ)
      if (std::find(want.begin(), want.end(), p) == want.end()) want.push_back(p);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(cut_periods(ts), want) << c.name;
  }
}

TEST_F(CutTest, OptionalTrimChoosesTheEnds) {
  struct Case {
    int trim, wantbeg, wantend;
  };
  // Cut the start and the end of a series whose new ends hold the template;
  // -99.0 plays no part.
  const Case cases[] = {{0, 4, 9}, {1, 5, 9}, {2, 4, 8}, {3, 5, 8}};
  for (const Case& c : cases) {
    KEVR_TIMESERIES* ts = int_series(cal, 13, 1, 12, -1, 2);
    vals(ts)[4] = -1;
    vals(ts)[9] = -1;
    ASSERT_EQ(kevr_stk_delrng_ts_opt(ts, 19990101, 20000430, c.trim), 0);
    ASSERT_EQ(kevr_stk_delrng_ts_opt(ts, 20000930, 20011231, c.trim), 0);
    EXPECT_EQ(ts->beg, c.wantbeg) << c.trim;
    EXPECT_EQ(ts->end, c.wantend) << c.trim;
  }
  // Unlike the plain cut, reversed dates are refused even outside the series.
  KEVR_TIMESERIES* ts = int_series(cal, 13, 5, 10);
  EXPECT_EQ(kevr_stk_delrng_ts_opt(ts, 20000301, 20000201, 0), -1);
  EXPECT_TRUE(reported(999, 1700));
  // A range outside the calendar does nothing.
  clear_reports();
  EXPECT_EQ(kevr_stk_delrng_ts_opt(ts, 20050101, 20051231, 3), 0);
  EXPECT_TRUE(nothing_reported());
  EXPECT_EQ(ts->beg, 5);
}

TEST_F(CutTest, RefusalsChangeNothing) {
  KEVR_TIMESERIES* ts = int_series(cal, 13, 2, 10);
  EXPECT_EQ(kevr_stk_delrng_ts(ts, 20000531, 20000301), -1);
  EXPECT_TRUE(reported(999, 1700));
  clear_reports();
  EXPECT_EQ(kevr_root_delrng_ts(ts, 20000531, 20000301, 0), -1);
  EXPECT_TRUE(reported(999, 1700));

  KEVR_CAL* saved = ts->cal;
  ts->cal = nullptr;
  for (int (*fn)(KEVR_TIMESERIES*, int, int, int) : {kevr_root_delrng_ts, kevr_stk_delrng_ts_opt}) {
    clear_reports();
    EXPECT_EQ(fn(ts, 20000101, 20000301, 0), -1);
    EXPECT_TRUE(reported(999, 1296));
  }
  ts->cal = saved;
  EXPECT_EQ(ts->beg, 2);
  EXPECT_EQ(ts->end, 10);
  EXPECT_TRUE(cut_periods(ts).empty());

  // An empty series is left alone without a report.
  KEVR_TIMESERIES* empty = int_series(cal, 13, 0, 0);
  empty->cal = nullptr;
  clear_reports();
  EXPECT_EQ(kevr_stk_delrng_ts(empty, 20000101, 20000301), 0);
  EXPECT_TRUE(nothing_reported());
}

TEST_F(CutTest, CutStaysWithinAShortBuffer) {
  // Eight elements on a twelve-period calendar: the cut reaches period 11
  // but writes only up to the buffer's last slot.
  KEVR_TIMESERIES* ts = int_series(cal, 8, 1, 5);
  ASSERT_EQ(kevr_stk_delrng_ts(ts, 20000331, 20001231), 0);
  EXPECT_EQ(ts->beg, 1);
  EXPECT_EQ(ts->end, 3);
  EXPECT_EQ(cut_periods(ts), (V{4, 5, 6, 7}));
  KEVR_TIMESERIES* rt = int_series(cal, 8, 1, 5);
  ASSERT_EQ(kevr_root_delrng_ts(rt, 20000401, 20001231, 0), 0);
  EXPECT_EQ(rt->end, 3);
  EXPECT_EQ(cut_periods(rt), (V{4, 5, 6, 7}));
}

}  // namespace
