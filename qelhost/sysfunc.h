// The text of a %put statement with its %sysfunc calls replaced by their
// results, as QEL's macro processor does:
//   %sysfunc(NAME(arg, ...))      a function of a loaded library, numeric arguments
//   %sysfunc(inputn(TEXT, INF))   the informat INF (NAMEw.d) applied to TEXT
//   %sysfunc(putn(VALUE, FMT))    VALUE written with the format FMT (NAMEw.d)
// Arguments are macro text: they may hold %sysfunc calls themselves, and
// blanks around them are dropped. A number is shown as the runner shows
// numbers ("." and ".A" for missing values); a format's field as it is,
// blanks included.
#pragma once

#include <string>
#include <vector>

#include "host.h"

namespace qelhost {

// false with `err` for a call the stand-in refuses (unknown name, wrong
// arguments); a routine's nonzero result code adds a NOTE to `notes`.
bool expand_sysfunc(Host& host, const std::string& text, std::string& out, std::vector<std::string>& notes,
                    std::string& err);

}  // namespace qelhost
