// What the set types share to find their sets: pointing the globals at one
// set, finding a set of an open root, the root opened "RW" by one
// administration call (create a set, add or remove modules, delete a set) with
// the set it works on, and the end of a set's close that failed.
#include <cassert>
#include <vector>

#include "kevr_rootio.h"
#include "../storage/kevr_report.h"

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

KEVR_SET* kevr_set_find(int kevrnum, int setid, int loc_search, int loc_missing, int* pos, const char* fname,
                        const char* who) {
  const int found = kevr_set_search(kevrnum, setid);
  *pos = found;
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

int kevr_set_session_root(const char* rootdir, KEVR_SET_SESSION* session) {
  // A root this process holds open already (with its sets and modules) is
  // never closed by the session's failure.
  std::vector<char> was(max_num_roots > 0 ? size_t(max_num_roots) : 0, 0);
  for (int i = 0; config != nullptr && i < max_num_roots; ++i) was[size_t(i)] = config[i] != nullptr;
  *session = KEVR_SET_SESSION{};
  session->kevrnum = kevr_openroot(rootdir, "RW");
  if (session->kevrnum < 0) return -1;
  session->opened_here = session->kevrnum >= int(was.size()) || !was[size_t(session->kevrnum)];
  return session->kevrnum;
}

int kevr_set_session_open(const char* rootdir, int setid, const KEVR_SET_SESSION_LOCS& locs,
                          KEVR_SET_SESSION* session, const char* fname) {
  const int k = kevr_set_session_root(rootdir, session);
  if (k < 0) {
    kevr_errprintf(locs.open, 50, 103, 0, fname);
    return -1;
  }
  session->set = kevr_set_find(k, setid, locs.search, locs.missing, &session->pos, fname);
  if (session->set == nullptr) return kevr_set_session_fail(*session);
  if (locs.not_closed != 0 && session->set->status != KEVR_SET_CLOSED) {
    kevr_errprintf(locs.not_closed, 690, 101, 0, session->pos, k, fname);
    return kevr_set_session_fail(*session);
  }
  return k;
}

int kevr_set_session_fail(const KEVR_SET_SESSION& session) {
  if (session.kevrnum >= 0 && session.opened_here) kevr_closeroot_discard(session.kevrnum);
  return -1;
}

int kevr_set_close_failed(int kevrnum) {
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
  if (r != nullptr && (r->mode == KEVR_ROOT_RW || r->mode == KEVR_ROOT_W || r->mode == KEVR_ROOT_WX))
    kevr_closeroot_discard(kevrnum);
  return -1;
}
