// Date-range deletion, one kind of event record at a time: names, delistings,
// distributions, shares, NASDAQ traits and groups.
#include "subsets_fixture.h"

namespace subtest {
namespace {

using DelrngEventsTest = SubsetTest;

// This sorts after every real yyyymmdd date, so the one value serves both as the end of a record
// that is still open and as the end of a cut with no upper limit. Several routines treat a cut
// ending here as a tail cut and not as an interior one.
constexpr int kOpen = 99999999;

// The defaulted comparison lets EXPECT_EQ compare whole vectors of spans, and the stream operator
// below lets googletest print the dates when they differ. That operator has to stay in the same
// namespace as Span to be found.
struct Span {
  int beg, end;
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Span& s) { return o << "[" << s.beg << ", " << s.end << "]"; }

// Reduces names to their dates, so the expected tables need no other name field and a mismatch
// shows just the ranges.
std::vector<Span> spans(const std::vector<KEVR_STK_NAME>& names) {
  std::vector<Span> out;
  for (const auto& n : names) out.push_back({n.namedt, n.nameenddt});
  return out;
}

// Mode 1 trims the front, mode 2 the tail, and mode 0 changes nothing; mode 3 is tried on a tail
// cut and on a full one. For [0, 19970101] in mode 1, the record ending 19941231 goes, the one
// holding 19970101 now begins there, and the last is untouched. The result is 1 while records are
// left and 0 once the array is empty.
TEST_F(DelrngEventsTest, NamesByMode) {
  const std::vector<KEVR_STK_NAME> three{name(19900101, 19941231), name(19950101, 19991231), name(20000101, 20201231)};
  struct Case {
    int beg, end, mode, rc;
    std::vector<Span> want;
  } cases[] = {
      {0, 19970101, 0, 1, {{19900101, 19941231}, {19950101, 19991231}, {20000101, 20201231}}},
      {0, 19970101, 1, 1, {{19970101, 19991231}, {20000101, 20201231}}},
      {0, 19970101, 2, 1, {{19900101, 19941231}, {19950101, 19991231}, {20000101, 20201231}}},
      {19970101, kOpen, 2, 1, {{19900101, 19941231}, {19950101, 19970101}}},
      {19970101, kOpen, 3, 1, {{19900101, 19941231}, {19950101, 19970101}}},
      {0, kOpen, 3, 0, {}},
      {0, kOpen, 1, 0, {}},  // every record removed from the front
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.beg << ", " << c.end << "] mode " << c.mode);
    // The routine edits the array in place, so each case needs its own copy of the three records.
    KEVR_ARRAY* a = array(KEVR_STK_NAME_NUM, three);
    EXPECT_EQ(kevr_stk_delrng_names(a, c.beg, c.end, c.mode), c.rc);
    EXPECT_EQ(spans(records<KEVR_STK_NAME>(a)), c.want);
  }
  // Each refusal below has one bad argument and the others valid: first the mode, then a begin
  // after the end, then the array's type. This way each report can be tied to one check.
  KEVR_ARRAY* a = array(KEVR_STK_NAME_NUM, three);
  EXPECT_EQ(kevr_stk_delrng_names(a, 0, 1, 4), -1);
  EXPECT_TRUE(reported(6465, 1703));
  EXPECT_EQ(kevr_stk_delrng_names(a, 2, 1, 1), -1);
  EXPECT_TRUE(reported(6464, 1700));
  // The records are still names; the array is just labelled as shares, which shows that the type
  // tag is what gets checked.
  EXPECT_EQ(kevr_stk_delrng_names(array(KEVR_STK_SHARE_NUM, three), 0, 1, 1), -1);
  EXPECT_TRUE(reported(6463, 1272));
}

// The replacement record takes the begin of the cut as its date: cutting [19950101, 19960101]
// removes the delisting of 19950630 and leaves code 100 dated 19950101, and a cut from 0 gives
// date 0. Both dates of the cut are exclusive here, so a delisting dated on its begin survives.
TEST_F(DelrngEventsTest, DelistingsInsideTheCutGiveWayToAnActiveRecord) {
  struct Case {
    int beg, end, rc;
    std::vector<int> dates, codes;
  } cases[] = {
      {19950101, 19960101, 1, {19950101}, {100}},
      {0, kOpen, 1, {0}, {100}},
      {19960101, 19970101, 1, {19950630}, {241}},
      {19950630, 19960101, 1, {19950630}, {241}},  // the ends of the cut stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.beg << ", " << c.end << "]");
    KEVR_ARRAY* a = array(KEVR_STK_DELIST_NUM, std::vector<KEVR_STK_DELIST>{delist(19950630, 241, 19950703)});
    EXPECT_EQ(kevr_stk_delrng_delists(a, c.beg, c.end), c.rc);
    auto r = records<KEVR_STK_DELIST>(a);
    // This must stop the test on a wrong size, because the lines below index the first record.
    ASSERT_EQ(r.size(), c.dates.size());
    EXPECT_EQ(r[0].dlstdt, c.dates[0]);
    EXPECT_EQ(r[0].dlstcd, c.codes[0]);
    // The active record must not inherit anything from the delisting it replaces, such as its next
    // date of 19950703; both returns go back to the missing value.
    if (c.codes[0] == 100) {
      EXPECT_EQ(r[0].nextdt, 0);
      EXPECT_EQ(r[0].dlret, -88.0f);
      EXPECT_EQ(r[0].dlretx, -88.0f);
    }
  }
  // With no delisting to begin with the result is 0, whereas the cases above return 1 because a
  // record remains.
  EXPECT_EQ(kevr_stk_delrng_delists(array(KEVR_STK_DELIST_NUM, std::vector<KEVR_STK_DELIST>{}), 0, kOpen), 0);
}

// With an open end, distributions after beg go unless the last delisting accounts for them; one
// dated on beg itself stays. For the drop, 19950710 lies after the delisting and no later than the
// next date 19950801, so it is kept; with a next date of 19950705 it goes. In the last case
// 19950101 is removed as well, and the later merger distribution goes with it.
TEST_F(DelrngEventsTest, DistributionsAfterTheDelistingItAccountsForStay) {
  const std::vector<KEVR_STK_DIST> dists{dist(19940101), dist(19950101), dist(19950710)};
  // The delisting is dated 19950630.
  struct Case {
    const char* what;
    // A nextdt of 0 sets no limit for the merger cases, as the first row shows.
    int dlstcd, nextdt, beg;
    std::vector<int> exdts;
  } cases[] = {
      {"a merger keeps the one after it", 241, 0, 19950101, {19940101, 19950101, 19950710}},
      {"an active security does not", 100, 0, 19950101, {19940101, 19950101}},
      {"a drop keeps it up to the next date", 560, 19950801, 19950101, {19940101, 19950101, 19950710}},
      {"a next date before the distribution does not", 560, 19950705, 19950101, {19940101, 19950101}},
      {"a merger's next date before the distribution does not", 241, 19950705, 19950101, {19940101, 19950101}},
      {"a kept one inside the removed run goes", 241, 0, 19941231, {19940101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<KEVR_STK_DELIST> last{delist(19950630, c.dlstcd, c.nextdt)};
    KEVR_ARRAY* a = array(KEVR_STK_DIST_NUM, dists);
    KEVR_ARRAY* dl = array(KEVR_STK_DELIST_NUM, last);
    EXPECT_EQ(kevr_stk_delrng_dists(a, dl, c.beg, kOpen), 1);
    std::vector<int> got;
    for (const auto& d : records<KEVR_STK_DIST>(a)) got.push_back(d.exdt);
    EXPECT_EQ(got, c.exdts);
  }
}

// The flag defaults to 1 so that inputs stand apart from records made by a split, which the
// routine gives flag 0.
KEVR_STK_SHARE share(int shrout, int beg, int end, int flg = 1) { return KEVR_STK_SHARE{shrout, beg, end, flg}; }

// Flattens records to rows of shares, begin, end and flag, which googletest can compare and print
// without operators on the library struct. The overloads further down do the same for traits and
// groups.
std::vector<std::vector<int>> table(const std::vector<KEVR_STK_SHARE>& s) {
  std::vector<std::vector<int>> out;
  for (const auto& x : s) out.push_back({x.shrout, x.shrsdt, x.shrsenddt, x.shrflg});
  return out;
}

// The dates of the cut stay with the data, so the zero record covers the days between them: a cut
// of [19950630, 19960630] gives a zero for 19950701 to 19960629. Where the edges already match
// record boundaries nothing is split, and the two inner observations merge into one zero with flag
// 1.
TEST_F(DelrngEventsTest, SharesSplitAtTheEdgesOfTheCut) {
  struct Case {
    const char* what;
    std::vector<KEVR_STK_SHARE> in;
    // With keep at 1 the zero record stays; with 0 it is absorbed by the observation before it,
    // whose end moves from 19950630 to 19960629.
    int beg, end, d, keep;
    std::vector<std::vector<int>> want;
  } cases[] = {
      {"one observation in three, the zero kept",
       {share(1000, 19900101, 19991231)}, 19950630, 19960630, 0, 1,
       {{1000, 19900101, 19950630, 1}, {0, 19950701, 19960629, 0}, {1000, 19960630, 19991231, 0}}},
      {"one observation in three, the zero absorbed",
       {share(1000, 19900101, 19991231)}, 19950630, 19960630, 0, 0,
       {{1000, 19900101, 19960629, 1}, {1000, 19960630, 19991231, 0}}},
      {"an open end splits nothing at the end",
       {share(100, 19900101, 19941231), share(200, 19950101, 19991231), share(300, 20000101, kOpen)},
       19960630, kOpen, 0, 1,
       {{100, 19900101, 19941231, 1}, {200, 19950101, 19960630, 1}}},
      {"a cut of the front",
       {share(100, 19900101, 19941231), share(200, 19950101, kOpen)}, 0, 19950101, 19950101, 1,
       {{200, 19950101, kOpen, 1}}},
      {"observations inside a run of the cut become one zero",
       {share(100, 19900101, 19911231), share(200, 19920101, 19931231), share(300, 19940101, 19951231),
        share(400, 19960101, 19971231)},
       19911231, 19960101, 0, 1,
       {{100, 19900101, 19911231, 1}, {0, 19920101, 19951231, 1}, {400, 19960101, 19971231, 1}}},
      {"nothing to cut after the last observation",
       {share(100, 19900101, 19941231)}, 20000101, 20001231, 0, 1, {{100, 19900101, 19941231, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KEVR_ARRAY* a = array(KEVR_STK_SHARE_NUM, c.in);
    EXPECT_EQ(kevr_stk_delrng_shares(a, c.beg, c.end, c.d, c.keep), 1) << err_msg;
    EXPECT_EQ(table(records<KEVR_STK_SHARE>(a)), c.want);
  }
  EXPECT_EQ(kevr_stk_delrng_shares(array(KEVR_STK_SHARE_NUM, std::vector<KEVR_STK_SHARE>{}), 0, 1, 0, 1), 0);
}

TEST_F(DelrngEventsTest, SharesRefusals) {
  // Cutting the middle out of this one observation makes three, so it takes two free slots.
  const std::vector<KEVR_STK_SHARE> one{share(1000, 19900101, 19991231)};
  // No free slot below the template for the first split, then for the second.
  struct Case {
    // room is the number of free slots after the records. With 0 the first split fails, and with 1
    // the first succeeds and the second fails, each with its own location code.
    int room, loc;
  } full[] = {{0, 6477}, {1, 6478}};
  for (const Case& c : full) {
    // Without this, a report left by the previous case could satisfy the check.
    clear_reports();
    EXPECT_EQ(kevr_stk_delrng_shares(array(KEVR_STK_SHARE_NUM, one, c.room), 19950630, 19960630, 0, 1), -1);
    EXPECT_TRUE(reported(c.loc, 1702)) << err_msg;
  }
  EXPECT_EQ(kevr_stk_delrng_shares(array(KEVR_STK_SHARE_NUM, one), 2, 1, 0, 1), -1);
  EXPECT_TRUE(reported(6475, 1700));
  // keep is a switch, so 2 is refused even though the dates are valid.
  EXPECT_EQ(kevr_stk_delrng_shares(array(KEVR_STK_SHARE_NUM, one), 1, 2, 0, 2), -1);
  EXPECT_TRUE(reported(6476, 1701));
}

KEVR_STK_NASDIN trait(int code, int beg, int end, int tier, int makers, int inx) {
  return KEVR_STK_NASDIN{code, beg, end, tier, makers, inx};
}
// Columns follow the argument order of trait(), so an expected row reads like the call that would
// build it.
std::vector<std::vector<int>> table(const std::vector<KEVR_STK_NASDIN>& s) {
  std::vector<std::vector<int>> out;
  for (const auto& x : s) out.push_back({x.nsd_num1, x.nsd_begdt, x.nsd_enddt, x.nsd_num2, x.nsd_num3, x.nsd_num4});
  return out;
}

// Unlike shares, an interior cut includes both its dates: [19950301, 19950331] ends the first part
// on 19950228 and starts the last on 19950401, so the neighbouring days need calendar arithmetic,
// not plain integer steps. A front cut instead lets the surviving record begin on the cut's end
// itself. An open tail does not shorten the record holding the cut's begin but extends it to the
// open end and drops the later ones.
TEST_F(DelrngEventsTest, NasdaqTraitsByKindOfCut) {
  const std::vector<KEVR_STK_NASDIN> two{trait(1, 19900101, 19941231, 2, 10, 1), trait(1, 19950101, kOpen, 3, 20, 2)};
  struct Case {
    const char* what;
    std::vector<KEVR_STK_NASDIN> in;
    int beg, end, rc;
    std::vector<std::vector<int>> want;
  } cases[] = {
      {"interior cut", two, 19930101, 19960101, 1,
       {{1, 19900101, 19921231, 2, 10, 1}, {0, 19930101, 19960101, 0, 0, 0}, {1, 19960102, kOpen, 3, 20, 2}}},
      {"interior cut within one record", {trait(4, 19900101, 19991231, 5, 7, 9)}, 19950301, 19950331, 1,
       {{4, 19900101, 19950228, 5, 7, 9}, {0, 19950301, 19950331, 0, 0, 0}, {4, 19950401, 19991231, 5, 7, 9}}},
      {"everything", two, 0, kOpen, 0, {}},
      {"nothing", two, kOpen, kOpen, 1, table(two)},
      {"the whole history", two, 19900101, kOpen, 1, {{1, 19900101, kOpen, 2, 10, 1}}},
      {"the front", two, 0, 19960101, 1, {{1, 19960101, kOpen, 3, 20, 2}}},
      {"the front, every record", {trait(1, 19900101, 19941231, 2, 10, 1)}, 0, 19960101, 0, {}},
      {"the open tail", two, 19920101, kOpen, 1, {{1, 19900101, kOpen, 2, 10, 1}}},
      {"the open tail after the last begin", two, 19960101, kOpen, 1, table(two)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KEVR_ARRAY* a = array(KEVR_STK_NASDIN_NUM, c.in);
    EXPECT_EQ(kevr_stk_delrng_nasdin(a, c.beg, c.end), c.rc) << err_msg;
    EXPECT_EQ(table(records<KEVR_STK_NASDIN>(a)), c.want);
  }
  // An interior cut that adds two records needs two free slots.
  KEVR_ARRAY* tight = array(KEVR_STK_NASDIN_NUM, std::vector<KEVR_STK_NASDIN>{trait(4, 19900101, 19991231, 5, 7, 9)}, 1);
  EXPECT_EQ(kevr_stk_delrng_nasdin(tight, 19950301, 19950331), -1);
  EXPECT_TRUE(reported(6473, 1702)) << err_msg;
  // The count is unchanged after the refusal, so no record was added before the lack of room was
  // found.
  EXPECT_EQ(tight->num, 1);
}

// The fourth field is fixed at 0 and the table below leaves it out, so a change to it would go
// unnoticed by these tests.
KEVR_STK_GROUP group(int beg, int end, int value) { return KEVR_STK_GROUP{beg, end, value, 0}; }
std::vector<std::vector<int>> table(const std::vector<KEVR_STK_GROUP>& s) {
  std::vector<std::vector<int>> out;
  for (const auto& x : s) out.push_back({x.grp_begdt, x.grp_enddt, x.grp_num1});
  return out;
}

TEST_F(DelrngEventsTest, GroupsCutOnlyWhenTheyBeginInsideTheCut) {
  KEVR_ARRAY* inside = array(KEVR_STK_GROUP_NUM, std::vector<KEVR_STK_GROUP>{
      group(19950101, 19961231, 5), group(19970101, 19981231, 6), group(19990101, kOpen, 7)});
  KEVR_ARRAY* before = array(KEVR_STK_GROUP_NUM, std::vector<KEVR_STK_GROUP>{group(19900101, kOpen, 3)});
  KEVR_ARRAY* empty = array(KEVR_STK_GROUP_NUM, std::vector<KEVR_STK_GROUP>{});
  // The empty and null entries sit beside real arrays to show that they are passed over and don't
  // spoil the result of 1.
  KEVR_ARRAY* list[] = {inside, before, empty, nullptr};
  EXPECT_EQ(kevr_stk_delrng_groups(list, 4, 19950101, 19980101), 1) << err_msg;
  // The record at beg ends there; a marker record with value 0 covers the
  // cut; the record reaching past the cut begins at its end.
  EXPECT_EQ(table(records<KEVR_STK_GROUP>(inside)),
            (std::vector<std::vector<int>>{{19950101, 19950101, 5}, {19950101, 19980101, 0}, {19980101, 19981231, 6},
                                           {19990101, kOpen, 7}}));
  // An array beginning before the cut only has its last record shortened.
  EXPECT_EQ(table(records<KEVR_STK_GROUP>(before)), (std::vector<std::vector<int>>{{19900101, 19950101, 3}}));

  // With no records in any array of the list the result is 0, not an error.
  KEVR_ARRAY* only_empty[] = {empty};
  EXPECT_EQ(kevr_stk_delrng_groups(only_empty, 1, 0, kOpen), 0);
  EXPECT_EQ(kevr_stk_delrng_groups(list, 4, 2, 1), -1);
  EXPECT_TRUE(reported(6479, 1700));

  // The same records as in the first array, but with no free slot: three records become four
  // there, so the marker has nowhere to go.
  KEVR_ARRAY* full = array(KEVR_STK_GROUP_NUM, std::vector<KEVR_STK_GROUP>{
      group(19950101, 19961231, 5), group(19970101, 19981231, 6), group(19990101, kOpen, 7)}, 0);
  KEVR_ARRAY* one[] = {full};
  EXPECT_EQ(kevr_stk_delrng_groups(one, 1, 19950101, 19980101), -1);
  EXPECT_TRUE(reported(6481, 1702)) << err_msg;
}

TEST_F(DelrngEventsTest, GroupRecordsMeetingTheCutKeepTheirShape) {
  // Cuts of [20200110, 20200120]. In an array whose first record begins
  // before the cut only the last record is cut: one beginning inside the cut
  // begins at its end, one wholly inside goes. In an array whose first record
  // begins inside the cut, a record holding the whole cut is split around
  // the marker record.
  struct Case {
    const char* what;
    std::vector<KEVR_STK_GROUP> in;
    std::vector<std::vector<int>> want;
  } cases[] = {
      {"reaching past the cut",
       {group(20200101, 20200115, 5), group(20200116, kOpen, 6)},
       {{20200101, 20200115, 5}, {20200120, kOpen, 6}}},
      {"wholly inside, then the record holding the cut's start",
       {group(20200101, 20200115, 5), group(20200116, 20200118, 6)},
       {{20200101, 20200110, 5}}},
      {"holding the whole cut, last", {group(20200101, kOpen, 6)}, {{20200101, 20200110, 6}}},
      {"ending inside the cut", {group(20200101, 20200115, 6)}, {{20200101, 20200110, 6}}},
      {"before the cut", {group(20191201, 20191231, 6)}, {{20191201, 20191231, 6}}},
      {"beginning on the cut's start and holding the whole cut",
       {group(20200110, 20200131, 5), group(20200201, kOpen, 6)},
       {{20200110, 20200110, 5}, {20200110, 20200120, 0}, {20200120, 20200131, 5}, {20200201, kOpen, 6}}},
  };
  // In the first case 20200101 to 20200115 overlaps the cut yet stays whole, because the last
  // record survives it. In the second the last record is removed, so the one before becomes last
  // and is shortened to 20200110.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KEVR_ARRAY* a = array(KEVR_STK_GROUP_NUM, c.in);
    KEVR_ARRAY* list[] = {a};
    EXPECT_EQ(kevr_stk_delrng_groups(list, 1, 20200110, 20200120), 1) << err_msg;
    EXPECT_EQ(table(records<KEVR_STK_GROUP>(a)), c.want);
  }
  // The split needs two free slots.
  const std::vector<KEVR_STK_GROUP> two{group(20200110, 20200131, 5), group(20200201, kOpen, 6)};
  KEVR_ARRAY* tight = array(KEVR_STK_GROUP_NUM, two, 1);
  KEVR_ARRAY* one[] = {tight};
  EXPECT_EQ(kevr_stk_delrng_groups(one, 1, 20200110, 20200120), -1);
  EXPECT_TRUE(reported(6481, 1702)) << err_msg;
  // Comparing the full rows, not just the count, shows that the refused split left the first
  // record's end at 20200131.
  EXPECT_EQ(table(records<KEVR_STK_GROUP>(tight)), table(two));
}

// Every cut of a history with gaps, from every date to every later one: the
// names (each mode), NASDAQ traits and groups left all begin on or before
// their end.
TEST_F(DelrngEventsTest, NoCutLeavesARecordEndingBeforeItBegins) {
  // Holds the edges of several records, dates inside them, and dates before and after them all.
  // The 14 dates give 105 cuts, counting those that begin and end on the same date.
  const int dates[] = {0,        19891231, 19900101, 19900615, 19941231, 19950101, 19950315,
                       19960101, 19961231, 19970615, 19991231, 20000101, 20050101, kOpen};
  const std::vector<KEVR_STK_NAME> names{name(19900101, 19941231), name(19950101, 19961231), name(19970101, 19991231)};
  const std::vector<KEVR_STK_NASDIN> traits{trait(1, 19900101, 19941231, 2, 10, 1), trait(1, 19950101, 19961231, 3, 20, 2),
                                            trait(1, 19970101, kOpen, 3, 20, 2)};
  const std::vector<KEVR_STK_GROUP> groups{group(19900101, 19941231, 5), group(19950101, 19961231, 6),
                                           group(19970101, kOpen, 7)};
  // Takes the date fields as functions because the three record types name them differently. A
  // record of a single day passes, and so does an empty array, which a full cut may leave.
  auto shaped = [](const auto& recs, auto beg_of, auto end_of) {
    for (const auto& r : recs)
      if (end_of(r) < beg_of(r)) return false;
    return true;
  };
  for (int b : dates) {
    for (int e : dates) {
      // A reversed pair would be refused with -1 and fail the assertions below; equal dates are
      // kept as a valid cut.
      if (e < b) continue;
      SCOPED_TRACE(testing::Message() << "[" << b << ", " << e << "]");
      // Mode 0 is left out because it doesn't touch the names.
      for (int mode = 1; mode <= 3; ++mode) {
        KEVR_ARRAY* a = array(KEVR_STK_NAME_NUM, names);
        // 0 is a valid result here, since some cuts remove every name.
        ASSERT_GE(kevr_stk_delrng_names(a, b, e, mode), 0) << err_msg;
        EXPECT_TRUE(shaped(records<KEVR_STK_NAME>(a), [](auto& r) { return r.namedt; },
                           [](auto& r) { return r.nameenddt; }))
            << "names, mode " << mode;
      }
      KEVR_ARRAY* t = array(KEVR_STK_NASDIN_NUM, traits);
      ASSERT_GE(kevr_stk_delrng_nasdin(t, b, e), 0) << err_msg;
      EXPECT_TRUE(shaped(records<KEVR_STK_NASDIN>(t), [](auto& r) { return r.nsd_begdt; },
                         [](auto& r) { return r.nsd_enddt; }))
          << "NASDAQ traits";
      // Two arrays: one whose first record begins in some cuts, one that
      // begins before every cut but the first.
      KEVR_ARRAY* g = array(KEVR_STK_GROUP_NUM, groups);
      KEVR_ARRAY* g2 = array(KEVR_STK_GROUP_NUM, std::vector<KEVR_STK_GROUP>(groups.begin() + 1, groups.end()));
      KEVR_ARRAY* list[] = {g, g2};
      // Passing both arrays together runs both group rules in one call: for [19900615, 20050101]
      // the first array begins before the cut and the second, from 19950101, inside it.
      ASSERT_GE(kevr_stk_delrng_groups(list, 2, b, e), 0) << err_msg;
      for (KEVR_ARRAY* x : list)
        EXPECT_TRUE(shaped(records<KEVR_STK_GROUP>(x), [](auto& r) { return r.grp_begdt; },
                           [](auto& r) { return r.grp_enddt; }))
            << "groups";
    }
  }
}

}  // namespace
}  // namespace subtest
