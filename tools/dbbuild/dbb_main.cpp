// kevr_dbbuild: writes the library directory of a test database and builds a
// stock or index set from a text description or from the generator.
//
//   kevr_dbbuild --lib DIR --root DIR [--msgfile FILE] [--setid 10]
//                (--describe FILE | --generate NSEC NDAYS [SEED])
//                [--write-description FILE]
// With an index set id (400, 420, 440, 460) --generate makes NSEC index
// series over NDAYS periods of that set's calendar.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kevr.h"
#include "kevr_dbbuild.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kevr_dbbuild --lib DIR --root DIR [--msgfile FILE] [--setid N]\n"
               "                    (--describe FILE | --generate NSEC NDAYS [SEED])\n"
               "                    [--write-description FILE]\n"
               "  --setid 10 or 20 builds a stock set, 400, 420, 440 or 460 an index set\n");
  return 2;
}

bool to_int(const char* s, long lo, long hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != 0 || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

std::string with_slash(std::string d) {
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lib, root, msgfile, describe, write_desc;
  int setid = KEVR_STK_SETID_DAILY, nsec = -1, ndays = 0, seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--lib" && (v = value())) lib = v;
    else if (a == "--root" && (v = value())) root = v;
    else if (a == "--msgfile" && (v = value())) msgfile = v;
    else if (a == "--describe" && (v = value())) describe = v;
    else if (a == "--write-description" && (v = value())) write_desc = v;
    else if (a == "--setid" && (v = value())) {
      if (!to_int(v, 0, 1000000, &setid)) return usage();
    } else if (a == "--generate" && i + 2 < argc) {
      if (!to_int(argv[i + 1], 0, 1000000, &nsec) || !to_int(argv[i + 2], 1, 100000, &ndays)) return usage();
      i += 2;
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        if (!to_int(argv[++i], 0, 2147483647L, &seed)) return usage();
      }
    } else {
      return usage();
    }
  }
  if (lib.empty() || root.empty() || (describe.empty() == (nsec < 0))) return usage();
  lib = with_slash(lib);
  root = with_slash(root);

  kevr_dbb::Description d;
  std::string err;
  if (!describe.empty()) {
    std::ifstream in(describe, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kevr_dbbuild: cannot read %s\n", describe.c_str());
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (kevr_dbb::parse(ss.str(), &d, &err) != 0) {
      std::fprintf(stderr, "kevr_dbbuild: %s: %s\n", describe.c_str(), err.c_str());
      return 1;
    }
  } else {
    d = kevr_dbb::is_index_setid(setid) ? kevr_dbb::generate_indexes(nsec, ndays, uint32_t(seed), setid)
                                        : kevr_dbb::generate(nsec, ndays, uint32_t(seed));
  }
  if (!write_desc.empty()) {
    std::ofstream out(write_desc, std::ios::binary | std::ios::trunc);
    out << kevr_dbb::format(d);
    if (!out) {
      std::fprintf(stderr, "kevr_dbbuild: cannot write %s\n", write_desc.c_str());
      return 1;
    }
  }
  const kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
  if (kevr_dbb::write_libdir(lib, msgfile, opt, &err) != 0) {
    std::fprintf(stderr, "kevr_dbbuild: %s\n", err.c_str());
    return 1;
  }
  // The library reads its configuration from the directory just written.
  setenv("KEVR_LIB", lib.c_str(), 1);
  setenv("KEVR_ENV_ROOT", root.c_str(), 0);
  setenv("KEVR_ENV_ELOG", lib.c_str(), 0);
  setenv("KEVR_ENV_ULOG", lib.c_str(), 0);
  if (kevr_init() != 0) {
    std::fprintf(stderr, "kevr_dbbuild: the library does not initialise from %s\n", lib.c_str());
    return 1;
  }
  if (kevr_dbb::build(root, d, setid, &err) != 0) {
    std::fprintf(stderr, "kevr_dbbuild: %s\n", err.c_str());
    return 1;
  }
  if (kevr_dbb::is_index_setid(setid))
    std::printf("kevr_dbbuild: %zu index series over %zu periods in set %d of %s\n", d.indexes.size(),
                d.calendar.size(), setid, root.c_str());
  else
    std::printf("kevr_dbbuild: %zu securities over %zu trading days in set %d of %s\n", d.securities.size(),
                d.calendar.size(), setid, root.c_str());
  return 0;
}
