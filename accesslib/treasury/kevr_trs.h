// Treasury sets: the in-memory form of one treasury issue (KEVR_TRS) spread
// over the seven modules of a treasury set (set type 5), the item modules of
// its yield, quote and index series, the root-wide global series every issue
// shares (kevr_trs_global.bin), opening and reading issues by TREASNO, by
// position or through the secondary indexes 20 and 21, the write side, the
// administration of treasury sets, and the lookups that bind the reference
// data items of a treasury database to the structure's objects.
//
// The structure owns its object lists (copies of the root's module templates,
// built by kevr_allocmod), the pointer tables of its item modules and its
// global record; it owns neither the root, nor the reference, nor the
// calendars its series point at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../objects/kevr_objects.h"
#include "../records/kevr_rec_trs.h"

struct KEVR_DATA_ITM;
struct KEVR_CA_ITM_MOD;

// ---- Modules of a treasury set --------------------------------------------------------
#define TRS_DESCRIP 0x1
#define TRS_YIELD_DLY 0x2
#define TRS_QUOTE_DLY 0x4
#define TRS_INDEX_DLY 0x8
#define TRS_YIELD_MTH 0x10
#define TRS_QUOTE_MTH 0x20
#define TRS_INDEX_MTH 0x40
#define TRS_ALL_MODULES 0x7f

inline constexpr int KEVR_TRS_SETTYPE = 5;
inline constexpr int KEVR_TRS_NUM_ITEM_MODS = 6;

// Module ids by which the reference data items name the parts of a structure.
inline constexpr int KEVR_TRS_MODID_DESCRIP = 6001;
inline constexpr int KEVR_TRS_MODID_GLOBAL = 6002;
inline constexpr int KEVR_TRS_MODID_YIELD_DLY = 6010;
inline constexpr int KEVR_TRS_MODID_QUOTE_DLY = 6020;
inline constexpr int KEVR_TRS_MODID_INDEX_DLY = 6030;
inline constexpr int KEVR_TRS_MODID_YIELD_MTH = 6040;
inline constexpr int KEVR_TRS_MODID_QUOTE_MTH = 6050;
inline constexpr int KEVR_TRS_MODID_INDEX_MTH = 6060;

// Object ids of the data items: the descriptor's five objects, and the four
// kinds of series of an item module or of the global record (a data-code
// series answers to two ids).
inline constexpr int KEVR_TRS_OBJ_MASTER = 3000;
inline constexpr int KEVR_TRS_OBJ_ISSUE = 3001;
inline constexpr int KEVR_TRS_OBJ_INDEX = 3002;
inline constexpr int KEVR_TRS_OBJ_PAYMENT = 3003;
inline constexpr int KEVR_TRS_OBJ_DESCRIP5 = 3004;
inline constexpr int KEVR_TRS_OBJ_DOUBLE = 3005;
inline constexpr int KEVR_TRS_OBJ_INT = 3006;
inline constexpr int KEVR_TRS_OBJ_DC = 3007;
inline constexpr int KEVR_TRS_OBJ_TEXT = 3008;
inline constexpr int KEVR_TRS_OBJ_DC_ALT = 2038;

// Element types of the four kinds of series.
inline constexpr int KEVR_TRS_ELEM_DOUBLE = KEVR_ELEM_DOUBLE;  // 4
inline constexpr int KEVR_TRS_ELEM_INT = KEVR_ELEM_INT;        // 2
inline constexpr int KEVR_TRS_ELEM_TEXT = 555;                 // KEVR_TRS_TEXTITEM
inline constexpr int KEVR_TRS_ELEM_DC = KEVR_ELEM_CHAR;        // 6

// Secondary indexes of a treasury root: 16-byte texts leading to a TREASNO.
inline constexpr int KEVR_TRS_SCD_FIRST = 20;
inline constexpr int KEVR_TRS_SCD_SECOND = 21;
// A secondary key record of a treasury set: the text and the TREASNO.
inline constexpr int KEVR_TRS_SCD_KEY_SIZE = 20;

inline constexpr const char* KEVR_TRS_GLOBAL_FILE = "kevr_trs_global.bin";

// ---- The treasury set structure ----------------------------------------------------------

