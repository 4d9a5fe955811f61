// Binding the modules of a treasury set to a caller's structure from the
// root's module templates, giving them back, and closing the set (and the
// root with its last open module).
#include <cstdio>
#include <cstring>

#include "../roots/kevr_setkind.h"
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

// Element size a series of each kind must have to be read through its
// storage table.
int elem_size(KindId k) {
  switch (k) {
    case K_DOUBLE: return int(sizeof(double));
    case K_INT: return int(sizeof(int32_t));
    case K_TEXT: return int(sizeof(KEVR_TRS_TEXTITEM));
    case K_DC: return 1;
  }
  return 0;
}

// Empties an item module whose allocation failed part way: its tables and the
// object list it built so far are released.
void drop_item_mod(KEVR_TRS_ITEM_MOD* mod) {
  kevr_trs_free_trs_item_mod(mod);
  kevr_trs_init_item_mod(mod);
}

// One descriptor object of the list: a row or an array of a record type and
// size. 0, or -1 after a report naming the object.
struct DescripObj {
  const char* name;
  int kind;
  int rectype;
  int size;
};
// The rows stand in the order of the descriptor's object list. bind_descrip pairs row i with list
// element i and then casts objs[0] to objs[3] by position, so a reordering here must be matched
// there.
constexpr DescripObj kDescripObjs[4] = {
    {"descrip.master", KEVR_OBJ_ROW, 550, int(sizeof(KEVR_TRS_MASTER))},
    {"descrip.issue", KEVR_OBJ_ROW, 551, int(sizeof(KEVR_TRS_ISSUE))},
    {"descrip.index", KEVR_OBJ_ROW, 552, int(sizeof(KEVR_TRS_INDEX))},
    {"descrip.payment", KEVR_OBJ_ARR, 553, int(sizeof(KEVR_TRS_PAYMENT))},
};

// Binds the first four objects of the descriptor's list. 0, or -1 after a
// report; the caller releases the list then.
int bind_descrip(KEVR_TRS_DESCRIP* d, const char* fn) {
  // The objects are collected here first, so a list that fails at any position leaves the
  // descriptor's object and record pointers as they were.
  void* objs[4] = {};
  const KEVR_OBJ_ELEM* e = d->list;
  for (int i = 0; i < 4; ++i, e = e->next) {
    const DescripObj& want = kDescripObjs[i];
    // The test for a missing element comes before the loop's step to e->next, so a list of three
    // objects ends in a report naming descrip.payment. Elements after the fourth are not looked
    // at.
    if (e == nullptr || e->kind != want.kind || e->obj == nullptr) {
      kevr_errprintf(1407, 1102, 101, 0, "descrip", want.name, fn);
      return -1;
    }
    bool ok;
    if (want.kind == KEVR_OBJ_ROW) {
      const auto* row = static_cast<const KEVR_ROW*>(e->obj);
      ok = row->arr != nullptr && row->arrtype == want.rectype && row->size == want.size;
    } else {
      const auto* arr = static_cast<const KEVR_ARRAY*>(e->obj);
      ok = arr->arr != nullptr && arr->arrtype == want.rectype && arr->size == want.size;
    }
    if (!ok) {
      kevr_errprintf(1408, 1103, 101, 0, want.name, fn);
      return -1;
    }
    objs[i] = e->obj;
  }
  d->master = static_cast<KEVR_ROW*>(objs[0]);
  d->issue = static_cast<KEVR_ROW*>(objs[1]);
  d->index = static_cast<KEVR_ROW*>(objs[2]);
  d->payment = static_cast<KEVR_ARRAY*>(objs[3]);
  // The record pointers are views into the storage of the rows and the array, not separate
  // allocations. They go stale once the list is released and must be reset with it.
  d->master_rec = static_cast<KEVR_TRS_MASTER*>(d->master->arr);
  d->issue_rec = static_cast<KEVR_TRS_ISSUE*>(d->issue->arr);
  d->index_rec = static_cast<KEVR_TRS_INDEX*>(d->index->arr);
  d->payment_rec = static_cast<KEVR_TRS_PAYMENT*>(d->payment->arr);
  return 0;
}

}  // namespace

