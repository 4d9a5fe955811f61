// The item layer: an item handle names data items of any set type (stock,
// index, ZMB, treasury) by the reference data of its database, binds each to
// the object a read of the set fills, and reads entity after entity. The
// handle owns its groups, items, key levels, calendar ranges, indexes and set
// record; stored items present objects inside the set structure, derived,
// constant and key items objects of their own.
//
// This header holds the records of the handle, the reference lookups, the
// generic set dispatch (kevr_set_*), handle creation, the item indexes,
// binding and release. The reference rows and their unnamed fields are in
// kevr_ref_layout.h and kevr_ref_fields.h.
#pragma once

#include <cstdio>

#include "../kevr_common.h"
#include "../kevr_ref_fields.h"
#include "../kevr_ref_layout.h"
#include "../kevr_types.h"
#include "../roots/kevr_ref.h"
#include "../roots/kevr_roots.h"

// ---- Record types of the handle's arrays -----------------------------------------
#define KEVR_ITM_GRP_NUM 480
#define KEVR_ITM_AVAIL_NUM 481
#define KEVR_ITM_CALRNG_NUM 482
#define KEVR_ITM_KEYLVL_NUM 483

// Free flag of kevr_itm_free_set: the set structure's block.
#define KEVR_FREE_OBJ_ALL 0

// Set types the generic dispatch knows.
#define KEVR_SETTYPE_CAL 0
#define KEVR_SETTYPE_STK 1
#define KEVR_SETTYPE_QTN 2
#define KEVR_SETTYPE_IND 3
#define KEVR_SETTYPE_ZMB 4
#define KEVR_SETTYPE_TRS 5
// Entries of a set-structure table (indexed by set type).
#define KEVR_SET_TABLE_SIZE 10

struct KEVR_ITM;
struct KEVR_ITM_GRP;
struct KEVR_ITM_SET;
struct KEVR_ITM_KEYLVL;
struct KEVR_ITM_AVAIL;
struct KEVR_ITM_CALRNG;

// ---- The handle -------------------------------------------------------------------
struct KEVR_ITM_HNDL {
  char app_name[24];
  int app_id;
  int cur_key;          // primary key of the loaded entity; -1 none
  int cur_detail_key;   // detail key of the loaded record; -1 none
  int reserved_key;
  int read_mask;        // modules the last read loaded (kevr_itm_read)
  int reserved_int;
  int daterng_flg;      // nonzero: the caller fixed beg_date/end_date
  int beg_date, end_date;
  int beg_time, end_time;
  char keyset_mode[4];    // "NUM", "TAG" or "EXP"
  char fiscal_mode[4];    // "C" shift fiscal data to calendar periods, "F" leave fiscal
  char currency_mode[4];  // "REP" reported, "USD" translated
  char exr_currency[4];
  char fill_flg[4];
  KEVR_ARRAY* itm_grp_arr;  // record type 480, sorted by kevr_cmp_itm_grp
  KEVR_ITM_GRP* itm_grp;
  KEVR_ITM_SET* itm_set;
  KEVR_CA_REF* ca_ref;  // the global reference at first, then the open root's
  char db_kind[6];
  char keytype[24];
  char reserved_text[80];
  KEVR_ARRAY* key_lvl_arr;  // record type 483
  KEVR_ITM_KEYLVL* key_lvl;
  KEVR_ARRAY* itm_avail_arr;  // record type 481, sorted by kevr_cmp_itm_avail
  KEVR_ITM_AVAIL* itm_avail;
  KEVR_ARRAY* cal_avail_arr;  // record type 482
  KEVR_ITM_CALRNG* cal_avail;
  KEVR_ARRAY* cal_shift_arr;  // record type 482
  KEVR_ITM_CALRNG* cal_shift;
  KEVR_ARRAY* itm_idx_arr;  // pointers to the group items, by name and keyset
  KEVR_ITM** itm_idx;
  KEVR_ARRAY* itm_cls_idx_arr;  // by entity class, name and keyset
  KEVR_ITM** itm_cls_idx;
  // Cross-rate items (target over source currency) the money items'
  // rate series are taken from: 1 "EXRATD" for balance-sheet items, 2
  // "EXRATD" for monthly dividend items, 3 "EXRAT1M" for monthly market
  // items, 4 "EXRAT12M" for income-statement and cash-flow items.
  KEVR_ITM* exr_itm1;
  KEVR_ITM* exr_itm2;
  KEVR_ITM* exr_itm3;
  KEVR_ITM* exr_itm4;
  KEVR_ITM* src_list;  // source items of derived items
  void* reserved_ptr;
};

