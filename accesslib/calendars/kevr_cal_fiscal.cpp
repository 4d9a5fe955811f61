// Fiscal calendars. A fiscal calendar is a copy of a base calendar whose
// period dates move, period by period, to the ends of the fiscal periods that
// the data's fiscal-year-end month of each period gives. Its dates never
// decrease but may repeat.
#include "kevr_cal_fiscal.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_cal.h"

namespace {

// Shift of a fiscal-year-end month: 0..5 as is, 6..12 as month - 12; a month
// of 0 (none) or one outside 0..12 acts as 12.
int shift_of(int fyr) {
  if (fyr >= 1 && fyr <= 5) return fyr;
  if (fyr >= 6 && fyr <= 12) return fyr - 12;
  return 0;
}

// The first of periods 1..n of arr whose date is on or after `date`, n when
// none is (the upward search stops at the period count).
int first_on_or_after(const int* arr, int n, int date) {
  const int* p = std::lower_bound(arr + 1, arr + n + 1, date);
  const int k = int(p - arr);
  return k > n ? n : k;
}

int add_days(int date, int days) {
  const int lin = kevr_cal_dt2lin(date);
  if (lin < 0) return date;
  const int d = kevr_cal_lin2dt(lin + days);
  return d < 0 ? date : d;
}

// A calendar whose date array can be read for periods 1..ndays.
bool has_dates(const KEVR_CAL* c) {
  return c != nullptr && c->caldt != nullptr && (c->caltype & KEVR_CAL_ARR_DATE) != 0 &&
         c->ndays >= 1 && c->ndays < c->maxarr;
}

// Where a shift reads its fiscal-year-end months and codes.
struct Source {
  KEVR_TIMESERIES* fyr_ts;  // period descriptors or fiscal-year-end months
  int fyr_ofs;              // byte of the month within an element
  KEVR_TIMESERIES* src_ts;  // source codes, null: no source test
  int src_ofs;
  KEVR_TIMESERIES* upd_ts;  // update codes, null: no update test
  int upd_ofs;

