// Reading an open root below the set layer, as the engines' own readers and
// their calendar open do (kevr_engine.h) and the set routines do inside the
// library: the root's mode, its tables made the library's current ones, its
// calendar table; a set found by its SETID and made current; a module record
// read by key; a secondary index searched; the configuration and reference of
// another directory loaded.
#pragma once

#include "../kevr_root_types.h"
#include "../objects/kevr_objects.h"

// ---- An open root -------------------------------------------------------------------
// The mode of open root kevrnum (KEVR_ROOT_*); -1, without a report, when no
// root of that number is open.
int kevr_root_mode(int kevrnum);
// Points the library's current-root tables (modules, sets and calendar slots)
// at those of open root kevrnum, as its first open does, and the set-member
// table at its first set's when none is current. 0; -1, without a report, when
// the root is not open.
int kevr_root_make_current(int kevrnum);
// The calendar table of open root kevrnum, made the library's current calendar
// slots, with its number of entries in *count; null, without a report, when
// the root is not open.
KEVR_CONFIG_CAL** kevr_root_calendars(int kevrnum, int* count);

// ---- Sets, records and secondary indexes ---------------------------------------------
// The place of set setid in the root's set table: >= 0, -2 when the root has
// no such set, -1 after a report.
int kevr_set_search(int kevrnum, int setid);
// Points the globals `set`, `module` and `setmod` at the root's tables and the
// members of its set at `pos`; returns that set.
KEVR_SET* kevr_set_current(int kevrnum, int pos);
// Reads the record of `key` of module modnum into the object list: 0; -3 when
// the key is held but not by this module (every object then reads empty), -2
// or -4 from the key index; -1 after a report.
int kevr_read(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
// Searches and steps: the primary key of the record found (copied to result,
// keysize bytes), -2 not found, -4 no record at the requested position, -1.
// mode: KEVR_SEARCH_EXACT / _NEXT / _PREV or 2 and up with a key; the
// positional KEVR_KEY_* codes without one. A null key with mode 1 or -1 steps
// like KEVR_KEY_NEXT or KEVR_KEY_PREV.
int kevr_second_find(int kevrnum, int id, const void* key, void* result, int mode);

// ---- Configuration -------------------------------------------------------------------
// Loads the configuration and reference of the directory kevr_set_config_dir
// named (the library's own when none) into the process globals: 0 or -1.
int kevr_init_ref(void);
