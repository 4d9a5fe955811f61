// Date-range deletion of one company: series, name and link histories,
// operating-segment arrays and the whole structure.
#include <cstring>

#include "qtn_fixture.h"

namespace {

using namespace qtn_testing;

// Runs the date-range deletion calls on small hand-built arrays and series and checks what is left
// and what is answered. Array calls return 1 while rows remain, 0 when none do and -1 when the
// request is refused. Both bounds of a span are exclusive for the dates that decide a deletion, so
// an item dated on a bound stays. Deletion works in place, so cases that need the full data build
// a new array for each run.
class QtnDelrng : public QtnObjects {
 protected:
  static KEVR_QTN_NAME name(int from, int until) {
    KEVR_QTN_NAME n{};
    n.chgdt = from;
    n.chgenddt = until;
    return n;
  }
  static std::vector<int> starts(const KEVR_ARRAY* a) {
    std::vector<int> v;
    // Reads the first int of each record, so it fits only records that begin with their start
    // date. The record size is in bytes and is divided by 4 to step in ints: with 40-byte records,
    // row 2 begins at int 20.
    for (int r = 0; r < a->num; ++r) v.push_back(static_cast<const int*>(a->arr)[size_t(r) * a->size / 4]);
    return v;
  }
  template <class R>
  static R seg(int year, int fyr, int alt = 0) {
    R r{};
    r.year = year;
    r.fyemonth = fyr;
    // The second year, which the deletion compares instead of year when its last argument is 1.
    r.int_8 = alt;
    return r;
  }
  // A float series on `cal` holding value p in periods beg..end.
  KEVR_TIMESERIES* floats(KEVR_CAL* cal, int beg, int end) {
    KEVR_TIMESERIES* ts = series_on(cal, KEVR_ELEM_FLOAT, 4);
    // Each value equals its period number, so a value shows where it came from.
    for (int p = beg; p <= end; ++p) static_cast<float*>(ts->arr)[p] = float(p);
    ts->beg = beg;
    ts->end = end;
    return ts;
  }
};

TEST_F(QtnDelrng, NameRowsByFlag) {
  const std::vector<KEVR_QTN_NAME> rows = {name(19900101, 19941231), name(19950101, 20001231), name(20000101, 20051231)};
  struct Case {
    const char* what;
    int beg, end, flag, rc;
    std::vector<int> left;
  };
  // Flag 1 looks at the start date alone. Flag 2 also wants the row to end by the upper bound, and
  // there the bound itself counts as inside: with 20001231 the 1995 row goes, while the 2000 row
  // stays because it ends in 2005.
  const Case cases[] = {
      {"flag 1: starts strictly inside go", 19941231, 19991231, 1, 1, {19900101, 20000101}},
      {"flag 2: only rows ending within the span", 19941231, 19991231, 2, 1, {19900101, 19950101, 20000101}},
      {"flag 2: a row ending on the bound goes", 19941231, 20001231, 2, 1, {19900101, 20000101}},
      {"the bounds themselves stay", 19950101, 20000101, 1, 1, {19900101, 19950101, 20000101}},
      {"flag 0 only answers", 19000101, 29991231, 0, 1, {19900101, 19950101, 20000101}},
      {"everything goes", 19000101, 29991231, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KEVR_ARRAY* a = array_of<KEVR_QTN_NAME>(KEVR_QTN_NAME_NUM, 5, rows);
    EXPECT_EQ(kevr_qtn_delrng_names(a, c.beg, c.end, c.flag), c.rc);
    EXPECT_EQ(starts(a), c.left);
  }
  // An empty array answers 0 even with flag 0, which deletes nothing.
  EXPECT_EQ(kevr_qtn_delrng_link(array_of<KEVR_QTN_LINK>(KEVR_QTN_LINK_NUM, 3, {}), 1, 2, 0), 0);
}

TEST_F(QtnDelrng, HistoryArgumentsAreCheckedFirst) {
  KEVR_ARRAY* links = array_of<KEVR_QTN_LINK>(KEVR_QTN_LINK_NUM, 3, {link_of(19950101, 19991231)});
  // A span whose start is later than its end is refused.
  EXPECT_EQ(kevr_qtn_delrng_link(links, 20000101, 19990101, 1), -1);
  EXPECT_TRUE(reported(4868, 1700));
  // Flags 0, 1 and 2 are used above; 3 is refused.
  EXPECT_EQ(kevr_qtn_delrng_link(links, 1, 29991231, 3), -1);
  EXPECT_TRUE(reported(999, 1703));
  // A name history is not a link history.
  EXPECT_EQ(kevr_qtn_delrng_names(links, 1, 29991231, 1), -1);
  EXPECT_TRUE(reported(999, 1272));
  // None of the refused calls may have touched the row, although its start lies inside two of the
  // spans.
  EXPECT_EQ(links->num, 1);
}

TEST_F(QtnDelrng, SegmentRecordsGoByTheirFiscalYearEnd) {
  struct Case {
    int year, fyr;
    bool gone;
  };
  // Span (19980101, 19981231): June 1998 lies inside, December 1998 is the
  // bound, month 0 means December of the year before.
  const Case cases[] = {{1998, 6, true}, {1998, 12, false}, {1999, 0, false}, {1998, 1, true}, {1997, 12, false}};
  for (const Case& c : cases) {
    KEVR_ARRAY* a = array_of<KEVR_QTN_SEGPROD>(KEVR_QTN_SEGPROD_NUM, 3, {seg<KEVR_QTN_SEGPROD>(c.year, c.fyr)});
    // 0, 4 and -1 tell where the year, the month and the second year are in the record, -1 meaning
    // that there is no second year. The last argument picks the year to compare.
    EXPECT_EQ(kevr_qtn_delrng_segarr(a, 19980101, 19981231, 0, 4, -1, 0), c.gone ? 0 : 1) << c.year << "/" << c.fyr;
  }
  KEVR_ARRAY* a = array_of<KEVR_QTN_SEGPROD>(KEVR_QTN_SEGPROD_NUM, 3, {seg<KEVR_QTN_SEGPROD>(1998, 6)});
  EXPECT_EQ(kevr_qtn_delrng_segarr(a, 19980101, 19981231, 0, 4, -1, 1), -1);  // no second year
  EXPECT_EQ(kevr_qtn_delrng_segarr(a, 19980101, 19981231, 0, 109, 8, 0), -1);
  EXPECT_EQ(kevr_qtn_delrng_segarr(a, 19980101, 19981231, 0, 4, 8, 2), -1);
  EXPECT_TRUE(reported(9999, 2061));
  // This June 1998 row would go in a valid call, so its survival shows that the refusals come
  // before any deletion.
  EXPECT_EQ(a->num, 1);
}

TEST_F(QtnDelrng, AllSegmentArraysAndTheSecondYear) {
  KEVR_QTN q{};
  q.loaded = QTN_OPSEGS;
  // Year 2000 lies outside the span used below, but the second year 1998 ends on 19981231, inside
  // it. These rows can therefore go only by their second year.
  q.segcur_arr = array_of<KEVR_QTN_SEGCUR>(KEVR_QTN_SEGCUR_NUM, 3, {seg<KEVR_QTN_SEGCUR>(2000, 12, 1998)});
  q.segsrc_arr = array_of<KEVR_QTN_SEGSRC>(KEVR_QTN_SEGSRC_NUM, 3, {seg<KEVR_QTN_SEGSRC>(2000, 12, 1998)});
  q.segprod_arr = array_of<KEVR_QTN_SEGPROD>(KEVR_QTN_SEGPROD_NUM, 3, {seg<KEVR_QTN_SEGPROD>(1998, 6)});
  q.segcust_arr = array_of<KEVR_QTN_SEGCUST>(KEVR_QTN_SEGCUST_NUM, 3, {});
  q.segdtl_arr = array_of<KEVR_QTN_SEGDTL>(KEVR_QTN_SEGDTL_NUM, 3, {});
  q.segitm_arr = array_of<KEVR_QTN_SEGITM>(KEVR_QTN_SEGITM_NUM, 3, {});
  q.segnaics_arr = array_of<KEVR_QTN_SEGNAICS>(KEVR_QTN_SEGNAICS_NUM, 3, {});
  q.seggeo_arr = array_of<KEVR_QTN_SEGGEO>(KEVR_QTN_SEGGEO_NUM, 3, {});
  // By the second year the first two arrays lose their rows, then the
  // segment-product array, which has none, fails the call.
  EXPECT_EQ(kevr_qtn_delrng_seg_all(&q, 19980101, 19990101, 1), -1);
  EXPECT_EQ(q.segcur_arr->num, 0);
  EXPECT_EQ(q.segsrc_arr->num, 0);
  EXPECT_EQ(q.segprod_arr->num, 1);
  EXPECT_TRUE(reported(9999, 50));
  // By the data year the product row goes and nothing is left.
  EXPECT_EQ(kevr_qtn_delrng_seg_all(&q, 19980101, 19990101, 0), 0);
  EXPECT_EQ(q.segprod_arr->num, 0);
  // Without the loaded flag the same second-year request answers 0 instead of failing.
  q.loaded = 0;
  EXPECT_EQ(kevr_qtn_delrng_seg_all(&q, 19980101, 19990101, 1), 0);
}

TEST_F(QtnDelrng, SegmentItemsByTheirOwnKey) {
  KEVR_QTN_SEGITM a{}, b{};
  a.year = 19980101;  // key 19980132: the bound, stays
  b.year = 19980201;
  // The key is year plus fyemonth plus 31, so 19980201 + 100 + 31 = 19980332. The span ends one
  // higher to put it strictly inside.
  b.fyemonth = 100;  // key 19980332: inside, goes
  KEVR_ARRAY* arr = array_of<KEVR_QTN_SEGITM>(KEVR_QTN_SEGITM_NUM, 3, {a, b});
  EXPECT_EQ(kevr_qtn_delrng_segitm(arr, 19980132, 19980333), 1);
  ASSERT_EQ(arr->num, 1);
  EXPECT_EQ(static_cast<KEVR_QTN_SEGITM*>(arr->arr)[0].year, 19980101);
}

TEST_F(QtnDelrng, SeriesCutWithABorrowedCalendarKeepItsOwn) {
  KEVR_CAL* own = annual(1990, 10);
  KEVR_CAL* other = annual(2000, 10);
  KEVR_TIMESERIES* ts = floats(own, 1, 10);
  ASSERT_EQ(kevr_qtn_delrng_ts(ts, other, 20011231, 20051231), 0);
  // The borrowed calendar serves only to find the periods; the series must have its own back
  // afterwards, also when the call is refused, as checked below.
  EXPECT_EQ(ts->cal, own);
  // Periods 3 to 5 of the borrowed calendar (2002 .. 2004) were cut.
  EXPECT_EQ(ts->beg, 1);
  EXPECT_EQ(ts->end, 10);
  EXPECT_EQ(kevr_qtn_delrng_ts(ts, other, 20051231, 20011231), -1);
  EXPECT_EQ(ts->cal, own);
  EXPECT_TRUE(reported(3320, 50));
}

TEST_F(QtnDelrng, WholeStructureSaysWhatIsLeft) {
  KEVR_CAL* ann = annual(1990, 10);
  KEVR_CAL* qtr = quarterly(1990, 40);
  KEVR_QTN q{};
  // The structure only points at these local arrays, so they must live as long as q is used.
  KEVR_TIMESERIES* ia[2] = {floats(ann, 1, 3), floats(ann, 2, 4)};
  KEVR_TIMESERIES* iq[1] = {floats(qtr, 1, 12)};
  q.iaitems_ts = ia;
  q.iaitems_num = 2;
  q.iqitems_ts = iq;
  q.iqitems_num = 1;
  q.aperdes_ts = floats(ann, 1, 4);
  q.qperdes_ts = floats(qtr, 1, 12);
  KEVR_ARRAY* names = array_of<KEVR_QTN_NAME>(KEVR_QTN_NAME_NUM, 3, {name(19900101, 19991231)});
  q.names_arr = names;

  EXPECT_EQ(kevr_qtn_delrng_all(&q, -1, 20001231, 0, 0, 0, 0, 1, 1), -1);
  EXPECT_TRUE(reported(4869, 1700));
  // The bad start date is refused before any series is cut.
  EXPECT_EQ(ia[0]->end, 3);

  // Annual data cut away entirely, quarterly data kept, the name gone.
  EXPECT_EQ(kevr_qtn_delrng_all(&q, 19900101, 19991231, 19000101, 29991231, 19000101, 19000102, 1, 1), 4);
  // An end of 0 marks a series with no used periods.
  EXPECT_EQ(ia[0]->end, 0);
  EXPECT_EQ(q.aperdes_ts->end, 0);
  EXPECT_EQ(iq[0]->end, 12);
  EXPECT_EQ(names->num, 0);
}

TEST_F(QtnDelrng, PdesGroupOfAnOlderRootLacksTwoSeries) {
  KEVR_CAL* ann = annual(1990, 10);
  KEVR_QTN q{};
  KEVR_TIMESERIES* KEVR_QTN::*const all[] = {
      &KEVR_QTN::prch_ts,   &KEVR_QTN::prcl_ts,     &KEVR_QTN::prcc_ts,        &KEVR_QTN::div_ts,
      &KEVR_QTN::ern_ts,    &KEVR_QTN::shstrd_ts,   &KEVR_QTN::divrte_ts,      &KEVR_QTN::rawadj_ts,
      &KEVR_QTN::cumadj_ts, &KEVR_QTN::bkv_ts,      &KEVR_QTN::cheqvm_ts,      &KEVR_QTN::cshoq_ts,
      &KEVR_QTN::navm_ts,   &KEVR_QTN::oeps12_ts,   &KEVR_QTN::epsh12_ts,      &KEVR_QTN::csfsm_ts,
      &KEVR_QTN::div_ftnt_ts, &KEVR_QTN::rawadj_ftnt_ts, &KEVR_QTN::comsta_ftnt_ts, &KEVR_QTN::isa_ftnt_ts};
  // Fills just the listed members. The value-initialized q leaves its other series null, and the
  // call must accept that.
  for (auto f : all) q.*f = floats(ann, 1, 10);
  ASSERT_EQ(kevr_qtn_delrng_pde(&q, 19941231, 29991231), 0) << err_msg;
  // Period 5 is 1994, whose end 19941231 is the lower bound and stays; 1995 and later go.
  for (auto f : all) EXPECT_EQ((q.*f)->end, 5);
  // A null structure gives 0, even with a reversed span.
  EXPECT_EQ(kevr_qtn_delrng_pde(nullptr, 2, 1), 0);
}

}  // namespace
