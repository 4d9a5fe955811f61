// The write side every set kind shares; see kevr_setwrite.h. The report
// locations come from the kind's tables (kevr_setkind.h).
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
#include "kevr_config.h"
#include "kevr_rootio.h"
#include "kevr_roots.h"
#include "kevr_setkind.h"

namespace {

// Null covers a missing table, a number out of range and an empty entry alike, so callers test one
// result. The root itself is not tested: kevrnum must already name an open root, since
// config[kevrnum] is followed at once.
KEVR_MODULE* module_at(int kevrnum, int modnum) {
  auto** mods = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
  if (mods == nullptr || modnum < 0 || modnum >= config[kevrnum]->moddesc.tabcount) return nullptr;
  return mods[modnum];
}

// Entries of this table can be null, and the table too, so each loop over it tests both.
KEVR_SETMOD** members_of(const KEVR_SET* s) { return static_cast<KEVR_SETMOD**>(s->moddesc.tab); }

// A member whose bits meet `wanted`: any of them, or all of them.
bool taken(int modbit, int wanted, bool whole_bits) {
  // With modbit 6 and wanted 2 the masks meet in 2: that takes the member under the any-bit rule,
  // but not under whole_bits, which needs all of 6 in wanted.
  return whole_bits ? (modbit & wanted) == modbit : (modbit & wanted) != 0;
}

// KEVR_ROOT_WX counts as writable only for callers that pass wx; the kind's rules decide that for
// record writes.
bool writable(int mode, bool wx) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W || (wx && mode == KEVR_ROOT_WX); }

// The set-type row of a set id in the init configuration, or null; *type
// receives the set type the set-id table gives (the set id itself when the
// id is not in that table).
const KEVR_SETTYPE* settype_of(int setid, int* type) {
  *type = setid;
  // A separate flag is needed because *type already holds the set id, so its value alone cannot
  // tell whether the id was found.
  bool have = false;
  for (int i = 0; i < conf_init.numsetids && conf_init.setids != nullptr; ++i)
    if (conf_init.setids[i].id == setid) {
      *type = conf_init.setids[i].type;
      have = true;
      break;
    }
  // An id missing from the set-id table ends here, even if some set type has the same number.
  // *type still holds the id, which the callers put in report 570.
  if (!have) return nullptr;
  for (int i = 0; i < conf_init.numsettypes && conf_init.settypes != nullptr; ++i)
    if (conf_init.settypes[i].settype == *type) return &conf_init.settypes[i];
  return nullptr;
}

// Copies at most n - 1 characters and always ends dst with a NUL. n must be at least 1, as n - 1
// would wrap at 0. Bytes of dst after the NUL are left as they were.
void copy_name(char* dst, size_t n, const char* src) {
  const size_t len = strnlen(src, n - 1);
  std::memcpy(dst, src, len);
  dst[len] = 0;
}

// A null dir means the configured path. The slash is added only where it is missing, so "/data"
// and "/data/" both give "/data/kevr_config.bin".
std::string config_path(const char* dir) {
  std::string d = dir != nullptr ? dir : conf_init.configpath;
  if (!d.empty() && d.back() != '/') d += '/';
  return d + "kevr_config.bin";
}

// Releases a set's member entries and member table.
void release_members(KEVR_SET* s) {
  // The entries go before the table that points to them. The fields are then cleared, so a second
  // call finds nothing to free and the set reads as one without members. The modules the entries
  // refer to are not touched, nor are their set counts.
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) std::free(mt[j]);
  std::free(mt);
  s->moddesc.tab = nullptr;
  s->moddesc.tabcount = 0;
  s->moddesc.tabmax = 0;
}

// True when the root's module table holds `mod` (kevr_insmod placed it).
bool in_module_table(int kevrnum, const KEVR_MODULE* mod) {
  // Compares addresses, not ids: the question is who owns this very allocation.
  for (int i = 0; i < config[kevrnum]->moddesc.tabcount; ++i)
    if (module_at(kevrnum, i) == mod) return true;
  return false;
}

// Places a new module may take in the root's module table: deleted entries,
// then room at the end.
int module_room(int kevrnum) {
  // With 10 entries, 2 of them deleted, and a limit of 12, the room is 2 + 2 = 4. A table already
  // at its limit has only its deleted entries to offer.
  const KEVR_CONFIG_ROOT* r = config[kevrnum];
  int room = 0;
  for (int i = 0; i < r->moddesc.tabcount; ++i)
    if (module_at(kevrnum, i) != nullptr && module_at(kevrnum, i)->status == KEVR_STATUS_DELETED) ++room;
  const int limit = r->lim_maxmods < KEVR_ADDR_MAX_SLOTS ? r->lim_maxmods : KEVR_ADDR_MAX_SLOTS;
  if (r->moddesc.tabcount < limit) room += limit - r->moddesc.tabcount;
  return room;
}

