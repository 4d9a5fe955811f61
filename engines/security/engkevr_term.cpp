// What the engine tells the routines both engines share, and its release at
// termination: QEL terminates the engine after every library is
// de-assigned, and the module image then gives back what it held for all of
// them (the calendar root, the calendar copies, the access library's
// configuration), so nothing stays behind when QEL unloads the module.
#include <cstring>

#include "engkevr.h"

ENG_CONTEXT *engkevr_context = nullptr;

namespace {

void engkevr_terminate() {
  ENG_CONTEXT *ctx = engkevr_context;
  if (ctx != nullptr && ctx->calkevrnum >= 0) {
    if (kevr_root_mode(ctx->calkevrnum) >= 0) kevr_closeroot(ctx->calkevrnum);
    ctx->calkevrnum = -1;
  }
  for (KEVR_CAL &c : cal) {
    if (c.caltype != 0) kevr_cal_free(&c);
    std::memset(&c, 0, sizeof c);
  }
  if (kevr_init_done() != 0) kevr_deinit();
}

}  // namespace

const ENG_ENGINE eng_engine = {
    8, (1u << KEVR_KEY_CUSIP) | (1u << KEVR_KEY_HCUSIP) | (1u << KEVR_KEY_TICKER), "Error: Bad key type",
    offsetof(ENGKEVR_CURSOR, keykind), engkevr_terminate};
