// Reading and writing the text description of a test database.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "kevr_dbbuild.h"

namespace kevr_dbb {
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
bool to_float(const std::string& s, float* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != 0) return false;
  *v = float(x);
  return true;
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
    if (!to_int(it->second, v)) fail(k);
    kv.erase(it);
    return 1;
  }
  void f(const char* k, float* v) {
    auto it = kv.find(k);
    if (it == kv.end()) return;
    if (!to_float(it->second, v)) fail(k);
    kv.erase(it);
  }
  void s(const char* k, std::string* v, size_t width) {
    auto it = kv.find(k);
    if (it == kv.end()) return;
    if (it->second.size() >= width) fail(k);  // must fit its field with the NUL
    *v = it->second;
    kv.erase(it);
  }
  bool finish(std::string* err) {
    if (ok && !kv.empty()) {
      ok = false;
      bad = "unknown field " + kv.begin()->first;
    }
    if (!ok) *err = bad;
    return ok;
  }

 private:
  void fail(const char* k) {
    if (ok) bad = std::string("bad value of ") + k;
    ok = false;
  }
};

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

int parse(const std::string& text, Description* out, std::string* err) {
  *out = Description{};
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  Security* sec = nullptr;
  std::set<int> permnos;
  auto fail = [&](const std::string& what) {
    *err = "line " + std::to_string(lineno) + ": " + what;
    return -1;
  };
  while (std::getline(in, line)) {
    ++lineno;
    std::vector<std::string> tok;
    if (!tokenize(line, &tok)) return fail("unclosed quote");
    if (tok.empty()) continue;
    const std::string& item = tok[0];
    Fields fl;
    size_t first_kv = 1;
    if (item == "day" || item == "security") first_kv = 2;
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
        if (!to_int(tok[i], &dt) || dt < 19000101 || dt > 99991231) return fail("bad date " + tok[i]);
        if (!out->calendar.empty() && dt <= out->calendar.back()) return fail("calendar dates must ascend");
        out->calendar.push_back(dt);
      }
    } else if (item == "weekdays") {
      int first = 0, n = 0;
      if (tok.size() != 3 || !to_int(tok[1], &first) || !to_int(tok[2], &n) || n < 0 || n > 100000)
        return fail("weekdays FIRSTDATE COUNT");
      for (int dt : weekdays(first, n)) {
        if (!out->calendar.empty() && dt <= out->calendar.back()) return fail("calendar dates must ascend");
        out->calendar.push_back(dt);
      }
    } else if (item == "security") {
      if (sec != nullptr) return fail("security without end");
      int permno = 0;
      if (tok.size() != 2 || !to_int(tok[1], &permno) || permno < 0) return fail("security PERMNO");
      if (!permnos.insert(permno).second) return fail("PERMNO given twice");
      out->securities.emplace_back();
      sec = &out->securities.back();
      sec->permno = permno;
    } else if (item == "end") {
      if (sec == nullptr) return fail("end without security");
      sec = nullptr;
    } else if (sec == nullptr) {
      return fail(item + " outside a security");
    } else if (item == "header") {
      fl.i("permco", &sec->permco);
      fl.i("exchcd", &sec->exchcd);
      fl.i("shrcd", &sec->shrcd);
      fl.i("siccd", &sec->siccd);
      fl.i("begdt", &sec->begdt);
      fl.i("enddt", &sec->enddt);
      fl.i("dlstcd", &sec->dlstcd);
      fl.s("cusip", &sec->cusip, 16);
      fl.s("comnam", &sec->comnam, 36);
      fl.s("ticker", &sec->ticker, 8);
      if (!fl.finish(&why)) return fail(why);
    } else if (item == "name") {
      Name n;
      fl.i("namedt", &n.namedt);
      fl.i("nameenddt", &n.nameenddt);
      fl.i("shrcd", &n.shrcd);
      fl.i("exchcd", &n.exchcd);
      fl.i("siccd", &n.siccd);
      fl.s("ncusip", &n.ncusip, 16);
      fl.s("ticker", &n.ticker, 8);
      fl.s("comnam", &n.comnam, 36);
      fl.s("shrcls", &n.shrcls, 4);
      if (!fl.finish(&why)) return fail(why);
      sec->names.push_back(n);
    } else if (item == "dist") {
      Dist x;
      fl.i("distcd", &x.distcd);
      fl.f("divamt", &x.divamt);
      fl.f("facpr", &x.facpr);
      fl.f("facshr", &x.facshr);
      fl.i("dclrdt", &x.dclrdt);
      fl.i("exdt", &x.exdt);
      fl.i("rcrddt", &x.rcrddt);
      fl.i("paydt", &x.paydt);
      fl.i("acperm", &x.acperm);
      fl.i("accomp", &x.accomp);
      if (!fl.finish(&why)) return fail(why);
      sec->dists.push_back(x);
    } else if (item == "share") {
      Share x;
      fl.i("shrout", &x.shrout);
      fl.i("shrsdt", &x.shrsdt);
      fl.i("shrsenddt", &x.shrsenddt);
      fl.i("shrflg", &x.shrflg);
      if (!fl.finish(&why)) return fail(why);
      sec->shares.push_back(x);
    } else if (item == "delist") {
      Delist x;
      fl.i("dlstdt", &x.dlstdt);
      fl.i("dlstcd", &x.dlstcd);
      fl.i("nwperm", &x.nwperm);
      fl.i("nwcomp", &x.nwcomp);
      fl.i("nextdt", &x.nextdt);
      fl.f("dlamt", &x.dlamt);
      fl.f("dlretx", &x.dlretx);
      fl.f("dlprc", &x.dlprc);
      fl.i("dlpdt", &x.dlpdt);
      fl.f("dlret", &x.dlret);
      if (!fl.finish(&why)) return fail(why);
      sec->delists.push_back(x);
    } else if (item == "day") {
      Day x;
      if (tok.size() < 2 || !to_int(tok[1], &x.date)) return fail("day DATE ...");
      if (!sec->days.empty() && x.date <= sec->days.back().date) return fail("days must ascend");
      fl.f("prc", &x.prc);
      fl.f("ret", &x.ret);
      fl.i("vol", &x.vol);
      fl.f("bidlo", &x.bidlo);
      fl.f("askhi", &x.askhi);
      fl.f("bid", &x.bid);
      fl.f("ask", &x.ask);
      fl.f("retx", &x.retx);
      fl.i("numtrd", &x.numtrd);
      fl.f("altprc", &x.altprc);
      if (!fl.finish(&why)) return fail(why);
      sec->days.push_back(x);
    } else {
      return fail("unknown item " + item);
    }
  }
  if (sec != nullptr) return fail("security without end");
  return 0;
}

