// Closing a ZMB set: the composite read's caches are released, the set's open
// modules closed, the caller's structure freed, the set marked closed, and the
// root closed when none of its modules stays open.
#include <cstdio>
#include <cstdlib>

#include "../kevr_root_table.h"
#include "../roots/kevr_ref.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setkind.h"
#include "kevr_zmb_internal.h"

namespace {

// The cached structures may have been read from any root, so each is freed
// without one, together with its private reference.
int release_caches() {
  static const char* const fn = "kevr_zmb_close";
  std::free(data_itm_alt);
  data_itm_alt = nullptr;
  kevr_zmb_range_cal_release();
  if (read_all_arr == nullptr) return 0;
  KEVR_ZMB** cached = static_cast<KEVR_ZMB**>(read_all_arr->arr);
  const int n = read_all_arr->num < read_all_arr->maxarr ? read_all_arr->num : read_all_arr->maxarr;
  for (int i = 0; cached != nullptr && i < n; ++i) {
    KEVR_ZMB* z = cached[i];
    if (z == nullptr) continue;
    if (z->ca_ref != nullptr) {
      if (kevr_freeref(z->ca_ref) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      std::free(z->ca_ref);
      z->ca_ref = nullptr;
    }
    if (kevr_zmb_free_zmb(z, 0) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    std::free(z);
    cached[i] = nullptr;
  }
  if (kevr_obj_free_arr(&read_all_arr, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  read_all_arr = nullptr;
  read_all_zmb_arr = nullptr;
  return 0;
}

}  // namespace

int kevr_zmb_close(int kevrnum, int setid, KEVR_ZMB* zmb) {
  static const char* const fn = "kevr_zmb_close";
  if (kevrnum < 0 || kevrnum >= 50) {
    kevr_errprintf(1462, 95, 101, 0, kevrnum, fn);
    return -1;
  }
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, fn, 50);
  if (r == nullptr || r->mode == 4) {
    if (kevr_zmb_free_zmb(zmb, 0) != 0) {
      kevr_errprintf(4128, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  // The set must exist before the caches of the merged reads are released.
  const KEVR_SET_CLOSE& c = kevr_zmb_kind.close_locs;
  int pos;
  if (kevr_set_find(kevrnum, setid, c.search, c.missing, &pos, fn) == nullptr) return -1;
  if (release_caches() != 0) return -1;
  return kevr_set_close_open(c, kevrnum, setid, zmb, kevr_set_kind_fn<&kevr_zmb_free>, fn);
}
