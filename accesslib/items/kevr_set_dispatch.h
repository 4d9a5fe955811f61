// What the sources of the generic set dispatch (kevr_set.cpp, kevr_set_ops.cpp)
// share: the set kinds by set type, and the two lines a set type outside a
// routine's list writes to standard output.
#pragma once

#include <cstdio>

#include "../kevr_common.h"
#include "../roots/kevr_setkind.h"
#include "../storage/kevr_report.h"

// The descriptor of set type `settype` (1 stock, 2 fundamentals, 3 index,
// 4 merged, 5 treasury), or null for any other type (0, the calendars, is no
// set kind).
const KEVR_SET_KIND* kevr_set_kind(int settype);

namespace kevr_set_detail {

// "Error. Invalid settype N passed to FN" and the routine's list of set types.
inline void bad_settype(int settype, const char* fn, const char* supported) {
  kevr_errline(stdout, "Error. Invalid %s %d passed to %s\n", "settype", settype, fn);
  kevr_errline(stdout, "%s", supported);
}

// The forward's result; a failure is reported at loc first.
inline int forwarded(int rc, int loc, const char* fn) {
  if (rc == -1) kevr_errprintf(loc, 50, 103, 0, fn);
  return rc;
}

}  // namespace kevr_set_detail
