// Every observation of every member of a library as text, exact to the bit,
// and its comparison with a file kept with the tests: what pins the values
// an engine delivers while its read path changes. Read through the stand-in
// as QEL reads: a directory walk, then each member opened, described and
// read with yoeget to its end; or two members read a row of each in turn.
//
// A number is written with 17 significant digits (which gives back the same
// double), a QEL missing value as ".", ".A" and so on, a text between bars
// with its blanks. With KEVR_PIN_WRITE set in the environment the files are
// written instead of compared (after a change that is meant to change them).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host.h"
#include "listing.h"

namespace kevr_testing {

// The head line (variable names) and rows of an opened member as text.
inline std::string format_rows(const qelhost::OpenMember &m, const std::vector<unsigned char> &rows, long long n) {
  std::ostringstream o;
  for (const qelhost::VarInfo &v : m.vars) o << v.name << (v.type == 2 ? "$ " : " ");
  o << "\n";
  const size_t reclen = size_t(m.reclen);
  for (long long r = 0; r < n; ++r) {
    const unsigned char *obs = rows.data() + size_t(r) * reclen;
    for (const qelhost::VarInfo &v : m.vars) {
      if (v.type == 2) {
        o << '|' << std::string(reinterpret_cast<const char *>(obs + v.offset), size_t(v.length)) << "| ";
        continue;
      }
      double d;
      std::memcpy(&d, obs + v.offset, sizeof d);
      if (const char kind = qelhost::qel_missing_kind(d); kind != 0) {
        o << (kind == '.' ? std::string(".") : std::string(".") + kind) << ' ';
      } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", d);
        o << text << ' ';
      }
    }
    o << "\n";
  }
  return o.str();
}

inline std::string dump_member(qelhost::Host &host, const std::string &libref, const std::string &member) {
  std::unique_ptr<qelhost::OpenMember> m;
  std::string err;
  if (host.open_member(libref, member, 1, m, err) != 0) return "== " + member + "\nopen fails\n";
  std::vector<unsigned char> rows;
  long long n = 0;
  const int32_t rc = host.read(*m, -1, rows, n);
  std::string text = "== " + member + "\n" + format_rows(*m, rows, n);
  if (rc != 0) text += "read ends with " + std::to_string(rc) + "\n";
  host.close_member(m);
  return text;
}

// Two members of one library open together and read a row of each in turn
// to the end of both: each member's rows as dump_member gives them, first's
// first.
inline std::string dump_interleaved(qelhost::Host &host, const std::string &libref, const std::string &first,
                                    const std::string &second) {
  std::unique_ptr<qelhost::OpenMember> m[2];
  const std::string names[2] = {first, second};
  std::string err;
  for (int i = 0; i < 2; ++i)
    if (host.open_member(libref, names[i], 1, m[i], err) != 0) return "open of " + names[i] + " fails: " + err;
  std::vector<unsigned char> rows[2];
  long long n[2] = {0, 0};
  bool ended[2] = {false, false};
  int32_t rc[2] = {0, 0};
  while (!ended[0] || !ended[1])
    for (int i = 0; i < 2; ++i) {
      if (ended[i]) continue;
      long long got = 0;
      rc[i] = host.read(*m[i], 1, rows[i], got);
      n[i] += got;
      ended[i] = got == 0 || rc[i] != 0;
    }
  std::string text;
  for (int i = 0; i < 2; ++i) {
    text += "== " + names[i] + "\n" + format_rows(*m[i], rows[i], n[i]);
    if (rc[i] != 0) text += "read ends with " + std::to_string(rc[i]) + "\n";
    host.close_member(m[i]);
  }
  return text;
}

// The members a walk of the library gives, each dumped in turn.
inline std::string dump_library(qelhost::Host &host, const std::string &libref) {
  std::vector<std::pair<std::string, std::string>> members;
  std::string err;
  if (host.walk(libref, members, err) != 0) return "walk fails: " + err + "\n";
  std::string all;
  for (const auto &[name, type] : members) all += dump_member(host, libref, name);
  return all;
}

// Compares `got` with the kept file `path` line by line, naming the first
// line that differs; or writes it under KEVR_PIN_WRITE.
inline void expect_pinned(const std::string &got, const std::string &path) {
  if (std::getenv("KEVR_PIN_WRITE") != nullptr) {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no kept observations in " << path;
  std::stringstream want;
  want << in.rdbuf();
  if (want.str() == got) return;
  std::istringstream a(want.str()), b(got);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
    if (ea && eb) break;
    if (ea || eb || la != lb) {
      ADD_FAILURE() << path << ", line " << line << ":\n kept: " << (ea ? "(end)" : la)
                    << "\n read: " << (eb ? "(end)" : lb);
      return;
    }
  }
}

}  // namespace kevr_testing
