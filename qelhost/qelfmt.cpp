/*
 * Turns a message format and its arguments into text in two passes over the format. The first,
 * qel_format_slots, lists the types the directives consume, and qel_read_args follows that list to
 * take values from a va_list. The second, qel_format, walks the format again and uses up the
 * collected values in the same order. Both passes rely on parse for what counts as a directive, so
 * slots_of and qel_format must agree on how many arguments each conversion takes and in which
 * order. A caller with a typed list can go straight to qel_format.
 */
#include "qelfmt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qelhost {

namespace {

// One parsed directive. The value -2 keeps "given by an argument" apart from -1, "not given",
// because each -2 consumes one more INT ahead of the value.
struct Spec {
  bool minus = false, zero = false, plus = false, space = false;
  int width = -1;          // -1 none, -2 from an argument
  int prec = -1;           // -1 none, -2 from an argument
  int lcount = 0;          // number of 'l' modifiers
  char conv = 0;           // conversion letter, 'n' line end, 'z' severity, '%'
  int zclass = 0;          // the digits before 'z'
};

// Parses one directive starting after '%'. Returns the position after it;
// `ok` false when the text after '%' is no directive (then it is copied).
const char* parse(const char* p, Spec& s, bool& ok) {
  // Stays false until a conversion letter is accepted; on failure the start position is returned,
  // so nothing counts as consumed.
  ok = false;
  const char* q = p;
  // "%%" and "%n" are matched only directly after the percent sign; "%5n" falls through to the
  // switch and is no directive.
  if (*q == '%') { s.conv = '%'; ok = true; return q + 1; }
  if (*q == 'n') { s.conv = 'n'; ok = true; return q + 1; }
  // "%Nz": digits then z.
  {
    // The digits are scanned with a second pointer. "%2z" ends here with class 2, while for "%20d"
    // q has not moved and the digits are read again as a width.
    const char* d = q;
    int v = 0;
    while (*d >= '0' && *d <= '9') v = v * 10 + (*d++ - '0');
    if (*d == 'z') { s.conv = 'z'; s.zclass = v; ok = true; return d + 1; }
  }
  // Zeros met here are flags, not digits of the width: "%08d" gives zero = true and width 8.
  for (;; ++q) {
    if (*q == '-') s.minus = true;
    else if (*q == '0') s.zero = true;
    else if (*q == '+') s.plus = true;
    else if (*q == ' ') s.space = true;
    else break;
  }
  if (*q == '*') { s.width = -2; ++q; }
  else if (*q >= '0' && *q <= '9') {
    s.width = 0;
    // Digits stop counting once the value reaches 1000, so it cannot exceed 9999 or overflow, but
    // they are still skipped so that the conversion letter is found.
    while (*q >= '0' && *q <= '9') { if (s.width < 1000) s.width = s.width * 10 + (*q - '0'); ++q; }
  }
  if (*q == '.') {
    ++q;
    if (*q == '*') { s.prec = -2; ++q; }
    else {
      // A point without digits means precision 0, so "%.s" prints an empty text.
      s.prec = 0;
      while (*q >= '0' && *q <= '9') { if (s.prec < 1000) s.prec = s.prec * 10 + (*q - '0'); ++q; }
    }
  }
  // Any 'l' selects an 8-byte integer in slots_of. An 'h' is skipped unrecorded, since such
  // arguments arrive promoted to int.
  while (*q == 'l') { ++s.lcount; ++q; }
  while (*q == 'h') ++q;
  switch (*q) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
    case 's': case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'p':
    case 't': case 'b':
      s.conv = *q;
      ok = true;
      return q + 1;
    default:
      return p;
  }
}

// The slots one parsed directive consumes.
void slots_of(const Spec& s, std::vector<QArgSlot>& out) {
  // These print from the format alone. A slot for one of them would shift every later argument.
  switch (s.conv) {
    case '%': case 'n': case 'z': case 't': return;
    default: break;
  }
  if (s.conv == 'b') {
    // The text may lack a NUL, so its slot carries the number of characters to read: 16 for
    // "%16b", 8 for "%b".
    out.push_back({QArg::STR, 8, false, s.width > 0 ? s.width : 8});
    return;
  }
  // For a text, '*' (as width or precision) is its character count; for a
  // number it is a field width or precision.
  bool counted = s.conv == 's' && (s.width == -2 || s.prec == -2);
  if (s.conv == 's') {
    // "%*.*s" takes the width first and the character count second. The count must come directly
    // before the text, because qel_read_args applies the latest INT to a counted text.
    if (s.width == -2 && s.prec == -2) out.push_back({QArg::INT, 4, false});
    if (counted) out.push_back({QArg::INT, 4, false});
    // "%.Ns" never reads more than N characters of its text.
    out.push_back({QArg::STR, 8, counted, !counted && s.prec >= 0 ? s.prec : 0});
    return;
  }
  if (s.width == -2) out.push_back({QArg::INT, 4, false});
  if (s.prec == -2) out.push_back({QArg::INT, 4, false});
  switch (s.conv) {
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
      out.push_back({QArg::DBL, 8, false});
      break;
    case 'p':
      out.push_back({QArg::PTR, 8, false});
      break;
    default:
      out.push_back({QArg::INT, s.lcount ? 8 : 4, false});
      break;
  }
}

