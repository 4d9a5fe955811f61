// Copying the modules of a mask from one structure into another allocated for
// the same set, object by object (the target keeps its own objects).
#include <string>

#include "../roots/kevr_rootio.h"
#include "kevr_zmb_internal.h"

// Mask bits that match no entry of kModules are ignored. A failure returns at once, with the keys
// and any earlier modules already copied into the target.
int kevr_zmb_copy(KEVR_ZMB* target, KEVR_ZMB* source, int mask) {
  static const char* const fn = "kevr_zmb_copy";
  if (target == nullptr || source == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "target or source", fn);
    return -1;
  }
  target->zmbid = source->zmbid;
  target->setid = source->setid;
  for (const kevr_zmb::Module& m : kevr_zmb::kModules) {
    if ((mask & m.bit) == 0) continue;
    // Both sides must hold the module, since the copy fills existing objects and allocates none
    // here.
    if ((source->loaded & m.bit) == 0 || (target->loaded & m.bit) == 0) {
      kevr_errprintf(m.loc_copy_missing, 2157, 101, 0, mask, m.bitname, source->loaded, target->loaded);
      return -1;
    }
    // The target's list is the first argument; swapping the two would overwrite the source.
    if (kevr_objcopy_sub(*kevr_zmb::list_of(target, m.bit), *kevr_zmb::list_of(source, m.bit)) != 0) {
      const std::string what = std::string(fn) + "(" + m.bitname + ")";
      kevr_errprintf(m.loc_copy_failed, 50, 103, 0, what.c_str());
      return -1;
    }
    // The record keys are fields of the part rather than objects on its list, so they are copied
    // separately, and item modules also carry modid.
    switch (m.part) {
      case kevr_zmb::DESCRIP: target->descrip.zmbid = source->descrip.zmbid; break;
      case kevr_zmb::INFO: target->info.zmbid = source->info.zmbid; break;
      case kevr_zmb::SEC: target->sec.zmbid = source->sec.zmbid; break;
      case kevr_zmb::OPSEG: target->opseg.zmbid = source->opseg.zmbid; break;
      case kevr_zmb::ITEM:
        (target->*(m.item)).zmbid = (source->*(m.item)).zmbid;
        (target->*(m.item)).modid = (source->*(m.item)).modid;
        break;
    }
  }
  return 0;
}
