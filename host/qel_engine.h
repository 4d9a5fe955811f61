// QEL's data-library engine interface: the records QEL hands to an engine
// module and the routine slots through which QEL drives it.
//
// These are QEL's layouts. Sizes and offsets that the engine frame and the
// engines depend on are pinned with static_asserts; everything else is QEL's
// own and may only be read by QEL (here: the stand-in in qelhost/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Types owned by the engine frame (engines/frame/eng.h). QEL sees them only
// as opaque handles it passes back.
struct ENG_FRAME;
struct ENG_LIBENTRY;
struct ENG_DIRWALK;

// ---- Result codes QEL understands ---------------------------------------------
#define QEL_RC_OK 0
#define QEL_RC_END 0x801                      // no further member / observation
#define QEL_RC_DIROPEN 0x380A                 // directory walk opened
#define QEL_RC_VARLIST 0x1F877                // variable list built
#define QEL_RC_NOPATH 0x1004                  // no physical name for the libref
#define QEL_RC_NOMEM ((int32_t)0x80000803)    // a pool allocation failed
#define QEL_RC_ENGFAIL ((int32_t)0x80000805)  // engine failure, text handed over
#define QEL_RC_NOMEMBER 0x00403809            // member does not exist
#define QEL_RC_BADOPT ((int32_t)0x8000080B)   // LIBNAME option syntax
#define QEL_RC_NOREFLIB ((int32_t)0x80001004) // libref given as path unknown
#define QEL_RC_BADPOINT ((int32_t)0x8041F80B) // position letter unknown to engine
#define QEL_RC_UNSUPP ((int32_t)0x8001F84F)   // request not supported
#define QEL_RC_BADREQ ((int32_t)0x8041F80F)   // request type outside known types
#define QEL_RC_ASGREF ((int32_t)0x80403806)   // assign refused / de-assign unknown
#define QEL_RC_DIRNOLIB ((int32_t)0x80403808) // library without entry (walk/exists)
#define QEL_RC_OPNNOLIB ((int32_t)0x80403811) // library without entry (open)
#define QEL_RC_EMPTYPATH ((int32_t)0x80403814) // assign with an empty path

// ---- Fixed-width texts -----------------------------------------------------------

// A member or variable name as QEL passes it: 16-bit length, 32 characters
// blank-padded.
struct QEL_NAME32 {
  int16_t len;
  char text[32];
};
static_assert(sizeof(QEL_NAME32) == 34);

// A label as QEL keeps it: 16-bit length, 256 characters.
struct QEL_LABEL256 {
  int16_t len;
  char text[256];
};
static_assert(sizeof(QEL_LABEL256) == 258);

// ---- Control block and load record ----------------------------------------------

// QEL's context record. Word 3 is the context handle that the frame stores in
// the first field of ENG_CONTEXT. Words 4 and 5 are QEL's current library
// context (handed to yyhlfnd) and its assignment context (handed to yhlasn2).
struct QEL_CTXREC {
  void *word[8];
};
#define QEL_CTX_HANDLE 3
#define QEL_CTX_LIBCTX 4
#define QEL_CTX_ASGCTX 5

// QEL's control block, the second anchor that mcn_main receives. Its 25th
// pointer (index 24) designates the context record.
struct QEL_CONTROL {
  void *ptr[32];
};
#define QEL_CTL_CTXREC 24

// Load record: what QEL passes to an engine entry and the entry hands to
// enginit. The frame fills the first three fields and writes its result
// into the word the fourth field designates.
struct QEL_ENGATTR;
struct QEL_LOADREC {
  ENG_FRAME *frame;        // set once registration succeeded
  QEL_ENGATTR *attr;       // engine attribute record
  ENG_FRAME *frame_early;  // set as soon as the frame block exists
  int32_t *result;         // QEL's result word
  void *reserved[4];       // QEL's own
};
static_assert(offsetof(QEL_LOADREC, frame) == 0);
static_assert(offsetof(QEL_LOADREC, attr) == 8);
static_assert(offsetof(QEL_LOADREC, frame_early) == 16);
static_assert(offsetof(QEL_LOADREC, result) == 24);

