// LIBNAME options of a QELEKEVR library: the SETID, DEFINE and CATPRINT, the
// date range, the catalog of the member definitions, the link path, and the
// key list from key options and from the rows of an INSET= data set, every
// key checked against the SETID. An option the engine does not know, an
// option in a form it does not take, a key value it cannot read and a RANGE
// that is not two dates each end the assign with an ERROR naming them.
#include <cstdio>
#include <cstring>

#include "engkevr.h"
#include "engkevr_inset.h"
#include "engkevr_keyvalue.h"
#include "engkevr_text.h"

using namespace engkevr;

namespace {

constexpr int kFail = ENG_RC_FAIL;
constexpr int kMissingSetid = 0x7fffffff;
constexpr int kOpenEnd = 99999999;  // a date range's open end
constexpr int kMaxKeys = 1 << 24;  // entries one key list may take

// The options the engine knows, each with the forms it takes. An option
// given in a form it does not take is refused with its message: a number
// option given as a text with `textmsg` (PERMNO, PERMCO, SICCD and SETID have
// messages of their own, the others 705/223), a text option given as a number
// with 705/241.
struct Known {
  const char *name;
  int numkind;   // key kind given as a number, 0 none; -1 the option takes no number
  int textkind;  // key kind given as a text, 0 none; -1 the option takes no text
  int textmsg;   // 705 message for a text given to an option that takes none
};
constexpr Known kKnown[] = {
    {"PERMNO", KEVR_KEY_PERMNO, -1, 25},
    {"PERMCO", KEVR_KEY_PERMCO, -1, 29},
    {"CUSIP", KEVR_KEY_CUSIP, KEVR_KEY_CUSIP, 0},
    {"HCUSIP", KEVR_KEY_HCUSIP, KEVR_KEY_HCUSIP, 0},
    {"SICCD", KEVR_KEY_SICCD, -1, 23},
    {"GVKEY", KEVR_KEY_GVKEY, -1, 223},
    {"INDNO", KEVR_KEY_INDNO, -1, 223},
    {"TICKER", -1, KEVR_KEY_TICKER, 0},
    {"SETID", 0, -1, 224},
    {"DEFINE", 0, -1, 223},
    {"CATPRINT", 0, -1, 223},
    {"RANGE", -1, 0, 0},
    {"INSET", -1, 0, 0},
    {"CATALOG", -1, 0, 0},
    {"KEVRLINKPATH", -1, 0, 0},
};

const Known *known(const char *name) {
  for (const Known &k : kKnown)
    if (std::strcmp(name, k.name) == 0) return &k;
  return nullptr;
}

// Key kind of a numeric option, 0 for an option that makes no key.
int num_key_kind(const char *name) {
  const Known *k = known(name);
  return k != nullptr && k->numkind > 0 ? k->numkind : 0;
}

int text_key_kind(const char *name) {
  const Known *k = known(name);
  return k != nullptr && k->textkind > 0 ? k->textkind : 0;
}

bool valid_setid(int s) { return engkevr_stock_setid(s) || s == KEVR_SETID_QTN || engkevr_index_setid(s); }

// SETID from its double: the value truncated; a missing value, a NaN or a
// value no int holds gives the value the SETID check rejects.
int setid_of(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return kMissingSetid;
  if (wzmis(v) != 0) return kMissingSetid;
  return static_cast<int>(v);
}

// Eight digits at p as a YYYYMMDD number; -1 when they are not eight digits.
int eight_digits(const char *p) {
  int v = 0;
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// A day of the calendar, or 99999999, the open end.
bool real_date(int d) {
  if (d == kOpenEnd) return true;
  const int y = d / 10000, m = d / 100 % 100, day = d % 100;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || day < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return day <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// RANGE='[f]YYYYMMDD-YYYYMMDD': the whole text, blanks after it allowed; two
// real dates (99999999 for an open end). False after 705/26 (the form) or
// 705/245 (a date that is none), each quoting the text.
bool parse_range(const char *value, int *begdt, int *enddt, int *fiscal) {
  char text[256];
  copy_cut(text, value, sizeof text - 1);
  char shown[80];
  shown_text(text, shown, sizeof shown, 64);
  const char *dates = text;
  int f = 0;
  if (dates[0] == 'f' || dates[0] == 'F') {
    f = 1;
    ++dates;
  }
  size_t len = std::strlen(dates);
  while (len > 0 && dates[len - 1] == ' ') --len;
  int b = -1, e = -1;
  if (len == 17 && dates[8] == '-') {
    b = eight_digits(dates);
    e = eight_digits(dates + 9);
  }
  if (b < 0 || e < 0) {
    ypmlog(705, 26, shown);
    return false;
  }
  for (int d : {b, e})
    if (!real_date(d)) {
      ypmlog(705, 245, shown, d);
      return false;
    }
  if (b > e) {
    ypmlog(705, 200, b, e);
    std::swap(b, e);
  }
  *begdt = b;
  *enddt = e;
  *fiscal = f;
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

// Every option known, in a form it takes, and every key value one the
// engine can read; false after the message of the first that is not.
bool options_sound(const ENG_ASGARGS *a) {
  char name[64], value[96], rule[96];
  for (int i = 0; i < a->nnum; ++i) {
    const Known *k = known(a->numnames[i]);
    const double v = a->numvals[i] != nullptr ? *a->numvals[i] : qel_svc->missing[0];
    shown_text(a->numnames[i], name, sizeof name, 40);
    number_text(v, value, sizeof value);
    if (k == nullptr) {
      ypmlog(705, 240, name);
      return false;
    }
    if (k->numkind < 0) {
      ypmlog(705, 241, name, value);
      return false;
    }
    if (k->numkind > 0 && !numeric_key(v)) {
      key_rule(k->numkind, false, rule, sizeof rule);
      ypmlog(705, 243, name, value, rule);
      return false;
    }
  }
  for (int i = 0; i < a->nchar; ++i) {
    const Known *k = known(a->charnames[i]);
    const char *v = a->charvals[i] != nullptr ? a->charvals[i] : "";
    shown_text(a->charnames[i], name, sizeof name, 40);
    char text[72];
    shown_text(v, text, sizeof text, 64);
    if (k == nullptr) {
      ypmlog(705, 240, name);
      return false;
    }
    if (k->textkind < 0) {
      if (k->textmsg == 224) ypmlog(705, 224);
      else if (k->textmsg == 223) ypmlog(705, 223, name, text);
      else ypmlog(705, k->textmsg, text);
      return false;
    }
    const size_t len = std::strlen(v);
    if (k->textkind > 0 && (len == 0 || len > kKeyTextMax)) {
      std::snprintf(value, sizeof value, "'%s'", text);
      key_rule(k->textkind, true, rule, sizeof rule);
      ypmlog(705, 243, name, value, rule);
      return false;
    }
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
    ypmlog(705, 26, "");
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

  if (!options_sound(a)) return kFail;
  for (int i = 0; i < a->nnum; ++i) {
    const char *name = a->numnames[i];
    const double v = a->numvals[i] != nullptr ? *a->numvals[i] : qel_svc->missing[0];
    if (num_key_kind(name) > 0) ++nkeyopts;
    else if (std::strcmp(name, "SETID") == 0) st->setid = setid_of(v);
    else if (std::strcmp(name, "DEFINE") == 0) st->define = 1;
    else if (std::strcmp(name, "CATPRINT") == 0) st->catprint = 1;
  }

  const char *inset = nullptr;
  for (int i = 0; i < a->nchar; ++i) {
    const char *name = a->charnames[i];
    const char *v = a->charvals[i] != nullptr ? a->charvals[i] : "";
    if (text_key_kind(name) > 0) {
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
  if (total == 0 && inset != nullptr) {
    // Keys were asked for from a data set that holds none: nothing is read.
    ypmlog(705, 247, in.dsname);
  } else if (total == 0) {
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
  st->seqread = nkeyopts == 0 && inset == nullptr ? 1 : 0;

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
    if (kind <= 0) continue;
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
