// The portfolio and group steps of the stock subset: a security keeps the
// periods in which its assignment in one portfolio series, or its value in one
// group array, is in the accepted list. The gaps between accepted periods are
// cut; a cut that ends the history early rewrites the last delisting record
// with the price period that follows the cut and the code 900 plus the
// exchange of the name in force then; a cut that leaves no data rejects the
// security. The portfolio series and the group arrays themselves are kept out
// of every cut.
#include <cstdio>

#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using namespace kevr_subset_detail;

// The dates of a portfolio series' calendar, with bounds.
struct SeriesDates {
  const KEVR_CAL* cal = nullptr;
  explicit SeriesDates(const KEVR_TIMESERIES* ts) {
    const KEVR_CAL* c = ts->cal;
    if (c != nullptr && (c->caltype & KEVR_CAL_ARR_DATE) != 0 && c->caldt != nullptr && c->ndays >= 0 &&
        c->ndays < c->maxarr)
      cal = c;
  }
  int operator[](int i) const { return cal != nullptr && i >= 1 && i <= cal->ndays ? cal->caldt[i] : 0; }
};

// Failures of the two steps print the PERMNO first.
int failed(const KEVR_STK_STRUCT* stk, int loc, int msg, int cls, const char* what, const char* fn) {
  std::fprintf(stderr, "Permno: %d\n", permno_of(stk));
  kevr_errprintf(loc, msg, cls, 0, what, fn);
  return -1;
}

// The price period that follows the last one on or before `start` (found,
// from a backward search), taken before the cut removes it: the date and the
// price a closing delisting record carries. When no price period lies on or
// before the start, the calendar's first period follows it; none follows a
// start on or after the calendar's last period.
struct Following {
  int date = 0;
  float price = 0.0f;
};
Following following(const PriceCal& pc, int found) {
  const int next = found >= 1 ? found + 1 : 1;
  if (next > pc.ndays()) return {};
  return Following{pc.date(next), pc.price(next)};
}

// Closes the history after the cut that began at `start`: the next date and
// price of the following period, the code 900 plus the exchange of the name
// in force on that date (on the start when no period follows), and the
// returns of a delisted security. -1 after the line name_error when no name
// is in force.
int close_after_cut(KEVR_STK_STRUCT* stk, const Following& f, int start, const char* name_error) {
  Delists dl(stk, stk->delist_arr);
  KEVR_STK_DELIST* d = dl.last();
  if (d == nullptr) return 0;
  d->nextdt = f.date;
  d->dlprc = f.price;
  const int on = f.date != 0 ? f.date : start;
  const int k = kevr_cur_name(stk->names_arr, on, -1);
  if (k < 0) {
    std::fprintf(stderr, "Permno: %d\n", permno_of(stk));
    std::fprintf(stderr, name_error, on);
    return -1;
  }
  d->dlstcd = 900 + static_cast<const KEVR_STK_NAME*>(stk->names_arr->arr)[k].exchcd;
  d->dlretx = -99.0f;
  d->dlret = -99.0f;
  return 0;
}

}  // namespace

