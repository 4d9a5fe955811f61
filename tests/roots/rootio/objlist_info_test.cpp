// Object-list fit and copy, and root information.
#include "rootio_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

// Gives every element of a list its data space.
KEVR_OBJ_ELEM* with_data(KEVR_OBJ_ELEM* l) {
  for (KEVR_OBJ_ELEM* e = l; e; e = e->next) {
    if (e->kind == KEVR_OBJ_TS) {
      auto* h = static_cast<KEVR_TIMESERIES*>(e->obj);
      // Zeroed memory gives untouched elements a known value. The casts come before the
      // multiplication, so the product is formed in size_t and not in int.
      h->arr = std::calloc(size_t(h->maxarr) * size_t(h->size) + 8, 1);
    } else if (e->kind == KEVR_OBJ_ARR) {
      auto* h = static_cast<KEVR_ARRAY*>(e->obj);
      h->arr = std::calloc(size_t(h->maxarr) * size_t(h->size), 1);
    } else {
      // A row has no capacity to multiply by: its space is a single element of size bytes.
      auto* h = static_cast<KEVR_ROW*>(e->obj);
      h->arr = std::calloc(size_t(h->size), 1);
    }
  }
  return l;
}
KEVR_TIMESERIES* ts_of(KEVR_OBJ_ELEM* e) { return static_cast<KEVR_TIMESERIES*>(e->obj); }
KEVR_ARRAY* arr_of(KEVR_OBJ_ELEM* e) { return static_cast<KEVR_ARRAY*>(e->obj); }
int32_t* ints(void* p) { return static_cast<int32_t*>(p); }

// Both lists, including the data spaces added by with_data, are released in TearDown; the tests
// just point at elements inside them. Elements of the two lists are paired by position.
class ObjCopyTest : public RootioTest {
 protected:
  KEVR_OBJ_ELEM* src = nullptr;
  KEVR_OBJ_ELEM* dst = nullptr;
  void TearDown() override {
    kevr_obj_free(src);
    kevr_obj_free(dst);
    RootioTest::TearDown();
  }
  // Source: a series of 10 ints, an array of 5 ints. Destination: the same
  // with capacities 20 and 8, then a series and an int row beyond them.
  void make_lists() {
    src = with_data(chain({elem(KEVR_OBJ_TS, 1, 2, 4, 10, 100), elem(KEVR_OBJ_ARR, 2, 2, 4, 5)}));
    dst = with_data(chain({elem(KEVR_OBJ_TS, 1, 2, 4, 20, 100), elem(KEVR_OBJ_ARR, 2, 2, 4, 8),
                           elem(KEVR_OBJ_TS, 3, 2, 4, 10, 100), elem(KEVR_OBJ_ROW, 4, 2, 4, 1)}));
    // The values carry their position, from 100 for the series and from 200 for the array, so a
    // shifted or crossed copy can be recognised.
    for (int i = 0; i < 10; ++i) ints(ts_of(src)->arr)[i] = 100 + i;
    ts_of(src)->beg = 2;
    ts_of(src)->end = 9;
    ts_of(src)->subtype = 17;
    for (int i = 0; i < 5; ++i) ints(arr_of(src->next)->arr)[i] = 200 + i;
    // Five elements are filled but four are in use. The copy test expects the fifth, 204, to
    // arrive as well, so the source's whole space is copied and not just the used part.
    arr_of(src->next)->num = 4;
    // -1 occurs nowhere in the source and marks elements that a copy has not written.
    for (int i = 0; i < 20; ++i) ints(ts_of(dst)->arr)[i] = -1;
    for (int i = 0; i < 8; ++i) ints(arr_of(dst->next)->arr)[i] = -1;
    // The surplus elements start with a range and a non-zero row, so that emptying them can be
    // seen.
    ts_of(dst->next->next)->beg = 1;
    ts_of(dst->next->next)->end = 5;
    *ints(static_cast<KEVR_ROW*>(dst->next->next->next->obj)->arr) = 77;
  }
};

