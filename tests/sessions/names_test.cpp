// Stored file names and the files under them, turned hostile: names that
// would leave the root, names without their NUL, symbolic links, FIFOs and
// directories in place of the root's files. Each is tried by a reader and by
// a writer; refused ones are refused with a message, nothing hangs, and a
// file planted outside the root keeps its bytes and its modification time.
#include <fcntl.h>
#include <sys/stat.h>

#include "session_db.h"

namespace sessions {
namespace {

class NamesTest : public SessionTest {
 protected:
  std::string outside;  // planted next to the root, never to be written
  Bytes planted;

  void SetUp() override {
    SessionTest::SetUp();
    if (HasFatalFailure()) return;
    outside = dir + "outside.bin";
    planted = Bytes(4096, 0x5a);
    kevr_testing::write_bytes(outside, planted);
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, outside.c_str(), old, 0), 0);
  }

  // The module that holds the set's member of this module bit.
  static KEVR_MODULE* module_of(int k, int bit) {
    const int pos = kevr_set_search(k, kSet);
    auto* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[pos];
    auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int m = 0; m < s->moddesc.tabcount; ++m)
      if (mems[m]->modbit == bit) return static_cast<KEVR_MODULE**>(config[k]->moddesc.tab)[mems[m]->modnum];
    return nullptr;
  }

  // Stores a changed module entry in the root's configuration.
  void store_module(const std::function<void(KEVR_MODULE*)>& edit) {
    const int k = kevr_openroot(root.c_str(), "RW");
    ASSERT_GE(k, 0) << err_msg;
    edit(module_of(k, STK_PRICES));
    ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  }

  void expect_outside_untouched(const std::string& what) {
    EXPECT_EQ(kevr_testing::read_bytes(outside), planted) << what;
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 978307200) << what << ": the planted file was written";
  }

  // Opens the daily set in this mode; for a writer, the prices of one
  // security are changed too. The open's result, with err_msg kept.
  int try_open(const char* mode) {
    err_msg[0] = '\0';
    KEVR_STK_STRUCT stk{};
    const int k = kevr_stk_open(root.c_str(), kSet, &stk, STK_ALL_MODULES, mode, 0);
    if (k >= 0) {
      int key = permno(0);
      if (kevr_stk_read(k, kSet, &key, KEVR_SEARCH_EXACT, &stk, STK_ALL_MODULES) == 0 && mode[0] == 'R' &&
          mode[1] == 'W') {
        for (int p = stk.prc_ts->beg; p <= stk.prc_ts->end; ++p) stk.prc[p] += 1.0f;
        kevr_stk_update(k, kSet, key, &stk, STK_PRICES);
      }
      kevr_stk_close(k, kSet, &stk);
      if (config != nullptr && config[k] != nullptr) kevr_closeroot(k);
    }
    kevr_stk_free_stk(&stk, 0);
    return k;
  }
};

// How the module opener must answer in each mode: refused at location 668
// with this message, or (0) opened.
struct NameCase {
  const char* what;
  std::function<void(KEVR_MODULE*, const std::string& outside)> edit;
  int read_msg, write_msg;
};

TEST_F(NamesTest, HostileStoredModuleNamesAreRefusedInBothModes) {
  const NameCase cases[] = {
      {"parent directory", [](KEVR_MODULE* m, const std::string&) { std::snprintf(m->filename, 80, "../outside.bin"); },
       717, 717},
      {"name with a slash", [](KEVR_MODULE* m, const std::string&) { std::snprintf(m->filename, 80, "sub/x.bin"); },
       717, 717},
      {"absolute name kept relative",
       [](KEVR_MODULE* m, const std::string& o) { std::snprintf(m->filename, 80, "%s", o.c_str()); }, 717, 717},
      {"empty name", [](KEVR_MODULE* m, const std::string&) { std::memset(m->filename, 0, 80); }, 717, 717},
      {"name without its NUL", [](KEVR_MODULE* m, const std::string&) { std::memset(m->filename, 'x', 80); }, 717,
       717},
      {"dot dot", [](KEVR_MODULE* m, const std::string&) { std::snprintf(m->filename, 80, ".."); }, 717, 717},
      {"dot", [](KEVR_MODULE* m, const std::string&) { std::snprintf(m->filename, 80, "."); }, 717, 717},
      // A full path stored by another installation reads, and is never written.
      {"full path",
       [](KEVR_MODULE* m, const std::string& o) {
         m->pathkind = 1;
         std::snprintf(m->filename, 80, "%s", o.c_str());
       },
       0, 2034},
      {"full path without its NUL",
       [](KEVR_MODULE* m, const std::string&) {
         m->pathkind = 1;
         std::memset(m->filename, '/', 80);
       },
       717, 717},
  };
  ASSERT_NO_FATAL_FAILURE(copy_root(pristine, root));
  for (const NameCase& c : cases) {
    copy_root(pristine, root);
    ASSERT_NO_FATAL_FAILURE(store_module([&](KEVR_MODULE* m) { c.edit(m, outside); }));
    for (const char* mode : {"R", "RW"}) {
      const int want = mode[1] == 'W' ? c.write_msg : c.read_msg;
      const std::string what = std::string(c.what) + ", mode " + mode;
      const int k = try_open(mode);
      if (want == 0) {
        EXPECT_GE(k, 0) << what << ": " << err_msg;
      } else {
        EXPECT_EQ(k, -1) << what;
        EXPECT_TRUE(kevr_testing::reported(668, want)) << what << ": " << err_msg;
      }
      expect_outside_untouched(what);
    }
  }
}

