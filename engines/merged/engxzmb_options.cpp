// LIBNAME options of a QELEXZMB library: ITEMLIST, SETID and the keys. The
// frame hands the option names over in upper case; numeric keys precede text
// keys in the key list, each group in option order. An option the engine does
// not know, or a key it cannot use, is an error that names the option and its
// value: the library is not assigned, so nothing is read by a key the user did
// not mean.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engxzmb.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

struct KeyName {
  const char *name;
  int kind;
};

// Keys given as numbers.
constexpr KeyName kNumericKeys[] = {
    {"PERMNO", ENGXZMB_KEY_PERMNO}, {"PERMCO", ENGXZMB_KEY_PERMCO},     {"CUSIP", ENGXZMB_KEY_CUSIP},
    {"HCUSIP", ENGXZMB_KEY_HCUSIP}, {"SICCD", ENGXZMB_KEY_SICCD},       {"TICKER", ENGXZMB_KEY_TICKER},
    {"GVKEY", ENGXZMB_KEY_GVKEY},   {"INDNO", ENGXZMB_KEY_INDNO},       {"TREASNOX", ENGXZMB_KEY_TREASNOX},
    {"TREASNO", ENGXZMB_KEY_TREASNO}, {"KEVRID", ENGXZMB_KEY_KEVRID}, {"TCUSIP", ENGXZMB_KEY_TCUSIP},
};

// Keys given as texts.
constexpr KeyName kTextKeys[] = {
    {"TICKER", ENGXZMB_KEY_TICKER}, {"CUSIP", ENGXZMB_KEY_CUSIP},   {"GVIIDKEY", ENGXZMB_KEY_GVIIDKEY},
    {"HCUSIP", ENGXZMB_KEY_HCUSIP}, {"TCUSIP", ENGXZMB_KEY_TCUSIP}, {"KEVRID", ENGXZMB_KEY_KEVRID},
};

template <size_t N>
int kind_of(const KeyName (&table)[N], const char *name) {
  for (const KeyName &k : table)
    if (std::strcmp(k.name, name) == 0) return k.kind;
  return 0;
}

// Kinds whose key item holds a text: a number given for them is taken as its
// decimal text.
bool text_kind(int kind) {
  return kind == ENGXZMB_KEY_CUSIP || kind == ENGXZMB_KEY_HCUSIP || kind == ENGXZMB_KEY_TICKER ||
         kind == ENGXZMB_KEY_KEVRID || kind == ENGXZMB_KEY_TCUSIP || kind == ENGXZMB_KEY_GVIIDKEY;
}

// Why a numeric key value cannot be used; null when it can.
const char *numeric_key_fault(int kind, double v) {
  if (std::isnan(v) || v != std::trunc(v) || v < 0.0 || v > 2147483647.0)
    return "a key is a whole number from 0 to 2147483647";
  if (kind == ENGXZMB_KEY_TREASNOX && v < ENGXZMB_TREASNOX_MIN) return "TREASNOX keys are 2000000 or more";
  if (kind == ENGXZMB_KEY_TREASNO && v >= ENGXZMB_TREASNOX_MIN) return "TREASNO keys are below 2000000";
  return nullptr;
}

// Why a text key cannot be used; null when it can.
const char *text_key_fault(const char *v) {
  const size_t n = strnlen(v, ENG_KEYTEXT_SIZE);
  if (n == 0) return "a key text is not empty";
  if (n >= ENG_KEYTEXT_SIZE) return "a key text has at most 19 characters";
  return nullptr;
}

void *qel_block(int64_t size) { return vmalcp_handler(xymheap(), size, ENGXZMB_MEM_BLOCK); }

// What the note of a sequential read names: the entities of the SETID.
const char *entities_of(int setid) {
  switch (setid) {
    case 10: case 20: return "PERMNOs";
    case 100: return "TREASNOXs";
    case 250: return "GVKEYs";
    default: return "INDNOs";
  }
}

}  // namespace

void engxzmb_number_text(double v, char *buf, size_t size) {
  if (std::isnan(v)) {
    std::snprintf(buf, size, ".");
    return;
  }
  // A whole number in full; another, the shortest text that reads back as
  // the same number.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, size, "%.0f", v);
    return;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, size, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) return;
  }
}

const char *engxzmb_option_of(int kind) { return kind == ENGXZMB_KEY_GVIIDKEY ? "GVIIDKEY" : getKeyName(kind); }

const char *getKeyName(int kind) {
  static const char *const names[] = {nullptr,    "PERMNO",  "PERMCO", "CUSIP",  "HCUSIP", "SICCD",
                                      "TICKER",   "INDNO",   "GVKEY",  "TREASNOX", "TREASNO", "KEVRID",
                                      "TCUSIP",   "GVKEYX",  "GVKEY.IID", "ZMBID"};
  if (kind < 1 || kind > ENGXZMB_MAX_KEYKIND) return "Error! No such key type!";
  return names[kind];
}

