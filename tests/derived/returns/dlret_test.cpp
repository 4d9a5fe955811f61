// Delisting returns, their appending to the return series, the parameter
// file of replacement returns and the alternate calendar of a security.
#include <cstdio>

#include "derived_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace dtest {
namespace {

// Checks delisting returns on one stock structure built in memory over a 30-day calendar. SetUp
// initializes the structure and the calendar, security() binds prices, events and header to it,
// and a test then adds the return or date series it needs before it calls the library. Results are
// read back from output arguments, from series elements and their used range, and from the
// gathered reports. The structure only points at its objects: the fixture's lists own the series,
// arrays, rows and calendar and free them in TearDown, while parameter lists are freed by the test
// that loaded them.
class DelistTest : public DerivedTest {
 protected:
  KEVR_STK_STRUCT stk;
  KEVR_CAL* cal = nullptr;
  void SetUp() override {
    DerivedTest::SetUp();
    kevr_stk_init_struct(&stk);
    // Period n is day n of January 2020, so 20200110 is period 10 and the last period, 30, is
    // 20200130. The expected period numbers below rest on this.
    cal = make_cal(days(20200101, 30));
  }
  // Prices for periods 1..n; the delisting record; the distributions.
  void security(const std::vector<float>& prices, const KEVR_STK_DELIST& dl,
                const std::vector<KEVR_STK_DIST>& d = {}) {
    // Each call makes new objects and rebinds the structure to them; those of an earlier call stay
    // in the fixture's lists until TearDown, so a test may call this in a loop.
    KEVR_TIMESERIES* prc = make_ts(cal);
    set_floats(prc, 1, prices);
    stk.prc_ts = prc;
    stk.prc = static_cast<float*>(prc->arr);
    bind_events(&stk, nullptr, make_arr(52, d), nullptr, make_arr<KEVR_STK_DELIST>(54, {dl}));
    // The header gets exchange 1 by default, which is the value the exchange range of a parameter
    // record is matched against.
    bind_header(&stk, make_header(10001, 20200101, 20200110));
  }
  // mkstemp fills in the name and creates the file; its descriptor is closed at once because the
  // text is written by path. The path is remembered so that TearDown removes the file even when an
  // assertion ends the test early.
  std::string tmpfile_with(const std::string& text) {
    char tmpl[] = "/tmp/kevr_dlret_XXXXXX";
    const int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    close(fd);
    kevr_testing::write_text(tmpl, text);
    files.push_back(tmpl);
    return tmpl;
  }
  std::vector<std::string> files;
  void TearDown() override {
    for (const auto& f : files) std::remove(f.c_str());
    DerivedTest::TearDown();
  }
};

TEST_F(DelistTest, DelistingReturnsFromTheExamples) {
  const std::vector<float> ten(10, 10.0f);
  std::vector<float> twenty = ten;
  twenty[9] = 20.0f;
  // Expected results follow from the price at the delisting, period 10. A next price of 25 against
  // 20 gives 25 / 20 - 1 = 0.25; payments of 5 and 7 against 10 give 12 / 10 - 1 = 0.2, with the
  // later ex-date as payment date. A next price 12 periods on gives -66 but keeps its date, while
  // a next date before the delisting comes back as 0. A payment without amount spoils the sum,
  // giving -55 and amount 0, yet its date is still returned.
  struct Case {
    const char* what;
    std::vector<float> prices;
    KEVR_STK_DELIST dl;
    std::vector<KEVR_STK_DIST> d;
    float ret, dlamt, dlprc;
    int dlpdt, nextdt;
  } cases[] = {
      {"active", ten, delist(20200110, 100), {}, -88.0f, 0.0f, -5.0f, 0, 0},
      {"next price 3 periods on", twenty, delist(20200110, 300, 20200113, 25.0f), {}, 0.25f, 25.0f, 20.0f,
       20200113, 20200113},
      {"next price 12 periods on", twenty, delist(20200110, 300, 20200122, 25.0f), {}, -66.0f, 0.0f, 20.0f, 0,
       20200122},
      {"next date before the delisting", ten, delist(20200110, 450, 20200105, 25.0f), {}, -55.0f, 0.0f, 10.0f,
       0, 0},
      {"code 510 without next date", ten, delist(20200110, 510), {}, -99.0f, 0.0f, 10.0f, 0, 0},
      {"liquidating payments", ten, delist(20200110, 400),
       {dist(1232, 5.0f, 0, 20200115), dist(1232, 7.0f, 0, 20200120)}, 0.2f, 12.0f, 10.0f, 20200120, 0},
      {"a payment without amount", ten, delist(20200110, 400),
       {dist(1232, 5.0f, 0, 20200115), dist(1299, 0.0f, 0, 20200120)}, -55.0f, 0.0f, 10.0f, 20200120, 0},
      {"no price", std::vector<float>(10, 0.0f), delist(20200110, 300, 20200113, 25.0f), {}, -55.0f, 0.0f,
       -1.0f, 0, 20200113},
  };
  for (const Case& c : cases) {
    // Starts each case from a fresh structure, so that nothing bound for the previous case carries
    // over.
    kevr_stk_init_struct(&stk);
    security(c.prices, c.dl, c.d);
    // The 9s are no expected result, so an output that was not written shows up. The price starts
    // at -5 because the active case expects exactly that value back.
    float dlret = 9, dlretx = 9, dlamt = 9, dlprc = -5.0f;
    int nextdt = 9, dlpdt = 9;
    ASSERT_EQ(kevr_ret_calc_del(&stk, &dlret, &dlretx, &dlamt, &nextdt, &dlpdt, &dlprc, 10, -99, 0, nullptr), 0)
        << c.what << err_msg;
    // Both returns are compared with the same number, as no case here tells them apart.
    EXPECT_NEAR(dlret, c.ret, 1e-6) << c.what;
    EXPECT_NEAR(dlretx, c.ret, 1e-6) << c.what;
    EXPECT_NEAR(dlamt, c.dlamt, 1e-6) << c.what;
    EXPECT_EQ(dlprc, c.dlprc) << c.what;
    EXPECT_EQ(dlpdt, c.dlpdt) << c.what;
    EXPECT_EQ(nextdt, c.nextdt) << c.what;
  }
}

TEST_F(DelistTest, AnAlternatePriceOneDayLaterStandsInForTheNextPrice) {
  // Prices end at period 9, one before the delisting date, so the base price is the 10 of period
  // 9.
  security(std::vector<float>(9, 10.0f), delist(20200110, 300));
  KEVR_TIMESERIES* dates = make_ts(cal, KEVR_ELEM_INT, KEVR_DATE_NUM);
  std::vector<int> dv(10, 0);
  // Index 9 lands in period 10 because set_ints starts at period 1; the zeros leave the other
  // periods without an alternate date.
  dv[9] = 20200112;
  set_ints(dates, 1, dv);
  KEVR_TIMESERIES* alt = make_ts(cal);
  std::vector<float> av(10, 10.0f);
  // The alternate price of the same period: 12 / 10 - 1 = 0.2 is the return expected below, with
  // 20200112 as both next date and payment date.
  av[9] = 12.0f;
  set_floats(alt, 1, av);
  stk.numtrd_ts = stk.altprcdt_ts = dates;
  stk.altprc_ts = stk.openprc_ts = alt;
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  float r = 0, rx = 0, amt = 0, prc = 0;
  int nd = 0, pd = 0;
  ASSERT_EQ(kevr_ret_calc_del(&stk, &r, &rx, &amt, &nd, &pd, &prc, 10, -99, 0, out), 0) << err_msg;
  EXPECT_NEAR(r, 0.2f, 1e-6);
  EXPECT_NEAR(rx, 0.2f, 1e-6);
  EXPECT_EQ(nd, 20200112);
  EXPECT_EQ(pd, 20200112);
  EXPECT_EQ(amt, 12.0f);
  EXPECT_EQ(prc, 10.0f);
  // The stream stands at the end of what was written, so it must be rewound before reading.
  std::rewind(out);
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  EXPECT_NE(std::string(buf, n).find("using last daily price: 10001 20200112 12.000000 1\n"), std::string::npos)
      << buf;
}

TEST_F(DelistTest, NoDelistingRecordIsAFailureNotARead) {
  KEVR_TIMESERIES* prc = make_ts(cal);
  set_floats(prc, 1, {10, 11});
  stk.prc_ts = prc;
  // The null arguments become arrays with num 0 but with memory for 8 records, so the delisting
  // pointer is not null and only the count tells that there is no record.
  bind_events(&stk, nullptr, nullptr, nullptr, nullptr);
  float r = 0;
  EXPECT_EQ(kevr_ret_calc_del(&stk, &r, &r, &r, nullptr, nullptr, &r, 10, -99, 0, nullptr), -1);
  EXPECT_TRUE(reported(1633, 1133));
  EXPECT_EQ(kevr_ret_calc_del(nullptr, &r, &r, &r, nullptr, nullptr, &r, 10, -99, 0, nullptr), -1);
}

TEST_F(DelistTest, WarningsGoOnlyToAGivenStream) {
  // A counted payment without amount but with a price factor.
  security(std::vector<float>(10, 10.0f), delist(20200110, 400), {dist(5523, 0.0f, 0.5f, 20200115)});
  float r = 0, rx = 0, amt = 0, prc = 0;
  int nd = 0, pd = 0;
  ASSERT_EQ(kevr_ret_calc_del(&stk, &r, &rx, &amt, &nd, &pd, &prc, 10, -99, 0, nullptr), 0);
  EXPECT_EQ(r, -55.0f);
  // Without a stream the warning is dropped altogether: it is not gathered as a report either. The
  // second call writes the same numbers, 6935 1137, to the stream.
  EXPECT_FALSE(reported(6935, 1137));
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(kevr_ret_calc_del(&stk, &r, &rx, &amt, &nd, &pd, &prc, 10, -99, 0, out), 0);
  std::rewind(out);
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  EXPECT_NE(std::string(buf, n).find("6935 1137"), std::string::npos) << buf;
}

TEST_F(DelistTest, AppendingOverwritesTrailingMissingCodes) {
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  // The last real return is in period 5; periods 6 and 7 hold missing codes that do not count as
  // data. Appending at 20200109, period 9, therefore fills 6 to 8 with -99 and puts 0.5 in period
  // 9.
  set_floats(ret, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, -66.0f, -77.0f});
  ASSERT_EQ(kevr_stk_ret_append_ts(ret, 0.5f, 20200109), 0);
  EXPECT_EQ(f(ret, 5), 0.5f);
  EXPECT_EQ(f(ret, 6), -99.0f);
  EXPECT_EQ(f(ret, 8), -99.0f);
  EXPECT_EQ(f(ret, 9), 0.5f);
  EXPECT_EQ(ret->end, 9);
  // 20200103 is period 3, before the last return now in period 9, so the append is refused rather
  // than overwriting data.
  EXPECT_EQ(kevr_stk_ret_append_ts(ret, 0.5f, 20200103), -1);
  EXPECT_TRUE(reported(6220, 2171));
  // After the calendar: the last period.
  ASSERT_EQ(kevr_stk_ret_append_ts(ret, 0.7f, 20200301), 0);
  EXPECT_EQ(ret->end, 30);
  EXPECT_EQ(f(ret, 30), 0.7f);
  EXPECT_EQ(kevr_stk_ret_append_ts(nullptr, 0.5f, 20200103), -1);
  EXPECT_TRUE(reported(3691, 1297));
}

