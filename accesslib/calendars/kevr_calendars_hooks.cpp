// The calendar routines the object layer below calls (objects/kevr_obj_cal.h),
// set when the library is loaded. The archive keeps this file in every
// program that links it (accesslib/CMakeLists.txt), so that the hooks are set
// before the first call of any layer.
#include "../objects/kevr_obj_cal.h"
#include "kevr_cal.h"

extern "C" const int kevr_calendars_hooks =
    (kevr_obj_set_cal_hooks({kevr_cal_search, kevr_cal_dt2lin, kevr_cal_lin2dt, kevr_cal_load}), 1);
