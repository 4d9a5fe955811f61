// QEL's allocator flags as the stand-in honours them.
#include <gtest/gtest.h>

#include <cstring>

#include "host_session.h"

namespace {

TEST(Allocator, OnlyBlocksAskedForZeroFilledAreZero) {
  HostSession s;
  void* pool = s.sv->ympoolc(0, 1024, QEL_POOL_ENGINE);
  ASSERT_NE(pool, nullptr);
  struct Case {
    int flags;
    unsigned char byte;
  } cases[] = {{QEL_MEM_ENGBLOCK, 0}, {QEL_MEM_NODE, 0}, {QEL_MEM_CURSOR, 0}, {QEL_MEM_ZERO, 0},
               {0, 0xA5}, {QEL_MEM_ENGINE, 0xA5}};
  // Blocks not asked for zero-filled come back full of 0xA5, so code that reads memory it never
  // set meets a value it cannot mistake for zero.
  for (const Case& c : cases) {
    auto* b = static_cast<unsigned char*>(s.sv->vmalcp_handler(pool, 64, c.flags));
    ASSERT_NE(b, nullptr) << c.flags;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(b[i], c.byte) << c.flags << " byte " << i;
  }
  void* heap = s.sv->vmalcp_handler(s.sv->xymheap(), 224, QEL_MEM_ENGBLOCK);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(s.sv->vmfree_handler(s.sv->xymheap(), heap, 0, QEL_MEM_NOSIZE), 0);
  EXPECT_TRUE(s.host.pools().faults().empty());
  // A flag bit QEL does not know is a fault of the caller, recorded.
  EXPECT_NE(s.sv->vmalcp_handler(pool, 8, 0x0001 | QEL_MEM_ZERO), nullptr);
  ASSERT_EQ(s.host.pools().faults().size(), 1u);
  EXPECT_EQ(s.host.pools().faults()[0], "allocation with unknown flags 3");
  // The pool's blocks were not freed singly; deleting the pool must release them all.
  EXPECT_EQ(s.sv->ympoold(pool), 0);
  EXPECT_EQ(s.host.pools().live_blocks_total(), 0u);
}

}  // namespace
