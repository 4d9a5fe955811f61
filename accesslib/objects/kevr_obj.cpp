// Time series, arrays and rows: initialise, verify, compare, release, the sorted
// pointer index over an array, and insertion and deletion of array elements.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../kevr_root_table.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_objects.h"

namespace {

// Bytes of n elements of size bytes, or -1 when negative or beyond what one
// allocation (and the library's 32-bit offsets) can hold.
int64_t buffer_bytes(int n, int size) {
  // A zero count or size is accepted and gives 0 bytes, which alloc_buffer turns into a one-byte
  // buffer.
  if (n < 0 || size < 0) return -1;
  // Widening both factors first keeps the product of two ints from overflowing: 100000 elements of
  // 30000 bytes give 3000000000, above INT32_MAX (2147483647), so the next test returns -1.
  const int64_t bytes = int64_t(n) * int64_t(size);
  if (bytes > INT32_MAX) return -1;
  return bytes;
}

// A buffer of `bytes` bytes (at least one, so an empty object still holds a
// buffer); null on failure.
void* alloc_buffer(int64_t bytes) {
  if (bytes < 0) return nullptr;
  // malloc(0) may return null, which the initialisers would take for a failed allocation; a null
  // arr also marks an object as not yet set up.
  return std::malloc(bytes > 0 ? size_t(bytes) : 1);
}

// Zeroes the first n elements, or makes each a copy of the fill element.
void fill_elements(void* arr, int n, int size, const void* fill) {
  if (n <= 0 || size <= 0) return;
  auto* p = static_cast<unsigned char*>(arr);
  if (fill == nullptr) {
    std::memset(p, 0, size_t(n) * size_t(size));
    return;
  }
  // Copy the element once, then double the filled stretch: few large copies.
  std::memcpy(p, fill, size_t(size));
  size_t done = size_t(size);
  const size_t total = size_t(n) * size_t(size);
  while (done < total) {
    // A step is never longer than the stretch already filled, so source and destination do not
    // overlap, as memcpy requires. With n 10 and size 4, done goes 4, 8, 16, 32, and the last step
    // is cut to 8 to end at 40.
    const size_t step = done < total - done ? done : total - done;
    std::memcpy(p + done, p, step);
    done += step;
  }
}

}  // namespace

// ---- Initialisers --------------------------------------------------------------

int kevr_obj_init_ts(KEVR_TIMESERIES** pts, int arrtype, int subtype, int maxarr,
                     int caltype, int size, KEVR_CAL* cal, const void* fill) {
  static const char* const fn = "kevr_obj_init_ts";
  if (cal == nullptr || pts == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  // The size is checked before anything is allocated, so a rejected request leaves *pts as it was.
  const int64_t bytes = buffer_bytes(maxarr, size);
  if (bytes < 0) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  // Three starting states are handled: a null *pts gets a new structure, a structure without a
  // buffer is set up from the arguments, and one with a buffer must match the request. calloc
  // matters here, because its null arr sends a new structure into the set-up branch.
  if (*pts == nullptr) {
    auto* ts = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
    if (ts == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "time series structure", fn);
      return -1;
    }
    *pts = ts;
  }
  KEVR_TIMESERIES* ts = *pts;
  if (ts->arr == nullptr) {
    ts->objtype = KEVR_OBJ_TS;
    ts->arrtype = arrtype;
    ts->subtype = subtype;
    ts->maxarr = maxarr;
    ts->caltype = caltype;
    ts->size = size;
    ts->beg = ts->end = 0;
    // If this allocation fails, the caller still holds the structure with a null arr; a later call
    // can retry through this branch, or kevr_obj_free_ts with flag 0 releases it.
    ts->arr = alloc_buffer(bytes);
    if (ts->arr == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "time series data space", fn);
      return -1;
    }
    ts->cal = cal;
  } else {
    // The calendar must be stored before the verification, which compares the number of days of
    // ts->cal with the capacity of the series.
    ts->cal = cal;
    // For a reused series maxarr is a minimum: one with 500 elements accepts a request for 300 and
    // keeps its own maxarr of 500.
    const int code = kevr_obj_verify_ts(ts, arrtype, subtype, maxarr, caltype);
    if (code != 0) {
      kevr_errprintf(999, code, 103, 0, fn);
      return -1;
    }
    // The buffer was sized for the series' own element size: another size
    // would write past it.
    if (ts->size != size) {
      kevr_errprintf(999, 1264, 103, 0, fn);
      return -1;
    }
  }
  // A reused series is emptied as well, so callers must not expect earlier values or their range
  // to survive this call.
  ts->beg = ts->end = 0;
  ts->size = size;
  fill_elements(ts->arr, maxarr, size, fill);
  return 0;
}

