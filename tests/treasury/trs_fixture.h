// Fixture of the treasury set tests: a library directory whose reference file
// describes one treasury set (set id 100) and configures the library, a
// database root made from it through the library's own set creation, its
// daily and monthly calendars, and issues written through the write side.
//
// The set of the standard layout:
//   6001 descriptor  master, issue and index rows, a payment array of 20
//   6010 yield_dly   2 double, 1 integer, 1 data-code, 1 text-item series
//   6020 quote_dly   1 double series
//   6030 index_dly   no double series, 1 integer series
//   6040 yield_mth, 6050 quote_mth, 6060 index_mth   1 double series each
// Daily series on calendar 100 (20 weekdays from 20200102), monthly on
// calendar 101 (the 12 month ends of 2020); calendar 102 holds the daily
// dates from 20200106 on, with a list array. Secondary indexes 20 and 21 hold
// 16-byte texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_root_table.h"
#include "treasury/kevr_trs.h"
#include "roots/kevr_ref.h"
#include "roots/kevr_ref_table.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_msg.h"
#include "kevr_testing.h"

namespace trstest {

inline constexpr int kSetid = 100;
inline constexpr int kOtherSetid = 110;  // a second treasury set: a descriptor module only
inline constexpr int kDaily = 100, kMonthly = 101, kListOnly = 102;

// What a test may change in the layout of the set.
struct Layout {
  bool payment_as_row = false;  // object type 3003 a row instead of an array
  int quote_dly_doubles = 1;    // doubles the reference claims for 6020 (its module holds 1)
  int maxsets = 8;
};

template <size_t N>
void put(char (&field)[N], const std::string& s) {
  std::memset(field, 0, N);
  std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// The rows of a reference and its writing.
struct RefRows {
  std::vector<KEVR_CA_SET_TYPE> settypes;
  std::vector<KEVR_CA_SCD_ID> scds;
  std::vector<KEVR_CA_SET_ID> sets;
  std::vector<KEVR_CA_MOD_ID> mods;
  std::vector<KEVR_CA_ITM_MOD> itmmods;
  std::vector<KEVR_CA_OBJ_ID> objs;
  std::vector<KEVR_CA_CAL> cals;
  std::vector<KEVR_CA_CAL_ID> calids;
  std::vector<KEVR_CA_CAL_FREQ> freqs;
  std::vector<KEVR_ITM_INFO> infos;
  std::vector<KEVR_DATA_ITM> items;
  std::vector<KEVR_OVU_PARMS> parms;

  // A data item: module, object type, item number, keyset, name; flagged as
  // one of the module's objects when objseq > 0.
  void item(int modid, int objid, int objnum, const std::string& name, int objseq = 0, int maxarr = 0,
            int calid = 0) {
    KEVR_DATA_ITM r{};
    r.keyset = kSetid;
    r.objid = objid;
    r.objnum = objnum;
    r.modid = modid;
    r.modobjid = objid;
    r.objseq = objseq;
    r.calid = calid;
    r.maxarr = maxarr;
    put(r.itm_name, name);
    put(r.modflag, objseq > 0 ? "Y" : "N");
    items.push_back(r);
    KEVR_ITM_INFO in{};
    put(in.itm_name, name);
    in.keyset = kSetid;
    if (std::none_of(infos.begin(), infos.end(), [&](const KEVR_ITM_INFO& x) { return name == x.itm_name; }))
      infos.push_back(in);
  }

  template <class Row>
  void bind(KEVR_CA_REF* ref, std::vector<Row>& rows, KEVR_ARRAY*& arr, Row*& first, std::vector<KEVR_ARRAY>& keep) {
    const size_t off = size_t(reinterpret_cast<char*>(&arr) - reinterpret_cast<char*>(ref));
    const KEVR_REF_ARRAY_DESC* d = nullptr;
    for (const KEVR_REF_ARRAY_DESC& x : kevr_ref_arrays)
      if (x.arr_offset == off) d = &x;
    ASSERT_NE(d, nullptr);
    if (d->cmp != nullptr)
      std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return d->cmp(&a, &b) < 0; });
    keep.push_back(KEVR_ARRAY{KEVR_OBJ_ARR, d->arrtype, 0, int(sizeof(Row)), int(rows.size()), int(rows.size()), 0,
                              rows.empty() ? nullptr : rows.data()});
    arr = &keep.back();
    first = rows.empty() ? nullptr : rows.data();
  }

