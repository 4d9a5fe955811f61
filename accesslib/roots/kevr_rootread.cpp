// An open root as a reader below the set layer sees it: its mode, its tables
// made the library's current ones, its calendar table (kevr_rootread.h).
#include "kevr_rootread.h"

#include "../kevr_root_table.h"

int kevr_root_mode(int kevrnum) {
  const KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, "kevr_root_mode");
  return r != nullptr ? r->mode : -1;
}

int kevr_root_make_current(int kevrnum) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, "kevr_root_make_current");
  if (r == nullptr) return -1;
  module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  set = static_cast<KEVR_SET**>(r->setdesc.tab);
  calarr = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  if (setmod == nullptr && set != nullptr && r->setdesc.tabcount > 0 && set[0] != nullptr)
    setmod = static_cast<KEVR_SETMOD**>(set[0]->moddesc.tab);
  return 0;
}

KEVR_CONFIG_CAL** kevr_root_calendars(int kevrnum, int* count) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, "kevr_root_calendars");
  if (r == nullptr) return nullptr;
  calarr = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  if (count != nullptr) *count = r->caldesc.tabcount;
  return calarr;
}
