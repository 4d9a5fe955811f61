// Splitting and flagging used links: which company supplies each stretch of
// link dates (mode 0) and of annual and quarterly fiscal ranges (modes 1, 2).
#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "qtn_fixture.h"

namespace {

using namespace qtn_testing;

// Runs kevr_qtn_linkused_splitnflag on hand-made records and compares the rows it writes, order
// included. The rows carry flag 1 for a range the company supplies, 0 for one it loses to another
// company, and -1 for a link that does not qualify.
class QtnSplit : public QtnObjects {
 protected:
  // The result of one call on fresh arrays of `cap` slots, which are freed.
  std::vector<LU> split(const std::vector<LU>& in, int key, int keytype, int overlap, int mode, int cap = 40) {
    KEVR_ARRAY* src = nullptr;
    KEVR_ARRAY* dst = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&src, KEVR_QTN_LINKUSED_NUM, 0, cap, int(sizeof(LU)), nullptr), 0);
    EXPECT_EQ(kevr_obj_init_arr(&dst, KEVR_QTN_LINKUSED_NUM, 0, cap, int(sizeof(LU)), nullptr), 0);
    // The copy writes straight into the array's storage without a bounds check, so cap must be at
    // least the number of input records; num has to be set by hand afterwards. The destination
    // needs more room than that, because one record can come back as several pieces.
    std::copy(in.begin(), in.end(), static_cast<LU*>(src->arr));
    src->num = int(in.size());
    // A fatal assertion cannot be used in a function that returns a value, so a failed call is
    // recorded and the rows are still collected.
    EXPECT_EQ(kevr_qtn_linkused_splitnflag(src, dst, &key, keytype, overlap, mode), 0) << err_msg;
    std::vector<LU> out = rows_of(dst);
    kevr_obj_free_arr(&src, 0);
    kevr_obj_free_arr(&dst, 0);
    return out;
  }
  // A used record with annual fiscal range s..e (and the link range carrying
  // the priority).
  static LU fiscal(int gvkey, int linkdt, int linkenddt, int s, int e, int flag = 1) {
    LU u = used_link(gvkey, linkdt, linkenddt);
    u.afylinkdt = s;
    u.afylinkenddt = e;
    // Marker values, not dates: AnnualPassLeavesTheQuarterlyFields relies on finding 1 and 2 again
    // where it sets nothing else.
    u.qfylinkdt = 1;
    u.qfylinkenddt = 2;
    // The fiscal passes take what is used from this flag, set by an earlier mode 0 pass in the
    // random test; that is why the tests below can pass key 0.
    u.flag = flag;
    return u;
  }
};

struct Range {
  int gvkey, beg, end, flag;
  bool operator==(const Range&) const = default;
};
std::vector<Range> link_ranges(const std::vector<LU>& rows) {
  std::vector<Range> r;
  for (const LU& u : rows) r.push_back({u.gvkey, u.linkdt, u.linkenddt, u.flag});
  return r;
}
std::vector<Range> annual_ranges(const std::vector<LU>& rows) {
  std::vector<Range> r;
  for (const LU& u : rows) r.push_back({u.gvkey, u.afylinkdt, u.afylinkenddt, u.flag});
  return r;
}

TEST_F(QtnSplit, LinkDatesUnderEachOverlapRule) {
  // The shared stretch is 19950101 to 20001231. The loser's part of it is not dropped but comes
  // back as a row of its own with flag 0, so two records become three rows under either rule.
  const std::vector<LU> two = {used_link(1, 19900101, 20001231), used_link(2, 19950101, 20051231)};
  // Overlap flag 0: the earlier start keeps its range, the later one keeps
  // what lies after it.
  EXPECT_EQ(link_ranges(split(two, 10001, KEVR_QTN_SCD_PERMNO, 0, 0)),
            (std::vector<Range>{{1, 19900101, 20001231, 1}, {2, 19950101, 20001231, 0}, {2, 20010101, 20051231, 1}}));
  // Overlap flag 1: the later end keeps its range, the earlier one what lies
  // before it.
  EXPECT_EQ(link_ranges(split(two, 10001, KEVR_QTN_SCD_PERMNO, 1, 0)),
            (std::vector<Range>{{2, 19950101, 20051231, 1}, {1, 19900101, 19941231, 1}, {1, 19950101, 20001231, 0}}));
}

