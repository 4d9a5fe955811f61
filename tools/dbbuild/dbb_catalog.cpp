// The catalog of a test database: the readable tables below, expanded by the
// options (capacities, the layouts of the index set types) into the rows both
// configuration files are written from.
#include "dbb_catalog.h"

#include <algorithm>

#include "kevr.h"

namespace kevr_dbb {
namespace {

// ---- Kinds of set ---------------------------------------------------------------

const CatSetKind kSetKinds[] = {{1, "Stock"}, {2, "Fundamentals"}, {3, "Index"}, {4, "ZMB"}};

// ---- Calendars ------------------------------------------------------------------

constexpr int kDailyCal = 100, kMonthlyCal = 101, kAnnualCal = 300, kQuarterlyCal = 310;

// ---- Secondary indexes of a stock root ----------------------------------------------

const CatSecondary kSecondaries[] = {
    {1, 230, 0, 512, 65536, "PERMCO"}, {2, 231, 0, 512, 65536, "CUSIP"},  {3, 231, 0, 512, 65536, "HCUSIP"},
    {4, 230, 0, 512, 65536, "SICCD"},  {6, 231, 0, 512, 65536, "TICKER"},
};

// ---- Stock sets ---------------------------------------------------------------------

struct StockSet {
  int setid;
  const char* name;
  const char* prefix;  // of the series modules' names, hence of their file names
  int header_id, events_id, series_base;
  int calid;
};
const StockSet kStockSets[] = {
    {10, "Daily Stock Set", "dstk", 1, 100, 200, kDailyCal},
    {20, "Monthly Stock Set", "mstk", 11, 150, 400, kMonthlyCal},
};

// Object types of the stock modules. The event arrays carry the object ids
// the item layer finds them by (100 names .. 104 NASDAQ information).
const CatObjType kStockHeader = {501, 5, 50, 0, "header"};
struct Event {
  CatObjType type;
  int capacity;
};
const Event kEvents[] = {
    {{100, 3, 51, 0, "names"}, 200},  {{101, 3, 52, 0, "dists"}, 2000}, {{102, 3, 53, 0, "shares"}, 1000},
    {{103, 3, 54, 0, "delist"}, 10},  {{104, 3, 55, 0, "nasdin"}, 200},
};
// The thirteen modules after the header and the events, in bit order (bits
// 0x4 .. 0x4000): one time series on the set's calendar each, but the
// groups, an array.
struct Series {
  CatObjType type;
  int capacity;  // rows of an array; series take the calendar's capacity
};
const Series kSeries[] = {
    {{521, 2, 1, 1, "lows"}, 0},    {{522, 2, 1, 1, "highs"}, 0},   {{523, 2, 1, 1, "prices"}, 0},
    {{524, 2, 1, 2, "returns"}, 0}, {{525, 2, 2, 6, "volumes"}, 0}, {{526, 2, 56, 0, "ports"}, 0},
    {{527, 2, 1, 1, "bids"}, 0},    {{528, 2, 1, 1, "asks"}, 0},    {{529, 2, 1, 2, "retxs"}, 0},
    {{530, 2, 1, 1, "spreads"}, 0}, {{531, 2, 2, 0, "trades"}, 0},  {{532, 2, 1, 1, "altprcs"}, 0},
    {{533, 3, 57, 0, "groups"}, 50},
};

// ---- Index sets ---------------------------------------------------------------------

// The thirteen modules of an index set type in bit order: the header row,
// the rebalancing and list arrays, then the ten series modules; the names of
// the module and of its objects.
struct IndModule {
  const char* name;
  CatObjType object;
};
const IndModule kIndModules[13] = {
    {"header", {541, 5, 200, 0, "header"}},  {"rebals", {542, 3, 201, 0, "rebal"}},
    {"lists", {543, 3, 202, 0, "list"}},     {"usdcnts", {544, 2, 2, 0, "usdcnt"}},
    {"totcnts", {545, 2, 2, 0, "totcnt"}},   {"usdvals", {546, 2, 4, 0, "usdval"}},
    {"totvals", {547, 2, 4, 0, "totval"}},   {"trets", {548, 2, 1, 2, "tret"}},
    {"arets", {549, 2, 1, 2, "aret"}},       {"irets", {550, 2, 1, 2, "iret"}},
    {"tinds", {551, 2, 1, 0, "tind"}},       {"ainds", {552, 2, 1, 0, "aind"}},
    {"iinds", {553, 2, 1, 0, "iind"}},
};

// ---- The fundamentals set -------------------------------------------------------

// Set 200's object types. The bank modules' two runs are told apart by their
// object ids: 33 and 37 (annual items, footnotes), 34 and 38 (quarterly).
const CatObjType kQtnBaItems = {33, 2, 1, 0, "baitems"}, kQtnBqItems = {34, 2, 1, 0, "bqitems"},
                 kQtnBaFtnts = {37, 2, 105, 0, "baftnts"}, kQtnBqFtnts = {38, 2, 105, 0, "bqftnts"};
const CatObjType kQtnHeader = {701, 5, 100, 0, "header"}, kQtnNames = {702, 3, 101, 0, "names"},
                 kQtnLink = {703, 3, 106, 0, "link"}, kQtnPerdes = {704, 2, 102, 0, "perdes"},
                 kQtnItem = {705, 2, 1, 0, "item"}, kQtnFtnt = {706, 2, 105, 0, "ftnt"},
                 kQtnFundper = {718, 2, 109, 0, "fundper"}, kQtnGics = {719, 2, 2, 0, "gics"},
                 kQtnCpspin = {720, 2, 118, 0, "cpspin"}, kQtnSegids = {721, 3, 103, 0, "segids"},
                 kQtnSegdata = {722, 2, 104, 0, "segdata"}, kQtnGeoseg = {723, 2, 107, 0, "geoseg"},
                 kQtnSic = {724, 5, 108, 0, "sic"};
// The eight operating-segment arrays, types 110 to 117.
const CatObjType kQtnSegs[8] = {
    {710, 3, 110, 0, "segcur"},  {711, 3, 111, 0, "segsrc"}, {712, 3, 112, 0, "segprod"}, {713, 3, 113, 0, "segcust"},
    {714, 3, 114, 0, "segdtl"},  {715, 3, 115, 0, "segitm"}, {716, 3, 116, 0, "segnaics"}, {717, 3, 117, 0, "seggeo"},
};
// The fifteen modules in bit order (0x1 .. 0x4000), ids 2000 .. 2014.
const char* const kQtnModules[15] = {"qtn head",    "qtn aperdes", "qtn qperdes", "qtn iaitems", "qtn iaftnts",
                                     "qtn iqitems", "qtn iqftnts", "qtn bankann", "qtn bankqtr", "qtn opsegs",
                                     "qtn indfund", "qtn pdes",    "qtn indsegs", "qtn geosegs", "qtn sic"};
constexpr int kQtnModuleBase = 2000;
constexpr int kQtnNameRows = 100, kQtnLinkRows = 50, kQtnSegRows = 200, kQtnSegidsRows = 5;

constexpr int kModuleBufsize = 65536;

// ---- The ZMB set ------------------------------------------------------------------------

// Object types of the ZMB modules carry the object ids the ZMB data items
// address them by (the item series 2031 doubles, 2033 integers, 2034 texts,
// the hgic arrays 2012); the overflow and stored-event arrays take 3340 and
// 3320.
struct ZmbObject {
  CatObjType type;
  int capacity;  // rows
  int count;     // objects of this type in a row of the list
};
const ZmbObject kZmbDescrip[] = {
    {{2000, 5, 300, 0, "master"}, 1, 1},          {{2001, 5, 301, 0, "company"}, 1, 1},
    {{2002, 5, 302, 0, "idx_index"}, 1, 1},       {{2003, 5, 303, 0, "spind"}, 1, 1},
    {{2004, 3, 304, 0, "seclist"}, kZmbSecurities + 1, 1}, {{2005, 3, 305, 0, "link"}, 20, 1},
    {{2006, 3, 306, 0, "linkused"}, 20, 1},       {{2007, 3, 307, 0, "linkrng"}, 20, 1},
};
const ZmbObject kZmbInfo[] = {
    {{2010, 3, 310, 0, "comphist"}, 10, 1}, {{150, 3, 101, 0, "qtnhist"}, 10, 1},
    {{2011, 3, 311, 0, "adjfact"}, 10, 1},  {{2012, 3, 312, 0, "hgic"}, 10, 2},
    {{2013, 3, 313, 0, "offtitl"}, 10, 1},  {{2014, 3, 314, 0, "filedate"}, 10, 1},
    {{2015, 3, 315, 0, "ipcd"}, 10, 1},
};
// The five kinds of item series: doubles, integers, texts, footnotes, codes.
const CatObjType kZmbSeries[5] = {{2031, 2, 4, 0, "item"},     {2033, 2, 2, 0, "intitem"},
                                  {2034, 2, 331, 0, "textitem"}, {2035, 2, 330, 0, "ftnt"},
                                  {2036, 2, 6, 0, "dc"}};
const CatObjType kZmbOverflow = {3340, 3, 334, 0, "overflow"};
const CatObjType kZmbStored = {3320, 3, 332, 0, "stored"};
constexpr int kZmbEvents = 2000;  // stored-event rows of each kind
const CatObjType kZmbPerSecurity[] = {
    {2020, 3, 320, 0, "sechist"}, {2021, 3, 321, 0, "sec_mthspt"}, {2022, 3, 322, 0, "sec_mth_fn"},
    {2022, 3, 322, 0, "sec_mth_fn"}, {2024, 3, 323, 0, "sec_spind"}, {2025, 3, 324, 0, "idxcst_his"},
    {2026, 3, 325, 0, "spidx_cst"},
};
const CatObjType kZmbSegments[] = {
    {42, 3, 110, 0, "segcur"}, {43, 3, 111, 0, "segsrc"}, {44, 3, 112, 0, "segprod"},  {45, 3, 113, 0, "segcust"},
    {46, 3, 114, 0, "segdtl"}, {47, 3, 115, 0, "segitm"}, {48, 3, 116, 0, "segnaics"}, {49, 3, 117, 0, "seggeo"},
};
// Bits and names of the ZMB item modules (5003 .. 5092) and the security module.
struct ZmbModule {
  int modid, bit;
  const char* name;
};
const ZmbModule kZmbModules[] = {
    {5003, 0x4, "des ann"},       {5004, 0x8, "des qtr"},        {5010, 0x10, "bal ann"},
    {5011, 0x20, "is ann"},       {5012, 0x40, "cf ann"},        {5013, 0x80, "pn ann"},
    {5014, 0x100, "oth ann"},     {5020, 0x200, "bal qtr"},      {5021, 0x400, "is qtr"},
    {5022, 0x800, "pn qtr"},      {5023, 0x1000, "oth qtr"},     {5030, 0x2000, "is ytd"},
    {5031, 0x4000, "cf ytd"},     {5032, 0x8000, "pn ytd"},      {5033, 0x10000, "oth ytd"},
    {5040, 0x20000, "all sa"},    {5050, 0x40000, "adsprate"},   {5060, 0x80000, "amkt"},
    {5065, 0x100000, "imkt"},     {5070, 0x200000, "spind mth"}, {5075, 0x400000, "spind dly"},
    {5080, 0x800000, "audit"},    {5090, 0x1000000, "bnk ann"},  {5091, 0x2000000, "bnk qtr"},
    {5092, 0x4000000, "bnk ytd"}, {5100, 0x8000000, "sec"},
};

}  // namespace

const int kIndModuleIds[13] = {4000, 4010, 4015, 4020, 4025, 4030, 4035, 4040, 4050, 4060, 4070, 4080, 4090};

Catalog catalog_for(const InitOptions& opt) {
  Catalog c;
  c.limits.maxroots = std::max(opt.maxroots, 50);
  c.limits.maxkeys = opt.maxkeys;
  c.setkinds.assign(std::begin(kSetKinds), std::end(kSetKinds));
  // The trading calendars of the stock and index sets, the intraday
  // calendars read with their time arrays, and the fiscal and weekly
  // calendars of the item layer's applications.
  c.calendars = {
      {kDailyCal, opt.daily_periods + 1, 0, 0, "DAILY", "D", "Daily Trading Calendar"},
      {kMonthlyCal, opt.monthly_periods + 1, 0, 0, "MONTH", "M", "Monthly Trading Calendar"},
      {110, 10001, 0, 0, "HOUR", "H", "Hourly Trading Calendar"},
      {111, 10001, 0, 0, "MINUT", "L", "Minute Trading Calendar"},
      {112, 10001, 0, 0, "TRADE", "R", "Trade Time Calendar"},
      {KEVR_CALID_ANNUAL, 201, 0, 0, "ANNUL", "Y", "Annual Calendar"},
      {KEVR_CALID_QUARTERLY, 801, 0, 0, "QUART", "Q", "Quarterly Calendar"},
      {KEVR_CALID_SEMIANNUAL, 401, 0, 0, "SEMIA", "S", "Semi-annual Fiscal Calendar"},
      {KEVR_CALID_WEEKLY, 5001, 0, 0, "WEEKL", "W", "Weekly Trading Calendar"},
  };
  c.secondaries.assign(std::begin(kSecondaries), std::end(kSecondaries));
  auto capacity_of = [&](int calid) { return calid == kMonthlyCal ? opt.monthly_periods + 1 : opt.daily_periods + 1; };

  // Objects are added right after their module: their places in the module's
  // list, and among the module's objects of one type, count from 1.
  int seq = 0;
  std::vector<std::pair<int, int>> per_type;  // object type, objects so far
  auto add_module = [&](int modid, int setid, int bit, std::string name) {
    c.modules.push_back(CatModule{modid, setid, bit, kModuleBufsize, std::move(name)});
    seq = 0;
    per_type.clear();
  };
  auto add_object = [&](const CatObjType& t, int maxarr, int calid) {
    auto it = std::find_if(per_type.begin(), per_type.end(), [&](const auto& p) { return p.first == t.objid; });
    if (it == per_type.end()) it = per_type.insert(per_type.end(), {t.objid, 0});
    c.objects.push_back(CatModObject{c.modules.back().modid, ++seq, ++it->second, t.objid, maxarr, calid, t.name});
  };

  c.objtypes.push_back(kStockHeader);
  for (const Event& e : kEvents) c.objtypes.push_back(e.type);
  for (const Series& s : kSeries) c.objtypes.push_back(s.type);
  for (const IndModule& m : kIndModules) c.objtypes.push_back(m.object);

  for (const StockSet& s : kStockSets) {
    c.sets.push_back(CatSet{s.setid, 1, s.name});
    add_module(s.header_id, s.setid, 0x1, "stk header");
    add_object(kStockHeader, 1, 0);
    add_module(s.events_id, s.setid, 0x2, "stk events");
    for (const Event& e : kEvents) add_object(e.type, e.capacity, 0);
    for (int i = 0; i < 13; ++i) {
      const Series& x = kSeries[i];
      add_module(s.series_base + i, s.setid, 4 << i, std::string(s.prefix) + " " + x.type.name);
      if (x.type.kind == 2)
        add_object(x.type, capacity_of(s.calid), s.calid);
      else
        add_object(x.type, x.capacity, 0);
    }
  }

  for (const IndexLayout& l : opt.index_sets) {
    const int calid = l.monthly ? kMonthlyCal : kDailyCal;
    const std::string prefix = "ind" + std::to_string(l.setid) + " ";
    c.sets.push_back(CatSet{l.setid, 3,
                            std::string(l.monthly ? "Monthly" : "Daily") + " Index Set " + std::to_string(l.setid)});
    for (int m = 0; m < 13; ++m) {
      const IndModule& x = kIndModules[m];
      add_module(kIndModuleIds[m] + (l.setid - 400) * 10, l.setid, 1 << m, prefix + x.name);
      if (m == 0) {
        add_object(x.object, 1, 0);
      } else if (m == 1) {
        for (int i = 0; i < l.rebals; ++i) add_object(x.object, l.rebal_capacity, 0);
      } else if (m == 2) {
        for (int i = 0; i < l.lists; ++i) add_object(x.object, l.list_capacity, 0);
      } else {
        for (int i = 0; i < l.series[m - 3]; ++i) add_object(x.object, capacity_of(calid), calid);
      }
    }
  }

  if (opt.with_qtn) {
    const QtnLayout& l = opt.qtn_set;
    const int ann = l.years + 1, qtr = 4 * l.years + 1, mon = opt.monthly_periods + 1;
    // The annual and quarterly calendars are already there for the item
    // layer's fiscal items: one row per calendar id, its capacity enough for
    // the fundamentals series too.
    for (const CatCalendar& k : {CatCalendar{kAnnualCal, ann, 0, 0, "ANNUL", "Y", "Annual Calendar"},
                                 CatCalendar{kQuarterlyCal, qtr, 0, 0, "QUART", "Q", "Quarterly Calendar"}}) {
      auto row = std::find_if(c.calendars.begin(), c.calendars.end(),
                              [&](const CatCalendar& x) { return x.calid == k.calid; });
      if (row == c.calendars.end())
        c.calendars.push_back(k);
      else
        row->maxarr = std::max(row->maxarr, k.maxarr);
    }
    c.secondaries.push_back({8, 230, 0, 512, 65536, "PERMNO"});
    for (const CatObjType* t : {&kQtnBaItems, &kQtnBqItems, &kQtnBaFtnts, &kQtnBqFtnts, &kQtnHeader, &kQtnNames,
                                &kQtnLink, &kQtnPerdes, &kQtnItem, &kQtnFtnt, &kQtnFundper, &kQtnGics, &kQtnCpspin,
                                &kQtnSegids, &kQtnSegdata, &kQtnGeoseg, &kQtnSic})
      c.objtypes.push_back(*t);
    for (const CatObjType& t : kQtnSegs) c.objtypes.push_back(t);
    c.sets.push_back(CatSet{KEVR_QTN_SETID, 2, "Fundamentals Set"});
    auto module = [&](int m) { add_module(kQtnModuleBase + m, KEVR_QTN_SETID, 1 << m, kQtnModules[m]); };
    auto objects = [&](const CatObjType& t, int n, int maxarr, int calid) {
      for (int i = 0; i < n; ++i) add_object(t, maxarr, calid);
    };
    module(0);
    add_object(kQtnHeader, 1, 0);
    add_object(kQtnNames, kQtnNameRows, 0);
    add_object(kQtnLink, kQtnLinkRows, 0);
    module(1);
    add_object(kQtnPerdes, ann, kAnnualCal);
    module(2);
    add_object(kQtnPerdes, qtr, kQuarterlyCal);
    module(3);
    objects(kQtnItem, l.items, ann, kAnnualCal);
    module(4);
    objects(kQtnFtnt, l.ftnts, ann, kAnnualCal);
    module(5);
    objects(kQtnItem, l.items, qtr, kQuarterlyCal);
    module(6);
    objects(kQtnFtnt, l.ftnts, qtr, kQuarterlyCal);
    module(7);
    objects(kQtnBaItems, l.items, ann, kAnnualCal);
    objects(kQtnBaFtnts, l.ftnts, ann, kAnnualCal);
    module(8);
    objects(kQtnBqItems, l.items, qtr, kQuarterlyCal);
    objects(kQtnBqFtnts, l.ftnts, qtr, kQuarterlyCal);
    module(9);
    for (const CatObjType& t : kQtnSegs) add_object(t, kQtnSegRows, 0);
    module(10);
    add_object(kQtnFundper, ann, kAnnualCal);
    add_object(kQtnFundper, qtr, kQuarterlyCal);
    objects(kQtnItem, KEVR_QTN_INDFUND_NUM, ann, kAnnualCal);
    objects(kQtnItem, KEVR_QTN_INDFUND_NUM, qtr, kQuarterlyCal);
    module(11);
    objects(kQtnItem, 16, mon, kMonthlyCal);
    objects(kQtnFtnt, 4, mon, kMonthlyCal);
    add_object(kQtnGics, mon, kMonthlyCal);
    add_object(kQtnCpspin, mon, kMonthlyCal);
    module(12);
    objects(kQtnSegids, KEVR_QTN_INDSEGS_NUM, kQtnSegidsRows, 0);
    objects(kQtnSegdata, KEVR_QTN_INDSEGS_NUM, ann, kAnnualCal);
    module(13);
    add_object(kQtnGeoseg, ann, kAnnualCal);
    module(14);
    add_object(kQtnSic, 1, 0);
  }

  add_item_rows(c, opt);

  // The ZMB set: descriptor, information, one item module per item-module
  // row of the item rows (its series as the row counts them, on the calendar
  // of the module's data items), securities and operating segments.
  if (opt.zmb_set) {
    c.sets.push_back(CatSet{kZmbSetid, 4, "ZMB Set"});
    auto add_type = [&](const CatObjType& t) {
      if (std::none_of(c.objtypes.begin(), c.objtypes.end(), [&](const CatObjType& o) { return o.objid == t.objid; }))
        c.objtypes.push_back(t);
    };
    auto cal_of = [&](int modid) {
      for (const CatDataItem& d : c.dataitems)
        if (d.modid == modid && d.calid != 0) return d.calid;
      return kMonthlyCal;
    };
    auto maxarr_of = [&](int calid) {
      for (const CatCalendar& k : c.calendars)
        if (k.calid == calid) return k.maxarr;
      return capacity_of(calid);
    };
    auto add_series = [&](const CatItemModule& row) {
      const int calid = cal_of(row.modid);
      for (int k = 0; k < 5; ++k) {
        if (row.counts[k][0] > 0) add_type(kZmbSeries[k]);
        for (int i = 0; i < row.counts[k][0]; ++i) add_object(kZmbSeries[k], maxarr_of(calid), calid);
      }
    };
    for (const CatObjType* t : {&kZmbOverflow, &kZmbStored}) add_type(*t);
    // The cross-reference file's arrays of reference codes and numbers.
    add_type(CatObjType{2060, 3, 340, 0, "refcode"});
    add_type(CatObjType{2061, 3, 341, 0, "refnum"});
    add_module(5001, kZmbSetid, 0x1, "zmb descrip");
    for (const ZmbObject& o : kZmbDescrip) {
      add_type(o.type);
      for (int i = 0; i < o.count; ++i) add_object(o.type, o.capacity, 0);
    }
    add_module(5002, kZmbSetid, 0x2, "zmb info");
    for (const ZmbObject& o : kZmbInfo) {
      add_type(o.type);
      for (int i = 0; i < o.count; ++i) add_object(o.type, o.capacity, 0);
    }
    for (const ZmbModule& m : kZmbModules) {
      auto row = std::find_if(c.itemmodules.begin(), c.itemmodules.end(),
                              [&](const CatItemModule& r) { return r.modid == m.modid; });
      if (row == c.itemmodules.end()) continue;
      add_module(m.modid, kZmbSetid, m.bit, std::string("zmb ") + m.name);
      if (m.modid == 5100) {
        for (const CatObjType& t : kZmbPerSecurity) {
          add_type(t);
          for (int i = 0; i < kZmbSecurities; ++i) add_object(t, 10, 0);
        }
        add_series(*row);
      } else {
        add_series(*row);
        for (int i = 0; i < 5; ++i) add_object(kZmbOverflow, 10, 0);
      }
      for (int i = 0; i < 5; ++i) add_object(kZmbStored, kZmbEvents, 0);
    }
    add_module(5200, kZmbSetid, 0x10000000, "zmb opseg");
    for (const CatObjType& t : kZmbSegments) {
      add_type(t);
      add_object(t, 10, 0);
    }
    for (int n = 1; n <= kZmbSecurities; ++n) c.keyset_items.push_back(CatKeysetItem{0, "IID_SEQ_NUM", std::to_string(n)});
    // The merged records' PERMNOs index beside the other keys.
    if (std::none_of(c.secondaries.begin(), c.secondaries.end(), [](const CatSecondary& s) { return s.scdid == 8; }))
      c.secondaries.push_back({8, 230, 0, 512, 65536, "PERMNO"});
    // The links from PERMNOs to merged records: any link, primary links.
    c.secondaries.push_back({11, 234, 0, 512, 65536, "PERMNO IID"});
    c.secondaries.push_back({12, 234, 0, 512, 65536, "PRIMARY PERMNO IID"});
    // The companies' securities by GVKEY and IID.
    c.secondaries.push_back({kZmbScdGvkeyIid, 234, 0, 512, 65536, "GVKEY IID"});
    // A merged root holds eight indexes; the table keeps one place free.
    c.limits.maxscnds = std::max(c.limits.maxscnds, 16);
  } else {
    c.setkinds.pop_back();  // the ZMB kind goes with its set
  }
  if (opt.treasury_set) add_treasury_set(c, opt);

  std::sort(c.sets.begin(), c.sets.end(), [](const CatSet& a, const CatSet& b) { return a.setid < b.setid; });
  std::sort(c.calendars.begin(), c.calendars.end(),
            [](const CatCalendar& a, const CatCalendar& b) { return a.calid < b.calid; });
  std::sort(c.secondaries.begin(), c.secondaries.end(),
            [](const CatSecondary& a, const CatSecondary& b) { return a.scdid < b.scdid; });
  std::sort(c.modules.begin(), c.modules.end(),
            [](const CatModule& a, const CatModule& b) { return a.modid < b.modid; });
  std::sort(c.objtypes.begin(), c.objtypes.end(),
            [](const CatObjType& a, const CatObjType& b) { return a.objid < b.objid; });
  std::sort(c.objects.begin(), c.objects.end(), [](const CatModObject& a, const CatModObject& b) {
    return a.modid != b.modid ? a.modid < b.modid : a.objseq < b.objseq;
  });
  return c;
}

}  // namespace kevr_dbb
