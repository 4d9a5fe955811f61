// Treasury records (types 550 to 555) in their stored layout. The meaning of
// most fields comes from the reference data items (names and offsets) of the
// database, so most are named after their offset.
#pragma once

#include "kevr_rec_desc.h"
#include "kevr_rec_index.h"

// One issue's master record (type 550).
#define KEVR_TRS_MASTER_FIELDS(F)                              \
  F(INT, int_0, 1)                                             \
  F(INT, int_4, 1)                                             \
  F(INT, mthbegdt, 1) /* first and last date of the monthly range */ \
  F(INT, mthenddt, 1)                                          \
  F(INT, dlybegdt, 1) /* first and last date of the daily range */   \
  F(INT, dlyenddt, 1)                                          \
  F(TEXT, text_24, 16)                                         \
  F(TEXT, text_40, 16)
KEVR_RECORD(KEVR_TRS_MASTER, 550, 56);

// One issue's terms (type 551).
#define KEVR_TRS_ISSUE_FIELDS(F) \
  F(INT, int_0, 14)              \
  F(DOUBLE, dbl_56, 1)           \
  F(DOUBLE, dbl_64, 1)           \
  F(TEXT, text_72, 16)           \
  F(TEXT, text_88, 16)           \
  F(TEXT, text_104, 4)           \
  F(TEXT, text_108, 4)
KEVR_RECORD(KEVR_TRS_ISSUE, 551, 112);

// One issue's index record (type 552); nulling the record leaves bytes 12-15.
#define KEVR_TRS_INDEX_FIELDS(F) \
  F(INT, int_0, 3)               \
  F(BYTES, bytes_12, 4)          \
  F(TEXT, text_16, 16)           \
  F(TEXT, text_32, 64)           \
  F(TEXT, text_96, 256)          \
  F(TEXT, text_352, 256)
KEVR_RECORD(KEVR_TRS_INDEX, 552, 608);

// One payment (type 553): payment rows sort by paydt, and the series of
// payments is mapped from the value at byte 8.
#define KEVR_TRS_PAYMENT_FIELDS(F) \
  F(INT, paydt, 1)                 \
  F(INT, int_4, 1)                 \
  F(DOUBLE, value, 1)
KEVR_RECORD(KEVR_TRS_PAYMENT, 553, 16);

// One auction (type 554): auction rows sort by the second integer; the rest of
// the record is read through the reference data items.
#define KEVR_TRS_AUCTION_FIELDS(F) \
  F(INT, int_0, 1)                 \
  F(INT, int_4, 1)                 \
  F(BYTES, bytes_8, 184)
KEVR_RECORD(KEVR_TRS_AUCTION, 554, 192);

// Element of a text-item series (type 555).
#define KEVR_TRS_TEXTITEM_FIELDS(F) F(TEXT, text, 16)
KEVR_RECORD(KEVR_TRS_TEXTITEM, 555, 16);

// The secondary indexes of treasury sets, by TREASNO: the issue-id text and
// the CUSIP of the master record.
inline constexpr KEVR_SCD_SOURCE kevr_trs_indexes[] = {
    {.scdid = 20, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_TRS_MASTER>("text_40")},
    {.scdid = 21, .keytype = KEVR_SCDKEY_CUS, .key = kevr_scd_field<KEVR_TRS_MASTER>("text_24")},
};
