// Readers and writers in separate processes on a database made by the
// builder, which locks its roots: the writer is refused while readers read,
// readers are refused while the writer writes, and what a killed writer
// leaves (its marker, its journal) is recognised by the next open.
#include <fcntl.h>

#include "session_db.h"

namespace sessions {
namespace {

// A child process that opens the daily set and holds it open until it is
// released or killed. A writer first changes the prices of one security.
class Holder {
 public:
  int start(const std::string& root, const char* mode, int permno) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return -100;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      detach_message_files();
      KEVR_STK_STRUCT stk{};
      const int k = kevr_stk_open(root.c_str(), kSet, &stk, STK_ALL_MODULES, mode, 0);
      char rc = k >= 0 ? 0 : -1;
      int key = permno;
      if (k >= 0 && mode[1] == 'W') {
        if (kevr_stk_read(k, kSet, &key, KEVR_SEARCH_EXACT, &stk, STK_ALL_MODULES) != 0) rc = -2;
        for (int p = stk.prc_ts->beg; rc == 0 && p <= stk.prc_ts->end; ++p) stk.prc[p] += 3.0f;
        if (rc == 0 && kevr_stk_update(k, kSet, permno, &stk, STK_PRICES) != 0) rc = -3;
      }
      ssize_t w = ::write(up[1], &rc, 1);
      char go;
      ssize_t r = ::read(down[0], &go, 1);
      (void)w;
      (void)r;
      if (k >= 0) kevr_stk_close(k, kSet, &stk);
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
  // Lets the child close the set and end.
  void release() {
    if (pid_ <= 0) return;
    const char go = 1;
    ssize_t w = ::write(to_child_, &go, 1);
    (void)w;
    finish();
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    finish();
  }
  pid_t pid() const { return pid_; }
  ~Holder() { release(); }

 private:
  void finish() {
    ::close(to_child_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int to_child_ = -1;
};

// Another process holding a reader's lock on the root's lock anchor, as a
// reader does while it has the root open, until the holder goes.
class AnchorHolder {
 public:
  explicit AnchorHolder(const std::string& root) {
    int up[2];
    if (::pipe(up) != 0 || ::pipe(down_) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down_[1]);
      const int fd = ::open((root + "kevr_log.dat").c_str(), O_RDONLY);
      struct flock fl {};
      fl.l_type = F_RDLCK;
      fl.l_whence = SEEK_SET;
      const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 1 : 0;
      ssize_t w = ::write(up[1], &ok, 1);
      char go;
      ssize_t r = ::read(down_[0], &go, 1);
      (void)w;
      (void)r;
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down_[0]);
    char ok = 0;
    if (::read(up[0], &ok, 1) != 1) ok = 0;
    ::close(up[0]);
    EXPECT_EQ(ok, 1) << "the holder took no lock";
  }
  ~AnchorHolder() {
    if (pid_ <= 0) return;
    ::close(down_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int down_[2] = {-1, -1};
};

using ProcessTest = SessionTest;

TEST_F(ProcessTest, BuilderDatabasesUseTheRootLocks) {
  EXPECT_EQ(conf_init.logflag, 1);
  EXPECT_NE(kevr_testing::read_text(dir + "kevrdb_init.dat").find("\nlogflag 1\n"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(pristine + "kevr_log.dat"));
  EXPECT_FALSE(fs::exists(pristine + "kevr_write.dat"));
  EXPECT_FALSE(fs::exists(pristine + KEVR_JOURNAL_FILE));
}

TEST_F(ProcessTest, WriterRefusedWhileTwoReadersReadAndReadersWhileItWrites) {
  const State before = capture(root);
  ASSERT_TRUE(before.opened) << before.reports;
  {
    Holder r1, r2;
    ASSERT_EQ(r1.start(root, "R", permno(0)), 0);
    ASSERT_EQ(r2.start(root, "R", permno(0)), 0);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_openroot(root.c_str(), "RW"), -1);
    EXPECT_TRUE(kevr_testing::reported(3642, 2003)) << err_msg;
    const ChildResult w = in_child([&] { return price_session(root, permno(0), 1.0f); });
    EXPECT_EQ(w.rc, -1);
    EXPECT_TRUE(kevr_testing::reported_in(w.reports, 3642, 2003)) << w.reports;
    // A third reader is still welcome.
    EXPECT_EQ(difference(before, capture(root)), "");
  }
  Holder writer;
  ASSERT_EQ(writer.start(root, "RW", permno(2)), 0);
  State during = capture(root);
  EXPECT_FALSE(during.opened);
  EXPECT_TRUE(kevr_testing::reported_in(during.reports, 3650, 2009)) << during.reports;
  const ChildResult r = in_child([&] { return capture(root).opened ? 0 : -1; });
  EXPECT_EQ(r.rc, -1);
  EXPECT_TRUE(kevr_testing::reported_in(r.reports, 3650, 2009)) << r.reports;
  writer.release();
  const State after = capture(root);
  ASSERT_TRUE(after.opened) << after.reports;
  EXPECT_NE(after.securities.at(permno(2)), before.securities.at(permno(2)));
  EXPECT_EQ(after.securities.at(permno(0)), before.securities.at(permno(0)));
}

TEST_F(ProcessTest, AKilledWritersMarkerAndJournalAreRecognised) {
  const State before = capture(root);
  Holder writer;
  ASSERT_EQ(writer.start(root, "RW", permno(2)), 0);
  const pid_t pid = writer.pid();
  writer.kill();
  ASSERT_TRUE(fs::exists(root + "kevr_write.dat"));
  ASSERT_TRUE(fs::exists(root + KEVR_JOURNAL_FILE));
  // While another process holds a reader's lock, a reader names the stale
  // marker's process, removes the marker and refuses the root, whose killed
  // session it cannot roll back alone.
  {
    AnchorHolder other(root);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_openroot(root.c_str(), "R"), -1);
    EXPECT_TRUE(kevr_testing::reported(3657, 2023)) << err_msg;
    EXPECT_TRUE(kevr_testing::reported(3759, 2033)) << err_msg;
    EXPECT_NE(std::string(err_msg).find("process " + std::to_string(pid)), std::string::npos) << err_msg;
    EXPECT_FALSE(fs::exists(root + "kevr_write.dat"));
    EXPECT_TRUE(fs::exists(root + KEVR_JOURNAL_FILE));
  }
  // Alone, the next reader rolls the session back, says so and reads the
  // root as it was.
  err_msg[0] = '\0';
  const int k = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_TRUE(kevr_testing::reported(3750, 2029)) << err_msg;
  EXPECT_NE(std::string(err_msg).find(std::to_string(pid)), std::string::npos) << err_msg;
  ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  EXPECT_FALSE(fs::exists(root + KEVR_JOURNAL_FILE));
  EXPECT_EQ(difference(before, capture(root)), "");
  // A writer killed again leaves a marker that the next writer removes too.
  ASSERT_EQ(writer.start(root, "RW", permno(2)), 0);
  writer.kill();
  err_msg[0] = '\0';
  ASSERT_EQ(price_session(root, permno(1), 2.0f), 0) << err_msg;
  EXPECT_TRUE(kevr_testing::reported(3657, 2023)) << err_msg;
  EXPECT_TRUE(kevr_testing::reported(3750, 2029)) << err_msg;
  const State after = capture(root);
  EXPECT_EQ(after.securities.at(permno(2)), before.securities.at(permno(2)));
  EXPECT_NE(after.securities.at(permno(1)), before.securities.at(permno(1)));
}

}  // namespace
}  // namespace sessions
