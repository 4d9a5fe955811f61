// Used links from link histories: the coverage of a company's fiscal data,
// the fiscal ranges links reach, and the final order per company.
#include <cstring>

#include "qtn_fixture.h"

namespace {

using namespace qtn_testing;

// A company with a header, a link history and annual and quarterly period
// descriptors, held the way an allocated structure holds them.
class QtnLinks : public QtnObjects {
 protected:
  KEVR_QTN q{};
  KEVR_ROW* header = nullptr;

  void TearDown() override {
    // The header row is allocated in company() without being handed to keep(), so it is released
    // here. The link array and the series in q belong to the base fixture.
    kevr_obj_free_row(&header, 0);
    QtnObjects::TearDown();
  }
  // The company number is set in the header row alone; q.gvkey stays 0, so a correct gvkey in a
  // used link shows that it was taken from the header. An ASSERT failing in here ends this helper,
  // not the calling test.
  void company(int gvkey, const std::vector<KEVR_QTN_LINK>& links, KEVR_TIMESERIES* aper, KEVR_TIMESERIES* qper,
               int cap = 10) {
    ASSERT_EQ(kevr_obj_init_row(&header, KEVR_QTN_HEADER_NUM, 0, int(sizeof(KEVR_QTN_HEADER)), nullptr), 0);
    static_cast<KEVR_QTN_HEADER*>(header->arr)->gvkey = gvkey;
    q.header_row = header;
    q.link_arr = array_of<KEVR_QTN_LINK>(KEVR_QTN_LINK_NUM, cap, links);
    q.aperdes_ts = aper;
    q.qperdes_ts = qper;
  }
};

// The three links lie around the coverage end: one ends before it, one starts exactly on it and
// still counts, and one starts on 20020101 and is dropped.
TEST_F(QtnLinks, LinksStartingAfterTheDataYieldNothing) {
  // Annual data end with fiscal 2000 (December), no quarterly data:
  // coverage ends 20011230.
  company(1004, {link_of(19950101, 19991231), link_of(20011230, 20051231, 10002), link_of(20020101, 20101231, 10003)},
          perdes(annual(1998, 4), 1, {{1998, 0, 12}, {1999, 0, 12}, {2000, 0, 12}}),
          perdes(quarterly(1998, 12), 1, {}));
  KEVR_ARRAY* out = used_links(30);
  ASSERT_EQ(kevr_qtn_link2linkused(&q, out), 0) << err_msg;
  const auto rows = rows_of(out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].gvkey, 1004);
  EXPECT_EQ(rows[0].linkenddt, 19991231);
  EXPECT_EQ(rows[1].permno, 10002);
  EXPECT_EQ(rows[1].linkenddt, 20051231);  // a link's end is not cut
  EXPECT_STREQ(rows[1].linktype, "LC");
}

// The annual series has no periods, so the quarterly data alone set the coverage end. Period 4 of
// a calendar starting in 2000 is the quarter ending 20001231. A link starting on 20010330 is kept
// and one starting a day later is not.
TEST_F(QtnLinks, QuarterlyDataCoverTwoDaysShortOfAQuarterMore) {
  // The last fiscal quarter ends 20001231: coverage ends 20010330.
  company(7, {link_of(20010330, 20011231), link_of(20010331, 20011231, 10002)}, perdes(annual(1998, 4), 1, {}),
          perdes(quarterly(2000, 8), 4, {{2000, 4, 12}}));
  KEVR_ARRAY* out = used_links(30);
  ASSERT_EQ(kevr_qtn_link2linkused(&q, out), 0) << err_msg;
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(rows_of(out)[0].linkdt, 20010330);
}

// Both series are empty, with beg and end 0, so there is no coverage end to hold a link against.
// Links long before and long after the calendars both come through.
TEST_F(QtnLinks, WithoutDataEveryLinkCounts) {
  company(7, {link_of(19500101, 19601231), link_of(20200101, 99999999, 10002)}, perdes(annual(1998, 4), 1, {}),
          perdes(quarterly(1998, 12), 1, {}));
  KEVR_ARRAY* out = used_links(30);
  ASSERT_EQ(kevr_qtn_link2linkused(&q, out), 0) << err_msg;
  EXPECT_EQ(out->num, 2);
}

