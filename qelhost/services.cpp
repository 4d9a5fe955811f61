// The service vector the stand-in hands to every module. Each routine checks
// its arguments, never writes past the sizes it is given, and forwards what
// needs the stand-in's state to the current Host.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host.h"
#include "listing.h"
#include "internal.h"
#include "qel_services.h"

namespace qelhost {

void build_tokstream(QEL_TOKSTREAM& s, const std::vector<ProgToken>& options, std::vector<std::string>& texts) {
  texts.clear();
  texts.reserve(options.size() + 1);
  s.toks.clear();
  s.pos = 0;
  for (const ProgToken& k : options) {
    QEL_TOKEN t{};
    switch (k.kind) {
      case ProgToken::STRING: t.type = QEL_TOK_STRING; break;
      case ProgToken::NUMBER:
        t.type = k.text.find_first_of(".eE") == std::string::npos ? 4 : 5;
        break;
      case ProgToken::PUNCT: t.type = k.text == "=" ? QEL_TOK_EQUALS : 2; break;
      default: t.type = 1; break;
    }
    // LIBNAME option names reach the engine in upper case, as QEL gives them.
    std::string text = k.text;
    if (k.kind == ProgToken::NAME)
      for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    texts.push_back(text.substr(0, 65535));
    s.toks.push_back(t);
  }
  texts.push_back(";");
  QEL_TOKEN end{};
  end.type = 0;
  s.toks.push_back(end);
  for (size_t i = 0; i < s.toks.size(); ++i) {
    s.toks[i].text = texts[i].c_str();
    s.toks[i].len = uint16_t(texts[i].size());
  }
}

namespace {

Host* H() { return Host::current(); }

// ---- Pools ----
void* s_ympoolc(int, int, int) { return H() ? H()->pools().create("module pool") : nullptr; }
int s_ympoold(void* pool) { return H() ? H()->pools().destroy(pool) : 0; }
void* s_vmalcp(void* pool, int64_t size, int) {
  if (!H() || size < 0) return nullptr;
  return H()->pools().alloc(pool, size_t(size));
}
int s_vmfree(void* pool, void* block, int64_t size, int) {
  return H() ? H()->pools().free(pool, block, size > 0 ? size_t(size) : 0) : 0;
}
void* s_xymheap() { return H() ? H()->pools().heap() : nullptr; }

// ---- Messages ----
int s_ypmlog(int set, int number, int nargs, const QEL_ARG* args) { return H() ? H()->messages().ypmlog(set, number, nargs, args) : 0; }
int s_xpslog(const char* f, int n, const QEL_ARG* a) { return H() ? H()->messages().xpslog(f, n, a) : 0; }
int s_xprrlog(int kind, int32_t code) { return H() ? H()->messages().xprrlog(kind, code) : 0; }
int s_ypsstr(char* buf, int size, const char* f, int n, const QEL_ARG* a) {
  if (!H()) { if (buf && size > 0) buf[0] = 0; return 0; }
  return H()->messages().ypsstr(buf, size, f, n, a);
}
int s_wrmksub(int kind, const char* t, int len, const char* t2, int len2) { return H() ? H()->messages().wrmksub(kind, t, len, t2, len2) : 0; }
int s_ypsout(const char* f, int n, const QEL_ARG* a) { return H() ? H()->messages().ypsout(f, n, a) : 0; }
int s_ypselec(int, int) { return 0; }
int s_ypoflsh(int) { return 0; }

// ---- Tokens ----
bool tok_in(QEL_TOKSTREAM* s, QEL_TOKEN* t, size_t& idx) {
  if (!s || !t || s->toks.empty() || t < s->toks.data() || t >= s->toks.data() + s->toks.size()) return false;
  idx = size_t(t - s->toks.data());
  return true;
}
QEL_TOKEN* s_yttkcur(QEL_TOKSTREAM* s) { return s && !s->toks.empty() ? &s->toks[s->pos] : nullptr; }
QEL_TOKEN* s_yttkpk(QEL_TOKSTREAM* s, QEL_TOKEN* after, int) {
  size_t i;
  if (!tok_in(s, after, i)) return nullptr;
  // The statement's end token follows itself, so a reader that looks past
  // the end keeps seeing the end.
  return &s->toks[std::min(i + 1, s->toks.size() - 1)];
}
int s_xtoknum(QEL_TOKEN* t, double* v) {
  if (!t || !v) return -1;
  char buf[128];
  size_t n = std::min<size_t>(t->len, sizeof buf - 1);
  if (t->text) std::memcpy(buf, t->text, n);
  buf[t->text ? n : 0] = 0;
  char* end = nullptr;
  double d = std::strtod(buf, &end);
  if (!t->text || end == buf || *end) { *v = qel_missing('.'); return -1; }
  *v = d;
  return 0;
}
int s_ytokstr(QEL_TOKEN* t, char* buf, int bufsize) {
  if (!t || !buf || bufsize <= 0) return 0;
  std::string v;
  if (t->text) {
    std::string raw(t->text, t->len);
    if (t->type == QEL_TOK_STRING && raw.size() >= 2 && (raw[0] == '\'' || raw[0] == '"') && raw.back() == raw[0]) {
      char q = raw[0];
      for (size_t i = 1; i + 1 < raw.size(); ++i) {
        v += raw[i];
        if (raw[i] == q && i + 2 < raw.size() && raw[i + 1] == q) ++i;
      }
    } else {
      v = raw;
    }
  }
  size_t n = std::min(v.size(), size_t(bufsize) - 1);
  std::memcpy(buf, v.data(), n);
  buf[n] = 0;
  return int(n);
}

// ---- Libraries ----
QEL_LIBHANDLE* s_yylfind(void* ctx, const char* libref8, int) { return H() && libref8 ? H()->find_libhandle(ctx, libref8) : nullptr; }
QEL_LIBHANDLE* s_yyhlfnd(const char* engine8, void*) { return H() && engine8 ? H()->find_by_engine(engine8) : nullptr; }
int s_yhlasn2(void*, const char* libref8, const char* engine8, const char* path, int pathlen, int) {
  if (!H() || !libref8 || !engine8 || !path || pathlen < 0) return -1;
  return H()->assign_from_module(libref8, engine8, path, pathlen);
}
int s_yxrinfo(int, const char* libref8, void* ctx, int, int, QEL_PATHREF* out) {
  if (!H() || !libref8 || !out) return -1;
  QEL_LIBHANDLE* h = H()->find_libhandle(ctx, libref8);
  if (!h) return -1;
  out->path = h->path;
  out->len = h->pathlen;
  return 0;
}

// ---- Blank-padded texts ----
int s_wzstlen(const char* t) { return t ? int(std::strlen(t)) : 0; }
int s_wzstmov(const char* s, int sl, char* d, int dl) {
  if (!d || dl <= 0) return 0;
  int n = s && sl > 0 ? std::min(sl, dl) : 0;
  if (n) std::memmove(d, s, size_t(n));
  if (n < dl) std::memset(d + n, ' ', size_t(dl - n));
  return dl;
}
int s_wzstrip(const char* t, int len) {
  if (!t || len <= 0) return 0;
  while (len > 0 && t[len - 1] == ' ') --len;
  return len;
}
int s_wzstcom(const char* a, int al, const char* b, int bl) {
  al = a ? std::max(al, 0) : 0;
  bl = b ? std::max(bl, 0) : 0;
  int n = std::max(al, bl);
  for (int i = 0; i < n; ++i) {
    unsigned char ca = i < al ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char cb = i < bl ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}
int s_wzstcat(char* d, int ds, const char* s, int sl) {
  if (!d || ds <= 0) return 0;
  size_t have = strnlen(d, size_t(ds));
  if (have >= size_t(ds)) { d[ds - 1] = 0; have = size_t(ds) - 1; }
  size_t add = s && sl > 0 ? std::min(size_t(sl), size_t(ds) - 1 - have) : 0;
  if (add) std::memcpy(d + have, s, add);
  d[have + add] = 0;
  return int(have + add);
}
int s_wzstjls(char* f, int w, int just, int, int) {
  if (!f || w <= 0) return 0;
  std::string s(f, size_t(w));
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return 0;
  size_t e = s.find_last_not_of(' ');
  std::string core = s.substr(b, e - b + 1);
  size_t room = size_t(w) - core.size();
  size_t left = just == 'r' || just == 'R' ? room : (just == 'c' || just == 'C' ? room / 2 : 0);
  std::memset(f, ' ', size_t(w));
  std::memcpy(f + left, core.data(), core.size());
  return 0;
}
int s_wzstrns(char* t, int len, char from, char to) {
  if (!t) return 0;
  for (int i = 0; i < len; ++i) if (t[i] == from) t[i] = to;
  return 0;
}
int s_wzstrup(char* t, int len) {
  if (!t) return 0;
  for (int i = 0; i < len; ++i) t[i] = char(std::toupper(static_cast<unsigned char>(t[i])));
  return 0;
}
int s_wzstopt(const char* t, int len, const char* set, const char*) {
  if (!t || !set) return 0;
  for (int i = 0; i < len; ++i) if (t[i] && std::strchr(set, t[i])) return 1;
  return 0;
}
int s_wzcichr(const char* a, const char* b, int len) {
  if (!a || !b) return a == b ? 0 : 1;
  for (int i = 0; i < len; ++i) {
    int ca = std::toupper(static_cast<unsigned char>(a[i])), cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}
int s_wzrlchr(const char* t, int len, int, double* dv, int32_t* iv, int) {
  if (!t || len < 0) return -1;
  char buf[128];
  size_t n = std::min<size_t>(size_t(len), sizeof buf - 1);
  std::memcpy(buf, t, n);
  buf[n] = 0;
  char* end = nullptr;
  double d = std::strtod(buf, &end);
  while (end && *end == ' ') ++end;
  if (end == buf || (end && *end)) return -1;
  if (dv) *dv = d;
  if (iv) *iv = d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : 0;
  return 0;
}
int s_wzclchr(int32_t value, char* f, int w) {
  if (!f || w <= 0) return -1;
  std::string s = std::to_string(value);
  if (int(s.size()) > w) { std::memset(f, '*', size_t(w)); return -1; }
  std::memset(f, ' ', size_t(w));
  std::memcpy(f + (size_t(w) - s.size()), s.data(), s.size());
  return 0;
}
void s_vzmp(const void* src, int len, void* field, int width) { s_wzstmov(static_cast<const char*>(src), len, static_cast<char*>(field), width); }
int s_vzatl(int byte, const void* data, int n) {
  if (!data || n <= 0) return 1;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int i = 0; i < n; ++i) if (p[i] != static_cast<unsigned char>(byte)) return 0;
  return 1;
}
int s_max(int a, int b) { return a > b ? a : b; }
int s_min(int a, int b) { return a < b ? a : b; }
// The stand-in's translation tables: mode 2 (names) makes letters upper
// case; every other mode copies. Source and destination may be the same.
int s_wztxxlt(int mode, const char* src, char* dst, int len) {
  if (!src || !dst || len <= 0) return 0;
  std::memmove(dst, src, size_t(len));
  if (mode == 2)
    for (int i = 0; i < len; ++i) dst[i] = char(std::toupper(static_cast<unsigned char>(dst[i])));
  return 0;
}
int s_znamdiv(const char* t, int len, char parts[4][32], int* np) {
  if (!t || !parts || !np || len < 0) return -1;
  int n = 0;
  std::string cur;
  auto flush = [&]() {
    if (n < 4) {
      std::memset(parts[n], ' ', 32);
      std::memcpy(parts[n], cur.data(), std::min<size_t>(cur.size(), 32));
    }
    ++n;
    cur.clear();
  };
  for (int i = 0; i < len && t[i]; ++i) {
    if (t[i] == '.') flush();
    else cur += t[i];
  }
  flush();
  *np = std::min(n, 4);
  return n > 4 ? -1 : 0;
}

// ---- Dates and missing values ----
// Day numbers are Julian day numbers; a QEL date counts days from 1 January
// 1960, a QEL datetime seconds from its midnight.
constexpr double kJdn1960 = 2436935;
long long jdn(long long y, long long m, long long d) {
  long long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
double s_zjulymd(double y, double m, double d) {
  if (std::isnan(y) || std::isnan(m) || std::isnan(d) || m < 1 || m > 12 || d < 1 || d > 31 || y < -4000 || y > 20000)
    return qel_missing('.');
  long long yy = (long long)y, mm = (long long)m, dd = (long long)d;
  long long j = jdn(yy, mm, dd);
  // Reject days past the month's end (31 April and the like).
  long long next = mm == 12 ? jdn(yy + 1, 1, 1) : jdn(yy, mm + 1, 1);
  if (j >= next) return qel_missing('.');
  return double(j);
}
double s_zdatjul(double dn) { return std::isnan(dn) ? dn : dn - kJdn1960; }
double s_zjuldat(double qd) { return std::isnan(qd) ? qd : qd + kJdn1960; }
int s_zymdjul(double* y, double* m, double* d, double dn) {
  if (!y || !m || !d) return -1;
  if (std::isnan(dn)) { *y = *m = *d = qel_missing('.'); return -1; }
  long long J = (long long)std::floor(dn);
  long long f = J + 1401 + (((4 * J + 274277) / 146097) * 3) / 4 - 38;
  long long e = 4 * f + 3, g = (e % 1461) / 4, h = 5 * g + 2;
  long long D = (h % 153) / 5 + 1, M = (h / 153 + 2) % 12 + 1, Y = e / 1461 - 4716 + (12 + 2 - M) / 12;
  *y = double(Y); *m = double(M); *d = double(D);
  return 0;
}
double s_zdattim() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  double days = s_zjulymd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) - kJdn1960;
  return days * 86400.0 + lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec;
}
int s_wzmis(double v) { return std::isnan(v) ? 1 : 0; }

double g_missing[QEL_MISSING_COUNT];
bool fill_missing() {
  g_missing[0] = qel_missing('.');
  for (int i = 0; i < 26; ++i) g_missing[1 + i] = qel_missing(char('A' + i));
  g_missing[27] = qel_missing('_');
  return true;
}
const bool g_missing_ready = fill_missing();

int s_xoptigt(const char* name, int32_t* value) {
  if (!H() || !name || !value) return -1;
  return H()->option(name, *value) ? 0 : -1;
}

// ---- Services the stand-in does not serve yet: they fail cleanly ----
int s_xxrasgn(void*, char*, const char*, const char*, int) { return -1; }
int s_yxropen(const char*, int, int, QEL_FILEREF** f) { if (f) *f = nullptr; return -1; }
int s_yxrread(QEL_FILEREF*, char* buf, int bufsize, int* len) { if (buf && bufsize > 0) buf[0] = 0; if (len) *len = 0; return -1; }
int s_yxclose(QEL_FILEREF*) { return 0; }
int s_xlopen(const char*, const char*, int, QEL_CATALOG** c) { if (c) *c = nullptr; return -1; }
int s_xlmopen(QEL_CATALOG*, const char*, const char*, int, QEL_CATMEMB** m) { if (m) *m = nullptr; return -1; }
int s_xlmread(QEL_CATMEMB*, void*, int, int* len) { if (len) *len = 0; return -1; }
int s_xlmwrit(QEL_CATMEMB*, const void*, int) { return -1; }
int s_xlmclos(QEL_CATMEMB*) { return 0; }
int s_xlclose(QEL_CATALOG*) { return 0; }
int s_xoopen(const char*, const char*, int, QEL_DATASET** d) { if (d) *d = nullptr; return -1; }
int s_xoinfo(QEL_DATASET*, int, void*) { return -1; }
int s_xvgeti(QEL_DATASET*, QEL_VARINFO** vi) { if (vi) *vi = nullptr; return -1; }
int s_xvfind(QEL_VARINFO*, const char*, int, int* vn) { if (vn) *vn = -1; return -1; }
int s_xvgetd(QEL_VARINFO*, int, QEL_VARREC** r) { if (r) *r = nullptr; return -1; }
int s_xvsele(QEL_VARINFO*, int) { return -1; }
int s_xvgete(QEL_VARINFO*) { return -1; }
int s_xoget(QEL_DATASET*, void** obs) { if (obs) *obs = nullptr; return QEL_RC_END; }
int s_xyvget(QEL_VARINFO*, int, const void*, void*) { return -1; }
int s_xvgett(QEL_VARINFO*) { return -1; }
int s_xoclose(QEL_DATASET*) { return 0; }

void* s_xfmuent(int kind, int count, const void* table, void* const* routines) {
  return H() ? H()->keep_descriptor(kind, count, table, routines) : nullptr;
}

QEL_SERVICES make_services() {
  QEL_SERVICES s{};
  s.size = sizeof(QEL_SERVICES);
  s.version = QEL_SERVICES_VERSION;
  s.ympoolc = s_ympoolc;
  s.ympoold = s_ympoold;
  s.vmalcp_handler = s_vmalcp;
  s.vmfree_handler = s_vmfree;
  s.xymheap = s_xymheap;
  s.ypmlog = s_ypmlog;
  s.xpslog = s_xpslog;
  s.xprrlog = s_xprrlog;
  s.ypsstr = s_ypsstr;
  s.wrmksub = s_wrmksub;
  s.ypsout = s_ypsout;
  s.ypselec = s_ypselec;
  s.ypoflsh = s_ypoflsh;
  s.yttkcur = s_yttkcur;
  s.yttkpk = s_yttkpk;
  s.xtoknum = s_xtoknum;
  s.ytokstr = s_ytokstr;
  s.yylfind = s_yylfind;
  s.yyhlfnd = s_yyhlfnd;
  s.yhlasn2 = s_yhlasn2;
  s.yxrinfo = s_yxrinfo;
  s.wzstlen = s_wzstlen;
  s.wzstmov = s_wzstmov;
  s.wzstcom = s_wzstcom;
  s.wzstrip = s_wzstrip;
  s.wzstcat = s_wzstcat;
  s.wzstjls = s_wzstjls;
  s.wzstrns = s_wzstrns;
  s.wzstrup = s_wzstrup;
  s.wzstopt = s_wzstopt;
  s.wzbcup = s_wzstrup;
  s.wzcichr = s_wzcichr;
  s.wzrlchr = s_wzrlchr;
  s.wzclchr = s_wzclchr;
  s.vzmp = s_vzmp;
  s.vzatl = s_vzatl;
  s.max = s_max;
  s.min = s_min;
  s.wztxxlt = s_wztxxlt;
  s.znamdiv = s_znamdiv;
  s.zdattim = s_zdattim;
  s.zjulymd = s_zjulymd;
  s.zdatjul = s_zdatjul;
  s.zjuldat = s_zjuldat;
  s.zymdjul = s_zymdjul;
  s.wzmis = s_wzmis;
  s.missing = g_missing;
  s.xoptigt = s_xoptigt;
  s.xxrasgn = s_xxrasgn;
  s.yxropen = s_yxropen;
  s.yxrread = s_yxrread;
  s.yxclose = s_yxclose;
  s.xlopen = s_xlopen;
  s.xlmopen = s_xlmopen;
  s.xlmread = s_xlmread;
  s.xlmwrit = s_xlmwrit;
  s.xlmclos = s_xlmclos;
  s.xlclose = s_xlclose;
  s.xoopen = s_xoopen;
  s.xoinfo = s_xoinfo;
  s.xvgeti = s_xvgeti;
  s.xvfind = s_xvfind;
  s.xvgetd = s_xvgetd;
  s.xvsele = s_xvsele;
  s.xvgete = s_xvgete;
  s.xoget = s_xoget;
  s.xyvget = s_xyvget;
  s.xvgett = s_xvgett;
  s.xoclose = s_xoclose;
  s.xfmuent = s_xfmuent;
  s.xfmfent = s_xfmuent;
  return s;
}

QEL_SERVICES g_services = make_services();

}  // namespace

QEL_SERVICES* services_vector() { return &g_services; }

}  // namespace qelhost