const char* severity(int c) {
  switch (c) {
    case 1: return "ERROR: ";
    case 2: return "WARNING: ";
    case 3: return "NOTE: ";
    default: return "";
  }
}

std::string flags_of(const Spec& s) {
  std::string f = "%";
  if (s.minus) f += '-';
  if (s.plus) f += '+';
  if (s.space) f += ' ';
  if (s.zero) f += '0';
  return f;
}

// Pads but does not cut: a text as wide as the field, or a width of 0 or less, leaves the text as
// it is.
void pad(std::string& out, const std::string& text, int width, bool left) {
  if (width > 0 && int(text.size()) < width) {
    if (left) { out += text; out.append(size_t(width) - text.size(), ' '); }
    else { out.append(size_t(width) - text.size(), ' '); out += text; }
  } else {
    out += text;
  }
}

}  // namespace

std::vector<QArgSlot> qel_format_slots(const char* fmt) {
  std::vector<QArgSlot> out;
  if (!fmt) return out;
  for (const char* p = fmt; *p;) {
    if (*p != '%') { ++p; continue; }
    Spec s;
    bool ok;
    const char* q = parse(p + 1, s, ok);
    // Only the percent sign is passed over, so the text behind it is scanned for further
    // directives.
    if (!ok) { ++p; continue; }
    slots_of(s, out);
    p = q;
  }
  return out;
}

// Takes the arguments strictly in slot order. Each va_arg type must match what the caller passed,
// since a wrong one would also misread the arguments after it.
std::vector<QArg> qel_read_args(const char* fmt, va_list ap) {
  std::vector<QArg> args;
  long long last_int = 0;
  for (const QArgSlot& slot : qel_format_slots(fmt)) {
    QArg a;
    a.kind = slot.kind;
    switch (slot.kind) {
      case QArg::INT:
        a.i = slot.size == 8 ? va_arg(ap, long long) : va_arg(ap, int);
        last_int = a.i;
        break;
      case QArg::DBL:
        a.d = va_arg(ap, double);
        break;
      case QArg::PTR:
        a.i = static_cast<long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*)));
        break;
      case QArg::STR: {
        const char* t = va_arg(ap, const char*);
        // A null text is only marked; qel_format shows it as "(null)" for "%s" and as blanks for
        // "%b".
        if (!t) { a.null_str = true; break; }
        if (slot.counted) {
          // A zero or negative length reads nothing. strnlen also stops at an earlier NUL, so the
          // copy can be shorter than the length.
          size_t n = last_int > 0 ? size_t(last_int) : 0;
          a.s.assign(t, strnlen(t, n));
        } else if (slot.maxlen > 0) {
          a.s.assign(t, strnlen(t, size_t(slot.maxlen)));
        } else {
          a.s = t;
        }
        break;
      }
    }
    args.push_back(std::move(a));
  }
  return args;
}

