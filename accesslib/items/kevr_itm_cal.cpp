// The handle's calendars: one calendar range record per calendar the items
// are shown on (cal_avail, on the root's own calendar object) and, for fiscal
// items shown on calendar periods, one per calendar and keyset (cal_shift, on
// a private copy that fiscal shifting rebuilds per entity). Each record holds
// the period range the application sees and the items a calendar brings
// along: the application's calendar items (e.g. the period dates) and the
// fiscal-year-end items. Records are made while the handle opens, cleared
// before each read and released with the handle.
//
// Items point at their record (disp_cal): when a table is full it grows, and
// every item of the handle is pointed at the record's new place.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_text.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"

using namespace kevr_itm_detail;

namespace {

// Clears the series a record holds; ones that were not made are null and skipped. The first
// failure ends the pass, so later series may still hold their old values when -1 comes back.
int clear_series(KEVR_ITM_CALRNG& r) {
  for (KEVR_TIMESERIES* ts : {r.exratd_ts, r.exrat1m_ts, r.exrat12m_ts, r.exratdvm_ts})
    if (ts != nullptr && kevr_util_clear_ts(ts, KEVR_CLEAR_SET) != 0) return -1;
  return 0;
}

// Clears a list item by item with the caller's flag. With calendar_items_too false, an item whose
// information names a calendar array is passed over: kevr_itm_bind_callist filled its series from
// the calendar, and clearing here would leave it without dates until the next binding.
int clear_list(KEVR_ITM* it, int flag, bool calendar_items_too) {
  for (; it != nullptr; it = it->next) {
    // Items that present a calendar's own dates keep them.
    if (!calendar_items_too && it->itm_info != nullptr && (it->itm_info->*KEVR_ITM_INFO_CALARR)[0] != '\0') continue;
    if (kevr_itm_clear_itm(it, flag) != 0) return -1;
  }
  return 0;
}

int records_of(const KEVR_ARRAY* a) { return rows_of<KEVR_ITM_CALRNG>(a); }

}  // namespace

// The two tables are treated differently. Items on cal_avail keep their calendar dates, since that
// calendar stays the same between reads, while on cal_shift everything goes, because the shifted
// calendar and its dates change with the entity. The flag reaches the items; the series are
// cleared with KEVR_CLEAR_SET whatever the flag is.
int kevr_itm_clear_cal(KEVR_ITM_HNDL* h, int flag) {
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", "kevr_itm_clear_cal");
    return -1;
  }
  for (int i = 0, n = records_of(h->cal_avail_arr); i < n; ++i) {
    KEVR_ITM_CALRNG& r = static_cast<KEVR_ITM_CALRNG*>(h->cal_avail_arr->arr)[i];
    if (clear_list(r.cal_list, flag, false) != 0 || clear_series(r) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_clear_cal");
      return -1;
    }
  }
  for (int i = 0, n = records_of(h->cal_shift_arr); i < n; ++i) {
    KEVR_ITM_CALRNG& r = static_cast<KEVR_ITM_CALRNG*>(h->cal_shift_arr->arr)[i];
    if (clear_list(r.cal_list, flag, true) != 0 || clear_list(r.fyr_list, flag, true) != 0 || clear_series(r) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_clear_cal");
      return -1;
    }
  }
  return 0;
}

