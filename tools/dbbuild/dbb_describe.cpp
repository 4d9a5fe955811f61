// Reading and writing the text description of a test database.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "kevr.h"
#include "kevr_dbbuild.h"

namespace kevr_dbb {

const char* const kTrsGroupNames[kTrsGroups] = {"yield_dly", "quote_dly", "index_dly", "yield_mth",
                                                "quote_mth", "index_mth", "gdaily",    "gmonthly"};

namespace {

// Splits a line into blank-separated tokens; double quotes group blanks.
bool tokenize(const std::string& line, std::vector<std::string>* out) {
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

bool to_int(const std::string& s, int* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || x < INT_MIN || x > INT_MAX) return false;
  *v = int(x);
  return true;
}
// A finite number; nan, inf and numbers beyond the range of a double are not.
bool to_double(const std::string& s, double* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != 0 || !std::isfinite(x)) return false;
  *v = x;
  return true;
}
// A finite number within the range of a float.
bool to_float(const std::string& s, float* v) {
  double x = 0;
  if (!to_double(s, &x) || std::fabs(x) > double(FLT_MAX)) return false;
  *v = float(x);
  return true;
}

// A real calendar date YYYYMMDD from 1900 to 9999.
bool real_date(int dt) {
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
bool range_ok(const char* bk, int b, const char* ek, int e, std::string* why) {
  if (b == 0 || e == 0 || b <= e) return true;
  *why = std::string(bk) + "=" + std::to_string(b) + " is after " + ek + "=" + std::to_string(e);
  return false;
}

// The date that follows the word of a line such as "day DATE ...".
bool line_date(const std::vector<std::string>& tok, int* date, std::string* why) {
  if (tok.size() >= 2 && to_int(tok[1], date) && real_date(*date)) return true;
  if (tok.size() >= 2 && to_int(tok[1], date))
    *why = tok[0] + " " + tok[1] + ": " + tok[1] + " is not a date (YYYYMMDD)";
  else
    *why = "expected " + tok[0] + " DATE ..., not " + tok[0] + " " + (tok.size() < 2 ? std::string() : tok[1]);
  return false;
}

void put_f(std::string* o, const char* k, float v) {
  char b[64];
  std::snprintf(b, sizeof b, " %s=%.9g", k, double(v));
  *o += b;
}
void put_i(std::string* o, const char* k, int v) {
  *o += ' ';
  *o += k;
  *o += '=';
  *o += std::to_string(v);
}
void put_d(std::string* o, const char* k, double v) {
  char b[64];
  std::snprintf(b, sizeof b, " %s=%.17g", k, v);
  *o += b;
}
void put_ints(std::string* o, const char* k, const int* v, size_t n) {
  *o += ' ';
  *o += k;
  *o += '=';
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) *o += ',';
    *o += std::to_string(v[i]);
  }
}
void put_s(std::string* o, const char* k, const std::string& v) {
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

// Stock securities: header, name, dist, share, delist and day lines (the
// day's date stands before its fields).
template <class V, class X>
void stock_header_fields(V& v, X& x) {
  v.i("permco", x.permco);
  v.i("exchcd", x.exchcd);
  v.i("shrcd", x.shrcd);
  v.i("siccd", x.siccd);
  v.i("begdt", x.begdt);
  v.i("enddt", x.enddt);
  v.i("dlstcd", x.dlstcd);
  v.s("cusip", x.cusip, 16);
  v.s("comnam", x.comnam, 36);
  v.s("ticker", x.ticker, 8);
}
template <class V, class X>
void stock_name_fields(V& v, X& x) {
  v.i("namedt", x.namedt);
  v.i("nameenddt", x.nameenddt);
  v.i("shrcd", x.shrcd);
  v.i("exchcd", x.exchcd);
  v.i("siccd", x.siccd);
  v.s("ncusip", x.ncusip, 16);
  v.s("ticker", x.ticker, 8);
  v.s("comnam", x.comnam, 36);
  v.s("shrcls", x.shrcls, 4);
}
template <class V, class X>
void dist_fields(V& v, X& x) {
  v.i("distcd", x.distcd);
  v.f("divamt", x.divamt);
  v.f("facpr", x.facpr);
  v.f("facshr", x.facshr);
  v.i("dclrdt", x.dclrdt);
  v.i("exdt", x.exdt);
  v.i("rcrddt", x.rcrddt);
  v.i("paydt", x.paydt);
  v.i("acperm", x.acperm);
  v.i("accomp", x.accomp);
}
template <class V, class X>
void share_fields(V& v, X& x) {
  v.i("shrout", x.shrout);
  v.i("shrsdt", x.shrsdt);
  v.i("shrsenddt", x.shrsenddt);
  v.i("shrflg", x.shrflg);
}
template <class V, class X>
void delist_fields(V& v, X& x) {
  v.i("dlstdt", x.dlstdt);
  v.i("dlstcd", x.dlstcd);
  v.i("nwperm", x.nwperm);
  v.i("nwcomp", x.nwcomp);
  v.i("nextdt", x.nextdt);
  v.f("dlamt", x.dlamt);
  v.f("dlretx", x.dlretx);
  v.f("dlprc", x.dlprc);
  v.i("dlpdt", x.dlpdt);
  v.f("dlret", x.dlret);
}
template <class V, class X>
void day_fields(V& v, X& x) {
  v.f("prc", x.prc);
  v.f("ret", x.ret);
  v.i("vol", x.vol);
  v.f("bidlo", x.bidlo);
  v.f("askhi", x.askhi);
  v.f("bid", x.bid);
  v.f("ask", x.ask);
  v.f("retx", x.retx);
  v.i("numtrd", x.numtrd);
  v.f("altprc", x.altprc);
}

// Index series: header, rebal and list lines.
template <class V, class X>
void index_header_fields(V& v, X& x) {
  v.i("hfld1", x.hfld1);
  v.i("hfld2", x.hfld2);
  v.i("hfld3", x.hfld3);
  v.s("htext1", x.htext1, 80);
  v.s("htext2", x.htext2, 80);
  v.ints("hgrp1", x.hgrp1, 5);
  v.ints("hgrp2", x.hgrp2, 5);
  v.ints("hgrp3", x.hgrp3, 10);
  v.ints("hgrp4", x.hgrp4, 10);
  v.ints("hgrp5", x.hgrp5, 5);
  v.ints("hgrp6", x.hgrp6, 6);
}
template <class V, class X>
void rebal_fields(V& v, X& x) {
  v.i("array", x.array);
  v.i("rbegdt", x.rbegdt);
  v.i("renddt", x.renddt);
  static const char* const kF[6] = {"rfld3", "rfld4", "rfld5", "rfld6", "rfld7", "rfld8"};
  for (int i = 0; i < 6; ++i) v.i(kF[i], x.rfld[i]);
  static const char* const kV[4] = {"rval1", "rval2", "rval3", "rval4"};
  for (int i = 0; i < 4; ++i) v.d(kV[i], x.rval[i]);
}
template <class V, class X>
void list_fields(V& v, X& x) {
  v.i("array", x.array);
  v.i("lkey", x.lkey);
  v.i("lbegdt", x.lbegdt);
  v.i("lenddt", x.lenddt);
  v.i("lflag", x.lflag);
  v.d("lvalue", x.lvalue);
}

// Fundamentals companies: header, name and link lines, and a segment's
// fields after its kind.
template <class V, class X>
void company_header_fields(V& v, X& x) {
  v.i("permno", x.permno);
  v.i("permco", x.permco);
  v.i("databegdt", x.databegdt);
  v.i("dataenddt", x.dataenddt);
  v.s("coname", x.coname, 64);
  v.s("ticker", x.ticker, 8);
  v.s("cusip", x.cusip, 16);
}
template <class V, class X>
void company_name_fields(V& v, X& x) {
  v.i("chgdt", x.chgdt);
  v.i("chgenddt", x.chgenddt);
  v.s("coname", x.coname, 64);
  v.s("ticker", x.ticker, 8);
}
template <class V, class X>
void company_link_fields(V& v, X& x) {
  v.i("linkdt", x.linkdt);
  v.i("linkenddt", x.linkenddt);
  v.i("permno", x.permno);
  v.i("permco", x.permco);
  v.s("linktype", x.linktype, 4);
  v.s("linkprim", x.linkprim, 4);
}
template <class V, class X>
void segment_fields(V& v, X& x) {
  v.i("year", x.year);
  v.i("fyr", x.fyr);
  v.i("year2", x.year2);
  v.i("number", x.number);
  v.d("value", x.value);
  v.s("text", x.text, 16);
}

// Treasury issues: the master, terms and indexrec lines of an issue, and
// its payments. The fields are named after the items the builder's catalog
// reads at their places (TREASNOX at byte 0 of the master, TMATDT at byte 4
// of the terms ...); `ints` are the terms' integers at bytes 16 to 55.
template <class V, class X>
void issue_master_fields(V& v, X& x) {
  static const char* const kI[6] = {"treasnox", "tseq", "mthbegdt", "mthenddt", "dlybegdt", "dlyenddt"};
  for (int i = 0; i < 6; ++i) v.i(kI[i], x.master[i]);
  v.s("tcusip", x.master_text[0], 16);
  v.s("treasno", x.master_text[1], 16);
}
template <class V, class X>
void issue_terms_fields(V& v, X& x) {
  static const char* const kI[4] = {"itreasnox", "tmatdt", "tdatdt", "titype"};
  for (int i = 0; i < 4; ++i) v.i(kI[i], x.terms[i]);
  v.ints("ints", x.terms + 4, 10);
  v.d("tcouprt", x.terms_dbl[0]);
  v.d("tpubout", x.terms_dbl[1]);
  v.s("tissuer", x.terms_text[0], 16);
  v.s("tdesc", x.terms_text[1], 16);
  v.s("tcurcd", x.terms_text[2], 4);
  v.s("tclass", x.terms_text[3], 4);
}
template <class V, class X>
void issue_index_fields(V& v, X& x) {
  static const char* const kI[3] = {"tidxno", "tidxtype", "tidxsub"};
  for (int i = 0; i < 3; ++i) v.i(kI[i], x.index[i]);
  v.s("tidxtag", x.index_code, 5);
  v.s("tidxcd", x.index_text[0], 16);
  v.s("tidxname", x.index_text[1], 64);
  v.s("tidxnote", x.index_text[2], 256);
  v.s("tidxtext", x.index_text[3], 256);
}
template <class V, class X>
void payment_fields(V& v, X& x) {
  v.i("paydt", x.paydt);
  v.i("seq", x.int_4);
  v.d("value", x.value);
}

// Merged companies: the master line's fields after its kind, security,
// link, item, value and currency-code lines, and the exchange rates.
template <class V, class X>
void merged_master_fields(V& v, X& x) {
  v.i("fyear1", x.fyear1);
  v.i("fyear2", x.fyear2);
  v.i("begdt", x.begdt);
  v.i("enddt", x.enddt);
  v.s("conm", x.conm, 68);
  v.i_opt("permco", x.permco);
  v.i_opt("sic", x.sic);
}
template <class V, class X>
void merged_security_fields(V& v, X& x) {
  v.i("seq", x.seq);
  v.s("iid", x.iid, 4);
  v.i_opt("permno", x.permno);
  v.s_opt("cusip", x.cusip, 16);
  v.s_opt("ticker", x.ticker, 16);
}
template <class V, class X>
void merged_link_fields(V& v, X& x) {
  v.i("linkdt", x.linkdt);
  v.i("linkenddt", x.linkenddt);
  v.i("permno", x.permno);
  v.i_opt("permco", x.permco);
  v.s("iid", x.iid, 4);
  v.s("type", x.type, 4);
  v.s("prim", x.prim, 4);
}
// An item line's fields after its date; `given` says whether value= was.
template <class V, class X, class B>
void merged_item_fields(V& v, X& x, B& given) {
  v.i("series", x.series);
  v.d_req("value", given, x.value);
}
// A value line; `kind` is the series' kind as written ("int", or empty for
// the default double).
template <class V, class X, class S, class B>
void merged_value_fields(V& v, X& x, S& kind, B& given) {
  v.s("module", x.module, 12);
  v.s_opt("kind", kind, 8);
  v.i("period", x.period);
  v.i("series", x.series);
  v.d_req("value", given, x.value);
}
// A curcd line (`item_module`) or a seccurcd line's fields after its date.
template <class V, class X>
void currency_code_fields(V& v, X& x, bool item_module) {
  if (item_module) {
    v.s("module", x.module, 12);
    v.i("period", x.period);
  }
  v.i("series", x.series);
  v.s("code", x.code, 4);
}
template <class V, class X>
void exrate_fields(V& v, X& x) {
  v.s("code", x.code, 4);
  v.d_opt("daily", x.has_daily, x.daily);
  v.d_opt("m1", x.has_m1, x.m1);
  v.d_opt("m12", x.has_m12, x.m12);
}

}  // namespace

