// The journal as the next open finds it: torn at its end, committed but not
// cleared up, damaged or hostile; and a write open of a root directory the
// process may not write.
#include <fcntl.h>
#include <sys/stat.h>

#include "session_db.h"

namespace sessions {
namespace {

// Journal records written the way the library writes them (big-endian
// numbers, a 32-bit FNV-1a sum over head, name and payload).
struct JournalText {
  Bytes b;
  explicit JournalText(int pid = 4711) {
    const char magic[8] = {'K', 'E', 'V', 'R', 'J', 'R', 'N', '1'};
    b.assign(magic, magic + 8);
    kevr_testing::put_be32(b, pid);
    kevr_testing::put_be32(b, 0);
  }
  JournalText& rec(char kind, const std::string& name, int a, const Bytes& payload = {}) {
    Bytes r = {static_cast<unsigned char>(kind), 0, 0, 0};
    kevr_testing::put_be32(r, int64_t(name.size()));
    kevr_testing::put_be32(r, a);
    kevr_testing::put_be32(r, 0);
    kevr_testing::put_be32(r, int64_t(payload.size()));
    r.insert(r.end(), name.begin(), name.end());
    r.insert(r.end(), payload.begin(), payload.end());
    uint32_t h = 2166136261u;
    for (unsigned char c : r) {
      h ^= c;
      h *= 16777619u;
    }
    kevr_testing::put_be32(r, int64_t(h));
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
  Bytes text(const std::string& s) const { return Bytes(s.begin(), s.end()); }
};

class JournalTest : public SessionTest {
 protected:
  std::string jpath() const { return root + KEVR_JOURNAL_FILE; }
  void plant(const JournalText& j) { kevr_testing::write_bytes(jpath(), j.b); }
};

TEST_F(JournalTest, ATornLastRecordIsIgnoredAndTheRestRolledBack) {
  const State before = capture(root);
  const std::string prices = "dstk_prices_mod_202.bin";
  const Bytes orig = kevr_testing::read_bytes(root + prices);
  ASSERT_GT(orig.size(), 600u);
  // What a session did before it died: overwrote 16 bytes at 100, grew the
  // file by 50, made a new file; the record of a further change is torn.
  Bytes changed = orig;
  for (int i = 100; i < 116; ++i) changed[size_t(i)] ^= 0xff;
  changed.resize(orig.size() + 50, 7);
  kevr_testing::write_bytes(root + prices, changed);
  kevr_testing::write_bytes(root + "kevr_new_mod.bin", Bytes(10, 1));
  JournalText j;
  j.rec('O', prices, int(orig.size()))
      .rec('P', prices, 0, Bytes(orig.begin(), orig.begin() + 4096 < orig.end() ? orig.begin() + 4096 : orig.end()))
      .rec('N', "kevr_new_mod.bin", 0)
      .rec('N', "kevr_addrs.bin", 0);
  j.b.resize(j.b.size() - 3);  // the last record did not reach the disk whole
  plant(j);
  // The first reader rolls the session back itself, says so, and reads the
  // root as it was.
  err_msg[0] = '\0';
  const int k = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_TRUE(kevr_testing::reported(3750, 2029)) << err_msg;
  ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  EXPECT_EQ(kevr_testing::read_bytes(root + prices), orig);
  EXPECT_FALSE(fs::exists(root + "kevr_new_mod.bin"));
  EXPECT_TRUE(fs::exists(root + "kevr_addrs.bin"));  // named only by the torn record
  EXPECT_FALSE(fs::exists(jpath()));
  EXPECT_EQ(difference(before, capture(root)), "");
}

TEST_F(JournalTest, ACommittedJournalIsReadableAndFinishedByTheNextWriter) {
  // The session replaced the free list and died while clearing up: the
  // original waits under its aside name.
  const std::string aside = "kevr_journal_0.old";
  fs::copy_file(root + "kevr_freel.bin", root + aside);
  JournalText j;
  j.rec('M', "kevr_freel.bin", 0, j.text(aside)).rec('C', "", 0);
  plant(j);
  const State before = capture(root);
  EXPECT_TRUE(before.opened) << before.reports;
  err_msg[0] = '\0';
  ASSERT_EQ(empty_session(root), 0) << err_msg;
  EXPECT_TRUE(kevr_testing::reported(3750, 2030)) << err_msg;
  EXPECT_FALSE(fs::exists(root + aside));
  EXPECT_FALSE(fs::exists(jpath()));
  EXPECT_TRUE(fs::exists(root + "kevr_freel.bin"));
}

TEST_F(JournalTest, DamagedOrHostileJournalsChangeNothing) {
  const std::string outside = dir + "outside.bin";
  const Bytes planted(64, 0x33);
  const std::string prices = "dstk_prices_mod_202.bin";
  fs::create_symlink(outside, root + "link.bin");
  struct Case {
    const char* what;
    Bytes journal;
    int loc;  // where the write open reports the refusal
  };
  JournalText bad_magic;
  bad_magic.b[0] = 'X';
  bad_magic.rec('N', "kevr_addrs.bin", 0);
  const Case cases[] = {
      {"not a journal", bad_magic.b, 3743},
      {"a name with a slash", JournalText().rec('N', "../outside.bin", 0).b, 3743},
      {"an absolute name", JournalText().rec('N', outside, 0).b, 3743},
      {"an aside with a slash", JournalText().rec('M', prices, 0, JournalText().text("../outside.bin")).b, 3743},
      {"the journal's own name", JournalText().rec('N', KEVR_JOURNAL_FILE, 0).b, 3743},
      {"a negative offset", JournalText().rec('P', prices, -8, Bytes(4, 0)).b, 3743},
      {"an unknown kind", JournalText().rec('Z', prices, 0).b, 3743},
      // A plain name under which a link points out of the root.
      {"bytes for a link", JournalText().rec('P', "link.bin", 0, Bytes(8, 0x44)).b, 3744},
      {"a length for a link", JournalText().rec('O', "link.bin", 0).b, 3744},
  };
  for (const Case& c : cases) {
    kevr_testing::write_bytes(outside, planted);
    const Bytes rootfile = kevr_testing::read_bytes(root + prices);
    kevr_testing::write_bytes(jpath(), c.journal);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_openroot(root.c_str(), "RW"), -1) << c.what;
    EXPECT_TRUE(kevr_testing::reported_at(c.loc)) << c.what << ": " << err_msg;
    EXPECT_EQ(kevr_testing::read_bytes(jpath()), c.journal) << c.what << ": the journal is kept";
    EXPECT_EQ(kevr_testing::read_bytes(outside), planted) << c.what;
    EXPECT_EQ(kevr_testing::read_bytes(root + prices), rootfile) << c.what;
    EXPECT_TRUE(fs::is_symlink(root + "link.bin")) << c.what;
    EXPECT_FALSE(fs::exists(root + "kevr_write.dat")) << c.what;
    // A reader refuses the root as well, and says why.
    EXPECT_FALSE(capture(root).opened) << c.what;
  }
}

// One process, one directory under two texts: without lock files (logflag
// 0) nothing but the journal tells the second open that the first is writing.
TEST_F(JournalTest, TheSameDirectoryUnderAnotherTextIsNotOpenedAgainWhileWritten) {
  conf_init.logflag = 0;
  const int k = kevr_openroot(root.c_str(), "RW");
  ASSERT_GE(k, 0) << err_msg;
  const std::string again = root + ".";
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_openroot(again.c_str(), "RW"), -1);
  EXPECT_TRUE(kevr_testing::reported(3746, 2028)) << err_msg;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_openroot(again.c_str(), "R"), -1);
  EXPECT_TRUE(kevr_testing::reported(3757, 2005)) << err_msg;
  EXPECT_TRUE(fs::exists(jpath()));
  ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  EXPECT_FALSE(fs::exists(jpath()));
  const int r = kevr_openroot(again.c_str(), "R");
  EXPECT_GE(r, 0) << err_msg;
  if (r >= 0) kevr_closeroot(r);
}

