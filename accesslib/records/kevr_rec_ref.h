// Rows of the reference arrays of a database (types 400 to 411, 420 to 428 and
// 430 to 454) in their stored layout: rows are read and written in whole
// blocks. Unnamed fields are named after their offset (int_4, text_8, ...) and
// carried unchanged.
#pragma once

#include "kevr_rec_desc.h"

// Lays out the reference rows as field lists, so one list can produce a struct and also drive
// other per-field code. The caller supplies F and gets the kind, the name and the element count of
// a field. KEVR_RECORD then ties a list to its type number and its stored size in bytes. Field
// order is file order: moving, resizing or inserting a field shifts what follows it and breaks
// reading of existing databases. Apart from KEVR_DATA_ITM, which adds a pointer in memory, a list
// adds up exactly to its stated size, with no room for padding.
#define KEVR_CA_SET_TYPE_FIELDS(F) \
  F(INT, settype, 1)               \
  F(INT, int_4, 1)                 \
  F(TEXT, text_8, 8)               \
  F(TEXT, name, 80)
// The size is the sum of the list: two integers of 4 bytes, then 8 and 80 bytes of text, give 96.
// Work the sum out again whenever a list changes.
KEVR_RECORD(KEVR_CA_SET_TYPE, 400, 96);

#define KEVR_CA_ARR_TYPE_FIELDS(F) \
  F(INT, arrtype, 1)               \
  F(INT, int_4, 1)                 \
  F(INT, int_8, 1)                 \
  F(INT, int_12, 1)                \
  F(TEXT, text_16, 32)             \
  F(TEXT, name, 80)
// Integers stand before text here, so the integers stay on 4-byte boundaries and no filler is
// needed: 4 * 4 + 32 + 80 = 128.
KEVR_RECORD(KEVR_CA_ARR_TYPE, 401, 128);

#define KEVR_CA_SUB_TYPE_FIELDS(F) \
  F(INT, subtype, 1)               \
  F(INT, int_4, 1)                 \
  F(TEXT, name, 80)
KEVR_RECORD(KEVR_CA_SUB_TYPE, 402, 88);

#define KEVR_CA_OBJ_TYPE_FIELDS(F) \
  F(INT, objtype, 1)               \
  F(INT, int_4, 1)                 \
  F(TEXT, name, 80)
KEVR_RECORD(KEVR_CA_OBJ_TYPE, 403, 88);

// A secondary-index row; keytype to bufsize become the index type built from it.
#define KEVR_CA_SCD_ID_FIELDS(F)                                   \
  F(INT, scdid, 1)                                                 \
  F(INT, keytype, 1)     /* key structure type */                  \
  F(INT, typeinfo, 1)    /* copied into the index */               \
  F(INT, keysperpage, 1)                                           \
  F(INT, bufsize, 1)     /* buffer size of the index file */       \
  F(INT, int_20, 1)                                                \
  F(TEXT, name, 80)
// The four fields that go into the index type lie side by side at offsets 4 to 19; int_20 follows
// them and is not part of that group.
KEVR_RECORD(KEVR_CA_SCD_ID, 404, 104);

#define KEVR_CA_SET_ID_FIELDS(F)                                   \
  F(INT, setid, 1)                                                 \
  F(INT, settype, 1) /* 1 stock, 2 QTN, 3 index, 4 ZMB, 5 treasury */ \
  F(TEXT, name, 80)
KEVR_RECORD(KEVR_CA_SET_ID, 405, 88);

// fileattr is an array of three integers at offsets 28, 32 and 36, which is why name starts at 40.
// Changing its count moves name and the three texts behind it.
#define KEVR_CA_MOD_ID_FIELDS(F) \
  F(INT, modid, 1)               \
  F(INT, setid, 1)               \
  F(INT, int_8, 1)               \
  F(INT, modbit, 1)              \
  F(INT, growsize, 1)            \
  F(INT, growmode, 1)            \
  F(INT, bufsize, 1)             \
  F(INT, fileattr, 3)            \
  F(TEXT, name, 80)              \
  F(TEXT, text_120, 16)          \
  F(TEXT, text_136, 16)          \
  F(TEXT, text_152, 256)
