// What the set types share to administer their sets: pointing the globals at
// one set, and the root opened "RW" by one administration call (create a set,
// add or remove modules, delete a set) with the set it works on.
#include <cassert>
#include <vector>

#include "kevr_rootio.h"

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
  const int pos = kevr_set_search(k, setid);
  if (pos == -1) {
    kevr_errprintf(locs.search, 50, 103, 0, fname);
    return kevr_set_session_fail(*session);
  }
  if (pos < 0) {
    kevr_errprintf(locs.missing, 500, 101, 0, setid, k, fname);
    return kevr_set_session_fail(*session);
  }
  session->pos = pos;
  session->set = kevr_set_current(k, pos);
  if (locs.not_closed != 0 && session->set->status != KEVR_SET_CLOSED) {
    kevr_errprintf(locs.not_closed, 690, 101, 0, pos, k, fname);
    return kevr_set_session_fail(*session);
  }
  return k;
}

int kevr_set_session_fail(const KEVR_SET_SESSION& session) {
  if (session.kevrnum >= 0 && session.opened_here) kevr_closeroot(session.kevrnum);
  return -1;
}
