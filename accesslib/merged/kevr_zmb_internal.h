// Inside the merged-set layer: the table of the 29 modules of a ZMB set with
// their parts and report locations, and a view of one series kind of an item
// module or of the security part, so the routines that treat the five kinds
// alike loop over them.
#pragma once

#include "../kevr_root_table.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_msg.h"
#include "kevr_zmb.h"

namespace kevr_zmb {

// Which part of KEVR_ZMB a module bit names.
enum PartKind { DESCRIP, INFO, ITEM, SEC, OPSEG };

struct Module {
  int bit;
  int modid;
  PartKind part;
  const char* name;     // "des_ann", as reports name the part
  const char* bitname;  // "ZMB_DES_ANN"
  KEVR_ZMB_ITEM_MOD KEVR_ZMB::* item;  // the item module, for part ITEM
  int loc_copy_missing, loc_copy_failed;
  int loc_alloc;      // allocation of the part failed (message 1101)
  int loc_freemod;    // its object list could not be freed (message 1106)
};
inline constexpr int kNumModules = 29;
extern const Module kModules[kNumModules];

// The module of a bit, or null for a bit that is none of the 29.
const Module* module_of_bit(int bit);
// The module of a module id, or null.
const Module* module_of_id(int modid);
// The object list of a module bit in zmb, or null for another bit.
KEVR_OBJ_ELEM** list_of(KEVR_ZMB* zmb, int bit);

// ---- Series kinds ----------------------------------------------------------------------
inline constexpr int kKinds = 5;
extern const char* const kKindNames[kKinds];  // "item", "intitem", "textitem", "ftnt", "dc"
extern const int kKindTypes[kKinds];           // element types 4, 2, 331, 330, 6

// One kind of series of an item module or of the security part.
struct Kind {
  int* num;      // num_item ...
  int* num_ts;   // num_ts_item ...
  int* num_map;  // num_map_item ...
  KEVR_TIMESERIES*** ts;   // item_ts ...
  void*** data;            // item ...
  KEVR_ARRAY** of_arr;     // of_item_arr ... (null for the security part)
  void** of;
  KEVR_ARRAY** ev_arr;     // ev_item_arr ...
  void** ev;
};
Kind kind_of(KEVR_ZMB_ITEM_MOD* m, int k);
Kind kind_of(KEVR_ZMB_SEC* s, int k);

// Pointer-table allocation with the standard allocator: n zeroed entries
// (null for n < 1).
void* calloc_table(int n);
template <class T>
T** new_table(int n) {
  return static_cast<T**>(calloc_table(n));
}

}  // namespace kevr_zmb

namespace kevr_zmb {

// The open root `kevrnum` (0 to 49, not in mode 4): null after a report at
// loc_range (message 95) or loc_open (165).
KEVR_CONFIG_ROOT* open_root(int kevrnum, int loc_range, int loc_open, const char* fn);
// The members of a set.
inline KEVR_SETMOD** members(const KEVR_SET* s) { return static_cast<KEVR_SETMOD**>(s->moddesc.tab); }

// Releases the parts without a root: the tables and row views this layer
// allocated and, with `list` true, the object list too (kevr_obj_free). The
// part is empty afterwards (pointers null, counts 0, zmbid -2). 0 or -1.
int drop_descrip(KEVR_ZMB_DESCRIP* d, bool list);
int drop_info(KEVR_ZMB_INFO* info, bool list);
int drop_item_mod(KEVR_ZMB_ITEM_MOD* m, bool list);
int drop_sec(KEVR_ZMB_SEC* s, bool list);
int drop_opseg(KEVR_ZMB_OPSEG* o, bool list);
// Releases the modules of `bits` that the structure holds, without a root,
// and takes their bits out of its mask; -1 after a report naming `fn`.
int free_modules(KEVR_ZMB* zmb, int bits, const char* fn);

}  // namespace kevr_zmb
