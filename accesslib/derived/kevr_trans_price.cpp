// Series derived from prices: factor-adjusted prices translated by a chosen
// selection, the month-end price rule of the fundamentals database, market
// capitalization, capitalization-weighted returns and three element-wise
// transforms on one calendar.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../records/kevr_rec_stock.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_adj.h"
#include "kevr_trans.h"

using namespace kevr_trans_detail;

namespace {

// Frees a temporary series; false after a report at `loc`.
bool free_ts(KEVR_TIMESERIES** ts, int loc, const char* fn) {
  // A null series counts as freed, so cleanup code can pass series that were never created.
  if (*ts == nullptr) return true;
  if (kevr_obj_free_ts(ts, 0) != 0) {
    kevr_errprintf(loc, 50, 103, 0, fn);
    return false;
  }
  *ts = nullptr;
  return true;
}

// The capacity of the factor array of a stock: one record per distribution,
// two more per non-trading gap (a name record with exchange code 0), the first
// and the trailing record. -1 when it does not fit an int.
int factor_capacity(const KEVR_STK_STRUCT* stk) {
  const KEVR_ARRAY* d = stk->dists_arr;
  const KEVR_ARRAY* n = stk->names_arr;
  // The larger of capacity and count is taken, and the sum is kept in 64 bits so that the overflow
  // test at the end works on the true total.
  int64_t cap = d != nullptr ? std::max(d->maxarr, d->num) : 0;
  if (n != nullptr && n->arr != nullptr && n->size >= int(sizeof(KEVR_STK_NAME))) {
    const int num = std::min(n->num, n->maxarr);
    const auto* base = static_cast<const unsigned char*>(n->arr);
    for (int i = 0; i < num; ++i) {
      // Records are stepped by the array's own element size, which may exceed the size of the
      // struct.
      const auto* rec = reinterpret_cast<const KEVR_STK_NAME*>(base + size_t(i) * size_t(n->size));
      if (rec->exchcd == 0) cap += 2;
    }
  }
  // Ten distributions and one name record with exchange code 0 give 10 + 2 + 2 = 14.
  cap += 2;
  return cap > INT32_MAX ? -1 : int(cap);
}

// The factor map makes the periods after the security's last date missing
// with -99.0, the missing value of float series in general. A price's own is
// 0.0, and the selections read a negative price as a quote without a trade,
// so those periods of an adjusted price get 0.0.
void clear_trailing_prices(const KEVR_TIMESERIES* price, KEVR_TIMESERIES* adjusted,
                           const KEVR_ARRAY* factors) {
  if (price->arrtype != KEVR_ELEM_FLOAT || price->subtype != 1 || factors->num < 1) return;
  const auto* r = static_cast<const KEVR_ADJ_FACTOR*>(factors->arr);
  const KEVR_ADJ_FACTOR& last = r[factors->num - 1];
  // Without a trailing record at the end of the factors there is nothing to clear.
  if (last.flag != KEVR_ADJ_FLAG_TRAIL) return;
  const int* caldt = price->cal->caldt;
  auto* p = static_cast<float*>(adjusted->arr);
  // The walk goes back from the last valid period and stops at the first date before the trailing
  // record's start, which relies on ascending calendar dates. If that start falls on period 98 and
  // the price ends at 100, periods 100, 99 and 98 become 0.0.
  for (int j = price->end; j >= price->beg && j >= 1 && caldt[j] >= last.begdt; --j) p[j] = 0.0f;
}

}  // namespace

// ---- Generated prices ------------------------------------------------------------------

