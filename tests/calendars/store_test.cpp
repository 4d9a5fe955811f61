// The calendar store of a root: slots, calendar files, lazy loads, positional
// reads and copies between roots.
#include <string>

#include "cal_fixture.h"
#include "calendars/kevr_cal_internal.h"
#include "calendars/kevr_cal_link.h"
#include "storage/kevr_msg.h"

namespace {

using caltest::Bytes;
using caltest::CalTest;
using caltest::put_be32;
using caltest::put_le32;
using caltest::put_text;

constexpr int kRoot = 3;
constexpr int kOther = 4;

class StoreTest : public CalTest {
 protected:
  KEVR_CAL* cal = nullptr;  // a caller's calendar
  void TearDown() override {
    kevr_obj_free_cal(&cal, 0);
    CalTest::TearDown();
  }

  KEVR_CONFIG_CAL* slot(int root, int pos) { return slots(config[root])[pos]; }
  // A slot of calendar 101 as read from the configuration file, the list and
  // the dates stored, added to root kRoot.
  static KEVR_CONFIG_CAL* stored_slot(int maxarr, int ndays) {
    KEVR_CONFIG_CAL* s = kevr_testing::new_cal_slot(101, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE, 1);
    s->calobj.maxarr = maxarr;
    s->calobj.ndays = ndays;
    kevr_testing::add_cal_slot(kRoot, s);
    return s;
  }

