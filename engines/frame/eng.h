// The engine frame: the adapter between QEL's data-library engine interface
// and an engine's table of routines. An engine module fills ENG_ROUTINES and
// ENG_DESC, calls enginit once from its entry, and from then on QEL drives
// the frame's routines (engine vector), which call the engine's slots.
//
// The layouts that other module images read (ENG_FRAME, ENG_LIBENTRY,
// ENG_CONTEXT, the routine table they embed) are in engines/shared/eng_image.h,
// which the date modules include as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "eng_image.h"
#include "qel_engine.h"

// ---- Result codes ------------------------------------------------------------------
#define ENG_RC_OK 0
#define ENG_RC_END 0x801                        // 2049: no further member / observation
#define ENG_RC_DIROPEN 0x380A                   // directory walk opened
#define ENG_RC_VARLIST 0x1F877                  // variable list built
#define ENG_RC_NOPATH 0x1004                    // 4100: no physical name for the libref
#define ENG_RC_NOMEM ((int32_t)0x80000803)      // a pool allocation failed
#define ENG_RC_FAIL ((int32_t)0x80000805)       // engine failure, text handed to QEL
#define ENG_RC_BADOPT ((int32_t)0x8000080B)     // LIBNAME option syntax or value too long
#define ENG_RC_NOREFLIB ((int32_t)0x80001004)   // libref in place of a path unknown
#define ENG_RC_UNSUPP ((int32_t)0x8001F84F)     // request not supported
#define ENG_RC_BADREQ ((int32_t)0x8041F80F)     // request type outside the known types
#define ENG_RC_BADPOINT ((int32_t)0x8041F80B)   // position letter the engine does not know
#define ENG_RC_ASGREF ((int32_t)0x80403806)     // assign refused, de-assign without entry
#define ENG_RC_DIRNOLIB ((int32_t)0x80403808)   // library without entry (exists, walk)
#define ENG_RC_OPNNOLIB ((int32_t)0x80403811)   // library without entry (open)
#define ENG_RC_EMPTYPATH ((int32_t)0x80403814)  // assign with an empty path
#define ENG_RC_NOMEMBER 0x00403809              // the member does not exist (ENGEXS)

// Allocation flags the frame passes to vmalcp_handler: a zero-filled block.
#define ENG_ALLOC_ZERO 2

// Lengths of the frame's buffers.
#define ENG_MSG_SIZE 1000       // member message buffer
#define ENG_OPTVAL_MAX 256      // longest character option value
#define ENG_LABEL_MAX 40        // member label as QEL gets it
#define ENG_SCRATCH_SIZE 24     // ENGNAM scratch entry per variable

// Engine descriptor. Flags and limits are 16-bit; a flag is set when not 0.
struct ENG_DESC {
  ENG_ROUTINES *routines;  // 0
  char version[2];         // 8: "V8" or another pair
  int16_t vflag;           // 10: 1 in both engines, not read
  int16_t read;            // 12
  int16_t define;          // 14
  int16_t update;          // 16
  int16_t notes;           // 18: notes supported
  int16_t rsv20;           // 20: not read
  int16_t assign;          // 22
  int16_t noteafter;       // 24: note after every read
  int16_t notelen;         // 26: size of a member's note buffer
  int16_t pbn;             // 28: point by note
  int16_t keepentry;       // 30: an empty-path assign keeps the entry
  int16_t namelim;         // 32
  int16_t fmtlim;          // 34: format and informat names
  int16_t lablim;          // 36
  int16_t vallim;          // 38: 0 = default
  char engname[8];         // 40: blank-padded
};
static_assert(sizeof(ENG_DESC) == 48);
static_assert(std::is_standard_layout_v<ENG_DESC>);


// ---- Library entries and options -----------------------------------------------------------

#define ENG_OPT_NUM 1
#define ENG_OPT_CHAR 2

struct ENG_OPTNODE {
  ENG_OPTNODE *next;
  int32_t kind;            // ENG_OPT_NUM or ENG_OPT_CHAR
  int32_t rsv;
  char *name;              // NUL-terminated copy of the option name
  union {
    double num;            // numeric option
    char *text;            // character option, NUL-terminated
  } value;
};

// Walk states of a library entry.
#define ENG_WALK_NONE 0
#define ENG_WALK_OPENED 1
#define ENG_WALK_ON 2
#define ENG_WALK_ENDED 999


// ---- Members -------------------------------------------------------------------------------

// Offset and length of one variable in the observation.
struct ENG_OFFLEN {
  int64_t offset;
  int64_t length;
};
static_assert(sizeof(ENG_OFFLEN) == 16);

struct ENG_DEFVAR;
struct ENG_MEMBLOCK;

struct ENG_MEMBER {
  double created;           // engine at open
  double modified;
  ENG_MEMBLOCK *block;      // frame
  void *libstate;           // engine library handle of the library
  QEL_VARREC **varptrs;     // variable pointer array
  QEL_VARREC *varrecs;      // variable records
  ENG_OFFLEN *offlen;       // one pair per variable
  char *path;               // the library entry's path
  void *cursor;             // the engine's own block
  void *pool;               // the member's pool
  char *msg;                // 1000-byte message buffer
  int16_t msglen;           // text length + 1, 0 for none
  uint8_t rsv1[6];
  char *label;              // engine: label text or NULL
  void *obsbuf;             // observation buffer
  int64_t nobs;             // observation count
  int64_t engval1;          // copied into the information record (64 bits)
  int64_t nvars;            // variable count
  int64_t engval2;          // low 32 bits copied into the information record
  int64_t reclen;           // record length
  int64_t openmode;         // request's mode, sign-extended
  int16_t lablen;           // engine: label length
  char libref[8];
  uint8_t rsv2[6];
  char *name;               // points at namebuf.text
  int32_t namelen;
  char type[8];             // type word; all zero means none
  uint8_t rsv3[4];
  ENG_DEFVAR *defhead;      // defined-variable list
  ENG_DEFVAR **deftail;
  void *notebuf;            // note buffer (the engine's note length)
  QEL_NAME32 namebuf;       // 16-bit length and 32 characters
};
static_assert(std::is_standard_layout_v<ENG_MEMBER>);

