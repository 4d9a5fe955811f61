// Creating, opening and closing roots, and the root configuration file.
#include <fcntl.h>

#include "rootio_fixture.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_msg.h"

namespace {

// These tests drive the life of a root from kevr_newroot through kevr_openroot to kevr_closeroot,
// and judge it by the bytes left on disk, the slot in the shared config table and the reports in
// err_msg. The configuration file tests skip the normal open: build_root fills a root in memory,
// save writes it, and load reads it into another slot or meets a damaged copy. The tests on
// secondary indexes, failed closes and failed inserts come last. Reports outlive the call that
// made them, so clear_reports has to run before a check that depends on a fresh or absent report.
class RootTest : public RootioTest {};

TEST_F(RootTest, NewRootWritesExactlyItsFilesAndTheRootRecord) {
  // Without the trailing "/" the files still land inside the directory.
  std::string bare = dir.substr(0, dir.size() - 1);
  // dir ends in "/" and bare does not. If the slash were not added back, the file names would be
  // glued to the directory name and files() would not find them in dir.
  ASSERT_EQ(kevr_newroot(bare.c_str()), 0) << err_msg;
  EXPECT_EQ(files(), (std::set<std::string>{"kevr_config.bin", "kevr_addrs.bin", "kevr_indfl.bin",
                                             "kevr_freel.bin"}));
  EXPECT_EQ(config[0], nullptr);  // the slot is free again
  const Bytes got = read_file("kevr_config.bin");
  ASSERT_EQ(got.size(), 720u);

  // The expected record starts as zeros, so a byte that is not set below must be zero in the file
  // too. The comparison of the whole vector therefore also catches stray bytes in gaps and text
  // padding.
  Bytes want(720, 0);
  put_be32(want, 0, 11);
  put_be32(want, 48, -1);  // configfd
  // The time cannot be predicted, so it is taken from the file and the comparison proves nothing
  // about it. The newline check at 144 + 24 is what tests its form: 24 characters, a newline, then
  // the NUL.
  std::memcpy(want.data() + 144, got.data() + 144, 26);  // the creation time
  const std::string ver = "test version 1.0";
  std::memcpy(want.data() + 224, ver.data(), ver.size());
  put_be32(want, 304, -1);
  put_be32(want, 308, -1);
  put_be32(want, 312, 0);
  // The 57 ints run from 316 to 316 + 228 = 544, which is where the first table descriptor starts.
  for (int i = 0; i < 57; ++i) put_be32(want, 316 + 4 * size_t(i), -6);
  const int types[5] = {12, 13, 14, 16, 17};
  const int caps[5] = {kMaxCals, kMaxScnds, kMaxSets, kMaxMods, 1000};
  for (int i = 0; i < 5; ++i) {
    // A descriptor takes 28 bytes with its type first and its capacity at 16. The module table is
    // the fourth, so it starts at 544 + 3 * 28 = 628.
    put_be32(want, 544 + 28 * size_t(i), types[i]);
    put_be32(want, 544 + 28 * size_t(i) + 16, caps[i]);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(got[144 + 24], '\n');
  EXPECT_EQ(read_file("kevr_addrs.bin").size(), 0u);
  EXPECT_EQ(read_file("kevr_indfl.bin"), Bytes(4, 0));
  // The new free-space file holds one zero int for each module the limits allow, although the root
  // has no modules yet.
  EXPECT_EQ(read_file("kevr_freel.bin"), Bytes(4 * kMaxMods, 0));
}

TEST_F(RootTest, NewRootRefusesAnExistingRootAndChangesNothing) {
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0);
  const Bytes before = read_file("kevr_config.bin");
  clear_reports();
  EXPECT_EQ(kevr_newroot(dir.c_str()), -1);
  EXPECT_TRUE(reported(650, 50)) << err_msg;
  EXPECT_EQ(read_file("kevr_config.bin"), before);
}

TEST_F(RootTest, FailedNewRootRemovesWhatItCreated) {
  // kevr_addrs.bin is there already: the create of kevr_config.bin is undone.
  write_file("kevr_addrs.bin", Bytes{1, 2, 3});
  EXPECT_EQ(kevr_newroot(dir.c_str()), -1);
  EXPECT_TRUE(reported(651, 50)) << err_msg;
  // The cleanup has to tell its own files from those it found: kevr_config.bin goes, while
  // kevr_addrs.bin stays with its three bytes.
  EXPECT_EQ(files(), std::set<std::string>{"kevr_addrs.bin"});
  EXPECT_EQ(read_file("kevr_addrs.bin"), (Bytes{1, 2, 3}));
  std::filesystem::remove(path("kevr_addrs.bin"));
  EXPECT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;  // a retry succeeds
}

TEST_F(RootTest, OpenSameDirectoryWithAndWithoutSlash) {
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0);
  const std::string bare = dir.substr(0, dir.size() - 1);
  const int a = kevr_openroot(bare.c_str(), "R");
  ASSERT_GE(a, 0) << err_msg;
  EXPECT_EQ(root(a)->rootdir, dir);
  // Both spellings lead to the same slot, and the second open does not raise the mode. A caller
  // that asks for "RW" must check the root's mode, since a good slot number does not prove that it
  // may write.
  EXPECT_EQ(kevr_openroot(dir.c_str(), "RW"), a);  // stays read-only
  EXPECT_EQ(root(a)->mode, KEVR_ROOT_R);
  // Two opens are undone by one close: the slot is emptied at once, so opens of a root are not
  // counted.
  EXPECT_EQ(kevr_closeroot(a), 0) << err_msg;
  EXPECT_EQ(config[a], nullptr);
}

