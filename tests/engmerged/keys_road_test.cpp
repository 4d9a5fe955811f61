// The user's roads through the real module qelexzmb, driven by `qel`
// programs on the builder's databases: every key type of each application
// reads its entities, keys that yield nothing are named once while reading
// goes on, and each mistake is one error with nothing read.
#include <regex>
#include <sstream>

#include "db_fixture.h"
#include "runner.h"

namespace zmbtest {
namespace {

class KeysRoadTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    host->add_module_dir(MODULE_DIR);
  }
  // Runs the program, then clears the libref it assigns.
  std::string run(const std::string &program) {
    out.str("");
    qelhost::run_program(*host, program + "libname m clear;\n", out);
    return out.str();
  }
};

// The observation lines of a listing: "Obs" numbers and their values.
std::vector<std::string> rows_of(const std::string &listing) {
  static const std::regex row(R"(^ +[0-9]+  .*)");
  std::vector<std::string> r;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, row)) r.push_back(line);
  return r;
}

int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string lib(const std::string &dir, const std::string &options) {
  return "libname m qelexzmb '" + dir + "' " + options + ";\n";
}

// Every key type the reference data of an application lists, one table row
// each: the rows read and a value that shows which entity they belong to.
TEST_F(KeysRoadTest, EveryKeyTypeOfEachApplicationReads) {
  struct Case {
    std::string dir, options, member;
    size_t rows;
    std::vector<std::string> shown;  // in the listing
  } cases[] = {
      {db.stk, "setid=10 itemlist='PRC' permno=10002", "prices", 3, {"10002  DSTK        19980105  5.000000"}},
      {db.stk, "setid=10 itemlist='PRC' permco=500", "prices", 7, {"   500  DSTK        19980102   10.000000", "   500  DSTK        19980107    4.500000"}},
      {db.stk, "setid=10 itemlist='PRC' cusip='22222220'", "prices", 3, {"22222220  DSTK        19980105  5.000000"}},
      {db.stk, "setid=10 itemlist='PRC' ticker='alph'", "prices", 4, {"ALPH      DSTK        19980102   10.000000"}},
      {db.stk, "setid=10 itemlist='PRC' hcusip='11111110'", "prices", 4, {"19980102   10.000000"}},
      {db.stk, "setid=10 itemlist='PRC' siccd=6021", "prices", 3, {"6021  DSTK        19980105  5.000000"}},
      {db.trs, "setid=100 itemlist='TDYLD' treasnox=2004002", "trs_daily", 5, {"2004002  TRS         19980105  5.120000"}},
      {db.trs, "setid=100 itemlist='TDYLD' treasno=204002", "trs_daily", 5, {"204002     TRS         19980105  5.120000"}},
      {db.trs, "setid=100 itemlist='TDYLD' tcusip='912795AC'", "trs_daily", 5, {"912795AC  TRS         19980105  5.120000"}},
      {db.zmb, "SETID=250 ITEMLIST='ANNUAL' GVKEY=1002", "master", 1, {"1002  STD          1002"}},
      {db.zmb, "SETID=250 ITEMLIST='PRCCM' GVIIDKEY='1004.02'", "zmb_sec", 0, {}},
      {db.zmb, "SETID=250 ITEMLIST='ANNUAL' PERMNO=10003", "master", 1, {"10003  STD          1002"}},
      {db.zmb, "SETID=250 ITEMLIST='ANNUAL' CUSIP='36466810'", "master", 1, {"36466810  STD          1004"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    const std::string o = run(lib(c.dir, c.options) + "proc print data=m." + c.member + ";\n");
    EXPECT_EQ(count_of(o, "ERROR"), 0) << o;
    EXPECT_EQ(count_of(o, "was assigned"), 1) << o;
    if (c.rows > 0) {
      EXPECT_EQ(rows_of(o).size(), c.rows) << o;
    }
    for (const std::string &s : c.shown) EXPECT_NE(o.find(s), std::string::npos) << s << "\n" << o;
  }
}

// A key that yields nothing is named once, as the user wrote it, and the
// keys after it are read.
TEST_F(KeysRoadTest, AKeyThatYieldsNothingIsNamedOnceAndReadingGoesOn) {
  struct Case {
    std::string dir, options, member, warning, after;
  } cases[] = {
      {db.stk, "setid=10 itemlist='CRET(7,5)' permno=10003 permno=10001", "returns",
       "WARNING: There are no data for PERMNO 10003.", "10001  DSTK"},
      {db.stk, "setid=10 itemlist='TLVL(19980106,0)' permno=10003 permno=10001", "levels",
       "WARNING: There are no data for PERMNO 10003.", "10001  DSTK"},
      {db.stk, "setid=10 itemlist='ALVL(19980106,100)' permno=10003 permno=10002", "levels",
       "WARNING: There are no data for PERMNO 10003.", "10002  DSTK"},
      {db.stk, "setid=10 itemlist='PRC' permno=99999 ticker='nosuch' permno=10002", "prices",
       "WARNING: TICKER nosuch was not found.", "10002  DSTK"},
      {db.zmb, "SETID=250 ITEMLIST='PRCCM' GVIIDKEY='1001' GVIIDKEY='1001.02W'", "zmb_sec",
       "WARNING: GVKEY.IID 1001 was not found.", "02W    02"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    const std::string o = run(lib(c.dir, c.options) + "proc print data=m." + c.member + ";\n");
    EXPECT_EQ(count_of(o, c.warning), 1) << o;
    EXPECT_EQ(count_of(o, "ERROR"), 0) << o;
    EXPECT_NE(o.find(c.after), std::string::npos) << o;
  }
}

// Each mistake: the libname is refused with one error that says what is
// wrong, and nothing is read (not the whole database in its place).
TEST_F(KeysRoadTest, EachMistakeIsOneErrorAndNothingIsRead) {
  struct Case {
    std::string dir, options, error;
  } cases[] = {
      {db.stk, "setid=10 itemlist='PRC' permno=-1", "The key PERMNO=-1 cannot be used"},
      {db.stk, "setid=10 itemlist='PRC' permno=10001.5", "The key PERMNO=10001.5 cannot be used"},
      {db.stk, "setid=10 itemlist='PRC' permno=1e20", "The key PERMNO=1e+20 cannot be used"},
      {db.stk, "setid=10 itemlist='PRC' permnoo=10001", "The LIBNAME option PERMNOO is not known"},
      {db.stk, "setid=10 itemlist='PRC' ticker='ABCDEFGHIJKLMNOPQRSTU'", "The key TICKER=ABCDEFGHIJKLMNOPQRSTU cannot be used"},
      {db.stk, "setid=10 itemlist='PRC' gvkey=1001", "The key option GVKEY cannot select from SETID 10 data"},
      {db.trs, "setid=100 itemlist='TDYLD' treasno=-5", "The key TREASNO=-5 cannot be used"},
      {db.trs, "setid=100 itemlist='TDYLD' treasnox=204001", "TREASNOX keys are 2000000 or more"},
      {db.zmb, "SETID=250 ITEMLIST='ANNUAL' GVKEY=-1", "The key GVKEY=-1 cannot be used"},
      {db.dir + "nowhere/", "setid=10 itemlist='PRC' permno=10001", "cannot be read: No root configuration file in root directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    const std::string o = run(lib(c.dir, c.options) + "proc print data=m.prices;\nproc print data=m.master;\n");
    // The line that says it is an error line.
    const size_t at = o.find(c.error);
    ASSERT_NE(at, std::string::npos) << o;
    const size_t line = o.rfind('\n', at) == std::string::npos ? 0 : o.rfind('\n', at) + 1;
    EXPECT_EQ(o.compare(line, 7, "ERROR: "), 0) << o;
    EXPECT_EQ(count_of(o, "was not assigned"), 1) << o;
    EXPECT_EQ(count_of(o, "No keys were given"), 0) << o;
    EXPECT_TRUE(rows_of(o).empty()) << o;
  }
}

// A GVKEY reads its company, and each of its securities when security items
// are wanted; company members give each company's rows once, by key and in
// sequence; keys of other kinds are read through their own key types.
TEST_F(KeysRoadTest, CompaniesAndTheirSecurities) {
  std::string o = run(lib(db.zmb, "SETID=250 ITEMLIST='ANNUAL;ZMB_SEC' GVKEY=1001 GVKEY=1004") +
                      "proc print data=m.master;\nproc print data=m.zmb_sec;\n");
  EXPECT_EQ(count_of(o, "ERROR"), 0) << o;
  EXPECT_EQ(count_of(o, "     1001  STD          1001"), 1) << o;
  EXPECT_EQ(count_of(o, "     1004  STD          1004"), 1) << o;
  for (const char *iid : {"\n  1  01     01", "  02W    02  ", "  03C    03  "}) EXPECT_NE(o.find(iid), std::string::npos) << iid << "\n" << o;

  o = run(lib(db.zmb, "SETID=250 ITEMLIST='ZMB_SEC'") + "proc print data=m.master;\n");
  EXPECT_EQ(rows_of(o).size(), 3u) << o;

  o = run(lib(db.zmb, "SETID=250 ITEMLIST='PRCCM' PERMNO=10006 PERMNO=10002 CUSIP='00462610'") +
          "proc print data=m.master;\n");
  EXPECT_EQ(count_of(o, "ERROR"), 0) << o;
  EXPECT_EQ(rows_of(o).size(), 3u) << o;
  EXPECT_NE(o.find("  3         .  STD          1001"), std::string::npos) << o;

  // A security's rows once, whichever keysets the list named.
  o = run(lib(db.zmb, "SETID=250 ITEMLIST='PRCCM.52' GVIIDKEY='1001.02W'") + "proc print data=m.zmb_sec;\n");
  EXPECT_EQ(rows_of(o).size(), 9u) << o;
}

}  // namespace
}  // namespace zmbtest
