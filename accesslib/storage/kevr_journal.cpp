// Rollback journal of the write sessions of roots (see kevr_journal.h for the
// protocol and the file layout). The file primitives call the hooks below
// before every change they make; the root opener and closer begin and end the
// sessions.
//
// Which file a write goes to is decided by its inode, not its descriptor: a
// session knows every inode of its directory that it opened for writing, as
// the original file of a name (changes are journaled), a file it made itself
// (nothing to journal: a rollback removes it or puts the original back) or an
// original that was moved aside (no write may reach it: it is what a rollback
// puts back).
#include "kevr_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../kevr_common.h"
#include "kevr_endian.h"
#include "kevr_files.h"
#include "kevr_report.h"

namespace {

constexpr int kPage = 4096;                 // granularity of saved original bytes
constexpr int kHeaderSize = 16;
constexpr int kHeadSize = 20;
constexpr int kSumSize = 4;
constexpr int kMaxName = 255;
constexpr unsigned char kMagic[8] = {'K', 'E', 'V', 'R', 'J', 'R', 'N', '1'};

constexpr unsigned char kOrigSize = 'O';
constexpr unsigned char kOrigBytes = 'P';
constexpr unsigned char kAbsent = 'N';
constexpr unsigned char kMoved = 'M';
constexpr unsigned char kCommit = 'C';

const char* const kFn = "kevr_journal";

using InodeKey = std::pair<dev_t, ino_t>;

enum class Role { Original, Made, Aside };

struct Node {
  std::string name;
  Role role;
};

// What the session did with one name of its directory.
struct NameState {
  bool decided = false;  // an 'N' or 'M' record was made: what the name holds now is the session's own
  bool sized = false;    // the 'O' record of the original file was made
  int origsize = 0;
  std::vector<uint64_t> saved;  // pages of the original whose bytes are journaled
};

struct Session {
  int kevrnum = -1;
  std::string dir;  // the root directory text, "" or ending in "/"
  std::string jpath;
  int jfd = -1;
  dev_t jdev = 0;
  ino_t jino = 0;
  int jend = 0;           // bytes of the journal written so far
  bool unsynced = false;  // records not yet synced
  bool failed = false;    // a change failed or was refused: the session can only roll back
  bool broken = false;    // the journal takes no more records: every change is refused
  int aside_seq = 0;
  std::map<std::string, NameState> names;
  std::map<InodeKey, Node> nodes;
  std::set<std::string> changed;  // names whose content changed, synced at the commit
};

std::vector<std::unique_ptr<Session>> sessions;
KEVR_JOURNAL_FAULT_HOOK fault_hook = nullptr;
int step_count = 0;

// Every step that changes a file passes here, so that tests can fail it.
bool step_ok() {
  ++step_count;
  if (fault_hook != nullptr) {
    const int e = fault_hook(step_count);
    if (e != 0) {
      errno = e;
      return false;
    }
  }
  return true;
}

uint32_t fnv1a(uint32_t h, const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}
constexpr uint32_t kFnvBasis = 2166136261u;

bool plain_name(const std::string& n) {
  return !n.empty() && n.size() <= size_t(kMaxName) && n.find('/') == std::string::npos &&
         n.find('\0') == std::string::npos && n != "." && n != "..";
}

// Names the journal never touches: its own and the lock files.
bool reserved_name(const char* n) {
  return std::strcmp(n, KEVR_JOURNAL_FILE) == 0 || std::strcmp(n, "kevr_log.dat") == 0 ||
         std::strcmp(n, "kevr_write.dat") == 0;
}

std::string dir_or_dot(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

int retry_open(const char* path, int flags, mode_t mode = KEVR_FILE_MODE) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool pwrite_all(int fd, const void* data, size_t n, off_t off) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= size_t(w);
    off += w;
  }
  return true;
}

bool pread_all(int fd, void* data, size_t n, off_t off) {
  auto* p = static_cast<unsigned char*>(data);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    p += r;
    n -= size_t(r);
    off += r;
  }
  return true;
}

