// The frequency subset: one security's series on a fine calendar summarised
// onto the coarser calendar of a second stock structure, each kind of series
// by the rule the summary settings name, followed by a copy of the header and
// the event records, so that the target is a whole security on its own
// calendar. Every target series starts empty; a rule that does not fill a
// series leaves it empty. Summed volumes and trade counts that do not fit the
// target's integer elements are never loaded as wrapped numbers: volumes take
// the series' missing value with a warning, trade counts -99.
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../derived/kevr_trans.h"
#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

const char* const kFn = "kevr_stk_subset_freq";

// The series of a structure, present when its module is loaded.
KEVR_TIMESERIES* series(const KEVR_STK_STRUCT* s, KEVR_TIMESERIES* KEVR_STK_STRUCT::*ts, int bit) {
  // The module bit decides, not the pointer: a series whose bit is clear comes back as null even
  // if its pointer is set.
  return (s->loaded & bit) != 0 ? s->*ts : nullptr;
}

void empty(KEVR_TIMESERIES* ts) {
  // Periods count from 1, so the range 0 to 0 means no data. The elements themselves are not
  // cleared; readers must go by beg and end.
  if (ts != nullptr) ts->beg = ts->end = 0;
}

// A translation call and its report: location, message (50, or 51 with the
// call's name).
struct Site {
  int loc;
  int msg;
  const char* call;
};

// The result is false on every path, so a caller can report and leave in one return statement.
bool report(const Site& s) {
  if (s.msg == 51) kevr_errprintf(s.loc, 51, 103, 0, s.call, kFn);
  else kevr_errprintf(s.loc, 50, 103, 0, kFn);
  return false;
}

// Turns the zero-is-success codes of the kevr_trans calls into true and lets steps be chained with
// &&, where the first failure stops the rest and is reported once.
bool run(int rc, const Site& s) { return rc == 0 ? true : report(s); }

// An integer target series filled from a double temporary on its calendar:
// the totals of `source`, converted period by period by `convert`.
template <class Convert>
bool total_into_int(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, int subtype, const Site& make,
                    const Convert& convert) {
  // Summing in double first is what makes overflow detectable: adding straight into int elements
  // could wrap before anything could test the total. The temporary shares the target's calendar
  // and capacity, so period i means the same in both and no index needs translating.
  KEVR_TIMESERIES* tmp = nullptr;
  if (kevr_obj_init_ts(&tmp, KEVR_ELEM_DOUBLE, subtype, target->maxarr, target->caltype, 8, target->cal, nullptr) !=
      0) {
    // The temporary is released on this path too, since a failed set-up may leave something
    // allocated.
    kevr_obj_free_ts(&tmp, 0);
    return report(make);
  }
  bool ok = kevr_trans_total(source, tmp, 0) == 0;
  if (!ok) {
    report({5291, 51, "kevr_trans_total"});
  } else if (target->size != 4 || target->arr == nullptr || tmp->end >= target->maxarr) {
    // convert writes 4-byte ints up to index tmp->end, so that index must lie inside the target.
    // With maxarr 100 the highest end allowed is 99; an end of 100 is refused and reported as
    // needing 101 elements.
    kevr_errprintf(5291, 2159, 101, 0, "target capacity", target->maxarr, tmp->end + 1, kFn);
    ok = false;
  } else {
    const double* v = static_cast<const double*>(tmp->arr);
    int* out = static_cast<int*>(target->arr);
    // The target takes the range of the totals; until here it still has the empty range it was
    // given at the start, so a failure above leaves it empty.
    target->beg = tmp->beg;
    target->end = tmp->end;
    convert(v, out, tmp->beg, tmp->end);
  }
  // A failed release counts only when all else went well; after an earlier failure the result is
  // false already and a second report would hide the cause.
  if (kevr_obj_free_ts(&tmp, 0) != 0 && ok) return report({5292, 51, "kevr_obj_free_ts"});
  return ok;
}

// The double total fits an int once truncated (false for NaN).
bool fits_int(double v) { return v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0; }