TEST_F(RootTest, OpenModesAndRefusals) {
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0);
  // A rootmode of -1 marks a text that must be refused. Case matters for the text as a whole: "rw"
  // is accepted but "Rw" is not.
  struct Case {
    const char* mode;
    int rootmode;
  } cases[] = {{"r", KEVR_ROOT_R}, {"w", KEVR_ROOT_RW}, {"W", KEVR_ROOT_RW}, {"rw", KEVR_ROOT_RW},
               {"wx", KEVR_ROOT_WX}, {"Rw", -1}, {"x", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The complaint about a bad mode goes to standard output, not to err_msg. The capture is ended
    // right after the open, before a failing check can leave the loop with it still running.
    testing::internal::CaptureStdout();
    const int n = kevr_openroot(dir.c_str(), c.mode);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.rootmode < 0) {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(out, std::string("Invalid mode:<") + c.mode + "> for opening the configuration file.\n");
      continue;
    }
    ASSERT_GE(n, 0) << err_msg;
    EXPECT_EQ(root(n)->mode, c.rootmode);
    // The close in each round is needed: an open of a root that is still open returns the old slot
    // with its old mode, and the next case would test nothing.
    EXPECT_EQ(kevr_closeroot(n), 0) << err_msg;
  }
}

// The limit lies between 220 and 221 characters, counted without a closing slash. Both
// kevr_openroot and kevr_newroot must refuse the longer path.
TEST_F(RootTest, DirectoryLengthLimit) {
  std::string d220(220, 'a');
  d220[0] = '/';
  std::string d221 = d220 + "b";
  EXPECT_EQ(kevr_openroot(d221.c_str(), "R"), -1);
  EXPECT_TRUE(reported(4684, 86)) << err_msg;
  // Without this the report from the 221-character path would still be there and the check that
  // 4684 is absent would fail.
  clear_reports();
  EXPECT_EQ(kevr_openroot(d220.c_str(), "R"), -1);
  EXPECT_FALSE(reported(4684, 86));  // accepted, fails later: no such file
  EXPECT_TRUE(reported(674, 50)) << err_msg;
  EXPECT_EQ(kevr_newroot(d221.c_str()), -1);
  EXPECT_TRUE(reported(4685, 86));
}

TEST_F(RootTest, AllSlotsTaken) {
  std::vector<std::string> dirs;
  for (int i = 0; i < kRoots; ++i) {
    dirs.push_back(dir + "r" + std::to_string(i) + "/");
    std::filesystem::create_directory(dirs.back());
    ASSERT_EQ(kevr_newroot(dirs.back().c_str()), 0) << err_msg;
    // Slots are handed out from 0 upward. kevr_newroot borrows a slot and returns it, so the last
    // round still finds one free for both of its calls.
    ASSERT_EQ(kevr_openroot(dirs.back().c_str(), "R"), i) << err_msg;
  }
  ASSERT_EQ(kevr_newroot(dir.c_str()), -1);  // no slot to create with either
  EXPECT_TRUE(reported(653, 180)) << err_msg;
  // A refusal for want of a slot must not leave half a root behind, which would make a later
  // create fail as if a root existed.
  EXPECT_FALSE(std::filesystem::exists(path("kevr_config.bin")));
  clear_reports();
  EXPECT_EQ(kevr_openroot(dirs[0].c_str(), "R"), 0);  // already open: no slot needed
  // The directory does not exist either, but the report is the one for the full table.
  EXPECT_EQ(kevr_openroot((dir + "other").c_str(), "R"), -1);
  EXPECT_TRUE(reported(675, 180)) << err_msg;
}

