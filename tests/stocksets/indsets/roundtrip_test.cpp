// Index sets end to end: databases made through the library's own write side
// (set creation, insert, update, delete), opened, read back and closed.
#include <filesystem>

#include "ind_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace {

using indtest::IndTest;

// Three index set types over one daily calendar of 12 places (periods 1..10
// used). 400 holds all thirteen modules with two series per series module;
// 420 only a header; 440 a count module of two series and a return module of
// three, which cannot share one series count. Set ids 401..407 are more sets
// of type 420; set type 10 is a stock set with a header.
const char kInit[] =
    "maxroots 4\nmaxmods 40\nmaxsets 10\nmaxcals 4\nmaxscnds 2\nmaxkeys 1000\nlogflag 0\n"
    "addrbufsize 65536\nbufmultsize 1\n"
    "numsettypes 4\n"
    "10 1 1 Stock Set\n4100 1 header\n"
    "400 0 13 Index Set\n"
    "4000 1 header\n4001 2 rebals\n4002 4 lists\n4003 8 usdcnts\n4004 16 totcnts\n"
    "4005 32 usdvals\n4006 64 totvals\n4007 128 trets\n4008 256 arets\n4009 512 irets\n"
    "4010 1024 tinds\n4011 2048 ainds\n4012 4096 iinds\n"
    "420 0 1 Other Index Set\n"
    "4200 1 header\n"
    "440 0 2 Uneven Index Set\n"
    "4403 8 usdcnts\n4407 128 trets\n"
    "numsetids 11\n400 400 Index\n420 420 Other\n440 440 Uneven\n10 10 Stock\n"
    "401 420 More\n402 420 More\n403 420 More\n404 420 More\n405 420 More\n406 420 More\n407 420 More\n"
    "nummodids 18\n4100 200 h\n"
    "4000 200 h\n4001 201 r\n4002 202 l\n4003 210 c\n4004 210 c\n4005 211 v\n4006 211 v\n"
    "4007 212 f\n4008 212 f\n4009 212 f\n4010 212 f\n4011 212 f\n4012 212 f\n"
    "4200 200 h\n4403 210 c\n4407 213 f\n4999 212 f\n"
    "nummodtypes 7\n"
    "200 1 0 0 4096 0 0 0 IND HEAD\n300 1 0 0 header\n"
    "201 2 0 0 4096 0 0 0 IND REBAL\n301 5 0 0 rebal\n301 5 0 0 rebal\n"
    "202 1 0 0 4096 0 0 0 IND LIST\n302 5 0 0 list\n"
    "210 2 0 0 4096 0 0 0 IND COUNTS\n303 12 100 2 count\n303 12 100 2 count\n"
    "211 2 0 0 4096 0 0 0 IND VALUES\n304 12 100 2 value\n304 12 100 2 value\n"
    "212 2 0 0 4096 0 0 0 IND FLOATS\n305 12 100 2 float\n305 12 100 2 float\n"
    "213 3 0 0 4096 0 0 0 IND FLOATS3\n305 12 100 2 float\n305 12 100 2 float\n305 12 100 2 float\n"
    "numobjtypes 6\n"
    "300 5 200 0 header\n301 3 201 0 rebal\n302 3 202 0 list\n"
    "303 2 2 0 count\n304 2 4 0 value\n305 2 1 0 float\n"
    "numcaltypes 1\n100 12 0 0 Daily\n"
    "numcalids 1\n100 100 Daily\n";

class IndRoundTripTest : public IndTest {
 protected:
  std::string db;
  KEVR_IND_STRUCT ind{};

  void SetUp() override {
    IndTest::SetUp();
    init_library(kInit);
    db = dir + "db/";
    std::filesystem::create_directory(db);
  }
  void TearDown() override {
    kevr_ind_free_ind(&ind, 0);
    IndTest::TearDown();
  }

  // The set's calendar gets the period-end dates 20200101 + i for periods 1..10.
  void store_calendar() {
    const int k = kevr_openroot(db.c_str(), "RW");
    ASSERT_GE(k, 0) << err_msg;
    KEVR_CAL* cal = nullptr;
    ASSERT_EQ(kevr_obj_init_cal(&cal, 12, KEVR_CAL_ARR_DATE, 1), 0) << err_msg;
    cal->calid = 100;
    cal->ndays = 10;
    for (int i = 1; i <= 10; ++i) cal->caldt[i] = 20200100 + i;
    ASSERT_EQ(kevr_cal_save(k, 100, cal), 0) << err_msg;
    kevr_obj_free_cal(&cal, 0);
    ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  }

