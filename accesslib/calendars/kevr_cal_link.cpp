// Calendar links and maps: the map of a calendar onto a base calendar, the
// process-wide cache of linked calendar copies, date ranges from dates and back,
// group keys per period and calendar subsets.
#include "kevr_cal_link.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_cal.h"
#include "kevr_cal_internal.h"

KEVR_CAL_LINK_ENTRY cal_maps[KEVR_CAL_LINK_MAX];

namespace {

// True when the calendar holds the array of `bit` for all its periods.
bool holds(const KEVR_CAL* cal, int bit) {
  const void* p = nullptr;
  switch (bit) {
    case KEVR_CAL_ARR_LIST: p = cal->callist; break;
    case KEVR_CAL_ARR_DATE: p = cal->caldt; break;
    case KEVR_CAL_ARR_DTRNG: p = cal->daterange; break;
    case KEVR_CAL_ARR_TIME: p = cal->time; break;
    default: p = cal->timerange; break;
  }
  return (cal->caltype & bit) != 0 && p != nullptr && cal->ndays >= 0 && cal->ndays < cal->maxarr;
}

// The calendar day after `date`; -1 when the date is not valid.
int day_after(int date) {
  const int lin = kevr_cal_dt2lin(date);
  if (lin == -1) return -1;
  return kevr_cal_lin2dt(lin + 1);
}

inline int floor_div7(int v) { return v >= 0 ? v / 7 : -((-v + 6) / 7); }

inline bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Builds the cache entry `slot` for the pair; the copy stays in the entry
// once allocated, linked only when every step succeeded.
KEVR_CAL* build_entry(KEVR_CAL_LINK_ENTRY& slot, KEVR_CAL* source, KEVR_CAL* target, int dirflag,
                      int locinit, int loccopy, int loclink) {
  static const char* const fn = "kevr_cal_link_search";
  KEVR_CAL* copy = nullptr;
  const int rc = kevr_obj_init_cal(&copy, target->ndays + 1, target->caltype, 1);
  slot.cal = copy;
  if (rc != 0) {
    kevr_errprintf(locinit, 70, 101, 0, "calendar_structure", fn);
    return nullptr;
  }
  if (kevr_obj_copy_cal(copy, target, target->caltype, 1, 0, target->ndays) != 0) {
    kevr_errprintf(loccopy, 50, 103, 0, fn);
    return nullptr;
  }
  if (kevr_cal_link(source, copy, KEVR_CAL_ARR_DATE, dirflag) != 0) {
    kevr_errprintf(loclink, 50, 103, 0, fn);
    return nullptr;
  }
  slot.srcid = source->calid;
  slot.trgid = target->calid;
  slot.srcndays = source->ndays;
  slot.trgndays = target->ndays;
  slot.dirflag = dirflag;
  return copy;
}

}  // namespace

void kevr_cal_link_release(void) {
  for (KEVR_CAL_LINK_ENTRY& e : cal_maps) {
    if (e.cal != nullptr) kevr_obj_free_cal(&e.cal, 0);
    e = KEVR_CAL_LINK_ENTRY{};
  }
}

void kevr_cal_link_reset_for_tests(void) { kevr_cal_link_release(); }

// ---- Link ---------------------------------------------------------------------------

