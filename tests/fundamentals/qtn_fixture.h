// Objects of QTN companies built in memory for the tests of the fundamentals
// layer: annual, quarterly and monthly calendars, period-descriptor series,
// used-link and record arrays, all freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_testing.h"
#include "objects/kevr_cmp.h"
#include "storage/kevr_msg.h"

namespace qtn_testing {

using kevr_testing::month_end;
using LU = KEVR_QTN_LINKUSED;

// Fiscal year, quarter and fiscal-year-end month of one descriptor row.
struct Fiscal {
  int year, qtr, fyr;
};

class QtnObjects : public kevr_testing::ObjectsTest {
 protected:
  // Year ends of n years from y0.
  KEVR_CAL* annual(int y0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back((y0 + i) * 10000 + 1231);
    return calendar_of(d, KEVR_CALID_ANNUAL);
  }
  // Quarter ends of n quarters from the first quarter of y0.
  KEVR_CAL* quarterly(int y0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(month_end(y0 + i / 4, i % 4 * 3 + 3));
    return calendar_of(d, KEVR_CALID_QUARTERLY);
  }
  // Month ends of n months from month m0 of y0.
  KEVR_CAL* monthly(int y0, int m0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(month_end(y0 + (m0 - 1 + i) / 12, (m0 - 1 + i) % 12 + 1));
    return calendar_of(d, KEVR_CALID_MONTHLY);
  }
  // A series of `type` records of `size` bytes over the whole calendar, empty.
  KEVR_TIMESERIES* series_on(KEVR_CAL* cal, int type, int size, int subtype = 0) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, type, subtype, cal->maxarr, cal->caltype, size, cal, nullptr), 0);
    return keep(ts);
  }
  // Period descriptors: rows[j] at period beg + j; the used range covers them.
  // Their update and source codes (words 5 and 6) are 1: fresh data.
  KEVR_TIMESERIES* perdes(KEVR_CAL* cal, int beg, const std::vector<Fiscal>& rows) {
    KEVR_TIMESERIES* ts = series_on(cal, KEVR_QTN_PERDES_NUM, int(sizeof(KEVR_QTN_PERDES)));
    for (size_t j = 0; j < rows.size(); ++j) {
      auto* r = static_cast<KEVR_QTN_PERDES*>(ts->arr) + beg + int(j);
      r->year = rows[j].year;
      r->qtr = rows[j].qtr;
      r->fyemonth = rows[j].fyr;
      r->int_20 = 1;
      r->int_24 = 1;
    }
    ts->beg = rows.empty() ? 0 : beg;
    ts->end = rows.empty() ? 0 : beg + int(rows.size()) - 1;
    return ts;
  }
  // An array of `type` with `cap` slots of `size` bytes holding `rows`.
  template <class R>
  KEVR_ARRAY* array_of(int type, int cap, const std::vector<R>& rows) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, type, 0, cap, int(sizeof(R)), nullptr), 0);
    for (size_t i = 0; i < rows.size(); ++i) static_cast<R*>(a->arr)[i] = rows[i];
    a->num = int(rows.size());
    return keep(a);
  }
  KEVR_ARRAY* used_links(int cap, const std::vector<LU>& rows = {}) {
    return array_of<LU>(KEVR_QTN_LINKUSED_NUM, cap, rows);
  }
  static std::vector<LU> rows_of(const KEVR_ARRAY* a) {
    const LU* p = static_cast<const LU*>(a->arr);
    return std::vector<LU>(p, p + a->num);
  }
};

// A used-link record of company gvkey with the link range s..e.
inline LU used_link(int gvkey, int s, int e, int permno = 10001, int permco = 20001, const char* type = "LC") {
  LU u{};
  u.gvkey = gvkey;
  u.permno = permno;
  u.permco = permco;
  u.linkdt = s;
  u.linkenddt = e;
  std::memcpy(u.linktype, type, std::min(std::strlen(type), sizeof u.linktype - 1));
  u.linkprim[0] = 'P';
  return u;
}

inline KEVR_QTN_LINK link_of(int s, int e, int permno = 10001, int permco = 20001, const char* type = "LC") {
  KEVR_QTN_LINK l{};
  l.linkdt = s;
  l.linkenddt = e;
  l.permno = permno;
  l.permco = permco;
  std::memcpy(l.linktype, type, std::min(std::strlen(type), sizeof l.linktype - 1));
  l.linkprim[0] = 'P';
  return l;
}

}  // namespace qtn_testing
