// Opening a treasury set for a mode and a choice of its modules, and reading
// one issue at a time by TREASNO, by position or through the secondary
// indexes 20 and 21. After an issue's descriptor is read the global series
// are limited to the dates (kevr_trs_global.cpp).
#include <cstring>
#include <vector>

#include "../roots/kevr_scd.h"
#include "../roots/kevr_setkind.h"
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

// The set or module status a mode text gives; `status` when the text gives none.
int status_for_mode(const char* mode, int status) {
  const int given = kevr_set_mode_status(mode);
  return given != 0 ? given : status;
}

}  // namespace

int kevr_trs_open(const char* path, int setid, KEVR_TRS* trs, int wanted, const char* mode, int bufmult) {
  if (kevr_trs_init(trs) != 0) {
    kevr_errprintf(1540, 50, 103, 0, "kevr_trs_open");
    return -1;
  }
  return kevr_trs_open_noinit(path, setid, trs, wanted, mode, bufmult);
}

int kevr_trs_open_noinit(const char* path, int setid, KEVR_TRS* trs, int wanted, const char* mode, int bufmult) {
  static const char* const fn = "kevr_trs_open";
  // A failure closes only a root this call opened (which rolls back its
  // write session and drops its lock), never one that another holder uses.
  bool opened_here = false;
  const int k = kevr_set_open_root(path, mode, &opened_here, 1541, fn);
  if (k < 0) return -1;

  KEVR_SET* s = nullptr;
  int old_openmask = 0, old_status = 0;
  bool state_changed = false;
  std::vector<int> opened_mods;  // modules this call opened
  // Undoes the open after a failure: the modules it opened are closed, the set
  // gets its state back, and a root this call opened is closed.
  auto fail = [&]() {
    for (int modnum : opened_mods)
      if (module_is_open(module_at(k, modnum))) kevr_closemod(k, modnum);
    if (s != nullptr && state_changed) {
      s->openmask = old_openmask;
      s->status = old_status;
    }
    if (opened_here && kevr_closeroot(k) != 0) kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  };

  int si = -1;
  s = kevr_set_find(k, setid, 1542, 1543, &si, fn, path != nullptr ? path : "(default root)");
  if (s == nullptr) return fail();
  if (s->settype != KEVR_TRS_SETTYPE) {
    kevr_errprintf(1544, 1119, 101, 0, setid, k, fn);
    return fail();
  }
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(1545, 608, 101, 0, si, k, fn);
    return fail();
  }
  old_openmask = s->openmask;
  old_status = s->status;
  s->openmask |= wanted;
  s->status = status_for_mode(mode, s->status);
  state_changed = true;

  KEVR_CA_REF* ref = kevr_getref(k);
  if (trs == nullptr || ref == nullptr) {
    kevr_errprintf(9999, 0, 103, 0, fn);
    return fail();
  }
  trs->ca_ref = ref;
  if (kevr_trs_alloc(k, setid, trs, wanted) != 0) {
    kevr_errprintf(1546, 50, 103, 0, fn);
    return fail();
  }
  if (trs->global == nullptr) {
    trs->global = static_cast<KEVR_TRS_GLOBAL*>(std::calloc(1, sizeof(KEVR_TRS_GLOBAL)));
    if (trs->global == nullptr) {
      kevr_errprintf(1546, 70, 102, 0, "global", fn);
      return fail();
    }
  }
  // A root without the global file, or with one that does not load, is
  // opened all the same; the next open tries the file again.
  if (trs->global->loaded == 0) kevr_trs_load_global(k, config[k]->rootdir, trs->global);
  if (kevr_trs_clear(trs, KEVR_CLEAR_SET) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return fail();
  }
  // A set open already keeps its mode when nothing new is wanted.
  if (old_status != KEVR_SET_CLOSED && (wanted & ~old_openmask) == 0) {
    s->status = old_status;
    return k;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) != sm->modbit) continue;
    const bool was_open = module_is_open(module_at(k, sm->modnum));
    if (kevr_openmod(k, sm->modnum, bufmult) != 0) {
      kevr_errprintf(1548, 50, 103, 0, fn);
      return fail();
    }
    if (!was_open) opened_mods.push_back(sm->modnum);
    KEVR_MODULE* mod = module_at(k, sm->modnum);
    if (mod != nullptr && mod->status == KEVR_MOD_OPEN) mod->status = status_for_mode(mode, mod->status);
  }
  return k;
}

