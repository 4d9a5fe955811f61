// The write side shared by the sets that keep one object list per module bit;
// see kevr_setwrite.h. The report locations are those of the shared shape.
#include "kevr_setwrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"
#include "kevr_roots.h"

namespace {

KEVR_MODULE* module_at(int kevrnum, int modnum) {
  auto** mods = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
  if (mods == nullptr || modnum < 0 || modnum >= config[kevrnum]->moddesc.tabcount) return nullptr;
  return mods[modnum];
}

KEVR_SETMOD** members_of(const KEVR_SET* s) { return static_cast<KEVR_SETMOD**>(s->moddesc.tab); }

// The set-type row of a set id in the init configuration, or null; *type
// receives the set type the set-id table gives (the set id itself when the
// id is not in that table).
const KEVR_SETTYPE* settype_of(int setid, int* type) {
  *type = setid;
  bool have = false;
  for (int i = 0; i < conf_init.numsetids && conf_init.setids != nullptr; ++i)
    if (conf_init.setids[i].id == setid) {
      *type = conf_init.setids[i].type;
      have = true;
      break;
    }
  if (!have) return nullptr;
  for (int i = 0; i < conf_init.numsettypes && conf_init.settypes != nullptr; ++i)
    if (conf_init.settypes[i].settype == *type) return &conf_init.settypes[i];
  return nullptr;
}

void copy_name(char* dst, size_t n, const char* src) {
  const size_t len = strnlen(src, n - 1);
  std::memcpy(dst, src, len);
  dst[len] = 0;
}

std::string config_path(const char* dir) {
  std::string d = dir != nullptr ? dir : conf_init.configpath;
  if (!d.empty() && d.back() != '/') d += '/';
  return d + "kevr_config.bin";
}

// Builds member `mr` of a set type: its module made, added to the root and
// counted once more. The member, or null after the report.
KEVR_SETMOD* build_member(const KEVR_SETW_TYPE* t, int kevrnum, const KEVR_MODTYPEINFO& mr, int loc_mem,
                          int loc_load, int loc_ins, const char* fn) {
  auto* sm = static_cast<KEVR_SETMOD*>(std::calloc(1, sizeof(KEVR_SETMOD)));
  if (sm == nullptr) {
    kevr_errprintf(loc_mem, 70, 102, 0, "set structures", fn);
    return nullptr;
  }
  sm->modbit = mr.modbit;
  sm->modid = mr.modid;
  const KEVR_MODTYPE* mt = kevr_config_member_modtype(&mr, fn);
  KEVR_MODULE* mod = nullptr;
  if (mt == nullptr || kevr_setw_modload(t, kevrnum, mr.modtypeidx, mr.modid, &mod) != 0) {
    std::free(sm);
    kevr_errprintf(loc_load, 50, 103, 0, fn);
    return nullptr;
  }
  sm->modtype = mt->modtype;
  mod->modid = mr.modid;
  const int modnum = kevr_insmod(kevrnum, mod);
  if (modnum < 0) {
    kevr_free_templates(mod->objs);
    std::free(mod);
    std::free(sm);
    kevr_errprintf(loc_ins, 50, 103, 0, fn);
    return nullptr;
  }
  sm->modnum = modnum;
  return sm;
}

}  // namespace

bool kevr_setw_writable(int mode) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W || mode == KEVR_ROOT_WX; }

int kevr_setw_module_holds(int kevrnum, int modnum, int key) {
  int addr = 0;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) return -1;
  return rc == key ? 1 : 0;
}

int kevr_setw_datasearch(KEVR_OBJ_ELEM* list, int loc, const char* fname) {
  for (KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_ROW:
        return 1;
      case KEVR_OBJ_TS: {
        const auto* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
        if (ts != nullptr && ts->beg > 0) return 1;
        break;
      }
      case KEVR_OBJ_ARR: {
        const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
        if (a != nullptr && a->num > 0) return 1;
        break;
      }
      default:
        kevr_errprintf(loc, 303, 101, 0, fname);
        return -1;
    }
  }
  return 0;
}

int kevr_setw_modload(const KEVR_SETW_TYPE* t, int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  static constexpr KEVR_MODLOAD_LOCS locs = {1520, 1521, 1526, {1522, 1523, 1575, 1525, 1524, 0, 0, 0, 1526}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, out, locs, t->modload_name);
}