int kevr_cal_link(KEVR_CAL* base, KEVR_CAL* cal, int flags, int dirflag) {
  static const char* const fn = "kevr_cal_link";
  if (cal == nullptr) {
    kevr_errprintf(4849, 1320, 101, 0, "subset_calendar", fn);
    return -1;
  }
  if (base == nullptr) {
    kevr_errprintf(4850, 1320, 101, 0, "base_calendar", fn);
    return -1;
  }
  if (flags < 1 || flags > 31) {
    kevr_errprintf(4851, 1323, 101, 0, flags, fn);
    return -1;
  }
  if (dirflag < -1 || dirflag > 1) {
    kevr_errprintf(4852, 1324, 101, 0, dirflag, fn);
    return -1;
  }
  const int n = cal->ndays;
  if (n < 0) {
    kevr_errprintf(999, 2159, 101, 0, "ndays", n, 0, fn);
    return -1;
  }
  const bool bydate = (flags & KEVR_CAL_ARR_DATE) != 0;
  if (n > 0 && !bydate && (flags & KEVR_CAL_ARR_DTRNG)) {
    // Links by date ranges alone are not built.
    kevr_errprintf(1074, 50, 103, 0, fn);
    return -1;
  }
  if (n > 0 && bydate && (!holds(cal, KEVR_CAL_ARR_DATE) || !holds(base, KEVR_CAL_ARR_DATE))) {
    kevr_errprintf(1074, 1005, 101, 0, fn);
    return -1;
  }
  int begmode = KEVR_SEARCH_NEXT, endmode = KEVR_SEARCH_PREV;
  if (!(double(n) <= 1.5 * double(base->ndays) || cal->calid == base->calid))
    begmode = endmode = dirflag;

  // The map follows the calendar's period count: an earlier map of another
  // size is resized, never written past.
  const size_t bytes = (size_t(n) + 1) * sizeof(KEVR_CAL_MAP);
  auto* map = static_cast<KEVR_CAL_MAP*>(std::realloc(cal->calmap, bytes));
  if (map == nullptr) {
    kevr_errprintf(4853, 70, 101, 0, "KEVR_CAL_MAP", fn);
    return -1;
  }
  cal->calmap = map;
  std::memset(map, 0, bytes);

  if (bydate && n > 0 && base->ndays > 0) {
    const int* dt = cal->caldt;
    const int bfirst = base->caldt[1];
    const int blast = base->caldt[base->ndays];
    for (int i = 1; i <= n; ++i) {
      int begdate = i == 1 ? dt[1] : day_after(dt[i - 1]);
      int enddate = dt[i];
      if (begdate == -1) {
        kevr_errprintf(999, 50, 103, 0, fn);
        return -1;
      }
      if (enddate < bfirst || begdate > blast || dt[i] == dt[i - 1]) continue;
      map[i].first = kevr_cal_search(base, flags, &begdate, begmode, 2);
      map[i].last = kevr_cal_search(base, flags, &enddate, endmode, 2);
    }
  }
  cal->basecal = base;
  return 0;
}

// ---- Cache --------------------------------------------------------------------------

KEVR_CAL* kevr_cal_link_search(KEVR_CAL* source, KEVR_CAL* target, int dirflag) {
  static const char* const fn = "kevr_cal_link_search";
  if (source == nullptr) {
    kevr_errprintf(4854, 1320, 101, 0, "source", fn);
    return nullptr;
  }
  if (target == nullptr) {
    kevr_errprintf(4855, 1320, 101, 0, "target", fn);
    return nullptr;
  }
  if (dirflag < -1 || dirflag > 1) {
    kevr_errprintf(4856, 1722, 101, 0, dirflag, "dirflag", -1, 1);
    return nullptr;
  }
  const int sid = source->calid, tid = target->calid;
  int i = 0;
  for (; i < KEVR_CAL_LINK_MAX; ++i) {
    KEVR_CAL_LINK_ENTRY& e = cal_maps[i];
    if (e.cal == nullptr) break;
    // Ids and period counts decide a hit; negative (user) ids share entries.
    // The copy's base pointer only tells that the link was built: it points
    // at a caller's calendar that may be gone and is never followed.
    const bool trg = e.trgid == tid || (e.trgid < 0 && tid < 0);
    const bool src = e.srcid == sid || (e.srcid < 0 && sid < 0);
    if (!trg || !src || e.cal->basecal == nullptr || e.srcndays != source->ndays ||
        e.trgndays != target->ndays || e.dirflag != dirflag)
      continue;
    if ((e.trgid < 0 && tid < 0 && e.trgid != tid) || (e.srcid < 0 && sid < 0 && e.srcid != sid)) {
      // Another user calendar of the same shape: rebuild the entry in place.
      if (kevr_obj_free_cal(&e.cal, 0) != 0) {
        kevr_errprintf(4399, 50, 103, 0, fn);
        return nullptr;
      }
      e.cal = nullptr;
      return build_entry(e, source, target, dirflag, 4857, 4858, 4859);
    }
    // The map is the one built; its base is now this caller's calendar of the
    // same id and period count.
    e.cal->basecal = source;
    return e.cal;
  }
  if (i == KEVR_CAL_LINK_MAX) {
    kevr_errprintf(4860, 1322, 101, 0, KEVR_CAL_LINK_MAX, fn);
    return nullptr;
  }
  return build_entry(cal_maps[i], source, target, dirflag, 4861, 4862, 4863);
}

