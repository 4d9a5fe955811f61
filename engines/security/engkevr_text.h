// Small text helpers of the engine: splitting at separators (re-entrant;
// repeated separators count as one, so empty fields do not exist), upper
// case, trimming, and blank-padded fields.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string.h>

namespace engkevr {

// Splits text in place at any of seps into at most max fields; returns the
// number of fields found (those beyond max are not counted).
inline int split(char *text, const char *seps, char **fields, int max) {
  int n = 0;
  char *save = nullptr;
  for (char *f = strtok_r(text, seps, &save); f != nullptr && n < max; f = strtok_r(nullptr, seps, &save))
    fields[n++] = f;
  return n;
}

inline void upper(char *s) {
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// Removes trailing blanks of a NUL-terminated text in place.
inline void rtrim(char *s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
}

// Copies at most n characters of src into dst (room for n + 1), NUL-terminated.
inline void copy_cut(char *dst, const char *src, size_t n) {
  size_t k = strnlen(src, n);
  std::memcpy(dst, src, k);
  dst[k] = '\0';
}

// The blank-padded field of width w holding src (cut at w).
inline void pad(char *field, size_t w, const char *src) {
  std::memset(field, ' ', w);
  std::memcpy(field, src, strnlen(src, w));
}

// Length of a blank-padded field without its trailing blanks.
inline int padlen(const char *field, int w) {
  while (w > 0 && (field[w - 1] == ' ' || field[w - 1] == '\0')) --w;
  return w;
}

// A blank-padded field of width w as a NUL-terminated text without trailing
// blanks (room for w + 1 in out).
inline void unpad(char *out, const char *field, int w) {
  const int n = padlen(field, w);
  std::memcpy(out, field, static_cast<size_t>(n));
  out[n] = '\0';
}

}  // namespace engkevr