int kevr_trans_gen_prc(KEVR_TIMESERIES* price, KEVR_TIMESERIES* target, KEVR_STK_STRUCT* stk,
                       int selector, int adjust, int par_flag) {
  // Runs in two stages: with adjust equal to 1 the price is first turned into a temporary adjusted
  // series, then the selector picks the translation that reduces it to the target's calendar. The
  // caller's price is only read.
  static const char* const fn = "kevr_trans_gen_prc";
  if (selector < 0 || selector > 4) {
    kevr_errprintf(4493, 50, 101, 0, fn);
    return -1;
  }
  // `work` is what the selection reads, either the caller's price or the adjusted copy. Ownership
  // stays with `adjusted`, which is the pointer freed at the end.
  KEVR_TIMESERIES* work = price;
  KEVR_TIMESERIES* adjusted = nullptr;
  if (adjust == 1) {
    if (price == nullptr) {
      kevr_errprintf(4483, 1332, 101, 0, "price", fn);
      return -1;
    }
    if (stk == nullptr) {
      kevr_errprintf(4482, 1332, 101, 0, "stk", fn);
      return -1;
    }
    // This must pass before the price's end is used as an index into the calendar dates below.
    if (!check_ts(price, price->arrtype, price->subtype, price->maxarr, price->caltype, 4483, fn))
      return -1;
    const int capacity = factor_capacity(stk);
    KEVR_ARRAY* factors = nullptr;
    if (capacity < 0 ||
        kevr_obj_init_arr(&factors, KEVR_ADJ_FACTOR_TYPE, 0, capacity, int(sizeof(KEVR_ADJ_FACTOR)),
                          nullptr) != 0) {
      kevr_errprintf(4482, 50, 103, 0, fn);
      kevr_obj_free_arr(&factors, 0);
      return -1;
    }
    // Reports, releases whatever exists so far and yields -1 for the return statement. It captures
    // by reference, so it sees the pointers as they are at the moment of failure.
    auto fail = [&](int loc) {
      kevr_errprintf(loc, 50, 103, 0, fn);
      if (factors != nullptr) kevr_obj_free_arr(&factors, 0);
      if (adjusted != nullptr) kevr_obj_free_ts(&adjusted, 0);
      return -1;
    };
    // The copy has the price's type, capacity and calendar, so both are indexed by the same
    // periods.
    if (kevr_obj_init_ts(&adjusted, price->arrtype, price->subtype, price->maxarr, price->caltype,
                         price->size, price->cal, nullptr) != 0)
      return fail(4483);
    // Factors are normalised at the delisting date when there is one, else at
    // the price's last valid period.
    int refdate = price->cal->caldt[price->end];
    const KEVR_ARRAY* dl = stk->delist_arr;
    if (dl != nullptr && dl->arr != nullptr && dl->num > 0 && dl->num <= dl->maxarr &&
        dl->size >= int(sizeof(KEVR_STK_DELIST))) {
      const auto* last = reinterpret_cast<const KEVR_STK_DELIST*>(
          static_cast<const unsigned char*>(dl->arr) + size_t(dl->num - 1) * size_t(dl->size));
      // The date of the last delisting record replaces the reference date unless it is 0.
      if (last->dlstdt != 0) refdate = last->dlstdt;
    }
    // The factors have to be loaded before they can be mapped onto the price, and the reference
    // date must be settled before that.
    if (kevr_adj_load(stk, factors, refdate, 1, 0, 0) != 0) return fail(4484);
    if (kevr_adj_map_ts(price, adjusted, factors, price->beg, price->end, 1, 1) != 0)
      return fail(4485);
    // This needs the mapped prices and the factor array together, so it sits between the mapping
    // and the release of the factors.
    clear_trailing_prices(price, adjusted, factors);
    if (kevr_obj_free_arr(&factors, 0) != 0) {
      // Dropping the pointer keeps `fail` from trying to free the array a second time.
      factors = nullptr;
      return fail(4486);
    }
    factors = nullptr;
    work = adjusted;
  }
  // A positive rc is the location still to be reported after the switch; -1 means that the report
  // has already been made.
  int rc = 0;
  switch (selector) {
    case 0:
      if (kevr_trans_last(work, target, par_flag) != 0) rc = 4487;
      break;
    case 1: {
      // This case reads the target's fields to size its temporaries, so it needs its own null
      // test.
      if (target == nullptr) {
        rc = 4488;
        break;
      }
      // The two temporaries exist because kevr_trans_last_previous takes them as arguments; their
      // contents are not used here.
      KEVR_TIMESERIES* flags = nullptr;
      KEVR_TIMESERIES* dates = nullptr;
      if (kevr_obj_init_ts(&flags, KEVR_ELEM_INT, 25, target->maxarr, target->caltype, target->size,
                           target->cal, nullptr) != 0) {
        rc = 4488;
      } else if (kevr_obj_init_ts(&dates, KEVR_ELEM_INT, 26, target->maxarr, target->caltype,
                                  target->size, target->cal, nullptr) != 0) {
        rc = 4489;
      } else if (kevr_trans_last_previous(work, target, flags, dates, par_flag) != 0) {
        rc = 4490;
      }
      if (rc != 0) kevr_errprintf(rc, 50, 103, 0, fn);
      // Two separate results make sure that both releases run; joining the calls with && would
      // skip the second after a failed first.
      const bool f1 = free_ts(&flags, 4491, fn);
      const bool f2 = free_ts(&dates, 4492, fn);
      if (rc == 0 && (!f1 || !f2)) rc = -1;
      // This case has made its own report, so a positive location is reduced to -1 to avoid a
      // second one below.
      if (rc != 0) rc = -1;
      break;
    }
    case 2:
      // Store flag 0 keeps the source element itself in the target rather than its prepared form;
      // 6 and 1e-06 are the digits and tolerance of the comparison.
      if (kevr_trans_max_gen(work, target, par_flag, 0, 0, 6, 1e-06) != 0) rc = 4487;
      break;
    case 3:
      // The minimum goes by magnitude and skips zeros, so the 0.0 of a cleared trailing period is
      // not picked.
      if (kevr_trans_min(work, target, par_flag) != 0) rc = 4487;
      break;
    default:
      if (kevr_trans_first(work, target, par_flag) != 0) rc = 8454;
      break;
  }
  if (rc > 0) {
    kevr_errprintf(rc, 50, 103, 0, fn);
    rc = -1;
  }
  // The adjusted copy can go only now, since `work` may point to it during the selection. A failed
  // release turns a successful result into -1.
  if (adjusted != nullptr && !free_ts(&adjusted, 4494, fn)) rc = -1;
  return rc;
}

