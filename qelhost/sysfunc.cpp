/*
 * Replaces the %sysfunc calls in a text by their results, working from left to right.
 * Expander::expand copies plain text and hands the inside of each call to Expander::call, which
 * splits the arguments, expands each one through expand again, and then asks the Host for a
 * function, an informat or a format. The two recurse into each other until an argument holds no
 * more calls or the depth limit is passed. A refused call ends the whole expansion with `err`,
 * while a routine's own result code only adds a note and the work goes on.
 */
#include "sysfunc.h"

#include <cctype>
#include <cstdio>

#include "internal.h"
#include "listing.h"
#include "qel_fmtlib.h"

namespace qelhost {

namespace {

// The statement's text is depth 0 and each argument is one deeper than the call holding it; text
// at depth 33 is refused, which bounds the recursion.
constexpr int kMaxDepth = 32;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A text of nothing but blanks has no first character to find, and gives an empty string.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The cast makes a negative code print as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
std::string hex(int32_t rc) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", uint32_t(rc));
  return b;
}

// A routine's result code with what QEL reads in it.
std::string code_text(int32_t rc) {
  struct Meaning {
    int32_t rc;
    const char* text;
  };
  static const Meaning meanings[] = {
      {QEL_RC_FN_MISSING, "invalid argument: the function gives a missing value"},
      {QEL_RC_IN_INVALID, "invalid data: the informat gives a missing value"},
      {QEL_RC_CONVERT, "the value cannot be converted or does not fit the field"},
      {int32_t(0x80000805), "the routine found no library of the engine it reads"},
      {QEL_RC_DEF_NARROW, "the width is below the smallest the routine takes"},
      {QEL_RC_DEF_WIDE, "the width is above the largest the routine takes"},
  };
  // A code without an entry in the table is shown as its hexadecimal value alone.
  for (const Meaning& m : meanings)
    if (m.rc == rc) return hex(rc) + ", " + m.text;
  return hex(rc);
}

// The position of the ")" that closes the "(" at `open`, or npos. Quoted
// texts are passed over whole.
size_t closing(const std::string& t, size_t open) {
  // The "(" at `open` itself raises the depth to 1, so in "(a(b)c)" the ")" at 4 brings it back to
  // 1 and the one at 6 to 0, which is the result.
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < t.size(); ++i) {
    char c = t[i];
    if (quote) {
      // A doubled quote needs no special case: the first closes the text and the second opens it
      // again at once.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

// The arguments of a call, split at the commas outside parentheses and quotes.
std::vector<std::string> split_args(const std::string& t) {
  std::vector<std::string> out;
  // NAME() has no arguments rather than one empty one; "1,,2" still gives three, the middle one
  // empty.
  if (trim(t).empty()) return out;
  int depth = 0;
  char quote = 0;
  size_t b = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && depth == 0) {
      out.push_back(t.substr(b, i - b));
      b = i + 1;
    }
  }
  // The last piece has no comma after it. "1, max(2,3)" gives "1" and " max(2,3)", with the blank
  // left for the caller to trim.
  out.push_back(t.substr(b));
  return out;
}

// Reads "." and "." with a letter or underscore as missing values, in either case of letter; these
// must be tested first, since wzrlchr takes them for no number. An empty argument is refused.
bool number_of(const std::string& t, double& v) {
  std::string u = upper(t);
  if (u == ".") { v = qel_missing('.'); return true; }
  if (u.size() == 2 && u[0] == '.' && (std::isupper(static_cast<unsigned char>(u[1])) || u[1] == '_')) {
    v = qel_missing(u[1]);
    return true;
  }
  double d = 0;
  int32_t i = 0;
  // Mode 0 accepts fractions; the routine itself turns away hexadecimal, "inf" and "nan".
  if (services_vector()->wzrlchr(t.data(), int(t.size()), 0, &d, &i, 0) != 0) return false;
  v = d;
  return true;
}

// Holds references only, so the Host and the notes must outlive it.
class Expander {
 public:
  Expander(Host& h, std::vector<std::string>& notes) : host_(h), notes_(notes) {}

  // On failure `out` may hold the part expanded so far, so callers should use it only after true.
  bool expand(const std::string& text, std::string& out, std::string& err, int depth) {
    if (depth > kMaxDepth) {
      err = "%sysfunc calls are nested too deeply";
      return false;
    }
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
      size_t p = find_sysfunc(text, i);
      if (p == std::string::npos) {
        out.append(text, i, std::string::npos);
        break;
      }
      out.append(text, i, p - i);
      // find_sysfunc has already checked that only blanks stand before this "(", so the search
      // cannot miss.
      size_t open = text.find('(', p + 8);
      size_t close = closing(text, open);
      if (close == std::string::npos) {
        err = "%sysfunc( is not closed";
        return false;
      }
      std::string result;
      if (!call(text.substr(open + 1, close - open - 1), result, err, depth)) return false;
      out += result;
      // Scanning resumes after the call, so a "%sysfunc" inside a result is not expanded again.
      i = close + 1;
    }
    return true;
  }

