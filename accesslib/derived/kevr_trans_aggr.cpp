// Translations that combine the source values of a target period: compounded
// returns, totals, averages and medians; index levels and cumulative returns
// from returns; betas against a market series.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_link.h"
#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_trans.h"

using namespace kevr_trans_detail;

namespace {

// The length of the run that starts at target period t: the following target
// periods with the same first source period. false for a failed map entry.
bool run_length(const KEVR_CAL_MAP* map, int t, int ndays, int srcndays, int first, int* n) {
  int len = 1;
  while (t + len <= ndays) {
    int f, l;
    if (!span(map, t + len, srcndays, &f, &l)) return false;
    if (f != first) break;
    ++len;
  }
  *n = len;
  return true;
}

// A value of a target series in one of the three numeric element types; any
// element type other than float and double is written as a 32-bit integer.
struct NumTarget {
  unsigned char* arr;
  int type;  // KEVR_ELEM_FLOAT, KEVR_ELEM_DOUBLE or KEVR_ELEM_INT
  void put(int t, double v) const {
    switch (type) {
      case KEVR_ELEM_FLOAT: reinterpret_cast<float*>(arr)[t] = float(v); break;
      case KEVR_ELEM_DOUBLE: reinterpret_cast<double*>(arr)[t] = v; break;
      default: reinterpret_cast<int32_t*>(arr)[t] = sat_int(v); break;
    }
  }
  // Truncation toward zero, held inside the 32-bit range (NaN gives -99).
  static int32_t sat_int(double v) {
    if (std::isnan(v)) return -99;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
  }
};

// The value of a numeric source element as a double.
inline double num_at(const void* arr, int type, int s) {
  switch (type) {
    case KEVR_ELEM_FLOAT: return static_cast<const float*>(arr)[s];
    case KEVR_ELEM_DOUBLE: return static_cast<const double*>(arr)[s];
    default: return static_cast<const int32_t*>(arr)[s];
  }
}

// A source value compared with the missing value in the source's own type.
inline bool num_missing(const void* arr, int type, int s, double miss) {
  switch (type) {
    case KEVR_ELEM_FLOAT: return static_cast<const float*>(arr)[s] == float(miss);
    case KEVR_ELEM_DOUBLE: return static_cast<const double*>(arr)[s] == miss;
    default: return static_cast<const int32_t*>(arr)[s] == int32_t(miss);
  }
}

}  // namespace

// ---- Compounded returns ---------------------------------------------------------------

