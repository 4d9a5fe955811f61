// Stock subset test of one security: the pass-all form, which lets every
// security through, until the subset drivers apply the parameters here.
#include <cstring>

#include "kevr_subset.h"

int kevr_stk_subset_all(KEVR_STK_STRUCT* stk, int /*kevrnum*/, int /*setid*/, KEVR_STK_SUBSET_PARAMS* /*params*/,
                        char* status) {
  if (status != nullptr) std::strcpy(status, "OK");
  return stk != nullptr ? 1 : -1;
}
