// QEL's service vector: every QEL service a module may call, as one struct
// of plain C function pointers. QEL hands it to mcn_main as the first anchor;
// modules never link QEL and reach its services only through this vector
// (the module-side call wrappers live in qel_calls.h).
//
// Signatures that QEL's documentation leaves open are chosen here as plain C
// signatures and documented at each member.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qel_engine.h"

// ---- Typed message arguments ----------------------------------------------------
// Numbered and free-form messages carry their arguments as typed values, so
// QEL can record them and format them itself (no printf on module data).
#define QEL_ARG_INT 1     // i
#define QEL_ARG_DOUBLE 2  // d
#define QEL_ARG_TEXT 3    // s: NUL-terminated, or the length is the preceding INT ("%*s")
#define QEL_ARG_PTR 4     // p

struct QEL_ARG {
  int32_t kind;
  int32_t rsv;
  union {
    int64_t i;
    double d;
    const char *s;
    const void *p;
  };
};
static_assert(sizeof(QEL_ARG) == 16);

// Number of entries of QEL's missing-value table: "." then ".A" to ".Z" then "._".
// Entry 0, the standard missing value, has the bit pattern 0xFFFFFE0000000000;
// qel_missing_index() gives the entry of a character.
#define QEL_MISSING_COUNT 28
inline int qel_missing_index(char c) {
  if (c >= 'A' && c <= 'Z') return 1 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 1 + (c - 'a');
  return c == '_' ? 27 : 0;
}

// ---- Allocation flags (vmalcp_handler, vmfree_handler, ympoolc) -------------------
// QEL_MEM_ZERO asks for a zero-filled block; a block taken without it holds
// no particular bytes (the stand-in fills it with 0xA5 so that a reader of
// unset bytes shows). The other bits tell QEL how a block is used; QEL
// accepts them and the stand-in records a fault for any bit outside these.
#define QEL_MEM_ZERO 0x0002     // zero-filled
#define QEL_MEM_NOSIZE 0x0004   // the free gives no size (size 0)
#define QEL_MEM_ENGINE 0x2000   // a block an engine keeps across calls
#define QEL_MEM_SHARED 0x8000   // a block or pool shared by several requests
#define QEL_MEM_KNOWN (QEL_MEM_ZERO | QEL_MEM_NOSIZE | QEL_MEM_ENGINE | QEL_MEM_SHARED)
// The combinations the modules use.
#define QEL_MEM_ENGBLOCK (QEL_MEM_ENGINE | QEL_MEM_NOSIZE | QEL_MEM_ZERO)  // 8198: library states
#define QEL_MEM_NODE (QEL_MEM_ENGINE | QEL_MEM_ZERO)                      // 8194: list nodes
#define QEL_MEM_CURSOR (QEL_MEM_SHARED | QEL_MEM_NOSIZE | QEL_MEM_ZERO)   // 0x8006: read cursors
#define QEL_POOL_ENGINE (QEL_MEM_SHARED | QEL_MEM_ZERO)                   // 32770: ympoolc flags
static_assert(QEL_MEM_ENGBLOCK == 8198 && QEL_MEM_NODE == 8194 && QEL_MEM_CURSOR == 0x8006 && QEL_POOL_ENGINE == 32770);

// ---- Result codes of the services ---------------------------------------------------
// 0 is success everywhere; QEL_RC_END (engine header) ends a sequence. The
// codes below are the stand-in's own failures; xprrlog logs QEL's text for
// any of them (with the detail of the failure when it was the last one).
#define QEL_RC_BADARG ((int32_t)0x80003001)      // a null pointer, a length out of range
#define QEL_RC_BADHANDLE ((int32_t)0x80003002)   // a handle QEL did not give out (or closed)
#define QEL_RC_BADORDER ((int32_t)0x80003003)    // a call before the one it needs
#define QEL_RC_BADNAME ((int32_t)0x80003004)     // a libref, member, catalog or entry name not valid
#define QEL_RC_NOVAR ((int32_t)0x80003010)       // the data set has no such variable
#define QEL_RC_NOTBOUND ((int32_t)0x80003011)    // variable not bound and selected
#define QEL_RC_NODATALIB QEL_RC_DIRNOLIB         // 0x80403808: the data set's library does not exist
#define QEL_RC_NODATASET ((int32_t)0x80403809)   // the data set does not exist
#define QEL_RC_OPENREFUSED ((int32_t)0x8001F857) // the data set cannot be opened that way
#define QEL_RC_NOFILE ((int32_t)0x80003020)      // no readable file at the path
#define QEL_RC_NOFILEREF ((int32_t)0x80003021)   // the fileref is not assigned
#define QEL_RC_FILEIO ((int32_t)0x80003022)      // the file could not be read
#define QEL_RC_NOCATALOG ((int32_t)0x80003030)   // the catalog does not exist
#define QEL_RC_NOENTRY ((int32_t)0x80003031)     // the catalog entry does not exist
#define QEL_RC_CATMODE ((int32_t)0x80003032)     // the catalog or entry is not open for this
#define QEL_RC_CATIO ((int32_t)0x80003033)       // the catalog could not be read or written
#define QEL_RC_CATDAMAGED ((int32_t)0x80003034)  // the stored entry is not a valid entry
#define QEL_RC_RECTOOLONG ((int32_t)0x80003035)  // the record does not fit the caller's buffer
#define QEL_RC_NOOPTION ((int32_t)0x80003040)    // no such system option
#define QEL_RC_BADDATE ((int32_t)0x80003050)     // a day number outside QEL's calendar
#define QEL_RC_NONUMBER ((int32_t)0x80003051)    // the text is not a number
#define QEL_RC_NOFIT ((int32_t)0x8000200D)       // the number does not fit the field

