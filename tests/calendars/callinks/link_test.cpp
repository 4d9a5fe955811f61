// Calendar links and the link cache, date ranges from dates and back, group
// keys and subsets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "calendars/kevr_cal_link.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace {

class LinkTest : public kevr_testing::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    kevr_cal_link_reset_for_tests();
  }
  void TearDown() override {
    kevr_cal_link_reset_for_tests();
    ObjectsTest::TearDown();
  }

  KEVR_CAL* calendar(const std::vector<int>& dates, int calid, int flags = KEVR_CAL_ARR_DATE) {
    return calendar_of(dates, calid, flags);
  }
  // Monday to Friday from `from` to `to`.
  static std::vector<int> weekdays(int from, int to) {
    std::vector<int> out;
    for (int l = kevr_cal_dt2lin(from); l <= kevr_cal_dt2lin(to); ++l) {
      const int wd = l % 7;  // 0 Sunday
      if (wd != 0 && wd != 6) out.push_back(kevr_cal_lin2dt(l));
    }
    return out;
  }
  static int index_of(const KEVR_CAL* c, int date) {
    for (int i = 1; i <= c->ndays; ++i)
      if (c->caldt[i] == date) return i;
    return -100;
  }
};

TEST_F(LinkTest, MonthOverTradingDays) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331}, 101);
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_DATE, -1), 0);
  EXPECT_EQ(months->basecal, days);
  const KEVR_CAL_MAP* m = months->calmap;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[0].first, 0);
  EXPECT_EQ(m[0].last, 0);
  // Period 1 maps only around its own date.
  EXPECT_EQ(m[1].first, index_of(days, 20000131));
  EXPECT_EQ(m[1].last, index_of(days, 20000131));
  EXPECT_EQ(m[2].first, index_of(days, 20000201));
  EXPECT_EQ(m[2].last, index_of(days, 20000229));
  EXPECT_EQ(m[3].first, index_of(days, 20000301));
  EXPECT_EQ(m[3].last, days->ndays);
}

TEST_F(LinkTest, TradingDaysOverMonths) {
  // Month ends as base periods; the second falls on a Sunday.
  KEVR_CAL* months = calendar({20000131, 20000227, 20000331}, 101);
  KEVR_CAL* days = calendar(weekdays(20000124, 20000310), 100);
  ASSERT_EQ(kevr_cal_link(months, days, KEVR_CAL_ARR_DATE, -1), 0);
  const KEVR_CAL_MAP* m = days->calmap;
  // Days before the base's first date map to nothing.
  for (int i = 1; days->caldt[i] < 20000131; ++i) {
    EXPECT_EQ(m[i].first, 0) << days->caldt[i];
    EXPECT_EQ(m[i].last, 0) << days->caldt[i];
  }
  // A day inside a month: both ends at the last month end on or before it.
  const int feb15 = index_of(days, 20000215);
  EXPECT_EQ(m[feb15].first, 1);
  EXPECT_EQ(m[feb15].last, 1);
  // The Monday after the Sunday month end spans two base periods.
  const int feb28 = index_of(days, 20000228);
  EXPECT_EQ(m[feb28].first, 1);
  EXPECT_EQ(m[feb28].last, 2);
  const int mar1 = index_of(days, 20000301);
  EXPECT_EQ(m[mar1].first, 2);
  EXPECT_EQ(m[mar1].last, 2);

  // With direction 1 a day looks forward to the month end that closes it.
  ASSERT_EQ(kevr_cal_link(months, days, KEVR_CAL_ARR_DATE, 1), 0);
  EXPECT_EQ(days->calmap[feb15].first, 2);
  EXPECT_EQ(days->calmap[feb15].last, 2);
}