  void make_database() {
    ASSERT_EQ(kevr_ind_newset(db.c_str(), 400, IND_ALL_MODULES), 1) << err_msg;
    ASSERT_EQ(kevr_ind_newset(db.c_str(), 420, IND_HEAD), 0) << err_msg;
    store_calendar();
  }

  // Fills the structure with series `indno`: a header, one rebalancing and one
  // list record, and data in periods 2..4 of every second series.
  static void fill(KEVR_IND_STRUCT* s, int indno) {
    s->indhdr_rec->indno = indno;
    std::snprintf(s->indhdr_rec->htext1, 80, "Index %d", indno);
    s->indhdr_rec->hgrp6[0] = 77;
    s->rebal_arr[1]->num = 1;
    s->rebal[1][0] = KEVR_IND_REBAL{20200102, 20200104, 1, 2, 3, 4, 5, 6, 1.5, 2.5, 3.5, double(indno)};
    s->list_arr[0]->num = 1;
    s->list[0][0] = KEVR_IND_LIST{indno + 1, 20200101, 20200110, 9, 0.25};
    for (KEVR_TIMESERIES** tab : {s->usdcnt_ts, s->totcnt_ts, s->usdval_ts, s->totval_ts, s->tret_ts, s->aret_ts,
                                  s->iret_ts, s->tind_ts, s->aind_ts, s->iind_ts}) {
      tab[1]->beg = 2;
      tab[1]->end = 4;
    }
    for (int p = 2; p <= 4; ++p) {
      s->usdcnt[1][p] = indno + p;
      s->totval[1][p] = indno * 0.5 + p;
      s->iind[1][p] = float(p) * 1.25f;
    }
  }
};

TEST_F(IndRoundTripTest, SeriesWrittenThroughTheWriteSideReadBackAfterReopening) {
  make_database();
  int k = kevr_ind_open(db.c_str(), 400, &ind, IND_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(ind.loaded, IND_ALL_MODULES);
  EXPECT_EQ(ind.ts_num, 2);
  EXPECT_EQ(ind.rebal_num, 2);
  EXPECT_EQ(ind.list_num, 1);
  EXPECT_EQ(ind.setcode, 400);
  EXPECT_EQ(ind.indno, -2);
  for (int key : {1000080, 1000010}) {
    kevr_ind_null(&ind);
    fill(&ind, key);
    ASSERT_EQ(kevr_ind_insert(k, 400, key, &ind, IND_ALL_MODULES), 0) << err_msg;
  }
  EXPECT_EQ(kevr_ind_insert(k, 400, 1000010, &ind, IND_ALL_MODULES), 2);  // already a member
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;
  EXPECT_EQ(config[k], nullptr);  // the root closed with its last module

  k = kevr_ind_open(db.c_str(), 400, &ind, IND_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 1000080;
  ASSERT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(ind.indno, 1000080);
  EXPECT_EQ(ind.indhdr_rec->indno, 1000080);
  EXPECT_STREQ(ind.indhdr_rec->htext1, "Index 1000080");
  EXPECT_EQ(ind.indhdr_rec->hgrp6[0], 77);
  ASSERT_EQ(ind.rebal_arr[1]->num, 1);
  EXPECT_EQ(ind.rebal_arr[0]->num, 0);
  EXPECT_EQ(ind.rebal[1][0].renddt, 20200104);
  EXPECT_EQ(ind.rebal[1][0].rfld8, 6);
  EXPECT_EQ(ind.rebal[1][0].rval4, 1000080.0);
  ASSERT_EQ(ind.list_arr[0]->num, 1);
  EXPECT_EQ(ind.list[0][0].lkey, 1000081);
  EXPECT_EQ(ind.list[0][0].lvalue, 0.25);
  EXPECT_EQ(ind.usdcnt_ts[1]->beg, 2);
  EXPECT_EQ(ind.usdcnt_ts[1]->end, 4);
  EXPECT_EQ(ind.usdcnt[1][3], 1000083);
  EXPECT_EQ(ind.totval[1][4], 1000080 * 0.5 + 4);
  EXPECT_EQ(ind.iind[1][2], 2.5f);
  EXPECT_EQ(ind.iind_ts[0]->beg, 0);  // the series left empty stays empty

  // Positions: first, next, next at the end.
  key = -1;
  ASSERT_EQ(kevr_ind_read(k, 400, &key, KEVR_KEY_FIRST, &ind, IND_HEAD), 0) << err_msg;
  EXPECT_EQ(key, 1000010);
  EXPECT_EQ(ind.indhdr_rec->indno, 1000010);
  ASSERT_EQ(kevr_ind_read(k, 400, &key, KEVR_KEY_NEXT, &ind, IND_HEAD), 0);
  EXPECT_EQ(key, 1000080);
  EXPECT_EQ(kevr_ind_read(k, 400, &key, KEVR_KEY_NEXT, &ind, IND_HEAD), -4);
  EXPECT_EQ(key, 1000080);

  // A key that no index holds.
  err_msg[0] = 0;
  key = 5;
  EXPECT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, IND_HEAD), -2);
  EXPECT_TRUE(reported_at(3983));
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;
}

