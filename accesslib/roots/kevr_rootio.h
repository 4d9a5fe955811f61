// Inside the roots layer: the root configuration file kevr_config.bin, modules
// and object lists, records by key, object-list copy and compare. Opening and
// closing roots and root information are the public part (kevr_roots.h).
#pragma once

#include <cstddef>

#include "../kevr_common.h"
#include "../kevr_root_table.h"
#include "../kevr_types.h"
#include "kevr_config.h"
#include "kevr_rootread.h"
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
int kevr_mod_search(int kevrnum, int modid);
// Puts the module into the root's table and makes its data file: the module
// number, the table then owning the module; or -1 with the table as it was
// and the module still the caller's.
int kevr_insmod(int kevrnum, KEVR_MODULE* mod);
int kevr_delmod(int kevrnum, int modnum);
int kevr_modload(int kevrnum, KEVR_MODULE* source, KEVR_MODULE** out);
// Frees a template list (elements and object headers, no data space).
void kevr_free_templates(KEVR_OBJ_ELEM* first);

// ---- Object lists and modules built from templates --------------------------------
// One object of a module record as a template gives it: the list element and
// the object's header.
struct KEVR_OBJ_TEMPLATE {
  int kind;  // KEVR_OBJ_TS, KEVR_OBJ_ARR or KEVR_OBJ_ROW
  int objid;
  int maxarr;
  int calid;
  int caltype;
  const char* name;  // 80 bytes at most; null for none
  int objtype;       // of the header
  int arrtype;
  int subtype;
  int size;
  int hmaxarr;   // the header's capacity
  int hcaltype;  // a series header's calendar-array bits
};
// Locations of the reports of building one element, by the step that fails:
// the element and the three headers (message 70), the calendar (50), element
// storage (70) and a kind that is none of the three (303).
struct KEVR_OBJ_BUILD_LOCS {
  int elem, arr, ts, row;
  int cal;
  int arr_data, ts_data, row_data;
  int kind;
};
// What an element is built as: a template (header only; a series' calendar is
// made sure of in the root's store) or a live object (with element storage; a
// series' calendar loaded).
inline constexpr int KEVR_BUILD_TEMPLATE = 0;
inline constexpr int KEVR_BUILD_OBJECT = 1;
// Appends one element built from `t` to the list *first..*last (both null for
// an empty list). 0, or -1 after a report; a failed element stays linked,
// without its object, for the caller's release of the list.
int kevr_objlist_add(int kevrnum, const KEVR_OBJ_TEMPLATE& t, int build, const KEVR_OBJ_BUILD_LOCS& locs,
                     KEVR_OBJ_ELEM** first, KEVR_OBJ_ELEM** last, const char* fname);

// Locations of the reports of kevr_set_modload: a module type index out of
// range (message 640) or a file name too long (1154); the module structure
// (70); an element whose object type is unknown or of no kind (303); the
// elements themselves.
struct KEVR_MODLOAD_LOCS {
  int type;
  int module;
  int objtype;
  KEVR_OBJ_BUILD_LOCS objs;
};
// The write sides' new module of a set: module type `modtypeidx` of the init
// configuration as a closed module with its template list, the file named
// after the type (blanks as "_") + "_mod_" + modid + ".bin". *out receives it,
// not yet part of the root; 0, or -1 after a report with nothing left allocated.
int kevr_set_modload(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out, const KEVR_MODLOAD_LOCS& locs,
                     const char* fname);
// True when a stored module file name may be created or removed inside a root:
// not empty, not absolute, no "/" and no "..".
bool kevr_module_name_safe(const char* filename);

// ---- Set administration ---------------------------------------------------------------
// kevr_set_search and kevr_set_current are kevr_rootread.h.
// Finds set `setid` of the open root and makes it current: the set, its place
// in *pos; null after a report at loc_search (message 50, the search failed;
// *pos -1) or loc_missing (500 with the set id, the root and `who`, else
// fname; *pos the search's other result).
KEVR_SET* kevr_set_find(int kevrnum, int setid, int loc_search, int loc_missing, int* pos, const char* fname,
                        const char* who = nullptr);

// The set (and module) status an open's mode text gives: KEVR_SET_R for "R"
// or "r", KEVR_SET_W for "W" or "w", KEVR_SET_RW for "RW" or "rw"; 0 for any
// other text and for none.
int kevr_set_mode_status(const char* mode);

