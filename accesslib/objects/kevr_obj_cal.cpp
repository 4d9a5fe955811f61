// The calendar routines of the object layer, called through the hooks that
// calendars sets (kevr_obj_cal.h).
#include "kevr_obj_cal.h"

namespace {

KEVR_OBJ_CAL_HOOKS hooks{};

}  // namespace

void kevr_obj_set_cal_hooks(const KEVR_OBJ_CAL_HOOKS& h) { hooks = h; }

int kevr_obj_hook_cal_search(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos) {
  return hooks.search != nullptr ? hooks.search(cal, flags, key, mode, rangepos) : -1;
}

int kevr_obj_hook_cal_dt2lin(int date) { return hooks.dt2lin != nullptr ? hooks.dt2lin(date) : -1; }

int kevr_obj_hook_cal_lin2dt(int day) { return hooks.lin2dt != nullptr ? hooks.lin2dt(day) : -1; }

KEVR_CAL* kevr_obj_hook_cal_load(int kevrnum, int calid, int flags) {
  return hooks.load != nullptr ? hooks.load(kevrnum, calid, flags) : nullptr;
}
