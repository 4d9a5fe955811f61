// Application of a factor array to a time series and to share, distribution
// and delisting records.
#include <algorithm>
#include <climits>
#include <cstring>

#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../calendars/kevr_cal.h"
#include "../records/kevr_rec_stock.h"
#include "../storage/kevr_report.h"
#include "kevr_adj.h"
#include "kevr_ret.h"

namespace {

// The three record types are consecutive, and kSizes and kLocs in kevr_adj_map_arr are indexed by
// type minus kDistType, so their order must follow these values.
constexpr int kDistType = 52;
constexpr int kShareType = 53;
constexpr int kDelistType = 54;

// A factor array whose records can be read.
bool factors_ok(const KEVR_ARRAY* f) {
  // At least one record is required because the callers read r[0] and r[n - 1] without a further
  // test.
  return f != nullptr && f->arrtype == KEVR_ADJ_FACTOR_TYPE && f->arr != nullptr &&
         f->size == int(sizeof(KEVR_ADJ_FACTOR)) && f->num >= 1 && f->num <= f->maxarr;
}

const KEVR_ADJ_FACTOR* recs(const KEVR_ARRAY* f) {
  return static_cast<const KEVR_ADJ_FACTOR*>(f->arr);
}

// The last record whose begdt is on or before date (strictly before when
// `strict`); record 0 when none is.
const KEVR_ADJ_FACTOR& factor_for(const KEVR_ARRAY* f, int date, bool strict) {
  // Both searches rely on records in ascending begdt order. With records beginning 20000103 and
  // 20000601, the date 20000601 gives the second record normally but the first when strict.
  const KEVR_ADJ_FACTOR* r = recs(f);
  const KEVR_ADJ_FACTOR* e = r + f->num;
  const KEVR_ADJ_FACTOR* it =
      strict ? std::lower_bound(r, e, date, [](const KEVR_ADJ_FACTOR& a, int d) { return a.begdt < d; })
             : std::upper_bound(r, e, date, [](int d, const KEVR_ADJ_FACTOR& a) { return d < a.begdt; });
  return it == r ? r[0] : it[-1];
}

// Rounds half up and truncates toward zero, within the range of an int.
int to_int(double v) {
  // The half is added before the range tests, so 1234.5 becomes 1235.0 and then 1235. The tests
  // must precede the cast, since converting an out-of-range double to int is undefined.
  v += 0.5;
  // The negated comparison also catches NaN, for which every ordered comparison is false; v != v
  // then tells it apart and gives 0.
  if (!(v > double(INT_MIN))) return v != v ? 0 : INT_MIN;
  if (v >= double(INT_MAX)) return INT_MAX;
  return int(v);
}

}  // namespace

