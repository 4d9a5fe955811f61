// The read plan of an opened member: its definition compiled once, on the
// first row read, into what each observation is made of, so that a row only
// follows the plan (per variable: where its value lies, how wide it is, how
// it is converted, its missing kind and its date conversion). The plan lives
// in the member's pool beside the cursor and goes with the member's objects.
#pragma once

#include "engkevr.h"

// What one variable of an observation is made from.
enum ENGKEVR_PLANOP : int32_t {
  ENGKEVR_OP_COMPANY = 1,  // the company of the row (computed field -1)
  ENGKEVR_OP_ROW,          // the row number (-2)
  ENGKEVR_OP_FISCALDATE,   // the fiscal calendar's date of the row (-3)
  ENGKEVR_OP_CALDATE,      // the date of the row on the member's calendar slot (-4)
  ENGKEVR_OP_SEGYEAR,      // the calendar year of a segment row (-5)
  ENGKEVR_OP_BADFIELD,     // a computed field the engine does not know (705/153)
  ENGKEVR_OP_BADTYPE,      // an element type the engine does not know (705/152)
  ENGKEVR_OP_TEXT,         // a text or a code, blank-padded
  ENGKEVR_OP_FLOAT,
  ENGKEVR_OP_INT,
  ENGKEVR_OP_SHORT,
  ENGKEVR_OP_DOUBLE,
};

struct ENGKEVR_PLANVAR {
  int32_t op;        // ENGKEVR_PLANOP
  int32_t code;      // the definition's offset or type, for the failing ops' messages
  int32_t at;        // byte offset of the value in the element
  int32_t width;     // bytes the value takes in the element
  int32_t nlng;      // a text's length in the observation
  int32_t missval;   // missing kind (0 none)
  int32_t source;    // -1 the member's data; else its series or array `source`
  int32_t outat;     // byte offset of the variable in the observation
  uint8_t qeldate;   // a YYYYMMDD value delivered as a QEL date
  uint8_t rsv[3];
};

// How the rows of a member come about.
enum ENGKEVR_PLANKIND : int32_t {
  ENGKEVR_PLAN_STKHEAD = 1,  // the header row of a security, an index or a company
  ENGKEVR_PLAN_INDHEAD,
  ENGKEVR_PLAN_QTNHEAD,
  ENGKEVR_PLAN_SERIES,
  ENGKEVR_PLAN_ARRAY,
  ENGKEVR_PLAN_OTHER,        // nothing delivered
};

struct ENGKEVR_PLAN {
  int32_t slot;      // the member-table slot it was compiled from
  int32_t kind;      // ENGKEVR_PLANKIND
  int32_t nvars;
  uint8_t rebal;     // the sources of index groups are the rebalancing arrays
  uint8_t segrows;   // segment rows, each tested against the restriction's years
  uint8_t direct;    // every value lies in the member's data (no series or array of its own, no failing op)
  uint8_t rsv;
  int32_t fitsize;   // an element size every value was found to fit in; -1 none yet
  int32_t nvarying;  // the variables that change from row to row of an entity
  ENGKEVR_PLANVAR *vars;     // nvars entries, in the same pool block
  ENGKEVR_PLANVAR *varying;  // nvarying entries (of a direct plan), after them
};

// Compiles the plan of member slot `slot` into the cursor (in place of the
// one it held); null when no memory is left (after 705/45).
ENGKEVR_PLAN *engkevr_plan_compile(ENG_MEMBER *m, int slot);

// The cursor's plan for member slot `slot`, compiled when it holds none for it.
inline ENGKEVR_PLAN *engkevr_plan_of(ENG_MEMBER *m, int slot) {
  ENGKEVR_PLAN *plan = static_cast<ENGKEVR_CURSOR *>(m->cursor)->plan;
  return plan != nullptr && plan->slot == slot ? plan : engkevr_plan_compile(m, slot);
}

// Frees the cursor's plan.
void engkevr_plan_release(ENG_MEMBER *m);

// One row of `data` (count elements of the cursor's element size) into obs
// by the plan: 0, or -1 after 705/124, 705/152 or 705/153.
int engkevr_plan_row(ENG_MEMBER *m, ENGKEVR_PLAN &plan, void *obs, const void *data, int count);

// The next row of the loaded entity of a series member straight by its
// plan, when the plan is a direct one that fits and the row lies in the
// member's series: 0 with the row in the observation buffer (stored through
// obs), else 1, and the row is left to my_kevr_map_data_to_qel. Only the
// variables that vary within an entity are written: the entity's first row
// (always mapped by my_kevr_map_data_to_qel) left the others in the buffer.
int engkevr_plan_next_row(ENG_MEMBER *m, void **obs);
