// Translations that pick the extreme value of a target period (by magnitude,
// or by the library's element comparison), fields of portfolio records, and
// quote spreads on days without a trade.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_link.h"
#include "../kevr_common.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../records/kevr_rec_stock.h"
#include "../storage/kevr_report.h"
#include "kevr_trans.h"

using namespace kevr_trans_detail;

namespace {

// Widening to int64_t before the negation keeps INT32_MIN in range: -2147483648 becomes
// 2147483648, which an int32_t cannot hold.
inline int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }
inline float magnitude(float v) { return v < 0.0f ? -v : v; }

// Locations of one of the two magnitude translations.
struct ExtremeLocs {
  // Each location names the step that failed: `type` serves null series and unsupported element
  // types, `vtarget` and `vsource` the verification, `map` both a failed map lookup and an
  // unreadable map entry.
  int type, vtarget, vsource, map;
};

// The value of largest (want_max) or smallest magnitude among the non-zero
// values of each target period; the earlier of equal magnitudes stays.
template <class T>
int extreme_loop(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, bool want_max, T miss,
                 int par_flag, int maploc, const char* fn) {
  const T* src = static_cast<const T*>(source->arr);
  T* dst = static_cast<T*>(target->arr);
  // The caller has already set the target's range to 0/0, so an empty source needs just the
  // values. The count is ndays + 1 because element 0 is filled as well.
  if (empty_series(source)) {
    std::fill_n(dst, target->cal->ndays + 1, miss);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, maploc, fn, &ndays);
  if (map == nullptr) return -1;
  const int srcndays = source->cal->ndays;
  // A beg of 0 is raised to 1 here, so element 0 is not read as a period.
  const int beg = first_valid(source), end = source->end;
  Range r;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    // Periods before t are already written at this point, but the target's range is still the 0/0
    // set by the caller, so after the failure the target reads as empty.
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(maploc, 50, 103, 0, fn);
      return -1;
    }
    // A period wholly outside the source's range is written as missing without telling the range
    // tracker. That differs from a period that overlaps the range but holds zeros only, which goes
    // through r.missing below.
    if (l < beg || f > end) {
      dst[t] = miss;
      continue;
    }
    bool have = false;
    T best = miss;
    // The span is cut to the source's range. A period mapped to 10..14 with valid data in 12..40
    // is scanned over 12..14.
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int s = lo; s <= hi; ++s) {
      const T v = src[s];
      // Zero counts as no value for both element types, even though the integer series gets -99 as
      // its missing value in the target.
      if (v == T(0)) continue;
      // The comparison is strict, so a later value of equal magnitude does not replace the earlier
      // one, and the sign is kept. For -5, 3, 5 the maximum stored is -5 and the minimum is 3.
      if (!have || (want_max ? magnitude(v) > magnitude(best) : magnitude(v) < magnitude(best))) {
        best = v;
        have = true;
      }
    }
    dst[t] = have ? best : miss;
    if (have) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  // The tracker has to be finished before its beg and end are copied to the target.
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  // The loop starts at period 1, so element 0 gets its missing value separately.
  dst[0] = miss;
  return 0;
}

// Shared body of the max and min translations: it settles the element type, verifies both series
// against it and runs the matching instance of extreme_loop. Source and target must have the same
// element type and subtype.
int extreme(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag, bool want_max,
            const ExtremeLocs& loc, const char* fn) {
  if (null_pair(source, target, loc.type, fn)) return -1;
  // The range is reset before the remaining checks, so every later error return leaves the target
  // with the empty range 0/0.
  target->beg = target->end = 0;
  const int st = source->subtype;
  // Subtype 17 is taken as a float price whatever the element type; a
  // non-float series of that subtype then fails the verification.
  int at;
  if (st == 17 || (source->arrtype == KEVR_ELEM_FLOAT && st == 1)) at = KEVR_ELEM_FLOAT;
  else if (source->arrtype == KEVR_ELEM_INT && st == 6) at = KEVR_ELEM_INT;
  else {
    kevr_errprintf(loc.type, 1325, 101, 0, source->arrtype, st, fn);
    return -1;
  }
  // A series' own maxarr and caltype are passed for comparison, so the requirement made here is on
  // element type and subtype, together with the bounds check_ts adds itself.
  if (!check_ts(target, at, st, target->maxarr, target->caltype, loc.vtarget, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, loc.vsource, fn)) return -1;
  if (at == KEVR_ELEM_FLOAT)
    return extreme_loop<float>(source, target, want_max, 0.0f, par_flag, loc.map, fn);
  // The missing value follows the element type: -99 for integers, 0.0 for floats.
  return extreme_loop<int32_t>(source, target, want_max, -99, par_flag, loc.map, fn);
}

}  // namespace

