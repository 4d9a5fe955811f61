// Translations that pick one source value per target period: the last, the
// first, the last non-missing value with its flag and date, and the last price
// with a replacement from a nearby period corrected for distributions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_link.h"
#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_ret.h"
#include "kevr_trans.h"

using namespace kevr_trans_detail;

namespace {

// Access to the elements of a numeric series: a value is missing when it
// equals `test`; `write` is stored for a period without a value.
template <class T>
struct NumElems {
  const T* src;
  T* dst;
  // Differs from `test` in one caller: kevr_trans_lastdel passes -99 here and 0 as `test` for int
  // series. The other callers pass the same value for both.
  T write;
  T test;
  // Exact comparison, so a NaN element never counts as missing, and a NaN in `test` would match
  // nothing.
  bool miss_at(int s) const { return src[s] == test; }
  // Stores the element even when it is the missing value; the result tells the caller whether a
  // real value was copied. The source element is read before the target is written.
  bool copy(int t, int s) {
    const T v = src[s];
    dst[t] = v;
    return !(v == test);
  }
  void put_missing(int t) { dst[t] = write; }
};

// Text elements: NUL-terminated strings in elements of their series' size; the
// empty string is missing. A longer source text is cut to the target's size - 1.
struct TextElems {
  const char* src;
  char* dst;
  size_t ssize;
  size_t dsize;
  // The first byte decides: an element that starts with NUL is missing whatever its other bytes
  // hold.
  bool miss_at(int s) const { return src[size_t(s) * ssize] == '\0'; }
  bool copy(int t, int s) {
    const char* from = src + size_t(s) * ssize;
    char* to = dst + size_t(t) * dsize;
    // strnlen stops at ssize, so an element without a terminator is not read past its end. dsize
    // must be at least 1, because dsize - 1 is unsigned. For example, "ABCDEFG" with dsize 5 gives
    // n = 4 and stores "ABCD" and one NUL.
    const size_t n = std::min(strnlen(from, ssize), dsize - 1);
    std::memcpy(to, from, n);
    // n is at most dsize - 1, so at least one zero byte is written: this is the terminator, and it
    // also clears leftovers of a longer earlier text.
    std::memset(to + n, 0, dsize - n);
    return n > 0;
  }
  void put_missing(int t) { std::memset(dst + size_t(t) * dsize, 0, dsize); }
};

// Char elements: missing when equal to the source's element 0.
struct CharElems {
  const unsigned char* src;
  unsigned char* dst;
  // One element size serves both series, so the caller must make sure that source and target sizes
  // agree before building this accessor.
  size_t size;
  const unsigned char* tmpl;  // a copy of the source's element 0
  bool miss_at(int s) const { return std::memcmp(src + size_t(s) * size, tmpl, size) == 0; }
  bool copy(int t, int s) {
    std::memcpy(dst + size_t(t) * size, src + size_t(s) * size, size);
    return !miss_at(s);
  }
  void put_missing(int t) { std::memcpy(dst + size_t(t) * size, tmpl, size); }
};

// Writes the missing value into target elements 0..ndays.
template <class E>
void fill_missing(E& e, int ndays) {
  // Starts at 0 because element 0 holds the series' missing value; the real periods are 1..ndays.
  for (int t = 0; t <= ndays; ++t) e.put_missing(t);
}

// The loop of kevr_trans_last and kevr_trans_first: the source index of each
// target period is its last (or first) mapped source period.
template <class E>
bool pick_loop(E& e, const KEVR_CAL_MAP* map, int ndays, int srcndays, int sbeg, int send,
               bool use_first, int par_flag, Range& r) {
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    // A failed span ends the loop at once. Elements of earlier periods are already written by
    // then, but the caller has not yet set the target's range.
    if (!span(map, t, srcndays, &f, &l)) return false;
    const int s = use_first ? f : l;
    // The one chosen source period decides; neighbours are not searched. If period t maps to
    // source periods 10..14 and the data end at 12, the last is 14 and t gets the missing value,
    // although 12 may hold data.
    if (s < sbeg || s > send) {
      // A period outside the source's data is not reported to the Range, unlike one whose source
      // element exists but is missing, which goes there together with par_flag.
      e.put_missing(t);
      continue;
    }
    if (e.copy(t, s)) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  return true;
}

bool in_list(int v, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Runs one picking translation once the element access is set up.
template <class E>
int run_pick(E& e, KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, bool use_first, int par_flag,
             int maploc, const char* fn) {
  // Shared tail of kevr_trans_last and kevr_trans_first. Both set the target's range to 0..0
  // before calling, so the early returns below, for an empty source as well as for errors, leave
  // the target with an empty range.
  e.put_missing(0);
  if (empty_series(source)) {
    // An empty source is not an error: the whole target calendar is filled with the missing value
    // and the result is 0.
    fill_missing(e, target->cal->ndays);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, maploc, fn, &ndays);
  if (map == nullptr) return -1;
  Range r;
  if (!pick_loop(e, map, ndays, source->cal->ndays, first_valid(source), source->end, use_first,
                 par_flag, r)) {
    kevr_errprintf(maploc, 50, 103, 0, fn);
    return -1;
  }
  // The range must be finished after the last period and before beg and end are taken from it.
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  e.put_missing(0);
  return 0;
}

}  // namespace

// Works in two passes over the element type. The first switch accepts or refuses the type and
// subtype and settles the missing value; after both series are checked, the second builds the
// matching accessor and hands it to run_pick. The value of the last mapped source period is taken
// even when it is missing; kevr_trans_last_previous is the variant that looks further back.
int kevr_trans_last(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  static const char* const fn = "kevr_trans_last";
  if (null_pair(source, target, 4404, fn)) return -1;
  target->beg = target->end = 0;
  const int at = source->arrtype, st = source->subtype;
  // FROM_SOURCE takes the missing value from the source's element 0, FIXED uses the constant
  // chosen in the switch. The choice matters for float series: int always uses imiss, and double
  // always reads element 0.
  enum { FIXED, FROM_SOURCE } how = FROM_SOURCE;
  float fmiss = 0.0f;
  int imiss = 0;
  switch (at) {
    case KEVR_ELEM_FLOAT:
      if (in_list(st, {11, 12, 13, 14, 50, 60, 61, 62})) {
        how = FIXED;
        fmiss = 0.0001f;
      }
      break;
    case KEVR_ELEM_INT:
      how = FIXED;
      if (in_list(st, {6, 7, 16, 26, 55, 61, 62})) {
        imiss = -99;
      } else if (st != 56 && st != 0) {
        kevr_errprintf(4404, 1325, 101, 0, at, st, fn);
        return -1;
      }
      break;
    case KEVR_ELEM_DOUBLE:
    case KEVR_ELEM_CHAR: break;
    case KEVR_ELEM_TEXT:
      if (!in_list(st, {50, 51, 55, 58, 59, 60, 61, 62})) {
        kevr_errprintf(4404, 1325, 101, 0, at, st, fn);
        return -1;
      }
      break;
    // These types have no case of their own in the second switch, so they reach its default and
    // are handled as text elements.
    case 330:
    case 331:
    case 555: break;
    default: kevr_errprintf(4404, 1325, 101, 0, at, st, fn); return -1;
  }
  // Type and subtype come from the source, while maxarr and caltype are the target's own, so the
  // two series may differ in capacity and calendar type.
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 4405, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4406, fn)) return -1;
  switch (at) {
    case KEVR_ELEM_FLOAT: {
      const auto* s = static_cast<const float*>(source->arr);
      const float m = how == FIXED ? fmiss : s[0];
      NumElems<float> e{s, static_cast<float*>(target->arr), m, m};
      return run_pick(e, source, target, false, par_flag, 4407, fn);
    }
    case KEVR_ELEM_INT: {
      NumElems<int> e{static_cast<const int*>(source->arr), static_cast<int*>(target->arr), imiss,
                      imiss};
      return run_pick(e, source, target, false, par_flag, 4407, fn);
    }
    case KEVR_ELEM_DOUBLE: {
      const auto* s = static_cast<const double*>(source->arr);
      NumElems<double> e{s, static_cast<double*>(target->arr), s[0], s[0]};
      return run_pick(e, source, target, false, par_flag, 4407, fn);
    }
    case KEVR_ELEM_CHAR: {
      // CharElems copies and compares with a single size, so unequal sizes would read or write
      // across element borders.
      if (source->size != target->size) {
        kevr_errprintf(4405, 1264, 101, 0, fn);
        return -1;
      }
      // The template is read once, before element 0 of the target changes.
      unsigned char tmpl[256];
      unsigned char* heap = nullptr;
      unsigned char* tp = tmpl;
      // Elements up to 256 bytes use the local buffer; larger ones need heap memory, which this
      // function owns and frees after the run.
      if (size_t(source->size) > sizeof tmpl) {
        heap = static_cast<unsigned char*>(std::malloc(size_t(source->size)));
        if (heap == nullptr) {
          kevr_errprintf(4407, 70, 103, 0, "missing-value template", fn);
          return -1;
        }
        tp = heap;
      }
      std::memcpy(tp, source->arr, size_t(source->size));
      CharElems e{static_cast<const unsigned char*>(source->arr),
                  static_cast<unsigned char*>(target->arr), size_t(source->size), tp};
      // The result is kept so that the template can be freed on success and failure alike;
      // run_pick still writes it into element 0 as its last step. free does nothing when heap
      // stayed null.
      const int rc = run_pick(e, source, target, false, par_flag, 4407, fn);
      std::free(heap);
      return rc;
    }
    default: {
      TextElems e{static_cast<const char*>(source->arr), static_cast<char*>(target->arr),
                  size_t(source->size), size_t(target->size)};
      return run_pick(e, source, target, false, par_flag, 4407, fn);
    }
  }
}