int my_kevr_load_qel_set(ENGXZMB_LIBSTATE *st) {
  const ENG_ASGARGS &a = *st->asgargs;
  st->setid = -1;
  st->itemlist = nullptr;

  // Every option is looked at, so that each fault is reported; the library
  // is refused after the passes when any was found.
  bool faulty = false;
  int nkeys = 0;
  char text[32];
  for (int i = 0; i < a.nnum; ++i) {
    const char *name = a.numnames[i];
    const double v = *a.numvals[i];
    if (const int kind = kind_of(kNumericKeys, name); kind != 0) {
      if (const char *why = numeric_key_fault(kind, v)) {
        engxzmb_number_text(v, text, sizeof text);
        ypmlog(939, 188, name, text, why);
        faulty = true;
      } else {
        ++nkeys;
      }
    } else if (std::strcmp(name, "SETID") == 0) {
      st->setid = std::isnan(v) ? 2147483647 : v <= -2147483648.0 ? INT32_MIN
                                           : v >= 2147483647.0   ? INT32_MAX
                                                                 : static_cast<int32_t>(v);
    } else {
      ypmlog(939, 187, name);
      faulty = true;
    }
  }
  for (int i = 0; i < a.nchar; ++i) {
    const char *name = a.charnames[i];
    const char *v = a.charvals[i] != nullptr ? a.charvals[i] : "";
    if (std::strcmp(name, "ITEMLIST") == 0) {
      st->itemlist = a.charvals[i];
    } else if (kind_of(kTextKeys, name) != 0) {
      if (const char *why = text_key_fault(v)) {
        ypmlog(939, 188, name, v, why);
        faulty = true;
      } else {
        ++nkeys;
      }
    } else {
      ypmlog(939, 187, name);
      faulty = true;
    }
  }

  if (st->itemlist == nullptr) {
    ypmlog(939, 21);
    return kFail;
  }
  // A list of separators and blanks alone names nothing to read either.
  if (st->itemlist[std::strspn(st->itemlist, " \t;:")] == '\0') {
    ypmlog(939, 190, st->itemlist);
    return kFail;
  }
  if (st->setid == -1) {
    ypmlog(939, 22);
    return kFail;
  }
  if (!engxzmb_known_setid(st->setid)) {
    ypmlog(939, 24);
    return kFail;
  }
  // A key of a kind that the SETID's data is not keyed by.
  auto unusable = [&](const char *name, int kind) {
    if (kind == 0 || engxzmb_keytype(st->setid, kind) != nullptr) return;
    ypmlog(939, 189, name, st->setid);
    faulty = true;
  };
  for (int i = 0; i < a.nnum; ++i) unusable(a.numnames[i], kind_of(kNumericKeys, a.numnames[i]));
  for (int i = 0; i < a.nchar; ++i) unusable(a.charnames[i], kind_of(kTextKeys, a.charnames[i]));
  if (faulty) return kFail;

  if (nkeys == 0) {
    ypmlog(705, 27, entities_of(st->setid));
    st->seqread = 1;
    st->numkeys = 0;
    return 0;
  }

  st->keylist = static_cast<ENG_KEYENT *>(qel_block(int64_t{nkeys} * int64_t{sizeof(ENG_KEYENT)}));
  if (st->keylist == nullptr) {
    ypmlog(939, 10);
    return kFail;
  }
  for (int k = 0; k < nkeys; ++k) {
    st->keylist[k] = ENG_KEYENT{};
    st->keylist[k].begdt = st->keylist[k].enddt = -1;
  }

  int next = 0;
  for (int i = 0; i < a.nnum; ++i) {
    const int kind = kind_of(kNumericKeys, a.numnames[i]);
    if (kind == 0) continue;
    ENG_KEYENT &e = st->keylist[next++];
    e.keytype = kind;
    e.numkey = static_cast<int32_t>(*a.numvals[i]);
    // A text key given as a number is its decimal text.
    if (text_kind(kind)) std::snprintf(e.keytext, sizeof e.keytext, "%d", static_cast<int>(e.numkey));
  }
  for (int i = 0; i < a.nchar; ++i) {
    const int kind = kind_of(kTextKeys, a.charnames[i]);
    if (kind == 0) continue;
    ENG_KEYENT &e = st->keylist[next++];
    e.keytype = kind;
    const char *v = a.charvals[i];
    std::memcpy(e.keytext, v, std::strlen(v) + 1);
  }
  st->numkeys = nkeys;
  st->seqread = 0;
  return 0;
}
