// A write session that fails at any of its steps, runs into a full disk at
// any step, or is killed: the root then reads exactly as before the session
// or exactly as after it (record by record, index by index), never
// unreadable for long and never a mix, and the next write session works;
// for the stock set's session of the fixture and for the write side of
// every set type (kinds.h).
#include <sys/resource.h>

#include "kinds.h"

namespace sessions {
namespace {

int fault_step = 0;
int fail_once(int step) { return step == fault_step ? EIO : 0; }
int disk_full(int step) { return step >= fault_step ? ENOSPC : 0; }
int kill_here(int step) {
  if (step == fault_step) ::raise(SIGKILL);
  return 0;
}

class CrashTest : public SessionTest {
 protected:
  State before, after;
  int total = 0;  // steps of the session when nothing fails
  int upd = 0, whole = 0, gone = 0;

  void SetUp() override {
    SessionTest::SetUp();
    if (HasFatalFailure()) return;
    upd = permno(1);
    whole = permno(3);
    gone = permno(5);
    before = capture(root);
    ASSERT_TRUE(before.opened) << before.reports;
    ASSERT_EQ(before.indexes.size(), 5u);
    kevr_journal_set_fault_hook(nullptr);
    const SessionResult r = run_session(root, upd, whole, gone);
    total = kevr_journal_steps();
    ASSERT_TRUE(r.ok) << err_msg;
    after = capture(root);
    ASSERT_TRUE(after.opened) << after.reports;
    ASSERT_EQ(after.securities.size(), before.securities.size() + 1);
    ASSERT_EQ(after.securities.count(gone), 0u);
    ASSERT_NE(after.securities.at(upd), before.securities.at(upd));
    ASSERT_NE(after.securities.at(whole), before.securities.at(whole));
    // The session built the PERMCO index itself; the close built the others
    // again from the records it left, each of which the session changed.
    ASSERT_EQ(after.indexes.size(), 5u);
    for (const auto& [id, recs] : before.indexes) ASSERT_NE(after.indexes.at(id), recs) << "index " << id;
    ASSERT_GT(total, 20);
  }

  // The root holds `before` when the session reported a failure and `after`
  // when it reported success; then a later session changes just its security.
  void expect_whole(const State& got, bool reported_ok, const std::string& what) {
    const State& want = reported_ok ? after : before;
    EXPECT_EQ(difference(want, got), "") << what << (reported_ok ? " (reported success)" : " (reported failure)");
    err_msg[0] = '\0';
    ASSERT_EQ(price_session(root, upd, 10.0f), 0) << what << ": " << err_msg;
    const State later = capture(root);
    ASSERT_TRUE(later.opened) << what << ": " << later.reports;
    for (const auto& [k, v] : got.securities)
      if (k != upd) { EXPECT_EQ(later.securities.at(k), v) << what << ": security " << k; }
    EXPECT_NE(later.securities.at(upd), got.securities.at(upd)) << what;
  }

  // Which of the two states the root holds, once a write open has rolled back
  // (or finished) what the session left.
  bool holds(const State& got, const State& want) { return difference(want, got).empty(); }
};

TEST_F(CrashTest, EveryStepFailingOnceLeavesBeforeOrAfter) {
  for (int n = 1; n <= total; ++n) {
    copy_root(pristine, root);
    fault_step = n;
    kevr_journal_set_fault_hook(fail_once);
    const SessionResult r = run_session(root, upd, whole, gone);
    kevr_journal_set_fault_hook(nullptr);
    // The failed step's rollback ran in the session: readers open at once.
    const State got = capture(root);
    ASSERT_TRUE(got.opened) << "step " << n << ": " << got.reports;
    ASSERT_NO_FATAL_FAILURE(expect_whole(got, r.ok, "step " + std::to_string(n)));
  }
}

TEST_F(CrashTest, AFullDiskFromAnyStepOnLeavesBeforeOrAfter) {
  for (int n = 1; n <= total; ++n) {
    copy_root(pristine, root);
    fault_step = n;
    kevr_journal_set_fault_hook(disk_full);
    const SessionResult r = run_session(root, upd, whole, gone);
    kevr_journal_set_fault_hook(nullptr);
    // When even the session's rollback could not write, the first reader
    // rolls it back once the disk takes writes again.
    const State got = capture(root);
    ASSERT_TRUE(got.opened) << "step " << n << ": " << got.reports;
    ASSERT_NO_FATAL_FAILURE(expect_whole(got, r.ok, "step " + std::to_string(n)));
  }
}

TEST_F(CrashTest, AWriterKilledAtAnyPointIsRolledBackByTheNextReader) {
  const int points[] = {1, 2, 3, total / 5, total / 3, total / 2, 2 * total / 3, 4 * total / 5,
                        total - 3, total - 2, total - 1, total};
  for (int n : points) {
    const std::string what = "killed at step " + std::to_string(n) + " of " + std::to_string(total);
    copy_root(pristine, root);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      detach_message_files();
      fault_step = n;
      kevr_journal_set_fault_hook(kill_here);
      run_session(root, upd, whole, gone);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
    // The killed writer's marker is recognised as stale by the next open,
    // which names the writer's process.
    err_msg[0] = '\0';
    const int k = kevr_openroot(root.c_str(), "R");
    EXPECT_TRUE(kevr_testing::reported(3657, 2023)) << what << ": " << err_msg;
    EXPECT_NE(std::string(err_msg).find(std::to_string(pid)), std::string::npos) << what << ": " << err_msg;
    if (k >= 0) kevr_closeroot(k);
    const State got = capture(root);
    ASSERT_TRUE(got.opened) << what << ": " << got.reports;
    EXPECT_TRUE(holds(got, before) || holds(got, after)) << what;
    ASSERT_NO_FATAL_FAILURE(expect_whole(got, holds(got, after), what));
    // The later session cleared up whatever the killed one left.
    for (const auto& e : fs::directory_iterator(root)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name != "kevr_write.dat" && name != KEVR_JOURNAL_FILE && name.rfind("kevr_journal_", 0) != 0 &&
                  name.find("temp") == std::string::npos && name.find(".tmp") == std::string::npos &&
                  name.find(".new") == std::string::npos)
          << what << ": " << name << " left";
    }
  }
}

}  // namespace
}  // namespace sessions

