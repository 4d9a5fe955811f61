// Administration of treasury sets: creating a set (and the root when it does
// not exist yet), adding modules to it and removing them, deleting it, through
// the shared write side with the treasury kind's tables (kevr_trs_kind.cpp),
// which checks all a change needs before it changes anything; and building
// one treasury module from its module type. Any refusal or failure closes the
// root without saving, which rolls its write session back.
#include "../roots/kevr_setkind.h"
#include "kevr_trs_internal.h"

// ---- Modules ---------------------------------------------------------------------------------------

int kevr_trs_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  static const char* const fn = "kevr_trs_modload";
  if (out == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "module out", fn);
    return -1;
  }
  *out = nullptr;
  static constexpr KEVR_MODLOAD_LOCS locs = {1520, 1521, 1526, {1522, 1523, 1575, 1525, 1524, 0, 0, 0, 1526}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, out, locs, fn);
}

// ---- Sets ------------------------------------------------------------------------------------------

int kevr_trs_newset(const char* path, int setid, int mask) { return kevr_setw_newset(&kevr_trs_kind, path, setid, mask); }

int kevr_trs_add_toset(const char* path, int setid, int mask) {
  return kevr_setw_add_toset(&kevr_trs_kind, path, setid, mask);
}

int kevr_trs_del_fromset(const char* path, int setid, int mask) {
  return kevr_setw_del_fromset(&kevr_trs_kind, path, setid, mask);
}

int kevr_trs_delset(const char* path, int setid) { return kevr_setw_delset(&kevr_trs_kind, path, setid); }
