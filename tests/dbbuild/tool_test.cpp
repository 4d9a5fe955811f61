// The builder as a user runs it: refused descriptions and arguments leave
// every directory exactly as it was, an existing root is refused, extended or
// built anew, a run failed or killed at any writing step leaves no root or
// the previous one intact, and the usage goes where it should.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbb_run.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "roots/kevr_config.h"  // kevr_reset_for_tests

namespace {

namespace fs = std::filesystem;
using kevr_testing::read_text;
using kevr_testing::write_text;

const std::string kSamples = KEVR_SOURCE_DIR "/tools/dbbuild/";

struct Result {
  int status = -1;
  std::string out, err;
};

// Every entry under `dir`: its kind and, for files, its bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& dir) {
  Snapshot s;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) s[rel] = "link";
    else if (it->is_directory()) s[rel] = "dir";
    else s[rel] = "file:" + read_text(it->path().string());
  }
  return s;
}
std::string names(const Snapshot& s) {
  std::string out;
  for (const auto& [name, what] : s) out += name + (what == "dir" ? "/ " : " ");
  return out;
}

// Runs the forked child `body` and gives its exit status (-1 when it did not
// exit). The child never returns into the test.
int in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
  return WEXITSTATUS(st);
}

class ToolTest : public ::testing::Test {
 protected:
  std::string dir, lib, root;

  void SetUp() override {
    dir = kevr_testing::make_temp_dir("kevr_tooltest_");
    ASSERT_FALSE(dir.empty());
    lib = dir + "/db/lib";
    root = dir + "/db/stocks";
  }
  void TearDown() override { kevr_testing::remove_tree(dir); }

  // Runs kevr_dbbuild with these arguments in the test's directory.
  Result tool(const std::vector<std::string>& args) {
    Result r;
    const std::string out = dir + "/.out", err = dir + "/.err";
    r.status = in_child([&]() {
      if (chdir(dir.c_str()) != 0) return 126;
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv{const_cast<char*>(KEVR_DBBUILD_TOOL)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KEVR_DBBUILD_TOOL, argv.data());
      return 127;
    });
    r.out = read_text(out);
    r.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }
  Result build(const std::string& describe, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--lib", lib, "--root", root, "--describe", describe};
    args.insert(args.end(), more.begin(), more.end());
    return tool(args);
  }
  std::string file(const std::string& name, const std::string& text) { return write_text(dir + "/" + name, text); }
};

