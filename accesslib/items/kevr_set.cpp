// The generic set dispatch: initialising a set structure, opening a set
// without initialising its structure and closing it, whatever the set type;
// and the item handle's set record, which owns the set structure. The other
// operations of the dispatch are in kevr_set_ops.cpp.
//
// Each routine finds the set type's kind (kevr_set_kinds.cpp) and calls its
// routine. Fundamentals sets are served by the close only, which is the one
// routine here that takes them.
#include <cstdlib>
#include <cstring>

#include "../roots/kevr_roots.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"
#include "kevr_set_dispatch.h"

namespace {

using kevr_set_detail::bad_settype;
using kevr_set_detail::forwarded;

// The kind of a set type whose structure an item handle's set record holds,
// or null.
const KEVR_SET_KIND* held_kind(int settype) {
  const KEVR_SET_KIND* k = kevr_set_kind(settype);
  return k != nullptr && k->struct_size > 0 ? k : nullptr;
}

// Releases what a set structure holds through its own kind's routine, then
// its block.
int free_struct(int settype, void** db_struct) {
  if (*db_struct == nullptr) return 0;
  if (const KEVR_SET_KIND* k = held_kind(settype); k != nullptr && k->free(*db_struct, 0) != 0) return -1;
  std::free(*db_struct);
  *db_struct = nullptr;
  return 0;
}

}  // namespace

int kevr_set_init_struct(int settype, void* db_struct) {
  static const char fn[] = "kevr_set_init_struct";
  const KEVR_SET_KIND* k = kevr_set_kind(settype);
  if (k == nullptr || k->init_struct == nullptr) {
    kevr_errprintf(9999, 2057, 101, 0, "settype", settype, fn, "STK, IND, ZMB, or TRS");
    return -1;
  }
  if (k->init_struct(db_struct) == -1) {
    kevr_errprintf(k->locs.init, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_set_open_noinit(int settype, const char* path, int setid, void** db_struct, int wanted, const char* mode,
                         int flag) {
  static const char fn[] = "kevr_set_open_noinit";
  if (db_struct == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "db_struct", fn);
    return -1;
  }
  const KEVR_SET_KIND* k = kevr_set_kind(settype);
  if (k == nullptr || k->open_noinit == nullptr) {
    bad_settype(settype, fn, "Only STK, IND ZMB and TRS are currently supported.\n");
    return -1;
  }
  return forwarded(k->open_noinit(path, setid, db_struct[settype], wanted, mode, flag), k->locs.open, fn);
}

int kevr_set_close(int settype, int kevrnum, int setid, void** db_struct) {
  static const char fn[] = "kevr_set_close";
  if (db_struct == nullptr && settype != KEVR_SETTYPE_CAL) {
    kevr_errprintf(9999, 1332, 101, 0, "db_struct", fn);
    return -1;
  }
  if (settype == KEVR_SETTYPE_CAL) return forwarded(kevr_closeroot(kevrnum), 3167, fn);
  const KEVR_SET_KIND* k = kevr_set_kind(settype);
  if (k == nullptr) {
    bad_settype(settype, fn, "Only STK CAL IND QTN ZMB and TRS are currently supported.\n");
    return -1;
  }
  return forwarded(k->close(kevrnum, setid, db_struct[settype]), k->locs.close, fn);
}

// ---- The handle's set record ------------------------------------------------------------

int kevr_itm_init_set(KEVR_ITM_SET** ps, int setid, int settype, const char* set_name) {
  static const char fn[] = "kevr_itm_init_set";
  if (ps == nullptr || setid == 0 || settype == 0) return -1;
  if (*ps == nullptr) {
    *ps = static_cast<KEVR_ITM_SET*>(std::calloc(1, sizeof(KEVR_ITM_SET)));
    if (*ps == nullptr) return -1;
  } else if (free_struct((*ps)->settype, &(*ps)->db_struct) != 0) {
    // A structure left from an earlier use of the record goes through its
    // own type's release before the record takes a new one.
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ITM_SET* s = *ps;
  s->kevrnum = -1;
  s->setid = setid;
  s->settype = settype;
  if (set_name != nullptr) {
    std::strncpy(s->set_name, set_name, sizeof s->set_name - 1);
    s->set_name[sizeof s->set_name - 1] = '\0';
  }
  const KEVR_SET_KIND* k = held_kind(settype);
  if (k == nullptr) return -1;
  s->db_struct = std::calloc(1, k->struct_size);
  if (s->db_struct == nullptr) return -1;
  if (kevr_set_init_struct(settype, s->db_struct) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_clear_set(KEVR_ITM_SET* s, int clearflag) {
  if (clearflag != KEVR_CLEAR_INIT && clearflag != KEVR_CLEAR_ALL && clearflag != KEVR_CLEAR_SET &&
      clearflag != KEVR_CLEAR_LOADED) {
    kevr_errprintf(999, 2057, 101, 0, "clearflag", clearflag, "kevr_itm_clear_set",
                   "KEVR_CLEAR_INIT,KEVR_CLEAR_SET,KEVR_CLEAR_ALL");
    return -1;
  }
  if (s == nullptr || s->db_struct == nullptr) return 0;
  const KEVR_SET_KIND* k = held_kind(s->settype);
  if (k == nullptr) return 0;
  return k->clear(s->db_struct, clearflag) == -1 ? -1 : 0;
}

int kevr_itm_free_set(KEVR_ITM_SET** ps, int freeflag) {
  static const char fn[] = "kevr_itm_free_set";
  if (ps == nullptr) return -1;
  if (freeflag != KEVR_FREE_OBJ_ALL) {
    kevr_errprintf(999, 2057, 101, 0, "freeflag", freeflag, fn, "KEVR_FREE_OBJ_ALL");
    return -1;
  }
  KEVR_ITM_SET* s = *ps;
  if (s == nullptr) return 0;
  // The structure is released through its own type's routine whether or not
  // the set was ever opened, and the record with it.
  if (free_struct(s->settype, &s->db_struct) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  std::free(s);
  *ps = nullptr;
  return 0;
}
