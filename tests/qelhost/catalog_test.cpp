// The file-backed catalog store: entries written and read back through the
// services as the engines use them, entries stored whole at their close,
// damaged files and names that would leave the catalog directory refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_session.h"
#include "kevr_testing.h"

namespace {

namespace fs = std::filesystem;
using kevr_testing::make_temp_dir;
using kevr_testing::remove_tree;

struct CatalogFixture : ::testing::Test {
  std::string dir = make_temp_dir("qelcat");
  HostSession s;
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    s.host.catalogs().set_root(dir);
  }
  // Runs before the members are destroyed, so the directory goes while the session still exists.
  void TearDown() override { remove_tree(dir); }

  // Returns the handle and passes the return code out beside it, so a test can check both. The
  // handle starts as null, which is what a refused open is expected to leave.
  QEL_CATALOG* open_cat(const char* lib8, const char* name, int mode, int32_t& rc) {
    QEL_CATALOG* c = nullptr;
    rc = s.sv->xlopen(lib8, name, int(std::strlen(name)), mode, &c);
    return c;
  }
  QEL_CATMEMB* open_entry(QEL_CATALOG* c, const char* entry, int mode, int32_t& rc, const char* desc = "/lib/stk_inp.dat") {
    QEL_CATMEMB* m = nullptr;
    rc = s.sv->xlmopen(c, entry, int(std::strlen(entry)), "FILEFMT", mode, 1024, desc, int(std::strlen(desc)), 257, &m);
    return m;
  }
};

// Records as the member-definition copy holds them: a control record, then
// per member one member record and its field records.
std::vector<std::vector<unsigned char>> definition_records() {
  // Sizes and fill bytes differ between the kinds of record, and the three field records differ in
  // their fill, so a lost, swapped or cut record shows when they are read back.
  std::vector<std::vector<unsigned char>> r;
  r.push_back(std::vector<unsigned char>(336, 0x11));
  r.push_back(std::vector<unsigned char>(152, 0x22));
  for (int i = 0; i < 3; ++i) r.push_back(std::vector<unsigned char>(376, static_cast<unsigned char>(0x30 + i)));
  return r;
}

