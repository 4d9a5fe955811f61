// The composite read: every company linked to one security (PERMNO) or issuer
// (PERMCO) read into one structure, each stretch of time holding the data of
// the company whose link is used for it.
//
// The companies are found through the secondary index of the key and their
// link histories become used-link records; the records are flagged and split
// by link dates and by the companies' annual and quarterly fiscal ranges; the
// first company is read into the result and cut to its used stretches, every
// further one is read into the work structure, cut alike and overlaid onto
// the result; then the used links are stored, the period descriptors trimmed
// and their gaps rebuilt, the histories sorted and the header completed.
//
// The work arrays (type 119) belong to one call: each is made with ten
// records per link-history slot of the work structure and released on every
// way out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_copy.h"
#include "../roots/kevr_scd.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

const char* const kFn = "kevr_qtn_read_all";

constexpr int kAnnual = QTN_APERDES | QTN_IAITEMS | QTN_IAFTNTS | QTN_BANKANN | QTN_INDFUND | QTN_OPSEGS;
constexpr int kQuarterly = QTN_QPERDES | QTN_IQITEMS | QTN_IQFTNTS | QTN_BANKQTR | QTN_INDFUND | QTN_PDES;
// Modules whose series are cut by the annual and the quarterly fiscal ranges.
constexpr int kAnnualCut = QTN_IAITEMS | QTN_APERDES | QTN_IAFTNTS | QTN_BANKANN | QTN_INDFUND | QTN_OPSEGS;
constexpr int kQuarterlyCut = QTN_IQITEMS | QTN_QPERDES | QTN_BANKQTR | QTN_IQFTNTS;

constexpr int kOpenEnd = 99999999;
constexpr int kLow = 19000101;    // open lower bound of a cut
constexpr int kEarly = 19500101;  // start of a cut whose own start is unknown

// The work arrays of one call, released whatever way the call ends.
struct WorkArrays {
  KEVR_ARRAY *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr;
  ~WorkArrays() {
    for (KEVR_ARRAY** p : {&a, &b, &c, &d, &e, &f}) release(p);
  }
  static bool make(KEVR_ARRAY** p, int cap) {
    return kevr_obj_init_arr(p, KEVR_QTN_LINKUSED_NUM, 0, cap, int(sizeof(KEVR_QTN_LINKUSED)), nullptr) == 0;
  }
  static bool release(KEVR_ARRAY** p) { return *p == nullptr || kevr_obj_free_arr(p, 0) == 0; }
};

KEVR_QTN_LINKUSED* rec(const KEVR_ARRAY* a, int i) { return row<KEVR_QTN_LINKUSED>(a, i); }

int fail(int loc, int msg) {
  kevr_errprintf(loc, msg, 103, 0, kFn);
  return -1;
}

// Appends the records of src to dst, whose last element keeps its
// missing-value template; false after a report when they do not fit.
bool append(KEVR_ARRAY* dst, const KEVR_QTN_LINKUSED* src, int n) {
  if (n < 0 || dst->num > dst->maxarr - 1 - n) {
    kevr_errprintf(4644, 1275, 101, 0, kFn);
    return false;
  }
  if (n > 0) std::memcpy(row_bytes(dst, dst->num), src, size_t(n) * sizeof(KEVR_QTN_LINKUSED));
  dst->num += n;
  return true;
}

// The records of B with one GVKEY, in B's order.
std::vector<KEVR_QTN_LINKUSED*> records_of(const KEVR_ARRAY* arr, int gvkey) {
  std::vector<KEVR_QTN_LINKUSED*> r;
  if (arr == nullptr) return r;
  for (int i = 0; i < arr->num; ++i)
    if (rec(arr, i)->gvkey == gvkey) r.push_back(rec(arr, i));
  return r;
}

// The ranges [beg, end] (both included) of the used records (flag 1) among r,
// by start.
std::vector<std::pair<int, int>> used_ranges(const std::vector<KEVR_QTN_LINKUSED*>& r, int KEVR_QTN_LINKUSED::*beg,
                                             int KEVR_QTN_LINKUSED::*end) {
  std::vector<std::pair<int, int>> u;
  for (const KEVR_QTN_LINKUSED* x : r)
    if (x->flag == 1 && x->*beg > 0 && x->*end >= x->*beg) u.emplace_back(x->*beg, x->*end);
  std::sort(u.begin(), u.end());
  return u;
}