TEST_F(LinkTest, SearchModesSwitchPastOneAndAHalfTimes) {
  KEVR_CAL* base = calendar({20000131, 20000229}, 101);
  // Three periods over two: next and previous whatever the direction.
  KEVR_CAL* three = calendar({20000115, 20000131, 20000215}, 50);
  ASSERT_EQ(kevr_cal_link(base, three, KEVR_CAL_ARR_DATE, -1), 0);
  EXPECT_EQ(three->calmap[1].first, 0);  // ends before the base starts
  EXPECT_EQ(three->calmap[1].last, 0);
  EXPECT_EQ(three->calmap[2].first, 1);
  EXPECT_EQ(three->calmap[2].last, 1);
  EXPECT_EQ(three->calmap[3].first, 2);  // no base period end inside: first = last + 1
  EXPECT_EQ(three->calmap[3].last, 1);
  // Four periods: both searches follow the direction.
  KEVR_CAL* four = calendar({20000115, 20000131, 20000215, 20000220}, 50);
  ASSERT_EQ(kevr_cal_link(base, four, KEVR_CAL_ARR_DATE, -1), 0);
  EXPECT_EQ(four->calmap[3].first, 1);
  EXPECT_EQ(four->calmap[3].last, 1);
  // The same id keeps next and previous.
  four->calid = 101;
  ASSERT_EQ(kevr_cal_link(base, four, KEVR_CAL_ARR_DATE, -1), 0);
  EXPECT_EQ(four->calmap[3].first, 2);
  EXPECT_EQ(four->calmap[3].last, 1);
}

TEST_F(LinkTest, RepeatedDateMapsToNothing) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* months = calendar({20000131, 20000131, 20000229}, 101);
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_DATE, -1), 0);
  EXPECT_EQ(months->calmap[1].first, index_of(days, 20000131));
  EXPECT_EQ(months->calmap[2].first, 0);
  EXPECT_EQ(months->calmap[2].last, 0);
  EXPECT_EQ(months->calmap[3].last, index_of(days, 20000229));
}

TEST_F(LinkTest, MapFollowsTheCalendarsGrowth) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20001229), 100);
  KEVR_CAL* months = calendar({20000131, 20000229}, 101);
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_DATE, -1), 0);
  // The calendar grows to twelve months and is linked again: its map must
  // hold thirteen entries (the sanitizer build checks the bound).
  kevr_cal_free(months);
  months->maxarr = 13;
  ASSERT_EQ(kevr_obj_init_cal(&months, 13, KEVR_CAL_ARR_DATE, 2), 0);
  const int ends[] = {20000131, 20000229, 20000331, 20000428, 20000531, 20000630,
                      20000731, 20000831, 20000929, 20001031, 20001130, 20001229};
  for (int i = 0; i < 12; ++i) months->caldt[i + 1] = ends[i];
  months->ndays = 12;
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_DATE, -1), 0);
  EXPECT_EQ(months->calmap[12].first, index_of(days, 20001201));
  EXPECT_EQ(months->calmap[12].last, days->ndays);
}

TEST_F(LinkTest, BadArgumentsAreRefused) {
  KEVR_CAL* a = calendar({20000131}, 101);
  KEVR_CAL* b = calendar({20000131}, 100);
  struct Case {
    KEVR_CAL *base, *cal;
    int flags, dirflag, loc, msg;
  };
  const Case cases[] = {
      {a, nullptr, 2, 0, 4849, 1320}, {nullptr, a, 2, 0, 4850, 1320},
      {b, a, 0, 0, 4851, 1323},       {b, a, 32, 0, 4851, 1323},
      {b, a, 2, 2, 4852, 1324},       {b, a, 2, -2, 4852, 1324},
  };
  for (const Case& c : cases) {
    clear_reports();
    EXPECT_EQ(kevr_cal_link(c.base, c.cal, c.flags, c.dirflag), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.loc << " " << err_msg;
  }
  clear_reports();
  EXPECT_EQ(kevr_cal_link_search(a, b, 2), nullptr);
  EXPECT_TRUE(reported(4856, 1722));
  clear_reports();
  EXPECT_EQ(kevr_cal_link_search(nullptr, b, 1), nullptr);
  EXPECT_TRUE(reported(4854, 1320));
  clear_reports();
  EXPECT_EQ(kevr_cal_link_search(a, nullptr, 1), nullptr);
  EXPECT_TRUE(reported(4855, 1320));
  // Links by date ranges alone are not built, except for an empty calendar.
  KEVR_CAL* ranges = calendar({20000131}, 50, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG);
  clear_reports();
  EXPECT_EQ(kevr_cal_link(b, ranges, KEVR_CAL_ARR_DTRNG, 0), -1);
  EXPECT_TRUE(reported(1074, 50));
  ranges->ndays = 0;
  EXPECT_EQ(kevr_cal_link(b, ranges, KEVR_CAL_ARR_DTRNG, 0), 0);
  EXPECT_EQ(ranges->basecal, b);
}

TEST_F(LinkTest, LinkWithoutDatesSetsOnlyTheBase) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000131), 100);
  KEVR_CAL* months = calendar({20000131, 20000229}, 101);
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_TIME, 0), 0);
  EXPECT_EQ(months->basecal, days);
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(months->calmap[i].first, 0) << i;
    EXPECT_EQ(months->calmap[i].last, 0) << i;
  }
}

