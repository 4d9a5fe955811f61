// Inside the roots layer: the root configuration file kevr_config.bin, modules
// and object lists, records by key, object-list copy and compare. Opening and
// closing roots and root information are the public part (kevr_roots.h).
#pragma once

#include <cstddef>

#include "../kevr_common.h"
#include "../kevr_root_table.h"
#include "../kevr_types.h"
#include "kevr_config.h"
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
