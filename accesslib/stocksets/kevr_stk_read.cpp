// Opening a stock set of a root, reading one security at a time by PERMNO, by
// position or through a secondary index, reading through subset parameters,
// and closing the set.
#include <cstring>
#include <vector>

#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setkind.h"
#include "../roots/kevr_setread.h"
#include "kevr_stk.h"
#include "kevr_stk_hooks.h"
#include "kevr_stk_lower.h"

namespace {

// Opens a stock set, loads single securities into a caller-owned structure and closes the set
// again. An open finds or opens the root, marks the wanted modules in the set's configuration,
// allocates the structure and then opens the module files. kevr_stk_read turns a PERMNO or a
// positional flag into a found PERMNO and loads each wanted module for it; the subset reader is
// built on it, and the secondary readers hand the stock kind to shared code. Reads need an open
// root, and positional ones go by the position held for the set.
bool is_positional(int keyflag) {
  return keyflag == KEVR_KEY_FIRST || keyflag == KEVR_KEY_PREV || keyflag == KEVR_KEY_LAST ||
         keyflag == KEVR_KEY_SAME || keyflag == KEVR_KEY_NEXT;
}

// Undoes a failed open. A root this call opened is closed again (which also
// releases its lock); a root that was open before stays as it is, lock
// included, since it belongs to its earlier opener.
int abandon_open(int kevrnum, bool opened_here, int loc, const char* fn) {
  if (opened_here && kevr_closeroot(kevrnum) != 0) kevr_errprintf(loc, 50, 103, 0, fn);
  return -1;
}

}  // namespace

int kevr_stk_open(const char* root, int setid, KEVR_STK_STRUCT* stk, int wanted, const char* mode, int bufmult) {
  // Initialising comes first and resets the structure; callers whose structure is already set up
  // use the noinit form directly.
  if (kevr_stk_init(stk) != 0) {
    kevr_errprintf(4329, 50, 103, 0, "kevr_stk_open");
    return -1;
  }
  return kevr_stk_open_noinit(root, setid, stk, wanted, mode, bufmult);
}

int kevr_stk_open_noinit(const char* root, int setid, KEVR_STK_STRUCT* stk, int wanted, const char* mode,
                         int bufmult) {
  static const char* const fn = "kevr_stk_open_noinit";
  const char* rootname = root != nullptr ? root : "";
  // Which slots hold a root already: a failure must not close another holder's root.
  bool opened_here = false;
  const int kevrnum = kevr_set_open_root(root, mode, &opened_here, 812, fn);
  if (kevrnum < 0) return -1;
  // The set layer works with root numbers 0 to 49, so a higher slot is given up even though the
  // root itself opened. The kevr_root_get call is made for its report; its result is not used.
  if (kevrnum >= 50) {
    kevr_root_get(kevrnum, 812, 95, fn, 50);
    return abandon_open(kevrnum, opened_here, 8160, fn);
  }
  int pos = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 813, 814, &pos, fn, rootname);
  if (s == nullptr) return abandon_open(kevrnum, opened_here, pos == -1 ? 8160 : 8161, fn);
  if (s->settype != KEVR_SETTYPE_STOCK) {
    kevr_errprintf(857, 1120, 101, 0, setid, kevrnum, rootname);
    return abandon_open(kevrnum, opened_here, 8162, fn);
  }
  // Refuses the whole open if a single wanted module is not in the set: wanted 5 against a modmask
  // of 1 leaves bit 4. This comes before the set is marked, so nothing needs undoing.
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(815, 608, 101, 0, pos, kevrnum, fn);
    return abandon_open(kevrnum, opened_here, 8163, fn);
  }
  // The old values serve twice: to undo a failed open, and to see below whether this open adds
  // anything.
  const int old_openmask = s->openmask;
  const int old_status = s->status;
  s->openmask |= wanted;
  const int modestatus = kevr_set_mode_status(mode);
  if (modestatus != 0) s->status = modestatus;
  auto undo_set = [&]() {
    // A root closed again here must not keep this open's marks in its configuration.
    if (opened_here) {
      s->openmask = old_openmask;
      s->status = old_status;
    }
  };
  if (stk != nullptr) {
    stk->ref = kevr_getref(kevrnum);
    // The structure is allocated for the combined mask, not just for wanted. If module 1 was open
    // and 4 is asked for, the mask is 5 and the structure can take both.
    if (kevr_stk_alloc(kevrnum, setid, stk, s->openmask) != 0) {
      kevr_errprintf(816, 50, 103, 0, fn);
      undo_set();
      return abandon_open(kevrnum, opened_here, 8164, fn);
    }
  }
  // The set is already open and has all wanted modules (mask 5, wanted 4 leaves 0), so no module
  // is opened and the earlier status is put back: a repeated open does not change the mode of the
  // set.
  if (old_status != KEVR_SET_CLOSED && (wanted & ~old_openmask) == 0) {
    s->status = old_status;
    return kevrnum;
  }
  s = kevr_set_current(kevrnum, pos);
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    // The test is against wanted, not against the newly added bits, so a call that adds one module
    // also passes its already open ones to kevr_openmod again.
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    if (kevr_openmod(kevrnum, sm->modnum, bufmult) != 0) {
      kevr_errprintf(818, 50, 103, 0, fn);
      undo_set();
      return abandon_open(kevrnum, opened_here, 8165, fn);
    }
    auto** mods = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
    KEVR_MODULE* mod = mods != nullptr ? mods[sm->modnum] : nullptr;
    // A mode without a set status of its own gives 0 and leaves the module's status as
    // kevr_openmod set it.
    if (mod != nullptr && mod->status == KEVR_MOD_OPEN && modestatus != 0) mod->status = modestatus;
  }
  if (stk != nullptr) stk->lastread = 0;
  return kevrnum;
}

