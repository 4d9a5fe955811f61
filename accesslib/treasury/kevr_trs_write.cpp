// Write side of treasury sets: inserting an issue module by module, rewriting
// it by what each module part holds, and deleting it, keeping the set
// membership of its TREASNO in the key index. Every change goes through the
// storage layer's file calls, so the root's write session covers it.
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

bool writable_mode(int mode) { return mode == KEVR_ROOT_RW || mode == KEVR_ROOT_W; }

// Root number in 0..49 (message 95 at loc95), root open in a writable mode
// (message 160 at loc160; a free slot is refused the same way).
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

// The set of a write: found, made current, open for writing. Null after a
// report at the locations given (search, absent, closed (0: not checked),
// not writable).
KEVR_SET* writable_set(int kevrnum, int setid, int* si, int loc_search, int loc_absent, int loc_closed,
                       int loc_state, const char* fn) {
  KEVR_SET* s = kevr_set_find(kevrnum, setid, loc_search, loc_absent, si, fn);
  if (s == nullptr) return nullptr;
  if (loc_closed != 0 && s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(loc_closed, 510, 101, 0, *si, kevrnum, fn);
    return nullptr;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(loc_state, 520, 101, 0, *si, kevrnum, fn);
    return nullptr;
  }
  return s;
}

}  // namespace

int kevr_trs_datasearch(int kevrnum, int /*modnum*/, KEVR_OBJ_ELEM* list) {
  if (kevr_root_in_table(kevrnum) && config[kevrnum] != nullptr)
    module = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
  for (const KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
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
        kevr_errprintf(4219, 303, 101, 0, "kevr_trs_datasearch");
        return -1;
    }
  }
  return 0;
}

int kevr_trs_insert(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted) {
  static const char* const fn = "kevr_trs_insert";
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, 1505, 95, fn, 50);
    return -1;
  }
  if (trs == nullptr) {
    kevr_errprintf(1506, 1117, 101, 0, fn);
    return -1;
  }
  if (check_writable_root(kevrnum, 1505, 1507, fn) != 0) return -1;
  int si;
  KEVR_SET* s = writable_set(kevrnum, setid, &si, 1508, 1509, 1511, 1512, fn);
  if (s == nullptr) return -1;
  if ((wanted & ~s->openmask) != 0) {
    kevr_errprintf(1513, 607, 101, 0, si, kevrnum, fn);
    return -1;
  }
  int addr = -1;
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + si, key, &addr);
  if (found == key) return 2;
  if (found != -2 && found != -3) {
    kevr_errprintf(4134, 50, 103, 0, fn);
    return -1;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) == 0) continue;
    KEVR_OBJ_ELEM** list = list_of(trs, sm->modbit);
    if (list == nullptr) {
      kevr_errprintf(1516, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int d = kevr_trs_datasearch(kevrnum, sm->modnum, *list);
    if (d < 0) {
      kevr_errprintf(4135, 50, 103, 0, fn);
      return -1;
    }
    if (d == 1 && kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
      kevr_errprintf(789, 50, 103, 0, fn);
      return -1;
    }
  }
  addr = -1;
  const int again = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + si, key, &addr);
  if (again == -1) {
    kevr_errprintf(1518, 50, 103, 0, fn);
    return -1;
  }
  if (again == -2) addr = -1;
  if (kevr_index_insert(kevrnum, KEVR_SET_SELECTOR + si, key, addr) != 0) {
    kevr_errprintf(1519, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_trs_update(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted) {
  static const char* const fn = "kevr_trs_update";
  if (!kevr_root_in_table(kevrnum, 50)) {
    kevr_root_get(kevrnum, 1562, 95, fn, 50);
    return -1;
  }
  if (trs == nullptr) {
    kevr_errprintf(1563, 1117, 101, 0, fn);
    return -1;
  }
  if (check_writable_root(kevrnum, 1562, 1564, fn) != 0) return -1;
  int si;
  KEVR_SET* s = writable_set(kevrnum, setid, &si, 1565, 1566, 0, 1567, fn);
  if (s == nullptr) return -1;
  if ((wanted & ~s->openmask) != 0) {
    kevr_errprintf(1568, 605, 101, 0, si, kevrnum, fn);
    return -1;
  }
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + si, key, nullptr);
  if (found == -2) {
    kevr_errprintf(1570, 620, 101, 0, key, kevrnum, fn);
    return -2;
  }
  if (found == -3) {
    kevr_errprintf(1571, 540, 101, 0, key, kevrnum, si);
    return -3;
  }
  if (found != key) {
    kevr_errprintf(1569, 50, 103, 0, fn);
    return -1;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr || (wanted & sm->modbit) == 0) continue;
    KEVR_OBJ_ELEM** list = list_of(trs, sm->modbit);
    if (list == nullptr) {
      kevr_errprintf(1572, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    const int h = kevr_index_find(kevrnum, sm->modnum, key, nullptr);
    if (h == -1) {
      kevr_errprintf(4213, 50, 103, 0, fn);
      return -1;
    }
    const bool holds = h == key;
    const int d = kevr_trs_datasearch(kevrnum, sm->modnum, *list);
    if (d < 0) {
      kevr_errprintf(4214, 50, 103, 0, fn);
      return -1;
    }
    if (holds && d == 1) {
      const int rc = kevr_update(kevrnum, sm->modnum, key, *list);
      if (rc == -1) {
        kevr_errprintf(1573, 50, 103, 0, fn);
        return -1;
      }
      if (rc != 0) {
        kevr_errprintf(1574, 610, 11, 0, key, sm->modnum, si, setid, fn);
        return -1;
      }
    } else if (!holds && d == 1) {
      if (kevr_insert(kevrnum, sm->modnum, key, *list) != 0) {
        kevr_errprintf(843, 50, 103, 0, fn);
        return -1;
      }
    } else if (holds && kevr_delete(kevrnum, sm->modnum, key) != 0) {
      kevr_errprintf(4215, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

int kevr_trs_delete(int kevrnum, int setid, int key) {
  static const char* const fn = "kevr_trs_delete";
  if (root_open_check(kevrnum, 1471, 1472, fn) != 0) return -1;
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1473, 1474, &si, fn);
  if (s == nullptr) return -1;
  if (!writable_mode(config[kevrnum]->mode)) {
    kevr_errprintf(1475, 160, 101, 0, kevrnum, fn);
    return -1;
  }
  if (s->status != KEVR_SET_W && s->status != KEVR_SET_RW) {
    kevr_errprintf(1476, 520, 101, 0, si, kevrnum, fn);
    return -1;
  }
  if (kevr_index_find(kevrnum, 0, key, nullptr) == -1) {
    kevr_errprintf(1477, 50, 103, 0, fn);
    return -1;
  }
  bool held = false;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr) continue;
    const int h = kevr_index_find(kevrnum, sm->modnum, key, nullptr);
    if (h == -1) {
      kevr_errprintf(1478, 50, 103, 0, fn);
      return -1;
    }
    if (h != key) continue;
    held = true;
    if (kevr_delete(kevrnum, sm->modnum, key) != 0) {
      kevr_errprintf(1479, 50, 103, 0, fn);
      return -1;
    }
  }
  if (!held) {
    kevr_errprintf(1480, 540, 101, 0, key, kevrnum, setid);
    return -1;
  }
  return 0;
}
