/*
 * Looks up each variable with getenv and probes each listed file with access, returning at the
 * first failure so that one call logs at most one message.
 */
#include "eng_env.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qel_calls.h"

bool eng_env_ready(bool need_root, const char *const *libfiles) {
  const char *lib = std::getenv("KEVR_LIB");
  if (lib == nullptr) {
    ypmlog(705, 185, "KEVR_LIB");
    return false;
  }
  std::string dir = lib;
  // File names are appended directly, so /a/lib becomes /a/lib/ and an empty value becomes /.
  if (dir.empty() || dir.back() != '/') dir += '/';
  // A null list skips the file checks.
  for (const char *const *f = libfiles; f != nullptr && *f != nullptr; ++f) {
    if (::access((dir + *f).c_str(), R_OK) == 0) continue;
    xpslog("%1zKEVR_LIB names %s, which holds no readable %s: it must name the library directory the "
           "database was built with.%n",
           dir.c_str(), *f);
    return false;
  }
  // Only presence is tested: a variable set to an empty text passes.
  for (const char *name : {"KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) {
    if (!need_root && std::strcmp(name, "KEVR_ENV_ROOT") == 0) continue;
    if (std::getenv(name) == nullptr) {
      ypmlog(705, 185, name);
      return false;
    }
  }
  return true;
}
