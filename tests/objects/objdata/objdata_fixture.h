// Shared state of the objdata tests: the library counts as initialised and
// gathers its reports in err_msg as "location message ..." lines; helpers to
// look for a report, to place a root with a calendar store in memory, and a
// temporary file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_testing.h"

namespace objdata {

// True when a report with this location and message number was gathered since
// the last clear_reports().
using kevr_testing::clear_reports;
using kevr_testing::reported;

// Root `n` as the root opener leaves it, with one loaded calendar slot of id
// `calid` whose calendar carries the arrays `caltype`. Released by drop_root.
KEVR_CAL* make_root_with_calendar(int n, int calid, int caltype);
void drop_root(int n);

// A temporary file, removed at the end of the test.
struct TempFile {
  char path[64] = "/tmp/kevr_objdata_XXXXXX";
  int fd = -1;
  TempFile() { fd = mkstemp(path); }
  ~TempFile() {
    if (fd >= 0) close(fd);
    unlink(path);
  }
  std::vector<unsigned char> bytes() const {
    off_t n = lseek(fd, 0, SEEK_END);
    std::vector<unsigned char> b(static_cast<size_t>(n));
    if (n > 0) {
      EXPECT_EQ(pread(fd, b.data(), b.size(), 0), n);
    }
    return b;
  }
  void put(const std::vector<unsigned char>& b) {
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
    rewind();
  }
  void rewind() { lseek(fd, 0, SEEK_SET); }
};

}  // namespace objdata
