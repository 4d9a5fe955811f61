// LIBNAME options of a QELEXZMB library: ITEMLIST, SETID and the keys. The
// frame hands the option names over in upper case; numeric keys precede text
// keys in the key list, each group in option order.
#include <cmath>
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

// A numeric key option counts when its value is a number from 0 to 2^31 - 1.
bool key_value_ok(double v) { return !std::isnan(v) && v >= 0.0 && v <= 2147483647.0; }

void *qel_block(int64_t size) { return vmalcp_handler(xymheap(), size, ENGXZMB_MEM_BLOCK); }

}  // namespace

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

  int nkeys = 0;
  for (int i = 0; i < a.nnum; ++i) {
    const char *name = a.numnames[i];
    const double v = *a.numvals[i];
    if (kind_of(kNumericKeys, name) != 0) {
      if (key_value_ok(v)) ++nkeys;
    } else if (std::strcmp(name, "SETID") == 0) {
      st->setid = std::isnan(v) ? 2147483647 : v <= -2147483648.0 ? INT32_MIN
                                           : v >= 2147483647.0   ? INT32_MAX
                                                                 : static_cast<int32_t>(v);
    } else {
      ypmlog(939, 187, name);
    }
  }
  for (int i = 0; i < a.nchar; ++i) {
    const char *name = a.charnames[i];
    if (std::strcmp(name, "ITEMLIST") == 0) st->itemlist = a.charvals[i];
    else if (kind_of(kTextKeys, name) != 0) ++nkeys;
    else ypmlog(939, 187, name);
  }

  if (st->itemlist == nullptr) {
    ypmlog(939, 21);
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

  if (nkeys == 0) {
    ypmlog(705, 27, "GVKEYs");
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
    const double v = *a.numvals[i];
    if (kind == 0 || !key_value_ok(v)) continue;
    const int32_t key = static_cast<int32_t>(v);
    if (kind == ENGXZMB_KEY_TREASNOX && key < ENGXZMB_TREASNOX_MIN) {
      ypmlog(939, 181);
      ypmlog(939, 100);
      return kFail;
    }
    if (kind == ENGXZMB_KEY_TREASNO && key >= ENGXZMB_TREASNOX_MIN) {
      ypmlog(939, 181);
      ypmlog(939, 101);
      return kFail;
    }
    ENG_KEYENT &e = st->keylist[next++];
    e.keytype = kind;
    e.numkey = key;
  }
  for (int i = 0; i < a.nchar; ++i) {
    const int kind = kind_of(kTextKeys, a.charnames[i]);
    if (kind == 0) continue;
    ENG_KEYENT &e = st->keylist[next++];
    e.keytype = kind;
    const char *v = a.charvals[i] != nullptr ? a.charvals[i] : "";
    const size_t n = strnlen(v, ENG_KEYTEXT_SIZE - 1);
    std::memcpy(e.keytext, v, n);
    e.keytext[n] = '\0';
  }
  st->numkeys = nkeys;
  st->seqread = 0;
  return 0;
}
