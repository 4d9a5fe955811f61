// Stock sets: the in-memory structure of one security of a stock set, its
// opening, reading by PERMNO, by position and through the secondary indexes,
// closing, the binding of reference data items to its objects, and the write
// side (records of one security, set creation and set membership).
//
// The readers call the subset drivers (kevr_stk_subset_all, kevr_ind_subset_all)
// and ask kevr_stk_subset_modules what a company read must load for the
// parameters; subsets/ defines them above this layer and sets the hooks of
// kevr_stk_hooks.h through which the readers call them. The parameter
// structures are only named here; subsets/kevr_subset.h defines them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../records/kevr_rec_stock.h"

struct KEVR_DATA_ITM;
struct KEVR_STK_SUBSET_PARAMS;  // stock subset parameters (subsets/)

// ---- Module bits of a stock set ------------------------------------------------
#define STK_HEAD 0x1
#define STK_EVENTS 0x2
#define STK_LOWS 0x4
#define STK_HIGHS 0x8
#define STK_PRICES 0x10
#define STK_RETURNS 0x20
#define STK_VOLUMES 0x40
#define STK_PORTS 0x80
#define STK_BIDS 0x100
#define STK_ASKS 0x200
#define STK_RETXS 0x400
#define STK_SPREADS 0x800
#define STK_TRADES 0x1000
#define STK_ALTPRCS 0x2000
#define STK_GROUPS 0x4000
#define STK_ALL_MODULES 0x7fff

// Set type of a stock set, and the stock set ids of the shipped init file.
#define KEVR_SETTYPE_STOCK 1
#define KEVR_STK_SETID_DAILY 10
#define KEVR_STK_SETID_MONTHLY 20

// Secondary indexes of a stock root.
#define KEVR_STK_SCD_PERMCO 1
#define KEVR_STK_SCD_CUSIP 2
#define KEVR_STK_SCD_HCUSIP 3
#define KEVR_STK_SCD_SICCD 4
#define KEVR_STK_SCD_TICKER 6

// Record types of the stock records.
#define KEVR_STK_HEADER_NUM 50
#define KEVR_STK_NAME_NUM 51
#define KEVR_STK_DIST_NUM 52
#define KEVR_STK_SHARE_NUM 53
#define KEVR_STK_DELIST_NUM 54
#define KEVR_STK_NASDIN_NUM 55
#define KEVR_STK_PORT_NUM 56
#define KEVR_STK_GROUP_NUM 57

// One security of a stock set, owned by the caller. The object lists belong to
// the structure once bound; the flat pointers point into them. The second
// names (exchprc*, altprcdt*, openprc*) always equal their first names.
struct KEVR_STK_STRUCT {
  KEVR_OBJ_ELEM* events;
  KEVR_ARRAY* names_arr;
  KEVR_ARRAY* dists_arr;
  KEVR_ARRAY* shares_arr;
  KEVR_ARRAY* delist_arr;
  KEVR_ARRAY* nasdin_arr;
  KEVR_STK_NAME* names;
  KEVR_STK_DIST* dists;
  KEVR_STK_SHARE* shares;
  KEVR_STK_DELIST* delist;
  KEVR_STK_NASDIN* nasdin;
  int events_key;
  int events_aux;
  KEVR_OBJ_ELEM* headers;
  KEVR_OBJ_ELEM* bidlos;
  KEVR_OBJ_ELEM* askhis;
  KEVR_OBJ_ELEM* prices;
  KEVR_OBJ_ELEM* returns;
  KEVR_OBJ_ELEM* volumes;
  KEVR_OBJ_ELEM* bids;
  KEVR_OBJ_ELEM* asks;
  KEVR_OBJ_ELEM* retxs;
  KEVR_OBJ_ELEM* spreads;
  KEVR_OBJ_ELEM* exchprcs;
  KEVR_OBJ_ELEM* numtrds;
  KEVR_OBJ_ELEM* altprcdts;
  KEVR_OBJ_ELEM* altprcs;
  KEVR_OBJ_ELEM* openprcs;
  KEVR_OBJ_ELEM* ports;
  KEVR_OBJ_ELEM* groups;
  KEVR_ROW* header_row;
  KEVR_TIMESERIES* bidlo_ts;
  KEVR_TIMESERIES* askhi_ts;
  KEVR_TIMESERIES* prc_ts;
  KEVR_TIMESERIES* ret_ts;
  KEVR_TIMESERIES* vol_ts;
  KEVR_TIMESERIES* bid_ts;
  KEVR_TIMESERIES* ask_ts;
  KEVR_TIMESERIES* retx_ts;
  KEVR_TIMESERIES* spread_ts;
  KEVR_TIMESERIES* exchprc_ts;
  KEVR_TIMESERIES* numtrd_ts;
  KEVR_TIMESERIES* altprcdt_ts;
  KEVR_TIMESERIES* altprc_ts;
  KEVR_TIMESERIES* openprc_ts;
  KEVR_TIMESERIES** port_ts;  // num_ports entries
  KEVR_ARRAY** group_arr;     // num_groups entries
  KEVR_STK_HEADER* header;
  float* bidlo;
  float* askhi;
  float* prc;
  float* ret;
  int* vol;
  float* bid;
  float* ask;
  float* retx;
  float* spread;
  float* exchprc;
  int* numtrd;
  int* altprcdt;
  float* altprc;
  float* openprc;
  KEVR_STK_PORT** port;    // num_ports entries
  KEVR_STK_GROUP** group;  // num_groups entries
  int num_ports;
  int num_groups;
  int setcode;
  int loaded;
  int lastread;
  int permno;
  KEVR_CA_REF* ref;
};

