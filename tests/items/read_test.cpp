// Opening item handles on databases the builder writes and reading them:
// keys in and out, every fixed group of a stock and an index set read, item
// values, the wanted modules and the default calendar windows.
#include <filesystem>

#include "../stocksets/stk_fixture.h"
#include "dbb_catalog.h"
#include "items/kevr_itm_load.h"
#include "items/kevr_itm_open.h"
#include "itm_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "derived/kevr_ret.h"
#include "stocksets/kevr_ind.h"
#include "stocksets/kevr_stk.h"

using namespace itmtest;

namespace {

class ItmReadTest : public kevr_testing::FreshLibraryTest {
 protected:
  ItmReadTest() : FreshLibraryTest("kevr_itmread_", true) {}
  std::string stocks, indexes;
  kevr_dbb::InitOptions opt;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    stocks = dir + "stocks/";
    indexes = dir + "indexes/";
    for (const std::string& d : {stocks, indexes}) std::filesystem::create_directory(d);
    kevr_dbb::Description sd, id;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(stktest::kSmall, &sd, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_indexes.txt"), &id, &err),
              0)
        << err;
    opt = kevr_dbb::options_for(id);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(stocks, sd, 10, opt, &err), 0) << err << err_msg;
    ASSERT_EQ(kevr_dbb::build(indexes, id, 440, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    FreshLibraryTest::TearDown();
  }
  void open_stock(const char* items) {
    ASSERT_EQ(kevr_itm_init(&h, stocks.c_str(), 31, "stk1"), 0) << err_msg;
    ASSERT_EQ(kevr_itm_load(h, items, KEVR_ITM_MATCH_EXACT), 0) << err_msg;
    ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  }
  KEVR_ITM_GRP* group(const char* name) {
    for (int g = 0; g < h->itm_grp_arr->num; ++g)
      if (std::string(h->itm_grp[g].grp_info->grp_name) == name) return &h->itm_grp[g];
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }
  KEVR_ITM* find(const char* name, int keyset) {
    KEVR_ITM* it = nullptr;
    EXPECT_EQ(kevr_itm_find(h, name, keyset, &it), 0) << name;
    return it;
  }
  void open_index(const char* items) {
    ASSERT_EQ(kevr_itm_init(&h, indexes.c_str(), 35, "ind1"), 0) << err_msg;
    ASSERT_EQ(kevr_itm_load(h, items, KEVR_ITM_MATCH_EXACT), 0) << err_msg;
    ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  }
  // The value of a series item on a date of its display calendar.
  KEVR_ITM_VALUE value_on(const char* name, int keyset, int date) {
    KEVR_ITM_VALUE v{};
    KEVR_ITM* it = find(name, keyset);
    if (it == nullptr || it->disp_cal == nullptr) {
      ADD_FAILURE() << name << " has no calendar";
      return v;
    }
    const int pos = kevr_cal_search(it->disp_cal->cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_EXACT, 0);
    EXPECT_GT(pos, 0) << name << " " << date;
    EXPECT_EQ(kevr_itm_get_arrval(it, pos, &v), 0) << name << ": " << err_msg;
    return v;
  }
  // The value of a row or of a structure member at position pos.
  KEVR_ITM_VALUE value_at(const char* name, int keyset, int pos) {
    KEVR_ITM_VALUE v{};
    KEVR_ITM* it = find(name, keyset);
    if (it != nullptr) { EXPECT_EQ(kevr_itm_get_arrval(it, pos, &v), 0) << name << ": " << err_msg; }
    return v;
  }
  static float as_float(const KEVR_ITM_VALUE& v) {
    float f;
    std::memcpy(&f, v.value, sizeof f);
    return f;
  }
  static int as_int(const KEVR_ITM_VALUE& v) {
    int i;
    std::memcpy(&i, v.value, sizeof i);
    return i;
  }
  static double as_double(const KEVR_ITM_VALUE& v) {
    double d;
    std::memcpy(&d, v.value, sizeof d);
    return d;
  }
  // Reads every entity in key order: the keys read.
  std::vector<int> keys_in_sequence(const char* key_item) {
    std::vector<int> keys;
    int count = 0, rc = 0;
    for (int pos = KEVR_KEY_FIRST; (rc = kevr_itm_read(h, pos, &count)) == 0; pos = KEVR_KEY_NEXT) {
      int k = 0;
      EXPECT_EQ(kevr_itm_get_key(h, key_item, &k), 0);
      keys.push_back(k);
    }
    EXPECT_EQ(rc, -4) << err_msg;
    return keys;
  }
};

TEST_F(ItmReadTest, StockHandleReadsEveryFixedGroupByPermno) {
  open_stock("STKHDR_ALL;PRICES;RETURNS;VOLUMES;NAMES;DISTS;SHARES;DELIST;TLVL(19980102,0)");
  const int ks = KEVR_STK_SETID_DAILY;
  // The set's modules: those every read loads and those of the items.
  EXPECT_EQ(h->itm_set->wanted, STK_HEAD | STK_EVENTS | STK_PRICES | STK_LOWS | STK_HIGHS | STK_BIDS | STK_ASKS |
                                    STK_ALTPRCS | STK_SPREADS | STK_VOLUMES | STK_TRADES | STK_RETURNS | STK_RETXS);
  int permno = 10001, count = -1;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, 0);  // another entity than before
  EXPECT_EQ(h->cur_key, 10001);
  int out = 0;
  ASSERT_EQ(kevr_itm_get_key(h, "KYPERMNO", &out), 0);
  EXPECT_EQ(out, 10001);

