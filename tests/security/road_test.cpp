// The real module qelekevr loaded by the stand-in and driven by `qel`
// programs on the builder's databases: assign without DEFINE from the
// default catalog, member lists and descriptions, DEFINE with CATALOG and
// CATPRINT, INSET keys, shared roots and the calendar library.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "db_fixture.h"
#include "kevr_testing.h"

namespace sectest {
namespace {

class RoadTest : public DbTest {
 protected:
  std::string libname(const std::string &ref, const std::string &dir, const std::string &opts) {
    return "libname " + ref + " qelekevr '" + dir + "' " + opts + ";\n";
  }
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_F(RoadTest, PlainAssignListsAndDescribesTheMembers) {
  EXPECT_EQ(run(libname("s", db.stk, "SETID=10 PERMNO=10001") +
                "proc contents data=s._all_;\nproc contents data=s.prc;\nlibname s clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "NOTE: KEVR access library ver323 version 3.23.0 of 20120620.")) << o;
  EXPECT_TRUE(has(o, "Member definitions are read from catalog QELHELP.DATAFMT, entry ZQV920S.FILEFMT.")) << o;
  EXPECT_TRUE(has(o, "Libref S was assigned with engine QELEKEVR.")) << o;
  for (const char *line : {" 1  STKHEAD  DATA", " 2  NAMES    DATA", "PRC      DATA", "PORT1    DATA"})
    EXPECT_TRUE(has(o, line)) << line << "\n" << o;
  EXPECT_FALSE(has(o, "ALTPRCDT  DATA")) << o;
  EXPECT_TRUE(has(o, "Variables of S.PRC\nLabel: Price or Bid/Ask Average\n")) << o;
  EXPECT_TRUE(has(o, "2  CALDT     Num     8  KEVRDTD8.  Calendar Trading Date")) << o;
  EXPECT_TRUE(has(o, "3  PRC       Num     8             Price or Bid/Ask Average")) << o;
  EXPECT_TRUE(has(o, "Record length: 24")) << o;
  EXPECT_TRUE(has(o, "Libref S was de-assigned.")) << o;
}

TEST_F(RoadTest, IndexLibraryDescribesItsGroupMembers) {
  EXPECT_EQ(run(libname("x", db.ind, "SETID=440 INDNO=1000010") + "proc contents data=x._all_;\n"
                "proc contents data=x.tret;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "entry ZQV920I.FILEFMT")) << o;
  EXPECT_TRUE(has(o, "INDHEAD  DATA")) << o;
  EXPECT_TRUE(has(o, "REBAL    DATA")) << o;
  EXPECT_TRUE(has(o, "12  TRET10    Num     8             Total Return, Portfolio 10")) << o;
  EXPECT_TRUE(has(o, "2  CALDT     Num     8  KEVRDTD8.")) << o;
}

// The index definitions give most names twice (index series and index
// groups); the member list of an index library names each once.
TEST_F(RoadTest, IndexLibraryListsEachMemberOnce) {
  EXPECT_EQ(run(libname("x", db.ind, "SETID=440 INDNO=1000010") + "proc contents data=x._all_;\n"), 0) << out.str();
  const std::string o = take();
  std::istringstream in(o);
  std::map<std::string, int> seen;
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string n, name, type;
    if (w >> n >> name >> type && type == "DATA") ++seen[name];
  }
  EXPECT_EQ(seen.size(), 13u) << o;
  for (const auto &[name, times] : seen) EXPECT_EQ(times, 1) << name;
  EXPECT_EQ(seen.count("REBAL"), 1u) << o;
}

// A fundamentals library by PERMNO assigns, lists and describes its members.
TEST_F(RoadTest, FundamentalsLibraryListsItsMembers) {
  EXPECT_EQ(run(libname("q", db.qtn, "SETID=200 PERMNO=10001") + "proc contents data=q._all_;\n"
                "proc contents data=q.iaitems;\nlibname q clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "entry ZQV920C.FILEFMT")) << o;
  EXPECT_TRUE(has(o, "Libref Q was assigned with engine QELEKEVR.")) << o;
  for (const char *line : {" 1  QTNHEAD   DATA", " 3  LINK      DATA", "14  IAITEMS   DATA", "20  PRCC      DATA", "39  ISAFT     DATA"})
    EXPECT_TRUE(has(o, line)) << line << "\n" << o;
  EXPECT_TRUE(has(o, "Variables of Q.IAITEMS\n")) << o;
  EXPECT_TRUE(has(o, "1  GVKEY     Num     8")) << o;
  EXPECT_TRUE(has(o, "Record length: 232")) << o;  // four keys and dates, 25 items
  EXPECT_TRUE(has(o, "Libref Q was de-assigned.")) << o;
}

TEST_F(RoadTest, DefineWithCatalogThenAPlainAssignReadsTheCopy) {
  lib_file("stk297.dat", std::string("Version|2\n") +
                             "RET|3|Return|6|0|2|stk|kevr_timeseries_num|kevr_float_num|kevr_return_num|32|2|0|0|0|0\n"
                             "1|8|PERMNO|6|PERMNO|6| |0|0|0| |0|0|0|1|-1|4|0|0|kevr_integer_num|0\n"
                             "1|8|RET|3|Return|6| |0|0|0| |0|0|8|2|0|4|0|0|kevr_float_num|2\n");
  EXPECT_EQ(run(libname("d", db.stk, "SETID=10 DEFINE=1 CATALOG='MYLIB.MYCAT.ZQV297S'") + "libname d clear;\n" +
                libname("p", db.stk, "SETID=10 CATALOG='MYLIB.MYCAT.ZQV297S' CATPRINT=1") +
                "proc contents data=p._all_;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "Member definitions are read from catalog MYLIB.MYCAT, entry ZQV297S.FILEFMT.")) << o;
  for (const char *line : {"The QELEKEVR Engine", "CATALOG='MYLIB   .MYCAT   .ZQV297S .FILEFMT ' ;",
                           "version = 2 ", "....MEMBER I.... = 0 ", "name =\"RET\" ", "namestr.nname =\"PERMNO\" "})
    EXPECT_TRUE(has(o, line)) << line << "\n" << o;
  EXPECT_TRUE(has(o, "Members of library P\n#  Name  Type\n1  RET   DATA\n")) << o;
}

TEST_F(RoadTest, InsetKeysFromAWorkDataSet) {
  EXPECT_EQ(run("data work.keys;\ninput permno beg end;\ndatalines;\n10001 19980101 19980131\n10003 . .\n;\n" +
                libname("s", db.stk, "SETID=10 INSET='keys,permno,permno,beg,end'") +
                libname("t", db.stk, "SETID=10 INSET='s.keys'") + libname("u", db.stk, "SETID=10 INSET='keys,nosuch'")),
            1)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "Libref S was assigned")) << o;
  // A data set of another library than WORK cannot be opened for reading.
  EXPECT_TRUE(has(o, "The INSET= data set keys of library s cannot be opened for reading.")) << o;
  EXPECT_TRUE(has(o, "Libref T was not assigned")) << o;
  // A key variable the data set lacks: QEL's text, and the keys asked for
  // are not replaced by all securities.
  EXPECT_TRUE(has(o, "ERROR: Variable NOSUCH is not in data set WORK.KEYS.")) << o;
  EXPECT_FALSE(has(o, "No keys were given")) << o;
  EXPECT_TRUE(has(o, "Libref U was not assigned")) << o;
}

TEST_F(RoadTest, ALibrefStaysReadableWhenAnotherOnItsRootGoes) {
  EXPECT_EQ(run(libname("a", db.stk, "SETID=10") + libname("b", db.stk, "SETID=10") + "libname a clear;\n" +
                "proc contents data=b.ret;\nlibname b clear;\n" + libname("c", db.stk, "SETID=10") +
                "proc contents data=c.vol;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "Variables of B.RET")) << o;
  EXPECT_TRUE(has(o, "Variables of C.VOL")) << o;
}

TEST_F(RoadTest, CalendarLibraryHasNoMembers) {
  EXPECT_EQ(run("libname _kevrdtm qelekevr '" + db.cal + "';\nproc contents data=_kevrdtm._all_;\n"
                "proc contents data=_kevrdtm.prc;\n"),
            1)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "The calendar library has no SETID: only the trading-day calendars are loaded.")) << o;
  EXPECT_TRUE(has(o, "Libref _KEVRDTM was assigned with engine QELEKEVR.")) << o;
  EXPECT_TRUE(has(o, "Members of library _KEVRDTM")) << o;
  EXPECT_TRUE(has(o, "Member PRC")) << o;
  EXPECT_TRUE(has(o, "is not defined for this library.")) << o;
}

// A print is the program's first use of the date formats: the format module
// is loaded for it. Record dates print through YYMMDDN8., trading days
// through KEVRDTD8., and a 4-byte float return as the float it is.
TEST_F(RoadTest, PrintShowsEachVariableThroughItsFormat) {
  EXPECT_EQ(run(libname("s", db.stk, "SETID=10 PERMNO=10001 RANGE='19980105-19980107'") + "proc print data=s.ret;\n" +
                "proc print data=s.stkhead;\n"),
            0)
      << out.str();
  const std::string o = take();
  for (const char *line : {"Obs  PERMNO     CALDT        RET\n", "  1   10001  19980105       0.05\n",
                           "  3   10001  19980107  0.0487805\n", "     BEGDT     ENDDT", "  19980102  19980212"})
    EXPECT_TRUE(has(o, line)) << line << "\n" << o;
}

TEST_F(RoadTest, AssignFailuresAreReported) {
  EXPECT_EQ(run(libname("s", db.stk, "PERMNO=1") + libname("t", db.stk, "SETID=440 PERMNO=1") +
                libname("u", db.dir + "nothere", "SETID=10")),
            1);
  const std::string o = take();
  EXPECT_TRUE(has(o, "The LIBNAME option SETID is required.")) << o;
  EXPECT_TRUE(has(o, "A PERMNO key is not valid for this SETID.")) << o;
  EXPECT_TRUE(has(o, "could not be opened for SETID 10.")) << o;
  EXPECT_TRUE(has(o, "Libref U was not assigned")) << o;
}

// A copy of a root with one file damaged in place: keys out of order in the
// key index, a date that is none in the daily calendar. The library does not
// assign (nothing is read as far as the damage lets it), and says why.
class DamageTest : public RoadTest {
 protected:
  std::string copy;
  void SetUp() override {
    RoadTest::SetUp();
    copy = kevr_testing::make_temp_dir("kevr_secdamage_") + "/";
  }
  void TearDown() override {
    setenv("KEVRDB_QELCAL", db.cal.c_str(), 1);
    kevr_testing::remove_tree(copy);
    RoadTest::TearDown();
  }
  // A copy of root `from` whose `file` holds the 4 bytes at a and b swapped.
  std::string damaged(const std::string &from, const std::string &file, size_t a, size_t b) {
    std::filesystem::copy(from, copy, std::filesystem::copy_options::recursive);
    std::string bytes = kevr_testing::read_text(copy + file);
    std::swap_ranges(bytes.begin() + long(a), bytes.begin() + long(a) + 4, bytes.begin() + long(b));
    kevr_testing::write_text(copy + file, bytes);
    return copy;
  }
};

TEST_F(DamageTest, AKeyIndexOutOfOrderIsAnErrorNotAShortRead) {
  // The first keys of the first two entries swapped.
  const std::string stk = damaged(db.stk, "kevr_indfl.bin", 4, 20);
  EXPECT_EQ(run(libname("s", stk, "SETID=10") + "proc print data=s.stkhead;\n"), 1) << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "could not be opened for SETID 10.")) << o;
  EXPECT_FALSE(has(o, "Observations of S.STKHEAD")) << o;
}

TEST_F(DamageTest, ACalendarLibraryWithDatesOutOfOrderIsAnError) {
  // The dates of the first two days swapped, in the calendar root the
  // process names from its start.
  setenv("KEVRDB_QELCAL", damaged(db.cal, "kevr_cal_0.bin", 100, 104).c_str(), 1);
  EXPECT_EQ(run(libname("c", db.stk, "SETID=10 PERMNO=10001") + "proc print data=c.prc;\n"), 1) << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "Calendar 100 in " + copy + "kevr_cal_0.bin is damaged: period 2 holds")) << o;
  EXPECT_TRUE(has(o, "Libref C was not assigned")) << o;
  EXPECT_FALSE(has(o, "Observations of C.PRC")) << o;
}

}  // namespace
}  // namespace sectest
