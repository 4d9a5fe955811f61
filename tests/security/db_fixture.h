// Databases made by the builder for the engine tests, built once per test
// program: a daily stock set (SETID 10) and a monthly one (SETID 20) from the
// builder's sample stocks, an index set (SETID 400) from its sample indexes,
// a fundamentals set (SETID 200) whose companies link to the sample stocks,
// and a library directory with the init file, the message file and the
// shipped definition files. The environment names them as QEL would see it.
// Each test gets a Host of its own with a catalog directory of its own that
// starts with the build's default catalog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "host.h"

namespace sectest {

struct Databases {
  std::string dir;   // everything below, ends in '/'
  std::string lib;   // KEVR_LIB
  std::string stk;   // SETID 10
  std::string mstk;  // SETID 20
  std::string ind;   // SETID 400
  std::string qtn;   // SETID 200: companies linked to the sample stocks (kLinks)
  std::string cal;   // KEVRDB_QELCAL: a root of its own
  std::string fund;  // SETID 200: the builder's sample fundamentals
  std::string moncal;  // a monthly set whose month ends cover the sample's fiscal years
  std::string mixed;   // SETID 20 with kOtherMonthly, then SETID 10 with the sample stocks
};

// The monthly set of the root `mixed`: one security the daily set does not
// hold (PERMNO 10009, PERMCO 900), beside the daily sample stocks, which the
// monthly set does not hold. The daily set is built last, so that the root's
// secondary indexes name its securities.
extern const char kOtherMonthly[];

// The fundamentals set of the link-path tests: company 1004 with links of
// every kind to the sample stocks 10001..10003, 1013 with only a primary
// link, 1020 with a link the monthly set may use.
extern const char kLinks[];

// Built on first use; the environment variables are set each time.
const Databases &databases();

class DbTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the library directory (definition files of a test);
  // removed again after the test.
  void lib_file(const std::string &name, const std::string &text);
  // Runs a qel program through the real modules; the runner's exit status.
  int run(const std::string &program);
  std::string take();

  const Databases &db = databases();
  std::string catdir;
  std::vector<std::string> extra_files;
};

// The rows an output prints of `member` (the lines after its heading that
// begin with a row number), without the row numbers, their columns
// separated by single blanks; and the first column of each.
std::vector<std::string> rows_of(const std::string &out, const std::string &member);
std::vector<std::string> first_column(const std::string &out, const std::string &member);

// An in-process library of the engine: engasg with the options on a
// directory, engdas at the end (unless done already).
struct Library : engtest::Library {
  Library(ENG_CONTEXT *c, const std::string &dir, const std::vector<Opt> &opts, const char *libref = "S")
      : engtest::Library(c, dir, opts, libref) {}
  ENGKEVR_LIBSTATE *st() const { return static_cast<ENGKEVR_LIBSTATE *>(state); }
};

// A member handle as the frame makes one, on a pool of the Host; member
// names of the security engine have at most 8 characters.
struct Member : engtest::Member {
  using engtest::Member::Member;
  std::string name() const { return engtest::Member::name(8); }
  ENGKEVR_CURSOR *cursor() const { return static_cast<ENGKEVR_CURSOR *>(m.cursor); }
};

// A context as the engine's entry starts it.
inline ENG_CONTEXT fresh_context() {
  ENG_CONTEXT c{};
  c.calkevrnum = -1;
  c.firstasg = 1;
  return c;
}

}  // namespace sectest