// One item module: time series only, in list order ndouble doubles, nint
// integers, ndc data codes and ntext text items, their counts from the
// module's row of the reference's item-module table. Each kind keeps its
// series and their element storage side by side ("double" and "int" being
// keywords, those two storage tables are named doubleitem and intitem).
struct KEVR_TRS_ITEM_MOD {
  int key;    // TREASNO held; -2 none (after allocation, clear and free), 0 after null
  int modid;  // the set member's module id; -1 after null and after free
  KEVR_OBJ_ELEM* list;
  int ndouble, nint, ndc, ntext;
  KEVR_TIMESERIES** double_ts;
  double** doubleitem;
  KEVR_TIMESERIES** int_ts;
  int32_t** intitem;
  KEVR_TIMESERIES** textitem_ts;
  KEVR_TRS_TEXTITEM** textitem;
  KEVR_TIMESERIES** dc_ts;
  char** dc;
};
static_assert(std::is_standard_layout_v<KEVR_TRS_ITEM_MOD>);

// The series every issue of a root shares, loaded from kevr_trs_global.bin.
// A read of an issue's descriptor limits their ranges to the issue's dates.
struct KEVR_TRS_GLOBAL {
  int loaded;  // 1 after a complete load of the global file
  int ndouble, nint, ndc, ntext;
  KEVR_TIMESERIES** double_ts;
  double** doubleitem;
  KEVR_TIMESERIES** int_ts;
  int32_t** intitem;
  KEVR_TIMESERIES** textitem_ts;
  KEVR_TRS_TEXTITEM** textitem;
  KEVR_TIMESERIES** dc_ts;
  char** dcitem;
};
static_assert(std::is_standard_layout_v<KEVR_TRS_GLOBAL>);

// The descriptor module of an issue: in list order its master, issue and
// index rows and its payment array. The fifth object is never bound from a
// module (the descriptor's list has four objects); the routines that empty or
// look up the descriptor treat it as an array when a caller has set it.
struct KEVR_TRS_DESCRIP {
  int key;  // TREASNO held; -2 none
  KEVR_OBJ_ELEM* list;
  KEVR_ROW* master;
  KEVR_ROW* issue;
  KEVR_ROW* index;
  KEVR_ARRAY* payment;
  KEVR_ARRAY* extra;
  KEVR_TRS_MASTER* master_rec;
  KEVR_TRS_ISSUE* issue_rec;
  KEVR_TRS_INDEX* index_rec;
  KEVR_TRS_PAYMENT* payment_rec;  // the rows of `payment`
};
static_assert(std::is_standard_layout_v<KEVR_TRS_DESCRIP>);

struct KEVR_TRS {
  int key;        // TREASNO of the issue held; -2 none, 0 after clearing the descriptor
  int setcode;    // type code of the set whose modules are allocated; 0 while none is
  int allocated;  // bits of the modules whose objects are allocated
  int loaded;     // the wanted mask of the last successful read
  KEVR_CA_REF* ca_ref;       // the root's reference, set at open
  KEVR_TRS_GLOBAL* global;   // allocated at the first open and kept
  KEVR_TRS_DESCRIP descrip;
  KEVR_TRS_ITEM_MOD yield_dly, quote_dly, index_dly, yield_mth, quote_mth, index_mth;
};
static_assert(std::is_standard_layout_v<KEVR_TRS>);

// ---- Structure -----------------------------------------------------------------------------
// 0 or -1 unless stated; kevrnum is a root number (0..49), setid a set id of the root.
int kevr_trs_init(KEVR_TRS* trs);
int kevr_trs_init_struct(KEVR_TRS* trs);
int kevr_trs_init_item_mod(KEVR_TRS_ITEM_MOD* mod);
int kevr_trs_alloc(int kevrnum, int setid, KEVR_TRS* trs, int wanted);
int kevr_trs_alloc_item_mod(KEVR_TRS* trs, int kevrnum, int modnum, int modid, KEVR_TRS_ITEM_MOD* mod);
int kevr_trs_null(KEVR_TRS* trs);
int kevr_trs_null_item_mod(KEVR_TRS_ITEM_MOD* mod);
int kevr_trs_clear(KEVR_TRS* trs, int clearflag);
int kevr_trs_clear_item_mod(KEVR_TRS_ITEM_MOD* mod, int clearflag);
int kevr_trs_free(int kevrnum, int setid, KEVR_TRS* trs);
int kevr_trs_free_item_mod(int kevrnum, int modnum, KEVR_TRS_ITEM_MOD* mod);
// Frees the objects without the root's templates (the root may be gone); flag
// 1 releases element storage only, 0 the objects as well.
int kevr_trs_free_trs(KEVR_TRS* trs, int flag);
int kevr_trs_free_trs_item_mod(KEVR_TRS_ITEM_MOD* mod);
int kevr_trs_close(int kevrnum, int setid, KEVR_TRS* trs);
int kevr_trs_copy(KEVR_TRS* dst, KEVR_TRS* src, int flags);

