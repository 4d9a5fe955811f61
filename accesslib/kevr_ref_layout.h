// Layouts of the reference structure of a database and of the rows of its 46
// reference arrays (record types 400..454). Row layouts are the stored layouts:
// every offset below is a byte position in a stored row, and rows are read and
// written in whole blocks. Unnamed fields are named after their offset (int_4,
// text_8, ...) and carried unchanged. An open root holds its reference by value
// (kevr_root_table.h), so the layouts sit at the bottom; the routines that load,
// save and merge references are in roots/kevr_ref.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kevr_types.h"

#define KEVR_REF_NUM_ARRAYS 46

struct KEVR_CA_SET_TYPE {  // 400
  int32_t settype;
  int32_t int_4;
  char text_8[8];
  char name[80];
};
struct KEVR_CA_ARR_TYPE {  // 401
  int32_t arrtype;
  int32_t int_4, int_8, int_12;
  char text_16[32];
  char name[80];
};
struct KEVR_CA_SUB_TYPE {  // 402
  int32_t subtype;
  int32_t int_4;
  char name[80];
};
struct KEVR_CA_OBJ_TYPE {  // 403
  int32_t objtype;
  int32_t int_4;
  char name[80];
};
struct KEVR_CA_SCD_ID {  // 404
  int32_t scdid;
  int32_t keytype;      // the secondary-index type built from this row:
  int32_t typeinfo;     //   key structure type, copied int,
  int32_t keysperpage;  //   keys per page,
  int32_t bufsize;      //   buffer size of the index file
  int32_t int_20;
  char name[80];
};
struct KEVR_CA_SET_ID {  // 405
  int32_t setid;
  int32_t settype;  // 1 stock, 2 QTN, 3 index, 4 ZMB, 5 treasury
  char name[80];
};
struct KEVR_CA_MOD_ID {  // 406
  int32_t modid;
  int32_t setid;
  int32_t int_8;
  int32_t modbit;
  int32_t growsize, growmode, bufsize;
  int32_t fileattr[3];
  char name[80];
  char text_120[16];
  char text_136[16];
  char text_152[256];
};
struct KEVR_CA_ITM_MOD {  // 407
  int32_t itmmodid;
  // Per kind of item object (item, integer item, text item, footnote, data
  // code): [k][0] time-series objects, [k][1] other objects.
  int32_t objcnt[5][2];
  int32_t int_44;
};
struct KEVR_CA_OBJ_ID {  // 408
  int32_t objid;
  int32_t kind;  // 2 time series, 3 array, 5 row
  int32_t arrtype;
  int32_t subtype;
  char name[80];
};
struct KEVR_CA_CAL {  // 409
  int32_t typeinfo1, typeinfo2;  // the two numbers of a calendar type
  char calcd[8];
  char name[80];
  char text_96[256];
};
struct KEVR_CA_CAL_ID {  // 410
  int32_t calid;
  int32_t int_4;
  char name[80];
  char calcd[8];   // a KEVR_CA_CAL code
  char freqcd[8];  // a KEVR_CA_CAL_FREQ code
  char text_104[24];
  char text_128[256];
};
struct KEVR_CA_CAL_FREQ {  // 411
  int32_t maxarr;  // capacity of the calendar type
  int32_t int_4;
  char freqcd[8];
  char text_16[256];
};
struct KEVR_ITM_APP {  // 420
  int32_t app_id;
  int32_t setid;
  char name[80];
  char text_88[8];
  char text_96[80];
};
struct KEVR_ITM_TYPE {  // 421
  char itm_type[8];
  char desc[256];
};
struct KEVR_ITM_CAL {  // 422
  int32_t app_id;
  int32_t seq;
  char freqcd[4];
  char fiscal_disp_cd[4];
  char itm_name[24];
  char text_40[8];
  char text_48[256];
};
struct KEVR_KEYSET {  // 423
  int32_t keyset;
  int32_t int_4;
  char tag[24];
  char desc[256];
};
struct KEVR_ENT_CLASS {  // 424
  int32_t ent_level;
  int32_t int_4;
  char ent_class[24];
  char key_lvl[8];  // "M" master, "D" detail
  char desc[256];
};
struct KEVR_KEYTYPE_INFO {  // 425
  int32_t app_id;
  int32_t int_4;
  char keytype[24];
  char dflt[8];  // "Y": the application's default key type
  char desc[256];
};
struct KEVR_KEYTYPE_ELEM {  // 426
  int32_t app_id;
  int32_t seq;
  int32_t rectype;
  int32_t int_12;
  char keytype[24];
  char keyelem[24];
  char ent_class[24];
};
struct KEVR_KEYTYPE_MAP {  // 427
  int32_t app_id;
  int32_t seq;
  int32_t int_8, int_12;
  char keytype[24];
  char keyelem[24];
  char itm_name[24];
  char text_88[8];
};
struct KEVR_KEYTYPE_ITM {  // 428
  int32_t app_id;
  int32_t seq;
  int32_t int_8, int_12;
  char keytype[24];
  char keyelem[24];
  char itm_name[24];
};
struct KEVR_GRP_INFO {  // 430
  int32_t app_id;
  int32_t grp_seq_num;  // 0: the group is not offered
  int32_t int_8, int_12;
  char grp_name[24];
  char grp_kind[4];
  char text_44[8];
  char text_52[8];
  char label[24];
  char text_84[2];
  char text_86[2];
  char ent_class[24];
  char desc[256];
};
struct KEVR_GRP_STRUCT {  // 431
  int32_t int_0, int_4;
  char grp_name[24];
  char struct_name[24];
};
struct KEVR_GRP_MBR {  // 432
  int32_t seq;
  int32_t app_id;
  char grp_name[24];
  char mbr_name[24];
};
struct KEVR_ITM_INFO {  // 433
  int32_t len;
  int32_t type;
  int32_t disptype;
  int32_t itm_kind;
  int32_t int_16, int_20;
  int32_t fmtlen, fmtdec;
  int32_t int_32;
  int32_t keyset;
  int32_t int_40, int_44;
  double dbl_48, dbl_56;  // NaN in an empty row
  char itm_name[24];
  char itm_type[4];
  char derived[4];
  char srcitm[16];
  char text_112[16];
  char text_128[16];
  char short_label[24];
  char unit[8];
  char itm_class[8];
  char scope[8];
  char freq_type[4];
  char text_196[4];
  char text_200[80];
  char desc[256];
};
struct KEVR_ITM_REL {  // 434
  char itm_name[24];
  char parnt_itm[24];
  char reltype[8];
};
struct KEVR_ITM_ENT {  // 435
  int32_t int_0, int_4;
  char itm_name[24];
  char text_32[24];
};
struct KEVR_ITM_SRC {  // 436
  int32_t int_0, int_4;
  char itm_name[24];
  char text_32[24];
};
struct KEVR_ITM_MBR {  // 437
  int32_t app_id;
  int32_t seq;
  char grp_name[24];
  char itm_name[24];
};
struct KEVR_ITM_VARNT {  // 438
  int32_t subno;
  int32_t int_4;
  char itm_name[24];
  char short_label[24];
  char desc[80];
  char text_136[256];
};
struct KEVR_MISS_INFO {  // 439
  char misscd[8];
  char text_8[24];
  char desc[256];
};
struct KEVR_MISS_VAL {  // 440
  int32_t int_0;
  float flt_4;
  double dbl_8;  // NaN in an empty row
  char misscd[8];
  char missname[24];
  char text_48[2];
  char text_50[2];
  char text_52[12];
  char desc[256];
};
struct KEVR_STRUCT_INFO {  // 441
  int32_t int_0, int_4;
  char struct_name[24];
  char text_32[256];
  char text_288[256];
};
struct KEVR_STRUCT_MBR {  // 442
  int32_t keyseq;  // 0: not a key member
  int32_t int_4, int_8, int_12;
  char struct_name[24];
  char itm_name[24];
};
struct KEVR_KEYSET_ITM {  // 443
  int32_t keyset;
  int32_t int_4;
  char itm_name[24];
  char value[24];  // a leading "*" is a wildcard
};
// 80 bytes in the file; in memory one more field, the bound data object.
struct KEVR_DATA_ITM {  // 444
  int32_t keyset;
  int32_t int_4;
  int32_t objid;
  int32_t objnum;
  int32_t int_16;
  int32_t modid;
  int32_t modobjid;
  int32_t objseq;
  int32_t int_32;
  int32_t calid;
  int32_t maxarr;
  int32_t int_44;
  char itm_name[24];
  char text_72[2];
  char fiscal[2];   // "F": fiscal item
  char modflag[2];  // "Y": part of its module's object list
  char text_78[2];
  void* objptr;     // never stored; null after a load or copy
};
inline constexpr int KEVR_DATA_ITM_STORED_SIZE = 80;
struct KEVR_DATA_ITM_DENSITY {  // 445
  int32_t int_0, int_4, int_8, int_12, int_16, int_20;
  char itm_name[24];
};
struct KEVR_DATA_ITM_DERV {  // 446
  int32_t keyset;
  int32_t kind;
  int32_t int_8, int_12;
  int32_t dervcd;
  int32_t int_20;
  char itm_name[24];
  char text_48[8];
};
struct KEVR_ITM_PARAM {  // 447
  int32_t param_type;
  int32_t int_4;
  char param[24];
  char param_name[16];
  char text_48[16];
  char dflt[80];
  char minval[80];
  char maxval[80];
};
struct KEVR_ITM_PARAM_XREF {  // 448
  int32_t keyset;
  int32_t parmpos;
  char itm_name[24];
  char param[24];
};
struct KEVR_TSP_SRC {  // 449
  int32_t setid;
  int32_t wanted;
  char itm_name[24];
};
struct KEVR_DB {  // 450
  int32_t int_0, int_4, int_8, int_12, int_16, int_20;
  char dbcd[8];
  char text_32[16];
  char text_48[16];
  char text_64[80];
  char text_144[16];
};
struct KEVR_DB_CONT {  // 451
  char text_0[16];
  char text_16[16];
  char text_32[256];
};
struct KEVR_DB_RLSE {  // 452
  int32_t int_0, int_4, int_8, int_12, int_16, int_20;
  char text_24[4];
  char text_28[4];
  char ref_versn[8];
  char rlse_versn[8];
};
struct KEVR_REF_VERSN {  // 453
  int32_t int_0, int_4;
  char versn[8];
  char text_16[8];
  char text_24[256];
};
struct KEVR_OVU_PARMS {  // 454
  int32_t maxroots, maxmods, maxsets, maxcals, maxcalind, maxscnds, maxkeys;
  int32_t addrbufsize, bufmultsize, logflag;
  int32_t int_40;  // not taken by the configuration
  int32_t errprintflag;
  int32_t numerrmsgs;
  int32_t defaultpriv;
  char text_56[256];
};

