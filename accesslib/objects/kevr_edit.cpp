// Editing and merging of time series and arrays. Periods of the series in
// one call are aligned (period k of one is period k of the other); every
// period touched is checked to lie inside the data parts involved, and series
// or arrays whose elements are exchanged must share one element size.
#include "kevr_edit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kevr_cmp.h"
#include "kevr_copy.h"
#include "kevr_stored.h"
#include "../storage/kevr_report.h"

namespace {

// Period p sits at index p because element 0 holds the missing template. The product is formed in
// size_t, so a large period times the element size does not overflow int.
inline char* elem(const KEVR_TIMESERIES* ts, int p) {
  return static_cast<char*>(ts->arr) + size_t(p) * size_t(ts->size);
}
// Array rows count from 0, unlike series periods, so valid rows are 0..num-1.
inline char* elem(const KEVR_ARRAY* a, int i) {
  return static_cast<char*>(a->arr) + size_t(i) * size_t(a->size);
}

// These two give the overlap of two ranges: the larger begin to the smaller end, which is empty
// when the first exceeds the second.
inline int imax(int a, int b) { return a > b ? a : b; }
inline int imin(int a, int b) { return a < b ? a : b; }

// A series whose range and data part can be used: beg = end = 0 (empty) or
// 1 <= beg <= end < maxarr, with a buffer and a positive element size.
bool usable_ts(const KEVR_TIMESERIES* ts, const char* fn) {
  // The buffer and element size are checked even for an empty series, since an insert may go on to
  // write into one.
  if (ts->arr == nullptr || ts->size <= 0) {
    kevr_errprintf(999, 2069, 101, 0, "time series without data part:", ts->beg, ts->end, fn);
    return false;
  }
  const bool empty = ts->beg == 0 && ts->end == 0;
  // The end must stay below maxarr because slot 0 is taken by the template. With maxarr 100 the
  // usable periods are 1..99.
  if (!empty && (ts->beg < 1 || ts->beg > ts->end || ts->end >= ts->maxarr)) {
    // The message reports the begin if that is what broke the rule, otherwise the end.
    kevr_errprintf(999, 1722, 101, 0, ts->beg < 1 || ts->beg > ts->end ? ts->beg : ts->end,
                   "time series range", 1, ts->maxarr - 1);
    return false;
  }
  return true;
}

// Elements are moved with memcpy or memmove using one side's size for both, so unequal sizes would
// read or write past an element.
bool same_size(int a, int b, const char* fn) {
  if (a == b) return true;
  kevr_errprintf(999, 2159, 101, 0, "element size", a, b, fn);
  return false;
}

// Periods lo..hi must lie inside the data part of ts.
bool within(const KEVR_TIMESERIES* ts, int lo, int hi, const char* fn) {
  // An empty span touches no element and passes, whatever its bounds are.
  if (lo > hi) return true;
  if (lo >= 1 && hi < ts->maxarr) return true;
  kevr_errprintf(999, 1722, 101, 0, lo < 1 ? lo : hi, fn, 1, ts->maxarr - 1);
  return false;
}

bool is_empty(const KEVR_TIMESERIES* ts) { return ts->beg == 0 && ts->end == 0; }

// Compares periods lo..hi of ts with those of ref, in increasing order:
// 0 all agree, -2 the first pair that differs (reported), -1 failure.
int compare_periods(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* ref, int lo, int hi, int textmode,
                    int epsflag, double tolerance, const char* fn) {
  for (int p = lo; p <= hi; ++p) {
    int code = 0;
    // Two results come back: r is tested here just for the failure value -5, while code tells
    // whether the pair differs. The sign of r, which the array merge uses for ordering, plays no
    // part.
    const int r = kevr_util_compare(elem(ts, p), elem(ref, p), ts->arrtype, ts->subtype, &code,
                                    textmode, epsflag, tolerance);
    if (r == -5) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
    if (code != 0) {
      kevr_errprintf(999, 2077, 14, KEVR_DEST_STDOUT, p, fn);
      return -2;
    }
  }
  return 0;
}

// Copies periods lo..hi of src into the same periods of dst.
void copy_periods(KEVR_TIMESERIES* dst, const KEVR_TIMESERIES* src, int lo, int hi) {
  if (lo > hi) return;
  // The byte count comes from dst's element size, so callers check same_size first. memmove allows
  // both series to share one buffer.
  std::memmove(elem(dst, lo), elem(src, lo), size_t(hi - lo + 1) * size_t(dst->size));
}

// Writes the missing template into periods lo..hi of ts through the clearing
// routine, keeping ts's range.
bool clear_periods(KEVR_TIMESERIES* ts, int lo, int hi) {
  if (lo > hi) return true;
  // The clearing routine works on the series' own range, so lo..hi is lent to it as beg and end.
  // The real range is put back before the result is looked at, so a failed clear leaves it intact
  // too.
  const int beg = ts->beg, end = ts->end;
  ts->beg = lo;
  ts->end = hi;
  const int r = kevr_util_clear_ts(ts, KEVR_CLEAR_RANGE);
  ts->beg = beg;
  ts->end = end;
  return r == 0;
}

bool exactflag_ok(int exactflag, const char* fn) {
  if (exactflag == KEVR_MATCH_EXACT || exactflag == KEVR_MATCH_IGNORE) return true;
  kevr_errprintf(999, 2057, 101, 0, "exactflag", exactflag, fn,
                 "KEVR_MATCH_EXACT or KEVR_MATCH_IGNORE");
  return false;
}

bool arr_counts_ok(const KEVR_ARRAY* a, const char* fn) {
  // A full array (num equal to maxarr) and an empty one (num 0) both pass; the merges apply their
  // own limits on top.
  if (a->arr != nullptr && a->size > 0 && a->num >= 0 && a->num <= a->maxarr) return true;
  kevr_errprintf(999, 2070, 101, 0, "array with invalid data part or", a->num, fn);
  return false;
}

}  // namespace

