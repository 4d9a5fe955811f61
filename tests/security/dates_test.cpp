// Conversions between trading-day periods, YYYYMMDD dates and QEL dates, as
// the date modules call them: through a QEL library handle, the frame's
// first library entry and its library state's calendars.
#include <cmath>
#include <limits>

#include "engine_fixture.h"
#include "eng_dates.h"

namespace sectest {
namespace {

// Wires up by hand the chain the conversions walk: library handle, frame, library entry, library
// state, calendars. A test can cut the chain at one link by nulling a pointer, and the next test
// starts from a whole one again.
class DatesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // cals is declared without an initialiser, so this clearing is what leaves every slot but 1
    // reading as unfilled.
    std::memset(cals, 0, sizeof cals);
    cals[1].calid = KEVR_CALID_DAILY;
    cals[1].ndays = 4;
    // Periods count from 1 and element 0 of the dates is a placeholder, so four periods need five
    // elements.
    cals[1].maxarr = 5;
    cals[1].caltype = KEVR_CAL_ARR_DATE;
    cals[1].caldt = dates;
    head.cals = cals;
    entry.libstate = &head;
    frame.libhead = &entry;
    lib.frame = &frame;
  }
  double missing() const { return qel_svc->missing[0]; }
  bool is_missing(double v) const { return wzmis(v) != 0; }

  int dates[5] = {0, 19990104, 19990105, 19990107, 19990108};
  KEVR_CAL cals[ENGKEVR_CAL_SLOTS];
  ENGKEVR_LIBSTATE_HEAD head{};
  ENG_LIBENTRY entry{};
  ENG_FRAME frame{};
  QEL_LIBHANDLE lib{};
};

TEST_F(DatesTest, PeriodToDate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A fraction is cut off, so 1.9 is period 1, but 4.5 lies beyond the last period and gives -1
  // instead of being cut to 4. Slots 0, 2 and 6 offer no calendar here.
  const struct {
    double index;
    int slot;
    double want;
  } cases[] = {{1, 1, 19990104}, {1.9, 1, 19990104}, {4, 1, 19990108}, {0, 1, -1},  {-3, 1, -1}, {5, 1, -1},
               {4.5, 1, -1},      {nan, 1, -1},       {1, 2, -1},        {1, 0, -1}, {1, 6, -1}, {1e300, 1, -1}};
  for (const auto &c : cases) EXPECT_EQ(kevr_date2int(c.index, c.slot, &lib), c.want) << c.index << " slot " << c.slot;
  EXPECT_EQ(kevr_date2int(missing(), 1, &lib), -1);
  EXPECT_EQ(kevr_mapping_4formats(2, cals, 1), 19990105);
  // No library entry, no calendars: -1.
  head.cals = nullptr;
  EXPECT_EQ(kevr_date2int(1, 1, &lib), -1);
  frame.libhead = nullptr;
  EXPECT_EQ(kevr_date2int(1, 1, &lib), -1);
  EXPECT_EQ(kevr_date2int(1, 1, nullptr), -1);
}