// Engine attribute record: 88 bytes of QEL's layout. Only the fields named
// here carry values; every other byte is 0.
struct QEL_ENGATTR {
  int16_t defflags;    // 0: +1 with the define flag
  int16_t updflags;    // 2: +5 with the update flag
  uint8_t rsv4[4];     // 4
  int16_t noteflags;   // 8: 2, +1 with notes supported
  int16_t f10;         // 10: 5
  int16_t f12;         // 12: 7
  int16_t f14;         // 14: 3
  uint8_t rsv16[10];   // 16
  int16_t f26;         // 26: 1024
  uint8_t rsv28[6];    // 28
  int16_t f34;         // 34: +1
  uint8_t rsv36[2];    // 36
  int16_t namelim;     // 38
  int16_t lablim;      // 40
  int16_t fmtlim;      // 42
  int16_t infmtlim;    // 44
  int16_t vallim;      // 46
  uint8_t rsv48[4];    // 48
  int16_t f52;         // 52: 32
  uint8_t rsv54[2];    // 54
  int32_t f56;         // 56: 0x7FFFFFFF
  uint8_t rsv60[4];    // 60
  int64_t f64;         // 64: 0x7FFFFFFFFFFFFFFF
  uint8_t rsv72[16];   // 72
};
static_assert(sizeof(QEL_ENGATTR) == 88);
static_assert(std::is_standard_layout_v<QEL_ENGATTR>);
static_assert(offsetof(QEL_ENGATTR, noteflags) == 8);
static_assert(offsetof(QEL_ENGATTR, f26) == 26);
static_assert(offsetof(QEL_ENGATTR, f34) == 34);
static_assert(offsetof(QEL_ENGATTR, namelim) == 38);
static_assert(offsetof(QEL_ENGATTR, vallim) == 46);
static_assert(offsetof(QEL_ENGATTR, f52) == 52);
static_assert(offsetof(QEL_ENGATTR, f56) == 56);
static_assert(offsetof(QEL_ENGATTR, f64) == 64);

// ---- Library level -----------------------------------------------------------

// QEL's library record: libref (8 characters, blank-padded), context handle
// and two further words of QEL's. Libref and context are a library's key.
struct QEL_LIBREC {
  char libref[8];
  void *ctx;
  void *word2;
  void *word3;
};
static_assert(sizeof(QEL_LIBREC) == 32);

// What yylfind and yyhlfnd return: QEL's record of an assigned library. The
// frame pointer is the load record's first field of the library's engine;
// the date modules follow it to the engine's library entries.
struct QEL_LIBHANDLE {
  QEL_LIBREC rec;        // libref and the context it was assigned from
  char engine[8];        // LIBNAME engine name, blank-padded
  ENG_FRAME *frame;      // the engine's frame control block
  const char *path;      // path as the engine accepted it
  int32_t pathlen;
  int32_t rsv;
};
static_assert(offsetof(QEL_LIBHANDLE, frame) == 40);

// LIBNAME token. Types: 22 the "=" operator, 3 a quoted string, 4 5 8 9 10 11
// numeric; anything else text.
struct QEL_TOKEN {
  int16_t type;
  uint16_t len;
  int32_t rsv;
  const char *text;
};
static_assert(sizeof(QEL_TOKEN) == 16);
#define QEL_TOK_STRING 3
#define QEL_TOK_EQUALS 22

// QEL's token stream; opaque to modules (read with yttkcur / yttkpk).
struct QEL_TOKSTREAM;

// Assign flags (the word yhelasg receives by address).
#define QEL_ASG_PATH_IS_LIBREF 0x100

// A path reference as yxrinfo returns it.
struct QEL_PATHREF {
  const char *path;
  int32_t len;
  int32_t rsv;
};

// ---- Member level -------------------------------------------------------------

// Member request: which library, which member, mode, label and the member's
// pool. Offsets 32, 34 and 66 are what the engines read.
struct QEL_MEMREQ {
  char libref[8];        // 0
  void *ctx;             // 8
  void *word2;           // 16
  void *word3;           // 24
  int16_t namelen;       // 32
  char name[32];         // 34
  char memtype[8];       // 66
  uint8_t rsv74[2];      // 74
  int32_t openmode;      // 76
  int16_t lablen;        // 80
  char label[256];       // 82
  uint8_t openattr[16];  // 338
  uint8_t rsv354[6];     // 354
  void *pool;            // 360: the member's pool
};
static_assert(std::is_standard_layout_v<QEL_MEMREQ>);
static_assert(offsetof(QEL_MEMREQ, namelen) == 32);
static_assert(offsetof(QEL_MEMREQ, name) == 34);
static_assert(offsetof(QEL_MEMREQ, memtype) == 66);
static_assert(sizeof(QEL_MEMREQ) == 368);