std::vector<int> weekdays(int first, int count) {
  std::vector<int> out;
  if (count <= 0) return out;
  out.reserve(size_t(count));
  int y = first / 10000, m = first / 100 % 100, d = first % 100;
  auto days_in = [](int yy, int mm) {
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0;
    return mm == 2 && leap ? 29 : md[mm - 1];
  };
  // Day of the week by Zeller's congruence (0 Saturday .. 6 Friday).
  auto dow = [](int yy, int mm, int dd) {
    if (mm < 3) { mm += 12; yy -= 1; }
    return (dd + 13 * (mm + 1) / 5 + yy % 100 + yy % 100 / 4 + yy / 100 / 4 + 5 * (yy / 100)) % 7;
  };
  while (int(out.size()) < count) {
    const int w = dow(y, m, d);
    if (w >= 2) out.push_back(y * 10000 + m * 100 + d);  // Monday .. Friday
    if (++d > days_in(y, m)) {
      d = 1;
      if (++m > 12) { m = 1; ++y; }
    }
  }
  return out;
}

namespace {

// Items of an index block; false with *why on a bad field.
// Array and series numbers are checked against the set's layout `l`.
bool parse_index_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                      const IndexLayout& l, Index* x, std::string* why) {
  auto beyond = [&](const char* what, int n, int have) {
    *why = std::string(what) + " " + std::to_string(n) + " beyond the " + std::to_string(have) + " of set " +
           std::to_string(l.setid);
    return false;
  };
  ReadFields rd{fl};
  if (item == "header") {
    index_header_fields(rd, x->header);
    return fl.finish(why);
  }
  if (item == "rebal") {
    Rebal r;
    rebal_fields(rd, r);
    if (!fl.finish(why) || !range_ok("rbegdt", r.rbegdt, "renddt", r.renddt, why)) return false;
    if (r.array < 1) return *why = "array numbers start at 1", false;
    if (r.array > l.rebals) return beyond("rebalancing array", r.array, l.rebals);
    x->rebals.push_back(r);
    return true;
  }
  if (item == "list") {
    ListEntry e;
    list_fields(rd, e);
    if (!fl.finish(why) || !range_ok("lbegdt", e.lbegdt, "lenddt", e.lenddt, why)) return false;
    if (e.array < 1) return *why = "array numbers start at 1", false;
    if (e.array > l.lists) return beyond("list array", e.array, l.lists);
    x->lists.push_back(e);
    return true;
  }
  if (item == "value") {
    IndValue v;
    if (tok.size() < 2 || !to_int(tok[1], &v.date))
      return *why = "expected value DATE series=N ..., not value " + (tok.size() < 2 ? std::string() : tok[1]), false;
    fl.i("series", &v.series);
    for (int m = 0; m < kIndSeriesModules; ++m) {
      auto it = fl.kv.find(kIndSeriesNames[m]);
      if (it == fl.kv.end()) continue;
      const std::string text = std::string(kIndSeriesNames[m]) + "=" + it->second;
      fl.d(kIndSeriesNames[m], &v.v[m]);
      if (!fl.ok) break;
      v.given |= 1u << m;
      // Counts are stored as ints, returns and levels as floats.
      if (m < 2 && !(v.v[m] >= INT_MIN && v.v[m] <= INT_MAX && v.v[m] == double(int32_t(v.v[m]))))
        return *why = "bad value of " + text + ": not a whole number of 32 bits", false;
      if (m >= 4 && std::fabs(v.v[m]) > double(FLT_MAX))
        return *why = "bad value of " + text + ": not within the range of a float", false;
      if (m >= 4) v.v[m] = double(float(v.v[m]));
    }
    if (!fl.finish(why)) return false;
    if (v.series < 1) return *why = "series numbers start at 1", false;
    if (v.series > l.series[0]) return beyond("series", v.series, l.series[0]);
    for (auto it = x->values.rbegin(); it != x->values.rend(); ++it)
      if (it->series == v.series) {
        if (v.date <= it->date) return *why = "dates of a series must ascend", false;
        break;
      }
    x->values.push_back(v);
    return true;
  }
  *why = "unknown item " + item;
  return false;
}

