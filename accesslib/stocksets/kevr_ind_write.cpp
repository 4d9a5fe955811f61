// Write side of index sets: inserting, updating and deleting one index series
// module by module, the set's administration (a new set, modules added and
// removed, the set deleted), all through the shared write side with the index
// kind's tables (kevr_ind_kind.cpp), and building new index modules from a
// module type of the init configuration.
#include "../roots/kevr_setkind.h"
#include "kevr_ind_lower.h"

int kevr_ind_insert(int kevrnum, int setid, int key, KEVR_IND_STRUCT* ind, int wanted) {
  return kevr_setw_insert(&kevr_ind_kind, kevrnum, setid, key, ind, wanted);
}

int kevr_ind_update(int kevrnum, int setid, int key, KEVR_IND_STRUCT* ind, int wanted) {
  return kevr_setw_update(&kevr_ind_kind, kevrnum, setid, key, ind, wanted);
}

int kevr_ind_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kevr_ind_kind, kevrnum, setid, key); }

int kevr_ind_newset(const char* rootdir, int setid, int modmask) {
  return kevr_setw_newset(&kevr_ind_kind, rootdir, setid, modmask);
}

int kevr_ind_add_toset(const char* rootdir, int setid, int modmask) {
  return kevr_setw_add_toset(&kevr_ind_kind, rootdir, setid, modmask);
}

int kevr_ind_del_fromset(const char* rootdir, int setid, int modmask) {
  return kevr_setw_del_fromset(&kevr_ind_kind, rootdir, setid, modmask);
}

int kevr_ind_delset(const char* rootdir, int setid) { return kevr_setw_delset(&kevr_ind_kind, rootdir, setid); }

int kevr_ind_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** pmod) {
  static const char* fn = "kevr_ind_modload";
  if (pmod == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "module pointer", fn);
    return -1;
  }
  static constexpr KEVR_MODLOAD_LOCS locs = {3929, 3930, 3936, {3931, 3932, 3933, 3935, 3934, 0, 0, 0, 3936}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, pmod, locs, fn);
}
