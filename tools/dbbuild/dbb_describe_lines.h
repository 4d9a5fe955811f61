// What the readers and writers of a description's lines share: splitting a
// line into tokens, the key=value fields of a line (Fields), the visitors that
// read a kind of line's fields from them or write them back (ReadFields,
// WriteFields), and the part of each set kind (dbb_describe_<kind>.cpp) that
// parse and format (dbb_describe.cpp) call.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_dbbuild.h"

namespace kevr_dbb {
namespace lines {


// Splits a line into blank-separated tokens; double quotes group blanks.
inline bool tokenize(const std::string& line, std::vector<std::string>* out) {
  std::string cur;
  bool in_quote = false, have = false;
  for (char c : line) {
    if (c == '"') {
      in_quote = !in_quote;
      have = true;
      continue;
    }
    if (!in_quote && (c == ' ' || c == '\t' || c == '\r')) {
      if (have) out->push_back(cur);
      cur.clear();
      have = false;
      continue;
    }
    if (!in_quote && c == '#') break;
    cur += c;
    have = true;
  }
  if (in_quote) return false;
  if (have) out->push_back(cur);
  return true;
}

inline bool to_int(const std::string& s, int* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || x < INT_MIN || x > INT_MAX) return false;
  *v = int(x);
  return true;
}
// A finite number; nan, inf and numbers beyond the range of a double are not.
inline bool to_double(const std::string& s, double* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != 0 || !std::isfinite(x)) return false;
  *v = x;
  return true;
}
// A finite number within the range of a float.
inline bool to_float(const std::string& s, float* v) {
  double x = 0;
  if (!to_double(s, &x) || std::fabs(x) > double(FLT_MAX)) return false;
  *v = float(x);
  return true;
}

// A real calendar date YYYYMMDD from 1900 to 9999.
inline bool real_date(int dt) {
  const int y = dt / 10000, m = dt / 100 % 100, d = dt % 100;
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= (m == 2 && leap ? 29 : md[m - 1]);
}

// The key=value fields of one item, checked against the keys it accepts.
class Fields {
 public:
  std::map<std::string, std::string> kv;
  std::string bad;
  bool ok = true;

  int i(const char* k, int* v) {
    auto it = kv.find(k);
    if (it == kv.end()) return 0;
    if (!to_int(it->second, v)) fail(k, it->second, "not a whole number of 32 bits");
    kv.erase(it);
    return 1;
  }
  void f(const char* k, float* v) {
    auto it = kv.find(k);
    if (it == kv.end()) return;
    if (!to_float(it->second, v)) fail(k, it->second, "not a finite number within the range of a float");
    kv.erase(it);
  }
  void d(const char* k, double* v) {
    auto it = kv.find(k);
    if (it == kv.end()) return;
    if (!to_double(it->second, v)) fail(k, it->second, "not a finite number");
    kv.erase(it);
  }
  // Up to n comma-separated ints; the rest stay 0.
  void ints(const char* k, int* v, size_t n) {
    auto it = kv.find(k);
    if (it == kv.end()) return;
    std::string item;
    std::istringstream in(it->second);
    size_t i = 0;
    while (std::getline(in, item, ',')) {
      if (i == n || !to_int(item, &v[i])) {
        fail(k, it->second, "not a list of at most " + std::to_string(n) + " whole numbers");
        break;
      }
      ++i;
    }
    if (i == 0) fail(k, it->second, "no number");
    kv.erase(it);
  }
  void s(const char* k, std::string* v, size_t width) {
    auto it = kv.find(k);
    if (it == kv.end()) return;
    // must fit its field with the NUL
    if (it->second.size() >= width)
      fail(k, it->second, "longer than the " + std::to_string(width - 1) + " characters of its field");
    *v = it->second;
    kv.erase(it);
  }
  bool finish(std::string* err) {
    if (ok && !kv.empty()) {
      ok = false;
      const std::string& k = kv.begin()->first;
      bad = "unknown field " + k;
      // The treasury lines' fields were once named by their byte offsets.
      if (k == "int" || k.rfind("int_", 0) == 0 || k.rfind("text_", 0) == 0 || k.rfind("dbl_", 0) == 0 ||
          k.rfind("bytes_", 0) == 0)
        bad += " (the treasury fields have names now: treasnox, tseq, tcusip, treasno on the master line, "
               "itreasnox, tmatdt, ... on the terms line, as the description format lists them)";
    }
    if (!ok) *err = bad;
    return ok;
  }

 private:
  void fail(const char* k, const std::string& value, const std::string& why) {
    if (ok) bad = std::string("bad value of ") + k + "=" + value + ": " + why;
    ok = false;
  }
};

// A date range of one record: both ends given (non-zero) and the first after
// the last is refused, naming both fields.
inline bool range_ok(const char* bk, int b, const char* ek, int e, std::string* why) {
  if (b == 0 || e == 0 || b <= e) return true;
  *why = std::string(bk) + "=" + std::to_string(b) + " is after " + ek + "=" + std::to_string(e);
  return false;
}

// The date that follows the word of a line such as "day DATE ...".
inline bool line_date(const std::vector<std::string>& tok, int* date, std::string* why) {
  if (tok.size() >= 2 && to_int(tok[1], date) && real_date(*date)) return true;
  if (tok.size() >= 2 && to_int(tok[1], date))
    *why = tok[0] + " " + tok[1] + ": " + tok[1] + " is not a date (YYYYMMDD)";
  else
    *why = "expected " + tok[0] + " DATE ..., not " + tok[0] + " " + (tok.size() < 2 ? std::string() : tok[1]);
  return false;
}

