// Functions over a security's name history (the names array of the stock
// structure, records KEVR_STK_NAME in date order): the name in effect on a
// date, one field of the names spread over a calendar as a time series, the
// index of the name in effect per period of the price calendar, and the CUSIP
// check digit.
#include <cstdio>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

// The names array holds name records: type 51 and the record's size.
bool name_records(const KEVR_ARRAY* names) {
  return names != nullptr && names->arr != nullptr && names->arrtype == KEVR_STK_NAME_NUM &&
         names->size == int(sizeof(KEVR_STK_NAME)) && names->num >= 0 && names->num <= names->maxarr;
}

const KEVR_STK_NAME* name_at(const KEVR_ARRAY* names, int i) {
  return static_cast<const KEVR_STK_NAME*>(names->arr) + i;
}

// One member of the mapping family: the field it spreads and where it reports.
struct MapField {
  const char* fn;
  int offset;   // of the field in the name record
  int width;    // bytes of the field
  int arrtype;  // KEVR_ELEM_INT or KEVR_ELEM_TEXT
  int subtype;
  int loc_names, loc_series, loc_mode;
};

#define KEVR_NAME_FIELD(f) int(offsetof(KEVR_STK_NAME, f)), int(sizeof(KEVR_STK_NAME::f))

constexpr MapField kShrcd{"kevr_map_shrcd", KEVR_NAME_FIELD(shrcd), KEVR_ELEM_INT, 31, 7818, 7819, 7820};
constexpr MapField kExchcd{"kevr_map_exchcd", KEVR_NAME_FIELD(exchcd), KEVR_ELEM_INT, 32, 7821, 7822, 7823};
constexpr MapField kSiccd{"kevr_map_siccd", KEVR_NAME_FIELD(siccd), KEVR_ELEM_INT, 33, 7824, 7825, 7826};
constexpr MapField kNcusip{"kevr_map_ncusip", KEVR_NAME_FIELD(ncusip), KEVR_ELEM_TEXT, 34, 7827, 7828, 7829};
constexpr MapField kTicker{"kevr_map_ticker", KEVR_NAME_FIELD(ticker), KEVR_ELEM_TEXT, 35, 7830, 7831, 7832};
constexpr MapField kComnam{"kevr_map_comnam", KEVR_NAME_FIELD(comnam), KEVR_ELEM_TEXT, 36, 7833, 7834, 7835};
constexpr MapField kShrcls{"kevr_map_shrcls", KEVR_NAME_FIELD(shrcls), KEVR_ELEM_TEXT, 37, 7836, 7837, 7838};

#undef KEVR_NAME_FIELD

// Verifies the series beyond kevr_obj_verify_ts: every period of its calendar
// has an element (ndays below maxarr), the calendar has its date array, and an
// integer series has 4-byte elements. 0 or the number of the failed test.
int series_fault(const KEVR_TIMESERIES* ts, int arrtype, int subtype) {
  const int v = kevr_obj_verify_ts(ts, arrtype, subtype, ts->maxarr, ts->caltype);
  if (v != 0) return v;
  const KEVR_CAL* cal = ts->cal;
  if (cal->ndays < 0 || cal->ndays >= ts->maxarr) return 1259;
  if (!(cal->caltype & KEVR_CAL_ARR_DATE) || cal->caldt == nullptr || cal->ndays >= cal->maxarr) return 1258;
  if (ts->size < 1 || (arrtype == KEVR_ELEM_INT && ts->size != 4)) return 1252;
  return 0;
}

int map_field(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode, const MapField& f) {
  int v = kevr_obj_verify_arr(names, KEVR_STK_NAME_NUM, 0, names != nullptr ? names->maxarr : 0);
  if (v == 0 && names->size != int(sizeof(KEVR_STK_NAME))) v = 1272;
  if (v != 0) {
    kevr_errprintf(f.loc_names, v == -1 ? 50 : v, v == -1 ? 103 : 101, 0, f.fn);
    return -1;
  }
  v = ts == nullptr ? -1 : series_fault(ts, f.arrtype, f.subtype);
  if (v != 0) {
    if (ts == nullptr) kevr_errprintf(f.loc_series, 1501, 101, 0, f.fn);
    else kevr_errprintf(f.loc_series, v, 101, 0, f.fn);
    return -1;
  }
  if (mode < 0 || mode > 2) {
    kevr_errprintf(f.loc_mode, 1335, 101, 0, 0, 1, 2, f.fn);
    return -1;
  }
  const size_t es = size_t(ts->size);
  char* out = static_cast<char*>(ts->arr);
  const int* caldt = ts->cal->caldt;
  const int ndays = ts->cal->ndays;
  const int n = names->num;
  // A text element takes the field's bytes, blank-filled past the field.
  const size_t copied = es < size_t(f.width) ? es : size_t(f.width);
  auto put_name = [&](int j, int k) {
    const char* field = reinterpret_cast<const char*>(name_at(names, k)) + f.offset;
    char* e = out + size_t(j) * es;
    if (f.arrtype == KEVR_ELEM_INT) {
      std::memcpy(e, field, 4);
    } else {
      std::memcpy(e, field, copied);
      std::memset(e + copied, ' ', es - copied);
    }
  };
  auto put_empty = [&](int j) {
    char* e = out + size_t(j) * es;
    if (f.arrtype == KEVR_ELEM_INT) std::memset(e, 0, es);
    else std::memset(e, ' ', es);
  };

  put_empty(0);
  if (mode == 2) {
    // An empty history has no last name: every period is empty.
    for (int j = 1; j <= ndays; ++j) {
      if (n > 0) put_name(j, n - 1);
      else put_empty(j);
    }
  } else {
    int c = 0;
    for (int j = 1; j <= ndays; ++j) {
      const int d = caldt[j];
      while (c < n && name_at(names, c)->nameenddt < d) ++c;
      if (c < n && name_at(names, c)->namedt <= d && d <= name_at(names, c)->nameenddt) put_name(j, c);
      else put_empty(j);
    }
    if (mode == 1 && ndays > 0) {
      std::memmove(out + 2 * es, out + es, size_t(ndays - 1) * es);
      put_empty(1);
    }
  }
  ts->beg = ndays > 0 ? 1 : 0;
  ts->end = ndays;
  return 0;
}

}  // namespace