  void write(const std::string& path) {
    KEVR_CA_REF ref{};
    std::vector<KEVR_ARRAY> keep;
    keep.reserve(KEVR_REF_NUM_ARRAYS);
    ASSERT_NO_FATAL_FAILURE(bind(&ref, settypes, ref.kevr_ca_set_type_arr, ref.kevr_ca_set_type, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, scds, ref.kevr_ca_scd_id_arr, ref.kevr_ca_scd_id, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, sets, ref.kevr_ca_set_id_arr, ref.kevr_ca_set_id, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, mods, ref.kevr_ca_mod_id_arr, ref.kevr_ca_mod_id, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, itmmods, ref.kevr_ca_itm_mod_arr, ref.kevr_ca_itm_mod, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, objs, ref.kevr_ca_obj_id_arr, ref.kevr_ca_obj_id, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, cals, ref.kevr_ca_cal_arr, ref.kevr_ca_cal, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, calids, ref.kevr_ca_cal_id_arr, ref.kevr_ca_cal_id, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, freqs, ref.kevr_ca_cal_freq_arr, ref.kevr_ca_cal_freq, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, infos, ref.kevr_itm_info_arr, ref.kevr_itm_info, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, items, ref.kevr_data_itm_arr, ref.kevr_data_itm, keep));
    ASSERT_NO_FATAL_FAILURE(bind(&ref, parms, ref.kevr_ovu_parms_arr, ref.kevr_ovu_parms, keep));
    ref.loaded = 1;
    ASSERT_EQ(kevr_caref_save(path.c_str(), &ref, 0), 0) << err_msg;
  }
};

