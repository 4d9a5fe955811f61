// The README's commands work as written: in a fresh directory laid out like
// the repository's top directory (its tools and demo, and this build as
// build/main), every command the README shows with a "$ " prompt runs, in
// order, in one shell, and exits 0, the run ending at the first that does
// not; what a command prints is what the README's block after "prints:"
// says; the databases are where the README says; and `make demo` (this
// build, then demo/run.sh build/main) prints the README's demo output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kevr_testing.h"

namespace {

namespace fs = std::filesystem;

// An indented block of the README, with the text before it since the last
// block.
struct Block {
  std::string before;
  std::vector<std::string> lines;  // without their four blanks
  bool commands() const { return !lines.empty() && lines[0].rfind("$ ", 0) == 0; }
  // The block's text; a command block's with the prompts taken off.
  std::string text() const {
    std::string t;
    for (const std::string& l : lines) t += (l.rfind("$ ", 0) == 0 ? l.substr(2) : l) + "\n";
    return t;
  }
};

std::vector<Block> blocks_of(const std::string& readme) {
  std::vector<Block> out;
  std::istringstream in(readme);
  std::string prose;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool code = line.rfind("    ", 0) == 0;
    if (code) {
      if (!inside) out.push_back(Block{prose, {}});
      // Blank lines inside a block belong to it.
      out.back().lines.push_back(line.substr(4));
      inside = true;
      continue;
    }
    if (inside && line.empty()) {
      out.back().lines.push_back("");
      continue;
    }
    if (inside) {
      while (!out.back().lines.empty() && out.back().lines.back().empty()) out.back().lines.pop_back();
      prose.clear();
    }
    inside = false;
    prose += line + "\n";
  }
  return out;
}

// The block an earlier command block's output is compared with: the next
// block, when it is no command block and the text before it ends in
// "prints:".
bool printed_by(const Block& next) {
  std::string b = next.before;
  while (!b.empty() && (b.back() == '\n' || b.back() == ' ')) b.pop_back();
  return !next.commands() && b.size() >= 7 && b.compare(b.size() - 7, 7, "prints:") == 0;
}

// Runs `script` with bash in `dir`; its status, its output in *out.
int bash(const std::string& dir, const std::string& script, std::string* out) {
  const std::string file = dir + "/.script", log = dir + "/.log";
  kevr_testing::write_text(file, script);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (chdir(dir.c_str()) != 0 || fd < 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    execl("/bin/bash", "bash", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  *out = kevr_testing::read_text(log);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The script that runs the command blocks in order in one shell, so that
// what one exports the next sees, each block's output going to a file of
// its own (.out0, .out1, ...); *runs receives the blocks' indexes. The
// script ends at the first command that fails, with its status: set -e
// stops it, as no command runs inside a list or a condition, and the ERR
// trap says which command of which block failed and what the block printed.
std::string script_of(const std::vector<Block>& blocks, std::vector<size_t>* runs) {
  std::string script = R"(set -eo pipefail
exec 3>&1 4>&2
trap 'rc=$?; exec 1>&3 2>&4; echo "--- block $block: \"$BASH_COMMAND\" exited with status $rc; the block printed:"; cat .out$block; exit $rc' ERR
)";
  runs->clear();
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i].commands()) continue;
    const std::string n = std::to_string(runs->size());
    script += "block=" + n + "\nexec >.out" + n + " 2>&1\n" + blocks[i].text();
    runs->push_back(i);
  }
  return script + "exec 1>&3 2>&4\n";
}

