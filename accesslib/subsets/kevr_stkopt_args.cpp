// The argument converters of the print-tool options (the date range of /dt,
// the adjustment of /dj, the index-level base of /ds) and the date range
// fixed against the calendar of the data to print.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../calendars/kevr_cal.h"
#include "../storage/kevr_report.h"
#include "kevr_stkopt.h"

namespace {

constexpr int kOpenEnd = 99999999;

bool digits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int number(const char* s, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// One part of a /dt range (digits only, an even count of at most 8) as the
// first day (begin) or the last day (end) of what it names: YY, YYYY or YYMM,
// YYYYMM or YYMMDD, YYYYMMDD.
int range_part(const char* s, size_t n, bool end) {
  const int v = number(s, n);
  const int year_day = end ? 1231 : 101, month_day = end ? 31 : 1;
  switch (n) {
    case 2: return (v >= 25 ? 1900 + v : 2000 + v) * 10000 + year_day;
    case 4:
      if (v >= 1925 && v <= 2099) return v * 10000 + year_day;
      return (v < 2100 ? 20000000 : 19000000) + v * 100 + month_day;
    case 6:
      if (v >= 192501 && v <= 209999) return v * 100 + month_day;
      return (v < 210000 ? 20000000 : 19000000) + v;
    default: return v;
  }
}

}  // namespace

int kevr_stkopt_dtrng(int* begdt, int* enddt, char* text) {
  static const char* const fn = "kevr_stkopt_dtrng";
  const char* t = text != nullptr ? text : "";
  const size_t len = strnlen(t, 18);
  if (len < 1 || len > 17) {
    kevr_errprintf(1579, 1136, 101, 0, t, fn);
    return -1;
  }
  const char* dash = std::strchr(t, '-');
  const size_t blen = dash != nullptr ? size_t(dash - t) : len;
  const char* after = dash != nullptr ? dash + 1 : t;
  const size_t alen = dash != nullptr ? len - blen - 1 : len;
  if (!digits(t, blen) || !digits(after, alen)) {
    kevr_errprintf(1580, 1134, 101, 0, t, fn);
    return -1;
  }
  if (blen % 2 != 0 || blen > 8 || alen % 2 != 0 || alen > 8) {
    kevr_errprintf(1581, 1135, 101, 0, t, fn);
    return -1;
  }
  const int b = blen == 0 ? 0 : range_part(t, blen, false);
  const int e = alen == 0 ? kOpenEnd : range_part(after, alen, true);
  if (begdt != nullptr) *begdt = b;
  if (enddt != nullptr) *enddt = e;
  return 0;
}

int kevr_stkopt_adj(int* adjdt, int* kind, char* text) {
  static const char* const fn = "kevr_stkopt_adj";
  const char* t = text != nullptr ? text : "";
  const size_t len = strnlen(t, 10);
  if ((len != 7 && len != 9) || !digits(t, len)) {
    kevr_errprintf(1576, 1736, 101, 0, t, fn);
    return -1;
  }
  const int k = t[len - 1] - '0';
  if (k > 4) {
    kevr_errprintf(1577, 1736, 101, 0, t, fn);
    return -1;
  }
  int date = number(t, len - 1);
  if (len == 7) date += 19000000;
  if (adjdt != nullptr) *adjdt = date;
  if (kind != nullptr) *kind = k;
  return 0;
}

int kevr_stkopt_lvl_params(int* date, float* amount, char* text) {
  static const char* const fn = "kevr_stkopt_lvl_params";
  const char* t = text != nullptr ? text : "";
  const char* bar = std::strchr(t, '|');
  const size_t dlen = bar != nullptr ? size_t(bar - t) : 0;
  const char* bar2 = bar != nullptr ? std::strchr(bar + 1, '|') : nullptr;
  char* stop = nullptr;
  const double a = bar2 != nullptr ? std::strtod(bar + 1, &stop) : 0.0;
  if ((dlen != 6 && dlen != 8) || !digits(t, dlen) || bar2 == nullptr || bar2 == bar + 1 || stop != bar2) {
    kevr_errprintf(9999, 1736, 101, 0, t, fn);
    return -1;
  }
  int d = number(t, dlen);
  if (d < 251231) d += 20000000;
  else if (d < 19000000) d += 19000000;
  if (date != nullptr) *date = d;
  if (amount != nullptr) *amount = float(a);
  return 0;
}

int kevr_stkopt_dateset(KEVR_STKOPT* opt, KEVR_TIMESERIES* ts) {
  static const char* const fn = "kevr_stkopt_dateset";
  KEVR_CAL* C = ts != nullptr ? ts->cal : nullptr;
  if (opt == nullptr || C == nullptr || (C->caltype & KEVR_CAL_ARR_DATE) == 0 || C->caldt == nullptr ||
      C->ndays < 1 || C->ndays >= C->maxarr) {
    kevr_errprintf(9999, 1332, 101, 0, "options|calendar", fn);
    return -1;
  }
  FILE* err = opt->errout != nullptr ? opt->errout : stderr;
  const int first = C->caldt[1], last = C->caldt[C->ndays];
  auto search = [C](int d, int mode) { return kevr_cal_search(C, KEVR_CAL_ARR_DATE, &d, mode, 0); };

  if (opt->dtrange_flag == 0) {
    // The last 300 (as YYYYMMDD numbers) before the calendar's end; a start
    // outside the calendar stays on its first or last period.
    const int begin = last - 300;
    int i = search(begin, last < opt->begdt ? KEVR_SEARCH_PREV : KEVR_SEARCH_NEXT);
    if (i == -1) return -1;
    if (i < 1) i = begin < first ? 1 : C->ndays;
    opt->enddt = last;
    opt->begdt = C->caldt[i];
    opt->begind = i;
    opt->firstdt = opt->begdt;
    opt->endind = C->ndays;
    if (opt->prompt_level == 3) std::fprintf(err, "Using default dates %8d - %8d\n", opt->begdt, opt->enddt);
    std::fputs("\n", err);
    return 0;
  }
  // Only a series on the date array alone is served. The period indexes of
  // the range are kept in the options record.
  if (ts->caltype != KEVR_CAL_ARR_DATE) {
    std::printf("Calendar %d not supported\n", ts->caltype);
    return -1;
  }
  const int b = search(opt->begdt, last < opt->begdt ? KEVR_SEARCH_PREV : KEVR_SEARCH_NEXT);
  if (b < 1) {
    if (b == KEVR_NOT_FOUND) {
      std::fprintf(err, "%d is not a valid beginning date;\n", opt->begdt);
      std::fputs("Use 19620701 for daily or 19251201 for monthly data\n", err);
    }
    kevr_errprintf(9999, 1122, 104, 0, fn);
    return -1;
  }
  int e = search(opt->enddt, opt->enddt < first ? KEVR_SEARCH_NEXT : KEVR_SEARCH_PREV);
  if (e < 1) {
    if (e == KEVR_NOT_FOUND) std::fprintf(err, "%d is not valid ending date\n", opt->enddt);
    kevr_errprintf(9999, 1122, 104, 0, fn);
    return -1;
  }
  opt->firstdt = opt->req_begdt < first ? opt->req_begdt : C->caldt[b];
  opt->begdt = C->caldt[b];
  opt->enddt = C->caldt[e];
  if (opt->enddt < opt->begdt) {
    opt->enddt = opt->begdt;
    e = b;
  }
  if (opt->prompt_level == 3) {
    std::fprintf(err, "Using %8d for beginning date\n", opt->begdt);
    std::fprintf(err, "Using %8d for ending date\n", opt->enddt);
  }
  std::fputs("\n", err);
  opt->begind = b;
  opt->endind = e;
  return 0;
}
