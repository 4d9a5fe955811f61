// SIC selections of the subset parameters: the SIC range text ("100-199,250")
// and the SIC group file kevr_sic_lists.dat of the library directory.
//
// The group file is a sequence of whitespace-separated triples: a group
// number, a one-word group name (at most 79 characters, not used) and a
// one-word SIC range text (at most 255 characters). The first triple with the
// wanted number gives the group's ranges; reading stops there.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"
#include "kevr_subset_files.h"

namespace kevr_subset_detail {

namespace {

constexpr size_t kNumberChars = 31;
constexpr size_t kNameChars = 79;
constexpr size_t kRangeChars = 255;

bool is_number(const char* w) {
  if (*w == '+' || *w == '-') ++w;
  if (*w == '\0') return false;
  for (; *w != '\0'; ++w)
    if (*w < '0' || *w > '9') return false;
  return true;
}

}  // namespace

int load_sic_group(KEVR_RNGLIST** list, int group, const char* fn) {
  char path[KEVR_DIR_SIZE + 32];
  std::snprintf(path, sizeof path, "%skevr_sic_lists.dat", ovu_initdir);
  FILE* fp = kevr_file_fopen(path, "r");
  if (fp == nullptr) {
    kevr_errprintf(999, 50, 103, 0, fn);
    return -1;
  }
  WordReader r(fp);
  char number[kNumberChars + 1], name[kNameChars + 1], range[kRangeChars + 1];
  auto fail = [&]() {
    std::fclose(fp);
    return -1;
  };
  for (;;) {
    Word w = r.next(number, kNumberChars);
    if (w == Word::END) break;
    if (w != Word::TEXT) {
      report_word(w, r, path, kNumberChars, 3384, fn);
      return fail();
    }
    if (!is_number(number)) {
      char text[sizeof path + 96];
      std::snprintf(text, sizeof text, "%s: group number expected, found %s", path, number);
      kevr_errprintf(3385, 0, 101, 0, text);
      return fail();
    }
    w = r.next(name, kNameChars);
    if (w == Word::TEXT) w = r.next(range, kRangeChars);
    if (w == Word::END) {
      char text[sizeof path + 96];
      std::snprintf(text, sizeof text, "%s: group %s lacks its name or its SIC ranges", path, number);
      kevr_errprintf(3385, 0, 101, 0, text);
      return fail();
    }
    if (w != Word::TEXT) {
      report_word(w, r, path, kRangeChars, 3384, fn);
      return fail();
    }
    if (word_int(number) == group) {
      std::fclose(fp);
      if (kevr_stk_rngsic_params(list, range) != 0) {
        kevr_errprintf(999, 50, 103, 0, fn);
        return -1;
      }
      return 0;
    }
  }
  std::fclose(fp);
  kevr_errprintf(999, 2064, 101, 0, "sicgroup", group, fn);
  return -1;
}

}  // namespace kevr_subset_detail

// The nodes are appended in text order; a single code n is the node n..n.
// Faults are printed on the standard error stream with the whole text.
int kevr_stk_rngsic_params(KEVR_RNGLIST** list, const char* text) {
  static const char* const fn = "kevr_stk_rngsic_params";
  if (list == nullptr) {
    kevr_errprintf(1923, 1332, 101, 0, "list", fn);
    return -1;
  }
  *list = nullptr;
  if (text == nullptr || text[0] == '\0') {
    kevr_errprintf(1923, 1501, 101, 0, fn);
    return -1;
  }
  auto fault = [&](int code) {
    std::fprintf(stderr, "error %d, %s %s\n", code, code == 105 ? "kevr_univ_sic_list" : fn, text);
    return -1;
  };
  KEVR_RNGLIST* tail = nullptr;
  bool have_n = false, have_lo = false;
  int n = 0, lo = 0;
  for (size_t i = 0;; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const int digit = c - '0';
      if (have_n && n > (INT_MAX - digit) / 10) return fault(104);  // too large for a code
      n = have_n ? n * 10 + digit : digit;
      have_n = true;
    } else if (c == '-') {
      if (!have_n || have_lo) return fault(102);
      lo = n;
      have_lo = true;
      have_n = false;
    } else if (c == ',' || c == ' ' || c == '\0') {
      if (!have_n || (have_lo && lo > n)) return fault(103);
      auto* node = static_cast<KEVR_RNGLIST*>(std::malloc(sizeof(KEVR_RNGLIST)));
      if (node == nullptr) return fault(105);
      node->low = have_lo ? lo : n;
      node->high = n;
      node->next = nullptr;
      if (tail == nullptr) *list = node;
      else tail->next = node;
      tail = node;
      have_n = have_lo = false;
      if (c == '\0') break;
    } else {
      return fault(106);
    }
  }
  return 0;
}