TEST_F(ToolTest, RefusedInputLeavesEveryDirectoryAsItWas) {
  struct Case {
    const char* what;
    std::string text;  // the description; "" with args given: none
    std::vector<std::string> args;
    int status;
    std::string expect;
  };
  const std::string week = "weekdays 19980102 5\n";
  const std::string dir_as_file = dir + "/adir";
  fs::create_directory(dir_as_file);
  const Case cases[] = {
      {"a weekend day", week + "security 1\nday 19980102 prc=1\nday 19980103 prc=1\nend\n", {}, 1,
       "line 4: day 19980103 is not a trading day of the calendar"},
      {"an empty description", "", {}, 1, "the description holds no security"},
      {"index series without their set id", read_text(kSamples + "sample_indexes.txt"), {}, 1,
       "the description holds index series of set 440; build them with --setid 440"},
      {"securities as an index set", read_text(kSamples + "sample_stocks.txt"), {"--setid", "400"}, 1,
       "the description holds stock securities"},
      {"the daily index groups as the monthly ones", read_text(kSamples + "sample_indexes.txt"), {"--setid", "400"}, 1,
       "the description's index series are of set 440, not of set 400"},
      {"a daily index set described monthly", week + "indexset 460 calendar=monthly\nindex 1\nend\n",
       {"--setid", "460"}, 1, "line 2: set 460 is a daily index set"},
      {"prc=nan", week + "security 1\nday 19980102 prc=nan\nend\n", {}, 1, "line 3: bad value of prc=nan"},
      {"prc=inf", week + "security 1\nday 19980102 prc=inf\nend\n", {}, 1, "line 3: bad value of prc=inf"},
      {"a negative share count", week + "security 1\nshare shrout=-1500\nend\n", {}, 1,
       "line 3: bad value of shrout=-1500: a share count cannot be negative"},
      {"begdt after enddt", week + "security 1\nheader begdt=19980108 enddt=19980102\nend\n", {}, 1,
       "line 3: begdt=19980108 is after enddt=19980102"},
      {"a day before begdt", week + "security 1\nheader begdt=19980105 enddt=19980108\nday 19980102\nend\n", {}, 1,
       "line 4: day 19980102 is before the security's begdt=19980105"},
      {"a PERMNO with letters", week + "security 1OOO1\nend\n", {}, 1, "line 2: expected security PERMNO"},
      {"an unclosed quote", week + "security 1\nheader comnam=\"ACME\nend\n", {}, 1, "line 3: unclosed quote"},
      {"no such message file", week + "security 1\nend\n", {"--msgfile", dir + "/nothing.dat"}, 1,
       "the message file: cannot read " + dir + "/nothing.dat"},
      {"a directory as the description", "", {"--describe", dir_as_file}, 1, "it is a directory"},
      {"no security to generate", "", {"--generate", "0", "10"}, 2, "the number of securities must be 1"},
      {"too many days to generate", "", {"--generate", "3", "100000"}, 2, "the number of days must be 1 to 40000"},
  };
  // Into nothing, and over a database built before.
  for (bool existing : {false, true}) {
    if (existing) {
      const Result r = build(kSamples + "sample_stocks.txt");
      ASSERT_EQ(r.status, 0) << r.err;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (existing ? " over a database" : " into nothing"));
      std::vector<std::string> args{"--lib", lib, "--root", root};
      const bool own_source = std::find(c.args.begin(), c.args.end(), "--describe") != c.args.end() ||
                              std::find(c.args.begin(), c.args.end(), "--generate") != c.args.end();
      const std::string desc = dir + "/desc.txt";
      if (!own_source) {
        write_text(desc, c.text);
        args.insert(args.end(), {"--describe", desc});
      }
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Snapshot before = snapshot(dir);
      const Result r = tool(args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      const Snapshot after = snapshot(dir);
      EXPECT_EQ(names(after), names(before));
      EXPECT_TRUE(after == before);
      fs::remove(desc);
    }
  }
}