bool sync_dir(const std::string& dir) {
  if (!step_ok()) return false;
  const int fd = retry_open(dir_or_dot(dir).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  const int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

bool lock_whole(int fd, short type, int cmd = F_SETLK, struct flock* out = nullptr) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  int rc;
  do {
    rc = ::fcntl(fd, cmd, &fl);
  } while (rc < 0 && errno == EINTR);
  if (out != nullptr) *out = fl;
  return rc == 0;
}

Session* session_of_root(int kevrnum) {
  for (auto& s : sessions)
    if (s->kevrnum == kevrnum) return s.get();
  return nullptr;
}

// The session whose directory holds `path` directly, and the file's plain
// name; null for any other path.
Session* session_of(const char* path, std::string* name) {
  if (sessions.empty() || path == nullptr) return nullptr;
  for (auto& s : sessions) {
    const size_t n = s->dir.size();
    if (std::strncmp(path, s->dir.c_str(), n) != 0) continue;
    const char* rest = path + n;
    if (*rest == '\0' || std::strchr(rest, '/') != nullptr || reserved_name(rest)) continue;
    *name = rest;
    return s.get();
  }
  return nullptr;
}

// The session and node of an inode; null when no session knows it.
Session* session_of_inode(const struct stat& st, Node** node) {
  for (auto& s : sessions) {
    auto it = s->nodes.find({st.st_dev, st.st_ino});
    if (it != s->nodes.end()) {
      *node = &it->second;
      return s.get();
    }
  }
  return nullptr;
}

void report_io(Session& s, int loc, const char* what, const std::string& name) {
  const int e = errno;
  kevr_errprintf(loc, 2024, 102, 0, what, name.c_str(), s.dir.c_str(), kFn);
  errno = e;
}

// Refuses a change of a session whose journal can take no record.
bool usable(Session& s) {
  if (!s.broken) return true;
  s.failed = true;
  errno = EIO;
  return false;
}

// Appends one record; a failure leaves the journal unable to take more, so
// that no change follows that it does not protect.
bool append(Session& s, unsigned char kind, const std::string& name, int32_t a, int32_t b,
            const void* payload, int paylen) {
  if (!usable(s)) return false;
  std::vector<unsigned char> rec(size_t(kHeadSize) + name.size() + size_t(paylen) + kSumSize);
  unsigned char* p = rec.data();
  p[0] = kind;
  kevr_be::store_i32(p + 4, int32_t(name.size()));
  kevr_be::store_i32(p + 8, a);
  kevr_be::store_i32(p + 12, b);
  kevr_be::store_i32(p + 16, paylen);
  std::memcpy(p + kHeadSize, name.data(), name.size());
  if (paylen > 0) std::memcpy(p + kHeadSize + name.size(), payload, size_t(paylen));
  const size_t body = rec.size() - kSumSize;
  kevr_be::store_u32(p + body, fnv1a(kFnvBasis, p, body));
  if (int64_t(s.jend) + int64_t(rec.size()) > INT_MAX || !step_ok() ||
      !pwrite_all(s.jfd, rec.data(), rec.size(), s.jend)) {
    if (errno == 0) errno = EFBIG;
    report_io(s, 3740, "writing the journal", s.jpath);
    s.broken = s.failed = true;
    return false;
  }
  s.jend += int(rec.size());
  s.unsynced = true;
  return true;
}

// Makes the records durable before the change they protect.
bool sync_journal(Session& s) {
  if (!usable(s)) return false;
  if (!s.unsynced) return true;
  if (!step_ok() || ::fdatasync(s.jfd) != 0) {
    report_io(s, 3741, "syncing the journal", s.jpath);
    s.broken = s.failed = true;
    return false;
  }
  s.unsynced = false;
  return true;
}

bool note_absent(Session& s, const std::string& name, NameState& ns) {
  if (ns.decided || ns.sized) return true;
  if (!append(s, kAbsent, name, 0, 0, nullptr, 0)) return false;
  ns.decided = true;
  return true;
}

// Moves the original of `name` aside, to be put back by a rollback and removed
// after the commit. With keep_name the original gets its second name by a
// hard link and keeps its own until a rename replaces it, so that the file is
// never missing (a root without kevr_config.bin is no root to roll back).
bool move_aside(Session& s, const std::string& name, NameState& ns, bool keep_name = false) {
  const std::string path = s.dir + name;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  std::string aside;
  for (;;) {
    aside = "kevr_journal_" + std::to_string(s.aside_seq++) + ".old";
    struct stat a {};
    if (::lstat((s.dir + aside).c_str(), &a) != 0 && errno == ENOENT) break;
    if (s.aside_seq > 1000000) {
      errno = EEXIST;
      return false;
    }
  }
  if (!append(s, kMoved, name, 0, 0, aside.data(), int(aside.size())) || !sync_journal(s)) return false;
  const std::string apath = s.dir + aside;
  bool linked = false;
  if (keep_name) {
    if (!step_ok()) {
      report_io(s, 3742, "moving aside", name);
      s.failed = true;
      return false;
    }
    linked = ::link(path.c_str(), apath.c_str()) == 0;
    // Without hard links on the file system the file is renamed instead.
    if (!linked && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) {
      report_io(s, 3742, "moving aside", name);
      s.failed = true;
      return false;
    }
  }
  if (!linked && (!step_ok() || ::rename(path.c_str(), apath.c_str()) != 0)) {
    report_io(s, 3742, "moving aside", name);
    s.failed = true;
    return false;
  }
  ns.decided = true;
  s.nodes[{st.st_dev, st.st_ino}] = Node{name, Role::Aside};
  return true;
}

// Journals the original bytes of [off, off + count) that the original file
// of `name` still has, page by page, once each.
bool save_original(Session& s, const std::string& name, NameState& ns, int fd, int64_t off, int count) {
  if (!ns.sized) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if (st.st_size > INT_MAX) {
      errno = EFBIG;
      return false;
    }
    if (!append(s, kOrigSize, name, int32_t(st.st_size), 0, nullptr, 0)) return false;
    ns.sized = true;
    ns.origsize = int(st.st_size);
    ns.saved.assign(size_t(ns.origsize / kPage / 64 + 1), 0);
  }
  const int64_t end = std::min<int64_t>(off + count, ns.origsize);
  if (off < 0 || off >= end) return true;
  auto is_saved = [&](int64_t p) { return (ns.saved[size_t(p / 64)] >> (p % 64)) & 1u; };
  std::vector<unsigned char> bytes;
  for (int64_t p = off / kPage; p * kPage < end;) {
    if (is_saved(p)) {
      ++p;
      continue;
    }
    // A run of pages not saved yet goes into one record.
    int64_t q = p;
    while (q * kPage < end && !is_saved(q)) ++q;
    const int64_t from = p * kPage;
    const int64_t to = std::min<int64_t>(q * kPage, ns.origsize);
    bytes.resize(size_t(to - from));
    if (!pread_all(fd, bytes.data(), bytes.size(), from)) return false;
    if (!append(s, kOrigBytes, name, int32_t(from), 0, bytes.data(), int(bytes.size()))) return false;
    for (int64_t k = p; k < q; ++k) ns.saved[size_t(k / 64)] |= uint64_t(1) << (k % 64);
    p = q;
  }
  return true;
}

