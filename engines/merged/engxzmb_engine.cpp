// What the engine tells the routines both engines share, and its release at
// termination: QEL terminates the engine after every library is
// de-assigned, and the module image then gives back the access library's
// process-wide configuration it loaded at the assignments.
#include <cstddef>

#include "engxzmb.h"
#include "kevr.h"

namespace {

void engxzmb_terminate() {
  if (kevr_init_done() != 0) kevr_deinit();
}

}  // namespace

const ENG_ENGINE eng_engine = {
    ENGXZMB_MAX_KEYKIND,
    (1u << ENGXZMB_KEY_CUSIP) | (1u << ENGXZMB_KEY_HCUSIP) | (1u << ENGXZMB_KEY_TICKER) | (1u << ENGXZMB_KEY_KEVRID) |
        (1u << ENGXZMB_KEY_TCUSIP) | (1u << ENGXZMB_KEY_GVIIDKEY),
    "Error! Bad key type", offsetof(ENGXZMB_CURSOR, keykind), engxzmb_terminate};