int kevr_trans_max(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  return extreme(source, target, par_flag, true, {4412, 4413, 4414, 4415}, "kevr_trans_max");
}

int kevr_trans_min(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  return extreme(source, target, par_flag, false, {4416, 4417, 4418, 4419}, "kevr_trans_min");
}

// ---- Extremes by element comparison ----------------------------------------------------

namespace {

// Report locations and labels that differ between the two generic translations. `mapclass` goes to
// get_map and to the report of a bad map entry; `cmpmsg` is the message number used when a
// comparison fails.
struct GenLocs {
  int store, vtarget, vsource, par, clear, map, mapclass, alloc, prep, misssrc, missacc, cmp,
      cmpmsg;
  const char* storelabel;
  const char* parlabel;
  const char* alloclabel;
};

// Works on raw element bytes, so it handles whatever types the library's helper calls accept. Each
// source element is prepared, tested for missing and compared with the best prepared element so
// far. The target receives the prepared bytes when store_flag is 1 and the source bytes when it is
// 0.
int extreme_gen(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag, int store_flag,
                int mode, int digits, double tolerance, bool want_max, const GenLocs& loc,
                const char* fn) {
  if (store_flag != 0 && store_flag != 1) {
    kevr_errprintf(loc.store, 1722, 101, 0, store_flag, loc.storelabel, 0, 1);
    return -1;
  }
  if (null_pair(source, target, loc.vtarget, fn)) return -1;
  const int at = source->arrtype, st = source->subtype;
  if (!check_ts(target, at, st, target->maxarr, target->caltype, loc.vtarget, fn)) return -1;
  if (!check_ts(source, target->arrtype, target->subtype, source->maxarr, source->caltype,
                loc.vsource, fn))
    return -1;
  // The scratch elements and the copies are of the target's element size.
  if (source->size != target->size) {
    kevr_errprintf(loc.vsource, 1264, 101, 0, fn);
    return -1;
  }
  if (par_flag < 0 || par_flag > 3) {
    kevr_errprintf(loc.par, 1722, 101, 0, par_flag, loc.parlabel, 0, 3);
    return -1;
  }
  // Clearing must come before the loop and before the return for an empty source. The loop never
  // writes a missing value itself: periods without a usable element keep what the clearing left,
  // and element 0 serves as the pattern for "nothing found yet".
  if (kevr_util_clear_ts(target, KEVR_CLEAR_ALL) != 0) {
    kevr_errprintf(loc.clear, 51, 101, 0, "kevr_util_clear_ts", fn);
    return -1;
  }
  if (empty_series(source)) return 0;
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, loc.map, fn, &ndays, loc.mapclass);
  if (map == nullptr) return -1;
  const size_t size = size_t(target->size);
  // One block holds both work elements: `prep` is the first, `acc` starts one element size later.
  // A single free therefore releases both.
  auto* scratch = static_cast<unsigned char*>(std::malloc(2 * size));
  if (scratch == nullptr) {
    kevr_errprintf(loc.alloc, 70, 101, 0, loc.alloclabel, fn);
    return -1;
  }
  unsigned char* prep = scratch;
  unsigned char* acc = scratch + size;
  const auto* src = static_cast<unsigned char*>(source->arr);
  auto* dst = static_cast<unsigned char*>(target->arr);
  const int srcndays = source->cal->ndays;
  const int beg = first_valid(source), end = source->end;
  Range r;
  int rc = 0;
  for (int t = 1; t <= ndays && rc == 0; ++t) {
    // Each period starts again from element 0, which the loop never overwrites because t begins at
    // 1.
    std::memcpy(acc, dst, size);
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(loc.map, 50, loc.mapclass, 0, fn);
      rc = -1;
      // From here on errors leave the loop instead of returning, so that the scratch block is
      // freed below.
      break;
    }
    if (l < beg || f > end) continue;
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int s = lo; s <= hi; ++s) {
      const unsigned char* elem = src + size_t(s) * size;
      if (kevr_util_pre_elem(prep, elem, at, st) != 0) {
        kevr_errprintf(loc.prep, 50, 103, 0, fn);
        rc = -1;
        break;
      }
      // Three outcomes are told apart: negative is a failure, 1 is a missing element to skip, and
      // anything else goes on to the comparison.
      const int pm = kevr_util_is_missing(prep, at, st);
      if (pm < 0) {
        kevr_errprintf(loc.misssrc, 50, 103, 0, fn);
        rc = -1;
        break;
      }
      if (pm == 1) continue;
      const int am = kevr_util_is_missing(acc, at, st);
      if (am < 0) {
        kevr_errprintf(loc.missacc, 50, 103, 0, fn);
        rc = -1;
        break;
      }
      // While the accumulator is still missing, the first usable element is taken without a
      // comparison.
      bool take = am == 1;
      if (!take) {
        int code = -1;
        const int c = kevr_util_compare(prep, acc, at, st, &code, mode, digits, tolerance);
        if (c == -5) {
          kevr_errprintf(loc.cmp, loc.cmpmsg, 103, 0, fn);
          rc = -1;
          break;
        }
        // Codes 1 and 2 replace the held element for a maximum, -1 and -2 for a minimum. With any
        // other code except -5 the earlier element stays.
        take = want_max ? (c == 1 || c == 2) : (c == -1 || c == -2);
      }
      if (take) {
        // The accumulator keeps the prepared form whatever store_flag says, so prepared elements
        // are compared with prepared ones. The target element is written at once and overwritten
        // if a better one follows.
        std::memcpy(acc, prep, size);
        std::memcpy(dst + size_t(t) * size, store_flag == 1 ? prep : elem, size);
      }
    }
    // A break in the element loop leaves just that loop; this one ends the period loop before the
    // failed period reaches the range tracker.
    if (rc != 0) break;
    // Bytes equal to element 0 mean that the accumulator still has its starting content, so the
    // period is recorded as missing.
    if (std::memcmp(acc, dst, size) != 0) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  std::free(scratch);
  // On failure the target's range is not set from the tracker, although some of its elements may
  // already be written.
  if (rc != 0) return rc;
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  return 0;
}

}  // namespace

