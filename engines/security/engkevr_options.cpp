// LIBNAME options of a QELEKEVR library: the SETID, DEFINE and CATPRINT, the
// date range, the catalog of the member definitions, the link path, and the
// key list from key options and from the rows of an INSET= data set, every
// key checked against the SETID.
#include <cstdio>
#include <cstring>

#include "engkevr.h"
#include "engkevr_inset.h"
#include "engkevr_text.h"

using namespace engkevr;

namespace {

constexpr int kFail = ENG_RC_FAIL;
constexpr int kMissingSetid = 0x7fffffff;
constexpr int kMaxKeys = 1 << 24;  // entries one key list may take

struct NumKey {
  const char *name;
  int kind;  // 0: counted as a key, no entry (TICKER)
};
constexpr NumKey kNumKeys[] = {
    {"PERMNO", KEVR_KEY_PERMNO}, {"PERMCO", KEVR_KEY_PERMCO}, {"CUSIP", KEVR_KEY_CUSIP},
    {"HCUSIP", KEVR_KEY_HCUSIP}, {"SICCD", KEVR_KEY_SICCD},   {"GVKEY", KEVR_KEY_GVKEY},
    {"INDNO", KEVR_KEY_INDNO},   {"TICKER", 0},
};

constexpr NumKey kTextKeys[] = {
    {"TICKER", KEVR_KEY_TICKER}, {"CUSIP", KEVR_KEY_CUSIP}, {"HCUSIP", KEVR_KEY_HCUSIP}};

int num_key_kind(const char *name) {
  for (const NumKey &k : kNumKeys)
    if (std::strcmp(name, k.name) == 0) return k.kind;
  return -1;
}

int text_key_kind(const char *name) {
  for (const NumKey &k : kTextKeys)
    if (std::strcmp(name, k.name) == 0) return k.kind;
  return -1;
}

bool valid_setid(int s) { return engkevr_stock_setid(s) || s == KEVR_SETID_QTN || engkevr_index_setid(s); }

// SETID from its double: the value truncated; a missing value, a NaN or a
// value no int holds gives the value the SETID check rejects.
int setid_of(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return kMissingSetid;
  if (wzmis(v) != 0) return kMissingSetid;
  return static_cast<int>(v);
}

// RANGE='[f]YYYYMMDD-YYYYMMDD'; false after 705/26.
bool parse_range(const char *value, int *begdt, int *enddt, int *fiscal) {
  char text[256];
  copy_cut(text, value, sizeof text - 1);
  char *dates = text;
  *fiscal = 0;
  if (dates[0] == 'f' || dates[0] == 'F') {
    *fiscal = 1;
    ++dates;
  }
  if (strnlen(dates, 9) < 9 || dates[8] != '-') {
    ypmlog(705, 26);
    return false;
  }
  char *parts[2] = {nullptr, nullptr};
  if (split(dates, "-", parts, 2) < 2) {
    ypmlog(705, 26);
    return false;
  }
  int b = 0, e = 0;
  for (const char *p = parts[0]; *p >= '0' && *p <= '9' && b < 100000000; ++p) b = b * 10 + (*p - '0');
  for (const char *p = parts[1]; *p >= '0' && *p <= '9' && e < 100000000; ++p) e = e * 10 + (*p - '0');
  if (b > e) {
    ypmlog(705, 200, b, e);
    std::swap(b, e);
  }
  *begdt = b;
  *enddt = e;
  return true;
}

// CATALOG='[[lib.]cat.]entry[.type]' into the four blank-padded parts.
bool parse_catalog(ENGKEVR_LIBSTATE *st, const char *value) {
  std::memset(st->catlib, ' ', 32);
  std::memset(st->catname, ' ', 32);
  std::memset(st->catentry, ' ', 32);
  std::memset(st->cattype, ' ', 32);
  st->catalogset = 1;
  char parts[4][32];
  int n = 0;
  if (znamdiv(value, wzstlen(value), parts, &n) != 0 || n < 1 || n > 4) {
    xpslog("The CATALOG option '%s' is not a catalog entry name of one to four levels %n", value);
    return false;
  }
  switch (n) {
    case 4:
      std::memcpy(st->catlib, parts[0], 32);
      std::memcpy(st->catname, parts[1], 32);
      std::memcpy(st->catentry, parts[2], 32);
      std::memcpy(st->cattype, parts[3], 32);
      break;
    case 3:
      std::memcpy(st->catlib, parts[0], 32);
      std::memcpy(st->catname, parts[1], 32);
      std::memcpy(st->catentry, parts[2], 32);
      break;
    case 2:
      std::memcpy(st->catentry, parts[0], 32);
      std::memcpy(st->cattype, parts[1], 32);
      break;
    default:
      std::memcpy(st->catentry, parts[0], 32);
      break;
  }
  if (n == 1 || n == 3) pad(st->cattype, 32, "FILEFMT");
  if (n <= 2) {
    pad(st->catlib, 32, "QELHELP");
    pad(st->catname, 32, "DATAFMT");
  }
  if (std::memcmp(st->cattype, "FILEFMT ", 8) != 0) {
    ypmlog(705, 227, value);
    pad(st->cattype, 32, "FILEFMT");
  }
  return true;
}

ENG_KEYENT *new_entry(ENGKEVR_LIBSTATE *st, int *filled) {
  ENG_KEYENT *e = &st->keylist[(*filled)++];
  std::memset(e, 0, sizeof *e);
  e->begdt = st->begdt;
  e->enddt = st->enddt;
  e->fiscal = st->fiscal;
  return e;
}

}  // namespace

