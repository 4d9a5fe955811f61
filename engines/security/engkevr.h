// The security-price engine (module qelekevr, engine QELEKEVR): its library
// state, the member-definition records, the read cursor, and the routines its
// sources share. The layouts the date modules read (the state up to `cals`,
// the frame, the calendar object) are in engines/shared/eng_image.h; the
// layouts of the catalog copy of the member definitions are fixed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "eng.h"
#include "eng_image.h"
#include "eng_keys.h"
#include "engkevr_context.h"
#include "kevr.h"
#include "kevr_engine.h"
#include "qel_calls.h"

// ---- Member-definition records -------------------------------------------------------
// They are also the records of the catalog copy, stored as their byte images;
// their offsets are part of that stored form.

#define KEVR_MAX_MEMBERS 100        // member table slots
#define KEVR_MAX_FILE_MEMBERS 99    // members a definition file may hold
#define KEVR_MAX_VARS 512           // variables of one member

// Catalog record types of the three records.
#define KEVR_CATREC_MEMBER 327
#define KEVR_CATREC_FIELD 329
#define KEVR_CATREC_CONTROL 330

// Kinds of definition file (deftype, ftid).
#define KEVR_DEF_GENERAL 0
#define KEVR_DEF_STOCK 1
#define KEVR_DEF_QTN 2
#define KEVR_DEF_INDEX 3
#define KEVR_DEF_FROM_CATALOG 99    // ftid while the loader reads the catalog copy

// One loaded definition file or catalog entry.
struct KEVR_CONTROL {
  int32_t imemcnt;           // member definitions in the catalog entry
  int32_t ftid;              // kind of definition file the copy was made from
  int32_t version;           // the file's Version line; 0 without one
  int32_t rsv12;
  char catname[32];          // catalog member name, blank-trimmed
  char entryname[32];        // entry name, blank-trimmed
  char description[256];     // path of the definition file
};
static_assert(std::is_standard_layout_v<KEVR_CONTROL>);
static_assert(sizeof(KEVR_CONTROL) == 336);
static_assert(offsetof(KEVR_CONTROL, catname) == 16 && offsetof(KEVR_CONTROL, entryname) == 48 &&
              offsetof(KEVR_CONTROL, description) == 80);

// One member.
struct KEVR_KEVR_FIELD {
  char name[9];              // blank-padded, no terminating NUL
  uint8_t rsv9[3];
  int32_t namelen;           // significant characters of name
  char label[80];            // NUL-terminated, rest blank
  int32_t labeln;
  int32_t memtype;           // index sets: 1 series, 2 groups, 3 both; -4 fields: calendar slot
  int32_t numvars;
  int32_t settype;           // 1 stock, 2 QTN, 3 index
  int32_t objtype;           // 2 time series, 3 array, 5 row
  int32_t arrtype;           // element or record type
  int32_t subtype;
  int32_t wanted;            // module bit of the data
  int32_t numfields;         // carried and listed only
  int32_t convfnct;          // carried and listed only
  int32_t indsetid;          // carried and listed only
  int32_t indno;             // carried and listed only
  int32_t porttype;          // portfolio or group number (1-based)
  int32_t actvars;           // carried and listed only
};
static_assert(std::is_standard_layout_v<KEVR_KEVR_FIELD>);
static_assert(sizeof(KEVR_KEVR_FIELD) == 152);
static_assert(offsetof(KEVR_KEVR_FIELD, namelen) == 12 && offsetof(KEVR_KEVR_FIELD, label) == 16 &&
              offsetof(KEVR_KEVR_FIELD, labeln) == 96 && offsetof(KEVR_KEVR_FIELD, numvars) == 104 &&
              offsetof(KEVR_KEVR_FIELD, wanted) == 124 && offsetof(KEVR_KEVR_FIELD, porttype) == 144 &&
              offsetof(KEVR_KEVR_FIELD, actvars) == 148);

