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
  return kevr_setw_datasearch(list, 4219, "kevr_trs_datasearch");
}

int kevr_trs_insert(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted) {
  return kevr_setw_insert(&kevr_trs_kind, kevrnum, setid, key, trs, wanted);
}

int kevr_trs_update(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted) {
  return kevr_setw_update(&kevr_trs_kind, kevrnum, setid, key, trs, wanted);
}

int kevr_trs_delete(int kevrnum, int setid, int key) { return kevr_setw_delete(&kevr_trs_kind, kevrnum, setid, key); }