  // Series on the daily calendar.
  EXPECT_FLOAT_EQ(as_float(value_on("PRC", ks, 19980105)), 10.5f);
  EXPECT_FLOAT_EQ(as_float(value_on("BIDLO", ks, 19980102)), 9.5f);
  EXPECT_FLOAT_EQ(as_float(value_on("ASKHI", ks, 19980105)), 11.0f);
  EXPECT_FLOAT_EQ(as_float(value_on("ASK", ks, 19980106)), 10.3f);
  EXPECT_EQ(as_int(value_on("VOL", ks, 19980105)), 200);
  EXPECT_EQ(as_int(value_on("NUMTRD", ks, 19980102)), 3);
  EXPECT_FLOAT_EQ(as_float(value_on("RETX", ks, 19980106)), -0.02f);
  EXPECT_EQ(value_on("PRC", ks, 19980107).missing, 1);  // after the last price
  // Header members read their fields of the one header record.
  EXPECT_EQ(as_int(value_at("PERMCO", ks, 0)), 500);
  EXPECT_EQ(as_int(value_at("HSICCD", ks, 0)), 3571);
  EXPECT_STREQ(value_at("HCOMNAM", ks, 0).value, "ALPHA CORP");
  EXPECT_EQ(find("PERMCO", ks)->obj, find("HCOMNAM", ks)->obj);
  // Event arrays: the second name, the distribution, the shares, the delisting.
  EXPECT_STREQ(value_at("TICKER", ks, 0).value, "ALPO");
  EXPECT_STREQ(value_at("TICKER", ks, 1).value, "ALPH");
  EXPECT_EQ(value_at("TICKER", ks, 2).missing, 1);
  EXPECT_EQ(as_int(value_at("NAMEDT", ks, 1)), 19980107);
  EXPECT_EQ(as_int(value_at("DISTCD", ks, 0)), 1232);
  EXPECT_EQ(as_int(value_at("SHROUT", ks, 0)), 1500);
  EXPECT_EQ(as_int(value_at("DLSTCD", ks, 0)), 100);

  // The same entity again gives the number of key levels.
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, 1);
  // Another one replaces every value.
  permno = 10002;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, 0);
  EXPECT_FLOAT_EQ(as_float(value_on("PRC", ks, 19980106)), 4.75f);
  EXPECT_EQ(value_on("PRC", ks, 19980102).missing, 1);
  EXPECT_STREQ(value_at("TICKER", ks, 0).value, "ALPP");
  EXPECT_EQ(value_at("TICKER", ks, 1).missing, 1);
  EXPECT_EQ(as_int(value_at("DLSTCD", ks, 0)), 233);
  // An entity the set lacks.
  permno = 10009;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  EXPECT_EQ(kevr_itm_read(h, 0, &count), -2);
}

