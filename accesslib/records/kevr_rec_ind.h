// Index records (types 200 to 202) in their stored layout.
#pragma once

#include "kevr_rec_desc.h"

// Describes the index records by field lists, from which KEVR_RECORD declares each struct and a
// compile-time description of its offsets and widths. A record is then handled by type number:
// storage takes from the description which bytes to reverse, and comparators look fields up by
// name. The numbers are keys of template specialisations, so each may be described only once and
// must stay below KEVR_REC_MAX_TYPE.
inline constexpr int KEVR_IND_HEADER_TYPE = 200;
inline constexpr int KEVR_IND_REBAL_TYPE = 201;
inline constexpr int KEVR_IND_LIST_TYPE = 202;

// Header of an index series (type 200).
#define KEVR_IND_HEADER_FIELDS(F)                                    \
  F(INT, indno, 1) /* INDNO; the ordering key of header comparisons */ \
  F(INT, hfld1, 1)                                                   \
  F(INT, hfld2, 1)                                                   \
  F(INT, hfld3, 1)                                                   \
  F(TEXT, htext1, 80)                                                \
  F(TEXT, htext2, 80)                                                \
  F(INT, hgrp1, 5)                                                   \
  F(INT, hgrp2, 5)                                                   \
  F(INT, hgrp3, 10)                                                  \
  F(INT, hgrp4, 10)                                                  \
  F(INT, hgrp5, 5)                                                   \
  F(INT, hgrp6, 6) /* hgrp6[0] survives emptying */
// The six hgrp arrays hold 41 integers from byte 176: 16 bytes of integers and two 80-byte texts
// come first, and 176 + 41 * 4 = 340.
KEVR_RECORD(KEVR_IND_HEADER, KEVR_IND_HEADER_TYPE, 340);

// One rebalancing period (type 201).
#define KEVR_IND_REBAL_FIELDS(F)                                         \
  F(INT, rbegdt, 1)                                                      \
  F(INT, renddt, 1) /* the ordering key of rebalancing comparisons */    \
  F(INT, rfld3, 1)                                                       \
  F(INT, rfld4, 1)                                                       \
  F(INT, rfld5, 1)                                                       \
  F(INT, rfld6, 1)                                                       \
  F(INT, rfld7, 1)                                                       \
  F(INT, rfld8, 1)                                                       \
  F(DOUBLE, rval1, 1)                                                    \
  F(DOUBLE, rval2, 1)                                                    \
  F(DOUBLE, rval3, 1)                                                    \
  F(DOUBLE, rval4, 1)
// Eight integers end at byte 32, a multiple of 8, so the doubles need no padding; a ninth integer
// alone would fail the size check.
KEVR_RECORD(KEVR_IND_REBAL, KEVR_IND_REBAL_TYPE, 64);

// One list membership (type 202).
#define KEVR_IND_LIST_FIELDS(F) \
  F(INT, lkey, 1)               \
  F(INT, lbegdt, 1)             \
  F(INT, lenddt, 1)             \
  F(INT, lflag, 1)              \
  F(DOUBLE, lvalue, 1)
// The four integers put lvalue at byte 16, aligned for a double: 16 + 8 = 24.
KEVR_RECORD(KEVR_IND_LIST, KEVR_IND_LIST_TYPE, 24);
