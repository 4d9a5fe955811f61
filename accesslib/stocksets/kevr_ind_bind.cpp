// Binding the modules of an index set to a caller's structure, unbinding them
// while the set is open, and copying module data between two structures.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../records/kevr_records.h"
#include "kevr_ind_lower.h"

using namespace kevr_ind_detail;

namespace {

// Connects the object lists of an index set's modules to the typed pointers of a KEVR_IND_STRUCT.
// kevr_ind_alloc walks the set's members, has kevr_allocmod build each wanted list and passes it
// to bind_module, which checks the objects and fills the pointer tables. The loaded mask is the
// shared record of what is bound: alloc skips modules already in it, kevr_ind_free releases only
// those in it, and kevr_ind_copy demands them on both sides. Free looks the set up again and needs
// it open, so it has to run before the set is closed.
constexpr int kTsBits = IND_USDCNTS | IND_TOTCNTS | IND_USDVALS | IND_TOTVALS | IND_TRETURNS | IND_ARETURNS |
                        IND_IRETURNS | IND_TLEVELS | IND_ALEVELS | IND_ILEVELS;

int count_list(const KEVR_OBJ_ELEM* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}

// Element size a bound object must have for its element type.
int elem_size(int elemtype) {
  switch (elemtype) {
    case KEVR_ELEM_INT: return int(sizeof(int));
    case KEVR_ELEM_FLOAT: return int(sizeof(float));
    case KEVR_ELEM_DOUBLE: return int(sizeof(double));
    default: {
      // A record type: the size its description gives.
      const KEVR_REC_DESC* d = kevr_rec_find(elemtype);
      return d != nullptr ? d->size : 0;
    }
  }
}

// Releases the tables of a module whose binding failed after they were made.
void drop_tables(KEVR_IND_STRUCT* ind, const Module& m) {
  // Frees the tables only; the object list and its objects stay with the structure. Pointers are
  // nulled after the free so that no later release can free them twice.
  if (m.arrtab != nullptr) {
    std::free(ind->*m.arrtab);
    ind->*m.arrtab = nullptr;
  }
  if (m.tstab != nullptr) {
    std::free(ind->*m.tstab);
    ind->*m.tstab = nullptr;
  }
  std::free(m.store_get(ind));
  m.store_reset(ind);
  if (m.bit == IND_REBALS) ind->rebal_num = 0;
  if (m.bit == IND_LISTS) ind->list_num = 0;
}

// Binds the object list just built for module m. 0, or -1 after a report.
int bind_module(KEVR_IND_STRUCT* ind, const Module& m, bool* ts_set_here, const char* fn) {
  // The loaded bit is set as the last step of a successful bind, so a module that fails a check
  // never counts as bound.
  KEVR_OBJ_ELEM* head = ind->*m.list;
  if (m.kind == KEVR_OBJ_ROW) {
    if (head == nullptr || head->kind != KEVR_OBJ_ROW) {
      kevr_errprintf(m.loc_kind, 1102, 101, 0, m.listname, m.listname, fn);
      return -1;
    }
    KEVR_ROW* row = static_cast<KEVR_ROW*>(head->obj);
    ind->indhdr_row = row;
    // The row must hold storage of the expected record type and at least its size, because the
    // cast below reads it as a KEVR_IND_HEADER.
    if (row == nullptr || row->arr == nullptr || row->arrtype != m.elemtype || row->size < elem_size(m.elemtype)) {
      kevr_errprintf(m.loc_type, 1103, 101, 0, m.listname, fn);
      return -1;
    }
    ind->indhdr_rec = static_cast<KEVR_IND_HEADER*>(row->arr);
    ind->loaded |= m.bit;
    return 0;
  }

  const int n = count_list(head);
  if (m.kind == KEVR_OBJ_TS) {
    // The first series module bound fixes ts_num and later ones must match it. If the first has 3
    // series, ts_num becomes 3 and a following module with 2 is refused with message 999, even
    // when it comes in a later call.
    if (!*ts_set_here && !(ind->loaded & kTsBits)) {
      ind->ts_num = n;
      *ts_set_here = true;
    } else if (n != ind->ts_num) {
      // Every series table has the length ts_num, so a module with another
      // count cannot join the ones already bound.
      kevr_errprintf(m.loc_count, 999, 101, 0, fn);
      return -1;
    }
  }
  // An empty list still gets one slot, since calloc of zero elements may return null and would
  // then be reported as out of memory.
  void* tab1 = std::calloc(size_t(n > 0 ? n : 1), sizeof(void*));
  if (tab1 == nullptr) {
    kevr_errprintf(m.loc_tab1, 70, 102, 0, m.tab1_alloc, fn);
    return -1;
  }
  if (m.arrtab != nullptr) ind->*m.arrtab = static_cast<KEVR_ARRAY**>(tab1);
  else ind->*m.tstab = static_cast<KEVR_TIMESERIES**>(tab1);
  // The second table runs parallel to the first: slot i of one holds the object, slot i of the
  // other its element storage.
  if (!m.store_alloc(ind, n)) {
    drop_tables(ind, m);
    kevr_errprintf(m.loc_tab2, 70, 102, 0, m.tab2_alloc, fn);
    return -1;
  }
  if (m.bit == IND_REBALS) ind->rebal_num = n;
  if (m.bit == IND_LISTS) ind->list_num = n;

  const int want_size = elem_size(m.elemtype);
  int i = 0;
  for (KEVR_OBJ_ELEM* e = head; e != nullptr; e = e->next, ++i) {
    if (e->kind != m.kind || e->obj == nullptr) {
      drop_tables(ind, m);
      kevr_errprintf(m.loc_kind, 1104, 101, 0, m.singular, i, fn);
      return -1;
    }
    void* elems;
    bool ok;
    if (m.kind == KEVR_OBJ_ARR) {
      KEVR_ARRAY* a = static_cast<KEVR_ARRAY*>(e->obj);
      (ind->*m.arrtab)[i] = a;
      elems = a->arr;
      // An array element may be larger than the expected type; a series element, checked below,
      // must match its size exactly.
      ok = elems != nullptr && a->arrtype == m.elemtype && a->size >= want_size;
    } else {
      KEVR_TIMESERIES* ts = static_cast<KEVR_TIMESERIES*>(e->obj);
      (ind->*m.tstab)[i] = ts;
      elems = ts->arr;
      ok = elems != nullptr && ts->arrtype == m.elemtype && ts->size == want_size;
    }
    if (!ok) {
      drop_tables(ind, m);
      kevr_errprintf(m.loc_type, 1103, 101, 0, m.singular, fn);
      return -1;
    }
    m.store_put(ind, i, elems);
  }
  ind->loaded |= m.bit;
  return 0;
}

// Re-reads the element storage of module m after its objects were refilled.
void refresh_storage(KEVR_IND_STRUCT* ind, const Module& m) {
  // Sets the typed pointers again from each object's arr, so they stay right if the refill
  // replaced the storage. The tables must already exist, which kevr_ind_copy ensures by testing
  // loaded first.
  if (m.kind == KEVR_OBJ_ROW) {
    if (ind->indhdr_row != nullptr) ind->indhdr_rec = static_cast<KEVR_IND_HEADER*>(ind->indhdr_row->arr);
    return;
  }
  if (m.kind == KEVR_OBJ_ARR) {
    const int n = m.bit == IND_REBALS ? ind->rebal_num : ind->list_num;
    for (int i = 0; i < n; ++i) m.store_put(ind, i, (ind->*m.arrtab)[i]->arr);
  } else {
    for (int i = 0; i < ind->ts_num; ++i) m.store_put(ind, i, (ind->*m.tstab)[i]->arr);
  }
}

}  // namespace

