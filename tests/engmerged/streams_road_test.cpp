// The `qel` command with the real module qelexzmb on the builder's
// databases, its two streams read apart: a libname the engine refuses says
// why in one numbered error, and nothing of the access library reaches
// either stream on its own unless KEVR_TRACE asks for it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "db_fixture.h"
#include "kevr_testing.h"

namespace zmbtest {
namespace {

struct QelRun {
  int status = -1;  // the exit status, -1 when the command did not end by itself
  std::string out, err;
};

class StreamsRoadTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    tmp = kevr_testing::make_temp_dir("kevr_zmbstreams_");
    ASSERT_FALSE(tmp.empty());
  }
  void TearDown() override {
    kevr_testing::remove_tree(tmp);
    DbTest::TearDown();
  }

  // Runs the program with `qel`, KEVR_TRACE set to `trace` when given.
  QelRun qel(const std::string &program, const char *trace = nullptr) {
    const std::string prog = kevr_testing::write_text(tmp + "/p.qel", program);
    const std::string out = tmp + "/out", err = tmp + "/err";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
      if (trace != nullptr) setenv("KEVR_TRACE", trace, 1);
      else unsetenv("KEVR_TRACE");
      execl(QEL_EXE, QEL_EXE, "-m", MODULE_DIR, prog.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    QelRun r;
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.out = kevr_testing::read_text(out);
    r.err = kevr_testing::read_text(err);
    return r;
  }
  std::string tmp;
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

// Each mistake: its one error, then QEL's two lines for a library that is
// not there; every line of the output is a numbered NOTE, WARNING or ERROR,
// the error stream stays empty, and nothing is read.
TEST_F(StreamsRoadTest, EachRefusedLibnameSaysWhyInOneErrorAndNothingElseReachesTheStreams) {
  const std::string nowhere = db.dir + "nowhere/";
  struct Case {
    std::string dir, options, error;
  } cases[] = {
      // Item lists: an unknown item or group on each kind of database, a
      // keyset the database lacks, keyset texts that do not parse, a global
      // option without its argument, a parameter out of its range.
      {db.stk, "setid=10 itemlist='PRCC' permno=10001", "The item list 'PRCC' could not be loaded: PRCC is not a valid data item."},
      {db.zmb, "SETID=250 ITEMLIST='PRCC' GVKEY=1001", "The item list 'PRCC' could not be loaded: PRCC is not a valid data item."},
      {db.trs, "setid=100 itemlist='PRCC' treasnox=2004002", "The item list 'PRCC' could not be loaded: PRCC is not a valid data item."},
      {db.stk, "setid=10 itemlist='PRC;NOSUCH.*' permno=10001", "The item list 'PRC;NOSUCH.*' could not be loaded: NOSUCH is not a valid data item."},
      {db.stk, "setid=10 itemlist='PRC.99' permno=10001", "The item list 'PRC.99' could not be loaded: PRC.99: the database has no keyset 99."},
      {db.zmb, "SETID=250 ITEMLIST='ZMB_SEC.99' GVKEY=1001", "The item list 'ZMB_SEC.99' could not be loaded: ZMB_SEC.99: the database has no keyset 99."},
      {db.stk, "setid=10 itemlist='PRC.x' permno=10001", "The item list 'PRC.x' could not be loaded: Invalid character 'X' in the list."},
      {db.stk, "setid=10 itemlist='PRC.2-1' permno=10001", "The item list 'PRC.2-1' could not be loaded: Range 2-1 of the list runs downwards."},
      {db.stk, "setid=10 itemlist='PRC.99999999999' permno=10001", "The item list 'PRC.99999999999' could not be loaded: A number of the list is larger than 2147483647."},
      {db.stk, "setid=10 itemlist='k:PRC' permno=10001", "The item list 'k:PRC' could not be loaded: Global option k needs its keysets, as in k10 or k.1-3."},
      {db.stk, "setid=10 itemlist='TLVL(99999999,0)' permno=10001", "The item list 'TLVL(99999999,0)' could not be loaded: parameter basedate of item TLVL is 99999999, out of its valid range 19250101 - 20991231."},
      // An item list that names nothing, or does not read whole.
      {db.stk, "setid=10 itemlist='' permno=10001", "The LIBNAME option ITEMLIST='' names no item; ITEMLIST is required."},
      {db.zmb, "SETID=250 ITEMLIST=' ; ' GVKEY=1001", "The LIBNAME option ITEMLIST=' ; ' names no item; ITEMLIST is required."},
      {db.stk, "setid=10 itemlist='f:' permno=10001", "The item list 'f:' could not be loaded: f: names no element after its ':'."},
      {db.stk, "setid=10 itemlist='f:PRC:RET' permno=10001", "The item list 'f:PRC:RET' could not be loaded: f:PRC:RET has more than one ':' (global options, then elements)."},
      {db.stk, "setid=10 itemlist='x:PRC' permno=10001", "The item list 'x:PRC' could not be loaded: Global option x is not known: the options are f, d, k KEYSETS and p(PARAMS)."},
      {db.stk, "setid=10 itemlist='PRC.10.5' permno=10001", "The item list 'PRC.10.5' could not be loaded: PRC.10.5 has more than one sub-number."},
      {db.stk, "setid=10 itemlist='A..2' permno=10001", "The item list 'A..2' could not be loaded: A is not a valid data item."},
      {db.stk, "setid=10 itemlist='TLVL(19980106,0)x' permno=10001", "The item list 'TLVL(19980106,0)x' could not be loaded: TLVL(19980106,0)x does not end with the ')' of its parameters."},
      {db.stk, "setid=10 itemlist='CRET(7,5' permno=10001", "The item list 'CRET(7,5' could not be loaded: CRET(7,5 does not end with the ')' of its parameters."},
      {db.stk, "setid=10 itemlist='PRC(1)' permno=10001", "The item list 'PRC(1)' could not be loaded: Invalid parameter string (1): item PRC takes no parameters."},
      {db.trs, "setid=100 itemlist='TDBID.*(1)' treasno=204001", "The item list 'TDBID.*(1)' could not be loaded: Invalid parameter string (1): item TDBID takes no parameters."},
      // Keysets named as the user wrote them: below a group's first keyset,
      // of another set, holding none of the element's items.
      {db.stk, "setid=10 itemlist='STKHDR_ALL.7' permno=10001", "The item list 'STKHDR_ALL.7' could not be loaded: STKHDR_ALL.7: keyset 7 is keyset 17 of group STKHDR_ALL (whose keysets count from 10), which the database does not have."},
      {db.ind, "setid=" + std::to_string(db.indsetid) + " itemlist='TIND.400' indno=1000010", "The item list 'TIND.400' could not be loaded: TIND.400: keyset 400 is keyset " + std::to_string(400 + db.indsetid) + " of group LEVELS (whose keysets count from " + std::to_string(db.indsetid) + "), which the database does not have."},
      {db.stk, "setid=10 itemlist='PRC.20' permno=10001", "The item list 'PRC.20' could not be loaded: PRC.20 names no data of set 10: keyset 20 holds data of set 20."},
      {db.stk, "setid=10 itemlist='PRC;CRET.20' permno=10001", "The item list 'PRC;CRET.20' could not be loaded: CRET.20 names no data: CRET has none in keyset 20."},
      {db.stk, "setid=10 itemlist='k20:CRET' permno=10001", "The item list 'k20:CRET' could not be loaded: CRET names no data: CRET has none in keyset 20 of the k option."},
      // Derived items' parameters: dates that are none, values that are no
      // numbers or out of their range, too many values, a missing one.
      {db.stk, "setid=10 itemlist='TLVL(19980230,0)' permno=10001", "The item list 'TLVL(19980230,0)' could not be loaded: 19980230 is not a valid date for parameter basedate of item TLVL."},
      {db.stk, "setid=10 itemlist='ALVL(19981340,0)' permno=10001", "The item list 'ALVL(19981340,0)' could not be loaded: 19981340 is not a valid date for parameter basedate of item ALVL."},
      {db.stk, "setid=10 itemlist='TLVL(1998013,0)' permno=10001", "The item list 'TLVL(1998013,0)' could not be loaded: 1998013 is not a valid date for parameter basedate of item TLVL."},
      {db.stk, "setid=10 itemlist='TLVL(abc,0)' permno=10001", "The item list 'TLVL(abc,0)' could not be loaded: Value ABC of parameter basedate of item TLVL is not a number."},
      {db.stk, "setid=10 itemlist='TLVL' permno=10001", "The item list 'TLVL' could not be loaded: please provide parameter basedate for item TLVL."},
      {db.stk, "setid=10 itemlist='ALVL(19980106,2000000)' permno=10001", "The item list 'ALVL(19980106,2000000)' could not be loaded: parameter baseamt of item ALVL is 2000000, out of its valid range 0 - 1000000."},
      {db.stk, "setid=10 itemlist='CRET(9,5)' permno=10001", "The item list 'CRET(9,5)' could not be loaded: parameter validexch of item CRET is 9, out of its valid range 1 - 7."},
      {db.stk, "setid=10 itemlist='CRETX(7,101)' permno=10001", "The item list 'CRETX(7,101)' could not be loaded: parameter gapwindow of item CRETX is 101, out of its valid range 0 - 100."},
      {db.stk, "setid=10 itemlist='CRET(7,5,9)' permno=10001", "The item list 'CRET(7,5,9)' could not be loaded: Invalid parameter string (7,5,9): item CRET takes 2 parameters."},
      {db.stk, "setid=10 itemlist='CRET(,5)' permno=10001", "The item list 'CRET(,5)' could not be loaded: Invalid parameter string (,5), use '.' as the place holder of a default."},
      {db.stk, "setid=10 itemlist='DSHROUT(31)' permno=10001", "The item list 'DSHROUT(31)' could not be loaded: parameter rightsrule of item DSHROUT is 31, out of its valid range 0 - 30."},
      {db.stk, "setid=10 itemlist='CAP(1.5)' permno=10001", "The item list 'CAP(1.5)' could not be loaded: Value 1.5 of parameter rightsrule of item CAP is not a number."},
      // What the open of the handle finds: a base date that is no trading
      // day where the level takes its price, a calendar the database lacks;
      // and a group no member can present.
      {db.stk, "setid=10 itemlist='TLVL(19980103,0)' permno=10001", "The item handle could not be opened: 19980103 is not a valid base date of item TLVL: with base amount 0 the base date is a trading day of calendar 100."},
      {db.stk, "setid=10 itemlist='VOLSTATS' permno=10001", "The item handle could not be opened: VOLAVG is kept on calendar 101, which the database does not have; leave VOLAVG out of the item list or read a database that has that calendar."},
      {db.stk, "setid=10 itemlist='RAWSHARES' permno=10001", "Group RAWSHARES holds item RSHARES, whose values a member cannot present; leave RAWSHARES out of the item list."},
      // Databases: none at the path, none of the SETID's kind.
      {nowhere, "setid=10 itemlist='PRC' permno=10001", "The database in " + nowhere + " cannot be read: No root configuration file in root directory " + nowhere + "."},
      {db.stk, "setid=250 itemlist='ANNUAL' gvkey=1001", "The database in " + db.stk + " cannot be read: Set id 250 of application 7 is not in the reference of " + db.stk + "."},
      {db.trs, "setid=10 itemlist='PRC' permno=10001", "The database in " + db.trs + " cannot be read: Set id 10 not found in root 0 (" + db.trs + ")."},
      // Options and keys.
      {db.stk, "setid=10 itemlist='PRC' permno=-1", "The key PERMNO=-1 cannot be used: a key is a whole number from 0 to 2147483647."},
      {db.stk, "setid=10 itemlist='PRC' permnoo=10001", "The LIBNAME option PERMNOO is not known."},
      {db.trs, "setid=100 itemlist='TDBID' treasno=-5", "The key TREASNO=-5 cannot be used: a key is a whole number from 0 to 2147483647."},
      {db.zmb, "SETID=250 ITEMLIST='ANNUAL' GVKEY=-1", "The key GVKEY=-1 cannot be used: a key is a whole number from 0 to 2147483647."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options + " on " + c.dir);
    const QelRun r = qel("libname m qelexzmb '" + c.dir + "' " + c.options + ";\nproc print data=m.prices;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> errors;
    for (const std::string &line : lines_of(r.out)) {
      EXPECT_TRUE(line.rfind("NOTE: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0 || line.rfind("ERROR: ", 0) == 0)
          << line;
      if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
    }
    const std::vector<std::string> want = {"ERROR: " + c.error,
                                           "ERROR: Libref M was not assigned (result 0x80403806 assignment refused).",
                                           "ERROR: Member M.PRICES could not be opened: libref M is not assigned."};
    EXPECT_EQ(errors, want) << r.out;
  }
}

// The readings of item lists that stand: "*" takes the keysets of the
// library's own set (on a daily, a monthly and an index database, each
// holding its set alone), blanks around elements and pieces do not count,
// an empty piece between dots is none, a keyset below a group's first
// counts from it, p gives its values to the derived items alone, a level's
// base date outside the trading days is taken where the level has a base
// amount or the date lies outside the calendar.
TEST_F(StreamsRoadTest, ItemListsReadAsDocumented) {
  struct Case {
    std::string dir, options, member;
    std::vector<std::string> shown, not_shown;
  } cases[] = {
      {db.stk, "setid=10 itemlist='PRC.*' permno=10001", "prices", {"    10001  DSTK        19980107   10.750000"}, {"MSTK"}},
      {db.mstk, "setid=20 itemlist='PRC.*' permno=10001", "prices", {"    10001  MSTK        19980107   10.750000"}, {"DSTK"}},
      {db.mstk, "setid=20 itemlist='PRICES.*' permno=10001", "prices", {"  MSTK  "}, {"DSTK"}},
      {db.ind, "setid=" + std::to_string(db.indsetid) + " itemlist='TIND.*' indno=1000010", "levels",
       {"  1000010  IND" + std::to_string(db.indsetid) + "      19980105  101.000000"}, {}},
      {db.stk, "setid=10 itemlist=' prc ; ret . 10 ' permno=10001", "returns", {"    10001  DSTK        19980105    0.050000"}, {}},
      {db.stk, "setid=10 itemlist='k 10 : PRC' permno=10001", "prices", {"  DSTK  "}, {}},
      {db.stk, "setid=10 itemlist='PRC.' permno=10001", "prices", {"  DSTK  "}, {}},
      {db.stk, "setid=10 itemlist='TLVL(19980103,100)' permno=10001", "levels", {"    10001  DSTK        19980105  100.000000"}, {}},
      {db.stk, "setid=10 itemlist='TLVL(19900105,0)' permno=10001", "levels", {"    10001  DSTK        19980102  10.000000"}, {}},
      {db.stk, "setid=10 itemlist='CRET(7,.)' permno=10001", "returns", {"  DSTK  "}, {}},
      {db.stk, "setid=10 itemlist='PRC.0' permno=10001", "prices", {"    10001  DSTK        19980107   10.750000"}, {}},
      {db.stk, "setid=10 itemlist='p(19900105,0):PRC;TLVL' permno=10001", "levels", {"    10001  DSTK        19980102  10.000000"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    const QelRun r = qel("libname m qelexzmb '" + c.dir + "' " + c.options + ";\nproc print data=m." + c.member + ";\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    for (const std::string &want : c.shown) EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    for (const std::string &no : c.not_shown) EXPECT_EQ(r.out.find(no), std::string::npos) << no << "\n" << r.out;
  }
}

// A member the item list did not load is named as written, followed by the
// members the library has.
TEST_F(StreamsRoadTest, AMemberTheListDidNotLoadIsNamedWithTheMembersThereAre) {
  const QelRun r = qel("libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRC' permno=10001;\n"
                       "proc print data=m.levels;\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("ERROR: Member LEVELS is not in this library.\n"
                       "ERROR: The members of library M are STKHDR_ALL, PRICES.\n"),
            std::string::npos)
      << r.out;
}

// Keys that are not found are named one by one while reading goes on; the
// library's reports of them stay off the streams however many there are.
TEST_F(StreamsRoadTest, ManyKeysThatAreNotFoundLeaveTheErrorStreamEmpty) {
  std::string keys;
  for (int k = 20001; k <= 20060; ++k) keys += " permno=" + std::to_string(k);
  const QelRun r = qel("libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRC'" + keys +
                       " permno=10001;\nproc print data=m.prices;\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  int warnings = 0;
  for (const std::string &line : lines_of(r.out)) warnings += line.rfind("WARNING: PERMNO 200", 0) == 0;
  EXPECT_EQ(warnings, 60) << r.out;
  EXPECT_NE(r.out.find("    10001  DSTK        19980107   10.75"), std::string::npos) << r.out;
}

// With a trace flag the library's own lines and its reports show on the
// stream the flag names; the engine's error is then its plain one, the
// cause standing on that stream.
TEST_F(StreamsRoadTest, ATraceFlagShowsTheLibraryLinesOnItsStream) {
  const QelRun r = qel("libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRCC' permno=10001;\n", "r");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("PRCC is not a valid data item\nCall failed in kevr_itm_expand_keyset\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("ERROR: The item list could not be loaded.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("PRCC is not"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zmbtest
