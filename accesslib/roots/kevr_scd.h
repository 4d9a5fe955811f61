// Secondary indexes of a root (kevr_scd_<id>.bin): key records, the index
// structure and its search, build and open routines. An index keeps its pages
// in array objects and orders them with the object layer's comparators, so it
// sits above objects/, in the roots layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../objects/kevr_objects.h"
#include "../records/kevr_rec_keys.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootread.h"

// ---- Secondary-key records (object types 230 to 235, records/kevr_rec_keys.h) ----
// Bytes of one key record of object type t (230..235); 0 for any other type.
int kevr_second_keysize(int keyobjtype);

// ---- Secondary index -----------------------------------------------------------
// Index types 11 and 12: the links from a PERMNO to ZMB records.
#define KEVR_SCD_PERM_IID 11
#define KEVR_SCD_PPERM_IID 12
#define KEVR_SCD_MAX_TYPE 21

// Values of KEVR_SCD.status.
#define KEVR_SCD_UNUSABLE 0   // stored geometry refused at open; not searchable
#define KEVR_SCD_BUILT 1      // built and searchable
#define KEVR_SCD_DELETED 6    // deleted; id 0, entry reusable
#define KEVR_SCD_WRITING 7    // opened in a write mode or being built

inline constexpr int KEVR_SCD_STORED_SIZE = 228;  // first bytes kept in kevr_config.bin
inline constexpr int KEVR_SCD_NAME_SIZE = 80;

// One secondary index of a root (object type 13).
struct KEVR_SCD {
  int reserved;
  int id;          // index id; the number in the file name
  int type;        // index type 1..21; chooses the comparators
  int keyobjtype;  // object type of the key records (230..235)
  int typeinfo;    // carried from the index type's row of the init configuration
  int keysize;     // bytes per key record
  int pagesize;    // keysize * perpage
  int status;      // KEVR_SCD_* above
  int perpage;     // key records per page
  int lastpos;     // position of the last record in the last page
  int nkeys;       // number of key records
  int bufsize;     // window size for the data file
  int curpage;     // cursor page, -1 not positioned
  int curpos;      // cursor position in that page, -1 not positioned
  char label[KEVR_SCD_NAME_SIZE];
  char filename[KEVR_SCD_NAME_SIZE];  // "kevr_scd_%d.bin" with the id
  unsigned char spare8[8];            // always zero; never read
  KEVR_ARRAY pagearr;  // page-key table: entry p = last record of page p
  KEVR_ARRAY leafarr;  // the loaded page
  KEVR_BUF buf;        // window over the data file (kind 4) while this
                       // process has it open; a stored descriptor or window
                       // is never used
  KEVR_CMP_FN cmp;     // search comparator, installed by kevr_second_open
};
static_assert(offsetof(KEVR_SCD, id) == 4 && offsetof(KEVR_SCD, status) == 28);
static_assert(offsetof(KEVR_SCD, curpos) == 52 && offsetof(KEVR_SCD, label) == 56);
static_assert(offsetof(KEVR_SCD, filename) == 136 && offsetof(KEVR_SCD, spare8) == 216);
static_assert(offsetof(KEVR_SCD, pagearr) == 224 && offsetof(KEVR_SCD, leafarr) == 264);
static_assert(offsetof(KEVR_SCD, buf) == 304 && offsetof(KEVR_SCD, cmp) == 368);
static_assert(sizeof(KEVR_SCD) == 376);

// The sort comparator (order of the data file) and the search comparator (a
// search key against a stored record) of index type 1..21; null otherwise.
KEVR_CMP_FN kevr_second_sort_cmp(int type);
KEVR_CMP_FN kevr_second_search_cmp(int type);

// Checks the stored geometry of an index as loaded from kevr_config.bin
// (record type and size, type, page counts, positions, page-key table header,
// file name) before anything is allocated or read from it. 0 when sound;
// otherwise -1 after a warning (class 11) naming `caller`. The loader of the
// root configuration calls it for every index whose status is not 6.
int kevr_second_check(const KEVR_SCD* scd, int kevrnum, const char* caller);

// kevr_second_find is kevr_rootread.h.
// Records from low to high, both inclusive, into result (size = keysize):
// the number copied, or -1.
int kevr_second_range(int kevrnum, int id, const void* low, const void* high,
                      KEVR_ARRAY* result);
// 1 when the index's cursor is positioned, 0 when not, -1 on error.
int kevr_second_state(int kevrnum, int id);
// Position of the index with this id in the root's table, -2 when none.
int kevr_second_search(int kevrnum, int id);
int kevr_second_open(int kevrnum, int pos);
int kevr_second_close(int kevrnum, int pos);
int kevr_second_delete(int kevrnum, int pos);
// Makes (or reuses) the entry for id and creates its data file: the table
// position, or -1. n is not used.
int kevr_second_new(int kevrnum, int id, int n);
// Builds the index id from the records (sorted in place): 0 or -1.
int kevr_second_add(int kevrnum, int id, KEVR_ARRAY* records);
// Builds the index id anew from the records (sorted in place), whatever state
// its entry is in (made when the root has none): the file is written as
// kevr_scd_<id>.new and then renamed over kevr_scd_<id>.bin. 0 or -1.
int kevr_second_replace(int kevrnum, int id, KEVR_ARRAY* records);
