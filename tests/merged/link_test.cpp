// Links of the composite read, worked by hand: which links count for a
// PERMNO, the calendar and fiscal ranges a link covers, and what the copies
// move from a company into the composite.
#include <cstring>
#include <string>
#include <vector>

#include "calendars/kevr_cal.h"
#include "kevr_ref_fields.h"
#include "roots/kevr_scd.h"
#include "zmb_fixture.h"

namespace zmbtest {
namespace {

using kevr_testing::month_end;

constexpr int kPermno = 10001;
constexpr int kCompanyKey = 1004;

KEVR_ZMB_LINK link(int beg, int end, int permno, const char* iid, const char* type, const char* prim) {
  KEVR_ZMB_LINK l{};
  l.linkdt = beg;
  l.linkenddt = end;
  l.lpermno = permno;
  l.lpermco = 500;
  std::strcpy(l.liid, iid);
  std::strcpy(l.linktype, type);
  std::strcpy(l.linkprim, prim);
  return l;
}

class LinkTest : public ZmbTest {
 protected:
  KEVR_ROW company_row_{};
  KEVR_ZMB_COMPANY company_rec_{};

  // A structure with the descriptor arrays the link routines read.
  void descriptor(KEVR_ZMB& z, int links = 8, int used = 8, int ranges = 8) {
    kevr_zmb_init_struct(&z);
    z.zmbid = kCompanyKey;
    company_rec_.gvkey = kCompanyKey;
    company_row_.arr = &company_rec_;
    z.descrip.company_row = &company_row_;
    z.descrip.company = &company_rec_;
    z.descrip.seclist_arr = array(304, 4, int(sizeof(KEVR_ZMB_SECURITY)));
    z.descrip.link_arr = array(305, links, int(sizeof(KEVR_ZMB_LINK)));
    z.descrip.linkused_arr = array(306, used, int(sizeof(KEVR_ZMB_LINKUSED)));
    z.descrip.linkrng_arr = array(307, ranges, int(sizeof(KEVR_ZMB_LINKRNG)));
  }
  static void put_links(KEVR_ZMB& z, const std::vector<KEVR_ZMB_LINK>& links) {
    auto* rows = static_cast<KEVR_ZMB_LINK*>(z.descrip.link_arr->arr);
    for (size_t i = 0; i < links.size(); ++i) rows[i] = links[i];
    z.descrip.link_arr->num = int(links.size());
  }
  static KEVR_ZMB_LINKUSED& used_at(KEVR_ZMB& z, int i) {
    return static_cast<KEVR_ZMB_LINKUSED*>(z.descrip.linkused_arr->arr)[i];
  }
  // One used link appended to the composite.
  static int add_used(KEVR_ZMB& comp, int beg, int end, int permno = kPermno, int gvkey = kCompanyKey) {
    KEVR_ARRAY* a = comp.descrip.linkused_arr;
    KEVR_ZMB_LINKUSED& u = used_at(comp, a->num);
    u = KEVR_ZMB_LINKUSED{};
    u.linkdt = beg;
    u.linkenddt = end;
    u.linkseq = a->num;
    u.gvkey = gvkey;
    u.lpermno = permno;
    u.usedflag = 1;
    std::strcpy(u.liid, "01");
    return a->num++;
  }
  KEVR_CAL* annual(int y0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back((y0 + i) * 10000 + 1231);
    return calendar_of(d, KEVR_CALID_ANNUAL);
  }
  KEVR_CAL* monthly(int y0, int n) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(month_end(y0 + i / 12, 1 + i % 12));
    return calendar_of(d, KEVR_CALID_MONTHLY);
  }
  // A series of element type `type` over the whole calendar, used over beg..end.
  KEVR_TIMESERIES* ts_on(KEVR_CAL* cal, int type, int size, int beg, int end) {
    KEVR_TIMESERIES* t = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&t, type, 0, cal->ndays + 1, KEVR_CAL_ARR_DATE, size, cal, nullptr), 0);
    t->beg = beg;
    t->end = end;
    return keep(t);
  }
  ~LinkTest() override { kevr_zmb_range_cal_release(); }
};

