// The fake QEL behind the frame tests.
#include "fake_host.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "qel_module.h"

// This test program is the module image: it owns the two anchors.
QEL_SERVICES *qel_svc = nullptr;
QEL_CONTROL *qel_ctl = nullptr;

namespace fake {
namespace {

// Null until the first reset(), so reset() must run before host() or a pool service.
std::unique_ptr<Host> g_host;
QEL_SERVICES g_svc{};
int g_ctx_token;

// Copies the arguments, since the caller's text may be gone when a test looks. The message format
// is not available here, so an INT right before a TEXT is taken as its length: 6 and PERMNO give i
// = 6 and s = "PERMNO".
std::vector<Arg> capture(int n, const QEL_ARG *a) {
  std::vector<Arg> out;
  for (int i = 0; i < n; ++i) {
    Arg x{a[i].kind, 0, 0, {}};
    if (a[i].kind == QEL_ARG_INT) x.i = a[i].i;
    if (a[i].kind == QEL_ARG_DOUBLE) x.d = a[i].d;
    if (a[i].kind == QEL_ARG_TEXT) {
      // "%*s": the preceding INT is the length of a text that need not end in NUL.
      if (i > 0 && a[i - 1].kind == QEL_ARG_INT)
        x.s.assign(a[i].s, static_cast<size_t>(a[i - 1].i));
      else
        x.s = a[i].s;
    }
    out.push_back(x);
  }
  return out;
}

// Formats "%*s", "%s" and "%d"; "%1z" (QEL's message-class directive) prints nothing.
std::string format(const char *f, int n, const QEL_ARG *a) {
  std::string out;
  // Next argument to use. "%*s" takes two, length then text; a directive with no argument left
  // prints nothing.
  int k = 0;
  for (const char *p = f; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    if (p[0] == '1' && p[1] == 'z') {
      ++p;
    } else if (p[0] == '*' && p[1] == 's') {
      ++p;
      if (k + 1 < n) out.append(a[k + 1].s, static_cast<size_t>(a[k].i));
      k += 2;
    } else if (*p == 's') {
      if (k < n) out += a[k].s;
      ++k;
    } else if (*p == 'd') {
      if (k < n) out += std::to_string(a[k].i);
      ++k;
    } else if (*p == '%') {
      out += '%';
    }
  }
  return out;
}

void *s_ympoolc(int, int, int) {
  g_host->pools.push_back(std::make_unique<Pool>());
  return g_host->pools.back().get();
}

// Releases the blocks but keeps the Pool object until the next reset(), so a late s_vmfree on it
// counts as a bad free instead of touching released memory. Clearing live stops ~Pool from freeing
// twice.
int s_ympoold(void *pool) {
  Pool *p = g_host->pool(pool);
  for (auto &[b, sz] : p->live) std::free(b);
  p->live.clear();
  p->deleted = true;
  return 0;
}

void *s_vmalcp(void *pool, int64_t size, int) {
  ++g_host->allocs;
  // Counts down on each request: fail_at = 2 lets one through and fails the next, then rests at 0
  // and allocation works again.
  if (g_host->fail_at > 0 && --g_host->fail_at == 0) return nullptr;
  if (size <= 0) return nullptr;
  void *b = std::calloc(1, static_cast<size_t>(size));
  g_host->pool(pool)->live[b] = size;
  return b;
}

// The block must be in the given pool's live map, so a second free, a wrong pool or a foreign
// pointer returns -1 and counts in bad_frees.
int s_vmfree(void *pool, void *block, int64_t, int) {
  Pool *p = g_host->pool(pool);
  auto it = p->live.find(block);
  if (it == p->live.end()) {
    ++g_host->bad_frees;  // never freed for real: the block is not ours
    return -1;
  }
  std::free(block);
  p->live.erase(it);
  return 0;
}

void *s_xymheap() { return nullptr; }

int s_ypmlog(int set, int number, int n, const QEL_ARG *a) {
  g_host->logs.push_back({set, number, capture(n, a)});
  return 0;
}

// Cuts to size - 1 characters plus NUL and returns the kept length, not the full one: "PERMNO"
// with size 4 gives "PER" and 3. size must be at least 1.
int s_ypsstr(char *buf, int size, const char *f, int n, const QEL_ARG *a) {
  std::string s = format(f, n, a);
  size_t len = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, s.data(), len);
  buf[len] = '\0';
  return static_cast<int>(len);
}

int s_wrmksub(int kind, const char *text, int len, const char *text2, int len2) {
  SubMsg m{kind, std::string(text, static_cast<size_t>(len)), len, {}, len2};
  if (text2 != nullptr) m.text2.assign(text2, static_cast<size_t>(len2));
  g_host->subs.push_back(m);
  return 0;
}

QEL_TOKEN *s_yttkcur(QEL_TOKSTREAM *s) {
  auto *t = reinterpret_cast<Tokens *>(s);
  return t->cur < t->toks.size() ? &t->toks[t->cur] : nullptr;
}

// after must point into toks, as its index comes from pointer subtraction; past the last token the
// answer is null.
QEL_TOKEN *s_yttkpk(QEL_TOKSTREAM *s, QEL_TOKEN *after, int) {
  auto *t = reinterpret_cast<Tokens *>(s);
  size_t i = static_cast<size_t>(after - t->toks.data()) + 1;
  return i < t->toks.size() ? &t->toks[i] : nullptr;
}

// strtod needs a NUL while token text is bounded by len, hence the copy. Text that is no number
// gives a value of 0 and still returns 0.
int s_xtoknum(QEL_TOKEN *t, double *v) {
  *v = std::strtod(std::string(t->text, t->len).c_str(), nullptr);
  return 0;
}

int s_ytokstr(QEL_TOKEN *t, char *buf, int bufsize) {
  int n = std::min<int>(t->len, bufsize - 1);
  std::memcpy(buf, t->text, static_cast<size_t>(n));
  buf[n] = '\0';
  return n;
}

// Each hit makes a new handle that the host keeps until reset(), so the pointer outlives the call.
// The key is the blank-padded 8-byte libref, and rec.ctx is the mapped context, not the one asked
// for.
QEL_LIBHANDLE *s_yylfind(void *ctx, const char *libref8, int) {
  auto it = g_host->libmap.find({ctx, std::string(libref8, 8)});
  if (it == g_host->libmap.end()) return nullptr;
  auto h = std::make_unique<QEL_LIBHANDLE>();
  std::memcpy(h->rec.libref, libref8, 8);
  h->rec.ctx = it->second;
  g_host->handles.push_back(std::move(h));
  return g_host->handles.back().get();
}

int s_wzstlen(const char *t) { return static_cast<int>(std::strlen(t)); }

int s_wzstrip(const char *t, int len) {
  while (len > 0 && t[len - 1] == ' ') --len;
  return len;
}

// The shorter text counts as blank-padded, so "AB" equals "AB" followed by six blanks.
int s_wzstcom(const char *a, int al, const char *b, int bl) {
  int n = std::max(al, bl);
  for (int i = 0; i < n; ++i) {
    char x = i < al ? a[i] : ' ', y = i < bl ? b[i] : ' ';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Cuts or blank-pads to width; a negative len yields all blanks. memmove allows source and field
// to overlap.
void s_vzmp(const void *src, int len, void *field, int width) {
  int n = std::max(0, std::min(len, width));
  std::memmove(field, src, static_cast<size_t>(n));
  std::memset(static_cast<char *>(field) + n, ' ', static_cast<size_t>(width - n));
}

int s_vzatl(int byte, const void *data, int n) {
  auto *p = static_cast<const unsigned char *>(data);
  for (int i = 0; i < n; ++i)
    if (p[i] != static_cast<unsigned char>(byte)) return 0;
  return 1;
}

int s_max(int a, int b) { return a > b ? a : b; }
int s_min(int a, int b) { return a < b ? a : b; }

int s_wztxxlt(int, const char *src, char *dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(src[i])));
  return 0;
}

// Knows one libref and leaves out untouched for others; 16 is the length of the path.
int s_yxrinfo(int, const char *libref8, void *, int, int, QEL_PATHREF *out) {
  if (std::memcmp(libref8, "KNOWN   ", 8) != 0) return 1;
  out->path = "/data/known/root";
  out->len = 16;
  return 0;
}

}  // namespace