// Binds one item module in three steps: the object list from the root's template, the counts from
// the reference row for modid, then the tables pointing into the list. The bit in trs->allocated
// is left to the caller.
int kevr_trs_alloc_item_mod(KEVR_TRS* trs, int kevrnum, int modnum, int modid, KEVR_TRS_ITEM_MOD* mod) {
  static const char* const fn = "kevr_trs_alloc_item_mod";
  if (trs == nullptr || mod == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "trs or item_mod", fn);
    return -1;
  }
  // kevr_trs_alloc comes here only for modules whose allocated bit is clear, so no bound list is
  // overwritten.
  kevr_trs_init_item_mod(mod);
  if (kevr_allocmod(kevrnum, modnum, &mod->list) != 0) {
    mod->list = nullptr;
    kevr_errprintf(9999, 1101, 103, 0, "item_mod", fn);
    return -1;
  }
  KEVR_CA_ITM_MOD* row = nullptr;
  if (kevr_trs_ca_itm_mod_lookup(trs, modid, &row) != 0) {
    drop_item_mod(mod);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The row holds a pair of counts per kind of item object (item, integer,
  // text, footnote, data code); the first of a pair counts stored series.
  mod->ndouble = row->objcnt[0];
  mod->nint = row->objcnt[2];
  mod->ntext = row->objcnt[4];
  // With two counts per kind, the data codes as fifth kind start at 2 * 4 = 8. The footnote pair
  // at 6 is passed over, since the module has no table for it.
  mod->ndc = row->objcnt[8];
  // One cursor runs through the whole list, kind after kind; a list that ends
  // before the counts are met leaves series the module cannot have.
  KEVR_OBJ_ELEM* cursor = mod->list;
  // With 2 doubles, 1 integer, no data codes and 1 text item, list elements 0 and 1 become
  // doubles, 2 the integer and 3 the text item. A kind with count 0 leaves the cursor where it is.
  for (KindId k : kListOrder) {
    const int rc = with_kind(mod, k, [&](const KindInfo& info, int n, KEVR_TIMESERIES**& ts, auto& data) {
      if (n < 0) {
        kevr_errprintf(9999, 2061, 101, 0, info.tsname, n, fn);
        return -1;
      }
      // ts and data refer to the module's own fields, so a table made before a later failure can
      // still be found and released by drop_item_mod.
      if (!alloc_table(ts, n)) {
        kevr_errprintf(9999, 70, 102, 0, info.tsname, fn);
        return -1;
      }
      if (!alloc_table(data, n)) {
        kevr_errprintf(9999, 70, 102, 0, info.dataname, fn);
        return -1;
      }
      using Elem = std::remove_pointer_t<std::remove_reference_t<decltype(data[0])>>;
      for (int i = 0; i < n; ++i, cursor = cursor->next) {
        if (cursor == nullptr || cursor->kind != KEVR_OBJ_TS || cursor->obj == nullptr) {
          kevr_errprintf(9999, 1104, 101, 0, info.tsname, i, fn);
          return -1;
        }
        auto* series = static_cast<KEVR_TIMESERIES*>(cursor->obj);
        // Type and size must both match, because callers index the elements through a typed
        // pointer: a double series with 4-byte elements would be read at the wrong offsets.
        if (series->arr == nullptr || series->arrtype != info.elemtype || series->size != elem_size(k)) {
          kevr_errprintf(9999, 1103, 101, 0, info.tsname, fn);
          return -1;
        }
        ts[i] = series;
        data[i] = storage_of<Elem>(series);
      }
      return 0;
    });
    if (rc != 0) {
      drop_item_mod(mod);
      return -1;
    }
  }
  mod->modid = modid;
  mod->key = -2;
  return 0;
}

// Adds the wanted modules to those already bound, so it can be called again with a wider mask.
// After a failure, the modules bound earlier in the loop keep their allocated bits.
int kevr_trs_alloc(int kevrnum, int setid, KEVR_TRS* trs, int wanted) {
  static const char* const fn = "kevr_trs_alloc";
  if (root_open_check(kevrnum, 1400, 1401, fn) != 0) return -1;
  if (trs == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "trs", fn);
    return -1;
  }
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1402, 1403, &si, fn);
  if (s == nullptr) return -1;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1404, 510, 1, 0, si, kevrnum, fn);
    return -1;
  }
  // A setcode of 0 accepts a set of any type code; once it is set, only sets with the same code
  // can add modules.
  if (trs->setcode != 0 && trs->setcode != s->setcode) {
    kevr_errprintf(1405, 1100, 101, 0, setid, s->setcode, trs->setcode, fn);
    return -1;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    // With wanted 0x6 and allocated 0x2, only the member with bit 0x4 is bound. A wanted bit for
    // which the set has no member is passed over without a report.
    if (sm == nullptr || (wanted & sm->modbit) != sm->modbit || (trs->allocated & sm->modbit) != 0) continue;
    const Module* m = module_of_bit(sm->modbit);
    if (m == nullptr) {
      kevr_errprintf(1537, 1105, 101, 0, setid, kevrnum, wanted, fn);
      return -1;
    }
    // A module without an item member pointer is the descriptor; the others name their field of
    // the structure through that pointer.
    if (m->item == nullptr) {
      KEVR_TRS_DESCRIP& d = trs->descrip;
      d = KEVR_TRS_DESCRIP{};
      if (kevr_allocmod(kevrnum, sm->modnum, &d.list) != 0) {
        d.list = nullptr;
        kevr_errprintf(1406, 1101, 103, 0, "descrip", fn);
        return -1;
      }
      if (bind_descrip(&d, fn) != 0) {
        kevr_obj_free(d.list);
        d = KEVR_TRS_DESCRIP{};
        return -1;
      }
      // The value initialization above left the key at 0, while -2 is the code for no issue held.
      d.key = -2;
    } else if (kevr_trs_alloc_item_mod(trs, kevrnum, sm->modnum, sm->modid, &(trs->*m->item)) != 0) {
      kevr_errprintf(1427, 1101, 103, 0, m->name, fn);
      return -1;
    }
    // The bit is set after the module is completely bound, because kevr_trs_free goes by it to
    // decide what to release.
    trs->allocated |= sm->modbit;
  }
  // The structure counts as holding no issue after this call, even if one was read before and no
  // module was added.
  trs->key = -2;
  if (trs->allocated != 0) trs->setcode = s->setcode;
  return 0;
}

