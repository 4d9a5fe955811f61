// Adjustment factors: building the factor records from splits, price factors
// and non-trading gaps, and applying them to series, event arrays and whole
// stock structures.
#include "../returns/derived_fixture.h"
#include "storage/kevr_msg.h"

namespace dtest {
namespace {

// Tests follow one path: load() turns distributions and names into factor records, and the
// kevr_adj_map functions apply these to data. The header dates bound the data, so the trailing
// record starts on 20200121. The flat price of 10 makes an adjusted value show its factor
// directly.
class AdjustTest : public DerivedTest {
 protected:
  // A security with data from 2020-01-01 to 2020-01-20 on a daily calendar of
  // every day from 2019-12-25 to 2020-01-31, prices 10 throughout.
  KEVR_CAL* cal = nullptr;
  KEVR_ROW* hdr = nullptr;
  KEVR_TIMESERIES* prc = nullptr;
  // Finds the 1-based calendar index of a date. The tests use the result as an array index without
  // checking for -1, so they must pass dates from 20191225 to 20200131.
  int period(int date) const {
    for (int i = 1; i <= cal->ndays; ++i)
      if (cal->caldt[i] == date) return i;
    return -1;
  }
  // The calendar has to exist before the price series that is laid out on it. The 20 prices fill
  // 20200101 to 20200120, the same range as the header.
  void SetUp() override {
    DerivedTest::SetUp();
    cal = make_cal(days(20191225, 38));
    hdr = make_header(10001, 20200101, 20200120);
    prc = make_ts(cal);
    set_floats(prc, period(20200101), std::vector<float>(20, 10.0f));
  }
  // EXPECT is used because a function that returns a value cannot use ASSERT. The capacity matters
  // to the loader, which refuses a factor array smaller than the distribution array.
  KEVR_ARRAY* factors(int cap = 8) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, KEVR_ADJ_FACTOR_TYPE, 0, cap, int(sizeof(KEVR_ADJ_FACTOR)), nullptr), 0);
    arrays.push_back(a);
    return a;
  }
  // The factor in force on refdate becomes 1.0 and the others are relative to it. With gaprule 1,
  // records that lie across a gap from refdate get 0.0 instead.
  int load(KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_ARRAY* out, int refdate, int kind, int gaprule = 0) {
    return kevr_adj_load_itm(hdr, dists, prc, names, nullptr, out, refdate, kind, gaprule, 0);
  }
  static const KEVR_ADJ_FACTOR& rec(KEVR_ARRAY* a, int i) { return static_cast<KEVR_ADJ_FACTOR*>(a->arr)[i]; }
  // An empty array stands for a security without gaps; a null pointer would be refused by the
  // loader.
  KEVR_ARRAY* no_names() { return make_arr<KEVR_STK_NAME>(51, {}); }
};

// An expected factor record. In these tests flag 0 is the stretch before the first event, a
// positive flag is the 1-based position of the distribution that starts the record, -1 is a gap,
// -2 the rest of a record after a gap, and -3 the trailing record up to 20991231.
struct Rec {
  int begdt, enddt, flag;
  double factor;
};

