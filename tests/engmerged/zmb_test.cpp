// Merged libraries (SETID 250) on builder-made merged sets, read in-process:
// in sequence (every security of a company, its rows under its own keyset),
// by GVKEY and by GVKEY.IID, missing keys, dates of the company master,
// stored codes, "." and blanks, the end of the data and a restart, rewinds.
#include <cstring>

#include "db_fixture.h"

namespace zmbtest {
namespace {

class ZmbTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    dot_ = qel_missing_value('.');
  }
  bool is_missing(double d) const { return std::memcmp(&d, &dot_, sizeof d) == 0; }
  static double date(int y, int m, int d) { return zdatjul(zjulymd(y, m, d)); }
  static std::vector<Opt> opts(const char *items, std::vector<Opt> keys = {}) {
    std::vector<Opt> o{Opt::n("SETID", 250), Opt::t("ITEMLIST", items)};
    o.insert(o.end(), keys.begin(), keys.end());
    return o;
  }
  // One row of ZMB_SEC: IID, keyset tag, date, price.
  struct SecRow {
    std::string iid, tag;
    double caldt, prccm;
  };
  std::vector<SecRow> sec_rows(OpenMember &m) {
    const int iid = m.var_index("KYIID"), tag = m.var_index("KEYSET_TAG"), caldt = m.var_index("CALDT"),
              prc = m.var_index("PRCCM");
    EXPECT_GE(prc, 0);
    std::vector<SecRow> out;
    if (iid < 0 || tag < 0 || caldt < 0 || prc < 0) return out;
    int rc;
    while ((rc = m.read()) == 0 && out.size() < 100) out.push_back({m.str(iid), m.str(tag), m.num(caldt), m.num(prc)});
    EXPECT_EQ(rc, ENG_RC_END) << m.text();
    return out;
  }
  double dot_ = 0;
};

TEST_F(ZmbTest, InSequenceEverySecurityUnderItsOwnKeyset) {
  Library lib(&ctx, db.zmbx, opts("ANNUAL;ZMB_SEC"));
  ASSERT_EQ(lib.rc, 0) << log_text();
  EXPECT_EQ(logged(), (std::vector<std::string>{"705/27"}));
  EXPECT_STREQ(lib.st()->hndl->keytype, "gvkey");
  std::vector<std::string> names;
  for (int i = 0; i < lib.st()->nummems; ++i) names.push_back(lib.st()->members[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"MASTER", "ANNUAL", "ZMB_SEC"}));

  OpenMember m(&ctx, lib.state, "ZMB_SEC");
  ASSERT_EQ(m.open_rc, 0) << m.text();
  const std::vector<SecRow> r = sec_rows(m);
  ASSERT_EQ(r.size(), 7u);
  // 3001's two securities, each under its keyset's tag, then 3002's one.
  const char *const want_iid[] = {"01", "01", "01", "02", "02", "02", "01"};
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].iid, want_iid[i]) << i;
    EXPECT_EQ(r[i].tag, want_iid[i]) << i;
  }
  EXPECT_EQ(r[0].caldt, date(1999, 12, 31));
  EXPECT_EQ(r[0].prccm, -88.0);  // a stored code reaches QEL as a number
  EXPECT_TRUE(is_missing(r[1].prccm));
  EXPECT_EQ(r[2].caldt, date(2000, 2, 29));
  EXPECT_EQ(r[2].prccm, 14.5);
  EXPECT_EQ(r[6].caldt, date(2000, 1, 31));
  EXPECT_EQ(r[6].prccm, 7.0);
  // The end set the reader back: the first row again.
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.str(m.var_index("KYIID")), "01");
  EXPECT_EQ(m.num(m.var_index("PRCCM")), -88.0);
}

