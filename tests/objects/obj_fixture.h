// Fixture of the object tests: the library counts as initialised and reports
// are gathered in err_msg as "location message ..." lines.
#pragma once

#include "kevr.h"
#include "kevr_testing.h"

namespace objtest {

using ObjTest = kevr_testing::LibraryTest;

}  // namespace objtest
