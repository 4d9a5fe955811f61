// The index set structure without a root: emptying, marking the data empty,
// clearing with a clear flag and freeing the bound modules.
#include <cstring>

#include "kevr_ind_lower.h"

using namespace kevr_ind_detail;

namespace kevr_ind_detail {

// Succeeds when kevrnum has an open root. Message 165 at loc165 covers a number inside the table
// whose config slot is empty; kevr_root_get is handed loc95 for the rest. The table test has to
// stay left of the config lookup, because the short circuit keeps an out-of-range number from
// indexing config.
int root_open_check(int kevrnum, int loc95, int loc165, const char* fname) {
  if (kevr_root_in_table(kevrnum, 50) && config[kevrnum] == nullptr) {
    kevr_errprintf(loc165, 165, 101, 0, kevrnum, fname);
    return -1;
  }
  return kevr_root_get(kevrnum, loc95, 95, fname, 50) != nullptr ? 0 : -1;
}

}  // namespace kevr_ind_detail

int kevr_ind_init(KEVR_IND_STRUCT* ind) {
  if (kevr_init() != 0 || kevr_ind_init_struct(ind) != 0) {
    kevr_errprintf(3910, 50, 103, 0, "kevr_ind_init");
    return -1;
  }
  return 0;
}

// Overwrites the whole structure with zeros and frees nothing, so a structure that still has
// modules bound must go through kevr_ind_free_ind first or its pointers are lost. A null pointer
// is accepted and returns 0.
int kevr_ind_init_struct(KEVR_IND_STRUCT* ind) {
  if (ind != nullptr) *ind = KEVR_IND_STRUCT{};
  return 0;
}

// Marks the data empty but keeps all bindings and buffers: header fields become zero, arrays get
// num 0 and series get beg and end 0. The elements themselves are not touched.
int kevr_ind_null(KEVR_IND_STRUCT* ind) {
  if (ind == nullptr) {
    kevr_errprintf(3951, 1110, 101, 0, "kevr_ind_null");
    return -1;
  }
  if ((ind->loaded & IND_HEAD) && ind->indhdr_rec != nullptr) {
    KEVR_IND_HEADER* h = ind->indhdr_rec;
    h->indno = h->hfld1 = h->hfld2 = h->hfld3 = 0;
    h->htext1[0] = 0;
    h->htext2[0] = 0;
    std::memset(h->hgrp1, 0, sizeof h->hgrp1);
    std::memset(h->hgrp2, 0, sizeof h->hgrp2);
    std::memset(h->hgrp3, 0, sizeof h->hgrp3);
    std::memset(h->hgrp4, 0, sizeof h->hgrp4);
    std::memset(h->hgrp5, 0, sizeof h->hgrp5);
    // Starts one element in and shortens the length by one element, so the memset ends exactly at
    // the end of the array.
    std::memset(h->hgrp6 + 1, 0, sizeof h->hgrp6 - sizeof h->hgrp6[0]);  // hgrp6[0] stays
  }
  for (const Module& m : kModules) {
    if (!(ind->loaded & m.bit)) continue;
    if (m.kind == KEVR_OBJ_ARR) {
      // Rebalancing arrays and list arrays are counted separately, so the bound has to follow the
      // module's bit.
      const int n = m.bit == IND_REBALS ? ind->rebal_num : ind->list_num;
      KEVR_ARRAY** tab = ind->*m.arrtab;
      for (int i = 0; tab != nullptr && i < n; ++i)
        if (tab[i] != nullptr) tab[i]->num = 0;
    } else if (m.kind == KEVR_OBJ_TS) {
      KEVR_TIMESERIES** tab = ind->*m.tstab;
      for (int i = 0; tab != nullptr && i < ind->ts_num; ++i)
        if (tab[i] != nullptr) tab[i]->beg = tab[i]->end = 0;
    }
  }
  return 0;
}