// Cuts the span (b, e) of a record that is not used, except the days a used
// record of the same company covers: a company linked to the key and, over
// the same dates, to another security keeps the stretch its used link gives
// it.
template <class Cut>
bool cut_unused(int b, int e, const std::vector<std::pair<int, int>>& used, Cut&& cut) {
  int from = b;
  for (const auto& [ub, ue] : used) {
    if (ue <= from || ub >= e) continue;
    if (ub > from && !cut(from, ub)) return false;
    from = std::max(from, ue);
    if (from >= e) return true;
  }
  return cut(from, e);
}

// The cuts of one company in one structure (spans exclude both bounds).
class Cutter {
 public:
  Cutter(KEVR_QTN* s, int wanted) : s_(s), wanted_(wanted) {}

  // The link histories, the name history and the monthly items.
  bool link_dates(int beg, int end) {
    // The history cuts answer 1 while rows remain, 0 when none does.
    if (kevr_qtn_delrng_link(s_->link_arr, beg, end, 2) < 0 || kevr_qtn_delrng_names(s_->names_arr, beg, end, 1) < 0 ||
        ((wanted_ & QTN_PDES) != 0 && kevr_qtn_delrng_pde(s_, beg, end) < 0)) {
      fail(4382, 50);
      return false;
    }
    return true;
  }

  bool annual(int beg, int end) {
    if ((wanted_ & QTN_IAITEMS) && !each(s_->iaitems_ts, s_->iaitems_num, beg, end)) return false;
    if ((wanted_ & QTN_APERDES) && !one(s_->aperdes_ts, beg, end)) return false;
    if ((wanted_ & QTN_IAFTNTS) && !each(s_->iaftnts_ts, s_->iaftnts_num, beg, end)) return false;
    if ((wanted_ & QTN_BANKANN) &&
        (!each(s_->baitems_ts, s_->baitems_num, beg, end) || !each(s_->baftnts_ts, s_->baftnts_num, beg, end)))
      return false;
    if ((wanted_ & QTN_INDFUND) && (!each(s_->faitems_ts, s_->faitems_num, beg, end) || !one(s_->faperdes_ts, beg, end)))
      return false;
    if ((wanted_ & QTN_OPSEGS) && kevr_qtn_delrng_seg_all(s_, beg, end, 0) < 0) {
      kevr_errprintf(9999, 50, 103, 0, kFn);
      return false;
    }
    return true;
  }

  bool quarterly(int beg, int end) {
    if ((wanted_ & QTN_IQITEMS) && !each(s_->iqitems_ts, s_->iqitems_num, beg, end)) return false;
    if ((wanted_ & QTN_QPERDES) && !one(s_->qperdes_ts, beg, end)) return false;
    if ((wanted_ & QTN_IQFTNTS) && !each(s_->iqftnts_ts, s_->iqftnts_num, beg, end)) return false;
    if ((wanted_ & QTN_BANKQTR) &&
        (!each(s_->bqitems_ts, s_->bqitems_num, beg, end) || !each(s_->bqftnts_ts, s_->bqftnts_num, beg, end)))
      return false;
    return true;
  }

 private:
  bool one(KEVR_TIMESERIES* ts, int beg, int end) {
    if (kevr_stk_delrng_ts(ts, beg, end) != 0) {
      fail(3320, 50);
      return false;
    }
    return true;
  }
  bool each(KEVR_TIMESERIES** tss, int n, int beg, int end) {
    for (int i = 0; tss != nullptr && i < n; ++i)
      if (!one(tss[i], beg, end)) return false;
    return true;
  }
  KEVR_QTN* s_;
  int wanted_;
};

// The fields of a used-link record that one kind of fiscal range uses.
struct Range {
  int KEVR_QTN_LINKUSED::*beg;
  int KEVR_QTN_LINKUSED::*end;
};
const Range kAnnualRange = {&KEVR_QTN_LINKUSED::afylinkdt, &KEVR_QTN_LINKUSED::afylinkenddt};
const Range kQuarterRange = {&KEVR_QTN_LINKUSED::qfylinkdt, &KEVR_QTN_LINKUSED::qfylinkenddt};

