// Fundamentals (QTN) sets: the in-memory structure of one company of a QTN
// set and its module bits; building, emptying, copying and releasing it;
// opening, reading (by GVKEY, by position and through the secondary indexes)
// and closing a set; the write side; fiscal ranges and translations; used
// links from link histories and their splitting; date-range deletion;
// overlays of one company onto another; and the item-name lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../objects/kevr_objects.h"
#include "../records/kevr_rec_qtn.h"

// ---- Module bits of a QTN set ------------------------------------------------------
#define QTN_HEAD 0x1
#define QTN_APERDES 0x2
#define QTN_QPERDES 0x4
#define QTN_IAITEMS 0x8
#define QTN_IAFTNTS 0x10
#define QTN_IQITEMS 0x20
#define QTN_IQFTNTS 0x40
#define QTN_BANKANN 0x80
#define QTN_BANKQTR 0x100
#define QTN_OPSEGS 0x200
#define QTN_INDFUND 0x400
#define QTN_PDES 0x800
#define QTN_INDSEGS 0x1000
#define QTN_GEOSEGS 0x2000
#define QTN_SIC 0x4000
#define QTN_ALL_MODULES 0x7fff

// Set type of a QTN set, and the set id the security-price engine reads.
#define KEVR_SETTYPE_QTN 2
#define KEVR_QTN_SETID 200

// Secondary indexes of a QTN root: the key type of kevr_qtn_read_key.
#define KEVR_QTN_SCD_PERMCO 1
#define KEVR_QTN_SCD_DNUM 4
#define KEVR_QTN_SCD_CNUMCIC 5
#define KEVR_QTN_SCD_SMBL 6
#define KEVR_QTN_SCD_CUSSIC 7
#define KEVR_QTN_SCD_PERMNO 8
#define KEVR_QTN_SCD_IPERM 9
#define KEVR_QTN_SCD_ICOMP 10

// Record types of the QTN records.
#define KEVR_QTN_HEADER_NUM 100
#define KEVR_QTN_NAME_NUM 101
#define KEVR_QTN_PERDES_NUM 102
#define KEVR_QTN_SEGIDS_NUM 103
#define KEVR_QTN_SEGITEMS_NUM 104
#define KEVR_QTN_FTNT_NUM 105
#define KEVR_QTN_LINK_NUM 106
#define KEVR_QTN_GEOSEG_NUM 107
#define KEVR_QTN_SIC_NUM 108
#define KEVR_QTN_FUNDPER_NUM 109
#define KEVR_QTN_SEGCUR_NUM 110
#define KEVR_QTN_SEGSRC_NUM 111
#define KEVR_QTN_SEGPROD_NUM 112
#define KEVR_QTN_SEGCUST_NUM 113
#define KEVR_QTN_SEGDTL_NUM 114
#define KEVR_QTN_SEGITM_NUM 115
#define KEVR_QTN_SEGNAICS_NUM 116
#define KEVR_QTN_SEGGEO_NUM 117
#define KEVR_QTN_CSS_NUM 118
#define KEVR_QTN_LINKUSED_NUM 119

// Object ids of the two runs of a bank module's list.
#define KEVR_QTN_BAITEMS_ID 33
#define KEVR_QTN_BQITEMS_ID 34
#define KEVR_QTN_BAFTNTS_ID 37
#define KEVR_QTN_BQFTNTS_ID 38

// Fixed slot counts of the industry modules.
#define KEVR_QTN_INDSEGS_NUM 100
#define KEVR_QTN_INDFUND_NUM 25

// The float that marks a QTN float value as not available.
inline constexpr float qtn_miss_na = 0.0001f;

// Roots whose version text sorts below this one store no gics and cpspin
// series in their QTN_PDES module.
#define KEVR_QTN_GICS_VERSION "245"