int kevr_setw_newset(const KEVR_SETW_TYPE* t, const char* dir, int setid, int wanted) {
  const char* fn = t->newset_name;
  if (t->init() != 0) {
    kevr_errprintf(4136, 50, 103, 0, fn);
    return -1;
  }
  bool created = false;
  if (kevr_file_search(config_path(dir).c_str()) != 0) {
    if (kevr_newroot(dir) != 0) {
      kevr_errprintf(1527, 50, 103, 0, fn);
      return -1;
    }
    created = true;
  }
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_root(dir, &wr);
  if (kevrnum < 0) {
    kevr_errprintf(1528, 50, 103, 0, fn);
    return -1;
  }
  const int found = kevr_set_search(kevrnum, setid);
  if (found == -1) {
    kevr_errprintf(1529, 50, 103, 0, fn);
    return kevr_set_session_fail(wr);
  }
  if (found >= 0) {
    kevr_errprintf(1530, 560, 101, 0, setid, kevrnum, fn);
    if (wr.opened_here && kevr_closeroot(kevrnum) != 0) return -1;
    return 2;
  }
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  KEVR_TABLE_DESC& sd = r->setdesc;
  auto** sets = static_cast<KEVR_SET**>(sd.tab);
  // The slot: the first deleted set, else a new one at the end.
  int slot = -1;
  for (int i = 0; i < sd.tabcount && sets != nullptr; ++i)
    if (sets[i] != nullptr && sets[i]->status == KEVR_STATUS_DELETED) {
      slot = i;
      break;
    }
  if (slot < 0 && (sets == nullptr || sd.tabcount >= sd.tabmax)) {
    kevr_errprintf(1531, 1118, 101, 0, setid, kevrnum, sd.tabcount, sd.tabmax, fn);
    return kevr_set_session_fail(wr);
  }
  const int index = slot >= 0 ? slot : sd.tabcount;
  // Only sets 0..7 have a membership bit in the key index.
  if (index >= KEVR_MAX_SETKEYS) {
    kevr_errprintf(1531, 1158, 101, 0, setid, index, kevrnum, KEVR_MAX_SETKEYS, fn);
    return kevr_set_session_fail(wr);
  }
  // The set type is looked up before a slot is taken, so a failure leaves no
  // unfilled set in the table.
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  KEVR_SET* s = slot >= 0 ? sets[slot] : static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
  if (s == nullptr) {
    kevr_errprintf(1532, 70, 102, 0, "set structures", fn);
    return kevr_set_session_fail(wr);
  }
  if (st == nullptr) {
    if (slot < 0) std::free(s);
    kevr_errprintf(1533, 570, 101, 0, type, fn);
    return kevr_set_session_fail(wr);
  }
  const int nummods = st->nummods > 0 ? st->nummods : 0;
  auto** mtab = static_cast<KEVR_SETMOD**>(std::calloc(nummods > 0 ? size_t(nummods) : 1, sizeof(KEVR_SETMOD*)));
  if (mtab == nullptr) {
    if (slot < 0) std::free(s);
    kevr_errprintf(1534, 70, 102, 0, "set structures", fn);
    return kevr_set_session_fail(wr);
  }
  if (slot >= 0) {
    // A reused set keeps nothing of its former members.
    KEVR_SETMOD** old = members_of(s);
    for (int i = 0; old != nullptr && i < s->moddesc.tabcount; ++i) std::free(old[i]);
    std::free(old);
  }
  *s = KEVR_SET{};
  s->setid = setid;
  s->setcode = st->settype;
  s->settype = t->settype;
  s->modmask = wanted;
  s->status = KEVR_SET_CLOSED;
  copy_name(s->name, sizeof s->name, st->name);
  s->moddesc.tabtype = KEVR_TYPE_SETMOD;
  s->moddesc.tabsize = int(sizeof(KEVR_SETMOD));
  s->moddesc.tabmax = nummods;
  s->moddesc.tab = mtab;
  if (slot < 0) {
    sets[sd.tabcount] = s;
    sd.tabcount += 1;
  }
  for (int i = 0; i < nummods && st->mods != nullptr; ++i) {
    const KEVR_MODTYPEINFO& mr = st->mods[i];
    if ((mr.modbit & wanted) == 0) continue;
    KEVR_SETMOD* sm = build_member(t, kevrnum, mr, 1535, 1536, 1537, fn);
    if (sm == nullptr) return kevr_set_session_fail(wr);
    if (KEVR_MODULE* mod = module_at(kevrnum, sm->modnum)) mod->setcount += 1;
    mtab[s->moddesc.tabcount] = sm;
    s->moddesc.tabcount += 1;
  }
  if (t->after_members != nullptr && t->after_members(kevrnum, config[kevrnum]->rootdir) != 0) return kevr_set_session_fail(wr);
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(1538, 50, 103, 0, fn);
    return -1;
  }
  return created ? 1 : 0;
}