int kevr_ind_alloc(int kevrnum, int setid, KEVR_IND_STRUCT* ind, int wanted) {
  static const char* fn = "kevr_ind_alloc";
  if (root_open_check(kevrnum, 3784, 3785, fn) != 0) return -1;
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 3786, 3787, &si, fn);
  if (s == nullptr) return -1;
  // A closed set is reported, yet the call returns 0 and leaves ind untouched, so a caller has to
  // look at loaded to learn what was bound.
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(3788, 510, 1, 0, kevrnum, setid, fn);
    return 0;
  }
  if (ind == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "ind", fn);
    return -1;
  }
  // A setcode of 0 means the structure belongs to no set yet; otherwise it accepts only sets with
  // the same code.
  if (ind->setcode != 0 && ind->setcode != s->setcode) {
    kevr_errprintf(3789, 1100, 101, 0, setid, s->settype, ind->setcode, fn);
    return -1;
  }
  bool ts_set_here = false;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr) continue;
    const int bit = sm->modbit;
    // With wanted 0x11 and loaded 0x1, the header is skipped and only the 0x10 module is bound,
    // giving loaded 0x11. A wanted bit that no member carries is passed over without a report.
    if ((wanted & bit) != bit || (ind->loaded & bit) != 0) continue;
    const int mi = module_index(bit);
    if (mi < 0) {
      kevr_errprintf(3864, 1105, 101, 0, setid, kevrnum, wanted, fn);
      return -1;
    }
    const Module& m = kModules[mi];
    if (kevr_allocmod(kevrnum, sm->modnum, &(ind->*m.list)) != 0) {
      kevr_errprintf(m.loc_list, 1101, 103, 0, m.listname, fn);
      return -1;
    }
    if (bind_module(ind, m, &ts_set_here, fn) != 0) return -1;
  }
  ind->indno = -2;
  // The code is taken over only when something is bound, so a call that matched no module leaves
  // the structure open to any set.
  if (ind->loaded > 0) ind->setcode = s->setcode;
  return 0;
}