// All checks come before any element is written. The adjustment itself is one forward pass over
// the periods, looking up each period's factor record by its calendar date.
int kevr_adj_map_ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES* trg, KEVR_ARRAY* factors, int first,
                    int last, int trailing, int mode) {
  static const char* const fn = "kevr_adj_map_ts";
  if (src == nullptr) {
    kevr_errprintf(3691, 1297, 101, 0, "Source", fn);
    return -1;
  }
  if (trg == nullptr) {
    kevr_errprintf(3692, 1297, 101, 0, "Target", fn);
    return -1;
  }
  int code = kevr_obj_verify_ts(trg, src->arrtype, trg->subtype, src->maxarr, src->caltype);
  if (code == 0 && trg->size != src->size) code = 1264;
  // Calendar dates are needed because factor records are keyed by date, while the series is
  // indexed by period.
  if (code == 0 && (src->cal == nullptr || !(src->cal->caltype & KEVR_CAL_ARR_DATE) ||
                    src->cal->caldt == nullptr))
    code = 1258;
  if (code != 0) {
    kevr_errprintf(3693, code, 101, 0, fn);
    return -1;
  }
  if (!factors_ok(factors)) {
    kevr_errprintf(3694, 1298, 101, 0, "Adjustment", fn);
    return -1;
  }
  if (mode != 1 && mode != -1) {
    kevr_errprintf(3695, 1301, 101, 0, mode, fn);
    return -1;
  }
  // From here to the volume test, source subtypes that must not be scaled are refused. Adjusting
  // twice would apply the factor twice: a price of 100 at factor 0.5 would go to 50 and then to
  // 25.
  if (src->subtype == KEVR_RETURN_NUM) {
    kevr_errprintf(3696, 1304, 101, 0, fn);
    return -1;
  }
  if (src->subtype == KEVR_PRICE_ADJ_NUM) {
    kevr_errprintf(3697, 1305, 101, 0, fn);
    return -1;
  }
  if (src->subtype == KEVR_VOLUME_ADJ_NUM) {
    kevr_errprintf(3698, 1306, 101, 0, "KEVR_VOLUME_ADJ_NUM", fn);
    return -1;
  }
  // Only float series of subtype 1 and int series of subtype 6 get an adjusted mark; for others
  // the target keeps its own subtype, so the tests above cannot recognise them later.
  auto mark = [&] {
    if (src->arrtype == KEVR_ELEM_FLOAT && src->subtype == 1) trg->subtype = KEVR_PRICE_ADJ_NUM;
    else if (src->arrtype == KEVR_ELEM_INT && src->subtype == 6) trg->subtype = KEVR_VOLUME_ADJ_NUM;
  };
  // A series without data succeeds before the range check, so first and last are not examined
  // here.
  if (src->beg == 0 && src->end == 0) {
    mark();
    return 0;
  }
  const KEVR_CAL* cal = src->cal;
  // The range must lie within the source's data and also index both the value array and the
  // calendar's dates. Period 0 is never accepted.
  if (first < src->beg || last > src->end || first > last || first < 1 || last >= src->maxarr ||
      last > cal->ndays || last >= cal->maxarr) {
    kevr_errprintf(3699, 1308, 101, 0, first, last, src->beg, src->end, fn);
    return -1;
  }
  const KEVR_ADJ_FACTOR* r = recs(factors);
  const int n = factors->num;
  const int* caldt = cal->caldt;
  // This guarantees that record 0 already covers or precedes the first period, so the walk below
  // can start there.
  if (caldt[first] < r[0].begdt || caldt[last] > r[n - 1].enddt) {
    kevr_errprintf(3700, 1303, 101, 0, caldt[first], caldt[last], r[0].begdt, r[n - 1].enddt, fn);
    return -1;
  }
  if (src->arrtype != KEVR_ELEM_FLOAT && src->arrtype != KEVR_ELEM_INT) {
    kevr_errprintf(3701, 1302, 101, 0, "time_series", src->arrtype, fn);
    return -1;
  }
  const bool trail = trailing == 1;
  // c only moves forward: calendar dates rise with j, so the record for one period is never later
  // than the record for the next.
  int c = 0;
  if (src->arrtype == KEVR_ELEM_FLOAT) {
    const float* s = static_cast<const float*>(src->arr);
    float* t = static_cast<float*>(trg->arr);
    for (int j = first; j <= last; ++j) {
      while (c + 1 < n && r[c + 1].begdt <= caldt[j]) ++c;
      const double w = r[c].factor;
      double v;
      // A zero factor, as the gap rule of kevr_adj_load produces, gives 0 when multiplying and -99
      // when dividing, which also avoids a division by zero. At factor 0.5 a value of 50 becomes
      // 25 in mode 1 and 100 in mode -1.
      if (trail && r[c].flag == KEVR_ADJ_FLAG_TRAIL) v = -99.0;
      else if (mode == 1) v = w == 0.0 ? 0.0 : double(s[j]) * w;
      else v = w == 0.0 ? -99.0 : double(s[j]) / w;
      t[j] = float(v);
    }
  } else {
    const int* s = static_cast<const int*>(src->arr);
    int* t = static_cast<int*>(trg->arr);
    for (int j = first; j <= last; ++j) {
      while (c + 1 < n && r[c + 1].begdt <= caldt[j]) ++c;
      const double w = r[c].factor;
      // Integers follow the same cases but are rounded by to_int: 1000 divided by 0.5 gives 2000.
      // Multiplying needs no zero case, because the product is already 0.
      int v;
      // The missing code stays missing in both directions.
      if ((trail && r[c].flag == KEVR_ADJ_FLAG_TRAIL) || s[j] == -99) v = -99;
      else if (mode == 1) v = to_int(double(s[j]) * w);
      else v = w == 0.0 ? -99 : to_int(double(s[j]) / w);
      t[j] = v;
    }
  }
  mark();
  trg->beg = first;
  trg->end = last;
  return 0;
}

