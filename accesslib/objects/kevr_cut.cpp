// Date-range cuts of time series: the periods of a date range are overwritten
// with the series' missing template (element 0) and the series' range is moved
// out of the cut.
#include <cstdint>
#include <cstring>

#include "kevr_obj_cal.h"
#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_copy.h"
#include "kevr_objects.h"

namespace {

constexpr int kReturnSubtype = 2;  // kevr_return_num
constexpr float kReturnMissing = -99.0f;

inline char* elem(const KEVR_TIMESERIES* ts, int64_t i) {
  return static_cast<char*>(ts->arr) + i * ts->size;
}

inline bool is_template(const KEVR_TIMESERIES* ts, int k) {
  return std::memcmp(elem(ts, k), elem(ts, 0), size_t(ts->size)) == 0;
}

inline bool is_missing_return(const KEVR_TIMESERIES* ts, int k) {
  if (ts->subtype != kReturnSubtype || ts->size != 4) return false;
  float v;
  std::memcpy(&v, elem(ts, k), sizeof v);
  return v == kReturnMissing;
}

// The checks every cut starts with: 1 nothing to do, 0 go on, -1 refused.
int start(const KEVR_TIMESERIES* ts, const char* fn) {
  if (ts == nullptr || ts->arr == nullptr || (ts->beg == 0 && ts->end == 0)) return 1;
  const KEVR_CAL* cal = ts->cal;
  // The dates are read from the calendar's date array at the series' periods.
  if (cal == nullptr || !(cal->caltype & KEVR_CAL_ARR_DATE) || cal->caldt == nullptr ||
      cal->ndays < 1 || cal->ndays >= cal->maxarr) {
    kevr_errprintf(999, 1296, 101, 0, fn);
    return -1;
  }
  if (ts->size <= 0 || ts->beg < 1 || ts->beg > ts->end || ts->end > cal->ndays ||
      ts->end >= ts->maxarr) {
    kevr_errprintf(999, 1256, 101, 0, fn);
    return -1;
  }
  return 0;
}

// Overwrites periods from..to with the template, within the series' buffer.
void cut(KEVR_TIMESERIES* ts, int64_t from, int64_t to) {
  if (from < 1) from = 1;
  if (to > ts->maxarr - 1) to = ts->maxarr - 1;
  if (to < from) return;
  const size_t es = size_t(ts->size);
  char* first = elem(ts, from);
  std::memcpy(first, elem(ts, 0), es);
  const size_t total = size_t(to - from + 1) * es;
  size_t done = es;
  while (done < total) {
    const size_t step = done < total - done ? done : total - done;
    std::memcpy(first + done, first, step);
    done += step;
  }
}

// The cut between the period i (of the begin date, or before it) and j (of
// the end date, or after it), both kept; shared by both stock variants.
int cut_between(KEVR_TIMESERIES* ts, int begdt, int enddt, bool trimbeg, bool trimend,
                bool returns, const char* fn) {
  KEVR_CAL* cal = ts->cal;
  int i = kevr_obj_hook_cal_search(cal, KEVR_CAL_ARR_DATE, &begdt, KEVR_SEARCH_PREV, 0);
  int j = i == -1 ? -1 : kevr_obj_hook_cal_search(cal, KEVR_CAL_ARR_DATE, &enddt, KEVR_SEARCH_NEXT, 0);
  if (i == -1 || j == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (i == KEVR_NOT_FOUND) i = 0;
  if (j == KEVR_NOT_FOUND) j = cal->ndays + 1;
  if (i == j) return 0;
  if (i < ts->beg && ts->end < j) {
    ts->beg = ts->end = 0;
    return 0;
  }
  cut(ts, int64_t(i) + 1, int64_t(j) - 1);
  auto skip = [&](int k) { return is_template(ts, k) || (returns && is_missing_return(ts, k)); };
  if (i < ts->beg && ts->beg < j) {
    ts->beg = j;
    if (trimbeg)
      while (ts->beg <= ts->end && skip(ts->beg)) ++ts->beg;
  }
  if (i < ts->end && ts->end < j) {
    ts->end = i;
    if (trimend)
      while (ts->end >= ts->beg && skip(ts->end)) --ts->end;
  }
  if (ts->end < ts->beg) ts->beg = ts->end = 0;
  return 0;
}

}  // namespace

int kevr_stk_delrng_ts(KEVR_TIMESERIES* ts, int begdt, int enddt) {
  static const char* const fn = "kevr_stk_delrng_ts";
  const int s = start(ts, fn);
  if (s != 0) return s > 0 ? 0 : -1;
  const int* d = ts->cal->caldt;
  // A range that the series does not reach into changes nothing.
  if (d[ts->beg] >= enddt || d[ts->end] <= begdt) return 0;
  if (enddt < begdt) {
    kevr_errprintf(999, 1700, 101, 0, begdt, enddt, fn);
    return -1;
  }
  return cut_between(ts, begdt, enddt, true, true, true, fn);
}

int kevr_stk_delrng_ts_opt(KEVR_TIMESERIES* ts, int begdt, int enddt, int trim) {
  static const char* const fn = "kevr_stk_delrng_ts_opt";
  const int s = start(ts, fn);
  if (s != 0) return s > 0 ? 0 : -1;
  if (enddt < begdt) {
    kevr_errprintf(999, 1700, 101, 0, begdt, enddt, fn);
    return -1;
  }
  const KEVR_CAL* cal = ts->cal;
  if (enddt < cal->caldt[1] || begdt > cal->caldt[cal->ndays]) return 0;
  return cut_between(ts, begdt, enddt, trim % 2 == 1, trim / 2 == 1, false, fn);
}

int kevr_root_delrng_ts(KEVR_TIMESERIES* ts, int begdt, int enddt, int trim) {
  static const char* const fn = "kevr_root_delrng_ts";
  const int s = start(ts, fn);
  if (s != 0) return s > 0 ? 0 : -1;
  if (enddt < begdt) {
    kevr_errprintf(999, 1700, 101, 0, begdt, enddt, fn);
    return -1;
  }
  KEVR_CAL* cal = ts->cal;
  if (enddt < cal->caldt[1] || begdt > cal->caldt[cal->ndays]) return 0;
  int i = kevr_obj_hook_cal_search(cal, KEVR_CAL_ARR_DATE, &begdt, KEVR_SEARCH_NEXT, 0);
  int j = i == -1 ? -1 : kevr_obj_hook_cal_search(cal, KEVR_CAL_ARR_DATE, &enddt, KEVR_SEARCH_PREV, 0);
  if (i == -1 || j == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (i == KEVR_NOT_FOUND) i = cal->ndays + 1;
  if (j == KEVR_NOT_FOUND) j = 0;
  if (i > j) return 0;
  if (i <= ts->beg && ts->end <= j) {
    ts->beg = ts->end = 0;
    return 0;
  }
  cut(ts, i, j);
  if (i <= ts->beg && ts->beg <= j) {
    ts->beg = j + 1;
    if (trim % 2 == 1)
      while (ts->beg <= ts->end && is_template(ts, ts->beg)) ++ts->beg;
  }
  if (i <= ts->end && ts->end <= j) {
    ts->end = i - 1;
    if (trim / 2 == 1)
      while (ts->end >= ts->beg && is_template(ts, ts->end)) --ts->end;
  }
  if (ts->end < ts->beg) ts->beg = ts->end = 0;
  return 0;
}
