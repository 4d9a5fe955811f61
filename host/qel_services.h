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
// Entry 0, the standard missing value, has the bit pattern 0xFFFFFE0000000000.
#define QEL_MISSING_COUNT 28

// Opaque QEL objects.
struct QEL_FILEREF;   // an opened text file (yxropen)
struct QEL_CATALOG;   // an opened catalog (xlopen)
struct QEL_CATMEMB;   // an opened catalog entry (xlmopen)
struct QEL_DATASET;   // an opened data set (xoopen)

// Variable information of a data set being read (xvgeti / xvgett).
struct QEL_VARINFO {
  int32_t nvars;
  int32_t rsv;
  QEL_VARREC *vars;   // nvars records
  void *qel;          // QEL's own state
};

struct QEL_SERVICES {
  uint32_t size;      // sizeof(QEL_SERVICES) as QEL built it
  uint32_t version;   // QEL_SERVICES_VERSION

  // Pools and allocation. Flags are QEL's; bit value 2 asks for zero fill.
  void *(*ympoolc)(int kind, int blocksize, int flags);      // NULL on failure
  int (*ympoold)(void *pool);                                 // frees every block
  void *(*vmalcp_handler)(void *pool, int64_t size, int flags);
  int (*vmfree_handler)(void *pool, void *block, int64_t size, int flags);
  void *(*xymheap)(void);                                     // QEL's heap pool

  // Messages. ypmlog logs message number of a message set; xpslog a free
  // line ("%n" is QEL's line end); xprrlog QEL's text for a failed QEL call;
  // ypsstr formats into buf (at most size bytes, NUL-terminated) and returns
  // the length; wrmksub hands a text to QEL for the current request (kind 1
  // error text; kind 2 the name of a missing engine routine with text2 the
  // engine name); ypsout prints one listing line with column directives.
  int (*ypmlog)(int set, int number, int nargs, const QEL_ARG *args);
  int (*xpslog)(const char *format, int nargs, const QEL_ARG *args);
  int (*xprrlog)(int kind, int32_t code);
  int (*ypsstr)(char *buf, int size, const char *format, int nargs, const QEL_ARG *args);
  int (*wrmksub)(int kind, const char *text, int len, const char *text2, int len2);
  int (*ypsout)(const char *format, int nargs, const QEL_ARG *args);
  int (*ypselec)(int dest, int which);
  int (*ypoflsh)(int dest);

  // LIBNAME tokens. ytokstr copies a quoted string's text into buf, never
  // more than bufsize - 1 characters and a NUL, and returns the length copied.
  QEL_TOKEN *(*yttkcur)(QEL_TOKSTREAM *stream);
  QEL_TOKEN *(*yttkpk)(QEL_TOKSTREAM *stream, QEL_TOKEN *after, int flags);
  int (*xtoknum)(QEL_TOKEN *token, double *value);
  int (*ytokstr)(QEL_TOKEN *token, char *buf, int bufsize);

  // Library lookup and assignment.
  QEL_LIBHANDLE *(*yylfind)(void *ctx, const char *libref8, int flags);
  QEL_LIBHANDLE *(*yyhlfnd)(const char *engine8, void *libctx);
  int (*yhlasn2)(void *asgctx, const char *libref8, const char *engine8, const char *path,
                 int pathlen, int flags);
  int (*yxrinfo)(int kind, const char *libref8, void *ctx, int a, int b, QEL_PATHREF *out);