TEST_F(ObjCopyTest, CopyFillsLargerObjectsAndEmptiesSurplus) {
  make_lists();
  // The argument order differs: the fit test takes the source first, the copy takes the
  // destination first.
  ASSERT_EQ(kevr_objcmp_sub(src, dst), 0) << err_msg;
  ASSERT_EQ(kevr_objcopy(dst, src), 0) << err_msg;
  EXPECT_EQ(ts_of(dst)->beg, 2);
  EXPECT_EQ(ts_of(dst)->end, 9);
  EXPECT_EQ(ts_of(dst)->subtype, 17);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ints(ts_of(dst)->arr)[i], 100 + i);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(ints(ts_of(dst)->arr)[i], -1);  // beyond the source's space
  EXPECT_EQ(arr_of(dst->next)->num, 4);
  EXPECT_EQ(ints(arr_of(dst->next)->arr)[4], 204);
  EXPECT_EQ(ints(arr_of(dst->next)->arr)[5], -1);
  EXPECT_EQ(ts_of(dst->next->next)->beg, 0);
  EXPECT_EQ(ts_of(dst->next->next)->end, 0);
  EXPECT_EQ(*ints(static_cast<KEVR_ROW*>(dst->next->next->next->obj)->arr), 0);
  // The other way round the destination is too small.
  clear_reports();
  EXPECT_EQ(kevr_objcopy(src, dst), -1);
  EXPECT_TRUE(reported(4704, 50)) << err_msg;
}

TEST_F(ObjCopyTest, ShiftedCopyMovesPeriods) {
  make_lists();
  // The target calendar starts three periods before the source's.
  int sdates[10] = {0}, tdates[21] = {0};
  // Index 0 is left unused and periods count from 1, which is why 20 days need a capacity of 21
  // and 9 days one of 10.
  for (int k = 1; k <= 20; ++k) tdates[k] = 20200100 + k;
  // Source period 1 has the date of target period 4, which makes 3 the shift that matches the two
  // calendars.
  for (int k = 1; k <= 9; ++k) sdates[k] = tdates[k + 3];
  KEVR_CAL scal{}, tcal{};
  scal.objtype = tcal.objtype = 1;
  scal.calid = tcal.calid = 100;
  scal.caltype = tcal.caltype = KEVR_CAL_ARR_DATE;
  scal.maxarr = 10;
  scal.ndays = 9;
  scal.caldt = sdates;
  tcal.maxarr = 21;
  tcal.ndays = 20;
  tcal.caldt = tdates;
  ts_of(src)->cal = &scal;
  ts_of(dst)->cal = &tcal;
  ASSERT_EQ(kevr_objcopy_shift(dst, src, 3), 0) << err_msg;
  // The range moves with the data: 2 + 3 = 5 and 9 + 3 = 12, and the value 102 of source period 2
  // is found at index 5.
  EXPECT_EQ(ts_of(dst)->beg, 5);
  EXPECT_EQ(ts_of(dst)->end, 12);
  EXPECT_EQ(ints(ts_of(dst)->arr)[5], 102);
  EXPECT_EQ(ints(ts_of(dst)->arr)[12], 109);
}

TEST_F(ObjCopyTest, SelectiveCopySkipsUnwantedObjects) {
  make_lists();
  dst->objid = 0;  // the series is not wanted
  // A range is set so that clearing it can be observed; the copy empties an unwanted series
  // through its range and leaves its data at -1.
  ts_of(dst)->beg = 1;
  ts_of(dst)->end = 3;
  ASSERT_EQ(kevr_objcopy_sub(dst, src), 0) << err_msg;
  EXPECT_EQ(ts_of(dst)->end, 0);
  EXPECT_EQ(ints(ts_of(dst)->arr)[2], -1);
  EXPECT_EQ(arr_of(dst->next)->num, 4);  // the next pair still pairs
  EXPECT_EQ(*ints(static_cast<KEVR_ROW*>(dst->next->next->next->obj)->arr), 0);

  // An unwanted array is emptied.
  dst->objid = 1;
  dst->next->objid = 0;
  // The second copy runs on the same lists with the roles swapped, so the series emptied before
  // must now be filled again.
  ASSERT_EQ(kevr_objcopy_sub(dst, src), 0) << err_msg;
  EXPECT_EQ(arr_of(dst->next)->num, 0);
  EXPECT_EQ(ts_of(dst)->end, 9);
}