  static int get(const KEVR_TIMESERIES* t, int ofs, int p) {
    int v;
    std::memcpy(&v, static_cast<const char*>(t->arr) + size_t(p) * size_t(t->size) + ofs, 4);
    return v;
  }
  int fyr(int p) const { return get(fyr_ts, fyr_ofs, p); }
  void set_fyr(int p, int v) {
    std::memcpy(static_cast<char*>(fyr_ts->arr) + size_t(p) * size_t(fyr_ts->size) + fyr_ofs, &v,
                4);
  }
  // The descriptor of period p marks a period without fresh data.
  bool coded(int p) const {
    if (src_ts != nullptr && p < src_ts->maxarr && get(src_ts, src_ofs, p) == 99) return true;
    if (upd_ts != nullptr && p < upd_ts->maxarr && get(upd_ts, upd_ofs, p) == 0) return true;
    return false;
  }
};

enum class Variant { Qtn, Zmb, Lag };

// A series the shift can read: its calendar's periods fit its buffer and its
// elements hold a 4-byte field at `ofs`.
bool readable(const KEVR_TIMESERIES* t, int ofs) {
  return t != nullptr && t->arr != nullptr && t->cal != nullptr && t->size >= ofs + 4 &&
         t->cal->ndays >= 0 && t->cal->ndays < t->maxarr && t->beg >= 0 && t->end >= t->beg &&
         t->end < t->maxarr && (t->beg > 0 || t->end == 0);
}

int build(KEVR_CAL* cal, Source src, KEVR_CAL* base, KEVR_CAL* out, Variant v, const char* fn) {
  KEVR_TIMESERIES* ts = src.fyr_ts;
  KEVR_CAL* tscal = ts->cal;
  if (!has_dates(base) || !has_dates(tscal) || !has_dates(cal) || out == nullptr) {
    kevr_errprintf(2058, 1005, 101, 0, fn);
    return -1;
  }
  const int copybits = v == Variant::Zmb ? out->caltype : base->caltype;
  if (kevr_obj_copy_cal(out, base, copybits, 1, 1, base->ndays) != 0) {
    kevr_errprintf(4042, 50, 101, 0, fn);
    return -1;
  }
  out->calid = base->calid + KEVR_CALID_FISCAL_OFFSET;
  if (!has_dates(out)) {
    kevr_errprintf(2058, 1005, 101, 0, fn);
    return -1;
  }

  // Months outside the used range take those of its first and last period.
  const int tsn = tscal->ndays;
  if (ts->beg >= 1) {
    const int mb = src.fyr(ts->beg), me = src.fyr(ts->end);
    for (int p = 1; p < ts->beg; ++p) src.set_fyr(p, mb);
    for (int p = ts->end + 1; p <= tsn; ++p) src.set_fyr(p, me);
  }

  const int nb = base->ndays;
  const int* bdt = base->caldt;
  const int bfirst = bdt[1], blast = bdt[nb];
  const int k = first_on_or_after(tscal->caldt, tsn, bfirst);
  const int s0 = shift_of(src.fyr(k));
  int D;
  {
    int y, m, d;
    kevr_cal_dt2parts(bfirst, &y, &m, &d);
    m += s0 < 0 ? -s0 : s0;
    if (m > 12) {
      m -= 12;
      ++y;
    }
    D = y * 10000 + m * 100 + d;
  }
  const int k2 = first_on_or_after(bdt, nb, D);

  const int id = base->calid;
  const bool monthend = id == KEVR_CALID_MONTHLY || id == KEVR_CALID_ANNUAL ||
                        id == KEVR_CALID_QUARTERLY ||
                        (v == Variant::Zmb && id == KEVR_CALID_SEMIANNUAL);
  const bool weekly = v != Variant::Zmb && id == KEVR_CALID_WEEKLY;
  if (!monthend && v == Variant::Zmb && id != KEVR_CALID_DAILY) {
    kevr_errprintf(9999, 2061, 101, 0, "calid", id, fn);
    return -1;
  }

  int* odt = out->caldt;
  const int no = out->ndays;
  int kk = 1;
  for (int i = 1; i <= no; ++i) {
    const int I = i < nb ? i : nb;
    while (kk < tsn && tscal->caldt[kk] < bdt[I]) ++kk;
    const int f = src.fyr(kk);
    const int s = shift_of(f);
    int y, m;
    kevr_cal_dt2parts(bdt[I], &y, &m, nullptr);
    bool unresolved = false;  // a month end before the monthly calendar
    int date;
    if (monthend) {
      int ty = y, tm = m + s;
      while (tm < 1) {
        tm += 12;
        --ty;
      }
      while (tm > 12) {
        tm -= 12;
        ++ty;
      }
      const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      int last = mdays[tm - 1];
      if (tm == 2 && ((ty % 4 == 0 && ty % 100 != 0) || ty % 400 == 0)) last = 29;
      const int key = ty * 10000 + tm * 100 + last;
      const int r = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0);
      if (r == -1) {
        kevr_errprintf(2058, 50, 103, 0, fn);
        return -1;
      }
      if (r >= 1) {
        date = cal->caldt[r];
      } else {
        unresolved = true;
        date = i > 1 ? odt[i - 1] : bfirst;
      }
    } else {
      // The fiscal year's first day.
      int F;
      if (f >= 6 && f <= 11) F = (y - 1) * 10000 + (f + 1) * 100 + 1;
      else if (f >= 1 && f <= 5) F = y * 10000 + (f + 1) * 100 + 1;
      else F = y * 10000 + 101;
      const int jan1 = y * 10000 + 101;
      const int J = jan1 > blast ? nb : first_on_or_after(bdt, nb, jan1);
      int p;
      if (weekly) {
        const int L = kevr_cal_dt2lin(F);
        if (L < 0) {
          kevr_errprintf(2058, 50, 103, 0, fn);
          return -1;
        }
        const int T = kevr_cal_lin2dt(L + ((11 - (L % 7)) % 7));
        const int k3 = first_on_or_after(bdt, nb, T);
        p = s > 0 && k3 == 1 ? k2 : k3;
      } else {
        int K = kevr_cal_search(base, KEVR_CAL_ARR_DATE, &F, KEVR_SEARCH_NEXT, 0);
        if (K == -1) {
          kevr_errprintf(2058, 50, 103, 0, fn);
          return -1;
        }
        if (K < 1) K = nb + 1;  // the fiscal year starts after the base's last date
        p = s > 0 && K == 1 ? k2 : K;
      }
      // An index outside the base is held at its first or last period; past
      // the end the dates continue below.
      const int idx = p + I - J;
      date = bdt[idx < 1 ? 1 : (idx > nb ? nb : idx)];
      if (s > 0 && i > 1 && odt[i - 1] >= blast) date = add_days(odt[i - 1], weekly ? 7 : 1);
    }
    const bool inside = v == Variant::Lag ? (ts->beg < i && i <= ts->end)
                                          : (ts->beg < i && i < ts->end);
    if (inside && src.coded(i) && (v == Variant::Lag || src.fyr(i) == 0 ||
                                   src.fyr(i) != src.fyr(i - 1))) {
      date = odt[i - 1];
      unresolved = false;
    } else if (i > 1 && date < odt[i - 1]) {
      date = odt[i - 1];
    }
    if (s0 < 0 && bdt[I] < D) {
      date = bfirst;
      unresolved = false;
    }
    if (unresolved) {
      kevr_errprintf(2058, 2166, 101, 0, "dateind", 0, cal->ndays);
      return -1;
    }
    odt[i] = date;
  }
  for (int i = no - 1; i >= 2; --i)
    if (odt[i] == odt[i - 1] && odt[i + 1] >= odt[i]) odt[i] = odt[i + 1];
  return 0;
}