#define KEVR_CHECK_ROW(T, n) static_assert(sizeof(T) == (n) && std::is_standard_layout_v<T>, #T)
KEVR_CHECK_ROW(KEVR_CA_SET_TYPE, 96);
KEVR_CHECK_ROW(KEVR_CA_ARR_TYPE, 128);
KEVR_CHECK_ROW(KEVR_CA_SUB_TYPE, 88);
KEVR_CHECK_ROW(KEVR_CA_OBJ_TYPE, 88);
KEVR_CHECK_ROW(KEVR_CA_SCD_ID, 104);
KEVR_CHECK_ROW(KEVR_CA_SET_ID, 88);
KEVR_CHECK_ROW(KEVR_CA_MOD_ID, 408);
KEVR_CHECK_ROW(KEVR_CA_ITM_MOD, 48);
KEVR_CHECK_ROW(KEVR_CA_OBJ_ID, 96);
KEVR_CHECK_ROW(KEVR_CA_CAL, 352);
KEVR_CHECK_ROW(KEVR_CA_CAL_ID, 384);
KEVR_CHECK_ROW(KEVR_CA_CAL_FREQ, 272);
KEVR_CHECK_ROW(KEVR_ITM_APP, 176);
KEVR_CHECK_ROW(KEVR_ITM_TYPE, 264);
KEVR_CHECK_ROW(KEVR_ITM_CAL, 304);
KEVR_CHECK_ROW(KEVR_KEYSET, 288);
KEVR_CHECK_ROW(KEVR_ENT_CLASS, 296);
KEVR_CHECK_ROW(KEVR_KEYTYPE_INFO, 296);
KEVR_CHECK_ROW(KEVR_KEYTYPE_ELEM, 88);
KEVR_CHECK_ROW(KEVR_KEYTYPE_MAP, 96);
KEVR_CHECK_ROW(KEVR_KEYTYPE_ITM, 88);
KEVR_CHECK_ROW(KEVR_GRP_INFO, 368);
KEVR_CHECK_ROW(KEVR_GRP_STRUCT, 56);
KEVR_CHECK_ROW(KEVR_GRP_MBR, 56);
KEVR_CHECK_ROW(KEVR_ITM_INFO, 536);
KEVR_CHECK_ROW(KEVR_ITM_REL, 56);
KEVR_CHECK_ROW(KEVR_ITM_ENT, 56);
KEVR_CHECK_ROW(KEVR_ITM_SRC, 56);
KEVR_CHECK_ROW(KEVR_ITM_MBR, 56);
KEVR_CHECK_ROW(KEVR_ITM_VARNT, 392);
KEVR_CHECK_ROW(KEVR_MISS_INFO, 288);
KEVR_CHECK_ROW(KEVR_MISS_VAL, 320);
KEVR_CHECK_ROW(KEVR_STRUCT_INFO, 544);
KEVR_CHECK_ROW(KEVR_STRUCT_MBR, 64);
KEVR_CHECK_ROW(KEVR_KEYSET_ITM, 56);
KEVR_CHECK_ROW(KEVR_DATA_ITM, 88);
KEVR_CHECK_ROW(KEVR_DATA_ITM_DENSITY, 48);
KEVR_CHECK_ROW(KEVR_DATA_ITM_DERV, 56);
KEVR_CHECK_ROW(KEVR_ITM_PARAM, 304);
KEVR_CHECK_ROW(KEVR_ITM_PARAM_XREF, 56);
KEVR_CHECK_ROW(KEVR_TSP_SRC, 32);
KEVR_CHECK_ROW(KEVR_DB, 160);
KEVR_CHECK_ROW(KEVR_DB_CONT, 288);
KEVR_CHECK_ROW(KEVR_DB_RLSE, 48);
KEVR_CHECK_ROW(KEVR_REF_VERSN, 280);
KEVR_CHECK_ROW(KEVR_OVU_PARMS, 312);
#undef KEVR_CHECK_ROW