TEST_F(DelistTest, ParameterFileReplacesMissingDelistingReturns) {
  KEVR_DLRET_PARAM* list = nullptr;
  ASSERT_EQ(kevr_stk_dlret_params(&list, tmpfile_with("500 599 1 3 -0.30 -0.30\n").c_str()), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dlstcd_lo, 500);
  EXPECT_EQ(list->exchcd_hi, 3);
  EXPECT_FLOAT_EQ(list->retx, -0.3f);
  EXPECT_EQ(list->next, nullptr);

  KEVR_STK_DELIST dl = delist(20200110, 552);
  // Both returns hold a missing code, so both are replaced: code 552 lies in 500 to 599 and
  // exchange 1 in 1 to 3.
  dl.dlret = dl.dlretx = -55.0f;
  security(std::vector<float>(10, 10.0f), dl);
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  KEVR_TIMESERIES* retx = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  set_floats(ret, 1, std::vector<float>(10, 0.0f));
  set_floats(retx, 1, std::vector<float>(10, 0.0f));
  stk.ret_ts = ret;
  stk.retx_ts = retx;
  ASSERT_EQ(kevr_stk_ret_append_dlret(&stk, list), 0) << err_msg;
  // The record has no payment date and the returns run through period 10, so the value goes into
  // period 11 and the header's end date moves to 20200111 with it.
  EXPECT_FLOAT_EQ(f(ret, 11), -0.3f);
  EXPECT_FLOAT_EQ(f(retx, 11), -0.3f);
  EXPECT_EQ(ret->end, 11);
  EXPECT_EQ(stk.header->enddt, 20200111);
  std::free(list);
}

