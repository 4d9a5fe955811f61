// The composite read on a written root: companies 1001 and 1003 linked to
// PERMNO 10001 one after the other (the later link open), 1003 also to
// PERMNO 10003, and index 11 listing the links; the root's cut date is
// 20051231.
#include <cstring>
#include <vector>

#include "roots/kevr_roots.h"
#include "zmb_records.h"

namespace zmbtest {
namespace {

constexpr int kCut = 20051231;
constexpr int kWanted = ZMB_DESCRIP | ZMB_INFO;

class ReadAllTest : public ZmbRecordsTest {
 protected:
  KEVR_CAL* mcal = nullptr;

  static KEVR_ZMB_LINK link(int beg, int end, int permno, const char* type) {
    KEVR_ZMB_LINK l{};
    l.linkdt = beg;
    l.linkenddt = end;
    l.lpermno = permno;
    std::strcpy(l.liid, "01");
    std::strcpy(l.linktype, type);
    std::strcpy(l.linkprim, "P");
    return l;
  }
  static KEVR_SCD_KEY_INT_IID entry(int permno, int ival, int gvkey) {
    KEVR_SCD_KEY_INT_IID e{};
    e.key = permno;
    std::strcpy(e.iid, "01");
    e.ival = ival;
    e.primary = gvkey;
    return e;
  }

  // `crowded`: PERMNO 20000 is listed under six companies.
  void build_links(bool crowded) {
    k = make_set();
    ASSERT_GE(k, 0);
    ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, kModules, "rw", 1), k) << err_msg;
    for (const ZmbRecord& r : zmb_records()) {
      ASSERT_EQ(kevr_zmb_null(&zmb), 0);
      fill(&zmb, r);
      std::vector<KEVR_ZMB_LINK> links;
      if (r.gvkey == 1001) links = {link(19900101, 19991231, 10001, "LC")};
      if (r.gvkey == 1003) links = {link(20000101, 99999999, 10001, "LU"), link(19950101, 99999999, 10003, "LC")};
      KEVR_ARRAY* a = zmb.descrip.link_arr;
      for (size_t i = 0; i < links.size(); ++i) static_cast<KEVR_ZMB_LINK*>(a->arr)[i] = links[i];
      a->num = int(links.size());
      ASSERT_EQ(kevr_zmb_insert(k, kSetid, r.gvkey, &zmb, kModules), 0) << r.gvkey << err_msg;
    }
    std::vector<KEVR_SCD_KEY_INT_IID> rows = {entry(10001, 1, 1001), entry(10001, 2, 1003), entry(10003, 1, 1003)};
    if (crowded)
      for (int g : {1000, 1001, 1002, 1003, 1004, kMissingGvkey}) rows.push_back(entry(20000, g, g));
    ASSERT_NO_FATAL_FAILURE(add_index(KEVR_SCD_PERM_IID, KEVR_SCDKEY_INT_IID, rows));
    ASSERT_EQ(kevr_zmb_close(k, kSetid, &zmb), 0) << err_msg;
    k = reopen("R", kModules);
    ASSERT_GE(k, 0);
    // Roots keep the cut date in the library's date-time form.
    ASSERT_EQ(kevr_putinfo_cutoff_date(k, "20051231"), 0) << err_msg;
    std::vector<int> months;
    for (int i = 0; i < 240; ++i) months.push_back(kevr_testing::month_end(1990 + i / 12, 1 + i % 12));
    mcal = kevr_testing::make_calendar(months, KEVR_CALID_MONTHLY, KEVR_CAL_ARR_DATE, 0);
  }
  void TearDown() override {
    if (mcal != nullptr) kevr_obj_free_cal(&mcal, 0);
    ZmbRecordsTest::TearDown();
  }
  int read_all(int* key, int flag) {
    EXPECT_EQ(kevr_zmb_null(&zmb), 0);
    return kevr_zmb_read_all(k, kSetid, key, KEVR_SCD_PERM_IID, flag, &zmb, kWanted, 1, mcal);
  }
  const KEVR_ZMB_LINKUSED& used(int i) const {
    return static_cast<const KEVR_ZMB_LINKUSED*>(zmb.descrip.linkused_arr->arr)[i];
  }
};

TEST_F(ReadAllTest, CompositeOfTwoCompaniesKeyedByThePermno) {
  ASSERT_NO_FATAL_FAILURE(build_links(false));
  int key = 10001;
  ASSERT_EQ(read_all(&key, 0), 0) << err_msg;
  EXPECT_EQ(key, 10001);
  EXPECT_EQ(zmb.zmbid, 10001);
  EXPECT_EQ(zmb.descrip.zmbid, 10001);
  EXPECT_EQ(zmb.des_ann.zmbid, 10001);
  EXPECT_EQ(zmb.sec.zmbid, 10001);
  EXPECT_EQ(zmb.descrip.master->gvkey, 10001);
  EXPECT_EQ(zmb.descrip.master->int_4, 3);
  // The link copied last (the open one, of 1003) gives the company row.
  EXPECT_EQ(zmb.descrip.company->gvkey, 1003);
  EXPECT_STREQ(zmb.descrip.company->text_2444, "COMPANY");
  // The open end stood for the cut date while copying, and is open again.
  EXPECT_EQ(zmb.descrip.master->begdt, 19900101);
  EXPECT_EQ(zmb.descrip.master->enddt, kCut);
  ASSERT_EQ(zmb.descrip.linkused_arr->num, 3);
  struct Row {
    int beg, end, gvkey, permno, usedflag;
  };
  const Row rows[] = {{19900101, 19991231, 1001, 10001, 1},
                      {19950101, 99999999, 1003, 10003, -1},
                      {20000101, 99999999, 1003, 10001, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(used(i).linkdt, rows[i].beg);
    EXPECT_EQ(used(i).linkenddt, rows[i].end);
    EXPECT_EQ(used(i).gvkey, rows[i].gvkey);
    EXPECT_EQ(used(i).lpermno, rows[i].permno);
    EXPECT_EQ(used(i).usedflag, rows[i].usedflag);
  }
  // A PERMNO the index does not list.
  key = 10002;
  EXPECT_EQ(read_all(&key, 0), -2);
}

TEST_F(ReadAllTest, WalkDeliversEachPermnoOnce) {
  ASSERT_NO_FATAL_FAILURE(build_links(false));
  std::vector<int> keys;
  int key = 0;
  ASSERT_EQ(read_all(&key, KEVR_KEY_FIRST), 0) << err_msg;
  keys.push_back(key);
  int rc;
  while ((rc = read_all(&key, KEVR_KEY_NEXT)) == 0) keys.push_back(key);
  EXPECT_EQ(rc, -4) << err_msg;
  EXPECT_EQ(keys, (std::vector<int>{10001, 10003}));
  // The last composite is 10003's: one company, its own link used.
  EXPECT_EQ(zmb.zmbid, 10003);
}

TEST_F(ReadAllTest, SixthCompanyOfAPermnoFails) {
  ASSERT_NO_FATAL_FAILURE(build_links(true));
  int key = 20000;
  EXPECT_EQ(read_all(&key, 0), -1);
  EXPECT_TRUE(reported(9999, 2073)) << err_msg;
  // The cache is whole afterwards: another PERMNO reads.
  clear_reports();
  key = 10001;
  EXPECT_EQ(read_all(&key, 0), 0) << err_msg;
}

}  // namespace
}  // namespace zmbtest
