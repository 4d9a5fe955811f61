// The handle's calendar ranges: clearing the items and exchange-rate series
// they carry before each read, and releasing them with the handle. A cal_avail
// record's calendar is the root's; a cal_shift record's is its own copy.
#include <cstring>
#include <initializer_list>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "kevr_itm.h"

namespace {

int clear_series(KEVR_ITM_CALRNG& r) {
  for (KEVR_TIMESERIES* ts : {r.exratd_ts, r.exrat1m_ts, r.exrat12m_ts})
    if (ts != nullptr && kevr_util_clear_ts(ts, KEVR_CLEAR_SET) != 0) return -1;
  return 0;
}

int clear_list(KEVR_ITM* it, int flag, bool calendar_items_too) {
  for (; it != nullptr; it = it->next) {
    // Items that present a calendar's own dates keep them.
    if (!calendar_items_too && it->itm_info != nullptr && (it->itm_info->*KEVR_ITM_INFO_CALARR)[0] != '\0') continue;
    if (kevr_itm_clear_itm(it, flag) != 0) return -1;
  }
  return 0;
}

int records_of(const KEVR_ARRAY* a) {
  if (a == nullptr || a->arr == nullptr || a->size != int(sizeof(KEVR_ITM_CALRNG))) return 0;
  return a->num < a->maxarr ? a->num : a->maxarr;
}

}  // namespace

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

int kevr_itm_free_cal(KEVR_ARRAY** cal_arr) {
  static const char fn[] = "kevr_itm_free_cal";
  if (cal_arr == nullptr || *cal_arr == nullptr) return 0;
  KEVR_ARRAY* a = *cal_arr;
  for (int i = 0, n = records_of(a); i < n; ++i) {
    KEVR_ITM_CALRNG& r = static_cast<KEVR_ITM_CALRNG*>(a->arr)[i];
    int rc = kevr_itm_free_itmlist(&r.fyr_list) | kevr_itm_free_itmlist(&r.cal_list);
    rc |= kevr_itm_free_itm(&r.curcd) | kevr_itm_free_itm(&r.curcdm) | kevr_itm_free_itm(&r.curcddvm);
    rc |= kevr_obj_free_ts(&r.exratd_ts, 0) | kevr_obj_free_ts(&r.exrat1m_ts, 0) | kevr_obj_free_ts(&r.exrat12m_ts, 0);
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
