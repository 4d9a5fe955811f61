// Building the treasury set 100 from a description's issues through the
// library's write side: the set and its seven modules (kevr_trs_newset), the
// daily calendar and its month ends, one record per issue (kevr_trs_insert)
// and the global file (kevr_trs_save_global), in the root's write sessions;
// the close of the session builds the secondary indexes 20 (TREASNO texts)
// and 21 (TCUSIP texts) from the records written. The
// library is configured from the root's own reference file while it builds,
// so the set's structure is allocated from the item-module rows the root
// carries.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbb_shared.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "treasury/kevr_trs.h"
#include "roots/kevr_rootio.h"
#include "objects/kevr_stored.h"
#include "storage/kevr_files.h"

namespace kevr_dbb {
using namespace detail;
namespace {

// The name a calendar keeps; a monthly one ends its name field with "M",
// which tells the global ranges its periods are months.
std::string calendar_name(bool monthly) {
  if (!monthly) return "Daily Treasury Calendar";
  std::string n = "Monthly Treasury Calendar";
  n.resize(78, ' ');
  return n + 'M';
}

// Stores `dates` as calendar `calid` of the root, unless the root holds a
// longer calendar of that id that begins with them (the root's other sets
// share it); one that does not agree with them is refused.
int store_calendar(const std::string& root, int calid, const std::vector<int>& dates, const std::string& name,
                   const Fail& fail) {
  const int k = kevr_openroot(root.c_str(), "R");
  if (k < 0) return fail("the root does not open");
  std::vector<int> stored;
  const KEVR_TABLE_DESC& t = config[k]->caldesc;
  auto** slots = static_cast<KEVR_CONFIG_CAL**>(t.tab);
  for (int i = 0; slots != nullptr && i < t.tabcount; ++i) {
    if (slots[i] == nullptr || slots[i]->calid != calid || slots[i]->status == KEVR_STATUS_DELETED) continue;
    const KEVR_CAL* cal = kevr_cal_load(k, calid, KEVR_CAL_ARR_DATE);
    if (cal != nullptr && cal->caldt != nullptr) stored.assign(cal->caldt + 1, cal->caldt + 1 + cal->ndays);
  }
  kevr_closeroot(k);
  err_msg[0] = 0;
  const size_t n = std::min(stored.size(), dates.size());
  if (!std::equal(stored.begin(), stored.begin() + long(n), dates.begin()))
    return fail("calendar " + std::to_string(calid) + " of the root and the treasury issues' differ");
  if (stored.size() > dates.size()) return 0;
  return save_calendar(root, calid, dates, fail, name);
}

// Series `ts` holds the values of `series` in `values` (dates ascending) at
// their periods of `cal`; the periods between hold the missing template.
bool fill(KEVR_TIMESERIES* ts, const std::vector<int>& cal, const std::vector<TrsValue>& values, int group,
          int series) {
  if (ts == nullptr || ts->arr == nullptr) return false;
  auto* a = static_cast<double*>(ts->arr);
  ts->beg = ts->end = 0;
  for (const TrsValue& v : values) {
    if (v.group != group || v.series != series) continue;
    const int p = period_of(cal, v.date);
    if (p < 1 || p >= ts->maxarr) return false;
    if (ts->beg == 0) {
      ts->beg = p;
    } else {
      std::fill(a + ts->end + 1, a + p, a[0]);
    }
    a[p] = v.value;
    ts->end = p;
  }
  return true;
}

// The issue's records and series in the structure's objects.
bool fill_issue(KEVR_TRS* t, const TrsIssue& x, const std::vector<int>& daily, const std::vector<int>& monthly,
                int payment_capacity) {
  if (kevr_trs_null(t) != 0 || kevr_trs_clear(t, KEVR_CLEAR_SET) != 0) return false;
  KEVR_TRS_DESCRIP& d = t->descrip;
  KEVR_TRS_MASTER& m = *d.master_rec;
  m = KEVR_TRS_MASTER{};
  m.int_0 = x.master[0];
  m.int_4 = x.master[1];
  m.mthbegdt = x.master[2];
  m.mthenddt = x.master[3];
  m.dlybegdt = x.master[4];
  m.dlyenddt = x.master[5];
  put_text(m.text_24, sizeof m.text_24, x.master_text[0]);
  put_text(m.text_40, sizeof m.text_40, x.master_text[1]);
  KEVR_TRS_ISSUE& i = *d.issue_rec;
  i = KEVR_TRS_ISSUE{};
  std::copy(x.terms, x.terms + 14, i.int_0);
  i.dbl_56 = x.terms_dbl[0];
  i.dbl_64 = x.terms_dbl[1];
  put_text(i.text_72, sizeof i.text_72, x.terms_text[0]);
  put_text(i.text_88, sizeof i.text_88, x.terms_text[1]);
  put_text(i.text_104, sizeof i.text_104, x.terms_text[2]);
  put_text(i.text_108, sizeof i.text_108, x.terms_text[3]);
  KEVR_TRS_INDEX& r = *d.index_rec;
  r = KEVR_TRS_INDEX{};
  std::copy(x.index, x.index + 3, r.int_0);
  std::memcpy(r.bytes_12, x.index_code.data(), std::min(x.index_code.size(), sizeof r.bytes_12));
  put_text(r.text_16, sizeof r.text_16, x.index_text[0]);
  put_text(r.text_32, sizeof r.text_32, x.index_text[1]);
  put_text(r.text_96, sizeof r.text_96, x.index_text[2]);
  put_text(r.text_352, sizeof r.text_352, x.index_text[3]);
  if (int(x.payments.size()) > payment_capacity - 1 ||
      !fill_array<KEVR_TRS_PAYMENT>(d.payment, x.payments, [](const TrsPayment& p, KEVR_TRS_PAYMENT* o) {
        *o = KEVR_TRS_PAYMENT{p.paydt, p.int_4, p.value};
      }))
    return false;
  const KEVR_TRS_ITEM_MOD* mods[kTrsItemModules] = {&t->yield_dly, &t->quote_dly, &t->index_dly,
                                                    &t->yield_mth, &t->quote_mth, &t->index_mth};
  for (int g = 0; g < kTrsItemModules; ++g) {
    const KEVR_TRS_ITEM_MOD& mod = *mods[g];
    if (mod.ndouble != kTrsSeries[g]) return false;
    for (int s = 1; s <= mod.ndouble; ++s)
      if (!fill(mod.double_ts[s - 1], trs_group_monthly(g) ? monthly : daily, x.values, g, s)) return false;
  }
  return true;
}

// Releases the series and tables of a global record this build made.
void release(KEVR_TRS_GLOBAL* g) {
  for (int i = 0; g->double_ts != nullptr && i < g->ndouble; ++i) kevr_obj_free_ts(&g->double_ts[i], 0);
  std::free(g->double_ts);
  std::free(g->doubleitem);
  *g = KEVR_TRS_GLOBAL{};
}

// The global file: the daily and the monthly series of the description on
// calendars 100 and 101 of open root k.
int save_global(int k, const Description& d, const std::vector<int>& daily, const std::vector<int>& monthly,
                const Fail& fail) {
  KEVR_TRS_GLOBAL g{};
  g.ndouble = 2;
  g.double_ts = static_cast<KEVR_TIMESERIES**>(std::calloc(2, sizeof(KEVR_TIMESERIES*)));
  g.doubleitem = static_cast<double**>(std::calloc(2, sizeof(double*)));
  if (g.double_ts == nullptr || g.doubleitem == nullptr) {
    release(&g);
    return fail("no memory for the global series");
  }
  for (int i = 0; i < 2; ++i) {
    const int calid = i == 0 ? KEVR_CALID_DAILY : KEVR_CALID_MONTHLY;
    KEVR_CAL* cal = kevr_cal_load(k, calid, KEVR_CAL_ARR_DATE);
    const std::vector<int>& dates = i == 0 ? daily : monthly;
    if (cal == nullptr ||
        kevr_obj_init_ts(&g.double_ts[i], KEVR_TRS_ELEM_DOUBLE, 0, int(dates.size()) + 1, KEVR_CAL_ARR_DATE,
                         int(sizeof(double)), cal, nullptr) != 0 ||
        kevr_util_clear_ts(g.double_ts[i], KEVR_CLEAR_ALL) != 0) {
      release(&g);
      return fail("the global series were not made");
    }
    g.doubleitem[i] = static_cast<double*>(g.double_ts[i]->arr);
    if (!fill(g.double_ts[i], dates, d.globals, 6 + i, 1)) {
      release(&g);
      return fail("a global value is not a date of its calendar");
    }
  }
  const int rc = kevr_trs_save_global(config[k]->rootdir, &g, config[k]->mode);
  release(&g);
  return rc != 0 ? fail("the global file was not written") : 0;
}

}  // namespace

int detail::build_treasury(const std::string& root, const Description& d, const Fail& fail) {
  // The library reads its configuration from the root's reference (written
  // there by build); the new root copies it.
  const std::string rootdir_was = ovu_rootdir, altdir_was = ovu_altinitdir, altfile_was = ovu_altinitfile;
  const std::string pathdir_was = ovu_pathdir;
  auto restore = [&]() {
    std::snprintf(ovu_rootdir, sizeof ovu_rootdir, "%s", rootdir_was.c_str());
    std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", altdir_was.c_str());
    std::snprintf(ovu_altinitfile, sizeof ovu_altinitfile, "%s", altfile_was.c_str());
    std::snprintf(ovu_pathdir, sizeof ovu_pathdir, "%s", pathdir_was.c_str());
  };
  kevr_set_config_dir(root.c_str());
  ovu_altinitfile[0] = '\0';
  if (kevr_init_ref() != 0) {
    restore();
    return fail("the library does not configure itself from the root's reference");
  }
  conf_init.errprintflag = 5;
  if (fail.stopped("create set " + std::to_string(kTrsSetid))) return restore(), -1;
  const int made = kevr_trs_newset(root.c_str(), kTrsSetid, TRS_ALL_MODULES);
  restore();
  if (made < 0) return fail("the set was not created");
  if (made == 2) return fail("the set exists already");
  const std::vector<int> monthly = month_ends_of(d.calendar);
  if (store_calendar(root, KEVR_CALID_DAILY, d.calendar, calendar_name(false), fail) != 0) return -1;
  if (store_calendar(root, KEVR_CALID_MONTHLY, monthly, calendar_name(true), fail) != 0) return -1;

  KEVR_TRS trs{};
  const int k = kevr_trs_open(root.c_str(), kTrsSetid, &trs, TRS_ALL_MODULES, "RW", 0);
  if (k < 0) {
    kevr_trs_free_trs(&trs, 0);
    return fail("the set does not open for writing");
  }
  // A build that stops here leaves the root's write session to roll back.
  auto shut = [&]() {
    kevr_trs_close(k, kTrsSetid, &trs);
    kevr_trs_free_trs(&trs, 0);
    return -1;
  };
  auto close = [&](const std::string& why) {
    fail(why);
    return shut();
  };
  for (const TrsIssue& x : d.issues) {
    const std::string who = "TREASNO " + std::to_string(x.treasno);
    if (!fill_issue(&trs, x, d.calendar, monthly, d.treasury.payment_capacity))
      return close(who + ": the issue does not fit the set's objects");
    if (fail.stopped("insert " + who)) return shut();
    const int rc = kevr_trs_insert(k, kTrsSetid, x.treasno, &trs, TRS_ALL_MODULES);
    if (rc != 0) return close(rc == 2 ? who + " given twice" : who + " was not written");
  }
  if (fail.stopped("write the global file")) return shut();
  if (save_global(k, d, d.calendar, monthly, fail) != 0) return shut();
  if (fail.stopped("close set " + std::to_string(kTrsSetid))) return shut();
  const int rc = kevr_trs_close(k, kTrsSetid, &trs);
  kevr_trs_free_trs(&trs, 0);
  if (rc != 0) return fail("the set did not close");
  return 0;
}

}  // namespace kevr_dbb
