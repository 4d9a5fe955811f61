// Shared harness of the engine fuzz targets: the builder's sample databases
// (daily stocks, treasury, merged) made once in a private directory with a
// library directory of their own, and one QEL stand-in that loads the real
// modules of the fuzz build and runs a program per input. An input is cut at
// its NUL bytes into parts: the LIBNAME options, then (for QELEKEVR) the rows
// of an INSET data set and a member definition file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "runner.h"

namespace fzeng {

namespace fs = std::filesystem;

struct World {
  std::string dir, lib, stk, trs, zmb;
  qelhost::Host* host = nullptr;
  std::ostringstream log;
};

inline std::string read_text(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  std::string s;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

inline void build(const std::string& root, const char* sample, int setid, const kevr_dbb::InitOptions* opt) {
  kevr_dbb::Description d;
  std::string err;
  fs::create_directories(root);
  if (kevr_dbb::parse(read_text(std::string(KEVR_SOURCE_DIR) + "/tools/dbbuild/" + sample), &d, &err) != 0 ||
      (opt != nullptr ? kevr_dbb::build(root, d, setid, *opt, &err) : kevr_dbb::build(root, d, setid, &err)) != 0) {
    std::fprintf(stderr, "the harness database %s cannot be built: %s\n", root.c_str(), err.c_str());
    std::abort();
  }
}

// Once per process.
inline World& world() {
  static World* w = [] {
    auto* x = new World;
    char tmpl[] = "/tmp/kevr_fuzzeng_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    x->dir = std::string(tmpl) + "/";
    x->lib = x->dir + "lib/";
    x->stk = x->dir + "stk/";
    x->trs = x->dir + "trs/";
    x->zmb = x->dir + "zmb/";
    fs::create_directories(x->lib);
    kevr_dbb::Description sd, td;
    std::string err;
    kevr_dbb::parse(read_text(std::string(KEVR_SOURCE_DIR) + "/tools/dbbuild/sample_stocks.txt"), &sd, &err);
    kevr_dbb::parse(read_text(std::string(KEVR_SOURCE_DIR) + "/tools/dbbuild/sample_treasury.txt"), &td, &err);
    kevr_dbb::InitOptions opt = kevr_dbb::options_for(sd);
    opt.treasury_set = true;
    opt.treasury = td.treasury;
    opt.zmb_set = true;
    if (kevr_dbb::write_libdir(x->lib, std::string(KEVR_FUZZ_LIBDIR) + "kevr_error_msg.dat", opt, &err) != 0) {
      std::fprintf(stderr, "the harness library directory cannot be written: %s\n", err.c_str());
      std::abort();
    }
    for (const char* f : {"stk_inp.dat", "ind_inp.dat", "qtn_inp.dat", "kevrinp.dat"})
      fs::copy_file(std::string(KEVR_SOURCE_DIR) + "/engines/security/defs/" + f, x->lib + f,
                    fs::copy_options::overwrite_existing);
    setenv("KEVR_LIB", x->lib.c_str(), 1);
    setenv("KEVR_ENV_ROOT", x->stk.c_str(), 1);
    setenv("KEVR_ENV_ELOG", x->dir.c_str(), 1);
    setenv("KEVR_ENV_ULOG", x->dir.c_str(), 1);
    unsetenv("KEVR_MSGFILE");
    if (kevr_init() != 0) std::abort();
    build(x->stk, "sample_stocks.txt", 10, nullptr);
    build(x->trs, "sample_treasury.txt", kevr_dbb::kTrsSetid, &opt);
    build(x->zmb, "sample_zmb.txt", kevr_dbb::kZmbSetid, &opt);
    x->host = new qelhost::Host(&x->log);
    x->host->add_module_dir(KEVR_MODULE_DIR);
    const std::string cat = x->dir + "catalog/";
    fs::create_directories(cat);
    fs::copy(std::string(KEVR_CATALOG_DIR) + "/qelhelp", cat + "qelhelp", fs::copy_options::recursive);
    x->host->catalogs().set_root(cat);
    return x;
  }();
  return *w;
}

// The input cut at its NUL bytes, at most `n` parts (the last takes the rest).
inline std::vector<std::string> parts(const uint8_t* data, size_t size, size_t n) {
  std::vector<std::string> p(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && p.size() < n) p.emplace_back();
    else p.back().push_back(char(data[i]));
  }
  p.resize(n);
  return p;
}

// Option text that stays one LIBNAME statement: no statement ends or line
// breaks, at most 600 characters.
inline std::string one_statement(std::string s) {
  if (s.size() > 600) s.resize(600);
  for (char& c : s)
    if (c == ';' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// Data lines that stay inside their DATALINES block.
inline std::string data_lines(std::string s) {
  if (s.size() > 2000) s.resize(2000);
  for (char& c : s)
    if (c == ';') c = ' ';
  return s;
}

// Runs a program; the listing and the log are dropped.
inline void run(const std::string& program) {
  World& w = world();
  std::ostringstream out;
  qelhost::run_program(*w.host, program, out);
  w.log.str("");
  w.host->messages().clear();
}

}  // namespace fzeng
