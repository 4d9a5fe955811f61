// Memory pools of the QEL stand-in. A module takes every block it keeps from a
// pool (or from the pool-less heap) and gives it back to the same pool; the
// stand-in counts live blocks per pool, catches blocks freed twice or freed to
// the wrong pool, and can be told to refuse the Nth allocation so that failure
// paths of the modules can be driven on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qelhost {

class PoolSet {
 public:
  PoolSet();
  ~PoolSet();
  PoolSet(const PoolSet&) = delete;
  PoolSet& operator=(const PoolSet&) = delete;

  // A new pool; nullptr when failure injection refuses it. `counted` false
  // keeps the stand-in's own pools (member pools) out of the injection count.
  void* create(const char* owner, bool counted = true);
  // Deletes a pool with every block still in it. Unknown handle: 0 and a fault.
  int destroy(void* pool);
  // A block of `size` bytes from the pool, zero-filled when `flags` hold
  // QEL_MEM_ZERO (0x2) and filled with 0xA5 otherwise; nullptr when refused,
  // when the pool is unknown, or for a size the stand-in will not serve.
  // Flag bits QEL does not know are recorded as a fault.
  static constexpr int kZeroFill = 0x0002;
  static constexpr int kKnownFlags = 0x0002 | 0x0004 | 0x2000 | 0x8000;
  void* alloc(void* pool, size_t size, int flags = kZeroFill);
  // Gives a block back. A block the pool does not hold (freed twice, never
  // allocated, or from another pool) is recorded as a fault and left alone.
  int free(void* pool, void* block, size_t size);

  // The heap: QEL's allocator without a pool of the caller's.
  void* heap() { return heap_; }

  // Failure injection: the nth counted allocation from now (1 = the next one)
  // fails; 0 switches injection off. After it fired it is off again.
  void fail_nth(long n);
  long allocations() const { return allocations_; }
  bool injected() const { return injected_; }

  // Counters for tests and for the runner's leak report.
  size_t live_blocks(void* pool) const;
  size_t live_blocks_total() const;
  size_t live_pools() const { return pools_.size(); }
  int double_frees() const { return double_frees_; }
  int bad_pool_calls() const { return bad_pool_calls_; }
  int size_mismatches() const { return size_mismatches_; }
  const std::vector<std::string>& faults() const { return faults_; }
  bool holds(void* pool) const { return pools_.count(static_cast<Pool*>(pool)) != 0; }

 private:
  struct Pool {
    std::string owner;
    std::unordered_map<void*, size_t> blocks;
  };
  bool refuse();
  void fault(std::string text);

  std::unordered_set<Pool*> pools_;
  void* heap_ = nullptr;
  long allocations_ = 0;
  long fail_at_ = 0;
  bool injected_ = false;
  int double_frees_ = 0;
  int bad_pool_calls_ = 0;
  int size_mismatches_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace qelhost
