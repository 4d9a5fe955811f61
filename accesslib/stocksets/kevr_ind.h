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
#include "../records/kevr_rec_ind.h"

struct KEVR_DATA_ITM;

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

// Index subset parameters (defined in subsets/kevr_subset.h).
struct KEVR_IND_SUBSET_PARAMS;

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


// ---- Item binding ----------------------------------------------------------------------------
int kevr_ind_pointer_construction(KEVR_IND_STRUCT* ind, KEVR_DATA_ITM* item);
int kevr_ind_data_itm_lookup(const char* name, int keyset, KEVR_IND_STRUCT* ind, KEVR_CA_REF* ref,
                             int* pos);

// ---- Write side and set maintenance ---------------------------------------------------------
// The index set kind (roots/kevr_setkind.h).
struct KEVR_SET_KIND;
extern const KEVR_SET_KIND kevr_ind_kind;
// The object list of the module of `bit` in ind, by the kind's module table;
// null for a bit that is none of the thirteen.
KEVR_OBJ_ELEM** kevr_ind_list_of(KEVR_IND_STRUCT* ind, int bit);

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
