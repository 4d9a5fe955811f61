// Derived items on objects made here: the dispatch by derivation code, the
// source and parameter lookups, adjusted values chosen by their base names,
// the header-range record as dates (50002) and as period indexes (50003),
// interest payments placed within an issue's dates, and translated series
// kept within a treasury issue's daily or monthly range.
#include <algorithm>
#include <deque>

#include "items/kevr_itm_derv.h"
#include "items/kevr_itm_load.h"
#include "treasury/kevr_trs.h"
#include "itm_fixture.h"
#include "calendars/kevr_cal.h"
#include "stocksets/kevr_stk.h"

using namespace itmtest;

namespace {

class DervTest : public ItmTest {
 protected:
  KEVR_CAL* cal = nullptr;
  std::vector<KEVR_ITM*> made;
  std::deque<KEVR_ITM_INFO> infos;
  std::deque<KEVR_DATA_ITM_DERV> rows;
  std::deque<KEVR_ITM_PARAM> params;

  void SetUp() override {
    ItmTest::SetUp();
    ASSERT_EQ(kevr_obj_init_cal(&cal, 10, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST, 1), 0);
    const int dates[] = {19980102, 19980105, 19980106, 19980107, 19980108, 19980109, 19980112, 19980113};
    for (int i = 0; i < 8; ++i) cal->caldt[i + 1] = cal->callist[i + 1] = dates[i];
    cal->ndays = 8;
  }
  void TearDown() override {
    for (KEVR_ITM*& it : made) EXPECT_EQ(kevr_itm_free_itm(&it), 0);
    kevr_obj_free_cal(&cal, 0);
    ItmTest::TearDown();
  }
  KEVR_TIMESERIES* series(std::vector<float> values, int beg, int end, int subtype = 0) {
    KEVR_TIMESERIES* ts = nullptr;
    EXPECT_EQ(kevr_obj_init_ts(&ts, KEVR_ELEM_FLOAT, subtype, 10, KEVR_CAL_ARR_DATE, 4, cal, nullptr), 0) << err_msg;
    auto* v = static_cast<float*>(ts->arr);
    for (size_t i = 0; i < values.size(); ++i) v[i + 1] = values[i];
    ts->beg = beg;
    ts->end = end;
    return ts;
  }
  template <class Rec>
  KEVR_ARRAY* array(int type, const std::vector<Rec>& recs, int cap = 6) {
    KEVR_ARRAY* a = nullptr;
    EXPECT_EQ(kevr_obj_init_arr(&a, type, 0, cap, int(sizeof(Rec)), nullptr), 0);
    if (!recs.empty()) std::memcpy(a->arr, recs.data(), recs.size() * sizeof(Rec));
    a->num = int(recs.size());
    return a;
  }
  // An item owning obj (a series, an array or a row).
  KEVR_ITM* holding(const char* name, void* obj) {
    KEVR_ITM* it = item(name, 10);
    it->obj = it->src_obj = obj;
    it->own_obj = 1;
    it->objtype = *static_cast<const int*>(obj);
    switch (it->objtype) {
      case KEVR_OBJ_TS: it->src_arr = static_cast<KEVR_TIMESERIES*>(obj)->arr; break;
      case KEVR_OBJ_ARR: it->src_arr = static_cast<KEVR_ARRAY*>(obj)->arr; break;
      default: it->src_arr = static_cast<KEVR_ROW*>(obj)->arr; break;
    }
    made.push_back(it);
    return it;
  }
  // A derived item of the code computing into obj from these sources.
  KEVR_ITM* derived(const char* name, int code, void* obj, const std::vector<KEVR_ITM*>& sources) {
    KEVR_ITM* it = holding(name, obj);
    rows.push_back(dderv(10, name, it->objtype));
    rows.back().dervcd = code;
    it->data_itm_derv = &rows.back();
    infos.push_back(info(name, KEVR_ELEM_FLOAT, 4));
    it->itm_info = &infos.back();
    it->derv = static_cast<KEVR_ITM_DERV*>(std::calloc(1, sizeof(KEVR_ITM_DERV)));
    EXPECT_EQ(kevr_obj_init_arr(&it->derv->src_arr, 0, 0, 8, int(sizeof(KEVR_ITM*)),
                                nullptr),
              0);
    it->derv->src = static_cast<KEVR_ITM**>(it->derv->src_arr->arr);
    for (KEVR_ITM* s : sources) it->derv->src[it->derv->src_arr->num++] = s;
    return it;
  }
  void param(KEVR_ITM* it, const char* name, int type, const void* value) {
    KEVR_ITM_PARAM p{};
    p.param_type = type;
    put(p.param, name);
    params.push_back(p);
    ASSERT_EQ(kevr_itm_load_itmparam(nullptr, &it->derv->param_list, &params.back(), value), 0);
  }
  static float at(const KEVR_ITM* it, int pos) { return static_cast<const float*>(it->src_arr)[pos]; }
};

TEST_F(DervTest, DispatchSourcesAndParameters) {
  KEVR_ITM* a = holding("PRC", series({10, 11}, 1, 2));
  KEVR_ITM* b = holding("PRC", series({20, 21}, 1, 2));
  KEVR_ITM* d = derived("NOCODE", 0, series({}, 0, 0), {a, b});
  // Code 0 and codes without a derivation leave the item alone.
  EXPECT_EQ(kevr_itm_map_derived(d), 0);
  rows.back().dervcd = 49999;
  EXPECT_EQ(kevr_itm_map_derived(d), 0);
  // The first source of a name, the first value of a parameter.
  EXPECT_EQ(kevr_itm_map_derived_find_src(d, "PRC"), a->obj);
  EXPECT_EQ(kevr_itm_map_derived_find_src(d, "VOL"), nullptr);
  const int one = 1, two = 2;
  param(d, "gaprule", KEVR_ELEM_INT, &one);
  param(d, "gaprule", KEVR_ELEM_INT, &two);
  ASSERT_NE(kevr_itm_map_derived_find_param(d, "gaprule"), nullptr);
  EXPECT_EQ(*static_cast<const int*>(kevr_itm_map_derived_find_param(d, "gaprule")->value->arr), 1);
  // One source is not two.
  void* single = nullptr;
  EXPECT_EQ(kevr_itm_map_find_single_src(d, &single), -1);
  EXPECT_EQ(single, nullptr);
  // A code without its derived-item record fails.
  rows.back().dervcd = 50001;
  KEVR_ITM_DERV* derv = d->derv;
  d->derv = nullptr;
  EXPECT_EQ(kevr_itm_map_derived(d), -1);
  EXPECT_TRUE(kevr_testing::reported(1576, 50));
  d->derv = derv;
  // A derivation that fails is reported by the dispatcher at 2223.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_itm_map_derived(d), -1);  // NOCODE is no index level
  EXPECT_TRUE(kevr_testing::reported(2223, 50));
}

TEST_F(DervTest, AdjustedValuesByBaseName) {
  KEVR_STK_HEADER hrec{};
  hrec.permno = 10001;
  hrec.begdt = 19980102;
  hrec.enddt = 19980113;
  KEVR_STK_NAME nrec{};
  nrec.namedt = 19980102;
  nrec.nameenddt = 19980113;
  nrec.exchcd = 1;
  // The daily and the monthly sources (M), each with its own objects.
  std::vector<KEVR_ITM*> srcs;
  for (const char* m : {"", "M"}) {
    KEVR_ROW* hdr = nullptr;
    ASSERT_EQ(kevr_obj_init_row(&hdr, KEVR_STK_HEADER_NUM, 0, int(sizeof hrec), &hrec), 0);
    const std::string p(m);
    srcs.push_back(holding((p + "HEADER").c_str(), hdr));
    srcs.push_back(holding((p + "DISTS").c_str(), array<KEVR_STK_DIST>(KEVR_STK_DIST_NUM, {})));
    srcs.push_back(holding((p + "NAMES").c_str(), array<KEVR_STK_NAME>(KEVR_STK_NAME_NUM, {nrec})));
    srcs.push_back(holding((p + "PRC").c_str(), p.empty() ? series({10, 11, 12}, 1, 3) : series({50, 51}, 1, 2)));
  }
  const int adjdate = 19980113, zero = 0;
  struct Case {
    const char* item;
    float first;  // the value at period 1 afterwards
  };
  for (const Case& c : {Case{"ADJPRC", 10}, Case{"MADJPRC", 50}, Case{"ADJNONE", -5}}) {
    KEVR_ITM* d = derived(c.item, 50005, series({-5, -5, -5}, 0, 0, 0), srcs);
    param(d, "adjdate", KEVR_ELEM_INT, &adjdate);
    param(d, "adjtype", KEVR_ELEM_INT, &zero);
    param(d, "gaprule", KEVR_ELEM_INT, &zero);
    ASSERT_EQ(kevr_itm_map_derived(d), 0) << c.item << ": " << err_msg;
    EXPECT_FLOAT_EQ(at(d, 1), c.first) << c.item;
  }
  // The parameters are required.
  KEVR_ITM* d = derived("ADJPRC", 50005, series({}, 0, 0), srcs);
  param(d, "adjdate", KEVR_ELEM_INT, &adjdate);
  EXPECT_EQ(kevr_itm_map_derived(d), -1);
  EXPECT_TRUE(kevr_testing::reported(1332, 50));
}

TEST_F(DervTest, HeaderRangesAsDatesAndAsIndexes) {
  KEVR_STK_HEADER hrec{};
  hrec.permno = 10001;
  hrec.hdr_num1 = 500;
  hrec.hdr_exchcd = 1;
  hrec.hdr_siccd = 3571;
  hrec.begdt = 19980102;
  hrec.enddt = 19980113;
  std::memcpy(hrec.hdr_cusip, "11111110", 8);
  KEVR_ROW* hdr = nullptr;
  ASSERT_EQ(kevr_obj_init_row(&hdr, KEVR_STK_HEADER_NUM, 0, int(sizeof hrec), &hrec), 0);
  std::vector<KEVR_ITM*> srcs = {
      holding("HEADER", hdr), holding("NAMES", array<KEVR_STK_NAME>(KEVR_STK_NAME_NUM, {{}, {}})),
      holding("DISTS", array<KEVR_STK_DIST>(KEVR_STK_DIST_NUM, {{}})),
      holding("SHARES", array<KEVR_STK_SHARE>(KEVR_STK_SHARE_NUM, {})),
      holding("DELIST", array<KEVR_STK_DELIST>(KEVR_STK_DELIST_NUM, {{}})),
      holding("NASDIN", array<KEVR_STK_NASDIN>(KEVR_STK_NASDIN_NUM, {}))};
  // The set structure: prices over periods 2 to 5, volumes over 1 to 8, two
  // portfolios of which the second is empty, one group with two rows.
  KEVR_ITM* prc = holding("P", series({1, 2, 3, 4, 5}, 2, 5));
  KEVR_ITM* vol = holding("V", series({1}, 1, 8));
  KEVR_ITM* p1 = holding("P1", series({1}, 2, 4));
  KEVR_ITM* p2 = holding("P2", series({}, 0, 0));
  struct Span {
    int from, to;
  };
  KEVR_ITM* g1 = holding("G1", array<Span>(0, {{19980102, 19980105}, {19980106, 19980113}}));
  KEVR_TIMESERIES* ports[2] = {static_cast<KEVR_TIMESERIES*>(p1->obj), static_cast<KEVR_TIMESERIES*>(p2->obj)};
  KEVR_ARRAY* groups[1] = {static_cast<KEVR_ARRAY*>(g1->obj)};
  KEVR_OBJ_ELEM pe[2]{}, ge{};
  std::strcpy(pe[0].name, "SIZE DECILE");
  std::strcpy(pe[1].name, "BETA DECILE");
  pe[0].next = &pe[1];
  std::strcpy(ge.name, "EXCHANGE GROUP");
  KEVR_STK_STRUCT stk{};
  stk.prc_ts = static_cast<KEVR_TIMESERIES*>(prc->obj);
  stk.vol_ts = static_cast<KEVR_TIMESERIES*>(vol->obj);
  stk.port_ts = ports;
  stk.num_ports = 2;
  stk.ports = pe;
  stk.group_arr = groups;
  stk.num_groups = 1;
  stk.groups = &ge;
  KEVR_ITM_SET set{};
  set.settype = KEVR_SETTYPE_STK;
  set.db_struct = &stk;
  KEVR_ITM_HNDL hndl{};
  hndl.itm_set = &set;

  auto record = [&](int code) {
    KEVR_ROW* row = nullptr;
    EXPECT_EQ(kevr_obj_init_row(&row, KEVR_ELEM_TEXT, 0, 2000, nullptr), 0);
    KEVR_ITM* d = derived("HDRRNG", code, row, srcs);
    d->hndl = &hndl;
    EXPECT_EQ(kevr_itm_map_derived(d), 0) << err_msg;
    return static_cast<const char*>(row->arr);
  };
  auto ints = [](const char* rec, int offset, int n) {
    std::vector<int> out(static_cast<size_t>(n));
    std::memcpy(out.data(), rec + offset, size_t(n) * sizeof(int));
    return out;
  };
  const char* dates = record(50002);
  const char* index = record(50003);
  for (const char* rec : {dates, index}) {
    EXPECT_EQ(ints(rec, 0, 6), (std::vector<int>{10001, 500, 0, 0, 1, 3571}));
    EXPECT_EQ(ints(rec, KEVR_HDRRNG_COUNTS, 7), (std::vector<int>{2, 1, 0, 1, 0, 19980102, 19980113}));
    EXPECT_EQ(std::string(rec + KEVR_HDRRNG_TEXT), "11111110");
    EXPECT_EQ(std::string(rec + KEVR_HDRRNG_PORTS), "1 - " + std::string("SIZE DECILE") + std::string(49, ' ') +
                                                        "199801 - 199801\n");
    EXPECT_EQ(std::string(rec + KEVR_HDRRNG_GROUPS),
              "1 - EXCHANGE GROUP" + std::string(41, ' ') + "19980102 - 19980113\n");
  }
  // prc, ret, retx, bidlo, askhi, vol: present ones with their ranges.
  EXPECT_EQ(ints(dates, KEVR_HDRRNG_RANGES, 12),
            (std::vector<int>{19980105, 19980108, 0, 0, 0, 0, 0, 0, 0, 0, 19980102, 19980113}));
  EXPECT_EQ(ints(index, KEVR_HDRRNG_RANGES, 12), (std::vector<int>{2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 8}));

  // A record too small for its parts is refused.
  KEVR_ROW* small = nullptr;
  ASSERT_EQ(kevr_obj_init_row(&small, KEVR_ELEM_TEXT, 0, 1000, nullptr), 0);
  KEVR_ITM* d = derived("HDRRNG", 50002, small, srcs);
  d->hndl = &hndl;
  EXPECT_EQ(kevr_itm_map_derived(d), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 1764));
}

