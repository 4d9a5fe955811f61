// Key values and their texts for the messages.
#include "engkevr_keyvalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engkevr_text.h"

namespace engkevr {

bool numeric_key(double v) {
  // NaN fails the comparisons; QEL's special missing values are NaNs too.
  if (!(v >= 0.0 && v <= 2147483647.0) || wzmis(v) != 0) return false;
  // The range test above has already removed NaN and infinities, so only fractions such as 10001.5
  // fail here; -0.0 passes and casts to 0.
  return std::floor(v) == v;
}

void number_text(double v, char *out, size_t n) {
  if (n == 0) return;
  if (std::isnan(v) || wzmis(v) != 0) {
    std::snprintf(out, n, ".");
    return;
  }
  // Seventeen significant digits reproduce any double, so the last pass settles it: 10001.5 fails
  // through five digits and stops at six.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(out, n, "%.*g", digits, v);
    if (std::strtod(out, nullptr) == v) return;
  }
}

bool numeric_key_text(const char *text, int32_t *out) {
  while (*text == ' ') ++text;
  // Without this test a blank text would pass as key 0, since strtod converts nothing, returns 0
  // and leaves end on the terminator.
  if (*text == '\0') return false;
  char *end = nullptr;
  const double v = std::strtod(text, &end);
  while (*end == ' ') ++end;
  if (*end != '\0' || !numeric_key(v)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

void key_rule(int kind, bool as_text, char *out, size_t n) {
  const char *name = getKeyName(kind, 0);
  if (as_text) std::snprintf(out, n, "%s keys are texts of at most %d characters", name, int(kKeyTextMax));
  else std::snprintf(out, n, "%s keys are whole numbers from 0 to 2147483647", name);
}

void shown_text(const char *text, char *out, size_t n, size_t max) {
  const size_t len = std::strlen(text);
  // A cut text takes max + 4 bytes with its dots and terminator.
  if (len <= max) std::snprintf(out, n, "%s", text);
  else std::snprintf(out, n, "%.*s...", int(max), text);
}

void key_words(const ENGKEVR_CURSOR *c, char *out) {
  // The key lies eng_engine.curkey bytes into the cursor; out carries no size, so the caller must
  // provide enough room.
  getKey(reinterpret_cast<const ENG_CURKEY *>(reinterpret_cast<const char *>(c) + eng_engine.curkey), out);
  rtrim(out);
}

}  // namespace engkevr
