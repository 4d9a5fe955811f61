// Assign and de-assign in-process on the builder's databases: user counts
// per root, roots shared by librefs and closed by the last one, failed
// assigns that leave nothing counted, the calendar library, and the latched
// calendar failure.
#include "db_fixture.h"
#include "kevr_root_table.h"

namespace sectest {
namespace {

using O = Opt;
constexpr int kFail = ENG_RC_FAIL;

class AssignTest : public DbTest {};

bool root_open(int n) { return n >= 0 && n < max_num_roots && config != nullptr && config[n] != nullptr; }

TEST_F(AssignTest, TwoLibrefsShareOneRootAndTheLastClosesIt) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10), O::n("PERMNO", 10001)});
  ASSERT_EQ(a.rc, 0) << out.str();
  Library b(&ctx, db.stk, {O::n("SETID", 10)}, "T");
  ASSERT_EQ(b.rc, 0) << out.str();
  const int root = a.st()->stkkevrnum;
  ASSERT_GE(root, 0);
  EXPECT_EQ(b.st()->stkkevrnum, root);
  EXPECT_EQ(engkevr_users(&ctx)->stkusers[root], 2);
  EXPECT_EQ(count(229), 2);  // both read the default catalog copy

  ASSERT_EQ(a.release(), 0);
  EXPECT_EQ(engkevr_users(&ctx)->stkusers[root], 1);
  EXPECT_TRUE(root_open(root));
  {
    // The other library still opens and describes its members.
    Member m(&ctx, b.state, "PRC");
    EXPECT_EQ(engopn(&m.m, 0), 0) << m.text();
    EXPECT_EQ(m.m.nvars, 3);
  }
  ASSERT_EQ(b.release(), 0);
  EXPECT_EQ(engkevr_users(&ctx)->stkusers[root], 0);
  EXPECT_FALSE(root_open(root));
}

TEST_F(AssignTest, IndexLibraryCountsItsRoot) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.ind, {O::n("SETID", 440)});
  ASSERT_EQ(a.rc, 0) << out.str();
  EXPECT_EQ(a.st()->deftype, KEVR_DEF_INDEX);
  const int root = a.st()->indkevrnum;
  EXPECT_EQ(engkevr_users(&ctx)->indusers[root], 1);
  EXPECT_EQ(a.release(), 0);
  EXPECT_EQ(engkevr_users(&ctx)->indusers[root], 0);
}

TEST_F(AssignTest, FailedAssignLeavesNothingCounted) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(a.rc, 0);
  const int root = a.st()->stkkevrnum;
  const struct {
    const char *what;
    std::string dir;
    std::vector<Opt> opts;
    int msg;
  } cases[] = {
      {"no such database", db.dir + "nothere/", {O::n("SETID", 10)}, 14},
      {"index set of a stock root", db.stk, {O::n("SETID", 440)}, 14},
      {"bad option", db.stk, {O::n("SETID", 10), O::t("RANGE", "x")}, 26},
      {"fundamentals set of a stock root", db.stk, {O::n("SETID", 200)}, 14},
      {"fundamentals by permno, stock root", db.stk, {O::n("SETID", 200), O::n("PERMNO", 10001)}, 14},
      {"no definitions", db.stk, {O::n("SETID", 10), O::t("CATALOG", "NOLIB.NOCAT.ZQV920S")}, 16},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    host->messages().clear();
    Library f(&ctx, c.dir, c.opts, "F");
    EXPECT_EQ(f.rc, kFail);
    EXPECT_EQ(f.state, nullptr);
    EXPECT_EQ(count(c.msg), 1) << out.str();
    EXPECT_EQ(engkevr_users(&ctx)->stkusers[root], 1);
    EXPECT_TRUE(root_open(root));
  }
  EXPECT_EQ(a.release(), 0);
  EXPECT_FALSE(root_open(root));
}