// ---- Data sets (INSET=) ---------------------------------------------------------------
// Open request of xoopen. A blank libref means WORK.
struct QEL_DSREQ {
  char libref[8];        // blank-padded
  int16_t memlen;        // significant length of the member name
  char member[32];       // blank-padded
  uint8_t rsv42[2];
  int32_t flags;         // QEL_DS_INPUT
  int32_t control;       // -1
  int32_t level;         // 1
};
static_assert(sizeof(QEL_DSREQ) == 56);
#define QEL_DS_INPUT 0x1000001   // sequential input

// xoinfo codes; each answers a 64-bit integer.
#define QEL_DSINFO_NOBS 3
#define QEL_DSINFO_NVARS 95

// How xvgetd binds a variable: as an 8-byte double, or as `length`
// characters, blank-padded and not terminated. A numeric variable bound as
// text gives its number left-aligned ("." when missing); a character
// variable bound as a double gives its number, or the missing value when
// its text is not one.
#define QEL_BIND_NUM 1
#define QEL_BIND_CHAR 2

struct QEL_VARINFO;
typedef int (*QEL_VARFETCH_FN)(QEL_VARINFO *vi, int varnum, const void *obs, void *value);

// Variable information of a data set being read (xvgeti .. xvgett).
// Variables are numbered from 0 in data-set order: vars[varnum].
struct QEL_VARINFO {
  int32_t nvars;
  int32_t rsv;
  QEL_VARREC *vars;        // nvars records: name, type, length, offset
  QEL_VARFETCH_FN fetch;   // QEL's own fetch routine when it offers one, else NULL (use xyvget)
  void *qel;               // QEL's own state
};

// ---- Text files ------------------------------------------------------------------------
// An opened text file. `read` reads the next record (one line, without its
// line end) into buf: result 0 with *len the record's length, which can be
// larger than bufsize (then only bufsize bytes were stored); QEL_RC_END at
// the end of the file; another code when reading failed. Nothing is
// terminated.
struct QEL_FILEREF {
  int (*read)(QEL_FILEREF *file, char *buf, int bufsize, int *len);
  void *qel;
};
#define QEL_FILE_INPUT 1

// ---- Catalogs --------------------------------------------------------------------------
#define QEL_CAT_READ 1      // xlopen: read the catalog
#define QEL_CAT_UPDATE 8    // xlopen: read and write; creates the catalog
#define QEL_CATM_READ 1     // xlmopen: read the entry's records from the first
#define QEL_CATM_WRITE 2    // xlmopen: write the entry anew; stored whole at xlmclos

// Opaque QEL objects.
struct QEL_CATALOG;   // an opened catalog (xlopen)
struct QEL_CATMEMB;   // an opened catalog entry (xlmopen)
struct QEL_DATASET;   // an opened data set (xoopen)

struct QEL_SERVICES {
  uint32_t size;      // sizeof(QEL_SERVICES) as QEL built it
  uint32_t version;   // QEL_SERVICES_VERSION

  // Pools and allocation (flags: QEL_MEM_*). A block comes from a pool made
  // by ympoolc, from a member's pool, or from QEL's heap (xymheap).
  void *(*ympoolc)(int kind, int blocksize, int flags);      // NULL on failure
  int (*ympoold)(void *pool);                                 // frees every block
  void *(*vmalcp_handler)(void *pool, int64_t size, int flags);  // NULL on failure
  int (*vmfree_handler)(void *pool, void *block, int64_t size, int flags);
  void *(*xymheap)(void);                                     // QEL's heap pool