// Takes the first mapped source period of each target period, without looking for a later one when
// it is missing. Missing values are the constants 0 for float and -99 for int, not the source's
// element 0.
int kevr_trans_first(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  static const char* const fn = "kevr_trans_first";
  if (null_pair(source, target, 4408, fn)) return -1;
  target->beg = target->end = 0;
  const int at = source->arrtype, st = source->subtype;
  const bool isfloat = at == KEVR_ELEM_FLOAT && (st == 1 || st == 17);
  const bool isint = at == KEVR_ELEM_INT && st == 6;
  if (!isfloat && !isint) {
    kevr_errprintf(4408, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 4409, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4410, fn)) return -1;
  if (isfloat) {
    NumElems<float> e{static_cast<const float*>(source->arr), static_cast<float*>(target->arr), 0.0f,
                      0.0f};
    return run_pick(e, source, target, true, par_flag, 4411, fn);
  }
  NumElems<int> e{static_cast<const int*>(source->arr), static_cast<int*>(target->arr), -99, -99};
  return run_pick(e, source, target, true, par_flag, 4411, fn);
}

// ---- Last non-missing value with flag and date ----------------------------------------

namespace {

template <class E>
int last_previous_loop(E& e, KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int* flag,
                       int* date, int par_flag, const char* fn) {
  // For each target period, tries its last source period and then walks back within the same
  // period. flag becomes 0 for the last period itself, 1 for an earlier one and -1 when nothing
  // was found; date holds the source date of the value used.
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, 4442, fn, &ndays);
  if (map == nullptr) return -1;
  const int* caldt = source->cal->caldt;
  const int srcndays = source->cal->ndays;
  const int sbeg = first_valid(source), send = source->end;
  Range r;
  int prevlast = 0;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(4442, 50, 103, 0, fn);
      return -1;
    }
    // `before` is the last source index of the preceding target period. It is updated ahead of the
    // range test, so periods skipped there still move it on.
    const int before = prevlast;
    prevlast = l;
    // The period's whole source span lies outside the data. Its flag and date elements are left
    // untouched and the Range is not told.
    if (l < sbeg || f > send) {
      e.put_missing(t);
      continue;
    }
    flag[t] = -1;
    // Default date when no value is found: the end of the preceding target period, or 0 for the
    // first one, which has no predecessor.
    date[t] = t == 1 ? 0 : caldt[before];
    bool found = false;
    // l >= sbeg already holds here because of the test above, so only the upper bound remains to
    // be checked.
    if (l <= send && !e.miss_at(l)) {
      e.copy(t, l);
      date[t] = caldt[l];
      flag[t] = 0;
      found = true;
    } else {
      // Backwards over the earlier source periods of this target period.
      const int lo = std::max(sbeg, f);
      // Starts no later than the end of the data. With f = 10, l = 14, sbeg = 5 and send = 12 it
      // tries 12, 11 and 10; period 14 was ruled out before.
      for (int c = std::min(l - 1, send); c >= lo; --c) {
        if (!e.miss_at(c)) {
          e.copy(t, c);
          flag[t] = 1;
          date[t] = caldt[c];
          found = true;
          break;
        }
      }
      if (!found) e.put_missing(t);
    }
    if (found) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  e.put_missing(0);
  return 0;
}

}  // namespace

