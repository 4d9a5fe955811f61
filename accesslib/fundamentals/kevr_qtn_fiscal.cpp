// Fiscal periods of QTN data: the first and last day of the fiscal period of
// one period-descriptor row, a fiscal calendar whose period dates are a
// company's fiscal period ends, fiscal to calendar quarters, the quarterly
// prices of a company spread onto a monthly series, and one field of the
// segment-item records mapped year by year onto a series.
//
// A period-descriptor row (KEVR_QTN_PERDES) names fiscal year Y, fiscal
// quarter Q and fiscal-year-end month F. A fiscal year whose end month is 1
// to 5 ends in calendar year Y + 1, one ending in 6 to 12 in year Y. A
// period's end month is F + 3Q - 1 (mod 12, 1-based); an annual period is
// the fourth quarter and covers twelve months, a quarterly one three.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../objects/kevr_copy.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

// The last day of month m of year y: the day before the first of the next
// month; -1 after the report of a failed conversion.
int month_end(int y, int m) {
  const int next = m == 12 ? first_of_month(y + 1, 1) : first_of_month(y, m + 1);
  const int lin = kevr_cal_dt2lin(next);
  if (lin < 0) {
    kevr_errprintf(3880, 50, 101, 0, "kevr_cal_dtlin");
    return -1;
  }
  const int d = kevr_cal_lin2dt(lin - 1);
  if (d < 0) {
    kevr_errprintf(3881, 50, 101, 0, "kevr_cal_lin2dt");
    return -1;
  }
  return d;
}

int month_of(int date) { return date / 100 % 100; }

}  // namespace

int kevr_qtn_fyrng(KEVR_TIMESERIES* perdes_ts, int i, int* fbeg, int* fend) {
  static const char* const fn = "kevr_qtn_fyrng";
  if (perdes_ts == nullptr || fbeg == nullptr || fend == nullptr) {
    kevr_errprintf(3882, 1501, 101, 0, fn);
    return -1;
  }
  if (i == 0 || i < perdes_ts->beg || i > perdes_ts->end) {
    *fbeg = *fend = 0;
    return 0;
  }
  if (!in_storage(perdes_ts, i) || perdes_ts->size < int(sizeof(KEVR_QTN_PERDES))) {
    kevr_errprintf(3882, 1296, 101, 0, "period descriptors", fn);
    return -1;
  }
  const KEVR_QTN_PERDES* row = elem<KEVR_QTN_PERDES>(perdes_ts, i);
  const KEVR_CAL* cal = perdes_ts->cal;
  const bool annual = cal != nullptr && cal->calid == KEVR_CALID_ANNUAL;
  int q = row->qtr;
  if (annual) {
    if (cal->caldt == nullptr || i > cal->ndays) {
      kevr_errprintf(3882, 1296, 101, 0, "annual calendar", fn);
      return -1;
    }
    const int calyear = cal->caldt[i] / 10000;
    if (row->year != calyear) {
      kevr_errprintf(3779, 2141, 101, 0, fn, row->year, calyear, i);
      return -1;
    }
    q = 4;
  }
  const int f = row->fyemonth;
  const int y = row->year;
  const int m = f + 3 * q - 1;
  int endyear;
  if (f >= 1 && f <= 5)
    endyear = y + m / 12;
  else
    endyear = f <= 3 * (4 - q) ? y - 1 : y;
  const int endmonth = (m % 12 + 12) % 12 + 1;
  const int e = month_end(endyear, endmonth);
  if (e < 0) return -1;
  int b;
  if (annual)
    b = endmonth == 12 ? first_of_month(endyear, 1) : first_of_month(endyear - 1, endmonth + 1);
  else
    b = endmonth <= 2 ? first_of_month(endyear - 1, endmonth + 10) : first_of_month(endyear, endmonth - 2);
  *fbeg = b;
  *fend = e;
  return 0;
}

