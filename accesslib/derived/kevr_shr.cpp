// Shares outstanding: imputation of a gap-free array of share periods from the
// observations, the share factors of the distributions and the name changes;
// the reduction back to observations; the number on a date and per period.
#include <algorithm>
#include <climits>
#include <cstring>

#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_copy.h"
#include "../calendars/kevr_cal.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_ret.h"

// Turns observations of shares outstanding into consecutive periods with a number, a start, an end
// and a flag, and answers lookups by date or calendar period from them. The imputing entry points
// all end in impute, which merges by date in scratch arrays before it writes the caller's array;
// reduce goes the other way and drops records by their flag. The lookups use the shares as they
// stand when these already have the wanted subtype; otherwise choose builds temporary arrays that
// release frees. Functions that take a KEVR_STK_STRUCT may redirect its shares pointers during the
// call, so one structure must not serve two calls at once.
const KEVR_STK_SHARE nullshare = {0, 0, 0, 0};

namespace {

constexpr const char* kImpFn = "kevr_shr_imp";
constexpr int kShareType = 53;

template <class T>
T* rec_at(const KEVR_ARRAY* a, int i) {
  return reinterpret_cast<T*>(static_cast<unsigned char*>(a->arr) + size_t(i) * size_t(a->size));
}

template <class T>
bool readable(const KEVR_ARRAY* a, int type) {
  // An empty array passes even without storage; a null arr is refused only when num claims
  // records.
  return a != nullptr && a->arrtype == type && a->size >= int(sizeof(T)) && a->num >= 0 &&
         a->num <= a->maxarr && (a->num == 0 || a->arr != nullptr);
}

int count_of(const KEVR_ARRAY* a) { return a != nullptr ? a->num : 0; }

// Integer part of v + 0.5 within the range of an int.
int round_half(double v) {
  // 2.4 gives 2 and 2.5 gives 3. The limits are tested before the cast because converting a double
  // outside the range of int is undefined; NaN fails the first comparison and becomes 0.
  v += 0.5;
  if (!(v > double(INT_MIN))) return v != v ? 0 : INT_MIN;
  if (v >= double(INT_MAX)) return INT_MAX;
  return int(v);
}

struct ImpInputs {
  // Must not be null and must hold raw observations; impute reads its maxarr before any other
  // test.
  KEVR_ARRAY* shares;
  KEVR_ARRAY* dists;   // may be null: no distributions
  KEVR_ARRAY* names;   // may be null: no name records
  KEVR_ARRAY* delist;  // may be null: no delisting
  const KEVR_STK_HEADER* hdr;  // null when the header is not loaded
  KEVR_TIMESERIES* prc;        // may be null
};

// Merges observations and distributions by date into W, rolls numbers forward and then back, and
// merges the result with the name changes into out. All inputs must be in date order. The flags
// written are 0 for an observation, a positive number for distribution index + 1, -1 for the
// period opened before an early distribution, -2 for the header start, and -3 for a name change or
// an observation that came with flag 2.
int impute(const ImpInputs& in, KEVR_ARRAY* out, int keepdup, int subtype, int hdrstart) {
  int code = kevr_obj_verify_arr(in.shares, kShareType, KEVR_SHARES_RAW_NUM, in.shares->maxarr);
  if (code == 0 && in.shares->size != int(sizeof(KEVR_STK_SHARE))) code = 1280;
  if (code != 0) {
    kevr_errprintf(4966, code, 101, 0, kImpFn);
    return -1;
  }
  code = out == nullptr ? 1276 : kevr_obj_verify_arr(out, kShareType, subtype, in.shares->maxarr);
  if (code == 0 && out->size != int(sizeof(KEVR_STK_SHARE))) code = 1280;
  if (code != 0) {
    kevr_errprintf(4967, code, 101, 0, kImpFn);
    return -1;
  }
  if ((in.dists != nullptr && !readable<KEVR_STK_DIST>(in.dists, 52)) ||
      (in.names != nullptr && !readable<KEVR_STK_NAME>(in.names, 51)) ||
      (in.delist != nullptr && !readable<KEVR_STK_DELIST>(in.delist, 54))) {
    kevr_errprintf(4966, 1272, 101, 0, kImpFn);
    return -1;
  }
  const int ns = in.shares->num;
  // Without observations there is no number to carry, so the result is empty even if distributions
  // or names exist.
  if (ns == 0) {
    out->num = 0;
    return 0;
  }
  const int cap = out->maxarr;
  KEVR_ARRAY* warr = nullptr;
  KEVR_ARRAY* farr = nullptr;
  if (kevr_obj_init_arr(&warr, out->arrtype, out->subtype, cap, out->size, nullptr) != 0) {
    kevr_obj_free_arr(&warr, 0);
    kevr_errprintf(6999, 51, 103, 0, "kevr_obj_init_arr", kImpFn);
    return -1;
  }
  if (kevr_obj_init_arr(&farr, KEVR_ELEM_FLOAT, 0, cap, int(sizeof(float)), nullptr) != 0) {
    kevr_obj_free_arr(&farr, 0);
    kevr_obj_free_arr(&warr, 0);
    kevr_errprintf(4988, 50, 103, 0, kImpFn);
    return -1;
  }
  auto fail = [&] {
    kevr_obj_free_arr(&farr, 0);
    kevr_obj_free_arr(&warr, 0);
    return -1;
  };
  auto* W = static_cast<KEVR_STK_SHARE*>(warr->arr);
  // F[i] is the share factor that leads from record i - 1 to record i; it runs parallel to W and
  // its first element takes no part in the arithmetic.
  auto* F = static_cast<float*>(farr->arr);
  const KEVR_STK_SHARE* S = static_cast<const KEVR_STK_SHARE*>(in.shares->arr);
  const int nd = count_of(in.dists);
  const int nn = count_of(in.names);
  auto D = [&](int i) -> const KEVR_STK_DIST& { return *rec_at<KEVR_STK_DIST>(in.dists, i); };
  auto N = [&](int i) -> const KEVR_STK_NAME& { return *rec_at<KEVR_STK_NAME>(in.names, i); };
  auto usable = [&](const KEVR_STK_DIST& d) {
    // A factor of 0 changes nothing, and -1 would multiply the shares by 0. Distribution codes
    // 4000 to 4999 count only for subtype 0.
    const double f = d.facshr;
    return f != 0.0 && f != -1.0 && !(d.distcd / 1000 == 4 && subtype != 0);
  };
  auto room = [&](int n, int loc, int limit) {
    // Has to be asked before each write to W, since distributions can push the count beyond the
    // number of observations.
    if (n < limit) return true;
    kevr_errprintf(loc, 2073, 101, 0, warr->arrtype, n, cap, kImpFn);
    return false;
  };

  int n = 0;
  bool started = false;
  // The number is left at 0 here and comes from the back-fill; started lets the record be taken
  // out again later if it covers no time.
  if (hdrstart == 1 && in.hdr != nullptr && in.hdr->begdt > 0) {
    if (!room(0, 4969, cap)) return fail();
    W[0] = KEVR_STK_SHARE{0, in.hdr->begdt, 0, -2};
    n = 1;
    started = true;
  }
  // The share factor of distribution d and the usable ones of its date; d is
  // left at the last distribution of the date.
  auto group_factor = [&](int& d) {
    float f = D(d).facshr;
    // Factors of one date are added, not compounded: 0.5 and 0.1 turn 1000 shares into 1600. The
    // record's flag then names the last distribution of that date.
    while (d + 1 < nd && D(d + 1).exdt == D(d).exdt) {
      ++d;
      if (usable(D(d))) f += D(d).facshr;
    }
    return f;
  };
  auto from_previous = [&](int k) {
    // Needs F[k] to be set first. With 1000 shares before and a factor of 0.5 the result is 1500;
    // the very first record has nothing before it and gets 0.
    return k > 0 ? round_half(double(W[k - 1].shrout) * (1.0 + double(F[k]))) : 0;
  };
  auto observation = [&](const KEVR_STK_SHARE& o) {
    // Flag 2 becomes -3 so that such an observation is treated like a name change record;
    // kevr_shr_reimp turns -3 back into 2.
    return KEVR_STK_SHARE{o.shrout, o.shrsdt, 0, o.shrflg == 2 ? -3 : 0};
  };

  int s = 0, d = 0;
  bool backfilled = false;
  while (s < ns && d < nd) {
    const int v = S[s].shrsdt;
    const int A = D(d).exdt;
    if (v < A) {
      if (!room(n, 4970, cap)) return fail();
      W[n] = observation(S[s]);
      F[n] = 0.0f;
      ++n;
      ++s;
    } else if (!usable(D(d))) {
      ++d;
    } else {
      // On a shared date a flagged observation gives way to the distribution. One with another
      // flag stays and is written right after the distribution, so two records of that date exist
      // until duplicates are removed.
      if (v == A && (S[s].shrflg == 2 || S[s].shrflg == -3)) ++s;
      if (!room(n, 4971, cap)) return fail();
      F[n] = group_factor(d);
      // Once an observation has been passed, the number follows from the record before; until then
      // it is unknown and 0 marks it for the back-fill.
      if (s > 0) {
        W[n].shrout = from_previous(n);
      } else {
        if (!backfilled) {
          // The first distribution before any observation also needs a period in front of it, to
          // hold the number from before the change. This happens once and takes two slots, hence
          // the limit of cap - 1.
          backfilled = true;
          if (!room(n, 4972, cap - 1)) return fail();
          W[n] = KEVR_STK_SHARE{0, kevr_cal_decr(A), 0, -1};
          // The factor was stored at slot n, but the distribution's record moves one further, so
          // its factor has to move along.
          F[n + 1] = F[n];
          F[n] = 0.0f;
          ++n;
        }
        W[n].shrout = 0;
      }
      W[n].shrsdt = A;
      W[n].shrsenddt = 0;
      W[n].shrflg = d + 1;
      ++n;
      ++d;
    }
  }
  for (; s < ns; ++s) {
    if (!room(n, 4973, cap)) return fail();
    W[n] = observation(S[s]);
    F[n] = 0.0f;
    ++n;
  }
  for (; d < nd; ++d) {
    if (!usable(D(d))) continue;
    if (!room(n, 4974, cap)) return fail();
    const int A = D(d).exdt;
    // group_factor must run before the record is built: it fills F[n] for from_previous and moves
    // d, on which the flag depends.
    F[n] = group_factor(d);
    W[n] = KEVR_STK_SHARE{from_previous(n), A, 0, d + 1};
    ++n;
  }
  // Back-fill the periods before the first known number.
  int k = 0;
  while (k < n && W[k].shrout == 0) ++k;
  // Record k is the first with a number and is an observation, because 0 times a factor rounds to
  // 0, so its neighbour takes the number unchanged. If all numbers are 0, nothing is filled.
  if (k > 0 && k < n) {
    W[k - 1].shrout = W[k].shrout;
    for (int j = k - 1; j >= 1; --j) {
      // Undoes the factor going back: with F[j] = 1.0 and 1000 shares after the distribution, the
      // period before gets 500. The sum of a date's factors can still be -1, for example from two
      // of -0.5, which would divide by zero.
      const double g = 1.0 + double(F[j]);
      W[j - 1].shrout = g == 0.0 ? W[j].shrout : round_half(double(W[j].shrout) / g);
    }
  }
  warr->num = n;

  // Merge with the name changes into out.
  const int hbeg = in.hdr ? in.hdr->begdt : 0;
  const int hend = in.hdr ? in.hdr->enddt : 99999999;
  const bool monthly = in.prc == nullptr || (in.prc->cal != nullptr && in.prc->cal->calid == KEVR_CALID_MONTHLY);
  int j = 0;
  while (j < nn) {
    const int c = N(j).namedt;
    // Dates are compared by year and month first. With a header start of 19900115 a name of
    // 19900110 is kept on a monthly calendar but skipped otherwise; one of 19891231 is skipped in
    // both cases.
    if (c / 100 < hbeg / 100 || (c / 100 == hbeg / 100 && c < hbeg && !monthly)) ++j;
    else break;
  }
  auto* O = static_cast<KEVR_STK_SHARE*>(out->arr);
  auto oroom = [&](int m, int loc) {
    if (m < cap) return true;
    kevr_errprintf(loc, 2073, 101, 0, out->arrtype, m, cap, kImpFn);
    return false;
  };
  int m = 0;
  s = 0;
  while (s < n && j < nn) {
    const int w = W[s].shrsdt;
    const int c = N(j).namedt;
    if (w <= c) {
      if (!oroom(m, 7000)) return fail();
      O[m] = W[s];
      O[m++].shrsenddt = 0;
      // A name change on the date of an existing record needs no record of its own.
      if (w == c) ++j;
      ++s;
    } else {
      if (!oroom(m, 7001)) return fail();
      // A name change splits the running period: the number of the record before is repeated, or 0
      // is written when none came before, which is filled in below.
      if (c <= hend) O[m++] = KEVR_STK_SHARE{s > 0 ? W[s - 1].shrout : 0, c, 0, -3};
      ++j;
    }
  }
  for (; s < n; ++s) {
    if (!oroom(m, 7002)) return fail();
    O[m] = W[s];
    O[m++].shrsenddt = 0;
  }
  for (; j < nn && N(j).namedt <= hend; ++j) {
    if (!oroom(m, 7003)) return fail();
    O[m++] = KEVR_STK_SHARE{n > 0 ? W[n - 1].shrout : 0, N(j).namedt, 0, -3};
  }

  // Leading zeros take the first known number.
  k = 0;
  while (k < m && O[k].shrout == 0) ++k;
  // This has to follow the merge, since name changes inserted before the first share record carry
  // 0 as well.
  if (k < m)
    for (int i = 0; i < k; ++i) O[i].shrout = O[k].shrout;
  // End dates.
  for (int i = 0; i + 1 < m; ++i) O[i].shrsenddt = kevr_cal_decr(O[i + 1].shrsdt);
  if (m > 0) {
    // The last period stays open when there is no header or when the header ends before that
    // period starts.
    int lastend = 99999999;
    if (in.hdr != nullptr && hend >= O[m - 1].shrsdt) {
      if (count_of(in.delist) > 0) {
        const KEVR_STK_DELIST& dl = *rec_at<KEVR_STK_DELIST>(in.delist, 0);
        // A later price date after both the delisting and the header end extends the last period
        // to just before nextdt; otherwise the later of the delisting date and the header end
        // closes it. Only the first delisting record is looked at.
        if (dl.nextdt > dl.dlstdt && dl.nextdt > hend) lastend = kevr_cal_decr(dl.nextdt);
        else lastend = std::max(dl.dlstdt, hend);
      } else {
        lastend = hend;
      }
    }
    O[m - 1].shrsenddt = lastend;
  }
  auto remove_first = [&] {
    // Source and target overlap, so memmove is needed; the caller must make sure that m is above
    // 0.
    std::memmove(O, O + 1, size_t(m - 1) * sizeof(KEVR_STK_SHARE));
    --m;
  };
  // When another record begins on the header start date, the first record's end falls before its
  // start and it covers nothing.
  if (started && m > 0 && O[0].shrsdt >= O[0].shrsenddt) remove_first();
  if (in.prc != nullptr && m > 0 && in.prc->cal != nullptr && in.prc->cal->caldt != nullptr &&
      in.prc->cal->maxarr > 1 && O[0].shrsdt < in.prc->cal->caldt[1])
    remove_first();
  // An observation follows the distribution of the same date, so keeping the later of the two lets
  // the observed number win over the computed one.
  if (keepdup == 0 && m > 1) {
    // Each record that starts on the date of its successor goes; the scan
    // steps on after a removal, so the record that took its place is kept
    // without a test (of three records of one date the last two stay).
    // Compacted in place: reads run ahead of writes.
    int k = 0, removed = 0, w = 0;
    while (k < m - removed - 1) {
      const int a = k + removed;
      if (O[a].shrsdt == O[a + 1].shrsdt) {
        ++removed;
        O[w++] = O[a + 1];
      } else {
        O[w++] = O[a];
      }
      ++k;
    }
    // Copies what the scan did not reach, normally the last record, which has no successor to be
    // compared with.
    for (int b = k + removed; b < m; ++b) O[w++] = O[b];
    m = w;
  }
  out->num = m;
  if (kevr_obj_free_arr(&farr, 0) != 0) {
    kevr_obj_free_arr(&warr, 0);
    kevr_errprintf(4994, 50, 103, 0, kImpFn);
    return -1;
  }
  if (kevr_obj_free_arr(&warr, 0) != 0) {
    kevr_errprintf(7004, 50, 103, 0, kImpFn);
    return -1;
  }
  return 0;
}

const KEVR_STK_HEADER* header_of(const KEVR_ROW* row) {
  if (row == nullptr || row->arr == nullptr || row->arrtype != 50 ||
      row->size < int(sizeof(KEVR_STK_HEADER)))
    return nullptr;
  return static_cast<const KEVR_STK_HEADER*>(row->arr);
}

// Points the structure's shares at another array for the time of a call and
// puts its own back on every way out.
struct SharesSwap {
  KEVR_STK_STRUCT* stk;
  KEVR_ARRAY* arr;
  KEVR_STK_SHARE* elems;
  explicit SharesSwap(KEVR_STK_STRUCT* s) : stk(s), arr(s->shares_arr), elems(s->shares) {}
  void point(KEVR_ARRAY* a) {
    // Both members have to move together, so that code reading either the array or its elements
    // sees the same records.
    stk->shares_arr = a;
    stk->shares = static_cast<KEVR_STK_SHARE*>(a->arr);
  }
  void restore() {
    stk->shares_arr = arr;
    stk->shares = elems;
  }
  // Restoring twice writes the same pointers again, so callers may call restore early and still
  // rely on this for other exits.
  ~SharesSwap() { restore(); }
};

// Compacts the array in place. With all_flags only records of flag 0 stay; without it flags 2 and
// -3 stay too. An array already marked raw is returned untouched, whatever flags it holds.
int reduce(KEVR_ARRAY* shares, bool all_flags, const char* fn) {
  if (shares == nullptr || shares->arrtype != kShareType || shares->size < int(sizeof(KEVR_STK_SHARE)) ||
      shares->num < 0 || shares->num > shares->maxarr || (shares->num > 0 && shares->arr == nullptr)) {
    kevr_errprintf(999, 1298, 101, 0, "Shares", fn);
    return -1;
  }
  if (shares->subtype == KEVR_SHARES_RAW_NUM) return 0;
  int w = 0;
  for (int i = 0; i < shares->num; ++i) {
    KEVR_STK_SHARE* r = rec_at<KEVR_STK_SHARE>(shares, i);
    const int f = r->shrflg;
    const bool keep = all_flags ? f == 0 : (f == 0 || f == 2 || f == -3);
    if (keep) {
      if (w != i) *rec_at<KEVR_STK_SHARE>(shares, w) = *r;
      ++w;
    } else if (w > 0) {
      // The kept record takes over the time of the dropped one: if it ended 20000630 and the
      // dropped one 20001231, it now ends 20001231. Dropped records before the first kept one have
      // no heir.
      rec_at<KEVR_STK_SHARE>(shares, w - 1)->shrsenddt = r->shrsenddt;
    }
  }
  shares->num = w;
  shares->subtype = KEVR_SHARES_RAW_NUM;
  return 0;
}

// The locations of the temporary arrays of a lookup.
struct TmpLocs {
  int rawinit, rawcopy, rawreduce, create, impute, freeimp, freeraw;
};

// An array to search for shares of `subtype`: the given one when it is already
// imputed with that subtype, else an imputation of its observations. *imp and
// *raw receive what the caller must free. `imputer` imputes into its argument
// from the observations it is given.
template <class Imputer>
int choose(KEVR_ARRAY* shares, int subtype, const TmpLocs& L, const char* fn, KEVR_ARRAY** use,
           KEVR_ARRAY** imp, KEVR_ARRAY** raw, Imputer imputer) {
  *imp = *raw = nullptr;
  // Raw shares are not used directly even if the raw subtype is asked for, because they have not
  // been through the imputation.
  if (shares->subtype != KEVR_SHARES_RAW_NUM && shares->subtype == subtype) {
    *use = shares;
    return 0;
  }
  KEVR_ARRAY* obs = shares;
  if (shares->subtype != KEVR_SHARES_RAW_NUM) {
    // The reduction works in place, so it is done on a copy to leave the caller's imputed array as
    // it is.
    if (kevr_obj_init_arr(raw, shares->arrtype, shares->subtype, shares->maxarr, shares->size, nullptr) != 0) {
      kevr_errprintf(L.rawinit, 50, 103, 0, fn);
      return -1;
    }
    if (kevr_util_copy_arr(shares, *raw) != 0) {
      kevr_errprintf(L.rawcopy, 50, 103, 0, fn);
      return -1;
    }
    if (kevr_shr_raw(*raw) != 0) {
      kevr_errprintf(L.rawreduce, 50, 103, 0, fn);
      return -1;
    }
    obs = *raw;
  }
  // From here on a failure can leave *imp and *raw set, so the caller has to free both on error as
  // well as on success.
  if (kevr_obj_init_arr(imp, kShareType, subtype, obs->maxarr, obs->size, nullptr) != 0) {
    kevr_errprintf(L.create, 50, 103, 0, fn);
    return -1;
  }
  if (imputer(obs, *imp) != 0) {
    kevr_errprintf(L.impute, 50, 103, 0, fn);
    return -1;
  }
  *use = *imp;
  return 0;
}

int release(KEVR_ARRAY** imp, KEVR_ARRAY** raw, const TmpLocs& L, const char* fn) {
  int rc = 0;
  // A failure here does not stop the second free; both are tried before -1 is returned.
  if (kevr_obj_free_arr(imp, 0) != 0) {
    kevr_errprintf(L.freeimp, 50, 103, 0, fn);
    rc = -1;
  }
  if (kevr_obj_free_arr(raw, 0) != 0) {
    kevr_errprintf(L.freeraw, 50, 103, 0, fn);
    rc = -1;
  }
  return rc;
}

// Fills periods beg..end of ts from the share periods of `use`.
void fill_periods(const KEVR_ARRAY* use, KEVR_TIMESERIES* ts, int beg, int end) {
  const auto* A = static_cast<const KEVR_STK_SHARE*>(use->arr);
  int* v = static_cast<int*>(ts->arr);
  const int* caldt = ts->cal->caldt;
  if (use->num > 0) {
    int k = use->num - 1;
    // Dates fall as i falls, so k never has to go back up and one pass is enough. A period takes
    // the last record that starts on or before its date, and periods before the first record take
    // that one's number. End dates are not consulted.
    for (int i = end; i >= beg; --i) {
      while (k > 0 && A[k].shrsdt > caldt[i]) --k;
      v[i] = A[k].shrout;
    }
  }
  ts->beg = beg;
  ts->end = end;
  // Slot 0 is not a period, so it is given a fixed value.
  v[0] = 0;
}

// Checks and empties the target series of a mapping; 0 or -1 after a report.
int prepare_series(KEVR_TIMESERIES* ts, int beg, int end, const char* fn) {
  // Period end is written, so the series must hold end + 1 elements.
  int code = ts == nullptr ? 1296 : kevr_obj_verify_ts(ts, KEVR_ELEM_INT, 0, end + 1, KEVR_CAL_ARR_DATE);
  // The calendar is read only after the verification has succeeded; a null series stops before
  // this with its own code.
  if (code == 0 && (beg < 1 || beg > end || end > ts->cal->ndays || end >= ts->cal->maxarr ||
                    ts->cal->caldt == nullptr || ts->size != int(sizeof(int))))
    code = 1256;
  if (code != 0) {
    kevr_errprintf(4979, code, 101, 0, fn);
    return -1;
  }
  // The initialisation takes the address of a pointer; a local copy keeps the caller's series
  // pointer out of its reach.
  KEVR_TIMESERIES* p = ts;
  if (kevr_obj_init_ts(&p, KEVR_ELEM_INT, 0, end, KEVR_CAL_ARR_DATE, ts->size, ts->cal, nullptr) != 0) {
    kevr_errprintf(4980, 50, 101, 0, fn);
    return -1;
  }
  return 0;
}

}  // namespace

