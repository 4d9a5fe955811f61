// Conversions between calendar periods, YYYYMMDD dates and QEL dates, for the
// security-price engine and the date modules (see eng_dates.h). They never
// log to QEL: the callers report.
#include "eng_dates.h"

#include <cmath>
#include <cstdint>

#include "kevr.h"
#include "qel_calls.h"

namespace {

constexpr int kOpenEnd = 99999999;
constexpr int kOpenEndShown = 20991231;

double qel_missing() { return qel_svc->missing[0]; }

bool is_missing(double v) { return std::isnan(v) || wzmis(v) != 0; }

// The integer part of v when it fits an int.
bool int_part(double v, int *out) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;  // NaN included
  *out = static_cast<int>(v);
  return true;
}

// The slot's calendar when it holds periods and their dates.
KEVR_CAL *slot_cal(KEVR_CAL *cals, int slot) {
  if (cals == nullptr || slot < 1 || slot >= ENGKEVR_CAL_SLOTS) return nullptr;
  KEVR_CAL *c = &cals[slot];
  if (c->ndays < 1 || c->caldt == nullptr || c->ndays >= c->maxarr) return nullptr;
  return c;
}

}  // namespace

KEVR_CAL *engkevr_cals_of(const QEL_LIBHANDLE *lib) {
  if (lib == nullptr || lib->frame == nullptr) return nullptr;
  const ENG_LIBENTRY *first = lib->frame->libhead;
  if (first == nullptr || first->libstate == nullptr) return nullptr;
  return static_cast<const ENGKEVR_LIBSTATE_HEAD *>(first->libstate)->cals;
}

double kevr_mapping_4formats(double index, KEVR_CAL *cals, int slot) {
  if (is_missing(index) || !(index > 0.0)) return -1;
  KEVR_CAL *c = slot_cal(cals, slot);
  if (c == nullptr || index > c->ndays) return -1;
  const int i = static_cast<int>(index);  // 0 < index <= ndays
  if (i < 1) return -1;
  return c->caldt[i];
}

double kevr_date2int(double index, int slot, QEL_LIBHANDLE *lib) {
  KEVR_CAL *cals = engkevr_cals_of(lib);
  if (cals == nullptr) return -1;
  return kevr_mapping_4formats(index, cals, slot);
}

double kevr_mapping_4range(double date, double mode, KEVR_CAL *cals, int slot) {
  if (cals == nullptr) return -1;
  KEVR_CAL *c = slot_cal(cals, slot);
  if (c == nullptr) return -1;
  // Neither a missing date nor a missing mode is ever cast; a date beyond
  // any int lies after the last period or before the first.
  int key = 0, m = 0;
  if (is_missing(date) || !int_part(date, &key)) return qel_missing();
  if (key == kOpenEnd) return c->ndays;  // whatever the mode
  if (is_missing(mode) || !int_part(mode, &m)) return qel_missing();
  int r = kevr_cal_search(c, KEVR_CAL_ARR_DATE, &key, m, 0);
  if (r == KEVR_NOT_FOUND) return qel_missing();
  if (r < 0) {
    kevr_errtext_report("kevr_int2date");
    return -1;
  }
  return r;
}

double kevr_int2date(double date, double mode, int slot, QEL_LIBHANDLE *lib) {
  KEVR_CAL *cals = engkevr_cals_of(lib);
  if (cals == nullptr) return -1;
  return kevr_mapping_4range(date, mode, cals, slot);
}

double kevr_int2qel(double date) {
  if (is_missing(date)) return qel_missing();
  int v = 0;
  if (!int_part(date, &v)) return qel_missing();
  if (v == kOpenEnd) v = kOpenEndShown;
  if (v == 0) return qel_missing();
  const int y = v / 10000;
  if (y == 0) return zdatjul(zjulymd(v, 1, 1));  // a bare year: its 1 January
  return zdatjul(zjulymd(y, (v / 100) % 100, v % 100));
}

double kevr_qel2int(double qeldate) {
  double y = 0, m = 0, d = 0;
  const int rc = zymdjul(&y, &m, &d, zjuldat(qeldate));
  xprrlog(0, rc);
  if (is_missing(y) || is_missing(m) || is_missing(d)) return qel_missing();
  const double v = y * 10000 + m * 100 + d;
  return v == kOpenEndShown ? kOpenEnd : v;
}

double kevr_fisc2cal(double fiscal, double fyemonth) {
  int f = 0, fm = 0;
  if (is_missing(fiscal) || is_missing(fyemonth) || !int_part(fiscal, &f) || !int_part(fyemonth, &fm))
    return -1;
  const int64_t Y = f / 10000, M = (f / 100) % 100, D = f % 100, m = fm;
  auto mod12 = [](int64_t x) {
    const int64_t r = ((x % 12) + 12) % 12;
    return r == 0 ? 12 : r;
  };
  int64_t month, year;
  if (m <= 5) {
    month = mod12(M + m);
    year = M <= 12 - m ? Y : Y + 1;
  } else {
    month = mod12(M + m + 12);
    year = M > 12 - m ? Y : Y - 1;
  }
  return static_cast<double>(year * 10000 + month * 100 + D);
}
