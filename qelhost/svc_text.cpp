// QEL's routines for blank-padded texts, numbers in text and names of up to
// four levels. Each takes the length it works on from its arguments, never
// reads past it, stops at a NUL where a text may end early, and writes only
// inside the field it is given.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "listing.h"

namespace qelhost {

namespace {

// The characters of a text of at most `len` bytes up to its first NUL.
size_t text_len(const char* t, int len) { return t && len > 0 ? strnlen(t, size_t(len)) : 0; }

int s_wzstlen(const char* t) { return t ? int(strnlen(t, 1 << 30)) : 0; }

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
  if (have >= size_t(ds)) {
    d[ds - 1] = 0;
    have = size_t(ds) - 1;
  }
  size_t add = std::min(text_len(s, sl), size_t(ds) - 1 - have);
  if (add) std::memmove(d + have, s, add);
  d[have + add] = 0;
  return int(have + add);
}

// Justifies the text of a field: 'l' to the left, 'r' to the right, 'c' in
// the middle; the rest of the field becomes blanks.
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
  for (int i = 0; i < len; ++i)
    if (t[i] == from) t[i] = to;
  return 0;
}

int s_wzstrup(char* t, int len) {
  if (!t) return 0;
  for (int i = 0; i < len; ++i) t[i] = char(std::toupper(static_cast<unsigned char>(t[i])));
  return 0;
}

bool holds_one_of(const char* t, size_t n, const char* set) {
  for (size_t i = 0; i < n; ++i)
    if (t[i] != ' ' && std::strchr(set, t[i])) return true;
  return false;
}

int s_wzstopt(const char* t, int len, const char* set, const char* dflt) {
  if (!set || !*set) return 0;
  size_t n = text_len(t, len);
  bool empty = true;
  for (size_t i = 0; i < n; ++i)
    if (t[i] != ' ') empty = false;
  if (empty) return dflt && holds_one_of(dflt, std::strlen(dflt), set) ? 1 : 0;
  return holds_one_of(t, n, set) ? 1 : 0;
}

int s_wzcichr(const char* a, const char* b, int len) {
  if (!a || !b) return a == b ? 0 : 1;
  for (int i = 0; i < len; ++i) {
    int ca = std::toupper(static_cast<unsigned char>(a[i])), cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

int s_wzrlchr(const char* t, int len, int mode, double* dv, int32_t* iv, int) {
  if (dv) *dv = qel_missing('.');
  if (iv) *iv = 0;
  size_t n = text_len(t, len);
  size_t b = 0;
  while (b < n && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
  while (n > b && std::isspace(static_cast<unsigned char>(t[n - 1]))) --n;
  // No number needs more characters than this; longer texts are no number.
  if (n == b || n - b > 64) return QEL_RC_NONUMBER;
  std::string s(t + b, n - b);
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  // Only plain decimal numbers: no hexadecimal, no "inf" or "nan" texts.
  bool plain = s.find_first_not_of("0123456789+-.eE") == std::string::npos;
  if (!plain || end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(d)) return QEL_RC_NONUMBER;
  if (mode == 1 && (d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)) return QEL_RC_NONUMBER;
  if (dv) *dv = d;
  if (iv) *iv = d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : 0;
  return 0;
}

int s_wzclchr(int32_t value, char* f, int w) {
  if (!f || w <= 0) return QEL_RC_BADARG;
  std::string s = std::to_string(value);
  if (int(s.size()) > w) {
    std::memset(f, '*', size_t(w));
    return QEL_RC_NOFIT;
  }
  std::memset(f, ' ', size_t(w));
  std::memcpy(f + (size_t(w) - s.size()), s.data(), s.size());
  return 0;
}

void s_vzmp(const void* src, int len, void* field, int width) {
  s_wzstmov(static_cast<const char*>(src), len, static_cast<char*>(field), width);
}

int s_vzatl(int byte, const void* data, int n) {
  if (!data || n <= 0) return 1;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int i = 0; i < n; ++i)
    if (p[i] != static_cast<unsigned char>(byte)) return 0;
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
  if (!parts || !np) return QEL_RC_BADARG;
  *np = 0;
  for (int i = 0; i < 4; ++i) std::memset(parts[i], ' ', 32);
  size_t n = text_len(t, len);
  int count = 0;
  size_t b = 0;
  for (;;) {
    size_t e = b;
    while (e < n && t[e] != '.') ++e;
    size_t pb = b, pe = e;
    while (pb < pe && t[pb] == ' ') ++pb;
    while (pe > pb && t[pe - 1] == ' ') --pe;
    if (pe == pb || pe - pb > 32 || count == 4) return QEL_RC_BADNAME;
    std::memcpy(parts[count++], t + pb, pe - pb);
    if (e >= n) break;
    b = e + 1;
  }
  *np = count;
  return 0;
}

}  // namespace

void add_text_services(QEL_SERVICES& s) {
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
}

}  // namespace qelhost