// A fundamentals library by GVKEY counts one user of its root; by PERMNO or
// PERMCO it opens a second structure over the same root and counts two. The
// de-assign frees the linked structure first (one user left, the root stays
// open) and then closes the set with the last user.
TEST_F(AssignTest, FundamentalsLibraryByPermnoCountsItsRootTwice) {
  ENG_CONTEXT ctx = fresh_context();
  const struct {
    const char *what;
    Opt key;
    int users;
  } cases[] = {
      {"gvkey", O::n("GVKEY", 1004), 1},
      {"permno", O::n("PERMNO", 10001), 2},
      {"permco", O::n("PERMCO", 20002), 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Library f(&ctx, db.qtn, {O::n("SETID", 200), c.key});
    ASSERT_EQ(f.rc, 0) << out.str();
    const int root = f.st()->qtnkevrnum;
    ASSERT_GE(root, 0);
    EXPECT_EQ(f.st()->deftype, KEVR_DEF_QTN);
    EXPECT_EQ(engkevr_users(&ctx)->qtnusers[root], c.users);
    EXPECT_EQ(f.st()->linkqtn != nullptr, c.users == 2);
    ASSERT_EQ(f.release(), 0);
    EXPECT_EQ(engkevr_users(&ctx)->qtnusers[root], 0);
    EXPECT_FALSE(root_open(root));
  }
}

// Sharing the root with another library: the linked library's release leaves
// the other's user, and the root open, behind.
TEST_F(AssignTest, FundamentalsRootSharedWithALinkedLibrary) {
  ENG_CONTEXT ctx = fresh_context();
  Library g(&ctx, db.qtn, {O::n("SETID", 200), O::n("GVKEY", 1004)});
  ASSERT_EQ(g.rc, 0) << out.str();
  Library p(&ctx, db.qtn, {O::n("SETID", 200), O::n("PERMNO", 10001)}, "P");
  ASSERT_EQ(p.rc, 0) << out.str();
  const int root = g.st()->qtnkevrnum;
  EXPECT_EQ(p.st()->qtnkevrnum, root);
  EXPECT_EQ(engkevr_users(&ctx)->qtnusers[root], 3);
  ASSERT_EQ(p.release(), 0);
  EXPECT_EQ(engkevr_users(&ctx)->qtnusers[root], 1);
  EXPECT_TRUE(root_open(root));
  {
    Member m(&ctx, g.state, "QTNHEAD");
    EXPECT_EQ(engopn(&m.m, 0), 0) << m.text();
  }
  ASSERT_EQ(g.release(), 0);
  EXPECT_FALSE(root_open(root));
}

// A stock library with a link path counts a user of the link path's
// fundamentals root as well; de-assigning releases both, the last user
// closing each root. A link path that cannot be opened fails the assign and
// leaves nothing counted.
TEST_F(AssignTest, LinkPathCountsItsFundamentalsRoot) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10), O::n("GVKEY", 1004), O::t("KEVRLINKPATH", db.qtn)});
  ASSERT_EQ(a.rc, 0) << out.str();
  Library b(&ctx, db.stk, {O::n("SETID", 10), O::n("GVKEY", 1020), O::t("KEVRLINKPATH", db.qtn)}, "T");
  ASSERT_EQ(b.rc, 0) << out.str();
  const int stk = a.st()->stkkevrnum, qtn = a.st()->qtnkevrnum;
  ASSERT_GE(qtn, 0);
  EXPECT_NE(qtn, stk);
  EXPECT_EQ(b.st()->qtnkevrnum, qtn);
  EXPECT_EQ(engkevr_users(&ctx)->qtnusers[qtn], 2);
  EXPECT_EQ(a.st()->linkqtn, nullptr);
  ASSERT_EQ(a.release(), 0);
  EXPECT_EQ(engkevr_users(&ctx)->qtnusers[qtn], 1);
  EXPECT_TRUE(root_open(qtn));
  ASSERT_EQ(b.release(), 0);
  EXPECT_EQ(engkevr_users(&ctx)->qtnusers[qtn], 0);
  EXPECT_FALSE(root_open(qtn));
  EXPECT_FALSE(root_open(stk));

  host->messages().clear();
  Library f(&ctx, db.stk, {O::n("SETID", 10), O::n("GVKEY", 1004), O::t("KEVRLINKPATH", db.dir + "nothere/")});
  EXPECT_EQ(f.rc, kFail);
  EXPECT_EQ(count(14), 1) << out.str();
  EXPECT_EQ(engkevr_users(&ctx)->stkusers[stk], 0);
  EXPECT_FALSE(root_open(stk));
}