int kevr_stk_subset_port(KEVR_STK_STRUCT* stk, KEVR_RNGLIST* portlist, int porttype, int nameflag, int portflag,
                         int subflag) {
  static const char* const fn = "kevr_stk_subset_port";
  const int nports = stk != nullptr && (stk->loaded & STK_PORTS) != 0 && stk->port_ts != nullptr ? stk->num_ports : 0;
  if (porttype < 1 || porttype > nports || stk->port_ts[porttype - 1] == nullptr) {
    std::fprintf(stderr, "Error - Invalid porttype %d passed in kevr_stk_subset_port\n", porttype);
    return -1;
  }
  if (nameflag != 0 && nameflag != 1) {
    std::fprintf(stderr, "Error - Invalid nameflag %d passed in kevr_stk_subset_port\n", nameflag);
    return -1;
  }
  if (portflag != 0 && portflag != 1) {
    std::fprintf(stderr, "Error - Invalid portflag %d passed in kevr_stk_subset_port\n", portflag);
    return -1;
  }
  if (portlist == nullptr) {
    std::fputs("Error - Portfolio list is NULL in kevr_stk_subset_port\n", stderr);
    return -1;
  }
  if (subflag < 0 || subflag > 2) {
    std::fprintf(stderr, "Error - Invalid subflag %d passed in kevr_stk_subset_port\n", subflag);
    return -1;
  }
  // The portfolio series are left out of every cut.
  auto cut_ports = [stk, nameflag, portflag](int a, int b, int d, bool* left) {
    const int saved = stk->num_ports;
    stk->num_ports = 0;
    const int r = cut(stk, a, b, d, nameflag, portflag, 1, left);
    stk->num_ports = saved;
    return r;
  };
  auto wipe_ports = [&]() {
    bool left = false;
    if (cut_ports(0, kOpenEnd, kOpenEnd, &left) != 0) return failed(stk, 9999, 50, 103, fn, fn);
    return -2;
  };

  const KEVR_TIMESERIES* Q = stk->port_ts[porttype - 1];
  const SeriesDates qdt(Q);
  Delists dl(stk, stk->delist_arr);
  const KEVR_STK_DELIST* last = dl.last();
  const int last_dlstdt = last != nullptr ? last->dlstdt : kOpenEnd;
  const int B = Q->beg;
  int E = Q->end;
  if (last != nullptr && last->dlstcd == 100 && last->dlstdt < qdt[E]) --E;
  if (B == 0 && E == 0) return wipe_ports();
  const int lastel = Q->maxarr - 1;
  if (B < 1 || E > lastel || Q->arr == nullptr || Q->size != int(sizeof(KEVR_STK_PORT))) return wipe_ports();

  const int K = E - B + 1 > 0 ? E - B + 1 : 0;
  Scratch<char> ok(K);
  if (!ok.ok()) return failed(stk, 9999, 70, 102, "valid_flag", fn);
  const auto* q = static_cast<const KEVR_STK_PORT*>(Q->arr);
  int V = 0;
  for (int i = B; i <= E; ++i) {
    ok[i - B] = kevr_stk_valid_univlist(portlist, q[i].port_assign) == 0;
    if (ok[i - B] && qdt[i - 1] < last_dlstdt) ++V;
  }
  if (V == 0 || (subflag == 1 && V < K)) return wipe_ports();

  const int A = PriceCal(stk).begin_date();
  const int QB = B == 1 ? qdt[1] : qdt[B - 1];
  if ((V == K && A >= QB) || (subflag == 2 && V > 0)) return 3;
  // A cut that leaves no data rejects the security, as in the other steps.
  bool left = false;
  bool open = false;
  int run = 0;
  if (V == K) {
    if (cut_ports(0, QB, A, &left) != 0) return failed(stk, 9999, 50, 103, fn, fn);
    if (!left) return wipe_ports();
  } else {
    for (int i = B; i <= E; ++i) {
      if (!ok[i - B]) {
        if (!open) {
          open = true;
          run = i == B ? 0 : qdt[i - 1];
        }
      } else if (open) {
        if (cut_ports(run, qdt[i - 1] + 1, A, &left) != 0) return failed(stk, 9999, 50, 103, fn, fn);
        if (!left) return wipe_ports();
        open = false;
      }
    }
  }
  // The security goes on after the series' last assignment.
  const bool tail = !open && qdt[E] < PriceCal(stk).end_date();
  if (tail) {
    open = true;
    run = qdt[E];
  }
  if (open && ((run != 0 && run < last_dlstdt) || tail)) {
    const PriceCal pc(stk);
    const int found = pc.search(run, KEVR_SEARCH_PREV);
    if (found == -1) return failed(stk, 9999, 50, 103, fn, fn);
    const Following f = following(pc, found);
    if (cut_ports(run, kOpenEnd, A, &left) != 0) return failed(stk, 9999, 50, 103, fn, fn);
    if (!left) return wipe_ports();
    if (close_after_cut(stk, f, run, "Error - can't find name index for this nextdt %d in kevr_stk_subset_port\n") != 0)
      return -1;
  }
  return 0;
}

