// Merging series and sorted arrays, the pointer index and duplicate removal.
#include "edit_fixture.h"
#include "kevr_root_table.h"
#include "objects/kevr_edit.h"
#include "storage/kevr_msg.h"

namespace edittest {
namespace {

using MergeTsTest = EditTest;
using MergeArrTest = EditTest;
using IndexTest = EditTest;

TEST_F(MergeTsTest, ResultThatIsTheFirstKeepsItsValuesAndTakesTheRest) {
  KEVR_TIMESERIES* a = ints(3, 8);
  set(a, 4, 0);  // missing
  set(a, 5, -99);
  KEVR_TIMESERIES* b = ints(1, 10, 500);
  set(b, 5, 0);  // missing in both: stays missing
  // The result is passed as the first input too, so the merge runs in place and must not overwrite
  // a value it has yet to read.
  EXPECT_EQ(kevr_util_merge_ts(a, a, b), 0) << err_msg;
  EXPECT_EQ(range_of(a), (std::vector<int>{1, 10}));
  // Period 4 equals the template 0 and takes 504. Period 5 finds only a 0 in the second series and
  // so keeps its -99. Periods 1, 2, 9 and 10 lie outside the first range and come from the second.
  EXPECT_EQ(values(a, 1, 10),
            (std::vector<int>{501, 502, 103, 504, -99, 106, 107, 108, 509, 510}));
}

TEST_F(MergeTsTest, PrecedenceFollowsTheResult) {
  // A separate result: the first series wins, the second fills.
  KEVR_TIMESERIES* r = ints(0, 0);
  KEVR_TIMESERIES* a = ints(3, 5);
  KEVR_TIMESERIES* b = ints(4, 7, 500);
  EXPECT_EQ(kevr_util_merge_ts(r, a, b), 0) << err_msg;
  EXPECT_EQ(range_of(r), (std::vector<int>{3, 7}));
  // Periods 4 and 5 are in both inputs and hold the first's 104 and 105, not 504 and 505.
  EXPECT_EQ(values(r, 3, 7), (std::vector<int>{103, 104, 105, 506, 507}));

  // The result is the second series: its values win.
  KEVR_TIMESERIES* a2 = ints(3, 5);
  KEVR_TIMESERIES* b2 = ints(4, 7, 500);
  EXPECT_EQ(kevr_util_merge_ts(b2, a2, b2), 0) << err_msg;
  EXPECT_EQ(range_of(b2), (std::vector<int>{3, 7}));
  // The same overlap as above now gives 504 and 505; just period 3 is filled from the first
  // series. Precedence thus depends on which pointer is passed as the result, not only on the
  // argument order.
  EXPECT_EQ(values(b2, 3, 7), (std::vector<int>{103, 504, 505, 506, 507}));

  // An empty other series leaves the result alone.
  KEVR_TIMESERIES* a3 = ints(3, 5);
  EXPECT_EQ(kevr_util_merge_ts(a3, a3, ints(0, 0)), 0);
  EXPECT_EQ(range_of(a3), (std::vector<int>{3, 5}));

  EXPECT_EQ(kevr_util_merge_ts(a3, a3, nullptr), -1);
  EXPECT_TRUE(reported(999, 51)) << err_msg;
  // Cutting the text to nothing keeps the previous report from satisfying the next check.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_util_merge_ts(a3, a3, ranges(1, 2)), -1);  // another element size
  EXPECT_FALSE(nothing_reported());
}

TEST_F(MergeArrTest, StatusTellsWhereTheArraysDiffer) {
  using R = std::vector<std::pair<int, int>>;
  // The records are keyed by their second int, the end date; the begin date is the field that may
  // differ between records with equal keys.
  struct Case {
    const char* name;
    R a, b;
    // The status is not a plain sum of findings. Ends 10 and 20 against 10 alone give 1 if the
    // records at key 10 are equal. A first array with one extra record gives 5 if the common one
    // differs, and 2 if another common record agrees.
    int status;
    std::vector<int> ends;  // end dates of the result
  } cases[] = {
      {"identical", {{1, 10}, {2, 20}}, {{1, 10}, {2, 20}}, 3, {10, 20}},
      {"both empty", {}, {}, 3, {}},
      {"disjoint interleaved", {{1, 10}, {3, 30}}, {{2, 20}}, 1, {10, 20, 30}},
      {"first all before second", {{1, 10}}, {{2, 20}, {3, 30}}, 1, {10, 20, 30}},
      {"extra in the first", {{1, 10}, {2, 20}}, {}, 5, {10, 20}},
      {"extra in the second", {}, {{2, 20}}, 4, {20}},
      {"common and extra, fields equal", {{1, 10}, {2, 20}}, {{1, 10}}, 1, {10, 20}},
      {"common key, fields differ", {{1, 10}}, {{9, 10}}, 2, {10}},
      {"differ and agree", {{1, 10}, {2, 20}}, {{9, 10}, {2, 20}}, 2, {10, 20}},
      {"differ, agree, extra", {{1, 10}, {2, 20}, {3, 30}}, {{9, 10}, {2, 20}}, 2, {10, 20, 30}},
      {"differ and extra only", {{1, 10}, {3, 30}}, {{9, 10}}, 5, {10, 30}},
      {"extra both sides and differ", {{1, 10}, {3, 30}}, {{9, 10}, {4, 40}}, 1, {10, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KEVR_ARRAY* r = range_array({}, 8);
    static_cast<int(*)[2]>(r->arr)[7][0] = -5;  // the result's template
    // Starting from -1, a value outside the table, shows that the status is written even if both
    // arrays are empty.
    int status = -1;
    EXPECT_EQ(kevr_util_merge_arr(r, range_array(c.a, 8), range_array(c.b, 8), &status, 0, 0, 0.0), 0)
        << err_msg;
    EXPECT_EQ(status, c.status);
    std::vector<int> ends;
    for (int i = 0; i < r->num; ++i) ends.push_back(static_cast<int(*)[2]>(r->arr)[i][1]);
    EXPECT_EQ(ends, c.ends);
    // Slot 7 lies past the merged elements; the result must keep its own template whatever the
    // inputs hold in theirs.
    EXPECT_EQ(static_cast<int(*)[2]>(r->arr)[7][0], -5);
  }
  // Equal keys keep the first array's copy.
  KEVR_ARRAY* r = range_array({}, 8);
  int status = 0;
  ASSERT_EQ(kevr_util_merge_arr(r, range_array({{1, 10}}, 8), range_array({{9, 10}}, 8), &status, 0, 0, 0.0), 0);
  // The begin dates at key 10 are 1 and 9, and the first array's 1 must be the one that stays.
  EXPECT_EQ(static_cast<int(*)[2]>(r->arr)[0][0], 1);
}

TEST_F(MergeArrTest, WorkArrayKeepsRoomForTheTemplate) {
  // maxarr 4 holds three elements and the template.
  int status = 0;
  KEVR_ARRAY* r = range_array({}, 4);
  EXPECT_EQ(kevr_util_merge_arr(r, range_array({{1, 10}, {3, 30}}, 4), range_array({{2, 20}}, 4),
                                &status, 0, 0, 0.0), 0);
  EXPECT_EQ(r->num, 3);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> a, b;
    const char* text;
  } cases[] = {
      {"in the walk", {{1, 10}, {3, 30}, {5, 50}}, {{2, 20}, {4, 40}}, "bigger than maxarr now"},
      {"rest of the second", {{1, 10}}, {{2, 20}, {3, 30}, {4, 40}}, "bigger than maxarr in"},
  };
  // Both cases fail on the fourth element, where three fit. In the first, 40 is next while 50
  // still waits in the other array; in the second, the first array runs out after 10 and 40 comes
  // up while the rest of the second is copied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    err_msg[0] = '\0';
    // One element is put in beforehand, so a result that was cleared or partly written would not
    // have a count of 1.
    KEVR_ARRAY* r2 = range_array({{7, 70}}, 4);
    EXPECT_EQ(kevr_util_merge_arr(r2, range_array(c.a, 4), range_array(c.b, 4), &status, 0, 0, 0.0), -1);
    EXPECT_TRUE(reported(999, 2175)) << err_msg;
    // The two overflow paths share one message number, so the wording is what tells them apart.
    EXPECT_NE(std::string(err_msg).find(c.text), std::string::npos) << err_msg;
    EXPECT_EQ(r2->num, 1);  // the result is untouched
  }
}

TEST_F(MergeArrTest, InPlaceMergeKeepsTheTargetsCopyAndGrows) {
  // The record starts with its begin date, so stepping one int forward compares by end date. Both
  // arrays must already be sorted in this order.
  auto by_end = [](const void* a, const void* b) {
    return int_order(static_cast<const int*>(a) + 1, static_cast<const int*>(b) + 1);
  };
  KEVR_ARRAY* t = range_array({{1, 10}, {2, 30}}, 3);
  KEVR_ARRAY* s = range_array({{3, 20}, {9, 30}, {4, 40}}, 4);
  // The merge may replace the target, which would leave the fixture with a stale pointer to free.
  // The target lies below the source in the list, so both are taken off and put back afterwards.
  arrays.pop_back();
  arrays.pop_back();  // the target is re-created; the fixture frees the final one
  ASSERT_EQ(kevr_util_merge_arr_inpl(&t, s, by_end), 0) << err_msg;
  arrays.push_back(t);
  arrays.push_back(s);
  // Two and three elements share the key 30, which leaves four. The capacity grows from 3 to 5, so
  // there is still a slot behind them for the template.
  EXPECT_EQ(t->maxarr, 5);
  EXPECT_EQ(t->num, 4);
  auto* e = static_cast<int(*)[2]>(t->arr);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < t->num; ++i) got.emplace_back(e[i][0], e[i][1]);
  // At key 30 the target's begin date 2 stays and the source's 9 is dropped.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 10}, {3, 20}, {2, 30}, {4, 40}}));

