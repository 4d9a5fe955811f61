// Used links from a QTN company's link history: one used-link record per
// link that starts within the company's fiscal data, the annual or quarterly
// fiscal ranges those links reach (in the dates of the period-descriptor
// series' own calendar, chosen through the company's fiscal calendar), and
// the final order of used-link records per company.
//
// The routines never grow an array: every append checks the destination's
// room first (its last slot stays the missing-value template) and fails with
// a report when it has none.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal_fiscal.h"
#include "../objects/kevr_cmp.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

constexpr int kOpen = 99999999;

bool has_storage(const KEVR_ARRAY* a) { return a != nullptr && a->arr != nullptr; }

KEVR_QTN_LINKUSED* used(const KEVR_ARRAY* a, int r) { return row<KEVR_QTN_LINKUSED>(a, r); }

// Rows an array may hold besides its template slot.
int room_of(const KEVR_ARRAY* a) { return a->maxarr - 1; }

// Reports an array that cannot take `more` rows; true when it can.
bool has_room(const KEVR_ARRAY* a, int more, const char* fn) {
  if (a->size == int(sizeof(KEVR_QTN_LINKUSED)) && a->num >= 0 && int64_t(a->num) + more <= room_of(a))
    return true;
  kevr_errprintf(999, 2073, 101, 0, a->arrtype, a->num + more, a->maxarr, fn);
  return false;
}

// The end of a company's annual data: the day before the anniversary of the
// last fiscal year's end.
int annual_cover(int a) {
  if (a <= 0 || a == kOpen) return a;
  return kevr_cal_decr(a + 10000);
}

// The end of its quarterly data: two days before the first of the fourth
// month after the last fiscal quarter's end month.
int quarterly_cover(int q) {
  if (q <= 0 || q == kOpen) return q;
  const int y = q / 10000, m = q / 100 % 100;
  return kevr_cal_decr(kevr_cal_decr(first_of_month(y + (m + 3) / 12, (m + 3) % 12 + 1)));
}

// The records of src at the start of dst (nothing to do when they are the
// same array); false after the report when dst has no room for them.
bool copy_records(const KEVR_ARRAY* src, KEVR_ARRAY* dst, const char* fn) {
  if (src == dst) return true;
  if (src->num < 0 || src->num > room_of(dst) || src->size != dst->size) {
    kevr_errprintf(999, 2073, 101, 0, dst->arrtype, src->num, dst->maxarr, fn);
    return false;
  }
  std::memmove(dst->arr, src->arr, size_t(src->num) * size_t(src->size));
  return true;
}

void from_link(KEVR_QTN_LINKUSED* u, int gvkey, const KEVR_QTN_LINK& l) {
  u->gvkey = gvkey;
  u->permno = l.permno;
  u->permco = l.permco;
  u->linkdt = l.linkdt;
  u->linkenddt = l.linkenddt;
  std::memcpy(u->linktype, l.linktype, sizeof u->linktype);
  std::memcpy(u->linkprim, l.linkprim, sizeof u->linkprim);
}

}  // namespace

int kevr_qtn_link2linkused(KEVR_QTN* qtn, KEVR_ARRAY* linkused) {
  static const char* const fn = "kevr_qtn_link2linkused";
  const char* missing = qtn == nullptr                   ? "qtn"
                        : qtn->header_row == nullptr     ? "header_row"
                        : qtn->aperdes_ts == nullptr     ? "aperdes_ts"
                        : qtn->qperdes_ts == nullptr     ? "qperdes_ts"
                        : qtn->link_arr == nullptr       ? "link_arr"
                        : !has_storage(linkused)         ? "linkused"
                        : qtn->header_row->arr == nullptr ? "header"
                                                          : nullptr;
  if (missing != nullptr) {
    kevr_errprintf(999, 2050, 101, 0, missing, fn);
    return -1;
  }
  int b = 0, a = 0, q = 0;
  if (kevr_qtn_fyrng(qtn->aperdes_ts, qtn->aperdes_ts->end, &b, &a) != 0 ||
      kevr_qtn_fyrng(qtn->qperdes_ts, qtn->qperdes_ts->end, &b, &q) != 0) {
    kevr_errprintf(4043, 50, 101, 0, "kevr_qtn_fyrng");
    return -1;
  }
  int cover = std::max(annual_cover(a), quarterly_cover(q));
  if (cover == 0) cover = kOpen;
  const KEVR_ARRAY* links = qtn->link_arr;
  // A company without a link history yields no used link.
  if (links->num <= 0 || links->arr == nullptr) return 0;
  const int n = std::min(links->num, links->maxarr);
  int k = n - 1;
  while (k >= 0 && row<KEVR_QTN_LINK>(links, k)->linkdt > cover) --k;
  const int gvkey = static_cast<const KEVR_QTN_HEADER*>(qtn->header_row->arr)->gvkey;
  if (!has_room(linkused, k < 0 ? 1 : k + 1, fn)) return -1;
  if (k < 0) {
    KEVR_QTN_LINKUSED* u = used(linkused, linkused->num++);
    from_link(u, gvkey, *row<KEVR_QTN_LINK>(links, 0));
    u->linkdt = u->linkenddt = cover;
    return 0;
  }
  for (int j = 0; j <= k; ++j) from_link(used(linkused, linkused->num++), gvkey, *row<KEVR_QTN_LINK>(links, j));
  return 0;
}

