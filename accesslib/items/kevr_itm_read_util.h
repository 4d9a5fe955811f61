// What the readers by set type share (kevr_itm_read.cpp, kevr_itm_read_zmb.cpp):
// the master key level whose record a read searches, the check that a
// secondary index holds records of that level's size, and the copy of the
// keys of the record found into the output key items.
#pragma once

#include "kevr_itm.h"

namespace kevr_itm_detail {

// Bytes of a key record of type t (230 to 235); 0 for any other type.
int key_record_size(int t);
// The first level of level code "M" with its key records; null when none.
KEVR_ITM_KEYLVL* master_level(KEVR_ITM_HNDL* h);
// The secondary index searched must hold key records of the level's size:
// the search copies one of them into the level's found record. False after
// a report naming fn.
bool index_fits(int kevrnum, const KEVR_ITM_KEYLVL& lvl, const char* fn);
// Copies the keys of the record read from the master level's found record
// into every level's output key items (their places were checked against
// the record when the levels were built).
void deliver_keys(KEVR_ITM_HNDL* h, const KEVR_ITM_KEYLVL& master);

}  // namespace kevr_itm_detail
