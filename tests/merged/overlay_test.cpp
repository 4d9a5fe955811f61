// Overlays: the in-place merge of sorted arrays, array copy, series overlay,
// row overlays, the security overlay's slot walk and the guards that keep
// every index inside the target's tables.
#include <string>

#include "zmb_fixture.h"

namespace zmbtest {
namespace {

// Calls the overlay functions directly on arrays, series and rows built in memory, then checks
// what the target holds; no set is opened here. A test builds a target and a source, overlays the
// second onto the first, and reads the target back, since the merge happens in place. The security
// tests add a helper that ties a descriptor's records to the history arrays of the matching
// security part. Array capacity is a shared theme: a target of capacity n takes at most n - 1
// rows.
class OverlayTest : public ZmbTest {};

struct MergeCase {
  const char* name;
  // Rows the target array has room for. One slot stays unused: capacity 5 ends with 4 rows,
  // capacity 3 with 2.
  int capacity;
  // Rows are {key, tag}, and each list is in ascending key order, as the merge expects of both
  // sides.
  std::vector<KeyRow> target, source, expect;
  // The size of the full merge, also when fewer rows fit. In "largest source rows dropped" 2 + 3
  // distinct keys give 5, but only 4 rows are stored; a result above the target's `num` tells the
  // caller that rows were lost. Target rows are not pushed out: with two free places the source's
  // 1 and 3 go in and 5 is dropped.
  int result;
};

TEST_F(OverlayTest, MergeOfSortedArrays) {
  // Target rows carry tag 1, source rows tag 2: a key in both keeps the source's.
  const MergeCase cases[] = {
      {"interleaved", 10, {{1, 1}, {3, 1}, {5, 1}}, {{3, 2}, {4, 2}}, {{1, 1}, {3, 2}, {4, 2}, {5, 1}}, 4},
      {"all keys shared", 10, {{3, 1}, {5, 1}}, {{3, 2}, {5, 2}}, {{3, 2}, {5, 2}}, 2},
      {"source before target", 10, {{1, 1}, {3, 1}}, {{0, 2}, {3, 2}}, {{0, 2}, {1, 1}, {3, 2}}, 3},
      {"empty target takes capacity - 1", 3, {}, {{1, 2}, {2, 2}, {3, 2}}, {{1, 2}, {2, 2}}, 3},
      {"no spare slot", 4, {{1, 1}, {2, 1}, {3, 1}}, {{0, 2}}, {{1, 1}, {2, 1}, {3, 1}}, 4},
      {"largest source rows dropped", 5, {{2, 1}, {4, 1}}, {{1, 2}, {3, 2}, {5, 2}}, {{1, 2}, {2, 1}, {3, 2}, {4, 1}}, 5},
      {"empty source", 5, {{2, 1}}, {}, {{2, 1}}, 1},
  };
  for (const MergeCase& c : cases) {
    KEVR_ARRAY* t = array(310, c.capacity, 8);
    // The source always has room to spare, so only the target's capacity limits the merge.
    KEVR_ARRAY* s = array(310, 10, 8);
    for (size_t i = 0; i < c.target.size(); ++i) static_cast<KeyRow*>(t->arr)[i] = c.target[i];
    t->num = int(c.target.size());
    for (size_t i = 0; i < c.source.size(); ++i) static_cast<KeyRow*>(s->arr)[i] = c.source[i];
    s->num = int(c.source.size());
    EXPECT_EQ(kevr_zmb_overlay_array(t, s, kevr_cmp_zmb_comphist), c.result) << c.name;
    EXPECT_EQ(rows_of(t), c.expect) << c.name;
  }
}

// The target's rows are 8 bytes wide and the source's 16, so copying them would misplace every
// field.
TEST_F(OverlayTest, MergeOfRowsOfAnotherWidthTakesNothing) {
  KEVR_ARRAY* t = key_rows(10, {{1, 1}});
  KEVR_ARRAY* s = array(310, 10, 16);
  s->num = 2;
  // 1 target row + 2 source rows: the count covers the rows refused, as it does on overflow.
  EXPECT_EQ(kevr_zmb_overlay_array(t, s, kevr_cmp_zmb_comphist), 3);
  EXPECT_EQ(t->num, 1);
  EXPECT_EQ(kevr_zmb_overlay_array(nullptr, s, kevr_cmp_zmb_comphist), 0);
}

TEST_F(OverlayTest, SeriesOverlayFillsTheGapAndRefusesASourcePastTheCapacity) {
  KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 12);
  KEVR_TIMESERIES* s = series(KEVR_ELEM_DOUBLE, 8, 20);
  // Element 0 holds the series' missing value, which the overlay writes into periods neither
  // series covers.
  at<double>(t, 0) = -99.0;
  for (int p = 6; p <= 9; ++p) at<double>(t, p) = 10.0 + p;
  t->beg = 6;
  t->end = 9;
  for (int p = 1; p <= 3; ++p) at<double>(s, p) = p;
  s->beg = 1;
  s->end = 3;
  kevr_zmb_overlay_ts(t, s);
  EXPECT_EQ(t->beg, 1);
  EXPECT_EQ(t->end, 9);
  EXPECT_EQ(at<double>(t, 2), 2.0);
  // Source 1..3 and target 6..9 join to 1..9, so periods 4 and 5 are the gap.
  EXPECT_EQ(at<double>(t, 4), -99.0);
  EXPECT_EQ(at<double>(t, 5), -99.0);
  EXPECT_EQ(at<double>(t, 6), 16.0);

