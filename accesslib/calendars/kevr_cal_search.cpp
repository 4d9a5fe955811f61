// Calendar search: the period of a key in one array of a calendar, exact, next
// after or previous before, by bisection over the rising arrays. Among equal
// elements the last one is returned.
#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_cal.h"

namespace {

// Bisection over elements lo..hi; cmp(i) compares the key with element i
// (negative: key below, positive: key above), same(i, j) tells equal elements.
template <class Cmp, class Same>
int bisect(int lo, int hi, int mode, Cmp cmp, Same same) {
  if (lo < 0 || hi < 0) return KEVR_NOT_FOUND;  // no element to read
  if (mode == KEVR_SEARCH_NEXT && lo <= hi && cmp(lo) < 0) return lo;
  if (mode == KEVR_SEARCH_PREV && cmp(hi) > 0) return hi;
  // The last index of the run of elements equal to element m, within hi.
  auto run_end = [&](int m) {
    while (m < hi && same(m + 1, m)) ++m;
    return m;
  };
  int low = lo, high = hi, m = 0;
  bool probed = false;
  while (low <= high) {
    m = low + (high - low) / 2;
    probed = true;
    const int c = cmp(m);
    if (c < 0) {
      high = m - 1;
    } else if (c > 0) {
      low = m + 1;
    } else {
      return run_end(m);
    }
  }
  if (mode == KEVR_SEARCH_EXACT) return KEVR_NOT_FOUND;
  if (mode == KEVR_SEARCH_NEXT) {
    if (!probed) return KEVR_NOT_FOUND;  // no period at all
    if (cmp(m) > 0 && ++m > hi) return KEVR_NOT_FOUND;
    return run_end(m);
  }
  if (mode == KEVR_SEARCH_PREV) {
    if (cmp(m) < 0) return m - 1 < lo ? KEVR_NOT_FOUND : m - 1;
    return run_end(m);
  }
  return run_end(m);
}

inline int cmp_int(int a, int b) { return (a > b) - (a < b); }

inline int cmp_pair(const int* a, const int* b) {
  const int c = cmp_int(a[0], b[0]);
  return c != 0 ? c : cmp_int(a[1], b[1]);
}

// True when the calendar holds the array of `bit` and its period count fits
// the arrays' capacity.
bool holds(const KEVR_CAL* cal, int bit, const void* arr) {
  return (cal->caltype & bit) != 0 && arr != nullptr && cal->ndays >= 0 &&
         cal->ndays < cal->maxarr;
}

}  // namespace

int kevr_cal_datecmp(const int* key, const int* arr, int lo, int hi, int mode) {
  if (key == nullptr || arr == nullptr) return KEVR_NOT_FOUND;
  const int k = *key;
  return bisect(
      lo, hi, mode, [&](int i) { return cmp_int(k, arr[i]); },
      [&](int i, int j) { return arr[i] == arr[j]; });
}

int kevr_cal_timecmp(const int* key, const int (*arr)[2], int lo, int hi, int mode) {
  if (key == nullptr || arr == nullptr) return KEVR_NOT_FOUND;
  return bisect(
      lo, hi, mode, [&](int i) { return cmp_pair(key, arr[i]); },
      [&](int i, int j) { return arr[i][0] == arr[j][0] && arr[i][1] == arr[j][1]; });
}

int kevr_cal_search(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos) {
  static const char* const fn = "kevr_cal_search";
  if (cal == nullptr || key == nullptr) {
    kevr_errprintf(999, 1005, 101, 0, fn);
    return -1;
  }
  if (rangepos < 0 || rangepos > 3) {
    kevr_errprintf(1078, 1003, 101, 0, rangepos);
    return -1;
  }
  const int n = cal->ndays;
  const int* k = static_cast<const int*>(key);
  if (flags & KEVR_CAL_ARR_LIST) {
    if (!holds(cal, KEVR_CAL_ARR_LIST, cal->callist)) {
      kevr_errprintf(1087, 1005, 101, 0, flags);
      return -1;
    }
    return kevr_cal_datecmp(k, cal->callist, 1, n, mode);
  }
  if (flags & KEVR_CAL_ARR_DATE) {
    if (!holds(cal, KEVR_CAL_ARR_DATE, cal->caldt)) {
      kevr_errprintf(1087, 1005, 101, 0, flags);
      return -1;
    }
    return kevr_cal_datecmp(k, cal->caldt, 1, n, mode);
  }
  if (flags & KEVR_CAL_ARR_TIME) {
    if (!holds(cal, KEVR_CAL_ARR_TIME, cal->time)) {
      kevr_errprintf(1087, 1005, 101, 0, flags);
      return -1;
    }
    return kevr_cal_timecmp(k, cal->time, 1, n, mode);
  }
  if (!(flags & KEVR_CAL_ARR_DTRNG)) {
    kevr_errprintf(1087, 1005, 101, 0, flags);
    return -1;
  }
  if (!holds(cal, KEVR_CAL_ARR_DTRNG, cal->daterange)) {
    kevr_errprintf(1087, 1005, 101, 0, flags);
    return -1;
  }
  const int (*dr)[2] = cal->daterange;
  if (n == 0 || k[1] < dr[1][0] || k[0] > dr[n][1]) {
    kevr_errprintf(1081, 1006, 101, 0, fn);
    return -1;
  }
  // Range position 0 names no date of a range to search by.
  if (rangepos == 0) {
    kevr_errprintf(1078, 1003, 101, 0, rangepos);
    return -1;
  }
  int date;
  if (rangepos == 1) {
    date = k[0];
  } else if (rangepos == 2) {
    date = k[1];
  } else if ((date = kevr_cal_middt(k[0], k[1])) == -1) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_cal_datecmp");
    return -1;
  }
  KEVR_ARRAY* tmp = nullptr;
  if (kevr_obj_init_arr(&tmp, KEVR_ELEM_INT, 26, cal->maxarr, 4, nullptr) != 0) {
    kevr_errprintf(999, 50, 103, 0, fn);
    kevr_obj_free_arr(&tmp, 0);
    return -1;
  }
  int* t = static_cast<int*>(tmp->arr);
  for (int i = 1; i <= n; ++i) {
    if (rangepos == 1) {
      t[i] = dr[i][0];
    } else if (rangepos == 2) {
      t[i] = dr[i][1];
    } else if ((t[i] = kevr_cal_middt(dr[i][0], dr[i][1])) == -1) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_cal_datecmp");
      kevr_obj_free_arr(&tmp, 0);
      return -1;
    }
  }
  int result = kevr_cal_datecmp(&date, t, 1, n, mode);
  if (result < 0) {
    kevr_errprintf(1086, 50, 103, 0, "kevr_cal_datecmp");
    result = KEVR_NOT_FOUND;
  }
  if (kevr_obj_free_arr(&tmp, 0) != 0) {
    kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  }
  return result;
}