// Without write permission on the root directory a write open fails before
// it changes anything: no journal, no marker, no line in the lock file, no
// module file written. (As the superuser, whom permissions do not stop, the
// open runs as another user in a child process.)
TEST_F(JournalTest, AWriteOpenOfAnUnwritableDirectoryChangesNothing) {
  const uid_t nobody = 65534;
  const bool as_root = ::geteuid() == 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0666);
    if (as_root) {
      ASSERT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0);
    }
  }
  ::chmod(dir.c_str(), 0755);
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
  if (as_root) {
    ASSERT_EQ(::chown(root.c_str(), nobody, nobody), 0);
  }
  const auto before = [&] {
    std::map<std::string, std::pair<Bytes, int64_t>> files;
    for (const auto& e : fs::directory_iterator(root)) {
      struct stat st {};
      ::stat(e.path().c_str(), &st);
      files[e.path().filename().string()] = {kevr_testing::read_bytes(e.path().string()),
                                             int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return files;
  };
  const auto files = before();
  const ChildResult r = in_child([&] {
    if (as_root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return -50;
    return price_session(root, permno(0), 1.0f);
  });
  ::chmod(root.c_str(), 0755);
  ASSERT_NE(r.rc, -50) << "cannot run as another user";
  EXPECT_EQ(r.rc, -1);
  EXPECT_TRUE(kevr_testing::reported_in(r.reports, 4755, 2026)) << r.reports;
  EXPECT_EQ(before(), files);
}

}  // namespace
}  // namespace sessions
