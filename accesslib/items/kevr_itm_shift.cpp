// Fiscal shifting of merged items. After each read of a ZMB record the items
// whose data are stored by fiscal period present a working copy of their
// series on the private calendar of their keyset, which holds the calendar
// date on which each of the company's fiscal periods ends; the values of the
// item's overflow records are placed on that calendar by inserting their
// dates, every series of the same keyset and calendar opening the same slot.
// Before the next read the items present the set structure's series again.
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_fiscal.h"
#include "../calendars/kevr_cal_link.h"
#include "../kevr_ref_fields.h"
#include "../merged/kevr_zmb.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "kevr_itm_open.h"
#include "kevr_itm_shift.h"
#include "kevr_itm_util.h"

using kevr_itm_detail::elements;
using kevr_itm_detail::rows_of;

namespace {

bool fiscal_flag(const char* text) { return text[0] == 'F'; }

bool stored_fiscal(const KEVR_ITM* itm) {
  return itm->data_itm != nullptr && itm->data_itm->calid != 0 && fiscal_flag(itm->data_itm->fiscal);
}
bool is_fiscal(const KEVR_ITM* itm) {
  if (stored_fiscal(itm)) return true;
  const KEVR_DATA_ITM_DERV* d = itm->data_itm_derv;
  return d != nullptr && d->*KEVR_DATA_ITM_DERV_CALID != 0 && fiscal_flag(d->*KEVR_DATA_ITM_DERV_FISCAL);
}

int failed(const char* fn) {
  kevr_errprintf(9999, 50, 103, 0, fn);
  return -1;
}

template <class F>
int for_each_group(KEVR_ITM_HNDL* h, F f) {
  const int n = rows_of<KEVR_ITM_GRP>(h->itm_grp_arr);
  KEVR_ITM_GRP* g = elements<KEVR_ITM_GRP>(h->itm_grp_arr);
  for (int i = 0; i < n; ++i)
    if (f(g[i]) != 0) return -1;
  return 0;
}
template <class F>
int for_each_calrng(KEVR_ITM_HNDL* h, F f) {
  const int n = rows_of<KEVR_ITM_CALRNG>(h->cal_shift_arr);
  KEVR_ITM_CALRNG* r = elements<KEVR_ITM_CALRNG>(h->cal_shift_arr);
  for (int i = 0; i < n; ++i)
    if (f(r[i]) != 0) return -1;
  return 0;
}

KEVR_TIMESERIES* series_of(const KEVR_ITM* itm) {
  return itm != nullptr && itm->objtype == KEVR_OBJ_TS ? static_cast<KEVR_TIMESERIES*>(itm->obj) : nullptr;
}

// Grouping code of a calendar id (a shifted calendar's id less the fiscal
// offset), or 0.
int group_code(int calid) {
  if (calid >= KEVR_CALID_FISCAL_OFFSET) calid -= KEVR_CALID_FISCAL_OFFSET;
  switch (calid) {
    case 300: return 1;
    case 310: return 3;
    case 101: return 4;
    case 400: return 2;
    default: return 0;
  }
}

}  // namespace

