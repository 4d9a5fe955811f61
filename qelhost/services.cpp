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

// Fills the stream in two passes: the first collects types and texts, the second points each token
// at its text. The tokens only borrow the characters in `texts`, so `texts` must outlive the
// stream and stay unchanged while it is read. The options a = 5 become the name "A", "=", "5" and
// the end token.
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
        // A number with a point or an exponent gets type 5, any other type 4: 12 gives 4, while
        // 1.5 and 1E3 give 5.
        t.type = k.text.find_first_of(".eE") == std::string::npos ? 4 : 5;
        break;
      case ProgToken::PUNCT: t.type = k.text == "=" ? QEL_TOK_EQUALS : 2; break;
      default: t.type = 1; break;
    }
    // LIBNAME option names reach the engine in upper case, as QEL gives them.
    std::string text = k.text;
    if (k.kind == ProgToken::NAME)
      for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A token's length is a uint16_t, so a longer text is cut at 65535 characters; otherwise the
    // length would wrap.
    texts.push_back(text.substr(0, 65535));
    s.toks.push_back(t);
  }
  // The end token is added even when there are no options, so a built stream has at least one
  // token.
  texts.push_back(";");
  QEL_TOKEN end{};
  end.type = 0;
  s.toks.push_back(end);
  // Pointers are taken only once `texts` is complete, because a vector that grows moves its
  // strings and c_str() results taken earlier would dangle.
  for (size_t i = 0; i < s.toks.size(); ++i) {
    s.toks[i].text = texts[i].c_str();
    s.toks[i].len = uint16_t(texts[i].size());
  }
}

namespace {

// There may be no current Host, so the routines that use it test for null first and return null, 0
// or -1 instead.
Host* H() { return Host::current(); }

// ---- Pools ----
void* s_ympoolc(int, int, int) { return H() ? H()->pools().create("module pool") : nullptr; }
int s_ympoold(void* pool) { return H() ? H()->pools().destroy(pool) : 0; }
// The flags go to PoolSet untranslated, so both sets of constants must have the same values.
static_assert(PoolSet::kZeroFill == QEL_MEM_ZERO && PoolSet::kKnownFlags == QEL_MEM_KNOWN);
void* s_vmalcp(void* pool, int64_t size, int flags) {
  // A negative size has to be refused before the cast, which would turn it into a huge size_t.
  if (!H() || size < 0) return nullptr;
  return H()->pools().alloc(pool, size_t(size), flags);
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
  // Without a Host the caller still gets an empty, terminated text rather than whatever the buffer
  // held.
  if (!H()) { if (buf && size > 0) buf[0] = 0; return 0; }
  return H()->messages().ypsstr(buf, size, f, n, a);
}
int s_wrmksub(int kind, const char* t, int len, const char* t2, int len2) { return H() ? H()->messages().wrmksub(kind, t, len, t2, len2) : 0; }
int s_ypsout(const char* f, int n, const QEL_ARG* a) { return H() ? H()->messages().ypsout(f, n, a) : 0; }
int s_ypselec(int dest, int which) { return H() ? H()->messages().ypselec(dest, which) : 0; }
int s_ypoflsh(int dest) { return H() ? H()->messages().ypoflsh(dest) : 0; }

// ---- Tokens ----
bool tok_in(QEL_TOKSTREAM* s, QEL_TOKEN* t, size_t& idx) {
  // Accepts a token only if its address lies inside this stream's own array, so the index handed
  // back is in range.
  if (!s || !t || s->toks.empty() || t < s->toks.data() || t >= s->toks.data() + s->toks.size()) return false;
  idx = size_t(t - s->toks.data());
  return true;
}
// `pos` is used as it stands, so code that moves it must keep it below the number of tokens.
QEL_TOKEN* s_yttkcur(QEL_TOKSTREAM* s) { return s && !s->toks.empty() ? &s->toks[s->pos] : nullptr; }
QEL_TOKEN* s_yttkpk(QEL_TOKSTREAM* s, QEL_TOKEN* after, int) {
  size_t i;
  if (!tok_in(s, after, i)) return nullptr;
  // The statement's end token follows itself, so a reader that looks past
  // the end keeps seeing the end.
  return &s->toks[std::min(i + 1, s->toks.size() - 1)];
}
// Gives 0 only when the whole text is a number: "12" yields 12, while "12x" or a token without
// text yields the missing value and -1.
int s_xtoknum(QEL_TOKEN* t, double* v) {
  if (!t || !v) return -1;
  char buf[128];
  // The text is bounded by `len`, so it is copied to a buffer with one byte kept for the NUL that
  // strtod needs.
  size_t n = std::min<size_t>(t->len, sizeof buf - 1);
  if (t->text) std::memcpy(buf, t->text, n);
  buf[t->text ? n : 0] = 0;
  char* end = nullptr;
  double d = std::strtod(buf, &end);
  if (!t->text || end == buf || *end) { *v = qel_missing('.'); return -1; }
  *v = d;
  return 0;
}
// Copies a token's text, cut to fit and always terminated, and returns the length copied. A quoted
// string loses its outer quotes and each doubled quote becomes one: the seven characters 'it''s'
// come out as it's, length 4.
int s_ytokstr(QEL_TOKEN* t, char* buf, int bufsize) {
  if (!t || !buf || bufsize <= 0) return 0;
  std::string v;
  if (t->text) {
    std::string raw(t->text, t->len);
    if (t->type == QEL_TOK_STRING && raw.size() >= 2 && (raw[0] == '\'' || raw[0] == '"') && raw.back() == raw[0]) {
      char q = raw[0];
      for (size_t i = 1; i + 1 < raw.size(); ++i) {
        v += raw[i];
        // The bound keeps the closing quote from being taken as the second half of a pair.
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
  // The path ends at its first NUL or after `pathlen` bytes, whichever comes first.
  return H()->assign_from_module(libref8, engine8, path, int(strnlen(path, size_t(pathlen))));
}
// `out` is written only on success; with -1 it keeps what the caller had in it.
int s_yxrinfo(int, const char* libref8, void* ctx, int, int, QEL_PATHREF* out) {
  if (!H() || !libref8 || !out) return -1;
  QEL_LIBHANDLE* h = H()->find_libhandle(ctx, libref8);
  if (!h) return -1;
  out->path = h->path;
  out->len = h->pathlen;
  return 0;
}

// This routine and s_xfmfent differ only in the row size they pass on, which must match the kind
// of table given.
void* s_xfmuent(int kind, int count, const void* table, void* const* routines) {
  return H() ? H()->keep_descriptor(kind, count, table, routines, int(sizeof(QEL_FUNC_ROW))) : nullptr;
}
void* s_xfmfent(int kind, int count, const void* table, void* const* routines) {
  return H() ? H()->keep_descriptor(kind, count, table, routines, int(sizeof(QEL_FMT_ROW))) : nullptr;
}

// The vector starts zeroed, so an entry that nothing here or in the add_ functions sets stays
// null. A new routine needs its line here or in one of those functions.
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
  add_text_services(s);
  add_date_services(s);
  add_file_services(s);
  add_catalog_services(s);
  add_dataset_services(s);
  s.xfmuent = s_xfmuent;
  s.xfmfent = s_xfmfent;
  return s;
}

// Built during static initialisation, when objects in other source files may not be initialised
// yet. The add_ functions should therefore only store addresses, as add_date_services does with
// its table of missing values.
QEL_SERVICES g_services = make_services();

}  // namespace

// Callers share this one modifiable vector; a change made through the pointer is seen by all of
// them.
QEL_SERVICES* services_vector() { return &g_services; }

}  // namespace qelhost
