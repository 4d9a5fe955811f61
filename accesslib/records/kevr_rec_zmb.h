// ZMB records (types 300 to 356) in their stored layout. The rows the merged
// sets read field by field (master, company, index rows, securities, links,
// the data-group reference rows) are known field by field; the texts whose
// names the library does not use are named after their offset (text_N). Of
// the others the library knows where the numbers lie and reads the rest
// through the reference data items (names and offsets) of the database, so
// their lists end in one run of bytes that no conversion touches (bytes_N, N
// its offset). The sizes of 340 to 356 are the bytes their clearing writes;
// those of 335 to 338 are not known, and their lists give only the leading
// numbers.
#pragma once

#include "kevr_rec_desc.h"
#include "kevr_rec_index.h"

// Master row of a ZMB record (type 300).
#define KEVR_ZMB_MASTER_FIELDS(F) \
  F(INT, gvkey, 1) \
  F(INT, int_4, 1) \
  F(INT, fyr_beg, 1) /* first and last annual fiscal year */ \
  F(INT, fyr_end, 1) \
  F(INT, fqtr_beg, 1) /* first and last fiscal quarter, YYYYQ */ \
  F(INT, fqtr_end, 1) \
  F(INT, begdt, 1) \
  F(INT, enddt, 1)
KEVR_RECORD(KEVR_ZMB_MASTER, 300, 32);

// Company row (type 301): the text at byte 2444 is set for a company. Its
// PERMCO and SIC code are the keys of the set's indexes 1 and 4.
#define KEVR_ZMB_COMPANY_FIELDS(F) \
  F(INT, gvkey, 1) \
  F(INT, permco, 1) \
  F(INT, siccd, 1) \
  F(INT, int_12, 4) \
  F(INT, int_28, 1) \
  F(TEXT, conm, 68) \
  F(TEXT, text_100, 68) \
  F(TEXT, text_168, 68) \
  F(TEXT, text_236, 68) \
  F(TEXT, text_304, 24) \
  F(TEXT, text_328, 2000) \
  F(TEXT, text_2328, 12) \
  F(TEXT, text_2340, 104) \
  F(TEXT, text_2444, 256) \
  F(TEXT, text_2700, 104) \
  F(TEXT, text_2804, 4) \
  F(TEXT, text_2808, 104) \
  F(TEXT, text_2912, 12) \
  F(TEXT, text_2924, 12) \
  F(TEXT, text_2936, 24) \
  F(TEXT, text_2960, 16) \
  F(TEXT, text_2976, 12) \
  F(TEXT, text_2988, 12) \
  F(TEXT, text_3000, 12) \
  F(TEXT, text_3012, 12) \
  F(TEXT, text_3024, 12) \
  F(TEXT, text_3036, 12) \
  F(TEXT, text_3048, 4) \
  F(TEXT, text_3052, 8) \
  F(TEXT, text_3060, 24) \
  F(TEXT, text_3084, 12) \
  F(TEXT, text_3096, 12) \
  F(TEXT, text_3108, 12) \
  F(TEXT, text_3120, 12) \
  F(TEXT, text_3132, 68)
KEVR_RECORD(KEVR_ZMB_COMPANY, 301, 3200);

// Index row (type 302): the text at byte 88 is set for an index.
#define KEVR_ZMB_IDX_INDEX_FIELDS(F) \
  F(INT, int_0, 2) \
  F(TEXT, text_8, 16) \
  F(TEXT, text_24, 4) \
  F(TEXT, text_28, 12) \
  F(TEXT, text_40, 12) \
  F(TEXT, text_52, 12) \
  F(TEXT, text_64, 12) \
  F(TEXT, text_76, 12) \
  F(TEXT, text_88, 12) \
  F(TEXT, text_100, 10) \
  F(TEXT, text_110, 2) \
  F(TEXT, text_112, 256)
KEVR_RECORD(KEVR_ZMB_IDX_INDEX, 302, 368);

// Index row of the second kind (type 303): its text at byte 8 is set for an index.
#define KEVR_ZMB_SPIND_FIELDS(F) \
  F(INT, int_0, 2) \
  F(TEXT, text_8, 12) \
  F(TEXT, text_20, 256) \
  F(TEXT, text_276, 4)
KEVR_RECORD(KEVR_ZMB_SPIND, 303, 280);