namespace {

// The product of 1 + r over the valid returns (r >= -1) of a month, formed in
// double in period order, and how many there were. The order of the
// multiplications is part of the result.
struct Compound {
  double p = 1.0;
  int count = 0;
};

// Carries `c` on over src[lo..hi].
inline void compound(const float* src, int lo, int hi, Compound* c) {
  double p = c->p;
  int count = c->count;
  for (int s = lo; s <= hi; ++s) {
    const float ret = src[s];
    if (ret >= -1.0f) {
      p *= 1.0 + double(ret);
      ++count;
    }
  }
  c->p = p;
  c->count = count;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KEVR_COMPOUND_AVX2 1
typedef double v4d __attribute__((vector_size(32)));
typedef long long v4l __attribute__((vector_size(32)));

// Four months compounded side by side, one in each lane of a vector of
// doubles: each multiplication waits only for the one before it in its own
// month, so the four chains run at once, in a quarter of the instructions.
// Each month is still formed in period order exactly as compound() forms it:
// a missing return multiplies its lane by exactly 1.0, which changes no bit.
// The longer months finish alone. Called only when the processor has AVX2.
__attribute__((target("avx2"))) void compound4(const float* src, const int* lo, const int* hi, Compound* out) {
  int n = hi[0] - lo[0] + 1;
  for (int j = 1; j < 4; ++j) n = std::min(n, hi[j] - lo[j] + 1);
  const float *s0 = src + lo[0], *s1 = src + lo[1], *s2 = src + lo[2], *s3 = src + lo[3];
  const v4d one = {1.0, 1.0, 1.0, 1.0}, floor = {-1.0, -1.0, -1.0, -1.0};
  v4d p = one;
  v4l invalid = {0, 0, 0, 0};
  for (int k = 0; k < n; ++k) {
    const v4d r = {double(s0[k]), double(s1[k]), double(s2[k]), double(s3[k])};
    const v4l valid = r >= floor;  // all bits set where the return counts
    p *= valid ? one + r : one;
    invalid += ~valid & 1;
  }
  for (int j = 0; j < 4; ++j) {
    out[j] = {p[j], n - int(invalid[j])};
    compound(src, lo[j] + n, hi[j], &out[j]);
  }
}

bool have_avx2() {
  static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return yes;
}
#endif

}  // namespace

int kevr_trans_comp_returns(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  static const char* const fn = "kevr_trans_comp_returns";
  if (null_pair(source, target, 4401, fn)) return -1;
  target->beg = target->end = 0;
  if (!check_ts(target, KEVR_ELEM_FLOAT, 2, target->maxarr, target->caltype, 4401, fn)) return -1;
  if (!check_ts(source, KEVR_ELEM_FLOAT, 2, source->maxarr, source->caltype, 4402, fn)) return -1;
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, 1, 4403, fn, &ndays);
  if (map == nullptr) return -1;
  const auto* src = static_cast<const float*>(source->arr);
  auto* dst = static_cast<float*>(target->arr);
  const int srcndays = source->cal->ndays;
  const int beg = source->beg, end = source->end;
  Range r;
  // A month of several source periods within the series: its range of them.
  auto several = [&](int f, int l, int* lo, int* hi) {
    if (beg <= 0 || end <= 0 || l < beg || f > end || f == l) return false;
    *lo = std::max(f, beg);
    *hi = std::min(l, end);
    return true;
  };
  auto store = [&](int t, const Compound& c) {
    const float v = c.count > 0 ? float(c.p - 1.0) : -99.0f;
    dst[t] = v;
    if (v == -99.0f) r.missing(t, t, par_flag);
    else r.valid(t, t);
  };
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(4403, 50, 103, 0, fn);
      return -1;
    }
    if (beg <= 0 || end <= 0 || l < beg || f > end) {
      dst[t] = -88.0f;
      continue;
    }
    if (f == l) {
      int n = 1;
      if (!run_length(map, t, ndays, srcndays, f, &n)) {
        kevr_errprintf(4403, 50, 103, 0, fn);
        return -1;
      }
      const float ret = src[f];
      float v = ret;
      if (ret >= -1.0f && n > 1) v = float(std::pow(1.0 + double(ret), 1.0 / n) - 1.0);
      for (int k = 0; k < n; ++k) dst[t + k] = v;
      if (v < -1.0f) r.missing(t, t + n - 1, par_flag);
      else r.valid(t, t + n - 1);
      t += n - 1;
      continue;
    }
    // This month and up to three next ones that also span several periods of
    // the series: four of them are compounded side by side where the
    // processor has the vectors for it, fewer one after another.
    constexpr int kLanes = 4;
    int lo[kLanes], hi[kLanes];
    lo[0] = std::max(f, beg);
    hi[0] = std::min(l, end);
    int lanes = 1;
    for (int f1, l1; lanes < kLanes && t + lanes <= ndays && span(map, t + lanes, srcndays, &f1, &l1) &&
                     several(f1, l1, &lo[lanes], &hi[lanes]);)
      ++lanes;
    Compound c[kLanes];
#ifdef KEVR_COMPOUND_AVX2
    if (lanes == kLanes && have_avx2()) {
      compound4(src, lo, hi, c);
    } else
#endif
    {
      for (int j = 0; j < lanes; ++j) compound(src, lo[j], hi[j], &c[j]);
    }
    for (int j = 0; j < lanes; ++j) store(t + j, c[j]);
    t += lanes - 1;
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  dst[0] = -88.0f;
  return 0;
}

// ---- Totals ------------------------------------------------------------------------