int kevr_stk_read(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted) {
  static const char* const fn = "kevr_stk_read";
  if (kevr_stk_root_range(kevrnum, 819, fn) != 0) return -1;
  if (stk == nullptr) {
    kevr_errprintf(820, 1110, 101, 0, fn);
    return -1;
  }
  if (!kevr_stk_root_open(kevrnum) ||
      (config[kevrnum]->mode != KEVR_ROOT_R && config[kevrnum]->mode != KEVR_ROOT_RW)) {
    kevr_errprintf(821, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  const bool positional = is_positional(keyflag);
  if (!positional && key == nullptr) {
    kevr_errprintf(820, 1332, 101, 0, "key", fn);
    return -1;
  }
  // Flag and PERMNO share one int from here on: a positional flag is itself the search value.
  // Another keyflag is not passed on and simply means a search for *key.
  const int lookup = positional ? keyflag : *key;
  int pos = -1;
  KEVR_SET* s = kevr_set_for_read(kevr_stk_kind.read_locs, kevrnum, setid, wanted, &pos, fn);
  if (s == nullptr) return -1;
  const int found = kevr_set_key_find(kevr_stk_kind.read_locs, kevrnum, setid, pos, lookup, fn);
  // Search codes go back unchanged, so callers can tell a missing key from an error.
  if (found < 0) return found;
  const int permno = found;
  // The key is updated before the modules are loaded, so after a failed load it already names the
  // security that was found.
  if (positional && key != nullptr) *key = permno;
  // The structure is emptied only when the security changes. Reading the same PERMNO again with
  // another mask therefore adds modules to those already loaded.
  if (stk->permno != permno && kevr_stk_null(stk) != 0) {
    kevr_errprintf(4330, 50, 103, 0, fn);
    return -1;
  }
  stk->permno = permno;
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    KEVR_OBJ_ELEM** list = kevr_stk_list_of(stk, sm->modbit);
    if (list == nullptr) {
      kevr_errprintf(829, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int rc = kevr_read(kevrnum, sm->modnum, permno, *list);
    if (rc == -1) {
      kevr_errprintf(830, 50, 103, 0, fn);
      return -1;
    }
    // A wanted module without data for a found PERMNO fails the read with -1. A -2 from this
    // routine thus comes from the key search alone.
    if (rc == -2) {
      kevr_errprintf(831, 610, 11, 0, permno, sm->modnum, pos, setid, fn);
      return -1;
    }
  }
  // Set after the last module has loaded, so a failed read keeps the earlier mask. It is replaced,
  // not combined, and describes this call even if older modules are still in the structure.
  stk->lastread = wanted;
  return 0;
}

namespace {

// The secondary readers: index, search failure, read failure and missing security.
const KEVR_SETR_INDEX kPermco{KEVR_STK_SCD_PERMCO, 4331, 1220, 4332, 1221, 4333, 1215, "kevr_stk_read_permco"};
const KEVR_SETR_INDEX kSiccd{KEVR_STK_SCD_SICCD, 4337, 1224, 4338, 1225, 4339, 1215, "kevr_stk_read_siccd"};
const KEVR_SETR_INDEX kCusip{KEVR_STK_SCD_CUSIP, 1722, 1213, 1723, 1214, 1724, 1215, "kevr_stk_read_cus"};
const KEVR_SETR_INDEX kHcusip{KEVR_STK_SCD_HCUSIP, 4334, 1222, 4335, 1223, 4336, 1215, "kevr_stk_read_hcus"};
const KEVR_SETR_INDEX kTicker{KEVR_STK_SCD_TICKER, 4340, 1226, 4341, 1227, 4342, 1215, "kevr_stk_read_ticker"};

// Passing the stock kind gives the shared reader the stock routines; r selects the index and its
// messages. PERMCO and SIC code come this way, the text keys through read_text_key.
int read_int_key(const KEVR_SETR_INDEX& r, int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk,
                 int wanted) {
  return kevr_setr_int(&kevr_stk_kind, r, kevrnum, setid, key, keyflag, stk, wanted);
}
int read_text_key(const KEVR_SETR_INDEX& r, int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk,
                  int wanted) {
  return kevr_setr_text(&kevr_stk_kind, r, kevrnum, setid, key, keyflag, stk, wanted);
}

}  // namespace

int kevr_stk_read_permco(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted) {
  return read_int_key(kPermco, kevrnum, setid, key, keyflag, stk, wanted);
}
int kevr_stk_read_siccd(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted) {
  return read_int_key(kSiccd, kevrnum, setid, key, keyflag, stk, wanted);
}
int kevr_stk_read_cus(int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted) {
  return read_text_key(kCusip, kevrnum, setid, key, keyflag, stk, wanted);
}
int kevr_stk_read_hcus(int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted) {
  return read_text_key(kHcusip, kevrnum, setid, key, keyflag, stk, wanted);
}
int kevr_stk_read_ticker(int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted) {
  return read_text_key(kTicker, kevrnum, setid, key, keyflag, stk, wanted);
}

int kevr_stk_read_subset(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted,
                         KEVR_STK_SUBSET_PARAMS* params) {
  static const char* const fn = "kevr_stk_read_subset";
  int rc = kevr_stk_read(kevrnum, setid, key, keyflag, stk, wanted);
  if (rc == -1) {
    kevr_errprintf(5116, 50, 103, 0, fn);
    return -1;
  }
  // Without parameters the plain read is the answer, and a failed search leaves no security to
  // test.
  if (params == nullptr || rc != 0) return rc;
  char status[12] = {};
  int pass = kevr_stk_hook_subset_all(stk, kevrnum, setid, params, status);
  if (pass == -1) {
    kevr_errprintf(5117, 50, 103, 0, fn);
    return -1;
  }
  if (pass != 0) return 0;
  // A read by value or of the same position has no next candidate, so a rejected security is
  // answered with -2 while stk still holds it.
  if (keyflag != KEVR_KEY_FIRST && keyflag != KEVR_KEY_PREV && keyflag != KEVR_KEY_LAST && keyflag != KEVR_KEY_NEXT)
    return -2;
  // Repeating FIRST or LAST would read the same security forever. If the first two securities
  // fail, the reads are FIRST, NEXT, NEXT and the third is tested.
  const int step = keyflag == KEVR_KEY_FIRST ? KEVR_KEY_NEXT : keyflag == KEVR_KEY_LAST ? KEVR_KEY_PREV : keyflag;
  for (;;) {
    rc = kevr_stk_read(kevrnum, setid, key, step, stk, wanted);
    if (rc == -1) {
      kevr_errprintf(5118, 50, 103, 0, fn);
      return -1;
    }
    // The end of the set comes back as a nonzero code and is passed on, which ends the loop when
    // nothing passes.
    if (rc != 0) return rc;
    pass = kevr_stk_hook_subset_all(stk, kevrnum, setid, params, status);
    if (pass == -1) {
      kevr_errprintf(5119, 50, 103, 0, fn);
      return -1;
    }
    if (pass != 0) return 0;
  }
}

int kevr_stk_close(int kevrnum, int setid, KEVR_STK_STRUCT* stk) {
  static const char* const fn = "kevr_stk_close";
  if (kevr_stk_root_range(kevrnum, 750, fn) != 0) return -1;
  // With the root already closed there is no set to close, but the structure may still hold
  // memory. It is freed and the call succeeds, so closing the root before the set does not leak
  // it.
  if (!kevr_stk_root_open(kevrnum)) {
    if (kevr_stk_free_stk(stk, 0) != 0) {
      kevr_errprintf(4295, 50, 103, 0, "kevr_stk_free");
      return -1;
    }
    return 0;
  }
  // For an open root the shared helper does the closing and gets kevr_stk_free to release the
  // structure.
  return kevr_set_close_open(kevr_stk_kind.close_locs, kevrnum, setid, stk, kevr_set_kind_fn<&kevr_stk_free>, fn);
}