// The member rows of a set type whose bits meet `wanted`.
std::vector<const KEVR_MODTYPEINFO*> wanted_rows(const KEVR_SETTYPE* st, int wanted) {
  // The rows are pointers into the set type's own table, in its order, and are not to be freed.
  // One shared bit is enough to select a row.
  std::vector<const KEVR_MODTYPEINFO*> rows;
  for (int i = 0; st->mods != nullptr && i < st->nummods; ++i)
    if ((st->mods[i].modbit & wanted) != 0) rows.push_back(&st->mods[i]);
  return rows;
}

// The checks of a kind that looks at everything before it changes anything:
// every row has its module type (else a report at loc_type) and the root has
// room for a module per row (304 at loc_room).
bool rows_fit(int kevrnum, const std::vector<const KEVR_MODTYPEINFO*>& rows, int loc_type, int loc_room,
              const char* fn) {
  // All module types are checked before the room is counted, so a missing type is the failure
  // reported when both apply.
  for (const KEVR_MODTYPEINFO* row : rows)
    if (kevr_config_member_modtype(row, fn) == nullptr) {
      kevr_errprintf(loc_type, 50, 103, 0, fn);
      return false;
    }
  if (int(rows.size()) > module_room(kevrnum)) {
    kevr_errprintf(loc_room, 304, 101, 0, fn);
    return false;
  }
  return true;
}

// The members that leave a set (all of them, or those `wanted` names): every
// module that goes with them must be closed (its file goes). False after a
// report at loc.
bool modules_can_go(int kevrnum, const KEVR_SET* s, int wanted, bool all, bool whole_bits, int loc,
                    const char* fn) {
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (!all && !taken(sm->modbit, wanted, whole_bits))) continue;
    const KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    // A module with a set count of 2 would drop to 1 and stay for the other set, so its state does
    // not matter here. With a count of 1 it would go, and must pass the test below.
    if (mod == nullptr || mod->setcount - 1 >= 1) continue;
    if (mod->status != KEVR_SET_CLOSED) {
      kevr_errprintf(loc, 305, 101, 0, fn);
      return false;
    }
  }
  return true;
}

// Builds member `mr` of a set: its module made, added to the root and given
// its set count. The member, or null after the report.
KEVR_SETMOD* build_member(const KEVR_SET_KIND* k, int kevrnum, const KEVR_MODTYPEINFO& mr, bool shared_count,
                          int loc_mem, int loc_load, int loc_ins, const char* fn) {
  // The member belongs to this function until it is returned; each failure below frees it. The
  // caller then places it in the set's member table and counts it there.
  auto* sm = static_cast<KEVR_SETMOD*>(std::calloc(1, sizeof(KEVR_SETMOD)));
  if (sm == nullptr) {
    kevr_errprintf(loc_mem, 70, 102, 0, "set structures", fn);
    return nullptr;
  }
  sm->modbit = mr.modbit;
  sm->modid = mr.modid;
  const KEVR_MODTYPE* mt = kevr_config_member_modtype(&mr, fn);
  KEVR_MODULE* mod = nullptr;
  // The test of mt comes first, so no module is loaded for a row without a module type.
  if (mt == nullptr || k->modload(kevrnum, mr.modtypeidx, mr.modid, &mod) != 0) {
    std::free(sm);
    kevr_errprintf(loc_load, 50, 103, 0, fn);
    return nullptr;
  }
  sm->modtype = mt->modtype;
  mod->modid = mr.modid;
  const int modnum = kevr_insmod(kevrnum, mod);
  if (modnum < 0) {
    // A module the table has taken is the root's to release.
    if (!in_module_table(kevrnum, mod)) {
      // The module was not taken by the table, so it is still owned here. Its object templates are
      // released first, while mod can still be read.
      kevr_free_templates(mod->objs);
      std::free(mod);
    }
    std::free(sm);
    kevr_errprintf(loc_ins, 50, 103, 0, fn);
    return nullptr;
  }
  KEVR_MODULE* added = module_at(kevrnum, modnum);
  if (added != nullptr) {
    // kevr_setw_newset passes shared_count and adds one to the count the entry carries;
    // kevr_setw_add_toset does not, and the count starts at 1. kevr_setw_delset and
    // kevr_setw_del_fromset count it down again and delete the module when it falls below 1.
    if (shared_count) added->setcount += 1;
    else added->setcount = 1;
  }
  sm->modnum = modnum;
  return sm;
}

// ---- Insert, update, delete ----------------------------------------------------------------

