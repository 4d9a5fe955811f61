// Building the ZMB set 250 from a description's companies and indexes
// through the library's write side: the set and its modules (kevr_zmb_newset,
// which also copies the ZMB code reference into the root), the monthly and
// fiscal calendars, one record per company or index (kevr_zmb_insert), with
// the keys of the secondary indexes (PERMNO, PERMCO, SICCD, CUSIP, TICKER,
// the links from PERMNOs, the securities by GVKEY and IID) in its company,
// security and link rows, which the close of the session builds the indexes
// from, and the cross-reference and global reference files, in the root's
// write sessions.
// The library is configured from the root's own reference file while it
// builds, so the set's structure is allocated from the item-module rows the
// root carries.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbb_shared.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "merged/kevr_zmb.h"
#include "merged/kevr_zmb_refparts.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_files.h"

namespace kevr_dbb {
using namespace detail;
namespace {


// "kevr_zmb_ca_ref.bin" of `dir`: the seven arrays, one data group "ZMB".
int write_zmb_caref(const std::string& dir) {
  static const int kTypes[7][2] = {{350, 282}, {351, 48}, {352, 52}, {353, 92}, {354, 264}, {355, 108}, {356, 72}};
  KEVR_ZMB_ZMB_CA_REF part{};
  int i = 0, rc = 0;
  for (const kevr_zmb::CaRefArray& a : kevr_zmb::kCaRefArrays) {
    KEVR_ARRAY*& arr = part.*a.arr;
    if (kevr_obj_init_arr(&arr, kTypes[i][0], 0, 2, kTypes[i][1], nullptr) != 0) rc = -1;
    ++i;
  }
  if (rc == 0) {
    std::strcpy(static_cast<char*>(part.zmb_data_grp_arr->arr), "ZMB");
    part.zmb_data_grp_arr->num = 1;
    rc = kevr_zmb_save_caref(dir.c_str(), &part, 0);
  }
  kevr_zmb::free_caref_part(&part);
  return rc;
}

// Series `ts` holds the values (in date order) at their calendar periods; the
// periods between hold the missing template.
template <class T>
bool fill(KEVR_TIMESERIES* ts, const std::vector<int>& cal, const std::vector<ZmbValue>& values, int series) {
  std::vector<std::pair<int, T>> at;
  for (const ZmbValue& v : values)
    if (v.series == series) at.emplace_back(period_of(cal, v.date), static_cast<T>(v.value));
  if (ts == nullptr || ts->arr == nullptr) return at.empty();
  ts->beg = ts->end = 0;
  if (at.empty()) return true;
  const int beg = at.front().first, end = at.back().first;
  if (beg < 1 || end >= ts->maxarr) return false;
  T* a = static_cast<T*>(ts->arr);
  std::fill(a + beg, a + end + 1, a[0]);
  for (const auto& [p, v] : at) a[p] = v;
  ts->beg = beg;
  ts->end = end;
  return true;
}

// Puts value v at period p of series t, the periods between the used range
// and p taking the missing template.
template <class T>
void put_period(KEVR_TIMESERIES* t, int p, T v) {
  auto* a = static_cast<T*>(t->arr);
  const int beg = t->beg == 0 || p < t->beg ? p : t->beg;
  const int end = p > t->end ? p : t->end;
  for (int i = beg; i <= end; ++i)
    if (t->beg == 0 || i < t->beg || i > t->end) a[i] = a[0];
  a[p] = v;
  t->beg = beg;
  t->end = end;
}

// The values of one item module's double and integer series at their
// periods; the periods between hold the missing template. False, with the
// value named in *why, when the set's module has no such series or period.
bool fill_module(KEVR_ZMB* z, const ZmbCompany& c, size_t m, std::string* why) {
  KEVR_ZMB_ITEM_MOD& mod = z->*kevr_zmb_item_mods[m];
  const bool held = (z->loaded & (ZMB_DES_ANN << m)) != 0;
  for (const ZmbModuleValue& v : c.module_values) {
    if (v.module != kZmbItemModuleNames[m]) continue;
    const int nseries = held ? (v.integer ? mod.num_intitem : mod.num_item) : 0;
    KEVR_TIMESERIES* t = v.series <= nseries ? (v.integer ? mod.intitem_ts : mod.item_ts)[v.series - 1] : nullptr;
    if (t == nullptr || t->maxarr <= v.period) {
      *why = "value module=" + v.module + (v.integer ? " kind=int" : "") + " period=" + std::to_string(v.period) +
             " series=" + std::to_string(v.series) + ": the set's module holds no such series or period";
      return false;
    }
    if (v.integer)
      put_period<int32_t>(t, v.period, int32_t(v.value));
    else
      put_period<double>(t, v.period, v.value);
  }
  return true;
}

// Sets the code at `period` of a currency-code series (16-byte texts); the
// periods between the given ones hold the template.
bool put_code(KEVR_TIMESERIES* t, int period, const std::string& code) {
  if (t == nullptr || t->arr == nullptr || t->size < 4 || period < 1 || period >= t->maxarr) return false;
  auto* a = static_cast<char*>(t->arr);
  const size_t w = size_t(t->size);
  const int beg = t->beg == 0 || period < t->beg ? period : t->beg;
  const int end = period > t->end ? period : t->end;
  for (int p = beg; p <= end; ++p)
    if (t->beg == 0 || p < t->beg || p > t->end) std::memcpy(a + size_t(p) * w, a, w);
  put_text(a + size_t(period) * w, w, code);
  t->beg = beg;
  t->end = end;
  return true;
}

// The company's currency codes: of item modules by period, of the
// securities' monthly code series by date.
bool fill_currency_codes(KEVR_ZMB* z, const ZmbCompany& c, const std::vector<int>& cal, std::string* why) {
  for (const ZmbCurrencyCode& x : c.currency_codes) {
    KEVR_TIMESERIES* t = nullptr;
    int period = x.period;
    if (x.module.empty()) {
      period = period_of(cal, x.date);
      if (x.series <= z->sec.num_textitem) t = z->sec.textitem_ts[x.series - 1];
    } else {
      const auto* name = std::find(std::begin(kZmbItemModuleNames), std::end(kZmbItemModuleNames), x.module);
      const size_t m = size_t(name - std::begin(kZmbItemModuleNames));
      KEVR_ZMB_ITEM_MOD& mod = z->*kevr_zmb_item_mods[m];
      if ((z->loaded & (ZMB_DES_ANN << m)) != 0 && x.series <= mod.num_textitem) t = mod.textitem_ts[x.series - 1];
    }
    if (!put_code(t, period, x.code)) {
      *why = "currency code " + x.code + (x.module.empty() ? " at " + std::to_string(x.date) : " of " + x.module) +
             ": the set holds no such code series or period";
      return false;
    }
  }
  return true;
}

// The company's record in the structure's objects.
bool fill_company(KEVR_ZMB* z, const ZmbCompany& c, const std::vector<int>& cal, std::string* why) {
  if (kevr_zmb_clear(z, KEVR_CLEAR_ALL) != 0) return false;
  KEVR_ZMB_MASTER& master = *z->descrip.master;
  master = KEVR_ZMB_MASTER{};
  master.gvkey = c.gvkey;
  master.fyr_beg = c.fyear1;
  master.fyr_end = c.fyear2;
  master.begdt = c.begdt;
  master.enddt = c.enddt;
  z->descrip.company->gvkey = c.gvkey;
  // The keys of the set's secondary indexes are read from the records.
  z->descrip.company->permco = c.permco;
  z->descrip.company->siccd = c.sic;
  put_text(z->descrip.company->conm, sizeof z->descrip.company->conm, c.conm);
  // Readers tell companies from indexes by these texts: the company row's at
  // byte 2444, the index row's at byte 88. Each holds the record's name.
  const std::string name = c.conm.empty() ? std::to_string(c.gvkey) : c.conm;
  if (c.index)
    put_text(z->descrip.idx_index->text_88, sizeof z->descrip.idx_index->text_88, name);
  else
    put_text(z->descrip.company->text_2444, sizeof z->descrip.company->text_2444, name);
  std::vector<ZmbSecurity> secs = c.securities;
  std::sort(secs.begin(), secs.end(), [](const ZmbSecurity& a, const ZmbSecurity& b) { return a.seq < b.seq; });
  KEVR_ARRAY* list = z->descrip.seclist_arr;
  if (int(secs.size()) > list->maxarr - 1) return false;
  for (size_t j = 0; j < secs.size(); ++j) {
    KEVR_ZMB_SECURITY& rec = z->descrip.seclist[j];
    rec = KEVR_ZMB_SECURITY{};
    rec.gvkey = c.gvkey;
    rec.iidseq = secs[j].seq;
    put_text(rec.iid, sizeof rec.iid, secs[j].iid);
    rec.permno = secs[j].permno;
    put_text(rec.cusip, sizeof rec.cusip, secs[j].cusip);
    put_text(rec.ticker, sizeof rec.ticker, secs[j].ticker);
  }
  list->num = int(secs.size());
  // The link history, one row per link in the order given.
  KEVR_ARRAY* links = z->descrip.link_arr;
  if (int(c.links.size()) > links->maxarr - 1) {
    *why = "merged " + std::to_string(c.gvkey) + " has " + std::to_string(c.links.size()) +
           " links, more than the set's " + std::to_string(links->maxarr - 1);
    return false;
  }
  for (size_t j = 0; j < c.links.size(); ++j) {
    const ZmbLink& l = c.links[j];
    KEVR_ZMB_LINK& rec = z->descrip.link[j];
    rec = KEVR_ZMB_LINK{};
    rec.linkdt = l.linkdt;
    rec.linkenddt = l.linkenddt;
    rec.lpermno = l.permno;
    rec.lpermco = l.permco;
    put_text(rec.liid, sizeof rec.liid, l.iid);
    put_text(rec.linktype, sizeof rec.linktype, l.type);
    put_text(rec.linkprim, sizeof rec.linkprim, l.prim);
  }
  links->num = int(c.links.size());
  const KEVR_ZMB_SEC& sec = z->sec;
  for (int s = 1; s <= kZmbItems; ++s)
    if (s > sec.num_item || !fill<double>(sec.item_ts[s - 1], cal, c.items, s)) return false;
  for (size_t m = 0; m < std::size(kZmbItemModuleNames); ++m)
    if (!fill_module(z, c, m, why)) return false;
  return fill_currency_codes(z, c, cal, why);
}

// The cross-reference file: one array of reference codes (rows of type 340:
// the code at byte 0, its text at byte 16) and one of reference numbers
// (341: the number at byte 0, its text at byte 8) when the description has
// them; the other groups empty.
int write_zmb_xpfref(const std::string& root, const Description& d) {
  KEVR_ARRAY* codes = nullptr;
  KEVR_ARRAY* numbers = nullptr;
  KEVR_ZMB_XPF_REF xpf{};
  int rc = 0;
  if (!d.zmb_refcodes.empty()) {
    const int n = int(d.zmb_refcodes.size());
    rc = kevr_obj_init_arr(&codes, 340, 0, n, int(sizeof(KEVR_ZMB_REFCODE)), nullptr);
    for (int i = 0; rc == 0 && i < n; ++i) {
      char* row = static_cast<char*>(codes->arr) + size_t(i) * sizeof(KEVR_ZMB_REFCODE);
      std::memset(row, 0, sizeof(KEVR_ZMB_REFCODE));
      put_text(row, 16, d.zmb_refcodes[size_t(i)].first);
      put_text(row + 16, 64, d.zmb_refcodes[size_t(i)].second);
    }
    if (rc == 0) codes->num = n;
    xpf.num_refcode = 1;
    xpf.refcode_arr = &codes;
  }
  if (rc == 0 && !d.zmb_refnums.empty()) {
    const int n = int(d.zmb_refnums.size());
    rc = kevr_obj_init_arr(&numbers, 341, 0, n, int(sizeof(KEVR_ZMB_REFNUM)), nullptr);
    for (int i = 0; rc == 0 && i < n; ++i) {
      auto* row = static_cast<KEVR_ZMB_REFNUM*>(numbers->arr) + i;
      *row = KEVR_ZMB_REFNUM{};
      row->int_0[0] = d.zmb_refnums[size_t(i)].first;
      put_text(reinterpret_cast<char*>(row->bytes_8), 64, d.zmb_refnums[size_t(i)].second);
    }
    if (rc == 0) numbers->num = n;
    xpf.num_refnum = 1;
    xpf.refnum_arr = &numbers;
  }
  if (rc == 0) rc = kevr_zmb_save_xpfref(root.c_str(), &xpf, 0);
  for (KEVR_ARRAY** a : {&codes, &numbers})
    if (*a != nullptr) kevr_obj_free_arr(a, 0);
  return rc;
}

// The global exchange-rate series on the monthly calendar, when the
// description gives rates: per currency of kZmbCurrencyCodes, in that order,
// the daily rate (exratd) and the one-month and twelve-month rates (two
// exratm series). A rate not given stays the template.
struct ZmbRateSeries {
  std::vector<KEVR_TIMESERIES*> daily, monthly;
  ~ZmbRateSeries() {
    for (auto* v : {&daily, &monthly})
      for (KEVR_TIMESERIES*& t : *v)
        if (t != nullptr) kevr_obj_free_ts(&t, 0);
  }
  bool make(KEVR_CAL* cal, const Description& d) {
    if (d.zmb_exrates.empty()) return true;
    if (cal == nullptr) return false;
    daily.assign(kZmbCurrencies, nullptr);
    monthly.assign(2 * kZmbCurrencies, nullptr);
    for (auto* v : {&daily, &monthly})
      for (KEVR_TIMESERIES*& t : *v)
        if (kevr_obj_init_ts(&t, KEVR_ELEM_DOUBLE, 0, cal->maxarr, KEVR_CAL_ARR_DATE, int(sizeof(double)), cal,
                             nullptr) != 0)
          return false;
    for (const ZmbExrate& x : d.zmb_exrates) {
      const int c = int(std::find(std::begin(kZmbCurrencyCodes), std::end(kZmbCurrencyCodes), x.code) -
                        std::begin(kZmbCurrencyCodes));
      const int p = period_of(d.calendar, x.date);
      if (c >= kZmbCurrencies || p < 1 || p >= cal->maxarr) return false;
      if (x.has_daily) put(daily[c], p, x.daily);
      if (x.has_m1) put(monthly[2 * c], p, x.m1);
      if (x.has_m12) put(monthly[2 * c + 1], p, x.m12);
    }
    return true;
  }
  static void put(KEVR_TIMESERIES* t, int p, double v) {
    static_cast<double*>(t->arr)[p] = v;
    if (t->beg == 0 || p < t->beg) t->beg = p;
    if (p > t->end) t->end = p;
  }
};

// The cross-reference file, and the global file with one currency row per
// code (the code in the row's text field) and the exchange-rate series, both
// big-endian as the builder writes every root.
int write_zmb_refs(int k, const std::string& root, const Description& d) {
  if (write_zmb_xpfref(root, d) != 0) return -1;
  std::vector<KEVR_ROW*> rows(d.zmb_currencies.size(), nullptr);
  int rc = 0;
  for (size_t i = 0; i < rows.size() && rc == 0; ++i) {
    rc = kevr_obj_init_row(&rows[i], 333, 0, int(sizeof(KEVR_ZMB_CURRENCY)), nullptr);
    if (rc == 0) {
      auto* cur = static_cast<KEVR_ZMB_CURRENCY*>(rows[i]->arr);
      put_text(cur->bytes_16, sizeof cur->bytes_16, d.zmb_currencies[i]);
    }
  }
  KEVR_ZMB_GLOBAL global{};
  global.num_currency = int(rows.size());
  global.currency_row = rows.data();
  ZmbRateSeries rates;
  if (rc == 0 && !rates.make(kevr_cal_load(k, KEVR_CALID_MONTHLY, KEVR_CAL_ARR_DATE), d)) rc = -1;
  global.num_exratd = int(rates.daily.size());
  global.exratd_ts = rates.daily.empty() ? nullptr : rates.daily.data();
  global.num_exratm = int(rates.monthly.size());
  global.exratm_ts = rates.monthly.empty() ? nullptr : rates.monthly.data();
  if (rc == 0) rc = kevr_zmb_save_global(root.c_str(), &global, 0);
  for (KEVR_ROW*& r : rows)
    if (r != nullptr) kevr_obj_free_row(&r, 0);
  return rc;
}

// The fiscal calendars of the item modules' series: period p of the annual
// calendar is fiscal year first + p - 1 (its Dec 31), the quarterly and
// semi-annual calendars hold that year's quarter and half-year ends. The
// years run from the earliest to the latest of the month ends and of the
// records' fiscal years.
int save_fiscal_calendars(const std::string& root, const Description& d, const Fail& fail) {
  int first = 0, last = 0;
  auto take = [&](int year) {
    if (year <= 0) return;
    if (first == 0 || year < first) first = year;
    if (year > last) last = year;
  };
  if (!d.calendar.empty()) {
    take(d.calendar.front() / 10000);
    take(d.calendar.back() / 10000);
  }
  for (const ZmbCompany& c : d.zmb_companies) {
    take(c.fyear1);
    take(c.fyear2);
  }
  std::vector<int> years, quarters, halves;
  for (int y = first; first != 0 && y <= last; ++y) {
    years.push_back(y * 10000 + 1231);
    for (int md : {331, 630, 930, 1231}) quarters.push_back(y * 10000 + md);
    for (int md : {630, 1231}) halves.push_back(y * 10000 + md);
  }
  return save_calendar(root, KEVR_CALID_ANNUAL, years, fail) == 0 &&
                 save_calendar(root, KEVR_CALID_QUARTERLY, quarters, fail) == 0 &&
                 save_calendar(root, KEVR_CALID_SEMIANNUAL, halves, fail) == 0
             ? 0
             : -1;
}

}  // namespace

int detail::build_zmb(const std::string& root, const Description& d, const Fail& fail) {
  // The library reads its configuration from the root's reference (written
  // there by build) and finds the code reference for the new set beside it.
  if (fail.stopped("write the ZMB code reference")) return -1;
  if (write_zmb_caref(root) != 0) return fail("the ZMB code reference was not written");
  const std::string rootdir_was = ovu_rootdir, altdir_was = ovu_altinitdir, altfile_was = ovu_altinitfile;
  auto restore = [&]() {
    std::snprintf(ovu_rootdir, sizeof ovu_rootdir, "%s", rootdir_was.c_str());
    std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", altdir_was.c_str());
    std::snprintf(ovu_altinitfile, sizeof ovu_altinitfile, "%s", altfile_was.c_str());
  };
  kevr_set_config_dir(root.c_str());
  ovu_altinitfile[0] = '\0';
  if (kevr_init_ref() != 0) {
    restore();
    return fail("the library does not configure itself from the root's reference");
  }
  conf_init.errprintflag = 5;
  if (fail.stopped("create set " + std::to_string(kZmbSetid))) return restore(), -1;
  int wanted = 0;
  for (int t = 0; t < conf_init.numsettypes; ++t)
    if (conf_init.settypes[t].settype == kZmbSetid)
      for (int m = 0; m < conf_init.settypes[t].nummods; ++m) wanted |= conf_init.settypes[t].mods[m].modbit;
  const int made = kevr_zmb_newset(root.c_str(), kZmbSetid, wanted);
  restore();
  if (made < 0) return fail("the set was not created");
  if (made == 2) return fail("the set exists already");
  if (save_calendar(root, KEVR_CALID_MONTHLY, d.calendar, fail) != 0 || save_fiscal_calendars(root, d, fail) != 0)
    return -1;

  KEVR_ZMB zmb{};
  const int k = kevr_zmb_open(root.c_str(), kZmbSetid, &zmb, wanted, "RW", 0);
  if (k < 0) {
    kevr_zmb_free_zmb(&zmb, 0);
    return fail("the set does not open for writing");
  }
  auto close = [&]() { kevr_zmb_close(k, kZmbSetid, &zmb); };
  for (const ZmbCompany& c : d.zmb_companies) {
    const std::string who = "GVKEY " + std::to_string(c.gvkey);
    std::string why = "the record does not fit the set's objects";
    if (!fill_company(&zmb, c, d.calendar, &why)) {
      close();
      return fail(who + ": " + why);
    }
    if (fail.stopped("insert " + who)) {
      close();
      return -1;
    }
    const int rc = kevr_zmb_insert(k, kZmbSetid, c.gvkey, &zmb, wanted);
    if (rc != 0) {
      close();
      return fail(rc == 2 ? who + " given twice" : who + " was not written");
    }
  }
  // The secondary indexes of the companies' keys are built from the records
  // written when the set closes.
  if (fail.stopped("write the ZMB reference files")) {
    close();
    return -1;
  }
  if (write_zmb_refs(k, root, d) != 0) {
    close();
    return fail("the ZMB reference files were not written");
  }
  if (fail.stopped("close set " + std::to_string(kZmbSetid))) {
    close();
    return -1;
  }
  if (kevr_zmb_close(k, kZmbSetid, &zmb) != 0) return fail("the set did not close");
  return 0;
}

}  // namespace kevr_dbb
