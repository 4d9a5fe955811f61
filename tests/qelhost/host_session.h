// A stand-in session for the tests: a Host that logs into a string, finds
// the test modules, and runs `qel` programs.
#pragma once

#include <sstream>
#include <string>

#include "host.h"
#include "runner.h"

struct HostSession {
  std::ostringstream out;
  qelhost::Host host{&out};
  QEL_SERVICES* sv = host.services();
  HostSession() { host.add_module_dir(MODULE_DIR); }
  int run(const std::string& program) { return qelhost::run_program(host, program, out); }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};
