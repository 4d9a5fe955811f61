// Pools of the stand-in: counting, double frees, failure injection.
#include <gtest/gtest.h>

#include "pool.h"

namespace {

TEST(PoolSet, CountsBlocksAndCatchesBadFrees) {
  qelhost::PoolSet ps;
  void* a = ps.create("a");
  void* b = ps.create("b");
  void* x = ps.alloc(a, 16);
  void* y = ps.alloc(a, 0);  // a request for nothing still gets a block
  void* z = ps.alloc(b, 8);
  ASSERT_TRUE(x && y && z);
  EXPECT_NE(x, y);
  EXPECT_EQ(static_cast<unsigned char*>(x)[15], 0);  // zero-filled
  EXPECT_EQ(ps.live_blocks(a), 2u);
  EXPECT_EQ(ps.live_blocks_total(), 3u);

  ps.free(a, x, 16);
  ps.free(a, x, 16);   // freed twice
  ps.free(a, z, 8);    // belongs to pool b
  EXPECT_EQ(ps.double_frees(), 2);
  EXPECT_EQ(ps.live_blocks(b), 1u);  // the wrong-pool free left it alone
  ps.free(a, y, 99);                 // the wrong size is counted, the block freed
  EXPECT_EQ(ps.size_mismatches(), 1);
  EXPECT_EQ(ps.live_blocks(a), 0u);

  ps.destroy(b);  // takes its blocks with it
  EXPECT_FALSE(ps.holds(b));
  EXPECT_EQ(ps.alloc(b, 8), nullptr);  // a deleted pool serves nothing
  ps.destroy(b);
  EXPECT_EQ(ps.bad_pool_calls(), 2);
  EXPECT_EQ(ps.live_blocks_total(), 0u);
}

TEST(PoolSet, FailsExactlyTheNthAllocation) {
  qelhost::PoolSet ps;
  void* p = ps.create("p");
  ps.fail_nth(3);
  EXPECT_NE(ps.alloc(p, 8), nullptr);
  EXPECT_NE(ps.create("q"), nullptr);   // pool creation counts too
  EXPECT_EQ(ps.alloc(p, 8), nullptr);   // the third
  EXPECT_TRUE(ps.injected());
  EXPECT_NE(ps.alloc(p, 8), nullptr);   // and only that one
  EXPECT_NE(ps.create("uncounted", false), nullptr);
  ps.fail_nth(1);
  EXPECT_NE(ps.create("uncounted", false), nullptr);  // the stand-in's own pools are not counted
  EXPECT_EQ(ps.alloc(ps.heap(), 1), nullptr);
  EXPECT_EQ(ps.alloc(p, size_t(1) << 40), nullptr);  // absurd sizes are refused
}

}  // namespace
