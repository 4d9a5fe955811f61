// The stock root of the README's builder sequence (the daily stocks, then the
// index set 440 and the fundamentals set 200, each added to the root by the
// builder), and one to which the monthly stock set 20 is added instead of the
// fundamentals, read through both engines by every key of their secondary
// indexes as a root that holds the daily stocks alone does: no later set's
// build takes an index from the stocks. The fundamentals of that root, its
// own calendar root, read by GVKEY and PERMNO as in a root of their own,
// where PERMCO reads them too.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "kevr_testing.h"

namespace {

// Runs `script` with sh in `dir`; its status and output.
struct Ran {
  int status = -1;
  std::string out;
};
Ran run_in(const std::string& dir, const std::string& script) {
  const std::string log = dir + "/.log";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (chdir(dir.c_str()) != 0 || fd < 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  Ran r;
  if (waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  r.out = kevr_testing::read_text(log);
  return r;
}

// The observation lines a qel program prints: indented, the observation's
// number, then the key.
std::vector<std::string> rows(const std::string& out) {
  std::vector<std::string> r;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    long obs = 0;
    std::string key;
    if (!line.empty() && line[0] == ' ' && (w >> obs >> key)) r.push_back(line);
  }
  return r;
}

class SharedStockRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kevr_testing::make_temp_dir("kevr_shared_root_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { kevr_testing::remove_tree(dir); }
  // Builds a set into `root` (a directory of the test's) with the builder.
  void build(const std::string& root, const std::string& args) {
    const Ran r = run_in(dir, tool + " --lib db/lib --root " + root + " " + args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
  }
  // Runs the qel program on `root`, which is the calendar root.
  Ran read(const std::string& root, const std::string& statements) {
    kevr_testing::write_text(dir + "/p.qel", statements);
    const std::string env = "KEVR_LIB=" + dir + "/db/lib/ KEVR_ENV_ROOT=" + root + "/ KEVR_ENV_ELOG=" + dir +
                            "/ KEVR_ENV_ULOG=" + dir + "/ KEVRDB_QELCAL=" + root + "/ ";
    return run_in(dir, env + KEVR_BINARY_DIR "/qelhost/qel p.qel");
  }
  std::string dir;
  const std::string tool = KEVR_DBBUILD_TOOL, samples = KEVR_SOURCE_DIR "/tools/dbbuild/";
};

TEST_F(SharedStockRoot, ReadsByEveryKeyAsTheStocksAlone) {
  build("db/alone", "--describe " + samples + "sample_stocks.txt");
  for (const char* root : {"db/stocks", "db/months"}) {
    build(root, "--describe " + samples + "sample_stocks.txt");
    build(root, "--setid 440 --describe " + samples + "sample_indexes.txt");
  }
  build("db/stocks", "--setid 200 --describe " + samples + "sample_fundamentals.txt");
  build("db/months", "--setid 20 --describe " + samples + "sample_months.txt");
  if (HasFailure()) return;

  struct Key {
    const char* engine;
    const char* option;
  };
  const Key keys[] = {
      {"qelekevr", "PERMCO=500"},        {"qelekevr", "TICKER='GAMA'"},    {"qelekevr", "CUSIP='22222220'"},
      {"qelekevr", "HCUSIP='11111119'"}, {"qelekevr", "SICCD=3571"},       {"qelexzmb", "PERMNO=10001"},
      {"qelexzmb", "PERMCO=500"},        {"qelexzmb", "TICKER='ALPH'"},    {"qelexzmb", "CUSIP='22222220'"},
  };
  for (const Key& k : keys) {
    const bool kevr = std::string(k.engine) == "qelekevr";
    auto program = [&](const std::string& root) {
      return "libname s " + std::string(k.engine) + " '" + root + "/' SETID=10 " + (kevr ? "" : "ITEMLIST='PRC' ") +
             k.option + ";\nproc print data=s." + (kevr ? "stkhead" : "prices") + ";\n";
    };
    const std::string alone = dir + "/db/alone";
    const Ran want = read(alone, program(alone));
    EXPECT_FALSE(rows(want.out).empty()) << k.engine << " " << k.option << "\n" << want.out;
    for (const char* root : {"/db/stocks", "/db/months"}) {
      const std::string shared = dir + root;
      const Ran got = read(shared, program(shared));
      const std::string what = std::string(k.engine) + " " + k.option + " on " + root;
      EXPECT_EQ(got.status, 0) << what << "\n" << got.out;
      EXPECT_EQ(rows(got.out), rows(want.out)) << what << "\n" << got.out;
    }
  }
}

// The fundamentals beside the stocks: by GVKEY and by PERMNO (the composite
// of the companies linked to the security) each member gives the rows it
// gives in a root of their own, the fiscal years placed on the monthly
// calendar the builder gave each root; in their own root, whose index 1 is
// theirs, PERMCO 20001 finds the companies PERMNO 10001 does.
TEST_F(SharedStockRoot, FundamentalsReadAsInARootOfTheirOwn) {
  build("db/stocks", "--describe " + samples + "sample_stocks.txt");
  build("db/stocks", "--setid 440 --describe " + samples + "sample_indexes.txt");
  build("db/stocks", "--setid 200 --describe " + samples + "sample_fundamentals.txt");
  build("db/fund", "--setid 200 --describe " + samples + "sample_fundamentals.txt");
  if (HasFailure()) return;
  const std::string members[] = {"qtnhead", "link", "aperdes", "iaitems", "iqitems", "segprod"};
  auto program = [&](const std::string& root, const std::string& key) {
    std::string p = "libname f qelekevr '" + root + "/' SETID=200 " + key + ";\n";
    for (const std::string& m : members) p += "proc print data=f." + m + ";\n";
    return p;
  };
  const std::string shared = dir + "/db/stocks", own = dir + "/db/fund";
  for (const char* key : {"GVKEY=1004", "GVKEY=1013", "PERMNO=10001"}) {
    const Ran want = read(own, program(own, key));
    EXPECT_EQ(want.status, 0) << key << "\n" << want.out;
    EXPECT_EQ(want.out.find("ERROR"), std::string::npos) << key << "\n" << want.out;
    EXPECT_GE(rows(want.out).size(), std::size(members)) << key << "\n" << want.out;
    const Ran got = read(shared, program(shared, key));
    EXPECT_EQ(got.status, 0) << key << "\n" << got.out;
    EXPECT_EQ(rows(got.out), rows(want.out)) << key << " beside the stocks\n" << got.out;
  }
  const Ran by_permco = read(own, program(own, "PERMCO=20001"));
  EXPECT_EQ(rows(by_permco.out), rows(read(own, program(own, "PERMNO=10001")).out)) << by_permco.out;
}

}  // namespace
