// The subset drivers of the readers, called through the hooks that subsets
// sets (kevr_stk_hooks.h).
#include "kevr_stk_hooks.h"

namespace {

// Keeps one table of subset routines shared by the whole process, and forwards calls to its
// entries. An entry is looked up at each call, so a newly set table takes effect at once.
KEVR_STK_SUBSET_HOOKS hooks{};

}  // namespace

// The whole table is replaced: an entry left null in h removes a hook set earlier.
void kevr_stk_set_subset_hooks(const KEVR_STK_SUBSET_HOOKS& h) { hooks = h; }

int kevr_stk_hook_subset_all(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params,
                             char* status) {
  return hooks.stk_all != nullptr ? hooks.stk_all(stk, kevrnum, setid, params, status) : -1;
}

int kevr_ind_hook_subset_all(KEVR_IND_STRUCT* ind, int kevrnum, int setid, KEVR_IND_SUBSET_PARAMS* params,
                             char* status) {
  return hooks.ind_all != nullptr ? hooks.ind_all(ind, kevrnum, setid, params, status) : -1;
}

int kevr_stk_hook_subset_modules(const KEVR_STK_SUBSET_PARAMS* params) {
  return hooks.stk_modules != nullptr ? hooks.stk_modules(params) : 0;
}
