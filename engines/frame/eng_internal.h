// Helpers shared by the frame's sources (not part of the frame's interface).
#pragma once

#include <cstring>

#include "eng.h"
#include "qel_calls.h"

namespace engframe {

// A zero-filled block of the pool; an empty request still gets a small
// block, so that NULL always means the pool is exhausted.
inline void *zalloc(void *pool, int64_t size) {
  if (size < 0) return nullptr;
  return vmalcp_handler(pool, size < 8 ? 8 : size, ENG_ALLOC_ZERO);
}

inline void release(void *pool, void *block, int64_t size) {
  if (block != nullptr) vmfree_handler(pool, block, size, 0);
}

inline ENG_MEMBLOCK *block_of(QEL_OPENREC *open) {
  auto *m = open != nullptr ? static_cast<ENG_MEMBER *>(open->member) : nullptr;
  return m != nullptr ? m->block : nullptr;
}

// Member names of up to 32 characters for these engines, 8 for all others.
bool long_names(const ENG_FRAME *frame);

// Hands QEL the kind-2 message for a routine the engine lacks and returns rc.
int32_t missing_routine(const ENG_FRAME *frame, const char *name, int32_t rc);

// Member name from the handle's name buffer into the member block.
void name_to_block(const ENG_FRAME *frame, ENG_MEMBER *m);

// Ends the open directory walk of an entry that is being deleted and
// detaches the walk block from it, so that a later ydedrd or ydedcls of that
// walk never reaches the freed entry. Nothing happens without an open walk.
void drop_walk(ENG_LIBENTRY *e);

}  // namespace engframe