bool sum_volumes(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* dst, double factor) {
  KEVR_TIMESERIES* from = series(src, &KEVR_STK_STRUCT::vol_ts, STK_VOLUMES);
  KEVR_TIMESERIES* to = series(dst, &KEVR_STK_STRUCT::vol_ts, STK_VOLUMES);
  // A double target can hold the totals as they are, so it needs neither the temporary nor the
  // range checks.
  if (to != nullptr && to->arrtype == KEVR_ELEM_DOUBLE)
    return run(kevr_trans_total(from, to, 0), {3351, 51, "kevr_trans_total"});
  if (to == nullptr || from == nullptr) return report({3351, 51, "kevr_trans_total"});
  const int* caldt = to->cal != nullptr ? to->cal->caldt : nullptr;
  return total_into_int(from, to, 6, {999, 51, "kevr_obj_init_ts(vol_double_ts)"},
                        [&](const double* v, int* out, int beg, int end) {
                          // Element 0 lies outside the periods and holds the series' missing
                          // value. It is converted first because the loop below stores it for each
                          // total that does not fit; if it does not fit itself, 0 stands in.
                          const double t0 = v[0];
                          out[0] = fits_int(t0) ? int(t0) : 0;
                          const int missing = out[0];
                          // The i >= 1 test makes an empty result, whose beg is 0, skip the loop,
                          // so element 0 is not processed as a period.
                          for (int i = beg; i >= 1 && i <= end; ++i) {
                            const double x = v[i];
                            if (x > 0.0) {
                              // Adding half the factor before dividing rounds to the nearest unit
                              // once the cast truncates. With factor 100, 1250 gives 1300 / 100 =
                              // 13, while 1249 gives 12.99 and is stored as 12.
                              const double q = (x + factor / 2.0) / factor;
                              if (!fits_int(q)) {
                                std::fprintf(stderr, "warning: permno %d volume %13.0lf on %d too big, loading %d\n",
                                             src->permno, x, caldt != nullptr ? caldt[i] : 0, missing);
                                out[i] = missing;
                              } else {
                                out[i] = int(q);
                              }
                            } else {
                              // Zero and negative values are codes or empty totals, not volumes,
                              // so they are copied without scaling; dividing -99 by a factor of
                              // 100 would destroy the code.
                              out[i] = fits_int(x) ? int(x) : missing;
                            }
                          }
                        });
}

// Works like sum_volumes but without a scaling factor, and a count that does not fit becomes a
// fixed -99 instead of the value in element 0.
bool sum_trades(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* dst) {
  KEVR_TIMESERIES* from = series(src, &KEVR_STK_STRUCT::numtrd_ts, STK_TRADES);
  KEVR_TIMESERIES* to = series(dst, &KEVR_STK_STRUCT::numtrd_ts, STK_TRADES);
  if (to != nullptr && to->arrtype == KEVR_ELEM_DOUBLE)
    return run(kevr_trans_total(from, to, 0), {3351, 51, "kevr_trans_total"});
  if (to == nullptr || from == nullptr) return report({3351, 51, "kevr_trans_total"});
  return total_into_int(from, to, 7, {5290, 51, "kevr_obj_init_ts(numtrd_double_ts)"},
                        [&](const double* v, int* out, int beg, int end) {
                          out[0] = fits_int(v[0]) ? int(v[0]) : -99;
                          for (int i = beg; i >= 1 && i <= end; ++i) {
                            // NaN fails this test as well and ends up as -99, so the cast below is
                            // reached only with a value an int can represent.
                            if (fits_int(v[i])) {
                              out[i] = int(v[i]);
                              continue;
                            }
                            std::fprintf(stderr, "the double value %f is too big", v[i]);
                            std::fputs(" to copy into an int array,", stderr);
                            std::fputs(" will put -99 instead.\n", stderr);
                            out[i] = -99;
                          }
                        });
}

