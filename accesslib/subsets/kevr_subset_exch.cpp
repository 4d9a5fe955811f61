// The exchange step of the stock subset: a security keeps the periods in which
// its name history lists it on a wanted exchange. The history first ends at
// the last price (or the delisting), is then cut to its first name, rejected
// when too few names are on a wanted exchange, closed with a rewritten first
// delisting record where it now ends on an unwanted exchange, and finally cut
// at every name on an unwanted exchange. With share_flag 2 the raw shares
// observations of the first name's period are rebuilt from their flags first
// and one observation is kept aside for a history whose shares the cuts empty.
#include <utility>

#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using namespace kevr_subset_detail;

constexpr const char* kFn = "kevr_stk_subset_exch";

struct NameMark {
  int namedt;
  int exchcd;
};

int fail(int loc) {
  kevr_errprintf(loc, 50, 103, 0, kFn);
  return -1;
}

}  // namespace

int kevr_stk_subset_exch(KEVR_STK_STRUCT* stk, int kevrnum, int setid, int names_flag, int share_flag,
                         int want_exch, int subflag) {
  if (names_flag < 0 || names_flag > 2) {
    kevr_errprintf(3280, 1703, 101, 0, "names_flag", names_flag, kFn);
    return -1;
  }
  if (share_flag < 0 || share_flag > 2) {
    kevr_errprintf(3281, 1703, 101, 0, "share_flag", share_flag, kFn);
    return -1;
  }
  if (want_exch < 1 || want_exch > 15) {
    kevr_errprintf(3282, 1710, 101, 0, "wanted_exchange", want_exch, kFn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(3280, 1110, 101, 0, kFn);
    return -1;
  }
  Names names(stk, stk->names_arr);
  Delists dl(stk, stk->delist_arr);
  Shares sh(stk, stk->shares_arr);
  if (!names.present() || !dl.present() || !sh.present()) {
    kevr_errprintf(3280, 1332, 101, 0, "names|delist|shares", kFn);
    return -1;
  }
  auto wanted = [want_exch](int exchcd) { return kevr_stk_valid_exchcd(exchcd, want_exch) == 0; };

  // Without NASDAQ among the wanted exchanges its traits have no meaning.
  if ((want_exch & 4) == 0 && (stk->loaded & STK_EVENTS) != 0 && stk->nasdin_arr != nullptr)
    stk->nasdin_arr->num = 0;
  if (load_prices(stk, kevrnum, setid, 50, kFn) != 0) return -1;
  // The shares mode of the cuts up to the first name's period; share_flag 2
  // may turn it to 1. The cuts at the names take share_flag mod 2.
  int s = share_flag % 2;
  const int nm = names_flag;

  // A security without names has no period on any exchange.
  if (names.n == 0) {
    if (wipe(stk, nm, s, 0) != 0) return fail(3283);
    return -2;
  }

  PriceCal pc(stk);
  // DL: the last delisting date; a history without a delisting record has no
  // end of its own.
  int DL = dl.last() != nullptr ? dl.last()->dlstdt : kOpenEnd;
  if (share_flag == 2) {
    int i = 0;
    while (i < sh.n && sh.rec[i].shrflg != 0) ++i;
    const int nextdt = dl.last() != nullptr ? dl.last()->nextdt : 0;
    if (i < sh.n && sh.rec[i].shrsdt > (DL > nextdt ? DL : nextdt)) sh.arr->num = sh.n = 0;
  }
  // The history ends with the last price when the delisting lies beyond it
  // and no later price period comes before the delisting.
  if (pc.end() >= 1) {
    const int Dp = pc.end_date();
    const bool last_period = pc.end() >= pc.ndays();
    if (Dp < DL && (last_period || pc.date(pc.end() + 1) <= DL) && dl.last() != nullptr) {
      dl.last()->dlstdt = Dp;
      DL = Dp;
    }
  }
  bool left = false;
  if (cut(stk, DL, kOpenEnd, DL, nm, s, 0, &left) != 0) return fail(3284);
  if (!left) {
    if (cut(stk, 0, DL + 1, kOpenEnd, nm, s, 0, &left) != 0) return fail(3285);
    return -2;
  }
  names.refresh();
  sh.refresh();
  if (names.n == 0) {
    if (wipe(stk, nm, s, 0) != 0) return fail(3283);
    return -2;
  }
  const int first_namedt = names.rec[0].namedt;

  // The raw shares of the first name's period, rebuilt from their flags.
  int kept_shrsdt = 0, kept_shrout = 0;
  bool kept_w = false;
  if (share_flag == 2) {
    if (wanted(names.rec[0].exchcd) && sh.n > 0 && sh.rec[sh.n - 1].shrsdt < first_namedt) s = 1;
    int w = -1;
    for (int i = 0; i < sh.n; ++i)
      if (sh.rec[i].shrsdt < first_namedt && sh.rec[i].shrflg == 0) w = i;
    if (w >= 0) {
      int j = w + 1;
      while (j < sh.n && sh.rec[j].shrflg != 0) ++j;
      if (j < sh.n) {
        for (int k = j - 1; k > w; --k) {
          KEVR_STK_SHARE* r = sh.rec;
          if (r[k].shrflg == 1) {
            if (sh.n >= sh.arr->maxarr - 1) {
              kevr_errprintf(999, 1702, 101, 0, sh.arr->maxarr, kFn);
              return -1;
            }
            std::memmove(r + k + 1, r + k, size_t(sh.n - k) * sizeof(KEVR_STK_SHARE));
            sh.arr->num = ++sh.n;
            KEVR_STK_SHARE& upper = r[k + 1];
            upper.shrout = r[k + 2].shrout;
            const double a = r[k - 1].shrout, b = r[k].shrout, c = upper.shrout;
            r[k].shrsdt = r[k].shrsenddt = kevr_cal_decr(upper.shrsdt);
            r[k].shrflg = 1;
            if (r[k].shrout != 0) r[k].shrout = int(a / b * c + 0.5);
          } else if (r[k].shrflg == 2) {
            r[k].shrout = r[k + 1].shrout;
          }
        }
      }
      kept_shrsdt = sh.rec[w].shrsdt;
      kept_shrout = sh.rec[w].shrout;
      kept_w = true;
    }
  }
  // The observation that spans the first name's date ends the day before it.
  if (share_flag != 1) {
    for (int i = 0; i < sh.n; ++i) {
      if (sh.rec[i].shrsdt < first_namedt && sh.rec[i].shrsenddt >= first_namedt) {
        sh.rec[i].shrsenddt = kevr_cal_decr(first_namedt);
        break;
      }
    }
  }
  if (cut(stk, 0, first_namedt, first_namedt, nm, s, 0, &left) != 0) return fail(3286);
  if (!left) {
    if (cut(stk, kevr_cal_decr(first_namedt), kOpenEnd, kOpenEnd, nm, s, 0, &left) != 0) return fail(3287);
    return -2;
  }
  names.refresh();
  dl.refresh();
  sh.refresh();

  // The names on a wanted exchange that begin by the first delisting.
  const int first_dl = dl.first() != nullptr ? dl.first()->dlstdt : kOpenEnd;
  int V = 0;
  for (int i = 0; i < names.n; ++i)
    if (names.rec[i].exchcd >= 0 && wanted(names.rec[i].exchcd) && names.rec[i].namedt <= first_dl) ++V;
  if (V == 0 || (V < names.n && subflag == 1)) {
    if (wipe(stk, nm, s, 0) != 0) return fail(3283);
    return -2;
  }

  // Closing the history where it ends on an unwanted exchange.
  int w = names.n - 1;
  while (w > 0 && (names.rec[w].exchcd < 0 || (names.rec[w].namedt > first_dl && wanted(names.rec[w].exchcd)))) --w;
  if (!wanted(names.rec[w].exchcd) && dl.first() != nullptr) {
    int v = 0;
    for (int i = w - 1; i >= 0; --i) {
      if (names.rec[i].exchcd >= 0 && wanted(names.rec[i].exchcd)) {
        v = i;
        break;
      }
    }
    if (v + 1 < w) w = v + 1;
    const KEVR_STK_NAME& name = names.rec[w];
    KEVR_STK_DELIST* d = dl.first();
    if (name.namedt <= d->dlstdt) {
      const int found = pc.search(name.namedt, KEVR_SEARCH_NEXT);
      // The period before the name's first period, or the name's own date
      // when the name begins on or before the calendar's first date.
      auto period_before = [&](int f) { return f >= 2 ? pc.date(f - 1) : name.namedt; };
      if (w != v && name.exchcd >= 0) {
        if (found == -1) {
          kevr_errprintf(9999, 50, 103, 0, "kevr_stk_subset_exch(calind)");
          return -1;
        }
        if (found < 0) {
          kevr_errprintf(3288, 1294, 101, 0, name.namedt, pc.calid(), kFn);
          return -1;
        }
        d->dlstdt = name.namedt < pc.date(1) ? name.namedt : period_before(found);
        d->dlstcd = name.exchcd + (name.exchcd >= 30 && name.exchcd <= 59 ? 470 : 500);
        close_delisting(d, -88.0f);
        const float price = pc.price(found);
        if (name.namedt >= pc.date(1) && price != 0.0f) {
          d->nextdt = pc.date(found);
          d->dlprc = price;
        } else {
          d->nextdt = 0;
          d->dlprc = 0.0f;
        }
      } else {
        if (found == -1) {
          kevr_errprintf(9999, 50, 103, 0, "kevr_stk_subset_exch(delind)");
          return -1;
        }
        d->dlstdt = found < 0 ? name.namedt : period_before(found);
        d->dlstcd = 500;
        d->nextdt = 0;
        close_delisting(d, -88.0f);
        // The missing returns from the name's first period on read as those
        // of a security no longer traded.
        if (found >= 1) {
          for (auto [slot, bit] : {std::pair{&KEVR_STK_STRUCT::ret_ts, STK_RETURNS},
                                   std::pair{&KEVR_STK_STRUCT::retx_ts, STK_RETXS}}) {
            KEVR_TIMESERIES* ts = (stk->loaded & bit) != 0 ? stk->*slot : nullptr;
            if (ts == nullptr || ts->arr == nullptr || ts->arrtype != KEVR_ELEM_FLOAT || ts->size != 4) continue;
            float* v = static_cast<float*>(ts->arr);
            const int last = ts->end < ts->maxarr ? ts->end : ts->maxarr - 1;
            for (int i = found; i <= last && v[i] == -99.0f; ++i) v[i] = -77.0f;
          }
        }
      }
    }
  }

  // Every name on an unwanted exchange loses its period; a negative code
  // carries the exchange of the name before it. The names are read from a
  // copy, since a names mode other than 0 trims them as the cuts go.
  const int count = names.n;
  Scratch<NameMark> marks(count);
  if (!marks.ok()) {
    kevr_errprintf(3290, 70, 102, 0, "names", kFn);
    return -1;
  }
  for (int i = 0; i < count; ++i) marks[i] = NameMark{names.rec[i].namedt, names.rec[i].exchcd};
  int carried = 0, aside_shrsdt = 0, aside_shrout = 0;
  bool cut_ran = false, aside = false;
  for (int i = 0; i < count; ++i) {
    if (marks[i].exchcd >= 0) carried = marks[i].exchcd;
    if (wanted(carried)) continue;
    const int K = i + 1 < count ? marks[i + 1].namedt : kOpenEnd;
    dl.refresh();
    const int last_dl = dl.last() != nullptr ? dl.last()->dlstdt : kOpenEnd;
    const int E = marks[i].namedt < last_dl && last_dl < K ? last_dl : K;
    const int from = kevr_cal_decr(marks[i].namedt);
    if (share_flag == 1 && !cut_ran) {
      sh.refresh();
      if (sh.first() != nullptr && sh.first()->shrsdt > from && sh.first()->shrsdt <= E) {
        aside_shrsdt = sh.first()->shrsdt;
        aside_shrout = sh.first()->shrout;
        aside = true;
      }
    }
    if (cut(stk, from, E, PriceCal(stk).begin_date(), nm, share_flag % 2, 0, &left) != 0) return fail(3290);
    cut_ran = true;
    if (!left) {
      if (wipe(stk, nm, share_flag % 2, 0) != 0) return fail(3291);
      return -2;
    }
  }

  sh.refresh();
  dl.refresh();
  names.refresh();
  if (share_flag == 2 && sh.n == 0 && kept_w && names.n > 0 && wanted(names.rec[0].exchcd) &&
      sh.arr->maxarr >= 2) {
    // The one observation kept aside stands for the whole history.
    KEVR_STK_SHARE one{};
    one.shrout = kept_shrout;
    one.shrsdt = kept_shrsdt;
    const int hdr_end = stk->header != nullptr ? stk->header->enddt : 0;
    const int last_dl = dl.last() != nullptr ? dl.last()->dlstdt : 0;
    one.shrsenddt = hdr_end > last_dl ? hdr_end : last_dl;
    if (one.shrsenddt < one.shrsdt) one.shrsenddt = one.shrsdt;
    sh.rec[0] = one;
    sh.arr->num = 1;
  }
  if (share_flag == 1 && sh.n == 1 && cut_ran && aside && aside_shrsdt < sh.rec[0].shrsdt &&
      dl.first() != nullptr && dl.first()->dlstdt < sh.rec[0].shrsdt) {
    sh.rec[0].shrsdt = aside_shrsdt;
    sh.rec[0].shrout = aside_shrout;
  }
  return 0;
}
