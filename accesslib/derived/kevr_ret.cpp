// Distribution classes, the accumulation of the distributions of a date
// window, the return between two dated prices and the per-period mapping of
// price factors and dividend amounts.
#include "kevr_ret.h"

#include <algorithm>
#include <cmath>

#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../calendars/kevr_cal.h"
#include "../records/kevr_rec_stock.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"

namespace {

// Turns a security's distributions into price factors and dividend amounts, and from these into
// returns. Each distribution is classed by its code, and one accumulator walks the records of a
// date window, compounding factors and summing amounts. The single return uses it for the window
// between two prices, while the mapping calls it once per period with distributions and passes the
// returned index on as the next start. Both depend on the records being in ex-date order.
constexpr int kDistType = 52;
constexpr int kDelistType = 54;

// True when the array can be read as `count` distribution records.
bool dists_readable(const KEVR_ARRAY* a) {
  return a != nullptr && a->arrtype == kDistType && a->arr != nullptr &&
         a->size >= int(sizeof(KEVR_STK_DIST)) && a->num >= 0 && a->num <= a->maxarr;
}

// Steps by the array's record size and does no bounds check, so callers test dists_readable and
// the index first.
const KEVR_STK_DIST* dist_at(const KEVR_ARRAY* a, int i) {
  return reinterpret_cast<const KEVR_STK_DIST*>(static_cast<const unsigned char*>(a->arr) +
                                                size_t(i) * size_t(a->size));
}

}  // namespace

// Gives 1 for an ordinary amount, 2 for a pure price factor whose amount is not summed, and 0 for
// other amounts. Code 1232 is 1 by its leading digit, and 5523 with facpr 1.0 is 2. A facpr of 0
// or of -1 and below is not a usable factor, so the last digit decides.
int kevr_ret_ordinary(int distcd, float facpr) {
  const int lead = distcd / 1000;
  const int tens = (distcd / 10) % 10;
  const int units = distcd % 10;
  const bool ordinary_units = units == 2 || units == 8;
  if (lead == 1) return 1;
  if (lead == 2 && tens != 3) return ordinary_units ? 1 : 0;
  if (distcd <= 6000 && facpr != 0.0f && !(facpr <= -1.0f)) return 2;
  return ordinary_units ? 1 : 0;
}

// Accumulates from index first through the given date and returns the index of the first record
// after it, or -1 for an unreadable array. An empty window gives factor 1 and amounts 0.
int kevr_ret_payments(double* factor, double* ordamt, double* othamt, KEVR_ARRAY* dists, int first,
                      int date) {
  if (!dists_readable(dists)) {
    kevr_errprintf(1626, 1126, 101, 0, "KEVR_STK_DIST", dists == nullptr ? 0 : dists->arrtype,
                   "kevr_ret_calc");
    return -1;
  }
  double f = 1.0, o = 0.0, x = 0.0;
  int lastfacdt = 0;
  int i = std::max(first, 0);
  for (; i < dists->num; ++i) {
    const KEVR_STK_DIST* d = dist_at(dists, i);
    if (d->exdt > date) break;
    const int cls = kevr_ret_ordinary(d->distcd, d->facpr);
    // Amounts are restated per share held at the start of the window: after a split with facpr 1.0
    // the factor is 2, so a later 0.50 counts as 1.00.
    double amount = double(d->divamt) * f;
    // Above 6000 the amount is paid on the shares given up: facpr -0.1 and an amount of 20 add
    // 2.0, and the factor falls to 0.9.
    if (d->distcd > 6000) amount *= -double(d->facpr);
    if (cls == 1) o += amount;
    else if (cls == 0) x += amount;
    if (cls == 2 || d->distcd > 6000) {
      // Factors on different dates compound, while those on one date add up. From 1, two of 0.5 on
      // the same date give 2.0, not 2.25.
      if (d->exdt > lastfacdt) f *= 1.0 + double(d->facpr);
      else f += double(d->facpr);
      lastfacdt = d->exdt;
    }
  }
  if (factor) *factor = f;
  if (ordamt) *ordamt = o;
  if (othamt) *othamt = x;
  return i;
}

