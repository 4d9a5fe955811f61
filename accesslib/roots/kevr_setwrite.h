// The write side shared by the set types whose in-memory structure keeps one
// object list per module bit (the fundamentals and the merged sets): creating
// a set with one module per wanted member (and the root when it does not
// exist yet), building a module from its module type, writing one record of
// every wanted module under a key, deleting a key from every module of a set,
// deleting a set, and adding modules to a set or removing them.
//
// A set type describes itself once in a KEVR_SETW_TYPE: the set type number
// its sets get, the routine names its reports carry, and the few steps that
// differ between the set types (how a module bit names an object list, the
// data search, the unmapping of mapped series before a write, what follows
// the members of a new set). The routines take their report locations from
// the shared shape; add-to-set and delete-from-set, whose locations differ
// per set type, take theirs from a KEVR_SETW_MEMBER_LOCS.
//
// Every change goes through the root's write session (the root opened "RW"
// and closed again). A routine that opens the root itself and fails leaves
// the root's files as they were; what a routine changes in the memory of a
// root another caller holds open stays there until that caller closes it.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"

struct KEVR_SETW_TYPE {
  int settype;               // set type number of the sets kevr_setw_newset makes
  const char* newset_name;   // names the reports of each routine carry
  const char* insert_name;
  const char* delete_name;
  const char* delset_name;
  const char* modload_name;
  // Initialises the library and the set layer; 0 or -1.
  int (*init)(void);
  // The object list of the module of `bit` in the caller's structure; null
  // when the bit names no module of the set type.
  KEVR_OBJ_ELEM** (*list_of)(void* structure, int bit);
  // 1 when the list holds data, 0 when it holds none, -1 after a report.
  int (*datasearch)(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);
  // Writes a module's mapped series back into its stored objects before the
  // module is written; null when the set type maps nothing. 0 or -1.
  int (*unmap)(void* structure, int bit);
  // Runs after the members of a new set, before the root is closed (the root
  // directory ends in "/"); null when nothing follows. 0 or -1 after a report.
  int (*after_members)(int kevrnum, const char* rootdir);
};

// Locations of add-to-set and delete-from-set, which differ per set type.
struct KEVR_SETW_ADD_LOCS {
  const char* name;
  int open, search, absent, present, settype, member, load, insert, close;
};
struct KEVR_SETW_DEL_LOCS {
  const char* name;
  int open, search, absent, notclosed, delmod, close;
};

// 1 when the root was created, 0 when it existed, 2 when the set exists, -1.
int kevr_setw_newset(const KEVR_SETW_TYPE* t, const char* dir, int setid, int wanted);
// Builds a module of module type modtypeidx of the init configuration, with
// an empty object per element of the type; 0 and *out, or -1.
int kevr_setw_modload(const KEVR_SETW_TYPE* t, int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out);
// 0 inserted, 2 the set holds the key already (nothing written), -1. With
// `unmap` the set type's unmapping runs before each module is written.
int kevr_setw_insert(const KEVR_SETW_TYPE* t, int kevrnum, int setid, int key, void* structure, int wanted,
                     bool unmap);
// 0 deleted from at least one module, -1.
int kevr_setw_delete(const KEVR_SETW_TYPE* t, int kevrnum, int setid, int key);
// 0 or -1; the set must be closed.
int kevr_setw_delset(const KEVR_SETW_TYPE* t, const char* dir, int setid);
// 0 (also for an empty mask) or -1; a module already in the set is refused
// and nothing is added.
int kevr_setw_add_toset(const KEVR_SETW_TYPE* t, const KEVR_SETW_ADD_LOCS& l, const char* dir, int setid,
                        int wanted);
// 0 (also for an empty mask) or -1; the set must be closed. A set left
// without a live module is deleted.
int kevr_setw_del_fromset(const KEVR_SETW_DEL_LOCS& l, const char* dir, int setid, int wanted);

// The data search of a list of series, arrays and rows: 1 when it holds a
// row, a series with a used period or an array with rows; 0 when it holds
// none; -1 after reporting (location `loc`, message 303) an object of
// another kind.
int kevr_setw_datasearch(KEVR_OBJ_ELEM* list, int loc, const char* fname);
// 1 when module modnum of the root holds a record of key, 0 when not, -1.
int kevr_setw_module_holds(int kevrnum, int modnum, int key);
// True in the root modes that may be written (1 "RW", 3 "W", 8 "WX").
bool kevr_setw_writable(int mode);