// The alternate price: the last valid price of each target period, with its
// date in the target's trades series. Report sites by spread rule.
bool alt_price(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* dst, int rule) {
  // Rules 2 and 6 report with the name of the failing call, rules 3 and 5 with the plain message.
  // The rule changes only the reports; the work done is the same for all of them.
  const bool named = rule == 2 || rule == 6;
  const Site make = rule == 5 ? Site{9999, 50, nullptr} : named ? Site{3347, 51, "kevr_obj_init_ts(prcflag_ts)"}
                                                                 : Site{3347, 50, nullptr};
  const Site fill = rule == 5 ? Site{9999, 50, nullptr} : named ? Site{3348, 51, "kevr_trans_last_previous"}
                                                                 : Site{3348, 50, nullptr};
  const Site release{rule == 5 ? 9999 : named ? 5288 : 5289, 51, "kevr_obj_free_ts"};
  KEVR_TIMESERIES* to = series(dst, &KEVR_STK_STRUCT::altprc_ts, STK_ALTPRCS);
  // The target series is needed for its capacity and calendar below, so its absence is reported as
  // a failed set-up.
  if (to == nullptr) return report(make);
  // The translation wants a place for one flag per target period. The flags are not used
  // afterwards, so they live in a temporary that is released before returning.
  KEVR_TIMESERIES* flags = nullptr;
  if (kevr_obj_init_ts(&flags, KEVR_ELEM_INT, 25, to->maxarr, to->caltype, 4, to->cal, nullptr) != 0) {
    kevr_obj_free_ts(&flags, 0);
    return report(make);
  }
  // The target's trades series is passed to receive dates. Under these rules it therefore holds no
  // trade counts, and sum_trades must not run for the same target.
  const bool ok = kevr_trans_last_previous(series(src, &KEVR_STK_STRUCT::prc_ts, STK_PRICES), to, flags,
                                           series(dst, &KEVR_STK_STRUCT::numtrd_ts, STK_TRADES), 0) == 0;
  if (!ok) report(fill);
  if (kevr_obj_free_ts(&flags, 0) != 0 && ok) return report(release);
  return ok;
}

// Copies the records of src into dst; false when dst has no room for them.
bool copy_records(KEVR_ARRAY* from, KEVR_ARRAY* to, int loc) {
  // An array absent on either side is not an error: the two structures may have different modules
  // loaded, and there is simply nothing to copy.
  if (from == nullptr || to == nullptr) return true;
  // The records are copied as raw bytes, so both sides must have the same record size; a
  // difference is refused with the same report as a lack of room.
  if (from->arr == nullptr || to->arr == nullptr || from->size != to->size || from->num < 0 ||
      from->num > to->maxarr) {
    kevr_errprintf(loc, 1702, 101, 0, to->maxarr, kFn);
    return false;
  }
  if (from->num > 0) std::memcpy(to->arr, from->arr, size_t(from->num) * size_t(from->size));
  // Set even when the source has no records, so that records left in the target from an earlier
  // security do not survive.
  to->num = from->num;
  return true;
}

KEVR_ARRAY* events(const KEVR_STK_STRUCT* s, KEVR_ARRAY* a) { return (s->loaded & STK_EVENTS) != 0 ? a : nullptr; }

// The header but its dates, the delistings (returns missing), the header
// dates from the target's series, then the other event records.
bool copy_security(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* dst) {
  // The number is also kept outside the header, so it is copied even when one side has no header
  // loaded.
  dst->permno = src->permno;
  if (src->header != nullptr && dst->header != nullptr && (dst->loaded & STK_HEAD)) {
    // The source's dates belong to the fine calendar. The target's own are put back after the
    // whole-structure copy, and the reset below brings them in line with its series.
    const int begdt = dst->header->begdt, enddt = dst->header->enddt;
    *dst->header = *src->header;
    dst->header->begdt = begdt;
    dst->header->enddt = enddt;
  }
  KEVR_ARRAY* dl = events(dst, dst->delist_arr);
  if (!copy_records(events(src, src->delist_arr), dl, 5294)) return false;
  // The record size is checked before the cast, because the loop writes through the fields of
  // KEVR_STK_DELIST.
  if (dl != nullptr && dl->size == int(sizeof(KEVR_STK_DELIST))) {
    auto* r = static_cast<KEVR_STK_DELIST*>(dl->arr);
    for (int i = 0; i < dl->num; ++i) r[i].dlretx = r[i].dlret = -88.0f;
  }
  // The event bit is masked out of the modules handed over. This must come after the series are
  // filled, and the caller later reads the header's end date to tell whether the target holds any
  // data.
  kevr_stk_delrng_resetdt(dst, dst->loaded & ~STK_EVENTS);
  if (!copy_records(events(src, src->names_arr), events(dst, dst->names_arr), 5294) ||
      !copy_records(events(src, src->dists_arr), events(dst, dst->dists_arr), 5294) ||
      !copy_records(events(src, src->shares_arr), events(dst, dst->shares_arr), 5294) ||
      !copy_records(events(src, src->nasdin_arr), events(dst, dst->nasdin_arr), 5294))
    return false;
  if ((src->loaded & STK_GROUPS) && (dst->loaded & STK_GROUPS) && src->group_arr != nullptr) {
    // A target with fewer groups than the source is refused outright, so no group is dropped
    // silently. A target with more is accepted.
    if (dst->group_arr == nullptr || dst->num_groups < src->num_groups) {
      kevr_errprintf(5295, 1702, 101, 0, dst->num_groups, kFn);
      return false;
    }
    for (int g = 0; g < dst->num_groups; ++g) {
      // Surplus target groups are emptied so that they do not keep records of an earlier security.
      // With 2 source groups and 5 in the target, groups 0 and 1 are copied and 2 to 4 get num 0.
      if (g >= src->num_groups) {
        if (dst->group_arr[g] != nullptr) dst->group_arr[g]->num = 0;
        continue;
      }
      if (!copy_records(src->group_arr[g], dst->group_arr[g], 5295)) return false;
    }
  }
  return true;
}