// The root of an insert or update: in range, open for writing, the structure
// given. Null after the report.
KEVR_CONFIG_ROOT* write_root(const KEVR_SETW_WRITE_LOCS& l, int kevrnum, const void* structure) {
  // The kind's free_slot rule settles how an unused root slot is reported, and whether that comes
  // before or after the report of a null structure. The order of the tests is therefore part of
  // the result a caller sees.
  const KEVR_SETW_RULES& r = l.rules;
  const char* fn = l.name;
  KEVR_CONFIG_ROOT* root = nullptr;
  if (r.free_slot == KEVR_SETW_FREE_95) {
    root = kevr_root_get(kevrnum, l.root, 95, fn, 50);
    if (root == nullptr) return nullptr;
  } else {
    if (!kevr_root_in_table(kevrnum, 50)) {
      // Called for its report alone; the result is dropped because the number is already known to
      // be outside the table.
      kevr_root_get(kevrnum, l.root, 95, fn, 50);
      return nullptr;
    }
    root = config[kevrnum];
    // Only KEVR_SETW_FREE_FIRST reports the empty slot here. Under the remaining rule a null root
    // passes on, and is caught by the mode test after the structure has been checked.
    if (root == nullptr && r.free_slot == KEVR_SETW_FREE_FIRST) {
      kevr_errprintf(l.mode, 160, 101, 0, kevrnum, fn);
      return nullptr;
    }
  }
  if (structure == nullptr) {
    kevr_errprintf(l.nostruct, r.nostruct_msg, 101, 0, fn);
    return nullptr;
  }
  if (root == nullptr || !writable(root->mode, r.wx)) {
    kevr_errprintf(l.mode, 160, 101, 0, kevrnum, fn);
    return nullptr;
  }
  return root;
}

// The set of an insert or update: found, open for writing, with the wanted
// modules; its place in *pos. Null after the report.
const KEVR_SET* write_set(const KEVR_SETW_WRITE_LOCS& l, int kevrnum, int setid, int wanted, int wanted_msg,
                          int* pos) {
  const char* fn = l.name;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, l.search, l.absent, pos, fn);
  if (s == nullptr) return nullptr;
  // A kind whose closed location is 0 has no report of its own for a closed set; such a set then
  // fails the state test below with message 520.
  if (l.closed != 0 && s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(l.closed, 510, 101, 0, *pos, kevrnum, fn);
    return nullptr;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(l.state, 520, 101, 0, *pos, kevrnum, fn);
    return nullptr;
  }
  // Leaves the wanted bits that the mask lacks: wanted 5 against mask 4 leaves 1, and the call is
  // refused. The kind's rule chooses between the set's openmask and its modmask.
  if ((wanted & ~(l.rules.openmask ? s->openmask : s->modmask)) != 0) {
    kevr_errprintf(l.wanted, wanted_msg, 101, 0, *pos, kevrnum, fn);
    return nullptr;
  }
  // Only sets 0..7 have a membership bit in the key index.
  if (l.maxsets != 0 && *pos >= KEVR_MAX_SETS) {
    kevr_errprintf(l.maxsets, 1158, 101, 0, setid, *pos, kevrnum, KEVR_MAX_SETS, fn);
    return nullptr;
  }
  return s;
}

// The object list of a wanted member, or null after the report.
KEVR_OBJ_ELEM** member_list(const KEVR_SET_KIND* k, const KEVR_SETW_WRITE_LOCS& l, void* structure, int bit,
                            int wanted, int setid, int kevrnum) {
  KEVR_OBJ_ELEM** list = k->list_of(structure, bit);
  // Kinds with empty_list also refuse a list that has no elements. For the others an empty list
  // goes on to the data search.
  if (list == nullptr || (l.empty_list && *list == nullptr)) {
    kevr_errprintf(l.nolist, 680, 101, 0, wanted, setid, kevrnum, l.name);
    return nullptr;
  }
  return list;
}

}  // namespace

bool kevr_setw_writable(int mode) { return writable(mode, true); }

// Relies on kevr_index_find returning the key itself when it is found. -1 is tested first because
// it is the error code; any other result, such as -2 or -3, counts as not held.
int kevr_setw_module_holds(int kevrnum, int modnum, int key) {
  int addr = 0;
  const int rc = kevr_index_find(kevrnum, modnum, key, &addr);
  if (rc == -1) return -1;
  return rc == key ? 1 : 0;
}

// The first element with data settles the answer, and later ones are not looked at. A row counts
// by being in the list, a time series by a beg above 0, an array by a num above 0. A series with
// beg 0 followed by an array with num 3 gives 1 at the array; an empty list gives 0.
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

