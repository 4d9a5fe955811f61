// Constants and the reporting interface shared by every part of the access library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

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

// ---- Reporting ----------------------------------------------------------------
// Message arguments are captured with their types, so a message format read from
// a message file is applied by our own formatter and can never read memory that
// the caller did not pass.
struct KEVR_MSG_ARG {
  enum Kind : unsigned char { INT, UINT, DOUBLE, STR, CHAR, PTR } kind;
  union {
    long long i;
    unsigned long long u;
    double d;
    const char* s;
    void* p;
  };
};

namespace kevr_detail {
inline KEVR_MSG_ARG msg_arg(char v) { KEVR_MSG_ARG a; a.kind = KEVR_MSG_ARG::CHAR; a.i = v; return a; }
inline KEVR_MSG_ARG msg_arg(const char* v) { KEVR_MSG_ARG a; a.kind = KEVR_MSG_ARG::STR; a.s = v; return a; }
inline KEVR_MSG_ARG msg_arg(char* v) { KEVR_MSG_ARG a; a.kind = KEVR_MSG_ARG::STR; a.s = v; return a; }
inline KEVR_MSG_ARG msg_arg(std::nullptr_t) { KEVR_MSG_ARG a; a.kind = KEVR_MSG_ARG::PTR; a.p = nullptr; return a; }
template <class T>
KEVR_MSG_ARG msg_arg(T v) {
  KEVR_MSG_ARG a;
  if constexpr (std::is_floating_point_v<T>) {
    a.kind = KEVR_MSG_ARG::DOUBLE; a.d = static_cast<double>(v);
  } else if constexpr (std::is_enum_v<T>) {
    a.kind = KEVR_MSG_ARG::INT; a.i = static_cast<long long>(v);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    a.kind = KEVR_MSG_ARG::INT; a.i = v;
  } else if constexpr (std::is_integral_v<T>) {
    a.kind = KEVR_MSG_ARG::UINT; a.u = v;
  } else if constexpr (std::is_pointer_v<T>) {
    a.kind = KEVR_MSG_ARG::PTR; a.p = const_cast<void*>(static_cast<const void*>(v));
  } else {
    static_assert(sizeof(T) == 0, "unsupported message argument type");
  }
  return a;
}
}  // namespace kevr_detail

// The worker behind kevr_errprintf. For destination 3 the first argument is the
// output stream (FILE*); for destination 4 the first two are the buffer (char*)
// and its size (int). The message's own arguments follow.
int kevr_errprintf_v(int errnum, int msgnum, int msgclass, int dest,
                     const KEVR_MSG_ARG* args, int nargs);

// kevr_errprintf(location, message number, class, destination, arguments...)
template <class... A>
int kevr_errprintf(int errnum, int msgnum, int msgclass, int dest, A... args) {
  if constexpr (sizeof...(A) == 0) {
    return kevr_errprintf_v(errnum, msgnum, msgclass, dest, nullptr, 0);
  } else {
    const KEVR_MSG_ARG a[] = {kevr_detail::msg_arg(args)...};
    return kevr_errprintf_v(errnum, msgnum, msgclass, dest, a, int(sizeof...(A)));
  }
}

// A line the library writes in its own words rather than from a message file
// (the item layer's "Error - " lines, the range-list parser's): a printf
// format and its arguments, written to `stream` as they stand unless the
// program holds such lines (kevr_errline_hold). A held line is a report of
// class 101 to the default destination: squeezed to one line, gathered in
// err_msg with the chain it belongs to, copied to the error log as the init
// file says and shown on standard output or standard error only when
// KEVR_TRACE holds o or r. Returns 0; the caller's errno is kept.
int kevr_errline(FILE* stream, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// 1: the library's own lines are held from now on; 0: they go to their
// streams again. Returns the setting before the call.
int kevr_errline_hold(int hold);

// Library initialisation of this module image (roots/).
int kevr_init(void);