TEST_F(DelistTest, BothHalvesShareOneListPosition) {
  KEVR_DLRET_PARAM* list = nullptr;
  ASSERT_EQ(kevr_stk_dlret_params(&list, tmpfile_with("600 699 1 3 0.5 0.5\n500 599 1 3 -0.30 -0.40\n").c_str()), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  // The total return is valid with an amount on the delisting date: its
  // search stops at the second record; the missing return without dividends
  // takes the value of the record there.
  KEVR_STK_DELIST dl = delist(20200110, 552);
  dl.dlret = 0.1f;
  dl.dlretx = -55.0f;
  dl.dlamt = 2.0f;
  dl.dlpdt = 20200110;
  security(std::vector<float>(9, 10.0f), dl);
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  KEVR_TIMESERIES* retx = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  set_floats(ret, 1, std::vector<float>(9, 0.0f));
  set_floats(retx, 1, std::vector<float>(9, 0.0f));
  stk.ret_ts = ret;
  stk.retx_ts = retx;
  ASSERT_EQ(kevr_stk_ret_append_dlret(&stk, list), 0) << err_msg;
  // The valid 0.1 is compounded with the record's -0.30, giving 1.1 * 0.7 - 1 = -0.23, in period
  // 10, the payment date.
  EXPECT_FLOAT_EQ(f(ret, 10), 1.1f * 0.7f - 1.0f);
  EXPECT_FLOAT_EQ(f(retx, 10), -0.4f);
  // No record matches: the second half finds no list.
  stk.delist[0].dlstcd = 700;
  // Takes period 10 out of both used ranges so that the append can be repeated from the same
  // start.
  ret->end = retx->end = 9;
  // A marker beyond the used range: it must survive, which shows that the second half wrote
  // nothing. The total return is still appended, as plain 0.1 without compounding.
  static_cast<float*>(retx->arr)[10] = 42.0f;
  ASSERT_EQ(kevr_stk_ret_append_dlret(&stk, list), 0);
  EXPECT_FLOAT_EQ(f(ret, 10), 0.1f);
  EXPECT_EQ(retx->end, 9);
  EXPECT_EQ(f(retx, 10), 42.0f);
  // The second record is reachable only through the first, so it is freed before it.
  std::free(list->next);
  std::free(list);
}

// A missing delisting return with a payment date takes the value of a record
// that matches the security's delisting code and exchange; a record that
// applies to other exchanges is no replacement.
TEST_F(DelistTest, MissingReturnWithPaymentDateTakesOnlyAMatchingRecord) {
  // The security has code 552 on exchange 1. The match stands second, then first, so order must
  // not matter. In the last file one record fits the code but not the exchange and the other the
  // exchange but not the code, so nothing is appended.
  struct Case {
    const char* file;
    bool appended;
    float ret, retx;
  } cases[] = {
      {"500 599 2 3 0.9 0.9\n500 599 1 1 -0.30 -0.40\n", true, -0.30f, -0.40f},
      {"500 599 1 1 -0.30 -0.40\n500 599 2 3 0.9 0.9\n", true, -0.30f, -0.40f},
      {"500 599 2 3 0.9 0.9\n600 699 1 1 0.8 0.8\n", false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KEVR_DLRET_PARAM* list = nullptr;
    ASSERT_EQ(kevr_stk_dlret_params(&list, tmpfile_with(c.file).c_str()), 0);
    KEVR_STK_DELIST dl = delist(20200110, 552);
    dl.dlret = dl.dlretx = -55.0f;
    dl.dlpdt = 20200110;
    security(std::vector<float>(9, 10.0f), dl);  // exchange 1
    KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 2);
    KEVR_TIMESERIES* retx = make_ts(cal, KEVR_ELEM_FLOAT, 2);
    set_floats(ret, 1, std::vector<float>(9, 0.0f));
    set_floats(retx, 1, std::vector<float>(9, 0.0f));
    stk.ret_ts = ret;
    stk.retx_ts = retx;
    ASSERT_EQ(kevr_stk_ret_append_dlret(&stk, list), 0) << err_msg;
    if (c.appended) {
      EXPECT_EQ(ret->end, 10);
      EXPECT_EQ(retx->end, 10);
      EXPECT_FLOAT_EQ(f(ret, 10), c.ret);
      EXPECT_FLOAT_EQ(f(retx, 10), c.retx);
    } else {
      EXPECT_EQ(ret->end, 9);
      EXPECT_EQ(retx->end, 9);
    }
    while (list != nullptr) {
      // The link is read before its record is freed.
      KEVR_DLRET_PARAM* next = list->next;
      std::free(list);
      list = next;
    }
  }
}

TEST_F(DelistTest, ParameterFileFailuresKeepWhatWasRead) {
  // A non-null start value shows that the function itself sets the list to null when the file
  // cannot be opened.
  KEVR_DLRET_PARAM* list = reinterpret_cast<KEVR_DLRET_PARAM*>(0x1);
  EXPECT_EQ(kevr_stk_dlret_params(&list, "/nonexistent/kevr/params.dat"), -1);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(reported(1914, 50));
  // The first line lacks its last field and is still accepted; the blank second line ends the
  // reading with a failure, so the third record is not in the list. The caller still has to free
  // what was read.
  ASSERT_EQ(kevr_stk_dlret_params(&list, tmpfile_with("200 299 1 1 0.1\n\n300 399 1 1 0 0\n").c_str()), -1);
  EXPECT_TRUE(reported(6234, 1515));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dlstcd_lo, 200);
  EXPECT_FLOAT_EQ(list->ret, 0.1f);
  EXPECT_EQ(list->retx, 0.0f);  // a missing field is 0
  EXPECT_EQ(list->next, nullptr);
  std::free(list);
}