// The reference of the treasury set of `l`.
inline RefRows treasury_reference(const Layout& l) {
  RefRows r;
  KEVR_CA_SET_TYPE st{};
  st.settype = KEVR_TRS_SETTYPE;
  put(st.name, "Treasury");
  r.settypes.push_back(st);
  for (int id : {KEVR_TRS_SCD_FIRST, KEVR_TRS_SCD_SECOND}) {
    KEVR_CA_SCD_ID s{};
    s.scdid = id;
    s.keytype = KEVR_SCDKEY_CUS;
    s.keysperpage = 4;  // several pages for a handful of issues
    s.bufsize = 4096;
    put(s.name, id == KEVR_TRS_SCD_FIRST ? "CUSIP" : "TICKER");
    r.scds.push_back(s);
  }
  for (int id : {kSetid, kOtherSetid}) {
    KEVR_CA_SET_ID set{};
    set.setid = id;
    set.settype = KEVR_TRS_SETTYPE;
    put(set.name, id == kSetid ? "Treasury Set" : "Other Treasury Set");
    r.sets.push_back(set);
  }

  struct Obj {
    int objid, kind, arrtype;
    const char* name;
  };
  for (const Obj& o : std::vector<Obj>{{3000, 5, 550, "master"},
                                       {3001, 5, 551, "issue"},
                                       {3002, 5, 552, "index"},
                                       {3003, l.payment_as_row ? 5 : 3, 553, "payment"},
                                       {3005, 2, 4, "double series"},
                                       {3006, 2, 2, "integer series"},
                                       {3007, 2, 6, "data codes"},
                                       {3008, 2, 555, "text items"}}) {
    KEVR_CA_OBJ_ID x{};
    x.objid = o.objid;
    x.kind = o.kind;
    x.arrtype = o.arrtype;
    put(x.name, o.name);
    r.objs.push_back(x);
  }

  auto module = [&](int modid, int bit, const char* name, int setid = kSetid) {
    KEVR_CA_MOD_ID m{};
    m.modid = modid;
    m.setid = setid;
    m.modbit = bit;
    m.bufsize = 65536;
    put(m.name, name);
    r.mods.push_back(m);
  };
  auto counts = [&](int modid, int ndouble, int nint, int ntext, int ndc) {
    KEVR_CA_ITM_MOD m{};
    m.itmmodid = modid;
    m.objcnt[0] = ndouble;
    m.objcnt[2] = nint;
    m.objcnt[4] = ntext;
    m.objcnt[8] = ndc;
    r.itmmods.push_back(m);
  };
  module(6001, TRS_DESCRIP, "trs descrip");
  r.item(6001, 3000, 1, "TMASTER", 1, 1);
  r.item(6001, 3001, 1, "TISSUE", 2, 1);
  r.item(6001, 3002, 1, "TINDEX", 3, 1);
  r.item(6001, 3003, 1, "TPAYMENT", 4, 20);
  module(7001, TRS_DESCRIP, "other descrip", kOtherSetid);
  r.item(7001, 3000, 1, "UMASTER", 1, 1);
  r.item(7001, 3001, 1, "UISSUE", 2, 1);
  r.item(7001, 3002, 1, "UINDEX", 3, 1);
  r.item(7001, 3003, 1, "UPAYMENT", 4, 20);
  // yield_dly: series in list order double, double, integer, data code, text.
  module(6010, TRS_YIELD_DLY, "trs yield dly");
  counts(6010, 2, 1, 1, 1);
  r.item(6010, 3005, 1, "TDYLD", 1, 32, kDaily);
  r.item(6010, 3005, 2, "TDBID", 2, 32, kDaily);
  r.item(6010, 3006, 1, "TDCNT", 3, 32, kDaily);
  r.item(6010, 3007, 1, "TDCODE", 4, 32, kDaily);
  r.item(6010, 3008, 1, "TDNOTE", 5, 32, kDaily);
  module(6020, TRS_QUOTE_DLY, "trs quote dly");
  counts(6020, l.quote_dly_doubles, 0, 0, 0);
  r.item(6020, 3005, 1, "TDASK", 1, 32, kDaily);
  module(6030, TRS_INDEX_DLY, "trs index dly");
  counts(6030, 0, 1, 0, 0);
  r.item(6030, 3006, 1, "TDIDX", 1, 32, kDaily);
  const char* mth[3][2] = {{"trs yield mth", "TMYLD"}, {"trs quote mth", "TMASK"}, {"trs index mth", "TMIDX"}};
  for (int i = 0; i < 3; ++i) {
    const int modid = 6040 + 10 * i;
    module(modid, TRS_YIELD_MTH << i, mth[i][0]);
    counts(modid, 1, 0, 0, 0);
    r.item(modid, 3005, 1, mth[i][1], 1, 16, kMonthly);
  }
  // Items that are no module objects: the global series and further names
  // of the data codes of yield_dly and of the descriptor's fifth object.
  r.item(6002, 3005, 1, "TGDAILY");
  r.item(6002, 3005, 2, "TGMONTH");
  r.item(6002, 3006, 1, "TGCOUNT");
  r.item(6010, 2038, 1, "TDCODE2");
  r.item(6010, 3005, 3, "TDBEYOND");
  r.item(6010, 3005, 0, "TDFIRST");
  r.item(6001, 3004, 1, "TEXTRA");
  r.item(7777, 3005, 1, "TSTRANGE");

  auto calendar = [&](int calid, int maxarr, const char* code, const char* freq, const std::string& name) {
    KEVR_CA_CAL c{};
    put(c.calcd, code);
    put(c.name, name);
    r.cals.push_back(c);
    KEVR_CA_CAL_ID id{};
    id.calid = calid;
    put(id.name, name);
    put(id.calcd, code);
    put(id.freqcd, freq);
    r.calids.push_back(id);
    KEVR_CA_CAL_FREQ f{};
    f.maxarr = maxarr;
    put(f.freqcd, freq);
    r.freqs.push_back(f);
  };
  // A monthly calendar carries "M" in the last character of its name field.
  std::string monthly = "Monthly Treasury Calendar";
  monthly.resize(78, ' ');
  monthly += 'M';
  calendar(kDaily, 32, "DAILY", "D", "Daily Treasury Calendar");
  calendar(kMonthly, 16, "MONTH", "M", monthly);
  calendar(kListOnly, 32, "DLIST", "L", "Daily Calendar Of Lists");

  KEVR_OVU_PARMS p{};
  p.maxroots = 4;
  p.maxmods = 40;
  p.maxsets = l.maxsets;
  p.maxcals = 8;
  p.maxcalind = 8;
  p.maxscnds = 4;
  p.maxkeys = 1000;
  p.addrbufsize = 65536;
  p.bufmultsize = 1;
  p.logflag = 1;
  p.errprintflag = 5;
  r.parms.push_back(p);
  return r;
}