// ---- Used links ---------------------------------------------------------------------------

TEST_F(LinkTest, UsedLinksFollowTypeAndPrimacy) {
  const std::vector<KEVR_ZMB_LINK> links = {
      link(19900101, 19951231, kPermno, "01", "LC", "P"),
      link(19960101, 19991231, kPermno, "01", "LX", "P"),
      link(20000101, 99999999, kPermno, "02", "LU", "N"),
      link(19900101, 99999999, kPermno + 1, "03", "LC", "P"),  // same PERMCO, other PERMNO
  };
  struct Case {
    int keytype;
    int used[4];
  };
  for (const Case& c : {Case{KEVR_SCD_PERM_IID, {1, -1, 1, -1}}, Case{KEVR_SCD_PPERM_IID, {1, -1, -1, -1}}}) {
    SCOPED_TRACE(c.keytype);
    KEVR_ZMB company{};
    KEVR_ZMB comp{};
    descriptor(company);
    descriptor(comp);
    put_links(company, links);
    // A row already in the array shifts the sequence numbers.
    comp.descrip.linkused_arr->num = 1;
    ASSERT_EQ(kevr_zmb_link2linkused(&company, comp.descrip.linkused_arr, kPermno, c.keytype), 0) << err_msg;
    ASSERT_EQ(comp.descrip.linkused_arr->num, 5);
    for (int i = 0; i < 4; ++i) {
      const KEVR_ZMB_LINKUSED& u = used_at(comp, i + 1);
      EXPECT_EQ(u.usedflag, c.used[i]) << i;
      EXPECT_EQ(u.linkseq, i + 1);
      EXPECT_EQ(u.gvkey, kCompanyKey);
      EXPECT_EQ(u.linkdt, links[size_t(i)].linkdt);
      EXPECT_STREQ(u.linktype, links[size_t(i)].linktype);
      EXPECT_STREQ(u.liid, links[size_t(i)].liid);
    }
  }
}

TEST_F(LinkTest, UsedLinksRefusals) {
  KEVR_ZMB company{};
  KEVR_ZMB comp{};
  descriptor(company);
  descriptor(comp, 8, 3);
  put_links(company, {link(19900101, 19951231, kPermno, "01", "LC", "P"),
                      link(19960101, 19991231, kPermno, "01", "LU", "P"),
                      link(20000101, 99999999, kPermno, "01", "LU", "P")});
  EXPECT_EQ(kevr_zmb_link2linkused(nullptr, comp.descrip.linkused_arr, kPermno, 11), -1);
  EXPECT_TRUE(reported(9999, 1332));
  EXPECT_EQ(kevr_zmb_link2linkused(&company, comp.descrip.linkused_arr, kPermno, 8), -1);
  EXPECT_TRUE(reported(9999, 2057));
  KEVR_ARRAY* links = company.descrip.link_arr;
  company.descrip.link_arr = nullptr;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_link2linkused(&company, comp.descrip.linkused_arr, kPermno, 8), -1);
  EXPECT_TRUE(reported(9999, 1576));  // the arrays are checked before the key type
  company.descrip.link_arr = links;
  // Room for two rows (one stays free): the third link fails, the two stay.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_link2linkused(&company, comp.descrip.linkused_arr, kPermno, 11), -1);
  EXPECT_EQ(comp.descrip.linkused_arr->num, 2);
  EXPECT_NE(std::strstr(err_msg, "no space in linkused_arr"), nullptr) << err_msg;
}

// ---- Calendar ranges ------------------------------------------------------------------------

