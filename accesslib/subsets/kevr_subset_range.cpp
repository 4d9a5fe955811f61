// The date-range steps of the subset drivers: a stock security keeps its data
// from bdate to edate, cut in two passes by the date-range deletion (what lies
// before bdate, then what lies from edate on), and fails when nothing is
// left; an index series keeps the same range of its series and records.
#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using kevr_subset_detail::kOpenEnd;
using kevr_subset_detail::PriceCal;

// How the two cuts of a stock range run.
struct RangeCut {
  const char* fn;
  bool opt;     // kevr_stk_delrng_all_opt with prcflag
  int prcflag;
};

int cut_range(KEVR_STK_STRUCT* stk, int beg, int end, int d, int names_mode, int share_flag, const RangeCut& c) {
  return c.opt ? kevr_stk_delrng_all_opt(stk, beg, end, d, names_mode, share_flag, 1, c.prcflag)
               : kevr_stk_delrng_all(stk, beg, end, d, names_mode, share_flag, 1);
}

// Both stock range steps once their arguments are checked; names_front and
// names_back are the names modes of the first and the second cut.
int stock_range(KEVR_STK_STRUCT* stk, int bdate, int edate, int names_front, int names_back, int share_flag,
                const RangeCut& c) {
  const KEVR_STK_HEADER* h = (stk->loaded & STK_HEAD) != 0 ? stk->header : nullptr;
  if (h == nullptr) {
    kevr_errprintf(3305, 1332, 101, 0, "header", c.fn);
    return -1;
  }
  // No overlap with the security's dates: nothing to keep. An edate of 0
  // therefore rejects every security.
  if (h->begdt > edate || h->enddt < bdate) return -2;
  int r = cut_range(stk, 0, bdate, bdate, names_front, share_flag, c);
  if (r == -1) {
    kevr_errprintf(3305, 50, 103, 0, c.fn);
    return -1;
  }
  if ((r & 2) == 0) return -2;
  r = cut_range(stk, edate, kOpenEnd, PriceCal(stk).begin_date(), names_back, share_flag, c);
  if (r == -1) {
    kevr_errprintf(3306, 50, 103, 0, c.fn);
    return -1;
  }
  return (r & 2) != 0 ? 0 : -2;
}

// The last date of the calendar of the index structure's first series, 0
// when it has none.
int first_series_lastdt(const KEVR_IND_STRUCT* ind) {
  KEVR_TIMESERIES** const kinds[] = {ind->usdcnt_ts, ind->totcnt_ts, ind->usdval_ts, ind->totval_ts,
                                     ind->tret_ts,   ind->aret_ts,   ind->iret_ts,   ind->tind_ts,
                                     ind->aind_ts,   ind->iind_ts};
  if (ind->ts_num < 1) return 0;
  for (KEVR_TIMESERIES** list : kinds) {
    const KEVR_TIMESERIES* ts = list != nullptr ? list[0] : nullptr;
    if (ts == nullptr) continue;
    const KEVR_CAL* c = ts->cal;
    if (c == nullptr || (c->caltype & KEVR_CAL_ARR_DATE) == 0 || c->caldt == nullptr || c->ndays < 1 ||
        c->ndays >= c->maxarr)
      return 0;
    return c->caldt[c->ndays];
  }
  return 0;
}

}  // namespace

int kevr_stk_subset_range(KEVR_STK_STRUCT* stk, int bdate, int edate, int names_flag, int share_flag) {
  static const char* const fn = "kevr_stk_subset_range";
  if (names_flag < 0 || names_flag > 3) {
    kevr_errprintf(3303, 1703, 101, 0, "names_flag", names_flag, fn);
    return -1;
  }
  if (share_flag != 0 && share_flag != 1) {
    kevr_errprintf(3304, 1701, 101, 0, "share_flag", share_flag, fn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(3305, 1110, 101, 0, fn);
    return -1;
  }
  // A names_flag of 3 passes here; the deletion refuses it.
  return stock_range(stk, bdate, edate, names_flag, names_flag, share_flag, RangeCut{fn, false, 0});
}

int kevr_stk_subset_range_opt(KEVR_STK_STRUCT* stk, int bdate, int edate, int names_flag, int share_flag,
                              int prcflag) {
  static const char* const fn = "kevr_stk_subset_range_opt";
  if (names_flag < 0 || names_flag > 2) {
    kevr_errprintf(3303, 1703, 101, 0, "names_flag", names_flag, fn);
    return -1;
  }
  if (share_flag != 0 && share_flag != 1) {
    kevr_errprintf(3304, 1701, 101, 0, "share_flag", share_flag, fn);
    return -1;
  }
  if (prcflag < 1 || prcflag > 4) {
    kevr_errprintf(9999, 1711, 101, 0, "prcflag", prcflag, fn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(3305, 1110, 101, 0, fn);
    return -1;
  }
  // names_flag 1 trims the names at the begin date only, 2 at the end date
  // only: the cut before the range trims the front of the names (the
  // deletion's mode 1), the cut after it their back (mode 2).
  const int front = names_flag % 2, back = ((names_flag / 2) % 2) * 2;
  return stock_range(stk, bdate, edate, front, back, share_flag, RangeCut{fn, true, prcflag});
}

int kevr_ind_subset_range(KEVR_IND_STRUCT* ind, KEVR_IND_SUBSET_PARAMS* params) {
  static const char* const fn = "kevr_ind_subset_range";
  if (ind == nullptr || params == nullptr) {
    kevr_errprintf(5231, 1332, 101, 0, "ind|params", fn);
    return -1;
  }
  const int bdate = params->bdate, edate = params->edate;
  if (bdate == 0 || edate == 0) return 0;  // the index range needs both dates
  if (bdate < 19000000 || bdate > kOpenEnd || edate < 19000000 || edate > kOpenEnd || bdate > edate) {
    kevr_errprintf(5231, 1700, 103, 0, bdate, edate, fn);
    return -1;
  }
  const int c = first_series_lastdt(ind);
  int r = kevr_ind_delrng_all(ind, 0, bdate - 1, c);
  if (r == -1) {
    kevr_errprintf(5232, 50, 103, 0, fn);
    return -1;
  }
  if ((r & 2) == 0) return -2;
  if (edate == kOpenEnd) return 0;  // nothing lies after the open end
  r = kevr_ind_delrng_all(ind, edate + 1, kOpenEnd, c);
  if (r == -1) {
    kevr_errprintf(5233, 50, 103, 0, fn);
    return -1;
  }
  return (r & 2) != 0 ? 0 : -2;
}
