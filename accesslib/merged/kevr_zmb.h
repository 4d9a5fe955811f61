// Merged (ZMB) sets: the in-memory structure of one ZMB record (a company or
// an index spread over up to 29 modules of a set), its item modules, the
// module bits and ids, the three reference parts loaded from the root's ZMB
// reference files; emptying, allocating from the set's object lists and
// releasing the structure; copy, mapping of stored events into item series
// and the set close; the data-item lookups that bind reference data items to
// the structure's objects; the overlays of one record onto another; and the
// write side (new set, module build, insert, delete, delete set).
//
// The security part is allocated through the reference's item-module table
// (kevr_ref_itmmod_lookup, roots/kevr_ref.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_ref_layout.h"
#include "../kevr_types.h"
#include "../records/kevr_rec_qtn.h"
#include "../records/kevr_rec_zmb.h"
#include "../roots/kevr_ref.h"

// ---- Module bits and module ids -----------------------------------------------
#define ZMB_DESCRIP 0x1
#define ZMB_INFO 0x2
#define ZMB_DES_ANN 0x4
#define ZMB_DES_QTR 0x8
#define ZMB_BAL_ANN 0x10
#define ZMB_IS_ANN 0x20
#define ZMB_CF_ANN 0x40
#define ZMB_PN_ANN 0x80
#define ZMB_OTH_ANN 0x100
#define ZMB_BAL_QTR 0x200
#define ZMB_IS_QTR 0x400
#define ZMB_PN_QTR 0x800
#define ZMB_OTH_QTR 0x1000
#define ZMB_IS_YTD 0x2000
#define ZMB_CF_YTD 0x4000
#define ZMB_PN_YTD 0x8000
#define ZMB_OTH_YTD 0x10000
#define ZMB_ALL_SA 0x20000
#define ZMB_ADSPRATE 0x40000
#define ZMB_AMKT 0x80000
#define ZMB_IMKT 0x100000
#define ZMB_SPIND_MTH 0x200000
#define ZMB_SPIND_DLY 0x400000
#define ZMB_AUDIT 0x800000
#define ZMB_BNK_ANN 0x1000000
#define ZMB_BNK_QTR 0x2000000
#define ZMB_BNK_YTD 0x4000000
#define ZMB_SEC 0x8000000
#define ZMB_OPSEG 0x10000000
#define ZMB_ITEM_MODULES 0x7fffffc    // ZMB_DES_ANN .. ZMB_BNK_YTD
#define ZMB_ALL_MODULES 0x1fffffff

#define ZMB_DESCRIP_ID 5001
#define ZMB_INFO_ID 5002
#define ZMB_DES_ANN_ID 5003
#define ZMB_DES_QTR_ID 5004
#define ZMB_BAL_ANN_ID 5010
#define ZMB_IS_ANN_ID 5011
#define ZMB_CF_ANN_ID 5012
#define ZMB_PN_ANN_ID 5013
#define ZMB_OTH_ANN_ID 5014
#define ZMB_BAL_QTR_ID 5020
#define ZMB_IS_QTR_ID 5021
#define ZMB_PN_QTR_ID 5022
#define ZMB_OTH_QTR_ID 5023
#define ZMB_IS_YTD_ID 5030
#define ZMB_CF_YTD_ID 5031
#define ZMB_PN_YTD_ID 5032
#define ZMB_OTH_YTD_ID 5033
#define ZMB_ALL_SA_ID 5040
#define ZMB_ADSPRATE_ID 5050
#define ZMB_AMKT_ID 5060
#define ZMB_IMKT_ID 5065
#define ZMB_SPIND_MTH_ID 5070
#define ZMB_SPIND_DLY_ID 5075
#define ZMB_AUDIT_ID 5080
#define ZMB_BNK_ANN_ID 5090
#define ZMB_BNK_QTR_ID 5091
#define ZMB_BNK_YTD_ID 5092
#define ZMB_SEC_ID 5100
#define ZMB_OPSEG_ID 5200
// The reference parts carry no module bit; data items address them by these.
#define ZMB_GLOBAL_ID 5500
#define ZMB_XPF_REF_ID 5600

// Set type of a ZMB set.
#define KEVR_SETTYPE_ZMB 4

// Security keysets count from 51: the keyset of a security is its IID
// sequence number + 50.
#define KEVR_ZMB_SEC_KEYSET_BASE 50

// Object ids of the hgic arrays in the information module's object list.
#define KEVR_ZMB_HGIC_OBJID 2012

// Names of the three reference files in a root directory.
extern const char ca_ref_file_name[];
extern const char xpf_ref_file_name[];
extern const char global_file_name[];

// ---- The structure ---------------------------------------------------------------
// Object pointers point at the objects of a part's object list, data pointers
// at those objects' element storage.

