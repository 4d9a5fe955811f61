// kevr_defcat LIBDIR CATALOGDIR
//
// Writes the default catalog copies of the member definitions that a plain
// QELEKEVR assign reads (catalog QELHELP.DATAFMT, entries ZQV920S for stock,
// ZQV920C for fundamentals and ZQV920I for index libraries) from the
// definition files in LIBDIR. It runs the engine's own DEFINE path against
// the stand-in's catalog store in CATALOGDIR, so the entries are exactly
// what `libname ... DEFINE=1 CATALOG='QELHELP.DATAFMT.ZQV920S'` would write.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engkevr.h"
#include "engkevr_defs.h"
#include "engkevr_text.h"
#include "host.h"

QEL_SERVICES *qel_svc = nullptr;
QEL_CONTROL *qel_ctl = nullptr;

namespace {

bool write_entry(int setid, const char *entry, char *libref) {
  auto st = std::make_unique<ENGKEVR_LIBSTATE>();
  std::memset(st.get(), 0, sizeof *st);
  ENG_ASGARGS args{};
  args.libref = libref;
  st->asgargs = &args;
  st->setid = setid;
  st->define = 1;
  st->catalogset = 1;
  engkevr::pad(st->catlib, 32, "QELHELP");
  engkevr::pad(st->catname, 32, "DATAFMT");
  engkevr::pad(st->catentry, 32, entry);
  engkevr::pad(st->cattype, 32, "FILEFMT");
  const int rc = my_kevr_member_load(st.get(), 0);
  engkevr_free_members(st.get());
  return rc == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kevr_defcat LIBDIR CATALOGDIR\n");
    return 2;
  }
  std::string libdir = argv[1];
  if (libdir.empty() || libdir.back() != '/') libdir += '/';
  kevr_set_messaging_dir(libdir.c_str());
  if (libdir != kevr_lib_dir()) {
    std::fprintf(stderr, "kevr_defcat: the library directory is longer than %zu characters\n", std::strlen(kevr_lib_dir()));
    return 2;
  }

  std::ostringstream log;
  qelhost::Host host(&log);
  host.catalogs().set_root(argv[2]);
  qel_svc = host.services();
  qel_ctl = host.control();

  char libref[9] = "DEFCAT  ";
  const struct {
    int setid;
    const char *entry;
  } entries[] = {{10, "ZQV920S"}, {200, "ZQV920C"}, {400, "ZQV920I"}};
  for (const auto &e : entries) {
    if (!write_entry(e.setid, e.entry, libref)) {
      std::cerr << log.str();
      std::fprintf(stderr, "kevr_defcat: the catalog entry QELHELP.DATAFMT.%s could not be written\n", e.entry);
      return 1;
    }
  }
  return 0;
}
