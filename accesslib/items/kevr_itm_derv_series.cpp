// Derived series: index levels, shares outstanding, returns, month-end
// quotes, volumes, capitalisation, treasury interest payments and plain
// translations. The arithmetic is the returns, shares and translation
// routines' of derived/; these routines pick the sources and parameters by
// the item's name and run the steps in order.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "../derived/kevr_ret.h"
#include "../derived/kevr_trans.h"
#include "../treasury/kevr_trs.h"
#include "../merged/kevr_zmb.h"
#include "../objects/kevr_copy.h"
#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_derv.h"
#include "kevr_itm_load_util.h"

using namespace kevr_itm_detail;

namespace {

// A scratch series released when it goes out of scope, whatever path the
// derivation takes.
struct ScratchTs {
  KEVR_TIMESERIES* ts = nullptr;
  ~ScratchTs() {
    if (ts != nullptr) kevr_obj_free_ts(&ts, 0);
  }
  // Releases the series now; false when that fails.
  bool release() { return ts == nullptr || kevr_obj_free_ts(&ts, 0) == 0; }
};

bool monthly(const KEVR_ITM* itm) { return itm->itm_name[0] == 'M'; }

// A source name with "M" in front when `m` is set.
std::string named(bool m, const char* base) { return m ? std::string("M") + base : std::string(base); }

template <class T>
T* source(KEVR_ITM* itm, const std::string& name) {
  return static_cast<T*>(kevr_itm_map_derived_find_src(itm, name.c_str()));
}

// An int or double parameter value; false when the item has no such parameter.
bool int_param(KEVR_ITM* itm, const char* name, int* v) {
  const KEVR_ITM_PARAM_LIST* p = kevr_itm_map_derived_find_param(itm, name);
  if (p == nullptr || p->value == nullptr || p->value->arr == nullptr) return false;
  std::memcpy(v, p->value->arr, sizeof *v);
  return true;
}
bool double_param(KEVR_ITM* itm, const char* name, double* v) {
  const KEVR_ITM_PARAM_LIST* p = kevr_itm_map_derived_find_param(itm, name);
  if (p == nullptr || p->value == nullptr || p->value->arr == nullptr) return false;
  std::memcpy(v, p->value->arr, sizeof *v);
  return true;
}

// The value at period pos of a numeric series as a double.
double value_at(const KEVR_TIMESERIES* ts, int pos) {
  const char* at = static_cast<const char*>(ts->arr) + size_t(pos) * size_t(ts->size);
  switch (ts->arrtype) {
    case KEVR_ELEM_FLOAT: {
      float f;
      std::memcpy(&f, at, sizeof f);
      return f;
    }
    case KEVR_ELEM_DOUBLE: {
      double d;
      std::memcpy(&d, at, sizeof d);
      return d;
    }
    case KEVR_ELEM_INT: {
      int i;
      std::memcpy(&i, at, sizeof i);
      return i;
    }
    default: return 0.0;
  }
}

// The date of period pos of a series' calendar; 0 when it has none.
int date_of(const KEVR_TIMESERIES* ts, int pos) {
  const KEVR_CAL* cal = ts->cal;
  if (cal == nullptr || cal->caldt == nullptr || pos < 0 || pos >= cal->maxarr) return 0;
  return cal->caldt[pos];
}

bool null_item(const KEVR_ITM* itm, const char* fn) {
  if (itm != nullptr) return false;
  kevr_errprintf(1332, 50, 103, 0, "KEVR_ITM", fn);
  return true;
}

int missing_sources(const char* fn) {
  kevr_errprintf(1332, 50, 103, 0, "SOURCES", fn);
  return -1;
}

int missing_param(const char* text, const char* fn) {
  kevr_errprintf(1332, 50, 103, 0, text, fn);
  return -1;
}

// The item's own series (null when it presents none).
KEVR_TIMESERIES* own_ts(const KEVR_ITM* itm) {
  return itm->objtype == KEVR_OBJ_TS ? static_cast<KEVR_TIMESERIES*>(itm->obj) : nullptr;
}

// A series without data: no first used period, or its last before it.
bool no_data(const KEVR_TIMESERIES* ts) { return ts->beg <= 0 || ts->end < ts->beg; }

// The result of a derivation whose sources hold no data for the entity: an
// empty range, so that the entity has no rows of it (not a failure).
int empty_result(KEVR_TIMESERIES* out) {
  out->beg = out->end = 0;
  return 0;
}

}  // namespace