TEST_F(LinkTest, CacheHitsByIdAndPeriodCount) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331}, 101);
  KEVR_CAL* linked = kevr_cal_link_search(days, months, -1);
  ASSERT_NE(linked, nullptr);
  EXPECT_NE(linked, months);
  EXPECT_EQ(months->calmap, nullptr);  // the caller's calendar stays unlinked
  EXPECT_EQ(linked->calmap[2].first, index_of(days, 20000201));
  EXPECT_EQ(cal_maps[0].srcid, 100);
  EXPECT_EQ(cal_maps[0].trgid, 101);
  EXPECT_EQ(cal_maps[0].srcndays, days->ndays);
  EXPECT_EQ(cal_maps[0].trgndays, 3);
  EXPECT_EQ(cal_maps[0].dirflag, -1);
  EXPECT_EQ(kevr_cal_link_search(days, months, -1), linked);

  // Other dates with the same ids and counts share the entry and its map.
  KEVR_CAL* shifted = calendar({20000115, 20000215, 20000315}, 101);
  EXPECT_EQ(kevr_cal_link_search(days, shifted, -1), linked);
  EXPECT_EQ(linked->caldt[1], 20000131);
  // Another direction is another entry.
  KEVR_CAL* forward = kevr_cal_link_search(days, months, 1);
  ASSERT_NE(forward, nullptr);
  EXPECT_NE(forward, linked);
  EXPECT_EQ(cal_maps[1].dirflag, 1);
}

// A calendar whose dates move under one id and count (a private fiscal
// calendar rebuilt per company) renews the shared entry before its map is
// read; the same dates leave the entry as it is.
TEST_F(LinkTest, RenewRebuildsAnEntryWhoseDatesMoved) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331}, 1300);
  ASSERT_EQ(kevr_cal_link_renew(days, months, -1), 0) << err_msg;
  KEVR_CAL* linked = kevr_cal_link_search(days, months, -1);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->calmap[2].last, index_of(days, 20000229));
  ASSERT_EQ(kevr_cal_link_renew(days, months, -1), 0);
  EXPECT_EQ(kevr_cal_link_search(days, months, -1), linked);

  KEVR_CAL* shifted = calendar({20000115, 20000215, 20000315}, 1300);
  ASSERT_EQ(kevr_cal_link_renew(days, shifted, -1), 0) << err_msg;
  KEVR_CAL* renewed = kevr_cal_link_search(days, shifted, -1);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(std::vector<int>(renewed->caldt + 1, renewed->caldt + 4),
            (std::vector<int>{20000115, 20000215, 20000315}));
  EXPECT_EQ(renewed->calmap[2].first, index_of(days, 20000117));
  EXPECT_EQ(renewed->calmap[2].last, index_of(days, 20000215));
  // Still one entry for the pair.
  EXPECT_EQ(cal_maps[0].cal, renewed);
  EXPECT_EQ(cal_maps[1].cal, nullptr);

  EXPECT_EQ(kevr_cal_link_renew(nullptr, months, -1), -1);
  EXPECT_TRUE(reported(4854, 1320));
}

TEST_F(LinkTest, ReleaseEmptiesTheCache) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331}, 101);
  ASSERT_NE(kevr_cal_link_search(days, months, -1), nullptr);
  ASSERT_NE(kevr_cal_link_search(days, months, 1), nullptr);
  // Released at kevr_deinit: every copy freed (the sanitizer build sees a
  // copy left behind) and every entry empty, so a later search builds anew.
  kevr_cal_link_release();
  for (const KEVR_CAL_LINK_ENTRY& e : cal_maps) {
    EXPECT_EQ(e.cal, nullptr);
    EXPECT_EQ(e.srcid, 0);
  }
  KEVR_CAL* again = kevr_cal_link_search(days, months, -1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cal_maps[0].cal, again);
}