  // A caller's daily calendar (id 100) with dates and date ranges: period i
  // has the date 20000100 + i and the range (20000100 + i, 20000100 + i).
  void make_daily(int n, int maxarr = 300) {
    cal = caltest::new_cal(maxarr, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG);
    cal->calid = 100;
    for (int i = 1; i <= n; ++i) {
      cal->caldt[i] = kevr_cal_lin2dt(36524 + i);
      cal->daterange[i][0] = cal->caldt[i];
      cal->daterange[i][1] = cal->caldt[i] + 1;
    }
    cal->ndays = n;
  }
};

// The header of a calendar file as the test expects it, big-endian.
Bytes header(int maxarr, int caltype, int ndays, const char* name, int t1, int t2) {
  Bytes b;
  put_be32(b, maxarr);
  put_be32(b, caltype);
  put_be32(b, ndays);
  put_text(b, name, 80);
  put_be32(b, t1);
  put_be32(b, t2);
  return b;
}

TEST_F(StoreTest, CreateWritesAHeaderOnlyFile) {
  make_root(kRoot, KEVR_ROOT_RW);
  EXPECT_EQ(kevr_cal_create(kRoot, 300), 0);
  EXPECT_EQ(kevr_cal_create(kRoot, 101), 1);
  EXPECT_EQ(kevr_cal_create(kRoot, 100), 2);
  EXPECT_EQ(config[kRoot]->caldesc.tabcount, 3);
  EXPECT_EQ(calarr, slots(config[kRoot]));
  // The third slot's file carries its position, not the calendar id.
  EXPECT_EQ(read_file("kevr_cal_2.bin"), header(0, 0, 0, "Daily Trading Calendar", 11, 12));
  KEVR_CONFIG_CAL* s = slot(kRoot, 2);
  EXPECT_EQ(s->state, 1);
  EXPECT_EQ(s->calid, 100);
  EXPECT_EQ(s->typeid_, 1);
  EXPECT_EQ(s->status, 2);
  EXPECT_EQ(s->stored, 0);
  EXPECT_EQ(s->calobj.objtype, 1);
  EXPECT_EQ(s->calobj.calid, 100);
  EXPECT_EQ(s->calobj.typeinfo2, 12);
  EXPECT_EQ(calptr, &s->calobj);

  // An existing calendar gives its slot and writes nothing.
  std::filesystem::remove(path("kevr_cal_2.bin"));
  EXPECT_EQ(kevr_cal_create(kRoot, 100), 2);
  EXPECT_FALSE(exists("kevr_cal_2.bin"));
  EXPECT_EQ(config[kRoot]->caldesc.tabcount, 3);
}

TEST_F(StoreTest, FailedCreateLeavesNoSlot) {
  make_root(kRoot, KEVR_ROOT_RW, 2);
  EXPECT_EQ(kevr_cal_create(kRoot, 777), -1);  // no calendar-id row
  EXPECT_TRUE(reported(1283, 1121));
  EXPECT_EQ(config[kRoot]->caldesc.tabcount, 0);
  EXPECT_EQ(slots(config[kRoot])[0], nullptr);

  add_id(778, 9);  // an id whose type has no row
  apply_config();
  clear_reports();
  EXPECT_EQ(kevr_cal_create(kRoot, 778), -1);
  EXPECT_TRUE(reported(1283, 1121));
  EXPECT_EQ(config[kRoot]->caldesc.tabcount, 0);

  EXPECT_EQ(kevr_cal_create(kRoot, 100), 0);
  EXPECT_EQ(kevr_cal_create(kRoot, 101), 1);
  clear_reports();
  EXPECT_EQ(kevr_cal_create(kRoot, 300), -1);
  EXPECT_TRUE(reported(1021, 1010));
  EXPECT_EQ(config[kRoot]->caldesc.tabcount, 2);
}

TEST_F(StoreTest, CreateReusesAFreeSlot) {
  make_root(kRoot, KEVR_ROOT_RW);
  ASSERT_EQ(kevr_cal_create(kRoot, 100), 0);
  ASSERT_EQ(kevr_cal_create(kRoot, 101), 1);
  slot(kRoot, 0)->status = KEVR_STATUS_DELETED;
  slot(kRoot, 0)->calid = 5;
  EXPECT_EQ(kevr_cal_create(kRoot, 300), 0);
  EXPECT_EQ(slot(kRoot, 0)->calid, 300);
  EXPECT_EQ(slot(kRoot, 0)->status, 2);
  EXPECT_EQ(config[kRoot]->caldesc.tabcount, 2);
}

TEST_F(StoreTest, RootNumbersAndModes) {
  make_root(kRoot, KEVR_ROOT_R);
  EXPECT_EQ(kevr_cal_create(50, 100), -1);
  EXPECT_TRUE(reported(1280, 1107));
  clear_reports();
  EXPECT_EQ(kevr_cal_load(kOther, 100, 2), nullptr);  // no root open there
  EXPECT_TRUE(reported(1287, 95));
  clear_reports();
  // Create in a read-only root fills the slot, then its save is refused.
  EXPECT_EQ(kevr_cal_create(kRoot, 100), -1);
  EXPECT_TRUE(reported(1047, 1014));
  EXPECT_TRUE(reported(1344, 50));
  EXPECT_EQ(slot(kRoot, 0)->calid, 100);

  make_root(kOther, KEVR_ROOT_W);
  clear_reports();
  EXPECT_EQ(kevr_cal_create(kOther, 100), -1);
  EXPECT_TRUE(reported(1025, 1014));
}

TEST_F(StoreTest, SavedFileMatchesHandWrittenBytes) {
  make_root(kRoot, KEVR_ROOT_RW);
  ASSERT_EQ(kevr_cal_create(kRoot, 101), 0);
  ASSERT_EQ(kevr_cal_create(kRoot, 100), 1);
  cal = caltest::new_cal(5, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DTRNG | KEVR_CAL_ARR_TIME);
  cal->calid = 100;
  std::strcpy(cal->name, "My days");
  cal->typeinfo1 = -3;
  cal->typeinfo2 = 0x01020304;
  cal->ndays = 2;
  cal->callist[1] = 7;
  cal->callist[2] = -1;
  cal->daterange[1][0] = 19990101;
  cal->daterange[1][1] = 19990131;
  cal->daterange[2][0] = 19990201;
  cal->daterange[2][1] = 19990228;
  cal->time[1][0] = 19990104;
  cal->time[1][1] = 93000000;
  cal->time[2][0] = 19990105;
  cal->time[2][1] = 160000000;
  ASSERT_EQ(kevr_cal_save(kRoot, 100, cal), 0) << err_msg;

  // The store's calendar takes the capacity of the daily type (30000).
  Bytes want = header(30000, 13, 2, "My days", -3, 0x01020304);
  ASSERT_EQ(want.size(), 100u);
  for (int v : {7, -1}) put_be32(want, v);
  for (int v : {19990101, 19990131, 19990201, 19990228}) put_be32(want, v);
  for (int v : {19990104, 93000000, 19990105, 160000000}) put_be32(want, v);
  EXPECT_EQ(read_file("kevr_cal_1.bin"), want);
  EXPECT_EQ(slot(kRoot, 1)->stored, 13);
  EXPECT_EQ(slot(kRoot, 1)->calobj.maxarr, 30000);
  EXPECT_EQ(slot(kRoot, 1)->calobj.callist[2], -1);
}

// A root opened to be written for the other byte order gets little-endian files.
TEST_F(StoreTest, SaveInByteReversedMode) {
  make_root(kRoot, KEVR_ROOT_WX);
  ASSERT_EQ(kevr_cal_create(kRoot, 300), 0);
  cal = caltest::new_cal(4, KEVR_CAL_ARR_DATE);
  cal->calid = 300;
  caltest::set_dates(cal, {19991231, 20001231});
  Bytes want;
  cal->typeinfo1 = 31;
  std::strcpy(cal->name, "Years");
  ASSERT_EQ(kevr_cal_save(kRoot, 300, cal), 0) << err_msg;
  for (int v : {100, 2, 2}) put_le32(want, v);
  put_text(want, "Years", 80);
  for (int v : {31, 0, 19991231, 20001231}) put_le32(want, v);
  EXPECT_EQ(read_file("kevr_cal_0.bin"), want);
  EXPECT_EQ(cal->caldt[1], 19991231);  // the caller's data stays in host order
}

// Group keys belong to the calendar without becoming one of its stored
// arrays: a calendar saved after a grouping is written exactly as before it,
// whether the caller's calendar or the store's own was grouped, and the keys
// are released with the calendar (the sanitizer build checks).
TEST_F(StoreTest, GroupKeysAreNotSavedAsAListBlock) {
  make_root(kRoot, KEVR_ROOT_RW);
  ASSERT_EQ(kevr_cal_create(kRoot, 300), 0);
  cal = caltest::new_cal(4, KEVR_CAL_ARR_DATE);
  cal->calid = 300;
  caltest::set_dates(cal, {19991231, 20001231});
  std::strcpy(cal->name, "Years");
  Bytes want = header(100, KEVR_CAL_ARR_DATE, 2, "Years", 0, 0);
  for (int v : {19991231, 20001231}) put_be32(want, v);

  ASSERT_EQ(kevr_cal_group(cal, KEVR_CAL_ARR_DATE, 1, 0), 0) << err_msg;
  EXPECT_EQ(cal->caltype, KEVR_CAL_ARR_DATE);
  EXPECT_EQ(cal->callist[2], 2000);
  ASSERT_EQ(kevr_cal_save(kRoot, 300, cal), 0) << err_msg;
  EXPECT_EQ(read_file("kevr_cal_0.bin"), want);
  EXPECT_EQ(slot(kRoot, 0)->stored, KEVR_CAL_ARR_DATE);

  // The store's own calendar, grouped and saved again.
  KEVR_CAL* own = &slot(kRoot, 0)->calobj;
  ASSERT_EQ(kevr_cal_group(own, KEVR_CAL_ARR_DATE, 4, 0), 0) << err_msg;
  ASSERT_EQ(kevr_cal_group(own, KEVR_CAL_ARR_DATE, 1, 0), 0) << err_msg;  // renews the keys
  EXPECT_EQ(own->caltype, KEVR_CAL_ARR_DATE);
  ASSERT_EQ(kevr_cal_save(kRoot, 300, nullptr), 0) << err_msg;
  EXPECT_EQ(read_file("kevr_cal_0.bin"), want);
}

TEST_F(StoreTest, SaveSizesAndLazyLoadByArray) {
  make_root(kRoot, KEVR_ROOT_RW);
  ASSERT_EQ(kevr_cal_create(kRoot, 100), 0);
  make_daily(250);
  ASSERT_EQ(kevr_cal_save(kRoot, 100, cal), 0) << err_msg;
  EXPECT_EQ(slot(kRoot, 0)->stored, 6);
  EXPECT_EQ(read_file("kevr_cal_0.bin").size(), 100u + 1000u + 2000u);

  // The root as it comes back from its configuration file: headers only.
  KEVR_CAL& c = slot(kRoot, 0)->calobj;
  kevr_cal_free(&c);
  EXPECT_EQ(c.ndays, 250);
  // Overwrite the date block on disk: a load of the date ranges alone must not
  // read it (the ranges start at offset 1100).
  const Bytes saved = read_file("kevr_cal_0.bin");
  Bytes file = saved;
  for (size_t i = 100; i < 1100; ++i) file[i] = 0xEE;
  write_file("kevr_cal_0.bin", file);

  KEVR_CAL* got = kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DTRNG);
  ASSERT_EQ(got, &c) << err_msg;
  EXPECT_EQ(c.caltype, KEVR_CAL_ARR_DTRNG);
  EXPECT_EQ(c.caldt, nullptr);
  EXPECT_EQ(c.daterange[1][0], 20000101);
  EXPECT_EQ(c.daterange[250][1], cal->daterange[250][1]);
  EXPECT_EQ(c.daterange[251][0], 0);
  EXPECT_EQ(c.daterange[0][1], 0);
  EXPECT_EQ(slot(kRoot, 0)->loadcnt, 1);
  EXPECT_EQ(slot(kRoot, 0)->status, 1);