TEST_F(AssignTest, CalendarLibraryLoadsCalendarsOnly) {
  ENG_CONTEXT ctx = fresh_context();
  Library c(&ctx, db.cal, {}, "_KEVRDTM");
  ASSERT_EQ(c.rc, 0) << out.str();
  EXPECT_EQ(count(21), 1);
  EXPECT_EQ(c.st()->cals, cal);
  EXPECT_GT(cal[1].ndays, 0);
  EXPECT_EQ(c.st()->stkkevrnum, -1);
  EXPECT_EQ(c.st()->nummems, 0);
  {
    Member walk(&ctx, c.state);
    EXPECT_EQ(engopn(&walk.m, 1), ENG_RC_END);
    Member byname(&ctx, c.state, "PRC");
    EXPECT_EQ(engopn(&byname.m, 0), kFail);
    EXPECT_EQ(count(40), 1);
  }
  EXPECT_EQ(c.release(), 0);
}

// A calendar open that fails fails its own assign and nothing after it:
// once the environment is set, the next assign reads the calendars.
TEST_F(AssignTest, CalendarFailureFailsOnlyItsOwnAssign) {
  ENG_CONTEXT ctx = fresh_context();
  const std::string ulog = getenv("KEVR_ENV_ULOG");
  unsetenv("KEVR_ENV_ULOG");
  Library a(&ctx, db.stk, {O::n("SETID", 10)});
  setenv("KEVR_ENV_ULOG", ulog.c_str(), 1);
  EXPECT_EQ(a.rc, kFail);
  EXPECT_EQ(count(185), 1);
  EXPECT_EQ(ctx.calkevrnum, -1);
  Library b(&ctx, db.stk, {O::n("SETID", 10)});
  EXPECT_EQ(b.rc, 0) << out.str();
  EXPECT_GT(cal[1].ndays, 0);
  EXPECT_EQ(ctx.calfailed, 0);
}

// A calendar root that cannot be opened (the calendar directory and the
// library's own directory both none) leaves the calendar root and the
// calendars of the library before it.
TEST_F(AssignTest, UnreadableCalendarsLeaveTheEarlierLibrarysCalendars) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(a.rc, 0) << out.str();
  const int calroot = ctx.calkevrnum;
  const int ndays = cal[1].ndays;
  const std::string qelcal = getenv("KEVRDB_QELCAL");
  setenv("KEVRDB_QELCAL", (db.dir + "nocal/").c_str(), 1);
  Library b(&ctx, db.dir + "nowhere/", {O::n("SETID", 10)}, "T");
  setenv("KEVRDB_QELCAL", qelcal.c_str(), 1);
  EXPECT_EQ(b.rc, kFail);
  EXPECT_EQ(count(184), 1);
  EXPECT_EQ(ctx.calkevrnum, calroot);
  EXPECT_EQ(cal[1].ndays, ndays);
  EXPECT_EQ(a.st()->cals, cal);
}

TEST_F(AssignTest, LongCalendarDirectoryIsRefused) {
  ENG_CONTEXT ctx = fresh_context();
  const std::string qelcal = getenv("KEVRDB_QELCAL");
  setenv("KEVRDB_QELCAL", std::string(256, 'c').c_str(), 1);
  Library a(&ctx, db.stk, {O::n("SETID", 10)});
  setenv("KEVRDB_QELCAL", qelcal.c_str(), 1);
  EXPECT_EQ(a.rc, kFail);
  EXPECT_EQ(count(190), 1);
  Library b(&ctx, db.stk, {O::n("SETID", 10)});
  EXPECT_EQ(b.rc, 0) << out.str();
}

TEST_F(AssignTest, WithoutCalendarDirectoryTheDatabaseGivesTheCalendars) {
  ENG_CONTEXT ctx = fresh_context();
  const std::string qelcal = getenv("KEVRDB_QELCAL");
  unsetenv("KEVRDB_QELCAL");
  Library a(&ctx, db.mstk, {O::n("SETID", 20)});
  setenv("KEVRDB_QELCAL", qelcal.c_str(), 1);
  ASSERT_EQ(a.rc, 0) << out.str();
  EXPECT_EQ(ctx.calkevrnum, a.st()->stkkevrnum);
  EXPECT_GT(cal[1].ndays, 0);
  EXPECT_EQ(a.release(), 0);
}

TEST_F(AssignTest, EveryAssignCopiesTheCalendarsAgain) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(a.rc, 0);
  const int ndays = cal[1].ndays;
  cal[1].ndays = 1;  // as if another calendar had been copied in
  Library b(&ctx, db.stk, {O::n("SETID", 10)}, "T");
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(cal[1].ndays, ndays);
  EXPECT_EQ(a.st()->cals, b.st()->cals);
}

}  // namespace
}  // namespace sectest
