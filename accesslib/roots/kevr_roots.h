// Roots, the public part: initialising the library of this module image, its
// directories, the current-root tables, opening, creating and closing roots,
// and root information. The root table itself is kevr_root_table.h (inside the
// library); the init configuration is kevr_config.h.
#pragma once

#include <cstddef>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_types.h"

// ---- Initialisation -----------------------------------------------------------------
// Initialises the library of this module image: the environment directories,
// the init file, the root table, the log files and the size table; once, later
// calls return 0 at once. 0, or -1 after a report.
int kevr_init(void);
// Releases the configuration and the global reference; refused (-1) while a
// root is open, since a later kevr_init builds a new root table.
int kevr_deinit(void);
void kevr_set_config_dir(const char* dir);
void kevr_set_messaging_dir(const char* dir);
void kevr_set_logging_dir(const char* dir);
// 1 while the library of this module image is initialised (from a kevr_init
// that succeeded until kevr_deinit), else 0.
int kevr_init_done(void);
// The library directory: the init file, the message file and the member
// definitions are read from it (KEVR_LIB, or what kevr_set_messaging_dir set;
// at most 255 characters are kept).
const char* kevr_lib_dir(void);
// Each non-null out-parameter receives the global of that name.
void kevr_get_globals(KEVR_CONFIG_ROOT*** cfg, KEVR_MODULE*** mod, KEVR_CONFIG_CAL*** cal,
                      KEVR_SCD*** scd, KEVR_SET*** st, KEVR_SETMOD*** smod);

// ---- Roots ----------------------------------------------------------------------------
int kevr_openroot(const char* rootdir, const char* mode);
int kevr_closeroot(int kevrnum);
// Closes a root opened for writing without keeping anything of its write
// session (the directory is as it was before the open); a root opened for
// reading is closed as kevr_closeroot closes it. 0, or -1 after a report.
int kevr_closeroot_discard(int kevrnum);
int kevr_newroot(const char* rootdir);

// ---- Root information ---------------------------------------------------------------------
#define KEVR_INFO_MAX 8

struct KEVR_ROOT_INFO {
  char create_date[26];
  char cutoff_date[26];
  char res_52[28];  // the 28 bytes after cutoff_date in the root
  char operversion[80];
  int infoval;
  int numsets;
  int settype[KEVR_INFO_MAX];
  int setid[KEVR_INFO_MAX];
  int modmask[KEVR_INFO_MAX];
  int openmask[KEVR_INFO_MAX];
  int numcals;
  int calbits[KEVR_INFO_MAX];
  int calid[KEVR_INFO_MAX];
  char setname[KEVR_INFO_MAX][80];
  char calname[KEVR_INFO_MAX][80];
};
static_assert(std::is_standard_layout_v<KEVR_ROOT_INFO>);
static_assert(offsetof(KEVR_ROOT_INFO, operversion) == 80 && offsetof(KEVR_ROOT_INFO, infoval) == 160);

int kevr_root_info_get(int kevrnum, KEVR_ROOT_INFO* info);
int kevr_root_info_put(int kevrnum, const KEVR_ROOT_INFO* info);
int kevr_get_db_info(const char* rootdir, KEVR_ROOT_INFO* info);
int kevr_getinfo_create_date(int kevrnum, char** text);
int kevr_getinfo_cutoff_date(int kevrnum, char** text);
int kevr_getinfo_configpath(int kevrnum, char** text);
int kevr_putinfo_cutoff_date(int kevrnum, const char* text);
// The cut date of a root's information text as YYYYMMDD: the text's leading
// digits, or the date of the library's own date-time form ("Www Mmm dd
// hh:mm:ss yyyy", in which roots keep their cut date); 0 when it is neither.
// The caller judges the range.
long kevr_cutoff_date_value(const char* text);
int kevr_getinfo_calendar(int calid, int kevrnum, KEVR_CONFIG_CAL** entry);
int kevr_get_subtype(int objindex, int setid, const char* member);
