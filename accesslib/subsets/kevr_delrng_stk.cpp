// Date-range deletion of a whole stock structure: kevr_stk_delrng_all (and its
// twin with a trimming choice for the series) cuts [beg, end] out of every
// loaded event array (kevr_delrng_events.cpp) and time series, refreshes the
// header's first and last data dates from what is left, and rebuilds the end
// dates of the names, shares and NASDAQ traits. A series is present when its
// module is in the structure's loaded mask and its object exists.
#include <cstdio>

#include "../calendars/kevr_cal.h"
#include "../kevr_common.h"
#include "../objects/kevr_copy.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

constexpr int kOpenEnd = 99999999;

// The series of the structure in the order they are cut, with their module
// bits, their names in reports and their report locations.
struct SeriesSlot {
  KEVR_TIMESERIES* KEVR_STK_STRUCT::*ts;
  int bit;
  const char* name;
  int loc;
};
constexpr SeriesSlot kSeries[] = {
    {&KEVR_STK_STRUCT::bidlo_ts, STK_LOWS, "bidlo", 6450},   {&KEVR_STK_STRUCT::askhi_ts, STK_HIGHS, "askhi", 6451},
    {&KEVR_STK_STRUCT::prc_ts, STK_PRICES, "prc", 6452},     {&KEVR_STK_STRUCT::ret_ts, STK_RETURNS, "ret", 6453},
    {&KEVR_STK_STRUCT::vol_ts, STK_VOLUMES, "vol", 6454},    {&KEVR_STK_STRUCT::bid_ts, STK_BIDS, "bid", 6455},
    {&KEVR_STK_STRUCT::ask_ts, STK_ASKS, "ask", 6456},       {&KEVR_STK_STRUCT::retx_ts, STK_RETXS, "retx", 6457},
    {&KEVR_STK_STRUCT::spread_ts, STK_SPREADS, "spread", 6458}, {&KEVR_STK_STRUCT::numtrd_ts, STK_TRADES, "numtrd", 6459},
    {&KEVR_STK_STRUCT::altprc_ts, STK_ALTPRCS, "altprc", 6460},
};

KEVR_TIMESERIES* present(const KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* KEVR_STK_STRUCT::*ts, int bit) {
  return (stk->loaded & bit) != 0 ? stk->*ts : nullptr;
}
KEVR_ARRAY* event_array(const KEVR_STK_STRUCT* stk, KEVR_ARRAY* a) {
  return (stk->loaded & STK_EVENTS) != 0 ? a : nullptr;
}

bool holds_data(const KEVR_TIMESERIES* ts) { return ts->beg != 0 || ts->end != 0; }

// The valid range of ts can be read from its buffer and its calendar's dates.
bool readable_range(const KEVR_TIMESERIES* ts) {
  const KEVR_CAL* cal = ts->cal;
  return ts->arr != nullptr && ts->beg >= 1 && ts->beg <= ts->end && ts->end < ts->maxarr && cal != nullptr &&
         (cal->caltype & KEVR_CAL_ARR_DATE) != 0 && cal->caldt != nullptr && ts->end <= cal->ndays &&
         cal->ndays < cal->maxarr;
}

// Element 0, the missing-value template, of a numeric series.
void set_template(KEVR_TIMESERIES* ts, double v) {
  if (ts->arr == nullptr) return;
  if (ts->arrtype == KEVR_ELEM_FLOAT && ts->size == 4) static_cast<float*>(ts->arr)[0] = float(v);
  else if (ts->arrtype == KEVR_ELEM_INT && ts->size == 4) static_cast<int*>(ts->arr)[0] = int(v);
  else if (ts->arrtype == KEVR_ELEM_DOUBLE && ts->size == 8) static_cast<double*>(ts->arr)[0] = v;
}

// The spread's valid range without the 0.0 values at its ends.
void trim_zero_spreads(KEVR_TIMESERIES* ts) {
  if (ts->arrtype != KEVR_ELEM_FLOAT || ts->size != 4 || ts->arr == nullptr || ts->beg < 1 ||
      ts->end >= ts->maxarr || ts->beg > ts->end)
    return;
  const float* v = static_cast<const float*>(ts->arr);
  while (ts->end >= ts->beg && v[ts->end] == 0.0f) --ts->end;
  while (ts->beg <= ts->end && v[ts->beg] == 0.0f) ++ts->beg;
  if (ts->beg > ts->end) ts->beg = ts->end = 0;
}

