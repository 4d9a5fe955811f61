// The calls of the layers below roots that run up to it, set when the library
// is loaded: the first initialisation that storage and calendars ask for
// (kevr_init_first) is kevr_init. The archive keeps this file in every program
// that links it (accesslib/CMakeLists.txt), so that the hook is set before the
// first call of any layer.
#include "../kevr_root_table.h"
#include "kevr_roots.h"

extern "C" const int kevr_roots_hooks = (kevr_set_init_hook(kevr_init), 1);