int kevr_qtn_fycal(KEVR_TIMESERIES* perdes_ts, KEVR_CAL* fiscal_cal) {
  static const char* const fn = "kevr_qtn_fycal";
  if (perdes_ts == nullptr || perdes_ts->cal == nullptr || fiscal_cal == nullptr) {
    kevr_errprintf(3882, 1501, 101, 0, fn);
    return -1;
  }
  const KEVR_CAL* cal = perdes_ts->cal;
  if (fiscal_cal->caltype != 0 && fiscal_cal->maxarr != cal->maxarr) {
    kevr_errprintf(3883, 2144, 101, 0, fn, fiscal_cal->caltype, fiscal_cal->maxarr, cal->maxarr);
    return -1;
  }
  if (kevr_cal_copy2(fiscal_cal, cal) != 0) {
    kevr_errprintf(4042, 50, 101, 0, "kevr_cal_copy2");
    return -1;
  }
  if (perdes_ts->end > 0 && (fiscal_cal->caldt == nullptr || perdes_ts->end >= fiscal_cal->maxarr)) {
    kevr_errprintf(3882, 1296, 101, 0, "calendar without period dates", fn);
    return -1;
  }
  for (int i = perdes_ts->beg; i <= perdes_ts->end && i > 0; ++i) {
    int scratch = 0;
    if (kevr_qtn_fyrng(perdes_ts, i, &scratch, &fiscal_cal->caldt[i]) != 0) {
      kevr_errprintf(4043, 50, 101, 0, "kevr_qtn_fyrng");
      return -1;
    }
  }
  return 0;
}

int kevr_qtn_fqtr2calqtr(int fyr, int fyear, int fqtr, int* calyear, int* calqtr) {
  // Added to a fiscal quarter, the calendar quarter in which it ends.
  static constexpr int kOffset[13] = {0, 1, 1, 1, 2, 2, -2, -1, -1, -1, 0, 0, 0};
  if (fyr < 1 || fyr > 12 || fqtr < 1 || fqtr > 4 || fyear < 1900 || calyear == nullptr || calqtr == nullptr)
    return -1;
  const int c = fqtr + kOffset[fyr];
  if (c < 1) {
    *calyear = fyear - 1;
    *calqtr = c + 4;
  } else if (c > 4) {
    *calyear = fyear + 1;
    *calqtr = c - 4;
  } else {
    *calyear = fyear;
    *calqtr = c;
  }
  return 0;
}

namespace {

// Reports a failed verification: a missing object reported itself.
bool verified(int rc, int loc, const char* what) {
  if (rc == 0) return true;
  if (rc > 0) kevr_errprintf(loc, rc, 101, 0, what);
  return false;
}

}  // namespace