// Takes the inputs from the structure and needs its events loaded. The header is optional: without
// it, name changes are not limited and the last period ends at 99999999.
int kevr_shr_imp(KEVR_STK_STRUCT* stk, KEVR_ARRAY* out, int keepdup, int subtype, int hdrstart) {
  if (stk == nullptr) {
    kevr_errprintf(4965, 1110, 101, 0, kImpFn);
    return -1;
  }
  if (!(stk->loaded & STK_EVENTS)) {
    kevr_errprintf(4965, 2157, 101, 0, 2, kImpFn, stk->loaded, 2);
    return -1;
  }
  if (stk->shares_arr == nullptr) {
    kevr_errprintf(4966, 1276, 101, 0, kImpFn);
    return -1;
  }
  const ImpInputs in{stk->shares_arr, stk->dists_arr, stk->names_arr, stk->delist_arr,
                     (stk->loaded & STK_HEAD) ? stk->header : nullptr, stk->prc_ts};
  return impute(in, out, keepdup, subtype, hdrstart);
}

// Unlike kevr_shr_imp this insists on every input, header and prices included. A null argument
// gives -1 without a report, while an unusable header row is reported.
int kevr_shr_imp_itm(KEVR_ARRAY* shares, KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_ARRAY* delist,
                     KEVR_ROW* header, KEVR_TIMESERIES* prc, KEVR_ARRAY* out, int keepdup,
                     int subtype, int hdrstart) {
  if (shares == nullptr || dists == nullptr || names == nullptr || delist == nullptr ||
      header == nullptr || prc == nullptr)
    return -1;
  const KEVR_STK_HEADER* hdr = header_of(header);
  if (hdr == nullptr) {
    kevr_errprintf(4966, 1283, 101, 0, kImpFn);
    return -1;
  }
  const ImpInputs in{shares, dists, names, delist, hdr, prc};
  return impute(in, out, keepdup, subtype, hdrstart);
}

