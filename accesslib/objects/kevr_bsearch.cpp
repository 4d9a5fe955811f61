// Binary search over sorted arrays with a search mode, and the editing of
// sorted event arrays (find, delete, insert, update) by record key.
#include <cstring>

#include "kevr_cmp.h"
#include "kevr_objects.h"
#include "kevr_stored.h"
#include "../storage/kevr_report.h"

namespace {

// The index and size are widened before the multiplication, so a large array cannot overflow an
// int offset.
const char* elem_at(const void* base, int i, int size) {
  return static_cast<const char*>(base) + static_cast<size_t>(i) * static_cast<size_t>(size);
}

// Moves an index back to the first element of its run of equal elements.
int first_of_run(const void* base, int i, int size, KEVR_CMP_FN cmp) {
  while (i > 0 && cmp(elem_at(base, i - 1, size), elem_at(base, i, size)) == 0) --i;
  return i;
}

}  // namespace

// Returns the first element equal to key. When none is: mode KEVR_SEARCH_EXACT
// gives KEVR_NOT_FOUND, KEVR_SEARCH_NEXT the first element greater than key
// (else KEVR_NOT_FOUND), KEVR_SEARCH_PREV the first of the run holding the
// greatest element smaller than key (else KEVR_NOT_FOUND), and any other mode
// the element where the search stopped.
int kevr_bsearch(const void* key, const void* base, int count, int size, KEVR_CMP_FN cmp,
                 int mode) {
  // An empty table gives KEVR_NOT_FOUND in every mode, including the one that otherwise returns
  // the stopping element.
  if (count <= 0 || !base || !cmp) return KEVR_NOT_FOUND;
  if (mode == KEVR_SEARCH_NEXT && cmp(key, elem_at(base, 0, size)) < 0) return 0;
  if (mode == KEVR_SEARCH_PREV && cmp(key, elem_at(base, count - 1, size)) > 0)
    return first_of_run(base, count - 1, size, cmp);
  // With count at least 1 the loop runs at least once, so mid and r describe a real comparison
  // when the switch reads them.
  int lo = 0, hi = count - 1, mid = 0, r = 0;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    r = cmp(key, elem_at(base, mid, size));
    if (r < 0) {
      hi = mid - 1;
    } else if (r > 0) {
      lo = mid + 1;
    } else {
      while (mid > 0 && cmp(key, elem_at(base, mid - 1, size)) == 0) --mid;
      return mid;
    }
  }
  // The sign of r tells on which side of the key mid lies. Over 10, 20, 30 with key 25 the search
  // ends at mid 2 with r negative, so NEXT gives index 2 and PREV index 1.
  switch (mode) {
    case KEVR_SEARCH_EXACT: return KEVR_NOT_FOUND;
    case KEVR_SEARCH_NEXT:
      // Element mid is smaller than the key here, so mid + 1 already starts its run and needs no
      // walk back.
      if (r > 0) return mid + 1 == count ? KEVR_NOT_FOUND : mid + 1;
      return first_of_run(base, mid, size, cmp);
    case KEVR_SEARCH_PREV:
      if (r < 0) {
        if (mid - 1 < 0) return KEVR_NOT_FOUND;
        return first_of_run(base, mid - 1, size, cmp);
      }
      return first_of_run(base, mid, size, cmp);
    default: return first_of_run(base, mid, size, cmp);
  }
}

namespace {

char* slot(KEVR_ARRAY* arr, int i) {
  return static_cast<char*>(arr->arr) + static_cast<size_t>(i) * static_cast<size_t>(arr->size);
}

// The tests run from the outside in, so arr->arr is read only once arr is known to be set.
bool null_checks(KEVR_ARRAY* arr, void* elem, const char* fname) {
  const char* what = !arr ? "arr" : !arr->arr ? "arr->arr" : !elem ? "elem" : nullptr;
  if (!what) return true;
  kevr_errprintf(999, 2050, 101, 0, what, fname);
  return false;
}

// The position of the element matching elem under exactflag (>= 0), or
// KEVR_NOT_FOUND, or -1 after a report.
int locate(KEVR_ARRAY* arr, void* elem, int tm, int eps, double tol, int exactflag,
           const char* fname) {
  if (exactflag != KEVR_MATCH_EXACT && exactflag != KEVR_MATCH_KEY) {
    kevr_errprintf(999, 2057, 101, 0, "exactflag", exactflag, fname,
                   "KEVR_MATCH_EXACT or KEVR_MATCH_KEY");
    return -1;
  }
  int position = -1;
  int code = exactflag == KEVR_MATCH_EXACT ? 0 : -1;
  int r = kevr_util_find_row(arr, elem, &position, &code, tm, eps, tol);
  if (r == -1) {
    kevr_errprintf(999, 50, 103, 0, fname);
    return -1;
  }
  if (r == KEVR_NOT_FOUND) return KEVR_NOT_FOUND;
  // The row agrees on its key, but an exact match also needs code to be 0 after the search.
  if (exactflag == KEVR_MATCH_EXACT && code != 0) return KEVR_NOT_FOUND;
  if (position < 0 || position >= arr->num) {
    kevr_errprintf(999, 2065, 101, 0, "position", position, "kevr_util_find_row", fname);
    return -1;
  }
  return position;
}

}  // namespace