// What calendar an index set id dates by, for a description that says otherwise.
std::string frequency_of(int setid) {
  return "set " + std::to_string(setid) + " is a " + (default_layout(setid).monthly ? "monthly" : "daily") +
         " index set";
}

// The indexset line: the set id and its layout.
bool parse_index_set(const std::vector<std::string>& tok, Fields& fl, IndexLayout* l, std::string* why) {
  int setid = 0;
  if (tok.size() < 2 || !to_int(tok[1], &setid) || !is_index_setid(setid))
    return *why = "indexset SETID (400, 420, 440 or 460) ...", false;
  *l = default_layout(setid);
  auto cal = fl.kv.find("calendar");
  if (cal != fl.kv.end()) {
    if (cal->second != "daily" && cal->second != "monthly") return *why = "calendar=daily or calendar=monthly", false;
    // The set id fixes the calendar: the engines date 400 and 420 monthly,
    // 440 and 460 daily.
    if ((cal->second == "monthly") != l->monthly) return *why = frequency_of(setid), false;
    fl.kv.erase(cal);
  }
  fl.i("rebals", &l->rebals);
  fl.i("lists", &l->lists);
  int all = 1;
  fl.i("series", &all);
  for (int m = 0; m < kIndSeriesModules; ++m) {
    l->series[m] = all;
    fl.i(kIndSeriesLists[m], &l->series[m]);
  }
  if (!fl.finish(why)) return false;
  // Object counts of a module type; a record of a thousand objects is plenty.
  auto in_range = [](int n) { return n >= 1 && n <= 1000; };
  if (!in_range(l->rebals) || !in_range(l->lists)) return *why = "rebals and lists must be 1 to 1000", false;
  for (int m = 0; m < kIndSeriesModules; ++m) {
    if (!in_range(l->series[m])) return *why = "series counts must be 1 to 1000", false;
    if (l->series[m] != l->series[0]) {
      *why = std::string("the ten series modules of an index set must hold the same number of series: ") +
             kIndSeriesLists[0] + "=" + std::to_string(l->series[0]) + ", " + kIndSeriesLists[m] + "=" +
             std::to_string(l->series[m]);
      return false;
    }
  }
  return true;
}

// A comma-separated list of up to n values, each converted by `conv`; an
// empty entry keeps the default.
template <class T, class F>
bool value_list(Fields& fl, const char* k, size_t n, std::vector<T>* out, const T& dflt, F conv) {
  auto it = fl.kv.find(k);
  if (it == fl.kv.end()) return true;
  std::string item;
  std::istringstream in(it->second);
  while (std::getline(in, item, ',')) {
    if (out->size() == n) return false;
    T v = dflt;
    if (!item.empty() && !conv(item, &v)) return false;
    out->push_back(v);
  }
  fl.kv.erase(it);
  return true;
}

// The qtnset line: the calendars and the series counts of the set type.
bool parse_qtn_set(Fields& fl, QtnLayout* l, std::string* why) {
  *l = QtnLayout{};
  int quarterly[2] = {0, 0}, annual[2] = {0, 0};
  fl.ints("annual", annual, 2);
  fl.ints("quarterly", quarterly, 2);
  fl.i("items", &l->items);
  fl.i("ftnts", &l->ftnts);
  if (!fl.finish(why)) return false;
  if (annual[0] != 0) {
    l->first_year = annual[0];
    l->years = annual[1];
  }
  if (quarterly[0] != 0 && (quarterly[0] != l->first_year || quarterly[1] != 4 * l->years))
    return *why = "the quarterly calendar covers the years of the annual one: quarterly=" +
                  std::to_string(l->first_year) + "," + std::to_string(4 * l->years),
           false;
  if (l->first_year < 1900 || l->years < 1 || l->first_year + l->years > 3000)
    return *why = "annual=FIRSTYEAR,YEARS within 1900 to 2999", false;
  if (l->items < 1 || l->items > 1000 || l->ftnts < 1 || l->ftnts > 1000)
    return *why = "items and ftnts must be 1 to 1000", false;
  return true;
}

// One item inside a company block.
bool parse_company_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                        const QtnLayout& l, Company* c, std::string* why) {
  auto in_years = [&](int y) { return y >= l.first_year && y < l.first_year + l.years; };
  ReadFields rd{fl};
  if (item == "header") {
    company_header_fields(rd, *c);
    return fl.finish(why);
  }
  if (item == "name") {
    QtnName n;
    company_name_fields(rd, n);
    if (!fl.finish(why)) return false;
    c->names.push_back(n);
    return true;
  }
  if (item == "link") {
    QtnLink k;
    company_link_fields(rd, k);
    if (!fl.finish(why)) return false;
    if (k.linkdt > k.linkenddt) return *why = "linkdt after linkenddt", false;
    c->links.push_back(k);
    return true;
  }
  if (item == "annual" || item == "quarter") {
    const bool annual = item == "annual";
    QtnPeriod p;
    if (tok.size() < (annual ? 2u : 3u) || !to_int(tok[1], &p.year) || (!annual && !to_int(tok[2], &p.qtr)))
      return *why = annual ? "annual YEAR fyr=.. items=.." : "quarter YEAR QTR fyr=.. items=..", false;
    fl.i("fyr", &p.fyr);
    if (!value_list<float>(fl, "items", size_t(l.items), &p.items, 0.0001f, to_float))
      return *why = "at most " + std::to_string(l.items) + " numbers in items", false;
    auto code = [](const std::string& t, std::string* v) {
      *v = t;
      return t.size() <= 3;
    };
    if (!value_list<std::string>(fl, "ftnts", size_t(l.ftnts), &p.ftnts, std::string(), code))
      return *why = "at most " + std::to_string(l.ftnts) + " codes of up to 3 characters in ftnts", false;
    if (!fl.finish(why)) return false;
    if (!in_years(p.year)) return *why = "year outside the qtnset calendars", false;
    if (p.fyr < 1 || p.fyr > 12) return *why = "fyr must be 1 to 12", false;
    std::vector<QtnPeriod>& v = annual ? c->annual : c->quarterly;
    if (!annual && (p.qtr < 1 || p.qtr > 4)) return *why = "quarters are 1 to 4", false;
    if (!v.empty() && p.year * 10 + p.qtr <= v.back().year * 10 + v.back().qtr)
      return *why = annual ? "years must ascend" : "quarters must ascend", false;
    v.push_back(p);
    return true;
  }
  if (item == "seg") {
    QtnSegment g;
    std::string kind;
    fl.s("kind", &kind, 8);
    segment_fields(rd, g);
    if (!fl.finish(why)) return false;
    g.kind = -1;
    for (int k = 0; k < 8; ++k)
      if (kind == kQtnSegmentKinds[k]) g.kind = k;
    if (g.kind < 0) return *why = "kind is one of cur, src, prod, cust, dtl, itm, naics, geo", false;
    c->segments.push_back(g);
    return true;
  }
  *why = "unknown item " + item;
  return false;
}

// The treasury line: the set id and its layout.
bool parse_treasury_set(const std::vector<std::string>& tok, Fields& fl, TrsLayout* l, std::string* why) {
  int setid = 0;
  if (tok.size() < 2 || !to_int(tok[1], &setid) || setid != kTrsSetid)
    return *why = "treasury SETID (100) ...", false;
  *l = TrsLayout{};
  fl.i("payments", &l->payment_capacity);
  if (!fl.finish(why)) return false;
  if (l->payment_capacity < 2 || l->payment_capacity > 100000) return *why = "payments must be 2 to 100000", false;
  return true;
}

