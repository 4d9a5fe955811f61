// The merged-database engine (module qelexzmb, engine QELEXZMB): a library
// is one item handle of the access library's item layer, opened for the
// library's SETID and ITEMLIST; every item group the list loaded is one
// member, and every row of a group's keysets for one entity is one
// observation. This header holds the library state, the members and their
// variables, the read cursor, and the routines the engine's sources share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "eng.h"
#include "eng_image.h"
#include "eng_keys.h"
#include "qel_calls.h"

struct KEVR_ITM;
struct KEVR_ITM_GRP;
struct KEVR_ITM_HNDL;

// ---- Limits ---------------------------------------------------------------------------
#define ENGXZMB_MAX_MEMBERS 32
#define ENGXZMB_MAX_VARS 512
#define ENGXZMB_NAME_MAX 32
#define ENGXZMB_LABEL_MAX 255

// ---- Key kinds ------------------------------------------------------------------------
#define ENGXZMB_KEY_PERMNO 1
#define ENGXZMB_KEY_PERMCO 2
#define ENGXZMB_KEY_CUSIP 3
#define ENGXZMB_KEY_HCUSIP 4
#define ENGXZMB_KEY_SICCD 5
#define ENGXZMB_KEY_TICKER 6
#define ENGXZMB_KEY_INDNO 7
#define ENGXZMB_KEY_GVKEY 8
#define ENGXZMB_KEY_TREASNOX 9
#define ENGXZMB_KEY_TREASNO 10
#define ENGXZMB_KEY_KEVRID 11
#define ENGXZMB_KEY_TCUSIP 12
#define ENGXZMB_KEY_GVKEYX 13
#define ENGXZMB_KEY_GVIIDKEY 14
#define ENGXZMB_KEY_ZMBID 15
#define ENGXZMB_MAX_KEYKIND 15

// Treasury keys: TREASNOX numbers start here, TREASNO numbers stay below.
#define ENGXZMB_TREASNOX_MIN 2000000

// The SETIDs a library may name.
inline bool engxzmb_known_setid(int s) {
  return s == 10 || s == 20 || s == 100 || s == 250 || s == 400 || s == 420 || s == 440 || s == 460;
}

// ---- Members and variables ----------------------------------------------------------------

// One variable of a member, in observation order. The first fields are those
// ENGNAM hands to QEL's variable record; the rest is the engine's own.
struct ENGXZMB_VARDESC {
  int16_t fmtw;          // format width and decimals
  int16_t fmtd;
  int16_t infmtw;        // informat width and decimals (the same two values)
  int16_t infmtd;
  int64_t offset;        // sum of the lengths of the variables before it
  int32_t length;        // 8 for numbers, the item's width for texts
  int16_t namelen;
  int16_t lablen;
  uint8_t kind;          // 1 numeric, 2 text
  uint8_t just;          // low byte of the item's third format field
  uint8_t rsv[6];
  char *name;            // -> namebuf
  char *label;           // -> labelbuf
  int32_t varnum;        // 1-based
  int16_t fmtlen;
  int16_t infmtlen;
  char *format;          // -> fmtbuf
  char *informat;        // -> infmtbuf
  char namebuf[ENGXZMB_NAME_MAX + 1];
  char labelbuf[ENGXZMB_LABEL_MAX + 1];
  char fmtbuf[ENGXZMB_NAME_MAX + 1];
  char infmtbuf[ENGXZMB_NAME_MAX + 1];
  int32_t dateflag;      // 1 for a YYYYMMDD date (display type 26)
  int32_t dateform;      // 3 for such a date: delivered as a QEL date
  int32_t datatype;      // 1 float, 2 int, 3 short, 4 double, 5/330/331/555 text, 6 char
  int32_t missval;       // missing kind handed to my_kevr_set_qel_missval; always 0
};
static_assert(std::is_standard_layout_v<ENGXZMB_VARDESC>);

// One member: an item group the item list loaded.
struct ENGXZMB_MEMBER {
  char name[ENGXZMB_NAME_MAX + 1];
  int32_t namelen;
  char label[ENGXZMB_LABEL_MAX + 1];
  int32_t lablen;
  int32_t nvars;
  int32_t nkeyvars;      // the leading variables that hold the output keys of the library's key type
  ENGXZMB_VARDESC vars[ENGXZMB_MAX_VARS];
};
static_assert(std::is_standard_layout_v<ENGXZMB_MEMBER>);

