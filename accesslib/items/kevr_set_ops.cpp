// The generic set dispatch for the other operations: opening with the
// structure's initialisation, reading (with or without subset parameters),
// emptying and clearing a structure, inserting, updating and deleting a
// record, and finding a data item's row. Each routine takes the set type and
// forwards to the routine of that type; a -1 from it is reported here under
// the routine's own location, any other result (a root number, -2, -3, -4, a
// 2 for a key already there) is handed back unchanged.
//
// The set-structure table has one entry per set type. Entry 0 is a calendar
// slot of the root (KEVR_CONFIG_CAL): reading replaces it with the slot read,
// emptying and clearing empty its calendar, inserting and updating store its
// calendar under its id; opening with set type 0 opens the root itself and
// stores the root's table of calendar slots there instead. The subset
// parameters of kevr_set_read_subset are those of the set type
// (KEVR_STK_SUBSET_PARAMS or KEVR_IND_SUBSET_PARAMS; fundamentals, merged and
// treasury sets take none); kevr_set_subset_parload, which makes them, is with them in
// subsets/. Each routine finds the set type's kind (kevr_set_kinds.cpp) and
// calls its routine with the entry of its type.
#include "../calendars/kevr_cal.h"
#include "../kevr_root_table.h"
#include "../roots/kevr_roots.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"
#include "kevr_set_dispatch.h"

namespace {

using kevr_set_detail::bad_settype;
using kevr_set_detail::forwarded;

constexpr const char* kAll = "Only STK CAL IND QTN ZMB and TRS are currently supported.\n";
constexpr const char* kNoCal = "Only STK QTN IND ZMB and TRS are currently supported.\n";
constexpr const char* kStructs = "Only STK QTN IND CAL ZMB and TRS are currently supported.\n";
constexpr const char* kDeletes = "Only STK CAL IND QTN and ZMB are currently supported.\n";

KEVR_CONFIG_CAL* slot_of(void** t) { return static_cast<KEVR_CONFIG_CAL*>(t[KEVR_SETTYPE_CAL]); }

// The kind of a set type other than the calendars, or null after the two
// lines of a bad set type (the calendars pass with null).
bool known(int settype, const char* fn, const char* supported, const KEVR_SET_KIND** kind) {
  *kind = settype == KEVR_SETTYPE_CAL ? nullptr : kevr_set_kind(settype);
  if (settype == KEVR_SETTYPE_CAL || *kind != nullptr) return true;
  bad_settype(settype, fn, supported);
  return false;
}

bool have_table(void** t, const char* fn) {
  if (t != nullptr) return true;
  kevr_errprintf(9999, 1332, 101, 0, "db_struct", fn);
  return false;
}

// The calendar slot of entry 0, reported at loc when it is missing.
KEVR_CONFIG_CAL* need_slot(void** t, int loc, const char* fn) {
  KEVR_CONFIG_CAL* slot = slot_of(t);
  if (slot == nullptr) kevr_errprintf(loc, 1332, 101, 0, "calendar slot", fn);
  return slot;
}

// Reads into entry 0 the slot of the calendar `key` names; the arrays are
// `wanted` or those of the slot entry 0 held.
int read_calendar(int kevrnum, int setid, void* key, int keymode, void** t, int wanted, int loc, const char* fn) {
  const KEVR_CONFIG_CAL* held = slot_of(t);
  const int flags = wanted != 0 ? wanted : held != nullptr ? held->stored : 0;
  auto** out = reinterpret_cast<KEVR_CONFIG_CAL**>(&t[KEVR_SETTYPE_CAL]);
  return forwarded(kevr_cal_read(kevrnum, setid, static_cast<int*>(key), keymode, out, flags), loc, fn);
}

// Read and read_subset share everything but the kinds' subset readers; a kind
// without one reads as without parameters.
int read(int settype, int kevrnum, int setid, void* key, int keymode, void** t, int wanted, void* params,
         bool subset) {
  const char* fn = subset ? "kevr_set_read_subset" : "kevr_set_read";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kAll, &k) || !have_table(t, fn)) return -1;
  if (k == nullptr) return read_calendar(kevrnum, setid, key, keymode, t, wanted, subset ? 3157 : 3158, fn);
  auto* ikey = static_cast<int*>(key);
  if (subset && k->read_subset != nullptr)
    return forwarded(k->read_subset(kevrnum, setid, ikey, keymode, t[settype], wanted, params), k->locs.read_subset, fn);
  return forwarded(k->read(kevrnum, setid, ikey, keymode, t[settype], wanted), subset ? k->locs.read_subset : k->locs.read,
                   fn);
}

}  // namespace

