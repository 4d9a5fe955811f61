// Write side of index sets: inserting, updating and deleting one index series
// module by module, keeping the set membership of its INDNO in the key index,
// and building new index modules from a module type of the init configuration.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kevr_ind_lower.h"

using namespace kevr_ind_detail;

namespace {

bool writable_mode(int mode) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W; }

// Root number in 0..49 (message 95 at loc95), root open in a writable mode
// (message 160 at loc160; a free slot is refused the same way, untouched).
int check_writable_root(int kevrnum, int loc95, int loc160, const char* fn) {
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, loc95, 95, fn, 50);
    return -1;
  }
  if (config[kevrnum] == nullptr || !writable_mode(config[kevrnum]->mode)) {
    kevr_errprintf(loc160, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  return 0;
}

}  // namespace

int kevr_ind_insert(int kevrnum, int setid, int key, KEVR_IND_STRUCT* ind, int wanted) {
  static const char* fn = "kevr_ind_insert";
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, 3912, 95, fn, 50);
    return -1;
  }
  if (ind == nullptr) {
    kevr_errprintf(3913, 1117, 101, 0, fn);
    return -1;
  }
  if (check_writable_root(kevrnum, 3912, 3914, fn) != 0) return -1;
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 3915, 3916, &si, fn);
  if (s == nullptr) return -1;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(3918, 510, 101, 0, si, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(3919, 520, 101, 0, si, kevrnum, fn);
    return -1;
  }
  if ((wanted & ~s->openmask) != 0) {
    kevr_errprintf(3920, 607, 101, 0, si, kevrnum, fn);
    return -1;
  }
  // The key index refuses set selectors past the eight membership bits.
  int addr = -1;
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + si, key, &addr);
  if (found == key) return 2;
  if (found != -2 && found != -3) {
    kevr_errprintf(3921, 50, 103, 0, fn);
    return -1;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) != sm->modbit) continue;
    const int mi = module_index(sm->modbit);
    if (mi < 0) {
      kevr_errprintf(3924, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    KEVR_OBJ_ELEM* list = ind->*kModules[mi].list;
    const int d = kevr_ind_datasearch(kevrnum, sm->modnum, list);
    if (d < 0) {
      kevr_errprintf(3925, 50, 103, 0, fn);
      return -1;
    }
    if (d == 1 && kevr_insert(kevrnum, sm->modnum, key, list) != 0) {
      kevr_errprintf(3926, 50, 103, 0, fn);
      return -1;
    }
  }
  addr = -1;
  const int again = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + si, key, &addr);
  if (again == -1) {
    kevr_errprintf(3927, 50, 103, 0, fn);
    return -1;
  }
  if (again == -2) addr = -1;
  if (kevr_index_insert(kevrnum, KEVR_SET_SELECTOR + si, key, addr) != 0) {
    kevr_errprintf(3928, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_ind_update(int kevrnum, int setid, int key, KEVR_IND_STRUCT* ind, int wanted) {
  static const char* fn = "kevr_ind_update";
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, 3989, 95, fn, 50);
    return -1;
  }
  if (ind == nullptr) {
    kevr_errprintf(3990, 1117, 101, 0, fn);
    return -1;
  }
  if (check_writable_root(kevrnum, 3989, 3991, fn) != 0) return -1;
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 3992, 3993, &si, fn);
  if (s == nullptr) return -1;
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(3994, 520, 101, 0, si, kevrnum, fn);
    return -1;
  }
  if ((wanted & ~s->openmask) != 0) {
    kevr_errprintf(3995, 605, 101, 0, si, kevrnum, fn);
    return -1;
  }
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + si, key, nullptr);
  if (found == -2) {
    kevr_errprintf(3997, 620, 101, 0, key, kevrnum, fn);
    return -2;
  }
  if (found != key && found != -3) {
    kevr_errprintf(3996, 50, 103, 0, fn);
    return -1;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) != sm->modbit) continue;
    const int mi = module_index(sm->modbit);
    if (mi < 0) {
      kevr_errprintf(3999, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    KEVR_OBJ_ELEM* list = ind->*kModules[mi].list;
    const int h = kevr_index_find(kevrnum, sm->modnum, key, nullptr);
    if (h == -1) {
      kevr_errprintf(4000, 50, 103, 0, fn);
      return -1;
    }
    const bool holds = h == key;
    const int d = kevr_ind_datasearch(kevrnum, sm->modnum, list);
    if (d < 0) {
      kevr_errprintf(4001, 50, 103, 0, fn);
      return -1;
    }
    if (holds && d == 1) {
      if (kevr_update(kevrnum, sm->modnum, key, list) != 0) {
        kevr_errprintf(4002, 50, 103, 0, fn);
        return -1;
      }
    } else if (!holds && d == 1) {
      if (kevr_insert(kevrnum, sm->modnum, key, list) != 0) {
        kevr_errprintf(4004, 50, 103, 0, fn);
        return -1;
      }
    } else if (holds) {
      if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
        kevr_errprintf(4005, 50, 103, 0, fn);
        return -1;
      }
    }
  }
  return 0;
}

int kevr_ind_delete(int kevrnum, int setid, int key) {
  static const char* fn = "kevr_ind_delete";
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, 3874, 95, fn, 50);
    return -1;
  }
  if (config[kevrnum] == nullptr || config[kevrnum]->mode == 4) {
    kevr_errprintf(3875, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 3876, 3877, &si, fn);
  if (s == nullptr) return -1;
  if (!writable_mode(config[kevrnum]->mode)) {
    kevr_errprintf(3878, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(3879, 520, 101, 0, si, kevrnum, fn);
    return -1;
  }
  if (kevr_index_find(kevrnum, 0, key, nullptr) == -1) {
    kevr_errprintf(3880, 50, 103, 0, fn);
    return -1;
  }
  bool held = false;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr) continue;
    const int h = kevr_index_find(kevrnum, sm->modnum, key, nullptr);
    if (h == -1) {
      kevr_errprintf(3881, 50, 103, 0, fn);
      return -1;
    }
    if (h != key) continue;
    held = true;
    if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
      kevr_errprintf(3882, 50, 103, 0, fn);
      return -1;
    }
  }
  if (!held) {
    kevr_errprintf(3883, 540, 101, 0, key, kevrnum, setid);
    return -1;
  }
  return 0;
}

int kevr_ind_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** pmod) {
  static const char* fn = "kevr_ind_modload";
  if (pmod == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "module pointer", fn);
    return -1;
  }
  static constexpr KEVR_MODLOAD_LOCS locs = {3929, 3930, 3936, {3931, 3932, 3933, 3935, 3934, 0, 0, 0, 3936}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, pmod, locs, fn);
}
