// The generic set dispatch on a fundamentals database the builder writes:
// the QTN set is opened, read (also where subset parameters are given, which
// it takes none of), emptied, cleared, written and closed through its own
// routines, their results handed back unchanged, and each failure of them
// reported at the dispatch routine's location for fundamentals sets.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "fundamentals/kevr_qtn.h"
#include "itm_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "roots/kevr_roots.h"

namespace {

constexpr int kSetid = KEVR_QTN_SETID;

// The builder's sample fundamentals database, its set structure in entry 2
// of a set-structure table.
class QtnDispatchTest : public kevr_testing::FreshLibraryTest {
 protected:
  QtnDispatchTest() : FreshLibraryTest("kevr_itmqtn_", true) {}
  std::string root;
  KEVR_QTN qtn{};
  void* table[KEVR_SET_TABLE_SIZE] = {};
  int k = -1;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    root = dir + "fundamentals/";
    std::filesystem::create_directory(root);
    kevr_dbb::Description d;
    std::string err;
    ASSERT_EQ(
        kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_fundamentals.txt"), &d, &err),
        0)
        << err;
    const kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(root, d, kSetid, opt, &err), 0) << err << err_msg;
    table[KEVR_SETTYPE_QTN] = &qtn;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    if (k >= 0) {
      EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_QTN, k, kSetid, table), 0) << err_msg;
    }
    kevr_qtn_free_qtn(&qtn, 0);
    FreshLibraryTest::TearDown();
  }
  void open(const char* mode) {
    k = kevr_set_open(KEVR_SETTYPE_QTN, root.c_str(), kSetid, table, QTN_ALL_MODULES, mode, 0);
    ASSERT_GE(k, 0) << err_msg;
    err_msg[0] = '\0';
  }
  void close() {
    ASSERT_EQ(kevr_set_close(KEVR_SETTYPE_QTN, k, kSetid, table), 0) << err_msg;
    k = -1;
  }
  int read(int gvkey) {
    int key = gvkey;
    return kevr_set_read(KEVR_SETTYPE_QTN, k, kSetid, &key, 0, table, QTN_ALL_MODULES);
  }
};

TEST_F(QtnDispatchTest, ReadsAndEmptiesThroughTheFundamentalsRoutines) {
  ASSERT_NO_FATAL_FAILURE(open("R"));
  int key = 1013;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_QTN, k, kSetid, &key, 0, table, QTN_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(qtn.header->gvkey, 1013);
  EXPECT_STREQ(qtn.header->text_160, "ORCHARD HOLDINGS");
  // Subset parameters are not used: the first company comes as it is.
  int dummy = 0;
  key = 0;
  ASSERT_EQ(kevr_set_read_subset(KEVR_SETTYPE_QTN, k, kSetid, &key, KEVR_KEY_FIRST, table, QTN_ALL_MODULES, &dummy),
            0)
      << err_msg;
  EXPECT_EQ(key, 1004);
  EXPECT_EQ(qtn.names_arr->num, 2);
  EXPECT_EQ(qtn.iaitems[0][2], 120.5f);  // 1995, the second year of the calendar

  // The reader's -2 (no such company) and -4 (no more) come back without a
  // report of the dispatch.
  key = 4242;
  EXPECT_EQ(kevr_set_read(KEVR_SETTYPE_QTN, k, kSetid, &key, 0, table, QTN_ALL_MODULES), -2);
  key = 0;
  ASSERT_EQ(kevr_set_read(KEVR_SETTYPE_QTN, k, kSetid, &key, KEVR_KEY_LAST, table, QTN_ALL_MODULES), 0);
  EXPECT_EQ(key, 1013);
  EXPECT_EQ(kevr_set_read_subset(KEVR_SETTYPE_QTN, k, kSetid, &key, KEVR_KEY_NEXT, table, QTN_ALL_MODULES, nullptr),
            -4);
  EXPECT_FALSE(kevr_testing::reported_at(3157)) << err_msg;
  EXPECT_FALSE(kevr_testing::reported_at(5189)) << err_msg;

  // Emptying keeps the company key; clearing empties the lists.
  ASSERT_EQ(read(1004), 0);
  ASSERT_EQ(kevr_set_null(KEVR_SETTYPE_QTN, table), 0) << err_msg;
  EXPECT_EQ(qtn.header->gvkey, 0);
  EXPECT_EQ(qtn.gvkey, 1004);
  EXPECT_EQ(qtn.iaitems_ts[0]->end, 0);
  ASSERT_EQ(read(1004), 0);
  ASSERT_GT(qtn.segprod_arr->num, 0);
  ASSERT_EQ(kevr_set_clear(KEVR_SETTYPE_QTN, table, KEVR_CLEAR_ALL), 0) << err_msg;
  EXPECT_EQ(qtn.names_arr->num, 0);
  EXPECT_EQ(qtn.segprod_arr->num, 0);
  // The structure is still the set's: a read fills it again.
  ASSERT_EQ(read(1004), 0) << err_msg;
  EXPECT_EQ(qtn.names_arr->num, 2);
}

