// The library's own version record, logged by the engines when QEL loads them.
#include "kevr_files.h"

namespace {
KEVR_LIB_VERSION lib_version;
bool lib_version_filled = false;
}  // namespace

KEVR_LIB_VERSION kevr_lib_version(void) {
  if (!lib_version_filled) {
    lib_version = KEVR_LIB_VERSION{};
    lib_version.major = 3;
    lib_version.minor = 23;
    lib_version.patch = 0;
    lib_version.date = 20120620;
    lib_version.tag = "ver323";
    lib_version.version = "3.23";
    lib_version_filled = true;
  }
  return lib_version;
}