// ---- The library state ---------------------------------------------------------------------

struct ENGXZMB_LIBSTATE {
  ENG_ASGARGS *asgargs;    // the engine's copy of the ENGASG arguments
  ENG_KEYENT *keylist;     // numkeys entries, or null
  int32_t setid;           // -1 until an option sets it
  int32_t rsv;
  const char *itemlist;    // the ITEMLIST value as the frame holds it; null when absent
  int32_t numkeys;
  int32_t seqread;         // 1 when no key was given: entities are read in sequence
  int32_t nummems;
  int32_t walkpos;         // this library's directory-walk position
  int32_t kevrnum;         // root counted among its users (engxzmb_users), -1 none
  int32_t rsv2;
  ENGXZMB_MEMBER members[ENGXZMB_MAX_MEMBERS];
  KEVR_ITM_HNDL *hndl;     // the item handle of the SETID; null until it exists
  uint64_t memstamp;       // stamp of the member table: new (never reused) each time it is made; 0 before
  uint64_t readstamp;      // entities read through hndl, by all of the library's cursors
};
static_assert(std::is_standard_layout_v<ENGXZMB_LIBSTATE>);

// ---- The read cursor --------------------------------------------------------------------

// A member's lookups by name, its index among the library's members and its
// item group, kept in its cursor so that an observation does not search for
// them again. They are taken only while engxzmb_lookup_holds finds the member
// handle's name and the library's members, handle and group as they were
// when found; anything else searches afresh.
struct ENGXZMB_LOOKUP {
  const ENGXZMB_LIBSTATE *st;  // null: nothing kept
  uint64_t memstamp;           // st->memstamp when found
  const KEVR_ITM_HNDL *hndl;   // st->hndl when found
  const KEVR_ITM_GRP *grps;    // its group array
  const void *grpinfo;         // the group's reference row
  KEVR_ITM_GRP *grp;           // the group found
  int32_t idx;                 // the member's index
  int32_t grpidx;              // the group's index in grps
  char name[sizeof(QEL_NAME32::text)];  // the member handle's name field when found
};
static_assert(std::is_standard_layout_v<ENGXZMB_LOOKUP>);

// One variable whose value changes from row to row within a keyset of an
// entity: its item and variable and, for a series of a calendar's dates, the
// values of its periods as the mapping writes them, converted once for the
// calendar (ENGXZMB_CALVALUES).
struct ENGXZMB_ROWVAR {
  KEVR_ITM *itm;
  const ENGXZMB_VARDESC *var;
  const double *dates;     // null, or ndates values by period
  int32_t ndates;
  int32_t straight;        // 1: a number read straight from the item's series
};

// The QEL dates of the periods of a date series (a calendar's dates), as one
// variable maps them, with the dates they were converted from.
struct ENGXZMB_CALVALUES {
  const ENGXZMB_VARDESC *var;  // null: the slot is free
  const int32_t *raw;          // maxarr dates, after the values in their block
  int32_t maxarr;
  int32_t rsv;
  double *values;              // maxarr values, from the member's pool
};
#define ENGXZMB_CAL_TABLES 4

// What the rows of one keyset of one entity write after the first, which
// the mapping writes whole: the variables that change from row to row. The
// others (the key variables, the keyset's tag, the items of row objects)
// stay in the observation buffer as the first row left them.
struct ENGXZMB_ROWPLAN {
  uint64_t entity;         // the cursor's entity count it was made for
  const KEVR_ITM *keyset;  // and its keyset
  uint64_t memstamp;       // the library's member table and handle then
  const KEVR_ITM_HNDL *hndl;
  KEVR_ITM_GRP *grp;       // the member's group and index
  int32_t idx;
  int32_t nvary;           // -1: none made
  ENGXZMB_ROWVAR vary[ENGXZMB_MAX_VARS];
  ENGXZMB_CALVALUES cals[ENGXZMB_CAL_TABLES];
};

// The handle's position after a cursor's read: its key type and the master
// level's key records searched and found.
#define ENGXZMB_KEYREC_MAX 64
struct ENGXZMB_HOLD {
  uint64_t readstamp;      // st->readstamp after the read; 0: nothing held
  char keytype[24];
  int32_t size;            // bytes of each key record
  int32_t rsv;
  unsigned char searched[ENGXZMB_KEYREC_MAX];
  unsigned char found[ENGXZMB_KEYREC_MAX];
};

