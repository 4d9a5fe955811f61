// The installed message file against the code: every message number that a
// kevr_errprintf call of the library names is in the file, and where the call's
// arguments can be counted, the format has a conversion for each.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

namespace fs = std::filesystem;

struct MsgLine {
  std::string name, format;
};

std::string squeezed(std::string s) {
  kevr_util_squeeze(s.data());
  return s.c_str();
}

// number -> (name, format); the first definition of a number counts.
std::map<int, MsgLine> load_message_file(const std::string& path, std::vector<std::string>* problems) {
  std::map<int, MsgLine> out;
  std::ifstream in(path);
  std::string line;
  int prev = INT32_MIN;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    if (line.size() + 1 > 499) problems->push_back("line " + std::to_string(lineno) + " longer than 499 characters");
    std::vector<std::string> fields;
    std::string cur;
    for (char c : line) {
      if (c == '|') {
        if (!cur.empty()) fields.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) fields.push_back(cur);
    if (fields.size() < 3) {
      problems->push_back("line " + std::to_string(lineno) + " lacks a name or a format: " + line);
      continue;
    }
    int num = std::atoi(fields[0].c_str());
    if (num <= prev) problems->push_back("line " + std::to_string(lineno) + " out of ascending order: " + line);
    prev = num;
    out.emplace(num, MsgLine{squeezed(fields[1]), squeezed(fields[2])});
  }
  return out;
}

// The number of arguments a format consumes, as the library's formatter applies it.
int conversions(const std::string& f) {
  int n = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    ++i;
    if (i < f.size() && f[i] == '%') continue;
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    if (i < f.size() && f[i] == '*') { ++n; ++i; }
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') { ++n; ++i; }
      while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    }
    while (i < f.size() && std::strchr("hlLqjzt", f[i])) ++i;
    if (i < f.size() && std::strchr("diuxXocsfFeEgGaAp", f[i])) ++n;
  }
  return n;
}

// Source text with comments blanked out; string and character literals kept.
std::string strip_comments(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      end = end == std::string::npos ? s.size() : end + 2;
      for (; i < end; ++i)
        if (out[i] != '\n') out[i] = ' ';
      --i;
    }
  }
  return out;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The top-level arguments of the call whose '(' is at `open`; false when the