int kevr_trans_total(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  static const char* const fn = "kevr_trans_total";
  if (null_pair(source, target, 4424, fn)) return -1;
  target->beg = target->end = 0;
  const int at = source->arrtype, st = source->subtype;
  double miss;
  if (at == KEVR_ELEM_FLOAT && st == 1) miss = 0.0;
  else if (at == KEVR_ELEM_INT && (st == 6 || st == 7 || st == 16)) miss = -99.0;
  else {
    kevr_errprintf(4424, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, target->arrtype, target->subtype, target->maxarr, target->caltype, 4425, fn))
    return -1;
  const int ttype = target->arrtype == KEVR_ELEM_FLOAT || target->arrtype == KEVR_ELEM_DOUBLE
                        ? target->arrtype
                        : KEVR_ELEM_INT;
  // Every other element type is written as a 32-bit integer: it needs room for one.
  if (ttype == KEVR_ELEM_INT && target->size != 4) {
    kevr_errprintf(4425, 1264, 101, 0, fn);
    return -1;
  }
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4426, fn)) return -1;
  const NumTarget out{static_cast<unsigned char*>(target->arr), ttype};
  if (empty_series(source)) {
    for (int t = 0; t <= target->cal->ndays; ++t) out.put(t, miss);
    return 0;
  }
  out.put(0, miss);
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, 1, 4427, fn, &ndays);
  if (map == nullptr) return -1;
  const void* src = source->arr;
  const int* tcal = target->cal->caldt;
  const int srcndays = source->cal->ndays;
  const int beg = first_valid(source), end = source->end;
  Range r;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(4427, 50, 103, 0, fn);
      return -1;
    }
    if (l < beg || f > end) continue;  // left as it was
    if (f == l) {
      int n = 1;
      if (!run_length(map, t, ndays, srcndays, f, &n)) {
        kevr_errprintf(4427, 50, 103, 0, fn);
        return -1;
      }
      const double v = num_at(src, at, f);
      const bool missing = num_missing(src, at, f, miss);
      double share = v;
      if (!missing && n > 1) share = v / n + (ttype == KEVR_ELEM_INT ? 0.5 : 0.0);
      for (int k = 0; k < n; ++k) out.put(t + k, share);
      if (missing) r.missing(t, t + n - 1, par_flag);
      else r.valid(t, t + n - 1);
      t += n - 1;
      continue;
    }
    double sum = 0.0;
    int count = 0;
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int s = lo; s <= hi; ++s) {
      if (num_missing(src, at, s, miss)) continue;
      sum += std::fabs(num_at(src, at, s));
      ++count;
    }
    if (count == 0) {
      out.put(t, miss);
      r.missing(t, t, par_flag);
      continue;
    }
    if (ttype == KEVR_ELEM_INT) {
      int32_t v;
      if (sum > 2147483648.0) {
        v = -99;
        std::fprintf(stderr, "warning: total %lf on %d too big for int field, loading %d\n", sum,
                     tcal[t], v);
      } else if (sum == 2147483648.0) {
        v = INT32_MAX;
      } else {
        v = int32_t(sum);
      }
      reinterpret_cast<int32_t*>(out.arr)[t] = v;
    } else {
      out.put(t, sum);
    }
    r.valid(t, t);
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  return 0;
}

// ---- Averages and medians ---------------------------------------------------------------

namespace {

// Element type, subtype and missing value of the average and the median.
bool mean_type(const KEVR_TIMESERIES* source, bool allow_double, double* miss) {
  const int at = source->arrtype, st = source->subtype;
  if (at == KEVR_ELEM_FLOAT && (st == 1 || st == 17)) *miss = 0.0;
  else if (at == KEVR_ELEM_INT && (st == 6 || st == 16)) *miss = -99.0;
  else if (allow_double && at == KEVR_ELEM_DOUBLE && st == 4) *miss = -99.0;
  else return false;
  return true;
}

}  // namespace