// One per member opened by name, from the member's pool. The first 32 bytes
// are the current key as both engines keep it (ENG_CURKEY); the note of an
// observation copies them.
struct ENGXZMB_CURSOR {
  uint8_t keykind;
  char keytext[ENG_KEYTEXT_SIZE];
  uint8_t rsv21[3];
  int32_t curkey;          // numeric value of the current key
  int32_t currow;          // row number of the observation last mapped
  int32_t rewkey;          // initial position: what a rewind restores
  int32_t rewrow;
  int32_t prevkey;         // position before the last read
  int32_t prevrow;
  int32_t readkey;         // position at the start of the last read
  int32_t readrow;
  KEVR_ITM *keyset;        // keyset element whose rows are traversed; null for a new entity
  int32_t rowidx;          // row within the keyset's range
  int32_t lastrow;         // last row of the keyset's range
  int32_t rowcount;        // rows delivered for the entity, less one
  int32_t keyidx;          // key-list entry being read (sequential: first record read); -1 none
  int32_t newent;          // 1: the next read reads a new entity
  int32_t stepping;        // 1: the current key may select further entities, read next in its index
  int32_t keyfound;        // 1: the current key's first entity was read
  int32_t keyrows;         // rows delivered for the current key
  int32_t lastcomp;        // entity number (company) of the entity read before; -1 none
  int32_t stepped;         // 1: the entity read last is a further entity of the current key
  ENGXZMB_LOOKUP lookup;   // cleared at every open by name
  uint64_t entity;         // entities read since the cursor was made
  ENGXZMB_ROWPLAN rows;    // the rows of the current keyset (engxzmb_map.cpp)
  // Where this cursor left the library's handle after reading its entity:
  // the handle is shared by the library's members, and another member's read
  // moves it to that member's entity. When st->readstamp is no longer
  // `readstamp`, the entity is read again from these before the next row.
  ENGXZMB_HOLD hold;
};
static_assert(std::is_standard_layout_v<ENGXZMB_CURSOR>);
static_assert(offsetof(ENGXZMB_CURSOR, keykind) == offsetof(ENG_CURKEY, keykind) &&
              offsetof(ENGXZMB_CURSOR, keytext) == offsetof(ENG_CURKEY, keytext) &&
              offsetof(ENGXZMB_CURSOR, curkey) == offsetof(ENG_CURKEY, numkey) &&
              offsetof(ENGXZMB_CURSOR, currow) == offsetof(ENG_CURKEY, row));

// ---- The engine's part of the frame's context -------------------------------------------------

// Libraries of this engine using each root, by root number, so that a
// de-assignment closes a shared set only for its last library.
struct ENGXZMB_USERS {
  int32_t users[100];
  int32_t rsv[200];
};
static_assert(sizeof(ENGXZMB_USERS) == sizeof(ENG_CONTEXT::engine));
inline ENGXZMB_USERS *engxzmb_users(ENG_CONTEXT *ctx) { return reinterpret_cast<ENGXZMB_USERS *>(ctx->engine); }

// ---- Reaching state, context and cursor from a member handle ------------------------------------
inline ENGXZMB_LIBSTATE *gethandle(ENG_MEMBER *m) {
  return m != nullptr ? static_cast<ENGXZMB_LIBSTATE *>(m->libstate) : nullptr;
}
inline ENG_CONTEXT *engxzmb_context_of(ENG_MEMBER *m) {
  return m != nullptr && m->block != nullptr && m->block->frame != nullptr ? m->block->frame->context : nullptr;
}
inline ENGXZMB_CURSOR *engxzmb_cursor_of(ENG_MEMBER *m) { return static_cast<ENGXZMB_CURSOR *>(m->cursor); }

// QEL's allocator flags of the engine's blocks (library state, argument
// copy, key list, cursor, label).
#define ENGXZMB_MEM_BLOCK QEL_MEM_ENGBLOCK

// ---- Routines ------------------------------------------------------------------------------
// Each routine that answers QEL returns 0 or ENG_RC_FAIL (0x80000805) unless said.

// Assign and de-assign (engxzmb_assign.cpp).
int engasg(ENG_CONTEXT *ctx, void **libstate, char *libref, char **path, int32_t *pathlen, int nnum,
           char **numnames, double **numvals, int nchar, char **charnames, char **charvals);
