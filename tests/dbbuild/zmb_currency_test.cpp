// The builder's currency rows of merged databases: exchange-rate and
// currency-code lines read, written back and refused, and a built root whose
// global file holds the rates per currency keyset, whose records hold the
// codes and which carries the fiscal calendars.
#include <cstring>
#include <filesystem>
#include <string>

#include "../stocksets/stk_fixture.h"
#include "calendars/kevr_cal.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "merged/kevr_zmb.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_dbb::Description;

// KEVR_SOURCE_DIR is joined to the path as adjacent string literals, so it must expand to a quoted
// literal. The tests below fix the sample's row counts and several of its values, so the sample
// and these numbers have to change together.
std::string currency_sample() {
  return kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_zmb_currency.txt");
}

// The two descriptions are compared through their formatted text. The direct checks on the second
// one then confirm the row counts and that an absent rate did not turn into a given one.
TEST(DescribeCurrencies, SampleParsesAndFormatsBackToTheSameDescription) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(currency_sample(), &d, &err), 0) << err;
  ASSERT_EQ(d.zmb_exrates.size(), 17u);
  const kevr_dbb::ZmbExrate& first = d.zmb_exrates[0];
  EXPECT_EQ(first.date, 19971231);
  EXPECT_EQ(first.code, "USD");
  // The has_ flags keep a rate that was not given apart from a given one, which the number alone
  // could not do.
  EXPECT_TRUE(first.has_daily && first.has_m12 && !first.has_m1);
  ASSERT_EQ(d.zmb_companies.size(), 1u);
  const std::vector<kevr_dbb::ZmbCurrencyCode>& codes = d.zmb_companies[0].currency_codes;
  ASSERT_EQ(codes.size(), 11u);
  // The list mixes two kinds of row: those with an empty module, such as row 0, and those that
  // name a module and a period, such as row 10.
  EXPECT_TRUE(codes[0].module.empty());
  EXPECT_EQ(codes[2].code, "USD");
  EXPECT_EQ(codes[10].module, "des_ann");
  EXPECT_EQ(codes[10].period, 2);
  Description again;
  ASSERT_EQ(kevr_dbb::parse(kevr_dbb::format(d), &again, &err), 0) << err;
  EXPECT_EQ(kevr_dbb::format(again), kevr_dbb::format(d));
  ASSERT_EQ(again.zmb_exrates.size(), 17u);
  EXPECT_FALSE(again.zmb_exrates[0].has_m1);  // a rate not given stays not given
  EXPECT_EQ(again.zmb_companies[0].currency_codes.size(), 11u);
}

