// Element types (1 to 6) and the stored forms of the library structures: the
// root configuration file's records (11 to 16, 20), key-index entries (17), free
// blocks (18), the calendar file header and calendar arrays (21 to 24) and the
// headers of the stored form of objects (40 to 42). The structures themselves
// live in memory with pointers and state the files do not carry, and are
// declared by their own subsystems; these lists give the stored bytes, which are
// the leading bytes of the structure unless said otherwise.
#pragma once

#include "kevr_rec_desc.h"

// ---- Element types --------------------------------------------------------------
#define KEVR_VALUE_FLOAT_FIELDS(F) F(FLOAT, value, 1)
KEVR_LAYOUT(KEVR_VALUE_FLOAT, 1, 4);
#define KEVR_VALUE_INT_FIELDS(F) F(INT, value, 1)
KEVR_LAYOUT(KEVR_VALUE_INT, 2, 4);
#define KEVR_VALUE_SHORT_FIELDS(F) F(SHORT, value, 1)
KEVR_LAYOUT(KEVR_VALUE_SHORT, 3, 2);
#define KEVR_VALUE_DOUBLE_FIELDS(F) F(DOUBLE, value, 1)
KEVR_LAYOUT(KEVR_VALUE_DOUBLE, 4, 8);
// A text of any length.
#define KEVR_VALUE_TEXT_FIELDS(F) F(BYTES, text, 1)
KEVR_LAYOUT(KEVR_VALUE_TEXT, 5, 0);
#define KEVR_VALUE_CHAR_FIELDS(F) F(BYTES, value, 1)
KEVR_LAYOUT(KEVR_VALUE_CHAR, 6, 1);

// ---- Root configuration file --------------------------------------------------------
// Root record (type 11): the first 544 bytes of KEVR_CONFIG_ROOT, the stored 28
// bytes of each of its five table descriptors and the stored 36 bytes of its
// address-file window.
#define KEVR_STORED_ROOT_FIELDS(F) \
  F(INT, objtype, 1)               \
  F(INT, mode, 1)                  \
  F(INT, curkey, 1)                \
  F(INT, setkey, 8)                \
  F(INT, res_44, 1)                \
  F(INT, configfd, 1)              \
  F(INT, infoval, 1)               \
  F(DOUBLE, res_56, 1)             \
  F(TEXT, configpath, 80)          \
  F(TEXT, create_date, 26)         \
  F(TEXT, cutoff_date, 26)         \
  F(BYTES, res_196, 28)            \
  F(TEXT, operversion, 80)         \
  F(INT, addrkey, 1)               \
  F(INT, addrpos, 1)               \
  F(INT, addrslots, 1)             \
  F(INT, addrrec, 57)              \
  F(INT, caldesc, 7)               \
  F(INT, scddesc, 7)               \
  F(INT, setdesc, 7)               \
  F(INT, moddesc, 7)               \
  F(INT, keydesc, 7)               \
  F(INT, addrbuf, 9)
KEVR_LAYOUT(KEVR_STORED_ROOT, 11, 720);

// Calendar slot (type 12): the first 36 bytes of KEVR_CONFIG_CAL, ending with
// the first bytes of its calendar, whose stored head follows as type 20.
#define KEVR_STORED_CAL_SLOT_FIELDS(F)                                              \
  F(INT, state, 1)                                                                \
  F(INT, calid, 1)                                                                \
  F(INT, typeid_, 1)                                                              \
  F(INT, stored, 1)                                                               \
  F(INT, loadcnt, 1)                                                              \
  F(INT, status, 1)                                                               \
  F(DOUBLE, spare, 1)                                                             \
  F(INT, cal_objtype, 1) /* the calendar's objtype, stored again as type 20's first int */
KEVR_LAYOUT(KEVR_STORED_CAL_SLOT, 12, 36);

// Secondary index (type 13): the first 228 bytes of KEVR_SCD.
#define KEVR_STORED_SCD_FIELDS(F)                                                      \
  F(INT, reserved, 1)                                                                \
  F(INT, id, 1)                                                                      \
  F(INT, type, 1)                                                                    \
  F(INT, keyobjtype, 1)                                                              \
  F(INT, typeinfo, 1)                                                                \
  F(INT, keysize, 1)                                                                 \
  F(INT, pagesize, 1)                                                                \
  F(INT, status, 1)                                                                  \
  F(INT, perpage, 1)                                                                 \
  F(INT, lastpos, 1)                                                                 \
  F(INT, nkeys, 1)                                                                   \
  F(INT, bufsize, 1)                                                                 \
  F(INT, curpage, 1)                                                                 \
  F(INT, curpos, 1)                                                                  \
  F(TEXT, label, 80)                                                                 \
  F(TEXT, filename, 80)                                                              \
  F(DOUBLE, spare8, 1)                                                               \
  F(INT, page_objtype, 1) /* the page-key table header's first int */
KEVR_LAYOUT(KEVR_STORED_SCD, 13, 228);

// Set (type 14): the first 148 bytes of KEVR_SET.
#define KEVR_STORED_SET_FIELDS(F) \
  F(INT, res_0, 1)                \
  F(INT, setid, 1)                \
  F(INT, setcode, 1)              \
  F(INT, settype, 1)              \
  F(TEXT, name, 80)               \
  F(DOUBLE, res_96, 1)            \
  F(INT, status, 1)               \
  F(INT, modmask, 1)              \
  F(INT, openmask, 1)             \
  F(INT, res_116, 1)              \
  F(INT, moddesc, 7)
KEVR_LAYOUT(KEVR_STORED_SET, 14, 148);