struct Cut {
  const char* fn;
  bool opt;
  int trim;  // kevr_stk_delrng_ts_opt's trim flag when opt
};

int cut_series(KEVR_TIMESERIES* ts, int beg, int end, const Cut& c) {
  return c.opt ? kevr_stk_delrng_ts_opt(ts, beg, end, c.trim) : kevr_stk_delrng_ts(ts, beg, end);
}

int cut_all(KEVR_STK_STRUCT* stk, int beg, int end, int d, int names_flag, int shares_flag, int nasdin_flag,
            const Cut& c) {
  const char* fn = c.fn;
  if (stk == nullptr) {
    kevr_errprintf(6439, 1110, 101, 0, fn);
    return -1;
  }
  if (beg > end || beg < 0 || end < 0) {
    kevr_errprintf(6439, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  if (names_flag < 0 || names_flag > 2) {
    kevr_errprintf(6440, 1703, 101, 0, "names_flag", names_flag, fn);
    return -1;
  }
  if (shares_flag != 0 && shares_flag != 1) {
    kevr_errprintf(6441, 1701, 101, 0, "shares_flag", shares_flag, fn);
    return -1;
  }
  if (nasdin_flag != 0 && nasdin_flag != 1) {
    kevr_errprintf(6442, 1701, 101, 0, "nasdin_flag", nasdin_flag, fn);
    return -1;
  }
  int result = 0;
  auto events = [&](int rc, int loc) {
    if (rc == -1) {
      kevr_errprintf(loc, 50, 103, 0, fn);
      return false;
    }
    if (rc > 0) result |= 1;
    return true;
  };

  KEVR_ARRAY* names = event_array(stk, stk->names_arr);
  KEVR_ARRAY* delist = event_array(stk, stk->delist_arr);
  KEVR_ARRAY* dists = event_array(stk, stk->dists_arr);
  KEVR_ARRAY* shares = event_array(stk, stk->shares_arr);
  KEVR_ARRAY* nasdin = event_array(stk, stk->nasdin_arr);
  KEVR_TIMESERIES* prc = present(stk, &KEVR_STK_STRUCT::prc_ts, STK_PRICES);

  if (names != nullptr && !events(kevr_stk_delrng_names(names, beg, end, names_flag), 6443)) return -1;
  if (delist != nullptr) {
    if (!events(kevr_stk_delrng_delists(delist, beg, end), 6444)) return -1;
    // A delisting on a day without trading moves back to the last trading day.
    if (prc != nullptr && prc->cal != nullptr && prc->cal->calid == KEVR_CALID_DAILY && delist->num > 0) {
      KEVR_STK_DELIST& last = static_cast<KEVR_STK_DELIST*>(delist->arr)[delist->num - 1];
      if (last.dlstdt >= 19251231) {
        const int i = kevr_cal_search(prc->cal, KEVR_CAL_ARR_DATE, &last.dlstdt, KEVR_SEARCH_PREV, 0);
        if (i == -1) {
          kevr_errprintf(6445, 50, 103, 0, fn);
          return -1;
        }
        if (i >= 1) last.dlstdt = prc->cal->caldt[i];
      }
    }
  }
  if (dists != nullptr && delist != nullptr && !events(kevr_stk_delrng_dists(dists, delist, beg, end), 6446))
    return -1;
  if (shares != nullptr && !events(kevr_stk_delrng_shares(shares, beg, end, d, shares_flag), 6447)) return -1;
  if (nasdin != nullptr && nasdin_flag == 1 && !events(kevr_stk_delrng_nasdin(nasdin, beg, end), 6448)) return -1;
  if ((stk->loaded & STK_GROUPS) != 0 && stk->group_arr != nullptr &&
      !events(kevr_stk_delrng_groups(stk->group_arr, stk->num_groups, beg, end), 6449))
    return -1;

  for (const SeriesSlot& slot : kSeries) {
    KEVR_TIMESERIES* ts = present(stk, slot.ts, slot.bit);
    if (ts == nullptr) continue;
    const bool returns = slot.bit == STK_RETURNS || slot.bit == STK_RETXS;
    // The periods cut out of a return series read -77.0; afterwards its
    // missing value is -88.0 again. A cut trades series reads -99.
    if (returns) set_template(ts, -77.0);
    if (slot.bit == STK_TRADES) set_template(ts, -99.0);
    const int rc = cut_series(ts, beg, end, c);
    if (returns) set_template(ts, -88.0);
    if (rc != 0) {
      const char* who = !c.opt && slot.bit == STK_RETURNS ? "kevr_stk_delrng_all(-77)" : fn;
      kevr_errprintf(slot.loc, 1704, 103, 0, slot.name, beg, end, who);
      return -1;
    }
    if (slot.bit == STK_SPREADS) trim_zero_spreads(ts);
    if (holds_data(ts) && (!returns || prc == nullptr || holds_data(prc))) result |= 2;
  }

  // Portfolio series: the period holding beg keeps its assignment, so the cut
  // starts with the period after it, and the last period kept loses its
  // statistic.
  if ((stk->loaded & STK_PORTS) != 0 && stk->port_ts != nullptr) {
    for (int p = 0; p < stk->num_ports; ++p) {
      KEVR_TIMESERIES* ts = stk->port_ts[p];
      if (ts == nullptr) continue;
      int s = beg;
      KEVR_CAL* cal = ts->cal;
      if (cal != nullptr && cal->caldt != nullptr && (cal->caltype & KEVR_CAL_ARR_DATE) && cal->ndays >= 1 &&
          cal->ndays < cal->maxarr && cal->caldt[1] <= beg && beg < cal->caldt[cal->ndays]) {
        const int i = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &beg, KEVR_SEARCH_NEXT, 0);
        if (i == -1) {
          kevr_errprintf(6461, 1704, 103, 0, "ports", beg, end, fn);
          return -1;
        }
        // No period after the one holding beg: the cut reaches no period.
        if (i >= 1) s = i < cal->ndays ? cal->caldt[i + 1] : end;
      }
      if (s > end) s = end;
      if (cut_series(ts, s, end, c) != 0) {
        kevr_errprintf(6461, 1704, 103, 0, "ports", s, end, fn);
        return -1;
      }
      if (s != beg && ts->end > 0 && ts->end < ts->maxarr && ts->size == int(sizeof(KEVR_STK_PORT)))
        static_cast<KEVR_STK_PORT*>(ts->arr)[ts->end].port_stat = 0.0;
      if (holds_data(ts)) result |= 2;
    }
  }

  if (kevr_stk_delrng_resetdt(stk, STK_ALL_MODULES) == 0) result &= ~2;

  // End dates: the names end with the later of the delisting and the last
  // data date, the shares also not before the day before the next date.
  const int hdr_end = stk->header != nullptr && (stk->loaded & STK_HEAD) ? stk->header->enddt : 0;
  int a_end = hdr_end, b_end = hdr_end;
  if (delist != nullptr && delist->num > 0) {
    const KEVR_STK_DELIST& last = static_cast<const KEVR_STK_DELIST*>(delist->arr)[delist->num - 1];
    int nextday = 0;
    if (last.nextdt != 0) {
      const int lin = kevr_cal_dt2lin(last.nextdt);
      if (lin == -1) {
        kevr_errprintf(5640, 51, 103, 0, "kevr_cal_dt2lin(linear_nextdt)", fn);
        std::fprintf(stderr, "Permno: %d\n", stk->header != nullptr ? stk->header->permno : stk->permno);
        return -1;
      }
      nextday = kevr_cal_lin2dt(lin - 1);
      if (nextday == -1) {
        kevr_errprintf(5640, 51, 103, 0, "kevr_cal_lin2dt(nextdt)", fn);
        return -1;
      }
    }
    a_end = last.dlstdt > hdr_end ? last.dlstdt : hdr_end;
    b_end = nextday > a_end ? nextday : a_end;
  }
  if (names != nullptr && kevr_util_reset_enddts(names, a_end, int(offsetof(KEVR_STK_NAME, namedt)),
                                                 int(offsetof(KEVR_STK_NAME, nameenddt))) != 0) {
    kevr_errprintf(5640, 51, 103, 0, "kevr_util_reset_enddts(names_arr)", fn);
    return -1;
  }
  if (shares != nullptr && kevr_util_reset_enddts(shares, b_end, int(offsetof(KEVR_STK_SHARE, shrsdt)),
                                                  int(offsetof(KEVR_STK_SHARE, shrsenddt))) != 0) {
    kevr_errprintf(5677, 51, 103, 0, "kevr_util_reset_enddts(shares_arr)", fn);
    return -1;
  }
  if (nasdin != nullptr && kevr_util_reset_enddts(nasdin, kOpenEnd, int(offsetof(KEVR_STK_NASDIN, nsd_begdt)),
                                                  int(offsetof(KEVR_STK_NASDIN, nsd_enddt))) != 0) {
    kevr_errprintf(5682, 51, 103, 0, "kevr_util_reset_enddts(nasdin_arr)", fn);
    return -1;
  }
  return result;
}

}  // namespace

