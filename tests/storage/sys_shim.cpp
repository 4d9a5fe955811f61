// Definitions of read, pread, preadv, write, lseek, rename and mmap in the test program take the
// place of the C library's for the access library linked into it; each forwards
// to the kernel directly.
#include "sys_shim.h"

#include <errno.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>

SysShim sys_shim;

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
  if (fd == sys_shim.watch_fd) {
    ++sys_shim.reads;
    sys_shim.ops += 'R';
  }
  return sys_shim.count_bytes(fd, syscall(SYS_read, fd, buf, n));
}

// A positioned read counts as 'P'; several destinations in one call as 'V'.
ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  if (fd == sys_shim.watch_fd) {
    ++sys_shim.reads;
    sys_shim.ops += 'P';
  }
  return sys_shim.count_bytes(fd, syscall(SYS_pread64, fd, buf, n, offset));
}
ssize_t pread64(int fd, void* buf, size_t n, off_t offset) { return pread(fd, buf, n, offset); }

ssize_t preadv(int fd, const struct iovec* iov, int n, off_t offset) {
  if (fd == sys_shim.watch_fd) {
    ++sys_shim.reads;
    sys_shim.ops += n == 1 ? 'P' : 'V';
  }
  // The kernel takes the offset as two words, low first.
  return sys_shim.count_bytes(fd, syscall(SYS_preadv, fd, iov, n, static_cast<unsigned long>(offset), 0UL));
}
ssize_t preadv64(int fd, const struct iovec* iov, int n, off_t offset) { return preadv(fd, iov, n, offset); }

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

// Mappings of files are counted and can be refused; anonymous ones pass.
void* mmap(void* addr, size_t n, int prot, int flags, int fd, off_t offset) {
  if (fd >= 0) {
    ++sys_shim.maps;
    if (sys_shim.fail_map) {
      errno = ENOMEM;
      return MAP_FAILED;
    }
  }
  return reinterpret_cast<void*>(syscall(SYS_mmap, addr, n, prot, flags, fd, offset));
}
void* mmap64(void* addr, size_t n, int prot, int flags, int fd, off_t offset) {
  return mmap(addr, n, prot, flags, fd, offset);
}

}  // extern "C"