int kevr_trans_last_previous(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target,
                             KEVR_TIMESERIES* flags, KEVR_TIMESERIES* dates, int par_flag) {
  static const char* const fn = "kevr_trans_last_previous";
  if (par_flag < 0 || par_flag > 3) {
    kevr_errprintf(6988, 1722, 101, 0, par_flag, "par_flag", 0, 3);
    return -1;
  }
  if (null_pair(source, target, 4437, fn)) return -1;
  if (flags == nullptr || dates == nullptr) {
    kevr_errprintf(4437, 1332, 101, 0, flags == nullptr ? "flags" : "dates", fn);
    return -1;
  }
  // All three ranges are emptied before the remaining checks, so that a later error does not leave
  // an old range in any of them.
  target->beg = target->end = 0;
  flags->beg = flags->end = 0;
  dates->beg = dates->end = 0;
  const int at = source->arrtype, st = source->subtype;
  const bool isfloat = at == KEVR_ELEM_FLOAT && (st == 1 || st == 17);
  const bool isint = at == KEVR_ELEM_INT && st == 6;
  if (!isfloat && !isint) {
    kevr_errprintf(4437, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 4438, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4439, fn)) return -1;
  // Flags and dates are indexed by target period, so they are checked against the target's
  // capacity and calendar type, not the source's.
  if (!check_ts(flags, KEVR_ELEM_INT, 25, target->maxarr, target->caltype, 4440, fn)) return -1;
  if (!check_ts(dates, KEVR_ELEM_INT, 26, target->maxarr, target->caltype, 4441, fn)) return -1;
  auto* fl = static_cast<int*>(flags->arr);
  auto* dt = static_cast<int*>(dates->arr);
  int rc;
  if (isfloat) {
    NumElems<float> e{static_cast<const float*>(source->arr), static_cast<float*>(target->arr), 0.0f,
                      0.0f};
    // Here the target alone is filled; the elements of flags and dates stay as they were, and
    // their ranges stay 0..0.
    if (empty_series(source)) {
      fill_missing(e, target->cal->ndays);
      return 0;
    }
    rc = last_previous_loop(e, source, target, fl, dt, par_flag, fn);
  } else {
    NumElems<int> e{static_cast<const int*>(source->arr), static_cast<int*>(target->arr), -99, -99};
    if (empty_series(source)) {
      fill_missing(e, target->cal->ndays);
      return 0;
    }
    rc = last_previous_loop(e, source, target, fl, dt, par_flag, fn);
  }
  // Also runs when the loop failed. The target's range is then still 0..0, so all three series
  // agree in either case.
  flags->beg = dates->beg = target->beg;
  flags->end = dates->end = target->end;
  return rc;
}

