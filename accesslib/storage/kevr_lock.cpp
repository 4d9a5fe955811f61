// Root locks between processes: any number of readers or one writer per root
// directory. kevr_log.dat is the lock anchor (a shared record lock per reader,
// an exclusive one for the writer, who also appends an access-log line) and
// kevr_write.dat marks a writer's open: it holds the writer's process id and
// the writer holds an exclusive record lock on it, so a marker whose lock is
// free is known to be stale. Locks are taken without waiting; the descriptor
// of a held lock is kept in fd_log by root number.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kevr_files.h"
#include "kevr_journal.h"
#include "kevr_lock.h"
#include "../kevr_root_table.h"
#include "kevr_report.h"

namespace {

// The writer markers this process holds: each carries the process id and is
// held with an fcntl lock while the writer has the root open, so that another
// process tells a live writer from one that died without unlocking.
struct Marker {
  int kevrnum;
  int fd;
  dev_t dev;
  ino_t ino;
};
std::vector<Marker> markers;

// The second descriptor of a reader's lock anchor, open for writing, through
// which the reader took the writer's lock for a while (kevr_lock_upgrade).
// It stays open until the unlock: closing any descriptor of the anchor would
// drop every lock the process holds on it.
struct Upgrade {
  int kevrnum;
  int fd;
};
std::vector<Upgrade> upgrades;

int upgrade_fd(int kevrnum) {
  for (const Upgrade& u : upgrades)
    if (u.kevrnum == kevrnum) return u.fd;
  return -1;
}

void forget_upgrade(int kevrnum) {
  for (size_t i = 0; i < upgrades.size(); ++i)
    if (upgrades[i].kevrnum == kevrnum) {
      ::close(upgrades[i].fd);
      upgrades[i] = upgrades.back();
      upgrades.pop_back();
      return;
    }
}

Marker* marker_of(int kevrnum) {
  for (Marker& m : markers)
    if (m.kevrnum == kevrnum) return &m;
  return nullptr;
}

void forget_marker(int kevrnum) {
  for (size_t i = 0; i < markers.size(); ++i)
    if (markers[i].kevrnum == kevrnum) {
      if (markers[i].fd >= 0) ::close(markers[i].fd);
      markers[i] = markers.back();
      markers.pop_back();
      return;
    }
}

// True when the file under this name is a marker this process holds (for any
// root number). Asked before the file is opened: closing a descriptor of it
// would drop the process's own lock.
bool own_marker(const char* path) {
  struct stat st {};
  if (::lstat(path, &st) != 0) return false;
  for (const Marker& m : markers)
    if (m.dev == st.st_dev && m.ino == st.st_ino) return true;
  return false;
}

bool valid_mode(const char* mode) {
  return mode != nullptr && (std::strcmp(mode, "rw") == 0 || std::strcmp(mode, "r") == 0);
}

// fd_log is indexed by the root number: refuse one outside the table.
bool valid_root(int kevrnum, const char* fname) {
  if (fd_log == nullptr) kevr_init_first();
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

// True when another process holds a lock on the file that a lock of this
// type would meet.
bool locked_elsewhere(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Lock and marker files are opened without waiting (a FIFO under the name
// must not hang the open), never through a symbolic link, and must be
// regular files: -1 with errno EPERM for anything else.
int open_lock_file(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, KEVR_FILE_MODE);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// The process id a marker carries (decimal text); 0 when it carries none.
int marker_pid(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  return std::atoi(text);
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

// A marker whose lock nobody holds was left by a writer that died: reported
// with its process id and removed.
void drop_stale(const char* path, int fd, const char* rootdir, const char* fname) {
  kevr_errprintf(3657, 2023, 11, 0, marker_pid(fd), rootdir, fname);
  ::unlink(path);
}

// Creates this writer's marker; -1 with errno EEXIST when a live writer holds
// one, any other errno for other failures.
int make_marker(int kevrnum, const Paths& p, const char* rootdir, const char* fname) {
  int mfd = open_lock_file(p.marker, O_RDWR | O_CREAT | O_EXCL);
  if (mfd < 0 && errno == EEXIST) {
    if (own_marker(p.marker)) return -1;
    const int old = open_lock_file(p.marker, O_RDWR);
    if (old < 0) {
      if (errno == ENOENT) errno = EEXIST;  // gone already; treated as held
      return -1;
    }
    if (!whole_file_lock(old, F_WRLCK)) {
      ::close(old);
      errno = EEXIST;
      return -1;
    }
    drop_stale(p.marker, old, rootdir, fname);
    ::close(old);
    mfd = open_lock_file(p.marker, O_RDWR | O_CREAT | O_EXCL);
  }
  if (mfd < 0) return -1;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%d\n", int(::getpid()));
  struct stat st {};
  if (!whole_file_lock(mfd, F_WRLCK) || ::fstat(mfd, &st) != 0 || ::write(mfd, text, size_t(n)) != n) {
    const int e = errno;
    ::unlink(p.marker);
    ::close(mfd);
    errno = e != 0 && e != EEXIST ? e : EIO;
    return -1;
  }
  forget_marker(kevrnum);
  markers.push_back({kevrnum, mfd, st.st_dev, st.st_ino});
  return 0;
}

// The lock anchor opened (made when missing) and locked for a writer: the
// descriptor, or -1 after a report naming fname. Never through a symbolic
// link, nor through a second name of the file, which may lie outside the
// root: the writer appends to this very file.
int lock_anchor_for_writer(const Paths& p, const char* rootdir, int flags, const char* fname) {
  const int fd = open_lock_file(p.log, O_RDWR | O_CREAT | flags);
  if (fd < 0) {
    const int e = errno;
    if (e == EPERM) kevr_errprintf(3641, 2021, 101, 0, p.log, fname);
    else kevr_errprintf(3641, 2007, 102, 0, p.log, e, fname);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_nlink > 1) {
    ::close(fd);
    kevr_errprintf(3641, 2040, 101, 0, p.log, fname);
    return -1;
  }
  if (!whole_file_lock(fd, F_WRLCK)) {
    const int e = errno;
    ::close(fd);
    kevr_errprintf(3642, 2003, 102, 0, rootdir, e);
    return -1;
  }
  return fd;
}

int lock_writer(int kevrnum, const char* rootdir, const Paths& p, const char* line) {
  static const char* const fname = "kevr_lock_log";
  const int fd = lock_anchor_for_writer(p, rootdir, O_APPEND, fname);
  if (fd < 0) return -1;
  const int len = int(std::strlen(line));
  if (kevr_file_write(fd, line, len) != len) {
    release_failed(kevrnum, fd);
    kevr_errprintf(3643, 2017, 101, 0, len, p.log, fname);
    return -1;
  }
  fd_log[kevrnum] = fd;

  if (make_marker(kevrnum, p, rootdir, fname) < 0) {
    const int e = errno;
    release_failed(kevrnum, fd);
    if (e == EEXIST) kevr_errprintf(3644, 2005, 101, 0, rootdir);
    else if (e == EPERM) kevr_errprintf(3645, 2021, 101, 0, p.marker, fname);
    else kevr_errprintf(3645, 2007, 102, 0, p.marker, e, fname);
    return -1;
  }
  return 0;
}

int lock_reader(int kevrnum, const char* rootdir, const Paths& p) {
  static const char* const fname = "kevr_lock_log";
  const int fd = open_lock_file(p.log, O_RDONLY);
  if (fd < 0 && errno != ENOENT) {
    const int e = errno;
    if (e == EPERM) kevr_errprintf(3649, 2021, 101, 0, p.log, fname);
    else kevr_errprintf(3649, 2007, 102, 0, p.log, e, fname);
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
  auto refuse = [&](int loc) {
    if (fd >= 0) release_failed(kevrnum, fd);
    kevr_errprintf(loc, 2005, 101, 0, rootdir);
    return -1;
  };
  if (own_marker(p.marker)) return refuse(3652);
  const int mfd = open_lock_file(p.marker, O_RDONLY);
  if (mfd < 0) {
    if (errno == ENOENT) {
      errno = 0;
      return 0;
    }
    return refuse(3651);
  }
  if (locked_elsewhere(mfd, F_RDLCK)) {
    ::close(mfd);
    return refuse(3652);
  }
  drop_stale(p.marker, mfd, rootdir, fname);
  ::close(mfd);
  errno = 0;
  return 0;
}

// Releases the lock held for the root and closes its descriptor.
int release(int kevrnum, int loc_unlock, int loc_close) {
  static const char* const fname = "kevr_unlock";
  const int fd = fd_log[kevrnum];
  if (fd < 0) return 0;
  // The anchor's second descriptor goes with the lock.
  struct Closer {
    int k;
    ~Closer() { forget_upgrade(k); }
  } closer{kevrnum};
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

int kevr_lock_upgrade(int kevrnum, const char* rootdir) {
  if (rootdir == nullptr || !valid_root(kevrnum, "kevr_lock_upgrade")) return -1;
  const int fd = fd_log[kevrnum];
  if (fd < 0) return 0;  // no anchor: no process locks the root
  int wfd = upgrade_fd(kevrnum);
  if (wfd < 0) {
    Paths p;
    struct stat a {}, b {};
    if (!form_paths(rootdir, &p) || (wfd = open_lock_file(p.log, O_RDWR)) < 0) return -1;
    upgrades.push_back({kevrnum, wfd});
    if (::fstat(fd, &a) != 0 || ::fstat(wfd, &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) return -1;
  }
  return whole_file_lock(wfd, F_WRLCK) ? 0 : -1;
}

int kevr_lock_downgrade(int kevrnum, const char* rootdir) {
  if (!valid_root(kevrnum, "kevr_lock_downgrade")) return -1;
  const int fd = fd_log[kevrnum];
  if (fd < 0) return 0;
  if (!whole_file_lock(fd, F_RDLCK)) {
    kevr_errprintf(3650, 2009, 101, 0, rootdir != nullptr ? rootdir : "", errno);
    return -1;
  }
  return 0;
}

int kevr_lock_root_exclusive(const char* rootdir, bool* made) {
  static const char* const fname = "kevr_lock_root_exclusive";
  *made = false;
  Paths p;
  if (rootdir == nullptr || !form_paths(rootdir, &p) || kevr_file_search(p.config) != 0) {
    kevr_errprintf(9999, 86, 101, 0, rootdir != nullptr ? rootdir : "(null)");
    return -1;
  }
  // Made when missing, so that a reader arriving meanwhile finds it locked.
  const bool missing = kevr_file_search(p.log) != 0;
  const int fd = lock_anchor_for_writer(p, rootdir, 0, fname);
  if (fd < 0) return -1;
  *made = missing;
  // A writer that locks nothing still holds its journal.
  if (kevr_journal_check_read(rootdir) < 0) {
    kevr_lock_root_release(fd, rootdir, *made);
    *made = false;
    return -1;
  }
  return fd;
}

void kevr_lock_root_release(int handle, const char* rootdir, bool remove) {
  if (handle < 0) return;
  Paths p;
  if (remove && rootdir != nullptr && form_paths(rootdir, &p)) ::unlink(p.log);
  whole_file_lock(handle, F_UNLCK);
  ::close(handle);
}

void kevr_lock_reset_for_tests(void) {
  for (const Upgrade& u : upgrades) ::close(u.fd);
  upgrades.clear();
  for (const Marker& m : markers)
    if (m.fd >= 0) ::close(m.fd);
  markers.clear();
}
