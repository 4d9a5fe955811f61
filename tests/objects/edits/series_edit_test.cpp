// Deleting, inserting, updating and trimming series periods.
#include "edit_fixture.h"
#include "kevr_root_table.h"
#include "objects/kevr_edit.h"
#include "storage/kevr_msg.h"

namespace edittest {
namespace {

using DeleteTest = EditTest;
using InsertTest = EditTest;
using UpdateTest = EditTest;
using TrimTest = EditTest;

TEST_F(DeleteTest, CoverageDecidesWhatMovesAndWhatIsCleared) {
  struct Case {
    const char* name;
    // First and last period of the deletion, which may reach beyond the series' own 3 to 10.
    int db, de, rangeflag;
    std::vector<int> range;     // series range afterwards
    std::vector<int> p3to10;    // elements 3..10 afterwards
  } cases[] = {
      // The head and tail only move beg or end; the elements stay.
      {"head", 1, 5, KEVR_RANGE_NONE, {6, 10}, {103, 104, 105, 106, 107, 108, 109, 110}},
      {"head with BEG", 3, 4, KEVR_RANGE_BEG, {5, 10}, {103, 104, 105, 106, 107, 108, 109, 110}},
      {"tail", 8, 12, KEVR_RANGE_NONE, {3, 7}, {103, 104, 105, 106, 107, 108, 109, 110}},
      {"whole", 2, 12, KEVR_RANGE_NONE, {0, 0}, {103, 104, 105, 106, 107, 108, 109, 110}},
      // Inside: the periods take the missing template, the range stays.
      {"middle", 5, 6, KEVR_RANGE_NONE, {3, 10}, {103, 104, 0, 0, 107, 108, 109, 110}},
      {"after", 12, 15, KEVR_RANGE_NONE, {3, 10}, {103, 104, 105, 106, 107, 108, 109, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KEVR_TIMESERIES* s = ints(3, 10);
    // The values 500 and up differ from the series' own, which does not matter with
    // KEVR_MATCH_IGNORE: only the range of this series counts.
    KEVR_TIMESERIES* d = ints(c.db, c.de, 500);
    EXPECT_EQ(kevr_util_delete_ts(s, d, KEVR_MATCH_IGNORE, c.rangeflag, 0, 0, 0.0), 0) << err_msg;
    EXPECT_EQ(range_of(s), c.range);
    // After a head or tail deletion the old values are still in memory outside the range, so code
    // reading the series must go by beg and end and not by the contents. In the middle case
    // periods 5 and 6 take the 0 from element 0.
    EXPECT_EQ(values(s, 3, 10), c.p3to10);
    // Elements 2 and 11 border the series and were preset to -7, so a write one period too far
    // shows up here.
    EXPECT_EQ(at(s, 2), -7);
    EXPECT_EQ(at(s, 11), -7);
  }
}

TEST_F(DeleteTest, RefusedArgumentsChangeNothing) {
  struct Case {
    const char* name;
    // A range flag demands that the deletion reach an end of the series. With 3 to 10, BEG fails
    // for a start at 4, END for an end at 9, and ONE for 5 to 6, which reaches neither.
    // Unsupported range and match flags share message 2057.
    int db, de, exactflag, rangeflag, msg;
  } cases[] = {
      {"BEG after the series' start", 4, 6, KEVR_MATCH_IGNORE, KEVR_RANGE_BEG, 2074},
      {"END before the series' end", 8, 9, KEVR_MATCH_IGNORE, KEVR_RANGE_END, 2075},
      {"ONE with neither end", 5, 6, KEVR_MATCH_IGNORE, KEVR_RANGE_ONE, 2076},
      {"range flag 5", 3, 4, KEVR_MATCH_IGNORE, 5, 2057},
      {"match flag 1", 3, 4, KEVR_MATCH_KEY, KEVR_RANGE_NONE, 2057},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    err_msg[0] = '\0';
    KEVR_TIMESERIES* s = ints(3, 10);
    KEVR_TIMESERIES* d = ints(c.db, c.de, 500);
    EXPECT_EQ(kevr_util_delete_ts(s, d, c.exactflag, c.rangeflag, 0, 0, 0.0), -1);
    EXPECT_TRUE(reported(999, c.msg)) << err_msg;
    EXPECT_EQ(range_of(s), (std::vector<int>{3, 10}));
    // Period 5 lies inside the first and third deletions and would be 0 if clearing had begun
    // before the check.
    EXPECT_EQ(at(s, 5), 105);
  }
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_util_delete_ts(nullptr, ints(1, 2), 2, 1, 0, 0, 0.0), -1);
  EXPECT_TRUE(reported(999, 2050));
  // ONE is met by a shared end.
  KEVR_TIMESERIES* s = ints(3, 10);
  EXPECT_EQ(kevr_util_delete_ts(s, ints(7, 10), KEVR_MATCH_IGNORE, KEVR_RANGE_ONE, 0, 0, 0.0), 0);
  // The deletion shares just the end at 10, which is enough for ONE, and periods 3 to 6 remain.
  EXPECT_EQ(range_of(s), (std::vector<int>{3, 6}));
}

TEST_F(DeleteTest, ExactDeletionOfRecordsStopsAtTheFirstDifference) {
  // Numbers never differ for the comparison: an int series is deleted.
  KEVR_TIMESERIES* s = ints(3, 10);
  // The values are 900 and up against 100 and up, so an exact match succeeding here shows that
  // plain ints are not compared.
  EXPECT_EQ(kevr_util_delete_ts(s, ints(1, 5, 900), KEVR_MATCH_EXACT, KEVR_RANGE_NONE, 0, 0, 0.0), 0);
  EXPECT_EQ(range_of(s), (std::vector<int>{6, 10}));
  KEVR_TIMESERIES* f = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&f, KEVR_ELEM_FLOAT, 0, 21, 0, 4, cal, nullptr), 0);
  // The fixture's helpers build no float series, so these two are entered in its list by hand to
  // be released after the test.
  series.push_back(f);
  KEVR_TIMESERIES* g = nullptr;
  ASSERT_EQ(kevr_obj_init_ts(&g, KEVR_ELEM_FLOAT, 0, 21, 0, 4, cal, nullptr), 0);
  series.push_back(g);
  for (int p = 1; p <= 20; ++p) {
    static_cast<float*>(f->arr)[p] = 1.5f * float(p);
    // Positive against negative values: the floats differ in every period, and the deletion still
    // has to go through.
    static_cast<float*>(g->arr)[p] = -3.0f;
  }
  f->beg = 2;
  f->end = 9;
  g->beg = 1;
  g->end = 4;
  EXPECT_EQ(kevr_util_delete_ts(f, g, KEVR_MATCH_EXACT, KEVR_RANGE_NONE, 0, 0, 0.0), 0);
  EXPECT_EQ(range_of(f), (std::vector<int>{5, 9}));