// Offsets that readers and comparators address directly.
static_assert(offsetof(KEVR_CA_SCD_ID, name) == 24);
static_assert(offsetof(KEVR_CA_MOD_ID, modbit) == 12 && offsetof(KEVR_CA_MOD_ID, growsize) == 16 &&
              offsetof(KEVR_CA_MOD_ID, fileattr) == 28 && offsetof(KEVR_CA_MOD_ID, name) == 40 &&
              offsetof(KEVR_CA_MOD_ID, text_152) == 152);
static_assert(offsetof(KEVR_CA_CAL, calcd) == 8 && offsetof(KEVR_CA_CAL, name) == 16);
static_assert(offsetof(KEVR_CA_CAL_ID, name) == 8 && offsetof(KEVR_CA_CAL_ID, calcd) == 88 &&
              offsetof(KEVR_CA_CAL_ID, freqcd) == 96 && offsetof(KEVR_CA_CAL_ID, text_128) == 128);
static_assert(offsetof(KEVR_CA_CAL_FREQ, freqcd) == 8);
static_assert(offsetof(KEVR_ITM_CAL, freqcd) == 8 && offsetof(KEVR_ITM_CAL, fiscal_disp_cd) == 12 &&
              offsetof(KEVR_ITM_CAL, itm_name) == 16);
