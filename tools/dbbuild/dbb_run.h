// One run of the builder as the command runs it: a description checked as a
// whole, then the library directory and one set of a root written all or
// nothing.
//
// Nothing is written before the description, the set id, the message file
// and the two directories have been checked. The library directory and the
// root are then written into temporary directories beside them
// (".NAME.kevr_dbbuild.PID.XXXXXX") and moved into place only when every
// step succeeded: a new root is renamed into place; an existing one is
// exchanged with the new one in one rename and removed afterwards. A failed
// or killed run leaves the previous root and library directory as they were;
// the temporary directories of a killed run are removed by the next run
// beside them. Parent directories are made as needed.
//
// An existing root is built anew with `replace`; without it the root gains
// the set when it does not hold it yet (its other sets are carried over) and
// is refused otherwise. A directory that is neither empty nor a root is
// refused.
#pragma once

#include <functional>
#include <string>

#include "kevr_dbbuild.h"

namespace kevr_dbb {

struct RunOptions {
  std::string lib, root;  // the two directories, as given
  std::string msgfile;    // the message file copied into the library directory
  int setid = 10;
  bool replace = false;
  std::string write_description;  // where to write the description, or ""
  // Called before each writing step with its number (from 1) and a text
  // naming it; a non-zero result fails the run at that step.
  std::function<int(int step, const std::string& what)> before_step;
};

// Builds the database of `d` as described above, initialising the library of
// this process from the new library directory (call it once per process).
// 0 with a line saying what was built in *done, or -1 with the reason in
// *err.
int run(const RunOptions& o, const Description& d, std::string* err, std::string* done);

// Reads the whole regular file `path` into *out; 0, or -1 with the reason
// (a directory, no such file ...) in *err.
int read_file(const std::string& path, std::string* out, std::string* err);

}  // namespace kevr_dbb
