// A shim over the system calls the storage layer makes (read, pread, preadv,
// write, lseek, rename, mmap): it counts them on one watched descriptor, keeps
// their order, and can make the next write or rename, or every mapping of a
// file, fail.
#pragma once

#include <string>

struct SysShim {
  int watch_fd = -1;     // descriptor whose calls are counted
  int reads = 0, writes = 0, seeks = 0;
  // 'R' read, 'P' positioned read, 'V' positioned read into two buffers, 'W'
  // write, 'S' seek, in call order, watched descriptor only; reads counts the
  // first three.
  std::string ops;
  long long bytes_read = 0;  // by the reads of the watched descriptor
  int fail_write_in = 0;   // the n-th write from now (any descriptor) fails with EIO
  bool fail_rename = false;  // the next rename fails with EIO
  int maps = 0;              // mappings of files (any descriptor) asked for
  bool fail_map = false;     // every mapping of a file fails with ENOMEM

  void watch(int fd) {
    *this = SysShim{};
    watch_fd = fd;
  }
  long count_bytes(int fd, long got) {
    if (fd == watch_fd && got > 0) bytes_read += got;
    return got;
  }
  void clear_counts() {
    reads = writes = seeks = 0;
    bytes_read = 0;
    ops.clear();
  }
};

extern SysShim sys_shim;
