// QEL's date routines, its missing-value table and its system options.
//
// Day numbers are Julian day numbers; a QEL date counts days from 1 January
// 1960 (day 0, Julian day 2436935) and a QEL datetime seconds from its
// midnight. QEL's calendar is the Gregorian one from 1582 to 20000; a day
// outside it, or one that does not exist (31 April), is the missing value.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "host.h"
#include "internal.h"
#include "listing.h"

namespace qelhost {

namespace {

constexpr double kJdn1960 = 2436935;
constexpr long long kFirstYear = 1582, kLastYear = 20000;

long long jdn(long long y, long long m, long long d) {
  long long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

double s_zjulymd(double y, double m, double d) {
  if (!std::isfinite(y) || !std::isfinite(m) || !std::isfinite(d)) return qel_missing('.');
  long long yy = (long long)std::trunc(y), mm = (long long)std::trunc(m), dd = (long long)std::trunc(d);
  if (yy < kFirstYear || yy > kLastYear || mm < 1 || mm > 12 || dd < 1 || dd > 31) return qel_missing('.');
  long long j = jdn(yy, mm, dd);
  // A day past the month's end (31 April, 29 February 2023) does not exist.
  long long next = mm == 12 ? jdn(yy + 1, 1, 1) : jdn(yy, mm + 1, 1);
  if (j >= next) return qel_missing('.');
  return double(j);
}

double s_zdatjul(double dn) { return std::isnan(dn) ? dn : dn - kJdn1960; }
double s_zjuldat(double qd) { return std::isnan(qd) ? qd : qd + kJdn1960; }

int s_zymdjul(double* y, double* m, double* d, double dn) {
  if (!y || !m || !d) return QEL_RC_BADARG;
  *y = *m = *d = qel_missing('.');
  if (std::isnan(dn)) return 0;  // a missing day has a missing year, month and day
  if (!std::isfinite(dn) || dn < double(jdn(kFirstYear, 1, 1)) || dn >= double(jdn(kLastYear + 1, 1, 1)))
    return QEL_RC_BADDATE;
  long long J = (long long)std::floor(dn);
  long long f = J + 1401 + (((4 * J + 274277) / 146097) * 3) / 4 - 38;
  long long e = 4 * f + 3, g = (e % 1461) / 4, h = 5 * g + 2;
  long long D = (h % 153) / 5 + 1, M = (h / 153 + 2) % 12 + 1, Y = e / 1461 - 4716 + (12 + 2 - M) / 12;
  *y = double(Y);
  *m = double(M);
  *d = double(D);
  return 0;
}

double s_zdattim() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  double days = s_zjulymd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) - kJdn1960;
  return days * 86400.0 + lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec;
}

// Every QEL missing value is a NaN; no number is.
int s_wzmis(double v) { return std::isnan(v) ? 1 : 0; }

double g_missing[QEL_MISSING_COUNT];
bool fill_missing() {
  g_missing[0] = qel_missing('.');
  for (int i = 0; i < 26; ++i) g_missing[1 + i] = qel_missing(char('A' + i));
  g_missing[27] = qel_missing('_');
  return true;
}
const bool g_missing_ready = fill_missing();

int s_xoptigt(const char* name, int32_t* value) {
  if (!name || !value) return QEL_RC_BADARG;
  Host* h = Host::current();
  return h && h->option(std::string(name, strnlen(name, 64)), *value) ? 0 : QEL_RC_NOOPTION;
}

}  // namespace

void add_date_services(QEL_SERVICES& s) {
  (void)g_missing_ready;
  s.zdattim = s_zdattim;
  s.zjulymd = s_zjulymd;
  s.zdatjul = s_zdatjul;
  s.zjuldat = s_zjuldat;
  s.zymdjul = s_zymdjul;
  s.wzmis = s_wzmis;
  s.missing = g_missing;
  s.xoptigt = s_xoptigt;
}

}  // namespace qelhost