// ---- Release through the templates ---------------------------------------------------------------

int kevr_trs_free_item_mod(int kevrnum, int modnum, KEVR_TRS_ITEM_MOD* mod) {
  static const char* const fn = "kevr_trs_free_item_mod";
  if (mod == nullptr) return 0;
  // modnum must be the module the list was allocated from. If the release fails, the list and
  // tables stay in place.
  if (kevr_freemod(kevrnum, modnum, mod->list) != 0) {
    kevr_errprintf(1606, 1106, 103, 0, "item_mod", fn);
    return -1;
  }
  mod->list = nullptr;
  for (KindId k : {K_DOUBLE, K_INT, K_TEXT, K_DC}) {
    with_kind(mod, k, [](const KindInfo&, int& n, KEVR_TIMESERIES**& ts, auto& data) {
      // Just the pointer tables are released here; the series they point at went with the list
      // above.
      kevr_free(ts);
      kevr_free(data);
      ts = nullptr;
      data = nullptr;
      n = 0;
      return 0;
    });
  }
  mod->key = -2;
  mod->modid = -1;
  return 0;
}

// Releases the set's modules that are allocated, then the global record. A null structure is
// accepted, but only after the root and set have been checked.
int kevr_trs_free(int kevrnum, int setid, KEVR_TRS* trs) {
  static const char* const fn = "kevr_trs_free";
  if (root_open_check(kevrnum, 1487, 1488, fn) != 0) return -1;
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1489, 1490, &si, fn);
  if (s == nullptr) return -1;
  if (trs == nullptr) return 0;
  // A closed set is reported but answered with 0, and the structure is left unchanged;
  // kevr_trs_alloc answers -1 in the same case.
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1491, 510, 1, 0, si, kevrnum, fn);
    return 0;
  }
  if (trs->setcode != 0 && trs->setcode != s->setcode) {
    kevr_errprintf(1492, 1100, 101, 0, setid, s->setcode, trs->setcode, fn);
    return -1;
  }
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    // A zero modbit would pass the mask comparison, so it is excluded by its own test.
    if (sm == nullptr || sm->modbit == 0 || (trs->allocated & sm->modbit) != sm->modbit) continue;
    const Module* m = module_of_bit(sm->modbit);
    if (m == nullptr) {
      kevr_errprintf(1604, 1105, 101, 0, setid, kevrnum, sm->modbit, fn);
      return -1;
    }
    if (m->item == nullptr) {
      KEVR_TRS_DESCRIP& d = trs->descrip;
      if (kevr_freemod(kevrnum, sm->modnum, d.list) != 0) {
        kevr_errprintf(1493, 1106, 103, 0, "descrip", fn);
        return -1;
      }
      d = KEVR_TRS_DESCRIP{};
      d.key = -2;
    } else if (kevr_trs_free_item_mod(kevrnum, sm->modnum, &(trs->*m->item)) != 0) {
      kevr_errprintf(1494, 1106, 103, 0, m->name, fn);
      return -1;
    }
    // Clearing the bit right after each release keeps a repeated call, after a failure further on,
    // from releasing the same module twice.
    trs->allocated &= ~sm->modbit;
  }
  // The global record has no bit in allocated. It is reached after the loop, so a failed module
  // release leaves it in place.
  if (free_global(&trs->global) != 0) {
    kevr_errprintf(1494, 1106, 103, 0, "global", fn);
    return -1;
  }
  trs->key = -2;
  // If allocated modules remain that this set has no member for, setcode stays and still ties the
  // structure to its set type.
  if (trs->allocated == 0) trs->setcode = 0;
  return 0;
}

// ---- Close --------------------------------------------------------------------------------------------

int kevr_trs_close(int kevrnum, int setid, KEVR_TRS* trs) {
  static const char* const fn = "kevr_trs_close";
  // Without a root table any number from 0 to 49 passes, so a structure can still be closed after
  // the table is gone.
  if (!(kevrnum >= 0 && kevrnum < 50 && (config == nullptr || kevr_root_in_table(kevrnum)))) {
    kevr_root_get(kevrnum, 1462, 95, fn, 50);
    return -1;
  }
  // Without its root the structure releases its objects itself.
  if (config == nullptr || config[kevrnum] == nullptr) {
    // setid plays no part on this path, since there is no set left to look up. Flag 0 releases the
    // objects as well as their element storage.
    if (kevr_trs_free_trs(trs, 0) != 0) {
      kevr_errprintf(4128, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  return kevr_set_close_open(kevr_trs_kind.close_locs, kevrnum, setid, trs, kevr_set_kind_fn<&kevr_trs_free>, fn);
}