// ---- Series editing ----------------------------------------------------------------

int kevr_util_delete_ts(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* del_ts, int exactflag, int rangeflag,
                        int textmode, int epsflag, double tolerance) {
  static const char* const fn = "kevr_util_delete_ts";
  if (ts == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "src_ts", fn);
    return -1;
  }
  if (del_ts == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "del_ts", fn);
    return -1;
  }
  if (!exactflag_ok(exactflag, fn)) return -1;
  if (rangeflag < KEVR_RANGE_NONE || rangeflag > KEVR_RANGE_ONE) {
    kevr_errprintf(999, 2057, 101, 0, "rangeflag", rangeflag, fn,
                   "KEVR_RANGE_NONE, KEVR_RANGE_BEG, KEVR_RANGE_END or KEVR_RANGE_ONE");
    return -1;
  }
  // The ranges are read once, so every test and cut below works from the values at entry.
  const int sb = ts->beg, se = ts->end, db = del_ts->beg, de = del_ts->end;
  // The range rules are tested before the empty and disjoint cases. An empty ts against del_ts
  // 5..8 therefore fails under KEVR_RANGE_BEG, but returns 0 under KEVR_RANGE_NONE.
  if (rangeflag == KEVR_RANGE_BEG && sb != db) {
    kevr_errprintf(999, 2074, 101, 0, sb, db, fn);
    return -1;
  }
  if (rangeflag == KEVR_RANGE_END && se != de) {
    kevr_errprintf(999, 2075, 101, 0, se, de, fn);
    return -1;
  }
  // One shared end is enough here; the call is refused when both the begins and the ends differ.
  if (rangeflag == KEVR_RANGE_ONE && sb != db && se != de) {
    kevr_errprintf(999, 2076, 101, 0, sb, se, db, de, fn);
    return -1;
  }
  // With no period in common there is nothing to remove, and that counts as success.
  if (is_empty(ts) || is_empty(del_ts) || db > se || sb > de) return 0;
  if (!usable_ts(ts, fn)) return -1;

  // Both branches give the overlap of the two ranges. For ts 10..20 and del_ts 15..30 it is
  // 15..20.
  int lo, hi;  // the periods compared
  if (db <= sb) {
    lo = sb;
    hi = imin(se, de);
  } else {
    lo = db;
    hi = imin(se, de);
  }
  // The values of del_ts matter just for an exact match. Otherwise its range alone drives the
  // deletion, so its buffer and element size are not checked.
  if (exactflag == KEVR_MATCH_EXACT) {
    if (!usable_ts(del_ts, fn) || !same_size(ts->size, del_ts->size, fn)) return -1;
    const int r = compare_periods(ts, del_ts, lo, hi, textmode, epsflag, tolerance, fn);
    // All comparing is done before the first change, so a mismatch (-2) or a failure (-1) leaves
    // ts as it was.
    if (r != 0) return r;
  }
  // Deleting at an edge moves the range and leaves the old values in the buffer. Code that later
  // widens the range must overwrite or clear those periods first, as the insert does with its gap.
  if (db <= sb && se <= de) {  // the whole series
    ts->beg = ts->end = 0;
  } else if (db <= sb) {  // its start
    // For ts 10..20 and del_ts 5..12 the series becomes 13..20. The case above has ruled out de >=
    // se, so the new begin cannot pass the end.
    ts->beg = de + 1;
  } else if (se <= de) {  // its end
    ts->end = db - 1;
  } else if (!clear_periods(ts, db, de)) {  // inside: the periods take element 0
    kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// Extends ts with the periods of ins_ts that lie outside its range. Values already in ts are not
// replaced, and a gap between the two ranges is filled with missing values.
int kevr_util_insert_ts(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* ins_ts, int rangeflag) {
  static const char* const fn = "kevr_util_insert_ts";
  if (ts == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "src_ts", fn);
    return -1;
  }
  if (ins_ts == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "ins_ts", fn);
    return -1;
  }
  if (rangeflag < KEVR_RANGE_NONE || rangeflag > KEVR_RANGE_ONE) {
    kevr_errprintf(999, 2057, 101, 0, "rangeflag", rangeflag, fn,
                   "KEVR_RANGE_OVER,KEVR_RANGE_KEEP,KEVR_RANGE_BEG,KEVR_RANGE_END or KEVR_RANGE_ONE");
    return -1;
  }
  // An empty insert succeeds before rangeflag is compared with any range.
  if (is_empty(ins_ts)) return 0;
  if (!usable_ts(ts, fn) || !usable_ts(ins_ts, fn) || !same_size(ts->size, ins_ts->size, fn))
    return -1;
  const int b = ins_ts->beg, a = ins_ts->end;
  // The buffer of ts is not enlarged here, so the inserted periods must fit its present capacity.
  if (!within(ts, b, a, fn)) return -1;
  // An empty target has no edge to adjoin, so it takes over the inserted range whatever rangeflag
  // says.
  if (is_empty(ts)) {
    copy_periods(ts, ins_ts, b, a);
    ts->beg = b;
    ts->end = a;
    return 0;
  }
  // From here b..a is the inserted range and e..c the target's.
  const int e = ts->beg, c = ts->end;
  // The inserted range must end right before the target begins: 3..5 fits a target starting at 6,
  // but not one starting at 7.
  if (rangeflag == KEVR_RANGE_BEG && a != e - 1) {
    kevr_errprintf(999, 2079, 101, 0, a, e, fn);
    return -1;
  }
  if (rangeflag == KEVR_RANGE_END && b != c + 1) {
    kevr_errprintf(999, 2080, 101, 0, b, c, fn);
    return -1;
  }
  if (rangeflag == KEVR_RANGE_ONE && a != e - 1 && b != c + 1) {
    kevr_errprintf(999, 2081, 101, 0, a, e, b, c, fn);
    return -1;
  }
  if (a < e) {  // wholly before the target
    copy_periods(ts, ins_ts, b, a);
    // The gap may hold leftovers from earlier edits, so it is cleared before it becomes part of
    // the range. Inserting 3..5 into 9..12 copies 3..5, clears 6..8 and gives 3..12. For adjoining
    // ranges the gap is empty and nothing is cleared.
    if (!clear_periods(ts, a + 1, e - 1)) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
    // The begin moves last, so a failed clear leaves ts with its old range.
    ts->beg = b;
  } else if (b > c) {  // wholly after it
    copy_periods(ts, ins_ts, b, a);
    if (!clear_periods(ts, c + 1, b - 1)) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
    ts->end = a;
  } else {  // overlapping: the target keeps its own values in the overlap
    // Both sides may stick out. Inserting 5..15 into 8..12 copies 5..7 here and 13..15 below,
    // while 8..12 stays untouched.
    if (b < e) {
      copy_periods(ts, ins_ts, b, e - 1);
      ts->beg = b;
    }
    if (a > c) {
      copy_periods(ts, ins_ts, c + 1, a);
      ts->end = a;
    }
  }
  return 0;
}