  // Date-range records: a differing begin at period 5 gives -2 and no change.
  KEVR_TIMESERIES* r = ranges(3, 10);
  KEVR_TIMESERIES* d = ranges(1, 6);
  // The deletion covers 1 to 6 and the series starts at 3, so periods 3 to 6 are compared. Period
  // 5 is among them, after two that agree.
  static_cast<int(*)[2]>(d->arr)[5][0] = 19990101;
  // A difference in the data is printed to standard output and not gathered in err_msg, so the
  // text has to be captured around the call.
  testing::internal::CaptureStdout();
  // -2 means that the stored data differ from what the caller expected, as opposed to -1 for
  // arguments that are refused.
  EXPECT_EQ(kevr_util_delete_ts(r, d, KEVR_MATCH_EXACT, KEVR_RANGE_NONE, 0, 0, 0.0), -2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("999 2077"), std::string::npos) << out;
  EXPECT_NE(out.find("period 5"), std::string::npos) << out;
  // Periods 3 and 4 agreed but are still there: the comparison has to finish before the range
  // changes.
  EXPECT_EQ(range_of(r), (std::vector<int>{3, 10}));

  // The same difference outside the compared periods does not count.
  KEVR_TIMESERIES* d2 = ranges(1, 6);
  // Period 2 is before the series' start at 3, so its altered begin date is never compared.
  static_cast<int(*)[2]>(d2->arr)[2][0] = 19990101;
  EXPECT_EQ(kevr_util_delete_ts(r, d2, KEVR_MATCH_EXACT, KEVR_RANGE_NONE, 0, 0, 0.0), 0);
  EXPECT_EQ(range_of(r), (std::vector<int>{7, 10}));
}

TEST_F(InsertTest, RangesJoinAndGapsTakeTheTemplate) {
  struct Case {
    const char* name;
    // Target range first, then inserted range. Target values are 100 + p and inserted ones 500 +
    // p, so each expected number tells which series it came from.
    int tb, te, ib, ie, rangeflag;
    std::vector<int> range;
    std::vector<int> p1to12;
  } cases[] = {
      // An empty target takes the inserted range whatever the flag.
      {"empty target", 0, 0, 4, 6, KEVR_RANGE_BEG, {4, 6},
       {-7, -7, -7, 504, 505, 506, -7, -7, -7, -7, -7, -7}},
      // Three periods after the end: the two between take element 0.
      {"after with gap", 2, 5, 8, 9, KEVR_RANGE_NONE, {2, 9},
       {-7, 102, 103, 104, 105, 0, 0, 508, 509, -7, -7, -7}},
      {"before with gap", 6, 8, 1, 3, KEVR_RANGE_NONE, {1, 8},
       {501, 502, 503, 0, 0, 106, 107, 108, -7, -7, -7, -7}},
      // Overlap: the target keeps its values, both sides extend.
      {"overlap", 5, 8, 3, 10, KEVR_RANGE_NONE, {3, 10},
       {-7, -7, 503, 504, 105, 106, 107, 108, 509, 510, -7, -7}},
      {"adjoining before", 5, 8, 2, 4, KEVR_RANGE_BEG, {2, 8},
       {-7, 502, 503, 504, 105, 106, 107, 108, -7, -7, -7, -7}},
      {"adjoining after", 5, 8, 9, 10, KEVR_RANGE_ONE, {5, 10},
       {-7, -7, -7, -7, 105, 106, 107, 108, 509, 510, -7, -7}},
  };
  // Element 0 is 0 while untouched periods hold -7, so a gap that was filled can be told from one
  // that was skipped. With 2 to 5 and 8 to 9, periods 6 and 7 must be 0, since the joined range
  // now includes them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KEVR_TIMESERIES* t = ints(c.tb, c.te);
    KEVR_TIMESERIES* i = ints(c.ib, c.ie, 500);
    EXPECT_EQ(kevr_util_insert_ts(t, i, c.rangeflag), 0) << err_msg;
    EXPECT_EQ(range_of(t), c.range);
    EXPECT_EQ(values(t, 1, 12), c.p1to12);
  }
}

