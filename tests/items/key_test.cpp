// Key levels of a key type and the values put into and taken out of them,
// on the catalog's reference without a database: composite keys with an
// issue part, text keys cut to their width, names that are no input key
// item, reloading a key type, and the parts of a key record cleared.
#include "catalog_fixture.h"
#include "items/kevr_itm_open.h"

using namespace itmtest;

namespace {

class KeyTest : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    add_merged_objects(cat);
    ASSERT_NO_FATAL_FAILURE(load_reference());
  }
  // A merged handle with the items of `list` and the key type loaded.
  void keyed(const char* list, const char* keytype) {
    ASSERT_NO_FATAL_FAILURE(new_handle(kMerged));
    if (list[0] != '\0') { ASSERT_EQ(kevr_itm_load(h, list, KEVR_ITM_MATCH_SKIP), 0) << err_msg; }
    ASSERT_EQ(kevr_itm_load_key(h, keytype), 0) << err_msg;
  }
  KEVR_ITM_KEYLVL& level(int i) { return h->key_lvl[i]; }
  const char* scd(int offset) { return static_cast<const char*>(level(0).scdptr) + offset; }
  int scd_int(int offset) {
    int v;
    std::memcpy(&v, scd(offset), sizeof v);
    return v;
  }
};

TEST_F(KeyTest, LevelsOfACompositeKey) {
  keyed("ZMB_SEC", "gvkey");
  ASSERT_EQ(h->key_lvl_arr->num, 2);
  EXPECT_STREQ(level(0).level, "M");
  EXPECT_EQ(level(0).key_flg, 234);
  EXPECT_EQ(level(0).iid_flg, 1);
  EXPECT_EQ(chain(level(0).inpkey_list), (std::vector<std::string>{"KYGVKEY/0", "KYIID/0"}));
  EXPECT_EQ(chain(level(0).outkey_list), (std::vector<std::string>{"KYGVKEY/0"}));
  EXPECT_STREQ(level(1).level, "D");
  EXPECT_EQ(level(1).used, 1);  // the issue group is read
  EXPECT_EQ(level(1).keyset_base, 50);
  EXPECT_EQ(level(1).inpkey_list, nullptr);
  EXPECT_EQ(level(1).scdptr, nullptr);
  EXPECT_EQ(chain(level(1).outkey_list), (std::vector<std::string>{"KYIID/0"}));
  // The issue group takes the detail level's output keys.
  EXPECT_EQ(group("ZMB_SEC")->outkey_list, level(1).outkey_list);
}

TEST_F(KeyTest, ParsingAKeyText) {
  struct Case {
    const char* list;
    const char* text;
    int rc;
    int gvkey;
    const char* iid;
  };
  const Case cases[] = {
      {"ZMB_SEC", "1004.01", 0, 1004, "01"},
      {"ZMB_SEC", "1004..x1", 0, 1004, "X1"},     // runs of dots are one; upper-cased
      {"ZMB_SEC", "1004", -6, 1004, ""},          // the issue a used detail level needs is missing
      {"ANNUAL", "1004", 0, 1004, ""},            // no issue group: the company alone
      {"ZMB_SEC", "1004.123456789", 0, 1004, "123"},  // cut to width - 1
  };
  for (const Case& c : cases) {
    keyed(c.list, "gvkey");
    std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
    EXPECT_EQ(kevr_itm_parse_key(h, text.data()), c.rc) << c.text;
    EXPECT_EQ(scd_int(0), c.gvkey) << c.text;
    EXPECT_STREQ(scd(4), c.iid) << c.text;
    EXPECT_EQ(scd(4)[3], '\0') << c.text;
  }
  // A new text clears what the previous one left.
  keyed("ZMB_SEC", "gvkey");
  char first[] = "7.AB", second[] = "8.C";
  ASSERT_EQ(kevr_itm_parse_key(h, first), 0);
  ASSERT_EQ(kevr_itm_parse_key(h, second), 0);
  EXPECT_EQ(scd_int(0), 8);
  EXPECT_STREQ(scd(4), "C");
}

TEST_F(KeyTest, SettingKeys) {
  keyed("ANNUAL", "cusip");
  // A text key is upper-cased in place and cut to width - 1 characters.
  char cusip[] = "abcdefghijklmnopqrst";
  ASSERT_EQ(kevr_itm_set_key(h, "KYCUSIP", cusip), 0) << err_msg;
  EXPECT_STREQ(cusip, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(std::string(scd(0)), "ABCDEFGHIJKLMNO");
  // A shorter one leaves nothing of the longer behind.
  char shorter[] = "xy";
  ASSERT_EQ(kevr_itm_set_key(h, "KYCUSIP", shorter), 0);
  EXPECT_EQ(std::string(scd(0)), "XY");

  // An integer key is an int, and the name must be an input key item.
  keyed("ZMB_SEC", "gvkey");
  int gvkey = 1234;
  ASSERT_EQ(kevr_itm_set_key(h, "KYGVKEY", &gvkey), 0);
  EXPECT_EQ(scd_int(0), 1234);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_set_key(h, "KYGVIIDKEY", &gvkey), -1);  // an output key item only
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error - key_itm KYGVIIDKEY not found in inpkey_list (kevr_itm_set_key)\n");

  // Loading the same key type again keeps the items and their values and
  // only refreshes the used flags.
  KEVR_ITM* before = level(0).inpkey_list;
  ASSERT_EQ(kevr_itm_load_key(h, "gvkey"), 0);
  EXPECT_EQ(level(0).inpkey_list, before);
  EXPECT_EQ(scd_int(0), 1234);
  // Another key type replaces the levels.
  ASSERT_EQ(kevr_itm_load_key(h, "gvkeyx"), 0) << err_msg;
  EXPECT_STREQ(h->keytype, "gvkeyx");
  EXPECT_EQ(h->key_lvl_arr->num, 1);
  EXPECT_EQ(chain(level(0).inpkey_list), std::vector<std::string>{"KYGVKEYX/0"});
  // An unknown one leaves a handle without levels.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load_key(h, "nokey"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - app_id 7, keytype nokey not found in kevr_keytype_elem\n");
}

TEST_F(KeyTest, ClearingTheSearchedPartOfAKeyRecord) {
  struct Case {
    int key_flg;
    int zeroed;  // -1: refused
  };
  for (const Case& c : {Case{230, 8}, Case{231, 20}, Case{232, 28}, Case{233, -1}, Case{234, 16}, Case{235, 28},
                        Case{229, -1}}) {
    unsigned char rec[40];
    std::memset(rec, 0xAB, sizeof rec);
    KEVR_ITM_KEYLVL l{};
    l.key_flg = c.key_flg;
    l.scdptr = rec;
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_itm_clear_key(&l), c.zeroed < 0 ? -1 : 0) << c.key_flg;
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.zeroed < 0) {
      EXPECT_EQ(err, "Error - Invalid key_flg " + std::to_string(c.key_flg) + " found in kevr_itm_clear_key\n");
      EXPECT_EQ(rec[0], 0xAB);
      continue;
    }
    for (int i = 0; i < int(sizeof rec); ++i) EXPECT_EQ(rec[i], i < c.zeroed ? 0 : 0xAB) << c.key_flg << " byte " << i;
  }
}

}  // namespace
