// What the member routines share: reaching the state, context and cursor of
// a member handle, and releasing what an open created.
#pragma once

#include "engkevr.h"

inline ENGKEVR_LIBSTATE *engkevr_state_of(ENG_MEMBER *m) { return static_cast<ENGKEVR_LIBSTATE *>(m->libstate); }
inline ENG_CONTEXT *engkevr_context_of(ENG_MEMBER *m) {
  return m->block != nullptr && m->block->frame != nullptr ? m->block->frame->context : nullptr;
}
inline ENGKEVR_CURSOR *engkevr_cursor_of(ENG_MEMBER *m) { return static_cast<ENGKEVR_CURSOR *>(m->cursor); }

// Frees the member's own objects, their pointer arrays and the fiscal
// calendar (the cursor stays). 0, or ENG_RC_FAIL after 705/72 or 705/74 and
// the member's text.
int engkevr_release_objects(ENG_MEMBER *m);

// Frees the pending keys, the cursor and the label buffer.
void engkevr_release_cursor(ENG_MEMBER *m);

// The member name of the handle as a NUL-terminated text without trailing
// blanks (room for 33 bytes), and its length.
int engkevr_member_name(const ENG_MEMBER *m, char *out);

// The array of the set structure that an array member's rows come from, by
// the definition's record type; null when the loaded entity has none. *known
// is false for a record type the engine does not know.
KEVR_ARRAY *engkevr_source_array(ENGKEVR_LIBSTATE *st, const KEVR_KEVR_FIELD &d, bool *known);

// Whether a member definition belongs to the library's SETID: of the index
// definitions, those for index series (memtype 1) to SETID 420 and 460, those
// for index groups (2) to 400 and 440, those for both (3) to all; every other
// definition to every SETID. The lookup by name and the directory walk both
// pass over a definition that does not.
bool engkevr_member_fits(const ENGKEVR_LIBSTATE *state, const KEVR_KEVR_FIELD &m);