// Sources and parameter values of a derived item (owned by the item).
struct KEVR_ITM_PARAM_LIST {
  KEVR_ITM_PARAM* param;
  KEVR_ROW* value;  // owned
  KEVR_ITM_PARAM_LIST* next;
};
struct KEVR_ITM_DERV {
  int reserved_num;
  char reserved_flag;
  KEVR_ARRAY* src_arr;  // pointers to the source items (not owned by the array)
  KEVR_ITM** src;
  KEVR_ITM_PARAM_LIST* param_list;
};

// One requested item, keyset element, header, key, structure or constant item.
struct KEVR_ITM {
  char itm_name[24];
  int keyset;
  int beg_date, end_date;
  int begind, endind;
  int own_obj;  // 1 when obj is the item's own (made by its binding), released with it
  int reserved_int[4];
  int objtype;  // 2 time series, 3 array, 5 row
  int subno;
  int grp_seq;  // 1-based group number; 0 none, -1 key and source items
  int key_offset;
  char ent_class[24];
  char itm_opt[256];
  KEVR_ITM_INFO* itm_info;
  KEVR_DATA_ITM* data_itm;
  KEVR_KEYSET* keyset_ref;
  KEVR_ITM_INFO* own_info;  // a private copy of the item's reference row (kevr_itm_load_tsitm); owned
  KEVR_STRUCT_MBR* struct_mbr;
  KEVR_STRUCT_MBR* beg_mbr;
  KEVR_STRUCT_MBR* end_mbr;
  KEVR_ITM_CALRNG* disp_cal;
  KEVR_DATA_ITM_DERV* data_itm_derv;
  KEVR_ITM_DERV* derv;  // owned
  void* obj;            // the object presented; the item's own when own_obj is 1
  void* work_obj;       // owned
  void* src_obj;
  void* src_arr;
  KEVR_ITM_HNDL* hndl;
  KEVR_ITM* mbr_next;
  KEVR_ITM* key_next;
  void* reserved_ptr2;
  KEVR_ITM* cur_itm;
  void* reserved_ptr3;
  KEVR_ITM* next;
  KEVR_TIMESERIES* exr_ts;
};

// One group of the application (element of itm_grp_arr).
struct KEVR_ITM_GRP {
  KEVR_GRP_INFO* grp_info;
  KEVR_ITM* itm_list;
  KEVR_ITM* keyset_elem;
  KEVR_ITM* struct_list;
  KEVR_ITM* outkey_list;
  KEVR_ARRAY* grp_idx_arr;
  KEVR_ITM** grp_idx;
  KEVR_ARRAY* itm_idx_arr;
  KEVR_ITM** itm_idx;
  int itm_cnt;
  int keyset_cnt;
  int reserved_int[4];
  int uniq_itm_cnt;
  int uniq_keyset_elem_cnt;
  char** uniq_itm;
  char** uniq_keyset_elem;
  char grp_text[24];
  char keyset_mode[8];
  FILE* out;
};

struct KEVR_ITM_AVAIL {  // 481
  char itm_name[24];
  int grp_num;
};
static_assert(offsetof(KEVR_ITM_AVAIL, grp_num) == 24);  // kevr_cmp_itm_avail

struct KEVR_ITM_KEYLVL {  // 483
  char keyelem[24];
  char ent_class[24];
  char level[4];  // "M" master, "D" detail
  int used;
  int iid_flg;
  void* scdptr;  // key record searched (owned, "M" levels)
  void* fndptr;  // key record found (owned)
  int keyset_base;
  int reserved;
  int key_flg;  // record type of the key records, 230 to 235
  int scd_id;   // secondary index searched; 0 the primary key
  KEVR_ITM* inpkey_list;
  KEVR_ITM* outkey_list;
};

