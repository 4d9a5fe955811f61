// Building the cumulative adjustment-factor array of a security, and the
// per-period factor series made from it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../calendars/kevr_cal.h"
#include "../storage/kevr_files.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_adj.h"

namespace {

constexpr const char* kLoadFn = "kevr_adj_load";

template <class T>
const T* rec_at(const KEVR_ARRAY* a, int i) {
  return reinterpret_cast<const T*>(static_cast<const unsigned char*>(a->arr) +
                                    size_t(i) * size_t(a->size));
}

template <class T>
bool readable(const KEVR_ARRAY* a, int type) {
  return a != nullptr && a->arrtype == type && a->size >= int(sizeof(T)) && a->num >= 0 &&
         a->num <= a->maxarr && (a->num == 0 || a->arr != nullptr);
}

bool qualifies(const KEVR_STK_DIST& d, int kind) {
  if (kind == 0) return d.distcd / 100 == 55;
  return d.facpr != 0.0f && d.facpr != -1.0f;
}

// The factor of an event of codes 6000 to 6999: the price change the cash part
// implies at the first nonzero price on or after the ex-date.
int price_factor(const KEVR_STK_DIST& d, const KEVR_TIMESERIES* prc, int loc, double* out) {
  const int exdt = d.exdt;
  const int k0 = kevr_cal_search(prc->cal, KEVR_CAL_ARR_DATE, &exdt, KEVR_SEARCH_NEXT, 0);
  if (k0 < 1) {
    kevr_errprintf(loc, 1294, 101, 0, exdt, prc->cal ? prc->cal->calid : 0, kLoadFn);
    return -1;
  }
  const float* p = static_cast<const float*>(prc->arr);
  int k = std::max(k0, prc->beg);
  while (k <= prc->end && p[k] == 0.0f) ++k;
  if (k > prc->end) {
    *out = 1.0;
    return 0;
  }
  const double price = p[k] < 0 ? -double(p[k]) : double(p[k]);
  const float cash = d.facpr * d.divamt;  // single precision, as stored factors were made
  *out = (price * (1.0 + double(d.facpr)) - double(cash)) / price;
  return 0;
}

struct Inputs {
  int begdt, enddt;  // the header's first and last dates of data
  KEVR_ARRAY* dists;
  KEVR_TIMESERIES* prc;
  KEVR_ARRAY* names;  // may be null: no gaps
  KEVR_TIMESERIES* altprc;
};

bool is_gap(const KEVR_STK_NAME& nm, int enddt) { return nm.exchcd == 0 && nm.nameenddt <= enddt; }

int build(const Inputs& in, KEVR_ARRAY* f, int refdate, int kind, int gaprule) {
  KEVR_ARRAY* dists = in.dists;
  int code = kevr_obj_verify_arr(f, KEVR_ADJ_FACTOR_TYPE, f ? f->subtype : 0, dists->maxarr);
  if (code == 0 && f->size != int(sizeof(KEVR_ADJ_FACTOR))) code = 1280;
  if (code != 0) {
    kevr_errprintf(3679, code, 101, 0, kLoadFn);
    return -1;
  }
  refdate = std::clamp(refdate, std::min(in.begdt, in.enddt), std::max(in.begdt, in.enddt));
  f->subtype = refdate;
  if (kind != 0 && kind != 1) {
    kevr_errprintf(3680, 1295, 101, 0, kind, kLoadFn);
    return -1;
  }
  const int nd = dists->num;
  const int nn = in.names != nullptr ? in.names->num : 0;
  auto dist = [&](int i) -> const KEVR_STK_DIST& { return *rec_at<KEVR_STK_DIST>(dists, i); };
  auto name = [&](int i) -> const KEVR_STK_NAME& { return *rec_at<KEVR_STK_NAME>(in.names, i); };

  // Every qualifying event opens at most one record; record 0, the trailing
  // record and two records per gap come on top. An array too small for that is
  // enlarged, so that no record is ever written past its capacity.
  int64_t need = 2;
  for (int i = 0; i < nd; ++i)
    if (qualifies(dist(i), kind)) ++need;
  for (int i = 0; i < nn; ++i)
    if (is_gap(name(i), in.enddt)) need += 2;
  if (need > f->maxarr) {
    if (need > INT32_MAX / int64_t(sizeof(KEVR_ADJ_FACTOR))) {
      kevr_errprintf(3679, 1274, 101, 0, kLoadFn);
      return -1;
    }
    void* grown = std::realloc(f->arr, size_t(need) * sizeof(KEVR_ADJ_FACTOR));
    if (grown == nullptr) {
      kevr_errprintf(3679, 70, 102, 0, "adjustment factors", kLoadFn);
      return -1;
    }
    f->arr = grown;
    f->maxarr = int(need);
  }
  auto* r = static_cast<KEVR_ADJ_FACTOR*>(f->arr);
  int n = 1;
  r[0] = KEVR_ADJ_FACTOR{in.begdt, 0, 0, 0, 1.0};

  // An alternate price the day before the first date of data starts record 0.
  const KEVR_TIMESERIES* alt = in.altprc;
  if (alt != nullptr && alt->beg > 0 && alt->end > 0 && alt->beg < alt->end && alt->cal != nullptr &&
      alt->cal->caldt != nullptr && alt->end < alt->cal->maxarr) {
    const int* adt = alt->cal->caldt;
    if (adt[alt->beg] < in.begdt && adt[alt->beg + 1] == in.begdt) r[0].begdt = adt[alt->beg];
  }
  // A factor on record 0's first day: record 0 ends the day before it.
  if (nd > 0 && dist(0).exdt == r[0].begdt) {
    for (int i = 0; i < nd && dist(i).exdt == dist(0).exdt; ++i) {
      if (qualifies(dist(i), kind)) {
        r[0].begdt = kevr_cal_decr(r[0].begdt);
        break;
      }
    }
  }

  int cur = 0;
  for (int d = 0; d < nd;) {
    const KEVR_STK_DIST& e = dist(d);
    if (!qualifies(e, kind)) {
      ++d;
      continue;
    }
    double F;
    if (kind == 1 && e.distcd / 1000 == 6) {
      if (price_factor(e, in.prc, 3681, &F) != 0) return -1;
    } else {
      F = 1.0 + double(e.facpr);
    }
    int j = d + 1;
    for (; j < nd && dist(j).exdt == e.exdt; ++j) {
      const KEVR_STK_DIST& g = dist(j);
      if (!qualifies(g, kind)) continue;
      if (kind == 1 && g.distcd / 1000 == 6) {
        double G;
        if (price_factor(g, in.prc, 3682, &G) != 0) return -1;
        F += G - 1.0;
      } else {
        F += double(g.facpr);
      }
    }
    if (e.exdt == r[cur].begdt) {
      r[cur].flag = d + 1;
      r[cur].factor *= F;
    } else {
      r[cur].enddt = kevr_cal_decr(e.exdt);
      r[n] = KEVR_ADJ_FACTOR{e.exdt, 0, d + 1, 0, r[cur].factor * F};
      cur = n++;
    }
    d = j;
  }

  // Normalise to 1.0 in the record holding the reference date.
  int refrec = 0;
  for (int i = 0; i < n; ++i)
    if (r[i].begdt <= refdate) refrec = i;
  if (r[refrec].factor != 0.0) {
    const double scale = 1.0 / r[refrec].factor;
    for (int i = 0; i < n; ++i) r[i].factor *= scale;
  }

  r[n - 1].enddt = in.enddt;
  r[n] = KEVR_ADJ_FACTOR{kevr_cal_incr(in.enddt), 20991231, KEVR_ADJ_FLAG_TRAIL, 0, r[n - 1].factor};
  ++n;
  f->reserved = kind;

  // Non-trading gaps: every record the gap overlaps gives its days inside the
  // gap to a gap record with its factor; the part of the first such record
  // before the gap keeps its flag, the part of the last one after the gap
  // becomes the remainder. Pieces are clipped to their record, so the records
  // stay in order and disjoint and every day keeps its factor; a gap adds at
  // most two records.
  for (int g = 0; g < nn; ++g) {
    const KEVR_STK_NAME& nm = name(g);
    if (!is_gap(nm, in.enddt)) continue;
    const int gb = nm.namedt, ge = nm.nameenddt;
    if (ge < gb) continue;  // an empty gap splits nothing
    int k = 0;
    while (k < n && r[k].enddt < gb) ++k;
    if (k == n || r[k].begdt > ge) continue;  // the gap lies outside the records
    int m = k;
    while (m + 1 < n && r[m + 1].begdt <= ge) ++m;
    const bool head = r[k].begdt < gb;
    const bool tail = r[m].enddt > ge;
    const int grow = int(head) + int(tail);
    const KEVR_ADJ_FACTOR last = r[m];
    std::memmove(r + m + 1 + grow, r + m + 1, size_t(n - m - 1) * sizeof(KEVR_ADJ_FACTOR));
    // Back to front, so that no record is overwritten before it is split.
    if (tail) {
      const int flag = last.flag == KEVR_ADJ_FLAG_GAP ? KEVR_ADJ_FLAG_GAP : KEVR_ADJ_FLAG_AFTERGAP;
      r[m + 1 + int(head)] = KEVR_ADJ_FACTOR{kevr_cal_incr(ge), last.enddt, flag, 0, last.factor};
    }
    for (int i = m; i >= k; --i) {
      const KEVR_ADJ_FACTOR src = r[i];
      r[i + int(head)] = KEVR_ADJ_FACTOR{std::max(src.begdt, gb), std::min(src.enddt, ge),
                                         KEVR_ADJ_FLAG_GAP, 0, src.factor};
      if (i == k && head) r[k].enddt = kevr_cal_decr(gb);
    }
    n += grow;
  }
  f->num = n;

  // Gap rule: nothing across a gap from the reference date can be adjusted.
  if (gaprule != 0) {
    for (int k = 0; k < n; ++k) {
      if (r[k].flag != KEVR_ADJ_FLAG_GAP) continue;
      if (refdate < r[k].begdt) {
        for (int i = k; i < n; ++i) r[i].factor = 0.0;
      } else if (refdate > r[k].enddt) {
        for (int i = 0; i <= k; ++i) r[i].factor = 0.0;
      } else {
        for (int i = 0; i < n; ++i) r[i].factor = 0.0;
      }
    }
  }
  return 0;
}

bool has_price_data(const KEVR_TIMESERIES* prc) {
  return prc != nullptr && prc->beg > 0 && prc->end > 0 && prc->arr != nullptr &&
         prc->arrtype == KEVR_ELEM_FLOAT && prc->end < prc->maxarr && prc->cal != nullptr;
}

// The checks shared by the loaders, at the locations of the caller.
int gather(const KEVR_STK_HEADER* hdr, KEVR_ARRAY* dists, KEVR_ARRAY* names, bool names_required,
           KEVR_TIMESERIES* prc, KEVR_TIMESERIES* altprc, int lochdr, const char* fn, Inputs* in) {
  if (hdr == nullptr) {
    kevr_errprintf(lochdr, 1291, 101, 0, fn);
    return -1;
  }
  if (!readable<KEVR_STK_DIST>(dists, 52) ||
      (names_required && names == nullptr) ||
      (names != nullptr && !readable<KEVR_STK_NAME>(names, 51))) {
    kevr_errprintf(lochdr + 1, 1292, 101, 0, fn);
    return -1;
  }
  if (!has_price_data(prc)) {
    kevr_errprintf(lochdr + 2, 1293, 101, 0, fn);
    return -1;
  }
  *in = Inputs{hdr->begdt, hdr->enddt, dists, prc, names, altprc};
  return 0;
}

const KEVR_STK_HEADER* header_of(const KEVR_ROW* row) {
  if (row == nullptr || row->arr == nullptr || row->arrtype != 50 ||
      row->size < int(sizeof(KEVR_STK_HEADER)))
    return nullptr;
  return static_cast<const KEVR_STK_HEADER*>(row->arr);
}

}  // namespace

