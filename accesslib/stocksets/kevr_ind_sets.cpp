// Set maintenance of index sets: creating a set (and the root when it does not
// exist yet), adding and removing modules, and deleting a whole set. Each
// operation opens the root "RW", changes its configuration and closes it,
// which writes the configuration file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kevr_ind_lower.h"

using namespace kevr_ind_detail;

namespace {

// The set-type row of a set id: the first set-id row with that id gives the
// set type, the first set-type row of that type is the row. Null when none;
// *type receives the set type found (the set id itself when no row has it).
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

// Releases a set's member entries and member table.
void release_members(KEVR_SET* s) {
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) std::free(mt[j]);
  std::free(mt);
  s->moddesc.tab = nullptr;
  s->moddesc.tabcount = 0;
}

// Builds one member of a set-type row into place `slot` of the set's member
// table: the module, its entry in the root, the member entry. Returns the new
// module's number, or -1 after a report at the given locations.
int add_member(int k, KEVR_SET* s, const KEVR_MODTYPEINFO& row, int setcount_mode, int loc_mem,
               int loc_load, int loc_ins, const char* fn) {
  KEVR_SETMOD* sm = static_cast<KEVR_SETMOD*>(std::calloc(1, sizeof(KEVR_SETMOD)));
  if (sm == nullptr) {
    kevr_errprintf(loc_mem, 70, 102, 0, "set structures", fn);
    return -1;
  }
  const KEVR_MODTYPE* mt = kevr_config_member_modtype(&row, fn);
  KEVR_MODULE* mod = nullptr;
  if (mt == nullptr || kevr_ind_modload(k, row.modtypeidx, row.modid, &mod) != 0) {
    std::free(sm);
    kevr_errprintf(loc_load, 50, 103, 0, fn);
    return -1;
  }
  sm->modbit = row.modbit;
  sm->modid = row.modid;
  sm->modtype = mt->modtype;
  mod->modid = row.modid;
  const int mn = kevr_insmod(k, mod);
  if (mn < 0) {
    kevr_free_templates(mod->objs);
    std::free(mod);
    std::free(sm);
    kevr_errprintf(loc_ins, 50, 103, 0, fn);
    return -1;
  }
  KEVR_MODULE* added = module_at(k, mn);
  if (setcount_mode == 0) added->setcount += 1; else added->setcount = 1;
  sm->modnum = mn;
  members_of(s)[s->moddesc.tabcount] = sm;
  s->moddesc.tabcount += 1;
  return mn;
}


}  // namespace

