// Shaping the stock sets of a root: creating a set (and the root when it does
// not exist yet), adding modules to a set and removing them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../roots/kevr_rootio.h"
#include "kevr_stk.h"
#include "kevr_stk_lower.h"

namespace {

// The set-type row of a set id in the init configuration, or null; *type
// receives the set type the set-id table gives (or the set id itself when the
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

KEVR_MODULE* module_at(int kevrnum, int modnum) {
  auto** mods = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
  if (mods == nullptr || modnum < 0 || modnum >= config[kevrnum]->moddesc.tabcount) return nullptr;
  return mods[modnum];
}

// Builds the member of set-type row `mr` into a new entry: its module is
// built, added to the root and counted. The entry, or null after the report.
KEVR_SETMOD* build_member(int kevrnum, const KEVR_MODTYPEINFO& mr, int loc_mem, int loc_load, int loc_ins,
                          const char* fn) {
  auto* sm = static_cast<KEVR_SETMOD*>(std::calloc(1, sizeof(KEVR_SETMOD)));
  if (sm == nullptr) {
    kevr_errprintf(loc_mem, 70, 102, 0, "set structures", fn);
    return nullptr;
  }
  sm->modbit = mr.modbit;
  sm->modid = mr.modid;
  const KEVR_MODTYPE* mt = kevr_config_member_modtype(&mr, fn);
  if (mt == nullptr) {
    std::free(sm);
    kevr_errprintf(loc_load, 50, 103, 0, fn);
    return nullptr;
  }
  sm->modtype = mt->modtype;
  KEVR_MODULE* mod = nullptr;
  if (kevr_stk_modload(kevrnum, mr.modtypeidx, mr.modid, &mod) != 0) {
    std::free(sm);
    kevr_errprintf(loc_load, 50, 103, 0, fn);
    return nullptr;
  }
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

void copy_name(char* dst, size_t n, const char* src) {
  const size_t len = strnlen(src, n - 1);
  std::memcpy(dst, src, len);
  dst[len] = 0;
}

// dir + "kevr_config.bin", with a "/" between them when dir lacks one.
std::string config_path(const char* root) {
  std::string dir = root != nullptr ? root : conf_init.configpath;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "kevr_config.bin";
}

}  // namespace

int kevr_stk_newset(const char* root, int setid, int modmask) {
  static const char* const fn = "kevr_stk_newset";
  if (kevr_stk_init(nullptr) != 0) {
    kevr_errprintf(4308, 50, 103, 0, fn);
    return -1;
  }
  bool created = false;
  if (kevr_file_search(config_path(root).c_str()) != 0) {
    if (kevr_newroot(root) != 0) {
      kevr_errprintf(800, 50, 103, 0, fn);
      return -1;
    }
    created = true;
  }
  KEVR_SET_SESSION rs;
  const int kevrnum = kevr_set_session_root(root, &rs);
  if (kevrnum < 0) {
    kevr_errprintf(801, 50, 103, 0, fn);
    return -1;
  }
  const int found = kevr_set_search(kevrnum, setid);
  if (found == -1) {
    kevr_errprintf(802, 50, 103, 0, fn);
    return kevr_set_session_fail(rs);
  }
  if (found >= 0) {
    kevr_errprintf(803, 560, 101, 0, setid, kevrnum, fn);
    if (rs.opened_here) kevr_closeroot(kevrnum);
    return 2;
  }
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  KEVR_TABLE_DESC& sd = r->setdesc;
  auto** sets = static_cast<KEVR_SET**>(sd.tab);
  // The slot: the first deleted entry, else a new one at the end.
  int slot = -1;
  for (int i = 0; i < sd.tabcount && sets != nullptr; ++i)
    if (sets[i] != nullptr && sets[i]->status == KEVR_STATUS_DELETED) {
      slot = i;
      break;
    }
  // The set type is looked up before the slot is taken, so a failure leaves
  // no unfilled entry in the table; the reports keep their order.
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (slot < 0 && (sets == nullptr || sd.tabcount >= sd.tabmax)) {
    kevr_errprintf(855, 1118, 101, 0, setid, kevrnum, sd.tabcount, sd.tabmax, fn);
    return kevr_set_session_fail(rs);
  }
  const int index = slot >= 0 ? slot : sd.tabcount;
  // Only sets 0..7 have a membership bit in the key index.
  if (index >= KEVR_MAX_SETS) {
    kevr_errprintf(855, 1158, 101, 0, setid, index, kevrnum, KEVR_MAX_SETS, fn);
    return kevr_set_session_fail(rs);
  }
  KEVR_SET* s = slot >= 0 ? sets[slot] : static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
  if (s == nullptr) {
    kevr_errprintf(804, 70, 102, 0, "set structures", fn);
    return kevr_set_session_fail(rs);
  }
  if (st == nullptr) {
    if (slot < 0) std::free(s);
    kevr_errprintf(805, 570, 101, 0, type, fn);
    return kevr_set_session_fail(rs);
  }
  const int nummods = st->nummods > 0 ? st->nummods : 0;
  auto** mtab = static_cast<KEVR_SETMOD**>(std::calloc(nummods > 0 ? size_t(nummods) : 1, sizeof(KEVR_SETMOD*)));
  if (mtab == nullptr) {
    if (slot < 0) std::free(s);
    kevr_errprintf(806, 70, 102, 0, "set structures", fn);
    return kevr_set_session_fail(rs);
  }
  if (slot >= 0) {
    // A deleted entry keeps no members; release whatever it still holds.
    auto** old = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int i = 0; old != nullptr && i < s->moddesc.tabcount; ++i) std::free(old[i]);
    std::free(old);
  }
  *s = KEVR_SET{};
  s->setid = setid;
  s->setcode = st->settype;
  s->settype = KEVR_SETTYPE_STOCK;
  s->modmask = modmask;
  s->status = KEVR_SET_CLOSED;
  s->openmask = 0;
  copy_name(s->name, sizeof s->name, st->name);
  s->moddesc.tabtype = KEVR_TYPE_SETMOD;
  s->moddesc.tabsize = int(sizeof(KEVR_SETMOD));
  s->moddesc.tabmax = nummods;
  s->moddesc.tabcount = 0;
  s->moddesc.tab = mtab;
  if (slot < 0) {
    sets[sd.tabcount] = s;
    sd.tabcount += 1;
  }
  for (int i = 0; i < nummods && st->mods != nullptr; ++i) {
    const KEVR_MODTYPEINFO& mr = st->mods[i];
    if ((mr.modbit & modmask) == 0) continue;
    KEVR_SETMOD* sm = build_member(kevrnum, mr, 807, 808, 809, fn);
    if (sm == nullptr) return kevr_set_session_fail(rs);
    if (KEVR_MODULE* mod = module_at(kevrnum, sm->modnum)) mod->setcount += 1;
    mtab[s->moddesc.tabcount] = sm;
    s->moddesc.tabcount += 1;
  }
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(810, 50, 103, 0, fn);
    return -1;
  }
  return created ? 1 : 0;
}

