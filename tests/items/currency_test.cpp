// Currency translation of money items, worked by hand on the builder's
// currency sample (tools/dbbuild/sample_zmb_currency.txt): company 2001
// reports in CAD, with a month in USD and one in EUR; rates are units per
// common base, so a cross rate is USD rate / CAD rate.
//
//   month 1998          Jan   Feb   Mar   Apr   May   Jun
//   PRCCM (MKT)         10    20    30    40    50    60
//   its currency        CAD   CAD   USD   EUR   CAD   CAD
//   EX1M_USDCAD         2     1.25  0     1     0     0     (CAD none, -, 0; USD 0 in Jun)
//   PRCCM in USD        20    25    30    -     -     -
//   DVPSXM (DIV), CAD   1     2     3
//   EXD_USDCAD          4     4     0                       (CAD daily rate none in Mar)
//   DVPSXM in USD       4     8     -
//
//   fiscal year         1997  1998
//   SALE (IS)           100   300    x EX12M_USDCAD 2, 4    -> 200, 1200
//   AT (BAL)            1000  2000   x EXD_USDCAD 1.25, 2.5 -> 1250, 5000
//   PRCCF (MKT, ANN)    7     8      currency code, no rate: untouched
//   XOPRO (OTH, ANN)    5     6      no currency code: untouched
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "items/kevr_itm_load.h"
#include "items/kevr_itm_open.h"
#include "itm_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "merged/kevr_zmb.h"

namespace {

constexpr int kMergedApp = 7;
constexpr int kGvkey = 2001;
constexpr int kJan98 = 13;  // monthly period of 19980130
constexpr const char* kItems = "DVPSXM;SALE;AT;PRCCM;PRCCF;XOPRO";

class CurrencyTest : public kevr_testing::FreshLibraryTest {
 protected:
  CurrencyTest() : FreshLibraryTest("kevr_itmcur_", true) {}
  std::string root;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    root = dir + "merged/";
    std::filesystem::create_directory(root);
    kevr_dbb::Description d;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(description(), &d, &err), 0) << err;
    const kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(root, d, kevr_dbb::kZmbSetid, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    FreshLibraryTest::TearDown();
  }
  virtual std::string description() const {
    return kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_zmb_currency.txt");
  }
  // A handle on the sample in currency mode `mode` (fiscal items on their
  // fiscal periods); -1 when it does not open.
  // `records` > 0 starts the calendar table with room for that many records.
  int open(const char* mode, const char* source = "CAD", const char* items = kItems, int records = 0) {
    if (kevr_itm_init(&h, root.c_str(), kMergedApp, "cur") != 0) return -1;
    std::strcpy(h->currency_mode, mode);
    std::strcpy(h->exr_currency, source);
    std::strcpy(h->fiscal_mode, "F");
    if (kevr_itm_load(h, items, KEVR_ITM_MATCH_EXACT) != 0) return -1;
    if (records > 0) {
      if (kevr_obj_init_arr(&h->cal_avail_arr, KEVR_ITM_CALRNG_NUM, 0, records, int(sizeof(KEVR_ITM_CALRNG)),
                            nullptr) != 0)
        return -1;
      h->cal_avail_arr->num = 0;
      h->cal_avail = static_cast<KEVR_ITM_CALRNG*>(h->cal_avail_arr->arr);
    }
    return kevr_itm_open(h);
  }
  // Reads the company into the handle's structure, which the items present.
  void read() {
    KEVR_ITM_SET* s = h->itm_set;
    int key = kGvkey;
    ASSERT_EQ(kevr_zmb_read(s->kevrnum, s->setid, &key, 0, static_cast<KEVR_ZMB*>(s->db_struct), s->wanted), 0)
        << err_msg;
  }
  KEVR_ITM* find(const char* name, int keyset) {
    KEVR_ITM* it = nullptr;
    EXPECT_EQ(kevr_itm_find(h, name, keyset, &it), 0) << name;
    return it;
  }
  static KEVR_TIMESERIES* ts(const KEVR_ITM* it) { return static_cast<KEVR_TIMESERIES*>(it->obj); }
  static double& at(const KEVR_ITM* it, int p) { return static_cast<double*>(ts(it)->arr)[p]; }
  static bool missing(const KEVR_ITM* it, int p) { return std::memcmp(&at(it, p), &at(it, 0), sizeof(double)) == 0; }
  static double rate(const KEVR_TIMESERIES* t, int p) { return static_cast<double*>(t->arr)[p]; }
};

