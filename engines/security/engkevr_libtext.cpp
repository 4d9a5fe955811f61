// The access library's held-back trace text. A failing library routine
// reports its chain of messages to the library's default place, where the
// text waits until someone takes it (and a held text that grows too long is
// written to standard error). The engine tells the user what went wrong with
// its own numbered messages, so it takes the text after each library call
// that may leave one: the lines reach the user only when KEVR_TRACE asks the
// library to print them as they come ("o" standard output, "r" standard
// error), and the error log gets them when the init file asks for it.
#include <cstring>

#include "engkevr.h"

const char *engkevr_take_library_text(const char *who) { return kevr_errtext_take(who); }

const char *engkevr_library_reason(const char *who) {
  static char reason[KEVR_ERR_MSG_SIZE];
  const char *text = engkevr_take_library_text(who);
  size_t n = std::strcspn(text, "\n");
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '.')) --n;
  std::memcpy(reason, text, n);
  reason[n] = '\0';
  return reason;
}
