// Small helpers the item layer's sources share: bounded text copies and the
// rows of a reference or handle array addressed as their record type.
#pragma once

#include <cstring>

#include "../kevr_types.h"
#include "../objects/kevr_objects.h"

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

}  // namespace kevr_itm_detail