// ---- Month-end prices -----------------------------------------------------------------

int kevr_trans_mthprc_qtn(KEVR_TIMESERIES* price, KEVR_TIMESERIES* second,
                          KEVR_TIMESERIES** output) {
  // Reduces the price three ways to the output's calendar: as it is, with negatives set to zero,
  // and the second series alongside. A positive last price is used directly; for a negative one
  // the last clamped price is preferred, and the second series fills in when that is zero.
  static const char* const fn = "kevr_trans_mthprc_qtn";
  // Each series is checked against its own subtype, so any float subtype passes. The added bounds
  // keep end and ndays usable as indexes.
  const auto verified = [&](const KEVR_TIMESERIES* ts, int loc) {
    if (ts == nullptr || kevr_obj_verify_ts(ts, KEVR_ELEM_FLOAT, ts->subtype, ts->maxarr,
                                            ts->caltype) != 0 ||
        ts->end >= ts->maxarr || ts->cal->ndays >= ts->maxarr || ts->size != 4) {
      kevr_errprintf(loc, 50, 101, 0, fn);
      return false;
    }
    return true;
  };
  if (!verified(price, 8486) || !verified(second, 8487)) return -1;
  if (output == nullptr || *output == nullptr) {
    kevr_errprintf(8489, 50, 101, 0, fn);
    return -1;
  }
  KEVR_TIMESERIES* out = *output;
  // Tested ahead of the general verification so that a missing calendar gets its own report.
  if (out->cal == nullptr) {
    kevr_errprintf(8490, 51, 101, 0, "null cal", fn);
    return -1;
  }
  if (!verified(out, 8488)) return -1;

  // Clamped last price, last price and last second value on the output's
  // calendar; flags and dates on the price's; the clamped prices.
  KEVR_TIMESERIES* tmp[6] = {};
  const int frees[6] = {8500, 8501, 8502, 8503, 8504, 8505};
  // Tries all six releases even when one fails, and returns the given code or -1 if any release
  // failed.
  auto cleanup = [&](int rc) {
    for (int k = 0; k < 6; ++k)
      if (!free_ts(&tmp[k], frees[k], fn)) rc = -1;
    return rc;
  };
  // The order of the entries must match the order of `tmp`, because the creation loop and the
  // named pointers below rely on the same index.
  struct Make {
    int arrtype, subtype, caltype, size;
    KEVR_CAL* cal;
  } const makes[6] = {
      {KEVR_ELEM_FLOAT, 1, KEVR_CAL_ARR_DATE, price->size, out->cal},
      {KEVR_ELEM_FLOAT, 1, KEVR_CAL_ARR_DATE, price->size, out->cal},
      {KEVR_ELEM_FLOAT, 1, KEVR_CAL_ARR_DATE, price->size, out->cal},
      {KEVR_ELEM_INT, 25, price->caltype, price->size, price->cal},
      {KEVR_ELEM_INT, 26, price->caltype, price->size, price->cal},
      {KEVR_ELEM_FLOAT, 1, price->caltype, 4, price->cal},
  };
  for (int k = 0; k < 6; ++k) {
    const Make& m = makes[k];
    if (kevr_obj_init_ts(&tmp[k], m.arrtype, m.subtype, price->maxarr, m.caltype, m.size, m.cal,
                         nullptr) != 0) {
      // The location follows the index: the first series reports 8491, the sixth 8496.
      kevr_errprintf(8491 + k, 50, 103, 0, fn);
      return cleanup(-1);
    }
  }
  KEVR_TIMESERIES *clampedlast = tmp[0], *last = tmp[1], *lastsecond = tmp[2], *flags = tmp[3],
                  *dates = tmp[4], *clamped = tmp[5];
  const auto* p = static_cast<const float*>(price->arr);
  auto* c = static_cast<float*>(clamped->arr);
  // Negative prices become 0.0, so that the translation of this copy can look past quotes to an
  // earlier positive price.
  for (int i = std::max(price->beg, 1); i <= price->end; ++i) c[i] = p[i] < 0.0f ? 0.0f : p[i];
  clamped->beg = price->beg;
  clamped->end = price->end;
  // All three translations write to the same flags and dates series, each call reusing them;
  // neither is read afterwards.
  if (kevr_trans_last_previous(clamped, clampedlast, flags, dates, 0) != 0) {
    kevr_errprintf(8497, 50, 103, 0, fn);
    return cleanup(-1);
  }
  if (kevr_trans_last_previous(price, last, flags, dates, 0) != 0) {
    kevr_errprintf(8498, 50, 103, 0, fn);
    return cleanup(-1);
  }
  if (kevr_trans_last_previous(second, lastsecond, flags, dates, 0) != 0) {
    kevr_errprintf(8499, 50, 103, 0, fn);
    return cleanup(-1);
  }
  const auto* cl = static_cast<const float*>(clampedlast->arr);
  const auto* lp = static_cast<const float*>(last->arr);
  const auto* ls = static_cast<const float*>(lastsecond->arr);
  auto* o = static_cast<float*>(out->arr);
  // The output holds every period of its calendar, the range of `last` lies
  // inside it.
  for (int i = std::max(last->beg, 1); i <= last->end; ++i) {
    // A last price of -12.5 with a clamped last price of 11.0 gives 11.0; if the clamped one is
    // 0.0, the second series' value is stored. A last price of 0.0 leaves the output element as
    // the caller had it.
    const float v = lp[i];
    if (v > 0.0f) o[i] = v;
    else if (v < 0.0f) o[i] = cl[i] != 0.0f ? cl[i] : ls[i];
  }
  return cleanup(0);
}

