// QEL's message formats, interpreted by the stand-in itself. A format is never
// handed to the C library's printf: "%n" is QEL's line end, "%Nz" selects the
// line's severity prefix (1 error, 2 warning, 3 note), "%Nt" goes to column N
// of the line, "%*s" takes a length and a text of exactly that many
// characters (the text need not be terminated), "%.Ns" reads at most N
// characters, "%Nb" prints exactly N characters of a text (default 8,
// blank-padded, not terminated), and the usual conversions take one
// argument each. Arguments come either as
// a typed list or, for the C-style services, from a va_list read by the types
// the format's directives name.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace qelhost {

struct QArg {
  enum Kind { INT, DBL, STR, PTR } kind = INT;
  long long i = 0;
  double d = 0;
  std::string s;
  bool null_str = false;
  static QArg of_int(long long v) { QArg a; a.kind = INT; a.i = v; return a; }
  static QArg of_dbl(double v) { QArg a; a.kind = DBL; a.d = v; return a; }
  static QArg of_str(std::string v) { QArg a; a.kind = STR; a.s = std::move(v); return a; }
};

// The arguments a format consumes, in order. A "%*s" consumes an INT (the
// length) and a STR; "%ld" and "%lld" consume a long and a long long, told
// apart by `wide`.
struct QArgSlot {
  QArg::Kind kind;
  int size;        // 4 int, 8 long or long long, for INT
  bool counted;    // STR whose length the preceding INT gives
  int maxlen = 0;  // STR read no further than this many characters ("%.8s", "%8b")
};
std::vector<QArgSlot> qel_format_slots(const char* fmt);

// Reads the arguments that `fmt` names from `ap`. A counted text is copied
// for exactly its length (never past it), an uncounted one up to its NUL.
std::vector<QArg> qel_read_args(const char* fmt, va_list ap);

// Formats `fmt` with `args`. Missing arguments show as "?"; extra ones are
// ignored; a mismatched kind is shown by what it holds.
std::string qel_format(const char* fmt, const std::vector<QArg>& args);

}  // namespace qelhost
