// Fixture of the object tests: the library counts as initialised and reports
// are gathered in err_msg as "location message ..." lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "kevr.h"

namespace objtest {

class ObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    if (ovu_emsgdir[0] == '\0') std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    err_msg[0] = '\0';
  }
  void TearDown() override { unsetenv("KEVR_TRACE"); }

  static bool reported(int loc, int msg) {
    const std::string want = std::to_string(loc) + " " + std::to_string(msg) + " ";
    std::istringstream in(err_msg);
    for (std::string line; std::getline(in, line);)
      if ((line + " ").rfind(want, 0) == 0) return true;
    return false;
  }
  static bool nothing_reported() { return err_msg[0] == '\0'; }
  static void clear_reports() { err_msg[0] = '\0'; }
};

}  // namespace objtest
