/*
 * Gives the date modules their calendar library in two steps. Each module's entry calls the ensure
 * step before it hands out its routines, and a false result makes that request return null. The
 * calendar conversions then look the handle up again on each call, since no handle is kept here.
 */
#include "kevrd_common.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kEngine[9] = "QELEKEVR";
constexpr char kCalLibref[9] = "_KEVRDTM";
constexpr size_t kDirBuffer = 256;

}  // namespace

QEL_LIBHANDLE *kevrd_library() { return yyhlfnd(kEngine, qel_library_context()); }

bool kevrd_ensure_library() {
  if (kevrd_library() != nullptr) return true;
  char dir[kDirBuffer];
  // The zero fill ends the copied name for the %s below.
  std::memset(dir, 0, sizeof dir);
  const char *value = std::getenv("KEVRDB_QELCAL");
  // 255 characters pass; 256 would leave no room for the terminator.
  if (value != nullptr && strnlen(value, kDirBuffer) >= kDirBuffer) {
    xpslog("The directory in KEVRDB_QELCAL is longer than 255 characters; the calendar library is not assigned.%n");
    return false;
  }
  // When the variable is unset the length is 0 and the assign is still tried, with an empty
  // directory.
  const int len = value != nullptr ? wzstlen(value) : 0;
  if (len > 0) std::memcpy(dir, value, static_cast<size_t>(len));
  if (yhlasn2(qel_assign_context(), kCalLibref, kEngine, dir, len, 0) >= 0) return true;
  // The engine has said why the assign failed; this line says what the date
  // routines wanted of it.
  if (value == nullptr)
    xpslog("%1zThe date functions, informats and formats need the trading-day calendars of a QELEKEVR library: "
           "assign one first, or set KEVRDB_QELCAL to a database root that holds the calendars "
           "(it is not set).%n");
  else
    xpslog("%1zThe date functions, informats and formats need the trading-day calendars of a QELEKEVR library: "
           "assign one first, or set KEVRDB_QELCAL to a database root that holds the calendars "
           "(it names %s).%n",
           dir);
  return false;
}

double kevrd_missing() { return qel_svc->missing[0]; }
