// QEL's own numeric formats, which need no library module: w.d (a number
// with d decimals), BESTw. (the most digits that fit; QEL's default BEST12.
// for a number without a format) and YYMMDDNw. (a QEL date as YYYYMMDD, or
// YYMMDD when narrower than 8). Each writes its field right-aligned in
// exactly w characters; a missing value is "." or ".A" to ".Z" at the
// field's right.
#pragma once

#include <string>

namespace qelhost {

// True when `name` (upper case, without width) is one of QEL's own formats:
// "" (w.d), "BEST" or "YYMMDDN".
bool own_format(const std::string& name);

// Writes `v` with QEL's own format `name`, width `width` (0: the format's
// default) and `decimals`; false when the width or decimals are not ones the
// format takes.
bool own_format_write(double v, const std::string& name, int width, int decimals, std::string& field);

// BESTw. A number that is a 4-byte float widened to a double is written as
// the float it was: the shortest decimal that reads back as that float
// (0.05, not 0.0500000007), since its further digits are only those of the
// widening.
std::string best_format(double v, int width = 12);

}  // namespace qelhost