TEST_F(IndRoundTripTest, ReadsTellKeysOfAnotherSetAndEmptySets) {
  make_database();
  int k = kevr_ind_open(db.c_str(), 420, &ind, IND_HEAD, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  ind.indhdr_rec->indno = 7;
  ASSERT_EQ(kevr_ind_insert(k, 420, 7, &ind, IND_HEAD), 0) << err_msg;
  ASSERT_EQ(kevr_ind_close(k, 420, &ind), 0) << err_msg;

  KEVR_IND_STRUCT other{};
  k = kevr_ind_open(db.c_str(), 400, &other, IND_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 7;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_read(k, 400, &key, 0, &other, IND_HEAD), -3);
  EXPECT_TRUE(reported_at(3984));
  key = 123;
  EXPECT_EQ(kevr_ind_read(k, 400, &key, KEVR_KEY_FIRST, &other, IND_HEAD), -4);  // set 400 is empty
  EXPECT_EQ(key, 123);
  // A read asking for a module the set was not opened for fails before looking.
  EXPECT_EQ(kevr_ind_close(k, 400, &other), 0) << err_msg;
  // Closing again: information only.
  err_msg[0] = 0;
  k = kevr_ind_open(db.c_str(), 400, &other, IND_HEAD, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(kevr_ind_read(k, 400, &key, 0, &other, IND_HEAD | IND_LISTS), -1);
  EXPECT_TRUE(reported_at(3981));
  ASSERT_EQ(kevr_ind_close(k, 400, &other), 0);
  kevr_ind_free_ind(&other, 0);
}

TEST_F(IndRoundTripTest, OpeningAStockSetOrUnknownSetFailsAndClosesTheRootItOpened) {
  make_database();
  ASSERT_EQ(kevr_ind_newset(db.c_str(), 440, IND_USDCNTS | IND_TRETURNS), 0) << err_msg;
  // Series counts of 2 and 3 in one call: the later module in member order fails.
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_open(db.c_str(), 440, &ind, IND_USDCNTS | IND_TRETURNS, "R", 0), -1);
  EXPECT_TRUE(reported_at(3828)) << err_msg;
  EXPECT_TRUE(reported_at(3973));
  EXPECT_EQ(ind.loaded, IND_USDCNTS);  // the first module stays bound
  EXPECT_EQ(ind.ts_num, 2);
  kevr_obj_free(ind.trets);  // the failing module's list is the caller's to free
  ind.trets = nullptr;
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr) << i;

  err_msg[0] = 0;
  KEVR_IND_STRUCT other{};
  EXPECT_EQ(kevr_ind_open(db.c_str(), 999, &other, IND_HEAD, "R", 0), -1);
  EXPECT_TRUE(reported_at(3970));
  EXPECT_EQ(kevr_ind_open(db.c_str(), 400, &other, 0x2000, "R", 0), -1);
  EXPECT_TRUE(reported_at(3972));
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr) << i;
}

TEST_F(IndRoundTripTest, UpdateFollowsTheActionTableAndDeleteRemovesTheSeries) {
  make_database();
  int k = kevr_ind_open(db.c_str(), 400, &ind, IND_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  fill(&ind, 50);
  ASSERT_EQ(kevr_ind_insert(k, 400, 50, &ind, IND_ALL_MODULES), 0) << err_msg;
  // Rewrite: the lists go empty (deleted), the header changes (updated).
  ind.indhdr_rec->hfld1 = 99;
  ind.list_arr[0]->num = 0;
  ASSERT_EQ(kevr_ind_update(k, 400, 50, &ind, IND_HEAD | IND_LISTS), 0) << err_msg;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_update(k, 400, 51, &ind, IND_HEAD), -2);
  EXPECT_TRUE(reported_at(3997));
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;

  k = kevr_ind_open(db.c_str(), 400, &ind, IND_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0);
  int key = 50;
  ASSERT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(ind.indhdr_rec->hfld1, 99);
  EXPECT_EQ(ind.list_arr[0]->num, 0);
  EXPECT_EQ(ind.rebal_arr[1]->num, 1);
  ASSERT_EQ(kevr_ind_delete(k, 400, 50), 0) << err_msg;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_delete(k, 400, 50), -1);
  EXPECT_TRUE(reported_at(3883));
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;
}

