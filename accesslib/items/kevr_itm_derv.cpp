// Dispatch of derived items by their derivation code.
#include "kevr_itm_derv.h"

#include "../kevr_ref_fields.h"

namespace {

// Codes of derivations the item layer knows; a handle may name them, but
// the routines computing them are not part of this library yet, so such an
// item is refused rather than left holding values nobody computed.
bool known_but_unserved(int code) {
  return (code >= 50001 && code <= 50012) || code == 51000 || code == 51001;
}

}  // namespace

int kevr_itm_map_derived(KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived";
  if (itm == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "KEVR_ITM", fn);
    return -1;
  }
  if (itm->data_itm_derv == nullptr) {
    kevr_errprintf(1576, 50, 103, 0, "DATA_ITM_DERV", fn);
    return -1;
  }
  const int code = itm->data_itm_derv->dervcd;
  if (code == 0) return 0;
  if (itm->derv == nullptr) {
    kevr_errprintf(1576, 50, 103, 0, "DERV", fn);
    return -1;
  }
  if (known_but_unserved(code)) {
    kevr_errprintf(9999, 1764, 101, 0, code, itm->itm_name, fn);
    kevr_errprintf(2223, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
