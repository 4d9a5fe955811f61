// Calendar routines the object layer calls: a series is indexed by the periods
// of its calendar, so copies and cuts search calendars, missing-value fills
// count days, and the stored-form reader loads a series' calendar from its
// root. They belong to calendars/ (defined there, declared here, one layer
// below), which is the one hook from objects/ to the layer above it.
#pragma once

#include "../kevr_types.h"

// Position of a date, time or range key in a calendar (calendars/kevr_cal_search.cpp).
int kevr_cal_search(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos);
// Day number of a YYYYMMDD date and back (calendars/kevr_cal_date.cpp).
int kevr_cal_dt2lin(int date);
int kevr_cal_lin2dt(int day);
// The calendar calid of open root kevrnum, loaded with the arrays of `flags`
// (calendars/kevr_cal_store.cpp); null after a report.
KEVR_CAL* kevr_cal_load(int kevrnum, int calid, int flags);