  // Period 10 follows the target's end of 9 directly, so no gap is involved and only the capacity
  // can refuse it. The end stays 9: not even 10 to 12, which would fit, are taken.
  s->beg = 10;
  s->end = 13;  // period 13 lies past the target's 13 elements
  kevr_zmb_overlay_ts(t, s);
  EXPECT_EQ(t->end, 9);
}

TEST_F(OverlayTest, CompanyRowKeepsWhatTheSourceLeavesEmpty) {
  // Raw zeroed buffers let the test set fields by byte offset; whatever is not set in `s` counts
  // as empty, a 0 number or an empty string.
  std::vector<char> t(3200, 0), s(3200, 0);
  const int32_t tid = 7, sid = 9;
  std::memcpy(t.data(), &tid, 4);
  std::memcpy(t.data() + 4, &tid, 4);
  std::memcpy(s.data() + 4, &sid, 4);
  std::strcpy(t.data() + 32, "TARGET NAME");
  std::strcpy(t.data() + 2444, "kept text");
  std::strcpy(s.data() + 2444, "new text");
  kevr_zmb_overlay_zmb_company(reinterpret_cast<KEVR_ZMB_COMPANY*>(t.data()), reinterpret_cast<KEVR_ZMB_COMPANY*>(s.data()));
  int32_t v;
  std::memcpy(&v, t.data(), 4);
  EXPECT_EQ(v, 7);  // source 0: the target's value stays
  std::memcpy(&v, t.data() + 4, 4);
  EXPECT_EQ(v, 9);
  EXPECT_STREQ(t.data() + 32, "TARGET NAME");
  EXPECT_STREQ(t.data() + 2444, "new text");
}

// A descriptor with `n` security records of the given sequence numbers and a
// security part of `maxsec` slots, each with a sechist array.
struct Securities {
  KEVR_ZMB_DESCRIP d{};
  KEVR_ZMB_SEC s{};
  // Owns the pointer table that `s.sechist_arr` points into, so it must not grow, nor the struct
  // be copied, once make() has run.
  std::vector<KEVR_ARRAY*> hist;
};

class SecurityOverlayTest : public OverlayTest {
 protected:
  // Records fill the list from slot 0 in the order given, whatever their numbers, while histories
  // are indexed by sequence number - 1.
  void make(Securities* x, std::initializer_list<int32_t> seqs, int maxsec) {
    x->d.seclist_arr = array(KEVR_ZMB_SECURITY_NUM, 8, KEVR_ZMB_SECURITY_SIZE);
    int i = 0;
    for (int32_t q : seqs) {
      KEVR_ZMB_SECURITY& rec = static_cast<KEVR_ZMB_SECURITY*>(x->d.seclist_arr->arr)[i++];
      rec.iidseq = q;
      std::snprintf(rec.iid, sizeof rec.iid, "%02d", q);
    }
    x->d.seclist_arr->num = i;
    x->s.maxsec = maxsec;
    for (int j = 0; j < maxsec; ++j) x->hist.push_back(key_rows(10, {}));
    // Taken after the last push_back, because growth moves the table.
    x->s.sechist_arr = x->hist.empty() ? nullptr : x->hist.data();
  }
  static int32_t seq_at(const Securities& x, int i) {
    return static_cast<const KEVR_ZMB_SECURITY*>(x.d.seclist_arr->arr)[i].iidseq;
  }
};

TEST_F(SecurityOverlayTest, RecordsGoToTheirOwnOrAFreeSlotAndTheirHistoriesMerge) {
  Securities t, s;
  make(&t, {1}, 2);
  make(&s, {1, 2}, 2);
  // Index 1 is the history of sequence number 2.
  put_rows(s.hist[1], {{19990101, 2}});
  // Record 1 finds its own slot; record 2 has none and takes the free slot behind it.
  kevr_zmb_overlay_security(&t.s, &s.s, &t.d, &s.d);
  EXPECT_EQ(t.d.seclist_arr->num, 2);
  EXPECT_EQ(seq_at(t, 0), 1);
  EXPECT_EQ(seq_at(t, 1), 2);
  EXPECT_EQ(rows_of(t.hist[1]), (std::vector<KeyRow>{{19990101, 2}}));
}

TEST_F(SecurityOverlayTest, StopsWhenNoSlotIsLeftBeforeMaxsec) {
  Securities t, s;
  // The only slot is held by 5, so the source's record 1 finds neither its own slot nor a free
  // one.
  make(&t, {5}, 1);
  make(&s, {1}, 1);
  KEVR_TIMESERIES* ts = series(KEVR_ELEM_DOUBLE, 8, 10);
  KEVR_TIMESERIES* ss = series(KEVR_ELEM_DOUBLE, 8, 10);
  // A source range of 3..3 would move the empty target's end to 3, so an end of 0 shows that the
  // series step was not reached.
  ss->beg = ss->end = 3;
  KEVR_TIMESERIES* ttab[] = {ts};
  KEVR_TIMESERIES* stab[] = {ss};
  t.s.item_ts = ttab;
  t.s.num_item = 1;
  s.s.item_ts = stab;
  s.s.num_item = 1;
  kevr_zmb_overlay_security(&t.s, &s.s, &t.d, &s.d);
  EXPECT_EQ(seq_at(t, 0), 5);
  EXPECT_EQ(ts->end, 0);  // the series are not overlaid either
}

TEST_F(SecurityOverlayTest, SequenceNumberBeyondEitherPartsSlotsMergesNoHistory) {
  Securities t, s;
  make(&t, {}, 3);
  make(&s, {3}, 1);  // the source has one slot only: its record 3 has no history slot
  kevr_zmb_overlay_security(&t.s, &s.s, &t.d, &s.d);
  // The record goes to the first free slot, 0, not to the index its number gives. Its history
  // index would be 3 - 1 = 2, which the target has but the source's table of one does not.
  EXPECT_EQ(seq_at(t, 0), 3);
  for (KEVR_ARRAY* h : t.hist) EXPECT_EQ(h->num, 0);
}

TEST_F(OverlayTest, InfoMergesNoMoreHgicArraysThanTheTargetHolds) {
  KEVR_ZMB_INFO t{}, s{};
  // The table has a single entry, so merging the source's second or third array would index past
  // it.
  KEVR_ARRAY* th[] = {key_rows(10, {{1, 1}})};
  KEVR_ARRAY* sh[] = {key_rows(10, {{2, 2}}), key_rows(10, {{3, 2}}), key_rows(10, {{4, 2}})};
  t.hgic_arr = th;
  t.num_hgic = 1;
  s.hgic_arr = sh;
  s.num_hgic = 3;
  s.zmbid = 12;
  kevr_zmb_overlay_info(&t, &s);
  EXPECT_EQ(t.zmbid, 12);
  EXPECT_EQ(t.num_hgic, 1);
  EXPECT_EQ(rows_of(th[0]), (std::vector<KeyRow>{{1, 1}, {2, 2}}));
}

TEST_F(OverlayTest, WholeStructureNeedsASourceThatWasRead) {
  KEVR_ZMB t{}, s{};
  t.loaded = s.loaded = ZMB_DESCRIP;
  t.zmbid = 1;
  s.zmbid = 2;
  s.descrip.zmbid = 2;
  // Both sides have the descriptor loaded, but the source's `wanted` is still 0, so not even the
  // id is taken over.
  kevr_zmb_overlay_zmb(&t, &s);
  EXPECT_EQ(t.zmbid, 1);
  EXPECT_EQ(t.descrip.zmbid, 0);
  s.wanted = ZMB_DESCRIP;
  kevr_zmb_overlay_zmb(&t, &s);
  EXPECT_EQ(t.zmbid, 2);
  EXPECT_EQ(t.descrip.zmbid, 2);
}

TEST_F(OverlayTest, OverflowIsAnnouncedOnStandardOutput) {
  KEVR_ZMB_DESCRIP t{}, s{};
  t.zmbid = 0;
  s.zmbid = 44;
  // Capacity 2 leaves one usable slot for three links.
  t.link_arr = array(305, 2, 32);
  s.link_arr = array(305, 4, 32);
  s.link_arr->num = 3;
  // Different dates keep the three links distinct, so they count as 3 items.
  for (int i = 0; i < 3; ++i) static_cast<KEVR_ZMB_LINK*>(s.link_arr->arr)[i].linkdt = 19900101 + i;
  testing::internal::CaptureStdout();
  kevr_zmb_overlay_descriptor(&t, &s);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "zmbid 44 LINK array not large enough: 3 items, 1 copied\n");
  EXPECT_EQ(t.link_arr->num, 1);
}

}  // namespace
}  // namespace zmbtest