// The series values of a value or global line of group g: s1=, s2= ...
bool parse_trs_values(Fields& fl, int g, int date, std::vector<TrsValue>* out, std::string* why) {
  const size_t first = out->size();
  for (auto it = fl.kv.begin(); it != fl.kv.end();) {
    const std::string& key = it->first;
    TrsValue v;
    v.group = g;
    v.date = date;
    if (key.size() < 2 || key[0] != 's' || !to_int(key.substr(1), &v.series) || v.series < 1)
      return *why = "unknown field " + key + " (s1=, s2= ... name the series)", false;
    if (v.series > kTrsSeries[g])
      return *why = "series " + key + " beyond the " + std::to_string(kTrsSeries[g]) + " of " + kTrsGroupNames[g],
             false;
    if (!to_double(it->second, &v.value))
      return *why = "bad value of " + key + "=" + it->second + ": not a finite number", false;
    // Dates of a series ascend.
    for (size_t i = first; i-- > 0;) {
      const TrsValue& w = (*out)[i];
      if (w.group != v.group || w.series != v.series) continue;
      if (v.date <= w.date)
        return *why = "dates of a series must ascend: " + key + " at " + std::to_string(date), false;
      break;
    }
    out->push_back(v);
    it = fl.kv.erase(it);
  }
  return true;
}

// Items of an issue block; false with *why on a bad field.
bool parse_issue_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                      const TrsLayout& l, TrsIssue* x, std::string* why) {
  ReadFields rd{fl};
  if (item == "master") {
    issue_master_fields(rd, *x);
    return fl.finish(why) && range_ok("mthbegdt", x->master[2], "mthenddt", x->master[3], why) &&
           range_ok("dlybegdt", x->master[4], "dlyenddt", x->master[5], why);
  }
  if (item == "terms") {
    issue_terms_fields(rd, *x);
    return fl.finish(why);
  }
  if (item == "indexrec") {
    issue_index_fields(rd, *x);
    return fl.finish(why);
  }
  if (item == "payment") {
    TrsPayment p;
    payment_fields(rd, p);
    if (!fl.finish(why)) return false;
    if (int(x->payments.size()) >= l.payment_capacity - 1)
      return *why = "more payments than the " + std::to_string(l.payment_capacity - 1) + " the set holds", false;
    x->payments.push_back(p);
    return true;
  }
  if (item == "value") {
    int g = 0;
    while (g < kTrsItemModules && (tok.size() < 2 || tok[1] != kTrsGroupNames[g])) ++g;
    int date = 0;
    if (g == kTrsItemModules || tok.size() < 3 || !to_int(tok[2], &date))
      return *why = "expected value MODULE DATE ... (MODULE yield_dly .. index_mth)", false;
    return parse_trs_values(fl, g, date, &x->values, why);
  }
  *why = item == "issue" || item == "security" || item == "index" ? "issue without end" : "unknown item " + item;
  return false;
}

}  // namespace

const char* const kQtnSegmentKinds[8] = {"cur", "src", "prod", "cust", "dtl", "itm", "naics", "geo"};
const char* const kZmbItemModuleNames[25] = {
    "des_ann", "des_qtr", "bal_ann", "is_ann",    "cf_ann",    "pn_ann", "oth_ann", "bal_qtr", "is_qtr",
    "pn_qtr",  "oth_qtr", "is_ytd",  "cf_ytd",    "pn_ytd",    "oth_ytd", "all_sa", "adsprate", "amkt",
    "imkt",    "spind_mth", "spind_dly", "audit", "bnk_ann",   "bnk_qtr", "bnk_ytd"};