// With spread rule 2: a target series whose first period lies after the
// source's first price begins one period earlier with that price (or date).
void extend_back(const KEVR_TIMESERIES* prc, KEVR_TIMESERIES* ts, bool dates) {
  // A series beginning at period 1 has no earlier period to take, and stepping back would
  // overwrite element 0. An empty series, with beg 0, is stopped by the same test. The size checks
  // cover the 4-byte access below.
  if (ts == nullptr || prc == nullptr || prc->beg < 1 || prc->cal == nullptr || ts->cal == nullptr ||
      ts->beg <= 1 || ts->beg > ts->cal->ndays || ts->size != 4 || prc->size != 4)
    return;
  const int first = prc->cal->caldt[prc->beg];
  // A first period dated on or before the first price already covers it and is left alone.
  if (ts->cal->caldt[ts->beg] <= first) return;
  // The range grows before the store, so the new value goes into the added period: a series
  // beginning at period 5 now begins at 4, and periods 5 onward are untouched.
  --ts->beg;
  if (dates) static_cast<int*>(ts->arr)[ts->beg] = first;
  else static_cast<float*>(ts->arr)[ts->beg] = static_cast<const float*>(prc->arr)[prc->beg];
}

}  // namespace

// Returns -1 after a report, otherwise the number of periods in the target's prices: a range of 3
// to 14 gives 12. Zero is not a failure; it means the target has no prices. Series are filled
// first, then the header and events are copied. A failure midway leaves the target partly filled,
// so its contents must not be used after -1.
int kevr_stk_subset_freq(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* dst, const KEVR_STK_SUM_PARAMS* sum) {
  if (src == nullptr || dst == nullptr || sum == nullptr) {
    kevr_errprintf(3323, 1332, 101, 0, src == nullptr ? "src" : dst == nullptr ? "dst" : "sum", kFn);
    return -1;
  }
  // An end date of 0 marks a security without data, which is refused before the target is touched.
  if (src->header == nullptr || src->header->enddt == 0) {
    kevr_errprintf(3323, 1713, 101, 0, src->header != nullptr ? src->header->permno : src->permno, kFn);
    return -1;
  }
  using S = KEVR_STK_STRUCT;
  KEVR_TIMESERIES* sprc = series(src, &S::prc_ts, STK_PRICES);
  KEVR_TIMESERIES* dprc = series(dst, &S::prc_ts, STK_PRICES);
  KEVR_TIMESERIES* slow = series(src, &S::bidlo_ts, STK_LOWS);
  KEVR_TIMESERIES* dlow = series(dst, &S::bidlo_ts, STK_LOWS);
  KEVR_TIMESERIES* shigh = series(src, &S::askhi_ts, STK_HIGHS);
  KEVR_TIMESERIES* dhigh = series(dst, &S::askhi_ts, STK_HIGHS);
  KEVR_TIMESERIES* svol = series(src, &S::vol_ts, STK_VOLUMES);
  KEVR_TIMESERIES* dvol = series(dst, &S::vol_ts, STK_VOLUMES);
  KEVR_TIMESERIES* dspread = series(dst, &S::spread_ts, STK_SPREADS);
  // One series serves two purposes: spread rule 4 fills it with trade counts, while rules 2, 3, 5
  // and 6 store the dates of the alternate prices in it.
  KEVR_TIMESERIES* ddates = series(dst, &S::numtrd_ts, STK_TRADES);
  KEVR_TIMESERIES* dalt = series(dst, &S::altprc_ts, STK_ALTPRCS);
  // Emptying comes before any rule runs, because the rules that do nothing rely on it; otherwise a
  // reused target would keep the previous security's ranges.
  for (KEVR_TIMESERIES* ts : {dprc, dlow, dhigh, dvol, series(dst, &S::ret_ts, STK_RETURNS),
                              series(dst, &S::retx_ts, STK_RETXS), series(dst, &S::bid_ts, STK_BIDS),
                              series(dst, &S::ask_ts, STK_ASKS), dspread, ddates, dalt})
    empty(ts);

  switch (sum->sum_prc) {
    case 0: if (!run(kevr_trans_last(sprc, dprc, 0), {3324, 50, nullptr})) return -1; break;
    case 1: if (!run(kevr_trans_average(sprc, dprc, 0), {3325, 50, nullptr})) return -1; break;
    case 2: if (!run(kevr_trans_median(sprc, dprc, 0), {3326, 50, nullptr})) return -1; break;
    case 3: break;
    case 4:
      // The distributions are taken from the source, since the target's own event records are not
      // copied until all series are done.
      if (!run(kevr_trans_last_closest(sprc, dprc, events(src, src->dists_arr), 20, 0), {3327, 50, nullptr}))
        return -1;
      break;
    case 5: {
      // Flags and dates of the last values, one per target period.
      const int n = dprc != nullptr && dprc->cal != nullptr && dprc->cal->ndays > 0 ? dprc->cal->ndays + 1 : 1;
      // Periods count from 1, so 12 periods need 13 entries. Without a usable calendar one entry
      // remains, which keeps the pointers passed on from being those of empty vectors.
      std::vector<int> flags(size_t(n), 0), dates(size_t(n), 0);
      // Only a negative result is a failure here, unlike the other translations, where anything
      // but 0 is; run() would therefore reject positive results.
      if (kevr_trans_lastdel(sprc, dprc, flags.data(), dates.data()) < 0) {
        report({5287, 50, nullptr});
        return -1;
      }
      break;
    }
    default:
      kevr_errprintf(3328, 1714, 101, 0, "price", sum->sum_prc, kFn);
      return -1;
  }

  switch (sum->sum_sp) {
    case 0:
      if (!run(kevr_trans_last(slow, dlow, 0), {3329, 50, nullptr}) ||
          !run(kevr_trans_last(shigh, dhigh, 0), {3330, 50, nullptr}))
        return -1;
      break;
    case 1:
      if (!run(kevr_trans_min(slow, dlow, 0), {3331, 50, nullptr}) ||
          !run(kevr_trans_max(shigh, dhigh, 0), {3332, 50, nullptr}))
        return -1;
      break;
    // Rule 2 takes the extremes from the source's prices, where rule 1 takes them from its lows
    // and highs.
    case 2:
      if (!run(kevr_trans_min(sprc, dlow, 0), {3333, 50, nullptr}) ||
          !run(kevr_trans_max(sprc, dhigh, 0), {3334, 50, nullptr}))
        return -1;
      break;
    case 3: break;
    default:
      kevr_errprintf(3335, 1714, 101, 0, "sp ", sum->sum_sp, kFn);
      return -1;
  }

  switch (sum->sum_vol) {
    case 0: if (!run(kevr_trans_last(svol, dvol, 0), {3336, 50, nullptr})) return -1; break;
    case 1: if (!sum_volumes(src, dst, sum->sum_vol_factor)) return -1; break;
    case 2: if (!run(kevr_trans_average(svol, dvol, 0), {3338, 50, nullptr})) return -1; break;
    case 3: if (!run(kevr_trans_median(svol, dvol, 0), {3339, 50, nullptr})) return -1; break;
    case 4: break;
    default:
      kevr_errprintf(3340, 1714, 101, 0, "volume", sum->sum_vol, kFn);
      return -1;
  }

  switch (sum->sum_ret) {
    case 0: break;
    case 1:
    // Both rules compound the total returns. Rule 2 goes on to the returns in retx_ts, which rule
    // 1 leaves empty.
    case 2:
      if (!run(kevr_trans_comp_returns(series(src, &S::ret_ts, STK_RETURNS), series(dst, &S::ret_ts, STK_RETURNS), 0),
               {sum->sum_ret == 1 ? 3341 : 3342, 50, nullptr}))
        return -1;
      if (sum->sum_ret == 2 &&
          !run(kevr_trans_comp_returns(series(src, &S::retx_ts, STK_RETXS), series(dst, &S::retx_ts, STK_RETXS), 0),
               {3343, 50, nullptr}))
        return -1;
      break;
    default:
      kevr_errprintf(3344, 1714, 101, 0, "returns", sum->sum_ret, kFn);
      return -1;
  }

  KEVR_TIMESERIES* sspread = series(src, &S::spread_ts, STK_SPREADS);
  // Shared by rules 2, 4 and 6. A failed bid stops the ask from being tried.
  auto bid_ask = [&]() {
    return run(kevr_trans_last(series(src, &S::bid_ts, STK_BIDS), series(dst, &S::bid_ts, STK_BIDS), 0),
               {3349, 51, "kevr_trans_last(bid_ts)"}) &&
           run(kevr_trans_last(series(src, &S::ask_ts, STK_ASKS), series(dst, &S::ask_ts, STK_ASKS), 0),
               {3350, 51, "kevr_trans_last(ask_ts)"});
  };
  switch (sum->sum_spread) {
    case 0:
      if (!run(kevr_trans_spread(sprc, shigh, slow, dspread, 3), {3345, 50, nullptr})) return -1;
      break;
    case 1: break;
    // The spread comes from the source's prices, highs and lows, whereas rules 5 and 6 carry over
    // the source's own spread series.
    case 2:
      if (!run(kevr_trans_spread(sprc, shigh, slow, dspread, 3), {3346, 51, "kevr_trans_spread"}) ||
          !alt_price(src, dst, 2) || !bid_ask())
        return -1;
      break;
    case 3:
      if (!alt_price(src, dst, 3)) return -1;
      break;
    case 4:
      if (!bid_ask() || !sum_trades(src, dst)) return -1;
      break;
    case 5:
      if (!alt_price(src, dst, 5) || !run(kevr_trans_last(sspread, dspread, 3), {9999, 50, nullptr})) return -1;
      break;
    case 6:
      if (!run(kevr_trans_last(sspread, dspread, 0), {3349, 51, "kevr_trans_last(spread)"}) ||
          !alt_price(src, dst, 6) || !bid_ask())
        return -1;
      break;
    default:
      kevr_errprintf(3352, 1714, 101, 0, "spread", sum->sum_spread, kFn);
      return -1;
  }

  // Placed after every rule because the header dates are derived from the finished series.
  if (!copy_security(src, dst)) return -1;

  // Price and date are moved back together so that the added period has both. This follows the
  // header reset, so the added period plays no part in the header dates.
  if (sum->sum_spread == 2) {
    extend_back(sprc, dalt, false);
    extend_back(sprc, ddates, true);
  }

  // Price rule 3 is let through because its prices are empty by choice, not for lack of data; the
  // header check below still applies to it.
  if (dprc != nullptr && dprc->end == 0 && sum->sum_prc != 3) {
    dprc->beg = 0;
    return 0;
  }
  if (dst->header == nullptr || dst->header->enddt == 0) {
    // Clearing the start date as well keeps the header from showing a beginning without an end.
    if (dst->header != nullptr) dst->header->begdt = 0;
    return 0;
  }
  // Emptied prices count no period.
  return dprc != nullptr && dprc->beg > 0 && dprc->end >= dprc->beg ? dprc->end - dprc->beg + 1 : 0;
}
