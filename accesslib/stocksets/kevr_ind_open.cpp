// Opening an index set for a mode, reading one index series at a time by
// INDNO or by position, reading until a series passes subset parameters, and
// closing the set (and the root with its last open module).
#include <cstdio>
#include <cstring>
#include <vector>

#include "../roots/kevr_setkind.h"
#include "kevr_ind_lower.h"
#include "kevr_stk_hooks.h"

using namespace kevr_ind_detail;

namespace {

// Opens an index set, reads its series one at a time and closes it, leaving root, set and key
// searches to the shared set code. Opening marks the wanted bits in the set before the modules are
// opened, so later failures go through an undo step. Reading turns a key or a position into an
// INDNO and then fills the list of each wanted member. The subset read repeats this until the
// filter hook accepts a series. A member takes part only when all its bits are wanted.
bool is_positional(int keyflag) { return keyflag <= KEVR_KEY_FIRST && keyflag >= KEVR_KEY_NEXT; }

// The set or module status a mode text gives; `status` when the text gives none.
int status_for_mode(const char* mode, int status) {
  const int given = kevr_set_mode_status(mode);
  return given != 0 ? given : status;
}

// Null counts as not open, because module_at returns null for a number outside the module table.
bool module_is_open(const KEVR_MODULE* m) {
  return m != nullptr && m->status != KEVR_SET_CLOSED && m->status != KEVR_STATUS_DELETED;
}

}  // namespace

int kevr_ind_open(const char* root, int setid, KEVR_IND_STRUCT* ind, int wanted, const char* mode,
                  int bufmult) {
  if (kevr_ind_init(ind) != 0) {
    kevr_errprintf(3967, 50, 103, 0, "kevr_ind_open");
    return -1;
  }
  return kevr_ind_open_noinit(root, setid, ind, wanted, mode, bufmult);
}

int kevr_ind_open_noinit(const char* root, int setid, KEVR_IND_STRUCT* ind, int wanted,
                         const char* mode, int bufmult) {
  static const char* fn = "kevr_ind_open_noinit";
  // A failure closes only a root that this call opened and never releases
  // another holder's lock.
  bool opened_here = false;
  const int k = kevr_set_open_root(root, mode, &opened_here, 3968, fn);
  if (k < 0) return -1;

  KEVR_SET* s = nullptr;
  int old_openmask = 0, old_status = 0;
  bool state_changed = false;
  // Undoes this open after a failure: the modules it opened are closed, the set
  // gets its state back and the root is closed, when this call opened the root.
  auto fail = [&](int loc) {
    if (!opened_here) return -1;
    // The set pointer is null until the search succeeds, so an earlier failure goes straight to
    // closing the root.
    if (s != nullptr) {
      KEVR_SETMOD** mt = members_of(s);
      for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
        if (mt[j] == nullptr || (wanted & mt[j]->modbit) != mt[j]->modbit) continue;
        if (module_is_open(module_at(k, mt[j]->modnum))) kevr_closemod(k, mt[j]->modnum);
      }
      if (state_changed) {
        s->openmask = old_openmask;
        s->status = old_status;
      }
    }
    if (kevr_closeroot(k) != 0) kevr_errprintf(loc, 50, 103, 0, fn);
    return -1;
  };

  int si = -1;
  s = kevr_set_find(k, setid, 3969, 3970, &si, fn, root != nullptr ? root : "(default root)");
  // The location given to fail is reported only if closing the root fails as well.
  if (s == nullptr) return fail(si == -1 ? 8047 : 8048);
  if (s->settype != KEVR_IND_SETTYPE) {
    kevr_errprintf(3971, 1119, 101, 0, setid, k, fn);
    return fail(8049);
  }
  // With modmask 0b0111 and wanted 0b1001 the result is 0b1000, so a single bit the set lacks
  // refuses the whole open.
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(3972, 608, 101, 0, si, k, fn);
    return fail(8050);
  }
  old_openmask = s->openmask;
  old_status = s->status;
  // Bits are added, not replaced, so modules opened by earlier calls stay marked.
  s->openmask |= wanted;
  s->status = status_for_mode(mode, s->status);
  state_changed = true;

  // A null ind is accepted and opens the set without preparing a structure.
  if (ind != nullptr) {
    ind->ref = kevr_getref(k);
    if (kevr_ind_alloc(k, setid, ind, wanted) != 0) {
      kevr_errprintf(3973, 50, 103, 0, fn);
      return fail(8051);
    }
  }
  // The set was open already and covers the request, so no module is opened and the earlier status
  // returns, whatever mode was asked for. With old_openmask 0b011, wanted 0b010 stops here, while
  // 0b100 goes on to open modules.
  if (old_status != KEVR_SET_CLOSED && (wanted & ~old_openmask) == 0) {
    s->status = old_status;
    return k;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) != sm->modbit) continue;
    if (module_index(sm->modbit) < 0) {
      kevr_errprintf(3974, 680, 101, 0, wanted, setid, k, fn);
      return fail(8052);
    }
    if (kevr_openmod(k, sm->modnum, bufmult) != 0) {
      kevr_errprintf(3975, 50, 103, 0, fn);
      return fail(8053);
    }
    KEVR_MODULE* mod = module_at(k, sm->modnum);
    // Only a module whose status is KEVR_MOD_OPEN takes the status of the mode; others keep
    // theirs.
    if (mod != nullptr && mod->status == KEVR_MOD_OPEN) mod->status = status_for_mode(mode, mod->status);
  }
  return k;
}