// ---- Capitalization and weighted returns --------------------------------------------------

namespace {

// The test against 1 matters for a series whose beg is 0, where element 0 would otherwise count as
// a period.
inline bool in_range(const KEVR_TIMESERIES* ts, int i) { return i >= ts->beg && i <= ts->end && i >= 1; }

// The first and last period from 1 to ndays whose value is not `none`.
void value_range(KEVR_TIMESERIES* ts, const double* v, int ndays, double none) {
  // Gaps inside the range are allowed. With `none` 0.0 and the values 0, 5, 0, 7, 0 in periods 1
  // to 5 the range is 2..4; if no value differs from `none` it is 0/0.
  int beg = 0, end = 0;
  for (int i = 1; i <= ndays; ++i) {
    if (v[i] == none) continue;
    if (beg == 0) beg = i;
    end = i;
  }
  ts->beg = beg;
  ts->end = end;
}

}  // namespace

// Multiplies the absolute price by the shares and stores the product `lag` periods later. A price
// of -10 and 200 shares in period 3 give 2000 in period 3 without lag and in period 4 with lag 1.
int kevr_trans_cap(KEVR_TIMESERIES* price, KEVR_TIMESERIES* shares, KEVR_TIMESERIES* cap, int lag) {
  static const char* const fn = "kevr_trans_cap";
  if (price == nullptr || shares == nullptr || cap == nullptr) {
    kevr_errprintf(price == nullptr ? 4476 : shares == nullptr ? 4477 : 4478, 1332, 101, 0,
                   price == nullptr ? "price" : shares == nullptr ? "shares" : "cap", fn);
    return -1;
  }
  // The price's subtype decides which shares are accepted: 17 requires shares of subtype 15,
  // anything else is checked as price subtype 1 with shares subtype 0. The two pairs also have
  // separate report locations.
  const bool adj = price->subtype == 17;
  if (!check_ts(price, KEVR_ELEM_FLOAT, adj ? 17 : 1, price->maxarr, price->caltype,
                adj ? 4474 : 4476, fn))
    return -1;
  if (!check_ts(shares, KEVR_ELEM_INT, adj ? 15 : 0, shares->maxarr, shares->caltype,
                adj ? 4475 : 4477, fn))
    return -1;
  if (!check_ts(cap, KEVR_ELEM_DOUBLE, 30, cap->maxarr, cap->caltype, 4478, fn)) return -1;
  if (lag != 0 && lag != 1) {
    kevr_errprintf(4479, 1334, 101, 0, 0, 1, fn);
    return -1;
  }
  // The calendars are compared as pointers. Sharing one object means that the same index is the
  // same period in every series, and that ndays fits each capacity check_ts has tested.
  if (price->cal != shares->cal) {
    kevr_errprintf(4480, 1326, 101, 0, "Price", "Shares", fn);
    return -1;
  }
  if (price->cal != cap->cal) {
    kevr_errprintf(4481, 1326, 101, 0, "Price", "Capitalization", fn);
    return -1;
  }
  const int ndays = cap->cal->ndays;
  const auto* p = static_cast<const float*>(price->arr);
  const auto* s = static_cast<const int32_t*>(shares->arr);
  auto* c = static_cast<double*>(cap->arr);
  cap->beg = cap->end = 0;
  c[0] = 0.0;
  // With lag 1 the loop first writes element 2, so element 1 needs its value here.
  if (cap->maxarr > 1) c[1] = 0.0;
  for (int i = 1; i <= ndays; ++i) {
    const int to = i + lag;
    // With lag 1 the product of the last period has no place in the calendar and is dropped.
    if (to > ndays) break;
    // The sign is removed because a negative price marks a quote without a trade. Both factors are
    // converted to double first, so the product is not formed in float or integer arithmetic.
    c[to] = in_range(price, i) && in_range(shares, i) ? std::fabs(double(p[i])) * double(s[i]) : 0.0;
  }
  if (lag == 1) {
    // The first period common to both series has no product from the period before, so its lagged
    // value is zero.
    const int first = std::max(price->beg, shares->beg);
    if (first >= 1 && first <= ndays) c[first] = 0.0;
  }
  // This reads the finished values, so it has to follow all writes. Zeros at either end fall
  // outside the range.
  value_range(cap, c, ndays, 0.0);
  return 0;
}