void expect_records(KEVR_ARRAY* a, const std::vector<Rec>& want, const char* what) {
  // A wrong count stops here, before the loop could read past the records. It leaves only this
  // helper, so the caller goes on with its next case.
  ASSERT_EQ(a->num, int(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& r = static_cast<KEVR_ADJ_FACTOR*>(a->arr)[i];
    EXPECT_EQ(r.begdt, want[i].begdt) << what << " record " << i;
    EXPECT_EQ(r.enddt, want[i].enddt) << what << " record " << i;
    EXPECT_EQ(r.flag, want[i].flag) << what << " record " << i;
    EXPECT_DOUBLE_EQ(r.factor, want[i].factor) << what << " record " << i;
  }
}

TEST_F(AdjustTest, FactorRecordsFromTheExamples) {
  struct Case {
    const char* what;
    std::vector<KEVR_STK_DIST> d;
    int refdate, kind;
    std::vector<Rec> want;
  } cases[] = {
      {"no distributions", {}, 20200110, 0,
       {{20200101, 20200120, 0, 1.0}, {20200121, 20991231, -3, 1.0}}},
      {"split, reference after", {dist(5523, 0, 1.0f, 20200110)}, 20200115, 0,
       {{20200101, 20200109, 0, 0.5}, {20200110, 20200120, 1, 1.0}, {20200121, 20991231, -3, 1.0}}},
      {"split, reference before", {dist(5523, 0, 1.0f, 20200110)}, 20200105, 0,
       {{20200101, 20200109, 0, 1.0}, {20200110, 20200120, 1, 2.0}, {20200121, 20991231, -3, 2.0}}},
      {"two on one date", {dist(5523, 0, 0.5f, 20200110), dist(5523, 0, 1.0f, 20200110)}, 20200101, 0,
       {{20200101, 20200109, 0, 1.0}, {20200110, 20200120, 1, 2.5}, {20200121, 20991231, -3, 2.5}}},
      {"split on the first date", {dist(5523, 0, 1.0f, 20200101)}, 20200101, 0,
       {{20191231, 20191231, 0, 0.5}, {20200101, 20200120, 1, 1.0}, {20200121, 20991231, -3, 1.0}}},
      {"reference clamped to the last date", {dist(5523, 0, 1.0f, 20200110)}, 20201231, 0,
       {{20200101, 20200109, 0, 0.5}, {20200110, 20200120, 1, 1.0}, {20200121, 20991231, -3, 1.0}}},
      {"kind 1 ignores 0 and -1", {dist(1232, 0.5f, 0.0f, 20200105), dist(3005, 1.0f, -1.0f, 20200107),
                                   dist(2233, 0, 0.25f, 20200110)}, 20200101, 1,
       {{20200101, 20200109, 0, 1.0}, {20200110, 20200120, 3, 1.25}, {20200121, 20991231, -3, 1.25}}},
      {"kind 0 takes a 55xx event without factor", {dist(5500, 0, 0.0f, 20200110)}, 20200101, 0,
       {{20200101, 20200109, 0, 1.0}, {20200110, 20200120, 1, 1.0}, {20200121, 20991231, -3, 1.0}}},
      // A liquidation-style factor at a price of 10: (10 * 1.5 - 0.5 * 4) / 10.
      {"kind 1 price-dependent factor", {dist(6100, 4.0f, 0.5f, 20200110)}, 20200101, 1,
       {{20200101, 20200109, 0, 1.0}, {20200110, 20200120, 1, 1.3}, {20200121, 20991231, -3, 1.3}}},
  };
  // The output array is new for each case, so no records are left over from the one before.
  for (const Case& c : cases) {
    KEVR_ARRAY* out = factors();
    ASSERT_EQ(load(make_arr(52, c.d), no_names(), out, c.refdate, c.kind), 0) << c.what << err_msg;
    expect_records(out, c.want, c.what);
    EXPECT_EQ(out->reserved, c.kind);
    // The array remembers the reference date after clamping: 20201231 is stored as 20200120, the
    // last date of data.
    EXPECT_EQ(out->subtype, std::min(c.refdate, 20200120)) << c.what;
  }
}

TEST_F(AdjustTest, SplitAdjustsPricesAndVolumesOnEitherSide) {
  KEVR_ARRAY* d = make_arr<KEVR_STK_DIST>(52, {dist(5523, 0, 1.0f, 20200110)});
  KEVR_ARRAY* after = factors();
  KEVR_ARRAY* before = factors();
  ASSERT_EQ(load(d, no_names(), after, 20200115, 0), 0);
  ASSERT_EQ(load(d, no_names(), before, 20200105, 0), 0);
  KEVR_TIMESERIES* out = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  const int p1 = period(20200101), p20 = period(20200120);
  ASSERT_EQ(kevr_adj_map_ts(prc, out, after, p1, p20, 0, 1), 0);
  EXPECT_EQ(f(out, period(20200105)), 5.0f);
  EXPECT_EQ(f(out, period(20200110)), 10.0f);
  // The new subtype marks the series as adjusted, and the refusals below depend on it.
  EXPECT_EQ(out->subtype, KEVR_PRICE_ADJ_NUM);
  EXPECT_EQ(out->beg, p1);
  EXPECT_EQ(out->end, p20);

  KEVR_TIMESERIES* vol = make_ts(cal, KEVR_ELEM_INT, 6);
  set_ints(vol, p1, std::vector<int>(20, 1000));
  KEVR_TIMESERIES* vout = make_ts(cal, KEVR_ELEM_INT, 0);
  ASSERT_EQ(kevr_adj_map_ts(vol, vout, before, p1, p20, 0, -1), 0);
  EXPECT_EQ(iv(vout, period(20200105)), 1000);
  EXPECT_EQ(iv(vout, period(20200112)), 500);
  EXPECT_EQ(vout->subtype, KEVR_VOLUME_ADJ_NUM);
  // Adjusted objects are not adjusted again.
  KEVR_TIMESERIES* again = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  EXPECT_EQ(kevr_adj_map_ts(out, again, after, p1, p20, 0, 1), -1);
  // reported() takes the location number first and the message number second. Prices and volumes
  // have their own pair.
  EXPECT_TRUE(reported(3697, 1305));
  EXPECT_EQ(kevr_adj_map_ts(vout, make_ts(cal, KEVR_ELEM_INT, 0), before, p1, p20, 0, -1), -1);
  EXPECT_TRUE(reported(3698, 1306));
}

// A name record whose last argument is 0 is a gap. It cuts the record around it into the part
// before, the gap itself and the part after, which keep the same factor unless the gap rule is on.
// With the reference on 20200115 the rule zeroes the records up to 20200107, while 20200108 lies
// on the reference's side and keeps 0.5.
TEST_F(AdjustTest, GapSplitsItsRecordAndTheGapRuleZeroesAcrossIt) {
  KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(
      51, {name(20200101, 20200104, 1), name(20200105, 20200107, 0), name(20200108, 20200120, 1)});
  KEVR_ARRAY* d = make_arr<KEVR_STK_DIST>(52, {dist(5523, 0, 1.0f, 20200110)});
  KEVR_ARRAY* plain = factors();
  ASSERT_EQ(load(d, names, plain, 20200115, 0, 0), 0);
  expect_records(plain,
                 {{20200101, 20200104, 0, 0.5},
                  {20200105, 20200107, -1, 0.5},
                  {20200108, 20200109, -2, 0.5},
                  {20200110, 20200120, 1, 1.0},
                  {20200121, 20991231, -3, 1.0}},
                 "no gap rule");
  KEVR_ARRAY* ruled = factors();
  ASSERT_EQ(load(d, names, ruled, 20200115, 0, 1), 0);
  expect_records(ruled,
                 {{20200101, 20200104, 0, 0.0},
                  {20200105, 20200107, -1, 0.0},
                  {20200108, 20200109, -2, 0.5},
                  {20200110, 20200120, 1, 1.0},
                  {20200121, 20991231, -3, 1.0}},
                 "gap rule, reference after");
  // With the reference inside the gap, each record lies across the gap's edge or in the gap, so no
  // factor is left.
  KEVR_ARRAY* inside = factors();
  ASSERT_EQ(load(d, names, inside, 20200106, 0, 1), 0);
  for (int i = 0; i < inside->num; ++i) EXPECT_EQ(rec(inside, i).factor, 0.0);

  // Values before the gap cannot be adjusted: 0.0 multiplying, missing dividing.
  KEVR_TIMESERIES* out = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  const int p1 = period(20200101), p20 = period(20200120);
  ASSERT_EQ(kevr_adj_map_ts(prc, out, ruled, p1, p20, 0, 1), 0);
  EXPECT_EQ(f(out, period(20200102)), 0.0f);
  EXPECT_EQ(f(out, period(20200108)), 5.0f);
  // The target is already marked as adjusted from the first call; this function refuses adjusted
  // sources but writes to such a target again. Dividing gives 10 / 0.5 = 20 on 20200108, and the
  // zero factor gives the missing value -99 instead of a division by zero.
  ASSERT_EQ(kevr_adj_map_ts(prc, out, ruled, p1, p20, 0, -1), 0);
  EXPECT_EQ(f(out, period(20200102)), -99.0f);
  EXPECT_EQ(f(out, period(20200108)), 20.0f);
}

TEST_F(AdjustTest, ManyGapsNeverWritePastTheFactorArray) {
  // Ten one-day gaps on alternate days and a split: far more records than the
  // distribution array's capacity.
  std::vector<KEVR_STK_NAME> nm;
  // Even dates are gaps, so they fall on 20200102, 20200104 and so on to 20200120.
  for (int dt = 20200101; dt <= 20200120; dt = kevr_cal_incr(dt)) nm.push_back(name(dt, dt, (dt % 2) ? 1 : 0));
  KEVR_ARRAY* names = make_arr(51, nm);
  // The distribution array has a capacity of 1, which lets the factor array below start with one
  // slot and still be accepted.
  KEVR_ARRAY* d = make_arr<KEVR_STK_DIST>(52, {dist(5523, 0, 1.0f, 20200111)}, 1);
  KEVR_ARRAY* out = factors(1);
  ASSERT_EQ(load(d, names, out, 20200120, 0), 0);
  // Two more records per gap, but one for the gaps on the last day of a
  // record (20200110 before the split, 20200120 the last date): no remainder.
  EXPECT_EQ(out->num, 3 + 2 * 8 + 1 * 2);
  // The 21 records cannot fit in the single slot the array began with, so the loader must have
  // enlarged it and updated maxarr.
  EXPECT_LE(out->num, out->maxarr);
  int gaps = 0;
  for (int i = 0; i < out->num; ++i) gaps += rec(out, i).flag == -1;
  EXPECT_EQ(gaps, 10);
  EXPECT_EQ(rec(out, out->num - 1).flag, -3);
  // Record dates stay in order, without empty records.
  for (int i = 1; i < out->num; ++i) EXPECT_EQ(rec(out, i).begdt, kevr_cal_incr(rec(out, i - 1).enddt));
}

// Wherever a gap lies against the records and the data, the records stay in
// date order, each non-empty and starting the day after the one before; the
// days of the gap inside the data are gap records; every day keeps the factor
// it has without the gap; and the gap rule zeroes exactly the days up to the
// gap's end (the reference date is the last date of data).
TEST_F(AdjustTest, GapsKeepTheRecordsOrderedDisjointAndTheirFactors) {
  struct Case {
    const char* what;
    std::vector<int> splits;
    int gapbeg, gapend;
    // The last case has 20991231 because its gap holds the reference date, which zeroes the
    // trailing record too. The case before it has 0 because a gap before the data changes nothing.
    int zero_through;  // last day the gap rule zeroes; 0 none
  } cases[] = {
      {"inside a record", {20200111}, 20200104, 20200106, 20200106},
      {"across a split", {20200111}, 20200109, 20200113, 20200113},
      {"from a record's first day", {20200111}, 20200111, 20200113, 20200113},
      {"to a record's last day", {20200111}, 20200108, 20200110, 20200110},
      {"over a whole record", {20200105, 20200108}, 20200104, 20200110, 20200110},
      {"on the first day of data", {20200111}, 20200101, 20200101, 20200101},
      {"from before the first date", {20200111}, 20191228, 20200103, 20200103},
      {"split on the first date, gap from it", {20200101}, 20200101, 20200102, 20200102},
      {"before the data altogether", {20200111}, 20191226, 20191229, 0},
      {"to the last date, holding the reference", {20200111}, 20200118, 20200120, 20991231},
  };
  const int p1 = period(20200101), p20 = period(20200120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KEVR_STK_DIST> splits;
    for (int dt : c.splits) splits.push_back(dist(5523, 0, 1.0f, dt));
    KEVR_ARRAY* d = make_arr(52, splits);
    KEVR_ARRAY* names = make_arr<KEVR_STK_NAME>(51, {name(c.gapbeg, c.gapend, 0)});
    KEVR_ARRAY* plain = factors();
    KEVR_ARRAY* gapped = factors();
    KEVR_ARRAY* ruled = factors();
    ASSERT_EQ(load(d, no_names(), plain, 20200120, 0), 0) << err_msg;
    ASSERT_EQ(load(d, names, gapped, 20200120, 0), 0) << err_msg;
    ASSERT_EQ(load(d, names, ruled, 20200120, 0, 1), 0) << err_msg;
    ASSERT_LE(gapped->num, gapped->maxarr);
    // A gap that begins before the data, such as 20191228, must not pull the first record back.
    EXPECT_EQ(rec(gapped, 0).begdt, rec(plain, 0).begdt);
    EXPECT_EQ(rec(gapped, gapped->num - 1).flag, -3);
    for (int i = 0; i < gapped->num; ++i) {
      const KEVR_ADJ_FACTOR& r = rec(gapped, i);
      EXPECT_LE(r.begdt, r.enddt) << "record " << i;
      if (i > 0) {
        EXPECT_EQ(r.begdt, kevr_cal_incr(rec(gapped, i - 1).enddt)) << "record " << i;
      }
    }
    // The factor in force on a day: the last record starting on or before it.
    auto on = [](KEVR_ARRAY* a, int day) -> const KEVR_ADJ_FACTOR& {
      // Index 0 is also the answer for a day before the first record, but the loop below starts on
      // that record's first day.
      int k = 0;
      for (int i = 0; i < a->num; ++i)
        if (rec(a, i).begdt <= day) k = i;
      return rec(a, k);
    };
    // Starts at the first record and not at the first data date, so the extra record for 20191231
    // is covered when a split falls on 20200101.
    for (int day = rec(plain, 0).begdt; day <= 20200120; day = kevr_cal_incr(day)) {
      SCOPED_TRACE(day);
      // The comparison is exact because the pieces of a cut record must carry its factor over
      // unchanged.
      EXPECT_EQ(on(gapped, day).factor, on(plain, day).factor);
      // Comparing two conditions tests both directions: days in the gap must be flagged and days
      // outside it must not be.
      EXPECT_EQ(on(gapped, day).flag == -1, day >= c.gapbeg && day <= c.gapend);
      EXPECT_EQ(on(ruled, day).factor == 0.0, day <= c.zero_through);
    }
    // The series map walks the records with its forward cursor: the same
    // values with and without the gap.
    KEVR_TIMESERIES* a = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    KEVR_TIMESERIES* b = make_ts(cal, KEVR_ELEM_FLOAT, 0);
    ASSERT_EQ(kevr_adj_map_ts(prc, a, plain, p1, p20, 0, 1), 0) << err_msg;
    ASSERT_EQ(kevr_adj_map_ts(prc, b, gapped, p1, p20, 0, 1), 0) << err_msg;
    for (int i = p1; i <= p20; ++i) EXPECT_EQ(f(b, i), f(a, i)) << "period " << i;
  }
}

TEST_F(AdjustTest, TrailingRuleAndMissingCodesOfIntegerSeries) {
  KEVR_ARRAY* out = factors();
  // Without distributions the factors are 1.0, so a changed value can only come from the rules
  // under test.
  ASSERT_EQ(load(make_arr<KEVR_STK_DIST>(52, {}), no_names(), out, 20200110, 0), 0);
  // Data running past the header's last date.
  KEVR_TIMESERIES* p = make_ts(cal);
  set_floats(p, period(20200119), {10.0f, 11.0f, 12.0f});
  KEVR_TIMESERIES* t = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  const int a = period(20200119), b = period(20200121);
  // The sixth argument is the trailing rule. The header ends on 20200120, so the value on 20200121
  // falls in the trailing record: with 1 it becomes missing, with 0 it keeps its factor of 1.0 and
  // stays 12.
  ASSERT_EQ(kevr_adj_map_ts(p, t, out, a, b, 1, 1), 0);
  EXPECT_EQ(f(t, b), -99.0f);
  EXPECT_EQ(f(t, a + 1), 11.0f);
  ASSERT_EQ(kevr_adj_map_ts(p, t, out, a, b, 0, 1), 0);
  EXPECT_EQ(f(t, b), 12.0f);

  KEVR_TIMESERIES* v = make_ts(cal, KEVR_ELEM_INT, 6);
  set_ints(v, a, {-99, 7, -99});
  KEVR_TIMESERIES* vt = make_ts(cal, KEVR_ELEM_INT, 0);
  // Both directions must hand the missing code -99 through as it is.
  for (int mode : {1, -1}) {
    ASSERT_EQ(kevr_adj_map_ts(v, vt, out, a, b, 0, mode), 0);
    EXPECT_EQ(iv(vt, a), -99) << mode;  // stays missing
    EXPECT_EQ(iv(vt, a + 1), 7) << mode;
    EXPECT_EQ(iv(vt, b), -99) << mode;
  }
}

// Each row spoils one argument and leaves the others usable, so the reported numbers show which
// check refused the call. The last row starts one period before the first price.
TEST_F(AdjustTest, SeriesAdjustmentRefusesBadArguments) {
  KEVR_ARRAY* out = factors();
  ASSERT_EQ(load(make_arr<KEVR_STK_DIST>(52, {}), no_names(), out, 20200110, 0), 0);
  KEVR_TIMESERIES* t = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  // The series gets a value at period 10 so that the range 10 to 10 is valid and its subtype 2 is
  // the thing refused.
  set_floats(ret, 10, {0.1f});
  const int p1 = period(20200101), p20 = period(20200120);
  struct Case {
    KEVR_TIMESERIES* s;
    KEVR_TIMESERIES* t;
    KEVR_ARRAY* f;
    int first, last, mode, loc, msg;
  } cases[] = {
      {nullptr, t, out, p1, p20, 1, 3691, 1297},
      {prc, nullptr, out, p1, p20, 1, 3692, 1297},
      {prc, make_ts(cal, KEVR_ELEM_INT, 0), out, p1, p20, 1, 3693, 1252},
      {prc, t, nullptr, p1, p20, 1, 3694, 1298},
      {prc, t, out, p1, p20, 2, 3695, 1301},
      {ret, t, out, 10, 10, 1, 3696, 1304},
      {prc, t, out, p1 - 1, p20, 1, 3699, 1308},
  };
  for (const Case& c : cases) {
    // Reports from the previous row must go, or one of them could satisfy the check for this row.
    clear_reports();
    EXPECT_EQ(kevr_adj_map_ts(c.s, c.t, c.f, c.first, c.last, 0, c.mode), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.loc << ": " << err_msg;
  }
  // Periods before the first factor record.
  KEVR_TIMESERIES* early = make_ts(cal);
  // The data covers periods 1 to 10, which start on 20191225, while the first factor record starts
  // on 20200101. The range is therefore valid for the series but not for the factors.
  set_floats(early, 1, std::vector<float>(10, 1.0f));
  EXPECT_EQ(kevr_adj_map_ts(early, t, out, 1, 10, 0, 1), -1);
  EXPECT_TRUE(reported(3700, 1303));
  // A source without data only marks the target.
  KEVR_TIMESERIES* empty = make_ts(cal);
  // The range 0 to 0 is that of an empty series, and the call succeeds without a value to scale.
  EXPECT_EQ(kevr_adj_map_ts(empty, t, out, 0, 0, 0, 1), 0);
  EXPECT_EQ(t->subtype, KEVR_PRICE_ADJ_NUM);
}

// The range passed to kevr_adj_map_arr is made of event dates: the first and the last event to be
// mapped. The reference on the last date gives a factor of 0.5 before 20200110 and 1.0 from then
// on.
TEST_F(AdjustTest, EventArraysAreCopiedAndScaled) {
  KEVR_ARRAY* d = make_arr<KEVR_STK_DIST>(
      52, {dist(1232, 1.0f, 0.0f, 20200105), dist(5523, 0.0f, 1.0f, 20200110, 1.0f),
           dist(1232, 1.0f, 0.0f, 20200115)});
  KEVR_ARRAY* fac = factors();
  ASSERT_EQ(load(d, no_names(), fac, 20200120, 0), 0);

  KEVR_ARRAY* dt = make_arr<KEVR_STK_DIST>(52, {});
  ASSERT_EQ(kevr_adj_map_arr(d, dt, fac, 20200105, 20200115, 0, 1), 0);
  EXPECT_EQ(dt->num, 3);
  EXPECT_EQ(dt->subtype, KEVR_DISTS_ADJ_NUM);
  EXPECT_EQ(at<KEVR_STK_DIST>(dt, 0).divamt, 0.5f);  // before the split
  EXPECT_EQ(at<KEVR_STK_DIST>(dt, 1).divamt, 0.0f);  // the split itself
  // The effect of the split is now in the scaled amounts, so its own factors come back as zero.
  EXPECT_EQ(at<KEVR_STK_DIST>(dt, 1).facpr, 0.0f);
  EXPECT_EQ(at<KEVR_STK_DIST>(dt, 1).facshr, 0.0f);
  EXPECT_EQ(at<KEVR_STK_DIST>(dt, 2).divamt, 1.0f);
  // Already adjusted: refused.
  EXPECT_EQ(kevr_adj_map_arr(dt, make_arr<KEVR_STK_DIST>(52, {}), fac, 20200105, 20200115, 0, 1), -1);

  KEVR_STK_SHARE s1{1000, 20200102, 20200109, 0}, s2{2000, 20200110, 20200120, 0};
  KEVR_ARRAY* sh = make_arr<KEVR_STK_SHARE>(53, {s1, s2});
  KEVR_ARRAY* st = make_arr<KEVR_STK_SHARE>(53, {});
  // Shares are divided: 1000 / 0.5 = 2000 before the split and 2000 / 1.0 after it, so both
  // periods are on the same basis.
  ASSERT_EQ(kevr_adj_map_arr(sh, st, fac, 20200102, 20200110, 0, -1), 0);
  EXPECT_EQ(at<KEVR_STK_SHARE>(st, 0).shrout, 2000);
  EXPECT_EQ(at<KEVR_STK_SHARE>(st, 1).shrout, 2000);
  EXPECT_EQ(st->subtype, KEVR_SHARES_ADJ_NUM);

  // A first date before the first factor record: done, but -6.
  KEVR_STK_SHARE s0{500, 20191228, 20200101, 0};
  KEVR_ARRAY* early = make_arr<KEVR_STK_SHARE>(53, {s0, s1});
  KEVR_ARRAY* et = make_arr<KEVR_STK_SHARE>(53, {});
  // The result -6 is not a refusal. Both events are copied and the target is marked, although
  // 20191228 has no factor record. A caller must tell it apart from -1, where the call is refused.
  EXPECT_EQ(kevr_adj_map_arr(early, et, fac, 20191228, 20200102, 0, -1), -6);
  EXPECT_EQ(et->num, 2);
  EXPECT_EQ(et->subtype, KEVR_SHARES_ADJ_NUM);
  // Dates outside the records' own dates.
  EXPECT_EQ(kevr_adj_map_arr(sh, make_arr<KEVR_STK_SHARE>(53, {}), fac, 20200101, 20200110, 0, -1), -1);
  EXPECT_TRUE(reported(3712, 1309));

  // Delistings: a zero next date is exempt from the date tests and from -6.
  KEVR_STK_DELIST dl = delist(20200120, 200, 0, 7.0f);
  dl.dlamt = 3.0f;
  KEVR_ARRAY* da = make_arr<KEVR_STK_DELIST>(54, {dl});
  KEVR_ARRAY* dat = make_arr<KEVR_STK_DELIST>(54, {});
  // The range 0 to 0 goes with the zero next date, which would otherwise fail as lying outside the
  // factor records.
  EXPECT_EQ(kevr_adj_map_arr(da, dat, fac, 0, 0, 0, 1), 0);
  EXPECT_EQ(at<KEVR_STK_DELIST>(dat, 0).dlprc, 7.0f);  // no next date: not adjusted
  EXPECT_EQ(dat->subtype, KEVR_DILIST_ADJ_NUM);
}

// The source gets its events, header, prices and volumes, and the target needs its own arrays and
// series to receive the results. Both structures are initialised first, since only some members
// are bound here.
TEST_F(AdjustTest, WholeStructureIsAdjustedAndAdjustedTargetsAreSkipped) {
  KEVR_ARRAY* d = make_arr<KEVR_STK_DIST>(52, {dist(5523, 0, 1.0f, 20200110)});
  KEVR_STK_SHARE s1{1000, 20191201, 20200109, 0}, s2{2000, 20200110, 20200120, 0};
  KEVR_ARRAY* sh = make_arr<KEVR_STK_SHARE>(53, {s1, s2});
  KEVR_STK_STRUCT src, trg;
  kevr_stk_init_struct(&src);
  kevr_stk_init_struct(&trg);
  bind_events(&src, nullptr, d, sh, nullptr);
  bind_header(&src, hdr);
  src.prc_ts = prc;
  KEVR_TIMESERIES* vol = make_ts(cal, KEVR_ELEM_INT, 6);
  set_ints(vol, period(20200101), std::vector<int>(20, 1000));
  src.vol_ts = vol;
  bind_events(&trg, nullptr, make_arr<KEVR_STK_DIST>(52, {}), make_arr<KEVR_STK_SHARE>(53, {}), nullptr);
  trg.prc_ts = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  trg.vol_ts = make_ts(cal, KEVR_ELEM_INT, KEVR_VOLUME_ADJ_NUM);  // already adjusted: skipped
  // A value that scaling the source's 1000 would not produce: if it is still there afterwards, the
  // volume target was left alone.
  static_cast<int*>(trg.vol_ts->arr)[period(20200105)] = 123;

  ASSERT_EQ(kevr_adj_stk(&src, &trg, 20200115, 0, 0, 0, 0), 0) << err_msg;
  EXPECT_EQ(trg.permno, 10001);
  EXPECT_EQ(trg.header, src.header);
  EXPECT_EQ(f(trg.prc_ts, period(20200105)), 5.0f);
  EXPECT_EQ(trg.prc_ts->subtype, KEVR_PRICE_ADJ_NUM);
  EXPECT_EQ(iv(trg.vol_ts, period(20200105)), 123);
  EXPECT_EQ(trg.dists_arr->subtype, KEVR_DISTS_ADJ_NUM);
  // The first share period starts before the data: it takes the first date's
  // factor in the target and keeps its own date in the source.
  EXPECT_EQ(at<KEVR_STK_SHARE>(trg.shares_arr, 0).shrsdt, 20200101);
  EXPECT_EQ(at<KEVR_STK_SHARE>(trg.shares_arr, 0).shrout, 2000);
  // The array sh is bound into the source, so this reads the source's own share period.
  EXPECT_EQ(at<KEVR_STK_SHARE>(sh, 0).shrsdt, 20191201);

  EXPECT_EQ(kevr_adj_stk(nullptr, &trg, 0, 0, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3715, 1310));
}

// The series holds one divided by the factor: 1 / 0.5 = 2 before the split and 1 after it. Zero is
// passed for the remaining arguments, and the result is based on the share count after the split.
TEST_F(AdjustTest, FactorSeriesHoldsTheInverseFactorPerPeriod) {
  KEVR_STK_STRUCT stk;
  kevr_stk_init_struct(&stk);
  bind_events(&stk, nullptr, make_arr<KEVR_STK_DIST>(52, {dist(5523, 0, 1.0f, 20200110)}, 1), nullptr,
              nullptr);
  bind_header(&stk, hdr);
  stk.prc_ts = prc;
  KEVR_TIMESERIES* t = make_ts(cal, KEVR_ELEM_FLOAT, 0);
  ASSERT_EQ(kevr_adj_load_map(&stk, t, 0, 0, 0), 0) << err_msg;
  EXPECT_EQ(t->beg, period(20200101));
  // The range marks the data dates only, but values are written beyond it: 20200125 holds the
  // trailing record's 1.0, and periods before the first record, like slot 0, hold 0.0.
  EXPECT_EQ(t->end, period(20200120));
  EXPECT_EQ(f(t, period(20191226)), 0.0f);  // before the first record
  EXPECT_EQ(f(t, period(20200105)), 2.0f);
  EXPECT_EQ(f(t, period(20200110)), 1.0f);
  EXPECT_EQ(f(t, period(20200125)), 1.0f);  // the trailing record
  EXPECT_EQ(f(t, 0), 0.0f);
  EXPECT_EQ(kevr_adj_load_map(&stk, nullptr, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3688, 1124));
}

TEST_F(AdjustTest, LoaderRefusesBadArguments) {
  // The capacity of 8 matters: the default factor array matches it, while the array of 4 used
  // further down is too small and is refused.
  KEVR_ARRAY* d = make_arr<KEVR_STK_DIST>(52, {}, 8);
  KEVR_ARRAY* n = no_names();
  EXPECT_EQ(kevr_adj_load(nullptr, factors(), 0, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3675, 1110));
  EXPECT_EQ(kevr_adj_load_itm(nullptr, d, prc, n, nullptr, factors(), 0, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3676, 1291));
  EXPECT_EQ(kevr_adj_load_itm(hdr, d, prc, nullptr, nullptr, factors(), 0, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3677, 1292));
  // The series is on a calendar but holds no data, which is refused just as missing names are.
  EXPECT_EQ(kevr_adj_load_itm(hdr, d, make_ts(cal), n, nullptr, factors(), 0, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3678, 1293));
  EXPECT_EQ(kevr_adj_load_itm(hdr, d, prc, n, nullptr, factors(4), 0, 0, 0, 0), -1);
  EXPECT_TRUE(reported(3679, 1274));
  EXPECT_EQ(kevr_adj_load_itm(hdr, d, prc, n, nullptr, factors(), 0, 3, 0, 0), -1);
  EXPECT_TRUE(reported(3680, 1295));
  // A price-dependent event after the calendar's last date.
  KEVR_ARRAY* late = make_arr<KEVR_STK_DIST>(52, {dist(6100, 1.0f, 0.5f, 20200301)});
  EXPECT_EQ(kevr_adj_load_itm(hdr, late, prc, n, nullptr, factors(), 0, 1, 0, 0), -1);
  EXPECT_TRUE(reported(3681, 1294));
}

}  // namespace
}  // namespace dtest
