// The share-code and SIC steps of the stock subset, one algorithm over the
// codes of the name history: each name is accepted or not, the counts and the
// mode decide whether the security is rejected, kept whole or cut, and the
// periods of the rejected names are cut. When the cut shortens the end of the
// history, the last delisting record closes it with the code 900 plus the
// exchange of the first rejected name at the end; the share-code step also
// moves a delisting that lies beyond the last price back to the end of the
// name in force there.
#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using namespace kevr_subset_detail;

// What tells the two steps apart.
struct CodeStep {
  const char* fn;
  const char* flag_name;  // the second mode argument
  const char* scratch;    // the scratch array in allocation reports
  const char* search_who;
  bool moves_delisting;   // the share-code step's last stage
};

const CodeStep kShrcd{"kevr_stk_subset_shrcd", "share_flag", "shrcdflag", "kevr_stk_subset_shrcd(nameind)", true};
const CodeStep kSiccd{"kevr_stk_subset_siccd", "sic_flag", "siccdflag", "kevr_stk_subset_siccd(nameind)", false};

struct Walked {
  int namedt;
  bool ok;
};

template <class Accept>
int subset_codes(KEVR_STK_STRUCT* stk, int m, int s, int subflag, const CodeStep& step, Accept accept) {
  const char* fn = step.fn;
  if (m != 0 && m != 1) {
    kevr_errprintf(3292, 1701, 101, 0, "names_flag", m, fn);
    return -1;
  }
  if (s != 0 && s != 1) {
    kevr_errprintf(3293, 1701, 101, 0, step.flag_name, s, fn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(3292, 1110, 101, 0, fn);
    return -1;
  }
  Names names(stk, stk->names_arr);
  if (!names.present()) {
    kevr_errprintf(3292, 1332, 101, 0, "names", fn);
    return -1;
  }
  const int N = names.n;
  Scratch<Walked> w(names.arr->maxarr);
  if (!w.ok()) {
    kevr_errprintf(3294, 70, 102, 0, step.scratch, fn);
    return -1;
  }
  // The marks, and the exchange X of the name after the last accepted one (a
  // negative code carries the last code that is not).
  int V = 0, L = -1, X = 0, carried = 0;
  for (int i = 0; i < N; ++i) {
    const KEVR_STK_NAME& nm = names.rec[i];
    if (nm.exchcd >= 0) carried = nm.exchcd;
    w[i] = Walked{nm.namedt, accept(nm)};
    if (w[i].ok) {
      ++V;
      L = i;
    } else if (L == i - 1 && L >= 0) {
      X = carried;
    }
  }
  auto fail = [fn](int loc) {
    kevr_errprintf(loc, 50, 103, 0, fn);
    return -1;
  };
  if (V == 0 || (subflag == 1 && V < N)) {
    if (wipe(stk, 0, 0) != 0) return fail(3295);
    return -2;
  }
  if (V == N || (subflag == 2 && V > 0)) return 3;

  bool left = false;
  if (!w[0].ok) {
    if (cut(stk, 0, w[0].namedt, w[0].namedt, m, 0, 1, &left) != 0) return fail(3296);
    if (!left) {
      if (wipe(stk, 0, 0) != 0) return fail(3297);
      return -2;
    }
  }
  const bool last_rejected = !w[N - 1].ok;
  float kept_price = 0.0f;
  int D0 = kOpenEnd;
  if (last_rejected) {
    PriceCal pc(stk);
    const int at = pc.search(w[L + 1].namedt, KEVR_SEARCH_EXACT);
    if (at == -1) {
      kevr_errprintf(9999, 50, 103, 0, step.search_who);
      return -1;
    }
    kept_price = at >= 1 ? pc.price(at) : 0.0f;
    Delists dl(stk, stk->delist_arr);
    if (dl.last() != nullptr) D0 = dl.last()->dlstdt;
    if (cut(stk, kevr_cal_decr(w[N - 1].namedt), kOpenEnd, pc.begin_date(), m, s, 1, &left) != 0) return fail(3298);
    if (!left) {
      if (wipe(stk, m, s) != 0) return fail(3299);
      return -2;
    }
  }
  for (int k = N - 2 + m; k >= 0; --k) {
    if (w[k].ok) continue;
    const int to = k + 1 < N ? w[k + 1].namedt : kOpenEnd;
    if (cut(stk, kevr_cal_decr(w[k].namedt), to, PriceCal(stk).begin_date(), m, s, 1, &left) != 0) return fail(3300);
    if (!left) {
      if (wipe(stk, m, s) != 0) return fail(3301);
      return -2;
    }
  }
  Delists dl(stk, stk->delist_arr);
  KEVR_STK_DELIST* d = dl.last();
  if (last_rejected && d != nullptr && d->dlstdt < D0) {
    d->dlstcd = (X >= 30 && X <= 59 ? X - 30 : X) + 900;
    d->nextdt = 0;
    close_delisting(d, -99.0f);
    if (kept_price != 0.0f) {
      d->dlprc = kept_price;
      d->nextdt = w[L + 1].namedt;
    }
  }
  if (step.moves_delisting && d != nullptr) {
    // A delisting beyond the period D1 after the last price moves back to the
    // end of the name in force on D1: to the day before the name that follows
    // it (the first beginning on or after D1), or the last price period on
    // or before that day. When no name follows, the name in force runs on
    // and the delisting stays: moved to the day before that name itself, it
    // would fall before the name's prices.
    PriceCal pc(stk);
    names.refresh();
    if (pc.end() >= 1 && pc.end() < pc.ndays()) {
      const int D1 = pc.date(pc.end() + 1);
      if (D1 < d->dlstdt) {
        int k = names.n - 1;
        while (k > 0 && !(names.rec[k - 1].namedt < D1)) --k;
        if (k > 0 && names.rec[k].namedt >= D1) {
          const int t = kevr_cal_decr(names.rec[k].namedt);
          if (pc.calid() == KEVR_CALID_DAILY) {
            const int at = pc.search(t, KEVR_SEARCH_PREV);
            if (at < 1) {
              kevr_errprintf(999, 50, 103, 0, fn);
              return -1;
            }
            d->dlstdt = pc.date(at);
          } else {
            d->dlstdt = t;
          }
          d->dlstcd = 900;
          d->nextdt = 0;
          d->dlprc = 0.0f;
        }
      }
    }
  }
  return 0;
}

}  // namespace

int kevr_stk_subset_shrcd(KEVR_STK_STRUCT* stk, KEVR_SHRCD_MASK* shrcode, int names_flag, int share_flag,
                          int subflag) {
  return subset_codes(stk, names_flag, share_flag, subflag, kShrcd, [shrcode](const KEVR_STK_NAME& nm) {
    return kevr_stk_valid_shrcd(shrcode, nm.shrcd) == 0;
  });
}

int kevr_stk_subset_siccd(KEVR_STK_STRUCT* stk, KEVR_RNGLIST* siclist, int names_flag, int sic_flag, int subflag) {
  return subset_codes(stk, names_flag, sic_flag, subflag, kSiccd, [siclist](const KEVR_STK_NAME& nm) {
    return kevr_stk_valid_sic(siclist, nm.siccd) == 0;
  });
}
