// Small helpers the item layer's sources share: bounded text copies, the
// rows of a reference or handle array addressed as their record type, the
// searches of the reference's alternate indexes.
#pragma once

#include <cstring>

#include "../kevr_types.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"

namespace kevr_itm_detail {

// Copies at most size - 1 bytes of src and ends dst with a NUL.
inline void set_text(char* dst, size_t size, const char* src) {
  const size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Rows of an array addressed as T; 0 when the array is missing or its rows
// are not T's, so a damaged reference is read as an empty one.
template <class T>
int rows_of(const KEVR_ARRAY* a) {
  if (a == nullptr || a->arr == nullptr || a->size != int(sizeof(T))) return 0;
  return a->num < a->maxarr ? a->num : a->maxarr;
}
template <class T>
T* elements(const KEVR_ARRAY* a) {
  return a != nullptr ? static_cast<T*>(a->arr) : nullptr;
}

// Searches an alternate index of a reference array (row pointers in the
// order of cmp, which compares pointers to row pointers): the index entry
// as kevr_bsearch finds it in `mode`, or -2 when absent or without index.
template <class Row>
int alt_search(Row* const* index, const KEVR_ARRAY* rows, const Row& key, KEVR_CMP_FN cmp, int mode) {
  const int n = rows_of<Row>(rows);
  if (index == nullptr || n == 0) return -2;
  const Row* pkey = &key;
  return kevr_bsearch(&pkey, index, n, int(sizeof(Row*)), cmp, mode);
}

}  // namespace kevr_itm_detail
