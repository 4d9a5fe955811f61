// Fiscal periods of QTN data: fiscal ranges of descriptor rows, fiscal
// calendars, fiscal to calendar quarters, quarterly prices spread onto
// months and segment items mapped onto a series.
#include <cstring>

#include "qtn_fixture.h"

namespace {

using namespace qtn_testing;

// Checks how fiscal years and quarters are turned into calendar dates and how data is then placed
// on a series by those dates. The range, quarter and calendar tests fix the rule that the price
// tests build on: a fiscal year ending in January to May is numbered after the calendar year
// before. Quarterly prices go to the months of the quarter that their descriptor row names, and
// segment items go to the period of their year. Refused input gives -1, in most cases with a
// report.
class QtnFiscal : public QtnObjects {};

TEST_F(QtnFiscal, FiscalRangeOfARow) {
  struct Case {
    const char* what;
    bool annual;
    Fiscal row;
    int beg, end;
  };
  // Fiscal 2000 ends in June 2000 for a June year but in March 2001 for a March year, so their
  // first quarters begin in July 1999 and April 2000. The February row is fiscal 1999 and ends on
  // 20000229, which also tests the leap day.
  const Case cases[] = {
      {"quarter 1 of a June year", false, {2000, 1, 6}, 19990701, 19990930},
      {"quarter 1 of a March year", false, {2000, 1, 3}, 20000401, 20000630},
      {"quarter 4 of a calendar year", false, {2000, 4, 12}, 20001001, 20001231},
      {"annual May year", true, {1998, 0, 5}, 19980601, 19990531},
      {"annual calendar year", true, {1998, 0, 12}, 19980101, 19981231},
      {"quarter ending in February of a leap year", false, {1999, 4, 2}, 19991201, 20000229},
      {"quarter ending in January", false, {1999, 4, 1}, 19991101, 20000131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An annual row must agree with the year of its period, so its calendar starts at the row's
    // year. Quarterly rows are not held to that: here a row for 2000 sits on a period of 1990.
    KEVR_CAL* cal = c.annual ? annual(c.row.year, 1) : quarterly(1990, 60);
    KEVR_TIMESERIES* ts = perdes(cal, 1, {c.row});
    int b = -1, e = -1;
    ASSERT_EQ(kevr_qtn_fyrng(ts, 1, &b, &e), 0) << err_msg;
    EXPECT_EQ(b, c.beg);
    EXPECT_EQ(e, c.end);
  }
}

TEST_F(QtnFiscal, RowsOutsideTheUsedRangeHaveNoRange) {
  KEVR_TIMESERIES* ts = perdes(quarterly(2000, 8), 2, {{2000, 2, 12}, {2000, 3, 12}});
  // The rows fill periods 2 and 3. Periods around them, including 0, are no error: the call
  // succeeds with both dates 0, so a caller must test the dates as well as the return code.
  for (int i : {0, 1, 4, 7}) {
    int b = -1, e = -1;
    EXPECT_EQ(kevr_qtn_fyrng(ts, i, &b, &e), 0);
    EXPECT_EQ(b, 0) << i;
    EXPECT_EQ(e, 0) << i;
  }
  EXPECT_TRUE(nothing_reported());
}

TEST_F(QtnFiscal, AnnualRowOfAnotherYearIsRefused) {
  KEVR_TIMESERIES* ts = perdes(annual(1998, 1), 1, {{1997, 0, 12}});
  int b = 0, e = 0;
  EXPECT_EQ(kevr_qtn_fyrng(ts, 1, &b, &e), -1);
  EXPECT_TRUE(reported(3779, 2141));
}

TEST_F(QtnFiscal, FiscalQuarterToCalendarQuarter) {
  struct Case {
    int fyr, fyear, fqtr, rc, year, qtr;
  };
  // Quarter 1 of a June 2000 year ends in September 1999, giving 1999 quarter 3; quarter 4 of a
  // March 2000 year ends in March 2001, giving 2001 quarter 1. Month 0 or 13, quarter 5 and year
  // 1899 are refused.
  const Case cases[] = {
      {6, 2000, 1, 0, 1999, 3},  {3, 2000, 4, 0, 2001, 1},  {12, 2000, 1, 0, 2000, 1},
      {12, 2000, 4, 0, 2000, 4}, {9, 2001, 2, 0, 2001, 1},  {0, 2000, 1, -1, -5, -5},
      {13, 2000, 1, -1, -5, -5}, {6, 2000, 5, -1, -5, -5}, {6, 1899, 1, -1, -5, -5},
  };
  for (const Case& c : cases) {
    // The -5 shows that a refused call leaves both outputs untouched. Such a refusal also reports
    // nothing, unlike most others here.
    int y = -5, q = -5;
    EXPECT_EQ(kevr_qtn_fqtr2calqtr(c.fyr, c.fyear, c.fqtr, &y, &q), c.rc) << c.fyr << " " << c.fqtr;
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(q, c.qtr);
  }
  EXPECT_TRUE(nothing_reported());
}

TEST_F(QtnFiscal, FiscalCalendarHoldsTheFiscalPeriodEnds) {
  KEVR_CAL* q = quarterly(2000, 8);
  KEVR_TIMESERIES* ts = perdes(q, 2, {{2000, 2, 6}, {2000, 3, 6}});
  KEVR_CAL* f = nullptr;
  ASSERT_EQ(kevr_obj_init_cal(&f, 1, 0, 1), 0);  // no arrays: the capacity test is skipped
  keep(f);
  f->caltype = 0;
  ASSERT_EQ(kevr_qtn_fycal(ts, f), 0) << err_msg;
  // The day count comes from the quarterly calendar, since f was made without dates.
  EXPECT_EQ(f->ndays, 8);
  EXPECT_EQ(f->caldt[1], q->caldt[1]);  // outside the used range: the copied date
  // Period 2 holds quarter 2 of a June 2000 year, which ends in December 1999, so the fiscal date
  // replaces the copied calendar one.
  EXPECT_EQ(f->caldt[2], 19991231);
  EXPECT_EQ(f->caldt[3], 20000331);
  EXPECT_EQ(f->caldt[4], q->caldt[4]);

  // This calendar has room for one date and the descriptor's has eight, so the call must refuse it
  // before copying.
  KEVR_CAL* small = calendar_of({20000331}, KEVR_CALID_QUARTERLY);
  EXPECT_EQ(kevr_qtn_fycal(ts, small), -1);
  EXPECT_TRUE(reported(3883, 2144));
}

// Quarterly prices of the first, second and third month (entries 12 to 14)
// onto a monthly target.
class QtnQuarterPrices : public QtnObjects {
 protected:
  // Entries 11 to 13 are filled by build; the others stay null.
  KEVR_TIMESERIES* items[14] = {};
  KEVR_TIMESERIES* qper = nullptr;
  KEVR_TIMESERIES* target = nullptr;
  KEVR_TIMESERIES* monthdt = nullptr;

  // Quarterly calendar from 2000, prices 10q+1, 10q+2, 10q+3 in quarters
  // first..last; monthly target from January 2000.
  void build(int first, int last, const std::vector<Fiscal>& rows, KEVR_CAL* tcal = nullptr) {
    KEVR_CAL* q = quarterly(2000, 8);
    for (int k = 11; k < 14; ++k) {
      items[k] = series_on(q, KEVR_ELEM_FLOAT, 4, 12);
      // The price tells its origin: quarter 2, third month (k = 13) is 20 + 3 = 23.
      for (int p = first; p <= last; ++p) static_cast<float*>(items[k]->arr)[p] = float(10 * p + k - 10);
      items[k]->beg = first;
      items[k]->end = last;
    }
    if (tcal == nullptr) tcal = monthly(2000, 1, 24);
    qper = perdes(q, first, rows);
    qper->caltype = tcal->caltype;
    target = series_on(tcal, KEVR_ELEM_FLOAT, 4, 17);
    // Shares the target's calendar, so one period number serves for the price and for its date.
    monthdt = series_on(tcal, KEVR_ELEM_INT, 4, 10);
  }
  float at(int p) const { return static_cast<float*>(target->arr)[p]; }
  int date_at(int p) const { return static_cast<int*>(monthdt->arr)[p]; }
};

TEST_F(QtnQuarterPrices, MonthsOfEachQuarterLandOnTheirMonths) {
  build(1, 2, {{2000, 1, 12}, {2000, 2, 12}});
  ASSERT_EQ(kevr_qtn_trans_qtrprc(items, qper, target, monthdt, 1), 0) << err_msg;
  EXPECT_EQ(target->beg, 1);
  EXPECT_EQ(target->end, 6);
  // Quarter 1 ends in March, period 3, and its three prices fill periods 1 to 3; quarter 2 fills 4
  // to 6.
  const float want[] = {11, 12, 13, 21, 22, 23};
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(at(p), want[p - 1]) << p;
  EXPECT_EQ(date_at(3), 20000331);
  EXPECT_EQ(date_at(6), 20000630);
  // Only the last month of a quarter gets a date; the other months stay 0.
  EXPECT_EQ(date_at(2), 0);
}

TEST_F(QtnQuarterPrices, AQuarterEndingInTheFirstMonthGivesOnlyItsLastMonth) {
  // Fiscal year ending in October: quarter 1 of 2000 ends in January 2000.
  build(1, 1, {{2000, 1, 10}});
  ASSERT_EQ(kevr_qtn_trans_qtrprc(items, qper, target, monthdt, 2), 0) << err_msg;
  EXPECT_EQ(target->beg, 1);
  EXPECT_EQ(target->end, 1);
  // January is period 1, so the first two months of the quarter fall before the calendar and are
  // dropped. What remains is the third month's price, 10 + 3 = 13.
  EXPECT_EQ(at(1), 13.0f);
}

TEST_F(QtnQuarterPrices, AChangedFiscalYearIsSearchedAgain) {
  // Two quarters of a December year, then the year end moves to January:
  // quarter 1 of fiscal 2000 (ending January 2001) ends in April 2000, so the
  // third quarter lands on February to April instead of July to September.
  build(1, 3, {{2000, 1, 12}, {2000, 2, 12}, {2000, 1, 1}});
  ASSERT_EQ(kevr_qtn_trans_qtrprc(items, qper, target, monthdt, 1), 0) << err_msg;
  // The third quarter overwrites 12, 13 and 21 in periods 2 to 4, while period 1 and periods 5 and
  // 6 keep what the first two quarters put there.
  const float want[] = {11, 31, 32, 33, 22, 23};
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(at(p), want[p - 1]) << p;
  EXPECT_EQ(date_at(4), 20000430);
  EXPECT_EQ(date_at(6), 20000630);
  EXPECT_EQ(target->end, 4);  // the last quarter placed
}

TEST_F(QtnQuarterPrices, RefusesAQuarterlyTargetAndABadFlag) {
  build(1, 1, {{2000, 1, 12}}, quarterly(2000, 8));
  EXPECT_EQ(kevr_qtn_trans_qtrprc(items, qper, target, monthdt, 1), -1);
  EXPECT_TRUE(reported(4691, 0));
  // Built again with a monthly target, so that the flag 3 is the only thing wrong.
  build(1, 1, {{2000, 1, 12}});
  EXPECT_EQ(kevr_qtn_trans_qtrprc(items, qper, target, monthdt, 3), -1);
  EXPECT_TRUE(reported(4693, 1722));
}

TEST_F(QtnQuarterPrices, QuartersPastTheTargetCalendarStop) {
  build(1, 8, {{2000, 1, 12}, {2000, 2, 12}, {2000, 3, 12}, {2000, 4, 12},
               {2001, 1, 12}, {2001, 2, 12}, {2001, 3, 12}, {2001, 4, 12}},
        monthly(2000, 1, 7));
  ASSERT_EQ(kevr_qtn_trans_qtrprc(items, qper, target, monthdt, 1), 0) << err_msg;
  // Two quarters fill periods 1 to 6, and the third would end in September, period 9 of a
  // seven-month calendar. Running out of months is not an error, and what was placed before stays.
  EXPECT_LE(target->end, 7);
  EXPECT_EQ(at(6), 23.0f);
}

class QtnSegmentSeries : public QtnObjects {
 protected:
  static KEVR_QTN_SEGITM item(int year, int number, const char* text, float value) {
    KEVR_QTN_SEGITM r{};
    r.year = year;
    r.int_20 = number;
    // Copies at most one byte less than the field; the zeroed record then supplies the terminator.
    std::strncpy(r.text_200, text, sizeof r.text_200 - 1);
    // The tests name this field to the call by its offset 28 and width 4.
    r.flt_28[0] = value;
    return r;
  }
  float value_at(const KEVR_TIMESERIES* ts, int p) const { return static_cast<float*>(ts->arr)[p]; }
};

TEST_F(QtnSegmentSeries, MissingYearsGetZeroBytes) {
  KEVR_ARRAY* a = array_of<KEVR_QTN_SEGITM>(
      KEVR_QTN_SEGITM_NUM, 10,
      {item(1995, 7, "SALES", 1.5f), item(1996, 8, "SALES", 9.0f), item(1998, 7, "SALES", 2.5f),
       item(1998, 7, "OTHER", 9.0f)});
  KEVR_TIMESERIES* ts = series_on(annual(1994, 6), KEVR_ELEM_FLOAT, 4);
  // A record must match both the text and the number. That drops the 1996 row, which has number 8,
  // and the OTHER row of 1998.
  ASSERT_EQ(kevr_qtn_trans_seg2ts(a, ts, "SALES", 7, 28, 4, 1), 0) << err_msg;
  const float want[] = {0.0f, 1.5f, 0.0f, 0.0f, 2.5f, 0.0f};  // 1994 .. 1999
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(value_at(ts, p), want[p - 1]) << 1993 + p;
  // The used range covers the whole calendar, including 1994 and 1999, which lie outside the
  // records and hold zeros.
  EXPECT_EQ(ts->beg, 1);
  EXPECT_EQ(ts->end, 6);
}

TEST_F(QtnSegmentSeries, DirectionPicksTheFirstOrLastRecordOfAYear) {
  const std::vector<KEVR_QTN_SEGITM> rows = {item(1995, 1, "X", 1.0f), item(1995, 1, "X", 2.0f),
                                             item(1995, 1, "X", 3.0f)};
  for (int dir : {1, -1}) {
    KEVR_ARRAY* a = array_of<KEVR_QTN_SEGITM>(KEVR_QTN_SEGITM_NUM, 5, rows);
    KEVR_TIMESERIES* ts = series_on(annual(1995, 1), KEVR_ELEM_FLOAT, 4);
    ASSERT_EQ(kevr_qtn_trans_seg2ts(a, ts, "X", 1, 28, 4, dir), 0) << err_msg;
    // With several matching records in one year, direction 1 keeps the first and -1 the last.
    EXPECT_EQ(value_at(ts, 1), dir == 1 ? 1.0f : 3.0f);
  }
}

TEST_F(QtnSegmentSeries, RefusesWhatDoesNotFit) {
  KEVR_TIMESERIES* ts = series_on(annual(1995, 3), KEVR_ELEM_FLOAT, 4);
  // Years out of order.
  KEVR_ARRAY* back = array_of<KEVR_QTN_SEGITM>(KEVR_QTN_SEGITM_NUM, 5, {item(1996, 1, "X", 1), item(1995, 1, "X", 2)});
  EXPECT_EQ(kevr_qtn_trans_seg2ts(back, ts, "X", 1, 28, 4, 1), -1);
  EXPECT_TRUE(reported(9999, 1722));
  // Gap years that need more rows than the array holds.
  KEVR_ARRAY* wide = array_of<KEVR_QTN_SEGITM>(KEVR_QTN_SEGITM_NUM, 3, {item(1900, 1, "X", 1), item(1999, 1, "X", 2)});
  EXPECT_EQ(kevr_qtn_trans_seg2ts(wide, ts, "X", 1, 28, 4, 1), -1);
  EXPECT_TRUE(reported(9999, 2073));
  // A field wider than the series' elements, and one outside the record.
  EXPECT_EQ(kevr_qtn_trans_seg2ts(back, ts, "X", 1, 28, 8, 1), -1);
  EXPECT_EQ(kevr_qtn_trans_seg2ts(back, ts, "X", 1, 214, 4, 1), -1);
  EXPECT_TRUE(reported(9999, 2142));
  // The direction must be 1 or -1; 0 has a report of its own.
  EXPECT_EQ(kevr_qtn_trans_seg2ts(back, ts, "X", 1, 28, 4, 0), -1);
  EXPECT_TRUE(reported(9999, 1335));
}

}  // namespace
