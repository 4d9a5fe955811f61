// Data items of a treasury structure. A reference data-item row
// (KEVR_DATA_ITM) names a module id, an object id and an item number; the
// lookups turn it into the object of the structure that holds the item for
// the issue in memory:
//
//   6001 descriptor   3000 master row, 3001 issue row, 3002 index row,
//                     3003 payment array, 3004 the fifth descriptor object
//   6002 global       3005 double, 3006 integer, 3008 text-item, 3007 and
//   6010 .. 6060      2038 data-code series, each at the item number less 1
//   (item modules)    (item number 0 gives the first series too)
//
// A treasury item is bound again at every lookup, so its cached pointer always
// reflects the structure used last. An item number beyond a series table
// gives -7, the answer for an object the structure does not hold, and
// nothing is read.
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "../roots/kevr_partlookup.h"
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

using kevr_partlookup::check_part;
using kevr_partlookup::entry_of;
using kevr_partlookup::pick;
using kevr_partlookup::pick_one;

// The kind of series an object id names, or -1.
int kind_of_objid(int objid) {
  switch (objid) {
    case KEVR_TRS_OBJ_DOUBLE: return K_DOUBLE;
    case KEVR_TRS_OBJ_INT: return K_INT;
    case KEVR_TRS_OBJ_TEXT: return K_TEXT;
    case KEVR_TRS_OBJ_DC:
    case KEVR_TRS_OBJ_DC_ALT: return K_DC;
    default: return -1;
  }
}

template <class P>
int series_lookup(P* part, int objid, int itmnum, void** obj, const char* fn) {
  const int k = kind_of_objid(objid);
  if (k < 0) {
    kevr_errprintf(9999, 303, 101, 0, fn);
    return -1;
  }
  return with_kind(part, KindId(k), [&](const KindInfo&, int n, KEVR_TIMESERIES** ts, auto&) {
    return pick(ts, n, entry_of(itmnum), obj);
  });
}

template <class Row>
Row* rows_of(KEVR_ARRAY* a, int* count) {
  *count = 0;
  if (a == nullptr || a->arr == nullptr || a->size != int(sizeof(Row))) return nullptr;
  *count = a->num < a->maxarr ? a->num : a->maxarr;
  return static_cast<Row*>(a->arr);
}

}  // namespace

// ---- Part lookups ---------------------------------------------------------------------------------

int kevr_trs_descrip_lookup(KEVR_TRS_DESCRIP* d, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_trs_descrip_lookup";
  if (check_part(d, itmnum, obj, "desc or itmNum", fn) != 0) return -1;
  // The descriptor's objects are whole records: the item number selects nothing.
  switch (objid) {
    case KEVR_TRS_OBJ_MASTER: return pick_one(d->master, obj);
    case KEVR_TRS_OBJ_ISSUE: return pick_one(d->issue, obj);
    case KEVR_TRS_OBJ_INDEX: return pick_one(d->index, obj);
    case KEVR_TRS_OBJ_PAYMENT: return pick_one(d->payment, obj);
    case KEVR_TRS_OBJ_DESCRIP5: return pick_one(d->extra, obj);
    default:
      kevr_errprintf(9999, 303, 101, 0, fn);
      return -1;
  }
}

int kevr_trs_item_mod_lookup(KEVR_TRS_ITEM_MOD* mod, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_trs_item_mod_lookup";
  if (check_part(mod, itmnum, obj, "itmMod or itmNum", fn) != 0) return -1;
  return series_lookup(mod, objid, itmnum, obj, fn);
}

int kevr_trs_global_lookup(KEVR_TRS_GLOBAL* global, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_trs_global_lookup";
  if (check_part(global, itmnum, obj, "global or itmNum", fn) != 0) return -1;
  return series_lookup(global, objid, itmnum, obj, fn);
}

// ---- Pointer construction -------------------------------------------------------------------------

