// Root locks between real processes: one writer or shared readers, stale
// writer markers, and nothing held or open after a refused lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <functional>

#include "../../roots/secondary/scd_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_lock.h"
#include "storage/kevr_msg.h"

namespace {

constexpr int kRoot = 3;

// Messages the lock routines may report. They are looked up once before any
// fork, so that a child finds them cached and never reads the message files,
// whose file offsets it shares with the parent.
constexpr int kMessages[] = {50, 85, 86, 95, 400, 410, 430, 470, 2001, 2003, 2005, 2007, 2009, 2011, 2017, 2021, 2023};

int open_descriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

int count_lines(const Bytes& b) {
  int n = 0;
  for (unsigned char c : b) n += c == '\n';
  return n;
}

// The result of a function run in a child process, with the reports it made.
struct ChildResult {
  int rc;
  std::string reports;
};

ChildResult in_child(const std::function<int()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return {-100, "pipe"};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    err_msg[0] = '\0';
    const int rc = fn();
    std::string out = std::to_string(rc) + "\n" + err_msg;
    ssize_t w = ::write(fds[1], out.data(), out.size());
    (void)w;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const size_t nl = got.find('\n');
  if (nl == std::string::npos) return {-100, "child gave no result"};
  return {std::stoi(got.substr(0, nl)), got.substr(nl + 1)};
}

using kevr_testing::reported_at;
using kevr_testing::reported_in;

// A child that takes a lock and holds it until released.
class Holder {
 public:
  // Forks; the child calls kevr_lock_log(mode) and reports its result.
  int start(int root, const std::string& rootdir, const char* mode) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return -100;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      const char rc = char(kevr_lock_log(root, rootdir.c_str(), mode));
      ssize_t w = ::write(up[1], &rc, 1);
      char go;
      ssize_t r = ::read(down[0], &go, 1);
      (void)w;
      (void)r;
      kevr_unlock(root, rootdir.c_str(), mode);
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    to_child_ = down[1];
    char rc = -100;
    if (::read(up[0], &rc, 1) != 1) rc = -100;
    ::close(up[0]);
    return rc;
  }
  // Lets the child unlock and end.
  void release() {
    if (pid_ <= 0) return;
    const char go = 1;
    ssize_t w = ::write(to_child_, &go, 1);
    (void)w;
    ::close(to_child_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~Holder() { release(); }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
};

class LockTest : public ScdFixture {
 protected:
  void SetUp() override {
    ScdFixture::SetUp();
    write_file("kevr_config.bin", Bytes(16, 0));
    char *a, *b, *c;
    for (int m : kMessages) ASSERT_EQ(kevr_errprintf_read(m, 0, &a, &b, &c), 0) << m;
  }

  int lock(const char* mode) { return kevr_lock_log(kRoot, dir.c_str(), mode); }
  int unlock(const char* mode) { return kevr_unlock(kRoot, dir.c_str(), mode); }

  // Whether another process could take a lock of this type on kevr_log.dat now.
  bool lockable(short type) {
    const std::string log = path("kevr_log.dat");
    const ChildResult r = in_child([&] {
      const int fd = ::open(log.c_str(), O_RDWR);
      if (fd < 0) return 2;
      struct flock fl {};
      fl.l_type = type;
      fl.l_whence = SEEK_SET;
      return ::fcntl(fd, F_SETLK, &fl) == 0 ? 1 : 0;
    });
    return r.rc == 1;
  }

  // A writer open and close, which leaves kevr_log.dat with one line.
  void writer_cycle() {
    ASSERT_EQ(lock("rw"), 0) << err_msg;
    ASSERT_EQ(unlock("rw"), 0) << err_msg;
  }
};

TEST_F(LockTest, ReaderOfRootWithoutLogFileTakesNoLock) {
  EXPECT_EQ(lock("r"), 0) << err_msg;
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(fd_log[kRoot], -1);
  EXPECT_FALSE(exists("kevr_log.dat"));
  EXPECT_EQ(unlock("r"), 0);
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

TEST_F(LockTest, WriterOpenAppendsLineAndUnlockLeavesNothingHeld) {
  ASSERT_EQ(lock("rw"), 0) << err_msg;
  EXPECT_GE(fd_log[kRoot], 0);
  EXPECT_TRUE(exists("kevr_write.dat"));
  EXPECT_FALSE(lockable(F_RDLCK));
  // Read only after the probe: closing any descriptor of the file in this
  // process would drop the process's lock.
  const Bytes log = read_file("kevr_log.dat");
  EXPECT_EQ(count_lines(log), 1);
  EXPECT_EQ(std::string(log.begin(), log.begin() + 5), "open|");

  ASSERT_EQ(unlock("rw"), 0) << err_msg;
  EXPECT_EQ(fd_log[kRoot], -1);
  EXPECT_FALSE(exists("kevr_write.dat"));
  EXPECT_TRUE(lockable(F_WRLCK));
  writer_cycle();
  EXPECT_EQ(count_lines(read_file("kevr_log.dat")), 2);
}

TEST_F(LockTest, SecondWriterIsRefusedAndWritesNoLine) {
  Holder writer;
  ASSERT_EQ(writer.start(kRoot, dir, "rw"), 0);
  EXPECT_EQ(lock("rw"), -1);
  EXPECT_TRUE(reported(3642, 2003)) << err_msg;
  EXPECT_EQ(count_lines(read_file("kevr_log.dat")), 1);
  EXPECT_EQ(fd_log[kRoot], -1);
  clear_reports();
  EXPECT_EQ(lock("r"), -1);
  EXPECT_TRUE(reported(3650, 2009)) << err_msg;
  EXPECT_EQ(fd_log[kRoot], -1);
  writer.release();
  EXPECT_FALSE(exists("kevr_write.dat"));
  EXPECT_EQ(lock("rw"), 0) << err_msg;
  EXPECT_EQ(unlock("rw"), 0);
}

TEST_F(LockTest, ReadersShareAndKeepWritersOut) {
  writer_cycle();
  ASSERT_EQ(lock("r"), 0) << err_msg;
  EXPECT_GE(fd_log[kRoot], 0);
  const std::string d = dir;
  const ChildResult second = in_child([&] {
    const int rc = kevr_lock_log(kRoot, d.c_str(), "r");
    kevr_unlock(kRoot, d.c_str(), "r");
    return rc;
  });
  EXPECT_EQ(second.rc, 0) << second.reports;
  const ChildResult writer = in_child([&] { return kevr_lock_log(kRoot, d.c_str(), "rw"); });
  EXPECT_EQ(writer.rc, -1);
  EXPECT_TRUE(reported_in(writer.reports, 3642, 2003)) << writer.reports;
  EXPECT_FALSE(exists("kevr_write.dat"));

  ASSERT_EQ(unlock("r"), 0) << err_msg;
  EXPECT_EQ(fd_log[kRoot], -1);
  EXPECT_TRUE(lockable(F_WRLCK));
  EXPECT_EQ(count_lines(read_file("kevr_log.dat")), 1);
}

// A marker left by a writer that died holds no lock: any open reports it as
// stale with the process id it carries, removes it and goes on.
TEST_F(LockTest, StaleMarkerIsReportedRemovedAndTheOpenGoesOn) {
  writer_cycle();
  for (const char* mode : {"r", "rw"}) {
    write_file("kevr_write.dat", {'4', '2', '4', '2', '\n'});
    clear_reports();
    ASSERT_EQ(lock(mode), 0) << mode << ": " << err_msg;
    EXPECT_TRUE(reported(3657, 2023)) << mode << ": " << err_msg;
    EXPECT_NE(std::string(err_msg).find("4242"), std::string::npos) << err_msg;
    if (std::strcmp(mode, "r") == 0) {
      EXPECT_FALSE(exists("kevr_write.dat"));
    } else {
      // The writer's own marker took its place, with this process's id.
      const Bytes m = read_file("kevr_write.dat");
      EXPECT_EQ(std::string(m.begin(), m.end()), std::to_string(getpid()) + "\n");
    }
    ASSERT_EQ(unlock(mode), 0) << err_msg;
    EXPECT_FALSE(exists("kevr_write.dat"));
  }
}

// A marker whose lock another process holds belongs to a live writer: both
// modes are refused and the marker stays.
TEST_F(LockTest, MarkerHeldByALiveProcessRefusesBothModes) {
  writer_cycle();
  write_file("kevr_write.dat", {'7', '\n'});
  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  const std::string marker = path("kevr_write.dat");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(marker.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
    ssize_t w = ::write(up[1], &ok, 1);
    char go;
    ssize_t r = ::read(down[0], &go, 1);
    (void)w;
    (void)r;
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(up[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  clear_reports();
  EXPECT_EQ(lock("r"), -1);
  EXPECT_TRUE(reported(3652, 2005)) << err_msg;
  clear_reports();
  EXPECT_EQ(lock("rw"), -1);
  EXPECT_TRUE(reported(3644, 2005)) << err_msg;
  EXPECT_EQ(fd_log[kRoot], -1);
  // The root opener's clean-up after its failed open must not remove the
  // marker of the writer that holds it.
  EXPECT_EQ(unlock("rw"), 0) << err_msg;
  EXPECT_TRUE(exists("kevr_write.dat"));
  const char go = 1;
  EXPECT_EQ(::write(down[1], &go, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
}

// Lock and marker files that are not regular files are refused at once, in
// both modes, without waiting on them.
TEST_F(LockTest, LockFilesMustBeRegularFiles) {
  struct Case {
    const char* file;
    const char* kind;
    int loc_r, loc_rw;
  } cases[] = {
      {"kevr_log.dat", "fifo", 3649, 3641},   {"kevr_log.dat", "dir", 3649, 3641},
      {"kevr_log.dat", "link", 3649, 3641},   {"kevr_write.dat", "fifo", 3651, 3645},
      {"kevr_write.dat", "dir", 3651, 3645},  {"kevr_write.dat", "link", 3651, 3645},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"r", "rw"}) {
      std::filesystem::remove_all(path("kevr_log.dat"));
      std::filesystem::remove_all(path("kevr_write.dat"));
      std::filesystem::remove_all(path("target"));
      if (std::strcmp(c.file, "kevr_write.dat") == 0) writer_cycle();
      const std::string p = path(c.file);
      if (std::strcmp(c.kind, "fifo") == 0) {
        ASSERT_EQ(::mkfifo(p.c_str(), 0660), 0);
      }
      if (std::strcmp(c.kind, "dir") == 0) std::filesystem::create_directory(p);
      if (std::strcmp(c.kind, "link") == 0) {
        write_file("target", {});
        std::filesystem::create_symlink(path("target"), p);
      }
      const std::string what = std::string(c.file) + " " + c.kind + " " + mode;
      clear_reports();
      EXPECT_EQ(lock(mode), -1) << what;
      EXPECT_TRUE(reported_at(std::strcmp(mode, "r") == 0 ? c.loc_r : c.loc_rw)) << what << ": " << err_msg;
      EXPECT_EQ(fd_log[kRoot], -1) << what;
      unlock(mode);
    }
  }
}

TEST_F(LockTest, RefusedLocksLeaveNoDescriptorOpen) {
  writer_cycle();
  const int before = open_descriptors();
  Holder writer;
  ASSERT_EQ(writer.start(kRoot, dir, "rw"), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lock("rw"), -1);
    EXPECT_EQ(lock("r"), -1);
  }
  writer.release();
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(fd_log[kRoot], -1);
}

TEST_F(LockTest, RootWithoutConfigurationFailsBeforeAnyLockFile) {
  std::filesystem::remove(path("kevr_config.bin"));
  for (const char* mode : {"rw", "r"}) {
    clear_reports();
    EXPECT_EQ(lock(mode), -1);
    EXPECT_TRUE(reported(9999, 86)) << err_msg;
  }
  EXPECT_FALSE(exists("kevr_log.dat"));
  EXPECT_FALSE(exists("kevr_write.dat"));
}

TEST_F(LockTest, ModeAndDirectoryAreChecked) {
  for (const char* mode : {"RW", "R", "w", "", "rwx"}) {
    clear_reports();
    EXPECT_EQ(lock(mode), -1) << mode;
    EXPECT_TRUE(reported(3633, 2001)) << mode << ": " << err_msg;
    clear_reports();
    EXPECT_EQ(unlock(mode), -1) << mode;
    EXPECT_TRUE(reported(3654, 2001)) << mode << ": " << err_msg;
  }
  clear_reports();
  EXPECT_EQ(kevr_lock_log(kRoot, nullptr, "r"), -1);
  EXPECT_TRUE(reported(3632, 85)) << err_msg;
  EXPECT_EQ(kevr_unlock(kRoot, nullptr, "r"), -1);
  EXPECT_TRUE(reported(3653, 85)) << err_msg;
  // fd_log has a place for every root number and no more.
  clear_reports();
  EXPECT_EQ(kevr_lock_log(kTableSize, dir.c_str(), "r"), -1);
  EXPECT_TRUE(reported(9999, 95)) << err_msg;
  EXPECT_FALSE(exists("kevr_log.dat"));
}

TEST_F(LockTest, LogFileIsNotFollowedThroughALink) {
  const std::string target = path("elsewhere.txt");
  write_file("elsewhere.txt", {'x'});
  std::filesystem::create_symlink(target, path("kevr_log.dat"));
  EXPECT_EQ(lock("rw"), -1);
  EXPECT_TRUE(reported(3641, 2007)) << err_msg;
  EXPECT_EQ(read_file("elsewhere.txt"), Bytes{'x'});
  EXPECT_FALSE(exists("kevr_write.dat"));
}

}  // namespace