int kevr_qtn_trans_qtrprc(KEVR_TIMESERIES** items, KEVR_TIMESERIES* qperdes_ts, KEVR_TIMESERIES* target,
                          KEVR_TIMESERIES* monthdt, int fyflag) {
  static const char* const fn = "kevr_qtn_trans_qtrprc";
  // The prices of the first, second and third month of each quarter.
  KEVR_TIMESERIES* m1 = items != nullptr ? items[11] : nullptr;
  KEVR_TIMESERIES* m2 = items != nullptr ? items[12] : nullptr;
  KEVR_TIMESERIES* m3 = items != nullptr ? items[13] : nullptr;
  if (m1 == nullptr) return verified(kevr_obj_verify_ts(m1, 1, 12, 0, 0), 4686, "quarterly first month") ? 0 : -1;
  if (!verified(kevr_obj_verify_ts(m1, 1, 12, m1->maxarr, m1->caltype), 4686, "quarterly first month") ||
      !verified(kevr_obj_verify_ts(m2, 1, 12, m1->maxarr, m1->caltype), 4687, "quarterly second month") ||
      !verified(kevr_obj_verify_ts(m3, 1, 12, m1->maxarr, m1->caltype), 4688, "quarterly third month"))
    return -1;
  if (target == nullptr) {
    kevr_obj_verify_ts(target, 1, 17, 0, 0);
    return -1;
  }
  if (qperdes_ts == nullptr) {
    kevr_obj_verify_ts(qperdes_ts, 102, 0, 0, 0);
    return -1;
  }
  if (!verified(kevr_obj_verify_ts(qperdes_ts, KEVR_QTN_PERDES_NUM, 0, qperdes_ts->maxarr, target->caltype), 4689,
                "quarterly period descriptor") ||
      !verified(kevr_obj_verify_ts(target, 1, 17, target->maxarr, target->caltype), 4690,
                "target price time series"))
    return -1;
  const KEVR_CAL* tcal = target->cal;
  if (tcal->caldt == nullptr || tcal->ndays < 3 || tcal->ndays >= target->maxarr) {
    kevr_errprintf(4691, 0, 101, 0, "target calendar - must be monthly");
    return -1;
  }
  auto next_month = [](int date) { return month_of(date) % 12 + 1; };
  if (next_month(tcal->caldt[1]) != month_of(tcal->caldt[2])) {
    kevr_errprintf(4691, 0, 101, 0, "target calendar - must be monthly");
    return -1;
  }
  if (next_month(tcal->caldt[2]) != month_of(tcal->caldt[3])) {
    kevr_errprintf(4692, 0, 101, 0, "target calendar - must be monthly");
    return -1;
  }
  if (fyflag != 1 && fyflag != 2) {
    kevr_errprintf(4693, 1722, 101, 0, fyflag, "fyflag", 1, 2);
    return -1;
  }
  if (kevr_util_clear_ts(target, KEVR_CLEAR_ALL) != 0) {
    kevr_errprintf(4696, 50, 101, 0, fn);
    return -1;
  }
  if (monthdt == nullptr) {
    kevr_obj_verify_ts(monthdt, 2, 10, 0, 0);
    return -1;
  }
  if (!verified(kevr_obj_verify_ts(monthdt, 2, 10, target->maxarr, target->caltype), 4690,
                "target price time series"))
    return -1;
  std::memset(monthdt->arr, 0, size_t(monthdt->maxarr) * size_t(monthdt->size));
  if (qperdes_ts->beg == 0) return 0;

  // The last month a quarter may land on: the target's calendar, within both
  // series' storage.
  const int tlast = std::min({tcal->ndays, target->maxarr - 1, monthdt->maxarr - 1});
  const KEVR_CAL* mcal = monthdt->cal;
  auto fye = [&](int q) { return elem<KEVR_QTN_PERDES>(qperdes_ts, q)->fyemonth; };
  const int qlast = std::min({m1->end, m1->maxarr - 1, m2->maxarr - 1, m3->maxarr - 1});
  int t = 0;
  for (int q = m1->beg; q >= 1 && q <= qlast; ++q) {
    if (q > m1->beg && q < qperdes_ts->maxarr && fye(q) == fye(q - 1)) {
      t += 3;
    } else {
      int b = 0, e = 0;
      if (kevr_qtn_fyrng(qperdes_ts, q, &b, &e) != 0) {
        const KEVR_QTN_PERDES* r =
            q < qperdes_ts->maxarr ? elem<KEVR_QTN_PERDES>(qperdes_ts, q) : nullptr;
        char what[64];
        std::snprintf(what, sizeof what, "fiscal period %d/%d of %s", r != nullptr ? r->year2 : 0,
                      r != nullptr ? r->qtr2 : 0, fn);
        kevr_errprintf(4694, 999, 101, 0, static_cast<const char*>(what));
        return -1;
      }
      t = kevr_cal_search(const_cast<KEVR_CAL*>(tcal), KEVR_CAL_ARR_DATE, &e, KEVR_SEARCH_PREV, 0);
      if (t <= 0) {
        char what[64];
        std::snprintf(what, sizeof what, "quarter ending %d of %s", e, fn);
        kevr_errprintf(4695, 999, 101, 0, static_cast<const char*>(what));
        return -1;
      }
      // The first quarter's first month opens the used range (period t - 2,
      // or period 1 when the quarter's first months lie before the calendar).
      if (target->beg == 0) target->beg = std::max(t - 2, 1);
    }
    // A quarter stepped past the target's calendar has no month to land on.
    if (t > tlast) {
      t -= 3;
      break;
    }
    *elem<int>(monthdt, t) =
        mcal != nullptr && mcal->caldt != nullptr && t <= mcal->ndays ? mcal->caldt[t] : 0;
    if (t > 2) *elem<float>(target, t - 2) = *elem<float>(m1, q);
    if (t > 1) *elem<float>(target, t - 1) = *elem<float>(m2, q);
    *elem<float>(target, t) = *elem<float>(m3, q);
  }
  if (target->beg > 0)
    while (target->beg < target->maxarr && *elem<float>(target, target->beg) == qtn_miss_na) {
      *elem<float>(target, target->beg) = 0.0f;
      ++target->beg;
    }
  target->end = t;
  while (target->end > 0 && *elem<float>(target, target->end) <= qtn_miss_na) {
    *elem<float>(target, target->end) = 0.0f;
    --target->end;
  }
  if (target->beg > target->end) target->beg = target->end = 0;
  return 0;
}