TEST_F(DervTest, InterestPaymentsOnTheIssuesDays) {
  struct Payment {
    int date, pad;
    double amount;
  };
  struct Case {
    std::vector<Payment> payments;
    int first, last;  // the issue's first and last daily dates
    int beg, end;
  };
  const Case cases[] = {
      {{{19980105, 0, 2.5}, {19980109, 0, 3.0}}, 19980102, 19980112, 1, 7},
      {{{19980105, 0, 2.5}}, 19980106, 19980110, 3, 0},  // a last date that is no period
      {{}, 19980102, 19980112, 0, 0},                   // no payments: an empty range
  };
  for (const Case& c : cases) {
    int range[6] = {0, 0, 0, 0, c.first, c.last};
    KEVR_ROW* row = nullptr;
    ASSERT_EQ(kevr_obj_init_row(&row, KEVR_ELEM_INT, 0, int(sizeof range), range), 0);
    KEVR_TIMESERIES* out = nullptr;
    ASSERT_EQ(kevr_obj_init_ts(&out, KEVR_ELEM_DOUBLE, 0, 10, KEVR_CAL_ARR_DATE, 8, cal, nullptr), 0);
    std::fill_n(static_cast<double*>(out->arr), 10, -1.0);
    KEVR_ITM* d = derived("TDPDINT", 51000, out,
                          {holding("PDINT", array<Payment>(0, c.payments, 4)), holding("TDFSTDAT", row)});
    ASSERT_EQ(kevr_itm_map_derived(d), 0) << err_msg;
    EXPECT_EQ(out->beg, c.beg);
    EXPECT_EQ(out->end, c.end);
    const auto* v = static_cast<const double*>(out->arr);
    if (c.beg == 1) { EXPECT_EQ(v[1], 0.0); }
    if (!c.payments.empty()) { EXPECT_EQ(v[2], 2.5); }  // the 5th
    if (c.payments.size() > 1) { EXPECT_EQ(v[6], 3.0); }  // the 9th
  }
}