int kevr_setw_insert(const KEVR_SETW_TYPE* t, int kevrnum, int setid, int key, void* structure, int wanted,
                     bool unmap) {
  const char* fn = t->insert_name;
  KEVR_CONFIG_ROOT* root = kevr_root_get(kevrnum, 1505, 95, fn, 50);
  if (root == nullptr) return -1;
  if (structure == nullptr) {
    kevr_errprintf(1506, 1117, 101, 0, fn);
    return -1;
  }
  if (!kevr_setw_writable(root->mode)) {
    kevr_errprintf(1507, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, 1508, 1509, &pos, fn);
  if (s == nullptr) return -1;
  if (!kevr_setw_writable(root->mode)) {
    kevr_errprintf(1510, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1511, 510, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(1512, 520, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(1513, 607, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  if (pos >= KEVR_MAX_SETKEYS) {
    kevr_errprintf(1509, 1158, 101, 0, setid, pos, kevrnum, KEVR_MAX_SETKEYS, fn);
    return -1;
  }
  const int selector = KEVR_SET_SELECTOR + pos;
  int addr = -1;
  const int found = kevr_index_find(kevrnum, selector, key, &addr);
  if (found == -1) {
    kevr_errprintf(4134, 50, 103, 0, fn);
    return -1;
  }
  if (found == key) return 2;
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    KEVR_OBJ_ELEM** list = t->list_of(structure, sm->modbit);
    if (list == nullptr) {
      kevr_errprintf(1516, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    // A module whose mapped series cannot be written back is stored as it is.
    if (unmap && t->unmap != nullptr && t->unmap(structure, sm->modbit) != 0)
      kevr_errprintf(9999, 50, 103, 0, fn);
    const int data = t->datasearch(kevrnum, sm->modnum, *list);
    if (data < 0) {
      kevr_errprintf(4135, 50, 103, 0, fn);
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
    kevr_errprintf(1518, 50, 103, 0, fn);
    return -1;
  }
  if (again == -2) addr = -1;
  if (kevr_index_insert(kevrnum, selector, key, addr) != 0) {
    kevr_errprintf(1519, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_setw_delete(const KEVR_SETW_TYPE* t, int kevrnum, int setid, int key) {
  const char* fn = t->delete_name;
  KEVR_CONFIG_ROOT* root = kevr_root_get(kevrnum, 1471, 95, fn, 50);
  if (root == nullptr) return -1;
  if (root->mode == 4) {
    kevr_errprintf(1472, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, 1473, 1474, &pos, fn);
  if (s == nullptr) return -1;
  if (!kevr_setw_writable(root->mode)) {
    kevr_errprintf(1475, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(1476, 520, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  int addr = 0;
  if (kevr_index_find(kevrnum, 0, key, &addr) == -1) {
    kevr_errprintf(1477, 50, 103, 0, fn);
    return -1;
  }
  bool any = false;
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr) continue;
    const int holds = kevr_setw_module_holds(kevrnum, sm->modnum, key);
    if (holds < 0) {
      kevr_errprintf(1478, 50, 103, 0, fn);
      return -1;
    }
    if (holds == 0) continue;
    any = true;
    if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
      kevr_errprintf(1479, 50, 103, 0, fn);
      return -1;
    }
  }
  if (!any) {
    kevr_errprintf(1480, 540, 101, 0, key, kevrnum, setid);
    return -1;
  }
  return 0;
}

int kevr_setw_delset(const KEVR_SETW_TYPE* t, const char* dir, int setid) {
  const char* fn = t->delset_name;
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_open(dir, setid, {1481, 1482, 1483, 1484}, &wr, fn);
  if (kevrnum < 0) return -1;
  const int pos = wr.pos;
  KEVR_SET* s = wr.set;
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    if (mems[m] == nullptr) continue;
    KEVR_MODULE* mod = module_at(kevrnum, mems[m]->modnum);
    if (mod == nullptr) continue;
    mod->setcount -= 1;
    if (mod->setcount < 1 && mod->status != KEVR_STATUS_DELETED && kevr_delmod(kevrnum, mems[m]->modnum) != 0) {
      kevr_errprintf(1485, 50, 103, 0, fn);
      return kevr_set_session_fail(wr);
    }
    s = kevr_set_current(kevrnum, pos);
    mems = members_of(s);
  }
  s->status = KEVR_STATUS_DELETED;
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(1486, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_setw_add_toset(const KEVR_SETW_TYPE* t, const KEVR_SETW_ADD_LOCS& l, const char* dir, int setid,
                        int wanted) {
  const char* fn = l.name;
  if (wanted == 0) return 0;
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_open(dir, setid, {l.open, l.search, l.absent, 0}, &wr, fn);
  if (kevrnum < 0) return -1;
  const int pos = wr.pos;
  KEVR_SET* s = wr.set;
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    const KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    kevr_errprintf(l.present, 1153, 101, 0, mod != nullptr ? mod->name : "", pos, fn);
    return kevr_set_session_fail(wr);
  }
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (st == nullptr) {
    kevr_errprintf(l.settype, 570, 101, 0, type, fn);
    return kevr_set_session_fail(wr);
  }
  for (int i = 0; i < st->nummods && st->mods != nullptr; ++i) {
    const KEVR_MODTYPEINFO& mr = st->mods[i];
    if ((mr.modbit & wanted) == 0) continue;
    // The member table holds one slot per member of the set type; a stored
    // table that is smaller grows.
    if (s->moddesc.tab == nullptr || s->moddesc.tabcount >= s->moddesc.tabmax) {
      const int cap = s->moddesc.tabcount + 1 > st->nummods ? s->moddesc.tabcount + 1 : st->nummods;
      void* grown = std::realloc(s->moddesc.tab, size_t(cap) * sizeof(KEVR_SETMOD*));
      if (grown == nullptr) {
        kevr_errprintf(l.member, 70, 102, 0, "set structures", fn);
        return kevr_set_session_fail(wr);
      }
      s->moddesc.tab = grown;
      s->moddesc.tabmax = cap;
    }
    KEVR_SETMOD* sm = build_member(t, kevrnum, mr, l.member, l.load, l.insert, fn);
    if (sm == nullptr) return kevr_set_session_fail(wr);
    s = kevr_set_current(kevrnum, pos);
    KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    if (mod != nullptr) mod->setcount = 1;
    members_of(s)[s->moddesc.tabcount] = sm;
    s->moddesc.tabcount += 1;
    s->modmask |= mr.modbit;
    std::printf("Module: '%s' modid: %d  Added to Set: '%s' setid: %d \n", mod != nullptr ? mod->name : "", sm->modid,
                s->name, s->setid);
  }
  const int newmask = s->modmask;
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(l.close, 50, 103, 0, fn);
    return -1;
  }
  std::printf(" set_wanted = %d\n", newmask);
  return 0;
}

int kevr_setw_del_fromset(const KEVR_SETW_DEL_LOCS& l, const char* dir, int setid, int wanted) {
  const char* fn = l.name;
  if (wanted == 0) return 0;
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_open(dir, setid, {l.open, l.search, l.absent, l.notclosed}, &wr, fn);
  if (kevrnum < 0) return -1;
  const int pos = wr.pos;
  KEVR_SET* s = wr.set;
  KEVR_SETMOD** mems = members_of(s);
  int removed = 0;
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    char modname[sizeof(KEVR_MODULE::name)] = {};
    const int modid = mod != nullptr ? mod->modid : sm->modid;
    if (mod != nullptr) {
      copy_name(modname, sizeof modname, mod->name);
      mod->setcount -= 1;
      if (mod->setcount < 1 && mod->status != KEVR_STATUS_DELETED && kevr_delmod(kevrnum, sm->modnum) != 0) {
        kevr_errprintf(l.delmod, 50, 103, 0, fn);
        return kevr_set_session_fail(wr);
      }
    }
    s = kevr_set_current(kevrnum, pos);
    mems = members_of(s);
    sm->modid = -99;  // marked: dropped from the table below
    s->modmask &= ~sm->modbit;
    std::printf("Module: '%s' modid: %d Deleted from Set: '%s' setid: %d \n", modname, modid, s->name, s->setid);
    ++removed;
  }
  // The marked members leave the table; the others move up in their order.
  int kept = 0;
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    KEVR_SETMOD* sm = mems[m];
    if (sm != nullptr && sm->modid == -99) {
      std::free(sm);
      continue;
    }
    mems[kept++] = sm;
  }
  for (int m = kept; m < s->moddesc.tabcount && mems != nullptr; ++m) mems[m] = nullptr;
  s->moddesc.tabcount = kept;
  bool live = false;
  for (int m = 0; m < kept; ++m) {
    const KEVR_MODULE* mod = mems[m] != nullptr ? module_at(kevrnum, mems[m]->modnum) : nullptr;
    if (mod != nullptr && mod->status != KEVR_STATUS_DELETED) live = true;
  }
  if (!live) s->status = KEVR_STATUS_DELETED;
  char setname[sizeof(KEVR_SET::name)];
  copy_name(setname, sizeof setname, s->name);
  const int sid = s->setid;
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(l.close, 50, 103, 0, fn);
    return -1;
  }
  if (removed == 0) std::printf("No Modules Deleted from Set: '%s' setid: %d \n", setname, sid);
  return 0;
}