// ---- Structure (bind, empty, clear, copy, free) -----------------------------------
int kevr_stk_init(KEVR_STK_STRUCT* stk);
int kevr_stk_init_struct(KEVR_STK_STRUCT* stk);
int kevr_stk_alloc(int kevrnum, int setid, KEVR_STK_STRUCT* stk, int wanted);
int kevr_stk_null(KEVR_STK_STRUCT* stk);
int kevr_stk_clear(KEVR_STK_STRUCT* stk, int clearflag);
int kevr_stk_free(int kevrnum, int setid, KEVR_STK_STRUCT* stk);
int kevr_stk_free_stk(KEVR_STK_STRUCT* stk, int ignored);
int kevr_stk_copy(KEVR_STK_STRUCT* dst, KEVR_STK_STRUCT* src, int wanted);

// ---- Opening, reading, closing ----------------------------------------------------
int kevr_stk_open(const char* root, int setid, KEVR_STK_STRUCT* stk, int wanted, const char* mode,
                  int bufmult);
int kevr_stk_open_noinit(const char* root, int setid, KEVR_STK_STRUCT* stk, int wanted,
                         const char* mode, int bufmult);
int kevr_stk_read(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted);
int kevr_stk_read_permco(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk,
                         int wanted);
int kevr_stk_read_siccd(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk,
                        int wanted);
// key: at most 16 characters, room for 17 bytes; receives the entry found.
int kevr_stk_read_cus(int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk, int wanted);
int kevr_stk_read_hcus(int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk,
                       int wanted);
int kevr_stk_read_ticker(int kevrnum, int setid, char* key, int keyflag, KEVR_STK_STRUCT* stk,
                         int wanted);
int kevr_stk_read_subset(int kevrnum, int setid, int* key, int keyflag, KEVR_STK_STRUCT* stk,
                         int wanted, KEVR_STK_SUBSET_PARAMS* params);
int kevr_stk_close(int kevrnum, int setid, KEVR_STK_STRUCT* stk);
// 1 when an object of the list holds data, 0 when none does, -1 on a bad kind.
int kevr_stk_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);

// Exported entry points kept for old callers; they do nothing.
int stk_open(int a, int b, void* c);
int stk_read(int a, int b, int c, void* d);
int stk_close(int a, void* b);

// ---- Data items -------------------------------------------------------------------
int kevr_stk_pointer_construction(KEVR_STK_STRUCT* stk, KEVR_DATA_ITM* item);
int kevr_stk_data_itm_lookup(const char* name, int keyset, KEVR_STK_STRUCT* stk, KEVR_CA_REF* ref,
                             int* pos);

// ---- Write side -------------------------------------------------------------------
// The stock set kind (roots/kevr_setkind.h).
struct KEVR_SET_KIND;
extern const KEVR_SET_KIND kevr_stk_kind;

int kevr_stk_insert(int kevrnum, int setid, int key, KEVR_STK_STRUCT* stk, int wanted);
int kevr_stk_update(int kevrnum, int setid, int key, KEVR_STK_STRUCT* stk, int wanted);
int kevr_stk_delete(int kevrnum, int setid, int key);
int kevr_stk_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out);
int kevr_stk_newset(const char* root, int setid, int modmask);
int kevr_stk_add_toset(const char* root, int setid, int modmask);
int kevr_stk_del_fromset(const char* root, int setid, int modmask);

