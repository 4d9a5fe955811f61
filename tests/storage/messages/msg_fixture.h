// Fixture of the message tests: a fresh message state, the library counted as
// initialised, no KEVR_TRACE or KEVR_MSGFILE, and a message directory of the
// test's own holding the file `kevr_error_msg.dat` the test writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kevr.h"
#include "kevr_root_table.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace msgtest {

using kevr_testing::read_text;

class MsgTest : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    kevr_msg_reset_for_tests();
    root_init_flag = 1;  // kevr_init returns at once
    conf_init.errprintflag = 5;
    conf_init.errlogflag = 0;
    conf_init.elogfile = nullptr;
    unsetenv("KEVR_TRACE");
    unsetenv("KEVR_MSGFILE");
    dir = kevr_testing::make_temp_dir("kevr_msgtest_");
    ASSERT_FALSE(dir.empty());
    saved_emsgdir = ovu_emsgdir;
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s/", dir.c_str());
    write("kevr_error_msg.dat",
          "50|KEVR_CALL_FAILED|Call failed in %s\n"
          "70|KEVR_NO_MEMORY|Unable to allocate memory for %s in %s\n"
          "110|KEVR_BUFFER_TOO_SMALL|Buffer too small in %s\n"
          "400|KEVR_FILE_CREATE|Unable to create file %s in %s\n"
          "900|KEVR_TEST_LONG|%s\n");
  }

  void TearDown() override {
    kevr_msg_reset_for_tests();
    unsetenv("KEVR_TRACE");
    unsetenv("KEVR_MSGFILE");
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", saved_emsgdir.c_str());
    conf_init.elogfile = nullptr;
    conf_init.errlogflag = 0;
    kevr_testing::remove_tree(dir);
  }

  // Writes a file in the test directory and returns its path.
  std::string write(const std::string& name, const std::string& text) {
    return kevr_testing::write_text(dir + "/" + name, text);
  }

 private:
  std::string saved_emsgdir;
};

// Runs f with standard error (and standard output) captured.
struct Captured {
  std::string err, out;
};
template <class F>
Captured capture(F f) {
  std::fflush(stdout);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  std::fflush(stderr);
  Captured c;
  c.out = testing::internal::GetCapturedStdout();
  c.err = testing::internal::GetCapturedStderr();
  return c;
}

}  // namespace msgtest
