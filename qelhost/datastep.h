// The DATA step of a `qel` program: list input of blank-separated values
// into a data set of library WORK. A numeric value is a number, "." or a
// special missing value ".A" to ".Z" or "._"; anything else is missing and
// noted. A character variable is as long as its longest value (at least 8,
// at most 256 characters; longer values are cut and noted). A line with
// fewer values than variables leaves the rest missing; blank lines are
// passed over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datasets.h"
#include "program.h"

namespace qelhost {

// Builds the data set of a DATA statement; nullptr with `err` when it
// cannot be built. `notes` receives the NOTE lines of doubtful values.
std::shared_ptr<DataSet> build_dataset(const Statement& s, std::vector<std::string>& notes, std::string& err);

}  // namespace qelhost
