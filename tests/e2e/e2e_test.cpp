// End-to-end: a research job's path through the access library over one
// small stock database made by the test-database builder. The database is
// described below; every expected value is worked out from that description
// by the rules the routines follow, never taken from the routines themselves.
// After every test the database directory must be exactly as the builder
// left it: same files, same bytes, same modification times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kevr.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"

namespace {

namespace fs = std::filesystem;
using kevr_dbb::Day;
using kevr_dbb::Description;
using kevr_dbb::Security;

// ---- The database ----------------------------------------------------------------
//
// 300 weekdays from 2 January 2020 (to 24 February 2021).
//
// 20001 KESTREL (PERMCO 7001, SIC 2011): trades every day. Named "KESTREL
//   MILLS", ticker KSTL, CUSIP 45678901 until 20200517, then "KESTREL GROUP",
//   ticker KSTR, CUSIP 45678919. A cash dividend of 0.50 goes ex on 20200326
//   (price 40 the day before, 39.75 that day) and a 2:1 split on 20200803
//   (41 the day before, 20.75 that day). 5000 shares observed from the start,
//   10400 from 20201102; still active (delisting code 100).
// 20002 BRAMBLE FOODS (PERMCO 7002, SIC 2011): no prices on 20200415 and
//   20200416, no trade on 20200529 (the last weekday of May, stored as a
//   negative price), last price on 20201230, delisted on 20201231 with code
//   233 and a delisting return of -0.2.
// 20003 BRAMBLE FOODS PFD (PERMCO 7002, SIC 2099): prices from 20200601 to
//   20200930 only.
constexpr int kKestrel = 20001, kBramble = 20002, kPref = 20003;
constexpr int kRename = 20200518, kDivEx = 20200326, kSplitEx = 20200803, kShares2 = 20201102;
constexpr int kMissing1 = 20200415, kMissing2 = 20200416, kNoTrade = 20200529;
constexpr int kLastBramble = 20201230, kDelist = 20201231;

const std::vector<int>& calendar() {
  static const std::vector<int> cal = kevr_dbb::weekdays(20200102, 300);
  return cal;
}
// The 0-based position of a trading day in the calendar (its period less 1).
int pos(int date) {
  const auto& c = calendar();
  auto it = std::lower_bound(c.begin(), c.end(), date);
  EXPECT_TRUE(it != c.end() && *it == date) << date << " is not a trading day";
  return int(it - c.begin());
}
int period(int date) { return pos(date) + 1; }

float kestrel_price(int i) {
  const auto& c = calendar();
  if (i + 1 < int(c.size()) && c[i + 1] == kDivEx) return 40.0f;
  if (c[i] == kDivEx) return 39.75f;
  if (i + 1 < int(c.size()) && c[i + 1] == kSplitEx) return 41.0f;
  if (c[i] == kSplitEx) return 20.75f;
  const float p = 40.0f + 0.25f * float((i * 7) % 11);
  return c[i] < kSplitEx ? p : p / 2.0f;
}
float bramble_price(int i) { return 15.0f + 0.125f * float((i * 5) % 13); }

// Stored returns: the price relative to the last day with a price, the
// dividend added and the split's factor applied on their ex-dates.
void add_returns(Security* s) {
  double base = 0.0;
  for (Day& d : s->days) {
    const double p = std::fabs(double(d.prc));
    if (p == 0.0) continue;
    if (base != 0.0) {
      double factor = 1.0, cash = 0.0;
      for (const auto& x : s->dists)
        if (x.exdt == d.date) {
          if (x.distcd / 1000 == 5) factor *= 1.0 + x.facpr;
          else cash += x.divamt;
        }
      d.ret = float((p * factor + cash) / base - 1.0);
      d.retx = float(p * factor / base - 1.0);
    }
    base = p;
  }
}

Description make_description() {
  const auto& cal = calendar();
  Description d;
  d.calendar = cal;

  Security k;
  k.permno = kKestrel;
  k.permco = 7001;
  k.exchcd = 1;
  k.shrcd = 10;
  k.siccd = 2011;
  k.begdt = cal.front();
  k.enddt = cal.back();
  k.dlstcd = 100;
  k.cusip = "45678919";
  k.comnam = "KESTREL GROUP";
  k.ticker = "KSTR";
  k.names = {{cal.front(), kevr_cal_decr(kRename), 10, 1, 2011, "45678901", "KSTL", "KESTREL MILLS", "A"},
             {kRename, cal.back(), 10, 1, 2011, "45678919", "KSTR", "KESTREL GROUP", "A"}};
  k.dists = {{1232, 0.5f, 0.0f, 0.0f, 20200310, kDivEx, 20200327, 20200415, 0, 0},
             {5523, 0.0f, 1.0f, 1.0f, 20200715, kSplitEx, 20200731, 20200731, 0, 0}};
  k.shares = {{5000, cal.front(), kevr_cal_decr(kSplitEx), 0}, {10400, kShares2, cal.back(), 0}};
  k.delists = {{cal.back(), 100, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f}};
  for (int i = 0; i < int(cal.size()); ++i) {
    Day day;
    day.date = cal[i];
    day.prc = kestrel_price(i);
    day.vol = 1000 + 10 * i;
    day.bidlo = day.prc - 0.5f;
    day.askhi = day.prc + 0.5f;
    day.bid = day.prc - 0.125f;
    day.ask = day.prc + 0.125f;
    day.numtrd = 20 + i % 5;
    day.altprc = day.prc;
    k.days.push_back(day);
  }
  add_returns(&k);
  d.securities.push_back(k);

  Security b;
  b.permno = kBramble;
  b.permco = 7002;
  b.exchcd = 3;
  b.shrcd = 11;
  b.siccd = 2011;
  b.begdt = cal.front();
  b.enddt = kLastBramble;
  b.dlstcd = 233;
  b.cusip = "55501110";
  b.comnam = "BRAMBLE FOODS";
  b.ticker = "BRMB";
  b.names = {{cal.front(), kLastBramble, 11, 3, 2011, "55501110", "BRMB", "BRAMBLE FOODS", ""}};
  b.delists = {{kDelist, 233, 0, 0, 0, 0.0f, -0.2f, 0.0f, kDelist, -0.2f}};
  for (int i = 0; cal[i] <= kLastBramble; ++i) {
    if (cal[i] == kMissing1 || cal[i] == kMissing2) continue;
    Day day;
    day.date = cal[i];
    day.prc = bramble_price(i);
    day.bid = day.prc - 0.125f;
    day.ask = day.prc + 0.125f;
    if (cal[i] == kNoTrade) {
      day.prc = -day.prc;  // bid/ask average; volume and range missing
    } else {
      day.vol = 500 + i;
      day.bidlo = day.prc - 0.25f;
      day.askhi = day.prc + 0.25f;
      day.numtrd = 5;
    }
    b.days.push_back(day);
  }
  add_returns(&b);
  d.securities.push_back(b);

  Security p;
  p.permno = kPref;
  p.permco = 7002;
  p.exchcd = 3;
  p.shrcd = 11;
  p.siccd = 2099;
  p.begdt = 20200601;
  p.enddt = 20200930;
  p.dlstcd = 100;
  p.cusip = "55501128";
  p.comnam = "BRAMBLE FOODS PFD";
  p.ticker = "BRMP";
  p.names = {{20200601, 20200930, 11, 3, 2099, "55501128", "BRMP", "BRAMBLE FOODS PFD", "P"}};
  for (int i = pos(20200601); i <= pos(20200930); ++i) {
    Day day;
    day.date = cal[i];
    day.prc = 10.0f + 0.0625f * float(i % 4);
    day.vol = 50;
    p.days.push_back(day);
  }
  d.securities.push_back(p);
  return d;
}

const Security& security(const Description& d, int permno) {
  for (const auto& s : d.securities)
    if (s.permno == permno) return s;
  ADD_FAILURE() << "no security " << permno;
  return d.securities.front();
}

// Every file under a directory with its bytes and modification time.
struct FileState {
  std::string bytes;
  fs::file_time_type mtime;
};
std::map<std::string, FileState> snapshot(const std::string& dir) {
  std::map<std::string, FileState> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) {
      out[fs::relative(e.path(), dir).string() + "/"] = FileState{"", e.last_write_time()};
      continue;
    }
    out[fs::relative(e.path(), dir).string()] =
        FileState{kevr_testing::read_text(e.path().string()), e.last_write_time()};
  }
  return out;
}