// Follows the same three states as kevr_obj_init_ts, without a calendar: allocate the structure,
// set up the buffer, or verify the existing one, then reset the count and refill.
int kevr_obj_init_arr(KEVR_ARRAY** parr, int arrtype, int subtype, int maxarr, int size,
                      const void* fill) {
  static const char* const fn = "kevr_obj_init_arr";
  const int64_t bytes = buffer_bytes(maxarr, size);
  if (parr == nullptr || bytes < 0) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  if (*parr == nullptr) {
    auto* a = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
    if (a == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "kevr array structure", fn);
      return -1;
    }
    *parr = a;
  }
  KEVR_ARRAY* a = *parr;
  if (a->arr == nullptr) {
    a->objtype = KEVR_OBJ_ARR;
    a->arrtype = arrtype;
    a->subtype = subtype;
    a->maxarr = maxarr;
    a->reserved = 0;
    a->size = size;
    a->num = 0;
    a->arr = alloc_buffer(bytes);
    if (a->arr == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "kevr array data space", fn);
      return -1;
    }
  } else {
    const int code = kevr_obj_verify_arr(a, arrtype, subtype, maxarr);
    if (code != 0) {
      kevr_errprintf(999, code, 103, 0, fn);
      return -1;
    }
    // kevr_obj_verify_arr does not look at the element size, so it is compared here, before
    // fill_elements writes with the requested size.
    if (a->size != size) {
      kevr_errprintf(999, 1280, 103, 0, fn);
      return -1;
    }
  }
  a->num = 0;
  a->reserved = 0;
  a->size = size;
  fill_elements(a->arr, maxarr, size, fill);
  return 0;
}

// A row is handled as a buffer of exactly one element, so size alone decides the allocation and
// there is no capacity or count to reset.
int kevr_obj_init_row(KEVR_ROW** prow, int arrtype, int subtype, int size, const void* fill) {
  static const char* const fn = "kevr_obj_init_row";
  const int64_t bytes = buffer_bytes(1, size);
  if (prow == nullptr || bytes < 0) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  if (*prow == nullptr) {
    auto* r = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
    if (r == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "kevr row structure", fn);
      return -1;
    }
    *prow = r;
  }
  KEVR_ROW* r = *prow;
  if (r->arr == nullptr) {
    r->objtype = KEVR_OBJ_ROW;
    r->arrtype = arrtype;
    r->subtype = subtype;
    r->size = size;
    r->arr = alloc_buffer(bytes);
    if (r->arr == nullptr) {
      kevr_errprintf(999, 70, 102, 0, "kevr row data space", fn);
      return -1;
    }
  } else {
    const int code = kevr_obj_verify_row(r, arrtype, subtype);
    if (code != 0) {
      kevr_errprintf(999, code, 103, 0, fn);
      return -1;
    }
    // A row set up for 40 bytes is refused for a request of 48 or of 32; the sizes must be equal,
    // not merely large enough.
    if (r->size != size) {
      kevr_errprintf(999, 1289, 103, 0, fn);
      return -1;
    }
  }
  r->size = size;
  fill_elements(r->arr, 1, size, fill);
  return 0;
}

// ---- Verification ----------------------------------------------------------------

