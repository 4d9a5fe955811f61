// Currency translation of money items. Merged databases keep money items in
// the currency each company reports in; a currency-code item tells that
// currency period by period. With currency_mode "USD" the handle shows money
// items in the target currency instead:
//
//   frequency  category  currency-code item     rate series    cross rate (slot)
//   MTH        MKT       curcdm   "CURCDM"      exrat1m_ts     exr_itm3 "EXRAT1M"  -> "EX1M_USDCAD"
//   MTH        DIV       curcddvm "CURCDDVM"    exratdvm_ts    exr_itm2 "EXRATD"   -> "EXD_USDCAD"
//   MTH        other     none
//   fiscal     IS, CF    curcd "CURCD"/"CURCDQ" exrat12m_ts    exr_itm4 "EXRAT12M" -> "EX12M_USDCAD"
//   fiscal     BAL       curcd                  exratd_ts      exr_itm1 "EXRATD"   -> "EXD_USDCAD"
//   fiscal     OTH       none
//   fiscal     other     curcd                  none (never translated)
//
// (fiscal: ANN, QTR, YTD, SA, 12M; "CURCD" for ANN, "CURCDQ" for the others.)
// Dividend items have a slot and series of their own: sharing those of the
// income statement would give one of the two kinds the other's rate.
//
// A cross-rate item is built once, at open, from the database's global
// exchange-rate series of the two currencies (each currency a keyset whose
// ISOCURCD field is its code): rate = target / source. Each calendar record's
// rate series takes, per period, the last cross rate within the period; after
// every read the values are translated in place on the series the items
// present (the next read refills them).
#include <cstring>
#include <string>

#include "../calendars/kevr_cal_link.h"
#include "../derived/kevr_trans.h"
#include "../merged/kevr_zmb.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"

using namespace kevr_itm_detail;

namespace {

constexpr int kTextCodeSize = 16;  // entries of a currency-code item (element type 331)
constexpr int kCurrencyType = 331;

// What one money item is attached to.
struct Use {
  KEVR_ITM* KEVR_ITM_CALRNG::*curcd = nullptr;  // null: no currency-code item
  const char* curcd_name = nullptr;
  KEVR_TIMESERIES* KEVR_ITM_CALRNG::*series = nullptr;  // null: no rate series
  KEVR_ITM* KEVR_ITM_HNDL::*slot = nullptr;
  const char* series_name = nullptr;
  const char* cross_name = nullptr;
  bool fiscal = false;
};

bool is_fiscal_freq(std::string_view f) {
  return f == "ANN" || f == "QTR" || f == "YTD" || f == "SA" || f == "12M";
}

// The attachments of an item of this frequency type and category; false for
// a frequency type the table does not know.
bool classify(const KEVR_ITM_INFO& info, Use* u) {
  const std::string_view freq = field(info.freq_type), cat = field(info.itm_class);
  *u = Use{};
  if (freq == "MTH") {
    if (cat == "MKT") {
      *u = {&KEVR_ITM_CALRNG::curcdm, "CURCDM", &KEVR_ITM_CALRNG::exrat1m_ts, &KEVR_ITM_HNDL::exr_itm3, "EXRAT1M",
            "EX1M_USDCAD", false};
    } else if (cat == "DIV") {
      *u = {&KEVR_ITM_CALRNG::curcddvm, "CURCDDVM", &KEVR_ITM_CALRNG::exratdvm_ts, &KEVR_ITM_HNDL::exr_itm2,
            "EXRATD", "EXD_USDCAD", false};
    }
    return true;
  }
  if (!is_fiscal_freq(freq)) return false;
  if (cat == "OTH") return true;
  u->fiscal = true;
  u->curcd = &KEVR_ITM_CALRNG::curcd;
  u->curcd_name = freq == "ANN" ? "CURCD" : "CURCDQ";
  if (cat == "IS" || cat == "CF") {
    u->series = &KEVR_ITM_CALRNG::exrat12m_ts;
    u->slot = &KEVR_ITM_HNDL::exr_itm4;
    u->series_name = "EXRAT12M";
    u->cross_name = "EX12M_USDCAD";
  } else if (cat == "BAL") {
    u->series = &KEVR_ITM_CALRNG::exratd_ts;
    u->slot = &KEVR_ITM_HNDL::exr_itm1;
    u->series_name = "EXRATD";
    u->cross_name = "EXD_USDCAD";
  }
  return true;
}

bool is_money(const KEVR_ITM* itm) { return itm->itm_info != nullptr && field(itm->itm_info->unit) == "MONEY"; }

bool translating(const KEVR_ITM_HNDL* h) {
  const std::string_view m = field(h->currency_mode);
  return !m.empty() && m != "REP";
}

int failed(const char* fn) {
  kevr_errprintf(9999, 50, 103, 0, fn);
  return -1;
}

// Where a record lives, so that it can be found again after its table grew.
struct RecordPlace {
  KEVR_ARRAY* KEVR_ITM_HNDL::*table = nullptr;
  int index = -1;
};
RecordPlace place_of(const KEVR_ITM_HNDL* h, const KEVR_ITM_CALRNG* r) {
  for (KEVR_ARRAY* KEVR_ITM_HNDL::*t : {&KEVR_ITM_HNDL::cal_avail_arr, &KEVR_ITM_HNDL::cal_shift_arr}) {
    const KEVR_ARRAY* a = h->*t;
    const int n = rows_of<KEVR_ITM_CALRNG>(a);
    const KEVR_ITM_CALRNG* base = elements<KEVR_ITM_CALRNG>(a);
    if (n > 0 && r >= base && r < base + n) return {t, int(r - base)};
  }
  return {};
}
KEVR_ITM_CALRNG* record_at(const KEVR_ITM_HNDL* h, const RecordPlace& p) {
  const KEVR_ARRAY* a = h->*p.table;
  return p.index < rows_of<KEVR_ITM_CALRNG>(a) ? &elements<KEVR_ITM_CALRNG>(a)[p.index] : nullptr;
}

// The keyset whose ISOCURCD field is `code`; -1 when there is none.
int currency_keyset(const KEVR_CA_REF* ref, const char* code) {
  const KEVR_ARRAY* a = ref->kevr_keyset_itm_arr;
  const int n = rows_of<KEVR_KEYSET_ITM>(a);
  if (n == 0) return -1;
  KEVR_KEYSET_ITM key{};
  set_text(key.itm_name, sizeof key.itm_name, "ISOCURCD");
  set_text(key.value, sizeof key.value, code);
  const int at = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_kevr_keyset_itm_nv, KEVR_SEARCH_EXACT);
  return at >= 0 ? elements<KEVR_KEYSET_ITM>(a)[at].keyset : -1;
}

