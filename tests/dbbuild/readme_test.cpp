// The README's commands work as written: each `build/main/...` command of
// the README, run from a fresh directory laid out like the repository's top
// directory (its tools and this build as build/main), exits 0 and leaves the
// databases it says.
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

// The README's commands of this build: indented code lines and code spans
// that start with "build/main/".
std::vector<std::string> readme_commands(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    build/main/", 0) == 0) {
      out.push_back(line.substr(4));
      continue;
    }
    for (size_t at = line.find("`build/main/"); at != std::string::npos; at = line.find("`build/main/", at + 1)) {
      const size_t end = line.find('`', at + 1);
      if (end != std::string::npos && line.find(' ', at) < end) out.push_back(line.substr(at + 1, end - at - 1));
    }
  }
  return out;
}

TEST(Readme, BuilderCommandsWorkAsWritten) {
  const std::vector<std::string> cmds = readme_commands(kevr_testing::read_text(KEVR_SOURCE_DIR "/README.md"));
  int builds = 0;
  for (const std::string& c : cmds) builds += c.find("kevr_dbbuild --lib") != std::string::npos;
  ASSERT_GE(builds, 4) << "the README's builder commands are not where this test looks";

  const std::string dir = kevr_testing::make_temp_dir("kevr_readme_");
  ASSERT_FALSE(dir.empty());
  fs::create_directory(dir + "/build");
  fs::create_directory_symlink(KEVR_BINARY_DIR, dir + "/build/main");
  fs::create_directory_symlink(KEVR_SOURCE_DIR "/tools", dir + "/tools");
  for (const std::string& c : cmds) {
    const std::string log = dir + "/.log";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (chdir(dir.c_str()) != 0 || fd < 0) _exit(126);
      dup2(fd, 1);
      dup2(fd, 2);
      execl("/bin/sh", "sh", "-c", c.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << c << "\n" << kevr_testing::read_text(log);
  }
  // What the README says the commands leave.
  const std::string db = dir + "/build/db/";
  for (const char* f : {"lib/kevrdb_init.dat", "lib/kevr_error_msg.dat", "stocks/kevr_config.bin",
                        "stocks/kevr_ca_ref_2.bin", "stocks/dstk_prices_mod_202.bin", "stocks/ind440_tinds_mod_4470.bin",
                        "treasury/trs_yield_dly_mod_6010.bin", "treasury/kevr_trs_global.bin",
                        "treasury/kevr_scd_20.bin", "generated/kevr_config.bin", "generated/kevr_ca_ref_2.bin"})
    EXPECT_TRUE(fs::exists(db + f)) << f;
  for (const auto& e : fs::directory_iterator(db))
    EXPECT_EQ(e.path().filename().string().find(".kevr_dbbuild."), std::string::npos) << e.path();
  kevr_testing::remove_tree(dir);
}

}  // namespace
