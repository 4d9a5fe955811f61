// Stock records (types 50 to 59) and the adjustment-factor record (type 240) in
// their stored layout.
#pragma once

#include "kevr_rec_desc.h"
#include "kevr_rec_index.h"

// Record sizes of the stock records.
inline constexpr int KEVR_STK_HEADER_SIZE = 172;  // type 50
inline constexpr int KEVR_STK_NAME_SIZE = 160;    // type 51
inline constexpr int KEVR_STK_NASDIN_SIZE = 24;   // type 55
inline constexpr int KEVR_STK_PORT_SIZE = 16;     // type 56
inline constexpr int KEVR_STK_GROUP_SIZE = 16;    // type 57

// Security header (type 50). Its fields from hdr_text2 on repeat, in order and
// width, those of the name record from nm_text1 on, without shrcls.
#define KEVR_STK_HEADER_FIELDS(F) \
  F(INT, permno, 1)               \
  F(INT, hdr_num1, 1)             \
  F(INT, hdr_num2, 1)             \
  F(INT, hdr_num3, 1)             \
  F(INT, hdr_exchcd, 1)           \
  F(INT, hdr_shrcd, 1)            \
  F(INT, hdr_num4, 1)             \
  F(INT, hdr_siccd, 1)            \
  F(INT, begdt, 1)                \
  F(INT, enddt, 1)                \
  F(INT, hdr_dlstcd, 1)           \
  F(TEXT, hdr_cusip, 16)          \
  F(TEXT, hdr_text1, 8)           \
  F(TEXT, hdr_text2, 8)           \
  F(TEXT, hdr_comnam, 36)         \
  F(TEXT, hdr_text3, 12)          \
  F(TEXT, hdr_text4, 4)           \
  F(BYTES, hdr_codes, 12)         \
  F(TEXT, hdr_text5, 24)          \
  F(FLOAT, hdr_real1, 1)          \
  F(INT, hdr_num5, 1)
KEVR_RECORD(KEVR_STK_HEADER, 50, KEVR_STK_HEADER_SIZE);

// Name period (type 51), one per period in date order.
#define KEVR_STK_NAME_FIELDS(F) \
  F(INT, nm_num1, 1)            \
  F(INT, namedt, 1)             \
  F(INT, nameenddt, 1)          \
  F(INT, shrcd, 1)              \
  F(INT, nm_num2, 1)            \
  F(INT, exchcd, 1)             \
  F(INT, siccd, 1)              \
  F(TEXT, ncusip, 16)           \
  F(TEXT, ticker, 8)            \
  F(TEXT, nm_text1, 8)          \
  F(TEXT, comnam, 36)           \
  F(TEXT, nm_text2, 12)         \
  F(TEXT, nm_text3, 4)          \
  F(BYTES, nm_codes, 12)        \
  F(TEXT, shrcls, 4)            \
  F(TEXT, nm_text4, 24)         \
  F(FLOAT, nm_real1, 1)         \
  F(INT, nm_num3, 1)
KEVR_RECORD(KEVR_STK_NAME, 51, KEVR_STK_NAME_SIZE);

// Distribution event (type 52).
#define KEVR_STK_DIST_FIELDS(F) \
  F(INT, distcd, 1)             \
  F(FLOAT, divamt, 1)           \
  F(FLOAT, facpr, 1)            \
  F(FLOAT, facshr, 1)           \
  F(INT, dclrdt, 1)             \
  F(INT, exdt, 1)               \
  F(INT, rcrddt, 1)             \
  F(INT, paydt, 1)              \
  F(INT, acperm, 1)             \
  F(INT, accomp, 1)
KEVR_RECORD(KEVR_STK_DIST, 52, 40);

// Shares outstanding (type 53).
#define KEVR_STK_SHARE_FIELDS(F) \
  F(INT, shrout, 1)              \
  F(INT, shrsdt, 1)              \
  F(INT, shrsenddt, 1)           \
  F(INT, shrflg, 1)
