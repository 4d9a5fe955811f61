// Fiscal calendars: copies of a calendar whose dates are moved to the ends of
// the fiscal periods that the data's fiscal-year-end months give, the search
// of such a calendar within a series' used range, and the conversions between
// fiscal and calendar periods.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"

// Builds the fiscal calendar of `base` into `out` (whose arrays the caller
// sized for the base) from the period descriptors of `perdes_ts`; `cal` is
// the monthly calendar. Fills the descriptors' fiscal-year-end months outside
// the series' used range. 0 or -1.
int kevr_cal_shift(KEVR_CAL* cal, KEVR_TIMESERIES* perdes_ts, KEVR_CAL* base, KEVR_CAL* out);
// The same with fiscal-year-end months, source codes and update codes held in
// three int series (src_ts and upd_ts may be null).
int kevr_zmb_cal_shift(KEVR_CAL* cal, KEVR_TIMESERIES* fyr_ts, KEVR_TIMESERIES* src_ts,
                       KEVR_TIMESERIES* upd_ts, KEVR_CAL* base, KEVR_CAL* out);
// As kevr_cal_shift, repeating a date for every coded period up to the
// series' last one, whatever its fiscal-year-end month.
int kevr_cal_shift_lag(KEVR_CAL* cal, KEVR_TIMESERIES* perdes_ts, KEVR_CAL* base, KEVR_CAL* out);

// Fiscal YYYYMM and fiscal-year-end month -> calendar YYYYMM, year and month
// (all 0 when either input is 0).
void kevr_cal_shift_fy2cal(int fiscal_yyyymm, int fyr, int* cal_yyyymm, int* year, int* month);

// The first period of the run of equal dates holding the key date, among the
// series' used periods of the fiscal calendar; -2 when none, -1 on failure.
int kevr_qtn_fycal_search(KEVR_CAL* fcal, KEVR_TIMESERIES* ts, int flags, int* key, int mode,
                          int rangepos);
int kevr_zmb_fycal_search(KEVR_CAL* fcal, KEVR_TIMESERIES* ts, int flags, int* key, int mode);

// The 1-based period of `cal` holding the fiscal period that ends in the
// month of `date` (YYYYMMDD) for fiscal-year-end month fyr (0: the date's
// month); -1 on failure.
int kevr_cal_fyr_lookup(KEVR_CAL* cal, int date, int fyr);
