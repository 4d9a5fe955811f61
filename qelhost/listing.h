// What the runner prints: the member list of a directory walk, the variable
// table of a member and its observations as an aligned table with QEL's
// missing values shown as "." and ".A" to ".Z".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qelhost {

struct VarInfo {
  std::string name;
  int type = 1;          // 1 numeric, 2 character
  int64_t offset = 0;
  int32_t length = 0;
  std::string format;    // e.g. "8.2", "DATE9.", "$20." (empty: none)
  std::string label;
};

// QEL's missing values, as the stand-in encodes them: NaNs whose bytes 5 and
// 6 (from the top) carry the missing character. The standard value "." is
// the bit pattern 0xFFFFFE0000000000.
double qel_missing(char which);   // '.', '_', 'A'..'Z'
// The character of a missing value ('.', '_', 'A'..'Z'), or 0 for a number.
char qel_missing_kind(double v);

// A numeric value as the runner shows it without a format: QEL's BEST12.
// without its leading blanks.
std::string show_number(double v);

std::string list_members(const std::string& libref, const std::vector<std::pair<std::string, std::string>>& members);
std::string list_contents(const std::string& libref, const std::string& member, const std::string& label,
                          const std::vector<VarInfo>& vars);
// Writes a numeric value with a variable's format into `text`; false when
// the format is none that a loaded library offers (the value is then shown
// as a number).
using FormatFn = std::function<bool(double value, const std::string& format, std::string& text)>;

// Rows are whole observations, `reclen` bytes each, back to back. Numeric
// variables with a format are shown through `format` when one is given; a
// numeric variable without one, or whose format `format` cannot apply, as
// show_number shows it.
std::string list_print(const std::string& libref, const std::string& member, const std::vector<VarInfo>& vars,
                       const std::vector<unsigned char>& rows, int64_t reclen, const FormatFn& format = nullptr);

}  // namespace qelhost