// Cuts company `gvkey` in s to its used stretches (section 5 of the read).
bool cut_company(KEVR_QTN* s, int gvkey, bool first, int wanted, const KEVR_ARRAY* b, const KEVR_ARRAY* e,
                 const KEVR_ARRAY* f) {
  Cutter cut(s, wanted);
  const std::vector<KEVR_QTN_LINKUSED*> r = records_of(b, gvkey);
  if (r.empty()) return true;
  int start = kOpenEnd;
  for (const KEVR_QTN_LINKUSED* x : r)
    if (x->linkdt < start) start = x->linkdt;
  if (start == kOpenEnd || start < kLow) start = kEarly;
  if (!cut.link_dates(kLow, start)) return false;
  const auto linked = used_ranges(r, &KEVR_QTN_LINKUSED::linkdt, &KEVR_QTN_LINKUSED::linkenddt);
  for (const KEVR_QTN_LINKUSED* x : r) {
    const int fy = first ? x->afylinkdt : x->qfylinkdt;
    if ((x->flag == 0 || x->flag == -1) && fy > 0) {
      const int cb = x->linkdt > kLow ? kevr_cal_decr(x->linkdt) : kEarly;
      const int ce = x->linkenddt == kOpenEnd ? kOpenEnd : kevr_cal_incr(x->linkenddt);
      if (!cut_unused(cb, ce, linked, [&](int x, int y) { return cut.link_dates(x, y); })) return false;
    }
  }
  const KEVR_QTN_LINKUSED* last = r.back();
  if (!cut.link_dates(last->linkenddt, kOpenEnd)) return false;
  if (s->names_arr != nullptr && s->names_arr->num > 0 && last->flag == 1)
    row<KEVR_QTN_NAME>(s->names_arr, s->names_arr->num - 1)->chgenddt = last->linkenddt;

  // The fiscal ranges: annual over E, quarterly over F.
  auto fiscal = [&](const KEVR_ARRAY* arr, const Range& rg, bool quarterly) {
    const std::vector<KEVR_QTN_LINKUSED*> g = records_of(arr, gvkey);
    int sb = kOpenEnd;
    bool any = false;
    for (const KEVR_QTN_LINKUSED* x : g) {
      const int v = x->*rg.beg;
      if (quarterly) {
        if (!any || v < sb) sb = v;
        any = true;
      } else if (v > 0 && v < sb) {
        sb = v;
      }
    }
    if (!quarterly && sb == kOpenEnd) sb = kEarly;
    if (quarterly && !any) sb = kEarly;
    int se = kLow;
    for (const KEVR_QTN_LINKUSED* x : g)
      if (x->*rg.end > se) se = x->*rg.end;
    if (se == kLow) se = kOpenEnd;
    const int se2 = se == kOpenEnd ? se : kevr_cal_incr(se);
    auto apply = [&](int cb, int ce) { return quarterly ? cut.quarterly(cb, ce) : cut.annual(cb, ce); };
    if (!apply(kLow, sb) || !apply(se2, kOpenEnd)) return false;
    const auto fiscal_used = used_ranges(g, rg.beg, rg.end);
    for (const KEVR_QTN_LINKUSED* x : g) {
      const int xb = x->*rg.beg, xe = x->*rg.end;
      if ((x->flag == 0 || x->flag == -1) && xb > 0) {
        const int cb = xb > kLow ? kevr_cal_decr(xb) : kEarly;
        const int ce = (xe == kOpenEnd || xe <= kLow) ? kOpenEnd : kevr_cal_incr(xe);
        if (!cut_unused(cb, ce, fiscal_used, apply)) return false;
      }
    }
    return true;
  };
  if ((wanted & kAnnualCut) != 0 && e != nullptr && !fiscal(e, kAnnualRange, false)) return false;
  if ((wanted & kQuarterlyCut) != 0 && f != nullptr && !fiscal(f, kQuarterRange, true)) return false;
  return true;
}

// The annual (half 0) or quarterly (half 1) fiscal-year end of fymmdd as the
// last date with that month and day before the range start.
void fymmdd_to_date(KEVR_ARRAY* arr, const Range& rg, bool quarterly) {
  for (int i = 0; i < arr->num; ++i) {
    KEVR_QTN_LINKUSED* x = rec(arr, i);
    const int h = quarterly ? x->fymmdd % 10000 : x->fymmdd / 10000;
    if (h <= 0) {
      x->fymmdd = 0;
      continue;
    }
    const int start = x->*rg.beg;
    int d = (start / 10000) * 10000 + h;
    if (d >= start) d -= 10000;
    x->fymmdd = d;
  }
}

