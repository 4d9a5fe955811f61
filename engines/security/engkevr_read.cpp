// Reading observations and positioning. ENGRED walks the rows of the current
// entity that lie within the date restriction, reads the next entity when
// they are used up (a key without data or not found is reported and passed
// over), restricts the new entity's rows and maps one row into QEL's
// observation buffer. ENGPNT rewinds ("d"), or makes the next read begin
// with a new entity at the previous ("p") or current ("c") position.
#include "engkevr_keyvalue.h"
#include "engkevr_members.h"
#include "engkevr_plan.h"

int engred(ENG_MEMBER *m, void **obs) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  if (c == nullptr || st == nullptr) {
    set_errmsg("KEVR_FAIL in kevr_data_read_fnct in ENGRED", m);
    return ENG_RC_FAIL;
  }
  c->prev2key = c->prevkey;
  c->prev2row = c->prevrow;
  c->prevkey = c->curkey;
  c->prevrow = c->currow;

  if (c->nextent == 0) {
    // Only segment rows are tested one by one against the restriction.
    if (c->plan == nullptr || c->plan->segrows != 0)
      while (c->row < c->lastrow && check_within_date_restriction(c->row, m) == 0) ++c->row;
    if (c->row >= c->lastrow) {
      c->nextent = 1;
    } else if (engkevr_plan_next_row(m, obs) == 0) {
      c->currow = c->row;
      return 0;
    }
  }
  while (c->nextent == 1) {
    const int rc = my_kevr_data_read_fnct(m);
    if (rc == KEVR_NO_MORE) return ENG_RC_END;
    if (rc == KEVR_NO_DATA || rc == KEVR_NOT_FOUND) {
      char key[ENG_KEYTEXT_SIZE + 1];
      engkevr::key_words(c, key);
      ypmlog(705, rc == KEVR_NO_DATA ? 91 : 92, getKeyName(c->keykind, st->setid), key);
      continue;
    }
    if (rc == KEVR_FAIL) {
      set_errmsg("KEVR_FAIL in kevr_data_read_fnct in ENGRED", m);
      return ENG_RC_FAIL;
    }
    if (rc == ENG_RC_FAIL) {
      set_errmsg("FAIL in kevr_data_read_fnct in ENGRED", m);
      return ENG_RC_FAIL;
    }
    const int dr = my_kevr_date_restriction(m);
    if (dr == KEVR_FAIL) {
      set_errmsg("KEVR_FAIL in kevr_date_restriction in ENGRED", m);
      return ENG_RC_FAIL;
    }
    if (dr == ENG_RC_FAIL) {
      // The fiscal calendar of the entity could not be built (705/191): the
      // read fails rather than reading as no rows.
      set_errmsg("KEVR_FAIL in kevr_date_restriction in ENGRED", m);
      return ENG_RC_FAIL;
    }
    if (dr == 0) break;
  }
  const int rc = my_kevr_map_data_to_qel(m, obs);
  if (rc == KEVR_FAIL || rc == ENG_RC_FAIL) {
    set_errmsg("KEVR_FAIL in kevr_map_data_to_qel in ENGRED", m);
    return ENG_RC_FAIL;
  }
  c->currow = c->row;
  return 0;
}

int engpnt(ENG_MEMBER *m, const char *pos) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (pos == nullptr) return ENGKEVR_RC_BADPNT;
  const char r = *pos;
  if (r != 'd' && r != 'p' && r != 'c' && r != 'n') return ENGKEVR_RC_BADPNT;
  if (c == nullptr || r == 'n') return 0;
  switch (r) {
    case 'd':
      c->curkey = c->prevkey = c->rewkey;
      c->currow = c->prevrow = c->rewrow;
      c->keyidx = -1;
      c->keyagain = 0;
      c->entkey = -1;
      freeLinkedList(m->pool, &c->pending);
      break;
    case 'p':
      c->curkey = c->prev2key;
      c->currow = c->prev2row;
      break;
    default:
      c->curkey = c->prevkey;
      c->currow = c->prevrow;
      break;
  }
  c->nextent = 1;
  c->row = 0;
  c->lastrow = -1;
  return 0;
}