int kevr_obj_verify_ts(const KEVR_TIMESERIES* ts, int arrtype, int subtype, int maxarr,
                       int caltype) {
  // Only a null pointer is reported here; the other failures just return their code and leave the
  // report to the caller, as kevr_obj_init_ts does.
  if (ts == nullptr) {
    kevr_errprintf(4894, 1501, 101, 0, "kevr_obj_verify_ts");
    return -1;
  }
  if (ts->objtype != KEVR_OBJ_TS) return 1251;
  if (ts->arrtype != arrtype) return 1252;
  if (ts->subtype != subtype) return 1253;
  if (ts->maxarr < maxarr) return 1254;
  if (ts->caltype != caltype) return 1255;
  // An empty series with beg and end both 0 passes; beg 5 with end 3 gives 1256.
  if (ts->beg > ts->end || ts->beg < 0 || ts->end < 0) return 1256;
  if (ts->end > ts->maxarr) return 1257;
  if (ts->cal == nullptr) return 1258;
  // This reads through ts->cal, so it has to follow the null test above it.
  if (ts->cal->ndays > ts->maxarr) return 1259;
  if (ts->arr == nullptr) return 1260;
  return 0;
}

int kevr_obj_verify_arr(const KEVR_ARRAY* a, int arrtype, int subtype, int maxarr) {
  if (a == nullptr) {
    kevr_errprintf(4895, 1276, 101, 0, "kevr_obj_verify_arr");
    return -1;
  }
  if (a->objtype != KEVR_OBJ_ARR) return 1271;
  if (a->arrtype != arrtype) return 1272;
  if (a->subtype != subtype) return 1273;
  // The requested maxarr is a lower bound, so an array with more room than asked for also
  // qualifies.
  if (a->maxarr < maxarr) return 1274;
  if (a->num > a->maxarr) return 1275;
  if (a->arr == nullptr) return 1276;
  return 0;
}

int kevr_obj_verify_row(const KEVR_ROW* r, int arrtype, int subtype) {
  if (r == nullptr) {
    kevr_errprintf(4896, 1332, 101, 0, "kevr_row_ptr", "kevr_obj_verify_row");
    return -1;
  }
  if (r->objtype != KEVR_OBJ_ROW) return 1282;
  if (r->arrtype != arrtype) return 1283;
  if (r->subtype != subtype) return 1284;
  if (r->arr == nullptr) return 1285;
  return 0;
}

// ---- Layout comparison -------------------------------------------------------------

int kevr_obj_comp_ts(const KEVR_TIMESERIES* a, const KEVR_TIMESERIES* b) {
  // Unlike the verify routines, the comparisons return -1 for a null object without a report.
  if (a == nullptr || b == nullptr) return -1;
  if (a->objtype != b->objtype) return 1261;
  if (a->arrtype != b->arrtype) return 1262;
  if (a->subtype != b->subtype) return 1263;
  if (a->size != b->size) return 1264;
  // The test is one-sided because a is the source and b the receiver: a with 100 elements fits b
  // with 200, while the reverse call returns 1265.
  if (a->maxarr > b->maxarr) return 1265;
  if (a->caltype != b->caltype) return 1266;
  // A series without a calendar cannot show that it shares one.
  if (a->cal == nullptr || b->cal == nullptr || a->cal->calid != b->cal->calid) return 1267;
  if (a->cal->ndays > b->cal->ndays) return 1268;
  return 0;
}

int kevr_obj_comp_arr(const KEVR_ARRAY* a, const KEVR_ARRAY* b) {
  if (a == nullptr || b == nullptr) return -1;
  if (a->objtype != b->objtype) return 1277;
  if (a->arrtype != b->arrtype) return 1278;
  if (a->subtype != b->subtype) return 1279;
  if (a->size != b->size) return 1280;
  // Arrays need equal capacities, where series only need enough room in b.
  if (a->maxarr != b->maxarr) return 1281;
  return 0;
}

int kevr_obj_comp_row(const KEVR_ROW* a, const KEVR_ROW* b) {
  if (a == nullptr || b == nullptr) return -1;
  if (a->objtype != b->objtype) return 1286;
  if (a->arrtype != b->arrtype) return 1287;
  if (a->subtype != b->subtype) return 1288;
  if (a->size != b->size) return 1289;
  return 0;
}

// ---- Release -------------------------------------------------------------------------

