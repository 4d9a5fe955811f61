// A treasury handle on the builder's sample treasury database: every fixed
// group read by TREASNO number, the stored series bound to the treasury
// structure's series the builder filled, reads in key order and through the
// two text indexes (issue id and CUSIP).
#include <cstring>
#include <filesystem>
#include <vector>

#include "items/kevr_itm_load.h"
#include "items/kevr_itm_open.h"
#include "itm_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "treasury/kevr_trs.h"
#include "calendars/kevr_cal.h"

namespace {

constexpr int kTreasuryApp = 20;
constexpr int kSetid = kevr_dbb::kTrsSetid;  // also the keyset of its items

class TrsReadTest : public kevr_testing::FreshLibraryTest {
 protected:
  TrsReadTest() : FreshLibraryTest("kevr_itmtrs_", true) {}
  std::string root;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    root = dir + "treasury/";
    std::filesystem::create_directory(root);
    kevr_dbb::Description d;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_treasury.txt"), &d, &err),
              0)
        << err;
    const kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(root, d, kSetid, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    FreshLibraryTest::TearDown();
  }
  void open(const char* items) {
    ASSERT_EQ(kevr_itm_init(&h, root.c_str(), kTreasuryApp, "trs1"), 0) << err_msg;
    ASSERT_EQ(kevr_itm_load(h, items, KEVR_ITM_MATCH_EXACT), 0) << err_msg;
    ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  }
  KEVR_TRS* trs() const { return static_cast<KEVR_TRS*>(h->itm_set->db_struct); }
  KEVR_ITM* find(const char* name) {
    KEVR_ITM* it = nullptr;
    EXPECT_EQ(kevr_itm_find(h, name, kSetid, &it), 0) << name;
    return it;
  }
  // The value of a series item on a date of its display calendar.
  KEVR_ITM_VALUE value_on(const char* name, int date) {
    KEVR_ITM_VALUE v{};
    KEVR_ITM* it = find(name);
    if (it == nullptr || it->disp_cal == nullptr) {
      ADD_FAILURE() << name << " has no calendar";
      return v;
    }
    const int pos = kevr_cal_search(it->disp_cal->cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_EXACT, 0);
    EXPECT_GT(pos, 0) << name << " " << date;
    EXPECT_EQ(kevr_itm_get_arrval(it, pos, &v), 0) << name << ": " << err_msg;
    return v;
  }
  // The value of a structure member at position pos.
  KEVR_ITM_VALUE value_at(const char* name, int pos) {
    KEVR_ITM_VALUE v{};
    KEVR_ITM* it = find(name);
    if (it != nullptr) {
      EXPECT_EQ(kevr_itm_get_arrval(it, pos, &v), 0) << name << ": " << err_msg;
    }
    return v;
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
  int read_treasno(int treasno, int* count) {
    EXPECT_EQ(kevr_itm_set_key(h, "KYTREASNOX", &treasno), 0) << err_msg;
    return kevr_itm_read(h, 0, count);
  }
  // Reads every issue in key order: the TREASNO numbers read.
  std::vector<int> keys_in_sequence() {
    std::vector<int> keys;
    int count = 0, rc = 0;
    for (int pos = KEVR_KEY_FIRST; (rc = kevr_itm_read(h, pos, &count)) == 0; pos = KEVR_KEY_NEXT) {
      int k = 0;
      EXPECT_EQ(kevr_itm_get_key(h, "KYTREASNOX", &k), 0);
      keys.push_back(k);
    }
    EXPECT_EQ(rc, -4) << err_msg;
    return keys;
  }
};

TEST_F(TrsReadTest, ReadsEveryFixedGroupByTreasno) {
  open("TRS_MASTER;TRS_ISSUE;TRS_IDX;TRS_PAYMENTS;TRS_DAILY;TRS_MONTHLY");
  // The descriptor every read loads and the six series modules of the items.
  EXPECT_EQ(h->itm_set->wanted, TRS_ALL_MODULES);
  int count = -1;
  ASSERT_EQ(read_treasno(2004001, &count), 0) << err_msg;
  EXPECT_EQ(count, 0);  // another issue than before
  EXPECT_EQ(h->cur_key, 2004001);
  int out = 0;
  ASSERT_EQ(kevr_itm_get_key(h, "KYTREASNOX", &out), 0);
  EXPECT_EQ(out, 2004001);

  // Master, terms and index records.
  EXPECT_EQ(as_int(value_at("TREASNOX", 0)), 2004001);
  EXPECT_EQ(as_int(value_at("TSEQ", 0)), 2);
  EXPECT_EQ(as_int(value_at("MTHBEGDT", 0)), 19980130);
  EXPECT_EQ(as_int(value_at("DLYENDDT", 0)), 19980212);
  EXPECT_STREQ(value_at("TCUSIP", 0).value, "912827AB");
  EXPECT_STREQ(value_at("TREASNO", 0).value, "204001");
  EXPECT_EQ(as_int(value_at("ITREASNOX", 0)), 2004001);
  // The terms' dates and type, as the builder stores them.
  EXPECT_EQ(as_int(value_at("TMATDT", 0)), 20080215);
  EXPECT_EQ(as_int(value_at("TDATDT", 0)), 19980102);
  EXPECT_EQ(as_int(value_at("TITYPE", 0)), 2);
  EXPECT_DOUBLE_EQ(as_double(value_at("TPUBOUT", 0)), 1000.0);
  EXPECT_DOUBLE_EQ(as_double(value_at("TCOUPRT", 0)), 5.75);
  EXPECT_STREQ(value_at("TISSUER", 0).value, "NOTE");
  EXPECT_EQ(as_int(value_at("TIDXTYPE", 0)), 2);
  EXPECT_STREQ(value_at("TIDXNAME", 0).value, "Treasury note 5 3/4 2008");
  EXPECT_EQ(find("TREASNOX")->obj, find("TCUSIP")->obj);  // members of the one master record
  // The payment rows.
  EXPECT_EQ(as_int(value_at("TPAYDT", 0)), 19980215);
  EXPECT_DOUBLE_EQ(as_double(value_at("TPAYAMT", 0)), 2.875);
  EXPECT_EQ(value_at("TPAYDT", 1).missing, 1);

  // Stored series present the series of their modules the builder filled.
  struct Bound {
    const char* item;
    KEVR_TIMESERIES* series;
    int date;
    double value;
  } const bound[] = {
      {"TDBID", trs()->quote_dly.double_ts[0], 19980102, 100.8125},
      {"TDASK", trs()->quote_dly.double_ts[1], 19980105, 101.0},
      {"TDYLD", trs()->yield_dly.double_ts[0], 19980212, 5.41},
      {"TDDURATN", trs()->yield_dly.double_ts[1], 19980102, 7.91},
      {"TDIDXRET", trs()->index_dly.double_ts[0], 19980105, 0.0012},
      {"TMYLD", trs()->yield_mth.double_ts[0], 19980227, 5.43},
      {"TMBID", trs()->quote_mth.double_ts[0], 19980130, 101.25},
      {"TMASK", trs()->quote_mth.double_ts[1], 19980130, 101.3125},
      {"TMIDXRET", trs()->index_mth.double_ts[0], 19980227, 0.0041},
  };
  for (const Bound& b : bound) {
    SCOPED_TRACE(b.item);
    KEVR_ITM* it = find(b.item);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->obj, b.series);
    EXPECT_EQ(it->objtype, KEVR_OBJ_TS);
    EXPECT_DOUBLE_EQ(as_double(value_on(b.item, b.date)), b.value);
  }
  EXPECT_EQ(value_on("TDYLD", 19980213).missing, 1);  // after the last daily value