KEVR_RECORD(KEVR_CA_MOD_ID, 406, 408);

// Per kind of item object (item, integer item, text item, footnote, data code)
// two counts: objcnt[2k] time-series objects, objcnt[2k + 1] other objects.
#define KEVR_CA_ITM_MOD_FIELDS(F) \
  F(INT, itmmodid, 1)             \
  F(INT, objcnt, 10)              \
  F(INT, int_44, 1)
// The ten counts are five kinds times two. For text items k is 2, so objcnt[4] counts the
// time-series objects and objcnt[5] the others, at offsets 20 and 24. A new kind would need two
// more counts and would push int_44 away from its offset.
KEVR_RECORD(KEVR_CA_ITM_MOD, 407, 48);

#define KEVR_CA_OBJ_ID_FIELDS(F)                       \
  F(INT, objid, 1)                                     \
  F(INT, kind, 1) /* 2 time series, 3 array, 5 row */  \
  F(INT, arrtype, 1)                                   \
  F(INT, subtype, 1)                                   \
  F(TEXT, name, 80)
KEVR_RECORD(KEVR_CA_OBJ_ID, 408, 96);

// A calendar type is identified by both numbers together, so compare typeinfo1 and typeinfo2 as a
// pair; calcd is the text code by which KEVR_CA_CAL_ID rows refer to this row.
#define KEVR_CA_CAL_FIELDS(F)                                 \
  F(INT, typeinfo1, 1) /* the two numbers of a calendar type */ \
  F(INT, typeinfo2, 1)                                        \
  F(TEXT, calcd, 8)                                           \
  F(TEXT, name, 80)                                           \
  F(TEXT, text_96, 256)
KEVR_RECORD(KEVR_CA_CAL, 409, 352);

// This row links two others by text code rather than by number: calcd leads to the calendar type
// and freqcd to the frequency row that holds the capacity. Both codes are 8 bytes wide here and in
// the rows they refer to, so they can be compared over the full width.
#define KEVR_CA_CAL_ID_FIELDS(F)                  \
  F(INT, calid, 1)                                \
  F(INT, int_4, 1)                                \
  F(TEXT, name, 80)                               \
  F(TEXT, calcd, 8)  /* a KEVR_CA_CAL code */      \
  F(TEXT, freqcd, 8) /* a KEVR_CA_CAL_FREQ code */ \
  F(TEXT, text_104, 24)                           \
  F(TEXT, text_128, 256)
KEVR_RECORD(KEVR_CA_CAL_ID, 410, 384);

#define KEVR_CA_CAL_FREQ_FIELDS(F)                     \
  F(INT, maxarr, 1) /* capacity of the calendar type */ \
  F(INT, int_4, 1)                                     \
  F(TEXT, freqcd, 8)                                   \
  F(TEXT, text_16, 256)
KEVR_RECORD(KEVR_CA_CAL_FREQ, 411, 272);

#define KEVR_ITM_APP_FIELDS(F) \
  F(INT, app_id, 1)            \
  F(INT, setid, 1)             \
  F(TEXT, name, 80)            \
  F(TEXT, text_88, 8)          \
  F(TEXT, text_96, 80)
KEVR_RECORD(KEVR_ITM_APP, 420, 176);

// itm_type is 8 bytes here but 4 in KEVR_ITM_INFO. Limit a comparison or copy between the two to
// the narrower field.
#define KEVR_ITM_TYPE_FIELDS(F) \
  F(TEXT, itm_type, 8)          \
  F(TEXT, desc, 256)
KEVR_RECORD(KEVR_ITM_TYPE, 421, 264);