// ---- Reading a journal back ---------------------------------------------------

struct Record {
  unsigned char kind;
  std::string name;
  int32_t a;
  std::string aside;  // 'M'
  int64_t payload;    // offset of the payload in the journal ('P')
  int paylen;
};

// The records of the journal on fd that check, in file order; the writer's
// process id into *pid. False (errno set) when the file is no journal.
bool read_records(int fd, std::vector<Record>* out, int* pid, bool* empty) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *empty = st.st_size < kHeaderSize;
  *pid = 0;
  if (*empty) return true;  // died before the header: nothing was changed
  unsigned char head[kHeaderSize];
  if (!pread_all(fd, head, kHeaderSize, 0)) return false;
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0) {
    errno = EINVAL;
    return false;
  }
  *pid = kevr_be::load_i32(head + 8);
  const int64_t size = st.st_size;
  std::vector<unsigned char> buf;
  for (int64_t at = kHeaderSize; at + kHeadSize + kSumSize <= size;) {
    unsigned char h[kHeadSize];
    if (!pread_all(fd, h, kHeadSize, at)) return false;
    const int32_t namelen = kevr_be::load_i32(h + 4);
    const int32_t paylen = kevr_be::load_i32(h + 16);
    if (namelen < 0 || namelen > kMaxName || paylen < 0 ||
        at + kHeadSize + int64_t(namelen) + paylen + kSumSize > size)
      break;
    const size_t body = size_t(kHeadSize) + size_t(namelen) + size_t(paylen);
    buf.resize(body + kSumSize);
    if (!pread_all(fd, buf.data(), buf.size(), at)) return false;
    if (kevr_be::load_u32(buf.data() + body) != fnv1a(kFnvBasis, buf.data(), body)) break;
    Record r{h[0], std::string(reinterpret_cast<char*>(buf.data()) + kHeadSize, size_t(namelen)),
             kevr_be::load_i32(h + 8), "", at + kHeadSize + namelen, paylen};
    if (r.kind == kMoved)
      r.aside.assign(reinterpret_cast<char*>(buf.data()) + kHeadSize + namelen, size_t(paylen));
    const bool named = r.kind == kCommit || (plain_name(r.name) && !reserved_name(r.name.c_str()));
    const bool sound = named && (r.kind != kMoved || (plain_name(r.aside) && !reserved_name(r.aside.c_str()))) &&
                       (r.kind != kOrigBytes || (r.a >= 0 && int64_t(r.a) + paylen <= INT_MAX)) &&
                       (r.kind != kOrigSize || r.a >= 0) &&
                       (r.kind == kOrigSize || r.kind == kOrigBytes || r.kind == kAbsent || r.kind == kMoved ||
                        r.kind == kCommit);
    if (!sound) {
      errno = EINVAL;
      return false;
    }
    out->push_back(std::move(r));
    at += int64_t(body) + kSumSize;
  }
  return true;
}