TEST_F(ItmReadTest, StockInSequenceAndByCusip) {
  open_stock("PRICES;NAMES");
  EXPECT_EQ(keys_in_sequence("KYPERMNO"), (std::vector<int>{10001, 10002, 10003}));
  // Opened again, the handle has the same items, structure chains and keys.
  auto members = [&] {
    std::vector<std::string> out;
    for (const KEVR_ITM* s = group("NAMES")->struct_list; s != nullptr; s = s->next)
      for (const KEVR_ITM* m = s->mbr_next; m != nullptr; m = m->mbr_next) out.push_back(m->itm_name);
    return out;
  };
  const std::vector<std::string> before = members();
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  EXPECT_EQ(members(), before);
  EXPECT_EQ(keys_in_sequence("KYPERMNO"), (std::vector<int>{10001, 10002, 10003}));

  // The CUSIP key searches the secondary index; the entity read is the
  // PERMNO its entry ends with.
  ASSERT_EQ(kevr_itm_load_key(h, "tcusip"), 0) << err_msg;
  char cusip[] = "22222220";
  ASSERT_EQ(kevr_itm_set_key(h, "KYCUSIP", cusip), 0) << err_msg;
  int count = 0;
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(h->cur_key, 10002);
  char out[KEVR_ITM_KEY_MAX];
  ASSERT_EQ(kevr_itm_get_key(h, "KYCUSIP", out), 0);
  EXPECT_STREQ(out, "22222220");
  EXPECT_FLOAT_EQ(as_float(value_on("PRC", KEVR_STK_SETID_DAILY, 19980105)), 5.0f);
  // In sequence the index gives the entities in CUSIP order.
  ASSERT_EQ(kevr_itm_read(h, KEVR_KEY_FIRST, &count), 0) << err_msg;
  ASSERT_EQ(kevr_itm_get_key(h, "KYCUSIP", out), 0);
  EXPECT_STREQ(out, "11111110");
  EXPECT_EQ(h->cur_key, 10001);
  char absent[] = "99999990";
  ASSERT_EQ(kevr_itm_set_key(h, "KYCUSIP", absent), 0);
  EXPECT_EQ(kevr_itm_read(h, 0, &count), -2);
}

TEST_F(ItmReadTest, IndexHandleReadsEveryFixedGroup) {
  open_index("INDHDRG;LEVELS;IRETURNS;COUNTS;REBALS;LISTS");
  const int ks = 440;
  EXPECT_EQ(h->itm_set->wanted & (IND_HEAD | IND_REBALS | IND_LISTS), IND_HEAD | IND_REBALS | IND_LISTS);
  EXPECT_EQ(keys_in_sequence("KYINDNO"), (std::vector<int>{1000010, 1000020}));
  int indno = 1000010, count = 0;
  ASSERT_EQ(kevr_itm_set_key(h, "KYINDNO", &indno), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(as_int(value_on("USDCNT", ks, 19980105)), 3);
  EXPECT_DOUBLE_EQ(as_double(value_on("TOTVAL", ks, 19980105)), 75750000.0);
  EXPECT_FLOAT_EQ(as_float(value_on("TRET", ks, 19980107)), -0.0099f);
  EXPECT_FLOAT_EQ(as_float(value_on("TIND", ks, 19980102)), 100.0f);
  EXPECT_FLOAT_EQ(as_float(value_on("IRET", ks, 19980105)), 0.0099f);
}

TEST_F(ItmReadTest, DefaultWindowsOfTheCalendars) {
  open_stock("PRICES");
  KEVR_ITM* prc = find("PRC", KEVR_STK_SETID_DAILY);
  ASSERT_NE(prc->disp_cal, nullptr);
  // Items on one calendar share its record; a daily one shows its last month.
  EXPECT_EQ(find("BID", KEVR_STK_SETID_DAILY)->disp_cal, prc->disp_cal);
  EXPECT_EQ(h->cal_avail_arr->num, 1);
  KEVR_CAL* cal = prc->disp_cal->cal;
  const int n = cal->ndays;
  ASSERT_GT(n, 25);
  const int last = cal->caldt[n];
  int month_before = last - 100;
  if (last / 100 % 100 == 1) month_before = last - 10000 + 1100;
  const int d_beg = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &month_before, KEVR_SEARCH_NEXT, 0);
  EXPECT_EQ(prc->disp_cal->begind, d_beg);
  EXPECT_EQ(prc->disp_cal->endind, n);
  EXPECT_LT(cal->caldt[d_beg - 1], month_before);

  // The other frequencies on the same calendar: only the letter decides.
  const int cut_pos = n - 2;
  const std::string cut = std::to_string(cal->caldt[cut_pos]);
  std::snprintf(h->itm_set->root_info.cutoff_date, sizeof h->itm_set->root_info.cutoff_date, "%s", cut.c_str());
  struct Case {
    char freqcd;
    int begind, endind;
  };
  for (const Case& c : {Case{'M', cut_pos - 12, cut_pos}, Case{'Q', n - 20, n}, Case{'H', n - 20, n},
                        Case{'Y', n - 10, n}, Case{'S', n - 10, n}, Case{'X', -7, n}}) {
    KEVR_ITM_CALRNG r = *prc->disp_cal;
    r.freqcd[0] = c.freqcd;
    r.begind = -7;
    ASSERT_EQ(kevr_itm_set_calrng(h, &r), 0) << c.freqcd << ": " << err_msg;
    EXPECT_EQ(r.begind, c.begind) << c.freqcd;
    EXPECT_EQ(r.endind, c.endind) << c.freqcd;
  }
  // A window that would start before the first period starts at 1.
  KEVR_CAL short_cal = *cal;
  short_cal.ndays = 8;
  KEVR_ITM_CALRNG r = *prc->disp_cal;
  r.cal = &short_cal;
  r.freqcd[0] = 'Q';
  ASSERT_EQ(kevr_itm_set_calrng(h, &r), 0);
  EXPECT_EQ(r.begind, 1);
  EXPECT_EQ(r.endind, 8);

  // A date range of the handle: its first and last periods; one ending
  // before it begins is one period long.
  h->daterng_flg = 1;
  h->beg_date = cal->caldt[10];
  h->end_date = cal->caldt[20];
  r = *prc->disp_cal;
  ASSERT_EQ(kevr_itm_set_calrng(h, &r), 0);
  EXPECT_EQ(r.begind, 10);
  EXPECT_EQ(r.endind, 20);
  h->end_date = cal->caldt[5];
  ASSERT_EQ(kevr_itm_set_calrng(h, &r), 0);
  EXPECT_EQ(r.begind, 10);
  EXPECT_EQ(r.endind, 10);
}