int kevr_stk_add_toset(const char* root, int setid, int modmask) {
  static const char* const fn = "kevr_stk_add_toset";
  if (modmask == 0) return 0;
  KEVR_SET_SESSION rs;
  const int kevrnum = kevr_set_session_open(root, setid, {4296, 4297, 4298, 0}, &rs, fn);
  if (kevrnum < 0) return -1;
  const int pos = rs.pos;
  KEVR_SET* s = rs.set;
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & modmask) != sm->modbit) continue;
    const KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    kevr_errprintf(4300, 1153, 101, 0, mod != nullptr ? mod->name : "", pos, fn);
    return kevr_set_session_fail(rs);
  }
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (st == nullptr) {
    kevr_errprintf(4301, 570, 101, 0, type, fn);
    return kevr_set_session_fail(rs);
  }
  for (int i = 0; i < st->nummods && st->mods != nullptr; ++i) {
    const KEVR_MODTYPEINFO& mr = st->mods[i];
    if ((mr.modbit & modmask) == 0) continue;
    // The member table holds the set type's members; grow it should a stored
    // table be smaller.
    if (s->moddesc.tab == nullptr || s->moddesc.tabcount >= s->moddesc.tabmax) {
      const int cap = s->moddesc.tabcount + 1 > st->nummods ? s->moddesc.tabcount + 1 : st->nummods;
      void* grown = std::realloc(s->moddesc.tab, size_t(cap) * sizeof(KEVR_SETMOD*));
      if (grown == nullptr) {
        kevr_errprintf(4302, 70, 102, 0, "set structures", fn);
        return kevr_set_session_fail(rs);
      }
      s->moddesc.tab = grown;
      s->moddesc.tabmax = cap;
    }
    KEVR_SETMOD* sm = build_member(kevrnum, mr, 4302, 4303, 4304, fn);
    if (sm == nullptr) return kevr_set_session_fail(rs);
    s = kevr_set_current(kevrnum, pos);
    KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    if (mod != nullptr) mod->setcount = 1;
    static_cast<KEVR_SETMOD**>(s->moddesc.tab)[s->moddesc.tabcount] = sm;
    s->moddesc.tabcount += 1;
    s->modmask |= mr.modbit;
    std::printf("Module: '%s' modid: %d  Added to Set: '%s' setid: %d \n", mod != nullptr ? mod->name : "", sm->modid,
                s->name, s->setid);
  }
  const int newmask = s->modmask;
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(4305, 50, 103, 0, fn);
    return -1;
  }
  std::printf(" set_wanted = %d\n", newmask);
  return 0;
}

