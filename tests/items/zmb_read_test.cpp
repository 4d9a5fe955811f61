// Reading a merged database through item handles, on the builder's sample:
// companies by GVKEY and in sequence through the GVKEY-IID index (a company
// with two securities, one with one, an index without any), the security
// items following the security of the entry read, the composite of the
// companies linked to a PERMNO, and the reference readers of codes.
#include <cstring>
#include <filesystem>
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

class ZmbReadTest : public kevr_testing::FreshLibraryTest {
 protected:
  ZmbReadTest() : FreshLibraryTest("kevr_itmzmbrd_", true) {}
  std::string root;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    root = dir + "merged/";
    std::filesystem::create_directory(root);
    kevr_dbb::Description d;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(sample()) + extra(), &d, &err), 0) << err;
    const kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(root, d, kevr_dbb::kZmbSetid, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    FreshLibraryTest::TearDown();
  }
  virtual std::string sample() const { return KEVR_SOURCE_DIR "/tools/dbbuild/sample_zmb.txt"; }
  // Lines added to the sample's description.
  virtual std::string extra() const { return ""; }

  // A handle with the items of `list`, keyed by `keytype`, opened; fiscal
  // items stay on their fiscal calendars unless fiscal_mode says "C".
  void open(const char* list, const char* keytype = "gvkey", const char* fiscal_mode = "F") {
    ASSERT_EQ(kevr_itm_init(&h, root.c_str(), kMergedApp, "zmb1"), 0) << err_msg;
    std::snprintf(h->fiscal_mode, sizeof h->fiscal_mode, "%s", fiscal_mode);
    ASSERT_EQ(kevr_itm_load(h, list, KEVR_ITM_MATCH_SKIP), 0) << err_msg;
    ASSERT_EQ(kevr_itm_load_key(h, keytype), 0) << err_msg;
    ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  }
  KEVR_ZMB* zmb() const { return static_cast<KEVR_ZMB*>(h->itm_set->db_struct); }
  void key(int gvkey, const char* iid) {
    ASSERT_EQ(kevr_itm_set_key(h, "KYGVKEY", &gvkey), 0) << err_msg;
    std::vector<char> text(iid, iid + std::strlen(iid) + 1);
    ASSERT_EQ(kevr_itm_set_key(h, "KYIID", text.data()), 0) << err_msg;
  }
  int key_int(const char* name) {
    char out[KEVR_ITM_KEY_MAX] = {};
    EXPECT_EQ(kevr_itm_get_key(h, name, out), 0) << name;
    int v;
    std::memcpy(&v, out, sizeof v);
    return v;
  }
  std::string key_text(const char* name) {
    char out[KEVR_ITM_KEY_MAX] = {};
    EXPECT_EQ(kevr_itm_get_key(h, name, out), 0) << name;
    return out;
  }
  KEVR_ITM* item(const char* name) {
    for (int g = 0; g < h->itm_grp_arr->num; ++g)
      for (KEVR_ITM* it = h->itm_grp[g].itm_list; it != nullptr; it = it->next)
        if (std::string(it->itm_name) == name) return it;
    ADD_FAILURE() << "no item " << name;
    return nullptr;
  }
  // What one read delivered.
  struct Read {
    int gvkey;
    std::string iid;
    int count;
    int keyset;  // of PRCCM; 0 when the list has no security items
    bool operator==(const Read& o) const {
      return gvkey == o.gvkey && iid == o.iid && count == o.count && keyset == o.keyset;
    }
  };
  friend std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << "{" << r.gvkey << " " << r.iid << " count " << r.count << " keyset " << r.keyset << "}";
  }
  // Reads the whole set in sequence.
  std::vector<Read> walk(bool security_items) {
    std::vector<Read> out;
    int pos = KEVR_KEY_FIRST, rc = 0, count = -1;
    while ((rc = kevr_itm_read(h, pos, &count)) == 0) {
      out.push_back({key_int("KYGVKEY"), key_text("KYIID"), count, security_items ? item("PRCCM")->keyset : 0});
      pos = KEVR_KEY_NEXT;
      if (out.size() > 10) break;
    }
    EXPECT_EQ(rc, -4) << err_msg;
    return out;
  }
};

