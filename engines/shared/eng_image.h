// The layouts read across module images. QEL hands a date module a library
// handle of a library of engine QELEKEVR; the date module follows it into the
// engine module's frame (ENG_FRAME), its first library entry (ENG_LIBENTRY),
// that entry's engine library state up to its calendars (ENGKEVR_LIBSTATE_HEAD)
// and the calendar objects (KEVR_CAL, of the access library's kevr.h). The
// engines and the date modules compile these from this one header, so the
// layouts are fixed here and checked; everything else about the frame is in
// engines/frame/eng.h and about an engine in its own folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kevr.h"
#include "qel_engine.h"

struct ENG_MEMBER;
struct ENG_CONTEXT;
struct ENG_OPTNODE;
struct ENG_DIRWALK;

// ---- The engine's routine table -------------------------------------------------------
typedef int (*ENG_OPN_FN)(ENG_MEMBER *m, int state);            // state 0 by name, 1 first, 2 next
typedef int (*ENG_CLS_FN)(ENG_MEMBER *m, int code, int kind);   // kind 0, 4, 5
typedef int (*ENG_NAM_FN)(ENG_MEMBER *m, void *scratch);        // 24 bytes per variable
typedef int (*ENG_DFV_FN)(ENG_MEMBER *m, int64_t *reclen);
typedef int (*ENG_RED_FN)(ENG_MEMBER *m, void **obs);
typedef int (*ENG_WRT_FN)(ENG_MEMBER *m, void *obs, int flags);
typedef int (*ENG_EXS_FN)(void *libstate, QEL_MEMREQ *req, void *further);
typedef int (*ENG_NOT_FN)(ENG_MEMBER *m, void *note);
typedef int (*ENG_PNT_FN)(ENG_MEMBER *m, const char *pos);      // "d" "p" "c", QEL's text, a note
typedef int (*ENG_ASG_FN)(ENG_CONTEXT *ctx, void **libstate, char *libref, char **path,
                          int32_t *pathlen, int nnum, char **numnames, double **numvals,
                          int nchar, char **charnames, char **charvals);
typedef int (*ENG_DAS_FN)(ENG_CONTEXT *ctx, void *libstate);
typedef int (*ENG_PBN_FN)(ENG_MEMBER *m, uint64_t noteval, void *note);      // point by note
typedef int (*ENG_NCV_FN)(ENG_MEMBER *m, void *note, uint64_t *noteval);     // note conversion
typedef int (*ENG_TRM_FN)(void);
typedef void (*ENG_ANY_FN)(void);

// 17 slots, in slot order; slots 0, 5 and 16 are never called.
struct ENG_ROUTINES {
  ENG_ANY_FN slot0;
  ENG_OPN_FN ENGOPN;   // 1
  ENG_CLS_FN ENGCLS;   // 2
  ENG_NAM_FN ENGNAM;   // 3
  ENG_DFV_FN ENGDFV;   // 4
  ENG_ANY_FN slot5;    // 5
  ENG_RED_FN ENGRED;   // 6
  ENG_WRT_FN ENGWRT;   // 7
  ENG_EXS_FN ENGEXS;   // 8
  ENG_NOT_FN ENGNOT;   // 9
  ENG_PNT_FN ENGPNT;   // 10
  ENG_ASG_FN ENGASG;   // 11
  ENG_DAS_FN ENGDAS;   // 12
  ENG_PBN_FN ENGPBN;   // 13: point by note
  ENG_NCV_FN ENGNCV;   // 14: note conversion
  ENG_TRM_FN ENGTRM;   // 15
  ENG_ANY_FN slot16;
};
static_assert(sizeof(ENG_ROUTINES) == 17 * 8);
static_assert(offsetof(ENG_ROUTINES, ENGASG) == 11 * 8);
static_assert(offsetof(ENG_ROUTINES, ENGTRM) == 15 * 8);

// ---- Frame control block and context -----------------------------------------------------

struct ENG_FRAME {
  QEL_ROUTINE vector[QEL_EV_SLOTS];  // QEL's engine vector
  ENG_ROUTINES routines;             // the frame's copy of the engine's table
  void *pool;                        // the frame's pool (ympoolc)
  ENG_LIBENTRY *libhead;             // first library entry (oldest still assigned)
  ENG_LIBENTRY **libtail;            // last entry's next link, or &libhead
  ENG_CONTEXT *context;
  int32_t routineset;                // 1 read routines, 2 define routines
  int32_t notelen;
  int32_t keepentry;
  int32_t notes;
  int32_t noteafter;
  int32_t rsv;
  ENG_MEMBER *reopen;                // handle the next member open reuses
  char engname[9];                   // 8 characters and a NUL
  uint8_t rsv2[3];
  int32_t pbnflag;                   // 1 point by note
  int32_t longlimits;                // 1 when the version is "V8"
};
static_assert(std::is_standard_layout_v<ENG_FRAME>);

