// The word reader of the subset layer's text files and the release of range
// lists (kevr_subset_files.h).
#include "kevr_subset_files.h"

#include <climits>
#include <cstdlib>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"

namespace kevr_subset_detail {

namespace {

// The set is spelled out here, so the split does not depend on the C locale.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_text(int c) { return c > ' ' && c < 0x7f; }

}  // namespace

Word WordReader::next(char* out, size_t limit) {
  out[0] = '\0';
  int c;
  do {
    c = std::getc(fp_);
  } while (c != EOF && is_space(c));
  if (c == EOF) return Word::END;
  size_t n = 0;
  for (; c != EOF && !is_space(c); c = std::getc(fp_)) {
    // getc yields 0 to 255, so control bytes and everything from 0x7f up end the word here; the
    // offending byte is kept for report_word.
    if (!is_text(c)) {
      bad_ = c;
      out[n] = '\0';
      return Word::NOT_TEXT;
    }
    // The test comes before the store, leaving room for the NUL. With limit 3, "abc" passes;
    // "abcd" returns TOO_LONG with "abc" in out and the "d" already consumed.
    if (n == limit) {
      out[n] = '\0';
      return Word::TOO_LONG;
    }
    out[n++] = char(c);
  }
  out[n] = '\0';
  return Word::TEXT;
}

int word_int(const char* word) {
  const char* p = word;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Holding at INT_MAX + 1 stops long digit strings from overflowing, yet still lets a negative
    // word reach INT_MIN exactly; the positive side is lowered to INT_MAX below.
    if (v > (long long)INT_MAX + 1) v = (long long)INT_MAX + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return int(v);
}

void report_word(Word w, const WordReader& r, const char* path, size_t limit, int loc, const char* fn) {
  if (w == Word::TOO_LONG) kevr_errprintf(loc, 1732, 101, 0, path, int(limit), fn);
  else kevr_errprintf(loc, 1734, 101, 0, path, r.bad_byte(), fn);
}

void free_list(KEVR_RNGLIST** list) {
  KEVR_RNGLIST* n = *list;
  while (n != nullptr) {
    // The link must be read before the node is freed.
    KEVR_RNGLIST* next = n->next;
    std::free(n);
    n = next;
  }
  *list = nullptr;
}

}  // namespace kevr_subset_detail
