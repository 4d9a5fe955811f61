// A write session that fails at any of its steps, runs into a full disk at
// any step, or is killed: the root then reads exactly as before the session
// or exactly as after it (security by security, index by index), never
// unreadable for long and never a mix, and the next write session works.
#include "session_db.h"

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