TEST_F(ObjCopyTest, FitWithMarking) {
  make_lists();
  dst->next->calid = 7;  // element fields differ: marked, the test ends
  EXPECT_EQ(kevr_objcmp_sub_obj(src, dst), 0);
  // The mark is an object id of 0, the same value by which kevr_objcopy_sub recognises an unwanted
  // object. The fit test thus changes the destination list.
  EXPECT_EQ(dst->next->objid, 0);
  EXPECT_EQ(dst->objid, 1);
  dst->next->calid = 0;
  // The id has to be restored along with calid, or the pair would still count as unwanted and the
  // header difference would not be reached.
  dst->next->objid = 2;
  arr_of(dst->next)->arrtype = 1;  // headers differ: a failure
  clear_reports();
  EXPECT_EQ(kevr_objcmp_sub_obj(src, dst), -1);
  EXPECT_TRUE(reported(4700, 670)) << err_msg;
  // The plain fit test rejects the same header difference, so both variants agree on a real
  // failure.
  EXPECT_EQ(kevr_objcmp_sub(src, dst), -1);
  // Pairs after a marked one are not tested; one that does not fit is not written.
  dst->calid = 9;
  for (int i = 0; i < 8; ++i) ints(arr_of(dst->next)->arr)[i] = -1;
  // The call succeeds although the array headers still differ: calid 9 marks the first pair and
  // the test stops there. The array is then emptied and not filled.
  EXPECT_EQ(kevr_objcopy_sub(dst, src), 0) << err_msg;
  EXPECT_EQ(ints(arr_of(dst->next)->arr)[0], -1);
  EXPECT_EQ(arr_of(dst->next)->num, 0);
}

// ---- Root information -------------------------------------------------------------

class RootInfoTest : public RootioTest {
 protected:
  int open_new() {
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // Callers check the root number, which is negative on failure.
    EXPECT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
    return kevr_openroot(dir.c_str(), "R");
  }
  // Puts a set straight into the open root's table and leaves the entry to that root. The table's
  // capacity is not checked, so callers have to stay within it. The fields follow from the id: set
  // 9 gets the mask 18 and the type 9 % 5 + 1 = 5.
  static void add_set(int n, int setid, int status) {
    KEVR_CONFIG_ROOT* r = config[n];
    auto* s = static_cast<KEVR_SET*>(std::calloc(1, sizeof(KEVR_SET)));
    s->setid = setid;
    s->settype = setid % 5 + 1;
    s->status = status;
    s->modmask = setid * 2;
    std::snprintf(s->name, sizeof s->name, "set %d", setid);
    static_cast<KEVR_SET**>(r->setdesc.tab)[r->setdesc.tabcount++] = s;
  }
};

TEST_F(RootInfoTest, AtMostEightSetsAndNoDeletedEntries) {
  const int n = open_new();
  ASSERT_GE(n, 0) << err_msg;
  // The deleted set comes first and nine closed ones follow, one more than the information can
  // hold. Sets 2 to 9 therefore fill the eight places and set 10 is left out.
  add_set(n, 1, KEVR_STATUS_DELETED);
  for (int i = 2; i <= 10; ++i) add_set(n, i, KEVR_SET_CLOSED);
  add_calendar(n, 100, 10);
  // The deleted calendar sits between two live ones, so 300 at index 1 shows that the list is
  // closed up without a gap.
  add_calendar(n, 101, 10, KEVR_STATUS_DELETED);
  add_calendar(n, 300, 10);
  root(n)->infoval = 5;
  KEVR_ROOT_INFO info;
  ASSERT_EQ(kevr_root_info_get(n, &info), 0);
  EXPECT_EQ(info.numsets, 8);
  EXPECT_EQ(info.setid[0], 2);
  EXPECT_EQ(info.setid[7], 9);
  EXPECT_EQ(info.modmask[7], 18);
  EXPECT_STREQ(info.setname[7], "set 9");
  EXPECT_EQ(info.numcals, 2);
  EXPECT_EQ(info.calid[1], 300);
  EXPECT_STREQ(info.calname[1], "calendar 300");
  EXPECT_EQ(info.infoval, 5);
  EXPECT_STREQ(info.operversion, "test version 1.0");
  std::snprintf(info.operversion, sizeof info.operversion, "changed");
  ASSERT_EQ(kevr_root_info_put(n, &info), 0);
  EXPECT_STREQ(root(n)->operversion, "changed");
  // kRoots is one past the last root number and tests the upper limit.
  EXPECT_EQ(kevr_root_info_get(kRoots, &info), -1);
  EXPECT_TRUE(reported(999, 95));
}