int kevr_trans_average(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  static const char* const fn = "kevr_trans_average";
  if (null_pair(source, target, 4420, fn)) return -1;
  target->beg = target->end = 0;
  double miss;
  const int at = source->arrtype, st = source->subtype;
  if (!mean_type(source, true, &miss)) {
    kevr_errprintf(4420, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 4421, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4422, fn)) return -1;
  const NumTarget out{static_cast<unsigned char*>(target->arr), at};
  if (empty_series(source)) {
    for (int t = 0; t <= target->cal->ndays; ++t) out.put(t, miss);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, 4423, fn, &ndays);
  if (map == nullptr) return -1;
  const void* src = source->arr;
  const int srcndays = source->cal->ndays;
  const int beg = first_valid(source), end = source->end;
  Range r;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(4423, 50, 103, 0, fn);
      return -1;
    }
    if (l < beg || f > end) {
      out.put(t, miss);
      continue;
    }
    double sum = 0.0;
    int count = 0;
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int s = lo; s <= hi; ++s) {
      if (num_missing(src, at, s, miss)) continue;
      sum += std::fabs(num_at(src, at, s));
      ++count;
    }
    if (count == 0) {
      out.put(t, miss);
      r.missing(t, t, par_flag);
      continue;
    }
    if (at == KEVR_ELEM_INT) out.put(t, (sum + 0.5) / count);
    else out.put(t, sum / count);
    r.valid(t, t);
  }
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  out.put(0, miss);
  return 0;
}

namespace {

// Ascending order of the collected values. The exchange sort of the
// definition gives the same order as any sort when no value is NaN; with a NaN
// (which compares with nothing) the exchange sort itself keeps the result
// reproducible.
template <class T>
void sort_values(T* v, int k) {
  bool nan = false;
  if constexpr (std::is_floating_point_v<T>) {
    for (int i = 0; i < k && !nan; ++i) nan = std::isnan(v[i]);
  }
  if (!nan) {
    std::sort(v, v + k);
    return;
  }
  for (int n = k; n >= 2; --n)
    for (int m = 1; m <= n - 1; ++m)
      if (v[m] < v[m - 1]) std::swap(v[m], v[m - 1]);
}

}  // namespace

int kevr_trans_median(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag) {
  static const char* const fn = "kevr_trans_median";
  if (null_pair(source, target, 4428, fn)) return -1;
  target->beg = target->end = 0;
  double miss;
  const int at = source->arrtype, st = source->subtype;
  if (!mean_type(source, false, &miss)) {
    kevr_errprintf(4428, 1325, 101, 0, at, st, fn);
    return -1;
  }
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 4429, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 4430, fn)) return -1;
  const NumTarget out{static_cast<unsigned char*>(target->arr), at};
  if (empty_series(source)) {
    for (int t = 0; t <= target->cal->ndays; ++t) out.put(t, miss);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, 4431, fn, &ndays);
  if (map == nullptr) return -1;
  // One sort buffer for the whole call: no period holds more source values
  // than the source has elements.
  const bool isint = at == KEVR_ELEM_INT;
  void* buf = std::malloc(size_t(source->maxarr) * 4);
  if (buf == nullptr) {
    kevr_errprintf(4432, 70, 103, 0, "sort_price_array", fn);
    return -1;
  }
  auto* ibuf = static_cast<int32_t*>(buf);
  auto* fbuf = static_cast<float*>(buf);
  const int srcndays = source->cal->ndays;
  const int beg = first_valid(source), end = source->end;
  Range r;
  int rc = 0;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(4431, 50, 103, 0, fn);
      rc = -1;
      break;
    }
    if (l < beg || f > end) {
      out.put(t, miss);
      continue;
    }
    int k = 0;
    const int lo = std::max(f, beg), hi = std::min(l, end);
    for (int s = lo; s <= hi; ++s) {
      if (num_missing(source->arr, at, s, miss)) continue;
      if (isint) {
        const int32_t v = static_cast<const int32_t*>(source->arr)[s];
        ibuf[k++] = v == INT32_MIN ? INT32_MAX : std::abs(v);
      } else {
        fbuf[k++] = std::fabs(static_cast<const float*>(source->arr)[s]);
      }
    }
    if (k == 0) {
      out.put(t, miss);
      r.missing(t, t, par_flag);
      continue;
    }
    const int mid = k / 2 + k % 2;
    if (isint) {
      sort_values(ibuf, k);
      int32_t v;
      if (k % 2 == 1) {
        v = ibuf[mid - 1];
      } else {
        // The mean of the two middle values, a half rounded to the even neighbour.
        const int64_t s = int64_t(ibuf[mid - 1]) + ibuf[mid];
        const int64_t w = int64_t(double(s) / 2.0);
        v = int32_t(s % 2 != 0 && w % 2 != 0 ? w + 1 : w);
      }
      static_cast<int32_t*>(target->arr)[t] = v;
    } else {
      sort_values(fbuf, k);
      float v;
      if (k % 2 == 1) {
        v = fbuf[mid - 1];
      } else {
        const float s = fbuf[mid - 1] + fbuf[mid];
        v = float(double(s) / 2.0);
      }
      static_cast<float*>(target->arr)[t] = v;
    }
    r.valid(t, t);
  }
  std::free(buf);
  if (rc != 0) return rc;
  r.finish();
  target->beg = r.beg;
  target->end = r.end;
  out.put(0, miss);
  return 0;
}