namespace {

// What an object keeps of its elements once its buffer is gone.
void forget_elements(KEVR_TIMESERIES* ts) { ts->beg = ts->end = ts->maxarr = 0; }
// With maxarr at 0, a structure kept by flag 1 no longer claims room it has lost; the layout
// fields stay until the next initialiser sets them again.
void forget_elements(KEVR_ARRAY* a) { a->num = a->maxarr = 0; }
// A row has no count or capacity to clear; this overload lets release_object treat the three types
// alike.
void forget_elements(KEVR_ROW*) {}

// The release of one object of kind `kind`: its element buffer, and with flag
// 0 the structure too, the caller's pointer cleared. A structure without a
// buffer is released whole as well with flag 0, so the caller's pointer never
// keeps a structure it asked to be rid of.
template <class Obj>
int release_object(Obj** p, int flag, int kind, const char* fn) {
  // Releasing nothing counts as success, so a second call after flag 0 has cleared the pointer
  // does no harm.
  if (p == nullptr || *p == nullptr) return 0;
  Obj* o = *p;
  if (o->objtype != kind) {
    kevr_errprintf(999, 1155, 102, 0, fn);
    return -1;
  }
  // The flag is checked before any memory is released, so a bad value leaves the object whole.
  if (flag != 0 && flag != 1) {
    kevr_errprintf(999, 1290, 102, 0, fn);
    return -1;
  }
  if (o->arr != nullptr) {
    kevr_free(o->arr);
    o->arr = nullptr;
  }
  forget_elements(o);
  if (flag == 0) {
    kevr_free(o);
    *p = nullptr;
  }
  return 0;
}

}  // namespace

// The kind passed must belong to the pointer's type; release_object compares it with the stored
// objtype and refuses an object of another kind.
int kevr_obj_free_ts(KEVR_TIMESERIES** pts, int flag) {
  return release_object(pts, flag, KEVR_OBJ_TS, "kevr_obj_free_ts");
}

int kevr_obj_free_arr(KEVR_ARRAY** parr, int flag) {
  return release_object(parr, flag, KEVR_OBJ_ARR, "kevr_obj_free_arr");
}

int kevr_obj_free_row(KEVR_ROW** prow, int flag) {
  return release_object(prow, flag, KEVR_OBJ_ROW, "kevr_obj_free_row");
}

// Releases one object of an element list: its element buffer and its structure.
static void free_object(void* obj) {
  if (obj == nullptr) return;
  int objtype;
  // The type is not known yet, so the number is copied from the first bytes; this relies on
  // objtype staying the first member of all three structures.
  std::memcpy(&objtype, obj, sizeof objtype);
  void* buffer = nullptr;
  if (objtype == KEVR_OBJ_TS) buffer = static_cast<KEVR_TIMESERIES*>(obj)->arr;
  else if (objtype == KEVR_OBJ_ARR) buffer = static_cast<KEVR_ARRAY*>(obj)->arr;
  else if (objtype == KEVR_OBJ_ROW) buffer = static_cast<KEVR_ROW*>(obj)->arr;
  // The buffer goes before the structure, since the pointer to it lives inside the structure.
  if (buffer != nullptr) kevr_free(buffer);
  kevr_free(obj);
}

int kevr_obj_free(KEVR_OBJ_ELEM* first) {
  if (first == nullptr) return 0;
  // Count the nodes forward, then release them walking back from the last, so
  // the given node goes last.
  int count = 1;
  KEVR_OBJ_ELEM* last = first;
  // The forward pass follows next until null, so the list must be properly terminated.
  while (last->next != nullptr) {
    last = last->next;
    ++count;
  }
  KEVR_OBJ_ELEM* node = last;
  for (int i = 0; i < count && node != nullptr; ++i) {
    // The first node's prev points to itself, so it is treated as having no predecessor; otherwise
    // the walk would stay on that node. prev is read before the node is released.
    KEVR_OBJ_ELEM* prev = node == first ? nullptr : node->prev;
    free_object(node->obj);
    kevr_free(node);
    node = prev;
  }
  return 0;
}

// ---- Sorted index ----------------------------------------------------------------------

