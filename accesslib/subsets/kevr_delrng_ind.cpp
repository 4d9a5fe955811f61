// Date-range deletion of an index structure: the interval [beg, end] is
// cleared from every loaded time series, and the rebalancing and list records
// lying inside it are removed. The index subset cuts twice, before its range
// and after it; a cut that starts the day after the calendar's last date
// removes no rebalancing record, since none begins after the open end.
#include <cstring>

#include "../kevr_common.h"
#include "../objects/kevr_copy.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

constexpr int kOpenEnd = 99999999;

// The ten kinds of series of an index structure, in the order they are cut.
struct IndSeries {
  KEVR_TIMESERIES** KEVR_IND_STRUCT::*ts;
  const char* name;
  int loc;
};
constexpr IndSeries kSeries[] = {
    {&KEVR_IND_STRUCT::usdcnt_ts, "usdcnt", 5237}, {&KEVR_IND_STRUCT::totcnt_ts, "totcnt", 5238},
    {&KEVR_IND_STRUCT::usdval_ts, "usdval", 5239}, {&KEVR_IND_STRUCT::totval_ts, "totval", 5240},
    {&KEVR_IND_STRUCT::tret_ts, "tret", 5241},     {&KEVR_IND_STRUCT::aret_ts, "aret", 5242},
    {&KEVR_IND_STRUCT::iret_ts, "iret", 5243},     {&KEVR_IND_STRUCT::tind_ts, "tind", 5244},
    {&KEVR_IND_STRUCT::aind_ts, "aind", 5245},     {&KEVR_IND_STRUCT::iind_ts, "iind", 5246},
};

// Removes from an array of dated records those beginning after `after` up to
// the last one ending before `end`; the begin and end dates are read through
// the member pointers. -1 for an array that is not of T, else 1 when records
// remain.
template <class T>
int cut_records(KEVR_ARRAY* a, int type, int32_t T::*begdt, int32_t T::*enddt, int after, int end,
                const char* fn) {
  if (a == nullptr) return 0;
  int v = kevr_obj_verify_arr(a, type, a->subtype, a->maxarr);
  if (v == 0 && (a->size != int(sizeof(T)) || a->num < 0)) v = 1272;
  if (v != 0) {
    if (v == -1) kevr_errprintf(5247, 50, 103, 0, fn);
    else kevr_errprintf(5247, v, 101, 0, fn);
    return -1;
  }
  T* r = static_cast<T*>(a->arr);
  const int n = a->num;
  if (n == 0) return 0;
  if (r[0].*begdt >= end || r[n - 1].*enddt < after) return 1;
  int m = 0;
  while (m < n && r[m].*begdt <= after) ++m;
  int k = n;
  while (k > m && r[k - 1].*enddt >= end) --k;
  if (k == n) {
    a->num = m;
  } else if (m < k) {
    std::memmove(r + m, r + k, size_t(n - k) * sizeof(T));
    a->num = n - (k - m);
  }
  return a->num > 0 ? 1 : 0;
}

}  // namespace

int kevr_ind_delrng_all(KEVR_IND_STRUCT* ind, int beg, int end, int lastdt) {
  static const char* const fn = "kevr_ind_delrng_all";
  if (ind == nullptr) {
    kevr_errprintf(5236, 1110, 101, 0, fn);
    return -1;
  }
  if (beg > end || beg < 0 || end < 0) {
    kevr_errprintf(5236, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  int result = 0;
  for (int i = 0; i < ind->ts_num; ++i) {
    for (const IndSeries& kind : kSeries) {
      KEVR_TIMESERIES** list = ind->*kind.ts;
      KEVR_TIMESERIES* ts = list != nullptr ? list[i] : nullptr;
      if (ts == nullptr || ts->end == 0) continue;
      if (kevr_root_delrng_ts(ts, beg, end, 0) != 0) {
        kevr_errprintf(kind.loc, 1704, 103, 0, kind.name, beg, end, fn);
        return -1;
      }
      if (ts->beg != 0 || ts->end != 0) result |= 2;
    }
  }
  const int g = beg == lastdt + 1 ? kOpenEnd : beg;
  for (int i = 0; ind->rebal_arr != nullptr && i < ind->rebal_num; ++i) {
    const int rc = cut_records(ind->rebal_arr[i], KEVR_IND_REBAL_TYPE, &KEVR_IND_REBAL::rbegdt,
                               &KEVR_IND_REBAL::renddt, g, end, fn);
    if (rc == -1) return -1;
    if (rc > 0) result |= 1;
  }
  for (int i = 0; ind->list_arr != nullptr && i < ind->list_num; ++i) {
    const int rc = cut_records(ind->list_arr[i], KEVR_IND_LIST_TYPE, &KEVR_IND_LIST::lbegdt,
                               &KEVR_IND_LIST::lenddt, beg, end, fn);
    if (rc == -1) return -1;
    if (rc > 0) result |= 1;
  }
  return result;
}