inline void put_f(std::string* o, const char* k, float v) {
  char b[64];
  std::snprintf(b, sizeof b, " %s=%.9g", k, double(v));
  *o += b;
}
inline void put_i(std::string* o, const char* k, int v) {
  *o += ' ';
  *o += k;
  *o += '=';
  *o += std::to_string(v);
}
inline void put_d(std::string* o, const char* k, double v) {
  char b[64];
  std::snprintf(b, sizeof b, " %s=%.17g", k, v);
  *o += b;
}
inline void put_ints(std::string* o, const char* k, const int* v, size_t n) {
  *o += ' ';
  *o += k;
  *o += '=';
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) *o += ',';
    *o += std::to_string(v[i]);
  }
}
inline void put_s(std::string* o, const char* k, const std::string& v) {
  *o += ' ';
  *o += k;
  *o += "=\"";
  *o += v;
  *o += '"';
}

// The fields of each kind of line are listed once, in the `*_fields`
// templates below, and walked by one of two visitors: ReadFields takes them
// from a line's key=value pairs (parse), WriteFields writes them back in the
// same order (format). The order is the order of the keys in the output and
// of the checks, so a line with several bad values is refused for the first.
//
// i, f, d, s and ints are plain fields; the string width counts the NUL.
// i_opt and s_opt are written only when not 0 or empty; d_opt only when
// given (it records whether it was); d_req is always written and records
// whether it was given, for the checks that need it.
struct ReadFields {
  Fields& fl;
  void i(const char* k, int& v) { fl.i(k, &v); }
  void f(const char* k, float& v) { fl.f(k, &v); }
  void d(const char* k, double& v) { fl.d(k, &v); }
  void s(const char* k, std::string& v, size_t width) { fl.s(k, &v, width); }
  void ints(const char* k, int* v, size_t n) { fl.ints(k, v, n); }
  void i_opt(const char* k, int& v) { fl.i(k, &v); }
  void s_opt(const char* k, std::string& v, size_t width) { fl.s(k, &v, width); }
  void d_opt(const char* k, bool& given, double& v) { d_req(k, given, v); }
  void d_req(const char* k, bool& given, double& v) {
    given = fl.kv.count(k) != 0;
    fl.d(k, &v);
  }
};

struct WriteFields {
  std::string* o;
  void i(const char* k, int v) { put_i(o, k, v); }
  void f(const char* k, float v) { put_f(o, k, v); }
  void d(const char* k, double v) { put_d(o, k, v); }
  void s(const char* k, const std::string& v, size_t) { put_s(o, k, v); }
  void ints(const char* k, const int* v, size_t n) { put_ints(o, k, v, n); }
  void i_opt(const char* k, int v) {
    if (v != 0) put_i(o, k, v);
  }
  void s_opt(const char* k, const std::string& v, size_t) {
    if (!v.empty()) put_s(o, k, v);
  }
  void d_opt(const char* k, bool given, double v) {
    if (given) put_d(o, k, v);
  }
  void d_req(const char* k, bool, double v) { put_d(o, k, v); }
};


// ---- The set kinds' lines ------------------------------------------------------------
// Each reads the lines of its blocks, false with *why on a bad one, and
// writes its part of a description in the form parse reads.

// Stock securities (dbb_describe_stock.cpp): the header, name, dist, share,
// delist and day lines inside a security block.
bool parse_stock_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl, Security* sec,
                      std::string* why);
void format_stock(const Description& d, std::string* out, const std::function<void(size_t)>& spill);

// Index series (dbb_describe_index.cpp): the indexset line, the lines inside
// an index block, and what calendar an index set id dates by.
bool parse_index_set(const std::vector<std::string>& tok, Fields& fl, IndexLayout* l, std::string* why);
bool parse_index_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                      const IndexLayout& l, Index* x, std::string* why);
std::string frequency_of(int setid);
void format_index(const Description& d, std::string* out);

// Fundamentals companies (dbb_describe_qtn.cpp): the qtnset line and the
// lines inside a company block.
bool parse_qtn_set(Fields& fl, QtnLayout* l, std::string* why);
bool parse_company_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                        const QtnLayout& l, Company* c, std::string* why);
void format_qtn(const Description& d, std::string* out);

// Treasury issues (dbb_describe_trs.cpp): the treasury line, the series values
// of a value or global line, and the lines inside an issue block.
bool parse_treasury_set(const std::vector<std::string>& tok, Fields& fl, TrsLayout* l, std::string* why);
bool parse_trs_values(Fields& fl, int g, int date, std::vector<TrsValue>* out, std::string* why);
bool parse_issue_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                      const TrsLayout& l, TrsIssue* x, std::string* why);
void format_treasury(const Description& d, std::string* out);

// Merged companies (dbb_describe_zmb.cpp): the cross-reference rows, the
// exchange rates and the lines inside a merged block.
bool parse_reference_row(const std::vector<std::string>& tok, Description* out, std::string* why);
bool parse_exrate(const std::vector<std::string>& tok, Fields& fl, std::vector<ZmbExrate>* out, std::string* why);
bool parse_merged_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl, ZmbCompany* c,
                       std::string* why);
void format_zmb(const Description& d, std::string* out);

}  // namespace lines
}  // namespace kevr_dbb
