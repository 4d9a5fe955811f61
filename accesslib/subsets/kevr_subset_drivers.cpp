// The subset drivers the stock and index readers call after each read: the
// stock driver runs its steps in a fixed order, and the first one that rejects
// the security ends the run with the step's status; a security that passes
// leaves with its header refreshed from the names that are left. The index
// driver has the date range alone.
//
// Parameters that test nothing (every default) run no step, so the path every
// security takes through a read without subsetting costs the header refresh
// over the security's names and nothing more.
#include <cstring>

#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using kevr_subset_detail::Delists;
using kevr_subset_detail::Shares;
using P = KEVR_STK_SUBSET_PARAMS;

// One step of the stock driver: when it runs, what it calls, the status of a
// rejection and the report of a failure.
struct Step {
  bool (*runs)(const P&);
  int (*call)(KEVR_STK_STRUCT*, int kevrnum, int setid, P&);
  const char* status;  // null: the step never rejects
  int loc, msg;
  const char* who;
};

bool dated(const P& p) { return p.bdate != 0 || p.edate != 0; }

const Step kSteps[] = {
    {[](const P& p) { return p.univcode != 1 && dated(p); },
     [](KEVR_STK_STRUCT* s, int, int, P& p) { return kevr_stk_subset_range(s, p.bdate, p.edate, p.nameflag, 1); },
     "DT", 3272, 50, "kevr_stk_subset_all"},
    {[](const P& p) { return p.univcode == 1 && dated(p); },
     [](KEVR_STK_STRUCT* s, int, int, P& p) {
       return kevr_stk_subset_range_opt(s, p.bdate, p.edate, p.nameflag, 1, p.univcode);
     },
     "DT", 9999, 0, "kevr_stk_subset_range_opt"},
    {[](const P& p) { return p.want_exch != 0; },
     [](KEVR_STK_STRUCT* s, int k, int id, P& p) {
       return kevr_stk_subset_exch(s, k, id, 0, p.shareflag, p.want_exch, p.ex_subflag);
     },
     "EX", 3273, 50, "kevr_stk_subset_all"},
    {[](const P& p) { return p.shrcode.code != 0; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) { return kevr_stk_subset_shrcd(s, &p.shrcode, 0, 1, p.sc_subflag); },
     "SH", 3274, 50, "kevr_stk_subset_all"},
    {[](const P& p) { return p.siclist_flag == 1; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) { return kevr_stk_subset_siccd(s, p.siclist, 1, 1, p.sic_subflag); },
     "SIC", 3274, 50, "kevr_stk_subset_all"},
    {[](const P& p) { return p.portlist_flag == 1; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) {
       return kevr_stk_subset_port(s, p.portlist, p.porttype, 0, 1, p.port_subflag);
     },
     "PORT", 9999, 50, "kevr_stk_subset_all"},
    {[](const P& p) { return p.grouplist_flag == 1; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) {
       return kevr_stk_subset_groups(s, p.grouplist, p.grouptype, 0, 1, p.group_subflag);
     },
     "GRP", 9999, 0, "kevr_stk_subset_groups"},
    {[](const P& p) { return p.nmscode != 0; },
     [](KEVR_STK_STRUCT* s, int k, int id, P& p) {
       return kevr_stk_subset_nmsind(s, k, id, p.nmscode, 1, p.nms_subflag);
     },
     "NM", 3275, 50, "kevr_stk_subset_all"},
    {[](const P& p) { return p.wicode1 != 0; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) { return kevr_stk_subset_wi(s, p.wicode1, 1); }, "W1", 3276, 50,
     "kevr_stk_subset_all"},
    {[](const P& p) { return p.wicode2 != 0; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) { return kevr_stk_subset_wi(s, p.wicode2, 1); }, "W2", 3277, 50,
     "kevr_stk_subset_all"},
    {[](const P& p) { return p.wicode3 != 0; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) { return kevr_stk_subset_wi(s, p.wicode3, 1); }, "W3", 3278, 50,
     "kevr_stk_subset_all"},
    // A structure without its NASDAQ trait array has no runs to collapse.
    {[](const P& p) { return p.pct != 0; },
     [](KEVR_STK_STRUCT* s, int, int, P& p) {
       const bool traits = (s->loaded & STK_EVENTS) != 0 && s->nasdin_arr != nullptr;
       return traits ? kevr_stk_gen_sum_nasdin(s->nasdin_arr, p.pct) : 0;
     },
     nullptr, 3279, 50, "kevr_stk_subset_all"},
};