// Fiscal 1998 ends 19981231, which puts the coverage end at 19991230, before either link starts.
// Instead of an empty result the company gets one record that starts and ends on that day, with
// the identifiers and type of the first link.
TEST_F(QtnLinks, EveryLinkAfterTheDataGivesOneRecordAtTheCoverageEnd) {
  company(7, {link_of(20050101, 20061231, 10009, 20009, "LU"), link_of(20070101, 20081231)},
          perdes(annual(1998, 4), 1, {{1998, 0, 12}}), perdes(quarterly(1998, 12), 1, {}));
  KEVR_ARRAY* out = used_links(30);
  ASSERT_EQ(kevr_qtn_link2linkused(&q, out), 0) << err_msg;
  ASSERT_EQ(out->num, 1);
  const LU u = rows_of(out)[0];
  EXPECT_EQ(u.linkdt, 19991230);
  EXPECT_EQ(u.linkenddt, 19991230);
  EXPECT_EQ(u.permno, 10009);
  EXPECT_EQ(u.permco, 20009);
  EXPECT_STREQ(u.linktype, "LU");
}

TEST_F(QtnLinks, AnEmptyHistoryAndAFullDestinationAppendNothing) {
  company(7, {}, perdes(annual(1998, 4), 1, {}), perdes(quarterly(1998, 12), 1, {}));
  KEVR_ARRAY* out = used_links(30);
  EXPECT_EQ(kevr_qtn_link2linkused(&q, out), 0);
  EXPECT_EQ(out->num, 0);

  q.link_arr = array_of<KEVR_QTN_LINK>(KEVR_QTN_LINK_NUM, 10, {link_of(19900101, 19901231), link_of(19910101, 19911231)});
  KEVR_ARRAY* small = used_links(3, {used_link(1, 1, 2)});  // room for one more
  // Two links need two slots where one is free. The call fails as a whole: num stays 1, so the
  // caller never sees half a history.
  EXPECT_EQ(kevr_qtn_link2linkused(&q, small), -1);
  EXPECT_TRUE(reported(999, 2073));
  EXPECT_EQ(small->num, 1);
}

// Fiscal ranges on the annual calendar 1995..1999 of a June fiscal year.
class QtnFiscalRanges : public QtnObjects {
 protected:
  KEVR_CAL* moncal = nullptr;
  KEVR_CAL* ann = nullptr;
  KEVR_TIMESERIES* aper = nullptr;
  // Periods count from 1, so beg 2 puts the descriptors on 1996 to 1998. That leaves 1995 before
  // the data and 1999 after them, and both neighbours matter when a link starts inside or beyond
  // the data.
  void SetUp() override {
    QtnObjects::SetUp();
    moncal = monthly(1990, 1, 240);
    ann = annual(1995, 6);  // 1995 .. 2000; the data cover 1996 .. 1998
    aper = perdes(ann, 2, {{1996, 0, 6}, {1997, 0, 6}, {1998, 0, 6}});
  }
  // Runs the pass in place, with one array as both source and destination, and returns a copy of
  // its single record. The old fymmdd goes in first, so that a test can see which half the pass
  // rewrites.
  LU range_of(int s, int e, int fymmdd = 0) {
    KEVR_ARRAY* a = used_links(5, {used_link(1, s, e)});
    static_cast<LU*>(a->arr)[0].fymmdd = fymmdd;
    EXPECT_EQ(kevr_qtn_linkused2linkused(moncal, aper, a, a), 0) << err_msg;
    return rows_of(a)[0];
  }
};