// Hands each bound object to the clear routine of its kind. The first failure ends the call, and
// modules cleared before it stay cleared.
int kevr_ind_clear(KEVR_IND_STRUCT* ind, int clearflag) {
  static const char* fn = "kevr_ind_clear";
  if (ind == nullptr) {
    kevr_errprintf(3952, 1110, 101, 0, fn);
    return -1;
  }
  for (const Module& m : kModules) {
    if (!(ind->loaded & m.bit)) continue;
    if (m.kind == KEVR_OBJ_ROW) {
      if (kevr_util_clear_row(ind->indhdr_row, clearflag) != 0) {
        kevr_errprintf(m.loc_clear, 50, 103, 0, fn);
        return -1;
      }
    } else if (m.kind == KEVR_OBJ_ARR) {
      const int n = m.bit == IND_REBALS ? ind->rebal_num : ind->list_num;
      for (int i = 0; i < n; ++i) {
        if (kevr_util_clear_arr((ind->*m.arrtab)[i], clearflag) != 0) {
          kevr_errprintf(m.loc_clear, 50, 103, 0, fn);
          return -1;
        }
      }
    } else {
      for (int i = 0; i < ind->ts_num; ++i) {
        if (kevr_util_clear_ts((ind->*m.tstab)[i], clearflag) != 0) {
          kevr_errprintf(m.loc_clear, 50, 103, 0, fn);
          return -1;
        }
      }
    }
  }
  return 0;
}

namespace kevr_ind_detail {

// Drops every field that binding module m set, and the bit.
void unbind_module(KEVR_IND_STRUCT* ind, const Module& m) {
  // Only pointers are dropped here, so the list and both tables must have been released before
  // this call.
  ind->*m.list = nullptr;
  if (m.kind == KEVR_OBJ_ROW) {
    ind->indhdr_row = nullptr;
    ind->indhdr_rec = nullptr;
  } else {
    if (m.arrtab != nullptr) ind->*m.arrtab = nullptr;
    if (m.tstab != nullptr) ind->*m.tstab = nullptr;
    m.store_reset(ind);
    // ts_num is not reset here because all series modules share it; kevr_ind_free_ind zeroes it
    // after its loop.
    if (m.bit == IND_REBALS) ind->rebal_num = 0;
    if (m.bit == IND_LISTS) ind->list_num = 0;
  }
  ind->loaded &= ~m.bit;
}

// Frees module m's two pointer tables; 0, or -1 after message 80 at loc1/loc2.
int free_tables(KEVR_IND_STRUCT* ind, const Module& m, int loc1, int loc2, const char* fn) {
  if (m.kind == KEVR_OBJ_ROW) return 0;
  void* tab1 = m.arrtab != nullptr ? static_cast<void*>(ind->*m.arrtab) : static_cast<void*>(ind->*m.tstab);
  if (kevr_free(tab1) != 0) {
    kevr_errprintf(loc1, 80, 102, 0, m.tab1_free, fn);
    return -1;
  }
  // Cleared before the second table is tried, so a failure there leaves no pointer to freed
  // memory.
  if (m.arrtab != nullptr) ind->*m.arrtab = nullptr; else ind->*m.tstab = nullptr;
  if (kevr_free(m.store_get(ind)) != 0) {
    kevr_errprintf(loc2, 80, 102, 0, m.tab2_free, fn);
    return -1;
  }
  m.store_reset(ind);
  return 0;
}

}  // namespace kevr_ind_detail

// Works from the loaded bits alone and needs no root or set. An error returns at once, with the
// failing module's bit still set and the later modules still bound.
int kevr_ind_free_ind(KEVR_IND_STRUCT* ind, int /*ignored*/) {
  static const char* fn = "kevr_ind_free_ind";
  static const int kObjFreeLoc[KEVR_IND_NUM_MODULES] = {4018, 4020, 4022, 4024, 4026, 4028, 4030,
                                                        4032, 4034, 4037, 4039, 4041, 4043};
  if (ind == nullptr) return 0;
  for (int mi = 0; mi < KEVR_IND_NUM_MODULES; ++mi) {
    const Module& m = kModules[mi];
    if (!(ind->loaded & m.bit)) continue;
    if (kevr_obj_free(ind->*m.list) != 0) {
      kevr_errprintf(kObjFreeLoc[mi], 50, 103, 0, fn);
      return -1;
    }
    ind->*m.list = nullptr;
    // Each module has its own pair of locations: index 1 gives 8058 and 8059, index 2 gives 8060
    // and 8061.
    if (free_tables(ind, m, 8058 + 2 * (mi - 1), 8059 + 2 * (mi - 1), fn) != 0) return -1;
    unbind_module(ind, m);
  }
  ind->ts_num = 0;
  ind->indno = 0;
  return 0;
}