TEST_F(LinkTest, CalendarRangesInAMonthlyCalendar) {
  KEVR_CAL* mon = monthly(1995, 24);
  struct Case {
    int beg, end;
    int begidx, endidx;
  };
  const Case cases[] = {
      {19950615, 19950815, 6, 7},  // the month of the start to the month before the end's
      {19950610, 19950620, 6, 6},  // inside one month: the month it starts in
      {19950101, 19951231, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beg);
    KEVR_ZMB comp{};
    descriptor(comp);
    const int u = add_used(comp, c.beg, c.end);
    KEVR_ZMB_LINKRNG* r = kevr_zmb_link_get_range(&comp, &comp, u, "C", 1, 101, mon, mon);
    ASSERT_NE(r, nullptr) << err_msg;
    EXPECT_EQ(r->begidx, c.begidx);
    EXPECT_EQ(r->endidx, c.endidx);
    EXPECT_EQ(r->begdt, mon->caldt[c.begidx]);
    EXPECT_EQ(r->enddt, mon->caldt[c.endidx]);
    EXPECT_EQ(r->previdx, 0);
    EXPECT_STREQ(r->rngtype, "C");
    EXPECT_EQ(range_cal[0], mon);
  }
}

TEST_F(LinkTest, RangeRowsAreReusedPerKeysetAndCalendar) {
  KEVR_CAL* mon = monthly(1995, 24);
  KEVR_ZMB comp{};
  descriptor(comp, 8, 8, 4);
  const int u = add_used(comp, 19950615, 19950815);
  KEVR_ZMB_LINKRNG* first = kevr_zmb_link_get_range(&comp, &comp, u, "C", 1, 101, mon, mon);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(kevr_zmb_link_get_range(&comp, &comp, u, "C", 1, 101, mon, mon), first);
  EXPECT_EQ(comp.descrip.linkrng_arr->num, 1);
  KEVR_ZMB_LINKRNG* other = kevr_zmb_link_get_range(&comp, &comp, u, "C", 1, 102, mon, mon);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  // A range type of its own is reported, and its row stays empty.
  KEVR_ZMB_LINKRNG* odd = kevr_zmb_link_get_range(&comp, &comp, u, "Q", 1, 101, mon, mon);
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(reported(9999, 353));
  EXPECT_EQ(odd->begidx, 0);
  EXPECT_EQ(odd->endidx, 0);
  EXPECT_EQ(odd->begdt, 0);
  // Four rows of room hold three.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_link_get_range(&comp, &comp, u, "C", 2, 101, mon, mon), nullptr);
  EXPECT_NE(std::strstr(err_msg, "no space in range_arr"), nullptr) << err_msg;
  // A link start after the calendar has no period.
  KEVR_ZMB late{};
  descriptor(late);
  const int lu = add_used(late, 20100101, 20101231);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_link_get_range(&late, &late, lu, "C", 1, 101, mon, mon), nullptr);
  EXPECT_TRUE(reported(9999, 1294));
}

// ---- Fiscal ranges -----------------------------------------------------------------------------

// A company whose annual descriptive module holds the fiscal-year-end series
// FYRA (keyset 1) on an annual calendar of 2000 to 2009.
class FiscalRangeTest : public LinkTest {
 protected:
  KEVR_ZMB company{};
  KEVR_ZMB comp{};
  KEVR_CA_REF ref{};
  KEVR_TIMESERIES* fyr = nullptr;
  KEVR_TIMESERIES* fyr_table[1] = {};
  KEVR_CAL* own = nullptr;
  KEVR_CAL* mon = nullptr;

