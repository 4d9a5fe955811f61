#include "pool.h"

#include <cstdlib>
#include <cstring>

namespace qelhost {

namespace {
// Larger requests than this are refused: no module of ours needs a block of
// a gigabyte, and a size computed from bad data must not reach the allocator.
constexpr size_t kMaxBlock = size_t(1) << 30;
}  // namespace

PoolSet::~PoolSet() {
  for (Pool* p : pools_) {
    for (auto& [b, n] : p->blocks) std::free(b);
    delete p;
  }
}

PoolSet::PoolSet() {
  Pool* p = new Pool{"heap", {}};
  pools_.insert(p);
  heap_ = p;
}

bool PoolSet::refuse() {
  ++allocations_;
  if (fail_at_ > 0 && allocations_ == fail_at_) {
    fail_at_ = 0;
    injected_ = true;
    return true;
  }
  return false;
}

void PoolSet::fault(std::string text) {
  if (faults_.size() < 100) faults_.push_back(std::move(text));
}

void PoolSet::fail_nth(long n) {
  injected_ = false;
  fail_at_ = n > 0 ? allocations_ + n : 0;
}

void* PoolSet::create(const char* owner, bool counted) {
  if (counted && refuse()) return nullptr;
  Pool* p = new Pool{owner ? owner : "", {}};
  pools_.insert(p);
  return p;
}

int PoolSet::destroy(void* pool) {
  Pool* p = static_cast<Pool*>(pool);
  auto it = pools_.find(p);
  if (it == pools_.end() || p == heap_) {
    ++bad_pool_calls_;
    fault("delete of an unknown pool");
    return 0;
  }
  for (auto& [b, n] : p->blocks) std::free(b);
  pools_.erase(it);
  delete p;
  return 0;
}

void* PoolSet::alloc(void* pool, size_t size, int flags) {
  Pool* p = static_cast<Pool*>(pool);
  if (!pools_.count(p)) {
    ++bad_pool_calls_;
    fault("allocation from an unknown pool");
    return nullptr;
  }
  if (refuse()) return nullptr;
  if (size > kMaxBlock) return nullptr;
  // A request for 0 bytes still gets a distinct block, so that a caller that
  // treats NULL as exhaustion is not misled.
  void* b = std::calloc(1, size ? size : 1);
  if (!b) return nullptr;
  // Only a block asked for zero-filled is zero; any other block is filled
  // with a pattern, so that a module that relies on zeros it did not ask
  // for shows at once.
  if (!(flags & kZeroFill) && size) std::memset(b, 0xA5, size);
  if (flags & ~kKnownFlags) fault("allocation with unknown flags " + std::to_string(flags));
  p->blocks.emplace(b, size);
  return b;
}

int PoolSet::free(void* pool, void* block, size_t size) {
  if (!block) return 0;
  Pool* p = static_cast<Pool*>(pool);
  if (!pools_.count(p)) {
    ++bad_pool_calls_;
    fault("free to an unknown pool");
    return 0;
  }
  auto it = p->blocks.find(block);
  if (it == p->blocks.end()) {
    // Either freed already or never taken from this pool; both are faults of
    // the caller, and freeing the address again would corrupt the C heap.
    ++double_frees_;
    fault("free of a block that pool '" + p->owner + "' does not hold");
    return 0;
  }
  if (size != 0 && size != it->second) ++size_mismatches_;
  std::free(it->first);
  p->blocks.erase(it);
  return 0;
}

size_t PoolSet::live_blocks(void* pool) const {
  auto it = pools_.find(static_cast<Pool*>(pool));
  return it == pools_.end() ? 0 : (*it)->blocks.size();
}

size_t PoolSet::live_blocks_total() const {
  size_t n = 0;
  for (const Pool* p : pools_) n += p->blocks.size();
  return n;
}

}  // namespace qelhost