int kevr_stk_subset_groups(KEVR_STK_STRUCT* stk, KEVR_RNGLIST* grouplist, int grouptype, int names_flag,
                           int groupflag, int subflag) {
  static const char* const fn = "kevr_stk_subset_groups";
  const int ngroups =
      stk != nullptr && (stk->loaded & STK_GROUPS) != 0 && stk->group_arr != nullptr ? stk->num_groups : 0;
  if (grouptype < 1 || grouptype > ngroups || stk->group_arr[grouptype - 1] == nullptr) {
    kevr_errprintf(9999, 1701, 101, 0, "grouptype", grouptype, fn);
    return -1;
  }
  if (names_flag != 0 && names_flag != 1) {
    kevr_errprintf(9999, 1701, 101, 0, "names_flag", names_flag, fn);
    return -1;
  }
  if (groupflag != 0 && groupflag != 1) {
    kevr_errprintf(9999, 1701, 101, 0, "groupflag", groupflag, fn);
    return -1;
  }
  if (grouplist == nullptr) {
    std::fputs("Error - Group list is NULL\n", stderr);
    return -1;
  }
  if (subflag < 0 || subflag > 2) {
    std::fprintf(stderr, "Error - subflag %d is not valid.\n", subflag);
    return -1;
  }
  KEVR_ARRAY* G = stk->group_arr[grouptype - 1];
  if (G->arr == nullptr || G->size != int(sizeof(KEVR_STK_GROUP)) || G->num < 0 || G->num > G->maxarr) {
    kevr_errprintf(9999, 1701, 101, 0, "grouptype", grouptype, fn);
    return -1;
  }
  // The group arrays are detached from the structure during every cut.
  auto cut_groups = [stk, names_flag, groupflag](int a, int b, int d, bool* left) {
    KEVR_ARRAY** saved = stk->group_arr;
    stk->group_arr = nullptr;
    const int r = cut(stk, a, b, d, names_flag, groupflag, 1, left);
    stk->group_arr = saved;
    return r;
  };
  auto wipe_groups = [&]() {
    bool left = false;
    if (cut_groups(0, kOpenEnd, kOpenEnd, &left) != 0) return failed(stk, 9999, 0, 103, "kevr_stk_delrng_all", fn);
    return -2;
  };
  const int N = G->num;
  if (N == 0) return wipe_groups();
  const auto* g = static_cast<const KEVR_STK_GROUP*>(G->arr);
  Scratch<char> ok(N);
  if (!ok.ok()) return failed(stk, 9999, 70, 102, "valid_list", fn);
  int V = 0;
  for (int i = 0; i < N; ++i) {
    ok[i] = kevr_stk_valid_univlist(grouplist, g[i].grp_num1) == 0;
    if (ok[i]) ++V;
  }
  if (V == 0 || (subflag == 1 && V < N)) return wipe_groups();
  if (subflag == 2 && V > 0) return 3;

  // A cut that leaves no data rejects the security, as in the other steps.
  const int A = PriceCal(stk).begin_date();
  int gap = 0;
  bool left = false;
  for (int i = 0; i < N; ++i) {
    if (!ok[i]) continue;
    if (cut_groups(gap, g[i].grp_begdt, A, &left) != 0) return failed(stk, 9999, 0, 103, "kevr_stk_delrng_all", fn);
    if (!left) return wipe_groups();
    gap = g[i].grp_enddt;
  }
  const int u = g[N - 1].grp_enddt;
  Delists dl(stk, stk->delist_arr);
  const bool active = dl.last() != nullptr && dl.last()->dlstcd == 100;
  const bool ends_with_prices = u == PriceCal(stk).end_date();
  int end = kOpenEnd;
  bool end_cut = true;
  if (gap == u) end_cut = !(active && ends_with_prices);
  else if (active && ends_with_prices) end = u;
  if (end_cut) {
    const PriceCal pc(stk);
    const int found = pc.search(gap, KEVR_SEARCH_PREV);
    if (found == -1) return failed(stk, 9999, 0, 103, "kevr_cal_search", fn);
    const Following f = following(pc, found);
    if (cut_groups(gap, end, A, &left) != 0) return failed(stk, 9999, 0, 103, "kevr_stk_delrng_all", fn);
    if (!left) return wipe_groups();
    if (close_after_cut(stk, f, gap, "Error - can't find name index for this nextdt %d\n") != 0) return -1;
  }
  return 0;
}