struct ENG_MEMBLOCK {
  ENG_FRAME *frame;
  QEL_MEMINFO info;         // member information record
  QEL_MEMREQ savedreq;      // request of the last successful open
  void *scratch;            // ENGNAM scratch array
  ENG_LIBENTRY *entry;
  uint8_t varsflag;         // 1 once the variable records exist
  uint8_t qelopen;          // walk member: 1 while QEL holds it from yoeopen
  uint8_t rsv[6];
  int64_t varcap;           // variables the records were allocated for
  int64_t offcap;           // variables the offset pairs were allocated for
  QEL_VARREC **ownvars;     // variable pointer array the frame made for QEL
  int64_t ownvarcap;        // its capacity in variables
};
static_assert(std::is_standard_layout_v<ENG_MEMBLOCK>);

// One variable that QEL defines (define path); name and label texts follow
// the node in the same block.
struct ENG_DEFVAR {
  ENG_DEFVAR *next;
  int64_t type;
  int64_t length;
  char *name;
  int64_t namelen;
  char *label;
  int64_t lablen;
  char fmtname[8];
  int64_t fmtw;
  int64_t fmtd;
  int64_t rsv1;
  char infmtname[8];
  int64_t infmtw;
  int64_t infmtd;
  int64_t offset;
  int64_t varnum;
  int64_t rsv2[2];
};
static_assert(std::is_standard_layout_v<ENG_DEFVAR>);

// Directory-walk block.
struct ENG_DIRWALK {
  ENG_LIBENTRY *entry;
  char libref[8];
  ENG_FRAME *frame;
  ENG_MEMBER *member;
  void *pool;
};

// ---- Frame routines -----------------------------------------------------------------------

// Registration and termination.
extern const QEL_ENGATTR xheattr;
int32_t *enginit(QEL_LOADREC *load, int one, ENG_ROUTINES *routines, ENG_DESC *desc);
int32_t yheterm(ENG_FRAME *frame);

// Libraries and options.
#define ENG_LIB_ADD 1
#define ENG_LIB_FIND 2
#define ENG_LIB_DELETE 3
ENG_LIBENTRY *libsrch(ENG_FRAME *frame, int op, const char *libref, void *ctx);
int32_t yhelpar(ENG_FRAME *frame, QEL_LIBREC *lib, QEL_TOKSTREAM *tokens, int32_t *consumed,
                ENG_LIBENTRY **entry);
int32_t yhelasg(ENG_FRAME *frame, QEL_LIBREC *lib, void *unused, char **path, int32_t *pathlen,
                ENG_LIBENTRY *entry, int32_t *flags);
int32_t yheldas(ENG_FRAME *frame, QEL_LIBREC *lib);

// Members.
int32_t yoeopen(ENG_FRAME *frame, QEL_OPENREC *open, QEL_MEMREQ *req);
int32_t yoeropn(QEL_OPENREC *open, int32_t mode);
int32_t yoeclos(QEL_OPENREC *open, int32_t code);
int32_t yoeinfo(QEL_OPENREC *open, int32_t code, void *buf);
int32_t yoeinfs(void *any, int64_t *field);
int32_t yoeinfr(void);
ENG_MEMBER *alocfid(ENG_FRAME *frame, ENG_LIBENTRY *entry, void *pool);
int32_t errmsg(int32_t rc, ENG_MEMBER *m);
int32_t yxpname(const char *libref, char *buf, int bufsize);

// Variables.
int32_t yveprjl(QEL_OPENREC *open, QEL_VARSEL_FN select, void *user);
int32_t yveprje(QEL_OPENREC *open, int64_t *reclen);
int32_t yveprjd(void);
int32_t yvenamf(void);
int32_t yvedefi(QEL_OPENREC *open);
int32_t yvedefd(QEL_OPENREC *open, QEL_VARREC *rec);
int32_t yvedefe(QEL_OPENREC *open);

// Reading, positioning, notes, writing.
int32_t yoeget(QEL_DATAREQ *req);
int32_t yoepnt(QEL_DATAREQ *req);
int32_t yoenote(QEL_DATAREQ *req);
int32_t yoeload(QEL_OPENREC *open);
int32_t handle_point(ENG_MEMBER *m, QEL_DATAREQ *req);
int32_t handle_note(ENG_MEMBER *m, QEL_DATAREQ *req);
int32_t yoeaddl(QEL_DATAREQ *req);
int32_t yoeadd(QEL_DATAREQ *req);
int32_t yoeupd(QEL_DATAREQ *req);

// Directory.
int32_t ydexist(ENG_FRAME *frame, QEL_MEMREQ *req, void *further);
int32_t ydedopn(ENG_FRAME *frame, QEL_DIRREQ *dir);
int32_t ydedrd(ENG_DIRWALK *walk, QEL_NAME32 *name, char *type8);
int32_t ydedcls(ENG_DIRWALK *walk, int32_t code);
