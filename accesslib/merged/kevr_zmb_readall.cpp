// The caches of the composite read of linked ZMB records: the reference data
// items by module id, a calendar per link range, and up to five company
// structures, each with a private copy of the root's reference. They live
// from the first composite read to the set close (kevr_zmb_close).
#include "kevr_zmb_internal.h"

void* data_itm_alt = nullptr;
KEVR_CAL** range_cal = nullptr;
KEVR_ARRAY* read_all_arr = nullptr;
KEVR_ZMB** read_all_zmb_arr = nullptr;