  void SetUp() override {
    LinkTest::SetUp();
    descriptor(company);
    descriptor(comp);
    own = annual(2000, 10);
    mon = monthly(1999, 144);
    KEVR_ARRAY* items = array(444, 2, int(sizeof(KEVR_DATA_ITM)));
    auto& d = static_cast<KEVR_DATA_ITM*>(items->arr)[0];
    d.keyset = 1;
    d.objid = 2033;
    d.objnum = 1;
    d.modid = ZMB_DES_ANN_ID;
    std::strcpy(d.itm_name, "FYRA");
    items->num = 1;
    ref.kevr_data_itm_arr = items;
    ref.kevr_data_itm = static_cast<KEVR_DATA_ITM*>(items->arr);
    company.ca_ref = &ref;
    fyr_months(1, 10, 6);
  }
  // The fiscal year ends in `month` over periods beg..end.
  void fyr_months(int beg, int end, int month) {
    fyr = ts_on(own, 2, 4, beg, end);
    for (int p = beg; p <= end && p > 0; ++p) static_cast<int*>(fyr->arr)[p] = month;
    fyr_table[0] = fyr;
    company.des_ann.intitem_ts = fyr_table;
    company.des_ann.num_intitem = 1;
  }
  KEVR_ZMB_LINKRNG* range(int used) {
    return kevr_zmb_link_get_range(&comp, &company, used, "F", 1, 300, nullptr, mon);
  }
  // The fiscal range in calendar `calid` of a link from `beg` on, made in a
  // composite of its own: period begidx (with the end date begdt) or none.
  void expect_late_start(int beg, int calid, int begidx, int begdt) {
    SCOPED_TRACE(beg);
    KEVR_ZMB z{};
    descriptor(z);
    const int u = add_used(z, beg, 99999999);
    KEVR_ZMB_LINKRNG* r = kevr_zmb_link_get_range(&z, &company, u, "F", 1, calid, nullptr, mon);
    ASSERT_NE(r, nullptr) << err_msg;
    EXPECT_EQ(r->begidx, begidx);
    EXPECT_EQ(r->endidx, begidx);
    EXPECT_EQ(r->begdt, begidx ? begdt : 0);
    EXPECT_EQ(kevr_zmb_range_cal_drop(z.descrip.linkrng_arr), 0);
  }
};

TEST_F(FiscalRangeTest, PartialFirstPeriodAndItsUndo) {
  // Fiscal years end in June: FY2003 runs from July 2002, so a link from
  // September 2002 starts inside it and takes FY2002 as well.
  const int u = add_used(comp, 20020901, 20051231);
  KEVR_ZMB_LINKRNG* r = range(u);
  ASSERT_NE(r, nullptr) << err_msg;
  EXPECT_EQ(r->begidx, 4);
  EXPECT_EQ(r->endidx, 6);
  EXPECT_EQ(r->begdt, 20031231);
  EXPECT_EQ(r->enddt, 20051231);
  EXPECT_EQ(r->previdx, 3);
  EXPECT_EQ(r->prevdt, 20021231);
  EXPECT_NE(range_cal[0], nullptr);  // the range owns its fiscal calendar
  EXPECT_EQ(range_cal[0]->caldt[4], 20030630);
  EXPECT_EQ(kevr_zmb_range_cal_drop(comp.descrip.linkrng_arr), 0);

  // Another security of the company held the end of FY2002: no previous period.
  KEVR_ZMB comp2{};
  descriptor(comp2);
  add_used(comp2, 20020101, 20030101, kPermno + 7);
  const int u2 = add_used(comp2, 20020901, 20051231);
  KEVR_ZMB_LINKRNG* r2 = kevr_zmb_link_get_range(&comp2, &company, u2, "F", 1, 300, nullptr, mon);
  ASSERT_NE(r2, nullptr) << err_msg;
  EXPECT_EQ(r2->begidx, 4);
  EXPECT_EQ(r2->previdx, 0);
  EXPECT_EQ(r2->prevdt, 0);
  EXPECT_EQ(kevr_zmb_range_cal_drop(comp2.descrip.linkrng_arr), 0);
}

