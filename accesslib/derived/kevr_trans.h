// Translations of time series from one calendar to another: selections of one
// source value per target period, aggregations over the target period,
// extreme values and portfolio records, and the derived price series built on
// them. Every translation takes its per-period source ranges from the calendar
// link cache and never keeps or frees the linked map.
#pragma once

#include "../kevr_types.h"

struct KEVR_STK_STRUCT;

// ---- Selections ---------------------------------------------------------------
int kevr_trans_last(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_first(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_last_previous(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target,
                             KEVR_TIMESERIES* flags, KEVR_TIMESERIES* dates, int par_flag);
// Returns the number of periods in the target's valid range (0 when none).
// flags and dates hold at least the target calendar's ndays + 1 ints.
int kevr_trans_lastdel(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int* flags, int* dates);
int kevr_trans_last_closest(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, KEVR_ARRAY* dists,
                            int maxsteps, int par_flag);

// ---- Aggregations ---------------------------------------------------------------
int kevr_trans_comp_returns(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_total(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_average(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_median(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_level(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int basedate, float base);
int kevr_trans_cumret(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int basedate);
int kevr_trans_beta(KEVR_TIMESERIES* source, KEVR_TIMESERIES* market, KEVR_TIMESERIES* target,
                    int winbeg, int winend, float maxmiss, int mode);

// ---- Extreme values and portfolio records ------------------------------------------
int kevr_trans_max(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_min(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_max_gen(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag,
                       int store_flag, int mode, int digits, double tolerance);
int kevr_trans_min_gen(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag,
                       int store_flag, int mode, int digits, double tolerance);
int kevr_trans_port(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_stat(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_portstat(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int par_flag);
int kevr_trans_spread(KEVR_TIMESERIES* price, KEVR_TIMESERIES* high, KEVR_TIMESERIES* low,
                      KEVR_TIMESERIES* target, int par_flag);

// ---- Derived price series ------------------------------------------------------------
int kevr_trans_gen_prc(KEVR_TIMESERIES* price, KEVR_TIMESERIES* target, KEVR_STK_STRUCT* stk,
                       int selector, int adjust, int par_flag);
int kevr_trans_mthprc_qtn(KEVR_TIMESERIES* price, KEVR_TIMESERIES* second,
                          KEVR_TIMESERIES** output);
int kevr_trans_cap(KEVR_TIMESERIES* price, KEVR_TIMESERIES* shares, KEVR_TIMESERIES* cap, int lag);
int kevr_trans_wret(KEVR_TIMESERIES* cap, KEVR_TIMESERIES* ret, KEVR_TIMESERIES* wret, int lag);
int kevr_trans_prcbid(KEVR_TIMESERIES* price, KEVR_TIMESERIES* second, KEVR_TIMESERIES* target);
int kevr_trans_tonly(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target);
int kevr_trans_direct(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target);

// ---- Shared frame of the translation files (not for callers outside them) --------------
namespace kevr_trans_detail {

// The target's valid range as the range flag builds it, period by period in
// ascending order.
struct Range {
  int beg = 0;
  int end = 0;
  void valid(int first, int last) {
    end = last;
    if (beg == 0) beg = first;
  }
  void missing(int first, int last, int par_flag) {
    if ((par_flag == 0 || par_flag == 2) && beg == 0) beg = first;
    if (par_flag == 0 || par_flag == 1) end = last;
  }
  // A range with no valid value at one end is empty: 0/0, never 0/n or n/0.
  void finish() {
    if (beg == 0 || end == 0 || beg > end) beg = end = 0;
  }
};

// Verifies a series with kevr_obj_verify_ts and, beyond it, that the series
// can hold every period of its calendar and its range (ndays and end below
// maxarr) and that a numeric element type has its natural element size.
// Reports at `loc` (the verification's code, class 101) and returns false.
bool check_ts(const KEVR_TIMESERIES* ts, int arrtype, int subtype, int maxarr, int caltype, int loc,
              const char* fn);

// The source's map onto the target calendar (dirflag -1 or +1); null after a
// report at `loc` (message 50, class `cls`). *ndays receives the target's
// period count.
const KEVR_CAL_MAP* get_map(const KEVR_TIMESERIES* source, const KEVR_TIMESERIES* target,
                            int dirflag, int loc, const char* fn, int* ndays, int cls = 103);

// The source range of target period t. A -2 end (no source period on that
// side of the date) is clamped to the source calendar's first or last period;
// false for a -1 (failed search) entry.
bool span(const KEVR_CAL_MAP* map, int t, int srcndays, int* first, int* last);

// Natural element size of a numeric element type, 0 for the others.
int natural_size(int arrtype);

// A series without any period in use.
bool empty_series(const KEVR_TIMESERIES* ts);
// The first valid source period: a series whose beg is 0 but end is not still
// never reads its element 0 as data.
int first_valid(const KEVR_TIMESERIES* ts);

// True after a report at `loc` (message 1332, naming "source" or "target")
// when either series is missing.
bool null_pair(const KEVR_TIMESERIES* source, const KEVR_TIMESERIES* target, int loc, const char* fn);

}  // namespace kevr_trans_detail