int kevr_shr_raw(KEVR_ARRAY* shares) { return reduce(shares, false, "kevr_shr_raw"); }

int kevr_shr_raw_all(KEVR_ARRAY* shares) { return reduce(shares, true, "kevr_shr_raw_all"); }

// Returns the number of shares on the date, 0 when none apply, or -1 on failure. rec may be null;
// otherwise it receives the whole record.
int kevr_shr_num(KEVR_STK_STRUCT* stk, int date, int subtype, KEVR_STK_SHARE* rec) {
  static const char* const fn = "kevr_shr_num";
  if (stk == nullptr) {
    kevr_errprintf(4975, 1110, 101, 0, fn);
    return -1;
  }
  if (!(stk->loaded & STK_EVENTS)) {
    kevr_errprintf(4975, 2157, 101, 0, 2, fn, stk->loaded, 2);
    return -1;
  }
  KEVR_ARRAY* shares = stk->shares_arr;
  const KEVR_STK_HEADER* hdr = (stk->loaded & STK_HEAD) ? stk->header : nullptr;
  // Dates outside the header range have no shares, but the range is tested only when both its ends
  // are set.
  if (shares == nullptr || shares->num == 0 ||
      (hdr != nullptr && hdr->begdt > 0 && hdr->enddt > 0 && (date < hdr->begdt || date > hdr->enddt))) {
    if (rec) *rec = nullshare;
    return 0;
  }
  static const TmpLocs L{4988, 4989, 4990, 4991, 4992, 4993, 4994};
  SharesSwap swap(stk);
  KEVR_ARRAY *use = nullptr, *imp = nullptr, *raw = nullptr;
  const int rc = choose(shares, subtype, L, fn, &use, &imp, &raw, [&](KEVR_ARRAY* obs, KEVR_ARRAY* target) {
    // kevr_shr_imp reads the observations from the structure, so it has to be pointed at the raw
    // copy when one was made.
    swap.point(obs);
    return kevr_shr_imp(stk, target, 0, subtype, 0);
  });
  if (rc != 0) {
    // Done before the frees so that the structure never points at released memory.
    swap.restore();
    kevr_obj_free_arr(&imp, 0);
    kevr_obj_free_arr(&raw, 0);
    return -1;
  }
  KEVR_STK_SHARE found = nullshare;
  if (use->num > 0) {
    const auto* A = static_cast<const KEVR_STK_SHARE*>(use->arr);
    int k = use->num - 1;
    while (k > 0 && A[k].shrsdt > date) --k;
    // Copied by value because the array it comes from may be a temporary that release frees below.
    found = A[k];
  }
  if (rec) *rec = found;
  swap.restore();
  if (release(&imp, &raw, L, fn) != 0) return -1;
  return found.shrout;
}