// Releases what the records hold first and the table last, as the records are the way to their
// lists, series and calendars. A null table counts as released. If a record fails, the function
// returns before the table itself is freed.
int kevr_itm_free_cal(KEVR_ARRAY** cal_arr) {
  static const char fn[] = "kevr_itm_free_cal";
  if (cal_arr == nullptr || *cal_arr == nullptr) return 0;
  KEVR_ARRAY* a = *cal_arr;
  for (int i = 0, n = records_of(a); i < n; ++i) {
    KEVR_ITM_CALRNG& r = static_cast<KEVR_ITM_CALRNG*>(a->arr)[i];
    // The results are joined with | and not ||, so that every release of this record is tried even
    // after one has failed.
    int rc = kevr_itm_free_itmlist(&r.fyr_list) | kevr_itm_free_itmlist(&r.cal_list);
    // The currency-code items are lists (one entry per keyset served).
    rc |= kevr_itm_free_itmlist(&r.curcd) | kevr_itm_free_itmlist(&r.curcdm) | kevr_itm_free_itmlist(&r.curcddvm);
    rc |= kevr_obj_free_ts(&r.exratd_ts, 0) | kevr_obj_free_ts(&r.exrat1m_ts, 0) | kevr_obj_free_ts(&r.exrat12m_ts, 0);
    rc |= kevr_obj_free_ts(&r.exratdvm_ts, 0);
    // A shifted record's calendar is its own copy.
    if (r.keyset != -1 && r.cal != nullptr) rc |= kevr_obj_free_cal(&r.cal, 0);
    if (rc != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  if (kevr_obj_free_arr(cal_arr, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// ---- Making the tables and their records -----------------------------------------------

namespace {

// Calls fn on every item record of the handle: group items, keyset elements
// and their headers, structure items, source items, key items, exchange-rate
// items and the items of the calendar records.
template <class Fn>
void for_each_item(KEVR_ITM_HNDL* h, Fn fn) {
  // The next pointer is read after fn has run, so fn may change an item but must not release it or
  // unlink it.
  auto chain = [&](KEVR_ITM* it) {
    for (; it != nullptr; it = it->next) fn(it);
  };
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    chain(grp.itm_list);
    chain(grp.struct_list);
    // A keyset element carries its headers on mbr_next, and these are linked to each other by
    // next. Both levels have to be walked, or a header would keep a pointer into a table that has
    // moved.
    for (KEVR_ITM* e = grp.keyset_elem; e != nullptr; e = e->next) {
      fn(e);
      chain(e->mbr_next);
    }
  }
  chain(h->src_list);
  for (int i = 0, n = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr); i < n; ++i) {
    chain(elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr)[i].inpkey_list);
    chain(elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr)[i].outkey_list);
  }
  for (KEVR_ITM* it : {h->exr_itm1, h->exr_itm2, h->exr_itm3, h->exr_itm4})
    if (it != nullptr) fn(it);
  // The calendar records' own items also point at records, so both tables are walked, whichever of
  // them is growing.
  for (KEVR_ARRAY* a : {h->cal_avail_arr, h->cal_shift_arr})
    for (int i = 0, n = records_of(a); i < n; ++i) {
      KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(a)[i];
      chain(r.cal_list);
      chain(r.fyr_list);
      for (KEVR_ITM* it : {r.curcd, r.curcdm, r.curcddvm}) chain(it);
    }
}

// Room for one more record in a table: a full table doubles, and every item
// showing a record of it is pointed at the record's new place.
bool make_room(KEVR_ITM_HNDL* h, KEVR_ARRAY* a) {
  // While there is room nothing moves. Otherwise the records change address, and a reference or
  // pointer to a record that a caller took earlier is no longer valid unless it is an item's
  // disp_cal.
  if (a->num < a->maxarr) return true;
  // A full table of 4 grows to 8, then to 16; a table without any capacity starts at 4.
  const int cap = a->maxarr > 0 ? 2 * a->maxarr : 4;
  auto* grown = static_cast<KEVR_ITM_CALRNG*>(std::calloc(size_t(cap), sizeof(KEVR_ITM_CALRNG)));
  if (grown == nullptr) {
    kevr_errprintf(9999, 70, 102, 0, "calendar range records", "kevr_itm_load_cal_arr");
    return false;
  }
  auto* old = static_cast<KEVR_ITM_CALRNG*>(a->arr);
  // A flat copy: lists, series and calendars pass to the new block by pointer. That is why the old
  // block is later freed alone, without releasing what its records point to.
  std::memcpy(grown, old, size_t(a->num) * sizeof *old);
  const int n = a->num;
  // This runs while a->arr is still the old block, so the walk reaches the lists of the records
  // through it. Items that show a record of the other table fall outside the range and are left
  // alone.
  for_each_item(h, [&](KEVR_ITM* it) {
    // The position is kept and only the base changes: an item on old + 2 ends up on grown + 2.
    if (it->disp_cal >= old && it->disp_cal < old + n) it->disp_cal = grown + (it->disp_cal - old);
  });
  // The old block may go only now, after the items' positions have been worked out from its
  // address.
  std::free(old);
  a->arr = grown;
  a->maxarr = cap;
  // Both shortcuts are taken again from their tables, so it does not matter which of the two has
  // grown.
  h->cal_avail = elements<KEVR_ITM_CALRNG>(h->cal_avail_arr);
  h->cal_shift = elements<KEVR_ITM_CALRNG>(h->cal_shift_arr);
  return true;
}

// Consecutive data-item rows named `name` from the first at or after it; -1
// when no row lies at or after the name.
int data_item_count(const KEVR_CA_REF* ref, const char* name) {
  const KEVR_ARRAY* a = ref->kevr_data_itm_arr;
  const int n = rows_of<KEVR_DATA_ITM>(a);
  KEVR_DATA_ITM key{};
  set_text(key.itm_name, sizeof key.itm_name, name);
  // An empty table gives -2 without a search and ends as -1, like a name that lies beyond the last
  // row.
  const int at = n > 0 ? kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_dataitm_itmname, KEVR_SEARCH_NEXT) : -2;
  if (at < 0) return -1;
  // The count can be 0: if the search lands on a row with a later name, the loop stops at once.
  // The caller treats 0 as no rows and only a negative count as an error.
  int count = 0;
  while (at + count < n && field(elements<KEVR_DATA_ITM>(a)[at + count].itm_name) == name) ++count;
  return count;
}

// Tells whether an item is an amount of money, which decides if it needs currency items when the
// handle's currency mode is USD. An item without information is not money.
bool is_money(const KEVR_ITM* itm) { return itm->itm_info != nullptr && field(itm->itm_info->unit) == "MONEY"; }

}  // namespace

