/*
 * Turns member lists, variable tables and raw observation bytes into aligned plain text, and
 * converts between missing-value characters and their NaN bit patterns. Each list function
 * collects rows of text cells, heading row first, and hands them to one renderer that sizes the
 * columns. Observations are decoded in place from the record bytes, and numbers pass through the
 * caller's format callback or fall back to show_number. No state is kept between calls.
 */
#include "listing.h"

#include "ownformats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qelhost {

namespace {

constexpr uint64_t kStdMissing = 0xFFFFFE0000000000ULL;

// Text already at or over the width comes back uncut, so a cell can push its line wider but loses
// no characters.
std::string pad_right(const std::string& s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }
std::string pad_left(const std::string& s, size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

// NULs count as padding as well as blanks, so character values filled with either end at their
// last real character.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Renders a table of text cells; `right[c]` aligns column c to the right.
std::string render(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right) {
  if (rows.empty()) return {};
  // The first row fixes the number of columns: extra cells in later rows are dropped and short
  // rows are filled with empty cells. `right` needs an entry for each of these columns.
  std::vector<size_t> w(rows[0].size(), 0);
  for (const auto& r : rows)
    for (size_t c = 0; c < r.size() && c < w.size(); ++c) w[c] = std::max(w[c], r[c].size());
  std::string out;
  for (const auto& r : rows) {
    std::string line;
    for (size_t c = 0; c < w.size(); ++c) {
      const std::string cell = c < r.size() ? r[c] : std::string();
      if (c) line += "  ";
      line += right[c] ? pad_left(cell, w[c]) : pad_right(cell, w[c]);
    }
    // Trimming the finished line removes the padding of a left-aligned last column.
    out += rtrim(line) + "\n";
  }
  return out;
}

}  // namespace

// The code byte sits in bits 40 to 47 under a top of 0xFFFF. Letters count down from 0xFE, so 'A'
// gives 0xFD and 'Z' gives 0xE4. A character outside the set becomes the standard missing value.
double qel_missing(char which) {
  uint64_t code;
  if (which == '.') code = 0xFE;
  else if (which == '_') code = 0xFF;
  else if (which >= 'A' && which <= 'Z') code = 0xFE - uint64_t(which - 'A' + 1);
  else code = 0xFE;
  return std::bit_cast<double>((0xFFFF000000000000ULL) | (code << 40));
}

char qel_missing_kind(double v) {
  if (!std::isnan(v)) return 0;
  uint64_t b = std::bit_cast<uint64_t>(v);
  if (b == kStdMissing) return '.';
  // All bits except the code byte must match the pattern; another NaN, such as one produced by
  // arithmetic, is reported as the standard missing value.
  if ((b & 0xFFFF00FFFFFFFFFFULL) != 0xFFFF000000000000ULL) return '.';
  unsigned code = unsigned((b >> 40) & 0xFF);
  if (code == 0xFF) return '_';
  // Inverse of the letter step in qel_missing: 0xFD gives 'A' + 1 - 1 = 'A'. Codes below 0xE4 fall
  // through to '.'.
  if (code >= 0xFE - 26 && code < 0xFE) return char('A' + (0xFE - code) - 1);
  return '.';
}

std::string show_number(double v) {
  const std::string field = best_format(v, 12);
  const size_t b = field.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : field.substr(b);
}

std::string list_members(const std::string& libref, const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "Members of library " + libref + "\n";
  std::vector<std::vector<std::string>> rows{{"#", "Name", "Type"}};
  int n = 0;
  for (const auto& [name, type] : members) rows.push_back({std::to_string(++n), rtrim(name), rtrim(type)});
  out += render(rows, {true, false, false});
  return out;
}

std::string list_contents(const std::string& libref, const std::string& member, const std::string& label,
                          const std::vector<VarInfo>& vars) {
  std::string out = "Variables of " + libref + "." + member + "\n";
  if (!label.empty()) out += "Label: " + label + "\n";
  std::vector<std::vector<std::string>> rows{{"#", "Variable", "Type", "Len", "Format", "Label"}};
  int n = 0;
  for (const VarInfo& v : vars)
    rows.push_back({std::to_string(++n), v.name, v.type == 2 ? "Char" : "Num", std::to_string(v.length), v.format, v.label});
  out += render(rows, {true, false, false, true, false, false});
  return out;
}

std::string list_print(const std::string& libref, const std::string& member, const std::vector<VarInfo>& vars,
                       const std::vector<unsigned char>& rows, int64_t reclen, const FormatFn& format) {
  std::string out = "Observations of " + libref + "." + member + "\n";
  std::vector<std::vector<std::string>> table;
  std::vector<bool> right{true};
  std::vector<std::string> head{"Obs"};
  for (const VarInfo& v : vars) {
    head.push_back(v.name);
    right.push_back(v.type != 2);
  }
  table.push_back(head);
  // Whole division ignores an incomplete record at the end: 40 bytes with a reclen of 16 give 2
  // rows. A reclen of zero or less gives just the heading instead of a division by zero.
  size_t nrows = reclen > 0 ? rows.size() / size_t(reclen) : 0;
  for (size_t r = 0; r < nrows; ++r) {
    const unsigned char* obs = rows.data() + r * size_t(reclen);
    std::vector<std::string> line{std::to_string(r + 1)};
    for (const VarInfo& v : vars) {
      // A variable that does not lie inside the record is shown as absent.
      if (v.offset < 0 || v.length <= 0 || v.offset + v.length > reclen) { line.push_back("?"); continue; }
      const unsigned char* p = obs + v.offset;
      if (v.type == 2) {
        line.push_back(rtrim(std::string(reinterpret_cast<const char*>(p), size_t(v.length))));
      } else if (v.length == 8) {
        double d;
        // Copied bytewise because a variable's offset in the record need not be aligned for a
        // double.
        std::memcpy(&d, p, 8);
        std::string text;
        // The callback runs only for 8-byte numerics that name a format; when it returns false,
        // whatever it left in `text` is ignored.
        if (format && !v.format.empty() && format(d, v.format, text)) {
          const size_t b = text.find_first_not_of(' ');
          line.push_back(b == std::string::npos ? std::string() : rtrim(text.substr(b)));
        } else {
          line.push_back(show_number(d));
        }
      } else if (v.length < 3 || v.length > 8) {
        line.push_back("?");
      } else {
        // QEL keeps shorter numerics as the most significant bytes of the
        // double.
        unsigned char b[8] = {0};
        // Lengths 3 to 7 arrive here. On a little-endian machine the stored bytes belong at the
        // high end of the array: 00 F0 3F goes to b[5] to b[7], the rest stays zero, and the value
        // is 1.0.
        std::memcpy(b + (std::endian::native == std::endian::little ? 8 - v.length : 0), p, size_t(v.length));
        uint64_t u = 0;
        std::memcpy(&u, b, 8);
        line.push_back(show_number(std::bit_cast<double>(u)));
      }
    }
    table.push_back(std::move(line));
  }
  out += render(table, right);
  return out;
}

}  // namespace qelhost