  // No target: a copy of the source.
  KEVR_ARRAY* none = nullptr;
  // A pointer to a null array is accepted and filled in, whereas a null address for that pointer
  // is refused below.
  ASSERT_EQ(kevr_util_merge_arr_inpl(&none, s, by_end), 0);
  arrays.push_back(none);
  EXPECT_EQ(none->num, 3);
  EXPECT_EQ(none->maxarr, 4);

  EXPECT_EQ(kevr_util_merge_arr_inpl(nullptr, s, by_end), -1);
  EXPECT_TRUE(reported(9999, 1332));
  err_msg[0] = '\0';
  KEVR_ARRAY* other = int_array({1, 2});
  EXPECT_EQ(kevr_util_merge_arr_inpl(&other, s, by_end), -1);
  EXPECT_TRUE(reported(9999, 0)) << err_msg;
  // The refused target is neither changed nor re-created, so the pointer the fixture already holds
  // still serves to free it.
  EXPECT_EQ(elems(other), (std::vector<int>{1, 2}));
}

TEST_F(IndexTest, AltindexSortsPointersAndLeavesTheArray) {
  KEVR_ARRAY* a = int_array({5, 1, 3, 1});
  void* table[4] = {};
  // The comparator is given addresses of table entries, which are pointers themselves, so one more
  // dereference is needed to reach the ints.
  auto by_pointee = [](const void* x, const void* y) {
    return int_order(*static_cast<void* const*>(x), *static_cast<void* const*>(y));
  };
  EXPECT_EQ(kevr_util_altindex(a, table, by_pointee), 0);
  std::vector<int> seen;
  for (void* p : table) seen.push_back(*static_cast<int*>(p));
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 3, 5}));
  EXPECT_EQ(elems(a), (std::vector<int>{5, 1, 3, 1}));
  // Every entry points into the array.
  for (void* p : table) {
    // Four ints take up 16 bytes, so a valid entry has an offset of 0, 4, 8 or 12. The value check
    // alone would also accept pointers to copies.
    const auto off = static_cast<char*>(p) - static_cast<char*>(a->arr);
    EXPECT_TRUE(off >= 0 && off < 16 && off % 4 == 0);
  }
}