int kevr_shr_map(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* ts, int beg, int end, int subtype) {
  static const char* const fn = "kevr_shr_map";
  if (stk == nullptr) {
    kevr_errprintf(4978, 1110, 101, 0, fn);
    return -1;
  }
  if (!(stk->loaded & STK_EVENTS)) {
    kevr_errprintf(4978, 2064, 101, 0, "data loaded", stk->loaded, fn);
    return -1;
  }
  // The series is prepared before the shares are looked at, so a security without shares succeeds
  // with an emptied series.
  if (prepare_series(ts, beg, end, fn) != 0) return -1;
  KEVR_ARRAY* shares = stk->shares_arr;
  if (shares == nullptr || shares->num == 0) return 0;
  static const TmpLocs L{4981, 4982, 4985, 4983, 4984, 4986, 4986};
  SharesSwap swap(stk);
  KEVR_ARRAY *use = nullptr, *imp = nullptr, *raw = nullptr;
  const int rc = choose(shares, subtype, L, fn, &use, &imp, &raw, [&](KEVR_ARRAY* obs, KEVR_ARRAY* target) {
    swap.point(obs);
    return kevr_shr_imp(stk, target, 0, subtype, 0);
  });
  // Safe to put back already: use holds its own pointer to the chosen array and the structure is
  // no longer needed for the fill.
  swap.restore();
  if (rc != 0) {
    kevr_obj_free_arr(&imp, 0);
    kevr_obj_free_arr(&raw, 0);
    return -1;
  }
  fill_periods(use, ts, beg, end);
  return release(&imp, &raw, L, fn);
}