TEST_F(IndRoundTripTest, SetMaintenance) {
  make_database();
  EXPECT_EQ(kevr_ind_newset(db.c_str(), 400, IND_HEAD), 2);
  EXPECT_TRUE(reported_at(3942));
  EXPECT_EQ(kevr_ind_add_toset(db.c_str(), 420, 0), 0);
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_add_toset(db.c_str(), 420, IND_HEAD), -1);  // already a member
  EXPECT_TRUE(reported_at(4011));
  EXPECT_EQ(kevr_ind_del_fromset(db.c_str(), 420, IND_HEAD), 0) << err_msg;

  // The last member gone, set 420 is deleted; its slot is reused.
  int k = kevr_openroot(db.c_str(), "R");
  ASSERT_GE(k, 0);
  EXPECT_EQ(kevr_set_search(k, 420), -2);
  ASSERT_EQ(kevr_closeroot(k), 0);
  ASSERT_EQ(kevr_ind_newset(db.c_str(), 440, IND_USDCNTS), 0) << err_msg;
  k = kevr_openroot(db.c_str(), "R");
  EXPECT_EQ(kevr_set_search(k, 440), 1);
  ASSERT_EQ(kevr_closeroot(k), 0);

  // Deleting set 400 removes its module files (blanks of the type name
  // became underscores).
  ASSERT_TRUE(std::filesystem::exists(db + "IND_HEAD_mod_4000.bin"));
  ASSERT_EQ(kevr_ind_delset(db.c_str(), 400), 0) << err_msg;
  EXPECT_FALSE(std::filesystem::exists(db + "IND_HEAD_mod_4000.bin"));
  EXPECT_TRUE(std::filesystem::exists(db + "IND_COUNTS_mod_4403.bin"));
  k = kevr_openroot(db.c_str(), "R");
  EXPECT_EQ(kevr_set_search(k, 400), -2);
  ASSERT_EQ(kevr_closeroot(k), 0);
}

// A module whose data file cannot be made (a directory holds its name) fails
// the creation; the module stays the set code's, which releases it.
TEST_F(IndRoundTripTest, NewsetWhoseModuleFileCannotBeMadeFails) {
  std::filesystem::create_directory(db + "IND_HEAD_mod_4000.bin");
  EXPECT_EQ(kevr_ind_newset(db.c_str(), 400, IND_ALL_MODULES), -1);
  EXPECT_TRUE(reported_at(645)) << err_msg;
}

TEST_F(IndRoundTripTest, BindingRefusesAClosedSetAndAnotherSetCode) {
  make_database();
  const int k = kevr_openroot(db.c_str(), "R");
  ASSERT_GE(k, 0);
  // Both sets are closed: information, nothing bound.
  ind.setcode = 0;
  ind.indno = 5;
  EXPECT_EQ(kevr_ind_alloc(k, 400, &ind, IND_ALL_MODULES), 0);
  EXPECT_TRUE(reported_at(3788));
  EXPECT_EQ(ind.loaded, 0);
  EXPECT_EQ(ind.indno, 5);
  ASSERT_EQ(kevr_closeroot(k), 0);

  ASSERT_GE(kevr_ind_open(db.c_str(), 400, &ind, IND_HEAD | IND_TLEVELS, "R", 0), 0) << err_msg;
  KEVR_IND_STRUCT other{};
  err_msg[0] = 0;
  const int k2 = kevr_ind_open_noinit(db.c_str(), 420, &other, IND_HEAD, "R", 0);
  ASSERT_GE(k2, 0) << err_msg;
  // A structure bound to set code 400 is refused by set 420 until it is freed.
  EXPECT_EQ(kevr_ind_alloc(k2, 420, &ind, IND_HEAD), -1);
  EXPECT_TRUE(reported_at(3789));
  EXPECT_EQ(kevr_ind_free(k2, 420, &ind), -1);
  EXPECT_TRUE(reported_at(3895));
  EXPECT_EQ(ind.loaded, IND_HEAD | IND_TLEVELS);
  ASSERT_EQ(kevr_ind_free(k2, 400, &ind), 0) << err_msg;
  EXPECT_EQ(ind.loaded, 0);
  EXPECT_EQ(ind.setcode, 0);
  EXPECT_EQ(ind.indno, -2);
  EXPECT_EQ(ind.ts_num, 0);
  EXPECT_EQ(kevr_ind_alloc(k2, 420, &ind, IND_HEAD), 0) << err_msg;
  EXPECT_EQ(ind.setcode, 420);
  ASSERT_EQ(kevr_ind_close(k2, 420, &ind), 0) << err_msg;
  kevr_ind_free_ind(&other, 0);
  ASSERT_EQ(kevr_ind_close(k2, 400, nullptr), 0) << err_msg;
}

