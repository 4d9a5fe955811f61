// Write side of treasury sets: inserting an issue module by module, rewriting
// it by what each module part holds, and deleting it, keeping the set
// membership of its TREASNO in the key index, through the shared write side
// with the treasury kind's tables (kevr_trs_kind.cpp); and the data search of
// a module's object list.
#include "../roots/kevr_setkind.h"
#include "kevr_trs_internal.h"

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
  return kevr_setw_insert(&kevr_trs_kind, kevrnum, setid, key, trs, wanted);
}

int kevr_trs_update(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted) {
  return kevr_setw_update(&kevr_trs_kind, kevrnum, setid, key, trs, wanted);
}

int kevr_trs_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kevr_trs_kind, kevrnum, setid, key); }
