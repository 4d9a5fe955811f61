// Administration of treasury sets: creating a set (and the root when it does
// not exist yet), adding modules to it and removing them, deleting it, and
// building one treasury module from its module type. Each operation opens the
// root "RW", changes its configuration and closes it, which saves the
// configuration file within the root's write session.
//
// Every operation checks all it needs before it changes anything, and any
// refusal or failure closes the root without saving, which rolls its write
// session back: a failure after the first change (no memory, a module file
// that cannot be made) leaves no half-changed set for a later close to save.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../roots/kevr_config.h"
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

// The set-type row of a set id: the first set-id row with that id gives the
// type code, the set-type row of that code is the row. Null when there is
// none; *type receives the code found (the set id itself when no row has it).
const KEVR_SETTYPE* settype_of(int setid, int* type) {
  *type = setid;
  const KEVR_SETIDS* ids = conf_init.setids;
  int i = 0;
  for (; ids != nullptr && i < conf_init.numsetids; ++i)
    if (ids[i].id == setid) break;
  if (ids == nullptr || i == conf_init.numsetids) return nullptr;
  *type = ids[i].type;
  for (int t = 0; conf_init.settypes != nullptr && t < conf_init.numsettypes; ++t)
    if (conf_init.settypes[t].settype == *type) return &conf_init.settypes[t];
  return nullptr;
}

void copy_name(char* dst, size_t n, const char* src) {
  const size_t len = strnlen(src, n - 1);
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

// Places a new module may take in the root's module table: deleted entries,
// then room at the end.
int module_room(int kevrnum) {
  const KEVR_CONFIG_ROOT* r = config[kevrnum];
  int room = 0;
  for (int i = 0; i < r->moddesc.tabcount; ++i)
    if (module_at(kevrnum, i) != nullptr && module_at(kevrnum, i)->status == KEVR_STATUS_DELETED) ++room;
  int limit = r->lim_maxmods < KEVR_ADDR_MAX_SLOTS ? r->lim_maxmods : KEVR_ADDR_MAX_SLOTS;
  if (r->moddesc.tabcount < limit) room += limit - r->moddesc.tabcount;
  return room;
}

// The member rows of a set type whose bits meet `mask`, after checking that
// each has its module type. False after a report at loc_type.
bool wanted_rows(const KEVR_SETTYPE* st, int mask, std::vector<const KEVR_MODTYPEINFO*>* rows, int loc_type,
                 const char* fn) {
  rows->clear();
  for (int r = 0; st->mods != nullptr && r < st->nummods; ++r) {
    const KEVR_MODTYPEINFO& row = st->mods[r];
    if ((row.modbit & mask) == 0) continue;
    if (kevr_config_member_modtype(&row, fn) == nullptr) {
      kevr_errprintf(loc_type, 50, 103, 0, fn);
      return false;
    }
    rows->push_back(&row);
  }
  return true;
}

// True when the root's module table holds `mod` (kevr_insmod placed it).
bool in_module_table(int kevrnum, const KEVR_MODULE* mod) {
  for (int i = 0; i < config[kevrnum]->moddesc.tabcount; ++i)
    if (module_at(kevrnum, i) == mod) return true;
  return false;
}

// Builds the module of member row `row` and adds it to the root: the new
// member (not yet in any set), or null after a report at the locations given.
KEVR_SETMOD* add_module(int k, const KEVR_MODTYPEINFO& row, bool shared_count, int loc_mem, int loc_load,
                        int loc_ins, const char* fn) {
  auto* sm = static_cast<KEVR_SETMOD*>(std::calloc(1, sizeof(KEVR_SETMOD)));
  if (sm == nullptr) {
    kevr_errprintf(loc_mem, 70, 102, 0, "set structures", fn);
    return nullptr;
  }
  KEVR_MODULE* mod = nullptr;
  if (kevr_trs_modload(k, row.modtypeidx, row.modid, &mod) != 0) {
    std::free(sm);
    kevr_errprintf(loc_load, 50, 103, 0, fn);
    return nullptr;
  }
  mod->modid = row.modid;
  const int mn = kevr_insmod(k, mod);
  if (mn < 0) {
    // A module the table has taken is the root's to release.
    if (!in_module_table(k, mod)) {
      kevr_free_templates(mod->objs);
      std::free(mod);
    }
    std::free(sm);
    kevr_errprintf(loc_ins, 50, 103, 0, fn);
    return nullptr;
  }
  KEVR_MODULE* added = module_at(k, mn);
  if (shared_count) added->setcount += 1; else added->setcount = 1;
  sm->modid = row.modid;
  sm->modtype = conf_init.modtypes[row.modtypeidx].modtype;
  sm->modnum = mn;
  sm->modbit = row.modbit;
  return sm;
}

// Releases a set's member entries and member table.
void release_members(KEVR_SET* s) {
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) std::free(mt[j]);
  std::free(mt);
  s->moddesc.tab = nullptr;
  s->moddesc.tabcount = 0;
}