bool double_series(const KEVR_TIMESERIES* ts) {
  return ts != nullptr && ts->objtype == KEVR_OBJ_TS && ts->arrtype == KEVR_ELEM_DOUBLE &&
         ts->size == int(sizeof(double)) && ts->arr != nullptr && ts->cal != nullptr;
}

}  // namespace

int kevr_itm_load_currencyitm(KEVR_ITM_HNDL* h, KEVR_ITM_CALRNG* calrng, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_load_currencyitm";
  if (h == nullptr || calrng == nullptr || itm == nullptr || itm->itm_info == nullptr || calrng->cal == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, calrng, calrng->cal, itm or itm->itm_info", fn);
    return -1;
  }
  Use u;
  if (!classify(*itm->itm_info, &u)) {
    kevr_errline(stderr, "Error - invalid freq_type %s for itm %s\n", std::string(field(itm->itm_info->freq_type)).c_str(),
                 itm->itm_name);
    return -1;
  }
  const RecordPlace where = place_of(h, calrng);
  if (where.table == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "calendar range record of the handle", fn);
    return -1;
  }
  // The item gets the entry of its own keyset: a record on the monthly
  // calendar serves the items of several securities.
  auto load_code_item = [&]() {
    if (u.curcd == nullptr) return 0;
    KEVR_ITM_CALRNG* r = record_at(h, where);
    KEVR_ITM* made = nullptr;
    if (load_itm(h, ItmList{&(r->*u.curcd)}, u.curcd_name, itm->keyset, nullptr, -1, KEVR_ITM_MATCH_SKIP, &made) != 0)
      return failed(fn);
    if (made == nullptr) return 0;
    // Its codes are read period by period beside the item's values.
    const int code_calid = made->data_itm != nullptr ? made->data_itm->calid : r->calid;
    if (code_calid != r->calid) {
      kevr_errline(stderr, "Error - currency item %s of calid %d cannot translate itm %s of calid %d\n", made->itm_name,
                   code_calid, itm->itm_name, r->calid);
      return failed(fn);
    }
    made->disp_cal = r;
    itm->cur_itm = made;
    return 0;
  };
  if (!u.fiscal && load_code_item() != 0) return -1;
  if (u.slot != nullptr) {
    // Loading the cross-rate item may add a record and move this one.
    if (h->*u.slot == nullptr &&
        kevr_itm_load_exritm(h, &(h->*u.slot), u.series_name, u.cross_name, h->exr_currency, h->currency_mode) != 0)
      return failed(fn);
    KEVR_ITM_CALRNG* r = record_at(h, where);
    if (itm->disp_cal == calrng) itm->disp_cal = r;
    KEVR_TIMESERIES*& ts = r->*u.series;
    if (ts == nullptr && kevr_obj_init_ts(&ts, KEVR_ELEM_DOUBLE, 0, r->cal->maxarr, KEVR_CAL_ARR_DATE,
                                          int(sizeof(double)), r->cal, nullptr) != 0)
      return failed(fn);
    itm->exr_ts = ts;
  }
  if (u.fiscal && load_code_item() != 0) return -1;
  return 0;
}