TEST_F(ToolTest, HelpAndMisuse) {
  const Result help = tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* s : {"--lib DIR", "--root DIR", "--setid ID", "--replace", "--msgfile FILE", "--describe FILE",
                        "--generate COUNT PERIODS [SEED]", "--write-description FILE", "--help", "10  daily stock set",
                        "20  monthly stock set", "400 monthly index groups", "420 monthly index series",
                        "440 daily index groups", "460 daily index series", "KEVR_LIB"})
    EXPECT_NE(help.out.find(s), std::string::npos) << s;
  struct Case {
    std::vector<std::string> args;
    const char* expect;
  };
  const Case cases[] = {
      {{}, "--lib and --root are both needed"},
      {{"--lib", "l", "--root", "r"}, "give one of --describe and --generate"},
      {{"--lib", "l", "--root", "r", "--describe", "d", "--generate", "1", "2"}, "give one of"},
      {{"--lib", "l", "--root", "r", "--describe", "d", "--colour"}, "unknown argument --colour"},
      {{"--lib", "l", "--lib", "m"}, "--lib given twice"},
      {{"--lib"}, "--lib needs a value"},
      {{"--lib", "l", "--root", "r", "--setid", "30", "--describe", "d"}, "--setid takes 10, 20, 100, 200, 250, 400, 420, 440 or 460"},
      {{"--lib", "l", "--root", "r", "--setid", "200", "--generate", "5", "5"}, "is built from --describe"},
      {{"--lib", "l", "--root", "r", "--generate", "ten", "5"}, "--generate takes whole numbers"},
      {{"--lib", "l", "--root", "r", "--generate", "5", "5", "-3"}, "unknown argument -3"},
  };
  // Each misuse is one line that says what is wrong and where help is.
  for (const Case& c : cases) {
    const Result r = tool(c.args);
    EXPECT_EQ(r.status, 2) << c.expect;
    EXPECT_EQ(r.out, "") << c.expect;
    EXPECT_EQ(r.err.rfind("kevr_dbbuild: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    const std::string tail = " (see kevr_dbbuild --help)\n";
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind(tail), r.err.size() - tail.size()) << r.err;
  }
  const Result v = tool({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "kevr_dbbuild 3.23.0 (KEVR access library ver323 version 3.23.0 of 20120620)\n");
  EXPECT_FALSE(fs::exists(dir + "/l"));
  EXPECT_FALSE(fs::exists(dir + "/r"));
}

TEST_F(ToolTest, ExistingRootIsRefusedExtendedOrBuiltAnew) {
  // Made with their parents, the message file written without being asked.
  Result r = build(kSamples + "sample_stocks.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 securities over 30 trading days in set 10 of " + root + " (a new root)"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");  // no complaint about a missing message file
  EXPECT_EQ(read_text(lib + "/kevr_error_msg.dat"), read_text(KEVR_TEST_LIBDIR "kevr_error_msg.dat"));
  EXPECT_TRUE(fs::exists(root + "/kevr_ca_ref_2.bin"));
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::owner_all, fs::perms::owner_all);

  // The set again: refused, nothing changed.
  Snapshot before = snapshot(dir);
  r = build(kSamples + "sample_stocks.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("holds set 10 already; give --replace"), std::string::npos) << r.err;
  EXPECT_TRUE(snapshot(dir) == before);

  // An index set on another daily calendar: refused, since the sets of a
  // root share their calendar.
  r = build(file("other.txt", "weekdays 19990104 3\nindexset 440\nindex 1\nvalue 19990104 tind=1\nend\n"),
            {"--setid", "440"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the calendar 100 of " + root + " (19980102 to 19980212, 30 dates) and the description's "
                       "(19990104 to 19990106, 3 dates) differ"),
            std::string::npos)
      << r.err;
  fs::remove(dir + "/other.txt");
  EXPECT_TRUE(snapshot(dir) == before);

  // Another set on the start of the calendar: the root gains it and keeps
  // the first, calendar included.
  r = build(kSamples + "sample_indexes.txt", {"--setid", "440"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(added to the root)"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(root + "/dstk_prices_mod_202.bin"));
  EXPECT_TRUE(fs::exists(root + "/ind440_tinds_mod_4470.bin"));
  // Both sets read, through the library directory and through the root's
  // reference alone.
  for (bool through_reference : {false, true}) {
    const int rc = in_child([&]() {
      kevr_reset_for_tests();
      setenv("KEVR_LIB", (lib + "/").c_str(), 1);
      for (const char* v : {"KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) setenv(v, (dir + "/").c_str(), 1);
      if (through_reference) kevr_set_config_dir((root + "/").c_str());
      if (kevr_init() != 0) return 10;
      KEVR_STK_STRUCT stk{};
      int k = kevr_stk_open((root + "/").c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
      int key = 10002;
      if (k < 0 || kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES) != 0) return 11;
      if (stk.prc[stk.prc_ts->end] != 4.5f) return 12;
      if (stk.prc_ts->cal->ndays != 30 || stk.prc_ts->cal->caldt[30] != 19980212) return 15;
      kevr_stk_close(k, 10, &stk);
      KEVR_IND_STRUCT ind{};
      k = kevr_ind_open((root + "/").c_str(), 440, &ind, IND_ALL_MODULES, "R", 0);
      key = 1000020;
      if (k < 0 || kevr_ind_read(k, 440, &key, 0, &ind, IND_ALL_MODULES) != 0) return 13;
      if (ind.ts_num != 2 || ind.tind[0][ind.tind_ts[0]->end] != 105.0f) return 14;
      kevr_ind_close(k, 440, &ind);
      return 0;
    });
    EXPECT_EQ(rc, 0) << (through_reference ? "through the reference" : "through the library directory");
  }

  // Built anew: the index set is gone, the stock set holds the generated
  // securities, and the description written beside.
  r = tool({"--lib", lib, "--root", root, "--replace", "--generate", "20", "300", "5", "--write-description",
            dir + "/gen.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("20 securities over 300 trading days in set 10 of " + root + " (the root built anew)"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(root + "/ind440_tinds_mod_4470.bin"));
  kevr_dbb::Description d;
  std::string err;
  EXPECT_EQ(kevr_dbb::parse(read_text(dir + "/gen.txt"), &d, &err), 0) << err;
  EXPECT_EQ(d.securities.size(), 20u);
  // Nothing left beside the directories.
  for (const auto& e : fs::directory_iterator(dir + "/db"))
    EXPECT_TRUE(e.path().filename() == "lib" || e.path().filename() == "stocks") << e.path();
}

// What the builder says of a root it cannot extend as asked, and of a
// description whose securities give an index nothing: the real reason, and
// nothing changed.
TEST_F(ToolTest, ExtendingAfterOtherSetsAndTheReasonsARootIsRefused) {
  ASSERT_EQ(build(kSamples + "sample_stocks.txt").status, 0);
  // The library directory has served a treasury and a merged set since.
  ASSERT_EQ(tool({"--lib", lib, "--root", dir + "/db/trs", "--setid", "100", "--describe", kSamples + "sample_treasury.txt"})
                .status,
            0);
  ASSERT_EQ(tool({"--lib", lib, "--root", dir + "/db/zmb", "--setid", "250", "--describe", kSamples + "sample_zmb.txt"})
                .status,
            0);
  Snapshot before = snapshot(dir);
  Result r = build(kSamples + "sample_stocks.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(root + " holds set 10 already; give --replace to build the root anew"), std::string::npos) << r.err;
  EXPECT_TRUE(snapshot(dir) == before);
  r = build(kSamples + "sample_indexes.txt", {"--setid", "440"});
  EXPECT_EQ(r.status, 0) << r.err;

  // A root without its reference file: its sets cannot be carried over.
  fs::remove(root + "/kevr_ca_ref_2.bin");
  before = snapshot(dir);
  r = build(kSamples + "sample_fundamentals.txt", {"--setid", "200"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(root + " is a database root without its reference file kevr_ca_ref_2.bin, so its sets cannot "
                       "be carried over; build set 200 into another root, or give --replace"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(snapshot(dir) == before);

  // Securities whose index fields are all missing.
  const std::string header = "weekdays 19980102 5\nsecurity 1\nheader permco=1 begdt=19980102 enddt=19980108";
  struct Case {
    std::string text;
    const char* expect;
  } cases[] = {
      {header + " ticker=A\nday 19980102 prc=1\nend\n",
       "no security's header gives a cusip=, of which the CUSIP index is made (the first security is on line 2)"},
      {header + " cusip=11111110 ticker=A\nday 19980102 prc=1\nend\n",
       "no security has a name line with an ncusip=, of which the HCUSIP index is made (the first security is on line 2)"},
  };
  for (const Case& c : cases) {
    r = tool({"--lib", lib, "--root", dir + "/db/new", "--describe", file("d.txt", c.text)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/db/new"));
  }
}

// A fundamentals set joins a stock root and a stock set a fundamentals root;
// the library directory keeps serving both.
TEST_F(ToolTest, FundamentalsAndStockSetsShareARoot) {
  for (bool qtn_first : {true, false}) {
    SCOPED_TRACE(qtn_first ? "fundamentals first" : "stocks first");
    kevr_testing::remove_tree(dir + "/db");
    const std::vector<std::string> qtn = {"--lib", lib, "--root", root, "--setid", "200", "--describe",
                                          kSamples + "sample_fundamentals.txt"};
    const std::vector<std::string> stk = {"--lib", lib, "--root", root, "--generate", "3", "20"};
    Result r = tool(qtn_first ? qtn : stk);
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool(qtn_first ? stk : qtn);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(added to the root)"), std::string::npos) << r.out;
    // The root keeps the first set's PERMCO index, and the line says so.
    const std::string permco = qtn_first ? "the root's PERMCO index is set 200's, so set 10 is not read by PERMCO"
                                         : "the root's PERMCO index is set 10's, so set 200 is not read by PERMCO";
    EXPECT_NE(r.out.find(permco), std::string::npos) << r.out;
    const int rc = in_child([&]() {
      kevr_reset_for_tests();
      setenv("KEVR_LIB", (lib + "/").c_str(), 1);
      for (const char* v : {"KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) setenv(v, (dir + "/").c_str(), 1);
      if (kevr_init() != 0) return 10;
      KEVR_QTN q{};
      const int k = kevr_qtn_open((root + "/").c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "R", 0);
      int key = 1013;
      if (k < 0 || kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES) != 0) return 11;
      if (q.iaitems[0][2000 - 1994 + 1] != 162.5f) return 12;
      KEVR_STK_STRUCT stk{};
      if (kevr_stk_open((root + "/").c_str(), 10, &stk, STK_HEAD, "R", 0) != k) return 13;
      kevr_stk_close(k, 10, &stk);
      kevr_qtn_close(k, KEVR_QTN_SETID, &q);
      return 0;
    });
    EXPECT_EQ(rc, 0);
  }
}

// The monthly calendar of a root is the one its fundamentals' fiscal years
// are placed on: a fundamentals set gives a root that has none the month
// ends of its years, the ones a monthly set over those years has, and a
// root whose monthly set gave it one keeps it; a later monthly set shares
// the root's.
TEST_F(ToolTest, AFundamentalsSetGivesARootWithoutAMonthlyCalendarTheMonthEndsOfItsYears) {
  const std::vector<std::string> qtn = {"--setid", "200", "--describe", kSamples + "sample_fundamentals.txt"};
  const std::vector<std::string> months = {"--setid", "20", "--describe", kSamples + "sample_months.txt"};
  const std::vector<std::string> generated = {"--setid", "20", "--generate", "2", "30"};
  const std::vector<int> years = kevr_dbb::month_ends(19940101, 96);  // the sample's 1994 to 2001
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> runs;  // the last one's status is `status`
    int status;
    std::vector<int> monthly;  // the root's calendar 101 afterwards
  };
  const Case cases[] = {
      {"fundamentals alone", {qtn}, 0, years},
      {"a monthly set first", {generated, qtn}, 0, kevr_dbb::month_ends(19800101, 30)},
      {"the sample month ends after", {qtn, months}, 0, years},
      {"other month ends after", {qtn, generated}, 1, years},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kevr_testing::remove_tree(dir + "/db");
    Result r;
    for (const std::vector<std::string>& run : c.runs) {
      std::vector<std::string> args = {"--lib", lib, "--root", root};
      args.insert(args.end(), run.begin(), run.end());
      r = tool(args);
      if (&run != &c.runs.back()) {
        ASSERT_EQ(r.status, 0) << r.err;
      }
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find("the calendar 101 of"), std::string::npos) << r.err;
    }
    const std::string dates = dir + "/monthly.txt";
    const int rc = in_child([&]() {
      kevr_reset_for_tests();
      setenv("KEVR_LIB", (lib + "/").c_str(), 1);
      for (const char* v : {"KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) setenv(v, (dir + "/").c_str(), 1);
      if (kevr_init() != 0) return 10;
      const int k = kevr_openroot((root + "/").c_str(), "R");
      const KEVR_CAL* cal = k < 0 ? nullptr : kevr_cal_load(k, KEVR_CALID_MONTHLY, KEVR_CAL_ARR_DATE);
      if (cal == nullptr) return 11;
      std::string text;
      for (int i = 1; i <= cal->ndays; ++i) text += std::to_string(cal->caldt[i]) + "\n";
      write_text(dates, text);
      return kevr_closeroot(k) == 0 ? 0 : 12;
    });
    ASSERT_EQ(rc, 0);
    std::string want;
    for (int d : c.monthly) want += std::to_string(d) + "\n";
    EXPECT_EQ(read_text(dates), want);
  }
}

// Generated merged records: the run names them, the root holds the set's
// secondary indexes and reference files, and the description written beside
// it builds the same database again.
TEST_F(ToolTest, GeneratedMergedRecords) {
  const std::string desc = dir + "/merged.txt";
  Result r = tool({"--lib", lib, "--root", root, "--setid", "250", "--generate", "20", "24", "3",
                   "--write-description", desc});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("20 merged records over 24 month ends in set 250 of " + root + " (a new root)"),
            std::string::npos)
      << r.out;
  for (const char* f : {"kevr_scd_1.bin", "kevr_scd_2.bin", "kevr_scd_4.bin", "kevr_scd_6.bin", "kevr_scd_8.bin",
                        "kevr_zmb_ca_ref.bin", "kevr_zmb_xpf_ref.bin", "kevr_zmb_global.bin", "zmb_sec_mod_5100.bin"})
    EXPECT_TRUE(fs::exists(root + "/" + f)) << f;
  const std::string again = dir + "/db/again";
  r = tool({"--lib", lib, "--root", again, "--setid", "250", "--describe", desc});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f : {"zmb_descrip_mod_5001.bin", "zmb_bal_ann_mod_5010.bin", "kevr_scd_8.bin", "kevr_zmb_global.bin"})
    EXPECT_EQ(read_text(again + "/" + f), read_text(root + "/" + f)) << f;
}

// While another process reads or writes the root, the builder neither copies
// it to extend it nor builds it anew: the run is refused, saying the root is
// in use, and nothing changes; once the other process is done, the run goes.
TEST_F(ToolTest, RootInUseIsNeitherExtendedNorBuiltAnew) {
  struct Case {
    const char* mode;  // the other process's open
    bool replace;
  };
  for (const Case c : {Case{"RW", false}, Case{"R", false}, Case{"RW", true}, Case{"R", true}}) {
    const std::string what = std::string(c.mode) + (c.replace ? ", --replace" : ", extend");
    fs::remove_all(root);
    Result r = build(kSamples + "sample_stocks.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
      kevr_reset_for_tests();
      setenv("KEVR_LIB", (lib + "/").c_str(), 1);
      for (const char* v : {"KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) setenv(v, (dir + "/").c_str(), 1);
      const int k = kevr_init() == 0 ? kevr_openroot((root + "/").c_str(), c.mode) : -1;
      const char ok = k >= 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char stop;
      if (read(done[0], &stop, 1) != 1) _exit(3);
      _exit(k >= 0 && kevr_closeroot(k) == 0 ? 0 : 1);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1) << what;
    ASSERT_EQ(ok, 'y') << what;
    const Snapshot before = snapshot(dir);
    const std::vector<std::string> args =
        c.replace ? std::vector<std::string>{"--replace"} : std::vector<std::string>{"--setid", "440"};
    const std::string desc = kSamples + (c.replace ? "sample_stocks.txt" : "sample_indexes.txt");
    r = build(desc, args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_NE(r.err.find(root + " is in use"), std::string::npos) << what << ": " << r.err;
    EXPECT_TRUE(snapshot(dir) == before) << what;
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int st = 0;
    ASSERT_EQ(waitpid(other, &st, 0), other);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << what;
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    r = build(desc, args);
    EXPECT_EQ(r.status, 0) << what << ": " << r.err;
  }
}

TEST_F(ToolTest, DirectoriesThatCannotBeTargetsAreRefused) {
  fs::create_directories(dir + "/photos");
  write_text(dir + "/photos/cat.jpg", "meow");
  write_text(dir + "/afile", "x");
  struct Case {
    std::string lib, root;
    const char* expect;
  };
  const Case cases[] = {
      {lib, dir + "/photos", "is neither empty nor a database root (it holds cat.jpg)"},
      {lib, dir + "/afile", "exists and is not a directory"},
      {dir + "/afile", root, "exists and is not a directory"},
      {root + "/lib", root, "lies inside the root"},
      {lib, dir + "/afile/db", "cannot be read: Not a directory"},
  };
  for (const Case& c : cases) {
    const Snapshot before = snapshot(dir);
    const Result r = tool({"--lib", c.lib, "--root", c.root, "--describe", kSamples + "sample_stocks.txt"});
    EXPECT_EQ(r.status, 1) << c.expect;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    EXPECT_TRUE(snapshot(dir) == before) << c.expect;
  }
  // One directory for both is fine.
  const Result r = tool({"--lib", root, "--root", root, "--describe", kSamples + "sample_stocks.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(root + "/kevrdb_init.dat") && fs::exists(root + "/kevr_config.bin"));
}

// A run failed at each of its writing steps in turn, and killed at some:
// afterwards there is no root or the previous one, byte for byte, the
// library directory as it was, and no temporary directory once a later run
// has been beside it.
TEST_F(ToolTest, RunFailedOrKilledAtAnyStepLeavesNoRootOrThePreviousOne) {
  const std::string msgfile = KEVR_TEST_LIBDIR "kevr_error_msg.dat";
  const std::string db = dir + "/db";  // the library directory and the root
  kevr_dbb::Description stocks, indexes;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(read_text(kSamples + "sample_stocks.txt"), &stocks, &err), 0) << err;
  ASSERT_EQ(kevr_dbb::parse(read_text(kSamples + "sample_indexes.txt"), &indexes, &err), 0) << err;
  // In a child, so that each run has a fresh library; the hook fails (or,
  // with kill, ends the process at once) at step `at`. The child's exit
  // status is the run's result; with at 0 it prints the step count.
  auto attempt = [&](const kevr_dbb::Description& d, int setid, bool replace, int at, bool kill, int* steps) {
    const std::string count = dir + "/.steps";
    const int rc = in_child([&]() {
      kevr_reset_for_tests();
      kevr_dbb::RunOptions o;
      o.lib = lib;
      o.root = root;
      o.msgfile = msgfile;
      o.setid = setid;
      o.replace = replace;
      int n = 0;
      o.before_step = [&](int step, const std::string&) {
        n = step;
        if (step != at) return 0;
        if (kill) _exit(99);
        return 1;
      };
      std::string e, done;
      const int r = kevr_dbb::run(o, d, &e, &done);
      write_text(count, std::to_string(n));
      return r == 0 ? 0 : 1;
    });
    if (steps != nullptr) *steps = std::atoi(read_text(count).c_str());
    return rc;
  };
  struct Scenario {
    const char* what;
    const kevr_dbb::Description* d;
    int setid;
    bool replace;
    bool existing;  // a stock root built before
  };
  const Scenario scenarios[] = {
      {"a new root", &stocks, 10, false, false},
      {"a root extended", &indexes, 440, false, true},
      {"a root built anew", &indexes, 440, true, true},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    kevr_testing::remove_tree(dir + "/db");
    if (s.existing) {
      ASSERT_EQ(attempt(stocks, 10, false, 0, false, nullptr), 0);
    }
    const Snapshot before = snapshot(db);
    // The steps of a whole run, counted on a copy.
    int steps = 0;
    {
      const std::string keep = dir + "/keep";
      if (s.existing) fs::copy(dir + "/db", keep, fs::copy_options::recursive);
      ASSERT_EQ(attempt(*s.d, s.setid, s.replace, 0, false, &steps), 0);
      kevr_testing::remove_tree(dir + "/db");
      if (s.existing) fs::rename(keep, dir + "/db");
    }
    ASSERT_GT(steps, 8);
    for (int at = 1; at <= steps; ++at) {
      SCOPED_TRACE("failed at step " + std::to_string(at) + " of " + std::to_string(steps));
      ASSERT_EQ(attempt(*s.d, s.setid, s.replace, at, false, nullptr), 1);
      const Snapshot after = snapshot(db);
      ASSERT_EQ(names(after), names(before));
      ASSERT_TRUE(after == before);
    }
    for (int at : {1, steps / 2, steps - 1, steps}) {
      SCOPED_TRACE("killed at step " + std::to_string(at));
      ASSERT_EQ(attempt(*s.d, s.setid, s.replace, at, true, nullptr), 99);
      // The root and library directory are as before; the temporary
      // directories of the killed run are the only difference.
      Snapshot after = snapshot(db);
      for (auto it = after.begin(); it != after.end();)
        it = it->first.find(".kevr_dbbuild.") != std::string::npos ? after.erase(it) : std::next(it);
      ASSERT_EQ(names(after), names(before));
      ASSERT_TRUE(after == before);
    }
    // A later run succeeds and clears what the killed ones left.
    ASSERT_EQ(attempt(*s.d, s.setid, s.replace, 0, false, nullptr), 0);
    for (const auto& [name, what] : snapshot(db)) EXPECT_EQ(name.find(".kevr_dbbuild."), std::string::npos) << name;
  }
}

}  // namespace