TEST_F(QtnDispatchTest, WritesThroughTheFundamentalsRoutines) {
  ASSERT_NO_FATAL_FAILURE(open("RW"));
  ASSERT_EQ(read(1004), 0) << err_msg;
  // A company already there: the writer's 2 comes back as it is.
  EXPECT_EQ(kevr_set_insert(KEVR_SETTYPE_QTN, k, kSetid, 1004, table, QTN_ALL_MODULES), 2);
  // Company 1004 again as 3000, then changed.
  qtn.header->gvkey = 3000;
  ASSERT_EQ(kevr_set_insert(KEVR_SETTYPE_QTN, k, kSetid, 3000, table, QTN_ALL_MODULES), 0) << err_msg;
  std::strcpy(qtn.header->text_160, "ORCHARD REBORN");
  qtn.iaitems[1][3] = 99.5f;
  ASSERT_EQ(kevr_set_update(KEVR_SETTYPE_QTN, k, kSetid, 3000, table, QTN_HEAD | QTN_IAITEMS), 0) << err_msg;
  // The update's -2 for a company the set does not hold is no failure.
  EXPECT_EQ(kevr_set_update(KEVR_SETTYPE_QTN, k, kSetid, 4242, table, QTN_HEAD), -2);
  EXPECT_FALSE(kevr_testing::reported_at(5203)) << err_msg;
  ASSERT_NO_FATAL_FAILURE(close());

  // What the dispatch wrote is what a reader of the set finds.
  ASSERT_NO_FATAL_FAILURE(open("RW"));
  ASSERT_EQ(read(3000), 0) << err_msg;
  EXPECT_STREQ(qtn.header->text_160, "ORCHARD REBORN");
  EXPECT_EQ(qtn.iaitems[1][3], 99.5f);
  EXPECT_EQ(qtn.segprod_arr->num, 2);  // the segments of 1004, inserted with it
  ASSERT_EQ(kevr_set_delete(KEVR_SETTYPE_QTN, k, kSetid, 3000, table), 0) << err_msg;
  EXPECT_EQ(read(3000), -2);
  ASSERT_EQ(read(1004), 0);
  EXPECT_STREQ(qtn.header->text_160, "ORCHARD TOOLS");
}

// Each failure of a fundamentals routine is reported at the location the
// dispatch routine gives fundamentals sets, after the routine's own report.
TEST_F(QtnDispatchTest, FailuresAreReportedAtTheFundamentalsLocations) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int loc;
  };
  int key = 1004;
  const std::string nowhere = dir + "nowhere/";
  void* empty[KEVR_SET_TABLE_SIZE] = {};
  ASSERT_NO_FATAL_FAILURE(open("R"));  // read only: the writes are refused
  const Case cases[] = {
      {"open of no database",
       [&] { return kevr_set_open(KEVR_SETTYPE_QTN, nowhere.c_str(), kSetid, empty, QTN_HEAD, "R", 0); }, 5187},
      {"read of a set the root lacks",
       [&] { return kevr_set_read(KEVR_SETTYPE_QTN, k, 77, &key, 0, table, QTN_HEAD); }, 3157},
      {"subset read of a set the root lacks",
       [&] { return kevr_set_read_subset(KEVR_SETTYPE_QTN, k, 77, &key, 0, table, QTN_HEAD, nullptr); }, 5189},
      {"emptying of no structure", [&] { return kevr_set_null(KEVR_SETTYPE_QTN, empty); }, 5194},
      {"clear with a flag it has not", [&] { return kevr_set_clear(KEVR_SETTYPE_QTN, table, 99); }, 5210},
      {"insert into a read-only root",
       [&] { return kevr_set_insert(KEVR_SETTYPE_QTN, k, kSetid, 3001, table, QTN_HEAD); }, 5198},
      {"update of a read-only root",
       [&] { return kevr_set_update(KEVR_SETTYPE_QTN, k, kSetid, 1004, table, QTN_HEAD); }, 5203},
      {"delete from a read-only root", [&] { return kevr_set_delete(KEVR_SETTYPE_QTN, k, kSetid, 1004, table); },
       5207},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    err_msg[0] = '\0';
    kevr_testing::clear_reports();
    EXPECT_EQ(c.call(), -1);
    EXPECT_TRUE(kevr_testing::reported(c.loc, 50)) << err_msg;
  }
  EXPECT_EQ(empty[KEVR_SETTYPE_QTN], nullptr);
  // Clearing a structure that is not there does nothing.
  EXPECT_EQ(kevr_set_clear(KEVR_SETTYPE_QTN, empty, KEVR_CLEAR_ALL), 0);
  // The data-item lookup serves no fundamentals set.
  int index = 0;
  EXPECT_EQ(kevr_set_data_itm_lookup(nullptr, KEVR_SETTYPE_QTN, "SALE", 1, &qtn, &index), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 1721)) << err_msg;
  // Nothing the failures did touched the set: it still reads.
  ASSERT_EQ(read(1004), 0) << err_msg;
  EXPECT_EQ(qtn.header->gvkey, 1004);
}

}  // namespace