TEST_F(CurrencyTest, UsdTranslatesSourceValuesKeepsTargetOnesAndDropsOthers) {
  ASSERT_EQ(open("USD"), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read());
  KEVR_ITM* prc = find("PRCCM", 51);
  ASSERT_NE(prc, nullptr);
  ASSERT_NE(prc->cur_itm, nullptr);
  EXPECT_STREQ(prc->cur_itm->itm_name, "CURCDM");
  EXPECT_EQ(prc->cur_itm->keyset, 51);
  ASSERT_EQ(prc->exr_ts, prc->disp_cal->exrat1m_ts);
  ASSERT_EQ(kevr_itm_translate_currency(h), 0) << err_msg;

  // The cross rate of the monthly market items: 0.0 where either currency's
  // rate is 0.0 or absent.
  ASSERT_NE(h->exr_itm3, nullptr);
  EXPECT_STREQ(h->exr_itm3->itm_name, "EX1M_USDCAD");
  const KEVR_TIMESERIES* cross = ts(h->exr_itm3);
  EXPECT_EQ(cross->beg, kJan98);
  EXPECT_EQ(cross->end, kJan98 + 5);
  const double want_cross[6] = {2.0, 1.25, 0.0, 1.0, 0.0, 0.0};
  for (int m = 0; m < 6; ++m) EXPECT_DOUBLE_EQ(rate(cross, kJan98 + m), want_cross[m]) << "month " << m + 1;

  struct Month {
    const char* what;
    bool missing;
    double value;
  };
  const Month months[6] = {{"CAD x 2", false, 20},           {"CAD x 1.25", false, 25},
                           {"USD, no rate: kept", false, 30}, {"EUR: missing", true, 0},
                           {"CAD, rate 0: missing", true, 0}, {"CAD, USD rate 0: missing", true, 0}};
  for (int m = 0; m < 6; ++m) {
    SCOPED_TRACE(months[m].what);
    EXPECT_EQ(missing(prc, kJan98 + m), months[m].missing);
    if (!months[m].missing) {
      EXPECT_DOUBLE_EQ(at(prc, kJan98 + m), months[m].value);
    }
  }
}

TEST_F(CurrencyTest, DividendAndIncomeItemsUseTheirOwnRates) {
  // The dividend item is named first: its rate must not become the income
  // statement's, nor the other way round.
  ASSERT_EQ(open("USD"), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read());
  KEVR_ITM* div = find("DVPSXM", 51);
  KEVR_ITM* sale = find("SALE", 1);
  KEVR_ITM* at_ = find("AT", 1);
  ASSERT_TRUE(div != nullptr && sale != nullptr && at_ != nullptr);
  EXPECT_STREQ(div->cur_itm->itm_name, "CURCDDVM");
  EXPECT_STREQ(sale->cur_itm->itm_name, "CURCD");
  EXPECT_EQ(sale->cur_itm, at_->cur_itm);  // one code item per calendar and keyset
  EXPECT_EQ(div->exr_ts, div->disp_cal->exratdvm_ts);
  EXPECT_EQ(sale->exr_ts, sale->disp_cal->exrat12m_ts);
  EXPECT_EQ(at_->exr_ts, at_->disp_cal->exratd_ts);
  ASSERT_TRUE(h->exr_itm2 != nullptr && h->exr_itm4 != nullptr && h->exr_itm1 != nullptr);
  EXPECT_STREQ(h->exr_itm2->itm_name, "EXD_USDCAD");
  EXPECT_STREQ(h->exr_itm4->itm_name, "EX12M_USDCAD");
  EXPECT_STREQ(h->exr_itm1->itm_name, "EXD_USDCAD");

  ASSERT_EQ(kevr_itm_translate_currency(h), 0) << err_msg;
  EXPECT_DOUBLE_EQ(at(div, kJan98), 4);
  EXPECT_DOUBLE_EQ(at(div, kJan98 + 1), 8);
  EXPECT_TRUE(missing(div, kJan98 + 2));  // no CAD daily rate in March
  EXPECT_DOUBLE_EQ(at(sale, 1), 200);
  EXPECT_DOUBLE_EQ(at(sale, 2), 1200);
  EXPECT_DOUBLE_EQ(at(at_, 1), 1250);
  EXPECT_DOUBLE_EQ(at(at_, 2), 5000);
}