TEST_F(QtnFiscalRanges, LinksAreExpressedInTheSeriesCalendarDates) {
  struct Case {
    const char* what;
    // s and e are the link range in real dates; beg and end are the expected range in calendar
    // dates. An fymmdd of 0 means that the annual half is expected to be cleared.
    int s, e, beg, end, fymmdd;
  };
  // Fiscal year ends: 19960630, 19970630, 19980630.
  const Case cases[] = {
      {"whole data", 19900101, 20101231, 19961231, 19981231, 0},
      {"ends before the first fiscal end", 19900101, 19960101, 19961229, 19961229, 0},
      {"starts after the fiscal end after the data", 20000701, 20101231, 19990102, 19990102, 0},
      {"starts in the second year, before its calendar date", 19970101, 20101231, 19971231, 19981231, 12311234},
      {"starts on the first fiscal end", 19960630, 19980630, 19961231, 19981231, 0},
      {"ends before the first fiscal end after its start", 19970701, 19970801, 19981231, 19981231, 12311234},
  };
  // A link starting 19970101 first meets the fiscal end 19970630, whose period has the calendar
  // date 19971231; the period before it is dated 19961231, hence 1231 in the annual half. Links
  // outside the data get a single day two days off the range: 19961229 before 19961231, or
  // 19990102 after 19981231.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This makes 56781234. The upper four digits are the annual half and must be replaced; the
    // lower four are the quarterly half and must survive as 1234.
    const LU u = range_of(c.s, c.e, 5678 * 10000 + 1234);
    EXPECT_EQ(u.afylinkdt, c.beg);
    EXPECT_EQ(u.afylinkenddt, c.end);
    EXPECT_EQ(u.fymmdd, c.fymmdd == 0 ? 1234 : c.fymmdd);
  }
}

TEST_F(QtnFiscalRanges, SeriesWithoutPeriodsClearTheRangesOnly) {
  KEVR_TIMESERIES* empty = perdes(ann, 1, {});
  KEVR_ARRAY* a = used_links(5, {used_link(1, 19900101, 20001231)});
  // Nonzero starting values make the difference visible: the range is reset to 0 while fymmdd is
  // left as it was.
  static_cast<LU*>(a->arr)[0].afylinkdt = 5;
  static_cast<LU*>(a->arr)[0].fymmdd = 12311231;
  ASSERT_EQ(kevr_qtn_linkused2linkused(moncal, empty, a, a), 0);
  EXPECT_EQ(rows_of(a)[0].afylinkdt, 0);
  EXPECT_EQ(rows_of(a)[0].fymmdd, 12311231);
}

TEST_F(QtnFiscalRanges, AnnualAndQuarterlyPassesKeepEachOthersFields) {
  // June years 1995 to 1997 (fiscal ends 19950630 .. 19970630) and the
  // fiscal quarters 1996/2 to 1996/4 (ends 19951231, 19960331, 19960630).
  KEVR_TIMESERIES* ap = perdes(annual(1994, 7), 2, {{1995, 0, 6}, {1996, 0, 6}, {1997, 0, 6}});
  KEVR_TIMESERIES* qp = perdes(quarterly(1994, 20), 10, {{1996, 2, 6}, {1996, 3, 6}, {1996, 4, 6}});
  KEVR_ARRAY* a = used_links(5, {used_link(1, 19960401, 20101231)});
  static_cast<LU*>(a->arr)[0].fymmdd = 55556666;
  // Each pass writes its own range fields and its own half of fymmdd, so both can run over the
  // same record. A digit left from 55556666 would show a half that was not written.
  ASSERT_EQ(kevr_qtn_linkused2linkused(moncal, ap, a, a), 0) << err_msg;
  ASSERT_EQ(kevr_qtn_linkused2linkused(moncal, qp, a, a), 0) << err_msg;
  const LU u = rows_of(a)[0];
  // The link starts 19960401, so the first fiscal end it reaches is 19960630 in both series. That
  // is annual period 1996, dated 19961231, and fiscal quarter 1996/4, which sits on the calendar
  // quarter ending 19961231. The periods before them end 19951231 and 19960930, which gives 1231
  // and 0930.
  EXPECT_EQ(u.afylinkdt, 19961231);
  EXPECT_EQ(u.afylinkenddt, 19971231);
  EXPECT_EQ(u.qfylinkdt, 19961231);
  EXPECT_EQ(u.qfylinkenddt, 19961231);
  // Each half holds the month and day of the period before the first one.
  EXPECT_EQ(u.fymmdd, 12310930);
}