struct KEVR_ITM_CALRNG {  // 482
  int calid;
  int keyset;     // owning keyset of a cal_shift record; -1 in cal_avail
  int shift_key;
  int begind, endind;
  char calcd[6];
  char freqcd[2];
  KEVR_CAL* cal;     // the root's (cal_avail) or a private copy (cal_shift, owned)
  KEVR_CAL* mthcal;  // cal_shift only
  KEVR_ITM* fyr_list;
  KEVR_ITM* cal_list;
  // Currency-code items of the money items on this calendar (lists: one
  // entry per keyset) and the exchange-rate series that translate them, all
  // owned by the record (kevr_itm_currency.cpp).
  KEVR_ITM* curcd;     // "CURCD" / "CURCDQ": fiscal items
  KEVR_ITM* curcdm;    // "CURCDM": monthly market items
  KEVR_ITM* curcddvm;  // "CURCDDVM": monthly dividend items
  KEVR_TIMESERIES* exratd_ts;    // balance-sheet items, from exr_itm1
  KEVR_TIMESERIES* exrat12m_ts;  // income-statement and cash-flow items, from exr_itm4
  KEVR_TIMESERIES* exrat1m_ts;   // monthly market items, from exr_itm3
  KEVR_TIMESERIES* exratdvm_ts;  // monthly dividend items, from exr_itm2
};

// The handle's database set.
struct KEVR_ITM_SET {
  int kevrnum;  // -1 before a successful open
  int settype;
  int setid;
  int wanted;
  char set_name[24];
  char dbpath[256];
  char altinitdir[256];
  char altinitfile[256];
  char* mode;
  KEVR_ROOT_INFO root_info;
  void* db_struct;  // KEVR_STK_STRUCT, KEVR_IND_STRUCT, KEVR_ZMB or KEVR_TRS; owned
  void* reserved_ptr[2];
};

// A node of the keyset list of kevr_ref_avail_keyset (owned by the caller).
struct KEVR_KEYSET_LIST {
  int keyset;
  int keyset_end;
  KEVR_KEYSET_LIST* next;
};

// ---- Handle, items and groups -----------------------------------------------------------
int kevr_itm_init_hndl(KEVR_ITM_HNDL** h);
int kevr_itm_init_itm(KEVR_ITM** itm);
int kevr_itm_init_grp(KEVR_ITM_HNDL* h);
int kevr_itm_init_availitm(KEVR_ITM_HNDL* h);
int kevr_itm_set_hndl_daterng(KEVR_ITM_HNDL* h);
int kevr_itm_free_keyset_elem(KEVR_ITM* elem);
int kevr_itm_clear_itm(KEVR_ITM* itm, int flag);
// Releases one item record with everything it owns (the object its binding
// made for it, its work object, derived sources and parameters); an object it
// presents from the set structure, its structure or another item is not its
// own. A null item gives 0.
int kevr_itm_free_itm(KEVR_ITM** itm);
// Releases the object an item's binding made for it (nothing when obj is not
// its own); obj, and src_obj when it was the same, become null. 0 or -1.
int kevr_itm_release_own_obj(KEVR_ITM* itm);
// Releases every record of a chain linked by `next`; the head becomes null.
int kevr_itm_free_itmlist(KEVR_ITM** head);

// ---- Reference lookups (kevr_ref_itmmod_lookup is the reference's own, roots/kevr_ref.h) ----
int kevr_ref_itmtype_lookup(KEVR_CA_REF* ca_ref, const char* itm_name, char* itm_type);
int kevr_ref_keyset_lookup(KEVR_ARRAY* wanted, KEVR_CA_REF* ca_ref, KEVR_KEYSET** row);
int kevr_ref_mod_id_lookup(KEVR_CA_REF* ca_ref, int modid, KEVR_CA_MOD_ID** row);
int kevr_ref_objtype_lookup(KEVR_CA_REF* ca_ref, int objid, int* objtype);
int kevr_ref_struct_mbr_alt_lookup(KEVR_CA_REF* ca_ref, const char* itm_name, KEVR_STRUCT_MBR** row);
int kevr_ref_avail_keyset(KEVR_CA_REF* ca_ref, const char* itm_name, KEVR_KEYSET_LIST** list, int want_list);
// Releases a list made by kevr_ref_avail_keyset; the head becomes null.
void kevr_ref_free_keyset_list(KEVR_KEYSET_LIST** list);

// ---- Generic set dispatch and the handle's set ----------------------------------------
int kevr_set_init_struct(int settype, void* db_struct);
int kevr_set_open_noinit(int settype, const char* path, int setid, void** db_struct, int wanted, const char* mode,
                         int flag);