// Weights each return by the capitalization of the period before. `lag` tells how `cap` is stored:
// 1 means it is already shifted, as kevr_trans_cap does with lag 1, and 0 means it is not.
int kevr_trans_wret(KEVR_TIMESERIES* cap, KEVR_TIMESERIES* ret, KEVR_TIMESERIES* wret, int lag) {
  static const char* const fn = "kevr_trans_wret";
  if (cap == nullptr || ret == nullptr || wret == nullptr) {
    kevr_errprintf(cap == nullptr ? 4501 : ret == nullptr ? 4502 : 4503, 1332, 101, 0,
                   cap == nullptr ? "cap" : ret == nullptr ? "ret" : "wret", fn);
    return -1;
  }
  if (!check_ts(cap, KEVR_ELEM_DOUBLE, 30, cap->maxarr, cap->caltype, 4501, fn)) return -1;
  if (!check_ts(ret, KEVR_ELEM_FLOAT, 2, ret->maxarr, ret->caltype, 4502, fn)) return -1;
  if (!check_ts(wret, KEVR_ELEM_DOUBLE, 5, wret->maxarr, wret->caltype, 4503, fn)) return -1;
  if (lag != 0 && lag != 1) {
    kevr_errprintf(4504, 1334, 101, 0, 0, 1, fn);
    return -1;
  }
  if (cap->cal != ret->cal) {
    kevr_errprintf(4505, 1326, 101, 0, "Capitalization", "Returns", fn);
    return -1;
  }
  if (cap->cal != wret->cal) {
    kevr_errprintf(4506, 1326, 101, 0, "Capitalization", "Weighted returns", fn);
    return -1;
  }
  const int ndays = cap->cal->ndays;
  const auto* c = static_cast<const double*>(cap->arr);
  const auto* r = static_cast<const float*>(ret->arr);
  auto* w = static_cast<double*>(wret->arr);
  wret->beg = wret->end = 0;
  w[0] = -99.0;
  // The loop rewrites this element unless the calendar has no periods.
  if (wret->maxarr > 1) w[1] = -99.0;
  for (int i = 1; i <= ndays; ++i) {
    // A period needs both a return and a capitalization in range; otherwise it gets -99.0, which
    // value_range treats as no value.
    if (!in_range(ret, i) || !in_range(cap, i)) {
      w[i] = -99.0;
      continue;
    }
    const float ri = r[i];
    // A return of exactly -1.0 is still weighted; only smaller values are copied as codes.
    // Otherwise a return of 0.02 on a capitalization of 5000 gives about 100, read from c[i] when
    // lag is 1 and from c[i - 1] when it is 0.
    if (ri < -1.0f) w[i] = ri;  // a missing-return code passes through
    else w[i] = double(ri) * (lag == 1 ? c[i] : c[i - 1]);
  }
  // Zero is a proper weighted return, so the range is measured against -99.0 rather than 0.0.
  value_range(wret, w, ndays, -99.0);
  return 0;
}

