// Databases made by the builder for the merged-database engine's tests,
// built once per test program: a daily stock set (SETID 10) and a monthly one
// (SETID 20) from the builder's sample stocks, the index set of its sample
// indexes, a small monthly index group set (SETID 400), the treasury set (SETID 100) of its sample treasury and a small
// treasury set whose issue numbers are TREASNOX keys, the merged set (SETID
// 250) of its sample merged companies, and a library directory
// with the init file and the message file. Libraries are assigned in-process with engasg, members
// opened and read as the frame would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "merged_fixture.h"

namespace zmbtest {

struct Databases {
  std::string dir;   // everything below, ends in '/'
  std::string lib;   // KEVR_LIB
  std::string stk;   // SETID 10
  std::string mstk;  // SETID 20
  std::string ind;   // the sample index set
  int indsetid = 0;  // its SETID
  std::string mind;  // SETID 400 (kMindDescription)
  std::string trs;   // SETID 100, the builder's sample treasury (issues 204001, 204002)
  std::string trsx;  // SETID 100, issues 2000011 and 2000022 (kTrsxDescription)
  std::string zmb;   // SETID 250, the builder's sample merged set
  std::string zmbx;  // SETID 250, companies 3001 and 3002 (kZmbxDescription)
};
const Databases &databases();

// The monthly index groups of Databases::mind: 1000080 with levels on two of
// three month ends, 1000090 with a header only.
extern const char kMindDescription[];
// The merged set of Databases::zmbx: company 3001 with two securities, dates
// 19991231 and 99999999 in its master and the code -88 among its values;
// company 3002 with one security, no master dates and no annual data.
extern const char kZmbxDescription[];
// The treasury of Databases::trsx: issue numbers of 2000000 and more, their
// own TREASNO texts, one issue without an issuer text.
extern const char kTrsxDescription[];

// An in-process library: engasg with the options on a directory, engdas at
// the end (unless done already).
struct Library : engtest::Library {
  Library(ENG_CONTEXT *c, const std::string &dir, const std::vector<Opt> &opts)
      : engtest::Library(c, dir, opts, "Z") {}
  ENGXZMB_LIBSTATE *st() const { return static_cast<ENGXZMB_LIBSTATE *>(state); }
};

// A member opened by name and described, with its observation buffer.
struct OpenMember : Member {
  std::vector<char> obs;
  OpenMember(ENG_CONTEXT *ctx, void *libstate, const char *name);
  int open_rc = 0;
  int describe_rc = 0;
  // One ENGRED; the result.
  int read();
  double num(int var) const;
  std::string str(int var) const;
  const ENGXZMB_VARDESC &var(int i) const;
  int var_index(const char *name) const;
};

class DbTest : public EngineTest {
 protected:
  void SetUp() override;
  const Databases &db = databases();
};

}  // namespace zmbtest
