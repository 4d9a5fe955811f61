// Roots and their records: the root configuration file kevr_config.bin, the
// opening, creating and closing of roots, modules and object lists, records by
// key, object-list copy and compare, and root information.
#pragma once

#include <cstddef>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "kevr_roots.h"

#define KEVR_CONFIG_FILENAME "kevr_config.bin"
// Roots created before this date store one element after every empty series.
#define KEVR_OLD_ROOT_DATE 19970530
// Longest root directory text accepted (before the "/" is added).
#define KEVR_ROOTDIR_MAX 220

// ---- Root configuration file ------------------------------------------------------
int kevr_config_load(int kevrnum, int fd);
int kevr_config_save(int kevrnum, int fd);
// Saves root kevrnum into dir + "kevr_config.bin" through a temporary file in
// the same directory that then replaces it, so a failed save leaves the old
// file whole. 0 or -1.
int kevr_config_save_file(int kevrnum, const char* dir);

// ---- Roots ----------------------------------------------------------------------------
int kevr_openroot(const char* rootdir, const char* mode);
int kevr_closeroot(int kevrnum);
int kevr_newroot(const char* rootdir);

// ---- Modules and object lists ---------------------------------------------------------
// The buffer of the module file being read or written.
extern KEVR_BUF* buf;
int kevr_openmod(int kevrnum, int modnum, int bufmult);
int kevr_closemod(int kevrnum, int modnum);
int kevr_allocmod(int kevrnum, int modnum, KEVR_OBJ_ELEM** list);
int kevr_freemod(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);
int kevr_objcmp(KEVR_OBJ_ELEM* first, KEVR_OBJ_ELEM* second);
int kevr_set_search(int kevrnum, int setid);
int kevr_mod_search(int kevrnum, int modid);
int kevr_insmod(int kevrnum, KEVR_MODULE* mod);
int kevr_delmod(int kevrnum, int modnum);
int kevr_modload(int kevrnum, KEVR_MODULE* source, KEVR_MODULE** out);
// Frees a template list (elements and object headers, no data space).
void kevr_free_templates(KEVR_OBJ_ELEM* first);
// True when a stored module file name may be created or removed inside a root:
// not empty, not absolute, no "/" and no "..".
bool kevr_module_name_safe(const char* filename);

// ---- Records by key -------------------------------------------------------------------
int kevr_read(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
int kevr_insert(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
int kevr_update(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
int kevr_delete(int kevrnum, int modnum, int key);
int kevr_edit(int kevrnum, int modnum, int key, int edit_flag);

// ---- Object-list copy and compare -------------------------------------------------------
int kevr_objcmp_sub(KEVR_OBJ_ELEM* source, KEVR_OBJ_ELEM* dest);
int kevr_objcmp_sub_obj(KEVR_OBJ_ELEM* source, KEVR_OBJ_ELEM* dest);
int kevr_objcopy(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source);
int kevr_objcopy_shift(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source, int shift);
int kevr_objcopy_sub(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source);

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
int kevr_getinfo_calendar(int calid, int kevrnum, KEVR_CONFIG_CAL** entry);
int kevr_get_subtype(int objindex, int setid, const char* member);