TEST_F(DatesTest, DateToPeriodByMode) {
  // Mode 0 wants an exact trading day, 1 takes the next one and -1 the one before. 19990106 lies
  // between periods 2 and 3, so the modes answer missing, 3 and 2. Past the last day mode 1 finds
  // nothing. The marker for missing is -2 because -1 is a real answer, that of an unfilled slot.
  const struct {
    double date, mode;
    double want;  // -2: QEL's missing value
  } cases[] = {
      {19990105, 0, 2},   {19990106, 0, -2},  {19990106, 1, 3},  {19990106, -1, 2}, {19990110, 1, -2},
      {19990101, -1, -2}, {19990101, 1, 1},   {19990110, -1, 4}, {99999999, 0, 4},  {99999999, 1, 4},
      {99999999, -1, 4},  {99999999.5, 0, 4}, {1e12, 1, -2},     {-1e12, -1, -2},
  };
  for (const auto &c : cases) {
    const double got = kevr_int2date(c.date, c.mode, 1, &lib);
    if (c.want == -2) EXPECT_TRUE(is_missing(got)) << c.date << " mode " << c.mode << " gave " << got;
    else EXPECT_EQ(got, c.want) << c.date << " mode " << c.mode;
  }
  // A missing date or mode is never cast: the missing value (the open end
  // gives the last period whatever the mode).
  EXPECT_TRUE(is_missing(kevr_int2date(missing(), 0, 1, &lib)));
  EXPECT_TRUE(is_missing(kevr_int2date(19990105, missing(), 1, &lib)));
  EXPECT_TRUE(is_missing(kevr_int2date(std::numeric_limits<double>::quiet_NaN(), 0, 1, &lib)));
  EXPECT_EQ(kevr_int2date(99999999, missing(), 1, &lib), 4);
  // A slot no calendar filled answers -1 before anything is read.
  EXPECT_EQ(kevr_int2date(19990105, 0, 3, &lib), -1);
  EXPECT_EQ(kevr_int2date(99999999, 0, 3, &lib), -1);
  EXPECT_EQ(kevr_mapping_4range(19990107, 0, cals, 1), 3);
  head.cals = nullptr;
  EXPECT_EQ(kevr_int2date(19990105, 0, 1, &lib), -1);
}

TEST_F(DatesTest, QelDates) {
  // The open end 99999999 is carried as 31 December 2099 and turned back into 99999999 below.
  EXPECT_EQ(kevr_int2qel(99999999), kevr_int2qel(20991231));
  EXPECT_EQ(kevr_int2qel(1995), zdatjul(zjulymd(1995, 1, 1)));
  // QEL counts days from 1 January 1960, so a result of 0 is a valid date and not a sign of
  // failure.
  EXPECT_EQ(kevr_int2qel(19600101), 0);
  EXPECT_TRUE(is_missing(kevr_int2qel(0)));
  EXPECT_TRUE(is_missing(kevr_int2qel(missing())));
  EXPECT_TRUE(is_missing(kevr_int2qel(1e20)));
  EXPECT_EQ(kevr_qel2int(kevr_int2qel(19950331)), 19950331);
  EXPECT_EQ(kevr_qel2int(zdatjul(zjulymd(2099, 12, 31))), 99999999);
  EXPECT_TRUE(is_missing(kevr_qel2int(missing())));
}

// A year ending in months 1 to 5 moves the date forward by that many months, one ending in 6 to 12
// moves it back by 12 less the month. With month 3, 200012 becomes 200103; with month 9, 200001
// becomes 199910. The day is carried over unchanged, hence 20000231.
TEST_F(DatesTest, FiscalToCalendar) {
  const struct {
    double fiscal, month, want;
  } cases[] = {{20000315, 3, 20000615}, {20001215, 3, 20010315}, {20000115, 9, 19991015}, {20001215, 9, 20000915},
               {20000131, 1, 20000231}, {20000715, 12, 20000715}, {20001215, 12, 20001215}, {19991231, 6, 19990631}};
  for (const auto &c : cases) EXPECT_EQ(kevr_fisc2cal(c.fiscal, c.month), c.want) << c.fiscal << "/" << c.month;
  EXPECT_EQ(kevr_fisc2cal(20000315, missing()), -1);
  EXPECT_EQ(kevr_fisc2cal(missing(), 3), -1);
  EXPECT_EQ(kevr_fisc2cal(1e300, 3), -1);
}

TEST_F(DatesTest, CalendarSlots) {
  const struct {
    int calid, slot;
  } ids[] = {{100, 1}, {101, 2}, {300, 3}, {310, 4}, {500, 5}, {400, -1}, {1101, -1}};
  for (const auto &c : ids) EXPECT_EQ(my_kevr_calnum_search(c.calid), c.slot) << c.calid;
  // One message for each of the two unknown ids, 400 and 1101.
  EXPECT_EQ(count(128), 2);
}

}  // namespace
}  // namespace sectest