TEST_F(LinkTest, CacheOutlivesTheSourceCalendar) {
  KEVR_CAL* days = nullptr;
  ASSERT_EQ(kevr_obj_init_cal(&days, 4, KEVR_CAL_ARR_DATE, 1), 0);
  days->calid = 100;
  days->ndays = 3;
  days->caldt[1] = 20000128;
  days->caldt[2] = 20000131;
  days->caldt[3] = 20000201;
  KEVR_CAL* months = calendar({20000131, 20000229}, 101);
  KEVR_CAL* linked = kevr_cal_link_search(days, months, -1);
  ASSERT_NE(linked, nullptr);
  // The root that held the source closes; a new load of the same calendar
  // still finds the cached link.
  kevr_obj_free_cal(&days, 0);
  KEVR_CAL* again = calendar({20000128, 20000131, 20000201}, 100);
  EXPECT_EQ(kevr_cal_link_search(again, months, -1), linked);
  EXPECT_EQ(linked->basecal, again);
}

TEST_F(LinkTest, UserCalendarsRebuildTheirSharedEntry) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* usera = calendar({20000131, 20000229}, -1);
  KEVR_CAL* userb = calendar({20000215, 20000315}, -2);
  KEVR_CAL* la = kevr_cal_link_search(days, usera, -1);
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->caldt[1], 20000131);
  KEVR_CAL* lb = kevr_cal_link_search(days, userb, -1);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(cal_maps[0].trgid, -2);
  EXPECT_EQ(cal_maps[1].cal, nullptr);  // rebuilt in place
  EXPECT_EQ(lb->caldt[1], 20000215);
  EXPECT_EQ(lb->calmap[2].last, index_of(days, 20000315));
  // The first pair needs a rebuild again.
  KEVR_CAL* la2 = kevr_cal_link_search(days, usera, -1);
  ASSERT_NE(la2, nullptr);
  EXPECT_EQ(cal_maps[0].trgid, -1);
  EXPECT_EQ(la2->caldt[1], 20000131);
  EXPECT_EQ(la2->calmap[2].last, index_of(days, 20000229));
}

TEST_F(LinkTest, SixtyFifthPairFails) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000131), 100);
  std::vector<KEVR_CAL*> linked;
  for (int id = 1; id <= 64; ++id) {
    KEVR_CAL* t = calendar({20000131}, id);
    KEVR_CAL* l = kevr_cal_link_search(days, t, -1);
    ASSERT_NE(l, nullptr) << id;
    linked.push_back(l);
  }
  KEVR_CAL* extra = calendar({20000131}, 65);
  clear_reports();
  EXPECT_EQ(kevr_cal_link_search(days, extra, -1), nullptr);
  EXPECT_TRUE(reported(4860, 1322));
  EXPECT_NE(std::string(err_msg).find("64"), std::string::npos);
  // The cached pairs keep working.
  for (int id = 1; id <= 64; ++id) {
    KEVR_CAL* t = calendar({20000131}, id);
    EXPECT_EQ(kevr_cal_link_search(days, t, -1), linked[size_t(id - 1)]) << id;
  }
}

TEST_F(LinkTest, DateRangesFromDatesAndBack) {
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331}, 101);
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_DATE, -1), 0);
  int begdt = 20000101;
  ASSERT_EQ(kevr_cal_map(months, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, &begdt, 0), 0);
  // The link is gone with its map.
  EXPECT_EQ(months->calmap, nullptr);
  EXPECT_EQ(months->basecal, nullptr);
  ASSERT_TRUE(months->caltype & KEVR_CAL_ARR_DTRNG);
  const int want[][2] = {{0, 0}, {20000101, 20000131}, {20000201, 20000229}, {20000301, 20000331}};
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(months->daterange[i][0], want[i][0]) << i;
    EXPECT_EQ(months->daterange[i][1], want[i][1]) << i;
  }
  struct Case {
    int rangepos, want2;
  };
  for (Case c : {Case{1, 20000201}, Case{2, 20000229}, Case{3, 20000215}}) {
    ASSERT_EQ(kevr_cal_map(months, KEVR_CAL_ARR_DTRNG, KEVR_CAL_ARR_DATE, &begdt, c.rangepos), 0);
    EXPECT_EQ(months->caldt[2], c.want2) << c.rangepos;
  }

  int zero = 0;
  clear_reports();
  EXPECT_EQ(kevr_cal_map(months, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, &zero, 0), -1);
  EXPECT_TRUE(reported(1076, 1006));
  int old = 18991231;  // above 1900 as a number
  EXPECT_EQ(kevr_cal_map(months, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, &old, 0), 0);
  clear_reports();
  EXPECT_EQ(kevr_cal_map(months, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_TIME, &begdt, 0), -1);
  EXPECT_TRUE(reported(1077, 1005));
}