TEST_F(RootTest, ClosingAReadOnlyRootWritesNothing) {
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0);
  int n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0);
  add_calendar(n, 100, 30);
  ASSERT_GE(kevr_insmod(n, new_module(1, "m_mod_1.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), 0) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  std::vector<Bytes> before;
  const std::set<std::string> names = files();
  // The contents are stored in the sorted order of the names, and the loop at the end walks the
  // same set with a plain index to pair them up again.
  for (const std::string& f : names) before.push_back(read_file(f));
  n = kevr_openroot(dir.c_str(), "R");
  ASSERT_GE(n, 0) << err_msg;
  // A module is opened and closed as well, so that closing a module in a read-only root is covered
  // by the comparison and not just closing the root.
  ASSERT_EQ(kevr_openmod(n, 0, 0), 0) << err_msg;
  ASSERT_EQ(kevr_closemod(n, 0), 0) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  EXPECT_EQ(files(), names);
  size_t i = 0;
  for (const std::string& f : names) EXPECT_EQ(read_file(f), before[i++]) << f;
}

TEST_F(RootTest, DiscardedRootLeavesItsDirectoryAsItWasAndItsLockFree) {
  conf_init.logflag = 1;
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
  std::vector<Bytes> before;
  const std::set<std::string> names = files();
  for (const std::string& f : names) before.push_back(read_file(f));
  int n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  add_calendar(n, 100, 30);
  ASSERT_GE(kevr_insmod(n, new_module(1, "m_mod_1.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), 0) << err_msg;
  // The data file is made by the insert itself, before a close. This shows that the discard below
  // has something to remove.
  EXPECT_TRUE(exists("m_mod_1.bin"));
  EXPECT_EQ(kevr_closeroot_discard(n), 0) << err_msg;
  EXPECT_EQ(config[n], nullptr);
  EXPECT_EQ(files(), names);
  size_t i = 0;
  // The lock file only gains its access line.
  for (const std::string& f : names) {
    if (f != "kevr_log.dat") {
      EXPECT_EQ(read_file(f), before[i]) << f;
    }
    // The index moves on for the skipped lock file too, otherwise the names after it would be
    // compared with the wrong contents.
    ++i;
  }
  // The writer lock is gone: the root opens for writing again.
  n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  // The module existed only in memory and in its data file. The configuration read back from disk
  // has none, so the discard did not save it.
  EXPECT_EQ(root(n)->moddesc.tabcount, 0);
  EXPECT_EQ(kevr_closeroot(n), 0) << err_msg;
  // The slot is already empty here, and discarding an empty slot is an error rather than a crash
  // or a silent success.
  EXPECT_EQ(kevr_closeroot_discard(n), -1);
}

// ---- The configuration file ---------------------------------------------------------

// Builds a root in slot n with a module of all three element kinds, a set with
// two members, a calendar slot and a live and a deleted secondary index.
KEVR_CONFIG_ROOT* build_root(int n, const std::string& dir) {
  // The root and its tables come from the C allocator because kevr_closeroot releases them. Slot n
  // must be empty on entry, as its old pointer is overwritten without being freed.
  auto* r = static_cast<KEVR_CONFIG_ROOT*>(std::calloc(1, sizeof(KEVR_CONFIG_ROOT)));
  config[n] = r;
  r->objtype = 11;
  r->mode = KEVR_ROOT_RW;
  r->curkey = 3;
  for (int i = 0; i < 8; ++i) r->setkey[i] = 10 + i;
  r->infoval = 77;
  r->res_56 = 1.5;
  std::snprintf(r->configpath, sizeof r->configpath, "cfg/path");
  std::snprintf(r->create_date, sizeof r->create_date, "Thu Jun 21 10:00:00 2012\n");
  std::snprintf(r->cutoff_date, sizeof r->cutoff_date, "Fri Jun 22 11:00:00 2012");
  std::snprintf(r->operversion, sizeof r->operversion, "v9");
  r->addrkey = 5;
  r->addrpos = 116;
  r->addrwidth = 2;
  // The values run from -6 to 50 without repeats, so an entry that is shifted or swapped on the
  // way through the file shows up.
  for (int i = 0; i < 57; ++i) r->addrrec[i] = i - 6;
  r->lim_maxmods = 8;
  r->lim_maxsets = 10;
  r->lim_maxcals = 4;
  r->lim_maxscnds = 4;
  KEVR_TABLE_DESC* d[5] = {&r->caldesc, &r->scddesc, &r->setdesc, &r->moddesc, &r->keydesc};
  // These differ from one another so that mixed-up descriptors are noticed. They do not size the
  // arrays below, which follow the lim_ values: the module table has 8 places although its tabmax
  // is 7.
  const int tabmax[5] = {4, 3, 6, 7, 8};
  for (int i = 0; i < 5; ++i) {
    d[i]->tabtype = 12 + i;
    d[i]->tabmax = tabmax[i];
  }
  r->keydesc.tabcount = 0;
  r->addrbuf.kind = 6;
  r->addrbuf.fd = -1;
  r->addrbuf.size = 4096;
  std::snprintf(r->rootdir, sizeof r->rootdir, "%s", dir.c_str());

  auto** mods = static_cast<KEVR_MODULE**>(std::calloc(8, sizeof(void*)));
  mods[0] = RootioTest::new_module(3, "a_mod_3.bin",
                                   RootioTest::chain({RootioTest::elem(KEVR_OBJ_TS, 11, 1, 4, 40, 100),
                                                      RootioTest::elem(KEVR_OBJ_ARR, 12, 2, 4, 9),
                                                      RootioTest::elem(KEVR_OBJ_ROW, 13, 2, 4, 1)}));
  mods[0]->growsize = -150;
  mods[0]->growmode = 2;
  mods[0]->fileattr[1] = 9;
  mods[0]->status = KEVR_MOD_OPEN;  // saved while open: loads closed
  static_cast<KEVR_TIMESERIES*>(mods[0]->objs->obj)->caltype = 2;
  // The series and its list element both carry a caltype, and they are set alike so that the two
  // copies agree.
  mods[0]->objs->caltype = 2;
  mods[1] = RootioTest::new_module(4, "a_mod_4.bin", nullptr);  // no templates: 268 bytes
  r->moddesc.tab = mods;
  r->moddesc.tabcount = 2;

  auto** sets = static_cast<KEVR_SET**>(std::calloc(10, sizeof(void*)));
  auto* s = static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
  s->setid = 10;
  s->setcode = 1;
  s->settype = 1;
  std::snprintf(s->name, sizeof s->name, "stocks");
  s->status = KEVR_SET_CLOSED;
  // The mask joins the bits of the two members, 1 | 2 = 3. The open mask gets the same value
  // although the set is closed, so that a load which fails to reset it to 0 is caught.
  s->modmask = 3;
  s->openmask = 3;
  // Three places for two members: the last stays null, as it must in the loaded set.
  auto** members = static_cast<KEVR_SETMOD**>(std::calloc(3, sizeof(void*)));
  for (int k = 0; k < 2; ++k) members[k] = static_cast<KEVR_SETMOD*>(std::malloc(sizeof(KEVR_SETMOD)));
  *members[0] = KEVR_SETMOD{3, 50, 0, 1};
  *members[1] = KEVR_SETMOD{4, 51, 1, 2};
  s->moddesc.tab = members;
  s->moddesc.tabcount = 2;
  sets[0] = s;
  r->setdesc.tab = sets;
  r->setdesc.tabcount = 1;

  // The calendar table starts empty with room for four. Tests that want a calendar call
  // add_calendar after this function.
  auto** cals = static_cast<KEVR_CONFIG_CAL**>(std::calloc(4, sizeof(void*)));
  r->caldesc.tab = cals;

  auto** scds = static_cast<KEVR_SCD**>(std::calloc(4, sizeof(void*)));
  auto* live = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
  *live = KEVR_SCD{};
  live->id = 1;
  live->type = 1;
  live->keyobjtype = 230;
  live->typeinfo = 41;
  live->keysize = 8;
  live->perpage = 3;
  // The sizes fit together: 8-byte keys at 3 per page give 24 bytes, and 5 keys need 2 pages, in
  // line with the two entries of pagearr.
  live->pagesize = 24;
  live->status = 1;
  live->nkeys = 5;
  live->lastpos = 1;
  live->bufsize = 64;
  std::snprintf(live->label, sizeof live->label, "PERMCO");
  std::snprintf(live->filename, sizeof live->filename, "../../etc/passwd");  // rebuilt from the id
  live->pagearr = KEVR_ARRAY{3, 230, 0, 8, 2, 2, 0, nullptr};
  live->pagearr.arr = std::calloc(2, 8);
  // Four ints make two entries of 8 bytes, (100, 7) and (300, 9). These 16 bytes follow the live
  // index's 320-byte record in the file.
  const int32_t keys[4] = {100, 7, 300, 9};
  std::memcpy(live->pagearr.arr, keys, 16);
  live->leafarr = KEVR_ARRAY{3, 230, 0, 8, 3, 0, 0, nullptr};
  scds[0] = live;
  auto* gone = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
  gone->status = 6;
  // The count says 2 but there is no array. Saving a deleted index must go by its status and write
  // no keys, and loading it must leave the pointer null.
  gone->pagearr = KEVR_ARRAY{3, 230, 0, 8, 2, 2, 0, nullptr};
  scds[1] = gone;
  r->scddesc.tab = scds;
  r->scddesc.tabcount = 2;
  return r;
}

// Saves a root from one slot and loads it into another without kevr_openroot, so that a test can
// choose the file and see the plain result of kevr_config_load.
class ConfigFileTest : public RootioTest {
 protected:
  // Loads the file into a fresh root in slot n with tables of the limits.
  int load(int n, const std::string& file) {
    // The tables have to exist before the load, because the counts in the file are checked against
    // the places allocated here. The limits match those of build_root.
    auto* r = static_cast<KEVR_CONFIG_ROOT*>(std::calloc(1, sizeof(KEVR_CONFIG_ROOT)));
    r->lim_maxmods = 8;
    r->lim_maxsets = 10;
    r->lim_maxcals = 4;
    r->lim_maxscnds = 4;
    std::snprintf(r->rootdir, sizeof r->rootdir, "%s", dir.c_str());
    r->addrbuf.fd = -1;
    config[n] = r;
    // These four and the root's own descriptors point to the same memory. A later load makes them
    // point to the newer root's tables.
    module = static_cast<KEVR_MODULE**>(std::calloc(8, sizeof(void*)));
    set = static_cast<KEVR_SET**>(std::calloc(10, sizeof(void*)));
    calarr = static_cast<KEVR_CONFIG_CAL**>(std::calloc(4, sizeof(void*)));
    scdarr = static_cast<KEVR_SCD**>(std::calloc(4, sizeof(void*)));
    r->moddesc.tab = module;
    r->setdesc.tab = set;
    r->caldesc.tab = calarr;
    r->scddesc.tab = scdarr;
    const int fd = open(path(file).c_str(), O_RDONLY);
    // A failed load leaves the partly filled root in slot n, and the caller has to close it.
    const int rc = kevr_config_load(n, fd);
    close(fd);
    // Closing a root that is open for reading writes nothing, so the files under test stay as they
    // are.
    r->mode = KEVR_ROOT_R;  // released by kevr_closeroot with the rest
    return rc;
  }
  void save(int n, const std::string& file) {
    // Truncating matters because file sizes are compared: bytes left from a longer earlier file
    // would count.
    const int fd = open(path(file).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(kevr_config_save(n, fd), 0) << err_msg;
    close(fd);
  }
};

TEST_F(ConfigFileTest, RoundTripFieldForField) {
  KEVR_CONFIG_ROOT* a = build_root(0, dir);
  add_calendar(0, 100, 30);
  // Claims loaded arrays for the calendar, so that the check for 0 after the load tests a real
  // reset.
  static_cast<KEVR_CONFIG_CAL**>(a->caldesc.tab)[0]->calobj.caltype = 2;
  save(0, "kevr_config.bin");
  const Bytes file = read_file("kevr_config.bin");
  // Root, module with three elements, empty module, set with two members,
  // calendar, live index with two page keys, deleted index.
  EXPECT_EQ(file.size(), 720u + (268 + 132 + 128 + 116) + 268 + (148 + 32) + 156 + (320 + 16) + 320);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 720 + 72), "test module 3");
  ASSERT_EQ(load(1, "kevr_config.bin"), 0) << err_msg;
  KEVR_CONFIG_ROOT* b = config[1];

  EXPECT_EQ(b->curkey, 3);
  EXPECT_EQ(b->setkey[7], 17);
  EXPECT_EQ(b->configfd, -1);
  EXPECT_EQ(b->infoval, 77);
  EXPECT_EQ(b->res_56, 1.5);
  EXPECT_STREQ(b->configpath, "cfg/path");
  EXPECT_STREQ(b->create_date, a->create_date);
  EXPECT_STREQ(b->cutoff_date, a->cutoff_date);
  EXPECT_STREQ(b->operversion, "v9");
  EXPECT_EQ(b->addrkey, 5);
  EXPECT_EQ(b->addrpos, 116);
  EXPECT_EQ(b->addrwidth, 2);
  EXPECT_EQ(0, std::memcmp(b->addrrec, a->addrrec, sizeof a->addrrec));
  EXPECT_EQ(b->addrbuf.size, 4096);
  EXPECT_EQ(b->moddesc.tabmax, 7);
  EXPECT_EQ(b->moddesc.tabcount, 2);

  KEVR_MODULE* m = mod(1, 0);
  EXPECT_EQ(m->modid, 3);
  EXPECT_EQ(m->growsize, -150);
  EXPECT_EQ(m->fileattr[1], 9);
  EXPECT_EQ(m->status, KEVR_SET_CLOSED);
  EXPECT_STREQ(m->filename, "a_mod_3.bin");
  ASSERT_EQ(m->numobjs, 3);
  EXPECT_EQ(m->objs->prev, m->objs);
  // The element lists are compared by layout across the two roots. The link checks around this
  // line cover what a walk forward does not show: the head's prev points to itself and the last
  // next is null.
  EXPECT_EQ(kevr_objcmp(m->objs, mod(0, 0)->objs), 0) << err_msg;
  EXPECT_EQ(m->objs->next->next->next, nullptr);
  EXPECT_EQ(m->objs->next->prev, m->objs);
  EXPECT_EQ(m->objs->objid, 11);
  EXPECT_STREQ(m->objs->next->name, "obj12");
  EXPECT_EQ(mod(1, 1)->numobjs, 0);
  EXPECT_EQ(mod(1, 1)->objs, nullptr);

  auto* s = static_cast<KEVR_SET**>(b->setdesc.tab)[0];
  EXPECT_EQ(s->setid, 10);
  EXPECT_STREQ(s->name, "stocks");
  EXPECT_EQ(s->modmask, 3);
  EXPECT_EQ(s->openmask, 0);
  ASSERT_EQ(s->moddesc.tabcount, 2);
  auto** members = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  EXPECT_EQ(members[1]->modid, 4);
  EXPECT_EQ(members[1]->modbit, 2);
  EXPECT_EQ(members[2], nullptr);  // a place per member of the set type

  auto* c = static_cast<KEVR_CONFIG_CAL**>(b->caldesc.tab)[0];
  EXPECT_EQ(c->calid, 100);
  EXPECT_EQ(c->spare, 2.5);
  EXPECT_EQ(c->calobj.objtype, 1);
  EXPECT_EQ(c->calobj.ndays, 30);
  EXPECT_EQ(c->calobj.caltype, 0);  // no array is loaded at open
  EXPECT_STREQ(c->calobj.name, "calendar 100");

  auto** scds = static_cast<KEVR_SCD**>(b->scddesc.tab);
  EXPECT_EQ(scds[0]->status, 1);
  EXPECT_STREQ(scds[0]->filename, "kevr_scd_1.bin");
  EXPECT_STREQ(scds[0]->label, "PERMCO");
  ASSERT_NE(scds[0]->pagearr.arr, nullptr);
  EXPECT_EQ(0, std::memcmp(scds[0]->pagearr.arr, static_cast<KEVR_SCD**>(a->scddesc.tab)[0]->pagearr.arr, 16));
  EXPECT_EQ(scds[1]->status, 6);
  EXPECT_EQ(scds[1]->pagearr.arr, nullptr);
  EXPECT_EQ(scds[1]->leafarr.arr, nullptr);

  // Saved again, the loaded root gives the same bytes.
  b->mode = KEVR_ROOT_RW;
  save(1, "again.bin");
  // Only the runtime states differ: the module saved open is closed, the
  // set's open mask is 0.
  Bytes want = file;
  // These are the module's status at 12 in its record and the set's open mask at 112. The
  // calendar's caltype needs no patch although root 0 holds 2 and root 1 holds 0, so both saves
  // must store the same value.
  put_be32(want, 720 + 12, KEVR_SET_CLOSED);
  put_be32(want, 720 + 644 + 268 + 112, 0);
  const Bytes again = read_file("again.bin");
  ASSERT_EQ(again.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(again[i], want[i]) << "byte " << i;
  // Both roots go back to read-only so that closing them does not write to the directory.
  b->mode = KEVR_ROOT_R;
  a->mode = KEVR_ROOT_R;
}

// A damaged file must not leave runtime state that claims what is not there:
// a calendar stored with array bits would be handed out by kevr_cal_load
// without its arrays, and texts that fill their arrays would run into the
// next field in every string routine of a caller.
TEST_F(ConfigFileTest, DamagedStateIsNotTakenOver) {
  build_root(0, dir);
  add_calendar(0, 100, 30);
  save(0, "kevr_config.bin");
  Bytes f = read_file("kevr_config.bin");
  const size_t mods = 720, sets = 720 + 644 + 268, cals = sets + 148 + 2 * 16;
  // Confirms the computed offset before the file is damaged. If the layout moved, the next line
  // would spoil some other field and the test would pass for the wrong reason.
  ASSERT_EQ(be32(f, cals + 36 + 4), 100);  // the calendar object's calid
  put_be32(f, cals + 36 + 12, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST);
  struct Text {
    size_t at, width;
  } texts[] = {{64, 80}, {144, 26}, {170, 26}, {224, 80}, {mods + 72, 80}, {mods + 152, 80}, {sets + 16, 80}};
  // Each text is filled to its full width, which leaves no room for a NUL. After the load the last
  // character has to give way: 80 becomes 79 and 26 becomes 25.
  for (const Text& t : texts) std::memset(f.data() + t.at, 'x', t.width);
  write_file("damaged.bin", f);
  clear_reports();
  // Damage of this kind is mended, not refused: the load succeeds and the checks below look at
  // what it kept.
  ASSERT_EQ(load(1, "damaged.bin"), 0) << err_msg;
  KEVR_CONFIG_ROOT* r = config[1];
  EXPECT_EQ(static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab)[0]->calobj.caltype, 0);
  KEVR_MODULE* m = static_cast<KEVR_MODULE**>(r->moddesc.tab)[0];
  KEVR_SET* s = static_cast<KEVR_SET**>(r->setdesc.tab)[0];
  EXPECT_EQ(strnlen(r->configpath, 80), 79u);
  EXPECT_EQ(strnlen(r->create_date, 26), 25u);
  EXPECT_EQ(strnlen(r->cutoff_date, 26), 25u);
  EXPECT_EQ(strnlen(r->operversion, 80), 79u);
  EXPECT_EQ(strnlen(m->name, 80), 79u);
  // The file name is kept as stored, and a name without its NUL opens nothing.
  EXPECT_EQ(strnlen(m->filename, 80), 80u);
  EXPECT_EQ(kevr_openmod(1, 0, 0), -1);
  EXPECT_TRUE(reported(668, 717)) << err_msg;
  EXPECT_EQ(strnlen(s->name, 80), 79u);
  kevr_closeroot(1);
  config[0]->mode = KEVR_ROOT_R;
}

TEST_F(ConfigFileTest, ModeEightReversesNumbersNotTexts) {
  KEVR_CONFIG_ROOT* a = build_root(0, dir);
  a->mode = KEVR_ROOT_WX;
  save(0, "kevr_config.bin");
  const Bytes f = read_file("kevr_config.bin");
  EXPECT_EQ(f[0], 11);  // little-endian
  // The bytes are 0B 00 00 00, so reading them as big-endian gives 11 * 2^24. The text at 64 reads
  // the same in either mode.
  EXPECT_EQ(be32(f, 0), 11 << 24);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()) + 64), "cfg/path");
  a->mode = KEVR_ROOT_R;
}

// The calendar entry repeats the calendar's objtype at offset 32 and the
// secondary-index entry the page-table header's first int at 224. They are
// numbers of the file like any other: big-endian, little-endian in mode 8.
TEST_F(ConfigFileTest, DuplicatedFieldsFollowTheFileByteOrder) {
  const size_t sets = 720 + 644 + 268, cals = sets + 148 + 2 * 16, live = cals + 156,
               gone = live + 320 + 16;
  for (int mode : {KEVR_ROOT_RW, KEVR_ROOT_WX}) {
    SCOPED_TRACE(mode);
    KEVR_CONFIG_ROOT* a = build_root(0, dir);
    add_calendar(0, 100, 30);
    a->mode = mode;
    save(0, "kevr_config.bin");
    const Bytes f = read_file("kevr_config.bin");
    // Picks the reader that fits the mode under test, so the same expected numbers serve both byte
    // orders.
    auto num = [&](size_t at) { return mode == KEVR_ROOT_WX ? kevr_testing::le32_at(f, at) : be32(f, at); };
    EXPECT_EQ(num(cals + 32), 1);
    EXPECT_EQ(num(cals + 36), 1);
    for (size_t scd : {live, gone}) {
      // The page-table header itself begins at 228 with its objtype 3, and 224 repeats that int.
      // The deleted index must carry both as well.
      EXPECT_EQ(num(scd + 224), 3) << scd;
      EXPECT_EQ(num(scd + 228), 3) << scd;
    }
    if (mode == KEVR_ROOT_RW) {
      ASSERT_EQ(load(1, "kevr_config.bin"), 0) << err_msg;
      EXPECT_EQ(static_cast<KEVR_CONFIG_CAL**>(config[1]->caldesc.tab)[0]->calobj.objtype, 1);
      EXPECT_EQ(static_cast<KEVR_SCD**>(config[1]->scddesc.tab)[0]->pagearr.objtype, 3);
      kevr_closeroot(1);
    }
    a->mode = KEVR_ROOT_R;
    // build_root puts a new root into slot 0 in the next round, so this one has to be released
    // first. The mode is set to read-only just before to keep the close from writing.
    kevr_closeroot(0);
  }
}

TEST_F(ConfigFileTest, ShortFilesAndOversizedCountsAreRefused) {
  build_root(0, dir);
  save(0, "kevr_config.bin");
  const Bytes full = read_file("kevr_config.bin");
  // Each size ends the file inside a different read, and loc is the place that must report it. For
  // example, 560 falls in the first table descriptor (544 to 572), and 720 + 300 in the first
  // element, which starts 268 bytes into the module.
  struct Cut {
    size_t size;
    int loc;
  } cuts[] = {{100, 531},          {560, 4713},          {670, 4717},        {715, 4718},
              {720 + 100, 533},    {720 + 240, 4719},    {720 + 300, 535},   {720 + 380, 539},
              {720 + 644 + 268 + 100, 544}, {720 + 644 + 268 + 160, 547}};
  int slot = 1;
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.loc);
    write_file("cut.bin", Bytes(full.begin(), full.begin() + long(c.size)));
    clear_reports();
    EXPECT_EQ(load(slot, "cut.bin"), -1);
    EXPECT_TRUE(reported(c.loc, 50)) << err_msg;
    // Frees the slot and the partly loaded root so that the next case can use the same slot.
    kevr_closeroot(slot);
  }
  // More modules than the table the open allocated.
  Bytes big = full;
  // The module descriptor starts at 628 and its count is at 20. The value 9 is one more than the 8
  // places load allocates, so accepting it would write past the table.
  put_be32(big, 628 + 20, 9);
  write_file("big.bin", big);
  clear_reports();
  EXPECT_EQ(load(slot, "big.bin"), -1);
  EXPECT_TRUE(reported(9999, 715)) << err_msg;
  kevr_closeroot(slot);
  // A set id the configuration does not know.
  Bytes unknown = full;
  // The set id is the second int of the set's record. The file is otherwise intact, so the refusal
  // comes from the id alone.
  put_be32(unknown, 720 + 644 + 268 + 4, 99);
  write_file("unknown.bin", unknown);
  clear_reports();
  EXPECT_EQ(load(slot, "unknown.bin"), -1);
  EXPECT_TRUE(reported(4720, 1533)) << err_msg;
  kevr_closeroot(slot);
  // An element kind 4.
  Bytes kind4 = full;
  // The first element follows the 268-byte module header and begins with its kind, which decides
  // how many bytes belong to it. An unknown kind leaves no way to find the next record.
  put_be32(kind4, 720 + 268, 4);
  write_file("kind4.bin", kind4);
  clear_reports();
  EXPECT_EQ(load(slot, "kind4.bin"), -1);
  EXPECT_TRUE(reported(542, 303)) << err_msg;
  kevr_closeroot(slot);
  // A set member naming a module place outside the module table.
  for (int modnum : {2, -1, 1 << 30}) {
    Bytes member = full;
    put_be32(member, 720 + 644 + 268 + 148 + 8, modnum);
    write_file("member.bin", member);
    clear_reports();
    EXPECT_EQ(load(slot, "member.bin"), -1) << modnum;
    EXPECT_TRUE(reported(547, 150)) << err_msg;
    kevr_closeroot(slot);
  }
  config[0]->mode = KEVR_ROOT_R;
}

}  // namespace

