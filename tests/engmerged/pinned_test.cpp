// Every observation of every member of item lists of each kind of database,
// read through the real module, against the observations kept in
// observations/: row objects (headers, the merged master), arrays and series
// over several keysets, the key and keyset columns that stay the same within
// an entity, the dates of each calendar, derived items, keys that select
// several entities, unknown keys and keys without data. What is kept was read
// before the engine resolved its items once per entity; a change of the read
// path must give it back to the bit.
#include "db_fixture.h"
#include "observation_dump.h"
#include "runner.h"

namespace zmbtest {
namespace {

struct Case {
  const char *file;  // in observations/
  const char *root;  // of Databases
  const char *options;
};

class PinnedTest : public DbTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    host->add_module_dir(MODULE_DIR);
  }
};

TEST_P(PinnedTest, EveryMemberReadsAsKept) {
  const Case &k = GetParam();
  const std::string r = k.root;
  const std::string root = r == "stk"    ? db.stk
                           : r == "mstk" ? db.mstk
                           : r == "mind" ? db.mind
                           : r == "trs"  ? db.trs
                           : r == "trsx" ? db.trsx
                           : r == "zmb"  ? db.zmb
                                         : db.zmbx;
  std::ostringstream log;
  ASSERT_EQ(qelhost::run_program(*host, "libname m qelexzmb '" + root + "' " + k.options + ";\n", log), 0)
      << log.str();
  const std::string got = kevr_testing::dump_library(*host, "m");
  qelhost::run_program(*host, "libname m clear;\n", log);
  kevr_testing::expect_pinned(got, std::string(KEVR_SOURCE_DIR) + "/tests/engmerged/observations/" + k.file);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, PinnedTest,
    ::testing::Values(
        Case{"daily.txt", "stk", "setid=10 itemlist='STKHDR_ALL;PRICES;RETURNS;VOLUMES;NAMES;DISTS'"},
        Case{"daily_keys.txt", "stk",
             "setid=10 itemlist='PRC;COMNAM;VOL;DLSTDT;CRET(7,5)' permno=99 permno=10003 permco=500 "
             "ticker='gama'"},
        Case{"monthly.txt", "mstk", "setid=20 itemlist='PRC;RET;COMNAM'"},
        Case{"index_groups.txt", "mind", "setid=400 itemlist='LEVELS;IRETURNS'"},
        Case{"treasury.txt", "trs", "setid=100 itemlist='TRS_PAYMENTS;TMYLD;TDYLD;TDBID'"},
        Case{"treasury_keys.txt", "trsx", "setid=100 itemlist='TDYLD' treasnox=2000022 treasnox=2000011"},
        Case{"merged.txt", "zmb", "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC;PRCCM'"},
        Case{"merged_keys.txt", "zmbx", "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC' GVKEY=3002 GVKEY=3001 GVKEY=9"}),
    [](const ::testing::TestParamInfo<Case> &i) {
      std::string n = i.param.file;
      return n.substr(0, n.find('.'));
    });

// Members of one library read a row of each in turn share the library's item
// handle, whose loaded entity each new entity of either replaces: each
// delivers its own rows as when read alone (series and a derived return of a
// stock set, in sequence and by a key list; company and security groups of a
// merged set).
TEST_F(DbTest, MembersReadInTurnDeliverTheirOwnRows) {
  host->add_module_dir(MODULE_DIR);
  const struct {
    const char *root, *options, *first, *second;
  } cases[] = {
      {"stk", "setid=10 itemlist='PRICES;RETURNS'", "PRICES", "RETURNS"},
      {"stk", "setid=10 itemlist='PRC;CRET(7,5);COMNAM'", "PRICES", "RETURNS"},
      {"stk", "setid=10 itemlist='PRICES;RETURNS' permno=10002 permno=10001", "PRICES", "RETURNS"},
      {"stk", "setid=10 itemlist='STKHDR_ALL;PRICES'", "STKHDR_ALL", "PRICES"},
      {"zmb", "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC'", "ANNUAL", "ZMB_SEC"},
      {"zmb", "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC'", "MASTER", "ANNUAL"},
      {"zmbx", "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC' GVKEY=3002 GVKEY=3001", "ZMB_SEC", "MASTER"},
  };
  for (const auto &k : cases) {
    const std::string root = std::string(k.root) == "stk" ? db.stk : std::string(k.root) == "zmb" ? db.zmb : db.zmbx;
    std::ostringstream log;
    ASSERT_EQ(qelhost::run_program(*host, "libname m qelexzmb '" + root + "' " + k.options + ";\n", log), 0)
        << log.str();
    const std::string alone =
        kevr_testing::dump_member(*host, "m", k.first) + kevr_testing::dump_member(*host, "m", k.second);
    EXPECT_EQ(kevr_testing::dump_interleaved(*host, "m", k.first, k.second), alone) << k.options;
    // Both members open.
    EXPECT_EQ(alone.find("open fails"), std::string::npos) << alone;
    qelhost::run_program(*host, "libname m clear;\n", log);
  }
}

}  // namespace
}  // namespace zmbtest