TEST_F(RootInfoTest, CutoffDateTexts) {
  const int n = open_new();
  ASSERT_GE(n, 0) << err_msg;
  // value: the stored text read back as a date, as the sets read it (0: none).
  struct Case {
    const char* in;
    const char* out;
    long value;
  } cases[] = {
      {"20120620", "Sun Jun 20 00:00:00 2012", 20120620},
      {"120620", "Sun Jun 20 00:00:00 2012", 20120620},
      {"990620", "Sun Jun 20 00:00:00 1999", 19990620},
      {"20120620143015", "Sun Jun 20 14:30:15 2012", 20120620},
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx", 0},
      {"short", "short", 0},
  };
  // Six digits carry a two-digit year: 12 becomes 2012 and 99 becomes 1999. Fourteen digits add
  // the time, so 143015 reads 14:30:15. Other text is kept as it is, cut to 24 characters, the
  // length of a complete date text.
  for (const Case& c : cases) {
    ASSERT_EQ(kevr_putinfo_cutoff_date(n, c.in), 0);
    char* text = nullptr;
    ASSERT_EQ(kevr_getinfo_cutoff_date(n, &text), 0);
    EXPECT_STREQ(text, c.out) << c.in;
    EXPECT_EQ(kevr_cutoff_date_value(text), c.value) << c.in;
  }
  // Digits are taken as they stand; the caller judges the range.
  EXPECT_EQ(kevr_cutoff_date_value("19991231 trailing"), 19991231);
  // Without the year at the end no date can be formed, so the result is 0, as for a null text.
  EXPECT_EQ(kevr_cutoff_date_value("Sun Jun 20 00:00:00"), 0);
  EXPECT_EQ(kevr_cutoff_date_value(nullptr), 0);
  EXPECT_EQ(kevr_putinfo_cutoff_date(n + 1, "20120620"), -1);
}

TEST_F(RootInfoTest, DbInfoLeavesAnotherHoldersRootOpen) {
  ASSERT_EQ(kevr_newroot(dir.c_str()), 0);
  KEVR_ROOT_INFO info;
  ASSERT_EQ(kevr_get_db_info(dir.c_str(), &info), 0) << err_msg;
  EXPECT_EQ(config[0], nullptr);  // opened and closed by the call
  const int n = kevr_openroot(dir.c_str(), "R");
  ASSERT_GE(n, 0);
  // The root is already open here, so the call has to use it without closing it; config[n] would
  // otherwise be null for the holder.
  ASSERT_EQ(kevr_get_db_info(dir.c_str(), &info), 0) << err_msg;
  EXPECT_NE(config[n], nullptr);
  EXPECT_STREQ(info.operversion, "test version 1.0");
  clear_reports();
  EXPECT_EQ(kevr_get_db_info((dir + "none").c_str(), &info), -1);
  EXPECT_TRUE(reported(999, 51)) << err_msg;
}

TEST_F(RootInfoTest, SubtypeOfAMemberObject) {
  // loc is the location number expected in the report, with 0 for the cases that succeed. The
  // failures have different numbers, so a case cannot pass by failing for another reason; "names"
  // shows that the member's case matters.
  struct Case {
    int objindex, setid;
    const char* member;
    int result, loc;
  } cases[] = {
      {0, 10, "NAMES", 32, 0},
      {0, 30, "LAST", 33, 0},  // set id and member in the last rows
      {0, 99, "NAMES", -1, 1980},
      {0, 10, "names", -1, 1982},
      {1, 10, "NAMES", -1, 1984},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setid);
    clear_reports();
    EXPECT_EQ(kevr_get_subtype(c.objindex, c.setid, c.member), c.result);
    if (c.loc != 0) {
      // The blank after the number keeps it from matching the beginning of a longer one.
      EXPECT_NE(std::string(err_msg).find(std::to_string(c.loc) + " "), std::string::npos);
    }
  }
  // The arguments below are those of the first case, which succeeded, so the changed object type
  // alone causes the failure.
  conf_init.objtypes[1].objtype = 70;  // no object type row matches any more
  EXPECT_EQ(kevr_get_subtype(0, 10, "NAMES"), -1);
}

}  // namespace