// One security of a company (type 304). Its PERMNO, ticker and CUSIP are the
// keys of the set's indexes 8, 6 and 2.
#define KEVR_ZMB_SECURITY_FIELDS(F) \
  F(INT, gvkey, 1) \
  F(INT, int_4, 1) \
  F(INT, iidseq, 1) /* the security's IID sequence number */ \
  F(INT, permno, 1) \
  F(INT, int_16, 2) \
  F(TEXT, iid, 4) \
  F(TEXT, text_28, 12) \
  F(TEXT, text_40, 12) \
  F(TEXT, ticker, 16) \
  F(TEXT, text_68, 16) \
  F(TEXT, text_84, 4) \
  F(TEXT, text_88, 4) \
  F(TEXT, cusip, 16) \
  F(TEXT, text_108, 4) \
  F(TEXT, text_112, 8) \
  F(TEXT, text_120, 12) \
  F(TEXT, text_132, 12)
KEVR_RECORD(KEVR_ZMB_SECURITY, 304, 144);

// Link of a ZMB company (type 305).
#define KEVR_ZMB_LINK_FIELDS(F)                                  \
  F(INT, linkdt, 1)                                              \
  F(INT, linkenddt, 1) /* 99999999 while open */                 \
  F(INT, lpermno, 1)                                             \
  F(INT, lpermco, 1)                                             \
  F(TEXT, liid, 4) /* IID of the company's security linked */    \
  F(TEXT, linktype, 4)                                           \
  F(TEXT, linkprim, 4)                                           \
  F(BYTES, unused, 4)
KEVR_RECORD(KEVR_ZMB_LINK, 305, 32);

// Used link of one composite read (type 306).
#define KEVR_ZMB_LINKUSED_FIELDS(F)                   \
  F(INT, linkdt, 1)                                   \
  F(INT, linkenddt, 1)                                \
  F(INT, linkseq, 1)                                  \
  F(INT, gvkey, 1)                                    \
  F(INT, lpermno, 1)                                  \
  F(INT, lpermco, 1)                                  \
  F(INT, usedflag, 1) /* 1 used, -1 not used */       \
  F(INT, reserved, 1)                                 \
  F(TEXT, linkprim, 4)                                \
  F(TEXT, linktype, 4)                                \
  F(TEXT, liid, 4)                                    \
  F(BYTES, unused, 4)
KEVR_RECORD(KEVR_ZMB_LINKUSED, 306, 48);

// Link range of a used link (type 307).
#define KEVR_ZMB_LINKRNG_FIELDS(F)                                      \
  F(INT, linkseq, 1)                                                    \
  F(INT, keyset, 1)                                                     \
  F(INT, calid, 1)                                                      \
  F(INT, begidx, 1)                                                     \
  F(INT, endidx, 1)                                                     \
  F(INT, previdx, 1)                                                    \
  F(INT, begdt, 1)                                                      \
  F(INT, enddt, 1)                                                      \
  F(INT, prevdt, 1)                                                     \
  F(INT, reserved, 1)                                                   \
  F(TEXT, rngtype, 8) /* "F" fiscal range, "C" calendar range */
KEVR_RECORD(KEVR_ZMB_LINKRNG, 307, 48);

#define KEVR_ZMB_COMPHIST_FIELDS(F) \
  F(INT, int_0, 10)                 \
  F(BYTES, bytes_40, 3168)
KEVR_RECORD(KEVR_ZMB_COMPHIST, 310, 3208);

#define KEVR_ZMB_ADJFACT_FIELDS(F) \
  F(INT, int_0, 2)                 \
  F(DOUBLE, dbl_8, 2)
KEVR_RECORD(KEVR_ZMB_ADJFACT, 311, 24);

#define KEVR_ZMB_HGIC_FIELDS(F) \
  F(INT, int_0, 2)              \
  F(BYTES, bytes_8, 48)
KEVR_RECORD(KEVR_ZMB_HGIC, 312, 56);

#define KEVR_ZMB_OFFTITL_FIELDS(F) \
  F(INT, int_0, 2)                 \
  F(BYTES, bytes_8, 56)
KEVR_RECORD(KEVR_ZMB_OFFTITL, 313, 64);

#define KEVR_ZMB_FILEDATE_FIELDS(F) \
  F(INT, int_0, 2)                  \
  F(BYTES, bytes_8, 16)
KEVR_RECORD(KEVR_ZMB_FILEDATE, 314, 24);

#define KEVR_ZMB_IPCD_FIELDS(F) \
  F(INT, int_0, 2)              \
  F(BYTES, bytes_8, 8)
KEVR_RECORD(KEVR_ZMB_IPCD, 315, 16);

#define KEVR_ZMB_SECHIST_FIELDS(F) \
  F(INT, int_0, 6)                 \
  F(BYTES, bytes_24, 120)
KEVR_RECORD(KEVR_ZMB_SECHIST, 320, 144);

#define KEVR_ZMB_SEC_MTHSPT_FIELDS(F) \
  F(INT, int_0, 2)                    \
  F(DOUBLE, dbl_8, 2)