// 20 weekdays from 20200102 and the 12 month ends of 2020.
inline std::vector<int> daily_dates() {
  std::vector<int> d;
  for (int day = 2; d.size() < 20; ++day) {
    const int date = day <= 31 ? 20200100 + day : 20200200 + day - 31;
    const int wd = (day + 2) % 7;  // 20200102 was a Thursday (wd 4)
    if (wd != 6 && wd != 0) d.push_back(date);
  }
  return d;
}
inline std::vector<int> monthly_dates() {
  return {20200131, 20200229, 20200331, 20200430, 20200529, 20200630,
          20200731, 20200831, 20200930, 20201030, 20201130, 20201231};
}

class TrsTest : public kevr_testing::FreshLibraryTest {
 protected:
  TrsTest() : FreshLibraryTest("kevr_trstest_", true) {}

  std::string db;  // the database root, ending in '/'
  static bool reported(int loc, int msg) { return kevr_testing::reported(loc, msg); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir + name); }
  KEVR_TRS trs{};
  KEVR_TRS other{};

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);  // reports carry location and message number
    db = dir + "db/";
    std::filesystem::create_directory(db);
  }
  void TearDown() override {
    kevr_trs_free_trs(&trs, 0);
    kevr_trs_free_trs(&other, 0);
    FreshLibraryTest::TearDown();
  }

  // The library configured from the reference of `l` in the test directory.
  void init_library_from(const Layout& l = Layout()) {
    RefRows r = treasury_reference(l);
    ASSERT_NO_FATAL_FAILURE(r.write(dir + "kevr_ca_ref_2.bin"));
    kevr_set_config_dir(dir.c_str());
    ASSERT_EQ(kevr_init(), 0) << err_msg;
    conf_init.errprintflag = 5;
    err_msg[0] = '\0';
  }

  // Stores `dates` as calendar calid of open root k (with a list array too
  // when `flags` asks for one).
  static void store_calendar(int k, int calid, const std::vector<int>& dates, int flags = KEVR_CAL_ARR_DATE) {
    KEVR_CAL* cal = nullptr;
    const int n = int(dates.size());
    ASSERT_EQ(kevr_obj_init_cal(&cal, n + 1, flags, 1), 0) << err_msg;
    cal->calid = calid;
    // The name the calendar keeps: the monthly one marked by its last character.
    std::string name = calid == kMonthly ? "Monthly Treasury Calendar" : "Daily Treasury Calendar";
    if (calid == kMonthly) {
      name.resize(sizeof cal->name - 2, ' ');
      name += 'M';
    }
    put(cal->name, name);
    cal->ndays = n;
    for (int i = 0; i < n; ++i) cal->caldt[i + 1] = dates[size_t(i)];
    if (flags & KEVR_CAL_ARR_LIST)
      for (int i = 1; i <= n; ++i) cal->callist[i] = i;
    ASSERT_GE(kevr_cal_create(k, calid), 0) << err_msg;
    ASSERT_EQ(kevr_cal_save(k, calid, cal), 0) << err_msg;
    kevr_obj_free_cal(&cal, 0);
  }

  // The library configured, the root and its treasury set made with all
  // seven modules (the second set too, when asked), and the calendars stored.
  void make_database(const Layout& l = Layout(), bool with_other = false) {
    ASSERT_NO_FATAL_FAILURE(init_library_from(l));
    ASSERT_EQ(kevr_trs_newset(db.c_str(), kSetid, TRS_ALL_MODULES), 1) << err_msg;
    if (with_other) {
      ASSERT_EQ(kevr_trs_newset(db.c_str(), kOtherSetid, TRS_DESCRIP), 0) << err_msg;
    }
    const int k = kevr_openroot(db.c_str(), "RW");
    ASSERT_GE(k, 0) << err_msg;
    ASSERT_NO_FATAL_FAILURE(store_calendar(k, kDaily, daily_dates()));
    ASSERT_NO_FATAL_FAILURE(store_calendar(k, kMonthly, monthly_dates()));
    // The third calendar begins two days after the daily one.
    const std::vector<int> days = daily_dates();
    const std::vector<int> later(days.begin() + 2, days.end());
    ASSERT_NO_FATAL_FAILURE(store_calendar(k, kListOnly, later, KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE));
    ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;
    err_msg[0] = '\0';
  }

  // Fills the structure with issue `treasno`: the records, two payments, and
  // data in daily periods 3..5 of yield_dly's series and monthly periods 2..4.
  static void fill(KEVR_TRS* s, int treasno) {
    ASSERT_EQ(kevr_trs_null(s), 0) << err_msg;
    KEVR_TRS_MASTER& m = *s->descrip.master_rec;
    m.int_0 = treasno;
    m.mthbegdt = 20200229;
    m.mthenddt = 20200430;
    m.dlybegdt = 20200106;
    m.dlyenddt = 20200108;
    std::snprintf(m.text_24, sizeof m.text_24, "T%d", treasno);
    s->descrip.issue_rec->int_0[3] = treasno + 3;
    s->descrip.issue_rec->dbl_56 = treasno * 0.5;
    std::snprintf(s->descrip.index_rec->text_352, sizeof s->descrip.index_rec->text_352, "index of %d", treasno);
    s->descrip.payment->num = 2;
    s->descrip.payment_rec[0] = KEVR_TRS_PAYMENT{20200115, 1, 1.25};
    s->descrip.payment_rec[1] = KEVR_TRS_PAYMENT{20200715, 2, 1.5};
    KEVR_TRS_ITEM_MOD& y = s->yield_dly;
    for (int p = 3; p <= 5; ++p) {
      y.doubleitem[0][p] = treasno + p / 10.0;
      y.doubleitem[1][p] = -p;
      y.intitem[0][p] = treasno * 10 + p;
      y.dc[0][p] = char('A' + p);
      std::snprintf(y.textitem[0][p].text, sizeof y.textitem[0][p].text, "note %d", p);
    }
    for (KEVR_TIMESERIES* ts : {y.double_ts[0], y.double_ts[1], y.int_ts[0], y.dc_ts[0], y.textitem_ts[0]}) {
      ts->beg = 3;
      ts->end = 5;
    }
    KEVR_TRS_ITEM_MOD& q = s->yield_mth;
    for (int p = 2; p <= 4; ++p) q.doubleitem[0][p] = treasno + p;
    q.double_ts[0]->beg = 2;
    q.double_ts[0]->end = 4;
  }

  // Writes issues through the write side, with their keys in indexes 20 and 21.
  void write_issues(const std::vector<int>& keys) {
    const int k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_ALL_MODULES, "RW", 0);
    ASSERT_GE(k, 0) << err_msg;
    std::vector<KEVR_SCD_KEY_CUS> first, second;
    for (int key : keys) {
      ASSERT_NO_FATAL_FAILURE(fill(&trs, key));
      ASSERT_EQ(kevr_trs_insert(k, kSetid, key, &trs, TRS_ALL_MODULES), 0) << err_msg;
      KEVR_SCD_KEY_CUS a{}, b{};
      std::snprintf(a.key, sizeof a.key, "CUS%05d", key);
      std::snprintf(b.key, sizeof b.key, "TK%d", key);
      a.primary = b.primary = key;
      first.push_back(a);
      second.push_back(b);
    }
    ASSERT_NO_FATAL_FAILURE(add_index(k, KEVR_TRS_SCD_FIRST, first));
    ASSERT_NO_FATAL_FAILURE(add_index(k, KEVR_TRS_SCD_SECOND, second));
    ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
  }

  static void add_index(int k, int id, std::vector<KEVR_SCD_KEY_CUS>& rows) {
    KEVR_ARRAY a{KEVR_OBJ_ARR, KEVR_SCDKEY_CUS, 0, int(sizeof(KEVR_SCD_KEY_CUS)), int(rows.size()), int(rows.size()),
                 0, rows.data()};
    ASSERT_EQ(kevr_second_add(k, id, &a), 0) << err_msg;
  }
};

// A series of `n` periods on a root calendar, its elements zeroed.
inline KEVR_TIMESERIES* new_series(int elemtype, int size, int maxarr, KEVR_CAL* cal, int caltype = 3) {
  KEVR_TIMESERIES* ts = nullptr;
  if (kevr_obj_init_ts(&ts, elemtype, 0, maxarr, caltype, size, cal, nullptr) != 0) return nullptr;
  return ts;
}

}  // namespace trstest