// One company of a QTN set, owned by the caller. Each module's fields are set
// exactly while its bit is in `loaded`; a data pointer is the element storage
// of the object of the same name. Everything it points to is built by
// kevr_qtn_alloc and released by kevr_qtn_free or kevr_qtn_free_qtn.
struct KEVR_QTN {
  // QTN_HEAD
  KEVR_OBJ_ELEM* head_list;
  KEVR_ROW* header_row;
  KEVR_ARRAY* names_arr;
  KEVR_ARRAY* link_arr;
  KEVR_QTN_HEADER* header;
  KEVR_QTN_NAME* names;
  KEVR_QTN_LINK* link;
  KEVR_ARRAY* linkused_arr;  // work arrays of used links (type 119)
  KEVR_QTN_LINKUSED* linkused;
  KEVR_ARRAY* linkused_ann_arr;
  KEVR_QTN_LINKUSED* linkused_ann;
  KEVR_ARRAY* linkused_qtr_arr;
  KEVR_QTN_LINKUSED* linkused_qtr;
  int32_t head_key;
  int32_t head_reserved;
  // QTN_PDES
  KEVR_OBJ_ELEM* pdes_list;
  KEVR_TIMESERIES *prch_ts, *prcl_ts, *prcc_ts, *div_ts, *ern_ts, *shstrd_ts, *divrte_ts, *rawadj_ts,
      *cumadj_ts, *bkv_ts, *cheqvm_ts, *cshoq_ts, *navm_ts, *oeps12_ts, *epsh12_ts, *csfsm_ts;
  KEVR_TIMESERIES* gics_ts;    // null in roots without it
  KEVR_TIMESERIES* cpspin_ts;  // null in roots without it
  KEVR_TIMESERIES *div_ftnt_ts, *rawadj_ftnt_ts, *comsta_ftnt_ts, *isa_ftnt_ts;
  float *prch, *prcl, *prcc, *div, *ern, *shstrd, *divrte, *rawadj, *cumadj, *bkv, *cheqvm, *cshoq, *navm,
      *oeps12, *epsh12, *csfsm;
  int32_t* gics;
  KEVR_QTN_CSS* cpspin;
  KEVR_QTN_FTNT *div_ftnt, *rawadj_ftnt, *comsta_ftnt, *isa_ftnt;
  int32_t pdes_key;
  int32_t pdes_reserved;
  // QTN_INDSEGS
  KEVR_OBJ_ELEM* indsegs_list;
  KEVR_ARRAY** segids_arr;
  KEVR_TIMESERIES** segdata_ts;
  KEVR_QTN_SEGIDS** segids;
  KEVR_QTN_SEGITEMS** segdata;
  int32_t indsegs_num;
  int32_t indsegs_key;
  // QTN_OPSEGS
  KEVR_OBJ_ELEM* opsegs_list;
  KEVR_ARRAY *segcur_arr, *segsrc_arr, *segprod_arr, *segcust_arr, *segdtl_arr, *segitm_arr, *segnaics_arr,
      *seggeo_arr;
  KEVR_QTN_SEGCUR* segcur;
  KEVR_QTN_SEGSRC* segsrc;
  KEVR_QTN_SEGPROD* segprod;
  KEVR_QTN_SEGCUST* segcust;
  KEVR_QTN_SEGDTL* segdtl;
  KEVR_QTN_SEGITM* segitm;
  KEVR_QTN_SEGNAICS* segnaics;
  KEVR_QTN_SEGGEO* seggeo;
  int32_t opsegs_key;
  int32_t opsegs_reserved;
  // QTN_INDFUND
  KEVR_OBJ_ELEM* indfund_list;
  KEVR_TIMESERIES* faperdes_ts;
  KEVR_TIMESERIES* fqperdes_ts;
  KEVR_TIMESERIES** faitems_ts;
  KEVR_TIMESERIES** fqitems_ts;
  KEVR_QTN_FUNDPER* faperdes;
  KEVR_QTN_FUNDPER* fqperdes;
  float** faitems;
  float** fqitems;
  int32_t faitems_num;
  int32_t fqitems_num;
  int32_t indfund_key;
  int32_t indfund_reserved;
  // QTN_BANKANN
  KEVR_OBJ_ELEM* bankann_list;
  KEVR_TIMESERIES** baitems_ts;
  KEVR_TIMESERIES** baftnts_ts;
  float** baitems;
  KEVR_QTN_FTNT** baftnts;
  int32_t baitems_num;
  int32_t baftnts_num;
  int32_t bankann_key;
  int32_t bankann_reserved;
  // QTN_BANKQTR
  KEVR_OBJ_ELEM* bankqtr_list;
  KEVR_TIMESERIES** bqitems_ts;
  KEVR_TIMESERIES** bqftnts_ts;
  float** bqitems;
  KEVR_QTN_FTNT** bqftnts;
  int32_t bqitems_num;
  int32_t bqftnts_num;
  int32_t bankqtr_key;
  int32_t bankqtr_reserved;
  // QTN_APERDES .. QTN_SIC
  KEVR_OBJ_ELEM *aperdes_list, *qperdes_list, *iaitems_list, *iaftnts_list, *iqitems_list, *iqftnts_list,
      *geosegs_list, *sic_list;
  KEVR_TIMESERIES* aperdes_ts;
  KEVR_TIMESERIES* qperdes_ts;
  KEVR_TIMESERIES** iaitems_ts;
  KEVR_TIMESERIES** iaftnts_ts;
  KEVR_TIMESERIES** iqitems_ts;
  KEVR_TIMESERIES** iqftnts_ts;
  KEVR_TIMESERIES* geoseg_ts;
  KEVR_ROW* sic_row;
  KEVR_QTN_PERDES* aperdes;
  KEVR_QTN_PERDES* qperdes;
  float** iaitems;
  KEVR_QTN_FTNT** iaftnts;
  float** iqitems;
  KEVR_QTN_FTNT** iqftnts;
  KEVR_QTN_GEOSEG* geoseg;
  KEVR_QTN_SIC* sic;
  int32_t iaitems_num;
  int32_t iaftnts_num;
  int32_t iqitems_num;
  int32_t iqftnts_num;
  // Binding
  int32_t settype;  // set-type number of the set allocated for; 0 = not bound
  int32_t loaded;   // loaded-module mask
  int32_t reserved;
  int32_t gvkey;    // company of the data held; -2 = none
};
static_assert(std::is_standard_layout_v<KEVR_QTN>);