// One variable. The first 232 bytes are laid out as QEL's variable
// description, so that the describe routine copies the fields one to one.
struct KEVR_QEL_FIELD {
  uint8_t rsv0[24];
  int16_t nfl;               // format width
  int16_t nfd;               // format decimals
  int16_t nifl;              // informat width
  int16_t nifd;              // informat decimals
  uint8_t rsv32[16];
  int64_t npos;              // position in the observation
  int32_t nlng;              // length in the observation
  uint8_t rsv60[4];
  int16_t nnamelen;          // length of the name
  int16_t nlablen;           // length of the label
  uint8_t ntype;             // 1 numeric, 2 character
  uint8_t rsv69[2];
  uint8_t nfj;               // format justification
  int64_t nfcode;
  int64_t nifcode;
  uint8_t rsv88[8];
  void *rsvptr;              // zero
  char *nname;               // -> nametext
  char *nlabel;              // -> labeltext
  int32_t nvar0;             // variable number
  int16_t nflen;
  uint8_t rsv126[34];
  char *nform;               // -> formtext
  char *niform;              // -> iformtext
  int16_t nformlen;          // format name without trailing blanks
  int16_t niformlen;         // informat name without trailing blanks
  uint8_t rsv180[52];
  char nametext[9];          // NUL-terminated
  uint8_t rsv241[5];
  char labeltext[80];        // NUL-terminated
  char formtext[9];          // NUL-terminated
  char iformtext[9];         // NUL-terminated
  int32_t inoffset;          // byte offset in the data element; negative: computed
  int32_t inlength;
  int32_t indatefmt;         // 2: the value is a YYYYMMDD date
  int32_t outdatefmt;        // 3: deliver it as a QEL date
  int32_t intype;            // 1 float, 2 int, 3 short, 4 double, 5 text, 105 code
  int32_t missval;           // missing kind 0-5
  uint8_t rsv368[8];
};
static_assert(std::is_standard_layout_v<KEVR_QEL_FIELD>);
static_assert(sizeof(KEVR_QEL_FIELD) == 376);
static_assert(offsetof(KEVR_QEL_FIELD, nfl) == 24 && offsetof(KEVR_QEL_FIELD, npos) == 48 &&
              offsetof(KEVR_QEL_FIELD, nlng) == 56 && offsetof(KEVR_QEL_FIELD, nnamelen) == 64 &&
              offsetof(KEVR_QEL_FIELD, ntype) == 68 && offsetof(KEVR_QEL_FIELD, nfj) == 71 &&
              offsetof(KEVR_QEL_FIELD, nfcode) == 72 && offsetof(KEVR_QEL_FIELD, rsvptr) == 96 &&
              offsetof(KEVR_QEL_FIELD, nname) == 104 && offsetof(KEVR_QEL_FIELD, nlabel) == 112 &&
              offsetof(KEVR_QEL_FIELD, nvar0) == 120 && offsetof(KEVR_QEL_FIELD, nflen) == 124 &&
              offsetof(KEVR_QEL_FIELD, nform) == 160 && offsetof(KEVR_QEL_FIELD, niform) == 168 &&
              offsetof(KEVR_QEL_FIELD, nformlen) == 176 && offsetof(KEVR_QEL_FIELD, nametext) == 232 &&
              offsetof(KEVR_QEL_FIELD, labeltext) == 246 && offsetof(KEVR_QEL_FIELD, formtext) == 326 &&
              offsetof(KEVR_QEL_FIELD, iformtext) == 335 && offsetof(KEVR_QEL_FIELD, inoffset) == 344 &&
              offsetof(KEVR_QEL_FIELD, intype) == 360 && offsetof(KEVR_QEL_FIELD, missval) == 364);

// One slot of the member table: the member and its variables, which the
// loader allocates from QEL's heap for exactly the member's variables.
struct ENGKEVR_MEMSLOT {
  KEVR_KEVR_FIELD member;
  KEVR_QEL_FIELD *fields;    // member.numvars records, or null
  int32_t room;              // records allocated
  int32_t rsv;
};

// ---- The library state ------------------------------------------------------------------