TEST_F(IndRoundTripTest, CopyStopsAtTheFirstModuleEitherStructureLacks) {
  make_database();
  int k = kevr_ind_open(db.c_str(), 400, &ind, IND_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  fill(&ind, 31);
  ASSERT_EQ(kevr_ind_insert(k, 400, 31, &ind, IND_ALL_MODULES), 0) << err_msg;
  KEVR_IND_STRUCT dst{};
  ASSERT_EQ(kevr_ind_open_noinit(db.c_str(), 400, &dst, IND_HEAD | IND_LISTS | IND_ILEVELS, "RW", 0), k);
  EXPECT_EQ(dst.loaded, IND_HEAD | IND_LISTS | IND_ILEVELS);

  ASSERT_EQ(kevr_ind_copy(&dst, &ind, IND_HEAD | IND_LISTS | IND_ILEVELS), 0) << err_msg;
  EXPECT_EQ(dst.indno, ind.indno);
  EXPECT_EQ(dst.indhdr_rec->indno, 31);
  EXPECT_STREQ(dst.indhdr_rec->htext1, "Index 31");
  EXPECT_EQ(dst.list[0][0].lkey, 32);
  EXPECT_EQ(dst.iind[1][3], 3.75f);
  EXPECT_EQ(dst.iind_ts[1]->end, 4);

  // IND_REBALS is missing in dst: the header before it is copied, the lists after it are not.
  dst.indhdr_rec->indno = 0;
  dst.list_arr[0]->num = 0;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_copy(&dst, &ind, IND_HEAD | IND_REBALS | IND_LISTS), -1);
  EXPECT_TRUE(reported_at(8084));
  EXPECT_EQ(dst.indhdr_rec->indno, 31);
  EXPECT_EQ(dst.list_arr[0]->num, 0);
  ASSERT_EQ(kevr_ind_free(k, 400, &dst), 0) << err_msg;
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;
}

TEST_F(IndRoundTripTest, SetsPastTheEighthAndStockSetsAreRefused) {
  make_database();
  // Sets without members (type 420 has no level module), so no module files clash.
  for (int id = 401; id <= 406; ++id) ASSERT_EQ(kevr_ind_newset(db.c_str(), id, IND_TLEVELS), 0) << id << err_msg;
  // Index 8 would have no membership bit in the key index.
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_newset(db.c_str(), 407, IND_TLEVELS), -1);
  EXPECT_TRUE(reported_at(3943));
  int k = kevr_openroot(db.c_str(), "R");
  ASSERT_GE(k, 0);
  EXPECT_EQ(config[k]->setdesc.tabcount, 8);
  EXPECT_EQ(kevr_set_search(k, 407), -2);
  ASSERT_EQ(kevr_closeroot(k), 0);

  // After a deletion the freed slot takes the set.
  ASSERT_EQ(kevr_ind_delset(db.c_str(), 403), 0) << err_msg;
  ASSERT_EQ(kevr_ind_newset(db.c_str(), 407, IND_TLEVELS), 0) << err_msg;
  k = kevr_openroot(db.c_str(), "R");
  EXPECT_EQ(kevr_set_search(k, 407), 4);
  ASSERT_EQ(kevr_closeroot(k), 0);
}

TEST_F(IndRoundTripTest, OpeningAStockSetFailsAndLeavesAnOpenRootAlone) {
  make_database();
  ASSERT_EQ(kevr_stk_newset(db.c_str(), 10, 1), 0) << err_msg;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_open(db.c_str(), 10, &ind, IND_HEAD, "R", 0), -1);
  EXPECT_TRUE(reported_at(3971));
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr) << i;

  // The root open already (another holder): the failure leaves it open.
  const int k = kevr_openroot(db.c_str(), "R");
  ASSERT_GE(k, 0);
  EXPECT_EQ(kevr_ind_open(db.c_str(), 10, &ind, IND_HEAD, "R", 0), -1);
  EXPECT_NE(config[k], nullptr);
  ASSERT_EQ(kevr_closeroot(k), 0);
}