// Overwrites ts with new_ts where their ranges overlap and never changes the range of ts. In exact
// mode old_ts must first agree with ts over that overlap.
int kevr_util_update_ts(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* new_ts, KEVR_TIMESERIES* old_ts,
                        int exactflag, int textmode, int epsflag, double tolerance) {
  static const char* const fn = "kevr_util_update_ts";
  if (ts == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "src_ts", fn);
    return -1;
  }
  if (new_ts == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "new_ts", fn);
    return -1;
  }
  // old_ts is read at the periods where new_ts is written, so an exact update demands that both
  // cover the same range.
  if (exactflag == KEVR_MATCH_EXACT) {
    if (old_ts == nullptr) {
      kevr_errprintf(999, 2050, 101, 0, "old_ts", fn);
      return -1;
    }
    if (old_ts->beg != new_ts->beg) {
      kevr_errprintf(999, 2050, 101, 0, "old_ts->beg", fn);
      return -1;
    }
    if (old_ts->end != new_ts->end) {
      kevr_errprintf(999, 2050, 101, 0, "old_ts->end", fn);
      return -1;
    }
  }
  if (!exactflag_ok(exactflag, fn)) return -1;
  const int sb = ts->beg, se = ts->end, nb = new_ts->beg, ne = new_ts->end;
  if (is_empty(ts) || is_empty(new_ts) || nb > se || sb > ne) return 0;
  if (!usable_ts(ts, fn) || !usable_ts(new_ts, fn) || !same_size(ts->size, new_ts->size, fn))
    return -1;
  // For ts 10..20 and new_ts 15..25 periods 15..20 are replaced; 21..25 are ignored, since an
  // update does not extend the series.
  const int lo = imax(sb, nb), hi = imin(se, ne);
  if (exactflag == KEVR_MATCH_EXACT) {
    if (!usable_ts(old_ts, fn) || !same_size(ts->size, old_ts->size, fn)) return -1;
    const int r = compare_periods(ts, old_ts, lo, hi, textmode, epsflag, tolerance, fn);
    // The whole overlap is compared before anything is copied, so a mismatch cannot leave ts half
    // updated.
    if (r != 0) return r;
  }
  copy_periods(ts, new_ts, lo, hi);
  return 0;
}