int kevr_trs_pointer_construction(KEVR_TRS* trs, KEVR_DATA_ITM* row) {
  static const char* const fn = "kevr_trs_pointer_construction";
  if (trs == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "trsptr", fn);
    return -1;
  }
  void* obj = nullptr;
  int r;
  if (row->modid == KEVR_TRS_MODID_DESCRIP) {
    r = kevr_trs_descrip_lookup(&trs->descrip, row->objid, row->objnum, &obj);
  } else if (row->modid == KEVR_TRS_MODID_GLOBAL) {
    r = kevr_trs_global_lookup(trs->global, row->objid, row->objnum, &obj);
  } else if (KEVR_TRS_ITEM_MOD* mod = item_of_modid(trs, row->modid)) {
    r = kevr_trs_item_mod_lookup(mod, row->objid, row->objnum, &obj);
  } else {
    return -2;
  }
  if (r == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (r == 0) row->objptr = obj;
  return r;
}

int kevr_trs_data_itm_lookup(const char* name, int keyset, KEVR_TRS* trs, int* index) {
  static const char* const fn = "kevr_trs_data_itm_lookup";
  if (trs == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "trsptr", fn);
    return -1;
  }
  int n = 0;
  KEVR_DATA_ITM* rows = trs->ca_ref != nullptr ? rows_of<KEVR_DATA_ITM>(trs->ca_ref->kevr_data_itm_arr, &n) : nullptr;
  if (rows == nullptr || name == nullptr) return -2;
  KEVR_DATA_ITM key{};
  key.keyset = keyset;
  std::strncpy(key.itm_name, name, sizeof key.itm_name - 1);
  const int i = kevr_bsearch(&key, rows, n, int(sizeof(KEVR_DATA_ITM)), kevr_cmp_data_itm, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  KEVR_DATA_ITM copy = rows[i];
  const int r = kevr_trs_pointer_construction(trs, &copy);
  if (r == -1) {
    if (index != nullptr) *index = 0;
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  rows[i].objptr = copy.objptr;
  if (index != nullptr) *index = i;
  return r;
}

// ---- Reference rows -------------------------------------------------------------------------------

int kevr_trs_ca_itm_mod_lookup(KEVR_TRS* trs, int modid, KEVR_CA_ITM_MOD** row) {
  static const char* const fn = "kevr_trs_ca_itm_mod_lookup";
  if (row != nullptr) *row = nullptr;
  if (trs == nullptr || trs->ca_ref == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "trs or ca_ref", fn);
    return -1;
  }
  int n = 0;
  KEVR_CA_ITM_MOD* rows = rows_of<KEVR_CA_ITM_MOD>(trs->ca_ref->kevr_ca_itm_mod_arr, &n);
  if (rows == nullptr) return -2;
  KEVR_CA_ITM_MOD key{};
  key.itmmodid = modid;
  const int i = kevr_bsearch(&key, rows, n, int(sizeof(KEVR_CA_ITM_MOD)), kevr_cmp_ca_itm_mod, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  *row = &rows[i];
  return 0;
}

int kevr_trs_itm_info_lookup(const char* name, int /*keyset*/, KEVR_TRS* trs, int* index) {
  static const char* const fn = "kevr_trs_itm_info_lookup";
  if (index != nullptr) *index = 0;
  if (trs == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "trsptr", fn);
    return -1;
  }
  int n = 0;
  KEVR_ITM_INFO* rows = trs->ca_ref != nullptr ? rows_of<KEVR_ITM_INFO>(trs->ca_ref->kevr_itm_info_arr, &n) : nullptr;
  if (rows == nullptr || name == nullptr) return -2;
  KEVR_ITM_INFO key{};
  std::strncpy(key.itm_name, name, sizeof key.itm_name - 1);
  const int i = kevr_bsearch(&key, rows, n, int(sizeof(KEVR_ITM_INFO)), kevr_cmp_itm_info, KEVR_SEARCH_EXACT);
  if (i == -2) return -2;
  if (i < 0) return -1;
  if (index != nullptr) *index = i;
  return 0;
}