int kevr_itm_map_derived_lvl(KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived_lvl";
  if (null_item(itm, fn)) return -1;
  auto fail = [](int loc) {
    kevr_errprintf(loc, 50, 103, 0, "kevr_itm_map_derived");
    return -1;
  };
  struct Names {
    const char* item;
    const char* ret;
    const char* prc;
  };
  static const Names names[] = {
      {"TLVL", "RET", "PRC"}, {"MTLVL", "MRET", "MPRC"}, {"ALVL", "RETX", "PRC"}, {"MALVL", "MRETX", "MPRC"}};
  const Names* n = nullptr;
  for (const Names& c : names)
    if (entry_name(itm->itm_name) == c.item) n = &c;
  if (n == nullptr) return fail(2222);
  auto* ret = source<KEVR_TIMESERIES>(itm, n->ret);
  auto* prc = source<KEVR_TIMESERIES>(itm, n->prc);
  KEVR_TIMESERIES* out = own_ts(itm);
  if (ret == nullptr || prc == nullptr || out == nullptr) return fail(2222);
  if (no_data(ret) || no_data(prc)) return empty_result(out);

  // The compounded returns keep the returns' layout on the calendar arrays
  // of the levels, which the levels are checked against.
  ScratchTs comp;
  if (kevr_obj_init_ts(&comp.ts, ret->arrtype, ret->subtype, ret->maxarr, out->caltype, ret->size, ret->cal,
                       nullptr) != 0) {
    kevr_errprintf(2221, 50, 103, 0, "kevr_itm_map_derived", ret->size);
    return fail(2222);
  }
  if (kevr_trans_comp_returns(ret, comp.ts, 0) != 0) return fail(2222);
  int basedate = 0;
  double baseamt = 0.0;
  if (!int_param(itm, "basedate", &basedate) || !double_param(itm, "baseamt", &baseamt)) return fail(2222);

  if (baseamt == 0.0) {
    // The base amount is the price on the base date, or the first or last
    // price when the date lies outside the prices.
    if (prc->beg <= 0 || prc->end < prc->beg) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_map_derived_lvl(basedate_index)");
      return -1;
    }
    int pos = 0;
    if (basedate < date_of(prc, prc->beg)) {
      pos = prc->beg;
    } else if (basedate > date_of(prc, prc->end)) {
      pos = prc->end;
    } else {
      pos = kevr_cal_search(prc->cal, KEVR_CAL_ARR_DATE, &basedate, KEVR_SEARCH_EXACT, 0);
      if (pos == -2) kevr_errline(stderr, "%d is not a valid base date;\n", basedate);
      if (pos < 0) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_itm_map_derived_lvl(basedate_index)");
        return -1;
      }
    }
    baseamt = std::fabs(value_at(prc, pos));
  }
  // The base date lies within the returns.
  if (ret->beg > 0) {
    const int first = date_of(ret, ret->beg), last = date_of(ret, ret->end);
    if (basedate < first) basedate = first;
    if (basedate > last) basedate = last;
  }
  if (kevr_trans_level(comp.ts, out, basedate, float(baseamt)) != 0) return fail(2223);
  if (!comp.release()) return fail(2127);
  return 0;
}

int kevr_itm_check_derived_lvl(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return -1;
  for (int g = 0, n = group_count(h); g < n; ++g)
    for (KEVR_ITM* it = h->itm_grp[g].itm_list; it != nullptr; it = it->next) {
      if (it->data_itm_derv == nullptr || it->data_itm_derv->dervcd != 50001 || it->disp_cal == nullptr) continue;
      const KEVR_CAL* cal = it->disp_cal->cal;
      int basedate = 0;
      double baseamt = 0.0;
      if (cal == nullptr || cal->caldt == nullptr || cal->ndays < 1 || !int_param(it, "basedate", &basedate) ||
          !double_param(it, "baseamt", &baseamt) || baseamt != 0.0)
        continue;
      if (basedate < cal->caldt[1] || basedate > cal->caldt[cal->ndays]) continue;
      if (kevr_cal_search(const_cast<KEVR_CAL*>(cal), KEVR_CAL_ARR_DATE, &basedate, KEVR_SEARCH_EXACT, 0) != -2)
        continue;
      kevr_errline(stderr,
                   "Error - %d is not a valid base date of item %s: with base amount 0 the base date is a trading "
                   "day of calendar %d\n",
                   basedate, it->itm_name, cal->calid);
      return -1;
    }
  return 0;
}

int kevr_itm_map_derived_shr(KEVR_ITM* itm) {
  if (null_item(itm, "kevr_itm_map_derived_shr")) return -1;
  return kevr_itm_map_derived_shr_calc(own_ts(itm), itm);
}

