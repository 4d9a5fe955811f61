// What the sources of the member definitions share: the slots' variable
// records, the checks every loaded member passes, the catalog's open steps
// and the CATPRINT listing.
#pragma once

#include "engkevr.h"

// Gives slot i room for n variables (from QEL's heap, zero-filled); false
// after 705/10.
bool engkevr_slot_room(ENGKEVR_LIBSTATE *state, int i, int n);

// Returns every slot's variable records to QEL and empties the table.
void engkevr_free_members(ENGKEVR_LIBSTATE *state);

// Points a variable's four text pointers at its own buffers and terminates
// the buffers.
void engkevr_field_links(KEVR_QEL_FIELD *f);

// Checks a loaded member against what the engine relies on: names and
// labels within their buffers, and variables that lie one after the other in
// the observation (8 bytes for a number, its length for a text). False after
// a log line naming the member and the variable.
bool engkevr_member_sound(const ENGKEVR_MEMSLOT &slot, const char *source);

// Opens the catalog `catlib`.`catname` and its entry `catentry` of type
// FILEFMT: for reading when the control's ftid is 99 (and then reads the
// stored control record over it), else for update and writing. The handles
// go to cathndl and catmemhndl. 0, or -1 after 705/132.
int engkevr_catalog_open(ENGKEVR_LIBSTATE *state, const char *path, int pathlen, KEVR_CONTROL *control);

// Closes the entry and the catalog (stored whole when written); 0, or -1
// after 705/132.
int engkevr_catalog_close(ENGKEVR_LIBSTATE *state);

// Writes the control record and the member table as the catalog copy; 0, or
// -1 after 705/132. The entry stays open.
int engkevr_catalog_write(ENGKEVR_LIBSTATE *state, KEVR_CONTROL *control);

// The CATPRINT listing: the header, a member's block, a variable's block.
void engkevr_list_header(const ENGKEVR_LIBSTATE *state, const KEVR_CONTROL *control);
void engkevr_list_member(const KEVR_KEVR_FIELD *m, int index);
void engkevr_list_field(const KEVR_QEL_FIELD *f, int index);