// ---- Structure: init, alloc, empty, clear, copy, free --------------------------------
int kevr_qtn_init(KEVR_QTN* qtn);
int kevr_qtn_alloc(int kevrnum, int setid, KEVR_QTN* qtn, int wanted);
int kevr_qtn_null(KEVR_QTN* qtn);
int kevr_qtn_clear(KEVR_QTN* qtn, int clearflag);
int kevr_qtn_copy(KEVR_QTN* target, KEVR_QTN* source, int wanted);
int kevr_qtn_free(int kevrnum, int setid, KEVR_QTN* qtn);
int kevr_qtn_free_qtn(KEVR_QTN* qtn, int flag);
// The structure's object list of a module bit; null for a bit outside the fifteen.
KEVR_OBJ_ELEM** kevr_qtn_list_of(KEVR_QTN* qtn, int bit);

// ---- Opening, reading, closing ----------------------------------------------------------
int kevr_qtn_open(const char* dir, int setid, KEVR_QTN* qtn, int wanted, const char* mode, int bufmult);
int kevr_qtn_read(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted);
int kevr_qtn_read_permco(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted);
int kevr_qtn_read_dnum(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted);
// Texts: a first key of at most 15 characters (room for 16 bytes) and a
// second of at most 3 (room for 4); longer keys are refused.
int kevr_qtn_read_cnumcic(int kevrnum, int setid, char* key1, char* key2, int keyflag, KEVR_QTN* qtn,
                          int wanted);
int kevr_qtn_read_smbl(int kevrnum, int setid, char* key, int keyflag, KEVR_QTN* qtn, int wanted);
int kevr_qtn_read_cussic(int kevrnum, int setid, char* key1, char* key2, int* key3, int keyflag, KEVR_QTN* qtn,
                         int wanted);
int kevr_qtn_read_permno(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted);
int kevr_qtn_read_iperm(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted);
int kevr_qtn_read_icomp(int kevrnum, int setid, int* key, int keyflag, KEVR_QTN* qtn, int wanted);
// key: a GVKEY (key type 0) or a whole key record of that secondary index.
int kevr_qtn_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_QTN* qtn, int wanted);
int kevr_qtn_close(int kevrnum, int setid, KEVR_QTN* qtn);
// Every company linked to a PERMNO (keytype 8) or PERMCO (keytype 1) composed
// into qtn, each stretch of time holding the company whose link is used for
// it; tmpqtn is a work structure of the same set. keyflag 0 reads *key, the
// positional codes a key of the index (*key receives it). 0, -2 or -4 from
// the positioning, another result of the first read by key, or -1 after a
// report.
int kevr_qtn_read_all(int kevrnum, int setid, int* key, int keytype, int keyflag, KEVR_QTN* qtn, KEVR_QTN* tmpqtn,
                      int wanted, int overlapflag, KEVR_CAL* cal);