struct ENGKEVR_LIBSTATE {
  ENGKEVR_LIBSTATE_HEAD_FIELDS
  QEL_DATASET *insetds;      // the INSET= data set while the key list is read
  char catlib[32];           // the four parts of CATALOG, blank-padded
  char catname[32];
  char catentry[32];
  char cattype[32];
  QEL_CATALOG *cathndl;      // the definition catalog and its entry, while open
  QEL_CATMEMB *catmemhndl;
  ENGKEVR_MEMSLOT members[KEVR_MAX_MEMBERS];
  KEVR_CONTROL controls[4];  // by deftype
  KEVR_STK_STRUCT stk;
  KEVR_IND_STRUCT ind;
  KEVR_QTN qtn;              // the library's fundamentals set, or that of its link path
  int32_t linkqtnopen;       // 1 once linkqtn holds an open set (and counts a user)
  int32_t rsv_linkqtn;
};
static_assert(std::is_standard_layout_v<ENGKEVR_LIBSTATE>);
static_assert(offsetof(ENGKEVR_LIBSTATE, stkkevrnum) == offsetof(ENGKEVR_LIBSTATE_HEAD, stkkevrnum) &&
              offsetof(ENGKEVR_LIBSTATE, linkpath) == offsetof(ENGKEVR_LIBSTATE_HEAD, linkpath) &&
              offsetof(ENGKEVR_LIBSTATE, numkeys) == offsetof(ENGKEVR_LIBSTATE_HEAD, numkeys) &&
              offsetof(ENGKEVR_LIBSTATE, drwork) == offsetof(ENGKEVR_LIBSTATE_HEAD, drwork) &&
              offsetof(ENGKEVR_LIBSTATE, gconfig) == offsetof(ENGKEVR_LIBSTATE_HEAD, gconfig) &&
              offsetof(ENGKEVR_LIBSTATE, cals) == offsetof(ENGKEVR_LIBSTATE_HEAD, cals) &&
              offsetof(ENGKEVR_LIBSTATE, insetds) == sizeof(ENGKEVR_LIBSTATE_HEAD));

// ---- The read cursor ---------------------------------------------------------------------

// One per opened member, 224 bytes from the member's pool. keykind .. currow
// are the current key as both engines keep it (ENG_CURKEY), which the note of
// an observation copies.
struct ENGKEVR_CURSOR {
  int32_t rewkey;            // rewind position
  int32_t rewrow;
  uint8_t keykind;           // key kind of the key-list entry being read
  char keytext[ENG_KEYTEXT_SIZE];
  uint8_t rsv29[3];
  int32_t curkey;            // current position
  int32_t currow;
  int32_t prev2key;          // position before the previous one
  int32_t prev2row;
  int32_t prevkey;           // previous position
  int32_t prevrow;
  int32_t row;               // last delivered row of the loaded entity
  int32_t lastrow;           // last row to deliver
  int32_t keyidx;            // key-list entry being read, -1 none
  int32_t keyagain;          // 1 while further entities of the same entry are pending
  ENG_KEYNODE pending;       // head of the pending entity keys
  int32_t linkidx;           // next link of a GVKEY key read through links
  int32_t calbegyr;          // years of the date restriction
  int32_t fisbegyr;
  int32_t calendyr;
  int32_t fisendyr;
  int32_t entkey;            // key of the entity whose data is loaded
  int32_t wanted;            // module mask read for this member
  int32_t nextent;           // 1: the next read loads a new entity
  int32_t calslot;           // calendar slot of the member's series
  int32_t elemsize;          // size of one element of the member's data
  KEVR_ARRAY **arrobjs;      // the member's array objects
  KEVR_TIMESERIES **tsobjs;  // the member's series objects
  KEVR_CAL *fiscalcal;       // fiscal calendar of QTN item and period members
  int32_t walkpos;           // this walk's position (a directory walk's member)
  int32_t narrobjs;          // objects the open created, for the close
  int32_t ntsobjs;
  int32_t keyfound;          // 1 once the current key-list entry gave an entity
  struct ENGKEVR_PLAN *plan; // the read plan of the member (engkevr_plan.h)
  uint8_t rsv176[48];
};
static_assert(std::is_standard_layout_v<ENGKEVR_CURSOR>);
static_assert(sizeof(ENGKEVR_CURSOR) == 224);
static_assert(offsetof(ENGKEVR_CURSOR, keykind) - 8 == offsetof(ENG_CURKEY, keykind) &&
              offsetof(ENGKEVR_CURSOR, keytext) - 8 == offsetof(ENG_CURKEY, keytext) &&
              offsetof(ENGKEVR_CURSOR, curkey) - 8 == offsetof(ENG_CURKEY, numkey) &&
              offsetof(ENGKEVR_CURSOR, currow) - 8 == offsetof(ENG_CURKEY, row));
