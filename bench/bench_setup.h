// The setting of a benchmark program that builds its own databases: a
// temporary directory holding the library directory, the environment
// pointing the library at it, and the program's main around the benchmarks.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "kevr.h"
#include "kevr_dbbuild.h"
#include "paired_rounds.h"

namespace kevr_bench {

// Makes /tmp/<prefix>XXXXXX with kevrdb_init.dat of `opt` and a copy of
// `msgfile` (when it exists), points KEVR_LIB, the log directories and the
// default root (`root`, a name inside it) at it and initialises the library.
// The directory's path, ending in "/", or "" with the reason in *err.
inline std::string make_library_dir(const char* prefix, const kevr_dbb::InitOptions& opt, std::string msgfile,
                                    const std::string& root, std::string* err) {
  std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) {
    *err = "no temporary directory";
    return "";
  }
  const std::string dir = tmpl + "/";
  if (!std::filesystem::exists(msgfile)) msgfile.clear();
  if (kevr_dbb::write_libdir(dir, msgfile, opt, err) != 0) return "";
  setenv("KEVR_LIB", dir.c_str(), 1);
  setenv("KEVR_ENV_ROOT", (dir + root).c_str(), 1);
  setenv("KEVR_ENV_ELOG", dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", dir.c_str(), 1);
  if (kevr_init() != 0) {
    *err = "the library does not initialise";
    return "";
  }
  return dir;
}

// The message file of the library directory KEVR_LIB names, or "".
inline std::string env_msgfile() {
  const char* lib = std::getenv("KEVR_LIB");
  return lib != nullptr ? std::string(lib) + "/kevr_error_msg.dat" : "";
}

// The main of a benchmark program: `build` makes the databases (in *dir),
// the benchmarks run and every ratio is printed; then `done` closes what
// the build opened and the directory goes. 0, or 1 when the build failed.
inline int run_main(int argc, char** argv, const char* program, const std::function<bool(std::string*)>& build,
                    const std::function<void()>& done, const std::string* dir) {
  benchmark::Initialize(&argc, argv);
  std::string err;
  const bool built = build(&err);
  if (built) {
    benchmark::RunSpecifiedBenchmarks();
    print_summary();
  } else {
    std::fprintf(stderr, "%s: %s\n", program, err.c_str());
  }
  if (done) done();
  benchmark::Shutdown();
  std::error_code ec;
  if (!dir->empty()) std::filesystem::remove_all(*dir, ec);
  return built ? 0 : 1;
}

}  // namespace kevr_bench
