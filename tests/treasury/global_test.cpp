// The treasury global file: its layout, loading it into a structure's global
// record at open, saving, and limiting the global series to each issue read.
#include "trs_fixture.h"

namespace {

using kevr_testing::be32_at;
using kevr_testing::Bytes;
using kevr_testing::read_bytes;
using kevr_testing::write_bytes;
using trstest::kDaily;
using trstest::kListOnly;
using trstest::kMonthly;
using trstest::kSetid;
using trstest::new_series;
using trstest::TrsTest;

class TrsGlobalTest : public TrsTest {
 protected:
  KEVR_TRS_GLOBAL g{};
  void TearDown() override {
    release(&g);
    TrsTest::TearDown();
  }
  static void release(KEVR_TRS_GLOBAL* r) {
    auto drop = [](KEVR_TIMESERIES**& ts, auto& data, int& n) {
      for (int i = 0; ts != nullptr && i < n; ++i) kevr_obj_free_ts(&ts[i], 0);
      std::free(ts);
      std::free(data);
      ts = nullptr;
      data = nullptr;
      n = 0;
    };
    drop(r->double_ts, r->doubleitem, r->ndouble);
    drop(r->int_ts, r->intitem, r->nint);
    drop(r->textitem_ts, r->textitem, r->ntext);
    drop(r->dc_ts, r->dcitem, r->ndc);
  }
  template <class T>
  static void add(KEVR_TIMESERIES**& ts, T**& data, int& n, KEVR_TIMESERIES* s) {
    ts = static_cast<KEVR_TIMESERIES**>(std::realloc(ts, sizeof(void*) * size_t(n + 1)));
    data = static_cast<T**>(std::realloc(data, sizeof(void*) * size_t(n + 1)));
    ts[n] = s;
    data[n] = static_cast<T*>(s->arr);
    ++n;
  }

  // The global record of the tests, on the calendars of root k: daily
  // doubles on 100, a monthly double on 101, integers on the calendar whose
  // list array alone is loaded, a text item and a data code on 100.
  void build_record(int k) {
    KEVR_CAL* daily = kevr_cal_load(k, kDaily, KEVR_CAL_ARR_DATE);
    KEVR_CAL* monthly = kevr_cal_load(k, kMonthly, KEVR_CAL_ARR_DATE);
    KEVR_CAL* lists = kevr_cal_load(k, kListOnly, KEVR_CAL_ARR_LIST);
    ASSERT_TRUE(daily && monthly && lists) << err_msg;
    for (int i = 0; i < 2; ++i) {
      KEVR_TIMESERIES* s = new_series(KEVR_ELEM_DOUBLE, 8, 32, daily, KEVR_CAL_ARR_DATE);
      ASSERT_NE(s, nullptr) << err_msg;
      for (int p = 1; p <= 20; ++p) static_cast<double*>(s->arr)[p] = 100 * i + p;
      s->beg = 1;
      s->end = 20;
      add(g.double_ts, g.doubleitem, g.ndouble, s);
    }
    KEVR_TIMESERIES* m = new_series(KEVR_ELEM_DOUBLE, 8, 16, monthly, KEVR_CAL_ARR_DATE);
    ASSERT_NE(m, nullptr) << err_msg;
    for (int p = 1; p <= 12; ++p) static_cast<double*>(m->arr)[p] = 0.5 * p;
    m->beg = 1;
    m->end = 12;
    add(g.double_ts, g.doubleitem, g.ndouble, m);
    KEVR_TIMESERIES* n = new_series(KEVR_ELEM_INT, 4, 32, lists, KEVR_CAL_ARR_LIST);
    ASSERT_NE(n, nullptr) << err_msg;
    for (int p = 1; p <= 20; ++p) static_cast<int32_t*>(n->arr)[p] = -p;
    n->beg = 2;
    n->end = 17;
    add(g.int_ts, g.intitem, g.nint, n);
    KEVR_TIMESERIES* t = new_series(KEVR_TRS_ELEM_TEXT, 16, 32, daily, KEVR_CAL_ARR_DATE);
    ASSERT_NE(t, nullptr) << err_msg;
    std::snprintf(static_cast<KEVR_TRS_TEXTITEM*>(t->arr)[7].text, 16, "seventh");
    t->beg = t->end = 7;
    add(g.textitem_ts, g.textitem, g.ntext, t);
    KEVR_TIMESERIES* c = new_series(KEVR_ELEM_CHAR, 1, 32, daily, KEVR_CAL_ARR_DATE);
    ASSERT_NE(c, nullptr) << err_msg;
    static_cast<char*>(c->arr)[9] = 'Q';
    c->beg = 9;
    c->end = 10;
    add(g.dc_ts, g.dcitem, g.ndc, c);
  }

