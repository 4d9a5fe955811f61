// Calendar routines the object layer calls: a series is indexed by the periods
// of its calendar, so copies and cuts search calendars, missing-value fills
// count days, and the stored-form reader loads a series' calendar from its
// root. They belong to calendars/, one layer above: calendars fills this
// table when the library is loaded (calendars/kevr_calendars_hooks.cpp) and
// the object routines call them through it, so that no object of this layer
// refers to a routine above it.
#pragma once

#include "../kevr_types.h"

struct KEVR_OBJ_CAL_HOOKS {
  int (*search)(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos);  // kevr_cal_search
  int (*dt2lin)(int date);                               // kevr_cal_dt2lin
  int (*lin2dt)(int day);                                // kevr_cal_lin2dt
  KEVR_CAL* (*load)(int kevrnum, int calid, int flags);  // kevr_cal_load
};
void kevr_obj_set_cal_hooks(const KEVR_OBJ_CAL_HOOKS& hooks);

// The four routines as the object layer calls them, with their arguments and
// results; without a hook each fails (-1, or null) without a report.
int kevr_obj_hook_cal_search(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos);
int kevr_obj_hook_cal_dt2lin(int date);
int kevr_obj_hook_cal_lin2dt(int day);
KEVR_CAL* kevr_obj_hook_cal_load(int kevrnum, int calid, int flags);