TEST_F(IndRoundTripTest, AddingAndRemovingModulesPrintWhatChanged) {
  make_database();
  ASSERT_EQ(kevr_ind_newset(db.c_str(), 440, IND_USDCNTS), 0) << err_msg;
  testing::internal::CaptureStdout();
  ASSERT_EQ(kevr_ind_add_toset(db.c_str(), 440, IND_TRETURNS), 0) << err_msg;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Module: 'IND FLOATS3' modid: 4407  Added to Set: 'Uneven Index Set' setid: 440 \n"
            " set_wanted = 136\n");
  EXPECT_TRUE(std::filesystem::exists(db + "IND_FLOATS3_mod_4407.bin"));
  // A mask that selects no member row of the set type adds nothing.
  testing::internal::CaptureStdout();
  ASSERT_EQ(kevr_ind_add_toset(db.c_str(), 420, IND_REBALS), 0) << err_msg;
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " set_wanted = 1\n");

  testing::internal::CaptureStdout();
  ASSERT_EQ(kevr_ind_del_fromset(db.c_str(), 400, IND_LISTS | IND_ILEVELS), 0) << err_msg;
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Module: 'IND LIST' modid: 4002 Deleted from Set: 'Index Set' setid: 400"), std::string::npos)
      << out;
  EXPECT_FALSE(std::filesystem::exists(db + "IND_LIST_mod_4002.bin"));

  testing::internal::CaptureStdout();
  ASSERT_EQ(kevr_ind_del_fromset(db.c_str(), 400, IND_LISTS), 0) << err_msg;
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "No Modules Deleted from Set: 'Index Set' setid: 400 \n");

  // The set keeps its other modules and opens without the removed ones.
  const int k = kevr_ind_open(db.c_str(), 400, &ind, IND_HEAD | IND_TLEVELS, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  err_msg[0] = 0;
  KEVR_IND_STRUCT other{};
  EXPECT_EQ(kevr_ind_open(db.c_str(), 400, &other, IND_LISTS, "R", 0), -1);
  EXPECT_TRUE(reported_at(3972));
  EXPECT_NE(config[k], nullptr);  // opened before: left open
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;
}

// Member module numbers come from the configuration file: one that names no
// module of the root is reported or passed over, never followed.
TEST_F(IndRoundTripTest, MembersNamingNoModuleAreNotFollowed) {
  make_database();
  const int k = kevr_openroot(db.c_str(), "RW");  // held open: the routines share it
  ASSERT_GE(k, 0) << err_msg;
  const int si = kevr_set_search(k, 420);
  ASSERT_GE(si, 0);
  KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[si];
  ASSERT_EQ(s->moddesc.tabcount, 1);
  auto* member = static_cast<KEVR_SETMOD**>(s->moddesc.tab)[0];
  for (int bad : {config[k]->moddesc.tabcount, 100000, -1}) {
    SCOPED_TRACE(bad);
    member->modnum = bad;
    err_msg[0] = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(kevr_ind_add_toset(db.c_str(), 420, IND_HEAD), -1);  // already a member
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(reported_at(4011)) << err_msg;
  }
  member->modnum = config[k]->moddesc.tabcount + 5;
  testing::internal::CaptureStdout();
  EXPECT_EQ(kevr_ind_delset(db.c_str(), 420), 0) << err_msg;  // saves and closes the root
  testing::internal::GetCapturedStdout();
  const int again = kevr_openroot(db.c_str(), "R");
  ASSERT_GE(again, 0) << err_msg;
  EXPECT_EQ(kevr_set_search(again, 420), -2);  // deleted all the same
  EXPECT_GE(kevr_set_search(again, 400), 0);
  ASSERT_EQ(kevr_closeroot(again), 0) << err_msg;
}

// Writes series 10, 20, 30 (all modules) into set 400 and reopens it "RW".
// Series 30 holds its data in periods 6..8 (20200106..20200108), the others
// in periods 2..4.
class IndSeriesTest : public IndRoundTripTest {
 protected:
  int k = -1;
  void SetUp() override {
    IndRoundTripTest::SetUp();
    make_database();
    k = kevr_ind_open(db.c_str(), 400, &ind, IND_ALL_MODULES, "RW", 0);
    ASSERT_GE(k, 0) << err_msg;
    for (int key : {10, 20, 30}) insert(key, key == 30 ? 6 : 2);
    err_msg[0] = 0;
  }
  // Inserts series `key` with its data in periods first..first + 2.
  void insert(int key, int first) {
    kevr_ind_null(&ind);
    fill(&ind, key);
    for (KEVR_TIMESERIES** tab : {ind.usdcnt_ts, ind.totcnt_ts, ind.usdval_ts, ind.totval_ts, ind.tret_ts,
                                  ind.aret_ts, ind.iret_ts, ind.tind_ts, ind.aind_ts, ind.iind_ts}) {
      tab[1]->beg = first;
      tab[1]->end = first + 2;
    }
    ASSERT_EQ(kevr_ind_insert(k, 400, key, &ind, IND_ALL_MODULES), 0) << err_msg;
  }
  void TearDown() override {
    if (k >= 0 && config[k] != nullptr) kevr_ind_close(k, 400, &ind);
    IndRoundTripTest::TearDown();
  }
};