// Moves both ends of the range inwards past elements that equal the template byte for byte. With
// periods 4, 5, 7 and 9 missing, 4..9 becomes 6..8; the missing period 7 inside stays.
int kevr_util_trim_ts(KEVR_TIMESERIES* ts) {
  static const char* const fn = "kevr_util_trim_ts";
  if (ts == nullptr || ts->size <= 0 || ts->arr == nullptr || ts->beg < 0 || ts->end < 0 ||
      ts->beg > ts->end || ts->objtype != KEVR_OBJ_TS || ts->end >= ts->maxarr) {
    kevr_errprintf(9999, 2068, 103, KEVR_DEST_STDERR, "time series object", fn);
    return -1;
  }
  if (ts->beg == 0 && ts->end == 0) return 0;
  const size_t size = size_t(ts->size);
  const char* tmpl = elem(ts, 0);
  // A begin of 0 with a later end is accepted and read as 1, because slot 0 is the template and
  // not a period.
  int beg = ts->beg < 1 ? 1 : ts->beg, end = ts->end;
  while (beg <= end && std::memcmp(elem(ts, beg), tmpl, size) == 0) ++beg;
  while (end >= beg && std::memcmp(elem(ts, end), tmpl, size) == 0) --end;
  // When every element is missing the begin runs one past the end, and the series becomes empty.
  if (end < beg) beg = end = 0;
  ts->beg = beg;
  ts->end = end;
  return 0;
}

