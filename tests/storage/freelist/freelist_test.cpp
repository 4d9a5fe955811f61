// Free-space lists: first-fit grants, giving space back, and kevr_freel.bin
// written and read back under one maxmods and refused under another.
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <utility>

#include "../../roots/secondary/scd_fixture.h"
#include "kevr_root_table.h"
#include "storage/kevr_free.h"
#include "storage/kevr_msg.h"

namespace {

constexpr int kRoot = 2;

using Block = std::pair<int, int>;  // offset, length

class FreeListTest : public ScdFixture {
 protected:
  // Gives the blocks to module m so that the list holds them in this order.
  void give(int m, const std::vector<Block>& blocks) {
    // kevr_free_make puts a block in front of the list, so the blocks go in from the last to the
    // first. For {A, B} the list is first B, then A, B.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
      ASSERT_EQ(kevr_free_make(kRoot, m, it->first, it->second), 0) << err_msg;
  }
  std::vector<Block> list(int m) const {
    std::vector<Block> v;
    for (const KEVR_FREE_ELEM* e = mod(kRoot, m)->freelist; e != nullptr; e = e->next)
      v.emplace_back(e->offset, e->length);
    return v;
  }
};

TEST_F(FreeListTest, FirstFitInListOrder) {
  // A search asks for wanted bytes and accepts less, down to minlen. The first pass looks for a
  // block holding all of wanted and cuts it from the front: 100 out of {200, 500} leaves {300,
  // 400}, though {900, 100} would fit exactly. Failing that, the second takes the first block
  // above minlen whole: for 90 with a minimum of 50, {100, 60} is granted, not the larger {300,
  // 80}.
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    int minlen, wanted;
    int result, granted;
    std::vector<Block> left;
  } cases[] = {
      {"head of a larger block", {{5000, 100}}, 40, 60, 5000, 60, {{5060, 40}}},
      {"whole block above the minimum", {{5000, 100}}, 40, 120, 5000, 100, {}},
      {"exact fit unlinks", {{5000, 100}}, 40, 100, 5000, 100, {}},
      {"first fitting block, not the best", {{0, 50}, {200, 500}, {900, 100}}, 100, 100, 200, 100,
       {{0, 50}, {300, 400}, {900, 100}}},
      {"second pass takes the first above the minimum", {{0, 30}, {100, 60}, {300, 80}}, 50, 90, 100,
       60, {{0, 30}, {300, 80}}},
      {"nothing fits", {{0, 30}, {100, 20}}, 40, 90, KEVR_NOT_FOUND, 0, {{0, 30}, {100, 20}}},
      {"empty list", {}, 1, 10, KEVR_NOT_FOUND, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_root(kRoot, KEVR_ROOT_RW, 1);
    give(0, c.blocks);
    clear_reports();
    // The start value is one no case expects, so a 0 after KEVR_NOT_FOUND proves that the output
    // was written.
    int granted = -7;
    EXPECT_EQ(kevr_free_find(kRoot, 0, c.minlen, c.wanted, &granted), c.result);
    EXPECT_EQ(granted, c.granted);
    EXPECT_EQ(list(0), c.left);
    EXPECT_EQ(mod(kRoot, 0)->freecount, int(c.left.size()));
    EXPECT_TRUE(nothing_reported()) << err_msg;
    close_root(kRoot);
  }
}

TEST_F(FreeListTest, BlockGivenBackLastIsOfferedFirst) {
  make_root(kRoot, KEVR_ROOT_RW, 2);
  ASSERT_EQ(kevr_free_make(kRoot, 1, 100, 64), 0);  // A
  ASSERT_EQ(kevr_free_make(kRoot, 1, 900, 64), 0);  // B
  EXPECT_EQ(mod(kRoot, 1)->freecount, 2);
  int granted = 0;
  EXPECT_EQ(kevr_free_find(kRoot, 1, 64, 64, &granted), 900);
  EXPECT_EQ(kevr_free_find(kRoot, 1, 64, 64, &granted), 100);
  EXPECT_EQ(mod(kRoot, 1)->freecount, 0);
  EXPECT_EQ(mod(kRoot, 0)->freelist, nullptr);
}

TEST_F(FreeListTest, RefusedArgumentsReportTheirNumbers) {
  make_root(kRoot, KEVR_ROOT_RW, 2);
  int granted = 0;
  // The calls run while the array is initialised, in the order of the lines, and their reports
  // gather in err_msg; the loop then looks for each pair of numbers. Module 2 is the first number
  // outside a root with two modules, and kRoot + 1 is not open.
  struct Case {
    int rc, loc, msg;
  } cases[] = {
      {kevr_free_make(kRoot, 0, 10, 0), 1296, 650},
      {kevr_free_make(kRoot, 0, -1, 10), 1297, 650},
      {kevr_free_make(kRoot, 2, 10, 10), 1102, 150},
      {kevr_free_make(kRoot + 1, 0, 10, 10), 1101, 95},
      {kevr_free_make(-1, 0, 10, 10), 1101, 95},
      {kevr_free_find(kRoot, -1, 1, 1, &granted), 1017, 150},
      {kevr_free_find(kTableSize, 0, 1, 1, &granted), 1016, 90},
      {kevr_free_load(kRoot + 1), 1092, 90},
      {kevr_free_save(kRoot + 1), 1104, 95},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, -1) << c.loc;
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.loc << ": " << err_msg;
  }
  EXPECT_EQ(mod(kRoot, 0)->freecount, 0);
}