// The comparison settings `mode`, `digits` and `tolerance` are handed unchanged to the library's
// comparison; store_flag and par_flag are range-checked in extreme_gen.
int kevr_trans_max_gen(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag,
                       int store_flag, int mode, int digits, double tolerance) {
  static const GenLocs loc{4880, 4881, 4882, 4883, 4884, 4485, 103, 4886, 4887, 4888, 4889, 4890,
                           1278, "kevr_trans_max_gen store_flag", "kevr_trans_max_gen par_flag",
                           "proc_src and prc_trg"};
  return extreme_gen(source, target, par_flag, store_flag, mode, digits, tolerance, true, loc,
                     "kevr_trans_max_gen");
}

// Besides the direction, this differs from the maximum in its reports: map failures use class 101
// instead of 103, and a failed comparison uses message 50 instead of 1278. Locations 4417 to 4419
// also occur in kevr_trans_min, so the function name in the report tells the two apart.
int kevr_trans_min_gen(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag,
                       int store_flag, int mode, int digits, double tolerance) {
  static const GenLocs loc{4876, 4417, 4418, 4870, 4871, 4419, 101, 4877, 4874, 4873, 4875, 4872,
                           50, "kevr_trans_min_gen store_flag", "kevr_trans_min_gen par_flag",
                           "proc_src and proc_trg"};
  return extreme_gen(source, target, par_flag, store_flag, mode, digits, tolerance, false, loc,
                     "kevr_trans_min_gen");
}

