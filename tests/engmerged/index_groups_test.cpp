// A library of the monthly index groups (SETID 400) on a builder-made set:
// its header group, levels and returns on the month ends by key and in
// sequence, a missing key, a group without series, and the stored code of a
// month without a value.
#include <cstring>

#include "db_fixture.h"

namespace zmbtest {
namespace {

class IndexGroupsTest : public DbTest {
 protected:
  static double date(int y, int m, int d) { return zdatjul(zjulymd(y, m, d)); }
  bool is_missing(double d) const {
    const double dot = qel_missing_value('.');
    return std::memcmp(&d, &dot, sizeof d) == 0;
  }
};

TEST_F(IndexGroupsTest, HeaderAndLevelsByKeyAndInSequence) {
  struct Case {
    const char *what;
    std::vector<Opt> keys;
    std::vector<int> headers;  // INDNO of each header row
    std::vector<std::string> log;
  } cases[] = {
      {"by key", {Opt::n("INDNO", 1000090), Opt::n("INDNO", 1000070), Opt::n("INDNO", 1000080)},
       {1000090, 1000080}, {"939/92"}},
      {"in sequence", {}, {1000080, 1000090}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Opt> o{Opt::n("SETID", 400), Opt::t("ITEMLIST", "LEVELS;IRETURNS")};
    o.insert(o.end(), c.keys.begin(), c.keys.end());
    Library lib(&ctx, db.mind, o);
    ASSERT_EQ(lib.rc, 0) << log_text();
    EXPECT_STREQ(lib.st()->hndl->keytype, "indno");
    ASSERT_EQ(lib.st()->nummems, 3);
    EXPECT_STREQ(lib.st()->members[0].name, "MINDHDRG");
    host->messages().clear();
    {
      OpenMember m(&ctx, lib.state, "MINDHDRG");
      ASSERT_EQ(m.open_rc, 0) << m.text();
      const int indno = m.var_index("INDNO"), name = m.var_index("INDNAME");
      ASSERT_GE(indno, 0);
      std::vector<int> got;
      std::vector<std::string> names;
      int rc;
      while ((rc = m.read()) == 0) {
        got.push_back(static_cast<int>(m.num(indno)));
        names.push_back(m.str(name));
      }
      EXPECT_EQ(rc, ENG_RC_END) << m.text();
      EXPECT_EQ(got, c.headers);
      EXPECT_NE(std::find(names.begin(), names.end(), "MONTHLY GROUP"), names.end());
      EXPECT_EQ(logged(), c.log);
    }
    {
      // Only 1000080 has levels: the three month ends, February without a
      // value holding the stored code -99.
      OpenMember m(&ctx, lib.state, "LEVELS");
      const int caldt = m.var_index("CALDT"), tind = m.var_index("TIND"), aind = m.var_index("AIND");
      ASSERT_GE(tind, 0);
      std::vector<double> dates, levels;
      int rc;
      while ((rc = m.read()) == 0) {
        EXPECT_EQ(m.num(m.var_index("KYINDNO")), 1000080.0);
        EXPECT_TRUE(is_missing(m.num(aind)));  // never stored
        dates.push_back(m.num(caldt));
        levels.push_back(m.num(tind));
      }
      EXPECT_EQ(rc, ENG_RC_END) << m.text();
      EXPECT_EQ(dates, (std::vector<double>{date(1998, 1, 30), date(1998, 2, 27), date(1998, 3, 31)}));
      EXPECT_EQ(levels, (std::vector<double>{100, -99, 102}));
    }
    {
      OpenMember m(&ctx, lib.state, "IRETURNS");
      const int tret = m.var_index("TRET");
      ASSERT_EQ(m.read(), 0) << m.text();
      EXPECT_EQ(m.num(m.var_index("CALDT")), date(1998, 3, 31));
      EXPECT_FLOAT_EQ(static_cast<float>(m.num(tret)), 0.02f);
      EXPECT_EQ(m.read(), ENG_RC_END);
    }
  }
}

}  // namespace
}  // namespace zmbtest
