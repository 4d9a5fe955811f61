// The mistakes users make in a QELEKEVR LIBNAME, and keys that yield
// nothing, through the real module on the builder's databases: each mistake
// is one ERROR naming what is wrong as the user wrote it, the libref is not
// assigned and nothing is read; each key that yields nothing is one WARNING,
// and the keys after it are read.
#include <cstdlib>

#include "db_fixture.h"

namespace sectest {
namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The engine's own lines of an output: its ERROR, WARNING and NOTE lines,
// without the stand-in's lines about librefs, the member and the data step,
// and without the notes every load and assign logs.
std::vector<std::string> engine_lines(const std::string &out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    const bool tagged = l.rfind("ERROR: ", 0) == 0 || l.rfind("WARNING: ", 0) == 0 || l.rfind("NOTE: ", 0) == 0;
    if (!tagged || has(l, "KEVR access library ver") || has(l, "Libref ") || has(l, "Member K.") ||
        has(l, "The data set WORK.") || has(l, "Member definitions are read"))
      continue;
    lines.push_back(l);
  }
  return lines;
}

class MistakesTest : public DbTest {
 protected:
  std::string libname(const std::string &dir, const std::string &opts) {
    return "libname k qelekevr '" + dir + "' " + opts + ";\n";
  }
  // WORK.KEYS: PERMNO as numbers, WORK.WORDS: PERMNO as texts.
  std::string keys(const std::string &values) {
    return "data work.keys;\ninput permno;\ndatalines;\n" + values + "\n;\n";
  }
  std::string words(const std::string &values) {
    return "data work.words;\ninput permno $;\ndatalines;\n" + values + "\n;\n";
  }
};

TEST_F(MistakesTest, EachMistakeIsOneErrorAndNothingIsRead) {
  const std::string rule = " keys are whole numbers from 0 to 2147483647.";
  const struct Case {
    const char *what;
    std::string before;  // a data step, or nothing
    std::string options;
    std::string error;  // the one line the engine logs
  } cases[] = {
      {"misspelt option", "", "SETID=10 PERMCO=500 RANEG='19980105-19980109'",
       "ERROR: The LIBNAME option RANEG is not known."},
      {"misspelt key option", "", "SETID=10 PERMNOO=10001", "ERROR: The LIBNAME option PERMNOO is not known."},
      {"unknown option", "", "SETID=10 FOO=1", "ERROR: The LIBNAME option FOO is not known."},
      {"a 10,000-character name", "", "SETID=10 " + std::string(10000, 'N') + "=1",
       "ERROR: The LIBNAME option " + std::string(40, 'N') + "... is not known."},
      {"misspelt SETID", "", "SETDI=10 PERMNO=10001", "ERROR: The LIBNAME option SETDI is not known."},
      {"RANGE with a tail", "", "SETID=10 PERMCO=500 RANGE='19980105-19980109x'",
       "ERROR: The RANGE '19980105-19980109x' is not of the form '[f]YYYYMMDD-YYYYMMDD'."},
      {"two ranges in one", "", "SETID=10 PERMCO=500 RANGE='19980105-19980106;19980107-19980108'",
       "ERROR: The RANGE '19980105-19980106;19980107-19980108' is not of the form '[f]YYYYMMDD-YYYYMMDD'."},
      {"two dashes", "", "SETID=10 PERMCO=500 RANGE='19980105--19980109'",
       "ERROR: The RANGE '19980105--19980109' is not of the form '[f]YYYYMMDD-YYYYMMDD'."},
      {"RANGE as a number", "", "SETID=10 PERMCO=500 RANGE=19980105",
       "ERROR: The LIBNAME option RANGE takes a text in quotes, not the number 19980105."},
      {"February 30", "", "SETID=10 PERMCO=500 RANGE='19980230-19980231'",
       "ERROR: The RANGE '19980230-19980231' holds 19980230, which is not a date."},
      {"month 13", "", "SETID=10 PERMCO=500 RANGE='19851340-19851350'",
       "ERROR: The RANGE '19851340-19851350' holds 19851340, which is not a date."},
      {"negative key", "", "SETID=10 PERMNO=-1", "ERROR: PERMNO=-1 is not a key: PERMNO" + rule},
      {"key beyond an int", "", "SETID=10 PERMNO=1e300", "ERROR: PERMNO=1e+300 is not a key: PERMNO" + rule},
      {"fraction", "", "SETID=10 PERMNO=10001.5", "ERROR: PERMNO=10001.5 is not a key: PERMNO" + rule},
      {"key given as a text", "", "SETID=10 PERMNO='10001'", "ERROR: PERMNO takes a number, not the text '10001'."},
      {"TICKER as a number", "", "SETID=10 TICKER=5",
       "ERROR: The LIBNAME option TICKER takes a text in quotes, not the number 5."},
      {"text key too long", "", "SETID=10 TICKER='ABCDEFGHIJKLMNOPQ'",
       "ERROR: TICKER='ABCDEFGHIJKLMNOPQ' is not a key: TICKER keys are texts of at most 16 characters."},
      {"INSET word", words("10001\nabc"), "SETID=10 INSET='words'",
       "ERROR: Observation 2 of the INSET= data set gives PERMNO abc, which is not a key: PERMNO" + rule},
      {"INSET negative", keys("10001\n-5"), "SETID=10 INSET='keys'",
       "ERROR: Observation 2 of the INSET= data set gives PERMNO -5, which is not a key: PERMNO" + rule},
      {"INSET key variable missing", keys("10001"), "SETID=10 INSET='keys,nosuch'",
       "ERROR: Variable NOSUCH is not in data set WORK.KEYS."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.before + libname(db.stk, c.options) + "proc print data=k.prc;\n"), 1);
    const std::string o = take();
    EXPECT_EQ(engine_lines(o), std::vector<std::string>{c.error}) << o;
    EXPECT_TRUE(has(o, "ERROR: Libref K was not assigned")) << o;
    EXPECT_FALSE(has(o, "Observations of")) << o;
  }
}