int kevr_set_open(int settype, const char* path, int setid, void** db_struct, int wanted, const char* mode,
                  int flag) {
  static const char fn[] = "kevr_set_open";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kAll, &k) || !have_table(db_struct, fn)) return -1;
  if (k != nullptr) return forwarded(k->open(path, setid, db_struct[settype], wanted, mode, flag), k->locs.open, fn);
  const int r = kevr_openroot(path, mode);
  if (r < 0) return forwarded(-1, 3153, fn);
  KEVR_CONFIG_ROOT* root = kevr_root_get(r, 3153, 50, fn);
  if (root == nullptr) return -1;
  db_struct[KEVR_SETTYPE_CAL] = root->caldesc.tab;
  return r;
}

int kevr_set_read(int settype, int kevrnum, int setid, void* key, int keymode, void** db_struct, int wanted) {
  return read(settype, kevrnum, setid, key, keymode, db_struct, wanted, nullptr, false);
}

int kevr_set_read_subset(int settype, int kevrnum, int setid, void* key, int keymode, void** db_struct, int wanted,
                         void* params) {
  return read(settype, kevrnum, setid, key, keymode, db_struct, wanted, params, true);
}

int kevr_set_null(int settype, void** db_struct) {
  static const char fn[] = "kevr_set_null";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kStructs, &k) || !have_table(db_struct, fn)) return -1;
  if (k != nullptr) return forwarded(k->null(db_struct[settype]), k->locs.null, fn);
  if (KEVR_CONFIG_CAL* slot = slot_of(db_struct)) slot->calobj.ndays = 0;
  return 0;
}

int kevr_set_clear(int settype, void** db_struct, int clearflag) {
  static const char fn[] = "kevr_set_clear";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kNoCal, &k)) return -1;
  // Nothing to clear.
  if (db_struct == nullptr || db_struct[settype] == nullptr) return 0;
  if (k != nullptr) return forwarded(k->clear(db_struct[settype], clearflag), k->locs.clear, fn);
  slot_of(db_struct)->calobj.ndays = 0;
  return 0;
}

int kevr_set_insert(int settype, int kevrnum, int setid, int key, void** db_struct, int flag) {
  static const char fn[] = "kevr_set_insert";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kAll, &k) || !have_table(db_struct, fn)) return -1;
  if (k != nullptr) return forwarded(k->insert(kevrnum, setid, key, db_struct[settype], flag), k->locs.insert, fn);
  // A created calendar stays created when its save fails.
  KEVR_CONFIG_CAL* slot = need_slot(db_struct, 5199, fn);
  if (slot == nullptr) return -1;
  if (kevr_cal_create(kevrnum, slot->calid) < 0) return forwarded(-1, 5199, fn);
  return forwarded(kevr_cal_save(kevrnum, slot->calid, &slot->calobj), 5200, fn);
}

int kevr_set_update(int settype, int kevrnum, int setid, int key, void** db_struct, int flag) {
  static const char fn[] = "kevr_set_update";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kAll, &k) || !have_table(db_struct, fn)) return -1;
  if (k != nullptr) return forwarded(k->update(kevrnum, setid, key, db_struct[settype], flag), k->locs.update, fn);
  KEVR_CONFIG_CAL* slot = need_slot(db_struct, 5204, fn);
  if (slot == nullptr) return -1;
  return forwarded(kevr_cal_save(kevrnum, slot->calid, &slot->calobj), 5204, fn);
}

// A calendar is deleted by its id, the key. Treasury sets are deleted although
// the list line of kDeletes leaves them out.
int kevr_set_delete(int settype, int kevrnum, int setid, int key, void** /*db_struct*/) {
  static const char fn[] = "kevr_set_delete";
  const KEVR_SET_KIND* k = nullptr;
  if (!known(settype, fn, kDeletes, &k)) return -1;
  if (k != nullptr) return forwarded(k->del(kevrnum, setid, key), k->locs.del, fn);
  return forwarded(kevr_cal_delete(kevrnum, key), 5208, fn);
}

int kevr_set_data_itm_lookup(KEVR_CA_REF* ref, int settype, const char* item, int keyset, void* db_struct,
                             int* index) {
  static const char fn[] = "kevr_set_data_itm_lookup";
  const KEVR_SET_KIND* k = kevr_set_kind(settype);
  if (k == nullptr || k->data_itm_lookup == nullptr) {
    kevr_errprintf(9999, 1721, 101, 0, "settype", settype, fn);
    return -1;
  }
  return forwarded(k->data_itm_lookup(ref, item, keyset, db_struct, index), k->locs.lookup, fn);
}
