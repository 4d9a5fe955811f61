// Adjusting every series and event array of a stock set structure.
#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_adj.h"

// Fills the target set from the source by building two lists of adjustment factors and mapping
// each series or event array through one of them. List a is loaded with the requested kind and
// serves prices, distributions and delistings; list b is loaded with kind 0 and serves volumes and
// shares. A pair is skipped when either side is null or the target already carries the adjusted
// subtype. A failure frees both lists and returns -1, and pairs mapped before it stay changed in
// the target.
int kevr_adj_stk(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* trg, int refdate, int kind, int gaprule,
                 int trailing, int unused) {
  static const char* const fn = "kevr_adj_stk";
  if (src == nullptr) {
    kevr_errprintf(3715, 1310, 101, 0, "Source", fn);
    return -1;
  }
  if (trg == nullptr) {
    kevr_errprintf(3716, 1310, 101, 0, "Target", fn);
    return -1;
  }
  KEVR_ARRAY* a = nullptr;  // the requested kind
  KEVR_ARRAY* b = nullptr;  // splits only, for volumes and shares
  // Both lists are local, so each exit below has to run this. The second free is tried even when
  // the first one fails.
  auto release = [&] {
    int rc = kevr_obj_free_arr(&a, 0);
    if (kevr_obj_free_arr(&b, 0) != 0) rc = -1;
    return rc;
  };
  // Capacity follows the distribution array, with a floor of 2 that also covers a missing array:
  // maxarr 1 gives 2, maxarr 40 gives 40.
  const int cap = src->dists_arr != nullptr && src->dists_arr->maxarr > 2 ? src->dists_arr->maxarr : 2;
  if (kevr_obj_init_arr(&a, KEVR_ADJ_FACTOR_TYPE, 0, cap, int(sizeof(KEVR_ADJ_FACTOR)), nullptr) != 0 ||
      kevr_obj_init_arr(&b, KEVR_ADJ_FACTOR_TYPE, 0, cap, int(sizeof(KEVR_ADJ_FACTOR)), nullptr) != 0) {
    release();
    kevr_errprintf(3717, 50, 103, 0, fn);
    return -1;
  }
  if (kevr_adj_load(src, a, refdate, kind, gaprule, unused) != 0 ||
      kevr_adj_load(src, b, refdate, 0, gaprule, unused) != 0) {
    release();
    kevr_errprintf(3718, 50, 103, 0, fn);
    return -1;
  }
  trg->permno = src->permno;
  trg->header = src->header;

  struct Pair {
    KEVR_TIMESERIES* s;
    KEVR_TIMESERIES* t;
  };
  const Pair prices[] = {{src->prc_ts, trg->prc_ts},       {src->bidlo_ts, trg->bidlo_ts},
                         {src->askhi_ts, trg->askhi_ts},   {src->bid_ts, trg->bid_ts},
                         {src->ask_ts, trg->ask_ts},       {src->spread_ts, trg->spread_ts},
                         {src->altprc_ts, trg->altprc_ts}};
  // Counts up for each pair, skipped or not, so the code tells which series failed: 3719 is
  // prc_ts, 3725 is altprc_ts, and volume continues with 3726. Reordering the table changes that
  // meaning.
  int loc = 3719;
  for (const Pair& p : prices) {
    if (p.s != nullptr && p.t != nullptr && p.t->subtype != KEVR_PRICE_ADJ_NUM &&
        kevr_adj_map_ts(p.s, p.t, a, p.s->beg, p.s->end, trailing, 1) != 0) {
      release();
      kevr_errprintf(loc, 50, 103, 0, fn);
      return -1;
    }
    ++loc;
  }
  // Share counts move opposite to prices in a split, hence the direction -1 here and for shares,
  // against 1 for the price-like data.
  if (src->vol_ts != nullptr && trg->vol_ts != nullptr && trg->vol_ts->subtype != KEVR_VOLUME_ADJ_NUM &&
      kevr_adj_map_ts(src->vol_ts, trg->vol_ts, b, src->vol_ts->beg, src->vol_ts->end, trailing, -1) != 0) {
    release();
    kevr_errprintf(3726, 50, 103, 0, fn);
    return -1;
  }

  KEVR_ARRAY* sd = src->dists_arr;
  KEVR_ARRAY* td = trg->dists_arr;
  if (sd != nullptr && td != nullptr && td->subtype != KEVR_DISTS_ADJ_NUM) {
    const auto* d = static_cast<const KEVR_STK_DIST*>(sd->arr);
    const int first = sd->num > 0 && d ? d[0].exdt : 0;
    const int last = sd->num > 0 && d ? d[sd->num - 1].exdt : 0;
    // Failure is -1 alone here, while the series mapping above treats any nonzero result as one.
    if (kevr_adj_map_arr(sd, td, a, first, last, trailing, 1) == -1) {
      release();
      kevr_errprintf(3727, 50, 103, 0, fn);
      return -1;
    }
  }

  KEVR_ARRAY* ss = src->shares_arr;
  KEVR_ARRAY* ts = trg->shares_arr;
  if (ss != nullptr && ts != nullptr && ts->subtype != KEVR_SHARES_ADJ_NUM) {
    auto* s = static_cast<KEVR_STK_SHARE*>(ss->arr);
    int saved = 0;
    bool raised = false;
    // A first period that starts before the data starts at the data for the
    // adjustment, so that it takes the factor of the first date of data.
    if (ss->num > 0 && s != nullptr && src->header != nullptr && s[0].shrsdt < src->header->begdt &&
        (ss->num == 1 || s[0].shrsenddt >= src->header->begdt)) {
      saved = s[0].shrsdt;
      s[0].shrsdt = src->header->begdt;
      raised = true;
    }
    const int first = ss->num > 0 && s ? s[0].shrsdt : 0;
    const int last = ss->num > 0 && s ? s[ss->num - 1].shrsdt : 0;
    const int rc = kevr_adj_map_arr(ss, ts, b, first, last, trailing, -1);
    // The source is changed for the length of one call. Its date goes back before rc is examined,
    // so a failed mapping leaves it restored too.
    if (raised) s[0].shrsdt = saved;
    if (rc == -1) {
      release();
      kevr_errprintf(3728, 50, 103, 0, fn);
      return -1;
    }
  }

  KEVR_ARRAY* sl = src->delist_arr;
  KEVR_ARRAY* tl = trg->delist_arr;
  if (sl != nullptr && tl != nullptr && tl->subtype != KEVR_DILIST_ADJ_NUM) {
    const auto* d = static_cast<const KEVR_STK_DELIST*>(sl->arr);
    const int first = sl->num > 0 && d ? d[0].nextdt : 0;
    const int last = sl->num > 0 && d ? d[sl->num - 1].nextdt : 0;
    if (kevr_adj_map_arr(sl, tl, a, first, last, trailing, 1) == -1) {
      release();
      kevr_errprintf(3729, 50, 103, 0, fn);
      return -1;
    }
  }
  if (release() != 0) {
    kevr_errprintf(3730, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
