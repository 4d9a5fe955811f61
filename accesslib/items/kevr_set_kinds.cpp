// The set kinds by set type: each kind's descriptor lives with its routines
// (stocksets/, fundamentals/, merged/, treasury/); this layer, above them
// all, is where the generic routines find them.
#include "../fundamentals/kevr_qtn.h"
#include "../merged/kevr_zmb.h"
#include "../stocksets/kevr_ind.h"
#include "../stocksets/kevr_stk.h"
#include "../treasury/kevr_trs.h"
#include "kevr_set_dispatch.h"

namespace {

const KEVR_SET_KIND* const kKinds[] = {&kevr_stk_kind, &kevr_qtn_kind, &kevr_ind_kind, &kevr_zmb_kind, &kevr_trs_kind};

}  // namespace

const KEVR_SET_KIND* kevr_set_kind(int settype) {
  for (const KEVR_SET_KIND* k : kKinds)
    if (k->settype == settype) return k;
  return nullptr;
}