std::vector<int> month_ends(int first, int count) {
  std::vector<int> out;
  if (count <= 0) return out;
  out.reserve(size_t(count));
  int y = first / 10000, m = first / 100 % 100;
  if (m < 1 || m > 12) m = 1;
  while (int(out.size()) < count) {
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int last = m == 2 && leap ? 29 : md[m - 1];
    // The weekdays of the month's last week; the last of them ends the month.
    const std::vector<int> wk = weekdays(y * 10000 + m * 100 + last - 6, 5);
    int end = 0;
    for (int dt : wk)
      if (dt / 100 == y * 100 + m) end = dt;
    out.push_back(end);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  return out;
}

// A key of a secondary index: 0 (none) or above.
bool key_ok(const char* k, int v, std::string* why) {
  if (v >= 0) return true;
  *why = "bad value of " + std::string(k) + "=" + std::to_string(v) + ": keys are 0 (none) or above";
  return false;
}

// A row of the cross-reference file: "refcode CODE TEXT" or "refnum NUMBER
// TEXT" (the text quoted when it holds blanks).
bool parse_reference_row(const std::vector<std::string>& tok, Description* out, std::string* why) {
  const bool code = tok[0] == "refcode";
  int number = 0;
  const bool ok = tok.size() == 3 && !tok[1].empty() && tok[2].size() < 64 &&
                  (code ? tok[1].size() < 16 : to_int(tok[1], &number));
  if (!ok) {
    *why = code ? "expected refcode CODE TEXT (a code of at most 15 characters, a text of at most 63)"
                : "expected refnum NUMBER TEXT (a text of at most 63 characters)";
    return false;
  }
  if (code)
    out->zmb_refcodes.emplace_back(tok[1], tok[2]);
  else
    out->zmb_refnums.emplace_back(number, tok[2]);
  return true;
}

// A currency code (one to three characters) of a merged company: "curcd
// module=M period=P [series=S] code=C" for an item module's text series,
// "seccurcd DATE [series=S] code=C" for the securities' monthly codes.
bool parse_merged_currency_code(const std::string& item, const std::vector<std::string>& tok, Fields& fl,
                                ZmbCompany* c, std::string* why) {
  ZmbCurrencyCode x;
  const bool sec = item == "seccurcd";
  if (sec && !line_date(tok, &x.date, why)) return false;
  ReadFields rd{fl};
  currency_code_fields(rd, x, !sec);
  if (!fl.finish(why)) return false;
  if (x.code.empty()) {
    *why = item + " without code=";
    return false;
  }
  if (!sec && std::find(std::begin(kZmbItemModuleNames), std::end(kZmbItemModuleNames), x.module) ==
                  std::end(kZmbItemModuleNames)) {
    *why = "bad value of module=" + x.module + ": an item module such as des_ann or des_qtr";
    return false;
  }
  if ((!sec && x.period < 1) || x.series < 1 || (sec && x.series > kZmbCodeItems)) {
    *why = sec ? "bad value of series=" + std::to_string(x.series) + ": the securities' codes are series 1 to " +
                     std::to_string(kZmbCodeItems)
               : std::string("bad value of ") + (x.period < 1 ? "period" : "series") +
                     ": periods and series count from 1";
    return false;
  }
  for (const ZmbCurrencyCode& o : c->currency_codes)
    if (sec && o.module.empty() && o.series == x.series && x.date <= o.date) {
      *why = "seccurcd dates must ascend: " + tok[1] + " after " + std::to_string(o.date);
      return false;
    }
  c->currency_codes.push_back(x);
  return true;
}

// "exrate DATE code=C [daily=R] [m1=R] [m12=R]": the global exchange-rate
// series of currency C (one of kZmbCurrencyCodes) at month end DATE.
bool parse_exrate(const std::vector<std::string>& tok, Fields& fl, std::vector<ZmbExrate>* out, std::string* why) {
  ZmbExrate x;
  if (!line_date(tok, &x.date, why)) return false;
  ReadFields rd{fl};
  exrate_fields(rd, x);
  if (!fl.finish(why)) return false;
  if (std::find(std::begin(kZmbCurrencyCodes), std::end(kZmbCurrencyCodes), x.code) == std::end(kZmbCurrencyCodes)) {
    *why = "bad value of code=" + x.code + ": one of USD, CAD, EUR, GBP";
    return false;
  }
  if (!x.has_daily && !x.has_m1 && !x.has_m12) {
    *why = "exrate without daily=, m1= or m12=";
    return false;
  }
  for (const ZmbExrate& o : *out)
    if (o.code == x.code && x.date <= o.date) {
      *why = "exrate dates must ascend per currency: " + tok[1] + " after " + std::to_string(o.date);
      return false;
    }
  out->push_back(x);
  return true;
}

// One line of a merged (ZMB) company's block.
bool parse_merged_item(const std::string& item, const std::vector<std::string>& tok, Fields& fl, ZmbCompany* c,
                       std::string* why) {
  ReadFields rd{fl};
  if (item == "master") {
    merged_master_fields(rd, *c);
    std::string kind = c->index ? "index" : "company";
    fl.s("kind", &kind, 8);
    if (!fl.finish(why) || !range_ok("begdt", c->begdt, "enddt", c->enddt, why) || !key_ok("permco", c->permco, why) ||
        !key_ok("sic", c->sic, why))
      return false;
    if (kind != "company" && kind != "index") {
      *why = "bad value of kind=" + kind + ": company or index";
      return false;
    }
    c->index = kind == "index";
    return true;
  }
  if (item == "value") {
    ZmbModuleValue x;
    std::string kind = "double";
    bool have = false;
    merged_value_fields(rd, x, kind, have);
    if (!fl.finish(why)) return false;
    if (!have) {
      *why = "value without value=";
      return false;
    }
    if (kind != "double" && kind != "int") {
      *why = "bad value of kind=" + kind + ": double or int";
      return false;
    }
    x.integer = kind == "int";
    if (x.integer && (x.value != std::floor(x.value) || std::fabs(x.value) > 2147483647.0)) {
      *why = "bad value of value: an integer series holds whole numbers";
      return false;
    }
    if (std::find(std::begin(kZmbItemModuleNames), std::end(kZmbItemModuleNames), x.module) ==
        std::end(kZmbItemModuleNames)) {
      *why = "bad value of module=" + x.module + ": an item module such as bal_ann or is_qtr";
      return false;
    }
    if (x.period < 1 || x.series < 1) {
      *why = "bad value of " + std::string(x.period < 1 ? "period" : "series") + ": periods and series count from 1";
      return false;
    }
    c->module_values.push_back(x);
    return true;
  }
  if (item == "link") {
    ZmbLink x;
    merged_link_fields(rd, x);
    if (!fl.finish(why) || !range_ok("linkdt", x.linkdt, "linkenddt", x.linkenddt, why) ||
        !key_ok("permno", x.permno, why) || !key_ok("permco", x.permco, why))
      return false;
    if (x.linkdt <= 0 || x.permno == 0 || x.type.size() != 2 || x.prim.size() != 1) {
      *why = "a link needs linkdt=, permno=, a two-letter type= and a one-letter prim=";
      return false;
    }
    c->links.push_back(x);
    return true;
  }
  if (item == "security") {
    ZmbSecurity x;
    merged_security_fields(rd, x);
    if (!fl.finish(why) || !key_ok("permno", x.permno, why)) return false;
    if (x.seq < 1 || x.seq > kZmbSecurities) {
      *why = "bad value of seq=" + std::to_string(x.seq) + ": a company has securities 1 to " +
             std::to_string(kZmbSecurities);
      return false;
    }
    for (const ZmbSecurity& o : c->securities)
      if (o.seq == x.seq) {
        *why = "security seq=" + std::to_string(x.seq) + " given twice";
        return false;
      }
    c->securities.push_back(x);
    return true;
  }
  if (item == "item") {
    ZmbValue x;
    if (!line_date(tok, &x.date, why)) return false;
    bool have = false;
    merged_item_fields(rd, x, have);
    if (!fl.finish(why)) return false;
    if (!have) {
      *why = item + " without value=";
      return false;
    }
    if (x.series < 1 || x.series > kZmbItems) {
      *why = "bad value of series=" + std::to_string(x.series) + ": the items are series 1 to " +
             std::to_string(kZmbItems);
      return false;
    }
    std::vector<ZmbValue>& v = c->items;
    for (size_t i = v.size(); i-- > 0;)
      if (v[i].series == x.series) {
        if (x.date <= v[i].date) {
          *why = item + " dates must ascend: " + tok[1] + " after " + std::to_string(v[i].date);
          return false;
        }
        break;
      }
    v.push_back(x);
    return true;
  }
  if (item == "curcd" || item == "seccurcd") return parse_merged_currency_code(item, tok, fl, c, why);
  *why = "unknown item " + item + " in a company";
  return false;
}

std::vector<int> month_ends_of(const std::vector<int>& days) {
  std::vector<int> out;
  for (size_t i = 0; i < days.size(); ++i)
    if (i + 1 == days.size() || days[i + 1] / 100 != days[i] / 100) out.push_back(days[i]);
  return out;
}

namespace {

// The kinds of line a description has (the first word of each line).
const char* const kLineKinds[] = {
    "annual",  "calendar", "company",  "curcd",    "currency", "day",      "delist", "dist",  "end",
    "exrate",  "global",   "header",   "index",    "indexrec", "indexset", "issue",  "item",  "link",
    "list",    "master",   "merged",   "name",     "payment",  "qtnset",   "quarter", "rebal", "refcode",
    "refnum",  "seccurcd", "security", "seg",      "share",    "terms",    "treasury", "value", "weekdays"};

// Edits (insertions, deletions, changes) from a to b.
size_t edits(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Why a line's first word is no line kind, with the kind it is nearest to.
std::string unknown_kind(const std::string& word) {
  std::string near;
  size_t best = 3;
  for (const char* k : kLineKinds) {
    const size_t e = edits(word, k);
    if (e < best) {
      best = e;
      near = k;
    }
  }
  return "\"" + word + "\" is no kind of line of a description" + (near.empty() ? "" : " (" + near + "?)");
}

}  // namespace

int parse(const std::string& text, Description* out, std::string* err) {
  *out = Description{};
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  Security* sec = nullptr;
  Index* ind = nullptr;
  Company* co = nullptr;
  int sec_lineno = 0, header_lineno = 0, co_lineno = 0, trs_lineno = 0;
  std::set<int> permnos, indnos, gvkeys, zmb_gvkeys, treasnos;
  ZmbCompany* zc = nullptr;  // the merged company being read
  int zc_lineno = 0;
  TrsIssue* trs = nullptr;
  // Lines of every day and value, for the checks against the calendar at the
  // end (calendar lines may follow the securities).
  std::vector<std::vector<int>> day_lines, value_lines;
  // Per merged company, the line of each item given.
  std::vector<std::vector<int>> item_lines;
  auto fail = [&](const std::string& what) {
    *err = "line " + std::to_string(lineno) + ": " + what;
    return -1;
  };
  // The days of the security just ended within its begdt..enddt.
  auto end_security = [&]() {
    const std::vector<int>& lines = day_lines.back();
    for (size_t i = 0; i < sec->days.size(); ++i) {
      const int dt = sec->days[i].date;
      const char* side = sec->begdt != 0 && dt < sec->begdt ? "before the security's begdt="
                         : sec->enddt != 0 && dt > sec->enddt ? "after the security's enddt="
                                                              : nullptr;
      if (side == nullptr) continue;
      *err = "line " + std::to_string(lines[i]) + ": day " + std::to_string(dt) + " is " + side +
             std::to_string(dt < sec->begdt ? sec->begdt : sec->enddt) + " of line " + std::to_string(header_lineno);
      return false;
    }
    sec = nullptr;
    return true;
  };
  while (std::getline(in, line)) {
    ++lineno;
    std::vector<std::string> tok;
    if (!tokenize(line, &tok)) return fail("unclosed quote: " + line);
    if (tok.empty()) continue;
    const std::string& item = tok[0];
    if (std::find(std::begin(kLineKinds), std::end(kLineKinds), item) == std::end(kLineKinds))
      return fail(unknown_kind(item));
    Fields fl;
    ReadFields rd{fl};
    size_t first_kv = 1;
    if (item == "day" || (item == "security" && zc == nullptr) || item == "index" || item == "indexset" ||
        (item == "value" && zc == nullptr) || item == "company" || item == "annual" || item == "merged" ||
        item == "item" || item == "currency" || item == "treasury" || item == "issue" || item == "seccurcd" ||
        item == "exrate")
      first_kv = 2;
    if (item == "quarter" || (item == "value" && trs != nullptr) || item == "global") first_kv = 3;
    if (item == "refcode" || item == "refnum") first_kv = 3;
    for (size_t i = first_kv; i < tok.size() && item != "calendar" && item != "weekdays"; ++i) {
      const size_t eq = tok[i].find('=');
      if (eq == std::string::npos || eq == 0) return fail("expected key=value: " + tok[i]);
      if (!fl.kv.emplace(tok[i].substr(0, eq), tok[i].substr(eq + 1)).second)
        return fail("field given twice: " + tok[i]);
    }
    std::string why;
    if (item == "calendar") {
      for (size_t i = 1; i < tok.size(); ++i) {
        int dt = 0;
        if (!to_int(tok[i], &dt) || !real_date(dt)) return fail("bad date " + tok[i] + " in the calendar");
        if (!out->calendar.empty() && dt <= out->calendar.back())
          return fail("calendar dates must ascend: " + tok[i] + " after " + std::to_string(out->calendar.back()));
        out->calendar.push_back(dt);
      }
    } else if (item == "weekdays") {
      int first = 0, n = 0;
      if (tok.size() != 3 || !to_int(tok[1], &first) || !real_date(first) || !to_int(tok[2], &n) || n < 0 ||
          n > 100000)
        return fail("expected weekdays FIRSTDATE COUNT (a date and 0 to 100000), not: " + line);
      const std::vector<int> days = weekdays(first, n);
      if (!days.empty() && days.back() > 99991231) return fail("weekdays run past the year 9999: " + line);
      for (int dt : days) {
        if (!out->calendar.empty() && dt <= out->calendar.back())
          return fail("calendar dates must ascend: " + std::to_string(dt) + " after " +
                      std::to_string(out->calendar.back()));
        out->calendar.push_back(dt);
      }
    } else if (trs != nullptr) {
      if (item == "end") {
        trs = nullptr;
      } else if (!parse_issue_item(item, tok, fl, out->treasury, trs, &why)) {
        return fail(why);
      }
    } else if (item == "treasury") {
      if (sec != nullptr || ind != nullptr || co != nullptr || zc != nullptr) return fail("treasury inside a block");
      if (out->has_treasury) return fail("treasury given twice");
      if (!out->issues.empty() || !out->globals.empty()) return fail("treasury must come before the first issue");
      if (!parse_treasury_set(tok, fl, &out->treasury, &why)) return fail(why);
      out->has_treasury = true;
      out->treasury_line = lineno;
    } else if (item == "issue") {
      if (sec != nullptr) return fail("security without end");
      if (ind != nullptr) return fail("index without end");
      if (co != nullptr) return fail("company without end");
      if (zc != nullptr) return fail("merged without end");
      int treasno = 0;
      if (tok.size() != 2 || !to_int(tok[1], &treasno) || treasno < kTreasnoxMin)
        return fail("expected issue TREASNOX (a whole number of " + std::to_string(kTreasnoxMin) +
                    " or more), not: " + line);
      if (!treasnos.insert(treasno).second) return fail("TREASNOX given twice: " + tok[1]);
      out->issues.emplace_back();
      trs = &out->issues.back();
      trs->treasno = treasno;
      trs_lineno = lineno;
      if (out->issue_line == 0) out->issue_line = lineno;
    } else if (item == "global") {
      if (sec != nullptr || ind != nullptr || co != nullptr || zc != nullptr) return fail("global inside a block");
      int date = 0;
      const bool daily = tok.size() > 1 && tok[1] == "daily", monthly = tok.size() > 1 && tok[1] == "monthly";
      if ((!daily && !monthly) || tok.size() < 3 || !to_int(tok[2], &date))
        return fail("expected global daily DATE ... or global monthly DATE ..., not: " + line);
      if (!parse_trs_values(fl, daily ? 6 : 7, date, &out->globals, &why)) return fail(why);
    } else if (item == "indexset") {
      if (sec != nullptr || ind != nullptr) return fail("indexset inside a block");
      if (out->has_index_set) return fail("indexset given twice");
      if (!out->indexes.empty()) return fail("indexset must come before the first index");
      if (!parse_index_set(tok, fl, &out->index_set, &why)) return fail(why);
      out->has_index_set = true;
      out->index_set_line = lineno;
    } else if (item == "merged") {
      if (sec != nullptr || ind != nullptr || co != nullptr || zc != nullptr) return fail("merged inside a block");
      int gvkey = 0;
      if (tok.size() != 2 || !to_int(tok[1], &gvkey) || gvkey < 0)
        return fail("expected merged GVKEY (a whole number from 0), not: " + line);
      if (!zmb_gvkeys.insert(gvkey).second) return fail("GVKEY given twice: " + tok[1]);
      out->zmb_companies.emplace_back();
      item_lines.emplace_back();
      zc = &out->zmb_companies.back();
      zc->gvkey = gvkey;
      zc_lineno = lineno;
      if (out->zmb_company_line == 0) out->zmb_company_line = lineno;
    } else if (zc != nullptr && item == "end") {
      zc = nullptr;
    } else if (zc != nullptr) {
      const size_t before = zc->items.size();
      if (!parse_merged_item(item, tok, fl, zc, &why)) return fail(why);
      if (zc->items.size() != before) item_lines.back().push_back(lineno);
    } else if (item == "currency" && zc == nullptr) {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("currency inside a block");
      if (tok.size() != 2 || tok[1].empty() || tok[1].size() > 3)
        return fail("expected currency CODE (one to three characters), not: " + line);
      out->zmb_currencies.push_back(tok[1]);
    } else if ((item == "refcode" || item == "refnum") && zc == nullptr) {
      if (!parse_reference_row(tok, out, &why)) return fail(why);
    } else if (item == "exrate") {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("exrate inside a block");
      if (!parse_exrate(tok, fl, &out->zmb_exrates, &why)) return fail(why);
    } else if (item == "qtnset") {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("qtnset inside a block");
      if (out->has_qtn_set) return fail("qtnset given twice");
      if (!out->companies.empty()) return fail("qtnset must come before the first company");
      if (!parse_qtn_set(fl, &out->qtn_set, &why)) return fail(why);
      out->has_qtn_set = true;
    } else if (item == "company") {
      if (sec != nullptr || ind != nullptr || co != nullptr) return fail("company inside a block");
      int gvkey = 0;
      if (tok.size() != 2 || !to_int(tok[1], &gvkey) || gvkey < 0)
        return fail("expected company GVKEY (a whole number from 0), not: " + line);
      if (!gvkeys.insert(gvkey).second) return fail("GVKEY given twice: " + tok[1]);
      out->companies.emplace_back();
      co = &out->companies.back();
      co->gvkey = gvkey;
      co_lineno = lineno;
      if (out->company_line == 0) out->company_line = lineno;
    } else if (co != nullptr && item == "end") {
      co = nullptr;
    } else if (co != nullptr) {
      if (!parse_company_item(item, tok, fl, out->qtn_set, co, &why)) return fail(why);
    } else if (item == "index") {
      if (sec != nullptr) return fail("security without end");
      if (ind != nullptr) return fail("index without end");
      int indno = 0;
      if (tok.size() != 2 || !to_int(tok[1], &indno) || indno < 0)
        return fail("expected index INDNO (a whole number from 0), not: " + line);
      if (!indnos.insert(indno).second) return fail("INDNO given twice: " + tok[1]);
      out->indexes.emplace_back();
      value_lines.emplace_back();
      ind = &out->indexes.back();
      ind->indno = indno;
      if (out->index_line == 0) out->index_line = lineno;
    } else if (ind != nullptr && (item == "security" || item == "indexset")) {
      return fail("index without end");
    } else if (ind != nullptr && item == "end") {
      ind = nullptr;
    } else if (ind != nullptr) {
      const size_t before = ind->values.size();
      if (!parse_index_item(item, tok, fl, out->index_set, ind, &why)) return fail(why);
      if (ind->values.size() != before) value_lines.back().push_back(lineno);
    } else if (item == "security") {
      if (sec != nullptr) return fail("security without end");
      int permno = 0;
      if (tok.size() != 2 || !to_int(tok[1], &permno) || permno < 0)
        return fail("expected security PERMNO (a whole number from 0), not: " + line);
      if (!permnos.insert(permno).second) return fail("PERMNO given twice: " + tok[1]);
      out->securities.emplace_back();
      day_lines.emplace_back();
      sec = &out->securities.back();
      sec->permno = permno;
      sec_lineno = lineno;
      header_lineno = 0;
      if (out->security_line == 0) out->security_line = lineno;
    } else if (item == "end") {
      if (sec == nullptr) return fail("end without security");
      if (!end_security()) return -1;
    } else if (sec == nullptr) {
      return fail(item + " outside a security");
    } else if (item == "header") {
      stock_header_fields(rd, *sec);
      if (!fl.finish(&why) || !range_ok("begdt", sec->begdt, "enddt", sec->enddt, &why)) return fail(why);
      header_lineno = lineno;
    } else if (item == "name") {
      Name n;
      stock_name_fields(rd, n);
      if (!fl.finish(&why) || !range_ok("namedt", n.namedt, "nameenddt", n.nameenddt, &why)) return fail(why);
      sec->names.push_back(n);
    } else if (item == "dist") {
      Dist x;
      dist_fields(rd, x);
      if (!fl.finish(&why)) return fail(why);
      sec->dists.push_back(x);
    } else if (item == "share") {
      Share x;
      share_fields(rd, x);
      if (!fl.finish(&why) || !range_ok("shrsdt", x.shrsdt, "shrsenddt", x.shrsenddt, &why)) return fail(why);
      if (x.shrout < 0)
        return fail("bad value of shrout=" + std::to_string(x.shrout) + ": a share count cannot be negative");
      sec->shares.push_back(x);
    } else if (item == "delist") {
      Delist x;
      delist_fields(rd, x);
      if (!fl.finish(&why)) return fail(why);
      sec->delists.push_back(x);
    } else if (item == "day") {
      Day x;
      if (!line_date(tok, &x.date, &why)) return fail(why);
      if (!sec->days.empty() && x.date <= sec->days.back().date)
        return fail("days must ascend: " + tok[1] + " after " + std::to_string(sec->days.back().date));
      day_fields(rd, x);
      if (!fl.finish(&why)) return fail(why);
      sec->days.push_back(x);
      day_lines.back().push_back(lineno);
    } else {
      return fail("unknown item " + item);
    }
  }
  if (sec != nullptr) {
    lineno = sec_lineno;
    return fail("security without end");
  }
  if (ind != nullptr) return fail("index without end");
  if (co != nullptr) {
    lineno = co_lineno;
    return fail("company without end");
  }
  if (zc != nullptr) {
    lineno = zc_lineno;
    return fail("merged without end");
  }
  if (trs != nullptr) {
    lineno = trs_lineno;
    return fail("issue without end");
  }

  // Every day and every value on a date of the calendar.
  const std::vector<int>& cal = out->calendar;
  auto on_calendar = [&](int dt) { return std::binary_search(cal.begin(), cal.end(), dt); };
  for (size_t s = 0; s < out->securities.size(); ++s) {
    const std::vector<Day>& days = out->securities[s].days;
    for (size_t i = 0; i < days.size(); ++i)
      if (!on_calendar(days[i].date)) {
        lineno = day_lines[s][i];
        return fail("day " + std::to_string(days[i].date) + " is not a trading day of the calendar");
      }
  }
  for (size_t x = 0; x < out->indexes.size(); ++x) {
    const std::vector<IndValue>& values = out->indexes[x].values;
    for (size_t i = 0; i < values.size(); ++i)
      if (!on_calendar(values[i].date)) {
        lineno = value_lines[x][i];
        return fail("value " + std::to_string(values[i].date) + " is not a date of the calendar");
      }
  }
  for (size_t x = 0; x < out->zmb_companies.size(); ++x) {
    const std::vector<ZmbValue>& items = out->zmb_companies[x].items;
    for (size_t i = 0; i < items.size(); ++i)
      if (!on_calendar(items[i].date)) {
        lineno = item_lines[x][i];
        return fail("value " + std::to_string(items[i].date) + " is not a date of the calendar");
      }
  }
  // Currency codes of the securities and exchange rates on the calendar.
  for (const ZmbCompany& c : out->zmb_companies)
    for (const ZmbCurrencyCode& x : c.currency_codes)
      if (x.module.empty() && !on_calendar(x.date)) {
        *err = "GVKEY " + std::to_string(c.gvkey) + ": seccurcd " + std::to_string(x.date) +
               " is not a date of the calendar";
        return -1;
      }
  for (const ZmbExrate& x : out->zmb_exrates)
    if (!on_calendar(x.date)) {
      *err = "exrate " + std::to_string(x.date) + " is not a date of the calendar";
      return -1;
    }
  // Treasury values on the calendar or on its month ends.
  const std::vector<int> ends = month_ends_of(cal);
  auto trs_date_ok = [&](const TrsValue& v) {
    const std::vector<int>& c = trs_group_monthly(v.group) ? ends : cal;
    return std::binary_search(c.begin(), c.end(), v.date);
  };
  auto trs_date_text = [&](const TrsValue& v) {
    return std::string("value of ") + kTrsGroupNames[v.group] + " at " + std::to_string(v.date) +
           (trs_group_monthly(v.group) ? " is not a month end of the calendar" : " is not a date of the calendar");
  };
  for (const TrsIssue& x : out->issues)
    for (const TrsValue& v : x.values)
      if (!trs_date_ok(v)) {
        *err = "TREASNOX " + std::to_string(x.treasno) + ": " + trs_date_text(v);
        return -1;
      }
  for (const TrsValue& v : out->globals)
    if (!trs_date_ok(v)) {
      *err = "global " + trs_date_text(v);
      return -1;
    }
  return 0;
}

int check_for_set(const Description& d, int setid, std::string* err) {
  auto line_of = [](int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); };
  if (setid != kZmbSetid && !d.zmb_companies.empty()) {
    *err = line_of(d.zmb_company_line) + "the description holds merged companies; build them with --setid 250";
    return -1;
  }
  if (setid == KEVR_QTN_SETID) {
    if (security_count(d) != 0 || !d.indexes.empty() || !d.issues.empty()) {
      const int line = d.security_line != 0 ? d.security_line : d.index_line != 0 ? d.index_line : d.issue_line;
      *err = line_of(line) +
             "the description holds stock securities, index series or treasury issues; build them with their "
             "own --setid";
      return -1;
    }
    if (d.companies.empty()) {
      *err = "the description holds no company";
      return -1;
    }
    return 0;
  }
  if (!d.companies.empty()) {
    *err = line_of(d.company_line) + "the description holds fundamentals companies; build them with --setid 200";
    return -1;
  }
  const bool index_set = is_index_setid(setid), treasury = setid == kTrsSetid;
  const bool has_index = d.has_index_set || !d.indexes.empty();
  const bool has_treasury = d.has_treasury || !d.issues.empty() || !d.globals.empty();
  const int index_line = d.index_set_line != 0 ? d.index_set_line : d.index_line;
  const int treasury_line = d.treasury_line != 0 ? d.treasury_line : d.issue_line;
  auto at = [](int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); };
  if (setid == kZmbSetid) {
    const int other = d.security_line != 0 ? d.security_line : index_line != 0 ? index_line : treasury_line;
    if (security_count(d) != 0 || has_index || has_treasury) {
      *err = at(other) +
             "the description holds stock securities, index series or treasury issues; build them with their own "
             "--setid";
      return -1;
    }
    if (d.zmb_companies.empty()) {
      *err = "the description holds no merged company";
      return -1;
    }
    if (d.calendar.empty()) {
      *err = "the description has no calendar (calendar or weekdays lines)";
      return -1;
    }
    return 0;
  }
  if (!index_set && !treasury && setid != KEVR_STK_SETID_DAILY && setid != KEVR_STK_SETID_MONTHLY) {
    *err = "set id " + std::to_string(setid) + " is none of 10, 20, 100, 200, 250, 400, 420, 440 and 460";
    return -1;
  }
  if (!treasury && has_treasury) {
    *err = at(treasury_line) + "the description holds treasury issues; build them with --setid 100";
    return -1;
  }
  if (!index_set && has_index) {
    *err = at(index_line) + "the description holds index series of set " + std::to_string(d.index_set.setid) +
           "; build them with --setid " + std::to_string(d.index_set.setid);
    return -1;
  }
  if ((index_set || treasury) && security_count(d) != 0) {
    *err = at(d.security_line) + "the description holds stock securities; build them with --setid 10 or 20";
    return -1;
  }
  if (index_set && has_index && d.index_set.setid != setid) {
    *err = at(index_line) + "the description's index series are of set " + std::to_string(d.index_set.setid) +
           ", not of set " + std::to_string(setid);
    return -1;
  }
  // A description made in code can carry a layout whose calendar is not the
  // one its set id dates by; parse refuses that on the indexset line.
  if (index_set && has_index && d.index_set.monthly != default_layout(setid).monthly) {
    *err = at(index_line) + frequency_of(setid);
    return -1;
  }
  if (!index_set && !treasury && security_count(d) == 0) {
    *err = "the description holds no security";
    return -1;
  }
  if (index_set && d.indexes.empty()) {
    *err = "the description holds no index series";
    return -1;
  }
  if (treasury && d.issues.empty()) {
    *err = "the description holds no treasury issue";
    return -1;
  }
  if (d.calendar.empty()) {
    *err = "the description has no calendar (calendar or weekdays lines)";
    return -1;
  }
  return 0;
}

