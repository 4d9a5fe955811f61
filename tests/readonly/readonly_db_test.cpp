// A whole database made by the test-database builder, opened read-only and
// read through again and again: every file keeps its bytes and modification
// time, and no file appears or disappears.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "../sweep/builder_db.h"
#include "kevr_testing.h"
#include "roots/kevr_config.h"
#include "storage/kevr_msg.h"

namespace {

TEST(ReadOnlyDbTest, ReadingTheWholeDatabaseChangesNoFile) {
  const std::string made = kevr_testing::make_temp_dir("kevr_readonlydb_");
  ASSERT_FALSE(made.empty());
  const std::string dir = made + "/";
  std::string root;
  ASSERT_TRUE(builderdb::make(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", &root));
  // Times far in the past, so that any write shows in the modification time.
  const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
  for (const auto& e : std::filesystem::directory_iterator(root))
    ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), old, 0), 0);
  const auto before = builderdb::snapshot(root);
  ASSERT_GE(before.size(), 8u);
  builderdb::Outcome first;
  for (int round = 0; round < 3; ++round) {
    const builderdb::Outcome o = builderdb::read_all(root);
    ASSERT_TRUE(o.ok) << err_msg;
    EXPECT_FALSE(o.reported) << err_msg;
    if (round == 0) first = o;
    EXPECT_EQ(o.data, first.data);
  }
  EXPECT_EQ(first.data.size() > 0, true);
  EXPECT_EQ(builderdb::difference(before, builderdb::snapshot(root)), "");
  kevr_reset_for_tests();
  kevr_testing::remove_tree(dir);
}

}  // namespace