  // The same issue again gives the number of key levels.
  ASSERT_EQ(read_treasno(2004001, &count), 0) << err_msg;
  EXPECT_EQ(count, 1);
  // Another issue replaces every value: a bill without payments or monthly data.
  ASSERT_EQ(read_treasno(2004002, &count), 0) << err_msg;
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(value_at("TCUSIP", 0).value, "912795AC");
  EXPECT_EQ(as_int(value_at("ITREASNOX", 0)), 2004002);
  EXPECT_DOUBLE_EQ(as_double(value_at("TPUBOUT", 0)), 10000.0);
  EXPECT_EQ(value_at("TPAYDT", 0).missing, 1);
  EXPECT_DOUBLE_EQ(as_double(value_on("TDYLD", 19980106)), 5.13);
  EXPECT_EQ(value_on("TDYLD", 19980102).missing, 1);
  EXPECT_EQ(value_on("TMYLD", 19980227).missing, 1);
  // An issue the set lacks.
  EXPECT_EQ(read_treasno(999999, &count), -2);
}

TEST_F(TrsReadTest, InSequenceAndThroughTheTextIndexes) {
  open("TRS_MASTER;TRS_DAILY");
  EXPECT_EQ(keys_in_sequence(), (std::vector<int>{2004001, 2004002}));

  struct Case {
    const char* keytype;
    const char* key_item;
    const char* key;
    int treasno;  // 0: no such key
  } const cases[] = {
      {"tcusip", "KYTCUSIP", "912795AC", 2004002},
      {"tcusip", "KYTCUSIP", "912827AB", 2004001},
      {"treasno", "KYTREASNO", "204002", 2004002},
      {"treasno", "KYTREASNO", "999999", 0},
      {"tcusip", "KYTCUSIP", "00000000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keytype) + " " + c.key);
    ASSERT_EQ(kevr_itm_load_key(h, c.keytype), 0) << err_msg;
    char key[KEVR_ITM_KEY_MAX] = {};
    std::strcpy(key, c.key);
    ASSERT_EQ(kevr_itm_set_key(h, c.key_item, key), 0) << err_msg;
    int count = 0;
    if (c.treasno == 0) {
      EXPECT_EQ(kevr_itm_read(h, 0, &count), -2);
      continue;
    }
    ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
    EXPECT_EQ(h->cur_key, c.treasno);
    EXPECT_EQ(as_int(value_at("TREASNOX", 0)), c.treasno);
    char out[KEVR_ITM_KEY_MAX] = {};
    ASSERT_EQ(kevr_itm_get_key(h, c.key_item, out), 0);
    EXPECT_STREQ(out, c.key);
  }
  // In sequence the CUSIP index gives the issues in CUSIP order.
  ASSERT_EQ(kevr_itm_load_key(h, "tcusip"), 0) << err_msg;
  int count = 0;
  ASSERT_EQ(kevr_itm_read(h, KEVR_KEY_FIRST, &count), 0) << err_msg;
  EXPECT_EQ(h->cur_key, 2004002);
  ASSERT_EQ(kevr_itm_read(h, KEVR_KEY_NEXT, &count), 0) << err_msg;
  EXPECT_EQ(h->cur_key, 2004001);
  EXPECT_EQ(kevr_itm_read(h, KEVR_KEY_NEXT, &count), -4);
}

}  // namespace
