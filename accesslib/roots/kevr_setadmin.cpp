// What the set types share to find their sets: pointing the globals at one
// set, finding a set of an open root, the root opened "RW" by one
// administration call (create a set, add or remove modules, delete a set) with
// the set it works on, and a set's close and the end of one that failed.
#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"
#include "../storage/kevr_report.h"

// Points the globals set, module and setmod at the tables of this root and this set, so code that
// reads them afterwards works on the set last chosen here. pos is an index into the root's set
// table, not a set id.
KEVR_SET* kevr_set_current(int kevrnum, int pos) {
  // Callers have found the set in an open root.
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
  assert(r != nullptr && pos >= 0 && pos < r->setdesc.tabcount);
  set = static_cast<KEVR_SET**>(r->setdesc.tab);
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  KEVR_SET* s = set[pos];
  setmod = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  return s;
}

// Turns a set id into its position and, on success, moves the globals to that set through
// kevr_set_current. *pos is written even on failure, and then holds the negative search result.
KEVR_SET* kevr_set_find(int kevrnum, int setid, int loc_search, int loc_missing, int* pos, const char* fname,
                        const char* who) {
  const int found = kevr_set_search(kevrnum, setid);
  *pos = found;
  // -1 means the search itself failed; another negative result is reported as a set that is not
  // there. Each has its own error location.
  if (found == -1) {
    kevr_errprintf(loc_search, 50, 103, 0, fname);
    return nullptr;
  }
  if (found < 0) {
    kevr_errprintf(loc_missing, 500, 101, 0, setid, kevrnum, who != nullptr ? who : fname);
    return nullptr;
  }
  return kevr_set_current(kevrnum, found);
}

// Accepts all-upper or all-lower spelling only: "rw" gives KEVR_SET_RW, while "Rw", an empty
// string or null gives 0.
int kevr_set_mode_status(const char* mode) {
  if (mode == nullptr) return 0;
  if (std::strcmp(mode, "R") == 0 || std::strcmp(mode, "r") == 0) return KEVR_SET_R;
  if (std::strcmp(mode, "W") == 0 || std::strcmp(mode, "w") == 0) return KEVR_SET_W;
  if (std::strcmp(mode, "RW") == 0 || std::strcmp(mode, "rw") == 0) return KEVR_SET_RW;
  return 0;
}

namespace {

// Opens the root: its number, *opened_here whether it was open before; -1.
int open_root(const char* rootdir, const char* mode, bool* opened_here) {
  // A root this process holds open already (with its sets and modules) is
  // never closed by the caller's failure.
  std::vector<char> was(max_num_roots > 0 ? size_t(max_num_roots) : 0, 0);
  // The snapshot has to be taken before kevr_openroot, which fills the slot; afterwards an old
  // root and a new one would look alike. With no config table yet, every entry stays 0.
  for (int i = 0; config != nullptr && i < max_num_roots; ++i) was[size_t(i)] = config[i] != nullptr;
  // The number may lie past the snapshot if the table grew. With 4 slots before and k = 5, the
  // root counts as opened here without reading was[5].
  const int k = kevr_openroot(rootdir, mode);
  *opened_here = k >= 0 && (k >= int(was.size()) || !was[size_t(k)]);
  return k;
}

}  // namespace

int kevr_set_open_root(const char* rootdir, const char* mode, bool* opened_here, int loc, const char* fname) {
  const int k = open_root(rootdir, mode, opened_here);
  if (k < 0) {
    kevr_errprintf(loc, 50, 103, 0, fname);
    return -1;
  }
  return k;
}

// Resets the session first, so nothing from an earlier use survives. It reports no error of its
// own; kevr_set_session_open does that with its own location.
int kevr_set_session_root(const char* rootdir, KEVR_SET_SESSION* session) {
  *session = KEVR_SET_SESSION{};
  session->kevrnum = open_root(rootdir, "RW", &session->opened_here);
  return session->kevrnum < 0 ? -1 : session->kevrnum;
}

int kevr_set_session_open(const char* rootdir, int setid, const KEVR_SET_SESSION_LOCS& locs,
                          KEVR_SET_SESSION* session, const char* fname) {
  const int k = kevr_set_session_root(rootdir, session);
  if (k < 0) {
    kevr_errprintf(locs.open, 50, 103, 0, fname);
    return -1;
  }
  session->set = kevr_set_find(k, setid, locs.search, locs.missing, &session->pos, fname);
  // From here on the root is open, so each failure leaves through kevr_set_session_fail, which
  // discards it only if this session opened it.
  if (session->set == nullptr) return kevr_set_session_fail(*session);
  // A not_closed location of 0 switches this check off, for calls that may work on an open set.
  if (locs.not_closed != 0 && session->set->status != KEVR_SET_CLOSED) {
    kevr_errprintf(locs.not_closed, 690, 101, 0, session->pos, k, fname);
    return kevr_set_session_fail(*session);
  }
  return k;
}

// Returns -1 in every case, so callers can return its result directly.
int kevr_set_session_fail(const KEVR_SET_SESSION& session) {
  if (session.kevrnum >= 0 && session.opened_here) kevr_closeroot_discard(session.kevrnum);
  return -1;
}

int kevr_set_close_failed(int kevrnum) {
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
  // Only a root open for writing is discarded; one open for reading stays open after the failed
  // close.
  if (r != nullptr && (r->mode == KEVR_ROOT_RW || r->mode == KEVR_ROOT_W || r->mode == KEVR_ROOT_WX))
    kevr_closeroot_discard(kevrnum);
  return -1;
}

