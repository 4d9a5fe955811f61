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
// subsets/.
#include "../calendars/kevr_cal.h"
#include "../fundamentals/kevr_qtn.h"
#include "../kevr_root_table.h"
#include "../merged/kevr_zmb.h"
#include "../treasury/kevr_trs.h"
#include "../roots/kevr_roots.h"
#include "../stocksets/kevr_ind.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"
#include "kevr_set_dispatch.h"

namespace {

using kevr_set_detail::bad_settype;
using kevr_set_detail::unavailable;

constexpr const char* kAll = "Only STK CAL IND QTN ZMB and TRS are currently supported.\n";
constexpr const char* kNoCal = "Only STK QTN IND ZMB and TRS are currently supported.\n";
constexpr const char* kStructs = "Only STK QTN IND CAL ZMB and TRS are currently supported.\n";
constexpr const char* kDeletes = "Only STK CAL IND QTN and ZMB are currently supported.\n";

KEVR_STK_STRUCT* stk_of(void** t) { return static_cast<KEVR_STK_STRUCT*>(t[KEVR_SETTYPE_STK]); }
KEVR_IND_STRUCT* ind_of(void** t) { return static_cast<KEVR_IND_STRUCT*>(t[KEVR_SETTYPE_IND]); }
KEVR_QTN* qtn_of(void** t) { return static_cast<KEVR_QTN*>(t[KEVR_SETTYPE_QTN]); }
KEVR_ZMB* zmb_of(void** t) { return static_cast<KEVR_ZMB*>(t[KEVR_SETTYPE_ZMB]); }
KEVR_TRS* trs_of(void** t) { return static_cast<KEVR_TRS*>(t[KEVR_SETTYPE_TRS]); }
KEVR_CONFIG_CAL* slot_of(void** t) { return static_cast<KEVR_CONFIG_CAL*>(t[KEVR_SETTYPE_CAL]); }

// The forward's result; a failure is reported at loc first.
int forwarded(int rc, int loc, const char* fn) {
  if (rc == -1) kevr_errprintf(loc, 50, 103, 0, fn);
  return rc;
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

// Read and read_subset share everything but the stock and index readers.
int read(int settype, int kevrnum, int setid, void* key, int keymode, void** t, int wanted, void* params,
         bool subset) {
  const char* fn = subset ? "kevr_set_read_subset" : "kevr_set_read";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kAll);
    return -1;
  }
  if (!have_table(t, fn)) return -1;
  auto* ikey = static_cast<int*>(key);
  switch (settype) {
    case KEVR_SETTYPE_CAL:
      return read_calendar(kevrnum, setid, key, keymode, t, wanted, subset ? 3157 : 3158, fn);
    case KEVR_SETTYPE_STK:
      return forwarded(subset ? kevr_stk_read_subset(kevrnum, setid, ikey, keymode, stk_of(t), wanted,
                                                     static_cast<KEVR_STK_SUBSET_PARAMS*>(params))
                              : kevr_stk_read(kevrnum, setid, ikey, keymode, stk_of(t), wanted),
                       3155, fn);
    case KEVR_SETTYPE_IND:
      return forwarded(subset ? kevr_ind_read_subset(kevrnum, setid, ikey, keymode, ind_of(t), wanted,
                                                     static_cast<KEVR_IND_SUBSET_PARAMS*>(params))
                              : kevr_ind_read(kevrnum, setid, ikey, keymode, ind_of(t), wanted),
                       3156, fn);
    // Fundamentals sets have no subset parameters either.
    case KEVR_SETTYPE_QTN:
      return forwarded(kevr_qtn_read(kevrnum, setid, ikey, keymode, qtn_of(t), wanted), subset ? 5189 : 3157, fn);
    // Merged sets have no subset parameters: both read the record as it is.
    case KEVR_SETTYPE_ZMB:
      return forwarded(kevr_zmb_read(kevrnum, setid, ikey, keymode, zmb_of(t), wanted), subset ? 5189 : 3159, fn);
    // Treasury sets take no subset parameters.
    case KEVR_SETTYPE_TRS:
      return forwarded(kevr_trs_read(kevrnum, setid, ikey, keymode, trs_of(t), wanted), subset ? 5189 : 3159, fn);
    default: return unavailable(subset ? 5189 : 3159, settype, fn);
  }
}

}  // namespace