// True when a member's module, losing this set, is deleted from the root;
// such a module must be closed (its file goes).
bool module_goes(int k, const KEVR_SETMOD* sm) {
  const KEVR_MODULE* mod = module_at(k, sm->modnum);
  return mod != nullptr && mod->setcount - 1 < 1;
}

// The members that leave: every module that is deleted with them must be
// closed. False after a report at loc.
bool modules_can_go(int k, const KEVR_SET* s, int mask, bool all, int loc, const char* fn) {
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (!all && (sm->modbit & mask) != sm->modbit) || !module_goes(k, sm)) continue;
    if (module_at(k, sm->modnum)->status != KEVR_SET_CLOSED) {
      kevr_errprintf(loc, 305, 101, 0, fn);
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- Modules ---------------------------------------------------------------------------------------

int kevr_trs_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  static const char* const fn = "kevr_trs_modload";
  if (out == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "module out", fn);
    return -1;
  }
  *out = nullptr;
  static constexpr KEVR_MODLOAD_LOCS locs = {1520, 1521, 1526, {1522, 1523, 1575, 1525, 1524, 0, 0, 0, 1526}};
  return kevr_set_modload(kevrnum, modtypeidx, modid, out, locs, fn);
}

// ---- Sets ------------------------------------------------------------------------------------------

