// Helpers over the test-database builder, for the test programs that link it
// (the support library itself does not): a library directory written and the
// library initialised from it, and a set built from a description text.
// Failures are fatal; callers wrap the calls in ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kevr.h"
#include "kevr_root_table.h"
#include "storage/kevr_msg.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"

namespace kevr_testing {

// Writes the library directory `dir` (message file `msgfile`, "" for none)
// with these options, replaces its init file by `init_text` when that is not
// empty, and initialises the library from it with every report gathered in
// err_msg (errprintflag 5).
inline void init_from_libdir(const std::string& dir, const std::string& msgfile, const kevr_dbb::InitOptions& opt,
                             const std::string& init_text = "") {
  std::string err;
  ASSERT_EQ(kevr_dbb::write_libdir(dir, msgfile, opt, &err), 0) << err;
  if (!init_text.empty()) write_text(dir + "kevrdb_init.dat", init_text);
  ASSERT_EQ(kevr_init(), 0) << err_msg;
  conf_init.errprintflag = 5;
}

// Parses a description text and builds set `setid` under `root` from it;
// the description is kept in `out` when given.
inline void build_set(const std::string& root, const std::string& text, int setid,
                      kevr_dbb::Description* out = nullptr) {
  kevr_dbb::Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(text, &d, &err), 0) << err;
  ASSERT_EQ(kevr_dbb::build(root, d, setid, &err), 0) << err << err_msg;
  if (out != nullptr) *out = d;
}

}  // namespace kevr_testing