// ---- Portfolio records -------------------------------------------------------------------

namespace {

// Element type of a portfolio series (records KEVR_STK_PORT).
constexpr int kPortType = 56;

// The choice decides more than the copied field: it also sets the target's element type, the map
// direction and whether the first or last source period is read.
enum class PortField { ASSIGN, STAT, RECORD };

int port_frame(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag, PortField field,
               int vtarget, int vsource, int maploc, const char* fn) {
  if (null_pair(source, target, vtarget, fn)) return -1;
  target->beg = target->end = 0;
  bool ok;
  switch (field) {
    case PortField::ASSIGN:
      ok = check_ts(target, KEVR_ELEM_INT, 28, target->maxarr, target->caltype, vtarget, fn);
      break;
    case PortField::STAT:
      ok = check_ts(target, KEVR_ELEM_DOUBLE, 29, target->maxarr, target->caltype, vtarget, fn);
      break;
    default:
      // A record target may have any subtype, since its own is passed. check_ts has a fixed size
      // just for float, integer and double elements, so the record size is compared here.
      ok = check_ts(target, kPortType, target->subtype, target->maxarr, target->caltype,
                    vtarget, fn);
      if (ok && target->size != KEVR_STK_PORT_SIZE) {
        kevr_errprintf(vtarget, 1264, 101, 0, fn);
        ok = false;
      }
      break;
  }
  if (!ok) return -1;
  if (!check_ts(source, kPortType, source->subtype, source->maxarr, source->caltype,
                vsource, fn))
    return -1;
  if (source->size != KEVR_STK_PORT_SIZE) {
    kevr_errprintf(vsource, 1264, 101, 0, fn);
    return -1;
  }
  // This changes the caller's series, so it waits until both series have passed verification.
  if (field == PortField::RECORD) target->subtype = source->subtype;
  const auto* src = static_cast<const KEVR_STK_PORT*>(source->arr);
  // Three typed views of the same target array; `field` decides which one the two lambdas below
  // write through.
  auto* iv = static_cast<int32_t*>(target->arr);
  auto* dv = static_cast<double*>(target->arr);
  auto* rv = static_cast<KEVR_STK_PORT*>(target->arr);
  const KEVR_STK_PORT none{0, 0, 0.0};
  auto put_missing = [&](int t) {
    switch (field) {
      case PortField::ASSIGN: iv[t] = 0; break;
      case PortField::STAT: dv[t] = 0.0; break;
      default: rv[t] = none; break;
    }
  };
  // Copies source record s into period t; false when the value is missing.
  auto put = [&](int t, int s) {
    const KEVR_STK_PORT& p = src[s];
    switch (field) {
      case PortField::ASSIGN: iv[t] = p.port_assign; return p.port_assign != 0;
      case PortField::STAT: dv[t] = p.port_stat; return p.port_stat != 0.0;
      // A record is missing when both fields are zero. With port_assign 0 and port_stat 1.5 the
      // record and the statistic are valid, while the assignment is missing.
      default: rv[t] = p; return !(p.port_stat == 0.0 && p.port_assign == 0);
    }
  };
  if (empty_series(source)) {
    for (int t = 0; t <= target->cal->ndays; ++t) put_missing(t);
    return 0;
  }
  const int dirflag = field == PortField::ASSIGN ? 1 : -1;
  // Assignments and whole records come from the first source period of the span, statistics from
  // the last. For a span of 3..5 the first two read period 3 and the statistic reads period 5.
  const bool use_first = field != PortField::STAT;
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, dirflag, maploc, fn, &ndays);
  if (map == nullptr) return -1;
  const int srcndays = source->cal->ndays;
  const int beg = first_valid(source), end = source->end;
  Range r;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(maploc, 50, 103, 0, fn);
      return -1;
    }
    const int s = use_first ? f : l;
    // The one chosen period decides alone. With valid data from period 4 and a span of 3..5, an
    // assignment is missing because period 3 lies outside the range.
    if (s < beg || s > end) {
      put_missing(t);
      continue;
    }
    // The element is written in either case; the result just steers the range tracker.
    if (put(t, s)) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  put_missing(0);
  return 0;
}

}  // namespace