int kevr_itm_shift_cal(KEVR_ITM* itm) {
  static const char* const fn = "kevr_itm_shift_cal";
  KEVR_TIMESERIES* obj = series_of(itm);
  if (obj == nullptr || obj->cal == nullptr || obj->arr == nullptr || itm->hndl == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "itm->obj", fn);
    return -1;
  }
  const int beg = obj->beg, end = obj->end;
  KEVR_ITM_CALRNG* rec = itm->disp_cal;
  if (rec == nullptr) {
    kevr_errprintf(9999, 1576, 101, 0, "itm->disp_cal", fn);
    return -1;
  }
  if (rec->shift_key != itm->hndl->cur_key) {
    if (rec->cal == nullptr && kevr_obj_init_cal(&rec->cal, obj->cal->maxarr, obj->cal->caltype, 1) != 0)
      return failed(fn);
    rec->cal->ndays = obj->cal->ndays;
    KEVR_TIMESERIES* fyr[3] = {nullptr, nullptr, nullptr};
    KEVR_ITM* f = rec->fyr_list;
    for (int i = 0; i < 3 && f != nullptr; ++i, f = f->next) fyr[i] = series_of(f);
    // The source and update series are optional; the fiscal-year-end one is not.
    if (kevr_zmb_cal_shift(rec->mthcal, fyr[0], fyr[1], fyr[2], obj->cal, rec->cal) != 0) return failed(fn);
    rec->shift_key = itm->hndl->cur_key;
  }
  auto*& work = reinterpret_cast<KEVR_TIMESERIES*&>(itm->work_obj);
  if (work != nullptr && (work->size != obj->size || work->maxarr != obj->maxarr || work->arrtype != obj->arrtype)) {
    if (kevr_obj_free_ts(&work, 0) != 0) return failed(fn);
    work = nullptr;
  }
  if (kevr_obj_init_ts(&work, obj->arrtype, obj->subtype, obj->maxarr, obj->caltype, obj->size, rec->cal, nullptr) !=
          0 ||
      kevr_util_clear_ts(work, KEVR_CLEAR_ALL) != 0)
    return failed(fn);
  std::memcpy(work->arr, obj->arr, size_t(obj->maxarr) * size_t(obj->size));
  work->beg = beg;
  work->end = end;
  itm->obj = work;
  itm->src_arr = work->arr;
  return 0;
}

int kevr_itm_shift_insert_date(KEVR_CAL* cal, int position, int date) {
  static const char* const fn = "kevr_itm_shift_insert_date";
  if (cal == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "cal", fn);
    return -1;
  }
  // The arrays derived from the dates are released; the grouping below
  // rebuilds the list, and the others are no longer held.
  struct Derived {
    int bit;
    void** p;
  };
  const Derived derived[] = {{KEVR_CAL_ARR_LIST, reinterpret_cast<void**>(&cal->callist)},
                             {KEVR_CAL_ARR_DTRNG, reinterpret_cast<void**>(&cal->daterange)},
                             {KEVR_CAL_ARR_TIME, reinterpret_cast<void**>(&cal->time)},
                             {KEVR_CAL_ARR_TMRNG, reinterpret_cast<void**>(&cal->timerange)}};
  for (const Derived& d : derived) {
    if (*d.p != nullptr) kevr_free(*d.p);
    *d.p = nullptr;
    cal->caltype &= ~d.bit;
  }
  if (cal->caldt == nullptr || cal->ndays + 1 >= cal->maxarr) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_itm_shift_insert_date (no space in cal->caldt)");
    return -1;
  }
  if (position < 1 || position > cal->ndays + 1) {
    kevr_errprintf(9999, 1721, 101, 0, "position", position, fn);
    return -1;
  }
  std::memmove(&cal->caldt[position + 1], &cal->caldt[position], size_t(cal->ndays - position + 1) * sizeof(int));
  cal->caldt[position] = date;
  ++cal->ndays;
  if (date > cal->enddate) cal->enddate = date;
  const int code = group_code(cal->calid);
  if (code == 0) {
    kevr_errprintf(9999, 2061, 101, 0, "calid", cal->calid, fn);
    return -1;
  }
  if (kevr_cal_group(cal, cal->caltype | KEVR_CAL_ARR_LIST, code, 1) != 0) return failed(fn);
  cal->caltype |= KEVR_CAL_ARR_LIST;
  return 0;
}

int kevr_itm_shift_adjust_itm(KEVR_ITM* itm, int position) {
  static const char* const fn = "kevr_itm_shift_adjust_itm";
  KEVR_TIMESERIES* ts = series_of(itm);
  if (ts == nullptr || ts->arr == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "itm->obj", fn);
    return -1;
  }
  // A series that ends before the new period has nothing to move.
  if (ts->end <= 0 || position > ts->end) return 0;
  if (ts->end + 1 >= ts->maxarr) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_itm_shift_adjust_itm (no space in ts->arr)");
    return -1;
  }
  if (position < 1) position = 1;
  char* a = static_cast<char*>(ts->arr);
  const size_t sz = size_t(ts->size);
  std::memmove(a + size_t(position + 1) * sz, a + size_t(position) * sz, size_t(ts->end - position + 1) * sz);
  std::memcpy(a + size_t(position) * sz, a, sz);
  ++ts->end;
  return 0;
}

