// Constants shared by every part of the access library: results, key codes,
// search, clear and copy flags, calendar ids, root and set states, object
// kinds, message classes and destinations. The reporting routines that take
// the classes are storage/kevr_report.h; kevr_init is roots/kevr_roots.h.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Library results -------------------------------------------------------
#define KEVR_SUCCESS 0
#define KEVR_FAIL (-1)
#define KEVR_NOT_FOUND (-2)
#define KEVR_NO_DATA (-3)
#define KEVR_NO_MORE (-4)

// ---- Positional key codes and module selectors -----------------------------
#define KEVR_KEY_FIRST (-95)
#define KEVR_KEY_PREV (-96)
#define KEVR_KEY_LAST (-97)
#define KEVR_KEY_SAME (-98)
#define KEVR_KEY_NEXT (-99)
#define KEVR_ANY_MODULE (-91)
#define KEVR_EMPTY_SLOT (-6)

// ---- Search modes, match, clear and copy flags -----------------------------
#define KEVR_SEARCH_EXACT 0
#define KEVR_SEARCH_NEXT 1
#define KEVR_SEARCH_PREV (-1)

#define KEVR_MATCH_EXACT 0
#define KEVR_MATCH_KEY 1
#define KEVR_MATCH_IGNORE 2

#define KEVR_CLEAR_INIT 1
#define KEVR_CLEAR_RANGE 2
#define KEVR_CLEAR_ALL 3
#define KEVR_CLEAR_SET 4
#define KEVR_CLEAR_LOADED 5

#define KEVR_COPY_OVERLAY 1
#define KEVR_COPY_RESET 2

// ---- Calendar ids and array bits ---------------------------------------------
#define KEVR_CALID_DAILY 100
#define KEVR_CALID_MONTHLY 101
#define KEVR_CALID_ANNUAL 300
#define KEVR_CALID_QUARTERLY 310
#define KEVR_CALID_SEMIANNUAL 400
#define KEVR_CALID_WEEKLY 500
#define KEVR_CALID_FISCAL_OFFSET 1000

#define KEVR_CAL_ARR_LIST 1
#define KEVR_CAL_ARR_DATE 2
#define KEVR_CAL_ARR_DTRNG 4
#define KEVR_CAL_ARR_TIME 8
#define KEVR_CAL_ARR_TMRNG 16

// ---- Root modes, set states, module status ----------------------------------
#define KEVR_ROOT_RW 1
#define KEVR_ROOT_R 2
#define KEVR_ROOT_W 3
#define KEVR_ROOT_WX 8

#define KEVR_MOD_OPEN 1
#define KEVR_SET_CLOSED 2
#define KEVR_SET_R 3
#define KEVR_SET_W 4
#define KEVR_SET_RW 5
#define KEVR_STATUS_DELETED 6

// ---- Object kinds and element types -----------------------------------------
#define KEVR_OBJ_CAL 1
#define KEVR_OBJ_TS 2
#define KEVR_OBJ_ARR 3
#define KEVR_OBJ_ROW 5

#define KEVR_ELEM_FLOAT 1
#define KEVR_ELEM_INT 2
#define KEVR_ELEM_SHORT 3
#define KEVR_ELEM_DOUBLE 4
#define KEVR_ELEM_TEXT 5
#define KEVR_ELEM_CHAR 6

// ---- Message classes and destinations ----------------------------------------
#define KEVR_ERR_FATAL 100
#define KEVR_ERR_WARNING 10
#define KEVR_ERR_INFO 0

#define KEVR_ERR_USER 1
#define KEVR_ERR_SYSTEM 2
#define KEVR_ERR_CALL 3
#define KEVR_ERR_PRINT 4

#define KEVR_DEST_DEFAULT 0
#define KEVR_DEST_STDERR 1
#define KEVR_DEST_STDOUT 2
#define KEVR_DEST_STREAM 3
#define KEVR_DEST_BUFFER 4