int kevr_ind_newset(const char* rootdir, int setid, int modmask) {
  static const char* fn = "kevr_ind_newset";
  if (kevr_ind_init(nullptr) != 0) {
    kevr_errprintf(3937, 50, 103, 0, fn);
    return -1;
  }
  // The existence test looks for the configuration file inside the directory,
  // with or without a final "/" in the argument.
  const char* dir = rootdir != nullptr ? rootdir : conf_init.configpath;
  const size_t dlen = std::strlen(dir);
  char path[512];
  const int plen = std::snprintf(path, sizeof path, "%s%skevr_config.bin", dir,
                                 dlen > 0 && dir[dlen - 1] != '/' ? "/" : "");
  if (plen < 0 || plen >= int(sizeof path)) {
    kevr_errprintf(3939, 2055, 101, 0, plen, int(sizeof path) - 1, fn);
    return -1;
  }
  bool created = false;
  if (kevr_file_search(path) != 0) {
    if (kevr_newroot(rootdir) != 0) {
      kevr_errprintf(3939, 50, 103, 0, fn);
      return -1;
    }
    created = true;
  }
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_root(rootdir, &session);
  if (k < 0) {
    kevr_errprintf(3940, 50, 103, 0, fn);
    return -1;
  }
  auto fail = [&](int rc) {
    kevr_set_session_fail(session);
    return rc;
  };
  const int found = kevr_set_search(k, setid);
  if (found == -1) {
    kevr_errprintf(3941, 50, 103, 0, fn);
    return fail(-1);
  }
  if (found >= 0) {
    kevr_errprintf(3942, 560, 101, 0, setid, k, fn);
    return fail(2);
  }
  // The set type is looked up before a slot is taken, so that a failure never
  // leaves an unfilled entry in the set table.
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  KEVR_TABLE_DESC& sd = config[k]->setdesc;
  KEVR_SET** sets = static_cast<KEVR_SET**>(sd.tab);
  int slot = -1;
  for (int i = 0; sets != nullptr && i < sd.tabcount; ++i)
    if (sets[i] != nullptr && sets[i]->status == KEVR_STATUS_DELETED) {
      slot = i;
      break;
    }
  if (slot < 0) {
    if (sets == nullptr || sd.tabcount >= sd.tabmax) {
      kevr_errprintf(3943, 1118, 101, 0, setid, k, sd.tabcount, sd.tabmax, fn);
      return fail(-1);
    }
  }
  // Only set indexes 0..7 have a membership bit in the key index.
  const int index = slot >= 0 ? slot : sd.tabcount;
  if (index >= KEVR_MAX_SETS) {
    kevr_errprintf(3943, 1118, 101, 0, setid, k, index, KEVR_MAX_SETS, fn);
    return fail(-1);
  }
  if (st == nullptr) {
    kevr_errprintf(3945, 570, 101, 0, type, fn);
    return fail(-1);
  }
  KEVR_SET* s = slot >= 0 ? sets[slot] : static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
  if (s == nullptr) {
    kevr_errprintf(3944, 70, 102, 0, "set structures", fn);
    return fail(-1);
  }
  const int nummods = st->nummods > 0 ? st->nummods : 0;
  KEVR_SETMOD** members = static_cast<KEVR_SETMOD**>(std::calloc(size_t(nummods > 0 ? nummods : 1), sizeof(KEVR_SETMOD*)));
  if (members == nullptr) {
    if (slot < 0) std::free(s);
    kevr_errprintf(3946, 70, 102, 0, "set structures", fn);
    return fail(-1);
  }
  if (slot >= 0) release_members(s);
  *s = KEVR_SET{};
  s->setid = setid;
  s->setcode = st->settype;
  s->settype = KEVR_IND_SETTYPE;
  s->modmask = modmask;
  s->status = KEVR_SET_CLOSED;
  s->openmask = 0;
  const size_t nlen = strnlen(st->name, sizeof s->name - 1);
  std::memcpy(s->name, st->name, nlen);
  s->name[nlen] = 0;
  s->moddesc.tabtype = KEVR_TYPE_SETMOD;
  s->moddesc.tabsize = int(sizeof(KEVR_SETMOD));
  s->moddesc.tabmax = nummods;
  s->moddesc.tabcount = 0;
  s->moddesc.tab = members;
  if (slot < 0) {
    sets[sd.tabcount] = s;
    sd.tabcount += 1;
  }
  for (int r = 0; st->mods != nullptr && r < st->nummods; ++r) {
    const KEVR_MODTYPEINFO& row = st->mods[r];
    if ((row.modbit & modmask) == 0) continue;
    if (add_member(k, s, row, 0, 3947, 3948, 3949, fn) < 0) return fail(-1);
  }
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(3950, 50, 103, 0, fn);
    return -1;
  }
  return created ? 1 : 0;
}

