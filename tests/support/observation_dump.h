// Every observation of every member of a library as text, exact to the bit,
// and its comparison with a file kept with the tests: what pins the values
// an engine delivers while its read path changes. Read through the stand-in
// as QEL reads: a directory walk, then each member opened, described and
// read with yoeget to its end.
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

inline std::string dump_member(qelhost::Host &host, const std::string &libref, const std::string &member) {
  std::ostringstream o;
  o << "== " << member << "\n";
  std::unique_ptr<qelhost::OpenMember> m;
  std::string err;
  if (host.open_member(libref, member, 1, m, err) != 0) {
    o << "open fails\n";
    return o.str();
  }
  for (const qelhost::VarInfo &v : m->vars) o << v.name << (v.type == 2 ? "$ " : " ");
  o << "\n";
  std::vector<unsigned char> rows;
  long long n = 0;
  const int32_t rc = host.read(*m, -1, rows, n);
  const size_t reclen = size_t(m->reclen);
  for (long long r = 0; r < n; ++r) {
    const unsigned char *obs = rows.data() + size_t(r) * reclen;
    for (const qelhost::VarInfo &v : m->vars) {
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
  if (rc != 0) o << "read ends with " << rc << "\n";
  host.close_member(m);
  return o.str();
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