int kevr_cal_link_renew(KEVR_CAL* source, KEVR_CAL* target, int dirflag) {
  static const char* const fn = "kevr_cal_link_renew";
  KEVR_CAL* linked = kevr_cal_link_search(source, target, dirflag);
  if (linked == nullptr) return -1;
  const int n = target->ndays;
  const bool same = n <= 0 || (linked->ndays == n && linked->caldt != nullptr && target->caldt != nullptr &&
                               std::memcmp(linked->caldt + 1, target->caldt + 1, size_t(n) * sizeof(int)) == 0);
  if (same) return 0;
  for (KEVR_CAL_LINK_ENTRY& e : cal_maps) {
    if (e.cal != linked) continue;
    if (kevr_obj_free_cal(&e.cal, 0) != 0) {
      kevr_errprintf(4399, 50, 103, 0, fn);
      return -1;
    }
    e.cal = nullptr;
    return build_entry(e, source, target, dirflag, 4857, 4858, 4859) != nullptr ? 0 : -1;
  }
  kevr_errprintf(999, 50, 103, 0, fn);
  return -1;
}

// ---- Dates and date ranges ------------------------------------------------------------

int kevr_cal_map(KEVR_CAL* cal, int srcflag, int dstflag, int* begdt, int rangepos) {
  static const char* const fn = "kevr_cal_map";
  if (cal == nullptr || cal->ndays < 0) {
    kevr_errprintf(1075, 1005, 101, 0, fn);
    return -1;
  }
  const int n = cal->ndays;
  if (n > 0 && n >= cal->maxarr) {
    kevr_errprintf(999, 2159, 101, 0, "ndays", n, cal->maxarr - 1, fn);
    return -1;
  }
  const bool dates_to_ranges = (srcflag & KEVR_CAL_ARR_DATE) && (dstflag & KEVR_CAL_ARR_DTRNG);
  const bool ranges_to_dates =
      !dates_to_ranges && (srcflag & KEVR_CAL_ARR_DTRNG) && (dstflag & KEVR_CAL_ARR_DATE);
  // The arguments are checked before the calendar changes, so a refused call
  // leaves no array behind that the calendar does not own.
  if (begdt != nullptr ? *begdt < 1900 : dates_to_ranges) {
    kevr_errprintf(1076, 1006, 101, 0, begdt != nullptr ? *begdt : 0);
    return -1;
  }
  if (n > 0 && !dates_to_ranges && !ranges_to_dates) {
    kevr_errprintf(1077, 1005, 101, 0, srcflag);
    return -1;
  }
  if (n > 0 && !holds(cal, dates_to_ranges ? KEVR_CAL_ARR_DATE : KEVR_CAL_ARR_DTRNG)) {
    kevr_errprintf(999, 1005, 101, 0, fn);
    return -1;
  }
  // The calendar is unlinked by kevr_cal_init below: its map goes first.
  if (cal->calmap != nullptr) {
    kevr_free(cal->calmap);
    cal->calmap = nullptr;
  }
  // Only the array that is filled is provided, and the calendar takes it as
  // its own (its bit is set once filled), so no array is left unowned. It
  // gets the calendar's capacity, like the calendar's other arrays.
  const int bit = dates_to_ranges ? KEVR_CAL_ARR_DTRNG : ranges_to_dates ? KEVR_CAL_ARR_DATE : 0;
  if (bit == 0) {  // no periods and nothing to fill: only the link goes
    cal->basecal = nullptr;
    return 0;
  }
  const int cap = cal->maxarr > 1 ? cal->maxarr - 1 : n;
  // An array this call provides and cannot fill is released again: with its
  // bit clear no release of the calendar would reach it.
  const bool provided = (cal->caltype & bit) == 0;
  auto fill_failed = [&]() {
    if (provided) {
      void** slot = bit == KEVR_CAL_ARR_DTRNG ? reinterpret_cast<void**>(&cal->daterange)
                                              : reinterpret_cast<void**>(&cal->caldt);
      kevr_free(*slot);
      *slot = nullptr;
    }
    kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  };
  if (kevr_cal_init(cal, bit, cap) != 0) {
    kevr_errprintf(1075, 50, 103, 0, "kevr_cal_init");
    return -1;
  }
  if (n == 0) {
    cal->caltype |= bit;
    return 0;
  }
  if (dates_to_ranges) {
    const int* dt = cal->caldt;
    int (*dr)[2] = cal->daterange;
    for (int i = 1; i <= n; ++i) {
      dr[i][0] = i == 1 ? *begdt : day_after(dt[i - 1]);
      dr[i][1] = dt[i];
      if (dr[i][0] == -1) return fill_failed();
    }
    cal->caltype |= KEVR_CAL_ARR_DTRNG;
    return 0;
  }
  const int (*dr)[2] = cal->daterange;
  int* dt = cal->caldt;
  for (int i = 1; i <= n; ++i) {
    if (rangepos == 1) {
      dt[i] = dr[i][0];
    } else if (rangepos == 2) {
      dt[i] = dr[i][1];
    } else if (rangepos == 3) {
      const int mid = kevr_cal_middt(dr[i][0], dr[i][1]);
      if (mid == -1) return fill_failed();
      dt[i] = mid;
    }
  }
  cal->caltype |= KEVR_CAL_ARR_DATE;
  return 0;
}