TEST_F(IndSeriesTest, ReadingTheSameSeriesKeepsTheDataAnotherEmptiesItFirst) {
  int key = 20;
  ASSERT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
  ind.indhdr_rec->hgrp1[0] = 5;  // only in memory
  ASSERT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, 0), 0);
  EXPECT_EQ(ind.indhdr_rec->hgrp1[0], 5);
  EXPECT_EQ(ind.rebal_arr[1]->num, 1);
  key = 30;
  ASSERT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, 0), 0);  // looks up only
  EXPECT_EQ(ind.indno, 30);
  EXPECT_EQ(ind.indhdr_rec->hgrp1[0], 0);
  EXPECT_EQ(ind.indhdr_rec->indno, 0);
  EXPECT_EQ(ind.rebal_arr[1]->num, 0);
  EXPECT_EQ(ind.iind_ts[1]->beg, 0);
  // The position follows the lookup.
  ASSERT_EQ(kevr_ind_read(k, 400, &key, KEVR_KEY_PREV, &ind, IND_HEAD), 0);
  EXPECT_EQ(key, 20);
  ASSERT_EQ(kevr_ind_read(k, 400, &key, KEVR_KEY_LAST, &ind, IND_HEAD), 0);
  EXPECT_EQ(key, 30);
}

TEST_F(IndSeriesTest, ReadSubsetReadsOnInTheKeyFlagsDirection) {
  // The range holds only the data of series 30.
  KEVR_IND_SUBSET_PARAMS params{20200106, 20200110};
  int key = 10;
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, 0, &ind, IND_ALL_MODULES, &params), -2);
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_SAME, &ind, IND_ALL_MODULES, &params), -2);
  ASSERT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_FIRST, &ind, IND_ALL_MODULES, &params), 0) << err_msg;
  EXPECT_EQ(key, 30);
  EXPECT_EQ(ind.usdcnt_ts[1]->beg, 6);
  EXPECT_EQ(ind.usdcnt_ts[1]->end, 8);
  // Backwards from the last: a range that no series reaches fails them all,
  // and the set ends.
  params = {20200109, 20200110};
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_LAST, &ind, IND_ALL_MODULES, &params), -4);
  // Without parameters nothing is tested; with the header alone no series
  // holds data in the range.
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_FIRST, &ind, IND_HEAD, nullptr), 0);
  EXPECT_EQ(key, 10);
  params = {20200101, 20200110};
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_FIRST, &ind, IND_HEAD, &params), -4);
  // A failing test is an error, first read or later: a range that is no
  // range fails on the first series; series 15, whose data reach past the
  // calendar's ten periods, fails the cut after series 10 failed the range.
  params = {18991231, 20200110};
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_FIRST, &ind, IND_ALL_MODULES, &params), -1);
  EXPECT_TRUE(reported_at(8055));
  insert(15, 9);
  err_msg[0] = 0;
  params = {20200106, 20200110};
  EXPECT_EQ(kevr_ind_read_subset(k, 400, &key, KEVR_KEY_FIRST, &ind, IND_ALL_MODULES, &params), -1);
  EXPECT_TRUE(reported_at(8057)) << err_msg;
  EXPECT_EQ(key, 15);
}

TEST_F(IndSeriesTest, InsertWithoutDataMakesTheKeyAMember) {
  ASSERT_EQ(kevr_ind_insert(k, 400, 77, &ind, 0), 0) << err_msg;
  int addr = 0;
  EXPECT_EQ(kevr_index_find(k, KEVR_SET_SELECTOR + 0, 77, &addr), 77);
  EXPECT_EQ(addr, -1);
  for (int m = 0; m < config[k]->moddesc.tabcount; ++m) EXPECT_NE(kevr_index_find(k, m, 77, nullptr), 77) << m;
  int key = 77;
  EXPECT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, 0), 0);
  EXPECT_EQ(kevr_ind_insert(k, 400, 77, &ind, IND_HEAD), 2);
}

