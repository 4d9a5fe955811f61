// The formatter of message texts. Message formats come from files that belong to
// the installation, so a format is never handed to the C library's printf with
// the caller's arguments: each conversion is matched with the typed argument that
// was captured for it, and whatever does not fit is written as plain text.
#include <cstdio>
#include <cstring>

#include "kevr_msg.h"

namespace {

// Expands a message format into a caller's buffer in one pass. Literal stretches are copied, and
// each conversion is parsed into a Spec; its letter and the kind of the next argument then choose
// a put_ routine. Numbers and pointers get a conversion text from build and go through snprintf
// into a stack buffer sized from kMaxWidth, while strings and characters are padded by hand.
// Everything lands in one Out, which counts past its capacity, so the end of kevr_msg_format cuts
// the length back before terminating.
constexpr int kMaxWidth = 1000;

struct Out {
  char* buf;
  size_t cap;  // characters that may be written, the NUL excluded
  // Characters asked for so far, which may exceed cap. With cap 9 and len 7, a put of 5 stores 2
  // and leaves len at 12; later puts then store nothing.
  size_t len = 0;
  void put(const char* s, size_t n) {
    // This test must precede the subtraction, because cap - len would wrap once len has passed
    // cap.
    if (len < cap) {
      size_t room = cap - len;
      size_t k = n < room ? n : room;
      std::memcpy(buf + len, s, k);
    }
    len += n;
  }
  void pad(char c, size_t n) {
    // Only the characters that still fit are written.
    for (size_t i = 0; i < n && len + i < cap; ++i) buf[len + i] = c;
    len += n;
  }
};

struct Spec {
  bool minus = false, plus = false, space = false, hash = false, zero = false;
  int width = -1;  // -1 none
  int prec = -1;   // -1 none
  bool wide = false;  // an l, ll, j, z, t or q modifier
};

// The printf conversion text for one value, from validated parts only.
void build(char* spec, const Spec& s, bool numflags, const char* length, char conv) {
  char* p = spec;
  *p++ = '%';
  if (s.minus) *p++ = '-';
  // C defines # and 0 for numeric conversions only, so a pointer keeps just the minus flag.
  if (numflags) {
    if (s.plus) *p++ = '+';
    if (s.space) *p++ = ' ';
    if (s.hash) *p++ = '#';
    if (s.zero) *p++ = '0';
  }
  // snprintf returns the length it wanted, so advancing p by it is right only while the number
  // fits; the clamp to 1000 needs at most 4 digits here and 5 characters for the precision.
  if (s.width >= 0) p += std::snprintf(p, 8, "%d", s.width);
  if (s.prec >= 0) p += std::snprintf(p, 9, ".%d", s.prec);
  while (*length) *p++ = *length++;
  *p++ = conv;
  *p = '\0';
}

void put_formatted(Out& o, const char* tmp, int n) {
  if (n > 0) o.put(tmp, static_cast<size_t>(n));
}

void put_text(Out& o, const Spec& s, const char* text) {
  if (text == nullptr) text = "(null)";
  // With a precision, at most that many bytes are read, so the text needs no NUL within them. For
  // %8.3s and "abcdef", n is 3 and 5 blanks go in front.
  size_t n = s.prec >= 0 ? strnlen(text, static_cast<size_t>(s.prec)) : std::strlen(text);
  size_t w = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  if (!s.minus && w > n) o.pad(' ', w - n);
  o.put(text, n);
  if (s.minus && w > n) o.pad(' ', w - n);
}

void put_signed(Out& o, const Spec& s, long long v, char conv) {
  char spec[40], tmp[2 * kMaxWidth + 64];
  Spec t = s;
  // C leaves # undefined with d, and likewise with u in put_unsigned.
  t.hash = false;
  build(spec, t, true, "ll", conv);
  put_formatted(o, tmp, std::snprintf(tmp, sizeof tmp, spec, v));
}

void put_unsigned(Out& o, const Spec& s, unsigned long long v, char conv) {
  char spec[40], tmp[2 * kMaxWidth + 64];
  Spec t = s;
  if (conv == 'u') t.hash = false;
  t.plus = t.space = false;
  build(spec, t, true, "ll", conv);
  put_formatted(o, tmp, std::snprintf(tmp, sizeof tmp, spec, v));
}

void put_double(Out& o, const Spec& s, double v, char conv) {
  // Wide enough for the largest %f of a double with the largest precision.
  char spec[40], tmp[2 * kMaxWidth + 400];
  build(spec, s, true, "", conv);
  put_formatted(o, tmp, std::snprintf(tmp, sizeof tmp, spec, v));
}

void put_pointer(Out& o, const Spec& s, const void* v) {
  Spec t = s;
  t.prec = -1;
  char spec[40], tmp[kMaxWidth + 64];
  build(spec, t, false, "", 'p');
  put_formatted(o, tmp, std::snprintf(tmp, sizeof tmp, spec, v));
}

void put_char(Out& o, const Spec& s, long long v) {
  char c[2] = {static_cast<char>(v), '\0'};
  Spec t = s;
  // A precision would otherwise shorten the text: %.0c would write nothing.
  t.prec = -1;
  // A zero character becomes empty text, so no NUL lands inside the message, though the width
  // still pads.
  put_text(o, t, c[0] == '\0' ? "" : c);
}

// An argument whose kind does not fit its conversion, in its own form.
void put_natural(Out& o, const Spec& s, const KEVR_MSG_ARG& a) {
  Spec t = s;
  switch (a.kind) {
    // The precision was meant for another conversion; kept, it would turn 7 under %.3s into 007.
    case KEVR_MSG_ARG::INT: t.prec = -1; t.hash = false; put_signed(o, t, a.i, 'd'); break;
    case KEVR_MSG_ARG::UINT: t.prec = -1; t.hash = false; put_unsigned(o, t, a.u, 'u'); break;
    case KEVR_MSG_ARG::DOUBLE: t.prec = -1; put_double(o, t, a.d, 'g'); break;
    case KEVR_MSG_ARG::STR: put_text(o, t, a.s); break;
    case KEVR_MSG_ARG::CHAR: put_char(o, t, a.i); break;
    case KEVR_MSG_ARG::PTR: put_pointer(o, t, a.p); break;
  }
}

bool is_integer(const KEVR_MSG_ARG& a) {
  return a.kind == KEVR_MSG_ARG::INT || a.kind == KEVR_MSG_ARG::UINT ||
         a.kind == KEVR_MSG_ARG::CHAR;
}

// Compares before narrowing, so a value too large for int becomes 1000 instead of wrapping.
int clamp_width(long long v) { return v > kMaxWidth ? kMaxWidth : static_cast<int>(v); }

}  // namespace