TEST_F(QtnSplit, LinksMeetingOnOneDayBothKeepIt) {
  // Sharing only 19951231 is no overlap here: neither range is trimmed and no row with flag 0
  // appears.
  const auto out = split({used_link(1, 19900101, 19951231), used_link(2, 19951231, 20001231)}, 10001,
                         KEVR_QTN_SCD_PERMNO, 0, 0);
  EXPECT_EQ(link_ranges(out), (std::vector<Range>{{1, 19900101, 19951231, 1}, {2, 19951231, 20001231, 1}}));
}

TEST_F(QtnSplit, LinksOfOneStartAreOrderedByTheirEnds) {
  // Same start under overlap flag 0: the call applies the later-end rule.
  const auto out = split({used_link(1, 19900101, 19951231), used_link(2, 19900101, 20001231)}, 10001,
                         KEVR_QTN_SCD_PERMNO, 0, 0);
  // Company 1 lies wholly inside the range of company 2, so nothing is left to keep and it returns
  // as a single unsplit row with flag 0.
  EXPECT_EQ(link_ranges(out), (std::vector<Range>{{2, 19900101, 20001231, 1}, {1, 19900101, 19951231, 0}}));
}

TEST_F(QtnSplit, LinkTypesAndKeysDecideWhatQualifies) {
  struct Case {
    const char* what;
    LU link;
    int key, keytype, flag;
  };
  // The dates 1 and 2 are placeholders, since a lone record has nothing to overlap with. The two
  // LC rows hold the same link: its PERMNO 10002 fails key 10001, while its PERMCO 20001 matches.
  // The LSX row shows that the type is compared whole, not by its first two letters.
  const Case cases[] = {
      {"LS for a PERMNO key", used_link(1, 1, 2, 10001, 20001, "LS"), 10001, KEVR_QTN_SCD_PERMNO, 1},
      {"LS for a PERMCO key", used_link(1, 1, 2, 10001, 20001, "LS"), 20001, KEVR_QTN_SCD_PERMCO, -1},
      {"LX for a PERMNO key", used_link(1, 1, 2, 10001, 20001, "LX"), 10001, KEVR_QTN_SCD_PERMNO, -1},
      {"LN for a PERMCO key", used_link(1, 1, 2, 10001, 20001, "LN"), 20001, KEVR_QTN_SCD_PERMCO, -1},
      {"LC of another PERMNO", used_link(1, 1, 2, 10002, 20001, "LC"), 10001, KEVR_QTN_SCD_PERMNO, -1},
      {"LC of the PERMCO", used_link(1, 1, 2, 10002, 20001, "LC"), 20001, KEVR_QTN_SCD_PERMCO, 1},
      {"a longer type is not LS", used_link(1, 1, 2, 10001, 20001, "LSX"), 20001, KEVR_QTN_SCD_PERMCO, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = split({c.link}, c.key, c.keytype, 0, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flag, c.flag);
  }
}

TEST_F(QtnSplit, WithoutUsedLinksEveryRecordIsExcludedAndSorted) {
  // The fourth argument is the PERMNO, so 1 and 2 both miss key 10001.
  const auto out = split({used_link(1, 19950101, 19991231, 1), used_link(2, 19900101, 19941231, 2)}, 10001,
                         KEVR_QTN_SCD_PERMNO, 0, 0);
  EXPECT_EQ(link_ranges(out), (std::vector<Range>{{2, 19900101, 19941231, -1}, {1, 19950101, 19991231, -1}}));
}

TEST_F(QtnSplit, ArgumentsAreCheckedBeforeAnythingChanges) {
  KEVR_ARRAY* src = used_links(5, {used_link(1, 1, 2)});
  KEVR_ARRAY* dst = used_links(5);
  const int key = 10001;
  struct Case {
    int keytype, overlap, mode;
  };
  for (const Case& c : {Case{8, 0, 4}, Case{8, 2, 0}, Case{3, 0, 0}}) {
    // Without this, the report left by one case would satisfy the check of the next.
    clear_reports();
    EXPECT_EQ(kevr_qtn_linkused_splitnflag(src, dst, &key, c.keytype, c.overlap, c.mode), -1);
    EXPECT_TRUE(reported(1070, 1003));
    EXPECT_EQ(dst->num, 0);
  }
}

TEST_F(QtnSplit, FiscalPassWithOneUsedRecordOnlySorts) {
  const auto out = split({fiscal(1, 19950101, 19991231, 19951231, 19991231),
                          fiscal(2, 19900101, 19941231, 19901231, 19941231, -1)},
                         0, KEVR_QTN_SCD_PERMNO, 0, 1);
  EXPECT_EQ(annual_ranges(out), (std::vector<Range>{{2, 19901231, 19941231, -1}, {1, 19951231, 19991231, 1}}));
}

TEST_F(QtnSplit, FiscalPassGivesAnEqualRangeToTheEarlierLink) {
  // The annual ranges are identical, so the link starts decide: 19900101 comes before 19920101,
  // and company 2 loses its whole range.
  const auto out = split({fiscal(1, 19900101, 19991231, 19951231, 19991231),
                          fiscal(2, 19920101, 19991231, 19951231, 19991231)},
                         0, KEVR_QTN_SCD_PERMNO, 0, 1);
  EXPECT_EQ(annual_ranges(out), (std::vector<Range>{{1, 19951231, 19991231, 1}, {2, 19951231, 19991231, 0}}));
}

TEST_F(QtnSplit, FiscalRangesMeetingOnOneDay) {
  // Overlap flag 0: the earlier-starting range ends on the first day of the
  // other, which stays whole.
  auto out = split({fiscal(1, 19900101, 19991231, 19901231, 19951231),
                    fiscal(2, 19920101, 19991231, 19951231, 19991231)},
                   0, KEVR_QTN_SCD_PERMNO, 0, 1);
  EXPECT_EQ(annual_ranges(out), (std::vector<Range>{{2, 19951231, 19991231, 1}, {1, 19901231, 19951231, 1}}));
  // Overlap flag 1: the later-ending range starts on the last day of the
  // other, which loses that day.
  out = split({fiscal(1, 19900101, 19991231, 19951231, 19991231), fiscal(2, 19900101, 19951231, 19901231, 19951231)},
              0, KEVR_QTN_SCD_PERMNO, 1, 1);
  // The lost day stays visible as a one-day row with flag 0, so the two rows of company 2 still
  // add up to its input range.
  EXPECT_EQ(annual_ranges(out), (std::vector<Range>{{2, 19901231, 19951230, 1}, {1, 19951231, 19991231, 1},
                                                    {2, 19951231, 19951231, 0}}));
}

TEST_F(QtnSplit, AnnualPassLeavesTheQuarterlyFields) {
  LU a = fiscal(1, 19900101, 19991231, 19901231, 19991231), b = fiscal(2, 19950101, 20051231, 19951231, 20051231);
  a.qfylinkdt = 111;
  b.qfylinkenddt = 222;
  const auto out = split({a, b}, 0, KEVR_QTN_SCD_PERMNO, 0, 1);
  // Company 2 is cut at the end of company 1, 19991231, which gives it a lost and a kept piece.
  // Both pieces must carry the quarterly fields of the record they were cut from.
  ASSERT_EQ(out.size(), 3u);
  for (const LU& u : out) {
    EXPECT_EQ(u.qfylinkdt, u.gvkey == 1 ? 111 : 1);
    EXPECT_EQ(u.qfylinkenddt, u.gvkey == 2 ? 222 : 2);
  }
}

TEST_F(QtnSplit, TouchingKeptRangesLeaveNoDayToAThirdCompany) {
  // The second and fourth companies' kept ranges touch (no day between them):
  // the third company is covered whole, and the first keeps only what lies
  // after the second's range.
  const auto out = split({fiscal(1, 20000129, 20000228, 20000126, 20000211),
                          fiscal(2, 20000112, 20000211, 20000120, 20000208),
                          fiscal(3, 20000119, 20000218, 20000104, 20000122),
                          fiscal(4, 20000117, 20000216, 20000103, 20000120)},
                         0, KEVR_QTN_SCD_PERMNO, 0, 1);
  // By link start the companies rank 2, 4, 3, 1. Company 3 (0104 to 0122) loses the days up to
  // 0120 to company 4 and those from 0120 to company 2, hence two lost rows that both hold 0120.
  // Company 1 loses 0126 to 0208 and keeps 0209 to 0211.
  EXPECT_EQ(annual_ranges(out), (std::vector<Range>{{1, 20000209, 20000211, 1},
                                                    {2, 20000120, 20000208, 1},
                                                    {4, 20000103, 20000120, 1},
                                                    {1, 20000126, 20000208, 0},
                                                    {3, 20000120, 20000122, 0},
                                                    {3, 20000104, 20000120, 0}}));
}

// Days of the flagged ranges: no two used ranges share a day, except one day
// on which one of them begins and the other ends; and the used days of the
// input stay used.
struct DayRange {
  // Both ends are inclusive yyyymmdd dates, which compare correctly as plain integers.
  int beg, end;
};
// Returns the first clashing pair as text for the failure message, or an empty string when there
// is none.
std::string overlap_of(const std::vector<DayRange>& r) {
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t j = i + 1; j < r.size(); ++j) {
      const int lo = std::max(r[i].beg, r[j].beg), hi = std::min(r[i].end, r[j].end);
      if (lo > hi) continue;
      // A single shared day passes only where one range begins and the other ends. A one-day range
      // 5-5 inside 1-9 also shares just one day, but 5 is neither end of 1-9, so it is a clash.
      const bool boundary = lo == hi && ((lo == r[i].beg && lo == r[j].end) || (lo == r[j].beg && lo == r[i].end));
      if (!boundary)
        return std::to_string(r[i].beg) + "-" + std::to_string(r[i].end) + " and " + std::to_string(r[j].beg) + "-" +
               std::to_string(r[j].end);
    }
  return "";
}
// Being a set, the result does not depend on how ranges are cut or on days covered twice, so input
// and output can be compared directly. The calendar routine does the stepping because adding 1 to
// 20000131 gives no date.
std::set<int> days_of(const std::vector<DayRange>& r) {
  std::set<int> d;
  for (const DayRange& x : r)
    for (int day = x.beg; day <= x.end; day = kevr_cal_incr(day)) d.insert(day);
  return d;
}