// The same for the write side of every set type: a session of an update, a
// delete and an insert failing once at each of its steps, running into a
// full disk from each step on, or killed at several points. Afterwards a
// reader (no writer first) reads the root exactly as before or as after the
// session, every index answering, and a set close that failed has ended the
// session in the same process.
namespace sessions {
namespace {

class KindCrashTest : public KindTest {
 protected:
  RootState before, after;
  int total = 0;

  void SetUp() override {
    KindTest::SetUp();
    if (HasFatalFailure()) return;
    before = capture_root(root);
    ASSERT_TRUE(before.opened) << before.reports;
    ASSERT_FALSE(before.indexes.empty());
    kevr_journal_set_fault_hook(nullptr);
    const Outcome o = GetParam().session(root);
    total = kevr_journal_steps();
    ASSERT_TRUE(o.ok) << err_msg;
    after = capture_root(root);
    ASSERT_TRUE(after.opened) << after.reports;
    ASSERT_NE(difference(before, after), "");
    for (const auto& [id, recs] : before.indexes) ASSERT_EQ(after.indexes.count(id), 1u) << "index " << id;
    ASSERT_GT(total, 20);
  }

  // The root as its first reader finds it: `after` when the session said it
  // succeeded, `before` when it said it failed; then a write session opens
  // and closes on it and changes nothing a reader sees.
  void expect_whole(bool reported_ok, const std::string& what) {
    const RootState got = capture_root(root);
    ASSERT_TRUE(got.opened) << what << ": " << got.reports;
    EXPECT_EQ(difference(reported_ok ? after : before, got), "")
        << what << (reported_ok ? " (reported success)" : " (reported failure)");
    err_msg[0] = '\0';
    ASSERT_EQ(empty_session(root), 0) << what << ": " << err_msg;
    EXPECT_EQ(difference(got, capture_root(root)), "") << what;
  }
};

TEST_P(KindCrashTest, EveryStepFailingOnceOrTheDiskFullFromItLeavesBeforeOrAfter) {
  struct Fault {
    const char* what;
    KEVR_JOURNAL_FAULT_HOOK hook;
  };
  for (const Fault f : {Fault{"failing", fail_once}, Fault{"the disk full from", disk_full}})
    for (int n = 1; n <= total; ++n) {
      copy_root(pristine, root);
      fault_step = n;
      kevr_journal_set_fault_hook(f.hook);
      const Outcome o = GetParam().session(root);
      kevr_journal_set_fault_hook(nullptr);
      const std::string what = std::string(f.what) + " step " + std::to_string(n) + " of " + std::to_string(total);
      EXPECT_FALSE(o.root_left_open) << what << ": a failed close left the root open";
      ASSERT_NO_FATAL_FAILURE(expect_whole(o.ok, what));
    }
}

TEST_P(KindCrashTest, AWriterKilledAtAnyPointIsRolledBackByTheNextReader) {
  const int points[] = {1, 2, total / 5, total / 3, total / 2, 2 * total / 3, 4 * total / 5, total - 2, total - 1,
                        total};
  for (int n : points) {
    const std::string what = "killed at step " + std::to_string(n) + " of " + std::to_string(total);
    copy_root(pristine, root);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      detach_message_files();
      fault_step = n;
      kevr_journal_set_fault_hook(kill_here);
      GetParam().session(root);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
    const RootState got = capture_root(root);
    ASSERT_TRUE(got.opened) << what << ": " << got.reports;
    const bool done = difference(after, got).empty();
    EXPECT_TRUE(done || difference(before, got).empty()) << what << ": " << difference(before, got);
    ASSERT_NO_FATAL_FAILURE(expect_whole(done, what));
  }
}

// A writer under a file-size limit: whichever write the limit stops (a
// module's, the journal's, an index's at the close), the session ends in
// its own process and the next reader reads the root as before or as after.
TEST_P(KindCrashTest, AFileSizeLimitLeavesBeforeOrAfter) {
  for (const rlim_t kb : {1, 2, 4, 8, 12, 16, 20, 24, 32, 48, 64, 128}) {
    const std::string what = "a limit of " + std::to_string(kb) + " KB";
    copy_root(pristine, root);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      detach_message_files();
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit lim = {kb * 1024, kb * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(9);
      const Outcome o = GetParam().session(root);
      ::_exit((o.ok ? 0 : 1) | (o.root_left_open ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 4) << what;
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << what << ": a failed close left the root open";
    ASSERT_NO_FATAL_FAILURE(expect_whole((WEXITSTATUS(status) & 1) == 0, what));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindCrashTest, ::testing::ValuesIn(kinds()), kind_name);

}  // namespace
}  // namespace sessions