int kevr_stk_delrng_all(KEVR_STK_STRUCT* stk, int beg, int end, int d, int names_flag, int shares_flag,
                        int nasdin_flag) {
  return cut_all(stk, beg, end, d, names_flag, shares_flag, nasdin_flag, Cut{"kevr_stk_delrng_all", false, 0});
}

int kevr_stk_delrng_all_opt(KEVR_STK_STRUCT* stk, int beg, int end, int d, int names_flag, int shares_flag,
                            int nasdin_flag, int prcflag) {
  static const char* const fn = "kevr_stk_delrng_all_opt";
  if (prcflag < 1 || prcflag > 4) {
    kevr_errprintf(9999, 1711, 101, 0, "prcflag", prcflag, fn);
    return -1;
  }
  return cut_all(stk, beg, end, d, names_flag, shares_flag, nasdin_flag, Cut{fn, true, prcflag - 1});
}

// The dates of the first and last used periods of the selected series, or
// with a negative flags the values the trades series holds there; the last
// delisting date counts for both ends.
int kevr_stk_delrng_resetdt(KEVR_STK_STRUCT* stk, int flags) {
  if (stk == nullptr) return 0;
  const int bits = flags < 0 ? -flags : flags;
  int first = kOpenEnd, last = 0;
  auto take = [&](int lo, int hi) {
    if (lo < first) first = lo;
    if (hi > last) last = hi;
  };
  auto take_dates = [&](const KEVR_TIMESERIES* ts) {
    if (ts != nullptr && holds_data(ts) && readable_range(ts)) take(ts->cal->caldt[ts->beg], ts->cal->caldt[ts->end]);
  };
  for (const SeriesSlot& slot : kSeries) {
    if (slot.bit == STK_TRADES || slot.bit == STK_ALTPRCS) continue;
    if (bits & slot.bit) take_dates(present(stk, slot.ts, slot.bit));
  }
  const KEVR_TIMESERIES* trades = present(stk, &KEVR_STK_STRUCT::numtrd_ts, STK_TRADES);
  if (flags > 0 && (bits & STK_TRADES) && first == kOpenEnd) take_dates(trades);
  if (flags < 0 && trades != nullptr && holds_data(trades) && readable_range(trades) && trades->size == 4) {
    const int* v = static_cast<const int*>(trades->arr);
    take(v[trades->beg], v[trades->end]);
  }
  if ((bits & STK_ALTPRCS) && first == kOpenEnd) take_dates(present(stk, &KEVR_STK_STRUCT::altprc_ts, STK_ALTPRCS));
  const KEVR_ARRAY* delist = event_array(stk, stk->delist_arr);
  if ((bits & STK_EVENTS) && delist != nullptr && delist->arr != nullptr && delist->num > 0 &&
      delist->num <= delist->maxarr && delist->size == int(sizeof(KEVR_STK_DELIST))) {
    const int dl = static_cast<const KEVR_STK_DELIST*>(delist->arr)[delist->num - 1].dlstdt;
    take(dl, dl);
  }
  if (first == kOpenEnd) first = 0;
  if (first <= 0 && last <= 0) return 0;
  if (stk->header != nullptr && (stk->loaded & STK_HEAD)) {
    stk->header->begdt = first;
    stk->header->enddt = last;
  }
  return 1;
}
