// Overlays of one company onto another: series with gap initialisers, row
// merges, the header rules and the whole structure.
#include <cstring>

#include "qtn_fixture.h"

namespace {

using namespace qtn_testing;

// Source and target series share one calendar of 40 quarters, so a period number means the same
// quarter in both. The base added to each value tells afterwards which side a period came from.
class QtnOverlay : public QtnObjects {
 protected:
  KEVR_CAL* cal = nullptr;
  void SetUp() override {
    QtnObjects::SetUp();
    cal = quarterly(1990, 40);
  }
  // A float series holding 100 + p (source) or p (target) in beg..end.
  KEVR_TIMESERIES* floats(int beg, int end, float base) {
    KEVR_TIMESERIES* ts = series_on(cal, KEVR_ELEM_FLOAT, 4);
    // The test on beg keeps an empty series, given as 0 and 0, from writing to period 0.
    for (int p = beg; p <= end && beg > 0; ++p) static_cast<float*>(ts->arr)[p] = base + float(p);
    ts->beg = beg;
    ts->end = end;
    return ts;
  }
  static float at(const KEVR_TIMESERIES* ts, int p) { return static_cast<const float*>(ts->arr)[p]; }
};

TEST_F(QtnOverlay, SeriesTakeTheUnionWithTheGapInitialised) {
  struct Case {
    const char* what;
    int tb, te, sb, se;
    int beg, end;
    // A range of 0 to -1 holds no period and stands for a case without a gap.
    int gap_from, gap_to;  // initialised periods
  };
  const Case cases[] = {
      {"source after the target", 10, 20, 25, 30, 10, 30, 21, 24},
      {"source before the target", 10, 20, 1, 5, 1, 20, 6, 9},
      {"overlapping", 10, 20, 15, 25, 10, 25, 0, -1},
      {"adjacent", 10, 20, 21, 25, 10, 25, 0, -1},
      {"empty target", 0, 0, 5, 8, 5, 8, 0, -1},
      {"empty source", 10, 20, 0, 0, 10, 20, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KEVR_TIMESERIES* t = floats(c.tb, c.te, 0.0f);
    KEVR_TIMESERIES* s = floats(c.sb, c.se, 100.0f);
    // The series overlay takes the source first and the target second, the reverse of the header,
    // array and whole-structure overlays below.
    kevr_qtn_overlay_timeseries(s, t, kevr_qtn_overlay_init_float);
    EXPECT_EQ(t->beg, c.beg);
    EXPECT_EQ(t->end, c.end);
    for (int p = c.beg; p <= c.end; ++p) {
      // The source is tested first because it wins where both have data: with target 10..20 and
      // source 15..25, period 17 must hold 117. In the first case periods 21 to 24 belong to
      // neither side and must hold the missing value.
      if (c.se > 0 && p >= c.sb && p <= c.se)
        EXPECT_EQ(at(t, p), 100.0f + float(p)) << p;
      else if (p >= c.gap_from && p <= c.gap_to)
        EXPECT_EQ(at(t, p), qtn_miss_na) << p;
      else
        EXPECT_EQ(at(t, p), float(p)) << p;
    }
  }
}

TEST_F(QtnOverlay, GapInitialisers) {
  KEVR_QTN_PERDES pd;
  // The 0x55 pattern makes sure that zeros and blanks found afterwards were written by the
  // initialiser and were not there before.
  std::memset(&pd, 0x55, sizeof pd);
  // The date supplies the year and quarter: month 9 of 19990930 gives quarter 3. The
  // fiscal-year-end month is not derived from it and becomes 0.
  kevr_qtn_overlay_init_perdes(&pd, 19990930);
  EXPECT_EQ(pd.year, 1999);
  EXPECT_EQ(pd.qtr, 3);
  EXPECT_EQ(pd.year2, 1999);
  EXPECT_EQ(pd.qtr2, 3);
  EXPECT_EQ(pd.fyemonth, 0);
  EXPECT_EQ(std::memcmp(pd.code_92, "  \0\0", 4), 0);

  KEVR_QTN_GEOSEG g;
  std::memset(&g, 0x55, sizeof g);
  kevr_qtn_overlay_init_geoseg(&g, 0);
  EXPECT_EQ(std::memcmp(g.codes + 180, "  \0\0", 4), 0);
  EXPECT_EQ(g.codes[184], 0);
  EXPECT_EQ(g.flt_116[59], 0.0f);

  KEVR_QTN_SEGITEMS si;
  std::memset(&si, 0x55, sizeof si);
  kevr_qtn_overlay_init_isegitem(&si, 0);
  // Floats of segment items are set to the missing value, while those of the geographic segment
  // above are set to 0.
  EXPECT_EQ(si.flt_112[3], qtn_miss_na);
  EXPECT_EQ(si.int_132, 0);
  EXPECT_EQ(std::memcmp(si.codes + 76, "  \0\0", 4), 0);

  KEVR_QTN_FTNT f;
  kevr_qtn_overlay_init_ftnt(&f, 0);
  EXPECT_EQ(std::memcmp(f.code, "  \0\0", 4), 0);
  // This code starts out filled and must end as four null bytes, not as the two blanks the other
  // records get.
  KEVR_QTN_CSS css{{'A', 'B', 'C', 0}};
  kevr_qtn_overlay_init_css(&css, 0);
  EXPECT_EQ(std::memcmp(css.code, "\0\0\0\0", 4), 0);
}

// All other fields are zero, so two rows made with the same year and name are identical. The copy
// stops one byte short of the field, which leaves the terminating null in place.
KEVR_QTN_SEGGEO geo(int year, const char* name) {
  KEVR_QTN_SEGGEO g{};
  g.year = year;
  std::strncpy(g.text_16, name, sizeof g.text_16 - 1);
  return g;
}

TEST_F(QtnOverlay, MergeAddsWhatTheTargetLacksAndSorts) {
  KEVR_ARRAY* t = array_of<KEVR_QTN_SEGGEO>(KEVR_QTN_SEGGEO_NUM, 10, {});
  KEVR_ARRAY* s = array_of<KEVR_QTN_SEGGEO>(KEVR_QTN_SEGGEO_NUM, 10, {geo(1999, "B"), geo(1998, "A")});
  ASSERT_EQ(kevr_qtn_overlay_merge_array(t, s, kevr_cmp_qtn_seggeo), t);
  ASSERT_EQ(t->num, 2);
  EXPECT_STREQ(static_cast<KEVR_QTN_SEGGEO*>(t->arr)[0].text_16, "A");

  KEVR_ARRAY* more = array_of<KEVR_QTN_SEGGEO>(KEVR_QTN_SEGGEO_NUM, 10,
                                               {geo(1999, "B"), geo(2000, "C"), geo(2000, "C")});
  // B is already in the target, the first C is added, and the second C then matches the one just
  // added. Two rows therefore grow to three.
  ASSERT_EQ(kevr_qtn_overlay_merge_array(t, more, kevr_cmp_qtn_seggeo), t);
  ASSERT_EQ(t->num, 3);  // the B row and the second C row were not added
  EXPECT_STREQ(static_cast<KEVR_QTN_SEGGEO*>(t->arr)[2].text_16, "C");
}

TEST_F(QtnOverlay, AFullTargetFailsAndTheProcessGoesOn) {
  // Capacity 4 takes two rows.
  KEVR_ARRAY* t = array_of<KEVR_QTN_SEGGEO>(KEVR_QTN_SEGGEO_NUM, 4, {geo(1990, "A"), geo(1991, "B")});
  KEVR_ARRAY* s = array_of<KEVR_QTN_SEGGEO>(KEVR_QTN_SEGGEO_NUM, 4, {geo(1990, "A"), geo(1992, "C")});
  // The report goes to standard error.
  testing::internal::CaptureStderr();
  // Row A is already present and needs no slot, but C would be a third row. The merge returns null
  // instead of the target and leaves num at 2.
  EXPECT_EQ(kevr_qtn_overlay_merge_array(t, s, kevr_cmp_qtn_seggeo), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("1275"), std::string::npos);
  EXPECT_EQ(t->num, 2);

  // A whole-structure overlay passes the failure on.
  KEVR_QTN tq{}, sq{};
  KEVR_QTN_HEADER th{}, sh{};
  // This flag announces the geographic rows of the source, so the whole-structure overlay goes on
  // to merge seggeo_arr and meets the same full target.
  sh.hdrflags = 0x2000;
  tq.header = &th;
  sq.header = &sh;
  tq.seggeo_arr = t;
  sq.seggeo_arr = s;
  // Cleared so that the report checked at the end can only come from the whole-structure overlay.
  clear_reports();
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_qtn_overlay_qtn(&tq, &sq), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("1275"), std::string::npos);
  EXPECT_TRUE(reported(9999, 50));
}

class QtnHeaderOverlay : public QtnOverlay {
 protected:
  KEVR_QTN t{}, s{};
  KEVR_QTN_HEADER th{}, sh{};
  // Both structures point at headers held in the fixture, so nothing here needs freeing. Only
  // s.gvkey is set; the gvkey in the source header stays 0.
  void SetUp() override {
    QtnOverlay::SetUp();
    t.header = &th;
    s.header = &sh;
    s.gvkey = 1013;
  }
  // Reads the header as a row of 4-byte words, counted from 0, so word 9 lies at byte 36. Copying
  // the bytes avoids reading the structure through a pointer of another type.
  static int word(const KEVR_QTN_HEADER& h, int w) {
    int v;
    std::memcpy(&v, reinterpret_cast<const char*>(&h) + 4 * w, 4);
    return v;
  }
  static void set_word(KEVR_QTN_HEADER& h, int w, int v) { std::memcpy(reinterpret_cast<char*>(&h) + 4 * w, &v, 4); }
};

TEST_F(QtnHeaderOverlay, WordNineKeepsATargetCodeAgainstWeakOnes) {
  struct Case {
    int target, source, result;
  };
  // Source codes 5 and 12 are weak: they fill a target of 0 but do not replace 2 or 3. Codes 4 and
  // 13 replace what is there, and a source of 0 changes nothing.
  const Case cases[] = {{2, 5, 2}, {2, 4, 4}, {0, 12, 12}, {7, 0, 7}, {3, 13, 13}, {3, 12, 3}};
  for (const Case& c : cases) {
    set_word(th, 9, c.target);
    set_word(sh, 9, c.source);
    kevr_qtn_overlay_header(&t, &s);
    EXPECT_EQ(word(th, 9), c.result) << c.target << " <- " << c.source;
  }
}

TEST_F(QtnHeaderOverlay, RangesWidenAndFlagsAdd) {
  struct Case {
    int tb, te, sb, se, b, e;
  };
  // A year of 0 means that no year is set, so it must not win as the smaller one: 1995..2000 with
  // 0..2003 gives 1995..2003. A target of 0..0 takes the source's range.
  const Case cases[] = {{1995, 2000, 1990, 1998, 1990, 2000}, {1995, 2000, 0, 2003, 1995, 2003},
                        {0, 0, 1997, 1999, 1997, 1999}};
  for (const Case& c : cases) {
    th.annbegyr = c.tb;
    th.annendyr = c.te;
    sh.annbegyr = c.sb;
    sh.annendyr = c.se;
    kevr_qtn_overlay_header(&t, &s);
    EXPECT_EQ(th.annbegyr, c.b);
    EXPECT_EQ(th.annendyr, c.e);
  }
  // The flags are combined bit by bit, 0x1 with 0x6 giving 0x7. A source permno of 0 does not
  // overwrite the target's, and the gvkey of the source structure reaches both the target
  // structure and its header.
  th.hdrflags = 0x1;
  sh.hdrflags = 0x6;
  th.permno = 10001;
  sh.permno = 0;
  kevr_qtn_overlay_header(&t, &s);
  EXPECT_EQ(th.hdrflags, 0x7);
  EXPECT_EQ(th.permno, 10001);
  EXPECT_EQ(th.gvkey, 1013);
  EXPECT_EQ(t.gvkey, 1013);
}

TEST_F(QtnHeaderOverlay, TextsFollowTheDataFlags) {
  std::strcpy(th.text_224, "OLD NAME");
  std::strcpy(sh.text_224, "NEW NAME");
  std::strcpy(sh.text_304, "TRIMMED   ");
  std::strcpy(th.text_140, "KEPT");
  sh.hdrflags = 0x10;  // none of the text flags
  kevr_qtn_overlay_header(&t, &s);
  EXPECT_STREQ(th.text_224, "OLD NAME");
  EXPECT_STREQ(th.text_140, "KEPT");  // an empty source text never replaces
  // With the annual flag set the same source texts are now taken over, and trailing blanks are cut
  // on the way.
  sh.hdrflags = 0x2;
  kevr_qtn_overlay_header(&t, &s);
  EXPECT_STREQ(th.text_224, "NEW NAME");
  EXPECT_STREQ(th.text_304, "TRIMMED");
}

TEST_F(QtnOverlay, WholeStructureFollowsTheSourcesData) {
  // The source holds a header and annual items only; its flags are 0.
  KEVR_TIMESERIES* ta[1] = {floats(1, 4, 0.0f)};
  KEVR_TIMESERIES* sa[1] = {floats(6, 8, 100.0f)};
  KEVR_TIMESERIES* tq[1] = {floats(1, 2, 0.0f)};
  KEVR_TIMESERIES* sq[1] = {floats(3, 4, 100.0f)};
  // The annual data pointer is set beside the series and iqitems stays null. That is how the
  // overlay can tell that annual items are present and quarterly ones are not, even though both
  // series arrays are filled.
  float* sdata[1] = {static_cast<float*>(sa[0]->arr)};
  KEVR_QTN t{}, s{};
  KEVR_QTN_HEADER th{}, sh{};
  t.header = &th;
  s.header = &sh;
  t.iaitems_ts = ta;
  t.iaitems_num = 1;
  s.iaitems_ts = sa;
  s.iaitems = sdata;
  s.iaitems_num = 1;
  t.iqitems_ts = tq;
  t.iqitems_num = 1;
  s.iqitems_ts = sq;  // held, but not announced by the source's data
  s.iqitems_num = 1;
  s.gvkey = 1013;
  // With flags of 0 the overlay works them out from what the source holds and stores them in its
  // header: 1 for the header and 2 for annual data make 3. Annual periods 1..4 and 6..8 join with
  // period 5 as the gap.
  ASSERT_EQ(kevr_qtn_overlay_qtn(&t, &s), &t);
  EXPECT_EQ(sh.hdrflags, 3);
  EXPECT_EQ(ta[0]->end, 8);
  EXPECT_EQ(at(ta[0], 5), qtn_miss_na);
  EXPECT_EQ(tq[0]->end, 2);  // quarterly data not overlaid
  EXPECT_EQ(t.gvkey, 1013);
}

}  // namespace
