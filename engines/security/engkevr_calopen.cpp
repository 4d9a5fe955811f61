// The engine's five trading-day calendars: opened from the calendar root at
// every assign and copied into the module's array `cal`, which the date
// modules read through the library state's `cals`.
//
// The calendar root is the directory in KEVRDB_QELCAL (the current directory
// when it is unset); when it cannot be opened, the assigned database's own
// calendars are used. A failure fails its own assign only, with a numbered
// message (a calendar that cannot be read with the library's first report of
// why; the other trace lines are taken and dropped, KEVR_TRACE shows them):
// the calendars and the calendar root of the libraries before it stay as
// they were, and the next assign tries afresh.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "eng_dates.h"
#include "eng_env.h"
#include "engkevr.h"

KEVR_CAL cal[ENGKEVR_CAL_SLOTS];

namespace {

constexpr int kFail = ENG_RC_FAIL;
constexpr int kDirSize = 256;

}  // namespace

int my_kevr_calnum_search(int calid) {
  switch (calid) {
    case KEVR_CALID_DAILY: return 1;
    case KEVR_CALID_MONTHLY: return 2;
    case KEVR_CALID_ANNUAL: return 3;
    case KEVR_CALID_QUARTERLY: return 4;
    case KEVR_CALID_WEEKLY: return 5;
    default:
      ypmlog(705, 128, calid);
      return -1;
  }
}

int my_kevr_qel_cal_open(ENG_CONTEXT *ctx, ENGKEVR_LIBSTATE *state) {
  if (ctx->calkevrnum != -1 && state->cals != nullptr) return 0;

  char dir[kDirSize];
  std::memset(dir, 0, sizeof dir);

  // The four variables, each named on its own when it is missing (one line,
  // also when KEVR_LIB is the one), and the library directory's two files.
  static const char *const kLibFiles[] = {"kevr_error_msg.dat", "kevrdb_init.dat", nullptr};
  if (!eng_env_ready(true, kLibFiles)) return kFail;
  const char *qelcal = std::getenv("KEVRDB_QELCAL");
  if (qelcal != nullptr) {
    const int n = wzstlen(qelcal);
    if (n >= kDirSize) {
      ypmlog(705, 190, n);
      return kFail;
    }
    std::memcpy(dir, qelcal, static_cast<size_t>(n));
  }

  if (kevr_init() == -1) {
    ypmlog(705, 183);
    engkevr_take_library_text("kevr_qel_cal_open");
    return kFail;
  }

  // The calendar directory, or the assigned database when that fails. A
  // failure leaves the calendar root of the libraries before this one.
  const int before = ctx->calkevrnum;
  const char *own = state->asgargs != nullptr && state->asgargs->path != nullptr ? *state->asgargs->path : nullptr;
  const char *chosen = dir;
  ctx->calkevrnum = kevr_openroot(dir, "r");
  if (ctx->calkevrnum == -1) {
    kevr_set_config_dir(own);
    kevr_init_ref();
    chosen = own != nullptr ? own : "";
  }
  ctx->calkevrnum = kevr_openroot(chosen, "r");
  if (ctx->calkevrnum == -1) {
    ctx->calkevrnum = before;
    engkevr_take_library_text("kevr_qel_cal_open");
    char where[kDirSize + 48];
    if (qelcal != nullptr) std::snprintf(where, sizeof where, "%s (KEVRDB_QELCAL)", dir);
    else std::snprintf(where, sizeof where, "the current directory (KEVRDB_QELCAL is not set)");
    ypmlog(705, 184, where, own != nullptr ? own : "");
    return kFail;
  }
  const int root = ctx->calkevrnum;

  // An open of a root that is open already leaves the library's current-root
  // pointers as the last operation left them, null after another root was
  // closed: they are pointed at the calendar root's tables, as a first open
  // of it points them, so that a later assign does not fail on them.
  kevr_root_make_current(root);

  // The library's current-root tables, as they stand after the open.
  KEVR_CONFIG_ROOT **gconfig = nullptr;
  KEVR_MODULE **gmodule = nullptr;
  KEVR_CONFIG_CAL **gcalarr = nullptr;
  KEVR_SET **gset = nullptr;
  KEVR_SETMOD **gsetmod = nullptr;
  kevr_get_globals(&gconfig, &gmodule, &gcalarr, nullptr, &gset, &gsetmod);
  if (gconfig == nullptr) {
    xpslog("kevr_get_globals error: config is null %n");
    return kFail;
  }
  state->gconfig = gconfig;
  if (kevr_root_mode(root) < 0) return kFail;
  if (gmodule == nullptr) {
    xpslog("kevr_get_globals error: module is null %n");
    return kFail;
  }
  state->gmodule = gmodule;
  if (gcalarr == nullptr) {
    xpslog("kevr_get_globals error:calarr is null %n");
    return kFail;
  }
  state->gcalarr = gcalarr;
  state->gscdarr = nullptr;
  if (gset == nullptr) {
    xpslog("kevr_get_globals error: set is null %n");
    return kFail;
  }
  state->gset = gset;
  if (gsetmod == nullptr) {
    xpslog("kevr_get_globals error:setmod is null %n");
    return kFail;
  }
  state->gsetmod = gsetmod;

  // Every calendar is loaded before any slot of `cal` is replaced, so that
  // a calendar that cannot be read leaves the calendars as they were.
  int ncals = 0;
  KEVR_CONFIG_CAL **table = kevr_root_calendars(root, &ncals);
  std::vector<KEVR_CAL *> loaded;
  loaded.reserve(ncals > 0 ? static_cast<size_t>(ncals) : 0);
  for (int i = 0; i < ncals; ++i) {
    KEVR_CONFIG_CAL *entry = table != nullptr ? table[i] : nullptr;
    if (entry == nullptr) return kFail;
    KEVR_CAL *c = kevr_cal_load(root, entry->calid, KEVR_CAL_ARR_DATE);
    if (c == nullptr) {
      ypmlog(705, 189, entry->calid, chosen, engkevr_library_reason("kevr_qel_cal_open"));
      return kFail;
    }
    loaded.push_back(c);
  }
  for (KEVR_CAL *from : loaded) {
    // A calendar that is none of the five has no slot; the five stay as they are.
    const int slot = my_kevr_calnum_search(from->calid);
    if (slot < 1) continue;
    KEVR_CAL *c = &cal[slot];
    const bool had_dates = (c->caltype & KEVR_CAL_ARR_DATE) != 0;
    const bool ok = kevr_cal_init(c, KEVR_CAL_ARR_DATE, from->maxarr) != -1;
    // The date array exists now: the object says so, so that the copy
    // releases it when it re-creates the arrays.
    if (ok && !had_dates && c->caldt != nullptr) c->caltype |= KEVR_CAL_ARR_DATE;
    if (!ok || kevr_cal_copy(c, from) == -1) {
      ypmlog(705, 189, from->calid, chosen, engkevr_library_reason("kevr_qel_cal_open"));
      return kFail;
    }
  }
  state->cals = cal;
  return 0;
}
