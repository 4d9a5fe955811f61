// The write side of ZMB sets, through the shared write side with the merged
// kind's tables (kevr_zmb_kind.cpp): a new set with one module per wanted
// member and a copy of the ZMB code and data-group reference, module builds,
// inserts of one company record, deletes, set deletion, and adding modules to
// a set or taking them out. Every change goes through the root's write
// session.
//
// An insert writes each item module's and the security part's mapped series
// back into their stored-event rows first; when that fails for any module the
// insert fails before anything is written, so no record is stored with
// events that do not match its series.
#include "../roots/kevr_setkind.h"
#include "kevr_zmb_internal.h"

namespace {

// The mapped series of every wanted item module and of the security part.
int unmap_wanted(KEVR_ZMB* zmb, int wanted) {
  for (const kevr_zmb::Module& m : kevr_zmb::kModules) {
    if ((wanted & m.bit) == 0) continue;
    int r = 0;
    if (m.part == kevr_zmb::ITEM) r = kevr_zmb_unmap_item_mod(&(zmb->*(m.item)));
    else if (m.part == kevr_zmb::SEC) r = kevr_zmb_unmap_sec_mod(&zmb->sec);
    if (r != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_zmb_insert");
      return -1;
    }
  }
  return 0;
}

}  // namespace

int kevr_zmb_newset(const char* directory, int setid, int wanted) {
  return kevr_setw_newset(&kevr_zmb_kind, directory, setid, wanted);
}

int kevr_zmb_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** module_out) {
  static constexpr KEVR_MODLOAD_LOCS locs = {1520, 1521, 1526, {1522, 1523, 1575, 1525, 1524, 0, 0, 0, 1526}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, module_out, locs, "kevr_zmb_modload");
}

int kevr_zmb_insert(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted) {
  if (zmb != nullptr && unmap_wanted(zmb, wanted) != 0) return -1;
  return kevr_setw_insert(&kevr_zmb_kind, kevrnum, setid, key, zmb, wanted);
}

int kevr_zmb_insert_nounmap(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted) {
  return kevr_setw_insert(&kevr_zmb_kind, kevrnum, setid, key, zmb, wanted);
}

int kevr_zmb_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kevr_zmb_kind, kevrnum, setid, key); }

int kevr_zmb_delset(const char* directory, int setid) { return kevr_setw_delset(&kevr_zmb_kind, directory, setid); }

int kevr_zmb_add_toset(const char* directory, int setid, int wanted) {
  return kevr_setw_add_toset(&kevr_zmb_kind, directory, setid, wanted);
}

int kevr_zmb_del_fromset(const char* directory, int setid, int wanted) {
  return kevr_setw_del_fromset(&kevr_zmb_kind, directory, setid, wanted);
}