// Returns 0 with the position of a match, KEVR_NOT_FOUND with the position where elem would have
// to be inserted, or -1 after a report with position unset. Among equal rows it may give any of
// them. The pointers are not checked here, so callers do that first.
int kevr_util_find_row(KEVR_ARRAY* arr, void* elem, int* position, int* code, int textmode,
                       int epsflag, double tolerance) {
  if (arr->num <= 0) {
    *position = 0;
    return KEVR_NOT_FOUND;
  }
  int lo = 0, hi = arr->num - 1, mid = 0, r = 0;
  bool known;
  auto probe = [&](int i) {
    return kevr_util_cmp_row(arr->arrtype, elem, slot(arr, i), code, textmode, epsflag, tolerance, &known);
  };
  r = probe(0);
  if (!known) {
    kevr_errprintf(999, 2061, 101, 0, "arrtype", arr->arrtype, "kevr_util_find_row");
    return -1;
  }
  // The error value -5 must be tested before the sign, or it would pass for "elem sorts before
  // this row".
  if (r == -5) {
    kevr_errprintf(999, 50, 103, 0, "kevr_util_find_row");
    return -1;
  }
  if (r < 0) {
    *position = 0;
    return KEVR_NOT_FOUND;
  }
  // Probing the last row early settles an append after two comparisons.
  r = probe(arr->num - 1);
  if (r == -5) {
    kevr_errprintf(999, 50, 103, 0, "kevr_util_find_row");
    return -1;
  }
  if (r > 0) {
    *position = arr->num;
    return KEVR_NOT_FOUND;
  }
  // A match at either end is found here too, as the end probes return only for a key outside the
  // range. Over 10, 20, 30 with key 25 the loop stops at mid 2 with r negative, giving insert
  // position 2.
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    r = probe(mid);
    if (r == -5) {
      kevr_errprintf(999, 50, 103, 0, "kevr_util_find_row");
      return -1;
    }
    if (r < 0) {
      hi = mid - 1;
    } else if (r > 0) {
      lo = mid + 1;
    } else {
      *position = mid;
      return 0;
    }
  }
  *position = r > 0 ? mid + 1 : mid;
  return KEVR_NOT_FOUND;
}

int kevr_util_delete_row(KEVR_ARRAY* arr, void* elem, int textmode, int epsflag, double tolerance,
                         int exactflag) {
  static const char* fname = "kevr_util_delete_row";
  if (!null_checks(arr, elem, fname)) return -1;
  int pos = locate(arr, elem, textmode, epsflag, tolerance, exactflag, fname);
  // Passes on both -1 and KEVR_NOT_FOUND, which relies on the latter being negative.
  if (pos < 0) return pos;
  size_t size = static_cast<size_t>(arr->size);
  // Closes the gap: with 5 rows and pos 1, three rows move down. Deleting the last row moves
  // nothing.
  std::memmove(slot(arr, pos), slot(arr, pos + 1), static_cast<size_t>(arr->num - 1 - pos) * size);
  std::memset(slot(arr, arr->num - 1), 0, size);
  --arr->num;
  return 0;
}

int kevr_util_insert_row(KEVR_ARRAY* arr, void* elem, int textmode, int epsflag, double tolerance) {
  static const char* fname = "kevr_util_insert_row";
  if (!null_checks(arr, elem, fname)) return -1;
  int position = -1;
  int code = -1;
  int r = kevr_util_find_row(arr, elem, &position, &code, textmode, epsflag, tolerance);
  if (r == -1) {
    kevr_errprintf(999, 50, 103, 0, fname);
    return -1;
  }
  // A row with this key is already there; 2 tells the caller so, even when the array is full, and
  // nothing is changed.
  if (r == 0) return 2;
  if (position < 0 || position > arr->num) {
    kevr_errprintf(999, 2065, 101, 0, "position", position, "kevr_util_find_row", fname);
    return -1;
  }
  if (arr->num + 1 > arr->maxarr) {
    kevr_errprintf(999, 2073, 101, 0, arr->arrtype, arr->num, arr->maxarr, fname);
    return -1;
  }
  size_t size = static_cast<size_t>(arr->size);
  // Opens a gap by moving the tail up one row, so elem must not point into that tail.
  std::memmove(slot(arr, position + 1), slot(arr, position),
               static_cast<size_t>(arr->num - position) * size);
  std::memcpy(slot(arr, position), elem, size);
  ++arr->num;
  return 0;
}

int kevr_util_update_row(KEVR_ARRAY* arr, void* elem, int textmode, int epsflag, double tolerance,
                         int exactflag) {
  static const char* fname = "kevr_util_update_row";
  if (!null_checks(arr, elem, fname)) return -1;
  int pos = locate(arr, elem, textmode, epsflag, tolerance, exactflag, fname);
  if (pos < 0) return pos;
  // The replaced row compared equal to elem, so the sort order holds without moving rows. memmove
  // also allows elem to be that very row.
  std::memmove(slot(arr, pos), elem, static_cast<size_t>(arr->size));
  return 0;
}
