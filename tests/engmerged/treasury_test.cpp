// Treasury libraries (SETID 100) on builder-made treasury databases, read
// in-process: by each of the three keys (TREASNOX numbers, TREASNO numbers
// through the issue-id index, TCUSIP texts), in sequence, missing keys,
// daily and monthly series rows with "." between the stored dates, payment
// arrays, dates, empty texts, the end of the data and a restart, rewinds.
#include <cstring>

#include "db_fixture.h"

namespace zmbtest {
namespace {

class TreasuryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    dot_ = qel_missing_value('.');
  }
  bool is_missing(double d) const { return std::memcmp(&d, &dot_, sizeof d) == 0; }
  static double date(int y, int m, int d) { return zdatjul(zjulymd(y, m, d)); }
  std::vector<Opt> opts(const char *items, std::vector<Opt> keys = {}) const {
    std::vector<Opt> o{Opt::n("SETID", 100), Opt::t("ITEMLIST", items)};
    o.insert(o.end(), keys.begin(), keys.end());
    return o;
  }
  // One observation: the key as text (numbers printed whole), a date and a value.
  struct Row {
    std::string key;
    double caldt;
    double value;
  };
  // Reads the member to its end: key, CALDT (or the date variable named) and value of each row.
  std::vector<Row> rows(OpenMember &m, const char *keyvar, const char *value, const char *datevar = "CALDT") {
    const int k = m.var_index(keyvar), d = m.var_index(datevar), v = m.var_index(value);
    EXPECT_GE(k, 0) << keyvar;
    EXPECT_GE(d, 0) << datevar;
    EXPECT_GE(v, 0) << value;
    std::vector<Row> out;
    if (k < 0 || d < 0 || v < 0) return out;
    int rc;
    while ((rc = m.read()) == 0 && out.size() < 1000) {
      const std::string key =
          m.var(k).kind == 2 ? m.str(k) : std::to_string(static_cast<long long>(m.num(k)));
      out.push_back({key, m.num(d), m.num(v)});
    }
    EXPECT_EQ(rc, ENG_RC_END) << m.text();
    return out;
  }
  double dot_ = 0;
};

// The daily yields of both issues of the TREASNOX database, as each key type
// delivers them: every trading day from an issue's first to its last yield,
// "." where none is stored.
TEST_F(TreasuryTest, EachKeyTypeReadsTheIssuesItNames) {
  struct Case {
    const char *what;
    std::vector<Opt> keys;
    const char *keytype, *keyvar;
    std::vector<std::string> keys_read;  // one per row, in order
    std::vector<std::string> log;        // messages after the assignment's
  } cases[] = {
      {"TREASNOX numbers",
       {Opt::n("TREASNOX", 2000022), Opt::n("TREASNOX", 2999999), Opt::n("TREASNOX", 2000011)},
       "treasnox",
       "KYTREASNOX",
       {"2000022", "2000022", "2000022", "2000011", "2000011", "2000011", "2000011", "2000011", "2000011"},
       {"939/92"}},
      // TREASNO numbers are looked up as the issue-id texts of index 20.
      {"TREASNO numbers",
       {Opt::n("TREASNO", 204022), Opt::n("TREASNO", 1999999), Opt::n("TREASNO", 204011)},
       "treasno",
       "KYTREASNO",
       {"204022", "204022", "204022", "204011", "204011", "204011", "204011", "204011", "204011"},
       {"939/92"}},
      {"TCUSIP texts, in lower case",
       {Opt::t("TCUSIP", "912828xb"), Opt::t("TCUSIP", "912828XZ"), Opt::t("TCUSIP", "912828XA")},
       "tcusip",
       "KYTCUSIP",
       {"912828XB", "912828XB", "912828XB", "912828XA", "912828XA", "912828XA", "912828XA", "912828XA",
        "912828XA"},
       {"939/92"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host->messages().clear();
    Library lib(&ctx, db.trsx, opts("TDYLD", c.keys));
    ASSERT_EQ(lib.rc, 0) << log_text();
    EXPECT_EQ(logged(), (std::vector<std::string>{"939/181"}));
    EXPECT_STREQ(lib.st()->hndl->keytype, c.keytype);
    host->messages().clear();
    OpenMember m(&ctx, lib.state, "TRS_DAILY");
    ASSERT_EQ(m.open_rc, 0) << m.text();
    ASSERT_EQ(m.describe_rc, 0) << m.text();
    const std::vector<Row> r = rows(m, c.keyvar, "TDYLD");
    std::vector<std::string> keys;
    for (const Row &x : r) keys.push_back(x.key);
    EXPECT_EQ(keys, c.keys_read);
    EXPECT_EQ(logged(), c.log);
    ASSERT_EQ(r.size(), 9u);
    // 2000022: 6, 7 and 8 January; 7 January has no yield.
    EXPECT_EQ(r[0].caldt, date(1998, 1, 6));
    EXPECT_EQ(r[0].value, 5.01);
    EXPECT_TRUE(is_missing(r[1].value));
    EXPECT_EQ(r[2].value, 5.03);
    // 2000011: 2 to 9 January, yields on the 2nd, 7th and 9th.
    EXPECT_EQ(r[3].caldt, date(1998, 1, 2));
    EXPECT_EQ(r[3].value, 4.50);
    EXPECT_EQ(r[4].caldt, date(1998, 1, 5));
    EXPECT_TRUE(is_missing(r[4].value));
    EXPECT_EQ(r[6].value, 4.55);
    EXPECT_EQ(r[8].caldt, date(1998, 1, 9));
    EXPECT_EQ(r[8].value, 4.60);
  }
}

TEST_F(TreasuryTest, WithoutKeysEveryIssueIsReadInSequenceThenAgain) {
  Library lib(&ctx, db.trs, opts("TRS_DAILY"));
  ASSERT_EQ(lib.rc, 0) << log_text();
  EXPECT_EQ(logged(), (std::vector<std::string>{"705/27", "939/181"}));
  EXPECT_STREQ(lib.st()->hndl->keytype, "treasnox");
  OpenMember m(&ctx, lib.state, "TRS_DAILY");
  ASSERT_EQ(m.open_rc, 0) << m.text();
  const std::vector<Row> r = rows(m, "KYTREASNOX", "TDBID");
  // 2004001: 30 trading days from 2 January to 12 February; 2004002: 5 to 9 January.
  ASSERT_EQ(r.size(), 35u);
  EXPECT_EQ(r[0].key, "2004001");
  EXPECT_EQ(r[0].caldt, date(1998, 1, 2));
  EXPECT_EQ(r[0].value, 100.8125);
  EXPECT_EQ(r[1].value, 100.9375);
  EXPECT_TRUE(is_missing(r[2].value));
  EXPECT_EQ(r[29].caldt, date(1998, 2, 12));
  EXPECT_EQ(r[30].key, "2004002");
  EXPECT_EQ(r[30].caldt, date(1998, 1, 5));
  EXPECT_EQ(r[30].value, 97.44);
  EXPECT_EQ(r[34].caldt, date(1998, 1, 9));
  // The end set the reader back: the first row again.
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.num(m.var_index("KYTREASNOX")), 2004001.0);
  EXPECT_EQ(m.num(m.var_index("TDBID")), 100.8125);
}

TEST_F(TreasuryTest, MonthlySeriesAndPaymentsGiveRowsOnlyWhereStored) {
  Library lib(&ctx, db.trs, opts("TRS_MONTHLY;TRS_PAYMENTS", {Opt::n("TREASNO", 204002), Opt::n("TREASNO", 204001)}));
  ASSERT_EQ(lib.rc, 0) << log_text();
  {
    // 204002 has no monthly data: only 204001's two month ends.
    OpenMember m(&ctx, lib.state, "TRS_MONTHLY");
    const std::vector<Row> r = rows(m, "KYTREASNO", "TMYLD");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].key, "204001");
    EXPECT_EQ(r[0].caldt, date(1998, 1, 30));
    EXPECT_EQ(r[0].value, 5.47);
    EXPECT_EQ(r[1].caldt, date(1998, 2, 27));
    EXPECT_EQ(r[1].value, 5.43);
    EXPECT_EQ(m.num(m.var_index("TMIDXRET")), 0.0041);
  }
  {
    OpenMember m(&ctx, lib.state, "TRS_PAYMENTS");
    const std::vector<Row> r = rows(m, "KYTREASNO", "TPAYAMT", "TPAYDT");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].key, "204001");
    EXPECT_EQ(r[0].caldt, date(1998, 2, 15));
    EXPECT_EQ(r[0].value, 2.875);
  }
}