int kevr_ind_add_toset(const char* rootdir, int setid, int modmask) {
  static const char* fn = "kevr_ind_add_toset";
  if (modmask == 0) return 0;
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_open(rootdir, setid, {4007, 4008, 4009, 0}, &session, fn);
  if (k < 0) return -1;
  auto fail = [&]() { return kevr_set_session_fail(session); };
  const int si = session.pos;
  KEVR_SET* s = session.set;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    if (mt[j] == nullptr || (mt[j]->modbit & modmask) != mt[j]->modbit) continue;
    const KEVR_MODULE* held = module_at(k, mt[j]->modnum);
    kevr_errprintf(4011, 1153, 101, 0, held != nullptr ? held->name : "", si, fn);
    return fail();
  }
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (st == nullptr) {
    kevr_errprintf(4012, 570, 101, 0, type, fn);
    return fail();
  }
  for (int r = 0; st->mods != nullptr && r < st->nummods; ++r) {
    const KEVR_MODTYPEINFO& row = st->mods[r];
    if ((row.modbit & modmask) == 0) continue;
    // The member table keeps the capacity it was created with.
    if (members_of(s) == nullptr || s->moddesc.tabcount >= s->moddesc.tabmax) {
      kevr_errprintf(4013, 70, 102, 0, "set structures", fn);
      return fail();
    }
    const int mn = add_member(k, s, row, 1, 4013, 4014, 4015, fn);
    if (mn < 0) return fail();
    s->modmask |= row.modbit;
    const KEVR_MODULE* mod = module_at(k, mn);
    std::printf("Module: '%s' modid: %d  Added to Set: '%s' setid: %d \n", mod->name, mod->modid, s->name,
                s->setid);
  }
  const int mask_after = s->modmask;
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(4016, 50, 103, 0, fn);
    return -1;
  }
  std::printf(" set_wanted = %d\n", mask_after);
  return 0;
}

int kevr_ind_del_fromset(const char* rootdir, int setid, int modmask) {
  static const char* fn = "kevr_ind_del_fromset";
  if (modmask == 0) return 0;
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_open(rootdir, setid, {769, 770, 771, 772}, &session, fn);
  if (k < 0) return -1;
  auto fail = [&]() { return kevr_set_session_fail(session); };
  KEVR_SET* s = session.set;
  KEVR_SETMOD** mt = members_of(s);
  int removed = 0;
  int kept = 0;
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr) continue;
    if ((sm->modbit & modmask) != sm->modbit) {
      mt[kept++] = sm;  // kept members move down, in their order
      continue;
    }
    KEVR_MODULE* mod = module_at(k, sm->modnum);
    char name[sizeof(KEVR_MODULE::name)] = {};
    if (mod != nullptr) std::memcpy(name, mod->name, sizeof name);
    const int modid = mod != nullptr ? mod->modid : sm->modid;
    if (mod != nullptr) mod->setcount -= 1;
    if (mod != nullptr && mod->setcount <= 0 && kevr_delmod(k, sm->modnum) != 0) {
      // The members before this one are removed already; keep the table whole.
      for (int rest = j; rest < s->moddesc.tabcount; ++rest) mt[kept++] = mt[rest];
      s->moddesc.tabcount = kept;
      kevr_errprintf(773, 50, 103, 0, fn);
      return fail();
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
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount && !live; ++j)
    live = mt[j] != nullptr && module_at(k, mt[j]->modnum) != nullptr &&
           module_at(k, mt[j]->modnum)->status != KEVR_STATUS_DELETED;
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

int kevr_ind_delset(const char* rootdir, int setid) {
  static const char* fn = "kevr_ind_delset";
  KEVR_SET_SESSION session;
  const int k = kevr_set_session_open(rootdir, setid, {3884, 3885, 3886, 3887}, &session, fn);
  if (k < 0) return -1;
  auto fail = [&]() { return kevr_set_session_fail(session); };
  KEVR_SET* s = session.set;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    if (mt[j] == nullptr) continue;
    KEVR_MODULE* mod = module_at(k, mt[j]->modnum);
    if (mod == nullptr) continue;  // no module behind the member: nothing to release
    mod->setcount -= 1;
    if (mod->setcount <= 0 && kevr_delmod(k, mt[j]->modnum) != 0) {
      kevr_errprintf(3888, 50, 103, 0, fn);
      return fail();
    }
  }
  s->status = KEVR_STATUS_DELETED;
  release_members(s);
  if (kevr_closeroot(k) != 0) {
    kevr_errprintf(3889, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