// Set member (type 15): KEVR_SETMOD as it is.
#define KEVR_STORED_SETMOD_FIELDS(F) \
  F(INT, modid, 1)                   \
  F(INT, modtype, 1)                 \
  F(INT, modnum, 1)                  \
  F(INT, modbit, 1)
KEVR_LAYOUT(KEVR_STORED_SETMOD, 15, 16);

// Module (type 16): the first 232 bytes of KEVR_MODULE.
#define KEVR_STORED_MODULE_FIELDS(F) \
  F(INT, objtype, 1)                 \
  F(INT, modid, 1)                   \
  F(INT, modtype, 1)                 \
  F(INT, status, 1)                  \
  F(INT, pathkind, 1)                \
  F(INT, setcount, 1)                \
  F(INT, growsize, 1)                \
  F(INT, growmode, 1)                \
  F(INT, bufsize, 1)                 \
  F(INT, bufmult, 1)                 \
  F(INT, fileattr, 3)                \
  F(INT, freecount, 1)               \
  F(INT, numobjs, 1)                 \
  F(INT, res_60, 1)                  \
  F(DOUBLE, res_64, 1)               \
  F(TEXT, name, 80)                  \
  F(TEXT, filename, 80)
KEVR_LAYOUT(KEVR_STORED_MODULE, 16, 232);

// Key-index entry (type 17): KEVR_KEY as it is.
#define KEVR_STORED_KEY_FIELDS(F) \
  F(INT, key, 1)                  \
  F(INT, addr, 1)                 \
  F(INT, modbits0, 1)             \
  F(INT, modbits1, 1)
KEVR_LAYOUT(KEVR_STORED_KEY, 17, 16);

// Free block of a module file (type 18): the first 8 bytes of KEVR_FREE_ELEM.
#define KEVR_STORED_FREE_FIELDS(F) \
  F(INT, offset, 1)                \
  F(INT, length, 1)
KEVR_LAYOUT(KEVR_STORED_FREE, 18, 8);

// Calendar head (type 20): the first 120 bytes of KEVR_CAL, stored after its
// calendar slot.
#define KEVR_STORED_CAL_FIELDS(F) \
  F(INT, objtype, 1)              \
  F(INT, calid, 1)                \
  F(INT, maxarr, 1)               \
  F(INT, caltype, 1)              \
  F(INT, typeinfo1, 1)            \
  F(INT, typeinfo2, 1)            \
  F(INT, reserved, 1)             \
  F(INT, begdate, 1)              \
  F(INT, enddate, 1)              \
  F(INT, ndays, 1)                \
  F(TEXT, name, 80)
KEVR_LAYOUT(KEVR_STORED_CAL, 20, 120);

// ---- Calendar files ---------------------------------------------------------------
// Header of a calendar file (type 21).
#define KEVR_CAL_FILE_HDR_FIELDS(F) \
  F(INT, maxarr, 1)                 \
  F(INT, caltype, 1)                \
  F(INT, ndays, 1)                  \
  F(TEXT, name, 80)                 \
  F(INT, typeinfo1, 1)              \
  F(INT, typeinfo2, 1)
KEVR_LAYOUT(KEVR_CAL_FILE_HDR, 21, 100);

// A period's date range (type 22).
#define KEVR_CAL_DTRNG_FIELDS(F) \
  F(INT, begdt, 1)               \
  F(INT, enddt, 1)
KEVR_LAYOUT(KEVR_CAL_DTRNG, 22, 8);

// A period's time range (type 23): two (date, time of day) pairs.
#define KEVR_CAL_TMRNG_FIELDS(F) \
  F(INT, begdt, 1)               \
  F(INT, begtm, 1)               \
  F(INT, enddt, 1)               \
  F(INT, endtm, 1)
KEVR_LAYOUT(KEVR_CAL_TMRNG, 23, 16);

// A period's time (type 24): date, time of day HHMMSSmmm.
#define KEVR_CAL_TIME_FIELDS(F) \
  F(INT, date, 1)               \
  F(INT, time, 1)
KEVR_LAYOUT(KEVR_CAL_TIME, 24, 8);

// ---- Stored form of objects ------------------------------------------------------
// Array header (type 40).
#define KEVR_STORED_ARRAY_HEAD_FIELDS(F) \
  F(INT, objtype, 1)                  \
  F(INT, arrtype, 1)                  \
  F(INT, subtype, 1)                  \
  F(INT, size, 1)                     \
  F(INT, maxarr, 1)                   \
  F(INT, num, 1)                      \
  F(INT, reserved, 1)
KEVR_LAYOUT(KEVR_STORED_ARRAY_HEAD, 40, 28);

// Time-series header (type 41).
#define KEVR_STORED_SERIES_HEAD_FIELDS(F) \
  F(INT, objtype, 1)                 \
  F(INT, arrtype, 1)                 \
  F(INT, subtype, 1)                 \
  F(INT, size, 1)                    \
  F(INT, maxarr, 1)                  \
  F(INT, beg, 1)                     \
  F(INT, end, 1)                     \
  F(INT, caltype, 1)
KEVR_LAYOUT(KEVR_STORED_SERIES_HEAD, 41, 32);

// Row header (type 42).
#define KEVR_STORED_ROW_HEAD_FIELDS(F) \
  F(INT, objtype, 1)                  \
  F(INT, arrtype, 1)                  \
  F(INT, subtype, 1)                  \
  F(INT, size, 1)
KEVR_LAYOUT(KEVR_STORED_ROW_HEAD, 42, 16);