// ---- Opening and reading -----------------------------------------------------------------
// The root number, or -1.
int kevr_trs_open(const char* path, int setid, KEVR_TRS* trs, int wanted, const char* mode, int bufmult);
int kevr_trs_open_noinit(const char* path, int setid, KEVR_TRS* trs, int wanted, const char* mode, int bufmult);
// 0 read; -2 key absent; -3 key without data in the set; -4 no key at that
// position (keyflag one of the KEVR_KEY_* codes); -1 error.
int kevr_trs_read(int kevrnum, int setid, int* key, int keyflag, KEVR_TRS* trs, int wanted);
// keytype 0: key is the TREASNO (int); 20 or 21: key is a 20-byte secondary
// key record, read through that index and written back as found.
int kevr_trs_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_TRS* trs, int wanted);

// ---- Global file -------------------------------------------------------------------------
// dir is the root directory text ending in '/'.
int kevr_trs_load_global(int kevrnum, const char* dir, KEVR_TRS_GLOBAL* global);
int kevr_trs_save_global(const char* dir, KEVR_TRS_GLOBAL* global, int rootmode);
int kevr_trs_read_global(int kevrnum, KEVR_TRS* trs);

// ---- Write side ---------------------------------------------------------------------------
// The treasury set kind (roots/kevr_setkind.h).
struct KEVR_SET_KIND;
extern const KEVR_SET_KIND kevr_trs_kind;

// 0 inserted; 2 the set has the key already; -1.
int kevr_trs_insert(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted);
// 0; -2 key absent; -3 key without data in the set; -1.
int kevr_trs_update(int kevrnum, int setid, int key, KEVR_TRS* trs, int wanted);
int kevr_trs_delete(int kevrnum, int setid, int key);
// 1 the list holds data, 0 it holds none, -1 an object of another kind.
int kevr_trs_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);

// ---- Set administration -------------------------------------------------------------------
// 0 set made in an existing root, 1 root and set made, 2 the set exists, -1.
int kevr_trs_newset(const char* path, int setid, int mask);
int kevr_trs_add_toset(const char* path, int setid, int mask);
int kevr_trs_del_fromset(const char* path, int setid, int mask);
int kevr_trs_delset(const char* path, int setid);
int kevr_trs_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out);

// ---- Data items ---------------------------------------------------------------------------
// Object lookups answer 0 (found, *object set), -7 (the structure holds no
// such object: module not allocated, table empty or item number beyond it),
// -2 (module id not of a treasury set; the construction only) or -1 after a
// report.
int kevr_trs_data_itm_lookup(const char* name, int keyset, KEVR_TRS* trs, int* index);
int kevr_trs_pointer_construction(KEVR_TRS* trs, KEVR_DATA_ITM* row);
int kevr_trs_descrip_lookup(KEVR_TRS_DESCRIP* descrip, int objid, int itmnum, void** object);
int kevr_trs_item_mod_lookup(KEVR_TRS_ITEM_MOD* mod, int objid, int itmnum, void** object);
int kevr_trs_global_lookup(KEVR_TRS_GLOBAL* global, int objid, int itmnum, void** object);
int kevr_trs_ca_itm_mod_lookup(KEVR_TRS* trs, int modid, KEVR_CA_ITM_MOD** row);
int kevr_trs_itm_info_lookup(const char* name, int keyset, KEVR_TRS* trs, int* index);
