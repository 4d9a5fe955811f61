// Copying, shifting and mapping of time series, arrays and rows.
//
// Every routine checks the ranges it reads and writes against the objects'
// capacities (maxarr, size) before it touches a byte, so a range or offset that
// does not fit is refused with a report instead of running past a buffer.
#include "kevr_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kevr_obj_cal.h"
#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_objects.h"

namespace {

// This exceeds any valid eight-digit date, so a row whose end is set to it covers every later
// period of the calendar.
constexpr int kOpenEnd = 99999999;
// Bits of the `flags` argument. The first acts on row 0 alone and the second on the last used row
// alone. kevr_util_map_arr2ts_tsp_zmb tests only the second.
constexpr int kFlagOpenStart = 1;
constexpr int kFlagOpenEnd = 2;

// The 64-bit index keeps the byte offset from overflowing an int. Nothing is checked here: callers
// must have shown that i lies in 0 .. maxarr - 1.
inline char* elem(const KEVR_TIMESERIES* ts, int64_t i) {
  return static_cast<char*>(ts->arr) + i * ts->size;
}

// True when the series' range is empty (0/0) or lies within its buffer.
bool range_fits(const KEVR_TIMESERIES* ts) {
  if (ts->beg == 0 && ts->end == 0) return true;
  // Periods count from 1 because element 0 holds the template value, so a buffer with maxarr 10
  // has room for periods 1 to 9.
  return ts->beg >= 1 && ts->beg <= ts->end && ts->end < ts->maxarr;
}

// True when the calendar holds its date array for all its periods.
bool has_dates(const KEVR_CAL* cal) {
  // Dates stand at caldt[1] .. caldt[ndays], hence ndays below maxarr. A calendar with no periods
  // passes too, so a caller must still test ndays before it reads the first or last date.
  return cal != nullptr && (cal->caltype & KEVR_CAL_ARR_DATE) != 0 && cal->caldt != nullptr &&
         cal->ndays >= 0 && cal->ndays < cal->maxarr;
}

// Copies the `len` bytes at `src` into the first `len` bytes of elements
// from..to (element size `size`), doubling the copied stretch when the
// elements are packed (len == size).
void fill_elems(char* base, int64_t from, int64_t to, int size, const void* src, int len) {
  // An empty stretch is a normal call, not an error: the bisection in kevr_util_map_arr2ts_tsp_zmb
  // yields to == from - 1 when no period falls within a row's dates.
  if (to < from || len <= 0) return;
  char* first = base + from * size;
  // A value shorter than the element is written one element at a time, which leaves the remaining
  // bytes of each element as they were.
  if (len != size) {
    for (int64_t k = from; k <= to; ++k) std::memmove(base + k * size, src, size_t(len));
    return;
  }
  std::memmove(first, src, size_t(len));
  const size_t total = size_t(to - from + 1) * size_t(size);
  size_t done = size_t(size);
  while (done < total) {
    // The filled stretch serves as the source for the next copy. Five elements of 4 bytes need 20
    // bytes: 4 are there, then 4, 8 and a last 4 are added. Since step never exceeds done, source
    // and target cannot overlap and memcpy is allowed.
    const size_t step = std::min(done, total - done);
    std::memcpy(first + done, first, step);
    done += step;
  }
}

// ---- Array-row date rules --------------------------------------------------------

inline int norm_begin(int v) {
  if (v > 0 && v < 10000) return v * 10000 + 65;
  // A year and month become the first day of that month: 202405 gives 20240501. Zero, negative
  // values and full dates pass through unchanged.
  if (v > 10000 && v < 1000000) return v * 100 + 1;
  return v;
}

// Completes a short end date to the last day it can mean, so that the whole year or month is
// included: 2024 gives 20241231.
inline int norm_end(int v) {
  if (v > 0 && v < 10000) return v * 10000 + 1231;
  // Day 31 is used for every month, so 202402 gives 20240231. That is no real date, but the values
  // are only compared as numbers and it still sorts after 20240229 and before 20240301.
  if (v > 10000 && v < 1000000) return v * 100 + 31;
  return v;
}

// Copies the bytes instead of casting the pointer, because a field offset within a row need not be
// aligned for an int.
inline int load_int(const char* p) {
  int v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The checks shared by both array mappings; 0 or -1 after the report.
int check_map_args(const KEVR_ARRAY* a, const KEVR_TIMESERIES* ts, int mode, int maxmode,
                   int valofs, int vallen, int begofs, int endofs) {
  // Both mappings report under this name, so a message that carries it may come from either one.
  static const char* const fn = "kevr_util_map_arr2ts";
  int code = a == nullptr ? 1276 : kevr_obj_verify_arr(a, a->arrtype, a->subtype, a->maxarr);
  // The missing template lives in the last allocated row.
  if (code == 0 && a->maxarr < 1) code = 1274;
  // Only a negative count is refused. A count above maxarr passes here, and the callers cut it
  // down to maxarr before they read rows.
  if (code == 0 && a->num < 0) code = 1275;
  if (code != 0) {
    kevr_errprintf(4507, code, 101, 0, fn);
    return -1;
  }
  code = ts == nullptr ? 1296
                       : kevr_obj_verify_ts(ts, ts->arrtype, ts->subtype, ts->maxarr, ts->caltype);
  // Elements 0 .. period count are written: the series must hold them all.
  if (code == 0 && ts->cal->ndays >= ts->maxarr) code = 1259;
  if (code != 0) {
    kevr_errprintf(4508, code, 101, 0, fn);
    return -1;
  }
  if (!has_dates(ts->cal)) {
    kevr_errprintf(4508, 1005, 101, 0, fn);
    return -1;
  }
  if (mode < 0 || mode > maxmode) {
    kevr_errprintf(4509, 1335, 101, 0, 0, 1, 2, fn);
    return -1;
  }
  // A shorter value is allowed: it fills the front of each element and the rest stays untouched.
  if (vallen > ts->size) {
    kevr_errprintf(4510, 2142, 101, 0, a->arrtype, valofs, vallen, ts->size, fn);
    return -1;
  }
  // The value field and both dates must lie within a row.
  const int64_t rowsize = a->size;
  // The sum is formed in 64 bits so that a large offset plus a length cannot wrap round and slip
  // under the row size.
  if (valofs < 0 || vallen < 0 || int64_t(valofs) + vallen > rowsize) {
    kevr_errprintf(4510, 2142, 101, 0, a->arrtype, valofs, vallen, a->size, fn);
    return -1;
  }
  for (int ofs : {begofs, endofs}) {
    // Dates are read as 4-byte integers, so in a row of 20 bytes the last offset accepted is 16.
    if (ofs < 0 || int64_t(ofs) + 4 > rowsize) {
      kevr_errprintf(4510, 2142, 101, 0, a->arrtype, ofs, 4, a->size, fn);
      return -1;
    }
  }
  return 0;
}

// Moves every value one period later: element p takes element p - 1.
void shift_one_later(KEVR_TIMESERIES* ts, int vallen) {
  // The loop must run from the back, or element 0 would be carried into every period. With
  // template T and values a, b, c the elements T a b c become T T a b: period 1 takes the template
  // and the last value drops out.
  for (int p = ts->cal->ndays; p >= 1; --p) std::memmove(elem(ts, p), elem(ts, p - 1), size_t(vallen));
}

void set_full_range(KEVR_TIMESERIES* ts) {
  const int n = ts->cal->ndays;
  // A calendar without periods gives 0/0, the form that range_fits and the copy routines take as
  // empty.
  ts->beg = n > 0 ? 1 : 0;
  ts->end = n;
}

}  // namespace

// ---- Copies and shifts -----------------------------------------------------------

int kevr_util_copy_ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES** pdst, int beg, int end, int mode) {
  static const char* const fn = "kevr_util_copy_ts";
  if (mode != KEVR_COPY_OVERLAY && mode != KEVR_COPY_RESET) {
    kevr_errprintf(3061, 2057, 101, 0, "appendflag", mode, fn,
                   "KEVR_COPY_OVERLAY or KEVR_COPY_RESET");
    return -1;
  }
  if (src == nullptr || pdst == nullptr || src->arr == nullptr || src->size <= 0) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  // The copied periods must lie within the source's buffer (and so within
  // the target's, whose layout the comparison below ties to the source's).
  if (beg <= end && (beg < 1 || end >= src->maxarr)) {
    kevr_errprintf(999, 1722, 101, 0, beg < 1 ? beg : end, "period of kevr_util_copy_ts", 1,
                   src->maxarr - 1);
    return -1;
  }
  // A reference to the caller's own pointer, so a series freed or created through pdst is seen at
  // once through dst.
  KEVR_TIMESERIES*& dst = *pdst;
  if (mode == KEVR_COPY_OVERLAY) {
    if (dst == nullptr) {
      if (kevr_obj_init_ts(pdst, src->arrtype, src->subtype, src->maxarr, src->caltype, src->size,
                           src->cal, nullptr) != 0) {
        kevr_errprintf(3057, 50, 103, 0, fn);
        return -1;
      }
    } else if (kevr_obj_comp_ts(src, dst) != 0 || dst->arr == nullptr) {
      // A target with a different layout, or without a buffer, is replaced by a new one. Its old
      // contents are lost, and other pointers the caller kept to it must no longer be used.
      if (kevr_obj_free_ts(pdst, 0) != 0) {
        kevr_errprintf(3058, 50, 103, 0, fn);
        return -1;
      }
      if (kevr_obj_init_ts(pdst, src->arrtype, src->subtype, src->maxarr, src->caltype, src->size,
                           src->cal, nullptr) != 0) {
        kevr_errprintf(3059, 50, 103, 0, fn);
        return -1;
      }
    }
    if (beg > end) {
      dst->beg = dst->end = 0;
      return 0;
    }
    // The range becomes exactly beg..end, whatever the target held before. The source's own range
    // is not consulted, so the caller must choose periods that carry values. Element 0 is not
    // copied.
    dst->beg = beg;
    dst->end = end;
    std::memmove(elem(dst, beg), elem(src, beg), size_t(end - beg + 1) * size_t(src->size));
    return 0;
  }

  // KEVR_COPY_RESET: the target must exist with a layout that takes the source.
  int code = dst == nullptr ? 1296 : kevr_obj_comp_ts(src, dst);
  if (code == 0 && dst->arr == nullptr) code = 1260;
  // The gap filling below starts from the target's present range, so that range must be shown to
  // lie within the buffer first.
  if (code == 0 && !range_fits(dst)) code = 1256;
  if (code != 0) {
    kevr_errprintf(3060, code, 103, 0, fn);
    return -1;
  }
  if (beg > end) {
    dst->beg = dst->end = 0;
    return 0;
  }
  // After range_fits a begin of 0 can only mean 0/0. An empty target has no gap to close, so
  // nothing is filled and the range is taken from beg and end.
  const bool empty = dst->beg == 0;
  const char* tmpl = elem(dst, 0);
  if (!empty && dst->end < beg - 1) {
    // Periods between the old range and the new one get the template, so that the joined range has
    // no stale values in it. A target with 1..3 that receives 6..8 has 4 and 5 filled here.
    fill_elems(static_cast<char*>(dst->arr), dst->end + 1, beg - 1, dst->size, tmpl, dst->size);
  } else if (dst->beg > end + 1) {
    // The same for a gap on the other side: a target with 10..12 that receives 3..5 has 6 to 9
    // filled.
    fill_elems(static_cast<char*>(dst->arr), end + 1, dst->beg - 1, dst->size, tmpl, dst->size);
  }
  // In this mode the range can only grow: 5..8 joined with 7..12 gives 5..12, and the new values
  // win in the overlap.
  if (empty || beg < dst->beg) dst->beg = beg;
  if (end > dst->end) dst->end = end;
  std::memmove(elem(dst, beg), elem(src, beg), size_t(end - beg + 1) * size_t(src->size));
  return 0;
}