// ---- Merges ------------------------------------------------------------------------

int kevr_util_merge_ts(KEVR_TIMESERIES* result, KEVR_TIMESERIES* first, KEVR_TIMESERIES* second) {
  static const char* const fn = "kevr_util_merge_ts";
  // The result is tested before the loop because its fields supply the layout that all three
  // series are checked against.
  if (result == nullptr) {
    kevr_errprintf(999, 51, 103, 0, "kevr_obj_verify_ts", fn);
    return -1;
  }
  // Only a missing series stops the merge here; the layout checks below
  // cover what the merge itself reads and writes.
  for (KEVR_TIMESERIES* t : {result, first, second}) {
    if (kevr_obj_verify_ts(t, result->arrtype, result->subtype, result->maxarr, result->caltype) ==
        -1) {
      kevr_errprintf(999, 51, 103, 0, "kevr_obj_verify_ts", fn);
      return -1;
    }
  }
  for (KEVR_TIMESERIES* t : {result, first, second})
    if (!usable_ts(t, fn) || !same_size(result->size, t->size, fn)) return -1;

  // The result is built in place: it starts out as one input, and `other` fills in what that one
  // lacks. Where both have a value, the one already in the result wins. When result is the same
  // object as second, second's values therefore take precedence over first's.
  KEVR_TIMESERIES* other = second;
  if (result == second) {
    other = first;
  } else if (result != first && !is_empty(first)) {
    // The copy routine takes the address of a series pointer, so it is handed a local one.
    KEVR_TIMESERIES* r = result;
    if (kevr_util_copy_ts(first, &r, first->beg, first->end, KEVR_COPY_RESET) != 0) {
      kevr_errprintf(999, 51, 103, KEVR_DEST_STDERR, "kevr_util_copy_ts", fn);
      return -1;
    }
  }
  if (other->beg == 0) return 0;

  // The overlap is taken now because the copies below widen the result's range. Computed later, it
  // would take in periods that have just been copied.
  const int lo = imax(result->beg, other->beg), hi = imin(result->end, other->end);
  KEVR_TIMESERIES* r = result;
  // Copies the part of `other` before the result. With the result at 10..20 and `other` at 5..25
  // this brings in 5..9, the next step 21..25, and the loop handles 10..20. The upper bound stops
  // at other->end when the ranges do not meet.
  if (other->beg < result->beg &&
      kevr_util_copy_ts(other, &r, other->beg, imin(other->end, result->beg - 1),
                        KEVR_COPY_RESET) != 0) {
    kevr_errprintf(999, 51, 103, KEVR_DEST_STDERR, "kevr_util_copy_ts", fn);
    return -1;
  }
  // The larger of the two begins is used so that, for a series lying wholly after the result, the
  // copy starts at its first real period. An empty result (end 0) also takes its data through this
  // step.
  if (other->end > result->end &&
      kevr_util_copy_ts(other, &r, imax(result->end + 1, other->beg), other->end,
                        KEVR_COPY_RESET) != 0) {
    kevr_errprintf(999, 51, 103, KEVR_DEST_STDERR, "kevr_util_copy_ts", fn);
    return -1;
  }
  for (int p = imax(lo, 1); p <= hi; ++p) {
    const int rm = kevr_util_is_missing(elem(result, p), result->arrtype, result->subtype);
    if (rm == -1) {
      kevr_errprintf(999, 51, 103, 0, "kevr_util_is_missing", fn);
      return -1;
    }
    // A value present in the result is kept, so `other` is consulted only for missing periods.
    if (rm == 0) continue;
    const int om = kevr_util_is_missing(elem(other, p), result->arrtype, result->subtype);
    if (om == -1) {
      kevr_errprintf(999, 51, 103, 0, "kevr_util_is_missing", fn);
      return -1;
    }
    // If both are missing, the result keeps its own missing value, which matters where a type has
    // more than one.
    if (om == 0) std::memcpy(elem(result, p), elem(other, p), size_t(result->size));
  }
  return 0;
}