TEST_F(QtnFiscalRanges, DataReachingTheCalendarEndLeaveTheRangeOpen) {
  // The data run to the calendar's last period: no period after it is read.
  KEVR_CAL* short_ann = annual(1996, 3);
  KEVR_TIMESERIES* full = perdes(short_ann, 1, {{1996, 0, 6}, {1997, 0, 6}, {1998, 0, 6}});
  // With no period after 1998 to supply a later fiscal end, a start on 19980701 is already past
  // the data, whose last fiscal end is 19980630. The second link starts inside the data and runs
  // to their last period.
  KEVR_ARRAY* a = used_links(5, {used_link(1, 19980701, 20101231), used_link(1, 19970101, 20101231)});
  ASSERT_EQ(kevr_qtn_linkused2linkused(moncal, full, a, a), 0) << err_msg;
  const auto rows = rows_of(a);
  EXPECT_EQ(rows[0].afylinkdt, 19990102);  // after the data
  EXPECT_EQ(rows[0].afylinkenddt, 19990102);
  EXPECT_EQ(rows[1].afylinkdt, 19971231);
  EXPECT_EQ(rows[1].afylinkenddt, 19981231);
}

TEST_F(QtnFiscalRanges, RefusesABackwardLink) {
  // The start lies a year after the end; the pass reports this and fails instead of deriving a
  // range.
  KEVR_ARRAY* a = used_links(5, {used_link(1, 19990101, 19980101)});
  EXPECT_EQ(kevr_qtn_linkused2linkused(moncal, aper, a, a), -1);
  EXPECT_TRUE(reported(999, 1700));
}

TEST_F(QtnObjects, SortGroupsCompaniesByTheirLastUsedDay) {
  LU a1 = used_link(10, 19900101, 19951231), a2 = used_link(10, 19960101, 20001231);
  LU b1 = used_link(20, 19900101, 19931231), c1 = used_link(30, 19900101, 20101231);
  // A flag of 1 marks a used record, and 0 and -1 do not. Company 10 therefore sorts by the
  // 19951231 of a1, although a2 ends later, on 20001231.
  a1.flag = 1;
  a2.flag = 0;
  b1.flag = 1;
  c1.flag = -1;
  KEVR_ARRAY* a = used_links(10, {a2, c1, a1, b1});
  ASSERT_EQ(kevr_qtn_linkused_sort(a, a, 0), 0);
  const auto rows = rows_of(a);
  ASSERT_EQ(rows.size(), 4u);
  // Company 30 has no used record and comes first; then 20 (last used day
  // 19931231), then 10, whose used record a1 decides for both its records.
  EXPECT_EQ(rows[0].gvkey, 30);
  EXPECT_EQ(rows[0].gvkeyenddt, 0);
  EXPECT_EQ(rows[1].gvkey, 20);
  EXPECT_EQ(rows[1].gvkeyenddt, 19931231);
  EXPECT_EQ(rows[2].gvkey, 10);
  EXPECT_EQ(rows[2].gvkeyenddt, 19951231);
  EXPECT_EQ(rows[3].gvkeyenddt, 19951231);

  const auto before = rows_of(a);
  // The last argument selects the order, and 3 is not accepted. The refusal must come before any
  // row is moved or changed, which the byte comparison below checks.
  EXPECT_EQ(kevr_qtn_linkused_sort(a, a, 3), -1);
  EXPECT_TRUE(reported(1070, 1003));
  EXPECT_EQ(std::memcmp(rows_of(a).data(), before.data(), before.size() * sizeof(LU)), 0);
}

// The shortcut does both steps in one call: it turns links into used links and then sets their
// fiscal ranges. The record already in dst stays at index 0 and the new one follows it. With
// December fiscal years the fiscal ends and the calendar dates coincide.
TEST_F(QtnLinks, OneCompanyShortcutAppendsItsRanges) {
  KEVR_CAL* moncal = monthly(1990, 1, 240);
  KEVR_TIMESERIES* aper = perdes(annual(1995, 6), 2, {{1996, 0, 12}, {1997, 0, 12}});
  company(5, {link_of(19960101, 19971231)}, aper, perdes(quarterly(1995, 20), 1, {}));
  KEVR_ARRAY* dst = used_links(10, {used_link(1, 1, 2)});
  ASSERT_EQ(kevr_qtn_perdes_link2linkused(moncal, &q, aper, q.link_arr, dst), 0) << err_msg;
  ASSERT_EQ(dst->num, 2);
  EXPECT_EQ(rows_of(dst)[1].afylinkdt, 19961231);
  EXPECT_EQ(rows_of(dst)[1].afylinkenddt, 19971231);
}

}  // namespace