// What lies under the name of a root file is checked when it is opened: a
// writer never writes through a symbolic or a hard link, nobody waits on a
// FIFO, and a directory is no file. A link to a good copy of the file outside the root
// may be read, and a writer that replaces or removes the file replaces or
// removes the link, never what it points to.
TEST_F(NamesTest, LinksFifosAndDirectoriesInPlaceOfRootFiles) {
  const std::string prices = "dstk_prices_mod_202.bin";
  struct FileCase {
    std::string file;
    const char* kind;  // "link" to the planted file, "copy" a link to a copy outside, "hard link" a second name
                       // of a copy outside, "fifo", "dir", "link to fifo"
    bool read_opens, write_opens;
  } cases[] = {
      {prices, "link", true, false},         {prices, "copy", true, false},
      {prices, "fifo", false, false},        {prices, "dir", false, false},
      {prices, "link to fifo", false, false}, {"kevr_addrs.bin", "copy", true, false},
      {"kevr_addrs.bin", "fifo", false, false}, {"kevr_config.bin", "copy", true, false},
      {"kevr_config.bin", "link", false, false}, {"kevr_indfl.bin", "copy", true, true},
      {"kevr_freel.bin", "copy", true, true},  {"kevr_scd_1.bin", "copy", true, true},
      {"kevr_cal_0.bin", "copy", true, true},  {"kevr_cal_0.bin", "link", false, false},
      // A second name of a file outside the root: a file written in place is
      // refused to a writer, one a writer replaces is replaced.
      {prices, "hard link", true, false},      {"kevr_addrs.bin", "hard link", true, false},
      {"kevr_config.bin", "hard link", true, false}, {"kevr_log.dat", "hard link", true, false},
      {"kevr_indfl.bin", "hard link", true, true}, {"kevr_scd_1.bin", "hard link", true, true},
  };
  const std::string fifo = dir + "outside.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0660), 0);
  const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
  for (const FileCase& c : cases) {
    for (const char* mode : {"R", "RW"}) {
      copy_root(pristine, root);
      const std::string p = root + c.file;
      const std::string copy = dir + "copy_" + c.file;
      ASSERT_TRUE(fs::exists(p)) << c.file;
      const std::string kind = c.kind;
      const bool outside_copy = kind == "copy" || kind == "hard link";
      if (outside_copy) {
        fs::remove(copy);
        fs::copy_file(p, copy);
        ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), old, 0), 0);
      }
      const Bytes copied = outside_copy ? kevr_testing::read_bytes(copy) : Bytes{};
      fs::remove(p);
      if (kind == "link") fs::create_symlink(outside, p);
      if (kind == "copy") fs::create_symlink(copy, p);
      if (kind == "hard link") fs::create_hard_link(copy, p);
      if (kind == "link to fifo") fs::create_symlink(fifo, p);
      if (kind == "fifo") { ASSERT_EQ(::mkfifo(p.c_str(), 0660), 0); }
      if (kind == "dir") fs::create_directory(p);
      const std::string what = c.file + " as " + kind + ", mode " + mode;
      const bool writer = mode[1] == 'W';
      const int k = try_open(mode);
      if (writer ? c.write_opens : c.read_opens) {
        EXPECT_GE(k, 0) << what << ": " << err_msg;
      } else {
        EXPECT_EQ(k, -1) << what;
        EXPECT_FALSE(std::string(err_msg).empty()) << what;
        if (kind == "hard link") {
          EXPECT_NE(std::string(err_msg).find("more than one hard link"), std::string::npos) << what << ": " << err_msg;
        }
      }
      expect_outside_untouched(what);
      if (outside_copy) {
        EXPECT_EQ(kevr_testing::read_bytes(copy), copied) << what;
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 978307200) << what << ": the copy outside was written";
      }
    }
  }
}

}  // namespace
}  // namespace sessions