// Returns 0 after the insert, 2 without a report when the set already has the key, and -1 after a
// report. The checks of root, set and key come before the first write. The wanted members are
// written next, and the key's entry under the set's selector last.
int kevr_setw_insert(const KEVR_SET_KIND* k, int kevrnum, int setid, int key, void* structure, int wanted) {
  const KEVR_SETW_WRITE_LOCS& l = k->insert_locs;
  const char* fn = l.name;
  if (write_root(l, kevrnum, structure) == nullptr) return -1;
  int pos = -1;
  const KEVR_SET* s = write_set(l, kevrnum, setid, wanted, 607, &pos);
  if (s == nullptr) return -1;
  // The set's place in the root, not its id, selects its part of the key index: a set at position
  // 2 uses KEVR_SET_SELECTOR + 2.
  const int selector = KEVR_SET_SELECTOR + pos;
  int addr = -1;
  const int found = kevr_index_find(kevrnum, selector, key, &addr);
  // A strict kind goes on only for -2 and -3 and reports any other result but the key itself. The
  // other kinds stop only for -1 or the key.
  if (l.strict) {
    if (found == key) return 2;
    if (found != -2 && found != -3) {
      kevr_errprintf(l.find, 50, 103, 0, fn);
      return -1;
    }
  } else {
    if (found == -1) {
      kevr_errprintf(l.find, 50, 103, 0, fn);
      return -1;
    }
    if (found == key) return 2;
  }
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || !taken(sm->modbit, wanted, l.rules.whole_bits)) continue;
    KEVR_OBJ_ELEM** list = member_list(k, l, structure, sm->modbit, wanted, setid, kevrnum);
    if (list == nullptr) return -1;
    const int data = k->datasearch(kevrnum, sm->modnum, *list);
    if (data < 0) {
      kevr_errprintf(l.datasearch, 50, 103, 0, fn);
      return -1;
    }
    // A member whose list holds no data gets no record at all, rather than an empty one.
    if (data == 0) continue;
    if (kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
      kevr_errprintf(l.write, 50, 103, 0, fn);
      return -1;
    }
  }
  // The key is looked up again after the member inserts, so the address handed to
  // kevr_index_insert is the one the index gives now, not the one from before the writes. This
  // step also runs when no member had data, so the key is entered in the set's index even then.
  addr = -1;
  const int again = kevr_index_find(kevrnum, selector, key, &addr);
  if (again == -1) {
    kevr_errprintf(l.refind, 50, 103, 0, fn);
    return -1;
  }
  if (again == -2) addr = -1;
  if (kevr_index_insert(kevrnum, selector, key, addr) != 0) {
    kevr_errprintf(l.index, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// Brings each wanted member into line with the structure: what the module holds and what the list
// holds decide together whether its record is rewritten, inserted or deleted. Returns 0, -2 when
// the set lacks the key, -3 for the no-data case of kinds that report it, else -1.
int kevr_setw_update(const KEVR_SET_KIND* k, int kevrnum, int setid, int key, void* structure, int wanted,
                     int (*prepare)(void*, const KEVR_SET*, int, int, int)) {
  const KEVR_SETW_WRITE_LOCS& l = k->update_locs;
  const char* fn = l.name;
  if (write_root(l, kevrnum, structure) == nullptr) return -1;
  int pos = -1;
  const KEVR_SET* s = write_set(l, kevrnum, setid, wanted, 605, &pos);
  if (s == nullptr) return -1;
  int addr = -1;
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + pos, key, &addr);
  if (!l.strict && found == -1) {
    kevr_errprintf(l.find, 50, 103, 0, fn);
    return -1;
  }
  // Tested before the strict check, which would otherwise turn an absent key into the general
  // failure and lose the -2.
  if (found == -2) {
    kevr_errprintf(l.absent_key, 620, 101, 0, key, kevrnum, fn);
    return -2;
  }
  // -3 ends the update only for kinds with a nodata location. For the others it goes on, and the
  // members may gain their first record for the key below.
  if (l.nodata != 0 && found == -3) {
    kevr_errprintf(l.nodata, 540, 101, 0, key, kevrnum, l.nodata_pos ? pos : setid);
    return -3;
  }
  if (l.strict && found != key && found != -3) {
    kevr_errprintf(l.find, 50, 103, 0, fn);
    return -1;
  }
  // The kind's hook runs after the checks of root, set and key and before the first member is
  // written, so it may still refuse the update. No report is added here when it does.
  if (prepare != nullptr && prepare(structure, s, wanted, setid, kevrnum) != 0) return -1;
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || !taken(sm->modbit, wanted, l.rules.whole_bits)) continue;
    KEVR_OBJ_ELEM** list = member_list(k, l, structure, sm->modbit, wanted, setid, kevrnum);
    if (list == nullptr) return -1;
    const int holds = kevr_setw_module_holds(kevrnum, sm->modnum, key);
    if (holds < 0) {
      kevr_errprintf(l.holds, 50, 103, 0, fn);
      return -1;
    }
    const int data = k->datasearch(kevrnum, sm->modnum, *list);
    if (data < 0) {
      kevr_errprintf(l.datasearch, 50, 103, 0, fn);
      return -1;
    }
    // Four cases: held with new data is rewritten, new data alone is inserted, held without new
    // data is deleted, and neither leaves the module alone. An emptied list for a wanted member
    // thus removes its stored record; to leave a member as it is, leave its bit out of wanted.
    if (holds && data) {
      const int rc = kevr_update(kevrnum, sm->modnum, key, *list);
      // A kind with a rewrite_other location gives results other than 0 and -1 their own report,
      // 610, below. Without one they share the general failure here. The caller gets -1 either
      // way.
      if (rc == -1 || (rc != 0 && l.rewrite_other == 0)) {
        kevr_errprintf(l.write, 50, 103, 0, fn);
        return -1;
      }
      if (rc != 0) {
        kevr_errprintf(l.rewrite_other, 610, 11, 0, key, sm->modnum, pos, setid, fn);
        return -1;
      }
    } else if (data) {
      if (kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
        kevr_errprintf(l.insert, 50, 103, 0, fn);
        return -1;
      }
    } else if (holds) {
      if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
        kevr_errprintf(l.remove, 50, 103, 0, fn);
        return -1;
      }
    }
  }
  return 0;
}

