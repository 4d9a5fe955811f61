// Inside the merged-set layer: releasing the three reference parts, shared by
// kevr_zmb_free_ref and the loaders (which leave a part empty after a failed
// load), and the typed row pointers of the code and data-group part.
#pragma once

#include "kevr_zmb.h"

namespace kevr_zmb {

// Each frees the part's objects and tables and sets its counts 0; the loaded
// flag stays. False when an object cannot be freed.
bool free_global_part(KEVR_ZMB_GLOBAL* g);
bool free_xpf_part(KEVR_ZMB_XPF_REF* x);
bool free_caref_part(KEVR_ZMB_ZMB_CA_REF* c);
inline void release(KEVR_ZMB_GLOBAL* g) { free_global_part(g); }
inline void release(KEVR_ZMB_XPF_REF* x) { free_xpf_part(x); }
inline void release(KEVR_ZMB_ZMB_CA_REF* c) { free_caref_part(c); }

// The seven arrays of the code and data-group part, in file order, with the
// names their allocation reports carry.
struct CaRefArray {
  KEVR_ARRAY* KEVR_ZMB_ZMB_CA_REF::* arr;
  const char* name;
};
extern const CaRefArray kCaRefArrays[7];
// Points each row pointer of the part at its array's element storage.
void sync_caref_rows(KEVR_ZMB_ZMB_CA_REF* c);

}  // namespace kevr_zmb