TEST_F(InsertTest, ConstraintsAndLayoutsAreChecked) {
  struct Case {
    const char* name;
    // Adjoining means no gap at all. Against a target of 5 to 8, an insertion ending at 3 misses
    // the start by one period, and one beginning at 10 misses the end by one.
    int ib, ie, rangeflag, msg;
  } cases[] = {
      {"BEG not adjoining", 2, 3, KEVR_RANGE_BEG, 2079},
      {"END not adjoining", 10, 11, KEVR_RANGE_END, 2080},
      {"ONE adjoining neither", 1, 2, KEVR_RANGE_ONE, 2081},
      {"flag 6 is not offered", 1, 2, 6, 2057},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    err_msg[0] = '\0';
    KEVR_TIMESERIES* t = ints(5, 8);
    EXPECT_EQ(kevr_util_insert_ts(t, ints(c.ib, c.ie, 500), c.rangeflag), -1);
    EXPECT_TRUE(reported(999, c.msg)) << err_msg;
    EXPECT_EQ(range_of(t), (std::vector<int>{5, 8}));
  }
  // An inserted range past the target's data part, or elements of another
  // size, are refused before anything is written.
  KEVR_TIMESERIES* small = ints(2, 3, 100, 0, 0, 8);
  // Eight elements hold periods 1 to 7, and the insertion runs to 12.
  EXPECT_EQ(kevr_util_insert_ts(small, ints(6, 12, 500), KEVR_RANGE_NONE), -1);
  EXPECT_EQ(range_of(small), (std::vector<int>{2, 3}));
  // Period 6 would still have fitted, so -7 here rules out a partial copy up to the limit.
  EXPECT_EQ(at(small, 6), -7);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_util_insert_ts(ints(2, 3), ranges(5, 6), KEVR_RANGE_NONE), -1);
  EXPECT_TRUE(reported(999, 2159)) << err_msg;
}