TEST_F(ZmbTest, MasterDatesAnnualCodesMissingValuesAndBlanks) {
  Library lib(&ctx, db.zmbx, opts("ANNUAL", {Opt::n("GVKEY", 3002), Opt::n("GVKEY", 3999), Opt::n("GVKEY", 3001)}));
  ASSERT_EQ(lib.rc, 0) << log_text();
  host->messages().clear();
  {
    OpenMember m(&ctx, lib.state, "MASTER");
    ASSERT_EQ(m.open_rc, 0) << m.text();
    const int gvkey = m.var_index("GVKEY"), beg = m.var_index("MBEGDT"), end = m.var_index("MENDDT");
    ASSERT_GE(beg, 0);
    EXPECT_STREQ(m.var(beg).format, "YYMMDDN");
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.num(gvkey), 3002.0);
    EXPECT_TRUE(is_missing(m.num(beg)));  // no dates: 0 is "."
    EXPECT_TRUE(is_missing(m.num(end)));
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(logged(), (std::vector<std::string>{"939/92"}));
    EXPECT_EQ(m.num(gvkey), 3001.0);
    EXPECT_EQ(m.num(beg), date(1999, 12, 31));
    EXPECT_EQ(m.num(end), date(2099, 12, 31));  // 99999999
    EXPECT_EQ(m.read(), ENG_RC_END);
  }
  {
    // 3002 has no annual data and gives no observation.
    OpenMember m(&ctx, lib.state, "ANNUAL");
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.num(m.var_index("KYGVKEY")), 3001.0);
    EXPECT_EQ(m.num(m.var_index("CALDT")), date(1999, 12, 31));
    EXPECT_EQ(m.num(m.var_index("SALE")), 310.25);
    EXPECT_EQ(m.num(m.var_index("AT")), -88.0);
    EXPECT_TRUE(is_missing(m.num(m.var_index("NI"))));
    const ENGXZMB_VARDESC &curcd = m.var(m.var_index("CURCD"));
    EXPECT_EQ(std::string(m.obs.data() + curcd.offset, static_cast<size_t>(curcd.length)),
              std::string(static_cast<size_t>(curcd.length), ' '));
    EXPECT_EQ(m.read(), ENG_RC_END);
    // Again from the first key.
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.num(m.var_index("KYGVKEY")), 3001.0);
  }
}

TEST_F(ZmbTest, BySecurityKeysTheSecurityGroupFollowsEachIid) {
  Library lib(&ctx, db.zmbx,
              opts("PRCCM", {Opt::t("GVIIDKEY", "3001.02"), Opt::t("GVIIDKEY", "3001.07"), Opt::t("GVIIDKEY", "3002.01"),
                             Opt::t("GVIIDKEY", "3001.01")}));
  ASSERT_EQ(lib.rc, 0) << log_text();
  // The security group is loaded ahead of the item list; the handle is keyed by GVKEY.
  EXPECT_STREQ(lib.st()->hndl->keytype, "gvkey");
  EXPECT_GE(my_kevr_member_find(lib.st(), "ZMB_SEC"), 0);
  host->messages().clear();
  OpenMember m(&ctx, lib.state, "ZMB_SEC");
  const std::vector<SecRow> r = sec_rows(m);
  std::vector<std::string> iids, tags;
  for (const SecRow &x : r) {
    iids.push_back(x.iid);
    tags.push_back(x.tag);
  }
  EXPECT_EQ(iids, (std::vector<std::string>{"02", "02", "02", "01", "01", "01", "01"}));
  EXPECT_EQ(tags, iids);
  EXPECT_EQ(logged(), (std::vector<std::string>{"939/92"}));
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[3].prccm, 7.0);  // 3002's security
  EXPECT_EQ(r[4].prccm, -88.0);

  // A rewind starts the key list again.
  ASSERT_EQ(m.read(), 0) << m.text();
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(engpnt(&m.m, "d"), 0);
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.str(m.var_index("KYIID")), "02");
  EXPECT_EQ(m.num(m.var_index("CALDT")), date(1999, 12, 31));
}

TEST_F(ZmbTest, CompanyKeysOfTheOtherKinds) {
  struct Case {
    const char *what;
    Opt key;
    const char *keytype;
    std::vector<int> gvkeys;
    std::vector<std::string> log;
  } cases[] = {
      {"a CUSIP text", Opt::t("CUSIP", "33344410"), "cusip", {3001}, {}},
      {"a PERMNO of the second security", Opt::n("PERMNO", 30002), "permno", {3001}, {}},
      // A CUSIP given as a number is its decimal text.
      {"a numeric CUSIP", Opt::n("CUSIP", 33344410), "cusip", {3001}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Library lib(&ctx, db.zmbx, opts("ANNUAL", {c.key}));
    ASSERT_EQ(lib.rc, 0) << log_text();
    EXPECT_STREQ(lib.st()->hndl->keytype, c.keytype);
    host->messages().clear();
    OpenMember m(&ctx, lib.state, "MASTER");
    std::vector<int> got;
    int rc;
    while ((rc = m.read()) == 0 && got.size() < 10) got.push_back(static_cast<int>(m.num(m.var_index("GVKEY"))));
    EXPECT_EQ(rc, ENG_RC_END) << m.text();
    EXPECT_EQ(got, c.gvkeys);
    EXPECT_EQ(logged(), c.log);
  }
}

}  // namespace
}  // namespace zmbtest