// ---- Element-wise transforms --------------------------------------------------------------

int kevr_trans_prcbid(KEVR_TIMESERIES* price, KEVR_TIMESERIES* second, KEVR_TIMESERIES* target) {
  static const char* const fn = "kevr_trans_prcbid";
  if (price == nullptr || second == nullptr || target == nullptr) {
    kevr_errprintf(price == nullptr ? 4833 : second == nullptr ? 4834 : 4835, 1332, 101, 0,
                   price == nullptr ? "price" : second == nullptr ? "second" : "target", fn);
    return -1;
  }
  if (!check_ts(price, KEVR_ELEM_FLOAT, 1, price->maxarr, price->caltype, 4833, fn)) return -1;
  // The second series and the target are verified with the price's capacity and calendar type,
  // because all three are indexed by the price's periods.
  if (!check_ts(second, KEVR_ELEM_FLOAT, 1, price->maxarr, price->caltype, 4834, fn)) return -1;
  if (!check_ts(target, price->arrtype, price->subtype, price->maxarr, price->caltype, 4835, fn))
    return -1;
  const auto* p = static_cast<const float*>(price->arr);
  const auto* s = static_cast<const float*>(second->arr);
  auto* t = static_cast<float*>(target->arr);
  target->beg = price->beg;
  target->end = price->end;
  for (int i = std::max(price->beg, 1); i <= price->end; ++i) {
    const float v = p[i];
    // Nonnegative prices are copied. A price of -10.25 with a second value of 0.5 gives 10.25 -
    // 0.25 = 10.0; without a nonzero second value in range the result is 0.0.
    if (v >= 0.0f) t[i] = v;
    else if (in_range(second, i) && s[i] != 0.0f) t[i] = std::fabs(v) - s[i] / 2.0f;
    else t[i] = 0.0f;
  }
  return 0;
}