  // The database with issues 5001 and 5002 and the global file of the tests.
  void make_with_global() {
    ASSERT_NO_FATAL_FAILURE(make_database());
    ASSERT_NO_FATAL_FAILURE(write_issues({5001, 5002}));
    const int k = kevr_openroot(db.c_str(), "RW");
    ASSERT_GE(k, 0) << err_msg;
    ASSERT_NO_FATAL_FAILURE(build_record(k));
    ASSERT_EQ(kevr_trs_save_global(config[k]->rootdir, &g, config[k]->mode), 0) << err_msg;
    release(&g);  // its series point at the calendars of this root
    ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  }
};

TEST_F(TrsGlobalTest, TheFileHoldsTheCountsAndSeriesOfTheFourGroupsInOrder) {
  ASSERT_NO_FATAL_FAILURE(make_with_global());
  const Bytes b = read_bytes(db + KEVR_TRS_GLOBAL_FILE);
  size_t at = 0;
  auto series_end = [&](size_t from) {
    const int beg = be32_at(b, from + 20), end = be32_at(b, from + 24), size = be32_at(b, from + 12);
    return from + 36 + size_t(end >= beg ? end - beg + 1 : 0) * size_t(size);
  };
  EXPECT_EQ(be32_at(b, at), 3);  // doubles
  at += 4;
  EXPECT_EQ(be32_at(b, at), KEVR_OBJ_TS);
  EXPECT_EQ(be32_at(b, at + 4), KEVR_ELEM_DOUBLE);
  EXPECT_EQ(be32_at(b, at + 32), kDaily);
  for (int i = 0; i < 3; ++i) at = series_end(at);
  EXPECT_EQ(be32_at(b, at), 1);  // integers
  at += 4;
  EXPECT_EQ(be32_at(b, at + 32), kListOnly);
  at = series_end(at);
  EXPECT_EQ(be32_at(b, at), 1);  // text items
  at += 4;
  EXPECT_EQ(be32_at(b, at + 4), 555);
  at = series_end(at);
  EXPECT_EQ(be32_at(b, at), 1);  // data codes
  at = series_end(at + 4);
  EXPECT_EQ(at, b.size());
  // The temporary file the save wrote first is gone.
  for (const std::string& name : kevr_testing::list_dir(db))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(TrsGlobalTest, SavedRecordsLoadBackWithTheirCalendarsAndElements) {
  ASSERT_NO_FATAL_FAILURE(make_with_global());
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  const KEVR_TRS_GLOBAL& r = *trs.global;
  EXPECT_EQ(r.loaded, 1);
  ASSERT_EQ(r.ndouble, 3);
  ASSERT_EQ(r.nint, 1);
  ASSERT_EQ(r.ntext, 1);
  ASSERT_EQ(r.ndc, 1);
  EXPECT_EQ(r.double_ts[2]->cal->calid, kMonthly);
  EXPECT_EQ(r.double_ts[1]->maxarr, 32);
  EXPECT_EQ(r.doubleitem[1][20], 120.0);
  EXPECT_EQ(r.doubleitem[2][12], 6.0);
  EXPECT_EQ(r.intitem[0][17], -17);
  EXPECT_EQ(r.int_ts[0]->cal->calid, kListOnly);
  EXPECT_STREQ(r.textitem[0][7].text, "seventh");
  EXPECT_EQ(r.dcitem[0][9], 'Q');
  EXPECT_EQ(r.dc_ts[0]->end, 10);
  // The global series are data items of module 6002.
  int index = -1;
  EXPECT_EQ(kevr_trs_data_itm_lookup("TGMONTH", kSetid, &trs, &index), 0);
  EXPECT_EQ(trs.ca_ref->kevr_data_itm[index].objptr, r.double_ts[1]);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsGlobalTest, ReadsLimitTheGlobalSeriesToTheIssuesDates) {
  ASSERT_NO_FATAL_FAILURE(make_with_global());
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  KEVR_TRS_GLOBAL& r = *trs.global;
  int key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  // Daily 20200106 .. 20200108 are periods 3 .. 5 of calendar 100 and 1 .. 3
  // of calendar 102, whose list array alone was loaded: it loads its dates
  // for the search. Monthly 20200229 .. 20200430 are periods 2 .. 4.
  struct Want {
    const KEVR_TIMESERIES* ts;
    int beg, end;
  } const wants[] = {{r.double_ts[0], 3, 5}, {r.double_ts[1], 3, 5}, {r.double_ts[2], 2, 4},
                     {r.int_ts[0], 1, 3},    {r.textitem_ts[0], 3, 5}, {r.dc_ts[0], 3, 5}};
  for (const Want& w : wants) {
    EXPECT_EQ(w.ts->beg, w.beg) << w.ts->cal->calid;
    EXPECT_EQ(w.ts->end, w.end) << w.ts->cal->calid;
  }
  EXPECT_NE(r.int_ts[0]->cal->caltype & KEVR_CAL_ARR_DATE, 0);
  EXPECT_EQ(r.doubleitem[0][4], 4.0);  // only the range changes

  // A date the calendar does not hold gives no periods rather than a
  // negative one.
  trs.descrip.master_rec->dlybegdt = 20200104;  // a Saturday
  EXPECT_EQ(kevr_trs_read_global(k, &trs), 0);
  EXPECT_EQ(r.double_ts[0]->beg, 0);
  EXPECT_EQ(r.double_ts[0]->end, 0);
  EXPECT_EQ(r.double_ts[2]->beg, 2);

  // A read without the descriptor leaves the ranges as they are.
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_DESCRIP), 0) << err_msg;
  EXPECT_EQ(r.double_ts[0]->beg, 3);
  key = 5002;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_YIELD_DLY), 0) << err_msg;
  EXPECT_EQ(r.double_ts[0]->beg, 3);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsGlobalTest, FilesThatHoldNoSeriesOrAreCutShort) {
  ASSERT_NO_FATAL_FAILURE(make_with_global());
  const Bytes whole = read_bytes(db + KEVR_TRS_GLOBAL_FILE);
  struct Case {
    const char* what;
    Bytes bytes;
    int result, loaded;
  } const cases[] = {
      {"four zero counts", kevr_testing::be32s({0, 0, 0, 0}), 0, 1},
      {"negative counts", kevr_testing::be32s({-3, 0, -1, 0}), 0, 1},
      {"a count beyond the file", kevr_testing::be32s({100000, 0, 0, 0}), -1, 0},
      {"the last series cut", Bytes(whole.begin(), whole.end() - 1), -1, 0},
      {"no last count", Bytes(whole.begin(), whole.begin() + 8), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(db + KEVR_TRS_GLOBAL_FILE, c.bytes);
    err_msg[0] = '\0';
    const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
    ASSERT_GE(k, 0) << err_msg;  // the open goes on whatever the file holds
    EXPECT_EQ(trs.global->loaded, c.loaded);
    EXPECT_EQ(trs.global->ndouble + trs.global->nint + trs.global->ntext + trs.global->ndc, 0);
    EXPECT_EQ(trs.global->double_ts, nullptr);
    EXPECT_EQ(kevr_trs_load_global(k, config[k]->rootdir, trs.global), c.result);
    ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
  }
  // No file at all: nothing loaded, and no failure.
  std::filesystem::remove(db + KEVR_TRS_GLOBAL_FILE);
  const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(kevr_trs_load_global(k, config[k]->rootdir, trs.global), 0);
  EXPECT_EQ(trs.global->loaded, 0);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsGlobalTest, AnIntegerGroupAfterNoDoublesStartsAtByteEight) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  int k = kevr_openroot(db.c_str(), "RW");
  ASSERT_GE(k, 0) << err_msg;
  KEVR_CAL* daily = kevr_cal_load(k, kDaily, KEVR_CAL_ARR_DATE);
  for (int i = 0; i < 2; ++i) {
    KEVR_TIMESERIES* s = new_series(KEVR_ELEM_INT, 4, 32, daily, KEVR_CAL_ARR_DATE);
    ASSERT_NE(s, nullptr) << err_msg;
    s->beg = s->end = 1 + i;
    add(g.int_ts, g.intitem, g.nint, s);
  }
  ASSERT_EQ(kevr_trs_save_global(config[k]->rootdir, &g, config[k]->mode), 0) << err_msg;
  release(&g);
  ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
  const Bytes b = read_bytes(db + KEVR_TRS_GLOBAL_FILE);
  EXPECT_EQ(be32_at(b, 0), 0);
  EXPECT_EQ(be32_at(b, 4), 2);
  EXPECT_EQ(be32_at(b, 8), KEVR_OBJ_TS);
  EXPECT_EQ(be32_at(b, 8 + 20), 1);  // first period of the first integer series
  EXPECT_EQ(b.size(), size_t(4 + 4 + 2 * (36 + 4) + 4 + 4));
}

}  // namespace