TEST_F(LinkTest, GroupKeysByType) {
  KEVR_CAL* c = calendar({20050101, 20050815, 20051231}, 100, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST);
  struct Case {
    int grouptype;
    int want[3];
  };
  const Case cases[] = {
      {1, {2005, 2005, 2005}},
      {2, {200506, 200512, 200512}},
      {3, {200503, 200509, 200512}},
      {4, {200501, 200508, 200512}},
      // 1 January 2005 is a Saturday before the year's first Sunday: the last
      // week of 2004, which has 52 Sundays. 15 August is the Monday after the
      // 33rd Sunday; 31 December the Saturday after the 52nd.
      {5, {200452, 200533, 200552}},
      {6, {2004526, 2005331, 2005526}},
      {7, {20050101, 20050815, 20051231}},
      {10, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE, k.grouptype, 0), 0) << k.grouptype;
    EXPECT_EQ(c->callist[0], 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c->callist[i + 1], k.want[i]) << k.grouptype << " " << i;
  }
  EXPECT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE, 12, 0), -1);
  EXPECT_TRUE(reported(1070, 1003));
  clear_reports();
  EXPECT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE, 1, 4), -1);
  EXPECT_TRUE(reported(1071, 1003));
}

TEST_F(LinkTest, GroupKeysFromDateRangesAndFiveYearBlocks) {
  KEVR_CAL* c = calendar({19951231, 19961231, 20001231, 20011231}, 300,
                         KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG | KEVR_CAL_ARR_LIST);
  const int ranges[][2] = {{19950101, 19951231}, {19960101, 19961231}, {20000101, 20001231},
                           {20010101, 20011231}};
  for (int i = 0; i < 4; ++i) {
    c->daterange[i + 1][0] = ranges[i][0];
    c->daterange[i + 1][1] = ranges[i][1];
  }
  // Position 3 takes the midpoint of each range.
  ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DTRNG, 7, 3), 0);
  EXPECT_EQ(c->callist[1], 19950702);
  // The date-range key replaces the date key; position 0 takes none.
  ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG, 7, 1), 0);
  EXPECT_EQ(c->callist[2], 19960101);
  ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG, 7, 0), 0);
  EXPECT_EQ(c->callist[2], 19961231);
  // Five-year blocks counted from period 1: 1995..1999 and 2000..2004.
  ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE, 9, 0), 0);
  EXPECT_EQ(c->callist[1], 1995);
  EXPECT_EQ(c->callist[2], 1995);
  EXPECT_EQ(c->callist[3], 2000);  // period 3 - (2000 - 1995) mod 5 = period 3
  EXPECT_EQ(c->callist[4], 2000);  // period 4 - 1 = period 3
}

TEST_F(LinkTest, SubsetCopiesTheCoveringPeriods) {
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331, 20000430, 20000531, 20000630,
                               20000731, 20000831},
                              101, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST);
  KEVR_CAL* out = calendar(std::vector<int>(10, 0), 101);
  int b = 20000315, e = 20000615;
  ASSERT_EQ(kevr_cal_subset(months, out, KEVR_CAL_ARR_DATE, 4, 0, 0, &b, &e), 0);
  const int want[] = {0, 20000229, 20000331, 20000430, 20000531, 20000630, 0};
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(out->caldt[i], want[i]) << i;
  // With a lag of one the output is one period earlier and one shorter.
  out = calendar(std::vector<int>(10, 0), 101);
  ASSERT_EQ(kevr_cal_subset(months, out, KEVR_CAL_ARR_DATE, 4, 0, 1, &b, &e), 0);
  const int lagged[] = {0, 20000229, 20000331, 20000430, 20000531, 0};
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(out->caldt[i], lagged[i]) << i;

  // Position 4 passes the subset's check and fails in the search.
  clear_reports();
  EXPECT_EQ(kevr_cal_subset(months, out, KEVR_CAL_ARR_DATE, 4, 4, 0, &b, &e), -1);
  EXPECT_TRUE(reported(1084, 50));
  clear_reports();
  EXPECT_EQ(kevr_cal_subset(months, out, KEVR_CAL_ARR_DATE, 4, 5, 0, &b, &e), -1);
  EXPECT_TRUE(reported(1082, 1003));
  clear_reports();
  EXPECT_EQ(kevr_cal_subset(months, out, KEVR_CAL_ARR_DATE, 4, 0, 2, &b, &e), -1);
  EXPECT_TRUE(reported(1083, 1003));
  // An output too small for the subset is refused, not overrun.
  KEVR_CAL* tiny = calendar({0, 0}, 101);
  clear_reports();
  EXPECT_EQ(kevr_cal_subset(months, tiny, KEVR_CAL_ARR_DATE, 4, 0, 0, &b, &e), -1);
  EXPECT_TRUE(reported(999, 1722));
}

}  // namespace