struct KEVR_ZMB_DESCRIP {
  int zmbid;
  KEVR_OBJ_ELEM* obj_list;
  KEVR_ROW* master_row;
  KEVR_ROW* company_row;
  KEVR_ROW* idx_index_row;
  KEVR_ROW* spind_row;
  KEVR_ARRAY* seclist_arr;
  KEVR_ARRAY* link_arr;
  KEVR_ARRAY* linkused_arr;
  KEVR_ARRAY* linkrng_arr;
  KEVR_ZMB_MASTER* master;
  KEVR_ZMB_COMPANY* company;
  KEVR_ZMB_IDX_INDEX* idx_index;
  KEVR_ZMB_SPIND* spind;
  KEVR_ZMB_SECURITY* seclist;
  KEVR_ZMB_LINK* link;
  KEVR_ZMB_LINKUSED* linkused;
  KEVR_ZMB_LINKRNG* linkrng;
};

struct KEVR_ZMB_INFO {
  int zmbid;
  int num_hgic;
  KEVR_OBJ_ELEM* obj_list;
  KEVR_ARRAY* comphist_arr;
  KEVR_ARRAY* qtnhist_arr;
  KEVR_ARRAY* adjfact_arr;
  KEVR_ARRAY** hgic_arr;  // num_hgic entries
  KEVR_ARRAY* offtitl_arr;
  KEVR_ARRAY* zmb_filedate_arr;
  KEVR_ARRAY* zmb_ipcd_arr;
  KEVR_ZMB_COMPHIST* comphist;
  KEVR_QTN_NAME* qtnhist;
  KEVR_ZMB_ADJFACT* adjfact;
  KEVR_ZMB_HGIC** hgic;  // num_hgic entries
  KEVR_ZMB_OFFTITL* offtitl;
  KEVR_ZMB_FILEDATE* zmb_filedate;
  KEVR_ZMB_IPCD* zmb_ipcd;
};

// The item series of a module come in five kinds, in this order everywhere:
// doubles, integers, text records, footnote codes and data-code chars. Of
// each kind the first num_ts_* series are stored whole in the module file,
// the num_map_* after them are built in memory and filled from the kind's
// stored-event rows; num_* is their sum.
struct KEVR_ZMB_ITEM_MOD {
  int zmbid;
  int modid;
  int num_item, num_intitem, num_textitem, num_ftnt, num_dc;
  int num_ts_item, num_ts_intitem, num_ts_textitem, num_ts_ftnt, num_ts_dc;
  int num_map_item, num_map_intitem, num_map_textitem, num_map_ftnt, num_map_dc;
  KEVR_TIMESERIES** item_ts;
  double** item;
  KEVR_TIMESERIES** intitem_ts;
  int32_t** intitem;
  KEVR_TIMESERIES** textitem_ts;
  KEVR_ZMB_TEXTITEM** textitem;
  KEVR_TIMESERIES** ftnt_ts;
  KEVR_ZMB_FTNT** ftnt;
  KEVR_TIMESERIES** dc_ts;
  char** dc;
  KEVR_ARRAY* of_item_arr;
  KEVR_ZMB_OVERFLOW* of_item;
  KEVR_ARRAY* of_intitem_arr;
  KEVR_ZMB_OVERFLOW* of_intitem;
  KEVR_ARRAY* of_textitem_arr;
  KEVR_ZMB_OVERFLOW* of_textitem;
  KEVR_ARRAY* of_ftnt_arr;
  KEVR_ZMB_OVERFLOW* of_ftnt;
  KEVR_ARRAY* of_dc_arr;
  KEVR_ZMB_OVERFLOW* of_dc;
  KEVR_OBJ_ELEM* obj_list;
  KEVR_ARRAY* ev_item_arr;
  KEVR_ZMB_STORED* ev_item;
  KEVR_ARRAY* ev_intitem_arr;
  KEVR_ZMB_STORED* ev_intitem;
  KEVR_ARRAY* ev_textitem_arr;
  KEVR_ZMB_STORED* ev_textitem;
  KEVR_ARRAY* ev_ftnt_arr;
  KEVR_ZMB_STORED* ev_ftnt;
  KEVR_ARRAY* ev_dc_arr;
  KEVR_ZMB_STORED* ev_dc;
};