int kevr_ind_read(int kevrnum, int setid, int* key, int keyflag, KEVR_IND_STRUCT* ind, int wanted) {
  static const char* fn = "kevr_ind_read";
  if (kevr_set_read_root(kevr_ind_kind.read_locs, kevrnum, ind, key, fn) != 0) return -1;
  // A positional flag is itself the lookup value, and *key then serves to return the INDNO found.
  const int lookup = is_positional(keyflag) ? keyflag : *key;
  int si = -1;
  KEVR_SET* s = kevr_set_for_read(kevr_ind_kind.read_locs, kevrnum, setid, wanted, &si, fn);
  if (s == nullptr) return -1;
  const int found = kevr_set_key_find(kevr_ind_kind.read_locs, kevrnum, setid, si, lookup, fn);
  if (found < 0) return found;
  *key = found;
  // Only a change of INDNO resets the structure. Repeated reads of one series with different
  // wanted masks can therefore add modules to it, without mixing two series.
  if (ind->indno != found) {
    if (kevr_ind_null(ind) != 0) {
      kevr_errprintf(3985, 50, 103, 0, fn);
      return -1;
    }
  }
  ind->indno = found;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) != sm->modbit) continue;
    const int mi = module_index(sm->modbit);
    if (mi < 0) {
      kevr_errprintf(3986, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int rc = kevr_read(kevrnum, sm->modnum, found, ind->*kModules[mi].list);
    if (rc == -1) {
      kevr_errprintf(3987, 50, 103, 0, fn);
      return -1;
    }
    // The key search has already found this INDNO, so -2 from a module is reported and turned into
    // -1. A caller can get a negative code other than -1 only from the key search.
    if (rc == -2) {
      kevr_errprintf(3988, 610, 11, 0, found, sm->modnum, si, setid, fn);
      return -1;
    }
  }
  return 0;
}

int kevr_ind_read_subset(int kevrnum, int setid, int* key, int keyflag, KEVR_IND_STRUCT* ind,
                         int wanted, KEVR_IND_SUBSET_PARAMS* params) {
  static const char* fn = "kevr_ind_read_subset";
  int rc = kevr_ind_read(kevrnum, setid, key, keyflag, ind, wanted);
  if (rc == -1) {
    kevr_errprintf(8054, 50, 103, 0, fn);
    return -1;
  }
  if (params == nullptr || rc != 0) return rc;
  char status[8] = {0};
  int s = kevr_ind_hook_subset_all(ind, kevrnum, setid, params, status);
  if (s == -1) {
    kevr_errprintf(8055, 50, 103, 0, fn);
    return -1;
  }
  if (s == 1) return 0;
  // Without one of these four flags there is no direction to move in, so a rejected series ends in
  // -2, with *key and ind still holding it.
  if (keyflag != KEVR_KEY_FIRST && keyflag != KEVR_KEY_PREV && keyflag != KEVR_KEY_LAST &&
      keyflag != KEVR_KEY_NEXT)
    return -2;
  // Repeating FIRST or LAST would read the same series again without end, so the loop goes on with
  // NEXT or PREV.
  const int next = keyflag == KEVR_KEY_FIRST ? KEVR_KEY_NEXT : keyflag == KEVR_KEY_LAST ? KEVR_KEY_PREV : keyflag;
  for (;;) {
    rc = kevr_ind_read(kevrnum, setid, key, next, ind, wanted);
    if (rc == -1) {
      kevr_errprintf(8056, 50, 103, 0, fn);
      return -1;
    }
    // A nonzero code, such as the one for no further series, ends the loop and is passed on.
    if (rc != 0) return rc;
    s = kevr_ind_hook_subset_all(ind, kevrnum, setid, params, status);
    if (s == -1) {
      kevr_errprintf(8057, 50, 103, 0, fn);
      return -1;
    }
    if (s == 1) return 0;
  }
}

int kevr_ind_close(int kevrnum, int setid, KEVR_IND_STRUCT* ind) {
  static const char* fn = "kevr_ind_close";
  // The table test is skipped when config is null, so such a call reaches the next branch and
  // still frees the structure.
  if (!(kevrnum >= 0 && kevrnum < 50 && (config == nullptr || kevr_root_in_table(kevrnum)))) {
    kevr_root_get(kevrnum, 3865, 95, fn, 50);
    return -1;
  }
  // An empty root slot is no error: the structure is freed and the result is 0.
  if (config == nullptr || config[kevrnum] == nullptr) {
    if (kevr_ind_free_ind(ind, 0) != 0) {
      kevr_errprintf(3866, 50, 103, 0, "kevr_ind_free_ind");
      return -1;
    }
    return 0;
  }
  return kevr_set_close_open(kevr_ind_kind.close_locs, kevrnum, setid, ind, kevr_set_kind_fn<&kevr_ind_free>, fn);
}