float kevr_ret_calc_one_st(KEVR_ARRAY* dists, float prevprc, float curprc, float* retx, int prevdt,
                           int curdt, int* status) {
  static const char* const fn = "kevr_ret_calc_one";
  // Set to failure until the end is reached, because a returned -1.0 may also be a genuine total
  // loss. Missing codes for zero prices count as success.
  if (status) *status = -1;
  if (prevdt > curdt) {
    kevr_errprintf(9999, 2069, 101, 0, "start/end", prevdt, curdt, fn);
    return -1.0f;
  }
  if (!dists_readable(dists)) {
    kevr_errprintf(1627, 1126, 101, 0, "KEVR_STK_DIST", dists == nullptr ? 0 : dists->arrtype, fn);
    return -1.0f;
  }
  float total;
  float noord;
  if (prevprc == 0.0f) {
    total = noord = KEVR_RET_NOBASE;
  } else if (curprc == 0.0f) {
    total = noord = KEVR_RET_MISSING;
  } else {
    // Quotes may be stored with a negative sign, so the magnitude is what counts.
    const double prev = std::fabs(double(prevprc));
    const double cur = std::fabs(double(curprc));
    // The distributions are in ex-date order: the window starts at the first
    // one that goes ex after the previous date.
    int lo = 0, hi = dists->num;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (dist_at(dists, mid)->exdt <= prevdt) lo = mid + 1;
      else hi = mid;
    }
    if (lo < dists->num && dist_at(dists, lo)->exdt <= curdt) {
      double f, o, x;
      if (kevr_ret_payments(&f, &o, &x, dists, lo, curdt) < 0) {
        kevr_errprintf(1628, 50, 103, 0, fn, fn);
        return -1.0f;
      }
      // With prices 50 and 26, a factor of 2 and an ordinary dividend of 0.50, retx is 52 / 50 - 1
      // = 0.04 and the total return 52.5 / 50 - 1 = 0.05.
      noord = float((cur * f + x) / prev - 1.0);
      total = float((cur * f + x + o) / prev - 1.0);
    } else {
      total = noord = float(cur / prev - 1.0);
    }
  }
  if (retx) *retx = noord;
  if (status) *status = 0;
  return total;
}

// Without a status a caller can't tell an error from a total loss.
float kevr_ret_calc_one(KEVR_ARRAY* dists, float prevprc, float curprc, float* retx, int prevdt,
                        int curdt) {
  return kevr_ret_calc_one_st(dists, prevprc, curprc, retx, prevdt, curdt, nullptr);
}

