// Shared state of the objdata tests: the library counts as initialised and
// gathers its reports in err_msg as "location message ..." lines; helpers to
// look for a report and to place a root with a calendar store in memory.
#pragma once

#include <string>

#include "kevr.h"
#include "kevr_testing.h"

namespace objdata {

// True when a report with this location and message number was gathered since
// the last clear_reports().
using kevr_testing::clear_reports;
using kevr_testing::reported;

// Root `n` as the root opener leaves it, with one loaded calendar slot of id
// `calid` whose calendar carries the arrays `caltype`. Released by drop_root.
KEVR_CAL* make_root_with_calendar(int n, int calid, int caltype);
void drop_root(int n);

}  // namespace objdata