int kevr_trans_tonly(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target) {
  static const char* const fn = "kevr_trans_tonly";
  // Both are float series; the target holds at least the source's range.
  const auto fits = [](const KEVR_TIMESERIES* ts, int maxarr) {
    // The null test comes first because the later conditions read the series. `maxarr` is the
    // capacity asked for: 0 for the source, and end + 1 for the target, so a source ending at 40
    // asks for 41 elements.
    return ts != nullptr &&
           kevr_obj_verify_ts(ts, KEVR_ELEM_FLOAT, ts->subtype, maxarr, ts->caltype) == 0 &&
           ts->size == 4 && ts->end < ts->maxarr;
  };
  // The source has to pass before its end is used to state the target's requirement.
  if (!fits(source, 0)) {
    kevr_errprintf(5281, 50, 101, 0, fn);
    return -1;
  }
  if (!fits(target, source->end + 1)) {
    kevr_errprintf(5282, 50, 101, 0, fn);
    return -1;
  }
  const auto* s = static_cast<const float*>(source->arr);
  auto* t = static_cast<float*>(target->arr);
  target->beg = source->beg;
  target->end = source->end;
  // Negative values become 0.0 while the range is copied unchanged, so a zero may stand at its
  // first or last period.
  for (int i = std::max(source->beg, 1); i <= source->end; ++i) t[i] = s[i] < 0.0f ? 0.0f : s[i];
  return 0;
}

int kevr_trans_direct(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target) {
  static const char* const fn = "kevr_trans_direct";
  if (source == nullptr || target == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, source == nullptr ? "source" : "target", fn);
    return -1;
  }
  // Differing element types return -1 without a report, unlike the other failures here.
  if (source->arrtype != target->arrtype) return -1;
  const int at = source->arrtype;
  // Element types other than these three return 0 with the target untouched, so a zero result does
  // not by itself mean that data was copied.
  if (at != KEVR_ELEM_INT && at != KEVR_ELEM_FLOAT && at != KEVR_ELEM_DOUBLE) return 0;
  // Both hold the source's range in elements of the type's own size.
  const int size = natural_size(at);
  // These conditions bound the memcpy below: matching element sizes, a nonnegative ordered range,
  // and an end below both capacities.
  if (source->arr == nullptr || target->arr == nullptr || source->size != size ||
      target->size != size || source->beg < 0 || source->beg > source->end ||
      source->end >= source->maxarr || source->end >= target->maxarr) {
    kevr_errprintf(9999, 1254, 101, 0, fn);
    return -1;
  }
  // An empty 0/0 range makes `from` 1, which is beyond end, so nothing is copied. For a range of
  // 3..7 with 8-byte elements, 40 bytes are copied starting at byte 24.
  const int from = std::max(source->beg, 1);
  if (source->end >= from) {
    std::memcpy(static_cast<unsigned char*>(target->arr) + size_t(from) * size_t(size),
                static_cast<const unsigned char*>(source->arr) + size_t(from) * size_t(size),
                size_t(source->end - from + 1) * size_t(size));
  }
  target->beg = source->beg;
  target->end = source->end;
  return 0;
}
