// A shim over the system calls the storage layer makes (read, write, lseek,
// rename): it counts them on one watched descriptor, keeps their order, and can
// make the next write or rename fail.
#pragma once

#include <string>

struct SysShim {
  int watch_fd = -1;     // descriptor whose calls are counted
  int reads = 0, writes = 0, seeks = 0;
  std::string ops;       // 'R', 'W', 'S' in call order, watched descriptor only
  int fail_write_in = 0;   // the n-th write from now (any descriptor) fails with EIO
  bool fail_rename = false;  // the next rename fails with EIO

  void watch(int fd) {
    *this = SysShim{};
    watch_fd = fd;
  }
  void clear_counts() {
    reads = writes = seeks = 0;
    ops.clear();
  }
};

extern SysShim sys_shim;