  // Arrays already held, or none asked for: the file is not touched.
  std::filesystem::remove(path("kevr_cal_0.bin"));
  EXPECT_EQ(kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DTRNG), &c);
  EXPECT_EQ(kevr_cal_load(kRoot, 100, 0), &c);
  EXPECT_EQ(slot(kRoot, 0)->loadcnt, 1);
  // A new array needs the file.
  EXPECT_EQ(kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DATE), nullptr);
  EXPECT_TRUE(reported(1026, 50));
  EXPECT_EQ(c.caltype, KEVR_CAL_ARR_DTRNG);
  EXPECT_EQ(c.caldt, nullptr);  // the array provided for the failed load is gone
  // The overwritten dates are no calendar: refused as well.
  write_file("kevr_cal_0.bin", file);
  EXPECT_EQ(kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DATE), nullptr);
  EXPECT_TRUE(reported(1036, 1177)) << err_msg;
  EXPECT_EQ(c.caldt, nullptr);
  write_file("kevr_cal_0.bin", saved);
  EXPECT_EQ(kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DATE), &c);
  EXPECT_EQ(slot(kRoot, 0)->loadcnt, 2);
  EXPECT_EQ(c.caldt[1], 20000101);
}

TEST_F(StoreTest, LoadFromAHandWrittenFile) {
  make_root(kRoot, KEVR_ROOT_R);
  // 3 periods, capacity equal to the period count.
  KEVR_CONFIG_CAL* s = stored_slot(3, 3);
  Bytes file = header(3, 3, 3, "Monthly Calendar", 21, 22);
  for (int v : {1, 1, 2}) put_be32(file, v);
  for (int v : {19990129, 19990226, 19990331}) put_be32(file, v);
  write_file("kevr_cal_0.bin", file);

  KEVR_CAL* c = kevr_cal_load(kRoot, 101, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_TIME);
  ASSERT_NE(c, nullptr) << err_msg;
  EXPECT_EQ(c->maxarr, 4);  // capacity raised to ndays + 1
  EXPECT_EQ(c->caltype, KEVR_CAL_ARR_DATE);  // the file holds no times
  EXPECT_EQ(c->time, nullptr);
  EXPECT_EQ(c->caldt[0], 0);
  EXPECT_EQ(c->caldt[1], 19990129);
  EXPECT_EQ(c->caldt[3], 19990331);
  const int key = 19990227;
  EXPECT_EQ(kevr_cal_search(c, KEVR_CAL_ARR_DATE, &key, KEVR_SEARCH_NEXT, 0), 3);

  // A file whose period count is not the configured one is refused.
  s->calobj.ndays = 2;
  kevr_cal_free(&s->calobj);
  clear_reports();
  EXPECT_EQ(kevr_cal_load(kRoot, 101, KEVR_CAL_ARR_DATE), nullptr);
  EXPECT_TRUE(reported(1030, 2159));
  EXPECT_EQ(s->calobj.caltype, 0);
  EXPECT_EQ(s->calobj.caldt, nullptr);

  // A file shorter than its header says fails at the read of the block.
  s->calobj.ndays = 3;
  file.resize(100 + 12 + 8);
  write_file("kevr_cal_0.bin", file);
  clear_reports();
  EXPECT_EQ(kevr_cal_load(kRoot, 101, KEVR_CAL_ARR_DATE), nullptr);
  EXPECT_TRUE(reported(1036, 50));
  EXPECT_EQ(s->calobj.caltype, 0);
}

