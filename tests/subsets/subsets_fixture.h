// Fixture of the subset tests: reports gathered in err_msg, the calendar link
// cache empty, and calendars, series, event arrays, header rows and stock
// structures built in memory and freed after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_link.h"
#include "kevr_testing.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"
#include "subsets/kevr_subset.h"

namespace subtest {

class SubsetTest : public kevr_testing::ObjectsTest {
 protected:
  std::vector<KEVR_ROW*> rows;

  void SetUp() override {
    kevr_testing::ObjectsTest::SetUp();
    kevr_cal_link_reset_for_tests();
  }
  void TearDown() override {
    for (auto* r : rows) kevr_obj_free_row(&r, 0);
    kevr_cal_link_reset_for_tests();
    kevr_testing::ObjectsTest::TearDown();
    unsetenv("KEVR_TRACE");
  }

  // Every calendar day from `from` to `to`.
  static std::vector<int> days(int from, int to) {
    std::vector<int> out;
    for (int d = from; d <= to; d = kevr_cal_incr(d)) out.push_back(d);
    return out;
  }
  // The calendar's dates as periods 1..n, with `spare` elements beyond them.
  KEVR_CAL* calendar(const std::vector<int>& dates, int calid = KEVR_CALID_DAILY, int spare = 1) {
    return calendar_of(dates, calid, KEVR_CAL_ARR_DATE, int(dates.size()) + 1 + spare);
  }
  // An empty series on cal with an element per period and `spare` more.
  KEVR_TIMESERIES* series(KEVR_CAL* cal, int arrtype, int subtype, int spare = 1, int size = 0) {
    if (size == 0) size = arrtype == KEVR_ELEM_DOUBLE ? 8 : 4;
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, arrtype, subtype, cal->ndays + 1 + spare, KEVR_CAL_ARR_DATE, size, cal, nullptr),
              0);
    return keep(ts);
  }
  // Values for periods first.. ; the range becomes those periods.
  template <class T>
  static void fill(KEVR_TIMESERIES* ts, int first, const std::vector<T>& v) {
    for (size_t i = 0; i < v.size(); ++i) static_cast<T*>(ts->arr)[first + int(i)] = v[i];
    ts->beg = first;
    ts->end = first + int(v.size()) - 1;
  }
  template <class T>
  static T at(const KEVR_TIMESERIES* ts, int i) {
    return static_cast<const T*>(ts->arr)[i];
  }

  // An array of record type `type` holding recs, with room for `room` more
  // records before the template slot.
  template <class T>
  KEVR_ARRAY* array(int type, const std::vector<T>& recs, int room = 4) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, type, 0, int(recs.size()) + room + 1, int(sizeof(T)), nullptr), 0);
    if (!recs.empty()) std::memcpy(a->arr, recs.data(), recs.size() * sizeof(T));
    a->num = int(recs.size());
    return keep(a);
  }
  template <class T>
  static std::vector<T> records(const KEVR_ARRAY* a) {
    const T* r = static_cast<const T*>(a->arr);
    return std::vector<T>(r, r + a->num);
  }

  static KEVR_STK_NAME name(int namedt, int nameenddt, int shrcd = 10, int exchcd = 1, const char* ticker = "") {
    KEVR_STK_NAME n{};
    n.namedt = namedt;
    n.nameenddt = nameenddt;
    n.shrcd = shrcd;
    n.exchcd = exchcd;
    std::memcpy(n.ticker, ticker, strnlen(ticker, sizeof n.ticker));
    return n;
  }
  static KEVR_STK_DELIST delist(int dlstdt, int dlstcd, int nextdt = 0) {
    KEVR_STK_DELIST d{};
    d.dlstdt = dlstdt;
    d.dlstcd = dlstcd;
    d.nextdt = nextdt;
    d.dlret = d.dlretx = 0.05f;
    return d;
  }
  static KEVR_STK_DIST dist(int exdt, int distcd = 1232) {
    KEVR_STK_DIST d{};
    d.distcd = distcd;
    d.exdt = exdt;
    return d;
  }

  // The header of a security, bound to stk.
  KEVR_STK_HEADER* header(KEVR_STK_STRUCT* stk, int permno, int begdt, int enddt) {
    KEVR_ROW* r = nullptr;
    EXPECT_EQ(kevr_obj_init_row(&r, KEVR_STK_HEADER_NUM, 0, int(sizeof(KEVR_STK_HEADER)), nullptr), 0);
    rows.push_back(r);
    auto* h = static_cast<KEVR_STK_HEADER*>(r->arr);
    h->permno = permno;
    h->begdt = begdt;
    h->enddt = enddt;
    stk->header_row = r;
    stk->header = h;
    stk->permno = permno;
    stk->loaded |= STK_HEAD;
    return h;
  }
  // The five event arrays of stk, empty ones for those not given.
  void events(KEVR_STK_STRUCT* stk, const std::vector<KEVR_STK_NAME>& names,
              const std::vector<KEVR_STK_DELIST>& delists = {}, const std::vector<KEVR_STK_SHARE>& shares = {},
              const std::vector<KEVR_STK_DIST>& dists = {}, const std::vector<KEVR_STK_NASDIN>& nasdin = {}) {
    stk->names_arr = array(KEVR_STK_NAME_NUM, names);
    stk->delist_arr = array(KEVR_STK_DELIST_NUM, delists);
    stk->shares_arr = array(KEVR_STK_SHARE_NUM, shares);
    stk->dists_arr = array(KEVR_STK_DIST_NUM, dists);
    stk->nasdin_arr = array(KEVR_STK_NASDIN_NUM, nasdin);
    stk->names = static_cast<KEVR_STK_NAME*>(stk->names_arr->arr);
    stk->delist = static_cast<KEVR_STK_DELIST*>(stk->delist_arr->arr);
    stk->shares = static_cast<KEVR_STK_SHARE*>(stk->shares_arr->arr);
    stk->dists = static_cast<KEVR_STK_DIST*>(stk->dists_arr->arr);
    stk->nasdin = static_cast<KEVR_STK_NASDIN*>(stk->nasdin_arr->arr);
    stk->loaded |= STK_EVENTS;
  }
  // A series of stk with its module bit.
  static void bind(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* KEVR_STK_STRUCT::*slot, int bit, KEVR_TIMESERIES* ts) {
    stk->*slot = ts;
    stk->loaded |= bit;
  }

  static bool reported(int loc, int msg) { return kevr_testing::reported(loc, msg); }
  static std::string reports() {
    std::string s = err_msg;
    err_msg[0] = '\0';
    return s;
  }
};

}  // namespace subtest
