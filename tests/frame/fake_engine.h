// A small engine on the frame for the tests: a few members of numeric
// variables, a call log and knobs that make its routines misbehave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eng.h"
#include "fake_host.h"

namespace fake {

struct Member {
  std::string name;
  int nvars;
  int nrows;
  std::string label;
};

struct OpenCall {
  int state;
  std::string name;  // the 32 bytes the engine saw
  int namelen;
};

struct AsgCall {
  std::string libref;
  std::string path;
  std::vector<std::string> numnames;
  std::vector<double> numvals;
  std::vector<std::string> charnames;
  std::vector<std::string> charvals;
  bool numnull, charnull;
};

struct Engine {
  std::vector<Member> members{{"PRICES", 3, 5, "Daily prices"}, {"NAMES", 2, 2, ""},
                              {"RETURNS", 1, 0, ""}};
  std::vector<std::string> calls;   // "OPN", "CLS code kind", "PNT x", ...
  std::vector<OpenCall> opens;
  std::vector<AsgCall> asgs;
  int asg_rc = 0;
  const char *replace_path = nullptr;  // ENGASG replaces the path with this
  int open_rc = 0;                     // ENGOPN by name answers this
  std::string open_msg;                // ...with this text in the member
  int nam_extra = 0;                   // ENGNAM raises the variable count by this
  int walkpos = 0;
  int walk_namelen = 0;                // not 0: a walk's ENGOPN sets this name length
};

Engine &engine();
void reset_engine();

// The engine's routine table and descriptor; tests change them before registering.
ENG_ROUTINES routines();
ENG_DESC descriptor(const char *engname = "KEVRENG1", const char *version = "V9");

// Registers the engine and returns the frame (null when registration failed).
struct Registration {
  QEL_LOADREC load{};
  int32_t result = -1;
  int32_t *word = nullptr;
  ENG_FRAME *frame() const { return load.frame; }
};
Registration register_engine(ENG_ROUTINES r, ENG_DESC d);

// Calls a slot of QEL's engine vector with that slot's signature.
template <class F>
F ev(ENG_FRAME *f, int slot) {
  return reinterpret_cast<F>(f->vector[slot]);
}

// A library record for libref (blank-padded to 8) and a context.
QEL_LIBREC librec(const char *libref, void *ctx);
// Assigns libref with the given option tokens; returns yhelasg's result.
int32_t assign(ENG_FRAME *f, QEL_LIBREC &lib, const std::vector<Tok> &opts,
               const std::string &path = "/data/root");

// An opened member as QEL keeps it.
struct Opened {
  QEL_MEMREQ req{};
  QEL_OPENREC open{};
  std::vector<QEL_VARATTR> attrs;
  int32_t rc = 0;
  ENG_MEMBER *m() const { return static_cast<ENG_MEMBER *>(open.member); }
};
void open_member(ENG_FRAME *f, const QEL_LIBREC &lib, const std::string &name, Opened &o,
                 int namelen = -1);

// Context pointers for library records.
extern int ctxA, ctxB;

}  // namespace fake