TEST_F(IndexTest, SortUniqueRemovesDuplicates) {
  struct Case {
    std::vector<int> in, out;
    int dups;
  } cases[] = {
      {{3, 1, 3, 2, 1}, {1, 2, 3}, 2},
      {{4, 4, 4, 4}, {4}, 3},
      {{2, 1}, {1, 2}, 0},
      {{7}, {7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    KEVR_ARRAY* a = int_array(c.in, 8);
    // The count starts at -1 so that an input without duplicates must actually store the 0.
    int dups = -1;
    EXPECT_EQ(kevr_util_sort_unq_arr(a, &dups, int_order, nullptr), 0);
    EXPECT_EQ(elems(a), c.out);
    EXPECT_EQ(dups, c.dups);
    EXPECT_EQ(static_cast<int*>(a->arr)[7], -1);  // the template stays
  }
  // An equality comparator of its own: values equal by tens.
  KEVR_ARRAY* a = int_array({31, 12, 35, 18, 40});
  int dups = 0;
  // This comparator decides equality only, and the order comes from the other one. Duplicates are
  // found between neighbours, so values it calls equal must end up side by side after the sort.
  auto tens = [](const void* x, const void* y) {
    return *static_cast<const int*>(x) / 10 - *static_cast<const int*>(y) / 10;
  };
  EXPECT_EQ(kevr_util_sort_unq_arr(a, &dups, int_order, tens), 0);
  // Sorted, the values are 12, 18, 31, 35, 40. From each run with equal tens the first stays, so
  // 18 and 35 are dropped and counted.
  EXPECT_EQ(elems(a), (std::vector<int>{12, 31, 40}));
  EXPECT_EQ(dups, 2);
  EXPECT_EQ(kevr_util_sort_unq_arr(nullptr, &dups, int_order, nullptr), -1);
  // The count was 2 from the call before, so even the refused call resets it.
  EXPECT_EQ(dups, 0);
  EXPECT_EQ(kevr_util_sort_unq_arr(a, &dups, nullptr, nullptr), -1);
  // Neither refusal leaves a report; the caller has just the return value to go by.
  EXPECT_TRUE(nothing_reported());
}

TEST_F(IndexTest, IndexEntriesOrderByFlagThenPosition) {
  // The first field is the flag and the last the position. Position 5 with flag 0 sorts before
  // position 1 with flag 1, so the flag outranks the position.
  KEVR_UNQ_ARRIDX_ELEM keep5{0, {}, 5}, keep2{0, {}, 2}, dup1{1, {}, 1}, dup1b{1, {}, 1};
  EXPECT_LT(kevr_cmp_unq_arridx_elem(&keep5, &dup1), 0);
  EXPECT_GT(kevr_cmp_unq_arridx_elem(&keep5, &keep2), 0);
  EXPECT_EQ(kevr_cmp_unq_arridx_elem(&dup1, &dup1b), 0);
  KEVR_UNQ_ARRIDX_ELEM big{255, {}, 0};
  // Read as a signed byte, 255 would be -1 and sort before 1.
  EXPECT_GT(kevr_cmp_unq_arridx_elem(&big, &dup1), 0);  // the flag compares unsigned
}

}  // namespace
}  // namespace edittest