// The securities of a company: maxsec slots, slot j viewing security record j
// of the descriptor's seclist (so the descriptor is allocated first), with
// the per-security arrays of each slot, and item series as in an item module
// (no overflow arrays).
struct KEVR_ZMB_SEC {
  int zmbid;
  int maxsec;
  int num_item, num_intitem, num_textitem, num_ftnt, num_dc;
  int num_ts_item, num_ts_intitem, num_ts_textitem, num_ts_ftnt, num_ts_dc;
  int num_map_item, num_map_intitem, num_map_textitem, num_map_ftnt, num_map_dc;
  KEVR_ROW** security_row;
  KEVR_ZMB_SECURITY** security;
  KEVR_ARRAY** sechist_arr;
  KEVR_ZMB_SECHIST** sechist;
  KEVR_ARRAY** sec_mthspt_arr;
  KEVR_ZMB_SEC_MTHSPT** sec_mthspt;
  KEVR_ARRAY** sec_msptfn_arr;
  KEVR_ZMB_SEC_MTH_FN** sec_msptfn;
  KEVR_ARRAY** sec_mdivfn_arr;
  KEVR_ZMB_SEC_MTH_FN** sec_mdivfn;
  KEVR_ARRAY** sec_spind_arr;
  KEVR_ZMB_SEC_SPIND** sec_spind;
  KEVR_ARRAY** idxcst_his_arr;
  KEVR_ZMB_IDXCST_HIS** idxcst_his;
  KEVR_ARRAY** spidx_cst_arr;
  KEVR_ZMB_SPIDX_CST** spidx_cst;
  KEVR_TIMESERIES** item_ts;
  double** item;
  KEVR_TIMESERIES** intitem_ts;
  int32_t** intitem;
  KEVR_TIMESERIES** textitem_ts;
  KEVR_ZMB_TEXTITEM** textitem;
  KEVR_TIMESERIES** ftnt_ts;
  KEVR_ZMB_FTNT** ftnt;
  KEVR_TIMESERIES** dc_ts;
  char** dc;
  KEVR_OBJ_ELEM* obj_list;
  KEVR_ARRAY* ev_item_arr;
  KEVR_ZMB_STORED* ev_item;
  KEVR_ARRAY* ev_intitem_arr;
  KEVR_ZMB_STORED* ev_intitem;
  KEVR_ARRAY* ev_textitem_arr;
  KEVR_ZMB_STORED* ev_textitem;
  KEVR_ARRAY* ev_ftnt_arr;
  KEVR_ZMB_STORED* ev_ftnt;
  KEVR_ARRAY* ev_dc_arr;
  KEVR_ZMB_STORED* ev_dc;
};

struct KEVR_ZMB_OPSEG {
  KEVR_OBJ_ELEM* obj_list;
  KEVR_ARRAY* segcur_arr;
  KEVR_ARRAY* segsrc_arr;
  KEVR_ARRAY* segprod_arr;
  KEVR_ARRAY* segcust_arr;
  KEVR_ARRAY* segdtl_arr;
  KEVR_ARRAY* segitm_arr;
  KEVR_ARRAY* segnaics_arr;
  KEVR_ARRAY* seggeo_arr;
  KEVR_QTN_SEGCUR* segcur;
  KEVR_QTN_SEGSRC* segsrc;
  KEVR_QTN_SEGPROD* segprod;
  KEVR_QTN_SEGCUST* segcust;
  KEVR_QTN_SEGDTL* segdtl;
  KEVR_QTN_SEGITM* segitm;
  KEVR_QTN_SEGNAICS* segnaics;
  KEVR_QTN_SEGGEO* seggeo;
  int zmbid;
};

// The global part ("kevr_zmb_global.bin"): currency rows and six groups of
// series. Each group is a count, a table of objects and a table of their
// element storage; a group of count 0 keeps null tables.
struct KEVR_ZMB_GLOBAL {
  int loaded;
  int num_currency;
  int num_ecind_mth, num_ecind_mth_text, num_exratd, num_exratd_text, num_exratm, num_exratm_text;
  KEVR_ROW** currency_row;
  KEVR_ZMB_CURRENCY** currency;
  KEVR_TIMESERIES** ecind_mth_ts;
  void** ecind_mth;
  KEVR_TIMESERIES** ecind_mth_text_ts;
  void** ecind_mth_text;
  KEVR_TIMESERIES** exratd_ts;
  void** exratd;
  KEVR_TIMESERIES** exratd_text_ts;
  void** exratd_text;
  KEVR_TIMESERIES** exratm_ts;
  void** exratm;
  KEVR_TIMESERIES** exratm_text_ts;
  void** exratm_text;
};

// The cross-reference part ("kevr_zmb_xpf_ref.bin"): six groups of code
// arrays, in file order.
struct KEVR_ZMB_XPF_REF {
  int loaded;
  int num_refcode, num_refstat, num_refnum, num_refcat, num_refgic, num_refcal;
  KEVR_ARRAY** refcode_arr;
  KEVR_ZMB_REFCODE** refcode;
  KEVR_ARRAY** refstat_arr;
  KEVR_ZMB_REFSTAT** refstat;
  KEVR_ARRAY** refnum_arr;
  KEVR_ZMB_REFNUM** refnum;
  KEVR_ARRAY** refcat_arr;
  KEVR_ZMB_REFCAT** refcat;
  KEVR_ARRAY** refgic_arr;
  KEVR_ZMB_REFGIC** refgic;
  KEVR_ARRAY** refcal_arr;
  KEVR_ZMB_REFCAL** refcal;
};