// freqcd has only 4 bytes in this row, against 8 in the calendar rows. Copying 8 bytes into it
// would overwrite fiscal_disp_cd, which starts right behind it at offset 12.
#define KEVR_ITM_CAL_FIELDS(F) \
  F(INT, app_id, 1)            \
  F(INT, seq, 1)               \
  F(TEXT, freqcd, 4)           \
  F(TEXT, fiscal_disp_cd, 4)   \
  F(TEXT, itm_name, 24)        \
  F(TEXT, text_40, 8)          \
  F(TEXT, text_48, 256)
KEVR_RECORD(KEVR_ITM_CAL, 422, 304);

#define KEVR_KEYSET_FIELDS(F) \
  F(INT, keyset, 1)           \
  F(INT, int_4, 1)            \
  F(TEXT, tag, 24)            \
  F(TEXT, desc, 256)
KEVR_RECORD(KEVR_KEYSET, 423, 288);

#define KEVR_ENT_CLASS_FIELDS(F)                   \
  F(INT, ent_level, 1)                             \
  F(INT, int_4, 1)                                 \
  F(TEXT, ent_class, 24)                           \
  F(TEXT, key_lvl, 8) /* "M" master, "D" detail */ \
  F(TEXT, desc, 256)
KEVR_RECORD(KEVR_ENT_CLASS, 424, 296);

// The default is a flag on a row and not a reference held by the application, so finding it means
// scanning the rows of one app_id for "Y". The layout itself does not prevent two such rows.
#define KEVR_KEYTYPE_INFO_FIELDS(F)                             \
  F(INT, app_id, 1)                                             \
  F(INT, int_4, 1)                                              \
  F(TEXT, keytype, 24)                                          \
  F(TEXT, dflt, 8) /* "Y": the application's default key type */ \
  F(TEXT, desc, 256)
KEVR_RECORD(KEVR_KEYTYPE_INFO, 425, 296);

// This row and KEVR_KEYTYPE_ITM are both 88 bytes and agree in kinds and offsets throughout, but
// the text at offset 64 is an entity class here and an item name there. Size cannot tell them
// apart; the type number, 426 or 428, must.
#define KEVR_KEYTYPE_ELEM_FIELDS(F) \
  F(INT, app_id, 1)                 \
  F(INT, seq, 1)                    \
  F(INT, rectype, 1)                \
  F(INT, int_12, 1)                 \
  F(TEXT, keytype, 24)              \
  F(TEXT, keyelem, 24)              \
  F(TEXT, ent_class, 24)
KEVR_RECORD(KEVR_KEYTYPE_ELEM, 426, 88);

#define KEVR_KEYTYPE_MAP_FIELDS(F) \
  F(INT, app_id, 1)                \
  F(INT, seq, 1)                   \
  F(INT, int_8, 1)                 \
  F(INT, int_12, 1)                \
  F(TEXT, keytype, 24)             \
  F(TEXT, keyelem, 24)             \
  F(TEXT, itm_name, 24)            \
  F(TEXT, text_88, 8)
// Up to offset 88 the fields match KEVR_KEYTYPE_ITM, but text_88 makes this row 8 bytes longer. An
// array of one cannot be walked as the other: the second row starts at 96 here and at 88 there.
KEVR_RECORD(KEVR_KEYTYPE_MAP, 427, 96);

#define KEVR_KEYTYPE_ITM_FIELDS(F) \
  F(INT, app_id, 1)                \
  F(INT, seq, 1)                   \
  F(INT, int_8, 1)                 \
  F(INT, int_12, 1)                \
  F(TEXT, keytype, 24)             \
  F(TEXT, keyelem, 24)             \
  F(TEXT, itm_name, 24)
KEVR_RECORD(KEVR_KEYTYPE_ITM, 428, 88);