int kevr_itm_shift_adjust_all(KEVR_ITM_HNDL* h, int keyset, int calid, int position) {
  static const char* const fn = "kevr_itm_shift_adjust_all";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "hndl", fn);
    return -1;
  }
  auto adjust = [&](KEVR_ITM* itm, const char* what) {
    if (itm->data_itm == nullptr || itm->data_itm->calid == 0) return 0;
    if (itm->disp_cal == nullptr || itm->disp_cal->cal == nullptr) {
      kevr_errprintf(9999, 1332, 101, 0, what, fn);
      return -1;
    }
    if (itm->disp_cal->keyset != keyset || itm->disp_cal->cal->calid != calid) return 0;
    return kevr_itm_shift_adjust_itm(itm, position) == 0 ? 0 : failed(fn);
  };
  if (for_each_group(h, [&](KEVR_ITM_GRP& g) {
        for (KEVR_ITM* i = g.itm_list; i != nullptr; i = i->next)
          if (adjust(i, "itm->disp_cal or itm->disp_cal->cal") != 0) return -1;
        return 0;
      }) != 0)
    return -1;
  return for_each_calrng(h, [&](KEVR_ITM_CALRNG& r) {
    return r.curcd == nullptr ? 0 : adjust(r.curcd, "curcd_itm->disp_cal or curcd_itm->disp_cal->cal");
  });
}

int kevr_itm_shift_map_overflow(KEVR_ITM* itm) {
  static const char* const fn = "kevr_itm_shift_map_overflow";
  KEVR_TIMESERIES* ts = series_of(itm);
  KEVR_ITM_HNDL* h = itm != nullptr ? itm->hndl : nullptr;
  if (ts == nullptr || ts->cal == nullptr || ts->cal->caldt == nullptr || h == nullptr || h->itm_set == nullptr ||
      itm->data_itm == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "itm->obj, itm->hndl->itm_set or itm->data_itm", fn);
    return -1;
  }
  KEVR_ARRAY* of = kevr_zmb_overflow_lookup(static_cast<KEVR_ZMB*>(h->itm_set->db_struct), itm->data_itm);
  if (of == nullptr) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_itm_shift_map_overflow - overflow array not found");
    return -1;
  }
  const int n = rows_of<KEVR_ZMB_OVERFLOW>(of);
  const KEVR_ZMB_OVERFLOW* rows = elements<KEVR_ZMB_OVERFLOW>(of);
  const int item_id = itm->data_itm->*KEVR_DATA_ITM_ITEM_ID;
  for (int i = 0; i < n; ++i) {
    const KEVR_ZMB_OVERFLOW& o = rows[i];
    if (o.itemid != item_id) continue;
    KEVR_CAL* cal = ts->cal;
    // The first period from `beg` on whose date is not before the record's.
    // The search does not stop at `end`: a date after the last used
    // period's goes behind it (at `end` + 1, or further while the calendar
    // has earlier periods there), so the calendar stays in order.
    int j = ts->beg > 0 ? ts->beg : 1;
    while (j <= cal->ndays && cal->caldt[j] < o.date) ++j;
    if (j > cal->ndays || cal->caldt[j] != o.date) {
      if (kevr_itm_shift_insert_date(cal, j, o.date) != 0 ||
          kevr_itm_shift_adjust_all(h, itm->keyset, cal->calid, j) != 0)
        return failed(fn);
    }
    if (j >= ts->maxarr) {
      kevr_errprintf(9999, 0, 101, 0, "kevr_itm_shift_adjust_itm (no space in ts->arr)");
      return -1;
    }
    char* slot = static_cast<char*>(ts->arr) + size_t(j) * size_t(ts->size);
    switch (ts->arrtype) {
      case 4: {
        double v;
        const int decimals = itm->itm_info != nullptr ? itm->itm_info->fmtdec : 0;
        if (kevr_util_cvt_t_d(o.value, int(sizeof o.value), decimals, &v) != 0) {
          kevr_errprintf(9999, 0, 101, 0, "kevr_itm_shift_map_overflow (converting overflow value to double)");
          return -1;
        }
        std::memcpy(slot, &v, sizeof v);
        break;
      }
      case 2: {
        int v;
        if (kevr_util_cvt_t_i(o.value, int(strnlen(o.value, 11)), &v) != 0) {
          kevr_errprintf(9999, 0, 101, 0, "kevr_itm_shift_map_overflow (converting overflow value to int)");
          return -1;
        }
        std::memcpy(slot, &v, sizeof v);
        break;
      }
      case 6: case 330: case 331: case 555: {
        const size_t take = size_t(ts->size) < sizeof o.value ? size_t(ts->size) : sizeof o.value;
        std::memcpy(slot, o.value, take);
        break;
      }
      default:
        kevr_errprintf(9999, 1302, 101, 0, ts->arrtype, "itm->itm_info", fn);
        continue;
    }
    if (ts->beg <= 0 || j < ts->beg) ts->beg = j;
    if (j > ts->end) ts->end = j;
  }
  return 0;
}

