// Return series from a price series and the distributions, and the marking of
// the periods in which a security traded on no selected exchange.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../calendars/kevr_cal.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_ret.h"

namespace {

constexpr int kNameType = 51;

// The arguments of a range report: name, element type, the requested range
// and the allowed one.
int report_range(int loc, const char* name, const KEVR_TIMESERIES* ts, int beg, int end,
                 const char* fn) {
  // A null series is reported with element type 0 and an upper limit of 0, so callers can pass on
  // the very argument that failed their test.
  return kevr_errprintf(loc, 1125, 101, 0, name, ts ? ts->arrtype : 0, beg, end, 1,
                        ts ? ts->maxarr : 0, fn);
}

bool has_dates(const KEVR_CAL* cal) {
  // Periods count from 1 to ndays, so ndays has to stay below maxarr for caldt[ndays] to lie
  // inside the array.
  return cal != nullptr && (cal->caltype & KEVR_CAL_ARR_DATE) && cal->caldt != nullptr &&
         cal->ndays >= 0 && cal->ndays < cal->maxarr;
}

// An output series that can take periods beg..end of the price calendar.
bool output_ok(const KEVR_TIMESERIES* ts, const KEVR_CAL* cal, int beg, int end) {
  // The series must share the same calendar object, not just an equal one, because one index is
  // used for the same date in every series.
  return ts->cal == cal && end < ts->maxarr && beg >= 1 && ts->arrtype == KEVR_ELEM_FLOAT &&
         ts->arr != nullptr && ts->size == int(sizeof(float));
}

const KEVR_STK_NAME* name_at(const KEVR_ARRAY* a, int i) {
  // Steps by the array's own element size, so records longer than KEVR_STK_NAME are still found;
  // the caller has checked that they are not shorter.
  return reinterpret_cast<const KEVR_STK_NAME*>(static_cast<const unsigned char*>(a->arr) +
                                                size_t(i) * size_t(a->size));
}

const KEVR_STK_DIST* dist_at(const KEVR_ARRAY* a, int i) {
  return reinterpret_cast<const KEVR_STK_DIST*>(static_cast<const unsigned char*>(a->arr) +
                                                size_t(i) * size_t(a->size));
}

}  // namespace

// Walks the name records from last to first, so a record covers the periods from its own start to
// nextstart - 1, and names must be in namedt order. Bits 0 to 3 of exchmask select codes 1 to 4: a
// mask of 5 selects 1 and 3, so periods under 2 or 4 are marked. A mask of 0 would mark all four
// codes.
int kevr_ret_off_exch(KEVR_ARRAY* names, KEVR_TIMESERIES* ret, KEVR_TIMESERIES* retx, int beg,
                      int end, int exchmask) {
  static const char* const fn = "kevr_ret_off_exch";
  if (exchmask < 0 || exchmask > 15) {
    kevr_errprintf(1635, 1131, 101, 0, exchmask, fn);
    return -1;
  }
  if (names == nullptr || names->arrtype != kNameType || names->arr == nullptr ||
      names->size < int(sizeof(KEVR_STK_NAME)) || names->num < 0 || names->num > names->maxarr) {
    kevr_errprintf(1636, 1126, 101, 0, "KEVR_STK_NAME", names ? names->arrtype : 0, fn);
    return -1;
  }
  if (ret == nullptr && retx == nullptr) {
    kevr_errprintf(1640, 1124, 101, 0, fn);
    return -1;
  }
  if (ret != nullptr && (end >= ret->maxarr || beg < 1 || ret->arrtype != KEVR_ELEM_FLOAT ||
                         ret->arr == nullptr)) {
    report_range(1638, "ret", ret, beg, end, fn);
    return -1;
  }
  if (retx != nullptr && (end >= retx->maxarr || beg < 1 || retx->arrtype != KEVR_ELEM_FLOAT ||
                          retx->arr == nullptr)) {
    report_range(1639, "retx", retx, beg, end, fn);
    return -1;
  }
  KEVR_CAL* cal = retx ? retx->cal : ret->cal;
  float* r = ret ? static_cast<float*>(ret->arr) : nullptr;
  float* rx = retx ? static_cast<float*>(retx->arr) : nullptr;
  // One past the last calendar period, so that the last name record runs through to ndays.
  int nextstart = cal ? cal->ndays + 1 : 1;
  for (int k = names->num - 1; k >= 0; --k) {
    const KEVR_STK_NAME* nm = name_at(names, k);
    int code = nm->exchcd;
    // Codes 31 to 34 are treated as 1 to 4; 33 becomes 3 and is tested against bit 2.
    if (code >= 31 && code <= 34) code -= 30;
    const int namedt = nm->namedt;
    const int first = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &namedt, KEVR_SEARCH_NEXT, 0);
    if (first == -2) {
      kevr_errprintf(1637, 1132, 101, 0, namedt, fn);
      return -1;
    }
    if (first < 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_ret_off_exch(namedt1)");
      return -1;
    }
    bool off;
    if (code >= 1 && code <= 4) off = !(exchmask & (1 << (code - 1)));
    else off = code >= 0;  // 0 and codes above 4; negative codes never
    // A nextstart equal to beg passes on purpose: the loop then marks nothing, but period beg
    // still gets its no-base mark for the stretch that ended just before the range.
    if (off && beg <= nextstart && first <= end) {
      const int lo = std::max(first, beg);
      const int hi = std::min(end, nextstart - 1);
      for (int i = lo; i <= hi; ++i) {
        if (r) r[i] = KEVR_RET_OFFEXCH;
        if (rx) rx[i] = KEVR_RET_OFFEXCH;
      }
      if (nextstart <= end) {
        // The first period after a marked stretch would take its base price from inside that
        // stretch, so its return is withdrawn. If it already carries the off-exchange code, the
        // later name record was marked earlier in this backward walk and that code must stay.
        if (r && r[nextstart] != KEVR_RET_OFFEXCH) r[nextstart] = KEVR_RET_NOBASE;
        if (rx && rx[nextstart] != KEVR_RET_OFFEXCH) rx[nextstart] = KEVR_RET_NOBASE;
      }
    }
    nextstart = first;
  }
  return 0;
}

