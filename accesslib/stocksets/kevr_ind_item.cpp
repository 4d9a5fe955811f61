// Binding reference data items to the objects of an index set structure, and
// the data test of a module's object list that the write side uses.
#include <cstring>

#include "kevr_ind_lower.h"

using namespace kevr_ind_detail;

// Binds reference data items to the objects inside an index set structure and tests whether a list
// of objects holds data. The lookup finds an item's row by name and keyset, binds a copy of it
// through the pointer construction and stores the object pointer in the shared reference table
// only on success. Both return 0 when bound, -2 when the item or its object is not available and
// -1 after a report. The data test stands apart and walks a linked object list.
int kevr_ind_pointer_construction(KEVR_IND_STRUCT* ind, KEVR_DATA_ITM* item) {
  if (ind == nullptr || item == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "indptr|dataItmPtr", "kevr_ind_pointer_construction");
    return -1;
  }
  item->objptr = nullptr;
  // Each module id exists in four families: the base id, +200, +400 and +600.
  const Module* m = nullptr;
  // Module id 4210 matches nothing at family 0, then gives 4010, the rebals row, at family 200.
  // The break leaves only the inner loop, so the test of m ends the outer one.
  for (int family = 0; family <= 600 && m == nullptr; family += 200)
    for (const Module& cand : kModules)
      if (cand.itm_modid == item->modid - family) {
        m = &cand;
        break;
      }
  if (m == nullptr) return -2;
  if (m->kind == KEVR_OBJ_ROW) {
    item->objptr = ind->indhdr_row;
    return 0;
  }
  if (!(ind->loaded & m->bit)) return -2;
  if (m->kind == KEVR_OBJ_ARR) {
    const int n = item->objseq;  // 1-based array number
    const int have = m->bit == IND_REBALS ? ind->rebal_num : ind->list_num;
    if (n < 1 || n > have || ind->*m->arrtab == nullptr) return -2;
    item->objptr = (ind->*m->arrtab)[n - 1];
    return 0;
  }
  const int n = item->objnum;  // 1-based series number
  if (n < 1 || n > ind->ts_num || ind->*m->tstab == nullptr) return -2;
  item->objptr = (ind->*m->tstab)[n - 1];
  return 0;
}

int kevr_ind_data_itm_lookup(const char* name, int keyset, KEVR_IND_STRUCT* ind, KEVR_CA_REF* ref,
                             int* pos) {
  if (ind == nullptr || ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "indptr|refptr", "kevr_ind_data_itm_lookup");
    return -1;
  }
  int dummy = 0;
  if (pos == nullptr) pos = &dummy;
  KEVR_DATA_ITM probe{};
  probe.keyset = keyset;
  // Names fill at most 23 characters of the 24-byte field; a longer one names no item.
  if (name == nullptr || std::strlen(name) >= sizeof probe.itm_name) {
    *pos = 0;
    return -2;
  }
  std::memcpy(probe.itm_name, name, std::strlen(name) + 1);
  KEVR_ARRAY* tab = ref->kevr_data_itm_arr;
  // The row size must equal the struct size, because the rows are cast and indexed as
  // KEVR_DATA_ITM below.
  if (tab == nullptr || tab->arr == nullptr || tab->num <= 0 || tab->size != int(sizeof(KEVR_DATA_ITM))) {
    *pos = 0;
    return -2;
  }
  KEVR_DATA_ITM* rows = static_cast<KEVR_DATA_ITM*>(tab->arr);
  const int i = kevr_bsearch(&probe, rows, tab->num, int(sizeof(KEVR_DATA_ITM)), kevr_cmp_data_itm,
                             KEVR_SEARCH_EXACT);
  if (i < 0 || i >= tab->num) {
    *pos = 0;
    return -2;
  }
  // Binding clears objptr first, so it works on a copy: a failure leaves the pointer in the table
  // row as it was. Failures set *pos to 0, which is also a valid row, so callers must check the
  // return code.
  probe = rows[i];
  const int rc = kevr_ind_pointer_construction(ind, &probe);
  if (rc == 0) {
    rows[i].objptr = probe.objptr;
    *pos = i;
  } else {
    *pos = 0;
  }
  return rc;
}

int kevr_ind_datasearch(int kevrnum, int /*modnum*/, KEVR_OBJ_ELEM* list) {
  if (KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr))
    module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  for (const KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_TS: {
        const KEVR_TIMESERIES* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
        if (ts != nullptr && ts->beg > 0) return 1;
        break;
      }
      case KEVR_OBJ_ARR: {
        const KEVR_ARRAY* a = static_cast<const KEVR_ARRAY*>(e->obj);
        if (a != nullptr && a->num > 0) return 1;
        break;
      }
      // A header row element counts as data without a look at its object.
      case KEVR_OBJ_ROW: return 1;
      default:
        kevr_errprintf(4006, 303, 101, 0, "kevr_ind_datasearch");
        return -1;
    }
  }
  return 0;
}
