// Inside the index sets: the services of the layers below that the index-set
// routines call, and the table of the thirteen index modules they share.
#pragma once

#include <cstdlib>

#include "kevr_ind.h"
#include "kevr_stk_lower.h"

// ---- The thirteen modules, for the routines of this set type ------------------------------------
namespace kevr_ind_detail {

// Typed access to one storage table (int**, double**, float**, record**).
template <class T, T** KEVR_IND_STRUCT::*F>
struct Store {
  static bool alloc(KEVR_IND_STRUCT* s, int n) {
    s->*F = static_cast<T**>(std::calloc(size_t(n > 0 ? n : 1), sizeof(T*)));
    return s->*F != nullptr;
  }
  static void put(KEVR_IND_STRUCT* s, int i, void* elems) { (s->*F)[i] = static_cast<T*>(elems); }
  static void* get(KEVR_IND_STRUCT* s) { return static_cast<void*>(s->*F); }
  static void reset(KEVR_IND_STRUCT* s) { s->*F = nullptr; }
};

struct Module {
  int bit;
  const char* modname;   // "IND_HEAD" ...
  const char* listname;  // "indhdr" ...
  const char* singular;  // "rebal", "usdcnt" ...
  int kind;              // KEVR_OBJ_ROW, KEVR_OBJ_ARR, KEVR_OBJ_TS
  int elemtype;          // 200, 201, 202 or the series' element type
  KEVR_OBJ_ELEM* KEVR_IND_STRUCT::*list;
  KEVR_ARRAY** KEVR_IND_STRUCT::*arrtab;      // arrays; null for the others
  KEVR_TIMESERIES** KEVR_IND_STRUCT::*tstab;  // series; null for the others
  bool (*store_alloc)(KEVR_IND_STRUCT*, int);
  void (*store_put)(KEVR_IND_STRUCT*, int, void*);
  void* (*store_get)(KEVR_IND_STRUCT*);
  void (*store_reset)(KEVR_IND_STRUCT*);
  const char* tab1_alloc;  // texts of the two tables' reports
  const char* tab2_alloc;
  const char* tab1_free;
  const char* tab2_free;
  // Binding: object list, count (series), first table, second table, element kind, element type.
  int loc_list, loc_count, loc_tab1, loc_tab2, loc_kind, loc_type;
  int loc_clear;
  int itm_modid;  // base module id of its items (families +200, +400, +600)
};

#define KEVR_IND_STORE(T, F) &Store<T, &KEVR_IND_STRUCT::F>::alloc, &Store<T, &KEVR_IND_STRUCT::F>::put, \
                             &Store<T, &KEVR_IND_STRUCT::F>::get, &Store<T, &KEVR_IND_STRUCT::F>::reset
#define KEVR_IND_TS(bit, mod, lst, sing, et, tab, T, F, l0, l1, l2, l3, l4, l5, lc, id)               \
  Module{bit, mod, #lst, sing, KEVR_OBJ_TS, et, &KEVR_IND_STRUCT::lst, nullptr, &KEVR_IND_STRUCT::tab, \
         KEVR_IND_STORE(T, F), sing " timeseries", sing " arrays", sing "_ts space", sing " space",   \
         l0, l1, l2, l3, l4, l5, lc, id}

inline constexpr Module kModules[KEVR_IND_NUM_MODULES] = {
    Module{IND_HEAD, "IND_HEAD", "indhdr", "indhdr", KEVR_OBJ_ROW, KEVR_IND_HEADER_TYPE,
           &KEVR_IND_STRUCT::indhdr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, 3790, 0, 0, 0, 3791, 3792, 3953, 4000},
    Module{IND_REBALS, "IND_REBALS", "rebals", "rebal", KEVR_OBJ_ARR, KEVR_IND_REBAL_TYPE,
           &KEVR_IND_STRUCT::rebals, &KEVR_IND_STRUCT::rebal_arr, nullptr, KEVR_IND_STORE(KEVR_IND_REBAL, rebal),
           "rebal timeseries", "rebal arrays", "rebal_arr space", "rebal space",
           3793, 0, 3794, 3795, 3796, 3797, 3954, 4010},
    Module{IND_LISTS, "IND_LISTS", "lists", "list", KEVR_OBJ_ARR, KEVR_IND_LIST_TYPE,
           &KEVR_IND_STRUCT::lists, &KEVR_IND_STRUCT::list_arr, nullptr, KEVR_IND_STORE(KEVR_IND_LIST, list),
           "list timeseries", "list arrays", "list_arr space", "list space",
           3798, 0, 3799, 3800, 3801, 3802, 3955, 4015},
    KEVR_IND_TS(IND_USDCNTS, "IND_USDCNTS", usdcnts, "usdcnt", KEVR_ELEM_INT, usdcnt_ts, int, usdcnt,
                3803, 3804, 3805, 3806, 3807, 3808, 3956, 4020),
    KEVR_IND_TS(IND_TOTCNTS, "IND_TOTCNTS", totcnts, "totcnt", KEVR_ELEM_INT, totcnt_ts, int, totcnt,
                3809, 3810, 3811, 3812, 3813, 3814, 3957, 4025),
    KEVR_IND_TS(IND_USDVALS, "IND_USDVALS", usdvals, "usdval", KEVR_ELEM_DOUBLE, usdval_ts, double, usdval,
                3815, 3816, 3817, 3818, 3819, 3820, 3958, 4030),
    KEVR_IND_TS(IND_TOTVALS, "IND_TOTVALS", totvals, "totval", KEVR_ELEM_DOUBLE, totval_ts, double, totval,
                3821, 3822, 3823, 3824, 3825, 3826, 3959, 4035),
    KEVR_IND_TS(IND_TRETURNS, "IND_TRETURNS", trets, "tret", KEVR_ELEM_FLOAT, tret_ts, float, tret,
                3827, 3828, 3830, 3831, 3832, 3833, 3960, 4040),
    KEVR_IND_TS(IND_ARETURNS, "IND_ARETURNS", arets, "aret", KEVR_ELEM_FLOAT, aret_ts, float, aret,
                3834, 3835, 3836, 3837, 3838, 3839, 3961, 4050),
    KEVR_IND_TS(IND_IRETURNS, "IND_IRETURNS", irets, "iret", KEVR_ELEM_FLOAT, iret_ts, float, iret,
                3840, 3841, 3842, 3843, 3844, 3845, 3962, 4060),
    KEVR_IND_TS(IND_TLEVELS, "IND_TLEVELS", tinds, "tind", KEVR_ELEM_FLOAT, tind_ts, float, tind,
                3846, 3847, 3848, 3849, 3850, 3851, 3963, 4070),
    KEVR_IND_TS(IND_ALEVELS, "IND_ALEVELS", ainds, "aind", KEVR_ELEM_FLOAT, aind_ts, float, aind,
                3852, 3853, 3854, 3855, 3856, 3857, 3964, 4080),
    KEVR_IND_TS(IND_ILEVELS, "IND_ILEVELS", iinds, "iind", KEVR_ELEM_FLOAT, iind_ts, float, iind,
                3858, 3859, 3860, 3861, 3862, 3863, 3965, 4090),
};
#undef KEVR_IND_TS
#undef KEVR_IND_STORE

// Position of a module bit in kModules, -1 when the bit is none of the thirteen.
inline int module_index(int bit) {
  for (int m = 0; m < KEVR_IND_NUM_MODULES; ++m)
    if (kModules[m].bit == bit) return m;
  return -1;
}

// The root's tables as the set routines use them.
inline KEVR_SET* set_at(int kevrnum, int setidx) {
  return static_cast<KEVR_SET**>(config[kevrnum]->setdesc.tab)[setidx];
}
// The module of a member's module number; null when the number lies outside
// the root's module table (member numbers come from the configuration file).
inline KEVR_MODULE* module_at(int kevrnum, int modnum) {
  const KEVR_TABLE_DESC& md = config[kevrnum]->moddesc;
  if (md.tab == nullptr || modnum < 0 || modnum >= md.tabcount) return nullptr;
  return static_cast<KEVR_MODULE**>(md.tab)[modnum];
}
inline KEVR_SETMOD** members_of(KEVR_SET* s) { return static_cast<KEVR_SETMOD**>(s->moddesc.tab); }

// Root-number check of the set routines (fixed range 0..49): a number outside
// the range or the root table reports loc95 (message 95), an empty slot loc165
// (message 165). 0 when the root is open.
int root_open_check(int kevrnum, int loc95, int loc165, const char* fname);
// Drops every field that binding the module set, and its bit in `loaded`.
void unbind_module(KEVR_IND_STRUCT* ind, const Module& m);
// Frees the module's two pointer tables; 0, or -1 after message 80 at loc1 or loc2.
int free_tables(KEVR_IND_STRUCT* ind, const Module& m, int loc1, int loc2, const char* fn);

}  // namespace kevr_ind_detail
