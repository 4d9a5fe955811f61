// Fuzz target of the security-price engine: LIBNAME options and keys of
// QELEKEVR, the rows of an INSET data set the library reads its keys from,
// and, with DEFINE, the member definition file the library parses, on the
// sample stock database; each library printed and cleared.
#include "fuzz_engines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fzeng::World& w = fzeng::world();
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::vector<std::string> p = fzeng::parts(data + 1, size - 1, 3);
  static const char* const kMembers[] = {"prc", "stkhead", "names", "ret", "dists", "port1"};
  const char* member = kMembers[pick % 6];
  std::string program;
  std::string options = fzeng::one_statement(p[0]);
  if (!p[1].empty()) {
    program += "data work.keys;\ninput permno beg end;\ndatalines;\n" + fzeng::data_lines(p[1]) + "\n;\n";
    options += " INSET='keys,permno,permno,beg,end'";
  }
  // The definition file of stock libraries, in the library directory the
  // engine reads it from; the shipped one comes back afterwards.
  const std::string defs = w.lib + "stk_inp.dat";
  const bool define = !p[2].empty();
  std::string shipped;
  if (define) {
    shipped = fzeng::read_text(defs);
    std::FILE* f = std::fopen(defs.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(p[2].data(), 1, p[2].size(), f);
    std::fclose(f);
    options += " DEFINE=1";
  }
  program += "libname k qelekevr '" + w.stk + "' " + options + ";\nproc print data=k." + member +
             " (obs=40);\nproc contents data=k._all_;\nlibname k clear;\n";
  fzeng::run(program);
  if (define) {
    std::FILE* f = std::fopen(defs.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(shipped.data(), 1, shipped.size(), f);
    std::fclose(f);
  }
  return 0;
}