TEST_F(FiscalRangeTest, LateStartAndEmptySeries) {
  fyr_months(1, 5, 6);  // data through FY2004, which ends 20040630
  // Within one period length after the last fiscal period: that period;
  // later: an empty range.
  expect_late_start(20041015, 300, 5, 20041231);
  expect_late_start(20060101, 300, 0, 0);
  fyr_months(0, 0, 6);
  const int u = add_used(comp, 20020901, 20051231);
  KEVR_ZMB_LINKRNG* r = range(u);
  ASSERT_NE(r, nullptr) << err_msg;
  EXPECT_EQ(r->begidx, 0);
  EXPECT_EQ(r->endidx, 0);
  EXPECT_EQ(r->enddt, 0);
  EXPECT_EQ(kevr_zmb_range_cal_drop(comp.descrip.linkrng_arr), 0);
}

TEST_F(FiscalRangeTest, LateStartIsCountedInMonthsAcrossAYearEnd) {
  // Quarterly data of 1990 to 2005 (fiscal years ending in December), over
  // periods 21 to 64: the last fiscal quarter ends in December 2005.
  std::vector<int> quarters;
  for (int i = 0; i < 64; ++i) quarters.push_back(month_end(1990 + i / 4, 3 + 3 * (i % 4)));
  own = calendar_of(quarters, KEVR_CALID_QUARTERLY);
  mon = monthly(1990, 216);
  auto& d = static_cast<KEVR_DATA_ITM*>(ref.kevr_data_itm_arr->arr)[0];
  d.modid = ZMB_DES_QTR_ID;
  std::strcpy(d.itm_name, "FYRQ");
  fyr = ts_on(own, 2, 4, 21, 64);
  for (int p = 21; p <= 64; ++p) static_cast<int*>(fyr->arr)[p] = 12;
  fyr_table[0] = fyr;
  company.des_qtr.intitem_ts = fyr_table;
  company.des_qtr.num_intitem = 1;
  // Two and three months after the last quarter end (within a quarter's
  // length: that quarter), four months after (an empty range).
  for (int beg : {20060215, 20060301}) expect_late_start(beg, 310, 64, 20051231);
  expect_late_start(20060415, 310, 0, 0);
}

TEST_F(FiscalRangeTest, Refusals) {
  const int u = add_used(comp, 20020901, 20051231);
  EXPECT_EQ(kevr_zmb_link_get_range(&comp, &company, u, "F", 1, 301, nullptr, mon), nullptr);
  EXPECT_NE(std::strstr(err_msg, "bad calid"), nullptr) << err_msg;
  err_msg[0] = '\0';
  // No FYRQ item for the quarterly calendar.
  EXPECT_EQ(kevr_zmb_link_get_range(&comp, &company, u, "F", 1, 310, nullptr, mon), nullptr);
  EXPECT_TRUE(reported(9999, 50));
  EXPECT_EQ(kevr_zmb_range_cal_drop(comp.descrip.linkrng_arr), 0);
}

TEST_F(FiscalRangeTest, AFailedRangeLeavesNothingForTheNextCall) {
  // Each failure asked twice: the second call fails again, and no row of the
  // first is left that it could return as a result.
  const int u = add_used(comp, 20020901, 20051231);
  struct Case {
    const char* rngtype;
    int calid;
    KEVR_CAL* itemcal;
  };
  KEVR_CAL* short_mon = monthly(1995, 12);  // no month for a link start in 2002
  for (const Case& c : {Case{"F", 301, nullptr}, Case{"F", 310, nullptr}, Case{"C", 101, short_mon}}) {
    SCOPED_TRACE(testing::Message() << c.rngtype << " " << c.calid);
    for (int round = 0; round < 2; ++round) {
      err_msg[0] = '\0';
      EXPECT_EQ(kevr_zmb_link_get_range(&comp, &company, u, c.rngtype, 1, c.calid, c.itemcal, mon), nullptr);
      EXPECT_NE(err_msg[0], '\0');
      EXPECT_EQ(comp.descrip.linkrng_arr->num, 0);
    }
  }
  // The row made after them is the first.
  KEVR_ZMB_LINKRNG* r = range(u);
  ASSERT_NE(r, nullptr) << err_msg;
  EXPECT_EQ(r, static_cast<KEVR_ZMB_LINKRNG*>(comp.descrip.linkrng_arr->arr));
  EXPECT_EQ(r->begidx, 4);
  EXPECT_EQ(kevr_zmb_range_cal_drop(comp.descrip.linkrng_arr), 0);
}