// Takes no mask: the key is deleted from each member module of the set that holds it. If none
// does, that is a failure with message 540, not an empty success.
int kevr_setw_delete(const KEVR_SET_KIND* k, int kevrnum, int setid, int key) {
  const KEVR_SETW_DELETE_LOCS& l = k->delete_locs;
  const char* fn = l.name;
  KEVR_CONFIG_ROOT* root = nullptr;
  // Under this rule an empty slot is let through to the test below and reported there with 165,
  // like a read-only root. Otherwise kevr_root_get deals with it.
  if (l.rules.free_slot == KEVR_SETW_FREE_165) {
    if (!kevr_root_in_table(kevrnum, 50)) {
      kevr_root_get(kevrnum, l.root, 95, fn, 50);
      return -1;
    }
    root = config[kevrnum];
  } else {
    root = kevr_root_get(kevrnum, l.root, 95, fn, 50);
    if (root == nullptr) return -1;
  }
  if (root == nullptr || (l.mode4 && root->mode == 4)) {
    kevr_errprintf(l.readonly, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, l.search, l.absent, &pos, fn);
  if (s == nullptr) return -1;
  // The mode is tested after the set search, unlike in an insert or update, so an unknown set is
  // reported ahead of a root not open for writing.
  if (!writable(root->mode, l.rules.wx)) {
    kevr_errprintf(l.mode, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(l.state, 520, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  int addr = 0;
  // Only an error of the search stops the delete. Other results are not used: the members are
  // asked one by one whether they hold the key.
  if (kevr_index_find(kevrnum, 0, key, &addr) == -1) {
    kevr_errprintf(l.find, 50, 103, 0, fn);
    return -1;
  }
  bool any = false;
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr) continue;
    const int holds = kevr_setw_module_holds(kevrnum, sm->modnum, key);
    if (holds < 0) {
      kevr_errprintf(l.holds, 50, 103, 0, fn);
      return -1;
    }
    if (holds == 0) continue;
    any = true;
    if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
      kevr_errprintf(l.remove, 50, 103, 0, fn);
      return -1;
    }
  }
  if (!any) {
    kevr_errprintf(l.none, 540, 101, 0, key, kevrnum, setid);
    return -1;
  }
  return 0;
}

// ---- Set administration ---------------------------------------------------------------------

int kevr_setw_newset(const KEVR_SET_KIND* k, const char* dir, int setid, int wanted) {
  // Returns 0 when the set was added to an existing root, 1 when the root was created too, 2 when
  // the set id is already there, else -1. What can be checked is checked before the set table
  // changes; the new set is then entered and filled member by member, and closing the root ends
  // the work.
  const KEVR_SETW_ADMIN& a = k->admin;
  const KEVR_SETW_NEWSET_LOCS& l = a.newset;
  const char* fn = l.name;
  if (k->init() != 0) {
    kevr_errprintf(l.init, 50, 103, 0, fn);
    return -1;
  }
  const std::string path = config_path(dir);
  // A kind that names the configuration file in a buffer of 512 bytes refuses a longer name.
  if (l.longpath != 0 && path.size() >= 512) {
    // 512 bytes leave 511 characters and the NUL. The slash and file name take 16, so a dir of 495
    // characters without a final slash just fits and one of 496 is refused.
    kevr_errprintf(l.longpath, 2055, 101, 0, int(path.size()), 511, fn);
    return -1;
  }
  bool created = false;
  // A nonzero result leads to a new root being made first; the flag kept here becomes the return
  // value 1 at the end.
  if (kevr_file_search(path.c_str()) != 0) {
    if (kevr_newroot(dir) != 0) {
      kevr_errprintf(l.newroot, 50, 103, 0, fn);
      return -1;
    }
    created = true;
  }
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_root(dir, &wr);
  if (kevrnum < 0) {
    kevr_errprintf(l.session, 50, 103, 0, fn);
    return -1;
  }
  const int found = kevr_set_search(kevrnum, setid);
  if (found == -1) {
    kevr_errprintf(l.search, 50, 103, 0, fn);
    return kevr_set_session_fail(wr);
  }
  if (found >= 0) {
    kevr_errprintf(l.exists, 560, 101, 0, setid, kevrnum, fn);
    // A discarding kind drops the session. For the others the root is closed if this call opened
    // it, and a failing close changes the result to -1 only under KEVR_SETW_EXISTS_CHECKED. That
    // test must stay last in the condition, or the other kinds would skip the close.
    if (a.exists == KEVR_SETW_EXISTS_DISCARD) {
      kevr_set_session_fail(wr);
    } else if (wr.opened_here && kevr_closeroot(kevrnum) != 0 && a.exists == KEVR_SETW_EXISTS_CHECKED) {
      return -1;
    }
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
  // The table needs free room only for a set at the end; a deleted slot is reused even in a full
  // table.
  if (slot < 0 && (sets == nullptr || sd.tabcount >= sd.tabmax)) {
    kevr_errprintf(l.full, 1118, 101, 0, setid, kevrnum, sd.tabcount, sd.tabmax, fn);
    return kevr_set_session_fail(wr);
  }
  // With 8 sets in the table and number 3 deleted the index is 3. With none deleted it is 8, one
  // past the last position that has a membership bit.
  const int index = slot >= 0 ? slot : sd.tabcount;
  // Only sets 0..7 have a membership bit in the key index.
  if (index >= KEVR_MAX_SETS) {
    // Message 1158 takes the index before the root number, the other message after it, hence two
    // calls.
    if (l.maxsets_msg == 1158) kevr_errprintf(l.full, 1158, 101, 0, setid, index, kevrnum, KEVR_MAX_SETS, fn);
    else kevr_errprintf(l.full, l.maxsets_msg, 101, 0, setid, kevrnum, index, KEVR_MAX_SETS, fn);
    return kevr_set_session_fail(wr);
  }
  // The set type is looked up before a slot is taken, so a failure leaves no
  // unfilled set in the table.
  int type = 0;
  const KEVR_SETTYPE* st = settype_of(setid, &type);
  if (st == nullptr) {
    kevr_errprintf(l.settype, 570, 101, 0, type, fn);
    return kevr_set_session_fail(wr);
  }
  const std::vector<const KEVR_MODTYPEINFO*> rows = wanted_rows(st, wanted);
  // Kinds without precheck skip this, and the same failures then appear in build_member, after
  // earlier members have been added.
  if (a.precheck && !rows_fit(kevrnum, rows, l.load, l.insmod, fn)) return kevr_set_session_fail(wr);
  if (a.before_members != nullptr && a.before_members(kevrnum) != 0) return kevr_set_session_fail(wr);
  KEVR_SET* s = slot >= 0 ? sets[slot] : static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
  if (s == nullptr) {
    kevr_errprintf(l.alloc, 70, 102, 0, "set structures", fn);
    return kevr_set_session_fail(wr);
  }
  const int nummods = st->nummods > 0 ? st->nummods : 0;
  // At least one slot is asked for, because calloc of zero bytes may return null, which would read
  // as out of memory.
  auto** mtab = static_cast<KEVR_SETMOD**>(std::calloc(nummods > 0 ? size_t(nummods) : 1, sizeof(KEVR_SETMOD*)));
  if (mtab == nullptr) {
    // Only a newly allocated set is freed. A reused one is still in the set table and has not been
    // changed yet.
    if (slot < 0) std::free(s);
    kevr_errprintf(l.table, 70, 102, 0, "set structures", fn);
    return kevr_set_session_fail(wr);
  }
  // A reused set keeps nothing of its former members.
  if (slot >= 0) release_members(s);
  *s = KEVR_SET{};
  s->setid = setid;
  // setcode keeps the set type found in the configuration, while settype names the kind whose
  // routines serve the set.
  s->setcode = st->settype;
  s->settype = k->settype;
  s->modmask = wanted;
  s->status = KEVR_SET_CLOSED;
  copy_name(s->name, sizeof s->name, st->name);
  s->moddesc.tabtype = KEVR_TYPE_SETMOD;
  s->moddesc.tabsize = int(sizeof(KEVR_SETMOD));
  s->moddesc.tabmax = nummods;
  s->moddesc.tab = mtab;
  if (slot < 0) {
    // From here the set table owns the set, so later failures leave its release to the session. A
    // reused slot is already in place and counted.
    sets[sd.tabcount] = s;
    sd.tabcount += 1;
  }
  for (const KEVR_MODTYPEINFO* mr : rows) {
    KEVR_SETMOD* sm = build_member(k, kevrnum, *mr, true, l.member, l.load, l.insmod, fn);
    if (sm == nullptr) return kevr_set_session_fail(wr);
    // The count moves only after the entry is stored, so the table never counts an unfilled slot.
    // It cannot overrun: the rows are a selection from the nummods rows the table was sized for.
    mtab[s->moddesc.tabcount] = sm;
    s->moddesc.tabcount += 1;
  }
  if (a.after_members != nullptr && a.after_members(kevrnum, config[kevrnum]->rootdir) != 0)
    return kevr_set_session_fail(wr);
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(l.close, 50, 103, 0, fn);
    return -1;
  }
  return created ? 1 : 0;
}

int kevr_setw_delset(const KEVR_SET_KIND* k, const char* dir, int setid) {
  const KEVR_SETW_ADMIN& a = k->admin;
  const KEVR_SETW_DELSET_LOCS& l = a.delset;
  const char* fn = l.name;
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_open(dir, setid, {l.open, l.search, l.absent, l.notclosed}, &wr, fn);
  if (kevrnum < 0) return -1;
  const int pos = wr.pos;
  KEVR_SET* s = wr.set;
  // All members are checked before any set count is lowered, so an open module is found while the
  // set is still whole.
  if (a.precheck && !modules_can_go(kevrnum, s, 0, true, a.whole_bits, l.delmod, fn)) return kevr_set_session_fail(wr);
  KEVR_SETMOD** mems = members_of(s);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    if (mems[m] == nullptr) continue;
    KEVR_MODULE* mod = module_at(kevrnum, mems[m]->modnum);
    if (mod == nullptr) continue;  // no module behind the member: nothing to release
    // Each member gives up its share in the module, but the module is deleted only by the last set
    // that uses it: a count of 2 becomes 1 and the module stays.
    mod->setcount -= 1;
    if (mod->setcount < 1 && mod->status != KEVR_STATUS_DELETED && kevr_delmod(kevrnum, mems[m]->modnum) != 0) {
      kevr_errprintf(l.delmod, 50, 103, 0, fn);
      return kevr_set_session_fail(wr);
    }
    // Set and member table are fetched again after the possible kevr_delmod, so the next turn does
    // not depend on pointers taken before it.
    s = kevr_set_current(kevrnum, pos);
    mems = members_of(s);
  }
  s->status = KEVR_STATUS_DELETED;
  // Kinds without release_deleted leave the members on the deleted set; they are freed when
  // kevr_setw_newset reuses the slot.
  if (a.release_deleted) release_members(s);
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(l.close, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_setw_add_toset(const KEVR_SET_KIND* k, const char* dir, int setid, int wanted) {
  const KEVR_SETW_ADMIN& a = k->admin;
  const KEVR_SETW_ADD_LOCS& l = a.add;
  const char* fn = l.name;
  // An empty mask is a success that does not even open the root.
  if (wanted == 0) return 0;
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_open(dir, setid, {l.open, l.search, l.absent, 0}, &wr, fn);
  if (kevrnum < 0) return -1;
  const int pos = wr.pos;
  KEVR_SET* s = wr.set;
  KEVR_SETMOD** mems = members_of(s);
  // One wanted member already present refuses the whole call: a set holding bit 1 and asked for
  // mask 3 gains nothing, not even bit 2.
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || !taken(sm->modbit, wanted, a.whole_bits)) continue;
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
  const std::vector<const KEVR_MODTYPEINFO*> rows = wanted_rows(st, wanted);
  if (a.precheck) {
    for (const KEVR_MODTYPEINFO* row : rows)
      if (kevr_config_member_modtype(row, fn) == nullptr) {
        kevr_errprintf(l.load, 50, 103, 0, fn);
        return kevr_set_session_fail(wr);
      }
    // The member table keeps the capacity the set was made with.
    if (!a.grow && !rows.empty() &&
        (members_of(s) == nullptr || s->moddesc.tabcount + int(rows.size()) > s->moddesc.tabmax)) {
      // With room for 5 members, 4 in use and 2 rows to add, 6 exceeds 5, and the call is refused
      // before the first row is built.
      kevr_errprintf(l.member, 70, 102, 0, "set structures", fn);
      return kevr_set_session_fail(wr);
    }
    if (int(rows.size()) > module_room(kevrnum)) {
      kevr_errprintf(l.insert, 304, 101, 0, fn);
      return kevr_set_session_fail(wr);
    }
  }
  bool added = false;
  for (const KEVR_MODTYPEINFO* mr : rows) {
    if (s->moddesc.tab == nullptr || s->moddesc.tabcount >= s->moddesc.tabmax) {
      if (!a.grow) {
        // The member table keeps the capacity it was created with.
        kevr_errprintf(l.member, 70, 102, 0, "set structures", fn);
        return kevr_set_session_fail(wr);
      }
      // The member table holds one slot per member of the set type; a stored
      // table that is smaller grows.
      const int cap = s->moddesc.tabcount + 1 > st->nummods ? s->moddesc.tabcount + 1 : st->nummods;
      // The result goes into its own variable because a failing realloc leaves the old block valid
      // and still owned by the set. For a set without a table, realloc of null allocates one.
      void* grown = std::realloc(s->moddesc.tab, size_t(cap) * sizeof(KEVR_SETMOD*));
      if (grown == nullptr) {
        kevr_errprintf(l.member, 70, 102, 0, "set structures", fn);
        return kevr_set_session_fail(wr);
      }
      s->moddesc.tab = grown;
      s->moddesc.tabmax = cap;
    }
    KEVR_SETMOD* sm = build_member(k, kevrnum, *mr, false, l.member, l.load, l.insert, fn);
    if (sm == nullptr) return kevr_set_session_fail(wr);
    // The set is fetched again because build_member has just changed the root; the slot at
    // tabcount was made sure of above.
    s = kevr_set_current(kevrnum, pos);
    const KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    members_of(s)[s->moddesc.tabcount] = sm;
    s->moddesc.tabcount += 1;
    // The mask grows with each member stored, so it covers only rows that were really added.
    s->modmask |= mr->modbit;
    added = true;
    std::printf("Module: '%s' modid: %d  Added to Set: '%s' setid: %d \n", mod != nullptr ? mod->name : "", sm->modid,
                s->name, s->setid);
  }
  // A kind that checks first says the mask of a set it added to, else 0.
  const int newmask = a.precheck && !added ? 0 : s->modmask;
  if (kevr_closeroot(kevrnum) != 0) {
    kevr_errprintf(l.close, 50, 103, 0, fn);
    return -1;
  }
  std::printf(" set_wanted = %d\n", newmask);
  return 0;
}

// Filters the member table in place: kept members are moved down over the removed ones, and each
// removed one gives up its share in its module. A set left without a live module becomes a deleted
// set.
int kevr_setw_del_fromset(const KEVR_SET_KIND* k, const char* dir, int setid, int wanted) {
  const KEVR_SETW_ADMIN& a = k->admin;
  const KEVR_SETW_DEL_LOCS& l = a.del;
  const char* fn = l.name;
  if (wanted == 0) return 0;
  KEVR_SET_SESSION wr;
  const int kevrnum = kevr_set_session_open(dir, setid, {l.open, l.search, l.absent, l.notclosed}, &wr, fn);
  if (kevrnum < 0) return -1;
  const int pos = wr.pos;
  KEVR_SET* s = wr.set;
  if (a.precheck && !modules_can_go(kevrnum, s, wanted, false, a.whole_bits, l.delmod, fn))
    return kevr_set_session_fail(wr);
  KEVR_SETMOD** mems = members_of(s);
  int removed = 0;
  int kept = 0;
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || !taken(sm->modbit, wanted, a.whole_bits)) {
      // kept never passes m, so no entry is overwritten before it has been looked at. Of A, B, C,
      // D with B taken, A stays, C and D move to 1 and 2, and kept ends at 3.
      mems[kept++] = sm;  // kept members move down, in their order
      continue;
    }
    KEVR_MODULE* mod = module_at(kevrnum, sm->modnum);
    char modname[sizeof(KEVR_MODULE::name)] = {};
    const int modid = mod != nullptr ? mod->modid : sm->modid;
    if (mod != nullptr) {
      // The name is copied before kevr_delmod, because the message below is printed after the
      // module may be gone.
      copy_name(modname, sizeof modname, mod->name);
      mod->setcount -= 1;
      if (mod->setcount < 1 && mod->status != KEVR_STATUS_DELETED && kevr_delmod(kevrnum, sm->modnum) != 0) {
        // Keep the member table whole: the members not yet looked at move down.
        for (int j = m; j < s->moddesc.tabcount; ++j) mems[kept++] = mems[j];
        // Members removed in earlier turns are already freed, so the count must shrink to the kept
        // ones before the session is given up; otherwise the table would still count stale
        // entries.
        s->moddesc.tabcount = kept;
        kevr_errprintf(l.delmod, 50, 103, 0, fn);
        return kevr_set_session_fail(wr);
      }
    }
    s = kevr_set_current(kevrnum, pos);
    s->modmask &= ~sm->modbit;
    std::printf("Module: '%s' modid: %d Deleted from Set: '%s' setid: %d \n", modname, modid, s->name, s->setid);
    // Freed last, after its bit has been cleared from the set's mask.
    std::free(sm);
    ++removed;
  }
  // The slots after the kept members still hold pointers that were moved down or freed; clearing
  // them leaves each member in the table once.
  for (int m = kept; m < s->moddesc.tabcount && mems != nullptr; ++m) mems[m] = nullptr;
  if (mems != nullptr) s->moddesc.tabcount = kept;
  bool live = false;
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr && !live; ++m) {
    const KEVR_MODULE* mod = mems[m] != nullptr ? module_at(kevrnum, mems[m]->modnum) : nullptr;
    // One member with a module that is not deleted keeps the set alive; null entries and members
    // without a module do not count.
    live = mod != nullptr && mod->status != KEVR_STATUS_DELETED;
  }
  if (!live) {
    s->status = KEVR_STATUS_DELETED;
    // A kind whose deleted sets keep no members stores this one without: the
    // save never reads released entries.
    if (a.release_deleted) release_members(s);
  }
  // Name and id are copied out before the root is closed, so the message after it does not read
  // the set.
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