// call does not close.
bool split_args(const std::string& s, size_t open, std::vector<std::string>* args) {
  int depth = 0;
  std::string cur;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      size_t start = i;
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
      cur += s.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      if (depth++ == 0) continue;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        if (!trim(cur).empty() || !args->empty()) args->push_back(trim(cur));
        return true;
      }
    } else if (c == ',' && depth == 1) {
      args->push_back(trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  return false;
}

bool is_number(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Arguments that a destination takes before the message's own: -1 when the
// destination cannot be read from the call.
int destination_args(const std::string& d) {
  if (d == "0" || d == "1" || d == "2" || d == "KEVR_DEST_DEFAULT" || d == "KEVR_DEST_STDERR" ||
      d == "KEVR_DEST_STDOUT")
    return 0;
  if (d == "3" || d == "KEVR_DEST_STREAM") return 1;
  if (d == "4" || d == "KEVR_DEST_BUFFER") return 2;
  return -1;
}

struct Call {
  std::string where;
  int msgnum;
  int nargs;  // message arguments, -1 when not countable
};

std::vector<Call> scan_calls(const fs::path& root) {
  std::vector<Call> calls;
  const std::string needle = "kevr_errprintf(";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string src = strip_comments(ss.str());
    for (size_t pos = src.find(needle); pos != std::string::npos; pos = src.find(needle, pos + 1)) {
      if (pos > 0 && (std::isalnum(static_cast<unsigned char>(src[pos - 1])) || src[pos - 1] == '_')) continue;
      std::vector<std::string> args;
      if (!split_args(src, pos + needle.size() - 1, &args) || args.size() < 4) continue;
      if (!is_number(args[1])) continue;  // the number is not a literal
      int line = 1 + int(std::count(src.begin(), src.begin() + long(pos), '\n'));
      Call c;
      c.where = fs::relative(entry.path(), root).string() + ":" + std::to_string(line);
      c.msgnum = std::stoi(args[1]);
      int skip = destination_args(args[3]);
      c.nargs = skip < 0 || int(args.size()) < 4 + skip ? -1 : int(args.size()) - 4 - skip;
      calls.push_back(c);
    }
  }
  return calls;
}

// Messages whose callers pass different argument lists by design: the root-number
// check (95) reports with the number and the name, the name alone or the number
// alone; a missing window (130) with the path and the name or the name alone; a
// failed call (50) with the name, at some sites followed by a step number.
// Messages whose callers pass a different number of leading arguments by design.
const std::map<int, std::vector<int>> kVariableArity = {{50, {1, 2}}, {95, {1, 2}}, {130, {1, 2}}, {1296, {1, 2}}};

TEST(MessageFile, IsWellFormed) {
  std::vector<std::string> problems;
  auto msgs = load_message_file(KEVR_TEST_LIBDIR "kevr_error_msg.dat", &problems);
  EXPECT_FALSE(msgs.empty());
  for (const auto& p : problems) ADD_FAILURE() << p;
}

TEST(MessageFile, HoldsEveryNumberTheLibraryUsesWithFittingFormats) {
  std::vector<std::string> problems;
  auto msgs = load_message_file(KEVR_TEST_LIBDIR "kevr_error_msg.dat", &problems);
  auto calls = scan_calls(fs::path(KEVR_SOURCE_DIR) / "accesslib");
  // The library's own reports are there to be found.
  EXPECT_GT(calls.size(), 20u);
  for (const Call& c : calls) {
    auto it = msgs.find(c.msgnum);
    if (it == msgs.end()) {
      ADD_FAILURE() << c.where << ": message " << c.msgnum << " is not in the message file";
      continue;
    }
    if (c.nargs < 0) continue;
    int want = conversions(it->second.format);
    if (want == c.nargs) continue;
    auto var = kVariableArity.find(c.msgnum);
    if (var != kVariableArity.end() && std::count(var->second.begin(), var->second.end(), c.nargs)) continue;
    ADD_FAILURE() << c.where << ": message " << c.msgnum << " \"" << it->second.format << "\" takes " << want
                  << " arguments, the call passes " << c.nargs;
  }
}

// The scanner itself, on a small source text.
TEST(MessageFile, ScannerCountsTheArgumentsOfACall) {
  const std::string src = strip_comments(
      "// kevr_errprintf(1, 2, 3, 4);\n"
      "x = kevr_errprintf(9, 70, 102, KEVR_DEST_DEFAULT, \"a, (b\", f(1, 2), name);\n"
      "y = my_kevr_errprintf(1, 2, 3, 0);\n"
      "kevr_errprintf(1, 16, 101, 4, buf, 1000, 'x');\n");
  std::vector<std::string> args;
  size_t pos = src.find("kevr_errprintf(9");
  ASSERT_TRUE(split_args(src, pos + 14, &args));
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[4], "\"a, (b\"");
  EXPECT_EQ(args[5], "f(1, 2)");
  EXPECT_EQ(src.find("kevr_errprintf(1, 2, 3, 4)"), std::string::npos);  // comment blanked
  EXPECT_EQ(destination_args("KEVR_DEST_BUFFER"), 2);
  EXPECT_EQ(destination_args("dest"), -1);
  EXPECT_EQ(conversions("%s %d %% %*d %.*f %-5.2ld %n"), 7);
  EXPECT_EQ(conversions("Call failed in %s"), 1);
}

}  // namespace

namespace {

// The fragments the build merges: a number defined in two fragments must mean
// the same message, or the one that loses the merge prints the other's text.
TEST(MessageFile, FragmentsAgreeOnEveryNumberTheyShare) {
  std::map<int, std::pair<std::string, std::string>> first;  // number -> (fragment, format)
  for (const auto& dir : fs::directory_iterator(fs::path(KEVR_SOURCE_DIR) / "accesslib")) {
    if (!dir.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(dir.path())) {
      const std::string name = f.path().filename().string();
      if (name.rfind("messages", 0) != 0 || f.path().extension() != ".txt") continue;
      std::ifstream in(f.path());
      std::string line;
      while (std::getline(in, line)) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[p]))) continue;
        const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
        if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
        const int num = std::stoi(line.substr(p, bar1 - p));
        const std::string fmt = squeezed(line.substr(bar2 + 1));
        const std::string where = dir.path().filename().string() + "/" + name;
        auto [it, fresh] = first.emplace(num, std::make_pair(where, fmt));
        if (!fresh && it->second.second != fmt)
          ADD_FAILURE() << "message " << num << ": \"" << it->second.second << "\" in " << it->second.first
                        << " but \"" << fmt << "\" in " << where;
      }
    }
  }
  EXPECT_FALSE(first.empty());
}

}  // namespace