void set_status(char* status, const char* text) {
  if (status != nullptr) std::memcpy(status, text, std::strlen(text) + 1);
}

// A shares history that starts after the security's last date (the later of
// the first delisting's date and its next date) is dropped. A security without
// a delisting record has no last date, and its shares stay.
void drop_shares_after_end(KEVR_STK_STRUCT* stk) {
  Delists dl(stk, stk->delist_arr);
  Shares sh(stk, stk->shares_arr);
  if (dl.first() == nullptr || sh.first() == nullptr) return;
  const KEVR_STK_DELIST* d = dl.first();
  const int last = d->dlstdt > d->nextdt ? d->dlstdt : d->nextdt;
  if (sh.first()->shrsdt > last) sh.arr->num = 0;
}

// The first return left after the cuts had its previous price cut away: it
// becomes the code of a return without a usable previous price, unless it is
// the first period of the calendar, which never has one.
void mark_first_return(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* KEVR_STK_STRUCT::*slot, int bit) {
  KEVR_TIMESERIES* ts = (stk->loaded & bit) != 0 ? stk->*slot : nullptr;
  if (ts == nullptr || ts->arr == nullptr || ts->arrtype != KEVR_ELEM_FLOAT || ts->size != 4) return;
  if (ts->beg > 1 && ts->beg < ts->maxarr) static_cast<float*>(ts->arr)[ts->beg] = -66.0f;
}

}  // namespace

int kevr_stk_subset_all(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params,
                        char* status) {
  static const char* const fn = "kevr_stk_subset_all";
  if (stk == nullptr || params == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "stk|params", fn);
    return -1;
  }
  for (const Step& step : kSteps) {
    if (!step.runs(*params)) continue;
    const int r = step.call(stk, kevrnum, setid, *params);
    if (r == -1) {
      kevr_errprintf(step.loc, step.msg, 103, 0, step.who);
      return -1;
    }
    if (r == -2 && step.status != nullptr) {
      set_status(status, step.status);
      return 0;
    }
  }
  const int changed = kevr_stk_gen_hdrfromnam(stk);
  if (changed > 0) {
    const char text[3] = {'O', char('0' + changed), '\0'};  // changed is 1..7
    set_status(status, text);
  } else {
    set_status(status, "OK");
  }
  drop_shares_after_end(stk);
  if (params->fst_ret_missval == 1) {
    mark_first_return(stk, &KEVR_STK_STRUCT::ret_ts, STK_RETURNS);
    mark_first_return(stk, &KEVR_STK_STRUCT::retx_ts, STK_RETXS);
  }
  return 1;
}

int kevr_ind_subset_all(KEVR_IND_STRUCT* ind, int /*kevrnum*/, int /*setid*/, KEVR_IND_SUBSET_PARAMS* params,
                        char* status) {
  static const char* const fn = "kevr_ind_subset_all";
  if (ind == nullptr || params == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "ind|params", fn);
    return -1;
  }
  if (params->bdate != 0 || params->edate != 0) {
    const int r = kevr_ind_subset_range(ind, params);
    if (r == -1) {
      kevr_errprintf(5230, 50, 103, 0, fn);
      return -1;
    }
    if (r == -2) {
      set_status(status, "DT");
      return 0;
    }
  }
  set_status(status, "OK");
  return 1;
}