// Moves range starts back to the fiscal-year ends (step 4.7).
void move_starts_back(KEVR_ARRAY* arr, const Range& rg) {
  for (int i = 0; i < arr->num; ++i) {
    KEVR_QTN_LINKUSED* x = rec(arr, i);
    const int m = x->fymmdd;
    if (m == 0 || x->flag != 1) continue;
    if (i == 0) {
      x->*rg.beg = m;
      continue;
    }
    KEVR_QTN_LINKUSED* prev = rec(arr, i - 1);
    if (prev->permno != 0) continue;
    bool covered = false;
    for (int j = 0; j < i && !covered; ++j) covered = rec(arr, j)->flag == 1 && rec(arr, j)->*rg.end >= m;
    if (covered) continue;
    x->*rg.beg = m;
    prev->*rg.end = kevr_cal_decr(m);
    if (prev->*rg.end < prev->*rg.beg) prev->*rg.beg = prev->*rg.end = 0;
    x->fymmdd = 0;
  }
}

// Appends every row of src to dst (its last element keeps the missing-value
// template); false after a report when dst cannot take them.
bool append_rows(KEVR_ARRAY* dst, const KEVR_ARRAY* src) {
  if (dst == nullptr || src == nullptr || src->num <= 0) return true;
  if (dst->size != src->size || dst->num > dst->maxarr - 1 - src->num) {
    kevr_errprintf(4203, 1275, 101, 0, kFn);
    return false;
  }
  std::memcpy(row_bytes(dst, dst->num), src->arr, size_t(src->num) * size_t(src->size));
  dst->num += src->num;
  return true;
}

bool overlay_further(KEVR_QTN* qtn, KEVR_QTN* tmp, int wanted) {
  kevr_qtn_overlay_header(qtn, tmp);
  if (!append_rows(qtn->names_arr, tmp->names_arr) || !append_rows(qtn->link_arr, tmp->link_arr)) return false;
  if (wanted & QTN_IAITEMS) kevr_qtn_overlay_ann_item(qtn, tmp);
  if (wanted & QTN_APERDES) kevr_qtn_overlay_ann_perdes(qtn, tmp);
  if (wanted & QTN_IAFTNTS) kevr_qtn_overlay_ann_ftnt(qtn, tmp);
  if (wanted & QTN_BANKANN) kevr_qtn_overlay_bankann(qtn, tmp);
  if (wanted & QTN_INDFUND) kevr_qtn_overlay_indfund(qtn, tmp);
  if (wanted & QTN_IQITEMS) kevr_qtn_overlay_qtr_item(qtn, tmp);
  if (wanted & QTN_QPERDES) kevr_qtn_overlay_qtr_perdes(qtn, tmp);
  if (wanted & QTN_IQFTNTS) kevr_qtn_overlay_qtr_ftnt(qtn, tmp);
  if (wanted & QTN_BANKQTR) kevr_qtn_overlay_bankqtr(qtn, tmp);
  if (wanted & QTN_PDES) kevr_qtn_overlay_pde(qtn, tmp);
  if (wanted & QTN_OPSEGS) {
    const struct {
      KEVR_ARRAY *t, *s;
      KEVR_CMP_FN cmp;
    } segs[] = {{qtn->segcur_arr, tmp->segcur_arr, kevr_cmp_qtn_segcur},
                {qtn->segsrc_arr, tmp->segsrc_arr, kevr_cmp_qtn_segsrc},
                {qtn->segitm_arr, tmp->segitm_arr, kevr_cmp_qtn_segitm},
                {qtn->segnaics_arr, tmp->segnaics_arr, kevr_cmp_qtn_segnaics},
                {qtn->segcust_arr, tmp->segcust_arr, kevr_cmp_qtn_segcust},
                {qtn->segprod_arr, tmp->segprod_arr, kevr_cmp_qtn_segprod},
                {qtn->seggeo_arr, tmp->seggeo_arr, kevr_cmp_qtn_seggeo},
                {qtn->segdtl_arr, tmp->segdtl_arr, kevr_cmp_qtn_segdtl}};
    for (const auto& g : segs)
      if (kevr_qtn_overlay_merge_array(g.t, g.s, g.cmp) == nullptr) return false;
  }
  return true;
}