std::string qel_format(const char* fmt, const std::vector<QArg>& args) {
  std::string out;
  if (!fmt) return out;
  size_t next = 0;
  // Once the list is used up, each further call yields null and the position stays put.
  auto take = [&]() -> const QArg* { return next < args.size() ? &args[next++] : nullptr; };
  auto take_int = [&](long long dflt) -> long long {
    const QArg* a = take();
    if (!a) return dflt;
    return a->kind == QArg::DBL ? static_cast<long long>(a->d) : a->i;
  };
  char num[128];
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      const char* e = std::strchr(p, '%');
      size_t n = e ? size_t(e - p) : std::strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    Spec s;
    bool ok;
    const char* q = parse(p + 1, s, ok);
    // The percent sign is copied and scanning goes on behind it, so "5%, then" comes out
    // unchanged.
    if (!ok) { out += '%'; ++p; continue; }
    p = q;
    switch (s.conv) {
      case '%': out += '%'; continue;
      case 'n': out += '\n'; continue;
      case 'z': out += severity(s.zclass); continue;
      case 't': {
        // Go to column N (from 1) of the current line; a line already past
        // it goes on where it is.
        size_t nl = out.rfind('\n');
        // For "AB\nxyz" followed by "%10t", col is 3 and want is 9, so six blanks are added and
        // the next character lands in column 10.
        size_t col = nl == std::string::npos ? out.size() : out.size() - nl - 1;
        size_t want = s.width > 1 ? size_t(s.width) - 1 : 0;
        if (col < want) out.append(want - col, ' ');
        continue;
      }
      case 'b': {
        // Exactly N characters of the text: shorter texts are padded with
        // blanks, and NULs inside show as blanks.
        size_t n = s.width > 0 ? size_t(s.width) : 8;
        const QArg* a = take();
        std::string text = !a ? "?" : a->kind == QArg::STR ? (a->null_str ? "" : a->s) : std::to_string(a->i);
        // resize both cuts a longer text and pads a shorter one, so a missing argument gives "?"
        // and n - 1 blanks.
        text.resize(n, ' ');
        for (char& c : text)
          if (c == '\0') c = ' ';
        out += text;
        continue;
      }
      default: break;
    }
    if (s.conv == 's') {
      int width = -1, count = -1;
      // Arguments are taken in the order slots_of lists them. A single '*', on either side of the
      // point, is a character count and leaves no field width.
      if (s.width == -2 && s.prec == -2) { width = int(take_int(0)); count = int(take_int(0)); }
      else if (s.width == -2 || s.prec == -2) count = int(take_int(0));
      else { width = s.width; count = s.prec; }
      const QArg* a = take();
      std::string text;
      if (!a) text = "?";
      else if (a->kind == QArg::STR) text = a->null_str ? "(null)" : a->s;
      else if (a->kind == QArg::DBL) { std::snprintf(num, sizeof num, "%g", a->d); text = num; }
      else text = std::to_string(a->i);
      // The cut comes before the padding: "%8.3s" with "abcdef" gives five blanks and "abc".
      if (count >= 0 && size_t(count) < text.size()) text.resize(size_t(count));
      // A field width from an argument is bounded as every width is.
      pad(out, text, std::min(width, 4096), s.minus);
      continue;
    }
    // A missing precision argument becomes -1, which leaves the precision out of the conversion
    // built below.
    int width = s.width == -2 ? int(take_int(0)) : s.width;
    int prec = s.prec == -2 ? int(take_int(-1)) : s.prec;
    if (width > 500) width = 500;
    if (prec > 100) prec = 100;
    const QArg* a = take();
    if (!a) { out += '?'; continue; }
    // One value at a time through a conversion built here from the parsed
    // flags, never through the message's own text.
    std::string f = flags_of(s);
    if (width >= 0) f += std::to_string(width);
    if (prec >= 0) f += "." + std::to_string(prec);
    switch (s.conv) {
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
        double v = a->kind == QArg::DBL ? a->d : double(a->i);
        f += s.conv;
        std::snprintf(num, sizeof num, f.c_str(), v);
        out += num;
        break;
      }
      case 'c': {
        std::string t(1, char(a->kind == QArg::DBL ? 0 : a->i));
        if (a->kind == QArg::STR) t = a->s.substr(0, 1);
        pad(out, t, width, s.minus);
        break;
      }
      case 'p': {
        std::snprintf(num, sizeof num, "0x%llx", static_cast<unsigned long long>(a->i));
        out += num;
        break;
      }
      default: {
        if (a->kind == QArg::STR) { pad(out, a->s, width, s.minus); break; }
        long long v = a->kind == QArg::DBL ? static_cast<long long>(a->d) : a->i;
        // Integers are all passed as long long, so the rebuilt conversion needs "ll" whatever the
        // message said: "%08d" becomes "%08lld".
        f += "ll";
        f += s.conv;
        // Without an 'l', unsigned conversions are narrowed to 32 bits first, so -1 under "%x"
        // prints ffffffff and not sixteen f's.
        if (s.conv == 'd' || s.conv == 'i') std::snprintf(num, sizeof num, f.c_str(), v);
        else if (s.lcount == 0) std::snprintf(num, sizeof num, f.c_str(), static_cast<unsigned long long>(uint32_t(v)));
        else std::snprintf(num, sizeof num, f.c_str(), static_cast<unsigned long long>(v));
        out += num;
        break;
      }
    }
  }
  return out;
}

}  // namespace qelhost
