// Index subset test in its pass-all form: every series passes unchanged. The
// date-range cut of the subset parameters replaces this when the subset
// drivers arrive.
#include <cstring>

#include "../kevr_common.h"
#include "kevr_subset.h"

int kevr_ind_subset_all(KEVR_IND_STRUCT* ind, int /*kevrnum*/, int /*setid*/,
                        KEVR_IND_SUBSET_PARAMS* /*params*/, char* status) {
  if (ind == nullptr) {
    kevr_errprintf(5230, 50, 103, 0, "kevr_ind_subset_all");
    return -1;
  }
  if (status != nullptr) std::memcpy(status, "OK", 3);
  return 1;
}