TEST_F(QtnSplit, UsedPiecesNeverOverlapOnRandomHistories) {
  // The fixed seed repeats the same histories on each run, so the round number in a failure
  // message is enough to find the case again.
  std::mt19937 rng(20240611);
  // Offsets are added to linear day numbers and converted back, which keeps month ends valid.
  const int first = kevr_cal_dt2lin(20000101);
  auto day = [&](int span) { return kevr_cal_lin2dt(first + int(rng() % unsigned(span))); };
  // Starts fall within 80 days and lengths run from 1 to 40 days, so up to six records collide
  // often, and an end never precedes its start.
  auto range = [&](int* s, int* e) {
    *s = day(80);
    *e = kevr_cal_lin2dt(kevr_cal_dt2lin(*s) + int(rng() % 40u));
  };
  const char* types[] = {"LC", "LU", "LS", "LX"};
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + int(rng() % 6u);
    std::vector<LU> in;
    for (int k = 0; k < n; ++k) {
      LU u = used_link(1 + int(rng() % 4u), 0, 0, rng() % 4u ? 10001 : 10002, rng() % 4u ? 20001 : 20002,
                       types[rng() % 4u]);
      // The three ranges are drawn independently, so the fiscal ranges need not agree with the
      // link dates that rank them.
      range(&u.linkdt, &u.linkenddt);
      range(&u.afylinkdt, &u.afylinkenddt);
      range(&u.qfylinkdt, &u.qfylinkenddt);
      in.push_back(u);
    }
    for (int keytype : {KEVR_QTN_SCD_PERMNO, KEVR_QTN_SCD_PERMCO})
      for (int overlap : {0, 1}) {
        const int key = keytype == KEVR_QTN_SCD_PERMNO ? 10001 : 20001;
        // Modes 1 and 2 work on this flagged result, not on the raw input, because they depend on
        // the flags mode 0 sets.
        const auto flagged = split(in, key, keytype, overlap, 0, 64);
        for (int mode : {0, 1, 2}) {
          const auto out = mode == 0 ? flagged : split(flagged, key, keytype, overlap, mode, 64);
          std::vector<DayRange> used_in, used_out;
          auto pick = [mode](const LU& u) {
            return mode == 0 ? DayRange{u.linkdt, u.linkenddt}
                   : mode == 1 ? DayRange{u.afylinkdt, u.afylinkenddt}
                               : DayRange{u.qfylinkdt, u.qfylinkenddt};
          };
          // For mode 0 the expected links are worked out here from key and type, independently of
          // the flags under test. LN needs no condition because the generator never draws it.
          for (const LU& u : mode == 0 ? in : flagged)
            if (mode != 0 ? u.flag == 1 : (keytype == KEVR_QTN_SCD_PERMNO ? u.permno : u.permco) == key &&
                                                  std::strcmp(u.linktype, "LX") != 0 &&
                                                  (keytype == KEVR_QTN_SCD_PERMNO || std::strcmp(u.linktype, "LS") != 0))
              used_in.push_back(pick(u));
          for (const LU& u : out)
            if (u.flag == 1) used_out.push_back(pick(u));
          const std::string clash = overlap_of(used_out);
          ASSERT_EQ(clash, "") << "round " << round << " mode " << mode << " overlap " << overlap;
          // The overlap check catches a day given to two companies; this one catches a day that
          // was used before the split and is given to none, or the reverse.
          ASSERT_EQ(days_of(used_in), days_of(used_out)) << "round " << round << " mode " << mode << " overlap "
                                                         << overlap;
        }
      }
  }
}

}  // namespace
