// Reading a root with read opens leaves it as it was: every file keeps its
// bytes and its modification time, and no file appears or disappears, however
// often and in whatever order the readers run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "../sweep/small_root.h"
#include "kevr_testing.h"
#include "storage/kevr_msg.h"

namespace {

using smallroot::Bytes;

struct FileState {
  Bytes bytes;
  struct timespec mtime;
  off_t size;
};

std::map<std::string, FileState> snapshot(const std::string& dir) {
  std::map<std::string, FileState> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st;
    if (stat(e.path().c_str(), &st) != 0) continue;
    files[e.path().filename().string()] = {smallroot::read_file(e.path().string()), st.st_mtim, st.st_size};
  }
  return files;
}

class ReadOnlyTest : public ::testing::Test {
 protected:
  std::string dir;
  smallroot::Layout layout;

  void SetUp() override {
    smallroot::setup_library(KEVR_TEST_LIBDIR);
    const std::string made = kevr_testing::make_temp_dir("kevr_readonly_");
    ASSERT_FALSE(made.empty());
    dir = made + "/";
    ASSERT_TRUE(smallroot::build(dir, &layout)) << err_msg;
    // Times far in the past, so that any write shows in the modification time.
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
    for (const auto& e : std::filesystem::directory_iterator(dir))
      ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), old, 0), 0);
  }
  void TearDown() override { kevr_testing::remove_tree(dir); }
};

TEST_F(ReadOnlyTest, EveryReaderLeavesEveryFileUnchanged) {
  const auto before = snapshot(dir);
  ASSERT_GE(before.size(), 9u);
  smallroot::Outcome (*const readers[])(const std::string&, const smallroot::Layout&) = {
      smallroot::read_index, smallroot::read_addr, smallroot::read_second, smallroot::read_free,
      smallroot::read_cal,   smallroot::read_objects, smallroot::read_ref,  smallroot::read_init};
  const char* names[] = {"key index", "address file", "secondary indexes", "free list",
                         "calendar",  "stored objects", "reference file",  "init file"};
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(readers); ++i) {
      const smallroot::Outcome o = readers[i](dir, layout);
      EXPECT_TRUE(o.ok) << names[i] << ": " << err_msg;
      EXPECT_FALSE(o.reported) << names[i] << ": " << err_msg;
    }
  const auto after = snapshot(dir);
  ASSERT_EQ(after.size(), before.size()) << "files appeared or disappeared";
  for (const auto& [name, st] : before) {
    const auto it = after.find(name);
    ASSERT_NE(it, after.end()) << name << " disappeared";
    EXPECT_EQ(it->second.bytes, st.bytes) << name;
    EXPECT_EQ(it->second.size, st.size) << name;
    EXPECT_EQ(it->second.mtime.tv_sec, st.mtime.tv_sec) << name << " was written";
    EXPECT_EQ(it->second.mtime.tv_nsec, st.mtime.tv_nsec) << name << " was written";
  }
}

// Read opens of files the process may not write: each reader still reads
// (for a user other than root, whose writes the permissions do not stop).
TEST_F(ReadOnlyTest, ReadersNeedNoWritePermission) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    ASSERT_EQ(chmod(e.path().c_str(), 0444), 0);
  EXPECT_TRUE(smallroot::read_index(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_addr(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_second(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_free(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_cal(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_objects(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_ref(dir, layout).ok) << err_msg;
  EXPECT_TRUE(smallroot::read_init(dir, layout).ok) << err_msg;
}

}  // namespace