int kevr_cur_name(const KEVR_ARRAY* names, int date, int dflt) {
  if (!name_records(names)) return dflt;
  int i = names->num - 1;
  while (i >= 0 && name_at(names, i)->namedt > date) --i;
  return i >= 0 ? i : dflt;
}

int kevr_map_shrcd(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kShrcd); }
int kevr_map_exchcd(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kExchcd); }
int kevr_map_siccd(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kSiccd); }
int kevr_map_ncusip(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kNcusip); }
int kevr_map_ticker(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kTicker); }
int kevr_map_comnam(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kComnam); }
int kevr_map_shrcls(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode) { return map_field(names, ts, mode, kShrcls); }

// The elements of periods 0 to the price calendar's ndays (and within the
// series' capacity) are written; periods beyond ndays are left as they are.
// With no delisting the last name holds to the end of the calendar.
int kevr_impnames(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* ts, int /*unused*/, int endflag) {
  if (stk == nullptr || ts == nullptr) {
    std::fputs("kevr_impnames: no stock structure or series\n", stderr);
    return -1;
  }
  const KEVR_TIMESERIES* prc = stk->prc_ts;
  if (prc == nullptr || prc->cal == nullptr) {
    std::fprintf(stderr, "kevr_impnames: permno %d has no price series\n", stk->permno);
    return -1;
  }
  int v = kevr_obj_verify_ts(ts, KEVR_ELEM_INT, 0, prc->maxarr, prc->caltype);
  const KEVR_CAL* cal = prc->cal;
  if (v == 0 && ts->size != 4) v = 1252;
  if (v == 0 && (!(cal->caltype & KEVR_CAL_ARR_DATE) || cal->caldt == nullptr || cal->ndays < 0 ||
                 cal->ndays >= cal->maxarr))
    v = 1258;
  if (v != 0) {
    std::fprintf(stderr, "kevr_obj_verify_ts returned %d error\n", v);
    return -1;
  }
  const int* caldt = cal->caldt;
  const int ndays = cal->ndays;
  const KEVR_ARRAY* names = stk->names_arr;
  if (!name_records(names) || names->num == 0) {
    std::fprintf(stderr, "kevr_impnames: permno %d has no names\n", stk->permno);
    return -1;
  }
  const bool dated = endflag != 0 && endflag != -1;
  if ((dated && (ndays < 1 || endflag < caldt[1])) || (ndays >= 1 && endflag > caldt[ndays])) {
    std::fprintf(stderr, "kevr_impnames: invalid endflag %d\n", endflag);
    return -1;
  }
  const KEVR_ARRAY* dl = stk->delist_arr;
  const int ndl = dl != nullptr && dl->arr != nullptr && dl->size == int(sizeof(KEVR_STK_DELIST)) &&
                          dl->num > 0 && dl->num <= dl->maxarr
                      ? dl->num
                      : 0;
  if (endflag > 0 && ndl == 0) {
    std::fprintf(stderr, "impnames: permno %d has no delistings\n", stk->permno);
    return -1;
  }
  int limit = 99999999;
  if (ndl > 0) limit = static_cast<const KEVR_STK_DELIST*>(dl->arr)[ndl - 1].dlstdt;
  if (endflag > 0 && endflag < limit) limit = endflag;

  int* out = static_cast<int*>(ts->arr);
  const int last = ndays < ts->maxarr - 1 ? ndays : ts->maxarr - 1;
  const int n = names->num;
  int i = 0;
  while (i <= last && caldt[i] < name_at(names, 0)->namedt) out[i++] = endflag == 0 ? 0 : -1;
  int j = 0;
  for (; i <= last; ++i) {
    const int d = caldt[i];
    while (j < n - 1 && !(name_at(names, j)->namedt <= d && d < name_at(names, j + 1)->namedt)) ++j;
    if (j < n - 1) out[i] = j;
    else out[i] = d <= limit || endflag == 0 ? j : -1;
  }
  return 0;
}

int kevr_name_cusip_ckd(const char* text, char* out) {
  static const char* const fn = "kevr_name_cusip_ckd";
  if (text == nullptr || out == nullptr) {
    kevr_errprintf(7839, 1332, 101, 0, text == nullptr ? "text" : "output", fn);
    return -1;
  }
  if (strnlen(text, 9) != 8) {
    kevr_errprintf(7839, 2175, 101, 0, "string length", text);
    return -1;
  }
  char check;
  if ((text[3] == '9' && text[4] == '9') || text[6] == '9') {
    check = 'X';
  } else {
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
      const char c = text[i];
      int v;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
      else if (c == '*') v = 36;
      else if (c == '@') v = 37;
      else if (c == '#') v = 38;
      else {
        kevr_errprintf(7840, 2175, 101, 0, text + i, text);
        return -1;
      }
      const int p = i % 2 == 1 ? v * 2 : v;
      sum += p / 10 + p % 10;
    }
    check = sum % 10 == 0 ? '0' : char('0' + 10 - sum % 10);
  }
  std::memcpy(out, text, 8);
  out[8] = check;
  out[9] = '\0';
  return 0;
}