// ---- Write side ------------------------------------------------------------------------------
// The fundamentals set kind (roots/kevr_setkind.h).
struct KEVR_SET_KIND;
extern const KEVR_SET_KIND kevr_qtn_kind;

int kevr_qtn_newset(const char* dir, int setid, int wanted);
int kevr_qtn_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out);
int kevr_qtn_insert(int kevrnum, int setid, int key, KEVR_QTN* qtn, int wanted);
int kevr_qtn_update(int kevrnum, int setid, int key, KEVR_QTN* qtn, int wanted);
int kevr_qtn_delete(int kevrnum, int setid, int key);
int kevr_qtn_delset(const char* dir, int setid);
int kevr_qtn_add_toset(const char* dir, int setid, int wanted);
int kevr_qtn_del_fromset(const char* dir, int setid, int wanted);
// 1 when the list holds data, 0 when it holds none, -1 for an unknown kind.
int kevr_qtn_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);

// ---- Fiscal ranges and translations --------------------------------------------------------
int kevr_qtn_fyrng(KEVR_TIMESERIES* perdes_ts, int i, int* fbeg, int* fend);
int kevr_qtn_fycal(KEVR_TIMESERIES* perdes_ts, KEVR_CAL* fiscal_cal);
int kevr_qtn_fqtr2calqtr(int fyr, int fyear, int fqtr, int* calyear, int* calqtr);
int kevr_qtn_trans_qtrprc(KEVR_TIMESERIES** items, KEVR_TIMESERIES* qperdes_ts, KEVR_TIMESERIES* target,
                          KEVR_TIMESERIES* monthdt, int fyflag);
int kevr_qtn_trans_seg2ts(KEVR_ARRAY* segitm_arr, KEVR_TIMESERIES* ts, const char* text, int number,
                          int field_offset, int field_length, int dirflag);

// ---- Used links ------------------------------------------------------------------------------
int kevr_qtn_link2linkused(KEVR_QTN* qtn, KEVR_ARRAY* linkused);
int kevr_qtn_linkused2linkused(KEVR_CAL* moncal, KEVR_TIMESERIES* perdes_ts, KEVR_ARRAY* src, KEVR_ARRAY* dst);
int kevr_qtn_linkused_sort(KEVR_ARRAY* src, KEVR_ARRAY* dst, int mode);
int kevr_qtn_perdes_link2linkused(KEVR_CAL* moncal, KEVR_QTN* qtn, KEVR_TIMESERIES* perdes_ts,
                                  KEVR_ARRAY* link_arr, KEVR_ARRAY* dst);
int kevr_qtn_linkused_copy(KEVR_ARRAY* src, KEVR_ARRAY* dst);
int kevr_qtn_linkused_splitnflag(KEVR_ARRAY* src, KEVR_ARRAY* dst, const int* key, int keytype, int overlapflag,
                                 int mode);

// ---- Date-range deletion -----------------------------------------------------------------
// Spans exclude both bounds: what lies strictly between beg and end goes.
int kevr_qtn_delrng_ts(KEVR_TIMESERIES* ts, KEVR_CAL* cal, int beg, int end);
int kevr_qtn_delrng_names(KEVR_ARRAY* names_arr, int beg, int end, int names_flag);
int kevr_qtn_delrng_link(KEVR_ARRAY* link_arr, int beg, int end, int link_flag);
int kevr_qtn_delrng_segarr(KEVR_ARRAY* seg_arr, int beg, int end, int year_offset, int fyr_offset,
                           int alt_year_offset, int cal_flag);
int kevr_qtn_delrng_seg_all(KEVR_QTN* qtn, int beg, int end, int cal_flag);
int kevr_qtn_delrng_segitm(KEVR_ARRAY* segitm_arr, int beg, int end);
int kevr_qtn_delrng_all(KEVR_QTN* qtn, int beg, int end, int abeg, int aend, int qbeg, int qend, int names_flag,
                        int link_flag);
// pdes: the QTN_PDES group of a structure (its pdes_list field onwards), or null.
int kevr_qtn_delrng_pde(KEVR_QTN* pdes, int beg, int end);