// ---- Group keys ----------------------------------------------------------------------

int kevr_cal_group(KEVR_CAL* cal, int flags, int grouptype, int rangepos) {
  static const char* const fn = "kevr_cal_group";
  if (cal == nullptr) {
    kevr_errprintf(999, 1005, 101, 0, fn);
    return -1;
  }
  if (grouptype < 1 || grouptype > 11) {
    kevr_errprintf(1070, 1003, 101, 0, grouptype);
    return -1;
  }
  if (rangepos < 0 || rangepos > 3) {
    kevr_errprintf(1071, 1003, 101, 0, rangepos);
    return -1;
  }
  const int n = cal->ndays;
  static const int kKeyArrays[] = {KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, KEVR_CAL_ARR_TIME};
  for (int bit : kKeyArrays) {
    if (n < 0 || ((flags & bit) && n > 0 && !holds(cal, bit))) {
      kevr_errprintf(999, 1005, 101, 0, fn);
      return -1;
    }
  }
  // As large as the calendar's other arrays, so copies by capacity stay inside.
  const int64_t count = int64_t(n) + 1 > cal->maxarr ? int64_t(n) + 1 : cal->maxarr;
  int* list = static_cast<int*>(std::calloc(size_t(count), sizeof(int)));
  if (list == nullptr) {
    kevr_errprintf(1072, 1004, 102, 0, n);
    return -1;
  }

  // The date of period i from one array, with its linear day; false when the
  // array gives no date (date ranges at position 0).
  auto date_of = [&](int bit, int i, int& date, int& lin) -> bool {
    if (bit == KEVR_CAL_ARR_DATE) {
      date = cal->caldt[i];
    } else if (bit == KEVR_CAL_ARR_TIME) {
      date = cal->time[i][0];
    } else if (rangepos == 0) {
      return false;
    } else if (rangepos == 3) {
      const int l0 = kevr_cal_dt2lin(cal->daterange[i][0]);
      const int l1 = kevr_cal_dt2lin(cal->daterange[i][1]);
      date = kevr_cal_middt(cal->daterange[i][0], cal->daterange[i][1]);
      lin = l0 == -1 || l1 == -1 || date == -1 ? -1 : int((int64_t(l0) + l1) / 2);
      return true;
    } else {
      date = cal->daterange[i][rangepos - 1];
    }
    lin = kevr_cal_dt2lin(date);
    return true;
  };

  bool failed = false;
  for (int i = 1; i <= n && !failed; ++i) {
    int key = 0;
    for (int bit : kKeyArrays) {
      if (!(flags & bit)) continue;
      int date = 0, lin = 0;
      if (!date_of(bit, i, date, lin)) continue;
      int y, m, d;
      kevr_cal_dt2parts(date, &y, &m, &d);
      if (lin == -1 || m < 1 || m > 12) {
        failed = true;
        break;
      }
      // Linear day of 31 December of the year before, counted from 1 January
      // so that the years from 1900 on need no date before the calendar's start.
      const int p = kevr_cal_dt2lin(y * 10000 + 101) - 1;
      switch (grouptype) {
        case 1: key = y; break;
        case 2: key = y * 100 + semi_yr_month[m]; break;
        case 3: key = y * 100 + quarter_month[m]; break;
        case 4: key = y * 100 + m; break;
        case 5:
        case 6: {
          int wy = y;
          int w = floor_div7(lin) - floor_div7(p);
          if (w == 0) {
            const int p2 = p - (leap_year(y - 1) ? 366 : 365);
            wy = y - 1;
            w = floor_div7(p) - floor_div7(p2);
          }
          key = grouptype == 5 ? wy * 100 + w : wy * 1000 + w * 10 + lin % 7;
          break;
        }
        case 7: key = date; break;
        case 8: std::fputs("not support yet\n", stderr); break;
        case 9: {
          int d1 = 0, l1 = 0, y1, m1, dd;
          date_of(bit, 1, d1, l1);
          kevr_cal_dt2parts(d1, &y1, &m1, &dd);
          int diff = (y - y1) % 5;
          if (diff < 0) diff += 5;
          int k = i - diff;
          if (k < 1) k = 1;
          int dk = 0, lk = 0, yk, mk;
          date_of(bit, k, dk, lk);
          kevr_cal_dt2parts(dk, &yk, &mk, &dd);
          key = yk;
          break;
        }
        default: break;  // 10, 11: no key
      }
    }
    list[i] = key;
  }
  if (failed) {
    std::free(list);
    kevr_errprintf(1072, 50, 103, 0, fn);
    return -1;
  }
  // The previous keys are released when the calendar owns them: its list
  // array, or keys of an earlier grouping.
  const bool listed = (cal->caltype & KEVR_CAL_ARR_LIST) != 0;
  if (listed) {
    kevr_free(cal->callist);
  } else {
    kevr_cal_keys_release(cal);
  }
  cal->callist = list;
  // A calendar without a list array owns its keys all the same, without the
  // list bit: what is saved or copied from it does not change.
  if (!listed) kevr_cal_keys_adopt(cal);
  return 0;
}