std::string text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

class EndToEnd : public kevr_testing::FreshLibraryTest {
 protected:
  std::string db;
  Description desc;
  std::map<std::string, FileState> before;
  KEVR_STK_STRUCT stk{};
  int k = -1;
  std::vector<KEVR_TIMESERIES*> series;
  std::vector<KEVR_ARRAY*> arrays;
  std::vector<KEVR_CAL*> cals;

  EndToEnd() : FreshLibraryTest("kevr_e2etest_") {}

  void SetUp() override {
    FreshLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    db = dir + "db/";
    fs::create_directory(db);
    desc = make_description();
    ASSERT_NO_FATAL_FAILURE(
        kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", kevr_dbb::options_for(desc)));
    std::string err;
    ASSERT_EQ(kevr_dbb::build(db, desc, KEVR_STK_SETID_DAILY, &err), 0) << err << err_msg;
    // A research job starts in a fresh process: nothing of the build is kept.
    kevr_reset_for_tests();
    ASSERT_EQ(kevr_init(), 0) << err_msg;
    conf_init.errprintflag = 5;
    err_msg[0] = '\0';
    before = snapshot(db);
    ASSERT_FALSE(before.empty());
    k = kevr_stk_open(db.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_ALL_MODULES, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
  }

  void TearDown() override {
    for (auto* t : series) kevr_obj_free_ts(&t, 0);
    for (auto* a : arrays) kevr_obj_free_arr(&a, 0);
    for (auto* c : cals) kevr_obj_free_cal(&c, 0);
    if (k >= 0) {
      EXPECT_EQ(kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk), 0) << err_msg;
    }
    kevr_stk_free_stk(&stk, 0);
    kevr_reset_for_tests();
    // Read-only guarantee: nothing under the database directory changed.
    if (!before.empty()) {
      const auto after = snapshot(db);
      std::vector<std::string> names_before, names_after;
      for (const auto& [name, st] : before) names_before.push_back(name);
      for (const auto& [name, st] : after) names_after.push_back(name);
      EXPECT_EQ(names_after, names_before) << "files of the database directory";
      for (const auto& [name, st] : before) {
        auto it = after.find(name);
        if (it == after.end()) continue;
        EXPECT_TRUE(it->second.bytes == st.bytes) << name << " changed";
        EXPECT_TRUE(it->second.mtime == st.mtime) << name << " has a new modification time";
      }
    }
    FreshLibraryTest::TearDown();
  }

  void read(int permno) {
    int key = permno;
    ASSERT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, 0, &stk, STK_ALL_MODULES), 0) << permno << err_msg;
    ASSERT_EQ(stk.header->permno, permno);
  }
  // A float or int series on the calendar of the stored daily series, with
  // the stored series' calendar arrays unless `caltype` names others.
  KEVR_TIMESERIES* daily_ts(int arrtype, int subtype, int caltype = -1) {
    KEVR_TIMESERIES* t = nullptr;
    if (caltype < 0) caltype = stk.prc_ts->caltype;
    EXPECT_EQ(kevr_obj_init_ts(&t, arrtype, subtype, stk.prc_ts->maxarr, caltype, 4, stk.prc_ts->cal, nullptr),
              0);
    series.push_back(t);
    return t;
  }
  KEVR_ARRAY* array(int type, int subtype, int maxarr, int size) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, type, subtype, maxarr, size, nullptr), 0);
    arrays.push_back(a);
    return a;
  }
  // The month-end calendar of December 2019 .. February 2021 (a month before
  // the data, so that January 2020 is a whole month) and a series on it.
  KEVR_CAL* monthly() {
    const std::vector<int> ends = kevr_dbb::month_ends(20191202, 15);
    KEVR_CAL* cal = nullptr;
    EXPECT_EQ(kevr_obj_init_cal(&cal, int(ends.size()) + 1, KEVR_CAL_ARR_DATE, 1), 0);
    cal->calid = KEVR_CALID_MONTHLY;
    for (size_t i = 0; i < ends.size(); ++i) cal->caldt[i + 1] = ends[i];
    cal->ndays = int(ends.size());
    cals.push_back(cal);
    return cal;
  }
  KEVR_TIMESERIES* monthly_ts(KEVR_CAL* cal, int subtype) {
    KEVR_TIMESERIES* t = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&t, KEVR_ELEM_FLOAT, subtype, cal->ndays + 1, stk.prc_ts->caltype, 4, cal, nullptr),
              0);
    series.push_back(t);
    return t;
  }

  // The security in the structure against its description, field for field;
  // days the description leaves out hold the missing codes.
  void expect_security(const Security& s) {
    SCOPED_TRACE("PERMNO " + std::to_string(s.permno));
    const KEVR_STK_HEADER& h = *stk.header;
    EXPECT_EQ(h.permno, s.permno);
    EXPECT_EQ(h.hdr_num1, s.permco);
    EXPECT_EQ(h.hdr_exchcd, s.exchcd);
    EXPECT_EQ(h.hdr_shrcd, s.shrcd);
    EXPECT_EQ(h.hdr_siccd, s.siccd);
    EXPECT_EQ(h.begdt, s.begdt);
    EXPECT_EQ(h.enddt, s.enddt);
    EXPECT_EQ(h.hdr_dlstcd, s.dlstcd);
    EXPECT_EQ(text(h.hdr_cusip, sizeof h.hdr_cusip), s.cusip);
    EXPECT_EQ(text(h.hdr_text1, sizeof h.hdr_text1), s.ticker);
    EXPECT_EQ(text(h.hdr_comnam, sizeof h.hdr_comnam), s.comnam);

    ASSERT_EQ(stk.names_arr->num, int(s.names.size()));
    for (size_t i = 0; i < s.names.size(); ++i) {
      const KEVR_STK_NAME& n = stk.names[i];
      const auto& e = s.names[i];
      EXPECT_EQ(n.nm_num1, s.permco);
      EXPECT_EQ(n.namedt, e.namedt);
      EXPECT_EQ(n.nameenddt, e.nameenddt);
      EXPECT_EQ(n.shrcd, e.shrcd);
      EXPECT_EQ(n.exchcd, e.exchcd);
      EXPECT_EQ(n.siccd, e.siccd);
      EXPECT_EQ(text(n.ncusip, sizeof n.ncusip), e.ncusip);
      EXPECT_EQ(text(n.ticker, sizeof n.ticker), e.ticker);
      EXPECT_EQ(text(n.comnam, sizeof n.comnam), e.comnam);
      EXPECT_EQ(text(n.shrcls, sizeof n.shrcls), e.shrcls);
    }
    ASSERT_EQ(stk.dists_arr->num, int(s.dists.size()));
    for (size_t i = 0; i < s.dists.size(); ++i) {
      const KEVR_STK_DIST& x = stk.dists[i];
      const auto& e = s.dists[i];
      EXPECT_EQ(x.distcd, e.distcd);
      EXPECT_EQ(x.divamt, e.divamt);
      EXPECT_EQ(x.facpr, e.facpr);
      EXPECT_EQ(x.facshr, e.facshr);
      EXPECT_EQ(x.dclrdt, e.dclrdt);
      EXPECT_EQ(x.exdt, e.exdt);
      EXPECT_EQ(x.rcrddt, e.rcrddt);
      EXPECT_EQ(x.paydt, e.paydt);
    }
    ASSERT_EQ(stk.shares_arr->num, int(s.shares.size()));
    for (size_t i = 0; i < s.shares.size(); ++i) {
      EXPECT_EQ(stk.shares[i].shrout, s.shares[i].shrout);
      EXPECT_EQ(stk.shares[i].shrsdt, s.shares[i].shrsdt);
      EXPECT_EQ(stk.shares[i].shrsenddt, s.shares[i].shrsenddt);
      EXPECT_EQ(stk.shares[i].shrflg, s.shares[i].shrflg);
    }
    ASSERT_EQ(stk.delist_arr->num, int(s.delists.size()));
    for (size_t i = 0; i < s.delists.size(); ++i) {
      const KEVR_STK_DELIST& x = stk.delist[i];
      const auto& e = s.delists[i];
      EXPECT_EQ(x.dlstdt, e.dlstdt);
      EXPECT_EQ(x.dlstcd, e.dlstcd);
      EXPECT_EQ(x.nextdt, e.nextdt);
      EXPECT_EQ(x.dlamt, e.dlamt);
      EXPECT_EQ(x.dlretx, e.dlretx);
      EXPECT_EQ(x.dlprc, e.dlprc);
      EXPECT_EQ(x.dlpdt, e.dlpdt);
      EXPECT_EQ(x.dlret, e.dlret);
    }

    // Daily series: the span from the first to the last described day.
    KEVR_TIMESERIES* const all[] = {stk.prc_ts, stk.ret_ts, stk.retx_ts, stk.vol_ts, stk.numtrd_ts,
                                    stk.bidlo_ts, stk.askhi_ts, stk.bid_ts, stk.ask_ts, stk.altprc_ts};
    const int beg = s.days.empty() ? 0 : period(s.days.front().date);
    const int end = s.days.empty() ? 0 : period(s.days.back().date);
    for (KEVR_TIMESERIES* t : all) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->beg, beg);
      EXPECT_EQ(t->end, end);
    }
    if (s.days.empty()) return;
    std::map<int, const Day*> by_period;
    for (const Day& day : s.days) by_period[period(day.date)] = &day;
    const Day missing;  // the codes of a day without data
    for (int i = beg; i <= end; ++i) {
      auto it = by_period.find(i);
      const Day& e = it == by_period.end() ? missing : *it->second;
      SCOPED_TRACE("period " + std::to_string(i));
      EXPECT_EQ(stk.prc[i], e.prc);
      EXPECT_EQ(stk.ret[i], e.ret);
      EXPECT_EQ(stk.retx[i], e.retx);
      EXPECT_EQ(stk.vol[i], e.vol);
      EXPECT_EQ(stk.numtrd[i], e.numtrd);
      EXPECT_EQ(stk.bidlo[i], e.bidlo);
      EXPECT_EQ(stk.askhi[i], e.askhi);
      EXPECT_EQ(stk.bid[i], e.bid);
      EXPECT_EQ(stk.ask[i], e.ask);
      EXPECT_EQ(stk.altprc[i], e.altprc);
      if (::testing::Test::HasFailure()) return;  // one period's report is enough
    }
  }
};

