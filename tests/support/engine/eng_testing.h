// What the tests of both data engines (tests/security, tests/engmerged) drive
// an engine with in-process: LIBNAME options and the ENGASG arguments made of
// them, a library assigned with engasg and released with engdas, a member
// handle as the frame makes one, a Host per test as QEL, and databases built
// from the builder's descriptions. Compiled into each engine's test program
// against that engine: engasg, engdas and engcls are the routines of the
// engine under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eng.h"
#include "eng_image.h"
#include "eng_keys.h"
#include "host.h"
#include "kevr_dbbuild.h"
#include "qel_calls.h"

// The engine under test (each engine's header declares them alike).
int engasg(ENG_CONTEXT *ctx, void **libstate, char *libref, char **path, int32_t *pathlen, int nnum,
           char **numnames, double **numvals, int nchar, char **charnames, char **charvals);
int engdas(ENG_CONTEXT *ctx, void *libstate);
int engcls(ENG_MEMBER *m, int disposition, int kind);

namespace engtest {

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
  char libref[9] = "        ";
  std::string pathtext;
  char *path = nullptr;
  int32_t pathlen = 0;
  std::vector<std::string> numnames, charnames, charvals;
  std::vector<double> nums;
  std::vector<char *> numnamep, charnamep, charvalp;
  std::vector<double *> numvalp;
  ENG_ASGARGS args{};

  AsgArgs(const std::vector<Opt> &opts, const std::string &dir, const char *ref);
};

// A library assigned in-process: engasg with the options on a directory,
// engdas at the end (unless done already).
struct Library {
  ENG_CONTEXT *ctx;
  std::unique_ptr<AsgArgs> args;
  void *state = nullptr;
  int rc = 0;
  Library(ENG_CONTEXT *c, const std::string &dir, const std::vector<Opt> &opts, const char *libref);
  ~Library() { release(); }
  int release();
};

// A member handle as the frame makes one, on a pool of the Host; engcls
// closes it at the end.
struct Member {
  ENG_FRAME frame{};
  ENG_MEMBLOCK block{};
  ENG_MEMBER m{};
  char msg[ENG_MSG_SIZE] = {};
  void *pool = nullptr;
  std::vector<QEL_VARREC> varrecs;
  std::vector<ENG_OFFLEN> offlen;
  std::vector<std::string> fmtbufs;
  Member(ENG_CONTEXT *ctx, void *libstate, const char *name = "");
  ~Member();
  Member(const Member &) = delete;
  Member &operator=(const Member &) = delete;
  void set_name(const char *name);
  std::string text() const { return m.msglen > 0 ? std::string(msg, strnlen(msg, m.msglen)) : ""; }
  // The member name without its trailing blanks, of at most `width` characters.
  std::string name(size_t width = sizeof(QEL_NAME32::text)) const;
  // Variable records and position pairs for n variables, as the frame gives them to ENGNAM.
  void give_varrecs(int n);
};

// A Host per test, installed as QEL for the engine's calls; what it printed
// and logged goes to `out`.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::ostringstream out;
  std::unique_ptr<qelhost::Host> host;
};

// A file of the source tree (relative to its top), as text.
std::string source_file(const std::string &rel);
// Builds the root at `root` from a builder description as set `setid`; a
// failure of the test when the description or the build fails.
void build_root(const std::string &root, const std::string &text, int setid);
// Writes the library directory `lib` for the options: the init file, the
// build's message file and the security-price engine's definition files; a
// failure of the test when it cannot.
void write_library(const std::string &lib, const kevr_dbb::InitOptions &opt);

}  // namespace engtest