// Works from separate arrays, so no structure has to be redirected. A null prc is not tested here
// because it matters only if the shares must be imputed, and kevr_shr_imp_itm then refuses it.
int kevr_shr_map_itm(KEVR_ARRAY* shares, KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_ARRAY* delist,
                     KEVR_ROW* header, KEVR_TIMESERIES* prc, KEVR_TIMESERIES* ts, int beg, int end,
                     int subtype) {
  static const char* const fn = "kevr_shr_map_itm";
  if (shares == nullptr || dists == nullptr || names == nullptr || delist == nullptr || header == nullptr)
    return -1;
  if (prepare_series(ts, beg, end, fn) != 0) return -1;
  if (shares->num == 0) return 0;
  static const TmpLocs L{4981, 4982, 4985, 4983, 4984, 4986, 4986};
  KEVR_ARRAY *use = nullptr, *imp = nullptr, *raw = nullptr;
  const int rc = choose(shares, subtype, L, fn, &use, &imp, &raw, [&](KEVR_ARRAY* obs, KEVR_ARRAY* target) {
    return kevr_shr_imp_itm(obs, dists, names, delist, header, prc, target, 0, subtype, 0);
  });
  if (rc != 0) {
    kevr_obj_free_arr(&imp, 0);
    kevr_obj_free_arr(&raw, 0);
    return -1;
  }
  fill_periods(use, ts, beg, end);
  return release(&imp, &raw, L, fn);
}