TEST_F(TreasuryTest, MasterTermsAndIndexRows) {
  Library lib(&ctx, db.trsx, opts("TDYLD"));
  ASSERT_EQ(lib.rc, 0) << log_text();
  {
    OpenMember m(&ctx, lib.state, "TRS_MASTER");
    ASSERT_EQ(m.open_rc, 0) << m.text();
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.num(m.var_index("TREASNOX")), 2000011.0);
    EXPECT_EQ(m.str(m.var_index("TCUSIP")), "912828XA");
    EXPECT_EQ(m.str(m.var_index("TREASNO")), "204011");
    EXPECT_EQ(m.num(m.var_index("DLYBEGDT")), date(1998, 1, 2));
    // No monthly data: the month dates are 0, which is ".".
    EXPECT_TRUE(is_missing(m.num(m.var_index("MTHBEGDT"))));
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.num(m.var_index("TREASNOX")), 2000022.0);
    EXPECT_EQ(m.read(), ENG_RC_END);
  }
  {
    OpenMember m(&ctx, lib.state, "TRS_ISSUE");
    const int issuer = m.var_index("TISSUER"), coupon = m.var_index("TCOUPRT");
    ASSERT_GE(issuer, 0);
    ASSERT_EQ(m.read(), 0) << m.text();
    // The bill was stored without an issuer text: blanks.
    EXPECT_EQ(std::string(m.obs.data() + m.var(issuer).offset, static_cast<size_t>(m.var(issuer).length)),
              std::string(static_cast<size_t>(m.var(issuer).length), ' '));
    EXPECT_EQ(m.num(m.var_index("TPUBOUT")), 500.0);
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.str(issuer), "NOTE");
    EXPECT_EQ(m.num(coupon), 4.75);
  }
  {
    OpenMember m(&ctx, lib.state, "TRS_IDX");
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.str(m.var_index("TIDXNAME")), "Bill January 1999");
    EXPECT_EQ(m.str(m.var_index("KEYSET_TAG")), "TRS");
  }
}

TEST_F(TreasuryTest, RewindStartsTheKeyListAgain) {
  Library lib(&ctx, db.trsx, opts("TDYLD", {Opt::n("TREASNOX", 2000022), Opt::n("TREASNOX", 2000011)}));
  ASSERT_EQ(lib.rc, 0) << log_text();
  OpenMember m(&ctx, lib.state, "TRS_DAILY");
  const int key = m.var_index("KYTREASNOX"), yld = m.var_index("TDYLD");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(m.read(), 0) << i << m.text();
  EXPECT_EQ(m.num(key), 2000011.0);
  EXPECT_EQ(engpnt(&m.m, "d"), 0);
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.num(key), 2000022.0);
  EXPECT_EQ(m.num(yld), 5.01);
  EXPECT_EQ(m.cursor()->currow, 0);
}

}  // namespace
}  // namespace zmbtest