static_assert(offsetof(KEVR_KEYTYPE_ELEM, keytype) == 16 && offsetof(KEVR_KEYTYPE_ELEM, keyelem) == 40 &&
              offsetof(KEVR_KEYTYPE_ELEM, ent_class) == 64);
static_assert(offsetof(KEVR_KEYTYPE_MAP, keyelem) == 40 && offsetof(KEVR_KEYTYPE_MAP, itm_name) == 64 &&
              offsetof(KEVR_KEYTYPE_MAP, text_88) == 88);
static_assert(offsetof(KEVR_KEYTYPE_ITM, itm_name) == 64);
static_assert(offsetof(KEVR_GRP_INFO, grp_kind) == 40 && offsetof(KEVR_GRP_INFO, label) == 60 &&
              offsetof(KEVR_GRP_INFO, ent_class) == 88 && offsetof(KEVR_GRP_INFO, desc) == 112);
static_assert(offsetof(KEVR_ITM_INFO, keyset) == 36 && offsetof(KEVR_ITM_INFO, dbl_48) == 48 &&
              offsetof(KEVR_ITM_INFO, itm_name) == 64 && offsetof(KEVR_ITM_INFO, itm_type) == 88 &&
              offsetof(KEVR_ITM_INFO, srcitm) == 96 && offsetof(KEVR_ITM_INFO, short_label) == 144 &&
              offsetof(KEVR_ITM_INFO, unit) == 168 && offsetof(KEVR_ITM_INFO, freq_type) == 192 &&
              offsetof(KEVR_ITM_INFO, desc) == 280);