int kevr_trs_newset(const char* path, int setid, int mask) {
  static const char* const fn = "kevr_trs_newset";
  if (kevr_trs_init(nullptr) != 0) {
    kevr_errprintf(4136, 50, 103, 0, fn);
    return -1;
  }
  std::string cfg = path != nullptr ? path : conf_init.configpath;
  if (!cfg.empty() && cfg.back() != '/') cfg += '/';
  cfg += "kevr_config.bin";
  bool created = false;
  if (kevr_file_search(cfg.c_str()) != 0) {
    if (kevr_newroot(path) != 0) {
      kevr_errprintf(1527, 50, 103, 0, fn);
      return -1;
    }
    created = true;
  }
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_root(path, &session);
  if (k < 0) {
    kevr_errprintf(1528, 50, 103, 0, fn);
    return -1;
  }
  auto fail = [&]() { return kevr_set_session_fail(session); };
  const int found = kevr_set_search(k, setid);
  if (found == -1) {
    kevr_errprintf(1529, 50, 103, 0, fn);
    return fail();
  }
  if (found >= 0) {
    kevr_errprintf(1530, 560, 101, 0, setid, k, fn);
    fail();
    return 2;
  }
  // Everything the set needs is looked for before anything is changed.
  KEVR_TABLE_DESC& sd = config[k]->setdesc;
  auto** sets = static_cast<KEVR_SET**>(sd.tab);
  int slot = -1;
  for (int i = 0; sets != nullptr && i < sd.tabcount; ++i)
    if (sets[i] != nullptr && sets[i]->status == KEVR_STATUS_DELETED) {
      slot = i;
      break;
    }
  if (slot < 0 && (sets == nullptr || sd.tabcount >= sd.tabmax)) {
    kevr_errprintf(1531, 1118, 101, 0, setid, k, sd.tabcount, sd.tabmax, fn);
    return fail();
  }
  // Only set places 0..7 have a membership bit in the key index.
  const int index = slot >= 0 ? slot : sd.tabcount;
  if (index >= KEVR_MAX_SETS) {
    kevr_errprintf(1531, 1118, 101, 0, setid, k, index, KEVR_MAX_SETS, fn);
    return fail();
  }
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (st == nullptr) {
    kevr_errprintf(1533, 570, 101, 0, type, fn);
    return fail();
  }
  std::vector<const KEVR_MODTYPEINFO*> rows;
  if (!wanted_rows(st, mask, &rows, 1536, fn)) return fail();
  if (int(rows.size()) > module_room(k)) {
    kevr_errprintf(1537, 304, 101, 0, fn);
    return fail();
  }
  if (ovu_altinitdir[0] == '\0') {
    kevr_errprintf(9999, 0, 101, 0, "kevr_trs_newset: no alternative init directory");
    return fail();
  }

  const int nummods = st->nummods > 0 ? st->nummods : 0;
  auto** members = static_cast<KEVR_SETMOD**>(std::calloc(size_t(nummods > 0 ? nummods : 1), sizeof(KEVR_SETMOD*)));
  if (members == nullptr) {
    kevr_errprintf(1534, 70, 102, 0, "set structures", fn);
    return fail();
  }
  KEVR_SET* s = slot >= 0 ? sets[slot] : static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
  if (s == nullptr) {
    std::free(members);
    kevr_errprintf(1532, 70, 102, 0, "set structures", fn);
    return fail();
  }
  if (slot >= 0) release_members(s);
  *s = KEVR_SET{};
  s->setid = setid;
  s->setcode = st->settype;
  s->settype = KEVR_TRS_SETTYPE;
  s->modmask = mask;
  s->status = KEVR_SET_CLOSED;
  s->openmask = 0;
  copy_name(s->name, sizeof s->name, st->name);
  s->moddesc.tabtype = KEVR_TYPE_SETMOD;
  s->moddesc.tabsize = int(sizeof(KEVR_SETMOD));
  s->moddesc.tabmax = nummods;
  s->moddesc.tab = members;
  if (slot < 0) {
    sets[sd.tabcount] = s;
    sd.tabcount += 1;
  }
  for (const KEVR_MODTYPEINFO* row : rows) {
    KEVR_SETMOD* sm = add_module(k, *row, true, 1535, 1536, 1537, fn);
    if (sm == nullptr) return fail();
    members[s->moddesc.tabcount++] = sm;
  }
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(1538, 50, 103, 0, fn);
    return -1;
  }
  return created ? 1 : 0;
}

int kevr_trs_add_toset(const char* path, int setid, int mask) {
  static const char* const fn = "kevr_trs_add_toset";
  if (mask == 0) return 0;
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_open(path, setid, {4220, 4221, 4222, 0}, &session, fn);
  if (k < 0) return -1;
  auto fail = [&]() { return kevr_set_session_fail(session); };
  const int si = session.pos;
  KEVR_SET* s = session.set;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    if (mt[j] == nullptr || (mt[j]->modbit & mask) != mt[j]->modbit) continue;
    const KEVR_MODULE* held = module_at(k, mt[j]->modnum);
    kevr_errprintf(4224, 1153, 101, 0, held != nullptr ? held->name : "", si, fn);
    return fail();
  }
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (st == nullptr) {
    kevr_errprintf(4225, 570, 101, 0, type, fn);
    return fail();
  }
  std::vector<const KEVR_MODTYPEINFO*> rows;
  if (!wanted_rows(st, mask, &rows, 4227, fn)) return fail();
  // The member table keeps the capacity the set was made with.
  if (!rows.empty() && (mt == nullptr || s->moddesc.tabcount + int(rows.size()) > s->moddesc.tabmax)) {
    kevr_errprintf(4226, 70, 102, 0, "set structures", fn);
    return fail();
  }
  if (int(rows.size()) > module_room(k)) {
    kevr_errprintf(4228, 304, 101, 0, fn);
    return fail();
  }
  int added_mask = 0;
  for (const KEVR_MODTYPEINFO* row : rows) {
    KEVR_SETMOD* sm = add_module(k, *row, false, 4226, 4227, 4228, fn);
    if (sm == nullptr) return fail();
    mt[s->moddesc.tabcount++] = sm;
    s->modmask |= row->modbit;
    added_mask = s->modmask;
    const KEVR_MODULE* mod = module_at(k, sm->modnum);
    std::printf("Module: '%s' modid: %d  Added to Set: '%s' setid: %d \n", mod->name, mod->modid, s->name, s->setid);
  }
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(4229, 50, 103, 0, fn);
    return -1;
  }
  std::printf(" set_wanted = %d\n", added_mask);
  return 0;
}