const char *getKeyName(int kind, int setid) {
  static const char *const names[] = {"PERMNO", "PERMCO", "CUSIP", "HCUSIP",
                                      "SICCD",  "TICKER", "INDNO", "GVKEY"};
  if (kind == 0) return setid == KEVR_SETID_QTN ? "GVKEY" : setid <= 20 ? "PERMNO" : "INDNO";
  if (kind >= 1 && kind <= 8) return names[kind - 1];
  return "Error: No such key type";
}

int checkError(int kind, int linkflag, ENGKEVR_LIBSTATE *state) {
  const int s = state->setid;
  enum { ACCEPT, KEEP, REJECT, NEEDLINK } rule = ACCEPT;
  if (engkevr_stock_setid(s)) {
    if (kind >= 1 && kind <= 6) rule = KEEP;
    else if (kind == KEVR_KEY_INDNO) rule = REJECT;
    else if (kind == KEVR_KEY_GVKEY) rule = NEEDLINK;
  } else if (s == KEVR_SETID_QTN) {
    if (kind == KEVR_KEY_PERMNO || kind == KEVR_KEY_PERMCO || kind == KEVR_KEY_GVKEY) rule = KEEP;
    else if (kind >= 3 && kind <= 7) rule = REJECT;
  } else if (engkevr_index_setid(s)) {
    if ((kind >= 1 && kind <= 6) || kind == KEVR_KEY_GVKEY) rule = REJECT;
    else if (kind == KEVR_KEY_INDNO) rule = KEEP;
  }
  const char *name = getKeyName(kind, s);
  switch (rule) {
    case KEEP:
      if (linkflag == 0) return 0;
      ypmlog(705, 186, name);
      return 1;
    case REJECT:
      ypmlog(705, 187, name);
      return -1;
    case NEEDLINK:
      if (linkflag != 0) return 0;
      ypmlog(705, 188, name);
      return -1;
    default:
      return 0;
  }
}

int parse_daterange(const char *text, int *begdt, int *enddt, int *fiscal) {
  if (text == nullptr || begdt == nullptr || enddt == nullptr || fiscal == nullptr) {
    ypmlog(705, 26);
    return -1;
  }
  return parse_range(text, begdt, enddt, fiscal) ? 0 : -1;
}

