// Root locks between processes: any number of readers or one writer per root
// directory. kevr_log.dat is the lock anchor (a shared record lock per reader,
// an exclusive one for the writer, who also appends an access-log line) and
// kevr_write.dat marks a writer's open. Locks are taken without waiting; the
// descriptor of a held lock is kept in fd_log by root number.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kevr_files.h"
#include "kevr_lock.h"
#include "../kevr_root_table.h"

namespace {

// The writer markers this process created, so that an unlock removes only its
// own and never one left by another writer.
struct Marker {
  int kevrnum;
  dev_t dev;
  ino_t ino;
};
std::vector<Marker> markers;

Marker* marker_of(int kevrnum) {
  for (Marker& m : markers)
    if (m.kevrnum == kevrnum) return &m;
  return nullptr;
}

void forget_marker(int kevrnum) {
  for (size_t i = 0; i < markers.size(); ++i)
    if (markers[i].kevrnum == kevrnum) {
      markers[i] = markers.back();
      markers.pop_back();
      return;
    }
}

bool valid_mode(const char* mode) {
  return mode != nullptr && (std::strcmp(mode, "rw") == 0 || std::strcmp(mode, "r") == 0);
}

// fd_log is indexed by the root number: refuse one outside the table.
bool valid_root(int kevrnum, const char* fname) {
  if (fd_log == nullptr) kevr_init();
  if (fd_log == nullptr || !kevr_root_in_table(kevrnum)) {
    kevr_errprintf(9999, 95, 101, 0, kevrnum, fname);
    return false;
  }
  return true;
}

bool whole_file_lock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  int rc;
  do {
    rc = ::fcntl(fd, F_SETLK, &fl);
  } while (rc < 0 && errno == EINTR);
  return rc == 0;
}

// Drops a lock taken by a kevr_lock_log that then failed: nothing of it stays.
void release_failed(int kevrnum, int fd) {
  whole_file_lock(fd, F_UNLCK);
  ::close(fd);
  fd_log[kevrnum] = -1;
}

struct Paths {
  char log[600];
  char marker[600];
  char config[600];
};

bool form_paths(const char* rootdir, Paths* p) {
  const int a = std::snprintf(p->log, sizeof p->log, "%s%s", rootdir, "kevr_log.dat");
  const int b = std::snprintf(p->marker, sizeof p->marker, "%s%s", rootdir, "kevr_write.dat");
  const int c = std::snprintf(p->config, sizeof p->config, "%s%s", rootdir, "kevr_config.bin");
  return a > 0 && size_t(a) < sizeof p->log && b > 0 && size_t(b) < sizeof p->marker && c > 0 &&
         size_t(c) < sizeof p->config;
}

int lock_writer(int kevrnum, const char* rootdir, const Paths& p, const char* line) {
  static const char* const fname = "kevr_lock_log";
  // Never through a symbolic link: the line is appended to this very file.
  const int fd = ::open(p.log, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, KEVR_FILE_MODE);
  if (fd < 0) {
    const int e = errno;
    kevr_errprintf(3641, 2007, 102, 0, p.log, e, fname);
    return -1;
  }
  if (!whole_file_lock(fd, F_WRLCK)) {
    const int e = errno;
    ::close(fd);
    kevr_errprintf(3642, 2003, 102, 0, rootdir, e);
    return -1;
  }
  const int len = int(std::strlen(line));
  if (kevr_file_write(fd, line, len) != len) {
    release_failed(kevrnum, fd);
    kevr_errprintf(3643, 2017, 101, 0, len, p.log, fname);
    return -1;
  }
  fd_log[kevrnum] = fd;

  const int mfd = kevr_file_open(p.marker, O_RDWR | O_CREAT | O_EXCL);
  if (mfd < 0) {
    const int e = errno;
    const bool exists = kevr_file_search(p.marker) == 0;
    release_failed(kevrnum, fd);
    if (exists) kevr_errprintf(3644, 2005, 101, 0, rootdir);
    else kevr_errprintf(3645, 2007, 102, 0, p.marker, e, fname);
    return -1;
  }
  struct stat st {};
  if (::fstat(mfd, &st) == 0) {
    forget_marker(kevrnum);
    markers.push_back({kevrnum, st.st_dev, st.st_ino});
  }
  ::close(mfd);
  return 0;
}

