// Building a stock root from a description through the library's write side:
// set creation, the calendar store and kevr_stk_insert; the secondary indexes
// come from the close of the session, which builds them from the records
// written (index sets: dbb_build_ind.cpp). Nothing here writes a database
// file by hand.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kevr.h"
#include "dbb_shared.h"
#include "dbb_catalog.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"      // conf_init: the calendar capacities
#include "roots/kevr_rootio.h"

namespace kevr_dbb {
using namespace detail;
namespace {

// Writes one value per day into a series, with index[i] the period of days[i]. Periods between the
// first and last day that have no day get the missing value: days at periods 3 and 5 give beg 3,
// end 5 and missing in 4. Returns false, with nothing written, if the series is absent or too
// short.
template <class T, class F>
bool fill_series(KEVR_TIMESERIES* ts, const std::vector<int>& index, const std::vector<Day>& days, T missing, F get) {
  if (ts == nullptr || ts->arr == nullptr) return false;
  if (days.empty()) {
    ts->beg = ts->end = 0;
    return true;
  }
  // Taking front and back as the range needs the days in ascending order. Elements outside
  // beg..end keep whatever an earlier security left there.
  const int beg = index.front(), end = index.back();
  // maxarr counts element 0 as well, so the last usable period is maxarr - 1.
  if (end >= ts->maxarr) return false;
  T* a = static_cast<T*>(ts->arr);
  std::fill(a + beg, a + end + 1, missing);
  for (size_t i = 0; i < days.size(); ++i) a[index[i]] = get(days[i]);
  ts->beg = beg;
  ts->end = end;
  return true;
}

}  // namespace

// Stores the days as periods 1 to n of calendar calid, in a root session of its own that is closed
// again before returning. The days must be in ascending order, since the first and last become the
// calendar's limits.
int detail::save_calendar(const std::string& root, int calid, const std::vector<int>& days, const Fail& fail,
                          const std::string& name) {
  if (fail.stopped("store calendar " + std::to_string(calid))) return -1;
  // The places the configuration gives calendars of this id (period 0 among
  // them): a longer calendar is refused, not stored past them.
  const int n_dates = int(days.size());
  for (int i = 0; i < conf_init.numcalids; ++i) {
    if (conf_init.calids[i].id != calid) continue;
    for (int t = 0; t < conf_init.numcaltypes; ++t) {
      const int places = conf_init.caltypes[t].maxarr;
      // With 100 places, 99 dates fit and 100 are refused, because period 0 takes one. An id the
      // configuration does not list is not limited here.
      if (conf_init.caltypes[t].caltype == conf_init.calids[i].type && n_dates + 1 > places)
        return fail("calendar " + std::to_string(calid) + " would hold " + std::to_string(n_dates) +
                    " periods, more than the " + std::to_string(places - 1) + " its configuration gives it");
    }
  }
  const int k = kevr_openroot(root.c_str(), "RW");
  if (k < 0) return fail("cannot open the root for its calendar");
  KEVR_CAL* cal = nullptr;
  const int n = int(days.size());
  if (kevr_obj_init_cal(&cal, n + 1, KEVR_CAL_ARR_DATE, 1) != 0) {
    kevr_closeroot(k);
    return fail("no calendar object");
  }
  cal->calid = calid;
  cal->caltype = KEVR_CAL_ARR_DATE;
  cal->ndays = n;
  put_text(cal->name, sizeof cal->name, name);
  for (int i = 0; i < n; ++i) cal->caldt[i + 1] = days[size_t(i)];
  cal->begdate = n > 0 ? days.front() : 0;
  cal->enddate = n > 0 ? days.back() : 0;
  // The save is tried only if the create succeeded, and rc carries the failure of either. Nothing
  // returns here, so the object is freed and the root closed in both cases.
  const int rc = kevr_cal_create(k, calid) < 0 ? -1 : kevr_cal_save(k, calid, cal);
  kevr_obj_free_cal(&cal, 0);
  // The close stands first in the condition so that it runs even when rc already tells of a
  // failure.
  if (kevr_closeroot(k) != 0 || rc != 0) return fail("the calendar was not stored");
  return 0;
}

// Reads back what save_calendar stores, without the unused period 0. When it returns false, days
// is left as it was.
bool detail::stored_calendar(int k, int calid, std::vector<int>* days) {
  const KEVR_CONFIG_ROOT* r = kevr_root_get(k, 0, KEVR_ROOT_QUIET, "stored_calendar");
  if (r == nullptr) return false;
  const KEVR_TABLE_DESC& t = r->caldesc;
  auto** slots = static_cast<KEVR_CONFIG_CAL**>(t.tab);
  bool found = false;
  // A slot may be null or marked deleted, and neither counts. The calendar is loaded only once a
  // live slot with this id has been seen.
  for (int i = 0; slots != nullptr && i < t.tabcount; ++i)
    found = found || (slots[i] != nullptr && slots[i]->calid == calid && slots[i]->status != KEVR_STATUS_DELETED);
  if (!found) return false;
  const KEVR_CAL* cal = kevr_cal_load(k, calid, KEVR_CAL_ARR_DATE);
  if (cal == nullptr || cal->caldt == nullptr) return false;
  // The dates are copied, so the caller's vector does not depend on the calendar object.
  days->assign(cal->caldt + 1, cal->caldt + 1 + cal->ndays);
  return true;
}

int build(const std::string& rootdir, const Description& d, int setid, std::string* err) {
  return build(rootdir, d, setid, options_for(d), err);
}

// Picks the builder for the set and writes the reference file once it has succeeded. Returns 0 on
// success; a failure in any step ends the build at once, leaving on disk what earlier steps wrote.
int build(const std::string& rootdir, const Description& d, int setid, const InitOptions& opt, std::string* err,
          const StepHook& step) {
  // Carries the error text and the step hook into every builder, so each can report a failure or
  // ask whether to stop before its next step.
  const Fail fail{err, &step};
  err_msg[0] = 0;
  std::string root = rootdir;
  // The file name is appended directly to root, so the slash is needed. An empty path stays empty,
  // as a lone slash would mean the top of the file system.
  if (!root.empty() && root.back() != '/') root += '/';
  int rc;
  if (setid == kZmbSetid) {
    // The ZMB build configures the library from the root's reference.
    if (fail.stopped("write the reference file")) return -1;
    if (write_reference(root + KEVR_REF_FILENAME, catalog_for(opt), err) != 0) return -1;
    rc = build_zmb(root, d, fail);
  } else if (setid == kTrsSetid) {
    // The treasury build configures the library from the root's reference.
    if (fail.stopped("write the reference file")) return -1;
    if (write_reference(root + KEVR_REF_FILENAME, catalog_for(opt), err) != 0) return -1;
    rc = build_treasury(root, d, fail);
  } else {
    // build_stock is the fallback: every id that is not matched before it is built as a stock set.
    rc = is_index_setid(setid)       ? build_index(root, d, setid, fail)
         : setid == KEVR_QTN_SETID ? build_qtn(root, d, fail)
                                   : build_stock(root, d, setid, fail);
  }
  if (rc != 0) return rc;
  // The ZMB and treasury builds pass here too, so their reference file is written a second time
  // after the data.
  if (fail.stopped("write the reference file")) return -1;
  return write_reference(root + KEVR_REF_FILENAME, catalog_for(opt), err);
}

// Creates the set, stores its calendar, then opens the set and inserts the securities one by one
// through a single stk structure. As that structure is reused, each security must overwrite or
// empty every part of it, or data of the one before would be written under its PERMNO.
int detail::build_stock(const std::string& root, const Description& d, int setid, const Fail& fail) {
  if (fail.stopped("create set " + std::to_string(setid))) return -1;
  const int made = kevr_stk_newset(root.c_str(), setid, STK_ALL_MODULES);
  if (made < 0) return fail("the set was not created");
  if (made == 2) return fail("the set exists already");
  const int calid = setid == KEVR_STK_SETID_MONTHLY ? KEVR_CALID_MONTHLY : KEVR_CALID_DAILY;
  if (save_calendar(root, calid, d.calendar, fail) != 0) return -1;

  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), setid, &stk, STK_ALL_MODULES, "RW", 0);
  if (k < 0) return fail("the set does not open for writing");
  // For the error paths, where a failure is already being returned and the result of the close is
  // ignored. The final close is called directly because its result matters.
  auto close = [&]() { kevr_stk_close(k, setid, &stk); };

  std::vector<int> index;
  // These describe the whole set, not one security: once a field has been seen anywhere, its flag
  // stays true.
  bool cusip = false, hcusip = false, ticker = false;
  // The callback closes the set itself before every nonzero return, so the check after the walk
  // must not close it again.
  const int walked = for_each_security(d, [&](const Security& s) {
    // Calendar period of every day.
    index.clear();
    index.reserve(s.days.size());
    for (const Day& day : s.days) {
      // The binary search needs a sorted calendar. With entries 10, 20, 30, day 30 is found at
      // offset 2 and becomes period 3, while day 25 lands on 30, does not match and is refused.
      auto it = std::lower_bound(d.calendar.begin(), d.calendar.end(), day.date);
      if (it == d.calendar.end() || *it != day.date) {
        close();
        return fail("PERMNO " + std::to_string(s.permno) + ": " + std::to_string(day.date) + " is not a trading day");
      }
      index.push_back(int(it - d.calendar.begin()) + 1);
    }
    KEVR_STK_HEADER* h = stk.header;
    std::memset(h, 0, sizeof *h);
    h->permno = s.permno;
    h->hdr_num1 = s.permco;
    h->hdr_exchcd = s.exchcd;
    h->hdr_shrcd = s.shrcd;
    h->hdr_siccd = s.siccd;
    h->begdt = s.begdt;
    h->enddt = s.enddt;
    h->hdr_dlstcd = s.dlstcd;
    put_text(h->hdr_cusip, sizeof h->hdr_cusip, s.cusip);
    put_text(h->hdr_text1, sizeof h->hdr_text1, s.ticker);
    put_text(h->hdr_comnam, sizeof h->hdr_comnam, s.comnam);
    // Must follow the memset of the header: this field is filled with blanks, not zero bytes.
    std::memset(h->hdr_codes, ' ', sizeof h->hdr_codes);

    // The && chain stops at the first list that does not fit its array, and nothing has been
    // inserted for this security by then.
    const bool arrays_ok =
        fill_array<KEVR_STK_NAME>(stk.names_arr, s.names, [&](const Name& n, KEVR_STK_NAME* r) {
          // Taken from the security, not the name entry, so all its name records carry the same
          // number as the header.
          r->nm_num1 = s.permco;
          r->namedt = n.namedt;
          r->nameenddt = n.nameenddt;
          r->shrcd = n.shrcd;
          r->exchcd = n.exchcd;
          r->siccd = n.siccd;
          put_text(r->ncusip, sizeof r->ncusip, n.ncusip);
          put_text(r->ticker, sizeof r->ticker, n.ticker);
          put_text(r->comnam, sizeof r->comnam, n.comnam);
          put_text(r->shrcls, sizeof r->shrcls, n.shrcls);
          std::memset(r->nm_codes, ' ', sizeof r->nm_codes);
        }) &&
        fill_array<KEVR_STK_DIST>(stk.dists_arr, s.dists, [](const Dist& x, KEVR_STK_DIST* r) {
          *r = KEVR_STK_DIST{x.distcd, x.divamt, x.facpr, x.facshr, x.dclrdt, x.exdt, x.rcrddt, x.paydt, x.acperm,
                             x.accomp};
        }) &&
        fill_array<KEVR_STK_SHARE>(stk.shares_arr, s.shares, [](const Share& x, KEVR_STK_SHARE* r) {
          *r = KEVR_STK_SHARE{x.shrout, x.shrsdt, x.shrsenddt, x.shrflg};
        }) &&
        fill_array<KEVR_STK_DELIST>(stk.delist_arr, s.delists, [](const Delist& x, KEVR_STK_DELIST* r) {
          *r = KEVR_STK_DELIST{x.dlstdt, x.dlstcd, x.nwperm, x.nwcomp, x.nextdt, x.dlamt, x.dlretx, x.dlprc, x.dlpdt,
                               x.dlret};
        });
    if (!arrays_ok) {
      close();
      return fail("PERMNO " + std::to_string(s.permno) + ": more events than the arrays hold");
    }
    // This builder has no data for these parts, so they are set empty explicitly before every
    // insert.
    stk.nasdin_arr->num = 0;
    for (int g = 0; g < stk.num_groups; ++g) stk.group_arr[g]->num = 0;
    for (int p = 0; p < stk.num_ports; ++p) stk.port_ts[p]->beg = stk.port_ts[p]->end = 0;
    // The missing value also decides the element type: 0.0f and -99.0f make fill_series treat the
    // array as float, -99 as int. Writing 0 in place of 0.0f would compile and store integers in a
    // float series.
    const bool series_ok =
        fill_series(stk.prc_ts, index, s.days, 0.0f, [](const Day& x) { return x.prc; }) &&
        fill_series(stk.ret_ts, index, s.days, -99.0f, [](const Day& x) { return x.ret; }) &&
        fill_series(stk.retx_ts, index, s.days, -99.0f, [](const Day& x) { return x.retx; }) &&
        fill_series(stk.vol_ts, index, s.days, -99, [](const Day& x) { return x.vol; }) &&
        fill_series(stk.numtrd_ts, index, s.days, -99, [](const Day& x) { return x.numtrd; }) &&
        fill_series(stk.bidlo_ts, index, s.days, 0.0f, [](const Day& x) { return x.bidlo; }) &&
        fill_series(stk.askhi_ts, index, s.days, 0.0f, [](const Day& x) { return x.askhi; }) &&
        fill_series(stk.bid_ts, index, s.days, 0.0f, [](const Day& x) { return x.bid; }) &&
        fill_series(stk.ask_ts, index, s.days, 0.0f, [](const Day& x) { return x.ask; }) &&
        fill_series(stk.altprc_ts, index, s.days, 0.0f, [](const Day& x) { return x.altprc; }) &&
        fill_series(stk.spread_ts, index, s.days, 0.0f, [](const Day& x) {
          // The spread is derived and needs both sides: ask 10.5 and bid 10.25 give 0.25, but a
          // zero or negative bid or ask gives 0.
          return x.ask > 0.0f && x.bid > 0.0f ? x.ask - x.bid : 0.0f;
        });
    if (!series_ok) {
      close();
      return fail("PERMNO " + std::to_string(s.permno) + ": more days than the series hold");
    }
    // Asked once the record is complete but before it is written, so a stop keeps the securities
    // inserted so far and leaves this one out.
    if (fail.stopped("insert PERMNO " + std::to_string(s.permno))) {
      close();
      return -1;
    }
    const int rc = kevr_stk_insert(k, setid, s.permno, &stk, STK_ALL_MODULES);
    if (rc != 0) {
      close();
      return fail(rc == 2 ? "PERMNO " + std::to_string(s.permno) + " given twice"
                          : "PERMNO " + std::to_string(s.permno) + " was not written");
    }
    // The text indexes hold one key at least: the fields they are made of.
    cusip = cusip || !s.cusip.empty();
    for (const Name& n : s.names) {
      hcusip = hcusip || !n.ncusip.empty();
      ticker = ticker || !n.ticker.empty();
    }
    // The header's ticker counts only for a security without name lines. One with a header ticker
    // and a name line lacking one does not set the flag.
    ticker = ticker || (s.names.empty() && !s.ticker.empty());
    return 0;
  });
  if (walked != 0) return walked;
  const std::string where =
      d.security_line > 0 ? " (the first security is on line " + std::to_string(d.security_line) + ")" : "";
  // Checked after the walk because one security with the field is enough for the whole set. Only
  // the first lack is reported, in the order CUSIP, HCUSIP, TICKER.
  const char* lacking = !cusip    ? "no security's header gives a cusip=, of which the CUSIP index is made"
                        : !hcusip ? "no security has a name line with an ncusip=, of which the HCUSIP index is made"
                        : !ticker ? "no security gives a ticker= (on its name lines, or on its header when it has "
                                    "none), of which the TICKER index is made"
                                  : nullptr;
  if (lacking != nullptr) {
    close();
    return fail(lacking + where);
  }
  // The secondary indexes are built from the records written when the set
  // closes, with the rest of the session.
  if (fail.stopped("close set " + std::to_string(setid))) {
    close();
    return -1;
  }
  // A failed close fails the build even though every insert succeeded, since the indexes depend on
  // it.
  if (kevr_stk_close(k, setid, &stk) != 0) return fail("the set did not close");
  return 0;
}

}  // namespace kevr_dbb
