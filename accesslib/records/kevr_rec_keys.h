// Secondary-key records (types 230 to 235) in their stored layout. Each ends
// with the primary key, which is what a search returns. Texts are
// NUL-terminated within their fields.
#pragma once

#include "kevr_rec_desc.h"

inline constexpr int KEVR_SCDKEY_INT = 230;      // int key
inline constexpr int KEVR_SCDKEY_CUS = 231;      // 16-byte text key
inline constexpr int KEVR_SCDKEY_QTN = 232;      // text, 4-byte text, int
inline constexpr int KEVR_SCDKEY_CNUM = 233;     // text, 4-byte text
inline constexpr int KEVR_SCDKEY_INT_IID = 234;  // int, issue code, int
inline constexpr int KEVR_SCDKEY_TXT_IID = 235;  // text, issue code, int

#define KEVR_SCD_KEY_INT_FIELDS(F) \
  F(INT, key, 1)                   \
  F(INT, primary, 1)
KEVR_RECORD(KEVR_SCD_KEY_INT, KEVR_SCDKEY_INT, 8);

#define KEVR_SCD_KEY_CUS_FIELDS(F) \
  F(TEXT, key, 16)                 \
  F(INT, primary, 1)
KEVR_RECORD(KEVR_SCD_KEY_CUS, KEVR_SCDKEY_CUS, 20);

#define KEVR_SCD_KEY_QTN_FIELDS(F) \
  F(TEXT, key, 16)                 \
  F(TEXT, key2, 4)                 \
  F(INT, ival, 1)                  \
  F(INT, primary, 1)
KEVR_RECORD(KEVR_SCD_KEY_QTN, KEVR_SCDKEY_QTN, 28);

#define KEVR_SCD_KEY_CNUM_FIELDS(F) \
  F(TEXT, key, 16)                  \
  F(TEXT, key2, 4)                  \
  F(INT, primary, 1)
KEVR_RECORD(KEVR_SCD_KEY_CNUM, KEVR_SCDKEY_CNUM, 24);

#define KEVR_SCD_KEY_INT_IID_FIELDS(F) \
  F(INT, key, 1)                       \
  F(TEXT, iid, 4)                      \
  F(INT, ival, 1)                      \
  F(INT, primary, 1)
KEVR_RECORD(KEVR_SCD_KEY_INT_IID, KEVR_SCDKEY_INT_IID, 16);

#define KEVR_SCD_KEY_TXT_IID_FIELDS(F) \
  F(TEXT, key, 16)                     \
  F(TEXT, iid, 4)                      \
  F(INT, ival, 1)                      \
  F(INT, primary, 1)
KEVR_RECORD(KEVR_SCD_KEY_TXT_IID, KEVR_SCDKEY_TXT_IID, 28);
