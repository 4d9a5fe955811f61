// Links of ZMB companies to securities, as the composite read uses them: the
// used-link rows made from a company's link rows (which of them count for the
// PERMNO asked for), and the link ranges that say which periods of one
// calendar a used link covers, for one keyset, either in a calendar of dates
// ("C") or in the company's own fiscal calendar ("F").
//
// Both arrays keep one row free: a row is appended only while the count is
// below the capacity minus one. A fiscal range owns the calendar it builds in
// range_cal at the row's index; a calendar range only points at the item
// series' calendar there.
#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_fiscal.h"
#include "../roots/kevr_scd.h"
#include "kevr_zmb_internal.h"

KEVR_CAL** range_cal = nullptr;
int range_cal_slots = 0;

namespace {

int rows_of(const KEVR_ARRAY* a) { return a->num < a->maxarr ? a->num : a->maxarr; }

template <class T>
bool holds(const KEVR_ARRAY* a) {
  return a != nullptr && a->arr != nullptr && a->size >= int(sizeof(T));
}

template <class T>
T& row_at(KEVR_ARRAY* a, int i) {
  return *reinterpret_cast<T*>(static_cast<char*>(a->arr) + size_t(i) * size_t(a->size));
}

// A text field of width n, NUL-terminated within it.
void copy_text(char* dst, const char* src, size_t n) {
  const size_t len = strnlen(src, n - 1);
  std::memcpy(dst, src, len);
  std::memset(dst + len, 0, n - len);
}

bool text_is(const char* field, size_t n, const char* want) {
  const size_t len = strnlen(field, n);
  return len == std::strlen(want) && std::memcmp(field, want, len) == 0;
}

// Link types that never carry data to the PERMNO they name.
bool excluded_type(const char* linktype) {
  for (const char* t : {"LX", "LF", "LD", "LN"})
    if (text_is(linktype, 4, t)) return true;
  return false;
}

}  // namespace

int kevr_zmb_range_cal_reserve(int slots) {
  if (slots <= range_cal_slots) return 0;
  auto* grown = static_cast<KEVR_CAL**>(std::realloc(range_cal, size_t(slots) * sizeof(KEVR_CAL*)));
  if (grown == nullptr) return -1;
  for (int i = range_cal_slots; i < slots; ++i) grown[i] = nullptr;
  range_cal = grown;
  range_cal_slots = slots;
  return 0;
}

void kevr_zmb_range_cal_release() {
  std::free(range_cal);
  range_cal = nullptr;
  range_cal_slots = 0;
}

int kevr_zmb_range_cal_drop(KEVR_ARRAY* linkrng) {
  int rc = 0;
  const int n = linkrng != nullptr && holds<KEVR_ZMB_LINKRNG>(linkrng) ? rows_of(linkrng) : 0;
  for (int i = 0; i < range_cal_slots; ++i) {
    if (range_cal[i] == nullptr) continue;
    if (i < n && text_is(row_at<KEVR_ZMB_LINKRNG>(linkrng, i).rngtype, 8, "F") &&
        kevr_obj_free_cal(&range_cal[i], 0) != 0)
      rc = -1;
    range_cal[i] = nullptr;
  }
  return rc;
}