TEST_F(StoreTest, LoadRefusesDatesThatAreNoCalendar) {
  make_root(kRoot, KEVR_ROOT_R);
  KEVR_CONFIG_CAL* s = stored_slot(5, 4);
  const std::vector<int> good = {19990129, 19990226, 19990331, 19990430};
  struct Case {
    const char* what;
    int period;  // 1-based
    int date;
  };
  const Case cases[] = {
      {"month 60", 2, 19276032},  {"month 52", 3, 53355252}, {"month 99", 4, 19809968},
      {"day 30 of February", 2, 19990230}, {"zero", 1, 0},  {"a date twice", 3, 19990226},
      {"a date before the one before", 4, 19990101},
  };
  auto load_with = [&](const std::vector<int>& dates) {
    Bytes file = header(5, 3, 4, "Monthly Calendar", 21, 22);
    for (int v : {1, 1, 2, 2}) put_be32(file, v);
    for (int v : dates) put_be32(file, v);
    write_file("kevr_cal_0.bin", file);
    kevr_cal_free(&s->calobj);
    s->calobj.ndays = 4;
    clear_reports();
    return kevr_cal_load(kRoot, 101, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> dates = good;
    dates[size_t(c.period - 1)] = c.date;
    EXPECT_EQ(load_with(dates), nullptr);
    EXPECT_TRUE(reported(1036, 1177)) << err_msg;
    // The report names the calendar and the period.
    const std::string text = err_msg;
    EXPECT_NE(text.find("Calendar 101 "), std::string::npos) << text;
    EXPECT_NE(text.find("period " + std::to_string(c.period) + " holds " + std::to_string(c.date)), std::string::npos)
        << text;
    EXPECT_EQ(s->calobj.caldt, nullptr);
    EXPECT_EQ(s->calobj.caltype & KEVR_CAL_ARR_DATE, 0);
  }
  // A whole calendar of zeros, then the good one.
  EXPECT_EQ(load_with({0, 0, 0, 0}), nullptr);
  EXPECT_TRUE(reported(1036, 1177)) << err_msg;
  KEVR_CAL* c = load_with(good);
  ASSERT_NE(c, nullptr) << err_msg;
  EXPECT_EQ(c->caldt[4], 19990430);
}

TEST_F(StoreTest, RefusedSaveChangesNothing) {
  make_root(kRoot, KEVR_ROOT_RW);
  ASSERT_EQ(kevr_cal_create(kRoot, 100), 0);
  config[kRoot]->mode = KEVR_ROOT_R;
  make_daily(3);
  EXPECT_EQ(kevr_cal_save(kRoot, 100, cal), -1);
  EXPECT_TRUE(reported(1047, 1014));
  EXPECT_EQ(slot(kRoot, 0)->stored, 0);
  EXPECT_EQ(slot(kRoot, 0)->calobj.caltype, 0);
  EXPECT_EQ(slot(kRoot, 0)->calobj.ndays, 0);
  EXPECT_EQ(read_file("kevr_cal_0.bin").size(), 100u);
  config[kRoot]->mode = KEVR_ROOT_RW;

  cal->calid = 101;
  clear_reports();
  EXPECT_EQ(kevr_cal_save(kRoot, 100, cal), -1);
  EXPECT_TRUE(reported(1347, 1121));
  clear_reports();
  EXPECT_EQ(kevr_cal_save(kRoot, 500, cal), -1);
  EXPECT_TRUE(reported(1290, 1121));
}

TEST_F(StoreTest, DeleteDropsTheArrays) {
  make_root(kRoot, KEVR_ROOT_RW);
  ASSERT_EQ(kevr_cal_create(kRoot, 100), 0);
  EXPECT_EQ(kevr_cal_delete(kRoot, 100), 0);  // never loaded: nothing changes
  EXPECT_EQ(slot(kRoot, 0)->calobj.calid, 100);
  make_daily(4);
  ASSERT_EQ(kevr_cal_save(kRoot, 100, cal), 0);
  EXPECT_EQ(kevr_cal_delete(kRoot, 100), 0);
  KEVR_CONFIG_CAL* s = slot(kRoot, 0);
  EXPECT_EQ(s->calobj.caltype, 0);
  EXPECT_EQ(s->calobj.calid, 0);
  EXPECT_EQ(s->calobj.ndays, 0);
  EXPECT_EQ(s->calid, 100);
  EXPECT_EQ(s->stored, 6);
  EXPECT_TRUE(exists("kevr_cal_0.bin"));
  // The period count is gone, so the file can no longer be loaded.
  for (int i = 0; i < 2; ++i) {
    clear_reports();
    EXPECT_EQ(kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DATE), nullptr);
    EXPECT_FALSE(nothing_reported());
  }
  clear_reports();
  EXPECT_EQ(kevr_cal_delete(kRoot, 300), -1);
  EXPECT_TRUE(reported(1023, 1121));
}

class ReadTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    make_root(kRoot, KEVR_ROOT_RW);
    for (int id : {300, 100, 500, 101, 310}) {
      ASSERT_GE(kevr_cal_create(kRoot, id), 0);
      cal = caltest::new_cal(4, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE);
      cal->calid = id;
      cal->callist[1] = id;
      cal->caldt[1] = 19990104;
      cal->ndays = 1;
      ASSERT_EQ(kevr_cal_save(kRoot, id, cal), 0) << err_msg;
      kevr_obj_free_cal(&cal, 0);
      kevr_cal_free(&slot(kRoot, int(config[kRoot]->caldesc.tabcount) - 1)->calobj);
    }
  }
};

TEST_F(ReadTest, PositionalReads) {
  struct Case {
    int key, flag, rc, calid;
  } cases[] = {
      {300, KEVR_KEY_NEXT, 0, 310},  {500, KEVR_KEY_NEXT, KEVR_NO_MORE, 0},
      {100, KEVR_KEY_PREV, KEVR_NO_MORE, 0}, {300, KEVR_KEY_PREV, 0, 101},
      {0, KEVR_KEY_LAST, 0, 500},    {0, KEVR_KEY_FIRST, 0, 100},
      {101, 0, 0, 101},              {310, KEVR_KEY_SAME, 0, 310},
      {102, 0, KEVR_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    int key = c.key;
    KEVR_CONFIG_CAL* out = nullptr;
    EXPECT_EQ(kevr_cal_read(kRoot, 0, &key, c.flag, &out, KEVR_CAL_ARR_LIST), c.rc)
        << c.key << " flag " << c.flag << ": " << err_msg;
    if (c.rc != 0) continue;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->calid, c.calid);
    EXPECT_EQ(key, c.calid);
    // The date array is always loaded, with what was asked.
    EXPECT_EQ(out->calobj.caltype, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE);
    EXPECT_EQ(out->calobj.callist[1], c.calid);
  }
  int key = 0;
  KEVR_CONFIG_CAL* out = nullptr;
  clear_reports();
  EXPECT_EQ(kevr_cal_read(kRoot, 0, &key, -94, &out, 0), -1);
  EXPECT_TRUE(reported(3163, 2061));
  // A load that fails is reported at the location of the search.
  std::filesystem::remove(path("kevr_cal_4.bin"));  // calendar 310
  key = 300;
  clear_reports();
  EXPECT_EQ(kevr_cal_read(kRoot, 0, &key, KEVR_KEY_NEXT, &out, KEVR_CAL_ARR_TIME), -1);
  EXPECT_TRUE(reported(3161, 50));
}