int kevr_itm_load_exritm(KEVR_ITM_HNDL* h, KEVR_ITM** slot, const char* series_name, const char* cross_name,
                         const char* src_currency, const char* tgt_currency) {
  static const char fn[] = "kevr_itm_load_exritm";
  if (h == nullptr || h->ca_ref == nullptr || h->ca_ref->kevr_keyset_itm_arr == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, hndl->ca_ref, or hndl->ca_ref->kevr_keyset_itm_arr", fn);
    return -1;
  }
  if (slot == nullptr || series_name == nullptr || cross_name == nullptr || src_currency == nullptr ||
      tgt_currency == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "slot, series, cross-rate item or currency", fn);
    return -1;
  }
  const int src_ks = currency_keyset(h->ca_ref, src_currency);
  if (src_ks < 0) {
    kevr_errprintf(9999, 2111, 101, 0, "Error - keyset not found for ISOCURCD = ", src_currency);
    return -1;
  }
  const int tgt_ks = currency_keyset(h->ca_ref, tgt_currency);
  if (tgt_ks < 0) {
    kevr_errprintf(9999, 2111, 101, 0, "ERROR - keyset not found for ISOCURCD = ", tgt_currency);
    return -1;
  }
  KEVR_ITM_SET* s = h->itm_set;
  if (s == nullptr || s->settype != KEVR_SETTYPE_ZMB || s->db_struct == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "merged set structure of the handle", fn);
    return -1;
  }
  auto* zmb = static_cast<KEVR_ZMB*>(s->db_struct);
  auto* a = static_cast<KEVR_TIMESERIES*>(kevr_data_itm_obj_lookup(series_name, src_ks, zmb));
  auto* b = static_cast<KEVR_TIMESERIES*>(kevr_data_itm_obj_lookup(series_name, tgt_ks, zmb));
  // Rates are divided as doubles, period by period on one calendar.
  if (!double_series(a) || !double_series(b) || kevr_obj_comp_ts(a, b) != 0 || a->cal->calid != b->cal->calid)
    return failed(fn);
  KEVR_ITM* made = nullptr;
  if (load_itm(h, ItmList{slot}, cross_name, 0, nullptr, -1, KEVR_ITM_MATCH_EXACT, &made) != 0 || made == nullptr ||
      kevr_itm_load_cal_arr(h, made) != 0 || kevr_itm_bind_itm(h, made) != 0)
    return failed(fn);
  auto* rate = static_cast<KEVR_TIMESERIES*>(made->obj);
  if (!double_series(rate) || rate->cal->calid != a->cal->calid) return failed(fn);
  made->src_arr = rate->arr;
  int beg = a->beg > b->beg ? a->beg : b->beg;
  int end = a->end < b->end ? a->end : b->end;
  // Never past any of the three series.
  for (const KEVR_TIMESERIES* t : {a, b, rate})
    if (end > t->maxarr - 1) end = t->maxarr - 1;
  if (beg < 1 || end < beg) beg = end = 0;
  const auto* av = static_cast<const double*>(a->arr);
  const auto* bv = static_cast<const double*>(b->arr);
  auto* rv = static_cast<double*>(rate->arr);
  for (int p = beg; p >= 1 && p <= end; ++p) rv[p] = bv[p] == 0.0 || av[p] == 0.0 ? 0.0 : bv[p] / av[p];
  rate->beg = beg;
  rate->end = end;
  return 0;
}