// Makes the two tables empty and may be called again: a table that exists is kept with its
// records. The capacities are first estimates, since make_room lets a table grow.
int kevr_itm_init_cal(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_init_cal";
  if (h == nullptr || h->ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or ca_ref", fn);
    return -1;
  }
  const KEVR_CA_REF* ref = h->ca_ref;
  const int ncal = rows_of<KEVR_CA_CAL_ID>(ref->kevr_ca_cal_id_arr);
  if (h->cal_avail_arr == nullptr) {
    if (kevr_obj_init_arr(&h->cal_avail_arr, KEVR_ITM_CALRNG_NUM, 0, ncal > 0 ? ncal : 1, int(sizeof(KEVR_ITM_CALRNG)),
                          nullptr) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_init_cal(cal_avail)");
      return -1;
    }
    // num counts the records in use, not the capacity. kevr_itm_load_cal_arr adds at num, so it
    // has to start at 0.
    h->cal_avail_arr->num = 0;
    h->cal_avail = elements<KEVR_ITM_CALRNG>(h->cal_avail_arr);
  }
  if (h->cal_shift_arr != nullptr) return 0;
  int ny = 0, nq = 0, ns = 0;
  for (int i = 0; i < ncal; ++i) switch (elements<KEVR_CA_CAL_ID>(ref->kevr_ca_cal_id_arr)[i].freqcd[0]) {
      case 'Y': ++ny; break;
      case 'Q': ++nq; break;
      case 'S': ++ns; break;
      default: break;
    }
  int counts[3];
  const char* const names[3] = {"FYRA", "FYRQ", "FYRS"};
  for (int k = 0; k < 3; ++k) {
    // The number of rows for a fiscal-year-end item stands for the number of keysets it may be
    // kept for, as a shifted record is made per calendar and keyset.
    counts[k] = data_item_count(ref, names[k]);
    if (counts[k] < 0) {
      kevr_errline(stderr, "Error - itm_name %s not found in kevr_data_itm\n", names[k]);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  // For example, 2 annual calendars with 3 FYRA rows, 1 quarterly with 2 FYRQ rows and no
  // semiannual one give 2*3 + 1*2 + 0 = 8 records. A result of 0 still makes a table of one.
  const int cap = ny * counts[0] + nq * counts[1] + ns * counts[2];
  if (kevr_obj_init_arr(&h->cal_shift_arr, KEVR_ITM_CALRNG_NUM, 0, cap > 0 ? cap : 1, int(sizeof(KEVR_ITM_CALRNG)),
                        nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_init_cal(cal_shift)");
    return -1;
  }
  h->cal_shift_arr->num = 0;
  h->cal_shift = elements<KEVR_ITM_CALRNG>(h->cal_shift_arr);
  return 0;
}

// The tables come first because kevr_itm_load_cal_arr refuses a handle without them. Group items
// that are not time series have no periods to show and get no record here, so objtype must be set
// before this call.
int kevr_itm_load_cal(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_load_cal";
  if (kevr_itm_init_cal(h) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  for (int g = 0, n = group_count(h); g < n; ++g)
    for (KEVR_ITM* it = h->itm_grp[g].itm_list; it != nullptr; it = it->next)
      if (it->objtype == KEVR_OBJ_TS && kevr_itm_load_cal_arr(h, it) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
  return 0;
}

// Gives an item the record it is shown on: an existing one for its calendar (and keyset, if
// shifted), or else a new one with its calendar, items and range. A stored data item takes
// precedence over a derived one for the calendar and the fiscal mark.
int kevr_itm_load_cal_arr(KEVR_ITM_HNDL* h, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_load_cal_arr";
  if (h == nullptr || itm == nullptr || h->itm_set == nullptr || h->cal_avail_arr == nullptr ||
      h->cal_shift_arr == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, itm or calendar tables", fn);
    return -1;
  }
  int calid = 0;
  char fiscal = '\0';
  if (itm->data_itm != nullptr) {
    calid = itm->data_itm->calid;
    fiscal = itm->data_itm->fiscal[0];
  } else if (itm->data_itm_derv != nullptr) {
    calid = itm->data_itm_derv->*KEVR_DATA_ITM_DERV_CALID;
    fiscal = (itm->data_itm_derv->*KEVR_DATA_ITM_DERV_FISCAL)[0];
  } else {
    kevr_errline(stderr, "Error - item %s has no data item for its calendar in kevr_itm_load_cal_arr\n",
                 itm->itm_name);
    return -1;
  }
  // Three cases follow. A fiscal item in mode C goes to cal_shift with display code C; a fiscal
  // item in mode F goes to cal_avail with code F; an item that is not fiscal goes to cal_avail
  // with code C.
  const bool shift = fiscal == 'F' && h->fiscal_mode[0] == 'C';
  const char disp_cd = fiscal == 'F' && h->fiscal_mode[0] == 'F' ? 'F' : 'C';
  KEVR_ARRAY* table = shift ? h->cal_shift_arr : h->cal_avail_arr;
  const bool usd = field(h->currency_mode) == "USD" && is_money(itm);

  for (int i = 0, n = records_of(table); i < n; ++i) {
    KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(table)[i];
    // The keyset counts for shifted records only, as each of those has its own copy of the
    // calendar. On cal_avail, items of different keysets share one record.
    if (r.calid != calid || (shift && r.keyset != itm->keyset)) continue;
    itm->disp_cal = &r;
    // A range given by the application may have changed since the record was made, so it is worked
    // out again. Without one the record keeps the range it has.
    if (h->daterng_flg == 1 && kevr_itm_set_calrng(h, &r) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (usd && kevr_itm_load_currencyitm(h, &r, itm) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }

  // A new record, counted at once so that what it holds is released with the
  // table whatever fails below.
  if (!make_room(h, table)) return -1;
  KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(table)[table->num++];
  // Whatever is not filled in before a failure must be null, because kevr_itm_free_cal goes
  // through the record's lists, series and calendar.
  std::memset(&r, 0, sizeof r);
  r.calid = calid;
  // The value -1 marks a calendar that is not the record's own, and kevr_itm_free_cal then leaves
  // it alone. A shifted record replaces it below.
  r.keyset = -1;
  const int kevrnum = h->itm_set->kevrnum;
  // A calendar the root does not hold (when its information lists all the
  // root's calendars) is named with the item that wants it.
  const KEVR_ROOT_INFO& info = h->itm_set->root_info;
  // A count that reaches KEVR_INFO_MAX may mean a list that was cut short, so a calendar missing
  // from it proves nothing; the test is skipped and the load decides.
  if (info.numcals > 0 && info.numcals < KEVR_INFO_MAX &&
      std::find(info.calid, info.calid + info.numcals, calid) == info.calid + info.numcals) {
    kevr_errline(stderr,
                 "Error - %s is kept on calendar %d, which the database does not have; leave %s out of the item "
                 "list or read a database that has that calendar\n",
                 itm->itm_name, calid, itm->itm_name);
    return -1;
  }
  const bool timed = calid == 110 || calid == 111 || calid == 112;
  KEVR_CAL* loaded = kevr_cal_load(kevrnum, calid, timed ? KEVR_CAL_ARR_TIME : KEVR_CAL_ARR_DATE);
  if (loaded == nullptr) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (shift) {
    // Set before the copy is made, so that a calendar left behind by a failed copy is already
    // known as the record's own and is released with it.
    r.keyset = itm->keyset;
    if (kevr_obj_init_cal(&r.cal, loaded->maxarr, loaded->caltype, 1) != 0 ||
        kevr_obj_copy_cal(r.cal, loaded, loaded->caltype, 1, 0, loaded->ndays) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    // The monthly calendar is used as loaded, without a copy, and kevr_itm_free_cal does not
    // release it.
    r.mthcal = kevr_cal_load(kevrnum, KEVR_CALID_MONTHLY, KEVR_CAL_ARR_DATE);
    if (r.mthcal == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_load_cal_arr(mthcal)");
      return -1;
    }
    struct Fyr {
      const char* name;
      int match;
    };
    static const Fyr annual[] = {{"FYRA", 0}, {"SRC", 2}, {"UPD", 2}};
    static const Fyr quarterly[] = {{"FYRQ", 0}, {"SRCQ", 2}, {"UPDQ", 2}};
    static const Fyr semiannual[] = {{"FYRS", 0}};
    const Fyr* items = calid == KEVR_CALID_ANNUAL      ? annual
                       : calid == KEVR_CALID_QUARTERLY ? quarterly
                       : calid == KEVR_CALID_SEMIANNUAL ? semiannual
                                                         : nullptr;
    const int nitems = calid == KEVR_CALID_SEMIANNUAL ? 1 : 3;
    for (int k = 0; k < nitems; ++k) {
      if (items == nullptr) {
        kevr_errline(stderr, "Error - Invalid calid %d in kevr_itm_load_cal_arr\n", calid);
        continue;
      }
      // Loaded for the item's own keyset, the same one that identifies the record, so that the
      // fiscal-year ends belong to the data being shifted.
      if (kevr_itm_load_itm(h, &r.fyr_list, items[k].name, itm->keyset, nullptr, -1, items[k].match) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
    }
  } else {
    r.cal = loaded;
  }

  const KEVR_ARRAY* ids = h->ca_ref->kevr_ca_cal_id_arr;
  const int nids = rows_of<KEVR_CA_CAL_ID>(ids);
  KEVR_CA_CAL_ID idkey{};
  idkey.calid = calid;
  const int at = nids > 0 ? kevr_bsearch(&idkey, ids->arr, nids, ids->size, kevr_cmp_ca_cal_id, KEVR_SEARCH_EXACT) : -2;
  if (at < 0) {
    kevr_errline(stderr, "Error - calid %d not found in kevr_ca_cal_id\n", calid);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const KEVR_CA_CAL_ID& id = elements<KEVR_CA_CAL_ID>(ids)[at];
  set_text(r.calcd, sizeof r.calcd, std::string(field(id.calcd)).c_str());
  // This letter selects the calendar items below and, in kevr_itm_set_calrng, how many periods are
  // shown by default.
  r.freqcd[0] = id.freqcd[0];
  r.freqcd[1] = '\0';

  // The application's calendar items of this frequency and display code.
  const KEVR_CA_REF* ref = h->ca_ref;
  KEVR_ITM_CAL ckey{};
  ckey.app_id = h->app_id;
  // With seq 1 the search aims at the start of the rows for this application, frequency and
  // display code; the loop below then runs on from there.
  ckey.seq = 1;
  ckey.freqcd[0] = r.freqcd[0];
  ckey.fiscal_disp_cd[0] = disp_cd;
  const int cat = alt_search(ref->kevr_alt_itm_cal, ref->kevr_itm_cal_arr, ckey, kevr_cmp_alt_itm_cal, KEVR_SEARCH_NEXT);
  if (cat < 0) {
    kevr_errline(stderr, "Error - app_id %d, freqcd %s, fiscal_disp_cd %c not found in kevr_itm_cal\n", h->app_id,
                 r.freqcd, disp_cd);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  for (int i = cat, n = rows_of<KEVR_ITM_CAL>(ref->kevr_itm_cal_arr); i < n; ++i) {
    const KEVR_ITM_CAL& row = *ref->kevr_alt_itm_cal[i];
    // The search may also land on a row of another key. The loop then ends at once and cal_list
    // stays empty, which kevr_itm_bind_callist refuses later.
    if (row.app_id != ckey.app_id || row.freqcd[0] != ckey.freqcd[0] || row.fiscal_disp_cd[0] != disp_cd) break;
    char name[24];
    set_text(name, sizeof name, row.itm_name);
    if (kevr_itm_load_itm(h, &r.cal_list, name, itm->keyset, nullptr, -1, KEVR_ITM_MATCH_DEFAULT) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  itm->disp_cal = &r;
  // The currency items may add a record (the cross rates' calendar) and move
  // this one: it is taken from its place again.
  const int at_record = int(&r - elements<KEVR_ITM_CALRNG>(table));
  if (usd && kevr_itm_load_currencyitm(h, &r, itm) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // From here on r may refer to a freed block and must not be used. Growth keeps the order of the
  // records, so the position still leads to the same one.
  KEVR_ITM_CALRNG* rec = &elements<KEVR_ITM_CALRNG>(table)[at_record];
  itm->disp_cal = rec;
  // A new record needs a range in any case: the application's dates if it gave some, otherwise the
  // default for the frequency.
  if (kevr_itm_set_calrng(h, rec) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// ---- Ranges ------------------------------------------------------------------------------

int kevr_itm_set_calrng(KEVR_ITM_HNDL* h, KEVR_ITM_CALRNG* r) {
  // Sets begind and endind, both included and counted from 1. Dates from the application come
  // first; without them the range ends at the last period, or for monthly calendars at the cutoff
  // date, and reaches back by an amount that depends on the frequency.
  static const char fn[] = "kevr_itm_set_calrng";
  if (h == nullptr || r == nullptr || r->cal == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, calrng or cal", fn);
    return -1;
  }
  KEVR_CAL* cal = r->cal;
  // A search result: -1 is a failed search, -2 a date the calendar cannot place.
  auto found = [&](int at, const char* what, int date, const char* step) {
    if (at == -2) kevr_errline(stderr, "%d is not a valid %s date;\n", date, what);
    if (at < 0) kevr_errprintf(9999, 50, 103, 0, step);
    return at >= 0;
  };
  if (h->daterng_flg != 0) {
    int beg = 0, end = 0;
    // One time that is not zero is enough for both ends to be searched by date and time together;
    // the other end then uses its time of 0.
    if (h->beg_time != 0 || h->end_time != 0) {
      const int bkey[2] = {h->beg_date, h->beg_time};
      const int ekey[2] = {h->end_date, h->end_time};
      beg = kevr_cal_search(cal, KEVR_CAL_ARR_TIME, bkey, KEVR_SEARCH_NEXT, 0);
      if (!found(beg, "beginning", h->beg_date, "kevr_itm_set_calrng(begind)")) return -1;
      end = kevr_cal_search(cal, KEVR_CAL_ARR_TIME, ekey, KEVR_SEARCH_PREV, 0);
      if (!found(end, "end", h->end_date, "kevr_itm_set_calrng(endind)")) return -1;
    } else {
      // The beginning moves forward and the end moves back to a period, so only periods inside the
      // dates are shown. With month ends 20200131, 20200229 and 20200331, asking for 20200210 to
      // 20200315 gives 20200229 alone.
      beg = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &h->beg_date, KEVR_SEARCH_NEXT, 0);
      if (!found(beg, "beginning", h->beg_date, "kevr_itm_set_calrng(begind)")) return -1;
      end = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &h->end_date, KEVR_SEARCH_PREV, 0);
      if (!found(end, "end", h->end_date, "kevr_itm_set_calrng(endind)")) return -1;
    }
    r->begind = beg;
    // Dates that fall between two periods would cross over. With the same month ends, 20200301 to
    // 20200315 finds 3 as beginning and 2 as end; the range becomes 3 to 3, one period and not an
    // empty range.
    r->endind = end < beg ? beg : end;
    return 0;
  }
  // A calendar without periods shows none.
  if (cal->ndays < 1) {
    r->begind = 1;
    r->endind = 0;
    return 0;
  }
  r->endind = cal->ndays;
  // The last period is counted in addition: with endind 300, back(12) gives 288 to 300, which is
  // 13 periods. Near the start it stops at 1, so endind 10 gives 1 to 10.
  auto back = [&](int periods) { r->begind = r->endind - periods > 1 ? r->endind - periods : 1; };
  switch (r->freqcd[0]) {
    case 'D': {
      // The same day a month before the last period; a day the month lacks is
      // moved on to the next period by the search.
      const int d = cal->caldt != nullptr ? cal->caldt[r->endind] : 0;
      // Dates are whole numbers of the form yyyymmdd. 20240115 splits into 2024, 1 and 15; the
      // month drops to 0, so it becomes 12 of 2023 and the key is 20231215.
      int year = d / 10000, month = (d / 100) % 100;
      const int day = d % 100;
      if (--month == 0) {
        month = 12;
        --year;
      }
      const int key = year * 10000 + month * 100 + day;
      const int beg = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0);
      if (!found(beg, "beginning", key, "kevr_itm_set_calrng(begind)")) return -1;
      r->begind = beg;
      break;
    }
    case 'M': {
      char text[sizeof h->itm_set->root_info.cutoff_date];
      set_text(text, sizeof text, h->itm_set->root_info.cutoff_date);
      const long cut = kevr_cutoff_date_value(text);
      // Only a value of eight digits can be a date here. Anything else leaves the end at the
      // calendar's last period.
      if (cut > 10000000 && cut < 99999999) {
        const int key = int(cut);
        const int end = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_PREV, 0);
        if (!found(end, "cut", key, fn)) return -1;
        r->endind = end;
      }
      // Must follow the cutoff step, because it counts back from endind as it stands.
      back(12);
      break;
    }
    case 'Q': case 'H': case 'L': case 'R': back(20); break;
    case 'S': case 'Y': back(10); break;
    default: break;
  }
  return 0;
}

// ---- Binding the calendar items ---------------------------------------------------------------

int kevr_itm_bind_callist(KEVR_ITM_HNDL* h, KEVR_ITM* cal_list, KEVR_CAL* cal) {
  // Items that name no calendar array are bound like any other item. The rest get a series of
  // their own, filled from cal, so a calendar rebuilt for another entity shows in them only after
  // this has run again.
  static const char fn[] = "kevr_itm_bind_callist";
  if (cal_list == nullptr) {
    kevr_errline(stderr, "Error - NULL cal_list found in kevr_itm_bind_callist\n");
    return -1;
  }
  for (KEVR_ITM* it = cal_list; it != nullptr; it = it->next) {
    const KEVR_ITM_INFO* info = it->itm_info;
    const std::string calarr(info != nullptr ? field(info->*KEVR_ITM_INFO_CALARR) : std::string_view());
    if (calarr.empty()) {
      if (kevr_itm_bind_itm(h, it) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      continue;
    }
    // The calendar's periods in the item's date form, in a series of its own.
    if (it->own_obj == 1 && it->objtype != KEVR_OBJ_TS && kevr_itm_release_own_obj(it) != 0) return -1;
    // A series from an earlier binding is filled again and not replaced, so its address stays the
    // same.
    auto* ts = it->own_obj == 1 ? static_cast<KEVR_TIMESERIES*>(it->obj) : nullptr;
    const bool fresh = ts == nullptr;
    if (fresh && kevr_obj_init_ts(&ts, info->type, info->*KEVR_ITM_INFO_SUBTYPE, cal->maxarr, KEVR_OBJ_CAL, info->len,
                                  cal, nullptr) != 0) {
      // The item does not hold the series yet, so a partly made one has to be released here.
      if (ts != nullptr) kevr_obj_free_ts(&ts, 0);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    // The item takes ownership before the series is filled; if a step below fails, the series is
    // still released with the item.
    it->obj = it->src_obj = ts;
    it->own_obj = 1;
    it->objtype = KEVR_OBJ_TS;
    it->src_arr = ts->arr;
    // Clearing has to come before the copy from the calendar, as it would otherwise wipe the dates
    // just written.
    if (kevr_util_clear_ts(ts, fresh ? KEVR_CLEAR_SET : KEVR_CLEAR_ALL) != 0 ||
        kevr_cal_cal2ts(ts, cal, calarr.c_str()) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

// Fiscal-year-end items are stored data and take the ordinary binding. A shifted record without
// any is refused, since there would be nothing to shift by.
int kevr_itm_bind_fyrlist(KEVR_ITM_HNDL* h, KEVR_ITM* fyr_list) {
  if (fyr_list == nullptr) {
    kevr_errline(stderr, "Error - NULL fyr_list found in kevr_itm_bind_fyrlist\n");
    return -1;
  }
  for (KEVR_ITM* it = fyr_list; it != nullptr; it = it->next)
    if (kevr_itm_bind_itm(h, it) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_bind_fyrlist");
      return -1;
    }
  return 0;
}

// Runs after the records have been loaded, and can be repeated. In both tables the calendar items
// must be there, while the currency lists may be empty.
int kevr_itm_bind_cal_arr(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_bind_cal_arr";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  auto fail = [](const char* step) {
    kevr_errprintf(9999, 50, 103, 0, step);
    return -1;
  };
  // Reports a failure itself under the step's name, so the callers below just pass -1 on.
  auto bind_currency = [&](KEVR_ITM_CALRNG& r, const char* const steps[3]) {
    KEVR_ITM* items[3] = {r.curcd, r.curcdm, r.curcddvm};
    for (int k = 0; k < 3; ++k)
      for (KEVR_ITM* it = items[k]; it != nullptr; it = it->next)
        if (kevr_itm_bind_itm(h, it) != 0) return fail(steps[k]);
    return 0;
  };
  static const char* const avail_steps[3] = {"kevr_itm_bind_cal_arr(avail/curcd)", "kevr_itm_bind_cal_arr(avail/curcdm)",
                                             "kevr_itm_bind_cal_arr(avail/curcddvm)"};
  static const char* const shift_steps[3] = {"kevr_itm_bind_cal_arr(shift/curcd)", "kevr_itm_bind_cal_arr(shift/curcdm)",
                                             "kevr_itm_bind_cal_arr(shift/curcddvm)"};
  for (int i = 0, n = records_of(h->cal_avail_arr); i < n; ++i) {
    KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(h->cal_avail_arr)[i];
    if (kevr_itm_bind_callist(h, r.cal_list, r.cal) != 0) return fail("kevr_itm_bind_cal_arr(avail)");
    if (bind_currency(r, avail_steps) != 0) return -1;
  }
  for (int i = 0, n = records_of(h->cal_shift_arr); i < n; ++i) {
    KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(h->cal_shift_arr)[i];
    // r.cal is the record's private copy here, so the dates shown are the shifted ones and the
    // root's calendar is not touched.
    if (kevr_itm_bind_callist(h, r.cal_list, r.cal) != 0 || kevr_itm_bind_fyrlist(h, r.fyr_list) != 0)
      return fail("kevr_itm_bind_cal_arr(shift)");
    if (bind_currency(r, shift_steps) != 0) return -1;
  }
  return 0;
}