int kevr_adj_load(KEVR_STK_STRUCT* stk, KEVR_ARRAY* factors, int refdate, int kind, int gaprule,
                  int /*unused*/) {
  if (stk == nullptr) {
    kevr_errprintf(3675, 1110, 101, 0, kLoadFn);
    return -1;
  }
  Inputs in;
  if (gather(stk->header, stk->dists_arr, stk->names_arr, false, stk->prc_ts, stk->altprc_ts, 3676,
             kLoadFn, &in) != 0)
    return -1;
  return build(in, factors, refdate, kind, gaprule);
}

int kevr_adj_load_itm(KEVR_ROW* header, KEVR_ARRAY* dists, KEVR_TIMESERIES* prc, KEVR_ARRAY* names,
                      KEVR_TIMESERIES* altprc, KEVR_ARRAY* factors, int refdate, int kind,
                      int gaprule, int /*unused*/) {
  Inputs in;
  if (gather(header_of(header), dists, names, true, prc, altprc, 3676, kLoadFn, &in) != 0) return -1;
  return build(in, factors, refdate, kind, gaprule);
}

int kevr_adj_load_map(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* target, int kind, int gaprule,
                      int unused) {
  static const char* const fn = "kevr_adj_load_map";
  if (stk == nullptr) {
    kevr_errprintf(3684, 1110, 101, 0, fn);
    return -1;
  }
  Inputs in;
  if (gather(stk->header, stk->dists_arr, stk->names_arr, false, stk->prc_ts, stk->altprc_ts, 3685,
             fn, &in) != 0)
    return -1;
  if (target == nullptr) {
    kevr_errprintf(3688, 1124, 101, 0, fn);
    return -1;
  }
  if (target->arrtype != KEVR_ELEM_FLOAT || target->size != int(sizeof(float)) ||
      target->arr == nullptr || target->cal == nullptr || target->cal->caldt == nullptr) {
    kevr_errprintf(3688, 1252, 101, 0, fn);
    return -1;
  }
  KEVR_ARRAY* tmp = nullptr;
  if (kevr_obj_init_arr(&tmp, KEVR_ADJ_FACTOR_TYPE, 0, std::max(in.dists->maxarr, 2),
                        int(sizeof(KEVR_ADJ_FACTOR)), nullptr) != 0) {
    kevr_obj_free_arr(&tmp, 0);
    kevr_errprintf(3689, 50, 103, 0, fn);
    return -1;
  }
  const KEVR_TIMESERIES* prc = in.prc;
  const int* pdt = prc->cal->caldt;
  int refdate = pdt[prc->end];
  const KEVR_ARRAY* dl = stk->delist_arr;
  if (readable<KEVR_STK_DELIST>(dl, 54) && dl->num > 0) {
    const int d = rec_at<KEVR_STK_DELIST>(dl, dl->num - 1)->dlstdt;
    if (d != 0) refdate = d;
  }
  if (kevr_adj_load(stk, tmp, refdate, kind, gaprule, unused) != 0) {
    kevr_obj_free_arr(&tmp, 0);
    kevr_errprintf(3690, 50, 103, 0, fn);
    return -1;
  }
  const auto* r = static_cast<const KEVR_ADJ_FACTOR*>(tmp->arr);
  const int n = tmp->num;
  const int lo = pdt[prc->beg], hi = pdt[prc->end];
  const KEVR_CAL* tcal = target->cal;
  float* t = static_cast<float*>(target->arr);
  target->beg = target->end = 0;
  const int last = std::min({target->maxarr - 1, tcal->ndays, tcal->maxarr - 1});
  float value = 0.0f;  // before the first factor record: no factor
  int c = 0;
  for (int j = 1; j <= last; ++j) {
    const int d = tcal->caldt[j];
    if (d >= lo && d <= hi) {
      target->end = j;
      if (target->beg == 0) target->beg = j;
    }
    for (; c < n && r[c].begdt <= d; ++c)
      if (r[c].factor != 0.0) value = float(1.0 / r[c].factor);
    t[j] = value;
  }
  if (target->maxarr > 0) t[0] = 0.0f;
  if (kevr_obj_free_arr(&tmp, 0) != 0) {
    kevr_errprintf(3731, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
