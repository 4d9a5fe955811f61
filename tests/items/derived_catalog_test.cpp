// The builder catalog's derived items of the codes 50004, 50007 to 50012 and
// 51001, read through item handles on databases the builder writes: a daily
// stock root that also holds a monthly set (so the monthly calendar the
// volume statistics are on), and the sample treasury root. Every expected
// value is worked out from the descriptions below.
#include <cstring>
#include <filesystem>

#include "items/kevr_itm_load.h"
#include "items/kevr_itm_open.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "records/kevr_rec_stock.h"

namespace {

// Two securities over the weekdays of January and February 1998:
// 10001 with 1500 shares observed from 19980102 and 2000 from 19980202
//   (a share flag 0 each), prices 10, 10.5, -10.25 (no trade) on the first
//   three days and 11 on 19980202, volumes 100, 200, 300 in January and 400
//   on 19980202;
// 10002 without share observations, prices from 19980105.
const char kStocks[] =
    "weekdays 19980102 41\n"
    "security 10001\n"
    "header permco=500 exchcd=1 shrcd=10 siccd=3571 begdt=19980102 enddt=19980227 dlstcd=100 cusip=11111110 ticker=A\n"
    "name namedt=19980102 nameenddt=19980227 shrcd=10 exchcd=1 siccd=3571 ncusip=11111110 ticker=A comnam=\"A\"\n"
    "share shrout=1500 shrsdt=19980102 shrsenddt=19980201\n"
    "share shrout=2000 shrsdt=19980202 shrsenddt=19980227\n"
    "delist dlstdt=99999999 dlstcd=100\n"
    "day 19980102 prc=10 vol=100\n"
    "day 19980105 prc=10.5 vol=200\n"
    "day 19980106 prc=-10.25 vol=300\n"
    "day 19980202 prc=11 vol=400\n"
    "end\n"
    "security 10002\n"
    "header permco=600 exchcd=1 shrcd=10 siccd=2000 begdt=19980105 enddt=19980227 dlstcd=100 cusip=22222220 ticker=B\n"
    "name namedt=19980105 nameenddt=19980227 shrcd=10 exchcd=1 siccd=2000 ncusip=22222220 ticker=B comnam=\"B\"\n"
    "day 19980105 prc=5 vol=10\n"
    "end\n";
// The monthly set beside it: the month ends of December 1997 to February
// 1998 (a month end before the daily calendar, so that January is a whole
// month of it).
const char kMonths[] =
    "calendar 19971231 19980130 19980227\n"
    "security 10001\n"
    "header permco=500 begdt=19980130 enddt=19980227 cusip=11111110 ticker=A\n"
    "name namedt=19980130 nameenddt=19980227 ncusip=11111110 ticker=A\n"
    "end\n";

// One treasury issue with daily quotes and yields, the last ones on the last
// trading day of February, whose values the month-end items take; January
// is the monthly calendar's first period, which maps to its own date alone
// (19980130, a day without quotes).
const char kTreasury[] =
    "weekdays 19980102 41\n"
    "treasury 100 payments=2\n"
    "issue 2004001\n"
    "master treasnox=2004001 tseq=1 mthbegdt=19980130 mthenddt=19980227 dlybegdt=19980102 dlyenddt=19980227 "
    "tcusip=\"912827AB\" treasno=\"204001\"\n"
    "value quote_dly 19980102 s1=100 s2=100.5\n"
    "value quote_dly 19980203 s1=101 s2=101.5\n"
    "value quote_dly 19980227 s1=102 s2=102.5\n"
    "value yield_dly 19980203 s1=5.5\n"
    "value yield_dly 19980227 s1=5.4\n"
    "end\n";

class DerivedCatalogTest : public kevr_testing::FreshLibraryTest {
 protected:
  DerivedCatalogTest() : FreshLibraryTest("kevr_itmdervcat_", true) {}
  std::string stocks, treasury;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    stocks = dir + "stocks/";
    treasury = dir + "treasury/";
    for (const std::string& d : {stocks, treasury}) std::filesystem::create_directory(d);
    kevr_dbb::Description sd, md, td;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(kStocks, &sd, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::parse(kMonths, &md, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::parse(kTreasury, &td, &err), 0) << err;
    kevr_dbb::InitOptions opt = kevr_dbb::options_for(sd);
    opt.treasury_set = true;
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(stocks, sd, 10, opt, &err), 0) << err << err_msg;
    ASSERT_EQ(kevr_dbb::build(stocks, md, 20, opt, &err), 0) << err << err_msg;
    ASSERT_EQ(kevr_dbb::build(treasury, td, kevr_dbb::kTrsSetid, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    FreshLibraryTest::TearDown();
  }
  void open(const std::string& root, int app, const char* name, const char* items) {
    ASSERT_EQ(kevr_itm_init(&h, root.c_str(), app, name), 0) << err_msg;
    ASSERT_EQ(kevr_itm_load(h, items, KEVR_ITM_MATCH_EXACT), 0) << err_msg;
    ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  }
  void read(const char* key_item, int key) {
    int count = 0;
    ASSERT_EQ(kevr_itm_set_key(h, key_item, &key), 0);
    ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  }
  KEVR_ITM* find(const char* name, int keyset) {
    KEVR_ITM* it = nullptr;
    EXPECT_EQ(kevr_itm_find(h, name, keyset, &it), 0) << name;
    return it;
  }
  // A series item's value on a date of its calendar; "missing" when it is.
  std::string on(const char* name, int keyset, int date) {
    KEVR_ITM* it = find(name, keyset);
    if (it == nullptr || it->disp_cal == nullptr) return "no calendar";
    const int pos = kevr_cal_search(it->disp_cal->cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_EXACT, 0);
    if (pos <= 0) return "no period";
    KEVR_ITM_VALUE v{};
    if (kevr_itm_get_arrval(it, pos, &v) != 0) return std::string("failed: ") + err_msg;
    if (v.missing != 0) return "missing";
    char b[64];
    if (it->itm_info->type == KEVR_ELEM_INT) {
      int i;
      std::memcpy(&i, v.value, sizeof i);
      std::snprintf(b, sizeof b, "%d", i);
    } else {
      double d;
      std::memcpy(&d, v.value, sizeof d);
      std::snprintf(b, sizeof b, "%g", d);
    }
    return b;
  }
};

TEST_F(DerivedCatalogTest, SharesCapitalisationAndVolumesOfAStock) {
  open(stocks, 31, "stk1", "SHRCAP;VOLSTATS;RAWSHARES");
  read("KYPERMNO", 10001);
  const int ks = 10;
  EXPECT_EQ(on("DSHROUT", ks, 19980102), "1500");
  EXPECT_EQ(on("DSHROUT", ks, 19980106), "1500");
  EXPECT_EQ(on("DSHROUT", ks, 19980202), "2000");
  // Capitalisation: the absolute price times the shares; lagged, the
  // previous period's.
  EXPECT_EQ(on("CAP", ks, 19980102), "15000");
  EXPECT_EQ(on("CAP", ks, 19980106), "15375");
  EXPECT_EQ(on("CAPL", ks, 19980105), "15000");
  // January's three volumes and February's one.
  EXPECT_EQ(on("VOLAVG", ks, 19980130), "200");
  EXPECT_EQ(on("VOLMED", ks, 19980130), "200");
  EXPECT_EQ(on("VOLAVG", ks, 19980227), "400");
  EXPECT_EQ(on("VOLMED", ks, 19980227), "400");
  // The raw observations: both share records, flagged 0.
  const KEVR_ITM* raw = find("RSHARES", ks);
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(raw->objtype, KEVR_OBJ_ARR);
  const auto* rows = static_cast<const KEVR_ARRAY*>(raw->obj);
  ASSERT_EQ(rows->num, 2);
  const auto* share = static_cast<const KEVR_STK_SHARE*>(rows->arr);
  EXPECT_EQ(share[0].shrout, 1500);
  EXPECT_EQ(share[0].shrsdt, 19980102);
  EXPECT_EQ(share[1].shrout, 2000);
  EXPECT_EQ(share[1].shrsdt, 19980202);
}

TEST_F(DerivedCatalogTest, MonthEndsOfATreasuryIssuesDailyData) {
  open(treasury, 20, "trs1", "TRS_MONTHEND");
  read("KYTREASNOX", 2004001);
  const int ks = kevr_dbb::kTrsSetid;
  // February's last trading day's bid, ask and yield.
  EXPECT_EQ(on("PRIC1R", ks, 19980227), "102");
  EXPECT_EQ(on("PRIC2R", ks, 19980227), "102.5");
  EXPECT_EQ(on("TMDYLD", ks, 19980227), "5.4");
  EXPECT_EQ(on("PRIC1R", ks, 19980130), "missing");
}

}  // namespace