// The cross rates' monthly calendar record is added while the annual
// record is being made; a full table moves that record, and its item follows.
TEST_F(CurrencyTest, ARecordMovedByTheCrossRatesCalendarKeepsItsItems) {
  ASSERT_EQ(open("USD", "CAD", "SALE", 1), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read());
  ASSERT_GE(h->cal_avail_arr->maxarr, 2);
  KEVR_ITM* sale = find("SALE", 1);
  ASSERT_NE(sale, nullptr);
  EXPECT_EQ(sale->disp_cal, &h->cal_avail[0]);
  EXPECT_EQ(sale->disp_cal->calid, KEVR_CALID_ANNUAL);
  EXPECT_EQ(sale->exr_ts, sale->disp_cal->exrat12m_ts);
  EXPECT_EQ(sale->cur_itm->disp_cal, sale->disp_cal);
  EXPECT_EQ(h->exr_itm4->disp_cal, &h->cal_avail[1]);
  ASSERT_EQ(kevr_itm_translate_currency(h), 0) << err_msg;
  EXPECT_DOUBLE_EQ(at(sale, 1), 200);
  EXPECT_DOUBLE_EQ(at(sale, 2), 1200);
}

// The merged reader translates after it has read a company, once: the same
// company again is not read again, and its values are not translated again.
TEST_F(CurrencyTest, ReadsThroughTheItemLayerComeTranslated) {
  ASSERT_EQ(kevr_itm_init(&h, root.c_str(), kMergedApp, "cur"), 0) << err_msg;
  std::strcpy(h->currency_mode, "USD");
  std::strcpy(h->fiscal_mode, "F");
  ASSERT_EQ(kevr_itm_load(h, "PRCCM;DVPSXM;SALE", KEVR_ITM_MATCH_EXACT), 0) << err_msg;
  ASSERT_EQ(kevr_itm_load_key(h, "gvkey"), 0) << err_msg;
  ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  int gvkey = kGvkey;
  char iid[] = "01";
  ASSERT_EQ(kevr_itm_set_key(h, "KYGVKEY", &gvkey), 0) << err_msg;
  ASSERT_EQ(kevr_itm_set_key(h, "KYIID", iid), 0) << err_msg;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first read" : "same company again");
    int count = -1;
    ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
    EXPECT_EQ(count, round == 0 ? 0 : h->key_lvl_arr->num);
    KEVR_ITM* prc = find("PRCCM", 51);
    KEVR_ITM* div = find("DVPSXM", 51);
    KEVR_ITM* sale = find("SALE", 1);
    ASSERT_TRUE(prc != nullptr && div != nullptr && sale != nullptr);
    EXPECT_DOUBLE_EQ(at(prc, kJan98), 20);
    EXPECT_DOUBLE_EQ(at(prc, kJan98 + 2), 30);
    EXPECT_TRUE(missing(prc, kJan98 + 3));
    EXPECT_DOUBLE_EQ(at(div, kJan98 + 1), 8);
    EXPECT_DOUBLE_EQ(at(sale, 2), 1200);
  }
}

TEST_F(CurrencyTest, OtherCategoriesAndCurrencyKeysetsAreLeftAlone) {
  ASSERT_EQ(open("USD"), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read());
  KEVR_ITM* prccf = find("PRCCF", 1);
  KEVR_ITM* oth = find("XOPRO", 1);
  ASSERT_TRUE(prccf != nullptr && oth != nullptr);
  // An annual market item gets its currency code but no rate; "OTH" neither.
  EXPECT_NE(prccf->cur_itm, nullptr);
  EXPECT_EQ(prccf->exr_ts, nullptr);
  EXPECT_EQ(oth->cur_itm, nullptr);
  EXPECT_EQ(oth->exr_ts, nullptr);

  // An item of the currencies' own keysets is never translated.
  KEVR_ITM* sale = find("SALE", 1);
  ASSERT_NE(sale, nullptr);
  for (int ks = 31; ks <= 34; ++ks) {
    sale->keyset = ks;
    EXPECT_EQ(kevr_itm_translate_currencyitm(h, sale), 0) << ks;
    EXPECT_DOUBLE_EQ(at(sale, 2), 300) << ks;
  }
  sale->keyset = 1;
  ASSERT_EQ(kevr_itm_translate_currency(h), 0) << err_msg;
  EXPECT_DOUBLE_EQ(at(prccf, 2), 8);
  EXPECT_DOUBLE_EQ(at(oth, 2), 6);
  EXPECT_DOUBLE_EQ(at(sale, 2), 1200);
}

