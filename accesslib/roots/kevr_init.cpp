// Library initialisation: kevr_init, which fills the process globals of this
// module image (defined in kevr_root_table.cpp), kevr_deinit, the directory
// setters, kevr_get_globals and the object size table.
#include "kevr_roots.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../calendars/kevr_cal.h"
#include "../calendars/kevr_cal_link.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_storage.h"
#include "kevr_config.h"
#include "kevr_scd.h"

// Log streams opened by kevr_init; they stay open for the life of the process
// (a configuration rebuilt from a reference drops them from conf_init).
static std::vector<FILE*> opened_logs;

// Optional pieces of the layers below, called by kevr_reset_for_tests when
// they are linked into the image; the layers above add theirs
// (kevr_add_reset_for_tests).
int kevr_closeroot(int kevrnum) __attribute__((weak));
void kevr_files_reset_for_tests(void) __attribute__((weak));
void kevr_msg_reset_for_tests(void) __attribute__((weak));
void kevr_cal_reset_for_tests(void) __attribute__((weak));
void kevr_storage_reset_for_tests(void) __attribute__((weak));
void kevr_objects_reset_for_tests(void) __attribute__((weak));
void kevr_journal_reset_for_tests(void) __attribute__((weak));

// The resets the layers above added when the library was loaded.
static void (*upper_resets[8])(void) = {};
static int upper_reset_count = 0;

namespace {

struct SizeEntry {
  short type;
  short bytes;
};

// Element and record sizes in memory; every other entry is 0.
constexpr SizeEntry kFixedSizes[] = {
    {1, 4}, {2, 4}, {3, 2}, {4, 8}, {6, 1},
    {15, 16}, {17, 16}, {18, 8}, {19, 16},
    {50, 172}, {51, 160}, {52, 40}, {53, 16}, {54, 40}, {55, 24}, {56, 16}, {57, 16},
    {100, 328}, {101, 304}, {102, 96}, {103, 332}, {104, 216}, {105, 4}, {106, 24},
    {107, 556}, {108, 368}, {109, 24}, {110, 40}, {111, 40}, {112, 112}, {113, 152},
    {114, 336}, {115, 216}, {116, 48}, {117, 64}, {118, 4},
    {200, 340}, {201, 64}, {202, 24},
    {230, 8}, {231, 20}, {232, 28}, {233, 24}, {234, 16}, {235, 28},
    {300, 32}, {301, 3200}, {302, 368}, {303, 280}, {304, 144}, {305, 32}, {306, 48}, {307, 48},
    {310, 3208}, {311, 24}, {312, 56}, {313, 64}, {314, 24}, {315, 16},
    {320, 144}, {321, 24}, {322, 56}, {323, 104}, {324, 16}, {325, 128},
    {330, 4}, {331, 16}, {332, 16}, {334, 24},
    {550, 56}, {551, 112}, {552, 608}, {553, 16}, {554, 192}, {555, 16},
};
static_assert(std::size(kFixedSizes) == 75);

void fill_size_ofs() {
  std::memset(size_ofs, 0, sizeof size_ofs);
  for (const SizeEntry& e : kFixedSizes) size_ofs[e.type] = e.bytes;
  // The library structures, at their size in memory.
  size_ofs[KEVR_TYPE_CONFIG_ROOT] = int(sizeof(KEVR_CONFIG_ROOT));
  size_ofs[KEVR_TYPE_CONFIG_CAL] = int(sizeof(KEVR_CONFIG_CAL));
  size_ofs[KEVR_TYPE_SCD] = int(sizeof(KEVR_SCD));
  size_ofs[KEVR_TYPE_SET] = int(sizeof(KEVR_SET));
  size_ofs[KEVR_TYPE_MODULE] = int(sizeof(KEVR_MODULE));
  size_ofs[KEVR_TYPE_INIT_CONFIG] = int(sizeof(KEVR_INIT_CONFIG));
}

void copy_dir(char* dst, const char* src) {
  std::strncpy(dst, src, 255);
  dst[255] = '\0';
}

bool any_root_open() {
  if (!config) return false;
  for (int i = 0; i < max_num_roots; ++i)
    if (config[i]) return true;
  return false;
}

// Opens one log file "<dir><prefix><stamp>.log" for appending; null on failure
// with *path set to what was tried.
FILE* open_log(const char* dir, const char* prefix, std::string* path) {
  char* stamp = kevr_file_stamp();
  if (!stamp) {
    *path = std::string(dir) + prefix;
    return nullptr;
  }
  *path = std::string(dir) + prefix + stamp + ".log";
  kevr_free(stamp);
  return kevr_file_open_log(path->c_str());
}

}  // namespace

