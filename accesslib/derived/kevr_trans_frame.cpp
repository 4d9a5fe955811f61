// The frame every translation shares: verification of the series, the
// calendar map from the link cache and the reading of one map entry.
#include <algorithm>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_link.h"
#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_trans.h"

namespace kevr_trans_detail {

// A result of 0 means that no fixed size is known for the type; check_ts then accepts any size of
// at least 1.
int natural_size(int arrtype) {
  switch (arrtype) {
    case KEVR_ELEM_FLOAT:
    case KEVR_ELEM_INT: return 4;
    case KEVR_ELEM_DOUBLE: return 8;
    default: return 0;
  }
}

// The first failing test decides the reported code, since each later one runs only while the code
// is 0. That order also keeps `cal` from being read before the library's verification has passed.
bool check_ts(const KEVR_TIMESERIES* ts, int arrtype, int subtype, int maxarr, int caltype, int loc,
              const char* fn) {
  if (ts == nullptr) {
    kevr_errprintf(loc, 1501, 101, 0, fn);
    return false;
  }
  int code = kevr_obj_verify_ts(ts, arrtype, subtype, maxarr, caltype);
  // The verification lets end and ndays reach maxarr, one past the last
  // element; a translation indexes up to both.
  if (code == 0 && ts->end >= ts->maxarr) code = 1257;
  // With maxarr 100 the highest period allowed is 99, because element 0 takes a place.
  if (code == 0 && ts->cal->ndays >= ts->maxarr) code = 1259;
  if (code == 0 && ts->cal->ndays < 0) code = 1259;
  if (code == 0) {
    const int nat = natural_size(arrtype);
    if ((nat != 0 && ts->size != nat) || ts->size < 1) code = 1264;
  }
  if (code != 0) {
    kevr_errprintf(loc, code, 101, 0, fn);
    return false;
  }
  return true;
}

const KEVR_CAL_MAP* get_map(const KEVR_TIMESERIES* source, const KEVR_TIMESERIES* target,
                            int dirflag, int loc, const char* fn, int* ndays, int cls) {
  KEVR_CAL* linked = kevr_cal_link_search(source->cal, target->cal, dirflag);
  // The period counts must agree because callers index calmap with t up to the target's ndays.
  if (linked == nullptr || linked->calmap == nullptr || linked->ndays != target->cal->ndays) {
    kevr_errprintf(loc, 50, cls, 0, fn);
    return nullptr;
  }
  *ndays = target->cal->ndays;
  return linked->calmap;
}

bool span(const KEVR_CAL_MAP* map, int t, int srcndays, int* first, int* last) {
  // An end of -1 makes the entry unusable and leaves the outputs untouched; -2 stands for the open
  // end of the source calendar. With 250 source periods, {-2, 20} becomes 1..20 and {240, -2}
  // becomes 240..250.
  int f = map[t].first, l = map[t].last;
  if (f == -1 || l == -1) return false;
  if (f == -2) f = 1;
  if (l == -2) l = srcndays;
  *first = f;
  *last = l;
  return true;
}

bool empty_series(const KEVR_TIMESERIES* ts) { return ts->beg == 0 && ts->end == 0; }

int first_valid(const KEVR_TIMESERIES* ts) { return ts->beg > 1 ? ts->beg : 1; }

// True means failure here, the reverse of check_ts.
bool null_pair(const KEVR_TIMESERIES* source, const KEVR_TIMESERIES* target, int loc, const char* fn) {
  if (source == nullptr || target == nullptr) {
    kevr_errprintf(loc, 1332, 101, 0, source == nullptr ? "source" : "target", fn);
    return true;
  }
  return false;
}

}  // namespace kevr_trans_detail