TEST_F(CurrencyTest, ReportedCurrencyAttachesAndConvertsNothing) {
  ASSERT_EQ(open("REP"), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read());
  for (KEVR_ITM* slot : {h->exr_itm1, h->exr_itm2, h->exr_itm3, h->exr_itm4}) EXPECT_EQ(slot, nullptr);
  KEVR_ITM* prc = find("PRCCM", 51);
  KEVR_ITM* sale = find("SALE", 1);
  ASSERT_TRUE(prc != nullptr && sale != nullptr);
  EXPECT_EQ(prc->cur_itm, nullptr);
  EXPECT_EQ(sale->exr_ts, nullptr);
  EXPECT_EQ(prc->disp_cal->curcdm, nullptr);
  ASSERT_EQ(kevr_itm_translate_currency(h), 0) << err_msg;
  EXPECT_DOUBLE_EQ(at(prc, kJan98 + 3), 40);
  EXPECT_DOUBLE_EQ(at(sale, 2), 300);
}

TEST_F(CurrencyTest, CurrencyWithoutKeysetFailsTheOpenWith2111) {
  EXPECT_EQ(open("USD", "JPY", "SALE"), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 2111)) << err_msg;
  EXPECT_NE(std::string(err_msg).find("JPY"), std::string::npos) << err_msg;
}

// A semi-annual money item would read its currencies from the quarterly
// code item, period by period on another calendar: the open refuses it.
TEST_F(CurrencyTest, CodesOfAnotherCalendarFailTheOpen) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(open("USD", "CAD", "SALES"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error - currency item CURCDQ of calid 310 cannot translate itm SALES of calid 400\n");
}

TEST_F(CurrencyTest, RefusesWhatItCannotTranslate) {
  ASSERT_EQ(open("USD", "CAD", "SALE"), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read());
  KEVR_ITM* sale = find("SALE", 1);
  ASSERT_NE(sale, nullptr);

  // A frequency type the table does not know: named on standard error.
  KEVR_ITM_INFO info = *sale->itm_info;
  std::strcpy(info.freq_type, "WK");
  KEVR_ITM_INFO* real = sale->itm_info;
  sale->itm_info = &info;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load_currencyitm(h, sale->disp_cal, sale), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - invalid freq_type WK for itm SALE\n");
  sale->itm_info = real;

  // A target currency without a keyset, named in the message.
  KEVR_ITM* slot = nullptr;
  EXPECT_EQ(kevr_itm_load_exritm(h, &slot, "EXRATD", "EXD_USDCAD", "CAD", "XXX"), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 2111)) << err_msg;
  EXPECT_EQ(slot, nullptr);
  // A series the merged structure does not hold.
  EXPECT_EQ(kevr_itm_load_exritm(h, &slot, "NOSUCH", "EXD_USDCAD", "CAD", "USD"), -1);
  EXPECT_EQ(slot, nullptr);

  // Objects of the wrong kind are refused and leave the values alone.
  KEVR_TIMESERIES* codes = ts(sale->cur_itm);
  KEVR_TIMESERIES* rates = sale->exr_ts;
  KEVR_CAL* annual = rates->cal;
  KEVR_CAL* monthly = ts(h->exr_itm4)->cal;
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
  };
  const Case cases[] = {
      {"code item not of type 331", [&] { codes->arrtype = 330; }, [&] { codes->arrtype = 331; }},
      {"rate series not double", [&] { rates->arrtype = KEVR_ELEM_FLOAT; }, [&] { rates->arrtype = KEVR_ELEM_DOUBLE; }},
      {"rate series on another calendar", [&] { rates->cal = monthly; }, [&] { rates->cal = annual; }},
      {"currency codes on another calendar", [&] { codes->cal = monthly; }, [&] { codes->cal = annual; }},
      {"item not a time series", [&] { sale->objtype = KEVR_OBJ_ARR; }, [&] { sale->objtype = KEVR_OBJ_TS; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    EXPECT_EQ(kevr_itm_translate_currencyitm(h, sale), -1);
    c.mend();
    EXPECT_DOUBLE_EQ(at(sale, 2), 300);
  }
  ASSERT_EQ(kevr_itm_translate_currency(h), 0) << err_msg;
  EXPECT_DOUBLE_EQ(at(sale, 2), 1200);
}

}  // namespace

