// The item handle of a library: the application that serves its SETID, the
// application's fixed header groups and the user's item list, opened and
// keyed by the key name that the first key of the key list chooses.
#include <cstdio>
#include <cstring>

#include "eng_env.h"
#include "engxzmb.h"
#include "kevr.h"
#include "kevr_engine.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

// Item-list loads: every fixed group and the item list in mode 2.
constexpr int kLoadMode = 2;

// The key type (of the application's reference data) through which a key of
// each kind is read; a kind a SETID has no key type for cannot be used there.
struct KindKey {
  int kind;
  const char *keytype;
};

struct SetidRow {
  int setid;
  int app_id;
  const char *app_name;
  const char *groups[3];    // loaded before the item list, in this order
  const char *defkey;       // key type of a sequential read (and of KEVRID keys)
  const char *entitykey;    // output key item holding the entity's own number
  KindKey keys[7];          // the other kinds' key types
};

const SetidRow kSetids[] = {
    {10, 31, "stk1", {"STKHDR_ALL"}, "permno", "KYPERMNO",
     {{ENGXZMB_KEY_PERMNO, "permno"}, {ENGXZMB_KEY_PERMCO, "permco"}, {ENGXZMB_KEY_CUSIP, "tcusip"},
      {ENGXZMB_KEY_HCUSIP, "hcusip"}, {ENGXZMB_KEY_SICCD, "siccd"}, {ENGXZMB_KEY_TICKER, "ticker"}}},
    {20, 32, "stk1", {"MSTKHDR_ALL"}, "permno", "KYPERMNO",
     {{ENGXZMB_KEY_PERMNO, "permno"}, {ENGXZMB_KEY_PERMCO, "permco"}, {ENGXZMB_KEY_CUSIP, "cusip"},
      {ENGXZMB_KEY_HCUSIP, "hcusip"}, {ENGXZMB_KEY_SICCD, "siccd"}, {ENGXZMB_KEY_TICKER, "ticker"}}},
    {100, 20, "trs1", {"TRS_MASTER", "TRS_ISSUE", "TRS_IDX"}, "treasnox", "KYTREASNOX",
     {{ENGXZMB_KEY_TREASNOX, "treasnox"}, {ENGXZMB_KEY_TREASNO, "treasno"}, {ENGXZMB_KEY_TCUSIP, "tcusip"}}},
    {250, 7, "zmb1", {"MASTER.*"}, "gvkey", "KYGVKEY",
     {{ENGXZMB_KEY_GVKEY, "gvkey"}, {ENGXZMB_KEY_GVIIDKEY, "gvkey"}, {ENGXZMB_KEY_GVKEYX, "gvkeyx"},
      {ENGXZMB_KEY_ZMBID, "zmbid"}, {ENGXZMB_KEY_CUSIP, "cusip"}, {ENGXZMB_KEY_PERMNO, "permno"}}},
    {400, 33, "ind1", {"MINDHDRG"}, "indno", "KYINDNO", {{ENGXZMB_KEY_INDNO, "indno"}}},
    {420, 34, "ind1", {"MINDHDR"}, "indno", "KYINDNO", {{ENGXZMB_KEY_INDNO, "indno"}}},
    {440, 35, "ind1", {"INDHDRG"}, "indno", "KYINDNO", {{ENGXZMB_KEY_INDNO, "indno"}}},
    {460, 36, "ind1", {"INDHDR"}, "indno", "KYINDNO", {{ENGXZMB_KEY_INDNO, "indno"}}},
};

const SetidRow *row_of(int setid) {
  for (const SetidRow &r : kSetids)
    if (r.setid == setid) return &r;
  return nullptr;
}

// Counts the library among the users of its handle's root.
void count_root(ENGXZMB_LIBSTATE *st, ENG_CONTEXT *ctx) {
  const KEVR_ITM_SET *s = st->hndl != nullptr ? st->hndl->itm_set : nullptr;
  if (ctx == nullptr || s == nullptr || s->kevrnum < 0 || s->kevrnum >= 100 || st->kevrnum >= 0) return;
  st->kevrnum = s->kevrnum;
  ++engxzmb_users(ctx)->users[st->kevrnum];
}

// The cause of a failure of the access library: the first line of the chain
// it gathered (a file it could not open, an item the database does not
// offer), without the "Error - " that begins the library's own lines and
// without a closing stop, which the message adds. Empty when the library
// gathered nothing. The chain goes either way, so that the next failure
// starts a chain of its own.
struct Cause {
  char text[KEVR_ERR_MSG_SIZE] = "";
  Cause() {
    const char *line = kevr_errtext_pending();
    while (*line == ' ' || *line == '\n') ++line;
    if (std::strncmp(line, "Error - ", 8) == 0) line += 8;
    size_t n = std::strcspn(line, "\n");
    while (n > 0 && (line[n - 1] == '.' || line[n - 1] == ';' || line[n - 1] == ' ')) --n;
    std::memcpy(text, line, n);
    text[n] = '\0';
    kevr_errtext_clear();
  }
  explicit operator bool() const { return text[0] != '\0'; }
};

// A step of the library that failed: its message `with` the arguments and
// the cause when the library gave one, its plain message `without` otherwise.
template <class... A>
int failed(int with, int without, A... args) {
  const Cause cause;
  if (cause) ypmlog(939, with, args..., cause.text);
  else ypmlog(939, without);
  return kFail;
}

}  // namespace

