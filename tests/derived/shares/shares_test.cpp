// Shares outstanding: imputation from observations, share factors and name
// changes; reduction to observations; the number on a date and per period.
#include "../returns/derived_fixture.h"
#include "storage/kevr_msg.h"

namespace dtest {
namespace {

// Adds to the base fixture a stock structure and short builders for share records. A test binds
// its event arrays to the structure, runs the call and compares the resulting records.
class SharesTest : public DerivedTest {
 protected:
  KEVR_STK_STRUCT stk;
  // The base set-up runs first. The structure then starts with nothing bound, a state that the
  // refusal test relies on.
  void SetUp() override {
    DerivedTest::SetUp();
    kevr_stk_init_struct(&stk);
  }
  // Imputation accepts only an array marked with the raw subtype, so observations passed to it are
  // built here.
  KEVR_ARRAY* raw(const std::vector<KEVR_STK_SHARE>& r, int cap = 16) {
    KEVR_ARRAY* a = make_arr(53, r, cap);
    a->subtype = KEVR_SHARES_RAW_NUM;
    return a;
  }
  // The subtype of the output has to equal the one asked of the imputation, otherwise the call is
  // refused.
  KEVR_ARRAY* out(int subtype = 0, int cap = 16) {
    KEVR_ARRAY* a = make_arr<KEVR_STK_SHARE>(53, {}, cap);
    a->subtype = subtype;
    return a;
  }
  // The argument order differs from the structure: the flag comes third and the end date last, so
  // that most observations need only a number and a date. Expected records written in braces use
  // the structure's order instead.
  static KEVR_STK_SHARE sh(int shrout, int shrsdt, int shrflg = 0, int shrsenddt = 0) {
    return KEVR_STK_SHARE{shrout, shrsdt, shrsenddt, shrflg};
  }
  // Amount and price factor are 0, so the share factor is the only thing that can act on the
  // numbers.
  static KEVR_STK_DIST fs(int exdt, float facshr, int distcd = 5523) {
    return dist(distcd, 0, 0, exdt, facshr);
  }
};

void expect_shares(KEVR_ARRAY* a, const std::vector<KEVR_STK_SHARE>& want, const char* what) {
  // The count is checked first because the loop reads as many records as are wanted. A fatal
  // failure here leaves only this helper; the calling test goes on.
  ASSERT_EQ(a->num, int(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& r = static_cast<KEVR_STK_SHARE*>(a->arr)[i];
    EXPECT_EQ(r.shrout, want[i].shrout) << what << " record " << i;
    EXPECT_EQ(r.shrsdt, want[i].shrsdt) << what << " record " << i;
    EXPECT_EQ(r.shrsenddt, want[i].shrsenddt) << what << " record " << i;
    EXPECT_EQ(r.shrflg, want[i].shrflg) << what << " record " << i;
  }
}

// A factor multiplies the shares by 1 + facshr, and factors of one date are summed first: 1000 *
// (1 + 0.5 + 0.25) = 1750, where the flag 2 counts the factors. Before the first observation the
// step runs backwards: 1000 / 2 = 500, flagged -1 and dated the day before the ex-date.
TEST_F(SharesTest, ImputationFromTheExamples) {
  struct Case {
    const char* what;
    std::vector<KEVR_STK_SHARE> obs;
    std::vector<KEVR_STK_DIST> d;
    std::vector<KEVR_STK_NAME> n;
    // With keepdup, records that start on one date all stay. Each record ends the day before the
    // next one starts, so the earlier of two such records ends on the 9th although it starts on
    // the 10th.
    int keepdup, subtype;
    std::vector<KEVR_STK_SHARE> want;  // {shrout, shrsdt, shrsenddt, shrflg}
  } cases[] = {
      {"split after an observation", {sh(1000, 20200101)}, {fs(20200110, 1.0f)}, {}, 0, 0,
       {{1000, 20200101, 20200109, 0}, {2000, 20200110, 99999999, 1}}},
      {"two factors on one date", {sh(1000, 20200101)}, {fs(20200110, 0.5f), fs(20200110, 0.25f)}, {}, 0, 0,
       {{1000, 20200101, 20200109, 0}, {1750, 20200110, 99999999, 2}}},
      {"factors -1 and 0 make nothing", {sh(1000, 20200101)}, {fs(20200105, -1.0f), fs(20200110, 0.0f)}, {}, 0, 0,
       {{1000, 20200101, 99999999, 0}}},
      {"4xxx with a subtype", {sh(1000, 20200101)}, {fs(20200110, 1.0f, 4000)}, {}, 0, 15,
       {{1000, 20200101, 99999999, 0}}},
      {"4xxx without a subtype", {sh(1000, 20200101)}, {fs(20200110, 1.0f, 4000)}, {}, 0, 0,
       {{1000, 20200101, 20200109, 0}, {2000, 20200110, 99999999, 1}}},
      {"back-fill before the first observation", {sh(1000, 20200120)}, {fs(20200110, 1.0f)}, {}, 0, 0,
       {{500, 20200109, 20200109, -1}, {1000, 20200110, 20200119, 1}, {1000, 20200120, 99999999, 0}}},
      {"observation flagged 2 on the ex-date is dropped", {sh(1000, 20200101), sh(2100, 20200110, 2)},
       {fs(20200110, 1.0f)}, {}, 0, 0, {{1000, 20200101, 20200109, 0}, {2000, 20200110, 99999999, 1}}},
      {"observation flagged -3 on the ex-date is dropped", {sh(1000, 20200101), sh(2100, 20200110, -3)},
       {fs(20200110, 1.0f)}, {}, 0, 0, {{1000, 20200101, 20200109, 0}, {2000, 20200110, 99999999, 1}}},
      {"observation flagged 0 on the ex-date wins", {sh(1000, 20200101), sh(2100, 20200110)},
       {fs(20200110, 1.0f)}, {}, 0, 0, {{1000, 20200101, 20200109, 0}, {2100, 20200110, 99999999, 0}}},
      {"keepdup keeps both", {sh(1000, 20200101), sh(2100, 20200110)}, {fs(20200110, 1.0f)}, {}, 1, 0,
       {{1000, 20200101, 20200109, 0}, {2000, 20200110, 20200109, 1}, {2100, 20200110, 99999999, 0}}},
      // Of three periods starting on one date only the first goes.
      {"three on one date", {sh(1000, 20200101), sh(2100, 20200110), sh(2200, 20200110)}, {fs(20200110, 1.0f)},
       {}, 0, 0,
       {{1000, 20200101, 20200109, 0}, {2100, 20200110, 20200109, 0}, {2200, 20200110, 99999999, 0}}},
      {"observation flagged 2 elsewhere", {sh(1000, 20200101, 2)}, {}, {}, 0, 0,
       {{1000, 20200101, 99999999, -3}}},
      {"name change between observations", {sh(1000, 20200101), sh(1200, 20200120)}, {},
       {name(20200101, 20200109, 1), name(20200110, 20200131, 2)}, 0, 0,
       {{1000, 20200101, 20200109, 0}, {1000, 20200110, 20200119, -3}, {1200, 20200120, 99999999, 0}}},
  };
  for (const Case& c : cases) {
    // Clears the bindings of the case before. No header is bound either, which is why the last
    // record of each case ends at 99999999.
    kevr_stk_init_struct(&stk);
    bind_events(&stk, make_arr(51, c.n), make_arr(52, c.d), raw(c.obs), nullptr);
    KEVR_ARRAY* o = out(c.subtype);
    ASSERT_EQ(kevr_shr_imp(&stk, o, c.keepdup, c.subtype, 0), 0) << c.what << ": " << err_msg;
    expect_shares(o, c.want, c.what);
  }
}

// The last record ends at the latest of three dates: the end of the data, the delisting date and
// the day before the next date. A next date of 20200301 gives 20200229, as 2020 is a leap year; a
// delisting on 20200120 does not shorten data that run to the 31st.
TEST_F(SharesTest, LastPeriodEndsWithTheDataOrTheDelisting) {
  struct Case {
    const char* what;
    int enddt;
    std::vector<KEVR_STK_DELIST> dl;
    int want;
  } cases[] = {
      {"no delisting", 20200131, {}, 20200131},
      {"delisted after the data", 20200131, {delist(20200215, 200)}, 20200215},
      {"next date after both", 20200131, {delist(20200205, 200, 20200301)}, 20200229},
      {"delisted before the data end", 20200131, {delist(20200120, 200)}, 20200131},
  };
  for (const Case& c : cases) {
    kevr_stk_init_struct(&stk);
    bind_events(&stk, nullptr, nullptr, raw({sh(1000, 20200101)}), make_arr(54, c.dl));
    bind_header(&stk, make_header(10001, 20200101, c.enddt));
    KEVR_ARRAY* o = out();
    ASSERT_EQ(kevr_shr_imp(&stk, o, 0, 0, 0), 0) << c.what;
    // The count is asserted because the next line reads record 0.
    ASSERT_EQ(o->num, 1) << c.what;
    EXPECT_EQ(at<KEVR_STK_SHARE>(o, 0).shrsenddt, c.want) << c.what;
  }
}

TEST_F(SharesTest, HeaderStartAndPriceCalendarTrimTheFirstPeriod) {
  bind_events(&stk, nullptr, nullptr, raw({sh(1000, 20200105)}), nullptr);
  bind_header(&stk, make_header(10001, 20200101, 20200131));
  KEVR_ARRAY* o = out();
  // The last argument asks for a record from the header's begin date to the day before the first
  // observation. It repeats the first number and carries flag -2.
  ASSERT_EQ(kevr_shr_imp(&stk, o, 0, 0, 1), 0);
  expect_shares(o, {{1000, 20200101, 20200104, -2}, {1000, 20200105, 20200131, 0}}, "start record");
  // The calendar starts on the 3rd and the extra record on the 1st. The record is left out as a
  // whole, although its last two days lie inside the calendar.
  KEVR_CAL* cal = make_cal(days(20200103, 30));
  stk.prc_ts = make_ts(cal);
  // The output still holds two records from the call before; the new result replaces them instead
  // of being appended.
  ASSERT_EQ(kevr_shr_imp(&stk, o, 0, 0, 1), 0);
  expect_shares(o, {{1000, 20200105, 20200131, 0}}, "before the price calendar");
}

TEST_F(SharesTest, ImputationRefusesBadArgumentsAndFullArrays) {
  EXPECT_EQ(kevr_shr_imp(&stk, out(), 0, 0, 0), -1);
  EXPECT_TRUE(reported(4965, 2157));
  // Observations on the 1st and 15th and factors on the 10th and 20th make the four periods that
  // the capacity check below needs.
  bind_events(&stk, nullptr, make_arr<KEVR_STK_DIST>(52, {fs(20200110, 1.0f), fs(20200120, 1.0f)}),
              raw({sh(1000, 20200101), sh(1000, 20200115)}, 3), nullptr);
  stk.shares_arr->subtype = 0;
  EXPECT_EQ(kevr_shr_imp(&stk, out(), 0, 0, 0), -1);
  EXPECT_TRUE(reported(4966, 1273));
  stk.shares_arr->subtype = KEVR_SHARES_RAW_NUM;
  EXPECT_EQ(kevr_shr_imp(&stk, out(5), 0, 0, 0), -1);
  EXPECT_TRUE(reported(4967, 1273));
  // Four periods do not fit an output of capacity 3; the count stays.
  KEVR_ARRAY* small = out(0, 3);
  // A count of 1 set beforehand shows whether the failed call touched it.
  small->num = 1;
  EXPECT_EQ(kevr_shr_imp(&stk, small, 0, 0, 0), -1);
  EXPECT_TRUE(reported(4974, 2073));
  EXPECT_EQ(small->num, 1);
  // The item twin refuses a null price series without a report.
  clear_reports();
  KEVR_ROW* h = make_header(1, 20200101, 20200131);
  EXPECT_EQ(kevr_shr_imp_itm(stk.shares_arr, stk.dists_arr, stk.names_arr, stk.delist_arr, h, nullptr, out(),
                             0, 0, 0),
            -1);
  EXPECT_EQ(err_msg[0], '\0');
}

TEST_F(SharesTest, ReductionKeepsObservationsAndTheirEnds) {
  // The dropped record flagged 3 leaves no hole: the observation before it takes over its end
  // date, so its end moves from the 9th to the 19th.
  KEVR_ARRAY* a = make_arr<KEVR_STK_SHARE>(53, {sh(1, 20200101, 0, 20200109), sh(2, 20200110, 3, 20200119),
                                               sh(3, 20200120, 0, 20200131)});
  ASSERT_EQ(kevr_shr_raw(a), 0);
  expect_shares(a, {{1, 20200101, 20200119, 0}, {3, 20200120, 20200131, 0}}, "raw");
  EXPECT_EQ(a->subtype, KEVR_SHARES_RAW_NUM);
  // Flags 2 and -3 go as well in this variant. With no observation before them, their days are not
  // given to the survivor, which still starts on the 20th.
  KEVR_ARRAY* b = make_arr<KEVR_STK_SHARE>(53, {sh(1, 20200101, 2, 20200109), sh(2, 20200110, -3, 20200119),
                                               sh(3, 20200120, 0, 20200131)});
  ASSERT_EQ(kevr_shr_raw_all(b), 0);
  expect_shares(b, {{3, 20200120, 20200131, 0}}, "raw_all");
  // A raw array is left as it is.
  ASSERT_EQ(kevr_shr_raw_all(b), 0);
  EXPECT_EQ(b->num, 1);
}

// The lookup imputes from the raw observation, so the split of the 10th doubles the number without
// a stored record for it. Dates before the first record get the first number; dates after the
// header's end get 0.
TEST_F(SharesTest, NumberOnADate) {
  bind_events(&stk, nullptr, make_arr<KEVR_STK_DIST>(52, {fs(20200110, 1.0f)}), raw({sh(1000, 20200105)}),
              nullptr);
  bind_header(&stk, make_header(10001, 20200101, 20200131));
  struct Case {
    int date, want;
  } cases[] = {{20200102, 1000} /* before the first record */, {20200109, 1000}, {20200110, 2000},
               {20200131, 2000}, {20200201, 0} /* after the data */};
  for (const Case& c : cases) {
    // Filled with 9s so that a field the call does not write is noticed. When nothing applies, the
    // whole record must equal the null record, not just its share count.
    KEVR_STK_SHARE rec{9, 9, 9, 9};
    EXPECT_EQ(kevr_shr_num(&stk, c.date, 0, &rec), c.want) << c.date;
    EXPECT_EQ(rec.shrout, c.want);
  }
  KEVR_STK_SHARE rec{9, 9, 9, 9};
  kevr_shr_num(&stk, 20200201, 0, &rec);
  EXPECT_EQ(std::memcmp(&rec, &nullshare, sizeof rec), 0);
  EXPECT_EQ(stk.shares_arr->num, 1);  // the structure's own array is untouched
}

TEST_F(SharesTest, FailedLookupsPutTheStructureBack) {
  // An imputed array of another subtype must be reduced and imputed again;
  // the imputation fails on a distribution array of the wrong type.
  KEVR_ARRAY* own = make_arr<KEVR_STK_SHARE>(53, {sh(1000, 20200105, 1)});
  own->subtype = 15;
  bind_events(&stk, nullptr, make_arr<KEVR_STK_NAME>(51, {}), own, nullptr);
  stk.dists_arr->arrtype = 51;
  // The structure keeps a pointer to the elements beside the array itself. A failed call must
  // restore both, or the two would describe different arrays.
  KEVR_STK_SHARE* elems = stk.shares;
  EXPECT_EQ(kevr_shr_num(&stk, 20200110, 0, nullptr), -1);
  EXPECT_TRUE(reported(4992, 50));
  EXPECT_EQ(stk.shares_arr, own);
  EXPECT_EQ(stk.shares, elems);
  KEVR_CAL* cal = make_cal(days(20200101, 20));
  KEVR_TIMESERIES* ts = make_ts(cal, KEVR_ELEM_INT, 0);
  EXPECT_EQ(kevr_shr_map(&stk, ts, 1, 10, 0), -1);
  EXPECT_TRUE(reported(4984, 50));
  EXPECT_EQ(stk.shares_arr, own);
  EXPECT_EQ(stk.shares, elems);
  own->subtype = KEVR_SHARES_RAW_NUM;
  EXPECT_EQ(kevr_shr_reimp(&stk, 0), -1);
  EXPECT_TRUE(reported(6810, 51));
  EXPECT_EQ(stk.shares_arr, own);
  EXPECT_EQ(stk.shares, elems);
}

TEST_F(SharesTest, MappingFillsEveryPeriodAndNeedsRoomForTheLast) {
  // The calendar is daily from the 1st, so period 10 is the 10th, the ex-date on which the number
  // doubles.
  KEVR_CAL* cal = make_cal(days(20200101, 20));
  bind_events(&stk, nullptr, make_arr<KEVR_STK_DIST>(52, {fs(20200110, 1.0f)}), raw({sh(1000, 20200105)}),
              nullptr);
  KEVR_TIMESERIES* ts = make_ts(cal, KEVR_ELEM_INT, 0);
  ASSERT_EQ(kevr_shr_map(&stk, ts, 2, 15, 0), 0) << err_msg;
  EXPECT_EQ(ts->beg, 2);
  EXPECT_EQ(ts->end, 15);
  EXPECT_EQ(iv(ts, 2), 1000);  // before the first record: the first number
  EXPECT_EQ(iv(ts, 9), 1000);
  EXPECT_EQ(iv(ts, 10), 2000);
  EXPECT_EQ(iv(ts, 15), 2000);
  EXPECT_EQ(iv(ts, 0), 0);
  // Fifteen elements end at index 14, so period 15 has no place and the call is refused.
  KEVR_TIMESERIES* exact = make_ts(cal, KEVR_ELEM_INT, 0, 15);
  EXPECT_EQ(kevr_shr_map(&stk, exact, 2, 15, 0), -1);
  EXPECT_TRUE(reported(4979, 1254));

  // The item twin: an array of the asked subtype needs no price series; one
  // that must be imputed does.
  KEVR_ROW* h = make_header(1, 20200101, 20200131);
  // Neither record has an end date, yet period 7 gives 1000 and period 8 gives 3000: the start
  // dates are enough to place them.
  KEVR_ARRAY* imputed = make_arr<KEVR_STK_SHARE>(53, {sh(1000, 20200101), sh(3000, 20200108)});
  imputed->subtype = 15;
  ASSERT_EQ(kevr_shr_map_itm(imputed, stk.dists_arr, stk.names_arr, stk.delist_arr, h, nullptr, ts, 1, 10, 15), 0);
  EXPECT_EQ(iv(ts, 7), 1000);
  EXPECT_EQ(iv(ts, 8), 3000);
  // Asking for subtype 0 of an array with subtype 15 forces an imputation, which needs the price
  // series. The imputation refuses the null silently, so the report seen here is the mapping's
  // own.
  EXPECT_EQ(kevr_shr_map_itm(imputed, stk.dists_arr, stk.names_arr, stk.delist_arr, h, nullptr, ts, 1, 10, 0), -1);
  EXPECT_TRUE(reported(4984, 50));
}

// The old record flagged 5 is discarded, and its 7 shares with it; the split is worked out afresh
// as 1000 * 2 = 2000. The name change of the 15th carries flag 2 here, where the plain imputation
// above gives -3.
TEST_F(SharesTest, ReimputationReplacesTheArrayWithRawFlags) {
  bind_events(&stk, make_arr<KEVR_STK_NAME>(51, {name(20200101, 20200114, 1), name(20200115, 20200131, 2)}),
              make_arr<KEVR_STK_DIST>(52, {fs(20200110, 1.0f)}),
              make_arr<KEVR_STK_SHARE>(53, {sh(1000, 20200101), sh(7, 20200110, 5)}), nullptr);
  ASSERT_EQ(kevr_shr_reimp(&stk, 15), 0) << err_msg;
  EXPECT_EQ(stk.shares_arr->subtype, 15);
  expect_shares(stk.shares_arr,
                {{1000, 20200101, 20200109, 0}, {2000, 20200110, 20200114, 1}, {2000, 20200115, 99999999, 2}},
                "reimputed");
}

}  // namespace
}  // namespace dtest