// Merges two arrays, each already sorted in the order of kevr_util_compare, into one sorted array
// and reports through *status how they related.
int kevr_util_merge_arr(KEVR_ARRAY* result, KEVR_ARRAY* first, KEVR_ARRAY* second, int* status,
                        int textmode, int epsflag, double tolerance) {
  static const char* const fn = "kevr_util_merge_arr";
  if (result == nullptr ||
      kevr_obj_verify_arr(result, result->arrtype, result->subtype, result->maxarr) == -1 ||
      kevr_obj_verify_arr(first, result->arrtype, result->subtype, result->maxarr) == -1 ||
      kevr_obj_verify_arr(second, result->arrtype, result->subtype, result->maxarr) == -1) {
    kevr_errprintf(999, 51, 103, 0, "kevr_obj_verify_arr", fn);
    return -1;
  }
  if (status == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "status", fn);
    return -1;
  }
  for (KEVR_ARRAY* a : {result, first, second})
    if (!arr_counts_ok(a, fn) || !same_size(result->size, a->size, fn)) return -1;

  // Rows are collected in a separate array, so result may be the same object as first or second.
  // Until the final copy a failure leaves it unchanged.
  KEVR_ARRAY* work = nullptr;
  if (kevr_obj_init_arr(&work, result->arrtype, result->subtype, result->maxarr, result->size,
                        nullptr) != 0) {
    kevr_errprintf(999, 51, 103, 0, "kevr_obj_init_arr", fn);
    kevr_obj_free_arr(&work, 0);
    return -1;
  }
  const size_t size = size_t(result->size);
  const int limit = result->maxarr - 1;  // the last slot keeps the template
  // The bits record what was met: 1 a row from first alone, 2 a row from second alone, 4 a
  // matching pair that agrees, 8 a matching pair whose code reports a difference.
  int bits = 0, i = 0, j = 0;
  auto append = [&](const KEVR_ARRAY* from, int k) {
    std::memcpy(elem(work, work->num++), elem(from, k), size);
  };
  auto fail = [&]() {
    kevr_obj_free_arr(&work, 0);
    return -1;
  };
  while (i < first->num && j < second->num) {
    // Room is checked before each append, because the append itself writes without a test.
    if (work->num + 1 > limit) {
      kevr_errprintf(999, 2175, 104, 0, "array num is bigger than maxarr now", fn);
      return fail();
    }
    int code = 0;
    const int r = kevr_util_compare(elem(first, i), elem(second, j), result->arrtype,
                                    result->subtype, &code, textmode, epsflag, tolerance);
    if (r == -5) {
      kevr_errprintf(999, 51, 103, 0, "kevr_util_compare", fn);
      return fail();
    }
    if (r < 0) {
      append(first, i++);
      bits |= 1;
    } else if (r > 0) {
      append(second, j++);
      bits |= 2;
    } else {
      // Of a matching pair the row of first is kept and that of second is dropped, even when their
      // contents differ.
      append(first, i++);
      ++j;
      bits |= code == 0 ? 4 : 8;
    }
  }
  if (i < first->num) {
    // The whole remainder is checked at once. With maxarr 10 the limit is 9, so 7 merged rows
    // leave room for 2 more.
    if (work->num + (first->num - i) > limit) {
      kevr_errprintf(999, 2175, 104, 0, "array num is bigger than maxarr now", fn);
      return fail();
    }
    while (i < first->num) append(first, i++);
    bits |= 1;
  }
  if (j < second->num) {
    if (work->num + (second->num - j) > limit) {
      kevr_errprintf(999, 2175, 104, 0, "array num is bigger than maxarr", fn);
      return fail();
    }
    while (j < second->num) append(second, j++);
    bits |= 2;
  }
  // The whole work buffer goes back into the result: give it the result's
  // template so the result's missing value survives the copy.
  if (result->maxarr > 0) std::memcpy(elem(work, limit), elem(result, limit), size);
  if (kevr_util_copy_arr(work, result) != 0) {
    kevr_errprintf(999, 51, 103, KEVR_DEST_STDERR, "kevr_util_copy_arr", fn);
    return fail();
  }
  // The table is indexed by the collected bits. Two empty arrays leave 0 and give status 3, as do
  // arrays with nothing but agreeing pairs (bits 4). Rows from first alone (bits 1) give 5, and
  // agreeing pairs plus rows from first (bits 5) give 1.
  static const int kStatus[16] = {3, 5, 4, 1, 3, 1, 1, 1, 2, 5, 4, 1, 2, 2, 2, 1};
  *status = kStatus[bits];
  if (kevr_obj_free_arr(&work, 0) != 0) {
    kevr_errprintf(5655, 51, 103, 0, "kevr_obj_free_arr(buff_arr)", fn);
    return -1;
  }
  return 0;
}

