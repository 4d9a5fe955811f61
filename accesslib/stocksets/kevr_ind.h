// Index sets: the in-memory form of one index series (KEVR_IND_STRUCT) with
// its three stored records, binding the set's modules to it, opening, reading
// and closing index sets, item binding, the write side and set maintenance;
// and the company reads of stock sets, which collect all issues of one key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../objects/kevr_objects.h"
#include "../roots/kevr_roots.h"

// ---- Index records ----------------------------------------------------------------

// Header of an index series (type 200).
struct KEVR_IND_HEADER {
  int32_t indno;  // INDNO; the ordering key of header comparisons
  int32_t hfld1;
  int32_t hfld2;
  int32_t hfld3;
  char htext1[80];
  char htext2[80];
  int32_t hgrp1[5];
  int32_t hgrp2[5];
  int32_t hgrp3[10];
  int32_t hgrp4[10];
  int32_t hgrp5[5];
  int32_t hgrp6[6];  // hgrp6[0] survives emptying
};
static_assert(std::is_standard_layout_v<KEVR_IND_HEADER>);
static_assert(sizeof(KEVR_IND_HEADER) == 340);
static_assert(offsetof(KEVR_IND_HEADER, htext1) == 16 && offsetof(KEVR_IND_HEADER, htext2) == 96 &&
              offsetof(KEVR_IND_HEADER, hgrp1) == 176 && offsetof(KEVR_IND_HEADER, hgrp2) == 196 &&
              offsetof(KEVR_IND_HEADER, hgrp3) == 216 && offsetof(KEVR_IND_HEADER, hgrp4) == 256 &&
              offsetof(KEVR_IND_HEADER, hgrp5) == 296 && offsetof(KEVR_IND_HEADER, hgrp6) == 316);

// One rebalancing period (type 201).
struct KEVR_IND_REBAL {
  int32_t rbegdt;
  int32_t renddt;  // the ordering key of rebalancing comparisons
  int32_t rfld3, rfld4, rfld5, rfld6, rfld7, rfld8;
  double rval1, rval2, rval3, rval4;
};
static_assert(std::is_standard_layout_v<KEVR_IND_REBAL>);
static_assert(sizeof(KEVR_IND_REBAL) == 64);
static_assert(offsetof(KEVR_IND_REBAL, renddt) == 4 && offsetof(KEVR_IND_REBAL, rfld8) == 28 &&
              offsetof(KEVR_IND_REBAL, rval1) == 32 && offsetof(KEVR_IND_REBAL, rval4) == 56);

// One list membership (type 202).
struct KEVR_IND_LIST {
  int32_t lkey;
  int32_t lbegdt;
  int32_t lenddt;
  int32_t lflag;
  double lvalue;
};
static_assert(std::is_standard_layout_v<KEVR_IND_LIST>);
static_assert(sizeof(KEVR_IND_LIST) == 24);
static_assert(offsetof(KEVR_IND_LIST, lflag) == 12 && offsetof(KEVR_IND_LIST, lvalue) == 16);

inline constexpr int KEVR_IND_HEADER_TYPE = 200;
inline constexpr int KEVR_IND_REBAL_TYPE = 201;
inline constexpr int KEVR_IND_LIST_TYPE = 202;

// ---- Modules of an index set ----------------------------------------------------------
#define IND_HEAD 0x1
#define IND_REBALS 0x2
#define IND_LISTS 0x4
#define IND_USDCNTS 0x8
#define IND_TOTCNTS 0x10
#define IND_USDVALS 0x20
#define IND_TOTVALS 0x40
#define IND_TRETURNS 0x80
#define IND_ARETURNS 0x100
#define IND_IRETURNS 0x200
#define IND_TLEVELS 0x400
#define IND_ALEVELS 0x800
#define IND_ILEVELS 0x1000
#define IND_ALL_MODULES 0x1fff
inline constexpr int KEVR_IND_NUM_MODULES = 13;
inline constexpr int KEVR_IND_SETTYPE = 3;

// ---- The index set structure ------------------------------------------------------------
struct KEVR_IND_STRUCT {
  KEVR_OBJ_ELEM* indhdr;
  KEVR_OBJ_ELEM* rebals;
  KEVR_OBJ_ELEM* lists;
  KEVR_OBJ_ELEM* usdcnts;
  KEVR_OBJ_ELEM* totcnts;
  KEVR_OBJ_ELEM* usdvals;
  KEVR_OBJ_ELEM* totvals;
  KEVR_OBJ_ELEM* trets;
  KEVR_OBJ_ELEM* arets;
  KEVR_OBJ_ELEM* irets;
  KEVR_OBJ_ELEM* tinds;
  KEVR_OBJ_ELEM* ainds;
  KEVR_OBJ_ELEM* iinds;
  KEVR_ROW* indhdr_row;
  KEVR_ARRAY** rebal_arr;
  KEVR_ARRAY** list_arr;
  KEVR_TIMESERIES** usdcnt_ts;
  KEVR_TIMESERIES** totcnt_ts;
  KEVR_TIMESERIES** usdval_ts;
  KEVR_TIMESERIES** totval_ts;
  KEVR_TIMESERIES** tret_ts;
  KEVR_TIMESERIES** aret_ts;
  KEVR_TIMESERIES** iret_ts;
  KEVR_TIMESERIES** tind_ts;
  KEVR_TIMESERIES** aind_ts;
  KEVR_TIMESERIES** iind_ts;
  KEVR_IND_HEADER* indhdr_rec;
  KEVR_IND_REBAL** rebal;
  KEVR_IND_LIST** list;
  int** usdcnt;
  int** totcnt;
  double** usdval;
  double** totval;
  float** tret;
  float** aret;
  float** iret;
  float** tind;
  float** aind;
  float** iind;
  int rebal_num;
  int list_num;
  int ts_num;
  int setcode;
  int loaded;
  int indno;
  KEVR_CA_REF* ref;
};
static_assert(std::is_standard_layout_v<KEVR_IND_STRUCT>);