TEST_F(DelistTest, AlternateCalendarCarriesTheSecuritysDatesAndIsFreedOnce) {
  KEVR_TIMESERIES* prc = make_ts(cal);
  KEVR_TIMESERIES* ret = make_ts(cal, KEVR_ELEM_FLOAT, 2);
  KEVR_TIMESERIES* dates = make_ts(cal, KEVR_ELEM_INT, KEVR_DATE_NUM);
  // Only period 2 has a date to carry over; a 0 leaves the calendar's own date in place, as period
  // 1 shows below.
  set_ints(dates, 1, {0, 20191231, 0});
  static_cast<int*>(dates->arr)[30] = 20200205;  // the last period is not taken
  stk.prc_ts = prc;
  stk.ret_ts = ret;
  stk.numtrd_ts = stk.altprcdt_ts = dates;
  stk.permno = 10001;
  // Kept to show that the replaced date goes into a copy and the shared calendar stays as it was.
  const int before2 = cal->caldt[2];

  // The first flag selects the series to move to the copy, the second the source of the dates; the
  // return series is not selected and stays on the shared calendar.
  ASSERT_EQ(kevr_stk_altcal_load(&stk, STK_PRICES, STK_TRADES), 0);
  ASSERT_NE(prc->cal, cal);
  EXPECT_EQ(ret->cal, cal);
  EXPECT_EQ(prc->cal->caldt[2], 20191231);
  EXPECT_EQ(prc->cal->caldt[1], cal->caldt[1]);
  EXPECT_EQ(prc->cal->caldt[30], cal->caldt[30]);
  EXPECT_EQ(cal->caldt[2], before2);
  EXPECT_NE(std::string(prc->cal->name).find("- Alternate Dates for Permno 10001"), std::string::npos);
  // The copy is not in the fixture's calendar list, so the reset, not TearDown, has to release it
  // and put the series back.
  ASSERT_EQ(kevr_stk_altcal_reset(&stk, STK_TRADES), 0);
  EXPECT_EQ(prc->cal, cal);

  // Two series on one copy: reset frees it once.
  ASSERT_EQ(kevr_stk_altcal_load(&stk, STK_PRICES | STK_RETURNS, STK_TRADES), 0);
  EXPECT_EQ(prc->cal, ret->cal);
  ASSERT_EQ(kevr_stk_altcal_reset(&stk, STK_TRADES), 0);
  EXPECT_EQ(ret->cal, cal);

  // Prices are refused as a source of dates.
  EXPECT_EQ(kevr_stk_altcal_load(&stk, STK_PRICES, STK_PRICES), -1);
  EXPECT_TRUE(reported(999, 1714));
  // A selected series that is missing: nothing moved, nothing kept.
  EXPECT_EQ(kevr_stk_altcal_load(&stk, STK_VOLUMES, STK_TRADES), -1);
  EXPECT_EQ(prc->cal, cal);
}

}  // namespace
}  // namespace dtest