namespace {

// Fiscal shifting and composites in US dollars, on a description of two
// companies reporting in CAD; cross rates USD/CAD by month end:
//
//   month end               19971231  19980630  19981231
//   twelve-month (IS)       2         4         10
//   daily (BAL)             1.25      2.5       5
//
//   company                 2002 (year ends June)   2003 (December)
//   SALE 1997, 1998         100, 300                111, 500
//   AT   1997, 1998         1000, 2000              400, 600
//   links to PERMNO 30001   1997                    from 1998
//
// In fiscal mode "C" the annual periods of 2002 move to the June ends: the
// first (19970630) lies before the annual calendar's first date and stays on
// 19971231, the second ends 19980630 and takes June's rates: SALE 300 x 4,
// AT 2000 x 2.5. In mode "F" (and for 2003, whose years end in December) the
// second period takes December's. Both companies have two annual periods,
// so their private calendars share one id and period count: the second
// company read must not be given the rates of the first one's dates.
class ShiftedCurrencyTest : public CurrencyTest {
 protected:
  std::string description() const override {
    return "calendar 19970131 19970228 19970331 19970430 19970530 19970630\n"
           "calendar 19970731 19970829 19970930 19971031 19971128 19971231\n"
           "calendar 19980130 19980227 19980331 19980430 19980529 19980630\n"
           "calendar 19980731 19980831 19980930 19981030 19981130 19981231\n"
           "currency USD\ncurrency CAD\n"
           "exrate 19971231 code=USD daily=1 m12=1\n"
           "exrate 19980630 code=USD daily=1 m12=1\n"
           "exrate 19981231 code=USD daily=1 m12=1\n"
           "exrate 19971231 code=CAD daily=0.8 m12=0.5\n"
           "exrate 19980630 code=CAD daily=0.4 m12=0.25\n"
           "exrate 19981231 code=CAD daily=0.2 m12=0.1\n"
           "merged 2002\n"
           "master fyear1=1997 fyear2=1998 begdt=19970131 enddt=19981231 conm=\"NORTH SHORE\"\n"
           "security seq=1 iid=01 permno=30001\n"
           "link linkdt=19970101 linkenddt=19971231 permno=30001 iid=01 type=LC prim=P\n"
           "value module=des_ann kind=int period=1 series=1 value=6\n"
           "value module=des_ann kind=int period=2 series=1 value=6\n"
           "value module=is_ann period=1 series=1 value=100\n"
           "value module=is_ann period=2 series=1 value=300\n"
           "value module=bal_ann period=1 series=1 value=1000\n"
           "value module=bal_ann period=2 series=1 value=2000\n"
           "curcd module=des_ann period=1 code=CAD\n"
           "curcd module=des_ann period=2 code=CAD\n"
           "end\n"
           "merged 2003\n"
           "master fyear1=1997 fyear2=1998 begdt=19970131 enddt=19981231 conm=\"SOUTH SHORE\"\n"
           "security seq=1 iid=01 permno=30002\n"
           "link linkdt=19980101 permno=30001 iid=01 type=LC prim=P\n"
           "value module=des_ann kind=int period=1 series=1 value=12\n"
           "value module=des_ann kind=int period=2 series=1 value=12\n"
           "value module=is_ann period=1 series=1 value=111\n"
           "value module=is_ann period=2 series=1 value=500\n"
           "value module=bal_ann period=1 series=1 value=400\n"
           "value module=bal_ann period=2 series=1 value=600\n"
           "curcd module=des_ann period=1 code=CAD\n"
           "curcd module=des_ann period=2 code=CAD\n"
           "end\n";
  }
  void open_keyed(const char* keytype, const char* fiscal_mode) {
    ASSERT_EQ(kevr_itm_init(&h, root.c_str(), kMergedApp, "cur"), 0) << err_msg;
    std::strcpy(h->currency_mode, "USD");
    std::strcpy(h->exr_currency, "CAD");
    std::strcpy(h->fiscal_mode, fiscal_mode);
    ASSERT_EQ(kevr_itm_load(h, "SALE;AT", KEVR_ITM_MATCH_EXACT), 0) << err_msg;
    ASSERT_EQ(kevr_itm_load_key(h, keytype), 0) << err_msg;
    ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  }
  void read_company(int gvkey) {
    char iid[] = "01";
    ASSERT_EQ(kevr_itm_set_key(h, "KYGVKEY", &gvkey), 0) << err_msg;
    ASSERT_EQ(kevr_itm_set_key(h, "KYIID", iid), 0) << err_msg;
    int count = -1;
    ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  }
  // The dates of the item's two annual periods and its values there.
  struct Shown {
    std::vector<int> dates;
    std::vector<double> values;
    bool operator==(const Shown& o) const { return dates == o.dates && values == o.values; }
  };
  friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
    os << "{";
    for (size_t i = 0; i < s.dates.size(); ++i) os << " " << s.dates[i] << "=" << s.values[i];
    return os << " }";
  }
  Shown shown(const char* name) {
    KEVR_ITM* it = find(name, 1);
    if (it == nullptr) return {};
    const KEVR_TIMESERIES* t = ts(it);
    Shown out;
    for (int p = 1; p <= 2 && p <= t->cal->ndays; ++p) {
      out.dates.push_back(t->cal->caldt[p]);
      out.values.push_back(missing(it, p) ? -1 : at(it, p));
    }
    return out;
  }
};

