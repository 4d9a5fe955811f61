// The write side of a stock set: storing, rewriting and deleting the records
// of one security in the set's modules, the set's administration (a new set,
// modules added and removed), all through the shared write side with the
// stock kind's tables (kevr_stk_kind.cpp), and building a new module from a
// module type of the init configuration.
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setkind.h"
#include "kevr_stk.h"
#include "kevr_stk_lower.h"

int kevr_stk_insert(int kevrnum, int setid, int key, KEVR_STK_STRUCT* stk, int wanted) {
  return kevr_setw_insert(&kevr_stk_kind, kevrnum, setid, key, stk, wanted);
}

int kevr_stk_update(int kevrnum, int setid, int key, KEVR_STK_STRUCT* stk, int wanted) {
  return kevr_setw_update(&kevr_stk_kind, kevrnum, setid, key, stk, wanted);
}

int kevr_stk_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kevr_stk_kind, kevrnum, setid, key); }

int kevr_stk_newset(const char* root, int setid, int modmask) {
  return kevr_setw_newset(&kevr_stk_kind, root, setid, modmask);
}

int kevr_stk_add_toset(const char* root, int setid, int modmask) {
  return kevr_setw_add_toset(&kevr_stk_kind, root, setid, modmask);
}

int kevr_stk_del_fromset(const char* root, int setid, int modmask) {
  return kevr_setw_del_fromset(&kevr_stk_kind, root, setid, modmask);
}

int kevr_stk_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  static const char* const fn = "kevr_stk_modload";
  if (out == nullptr) {
    kevr_errprintf(793, 1332, 101, 0, "module pointer", fn);
    return -1;
  }
  static constexpr KEVR_MODLOAD_LOCS locs = {792, 793, 799, {794, 795, 796, 798, 797, 0, 0, 0, 799}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, out, locs, fn);
}
