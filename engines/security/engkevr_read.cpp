// Reading observations and positioning. The members can be opened and
// described; reading their entities comes with the read routines of the
// engine, which take the place of these two.
#include "engkevr.h"

int engred(ENG_MEMBER *m, void ** /*obs*/) {
  set_errmsg("Reading observations is not available in this version of the QELEKEVR engine", m);
  return ENG_RC_FAIL;
}

int engpnt(ENG_MEMBER *m, const char * /*pos*/) {
  set_errmsg("Positioning is not available in this version of the QELEKEVR engine", m);
  return ENG_RC_FAIL;
}