// Zero in grp_seq_num is a marker and not a position. Code that sorts groups by this number has to
// drop the zeros first, or the groups that are not offered would come out at the top.
#define KEVR_GRP_INFO_FIELDS(F)                               \
  F(INT, app_id, 1)                                           \
  F(INT, grp_seq_num, 1) /* 0: the group is not offered */    \
  F(INT, int_8, 1)                                            \
  F(INT, int_12, 1)                                           \
  F(TEXT, grp_name, 24)                                       \
  F(TEXT, grp_kind, 4)                                        \
  F(TEXT, text_44, 8)                                         \
  F(TEXT, text_52, 8)                                         \
  F(TEXT, label, 24)                                          \
  F(TEXT, text_84, 2)                                         \
  F(TEXT, text_86, 2)                                         \
  F(TEXT, ent_class, 24)                                      \
  F(TEXT, desc, 256)
// The two 2-byte texts at 84 and 86 together bring ent_class to offset 88; dropping or widening
// one of them would shift ent_class and desc.
KEVR_RECORD(KEVR_GRP_INFO, 430, 368);

#define KEVR_GRP_STRUCT_FIELDS(F) \
  F(INT, int_0, 1)                \
  F(INT, int_4, 1)                \
  F(TEXT, grp_name, 24)           \
  F(TEXT, struct_name, 24)
KEVR_RECORD(KEVR_GRP_STRUCT, 431, 56);

// seq comes before app_id here, while KEVR_ITM_MBR has app_id first. Both rows are 56 bytes with
// two integers and two 24-byte names, so reading one as the other fits in size but swaps the two
// numbers.
#define KEVR_GRP_MBR_FIELDS(F) \
  F(INT, seq, 1)               \
  F(INT, app_id, 1)            \
  F(TEXT, grp_name, 24)        \
  F(TEXT, mbr_name, 24)
KEVR_RECORD(KEVR_GRP_MBR, 432, 56);

// The twelve integers fill exactly 48 bytes, which puts both doubles on 8-byte boundaries without
// padding. Adding a single integer before them would make the compiler insert a gap and break the
// stored layout. Since dbl_48 is NaN in an empty row, clearing a row to zero bytes does not
// produce an empty one, and an == test never detects it; use a NaN test.
#define KEVR_ITM_INFO_FIELDS(F)                  \
  F(INT, len, 1)                                 \
  F(INT, type, 1)                                \
  F(INT, disptype, 1)                            \
  F(INT, itm_kind, 1)                            \
  F(INT, int_16, 1)                              \
  F(INT, int_20, 1)                              \
  F(INT, fmtlen, 1)                              \
  F(INT, fmtdec, 1)                              \
  F(INT, int_32, 1)                              \
  F(INT, keyset, 1)                              \
  F(INT, int_40, 1)                              \
  F(INT, int_44, 1)                              \
  F(DOUBLE, dbl_48, 1) /* NaN in an empty row */ \
  F(DOUBLE, dbl_56, 1)                           \
  F(TEXT, itm_name, 24)                          \
  F(TEXT, itm_type, 4)                           \
  F(TEXT, derived, 4)                            \
  F(TEXT, srcitm, 16)                            \
  F(TEXT, text_112, 16)                          \
  F(TEXT, text_128, 16)                          \
  F(TEXT, short_label, 24)                       \
  F(TEXT, unit, 8)                               \
  F(TEXT, itm_class, 8)                          \
  F(TEXT, scope, 8)                              \
  F(TEXT, freq_type, 4)                          \
  F(TEXT, text_196, 4)                           \
  F(TEXT, text_200, 80)                          \
  F(TEXT, desc, 256)
// The size 536 is also a multiple of 8, so the doubles stay aligned in the second and later rows
// of an array. Note that srcitm holds 16 bytes while itm_name holds 24, so a long item name does
// not fit into it.
KEVR_RECORD(KEVR_ITM_INFO, 433, 536);

// Without leading integers, itm_name starts at offset 0, unlike the other 56-byte item rows, where
// it starts at 8. Code that finds the name by a shared offset would go wrong here.
#define KEVR_ITM_REL_FIELDS(F) \
  F(TEXT, itm_name, 24)        \
  F(TEXT, parnt_itm, 24)       \
  F(TEXT, reltype, 8)