// Opens root `rootdir` for `mode` for a set's open: the root number, with
// *opened_here true when the root was not open before (a failure of the
// caller then closes it again, and never another holder's root), or -1 after
// a report at `loc` (message 50).
int kevr_set_open_root(const char* rootdir, const char* mode, bool* opened_here, int loc, const char* fname);

// The root one set-administration call opened "RW", and the set it works on.
struct KEVR_SET_SESSION {
  int kevrnum = -1;
  bool opened_here = false;  // the call opened the root, so a failure closes it again
  int pos = -1;              // the set's place in the root's set table
  KEVR_SET* set = nullptr;   // current (kevr_set_current)
};
// Locations of the reports of kevr_set_session_open: the root cannot be opened
// (message 50), the set search fails (50), no set has the id (500), the set is
// not closed (690; 0 when the set may be in any state).
struct KEVR_SET_SESSION_LOCS {
  int open, search, missing, not_closed;
};
// Opens the root "RW": its number, or -1 (no report).
int kevr_set_session_root(const char* rootdir, KEVR_SET_SESSION* session);
// Opens the root "RW" and finds set `setid` in it: the root number, or -1 after
// a report, the root closed again when the call opened it.
int kevr_set_session_open(const char* rootdir, int setid, const KEVR_SET_SESSION_LOCS& locs,
                          KEVR_SET_SESSION* session, const char* fname);
// The end of a failed call: the root is closed when the session opened it,
// its write session rolled back (kevr_closeroot_discard), so the root's files
// are as they were before the call; -1.
int kevr_set_session_fail(const KEVR_SET_SESSION& session);

// The end of a set's close (kevr_stk_close and the others) that failed: a root
// open for writing is closed at once with its write session rolled back, the
// sessions of all its sets with it, so that its directory is as it was before
// the session and readers read it; a root open for reading stays open. The
// caller's structure is left to its release without the root. -1.
int kevr_set_close_failed(int kevrnum);

// The close of a set of an open root that the set kinds share, with the
// report locations of the kind's close. Set `setid` is found (search,
// missing); one already closed is reported (message 510 at `closed`) and
// left as it is. Else the modules its members have open are closed (a failure
// at `closemod`), the kind's structure is released by `release` (at
// `release`), the set is marked closed and the root is closed with its last
// open module (at `closeroot`, message 50 each). A failure to close a module
// or release the structure ends the root's write session
// (kevr_set_close_failed). 0, or -1 after a report.
struct KEVR_SET_CLOSE {
  int search, missing, closed, closemod, release, closeroot;
  // true: the members are those of the open mask whose module is still open
  // (another set that shares a module may have closed it); false: those of the
  // open mask with a bit of their own.
  bool shared_modules;
  bool clear_openmask;  // the closed set's open mask is emptied
};
int kevr_set_close_open(const KEVR_SET_CLOSE& c, int kevrnum, int setid, void* structure,
                        int (*release)(int, int, void*), const char* fname);

// A read by key that the set kinds share, with the report locations of the
// kind's read. kevr_set_for_read finds set `setid` (search, missing) open for
// reading (message 525 at `state`) with the modules of `wanted` open (600 at
// `wanted`): the set, its place in *pos; null after a report.
// kevr_set_key_find looks the key or positional key code `lookup` up in the
// key index of the set at `pos`: the entity's key; -2 no such key (message
// 620 at `absent`), -3 its entity is gone (540 at `gone`), -4 no entity at the
// position; -1 after a report (message 50 at `find`).
struct KEVR_SET_READ {
  int range = 0, nostruct = 0, mode = 0;  // kevr_set_read_root
  int search, missing, state, wanted;
  int find, absent, gone;
  int key_class;      // the class of the absent and gone reports
  bool gone_by_pos;   // the gone report names the set by its place, not its id
};
// kevr_set_read_root, the checks before them of the index and treasury
// reads: the root number lies in the root table (message 95 at `range`), the
// structure is given (1110 at `nostruct`), the root is open for reading (165
// at `mode`) and the key is given (1332); 0, or -1 after a report.
int kevr_set_read_root(const KEVR_SET_READ& l, int kevrnum, const void* structure, const int* key,
                       const char* fname);
KEVR_SET* kevr_set_for_read(const KEVR_SET_READ& l, int kevrnum, int setid, int wanted, int* pos, const char* fname);
int kevr_set_key_find(const KEVR_SET_READ& l, int kevrnum, int setid, int pos, int lookup, const char* fname);

// ---- Records by key -------------------------------------------------------------------
// kevr_read is kevr_rootread.h.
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
