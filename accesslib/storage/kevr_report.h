// Reporting: kevr_errprintf, which finds a numbered message in the message
// files and writes it where the class and destination say, and kevr_errline
// for the lines the library writes in its own words (kevr_msg.cpp). The
// classes and destinations are kevr_common.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "../kevr_common.h"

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

// ---- The gathered text -------------------------------------------------------------
// Bytes of the gathered chain and of the buffer it is taken into, NUL included.
inline constexpr int KEVR_ERR_MSG_SIZE = 1000;
// The chain of reports the library has gathered for its default destination,
// as it stands ("" when none); it stays until taken or dropped.
const char* kevr_errtext_pending(void);
// Drops the gathered chain, so that the next failure starts a chain of its own.
void kevr_errtext_clear(void);
// Reports location 2, message 0 and class 104 naming `who` into the library's
// text buffer (str_error), which ends the gathered chain there and empties it,
// whether or not anything was gathered: 0, or -1 as kevr_errprintf.
int kevr_errtext_report(const char* who);
// Takes the gathered chain into the library's text buffer (str_error), as a
// report of location 2, message 0 and class 104 to that buffer that names
// `who`, which empties the chain; returns the buffer, "" when nothing was
// gathered. The text stays there until the next take.
const char* kevr_errtext_take(const char* who);