KEVR_RECORD(KEVR_ITM_REL, 434, 56);

#define KEVR_ITM_ENT_FIELDS(F) \
  F(INT, int_0, 1)             \
  F(INT, int_4, 1)             \
  F(TEXT, itm_name, 24)        \
  F(TEXT, text_32, 24)
KEVR_RECORD(KEVR_ITM_ENT, 435, 56);

// The list is the same as that of KEVR_ITM_ENT, field for field. Only the type number, 436 against
// 435, separates the two, so keep it with the data when rows are handled as plain bytes.
#define KEVR_ITM_SRC_FIELDS(F) \
  F(INT, int_0, 1)             \
  F(INT, int_4, 1)             \
  F(TEXT, itm_name, 24)        \
  F(TEXT, text_32, 24)
KEVR_RECORD(KEVR_ITM_SRC, 436, 56);

#define KEVR_ITM_MBR_FIELDS(F) \
  F(INT, app_id, 1)            \
  F(INT, seq, 1)               \
  F(TEXT, grp_name, 24)        \
  F(TEXT, itm_name, 24)
KEVR_RECORD(KEVR_ITM_MBR, 437, 56);

// desc is 80 bytes in this row but 256 in the other rows that have a desc. A description taken
// from KEVR_ITM_INFO may have to be cut to fit, or it would run into text_136.
#define KEVR_ITM_VARNT_FIELDS(F) \
  F(INT, subno, 1)               \
  F(INT, int_4, 1)               \
  F(TEXT, itm_name, 24)          \
  F(TEXT, short_label, 24)       \
  F(TEXT, desc, 80)              \
  F(TEXT, text_136, 256)
KEVR_RECORD(KEVR_ITM_VARNT, 438, 392);

#define KEVR_MISS_INFO_FIELDS(F) \
  F(TEXT, misscd, 8)             \
  F(TEXT, text_8, 24)            \
  F(TEXT, desc, 256)
KEVR_RECORD(KEVR_MISS_INFO, 439, 288);

// The integer and the float share the first 8 bytes, so dbl_8 is aligned without padding. Rows of
// this type refer to KEVR_MISS_INFO by misscd, 8 bytes wide in both. As NaN differs even from
// itself, comparing dbl_8 of two empty rows with == gives false.
#define KEVR_MISS_VAL_FIELDS(F)                 \
  F(INT, int_0, 1)                              \
  F(FLOAT, flt_4, 1)                            \
  F(DOUBLE, dbl_8, 1) /* NaN in an empty row */ \
  F(TEXT, misscd, 8)                            \
  F(TEXT, missname, 24)                         \
  F(TEXT, text_48, 2)                           \
  F(TEXT, text_50, 2)                           \
  F(TEXT, text_52, 12)                          \
  F(TEXT, desc, 256)
KEVR_RECORD(KEVR_MISS_VAL, 440, 320);

#define KEVR_STRUCT_INFO_FIELDS(F) \
  F(INT, int_0, 1)                 \
  F(INT, int_4, 1)                 \
  F(TEXT, struct_name, 24)         \
  F(TEXT, text_32, 256)            \
  F(TEXT, text_288, 256)
KEVR_RECORD(KEVR_STRUCT_INFO, 441, 544);

// Ordinary members and key members of a structure share this table. Code that builds a key must
// skip rows whose keyseq is 0 and order the rest by keyseq: members numbered 0, 2 and 1 give a key
// of the third row followed by the second.
#define KEVR_STRUCT_MBR_FIELDS(F)                \
  F(INT, keyseq, 1) /* 0: not a key member */    \
  F(INT, int_4, 1)                               \
  F(INT, int_8, 1)                               \
  F(INT, int_12, 1)                              \
  F(TEXT, struct_name, 24)                       \
  F(TEXT, itm_name, 24)
KEVR_RECORD(KEVR_STRUCT_MBR, 442, 64);

