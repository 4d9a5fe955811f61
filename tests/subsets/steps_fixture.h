// Fixture of the subset steps and drivers: one security on a daily calendar
// that holds every day of the first quarter of 2020, so that period i is the
// i-th day of the year and a date range reads as the periods it names. The
// security trades from 20200101 to 20200331 (prices 10 + period / 100, returns
// 0.01) and is built by each test from its names, delistings, shares and
// NASDAQ traits; a monthly portfolio series and a group array are there for
// the steps that read them.
#pragma once

#include <cstring>
#include <vector>

#include "subsets_fixture.h"

namespace subtest {

class StepTest : public SubsetTest {
 protected:
  static constexpr int kOpen = 99999999;
  KEVR_STK_STRUCT stk{};
  KEVR_CAL* cal = nullptr;   // 20200101 .. 20200331, 91 periods
  KEVR_CAL* mcal = nullptr;  // month ends of the quarter
  KEVR_TIMESERIES *prc = nullptr, *ret = nullptr, *retx = nullptr, *port = nullptr;
  KEVR_ARRAY* group = nullptr;
  KEVR_TIMESERIES* ports[1] = {};
  KEVR_ARRAY* groups[1] = {};

  void SetUp() override {
    SubsetTest::SetUp();
    cal = calendar(days(20200101, 20200331));
    mcal = calendar({20200131, 20200229, 20200331}, KEVR_CALID_MONTHLY);
    prc = series(cal, KEVR_ELEM_FLOAT, 1);
    ret = series(cal, KEVR_ELEM_FLOAT, 2);
    retx = series(cal, KEVR_ELEM_FLOAT, 3);
    bind(&stk, &KEVR_STK_STRUCT::prc_ts, STK_PRICES, prc);
    bind(&stk, &KEVR_STK_STRUCT::ret_ts, STK_RETURNS, ret);
    bind(&stk, &KEVR_STK_STRUCT::retx_ts, STK_RETXS, retx);
    port = series(mcal, KEVR_STK_PORT_NUM, 0, 1, int(sizeof(KEVR_STK_PORT)));
    ports[0] = port;
    stk.port_ts = ports;
    stk.num_ports = 1;
    stk.loaded |= STK_PORTS;
    stk.group_arr = groups;
    stk.num_groups = 1;
    stk.loaded |= STK_GROUPS;
    reset();
  }

  // The security as every test starts with it: traded all quarter, one name
  // on exchange 1 for the whole quarter, active at its end, assigned to
  // portfolio 1 and group 16 throughout.
  void reset() {
    trade(20200101, 20200331);
    KEVR_STK_HEADER* h = header(&stk, 10001, 20200101, 20200331);
    h->hdr_exchcd = 1;
    h->hdr_shrcd = 10;
    h->hdr_siccd = 150;
    std::memcpy(h->hdr_cusip, "11111111", 8);
    h->hdr_dlstcd = 100;
    assign({1, 1, 1});
    group_records({{20200101, kOpen, 16, 0}});
    security({nm(20200101, 20200331)});
  }
  void group_records(const std::vector<KEVR_STK_GROUP>& g) {
    group = array(KEVR_STK_GROUP_NUM, g);
    groups[0] = group;
  }

  // Period of a date of the first quarter.
  static int period(int date) {
    const int m = date / 100 % 100, d = date % 100;
    return (m == 1 ? 0 : m == 2 ? 31 : 60) + d;
  }
  // Prices and returns on the days from..to; the series hold nothing else.
  void trade(int from, int to) {
    const int a = period(from), b = period(to);
    std::vector<float> p, r;
    for (int i = a; i <= b; ++i) {
      p.push_back(10.0f + float(i) / 100.0f);
      r.push_back(0.01f);
    }
    fill<float>(prc, a, p);
    fill<float>(ret, a, r);
    fill<float>(retx, a, r);
  }
  static float price_of(int date) { return 10.0f + float(period(date)) / 100.0f; }

  // A name with its share, exchange and SIC codes and its ticker.
  static KEVR_STK_NAME nm(int namedt, int enddt, int exchcd = 1, int shrcd = 10, int siccd = 150,
                          const char* ticker = "AAA", const char* ncusip = "11111111") {
    KEVR_STK_NAME n = name(namedt, enddt, shrcd, exchcd, ticker);
    n.siccd = siccd;
    std::memcpy(n.ncusip, ncusip, strnlen(ncusip, sizeof n.ncusip));
    return n;
  }
  static KEVR_STK_NASDIN trait(int begdt, int enddt, int nmsind, int mmcnt = 10, int trtscd = 1) {
    return KEVR_STK_NASDIN{trtscd, begdt, enddt, nmsind, mmcnt, 1};
  }
  // The event arrays of the security: names, delistings (active at the end of
  // the quarter when none are given), shares and NASDAQ traits. Everything
  // the structure holds counts as read.
  void security(const std::vector<KEVR_STK_NAME>& names, std::vector<KEVR_STK_DELIST> delists = {delist(20200331, 100)},
                const std::vector<KEVR_STK_SHARE>& shares = {KEVR_STK_SHARE{1000, 20200101, kOpen, 0}},
                const std::vector<KEVR_STK_NASDIN>& nasdin = {}) {
    events(&stk, names, delists, shares, {}, nasdin);
    stk.lastread = stk.loaded;
  }
  // Portfolio assignments of the three months.
  void assign(const std::vector<int>& a) {
    for (size_t i = 0; i < a.size(); ++i) static_cast<KEVR_STK_PORT*>(port->arr)[i + 1] = KEVR_STK_PORT{a[i], 0, 0.5};
    port->beg = 1;
    port->end = int(a.size());
  }

  std::vector<KEVR_STK_NAME> names() const { return records<KEVR_STK_NAME>(stk.names_arr); }
  std::vector<KEVR_STK_SHARE> shares() const { return records<KEVR_STK_SHARE>(stk.shares_arr); }
  std::vector<KEVR_STK_NASDIN> traits() const { return records<KEVR_STK_NASDIN>(stk.nasdin_arr); }
  const KEVR_STK_DELIST& last_delist() const {
    return static_cast<const KEVR_STK_DELIST*>(stk.delist_arr->arr)[stk.delist_arr->num - 1];
  }
  // First and last dates of the price series, 0 and 0 when it is empty.
  std::pair<int, int> price_range() const {
    if (prc->beg == 0) return {0, 0};
    return {cal->caldt[prc->beg], cal->caldt[prc->end]};
  }
  // A price is there on the day: inside the series' range and not cut.
  bool priced(int date) const {
    const int i = period(date);
    return prc->beg != 0 && i >= prc->beg && i <= prc->end && at<float>(prc, i) != at<float>(prc, 0);
  }
  // Every day from..to has its price (traded) or none has (cut_out).
  bool traded(int from, int to) const {
    for (int d = from; d <= to; d = kevr_cal_incr(d))
      if (!priced(d)) return false;
    return true;
  }
  bool cut_out(int from, int to) const {
    for (int d = from; d <= to; d = kevr_cal_incr(d))
      if (priced(d)) return false;
    return true;
  }
};

}  // namespace subtest
