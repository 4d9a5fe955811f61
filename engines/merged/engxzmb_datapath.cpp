// The item handle of a library: the application that serves its SETID, the
// application's fixed header groups and the user's item list, opened and
// keyed by the key name that the first key of the key list chooses.
#include <cstring>

#include "engxzmb.h"
#include "items/kevr_itm.h"
#include "items/kevr_itm_load.h"
#include "items/kevr_itm_open.h"
#include "roots/kevr_config.h"
#include "roots/kevr_roots.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

// Item-list loads: every fixed group and the item list in mode 2.
constexpr int kLoadMode = 2;

struct SetidRow {
  int setid;
  int app_id;
  const char *app_name;
  const char *groups[3];  // loaded before the item list, in this order
  // The key name for the kind of the first key (0: no key).
  const char *(*keyname)(int kind);
};

const char *stock_daily_key(int kind) { return kind == ENGXZMB_KEY_CUSIP ? "tcusip" : "permno"; }
const char *stock_monthly_key(int kind) { return kind == ENGXZMB_KEY_CUSIP ? "cusip" : "permno"; }
const char *treasury_key(int kind) {
  switch (kind) {
    case ENGXZMB_KEY_TCUSIP: return "tcusip";
    case ENGXZMB_KEY_TREASNO: return "treasno";
    default: return "treasnox";
  }
}
const char *zmb_key(int kind) {
  switch (kind) {
    case ENGXZMB_KEY_GVKEYX: return "gvkeyx";
    case ENGXZMB_KEY_ZMBID: return "zmbid";
    case ENGXZMB_KEY_CUSIP: return "cusip";
    case ENGXZMB_KEY_PERMNO: return "permno";
    default: return "gvkey";
  }
}
const char *index_key(int) { return "indno"; }

const SetidRow kSetids[] = {
    {10, 31, "stk1", {"STKHDR_ALL"}, stock_daily_key},
    {20, 32, "stk1", {"MSTKHDR_ALL"}, stock_monthly_key},
    {100, 20, "trs1", {"TRS_MASTER", "TRS_ISSUE", "TRS_IDX"}, treasury_key},
    {250, 7, "zmb1", {"MASTER.*"}, zmb_key},
    {400, 33, "ind1", {"MINDHDRG"}, index_key},
    {420, 34, "ind1", {"MINDHDR"}, index_key},
    {440, 35, "ind1", {"INDHDRG"}, index_key},
    {460, 36, "ind1", {"INDHDR"}, index_key},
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

}  // namespace

int init_open_datapath(ENGXZMB_LIBSTATE *st, ENG_CONTEXT *ctx) {
  const char *dir = st->asgargs->path != nullptr && *st->asgargs->path != nullptr ? *st->asgargs->path : "";
  const SetidRow *row = row_of(st->setid);
  if (row == nullptr) {
    ypmlog(939, 14, dir, st->setid);
    return kFail;
  }
  kevr_set_config_dir(dir);
  kevr_init_ref();

  if (kevr_itm_init(&st->hndl, dir, row->app_id, row->app_name) == -1) {
    ypmlog(939, 12);
    return kFail;
  }
  count_root(st, ctx);

  const int firstkind = st->numkeys > 0 && st->keylist != nullptr ? st->keylist[0].keytype : 0;
  auto load = [&](const char *list) {
    const int rc = kevr_itm_load(st->hndl, list, kLoadMode);
    return st->setid == 250 ? rc != -1 : rc != -1 && rc != -2;
  };
  for (const char *g : row->groups) {
    if (g == nullptr) break;
    if (!load(g)) {
      ypmlog(939, 13);
      return kFail;
    }
  }
  if (st->setid == 250 && firstkind == ENGXZMB_KEY_GVIIDKEY && !load("ZMB_SEC.51")) {
    ypmlog(939, 13);
    return kFail;
  }
  if (!load(st->itemlist)) {
    ypmlog(939, 13);
    return kFail;
  }
  if (kevr_itm_open(st->hndl) == -1) {
    ypmlog(939, 15);
    return kFail;
  }
  count_root(st, ctx);
  if (kevr_itm_load_key(st->hndl, row->keyname(firstkind)) == -1) {
    ypmlog(939, 155);
    return kFail;
  }
  return 0;
}