TEST_F(ReadTest, CopyAllIntoAnotherRoot) {
  make_root(kOther, KEVR_ROOT_RW, 8, "other/");
  EXPECT_EQ(kevr_cal_copyall(kRoot, kRoot), 0);
  EXPECT_EQ(kevr_cal_copyall(50, kRoot), -1);
  EXPECT_TRUE(reported(999, 1107));
  EXPECT_EQ(config[kOther]->caldesc.tabcount, 0);
  // A free slot is skipped; every other calendar is loaded whole and copied.
  slot(kRoot, 2)->status = KEVR_STATUS_DELETED;  // calendar 500
  ASSERT_EQ(kevr_cal_copyall(kOther, kRoot), 0) << err_msg;
  ASSERT_EQ(config[kOther]->caldesc.tabcount, 4);
  const int ids[] = {300, 100, 101, 310};
  for (int i = 0; i < 4; ++i) {
    KEVR_CONFIG_CAL* t = slot(kOther, i);
    EXPECT_EQ(t->calid, ids[i]);
    EXPECT_EQ(t->stored, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE);
    EXPECT_EQ(t->calobj.callist[1], ids[i]);
    EXPECT_EQ(t->calobj.caldt[1], 19990104);
    EXPECT_EQ(read_file("other/kevr_cal_" + std::to_string(i) + ".bin").size(), 100u + 4u + 4u);
  }
  EXPECT_EQ(slot(kRoot, 1)->status, 1);
}

}  // namespace