  // Blank-padded texts.
  int (*wzstlen)(const char *text);                            // length of a NUL-terminated text
  int (*wzstmov)(const char *src, int srclen, char *dst, int dstlen);  // copy, blank fill
  int (*wzstcom)(const char *a, int alen, const char *b, int blen);    // 0 when equal blank-padded
  int (*wzstrip)(const char *text, int len);                   // length without trailing blanks
  int (*wzstcat)(char *dst, int dstsize, const char *src, int srclen); // append, returns new length
  int (*wzstjls)(char *field, int width, int just, int a, int b);      // justify 'l' 'r' 'c'
  int (*wzstrns)(char *text, int len, char from, char to);     // replace one byte by another
  int (*wzstrup)(char *text, int len);                         // upper case in place
  int (*wzstopt)(const char *text, int len, const char *set, const char *dflt);  // 1 when text holds a char of set
  int (*wzbcup)(char *text, int len);                          // upper case, blanks kept
  int (*wzcichr)(const char *a, const char *b, int len);       // case-blind compare, 0 equal
  int (*wzrlchr)(const char *text, int len, int mode, double *dval, int32_t *ival, int flags);
  int (*wzclchr)(int32_t value, char *field, int width);       // right-aligned number
  void (*vzmp)(const void *src, int len, void *field, int width);
  int (*vzatl)(int byte, const void *data, int n);
  int (*max)(int a, int b);
  int (*min)(int a, int b);
  int (*wztxxlt)(int mode, const char *src, char *dst, int len);
  int (*znamdiv)(const char *text, int len, char parts[4][32], int *nparts);

  // Dates and missing values.
  double (*zdattim)(void);                                     // current QEL datetime
  double (*zjulymd)(double year, double month, double day);   // day number
  double (*zdatjul)(double daynum);                            // QEL date from a day number
  double (*zjuldat)(double qeldate);                           // day number from a QEL date
  int (*zymdjul)(double *year, double *month, double *day, double daynum);
  int (*wzmis)(double value);                                  // 1 when a QEL missing value
  const double *missing;                                       // QEL_MISSING_COUNT entries

  // System options: integer value of a numeric option, 0 when known.
  int (*xoptigt)(const char *name, int32_t *value);

  // Filerefs and text files.
  int (*xxrasgn)(void *ctx, char *fileref8, const char *device8, const char *path, int pathlen);
  int (*yxropen)(const char *fileref8, int mode, int maxrec, QEL_FILEREF **file);
  int (*yxrread)(QEL_FILEREF *file, char *buf, int bufsize, int *len);  // -1 at end
  int (*yxclose)(QEL_FILEREF *file);

  // Catalogs.
  int (*xlopen)(const char *libref8, const char *catalog32, int mode, QEL_CATALOG **cat);
  int (*xlmopen)(QEL_CATALOG *cat, const char *entry32, const char *type32, int mode,
                 QEL_CATMEMB **memb);
  int (*xlmread)(QEL_CATMEMB *memb, void *buf, int size, int *len);
  int (*xlmwrit)(QEL_CATMEMB *memb, const void *buf, int len);
  int (*xlmclos)(QEL_CATMEMB *memb);
  int (*xlclose)(QEL_CATALOG *cat);

  // Data-set reading (INSET=).
  int (*xoopen)(const char *libref8, const char *member32, int mode, QEL_DATASET **ds);
  int (*xoinfo)(QEL_DATASET *ds, int code, void *buf);
  int (*xvgeti)(QEL_DATASET *ds, QEL_VARINFO **vi);
  int (*xvfind)(QEL_VARINFO *vi, const char *name, int namelen, int *varnum);
  int (*xvgetd)(QEL_VARINFO *vi, int varnum, QEL_VARREC **rec);
  int (*xvsele)(QEL_VARINFO *vi, int varnum);
  int (*xvgete)(QEL_VARINFO *vi);
  int (*xoget)(QEL_DATASET *ds, void **obs);                   // 0x801 at end
  int (*xyvget)(QEL_VARINFO *vi, int varnum, const void *obs, void *value);
  int (*xvgett)(QEL_VARINFO *vi);
  int (*xoclose)(QEL_DATASET *ds);

  // Builders of function, informat and format descriptors (kind 1: the
  // descriptor record QEL_FMTDESC of a table of count rows, QEL_FUNC_ROW or
  // QEL_FMT_ROW; kind 2: the routine vector). NULL for a count outside
  // 0 to 100000 or a missing table or vector.
  void *(*xfmuent)(int kind, int count, const void *table, void *const *routines);
  void *(*xfmfent)(int kind, int count, const void *table, void *const *routines);
};

#define QEL_SERVICES_VERSION 1
