// Fixture of the index set tests: fresh library state over a temporary
// directory (init, log and database directory), the library's message file,
// reports gathered in err_msg with their locations; and a structure bound by
// hand to object lists of every module, for the routines that need no root.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_root_table.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"
#include "subsets/kevr_subset.h"

namespace indtest {

class IndTest : public kevr_testing::FreshLibraryTest {
 protected:
  IndTest() : FreshLibraryTest("kevr_indtest_", true) {}

  // For tests that do not run kevr_init: the library counts as initialised
  // and every report is gathered in err_msg.
  void pretend_initialised() {
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    err_msg[0] = '\0';
  }
};

// Object lists made the way kevr_allocmod makes them (malloc'ed nodes,
// objects and element space), so kevr_obj_free releases them.
inline KEVR_OBJ_ELEM* elem(int kind, void* obj, KEVR_OBJ_ELEM* prev = nullptr) {
  return kevr_testing::list_elem(kind, obj, prev);
}
inline KEVR_TIMESERIES* ts(int arrtype, int maxarr, int size) {
  auto* t = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
  *t = KEVR_TIMESERIES{KEVR_OBJ_TS, arrtype, 0, size, maxarr, 0, 0, 0, nullptr,
                       std::calloc(size_t(maxarr), size_t(size))};
  return t;
}
inline KEVR_ARRAY* arr(int arrtype, int maxarr, int size) {
  auto* a = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
  *a = KEVR_ARRAY{KEVR_OBJ_ARR, arrtype, 0, size, maxarr, 0, 0, std::calloc(size_t(maxarr), size_t(size))};
  return a;
}
inline KEVR_ROW* row(int arrtype, int size) { return kevr_testing::calloc_row(arrtype, size); }
template <class T>
T* table(int n) {
  return static_cast<T*>(std::calloc(size_t(n > 0 ? n : 1), sizeof(void*)));
}

// Binds every module of `s` by hand, as kevr_ind_alloc binds them from a root:
// `rebals` rebalancing arrays, `lists` list arrays, `series` series in each of
// the ten series modules (8 periods each).
inline void bind_all(KEVR_IND_STRUCT* s, int rebals = 2, int lists = 1, int series = 3) {
  kevr_ind_init_struct(s);
  s->indhdr = elem(KEVR_OBJ_ROW, s->indhdr_row = row(200, 340));
  s->indhdr_rec = static_cast<KEVR_IND_HEADER*>(s->indhdr_row->arr);
  auto arrays = [](int n, int type, int size, KEVR_OBJ_ELEM** list, KEVR_ARRAY*** tab, auto** store) {
    *tab = table<KEVR_ARRAY*>(n);
    *store = table<std::remove_reference_t<decltype(**store)>>(n);
    KEVR_OBJ_ELEM* e = nullptr;
    for (int i = 0; i < n; ++i) {
      (*tab)[i] = arr(type, 4, size);
      e = elem(KEVR_OBJ_ARR, (*tab)[i], e);
      if (i == 0) *list = e;
      (*store)[i] = static_cast<std::remove_reference_t<decltype((*store)[i])>>((*tab)[i]->arr);
    }
  };
  arrays(rebals, 201, 64, &s->rebals, &s->rebal_arr, &s->rebal);
  arrays(lists, 202, 24, &s->lists, &s->list_arr, &s->list);
  s->rebal_num = rebals;
  s->list_num = lists;
  auto series_mod = [series](int type, int size, KEVR_OBJ_ELEM** list, KEVR_TIMESERIES*** tab, auto** store) {
    *tab = table<KEVR_TIMESERIES*>(series);
    *store = table<std::remove_reference_t<decltype(**store)>>(series);
    KEVR_OBJ_ELEM* e = nullptr;
    for (int i = 0; i < series; ++i) {
      (*tab)[i] = ts(type, 8, size);
      e = elem(KEVR_OBJ_TS, (*tab)[i], e);
      if (i == 0) *list = e;
      (*store)[i] = static_cast<std::remove_reference_t<decltype((*store)[i])>>((*tab)[i]->arr);
    }
  };
  series_mod(2, 4, &s->usdcnts, &s->usdcnt_ts, &s->usdcnt);
  series_mod(2, 4, &s->totcnts, &s->totcnt_ts, &s->totcnt);
  series_mod(4, 8, &s->usdvals, &s->usdval_ts, &s->usdval);
  series_mod(4, 8, &s->totvals, &s->totval_ts, &s->totval);
  series_mod(1, 4, &s->trets, &s->tret_ts, &s->tret);
  series_mod(1, 4, &s->arets, &s->aret_ts, &s->aret);
  series_mod(1, 4, &s->irets, &s->iret_ts, &s->iret);
  series_mod(1, 4, &s->tinds, &s->tind_ts, &s->tind);
  series_mod(1, 4, &s->ainds, &s->aind_ts, &s->aind);
  series_mod(1, 4, &s->iinds, &s->iind_ts, &s->iind);
  s->ts_num = series;
  s->loaded = IND_ALL_MODULES;
  s->setcode = 400;
  s->indno = -2;
}

}  // namespace indtest
