// White-space squeeze and integer order, the two helpers the message routine
// needs before anything else of the library.
#include <cstring>

#include "kevr_msg.h"

namespace {
inline bool is_ws(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

void kevr_util_squeeze(char* text) {
  if (text == nullptr) return;
  size_t len = std::strlen(text);
  while (len > 0 && is_ws(static_cast<unsigned char>(text[len - 1]))) --len;
  text[len] = '\0';
  const char* src = text;
  while (is_ws(static_cast<unsigned char>(*src))) ++src;
  char* dst = text;
  bool in_run = false;
  for (; *src != '\0'; ++src) {
    if (is_ws(static_cast<unsigned char>(*src))) {
      in_run = true;
      continue;
    }
    if (in_run) *dst++ = ' ';
    in_run = false;
    *dst++ = *src;
  }
  *dst = '\0';
}

int kevr_cmp_int(const void* a, const void* b) {
  int x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // The sign of the difference, right for every pair of ints (a plain
  // difference wraps for keys 2^31 or more apart, as stored keys can be).
  return (x > y) - (x < y);
}