// Index subset parameters: dates 0 when not set.
struct KEVR_IND_SUBSET_PARAMS {
  int bdate;
  int edate;
};

// ---- Structure routines --------------------------------------------------------------------
int kevr_ind_init(KEVR_IND_STRUCT* ind);
int kevr_ind_init_struct(KEVR_IND_STRUCT* ind);
int kevr_ind_alloc(int kevrnum, int setid, KEVR_IND_STRUCT* ind, int wanted);
int kevr_ind_null(KEVR_IND_STRUCT* ind);
int kevr_ind_clear(KEVR_IND_STRUCT* ind, int clearflag);
int kevr_ind_free(int kevrnum, int setid, KEVR_IND_STRUCT* ind);
int kevr_ind_free_ind(KEVR_IND_STRUCT* ind, int ignored);
int kevr_ind_copy(KEVR_IND_STRUCT* dst, KEVR_IND_STRUCT* src, int wanted);

// ---- Opening, reading, closing ------------------------------------------------------------
int kevr_ind_open(const char* root, int setid, KEVR_IND_STRUCT* ind, int wanted, const char* mode,
                  int bufmult);
int kevr_ind_open_noinit(const char* root, int setid, KEVR_IND_STRUCT* ind, int wanted,
                         const char* mode, int bufmult);
int kevr_ind_read(int kevrnum, int setid, int* key, int keyflag, KEVR_IND_STRUCT* ind, int wanted);
int kevr_ind_read_subset(int kevrnum, int setid, int* key, int keyflag, KEVR_IND_STRUCT* ind,
                         int wanted, KEVR_IND_SUBSET_PARAMS* params);
int kevr_ind_close(int kevrnum, int setid, KEVR_IND_STRUCT* ind);
// 1 when an object of the list holds data, 0 when none does, -1 on a bad kind.
int kevr_ind_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);

// Index subset test of the series held by the structure: 1 passes, 0 fails, -1
// error; status receives at most 4 characters.
int kevr_ind_subset_all(KEVR_IND_STRUCT* ind, int kevrnum, int setid, KEVR_IND_SUBSET_PARAMS* params,
                        char* status);

// ---- Item binding ----------------------------------------------------------------------------
int kevr_ind_pointer_construction(KEVR_IND_STRUCT* ind, KEVR_DATA_ITM* item);
int kevr_ind_data_itm_lookup(const char* name, int keyset, KEVR_IND_STRUCT* ind, KEVR_CA_REF* ref,
                             int* pos);

// ---- Write side and set maintenance ---------------------------------------------------------
int kevr_ind_insert(int kevrnum, int setid, int key, KEVR_IND_STRUCT* ind, int wanted);
int kevr_ind_update(int kevrnum, int setid, int key, KEVR_IND_STRUCT* ind, int wanted);
int kevr_ind_delete(int kevrnum, int setid, int key);
int kevr_ind_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** pmod);
int kevr_ind_newset(const char* rootdir, int setid, int modmask);
int kevr_ind_add_toset(const char* rootdir, int setid, int modmask);
int kevr_ind_del_fromset(const char* rootdir, int setid, int modmask);
int kevr_ind_delset(const char* rootdir, int setid);

// ---- Company reads of stock sets ---------------------------------------------------------------
struct KEVR_STK_STRUCT;
struct KEVR_STK_SUBSET_PARAMS;

// Key types: 0 PERMNO, 1 PERMCO, 2 CUSIP, 3 historical CUSIP, 4 SIC code, 6 ticker.
int kevr_stk_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag,
                      KEVR_STK_STRUCT* stk, int wanted);
int kevr_stk_read_key_subset(int kevrnum, int setid, void* key, int keytype, int keyflag,
                             KEVR_STK_STRUCT* stk, int wanted, KEVR_STK_SUBSET_PARAMS* params);
int kevr_stk_get_allissues_key(int kevrnum, int setid, KEVR_ARRAY* permnos, void* key, int keytype,
                               KEVR_STK_SUBSET_PARAMS* params, KEVR_STK_STRUCT* stk, int rangebeg,
                               int rangeend, int mode);
int kevr_stk_get_allissues_subset(KEVR_STK_STRUCT* stk, int kevrnum, int setid,
                                  KEVR_STK_SUBSET_PARAMS* params, char* status, KEVR_ARRAY* permnos,
                                  int mode, int rangebeg, int rangeend, int begindex, int endindex);

// ---- Services of the root layer these routines call ------------------------------------------
#include "../roots/kevr_rootio.h"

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

inline const Module kModules[KEVR_IND_NUM_MODULES] = {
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
// Makes the root's set table and the set's member table current; returns the set.
KEVR_SET* make_current(int kevrnum, int setidx);
// Drops every field that binding the module set, and its bit in `loaded`.
void unbind_module(KEVR_IND_STRUCT* ind, const Module& m);
// Frees the module's two pointer tables; 0, or -1 after message 80 at loc1 or loc2.
int free_tables(KEVR_IND_STRUCT* ind, const Module& m, int loc1, int loc2, const char* fn);

}  // namespace kevr_ind_detail