// ---- Copies --------------------------------------------------------------------------------------

TEST_F(LinkTest, HistoryRowsAreClippedToTheLink) {
  KEVR_ZMB comp{};
  descriptor(comp);
  const int u = add_used(comp, 19950601, 20001231);
  KEVR_ZMB_INFO src{}, dst{};
  struct Range {
    int32_t beg, end, tag, pad;
  };
  auto put = [](KEVR_ARRAY* a, std::initializer_list<Range> rows) {
    int i = 0;
    for (const Range& r : rows) std::memcpy(static_cast<char*>(a->arr) + size_t(i++) * size_t(a->size), &r, sizeof r);
    a->num = i;
  };
  src.comphist_arr = array(310, 8, int(sizeof(Range)));
  dst.comphist_arr = array(310, 8, int(sizeof(Range)));
  put(src.comphist_arr, {{19900101, 20051231, 1, 0}, {19900101, 19950531, 2, 0}, {20001231, 20041231, 3, 0}});
  src.zmb_filedate_arr = array(314, 8, int(sizeof(Range)));
  dst.zmb_filedate_arr = array(314, 8, int(sizeof(Range)));
  put(src.zmb_filedate_arr, {{19950531, 0, 1, 0}, {19950601, 0, 2, 0}, {20001231, 0, 3, 0}, {20010101, 0, 4, 0}});
  ASSERT_EQ(kevr_zmb_link_copy_info(&dst, &src, &used_at(comp, u)), 0) << err_msg;
  ASSERT_EQ(dst.comphist_arr->num, 2);
  const auto* h = static_cast<const Range*>(dst.comphist_arr->arr);
  EXPECT_EQ(h[0].beg, 19950601);
  EXPECT_EQ(h[0].end, 20001231);
  EXPECT_EQ(h[0].tag, 1);
  EXPECT_EQ(h[1].beg, 20001231);  // starts on the link's last date
  EXPECT_EQ(h[1].end, 20001231);
  ASSERT_EQ(dst.zmb_filedate_arr->num, 2);
  const auto* f = static_cast<const Range*>(dst.zmb_filedate_arr->arr);
  EXPECT_EQ(f[0].tag, 2);
  EXPECT_EQ(f[1].tag, 3);
  // No room left for the rows of a second copy.
  dst.comphist_arr->maxarr = 3;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_link_copy_info(&dst, &src, &used_at(comp, u)), -1);
  EXPECT_NE(std::strstr(err_msg, "no space in comphist_arr"), nullptr) << err_msg;
  dst.comphist_arr->maxarr = 8;
}

