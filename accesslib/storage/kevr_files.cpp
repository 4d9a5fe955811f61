// File primitives: every call of the library into the file system goes through
// these, and each failure is reported where it happens (class 102 adds the
// system error text). Also the directory globals, the process stamp of log-file
// names, the access-log line and the current-time text.
#include "kevr_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "kevr_journal.h"
#include "kevr_report.h"
#include "kevr_storage.h"

char ovu_initdir[KEVR_DIR_SIZE];
char ovu_emsgdir[KEVR_DIR_SIZE];
char ovu_lmsgdir[KEVR_DIR_SIZE];
char ovu_rootdir[KEVR_DIR_SIZE];
char ovu_pathdir[KEVR_DIR_SIZE];
char ovu_elogdir[KEVR_DIR_SIZE];
char ovu_ulogdir[KEVR_DIR_SIZE];

namespace {

// Copies an environment value into a directory global with a closing "/". A value
// too long for the global is cut to leave room for the "/".
void set_dir(char* dir, const char* value) {
  size_t n = strnlen(value, KEVR_DIR_SIZE - 2);
  std::memcpy(dir, value, n);
  if (n == 0 || dir[n - 1] != '/') dir[n++] = '/';
  dir[n] = '\0';
}

}  // namespace

int kevr_file_open(const char* path, int flags) {
  // What the library opens to write is never reached through a symbolic link,
  // and no open may hang on a FIFO or a device under a file's name.
  const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
  int oflags = flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (writes ? O_NOFOLLOW : 0);
  int fd = -1;
  if (path == nullptr) {
    errno = EINVAL;
  } else if (kevr_journal_before_open(path, &oflags) == 0) {
    do {
      fd = ::open(path, oflags, KEVR_FILE_MODE);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    const char* p = path ? path : "(null)";
    if (writes && errno == ELOOP)
      kevr_errprintf(flags & O_CREAT ? 37 : 3626, 2022, 101, KEVR_DEST_DEFAULT, p, "kevr_file_open");
    else if (flags & O_CREAT)
      kevr_errprintf(37, 400, 102, KEVR_DEST_DEFAULT, p, "kevr_file_open");
    else
      kevr_errprintf(3626, 410, 102, KEVR_DEST_DEFAULT, p, "kevr_file_open");
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EPERM;
    kevr_errprintf(flags & O_CREAT ? 37 : 3626, 2021, 101, KEVR_DEST_DEFAULT, path, "kevr_file_open");
    return -1;
  }
  if (writes && kevr_journal_after_open(path, fd) != 0) {
    ::close(fd);
    errno = EMLINK;
    kevr_errprintf(flags & O_CREAT ? 37 : 3626, 2040, 101, KEVR_DEST_DEFAULT, path, "kevr_file_open");
    return -1;
  }
  return fd;
}

int kevr_file_close(int fd) {
  if (::close(fd) != 0 && errno != EINTR) {
    kevr_errprintf(26, 450, 102, KEVR_DEST_DEFAULT, "kevr_file_close");
    return -1;
  }
  return 0;
}

int kevr_file_read(int fd, void* buf, int count) {
  auto* p = static_cast<char*>(buf);
  int done = 0;
  if (buf != nullptr) {
    while (done < count) {
      ssize_t r = ::read(fd, p + done, static_cast<size_t>(count - done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<int>(r);
    }
  }
  if (count <= 0 || done != count) {
    // Nothing read, the end of the file before count bytes, or a read error.
    kevr_errprintf(36, 420, 102, KEVR_DEST_DEFAULT, "kevr_file_read");
    return -1;
  }
  return done;
}

int kevr_file_pread(int fd, void* buf, int count, int offset) {
  return kevr_file_pread_more(fd, buf, count, nullptr, 0, offset) < 0 ? -1 : count;
}

int kevr_file_pread_more(int fd, void* buf, int count, void* next, int more, int offset) {
  auto* p = static_cast<char*>(buf);
  auto* q = static_cast<char*>(next);
  if (next == nullptr || more < 0) more = 0;
  int64_t done = 0;
  const int64_t total = int64_t(count) + more;
  if (buf != nullptr && count > 0 && offset >= 0) {
    while (done < total) {
      // What is still wanted of the two destinations, in one positioned read.
      struct iovec iov[2];
      int n = 0;
      if (done < count) iov[n++] = {p + done, size_t(count - done)};
      const int64_t in_next = done < count ? 0 : done - count;
      if (more > in_next) iov[n++] = {q + in_next, size_t(more - in_next)};
      const off_t at = off_t(offset) + off_t(done);
      const ssize_t r = n == 1 ? ::pread(fd, iov[0].iov_base, iov[0].iov_len, at) : ::preadv(fd, iov, n, at);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += r;
    }
  }
  if (count <= 0 || done < count) {
    // Nothing read, the end of the file before count bytes, or a read error.
    kevr_errprintf(36, 420, 102, KEVR_DEST_DEFAULT, "kevr_file_pread");
    return -1;
  }
  return int(done - count);
}

const void* kevr_file_map(int fd, int length) {
  if (fd < 0 || length <= 0) return nullptr;
  // A refusal is no failure of the caller's: the error number of the last
  // failure stays what the caller's messages show.
  const int saved = errno;
  void* p = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, 0);
  if (p != MAP_FAILED) return p;
  errno = saved;
  return nullptr;
}

void kevr_file_unmap(const void* map, int length) {
  if (map != nullptr && length > 0) ::munmap(const_cast<void*>(map), size_t(length));
}

int kevr_file_write(int fd, const void* data, int count) {
  const auto* p = static_cast<const char*>(data);
  int done = 0;
  // A write session journals what the write overwrites before it is made.
  if (data != nullptr && count > 0 && kevr_journal_before_write(fd, count) < 0) {
    kevr_errprintf(46, 430, 102, KEVR_DEST_DEFAULT, "kevr_file_write");
    return -1;
  }
  if (data != nullptr) {
    while (done < count) {
      ssize_t r = ::write(fd, p + done, static_cast<size_t>(count - done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<int>(r);
    }
  }
  if (count <= 0 || done != count) {
    if (data != nullptr && count > 0) kevr_journal_write_failed(fd);
    kevr_errprintf(46, 430, 102, KEVR_DEST_DEFAULT, "kevr_file_write");
    return -1;
  }
  return done;
}

int kevr_file_lseek(int fd, int offset, int whence) {
  off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (r > static_cast<off_t>(INT32_MAX)) {
    // Offsets of the library are 32-bit; a larger one cannot be handed back.
    errno = EOVERFLOW;
    r = -1;
  }
  if (r < 0) {
    kevr_errprintf(30, 440, 102, KEVR_DEST_DEFAULT, "kevr_file_lseek");
    return -1;
  }
  return static_cast<int>(r);
}

FILE* kevr_file_fopen(const char* path, const char* mode) {
  FILE* fp = nullptr;
  if (path != nullptr && mode != nullptr) {
    // The stream is not inherited by programs the host starts.
    char m[16];
    size_t n = strnlen(mode, sizeof m - 2);
    std::memcpy(m, mode, n);
    m[n++] = 'e';
    m[n] = '\0';
    fp = std::fopen(path, m);
  } else {
    errno = EINVAL;
  }
  if (fp == nullptr) {
    kevr_errprintf(3613, 410, 102, KEVR_DEST_DEFAULT, path ? path : "(null)", "kevr_file_fopen");
    return nullptr;
  }
  return fp;
}

FILE* kevr_file_open_log(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, KEVR_FILE_MODE);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  FILE* fp = ::fdopen(fd, "a");
  if (fp == nullptr) {
    int e = errno;
    ::close(fd);
    errno = e;
  }
  return fp;
}

int kevr_file_remove(const char* path) {
  // In a write session the original of a file is moved aside instead, to be
  // put back by a rollback.
  bool handled = false;
  const int journaled = path != nullptr ? kevr_journal_remove(path, &handled) : 0;
  if (journaled == 0 && handled) return 0;
  if (path == nullptr || journaled != 0 || std::remove(path) != 0) {
    kevr_errprintf(38, 470, 102, KEVR_DEST_DEFAULT, path ? path : "(null)", "kevr_file_remove");
    return -1;
  }
  return 0;
}

int kevr_file_rename(const char* oldpath, const char* newpath) {
  if (oldpath == nullptr || newpath == nullptr || kevr_journal_before_rename(oldpath, newpath) != 0 ||
      std::rename(oldpath, newpath) != 0) {
    kevr_errprintf(40, 460, 102, KEVR_DEST_DEFAULT, oldpath ? oldpath : "(null)",
                   newpath ? newpath : "(null)", "kevr_file_rename");
    return -1;
  }
  return 0;
}

int kevr_file_search(const char* path) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return -1;
  return 0;
}

int kevr_file_append(const char* target, const char* source) {
  FILE* out = target ? std::fopen(target, "r+e") : nullptr;
  if (out == nullptr) {
    kevr_errprintf(20, 140, 102, KEVR_DEST_DEFAULT, target ? target : "(null)", "kevr_file_append");
    return -1;
  }
  FILE* in = source ? std::fopen(source, "re") : nullptr;
  if (in == nullptr) {
    kevr_errprintf(22, 140, 102, KEVR_DEST_DEFAULT, source ? source : "(null)", "kevr_file_append");
    std::fclose(out);
    return -1;
  }
  if (std::fseek(out, 0, SEEK_END) != 0) {
    kevr_errprintf(24, 1111, 102, KEVR_DEST_DEFAULT, "kevr_file_append");
    std::fclose(in);
    std::fclose(out);
    return -1;
  }
  // Copied in blocks, so every byte arrives, NULs and over-long lines included.
  char block[65536];
  bool failed = false;
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
    if (std::fwrite(block, 1, n, out) != n) {
      failed = true;
      break;
    }
  }
  if (std::ferror(in)) failed = true;
  std::fclose(in);
  if (std::fclose(out) != 0) failed = true;
  if (failed) {
    kevr_errprintf(25, 430, 102, KEVR_DEST_DEFAULT, "kevr_file_append");
    return -1;
  }
  return 0;
}

char* kevr_file_stamp(void) {
  char* s = static_cast<char*>(std::malloc(KEVR_STAMP_SIZE));
  if (s == nullptr) {
    kevr_errprintf(42, 75, 102, KEVR_DEST_DEFAULT, KEVR_STAMP_SIZE, "a random file name");
    return nullptr;
  }
  time_t now = std::time(nullptr);
  if (now == static_cast<time_t>(-1)) {
    std::free(s);
    kevr_errprintf(44, 1108, 102, KEVR_DEST_DEFAULT, "kevr_file_stamp");
    return nullptr;
  }
  std::snprintf(s, KEVR_STAMP_SIZE, "%d_%ld", static_cast<int>(::getpid()), static_cast<long>(now));
  return s;
}

int kevr_file_write_pre(int fd, const void* data, int count, int objtype, int elemsize,
                        int rootmode) {
  // A failed write is reported by the root mode (3629 mode 8, 3631 any other),
  // whichever of the two needs a conversion on this host.
  const int write_loc = rootmode == KEVR_ROOT_WX ? 3629 : 3631;
  if (!kevr_rev_for_mode(rootmode)) {
    // Host order is file order: written as it is.
    int n = kevr_file_write(fd, data, count);
    if (n < 0) {
      kevr_errprintf(write_loc, 50, 103, KEVR_DEST_DEFAULT, "kevr_file_write_pre");
      return -1;
    }
    return n;
  }
  if (elemsize <= 0) {
    errno = EINVAL;
    kevr_errprintf(3628, 50, 102, KEVR_DEST_DEFAULT, "kevr_file_write_pre");
    return -1;
  }
  if (count <= 0 || data == nullptr) {
    // Nothing to convert; the writer reports the empty write.
    int n = kevr_file_write(fd, data, count);
    if (n < 0) kevr_errprintf(write_loc, 50, 103, KEVR_DEST_DEFAULT, "kevr_file_write_pre");
    return n < 0 ? -1 : n;
  }
  void* copy = std::malloc(static_cast<size_t>(count));
  if (copy == nullptr) {
    kevr_errprintf(3627, 70, 102, KEVR_DEST_DEFAULT, "temporary file buffer space", "kevr_file_write_pre");
    return -1;
  }
  std::memcpy(copy, data, static_cast<size_t>(count));
  if (kevr_dump_rev_array(copy, objtype, count / elemsize, elemsize) != 0) {
    kevr_errprintf(3628, 50, 102, KEVR_DEST_DEFAULT, "kevr_file_write_pre");
    std::free(copy);
    return -1;
  }
  int n = kevr_file_write(fd, copy, count);
  std::free(copy);
  if (n < 0) {
    kevr_errprintf(write_loc, 50, 103, KEVR_DEST_DEFAULT, "kevr_file_write_pre");
    return -1;
  }
  return n;
}

int kevr_file_getenv(void) {
  if (ovu_initdir[0] == '\0') {
    const char* v = std::getenv("KEVR_LIB");
    if (v == nullptr) {
      // A line of its own: kevr_init's line follows on the same stream.
      std::fputs("Unable to find error message directory, check environment variable KEVR_LIB\n", stderr);
      return -1;
    }
    set_dir(ovu_initdir, v);
    std::memcpy(ovu_emsgdir, ovu_initdir, KEVR_DIR_SIZE);
    std::memcpy(ovu_lmsgdir, ovu_initdir, KEVR_DIR_SIZE);
  }
  if (ovu_pathdir[0] == '\0') {
    const char* v = std::getenv("KEVR_ENV_ROOT");
    if (v == nullptr) {
      kevr_errprintf(3620, 99, 102, KEVR_DEST_DEFAULT, "KEVR_ENV_ROOT");
      return -1;
    }
    set_dir(ovu_pathdir, v);
    std::memcpy(ovu_rootdir, ovu_pathdir, KEVR_DIR_SIZE);
  }
  if (ovu_elogdir[0] == '\0') {
    const char* v = std::getenv("KEVR_ENV_ELOG");
    if (v == nullptr) {
      kevr_errprintf(3623, 99, 102, KEVR_DEST_DEFAULT, "kevr_file_getenv");
      return -1;
    }
    set_dir(ovu_elogdir, v);
  }
  if (ovu_ulogdir[0] == '\0') {
    const char* v = std::getenv("KEVR_ENV_ULOG");
    if (v == nullptr) {
      kevr_errprintf(3624, 99, 102, KEVR_DEST_DEFAULT, "kevr_file_getenv");
      return -1;
    }
    set_dir(ovu_ulogdir, v);
  }
  return 0;
}

namespace {
// The calendar text of a local time, "Www Mmm dd hh:mm:ss yyyy\n", built without
// the locale so that it always has the same shape.
void calendar_text(char* out, size_t size, const struct tm& t) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* d = (t.tm_wday >= 0 && t.tm_wday < 7) ? days[t.tm_wday] : "???";
  const char* m = (t.tm_mon >= 0 && t.tm_mon < 12) ? months[t.tm_mon] : "???";
  std::snprintf(out, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", d, m, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec, t.tm_year + 1900);
}
}  // namespace

char* kevr_time_now(void) {
  static char text[64];
  time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  calendar_text(text, sizeof text, t);
  return text;
}

int kevr_get_logging(const char* action, char* out) {
  if (out == nullptr) return -1;
  // A deep working directory is no reason to refuse a root: the line keeps its
  // first 255 characters.
  char cwd[PATH_MAX + 1];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    kevr_errprintf(3665, 2020, 103, KEVR_DEST_DEFAULT, "kevr_get_logging");
    return -1;
  }
  char when[64];
  time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  calendar_text(when, sizeof when, t);
  when[strcspn(when, "\n")] = '\0';
  char login[50] = "";
  if (::getlogin_r(login, sizeof login) != 0) login[0] = '\0';
  std::snprintf(out, 2000, "%.200s|%s|%s %s|%.255s|%s\n", action ? action : "", when, "", "", cwd, login);
  return 0;
}

int kevr_free(void* p) {
  std::free(p);
  return 0;
}

void** kevr_conv_pointsize(int count, void** arr) {
  if (arr == nullptr || count < 0) {
    kevr_errprintf(7024, 50, 103, KEVR_DEST_DEFAULT, "kevr_conv_pointersize");
    return nullptr;
  }
  size_t n = count > 0 ? static_cast<size_t>(count) : 1;
  auto** copy = static_cast<void**>(std::malloc(n * sizeof(void*)));
  if (copy == nullptr) {
    kevr_errprintf(7025, 50, 103, KEVR_DEST_DEFAULT, "kevr_conv_pointersize");
    return nullptr;
  }
  if (count > 0) std::memcpy(copy, arr, static_cast<size_t>(count) * sizeof(void*));
  return copy;
}

void kevr_files_reset_for_tests(void) {
  for (char* d : {ovu_initdir, ovu_emsgdir, ovu_lmsgdir, ovu_rootdir, ovu_pathdir, ovu_elogdir, ovu_ulogdir})
    d[0] = '\0';
}