int kevr_trs_del_fromset(const char* path, int setid, int mask) {
  static const char* const fn = "kevr_trs_del_fromset";
  if (mask == 0) return 0;
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_open(path, setid, {769, 770, 771, 772}, &session, fn);
  if (k < 0) return -1;
  auto fail = [&]() { return kevr_set_session_fail(session); };
  KEVR_SET* s = session.set;
  if (!modules_can_go(k, s, mask, false, 773, fn)) return fail();
  KEVR_SETMOD** mt = members_of(s);
  int removed = 0, kept = 0;
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr) continue;
    if ((sm->modbit & mask) != sm->modbit) {
      mt[kept++] = sm;  // kept members move down, in their order
      continue;
    }
    KEVR_MODULE* mod = module_at(k, sm->modnum);
    char name[sizeof(KEVR_MODULE::name)] = {};
    if (mod != nullptr) std::memcpy(name, mod->name, sizeof name);
    const int modid = mod != nullptr ? mod->modid : sm->modid;
    if (mod != nullptr) {
      mod->setcount -= 1;
      if (mod->setcount < 1 && kevr_delmod(k, sm->modnum) != 0) {
        kevr_errprintf(773, 50, 103, 0, fn);
        return fail();
      }
    }
    s->modmask &= ~sm->modbit;
    std::printf("Module: '%s' modid: %d Deleted from Set: '%s' setid: %d \n", name, modid, s->name, s->setid);
    std::free(sm);
    ++removed;
  }
  if (mt != nullptr) {
    for (int j = kept; j < s->moddesc.tabcount; ++j) mt[j] = nullptr;
    s->moddesc.tabcount = kept;
  }
  bool live = false;
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount && !live; ++j) {
    const KEVR_MODULE* mod = mt[j] != nullptr ? module_at(k, mt[j]->modnum) : nullptr;
    live = mod != nullptr && mod->status != KEVR_STATUS_DELETED;
  }
  if (!live) {
    s->status = KEVR_STATUS_DELETED;
    release_members(s);
  }
  char setname[sizeof s->name];
  std::memcpy(setname, s->name, sizeof setname);
  const int sid = s->setid;
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(774, 50, 103, 0, fn);
    return -1;
  }
  if (removed == 0) std::printf("No Modules Deleted from Set: '%s' setid: %d \n", setname, sid);
  return 0;
}

int kevr_trs_delset(const char* path, int setid) {
  static const char* const fn = "kevr_trs_delset";
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_open(path, setid, {1481, 1482, 1483, 1484}, &session, fn);
  if (k < 0) return -1;
  auto fail = [&]() { return kevr_set_session_fail(session); };
  KEVR_SET* s = session.set;
  if (!modules_can_go(k, s, 0, true, 1485, fn)) return fail();
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    KEVR_MODULE* mod = mt[j] != nullptr ? module_at(k, mt[j]->modnum) : nullptr;
    if (mod == nullptr) continue;  // no module behind the member: nothing to release
    mod->setcount -= 1;
    if (mod->setcount < 1 && kevr_delmod(k, mt[j]->modnum) != 0) {
      kevr_errprintf(1485, 50, 103, 0, fn);
      return fail();
    }
  }
  s->status = KEVR_STATUS_DELETED;
  release_members(s);
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(1486, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
