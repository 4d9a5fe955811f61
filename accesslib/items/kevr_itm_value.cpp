// Item values: the value of one bound item at one position of its object,
// copied into a fixed record with its type, width and missing flag. The
// engine asks for one value per variable and observation, so nothing here
// allocates: the missing template of a row is built in a buffer on the
// stack (on the heap only for rows larger than any stored record).
//
// Widths come from the reference file: a value never reaches past its
// object's element (its member's field inside a record) nor past the
// record's value field, and a negative position reads nothing.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"

using namespace kevr_itm_detail;

namespace {

// Record types some text items carry as their element type; their values
// come out as NUL-terminated texts of element type 5.
bool text_record(int type) { return type == 330 || type == 331 || type == 555; }

// Where one value of an item lies, and its missing template.
struct Place {
  const char* value = nullptr;     // null: nothing to read (a negative position)
  const char* missing = nullptr;   // template of the same layout, null when none
  int elem_size = 0;               // bytes of the object's element
  bool outside = false;            // outside the object's valid range
};

constexpr int kScratch = 4096;  // the largest stored record is far smaller

// Finds the value of `itm` at `pos`; -1 without a report when the position
// lies at or beyond the object's capacity, -2 after none for an unknown kind
// (reported by the caller), -3 for a row whose template cannot be made.
int locate(const KEVR_ITM* itm, int pos, Place* p, char* scratch, std::vector<char>* heap) {
  switch (itm->objtype) {
    case KEVR_OBJ_CAL: {
      const auto* cal = static_cast<const KEVR_CAL*>(itm->obj);
      if (pos >= cal->maxarr) return -1;
      p->elem_size = int(sizeof(int));
      p->outside = pos < 1 || pos > cal->ndays;
      break;
    }
    case KEVR_OBJ_TS: {
      const auto* ts = static_cast<const KEVR_TIMESERIES*>(itm->obj);
      if (pos >= ts->maxarr) return -1;
      p->elem_size = ts->size;
      p->outside = ts->beg == 0 || pos < ts->beg || pos > ts->end;
      break;
    }
    case KEVR_OBJ_ARR: {
      const auto* a = static_cast<const KEVR_ARRAY*>(itm->obj);
      if (pos >= a->maxarr) return -1;
      p->elem_size = a->size;
      p->outside = pos >= a->num;
      // The last slot holds the array's missing template.
      if (a->maxarr > 0) p->missing = static_cast<const char*>(itm->src_arr) + size_t(a->maxarr - 1) * size_t(a->size);
      break;
    }
    case KEVR_OBJ_ROW: {
      const auto* row = static_cast<const KEVR_ROW*>(itm->obj);
      p->elem_size = row->size;
      char* tmpl = scratch;
      if (row->size > kScratch) {
        heap->assign(size_t(row->size), 0);
        tmpl = heap->data();
      }
      std::memset(tmpl, 0, size_t(row->size > 0 ? row->size : 0));
      if (kevr_util_clear_elem(tmpl, row->arrtype, row->subtype) != 0) return -3;
      p->value = static_cast<const char*>(itm->src_arr);
      p->missing = tmpl;
      return 0;
    }
    default: return -2;
  }
  if (pos < 0) {
    p->outside = true;
    return 0;
  }
  const char* base = static_cast<const char*>(itm->src_arr);
  p->value = base + size_t(pos) * size_t(p->elem_size);
  if (itm->objtype != KEVR_OBJ_ARR) p->missing = base;  // element 0
  return 0;
}

// The byte offset of an item's value inside its element: a structure member's
// field offset, else 0.
int member_offset(const KEVR_ITM* itm) {
  return itm->struct_mbr != nullptr ? itm->struct_mbr->*KEVR_STRUCT_MBR_OFFSET : 0;
}

// A value of `width` bytes at `offset` must lie inside its element.
bool fits(int offset, int width, int elem_size) {
  return offset >= 0 && width >= 0 && int64_t(offset) + width <= elem_size;
}

// Whether two values of n bytes are equal; numbers compare inline.
bool same_bytes(const char* a, const char* b, size_t n) {
  switch (n) {
    case 4: {
      uint32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return x == y;
    }
    case 8: {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      return x == y;
    }
    default: return std::memcmp(a, b, n) == 0;
  }
}

// A narrow number widened to a word whose first bytes in memory are its own.
template <typename T>
uint64_t as_first_bytes(T x) {
  if constexpr (std::endian::native == std::endian::little) return uint64_t(x);
  else return uint64_t(x) << (64 - 8 * sizeof(T));
}

// Copies a value of n bytes into a value field whose first 8 bytes are zero.
// A number of 2, 4 or 8 bytes goes in as one zero-padded 8-byte word built in
// a register, so that a caller reading the word back at once reads it from
// one store.
void copy_value(char* dst, const char* src, size_t n) {
  uint64_t w = 0;
  switch (n) {
    case 8: std::memcpy(&w, src, 8); break;
    case 4: {
      uint32_t x;
      std::memcpy(&x, src, 4);
      w = as_first_bytes(x);
      break;
    }
    case 2: {
      uint16_t x;
      std::memcpy(&x, src, 2);
      w = as_first_bytes(x);
      break;
    }
    default: std::memcpy(dst, src, n); return;
  }
  std::memcpy(dst, &w, 8);
}

// Sets *missing as the position and the template say (the shared part of the
// two entry points). Returns 0, -1 (beyond capacity, no report) or a failure
// step name through *step.
int missing_of(const KEVR_ITM* itm, int pos, Place* p, int* missing, const char** step, char* scratch,
               std::vector<char>* heap) {
  const int rc = locate(itm, pos, p, scratch, heap);
  if (rc == -1) return -1;
  if (rc == -2) {
    *step = "objtype";
    return -2;
  }
  if (rc == -3) {
    *step = "row";
    return -2;
  }
  const int offset = member_offset(itm);
  const int width = itm->itm_info->len;
  if (!fits(offset, width, p->elem_size)) {
    *step = "itm";
    return -2;
  }
  if (p->value != nullptr) p->value += offset;
  if (p->missing != nullptr) p->missing += offset;
  *missing = p->outside ? 1 : 0;
  if (*missing == 0 && p->missing != nullptr && p->value != nullptr &&
      same_bytes(p->value, p->missing, size_t(width)))
    *missing = 1;
  return 0;
}

// Whether a stored text field reads "SI" (as field() reads it), without
// measuring the whole field.
template <size_t N>
bool reads_si(const char (&f)[N]) {
  static_assert(N >= 3);
  return f[0] == 'S' && f[1] == 'I' && (N == 3 || f[2] == '\0');
}

bool usable(const KEVR_ITM* itm) {
  return itm != nullptr && itm->itm_info != nullptr && !reads_si(itm->itm_info->itm_type) && itm->obj != nullptr &&
         itm->src_arr != nullptr;
}

// What a fetch fills: the whole record, or its head and the value's bytes.
enum class Fill { Whole, Lean };

// Bytes of the value a lean fetch always clears: the widest number.
constexpr size_t kLeanClear = 8;

// The one body of kevr_itm_get_arrval and kevr_itm_get_arrval_lean.
int get_arrval(KEVR_ITM* itm, int pos, KEVR_ITM_VALUE* value, Fill fill) {
  if (value == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "value", "kevr_itm_get_arrval");
    return -1;
  }
  if (fill == Fill::Whole) {
    std::memset(value, 0, sizeof *value);
  } else {
    value->type = value->subtype = value->width = value->missing = 0;
    std::memset(value->value, 0, kLeanClear);
  }
  if (!usable(itm)) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_get_arrval(itm)");
    return -1;
  }
  const KEVR_ITM_INFO& info = *itm->itm_info;
  // A text of a record type ends with a NUL after its width bytes.
  const int room = text_record(info.type) ? KEVR_ITM_VALUE_MAX - 1 : KEVR_ITM_VALUE_MAX;
  if (info.len < 0 || info.len > room) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_get_arrval(str)");
    return -1;
  }
  alignas(16) char scratch[kScratch];
  std::vector<char> heap;
  Place p;
  const char* step = nullptr;
  int missing = 0;
  const int rc = missing_of(itm, pos, &p, &missing, &step, scratch, &heap);
  if (rc == -1) return -1;
  if (rc != 0) {
    const std::string text = std::string("kevr_itm_get_arrval(") + step + ")";
    kevr_errprintf(9999, 50, 103, 0, text.c_str());
    return -1;
  }
  value->missing = missing;
  value->type = info.type;
  value->subtype = info.*KEVR_ITM_INFO_SUBTYPE;
  value->width = info.len;
  // Values outside the range are copied too: the caller sees the stored bytes
  // with the missing flag.
  if (p.value != nullptr) copy_value(value->value, p.value, size_t(info.len));
  if (text_record(info.type)) {
    value->value[info.len] = '\0';
    value->type = KEVR_ELEM_TEXT;
    value->subtype = 0;
  }
  return 0;
}

}  // namespace

int kevr_itm_get_arrval(KEVR_ITM* itm, int pos, KEVR_ITM_VALUE* value) {
  return get_arrval(itm, pos, value, Fill::Whole);
}

int kevr_itm_get_arrval_lean(KEVR_ITM* itm, int pos, KEVR_ITM_VALUE* value) {
  return get_arrval(itm, pos, value, Fill::Lean);
}

int kevr_itm_is_miss_arrval(KEVR_ITM* itm, int pos, int* missing) {
  if (missing == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "missing", "kevr_itm_is_miss_arrval");
    return -1;
  }
  *missing = 0;
  if (!usable(itm)) {
    kevr_errprintf(9999, 0, 103, 0, "kevr_itm_is_miss_arrval(itm)");
    return -1;
  }
  alignas(16) char scratch[kScratch];
  std::vector<char> heap;
  Place p;
  const char* step = nullptr;
  const int rc = missing_of(itm, pos, &p, missing, &step, scratch, &heap);
  if (rc == -1) return -1;
  if (rc != 0) {
    const std::string text = std::string("kevr_itm_is_miss_arrval(") + step + ")";
    kevr_errprintf(9999, 0, 103, 0, text.c_str());
    return -1;
  }
  return 0;
}
