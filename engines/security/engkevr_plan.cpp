// Compiling a member's definition into its read plan (engkevr_plan.h).
#include "engkevr_plan.h"

#include <cstring>

#include "engkevr_members.h"
#include "engkevr_text.h"

namespace {

// The comparison covers all 8 bytes, padding included, so LIST cannot match a longer name that
// merely begins with it.
bool named(const KEVR_KEVR_FIELD &d, const char *name) {
  char padded[8];
  engkevr::pad(padded, 8, name);
  return std::memcmp(d.name, padded, 8) == 0;
}

ENGKEVR_PLANKIND kind_of(const KEVR_KEVR_FIELD &d) {
  if (d.objtype == KEVR_OBJ_ROW) {
    if (named(d, "STKHEAD")) return ENGKEVR_PLAN_STKHEAD;
    if (named(d, "INDHEAD")) return ENGKEVR_PLAN_INDHEAD;
    if (named(d, "QTNHEAD")) return ENGKEVR_PLAN_QTNHEAD;
  }
  if (d.objtype == KEVR_OBJ_TS) return ENGKEVR_PLAN_SERIES;
  if (d.objtype == KEVR_OBJ_ARR) return ENGKEVR_PLAN_ARRAY;
  return ENGKEVR_PLAN_OTHER;
}

ENGKEVR_PLANVAR compile_var(const KEVR_QEL_FIELD &f) {
  ENGKEVR_PLANVAR v{};
  v.at = f.inoffset;
  v.missval = f.missval;
  v.source = -1;
  // A negative offset is the code of a computed field. This branch returns before the type is
  // looked at, so width, nlng and qeldate stay zero.
  if (f.inoffset < 0) {
    v.code = f.inoffset;
    switch (f.inoffset) {
      case -1: v.op = ENGKEVR_OP_COMPANY; break;
      case -2: v.op = ENGKEVR_OP_ROW; break;
      case -3: v.op = ENGKEVR_OP_FISCALDATE; break;
      case -4: v.op = ENGKEVR_OP_CALDATE; break;
      case -5: v.op = ENGKEVR_OP_SEGYEAR; break;
      default: v.op = ENGKEVR_OP_BADFIELD; break;
    }
    return v;
  }
  v.code = f.intype;
  switch (f.intype) {
    case 1: v.op = ENGKEVR_OP_FLOAT; v.width = 4; break;
    case 2: v.op = ENGKEVR_OP_INT; v.width = 4; break;
    case 3: v.op = ENGKEVR_OP_SHORT; v.width = 2; break;
    case 4: v.op = ENGKEVR_OP_DOUBLE; v.width = 8; break;
    case 5:
    case 105:
      v.op = ENGKEVR_OP_TEXT;
      v.width = 1;
      // A negative length counts as 0, since it would move the offsets of the variables after it
      // backwards.
      v.nlng = f.nlng > 0 ? f.nlng : 0;
      break;
    default: v.op = ENGKEVR_OP_BADTYPE; break;
  }
  v.qeldate = (f.intype == 2 || f.intype == 4) && f.indatefmt == 2 && f.outdatefmt == 3;
  return v;
}

void *pool_block(ENG_MEMBER *m, int64_t size) { return vmalcp_handler(m->pool, size, ENGKEVR_MEM_CURSOR); }

}  // namespace

ENGKEVR_PLAN *engkevr_plan_compile(ENG_MEMBER *m, int slot) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  // The old plan goes first, so a failed allocation leaves the cursor with no plan rather than a
  // stale one.
  engkevr_plan_release(m);
  const ENGKEVR_MEMSLOT &ms = st->members[slot];
  const KEVR_KEVR_FIELD &d = ms.member;
  // The count is capped by the room of the field table: numvars 12 with room 10 gives 10, and a
  // missing table gives 0.
  const int nvars = ms.fields == nullptr || d.numvars < 1 ? 0 : d.numvars < ms.room ? d.numvars : ms.room;
  // One block holds the plan, then nvars entries for vars and as many for varying, so a single
  // free releases everything. With 3 variables, varying starts at entry 3 of 6.
  auto *plan = static_cast<ENGKEVR_PLAN *>(
      pool_block(m, int64_t{sizeof(ENGKEVR_PLAN)} + 2 * int64_t{nvars} * int64_t{sizeof(ENGKEVR_PLANVAR)}));
  if (plan == nullptr) {
    ypmlog(705, 45);
    return nullptr;
  }
  plan->slot = slot;
  plan->kind = kind_of(d);
  plan->nvars = nvars;
  plan->vars = reinterpret_cast<ENGKEVR_PLANVAR *>(plan + 1);
  plan->varying = plan->vars + nvars;
  plan->nvarying = 0;
  // Index groups and fundamentals items: one member series (or, for the
  // rebalancing of index groups, one of ten arrays in turn) per stored
  // variable; a list of index groups reads its one array.
  const bool items = d.settype == KEVR_DEF_QTN && d.subtype >= 11 && d.subtype <= 14;
  const bool groups = (d.settype == 3 && d.memtype == 2) || items;
  plan->rebal = groups && named(d, "REBAL");
  plan->segrows = d.settype == KEVR_DEF_QTN && d.objtype != KEVR_OBJ_TS && d.subtype >= 110 && d.subtype <= 117;
  const bool own_sources = groups && !named(d, "LIST");
  plan->direct = !own_sources;
  plan->fitsize = -1;
  int k = 0;
  int32_t outat = 0;
  for (int i = 0; i < nvars; ++i) {
    ENGKEVR_PLANVAR &v = plan->vars[i];
    v = compile_var(ms.fields[i]);
    v.outat = outat;
    // Values are packed without alignment: a double, a text of 5 and an int lie at 0, 8 and 13.
    outat += v.op == ENGKEVR_OP_TEXT ? v.nlng : 8;
    if (v.op == ENGKEVR_OP_BADFIELD || v.op == ENGKEVR_OP_BADTYPE) plan->direct = 0;
    // The company of a row is the entity's own key outside fundamentals.
    const bool constant = v.op == ENGKEVR_OP_COMPANY && st->setid != KEVR_SETID_QTN;
    // The copy is taken once outat is set, but its source is still -1 and is patched below.
    if (!constant) plan->varying[plan->nvarying++] = v;
    // Computed fields, whose ops come before BADTYPE, use up no source. A constant company also
    // leaves here, so the last varying entry below is the current variable's.
    if (v.op < ENGKEVR_OP_BADTYPE || !own_sources) continue;
    v.source = k;
    plan->varying[plan->nvarying - 1].source = k;
    // Rebalancing sources run 0 to 9 and wrap, so the eleventh stored variable reads source 0
    // again.
    k = plan->rebal ? (k + 1) % 10 : k + 1;
  }
  c->plan = plan;
  return plan;
}

void engkevr_plan_release(ENG_MEMBER *m) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (c == nullptr || c->plan == nullptr) return;
  vmfree_handler(m->pool, c->plan, 0, 0);
  // Clearing the pointer makes a second release harmless and lets engkevr_plan_of compile anew.
  c->plan = nullptr;
}