// Rebuilds the structure's own shares for another subtype in place: they are reduced to
// observations, copied to work, and imputed from work back into the same array.
int kevr_shr_reimp(KEVR_STK_STRUCT* stk, int subtype) {
  static const char* const fn = "kevr_shr_reimp";
  if (stk == nullptr) {
    kevr_errprintf(6811, 1110, 101, 0, fn);
    return -1;
  }
  if (!(stk->loaded & STK_EVENTS)) {
    kevr_errprintf(6811, 2157, 101, 0, 2, fn, stk->loaded, 2);
    return -1;
  }
  KEVR_ARRAY* own = stk->shares_arr;
  if (own == nullptr || kevr_obj_verify_arr(own, kShareType, own->subtype, own->maxarr) != 0) {
    kevr_errprintf(6808, 50, 101, 0, fn);
    return -1;
  }
  KEVR_ARRAY* work = nullptr;
  if (kevr_obj_init_arr(&work, own->arrtype, KEVR_SHARES_RAW_NUM, own->maxarr, own->size, nullptr) != 0) {
    kevr_obj_free_arr(&work, 0);
    kevr_errprintf(6812, 51, 103, 0, "kevr_obj_init_arr(rawshr_arr)", fn);
    return -1;
  }
  auto fail = [&](int loc, const char* what) {
    kevr_obj_free_arr(&work, 0);
    kevr_errprintf(loc, 51, 103, 0, what, fn);
    return -1;
  };
  if (own->subtype != KEVR_SHARES_RAW_NUM && kevr_shr_raw(own) != 0) return fail(6831, "kevr_shr_raw");
  if (kevr_util_copy_arr(own, work) != 0) return fail(6809, "kevr_util_copy_arr");
  {
    // Source and target would otherwise be the same array; with the swap the observations are read
    // from work while own receives the result.
    SharesSwap swap(stk);
    swap.point(work);
    // impute checks the output array against the subtype asked for, so the new one has to be set
    // before the call.
    own->subtype = subtype;
    if (kevr_shr_imp(stk, own, 0, subtype, 0) != 0) {
      // The return expression frees work before the destructor runs, so the structure must be
      // pointed back first.
      swap.restore();
      return fail(6810, "kevr_shr_imp");
    }
  }
  for (int i = 0; i < own->num; ++i) {
    KEVR_STK_SHARE* r = rec_at<KEVR_STK_SHARE>(own, i);
    // Reduces the flags to 0 for observed, 1 for imputed and 2 for name changes or flagged
    // observations. A later kevr_shr_raw drops the records of flag 1 and keeps the others.
    if (r->shrflg > 0 || r->shrflg == -1 || r->shrflg == -2) r->shrflg = 1;
    else if (r->shrflg == -3) r->shrflg = 2;
  }
  if (kevr_obj_free_arr(&work, 0) != 0) {
    kevr_errprintf(6811, 51, 103, 0, "kevr_obj_free_arr", fn);
    return -1;
  }
  return 0;
}