TEST_F(FreeListTest, BlocksEndWithinFileOffsetsAndRequestsAreNotNegative) {
  conf_init.maxmods = 4;
  make_root(kRoot, KEVR_ROOT_RW, 1);
  // A block reaching past the largest file offset could be saved but never
  // loaded again; one that ends exactly there round-trips.
  clear_reports();
  EXPECT_EQ(kevr_free_make(kRoot, 0, INT32_MAX - 10, 100), -1);
  EXPECT_TRUE(reported(1296, 650)) << err_msg;
  EXPECT_EQ(mod(kRoot, 0)->freecount, 0);
  ASSERT_EQ(kevr_free_make(kRoot, 0, INT32_MAX - 100, 100), 0) << err_msg;
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  close_root(kRoot);
  make_root(kRoot, KEVR_ROOT_RW, 1);
  ASSERT_EQ(kevr_free_load(kRoot), 0) << err_msg;
  EXPECT_EQ(list(0), (std::vector<Block>{{INT32_MAX - 100, 100}}));

  // A negative request is refused and leaves the list alone, instead of moving
  // the block's start back over data in use.
  give(0, {{5000, 100}});
  clear_reports();
  int granted = -7;
  // Any length is at least -50, so an unchecked search would accept {5000, 100} and move its start
  // to 4950.
  EXPECT_EQ(kevr_free_find(kRoot, 0, 0, -50, &granted), -1);
  EXPECT_EQ(granted, 0);
  EXPECT_TRUE(reported(9999, 999)) << err_msg;
  EXPECT_EQ(list(0), (std::vector<Block>{{5000, 100}, {INT32_MAX - 100, 100}}));
}

TEST_F(FreeListTest, SaveWritesMaxmodsCountsThenBlocksAndLoadRestoresThem) {
  conf_init.maxmods = 50;
  make_root(kRoot, KEVR_ROOT_RW, 3);
  give(0, {{0, 50}, {200, 500}});
  give(2, {{7000, 12}});
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  const Bytes f = read_file("kevr_freel.bin");
  // 50 counts of 4 bytes make the 200, followed by an offset and a length of 4 bytes each for the
  // three blocks.
  ASSERT_EQ(f.size(), 200u + 3 * 8);
  EXPECT_EQ(be32_at(f, 0), 2);
  EXPECT_EQ(be32_at(f, 4), 0);
  EXPECT_EQ(be32_at(f, 8), 1);
  for (size_t slot = 3; slot < 50; ++slot) EXPECT_EQ(be32_at(f, slot * 4), 0) << slot;
  const int blocks[] = {0, 50, 200, 500, 7000, 12};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(be32_at(f, 200 + i * 4), blocks[i]) << i;
  // The lists stay as they were.
  EXPECT_EQ(list(0), (std::vector<Block>{{0, 50}, {200, 500}}));

  // A fresh open of the root reads the same lists back, in file order; a
  // module's earlier list is replaced.
  close_root(kRoot);
  make_root(kRoot, KEVR_ROOT_RW, 3);
  // Module 1 has a count of 0 in the file, so this block has to vanish in the load.
  give(1, {{1, 1}});
  ASSERT_EQ(kevr_free_load(kRoot), 0) << err_msg;
  EXPECT_EQ(list(0), (std::vector<Block>{{0, 50}, {200, 500}}));
  EXPECT_EQ(list(1), (std::vector<Block>{}));
  EXPECT_EQ(list(2), (std::vector<Block>{{7000, 12}}));
  EXPECT_EQ(mod(kRoot, 0)->freecount, 2);
  EXPECT_EQ(mod(kRoot, 1)->freecount, 0);
  EXPECT_EQ(mod(kRoot, 2)->freecount, 1);
  EXPECT_EQ(freebuf.window, nullptr);
}