// Two companies' annual series over 1995 to 2005, linked 1995-2000 and
// 2000-2005: the link copied second gives the year both cover.
TEST_F(LinkTest, LaterCopiedLinkWinsWhereLinksOverlap) {
  KEVR_CAL* yr = annual(1995, 11);
  KEVR_ZMB comp{}, a{}, b{};
  descriptor(comp);
  descriptor(a);
  descriptor(b);
  KEVR_CA_REF ref{};
  KEVR_ARRAY* items = array(444, 2, int(sizeof(KEVR_DATA_ITM)));
  auto& d = static_cast<KEVR_DATA_ITM*>(items->arr)[0];
  d.keyset = 1;
  d.objid = 2031;
  d.objnum = 1;
  d.modid = ZMB_BAL_ANN_ID;
  d.calid = 300;
  d.*KEVR_DATA_ITM_LINKCOPY = 1;
  std::memcpy(d.*KEVR_DATA_ITM_RANGETYPE, "C", 2);
  std::strcpy(d.itm_name, "AT");
  items->num = 1;
  ref.kevr_data_itm_arr = items;
  comp.ca_ref = &ref;
  KEVR_TIMESERIES* ta[1] = {ts_on(yr, 4, 8, 0, 0)};
  KEVR_TIMESERIES* sa[1] = {ts_on(yr, 4, 8, 1, 11)};
  KEVR_TIMESERIES* sb[1] = {ts_on(yr, 4, 8, 1, 11)};
  for (int p = 1; p <= 11; ++p) {
    static_cast<double*>(sa[0]->arr)[p] = 100 + p;
    static_cast<double*>(sb[0]->arr)[p] = 200 + p;
  }
  comp.bal_ann.item_ts = ta;
  a.bal_ann.item_ts = sa;
  b.bal_ann.item_ts = sb;
  comp.bal_ann.num_item = a.bal_ann.num_item = b.bal_ann.num_item = 1;
  KEVR_ZMB_MASTER master{};
  comp.descrip.master = &master;
  const int ua = add_used(comp, 19950101, 20001231);
  const int ub = add_used(comp, 20000101, 20051231, kPermno, 1005);
  void* index[1] = {&d};
  ASSERT_EQ(kevr_zmb_link_copy_range(&comp, &a, ZMB_BAL_ANN, ua, index, 1, yr), 0) << err_msg;
  ASSERT_EQ(kevr_zmb_link_copy_range(&comp, &b, ZMB_BAL_ANN, ub, index, 1, yr), 0) << err_msg;
  KEVR_TIMESERIES* t = ta[0];
  EXPECT_EQ(t->beg, 1);
  EXPECT_EQ(t->end, 11);
  const double* v = static_cast<const double*>(t->arr);
  EXPECT_EQ(v[5], 105);  // 1999 from the first company
  EXPECT_EQ(v[6], 206);  // 2000 from the company copied last
  EXPECT_EQ(v[11], 211);
  EXPECT_EQ(master.begdt, 19950101);
  EXPECT_EQ(master.enddt, 20051231);
  EXPECT_EQ(comp.descrip.linkrng_arr->num, 2);

  // A module id below every one of the index fails; an item without the
  // link-copy flag is not copied.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_zmb_link_copy_range(&comp, &a, ZMB_DES_ANN, ua, index, 1, yr), -1);
  EXPECT_NE(std::strstr(err_msg, "no item with modid"), nullptr) << err_msg;
  d.*KEVR_DATA_ITM_LINKCOPY = 0;
  static_cast<double*>(sa[0]->arr)[1] = -1;
  EXPECT_EQ(kevr_zmb_link_copy_range(&comp, &a, ZMB_BAL_ANN, ua, index, 1, yr), 0);
  EXPECT_EQ(static_cast<const double*>(t->arr)[1], 101);
  kevr_zmb_range_cal_drop(comp.descrip.linkrng_arr);
}

