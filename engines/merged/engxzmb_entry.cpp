// The module qelexzmb: its connection symbols and the engine entry, which
// registers the engine's routines with the frame.
#include <cstring>

#include "engxzmb.h"
#include "kevr_engine.h"

namespace {

// Both tables have static storage because enginit receives their addresses and desc itself points
// at routines.
ENG_ROUTINES routines;
ENG_DESC desc;

int qelexzmb(int /*request*/, QEL_LOADREC *load) {
  const KEVR_LIB_VERSION v = kevr_lib_version();
  ypmlog(939, 3, v.tag, v.major, v.minor, v.patch, v.date);

  // Clearing first drops whatever an earlier call left, so a routine not assigned below stays
  // null.
  routines = ENG_ROUTINES{};
  routines.ENGOPN = engopn;
  routines.ENGCLS = engcls;
  routines.ENGNAM = engnam;
  routines.ENGRED = engred;
  routines.ENGEXS = engexs;
  routines.ENGNOT = engnot;
  routines.ENGPNT = engpnt;
  routines.ENGASG = engasg;
  routines.ENGDAS = engdas;
  routines.ENGTRM = engtrm;

  desc = ENG_DESC{};
  desc.routines = &routines;
  // The two characters are copied without a terminating NUL.
  std::memcpy(desc.version, "V8", 2);
  desc.vflag = 1;
  desc.read = 1;
  desc.notes = 1;
  desc.assign = 1;
  desc.noteafter = 1;
  desc.notelen = 32;
  std::memcpy(desc.engname, "VOVAZAZ2", 8);

  // A null result becomes ENG_RC_FAIL, while a nonzero code goes back to the caller unchanged and
  // leaves walkpos untouched.
  const int32_t *rc = enginit(load, 1, &routines, &desc);
  if (rc == nullptr) return ENG_RC_FAIL;
  if (*rc != 0) return *rc;
  if (load->frame != nullptr && load->frame->context != nullptr) load->frame->context->walkpos = 0;
  return 0;
}

}  // namespace

QEL_MODULE("qelexzmb", QEL_MCN_ENGINE, qelexzmb)