// firstdt and lastdt are only checked against the records and factors; they do not select records.
// Every source record is copied and then adjusted in place in the target.
int kevr_adj_map_arr(KEVR_ARRAY* src, KEVR_ARRAY* trg, KEVR_ARRAY* factors, int firstdt,
                     int lastdt, int trailing, int mode) {
  static const char* const fn = "kevr_adj_map_arr";
  if (src == nullptr) {
    kevr_errprintf(3702, 1298, 101, 0, "Source", fn);
    return -1;
  }
  if (trg == nullptr) {
    kevr_errprintf(3703, 1298, 101, 0, "Target", fn);
    return -1;
  }
  int code = kevr_obj_verify_arr(trg, src->arrtype, src->subtype, src->maxarr);
  if (code == 0 && (trg->size != src->size || src->num < 0 || src->num > src->maxarr ||
                    (src->num > 0 && src->arr == nullptr)))
    code = 1280;
  if (code != 0) {
    kevr_errprintf(3704, code, 101, 0, fn);
    return -1;
  }
  if (!factors_ok(factors)) {
    kevr_errprintf(3705, 1298, 101, 0, "Adjustment", fn);
    return -1;
  }
  if (mode != 1 && mode != -1) {
    kevr_errprintf(3706, 1301, 101, 0, mode, fn);
    return -1;
  }
  if (src->subtype == KEVR_SHARES_ADJ_NUM) {
    kevr_errprintf(3707, 1306, 101, 0, "KEVR_SHARES_ADJ_NUM", fn);
    return -1;
  }
  if (src->subtype == KEVR_DISTS_ADJ_NUM) {
    kevr_errprintf(3708, 1306, 101, 0, "KEVR_DISTS_ADJ_NUM", fn);
    return -1;
  }
  if (src->subtype == KEVR_DILIST_ADJ_NUM) {
    kevr_errprintf(3709, 1306, 101, 0, "KEVR_DILIST_ADJ_NUM", fn);
    return -1;
  }
  // Sizes stand in type order 52, 53, 54. A record may be longer than its structure, which is why
  // the code below steps by src->size and not by sizeof.
  static const int kSizes[] = {int(sizeof(KEVR_STK_DIST)), int(sizeof(KEVR_STK_SHARE)),
                               int(sizeof(KEVR_STK_DELIST))};
  if (src->arrtype < kDistType || src->arrtype > kDelistType ||
      src->size < kSizes[src->arrtype - kDistType]) {
    kevr_errprintf(3710, 1307, 101, 0, src->arrtype, fn);
    return -1;
  }
  // An empty array must return here, since key(0) and key(src->num - 1) below need a record.
  if (src->num == 0) return 0;

  const KEVR_ADJ_FACTOR* r = recs(factors);
  const int n = factors->num;
  const bool delist = src->arrtype == kDelistType;
  // For delistings a zero date means no bound, so either one being zero skips the comparison with
  // the factor range, both here and for the -6 result.
  const bool zero_exempt = delist && (firstdt == 0 || lastdt == 0);
  // Only the upper end is an error. A firstdt before the first factor record still lets the work
  // finish and is reported by -6.
  if (!zero_exempt && lastdt > r[n - 1].enddt) {
    kevr_errprintf(3711, 1303, 101, 0, firstdt, lastdt, r[0].begdt, r[n - 1].enddt, fn);
    return -1;
  }
  const auto* sb = static_cast<const unsigned char*>(src->arr);
  const size_t sz = size_t(src->size);
  // The date that places a record among the factors, which is also the date its array must be
  // sorted by for the first and last keys to be its limits.
  auto key = [&](int i) {
    const unsigned char* rec = sb + size_t(i) * sz;
    switch (src->arrtype) {
      case kDistType: return reinterpret_cast<const KEVR_STK_DIST*>(rec)->exdt;
      case kShareType: return reinterpret_cast<const KEVR_STK_SHARE*>(rec)->shrsdt;
      default: return reinterpret_cast<const KEVR_STK_DELIST*>(rec)->nextdt;
    }
  };
  const int k0 = key(0), kn = key(src->num - 1);
  const bool outside = delist ? ((firstdt != 0 && firstdt < k0) || (lastdt != 0 && lastdt > kn))
                              : (firstdt < k0 || lastdt > kn);
  if (outside) {
    // Report locations in type order: distributions, shares, delistings.
    static const int kLocs[] = {3713, 3712, 3714};
    kevr_errprintf(kLocs[src->arrtype - kDistType], 1309, 101, 0, firstdt, lastdt, k0, kn, fn);
    return -1;
  }

  // Whole records are copied first, so fields that the loop does not adjust carry over unchanged.
  std::memcpy(trg->arr, src->arr, size_t(src->num) * sz);
  trg->num = src->num;
  auto* tb = static_cast<unsigned char*>(trg->arr);
  const bool trail = trailing == 1;
  for (int i = 0; i < src->num; ++i) {
    unsigned char* rec = tb + size_t(i) * sz;
    if (src->arrtype == kShareType) {
      auto* s = reinterpret_cast<KEVR_STK_SHARE*>(rec);
      // A share count dated on a factor's first day already uses that factor. Shares are divided
      // where prices are multiplied: 1000 shares at factor 0.5 become 2000.
      const KEVR_ADJ_FACTOR& f = factor_for(factors, s->shrsdt, false);
      if (f.factor == 0.0 || (trail && f.flag == KEVR_ADJ_FLAG_TRAIL)) s->shrout = 0;
      else s->shrout = to_int(double(s->shrout) / f.factor);
    } else if (src->arrtype == kDistType) {
      auto* d = reinterpret_cast<KEVR_STK_DIST*>(rec);
      // The strict search gives an event on a factor's first day the factor of the record before
      // it. If that is 0.5, a cash amount of 1.00 becomes 0.50.
      const KEVR_ADJ_FACTOR& f = factor_for(factors, d->exdt, true);
      // These two facpr values are the ones that qualifies() leaves out of the factors for kind 1,
      // so the cash amount is kept and scaled. Other events are already expressed by the factors
      // of that kind, and their amounts are zeroed.
      if (d->facpr == 0.0f || d->facpr == -1.0f) {
        d->divamt = trail && f.flag == KEVR_ADJ_FLAG_TRAIL ? 0.0f : float(double(d->divamt) * f.factor);
      } else {
        d->divamt = d->facpr = d->facshr = 0.0f;
      }
    } else {
      auto* d = reinterpret_cast<KEVR_STK_DELIST*>(rec);
      // One factor, chosen by nextdt, serves both amounts. A zero nextdt leaves dlprc as copied,
      // and a zero dlpdt does the same for dlamt.
      const KEVR_ADJ_FACTOR& f = factor_for(factors, d->nextdt, false);
      const bool miss = trail && f.flag == KEVR_ADJ_FLAG_TRAIL;
      if (d->nextdt != 0) d->dlprc = miss ? -99.0f : float(double(d->dlprc) * f.factor);
      if (d->dlpdt != 0) d->dlamt = miss ? -99.0f : float(double(d->dlamt) * f.factor);
    }
  }
  // The mark makes a later call refuse this array as a source.
  trg->subtype = src->arrtype == kShareType  ? KEVR_SHARES_ADJ_NUM
                 : src->arrtype == kDistType ? KEVR_DISTS_ADJ_NUM
                                             : KEVR_DILIST_ADJ_NUM;
  // The target is complete at this point; records dated before the first factor record were
  // adjusted with record 0's factor, the fallback of factor_for.
  if (!zero_exempt && firstdt < r[0].begdt) return -6;
  return 0;
}