TEST_F(ZmbReadTest, InSequenceEachCompanyOnceAndEachSecurityWithItsItems) {
  // Without security items the two entries of company 1001 give one read.
  ASSERT_NO_FATAL_FAILURE(open("ANNUAL"));
  EXPECT_EQ(walk(false), (std::vector<Read>{{1001, "01", 0, 0}, {1002, "01", 0, 0}, {1004, "01", 0, 0}}));
  ASSERT_EQ(kevr_itm_close(&h), 0) << err_msg;

  // With them, every security is read; a further security of a company
  // keeps the company (count 1) and rebinds the security items to its
  // keyset.
  ASSERT_NO_FATAL_FAILURE(open("ZMB_SEC"));
  EXPECT_EQ(walk(true), (std::vector<Read>{{1001, "01", 0, 51},
                                           {1001, "02W", 1, 52},
                                           {1002, "01", 0, 51},
                                           {1004, "01", 0, 51},
                                           {1004, "02", 1, 52},
                                           {1004, "03C", 1, 53}}));
}

TEST_F(ZmbReadTest, ByGvkeyAndSecurity) {
  ASSERT_NO_FATAL_FAILURE(open("ZMB_SEC;ANNUAL"));
  int count = -1;
  ASSERT_NO_FATAL_FAILURE(key(1001, "02W"));
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, 0);
  EXPECT_EQ(h->cur_key, 1001);
  EXPECT_EQ(item("PRCCM")->keyset, 52);
  EXPECT_EQ(key_text("KYIID"), "02W");
  // Another security of the same company: the company's data are not read
  // again (the value changed in the structure stays), the items follow.
  zmb()->bal_ann.item[0][1] = 7.5;
  ASSERT_NO_FATAL_FAILURE(key(1001, "01"));
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(item("PRCCM")->keyset, 51);
  EXPECT_EQ(zmb()->bal_ann.item[0][1], 7.5);
  // The same entry again: nothing changes.
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, h->key_lvl_arr->num);
  // Another company is read.
  ASSERT_NO_FATAL_FAILURE(key(1002, "01"));
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zmb()->descrip.master->gvkey, 1002);

  // Entries the index lacks.
  struct Case {
    int gvkey;
    const char* iid;
  };
  for (const Case& c : {Case{1001, "03"}, Case{4242, "01"}, Case{1003, "01"}}) {
    ASSERT_NO_FATAL_FAILURE(key(c.gvkey, c.iid));
    EXPECT_EQ(kevr_itm_read(h, 0, &count), -2) << c.gvkey << "." << c.iid;
  }
}

TEST_F(ZmbReadTest, AGvkeyWithoutSecurityFindsTheCompanysFirst) {
  // No security items: the detail level needs no IID.
  ASSERT_NO_FATAL_FAILURE(open("ANNUAL"));
  struct Case {
    int gvkey;
    int rc;
    const char* iid;
  };
  const Case cases[] = {
      {1001, 0, "01"},
      {1002, 0, "01"},
      {1000, -2, ""},  // the first entry after it is another company's
      {1003, -2, ""},  // an index has no securities
      {4242, -2, ""},  // after the last entry
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(key(c.gvkey, ""));
    int count = -1;
    EXPECT_EQ(kevr_itm_read(h, 0, &count), c.rc) << c.gvkey;
    if (c.rc == 0) {
      EXPECT_EQ(key_int("KYGVKEY"), c.gvkey);
      EXPECT_EQ(key_text("KYIID"), c.iid) << c.gvkey;
      EXPECT_EQ(zmb()->descrip.master->gvkey, c.gvkey);
    }
  }
}