 private:
  // "%sysfunc" followed by "(" (blanks between allowed), from `from` on.
  static size_t find_sysfunc(const std::string& t, size_t from) {
    for (size_t p = t.find('%', from); p != std::string::npos; p = t.find('%', p + 1)) {
      // Only eight characters are compared here; "%sysfuncs(" is turned down below, because an "s"
      // stands where the "(" must be.
      if (upper(t.substr(p, 8)) != "%SYSFUNC") continue;
      size_t q = p + 8;
      while (q < t.size() && (t[q] == ' ' || t[q] == '\t')) ++q;
      if (q < t.size() && t[q] == '(') return p;
    }
    return std::string::npos;
  }

  bool call(const std::string& inner, std::string& result, std::string& err, int depth) {
    std::string t = trim(inner);
    size_t n = 0;
    while (n < t.size() && (std::isalnum(static_cast<unsigned char>(t[n])) || t[n] == '_')) ++n;
    std::string name = upper(t.substr(0, n));
    size_t open = t.find_first_not_of(" \t", n);
    size_t close = open == std::string::npos || t[open] != '(' ? std::string::npos : closing(t, open);
    // The closing ")" must end the text: "max(1,2) x" is refused.
    if (name.empty() || close == std::string::npos || trim(t.substr(close + 1)) != "") {
      err = "expected %sysfunc(NAME(arguments)), not %sysfunc(" + t + ")";
      return false;
    }
    std::vector<std::string> args;
    // Arguments are split before they are expanded, so a comma in a nested result cannot create an
    // extra argument. Trimming comes after, so a nested PUTN loses the blanks that pad its field.
    for (const std::string& a : split_args(t.substr(open + 1, close - open - 1))) {
      std::string v;
      if (!expand(a, v, err, depth + 1)) return false;
      args.push_back(trim(v));
    }
    if (name == "INPUTN" || name == "PUTN") {
      if (args.size() != 2) {
        err = name + " takes 2 arguments, not " + std::to_string(args.size());
        return false;
      }
      FmtSpec spec;
      if (!parse_fmtspec(args[1], spec, err)) return false;
      // A zero width or zero decimals is left out, so the name BEST with width 8 is shown as
      // "BEST8.".
      std::string shown = spec.name + (spec.width ? std::to_string(spec.width) : "") + "." +
                          (spec.decimals ? std::to_string(spec.decimals) : "");
      if (name == "INPUTN") {
        double v = 0;
        int32_t rc = host_.informat(args[0], spec, v, err);
        // -1 can be the Host's refusal or a routine's own code, and only a text in `err` tells
        // them apart. `err` must therefore be empty when the expansion starts.
        if (rc == -1 && !err.empty()) return false;
        if (rc != 0) notes_.push_back("NOTE: Invalid data for informat " + shown + ": " + args[0] + " (code " + code_text(rc) + ").");
        result = show_number(v);
        return true;
      }
      double v = 0;
      if (!number_of(args[0], v)) {
        err = "the first argument of PUTN is not a number: " + args[0];
        return false;
      }
      std::string field;
      int32_t rc = host_.format(v, spec, field, err);
      if (rc == -1 && !err.empty()) return false;
      // Only negative codes are noted here, whereas INPUTN and plain functions note every nonzero
      // one.
      if (rc < 0) notes_.push_back("NOTE: Format " + shown + " could not show " + show_number(v) + " (code " + code_text(rc) + ").");
      result = field;
      return true;
    }
    std::vector<double> nums;
    for (size_t a = 0; a < args.size(); ++a) {
      double v = 0;
      if (!number_of(args[a], v)) {
        err = "argument " + std::to_string(a + 1) + " of " + name + " is not a number: " + args[a];
        return false;
      }
      nums.push_back(v);
    }
    double v = 0;
    int32_t rc = host_.function(name, nums, v, err);
    if (rc == -1 && !err.empty()) return false;
    if (rc != 0) notes_.push_back("NOTE: Function " + name + " returned code " + code_text(rc) + ".");
    result = show_number(v);
    return true;
  }

  Host& host_;
  std::vector<std::string>& notes_;
};

}  // namespace

// Notes gathered before a refused call stay in `notes` even when the result is false.
bool expand_sysfunc(Host& host, const std::string& text, std::string& out, std::vector<std::string>& notes,
                    std::string& err) {
  Expander e(host, notes);
  return e.expand(text, out, err, 0);
}

}  // namespace qelhost