// Sets a factor and dividend amounts for each calendar period in whichever of the three series are
// given. They must share one calendar. Checks come after ranges and subtypes are set, so a failed
// call can leave those changed.
int kevr_ret_map_payments_itm(KEVR_ARRAY* dists, KEVR_ARRAY* delist, KEVR_TIMESERIES* fp,
                              KEVR_TIMESERIES* odiv, KEVR_TIMESERIES* ndiv) {
  static const char* const fn = "kevr_ret_map_payments";
  if (dists == nullptr || delist == nullptr) {
    kevr_errprintf(6211, 1133, 101, 0, fn);
    return -1;
  }
  if (fp == nullptr && odiv == nullptr && ndiv == nullptr) {
    kevr_errprintf(6212, 1124, 101, 0, fn);
    return -1;
  }
  KEVR_TIMESERIES* const work = ndiv ? ndiv : odiv ? odiv : fp;
  KEVR_CAL* const cal = work->cal;
  struct Out {
    KEVR_TIMESERIES* ts;
    int verifyloc, calloc_;
    const char* name;
    const char* others;
  };
  const Out outs[] = {{fp, 6213, 6214, "fp", "ndiv or odiv"},
                      {odiv, 6215, 6216, "odiv", "fp or ndiv"},
                      {ndiv, 6217, 6218, "ndiv", "fp or odiv"}};
  for (const Out& o : outs) {
    if (o.ts == nullptr) continue;
    // A series without a calendar has no periods to set.
    if (o.ts->cal == nullptr) {
      kevr_errprintf(o.verifyloc, 1258, 101, 0, fn);
      return -1;
    }
    // Set ahead of the verification, which is asked for this same subtype.
    o.ts->beg = 1;
    o.ts->end = o.ts->cal->ndays;
    o.ts->subtype = KEVR_RETURN_NUM;
  }
  for (const Out& o : outs) {
    if (o.ts == nullptr) continue;
    // Only float and double series can take the values; any other element
    // type would be written past its elements.
    if (o.ts->arrtype != KEVR_ELEM_FLOAT && o.ts->arrtype != KEVR_ELEM_DOUBLE) {
      kevr_errprintf(o.verifyloc, 1252, 101, 0, fn);
      return -1;
    }
    const int code = kevr_obj_verify_ts(o.ts, o.ts->arrtype, KEVR_RETURN_NUM, cal->ndays + 1,
                                        o.ts->caltype);
    if (code != 0) {
      kevr_errprintf(o.verifyloc, code, 101, 0, fn);
      return -1;
    }
    // The values are written through float or double pointers, so the element size must agree with
    // the type.
    if (o.ts->size != (o.ts->arrtype == KEVR_ELEM_FLOAT ? 4 : 8)) {
      kevr_errprintf(o.verifyloc, 1252, 101, 0, fn);
      return -1;
    }
    if (o.ts->cal != cal) {
      kevr_errprintf(o.calloc_, 1326, 101, 0, o.name, o.others, fn);
      return -1;
    }
  }
  if (!(cal->caltype & KEVR_CAL_ARR_DATE) || cal->caldt == nullptr || cal->ndays >= cal->maxarr) {
    kevr_errprintf(outs[work == fp ? 0 : work == odiv ? 1 : 2].verifyloc, 1255, 101, 0, fn);
    return -1;
  }
  int dlstdt = 0;
  if (delist->arrtype == kDelistType && delist->arr != nullptr && delist->num > 0 &&
      delist->num <= delist->maxarr && delist->size >= int(sizeof(KEVR_STK_DELIST))) {
    dlstdt = reinterpret_cast<const KEVR_STK_DELIST*>(static_cast<const unsigned char*>(delist->arr) +
                                                      size_t(delist->num - 1) * size_t(delist->size))
                 ->dlstdt;
  }
  // An unreadable array that claims no records passes as having no distributions.
  if (!dists_readable(dists) && dists->num != 0) {
    double f, o, x;
    kevr_ret_payments(&f, &o, &x, dists, 0, 0);  // reports the array
    kevr_errprintf(6219, 50, 103, 0, fn, fn);
    return -1;
  }
  const int ndist = dists_readable(dists) ? dists->num : 0;
  auto put = [](KEVR_TIMESERIES* ts, int i, double v) {
    if (ts == nullptr) return;
    if (ts->arrtype == KEVR_ELEM_FLOAT) static_cast<float*>(ts->arr)[i] = float(v);
    else static_cast<double*>(ts->arr)[i] = v;
  };
  // Distributions up to the date of period 0 fall before the first period and are skipped, or they
  // would be added to period 1.
  int cursor = 0;
  while (cursor < ndist && dist_at(dists, cursor)->exdt <= cal->caldt[0]) ++cursor;
  for (int i = 1; i <= cal->ndays; ++i) {
    put(fp, i, 1.0);
    put(odiv, i, 0.0);
    put(ndiv, i, 0.0);
    // The window stops at the delisting date, if there is one, so a distribution going ex after it
    // enters no period.
    const int wend = dlstdt != 0 && dlstdt < cal->caldt[i] ? dlstdt : cal->caldt[i];
    if (cursor < ndist && dist_at(dists, cursor)->exdt <= wend) {
      double f, o, x;
      const int next = kevr_ret_payments(&f, &o, &x, dists, cursor, wend);
      if (next < 0) {
        kevr_errprintf(6219, 50, 103, 0, fn, fn);
        return -1;
      }
      cursor = next;
      put(fp, i, f);
      put(odiv, i, o);
      // ndiv holds ordinary and other amounts together, not the other amounts alone. For float
      // series each part is rounded before the sum.
      if (ndiv != nullptr) {
        if (ndiv->arrtype == KEVR_ELEM_FLOAT)
          static_cast<float*>(ndiv->arr)[i] = float(o) + float(x);
        else
          static_cast<double*>(ndiv->arr)[i] = o + x;
      }
    }
  }
  return 0;
}

// Refuses a set whose events are not loaded, then passes its own arrays on.
int kevr_ret_map_payments(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* fp, KEVR_TIMESERIES* odiv,
                          KEVR_TIMESERIES* ndiv) {
  if (stk == nullptr || !(stk->loaded & STK_EVENTS)) {
    kevr_errprintf(6211, 1133, 101, 0, "kevr_ret_map_payments");
    return -1;
  }
  return kevr_ret_map_payments_itm(stk->dists_arr, stk->delist_arr, fp, odiv, ndiv);
}