static_assert(offsetof(ENGKEVR_CURSOR, pending) == 72 && offsetof(ENGKEVR_CURSOR, arrobjs) == 128 &&
              offsetof(ENGKEVR_CURSOR, fiscalcal) == 144 && offsetof(ENGKEVR_CURSOR, keyfound) == 164 &&
              offsetof(ENGKEVR_CURSOR, plan) == 168);

// ---- Key kinds and SETIDs ---------------------------------------------------------------

#define KEVR_KEY_PERMNO 1
#define KEVR_KEY_PERMCO 2
#define KEVR_KEY_CUSIP 3
#define KEVR_KEY_HCUSIP 4
#define KEVR_KEY_SICCD 5
#define KEVR_KEY_TICKER 6
#define KEVR_KEY_INDNO 7
#define KEVR_KEY_GVKEY 8

#define KEVR_SETID_QTN 200
inline bool engkevr_stock_setid(int s) { return s == 10 || s == 20; }
inline bool engkevr_index_setid(int s) { return s == 400 || s == 420 || s == 440 || s == 460; }

// QEL's allocator flags of the engine's blocks.
#define ENGKEVR_MEM_BLOCK QEL_MEM_ENGBLOCK   // library state, argument copy, key list
#define ENGKEVR_MEM_NODE QEL_MEM_NODE        // pending-key nodes
#define ENGKEVR_MEM_CURSOR QEL_MEM_CURSOR    // read cursor and member arrays

// The calendar libref the date modules assign when no library of this engine exists.
inline constexpr char ENGKEVR_CAL_LIBREF[9] = "_KEVRDTM";

// ---- Routines ---------------------------------------------------------------------------

// The context of the module image, kept by the entry for the termination
// (engkevr_term.cpp).
extern ENG_CONTEXT *engkevr_context;

// Takes the access library's held-back trace text into str_error, which it
// returns, and empties it; `who` ends a text taken (engkevr_libtext.cpp).
const char *engkevr_take_library_text(const char *who);
// The same, giving back only the text's first report (the failure's cause,
// without the lines of the callers that passed it on), for a message that
// says why; empty when the library held none.
const char *engkevr_library_reason(const char *who);

// The engine's calendars (engkevr_calopen.cpp).
extern KEVR_CAL cal[6];
int my_kevr_qel_cal_open(ENG_CONTEXT *ctx, ENGKEVR_LIBSTATE *state);
int my_kevr_calnum_search(int calid);

// Assign and de-assign (engkevr_assign.cpp).
int engasg(ENG_CONTEXT *ctx, void **libstate, char *libref, char **path, int32_t *pathlen, int nnum,
           char **numnames, double **numvals, int nchar, char **charnames, char **charvals);
int engdas(ENG_CONTEXT *ctx, void *libstate);
int my_mark_kevrnum(ENG_CONTEXT *ctx, int kevrnum, int op);
int init_open_datapath(ENGKEVR_LIBSTATE *state, ENG_CONTEXT *ctx, int linkflag);

// LIBNAME options and the key list (engkevr_options.cpp, engkevr_inset.cpp).
int my_kevr_load_qel_set(ENGKEVR_LIBSTATE *state);
int checkError(int kind, int linkflag, ENGKEVR_LIBSTATE *state);
const char *getKeyName(int kind, int setid);
int parse_daterange(const char *text, int *begdt, int *enddt, int *fiscal);

