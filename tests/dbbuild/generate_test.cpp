// The generators' arithmetic: arguments beyond the usage refused, every
// generated value within its field at the largest sizes the usage allows,
// and stored returns that are the library's own.
#include <cmath>

#include "../stocksets/stk_fixture.h"
#include "kevr_dbbuild.h"

namespace {

using kevr_dbb::Description;

TEST(GenerateLimits, ArgumentsBeyondTheUsageAreRefused) {
  struct Case {
    int count, periods, setid;
    const char* expect;  // "" when accepted
  };
  const Case cases[] = {
      {1, 1, 10, ""},
      {kevr_dbb::kGenMaxSecurities, 20, 10, ""},
      {50, kevr_dbb::kGenMaxDays, 10, ""},
      {200, kevr_dbb::kGenMaxMonths, 20, ""},
      {0, 10, 10, "the number of securities must be 1 to 100000, not 0"},
      {kevr_dbb::kGenMaxSecurities + 1, 1, 10, "not 100001"},
      {3, kevr_dbb::kGenMaxDays + 1, 10, "the number of days must be 1 to 40000, not 40001"},
      {3, 0, 10, "not 0"},
      {3, kevr_dbb::kGenMaxMonths + 1, 20, "the number of months must be 1 to 9000"},
      // Index sets count their periods by the calendar their set id dates by.
      {3, kevr_dbb::kGenMaxMonths + 1, 400, "the number of months must be 1 to 9000"},
      {3, kevr_dbb::kGenMaxMonths + 1, 420, "the number of months must be 1 to 9000"},
      {3, kevr_dbb::kGenMaxDays, 440, ""},
      {3, kevr_dbb::kGenMaxDays + 1, 440, "the number of days must be 1 to 40000"},
      {3, kevr_dbb::kGenMaxDays + 1, 460, "the number of days must be 1 to 40000"},
      {kevr_dbb::kGenMaxIndexes + 1, 10, 400, "the number of index series must be 1 to 10000"},
      // Securities are streamed into the build: far more records than the
      // sets held in memory take.
      {1000, 2001, 10, ""},
      {2500, kevr_dbb::kGenMaxDays, 10, ""},
      {2501, kevr_dbb::kGenMaxDays, 10, "are more than 100000000 daily records"},
      {kevr_dbb::kGenMaxSecurities, 1001, 20, "are more than 100000000 daily records"},
      {2000, 1001, 440, "are more than 2000000 daily records"},
      {kevr_dbb::kGenMaxIssues, 201, 100, "are more than 2000000 daily records"},
      {kevr_dbb::kGenMaxIndexes, 12, 250, ""},
      {kevr_dbb::kGenMaxIndexes + 1, 12, 250, "the number of merged records must be 1 to 10000"},
      {3, kevr_dbb::kGenMaxMonths + 1, 250, "the number of months"},
  };
  for (const Case& c : cases) {
    std::string err;
    const int rc = kevr_dbb::check_generate(c.count, c.periods, c.setid, &err);
    if (c.expect[0] == 0) {
      EXPECT_EQ(rc, 0) << c.count << " x " << c.periods << ": " << err;
    } else {
      EXPECT_EQ(rc, -1) << c.count << " x " << c.periods;
      EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
  }
}

// The longest and the widest descriptions the usage allows: every share
// count positive and within its field, every number finite. A security's
// values depend on its own days, not on how many securities there are, so
// the longest calendar is walked with as many securities as the held sets
// take (the same figures at the full count take minutes in a sanitizer
// build), streamed as the builder makes them.
TEST(GenerateLimits, LargestDescriptionsKeepEveryValueInItsField) {
  const int most_days = kevr_dbb::kGenMaxDays;
  const int most_secs = kevr_dbb::kGenMaxSecurities;
  const std::pair<int, int> shapes[] = {{int(kevr_dbb::kGenMaxHeldRecords / most_days), most_days},
                                        {most_secs, int(kevr_dbb::kGenMaxHeldRecords / most_secs)}};
  for (const auto& [nsec, ndays] : shapes) {
    SCOPED_TRACE(std::to_string(nsec) + " x " + std::to_string(ndays));
    std::string err;
    ASSERT_EQ(kevr_dbb::check_generate(nsec, ndays, 10, &err), 0) << err;
    const Description d = kevr_dbb::generate_streamed(nsec, ndays, 3);
    ASSERT_EQ(kevr_dbb::security_count(d), size_t(nsec));
    ASSERT_EQ(d.calendar.size(), size_t(ndays));
    int64_t most_shares = 0;
    size_t walked = 0;
    auto check = [&](const kevr_dbb::Security& s) {
      ++walked;
      ASSERT_FALSE(s.shares.empty());
      for (size_t i = 0; i < s.shares.size(); ++i) {
        const kevr_dbb::Share& sh = s.shares[i];
        ASSERT_GT(sh.shrout, 0) << s.permno;
        ASSERT_LE(sh.shrsdt, sh.shrsenddt) << s.permno;
        if (i > 0) {
          ASSERT_GE(sh.shrsdt, s.shares[i - 1].shrsenddt) << s.permno;
        }
        most_shares = std::max<int64_t>(most_shares, sh.shrout);
      }
      for (const kevr_dbb::Dist& x : s.dists) {
        ASSERT_TRUE(std::isfinite(x.divamt) && x.divamt >= 0.0f) << s.permno;
        ASSERT_TRUE(x.exdt >= s.begdt && x.exdt <= s.enddt) << s.permno;
      }
      for (const kevr_dbb::Day& day : s.days) {
        for (float v : {day.prc, day.ret, day.retx, day.bidlo, day.askhi, day.bid, day.ask, day.altprc}) {
          ASSERT_TRUE(std::isfinite(v)) << s.permno << " " << day.date;
        }
        // A price: none (0), or at least the generator's floor of 0.5.
        ASSERT_TRUE(day.prc == 0.0f || std::fabs(day.prc) >= 0.5f) << s.permno << " " << day.date;
        // A return, or the missing codes of no price (-99) and of no base
        // price, as on a security's first day (-66).
        ASSERT_TRUE(day.ret == -99.0f || day.ret == -66.0f || day.ret > -1.0f) << s.permno << " " << day.date;
        ASSERT_TRUE(day.vol == -99 || day.vol >= 0) << s.permno;
        ASSERT_TRUE(day.numtrd == -99 || day.numtrd >= 1) << s.permno;
      }
      ASSERT_TRUE(s.permno > 0 && s.cusip.size() == 8) << s.permno;
    };
    kevr_dbb::for_each_security(d, [&](const kevr_dbb::Security& s) {
      check(s);
      return HasFatalFailure() ? 1 : 0;
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(walked, size_t(nsec));
    // Over the longest calendar splits drive share counts to where one more
    // would leave the field.
    if (ndays == most_days) {
      EXPECT_GT(most_shares, int64_t(INT32_MAX) / 4);
    }
  }
}

class GeneratedReturns : public stktest::DbTest {};

// The stored returns are what kevr_ret_calc derives from the stored prices
// and distributions, day for day, also where a split and a dividend share an
// ex-date with the split listed first (there the dividend is paid on the
// split shares, which a plain formula misses).
TEST_F(GeneratedReturns, StoredReturnsAreThoseTheLibraryDerives) {
  init_db_library();
  const Description d = kevr_dbb::generate(30, 390, 5);
  // The security and day where a split precedes a dividend of the same date.
  int permno = 0, exdt = 0;
  for (const kevr_dbb::Security& s : d.securities)
    for (size_t i = 1; i < s.dists.size() && permno == 0; ++i)
      if (s.dists[i].exdt == s.dists[i - 1].exdt && s.dists[i - 1].distcd == 5523 && s.dists[i].distcd == 1232) {
        permno = s.permno;
        exdt = s.dists[i].exdt;
      }
  ASSERT_NE(permno, 0) << "no split before a dividend of the same date in this description";
  std::string err;
  ASSERT_EQ(kevr_dbb::build(root, d, 10, &err), 0) << err;

  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  KEVR_TIMESERIES *ret = nullptr, *retx = nullptr;
  int key = 0, count = 0, compared = 0;
  for (int flag = KEVR_KEY_FIRST;; flag = KEVR_KEY_NEXT) {
    const int rc = kevr_stk_read(k, 10, &key, flag, &stk, STK_ALL_MODULES);
    if (rc == KEVR_NO_MORE) break;
    ASSERT_EQ(rc, 0) << err_msg;
    ++count;
    for (KEVR_TIMESERIES** t : {&ret, &retx})
      if (*t == nullptr) {
        ASSERT_EQ(kevr_obj_init_ts(t, KEVR_ELEM_FLOAT, 2, stk.prc_ts->maxarr, stk.prc_ts->caltype, 4,
                                   stk.prc_ts->cal, nullptr),
                  0);
      }
    const int beg = stk.prc_ts->beg, end = stk.prc_ts->end;
    ASSERT_EQ(kevr_ret_calc(&stk, stk.prc_ts, nullptr, ret, retx, beg, end, 0, 0), 0) << err_msg;
    const float* r = static_cast<const float*>(ret->arr);
    const float* rx = static_cast<const float*>(retx->arr);
    for (int p = beg; p <= end; ++p) {
      ASSERT_EQ(stk.ret[p], r[p]) << key << " period " << p;
      ASSERT_EQ(stk.retx[p], rx[p]) << key << " period " << p;
      ++compared;
    }
    if (key != permno) continue;
    // The day of the split and the dividend: the dividend counts twice, on
    // the doubled shares.
    const int p = kevr_cal_search(stk.prc_ts->cal, KEVR_CAL_ARR_DATE, &exdt, KEVR_SEARCH_EXACT, 0);
    ASSERT_GT(p, beg);
    float div = 0.0f;
    for (int i = 0; i < stk.dists_arr->num; ++i)
      if (stk.dists[i].exdt == exdt && stk.dists[i].distcd == 1232) div = stk.dists[i].divamt;
    const double prev = std::fabs(double(stk.prc[p - 1])), cur = std::fabs(double(stk.prc[p]));
    ASSERT_GT(prev, 0.0);
    ASSERT_GT(cur, 0.0);
    EXPECT_NEAR(stk.ret[p], (cur * 2.0 + div * 2.0) / prev - 1.0, 1e-5);
    EXPECT_GT(std::fabs(stk.ret[p] - ((cur * 2.0 + div) / prev - 1.0)), 1e-4);
  }
  EXPECT_EQ(count, 30);
  EXPECT_GT(compared, 5000);
  kevr_obj_free_ts(&ret, 0);
  kevr_obj_free_ts(&retx, 0);
  EXPECT_EQ(kevr_stk_close(k, 10, &stk), 0) << err_msg;
}

}  // namespace