namespace {
void format_treasury(const Description& d, std::string* out);
}  // namespace

std::string format(const Description& d) {
  std::string all;
  format(d, [&](const std::string& part) { all += part; });
  return all;
}

void format(const Description& d, const std::function<void(const std::string&)>& put) {
  std::string o;
  WriteFields w{&o};
  // The text goes out a piece at a time, so a streamed description is never
  // held as a whole.
  auto spill = [&](size_t at_least) {
    if (o.size() < at_least) return;
    put(o);
    o.clear();
  };
  for (size_t i = 0; i < d.calendar.size(); i += 10) {
    o += "calendar";
    for (size_t j = i; j < d.calendar.size() && j < i + 10; ++j) {
      o += ' ';
      o += std::to_string(d.calendar[j]);
    }
    o += '\n';
  }
  for_each_security(d, [&](const Security& s) {
    o += "security ";
    o += std::to_string(s.permno);
    o += "\nheader";
    stock_header_fields(w, s);
    o += '\n';
    for (const Name& n : s.names) {
      o += "name";
      stock_name_fields(w, n);
      o += '\n';
    }
    for (const Dist& x : s.dists) {
      o += "dist";
      dist_fields(w, x);
      o += '\n';
    }
    for (const Share& x : s.shares) {
      o += "share";
      share_fields(w, x);
      o += '\n';
    }
    for (const Delist& x : s.delists) {
      o += "delist";
      delist_fields(w, x);
      o += '\n';
    }
    for (const Day& x : s.days) {
      o += "day ";
      o += std::to_string(x.date);
      day_fields(w, x);
      o += '\n';
    }
    o += "end\n";
    spill(size_t(1) << 20);
    return 0;
  });
  if (d.has_treasury || !d.issues.empty() || !d.globals.empty()) format_treasury(d, &o);
  // The index set and its series, when the description has them; the
  // fundamentals and merged companies follow either way.
  if (d.has_index_set || !d.indexes.empty()) {
    const IndexLayout& l = d.index_set;
    o += "indexset " + std::to_string(l.setid) + (l.monthly ? " calendar=monthly" : " calendar=daily");
    put_i(&o, "rebals", l.rebals);
    put_i(&o, "lists", l.lists);
    put_i(&o, "series", l.series[0]);
    o += '\n';
    for (const Index& x : d.indexes) {
      o += "index " + std::to_string(x.indno) + "\nheader";
      index_header_fields(w, x.header);
      o += '\n';
      for (const Rebal& r : x.rebals) {
        o += "rebal";
        rebal_fields(w, r);
        o += '\n';
      }
      for (const ListEntry& e : x.lists) {
        o += "list";
        list_fields(w, e);
        o += '\n';
      }
      for (const IndValue& v : x.values) {
        o += "value " + std::to_string(v.date);
        put_i(&o, "series", v.series);
        for (int m = 0; m < kIndSeriesModules; ++m) {
          if (!(v.given & (1u << m))) continue;
          if (m < 2)
            put_i(&o, kIndSeriesNames[m], int(v.v[m]));
          else if (m < 4)
            put_d(&o, kIndSeriesNames[m], v.v[m]);
          else
            put_f(&o, kIndSeriesNames[m], float(v.v[m]));
        }
        o += '\n';
      }
      o += "end\n";
    }
  }
  if (d.has_qtn_set) {
    const QtnLayout& l = d.qtn_set;
    o += "qtnset annual=" + std::to_string(l.first_year) + "," + std::to_string(l.years) + " items=" +
         std::to_string(l.items) + " ftnts=" + std::to_string(l.ftnts) + "\n";
  }
  auto put_list = [&](const char* k, const QtnPeriod& p) {
    if (!p.items.empty()) {
      o += std::string(" ") + k + "=";
      for (size_t i = 0; i < p.items.size(); ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.9g", i > 0 ? "," : "", double(p.items[i]));
        o += b;
      }
    }
    if (!p.ftnts.empty()) {
      o += " ftnts=";
      for (size_t i = 0; i < p.ftnts.size(); ++i) o += (i > 0 ? "," : "") + p.ftnts[i];
    }
  };
  for (const Company& c : d.companies) {
    o += "company " + std::to_string(c.gvkey) + "\nheader";
    company_header_fields(w, c);
    o += '\n';
    for (const QtnName& n : c.names) {
      o += "name";
      company_name_fields(w, n);
      o += '\n';
    }
    for (const QtnLink& k : c.links) {
      o += "link";
      company_link_fields(w, k);
      o += '\n';
    }
    for (const QtnPeriod& p : c.annual) {
      o += "annual " + std::to_string(p.year);
      put_i(&o, "fyr", p.fyr);
      put_list("items", p);
      o += '\n';
    }
    for (const QtnPeriod& p : c.quarterly) {
      o += "quarter " + std::to_string(p.year) + " " + std::to_string(p.qtr);
      put_i(&o, "fyr", p.fyr);
      put_list("items", p);
      o += '\n';
    }
    for (const QtnSegment& g : c.segments) {
      o += std::string("seg kind=") + kQtnSegmentKinds[g.kind];
      segment_fields(w, g);
      o += '\n';
    }
    o += "end\n";
  }
  for (const std::string& code : d.zmb_currencies) o += "currency " + code + "\n";
  for (const auto& [code, text] : d.zmb_refcodes) o += "refcode " + code + " \"" + text + "\"\n";
  for (const auto& [number, text] : d.zmb_refnums) o += "refnum " + std::to_string(number) + " \"" + text + "\"\n";
  for (const ZmbExrate& x : d.zmb_exrates) {
    o += "exrate " + std::to_string(x.date);
    exrate_fields(w, x);
    o += '\n';
  }
  for (const ZmbCompany& c : d.zmb_companies) {
    o += "merged " + std::to_string(c.gvkey) + "\nmaster";
    if (c.index) o += " kind=index";
    merged_master_fields(w, c);
    o += '\n';
    for (const ZmbSecurity& x : c.securities) {
      o += "security";
      merged_security_fields(w, x);
      o += '\n';
    }
    for (const ZmbLink& l : c.links) {
      o += "link";
      merged_link_fields(w, l);
      o += '\n';
    }
    for (const ZmbValue& v : c.items) {
      o += "item " + std::to_string(v.date);
      const bool given = true;
      merged_item_fields(w, v, given);
      o += '\n';
    }
    for (const ZmbModuleValue& v : c.module_values) {
      o += "value";
      const std::string kind = v.integer ? "int" : "";
      const bool given = true;
      merged_value_fields(w, v, kind, given);
      o += '\n';
    }
    for (const ZmbCurrencyCode& x : c.currency_codes) {
      o += x.module.empty() ? "seccurcd " + std::to_string(x.date) : std::string("curcd");
      currency_code_fields(w, x, !x.module.empty());
      o += '\n';
    }
    o += "end\n";
  }
  spill(1);
}