TEST_F(FreeListTest, FailedSaveLeavesTheStoredListsAsTheyWere) {
  conf_init.maxmods = 50;
  make_root(kRoot, KEVR_ROOT_RW, 2);
  give(0, {{0, 50}});
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  const Bytes saved = read_file("kevr_freel.bin");
  ASSERT_EQ(saved.size(), 208u);
  give(1, {{64, 8}, {128, 8}});

  // No file of the process may grow beyond 100 bytes while the save runs.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // The hard limit stays as it is, so the soft one can be raised again afterwards.
  small.rlim_cur = 100;
  // Beyond the limit the system sends SIGXFSZ, whose default action ends the process; ignored, it
  // lets the write fail with EFBIG. 100 bytes do not even hold the 200 bytes of counts.
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  clear_reports();
  const int rc = kevr_free_save(kRoot);
  // Limit and handler go back before any check, since the output of a failed check may go to a
  // file as well.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);

  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(reported(1111, 50)) << err_msg;
  // The new content goes to kevr_temp_freel.bin first, so a write that fails halfway leaves the
  // stored file byte for byte; the temporary file must be gone too.
  EXPECT_EQ(read_file("kevr_freel.bin"), saved);
  EXPECT_FALSE(std::filesystem::exists(dir + "kevr_temp_freel.bin"));
  EXPECT_EQ(freebuf.window, nullptr);
  // The lists are still in memory and the next save stores them.
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  EXPECT_EQ(read_file("kevr_freel.bin").size(), 208u + 16);
  EXPECT_FALSE(std::filesystem::exists(dir + "kevr_temp_freel.bin"));
}

TEST_F(FreeListTest, ModeEightWritesCountsAndBlocksByteReversed) {
  conf_init.maxmods = 4;
  make_root(kRoot, KEVR_ROOT_WX, 2);
  give(1, {{300, 40}});
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  const Bytes f = read_file("kevr_freel.bin");
  // maxmods 4 gives 16 bytes of counts, so the block of module 1 starts at 16 and its count stands
  // at 4.
  ASSERT_EQ(f.size(), 16u + 8);
  EXPECT_EQ(le32_at(f, 0), 0);
  EXPECT_EQ(le32_at(f, 4), 1);
  EXPECT_EQ(le32_at(f, 16), 300);
  EXPECT_EQ(le32_at(f, 20), 40);
}

TEST_F(FreeListTest, FileOfAnotherMaxmodsOrLengthIsRefused) {
  conf_init.maxmods = 50;
  make_root(kRoot, KEVR_ROOT_RW, 3);
  give(0, {{0, 50}, {200, 500}});
  give(1, {{64, 8}});
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  const Bytes saved = read_file("kevr_freel.bin");
  close_root(kRoot);

  // The saved file has 224 bytes: 200 of counts and 24 for three blocks. With maxmods 40 the
  // counts end at 160 and 64 bytes remain, room for eight blocks; with 60 the counts alone would
  // need 240. The last case turns the count of module 2 into -2.
  struct Case {
    const char* what;
    int maxmods;
    Bytes file;
  } cases[] = {
      {"read with a smaller maxmods", 40, saved},
      {"read with a larger maxmods", 60, saved},
      {"a block cut off", 50, Bytes(saved.begin(), saved.end() - 8)},
      {"a block too many", 50, [&] { Bytes b = saved; b.insert(b.end(), 8, 0); return b; }()},
      {"a negative count", 50, [&] { Bytes b = saved; b[8] = 0xff; b[9] = 0xff; b[10] = 0xff; b[11] = 0xfe; return b; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conf_init.maxmods = c.maxmods;
    write_file("kevr_freel.bin", c.file);
    make_root(kRoot, KEVR_ROOT_RW, 3);
    // A block in memory before the load shows that a refused file is rejected before any list is
    // replaced.
    give(2, {{5, 5}});
    clear_reports();
    EXPECT_EQ(kevr_free_load(kRoot), -1);
    EXPECT_FALSE(nothing_reported());
    // Nothing of the file was taken.
    EXPECT_EQ(list(0), (std::vector<Block>{}));
    EXPECT_EQ(list(2), (std::vector<Block>{{5, 5}}));
    EXPECT_EQ(freebuf.window, nullptr);
    close_root(kRoot);
  }
}

TEST_F(FreeListTest, EmptyOrMissingFileDoesNotLoad) {
  make_root(kRoot, KEVR_ROOT_RW, 1);
  clear_reports();
  // No file exists yet, so the open fails; the empty file written below can be opened and fails at
  // a later step, with other numbers.
  EXPECT_EQ(kevr_free_load(kRoot), -1);
  EXPECT_TRUE(reported(1093, 410)) << err_msg;
  write_file("kevr_freel.bin", {});
  clear_reports();
  EXPECT_EQ(kevr_free_load(kRoot), -1);
  EXPECT_TRUE(reported(232, 660)) << err_msg;
  EXPECT_TRUE(reported(1094, 130)) << err_msg;
}

TEST_F(FreeListTest, RootWithoutModulesSavesZeroCounts) {
  conf_init.maxmods = 5;
  make_root(kRoot, KEVR_ROOT_RW, 0);
  ASSERT_EQ(kevr_free_save(kRoot), 0) << err_msg;
  // Five zero counts of 4 bytes make 20 bytes. Such a file without blocks loads, whereas the file
  // of no bytes in the test before does not.
  EXPECT_EQ(read_file("kevr_freel.bin"), Bytes(20, 0));
  EXPECT_EQ(kevr_free_load(kRoot), 0) << err_msg;
}

}  // namespace