Pool::~Pool() {
  for (auto &[b, sz] : live) std::free(b);
}

int64_t Host::live_blocks() const {
  int64_t n = 0;
  for (auto &p : pools) n += static_cast<int64_t>(p->live.size());
  return n;
}

// The old host's logs, pools and handles end here, so references taken from an earlier reset() go
// stale.
Host &reset() {
  if (g_host)
    for (auto &p : g_host->pools) s_ympoold(p.get());
  g_host = std::make_unique<Host>();
  g_svc = QEL_SERVICES{};
  g_svc.size = sizeof g_svc;
  g_svc.version = QEL_SERVICES_VERSION;
  g_svc.ympoolc = s_ympoolc;
  g_svc.ympoold = s_ympoold;
  g_svc.vmalcp_handler = s_vmalcp;
  g_svc.vmfree_handler = s_vmfree;
  g_svc.xymheap = s_xymheap;
  g_svc.ypmlog = s_ypmlog;
  g_svc.ypsstr = s_ypsstr;
  g_svc.wrmksub = s_wrmksub;
  g_svc.yttkcur = s_yttkcur;
  g_svc.yttkpk = s_yttkpk;
  g_svc.xtoknum = s_xtoknum;
  g_svc.ytokstr = s_ytokstr;
  g_svc.yylfind = s_yylfind;
  g_svc.yxrinfo = s_yxrinfo;
  g_svc.wzstlen = s_wzstlen;
  g_svc.wzstcom = s_wzstcom;
  g_svc.wzstrip = s_wzstrip;
  g_svc.vzmp = s_vzmp;
  g_svc.vzatl = s_vzatl;
  g_svc.max = s_max;
  g_svc.min = s_min;
  g_svc.wztxxlt = s_wztxxlt;
  g_host->ctxrec.word[QEL_CTX_HANDLE] = &g_ctx_token;
  g_host->control.ptr[QEL_CTL_CTXREC] = &g_host->ctxrec;
  // control is part of the new Host, so the anchor has to be set again on each reset.
  qel_svc = &g_svc;
  qel_ctl = &g_host->control;
  return *g_host;
}

Host &host() { return *g_host; }

void *new_pool() { return s_ympoolc(0, 0, 0); }
void delete_pool(void *pool) { s_ympoold(pool); }

std::unique_ptr<Tokens> tokens(const std::vector<Tok> &list) {
  auto t = std::make_unique<Tokens>();
  // The texts are all in place before c_str() is taken below; adding one later could move the
  // strings and leave the tokens' text pointers dangling.
  t->texts.reserve(list.size());
  for (auto &s : list) t->texts.push_back(s.text);
  for (size_t i = 0; i < list.size(); ++i) {
    QEL_TOKEN tok{};
    tok.type = static_cast<int16_t>(list[i].type);
    tok.len = static_cast<uint16_t>(t->texts[i].size());
    tok.text = t->texts[i].c_str();
    t->toks.push_back(tok);
  }
  return t;
}

}  // namespace fake
