// INSET='dataset[,keyvar[,keytype[,begvar[,endvar[,datetypevar]]]]]': keys,
// and each key's own date range, from the rows of a QEL data set. A key
// variable the data set lacks, a key type the engine does not know and a row
// whose key the engine cannot read each end the assign with an ERROR.
#include <cstdio>
#include <cstring>

#include "engkevr_inset.h"
#include "engkevr_keyvalue.h"
#include "engkevr_text.h"

using namespace engkevr;

namespace {

constexpr int kFail = ENG_RC_FAIL;
constexpr int kPart = 29;         // longest part of the value
// Keys held as texts are read as 64 characters: room to tell a text that is
// too long for a key and to show it.
constexpr int kKeyText = 64;
constexpr int kTypeText = 16;     // the date-type variable as 16 characters

// Key kind of an INSET key type, compared without regard to case; 0 unknown.
int inset_kind(const char *type) {
  static const struct {
    const char *name;
    int kind;
  } kinds[] = {{"CUSIP", KEVR_KEY_CUSIP},   {"SICCD", KEVR_KEY_SICCD},   {"INDNO", KEVR_KEY_INDNO},
               {"GVKEY", KEVR_KEY_GVKEY},   {"PERMNO", KEVR_KEY_PERMNO}, {"PERMCO", KEVR_KEY_PERMCO},
               {"HCUSIP", KEVR_KEY_HCUSIP}, {"TICKER", KEVR_KEY_TICKER}};
  const size_t n = std::strlen(type);
  if (n != 5 && n != 6) return 0;
  for (const auto &k : kinds)
    if (std::strlen(k.name) == n && wzcichr(type, k.name, static_cast<int>(n)) == 0) return k.kind;
  return 0;
}

// Finds a variable by name (cut to 8 characters, trailing blanks removed);
// -1 after QEL's text for the failed lookup.
int find_var(QEL_VARINFO *vi, const char *name) {
  char n[9];
  copy_cut(n, name, 8);
  rtrim(n);
  int varnum = -1;
  const int rc = xvfind(vi, n, static_cast<int>(std::strlen(n)), &varnum);
  if (rc != 0) {
    xprrlog(0, rc);
    return -1;
  }
  return varnum;
}

// A bound text field as a NUL-terminated text, left-justified, without
// trailing blanks (out has room for n characters and a NUL).
void field_text(char *out, const char *field, size_t width, size_t n) {
  size_t b = 0;
  while (b < width && field[b] == ' ') ++b;
  size_t k = 0;
  while (b + k < width && field[b + k] != '\0' && k < n) {
    out[k] = field[b + k];
    ++k;
  }
  out[k] = '\0';
  rtrim(out);
}

int fetch(QEL_VARINFO *vi, int varnum, const void *obs, void *value) {
  if (vi->fetch != nullptr) return vi->fetch(vi, varnum, obs, value);
  return xyvget(vi, varnum, obs, value);
}

bool date_value(double v, int32_t *out) {
  if (wzmis(v) != 0 || !(v >= 0.0 && v <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void engkevr_inset_close(ENGKEVR_LIBSTATE *state, ENGKEVR_INSET *in) {
  if (in->vi != nullptr) xvgett(in->vi);
  in->vi = nullptr;
  if (state->insetds != nullptr) xoclose(state->insetds);
  state->insetds = nullptr;
  in->nobs = 0;
}

int engkevr_inset_open(ENGKEVR_LIBSTATE *state, const char *value, ENGKEVR_INSET *in) {
  char text[256];
  copy_cut(text, value, sizeof text - 1);
  char *parts[6] = {};
  const int n = split(text, ",", parts, 6);
  if (n < 1) return kFail;
  char ds[kPart + 1], keyvar[kPart + 1], keytype[kPart + 1], begvar[kPart + 1] = "", endvar[kPart + 1] = "",
      typevar[kPart + 1] = "";
  copy_cut(ds, parts[0], kPart);
  copy_cut(keyvar, n > 1 ? parts[1] : "PERMNO", kPart);
  copy_cut(keytype, n > 2 ? parts[2] : "PERMNO", kPart);
  if (n > 3) copy_cut(begvar, parts[3], kPart);
  if (n > 4) copy_cut(endvar, parts[4], kPart);
  if (n > 5) copy_cut(typevar, parts[5], kPart);

  // library.member, or a member of WORK.
  const char *lib = "WORK";
  char *member = ds;
  if (char *dot = std::strchr(ds, '.')) {
    *dot = '\0';
    lib = ds;
    member = dot + 1;
  }
  std::snprintf(in->dsname, sizeof in->dsname, "%.8s.%.32s", lib, member);
  upper(in->dsname);
  QEL_DSREQ req{};
  pad(req.libref, sizeof req.libref, lib);
  pad(req.member, sizeof req.member, member);
  req.memlen = static_cast<int16_t>(strnlen(member, sizeof req.member));
  req.flags = QEL_DS_INPUT;
  req.control = -1;
  req.level = 1;
  // A name longer than its field would open another library or member.
  int rc = std::strlen(lib) > sizeof req.libref ? QEL_RC_NODATALIB
           : std::strlen(member) > sizeof req.member ? QEL_RC_NODATASET
                                                    : xoopen(&req, &state->insetds);
  if (rc != 0) {
    state->insetds = nullptr;
    char libname[9], memname[33];
    copy_cut(libname, lib, 8);
    copy_cut(memname, member, 32);
    if (rc == QEL_RC_NODATALIB) {
      xprrlog(0, rc);
      ypmlog(705, 28, libname);
    } else if (rc == QEL_RC_NODATASET || rc == static_cast<int>(0x80003809)) {
      ypmlog(705, 30, memname, libname);
    } else if (rc == QEL_RC_OPENREFUSED) {
      ypmlog(705, 31, memname, libname);
    } else {
      ypmlog(705, 32, rc);
    }
    return kFail;
  }

  int64_t nobs = 0, nvars = 0;
  xoinfo(state->insetds, QEL_DSINFO_NOBS, &nobs);
  xoinfo(state->insetds, QEL_DSINFO_NVARS, &nvars);
  rc = xvgeti(state->insetds, &in->vi);
  if (rc != 0 || in->vi == nullptr) {
    xprrlog(0, rc);
    ypmlog(705, 34, rc);
    in->vi = nullptr;
    engkevr_inset_close(state, in);
    return kFail;
  }

  // Keys were asked for: a key variable or key type that gives none ends the assign.
  in->keyvar = find_var(in->vi, keyvar);
  if (in->keyvar < 0) {
    engkevr_inset_close(state, in);
    return kFail;
  }
  in->kind = inset_kind(keytype);
  if (in->kind == 0) {
    ypmlog(705, 36, keytype);
    engkevr_inset_close(state, in);
    return kFail;
  }
  // A number key in a text variable is read as the text, so that a text
  // that is no number can be shown as it stands.
  const bool textvar = in->keyvar < in->vi->nvars && in->vi->vars != nullptr && in->vi->vars[in->keyvar].type == 2;
  in->keyastext = text_kind(in->kind) || textvar;
  rc = in->keyastext ? xvgetd(in->vi, in->keyvar, QEL_BIND_CHAR, kKeyText) : xvgetd(in->vi, in->keyvar, QEL_BIND_NUM, 8);
  if (rc != 0) {
    xprrlog(0, rc);
    engkevr_inset_close(state, in);
    return kFail;
  }
  // Date variables the data set lacks stay unbound: their values count as missing.
  auto bind = [&](const char *name, int type, int len) {
    if (name[0] == '\0') return -1;
    int v = find_var(in->vi, name);
    if (v >= 0 && xvgetd(in->vi, v, type, len) != 0) v = -1;
    return v;
  };
  in->begvar = bind(begvar, QEL_BIND_NUM, 8);
  in->endvar = bind(endvar, QEL_BIND_NUM, 8);
  in->typevar = bind(typevar, QEL_BIND_CHAR, kTypeText);
  for (int v : {in->keyvar, in->begvar, in->endvar, in->typevar})
    if (v >= 0) xvsele(in->vi, v);
  xvgete(in->vi);
  in->nobs = nobs > 0 ? nobs : 0;
  return 0;
}

int engkevr_inset_rows(ENGKEVR_LIBSTATE *state, ENGKEVR_INSET *in, int linkflag, int *filled, bool *permkey) {
  if (in->nobs == 0 || in->kind == 0) {
    engkevr_inset_close(state, in);
    return 0;
  }
  // Every row has the same key kind: the rule is asked once.
  if (checkError(in->kind, linkflag, state) < 0) {
    engkevr_inset_close(state, in);
    return kFail;
  }
  if (in->kind == KEVR_KEY_PERMNO || in->kind == KEVR_KEY_PERMCO) *permkey = true;
  for (int64_t r = 0; r < in->nobs; ++r) {
    void *obs = nullptr;
    if (xoget(state->insetds, &obs) != 0) break;
    double key = 0.0, beg = -1.0, end = -1.0;
    char keytext[kKeyText] = {}, typetext[kTypeText] = {};
    if (in->keyastext) fetch(in->vi, in->keyvar, obs, keytext);
    else fetch(in->vi, in->keyvar, obs, &key);
    if (in->begvar >= 0) fetch(in->vi, in->begvar, obs, &beg);
    if (in->endvar >= 0) fetch(in->vi, in->endvar, obs, &end);
    if (in->typevar >= 0) fetch(in->vi, in->typevar, obs, typetext);

    // The key as the row gives it, for the message when it is none.
    char text[kKeyText + 1];
    int32_t numkey = 0;
    bool usable;
    if (text_kind(in->kind)) {
      field_text(text, keytext, sizeof keytext, kKeyText);
      upper(text);
      usable = std::strlen(text) <= kKeyTextMax;
    } else if (in->keyastext) {
      field_text(text, keytext, sizeof keytext, kKeyText);
      usable = numeric_key_text(text, &numkey);
    } else {
      number_text(key, text, sizeof text);
      usable = numeric_key(key);
      if (usable) numkey = static_cast<int32_t>(key);
    }
    if (!usable) {
      char rule[96];
      key_rule(in->kind, text_kind(in->kind), rule, sizeof rule);
      ypmlog(705, 244, static_cast<int>(r + 1), getKeyName(in->kind, 0), text, rule);
      engkevr_inset_close(state, in);
      return kFail;
    }

    ENG_KEYENT *e = &state->keylist[(*filled)++];
    std::memset(e, 0, sizeof *e);
    e->keytype = in->kind;
    if (text_kind(in->kind)) copy_cut(e->keytext, text, ENG_KEYTEXT_SIZE - 1);
    else e->numkey = numkey;
    if (!date_value(beg, &e->begdt)) e->begdt = -1;
    if (!date_value(end, &e->enddt)) e->enddt = -1;
    char type[kTypeText + 1];
    field_text(type, typetext, sizeof typetext, kTypeText);
    upper(type);
    if (type[0] != '\0') e->fiscal = std::strcmp(type, "FISCAL") == 0 ? 1 : 0;
  }
  engkevr_inset_close(state, in);
  return 0;
}
