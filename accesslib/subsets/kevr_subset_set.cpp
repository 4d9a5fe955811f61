// The subset parameters of the generic set dispatch: the one routine of the
// kevr_set_ family that makes the parameter structures, which this folder
// defines, and so lives above the item layer with them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../items/kevr_itm.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

// Allocates *params zero-filled when it is null; false after the report.
template <class P>
bool ensure(void** params, int loc, const char* what, const char* fn) {
  if (*params != nullptr) return true;
  *params = std::calloc(1, sizeof(P));
  if (*params != nullptr) return true;
  kevr_errprintf(loc, 70, 102, 0, what, fn);
  return false;
}

}  // namespace

int kevr_set_subset_parload(int settype, const char* text, void** params) {
  static const char fn[] = "kevr_set_subset_parload";
  if (settype < KEVR_SETTYPE_CAL || settype > KEVR_SETTYPE_TRS) {
    std::printf("Error. Invalid %s %d passed to %s\n", "settype", settype, fn);
    std::printf("%s", "Only STK QTN IND CAL ZMB and TRS are currently supported.\n");
    return -1;
  }
  if (params == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "params", fn);
    return -1;
  }
  const bool none = text != nullptr && std::strcmp(text, "NONE") == 0;
  if (settype == KEVR_SETTYPE_STK && !none) {
    if (!ensure<KEVR_STK_SUBSET_PARAMS>(params, 5190, "stock subset param structure", fn)) return -1;
    if (kevr_stk_subset_parload(static_cast<KEVR_STK_SUBSET_PARAMS*>(*params), text) != 0) {
      kevr_errprintf(5191, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  if (settype == KEVR_SETTYPE_IND && !none) {
    if (!ensure<KEVR_IND_SUBSET_PARAMS>(params, 5192, "index subset param structure", fn)) return -1;
    if (kevr_ind_subset_parload(static_cast<KEVR_IND_SUBSET_PARAMS*>(*params), text) != 0) {
      kevr_errprintf(5193, 50, 103, 0, fn);
      return -1;
    }
    return 0;
  }
  *params = nullptr;
  return 0;
}
