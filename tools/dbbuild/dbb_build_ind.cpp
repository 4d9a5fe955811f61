// Building an index set from a description through the library's write side:
// kevr_ind_newset, the calendar store, kevr_ind_open for writing, then per
// index kevr_ind_null, the fill and kevr_ind_insert, and kevr_ind_close.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbb_shared.h"
#include "stocksets/kevr_ind_lower.h"
#include "kevr.h"
#include "kevr_dbbuild.h"

namespace kevr_dbb {
namespace detail {
namespace {

// The series tables of the structure in module-bit order.
KEVR_TIMESERIES** series_table(const KEVR_IND_STRUCT& ind, int m) {
  // The position in this table is the module number used everywhere below: elem_kind picks the
  // element type from it, `given` tests the bit 1 << m, and `v.v` and kIndSeriesNames are indexed
  // by it. Moving an entry means changing all of these together, or values would be written
  // through a pointer of the wrong type.
  KEVR_TIMESERIES** const tabs[kIndSeriesModules] = {ind.usdcnt_ts, ind.totcnt_ts, ind.usdval_ts, ind.totval_ts,
                                                     ind.tret_ts,   ind.aret_ts,   ind.iret_ts,   ind.tind_ts,
                                                     ind.aind_ts,   ind.iind_ts};
  return tabs[m];
}

// Element kind of series module m: 0 int (counts), 1 double (values), 2 float.
int elem_kind(int m) { return m < 2 ? 0 : m < 4 ? 1 : 2; }

// Writes one element with no bounds or null check of its own; build_index has already tested the
// array and its last period. The cast to int32_t drops a fraction, so 3.9 is stored as 3, and
// values of the float modules lose double precision.
void put_value(KEVR_TIMESERIES* ts, int m, int p, double v) {
  switch (elem_kind(m)) {
    case 0: static_cast<int32_t*>(ts->arr)[p] = int32_t(v); break;
    case 1: static_cast<double*>(ts->arr)[p] = v; break;
    default: static_cast<float*>(ts->arr)[p] = float(v); break;
  }
}

// Both ends are inclusive, hence the + 1 on the end pointer. The caller must ensure that `end` is
// below maxarr.
void fill_missing(KEVR_TIMESERIES* ts, int m, int beg, int end) {
  switch (elem_kind(m)) {
    case 0: std::fill(static_cast<int32_t*>(ts->arr) + beg, static_cast<int32_t*>(ts->arr) + end + 1, -99); break;
    case 1: std::fill(static_cast<double*>(ts->arr) + beg, static_cast<double*>(ts->arr) + end + 1, -99.0); break;
    default: std::fill(static_cast<float*>(ts->arr) + beg, static_cast<float*>(ts->arr) + end + 1, -99.0f); break;
  }
}

void fill_header(KEVR_IND_HEADER* h, int indno, const IndexHeader& x) {
  // Clearing comes first because the structure is reused, so nothing of the previous index's
  // header stays behind.
  std::memset(h, 0, sizeof *h);
  h->indno = indno;
  h->hfld1 = x.hfld1;
  h->hfld2 = x.hfld2;
  h->hfld3 = x.hfld3;
  put_text(h->htext1, sizeof h->htext1, x.htext1);
  put_text(h->htext2, sizeof h->htext2, x.htext2);
  std::memcpy(h->hgrp1, x.hgrp1, sizeof h->hgrp1);
  std::memcpy(h->hgrp2, x.hgrp2, sizeof h->hgrp2);
  std::memcpy(h->hgrp3, x.hgrp3, sizeof h->hgrp3);
  std::memcpy(h->hgrp4, x.hgrp4, sizeof h->hgrp4);
  std::memcpy(h->hgrp5, x.hgrp5, sizeof h->hgrp5);
  std::memcpy(h->hgrp6, x.hgrp6, sizeof h->hgrp6);  // hgrp6[0] too, which emptying keeps
}

// Spreads the records of `src` over the `n` arrays of `tab` by their array
// number, keeping their order within an array; false when a number is
// outside 1..n or an array overflows.
template <class R, class S, class F>
bool fill_arrays(KEVR_ARRAY** tab, int n, const std::vector<S>& src, std::vector<S>* scratch, F put) {
  // With every number checked up front, the runs taken below cover all the records and none is
  // silently dropped.
  for (const S& x : src)
    if (x.array < 1 || x.array > n) return false;
  *scratch = src;
  // Sorting a copy leaves the description untouched. Array numbers 2, 1, 2 become 1, 2, 2: array 1
  // takes scratch positions 0 to 0 and array 2 takes 1 to 2, in their given order.
  std::stable_sort(scratch->begin(), scratch->end(), [](const S& a, const S& b) { return a.array < b.array; });
  size_t lo = 0;
  for (int a = 0; a < n; ++a) {
    KEVR_ARRAY* arr = tab[a];
    size_t hi = lo;
    while (hi < scratch->size() && (*scratch)[hi].array == a + 1) ++hi;
    // The last element holds the array's missing-value template.
    if (arr == nullptr || arr->arr == nullptr || int64_t(hi - lo) > int64_t(arr->maxarr) - 1) return false;
    R* rows = static_cast<R*>(arr->arr);
    for (size_t i = lo; i < hi; ++i) {
      R r{};
      put((*scratch)[i], &r);
      rows[i - lo] = r;
    }
    // Set for an array without records too, where hi equals lo and the count becomes 0.
    arr->num = int(hi - lo);
    lo = hi;
  }
  return true;
}

// Releases what an open left bound, the list of a module that failed to bind too.
void release(KEVR_IND_STRUCT* ind) {
  kevr_ind_free_ind(ind, 0);
  for (const auto& m : kevr_ind_detail::kModules) {
    KEVR_OBJ_ELEM*& list = ind->*m.list;
    if (list != nullptr) kevr_obj_free(list);
    list = nullptr;
  }
}

}  // namespace

int build_index(const std::string& root, const Description& d, int setid, const Fail& fail) {
  const IndexLayout& lay = d.index_set;
  if (lay.setid != setid)
    return fail("the description's index set is " + std::to_string(lay.setid) + ", not " + std::to_string(setid));
  if (fail.stopped("create set " + std::to_string(setid))) return -1;
  const int made = kevr_ind_newset(root.c_str(), setid, IND_ALL_MODULES);
  if (made < 0) return fail("the set was not created");
  if (made == 2) return fail("the set exists already");
  if (save_calendar(root, lay.monthly ? KEVR_CALID_MONTHLY : KEVR_CALID_DAILY, d.calendar, fail) != 0) return -1;

  // Zero-initialised so that release finds null list pointers rather than garbage when the open
  // fails early.
  KEVR_IND_STRUCT ind{};
  const int k = kevr_ind_open(root.c_str(), setid, &ind, IND_ALL_MODULES, "RW", 0);
  if (k < 0) {
    // The library refuses series modules of unequal series counts here.
    const int rc = fail("set " + std::to_string(setid) + " does not open for writing");
    release(&ind);
    return rc;
  }
  // For failures after a successful open only, since it closes k. The result of `fail` is what the
  // caller gets; the result of the close is dropped.
  auto close = [&](const std::string& why) {
    const int rc = fail(why);
    kevr_ind_close(k, setid, &ind);
    release(&ind);
    return rc;
  };
  if (ind.ts_num != lay.series[0] || ind.rebal_num != lay.rebals || ind.list_num != lay.lists)
    return close("set " + std::to_string(setid) + " holds " + std::to_string(ind.ts_num) + " series, " +
                 std::to_string(ind.rebal_num) + " rebalancing and " + std::to_string(ind.list_num) +
                 " list arrays; the description has " + std::to_string(lay.series[0]) + ", " +
                 std::to_string(lay.rebals) + " and " + std::to_string(lay.lists));

  const int nser = ind.ts_num;
  // One slot per module and series, at m * nser + series - 1: with 3 series, module 2 series 1 is
  // slot 6. A 0 in `beg` means no value was seen, which works because period_of returns 0 only for
  // a date it does not find.
  std::vector<int> periods, beg(size_t(kIndSeriesModules) * size_t(nser)), end(beg.size());
  std::vector<Rebal> rebal_scratch;
  std::vector<ListEntry> list_scratch;
  for (const Index& x : d.indexes) {
    const std::string who = "INDNO " + std::to_string(x.indno);
    // One structure serves all the indexes, so it is emptied before each. The range step below
    // relies on this when it skips series without values.
    if (kevr_ind_null(&ind) != 0) return close(who + ": the structure does not empty");
    fill_header(ind.indhdr_rec, x.indno, x.header);
    const bool arrays_ok =
        fill_arrays<KEVR_IND_REBAL>(ind.rebal_arr, ind.rebal_num, x.rebals, &rebal_scratch,
                                    [](const Rebal& r, KEVR_IND_REBAL* o) {
                                      *o = KEVR_IND_REBAL{r.rbegdt,  r.renddt,  r.rfld[0], r.rfld[1],
                                                          r.rfld[2], r.rfld[3], r.rfld[4], r.rfld[5],
                                                          r.rval[0], r.rval[1], r.rval[2], r.rval[3]};
                                    }) &&
        fill_arrays<KEVR_IND_LIST>(ind.list_arr, ind.list_num, x.lists, &list_scratch,
                                   [](const ListEntry& l, KEVR_IND_LIST* o) {
                                     *o = KEVR_IND_LIST{l.lkey, l.lbegdt, l.lenddt, l.lflag, l.lvalue};
                                   });
    if (!arrays_ok) return close(who + ": more rebalancing or list records than the arrays hold");

    // Periods of the values, then each series' range, missing codes over it,
    // and the values: two passes, whatever the order of the series numbers.
    periods.resize(x.values.size());
    // The range tables outlive the loop turn; without this reset, an index would inherit the
    // previous one's ranges.
    std::fill(beg.begin(), beg.end(), 0);
    std::fill(end.begin(), end.end(), 0);
    for (size_t i = 0; i < x.values.size(); ++i) {
      const IndValue& v = x.values[i];
      // Must precede the slot arithmetic: a series number above nser would land in the next
      // module's slots or past the end of the tables.
      if (v.series < 1 || v.series > nser)
        return close(who + ": series " + std::to_string(v.series) + " beyond the " + std::to_string(nser) +
                     " series of the set");
      const int p = period_of(d.calendar, v.date);
      if (p == 0) return close(who + ": " + std::to_string(v.date) + " is not a date of the calendar");
      periods[i] = p;
      for (int m = 0; m < kIndSeriesModules; ++m) {
        if (!(v.given & (1u << m))) continue;
        const size_t s = size_t(m) * size_t(nser) + size_t(v.series - 1);
        // Values at periods 7, 4 and 9 give the range 4 to 9, with periods 5, 6 and 8 left at the
        // missing code.
        if (beg[s] == 0 || p < beg[s]) beg[s] = p;
        if (p > end[s]) end[s] = p;
      }
    }
    for (int m = 0; m < kIndSeriesModules; ++m) {
      KEVR_TIMESERIES** tab = series_table(ind, m);
      for (int s = 0; s < nser; ++s) {
        KEVR_TIMESERIES* ts = tab[s];
        const size_t at = size_t(m) * size_t(nser) + size_t(s);
        if (beg[at] == 0) continue;  // emptied by kevr_ind_null
        // A period is used directly as the array index, so the largest one allowed is maxarr - 1.
        if (ts == nullptr || ts->arr == nullptr || end[at] >= ts->maxarr)
          return close(who + ": more periods than the " + kIndSeriesNames[m] + " series hold");
        // Has to run before the values are put in, as it overwrites the whole range.
        fill_missing(ts, m, beg[at], end[at]);
        ts->beg = beg[at];
        ts->end = end[at];
      }
    }
    // Uses the periods saved by the first pass, so the calendar is not searched again. If a series
    // has two values for the same date and module, the later one in the description stands.
    for (size_t i = 0; i < x.values.size(); ++i) {
      const IndValue& v = x.values[i];
      for (int m = 0; m < kIndSeriesModules; ++m)
        if (v.given & (1u << m)) put_value(series_table(ind, m)[v.series - 1], m, periods[i], v.v[m]);
    }
    if (fail.stopped("insert " + who)) {
      kevr_ind_close(k, setid, &ind);
      release(&ind);
      return -1;
    }
    const int rc = kevr_ind_insert(k, setid, x.indno, &ind, IND_ALL_MODULES);
    if (rc != 0) return close(rc == 2 ? who + " given twice" : who + " was not written");
  }
  if (fail.stopped("close set " + std::to_string(setid))) {
    kevr_ind_close(k, setid, &ind);
    release(&ind);
    return -1;
  }
  // The close result is kept across release, so the structure is freed whether or not the close
  // succeeded. The `close` helper would not do here, as it would close the set a second time.
  const int rc = kevr_ind_close(k, setid, &ind);
  release(&ind);
  if (rc != 0) return fail("the set did not close");
  return 0;
}

}  // namespace detail
}  // namespace kevr_dbb