TEST_F(IndSeriesTest, UpdateAddsTheRecordOfAModuleThatLacksTheKey) {
  // Series 40 gets a header only, then its lists through an update.
  kevr_ind_null(&ind);
  ind.indhdr_rec->indno = 40;
  ASSERT_EQ(kevr_ind_insert(k, 400, 40, &ind, IND_ALL_MODULES), 0) << err_msg;
  int lists_mod = -1;
  KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
  for (int j = 0; j < s->moddesc.tabcount; ++j)
    if (static_cast<KEVR_SETMOD**>(s->moddesc.tab)[j]->modbit == IND_LISTS)
      lists_mod = static_cast<KEVR_SETMOD**>(s->moddesc.tab)[j]->modnum;
  ASSERT_GE(lists_mod, 0);
  EXPECT_EQ(kevr_index_find(k, lists_mod, 40, nullptr), -3);
  ind.list_arr[0]->num = 1;
  ind.list[0][0] = KEVR_IND_LIST{4, 20200101, 20200102, 0, 1.0};
  ASSERT_EQ(kevr_ind_update(k, 400, 40, &ind, IND_LISTS), 0) << err_msg;
  EXPECT_EQ(kevr_index_find(k, lists_mod, 40, nullptr), 40);
  kevr_ind_null(&ind);
  int key = 40;
  ASSERT_EQ(kevr_ind_read(k, 400, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
  ASSERT_EQ(ind.list_arr[0]->num, 1);
  EXPECT_EQ(ind.list[0][0].lkey, 4);
}

TEST_F(IndSeriesTest, WritesRefuseModulesTheSetDidNotOpenAndOtherModes) {
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;
  k = kevr_ind_open(db.c_str(), 400, &ind, IND_HEAD, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(kevr_ind_insert(k, 400, 90, &ind, IND_HEAD | IND_LISTS), -1);
  EXPECT_TRUE(reported_at(3920));
  EXPECT_EQ(kevr_ind_update(k, 400, 10, &ind, IND_HEAD | IND_LISTS), -1);
  EXPECT_TRUE(reported_at(3995));
  EXPECT_EQ(kevr_index_find(k, KEVR_SET_SELECTOR, 90, nullptr), -2);  // nothing written
  EXPECT_EQ(kevr_ind_insert(k, 400, 90, nullptr, IND_HEAD), -1);
  EXPECT_TRUE(reported_at(3913));
  EXPECT_EQ(kevr_ind_insert(51, 400, 90, &ind, IND_HEAD), -1);
  EXPECT_TRUE(reported_at(3912));
  KEVR_MODULE* mod = nullptr;
  EXPECT_EQ(kevr_ind_modload(k, conf_init.nummodtypes, 1, &mod), -1);
  EXPECT_TRUE(reported_at(3929));
  EXPECT_EQ(mod, nullptr);
  ASSERT_EQ(kevr_ind_close(k, 400, &ind), 0) << err_msg;

  // The index write side does not take a root opened "WX".
  const int kx = kevr_openroot(db.c_str(), "WX");
  ASSERT_GE(kx, 0) << err_msg;
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_insert(kx, 400, 90, &ind, 0), -1);
  EXPECT_TRUE(reported_at(3914));
  EXPECT_EQ(kevr_ind_delete(kx, 400, 10), -1);
  EXPECT_TRUE(reported_at(3878));
  ASSERT_EQ(kevr_closeroot(kx), 0);
  k = -1;
}

TEST_F(IndSeriesTest, ClosingAClosedSetIsInformationAndOpenSetsKeepTheirModules) {
  KEVR_IND_STRUCT other{};
  ASSERT_EQ(kevr_ind_open_noinit(db.c_str(), 420, &other, IND_HEAD, "R", 0), k) << err_msg;
  ASSERT_EQ(kevr_ind_close(k, 420, &other), 0) << err_msg;
  EXPECT_NE(config[k], nullptr);  // set 400 still has open modules
  err_msg[0] = 0;
  EXPECT_EQ(kevr_ind_close(k, 420, &other), 0);
  EXPECT_TRUE(reported_at(3870));
  // Removing modules from the open set 400 fails and leaves the root to its holders.
  EXPECT_EQ(kevr_ind_del_fromset(db.c_str(), 400, IND_LISTS), -1);
  EXPECT_TRUE(reported_at(772));
  EXPECT_NE(config[k], nullptr);
  EXPECT_EQ(kevr_ind_delset(db.c_str(), 400), -1);
  EXPECT_TRUE(reported_at(3887));
  EXPECT_NE(config[k], nullptr);
  EXPECT_EQ(kevr_ind_del_fromset(db.c_str(), 400, 0), 0);
  kevr_ind_free_ind(&other, 0);
}

}  // namespace
