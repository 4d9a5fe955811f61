// The generic set dispatch: initialising a set structure, opening a set
// without initialising its structure and closing it, whatever the set type;
// and the item handle's set record, which owns the set structure. The other
// operations of the dispatch are in kevr_set_ops.cpp.
//
// Fundamentals sets are served by the close only, which is the one routine
// here that takes them.
#include <cstdlib>
#include <cstring>

#include "../fundamentals/kevr_qtn.h"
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

// Size of the set structure of a set type; 0 for a type without one here.
size_t struct_size(int settype) {
  switch (settype) {
    case KEVR_SETTYPE_STK: return sizeof(KEVR_STK_STRUCT);
    case KEVR_SETTYPE_IND: return sizeof(KEVR_IND_STRUCT);
    case KEVR_SETTYPE_ZMB: return sizeof(KEVR_ZMB);
    case KEVR_SETTYPE_TRS: return sizeof(KEVR_TRS);
    default: return 0;
  }
}

// Releases what a set structure holds through its own type's routine, then
// its block.
int free_struct(int settype, void** db_struct) {
  if (*db_struct == nullptr) return 0;
  int rc = 0;
  switch (settype) {
    case KEVR_SETTYPE_STK: rc = kevr_stk_free_stk(static_cast<KEVR_STK_STRUCT*>(*db_struct), 0); break;
    case KEVR_SETTYPE_IND: rc = kevr_ind_free_ind(static_cast<KEVR_IND_STRUCT*>(*db_struct), 0); break;
    case KEVR_SETTYPE_ZMB: rc = kevr_zmb_free_zmb(static_cast<KEVR_ZMB*>(*db_struct), 0); break;
    case KEVR_SETTYPE_TRS: rc = kevr_trs_free_trs(static_cast<KEVR_TRS*>(*db_struct), 0); break;
    default: break;
  }
  if (rc != 0) return -1;
  std::free(*db_struct);
  *db_struct = nullptr;
  return 0;
}

}  // namespace

int kevr_set_init_struct(int settype, void* db_struct) {
  static const char fn[] = "kevr_set_init_struct";
  switch (settype) {
    case KEVR_SETTYPE_STK:
      if (kevr_stk_init_struct(static_cast<KEVR_STK_STRUCT*>(db_struct)) == -1) {
        kevr_errprintf(3152, 50, 103, 0, fn);
        return -1;
      }
      return 0;
    case KEVR_SETTYPE_IND:
      if (kevr_ind_init_struct(static_cast<KEVR_IND_STRUCT*>(db_struct)) == -1) {
        kevr_errprintf(3154, 50, 103, 0, fn);
        return -1;
      }
      return 0;
    case KEVR_SETTYPE_ZMB:
      if (kevr_zmb_init_struct(static_cast<KEVR_ZMB*>(db_struct)) == -1) {
        kevr_errprintf(5188, 50, 103, 0, fn);
        return -1;
      }
      return 0;
    case KEVR_SETTYPE_TRS:
      if (kevr_trs_init_struct(static_cast<KEVR_TRS*>(db_struct)) == -1) {
        kevr_errprintf(5188, 50, 103, 0, fn);
        return -1;
      }
      return 0;
    default:
      kevr_errprintf(9999, 2057, 101, 0, "settype", settype, fn, "STK, IND, ZMB, or TRS");
      return -1;
  }
}

int kevr_set_open_noinit(int settype, const char* path, int setid, void** db_struct, int wanted, const char* mode,
                         int flag) {
  static const char fn[] = "kevr_set_open_noinit";
  if (db_struct == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "db_struct", fn);
    return -1;
  }
  int rc = -1;
  switch (settype) {
    case KEVR_SETTYPE_STK:
      rc = kevr_stk_open_noinit(path, setid, static_cast<KEVR_STK_STRUCT*>(db_struct[settype]), wanted, mode, flag);
      if (rc == -1) kevr_errprintf(3152, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_IND:
      rc = kevr_ind_open_noinit(path, setid, static_cast<KEVR_IND_STRUCT*>(db_struct[settype]), wanted, mode, flag);
      if (rc == -1) kevr_errprintf(3154, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_ZMB:
      rc = kevr_zmb_open_noinit(path, setid, static_cast<KEVR_ZMB*>(db_struct[settype]), wanted, mode, flag);
      if (rc == -1) kevr_errprintf(5188, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_TRS:
      rc = kevr_trs_open_noinit(path, setid, static_cast<KEVR_TRS*>(db_struct[settype]), wanted, mode, flag);
      if (rc == -1) kevr_errprintf(5188, 50, 103, 0, fn);
      return rc;
    default:
      bad_settype(settype, fn, "Only STK, IND ZMB and TRS are currently supported.\n");
      return -1;
  }
}

int kevr_set_close(int settype, int kevrnum, int setid, void** db_struct) {
  static const char fn[] = "kevr_set_close";
  if (db_struct == nullptr && settype != KEVR_SETTYPE_CAL) {
    kevr_errprintf(9999, 1332, 101, 0, "db_struct", fn);
    return -1;
  }
  int rc = -1;
  switch (settype) {
    case KEVR_SETTYPE_CAL:
      rc = kevr_closeroot(kevrnum);
      if (rc == -1) kevr_errprintf(3167, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_STK:
      rc = kevr_stk_close(kevrnum, setid, static_cast<KEVR_STK_STRUCT*>(db_struct[settype]));
      if (rc == -1) kevr_errprintf(3165, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_QTN:
      rc = kevr_qtn_close(kevrnum, setid, static_cast<KEVR_QTN*>(db_struct[settype]));
      if (rc == -1) kevr_errprintf(3166, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_IND:
      rc = kevr_ind_close(kevrnum, setid, static_cast<KEVR_IND_STRUCT*>(db_struct[settype]));
      if (rc == -1) kevr_errprintf(5195, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_ZMB:
      rc = kevr_zmb_close(kevrnum, setid, static_cast<KEVR_ZMB*>(db_struct[settype]));
      if (rc == -1) kevr_errprintf(3167, 50, 103, 0, fn);
      return rc;
    case KEVR_SETTYPE_TRS:
      rc = kevr_trs_close(kevrnum, setid, static_cast<KEVR_TRS*>(db_struct[settype]));
      if (rc == -1) kevr_errprintf(3167, 50, 103, 0, fn);
      return rc;
    default:
      bad_settype(settype, fn, "Only STK CAL IND QTN ZMB and TRS are currently supported.\n");
      return -1;
  }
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
  const size_t size = struct_size(settype);
  if (size == 0) return -1;
  s->db_struct = std::calloc(1, size);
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
  switch (s->settype) {
    case KEVR_SETTYPE_STK:
      return kevr_stk_clear(static_cast<KEVR_STK_STRUCT*>(s->db_struct), clearflag) == -1 ? -1 : 0;
    case KEVR_SETTYPE_IND:
      return kevr_ind_clear(static_cast<KEVR_IND_STRUCT*>(s->db_struct), clearflag) == -1 ? -1 : 0;
    case KEVR_SETTYPE_ZMB: return kevr_zmb_clear(static_cast<KEVR_ZMB*>(s->db_struct), clearflag) == -1 ? -1 : 0;
    case KEVR_SETTYPE_TRS:
      return kevr_trs_clear(static_cast<KEVR_TRS*>(s->db_struct), clearflag) == -1 ? -1 : 0;
    default: return 0;
  }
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