// value cannot simply be compared as literal text: look at its first byte for "*" before testing
// for equality, or a wildcard row would match only an item that really contains the asterisk.
#define KEVR_KEYSET_ITM_FIELDS(F)                    \
  F(INT, keyset, 1)                                  \
  F(INT, int_4, 1)                                   \
  F(TEXT, itm_name, 24)                              \
  F(TEXT, value, 24) /* a leading "*" is a wildcard */
KEVR_RECORD(KEVR_KEYSET_ITM, 443, 56);

// 80 bytes in the file; in memory one more field, the bound data object.
inline constexpr int KEVR_DATA_ITM_STORED_SIZE = 80;
// objptr has to stay last, since the first 80 bytes are the stored part: 48 bytes of integers, 24
// of name and four texts of 2 bytes. It holds an address that means nothing outside the running
// process, so a loaded or copied row must be bound again before use. Copying the raw bytes of the
// whole struct would carry the address along and break the rule that a copy starts with null.
#define KEVR_DATA_ITM_FIELDS(F)                                   \
  F(INT, keyset, 1)                                               \
  F(INT, int_4, 1)                                                \
  F(INT, objid, 1)                                                \
  F(INT, objnum, 1)                                               \
  F(INT, int_16, 1)                                               \
  F(INT, modid, 1)                                                \
  F(INT, modobjid, 1)                                             \
  F(INT, objseq, 1)                                               \
  F(INT, int_32, 1)                                               \
  F(INT, calid, 1)                                                \
  F(INT, maxarr, 1)                                               \
  F(INT, int_44, 1)                                               \
  F(TEXT, itm_name, 24)                                           \
  F(TEXT, text_72, 2)                                             \
  F(TEXT, fiscal, 2)  /* "F": fiscal item */                      \
  F(TEXT, modflag, 2) /* "Y": part of its module's object list */ \
  F(TEXT, text_78, 2)                                             \
  F(PTR, objptr, 1)   /* never stored; null after a load or copy */
// The size given is that of the file row and not sizeof. With 8-byte pointers a row takes 88 bytes
// in memory, so row 2 starts at 160 in the file but at 176 in an array. Block transfers and offset
// calculations must not mix the two steps.
KEVR_RECORD(KEVR_DATA_ITM, 444, KEVR_DATA_ITM_STORED_SIZE);

#define KEVR_DATA_ITM_DENSITY_FIELDS(F) \
  F(INT, int_0, 1)                      \
  F(INT, int_4, 1)                      \
  F(INT, int_8, 1)                      \
  F(INT, int_12, 1)                     \
  F(INT, int_16, 1)                     \
  F(INT, int_20, 1)                     \
  F(TEXT, itm_name, 24)
KEVR_RECORD(KEVR_DATA_ITM_DENSITY, 445, 48);

// keyset and itm_name also occur in KEVR_DATA_ITM, but there the name is at offset 48 and here at
// 24, so address the fields by name and not by a common offset.
#define KEVR_DATA_ITM_DERV_FIELDS(F) \
  F(INT, keyset, 1)                  \
  F(INT, kind, 1)                    \
  F(INT, int_8, 1)                   \
  F(INT, int_12, 1)                  \
  F(INT, dervcd, 1)                  \
  F(INT, int_20, 1)                  \
  F(TEXT, itm_name, 24)              \
  F(TEXT, text_48, 8)
KEVR_RECORD(KEVR_DATA_ITM_DERV, 446, 56);

// The default and both limits are text, at offsets 64, 144 and 224. Numeric limits have to be
// converted before comparing, since as text "10" sorts before "9".
#define KEVR_ITM_PARAM_FIELDS(F) \
  F(INT, param_type, 1)          \
  F(INT, int_4, 1)               \
  F(TEXT, param, 24)             \
  F(TEXT, param_name, 16)        \
  F(TEXT, text_48, 16)           \
  F(TEXT, dflt, 80)              \
  F(TEXT, minval, 80)            \
  F(TEXT, maxval, 80)
