// The real module qelexzmb loaded by the stand-in and driven by `qel`
// programs on the builder's databases, with option names written in lower
// case as users write them.
#include <dlfcn.h>

#include <filesystem>

#include "db_fixture.h"
#include "kevr_testing.h"
#include "runner.h"

namespace zmbtest {
namespace {

// Tests hand whole programs to run and look for pieces of text in what take returns. Log lines and
// printed tables arrive in the same stream, so one string shows both.
class RoadTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    host->add_module_dir(MODULE_DIR);
    // The security-price engine reads its member definitions from QEL's catalog.
    catdir = kevr_testing::make_temp_dir("kevr_zmbcat_");
    // The test works on a copy in a directory of its own, which is why TearDown may delete the
    // whole tree without touching KEVR_CATALOG_DIR.
    std::filesystem::copy(std::string(KEVR_CATALOG_DIR) + "/qelhelp", catdir + "/qelhelp",
                          std::filesystem::copy_options::recursive);
    host->catalogs().set_root(catdir);
  }
  void TearDown() override {
    // The base teardown runs first, so the catalog directory is still there until the fixture has
    // finished its own.
    DbTest::TearDown();
    kevr_testing::remove_tree(catdir);
  }
  // Made in SetUp and removed in TearDown, so each test has its own.
  std::string catdir;
  int run(const std::string &program) { return qelhost::run_program(*host, program, out); }
  // Returns the output so far and empties the stream. Programs run before a take add up in one
  // text, which matters for checks that something is absent.
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// One libref taken from assignment through contents and print to its clearing. The bid/ask average
// has to show with its sign, as -10.25, among the first five rows.
TEST_F(RoadTest, ContentsAndPrintOfAStockLibrary) {
  EXPECT_EQ(run("libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRC;COMNAM' permno=10001 permno=10002;\n"
                "proc contents data=m._all_;\nproc contents data=m.prices;\nproc print data=m.prices (obs=5);\n"
                "libname m clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "merged-database engine")) << o;
  EXPECT_TRUE(has(o, "Libref M was assigned with engine QELEXZMB.")) << o;
  for (const char *line : {"STKHDR_ALL", "PRICES", "NAMES"}) EXPECT_TRUE(has(o, line)) << line << "\n" << o;
  EXPECT_TRUE(has(o, "CALDT")) << o;
  EXPECT_TRUE(has(o, "YYMMDDN")) << o;
  EXPECT_TRUE(has(o, "-10.25")) << o;
  EXPECT_TRUE(has(o, "Libref M was de-assigned.")) << o;
}

// T selects by TCUSIP, with one key in lower case, while S has no key and reads in sequence. Both
// run in one program, so the check for ERROR below covers the two libraries together.
TEST_F(RoadTest, ATreasuryLibraryByKeyAndInSequence) {
  EXPECT_EQ(run("libname t qelexzmb '" + db.trs + "' setid=100 itemlist='TRS_PAYMENTS;TMYLD' tcusip='912795ac' tcusip='912827AB';\n"
                "proc contents data=t._all_;\nproc print data=t.trs_monthly;\nproc print data=t.trs_payments;\n"
                "libname t clear;\n"
                "libname s qelexzmb '" + db.trs + "' setid=100 itemlist='TDYLD';\n"
                "proc print data=s.trs_daily (obs=2);\nproc print data=s.trs_master;\nlibname s clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "SETID 100 reads treasury data")) << o;
  EXPECT_TRUE(has(o, "Libref T was assigned with engine QELEXZMB.")) << o;
  // The item list of T asks for payments and monthly yields only; the master, issue and index
  // members have to be listed beside them.
  for (const char *member : {"TRS_MASTER", "TRS_ISSUE", "TRS_IDX", "TRS_PAYMENTS", "TRS_MONTHLY"})
    EXPECT_TRUE(has(o, member)) << member << "\n" << o;
  // Keyed by TCUSIP; the bill has neither monthly data nor payments.
  EXPECT_TRUE(has(o, "  1  912827AB  TRS         19980130  5.470000")) << o;
  // Observation numbers count delivered rows, not keys: the first key has no monthly rows, so
  // those of the second start at 1 and this one is 2.
  EXPECT_TRUE(has(o, "  2  912827AB  TRS         19980227  5.430000")) << o;
  EXPECT_TRUE(has(o, "  1  912827AB  TRS         19980215  2.875000")) << o;
  EXPECT_FALSE(has(o, "ERROR")) << o;
  // In sequence: the first daily row of 2004001, then both masters.
  EXPECT_TRUE(has(o, "  1     2004001  TRS         19980102  5.520000")) << o;
  // Printed from the master member of S, which was assigned with TDYLD alone, so the bill appears
  // although no key names it.
  EXPECT_TRUE(has(o, "912795AC  204002")) << o;
  EXPECT_TRUE(has(o, "Libref S was de-assigned.")) << o;
}

// One index number of a group set, read through its header and its level series. The February
// level -99 must print as a plain number, not as a missing value.
TEST_F(RoadTest, AMonthlyIndexGroupLibrary) {
  EXPECT_EQ(run("libname g qelexzmb '" + db.mind + "' setid=400 itemlist='TIND' indno=1000080;\n"
                "proc print data=g.mindhdrg;\nproc print data=g.levels;\nlibname g clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "MONTHLY GROUP")) << o;
  // The month ends of January to March 1998 through their YYMMDDN8. format.
  for (const char *row : {"  1  1000080  IND400      19980130  100.000000", "  2  1000080  IND400      19980227  -99.000000",
                          "  3  1000080  IND400      19980331  102.000000"})
    EXPECT_TRUE(has(o, row)) << row << "\n" << o;
  EXPECT_FALSE(has(o, "ERROR")) << o;
}

// Z selects companies by GVKEY, S a single security by GVIIDKEY: '3001.02' is security 02 of
// company 3001, which is why the rows of ZMB_SEC carry 02.
TEST_F(RoadTest, AMergedLibraryByCompanyAndBySecurity) {
  EXPECT_EQ(run("libname z qelexzmb '" + db.zmbx + "' setid=250 itemlist='ANNUAL' gvkey=3001 gvkey=3999;\n"
                "proc contents data=z._all_;\nproc print data=z.master;\nproc print data=z.annual;\nlibname z clear;\n"
                "libname s qelexzmb '" + db.zmbx + "' setid=250 itemlist='PRCCM' gviidkey='3001.02';\n"
                "proc print data=s.zmb_sec;\nlibname s clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "Libref Z was assigned with engine QELEXZMB.")) << o;
  EXPECT_TRUE(has(o, "1  MASTER  DATA\n2  ANNUAL  DATA")) << o;
  // An unknown key is reported in the log but is no error: the rows of 3001 still print, and the
  // check at the end finds no ERROR in the whole output.
  EXPECT_TRUE(has(o, "GVKEY 3999 was not found.")) << o;
  // Master dates 19991231 and 99999999 (QEL's 20991231) through YYMMDDN8.; -88 as a number,
  // blanks and ".".
  EXPECT_TRUE(has(o, "  1     3001  STD          3001        .     1999     2000        .        .  19991231  20991231")) << o;
  EXPECT_TRUE(has(o, "  1     3001  STD         19991231     .         310.250000   .      .  -88.000000   .")) << o;
  EXPECT_TRUE(has(o, "  1  02     02          19991231  -88.000000            .")) << o;
  // Rows are month ends in order: 31 December 1999 is the first, so 29 February 2000, a leap day,
  // is the third.
  EXPECT_TRUE(has(o, "  3  02     02          20000229   14.500000            .")) << o;
  EXPECT_FALSE(has(o, "ERROR")) << o;
}

TEST_F(RoadTest, TheBuildersSampleMergedSetReadsAsTheDemoReadsIt) {
  EXPECT_EQ(run("libname zmb qelexzmb '" + db.zmb + "' SETID=250 ITEMLIST='ANNUAL' GVKEY=1001 GVKEY=1002;\n"
                "proc contents data=zmb._all_;\nproc print data=zmb.master;\nproc print data=zmb.annual;\n"
                "libname zmb clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "1  MASTER  DATA\n2  ANNUAL  DATA")) << o;
  EXPECT_TRUE(has(o, "  1     1001  STD          1001")) << o;
  EXPECT_TRUE(has(o, "  2     1002  STD          1002")) << o;
  EXPECT_TRUE(has(o, "Observations of ZMB.ANNUAL\nObs  KYGVKEY")) << o;
  EXPECT_FALSE(has(o, "ERROR")) << o;
  // Both companies exist in this set, so unlike the unknown GVKEY of the test above nothing gives
  // cause for a warning either.
  EXPECT_FALSE(has(o, "WARNING")) << o;
}

// The return code of run is left unchecked because the libname is meant to fail; the outcome is
// read from the log.
TEST_F(RoadTest, OptionNamesInLowerCaseAreKnownAndAnUnknownOneRefusesTheLibrary) {
  run("libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRC' foo=1;\nproc print data=m.prices (obs=2);\n");
  const std::string o = take();
  EXPECT_TRUE(has(o, "ERROR: The LIBNAME option FOO is not known.")) << o;
  EXPECT_TRUE(has(o, "Libref M was not assigned")) << o;
  // The lower-case setid must have been recognised, so the refusal may blame FOO but not a lacking
  // SETID.
  EXPECT_FALSE(has(o, "SETID is required")) << o;
  // This libname has no key, and an assignment that goes through without keys logs 705/27 once. A
  // count of 0 shows the refusal came before that point.
  EXPECT_EQ(host->messages().count(705, 27), 0);
  EXPECT_EQ(host->messages().count(939, 22), 0);
}

// A libname of a libref that is still assigned replaces its library with
// one of the new options alone, for either engine: the keys and items of
// the first libname are not read beside the second's.
TEST_F(RoadTest, ALibnameOfAnAssignedLibrefIsAFreshAssignOfItsOwnOptions) {
  struct Case {
    std::string engine, first, second, print;
    // shown holds text only the second libname can give, gone what only the first could. In the
    // range case 2 January lies outside 5 to 7 January, so its row appears only if the old range
    // is dropped; gone is empty there, since the rows of the range belong to the full output too.
    std::vector<std::string> shown, gone;
  } cases[] = {
      {"qelexzmb", "setid=10 itemlist='PRC' permno=10001", "setid=10 itemlist='VOL' permno=10002",
       "proc contents data=m._all_;\nproc print data=m.volumes;\n",
       {"VOLUMES", "10002  DSTK        19980105   10"}, {"PRICES", "10001  DSTK"}},
      {"qelekevr", "setid=10 permno=10001", "setid=10 permno=10002", "proc print data=m.prc;\n",
       {"  10002  19980105     5"}, {"  10001  "}},
      {"qelekevr", "setid=10 permno=10001 range='19980105-19980107'", "setid=10 permno=10001",
       "proc print data=m.prc;\n", {"  10001  19980102      10"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.engine + ": " + c.first + ", then " + c.second);
    const std::string lib = "libname m " + c.engine + " '" + db.stk + "' ";
    // The two libnames follow each other with no clear between them, which is the point of the
    // test. The clear at the end leaves M unassigned for the next case.
    run(lib + c.first + ";\n" + lib + c.second + ";\n" + c.print + "libname m clear;\n");
    const std::string o = take();
    EXPECT_FALSE(has(o, "ERROR")) << o;
    EXPECT_FALSE(has(o, "not known")) << o;
    for (const std::string &s : c.shown) EXPECT_TRUE(has(o, s)) << s << "\n" << o;
    for (const std::string &s : c.gone) EXPECT_FALSE(has(o, s)) << s << "\n" << o;
  }
}

// S stays assigned while M is assigned, listed and cleared, so both modules are loaded and in use
// at the same time.
TEST_F(RoadTest, BothEnginesInOneProcessEachKeepTheirOwnRoutines) {
  // The engines define routines of the same names; each module keeps its own.
  EXPECT_EQ(run("libname s qelekevr '" + db.stk + "' setid=10 permno=10001;\n"
                "libname m qelexzmb '" + db.stk + "' setid=10 itemlist='PRC' permno=10001;\n"
                "proc contents data=m._all_;\nlibname m clear;\nlibname s clear;\n"),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "Libref S was assigned with engine QELEKEVR.")) << o;
  EXPECT_TRUE(has(o, "Libref M was assigned with engine QELEXZMB.")) << o;
  EXPECT_TRUE(has(o, "PRICES")) << o;

  // RTLD_NOW resolves every function the module needs at once, so a missing one fails here and not
  // at some later call. RTLD_LOCAL keeps its symbols from being offered to modules loaded
  // afterwards.
  void *dl = dlopen((std::string(MODULE_DIR) + "/qelexzmb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dl, nullptr) << dlerror();
  EXPECT_NE(dlsym(dl, "mcn_main"), nullptr);
  // dlsym searches by linker name, so the C++ routines are given in mangled form, which includes
  // the parameter types: _Z6engopnP10ENG_MEMBERi is engopn(ENG_MEMBER*, int). After a change of
  // signature the old name is not found whether the routine is hidden or not, so these strings
  // must be changed along with the declarations.
  for (const char *hidden : {"_Z6engasgP11ENG_CONTEXTPPvPcPS3_PiiS4_PPdiS4_S4_", "_Z10getKeyNamei",
                             "_Z6engopnP10ENG_MEMBERi", "_Z18init_open_datapathP16ENGXZMB_LIBSTATEP11ENG_CONTEXT",
                             "eng_engine", "qel_svc"})
    EXPECT_EQ(dlsym(dl, hidden), nullptr) << hidden;
  dlclose(dl);
}

}  // namespace
}  // namespace zmbtest