// One per engine module image, 1224 bytes, allocated zero-filled by the frame.
// The first field is QEL's context handle, which the frame fills; the rest
// belongs to the engine (shared by all librefs of the module image). The
// fields every engine keeps are named here; `engine` is the engine's own part,
// which each engine lays out in its own header (the security-price engine's
// user counts per root: engines/security/engkevr_context.h).
struct ENG_CONTEXT {
  void *qelctx;
  int32_t calkevrnum;      // calendar root number, -1 until opened
  int32_t firstasg;        // 1 until the first root is counted
  int32_t calfailed;       // 0: a failed calendar open fails its own assign only
  int32_t walkpos;         // member definition last opened, described or read
  int32_t engine[300];     // the engine's own fields
};
static_assert(offsetof(ENG_CONTEXT, calkevrnum) == 8 && offsetof(ENG_CONTEXT, walkpos) == 20);
static_assert(offsetof(ENG_CONTEXT, engine) == 24);
static_assert(sizeof(ENG_CONTEXT) == 1224);

// ---- Library entries -----------------------------------------------------------------------

struct ENG_LIBENTRY {
  ENG_LIBENTRY *next;
  QEL_LIBREC librec;       // libref and context handle are the key
  char *path;              // NUL-terminated, one more NUL after it
  int32_t pathlen;
  int32_t pathowned;       // 1 while path is the frame's copy
  ENG_MEMBER *walkmember;  // member handle of a directory walk
  int32_t walkstate;
  int32_t nnum;
  int32_t nchar;
  int32_t rsv;
  ENG_OPTNODE *numhead;
  ENG_OPTNODE **numtail;
  ENG_OPTNODE *charhead;
  ENG_OPTNODE **chartail;
  void *libstate;          // the engine library handle that ENGASG stores
  ENG_DIRWALK *walk;       // the open walk that holds walkstate, or NULL
};
static_assert(std::is_standard_layout_v<ENG_LIBENTRY>);

// ---- The security-price engine's library state, as far as the date modules read it ----------

struct ENG_ASGARGS;
struct ENG_KEYENT;
struct KEVR_QTN;

// The first fields of ENGKEVR_LIBSTATE, the security-price engine's state of
// one assigned libref (the engine's library handle in ENG_LIBENTRY.libstate),
// up to `cals`. They are listed once here: ENGKEVR_LIBSTATE_HEAD is what the
// date modules read, and the engine's own state (engines/security/engkevr.h)
// begins with the same list, checked offset by offset.
#define ENGKEVR_LIBSTATE_HEAD_FIELDS                                                  \
  KEVR_QTN *linkqtn;       /* second QTN structure of a linked read, or null */       \
  ENG_ASGARGS *asgargs;    /* the copy of the assign's arguments */                   \
  ENG_KEYENT *keylist;     /* numkeys entries, or null */                             \
  int32_t stkkevrnum;      /* root numbers of the open sets, -1 none */               \
  int32_t indkevrnum;                                                                 \
  int32_t qtnkevrnum;                                                                 \
  int32_t begdt;           /* RANGE, YYYYMMDD; -1 none */                             \
  int32_t enddt;                                                                      \
  int32_t fiscal;          /* 1 when the RANGE dates are fiscal */                    \
  int32_t setid;           /* -1 when absent */                                       \
  int32_t deftype;         /* kind of member-definition file in use */                \
  int32_t define;          /* 1 with DEFINE */                                        \
  int32_t catprint;        /* 1 with CATPRINT, -1 once the catalog copy is read */    \
  int32_t catalogset;      /* 1 with CATALOG */                                       \
  char linkpath[256];      /* KEVRLINKPATH, NUL-terminated; empty when none */        \
  int32_t numkeys;                                                                    \
  int32_t seqread;         /* 1 when all entities are read in sequence */             \
  int32_t nummems;         /* member definitions */                                   \
  int32_t drwork[12];      /* work values of the date restriction */                  \
  int32_t linkread;        /* 1 for SETID 200 with a PERMNO or PERMCO key */          \
  void *gconfig;           /* the access library's current-root tables, */           \
  void *gmodule;           /*   copied by the calendar open */                        \
  void *gcalarr;                                                                      \
  void *gscdarr;                                                                      \
  void *gset;                                                                         \
  void *gsetmod;                                                                      \
  KEVR_CAL *cals;          /* the module's six calendars (slot 1 daily, 2 monthly, */ \
                           /* 3 annual, 4 quarterly, 5 weekly); null until loaded */

struct ENGKEVR_LIBSTATE_HEAD {
  ENGKEVR_LIBSTATE_HEAD_FIELDS
};
static_assert(std::is_standard_layout_v<ENGKEVR_LIBSTATE_HEAD>);
static_assert(offsetof(ENGKEVR_LIBSTATE_HEAD, stkkevrnum) == 24 &&
              offsetof(ENGKEVR_LIBSTATE_HEAD, linkpath) == 68 &&
              offsetof(ENGKEVR_LIBSTATE_HEAD, numkeys) == 324 &&
              offsetof(ENGKEVR_LIBSTATE_HEAD, drwork) == 336 &&
              offsetof(ENGKEVR_LIBSTATE_HEAD, linkread) == 384 &&
              offsetof(ENGKEVR_LIBSTATE_HEAD, gconfig) == 392 &&
              offsetof(ENGKEVR_LIBSTATE_HEAD, cals) == 440);