// Keys of a monthly library whose securities lie only in the root's daily
// set, or nowhere, between keys it holds: one WARNING each, and every key
// after them is read. The monthly set's own PERMCO (900) is found although
// the daily set was built into the root after it.
TEST_F(MistakesTest, KeysOfTheOtherSetBetweenGoodKeys) {
  EXPECT_EQ(run(keys("10009") + libname(db.mixed, "SETID=20 PERMNO=10009 PERMCO=500 SICCD=3571 PERMCO=900 "
                                                   "PERMCO=901 PERMNO=10001 PERMNO=10009 TICKER='alph' "
                                                   "CUSIP='22222220' INSET='keys'") +
                "proc print data=k.stkhead;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_EQ(first_column(o, "K.STKHEAD"), (std::vector<std::string>{"10009", "10009", "10009", "10009"})) << o;
  EXPECT_EQ(engine_lines(o), (std::vector<std::string>{
                                 "WARNING: There are no data for PERMCO 500.",
                                 "WARNING: There are no data for SICCD 3571.",
                                 "WARNING: PERMCO 901 was not found.",
                                 "WARNING: There are no data for PERMNO 10001.",
                                 "WARNING: There are no data for TICKER ALPH.",
                                 "WARNING: There are no data for CUSIP 22222220.",
                             }))
      << o;
}

// A key the set's indexes do not hold is named as the user wrote it, not
// padded; so is a member name no definition has, with the names there are.
TEST_F(MistakesTest, KeysAndMembersThatDoNotExistAreNamedAsWritten) {
  EXPECT_EQ(run(libname(db.stk, "SETID=10 TICKER='nope' CUSIP='12345678' PERMNO=10003") +
                "proc print data=k.stkhead;\nproc print data=k.prcx;\n"),
            1);
  const std::string o = take();
  EXPECT_EQ(first_column(o, "K.STKHEAD"), std::vector<std::string>{"10003"}) << o;
  const std::vector<std::string> lines = engine_lines(o);
  ASSERT_EQ(lines.size(), 4u) << o;
  EXPECT_EQ(lines[0], "WARNING: TICKER NOPE was not found.");
  EXPECT_EQ(lines[1], "WARNING: CUSIP 12345678 was not found.");
  EXPECT_EQ(lines[2], "ERROR: Member PRCX is not defined for this library.");
  EXPECT_EQ(lines[3].rfind("ERROR: The members of library K are STKHEAD, NAMES, ", 0), 0u) << lines[3];
  EXPECT_TRUE(has(lines[3], ", PRC, ")) << lines[3];
}

// A libname to a directory that is no database, with no calendar directory
// named, fails alone: one ERROR and no lines of the library's trace; the
// library assigned before it still reads, and so does the next.
TEST_F(MistakesTest, AFailedLibnameLeavesTheOthersWorking) {
  const std::string qelcal = getenv("KEVRDB_QELCAL");
  unsetenv("KEVRDB_QELCAL");
  const int rc = run("libname a qelekevr '" + db.stk + "' SETID=10 PERMNO=10001;\n" +
                     libname(db.dir + "nowhere/", "SETID=10 PERMNO=10001") +
                     libname(db.stk, "SETID=10 PERMNO=10003") + "proc print data=k.stkhead;\nproc print data=a.stkhead;\n");
  setenv("KEVRDB_QELCAL", qelcal.c_str(), 1);
  EXPECT_EQ(rc, 1);
  const std::string o = take();
  EXPECT_EQ(engine_lines(o), std::vector<std::string>{
                                 "ERROR: No trading-day calendars could be read: neither the current directory "
                                 "(KEVRDB_QELCAL is not set) nor the library's directory " +
                                 db.dir + "nowhere/ holds a KEVR database."})
      << o;
  EXPECT_EQ(first_column(o, "K.STKHEAD"), std::vector<std::string>{"10003"}) << o;
  EXPECT_EQ(first_column(o, "A.STKHEAD"), std::vector<std::string>{"10001"}) << o;
  // Every line the run wrote is QEL's: tagged, or a printed table.
  std::istringstream in(o);
  for (std::string l; std::getline(in, l);)
    EXPECT_TRUE(l.rfind("ERROR: ", 0) == 0 || l.rfind("NOTE: ", 0) == 0 || l.rfind("Observations of ", 0) == 0 ||
                l.rfind("Obs ", 0) == 0 || (!l.empty() && l[0] == ' '))
        << l;
}

}  // namespace
}  // namespace sectest