static_assert(offsetof(KEVR_ITM_REL, reltype) == 48);
static_assert(offsetof(KEVR_ITM_VARNT, desc) == 56 && offsetof(KEVR_ITM_VARNT, text_136) == 136);
static_assert(offsetof(KEVR_MISS_VAL, dbl_8) == 8 && offsetof(KEVR_MISS_VAL, misscd) == 16 &&
              offsetof(KEVR_MISS_VAL, missname) == 24 && offsetof(KEVR_MISS_VAL, text_52) == 52 &&
              offsetof(KEVR_MISS_VAL, desc) == 64);
static_assert(offsetof(KEVR_STRUCT_MBR, struct_name) == 16 && offsetof(KEVR_STRUCT_MBR, itm_name) == 40);
static_assert(offsetof(KEVR_KEYSET_ITM, value) == 32);
static_assert(offsetof(KEVR_DATA_ITM, modid) == 20 && offsetof(KEVR_DATA_ITM, objseq) == 28 &&
              offsetof(KEVR_DATA_ITM, calid) == 36 && offsetof(KEVR_DATA_ITM, maxarr) == 40 &&
              offsetof(KEVR_DATA_ITM, itm_name) == 48 && offsetof(KEVR_DATA_ITM, fiscal) == 74 &&
              offsetof(KEVR_DATA_ITM, modflag) == 76 && offsetof(KEVR_DATA_ITM, objptr) == 80);
static_assert(offsetof(KEVR_DATA_ITM_DENSITY, itm_name) == 24);
static_assert(offsetof(KEVR_DATA_ITM_DERV, dervcd) == 16 && offsetof(KEVR_DATA_ITM_DERV, itm_name) == 24);
static_assert(offsetof(KEVR_ITM_PARAM, param_name) == 32 && offsetof(KEVR_ITM_PARAM, dflt) == 64 &&
              offsetof(KEVR_ITM_PARAM, minval) == 144 && offsetof(KEVR_ITM_PARAM, maxval) == 224);
static_assert(offsetof(KEVR_DB, dbcd) == 24 && offsetof(KEVR_DB, text_144) == 144);
static_assert(offsetof(KEVR_DB_RLSE, ref_versn) == 32 && offsetof(KEVR_DB_RLSE, rlse_versn) == 40);
static_assert(offsetof(KEVR_REF_VERSN, versn) == 8);
static_assert(offsetof(KEVR_OVU_PARMS, errprintflag) == 44 && offsetof(KEVR_OVU_PARMS, numerrmsgs) == 48 &&
              offsetof(KEVR_OVU_PARMS, defaultpriv) == 52 && offsetof(KEVR_OVU_PARMS, text_56) == 56);

// The reference structure: `loaded`, then per array (in file order) the array
// object and a typed pointer to its first row (always the object's element
// pointer), with the seven alternate indexes after the arrays they index.
#define KEVR_REF_PAIR(T, name) \
  KEVR_ARRAY* name##_arr;      \
  T* name;