// ---- Last value with plain flag and date arrays -----------------------------------------

namespace {

template <class E>
int lastdel_loop(E& e, KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int* flag, int* date,
                 const char* fn) {
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, 5283, fn, &ndays);
  if (map == nullptr) return -1;
  const int* caldt = source->cal->caldt;
  const int srcndays = source->cal->ndays;
  const int sbeg = first_valid(source), send = source->end;
  int beg = 0, end = 0;
  // The range starts at the first target period whose span reaches the first valid source period.
  // This needs its own pass because the main loop also handles periods before that point.
  for (int t = 1; t <= ndays && beg == 0; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(5283, 50, 103, 0, fn);
      return -1;
    }
    if (l >= sbeg) beg = t;
  }
  int prevlast = 0;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(5283, 50, 103, 0, fn);
      return -1;
    }
    const int before = prevlast;
    prevlast = l;
    // A period outside the source calendar (0/0) lies after or before all
    // source data and does not extend the range.
    if (f > send || (f == 0 && l == 0)) continue;
    flag[t] = -1;
    date[t] = caldt[before];
    // The end moves on even when the period turns out to be missing, so trailing missing periods
    // stay in the range. There is no par_flag here to decide otherwise.
    end = t;
    if (l >= sbeg && l <= send && !e.miss_at(l)) {
      e.copy(t, l);
      date[t] = caldt[l];
      flag[t] = 0;
      continue;
    }
    // Backwards, never down to the period's first source period.
    const int lo = std::max(sbeg, f + 1);
    bool found = false;
    // With f = 10 and l = 14 inside the data, the candidates are 13, 12 and 11. A target period
    // with a single source period has none.
    for (int c = std::min(l - 1, send); c >= lo; --c) {
      if (!e.miss_at(c)) {
        e.copy(t, c);
        flag[t] = 1;
        date[t] = caldt[c];
        found = true;
        break;
      }
    }
    if (!found) e.put_missing(t);
  }
  e.put_missing(0);
  // No period was processed, or none reached the data, or the first to reach it lies after the
  // last one processed: the target is left empty.
  if (end == 0 || beg == 0 || beg > end) {
    target->beg = target->end = 0;
    return 0;
  }
  target->beg = beg;
  target->end = end;
  // Success returns the number of target periods in the range, such as 6 for 3..8, where the other
  // translations here return 0.
  return end - beg + 1;
}

}  // namespace