// Fiscal mode "C": the annual items of each company present their series on
// the company's own calendar, rebuilt from its fiscal-year-end months at
// every company read. Annual periods end on Dec 31 of 1998 and 1999; 1001
// ends its years in December, 1002 in June (1998, carried into 1999), 1004
// in June 1998 and December 1999. A period ending in month m moves to the
// month-end of m plus the year end's shift; a first period that ends before
// the shifted start keeps the calendar's first date.
TEST_F(ZmbReadTest, FiscalItemsFollowEachCompanysYearEnds) {
  ASSERT_NO_FATAL_FAILURE(open("ANNUAL", "gvkey", "C"));
  struct Case {
    int gvkey;
    std::vector<int> dates;     // periods 1 and 2 of the company's calendar
    std::vector<double> at;     // AT in those periods (0: no value)
    int end;                    // AT's last period with a value
  };
  const Case cases[] = {
      {1004, {19981231, 19991231}, {700, 820.5}, 2},
      {1002, {19981231, 19990630}, {0, 0}, 0},
      {1001, {19981231, 19991231}, {1500.25, 0}, 1},
      {1004, {19981231, 19991231}, {700, 820.5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gvkey);
    ASSERT_NO_FATAL_FAILURE(key(c.gvkey, ""));
    int count = -1;
    ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
    EXPECT_EQ(count, 0);
    KEVR_ITM* at = item("AT");
    ASSERT_NE(at, nullptr);
    // A working copy on the private calendar; the stored series stays.
    ASSERT_NE(at->obj, at->src_obj);
    auto* ts = static_cast<KEVR_TIMESERIES*>(at->obj);
    ASSERT_EQ(ts->cal->ndays, 2);
    EXPECT_EQ(std::vector<int>(ts->cal->caldt + 1, ts->cal->caldt + 3), c.dates);
    for (int p = 1; p <= 2; ++p) {
      if (c.at[size_t(p - 1)] != 0) { EXPECT_EQ(static_cast<double*>(ts->arr)[p], c.at[size_t(p - 1)]) << p; }
    }
    EXPECT_EQ(ts->end, c.end);
  }
  // In sequence, each company shifted once on its own calendar.
  EXPECT_EQ(walk(false), (std::vector<Read>{{1001, "01", 0, 0}, {1002, "01", 0, 0}, {1004, "01", 0, 0}}));
  EXPECT_EQ(static_cast<KEVR_TIMESERIES*>(item("AT")->obj)->cal->caldt[2], 19991231);
}

TEST_F(ZmbReadTest, CompositeThroughTheLinksOfAPermno) {
  // Opened by GVKEY without the descriptor item modules; keyed by any link
  // afterwards, the first read opens the set again with them.
  ASSERT_NO_FATAL_FAILURE(open("ZMB_SEC"));
  KEVR_ITM_SET* s = h->itm_set;
  EXPECT_EQ(s->wanted & (ZMB_DES_ANN | ZMB_DES_QTR), 0);
  ASSERT_EQ(kevr_itm_load_key(h, "apermno"), 0) << err_msg;
  int permno = 10002, count = -1;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0) << err_msg;
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(s->wanted & (ZMB_DES_ANN | ZMB_DES_QTR), ZMB_DES_ANN | ZMB_DES_QTR);
  EXPECT_EQ(zmb()->loaded & (ZMB_DES_ANN | ZMB_DES_QTR), ZMB_DES_ANN | ZMB_DES_QTR);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(h->cur_key, 10002);
  EXPECT_EQ(key_int("KYPERMNO"), 10002);
  EXPECT_EQ(key_text("KYIID"), "01X");
  EXPECT_EQ(item("PRCCM")->keyset, 51);

  // A second read does not open the set again: a set that could not be
  // opened any more still reads.
  const std::string path = s->dbpath;
  std::snprintf(s->dbpath, sizeof s->dbpath, "%s", (dir + "nowhere/").c_str());
  permno = 10001;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  EXPECT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  std::snprintf(s->dbpath, sizeof s->dbpath, "%s", path.c_str());
  EXPECT_EQ(key_int("KYPERMNO"), 10001);

  // A PERMNO no company links to: reported, -2.
  permno = 77777;
  ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_itm_read(h, 0, &count), -2);
  EXPECT_TRUE(kevr_testing::reported(9999, 359)) << err_msg;
  EXPECT_EQ(h->cur_key, -1);

  // In sequence: each linked PERMNO once.
  std::vector<int> seen;
  int rc = 0;
  for (int pos = KEVR_KEY_FIRST; (rc = kevr_itm_read(h, pos, &count)) == 0 && seen.size() < 10; pos = KEVR_KEY_NEXT)
    seen.push_back(key_int("KYPERMNO"));
  EXPECT_EQ(rc, -4) << err_msg;
  EXPECT_EQ(seen, (std::vector<int>{10001, 10002, 10003, 10006, 10007}));
}