KEVR_RECORD(KEVR_STK_SHARE, 53, 16);

// Delisting (type 54).
#define KEVR_STK_DELIST_FIELDS(F) \
  F(INT, dlstdt, 1)               \
  F(INT, dlstcd, 1)               \
  F(INT, nwperm, 1)               \
  F(INT, nwcomp, 1)               \
  F(INT, nextdt, 1)               \
  F(FLOAT, dlamt, 1)              \
  F(FLOAT, dlretx, 1)             \
  F(FLOAT, dlprc, 1)              \
  F(INT, dlpdt, 1)                \
  F(FLOAT, dlret, 1)
KEVR_RECORD(KEVR_STK_DELIST, 54, 40);

// NASDAQ trait period (type 55); nsd_enddt 99999999 is an open end.
#define KEVR_STK_NASDIN_FIELDS(F) \
  F(INT, nsd_num1, 1)             \
  F(INT, nsd_begdt, 1)            \
  F(INT, nsd_enddt, 1)            \
  F(INT, nsd_num2, 1)             \
  F(INT, nsd_num3, 1)             \
  F(INT, nsd_num4, 1)
KEVR_RECORD(KEVR_STK_NASDIN, 55, KEVR_STK_NASDIN_SIZE);

// Element of a portfolio series (type 56), one per calendar period.
#define KEVR_STK_PORT_FIELDS(F) \
  F(INT, port_assign, 1)        \
  F(INT, port_num2, 1)          \
  F(DOUBLE, port_stat, 1)
KEVR_RECORD(KEVR_STK_PORT, 56, KEVR_STK_PORT_SIZE);

// Group period (type 57).
#define KEVR_STK_GROUP_FIELDS(F) \
  F(INT, grp_begdt, 1)           \
  F(INT, grp_enddt, 1)           \
  F(INT, grp_num1, 1)            \
  F(INT, grp_num2, 1)
KEVR_RECORD(KEVR_STK_GROUP, 57, KEVR_STK_GROUP_SIZE);

// Time text (type 59): 32 bytes whose fields no reader looks into; kept as they
// are in either byte order.
#define KEVR_TIME_TEXT_FIELDS(F) F(BYTES, text, 32)
KEVR_LAYOUT(KEVR_TIME_TEXT, 59, 32);

// One period of constant cumulative adjustment factor (type 240). The factor
// array's header carries the record count in num, the reference date used in
// subtype and the kind in reserved.
#define KEVR_ADJ_FACTOR_FIELDS(F)                                                     \
  F(INT, begdt, 1)     /* first day the factor applies, YYYYMMDD */                   \
  F(INT, enddt, 1)     /* last day the factor applies */                              \
  F(INT, flag, 1)      /* 0 first record, k > 0 distribution index, KEVR_ADJ_FLAG_* */ \
  F(INT, pad, 1)       /* unused, 0 */                                                \
  F(DOUBLE, factor, 1) /* 1.0 at the reference date; 0.0 cannot be adjusted */
KEVR_RECORD(KEVR_ADJ_FACTOR, 240, 24);

// The secondary indexes of stock sets, by PERMNO: the company and industry of
// the header, its CUSIP, the CUSIPs of the name history, and the tickers of
// the name history (the header's ticker for a security without one).
inline constexpr KEVR_SCD_SOURCE kevr_stk_indexes[] = {
    {.scdid = 1, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<KEVR_STK_HEADER>("hdr_num1")},
    {.scdid = 2, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_STK_HEADER>("hdr_cusip")},
    {.scdid = 3, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_STK_NAME>("ncusip")},
    {.scdid = 4, .keytype = KEVR_SCDKEY_INT, .key = kevr_scd_field<KEVR_STK_HEADER>("hdr_siccd")},
    {.scdid = 6, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_STK_NAME>("ticker")},
    {.scdid = 6,
     .keytype = KEVR_SCDKEY_CUS,
     .key = kevr_scd_field<KEVR_STK_HEADER>("hdr_text1"),
     .fallback = true},
};