int kevr_init(void) {
  if (root_init_flag == 1) return 0;
  conf_init.errprintflag = 5;
  root_init_flag = 1;

  if (kevr_file_getenv() != 0) {
    root_init_flag = 0;
    std::fputs("Error setting environment directories called by kevr_init\n", stderr);
    return -1;
  }

  // Opens the message files and caches the first message; nothing is printed.
  kevr_errprintf(627, 50, 103, 0, "kevr_init()");
  err_msg[0] = '\0';

  // A reference left by an earlier initialisation is released before zeroing.
  kevr_freeref(&ca_ref_init);
  std::memset(&ca_ref_init, 0, sizeof ca_ref_init);

  // The configuration of the alternate directory, or the library's own: a
  // directory without one (a wrong path) is reported and the library's own
  // configuration sizes the root table, so that a later directory with one
  // finds its slots.
  const bool alternate = ovu_altinitdir[0] != '\0' || ovu_altinitfile[0] != '\0';
  if (alternate && kevr_init_ref() != 0) kevr_errprintf(9999, 50, 103, 0, "kevr_init");
  if (!alternate || conf_init.maxroots <= 0) {
    std::string path = std::string(ovu_initdir) + KEVR_INIT_FILENAME;
    if (kevr_init_config_from_file(&conf_init, path.c_str()) != 0) {
      // The reader cleared the flag; it stays set while this report is made.
      root_init_flag = 1;
      kevr_errprintf(9999, 50, 103, 0, "kevr_init");
      root_init_flag = 0;
      return -1;
    }
    kevr_link_config(&conf_init);
  }

  // The root table. An earlier table is replaced when it holds no open root
  // (kevr_deinit is refused while one is open); one that does is kept, so that
  // no open root is lost.
  if (!any_root_open()) {
    const int slots = conf_init.maxroots;
    std::free(config);
    config = nullptr;
    std::free(fd_log);
    fd_log = nullptr;
    max_num_roots = 0;
    if (slots < 0 ||
        !(config = static_cast<KEVR_CONFIG_ROOT**>(std::calloc(size_t(slots) + 1, sizeof *config)))) {
      std::fputs("Unable to allocate memory for the config array of pointers\n", stderr);
      root_init_flag = 0;
      return -1;
    }
    if (!(fd_log = static_cast<int*>(std::malloc((size_t(slots) + 1) * sizeof *fd_log)))) {
      std::free(config);
      config = nullptr;
      std::fputs("Unable to allocate memory for the fd_log array of integers\n", stderr);
      root_init_flag = 0;
      return -1;
    }
    for (int i = 0; i < slots; ++i) fd_log[i] = -1;
    max_num_roots = slots;
  }

  FILE* elog = nullptr;
  FILE* ulog = nullptr;
  if (conf_init.errlogflag != 0) {
    std::string path;
    elog = open_log(ovu_elogdir, "kevr_error_", &path);
    if (!elog) {
      kevr_errprintf(628, 140, 101, 0, path.c_str(), "kevr_init");
      root_init_flag = 0;
      return -1;
    }
    ulog = open_log(ovu_ulogdir, "kevr_usage_", &path);
    if (!ulog) {
      std::fclose(elog);  // never used without its companion
      kevr_errprintf(629, 140, 101, 0, path.c_str(), "kevr_init");
      root_init_flag = 0;
      return -1;
    }
    opened_logs.push_back(elog);
    opened_logs.push_back(ulog);
  }
  conf_init.elogfile = elog;
  conf_init.ulogfile = ulog;
  root_init_flag = 1;
  fill_size_ofs();
  return 0;
}

