// The security-price engine's routines driven in-process against the QEL
// stand-in: a Host per test as QEL, the engine's state built from LIBNAME
// options as the frame hands them over, and the messages the engine logged.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engkevr.h"
#include "engkevr_defs.h"
#include "host.h"

namespace sectest {

// One LIBNAME option: a number or a text.
struct Opt {
  std::string name;
  bool numeric = true;
  double num = 0;
  std::string text;
  static Opt n(std::string name, double v) { return Opt{std::move(name), true, v, ""}; }
  static Opt t(std::string name, std::string v) { return Opt{std::move(name), false, 0, std::move(v)}; }
};

// The arguments of one ENGASG call, kept alive for the state that points at them.
struct AsgArgs {
  char libref[9] = "S       ";
  std::string pathtext;
  char *path = nullptr;
  int32_t pathlen = 0;
  std::vector<std::string> numnames, charnames, charvals;
  std::vector<double> nums;
  std::vector<char *> numnamep, charnamep, charvalp;
  std::vector<double *> numvalp;
  ENG_ASGARGS args{};

  AsgArgs(const std::vector<Opt> &opts, const std::string &dir = "/nonexistent/", const char *ref = "S");
};

// A zero-filled library state with the start values engasg gives it.
struct StateFree {
  void operator()(ENGKEVR_LIBSTATE *st) const;
};
using StatePtr = std::unique_ptr<ENGKEVR_LIBSTATE, StateFree>;
StatePtr new_state(AsgArgs &a);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Parses the options into a new state; the parser's result.
  int parse(const std::vector<Opt> &opts, StatePtr *out, const char *libref = "S");
  // Number of times message 705/n was logged since the test began.
  int count(int n) const { return host->messages().count(705, n); }
  // Every free log line and print line, joined.
  std::string log_text() const;
  std::string print_text() const;

  std::ostringstream out;
  std::unique_ptr<qelhost::Host> host;
  std::vector<std::unique_ptr<AsgArgs>> args;
};

}  // namespace sectest