int kevr_trans_port(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  return port_frame(source, target, par_flag, PortField::ASSIGN, 4465, 4466, 4467,
                    "kevr_trans_port");
}

int kevr_trans_stat(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  return port_frame(source, target, par_flag, PortField::STAT, 4468, 4469, 4470, "kevr_trans_stat");
}

// The target's subtype is overwritten with the source's on this path.
int kevr_trans_portstat(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  return port_frame(source, target, par_flag, PortField::RECORD, 4471, 4472, 4473,
                    "kevr_trans_portstat");
}

// ---- Spreads -----------------------------------------------------------------------------

int kevr_trans_spread(KEVR_TIMESERIES* price, KEVR_TIMESERIES* high, KEVR_TIMESERIES* low,
                      KEVR_TIMESERIES* target, int par_flag) {
  // For each target period the result is high minus low at the last source period of the span,
  // provided that the price there is negative. The price supplies the map, the range and this
  // condition, but not the stored number.
  static const char* const fn = "kevr_trans_spread";
  if (null_pair(price, target, 4495, fn)) return -1;
  target->beg = target->end = 0;
  const int st = price->subtype;
  if (price->arrtype != KEVR_ELEM_FLOAT || (st != 1 && st != 17)) {
    kevr_errprintf(4495, 1325, 101, 0, price->arrtype, st, fn);
    return -1;
  }
  if (!check_ts(target, KEVR_ELEM_FLOAT, st, target->maxarr, target->caltype, 4496, fn)) return -1;
  if (!check_ts(price, KEVR_ELEM_FLOAT, st, price->maxarr, price->caltype, 4497, fn)) return -1;
  // The quotes are read at the price's periods: they hold at least as many.
  if (!check_ts(high, KEVR_ELEM_FLOAT, st, price->maxarr, price->caltype, 4498, fn)) return -1;
  // null_pair above covers the price and the target; null quote series are caught by check_ts.
  if (!check_ts(low, KEVR_ELEM_FLOAT, st, price->maxarr, price->caltype, 4499, fn)) return -1;
  auto* dst = static_cast<float*>(target->arr);
  if (empty_series(price)) {
    std::fill_n(dst, target->cal->ndays + 1, 0.0f);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(price, target, -1, 4500, fn, &ndays);
  if (map == nullptr) return -1;
  const auto* p = static_cast<const float*>(price->arr);
  const auto* h = static_cast<const float*>(high->arr);
  const auto* lw = static_cast<const float*>(low->arr);
  const int srcndays = price->cal->ndays;
  const int beg = first_valid(price), end = price->end;
  Range r;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(4500, 50, 103, 0, fn);
      return -1;
    }
    // Just the last period of the span is read, so it alone is tested. With prices up to period
    // 20, a span of 18..22 gives 0.0.
    if (l < beg || l > end) {
      dst[t] = 0.0f;
      continue;
    }
    // A price of -10.25 with quotes 10.5 and 10.0 gives 0.5, while a price of 10.25 gives 0.0.
    // Equal quotes also give 0.0 and are then recorded as missing.
    const float v = p[l] < 0.0f && h[l] > 0.0f && lw[l] > 0.0f ? h[l] - lw[l] : 0.0f;
    dst[t] = v;
    if (v != 0.0f) r.valid(t, t);
    else r.missing(t, t, par_flag);
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  dst[0] = 0.0f;
  return 0;
}