// Member definitions (engkevr_defs.cpp, engkevr_catalog.cpp, engkevr_find.cpp).
int my_kevr_member_load(ENGKEVR_LIBSTATE *state, int second);
int updatm2c(ENGKEVR_LIBSTATE *state, const char *path, int pathlen, KEVR_CONTROL *control);
int loadc2m(ENGKEVR_LIBSTATE *state);
int my_kevr_member_find(ENGKEVR_LIBSTATE *state, const char *name, int namelen);
int myzstrlen(const char *text, int n);

// Member routines (engkevr_open.cpp, engkevr_describe.cpp, engkevr_close.cpp).
int engopn(ENG_MEMBER *m, int mode);
int engnam(ENG_MEMBER *m, void *scratch);
int engcls(ENG_MEMBER *m, int disposition, int kind);
int engexs(void *libstate, QEL_MEMREQ *req, void *further);
KEVR_TIMESERIES *get_timeseries(ENGKEVR_LIBSTATE *state, const KEVR_KEVR_FIELD *def);

// Reading and positioning (engkevr_read.cpp). ENGPNT answers
// ENGKEVR_RC_BADPNT for a request other than "d", "p", "c" and "n".
#define ENGKEVR_RC_BADPNT ((int32_t)0x8041F80B)
int engred(ENG_MEMBER *m, void **obs);
int engpnt(ENG_MEMBER *m, const char *pos);

// The next entity of a member (engkevr_entity.cpp): the set reader's result
// (0 and above read, -2 not found, -3 no data, -4 no more, -1 failure after
// 705/94 or 705/95), or ENG_RC_FAIL after 705/45.
int my_kevr_data_read_fnct(ENG_MEMBER *m);
// The index-series read without reports: 0, -1, -2, -3, -4.
int my_kevr_ind_read(ENGKEVR_LIBSTATE *state, int kevrnum, int setid, int *key, int keyflag, KEVR_IND_STRUCT *ind,
                     int wanted);
// Single steps of a PERMCO or SICCD key: collecting the securities of the
// code from its secondary index (kind 2 or 5; any other kind answers
// `other`), and reading the next of them that the library's set holds.
int collectBuffer(int kind, int *key, ENG_MEMBER *m, ENGKEVR_LIBSTATE *state, int other);
int readNextPermnoInBuffer(ENG_MEMBER *m, ENGKEVR_LIBSTATE *state);
// A GVKEY key read through the links of the link path's company (in the
// state's qtn): the PERMNO of the next link from the cursor's `linkidx` that
// the SETID may use, `linkidx` left after it; -1 when none is left.
int getnext_permnolink(ENG_MEMBER *m, ENGKEVR_LIBSTATE *state);
// The company of the used link (in qtn's linkused records) that covers a date
// (YYYYMMDD) or a year (1..9999), the latest-ending one; else the cursor's entkey.
int getGvkey4Date(ENG_MEMBER *m, int date);
// The year of the loaded company's segment record at the cursor's `row` for
// a segment member (subtype 110..117); -1 for another subtype or a row the
// array does not hold.
int getSegCaldt(ENG_MEMBER *m, const KEVR_KEVR_FIELD *def);

// The date restriction of the loaded entity (engkevr_restrict.cpp): 0 rows to
// deliver (the cursor's window set), 1 none in the range, -1 no definition or
// series, ENG_RC_FAIL when the fiscal calendar cannot be built (after
// 705/191). The row test: 1 deliver the row after `row`, 0 skip it.
int my_kevr_date_restriction(ENG_MEMBER *m);
int check_within_date_restriction(int row, ENG_MEMBER *m);

// Mapping to observations (engkevr_map.cpp): the next row of the loaded
// entity into the member's observation buffer (stored through obs); 0 or -1.
int my_kevr_map_data_to_qel(ENG_MEMBER *m, void **obs);
// One row of `data` (count elements of the cursor's element size) into obs.
int my_kevr_map_data_to_qel_mem(ENG_MEMBER *m, void *obs, const ENGKEVR_MEMSLOT *slot, const void *data,
                                int count);
// The QEL value of a data value under a missing kind (0 to 5; others give
// -9999999999).
double my_kevr_set_qel_missval(double value, int kind);