int kevr_obj_init_arridx(KEVR_ARRAY** pidx, KEVR_ARRAY* src, KEVR_CMP_FN cmp) {
  static const char* const fn = "kevr_obj_init_arridx";
  if (pidx == nullptr || src == nullptr || cmp == nullptr) return -1;
  // An old index is released whole, so the initialiser below allocates afresh for the source's
  // current capacity instead of verifying the old layout.
  if (*pidx != nullptr && kevr_obj_free_arr(pidx, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The index has one slot per source slot and one for the source itself; a
  // count beyond the source's capacity would run past it.
  if (src->maxarr < 0 || src->maxarr == INT32_MAX || src->num < 0 || src->num > src->maxarr ||
      (src->num > 0 && (src->arr == nullptr || src->size <= 0))) {
    kevr_errprintf(9999, 1275, 101, 0, fn);
    return -1;
  }
  // The check above excludes INT32_MAX, so maxarr + 1 cannot overflow. A source of arrtype 50 gets
  // an index of arrtype 800050.
  if (kevr_obj_init_arr(pidx, src->arrtype + KEVR_ARRIDX_TYPE_OFFSET, 0, src->maxarr + 1,
                        int(sizeof(void*)), nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ARRAY* idx = *pidx;
  auto** slots = static_cast<void**>(idx->arr);
  auto* base = static_cast<unsigned char*>(src->arr);
  // The slots point into the source's own buffer and copy no elements. Inserting or deleting
  // elements shifts what they point at, and releasing the buffer leaves them dangling, so the
  // index must be rebuilt after such changes.
  for (int i = 0; i < src->num; ++i) slots[i] = base + size_t(i) * size_t(src->size);
  idx->num = src->num;
  // With a source of maxarr 10 and num 4, slots 0 to 3 hold elements, 4 to 9 stay zeroed and slot
  // 10 holds the source.
  slots[idx->maxarr - 1] = src;
  // Only the used slots are sorted, which keeps the source pointer in the last slot out of the
  // comparisons. qsort promises no order among elements that compare equal.
  if (idx->num >= 2) std::qsort(slots, size_t(idx->num), sizeof(void*), cmp);
  return 0;
}

// ---- Element insertion and deletion ------------------------------------------------------

int kevr_obj_arr_ins_elem(KEVR_ARRAY* a, int pos) {
  static const char* const fn = "kevr_obj_arr_ins_elem";
  if (a == nullptr || a->arr == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  // The position must name an existing element, so this routine neither appends at num nor inserts
  // into an empty array.
  if (pos < 0 || pos > a->num - 1) {
    kevr_errprintf(1114, 1296, 101, 0, pos, fn);
    return -1;
  }
  if (a->num >= a->maxarr) {
    kevr_errprintf(1275, 1296, 101, 0, fn);
    return -1;
  }
  auto* p = static_cast<unsigned char*>(a->arr);
  const size_t sz = size_t(a->size);
  // The ranges overlap, hence memmove. With num 3, pos 1 and size 8, 16 bytes move from offset 8
  // to offset 16, and bytes 8 to 15 are then zeroed for the caller to fill.
  std::memmove(p + (size_t(pos) + 1) * sz, p + size_t(pos) * sz, size_t(a->num - pos) * sz);
  std::memset(p + size_t(pos) * sz, 0, sz);
  a->num++;
  return 0;
}

int kevr_obj_arr_del_elem(KEVR_ARRAY* a, int pos) {
  static const char* const fn = "kevr_obj_arr_del_elem";
  if (a == nullptr || a->arr == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  if (pos < 0 || pos > a->num - 1) {
    kevr_errprintf(1114, 1296, 101, 0, pos, fn);
    return -1;
  }
  auto* p = static_cast<unsigned char*>(a->arr);
  const size_t sz = size_t(a->size);
  // With num 4, pos 1 and size 8, 16 bytes move from offset 16 down to offset 8. For the last
  // element the length is 0 and only the count changes.
  std::memmove(p + size_t(pos) * sz, p + (size_t(pos) + 1) * sz, size_t(a->num - pos - 1) * sz);
  // The slot just past the new count is not cleared and keeps its old bytes.
  a->num--;
  return 0;
}
