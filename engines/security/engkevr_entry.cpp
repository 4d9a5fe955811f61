// The module qelekevr: its connection symbols and the engine entry, which
// registers the engine's routines with the frame and starts the engine's
// fields of the frame's context.
#include <cstring>

#include "engkevr.h"

namespace {

ENG_ROUTINES routines;
ENG_DESC desc;

int qelekevr(int /*request*/, QEL_LOADREC *load) {
  const KEVR_LIB_VERSION v = kevr_lib_version();
  ypmlog(705, 3, v.tag, v.major, v.minor, v.patch, v.date);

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
  std::memcpy(desc.version, "V9", 2);
  desc.vflag = 1;
  desc.read = 1;
  desc.notes = 1;
  desc.assign = 1;
  desc.noteafter = 1;
  desc.notelen = 32;
  std::memcpy(desc.engname, "KEVRENG1", 8);

  const int32_t *rc = enginit(load, 1, &routines, &desc);
  if (rc != nullptr && *rc == 0 && load->frame != nullptr && load->frame->context != nullptr) {
    ENG_CONTEXT *ctx = load->frame->context;
    ctx->calkevrnum = -1;
    ctx->firstasg = 1;
    ctx->calfailed = 0;
    engkevr_context = ctx;
  }
  return 0;
}

}  // namespace

QEL_MODULE("qelekevr", QEL_MCN_ENGINE, qelekevr)