// ---- Index levels --------------------------------------------------------------------

int kevr_trans_level(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int basedate, float base) {
  static const char* const fn = "kevr_trans_level";
  if (null_pair(source, target, 4444, fn)) return -1;
  if (base <= 0.0f) {  // a NaN base counts as positive
    if (!empty_series(source)) {
      kevr_errprintf(4443, 1329, 101, 0, double(base), fn);
      return -1;
    }
    if (!check_ts(target, target->arrtype, target->subtype, target->maxarr, target->caltype, 4445,
                  fn))
      return -1;
    // The missing value of the element type: 0.0 for floats and doubles, -99
    // for integers, zero bytes (an empty text) for the others.
    const int n = target->cal->ndays;
    auto* bytes = static_cast<unsigned char*>(target->arr);
    switch (target->arrtype) {
      case KEVR_ELEM_FLOAT: std::fill_n(static_cast<float*>(target->arr), n + 1, 0.0f); break;
      case KEVR_ELEM_DOUBLE: std::fill_n(static_cast<double*>(target->arr), n + 1, 0.0); break;
      case KEVR_ELEM_INT: std::fill_n(static_cast<int32_t*>(target->arr), n + 1, -99); break;
      default: std::memset(bytes, 0, size_t(n + 1) * size_t(target->size)); break;
    }
    target->beg = target->end = 0;
    return 0;
  }
  const int srcsub = source->subtype == 18 ? 18 : 2;
  if (!check_ts(source, KEVR_ELEM_FLOAT, srcsub, target->maxarr, target->caltype, 4444, fn))
    return -1;
  if (!check_ts(target, KEVR_ELEM_FLOAT, target == source ? 2 : 3, source->maxarr,
                source->caltype, 4445, fn))
    return -1;
  if (source->cal != target->cal) {
    kevr_errprintf(4446, 1326, 101, 0, "Source", "Target", fn);
    return -1;
  }
  int idx = kevr_cal_search(source->cal, KEVR_CAL_ARR_DATE, &basedate, KEVR_SEARCH_NEXT, 0);
  if (idx == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (idx < 0) {
    kevr_errprintf(4447, 1327, 101, 0, basedate, fn);
    return -1;
  }
  const int beg = source->beg, end = source->end;
  auto* lvl = static_cast<float*>(target->arr);
  if (empty_series(source)) {
    std::fill_n(lvl, target->cal->ndays + 1, 0.0f);
    target->beg = target->end = 0;
    target->subtype = 3;
    return 0;
  }
  const float* ret = static_cast<const float*>(source->arr);
  if (idx < beg) idx = beg - 1;
  if (idx > end) idx = end + 1;
  // The period after the range lies inside the series: ndays and end are
  // below maxarr, and idx is at most ndays.
  const auto missing = [](float r) { return r < -1.0f || std::isnan(r); };
  // The return at idx, read before level(idx) is written (in place). The
  // period after the range holds no return of this series (a reused series
  // may keep an earlier one's value there): the base carries back unchanged.
  float rn = idx > end ? -99.0f : ret[idx];
  lvl[idx] = base;
  for (int i = idx + 1; i <= end; ++i) {
    const float r = ret[i];
    lvl[i] = missing(r) ? lvl[i - 1] : lvl[i - 1] * (1.0f + r);
  }
  for (int i = idx - 1; i >= beg && i >= 0; --i) {
    const float ri = ret[i];  // the return at i, read before level(i) is written
    lvl[i] = missing(rn) ? lvl[i + 1] : lvl[i + 1] / (1.0f + rn);
    rn = ri;
  }
  lvl[0] = 0.0f;
  target->beg = beg;
  target->end = end;
  target->subtype = 3;
  return 0;
}

// ---- Cumulative returns ---------------------------------------------------------------

int kevr_trans_cumret(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int basedate) {
  static const char* const fn = "kevr_trans_cumret";
  if (null_pair(source, target, 4449, fn)) return -1;
  if (source->subtype == 3) {
    // A level source: its levels would be copied into a target of another
    // subtype, which the copy refuses; the translation is not offered.
    if (!check_ts(source, KEVR_ELEM_FLOAT, 3, source->maxarr, source->caltype, 4457, fn)) return -1;
    if (!check_ts(target, KEVR_ELEM_FLOAT, 2, target->maxarr, target->caltype, 4458, fn)) return -1;
    kevr_errprintf(4459, 50, 103, 0, fn);
    return -1;
  }
  if (!check_ts(source, KEVR_ELEM_FLOAT, 2, source->maxarr, source->caltype, 4449, fn)) return -1;
  if (!check_ts(target, KEVR_ELEM_FLOAT, 27, target->maxarr, target->caltype, 4450, fn)) return -1;
  auto* dst = static_cast<float*>(target->arr);
  if (empty_series(source)) {
    std::fill_n(dst, target->cal->ndays + 1, -88.0f);
    target->beg = target->end = 0;
    return 0;
  }
  KEVR_TIMESERIES* rets = nullptr;
  KEVR_TIMESERIES* lvls = nullptr;
  int rc = -1;
  auto done = [&](int result) {
    if (rets != nullptr && kevr_obj_free_ts(&rets, 0) != 0) {
      kevr_errprintf(4456, 50, 103, 0, fn);
      result = -1;
    }
    if (lvls != nullptr && kevr_obj_free_ts(&lvls, 0) != 0) {
      kevr_errprintf(4464, 50, 103, 0, fn);
      result = -1;
    }
    return result;
  };
  if (kevr_obj_init_ts(&rets, target->arrtype, 2, target->maxarr, target->caltype, target->size,
                       target->cal, nullptr) != 0) {
    kevr_errprintf(4451, 50, 103, 0, fn);
    return done(-1);
  }
  if (kevr_trans_comp_returns(source, rets, 0) != 0) {
    kevr_errprintf(4452, 50, 103, 0, fn);
    return done(-1);
  }
  if (kevr_obj_init_ts(&lvls, target->arrtype, 3, target->maxarr, target->caltype, target->size,
                       target->cal, nullptr) != 0) {
    kevr_errprintf(4453, 50, 103, 0, fn);
    return done(-1);
  }
  if (kevr_trans_level(rets, lvls, basedate, 100.0f) != 0) {
    kevr_errprintf(4454, 50, 103, 0, fn);
    return done(-1);
  }
  target->subtype = 3;
  rc = kevr_trans_last(lvls, target, 0);
  target->subtype = 27;
  if (rc != 0) {
    kevr_errprintf(4455, 50, 103, 0, fn);
    return done(-1);
  }
  if (kevr_obj_free_ts(&rets, 0) != 0) {
    kevr_errprintf(4456, 50, 103, 0, fn);
    return done(-1);
  }
  int i = kevr_cal_search(lvls->cal, KEVR_CAL_ARR_DATE, &basedate, KEVR_SEARCH_NEXT, 0);
  if (i == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return done(-1);
  }
  if (i < 0) {
    kevr_errprintf(4461, 1327, 101, 0, basedate, fn);
    return done(-1);
  }
  const float* lv = static_cast<const float*>(lvls->arr);
  float a = 100.0f;
  if (i > lvls->beg && i <= lvls->end + 1) {
    for (int j = i - 1; j >= lvls->beg; --j) {
      if (lv[j] > 0.0f) {
        a = lv[j];
        break;
      }
    }
  }
  for (int t = target->beg; t >= 1 && t <= target->end; ++t) dst[t] = dst[t] / a - 1.0f;
  dst[0] = -88.0f;
  return done(0);
}

// ---- Betas -----------------------------------------------------------------------------

int kevr_trans_beta(KEVR_TIMESERIES* source, KEVR_TIMESERIES* market, KEVR_TIMESERIES* target,
                    int winbeg, int winend, float maxmiss, int mode) {
  static const char* const fn = "kevr_trans_beta";
  if (null_pair(source, target, 5282, fn)) return -1;
  if (market == nullptr) {
    kevr_errprintf(5282, 1332, 101, 0, "market", fn);
    return -1;
  }
  target->beg = target->end = 0;
  // Mode 1 has no computation of its own: refused like any other mode.
  if (mode != 0) {
    kevr_errprintf(9999, 353, 101, 0, mode, fn);
    return -1;
  }
  const int at = source->arrtype, st = source->subtype;
  if (!check_ts(target, at, st, target->maxarr, target->caltype, 5281, fn)) return -1;
  if (!check_ts(source, at, st, source->maxarr, source->caltype, 5282, fn)) return -1;
  if (!check_ts(market, at, st, market->maxarr, source->caltype, 5282, fn)) return -1;
  if (at != KEVR_ELEM_FLOAT) {
    kevr_errprintf(5282, 1325, 101, 0, at, st, fn);
    return -1;
  }
  auto* dst = static_cast<float*>(target->arr);
  if (empty_series(source) || empty_series(market)) {
    std::fill_n(dst, target->cal->ndays + 1, -99.0f);
    return 0;
  }
  int ndays = 0;
  const KEVR_CAL_MAP* map = get_map(source, target, -1, 5283, fn, &ndays);
  if (map == nullptr) return -1;
  const float* sr = static_cast<const float*>(source->arr);
  const float* mr = static_cast<const float*>(market->arr);
  const int srcndays = source->cal->ndays;
  const int sbeg = first_valid(source), send = source->end;
  const int mbeg = first_valid(market), mend = market->end;
  const int64_t width = int64_t(winend) - int64_t(winbeg) + 1;
  // Window positions outside both series count for nothing: only the part of
  // the window over either series' range is visited.
  const int64_t lo = std::min(sbeg, mbeg), hi = std::max(send, mend);
  int beg = 0, end = 0;
  for (int t = 1; t <= ndays; ++t) {
    int f, l;
    if (!span(map, t, srcndays, &f, &l)) {
      kevr_errprintf(5283, 50, 103, 0, fn);
      return -1;
    }
    if (beg == 0) {
      if (l < sbeg) continue;
      beg = t;
    }
    // A period outside the source calendar (0/0) does not extend the range.
    if (f > send || (f == 0 && l == 0)) continue;
    end = t;
    if (l > send) continue;
    int k = 0, m = 0, np = 0;
    float ssum = 0.0f, msum = 0.0f, msq = 0.0f, psum = 0.0f;
    const int64_t jlo = std::max<int64_t>(winbeg, lo - l), jhi = std::min<int64_t>(winend, hi - l);
    for (int64_t j = jlo; j <= jhi; ++j) {
      const int s = int(l + j);
      const bool okS = s >= sbeg && s <= send && sr[s] > -1.0f;
      const bool okM = s >= mbeg && s <= mend && mr[s] > -1.0f;
      if (okS) {
        ++k;
        ssum += sr[s];
      }
      if (okM) {
        ++m;
        msum += mr[s];
        msq += mr[s] * mr[s];
      }
      if (okS && okM) {
        ++np;
        psum += sr[s] * mr[s];
      }
    }
    if (width < 1 || 1.0f - float(k) / float(width) > maxmiss || k == 0 || m == 0 || np == 0) {
      dst[t] = -99.0f;
      continue;
    }
    const float fk = float(k), fm = float(m), fl = float(np);
    dst[t] = (psum / fl - (ssum / fk) * (msum / fm)) / (msq / fm - msum * msum / (fm * fm));
  }
  if (beg == 0 || end == 0 || beg > end) beg = end = 0;
  target->beg = beg;
  target->end = end;
  dst[0] = -99.0f;
  return 0;
}
