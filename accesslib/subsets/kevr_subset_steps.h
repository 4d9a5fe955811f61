// What the subset steps share, used by this folder's step sources only: the
// price calendar of a security read with bounds, the event arrays of the
// structure as spans, scratch buffers that report their allocation failure and
// free themselves on every path, the cut and the wipe of a whole security, and
// the closing values of a rewritten delisting record.
//
// A step works on the security the reader left in the structure. A date taken
// from the price calendar outside its periods reads 0, a price outside the
// price series' used range reads 0.0, and a search on a structure without a
// price calendar finds nothing, so that no step reads past a calendar or a
// series whatever the security holds.
#pragma once

#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace kevr_subset_detail {

constexpr int kOpenEnd = 99999999;

// The price series of a structure and its calendar of dates.
class PriceCal {
 public:
  explicit PriceCal(const KEVR_STK_STRUCT* stk) {
    KEVR_TIMESERIES* ts = (stk->loaded & STK_PRICES) != 0 ? stk->prc_ts : nullptr;
    if (ts == nullptr) return;
    p_ = ts;
    const KEVR_CAL* c = ts->cal;
    if (c != nullptr && (c->caltype & KEVR_CAL_ARR_DATE) != 0 && c->caldt != nullptr && c->ndays >= 0 &&
        c->ndays < c->maxarr)
      cal_ = ts->cal;
  }
  // The structure has a price series (its data may be empty).
  bool has_series() const { return p_ != nullptr; }
  KEVR_TIMESERIES* series() const { return p_; }
  KEVR_CAL* cal() const { return cal_; }
  int calid() const { return cal_ != nullptr ? cal_->calid : 0; }
  int ndays() const { return cal_ != nullptr ? cal_->ndays : 0; }
  // The date of period i, 0 outside 1..ndays.
  int date(int i) const { return cal_ != nullptr && i >= 1 && i <= cal_->ndays ? cal_->caldt[i] : 0; }
  // The series' first and last used periods, 0 when it is empty.
  int beg() const { return used() ? p_->beg : 0; }
  int end() const { return used() ? p_->end : 0; }
  int begin_date() const { return date(beg()); }
  int end_date() const { return date(end()); }
  // The price of period i inside the used range, else 0.0.
  float price(int i) const {
    if (!used() || i < p_->beg || i > p_->end || p_->arrtype != KEVR_ELEM_FLOAT || p_->size != 4) return 0.0f;
    return static_cast<const float*>(p_->arr)[i];
  }
  // kevr_cal_search over the dates: -1 error (reported), -2 no such period.
  int search(int d, int mode) const {
    if (cal_ == nullptr) return KEVR_NOT_FOUND;
    return kevr_cal_search(cal_, KEVR_CAL_ARR_DATE, &d, mode, 0);
  }

 private:
  bool used() const {
    return p_ != nullptr && cal_ != nullptr && p_->arr != nullptr && p_->beg >= 1 && p_->beg <= p_->end &&
           p_->end <= cal_->ndays && p_->end < p_->maxarr;
  }
  KEVR_TIMESERIES* p_ = nullptr;
  KEVR_CAL* cal_ = nullptr;
};

// The records of one event array of the structure; empty when the events are
// not loaded or the array does not hold records of T.
template <class T>
struct Events {
  KEVR_ARRAY* arr = nullptr;
  T* rec = nullptr;
  int n = 0;

  Events(const KEVR_STK_STRUCT* stk, KEVR_ARRAY* a) {
    if ((stk->loaded & STK_EVENTS) == 0 || a == nullptr || a->arr == nullptr || a->size != int(sizeof(T)) ||
        a->num < 0 || a->num > a->maxarr)
      return;
    arr = a;
    rec = static_cast<T*>(a->arr);
    n = a->num;
  }
  bool present() const { return arr != nullptr; }
  T* first() const { return n > 0 ? rec : nullptr; }
  T* last() const { return n > 0 ? rec + n - 1 : nullptr; }
  // Re-reads the count after a cut changed the array.
  void refresh() {
    if (arr != nullptr) n = arr->num;
  }
};

using Names = Events<KEVR_STK_NAME>;
using Delists = Events<KEVR_STK_DELIST>;
using Shares = Events<KEVR_STK_SHARE>;

// A zero-filled buffer of n elements (at least one) from the C allocator,
// freed with the object.
template <class T>
class Scratch {
 public:
  explicit Scratch(int n) : p_(static_cast<T*>(std::calloc(size_t(n > 0 ? n : 1), sizeof(T)))) {}
  ~Scratch() { std::free(p_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool ok() const { return p_ != nullptr; }
  T& operator[](int i) { return p_[i]; }
  const T& operator[](int i) const { return p_[i]; }

 private:
  T* p_;
};

// Cuts [a, b] out of the whole security; d as kevr_stk_delrng_all takes it.
// -1 after its report, else true in *left when some series still holds data.
inline int cut(KEVR_STK_STRUCT* stk, int a, int b, int d, int names_mode, int shares_mode, int nasdin_flag,
               bool* left) {
  const int r = kevr_stk_delrng_all(stk, a, b, d, names_mode, shares_mode, nasdin_flag);
  if (r == -1) return -1;
  *left = (r & 2) != 0;
  return 0;
}

// Removes every date of the security, which leaves nothing.
inline int wipe(KEVR_STK_STRUCT* stk, int names_mode, int shares_mode, int nasdin_flag = 1) {
  bool left = false;
  return cut(stk, 0, kOpenEnd, kOpenEnd, names_mode, shares_mode, nasdin_flag, &left);
}

// The values of a delisting record that closes a history cut short: no new
// PERMNO or company, no amount, price or payment date, return -99.0 and the
// given return without dividends.
inline void close_delisting(KEVR_STK_DELIST* d, float dlretx) {
  d->nwperm = 0;
  d->nwcomp = 0;
  d->dlamt = 0.0f;
  d->dlprc = 0.0f;
  d->dlpdt = 0;
  d->dlret = -99.0f;
  d->dlretx = dlretx;
}

// Reads the prices of the current security when the structure has the price
// module open but has not loaded it; the modules loaded before stay loaded.
// 0, or -1 after a report at 2026 (message readmsg naming fn, or message 0
// naming the read when readmsg is 0).
inline int load_prices(KEVR_STK_STRUCT* stk, int kevrnum, int setid, int readmsg, const char* fn) {
  if ((stk->loaded & STK_PRICES) == 0 || stk->prc_ts == nullptr) {
    kevr_errprintf(2026, 1293, 101, 0, fn);
    return -1;
  }
  if ((stk->lastread & STK_PRICES) != 0) return 0;
  const int had = stk->lastread;
  int permno = stk->permno;
  if (kevr_stk_read(kevrnum, setid, &permno, 0, stk, STK_PRICES) != 0) {
    if (readmsg == 0) kevr_errprintf(2026, 0, 103, 0, "kevr_stk_read");
    else kevr_errprintf(2026, readmsg, 103, 0, fn);
    return -1;
  }
  stk->lastread = had | STK_PRICES;
  return 0;
}

// The current PERMNO, for the lines the portfolio and group steps print.
inline int permno_of(const KEVR_STK_STRUCT* stk) {
  return stk->header != nullptr ? stk->header->permno : stk->permno;
}

}  // namespace kevr_subset_detail
