// The write side of a stock set: storing, rewriting and deleting the records
// of one security in the set's modules, and building a new module from a
// module type of the init configuration.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  const int pos = kevr_set_search(kevrnum, setid);
  if (pos == -1) {
    kevr_errprintf(l.search, 50, 103, 0, fn);
    return -1;
  }
  if (pos < 0) {
    kevr_errprintf(l.noset, 500, 101, 0, setid, kevrnum, fn);
    return -1;
  }
  const KEVR_SET* s = kevr_stk_current_set(kevrnum, pos);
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
  const KEVR_SET* s = kevr_stk_current_set(kevrnum, pos);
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
  const KEVR_SET* s = kevr_stk_current_set(kevrnum, pos);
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
  const int pos = kevr_set_search(kevrnum, setid);
  if (pos == -1) {
    kevr_errprintf(761, 50, 103, 0, fn);
    return -1;
  }
  if (pos < 0) {
    kevr_errprintf(762, 500, 101, 0, setid, kevrnum, fn);
    return -1;
  }
  if (!writable_mode(config[kevrnum]->mode)) {
    kevr_errprintf(763, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  const KEVR_SET* s = kevr_stk_current_set(kevrnum, pos);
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
  if (modtypeidx < 0 || modtypeidx >= conf_init.nummodtypes || conf_init.modtypes == nullptr) {
    kevr_errprintf(792, 640, 102, 0, modtypeidx, fn);
    return -1;
  }
  const KEVR_MODTYPE& row = conf_init.modtypes[modtypeidx];
  // The file name: the type name with blanks as underscores, "_mod_", the id, ".bin".
  char filename[sizeof(KEVR_MODULE::filename)];
  char base[sizeof row.name];
  std::memcpy(base, row.name, sizeof base);
  base[sizeof base - 1] = 0;
  for (char* c = base; *c != 0; ++c)
    if (*c == ' ') *c = '_';
  const int n = std::snprintf(filename, sizeof filename, "%s_mod_%d.bin", base, modid);
  if (n < 0 || n >= int(sizeof filename)) {
    kevr_errprintf(792, 1154, 101, 0, base, int(sizeof filename) - 1, fn);
    return -1;
  }
  auto* mod = static_cast<KEVR_MODULE*>(std::calloc(1, sizeof(KEVR_MODULE)));
  if (mod == nullptr) {
    kevr_errprintf(793, 70, 102, 0, "module structure", fn);
    return -1;
  }
  mod->objtype = KEVR_TYPE_MODULE;
  mod->modtype = row.modtype;
  mod->status = KEVR_SET_CLOSED;
  mod->pathkind = 2;
  mod->growsize = row.growsize;
  mod->growmode = row.growmode;
  mod->bufsize = row.bufsize;
  mod->bufmult = conf_init.bufmultsize;
  std::memcpy(mod->fileattr, row.fileattr, sizeof mod->fileattr);
  mod->numobjs = row.numobjs;
  std::memcpy(mod->name, row.name, sizeof mod->name);
  mod->name[sizeof mod->name - 1] = 0;
  std::memcpy(mod->filename, filename, sizeof mod->filename);
  // A partly built module is released here: nobody else holds it.
  auto fail = [&]() {
    kevr_free_templates(mod->objs);
    std::free(mod);
    return -1;
  };
  KEVR_OBJ_ELEM* last = nullptr;
  for (int i = 0; i < row.numobjs && row.objs != nullptr; ++i) {
    const KEVR_MODTYPEELEM& er = row.objs[i];
    const KEVR_OBJTYPE* ot = kevr_config_elem_objtype(&er, fn);
    if (ot == nullptr) {
      kevr_errprintf(799, 303, 101, 0, fn);
      return fail();
    }
    if (ot->arrtype < 0 || ot->arrtype >= KEVR_SIZE_OFS_COUNT) {
      kevr_errprintf(799, 303, 101, 0, fn);
      return fail();
    }
    auto* e = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
    if (e == nullptr) {
      kevr_errprintf(794, 70, 102, 0, "object element structure", fn);
      return fail();
    }
    e->objid = er.objtype;
    e->maxarr = er.maxarr;
    e->calid = er.calid;
    e->caltype = er.caltype;
    std::memcpy(e->name, er.name, sizeof e->name);
    e->name[sizeof e->name - 1] = 0;
    e->kind = ot->kind;
    // Link first, so a failure below releases this element with the others.
    if (last == nullptr) {
      mod->objs = e;
      e->prev = e;
    } else {
      last->next = e;
      e->prev = last;
    }
    last = e;
    const int size = size_ofs[ot->arrtype];
    switch (ot->kind) {
      case KEVR_OBJ_TS: {
        auto* ts = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
        if (ts == nullptr) {
          kevr_errprintf(796, 70, 102, 0, "object element structures", fn);
          return fail();
        }
        *ts = KEVR_TIMESERIES{KEVR_OBJ_TS, ot->arrtype, ot->subtype, size, er.maxarr, 0, 0, er.caltype, nullptr, nullptr};
        e->obj = ts;
        if (kevr_cal_create(kevrnum, er.calid) < 0) {
          kevr_errprintf(797, 50, 103, 0, fn);
          return fail();
        }
        break;
      }
      case KEVR_OBJ_ARR: {
        auto* arr = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
        if (arr == nullptr) {
          kevr_errprintf(795, 70, 102, 0, "object element structures", fn);
          return fail();
        }
        *arr = KEVR_ARRAY{KEVR_OBJ_ARR, ot->arrtype, ot->subtype, size, er.maxarr, 0, 0, nullptr};
        e->obj = arr;
        break;
      }
      case KEVR_OBJ_ROW: {
        auto* rw = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
        if (rw == nullptr) {
          kevr_errprintf(798, 70, 102, 0, "object element structures", fn);
          return fail();
        }
        *rw = KEVR_ROW{KEVR_OBJ_ROW, ot->arrtype, ot->subtype, size, nullptr};
        e->obj = rw;
        break;
      }
      default:
        kevr_errprintf(799, 303, 101, 0, fn);
        return fail();
    }
  }
  *out = mod;
  return 0;
}
