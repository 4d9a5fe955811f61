// The write side of a stock set: storing, rewriting and deleting the records
// of one security in the set's modules, and building a new module from a
// module type of the init configuration.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../roots/kevr_rootio.h"
#include "kevr_stk.h"
#include "kevr_stk_lower.h"

namespace {

bool writable_mode(int mode) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W || mode == KEVR_ROOT_WX; }

// Common argument tests of insert and update; the set's position, or -1.
struct WriteLocs {
  int range, nostk, mode, search, noset, closed, notw, wanted, msg_wanted;
};

int check_write(const WriteLocs& l, int kevrnum, int setid, const KEVR_STK_STRUCT* stk, int wanted, const char* fn,
                bool closed_separately) {
  if (kevr_stk_root_range(kevrnum, l.range, fn) != 0) return -1;
  if (!kevr_stk_root_open(kevrnum)) {
    kevr_errprintf(l.mode, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(l.nostk, 1110, 101, 0, fn);
    return -1;
  }
  if (!writable_mode(config[kevrnum]->mode)) {
    kevr_errprintf(l.mode, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, l.search, l.noset, &pos, fn);
  if (s == nullptr) return -1;
  if (closed_separately && s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(l.closed, 510, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(l.notw, 520, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  if ((wanted & ~s->openmask) != 0) {
    kevr_errprintf(l.wanted, l.msg_wanted, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  // Only sets 0..7 have a membership bit in the key index.
  if (pos >= KEVR_MAX_SETS) {
    kevr_errprintf(l.search, 1158, 101, 0, setid, pos, kevrnum, KEVR_MAX_SETS, fn);
    return -1;
  }
  return pos;
}

// 1 when module modnum holds a record of key, 0 when not, -1 on error.
int module_holds(int kevrnum, int modnum, int key) {
  int addr = 0;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) return -1;
  return rc == key ? 1 : 0;
}

}  // namespace

int kevr_stk_insert(int kevrnum, int setid, int key, KEVR_STK_STRUCT* stk, int wanted) {
  static const char* const fn = "kevr_stk_insert";
  static const WriteLocs locs{777, 778, 779, 780, 781, 783, 784, 785, 607};
  const int pos = check_write(locs, kevrnum, setid, stk, wanted, fn, true);
  if (pos < 0) return -1;
  const int selector = KEVR_SET_SELECTOR + pos;
  int addr = -1;
  const int found = kevr_index_find(kevrnum, selector, key, &addr);
  if (found == -1) {
    kevr_errprintf(4306, 50, 103, 0, fn);
    return -1;
  }
  if (found == key) return 2;
  const KEVR_SET* s = kevr_set_current(kevrnum, pos);
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    KEVR_OBJ_ELEM** list = kevr_stk_list_of(stk, sm->modbit);
    if (list == nullptr) {
      kevr_errprintf(788, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int data = kevr_stk_datasearch(kevrnum, sm->modnum, *list);
    if (data < 0) {
      kevr_errprintf(4307, 50, 103, 0, fn);
      return -1;
    }
    if (data == 0) continue;
    if (kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
      kevr_errprintf(789, 50, 103, 0, fn);
      return -1;
    }
  }
  addr = -1;
  const int again = kevr_index_find(kevrnum, selector, key, &addr);
  if (again == -1) {
    kevr_errprintf(790, 50, 103, 0, fn);
    return -1;
  }
  if (again == -2) addr = -1;
  if (kevr_index_insert(kevrnum, selector, key, addr) != 0) {
    kevr_errprintf(791, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_stk_update(int kevrnum, int setid, int key, KEVR_STK_STRUCT* stk, int wanted) {
  static const char* const fn = "kevr_stk_update";
  static const WriteLocs locs{832, 833, 834, 835, 836, 837, 837, 838, 605};
  const int pos = check_write(locs, kevrnum, setid, stk, wanted, fn, false);
  if (pos < 0) return -1;
  int addr = -1;
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + pos, key, &addr);
  if (found == -1) {
    kevr_errprintf(839, 50, 103, 0, fn);
    return -1;
  }
  if (found == -2) {
    kevr_errprintf(840, 620, 101, 0, key, kevrnum, fn);
    return -2;
  }
  const KEVR_SET* s = kevr_set_current(kevrnum, pos);
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    KEVR_OBJ_ELEM** list = kevr_stk_list_of(stk, sm->modbit);
    if (list == nullptr) {
      kevr_errprintf(842, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int holds = module_holds(kevrnum, sm->modnum, key);
    if (holds < 0) {
      kevr_errprintf(4343, 50, 103, 0, fn);
      return -1;
    }
    const int data = kevr_stk_datasearch(kevrnum, sm->modnum, *list);
    if (data < 0) {
      kevr_errprintf(4344, 50, 103, 0, fn);
      return -1;
    }
    if (holds && data) {
      if (kevr_update(kevrnum, sm->modnum, key, *list) != 0) {
        kevr_errprintf(843, 50, 103, 0, fn);
        return -1;
      }
    } else if (data) {
      if (kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
        kevr_errprintf(843, 50, 103, 0, fn);
        return -1;
      }
    } else if (holds) {
      if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
        kevr_errprintf(4345, 50, 103, 0, fn);
        return -1;
      }
    }
  }
  return 0;
}

int kevr_stk_delete(int kevrnum, int setid, int key) {
  static const char* const fn = "kevr_stk_delete";
  if (kevr_stk_root_range(kevrnum, 759, fn) != 0) return -1;
  if (!kevr_stk_root_open(kevrnum) || config[kevrnum]->mode == 4) {
    kevr_errprintf(760, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, 761, 762, &pos, fn);
  if (s == nullptr) return -1;
  if (!writable_mode(config[kevrnum]->mode)) {
    kevr_errprintf(763, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(764, 520, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  int addr = 0;
  if (kevr_index_find(kevrnum, 0, key, &addr) == -1) {
    kevr_errprintf(765, 50, 103, 0, fn);
    return -1;
  }
  bool any = false;
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr) continue;
    const int holds = module_holds(kevrnum, sm->modnum, key);
    if (holds < 0) {
      kevr_errprintf(766, 50, 103, 0, fn);
      return -1;
    }
    if (!holds) continue;
    any = true;
    if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
      kevr_errprintf(767, 50, 103, 0, fn);
      return -1;
    }
  }
  if (!any) {
    kevr_errprintf(768, 540, 101, 0, key, kevrnum, setid);
    return -1;
  }
  return 0;
}

int kevr_stk_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  static const char* const fn = "kevr_stk_modload";
  if (out == nullptr) {
    kevr_errprintf(793, 1332, 101, 0, "module pointer", fn);
    return -1;
  }
  static constexpr KEVR_MODLOAD_LOCS locs = {792, 793, 799, {794, 795, 796, 798, 797, 0, 0, 0, 799}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, out, locs, fn);
}