int kevr_trs_read(int kevrnum, int setid, int* key, int keyflag, KEVR_TRS* trs, int wanted) {
  static const char* const fn = "kevr_trs_read";
  if (kevr_set_read_root(kevr_trs_kind.read_locs, kevrnum, trs, key, fn) != 0) return -1;
  const int lookup = is_positional(keyflag) ? keyflag : *key;
  int si = -1;
  KEVR_SET* s = kevr_set_for_read(kevr_trs_kind.read_locs, kevrnum, setid, wanted, &si, fn);
  if (s == nullptr) return -1;
  // A module opened through another structure has no objects in this one.
  if ((wanted & ~trs->allocated) != 0) {
    kevr_errprintf(1555, 3401, 101, 0, wanted, trs->allocated, fn);
    return -1;
  }
  const int found = kevr_set_key_find(kevr_trs_kind.read_locs, kevrnum, setid, si, lookup, fn);
  if (found < 0) return found;
  *key = found;
  if (trs->key != found && kevr_trs_null(trs) != 0) {
    kevr_errprintf(4188, 50, 103, 0, fn);
    return -1;
  }
  trs->key = found;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) == 0) continue;
    const Module* m = module_of_bit(sm->modbit);
    if (m == nullptr) {
      kevr_errprintf(1559, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    KEVR_OBJ_ELEM* list;
    if (m->item == nullptr) {
      trs->descrip.key = found;
      list = trs->descrip.list;
    } else {
      (trs->*m->item).key = found;
      list = (trs->*m->item).list;
    }
    const int rc = kevr_read(kevrnum, sm->modnum, found, list);
    if (rc == -1) {
      kevr_errprintf(1560, 50, 103, 0, fn);
      return -1;
    }
    if (rc == -2) {
      kevr_errprintf(1561, 610, 11, 0, found, sm->modnum, si, setid, fn);
      return -1;
    }
    if (m->item == nullptr && trs->global != nullptr && trs->global->loaded == 1) kevr_trs_read_global(kevrnum, trs);
  }
  trs->loaded = wanted;
  return 0;
}

int kevr_trs_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_TRS* trs, int wanted) {
  static const char* const fn = "kevr_trs_read_key";
  if (keytype == 0) {
    const int rc = kevr_trs_read(kevrnum, setid, static_cast<int*>(key), keyflag, trs, wanted);
    if (rc == -1) kevr_errprintf(4865, 50, 103, 0, fn);
    return rc;
  }
  if (keytype != KEVR_TRS_SCD_FIRST && keytype != KEVR_TRS_SCD_SECOND) {
    kevr_errprintf(4864, 2061, 103, 0, "keytype", keytype, fn);
    return -1;
  }
  if (key == nullptr && !is_positional(keyflag)) {
    kevr_errprintf(9999, 1332, 101, 0, "key", fn);
    return -1;
  }
  // The record searched for: the caller's text with the TREASNO part 0.
  unsigned char asked[KEVR_TRS_SCD_KEY_SIZE] = {};
  const void* search = nullptr;
  if (!is_positional(keyflag)) {
    std::memcpy(asked, key, sizeof asked);
    std::memset(asked + 16, 0, 4);
    search = asked;
  }
  unsigned char found[KEVR_TRS_SCD_KEY_SIZE] = {};
  int treasno = kevr_second_find(kevrnum, keytype, search, found, keyflag);
  if (treasno == -2 || treasno == -4) return treasno;
  if (treasno < 0) {
    kevr_errprintf(4201, 1235, 103, 0, kevrnum, setid, key, fn);
    return -1;
  }
  const int rc = kevr_trs_read(kevrnum, setid, &treasno, 0, trs, wanted);
  if (rc == -1) {
    kevr_errprintf(4202, 50, 103, 0, fn);
    return -1;
  }
  if (rc != 0) {
    // The index names an issue that the set cannot deliver.
    kevr_errprintf(4203, 1230, 101, 0, treasno, kevrnum, setid, fn);
    return -1;
  }
  if (key != nullptr) std::memcpy(key, found, sizeof found);
  return 0;
}
