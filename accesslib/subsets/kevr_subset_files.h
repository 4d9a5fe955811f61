// Helpers of the subset layer's text files (parameter files and the SIC group
// file), shared by its sources and used nowhere else: reading words, where
// words are separated by white space, line breaks carry no meaning, and a
// word is refused when it is longer than its limit or holds a byte that is
// not printable text; reporting a refused word; range lists.
#pragma once

#include <cstddef>
#include <cstdio>

#include "../objects/kevr_objects.h"

namespace kevr_subset_detail {

enum class Word { TEXT, END, TOO_LONG, NOT_TEXT };

class WordReader {
 public:
  explicit WordReader(FILE* fp) : fp_(fp) {}
  // The next word into out (room for limit + 1 bytes, NUL-terminated).
  Word next(char* out, size_t limit);
  // The byte that ended the last word with Word::NOT_TEXT.
  int bad_byte() const { return bad_; }

 private:
  FILE* fp_;
  int bad_ = 0;
};

// The integer value of a word as the C library's atoi reads it (sign and
// leading digits, 0 for no digits), held within the range of int.
int word_int(const char* word);

// Reports a word that next() refused (TOO_LONG or NOT_TEXT) in the file
// `path`, at location `loc`.
void report_word(Word w, const WordReader& r, const char* path, size_t limit, int loc, const char* fn);

// Releases every node of *list and empties it.
void free_list(KEVR_RNGLIST** list);

// Loads the SIC ranges of group `group` of the SIC group file
// kevr_sic_lists.dat in the library directory into *list; 0 or -1 after a
// report naming `fn`.
int load_sic_group(KEVR_RNGLIST** list, int group, const char* fn);

}  // namespace kevr_subset_detail
