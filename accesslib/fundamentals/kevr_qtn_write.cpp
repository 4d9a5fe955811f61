// The write side of a QTN set: creating a set, building its modules, adding
// modules to a set and removing them, inserting, updating and deleting the
// records of one company, deleting a set, and telling whether a module's
// object list holds data. Creating, inserting, deleting and deleting a set
// take the shape the merged sets share (roots/kevr_setwrite.h); update is the
// set's own.
#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setwrite.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_qtn.h"

namespace {

int qtn_layer_init() { return kevr_qtn_init(nullptr); }

KEVR_OBJ_ELEM** qtn_list(void* structure, int bit) { return kevr_qtn_list_of(static_cast<KEVR_QTN*>(structure), bit); }

const KEVR_SETW_TYPE kQtnSets = {
    KEVR_SETTYPE_QTN,
    "kevr_qtn_newset",
    "kevr_qtn_insert",
    "kevr_qtn_delete",
    "kevr_qtn_delset",
    "kevr_qtn_modload",
    qtn_layer_init,
    qtn_list,
    kevr_qtn_datasearch,
    nullptr,  // no mapped series
    nullptr,  // nothing follows the members of a new set
};

const KEVR_SETW_ADD_LOCS kAddLocs = {"kevr_qtn_add_toset", 4220, 4221, 4222, 4224, 4225, 4226, 4227, 4228, 4229};
const KEVR_SETW_DEL_LOCS kDelLocs = {"kevr_qtn_del_fromset", 769, 770, 771, 772, 773, 774};

}  // namespace

int kevr_qtn_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list) {
  // Only the module global is pointed at the root's table; the list decides.
  (void)modnum;
  if (KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr))
    module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  return kevr_setw_datasearch(list, 4219, "kevr_qtn_datasearch");
}

int kevr_qtn_newset(const char* dir, int setid, int wanted) { return kevr_setw_newset(&kQtnSets, dir, setid, wanted); }

int kevr_qtn_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out) {
  return kevr_setw_modload(&kQtnSets, kevrnum, modtypeidx, modid, out);
}

int kevr_qtn_insert(int kevrnum, int setid, int key, KEVR_QTN* qtn, int wanted) {
  return kevr_setw_insert(&kQtnSets, kevrnum, setid, key, qtn, wanted, false);
}

int kevr_qtn_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kQtnSets, kevrnum, setid, key); }

int kevr_qtn_delset(const char* dir, int setid) { return kevr_setw_delset(&kQtnSets, dir, setid); }

int kevr_qtn_add_toset(const char* dir, int setid, int wanted) {
  return kevr_setw_add_toset(&kQtnSets, kAddLocs, dir, setid, wanted);
}

int kevr_qtn_del_fromset(const char* dir, int setid, int wanted) {
  return kevr_setw_del_fromset(kDelLocs, dir, setid, wanted);
}

int kevr_qtn_update(int kevrnum, int setid, int key, KEVR_QTN* qtn, int wanted) {
  static const char* const fn = "kevr_qtn_update";
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 1562, 95, fn, 50);
  if (r == nullptr) return -1;
  if (qtn == nullptr) {
    kevr_errprintf(1563, 1117, 101, 0, fn);
    return -1;
  }
  if (!kevr_setw_writable(r->mode)) {
    kevr_errprintf(1564, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  const KEVR_SET* s = kevr_set_find(kevrnum, setid, 1565, 1566, &pos, fn);
  if (s == nullptr) return -1;
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(1567, 520, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  if ((wanted & ~s->modmask) != 0) {
    kevr_errprintf(1568, 605, 101, 0, pos, kevrnum, fn);
    return -1;
  }
  int addr = -1;
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + pos, key, &addr);
  if (found == -2) {
    kevr_errprintf(1570, 620, 101, 0, key, kevrnum, fn);
    return -2;
  }
  if (found == -3) {
    kevr_errprintf(1571, 540, 101, 0, key, kevrnum, setid);
    return -3;
  }
  if (found != key) {
    kevr_errprintf(1569, 50, 103, 0, fn);
    return -1;
  }
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    // A module the structure does not hold names no list: updating it from
    // nothing would delete the company's record.
    KEVR_OBJ_ELEM** list = kevr_qtn_list_of(qtn, sm->modbit);
    if (list == nullptr || *list == nullptr) {
      kevr_errprintf(1572, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int holds = kevr_setw_module_holds(kevrnum, sm->modnum, key);
    if (holds < 0) {
      kevr_errprintf(4213, 50, 103, 0, fn);
      return -1;
    }
    const int data = kevr_qtn_datasearch(kevrnum, sm->modnum, *list);
    if (data < 0) {
      kevr_errprintf(4214, 50, 103, 0, fn);
      return -1;
    }
    if (holds && data) {
      if (kevr_update(kevrnum, sm->modnum, key, *list) != 0) {
        kevr_errprintf(1573, 50, 103, 0, fn);
        return -1;
      }
    } else if (data) {
      if (kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
        kevr_errprintf(843, 50, 103, 0, fn);
        return -1;
      }
    } else if (holds) {
      if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
        kevr_errprintf(4215, 50, 103, 0, fn);
        return -1;
      }
    }
  }
  return 0;
}