TEST_F(UpdateTest, ReplacesTheOverlapOnly) {
  KEVR_TIMESERIES* s = ints(3, 10);
  // Without an exact match no old series is needed, and null is accepted in its place.
  EXPECT_EQ(kevr_util_update_ts(s, ints(8, 14, 500), nullptr, KEVR_MATCH_IGNORE, 0, 0, 0.0), 0);
  EXPECT_EQ(range_of(s), (std::vector<int>{3, 10}));
  // The ranges 3 to 10 and 8 to 14 share periods 8 to 10. Periods 11 and 12 stay at -7: unlike an
  // insertion, an update does not extend the series.
  EXPECT_EQ(values(s, 6, 12), (std::vector<int>{106, 107, 508, 509, 510, -7, -7}));
  // No overlap: nothing happens.
  EXPECT_EQ(kevr_util_update_ts(s, ints(12, 14, 700), nullptr, KEVR_MATCH_IGNORE, 0, 0, 0.0), 0);
  EXPECT_EQ(values(s, 10, 12), (std::vector<int>{510, -7, -7}));
}

TEST_F(UpdateTest, ExactUpdateComparesWithTheOldSeries) {
  KEVR_TIMESERIES* s = ranges(3, 10);
  KEVR_TIMESERIES* n = ranges(5, 7);
  // The new series differs from the stored one in a single record, which makes the effect of the
  // update visible in period 6.
  static_cast<int(*)[2]>(n->arr)[6][0] = 1;
  // The old series agrees with s: the update goes through.
  EXPECT_EQ(kevr_util_update_ts(s, n, ranges(5, 7), KEVR_MATCH_EXACT, 0, 0, 0.0), 0) << err_msg;
  EXPECT_EQ(static_cast<int(*)[2]>(s->arr)[6][0], 1);

  // An old series that no longer agrees: -2, s unchanged.
  KEVR_TIMESERIES* n2 = ranges(5, 7);
  testing::internal::CaptureStdout();
  // The previous update left a begin date of 1 in period 6, while the old series given here still
  // says 20050006. The caller's view is out of date and the update is turned down.
  EXPECT_EQ(kevr_util_update_ts(s, n2, ranges(5, 7), KEVR_MATCH_EXACT, 0, 0, 0.0), -2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("period 6"), std::string::npos);
  // The new series would have put 20050006 back, so the 1 shows that nothing was written.
  EXPECT_EQ(static_cast<int(*)[2]>(s->arr)[6][0], 1);

  err_msg[0] = '\0';
  EXPECT_EQ(kevr_util_update_ts(s, n2, nullptr, KEVR_MATCH_EXACT, 0, 0, 0.0), -1);
  EXPECT_NE(std::string(err_msg).find("old_ts"), std::string::npos) << err_msg;
  err_msg[0] = '\0';
  // The old series must cover the same periods as the new one; 5 to 8 against 5 to 7 is refused as
  // an argument error, before any values are compared.
  EXPECT_EQ(kevr_util_update_ts(s, n2, ranges(5, 8), KEVR_MATCH_EXACT, 0, 0, 0.0), -1);
  EXPECT_NE(std::string(err_msg).find("old_ts->end"), std::string::npos) << err_msg;
}

TEST_F(TrimTest, MovesInwardPastTemplateElements) {
  // The template is -99 here, not 0: trimming compares with element 0 of the series itself.
  KEVR_TIMESERIES* s = ints(2, 9, 100, -99, 6);
  set(s, 2, -99);
  set(s, 3, -99);
  set(s, 9, -99);
  EXPECT_EQ(kevr_util_trim_ts(s), 0);
  // From the front 2 and 3 are dropped, from the back 9. The trim stops at the first differing
  // element on either side.
  EXPECT_EQ(range_of(s), (std::vector<int>{4, 8}));

  KEVR_TIMESERIES* all = ints(3, 5, 100, 7);
  for (int p = 3; p <= 5; ++p) set(all, p, 7);
  EXPECT_EQ(kevr_util_trim_ts(all), 0);
  // If every period equals the template, the series becomes empty as 0 and 0 instead of ending
  // with beg past end.
  EXPECT_EQ(range_of(all), (std::vector<int>{0, 0}));

  KEVR_TIMESERIES* bad = ints(3, 5);
  bad->beg = 6;
  // Trimming reports a bad range on standard error, so err_msg cannot be used for the check.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_util_trim_ts(bad), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("9999 2068"), std::string::npos);
  // The start is put right again so that the end alone is wrong: 21 elements reach index 20 at
  // most.
  bad->beg = 3;
  bad->end = 21;  // past the data part
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_util_trim_ts(bad), -1);
  // The text is not checked this time; the call ends the capture and keeps the message out of the
  // test output.
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace edittest