// The code and data-group reference part ("kevr_zmb_ca_ref.bin"): seven
// arrays, in file order.
struct KEVR_ZMB_ZMB_CA_REF {
  int loaded;
  KEVR_ARRAY* zmb_data_grp_arr;
  KEVR_ZMB_DATA_GRP* zmb_data_grp;
  KEVR_ARRAY* zmb_sub_data_grp_arr;
  KEVR_ZMB_SUB_DATA_GRP* zmb_sub_data_grp;
  KEVR_ARRAY* zmb_data_grp_key_arr;
  KEVR_ZMB_DATA_GRP_KEY* zmb_data_grp_key;
  KEVR_ARRAY* zmb_file_rlse_arr;
  KEVR_ZMB_FILE_RLSE* zmb_file_rlse;
  KEVR_ARRAY* qtn_ftp_grp_arr;
  KEVR_QTN_FTP_GRP* qtn_ftp_grp;
  KEVR_ARRAY* qtn_ftp_itm_arr;
  KEVR_QTN_FTP_ITM* qtn_ftp_itm;
  KEVR_ARRAY* kevr_itm_info_zmb_itm_xref_arr;
  KEVR_ITM_INFO_ZMB_ITM_XREF* kevr_itm_info_zmb_itm_xref;
};

// One ZMB record and the reference data its lookups use; owned by the caller.
struct KEVR_ZMB {
  int zmbid;   // key of the record held; -2 none (after allocation or free)
  int setid;   // set-type id of the set allocated for; 0 while nothing is
  int loaded;  // modules allocated
  int wanted;  // modules the last read filled
  KEVR_ZMB_DESCRIP descrip;
  KEVR_ZMB_INFO info;
  KEVR_ZMB_ITEM_MOD des_ann, des_qtr, bal_ann, is_ann, cf_ann, pn_ann, oth_ann;
  KEVR_ZMB_ITEM_MOD bal_qtr, is_qtr, pn_qtr, oth_qtr;
  KEVR_ZMB_ITEM_MOD is_ytd, cf_ytd, pn_ytd, oth_ytd;
  KEVR_ZMB_ITEM_MOD all_sa, adsprate, amkt, imkt, spind_mth, spind_dly, audit;
  KEVR_ZMB_ITEM_MOD bnk_ann, bnk_qtr, bnk_ytd;
  KEVR_ZMB_SEC sec;
  KEVR_ZMB_OPSEG opseg;
  // The reference parts, in this order: kevr_zmb_free_ref takes the first and
  // releases all three.
  KEVR_ZMB_GLOBAL global;
  KEVR_ZMB_XPF_REF xpf_ref;
  KEVR_ZMB_ZMB_CA_REF zmb_ca_ref;
  KEVR_CA_REF* ca_ref;  // not owned: the open root's, or a private copy
};
static_assert(std::is_standard_layout_v<KEVR_ZMB>);
static_assert(offsetof(KEVR_ZMB, descrip) == 16);

// The item modules in bit order (ZMB_DES_ANN first), as members of KEVR_ZMB.
inline constexpr int KEVR_ZMB_NUM_ITEM_MODS = 25;
extern KEVR_ZMB_ITEM_MOD KEVR_ZMB::* const kevr_zmb_item_mods[KEVR_ZMB_NUM_ITEM_MODS];

// Record types the structure's objects hold.
#define KEVR_ZMB_SECURITY_NUM 304
#define KEVR_ZMB_SECURITY_SIZE int(sizeof(KEVR_ZMB_SECURITY))
#define KEVR_ZMB_FTNT_NUM 330
#define KEVR_ZMB_TEXTITEM_NUM 331
#define KEVR_ZMB_STORED_NUM 332
#define KEVR_ZMB_OVERFLOW_NUM 334

// ---- Emptying ------------------------------------------------------------------------
// kevr_init, then kevr_zmb_init_struct (zmb may be null); 0 or -1.
int kevr_zmb_init(KEVR_ZMB* zmb);
// Every int 0 and every pointer null; a null structure is left alone. 0.
int kevr_zmb_init_struct(KEVR_ZMB* zmb);
int kevr_zmb_init_item_mod(KEVR_ZMB_ITEM_MOD* item_mod);