namespace {

// Adds one secondary index type and one index id to the configuration, with the values build_root
// uses for its live index, and can make a closed root that has this index on disk.
class ScdRootTest : public RootioTest {
 protected:
  void SetUp() override {
    RootioTest::SetUp();
    auto* types = static_cast<KEVR_SCDTYPE*>(std::calloc(1, sizeof(KEVR_SCDTYPE)));
    types[0] = {1, 230, 41, 3, 64};
    auto* ids = static_cast<KEVR_SCDIDS*>(std::calloc(1, sizeof(KEVR_SCDIDS)));
    ids[0] = {1, 1, "PERMCO"};
    // conf_init and the input pointer share one array, so there is a single block to release.
    conf_init.scdtypes = scdtp_in = types;
    conf_init.numscdtypes = 1;
    conf_init.scdids = scdid_in = ids;
    conf_init.numscdids = 1;
  }
  // A root with secondary index 1 built from five records.
  void make_root_with_index() {
    // The root is closed again at the end, so a test starts from what is on disk and opens it in
    // the mode it needs.
    ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
    const int n = kevr_openroot(dir.c_str(), "RW");
    ASSERT_GE(n, 0) << err_msg;
    KEVR_ARRAY* recs = nullptr;
    ASSERT_EQ(kevr_obj_init_arr(&recs, 230, 0, 5, 8, nullptr), 0);
    for (int i = 0; i < 5; ++i) {
      // Record i pairs the secondary key 100 + i with the key 10 + i. A search for 102 must
      // therefore give 12, and one for 104 must give 14.
      static_cast<KEVR_SCD_KEY_INT*>(recs->arr)[i] = {100 + i, 10 + i};
    }
    // The array was made with room for 5 but a count of 0, and filling it does not change the
    // count.
    recs->num = 5;
    ASSERT_EQ(kevr_second_add(n, 1, recs), 0) << err_msg;
    kevr_obj_free_arr(&recs, 0);
    ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
    ASSERT_TRUE(std::filesystem::exists(path("kevr_scd_1.bin")));
  }
};

TEST_F(ScdRootTest, IndexesOutliveReadersFailedOpensAndSessionsThatChangeNothing) {
  make_root_with_index();
  int n = kevr_openroot(dir.c_str(), "R");
  ASSERT_GE(n, 0) << err_msg;
  int32_t key = 102;
  KEVR_SCD_KEY_INT found{};
  EXPECT_EQ(kevr_second_find(n, 1, &key, &found, KEVR_SEARCH_EXACT), 12) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  EXPECT_TRUE(std::filesystem::exists(path("kevr_scd_1.bin")));

  // The key index is missing: the write open fails and the index stays.
  std::filesystem::rename(path("kevr_indfl.bin"), path("saved.bin"));
  clear_reports();
  EXPECT_EQ(kevr_openroot(dir.c_str(), "RW"), -1);
  EXPECT_TRUE(reported(681, 50)) << err_msg;
  // The failed open must give its slot back, or repeated failures would use up the table.
  EXPECT_EQ(config[0], nullptr);
  EXPECT_TRUE(std::filesystem::exists(path("kevr_scd_1.bin")));

  // A write open keeps the index file, unsearchable while the root is
  // written; a session that changes nothing keeps the index as it was.
  std::filesystem::rename(path("saved.bin"), path("kevr_indfl.bin"));
  n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  EXPECT_TRUE(std::filesystem::exists(path("kevr_scd_1.bin")));
  // The file is there, but an index could go stale while the root is being written, so a search
  // fails instead of giving a doubtful answer.
  EXPECT_EQ(kevr_second_find(n, 1, &key, &found, KEVR_SEARCH_EXACT), -1);
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  n = kevr_openroot(dir.c_str(), "R");
  ASSERT_GE(n, 0) << err_msg;
  EXPECT_EQ(kevr_second_find(n, 1, &key, &found, KEVR_SEARCH_EXACT), 12) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;

  // A session that changes the root keeps an index no set of the root
  // draws, as it was; one the session began to build and did not finish is
  // not left behind.
  n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  ASSERT_EQ(kevr_insmod(n, new_module(1, "a_mod_1.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), 0) << err_msg;
  // Starts a new build of index 1 and adds nothing to it. The old index is not brought back at the
  // close: both its entry and its file are gone afterwards.
  ASSERT_GE(kevr_second_new(n, 1, 0), 0) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  n = kevr_openroot(dir.c_str(), "R");
  ASSERT_GE(n, 0) << err_msg;
  EXPECT_EQ(kevr_second_search(n, 1), -2);
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  EXPECT_FALSE(std::filesystem::exists(path("kevr_scd_1.bin")));
}

TEST_F(ScdRootTest, ASessionKeepsTheIndexesNoSetOfTheRootDraws) {
  make_root_with_index();
  int n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  // The insert makes this a session with a change. Unlike the test before, no build is begun, and
  // that alone decides whether the index survives.
  ASSERT_EQ(kevr_insmod(n, new_module(1, "a_mod_1.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), 0) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
  n = kevr_openroot(dir.c_str(), "R");
  ASSERT_GE(n, 0) << err_msg;
  int32_t key = 104;
  KEVR_SCD_KEY_INT found{};
  EXPECT_EQ(kevr_second_find(n, 1, &key, &found, KEVR_SEARCH_EXACT), 14) << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
}

}  // namespace

namespace {

TEST_F(RootTest, FailedCloseStillReleasesSlotAndLock) {
  conf_init.logflag = 1;
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
  int n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  // A key count without its list: saving the key index fails.
  std::free(root(n)->keydesc.tab);
  // The pointer is cleared after the free so that the close cannot release the list a second time.
  root(n)->keydesc.tab = nullptr;
  root(n)->keydesc.tabcount = 3;
  clear_reports();
  EXPECT_EQ(kevr_closeroot(n), -1);
  EXPECT_TRUE(reported(524, 50)) << err_msg;
  // A failed close is still final: the slot is empty, so the caller cannot try again with n and
  // has to open the root anew.
  EXPECT_EQ(config[n], nullptr);
  // The writer lock is gone: the root opens for writing again.
  n = kevr_openroot(dir.c_str(), "RW");
  EXPECT_GE(n, 0) << err_msg;
  EXPECT_EQ(kevr_closeroot(n), 0) << err_msg;
}

}  // namespace

namespace {

// A module whose data file cannot be made stays the caller's: the root's
// module table is as it was, and the root closes without touching it.
TEST_F(RootTest, ModuleWhoseFileCannotBeMadeIsNotTakenIn) {
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
  int n = kevr_openroot(dir.c_str(), "RW");
  ASSERT_GE(n, 0) << err_msg;
  // A directory with the module's file name makes the create fail whatever rights the user running
  // the test has, which a permission bit would not.
  std::filesystem::create_directory(path("b_mod_2.bin"));
  KEVR_MODULE* mod = new_module(2, "b_mod_2.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}));
  const int before = root(n)->moddesc.tabcount;
  EXPECT_EQ(kevr_insmod(n, mod), -1);
  EXPECT_TRUE(reported(645, 50)) << err_msg;
  EXPECT_EQ(root(n)->moddesc.tabcount, before);
  // After a failed insert the module and its templates still belong to the caller, who frees both.
  // After a successful one, as in the next call, the root owns them.
  kevr_free_templates(mod->objs);
  std::free(mod);
  // The returned place equals the old count, which shows that the failed insert did not use up a
  // place in the table.
  ASSERT_EQ(kevr_insmod(n, new_module(1, "a_mod_1.bin", chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1)}))), before)
      << err_msg;
  ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
}

}  // namespace