// Member information record: QEL copies it whole (information code 1).
struct QEL_MEMINFO {
  char libref[8];          // 0   (code 11)
  QEL_NAME32 name;         // 8   (code 12)
  char memtype[8];         // 42
  uint8_t rsv50[2];        // 50
  int32_t engval32;        // 52
  int64_t engval64;        // 56
  void *obsbuf;            // 64  (code 44)
  int32_t openmode;        // 72  (code 15)
  uint8_t after_mode[8];   // 76  (code 16)
  uint8_t rsv84[4];        // 84
  double created;          // 88  (code 6)
  double modified;         // 96  (code 7)
  int32_t nvars;           // 104 (code 95)
  int32_t notelen;         // 108 (code 9)
  int32_t pbnflag;         // 112 (code 17)
  char typeword[8];        // 116 (code 13)
  QEL_LABEL256 label;      // 124 (code 14)
  uint8_t rsv382[2];       // 382
  int64_t reclen;          // 384 (code 8)
  int64_t nobs;            // 392 (codes 2, 3)
  uint8_t after_nobs[8];   // 400
  uint8_t openattr[16];    // 408 (code 26)
};
static_assert(std::is_standard_layout_v<QEL_MEMINFO>);
static_assert(sizeof(QEL_MEMINFO) == 424);
static_assert(offsetof(QEL_MEMINFO, obsbuf) == 64);
static_assert(offsetof(QEL_MEMINFO, created) == 88);
static_assert(offsetof(QEL_MEMINFO, typeword) == 116);
static_assert(offsetof(QEL_MEMINFO, label) == 124);
static_assert(offsetof(QEL_MEMINFO, reclen) == 384);
static_assert(offsetof(QEL_MEMINFO, nobs) == 392);
static_assert(offsetof(QEL_MEMINFO, openattr) == 408);

// Variable attribute entry: one per variable, 16 bytes.
struct QEL_VARATTR {
  int64_t offset;
  int32_t length;
  int16_t qel;      // left alone by the frame
  uint8_t type;
  uint8_t flags;    // the frame adds 8 to every entry it fills
};
static_assert(sizeof(QEL_VARATTR) == 16);
static_assert(offsetof(QEL_VARATTR, type) == 14);

// Variable description record: 232 bytes of QEL's layout.
struct QEL_VARREC {
  char eyecatcher[4];     // 0: "NAME"
  int16_t fmtw;           // 4
  int16_t fmtd;           // 6
  int16_t infmtw;         // 8
  int16_t infmtd;         // 10
  uint8_t rsv12[4];       // 12
  int64_t offset;         // 16: offset of the value in the observation
  int32_t length;         // 24
  int16_t namelen;        // 28
  int16_t lablen;         // 30
  uint8_t type;           // 32: 1 numeric, 2 character
  uint8_t just;           // 33: justification
  uint8_t rsv34[6];       // 34
  char *name;             // 40
  char *label;            // 48
  int32_t varnum;         // 56: copied by the define path
  uint8_t rsv60[4];       // 60
  char *fmtname;          // 64: 32-byte buffer
  char *infmtname;        // 72: 32-byte buffer
  int16_t fmtlen;         // 80
  int16_t infmtlen;       // 82
  uint8_t rsv84[148];     // 84
};
static_assert(std::is_standard_layout_v<QEL_VARREC>);
static_assert(sizeof(QEL_VARREC) == 232);
static_assert(offsetof(QEL_VARREC, offset) == 16);
static_assert(offsetof(QEL_VARREC, name) == 40);
static_assert(offsetof(QEL_VARREC, fmtname) == 64);

// Open-member record: filled by yoeopen, read by QEL.
struct QEL_OPENREC {
  void *obsbuf;          // observation buffer slot (yoeload)
  QEL_VARATTR *attrs;    // variable attribute array (QEL's)
  QEL_VARREC **vars;     // variable pointer array (QEL's or the frame's)
  void *member;          // the frame's member handle (ENG_MEMBER)
  int32_t nvars;
  int32_t notelen;
  char field8[8];        // 8 blanks when QEL left it zero
  int64_t *nobs;         // address of the information record's count
  void *after_nobs;      // address of the 8 bytes after it
};

// Data request of the read, position, note and write routines.
struct QEL_DATAREQ {
  QEL_OPENREC *open;
  const char *postext;   // position text (request type 2)
  void *note;            // note pointer, set by the frame
  void *obs;             // observation slot: the engine stores the address
  uint64_t noteval;      // QEL's note value
  int32_t reqtype;
  int32_t rsv;
};

// Request types of a data request.
#define QEL_REQ_NONE 0
#define QEL_REQ_START 1
#define QEL_REQ_TEXT 2
#define QEL_REQ_SAMEOBS 3
#define QEL_REQ_NOTE 4
#define QEL_REQ_PREV 5
#define QEL_REQ_CURRENT 7
#define QEL_REQ_NEXT 9
#define QEL_REQ_NEXT2 11

// Directory request.
struct QEL_DIRREQ {
  QEL_LIBREC *lib;
  ENG_DIRWALK *walk;     // the frame puts the walk block here
};

