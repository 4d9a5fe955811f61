// Emptying a ZMB structure: every count, mask and loaded flag 0, every
// pointer null.
#include "kevr_zmb_internal.h"
#include "../roots/kevr_roots.h"

int kevr_zmb_init_item_mod(KEVR_ZMB_ITEM_MOD* item_mod) {
  if (item_mod != nullptr) *item_mod = KEVR_ZMB_ITEM_MOD{};
  return 0;
}

int kevr_zmb_init_struct(KEVR_ZMB* zmb) {
  if (zmb == nullptr) return 0;
  *zmb = KEVR_ZMB{};
  for (auto m : kevr_zmb_item_mods) kevr_zmb_init_item_mod(&(zmb->*m));
  return 0;
}

int kevr_zmb_init(KEVR_ZMB* zmb) {
  if (kevr_init() != 0 || kevr_zmb_init_struct(zmb) != 0) {
    kevr_errprintf(1504, 50, 103, 0, "kevr_zmb_init");
    return -1;
  }
  return 0;
}
