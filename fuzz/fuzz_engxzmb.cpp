// Fuzz target of the merged-database engine: LIBNAME options and keys of
// QELEXZMB (an ITEMLIST among them) on the stock, treasury and merged sample
// databases, each library printed and cleared. Every library is cleared, so
// the leak check sees what an assignment keeps after its de-assignment.
#include "fuzz_engines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fzeng::World& w = fzeng::world();
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::vector<std::string> p = fzeng::parts(data + 1, size - 1, 1);
  static const char* const kMembers[] = {"prices", "master", "zmb_sec", "trs_daily", "returns", "annual"};
  const std::string& dir = pick % 3 == 0 ? w.stk : pick % 3 == 1 ? w.trs : w.zmb;
  const char* member = kMembers[(pick / 3) % 6];
  fzeng::run("libname m qelexzmb '" + dir + "' " + fzeng::one_statement(p[0]) + ";\nproc print data=m." + member +
             " (obs=40);\nproc contents data=m._all_;\nlibname m clear;\n");
  return 0;
}