int my_kevr_load_qel_set(ENGKEVR_LIBSTATE *st) {
  const ENG_ASGARGS *a = st->asgargs;
  st->setid = -1;
  st->define = st->catprint = st->catalogset = 0;
  std::memset(st->drwork, 0, sizeof st->drwork);
  st->linkpath[0] = '\0';
  bool linkflag = false;
  int nkeyopts = 0;

  for (int i = 0; i < a->nnum; ++i) {
    const char *name = a->numnames[i];
    const double v = a->numvals[i] != nullptr ? *a->numvals[i] : qel_svc->missing[0];
    if (num_key_kind(name) >= 0) ++nkeyopts;
    else if (std::strcmp(name, "SETID") == 0) st->setid = setid_of(v);
    else if (std::strcmp(name, "DEFINE") == 0) st->define = 1;
    else if (std::strcmp(name, "CATPRINT") == 0) st->catprint = 1;
  }

  const char *inset = nullptr;
  for (int i = 0; i < a->nchar; ++i) {
    const char *name = a->charnames[i];
    const char *v = a->charvals[i] != nullptr ? a->charvals[i] : "";
    if (text_key_kind(name) >= 0) {
      ++nkeyopts;
    } else if (std::strcmp(name, "RANGE") == 0) {
      if (!parse_range(v, &st->begdt, &st->enddt, &st->fiscal)) return kFail;
    } else if (std::strcmp(name, "INSET") == 0) {
      inset = v;
    } else if (std::strcmp(name, "CATALOG") == 0) {
      if (!parse_catalog(st, v)) return kFail;
    } else if (std::strcmp(name, "KEVRLINKPATH") == 0) {
      if (v[0] == '\0') {
        ypmlog(705, 225, name, v);
        return kFail;
      }
      copy_cut(st->linkpath, v, sizeof st->linkpath - 1);
      ypmlog(705, 8);
      linkflag = true;
    } else if (std::strcmp(name, "PERMNO") == 0) {
      ypmlog(705, 25, v);
    } else if (std::strcmp(name, "PERMCO") == 0) {
      ypmlog(705, 29, v);
    } else if (std::strcmp(name, "SICCD") == 0) {
      ypmlog(705, 23, v);
    } else if (std::strcmp(name, "SETID") == 0) {
      ypmlog(705, 224);
    } else if (std::strcmp(name, "GVKEY") == 0 || std::strcmp(name, "INDNO") == 0) {
      ypmlog(705, 223, name, v);
    }
  }

  if (st->setid == -1) {
    // The library the date modules assign for their calendars when no
    // library of this engine exists: calendars only, no set.
    if (std::memcmp(a->libref, ENGKEVR_CAL_LIBREF, 8) == 0) {
      ypmlog(705, 21);
      return 0;
    }
    ypmlog(705, 22);
    return kFail;
  }
  if (!valid_setid(st->setid)) {
    ypmlog(705, 24);
    return kFail;
  }
  // The link path's fundamentals set would be opened into the structure
  // that SETID 200 already reads its own set with.
  if (linkflag && st->setid == KEVR_SETID_QTN) {
    xpslog("KEVRLINKPATH cannot be given with SETID=200: a fundamentals library reads its own links %n");
    return kFail;
  }
  if (st->catalogset == 0) {
    pad(st->catlib, 32, "QELHELP");
    pad(st->catname, 32, "DATAFMT");
    pad(st->catentry, 32, "ZQV920S");
    pad(st->cattype, 32, "FILEFMT");
  }

  ENGKEVR_INSET in;
  if (inset != nullptr && engkevr_inset_open(st, inset, &in) != 0) return kFail;

  const int64_t total = in.nobs + nkeyopts;
  if (total == 0) {
    ypmlog(705, 27, st->setid >= 400 ? "INDNOs" : st->setid == KEVR_SETID_QTN ? "GVKEYs" : "PERMNOs");
  } else {
    void *p = total <= kMaxKeys ? vmalcp_handler(xymheap(), total * int64_t{sizeof(ENG_KEYENT)}, ENGKEVR_MEM_BLOCK)
                                : nullptr;
    if (p == nullptr) {
      engkevr_inset_close(st, &in);
      ypmlog(705, 10);
      return kFail;
    }
    st->keylist = static_cast<ENG_KEYENT *>(p);
  }
  st->seqread = nkeyopts == 0 && in.nobs == 0 ? 1 : 0;

  int filled = 0;
  bool permkey = false;
  auto take = [&](ENG_KEYENT *e) {
    if (checkError(e->keytype, linkflag ? 1 : 0, st) < 0) return false;
    if (e->keytype == KEVR_KEY_PERMNO || e->keytype == KEVR_KEY_PERMCO) permkey = true;
    return true;
  };
  for (int i = 0; i < a->nnum; ++i) {
    const int kind = num_key_kind(a->numnames[i]);
    if (kind <= 0) continue;
    ENG_KEYENT *e = new_entry(st, &filled);
    e->keytype = kind;
    e->numkey = eng_key_value(a->numvals[i] != nullptr ? *a->numvals[i] : qel_svc->missing[0]);
    if (kind == KEVR_KEY_CUSIP || kind == KEVR_KEY_HCUSIP)
      std::snprintf(e->keytext, sizeof e->keytext, "%d", static_cast<int>(e->numkey));
    if (!take(e)) {
      engkevr_inset_close(st, &in);
      return kFail;
    }
  }
  for (int i = 0; i < a->nchar; ++i) {
    const int kind = text_key_kind(a->charnames[i]);
    if (kind < 0) continue;
    ENG_KEYENT *e = new_entry(st, &filled);
    e->keytype = kind;
    copy_cut(e->keytext, a->charvals[i] != nullptr ? a->charvals[i] : "", ENG_KEYTEXT_SIZE - 1);
    upper(e->keytext);
    if (!take(e)) {
      engkevr_inset_close(st, &in);
      return kFail;
    }
  }
  if (st->insetds != nullptr && engkevr_inset_rows(st, &in, linkflag ? 1 : 0, &filled, &permkey) != 0)
    return kFail;
  engkevr_inset_close(st, &in);

  st->numkeys = filled;
  st->linkread = st->setid == KEVR_SETID_QTN && permkey ? 1 : 0;
  return 0;
}