int shift_qtn(KEVR_CAL* cal, KEVR_TIMESERIES* ts, KEVR_CAL* base, KEVR_CAL* out, Variant v) {
  static const char* const fn = "kevr_cal_shift";
  if (cal == nullptr || cal->calid != KEVR_CALID_MONTHLY) {
    kevr_errprintf(2058, 1121, 101, 0, cal != nullptr ? cal->calid : 0);
    return -1;
  }
  // Period descriptors: month at byte 8, update code at 20, source code at 24.
  if (!readable(ts, 24)) {
    kevr_errprintf(2058, 1332, 101, 0, "ts (or arr or cal)", fn);
    return -1;
  }
  return build(cal, Source{ts, 8, ts, 24, ts, 20}, base, out, v, fn);
}

int fycal_search(KEVR_CAL* fcal, KEVR_TIMESERIES* ts, int* key, int mode) {
  if (ts->beg < 1 || ts->end < ts->beg) return KEVR_NOT_FOUND;
  const int hi = ts->end < fcal->ndays ? ts->end : fcal->ndays;
  if (hi < ts->beg) return KEVR_NOT_FOUND;
  int r = kevr_cal_datecmp(key, fcal->caldt, ts->beg, hi, mode);
  if (r < 0) return KEVR_NOT_FOUND;
  while (r - 1 >= ts->beg && fcal->caldt[r - 1] == fcal->caldt[r]) --r;
  return r;
}

bool fycal_args_ok(const KEVR_CAL* fcal, const KEVR_TIMESERIES* ts, const int* key) {
  return ts != nullptr && ts->cal != nullptr && fcal != nullptr && key != nullptr &&
         fcal->caldt != nullptr && fcal->ndays >= 0 && fcal->ndays < fcal->maxarr;
}

}  // namespace

int kevr_cal_shift(KEVR_CAL* cal, KEVR_TIMESERIES* perdes_ts, KEVR_CAL* base, KEVR_CAL* out) {
  return shift_qtn(cal, perdes_ts, base, out, Variant::Qtn);
}

int kevr_cal_shift_lag(KEVR_CAL* cal, KEVR_TIMESERIES* perdes_ts, KEVR_CAL* base, KEVR_CAL* out) {
  return shift_qtn(cal, perdes_ts, base, out, Variant::Lag);
}

int kevr_zmb_cal_shift(KEVR_CAL* cal, KEVR_TIMESERIES* fyr_ts, KEVR_TIMESERIES* src_ts,
                       KEVR_TIMESERIES* upd_ts, KEVR_CAL* base, KEVR_CAL* out) {
  static const char* const fn = "kevr_zmb_cal_shift";
  if (fyr_ts == nullptr || fyr_ts->arr == nullptr || fyr_ts->cal == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "fyr_ts (or arr or cal)", fn);
    return -1;
  }
  if (cal == nullptr) {
    kevr_errprintf(2058, 1332, 101, 0, "cal", fn);
    return -1;
  }
  if (cal->calid != KEVR_CALID_MONTHLY) {
    kevr_errprintf(2058, 1121, 101, 0, cal->calid);
    return -1;
  }
  // Every series read must hold the periods of the fiscal-year-end series.
  const int need = fyr_ts->cal->ndays;
  for (KEVR_TIMESERIES* t : {fyr_ts, src_ts, upd_ts}) {
    if (t == nullptr) continue;
    if (!readable(t, 0) || t->maxarr <= need) {
      kevr_errprintf(2058, 1332, 101, 0, "fyr_ts, src_ts or upd_ts (data part)", fn);
      return -1;
    }
  }
  return build(cal, Source{fyr_ts, 0, src_ts, 0, upd_ts, 0}, base, out, Variant::Zmb, fn);
}