// flags and dates are plain arrays whose length cannot be checked here; the caller must provide
// room for indexes up to the target calendar's ndays. The result is the number of periods in the
// range, 0 for an empty result and -1 after an error.
int kevr_trans_lastdel(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int* flags, int* dates) {
  static const char* const fn = "kevr_trans_lastdel";
  if (null_pair(source, target, 5280, fn)) return -1;
  if (flags == nullptr || dates == nullptr) {
    kevr_errprintf(5280, 1332, 101, 0, flags == nullptr ? "flags" : "dates", fn);
    return -1;
  }
  target->beg = target->end = 0;
  const int at = source->arrtype, st = source->subtype;
  bool ok = false;
  switch (at) {
    case KEVR_ELEM_FLOAT: ok = in_list(st, {1, 3, 11, 12, 13, 14, 17, 50, 60, 61, 62}); break;
    case KEVR_ELEM_INT: ok = in_list(st, {6, 7, 16, 55, 61, 62}); break;
    case KEVR_ELEM_DOUBLE: ok = st == 4 || st == 30; break;
    case KEVR_ELEM_TEXT: ok = in_list(st, {50, 51, 55, 58, 59, 60, 61, 62}); break;
    default: break;
  }
  if (!ok) {
    kevr_errprintf(5280, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 5281, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 5282, fn)) return -1;
  const int ndays = target->cal->ndays;
  // Generic so that each accessor type shares the handling of an empty source: fill the target,
  // leave flags and dates alone and return 0.
  auto run = [&](auto& e) {
    if (empty_series(source)) {
      fill_missing(e, ndays);
      return 0;
    }
    return lastdel_loop(e, source, target, flags, dates, fn);
  };
  switch (at) {
    case KEVR_ELEM_FLOAT: {
      NumElems<float> e{static_cast<const float*>(source->arr), static_cast<float*>(target->arr),
                        0.0f, 0.0f};
      return run(e);
    }
    case KEVR_ELEM_INT: {
      // -99 is written for a period without a value; 0 is what counts as missing.
      NumElems<int> e{static_cast<const int*>(source->arr), static_cast<int*>(target->arr), -99, 0};
      return run(e);
    }
    case KEVR_ELEM_DOUBLE: {
      NumElems<double> e{static_cast<const double*>(source->arr), static_cast<double*>(target->arr),
                         0.0, 0.0};
      return run(e);
    }
    default: {
      TextElems e{static_cast<const char*>(source->arr), static_cast<char*>(target->arr),
                  size_t(source->size), size_t(target->size)};
      return run(e);
    }
  }
}

// ---- Last price with a corrected replacement --------------------------------------------

namespace {

// Searches the replacement of a missing value at l: distances 1, 1, 2, 2, ...
// alternately before and after l, inside lo..hi - 1; -1 when none within
// maxsteps.
template <class E>
int closest(const E& e, int l, int lo, int hi, int maxsteps) {
  // The earlier candidate goes first, so it wins at equal distance. With l = 20, lo = 18, hi = 23
  // and maxsteps = 5 the order is 19, 21, 18, 22; at distance 3 both sides are outside and the
  // search ends. A maxsteps of 0 or less finds nothing.
  for (int d = 1; d <= maxsteps; ++d) {
    const int b = l - d, a = l + d;
    if (b < lo && a >= hi) return -1;  // both sides have left the window
    // The upper bound is tested here too because hi comes from the next target period and can lie
    // below l when that period is outside the source calendar (0/0).
    if (b >= lo && b < hi && !e.miss_at(b)) return b;
    if (a >= lo && a < hi && !e.miss_at(a)) return a;
  }
  return -1;
}

}  // namespace

