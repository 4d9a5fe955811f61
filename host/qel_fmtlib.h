// QEL's function, informat and format libraries (connection kind 1): the
// rows of the descriptor table a library hands QEL, the descriptor record
// that QEL's builders xfmuent / xfmfent return, and the call blocks through
// which QEL calls the library's routines.
//
// A library's entry answers request type 1 with the descriptor record of
// its table (builder kind 1) and request type 2 with the routine vector
// (builder kind 2): one routine per table row, in table order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- Descriptor tables ------------------------------------------------------------

// One function of a function library: 56 bytes.
struct QEL_FUNC_ROW {
  char name[28];        // 0: zero-padded
  int16_t minargs;      // 28
  int16_t maxargs;      // 30
  char kind;            // 32: 'B'
  uint8_t rsv33[22];    // 33: zero
  uint8_t flags;        // 55: 1 for one argument, 9 for two
};
static_assert(std::is_standard_layout_v<QEL_FUNC_ROW>);
static_assert(sizeof(QEL_FUNC_ROW) == 56);
static_assert(offsetof(QEL_FUNC_ROW, minargs) == 28);
static_assert(offsetof(QEL_FUNC_ROW, maxargs) == 30);
static_assert(offsetof(QEL_FUNC_ROW, kind) == 32);
static_assert(offsetof(QEL_FUNC_ROW, flags) == 55);

// One informat or format: 54 bytes. An informat's name carries its leading "@".
struct QEL_FMT_ROW {
  char name[32];        // 0: zero-padded
  uint8_t rsv32[6];     // 32: zero
  int16_t minwidth;     // 38
  int16_t maxwidth;     // 40
  int16_t defwidth;     // 42
  uint8_t rsv44[10];    // 44: zero
};
static_assert(std::is_standard_layout_v<QEL_FMT_ROW>);
static_assert(sizeof(QEL_FMT_ROW) == 54);
static_assert(offsetof(QEL_FMT_ROW, minwidth) == 38);
static_assert(offsetof(QEL_FMT_ROW, maxwidth) == 40);
static_assert(offsetof(QEL_FMT_ROW, defwidth) == 42);

// What xfmuent / xfmfent return for kind 1: the row count, the size of one
// row (56 for functions, 54 for informats and formats) and the table.
struct QEL_FMTDESC {
  int32_t count;
  int32_t rowsize;
  const void *table;
};
static_assert(sizeof(QEL_FMTDESC) == 16);

// ---- Call blocks ------------------------------------------------------------------

// Flag bit of the informat and format call blocks: the definition call, on
// which QEL checks a width and decimals instead of converting.
#define QEL_FMT_DEFINITION 1

// Result codes of the library routines as QEL reads them.
// Definition calls: the width is below the minimum or above the maximum, the
// decimals are below or above what the routine takes. An informat's
// definition call that accepts width and decimals answers
// QEL_RC_DEF_DECLOW (it never answers 0); a format's answers what its
// conversion answers.
#define QEL_RC_DEF_NARROW ((int32_t)0x80002027)
#define QEL_RC_DEF_WIDE ((int32_t)0x80002028)
#define QEL_RC_DEF_DECLOW ((int32_t)0x80002029)
#define QEL_RC_DEF_DECHIGH ((int32_t)0x8000202A)
// Conversion calls: a function's result is missing, an informat's input is
// not valid, a value does not convert or fit (a format then shows "." or
// '*'). A format may also answer the number of characters it placed.
#define QEL_RC_FN_MISSING ((int32_t)0x8001D84A)
#define QEL_RC_IN_INVALID ((int32_t)0x8001D814)
#define QEL_RC_CONVERT ((int32_t)0x8000200D)   // also wzclchr's QEL_RC_NOFIT

// Function call: pointers to the first and the second argument value; the
// routine stores its result through `result` and returns its code.
struct QEL_FUNC_ARGS {
  const double *arg[2];
};
typedef int32_t (*QEL_FUNC_FN)(const QEL_FUNC_ARGS *args, double *result);

// Informat call.
struct QEL_INFMT_CALL {
  int32_t width;
  int32_t decimals;
  const char *text;     // input characters (not NUL-terminated)
  int32_t len;          // their number
  int32_t rsv;
  double *result;
  void *ctx;            // QEL's context; the routine fills a NULL one
  int32_t flags;        // QEL_FMT_DEFINITION
  int32_t rsv2;
};
typedef int32_t (*QEL_INFMT_FN)(QEL_INFMT_CALL *call);

// Format call.
struct QEL_FMT_CALL {
  int32_t width;
  int32_t decimals;
  const double *value;
  char *field;          // `width` characters
  int32_t flags;        // QEL_FMT_DEFINITION
  int32_t rsv;
};
typedef int32_t (*QEL_FMT_FN)(QEL_FMT_CALL *call);