KEVR_RECORD(KEVR_ZMB_SEC_MTHSPT, 321, 24);

#define KEVR_ZMB_SEC_MTH_FN_FIELDS(F) \
  F(INT, int_0, 2)                    \
  F(BYTES, bytes_8, 48)
KEVR_RECORD(KEVR_ZMB_SEC_MTH_FN, 322, 56);

#define KEVR_ZMB_SEC_SPIND_FIELDS(F) \
  F(INT, int_0, 6)                   \
  F(BYTES, bytes_24, 80)
KEVR_RECORD(KEVR_ZMB_SEC_SPIND, 323, 104);

#define KEVR_ZMB_IDXCST_HIS_FIELDS(F) F(INT, int_0, 4)
KEVR_RECORD(KEVR_ZMB_IDXCST_HIS, 324, 16);

#define KEVR_ZMB_SPIDX_CST_FIELDS(F) \
  F(INT, int_0, 2)                   \
  F(DOUBLE, dbl_8, 1)                \
  F(BYTES, bytes_16, 112)
KEVR_RECORD(KEVR_ZMB_SPIDX_CST, 325, 128);

// Footnote code (type 330) and text item (type 331).
#define KEVR_ZMB_FTNT_FIELDS(F) F(TEXT, code, 4)
KEVR_RECORD(KEVR_ZMB_FTNT, 330, 4);
#define KEVR_ZMB_TEXTITEM_FIELDS(F) F(TEXT, text, 16)
KEVR_RECORD(KEVR_ZMB_TEXTITEM, 331, 16);

// Stored row of a mapped item series (type 332): the value's 8 bytes are
// converted as one number.
#define KEVR_ZMB_STORED_FIELDS(F) \
  F(INT, tsidx, 1)  /* series index */ \
  F(INT, peridx, 1) /* period index */ \
  F(DOUBLE, value, 1)
KEVR_RECORD(KEVR_ZMB_STORED, 332, 16);

#define KEVR_ZMB_CURRENCY_FIELDS(F) \
  F(INT, int_0, 4)                  \
  F(BYTES, bytes_16, 112)
KEVR_RECORD(KEVR_ZMB_CURRENCY, 333, 128);

// Overflow row (type 334): a value longer than its series holds.
#define KEVR_ZMB_OVERFLOW_FIELDS(F) \
  F(INT, itemid, 1)                 \
  F(INT, date, 1)                   \
  F(TEXT, value, 16)
KEVR_RECORD(KEVR_ZMB_OVERFLOW, 334, 24);

#define KEVR_ZMB_335_FIELDS(F) F(INT, int_0, 4)
KEVR_LAYOUT(KEVR_ZMB_335, 335, 0);
#define KEVR_ZMB_336_FIELDS(F) F(INT, int_0, 2)
KEVR_LAYOUT(KEVR_ZMB_336, 336, 0);
#define KEVR_ZMB_337_FIELDS(F) \
  F(INT, int_0, 2)             \
  F(DOUBLE, dbl_8, 2)
KEVR_LAYOUT(KEVR_ZMB_337, 337, 0);
#define KEVR_ZMB_338_FIELDS(F) F(INT, int_0, 6)
KEVR_LAYOUT(KEVR_ZMB_338, 338, 0);

// ---- ZMB reference rows --------------------------------------------------------
// A reference code row begins with its code, the text a code key matches.
#define KEVR_ZMB_REFCODE_FIELDS(F) \
  F(TEXT, code, 16)                \
  F(BYTES, bytes_16, 272)
KEVR_RECORD(KEVR_ZMB_REFCODE, 340, 288);

#define KEVR_ZMB_REFNUM_FIELDS(F) \
  F(INT, int_0, 2)                \
  F(BYTES, bytes_8, 256)
KEVR_RECORD(KEVR_ZMB_REFNUM, 341, 264);

#define KEVR_ZMB_REFSTAT_FIELDS(F) \
  F(INT, int_0, 2)                 \
  F(BYTES, bytes_8, 264)
KEVR_RECORD(KEVR_ZMB_REFSTAT, 342, 272);

#define KEVR_ZMB_REFCAT_FIELDS(F) F(BYTES, bytes_0, 320)
KEVR_RECORD(KEVR_ZMB_REFCAT, 343, 320);

#define KEVR_ZMB_REFGIC_FIELDS(F) \
  F(INT, int_0, 2)                \
  F(BYTES, bytes_8, 296)
KEVR_RECORD(KEVR_ZMB_REFGIC, 344, 304);