bool empty_perdes(const KEVR_QTN_PERDES* p) { return p->year == 0 && p->qtr == 0; }

// Trims a descriptor series to its first and last rows that hold a period,
// and rebuilds the gap rows between them that the overlays left empty.
void trim_perdes(KEVR_TIMESERIES* ts, bool quarterly) {
  if (ts == nullptr || ts->arr == nullptr || ts->beg <= 0) return;
  while (ts->beg <= ts->end && empty_perdes(elem<KEVR_QTN_PERDES>(ts, ts->beg))) ++ts->beg;
  while (ts->end >= ts->beg && empty_perdes(elem<KEVR_QTN_PERDES>(ts, ts->end))) --ts->end;
  if (ts->end < ts->beg) {
    ts->beg = ts->end = 0;
    return;
  }
  const KEVR_CAL* cal = ts->cal;
  for (int p = ts->beg + 1; p < ts->end; ++p) {
    KEVR_QTN_PERDES* row = elem<KEVR_QTN_PERDES>(ts, p);
    if (row->fyemonth != 0) continue;
    if (cal == nullptr || cal->caldt == nullptr || p > cal->ndays) continue;
    const KEVR_QTN_PERDES* prev = elem<KEVR_QTN_PERDES>(ts, p - 1);
    const int d = cal->caldt[p];
    row->year = d / 10000;
    row->fyemonth = prev->fyemonth;
    if (!quarterly) {
      row->qtr = 0;
      row->qtr2 = 0;
      if (row->fyemonth >= 1 && row->fyemonth <= 5) row->year2 = row->year + 1;
    } else {
      const int month = (d / 100) % 100;
      row->qtr = (month - 1) / 3 + 1;
      const int f = row->fyemonth > 5 ? row->fyemonth - 12 : row->fyemonth;
      const int t = month + f + 11;
      row->year2 = row->year + t / 12 - 1;
      row->qtr2 = (t % 12) / 3 + 1;
    }
  }
}

// The first day of the month t months (counted from 0) after January of year y - 1.
int month_start(int y, int t) { return (y + t / 12 - 1) * 10000 + (t % 12 + 1) * 100 + 1; }
int fiscal_offset(int m) { return m > 5 ? m - 12 : m; }

void complete_header(KEVR_QTN* qtn, int key, int keytype, int wanted) {
  KEVR_QTN_HEADER* h = qtn->header;
  if (h == nullptr) return;
  const KEVR_ARRAY* used = qtn->linkused_arr;
  if (keytype == KEVR_QTN_SCD_PERMNO) {
    h->permno = key;
    for (int i = 0; used != nullptr && i < used->num; ++i)
      if (rec(used, i)->permno == key && rec(used, i)->flag == 1) {
        h->permco = rec(used, i)->permco;
        break;
      }
  } else {
    h->permco = key;
    for (int i = used != nullptr ? used->num - 1 : -1; i >= 0; --i)
      if (rec(used, i)->permco == key && rec(used, i)->permno != 0 && rec(used, i)->flag == 1) {
        h->permno = rec(used, i)->permno;
        break;
      }
  }
  h->databegdt = kOpenEnd;
  h->dataenddt = 0;
  auto lower = [&](int d) { h->databegdt = d < h->databegdt ? d : h->databegdt; };
  auto raise = [&](int d) { h->dataenddt = d > h->dataenddt ? d : h->dataenddt; };
  const KEVR_TIMESERIES* a = qtn->aperdes_ts;
  if ((wanted & QTN_APERDES) && a != nullptr && a->beg > 0) {
    const KEVR_QTN_PERDES* firstrow = elem<KEVR_QTN_PERDES>(a, a->beg);
    const KEVR_QTN_PERDES* lastrow = elem<KEVR_QTN_PERDES>(a, a->end);
    h->annbegyr = firstrow->year;
    lower(month_start(firstrow->year, fiscal_offset(firstrow->fyemonth) + 12));
    h->annendyr = lastrow->year;
    raise(kevr_cal_decr(month_start(lastrow->year, fiscal_offset(lastrow->fyemonth) + 24)));
  }
  const KEVR_TIMESERIES* q = qtn->qperdes_ts;
  if ((wanted & QTN_QPERDES) && q != nullptr && q->beg > 0) {
    const KEVR_QTN_PERDES* firstrow = elem<KEVR_QTN_PERDES>(q, q->beg);
    const KEVR_QTN_PERDES* lastrow = elem<KEVR_QTN_PERDES>(q, q->end);
    h->qtrbegyq = firstrow->year * 10 + firstrow->qtr;
    h->qtrendyq = lastrow->year * 10 + lastrow->qtr;
    lower(month_start(firstrow->year, 3 * firstrow->qtr - 3 + fiscal_offset(firstrow->fyemonth) + 12));
    raise(kevr_cal_decr(month_start(lastrow->year, 3 * lastrow->qtr + fiscal_offset(lastrow->fyemonth) + 12)));
  }
  const KEVR_TIMESERIES* c = qtn->prcc_ts;
  if ((wanted & QTN_PDES) && c != nullptr && c->beg > 0 && c->cal != nullptr && c->cal->caldt != nullptr &&
      c->end <= c->cal->ndays) {
    lower(c->cal->caldt[c->beg]);
    raise(c->cal->caldt[c->end]);
  }
  if (h->databegdt == kOpenEnd) h->databegdt = 0;
}

