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

#include "eng_testing.h"
#include "engkevr.h"
#include "engkevr_defs.h"
#include "host.h"

namespace sectest {

using engtest::Opt;

// The arguments of one ENGASG call, of libref S unless given.
struct AsgArgs : engtest::AsgArgs {
  AsgArgs(const std::vector<Opt> &opts, const std::string &dir = "/nonexistent/", const char *ref = "S")
      : engtest::AsgArgs(opts, dir, ref) {}
};

// A zero-filled library state with the start values engasg gives it.
struct StateFree {
  void operator()(ENGKEVR_LIBSTATE *st) const;
};
using StatePtr = std::unique_ptr<ENGKEVR_LIBSTATE, StateFree>;
StatePtr new_state(AsgArgs &a);

class EngineTest : public engtest::HostTest {
 protected:
  // Parses the options into a new state; the parser's result.
  int parse(const std::vector<Opt> &opts, StatePtr *out, const char *libref = "S");
  // Number of times message 705/n was logged since the test began.
  int count(int n) const { return host->messages().count(705, n); }
  // Every free log line and print line, joined.
  std::string log_text() const;
  std::string print_text() const;

  std::vector<std::unique_ptr<AsgArgs>> args;
};

}  // namespace sectest