TEST_F(LinkTest, DescriptorCopyKeepsOneSecurity) {
  KEVR_ZMB comp{}, company{};
  descriptor(comp);
  descriptor(company);
  KEVR_ZMB_COMPANY crec{}, trec{};
  crec.gvkey = 77;
  std::strcpy(crec.conm, "ACME");
  KEVR_ROW src_rows[3] = {}, dst_rows[3] = {};
  KEVR_ZMB_IDX_INDEX sidx{}, tidx{};
  KEVR_ZMB_SPIND ssp{}, tsp{};
  void* sdata[3] = {&crec, &sidx, &ssp};
  void* tdata[3] = {&trec, &tidx, &tsp};
  const int sizes[3] = {int(sizeof crec), int(sizeof sidx), int(sizeof ssp)};
  for (int i = 0; i < 3; ++i) {
    src_rows[i] = KEVR_ROW{KEVR_OBJ_ROW, 301 + i, 0, sizes[i], sdata[i]};
    dst_rows[i] = KEVR_ROW{KEVR_OBJ_ROW, 301 + i, 0, sizes[i], tdata[i]};
  }
  company.descrip.company_row = &src_rows[0];
  company.descrip.idx_index_row = &src_rows[1];
  company.descrip.spind_row = &src_rows[2];
  comp.descrip.company_row = &dst_rows[0];
  comp.descrip.idx_index_row = &dst_rows[1];
  comp.descrip.spind_row = &dst_rows[2];
  auto* secs = static_cast<KEVR_ZMB_SECURITY*>(company.descrip.seclist_arr->arr);
  for (int i = 0; i < 3; ++i) {
    secs[i].iidseq = i + 1;
    std::snprintf(secs[i].iid, sizeof secs[i].iid, "0%d", i + 1);
  }
  company.descrip.seclist_arr->num = 3;
  const int u = add_used(comp, 19950101, 20001231);
  std::strcpy(used_at(comp, u).liid, "02");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(kevr_zmb_link_copy_desc(&comp.descrip, &company.descrip, &used_at(comp, u)), 0) << err_msg;
    ASSERT_EQ(comp.descrip.seclist_arr->num, 1);
    const auto& s = static_cast<const KEVR_ZMB_SECURITY*>(comp.descrip.seclist_arr->arr)[0];
    EXPECT_STREQ(s.iid, "01X");
    EXPECT_EQ(s.iidseq, 1);
  }
  EXPECT_EQ(trec.gvkey, 77);
  EXPECT_STREQ(trec.conm, "ACME");
  // An IID the company does not list copies the three rows only.
  comp.descrip.seclist_arr->num = 0;
  std::strcpy(used_at(comp, u).liid, "09");
  ASSERT_EQ(kevr_zmb_link_copy_desc(&comp.descrip, &company.descrip, &used_at(comp, u)), 0);
  EXPECT_EQ(comp.descrip.seclist_arr->num, 0);
  // A target row of another record type is refused.
  dst_rows[0].arrtype = 399;
  EXPECT_EQ(kevr_zmb_link_copy_desc(&comp.descrip, &company.descrip, &used_at(comp, u)), -1);
  EXPECT_TRUE(reported(9999, 50));
}

// ---- Composite read: argument checks ------------------------------------------------------------

TEST_F(LinkTest, CompositeReadRefusesBadArguments) {
  KEVR_ZMB comp{};
  descriptor(comp);
  KEVR_CAL* mon = monthly(1995, 12);
  int key = kPermno;
  struct Case {
    int* key;
    KEVR_ZMB* comp;
    KEVR_CAL* mcal;
    int keytype, wanted, overlap, msg;
  };
  const Case cases[] = {
      {nullptr, &comp, mon, 11, ZMB_DESCRIP, 1, 1332},
      {&key, nullptr, mon, 11, ZMB_DESCRIP, 1, 1332},
      {&key, &comp, nullptr, 11, ZMB_DESCRIP, 1, 1332},
      {&key, &comp, mon, 11, ZMB_DESCRIP, 2, 1721},
      {&key, &comp, mon, 13, ZMB_DESCRIP, 1, 1721},
      {&key, &comp, mon, 11, ZMB_BAL_QTR | ZMB_DES_ANN, 1, 2156},
      {&key, &comp, mon, 12, ZMB_BAL_ANN, 1, 2156},
      {&key, &comp, mon, 12, ZMB_AUDIT | ZMB_DES_ANN, 1, 2156},
      {&key, &comp, mon, 12, ZMB_AUDIT | ZMB_DES_QTR, 1, 2156},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_zmb_read_all(0, 250, c.key, c.keytype, 0, c.comp, c.wanted, c.overlap, c.mcal), -1);
    EXPECT_TRUE(reported(9999, c.msg)) << err_msg;
  }
}

}  // namespace
}  // namespace zmbtest