void fill_hdrflags(KEVR_QTN* qtn) {
  KEVR_QTN_HEADER* h = qtn->header;
  if (h == nullptr || h->hdrflags != 0) return;
  int flags = 1;
  if (qtn->iaitems_num > 0) flags |= 2;
  if (qtn->iqitems_num > 0) flags |= 4;
  if (qtn->names_arr != nullptr && qtn->names_arr->num > 0) flags |= 0x40;
  if (qtn->link_arr != nullptr && qtn->link_arr->num > 0) flags |= 0x20;
  if (qtn->faitems_num > 0 || qtn->fqitems_num > 0) flags |= 0x800;
  h->hdrflags = flags;
}

void sort_rows(KEVR_ARRAY* arr, int (*cmp)(const void*, const void*)) {
  if (arr != nullptr && arr->arr != nullptr && arr->num > 1) std::qsort(arr->arr, size_t(arr->num), size_t(arr->size), cmp);
}

}  // namespace

int kevr_qtn_read_all(int kevrnum, int setid, int* key, int keytype, int keyflag, KEVR_QTN* qtn, KEVR_QTN* tmpqtn,
                      int wanted, int overlapflag, KEVR_CAL* cal) {
  // 1. Checks.
  if (overlapflag != 0 && overlapflag != 1) {
    kevr_errprintf(2033, 1701, 101, 0, "overlapflag", overlapflag, kFn);
    return -1;
  }
  if (keytype != KEVR_QTN_SCD_PERMNO && keytype != KEVR_QTN_SCD_PERMCO) {
    kevr_errprintf(2144, 2061, 101, 0, "keytype", keytype, kFn);
    return -1;
  }
  if (wanted < 1 || (wanted & QTN_HEAD) == 0) {
    kevr_errprintf(2145, 2061, 101, 0, "wanted", wanted, kFn);
    return -1;
  }
  if (qtn == nullptr || tmpqtn == nullptr || key == nullptr || tmpqtn->link_arr == nullptr) {
    kevr_errprintf(2145, 1332, 101, 0, "qtn, tmpqtn or key", kFn);
    return -1;
  }
  auto needs = [&](int group, int perdes) {
    return (wanted & group) == 0 ||
           ((qtn->loaded & perdes) != 0 && (tmpqtn->loaded & perdes) != 0 && (wanted & perdes) != 0);
  };
  if (!needs(kAnnual, QTN_APERDES) || !needs(kQuarterly, QTN_QPERDES)) {
    kevr_errprintf(4201, 2156, 103, 0, wanted, kFn);
    return -1;
  }

  // 2. Positioning.
  int kb[2] = {0, 0}, found[2] = {0, 0};
  int k = *key;
  if (keyflag == KEVR_KEY_FIRST || keyflag == KEVR_KEY_PREV || keyflag == KEVR_KEY_LAST || keyflag == KEVR_KEY_SAME) {
    const int rc = kevr_second_find(kevrnum, keytype, kb, found, keyflag);
    if (rc == KEVR_NOT_FOUND || rc == KEVR_NO_MORE) return rc;
    if (rc < 0) {
      kevr_errprintf(7269, 1235, 103, 0, kevrnum, setid, static_cast<void*>(found), kFn);
      return -1;
    }
    k = found[0];
    kb[0] = k;
    if (kevr_second_find(kevrnum, keytype, kb, found, 0) < 0 || found[0] != k) {
      kevr_errprintf(7270, 1235, 103, 0, kevrnum, setid, static_cast<void*>(kb), kFn);
      return -1;
    }
    *key = k;
  } else if (keyflag == KEVR_KEY_NEXT) {
    const int state = kevr_second_state(kevrnum, keytype);
    if (state == -1) return fail(7271, 50);
    int prev = -1;
    if (state == 1) {
      if (kevr_second_find(kevrnum, keytype, nullptr, found, KEVR_KEY_SAME) < 0) {
        kevr_errprintf(7272, 1235, 103, 0, kevrnum, setid, static_cast<void*>(found), kFn);
        return -1;
      }
      prev = found[0];
    }
    do {
      const int rc = kevr_second_find(kevrnum, keytype, nullptr, found, KEVR_KEY_NEXT);
      if (rc == KEVR_NOT_FOUND || rc == KEVR_NO_MORE) return rc;
      if (rc < 0) {
        kevr_errprintf(7273, 1235, 103, 0, kevrnum, setid, static_cast<void*>(found), kFn);
        return -1;
      }
    } while (found[0] == prev);
    k = found[0];
    *key = k;
  }
  kb[0] = k;
  kb[1] = 0;

  // 3. The linked companies and their used-link records.
  const int headmods = QTN_HEAD | QTN_APERDES | QTN_QPERDES;
  int rc = kevr_qtn_read_key(kevrnum, setid, kb, keytype, 0, tmpqtn, headmods);
  if (rc == -1) return fail(2033, 50);
  if (rc != 0) return rc;
  WorkArrays w;
  const int cap = 10 * tmpqtn->link_arr->maxarr;
  if (!WorkArrays::make(&w.a, cap) || !WorkArrays::make(&w.b, cap) || !WorkArrays::make(&w.c, cap) ||
      !WorkArrays::make(&w.d, cap) || ((wanted & QTN_APERDES) && !WorkArrays::make(&w.e, cap)) ||
      ((wanted & QTN_QPERDES) && !WorkArrays::make(&w.f, cap)))
    return fail(4644, 50);
  if (kevr_qtn_link2linkused(tmpqtn, w.a) != 0) return fail(4644, 50);
  while (kb[0] == k) {
    rc = kevr_qtn_read_key(kevrnum, setid, kb, keytype, KEVR_KEY_NEXT, tmpqtn, headmods);
    if (rc == -1) return fail(2033, 50);
    if (rc != 0 || kb[0] != k) break;
    bool seen = false;
    for (int i = 0; i < w.a->num && !seen; ++i) seen = rec(w.a, i)->gvkey == tmpqtn->gvkey;
    if (!seen && kevr_qtn_link2linkused(tmpqtn, w.a) != 0) return fail(4644, 50);
  }

  // 4. The used stretches.
  if (kevr_qtn_linkused_splitnflag(w.a, w.b, &k, keytype, overlapflag, 0) != 0) return fail(4644, 50);
  if (!WorkArrays::release(&w.a)) return fail(3731, 50);
  sort_rows(w.b, kevr_qtn_cmp_gvkey);
  for (int i = 0; i < w.b->num;) {
    const int g = rec(w.b, i)->gvkey;
    int j = i;
    while (j < w.b->num && rec(w.b, j)->gvkey == g) ++j;
    w.c->num = 0;
    if (!append(w.c, rec(w.b, i), j - i)) return -1;
    for (const auto& [bit, ts] : {std::pair{QTN_APERDES, &KEVR_QTN::aperdes_ts}, std::pair{QTN_QPERDES, &KEVR_QTN::qperdes_ts}}) {
      if ((wanted & bit) == 0) continue;
      int gk = g;
      const int r = kevr_qtn_read(kevrnum, setid, &gk, 0, tmpqtn, bit);
      if (r != 0 && r != KEVR_NO_DATA) {
        kevr_errprintf(4202, 1236, 103, 0, g, k, kevrnum, setid, wanted, kFn);
        return -1;
      }
      if (kevr_qtn_linkused2linkused(cal, tmpqtn->*ts, w.c, w.c) != 0) return fail(4644, 50);
    }
    if (!append(w.d, rec(w.c, 0), w.c->num)) return -1;
    i = j;
  }
  if (kevr_util_copy_arr(w.d, w.b) != 0) return fail(4644, 50);
  if (w.e != nullptr) {
    if (kevr_qtn_linkused_splitnflag(w.b, w.e, &k, keytype, overlapflag, 1) != 0) return fail(4644, 50);
    fymmdd_to_date(w.e, kAnnualRange, false);
  }
  if (w.f != nullptr) {
    if (kevr_qtn_linkused_splitnflag(w.b, w.f, &k, keytype, overlapflag, 2) != 0) return fail(4644, 50);
    fymmdd_to_date(w.f, kQuarterRange, true);
  }
  if (!WorkArrays::release(&w.c) || !WorkArrays::release(&w.d)) return fail(3731, 50);
  if (kevr_qtn_linkused_sort(w.b, w.b, 0) != 0 || (w.e != nullptr && kevr_qtn_linkused_sort(w.e, w.e, 1) != 0) ||
      (w.f != nullptr && kevr_qtn_linkused_sort(w.f, w.f, 2) != 0))
    return fail(4644, 50);
  if (w.e != nullptr) move_starts_back(w.e, kAnnualRange);
  if (w.f != nullptr) move_starts_back(w.f, kQuarterRange);
  // A key whose companies have no link rows gives no used stretch: nothing to read.
  if (w.b->num == 0) return KEVR_NO_DATA;

  // 5-7. The first company into the result, every further one overlaid on it.
  std::vector<int> companies;
  for (int i = 0; i < w.b->num; ++i) {
    const int g = rec(w.b, i)->gvkey;
    bool seen = false;
    for (int c : companies) seen |= c == g;
    if (!seen) companies.push_back(g);
  }
  for (size_t n = 0; n < companies.size(); ++n) {
    int g = companies[n];
    KEVR_QTN* s = n == 0 ? qtn : tmpqtn;
    const int r = kevr_qtn_read(kevrnum, setid, &g, 0, s, wanted);
    if (r != 0 && r != KEVR_NO_DATA) {
      kevr_errprintf(4202, 1236, 103, 0, companies[n], k, kevrnum, setid, wanted, kFn);
      return -1;
    }
    if (n == 0) fill_hdrflags(qtn);
    if (!cut_company(s, companies[n], n == 0, wanted, w.b, w.e, w.f)) return -1;
    if (n > 0 && !overlay_further(qtn, tmpqtn, wanted)) return -1;
  }

  // 8. The used links into the result.
  if (kevr_util_copy_arr(w.b, qtn->linkused_arr) != 0 ||
      (w.e != nullptr && kevr_util_copy_arr(w.e, qtn->linkused_ann_arr) != 0) ||
      (w.f != nullptr && kevr_util_copy_arr(w.f, qtn->linkused_qtr_arr) != 0))
    return fail(4644, 50);
  for (KEVR_ARRAY** p : {&w.b, &w.e, &w.f})
    if (!WorkArrays::release(p)) return fail(3731, 50);

  // 9-10. The period descriptors trimmed and their gaps rebuilt.
  if (wanted & QTN_APERDES) trim_perdes(qtn->aperdes_ts, false);
  if (wanted & QTN_QPERDES) trim_perdes(qtn->qperdes_ts, true);

  // 11. The histories in date order.
  sort_rows(qtn->link_arr, kevr_qtnlink_cmp_linkdt);
  sort_rows(qtn->names_arr, kevr_qtnname_cmp_chgdt);
  sort_rows(qtn->linkused_arr, kevr_qtn_cmp_linkdt);
  sort_rows(qtn->linkused_ann_arr, kevr_qtn_cmp_linkdt);
  sort_rows(qtn->linkused_qtr_arr, kevr_qtn_cmp_linkdt);

  // 12. The header.
  complete_header(qtn, k, keytype, wanted);

  // 13. The index stays on the key, so that a read of the next key goes on after it.
  *key = k;
  kb[0] = k;
  kb[1] = 0;
  if (kevr_second_find(kevrnum, keytype, kb, found, 0) < 0) {
    kevr_errprintf(7274, 1235, 103, 0, kevrnum, setid, static_cast<void*>(kb), kFn);
    return -1;
  }
  return 0;
}
