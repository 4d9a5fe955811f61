// The write side of a QTN set: creating a set, building its modules, adding
// modules to a set and removing them, inserting, updating and deleting the
// records of one company, deleting a set, through the shared write side with
// the fundamentals kind's tables (kevr_qtn_kind.cpp); and telling whether a
// module's object list holds data.
#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setkind.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"

int kevr_qtn_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list) {
  // Only the module global is pointed at the root's table; the list decides.
  (void)modnum;
  if (KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr))
    module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  return kevr_setw_datasearch(list, 4219, "kevr_qtn_datasearch");
}

int kevr_qtn_newset(const char* dir, int setid, int wanted) { return kevr_setw_newset(&kevr_qtn_kind, dir, setid, wanted); }

int kevr_qtn_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  static constexpr KEVR_MODLOAD_LOCS locs = {1520, 1521, 1526, {1522, 1523, 1575, 1525, 1524, 0, 0, 0, 1526}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, out, locs, "kevr_qtn_modload");
}

int kevr_qtn_insert(int kevrnum, int setid, int key, KEVR_QTN* qtn, int wanted) {
  return kevr_setw_insert(&kevr_qtn_kind, kevrnum, setid, key, qtn, wanted);
}

int kevr_qtn_update(int kevrnum, int setid, int key, KEVR_QTN* qtn, int wanted) {
  return kevr_setw_update(&kevr_qtn_kind, kevrnum, setid, key, qtn, wanted);
}

int kevr_qtn_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kevr_qtn_kind, kevrnum, setid, key); }

int kevr_qtn_delset(const char* dir, int setid) { return kevr_setw_delset(&kevr_qtn_kind, dir, setid); }

int kevr_qtn_add_toset(const char* dir, int setid, int wanted) {
  return kevr_setw_add_toset(&kevr_qtn_kind, dir, setid, wanted);
}

int kevr_qtn_del_fromset(const char* dir, int setid, int wanted) {
  return kevr_setw_del_fromset(&kevr_qtn_kind, dir, setid, wanted);
}