int kevr_zmb_link2linkused(KEVR_ZMB* zmb, KEVR_ARRAY* linkused, int permno, int keytype) {
  static const char* const fn = "kevr_zmb_link2linkused";
  if (zmb == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb", "kevr_zmb_link_setflag");
    return -1;
  }
  KEVR_ZMB_DESCRIP& d = zmb->descrip;
  if (d.company_row == nullptr || d.seclist_arr == nullptr || !holds<KEVR_ZMB_LINK>(d.link_arr)) {
    kevr_errprintf(9999, 1576, 101, 0, "zmb->descrip.company_row, seclist_arr, or link_arr", fn);
    return -1;
  }
  if (keytype != KEVR_SCD_PERM_IID && keytype != KEVR_SCD_PPERM_IID) {
    kevr_errprintf(9999, 2057, 101, 0, "keytype", keytype, fn, "KEVR_SCD_PERM_IID or KEVR_SCD_PPERM_IID");
    return -1;
  }
  if (!holds<KEVR_ZMB_LINKUSED>(linkused)) {
    kevr_errprintf(9999, 1576, 101, 0, "linkused_arr or linkused_arr->arr", fn);
    return -1;
  }
  const int gvkey = d.company != nullptr ? d.company->gvkey : zmb->zmbid;
  const int nlinks = rows_of(d.link_arr);
  for (int i = 0; i < nlinks; ++i) {
    if (linkused->num >= linkused->maxarr - 1) {
      kevr_errprintf(9999, 0, 101, 0, "kevr_zmb_link2linkused (no space in linkused_arr)");
      return -1;
    }
    const KEVR_ZMB_LINK& l = row_at<KEVR_ZMB_LINK>(d.link_arr, i);
    KEVR_ZMB_LINKUSED& u = row_at<KEVR_ZMB_LINKUSED>(linkused, linkused->num);
    std::memset(&u, 0, sizeof u);
    u.linkdt = l.linkdt;
    u.linkenddt = l.linkenddt;
    u.linkseq = linkused->num;
    u.gvkey = gvkey;
    u.lpermno = l.lpermno;
    u.lpermco = l.lpermco;
    copy_text(u.linkprim, l.linkprim, sizeof u.linkprim);
    copy_text(u.linktype, l.linktype, sizeof u.linktype);
    copy_text(u.liid, l.liid, sizeof u.liid);
    bool used = l.lpermno == permno && !excluded_type(u.linktype);
    if (keytype == KEVR_SCD_PPERM_IID) used = used && (u.linkprim[0] == 'P' || u.linkprim[0] == 'C');
    u.usedflag = used ? 1 : -1;
    ++linkused->num;
  }
  return 0;
}

namespace {

// The used link `used` and the link range `rng` of the composite: null after
// a report naming `fn`.
KEVR_ZMB_LINKUSED* used_row(KEVR_ZMB* comp, int used, const char* fn) {
  KEVR_ARRAY* a = comp != nullptr ? comp->descrip.linkused_arr : nullptr;
  if (!holds<KEVR_ZMB_LINKUSED>(a)) {
    kevr_errprintf(9999, 1576, 101, 0, "linkused_arr or linkused_arr->arr", fn);
    return nullptr;
  }
  if (used < 0 || used >= rows_of(a)) {
    kevr_errprintf(9999, 1721, 101, 0, "used link", used, fn);
    return nullptr;
  }
  return &row_at<KEVR_ZMB_LINKUSED>(a, used);
}
KEVR_ZMB_LINKRNG* range_row(KEVR_ZMB* comp, int rng, const char* fn) {
  KEVR_ARRAY* a = comp->descrip.linkrng_arr;
  if (!holds<KEVR_ZMB_LINKRNG>(a)) {
    kevr_errprintf(9999, 1576, 101, 0, "linkrng_arr or linkrng_arr->arr", fn);
    return nullptr;
  }
  if (rng < 0 || rng >= rows_of(a)) {
    kevr_errprintf(9999, 1721, 101, 0, "link range", rng, fn);
    return nullptr;
  }
  return &row_at<KEVR_ZMB_LINKRNG>(a, rng);
}

void empty_range(KEVR_ZMB_LINKRNG& r) {
  r.begidx = r.endidx = r.previdx = 0;
  r.begdt = r.enddt = r.prevdt = 0;
}

bool has_period(const KEVR_CAL* cal, int p) {
  return cal->caldt != nullptr && p >= 0 && p < cal->maxarr;
}

// The month of a YYYYMMDD date as a count of months.
int month_number(int date) { return date / 10000 * 12 + date / 100 % 100; }

}  // namespace

int kevr_zmb_link_range_set_caldt(KEVR_ZMB* comp, KEVR_ZMB* company, int used, int rng, KEVR_CAL* cal) {
  static const char* const fn = "kevr_zmb_link_range_set_caldt";
  (void)company;
  KEVR_ZMB_LINKUSED* u = used_row(comp, used, fn);
  if (u == nullptr) return -1;
  KEVR_ZMB_LINKRNG* r = range_row(comp, rng, fn);
  if (r == nullptr) return -1;
  if (cal == nullptr || cal->caldt == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "cal", fn);
    return -1;
  }
  int key = u->linkdt;
  const int beg = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0);
  if (beg < 1 || !has_period(cal, beg)) {
    kevr_errprintf(9999, 1294, 101, 0, u->linkdt, r->calid, "kevr_zmb_link_get_range");
    return -1;
  }
  key = u->linkenddt;
  int end = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0);
  if (end < 1 || !has_period(cal, end)) {
    kevr_errprintf(9999, 1294, 101, 0, u->linkenddt, r->calid, "kevr_zmb_link_get_range");
    return -1;
  }
  // A link shorter than a period covers the period in which it starts.
  if (end < beg) end = beg;
  r->begidx = beg;
  r->begdt = cal->caldt[beg];
  r->endidx = end;
  r->enddt = cal->caldt[end];
  r->previdx = r->prevdt = 0;
  return 0;
}

