// Copying, shifting and mapping of time series, arrays and rows, and the
// date-range cuts of time series.
#pragma once

#include "../kevr_types.h"

// ---- Copies and shifts -----------------------------------------------------------

// Copies periods beg..end of src into *dst: mode KEVR_COPY_OVERLAY (1) makes
// or remakes *dst with src's layout, mode KEVR_COPY_RESET (2) fills the gap
// between *dst's range and beg..end with the missing template.
int kevr_util_copy_ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES** pdst, int beg, int end, int mode);
// Copies src's valid range into dst, period p going to period p + offset.
int kevr_util_copy_shift_ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES* dst, int offset);
// Copies src into dst with one period opened at `position`; element
// `position` of dst is not written.
int kevr_util_shift_ts(KEVR_TIMESERIES* dst, KEVR_TIMESERIES* src, int position);
// Copies count and whole buffer (template included) of src into dst.
int kevr_util_copy_arr(KEVR_ARRAY* src, KEVR_ARRAY* dst);
// Makes *pts a series of one of the slot's calendar arrays (bit 1, 2, 4, 8, 16).
int kevr_util_copy_cal2ts(KEVR_CONFIG_CAL* slot, KEVR_TIMESERIES** pts, int calbit);

// ---- Mappings onto series --------------------------------------------------------

// Fills every period of ts from the array rows in force at the period's date:
// mode 0 plain, 1 one period later, 2 the last row everywhere, 3 rows widened
// to whole calendar periods. Flag 1 opens the first row's begin (0), flag 2
// the last row's end (99999999).
int kevr_util_map_arr2ts(KEVR_ARRAY* arr, KEVR_TIMESERIES* ts, int mode, int flags, int valofs,
                         int vallen, int begofs, int endofs);
// The merged-data variant: every row applied in turn, later rows winning.
int kevr_util_map_arr2ts_tsp_zmb(KEVR_ARRAY* arr, KEVR_TIMESERIES* ts, int mode, int flags,
                                 int valofs, int vallen, int begofs, int endofs);
// Fills every period with the series' size bytes from byte `offset` of the row.
int kevr_util_map_row2ts(KEVR_ROW* row, KEVR_TIMESERIES* ts, int offset);
// Copies the field at byte `offset` of every src period into dst.
int kevr_util_map_ts2ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES* dst, int offset);

// ---- Date-range cuts -------------------------------------------------------------

// Cuts the periods strictly between the period of begdt (or the one before)
// and the period of enddt (or the one after).
int kevr_stk_delrng_ts(KEVR_TIMESERIES* ts, int begdt, int enddt);
// Cuts the periods whose dates lie within begdt..enddt; trim bit 1 trims the
// new begin past missing elements, bit 2 the new end.
int kevr_root_delrng_ts(KEVR_TIMESERIES* ts, int begdt, int enddt, int trim);
// As kevr_stk_delrng_ts, with the trimming chosen by `trim`.
int kevr_stk_delrng_ts_opt(KEVR_TIMESERIES* ts, int begdt, int enddt, int trim);