int kevr_set_open(int settype, const char* path, int setid, void** db_struct, int wanted, const char* mode,
                  int flag) {
  static const char fn[] = "kevr_set_open";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kAll);
    return -1;
  }
  if (!have_table(db_struct, fn)) return -1;
  switch (settype) {
    case KEVR_SETTYPE_CAL: {
      const int k = kevr_openroot(path, mode);
      if (k < 0) return forwarded(-1, 3153, fn);
      KEVR_CONFIG_ROOT* root = kevr_root_get(k, 3153, 50, fn);
      if (root == nullptr) return -1;
      db_struct[KEVR_SETTYPE_CAL] = root->caldesc.tab;
      return k;
    }
    case KEVR_SETTYPE_STK:
      return forwarded(kevr_stk_open(path, setid, stk_of(db_struct), wanted, mode, flag), 3152, fn);
    case KEVR_SETTYPE_IND:
      return forwarded(kevr_ind_open(path, setid, ind_of(db_struct), wanted, mode, flag), 3154, fn);
    case KEVR_SETTYPE_QTN:
      return forwarded(kevr_qtn_open(path, setid, qtn_of(db_struct), wanted, mode, flag), 5187, fn);
    case KEVR_SETTYPE_ZMB:
      return forwarded(kevr_zmb_open(path, setid, zmb_of(db_struct), wanted, mode, flag), 5188, fn);
    case KEVR_SETTYPE_TRS:
      return forwarded(kevr_trs_open(path, setid, trs_of(db_struct), wanted, mode, flag), 5188, fn);
    default: return unavailable(5188, settype, fn);
  }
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
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kStructs);
    return -1;
  }
  if (!have_table(db_struct, fn)) return -1;
  switch (settype) {
    case KEVR_SETTYPE_CAL:
      if (KEVR_CONFIG_CAL* slot = slot_of(db_struct)) slot->calobj.ndays = 0;
      return 0;
    case KEVR_SETTYPE_STK: return forwarded(kevr_stk_null(stk_of(db_struct)), 3164, fn);
    case KEVR_SETTYPE_QTN: return forwarded(kevr_qtn_null(qtn_of(db_struct)), 5194, fn);
    case KEVR_SETTYPE_IND: return forwarded(kevr_ind_null(ind_of(db_struct)), 3164, fn);
    case KEVR_SETTYPE_ZMB: return forwarded(kevr_zmb_null(zmb_of(db_struct)), 5194, fn);
    case KEVR_SETTYPE_TRS: return forwarded(kevr_trs_null(trs_of(db_struct)), 5194, fn);
    default: return unavailable(5194, settype, fn);
  }
}

int kevr_set_clear(int settype, void** db_struct, int clearflag) {
  static const char fn[] = "kevr_set_clear";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kNoCal);
    return -1;
  }
  // Nothing to clear.
  if (db_struct == nullptr || db_struct[settype] == nullptr) return 0;
  switch (settype) {
    case KEVR_SETTYPE_CAL: slot_of(db_struct)->calobj.ndays = 0; return 0;
    case KEVR_SETTYPE_STK: return forwarded(kevr_stk_clear(stk_of(db_struct), clearflag), 5209, fn);
    case KEVR_SETTYPE_QTN: return forwarded(kevr_qtn_clear(qtn_of(db_struct), clearflag), 5210, fn);
    case KEVR_SETTYPE_IND: return forwarded(kevr_ind_clear(ind_of(db_struct), clearflag), 5211, fn);
    case KEVR_SETTYPE_ZMB: return forwarded(kevr_zmb_clear(zmb_of(db_struct), clearflag), 5212, fn);
    case KEVR_SETTYPE_TRS: return forwarded(kevr_trs_clear(trs_of(db_struct), clearflag), 5212, fn);
    default: return unavailable(5212, settype, fn);
  }
}

int kevr_set_insert(int settype, int kevrnum, int setid, int key, void** db_struct, int flag) {
  static const char fn[] = "kevr_set_insert";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kAll);
    return -1;
  }
  if (!have_table(db_struct, fn)) return -1;
  switch (settype) {
    case KEVR_SETTYPE_CAL: {
      // A created calendar stays created when its save fails.
      KEVR_CONFIG_CAL* slot = need_slot(db_struct, 5199, fn);
      if (slot == nullptr) return -1;
      if (kevr_cal_create(kevrnum, slot->calid) < 0) return forwarded(-1, 5199, fn);
      return forwarded(kevr_cal_save(kevrnum, slot->calid, &slot->calobj), 5200, fn);
    }
    case KEVR_SETTYPE_STK: return forwarded(kevr_stk_insert(kevrnum, setid, key, stk_of(db_struct), flag), 5196, fn);
    case KEVR_SETTYPE_QTN: return forwarded(kevr_qtn_insert(kevrnum, setid, key, qtn_of(db_struct), flag), 5198, fn);
    case KEVR_SETTYPE_IND: return forwarded(kevr_ind_insert(kevrnum, setid, key, ind_of(db_struct), flag), 5197, fn);
    case KEVR_SETTYPE_ZMB: return forwarded(kevr_zmb_insert(kevrnum, setid, key, zmb_of(db_struct), flag), 5215, fn);
    case KEVR_SETTYPE_TRS: return forwarded(kevr_trs_insert(kevrnum, setid, key, trs_of(db_struct), flag), 5215, fn);
    default: return unavailable(5215, settype, fn);
  }
}