// Opens a file of the root that a rollback writes: never through a link,
// regular files only.
int open_for_restore(const std::string& path) {
  const int fd = retry_open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// Rolls the journal on jfd back, or forward when it holds its commit record,
// and removes it. The steps can be repeated: a recovery that stops half way
// is taken up again by the next one. *forward tells which way it went.
bool recover(const std::string& dir, const std::string& jpath, int jfd, int* pid, bool* forward) {
  std::vector<Record> recs;
  bool empty = false;
  *forward = false;
  if (!read_records(jfd, &recs, pid, &empty)) {
    const int e = errno;
    kevr_errprintf(3743, 2025, 101, 0, jpath.c_str(), kFn);
    errno = e;
    return false;
  }
  auto fail = [&](const char* what, const std::string& name) {
    const int e = errno;
    kevr_errprintf(3744, 2024, 102, 0, what, name.c_str(), dir.c_str(), kFn);
    errno = e;
    return false;
  };
  const bool committed =
      std::any_of(recs.begin(), recs.end(), [](const Record& r) { return r.kind == kCommit; });
  std::set<std::string> restored;
  if (committed) {
    *forward = true;
    for (const Record& r : recs) {
      if (r.kind != kMoved) continue;
      const std::string aside = dir + r.aside;
      if (!step_ok() || (::unlink(aside.c_str()) != 0 && errno != ENOENT)) return fail("removing", r.aside);
    }
  } else {
    std::vector<unsigned char> bytes;
    for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
      const Record& r = *it;
      const std::string path = dir + r.name;
      struct stat st {};
      switch (r.kind) {
        case kOrigBytes: {
          bytes.resize(size_t(r.paylen));
          if (!pread_all(jfd, bytes.data(), bytes.size(), r.payload)) return fail("reading the journal", jpath);
          const int fd = open_for_restore(path);
          if (fd < 0) return fail("restoring", r.name);
          const bool ok = step_ok() && pwrite_all(fd, bytes.data(), bytes.size(), r.a);
          const int e = errno;
          ::close(fd);
          errno = e;
          if (!ok) return fail("restoring", r.name);
          restored.insert(r.name);
          break;
        }
        case kOrigSize: {
          const int fd = open_for_restore(path);
          if (fd < 0) return fail("restoring the length of", r.name);
          const bool ok = step_ok() && ::ftruncate(fd, r.a) == 0;
          const int e = errno;
          ::close(fd);
          errno = e;
          if (!ok) return fail("restoring the length of", r.name);
          restored.insert(r.name);
          break;
        }
        case kAbsent:
          if (::lstat(path.c_str(), &st) == 0 && (!step_ok() || ::unlink(path.c_str()) != 0))
            return fail("removing", r.name);
          break;
        case kMoved: {
          const std::string aside = dir + r.aside;
          struct stat cur {};
          if (::lstat(aside.c_str(), &st) == 0) {
            // A second name by a hard link whose first still names the same
            // file is only dropped: a rename between them would do nothing.
            const bool same = ::lstat(path.c_str(), &cur) == 0 && cur.st_dev == st.st_dev && cur.st_ino == st.st_ino;
            if (!step_ok() || (same ? ::unlink(aside.c_str()) : ::rename(aside.c_str(), path.c_str())) != 0)
              return fail("putting back", r.name);
          } else if (::lstat(path.c_str(), &st) != 0) {
            // Neither the original nor its aside: the move was never made
            // only when nothing was there, which the record rules out.
            errno = ENOENT;
            return fail("putting back", r.name);
          }
          restored.insert(r.name);
          break;
        }
        default:
          break;
      }
    }
    for (const std::string& name : restored) {
      if (!step_ok()) return fail("syncing", name);
      const int fd = retry_open((dir + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) return fail("syncing", name);
      const bool ok = ::fsync(fd) == 0;
      const int e = errno;
      ::close(fd);
      errno = e;
      if (!ok) return fail("syncing", name);
    }
  }
  if (!sync_dir(dir)) return fail("syncing", dir_or_dot(dir));
  if (!step_ok() || ::unlink(jpath.c_str()) != 0) return fail("removing", KEVR_JOURNAL_FILE);
  if (!sync_dir(dir)) return fail("syncing", dir_or_dot(dir));
  return true;
}

// Ends a session: rolled back with its own journal, which it still holds locked.
int roll_back(Session& s) {
  int pid = 0;
  bool forward = false;
  const bool ok = recover(s.dir, s.jpath, s.jfd, &pid, &forward);
  ::close(s.jfd);
  s.jfd = -1;
  if (!ok) {
    kevr_errprintf(3745, 2027, 101, 0, s.dir.c_str(), kFn);
    return -1;
  }
  return 0;
}

void forget(Session* s) {
  for (size_t i = 0; i < sessions.size(); ++i)
    if (sessions[i].get() == s) {
      sessions.erase(sessions.begin() + long(i));
      return;
    }
}

// Rolls back (or finishes) the journal that a session which died left in dir,
// under the journal's own lock: 0 when there was none or it is done, -1
// after a report naming fn.
int finish_dead_session(const std::string& dir, const char* fn) {
  const std::string jpath = dir + KEVR_JOURNAL_FILE;
  const int fd = retry_open(jpath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    const int e = errno;
    kevr_errprintf(3751, 2024, 102, 0, "opening", KEVR_JOURNAL_FILE, dir.c_str(), fn);
    errno = e;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    kevr_errprintf(3747, 2021, 101, 0, jpath.c_str(), fn);
    return -1;
  }
  if (!lock_whole(fd, F_WRLCK)) {
    ::close(fd);
    kevr_errprintf(3748, 2005, 101, 0, dir.c_str());
    return -1;
  }
  int pid = 0;
  bool forward = false;
  const bool ok = recover(dir, jpath, fd, &pid, &forward);
  ::close(fd);
  if (!ok) {
    kevr_errprintf(3749, 2027, 101, 0, dir.c_str(), fn);
    return -1;
  }
  kevr_errprintf(3750, forward ? 2030 : 2029, 11, 0, pid, dir.c_str(), fn);
  return 0;
}

}  // namespace