// Takes the last source value of each target period. When it is missing, `closest` looks on both
// sides of it, and a float price found there is adjusted with kevr_ret_calc_one_st to the target
// period's date. After an error the target keeps the range 0..0, although some elements may
// already be written.
int kevr_trans_last_closest(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, KEVR_ARRAY* dists,
                            int maxsteps, int par_flag) {
  static const char* const fn = "kevr_trans_last_closest";
  if (null_pair(source, target, 4433, fn)) return -1;
  target->beg = target->end = 0;
  const int at = source->arrtype, st = source->subtype;
  const bool isfloat = at == KEVR_ELEM_FLOAT && st == 1;
  const bool isint = at == KEVR_ELEM_INT && st == 6;
  if (!isfloat && !isint) {
    kevr_errprintf(4433, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 4434, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4435, fn)) return -1;
  const int tndays = target->cal->ndays;
  // Both accessors are built whatever the type, but the one that does not match the series must
  // never be used to read or write; isfloat selects between them throughout.
  NumElems<float> ef{static_cast<const float*>(source->arr), static_cast<float*>(target->arr), 0.0f,
                     0.0f};
  NumElems<int> ei{static_cast<const int*>(source->arr), static_cast<int*>(target->arr), -99, -99};
  if (empty_series(source)) {
    if (isfloat) fill_missing(ef, tndays);
    else fill_missing(ei, tndays);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, 4436, fn, &ndays);
  if (map == nullptr) return -1;
  const int* scal = source->cal->caldt;
  const int* tcal = target->cal->caldt;
  const int srcndays = source->cal->ndays;
  const int sbeg = first_valid(source), send = source->end;
  Range r;
  int f = 0, l = 0, nf = 0, nl = 0;
  // The span is read one period ahead, because the search window of period t ends at the last
  // source period of t + 1.
  if (ndays >= 1 && !span(map, 1, srcndays, &nf, &nl)) {
    kevr_errprintf(4436, 50, 103, 0, fn);
    return -1;
  }
  for (int t = 1; t <= ndays; ++t) {
    f = nf;
    l = nl;
    if (t < ndays && !span(map, t + 1, srcndays, &nf, &nl)) {
      kevr_errprintf(4436, 50, 103, 0, fn);
      return -1;
    }
    if (l < sbeg || l > send) {
      if (isfloat) ef.put_missing(t);
      else ei.put_missing(t);
      continue;
    }
    bool valid;
    if (isfloat ? !ef.miss_at(l) : !ei.miss_at(l)) {
      valid = isfloat ? ef.copy(t, l) : ei.copy(t, l);
    } else {
      const int lo = std::max(sbeg, f);
      // hi is exclusive, so the next period's own last value is never borrowed. With nl = 25 and
      // send = 100, candidates after l end at 24; in the last target period they end at send - 1.
      const int hi = t < ndays ? std::min(send, nl) : send;
      const int c = isfloat ? closest(ef, l, lo, hi, maxsteps) : closest(ei, l, lo, hi, maxsteps);
      if (c < 0) {
        valid = false;
        if (isfloat) ef.put_missing(t);
        else ei.put_missing(t);
      } else if (!isfloat) {
        // Volumes take the nearby value as it stands: distributions correct
        // prices only.
        valid = ei.copy(t, c);
      } else {
        const float p = ef.src[c];
        float scratch = 0.0f;
        int status = 0;
        // The replacement may lie before or after the target date, so the two dates are put in
        // ascending order for the call.
        const int d1 = scal[c], d2 = tcal[t];
        // The same price is passed for both ends, so the return reflects the distributions between
        // the two dates and not a price change.
        const float ret = kevr_ret_calc_one_st(dists, p, p, &scratch, std::min(d1, d2),
                                               std::max(d1, d2), &status);
        if (status != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        // An earlier price is divided by 1 + ret, a later one multiplied by it. With p = 50 and
        // ret = 0.25, a replacement from before l gives 40 and one from after l gives 62.5. A zero
        // or NaN return leaves p as it is, and a return of -1 or less gives 0, which also keeps
        // the division away from a zero or negative divisor.
        float v;
        if (ret == 0.0f || std::isnan(ret)) v = p;
        else if (ret <= -1.0f) v = 0.0f;
        else if (c < l) v = float(double(p) / (1.0 + double(ret)));
        else v = float(double(p) * (1.0 + double(ret)));
        ef.dst[t] = v;
        // 0 is the missing value of these float series, so an adjusted price of 0 is reported to
        // the Range as missing.
        valid = v != 0.0f;
      }
    }
    if (valid) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  if (isfloat) ef.put_missing(0);
  else ei.put_missing(0);
  return 0;
}
