// The subset drivers the stock and index readers below call
// (stocksets/kevr_stk_hooks.h), set when the library is loaded. The archive
// keeps this file in every program that links it (accesslib/CMakeLists.txt),
// so that the hooks are set before the first read.
#include "../stocksets/kevr_stk_hooks.h"
#include "kevr_subset.h"

extern "C" const int kevr_subsets_hooks =
    (kevr_stk_set_subset_hooks({kevr_stk_subset_all, kevr_ind_subset_all, kevr_stk_subset_modules}), 1);
