// The library of the corruption sweep and the fuzz targets, initialised as a
// program initialises it, with the count of its reports; a root placed in the
// root table the way the root opener leaves it before its files are read, and
// its release. Both harnesses drive the storage readers on such a root.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kevr.h"
#include "calendars/kevr_cal_internal.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_free.h"

namespace memroot {

inline constexpr int kRoot = 1;
inline constexpr int kTableSize = 4;
inline constexpr int kMaxScnds = 4;
inline constexpr int kMaxCals = 4;

// The harness directory of this process, /tmp/<prefix>XXXXXX/ (ending in "/"):
// made at the first call (later prefixes are not looked at) and removed when
// the process ends; "" when it cannot be made.
inline const std::string& process_dir(const char* prefix) {
  static std::string dir;
  if (dir.empty()) {
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return dir;
    dir = tmpl + "/";
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  return dir;
}

// Initialises the library through its init file and kevr_init: the init file
// in `dir` (ending in "/") holds the harness's limits and `tables` (its
// calendar and secondary-index types and ids), the build's message file is
// copied beside it from `libdir`, and both logs go to `dir`. Reports are
// gathered in err_msg (the file names no errprintflag) and each is copied to
// the error log, which reports() measures. True when kevr_init succeeds.
inline bool init_library(const std::string& dir, const std::string& libdir, const std::string& tables) {
  kevr_reset_for_tests();
  {
    std::ofstream init(dir + "kevrdb_init.dat", std::ios::trunc);
    init << "maxroots " << kTableSize << "\nmaxmods 8\nmaxcals " << kMaxCals
         << "\nmaxkeys 64\naddrbufsize 256\nlogflag 0\nerrlogflag 1\n"
         << tables;
    if (!init) return false;
  }
  std::error_code ec;
  std::filesystem::copy_file(libdir + "kevr_error_msg.dat", dir + "kevr_error_msg.dat",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  kevr_set_messaging_dir(dir.c_str());
  kevr_set_logging_dir(dir.c_str());
  setenv("KEVR_ENV_ROOT", dir.c_str(), 1);
  setenv("KEVR_TRACE", "em", 1);
  return kevr_init() == 0 && conf_init.elogfile != nullptr;
}

// Bytes of the library's reports in its error log since the last
// clear_reports(); every report adds some.
inline long reports() {
  if (conf_init.elogfile == nullptr) return 0;
  std::fflush(conf_init.elogfile);
  struct stat st;
  return fstat(fileno(conf_init.elogfile), &st) == 0 ? long(st.st_size) : 0;
}

// Empties err_msg and the error log.
inline void clear_reports() {
  err_msg[0] = '\0';
  if (conf_init.elogfile == nullptr) return;
  std::fflush(conf_init.elogfile);
  if (ftruncate(fileno(conf_init.elogfile), 0) != 0) std::abort();
}

// Cursors -1, an empty address cache, nmods modules, empty index and calendar
// tables, rootdir `dir` (ending in "/"); placed at config[kRoot].
inline KEVR_CONFIG_ROOT* make_root(const std::string& dir, int mode, int nmods, int addrslots) {
  auto* r = static_cast<KEVR_CONFIG_ROOT*>(std::calloc(1, sizeof(KEVR_CONFIG_ROOT)));
  r->objtype = 11;
  r->mode = mode;
  r->curkey = -1;
  for (int& c : r->setkey) c = -1;
  r->addrkey = -1;
  r->addrpos = -1;
  r->addrslots = addrslots;
  for (int& v : r->addrrec) v = KEVR_EMPTY_SLOT;
  r->keydesc.tabtype = 17;
  r->addrbuf.fd = -1;
  r->scddesc.tabtype = 13;
  r->scddesc.tabmax = kMaxScnds;
  r->scddesc.tab = std::calloc(kMaxScnds, sizeof(KEVR_SCD*));
  r->caldesc.tabtype = 12;
  r->caldesc.tabmax = kMaxCals;
  r->caldesc.tab = std::calloc(kMaxCals, sizeof(KEVR_CONFIG_CAL*));
  r->moddesc.tabtype = 16;
  r->moddesc.tabmax = conf_init.maxmods;
  r->moddesc.tabcount = nmods;
  auto** mods = static_cast<KEVR_MODULE**>(std::calloc(size_t(nmods) + 1, sizeof(KEVR_MODULE*)));
  for (int i = 0; i < nmods; ++i) {
    mods[i] = static_cast<KEVR_MODULE*>(std::calloc(1, sizeof(KEVR_MODULE)));
    mods[i]->objtype = 16;
    mods[i]->modid = i + 1;
    mods[i]->buf.fd = -1;
  }
  r->moddesc.tab = mods;
  std::snprintf(r->rootdir, sizeof r->rootdir, "%s", dir.c_str());
  config[kRoot] = r;
  return r;
}

// Closes what the readers opened on the root and frees it with its tables.
inline void free_root() {
  KEVR_CONFIG_ROOT* r = config[kRoot];
  if (r == nullptr) return;
  std::free(r->keydesc.tab);
  if (r->addrbuf.fd >= 0) kevr_addr_close(kRoot);
  std::free(r->addrbuf.window);
  auto** scds = static_cast<KEVR_SCD**>(r->scddesc.tab);
  for (int i = 0; i < r->scddesc.tabcount; ++i) {
    if (scds[i] == nullptr) continue;
    kevr_second_close(kRoot, i);
    std::free(scds[i]->pagearr.arr);
    std::free(scds[i]->leafarr.arr);
    std::free(scds[i]);
  }
  std::free(scds);
  auto** cals = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  for (int i = 0; i < r->caldesc.tabcount; ++i) {
    if (cals[i] == nullptr) continue;
    kevr_cal_free(&cals[i]->calobj);
    std::free(cals[i]);
  }
  std::free(cals);
  auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  for (int i = 0; i < r->moddesc.tabcount; ++i) {
    for (KEVR_FREE_ELEM* e = mods[i]->freelist; e != nullptr;) {
      KEVR_FREE_ELEM* next = e->next;
      std::free(e);
      e = next;
    }
    std::free(mods[i]);
  }
  std::free(mods);
  std::free(r);
  config[kRoot] = nullptr;
  add = nullptr;
  scdarr = nullptr;
  calarr = nullptr;
  calptr = nullptr;
}

}  // namespace memroot