  // Messages. ypmlog logs message number of a message set (705, 939) with
  // QEL's own text; xpslog logs a free line ("%n" is QEL's line end);
  // xprrlog logs QEL's text for the result code of a failed QEL call (kind
  // 2 as a warning, 3 as a note, else an error; code 0 logs nothing);
  // ypsstr formats into buf (at most size bytes, NUL-terminated) and returns
  // the length; wrmksub hands a text to QEL for the current request (kind 1
  // error text; kind 2 the name of a missing engine routine with text2 the
  // engine name). Formats are QEL's (see qelhost/qelfmt.h), never printf's.
  int (*ypmlog)(int set, int number, int nargs, const QEL_ARG *args);
  int (*xpslog)(const char *format, int nargs, const QEL_ARG *args);
  int (*xprrlog)(int kind, int32_t code);
  int (*ypsstr)(char *buf, int size, const char *format, int nargs, const QEL_ARG *args);
  int (*wrmksub)(int kind, const char *text, int len, const char *text2, int len2);

  // The print destination. ypsout adds one line to the print file ("%Nt"
  // goes to column N, "%Nb" prints a text of exactly N characters);
  // ypselec(0, -2) selects the procedure output, ypselec(0, 0) goes back to
  // the default and flushes; ypoflsh(0) writes the lines added so far.
  int (*ypsout)(const char *format, int nargs, const QEL_ARG *args);
  int (*ypselec)(int dest, int which);
  int (*ypoflsh)(int dest);

  // LIBNAME tokens. ytokstr copies a quoted string's text into buf, never
  // more than bufsize - 1 characters and a NUL, and returns the length copied.
  QEL_TOKEN *(*yttkcur)(QEL_TOKSTREAM *stream);
  QEL_TOKEN *(*yttkpk)(QEL_TOKSTREAM *stream, QEL_TOKEN *after, int flags);
  int (*xtoknum)(QEL_TOKEN *token, double *value);
  int (*ytokstr)(QEL_TOKEN *token, char *buf, int bufsize);

  // Library lookup and assignment. yyhlfnd gives the oldest library still
  // assigned with the engine; yhlasn2 assigns a library without options
  // through the engine (0, or the engine's result).
  QEL_LIBHANDLE *(*yylfind)(void *ctx, const char *libref8, int flags);
  QEL_LIBHANDLE *(*yyhlfnd)(const char *engine8, void *libctx);
  int (*yhlasn2)(void *asgctx, const char *libref8, const char *engine8, const char *path,
                 int pathlen, int flags);
  int (*yxrinfo)(int kind, const char *libref8, void *ctx, int a, int b, QEL_PATHREF *out);

  // Blank-padded texts and numbers.
  int (*wzstlen)(const char *text);                            // length of a NUL-terminated text
  int (*wzstmov)(const char *src, int srclen, char *dst, int dstlen);  // copy, blank fill
  int (*wzstcom)(const char *a, int alen, const char *b, int blen);    // 0 when equal blank-padded
  int (*wzstrip)(const char *text, int len);                   // length without trailing blanks
  int (*wzstcat)(char *dst, int dstsize, const char *src, int srclen); // append, returns new length
  int (*wzstjls)(char *field, int width, int just, int a, int b);      // justify 'l' 'r' 'c'
  int (*wzstrns)(char *text, int len, char from, char to);     // replace one byte by another
  int (*wzstrup)(char *text, int len);                         // upper case in place
  // 1 when the text (up to a NUL, blanks ignored) holds a character of
  // `set`; a text without any character is judged by `dflt` instead.
  int (*wzstopt)(const char *text, int len, const char *set, const char *dflt);
  int (*wzbcup)(char *text, int len);                          // upper case, blanks kept
  int (*wzcichr)(const char *a, const char *b, int len);       // case-blind compare, 0 equal
  // Reads a number from len characters (blanks around it allowed): mode 0
  // any number, mode 1 an integer. 0, or QEL_RC_NONUMBER with *dval the
  // missing value and *ival 0.
  int (*wzrlchr)(const char *text, int len, int mode, double *dval, int32_t *ival, int flags);
  int (*wzclchr)(int32_t value, char *field, int width);       // right-aligned; '*' and QEL_RC_NOFIT when too long
  void (*vzmp)(const void *src, int len, void *field, int width);
  int (*vzatl)(int byte, const void *data, int n);
  int (*max)(int a, int b);
  int (*min)(int a, int b);
  int (*wztxxlt)(int mode, const char *src, char *dst, int len);
  // Splits a name of up to four levels "a.b.c.d" into its parts (each
  // blank-padded to 32 characters, in the order written) and their number.
  // 0, or QEL_RC_BADNAME for an empty part, a part of more than 32
  // characters or more than four parts.
  int (*znamdiv)(const char *text, int len, char parts[4][32], int *nparts);