int kevr_set_close(int settype, int kevrnum, int setid, void** db_struct);
// The other operations (kevr_set_ops.cpp): a set-structure table of
// KEVR_SET_TABLE_SIZE entries in, the forwarded routine's result out (-1
// reported). Entry 0 is a calendar slot (KEVR_CONFIG_CAL) of the root, which
// kevr_set_read replaces with the slot it read; kevr_set_open with set type 0
// opens the root and stores its table of calendar slots there. The key of
// kevr_set_read is an int (a calendar id for set type 0); params are the
// subset parameters of the set type. kevr_set_subset_parload is declared in
// subsets/kevr_subset.h.
int kevr_set_open(int settype, const char* path, int setid, void** db_struct, int wanted, const char* mode, int flag);
int kevr_set_read(int settype, int kevrnum, int setid, void* key, int keymode, void** db_struct, int wanted);
int kevr_set_read_subset(int settype, int kevrnum, int setid, void* key, int keymode, void** db_struct, int wanted,
                         void* params);
int kevr_set_null(int settype, void** db_struct);
int kevr_set_clear(int settype, void** db_struct, int clearflag);
int kevr_set_insert(int settype, int kevrnum, int setid, int key, void** db_struct, int flag);
int kevr_set_update(int settype, int kevrnum, int setid, int key, void** db_struct, int flag);
int kevr_set_delete(int settype, int kevrnum, int setid, int key, void** db_struct);
// db_struct is the set structure itself here; *index receives the row's index.
int kevr_set_data_itm_lookup(KEVR_CA_REF* ref, int settype, const char* item, int keyset, void* db_struct,
                             int* index);
int kevr_itm_init_set(KEVR_ITM_SET** s, int setid, int settype, const char* set_name);
int kevr_itm_clear_set(KEVR_ITM_SET* s, int clearflag);
int kevr_itm_free_set(KEVR_ITM_SET** s, int freeflag);

// ---- Creating a handle ----------------------------------------------------------------
int kevr_itm_init(KEVR_ITM_HNDL** h, const char* dbpath, int app_id, const char* app_name);
int kevr_itm_init_ref(KEVR_ITM_HNDL* h, const char* dbpath, int app_id);
int kevr_itm_load_set(KEVR_ITM_HNDL* h, const char* dbpath, const char* mode);
// Checks every key item of the reference: its value (the item's width from
// its offset) must lie inside the key record of its element's record type
// (230 to 235). 0, or -1 after a report.
int kevr_itm_check_keys(KEVR_CA_REF* ca_ref);

// ---- Item indexes ----------------------------------------------------------------------
int kevr_itm_cmp_idx_nk(const void* a, const void* b);
int kevr_itm_cmp_idx_nkg(const void* a, const void* b);
int kevr_itm_cmp_idx_enk(const void* a, const void* b);
int kevr_itm_load_itm_idx(KEVR_ITM_HNDL* h);
int kevr_itm_load_itm_cls_idx(KEVR_ITM_HNDL* h);
int kevr_itm_load_alt_itm_idx(KEVR_ITM_HNDL* h, int which);
int kevr_itm_free_itm_idx(KEVR_ITM_HNDL* h);
int kevr_itm_free_itm_cls_idx(KEVR_ITM_HNDL* h);
int kevr_itm_free_grp_itm_idx(KEVR_ITM_GRP* grp);
int kevr_itm_free_alt_itm_idx(KEVR_ITM_HNDL* h, int which);
int kevr_itm_load_grp_itm_idx(KEVR_ITM_GRP* grp, KEVR_ITM* entry);
int kevr_itm_find(KEVR_ITM_HNDL* h, const char* itm_name, int keyset, KEVR_ITM** found);
int kevr_itm_find_grp_itm(KEVR_ITM_GRP* grp, const char* itm_name, int keyset, KEVR_ITM** found);

// ---- Binding -------------------------------------------------------------------------
int kevr_itm_bind_itm(KEVR_ITM_HNDL* h, KEVR_ITM* itm);
int kevr_itm_bind_row(KEVR_ITM* itm, const void* data);
int kevr_itm_bind_detailitm(KEVR_ITM_HNDL* h, const char* ent_class, int keyset);

// ---- Handle calendars (clearing and release) -------------------------------------------
int kevr_itm_clear_cal(KEVR_ITM_HNDL* h, int flag);
int kevr_itm_free_cal(KEVR_ARRAY** cal_arr);

// ---- Clearing and release ------------------------------------------------------------
int kevr_itm_clear(KEVR_ITM_HNDL* h, int flag);
int kevr_itm_clear_itmlist(KEVR_ITM_HNDL* h, int flag);
int kevr_itm_close(KEVR_ITM_HNDL** h);
int kevr_itm_free_all(KEVR_ITM_HNDL** h);
int kevr_itm_free_grp(KEVR_ITM_HNDL* h);
int kevr_itm_free_key(KEVR_ARRAY** key_lvl_arr);