namespace {

// Arrays and maps that these routines give a calendar belong to it: they are
// released with it and survive kevr_cal_init, whatever bits the calendar had
// before (the sanitizer build reports anything left behind). Group keys do so
// without the list bit: the calendar's arrays stay what they were.
TEST_F(LinkTest, GroupKeysBelongToACalendarWithoutAList) {
  KEVR_CAL* c = calendar({20050131, 20050228, 20050331}, 101);
  ASSERT_EQ(c->caltype & KEVR_CAL_ARR_LIST, 0);
  const int caltype = c->caltype;
  ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE, 4, 0), 0);
  ASSERT_EQ(kevr_cal_group(c, KEVR_CAL_ARR_DATE, 3, 0), 0);  // replaces the keys
  EXPECT_EQ(c->caltype, caltype);
  // Providing arrays keeps the keys.
  const int* keys = c->callist;
  ASSERT_EQ(kevr_cal_init(c, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG, c->maxarr - 1), 0);
  ASSERT_EQ(c->callist, keys);
  EXPECT_EQ(c->callist[2], 200503);
  std::free(c->daterange);  // provided, never filled: the caller's to release
  c->daterange = nullptr;
  // A subset renews the keys of a calendar without a list in the same way.
  KEVR_CAL* d = calendar({20050131, 20050228, 20050331}, 101);
  KEVR_CAL* out = calendar(std::vector<int>(4, 0), 101);
  int b = 20050201, e = 20050331;
  ASSERT_EQ(kevr_cal_subset(d, out, KEVR_CAL_ARR_DATE, 4, 0, 0, &b, &e), 0);
  EXPECT_EQ(out->caldt[1], 20050131);
  EXPECT_EQ(d->caltype, caltype);
  EXPECT_EQ(d->callist[2], 200502);
  // Asking for a list array replaces the keys with a fresh array.
  ASSERT_EQ(kevr_cal_init(d, KEVR_CAL_ARR_LIST, d->maxarr - 1), 0);
  EXPECT_EQ(d->callist[2], 0);
  d->caltype |= KEVR_CAL_ARR_LIST;
  ASSERT_EQ(kevr_obj_free_cal(&c, 1), 0);
  EXPECT_EQ(c->callist, nullptr);
}

TEST_F(LinkTest, FailedDateRangesLeaveNoUnownedArray) {
  KEVR_CAL* c = calendar({20000131, 20001331, 20000331}, 101);  // month 13
  int begdt = 20000101;
  clear_reports();
  EXPECT_EQ(kevr_cal_map(c, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, &begdt, 0), -1);
  EXPECT_EQ(c->caltype & KEVR_CAL_ARR_DTRNG, 0);
  EXPECT_EQ(c->daterange, nullptr);
  // A calendar that holds its ranges keeps them through a failed refill.
  KEVR_CAL* h = calendar({20000131, 20001331, 20000331}, 101, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG);
  EXPECT_EQ(kevr_cal_map(h, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG, &begdt, 0), -1);
  EXPECT_TRUE(h->caltype & KEVR_CAL_ARR_DTRNG);
  EXPECT_NE(h->daterange, nullptr);
}

TEST_F(LinkTest, ArraysForALinkedCalendarReleaseItsMap) {
  KEVR_CAL* days = calendar(weekdays(20000103, 20000331), 100);
  KEVR_CAL* months = calendar({20000131, 20000229, 20000331}, 101);
  ASSERT_EQ(kevr_cal_link(days, months, KEVR_CAL_ARR_DATE, -1), 0);
  ASSERT_NE(months->calmap, nullptr);
  // A whole copy onto the linked calendar gives it new arrays and unlinks it.
  KEVR_CAL* other = calendar({19991231, 20000131}, 101);
  ASSERT_EQ(kevr_cal_copy2(months, other), 0);
  EXPECT_EQ(months->calmap, nullptr);
  EXPECT_EQ(months->basecal, nullptr);
  EXPECT_EQ(months->ndays, 2);
}

}  // namespace