int engdas(ENG_CONTEXT *ctx, void *libstate);

// LIBNAME options and the key list (engxzmb_options.cpp).
int my_kevr_load_qel_set(ENGXZMB_LIBSTATE *state);
const char *getKeyName(int kind);

// The shortest text of a number that reads back as the same number; "."
// for a missing value (a NaN).
void engxzmb_number_text(double v, char *buf, size_t size);
// The LIBNAME option that gives keys of a kind.
const char *engxzmb_option_of(int kind);

// The item handle of the SETID (engxzmb_datapath.cpp).
// The key type through which keys of a kind are read on a SETID (a KEVRID
// key through the SETID's default one); null when the SETID's data is not
// keyed by that kind.
const char *engxzmb_keytype(int setid, int kind);
// The output key item that holds the entity's own number (KYPERMNO,
// KYTREASNOX, KYGVKEY, KYINDNO).
const char *engxzmb_entity_keyitem(int setid);
// Counts the library among the users of its root (ENGXZMB_USERS) once the
// handle holds an open set.
int init_open_datapath(ENGXZMB_LIBSTATE *state, ENG_CONTEXT *ctx);

// Members and variables (engxzmb_members.cpp).
int itm_load_metadata(ENGXZMB_LIBSTATE *state);
int itm_load_metadata_field(KEVR_ITM *itm, ENGXZMB_VARDESC *var, int index, int64_t *offset);
int my_kevr_member_find(ENGXZMB_LIBSTATE *state, const char *name);
KEVR_ITM_GRP *getcurrgrp(ENG_MEMBER *m);
// Whether the lookups kept in *lk are those my_kevr_member_find and
// getcurrgrp would give for m now; engxzmb_lookup_keep records them.
bool engxzmb_lookup_holds(const ENGXZMB_LOOKUP *lk, const ENG_MEMBER *m);
void engxzmb_lookup_keep(ENGXZMB_LOOKUP *lk, const ENG_MEMBER *m, int idx, KEVR_ITM_GRP *grp);
char *getmemname(ENG_MEMBER *m, char *buf, int size);
int llcount(const KEVR_ITM *list);
int countfields(const KEVR_ITM *list);

// Member routines (engxzmb_open.cpp).
int engopn(ENG_MEMBER *m, int mode);
int engnam(ENG_MEMBER *m, void *scratch);
int engexs(void *libstate, QEL_MEMREQ *req, void *further);
int engpnt(ENG_MEMBER *m, const char *pos);
int engcls(ENG_MEMBER *m, int disposition, int kind);

// The read loop (engxzmb_read.cpp).
int engred(ENG_MEMBER *m, void **obs);
int my_kevr_data_read_fnct(ENG_MEMBER *m);
int my_kevr_data_read_seq_fnct(ENG_MEMBER *m);
void init_currkeyset(ENG_MEMBER *m, KEVR_ITM_GRP *grp, KEVR_ITM *keyset);
int incr_currkeyset(ENG_MEMBER *m, KEVR_ITM_GRP *grp);
int incr_itm_traversal_ptrs(ENG_MEMBER *m, KEVR_ITM_GRP *grp);
int my_kevr_date_restriction(ENG_MEMBER *m);
// The input key item a key of a kind is set through; null for the kinds
// whose text is parsed into the key items.
const char *engxzmb_key_item(int kind);

// Observation mapping and missing values (engxzmb_map.cpp, engxzmb_missing.cpp).
// One value as the mapping takes it: whether the row has data and its bytes.
struct ENGXZMB_VALUE {
  int32_t missing;       // 1: the row has no data
  int32_t width;         // bytes of text held in text
  union {
    float f;
    int32_t i;
    int16_t s;
    double d;
    char c;
  } num;
  const char *text;      // texts: at most width bytes, or up to a NUL before them
};
int my_kevr_map_data_to_qel(ENG_MEMBER *m, void **obs);
// Frees the calendar values the cursor's row plan holds.
void engxzmb_rows_release(ENG_MEMBER *m);
int itm_map_field_to_qel_mem(KEVR_ITM *itm, int row, char *dst, const ENGXZMB_VARDESC *var);
int map_field_to_qel_mem(const ENGXZMB_VALUE *value, char *dst, const ENGXZMB_VARDESC *var);
double my_kevr_set_qel_missval(double value, int kind);
double xzmb_int2qel(double yyyymmdd);