#define KEVR_ZMB_REFCAL_FIELDS(F) \
  F(INT, int_0, 2)                \
  F(BYTES, bytes_8, 32)
KEVR_RECORD(KEVR_ZMB_REFCAL, 345, 40);

// Data group (type 350), by its name.
#define KEVR_ZMB_DATA_GRP_FIELDS(F) \
  F(TEXT, data_grp, 24) \
  F(BYTES, bytes_24, 258)
KEVR_RECORD(KEVR_ZMB_DATA_GRP, 350, 282);

// Sub-data-group (type 351) and the data group it belongs to.
#define KEVR_ZMB_SUB_DATA_GRP_FIELDS(F) \
  F(TEXT, sub_data_grp, 24) \
  F(TEXT, data_grp, 24)
KEVR_RECORD(KEVR_ZMB_SUB_DATA_GRP, 351, 48);

// Key item of a data group (type 352) and its role ("PK", "KY", "DK", ...).
#define KEVR_ZMB_DATA_GRP_KEY_FIELDS(F) \
  F(TEXT, data_grp, 24) \
  F(TEXT, key_itm, 24) \
  F(TEXT, role, 4)
KEVR_RECORD(KEVR_ZMB_DATA_GRP_KEY, 352, 52);

#define KEVR_ZMB_FILE_RLSE_FIELDS(F) \
  F(INT, int_0, 2)                   \
  F(BYTES, bytes_8, 84)
KEVR_RECORD(KEVR_ZMB_FILE_RLSE, 353, 92);

#define KEVR_QTN_FTP_GRP_FIELDS(F) \
  F(INT, int_0, 2)                 \
  F(BYTES, bytes_8, 256)
KEVR_RECORD(KEVR_QTN_FTP_GRP, 354, 264);

#define KEVR_QTN_FTP_ITM_FIELDS(F) \
  F(INT, int_0, 4)                 \
  F(BYTES, bytes_16, 92)
KEVR_RECORD(KEVR_QTN_FTP_ITM, 355, 108);

// Cross-reference of item information to ZMB items (type 356), by two mnemonics.
#define KEVR_ITM_INFO_ZMB_ITM_XREF_FIELDS(F) \
  F(TEXT, text_0, 24) \
  F(TEXT, mnemonic, 24) \
  F(TEXT, mnemonic_2, 24)
KEVR_RECORD(KEVR_ITM_INFO_ZMB_ITM_XREF, 356, 72);

// The secondary indexes of merged sets, by GVKEY: the company's PERMCO and SIC
// code, its securities' CUSIPs, tickers and PERMNOs, the PERMNOs of its links
// (all of them, and the primary ones) with the IID linked, and its securities
// by GVKEY, IID and IID sequence number.
inline constexpr KEVR_SCD_SOURCE kevr_zmb_indexes[] = {
    {.scdid = 1,
     .keytype = KEVR_SCDKEY_INT,
     .key = kevr_scd_field<KEVR_ZMB_COMPANY>("permco"),
     .take = KEVR_SCD_NONZERO},
    {.scdid = 2, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_ZMB_SECURITY>("cusip")},
    {.scdid = 4,
     .keytype = KEVR_SCDKEY_INT,
     .key = kevr_scd_field<KEVR_ZMB_COMPANY>("siccd"),
     .take = KEVR_SCD_NONZERO},
    {.scdid = 6, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_ZMB_SECURITY>("ticker")},
    {.scdid = 8,
     .keytype = KEVR_SCDKEY_INT,
     .key = kevr_scd_field<KEVR_ZMB_SECURITY>("permno"),
     .take = KEVR_SCD_NONZERO},
    {.scdid = 11,
     .keytype = KEVR_SCDKEY_INT_IID,
     .key = kevr_scd_field<KEVR_ZMB_LINK>("lpermno"),
     .iid = kevr_scd_field<KEVR_ZMB_LINK>("liid")},
    {.scdid = 12,
     .keytype = KEVR_SCDKEY_INT_IID,
     .key = kevr_scd_field<KEVR_ZMB_LINK>("lpermno"),
     .iid = kevr_scd_field<KEVR_ZMB_LINK>("liid"),
     .take = KEVR_SCD_PRIMARY,
     .test = kevr_scd_field<KEVR_ZMB_LINK>("linkprim")},
    {.scdid = 14,
     .keytype = KEVR_SCDKEY_INT_IID,
     .key = kevr_scd_field<KEVR_ZMB_SECURITY>("gvkey"),
     .iid = kevr_scd_field<KEVR_ZMB_SECURITY>("iid"),
     .ival = kevr_scd_field<KEVR_ZMB_SECURITY>("iidseq"),
     .distinct = KEVR_SCD_BY_RECORD},
};
