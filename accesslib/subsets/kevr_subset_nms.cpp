// The NASDAQ market-tier step of the stock subset: the periods in which the
// security trades on NASDAQ (exchange 3) in a tier that nmscode does not allow
// are cut. The name history gives segments of one exchange, the NASDAQ trait
// history segments of one tier; merged by start date they give the change
// points, each with the exchange and the tier in force from its date. The
// points are walked from the last to the first: the failing ones are cut, and
// the passing point that ends the history rewrites the last delisting record
// when the history now ends before it.
#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using namespace kevr_subset_detail;

constexpr const char* kFn = "kevr_stk_subset_nmsind";

struct Segment {
  int start;
  int end;
  int value;  // exchange (mod 30) or tier
};

struct Point {
  int date;
  int exch;
  int tier;
};

// A point fails when it is on NASDAQ in a tier the code does not allow; code
// 0 allows every tier.
bool fails(const Point& p, int nmscode) {
  return p.exch == 3 && nmscode != 0 && kevr_stk_valid_nmsind(nmscode, p.tier) != 0;
}

}  // namespace

int kevr_stk_subset_nmsind(KEVR_STK_STRUCT* stk, int kevrnum, int setid, int nmscode, int share_flag,
                           int subflag) {
  if (nmscode < 0 || nmscode > 7) {
    kevr_errprintf(3307, 1711, 101, 0, "nms_flag", nmscode, kFn);
    return -1;
  }
  if (share_flag != 0 && share_flag != 1) {
    kevr_errprintf(3308, 1701, 101, 0, "share_flag", share_flag, kFn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(3307, 1110, 101, 0, kFn);
    return -1;
  }
  Names names(stk, stk->names_arr);
  Events<KEVR_STK_NASDIN> traits(stk, stk->nasdin_arr);
  if (!names.present()) {
    kevr_errprintf(3307, 1332, 101, 0, "names", kFn);
    return -1;
  }

  // Exchange segments: a negative code or the same exchange continues one.
  Scratch<Segment> ex(names.arr->maxarr);
  if (!ex.ok()) {
    kevr_errprintf(5284, 70, 102, 0, "names array", kFn);
    return -1;
  }
  int nex = 0;
  for (int i = 0; i < names.n; ++i) {
    const KEVR_STK_NAME& nm = names.rec[i];
    if (nex > 0 && (nm.exchcd < 0 || nm.exchcd % 30 == ex[nex - 1].value)) ex[nex - 1].end = nm.nameenddt;
    else ex[nex++] = Segment{nm.namedt, nm.nameenddt, nm.exchcd % 30};
  }
  // Tier segments: the same tier continues one.
  Scratch<Segment> tier(traits.present() ? traits.arr->maxarr : 1);
  if (!tier.ok()) {
    kevr_errprintf(5285, 70, 102, 0, "nasdin array", kFn);
    return -1;
  }
  int ntier = 0;
  for (int i = 0; i < traits.n; ++i) {
    const KEVR_STK_NASDIN& t = traits.rec[i];
    if (ntier > 0 && t.nsd_num2 == tier[ntier - 1].value) tier[ntier - 1].end = t.nsd_enddt;
    else tier[ntier++] = Segment{t.nsd_begdt, t.nsd_enddt, t.nsd_num2};
  }

  // Change points: the two segment lists merged by start date.
  Scratch<Point> pts(nex + ntier);
  if (!pts.ok()) {
    kevr_errprintf(5286, 70, 102, 0, "name/nasdin array", kFn);
    return -1;
  }
  int K = 0, i = 0, j = 0;
  while (i < nex && j < ntier) {
    if (ex[i].start < tier[j].start) {
      pts[K++] = Point{ex[i].start, ex[i].value, j > 0 ? tier[j - 1].value : 0};
      ++i;
    } else if (tier[j].start < ex[i].start) {
      pts[K++] = Point{tier[j].start, i > 0 ? ex[i - 1].value : 0, tier[j].value};
      ++j;
    } else {
      pts[K++] = Point{ex[i].start, ex[i].value, tier[j].value};
      ++i;
      ++j;
    }
  }
  for (; i < nex; ++i) {
    const bool on = ntier > 0 && tier[ntier - 1].end >= ex[i].start;
    pts[K++] = Point{ex[i].start, ex[i].value, on ? tier[ntier - 1].value : 0};
  }
  for (; j < ntier; ++j) {
    const bool on = nex > 0 && ex[nex - 1].end >= tier[j].start;
    pts[K++] = Point{tier[j].start, on ? ex[nex - 1].value : 0, tier[j].value};
  }

  const int first_namedt = names.n > 0 ? names.rec[0].namedt : 0;
  int F = 0, B = 0;
  for (int p = 0; p < K; ++p) {
    if (fails(pts[p], nmscode)) ++F;
    if (p > 0 && pts[p].date - 1 < first_namedt) ++B;
  }
  if (subflag == 2 && F < K) return 0;
  if ((subflag == 1 && F > 0) || (subflag == 0 && (F == K || F >= K - B))) {
    if (wipe(stk, 0, 0) != 0) {
      kevr_errprintf(3311, 0, 103, 0, "kevr_stk_delrng_all");
      return -1;
    }
    return -2;
  }

  if (load_prices(stk, kevrnum, setid, 0, kFn) != 0) return -1;
  Delists dl(stk, stk->delist_arr);
  const int LD = dl.last() != nullptr ? dl.last()->dlstdt : kOpenEnd;
  bool pending = true;
  float kept_price = 0.0f;
  int kept_date = 0;
  bool left = false;
  for (int p = K - 1; p >= 0; --p) {
    const Point& pt = pts[p];
    PriceCal pc(stk);
    const int next = p + 1 < K ? pts[p + 1].date : kOpenEnd;
    if (!fails(pt, nmscode)) {
      const int end = p + 1 < K ? pts[p + 1].date - 1 : kOpenEnd;
      const int at = pc.search(end, KEVR_SEARCH_PREV);
      if (at == -1) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_stk_subset_nmsind(nameind)");
        return -1;
      }
      // A point that ends before the price calendar begins has no period of
      // its own to close the history on.
      dl.refresh();
      KEVR_STK_DELIST* d = dl.last();
      if (pending && at >= 1 && d != nullptr && pc.date(at) < LD) {
        const int D = pc.date(at);
        d->nextdt = 0;
        close_delisting(d, -99.0f);
        if (D > pc.end_date()) {
          d->dlstdt = pc.end_date();
          d->dlstcd = 900;
        } else {
          d->dlstdt = D;
          d->dlstcd = 903;
          if (kept_price != 0.0f) {
            d->dlprc = kept_price;
            d->nextdt = kept_date;
          }
        }
        kevr_stk_delrng_resetdt(stk, STK_ALL_MODULES);
      }
      pending = false;
      continue;
    }
    if (pending) {
      const int at = pc.search(pt.date, KEVR_SEARCH_NEXT);
      if (at == -1) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_stk_subset_nmsind(nameind)");
        return -1;
      }
      kept_price = at >= 1 ? pc.price(at) : 0.0f;
      kept_date = kept_price != 0.0f ? pc.date(at) : 0;
    }
    if (pt.date == first_namedt) {
      if (cut(stk, 0, pt.date, kOpenEnd, 0, 0, 1, &left) != 0) {
        kevr_errprintf(3310, 0, 103, 0, "kevr_stk_delrng_all(1)");
        return -1;
      }
      if (!left) {
        if (wipe(stk, 0, 0) != 0) {
          kevr_errprintf(3311, 0, 103, 0, "kevr_stk_delrng_all(2)");
          return -1;
        }
        return -2;
      }
    }
    if (cut(stk, pt.date - 1, next, PriceCal(stk).begin_date(), 0, share_flag, 1, &left) != 0) {
      kevr_errprintf(3312, 0, 103, 0, "kevr_stk_delrng_all(3)");
      return -1;
    }
    if (!left) {
      if (wipe(stk, 0, share_flag) != 0) {
        kevr_errprintf(3313, 0, 103, 0, "kevr_stk_delrng_all");
        return -1;
      }
      return -2;
    }
  }
  return 0;
}