int kevr_set_update(int settype, int kevrnum, int setid, int key, void** db_struct, int flag) {
  static const char fn[] = "kevr_set_update";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kAll);
    return -1;
  }
  if (!have_table(db_struct, fn)) return -1;
  switch (settype) {
    case KEVR_SETTYPE_CAL: {
      KEVR_CONFIG_CAL* slot = need_slot(db_struct, 5204, fn);
      if (slot == nullptr) return -1;
      return forwarded(kevr_cal_save(kevrnum, slot->calid, &slot->calobj), 5204, fn);
    }
    case KEVR_SETTYPE_STK: return forwarded(kevr_stk_update(kevrnum, setid, key, stk_of(db_struct), flag), 5201, fn);
    case KEVR_SETTYPE_QTN: return forwarded(kevr_qtn_update(kevrnum, setid, key, qtn_of(db_struct), flag), 5203, fn);
    case KEVR_SETTYPE_IND: return forwarded(kevr_ind_update(kevrnum, setid, key, ind_of(db_struct), flag), 5202, fn);
    case KEVR_SETTYPE_ZMB: return forwarded(kevr_zmb_update(kevrnum, setid, key, zmb_of(db_struct), flag), 5216, fn);
    case KEVR_SETTYPE_TRS: return forwarded(kevr_trs_update(kevrnum, setid, key, trs_of(db_struct), flag), 5216, fn);
    default: return unavailable(5216, settype, fn);
  }
}

// A calendar is deleted by its id, the key.
int kevr_set_delete(int settype, int kevrnum, int setid, int key, void** /*db_struct*/) {
  static const char fn[] = "kevr_set_delete";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    bad_settype(settype, fn, kDeletes);
    return -1;
  }
  switch (settype) {
    case KEVR_SETTYPE_CAL: return forwarded(kevr_cal_delete(kevrnum, key), 5208, fn);
    case KEVR_SETTYPE_STK: return forwarded(kevr_stk_delete(kevrnum, setid, key), 5205, fn);
    case KEVR_SETTYPE_QTN: return forwarded(kevr_qtn_delete(kevrnum, setid, key), 5207, fn);
    case KEVR_SETTYPE_IND: return forwarded(kevr_ind_delete(kevrnum, setid, key), 5206, fn);
    case KEVR_SETTYPE_ZMB: return forwarded(kevr_zmb_delete(kevrnum, setid, key), 5217, fn);
    // Dispatched although the list line of kDeletes leaves treasury sets out.
    case KEVR_SETTYPE_TRS: return forwarded(kevr_trs_delete(kevrnum, setid, key), 5217, fn);
    default: return unavailable(5217, settype, fn);
  }
}

int kevr_set_data_itm_lookup(KEVR_CA_REF* ref, int settype, const char* item, int keyset, void* db_struct,
                             int* index) {
  static const char fn[] = "kevr_set_data_itm_lookup";
  switch (settype) {
    case KEVR_SETTYPE_STK:
      return forwarded(
          kevr_stk_data_itm_lookup(item, keyset, static_cast<KEVR_STK_STRUCT*>(db_struct), ref, index), 9999, fn);
    case KEVR_SETTYPE_IND:
      return forwarded(
          kevr_ind_data_itm_lookup(item, keyset, static_cast<KEVR_IND_STRUCT*>(db_struct), ref, index), 9999, fn);
    case KEVR_SETTYPE_ZMB:
      return forwarded(kevr_data_itm_lookup(item, keyset, static_cast<KEVR_ZMB*>(db_struct), index), 5212, fn);
    case KEVR_SETTYPE_TRS:
      return forwarded(kevr_trs_data_itm_lookup(item, keyset, static_cast<KEVR_TRS*>(db_struct), index), 5212, fn);
    default: kevr_errprintf(9999, 1721, 101, 0, "settype", settype, fn); return -1;
  }
}
