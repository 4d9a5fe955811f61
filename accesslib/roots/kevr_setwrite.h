// The write side every set kind shares: creating a set with one module per
// wanted member (and the root when it does not exist yet), inserting,
// updating and deleting the records of one entity module by module while the
// key index keeps the entity's set membership, deleting a set, and adding
// modules to a set or removing them.
//
// Each routine takes the set kind's descriptor (kevr_setkind.h): its module
// table and data search, the steps only some kinds take, and one table of
// report locations per routine (KEVR_SETW_WRITE_LOCS and the others below).
// A location of 0 in such a table is a check the kind does not make. The
// rules of a table say the few things in which the kinds' routines differ
// beside their locations (which root modes may be written, which mask the
// wanted modules are held against, how a free root slot is reported).
//
// Every change goes through the root's write session (the root opened "RW"
// and closed again). A routine that opens the root itself and fails leaves
// the root's files as they were; what a routine changes in the memory of a
// root another caller holds open stays there until that caller closes it.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"

struct KEVR_SET_KIND;

// How a write reports a root number that names a free slot of the root table.
enum KEVR_SETW_FREE : int {
  KEVR_SETW_FREE_95,     // as a number outside the table (message 95 at `root`)
  KEVR_SETW_FREE_FIRST,  // as a root not open for writing (160 at `mode`), before the structure is looked at
  KEVR_SETW_FREE_MODE,   // as a root not open for writing (160 at `mode`), after the structure
  KEVR_SETW_FREE_165,    // as a root that is not open (165 at `readonly`); deletes
};

// What the routines of a kind differ in beside their locations.
struct KEVR_SETW_RULES {
  int free_slot = KEVR_SETW_FREE_95;
  bool wx = true;  // a root open "WX" (mode 8) may be written
  bool openmask = true;  // the wanted modules must be open (else: members of the set)
  bool whole_bits = false;  // a member is taken when all its bits are wanted (else: any of them)
  int nostruct_msg = 1117;  // the message of a null structure
};

// Insert and update of one entity.
struct KEVR_SETW_WRITE_LOCS {
  const char* name = nullptr;
  KEVR_SETW_RULES rules = {};
  int root = 0, nostruct = 0, mode = 0;  // the root number (95), the structure, the root's mode (160)
  int search = 0, absent = 0;  // kevr_set_find
  int closed = 0;  // the set is closed (510); 0: reported as not open for writing
  int state = 0;  // the set is not open for writing (520)
  int wanted = 0;  // modules the set does not have open (607 insert, 605 update)
  int maxsets = 0;  // a set past the eight with a membership bit (1158); 0: not checked
  int find = 0;  // the key search fails
  bool strict = false;  // a search that returns neither the key nor "absent" fails at `find`
  int absent_key = 0;  // update: the set does not hold the key (620, the update returns -2)
  int nodata = 0;  // update: the key has no data (540, returns -3); 0: the update goes on
  bool nodata_pos = false;  // the 540 report names the set's place (else its id)
  int nolist = 0, holds = 0, datasearch = 0;
  int write = 0;  // kevr_insert (insert) or kevr_update (update) fails
  int rewrite_other = 0;  // update: kevr_update returns another failure (610, class 11); 0: at `write`
  int insert = 0, remove = 0;  // update: a module gets its first record, or loses its last
  bool empty_list = false;  // update: a wanted module without an object list is refused at `nolist`
  int refind = 0, index = 0;  // insert: the set's membership of the key in the key index
};

// Delete of one entity.
struct KEVR_SETW_DELETE_LOCS {
  const char* name = nullptr;
  KEVR_SETW_RULES rules = {};
  int root = 0, readonly = 0;  // the root number (95); the root not open, or in mode 4 (165)
  bool mode4 = false;  // a root in mode 4 is reported at `readonly` before its set is looked for
  int search = 0, absent = 0, mode = 0, state = 0, find = 0, holds = 0, remove = 0, none = 0;
};