int kevr_stk_del_fromset(const char* root, int setid, int modmask) {
  static const char* const fn = "kevr_stk_del_fromset";
  if (modmask == 0) return 0;
  KEVR_SET_SESSION rs;
  const int kevrnum = kevr_set_session_open(root, setid, {769, 770, 771, 772}, &rs, fn);
  if (kevrnum < 0) return -1;
  const int pos = rs.pos;
  KEVR_SET* s = rs.set;
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  int removed = 0;
  int kept = 0;
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & modmask) != sm->modbit) {
      mems[kept++] = sm;
      continue;
    }
    KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    char modname[sizeof(KEVR_MODULE::name)] = {};
    int modid = sm->modid;
    if (mod != nullptr) {
      copy_name(modname, sizeof modname, mod->name);
      modid = mod->modid;
      mod->setcount -= 1;
      if (mod->setcount <= 0 && kevr_delmod(kevrnum, sm->modnum) != 0) {
        // Keep the member table whole: the members not yet looked at move down.
        for (int j = m; j < s->moddesc.tabcount; ++j) mems[kept++] = mems[j];
        s->moddesc.tabcount = kept;
        kevr_errprintf(773, 50, 103, 0, fn);
        return kevr_set_session_fail(rs);
      }
    }
    s = kevr_set_current(kevrnum, pos);
    s->modmask &= ~sm->modbit;
    std::printf("Module: '%s' modid: %d Deleted from Set: '%s' setid: %d \n", modname, modid, s->name, s->setid);
    std::free(sm);
    ++removed;
  }
  for (int m = kept; m < s->moddesc.tabcount && mems != nullptr; ++m) mems[m] = nullptr;
  s->moddesc.tabcount = kept;
  bool live = false;
  for (int m = 0; m < kept; ++m) {
    const KEVR_MODULE* mod = mems[m] != nullptr ? module_at(kevrnum, mems[m]->modnum) : nullptr;
    if (mod != nullptr && mod->status != KEVR_STATUS_DELETED) live = true;
  }
  if (!live) {
    // A deleted set is stored without members: its member table is released
    // here and the count is 0, so the save never reads freed entries.
    for (int m = 0; m < kept; ++m) std::free(mems[m]);
    std::free(mems);
    s->moddesc.tab = nullptr;
    s->moddesc.tabcount = 0;
    s->moddesc.tabmax = 0;
    s->status = KEVR_STATUS_DELETED;
  }
  char setname[sizeof(KEVR_SET::name)];
  copy_name(setname, sizeof setname, s->name);
  const int sid = s->setid;
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(774, 50, 103, 0, fn);
    return -1;
  }
  if (removed == 0) std::printf("No Modules Deleted from Set: '%s' setid: %d \n", setname, sid);
  return 0;
}
