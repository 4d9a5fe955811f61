// What the sources of the generic set dispatch (kevr_set.cpp, kevr_set_ops.cpp)
// share: the two lines a set type outside a routine's list writes to standard
// output, and the report of a set type whose set routines are not part of
// this library (fundamentals sets), so that a caller learns which set cannot
// be served instead of reading nothing.
#pragma once

#include <cstdio>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"

namespace kevr_set_detail {

// "Error. Invalid settype N passed to FN" and the routine's list of set types.
inline void bad_settype(int settype, const char* fn, const char* supported) {
  kevr_errline(stdout, "Error. Invalid %s %d passed to %s\n", "settype", settype, fn);
  kevr_errline(stdout, "%s", supported);
}

// -1 after the report at loc.
inline int unavailable(int loc, int settype, const char* fn) {
  kevr_errprintf(loc, 1741, 101, 0, settype, fn);
  return -1;
}

}  // namespace kevr_set_detail
