// The values a key may take, and keys and values as texts for the messages.
// A numeric key (PERMNO, PERMCO, SICCD, GVKEY, INDNO, and CUSIP or HCUSIP
// given as a number) is a whole number from 0 to 2147483647; a text key
// (TICKER, CUSIP, HCUSIP) has at most 16 characters, the width its secondary
// index compares (a longer text would match another key on its first 16).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engkevr.h"

namespace engkevr {

inline constexpr size_t kKeyTextMax = 16;

inline bool text_kind(int kind) {
  return kind == KEVR_KEY_CUSIP || kind == KEVR_KEY_HCUSIP || kind == KEVR_KEY_TICKER;
}

// True when the value is a numeric key: a whole number from 0 to 2147483647
// (a missing value, a NaN or a fraction is none).
bool numeric_key(double v);

// A number as the user wrote it: the shortest text that reads back as the
// same double ("10001.5", "-1", "1e+300"); "." for a missing value.
void number_text(double v, char *out, size_t n);

// The numeric key a text spells (blanks around it allowed), as QEL would
// read the text as a number; false when it spells none or the number is no
// numeric key.
bool numeric_key_text(const char *text, int32_t *out);

// What keys of a kind must be, for the messages: "PERMNO keys are whole
// numbers from 0 to 2147483647", or for text kinds given as texts "TICKER
// keys are texts of at most 16 characters".
void key_rule(int kind, bool as_text, char *out, size_t n);

// A text for a message cut to `max` characters, "..." marking a cut.
void shown_text(const char *text, char *out, size_t n, size_t max);

// The current key of a cursor for the messages: the key text without the
// blanks that pad it, or the number.
void key_words(const ENGKEVR_CURSOR *c, char *out);

}  // namespace engkevr