  // Dates and missing values. A day number counts days (Julian day
  // numbers); a QEL date counts days from 1 January 1960 (day 0).
  double (*zdattim)(void);                                     // current QEL datetime (seconds)
  double (*zjulymd)(double year, double month, double day);   // day number, missing for no such day
  double (*zdatjul)(double daynum);                            // QEL date from a day number
  double (*zjuldat)(double qeldate);                           // day number from a QEL date
  // Year, month and day of a day number: 0 (all three missing for a missing
  // day number), or QEL_RC_BADDATE outside years 1582 to 20000.
  int (*zymdjul)(double *year, double *month, double *day, double daynum);
  int (*wzmis)(double value);                                  // 1 for "." ".A" .. ".Z" "._"
  const double *missing;                                       // QEL_MISSING_COUNT entries

  // System options: integer value of a numeric option (YEARCUTOFF); 0, or
  // QEL_RC_NOOPTION.
  int (*xoptigt)(const char *name, int32_t *value);

  // Filerefs and text files. xxrasgn assigns a fileref of device "DISK" to
  // an existing readable file; a fileref of 8 blanks asks QEL for a new name,
  // which it writes back. yxropen opens the file of a fileref for reading
  // (QEL_FILE_INPUT); records are read with the opened file's `read`.
  int (*xxrasgn)(void *ctx, char *fileref8, const char *device8, const char *path, int pathlen);
  int (*yxropen)(const char *fileref8, int mode, int maxrec, QEL_FILEREF **file);
  int (*yxclose)(QEL_FILEREF *file);

  // Catalogs: catalog `name` of libref `libref8`, entries of a name and a
  // type, each a sequence of records. xlmread stores at most size bytes with
  // *len the record's length (QEL_RC_RECTOOLONG when it did not fit) and
  // gives QEL_RC_END after the last record. Names are QEL names (a letter or
  // "_", then letters, digits and "_"; librefs up to 8 characters, the
  // others up to 32), compared without regard to case.
  int (*xlopen)(const char *libref8, const char *name, int namelen, int mode, QEL_CATALOG **cat);
  int (*xlmopen)(QEL_CATALOG *cat, const char *entry, int entrylen, const char *type, int mode,
                 int size, const char *desc, int desclen, int flags, QEL_CATMEMB **memb);
  int (*xlmread)(QEL_CATMEMB *memb, void *buf, int size, int *len);
  int (*xlmwrit)(QEL_CATMEMB *memb, const void *buf, int len, int rectype);
  int (*xlmclos)(QEL_CATMEMB *memb);
  int (*xlclose)(QEL_CATALOG *cat);

  // Data-set reading (INSET=), in this order: xoopen, xoinfo, xvgeti,
  // xvfind, xvgetd (bind), xvsele (select), xvgete (end of selection), then
  // xoget per observation and xyvget (or vi->fetch) per bound variable,
  // then xvgett and xoclose.
  int (*xoopen)(const QEL_DSREQ *req, QEL_DATASET **ds);
  int (*xoinfo)(QEL_DATASET *ds, int code, int64_t *value);
  int (*xvgeti)(QEL_DATASET *ds, QEL_VARINFO **vi);
  int (*xvfind)(QEL_VARINFO *vi, const char *name, int namelen, int *varnum);
  int (*xvgetd)(QEL_VARINFO *vi, int varnum, int bindtype, int length);
  int (*xvsele)(QEL_VARINFO *vi, int varnum);
  int (*xvgete)(QEL_VARINFO *vi);
  int (*xoget)(QEL_DATASET *ds, void **obs);                   // QEL_RC_END at the end
  int (*xyvget)(QEL_VARINFO *vi, int varnum, const void *obs, void *value);
  int (*xvgett)(QEL_VARINFO *vi);
  int (*xoclose)(QEL_DATASET *ds);

  // Builders of function (xfmuent) and informat or format (xfmfent)
  // descriptors: kind 1 gives the descriptor record QEL_FMTDESC of a table
  // of count rows (QEL_FUNC_ROW or QEL_FMT_ROW); kind 2 the routine vector.
  // NULL for a count outside 0 to 100000 or a missing table or vector.
  void *(*xfmuent)(int kind, int count, const void *table, void *const *routines);
  void *(*xfmfent)(int kind, int count, const void *table, void *const *routines);
};

#define QEL_SERVICES_VERSION 2