int kevr_qtn_trans_seg2ts(KEVR_ARRAY* segitm_arr, KEVR_TIMESERIES* ts, const char* text, int number,
                          int field_offset, int field_length, int dirflag) {
  static const char* const fn = "kevr_qtn_trans_seg2ts";
  int rc = segitm_arr != nullptr
               ? kevr_obj_verify_arr(segitm_arr, segitm_arr->arrtype, segitm_arr->subtype, segitm_arr->maxarr)
               : kevr_obj_verify_arr(nullptr, 0, 0, 0);
  if (rc != 0) {
    if (rc > 0) kevr_errprintf(9999, rc, 101, 0, fn);
    return -1;
  }
  rc = ts != nullptr ? kevr_obj_verify_ts(ts, ts->arrtype, ts->subtype, ts->maxarr, ts->caltype)
                     : kevr_obj_verify_ts(nullptr, 0, 0, 0, 0);
  if (rc != 0) {
    if (rc > 0) kevr_errprintf(9999, rc, 101, 0, fn);
    return -1;
  }
  if (dirflag != 1 && dirflag != -1) {
    kevr_errprintf(9999, 1335, 101, 0, 1, -1, dirflag, fn);
    return -1;
  }
  // The records are read as segment items; the field must lie inside one.
  constexpr int kRec = int(sizeof(KEVR_QTN_SEGITM));
  if (field_length > ts->size || field_length < 0 || field_offset < 0 || segitm_arr->size < kRec ||
      field_offset + field_length > segitm_arr->size) {
    kevr_errprintf(9999, 2142, 101, 0, segitm_arr->arrtype, field_offset, field_length, ts->size, fn);
    return -1;
  }
  if (text == nullptr) text = "";
  KEVR_ARRAY* tmp = nullptr;
  if (kevr_obj_init_arr(&tmp, segitm_arr->arrtype, segitm_arr->subtype, segitm_arr->maxarr, kRec, nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  auto release = [&tmp](int result) {
    kevr_obj_free_arr(&tmp, 0);
    return result;
  };
  auto selected = [&](int p) {
    const KEVR_QTN_SEGITM* r = row<KEVR_QTN_SEGITM>(segitm_arr, p);
    return r->int_20 == number && strncmp(r->text_200, text, sizeof r->text_200) == 0;
  };
  auto year_of = [&](int p) { return row<KEVR_QTN_SEGITM>(segitm_arr, p)->year; };
  // The temporary array keeps its last slot zero: the mapping's fill for
  // periods outside every record's year.
  auto append = [&](const void* rec) {
    if (tmp->num >= tmp->maxarr - 1) {
      kevr_errprintf(9999, 2073, 101, 0, tmp->arrtype, tmp->num, tmp->maxarr, fn);
      return false;
    }
    std::memcpy(row_bytes(tmp, tmp->num), rec, size_t(kRec));
    ++tmp->num;
    return true;
  };
  int p = 0;
  while (p < segitm_arr->num) {
    while (p < segitm_arr->num && !selected(p)) ++p;
    if (p >= segitm_arr->num) break;
    const int y = year_of(p);
    int n = 1;
    while (p + n < segitm_arr->num && selected(p + n) && year_of(p + n) == y) ++n;
    if (tmp->num == 0 || y == row<KEVR_QTN_SEGITM>(tmp, tmp->num - 1)->year + 1) {
      if (!append(row_bytes(segitm_arr, dirflag == 1 ? p : p + n - 1))) return release(-1);
      p += n;
    } else {
      const int last = row<KEVR_QTN_SEGITM>(tmp, tmp->num - 1)->year;
      if (y <= last) {
        kevr_errprintf(9999, 1722, 101, 0, y - last, "gap", 1, 3000);
        return release(-1);
      }
      KEVR_QTN_SEGITM gap{};
      gap.year = last + 1;
      if (!append(&gap)) return release(-1);
    }
  }
  if (kevr_util_map_arr2ts(tmp, ts, 0, 0, field_offset, field_length, 0, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return release(-1);
  }
  return release(0);
}
