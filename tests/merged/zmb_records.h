// A ZMB root holding five records written through the write side: companies
// 1001 and 1003 and indexes 1000, 1002 (of the second index kind) and 1004,
// with stored and mapped item series, operating segments for 1001 only, and
// the five secondary indexes (one PERMNO entry names GVKEY 7777, which the
// set lacks). The root is built in a write session and opened again "R".
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "roots/kevr_scd.h"
#include "zmb_db.h"

namespace zmbtest {

struct ZmbRecord {
  int gvkey;
  char kind;  // 'C' company, 'I' index row, 'S' second index kind
  int permno, permco, sic;
  const char* cusip;
  const char* ticker;
};

inline const std::vector<ZmbRecord>& zmb_records() {
  static const std::vector<ZmbRecord> r = {
      {1000, 'I', 0, 0, 0, "", ""},
      {1001, 'C', 10001, 501, 2000, "12345610", "AAA"},
      {1002, 'S', 0, 0, 0, "", ""},
      {1003, 'C', 10003, 503, 3000, "12345630", "CCC"},
      {1004, 'I', 0, 0, 0, "", ""},
  };
  return r;
}
inline constexpr int kMissingGvkey = 7777;
inline constexpr int kPermnoOfMissing = 19999;

class ZmbRecordsTest : public ZmbDbTest {
 protected:
  KEVR_ZMB zmb{};
  int k = -1;

  void TearDown() override {
    if (k >= 0 && config != nullptr && config[k] != nullptr) kevr_zmb_close(k, kSetid, &zmb);
    kevr_zmb_free_zmb(&zmb, 0);
    ZmbDbTest::TearDown();
  }

  // The values a record carries: a stored double at period 2, a mapped
  // double series at 3 and 7, an integer at 4.
  static double stored_value(int g) { return g + 0.5; }
  static double mapped_value(int g, int p) { return p == 3 ? g * 1.0 : -g * 1.0; }

  static void fill(KEVR_ZMB* z, const ZmbRecord& r) {
    z->descrip.master->gvkey = r.gvkey;
    z->descrip.company->gvkey = r.gvkey;
    if (r.kind == 'C') std::strcpy(z->descrip.company->text_2444, "COMPANY");
    if (r.kind == 'I') std::strcpy(z->descrip.idx_index->text_88, "INDEX");
    if (r.kind == 'S') std::strcpy(z->descrip.spind->text_8, "SPIND");
    KEVR_TIMESERIES* s = z->des_ann.item_ts[0];
    static_cast<double*>(s->arr)[2] = stored_value(r.gvkey);
    s->beg = s->end = 2;
    if (z->des_ann.num_item > 2) {
      KEVR_TIMESERIES* m = z->des_ann.item_ts[2];
      auto* v = static_cast<double*>(m->arr);
      for (int p = 3; p <= 7; ++p) v[p] = v[0];
      v[3] = mapped_value(r.gvkey, 3);
      v[7] = mapped_value(r.gvkey, 7);
      m->beg = 3;
      m->end = 7;
    }
    KEVR_TIMESERIES* i = z->des_ann.intitem_ts[0];
    static_cast<int32_t*>(i->arr)[4] = r.gvkey;
    i->beg = i->end = 4;
    if (r.gvkey == 1001) {
      std::memset(z->opseg.segcur_arr->arr, 0x11, size_t(z->opseg.segcur_arr->size));
      z->opseg.segcur_arr->num = 1;
    }
  }

  template <class Row>
  void add_index(int id, int type, std::vector<Row> rows) {
    KEVR_ARRAY a{KEVR_OBJ_ARR, type, 0, int(sizeof(Row)), int(rows.size()), int(rows.size()), 0, rows.data()};
    ASSERT_EQ(kevr_second_add(k, id, &a), 0) << err_msg;
  }
  static KEVR_SCD_KEY_CUS text_row(const char* t, int g) {
    KEVR_SCD_KEY_CUS r{};
    std::strncpy(r.key, t, sizeof r.key - 1);
    r.primary = g;
    return r;
  }

  // Builds the root and opens the set in `mode` for `wanted`.
  void build(int wanted = kModules, const char* mode = "R") {
    k = make_set();
    ASSERT_GE(k, 0);
    ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, kModules, "rw", 1), k) << err_msg;
    std::vector<KEVR_SCD_KEY_INT> permno, permco, sic;
    std::vector<KEVR_SCD_KEY_CUS> cusip, ticker;
    for (const ZmbRecord& r : zmb_records()) {
      ASSERT_EQ(kevr_zmb_null(&zmb), 0);
      fill(&zmb, r);
      ASSERT_EQ(kevr_zmb_insert(k, kSetid, r.gvkey, &zmb, kModules), 0) << r.gvkey << err_msg;
      if (r.kind != 'C') continue;
      permno.push_back({r.permno, r.gvkey});
      permco.push_back({r.permco, r.gvkey});
      sic.push_back({r.sic, r.gvkey});
      cusip.push_back(text_row(r.cusip, r.gvkey));
      ticker.push_back(text_row(r.ticker, r.gvkey));
    }
    permno.push_back({kPermnoOfMissing, kMissingGvkey});
    ASSERT_NO_FATAL_FAILURE(add_index(KEVR_ZMB_SCD_PERMNO, KEVR_SCDKEY_INT, permno));
    ASSERT_NO_FATAL_FAILURE(add_index(KEVR_ZMB_SCD_PERMCO, KEVR_SCDKEY_INT, permco));
    ASSERT_NO_FATAL_FAILURE(add_index(KEVR_ZMB_SCD_SICCD, KEVR_SCDKEY_INT, sic));
    ASSERT_NO_FATAL_FAILURE(add_index(KEVR_ZMB_SCD_CUSIP, KEVR_SCDKEY_CUS, cusip));
    ASSERT_NO_FATAL_FAILURE(add_index(KEVR_ZMB_SCD_TICKER, KEVR_SCDKEY_CUS, ticker));
    ASSERT_EQ(kevr_zmb_close(k, kSetid, &zmb), 0) << err_msg;
    ASSERT_EQ(config[k], nullptr);
    k = reopen(mode, wanted);
  }

  // Opens the built root in `mode` with the reference rows and the set for
  // `wanted`; the root number.
  int reopen(const char* mode, int wanted) {
    const int r = kevr_openroot(root.c_str(), mode);
    EXPECT_GE(r, 0) << err_msg;
    if (r < 0) return r;
    give_reference(r);
    EXPECT_EQ(kevr_zmb_open(root.c_str(), kSetid, &zmb, wanted, mode, 1), r) << err_msg;
    clear_reports();
    return r;
  }
  static void clear_reports() { kevr_testing::clear_reports(); }
  static bool nothing_reported() { return kevr_testing::nothing_reported(); }

  double stored_read() const { return static_cast<double*>(zmb.des_ann.item_ts[0]->arr)[2]; }
  double mapped_read(int p) const { return static_cast<double*>(zmb.des_ann.item_ts[2]->arr)[p]; }
};

}  // namespace zmbtest