void kevr_cal_shift_fy2cal(int fiscal_yyyymm, int fyr, int* cal_yyyymm, int* year, int* month) {
  int cy = 0, cm = 0, cym = 0;
  if (fiscal_yyyymm != 0 && fyr != 0) {
    const int Y = fiscal_yyyymm / 100, M = fiscal_yyyymm % 100;
    const int t = M + shift_of(fyr) + 11;
    // Floor division: t is negative only for a fiscal month below -5.
    const int q = t >= 0 ? t / 12 : -((-t + 11) / 12);
    cy = Y - 1 + q;
    cm = t - q * 12 + 1;
    cym = cy * 100 + cm;
  }
  if (cal_yyyymm != nullptr) *cal_yyyymm = cym;
  if (year != nullptr) *year = cy;
  if (month != nullptr) *month = cm;
}

int kevr_qtn_fycal_search(KEVR_CAL* fcal, KEVR_TIMESERIES* ts, int flags, int* key, int mode,
                          int rangepos) {
  (void)flags;  // the date array is always the one searched
  if (!fycal_args_ok(fcal, ts, key)) {
    kevr_errprintf(3882, 1501, 101, 0, "kevr_qtn_fycal_search");
    return -1;
  }
  if (rangepos < 0 || rangepos > 3) {
    kevr_errprintf(1078, 1003, 101, 0, rangepos);
    return -1;
  }
  return fycal_search(fcal, ts, key, mode);
}

int kevr_zmb_fycal_search(KEVR_CAL* fcal, KEVR_TIMESERIES* ts, int flags, int* key, int mode) {
  (void)flags;
  if (!fycal_args_ok(fcal, ts, key)) {
    kevr_errprintf(9999, 1501, 101, 0, "kevr_zmb_fycal_search");
    return -1;
  }
  return fycal_search(fcal, ts, key, mode);
}

int kevr_cal_fyr_lookup(KEVR_CAL* cal, int date, int fyr) {
  static const char* const fn = "kevr_cal_fyr_lookup";
  if (cal == nullptr) {
    kevr_errprintf(2058, 1121, 101, 0, 0);
    return -1;
  }
  int P, M;
  switch (cal->calid) {
    case KEVR_CALID_DAILY: {
      const int r = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_NEXT, 0);
      if (r < 1) {
        kevr_errprintf(2058, 1294, 101, 0, date, cal->calid, fn);
        return -1;
      }
      return r;
    }
    case 110: case 111: case 112: return -1;
    case KEVR_CALID_MONTHLY: P = 12; M = 1; break;
    case KEVR_CALID_QUARTERLY: P = 4; M = 3; break;
    case KEVR_CALID_SEMIANNUAL: P = 2; M = 6; break;
    case KEVR_CALID_ANNUAL: P = 1; M = 12; break;
    default:
      kevr_errprintf(2058, 1121, 101, 0, cal->calid);
      return -1;
  }
  if (!has_dates(cal)) {
    kevr_errprintf(2058, 1005, 101, 0, fn);
    return -1;
  }
  int y, m, y0, m0;
  kevr_cal_dt2parts(date, &y, &m, nullptr);
  kevr_cal_dt2parts(cal->caldt[1], &y0, &m0, nullptr);
  if (m < 1 || m > 12) {
    kevr_errprintf(2058, 2061, 101, 0, "date month", m, fn);
    return -1;
  }
  int index;
  if (cal->calid == KEVR_CALID_ANNUAL) {
    index = m > 5 ? y - y0 + 1 : y - y0;  // the date's month decides
  } else {
    if (fyr < 0 || fyr > 12) {
      kevr_errprintf(2058, 2061, 101, 0, "fiscal-year-end month", fyr, fn);
      return -1;
    }
    const int f = fyr == 0 ? m : fyr;
    int fy;
    if (f > 5) fy = m > f ? y + 1 : y;
    else fy = m > f ? y : y - 1;
    const int firstmonth = f == 12 ? 1 : f + 1;
    const int months = (m - firstmonth + 12) % 12 + 1;
    if (months % M != 0) {
      kevr_errprintf(8552, 51, 103, 0, "wrong data month", fn);
      return -1;
    }
    const int first = P - m0 / M + 1;
    index = (fy - y0 - 1) * P + first + months / M;
  }
  if (index < 1 || index > cal->ndays) {
    kevr_errprintf(2058, 2166, 101, 0, "dateind", index, cal->ndays);
    return -1;
  }
  return index;
}
