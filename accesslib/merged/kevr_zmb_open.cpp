// Opening a ZMB set for some of its modules into a caller's structure: the
// root and the set, the set's state from the open mode, the structure's
// reference and reference parts, its allocation, and the modules' files.
//
// A failed open takes out of the structure what it put there (reference
// parts and modules), and undoes what it did to a root it opened itself: the
// set's marks are taken back and the root is closed again, which also
// releases the root's lock. A root that was open before belongs to its
// earlier opener and stays open, lock included, with the set marked as this
// open left it.
#include <strings.h>

#include <vector>

#include "../kevr_root_table.h"
#include "../roots/kevr_ref.h"
#include "../roots/kevr_rootio.h"
#include "../storage/kevr_msg.h"
#include "kevr_zmb_internal.h"
#include "kevr_zmb_refparts.h"

namespace {

// Set and module state of an open mode; another text (such as "WX") leaves
// `current`.
int state_for_mode(const char* mode, int current) {
  if (mode == nullptr) return current;
  if (strcasecmp(mode, "r") == 0) return KEVR_SET_R;
  if (strcasecmp(mode, "w") == 0) return KEVR_SET_W;
  if (strcasecmp(mode, "rw") == 0) return KEVR_SET_RW;
  return current;
}

}  // namespace

int kevr_zmb_open(const char* path, int setid, KEVR_ZMB* zmb, int wanted, const char* mode, int bufmult) {
  if (kevr_zmb_init(zmb) != 0) {
    kevr_errprintf(1540, 50, 103, 0, "kevr_zmb_open");
    return -1;
  }
  return kevr_zmb_open_noinit(path, setid, zmb, wanted, mode, bufmult);
}

int kevr_zmb_open_noinit(const char* path, int setid, KEVR_ZMB* zmb, int wanted, const char* mode, int bufmult) {
  static const char* const fn = "kevr_zmb_open";
  bool opened_here = false;
  const int k = kevr_set_open_root(path, mode, &opened_here, 1541, fn);
  if (k < 0) return -1;
  KEVR_SET* s = nullptr;
  int pos = -1, old_openmask = 0, old_status = 0;
  bool marked = false;
  // What this open puts into the structure: the reference parts it loads and
  // the modules it allocates. A failed open takes them out again, so that
  // the structure holds only what it held before (a new open, which starts
  // from an empty structure, would lose them).
  const int loaded_before = zmb != nullptr ? zmb->loaded : 0;
  KEVR_CA_REF* ref_before = zmb != nullptr ? zmb->ca_ref : nullptr;
  bool caref_here = false, xpf_here = false, global_here = false;
  auto take_back = [&]() {
    if (zmb == nullptr) return;
    if (kevr_zmb::free_modules(zmb, zmb->loaded & ~loaded_before, fn) != 0) return;
    if (caref_here && kevr_zmb::free_caref_part(&zmb->zmb_ca_ref)) zmb->zmb_ca_ref.loaded = 0;
    if (xpf_here && kevr_zmb::free_xpf_part(&zmb->xpf_ref)) zmb->xpf_ref.loaded = 0;
    if (global_here && kevr_zmb::free_global_part(&zmb->global)) zmb->global.loaded = 0;
    zmb->ca_ref = ref_before;
  };
  auto fail = [&]() {
    take_back();
    if (!opened_here) return -1;
    if (marked && (s = kevr_set_current(k, pos)) != nullptr) {
      s->openmask = old_openmask;
      s->status = old_status;
    }
    if (kevr_closeroot(k) != 0) kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  };
  s = kevr_set_find(k, setid, 1542, 1543, &pos, fn, path != nullptr ? path : "");
  if (s == nullptr) return fail();
  if (s->settype != KEVR_SETTYPE_ZMB) {
    kevr_errprintf(1544, 3306, 101, 0, setid, k, fn);
    return fail();
  }
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(1545, 608, 101, 0, pos, k, fn);
    return fail();
  }
  old_openmask = s->openmask;
  old_status = s->status;
  s->openmask |= wanted;
  s->status = state_for_mode(mode, s->status);
  marked = true;
  if (zmb == nullptr || (zmb->ca_ref = kevr_getref(k)) == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "zmb or ca_ref", fn);
    return fail();
  }
  const char* dir = config[k]->rootdir;
  if (zmb->zmb_ca_ref.loaded == 0) {
    if (kevr_zmb_load_caref(dir, &zmb->zmb_ca_ref) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return fail();
    }
    caref_here = true;
  }
  // The other two parts are optional: one that does not load stays empty and
  // leaves no message behind; the next open tries it again.
  if (zmb->xpf_ref.loaded == 0) {
    if (kevr_zmb_load_xpfref(dir, &zmb->xpf_ref) != 0) err_msg[0] = '\0';
    else xpf_here = true;
  }
  if (zmb->global.loaded == 0) {
    if (kevr_zmb_load_global(k, dir, &zmb->global) != 0) err_msg[0] = '\0';
    else global_here = true;
  }
  if (kevr_zmb_alloc(k, setid, zmb, wanted) != 0) {
    kevr_errprintf(1546, 50, 103, 0, fn);
    return fail();
  }
  if (kevr_zmb_clear(zmb, KEVR_CLEAR_SET) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return fail();
  }
  // The allocation walked the root's tables; the set is made current again.
  s = kevr_set_current(k, pos);
  if (old_status != KEVR_SET_CLOSED && (wanted & ~old_openmask) == 0) {
    // A set open already keeps its mode.
    s->status = old_status;
    return k;
  }
  KEVR_SETMOD** mems = kevr_zmb::members(s);
  for (int i = 0; mems != nullptr && i < s->moddesc.tabcount; ++i) {
    const KEVR_SETMOD* sm = mems[i];
    if (sm == nullptr || sm->modbit == 0 || (wanted & sm->modbit) != sm->modbit) continue;
    // A module open already (for this set or another) is left as it is.
    if (kevr_openmod(k, sm->modnum, bufmult) != 0) {
      kevr_errprintf(1548, 50, 103, 0, fn);
      return fail();
    }
    auto** mods = static_cast<KEVR_MODULE**>(config[k]->moddesc.tab);
    KEVR_MODULE* mod = mods != nullptr && sm->modnum >= 0 && sm->modnum < config[k]->moddesc.tabcount ? mods[sm->modnum] : nullptr;
    if (mod != nullptr && mod->status == KEVR_MOD_OPEN) mod->status = state_for_mode(mode, mod->status);
  }
  return k;
}