// The script stops at the first command that fails, whichever block it is
// in and whatever comes before it in its block, and exits with its status.
TEST(ReadmeScript, EndsAtTheFirstCommandThatFails) {
  struct Case {
    const char* readme;
    int status;
    const char* named;  // what the failure report shows
  };
  const Case cases[] = {
      {"    $ echo one\n    $ false\n    $ touch after\n", 1, "\"false\" exited with status 1"},
      {"    $ export X=1\n\nText.\n\n    $ test \"$X\" = 1\n    $ sh -c 'exit 3'\n    $ touch after\n\nMore.\n\n"
       "    $ touch after\n",
       3, "block 1: \"sh -c 'exit 3'\" exited with status 3"},
      {"    $ cat > f <<'EOF'\n    x\n    EOF\n    $ echo looked; grep -q y f\n    $ touch after\n", 1,
       "looked\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readme);
    const std::string dir = kevr_testing::make_temp_dir("kevr_readme_script_");
    ASSERT_FALSE(dir.empty());
    std::vector<size_t> runs;
    std::string log;
    EXPECT_EQ(bash(dir, script_of(blocks_of(c.readme), &runs), &log), c.status) << log;
    EXPECT_NE(log.find(c.named), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir + "/after"));
    kevr_testing::remove_tree(dir);
  }
}

class ReadmeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kevr_testing::make_temp_dir("kevr_readme_");
    ASSERT_FALSE(dir.empty());
    fs::create_directory(dir + "/build");
    fs::create_directory_symlink(KEVR_BINARY_DIR, dir + "/build/main");
    fs::create_directory_symlink(KEVR_SOURCE_DIR "/tools", dir + "/tools");
    fs::create_directory_symlink(KEVR_SOURCE_DIR "/demo", dir + "/demo");
    blocks = blocks_of(kevr_testing::read_text(KEVR_SOURCE_DIR "/README.md"));
  }
  void TearDown() override { kevr_testing::remove_tree(dir); }
  std::string dir;
  std::vector<Block> blocks;
};

TEST_F(ReadmeTest, EveryCommandWorksAsWrittenAndPrintsWhatTheReadmeSays) {
  std::vector<size_t> runs;
  const std::string script = script_of(blocks, &runs);
  ASSERT_GE(runs.size(), 2u) << "the README's commands are not where this test looks";
  std::string log;
  ASSERT_EQ(bash(dir, script, &log), 0) << log;
  int compared = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const size_t i = runs[r];
    if (i + 1 >= blocks.size() || !printed_by(blocks[i + 1])) continue;
    EXPECT_EQ(kevr_testing::read_text(dir + "/.out" + std::to_string(r)), blocks[i + 1].text())
        << "the commands:\n" << blocks[i].text();
    ++compared;
  }
  EXPECT_GE(compared, 1);
  // What the README says the builder commands leave.
  const std::string db = dir + "/db/";
  for (const char* f : {"lib/kevrdb_init.dat", "lib/kevr_error_msg.dat", "stocks/kevr_config.bin",
                        "stocks/kevr_ca_ref_2.bin", "stocks/dstk_prices_mod_202.bin", "stocks/ind440_tinds_mod_4470.bin",
                        "treasury/trs_yield_dly_mod_6010.bin", "treasury/kevr_trs_global.bin",
                        "treasury/kevr_scd_20.bin", "merged/kevr_config.bin", "generated/kevr_config.bin",
                        "generated/kevr_ca_ref_2.bin"})
    EXPECT_TRUE(fs::exists(db + f)) << f;
  for (const auto& e : fs::directory_iterator(db))
    EXPECT_EQ(e.path().filename().string().find(".kevr_dbbuild."), std::string::npos) << e.path();
}

TEST_F(ReadmeTest, TheDemoPrintsTheReadmesOutput) {
  // `make demo` is this build and then the demo's runner.
  const Block* expected = nullptr;
  for (const Block& b : blocks)
    if (printed_by(b) && b.before.find("`make demo` prints:") != std::string::npos) expected = &b;
  ASSERT_NE(expected, nullptr) << "the README's demo output is not where this test looks";
  std::string out;
  ASSERT_EQ(bash(dir, "exec demo/run.sh build/main demo-run 2>/dev/null\n", &out), 0) << out;
  EXPECT_EQ(out, expected->text());
  // And the program it shows is the demo's.
  bool shown = false;
  for (const Block& b : blocks) shown = shown || b.text() == kevr_testing::read_text(KEVR_SOURCE_DIR "/demo/demo.qel");
  EXPECT_TRUE(shown) << "the README does not show demo/demo.qel as it is";
}

}  // namespace