TEST_F(ZmbReadTest, PrimaryLinksOnly) {
  // 10002 is linked to 1001 by a link that is not primary.
  ASSERT_NO_FATAL_FAILURE(open("ZMB_SEC", "ppermno"));
  struct Case {
    int permno;
    int rc;
  };
  for (const Case& c : {Case{10001, 0}, Case{10002, -2}, Case{10003, 0}}) {
    int permno = c.permno, count = -1;
    ASSERT_EQ(kevr_itm_set_key(h, "KYPERMNO", &permno), 0);
    EXPECT_EQ(kevr_itm_read(h, 0, &count), c.rc) << c.permno << ": " << err_msg;
  }
}

}  // namespace

namespace {

// The reference readers on the sample with reference codes and numbers.
class ZmbRefReadTest : public ZmbReadTest {
 protected:
  std::string extra() const override {
    return "refcode AUOP \"Unqualified opinion\"\nrefcode AUQ \"Qualified opinion\"\nrefcode AUOP \"Opinion, "
           "restated\"\nrefnum 12 \"Twelve months\"\nrefnum 6 \"Six months\"\n";
  }
  KEVR_ITM* structure_item(const char* group) {
    for (int g = 0; g < h->itm_grp_arr->num; ++g)
      if (std::string(h->itm_grp[g].grp_info->grp_name) == group) return h->itm_grp[g].struct_list;
    return nullptr;
  }
  static std::vector<std::string> texts(const KEVR_ITM* it, int at) {
    std::vector<std::string> out;
    const auto* a = static_cast<const KEVR_ARRAY*>(it->obj);
    for (int r = 0; r < a->num; ++r) out.emplace_back(static_cast<const char*>(a->arr) + size_t(r) * size_t(a->size) + at);
    return out;
  }
};

TEST_F(ZmbRefReadTest, ReferenceCodesAndNumbersOfAKey) {
  ASSERT_NO_FATAL_FAILURE(open("REFCODE", "refcode"));
  KEVR_ITM* st = structure_item("REFCODE");
  ASSERT_NE(st, nullptr);
  KEVR_ITM* text = item("REFCD");
  char code[] = "auop";
  ASSERT_EQ(kevr_itm_set_key(h, "KYREFCODE", code), 0) << err_msg;
  int count = -1;
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  // The structure's own array holds the code's rows (their texts at byte
  // 16), its members present it.
  ASSERT_NE(st->work_obj, nullptr);
  EXPECT_EQ(st->obj, st->work_obj);
  EXPECT_EQ(text->obj, st->obj);
  EXPECT_EQ(texts(st, 16), (std::vector<std::string>{"Unqualified opinion", "Opinion, restated"}));
  EXPECT_EQ(key_text("KYREFCODE"), "AUOP");
  // Another code: the same array, refilled.
  void* own = st->work_obj;
  char other[] = "AUQ";
  ASSERT_EQ(kevr_itm_set_key(h, "KYREFCODE", other), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(st->work_obj, own);
  EXPECT_EQ(texts(st, 16), std::vector<std::string>{"Qualified opinion"});
  char none[] = "NONE";
  ASSERT_EQ(kevr_itm_set_key(h, "KYREFCODE", none), 0);
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(static_cast<KEVR_ARRAY*>(st->obj)->num, 0);

  // In sequence: the code as it stands once, then no more.
  ASSERT_EQ(kevr_itm_set_key(h, "KYREFCODE", code), 0);
  EXPECT_EQ(kevr_itm_read(h, KEVR_KEY_FIRST, &count), 0) << err_msg;
  EXPECT_EQ(texts(st, 16).size(), 2u);
  EXPECT_EQ(kevr_itm_read(h, KEVR_KEY_NEXT, &count), -4);

  // The whole arrays, and the key item emptied.
  ASSERT_EQ(kevr_itm_read_zmb_xpfref(h, KEVR_ITM_XPF_ALL), 0) << err_msg;
  EXPECT_EQ(st->obj, st->src_obj);
  EXPECT_EQ(text->obj, st->src_obj);
  EXPECT_EQ(texts(st, 16).size(), 3u);
  EXPECT_EQ(key_text("KYREFCODE"), "");
  // The close releases the structure's own array once (the sanitizer
  // build sees a second release).
}

TEST_F(ZmbRefReadTest, ReferenceNumbers) {
  ASSERT_NO_FATAL_FAILURE(open("REFNUM", "refnum"));
  KEVR_ITM* st = structure_item("REFNUM");
  ASSERT_NE(st, nullptr);
  int number = 6, count = -1;
  ASSERT_EQ(kevr_itm_set_key(h, "KYREFNUM", &number), 0) << err_msg;
  ASSERT_EQ(kevr_itm_read(h, 0, &count), 0) << err_msg;
  EXPECT_EQ(texts(st, 8), std::vector<std::string>{"Six months"});
  EXPECT_EQ(key_int("KYREFNUM"), 6);
  KEVR_ITM_VALUE v{};
  ASSERT_EQ(kevr_itm_get_arrval(item("REFNO"), 0, &v), 0) << err_msg;
  int got;
  std::memcpy(&got, v.value, sizeof got);
  EXPECT_EQ(got, 6);
}

TEST_F(ZmbRefReadTest, CountriesAndCurrenciesOfTheReferenceKeysetItems) {
  ASSERT_NO_FATAL_FAILURE(open("MASTER", "country"));
  struct Case {
    const char* code;
    int rc;
  };
  for (const Case& c : {Case{"can", 0}, Case{"USA", 0}, Case{"XYZ", -2}}) {
    std::vector<char> code(c.code, c.code + std::strlen(c.code) + 1);
    ASSERT_EQ(kevr_itm_set_key(h, "KYECONISO", code.data()), 0) << err_msg;
    int count = -1;
    EXPECT_EQ(kevr_itm_read(h, 0, &count), c.rc) << c.code;
    if (c.rc == 0) { EXPECT_EQ(key_text("KYECONISO"), code.data()); }
  }
  // No sequence: one read, then no more.
  char usa[] = "USA";
  ASSERT_EQ(kevr_itm_set_key(h, "KYECONISO", usa), 0) << err_msg;
  EXPECT_EQ(kevr_itm_read(h, KEVR_KEY_FIRST, nullptr), 0) << err_msg;
  EXPECT_EQ(kevr_itm_read(h, KEVR_KEY_NEXT, nullptr), -4);

  // A currency the table lacks.
  ASSERT_EQ(kevr_itm_load_key(h, "currency"), 0) << err_msg;
  ASSERT_EQ(kevr_itm_open(h), 0) << err_msg;
  char cur[] = "XXX";
  ASSERT_EQ(kevr_itm_set_key(h, "KYISOCURCD", cur), 0) << err_msg;
  EXPECT_EQ(kevr_itm_read(h, 0, nullptr), -2);
  // The global reader serves those two key types only.
  err_msg[0] = '\0';
  std::snprintf(h->keytype, sizeof h->keytype, "%s", "region");
  EXPECT_EQ(kevr_itm_read_zmb_global(h, 0), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 2111)) << err_msg;
  std::snprintf(h->keytype, sizeof h->keytype, "%s", "currency");
}

}  // namespace
