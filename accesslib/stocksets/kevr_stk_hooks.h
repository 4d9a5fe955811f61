// The subset drivers the stock and index readers call after each read
// (kevr_stk_subset_all, kevr_ind_subset_all) and the modules a company read
// loads for them (kevr_stk_subset_modules) belong to subsets/, the top layer.
// subsets fills this table when the library is loaded
// (subsets/kevr_subsets_hooks.cpp) and the readers call them through it, so
// that no object of this layer refers to a routine above it.
#pragma once

#include "kevr_ind.h"
#include "kevr_stk.h"

struct KEVR_STK_SUBSET_HOOKS {
  int (*stk_all)(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params,
                 char* status);                                // kevr_stk_subset_all
  int (*ind_all)(KEVR_IND_STRUCT* ind, int kevrnum, int setid, KEVR_IND_SUBSET_PARAMS* params,
                 char* status);                                // kevr_ind_subset_all
  int (*stk_modules)(const KEVR_STK_SUBSET_PARAMS* params);   // kevr_stk_subset_modules
};
void kevr_stk_set_subset_hooks(const KEVR_STK_SUBSET_HOOKS& hooks);

// The three routines as the readers call them, with their arguments and
// results; without a hook the tests fail (-1) and no module is added (0),
// without a report.
int kevr_stk_hook_subset_all(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params,
                             char* status);
int kevr_ind_hook_subset_all(KEVR_IND_STRUCT* ind, int kevrnum, int setid, KEVR_IND_SUBSET_PARAMS* params,
                             char* status);
int kevr_stk_hook_subset_modules(const KEVR_STK_SUBSET_PARAMS* params);