int kevr_itm_shift(KEVR_ITM_HNDL* h) {
  static const char* const fn = "kevr_itm_shift";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "hndl", fn);
    return -1;
  }
  // Fiscal items and, in step, the keyset elements that present them.
  if (for_each_group(h, [&](KEVR_ITM_GRP& g) {
        KEVR_ITM* e = g.keyset_elem;
        for (KEVR_ITM* i = g.itm_list; i != nullptr; i = i->next) {
          if (!is_fiscal(i)) continue;
          if (kevr_itm_shift_cal(i) != 0) return failed(fn);
          // The element presents the item's working copy; the item alone
          // owns it (an element holding it as its own would free it twice).
          if (e != nullptr && e->keyset == i->keyset && e->data_itm == i->data_itm &&
              e->data_itm_derv == i->data_itm_derv) {
            e->obj = i->obj;
            e = e->next;
          }
        }
        return 0;
      }) != 0)
    return -1;
  if (for_each_calrng(h, [&](KEVR_ITM_CALRNG& r) {
        return r.curcd == nullptr || kevr_itm_shift_cal(r.curcd) == 0 ? 0 : failed(fn);
      }) != 0)
    return -1;
  // Overflow values of stored fiscal items only; derived items have none.
  if (for_each_group(h, [&](KEVR_ITM_GRP& g) {
        for (KEVR_ITM* i = g.itm_list; i != nullptr; i = i->next)
          if (stored_fiscal(i) && i->data_itm_derv == nullptr && kevr_itm_shift_map_overflow(i) != 0)
            return failed(fn);
        return 0;
      }) != 0)
    return -1;
  if (for_each_calrng(h, [&](KEVR_ITM_CALRNG& r) {
        return r.curcd == nullptr || kevr_itm_shift_map_overflow(r.curcd) == 0 ? 0 : failed(fn);
      }) != 0)
    return -1;
  return for_each_calrng(h, [&](KEVR_ITM_CALRNG& r) {
    if (kevr_itm_set_calrng(h, &r) != 0 || kevr_itm_bind_callist(h, r.cal_list, r.cal) != 0) return failed(fn);
    return 0;
  });
}

int kevr_itm_unshift(KEVR_ITM_HNDL* h) {
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "hndl", "kevr_itm_unshift");
    return -1;
  }
  for_each_group(h, [](KEVR_ITM_GRP& g) {
    for (KEVR_ITM* i = g.itm_list; i != nullptr; i = i->next)
      if (is_fiscal(i)) i->obj = i->src_obj;
    for (KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next) e->obj = e->src_obj;
    return 0;
  });
  for_each_calrng(h, [](KEVR_ITM_CALRNG& r) {
    if (r.curcd != nullptr) r.curcd->obj = r.curcd->src_obj;
    return 0;
  });
  return 0;
}