namespace {

bool module_open(const KEVR_MODULE* m) {
  return m != nullptr && m->status != KEVR_SET_CLOSED && m->status != KEVR_STATUS_DELETED;
}

}  // namespace

// Closes the member modules, then releases the caller's structure, then marks the set closed, and
// last closes the root if nothing in it is open. A set already closed gets a message and counts as
// success.
int kevr_set_close_open(const KEVR_SET_CLOSE& c, int kevrnum, int setid, void* structure,
                        int (*release)(int, int, void*), const char* fname) {
  int pos = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, c.search, c.missing, &pos, fname);
  if (s == nullptr) return -1;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(c.closed, 510, 1, 0, pos, kevrnum, fname);
    return 0;
  }
  const KEVR_CONFIG_ROOT* r = config[kevrnum];
  // Member module numbers come from the configuration file.
  auto module_at = [&](int modnum) -> const KEVR_MODULE* {
    auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
    // A number outside the module table gives null, which module_open treats as not open.
    return mods != nullptr && modnum >= 0 && modnum < r->moddesc.tabcount ? mods[modnum] : nullptr;
  };
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    // All bits of the module must be in openmask. With openmask 0b0101, modbit 0b0100 goes on to
    // the next test and 0b0010 is skipped.
    if (sm == nullptr || (sm->modbit & s->openmask) != sm->modbit) continue;
    // With shared modules, one that is already closed is skipped rather than closed twice.
    // Otherwise modbit 0 is dropped here, since it passes the mask test above for any openmask.
    if (c.shared_modules ? !module_open(module_at(sm->modnum)) : sm->modbit == 0) continue;
    if (kevr_closemod(kevrnum, sm->modnum) != 0) {
      kevr_errprintf(c.closemod, 50, 103, 0, fname);
      return kevr_set_close_failed(kevrnum);
    }
  }
  if (release(kevrnum, setid, structure) != 0) {
    kevr_errprintf(c.release, 50, 103, 0, fname);
    return kevr_set_close_failed(kevrnum);
  }
  // Looks the set up again by position and points the globals back at it after the module closes
  // and the release.
  s = kevr_set_current(kevrnum, pos);
  s->status = KEVR_SET_CLOSED;
  if (c.clear_openmask) s->openmask = 0;
  // The root closes with its last open module; deleted modules are never open.
  bool any_open = false;
  // Looks at all modules of the root, not just this set's members, so a module still open
  // elsewhere keeps the root open.
  for (int i = 0; i < r->moddesc.tabcount && !any_open; ++i) any_open = module_open(module_at(i));
  if (!any_open && kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(c.closeroot, 50, 103, 0, fname);
    return -1;
  }
  if (conf_init.errlogflag != 0 && conf_init.ulogfile != nullptr)
    std::fprintf(conf_init.ulogfile, "Close Set setnum = %d for kevrnum = %d\n", pos, kevrnum);
  return 0;
}

int kevr_set_read_root(const KEVR_SET_READ& l, int kevrnum, const void* structure, const int* key,
                       const char* fname) {
  // The range check comes first because config is indexed by kevrnum further down.
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, l.range, 95, fname, 50);
    return -1;
  }
  if (structure == nullptr) {
    kevr_errprintf(l.nostruct, 1110, 101, 0, fname);
    return -1;
  }
  if (config[kevrnum] == nullptr ||
      (config[kevrnum]->mode != KEVR_ROOT_R && config[kevrnum]->mode != KEVR_ROOT_RW)) {
    kevr_errprintf(l.mode, 165, 101, 0, kevrnum, fname);
    return -1;
  }
  if (key == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "key", fname);
    return -1;
  }
  return 0;
}

KEVR_SET* kevr_set_for_read(const KEVR_SET_READ& l, int kevrnum, int setid, int wanted, int* pos, const char* fname) {
  KEVR_SET* s = kevr_set_find(kevrnum, setid, l.search, l.missing, pos, fname);
  if (s == nullptr) return nullptr;
  if (s->status != KEVR_SET_R && s->status != KEVR_SET_RW) {
    kevr_errprintf(l.state, 525, 101, 0, *pos, kevrnum, fname);
    return nullptr;
  }
  // wanted may hold only bits the set was opened with. With openmask 0b0110, wanted 0b0010 leaves
  // 0 and passes; 0b1010 leaves 0b1000 and is refused.
  if ((wanted & ~s->openmask) != 0) {
    kevr_errprintf(l.wanted, 600, 101, 0, *pos, kevrnum, fname);
    return nullptr;
  }
  return s;
}

int kevr_set_key_find(const KEVR_SET_READ& l, int kevrnum, int setid, int pos, int lookup, const char* fname) {
  int addr = 0;
  // Each set has its own index selector, offset by its position, so pos must belong to the same
  // set as setid.
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + pos, lookup, &addr);
  switch (found) {
    case -2: kevr_errprintf(l.absent, 620, l.key_class, 0, lookup, kevrnum, fname); return -2;
    case -3: kevr_errprintf(l.gone, 540, l.key_class, 0, lookup, kevrnum, l.gone_by_pos ? pos : setid); return -3;
    // -4 is passed on without a message, leaving the caller to handle it; negative results not
    // listed here become -1.
    case -4: return -4;
    default: break;
  }
  if (found < 0) {
    kevr_errprintf(l.find, 50, 103, 0, fname);
    return -1;
  }
  return found;
}