// Set administration: a new set, its members, its deletion.
struct KEVR_SETW_NEWSET_LOCS {
  const char* name = nullptr;
  int init = 0, longpath = 0, newroot = 0, session = 0, search = 0, exists = 0;
  int full = 0, maxsets_msg = 0;  // the set table is full (1118); a place past the eight (1158, or 1118)
  int alloc = 0, settype = 0, table = 0;
  int member = 0, load = 0, insmod = 0, close = 0;
};
struct KEVR_SETW_ADD_LOCS {
  const char* name = nullptr;
  int open = 0, search = 0, absent = 0, present = 0, settype = 0, member = 0, load = 0, insert = 0, close = 0;
};
struct KEVR_SETW_DEL_LOCS {
  const char* name = nullptr;
  int open = 0, search = 0, absent = 0, notclosed = 0, delmod = 0, close = 0;
};
struct KEVR_SETW_DELSET_LOCS {
  const char* name = nullptr;
  int open = 0, search = 0, absent = 0, notclosed = 0, delmod = 0, close = 0;
};

// What a new set does when the root holds a set of its id already.
enum KEVR_SETW_EXISTS : int {
  KEVR_SETW_EXISTS_CLOSE,     // the root is closed (when the call opened it) and 2 returned
  KEVR_SETW_EXISTS_CHECKED,   // as CLOSE, but a failed close returns -1
  KEVR_SETW_EXISTS_DISCARD,   // the root's session is rolled back and 2 returned
};

// The set administration of a kind: its locations and the few rules it keeps.
struct KEVR_SETW_ADMIN {
  KEVR_SETW_NEWSET_LOCS newset;
  KEVR_SETW_ADD_LOCS add;
  KEVR_SETW_DEL_LOCS del;
  KEVR_SETW_DELSET_LOCS delset;
  int exists = KEVR_SETW_EXISTS_CHECKED;
  bool whole_bits = false;  // add and delete of members: a member is named when all its bits are
  bool grow = true;  // the member table of a set grows (else: a full table refuses the module)
  bool precheck = false;  // every module type, the table's room and the root's are checked first
  bool release_deleted = false;  // a deleted set keeps no member table
  // Runs before the members of a new set are made (precheck kinds); null when
  // nothing does. 0 or -1 after a report.
  int (*before_members)(int kevrnum) = nullptr;
  // Runs after the members of a new set, before the root is closed (the root
  // directory ends in "/"); null when nothing follows. 0 or -1 after a report.
  int (*after_members)(int kevrnum, const char* rootdir) = nullptr;
};

// 1 when the root was created, 0 when it existed, 2 when the set exists, -1.
int kevr_setw_newset(const KEVR_SET_KIND* k, const char* dir, int setid, int wanted);
// 0 inserted, 2 the set holds the key already (nothing written), -1.
int kevr_setw_insert(const KEVR_SET_KIND* k, int kevrnum, int setid, int key, void* structure, int wanted);
// 0 updated, -2 the set does not hold the key, -3 the key has no data (kinds
// that say so), -1. `prepare` runs over the set's members before anything is
// written (null: nothing to prepare); 0 or -1 after its report.
int kevr_setw_update(const KEVR_SET_KIND* k, int kevrnum, int setid, int key, void* structure, int wanted,
                     int (*prepare)(void* structure, const KEVR_SET* s, int wanted, int setid, int kevrnum) = nullptr);
// 0 deleted from at least one module, -1.
int kevr_setw_delete(const KEVR_SET_KIND* k, int kevrnum, int setid, int key);
// 0 or -1; the set must be closed.
int kevr_setw_delset(const KEVR_SET_KIND* k, const char* dir, int setid);
// 0 (also for an empty mask) or -1; a module already in the set is refused
// and nothing is added.
int kevr_setw_add_toset(const KEVR_SET_KIND* k, const char* dir, int setid, int wanted);
// 0 (also for an empty mask) or -1; the set must be closed. A set left
// without a live module is deleted.
int kevr_setw_del_fromset(const KEVR_SET_KIND* k, const char* dir, int setid, int wanted);

// The data search of a list of series, arrays and rows: 1 when it holds a
// row, a series with a used period or an array with rows; 0 when it holds
// none; -1 after reporting (location `loc`, message 303) an object of
// another kind.
int kevr_setw_datasearch(KEVR_OBJ_ELEM* list, int loc, const char* fname);
// 1 when module modnum of the root holds a record of key, 0 when not, -1.
int kevr_setw_module_holds(int kevrnum, int modnum, int key);
// True in the root modes that may be written (1 "RW", 3 "W", 8 "WX").
bool kevr_setw_writable(int mode);