struct KEVR_CA_REF {
  int32_t loaded;  // 1 while it holds a complete reference
  KEVR_REF_PAIR(KEVR_CA_SET_TYPE, kevr_ca_set_type)             //  1
  KEVR_REF_PAIR(KEVR_CA_ARR_TYPE, kevr_ca_arr_type)             //  2
  KEVR_REF_PAIR(KEVR_CA_SUB_TYPE, kevr_ca_sub_type)             //  3
  KEVR_REF_PAIR(KEVR_CA_OBJ_TYPE, kevr_ca_obj_type)             //  4
  KEVR_REF_PAIR(KEVR_CA_SCD_ID, kevr_ca_scd_id)                 //  5
  KEVR_REF_PAIR(KEVR_CA_SET_ID, kevr_ca_set_id)                 //  6
  KEVR_REF_PAIR(KEVR_CA_MOD_ID, kevr_ca_mod_id)                 //  7
  KEVR_REF_PAIR(KEVR_CA_ITM_MOD, kevr_ca_itm_mod)               //  8
  KEVR_REF_PAIR(KEVR_CA_OBJ_ID, kevr_ca_obj_id)                 //  9
  KEVR_REF_PAIR(KEVR_CA_CAL, kevr_ca_cal)                       // 10
  KEVR_REF_PAIR(KEVR_CA_CAL_ID, kevr_ca_cal_id)                 // 11
  KEVR_REF_PAIR(KEVR_CA_CAL_FREQ, kevr_ca_cal_freq)             // 12
  KEVR_REF_PAIR(KEVR_ITM_APP, kevr_itm_app)                     // 13
  KEVR_REF_PAIR(KEVR_ITM_TYPE, kevr_itm_type)                   // 14
  KEVR_REF_PAIR(KEVR_ITM_CAL, kevr_itm_cal)                     // 15
  KEVR_ITM_CAL** kevr_alt_itm_cal;
  KEVR_REF_PAIR(KEVR_KEYSET, kevr_keyset)                       // 16
  KEVR_REF_PAIR(KEVR_ENT_CLASS, kevr_ent_class)                 // 17
  KEVR_REF_PAIR(KEVR_KEYTYPE_INFO, kevr_keytype_info)           // 18
  KEVR_REF_PAIR(KEVR_KEYTYPE_ELEM, kevr_keytype_elem)           // 19
  KEVR_KEYTYPE_ELEM** kevr_alt_keytype_elem;
  KEVR_REF_PAIR(KEVR_KEYTYPE_MAP, kevr_keytype_map)             // 20
  KEVR_KEYTYPE_MAP** kevr_alt_keytype_map;
  KEVR_REF_PAIR(KEVR_KEYTYPE_ITM, kevr_keytype_itm)             // 21
  KEVR_KEYTYPE_ITM** kevr_alt_keytype_itm;
  KEVR_REF_PAIR(KEVR_GRP_INFO, kevr_grp_info)                   // 22
  KEVR_REF_PAIR(KEVR_GRP_STRUCT, kevr_grp_struct)               // 23
  KEVR_REF_PAIR(KEVR_GRP_MBR, kevr_grp_mbr)                     // 24
  KEVR_REF_PAIR(KEVR_ITM_INFO, kevr_itm_info)                   // 25
  KEVR_REF_PAIR(KEVR_ITM_REL, kevr_itm_rel)                     // 26
  KEVR_REF_PAIR(KEVR_ITM_ENT, kevr_itm_ent)                     // 27
  KEVR_REF_PAIR(KEVR_ITM_SRC, kevr_itm_src)                     // 28
  KEVR_REF_PAIR(KEVR_ITM_MBR, kevr_itm_mbr)                     // 29
  KEVR_ITM_MBR** kevr_alt_itm_mbr;
  KEVR_REF_PAIR(KEVR_ITM_VARNT, kevr_itm_varnt)                 // 30
  KEVR_REF_PAIR(KEVR_MISS_INFO, kevr_miss_info)                 // 31
  KEVR_REF_PAIR(KEVR_MISS_VAL, kevr_miss_val)                   // 32
  KEVR_REF_PAIR(KEVR_STRUCT_INFO, kevr_struct_info)             // 33
  KEVR_REF_PAIR(KEVR_STRUCT_MBR, kevr_struct_mbr)               // 34
  KEVR_STRUCT_MBR** kevr_alt_struct_mbr;
  KEVR_STRUCT_MBR** kevr_alt_struct_mbr_key;
  KEVR_REF_PAIR(KEVR_KEYSET_ITM, kevr_keyset_itm)               // 35
  KEVR_REF_PAIR(KEVR_DATA_ITM, kevr_data_itm)                   // 36
  KEVR_REF_PAIR(KEVR_DATA_ITM_DENSITY, kevr_data_itm_density)   // 37
  KEVR_REF_PAIR(KEVR_DATA_ITM_DERV, kevr_data_itm_derv)         // 38
  KEVR_REF_PAIR(KEVR_ITM_PARAM, kevr_itm_param)                 // 39
  KEVR_REF_PAIR(KEVR_ITM_PARAM_XREF, kevr_itm_param_xref)       // 40
  KEVR_REF_PAIR(KEVR_TSP_SRC, kevr_tsp_src)                     // 41
  KEVR_REF_PAIR(KEVR_DB, kevr_db)                               // 42
  KEVR_REF_PAIR(KEVR_DB_CONT, kevr_db_cont)                     // 43
  KEVR_REF_PAIR(KEVR_DB_RLSE, kevr_db_rlse)                     // 44
  KEVR_REF_PAIR(KEVR_REF_VERSN, kevr_ref_versn)                 // 45
  KEVR_REF_PAIR(KEVR_OVU_PARMS, kevr_ovu_parms)                 // 46
};
#undef KEVR_REF_PAIR
static_assert(std::is_standard_layout_v<KEVR_CA_REF>);
static_assert(offsetof(KEVR_CA_REF, kevr_ca_set_type_arr) == 8);
static_assert(sizeof(KEVR_CA_REF) == 8 + 46 * 16 + 7 * 8);