// A translated series on a treasury handle keeps only the periods of the
// issue's range its name names (second letter 'D' daily, 'M' monthly); a
// range date that is not a period of the calendar leaves that side alone.
TEST_F(DervTest, TranslationKeepsTheTreasuryIssuesRange) {
  struct Case {
    const char* name;
    int settype;
    int dly[2], mth[2];
    int src_end;  // the source's last period (it begins at 1)
    int beg, end;
  };
  const Case cases[] = {
      {"TDX", KEVR_SETTYPE_TRS, {19980105, 19980112}, {0, 0}, 8, 2, 7},
      {"TMX", KEVR_SETTYPE_TRS, {19980105, 19980112}, {19980106, 19980108}, 8, 3, 5},
      {"TDX", KEVR_SETTYPE_TRS, {19980103, 19980109}, {0, 0}, 8, 1, 6},  // a Saturday: begin kept
      {"TDX", KEVR_SETTYPE_TRS, {19980105, 19980110}, {0, 0}, 8, 2, 8},  // a Saturday: end kept
      {"TMX", KEVR_SETTYPE_TRS, {19980105, 19980112}, {0, 0}, 8, 1, 8},  // no monthly range
      {"TDX", KEVR_SETTYPE_TRS, {19980112, 19980113}, {0, 0}, 5, 0, 0},  // the issue begins after the data
      {"TXX", KEVR_SETTYPE_TRS, {19980105, 19980112}, {19980106, 19980108}, 8, 1, 8},
      {"TDX", KEVR_SETTYPE_STK, {19980105, 19980112}, {0, 0}, 8, 1, 8},  // not a treasury set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.dly[0]) + " set type " + std::to_string(c.settype));
    KEVR_TRS_MASTER master{};
    master.dlybegdt = c.dly[0];
    master.dlyenddt = c.dly[1];
    master.mthbegdt = c.mth[0];
    master.mthenddt = c.mth[1];
    KEVR_TRS trs{};
    trs.descrip.master_rec = &master;
    KEVR_ITM_SET set{};
    set.settype = c.settype;
    set.db_struct = &trs;
    KEVR_ITM_HNDL hndl{};
    hndl.itm_set = &set;
    KEVR_TIMESERIES* out = series(std::vector<float>(8, 0.0f), 0, 0);
    KEVR_ITM* d = derived(c.name, 51001, out, {holding("SRC", series({1, 2, 3, 4, 5, 6, 7, 8}, 1, c.src_end))});
    d->hndl = &hndl;
    ASSERT_EQ(kevr_itm_map_derived(d), 0) << err_msg;
    EXPECT_EQ(out->beg, c.beg);
    EXPECT_EQ(out->end, c.end);
    if (c.beg > 0) {
      EXPECT_EQ(at(d, c.beg), float(c.beg));
    }
    d->hndl = nullptr;
  }
}

}  // namespace
