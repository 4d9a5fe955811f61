// Fiscal shifting of merged (ZMB) items: fiscal series are stored by fiscal
// period, and with the handle's fiscal mode "C" every keyset of fiscal items
// gets a private calendar, rebuilt per company from its fiscal-year-end
// series, on which each item presents a working copy of its series; the
// values of the item's overflow records are placed by inserting their dates.
#pragma once

#include "kevr_itm.h"

// All return 0, or -1 after a report.
int kevr_itm_shift(KEVR_ITM_HNDL* hndl);
int kevr_itm_unshift(KEVR_ITM_HNDL* hndl);
int kevr_itm_shift_cal(KEVR_ITM* itm);
int kevr_itm_shift_map_overflow(KEVR_ITM* itm);
// Inserts `date` at period `position` of the calendar (the later periods
// move up one) and regroups it.
int kevr_itm_shift_insert_date(KEVR_CAL* cal, int position, int date);
// Opens one period at `position` in the series of every item of keyset
// `keyset` on a calendar of id `calid`, and in that item's series alone.
int kevr_itm_shift_adjust_all(KEVR_ITM_HNDL* hndl, int keyset, int calid, int position);
int kevr_itm_shift_adjust_itm(KEVR_ITM* itm, int position);