KEVR_RECORD(KEVR_ITM_PARAM, 447, 304);

#define KEVR_ITM_PARAM_XREF_FIELDS(F) \
  F(INT, keyset, 1)                   \
  F(INT, parmpos, 1)                  \
  F(TEXT, itm_name, 24)               \
  F(TEXT, param, 24)
KEVR_RECORD(KEVR_ITM_PARAM_XREF, 448, 56);

#define KEVR_TSP_SRC_FIELDS(F) \
  F(INT, setid, 1)             \
  F(INT, wanted, 1)            \
  F(TEXT, itm_name, 24)
KEVR_RECORD(KEVR_TSP_SRC, 449, 32);

#define KEVR_DB_FIELDS(F) \
  F(INT, int_0, 1)        \
  F(INT, int_4, 1)        \
  F(INT, int_8, 1)        \
  F(INT, int_12, 1)       \
  F(INT, int_16, 1)       \
  F(INT, int_20, 1)       \
  F(TEXT, dbcd, 8)        \
  F(TEXT, text_32, 16)    \
  F(TEXT, text_48, 16)    \
  F(TEXT, text_64, 80)    \
  F(TEXT, text_144, 16)
KEVR_RECORD(KEVR_DB, 450, 160);

#define KEVR_DB_CONT_FIELDS(F) \
  F(TEXT, text_0, 16)          \
  F(TEXT, text_16, 16)         \
  F(TEXT, text_32, 256)
KEVR_RECORD(KEVR_DB_CONT, 451, 288);

// The six integers and two 4-byte texts fill 32 bytes ahead of the version texts. ref_versn is as
// wide as versn in KEVR_REF_VERSN, so the two can be compared without cutting either.
#define KEVR_DB_RLSE_FIELDS(F) \
  F(INT, int_0, 1)             \
  F(INT, int_4, 1)             \
  F(INT, int_8, 1)             \
  F(INT, int_12, 1)            \
  F(INT, int_16, 1)            \
  F(INT, int_20, 1)            \
  F(TEXT, text_24, 4)          \
  F(TEXT, text_28, 4)          \
  F(TEXT, ref_versn, 8)        \
  F(TEXT, rlse_versn, 8)
KEVR_RECORD(KEVR_DB_RLSE, 452, 48);

#define KEVR_REF_VERSN_FIELDS(F) \
  F(INT, int_0, 1)               \
  F(INT, int_4, 1)               \
  F(TEXT, versn, 8)              \
  F(TEXT, text_16, 8)            \
  F(TEXT, text_24, 256)
KEVR_RECORD(KEVR_REF_VERSN, 453, 280);

// int_40 sits in the middle of the settings, between logflag and errprintflag. It must be stepped
// over when they are passed on, but it cannot be removed: errprintflag would slide from offset 44
// to 40 and the later settings would be read from the wrong places.
#define KEVR_OVU_PARMS_FIELDS(F)                          \
  F(INT, maxroots, 1)                                     \
  F(INT, maxmods, 1)                                      \
  F(INT, maxsets, 1)                                      \
  F(INT, maxcals, 1)                                      \
  F(INT, maxcalind, 1)                                    \
  F(INT, maxscnds, 1)                                     \
  F(INT, maxkeys, 1)                                      \
  F(INT, addrbufsize, 1)                                  \
  F(INT, bufmultsize, 1)                                  \
  F(INT, logflag, 1)                                      \
  F(INT, int_40, 1) /* not taken by the configuration */  \
  F(INT, errprintflag, 1)                                 \
  F(INT, numerrmsgs, 1)                                   \
  F(INT, defaultpriv, 1)                                  \
  F(TEXT, text_56, 256)
// Fourteen integers take 56 bytes and the text 256, which gives 312. A new setting therefore
// cannot be added without changing the stored row size.
KEVR_RECORD(KEVR_OVU_PARMS, 454, 312);