TEST_F(ItmReadTest, DerivedSeriesAgainstValuesWorkedByHand) {
  // 10001: prices 10, 10.5 and -10.25 (a bid/ask average) on the 2nd, 5th
  // and 6th; returns 0.05 and 0.0, without dividends 0.05 and -0.02; a
  // dividend of 0.25 goes ex on the 6th.
  open_stock("RETURNS;TLVL(19980102,0);ALVL(19980106,0)");
  const int ks = KEVR_STK_SETID_DAILY;
  int permno = 10001, count = 0;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  // Returns from prices and distributions; the one ending in X leaves the
  // dividend out; the first price has no return.
  EXPECT_FLOAT_EQ(as_float(value_on("CRET", ks, 19980105)), 0.05f);
  EXPECT_NEAR(as_float(value_on("CRET", ks, 19980106)), (10.25 + 0.25) / 10.5 - 1, 1e-6);
  EXPECT_NEAR(as_float(value_on("CRETX", ks, 19980106)), 10.25 / 10.5 - 1, 1e-6);
  EXPECT_FLOAT_EQ(as_float(value_on("CRET", ks, 19980102)), KEVR_RET_NOBASE);
  // Levels on base amount 0: the absolute price of the base date, carried
  // forward and back by the returns (with and without dividends).
  EXPECT_FLOAT_EQ(as_float(value_on("TLVL", ks, 19980102)), 10.0f);
  EXPECT_FLOAT_EQ(as_float(value_on("TLVL", ks, 19980105)), 10.5f);
  EXPECT_FLOAT_EQ(as_float(value_on("TLVL", ks, 19980106)), 10.5f);
  EXPECT_FLOAT_EQ(as_float(value_on("ALVL", ks, 19980106)), 10.25f);
  EXPECT_NEAR(as_float(value_on("ALVL", ks, 19980105)), 10.25 / 0.98, 1e-4);
  EXPECT_NEAR(as_float(value_on("ALVL", ks, 19980102)), 10.25 / 0.98 / 1.05, 1e-4);

  // A base date before the returns moves to their first date.
  ASSERT_EQ(kevr_itm_close(&h), 0);
  open_stock("TLVL(19970101,100)");
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_FLOAT_EQ(as_float(value_on("TLVL", ks, 19980102)), 100.0f);
  EXPECT_FLOAT_EQ(as_float(value_on("TLVL", ks, 19980105)), 105.0f);
}

}  // namespace