// ---- Overlays --------------------------------------------------------------------------------
// Element initialisers of the gaps an overlay opens: (element, period date).
using KEVR_QTN_INIT_FN = void* (*)(void* elem, int date);
void* kevr_qtn_overlay_init_float(void* elem, int date);
void* kevr_qtn_overlay_init_int(void* elem, int date);
void* kevr_qtn_overlay_init_ftnt(void* elem, int date);
void* kevr_qtn_overlay_init_css(void* elem, int date);
void* kevr_qtn_overlay_init_fundper(void* elem, int date);
void* kevr_qtn_overlay_init_perdes(void* elem, int date);
void* kevr_qtn_overlay_init_geoseg(void* elem, int date);
void* kevr_qtn_overlay_init_isegitem(void* elem, int date);

// Source first, target second; the target's used range becomes the union.
void kevr_qtn_overlay_timeseries(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, KEVR_QTN_INIT_FN init);
KEVR_TIMESERIES* kevr_qtn_overlay_init_ts_rng(KEVR_TIMESERIES* ts, int first, int last, KEVR_QTN_INIT_FN init);
KEVR_ARRAY* kevr_qtn_overlay_init_arr_rng(KEVR_ARRAY* arr, int n, KEVR_QTN_INIT_FN init);
// Null after a report when the target cannot take a row it lacks; the rows
// it did take stay.
KEVR_ARRAY* kevr_qtn_overlay_merge_array(KEVR_ARRAY* target, KEVR_ARRAY* source, KEVR_CMP_FN cmp);
KEVR_ARRAY* kevr_qtn_overlay_array(KEVR_ARRAY* target, KEVR_ARRAY* source);

// Module overlays: target first, source second; each returns the target.
KEVR_QTN* kevr_qtn_overlay_header(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_ann_item(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_qtr_item(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_ann_ftnt(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_qtr_ftnt(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_ann_perdes(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_qtr_perdes(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_bankann(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_bankqtr(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_indfund(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_pde(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_geoseg(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_iseg(KEVR_QTN* target, KEVR_QTN* source);
KEVR_QTN* kevr_qtn_overlay_sic(KEVR_QTN* target, KEVR_QTN* source);
// Null after a report when a segment or link merge fails.
KEVR_QTN* kevr_qtn_overlay_qtn(KEVR_QTN* target, KEVR_QTN* source);

// ---- Item-name lists ---------------------------------------------------------------------------
#define KEVR_QTN_ITEMLIST_SLOTS 27
#define KEVR_QTN_ITEMNAME_NUM 120
#define KEVR_QTN_ITEMNAMES_FILE "kevr_qtn_itemnames.dat"

// One item of an item-name list (144 bytes, zero when no line gives it).
struct KEVR_QTN_ITEMNAME {
  int32_t index;    // item number - 1
  int32_t attr[7];  // fields 3 to 9 of the line
  char text1[10];
  char text2[10];
  char text3[10];
  char longtext[81];
  char pad;
};
static_assert(sizeof(KEVR_QTN_ITEMNAME) == 144);

// The item-name lists of the fundamentals database, one slot per known list.
// The two tables and both blocks they point into belong to the structure's
// owner once kevr_qtn_loaditems has filled them (kevr_qtn_free_items).
struct KEVR_QTN_ITEMLIST {
  KEVR_ARRAY** itemdata_arr;       // 27 slots; null for an empty slot
  KEVR_QTN_ITEMNAME** itemdata;    // 27 slots: the list's first record
  int32_t nslots;                  // 27
};

// One entry of the built-in list table: slot, list id, item count.
struct KEVR_QTN_ITEMLIST_ENTRY {
  int32_t slot;
  int32_t listid;
  int32_t count;
};

int kevr_qtn_loaditems(KEVR_QTN_ITEMLIST* lists);
int kevr_qtn_locate_itemlist(KEVR_QTN_ITEMLIST* lists, int listid);
KEVR_QTN_ITEMNAME* kevr_qtn_locate_itemdata(KEVR_QTN_ITEMLIST* lists, int listid, int itemnum);
int local_itemlist_sort_cmp(const void* a, const void* b);
// Releases what kevr_qtn_loaditems allocated and empties the structure.
void kevr_qtn_free_items(KEVR_QTN_ITEMLIST* lists);