namespace {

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
void put_s(std::string* o, const char* k, const std::string& v) {
  *o += ' ';
  *o += k;
  *o += "=\"";
  *o += v;
  *o += '"';
}

}  // namespace

std::string format(const Description& d) {
  std::string o;
  for (size_t i = 0; i < d.calendar.size(); i += 10) {
    o += "calendar";
    for (size_t j = i; j < d.calendar.size() && j < i + 10; ++j) {
      o += ' ';
      o += std::to_string(d.calendar[j]);
    }
    o += '\n';
  }
  for (const Security& s : d.securities) {
    o += "security ";
    o += std::to_string(s.permno);
    o += "\nheader";
    put_i(&o, "permco", s.permco);
    put_i(&o, "exchcd", s.exchcd);
    put_i(&o, "shrcd", s.shrcd);
    put_i(&o, "siccd", s.siccd);
    put_i(&o, "begdt", s.begdt);
    put_i(&o, "enddt", s.enddt);
    put_i(&o, "dlstcd", s.dlstcd);
    put_s(&o, "cusip", s.cusip);
    put_s(&o, "comnam", s.comnam);
    put_s(&o, "ticker", s.ticker);
    o += '\n';
    for (const Name& n : s.names) {
      o += "name";
      put_i(&o, "namedt", n.namedt);
      put_i(&o, "nameenddt", n.nameenddt);
      put_i(&o, "shrcd", n.shrcd);
      put_i(&o, "exchcd", n.exchcd);
      put_i(&o, "siccd", n.siccd);
      put_s(&o, "ncusip", n.ncusip);
      put_s(&o, "ticker", n.ticker);
      put_s(&o, "comnam", n.comnam);
      put_s(&o, "shrcls", n.shrcls);
      o += '\n';
    }
    for (const Dist& x : s.dists) {
      o += "dist";
      put_i(&o, "distcd", x.distcd);
      put_f(&o, "divamt", x.divamt);
      put_f(&o, "facpr", x.facpr);
      put_f(&o, "facshr", x.facshr);
      put_i(&o, "dclrdt", x.dclrdt);
      put_i(&o, "exdt", x.exdt);
      put_i(&o, "rcrddt", x.rcrddt);
      put_i(&o, "paydt", x.paydt);
      put_i(&o, "acperm", x.acperm);
      put_i(&o, "accomp", x.accomp);
      o += '\n';
    }
    for (const Share& x : s.shares) {
      o += "share";
      put_i(&o, "shrout", x.shrout);
      put_i(&o, "shrsdt", x.shrsdt);
      put_i(&o, "shrsenddt", x.shrsenddt);
      put_i(&o, "shrflg", x.shrflg);
      o += '\n';
    }
    for (const Delist& x : s.delists) {
      o += "delist";
      put_i(&o, "dlstdt", x.dlstdt);
      put_i(&o, "dlstcd", x.dlstcd);
      put_i(&o, "nwperm", x.nwperm);
      put_i(&o, "nwcomp", x.nwcomp);
      put_i(&o, "nextdt", x.nextdt);
      put_f(&o, "dlamt", x.dlamt);
      put_f(&o, "dlretx", x.dlretx);
      put_f(&o, "dlprc", x.dlprc);
      put_i(&o, "dlpdt", x.dlpdt);
      put_f(&o, "dlret", x.dlret);
      o += '\n';
    }
    for (const Day& x : s.days) {
      o += "day ";
      o += std::to_string(x.date);
      put_f(&o, "prc", x.prc);
      put_f(&o, "ret", x.ret);
      put_i(&o, "vol", x.vol);
      put_f(&o, "bidlo", x.bidlo);
      put_f(&o, "askhi", x.askhi);
      put_f(&o, "bid", x.bid);
      put_f(&o, "ask", x.ask);
      put_f(&o, "retx", x.retx);
      put_i(&o, "numtrd", x.numtrd);
      put_f(&o, "altprc", x.altprc);
      o += '\n';
    }
    o += "end\n";
  }
  return o;
}

}  // namespace kevr_dbb