int lock_reader(int kevrnum, const char* rootdir, const Paths& p) {
  static const char* const fname = "kevr_lock_log";
  const int fd = ::open(p.log, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno != ENOENT) {
    const int e = errno;
    kevr_errprintf(3649, 2007, 102, 0, p.log, e, fname);
    return -1;
  }
  if (fd >= 0) {
    if (!whole_file_lock(fd, F_RDLCK)) {
      const int e = errno;
      ::close(fd);
      kevr_errprintf(3650, 2009, 101, 0, rootdir, e);
      return -1;
    }
    fd_log[kevrnum] = fd;
  }
  // The marker test must not block on whatever sits under its name.
  const int mfd = ::open(p.marker, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (mfd >= 0) {
    ::close(mfd);
    if (fd >= 0) release_failed(kevrnum, fd);
    kevr_errprintf(3652, 2005, 101, 0, rootdir);
    return -1;
  }
  if (errno == ENOENT) {
    errno = 0;
    return 0;
  }
  if (fd >= 0) release_failed(kevrnum, fd);
  kevr_errprintf(3651, 2005, 101, 0, rootdir);
  return -1;
}

// Releases the lock held for the root and closes its descriptor.
int release(int kevrnum, int loc_unlock, int loc_close) {
  static const char* const fname = "kevr_unlock";
  const int fd = fd_log[kevrnum];
  if (fd < 0) return 0;
  if (!whole_file_lock(fd, F_UNLCK)) {
    kevr_errprintf(loc_unlock, 2011, 103, 0, fname);
    return -1;
  }
  if (kevr_file_close(fd) < 0) {
    fd_log[kevrnum] = -1;
    kevr_errprintf(loc_close, 50, 103, 0, fname);
    return -1;
  }
  fd_log[kevrnum] = -1;
  return 0;
}

}  // namespace

int kevr_lock_log(int kevrnum, const char* rootdir, const char* mode) {
  static const char* const fname = "kevr_lock_log";
  if (rootdir == nullptr) {
    kevr_errprintf(3632, 85, 101, 0, fname);
    return -1;
  }
  if (!valid_mode(mode)) {
    kevr_errprintf(3633, 2001, 101, 0, mode != nullptr ? mode : "(null)", fname);
    return -1;
  }
  if (!valid_root(kevrnum, fname)) return -1;
  Paths p;
  if (!form_paths(rootdir, &p) || kevr_file_search(p.config) != 0) {
    kevr_errprintf(9999, 86, 101, 0, rootdir);
    return -1;
  }
  char line[2000];
  if (kevr_get_logging("open", line) < 0) {
    kevr_errprintf(3634, 50, 103, 0, fname);
    return -1;
  }
  if (std::strcmp(mode, "rw") == 0) return lock_writer(kevrnum, rootdir, p, line);
  return lock_reader(kevrnum, rootdir, p);
}

int kevr_unlock(int kevrnum, const char* rootdir, const char* mode) {
  static const char* const fname = "kevr_unlock";
  if (rootdir == nullptr) {
    kevr_errprintf(3653, 85, 101, 0, fname);
    return -1;
  }
  if (!valid_mode(mode)) {
    kevr_errprintf(3654, 2001, 101, 0, mode != nullptr ? mode : "(null)", fname);
    return -1;
  }
  if (!valid_root(kevrnum, fname)) return -1;
  if (std::strcmp(mode, "rw") == 0) {
    Paths p;
    const Marker* m = marker_of(kevrnum);
    struct stat st {};
    // Only the marker this process created for the root is removed.
    if (m != nullptr && form_paths(rootdir, &p) && ::lstat(p.marker, &st) == 0 &&
        st.st_dev == m->dev && st.st_ino == m->ino) {
      if (kevr_file_remove(p.marker) < 0) {
        kevr_errprintf(3655, 50, 103, 0, fname);
        return -1;
      }
    }
    forget_marker(kevrnum);
    return release(kevrnum, 3656, 3659);
  }
  return release(kevrnum, 3660, 3662);
}

void kevr_lock_reset_for_tests(void) { markers.clear(); }