int kevr_itm_load_cal_exratts(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_load_cal_exratts";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "hndl", fn);
    return -1;
  }
  if (!translating(h)) return 0;
  if (h->cal_shift_arr == nullptr) return failed(fn);
  struct Pair {
    KEVR_ITM* KEVR_ITM_HNDL::*slot;
    KEVR_TIMESERIES* KEVR_ITM_CALRNG::*series;
  };
  static const Pair pairs[] = {{&KEVR_ITM_HNDL::exr_itm1, &KEVR_ITM_CALRNG::exratd_ts},
                               {&KEVR_ITM_HNDL::exr_itm3, &KEVR_ITM_CALRNG::exrat1m_ts},
                               {&KEVR_ITM_HNDL::exr_itm4, &KEVR_ITM_CALRNG::exrat12m_ts},
                               {&KEVR_ITM_HNDL::exr_itm2, &KEVR_ITM_CALRNG::exratdvm_ts}};
  for (KEVR_ARRAY* table : {h->cal_avail_arr, h->cal_shift_arr})
    for (int i = 0, n = rows_of<KEVR_ITM_CALRNG>(table); i < n; ++i) {
      KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(table)[i];
      for (const Pair& p : pairs) {
        KEVR_TIMESERIES* ts = r.*p.series;
        if (ts == nullptr) continue;
        const KEVR_ITM* cross = h->*p.slot;
        if (ts->cal != r.cal || cross == nullptr || cross->obj == nullptr) return failed(fn);
        auto* rates = static_cast<KEVR_TIMESERIES*>(cross->obj);
        // A shifted record's calendar keeps its id and often its period
        // count from company to company while its dates move: the rates
        // must be picked by this company's dates, not the last one's.
        if (table == h->cal_shift_arr && kevr_cal_link_renew(rates->cal, ts->cal, -1) != 0) return failed(fn);
        ts->beg = ts->end = 0;
        if (kevr_trans_last(rates, ts, 0) != 0) return failed(fn);
      }
    }
  return 0;
}

int kevr_itm_translate_currency(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_translate_currency";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 103, 0, "hndl", fn);
    return -1;
  }
  if (!translating(h)) return 0;
  if (kevr_itm_load_cal_exratts(h) != 0) return failed(fn);
  if (h->itm_idx_arr == nullptr && kevr_itm_load_itm_idx(h) != 0) return failed(fn);
  for (int i = 0, n = rows_of<KEVR_ITM*>(h->itm_idx_arr); i < n; ++i) {
    KEVR_ITM* it = h->itm_idx[i];
    if (it == nullptr || !is_money(it) || it->cur_itm == nullptr || it->exr_ts == nullptr) continue;
    if (kevr_itm_translate_currencyitm(h, it) != 0) return failed(fn);
  }
  return 0;
}

int kevr_itm_translate_currencyitm(KEVR_ITM_HNDL* h, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_translate_currencyitm";
  if (h == nullptr || itm == nullptr || itm->itm_info == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, itm or itm->itm_info", fn);
    return -1;
  }
  if (!translating(h) || !is_money(itm) || (itm->keyset >= 31 && itm->keyset <= 34)) return 0;
  const KEVR_ITM* cur = itm->cur_itm;
  const auto* codes = cur != nullptr && cur->objtype == KEVR_OBJ_TS ? static_cast<const KEVR_TIMESERIES*>(cur->obj)
                                                                     : nullptr;
  const KEVR_TIMESERIES* rate = itm->exr_ts;
  const KEVR_CAL* disp = itm->disp_cal != nullptr ? itm->disp_cal->cal : nullptr;
  // The codes are read period by period beside the values: on another
  // calendar they would tell the currency of other periods.
  if (codes == nullptr || codes->arrtype != kCurrencyType || codes->size != kTextCodeSize || codes->arr == nullptr ||
      !double_series(rate) || disp == nullptr || rate->cal->calid != disp->calid || codes->cal == nullptr ||
      codes->cal->calid != disp->calid || itm->objtype != KEVR_OBJ_TS || itm->obj == nullptr)
    return failed(fn);
  auto* ts = static_cast<KEVR_TIMESERIES*>(itm->obj);
  if (ts->arr == nullptr || ts->size <= 0) return failed(fn);
  const std::string_view target = field(h->currency_mode), source = field(h->exr_currency);
  auto* values = static_cast<unsigned char*>(ts->arr);
  const auto* rates = static_cast<const double*>(rate->arr);
  const auto* texts = static_cast<const char*>(codes->arr);
  const size_t size = size_t(ts->size);
  const bool doubles = ts->arrtype == KEVR_ELEM_DOUBLE && ts->size == int(sizeof(double));
  const int last = ts->end < ts->maxarr ? ts->end : ts->maxarr - 1;
  for (int i = ts->beg; i >= 1 && i <= last; ++i) {
    unsigned char* v = values + size_t(i) * size;
    if (std::memcmp(v, values, size) == 0) continue;
    // A period past the currency or rate series has no currency to go by.
    const bool known = i < codes->maxarr && i < rate->maxarr;
    const std::string_view code =
        known ? std::string_view(texts + size_t(i) * kTextCodeSize, strnlen(texts + size_t(i) * kTextCodeSize, kTextCodeSize))
              : std::string_view();
    if (known && code == target) continue;
    if (!known || code != source || std::memcmp(&rates[i], &rates[0], sizeof(double)) == 0) {
      std::memcpy(v, values, size);
    } else if (doubles) {
      double x;
      std::memcpy(&x, v, sizeof x);
      x *= rates[i];
      std::memcpy(v, &x, sizeof x);
    }
  }
  return 0;
}
