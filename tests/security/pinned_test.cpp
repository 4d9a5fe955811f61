// Every observation of every member the engine offers, on the builder's
// databases, against the observations kept in observations/: series (the
// routes that translate a series and those that take it as it is), arrays,
// index groups and their rebalancing arrays, header rows, fundamentals items
// and segments; all entities in sequence and by keys (unknown keys and keys
// without data among them), with and without a date restriction whose ends
// fall before, inside and after the data. What is kept was read before the
// engine's read path was compiled into plans; a change of the read path
// must give it back to the bit.
#include <cstdlib>

#include "db_fixture.h"
#include "observation_dump.h"
#include "runner.h"

namespace sectest {
namespace {

struct Case {
  const char *file;    // in observations/
  const char *root;    // of Databases
  const char *options;
  bool monthly_calendars = false;  // the calendars of moncal (fiscal translation)
};

class PinnedTest : public DbTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PinnedTest, EveryMemberReadsAsKept) {
  const Case &k = GetParam();
  const std::string root = std::string(k.root) == "stk"    ? db.stk
                           : std::string(k.root) == "mstk" ? db.mstk
                           : std::string(k.root) == "ind"  ? db.ind
                           : std::string(k.root) == "qtn"  ? db.qtn
                                                           : db.fund;
  const std::string was = getenv("KEVRDB_QELCAL");
  if (k.monthly_calendars) setenv("KEVRDB_QELCAL", db.moncal.c_str(), 1);
  ASSERT_EQ(run("libname s qelekevr '" + root + "' " + k.options + ";\n"), 0) << out.str();
  const std::string got = kevr_testing::dump_library(*host, "s");
  run("libname s clear;\n");
  setenv("KEVRDB_QELCAL", was.c_str(), 1);
  kevr_testing::expect_pinned(got, std::string(KEVR_SOURCE_DIR) + "/tests/security/observations/" + k.file);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, PinnedTest,
    ::testing::Values(
        Case{"daily.txt", "stk", "SETID=10"},
        Case{"daily_keys_range.txt", "stk",
             "SETID=10 PERMNO=99 PERMNO=10003 PERMNO=10002 PERMNO=10001 RANGE='19980105-19980106'"},
        Case{"daily_range_before.txt", "stk", "SETID=10 RANGE='19971201-19980105'"},
        Case{"daily_range_after.txt", "stk", "SETID=10 PERMNO=10001 RANGE='19980107-19991231'"},
        Case{"daily_permco.txt", "stk", "SETID=10 PERMCO=20001 PERMCO=20002"},
        Case{"monthly.txt", "mstk", "SETID=20"},
        Case{"index.txt", "ind", "SETID=440"},
        Case{"index_groups.txt", "ind", "SETID=440 INDNO=1000010 INDNO=1000020"},
        Case{"index_groups_range.txt", "ind", "SETID=440 RANGE='19980105-19980106'"},
        Case{"fundamentals_linked.txt", "qtn", "SETID=200 PERMNO=10001 PERMNO=10002", true},
        Case{"fundamentals.txt", "fund", "SETID=200", true},
        Case{"fundamentals_fiscal.txt", "fund", "SETID=200 GVKEY=1004 GVKEY=1013 RANGE='f19960101-19981231'", true}),
    [](const ::testing::TestParamInfo<Case> &i) {
      std::string n = i.param.file;
      return n.substr(0, n.find('.'));
    });

// Members of one library read a row of each in turn share the library's set
// structure, which every new entity of either fills: each delivers its own
// rows as when read alone (series selected, translated and copied, arrays,
// header rows).
TEST_F(DbTest, MembersReadInTurnDeliverTheirOwnRows) {
  const struct {
    const char *options, *first, *second;
  } cases[] = {
      {"SETID=10", "prc", "ret"},
      {"SETID=10 PERMCO=20001 PERMCO=20002", "prc", "vol"},
      {"SETID=10 RANGE='19980105-19980106'", "bidlo", "names"},
      {"SETID=10", "stkhead", "askhi"},
      {"SETID=440", "tret", "tind"},
  };
  for (const auto &k : cases) {
    const std::string root = std::string(k.first) == "tret" ? db.ind : db.stk;
    ASSERT_EQ(run("libname s qelekevr '" + root + "' " + k.options + ";\n"), 0) << out.str();
    const std::string alone =
        kevr_testing::dump_member(*host, "s", k.first) + kevr_testing::dump_member(*host, "s", k.second);
    EXPECT_EQ(kevr_testing::dump_interleaved(*host, "s", k.first, k.second), alone) << k.options;
    EXPECT_NE(alone.find('\n', alone.find('\n', 3) + 1), std::string::npos) << alone;
    run("libname s clear;\n");
  }
}

}  // namespace
}  // namespace sectest
