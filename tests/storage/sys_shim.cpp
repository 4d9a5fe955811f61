// Definitions of read, write, lseek and rename in the test program take the
// place of the C library's for the access library linked into it; each forwards
// to the kernel directly.
#include "sys_shim.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

SysShim sys_shim;

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
  if (fd == sys_shim.watch_fd) {
    ++sys_shim.reads;
    sys_shim.ops += 'R';
  }
  return syscall(SYS_read, fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (fd == sys_shim.watch_fd) {
    ++sys_shim.writes;
    sys_shim.ops += 'W';
  }
  if (sys_shim.fail_write_in > 0 && --sys_shim.fail_write_in == 0) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_write, fd, buf, n);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (fd == sys_shim.watch_fd) {
    ++sys_shim.seeks;
    sys_shim.ops += 'S';
  }
  return syscall(SYS_lseek, fd, offset, whence);
}

int rename(const char* from, const char* to) {
  if (sys_shim.fail_rename) {
    sys_shim.fail_rename = false;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_rename, from, to));
}

}  // extern "C"
