// A QEL stand-in session over the test engine modules, for the tests.
#pragma once

#include <sstream>
#include <string>

#include "host.h"
#include "runner.h"

struct Session {
  std::ostringstream out;
  qelhost::Host host{&out};
  Session() { host.add_module_dir(TESTENGINE_DIR); }
  // Runs a program; returns the exit status the runner gives.
  int run(const std::string& program) { return qelhost::run_program(host, program, out); }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};