TEST_F(CatalogFixture, EntryWrittenAtCloseIsReadBackRecordByRecord) {
  int32_t rc = 0;
  QEL_CATALOG* c = open_cat("MYLIB   ", "mycat", QEL_CAT_UPDATE, rc);
  ASSERT_EQ(rc, 0);
  QEL_CATMEMB* m = open_entry(c, "ZQV291C", QEL_CATM_WRITE, rc);
  ASSERT_EQ(rc, 0);
  auto recs = definition_records();
  // Runs parallel to the records: the type is passed beside the data and is not part of it, so it
  // is checked at the end through the store and not through xlmread.
  const int types[] = {330, 327, 329, 329, 329};
  for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(s.sv->xlmwrit(m, recs[i].data(), int(recs[i].size()), types[i]), 0);
  // Nothing is stored until the entry is closed.
  const std::string file = dir + "/mylib/mycat/zqv291c.filefmt";
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(s.sv->xlmclos(m), 0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(s.sv->xlclose(c), 0);

  // Read back, with names in another case, as a later assign does.
  c = open_cat("mylib", "MYCAT", QEL_CAT_READ, rc);
  ASSERT_EQ(rc, 0);
  m = open_entry(c, "zqv291c", QEL_CATM_READ, rc);
  ASSERT_EQ(rc, 0);
  for (const auto& want : recs) {
    std::vector<unsigned char> buf(want.size(), 0);
    int len = 0;
    ASSERT_EQ(s.sv->xlmread(m, buf.data(), int(buf.size()), &len), 0);
    EXPECT_EQ(len, int(want.size()));
    EXPECT_EQ(buf, want);
  }
  unsigned char b[8];
  // Starts at 7 so that the 0 below proves the call sets the length at the end of the entry too.
  int len = 7;
  EXPECT_EQ(s.sv->xlmread(m, b, 8, &len), QEL_RC_END);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(s.sv->xlmclos(m), 0);
  EXPECT_EQ(s.sv->xlclose(c), 0);

  // Read past the services, directly from the store, to see what they do not return here: the
  // description given at the open and the type of each record.
  qelhost::CatalogStore::Entry e;
  std::string detail;
  ASSERT_EQ(s.host.catalogs().read_entry("MYLIB", "MYCAT", "ZQV291C", "FILEFMT", e, detail), 0) << detail;
  EXPECT_EQ(e.desc, "/lib/stk_inp.dat");
  ASSERT_EQ(e.records.size(), 5u);
  EXPECT_EQ(e.records[0].type, 330);
  EXPECT_EQ(e.records[4].type, 329);
  // Each open above was paired with a close, so no handle may be left.
  EXPECT_EQ(s.host.catalogs().open_handles(), 0u);
}

TEST_F(CatalogFixture, AccessIsCheckedAgainstTheOpenMode) {
  int32_t rc = 0;
  // A catalog that does not exist cannot be read, nor an entry it lacks.
  EXPECT_EQ(open_cat("QELHELP ", "DATAFMT", QEL_CAT_READ, rc), nullptr);
  EXPECT_EQ(rc, QEL_RC_NOCATALOG);
  // Opening for update creates the missing catalog, which opening for read just refused to do. The
  // entry is still missing in it, so reading it fails with a code of its own.
  QEL_CATALOG* c = open_cat("QELHELP ", "DATAFMT", QEL_CAT_UPDATE, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(open_entry(c, "ZQV920S", QEL_CATM_READ, rc), nullptr);
  EXPECT_EQ(rc, QEL_RC_NOENTRY);
  // The message is made from the return code alone, yet it names the full entry, so the session
  // must remember which name the failed open was about.
  s.sv->xprrlog(0, rc);
  EXPECT_EQ(s.take(), "ERROR: Catalog entry QELHELP.DATAFMT.ZQV920S.FILEFMT does not exist.\n");
  QEL_CATMEMB* w = open_entry(c, "ZQV920S", QEL_CATM_WRITE, rc);
  ASSERT_EQ(rc, 0);
  unsigned char rec[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int len = 0;
  EXPECT_EQ(s.sv->xlmread(w, rec, 10, &len), QEL_RC_CATMODE);
  ASSERT_EQ(s.sv->xlmwrit(w, rec, 10, 330), 0);
  // Closing the catalog closes (and stores) the entries still open in it.
  EXPECT_EQ(s.sv->xlclose(c), 0);
  // The handle died with its catalog: a second close is answered with an error code and does not
  // store the entry again.
  EXPECT_EQ(s.sv->xlmclos(w), QEL_RC_BADHANDLE);

  c = open_cat("QELHELP ", "DATAFMT", QEL_CAT_READ, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(open_entry(c, "ZQV920S", QEL_CATM_WRITE, rc), nullptr);  // read-only catalog
  EXPECT_EQ(rc, QEL_RC_CATMODE);
  // That this open succeeds proves the entry was stored when its catalog was closed, since it was
  // never closed itself.
  QEL_CATMEMB* r = open_entry(c, "ZQV920S", QEL_CATM_READ, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(s.sv->xlmwrit(r, rec, 10, 330), QEL_RC_CATMODE);
  // A record longer than the buffer: what fits is stored and the length told.
  unsigned char small[4] = {0, 0, 0, 0xEE};
  // The buffer is announced as 3 bytes although it has 4. The last one is a guard that must keep
  // its 0xEE, while the length tells the full 10 bytes so that the caller can see what it missed.
  EXPECT_EQ(s.sv->xlmread(r, small, 3, &len), QEL_RC_RECTOOLONG);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(small[2], 3);
  EXPECT_EQ(small[3], 0xEE);
  EXPECT_EQ(s.sv->xlclose(c), 0);
  EXPECT_EQ(s.host.catalogs().open_handles(), 0u);
}

TEST_F(CatalogFixture, NamesThatAreNotQelNamesNeverReachAPath) {
  int32_t rc = 0;
  // In turn a parent directory, a path separator, an empty name and a leading digit. The open is
  // for update, which would create directories, so a name has to be refused before any path is
  // made from it.
  for (const char* lib : {"..      ", "A/B     ", "        ", "1LIB    "}) {
    EXPECT_EQ(open_cat(lib, "CAT", QEL_CAT_UPDATE, rc), nullptr) << lib;
    EXPECT_EQ(rc, QEL_RC_BADNAME) << lib;
  }
  // The last name has 33 characters and is refused for its length; its characters are all valid
  // ones.
  for (const char* cat : {"..", "a/../../x", "", "x y", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"}) {
    EXPECT_EQ(open_cat("LIB     ", cat, QEL_CAT_UPDATE, rc), nullptr) << cat;
    EXPECT_EQ(rc, QEL_RC_BADNAME) << cat;
  }
  QEL_CATALOG* c = open_cat("LIB     ", "CAT", QEL_CAT_UPDATE, rc);
  ASSERT_EQ(rc, 0);
  // Entry names pass the same check even in a catalog that is open and may be written. The dot
  // matters because it separates the entry from its type in the file name.
  for (const char* entry : {"../../etc", "ZQV.920", ""}) {
    EXPECT_EQ(open_entry(c, entry, QEL_CATM_WRITE, rc), nullptr) << entry;
    EXPECT_EQ(rc, QEL_RC_BADNAME) << entry;
  }
  s.sv->xlclose(c);
  // Only the one catalog directory was made.
  EXPECT_EQ(kevr_testing::list_dir(dir), std::set<std::string>{"lib"});
  EXPECT_EQ(kevr_testing::list_dir(dir + "/lib"), std::set<std::string>{"cat"});
}

// Each case damages a copy of one good file in one way and puts it in the place of the entry. The
// reader has to notice before it hands out anything, so the records must be empty as well as the
// code right.
TEST_F(CatalogFixture, DamagedEntriesAreRefusedWhole) {
  qelhost::CatalogStore::Entry e;
  e.desc = "d";
  e.records.push_back({330, std::vector<unsigned char>(336, 7)});
  std::string detail;
  ASSERT_EQ(s.host.catalogs().write_entry("LIB", "CAT", "E", "FILEFMT", e, detail), 0) << detail;
  const std::string file = dir + "/lib/cat/e.filefmt";
  const kevr_testing::Bytes good = kevr_testing::read_bytes(file);
  struct Case {
    const char* what;
    kevr_testing::Bytes bytes;
  };
  kevr_testing::Bytes huge_count = good;
  // The description is one character long, which puts the record count at offset 8 + 4 + 1 = 13. A
  // reader that trusted this count would try to make room for 2147483647 records.
  kevr_testing::put_be32(huge_count, 8 + 4 + 1, 0x7FFFFFFF);
  kevr_testing::Bytes long_record = good;
  // The record's length stands 8 bytes behind the count, at offset 21. It says 337 where 336 bytes
  // follow, so reading it would run one byte past the end of the file.
  kevr_testing::put_be32(long_record, 8 + 4 + 1 + 4 + 4, 337);
  kevr_testing::Bytes trailing = good;
  trailing.push_back(0);
  Case cases[] = {
      {"truncated", kevr_testing::Bytes(good.begin(), good.end() - 1)},
      {"no magic", kevr_testing::Bytes(good.size(), 0)},
      {"record count beyond the file", huge_count},
      {"record beyond the file", long_record},
      {"bytes after the last record", trailing},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    kevr_testing::write_bytes(file, c.bytes);
    // Made anew for each case, so that the check for no records is about this read alone.
    qelhost::CatalogStore::Entry out;
    EXPECT_EQ(s.host.catalogs().read_entry("LIB", "CAT", "E", "FILEFMT", out, detail), QEL_RC_CATDAMAGED) << c.what;
    EXPECT_TRUE(out.records.empty()) << c.what;
  }
}

TEST(WorkCatalogs, LiveAsLongAsTheSession) {
  // Declared outside the block because the path is needed once the session, which ends with the
  // block, is gone.
  std::string work;
  {
    HostSession s;  // no catalog directory: only WORK has catalogs
    QEL_CATALOG* c = nullptr;
    EXPECT_EQ(s.sv->xlopen("QELHELP ", "DATAFMT", 7, QEL_CAT_READ, &c), QEL_RC_NOCATALOG);
    ASSERT_EQ(s.sv->xlopen("WORK    ", "DEFS", 4, QEL_CAT_UPDATE, &c), 0);
    QEL_CATMEMB* m = nullptr;
    // The type is padded with a blank here and given without it when the entry is read back, so
    // padding does not make a different type.
    ASSERT_EQ(s.sv->xlmopen(c, "ZQV920S", 7, "FILEFMT ", QEL_CATM_WRITE, 1024, "", 0, 257, &m), 0);
    ASSERT_EQ(s.sv->xlmwrit(m, "x", 1, 330), 0);
    // The entry is not closed by itself; closing the catalog stores it, and the read below depends
    // on that.
    ASSERT_EQ(s.sv->xlclose(c), 0);
    qelhost::CatalogStore::Entry e;
    std::string detail;
    ASSERT_EQ(s.host.catalogs().read_entry("WORK", "DEFS", "ZQV920S", "FILEFMT", e, detail), 0) << detail;
    ASSERT_EQ(e.records.size(), 1u);
    int32_t code = 0;
    // The parent of the catalog's directory is the one for the whole WORK library, so the check at
    // the end covers all of its catalogs.
    work = fs::path(s.host.catalogs().catalog_dir("WORK", "DEFS", false, code, detail)).parent_path().string();
    EXPECT_TRUE(fs::is_directory(work));
  }
  EXPECT_FALSE(fs::exists(work));
}

}  // namespace

// QEL's own catalogs stay found when a program names a catalog directory of
// its own (-c): a catalog that directory lacks is read from them; writing
// makes it in the program's directory, which is then read first.
TEST_F(CatalogFixture, QelsOwnCatalogsAreReadWhenTheDirectoryLacksThem) {
  const std::string system = make_temp_dir("qelsyscat");
  ASSERT_FALSE(system.empty());
  qelhost::CatalogStore::Entry shipped{"shipped", {{330, {1, 2, 3}}}};
  std::string detail;
  // The store writes under its main root, so that is pointed at the system directory for a moment
  // to put the shipped entry there, then back at the test's own.
  s.host.catalogs().set_root(system);
  ASSERT_EQ(s.host.catalogs().write_entry("QELHELP", "DATAFMT", "ZQV920S", "FILEFMT", shipped, detail), 0) << detail;
  s.host.catalogs().set_root(dir);
  qelhost::CatalogStore::Entry got;
  // Must fail while no system root is set; otherwise the success below would not prove that the
  // entry came from there.
  EXPECT_NE(s.host.catalogs().read_entry("QELHELP", "DATAFMT", "ZQV920S", "FILEFMT", got, detail), 0);
  s.host.catalogs().set_system_root(system);
  ASSERT_EQ(s.host.catalogs().read_entry("QELHELP", "DATAFMT", "ZQV920S", "FILEFMT", got, detail), 0) << detail;
  EXPECT_EQ(got.desc, "shipped");
  qelhost::CatalogStore::Entry own{"own", {{330, {9}}}};
  // Same names as the shipped entry, but the file appears in the program's directory. From here on
  // both exist and the description tells which one was read.
  ASSERT_EQ(s.host.catalogs().write_entry("QELHELP", "DATAFMT", "ZQV920S", "FILEFMT", own, detail), 0) << detail;
  EXPECT_TRUE(fs::exists(dir + "/qelhelp/datafmt/zqv920s.filefmt"));
  ASSERT_EQ(s.host.catalogs().read_entry("QELHELP", "DATAFMT", "ZQV920S", "FILEFMT", got, detail), 0) << detail;
  EXPECT_EQ(got.desc, "own");
  // The fixture removes only its own directory, so this second one is removed here.
  remove_tree(system);
}