// Merges src into *ptarget by building a new array and putting it in the target's place. Pointers
// to the old target or its rows must not be used after success. Both arrays must already be sorted
// by cmp.
int kevr_util_merge_arr_inpl(KEVR_ARRAY** ptarget, KEVR_ARRAY* src, KEVR_CMP_FN cmp) {
  static const char* const fn = "kevr_util_merge_arr_inpl";
  if (ptarget == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "target array", fn);
    return -1;
  }
  if (src == nullptr || src->num <= 0) return 0;
  if (!arr_counts_ok(src, fn)) return -1;
  KEVR_ARRAY* trg = *ptarget;
  // With no rows in the target there is nothing to merge: it is replaced by a copy of src, with
  // src's layout and capacity. No comparator is needed on this path.
  if (trg == nullptr || trg->num <= 0) {
    if (trg != nullptr && kevr_obj_free_arr(ptarget, 0) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (kevr_obj_init_arr(ptarget, src->arrtype, src->subtype, src->maxarr, src->size, nullptr) !=
            0 ||
        kevr_util_copy_arr(src, *ptarget) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  if (trg->objtype != src->objtype || trg->arrtype != src->arrtype ||
      trg->subtype != src->subtype || trg->size != src->size) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_util_merge_arr_inpl (incompatible src & trg arrays");
    return -1;
  }
  if (!arr_counts_ok(trg, fn)) return -1;
  if (cmp == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "comparator", fn);
    return -1;
  }
  // The sum is formed in 64 bits because two int counts can exceed int, while the capacity passed
  // on must fit one. It ignores duplicates, so it is an upper bound.
  const int64_t total = int64_t(trg->num) + int64_t(src->num);
  if (total > INT32_MAX) {
    kevr_errprintf(9999, 2073, 101, 0, trg->arrtype, trg->num, src->num, fn);
    return -1;
  }
  // The work array becomes the new target: same layout, capacity for both.
  KEVR_ARRAY* work = nullptr;
  if (kevr_obj_init_arr(&work, trg->arrtype, trg->subtype, int(total), trg->size, nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    kevr_obj_free_arr(&work, 0);
    return -1;
  }
  const size_t size = size_t(trg->size);
  int i = 0, j = 0, n = 0;
  while (i < trg->num && j < src->num) {
    const int r = cmp(elem(trg, i), elem(src, j));
    if (r > 0) {
      std::memcpy(elem(work, n++), elem(src, j++), size);
    } else {
      std::memcpy(elem(work, n++), elem(trg, i++), size);
      // On a tie the target's row stays and one src row is skipped. Target 1, 3 and src 2, 3, 4
      // give 1, 2, 3, 4, with the 3 from the target. Repeated rows within one array are not
      // removed.
      if (r == 0) ++j;
    }
  }
  // At most one array still has rows, all sorting after what was written, so they go over in one
  // block.
  if (i < trg->num) {
    std::memcpy(elem(work, n), elem(trg, i), size_t(trg->num - i) * size);
    n += trg->num - i;
  }
  if (j < src->num) {
    std::memcpy(elem(work, n), elem(src, j), size_t(src->num - j) * size);
    n += src->num - j;
  }
  work->num = n;
  // The old target is released once the merged rows are complete, since they are copied from it.
  if (kevr_obj_free_arr(ptarget, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    kevr_obj_free_arr(&work, 0);
    return -1;
  }
  *ptarget = work;
  return 0;
}

// ---- Indexes and duplicate removal -----------------------------------------------------

int kevr_util_altindex(KEVR_ARRAY* arr, void** table, KEVR_CMP_FN cmp) {
  // The table must have room for one pointer per row. Without rows it is left unwritten, and the
  // call still succeeds.
  if (arr == nullptr || table == nullptr || arr->arr == nullptr || arr->num <= 0) return 0;
  const int n = imin(arr->num, arr->maxarr);
  for (int i = 0; i < n; ++i) table[i] = elem(arr, i);
  // The pointers are sorted and the rows stay where they are. cmp receives addresses of table
  // slots, so it must go through one more pointer to reach a row. The table is valid only while
  // the array's buffer and row order stay unchanged.
  if (cmp != nullptr) std::qsort(table, size_t(n), sizeof(void*), cmp);
  return 0;
}

// Puts kept rows (dup 0) before duplicates and orders each group by position. qsort is not stable,
// so the position has to be compared explicitly to preserve the sorted order.
int kevr_cmp_unq_arridx_elem(const void* a, const void* b) {
  const auto* x = static_cast<const KEVR_UNQ_ARRIDX_ELEM*>(a);
  const auto* y = static_cast<const KEVR_UNQ_ARRIDX_ELEM*>(b);
  if (x->dup != y->dup) return x->dup < y->dup ? -1 : 1;
  return (x->pos > y->pos) - (x->pos < y->pos);
}

// Sorts arr, flags each row that equals its predecessor, then closes the gaps using an index of
// the kept rows. The number of rows removed goes to *dupcount.
int kevr_util_sort_unq_arr(KEVR_ARRAY* arr, int* dupcount, KEVR_CMP_FN sortcmp, KEVR_CMP_FN eqcmp) {
  static const char* const fn = "kevr_util_sort_unq_arr";
  // The count is set first, so it reads 0 after an early return or a failure before the removal.
  if (dupcount != nullptr) *dupcount = 0;
  if (arr == nullptr || dupcount == nullptr || sortcmp == nullptr) return -1;
  if (arr->num < 2) return 0;
  if (!arr_counts_ok(arr, fn)) return -1;
  // Equality may be judged by a different rule from the order, but just neighbours are compared.
  // sortcmp must therefore bring rows that eqcmp calls equal next to each other.
  if (eqcmp == nullptr) eqcmp = sortcmp;
  const int n = arr->num;
  const size_t size = size_t(arr->size);
  // qsort does not keep the order of equal rows, so which one of a group survives is not defined
  // when their other bytes differ.
  std::qsort(arr->arr, size_t(n), size, sortcmp);

  KEVR_ARRAY* index = nullptr;
  if (kevr_obj_init_arr(&index, 0, 0, arr->maxarr, int(sizeof(KEVR_UNQ_ARRIDX_ELEM)), nullptr) !=
      0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    kevr_obj_free_arr(&index, 0);
    return -1;
  }
  auto* ent = static_cast<KEVR_UNQ_ARRIDX_ELEM*>(index->arr);
  int dups = 0;
  for (int i = 0; i < n; ++i) {
    ent[i].pos = i;
    // Each row is compared with the one before it, even if that one is a duplicate, so in a run of
    // equals the first is kept. Sorted rows 5, 5, 7 get flags 0, 1, 0.
    ent[i].dup = (i > 0 && eqcmp(elem(arr, i), elem(arr, i - 1)) == 0) ? 1 : 0;
    dups += ent[i].dup;
  }
  index->num = n;
  if (dups > 0) {
    std::qsort(ent, size_t(n), sizeof(KEVR_UNQ_ARRIDX_ELEM), kevr_cmp_unq_arridx_elem);
    for (int i = 0; i < n - dups; ++i) {
      const int j = ent[i].pos;
      // Kept positions rise, so j is never below i and no row is overwritten before it has been
      // moved. For 5, 5, 7 the kept positions are 0 and 2: row 0 stays, row 2 moves to 1, and num
      // drops to 2.
      if (j > i) std::memcpy(elem(arr, i), elem(arr, j), size);
    }
    arr->num -= dups;
  }
  *dupcount = dups;
  // By now the array and the count are final, so a failure here returns -1 with the duplicates
  // already removed.
  if (kevr_obj_free_arr(&index, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
