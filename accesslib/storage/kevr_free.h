// The per-module free-space lists of a root (kevr_freel.bin): free blocks of
// each module file, found, made, loaded and saved.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"

// ---- Free-space list ---------------------------------------------------------------
// One free block of a module file (object type 18; stored as offset, length).
struct KEVR_FREE_ELEM {
  int offset;
  int length;
  KEVR_FREE_ELEM* next;
};
static_assert(offsetof(KEVR_FREE_ELEM, length) == 4 && offsetof(KEVR_FREE_ELEM, next) == 8);
inline constexpr int KEVR_FREE_ELEM_STORED_SIZE = 8;
inline constexpr int KEVR_FREE_ELEM_TYPE = 18;

// The window used by one load or save of kevr_freel.bin at a time.
extern KEVR_BUF freebuf;

// Offset of the granted space; -2 with *granted 0 when no block fits; -1.
int kevr_free_find(int kevrnum, int modnum, int minlen, int wanted, int* granted);
int kevr_free_make(int kevrnum, int modnum, int offset, int length);
int kevr_free_load(int kevrnum);
int kevr_free_save(int kevrnum);
