// Derived items: an item whose values are computed from other items of the
// record just read. Its derived-item reference row names a derivation code;
// after every read kevr_itm_read_derv hands each derived item to
// kevr_itm_map_derived, which runs the routine of its code and leaves the
// result in the item's object.
#pragma once

#include "kevr_itm.h"

// Runs the derivation of one derived item. Code 0 and codes without a
// derivation leave the item as it is; 0 or -1.
int kevr_itm_map_derived(KEVR_ITM* itm);
