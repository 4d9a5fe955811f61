// The write side of ZMB sets over the shape the set types with an object list
// per module bit share (roots/kevr_setwrite.h): a new set with one module per
// wanted member and a copy of the ZMB code and data-group reference, module
// builds, inserts of one company record, deletes, set deletion, and adding
// modules to a set or taking them out. Every change goes through the root's
// write session.
//
// An insert writes each item module's and the security part's mapped series
// back into their stored-event rows first; when that fails for any module the
// insert fails before anything is written, so no record is stored with
// events that do not match its series.
#include <string>

#include "../kevr_root_table.h"
#include "../roots/kevr_setwrite.h"
#include "kevr_zmb_internal.h"
#include "kevr_zmb_refparts.h"

namespace {

int init_layer() { return kevr_zmb_init(nullptr); }

KEVR_OBJ_ELEM** list_of(void* structure, int bit) {
  return kevr_zmb::list_of(static_cast<KEVR_ZMB*>(structure), bit);
}

// The new root's "kevr_zmb_ca_ref.bin": the one of the library's alternate
// init directory, loaded and written again.
int copy_caref(int /*kevrnum*/, const char* rootdir) {
  static const char* const fn = "kevr_zmb_newset";
  if (ovu_altinitdir[0] == '\0') {
    kevr_errprintf(9999, 0, 101, 0, "kevr_zmb_newset: no alternate init directory holds the ZMB reference");
    return -1;
  }
  std::string from = ovu_altinitdir;
  if (from.back() != '/') from += '/';
  KEVR_ZMB_ZMB_CA_REF part{};
  if (kevr_zmb_load_caref(from.c_str(), &part) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const int r = kevr_zmb_save_caref(rootdir, &part, 4);
  kevr_zmb::free_caref_part(&part);
  if (r != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

const KEVR_SETW_TYPE kZmbWrite = {
    KEVR_SETTYPE_ZMB, "kevr_zmb_newset", "kevr_zmb_insert", "kevr_zmb_delete", "kevr_zmb_delset",
    "kevr_zmb_modload", init_layer, list_of, kevr_zmb_datasearch, nullptr, copy_caref,
};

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
  return kevr_setw_newset(&kZmbWrite, directory, setid, wanted);
}

int kevr_zmb_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** module_out) {
  return kevr_setw_modload(&kZmbWrite, kevrnum, modtypeidx, modid, module_out);
}

int kevr_zmb_insert(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted) {
  if (zmb != nullptr && unmap_wanted(zmb, wanted) != 0) return -1;
  return kevr_setw_insert(&kZmbWrite, kevrnum, setid, key, zmb, wanted, false);
}

int kevr_zmb_insert_nounmap(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted) {
  return kevr_setw_insert(&kZmbWrite, kevrnum, setid, key, zmb, wanted, false);
}

int kevr_zmb_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kZmbWrite, kevrnum, setid, key); }

int kevr_zmb_delset(const char* directory, int setid) { return kevr_setw_delset(&kZmbWrite, directory, setid); }

namespace {

const KEVR_SETW_ADD_LOCS kAddLocs = {"kevr_zmb_add_toset", 4220, 4221, 4222, 4224, 4225, 4226, 4227, 4228, 4229};
const KEVR_SETW_DEL_LOCS kDelLocs = {"kevr_zmb_del_fromset", 769, 770, 771, 772, 773, 774};

}  // namespace

int kevr_zmb_add_toset(const char* directory, int setid, int wanted) {
  return kevr_setw_add_toset(&kZmbWrite, kAddLocs, directory, setid, wanted);
}

int kevr_zmb_del_fromset(const char* directory, int setid, int wanted) {
  return kevr_setw_del_fromset(kDelLocs, directory, setid, wanted);
}