int kevr_deinit(void) {
  if (any_root_open()) {
    kevr_errprintf(9999, 0, 101, 0, "kevr_deinit() - roots are still open\n");
    return -1;
  }
  if (ca_ref_init.loaded == 1 && kevr_freeref(&ca_ref_init) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_deinit");
    return -1;
  }
  if (kevr_freeconfig(&conf_init) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_deinit");
    return -1;
  }
  // No root is open: the root table goes too, the message files and cache
  // and the calendar-link cache, so that a module image that is unloaded
  // afterwards leaves nothing behind. The next kevr_init builds them again.
  std::free(config);
  config = nullptr;
  std::free(fd_log);
  fd_log = nullptr;
  max_num_roots = 0;
  kevr_msg_release();
  kevr_cal_link_release();
  root_init_flag = 0;
  return 0;
}

void kevr_set_config_dir(const char* dir) {
  if (!dir) return;
  copy_dir(ovu_pathdir, dir);
  copy_dir(ovu_altinitdir, dir);
}

void kevr_set_messaging_dir(const char* dir) {
  if (!dir) return;
  copy_dir(ovu_initdir, dir);
  copy_dir(ovu_emsgdir, dir);
  copy_dir(ovu_lmsgdir, dir);
}

void kevr_set_logging_dir(const char* dir) {
  if (!dir) return;
  copy_dir(ovu_elogdir, dir);
  copy_dir(ovu_ulogdir, dir);
}

int kevr_init_done(void) { return root_init_flag != 0 ? 1 : 0; }

const char* kevr_lib_dir(void) { return ovu_initdir; }

void kevr_get_globals(KEVR_CONFIG_ROOT*** cfg, KEVR_MODULE*** mod, KEVR_CONFIG_CAL*** cal,
                      KEVR_SCD*** scd, KEVR_SET*** st, KEVR_SETMOD*** smod) {
  if (cfg) *cfg = config;
  if (mod) *mod = module;
  if (cal) *cal = calarr;
  if (scd) *scd = scdarr;
  if (st) *st = set;
  if (smod) *smod = setmod;
}

void kevr_reset_for_tests(void) {
  if (config) {
    for (int i = 0; i < max_num_roots; ++i)
      if (config[i] && kevr_closeroot) kevr_closeroot(i);
  }
  std::free(config);
  config = nullptr;
  std::free(fd_log);
  fd_log = nullptr;
  max_num_roots = 0;
  kevr_freeref(&ca_ref_init);
  std::memset(&ca_ref_init, 0, sizeof ca_ref_init);
  kevr_freeconfig(&conf_init);
  std::memset(&conf_init, 0, sizeof conf_init);
  for (FILE* f : opened_logs) std::fclose(f);
  opened_logs.clear();
  std::memset(size_ofs, 0, sizeof size_ofs);
  ref_file_spec[0] = '\0';
  ovu_altinitdir[0] = '\0';
  ovu_altinitfile[0] = '\0';
  module = nullptr;
  set = nullptr;
  calarr = nullptr;
  scdarr = nullptr;
  setmod = nullptr;
  root_init_flag = 0;
  if (kevr_files_reset_for_tests) kevr_files_reset_for_tests();
  if (kevr_msg_reset_for_tests) kevr_msg_reset_for_tests();
  if (kevr_cal_reset_for_tests) kevr_cal_reset_for_tests();
  if (kevr_storage_reset_for_tests) kevr_storage_reset_for_tests();
  if (kevr_objects_reset_for_tests) kevr_objects_reset_for_tests();
  if (kevr_journal_reset_for_tests) kevr_journal_reset_for_tests();
  for (int i = 0; i < upper_reset_count; ++i) upper_resets[i]();
}

void kevr_add_reset_for_tests(void (*reset)(void)) {
  if (reset != nullptr && upper_reset_count < int(std::size(upper_resets))) upper_resets[upper_reset_count++] = reset;
}