const char *engxzmb_keytype(int setid, int kind) {
  const SetidRow *row = row_of(setid);
  if (row == nullptr) return nullptr;
  if (kind == ENGXZMB_KEY_KEVRID) return row->defkey;
  for (const KindKey &k : row->keys)
    if (k.kind != 0 && k.kind == kind) return k.keytype;
  return nullptr;
}

const char *engxzmb_entity_keyitem(int setid) {
  const SetidRow *row = row_of(setid);
  return row != nullptr ? row->entitykey : nullptr;
}

namespace {

// The width of the text input key item `name` of the handle's master
// levels; 0 when there is none or it holds a number.
int text_key_width(const KEVR_ITM_HNDL *h, const char *name) {
  const KEVR_ARRAY *levels = h->key_lvl_arr;
  if (name == nullptr || levels == nullptr || levels->arr == nullptr) return 0;
  const auto *lv = static_cast<const KEVR_ITM_KEYLVL *>(levels->arr);
  for (int i = 0; i < levels->num; ++i) {
    if (lv[i].level[0] != 'M') continue;
    for (const KEVR_ITM *it = lv[i].inpkey_list; it != nullptr; it = it->next)
      if (std::strncmp(it->itm_name, name, sizeof it->itm_name) == 0)
        return it->itm_info != nullptr && it->itm_info->type != KEVR_ELEM_INT ? it->itm_info->len : 0;
  }
  return 0;
}

// Every key type the key list reads through is loaded once, so that a
// database without one fails the assignment rather than its reads, and each
// text key is checked against the width of its key item. The key types of
// the list's later kinds are loaded before the first key's, which the handle
// keeps.
int check_key_types(ENGXZMB_LIBSTATE *st) {
  for (int pass = st->numkeys - 1; pass >= 0; --pass) {
    const ENG_KEYENT &e = st->keylist[pass];
    const char *keytype = engxzmb_keytype(st->setid, e.keytype);
    bool seen = false;
    for (int k = 0; k < pass && !seen; ++k) seen = engxzmb_keytype(st->setid, st->keylist[k].keytype) == keytype;
    if (seen && pass != 0) continue;
    kevr_errtext_clear();
    if (kevr_itm_load_key(st->hndl, keytype) == -1) return failed(19, 155);
    for (int k = 0; k < st->numkeys; ++k) {
      const ENG_KEYENT &t = st->keylist[k];
      if (engxzmb_keytype(st->setid, t.keytype) != keytype) continue;
      const int width = text_key_width(st->hndl, engxzmb_key_item(t.keytype));
      if (width > 0 && std::strlen(t.keytext) > static_cast<size_t>(width - 1)) {
        char why[64];
        std::snprintf(why, sizeof why, "a %s key text has at most %d characters", getKeyName(t.keytype), width - 1);
        ypmlog(939, 188, engxzmb_option_of(t.keytype), t.keytext, why);
        return kFail;
      }
    }
  }
  return 0;
}

}  // namespace

int init_open_datapath(ENGXZMB_LIBSTATE *st, ENG_CONTEXT *ctx) {
  const char *dir = st->asgargs->path != nullptr && *st->asgargs->path != nullptr ? *st->asgargs->path : "";
  const SetidRow *row = row_of(st->setid);
  if (row == nullptr) {
    ypmlog(939, 14, dir, st->setid);
    return kFail;
  }
  // The library takes its configuration from the assigned directory, so it
  // does not read KEVR_ENV_ROOT; the other variables it needs are checked
  // here, each named in one line when it is missing.
  static const char *const kLibFiles[] = {"kevr_error_msg.dat", nullptr};
  if (!eng_env_ready(false, kLibFiles)) return kFail;
  // Each step starts with an empty chain: what a step that succeeded left
  // there (a load of the merged set that found nothing) is no cause of a
  // later failure.
  kevr_errtext_clear();
  kevr_set_config_dir(dir);
  kevr_init_ref();
  kevr_errtext_clear();

  if (kevr_itm_init(&st->hndl, dir, row->app_id, row->app_name) == -1) return failed(16, 12, dir);
  count_root(st, ctx);

  const int firstkind = st->numkeys > 0 && st->keylist != nullptr ? st->keylist[0].keytype : 0;
  auto load = [&](const char *list) {
    kevr_errtext_clear();
    const int rc = kevr_itm_load(st->hndl, list, kLoadMode);
    if (st->setid == 250 ? rc != -1 : rc != -1 && rc != -2) return true;
    failed(17, 13, list);
    return false;
  };
  for (const char *g : row->groups) {
    if (g == nullptr) break;
    if (!load(g)) return kFail;
  }
  if (st->setid == 250 && firstkind == ENGXZMB_KEY_GVIIDKEY && !load("ZMB_SEC.51")) return kFail;
  if (!load(st->itemlist)) return kFail;
  kevr_errtext_clear();
  if (kevr_itm_open(st->hndl) == -1) return failed(18, 15);
  count_root(st, ctx);
  kevr_errtext_clear();
  if (st->numkeys > 0) return check_key_types(st);
  if (kevr_itm_load_key(st->hndl, row->defkey) == -1) return failed(19, 155);
  return 0;
}