namespace {

void put_trs_value(std::string* o, const TrsValue& v) { put_d(o, ("s" + std::to_string(v.series)).c_str(), v.value); }

// The treasury part of a description, in the form parse reads.
void format_treasury(const Description& d, std::string* out) {
  std::string& o = *out;
  WriteFields w{&o};
  o += "treasury " + std::to_string(kTrsSetid);
  put_i(&o, "payments", d.treasury.payment_capacity);
  o += '\n';
  for (const TrsIssue& x : d.issues) {
    o += "issue " + std::to_string(x.treasno) + "\nmaster";
    issue_master_fields(w, x);
    o += "\nterms";
    issue_terms_fields(w, x);
    o += "\nindexrec";
    issue_index_fields(w, x);
    o += '\n';
    for (const TrsPayment& p : x.payments) {
      o += "payment";
      payment_fields(w, p);
      o += '\n';
    }
    for (const TrsValue& v : x.values) {
      o += std::string("value ") + kTrsGroupNames[v.group] + " " + std::to_string(v.date);
      put_trs_value(&o, v);
      o += '\n';
    }
    o += "end\n";
  }
  for (const TrsValue& v : d.globals) {
    o += std::string("global ") + (v.group == 6 ? "daily " : "monthly ") + std::to_string(v.date);
    put_trs_value(&o, v);
    o += '\n';
  }
}

}  // namespace

}  // namespace kevr_dbb