TEST(DescribeCurrencies, BrokenLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  // In the ordering case both dates are in the calendar, so only their order is wrong: 19980227
  // comes before 19980130 for the same CAD. The two cases with a date outside the calendar expect
  // the date in the message and no line number.
  const Case cases[] = {
      {"calendar 19980130\nexrate 19980130 code=JPY daily=1\n", "line 2: bad value of code=JPY"},
      {"calendar 19980130\nexrate 19980130 code=CAD\n", "line 2: exrate without daily="},
      {"calendar 19980130 19980227\nexrate 19980227 code=CAD m1=1\nexrate 19980130 code=CAD m1=1\n",
       "line 3: exrate dates must ascend per currency"},
      {"calendar 19980130\nexrate 19980131 code=CAD m1=1\n", "exrate 19980131 is not a date of the calendar"},
      {"calendar 19980130\nexrate code=CAD m1=1\n", "line 2: expected exrate DATE"},
      {"calendar 19980130\nmerged 1\nseccurcd 19980130 series=3 code=CAD\nend\n", "line 3: bad value of series=3"},
      {"calendar 19980130\nmerged 1\nseccurcd 19980130 series=1\nend\n", "line 3: seccurcd without code="},
      {"calendar 19980130\nmerged 1\nseccurcd 19980130 code=DOLLAR\nend\n", "line 3: bad value of code=DOLLAR"},
      {"calendar 19980130\nmerged 1\nseccurcd 19980227 code=CAD\nend\n", "GVKEY 1: seccurcd 19980227 is not"},
      {"calendar 19980130\nmerged 1\ncurcd module=des period=1 code=CAD\nend\n", "line 3: bad value of module=des"},
      {"calendar 19980130\nmerged 1\ncurcd module=des_ann period=0 code=CAD\nend\n", "line 3: bad value of period"},
  };
  for (const Case& c : cases) {
    Description d;
    std::string err;
    EXPECT_NE(kevr_dbb::parse(c.text, &d, &err), 0) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

class ZmbCurrencyBuildTest : public stktest::StkTest {
 protected:
  std::string root;
  KEVR_ZMB zmb{};
  // A negative handle means nothing was opened, and TearDown then skips the close.
  int k = -1;
  // The same module mask goes to the open and to the later read, so a module that a test looks at
  // must be listed here.
  static constexpr int kWanted = ZMB_DESCRIP | ZMB_SEC | ZMB_DES_ANN;

  // Runs the whole path from text to an open database. The ASSERT macros need a void function and
  // leave only this one, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void build(const std::string& text) {
    Description d;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(text, &d, &err), 0) << err;
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", kevr_dbb::options_for(d)));
    root = dir + "db/";
    std::filesystem::create_directories(root);
    ASSERT_EQ(kevr_dbb::build(root, d, kevr_dbb::kZmbSetid, &err), 0) << err;
    // The configuration directory is set to the new root before the reference data is initialised
    // and the database is opened.
    kevr_set_config_dir(root.c_str());
    ASSERT_EQ(kevr_init_ref(), 0) << err_msg;
    k = kevr_zmb_open(root.c_str(), kevr_dbb::kZmbSetid, &zmb, kWanted, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
  }
  // Runs after a failed build too: zmb starts zeroed and k negative, so only the close depends on
  // a successful open. The close still needs zmb, hence the free comes after it.
  void TearDown() override {
    if (k >= 0) { EXPECT_EQ(kevr_zmb_close(k, kevr_dbb::kZmbSetid, &zmb), 0) << err_msg; }
    kevr_zmb_free_zmb(&zmb, 0);
    StkTest::TearDown();
  }
  static double rate(KEVR_TIMESERIES* const* group, int i, int p) { return static_cast<double*>(group[i]->arr)[p]; }
  static std::string code(const KEVR_TIMESERIES* t, int p) {
    // Codes lie in fixed slots of t->size bytes, so period p starts at p times that size. The
    // length is bounded because a code that fills its slot need not end in a zero byte.
    const char* s = static_cast<const char*>(t->arr) + size_t(p) * size_t(t->size);
    return std::string(s, strnlen(s, size_t(t->size)));
  }
};

TEST_F(ZmbCurrencyBuildTest, RatesCodesAndFiscalCalendarsReadBack) {
  ASSERT_NO_FATAL_FAILURE(build(currency_sample()));
  // Periods count from 1 and January 1997 is period 1, so December 1997 is 12 and January 1998 is
  // 13. Slot 0 is the template.
  constexpr int kJan98 = 13, kDec97 = 12, kDec98 = 24;
  // Per currency USD, CAD, EUR, GBP: one daily series, two monthly ones
  // (one-month, twelve-month rates).
  const KEVR_ZMB_GLOBAL& g = zmb.global;
  ASSERT_EQ(g.num_exratd, 4);
  // The monthly index is twice the currency's position, plus one for the twelve-month rate: CAD at
  // position 1 has series 2 and 3, GBP at position 3 has 6 and 7.
  ASSERT_EQ(g.num_exratm, 8);
  EXPECT_EQ(g.exratd_ts[0]->cal->calid, KEVR_CALID_MONTHLY);
  EXPECT_EQ(rate(g.exratd_ts, 1, kJan98), 0.25);
  EXPECT_EQ(rate(g.exratd_ts, 1, kDec97), 0.8);
  EXPECT_EQ(g.exratd_ts[1]->beg, kDec97);
  EXPECT_EQ(g.exratd_ts[1]->end, kDec98);
  EXPECT_EQ(rate(g.exratd_ts, 1, kJan98 + 2), rate(g.exratd_ts, 1, 0));  // not given: the template
  EXPECT_EQ(rate(g.exratm_ts, 2, kJan98 + 1), 0.8);                       // CAD one-month
  EXPECT_EQ(rate(g.exratm_ts, 3, kDec98), 0.25);                          // CAD twelve-month
  EXPECT_EQ(g.exratm_ts[6]->beg, 0);                                      // GBP: no rates
  // The exchange-rate items find those series by their currency's keyset.
  EXPECT_EQ(kevr_data_itm_obj_lookup("EXRAT1M", 32, &zmb), g.exratm_ts[2]);
  // Keyset 32 is CAD and 33 is EUR. Both lookups end at index 2, but the monthly group has two
  // series per currency and the daily group one.
  EXPECT_EQ(kevr_data_itm_obj_lookup("EXRATD", 33, &zmb), g.exratd_ts[2]);

  int key = 2001;
  ASSERT_EQ(kevr_zmb_read(k, kevr_dbb::kZmbSetid, &key, 0, &zmb, kWanted), 0) << err_msg;
  const KEVR_TIMESERIES* market = zmb.sec.textitem_ts[0];
  EXPECT_EQ(market->beg, kJan98);
  EXPECT_EQ(market->end, kJan98 + 5);
  EXPECT_EQ(code(market, kJan98), "CAD");
  EXPECT_EQ(code(market, kJan98 + 2), "USD");
  EXPECT_EQ(code(market, kJan98 + 3), "EUR");
  EXPECT_EQ(code(zmb.sec.textitem_ts[1], kJan98 + 2), "CAD");
  EXPECT_EQ(code(zmb.des_ann.textitem_ts[0], 2), "CAD");
  EXPECT_EQ(zmb.sec.item[2][kJan98 + 1], 2.0);  // the monthly dividend

  // The 24 months give 2 years, 8 quarters and 4 half-years. Dates count from 1, so quarter 5 is
  // the first of 1998 and half-year 3 ends in June 1998.
  KEVR_CAL* annual = kevr_cal_load(k, KEVR_CALID_ANNUAL, KEVR_CAL_ARR_DATE);
  ASSERT_NE(annual, nullptr) << err_msg;
  ASSERT_EQ(annual->ndays, 2);
  EXPECT_EQ(annual->caldt[1], 19971231);
  EXPECT_EQ(annual->caldt[2], 19981231);
  KEVR_CAL* quarterly = kevr_cal_load(k, KEVR_CALID_QUARTERLY, KEVR_CAL_ARR_DATE);
  ASSERT_NE(quarterly, nullptr) << err_msg;
  ASSERT_EQ(quarterly->ndays, 8);
  EXPECT_EQ(quarterly->caldt[5], 19980331);
  KEVR_CAL* halves = kevr_cal_load(k, KEVR_CALID_SEMIANNUAL, KEVR_CAL_ARR_DATE);
  ASSERT_NE(halves, nullptr) << err_msg;
  ASSERT_EQ(halves->ndays, 4);
  EXPECT_EQ(halves->caldt[3], 19980630);
}

// Without exchange-rate lines the global file keeps no rate series.
TEST_F(ZmbCurrencyBuildTest, NoRatesGiveNoRateSeries) {
  // The currency line alone counts as a currency but creates no series.
  ASSERT_NO_FATAL_FAILURE(build("calendar 19980130\ncurrency CAD\nmerged 1\nmaster conm=\"ONE\"\nend\n"));
  EXPECT_EQ(zmb.global.num_currency, 1);
  EXPECT_EQ(zmb.global.num_exratd, 0);
  EXPECT_EQ(zmb.global.num_exratm, 0);
}

}  // namespace