// Selection callback of yveprjl: 0 keeps the variable.
typedef int (*QEL_VARSEL_FN)(void *user, const char *name, int16_t namelen,
                             QEL_VARATTR *attrs, int varnum);

// ---- Engine vector ----------------------------------------------------------------
// The frame's routines that QEL calls, by slot. A slot holds a generic
// routine pointer; QEL casts it to the signature of the slot below.
typedef void (*QEL_ROUTINE)(void);
#define QEL_EV_SLOTS 136

#define QEL_EV_YHETERM 2
#define QEL_EV_YHELASG 6
#define QEL_EV_YHELDAS 7
#define QEL_EV_YHELPAR 10
#define QEL_EV_YDEDCLS 18
#define QEL_EV_YDEDOPN 20
#define QEL_EV_YDEDRD 21
#define QEL_EV_YDEXIST 23
#define QEL_EV_YOECLOS 27
#define QEL_EV_YOEOPEN 30
#define QEL_EV_YOEROPN 33
#define QEL_EV_YVEDEFD 38
#define QEL_EV_YVEDEFI 39
#define QEL_EV_YVEDEFE 40
#define QEL_EV_YVEPRJL 43
#define QEL_EV_YVEPRJD 44
#define QEL_EV_YVEPRJE 45
#define QEL_EV_YVENAMF 46
#define QEL_EV_YOEADD 49
#define QEL_EV_YOEADDL 50
#define QEL_EV_YOEGET 53
#define QEL_EV_YOEINFO 54
#define QEL_EV_YOELOAD 55
#define QEL_EV_YOENOTE 57
#define QEL_EV_YOEPNT 59
#define QEL_EV_YOEUPD 62
#define QEL_EV_YOEINFS 133
#define QEL_EV_YOEINFR 134

// Signatures of the slots.
typedef int32_t (*QEL_YHETERM_FN)(ENG_FRAME *);
typedef int32_t (*QEL_YHELASG_FN)(ENG_FRAME *, QEL_LIBREC *, void *unused, char **path,
                                  int32_t *pathlen, ENG_LIBENTRY *entry, int32_t *flags);
typedef int32_t (*QEL_YHELDAS_FN)(ENG_FRAME *, QEL_LIBREC *);
typedef int32_t (*QEL_YHELPAR_FN)(ENG_FRAME *, QEL_LIBREC *, QEL_TOKSTREAM *, int32_t *consumed,
                                  ENG_LIBENTRY **entry);
typedef int32_t (*QEL_YDEDCLS_FN)(ENG_DIRWALK *, int32_t code);
typedef int32_t (*QEL_YDEDOPN_FN)(ENG_FRAME *, QEL_DIRREQ *);
typedef int32_t (*QEL_YDEDRD_FN)(ENG_DIRWALK *, QEL_NAME32 *name, char *type8);
typedef int32_t (*QEL_YDEXIST_FN)(ENG_FRAME *, QEL_MEMREQ *, void *further);
typedef int32_t (*QEL_YOECLOS_FN)(QEL_OPENREC *, int32_t code);
typedef int32_t (*QEL_YOEOPEN_FN)(ENG_FRAME *, QEL_OPENREC *, QEL_MEMREQ *);
typedef int32_t (*QEL_YOEROPN_FN)(QEL_OPENREC *, int32_t mode);
typedef int32_t (*QEL_YVEDEFD_FN)(QEL_OPENREC *, QEL_VARREC *);
typedef int32_t (*QEL_YVEDEFI_FN)(QEL_OPENREC *);
typedef int32_t (*QEL_YVEDEFE_FN)(QEL_OPENREC *);
typedef int32_t (*QEL_YVEPRJL_FN)(QEL_OPENREC *, QEL_VARSEL_FN, void *user);
typedef int32_t (*QEL_YVEPRJD_FN)(void);
typedef int32_t (*QEL_YVEPRJE_FN)(QEL_OPENREC *, int64_t *reclen);
typedef int32_t (*QEL_YVENAMF_FN)(void);
typedef int32_t (*QEL_DATAREQ_FN)(QEL_DATAREQ *);  // yoeadd yoeaddl yoeget yoenote yoepnt yoeupd
typedef int32_t (*QEL_YOEINFO_FN)(QEL_OPENREC *, int32_t code, void *buf);
typedef int32_t (*QEL_YOELOAD_FN)(QEL_OPENREC *);
typedef int32_t (*QEL_YOEINFS_FN)(void *, int64_t *field);
typedef int32_t (*QEL_YOEINFR_FN)(void);

// Engine entry routine named in a module's connection table (kind 2): the
// request code is not examined; the load record carries the result.
typedef int (*QEL_ENGINE_ENTRY)(int request, QEL_LOADREC *load);