int kevr_itm_map_derived_shr_calc(KEVR_TIMESERIES* out, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived_shr_calc";
  if (out == nullptr || itm == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "OUTPUT_TS or ITEM", fn);
    return -1;
  }
  const bool m = monthly(itm);
  auto* shares = source<KEVR_ARRAY>(itm, named(m, "SHARES"));
  auto* dists = source<KEVR_ARRAY>(itm, named(m, "DISTS"));
  auto* names = source<KEVR_ARRAY>(itm, named(m, "NAMES"));
  auto* delist = source<KEVR_ARRAY>(itm, named(m, "DELIST"));
  auto* header = source<KEVR_ROW>(itm, named(m, "HEADER"));
  auto* prc = source<KEVR_TIMESERIES>(itm, named(m, "PRC"));
  if (shares == nullptr || dists == nullptr || names == nullptr || delist == nullptr || header == nullptr ||
      prc == nullptr)
    return missing_sources(fn);
  int rightsrule = 0;
  if (!int_param(itm, "rightsrule", &rightsrule)) return missing_param("RIGHTS RULE", fn);
  if (kevr_shr_map_itm(shares, dists, names, delist, header, prc, out, prc->beg, prc->end, rightsrule) != 0) {
    kevr_errprintf(2223, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_map_derived_cret(KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived_cret";
  if (null_item(itm, fn)) return -1;
  const bool m = monthly(itm);
  auto* dists = source<KEVR_ARRAY>(itm, named(m, "DISTS"));
  auto* names = source<KEVR_ARRAY>(itm, named(m, "NAMES"));
  auto* prc = source<KEVR_TIMESERIES>(itm, named(m, "PRC"));
  KEVR_TIMESERIES* out = own_ts(itm);
  if (dists == nullptr || names == nullptr || prc == nullptr || out == nullptr) return missing_sources(fn);
  int validexch = 0, gapwindow = 0;
  if (!int_param(itm, "validexch", &validexch)) return missing_param("VALID EXCH", fn);
  if (!int_param(itm, "gapwindow", &gapwindow)) return missing_param("GAP WINDOW", fn);
  if (no_data(prc)) return empty_result(out);
  const std::string_view name = entry_name(itm->itm_name);
  const bool price_only = !name.empty() && name.back() == 'X';
  if (kevr_ret_calc_itm(dists, names, prc, nullptr, price_only ? nullptr : out, price_only ? out : nullptr, prc->beg,
                        prc->end, gapwindow, validexch) != 0) {
    kevr_errprintf(2331, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_map_derived_rshares(KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived_rshares";
  if (null_item(itm, fn)) return -1;
  auto* shares = source<KEVR_ARRAY>(itm, itm->itm_name[0] != '\0' && itm->itm_name[1] == 'M' ? "MSHARES" : "SHARES");
  if (shares == nullptr) return missing_sources(fn);
  auto* out = itm->objtype == KEVR_OBJ_ARR ? static_cast<KEVR_ARRAY*>(itm->obj) : nullptr;
  // The rows (at most capacity - 1 of them) are copied whole, so both arrays
  // must hold share records.
  if (out == nullptr || out->size != shares->size) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const int subtype = out->subtype;
  kevr_zmb_overlay_array_copy(out, shares);
  const int rc = kevr_shr_raw(out);
  out->subtype = subtype;
  if (rc != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_map_derived_mth_end(KEVR_ITM* itm) {
  if (itm == nullptr) return -1;
  const std::string_view name = entry_name(itm->itm_name);
  const char* src = name == "PRIC1R" ? "TBID" : name == "PRIC2R" ? "TASK" : nullptr;
  if (src == nullptr) return -1;
  auto* ts = source<KEVR_TIMESERIES>(itm, src);
  if (ts == nullptr || own_ts(itm) == nullptr) return -1;
  return kevr_trans_last(ts, own_ts(itm), 0) == 0 ? 0 : -1;
}

int kevr_itm_map_derived_volume(KEVR_ITM* itm, int type) {
  if (itm == nullptr) return -1;
  auto* vol = source<KEVR_TIMESERIES>(itm, named(monthly(itm), "VOL"));
  KEVR_TIMESERIES* out = own_ts(itm);
  if (vol == nullptr || out == nullptr) return -1;
  switch (type) {
    case 1: return kevr_trans_average(vol, out, 0) == 0 ? 0 : -1;
    case 2: return kevr_trans_median(vol, out, 0) == 0 ? 0 : -1;
    default: return -1;
  }
}

int kevr_itm_map_derived_cap(KEVR_ITM* itm, int type) {
  static const char fn[] = "kevr_itm_map_derived_cap";
  if (itm == nullptr || (type != 1 && type != 2)) return -1;
  auto* prc = source<KEVR_TIMESERIES>(itm, named(monthly(itm), "PRC"));
  KEVR_TIMESERIES* out = own_ts(itm);
  if (prc == nullptr || out == nullptr) return -1;
  ScratchTs prices, shares;
  if (kevr_itm_map_derived_init_ts(&prices.ts, prc) != 0) {
    kevr_errprintf(3719, 50, 103, 0, fn);
    return -1;
  }
  if (kevr_obj_init_ts(&shares.ts, KEVR_ELEM_INT, 0, out->maxarr, out->caltype, 4, out->cal, nullptr) != 0) {
    kevr_errprintf(2221, 50, 103, 0, fn, 4);
    return -1;
  }
  if (kevr_itm_map_derived_shr_calc(shares.ts, itm) != 0 || kevr_trans_last(prc, prices.ts, 0) != 0 ||
      kevr_trans_cap(prices.ts, shares.ts, out, type == 1 ? 0 : 1) != 0)
    return -1;
  if (!prices.release() || !shares.release()) {
    kevr_errprintf(2127, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_map_derived_event(KEVR_ITM* itm) {
  if (itm == nullptr) return -1;
  auto* pay = source<KEVR_ARRAY>(itm, "PDINT");
  KEVR_TIMESERIES* out = own_ts(itm);
  if (pay == nullptr || out == nullptr || out->cal == nullptr) return -1;
  // The issue's first and last dates: monthly ones for the monthly item,
  // daily ones for every other.
  const bool month = entry_name(itm->itm_name) == "TMPDINT";
  auto* range = source<KEVR_ROW>(itm, month ? "TMFSTDAT" : "TDFSTDAT");
  const int first_field = month ? 2 : 4;
  if (range == nullptr || range->arr == nullptr || range->size < int(sizeof(int)) * (first_field + 2)) return -1;
  int dates[2];
  std::memcpy(dates, static_cast<const int*>(range->arr) + first_field, sizeof dates);
  // Each payment row holds its 8-byte amount at byte 8.
  if (kevr_util_map_arr2ts(pay, out, 3, 0, 8, 8, 0, 0) != 0) return -1;
  if (pay->num == 0) {
    out->beg = out->end = 0;
    return 0;
  }
  int beg = kevr_cal_search(out->cal, KEVR_CAL_ARR_DATE, &dates[0], KEVR_SEARCH_EXACT, 0);
  int end = kevr_cal_search(out->cal, KEVR_CAL_ARR_DATE, &dates[1], KEVR_SEARCH_EXACT, 0);
  if (beg < 1) beg = 0;
  if (end < 1) end = 0;
  out->beg = beg;
  out->end = end;
  if (beg == 1 && out->size == int(sizeof(double))) {
    const double zero = 0.0;
    std::memcpy(static_cast<char*>(out->arr) + sizeof(double), &zero, sizeof zero);
  }
  return 0;
}

namespace {

// The period of `date` in the series' calendar: > 0 found; 0 when the date
// is not a period date of it (the range then stays as it is on that side);
// -1 when the calendar cannot be searched.
int period_of(KEVR_TIMESERIES* ts, int date, const char* fn) {
  if (ts->cal == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "cal", fn);
    return -1;
  }
  const int pos = kevr_cal_search(ts->cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_EXACT, 0);
  if (pos == -2) return 0;
  return pos < 0 ? -1 : pos;
}

// A series translated from a treasury issue's data keeps only the periods
// of the issue's own daily ('D' as the name's second letter) or monthly
// ('M') range, from the master record read. Other names keep their range.
int narrow_to_issue(KEVR_ITM* itm, KEVR_TIMESERIES* out) {
  static const char fn[] = "kevr_itm_map_derived_trans";
  const KEVR_ITM_SET* s = itm->hndl != nullptr ? itm->hndl->itm_set : nullptr;
  if (s == nullptr || s->settype != KEVR_SETTYPE_TRS || s->db_struct == nullptr) return 0;
  const char kind = itm->itm_name[0] != '\0' ? itm->itm_name[1] : '\0';
  if (kind != 'D' && kind != 'M') return 0;
  const KEVR_TRS_MASTER* m = static_cast<const KEVR_TRS*>(s->db_struct)->descrip.master_rec;
  if (m == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "trs master", fn);
    return -1;
  }
  const int first = period_of(out, kind == 'D' ? m->dlybegdt : m->mthbegdt, fn);
  const int last = period_of(out, kind == 'D' ? m->dlyenddt : m->mthenddt, fn);
  if (first < 0 || last < 0) return -1;
  if (first > 0 && first > out->beg) out->beg = first;
  if (last > 0 && last < out->end) out->end = last;
  if (out->beg > out->end) out->beg = out->end = 0;  // nothing of the range is the issue's
  return 0;
}

}  // namespace

int kevr_itm_map_derived_trans(KEVR_ITM* itm) {
  void* src = nullptr;
  if (kevr_itm_map_find_single_src(itm, &src) != 0 || src == nullptr || own_ts(itm) == nullptr) return -1;
  if (kevr_trans_last(static_cast<KEVR_TIMESERIES*>(src), own_ts(itm), 0) != 0) return -1;
  return narrow_to_issue(itm, own_ts(itm));
}
