// What an assign holds goes back at de-assign: over 2,000 assign, read and
// clear cycles of three kinds of library, and assigns that fail, leave QEL's
// pools, the C heap and the process's resident memory where the first cycles
// left them.
#include <malloc.h>

#include <fstream>

#include "db_fixture.h"

namespace sectest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // freed memory waits in the sanitizer's quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The process's resident anonymous memory (the heap and other private
// pages, not the pages of its files).
long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  return 0;
}

long heap_bytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>(m.uordblks + m.hblkhd);
}

class MemoryTest : public DbTest {
 protected:
  // One cycle of each kind: a stock, a fundamentals (by PERMNO, with its
  // second structure) and an index library, each read and cleared, and two
  // assigns that fail (no database; an unknown option).
  std::string cycles(int n) {
    const std::string one =
        "libname k qelekevr '" + db.stk + "' SETID=10 PERMCO=500;\nproc print data=k.prc;\nlibname k clear;\n" +
        "libname f qelekevr '" + db.fund + "' SETID=200 PERMNO=10001;\nproc print data=f.iaitems;\n"
        "proc print data=f.link;\nlibname f clear;\n" +
        "libname x qelekevr '" + db.ind + "' SETID=440 INDNO=1000010;\nproc print data=x.tret;\nlibname x clear;\n" +
        "libname b qelekevr '" + db.dir + "nowhere/' SETID=10;\n" +
        "libname u qelekevr '" + db.stk + "' SETID=10 FOO=1;\n";
    std::string text;
    for (int i = 0; i < n; ++i) text += one;
    return text;
  }
  void run_cycles(int n) {
    run(cycles(n));
    take();
    host->messages().clear();
  }
};

TEST_F(MemoryTest, AssignAndClearCyclesHoldNothing) {
  const std::string qelcal = getenv("KEVRDB_QELCAL");
  setenv("KEVRDB_QELCAL", db.moncal.c_str(), 1);
  run_cycles(60);
  const size_t blocks = host->pools().live_blocks_total();
  const long heap = heap_bytes(), resident = resident_kb();
  // 700 cycles: 2,100 assigns read and cleared, 1,400 that fail.
  for (int i = 0; i < 10; ++i) run_cycles(70);
  setenv("KEVRDB_QELCAL", qelcal.c_str(), 1);
  EXPECT_EQ(host->pools().live_blocks_total(), blocks);
  if (!kSanitized) {
    // A leak of a kilobyte an assign would show as three and a half megabytes.
    EXPECT_LT(heap_bytes() - heap, 256 * 1024) << heap << " bytes in use before, " << heap_bytes() << " after";
    EXPECT_LT(resident_kb() - resident, 2048) << resident << " kB before, " << resident_kb() << " kB after";
  }
}

// A libref assigned again without a clear between: the state of the earlier
// assign is released by the next one, not left behind.
TEST_F(MemoryTest, AssignAgainReleasesTheEarlierState) {
  const std::string one = "libname k qelekevr '" + db.stk + "' SETID=10;\n";
  run(one);
  const size_t blocks = host->pools().live_blocks_total();
  const long heap = heap_bytes();
  std::string again;
  for (int i = 0; i < 200; ++i) again += one;
  run(again);
  take();
  // Only the frame's option nodes, which an entry assigned again keeps, may grow.
  EXPECT_LE(host->pools().live_blocks_total(), blocks + 2 * 200 * 2);
  if (!kSanitized) {
    EXPECT_LT(heap_bytes() - heap, 1024 * 1024) << heap << " bytes in use before, " << heap_bytes();
  }
}

}  // namespace
}  // namespace sectest