int kevr_journal_begin(int kevrnum, const char* rootdir) {
  static const char* const fn = "kevr_journal_begin";
  const std::string dir = rootdir != nullptr ? rootdir : "";
  if (session_of_root(kevrnum) != nullptr) {
    kevr_errprintf(3746, 2028, 101, 0, dir.c_str(), fn);
    return -1;
  }
  const std::string jpath = dir + KEVR_JOURNAL_FILE;
  // This process's own session of the directory under another text: its
  // lock would not stop this process, and rolling it back would destroy it.
  struct stat own {};
  if (::lstat(jpath.c_str(), &own) == 0)
    for (const auto& s : sessions)
      if (s->jdev == own.st_dev && s->jino == own.st_ino) {
        kevr_errprintf(3746, 2028, 101, 0, dir.c_str(), fn);
        return -1;
      }
  if (finish_dead_session(dir, fn) < 0) return -1;

  auto s = std::make_unique<Session>();
  s->kevrnum = kevrnum;
  s->dir = dir;
  s->jpath = jpath;
  unsigned char head[kHeaderSize] = {};
  std::memcpy(head, kMagic, sizeof kMagic);
  kevr_be::store_i32(head + 8, int32_t(::getpid()));
  int fd = -1;
  bool ok = step_ok() && (fd = retry_open(jpath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW)) >= 0;
  struct stat st {};
  ok = ok && lock_whole(fd, F_WRLCK) && ::fstat(fd, &st) == 0 && step_ok() &&
       pwrite_all(fd, head, sizeof head, 0) && sync_dir(dir);
  // Between the creation and the lock another writer may have taken the new
  // journal for a dead one (it was empty: nothing was lost) and removed it.
  struct stat now {};
  if (ok && (::lstat(jpath.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
    ::close(fd);
    kevr_errprintf(3748, 2005, 101, 0, dir.c_str());
    return -1;
  }
  if (!ok) {
    const int e = errno;
    if (fd >= 0) {
      ::unlink(jpath.c_str());
      ::close(fd);
    }
    // A journal that appeared since the look above is another writer's.
    if (fd < 0 && e == EEXIST) kevr_errprintf(3752, 2005, 101, 0, dir.c_str());
    else kevr_errprintf(3752, 2026, 102, 0, dir_or_dot(dir).c_str(), fn);
    errno = e;
    return -1;
  }
  s->jfd = fd;
  s->jdev = st.st_dev;
  s->jino = st.st_ino;
  s->jend = kHeaderSize;
  sessions.push_back(std::move(s));
  return 0;
}

int kevr_journal_end(int kevrnum, bool commit) {
  static const char* const fn = "kevr_journal_end";
  Session* s = session_of_root(kevrnum);
  if (s == nullptr) return 0;
  if (!commit || s->failed) {
    const int rc = roll_back(*s);
    if (commit) kevr_errprintf(3753, 2031, 101, 0, s->dir.c_str(), fn);
    forget(s);
    return commit || rc < 0 ? -1 : 0;
  }
  // Everything changed reaches the disk before the commit record does.
  bool ok = true;
  for (const std::string& name : s->changed) {
    const std::string path = s->dir + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int fd = step_ok() ? retry_open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK) : -1;
    ok = fd >= 0 && ::fsync(fd) == 0;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    errno = e;
    if (!ok) {
      report_io(*s, 3754, "syncing", name);
      break;
    }
  }
  if (ok && !sync_dir(s->dir)) {
    report_io(*s, 3754, "syncing", dir_or_dot(s->dir));
    ok = false;
  }
  if (!ok || !append(*s, kCommit, "", 0, 0, nullptr, 0)) {
    s->failed = true;
    roll_back(*s);
    kevr_errprintf(3753, 2031, 101, 0, s->dir.c_str(), fn);
    forget(s);
    return -1;
  }
  // The commit record is written: from here the changes stand. The steps that
  // follow only clear up; what they leave, the next write open finishes.
  // The moved-aside files go only once the commit record is on the disk.
  int pid = 0;
  bool forward = false;
  if (!step_ok() || ::fdatasync(s->jfd) != 0 || !recover(s->dir, s->jpath, s->jfd, &pid, &forward))
    kevr_errprintf(3755, 2032, 11, 0, s->dir.c_str(), fn);
  ::close(s->jfd);
  s->jfd = -1;
  forget(s);
  return 0;
}

bool kevr_journal_active(int kevrnum) { return session_of_root(kevrnum) != nullptr; }

bool kevr_journal_failed(int kevrnum) {
  const Session* s = session_of_root(kevrnum);
  return s != nullptr && s->failed;
}

int kevr_journal_check_read(const char* rootdir) {
  static const char* const fn = "kevr_journal_check_read";
  const std::string dir = rootdir != nullptr ? rootdir : "";
  const std::string jpath = dir + KEVR_JOURNAL_FILE;
  struct stat st {};
  if (::lstat(jpath.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    const int e = errno;
    kevr_errprintf(3756, 2024, 102, 0, "examining", KEVR_JOURNAL_FILE, dir.c_str(), fn);
    errno = e;
    return -1;
  }
  // A session of this process (the same directory under another text): its
  // lock must not be dropped by opening and closing the file here.
  for (const auto& s : sessions)
    if (s->jdev == st.st_dev && s->jino == st.st_ino) {
      kevr_errprintf(3757, 2005, 101, 0, dir.c_str());
      return -1;
    }
  const int fd = S_ISREG(st.st_mode) ? retry_open(jpath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK) : -1;
  if (fd < 0) {
    kevr_errprintf(3758, 2021, 101, 0, jpath.c_str(), fn);
    return -1;
  }
  struct flock fl {};
  const bool probed = lock_whole(fd, F_RDLCK, F_GETLK, &fl);
  if (probed && fl.l_type != F_UNLCK) {
    ::close(fd);
    kevr_errprintf(3757, 2005, 101, 0, dir.c_str());
    return -1;
  }
  // A journal that holds its commit record only waits for its clearing up:
  // the files are those of the finished session and can be read.
  std::vector<Record> recs;
  int pid = 0;
  bool empty = false;
  const bool parsed = read_records(fd, &recs, &pid, &empty);
  ::close(fd);
  if (parsed && std::any_of(recs.begin(), recs.end(), [](const Record& r) { return r.kind == kCommit; }))
    return 0;
  return 1;
}

int kevr_journal_read_recover(const char* rootdir, bool may_write) {
  static const char* const fn = "kevr_journal_read_recover";
  const std::string dir = rootdir != nullptr ? rootdir : "";
  if (may_write && finish_dead_session(dir, fn) == 0) return 0;
  const std::string jpath = dir + KEVR_JOURNAL_FILE;
  int pid = 0;
  const int fd = retry_open(jpath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) {
    std::vector<Record> recs;
    bool empty = false;
    read_records(fd, &recs, &pid, &empty);
    ::close(fd);
  } else if (errno == ENOENT) {
    return 0;  // another process has rolled it back meanwhile
  }
  kevr_errprintf(3759, 2033, 101, 0, dir.c_str(), pid);
  return -1;
}

int kevr_journal_before_open(const char* path, int* flags) {
  if (sessions.empty()) return 0;
  const int acc = *flags & O_ACCMODE;
  if (acc == O_RDONLY && (*flags & (O_CREAT | O_TRUNC)) == 0) return 0;
  std::string name;
  Session* s = session_of(path, &name);
  if (s == nullptr) return 0;
  if (!usable(*s)) return -1;
  NameState& ns = s->names[name];
  struct stat st {};
  if (::lstat(path, &st) == 0) {
    if ((*flags & O_TRUNC) != 0) {
      const auto it = s->nodes.find({st.st_dev, st.st_ino});
      const bool made = it != s->nodes.end() && it->second.role == Role::Made;
      if (!made) {
        // Truncating the original would lose it: it moves aside and a new
        // file takes the name.
        if (!move_aside(*s, name, ns)) return -1;
        *flags |= O_CREAT;
      }
      s->changed.insert(name);
      if (!made && !step_ok()) {
        s->failed = true;
        return -1;
      }
    }
    return 0;
  }
  if ((*flags & O_CREAT) == 0) return 0;
  if (!note_absent(*s, name, ns) || !sync_journal(*s)) return -1;
  s->changed.insert(name);
  if (!step_ok()) {
    s->failed = true;
    return -1;
  }
  return 0;
}

int kevr_journal_after_open(const char* path, int fd) {
  if (sessions.empty()) return 0;
  std::string name;
  Session* s = session_of(path, &name);
  struct stat st {};
  if (s == nullptr || ::fstat(fd, &st) != 0) return 0;
  const InodeKey key{st.st_dev, st.st_ino};
  if (s->nodes.count(key) != 0) return 0;
  const NameState& ns = s->names[name];
  // A file of the root that has another name besides (a hard link, perhaps
  // from outside the root) would be written through that name too.
  if (!ns.decided && st.st_nlink > 1) {
    errno = EMLINK;
    return -1;
  }
  s->nodes[key] = Node{name, ns.decided ? Role::Made : Role::Original};
  return 0;
}

int kevr_journal_before_write(int fd, int count) {
  if (sessions.empty()) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  Node* node = nullptr;
  Session* s = session_of_inode(st, &node);
  if (s == nullptr) return 0;
  if (!usable(*s)) return -1;
  if (node->role == Role::Aside) {
    // The original moved aside is what a rollback puts back.
    s->failed = true;
    errno = ESTALE;
    report_io(*s, 3760, "writing", node->name);
    return -1;
  }
  const std::string name = node->name;
  if (node->role == Role::Original) {
    NameState& ns = s->names[name];
    const off_t off = ::lseek(fd, 0, SEEK_CUR);
    if (off < 0 || !save_original(*s, name, ns, fd, off, count) || !sync_journal(*s)) {
      if (!s->broken) report_io(*s, 3761, "journaling", name);
      s->failed = true;
      return -1;
    }
  }
  s->changed.insert(name);
  if (!step_ok()) {
    s->failed = true;
    return -1;
  }
  return 0;
}

void kevr_journal_write_failed(int fd) {
  if (sessions.empty()) return;
  const int e = errno;
  struct stat st {};
  Node* node = nullptr;
  if (::fstat(fd, &st) == 0) {
    if (Session* s = session_of_inode(st, &node)) s->failed = true;
  }
  errno = e;
}

int kevr_journal_before_rename(const char* from, const char* to) {
  if (sessions.empty()) return 0;
  std::string fname, tname;
  Session* sf = session_of(from, &fname);
  Session* st = session_of(to, &tname);
  if (sf == nullptr && st == nullptr) return 0;
  Session* s = st != nullptr ? st : sf;
  if (!usable(*s)) return -1;
  struct stat fst {};
  if (::lstat(from, &fst) != 0) return 0;  // the rename fails by itself
  if (sf != nullptr) {
    // Only a file the session made may move: an original would be lost.
    const auto it = sf->nodes.find({fst.st_dev, fst.st_ino});
    if (sf != st || it == sf->nodes.end() || it->second.role != Role::Made) {
      s->failed = true;
      errno = EPERM;
      report_io(*s, 3762, "renaming", fname);
      return -1;
    }
  }
  NameState& tn = s->names[tname];
  struct stat tst {};
  if (::lstat(to, &tst) == 0) {
    const auto it = s->nodes.find({tst.st_dev, tst.st_ino});
    if (it != s->nodes.end() && it->second.role == Role::Made) {
      s->nodes.erase(it);  // a file of the session is replaced: nothing to keep
    } else if (!move_aside(*s, tname, tn, true)) {
      return -1;
    }
  } else if (!note_absent(*s, tname, tn) || !sync_journal(*s)) {
    return -1;
  }
  s->nodes[{fst.st_dev, fst.st_ino}] = Node{tname, Role::Made};
  s->changed.insert(tname);
  if (!step_ok()) {
    s->failed = true;
    return -1;
  }
  return 0;
}

int kevr_journal_remove(const char* path, bool* handled) {
  *handled = false;
  if (sessions.empty()) return 0;
  std::string name;
  Session* s = session_of(path, &name);
  if (s == nullptr) return 0;
  if (!usable(*s)) return -1;
  struct stat st {};
  if (::lstat(path, &st) != 0) return 0;  // the removal fails by itself
  const auto it = s->nodes.find({st.st_dev, st.st_ino});
  if (it != s->nodes.end() && it->second.role == Role::Made) {
    s->nodes.erase(it);
    s->changed.erase(name);
    if (!step_ok()) {
      s->failed = true;
      return -1;
    }
    return 0;
  }
  NameState& ns = s->names[name];
  if (!move_aside(*s, name, ns)) return -1;
  s->changed.erase(name);
  *handled = true;
  return 0;
}

void kevr_journal_set_fault_hook(KEVR_JOURNAL_FAULT_HOOK hook) {
  fault_hook = hook;
  step_count = 0;
}

int kevr_journal_steps(void) { return step_count; }

void kevr_journal_reset_for_tests(void) {
  for (auto& s : sessions)
    if (s->jfd >= 0) ::close(s->jfd);
  sessions.clear();
  fault_hook = nullptr;
  step_count = 0;
}