namespace {

// The fields of one calendar's fiscal ranges and half of fymmdd.
struct RangeFields {
  int32_t KEVR_QTN_LINKUSED::*beg;
  int32_t KEVR_QTN_LINKUSED::*end;
  bool quarterly;  // the low half of fymmdd
};

void clear_half(KEVR_QTN_LINKUSED* u, bool quarterly) {
  u->fymmdd = quarterly ? u->fymmdd / 10000 * 10000 : u->fymmdd % 10000;
}
void set_half(KEVR_QTN_LINKUSED* u, bool quarterly, int mmdd) {
  clear_half(u, quarterly);
  u->fymmdd += quarterly ? mmdd : mmdd * 10000;
}

// Sets the fiscal ranges of records [0, n) of dst through fiscal calendar f.
int set_ranges(KEVR_CAL* f, KEVR_TIMESERIES* ts, KEVR_ARRAY* dst, int n, const RangeFields& rf, const char* fn) {
  const KEVR_CAL* cal = ts->cal;
  const int beg = ts->beg, end = ts->end;
  const int* caldt = cal->caldt;
  const int before = shift_days(caldt[beg], -2);
  const int after = shift_days(caldt[end], 2);
  // The fiscal date of the period after the last one; the calendar's last
  // period has none and its fiscal range stays open.
  const bool next_exists = end + 1 <= f->ndays && end + 1 < f->maxarr;
  for (int r = 0; r < n; ++r) {
    KEVR_QTN_LINKUSED* u = used(dst, r);
    int s = u->linkdt, e = u->linkenddt;
    clear_half(u, rf.quarterly);
    if (s > e || s < 0 || e < 0) {
      kevr_errprintf(rf.quarterly ? 4866 : 999, 1700, 101, 0, s, e, fn);
      return -1;
    }
    if (e < f->caldt[beg]) {
      u->*rf.beg = u->*rf.end = before;
      continue;
    }
    if (next_exists ? s > f->caldt[end + 1] : s > f->caldt[end]) {
      u->*rf.beg = u->*rf.end = after;
      continue;
    }
    int i1 = kevr_qtn_fycal_search(f, ts, 2, &s, KEVR_SEARCH_NEXT, 0);
    if (i1 == -1) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (i1 == -2) i1 = end + 1;
    const int start = caldt[i1];
    u->*rf.beg = start;
    if (i1 > beg && s < caldt[i1]) set_half(u, rf.quarterly, caldt[i1 - 1] % 10000);
    const int i2 = kevr_qtn_fycal_search(f, ts, 2, &e, KEVR_SEARCH_PREV, 0);
    if (i2 < 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    u->*rf.end = std::max(start, caldt[i2]);
  }
  return 0;
}

}  // namespace

int kevr_qtn_linkused2linkused(KEVR_CAL* moncal, KEVR_TIMESERIES* perdes_ts, KEVR_ARRAY* src, KEVR_ARRAY* dst) {
  static const char* const fn = "kevr_qtn_linkused2linkused";
  if (!has_storage(src) || !has_storage(dst)) {
    kevr_errprintf(999, 2050, 101, 0, !has_storage(src) ? "src" : "dst", fn);
    return -1;
  }
  if (perdes_ts == nullptr || perdes_ts->cal == nullptr) {
    kevr_errprintf(3882, 1501, 101, 0, fn);
    return -1;
  }
  const int n = src->num;
  if (!copy_records(src, dst, fn)) return -1;
  KEVR_CAL* cal = perdes_ts->cal;
  RangeFields rf{};
  if (cal->calid == KEVR_CALID_QUARTERLY)
    rf = {&KEVR_QTN_LINKUSED::qfylinkdt, &KEVR_QTN_LINKUSED::qfylinkenddt, true};
  else if (cal->calid == KEVR_CALID_ANNUAL)
    rf = {&KEVR_QTN_LINKUSED::afylinkdt, &KEVR_QTN_LINKUSED::afylinkenddt, false};
  else {
    dst->num = n;
    return 0;
  }
  if (perdes_ts->beg == 0 && perdes_ts->end == 0) {
    for (int r = 0; r < n; ++r) used(dst, r)->*rf.beg = used(dst, r)->*rf.end = 0;
    dst->num = n;
    return 0;
  }
  // The series' used periods must lie in its calendar.
  if (cal->caldt == nullptr || perdes_ts->beg < 1 || perdes_ts->end < perdes_ts->beg ||
      perdes_ts->end > cal->ndays || cal->ndays >= cal->maxarr) {
    kevr_errprintf(3882, 1296, 101, 0, "period-descriptor calendar", fn);
    return -1;
  }
  KEVR_CAL* f = nullptr;
  if (kevr_obj_init_cal(&f, cal->maxarr, cal->caltype, 0) != 0) {
    kevr_errprintf(4382, 50, 103, 0, fn);
    return -1;
  }
  f->ndays = cal->ndays;
  int rc = 0;
  if (kevr_cal_shift(moncal, perdes_ts, cal, f) != 0) {
    kevr_errprintf(4382, 50, 103, 0, fn);
    rc = -1;
  } else {
    f->ndays = cal->ndays;
    rc = set_ranges(f, perdes_ts, dst, n, rf, fn);
  }
  if (kevr_obj_free_cal(&f, 0) != 0) {
    kevr_errprintf(4399, 50, 103, 0, fn);
    rc = -1;
  }
  if (rc == 0) dst->num = n;
  return rc;
}

int kevr_qtn_linkused_sort(KEVR_ARRAY* src, KEVR_ARRAY* dst, int mode) {
  static const char* const fn = "kevr_qtn_linkused_sort";
  if (mode < 0 || mode > 2) {
    kevr_errprintf(1070, 1003, 101, 0, mode);
    return -1;
  }
  if (!has_storage(src) || !has_storage(dst)) {
    kevr_errprintf(999, 2050, 101, 0, !has_storage(src) ? "src" : "dst", fn);
    return -1;
  }
  const int n = src->num;
  if (!copy_records(src, dst, fn)) return -1;
  dst->num = n;
  if (n <= 0) return 0;
  const size_t sz = sizeof(KEVR_QTN_LINKUSED);
  std::qsort(dst->arr, size_t(n), sz, kevr_qtn_cmp_gvkey_flag_enddt);
  // Each company's last record (its highest flag, latest end) decides.
  for (int first = 0; first < n;) {
    int last = first;
    while (last + 1 < n && used(dst, last + 1)->gvkey == used(dst, first)->gvkey) ++last;
    const KEVR_QTN_LINKUSED* d = used(dst, last);
    const int enddt = d->flag == 1 ? d->linkenddt : 0;
    for (int r = first; r <= last; ++r) used(dst, r)->gvkeyenddt = enddt;
    first = last + 1;
  }
  static const KEVR_CMP_FN kFinal[3] = {kevr_qtn_cmp_gvkeyenddt, kevr_qtn_cmp_afygvkeyenddt,
                                        kevr_qtn_cmp_qfygvkeyenddt};
  std::qsort(dst->arr, size_t(n), sz, kFinal[mode]);
  return 0;
}

int kevr_qtn_linkused_copy(KEVR_ARRAY* src, KEVR_ARRAY* dst) {
  static const char* const fn = "kevr_qtn_linkused_copy";
  if (!has_storage(src) || !has_storage(dst)) {
    kevr_errprintf(999, 2050, 101, 0, !has_storage(src) ? "src" : "dst", fn);
    return -1;
  }
  if (src->num <= 0) return 0;
  if (src == dst || !has_room(dst, src->num, fn)) {
    if (src == dst) kevr_errprintf(999, 2073, 101, 0, dst->arrtype, 2 * dst->num, dst->maxarr, fn);
    return -1;
  }
  std::memcpy(row_bytes(dst, dst->num), src->arr, size_t(src->num) * sizeof(KEVR_QTN_LINKUSED));
  dst->num += src->num;
  return 0;
}

int kevr_qtn_perdes_link2linkused(KEVR_CAL* moncal, KEVR_QTN* qtn, KEVR_TIMESERIES* perdes_ts,
                                  KEVR_ARRAY* link_arr, KEVR_ARRAY* dst) {
  static const char* const fn = "kevr_qtn_perdes_link2linkused";
  if (!has_storage(link_arr) || !has_storage(dst)) {
    kevr_errprintf(999, 2050, 101, 0, !has_storage(link_arr) ? "link_arr" : "dst", fn);
    return -1;
  }
  if (perdes_ts == nullptr || perdes_ts->cal == nullptr) {
    kevr_errprintf(3882, 1501, 101, 0, fn);
    return -1;
  }
  KEVR_ARRAY* tmp = nullptr;
  if (kevr_obj_init_arr(&tmp, KEVR_QTN_LINKUSED_NUM, 0, dst->maxarr, int(sizeof(KEVR_QTN_LINKUSED)), nullptr) != 0) {
    kevr_errprintf(4644, 50, 103, 0, fn);
    return -1;
  }
  int rc = 0;
  if (kevr_qtn_link2linkused(qtn, tmp) != 0) {
    kevr_errprintf(4644, 50, 103, 0, fn);
    rc = -1;
  } else if (kevr_qtn_linkused2linkused(moncal, perdes_ts, tmp, tmp) != 0) {
    kevr_errprintf(4644, 50, 103, 0, "kevr_qtn_linkused2linkused");
    rc = -1;
  } else if (kevr_qtn_linkused_copy(tmp, dst) != 0) {
    kevr_errprintf(4644, 50, 103, 0, fn);
    rc = -1;
  }
  if (kevr_obj_free_arr(&tmp, 0) != 0) {
    kevr_errprintf(3731, 50, 103, 0, fn);
    rc = -1;
  }
  return rc;
}