// Returns the characters stored, NUL excluded, not the length the full text would have had as
// snprintf does.
int kevr_msg_format(char* out, size_t outsize, const char* fmt,
                    const KEVR_MSG_ARG* args, int nargs) {
  if (out == nullptr || outsize == 0) return 0;
  Out o{out, outsize - 1};
  if (fmt == nullptr) fmt = "";
  if (args == nullptr) nargs = 0;
  int ai = 0;
  const char* p = fmt;
  while (*p != '\0') {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
      o.put(p, n);
      p += n;
      continue;
    }
    // Kept so that a conversion that cannot be applied is copied out exactly as it was written.
    const char* start = p++;
    if (*p == '%') {
      o.put("%", 1);
      ++p;
      continue;
    }
    Spec s;
    for (;; ++p) {
      if (*p == '-') s.minus = true;
      else if (*p == '+') s.plus = true;
      else if (*p == ' ') s.space = true;
      else if (*p == '#') s.hash = true;
      else if (*p == '0') s.zero = true;
      else break;
    }
    if (*p == '*') {
      ++p;
      if (ai < nargs && is_integer(args[ai])) {
        long long w = args[ai].kind == KEVR_MSG_ARG::UINT ? static_cast<long long>(args[ai].u & 0x7fffffff)
                                                           : args[ai].i;
        // As in printf, a negative star width means left-justified: -12 gives minus and width 12.
        if (w < 0) { s.minus = true; w = -w; }
        s.width = clamp_width(w);
      }
      // The star uses up its argument even when that is no integer, which keeps later conversions
      // matched with theirs.
      if (ai < nargs) ++ai;
    } else if (*p >= '0' && *p <= '9') {
      long long w = 0;
      // Digits are all consumed, but w stops growing once above 1000: 123456 stops at 1234 and is
      // clamped to 1000.
      while (*p >= '0' && *p <= '9') { if (w <= kMaxWidth) w = w * 10 + (*p - '0'); ++p; }
      s.width = clamp_width(w);
    }
    if (*p == '.') {
      ++p;
      s.prec = 0;
      if (*p == '*') {
        ++p;
        if (ai < nargs && is_integer(args[ai])) {
          long long v = args[ai].kind == KEVR_MSG_ARG::UINT ? static_cast<long long>(args[ai].u & 0x7fffffff)
                                                             : args[ai].i;
          // A negative star precision counts as none given.
          s.prec = v < 0 ? -1 : clamp_width(v);
        }
        if (ai < nargs) ++ai;
      } else {
        long long v = 0;
        while (*p >= '0' && *p <= '9') { if (v <= kMaxWidth) v = v * 10 + (*p - '0'); ++p; }
        s.prec = clamp_width(v);
      }
    }
    while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') {
      if (*p != 'h' && *p != 'L') s.wide = true;
      ++p;
    }
    char conv = *p;
    // Must come before the strchr below, which would find the string's own terminator and accept
    // NUL as known.
    if (conv == '\0') {  // format ends inside a conversion
      o.put(start, static_cast<size_t>(p - start));
      break;
    }
    ++p;
    const bool known = std::strchr("diuxXocsfFeEgGaAp", conv) != nullptr;
    if (!known) {  // not a conversion we apply (%n among them): as text
      o.put(start, static_cast<size_t>(p - start));
      // No value argument is consumed here, though a star already read has taken its own.
      continue;
    }
    if (ai >= nargs) continue;  // no argument left for it: nothing
    const KEVR_MSG_ARG& a = args[ai++];
    switch (conv) {
      case 'd': case 'i':
        // An unsigned value stays unsigned under %d, so 3000000000 is not shown as negative.
        if (a.kind == KEVR_MSG_ARG::UINT) put_unsigned(o, s, a.u, 'u');
        else if (is_integer(a)) put_signed(o, s, a.i, 'd');
        else put_natural(o, s, a);
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (a.kind == KEVR_MSG_ARG::UINT) {
          put_unsigned(o, s, a.u, conv);
        } else if (is_integer(a)) {
          // An int shown unsigned keeps the width it was passed with.
          unsigned long long v = (!s.wide && a.i >= INT32_MIN && a.i <= INT32_MAX)
                                     ? static_cast<unsigned>(static_cast<int>(a.i))
                                     : static_cast<unsigned long long>(a.i);
          // For -1, %x writes 8 f digits and %lx writes 16.
          put_unsigned(o, s, v, conv);
        } else {
          put_natural(o, s, a);
        }
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (a.kind == KEVR_MSG_ARG::DOUBLE) put_double(o, s, a.d, conv);
        else put_natural(o, s, a);
        break;
      case 'c':
        if (is_integer(a)) put_char(o, s, a.i);
        else put_natural(o, s, a);
        break;
      case 's':
        if (a.kind == KEVR_MSG_ARG::STR) put_text(o, s, a.s);
        else if (a.kind == KEVR_MSG_ARG::PTR && a.p == nullptr) put_text(o, s, nullptr);
        else put_natural(o, s, a);
        break;
      case 'p':
        if (a.kind == KEVR_MSG_ARG::PTR) put_pointer(o, s, a.p);
        else if (a.kind == KEVR_MSG_ARG::STR) put_pointer(o, s, a.s);
        else put_natural(o, s, a);
        break;
    }
  }
  size_t n = o.len < o.cap ? o.len : o.cap;
  out[n] = '\0';
  return static_cast<int>(n);
}