TEST_F(ShiftedCurrencyTest, ShiftedFiscalItemsTakeTheRatesOfTheirShiftedPeriods) {
  struct Case {
    const char* fiscal_mode;
    std::vector<int> gvkeys;  // read in this order into one handle
    Shown sale, at;           // of the last one
  };
  const std::vector<int> june = {19971231, 19980630}, december = {19971231, 19981231};
  const Case cases[] = {
      {"C", {2002}, {june, {200, 1200}}, {june, {1250, 5000}}},
      {"F", {2002}, {december, {200, 3000}}, {december, {1250, 10000}}},
      {"C", {2002, 2003}, {december, {222, 5000}}, {december, {500, 3000}}},
      {"C", {2003, 2002}, {june, {200, 1200}}, {june, {1250, 5000}}},
      {"C", {2002, 2003, 2002}, {june, {200, 1200}}, {june, {1250, 5000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.fiscal_mode + ", last of " + std::to_string(c.gvkeys.size()));
    ASSERT_NO_FATAL_FAILURE(open_keyed("gvkey", c.fiscal_mode));
    for (int g : c.gvkeys) ASSERT_NO_FATAL_FAILURE(read_company(g));
    EXPECT_EQ(shown("SALE"), c.sale);
    EXPECT_EQ(shown("AT"), c.at);
    ASSERT_EQ(kevr_itm_close(&h), 0) << err_msg;
  }
}

// PERMNO 30001 is company 2002 in 1997 and 2003 from 1998: the composite
// holds 2002's first year and 2003's second, each translated once, also
// when the same PERMNO is read again. In mode "C" the composite's year ends
// (June, then December) put its periods on 19971231 and 19981231.
TEST_F(ShiftedCurrencyTest, CompositesAreTranslatedOnce) {
  const std::vector<int> december = {19971231, 19981231};
  for (const char* mode : {"F", "C"}) {
    SCOPED_TRACE(mode);
    ASSERT_NO_FATAL_FAILURE(open_keyed("gvkey", mode));
    // A company read first leaves its private calendar's rates behind.
    ASSERT_NO_FATAL_FAILURE(read_company(2002));
    ASSERT_EQ(kevr_itm_load_key(h, "apermno"), 0) << err_msg;
    int permno = 30001, count = -1;
    ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0) << err_msg;
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first read" : "same PERMNO again");
      ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
      EXPECT_EQ(shown("SALE"), (Shown{december, {200, 5000}}));
      EXPECT_EQ(shown("AT"), (Shown{december, {1250, 3000}}));
    }
    ASSERT_EQ(kevr_itm_close(&h), 0) << err_msg;
  }
}

}  // namespace
