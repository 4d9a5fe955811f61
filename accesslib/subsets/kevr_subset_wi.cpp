// The when-issued step of the stock subset. Names with an exchange code from 30
// to 59 are when-issued trading; those before the first regular name form the
// leading when-issued period, the others come after regular trading began.
// Code 1 cuts the leading period and drops its names, 2 only cuts it; 3
// rejects a security whose header holds a negative first field; 4 cuts the
// later when-issued periods, 5 converts their names to the regular exchange
// codes without cutting, 6 cuts and converts.
#include <cstring>

#include "kevr_subset.h"
#include "kevr_subset_steps.h"
#include "../storage/kevr_report.h"

namespace {

using namespace kevr_subset_detail;

constexpr const char* kFn = "kevr_stk_subset_wi";

bool when_issued(int exchcd) { return exchcd >= 30 && exchcd <= 59; }

enum Mark : char { KEEP = 0, REMOVE = 1, CONVERT = 2 };

// One name as the step walks it.
struct WiName {
  int namedt;
  int end;  // the next name's date, or the open end
  Mark mark;
};

}  // namespace

int kevr_stk_subset_wi(KEVR_STK_STRUCT* stk, int code, int share_flag) {
  if (code < 1 || code > 6) {
    kevr_errprintf(3314, 1712, 101, 0, "when_issueds", code, kFn);
    return -1;
  }
  if (share_flag != 0 && share_flag != 1) {
    kevr_errprintf(3315, 1701, 101, 0, "share_flag", share_flag, kFn);
    return -1;
  }
  if (stk == nullptr) {
    kevr_errprintf(3314, 1110, 101, 0, kFn);
    return -1;
  }
  Names names(stk, stk->names_arr);
  if (!names.present()) {
    kevr_errprintf(3314, 1332, 101, 0, "names", kFn);
    return -1;
  }
  Scratch<WiName> walk(names.arr->maxarr);
  if (!walk.ok()) {
    kevr_errprintf(3316, 70, 102, 0, "namedtend", kFn);
    return -1;
  }
  if (code == 3) return stk->header != nullptr && stk->header->permno < 0 ? -2 : 0;

  // The cuts take names mode 0, so the names stay where they are.
  const int n = names.n;
  bool regular = false, left = false;
  for (int i = 0; i < n; ++i) {
    const KEVR_STK_NAME& nm = names.rec[i];
    walk[i] = WiName{nm.namedt, i + 1 < n ? names.rec[i + 1].namedt : kOpenEnd, KEEP};
    if (!when_issued(nm.exchcd)) {
      regular = true;
      continue;
    }
    const int E = walk[i].end;
    if (!regular && (code == 1 || code == 2)) {
      if (cut(stk, 0, E, E, 0, share_flag, 1, &left) != 0) {
        kevr_errprintf(3318, 50, 103, 0, kFn);
        return -1;
      }
      if (!left) return -2;
      if (code == 1) walk[i].mark = REMOVE;
    } else if (regular && (code == 4 || code == 6)) {
      if (cut(stk, kevr_cal_decr(nm.namedt), E, PriceCal(stk).begin_date(), 0, share_flag, 0, &left) != 0) {
        kevr_errprintf(3319, 50, 103, 0, kFn);
        return -1;
      }
      if (!left) return -2;
      if (code == 6) walk[i].mark = CONVERT;
    } else if (regular && code == 5) {
      walk[i].mark = CONVERT;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (walk[i].mark != CONVERT) continue;
    KEVR_STK_NAME& nm = names.rec[i];
    nm.exchcd -= 30;
    if (nm.ticker[4] == 'V' && i > 0) std::memcpy(nm.ticker, names.rec[i - 1].ticker, sizeof nm.ticker);
  }
  // The names to drop are the leading ones, and the deletion's mode 1 trims
  // the front of the names: each is removed once the ones before it are gone.
  for (int i = 0; i < n; ++i) {
    if (walk[i].mark != REMOVE) continue;
    if (kevr_stk_delrng_names(names.arr, walk[i].namedt - 1, walk[i].end, 1) == -1) {
      kevr_errprintf(3320, 50, 103, 0, kFn);
      return -1;
    }
  }
  return 0;
}