// Copies the source's range into a series whose calendar starts `offset` periods earlier, so
// source period p lands on p + offset. If the source calendar starts at 20240103 and a daily
// target at 20240101, the offset is 2 and period 1 goes to period 3. Target elements outside the
// copied range are not touched.
int kevr_util_copy_shift_ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES* dst, int offset) {
  static const char* const fn = "kevr_util_copy_shift_ts";
  if (src == nullptr || dst == nullptr || src->cal == nullptr || src->arr == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  // The target is checked against the source's types but with its own capacity, since the two
  // series may differ in length.
  const int code = kevr_obj_verify_ts(dst, src->arrtype, src->subtype, dst->maxarr, src->caltype);
  if (code != 0) {
    kevr_errprintf(999, code, 103, 0, fn);
    return -1;
  }
  const KEVR_CAL* sc = src->cal;
  const KEVR_CAL* tc = dst->cal;
  if (sc->calid != tc->calid) {
    kevr_errprintf(999, 2159, 101, 0, "calendars", sc->calid, tc->calid, fn);
    return -1;
  }
  // The test on maxarr makes caldt[1] readable even when the source calendar has no periods.
  const bool dates = has_dates(sc) && sc->maxarr > 1 && has_dates(tc);
  const int first = dates ? sc->caldt[1] : 0;
  // The order of the tests matters: caldt[offset + 1] is read only once the offset is known to be
  // in range and both date arrays are present. Only this one date is compared; agreement of the
  // later dates rests on the equal calendar id.
  if (offset < 0 || int64_t(offset) + sc->ndays >= tc->maxarr || !dates ||
      int64_t(offset) + 1 > tc->ndays || first != tc->caldt[offset + 1]) {
    kevr_errprintf(999, 2159, 101, 0, "calendar offset", first, offset, fn);
    return -1;
  }
  if (src->size != dst->size) {
    kevr_errprintf(999, 1264, 103, 0, fn);
    return -1;
  }
  if (src->beg == 0 && src->end == 0) {
    dst->beg = dst->end = 0;
    return 0;
  }
  if (!range_fits(src) || int64_t(src->end) + offset >= dst->maxarr) {
    kevr_errprintf(999, 1722, 101, 0, src->end + offset, "period of kevr_util_copy_shift_ts", 1,
                   dst->maxarr - 1);
    return -1;
  }
  // The new begin must be stored before the copy, which uses it to find its target address.
  dst->beg = src->beg + offset;
  dst->end = src->end + offset;
  std::memmove(elem(dst, dst->beg), elem(src, src->beg),
               size_t(src->end - src->beg + 1) * size_t(src->size));
  return 0;
}

// Opens one period at `position`: values before it keep their place and the rest move one later.
// The target comes first here, unlike in the copy routines. The opened element itself is not
// written, so the caller must set its value.
int kevr_util_shift_ts(KEVR_TIMESERIES* dst, KEVR_TIMESERIES* src, int position) {
  static const char* const fn = "kevr_util_shift_ts";
  if (src == nullptr || dst == nullptr || src->cal == nullptr || src->arr == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  if (kevr_obj_verify_ts(dst, src->arrtype, src->subtype, dst->maxarr, src->caltype) != 0) {
    kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  }
  if (src->cal->calid != dst->cal->calid) {
    kevr_errprintf(999, 2159, 101, 0, "calendars", src->cal->calid, dst->cal->calid, fn);
    return -1;
  }
  if (src->size != dst->size) {
    kevr_errprintf(999, 1264, 103, 0, fn);
    return -1;
  }
  if (src->beg == 0 && src->end == 0) {
    dst->beg = dst->end = 0;
    return 0;
  }
  const int q = position;
  // With a range of 2..5 and position 4 the result is 2..6. Position 2 or less moves everything,
  // to 3..6, and position 6 or more leaves the range as it is.
  const int newbeg = src->beg < q ? src->beg : src->beg + 1;
  const int newend = src->end < q ? src->end : src->end + 1;
  // The opened period moves the end one period later: the target must hold it.
  if (!range_fits(src) || newend >= dst->maxarr) {
    kevr_errprintf(999, 1254, 101, 0, fn);
    return -1;
  }
  const size_t es = size_t(src->size);
  // The later part first: source and target may be one series.
  if (src->end >= q) {
    // Starts at the position or at the begin of the range, whichever is later, so that elements
    // before the range are never moved.
    const int from = std::max(q, src->beg);
    std::memmove(elem(dst, from + 1), elem(src, from), size_t(src->end - from + 1) * es);
  }
  if (src->beg < q) {
    const int to = std::min(q - 1, src->end);
    std::memmove(elem(dst, src->beg), elem(src, src->beg), size_t(to - src->beg + 1) * es);
  }
  // The range is stored last because source and target may be the same series, and the copies
  // above still need the old begin and end.
  dst->beg = newbeg;
  dst->end = newend;
  return 0;
}

int kevr_util_copy_arr(KEVR_ARRAY* src, KEVR_ARRAY* dst) {
  static const char* const fn = "kevr_util_copy_arr";
  if (src == nullptr || src->arr == nullptr || src->maxarr < 0 || src->size < 0) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  int code = dst == nullptr ? 1276 : kevr_obj_verify_arr(dst, src->arrtype, src->subtype, src->maxarr);
  // The whole source buffer is copied: the target's elements must be as large.
  if (code == 0 && dst->size != src->size) code = 1280;
  if (code != 0) {
    kevr_errprintf(999, code, 103, 0, fn);
    return -1;
  }
  dst->num = src->num;
  // The full buffer is copied, not just the used rows, because the mappings read their template
  // from the last allocated row. Two arrays that share a buffer are skipped, as memcpy must not be
  // given overlapping memory.
  if (dst->arr != src->arr)
    std::memcpy(dst->arr, src->arr, size_t(src->maxarr) * size_t(src->size));
  return 0;
}

int kevr_util_copy_cal2ts(KEVR_CONFIG_CAL* slot, KEVR_TIMESERIES** pts, int calbit) {
  static const char* const fn = "kevr_util_copy_cal2ts";
  int arrtype, size;
  // The size chosen here is also the byte step into the calendar's array below, so it must match
  // that array's element size.
  switch (calbit) {
    case KEVR_CAL_ARR_LIST: arrtype = KEVR_ELEM_INT; size = 4; break;
    case KEVR_CAL_ARR_DATE: arrtype = KEVR_ELEM_INT; size = 4; break;
    case KEVR_CAL_ARR_DTRNG: arrtype = 22; size = 8; break;
    case KEVR_CAL_ARR_TIME: arrtype = 24; size = 8; break;
    case KEVR_CAL_ARR_TMRNG: arrtype = 23; size = 16; break;
    default:
      kevr_errprintf(3225, 2061, 101, 0, "cal_type", calbit, fn);
      return -1;
  }
  if (slot == nullptr || pts == nullptr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  KEVR_CAL* cal = &slot->calobj;
  const void* data = nullptr;
  switch (calbit) {
    case KEVR_CAL_ARR_LIST: data = cal->callist; break;
    case KEVR_CAL_ARR_DATE: data = cal->caldt; break;
    case KEVR_CAL_ARR_DTRNG: data = cal->daterange; break;
    case KEVR_CAL_ARR_TIME: data = cal->time; break;
    default: data = cal->timerange; break;
  }
  const int n = cal->ndays;
  // Room is needed for element 0 as well as n periods: 12 periods with a maxarr of 10 give 13.
  const int maxarr = std::max(cal->maxarr, n + 1);
  if (kevr_obj_init_ts(pts, arrtype, 0, maxarr, 0, size, cal, nullptr) != 0) {
    kevr_errprintf(3226, 50, 103, 0, fn);
    return -1;
  }
  KEVR_TIMESERIES* ts = *pts;
  // A calendar that lacks the requested array is not an error: the series is still created, with
  // an empty range.
  if ((cal->caltype & calbit) && n > 0) {
    // The calendar's array holds maxarr elements; a period count beyond it
    // cannot be read.
    if (data == nullptr || n >= cal->maxarr) {
      kevr_errprintf(3226, 2159, 101, 0, "ndays", n, cal->maxarr - 1, fn);
      return -1;
    }
    // Element 0 is skipped on both sides, so period numbers in the series equal those of the
    // calendar.
    std::memcpy(elem(ts, 1), static_cast<const char*>(data) + size, size_t(n) * size_t(size));
    ts->beg = 1;
    ts->end = n;
  } else {
    ts->beg = ts->end = 0;
  }
  return 0;
}

// ---- Mappings onto series --------------------------------------------------------

int kevr_util_map_arr2ts(KEVR_ARRAY* arr, KEVR_TIMESERIES* ts, int mode, int flags, int valofs,
                         int vallen, int begofs, int endofs) {
  if (check_map_args(arr, ts, mode, 3, valofs, vallen, begofs, endofs) != 0) return -1;
  KEVR_CAL* cal = ts->cal;
  const int ndays = cal->ndays;
  const int* caldt = cal->caldt;
  const char* rows = static_cast<const char*>(arr->arr);
  const int64_t rs = arr->size;
  // Cuts the count to the capacity, so that the row loop stays within the buffer.
  const int num = std::min(arr->num, arr->maxarr);
  const char* tmpl = rows + int64_t(arr->maxarr - 1) * rs + valofs;
  const size_t n = size_t(vallen);
  std::memcpy(elem(ts, 0), tmpl, n);

  int b = 0, e = 0;
  // Reads row i's dates under the date rules, the flags and, in mode 3, the
  // widening to whole periods.
  auto read_row = [&](int i) -> int {
    const char* row = rows + i * rs;
    b = norm_begin(load_int(row + begofs));
    e = norm_end(load_int(row + endofs));
    // A begin of 0 lies before every calendar date, which opens the first row towards the past.
    if (i == 0 && (flags & kFlagOpenStart)) b = 0;
    if (i == num - 1 && (flags & kFlagOpenEnd)) e = kOpenEnd;
    // Only a row that overlaps the calendar's span is widened. The others cannot match a period,
    // and the test on ndays guards the reads of the first and last date.
    if (mode == 3 && ndays > 0 && e >= caldt[1] && b <= caldt[ndays]) {
      const int pb = kevr_obj_hook_cal_search(cal, KEVR_CAL_ARR_DATE, &b, KEVR_SEARCH_NEXT, 0);
      const int pe = kevr_obj_hook_cal_search(cal, KEVR_CAL_ARR_DATE, &e, KEVR_SEARCH_NEXT, 0);
      if (pb == -1 || pe == -1) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_util_map_arr2ts");
        return -1;
      }
      // With periods dated 20240131 and 20240229, a row from 20240110 to 20240210 becomes 20240131
      // to 20240229 and so covers both. Unwidened, it would miss the second.
      if (pb > 0) b = caldt[pb];
      // No period on or after the end: the row stays open to the last period.
      e = pe > 0 ? caldt[pe] : kOpenEnd;
    }
    return 0;
  };

  if (mode == 2) {
    // Mode 2 ignores all dates: the last used row supplies the value for every period, or the
    // template does when no row is used.
    const char* v = num > 0 ? rows + int64_t(num - 1) * rs + valofs : tmpl;
    fill_elems(static_cast<char*>(ts->arr), 1, ndays, ts->size, v, vallen);
    set_full_range(ts);
    return 0;
  }
  int cur = 0;
  if (num > 0 && read_row(0) != 0) return -1;
  for (int p = 1; p <= ndays; ++p) {
    const int d = caldt[p];
    // Rows and dates are walked together and cur never goes back, so rows must be sorted by date.
    // Where rows overlap, the earlier one holds until its end. With rows 20240101 to 20240110 and
    // 20240120 to 20240131, the date 20240115 passes the first, lies before the second and gets
    // the template.
    while (cur < num && d > e) {
      if (++cur < num && read_row(cur) != 0) return -1;
    }
    const char* v = cur < num && b <= d && d <= e ? rows + cur * rs + valofs : tmpl;
    std::memcpy(elem(ts, p), v, n);
  }
  if (mode == 1) shift_one_later(ts, vallen);
  set_full_range(ts);
  return 0;
}

// Lays each row over a series first filled with the template, so rows may come in any order and a
// later row overwrites an earlier one where they overlap. Of the modes accepted, only mode 1
// changes the result, by the shift at the end.
int kevr_util_map_arr2ts_tsp_zmb(KEVR_ARRAY* arr, KEVR_TIMESERIES* ts, int mode, int flags,
                                 int valofs, int vallen, int begofs, int endofs) {
  if (check_map_args(arr, ts, mode, 2, valofs, vallen, begofs, endofs) != 0) return -1;
  // Rows of used links carry their in-use mark at byte 24.
  constexpr int kUsedLinkType = 306;
  constexpr int kUsedMarkOfs = 24;
  // Only this array type has its mark read, so only its rows must be long enough to hold it.
  if (arr->arrtype == kUsedLinkType && arr->size < kUsedMarkOfs + 4) {
    kevr_errprintf(4510, 2142, 101, 0, arr->arrtype, kUsedMarkOfs, 4, arr->size,
                   "kevr_util_map_arr2ts");
    return -1;
  }
  const KEVR_CAL* cal = ts->cal;
  const int ndays = cal->ndays;
  const int* caldt = cal->caldt;
  const char* rows = static_cast<const char*>(arr->arr);
  const int64_t rs = arr->size;
  const int num = std::min(arr->num, arr->maxarr);
  const char* tmpl = rows + int64_t(arr->maxarr - 1) * rs + valofs;
  char* out = static_cast<char*>(ts->arr);
  fill_elems(out, 0, ts->maxarr - 1, ts->size, tmpl, vallen);
  const int* first = caldt + 1;
  // One past the last period, as the bisection takes a half-open range. Since ndays is below
  // maxarr, this is at most one past the end of the array.
  const int* last = caldt + ndays + 1;
  for (int i = 0; i < num; ++i) {
    const char* row = rows + i * rs;
    // If the last row is skipped here, its open end is lost with it and does not pass to the row
    // before.
    if (arr->arrtype == kUsedLinkType && load_int(row + kUsedMarkOfs) != 1) continue;
    const int b = norm_begin(load_int(row + begofs));
    int e = norm_end(load_int(row + endofs));
    if ((flags & kFlagOpenEnd) && i == num - 1) e = kOpenEnd;
    if (e < b) continue;
    // The periods dated b..e, found by bisection over the rising dates.
    const int64_t lo = std::lower_bound(first, last, b) - caldt;
    // With four daily periods from 20240101 and a row from 20240102 to 20240103, lo is 2. The
    // upper bound points at period 4, so hi is 3.
    const int64_t hi = std::upper_bound(first, last, e) - caldt - 1;
    fill_elems(out, lo, hi, ts->size, row + valofs, vallen);
  }
  if (mode == 1) shift_one_later(ts, vallen);
  set_full_range(ts);
  return 0;
}

// Spreads one field of a row over the template element and all periods, so every element ends up
// with the same value. The field is as long as the target's element, and the calendar needs no
// dates for this.
int kevr_util_map_row2ts(KEVR_ROW* row, KEVR_TIMESERIES* ts, int offset) {
  static const char* const fn = "kevr_util_map_row2ts";
  int code = row == nullptr ? 1296 : kevr_obj_verify_row(row, row->arrtype, row->subtype);
  if (code != 0) {
    kevr_errprintf(4511, code, 101, 0, fn);
    return -1;
  }
  code = ts == nullptr ? 1296
                       : kevr_obj_verify_ts(ts, ts->arrtype, ts->subtype, ts->maxarr, ts->caltype);
  if (code == 0 && ts->cal->ndays >= ts->maxarr) code = 1259;
  if (code != 0) {
    kevr_errprintf(4512, code, 101, 0, fn);
    return -1;
  }
  // The field read must lie within the row.
  if (offset < 0 || int64_t(offset) + ts->size > row->size) {
    kevr_errprintf(4511, 2142, 101, 0, row->arrtype, offset, ts->size, row->size, fn);
    return -1;
  }
  fill_elems(static_cast<char*>(ts->arr), 0, ts->cal->ndays, ts->size,
             static_cast<const char*>(row->arr) + offset, ts->size);
  set_full_range(ts);
  return 0;
}

// Cuts one field out of each source element: from 16-byte elements, offset 8 and a target size of
// 8 take the second half. Periods are matched by number, not by date, with the calendar ids
// compared when both are set.
int kevr_util_map_ts2ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES* dst, int offset) {
  static const char* const fn = "kevr_util_map_ts2ts";
  if (src == nullptr || dst == nullptr) {
    kevr_errprintf(4514, 1296, 101, 0, fn);
    return -1;
  }
  if (src->cal != nullptr && dst->cal != nullptr && src->cal->calid != dst->cal->calid) {
    // Message 1121 takes the calendar id alone, as everywhere in the library.
    kevr_errprintf(4514, 1121, 101, 0, dst->cal->calid);
    return -1;
  }
  int code = kevr_obj_verify_ts(src, src->arrtype, src->subtype, src->maxarr, src->caltype);
  // All elements up to the period count are read, not just the series' range, so the buffer must
  // hold them all.
  if (code == 0 && src->cal->ndays >= src->maxarr) code = 1259;
  if (code == 0 && !range_fits(src)) code = 1256;
  if (code != 0) {
    kevr_errprintf(4514, code, 101, 0, fn);
    return -1;
  }
  code = kevr_obj_verify_ts(dst, dst->arrtype, dst->subtype, dst->maxarr, dst->caltype);
  // The target takes elements 0 .. the source's period count and its range.
  if (code == 0 && (src->cal->ndays >= dst->maxarr || src->end >= dst->maxarr)) code = 1259;
  if (code != 0) {
    kevr_errprintf(4515, code, 101, 0, fn);
    return -1;
  }
  const KEVR_CAL* sc = src->cal;
  const KEVR_CAL* tc = dst->cal;
  if (sc->ndays > tc->ndays) {
    // The last dates serve only the report, where 0 stands for a calendar without dates or
    // periods.
    const int slast = has_dates(sc) && sc->ndays > 0 ? sc->caldt[sc->ndays] : 0;
    const int tlast = has_dates(tc) && tc->ndays > 0 ? tc->caldt[tc->ndays] : 0;
    kevr_errprintf(999, 2159, 101, 0, "stock and root calendars", slast, tlast, fn);
    return -1;
  }
  if (offset < 0 || int64_t(offset) + dst->size > src->size) {
    kevr_errprintf(4516, 2142, 101, 0, src->arrtype, offset, dst->size, src->size, fn);
    return -1;
  }
  const size_t n = size_t(dst->size);
  // Starting at element 0 carries the template's field over as well. Target periods beyond the
  // source's count keep their old contents.
  for (int p = 0; p <= sc->ndays; ++p) std::memmove(elem(dst, p), elem(src, p) + offset, n);
  dst->beg = src->beg;
  dst->end = src->end;
  return 0;
}
