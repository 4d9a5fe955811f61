/*
 * Builds a WORK data set from the input variables and data lines of a parsed statement. A first
 * pass splits the lines and measures character values, then the columns are added, and a second
 * pass converts the values and appends rows. Columns must come between the passes because their
 * lengths depend on the data and add_column refuses once rows exist. Problems with names end the
 * build with err and a null result, while problems with values add a note and go on.
 */
#include "datastep.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "listing.h"

namespace qelhost {

namespace {

// Bounds of a character column's length: a longest value of 3 gives 8, 12 gives 12, and 300 gives
// 256.
constexpr size_t kMinChar = 8, kMaxChar = 256;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t b = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // Trailing white space leaves an empty piece, which is not a value.
    if (i > b) out.push_back(line.substr(b, i - b));
  }
  return out;
}

// A numeric value of list input; false when the text is none.
bool read_number(const std::string& t, double& v) {
  std::string u = upper(t);
  if (u == ".") { v = qel_missing('.'); return true; }
  // Special missing values such as ".A" or "._" are tested before the number check, since ".E"
  // would pass its character filter.
  if (u.size() == 2 && u[0] == '.' && (std::isupper(static_cast<unsigned char>(u[1])) || u[1] == '_')) {
    v = qel_missing(u[1]);
    return true;
  }
  // strtod also accepts "inf", "nan" and hexadecimal text, which this filter keeps out.
  if (u.find_first_not_of("0123456789+-.E") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  // The whole text must be used, so "12-3" fails after "12". On failure v is left unchanged.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(d)) return false;
  v = d;
  return true;
}

}  // namespace

std::shared_ptr<DataSet> build_dataset(const Statement& s, std::vector<std::string>& notes, std::string& err) {
  if (upper(s.libref) != "WORK") {
    err = "only data sets of library WORK can be made here, not of " + upper(s.libref);
    return nullptr;
  }
  auto ds = std::make_shared<DataSet>();
  ds->libref = "WORK";
  ds->name = upper(s.member);
  if (!qel_name(ds->name, 32)) {
    err = "\"" + s.member + "\" is not a valid data set name";
    return nullptr;
  }
  std::vector<std::vector<std::string>> values;
  std::vector<int> line_of;
  values.reserve(s.lines.size());
  std::vector<size_t> longest(s.inputs.size(), kMinChar);
  for (const auto& [ln, text] : s.lines) {
    std::vector<std::string> v = split(text);
    // A blank line makes no observation and no note.
    if (v.empty()) continue;
    if (v.size() < s.inputs.size())
      notes.push_back("NOTE: Line " + std::to_string(ln) + " has " + std::to_string(v.size()) + " of " +
                      std::to_string(s.inputs.size()) + " values; the others are missing.");
    // Missing values become empty texts, and values beyond the last variable are dropped.
    v.resize(s.inputs.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (s.inputs[i].is_char) longest[i] = std::max(longest[i], std::min(v[i].size(), kMaxChar));
    values.push_back(std::move(v));
    // Kept in step with values, because skipped blank lines make the row index differ from the
    // line number.
    line_of.push_back(ln);
  }
  for (size_t i = 0; i < s.inputs.size(); ++i)
    if (!ds->add_column(s.inputs[i].name, s.inputs[i].is_char ? 2 : 1, int32_t(longest[i]))) {
      err = "\"" + s.inputs[i].name + "\" is not a valid variable name";
      return nullptr;
    }
  ds->rows.reserve(values.size() * size_t(ds->reclen));
  std::vector<DsCell> cells(s.inputs.size());
  for (size_t r = 0; r < values.size(); ++r) {
    for (size_t i = 0; i < s.inputs.size(); ++i) {
      const std::string& t = values[r][i];
      if (s.inputs[i].is_char) {
        if (t.size() > kMaxChar)
          notes.push_back("NOTE: The value of " + s.inputs[i].name + " in line " + std::to_string(line_of[r]) +
                          " is cut to " + std::to_string(kMaxChar) + " characters.");
        cells[i] = DsCell::of(t.substr(0, kMaxChar));
        continue;
      }
      double v = qel_missing('.');
      // Empty text comes from padding a short line, already noted above, so it becomes missing
      // without a second note.
      if (!t.empty() && !read_number(t, v)) {
        notes.push_back("NOTE: Invalid data for " + s.inputs[i].name + " in line " + std::to_string(line_of[r]) +
                        ": " + t + ".");
        v = qel_missing('.');
      }
      cells[i] = DsCell::of(v);
    }
    ds->add_row(cells);
  }
  return ds;
}

}  // namespace qelhost