// ---- Subset ----------------------------------------------------------------------------

int kevr_cal_subset(KEVR_CAL* cal, KEVR_CAL* out, int flags, int grouptype, int rangepos, int lag,
                    int* begdt, int* enddt) {
  static const char* const fn = "kevr_cal_subset";
  if (cal == nullptr || out == nullptr || begdt == nullptr || enddt == nullptr) {
    kevr_errprintf(999, 1005, 101, 0, fn);
    return -1;
  }
  if (rangepos < 0 || rangepos > 4) {
    kevr_errprintf(1082, 1003, 101, 0, rangepos);
    return -1;
  }
  if (lag < 0 || lag > 1) {
    kevr_errprintf(1083, 1003, 101, 0, lag);
    return -1;
  }
  const int b = kevr_cal_search(cal, flags, begdt, KEVR_SEARCH_PREV, rangepos);
  const int e = b < 0 ? b : kevr_cal_search(cal, flags, enddt, KEVR_SEARCH_NEXT, rangepos);
  if (b < 0 || e < 0) {
    kevr_errprintf(1084, 50, 103, 0, "kevr_cal_search");
    return -1;
  }
  if (kevr_cal_group(cal, flags, grouptype, rangepos) != 0) {
    kevr_errprintf(1085, 50, 103, 0, "kevr_cal_group");
    return -1;
  }
  static const int kCopied[] = {KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, KEVR_CAL_ARR_TIME,
                                KEVR_CAL_ARR_TMRNG};
  for (int bit : kCopied) {
    if ((flags & bit) && (!holds(cal, bit) || !(out->caltype & bit))) {
      kevr_errprintf(999, 1005, 101, 0, fn);
      return -1;
    }
  }
  const int* key = cal->callist;
  int count = 0;
  for (int j = b; j <= e && key[j] > key[j - 1]; ++j) {
    if (lag == 1 && j == b) continue;
    const int src = j - lag;
    if (++count >= out->maxarr) {
      kevr_errprintf(999, 1722, 101, 0, count, "period of the subset", 1, out->maxarr - 1);
      return -1;
    }
    if ((flags & KEVR_CAL_ARR_DATE) && out->caldt) out->caldt[count] = cal->caldt[src];
    if ((flags & KEVR_CAL_ARR_DTRNG) && out->daterange) {
      out->daterange[count][0] = cal->daterange[src][0];
      out->daterange[count][1] = cal->daterange[src][1];
    }
    if ((flags & KEVR_CAL_ARR_TIME) && out->time) {
      out->time[count][0] = cal->time[src][0];
      out->time[count][1] = cal->time[src][1];
    }
    if ((flags & KEVR_CAL_ARR_TMRNG) && out->timerange)
      std::memcpy(out->timerange[count], cal->timerange[src], sizeof cal->timerange[src]);
  }
  return 0;
}