int kevr_ind_free(int kevrnum, int setid, KEVR_IND_STRUCT* ind) {
  static const char* fn = "kevr_ind_free";
  if (root_open_check(kevrnum, 3890, 3891, fn) != 0) return -1;
  int si = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 3892, 3893, &si, fn);
  if (s == nullptr) return -1;
  // A null structure is accepted as nothing to free, but only after the root and the set have been
  // found.
  if (ind == nullptr) return 0;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(3894, 510, 1, 0, si, kevrnum, fn);
    return 0;
  }
  if (ind->setcode != 0 && ind->setcode != s->setcode) {
    kevr_errprintf(3895, 1100, 101, 0, setid, s->settype, ind->setcode, fn);
    return -1;
  }
  bool ts_freed = false;
  KEVR_SETMOD** mt = members_of(s);
  for (int j = 0; mt != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD* sm = mt[j];
    if (sm == nullptr) continue;
    const int bit = sm->modbit;
    if ((ind->loaded & bit) != bit) continue;
    const int mi = module_index(bit);
    if (mi < 0) {
      kevr_errprintf(3909, 1105, 101, 0, setid, kevrnum, bit, fn);
      return -1;
    }
    const Module& m = kModules[mi];
    // The list goes back through the module that built it, and the pointer is cleared at once so
    // it cannot be used after the release.
    if (kevr_freemod(kevrnum, sm->modnum, ind->*m.list) != 0) {
      kevr_errprintf(3896 + mi, 1106, 103, 0, m.listname, fn);
      return -1;
    }
    ind->*m.list = nullptr;
    // The two report locations follow the module's place in the table: index 1 gives 8023 and
    // 8024, index 2 gives 8025 and 8026.
    if (free_tables(ind, m, 8023 + 2 * (mi - 1), 8024 + 2 * (mi - 1), fn) != 0) return -1;
    unbind_module(ind, m);
    if (m.kind == KEVR_OBJ_TS) ts_freed = true;
  }
  if (ts_freed) ind->ts_num = 0;
  ind->indno = -2;
  // Once nothing is bound, a code of 0 lets the structure be used with a set of another code.
  if (ind->loaded == 0) ind->setcode = 0;
  return 0;
}

int kevr_ind_copy(KEVR_IND_STRUCT* dst, KEVR_IND_STRUCT* src, int wanted) {
  static const char* fn = "kevr_ind_copy";
  if (dst == nullptr || src == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "dst|src", fn);
    return -1;
  }
  // The index number is taken over before any module is checked, so after a failure dst can carry
  // the new number with only some modules copied.
  dst->indno = src->indno;
  for (int mi = 0; mi < KEVR_IND_NUM_MODULES; ++mi) {
    const Module& m = kModules[mi];
    if (!(wanted & m.bit)) continue;
    // Nothing is allocated here: both structures must have the module bound already. Locations
    // step by two per module, so index 2 reports a missing module at 8086 and a failed copy at
    // 8087.
    if (!(src->loaded & m.bit) || !(dst->loaded & m.bit)) {
      kevr_errprintf(8082 + 2 * mi, 2157, mi == 0 ? 103 : 101, 0, wanted, m.modname, src->loaded, dst->loaded);
      return -1;
    }
    if (kevr_objcopy(dst->*m.list, src->*m.list) != 0) {
      char where[48];
      std::snprintf(where, sizeof where, "kevr_ind_copy(%s)", m.modname);
      kevr_errprintf(8083 + 2 * mi, 51, 103, 0, "kevr_objcopy", where);
      return -1;
    }
    refresh_storage(dst, m);
  }
  return 0;
}