// Makes one pass over the prices, carrying the base price, its period and a cursor into the
// distributions. The distributions must be in exdt order because the cursor moves forward only.
// Outputs are written as the pass goes, so a failure in the distributions or the exchange marking
// leaves them already changed.
int kevr_ret_calc_itm(KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_TIMESERIES* prc,
                      KEVR_TIMESERIES* prc2, KEVR_TIMESERIES* ret, KEVR_TIMESERIES* retx, int beg,
                      int end, int maxgap, int exchmask) {
  static const char* const fn = "kevr_ret_calc";
  if (dists == nullptr || names == nullptr) {
    kevr_errprintf(1618, 1133, 101, 0, fn);
    return -1;
  }
  if (prc == nullptr || prc->cal == nullptr || end >= prc->maxarr || beg < 1 ||
      prc->arrtype != KEVR_ELEM_FLOAT || prc->arr == nullptr || !has_dates(prc->cal) ||
      end < beg || end > prc->cal->ndays) {
    report_range(1623, "price", prc, beg, end, fn);
    return -1;
  }
  if (ret == nullptr && retx == nullptr) {
    kevr_errprintf(1619, 1124, 101, 0, fn);
    return -1;
  }
  KEVR_CAL* const cal = prc->cal;
  if (ret != nullptr && !output_ok(ret, cal, beg, end)) {
    report_range(1620, "ret", ret, beg, end, fn);
    return -1;
  }
  if (retx != nullptr && !output_ok(retx, cal, beg, end)) {
    report_range(1621, "retx", retx, beg, end, fn);
    return -1;
  }
  if (prc2 != nullptr && !output_ok(prc2, cal, beg, end)) {
    report_range(1622, "second price", prc2, beg, end, fn);
    return -1;
  }
  if (maxgap == 0) maxgap = 10;

  const float* p = static_cast<const float*>(prc->arr);
  const float* p2 = prc2 ? static_cast<const float*>(prc2->arr) : nullptr;
  float* r = ret ? static_cast<float*>(ret->arr) : nullptr;
  float* rx = retx ? static_cast<float*>(retx->arr) : nullptr;
  const int* caldt = cal->caldt;

  // The usable periods; none when the price series holds no data.
  int first = std::max(beg, prc->beg);
  int last = std::min(end, prc->end);
  if (prc->beg == 0 || prc->end == 0) {
    // An empty range with first above last makes the fill below cover every period and keeps the
    // main loop from running.
    first = end + 1;
    last = end;
  }
  for (KEVR_TIMESERIES* ts : {ret, retx}) {
    if (ts == nullptr) continue;
    float* v = static_cast<float*>(ts->arr);
    for (int i = beg; i <= end; ++i)
      if (i < first || i > last) v[i] = KEVR_RET_MISSING;
    ts->beg = beg;
    ts->end = end;
    ts->subtype = KEVR_RETURN_NUM;
  }

  const bool dists_ok = dists->arrtype == 52 && dists->arr != nullptr &&
                        dists->size >= int(sizeof(KEVR_STK_DIST)) && dists->num >= 0 &&
                        dists->num <= dists->maxarr;
  const int ndist = dists_ok ? dists->num : 0;
  // A malformed distribution array is an error when it claims records and there are periods to
  // compute; with num 0 it counts as no distributions.
  if (!dists_ok && dists->num != 0 && first <= last) {
    double f, o, x;
    kevr_ret_payments(&f, &o, &x, dists, 0, 0);  // reports the array
    kevr_errprintf(1624, 50, 103, 0, fn, fn);
    return -1;
  }
  double base = 0.0;
  int cursor = 0;
  // Wide enough that beg - maxgap - 1 cannot overflow for any maxgap.
  long long lastbase = (long long)beg - maxgap - 1;
  for (int i = first; i <= last; ++i) {
    // A zero price is no price. Base and cursor stay as they are, so the next priced period spans
    // the gap and collects the distributions that fell in it.
    if (p[i] == 0.0f) {
      if (r) r[i] = KEVR_RET_MISSING;
      if (rx) rx[i] = KEVR_RET_MISSING;
      continue;
    }
    const double pi = std::fabs(double(p[i]));
    float vr, vrx;
    // With maxgap 10 a base at period 5 serves up to period 15, as 5 < 15 - 10 is false; period 16
    // has no base. The starting value of lastbase fails this test too, so caldt[lastbase] is not
    // reached before a base exists.
    if (lastbase < (long long)i - maxgap) {
      vr = vrx = KEVR_RET_NOBASE;
    } else if (base == 0.0) {
      // Zero prices were skipped above, so a zero base can come only from the second price series.
      vr = vrx = KEVR_RET_MISSING;
    } else {
      // Distributions dated on or before the base date belong to earlier returns and must not be
      // counted again.
      const int basedt = caldt[lastbase];
      while (cursor < ndist && dist_at(dists, cursor)->exdt <= basedt) ++cursor;
      if (cursor < ndist && dist_at(dists, cursor)->exdt <= caldt[i]) {
        double f, o, x;
        const int next = kevr_ret_payments(&f, &o, &x, dists, cursor, caldt[i]);
        if (next < 0) {
          kevr_errprintf(1624, 50, 103, 0, fn, fn);
          return -1;
        }
        cursor = next;
        // With base 50, price 26, f = 2, o = 0.5 and x = 0, retx is 52 / 50 - 1 = 0.04 and ret is
        // 52.5 / 50 - 1 = 0.05.
        vrx = float((pi * f + x) / base - 1.0);
        vr = float((pi * f + o + x) / base - 1.0);
      } else {
        vr = vrx = float(pi / base - 1.0);
      }
    }
    if (r) r[i] = vr;
    if (rx) rx[i] = vrx;
    if (p2 == nullptr) {
      base = pi;
      lastbase = i;
    } else if (i >= prc2->beg && i <= prc2->end && prc2->beg > 0) {
      base = std::fabs(double(p2[i]));
      lastbase = i;
    } else {
      base = pi;
      // Outside the range of the second series there is no base to offer, so lastbase is put out
      // of reach and the next priced period gets the no-base code.
      lastbase = (long long)i - maxgap - 1;
    }
  }
  if (exchmask != 0 && kevr_ret_off_exch(names, ret, retx, beg, end, exchmask) != 0) {
    kevr_errprintf(1625, 50, 103, 0, fn, fn);
    return -1;
  }
  return 0;
}

int kevr_ret_calc(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* prc, KEVR_TIMESERIES* prc2,
                  KEVR_TIMESERIES* ret, KEVR_TIMESERIES* retx, int beg, int end, int maxgap,
                  int exchmask) {
  // The distributions and names come from the event data, so the call is refused until those are
  // loaded.
  if (stk == nullptr || !(stk->loaded & STK_EVENTS)) {
    kevr_errprintf(1618, 1133, 101, 0, "kevr_ret_calc");
    return -1;
  }
  return kevr_ret_calc_itm(stk->dists_arr, stk->names_arr, prc, prc2, ret, retx, beg, end, maxgap,
                           exchmask);
}