// ---- 1. Reading --------------------------------------------------------------------

TEST_F(EndToEnd, EverySecurityReadsBackByPermnoAndByFirstNextWalk) {
  for (const Security& s : desc.securities) {
    read(s.permno);
    expect_security(s);
  }
  // The walk meets every security once, in PERMNO order, and then ends.
  std::vector<int> walked;
  int key = 0, flag = KEVR_KEY_FIRST, rc;
  while ((rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, flag, &stk, STK_ALL_MODULES)) == 0) {
    walked.push_back(key);
    expect_security(security(desc, key));
    flag = KEVR_KEY_NEXT;
    ASSERT_LE(walked.size(), desc.securities.size());
  }
  EXPECT_EQ(rc, -4) << err_msg;
  EXPECT_EQ(walked, (std::vector<int>{kKestrel, kBramble, kPref}));
  // A PERMNO the set does not hold.
  key = 20009;
  EXPECT_EQ(kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, 0, &stk, STK_ALL_MODULES), -2);
}

TEST_F(EndToEnd, SecondaryIndexesFindEveryIssueUnderItsKeys) {
  // Integer keys: the issues of a key come in index order, then the next key.
  struct IntCase {
    const char* what;
    int (*reader)(int, int, int*, int, KEVR_STK_STRUCT*, int);
    int key;
    std::vector<int> permnos;
  };
  const IntCase ints[] = {
      {"PERMCO 7001", kevr_stk_read_permco, 7001, {kKestrel}},
      {"PERMCO 7002", kevr_stk_read_permco, 7002, {kBramble, kPref}},
      {"SICCD 2011", kevr_stk_read_siccd, 2011, {kKestrel, kBramble}},
      {"SICCD 2099", kevr_stk_read_siccd, 2099, {kPref}},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.what);
    int key = c.key;
    ASSERT_EQ(c.reader(k, KEVR_STK_SETID_DAILY, &key, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
    std::vector<int> found;
    while (key == c.key) {
      found.push_back(stk.header->permno);
      expect_security(security(desc, stk.header->permno));
      if (c.reader(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &stk, STK_ALL_MODULES) != 0) break;
      ASSERT_LE(found.size(), 3u);
    }
    EXPECT_EQ(found, c.permnos);
  }
  int key = 7999;
  EXPECT_EQ(kevr_stk_read_permco(k, KEVR_STK_SETID_DAILY, &key, 0, &stk, STK_ALL_MODULES), -2);

  // Text keys: the header's CUSIP; every historical CUSIP and every ticker a
  // security had, the old as well as the new.
  struct TextCase {
    const char* what;
    int (*reader)(int, int, char*, int, KEVR_STK_STRUCT*, int);
    const char* key;
    int permno;  // -2: not found
  };
  const TextCase texts[] = {
      {"CUSIP of the header", kevr_stk_read_cus, "45678919", kKestrel},
      {"CUSIP of the preferred", kevr_stk_read_cus, "55501128", kPref},
      {"CUSIP only historical", kevr_stk_read_cus, "45678901", -2},
      {"HCUSIP before the rename", kevr_stk_read_hcus, "45678901", kKestrel},
      {"HCUSIP after the rename", kevr_stk_read_hcus, "45678919", kKestrel},
      {"HCUSIP of another company", kevr_stk_read_hcus, "55501110", kBramble},
      {"old ticker", kevr_stk_read_ticker, "KSTL", kKestrel},
      {"new ticker", kevr_stk_read_ticker, "KSTR", kKestrel},
      {"ticker of the delisted", kevr_stk_read_ticker, "BRMB", kBramble},
      {"unknown ticker", kevr_stk_read_ticker, "ZZZZ", -2},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.what);
    char buf[17] = {};
    std::snprintf(buf, sizeof buf, "%s", c.key);
    const int rc = c.reader(k, KEVR_STK_SETID_DAILY, buf, 0, &stk, STK_ALL_MODULES);
    if (c.permno == -2) {
      EXPECT_EQ(rc, -2) << err_msg;
      EXPECT_STREQ(buf, c.key);
      continue;
    }
    ASSERT_EQ(rc, 0) << err_msg;
    EXPECT_STREQ(buf, c.key);
    EXPECT_EQ(stk.header->permno, c.permno);
    expect_security(security(desc, c.permno));
  }

  // The ticker in force on a date comes from the name history of the issue
  // found under either ticker.
  char buf[17] = "KSTL";
  ASSERT_EQ(kevr_stk_read_ticker(k, KEVR_STK_SETID_DAILY, buf, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
  auto ticker_on = [&](int date) {
    for (int i = 0; i < stk.names_arr->num; ++i)
      if (stk.names[i].namedt <= date && date <= stk.names[i].nameenddt)
        return text(stk.names[i].ticker, sizeof stk.names[i].ticker);
    return std::string();
  };
  EXPECT_EQ(ticker_on(20200301), "KSTL");
  EXPECT_EQ(ticker_on(kevr_cal_decr(kRename)), "KSTL");
  EXPECT_EQ(ticker_on(kRename), "KSTR");
  EXPECT_EQ(ticker_on(20201001), "KSTR");
}

// ---- 2. Derived series -------------------------------------------------------------

TEST_F(EndToEnd, ReturnsRecomputedFromPricesAndDistributions) {
  struct Case {
    int permno;
    std::vector<std::pair<int, float>> ret, retx;  // date, hand-computed value
  };
  const double b0414 = bramble_price(pos(20200414)), b0417 = bramble_price(pos(20200417));
  const double b0528 = bramble_price(pos(20200528)), b0529 = bramble_price(pos(kNoTrade)),
               b0601 = bramble_price(pos(20200601));
  const Case cases[] = {
      // Dividend day: (39.75 + 0.50) / 40 - 1 and 39.75 / 40 - 1; split day:
      // 20.75 x 2 / 41 - 1 for both.
      {kKestrel,
       {{20200102, -66.0f}, {kDivEx, 0.00625f}, {kSplitEx, float(41.5 / 41.0 - 1.0)}},
       {{20200102, -66.0f}, {kDivEx, -0.00625f}, {kSplitEx, float(41.5 / 41.0 - 1.0)}}},
      // Two days without a price, then a return over the gap; the no-trade
      // day counts by its absolute value, as price and as the next base.
      {kBramble,
       {{kMissing1, -99.0f},
        {kMissing2, -99.0f},
        {20200417, float(b0417 / b0414 - 1.0)},
        {kNoTrade, float(b0529 / b0528 - 1.0)},
        {20200601, float(b0601 / b0529 - 1.0)}},
       {{kMissing1, -99.0f}, {20200417, float(b0417 / b0414 - 1.0)}, {20200601, float(b0601 / b0529 - 1.0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PERMNO " + std::to_string(c.permno));
    read(c.permno);
    KEVR_TIMESERIES* ret = daily_ts(KEVR_ELEM_FLOAT, 2);
    KEVR_TIMESERIES* retx = daily_ts(KEVR_ELEM_FLOAT, 2);
    const int beg = stk.prc_ts->beg, end = stk.prc_ts->end;
    ASSERT_EQ(kevr_ret_calc(&stk, stk.prc_ts, nullptr, ret, retx, beg, end, 0, 0), 0) << err_msg;
    EXPECT_EQ(ret->beg, beg);
    EXPECT_EQ(ret->end, end);
    EXPECT_EQ(ret->subtype, 2);
    const float* r = static_cast<float*>(ret->arr);
    const float* rx = static_cast<float*>(retx->arr);
    for (const auto& [date, v] : c.ret) EXPECT_NEAR(r[period(date)], v, 1e-6) << "ret on " << date;
    for (const auto& [date, v] : c.retx) EXPECT_NEAR(rx[period(date)], v, 1e-6) << "retx on " << date;
    // Every later day agrees with the returns stored in the database.
    for (int i = beg + 1; i <= end; ++i) {
      ASSERT_NEAR(r[i], stk.ret[i], 1e-6) << "ret period " << i;
      ASSERT_NEAR(rx[i], stk.retx[i], 1e-6) << "retx period " << i;
    }
    // The item form over the arrays read gives the same series; with an
    // exchange mask the name history read decides: the security's own
    // exchange keeps every return, another marks every period -77.0.
    const int own = stk.names[0].exchcd == 1 ? 1 : 4, other = own == 1 ? 4 : 1;
    KEVR_TIMESERIES* ri = daily_ts(KEVR_ELEM_FLOAT, 2);
    ASSERT_EQ(kevr_ret_calc_itm(stk.dists_arr, stk.names_arr, stk.prc_ts, nullptr, ri, nullptr, beg, end, 0, own), 0)
        << err_msg;
    const float* rr = static_cast<float*>(ri->arr);
    for (int i = beg; i <= end; ++i) ASSERT_EQ(rr[i], r[i]) << "item form, period " << i;
    ASSERT_EQ(kevr_ret_calc_itm(stk.dists_arr, stk.names_arr, stk.prc_ts, nullptr, ri, nullptr, beg, end, 0, other), 0)
        << err_msg;
    for (int i = beg; i <= end; ++i) ASSERT_EQ(rr[i], -77.0f) << "off exchange, period " << i;
  }
}

TEST_F(EndToEnd, DelistingReturnIsAppendedAfterTheLastPrice) {
  read(kBramble);
  const int last = period(kLastBramble), dl = period(kDelist);
  ASSERT_EQ(stk.ret_ts->end, last);
  const float last_ret = stk.ret[last];
  ASSERT_EQ(kevr_stk_ret_append_dlret(&stk, nullptr), 0) << err_msg;
  // No amount: the return lands in the first period on or after dlpdt.
  EXPECT_EQ(stk.ret_ts->end, dl);
  EXPECT_FLOAT_EQ(stk.ret[dl], -0.2f);
  EXPECT_EQ(stk.retx_ts->end, dl);
  EXPECT_FLOAT_EQ(stk.retx[dl], -0.2f);
  EXPECT_EQ(stk.ret[last], last_ret);
  EXPECT_EQ(stk.header->enddt, kDelist);

  // An active security (code 100) has no delisting return: -88.0 from the
  // computation, and the series keep their end.
  read(kKestrel);
  float dlret = 0, dlretx = 0, dlamt = 1, dlprc = 0;
  int nextdt = 1, dlpdt = 1;
  ASSERT_EQ(kevr_ret_calc_del(&stk, &dlret, &dlretx, &dlamt, &nextdt, &dlpdt, &dlprc, 0, -99, KEVR_STK_SETID_DAILY,
                              nullptr),
            0)
      << err_msg;
  EXPECT_EQ(dlret, -88.0f);
  EXPECT_EQ(dlretx, -88.0f);
  EXPECT_EQ(dlamt, 0.0f);
  EXPECT_EQ(nextdt, 0);
  EXPECT_EQ(dlpdt, 0);
}

TEST_F(EndToEnd, SplitAdjustedPricesAndImputedShares) {
  read(kKestrel);
  const int sp = period(kSplitEx), dv = period(kDivEx);

  // Split-only factors against the last date: 0.5 up to the day before the
  // split, 1.0 from it, and the trailing record.
  KEVR_ARRAY* f = array(KEVR_ADJ_FACTOR_TYPE, 0, stk.dists_arr->maxarr + 8, int(sizeof(KEVR_ADJ_FACTOR)));
  ASSERT_EQ(kevr_adj_load(&stk, f, calendar().back(), 0, 0, 0), 0) << err_msg;
  ASSERT_EQ(f->num, 3);
  const auto* fr = static_cast<const KEVR_ADJ_FACTOR*>(f->arr);
  struct Rec {
    int begdt, enddt, flag;
    double factor;
  };
  const Rec want[] = {{20200102, kevr_cal_decr(kSplitEx), 0, 0.5},
                      {kSplitEx, calendar().back(), 2, 1.0},
                      {kevr_cal_incr(calendar().back()), 20991231, -3, 1.0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fr[i].begdt, want[i].begdt) << i;
    EXPECT_EQ(fr[i].enddt, want[i].enddt) << i;
    EXPECT_EQ(fr[i].flag, want[i].flag) << i;
    EXPECT_DOUBLE_EQ(fr[i].factor, want[i].factor) << i;
  }
  KEVR_TIMESERIES* adj = daily_ts(KEVR_ELEM_FLOAT, 0);
  ASSERT_EQ(kevr_adj_map_ts(stk.prc_ts, adj, f, stk.prc_ts->beg, stk.prc_ts->end, 0, 1), 0) << err_msg;
  EXPECT_EQ(adj->subtype, KEVR_PRICE_ADJ_NUM);
  const float* a = static_cast<float*>(adj->arr);
  EXPECT_FLOAT_EQ(a[sp - 1], 20.5f);   // 41 before the split
  EXPECT_FLOAT_EQ(a[sp], 20.75f);      // unchanged from the split on
  EXPECT_FLOAT_EQ(a[dv], 39.75f / 2);  // the dividend does not adjust
  EXPECT_FLOAT_EQ(a[1], kestrel_price(0) / 2);
  EXPECT_FLOAT_EQ(a[stk.prc_ts->end], stk.prc[stk.prc_ts->end]);
  // Volumes before the split doubled.
  KEVR_TIMESERIES* vadj = daily_ts(KEVR_ELEM_INT, 0);
  ASSERT_EQ(kevr_adj_map_ts(stk.vol_ts, vadj, f, stk.vol_ts->beg, stk.vol_ts->end, 0, -1), 0) << err_msg;
  EXPECT_EQ(static_cast<int*>(vadj->arr)[sp - 1], 2 * (1000 + 10 * (sp - 2)));
  EXPECT_EQ(static_cast<int*>(vadj->arr)[sp], 1000 + 10 * (sp - 1));

  // Shares: the observations, a period opened by the rename, and 5000 x 2
  // imputed on the split's ex-date until the next observation.
  // Stored shares carry the imputed-shares subtype; a job reduces them to
  // their observations first, which keeps both of ours.
  ASSERT_EQ(kevr_shr_raw(stk.shares_arr), 0) << err_msg;
  EXPECT_EQ(stk.shares_arr->subtype, 20);
  ASSERT_EQ(stk.shares_arr->num, 2);
  KEVR_ARRAY* imp = array(KEVR_STK_SHARE_NUM, 0, stk.shares_arr->maxarr, int(sizeof(KEVR_STK_SHARE)));
  ASSERT_EQ(kevr_shr_imp(&stk, imp, 0, 0, 0), 0) << err_msg;
  const KEVR_STK_SHARE want_sh[] = {{5000, 20200102, kevr_cal_decr(kRename), 0},
                                    {5000, kRename, kevr_cal_decr(kSplitEx), -3},
                                    {10000, kSplitEx, kevr_cal_decr(kShares2), 2},
                                    {10400, kShares2, calendar().back(), 0}};
  ASSERT_EQ(imp->num, 4);
  const auto* sh = static_cast<const KEVR_STK_SHARE*>(imp->arr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sh[i].shrout, want_sh[i].shrout) << i;
    EXPECT_EQ(sh[i].shrsdt, want_sh[i].shrsdt) << i;
    EXPECT_EQ(sh[i].shrsenddt, want_sh[i].shrsenddt) << i;
    EXPECT_EQ(sh[i].shrflg, want_sh[i].shrflg) << i;
  }
  const std::pair<int, int> on[] = {{20200102, 5000},
                                    {kevr_cal_decr(kSplitEx), 5000},
                                    {kSplitEx, 10000},
                                    {kevr_cal_decr(kShares2), 10000},
                                    {kShares2, 10400}};
  for (const auto& [date, n] : on) {
    KEVR_STK_SHARE rec{};
    EXPECT_EQ(kevr_shr_num(&stk, date, 0, &rec), n) << date << err_msg;
  }
  // The shares series is mapped on the date array alone.
  KEVR_TIMESERIES* shr = daily_ts(KEVR_ELEM_INT, 0, KEVR_CAL_ARR_DATE);
  const int lastp = stk.prc_ts->end;
  ASSERT_EQ(kevr_shr_map(&stk, shr, 1, lastp, 0), 0) << err_msg;
  const int* s = static_cast<int*>(shr->arr);
  EXPECT_EQ(s[sp - 1], 5000);
  EXPECT_EQ(s[sp], 10000);
  EXPECT_EQ(s[period(kShares2)], 10400);
  EXPECT_EQ(s[lastp], 10400);
}

// ---- 3. Daily to monthly -----------------------------------------------------------

TEST_F(EndToEnd, MonthlyPricesAndCompoundedReturns) {
  KEVR_CAL* mcal = monthly();
  // Months: 1 December 2019 (before the data), 2 January 2020 .. 13
  // December 2020, 14 January 2021, 15 February 2021.
  auto month = [&](int yyyymm) { return (yyyymm / 100 - 2019) * 12 + yyyymm % 100 - 11; };
  ASSERT_EQ(mcal->caldt[month(202003)], 20200331);
  read(kKestrel);
  KEVR_TIMESERIES* mp = monthly_ts(mcal, 1);
  KEVR_TIMESERIES* mr = monthly_ts(mcal, 2);
  ASSERT_EQ(kevr_trans_last(stk.prc_ts, mp, 0), 0) << err_msg;
  ASSERT_EQ(kevr_trans_comp_returns(stk.ret_ts, mr, 0), 0) << err_msg;
  const float* p = static_cast<float*>(mp->arr);
  const float* r = static_cast<float*>(mr->arr);
  EXPECT_EQ(p[month(202003)], kestrel_price(pos(20200331)));
  EXPECT_EQ(p[month(202007)], kestrel_price(pos(20200731)));
  // January: the first day has no return, the others telescope.
  EXPECT_NEAR(r[month(202001)], double(kestrel_price(pos(20200131))) / kestrel_price(0) - 1.0, 1e-5);
  // March holds the dividend: the price relative times (39.75 + 0.5) / 39.75.
  EXPECT_NEAR(r[month(202003)],
              double(kestrel_price(pos(20200331))) / kestrel_price(pos(20200228)) * (40.25 / 39.75) - 1.0, 1e-5);
  // August holds the split: prices halve, the return does not.
  EXPECT_NEAR(r[month(202008)], 2.0 * kestrel_price(pos(20200831)) / kestrel_price(pos(20200731)) - 1.0, 1e-5);
  // December 2019 lies before the data.
  EXPECT_EQ(r[1], -88.0f);
  EXPECT_EQ(p[1], 0.0f);
  EXPECT_EQ(mp->beg, 2);
  EXPECT_EQ(mr->beg, 2);

  read(kBramble);
  ASSERT_EQ(kevr_trans_last(stk.prc_ts, mp, 0), 0) << err_msg;
  ASSERT_EQ(kevr_trans_comp_returns(stk.ret_ts, mr, 0), 0) << err_msg;
  // April lacks two days: their returns are skipped, and the return over the
  // gap carries the change, so the month is still March's last price to
  // April's.
  EXPECT_NEAR(r[month(202004)], double(bramble_price(pos(20200430))) / bramble_price(pos(20200331)) - 1.0, 1e-5);
  // May ends on the no-trade day: its price is the stored negative value.
  EXPECT_EQ(p[month(202005)], -bramble_price(pos(kNoTrade)));
  EXPECT_NEAR(r[month(202005)], double(bramble_price(pos(kNoTrade))) / bramble_price(pos(20200430)) - 1.0, 1e-5);
  // December's last trading day (the 31st) lies after the last price, so
  // its last-price value is missing, while its returns up to the 30th
  // still compound; January 2021 is outside the data for both.
  EXPECT_EQ(p[month(202011)], bramble_price(pos(20201130)));
  EXPECT_EQ(p[month(202012)], 0.0f);
  EXPECT_EQ(mp->beg, 2);
  EXPECT_EQ(mp->end, month(202011));
  EXPECT_NEAR(r[month(202012)], double(bramble_price(pos(kLastBramble))) / bramble_price(pos(20201130)) - 1.0,
              1e-5);
  EXPECT_EQ(mr->end, month(202012));
  EXPECT_EQ(r[month(202101)], -88.0f);
  EXPECT_EQ(p[month(202101)], 0.0f);
  EXPECT_EQ(r[0], -88.0f);
}

// ---- 4. Read-only ------------------------------------------------------------------
// (Every test ends with the comparison of the database directory; this one
// also takes the readers' lock and tries the write side on the read-only root.)

TEST_F(EndToEnd, ReadOnlyRootRefusesWritesAndKeepsItsFilesUnderTheReadersLock) {
  ASSERT_EQ(kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk), 0) << err_msg;
  k = -1;
  conf_init.logflag = 1;  // roots are locked between processes
  k = kevr_stk_open(db.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  // The same directory opened again is the same root.
  EXPECT_EQ(kevr_stk_open_noinit(db.c_str(), KEVR_STK_SETID_DAILY, nullptr, STK_ALL_MODULES, "R", 0), k) << err_msg;

  read(kBramble);
  ASSERT_EQ(kevr_stk_ret_append_dlret(&stk, nullptr), 0) << err_msg;  // changes the structure only
  read(kKestrel);
  stk.prc[1] = 99.0f;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_stk_update(k, KEVR_STK_SETID_DAILY, kKestrel, &stk, STK_PRICES), -1);
  EXPECT_TRUE(reported_at(834)) << err_msg;
  EXPECT_EQ(kevr_stk_insert(k, KEVR_STK_SETID_DAILY, 20009, &stk, STK_ALL_MODULES), -1);
  EXPECT_TRUE(reported_at(779)) << err_msg;
  EXPECT_EQ(kevr_stk_delete(k, KEVR_STK_SETID_DAILY, kBramble), -1);
  EXPECT_TRUE(reported_at(763)) << err_msg;

  // Reading again gives the stored data, not the changed structure.
  read(kPref);
  read(kKestrel);
  expect_security(security(desc, kKestrel));
  read(kBramble);
  expect_security(security(desc, kBramble));
}

}  // namespace
