// Missing values of every element and record type, the clearing of series,
// arrays and rows to them, and the single-element helpers built on them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "kevr_obj_cal.h"
#include "kevr_objects.h"
#include "kevr_stored.h"
#include "../storage/kevr_report.h"

namespace {

// Passed to the error report by bad_flag as the list of accepted clear flags, so it has to follow
// the range that flag_ok tests.
constexpr const char* kFlagNames =
    "KEVR_CLEAR_INIT,KEVR_CLEAR_RANGE,KEVR_CLEAR_ALL,KEVR_CLEAR_SET,KEVR_CLEAR_LOADED";

// The float written for "no value" in the item subtypes: the single-precision
// value nearest to 0.0001 (slightly below the double 0.0001).
constexpr float kItemMissingF = 0.0001f;
// Sign bit clear and all exponent and mantissa bits set, which IEEE 754 reads as a NaN. It is kept
// as an integer so that put_nan can store exactly these bits.
constexpr uint64_t kNanAllBits = 0x7FFFFFFFFFFFFFFFull;

// Record types whose template is zero bytes only: type and byte count.
struct ZeroTemplate {
  int type;
  int bytes;
};
// Searched before kRangeTemplates, both when sizing and when clearing. A type entered in both
// tables would therefore be zeroed by its entry here and would never get its values from
// record_values.
constexpr ZeroTemplate kZeroTemplates[] = {
    {52, 40},   {53, 16},   {54, 40},   {55, 24},   {56, 16},   {57, 16},   {59, 32},
    {100, 328}, {101, 304}, {106, 24},  {108, 368}, {109, 24},  {111, 40},  {114, 336},
    {116, 48},  {117, 64},  {201, 64},  {202, 24},  {240, 24},  {300, 32},  {302, 368},
    {303, 280}, {304, 144}, {305, 28},  {307, 48},  {312, 56},  {313, 64},  {314, 24},
    {315, 16},  {320, 144}, {322, 56},  {323, 104}, {324, 16},  {330, 4},   {331, 16},
    {332, 16},  {334, 24},  {340, 288}, {343, 320}, {345, 40},  {350, 282}, {351, 48},
    {352, 52},  {353, 92},  {354, 264}, {355, 108}, {356, 72},  {400, 96},  {401, 128},
    {402, 88},  {403, 88},  {404, 104}, {405, 88},  {406, 408}, {407, 48},  {408, 96},
    {409, 352}, {410, 384}, {411, 272}, {422, 304}, {423, 288}, {424, 296}, {425, 296},
    {426, 88},  {427, 92},  {428, 88},  {430, 368}, {431, 56},  {432, 56},  {434, 52},
    {435, 56},  {436, 56},  {437, 56},  {438, 392}, {439, 288}, {441, 544}, {442, 64},
    {443, 56},  {444, 88},  {445, 48},  {446, 52},  {447, 304}, {448, 56},  {449, 32},
    {451, 288}, {452, 48},  {454, 312}, {550, 48},  {551, 112}, {552, 112}, {553, 16},
    {554, 192}, {555, 16},
};

// A result of 0 means "not in the table", so callers can use the byte count as the test as well.
int zero_template_bytes(int type) {
  for (const auto& z : kZeroTemplates)
    if (z.type == type) return z.bytes;
  return 0;
}

// Byte ranges [from, to] (inclusive) of the record types whose template is not
// a single zero run. Bytes outside the ranges keep what they held.
struct Range {
  // Both ends belong to the range, so its length is to - from + 1; {0, 0} is one byte.
  int from, to;
};
// The first n entries of r are in use. They must be in ascending order, because template_extent
// takes the end of the last one as the end of the whole template.
struct RangeTemplate {
  int type;
  Range r[4];
  int n;
};
// For type 58 the bytes 0 to 139 and 144 to 4143 are zeroed, while 140 to 143 keep their content.
// The offsets that record_values writes for a type must stay inside these ranges, since the size
// check in write_template knows no other limit.
constexpr RangeTemplate kRangeTemplates[] = {
    {50, {{0, 171}}, 1},
    {51, {{0, 159}}, 1},
    {58, {{0, 139}, {144, 4143}}, 2},
    {102, {{0, 95}}, 1},
    {104, {{0, 215}}, 1},
    {105, {{0, 3}}, 1},
    {107, {{0, 555}}, 1},
    {110, {{0, 39}}, 1},
    {112, {{0, 111}}, 1},
    {113, {{0, 151}}, 1},
    {115, {{0, 215}}, 1},
    {118, {{0, 0}}, 1},
    {119, {{8, 43}, {48, 55}}, 2},
    {200, {{0, 16}, {96, 96}, {176, 315}, {320, 339}}, 4},
    {301, {{0, 27}, {32, 315}, {328, 2367}, {2444, 3199}}, 4},
    {306, {{0, 27}, {32, 43}}, 2},
    {310, {{0, 323}, {336, 2375}, {2452, 3207}}, 3},
    {311, {{0, 23}}, 1},
    {321, {{0, 23}}, 1},
    {325, {{0, 127}}, 1},
    {333, {{0, 19}, {24, 127}}, 2},
    {341, {{0, 263}}, 1},
    {342, {{0, 271}}, 1},
    {344, {{0, 303}}, 1},
    {420, {{0, 91}, {96, 175}}, 2},
    {421, {{0, 3}, {8, 263}}, 2},
    {433, {{0, 535}}, 1},
    {440, {{0, 319}}, 1},
    {450, {{0, 27}, {32, 159}}, 2},
    {453, {{0, 19}, {24, 279}}, 2},
};

const RangeTemplate* range_template(int type) {
  for (const auto& t : kRangeTemplates)
    if (t.type == type) return &t;
  return nullptr;
}

// Offsets of the text fields of type 103 whose first byte is cleared.
constexpr int k103Texts[] = {28, 92, 116, 140, 164, 188, 212, 236, 260, 284, 308};

// The put helpers copy bytes instead of assigning through a cast pointer, so the offset need not
// be aligned for the value's type.
void put_f(unsigned char* p, int ofs, float v) { std::memcpy(p + ofs, &v, 4); }
void put_d(unsigned char* p, int ofs, double v) { std::memcpy(p + ofs, &v, 8); }
void put_i(unsigned char* p, int ofs, int32_t v) { std::memcpy(p + ofs, &v, 4); }
void put_nan(unsigned char* p, int ofs) { std::memcpy(p + ofs, &kNanAllBits, 8); }
// A blank-pair code: two blanks followed by two zero bytes.
void put_blankpair(unsigned char* p, int ofs) {
  p[ofs] = ' ';
  p[ofs + 1] = ' ';
  p[ofs + 2] = 0;
  p[ofs + 3] = 0;
}
void floats(unsigned char* p, int ofs, int count) {
  for (int i = 0; i < count; ++i) put_f(p, ofs + 4 * i, kItemMissingF);
}
void blankpairs(unsigned char* p, int ofs, int count) {
  // Each pair takes four bytes: the 20 pairs of type 104 start at 136 and end at byte 215, the
  // last byte of that type's range.
  for (int i = 0; i < count; ++i) put_blankpair(p, ofs + 4 * i);
}

// The values other than zero of the record templates.
void record_values(unsigned char* p, int type) {
  // Runs after the ranges have been zeroed and overwrites parts of them; in the opposite order the
  // zeroing would wipe these values. A type without a case stays all zero within its ranges.
  switch (type) {
    // The blanks fill bytes 128 to 139; byte 140 keeps the zero from the range fill.
    case 50: std::memset(p + 128, ' ', 12); break;
    case 51: std::memset(p + 112, ' ', 12); break;
    case 102: blankpairs(p, 64, 8); break;
    case 104: floats(p, 0, 32); blankpairs(p, 136, 20); break;
    case 105: put_blankpair(p, 0); break;
    case 107:
      put_f(p, 8, kItemMissingF);
      put_f(p, 12, kItemMissingF);
      floats(p, 116, 60);
      blankpairs(p, 356, 50);
      break;
    // These fields are doubles and take the double 0.0001, not the widened kItemMissingF, which is
    // a slightly different number.
    case 110: put_d(p, 16, 0.0001); put_d(p, 24, 0.0001); break;
    case 112:
    case 113: put_f(p, 16, kItemMissingF); put_f(p, 20, kItemMissingF); break;
    case 115: floats(p, 28, 19); break;
    case 311:
    case 321: put_nan(p, 8); put_nan(p, 16); break;
    case 325:
    case 440: put_nan(p, 8); break;
    case 341:
    case 342:
    case 344: put_i(p, 0, -99); break;
    case 433: put_nan(p, 48); put_nan(p, 56); break;
    default: break;
  }
}

// Value written by clearing a plain float / int / double of a subtype.
bool float_template(int subtype, float* v) {
  // A false result means the subtype has no rule and *v is left unset, so the caller must test the
  // result before using the value.
  switch (subtype) {
    case 0: case 1: case 3: case 17: *v = 0.0f; return true;
    case 2: case 18: case 27: *v = -88.0f; return true;
    case 10: case 11: case 12: case 13: case 14: case 50: case 51: *v = kItemMissingF; return true;
    case 48: case 49: *v = 1.0f; return true;
    default: return false;
  }
}
bool int_template(int subtype, int32_t* v) {
  switch (subtype) {
    case 0: case 7: case 8: case 10: case 26: case 56: case 92: *v = 0; return true;
    case 6: case 16: *v = -99; return true;
    default: return false;
  }
}
// Sets *nan for subtype 87 (the all-bits NaN), else *v.
bool double_template(int subtype, double* v, bool* nan) {
  *nan = false;
  // For subtype 87 *v stays unset and the caller writes the bit pattern itself.
  switch (subtype) {
    case 0: case 4: case 5: case 30: *v = 0.0; return true;
    case 2: *v = -88.0; return true;
    case 6: case 16: *v = -99.0; return true;
    case 48: *v = 1.0; return true;
    case 87: *nan = true; return true;
    default: return false;
  }
}

// Bytes the template of arrtype/subtype spans from offset 0 (0 when refused).
int template_extent(int arrtype, int subtype) {
  // These locals receive values that are thrown away; the template functions are called just to
  // learn whether the subtype has a rule.
  float f;
  int32_t i;
  double d;
  bool nan;
  switch (arrtype) {
    case 1: return float_template(subtype, &f) ? 4 : 0;
    case 2: return int_template(subtype, &i) ? 4 : 0;
    case 4: return double_template(subtype, &d, &nan) ? 8 : 0;
    case 5: case 6: return 1;
    // The offsets ascend, so the last one, 308, gives an extent of 309 bytes.
    case 103: return k103Texts[std::size(k103Texts) - 1] + 1;
    default: break;
  }
  if (int z = zero_template_bytes(arrtype)) return z;
  // The extent runs from offset 0 to the end of the last range, gaps included: 4144 for type 58.
  if (const RangeTemplate* t = range_template(arrtype)) return t->r[t->n - 1].to + 1;
  // Unknown types also give 0. write_template then skips its size check and leaves the refusal to
  // kevr_util_clear_elem.
  return 0;
}

// Writes `count` copies of the element at slot `from` into the slots after it
// (forward) by doubling the copied block: log2(count) block copies.
void fill_forward(char* base, size_t size, size_t from, size_t count) {
  char* src = base + from * size;
  size_t done = 1;  // slots holding the value, starting at `from`
  size_t total = count + 1;
  while (done < total) {
    // The block doubles until the rest is smaller than it. With count 5 there are 6 slots and done
    // goes 1, 2, 4, 6, the last step copying just 2. As n never exceeds done, source and
    // destination cannot overlap, which memcpy requires.
    size_t n = done < total - done ? done : total - done;
    std::memcpy(src + done * size, src, n * size);
    done += n;
  }
}

// Fills slots 0..last-1 from slot `last` backward, doubling the block.
void fill_backward(char* base, size_t size, size_t last) {
  size_t done = 1;  // slots [last - done + 1, last] hold the value
  size_t total = last + 1;
  while (done < total) {
    size_t n = done < total - done ? done : total - done;
    char* block = base + (last + 1 - done) * size;
    // Copies the last n slots of the filled block to just below it. With last = 5, slot 5 goes to
    // 4, slots 4-5 go to 2-3, and finally slots 4-5 go to 0-1.
    std::memcpy(block - n * size, block + (done - n) * size, n * size);
    done += n;
  }
}

// A plain range test, so it relies on the flag values being consecutive, with KEVR_CLEAR_INIT the
// lowest and KEVR_CLEAR_LOADED the highest.
bool flag_ok(int flag) { return flag >= KEVR_CLEAR_INIT && flag <= KEVR_CLEAR_LOADED; }

int bad_flag(int flag, const char* fname) {
  kevr_errprintf(999, 2057, 101, 0, "clearflag", flag, fname, kFlagNames);
  return -1;
}

// Writes the template of an object's type into one slot, either with the
// library's template writer (fill null) or with the caller's routine. The
// library's templates must fit the element.
int write_template(void* slot, int size, int arrtype, int subtype, KEVR_FILL_FN fill,
                   const char* fname) {
  // The caller's routine receives just the slot address: no size is passed or checked, so it must
  // itself stay within the element.
  if (fill) {
    fill(slot);
    return 0;
  }
  int need = template_extent(arrtype, subtype);
  // Has to come before the write: array templates go into the last slot, where a template longer
  // than the element would run past the end of the data part.
  if (need > 0 && size < need) {
    kevr_errprintf(999, 2061, 101, 0, "size", size, fname);
    return -1;
  }
  if (kevr_util_clear_elem(slot, arrtype, subtype) != 0) {
    kevr_errprintf(999, 50, 103, 0, fname);
    return -1;
  }
  return 0;
}

// Builds the template in the last slot and copies it from there as the flag demands. The flag is
// tested before the pointer, so a bad flag fails even for a null array, while a null array with a
// good flag is a successful no-op.
int clear_arr(KEVR_ARRAY* a, KEVR_FILL_FN fill, int flag, const char* fname) {
  if (!flag_ok(flag)) return bad_flag(flag, fname);
  if (!a) return 0;
  if (!a->arr) {
    // No data part is acceptable for an empty array; a non-zero count without data is an
    // inconsistent object and is refused.
    if (a->num != 0) {
      kevr_errprintf(999, 2070, 101, 0, "kevr_array with data part arr = NULL and", a->num, fname);
      return -1;
    }
    return 0;
  }
  // Resets the count and leaves the element bytes as they are.
  if (flag == KEVR_CLEAR_INIT) {
    a->num = 0;
    return 0;
  }
  // With elements present, this flag goes on to the same full clearing as KEVR_CLEAR_ALL.
  if (flag == KEVR_CLEAR_LOADED && a->num == 0) return 0;
  if (a->maxarr <= 0 || a->size <= 0) {
    // No template slot: nothing can be written.
    if (flag == KEVR_CLEAR_ALL || flag == KEVR_CLEAR_LOADED) a->num = 0;
    return 0;
  }
  char* base = static_cast<char*>(a->arr);
  size_t size = static_cast<size_t>(a->size);
  size_t last = static_cast<size_t>(a->maxarr) - 1;
  // The last slot is overwritten for each flag that gets this far, even if num is smaller than
  // maxarr. num is reset later, so a failure here leaves the count unchanged. Copies take whole
  // elements, so bytes that the template leaves alone spread from this slot too.
  if (write_template(base + last * size, a->size, a->arrtype, a->subtype, fill, fname) != 0)
    return -1;
  switch (flag) {
    case KEVR_CLEAR_SET: break;
    case KEVR_CLEAR_RANGE: {
      // The count is limited to 0..maxarr, so a wrong num cannot push the fill outside the data
      // part.
      size_t n = a->num < 0 ? 0 : static_cast<size_t>(a->num);
      if (n > last + 1) n = last + 1;
      if (n > 0) {
        // With one slot the template is already in place, and memcpy of a slot onto itself is not
        // allowed. For maxarr 10 and num 4, slot 9 is copied to slot 0 and then to 1-3; slots 4-8
        // stay untouched.
        if (last != 0) std::memcpy(base, base + last * size, size);
        fill_forward(base, size, 0, n - 1);
      }
      break;
    }
    default:  // KEVR_CLEAR_ALL, KEVR_CLEAR_LOADED
      a->num = 0;
      fill_backward(base, size, last);
      break;
  }
  return 0;
}

// Follows the same steps as clear_arr, except that the template lives in slot 0 and the periods
// use slots 1 to maxarr - 1, so filling runs forward.
int clear_ts(KEVR_TIMESERIES* t, KEVR_FILL_FN fill, int flag, const char* fname) {
  if (!flag_ok(flag)) return bad_flag(flag, fname);
  if (!t) return 0;
  if (!t->arr) {
    // A missing data part is refused when both bounds are non-zero; otherwise the call succeeds
    // without doing anything.
    if (t->beg != 0 && t->end != 0) {
      kevr_errprintf(999, 2069, 101, 0, "timeseries with data part arr = NULL and", t->beg, t->end,
                     fname);
      return -1;
    }
    return 0;
  }
  if (flag == KEVR_CLEAR_INIT) {
    t->beg = t->end = 0;
    return 0;
  }
  if (flag == KEVR_CLEAR_LOADED && t->beg == 0 && t->end == 0) return 0;
  if (t->maxarr <= 0 || t->size <= 0) {
    if (flag == KEVR_CLEAR_ALL || flag == KEVR_CLEAR_LOADED) t->beg = t->end = 0;
    return 0;
  }
  char* base = static_cast<char*>(t->arr);
  size_t size = static_cast<size_t>(t->size);
  // beg and end are still unchanged at this point, so a refused template leaves the period bounds
  // intact.
  if (write_template(base, t->size, t->arrtype, t->subtype, fill, fname) != 0) return -1;
  switch (flag) {
    case KEVR_CLEAR_SET: break;
    case KEVR_CLEAR_RANGE: {
      // Periods beg..end, kept inside the data part (element 0 is the template).
      int lo = t->beg < 1 ? 1 : t->beg;
      // With maxarr 10, beg 0 and end 12 become lo 1 and hi 9. If the clipped range is empty, as
      // when beg and end are both 0, just the template slot has been written.
      int hi = t->end > t->maxarr - 1 ? t->maxarr - 1 : t->end;
      if (lo <= hi) {
        // lo is at least 1, so this copy never overlaps the template in slot 0.
        std::memcpy(base + static_cast<size_t>(lo) * size, base, size);
        fill_forward(base, size, static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
      }
      break;
    }
    default:
      t->beg = t->end = 0;
      // Slot 0 already holds the template, which leaves maxarr - 1 copies to make.
      fill_forward(base, size, 0, static_cast<size_t>(t->maxarr) - 1);
      break;
  }
  return 0;
}

// A row holds a single element, so there is no count or range to treat: the flags other than
// KEVR_CLEAR_INIT all write the template to that element.
int clear_row(KEVR_ROW* r, KEVR_FILL_FN fill, int flag, const char* fname) {
  if (!flag_ok(flag)) return bad_flag(flag, fname);
  if (!r) return 0;
  if (!r->arr) {
    if (r->size != 0) {
      kevr_errprintf(999, 2068, 101, 0, "kevr_row with data part arr = NULL", fname);
      return -1;
    }
    return 0;
  }
  if (flag == KEVR_CLEAR_INIT) return 0;
  return write_template(r->arr, r->size, r->arrtype, r->subtype, fill, fname);
}

}  // namespace

// The null fill routine selects the library's templates; the name is passed along so that error
// reports show the function that was called.
int kevr_util_clear_arr(KEVR_ARRAY* array, int flag) {
  return clear_arr(array, nullptr, flag, "kevr_util_clear_arr");
}
int kevr_util_clear_ts(KEVR_TIMESERIES* ts, int flag) {
  return clear_ts(ts, nullptr, flag, "kevr_util_clear_ts");
}
int kevr_util_clear_row(KEVR_ROW* row, int flag) {
  return clear_row(row, nullptr, flag, "kevr_util_clear_row");
}
// A null fill is accepted here and falls back to the library's templates, size check included.
int kevr_util_clear_arr_user(KEVR_ARRAY* array, KEVR_FILL_FN fill, int flag) {
  return clear_arr(array, fill, flag, "kevr_util_clear_arr_user");
}
int kevr_util_clear_ts_user(KEVR_TIMESERIES* ts, KEVR_FILL_FN fill, int flag) {
  return clear_ts(ts, fill, flag, "kevr_util_clear_ts_user");
}
int kevr_util_clear_row_user(KEVR_ROW* row, KEVR_FILL_FN fill, int flag) {
  return clear_row(row, fill, flag, "kevr_util_clear_row_user");
}

// Writes without knowing the element's size, so a direct caller must supply at least the bytes
// that template_extent gives for the type. write_template makes that check for the clear
// functions.
int kevr_util_clear_elem(void* elem, int arrtype, int subtype) {
  static const char* fname = "kevr_util_clear_elem";
  if (!elem) {
    kevr_errprintf(999, 2050, 101, 0, "elem", fname);
    return -1;
  }
  auto* p = static_cast<unsigned char*>(elem);
  switch (arrtype) {
    case 1: {
      float v;
      if (!float_template(subtype, &v)) break;
      std::memcpy(p, &v, 4);
      return 0;
    }
    case 2: {
      int32_t v;
      if (!int_template(subtype, &v)) break;
      std::memcpy(p, &v, 4);
      return 0;
    }
    case 4: {
      double v;
      bool nan;
      if (!double_template(subtype, &v, &nan)) break;
      // Stored as raw bits, because double_template leaves v unset in this case.
      if (nan) put_nan(p, 0);
      else std::memcpy(p, &v, 8);
      return 0;
    }
    case 5: p[0] = 0; return 0;
    case 6: p[0] = ' '; return 0;
    case 103:
      // Zeroes the 28 leading bytes and then one byte per text, which makes each text an empty
      // string. The remaining bytes of the texts keep their old content.
      std::memset(p, 0, 28);
      for (int ofs : k103Texts) p[ofs] = 0;
      return 0;
    default: {
      if (int z = zero_template_bytes(arrtype)) {
        std::memset(p, 0, static_cast<size_t>(z));
        return 0;
      }
      if (const RangeTemplate* t = range_template(arrtype)) {
        // Zero the ranges first, then put in the non-zero values. Bytes between ranges are not
        // touched, so they are undefined if the element was never initialised.
        for (int i = 0; i < t->n; ++i)
          std::memset(p + t->r[i].from, 0, static_cast<size_t>(t->r[i].to - t->r[i].from + 1));
        record_values(p, arrtype);
        return 0;
      }
      kevr_errprintf(999, 2061, 101, 0, "arrtype", arrtype, fname);
      return -1;
    }
  }
  // arrtype 1, 2 or 4 with a subtype that has no rule; 3 (short) has no rule at all.
  kevr_errprintf(999, 2071, 101, 0, "arrtype", arrtype, "subtype", subtype, fname);
  return -1;
}

// Three results are possible: 1 missing, 0 not missing, -1 for a null pointer or a type without a
// rule. Compare with 1 or 0, since -1 also counts as true in a plain condition.
int kevr_util_is_missing(const void* elem, int arrtype, int subtype) {
  if (!elem) {
    kevr_errprintf(4878, 2050, 101, 0, "elem", "kevr_util_is_missing");
    return -1;
  }
  const auto* p = static_cast<const unsigned char*>(elem);
  switch (arrtype) {
    case 1: {
      float f;
      std::memcpy(&f, p, 4);
      double v = f;  // the rules compare the widened value with double constants
      switch (subtype) {
        case 0: case 1: case 3: case 17: return v == 0.0;
        // A threshold instead of an exact match; it covers the -88 that clearing writes for this
        // subtype.
        case 2: return v < -1.0;
        case 10: case 11: case 12: case 13: case 14: case 50: case 51:
          return v > 0.0001 && v <= 0.0008;
        // An unknown subtype counts as not missing and reports nothing, unlike an unknown arrtype,
        // which is an error.
        default: return 0;
      }
    }
    case 2: {
      int32_t v;
      std::memcpy(&v, p, 4);
      switch (subtype) {
        // Both codes count as missing for these subtypes, although clearing writes just the 0.
        case 0: case 7: case 8: case 10: case 26: case 56: return v == 0 || v == -99;
        case 6: return v < 0;
        default: return 0;
      }
    }
    case 4: {
      double v;
      std::memcpy(&v, p, 8);
      switch (subtype) {
        case 0: case 4: case 30: return v == 0.0;
        case 5: return v == -44.0 || v == -55.0 || v == -66.0 || v == -77.0 || v == -88.0 ||
                       v == -99.0;
        case 6: return v < 0.0;
        // Any NaN qualifies, not just the bit pattern that clearing stores.
        case 87: return std::isnan(v) ? 1 : 0;
        default: return 0;
      }
    }
    case 5: return p[0] == 0;
    case 6: return p[0] == ' ';
    default:
      kevr_errprintf(999, 2071, 101, 0, "arrtype", arrtype, "subtype", subtype,
                     "kevr_util_is_missing");
      return -1;
  }
}

namespace {
// Full element sizes for copying, which can exceed the template's extent: type 103 copies 332
// bytes but its template ends at 309, and type 118 copies 4 but clears 1. Type 3 can be copied
// although it has no missing value. 0 means the type is not supported.
int pre_elem_bytes(int arrtype) {
  switch (arrtype) {
    case 1: case 2: case 105: case 110: case 118: return 4;
    case 3: return 2;
    case 4: return 8;
    case 5: return 1;
    case 50: return 172;
    case 51: return 160;
    case 52: case 54: case 111: return 40;
    case 53: case 56: case 57: return 16;
    case 55: case 106: case 109: case 202: case 240: return 24;
    case 100: return 328;
    case 101: return 304;
    case 102: return 96;
    case 103: return 332;
    case 104: case 115: return 216;
    case 107: return 556;
    case 108: return 368;
    case 112: return 112;
    case 113: return 152;
    case 114: return 336;
    case 116: return 48;
    case 117: case 201: return 64;
    case 119: return 56;
    case 200: return 340;
    default: return 0;
  }
}
}  // namespace

int kevr_util_pre_elem(void* dst, const void* src, int arrtype, int subtype) {
  if (!dst || !src) {
    // Names the null argument; if both are null, dst is reported.
    kevr_errprintf(4893, 2050, 101, 0, dst ? "src" : "dst", "kevr_util_pre_elem");
    return -1;
  }
  int n = pre_elem_bytes(arrtype);
  if (n == 0) {
    kevr_errprintf(4893, 2061, 101, 0, "arrtype", arrtype, "kevr_util_pre_elem");
    return -1;
  }
  // memmove allows dst and src to overlap or be the same element, so a value can be prepared in
  // place.
  std::memmove(dst, src, static_cast<size_t>(n));
  // These two float subtypes are stored without their sign: -12.5 becomes 12.5. src keeps its sign
  // unless it shares memory with dst.
  if (arrtype == 1 && (subtype == 1 || subtype == 17)) {
    float f;
    std::memcpy(&f, dst, 4);
    f = std::fabs(f);
    std::memcpy(dst, &f, 4);
  }
  return 0;
}

// Closes the gaps between consecutive records: each end date becomes the day before the next
// record's begin date, and the last one is set from lastenddt. The records should already be in
// ascending order of begin date, as the order is not checked here.
int kevr_util_reset_enddts(KEVR_ARRAY* array, int lastenddt, int begofs, int endofs) {
  static const char* fname = "kevr_util_reset_enddts";
  // The two dates must lie inside each record.
  if (!array || !array->arr || begofs < 0 || endofs < 0 || begofs > array->size - 4 ||
      endofs > array->size - 4 || array->num > array->maxarr) {
    kevr_errprintf(999, 2175, 104, 0, "something wrong with the array pointer passed", fname);
    return -1;
  }
  if (array->num <= 0) return 0;
  char* base = static_cast<char*>(array->arr);
  size_t size = static_cast<size_t>(array->size);
  int32_t d;
  // Stops one short of the end, because the last record has no successor to take a date from.
  for (int i = 0; i + 1 < array->num; ++i) {
    std::memcpy(&d, base + (i + 1) * size + begofs, 4);
    int lin = kevr_obj_hook_cal_dt2lin(d);
    if (lin == -1) {
      kevr_errprintf(999, 51, 103, 0, "kevr_cal_dt2lin(beg_date)", fname);
      return -1;
    }
    // Subtracting on the linear number leaves month and year ends to the calendar: if the next
    // begin date maps to 501, this record ends on the date of 500.
    int32_t end = kevr_obj_hook_cal_lin2dt(lin - 1);
    std::memcpy(base + i * size + endofs, &end, 4);
    if (end == -1) {
      // There is no rollback: when a conversion fails, the records handled before it keep their
      // new end dates.
      kevr_errprintf(999, 51, 103, 0, "kevr_cal_dt2lin(end_date)", fname);
      return -1;
    }
  }
  char* lastrec = base + (array->num - 1) * size;
  std::memcpy(&d, lastrec + begofs, 4);
  // Takes the later of the two dates, so the last record never ends before it begins. A lastenddt
  // earlier than its begin date gives a record that ends on the day it starts.
  int32_t end = lastenddt > d ? lastenddt : d;
  std::memcpy(lastrec + endofs, &end, 4);
  return 0;
}