// ---- Allocation and release ----------------------------------------------------------
// Sets sec->maxsec: the run of "IID_SEQ_NUM" keyset items from the one whose
// second name is "1". 0, or -1 after a report.
int kevr_zmb_init_maxsec(KEVR_ZMB_SEC* sec, KEVR_CA_REF* ca_ref);
// Allocates every module of `wanted` that the structure does not hold yet,
// for set `setid` of open root `kevrnum`; zmb->ca_ref must be set. 0 or -1.
int kevr_zmb_alloc(int kevrnum, int setid, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_alloc_item_mod(KEVR_ZMB* zmb, int kevrnum, int module_index, int modid,
                            KEVR_ZMB_ITEM_MOD* item_mod);
// The item-module row of `modid` in zmb->ca_ref: 0 and *row; -2 and null
// when absent; -1 and null (after a report) for a null zmb or ca_ref.
int kevr_ca_itm_mod_lookup(KEVR_ZMB* zmb, int modid, KEVR_CA_ITM_MOD** row);
// Frees the objects of every allocated module through the root's module
// templates, then the reference parts. 0 (also for a null structure after
// the root and set checks, and for a closed set) or -1.
int kevr_zmb_free(int kevrnum, int setid, KEVR_ZMB* zmb);
int kevr_zmb_free_item_mod(int kevrnum, int module_index, KEVR_ZMB_ITEM_MOD* item_mod);
// `global` is the global part of a KEVR_ZMB: releases it and the two
// reference parts after it (objects and tables; counts 0, loaded flags kept).
int kevr_zmb_free_ref(KEVR_ZMB_GLOBAL* global);
// Frees the objects of every allocated module without a root, then the
// reference parts; zmbid -2 and setid 0 afterwards. `flag` as for
// kevr_obj_free_row. 0 (also for a null structure) or -1.
int kevr_zmb_free_zmb(KEVR_ZMB* zmb, int flag);
// One item module's object list, mapped series and tables; the module empty
// afterwards (zmbid -2, modid -1). 0 or -1.
int kevr_zmb_free_zmb_item_mod(KEVR_ZMB_ITEM_MOD* item_mod);

// ---- Copy, map and close ------------------------------------------------------------------
int kevr_zmb_copy(KEVR_ZMB* target, KEVR_ZMB* source, int mask);
// Writes each stored-event row of `events` into its series of the table
// `series` (ntab entries; rows with an index outside the table, or whose 8
// value bytes would pass the end of their series, are skipped with a
// report). 0.
int kevr_zmb_map(KEVR_ARRAY* events, KEVR_TIMESERIES** series, int ntab);
int kevr_zmb_map_item_mod(KEVR_ZMB_ITEM_MOD* item_mod);
int kevr_zmb_map_sec_mod(KEVR_ZMB_SEC* sec);
int kevr_zmb_close(int kevrnum, int setid, KEVR_ZMB* zmb);

// The composite read's caches, released by kevr_zmb_close.
extern void* data_itm_alt;       // standard allocator
extern KEVR_CAL** range_cal;     // standard allocator; range_cal_slots entries
extern int range_cal_slots;
extern KEVR_ARRAY* read_all_arr; // elements: KEVR_ZMB* (read_all_zmb_arr)
extern KEVR_ZMB** read_all_zmb_arr;
// Grows range_cal to at least `slots` entries (new ones null): 0 or -1.
int kevr_zmb_range_cal_reserve(int slots);
// Frees the calendars that the fiscal ranges among the rows of `linkrng`
// own and empties every slot: 0, or -1 when a calendar could not be freed.
int kevr_zmb_range_cal_drop(KEVR_ARRAY* linkrng);
void kevr_zmb_range_cal_release();

// ---- Links and the composite read -----------------------------------------------------------
// Appends a used-link row per link row of the company to `linkused`, marked
// used (1) for the links to `permno` of a type that carries data, with key
// type 12 (KEVR_SCD_PPERM_IID) only the primary ones; -1 otherwise. 0 or -1.
int kevr_zmb_link2linkused(KEVR_ZMB* zmb, KEVR_ARRAY* linkused, int permno, int keytype);
// The link-range row of used link `used` for a keyset, calendar id and range
// type ("F" fiscal, "C" calendar), made and filled when it does not exist
// yet; null after a report.
KEVR_ZMB_LINKRNG* kevr_zmb_link_get_range(KEVR_ZMB* comp, KEVR_ZMB* company, int used, const char* rngtype,
                                          int keyset, int calid, KEVR_CAL* itemcal, KEVR_CAL* basecal);
int kevr_zmb_link_range_set_fydt(KEVR_ZMB* comp, KEVR_ZMB* company, int used, int rng, KEVR_CAL* basecal);
int kevr_zmb_link_range_set_caldt(KEVR_ZMB* comp, KEVR_ZMB* company, int used, int rng, KEVR_CAL* cal);
// Copies what used link `used` covers of the company into the composite, for
// the modules of `wanted`; `index` holds the reference data items sorted by
// module id (count entries). 0 or -1.
int kevr_zmb_link_copy_range(KEVR_ZMB* comp, KEVR_ZMB* company, int wanted, int used, void** index, int count,
                             KEVR_CAL* basecal);
int kevr_zmb_link_copy_row(KEVR_ROW* target, KEVR_ROW* source);
int kevr_zmb_link_copy_desc(KEVR_ZMB_DESCRIP* target, KEVR_ZMB_DESCRIP* source, const KEVR_ZMB_LINKUSED* used);
int kevr_zmb_link_copy_info(KEVR_ZMB_INFO* target, KEVR_ZMB_INFO* source, const KEVR_ZMB_LINKUSED* used);
int kevr_zmb_link_copy_mod(KEVR_ZMB* comp, KEVR_ZMB* company, KEVR_ZMB_ITEM_MOD* target, KEVR_ZMB_ITEM_MOD* source,
                           int modid, void** index, int count, int used, KEVR_CAL* basecal);
int kevr_zmb_link_copy_sec(KEVR_ZMB* comp, KEVR_ZMB* company, KEVR_ZMB_SEC* target, KEVR_ZMB_SEC* source,
                           void** index, int count, int used, KEVR_CAL* basecal);
// Reads every company that secondary index `keytype` (11 or 12) lists under
// the PERMNO *key (keyflag 0) or the next or previous PERMNO of a walk, and
// builds from their links one composite keyed by the PERMNO. overlapflag 0
// copies the links in the order of kevr_cmp_zmb_linkdt, 1 of
// kevr_cmp_zmb_linkenddt; mcal is the root's monthly calendar. 0; -2 or -4
// from the index; a failed company read's result; -1.
int kevr_zmb_read_all(int root, int setid, int* key, int keytype, int keyflag, KEVR_ZMB* zmb_comp, int wanted,
                      int overlapflag, KEVR_CAL* mcal);

// ---- Reference files ------------------------------------------------------------------------
// `directory` is a root directory ending in "/". 0 loaded, or -1 after a
// report with the part's flag 0 and nothing of it left allocated.
int kevr_zmb_load_caref(const char* directory, KEVR_ZMB_ZMB_CA_REF* zmb_ca_ref);
int kevr_zmb_load_xpfref(const char* directory, KEVR_ZMB_XPF_REF* xpf_ref);
// The series attach to the calendars of open root `kevrnum`.
int kevr_zmb_load_global(int kevrnum, const char* directory, KEVR_ZMB_GLOBAL* global);
// Writers of the three files, in the loaders' layout; mode 8 writes every
// number little-endian. 0 or -1.
int kevr_zmb_save_caref(const char* directory, KEVR_ZMB_ZMB_CA_REF* zmb_ca_ref, int mode);
int kevr_zmb_save_xpfref(const char* directory, KEVR_ZMB_XPF_REF* xpf_ref, int mode);
int kevr_zmb_save_global(const char* directory, KEVR_ZMB_GLOBAL* global, int mode);

// ---- Data-item lookups ---------------------------------------------------------------------
// Results: 0 found, -7 the structure holds no such object (its module is not
// allocated, the reference part is not loaded, or the item number or security
// lies outside the part's tables), -2 absent, -1 failure after a report.
int kevr_data_itm_lookup(const char* name, int keyset, KEVR_ZMB* zmb, int* index);
void* kevr_data_itm_obj_lookup(const char* name, int keyset, KEVR_ZMB* zmb);
int kevr_zmb_pointer_construction(KEVR_ZMB* zmb, KEVR_DATA_ITM* row);
void kevr_zmb_data_itm_batch_lookup(KEVR_ZMB* zmb);
int kevr_zmb_descrip_lookup(KEVR_ZMB_DESCRIP* descrip, int objid, int itmnum, void** obj);
int kevr_zmb_info_lookup(KEVR_ZMB_INFO* info, int objid, int itmnum, void** obj);
int kevr_zmb_item_mod_lookup(KEVR_ZMB_ITEM_MOD* item_mod, int objid, int itmnum, void** obj);
int kevr_zmb_sec_iid_lookup(KEVR_ZMB_SEC* sec, int objid, int itmnum, int seq, void** obj);
int kevr_zmb_opseg_lookup(KEVR_ZMB_OPSEG* opseg, int objid, int itmnum, void** obj);
int kevr_zmb_xpfref_lookup(KEVR_ZMB_XPF_REF* xpf_ref, int objid, int itmnum, void** obj);
int kevr_zmb_global_lookup(KEVR_ZMB_GLOBAL* global, int objid, int itmnum, void** obj);
KEVR_ARRAY* kevr_zmb_overflow_lookup(KEVR_ZMB* zmb, KEVR_DATA_ITM* row);
int kevr_zmb_iid_keyset_lookup(KEVR_ZMB_DESCRIP* descrip, const char* iid, int* keyset, int* seq);
// `iid`, when not null, receives the security's IID text (room for 4 bytes).
int kevr_zmb_iid_seq_num_lookup(KEVR_ZMB_DESCRIP* descrip, int keyset, int* seq, char* iid);
const char* kevr_zmb_prim_data_grp_lookup(KEVR_ZMB* zmb, const char* name);
// pk receives the group's "PK" key item name; dk, ky, fk, ek and sk (arrays
// of pointers) the names of the other roles. 0, -2 group absent, -1.
int kevr_zmb_data_grp_key_lookup(const char* group, KEVR_ZMB* zmb, const char** pk, KEVR_ARRAY* dk,
                                 KEVR_ARRAY* ky, KEVR_ARRAY* fk, KEVR_ARRAY* ek, KEVR_ARRAY* sk);
int kevr_zmb_alt_struct_mbr_lookup(KEVR_ZMB* zmb, const char* name, KEVR_STRUCT_MBR** member);
KEVR_ITM_INFO_ZMB_ITM_XREF* kevr_mnemonic_xref_lookup(KEVR_ZMB* zmb, const char* mnemonic,
                                                      const char* mnemonic_2);

// ---- Overlays ---------------------------------------------------------------------------------
// Target first, source second; only the target changes; nothing is reported.
KEVR_ZMB* kevr_zmb_overlay_zmb(KEVR_ZMB* target, KEVR_ZMB* source);
KEVR_ZMB_DESCRIP* kevr_zmb_overlay_descriptor(KEVR_ZMB_DESCRIP* target, KEVR_ZMB_DESCRIP* source);
KEVR_ZMB_INFO* kevr_zmb_overlay_info(KEVR_ZMB_INFO* target, KEVR_ZMB_INFO* source);
KEVR_ZMB_ITEM_MOD* kevr_zmb_overlay_item_mod(KEVR_ZMB_ITEM_MOD* target, KEVR_ZMB_ITEM_MOD* source);
void kevr_zmb_overlay_security(KEVR_ZMB_SEC* target, KEVR_ZMB_SEC* source, KEVR_ZMB_DESCRIP* target_descrip,
                               KEVR_ZMB_DESCRIP* source_descrip);
KEVR_ZMB_OPSEG* kevr_zmb_overlay_opseg(KEVR_ZMB_OPSEG* target, KEVR_ZMB_OPSEG* source);
KEVR_ZMB* kevr_zmb_overlay_ref(KEVR_ZMB* target, KEVR_ZMB* source);
KEVR_ZMB_MASTER* kevr_zmb_overlay_zmb_master(KEVR_ZMB_MASTER* target, KEVR_ZMB_MASTER* source);
KEVR_ZMB_COMPANY* kevr_zmb_overlay_zmb_company(KEVR_ZMB_COMPANY* target, KEVR_ZMB_COMPANY* source);
KEVR_ZMB_SECURITY* kevr_zmb_overlay_zmb_security(KEVR_ZMB_SECURITY* target, KEVR_ZMB_SECURITY* source);
KEVR_ZMB_IDX_INDEX* kevr_zmb_overlay_zmb_idx_index(KEVR_ZMB_IDX_INDEX* target, KEVR_ZMB_IDX_INDEX* source);
KEVR_ZMB_SPIND* kevr_zmb_overlay_zmb_spind(KEVR_ZMB_SPIND* target, KEVR_ZMB_SPIND* source);
// Merges the sorted source rows into the sorted target in place; the number
// of rows the target would hold with room for all.
int kevr_zmb_overlay_array(KEVR_ARRAY* target, KEVR_ARRAY* source, int (*cmp)(const void*, const void*));
KEVR_ARRAY* kevr_zmb_overlay_array_copy(KEVR_ARRAY* target, KEVR_ARRAY* source);
KEVR_ARRAY* kevr_zmb_overlay_shift_array(KEVR_ARRAY* array, int position, int n);
void kevr_zmb_overlay_ts(KEVR_TIMESERIES* target, KEVR_TIMESERIES* source);

// ---- Write side ----------------------------------------------------------------------------------
// The merged set kind (roots/kevr_setkind.h).
struct KEVR_SET_KIND;
extern const KEVR_SET_KIND kevr_zmb_kind;

// 1 the root was created, 0 it existed, 2 the set exists already, -1.
int kevr_zmb_newset(const char* directory, int setid, int wanted);
int kevr_zmb_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** module_out);
// 0 inserted, 2 the set holds the key already (nothing written), -1.
int kevr_zmb_insert(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_insert_nounmap(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted);
// 0 deleted from at least one module, -1.
int kevr_zmb_delete(int kevrnum, int setid, int key);
int kevr_zmb_delset(const char* directory, int setid);

// Rewrites the record of GVKEY `key`, which the set must hold, module by
// module of `wanted`: a module with data is rewritten or inserted, one
// without data loses its record. The mapped series are written back into
// their stored events first (not by the _nounmap form); a module that cannot
// be unmapped fails the update before anything is written. 0, -2 the key is
// absent, -3 it has no data in this set, -1.
int kevr_zmb_update(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_update_nounmap(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted);
// Adds the modules of `wanted` the set type defines to a set that has none
// of them (new module files), or takes them out of a closed set (files no
// other set uses are deleted; a set left without modules is deleted). The
// root is opened "RW" and closed; a failure leaves it as it was. 0 (also for
// wanted 0) or -1.
int kevr_zmb_add_toset(const char* directory, int setid, int wanted);
int kevr_zmb_del_fromset(const char* directory, int setid, int wanted);

// Writes series first .. end-1 of a kind's table back into its stored-event
// array (cleared first), one row per value and the elements it carries. 0,
// or -1 when the array has no room or a series holding data has elements
// that do not divide 8 bytes.
int kevr_zmb_unmap(KEVR_TIMESERIES** series, int first, int end, KEVR_ARRAY* events);
// The mapped series of every kind of an item module or the security part;
// of every item module and the security part. 0 or -1.
int kevr_zmb_unmap_item_mod(KEVR_ZMB_ITEM_MOD* item_mod);
int kevr_zmb_unmap_sec_mod(KEVR_ZMB_SEC* sec);
int kevr_zmb_unmap_all(KEVR_ZMB* zmb);
// 1 when the list holds a row, a series with a used period or an array with
// rows; 0 when none; -1 after a report for an object of another kind.
int kevr_zmb_datasearch(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);

// ---- Opening and clearing -------------------------------------------------------------------------
// Opens set `setid` of the root in `path` with the modules of `wanted` in
// `mode` ("R", "W", "RW", either case): the structure takes the root's
// reference, loads the reference parts it lacks (the code and data-group
// part must load; the other two may be missing and are tried again at the
// next open), and is allocated and cleared. The root number, or -1.
int kevr_zmb_open(const char* path, int setid, KEVR_ZMB* zmb, int wanted, const char* mode, int bufmult);
int kevr_zmb_open_noinit(const char* path, int setid, KEVR_ZMB* zmb, int wanted, const char* mode, int bufmult);
// Clears every object of the allocated modules with one of the clear flags
// (KEVR_CLEAR_INIT .. KEVR_CLEAR_LOADED). 0 or -1.
int kevr_zmb_clear(KEVR_ZMB* zmb, int flag);
int kevr_zmb_clear_item_mod(KEVR_ZMB_ITEM_MOD* item_mod, int flag);
// Marks the record held as gone before another is read into the same
// objects: rows zeroed, arrays and series emptied, module by module of the
// allocated ones. 0, or -1 for a null structure.
int kevr_zmb_null(KEVR_ZMB* zmb);
int kevr_zmb_null_item_mod(KEVR_ZMB_ITEM_MOD* item_mod);

// ---- Reading ------------------------------------------------------------------------------------------
// Reads the record of GVKEY *key (keyflag 0) or of a position (KEVR_KEY_FIRST
// .. KEVR_KEY_NEXT, the GVKEY found written to *key) into the structure, for
// the modules of `wanted` (within those opened). 0; -2 the key is absent, -3
// it has no data in this set (both after an information report); -4 no key
// at that position (silent); -1 after a report.
int kevr_zmb_read(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted);
// As kevr_zmb_read, delivering only companies or only indexes: a moving
// position passes over the other kind, an exact key of it gives -2. wanted
// must name the descriptor module, whose rows tell the kinds apart.
int kevr_zmb_read_gvkey(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_read_gvkeyx(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted);
// Through a secondary index: the record of the GVKEY its entry names, the
// secondary key found written back to *key. 0; -2 and -4 from the index; -1
// (also when the entry names a GVKEY the set does not deliver). Text keys
// hold at most 15 characters; a longer one is refused.
int kevr_zmb_read_permno(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_read_permco(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_read_sic(int kevrnum, int setid, int* key, int keyflag, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_read_cus(int kevrnum, int setid, char* key, int keyflag, KEVR_ZMB* zmb, int wanted);
int kevr_zmb_read_tic(int kevrnum, int setid, char* key, int keyflag, KEVR_ZMB* zmb, int wanted);
// By key type: 0 the GVKEY (an int), or the index of that number (1 PERMCO,
// 4 SICCD, 8 PERMNO: an 8-byte key record; 2 CUSIP, 6 TICKER: a 20-byte
// one), the whole record found copied back. Results as above.
int kevr_zmb_read_key(int kevrnum, int setid, void* key, int keytype, int keyflag, KEVR_ZMB* zmb, int wanted);

// Secondary indexes of a ZMB root.
#define KEVR_ZMB_SCD_PERMCO 1
#define KEVR_ZMB_SCD_CUSIP 2
#define KEVR_ZMB_SCD_SICCD 4
#define KEVR_ZMB_SCD_TICKER 6
#define KEVR_ZMB_SCD_PERMNO 8
