// Calendar objects: making, extending, releasing and copying KEVR_CAL.
#include <cstring>
#include <string>

#include "cal_fixture.h"
#include "storage/kevr_msg.h"

namespace {

using caltest::CalTest;

// Both pointers start out null, and TearDown ignores what the frees return. A test may therefore
// leave b unset or release a itself without changing how it ends. Mode 0 also nulls the pointer it
// is given, so no stale address stays behind in the fixture.
class CalObjTest : public CalTest {
 protected:
  KEVR_CAL* a = nullptr;
  KEVR_CAL* b = nullptr;
  void TearDown() override {
    kevr_obj_free_cal(&a, 0);
    kevr_obj_free_cal(&b, 0);
    CalTest::TearDown();
  }
};

TEST_F(CalObjTest, InitOnNullPointer) {
  ASSERT_EQ(kevr_obj_init_cal(&a, 10, KEVR_CAL_ARR_DATE, 1), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->objtype, 1);
  EXPECT_EQ(a->maxarr, 10);
  EXPECT_EQ(a->caltype, KEVR_CAL_ARR_DATE);
  EXPECT_EQ(a->ndays, 0);
  ASSERT_NE(a->caldt, nullptr);
  EXPECT_EQ(a->caldt[0], 0);
  // Slot 0 counts towards the capacity while periods are numbered from 1, so maxarr 10 gives
  // indexes 0 to 9 and room for nine periods.
  a->caldt[9] = 1;  // ten elements (the sanitizer build checks the bound)
  EXPECT_EQ(a->callist, nullptr);
  EXPECT_EQ(a->calmap, nullptr);
}

TEST_F(CalObjTest, ModeTwoChecksCapacityAndKeepsHeldArrays) {
  ASSERT_EQ(kevr_obj_init_cal(&a, 10, KEVR_CAL_ARR_DATE, 1), 0);
  int* dates = a->caldt;
  dates[1] = 19990104;
  // Mode 2 adds arrays to an existing calendar, and all its arrays share one maxarr. A request for
  // 12 elements cannot join a date array of 10, so the call fails.
  EXPECT_EQ(kevr_obj_init_cal(&a, 12, KEVR_CAL_ARR_LIST, 2), -1);
  EXPECT_TRUE(reported(4802, 2159));
  // Asking again for the date array leaves it; the list is still added.
  ASSERT_EQ(kevr_obj_init_cal(&a, 10, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST, 2), 0);
  EXPECT_EQ(a->caldt, dates);
  EXPECT_EQ(a->caldt[1], 19990104);
  EXPECT_EQ(a->caltype, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST);
  ASSERT_NE(a->callist, nullptr);
  EXPECT_EQ(a->callist[0], 0);

  // A calendar without arrays takes them in mode 2.
  ASSERT_EQ(kevr_obj_init_cal(&b, 10, 0, 1), 0);
  // b was made with capacity 10 but holds no array, so nothing ties it to that size and 12 is
  // accepted. The write below touches the last of 12 rows of four values.
  ASSERT_EQ(kevr_obj_init_cal(&b, 12, KEVR_CAL_ARR_TMRNG, 2), 0);
  EXPECT_EQ(b->caltype, KEVR_CAL_ARR_TMRNG);
  b->timerange[11][3] = 1;
}

TEST_F(CalObjTest, FreeKeepsOrReleases) {
  // 31 sets the five lowest flag bits, one for each of the five array pointers checked further
  // down.
  ASSERT_EQ(kevr_obj_init_cal(&a, 10, 31, 1), 0);
  EXPECT_EQ(kevr_obj_free_cal(&a, 2), -1);
  EXPECT_TRUE(reported(4809, 1290));
  EXPECT_EQ(a->caltype, 31);
  // Mode 1 releases the arrays and zeroes maxarr and caltype but keeps the struct for reuse. Mode
  // 0, used below, also releases the struct and nulls the caller's pointer. Mode 2 is refused
  // before anything is released.
  ASSERT_EQ(kevr_obj_free_cal(&a, 1), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->maxarr, 0);
  EXPECT_EQ(a->caltype, 0);
  EXPECT_EQ(a->callist, nullptr);
  EXPECT_EQ(a->caldt, nullptr);
  EXPECT_EQ(a->daterange, nullptr);
  EXPECT_EQ(a->time, nullptr);
  EXPECT_EQ(a->timerange, nullptr);
  ASSERT_EQ(kevr_obj_free_cal(&a, 0), 0);
  EXPECT_EQ(a, nullptr);

  // This object lives on the stack, so the objtype test has to come before any release: freeing
  // its address would be undefined behaviour.
  KEVR_CAL notcal{};
  notcal.objtype = 2;
  KEVR_CAL* p = &notcal;
  clear_reports();
  EXPECT_EQ(kevr_obj_free_cal(&p, 0), -1);
  EXPECT_TRUE(reported(4808, 1155));
}

TEST_F(CalObjTest, CalInitAddsArraysWithoutTouchingTheHeader) {
  KEVR_CAL cal{};
  cal.objtype = 1;
  cal.maxarr = 6;
  cal.ndays = 5;
  ASSERT_EQ(kevr_cal_init(&cal, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_TIME, 5), 0);
  EXPECT_EQ(cal.caltype, 0);  // the caller sets the bits once filled
  EXPECT_EQ(cal.maxarr, 6);
  EXPECT_EQ(cal.ndays, 5);
  ASSERT_NE(cal.caldt, nullptr);
  ASSERT_NE(cal.time, nullptr);
  EXPECT_EQ(cal.time[0][0], 0);
  EXPECT_EQ(cal.time[0][1], 0);
  // The count passed was 5, yet row 5 must exist, because five periods need six rows once slot 0
  // is counted.
  cal.time[5][1] = 1;
  cal.caltype = KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_TIME;
  int* dates = cal.caldt;
  // A held array stays; the others are still added.
  ASSERT_EQ(kevr_cal_init(&cal, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST, 5), 0);
  EXPECT_EQ(cal.caldt, dates);
  ASSERT_NE(cal.callist, nullptr);
  cal.caltype |= KEVR_CAL_ARR_LIST;
  // 64 lies outside the five array bits that make up 31, so the request is refused as a whole.
  EXPECT_EQ(kevr_cal_init(&cal, 64, 5), -1);
  EXPECT_TRUE(reported(1063, 1011));
  // Only the arrays are released, along with their pointers and flag bits. The struct itself stays
  // with the caller, which suits one on the stack.
  ASSERT_EQ(kevr_cal_free(&cal), 0);
  EXPECT_EQ(cal.caltype, 0);
  EXPECT_EQ(cal.caldt, nullptr);
  EXPECT_EQ(cal.callist, nullptr);
  clear_reports();
  EXPECT_EQ(kevr_cal_free(nullptr), -1);
  EXPECT_TRUE(reported(1345, 1005));
}

// The source a holds five dates and nothing else, while b is empty but also has room for date
// ranges. That mismatch lets the tests ask for an array that the target has and the source lacks.
class CopyCalTest : public CalObjTest {
 protected:
  void SetUp() override {
    CalObjTest::SetUp();
    a = caltest::new_cal(10, KEVR_CAL_ARR_DATE);
    a->calid = 100;
    a->typeinfo1 = 7;
    std::strcpy(a->name, "source");
    caltest::set_dates(a, {19990104, 19990105, 19990106, 19990107, 19990108});
    b = caltest::new_cal(10, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG);
  }
};

// The last three arguments are mode, begin and end. Begin 3 after end 2 fails first. End 10 then
// exceeds the source, whose last index is 9. The target is tested after the source: with both at
// capacity 10, the source's location 4820 is the one reported.
TEST_F(CopyCalTest, RangeChecks) {
  EXPECT_EQ(kevr_obj_copy_cal(b, a, KEVR_CAL_ARR_DATE, 0, 3, 2), -1);
  EXPECT_TRUE(reported(4819, 1722));
  clear_reports();
  EXPECT_EQ(kevr_obj_copy_cal(b, a, KEVR_CAL_ARR_DATE, 0, 1, 10), -1);
  EXPECT_TRUE(reported(4820, 1722));
  KEVR_CAL* small = caltest::new_cal(5, KEVR_CAL_ARR_DATE);
  clear_reports();
  // End 5 fits the source but needs six elements in the target, which has five.
  EXPECT_EQ(kevr_obj_copy_cal(small, a, KEVR_CAL_ARR_DATE, 0, 1, 5), -1);
  EXPECT_TRUE(reported(4821, 1722));
  kevr_obj_free_cal(&small, 0);
  clear_reports();
  EXPECT_EQ(kevr_obj_copy_cal(b, nullptr, KEVR_CAL_ARR_DATE, 0, 1, 2), -1);
  EXPECT_TRUE(reported(4818, 1005));
}

// A missing target is a failure, reported as a user error.
TEST_F(CopyCalTest, NullTargetFails) {
  setenv("KEVR_TRACE", "ems", 1);
  EXPECT_EQ(kevr_obj_copy_cal(nullptr, a, KEVR_CAL_ARR_DATE, 0, 1, 2), -1);
  EXPECT_TRUE(reported(4817, 1005));
  EXPECT_NE(std::string(err_msg).find("Fatal"), std::string::npos) << err_msg;
}

TEST_F(CopyCalTest, HeaderOnlyWithEndZero) {
  // Mode 1 with end 0 copies the descriptive fields alone. ndays, caltype and maxarr stay as they
  // were because they describe the target's own arrays.
  ASSERT_EQ(kevr_obj_copy_cal(b, a, KEVR_CAL_ARR_DATE, 1, 0, 0), 0);
  EXPECT_EQ(b->calid, 100);
  EXPECT_EQ(b->typeinfo1, 7);
  EXPECT_STREQ(b->name, "source");
  EXPECT_EQ(b->ndays, 0);
  EXPECT_EQ(b->caldt[1], 0);
  EXPECT_EQ(b->caltype, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG);
  EXPECT_EQ(b->maxarr, 10);
}

TEST_F(CopyCalTest, CopiesInOrderUntilAMissingArray) {
  // Flags 3: the list comes first and the source has none: nothing copied.
  EXPECT_EQ(kevr_obj_copy_cal(b, a, 3, 0, 1, 5), -1);
  EXPECT_TRUE(reported(4822, 2159));
  EXPECT_EQ(b->caldt[1], 0);
  // Flags 6: the dates are copied, then the date ranges fail.
  clear_reports();
  // Begin 2 and end 4 copy elements 2 to 4 to the same indexes, leaving 1 and 5 at zero. The later
  // failure does not undo them, so a result of -1 can come with a partly changed target.
  EXPECT_EQ(kevr_obj_copy_cal(b, a, 6, 2, 2, 4), -1);
  EXPECT_TRUE(reported(4826, 2159));
  EXPECT_EQ(b->caldt[1], 0);
  EXPECT_EQ(b->caldt[2], 19990105);
  EXPECT_EQ(b->caldt[4], 19990107);
  EXPECT_EQ(b->caldt[5], 0);
  EXPECT_EQ(b->ndays, 4);  // mode 2 set the period count of an empty target
  // A target lacking the array.
  KEVR_CAL* lists = caltest::new_cal(10, KEVR_CAL_ARR_LIST);
  clear_reports();
  EXPECT_EQ(kevr_obj_copy_cal(lists, a, KEVR_CAL_ARR_DATE, 0, 1, 5), -1);
  EXPECT_TRUE(reported(4825, 2159));
  kevr_obj_free_cal(&lists, 0);
}

// Names of up to 77 characters are kept whole and longer ones are cut to 72, by all three copy
// functions alike. The five-character case comes last to show that a short name fully replaces the
// longer one already in the target.
TEST_F(CopyCalTest, NameRule) {
  struct Case {
    size_t len, kept;
  } cases[] = {{77, 77}, {78, 72}, {79, 72}, {5, 5}};
  for (const Case& c : cases) {
    std::memset(a->name, 0, sizeof a->name);
    std::memset(a->name, 'n', c.len);
    ASSERT_EQ(kevr_obj_copy_cal(b, a, 0, 1, 0, 0), 0);
    EXPECT_EQ(strnlen(b->name, 80), c.kept) << c.len;
    ASSERT_EQ(kevr_cal_copy2(b, a), 0);
    EXPECT_EQ(strnlen(b->name, 80), c.kept) << c.len;
    ASSERT_EQ(kevr_cal_copy(b, a), 0);
    EXPECT_EQ(strnlen(b->name, 80), c.kept) << c.len;
  }
  // A full 80-character name without terminator arrives terminated.
  std::memset(a->name, 'n', 80);
  ASSERT_EQ(kevr_cal_copy(b, a), 0);
  EXPECT_EQ(strnlen(b->name, 80), 72u);
}

// The copy takes the capacity of the calendar's type when that is larger.
TEST_F(CopyCalTest, WholeCopyRaisesCapacityToTheType) {
  KEVR_CAL* daily = caltest::new_cal(20001, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST);
  daily->calid = 100;
  for (int i = 1; i <= 20000; ++i) {
    // Linear day 36525 is 1 January 2000, so i = 1 gives 20000101 and each further step adds one
    // day.
    daily->caldt[i] = kevr_cal_lin2dt(36524 + i);
    daily->callist[i] = i;
  }
  daily->ndays = 20000;
  ASSERT_EQ(kevr_cal_copy(b, daily), 0);
  EXPECT_EQ(b->maxarr, 30000);
  EXPECT_EQ(b->caltype, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST);
  EXPECT_EQ(b->ndays, 20000);
  EXPECT_EQ(b->caldt[1], 20000101);
  EXPECT_EQ(b->caldt[20000], daily->caldt[20000]);
  EXPECT_EQ(b->callist[20000], 20000);
  b->caldt[29999] = 1;  // the arrays have 30000 elements
  EXPECT_EQ(b->daterange, nullptr);

  // The same layout again reuses the target's arrays; copy2 keeps the source's
  // capacity.
  int* dates = b->caldt;
  // Changing one value shows that the second copy really writes into the reused array instead of
  // skipping the work.
  daily->caldt[5] = 1;
  ASSERT_EQ(kevr_cal_copy(b, daily), 0);
  EXPECT_EQ(b->caldt, dates);
  EXPECT_EQ(b->caldt[5], 1);
  ASSERT_EQ(kevr_cal_copy2(b, daily), 0);
  EXPECT_EQ(b->caldt, dates);
  // Only the recorded capacity drops from 30000 to 20001; the array is not reallocated and keeps
  // its address.
  EXPECT_EQ(b->maxarr, 20001);
  kevr_obj_free_cal(&daily, 0);
}

TEST_F(CopyCalTest, WholeCopyNullArguments) {
  // With both pointers null the call reports an error but still returns 0, so the return value
  // alone does not reveal this case. One null pointer gives -1.
  EXPECT_EQ(kevr_cal_copy(nullptr, nullptr), 0);
  EXPECT_TRUE(reported(1350, 1005));
  clear_reports();
  EXPECT_EQ(kevr_cal_copy(nullptr, a), -1);
  EXPECT_TRUE(reported(1351, 1005));
  clear_reports();
  EXPECT_EQ(kevr_cal_copy2(b, nullptr), -1);
  EXPECT_TRUE(reported(1352, 1005));
}

}  // namespace