int kevr_zmb_link_range_set_fydt(KEVR_ZMB* comp, KEVR_ZMB* company, int used, int rng, KEVR_CAL* basecal) {
  static const char* const fn = "kevr_zmb_link_range_set_fydt";
  KEVR_ZMB_LINKUSED* u = used_row(comp, used, fn);
  if (u == nullptr) return -1;
  KEVR_ZMB_LINKRNG* r = range_row(comp, rng, fn);
  if (r == nullptr) return -1;
  const char *fyr_name, *src_name = nullptr, *upd_name = nullptr;
  switch (r->calid) {
    case 300: fyr_name = "FYRA"; src_name = "SRC"; upd_name = "UPD"; break;
    case 310: fyr_name = "FYRQ"; src_name = "SRCQ"; upd_name = "UPDQ"; break;
    case 400: fyr_name = "FYRS"; break;
    default:
      kevr_errprintf(9999, 0, 101, 0, "kevr_zmb_link_range_set_fydt (bad calid)\n");
      return -1;
  }
  auto* fyr = static_cast<KEVR_TIMESERIES*>(kevr_data_itm_obj_lookup(fyr_name, r->keyset, company));
  if (fyr == nullptr) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (fyr->cal == nullptr) {
    kevr_errprintf(9999, 1576, 101, 0, "fyr_ts", fn);
    return -1;
  }
  // The source and update codes may be absent: the lookup's report is dropped.
  KEVR_TIMESERIES* side[2] = {nullptr, nullptr};
  const char* side_names[2] = {src_name, upd_name};
  const char* side_what[2] = {"src_ts", "upd_ts"};
  for (int i = 0; i < 2; ++i) {
    if (side_names[i] == nullptr) continue;
    side[i] = static_cast<KEVR_TIMESERIES*>(kevr_data_itm_obj_lookup(side_names[i], r->keyset, company));
    if (side[i] == nullptr) {
      err_msg[0] = '\0';
    } else if (side[i]->cal == nullptr) {
      kevr_errprintf(9999, 1576, 101, 0, side_what[i], fn);
      return -1;
    }
  }
  KEVR_CAL* own = fyr->cal;
  if (kevr_zmb_range_cal_reserve(rng + 1) != 0) {
    kevr_errprintf(9999, 70, 101, 0, "range_cal", fn);
    return -1;
  }
  KEVR_CAL*& rcal = range_cal[rng];
  if (kevr_obj_init_cal(&rcal, own->maxarr, own->caltype, 1) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  rcal->ndays = own->ndays;
  if (kevr_zmb_cal_shift(basecal, fyr, side[0], side[1], own, rcal) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  rcal->ndays = own->ndays;
  empty_range(*r);
  if (fyr->beg == 0 && fyr->end == 0) return 0;

  int key = u->linkdt;
  int beg = kevr_zmb_fycal_search(rcal, fyr, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT);
  key = u->linkenddt;
  int end = kevr_zmb_fycal_search(rcal, fyr, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV);
  if (beg == -1 || end == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // A link that starts within one period length after the company's last
  // fiscal period still takes that period. Both distances are counted in
  // months (year x 12 + month), so that they hold across a year end.
  if (beg == -2 && has_period(rcal, fyr->end) && u->linkdt > rcal->caldt[fyr->end] && own->ndays >= 2 &&
      has_period(own, own->ndays)) {
    const int gap = month_number(own->caldt[own->ndays]) - month_number(own->caldt[own->ndays - 1]);
    const int late = month_number(u->linkdt) - month_number(rcal->caldt[fyr->end]);
    if (late <= gap) beg = fyr->end;
  }
  if (end < beg) end = beg;
  if (beg < 1 || end < 1 || !has_period(own, beg) || !has_period(own, end)) return 0;
  r->begidx = beg;
  r->endidx = end;
  r->begdt = own->caldt[beg];
  r->enddt = own->caldt[end];
  // The link starts inside fiscal period beg: the period before is its
  // company's too, unless another security of the company held it.
  if (beg > fyr->beg && u->linkdt < r->begdt) {
    r->previdx = beg - 1;
    r->prevdt = own->caldt[beg - 1];
    KEVR_ARRAY* ua = comp->descrip.linkused_arr;
    const int n = rows_of(ua);
    for (int i = 0; i < n; ++i) {
      const KEVR_ZMB_LINKUSED& o = row_at<KEVR_ZMB_LINKUSED>(ua, i);
      if (o.linkseq == u->linkseq || o.gvkey != u->gvkey || o.lpermno == 0 || o.lpermno == u->lpermno) continue;
      if (o.linkdt < r->prevdt && r->prevdt < o.linkenddt) {
        r->previdx = r->prevdt = 0;
        break;
      }
    }
  }
  return 0;
}

KEVR_ZMB_LINKRNG* kevr_zmb_link_get_range(KEVR_ZMB* comp, KEVR_ZMB* company, int used, const char* rngtype,
                                          int keyset, int calid, KEVR_CAL* itemcal, KEVR_CAL* basecal) {
  static const char* const fn = "kevr_zmb_link_get_range";
  KEVR_ARRAY* ua = comp != nullptr ? comp->descrip.linkused_arr : nullptr;
  if (!holds<KEVR_ZMB_LINKUSED>(ua)) {
    kevr_errprintf(9999, 1576, 101, 0, "linkused_arr or linkused_arr->arr", fn);
    return nullptr;
  }
  KEVR_ARRAY* ra = comp->descrip.linkrng_arr;
  if (ra == nullptr) {
    kevr_errprintf(9999, 1576, 101, 0, "linkrng_arr", fn);
    return nullptr;
  }
  if (!holds<KEVR_ZMB_LINKRNG>(ra)) {
    kevr_errprintf(9999, 1576, 101, 0, "linkrng_arr->arr", fn);
    return nullptr;
  }
  if (used < 0 || used >= rows_of(ua)) {
    kevr_errprintf(9999, 1721, 101, 0, "used link", used, fn);
    return nullptr;
  }
  if (rngtype == nullptr) rngtype = "";
  const int linkseq = row_at<KEVR_ZMB_LINKUSED>(ua, used).linkseq;
  const int n = rows_of(ra);
  for (int i = 0; i < n; ++i) {
    KEVR_ZMB_LINKRNG& r = row_at<KEVR_ZMB_LINKRNG>(ra, i);
    if (r.linkseq == linkseq && r.keyset == keyset && r.calid == calid && text_is(r.rngtype, 8, rngtype)) return &r;
  }
  if (ra->num >= ra->maxarr - 1) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_zmb_link_get_range (no space in range_arr)");
    return nullptr;
  }
  const int idx = ra->num;
  if (kevr_zmb_range_cal_reserve(idx + 1) != 0) {
    kevr_errprintf(9999, 70, 101, 0, "range_cal", fn);
    return nullptr;
  }
  // The row starts empty: a range of an unknown type keeps its indexes 0,
  // which the copies pass over.
  KEVR_ZMB_LINKRNG& r = row_at<KEVR_ZMB_LINKRNG>(ra, idx);
  std::memset(&r, 0, sizeof r);
  r.linkseq = linkseq;
  r.keyset = keyset;
  r.calid = calid;
  copy_text(r.rngtype, rngtype, sizeof r.rngtype);
  ++ra->num;
  range_cal[idx] = nullptr;
  // A range that cannot be set is taken back with the calendar made for it:
  // a later call for the same key must not find it and return it as a result.
  auto withdraw = [&] {
    if (range_cal[idx] != nullptr && text_is(r.rngtype, 8, "F")) kevr_obj_free_cal(&range_cal[idx], 0);
    range_cal[idx] = nullptr;
    std::memset(&r, 0, sizeof r);
    ra->num = idx;
    kevr_errprintf(9999, 50, 103, 0, fn);
    return nullptr;
  };
  if (text_is(r.rngtype, 8, "F")) {
    if (kevr_zmb_link_range_set_fydt(comp, company, used, idx, basecal) != 0) return withdraw();
  } else if (text_is(r.rngtype, 8, "C")) {
    if (kevr_zmb_link_range_set_caldt(comp, company, used, idx, itemcal) != 0) return withdraw();
    range_cal[idx] = itemcal;
  } else {
    kevr_errprintf(9999, 353, 101, 0, r.rngtype, fn);
  }
  return &r;
}
