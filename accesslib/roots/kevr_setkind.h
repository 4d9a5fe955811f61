// The description of one set kind (stock, index, fundamentals, merged,
// treasury), written once beside the kind's own routines, in its folder
// (kevr_stk_kind, kevr_ind_kind, kevr_qtn_kind, kevr_zmb_kind, kevr_trs_kind):
// its set type, its modules and the object list of each in the kind's
// structure, the secondary indexes its records feed, its routines (structure,
// open, read by key and by position, close, the write side, set
// administration, the data search, the data-item lookup) with the report
// locations the generic set routines give their failures, and the tables the
// shared write side (kevr_setwrite.h) reports by.
//
// The generic set routines (items/kevr_set*.cpp) find a kind by its set type
// and call its routines; the write side takes the kind's tables; the engine
// reads index sets through the index kind's module table. A new set kind is
// one such descriptor and the descriptions of its records.
//
// The routines take the kind's structure as void*; kevr_set_kind_fn makes
// that form of a kind's own routine.
#pragma once

#include <cstddef>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "kevr_rootio.h"
#include "kevr_scdsrc.h"
#include "kevr_setwrite.h"

struct KEVR_CA_REF;

// One module of a kind: its bit in the masks and its name in reports.
struct KEVR_SET_KIND_MODULE {
  int bit;
  const char* name;
};

// The locations under which the generic set routines report a failure of the
// kind's routine (message 50, class 103).
struct KEVR_SET_KIND_LOCS {
  int init, open, read, read_subset, close, null, clear, insert, update, del, lookup;
};

struct KEVR_SET_KIND {
  int settype;  // KEVR_SET.settype of the kind's sets
  const char* name;

  // ---- Modules and indexes
  const KEVR_SET_KIND_MODULE* modules;
  int nmodules;
  // The object list of the module of `bit` in the kind's structure; null when
  // the bit names no module of the kind.
  KEVR_OBJ_ELEM** (*list_of)(void* structure, int bit);
  // The secondary indexes the kind's sets feed, one row per source
  // (kevr_scdsrc.h); the write session's close builds them from these rows.
  const KEVR_SCD_SOURCE* indexes;
  int nindexes;

  // ---- Structure; null where the generic routines do not serve the kind
  size_t struct_size;  // the item handle's set record holds a structure of this size; 0: none
  int (*init_struct)(void* structure);
  int (*null)(void* structure);
  int (*clear)(void* structure, int clearflag);
  int (*free)(void* structure, int flag);

  // ---- Reading
  int (*open)(const char* path, int setid, void* structure, int wanted, const char* mode, int flag);
  int (*open_noinit)(const char* path, int setid, void* structure, int wanted, const char* mode, int flag);
  int (*read)(int kevrnum, int setid, int* key, int keyflag, void* structure, int wanted);
  // With subset parameters; null: the kind takes none and reads as `read`.
  int (*read_subset)(int kevrnum, int setid, int* key, int keyflag, void* structure, int wanted, void* params);
  int (*close)(int kevrnum, int setid, void* structure);
  int (*data_itm_lookup)(KEVR_CA_REF* ref, const char* item, int keyset, void* structure, int* index);

  // ---- Writing and set administration
  int (*insert)(int kevrnum, int setid, int key, void* structure, int wanted);
  int (*update)(int kevrnum, int setid, int key, void* structure, int wanted);
  int (*del)(int kevrnum, int setid, int key);
  int (*newset)(const char* dir, int setid, int wanted);
  int (*add_toset)(const char* dir, int setid, int wanted);
  int (*del_fromset)(const char* dir, int setid, int wanted);
  int (*delset)(const char* dir, int setid);
  // 1 when the list holds data, 0 when not, -1 after a report.
  int (*datasearch)(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);
  int (*modload)(int kevrnum, int modtypeidx, int modid, KEVR_MODULE** out);
  // Initialises the library and the kind's layer; 0 or -1.
  int (*init)(void);

  KEVR_SET_KIND_LOCS locs;
  KEVR_SET_READ read_locs;    // its read by key (kevr_set_for_read, kevr_set_key_find)
  KEVR_SET_CLOSE close_locs;  // its close (kevr_set_close_open)
  KEVR_SETW_WRITE_LOCS insert_locs;
  KEVR_SETW_WRITE_LOCS update_locs;
  KEVR_SETW_DELETE_LOCS delete_locs;
  KEVR_SETW_ADMIN admin;
};

// A kind's own routine F in the form of the descriptor's slots: each pointer
// to a structure (a class type) taken as void*, every other argument as it is.
template <class T>
struct kevr_set_kind_arg {
  using type = T;
};
template <class T>
  requires std::is_class_v<T>
struct kevr_set_kind_arg<T*> {
  using type = void*;
};
template <auto F>
struct kevr_set_kind_fn_t;
template <class R, class... A, R (*F)(A...)>
struct kevr_set_kind_fn_t<F> {
  static R call(typename kevr_set_kind_arg<A>::type... a) { return F(static_cast<A>(a)...); }
};
template <auto F>
inline constexpr auto kevr_set_kind_fn = &kevr_set_kind_fn_t<F>::call;

// The module of `bit` in a kind's module table, or null.
inline const KEVR_SET_KIND_MODULE* kevr_set_kind_module(const KEVR_SET_KIND* k, int bit) {
  for (int i = 0; i < k->nmodules; ++i)
    if (k->modules[i].bit == bit) return &k->modules[i];
  return nullptr;
}
