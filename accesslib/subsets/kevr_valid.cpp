// Validity tests of the codes of a name history: exchange codes against a mask
// of wanted exchanges, NASDAQ market tiers against a selection code, share
// codes against two digit masks (and the loader of those masks), SIC codes and
// other values against range lists. The tests report nothing; only the mask
// loader reports its failures.
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

// Bit of exchange code 1..4 in a mask of wanted exchanges, 0 for other codes;
// codes 31 to 34 count as 1 to 4.
int exchange_bit(int exchcd) {
  if (exchcd >= 30 && exchcd <= 50) exchcd -= 30;
  if (exchcd < 1 || exchcd > 4) return 0;
  return 1 << (exchcd - 1);
}

// Share-code presets 1 to 4: the tens-digit and units-digit texts.
constexpr const char* kPresets[4][2] = {
    {"0111100100", "1111110011"},
    {"0111100100", "1101100010"},
    {"0110100100", "1100000000"},
    {"0111100101", "1111110011"},
};

constexpr int kMaskChars = 10;

// The mask of a text of ten '0' or '1' characters, the character at position
// i standing for bit 2^(9-i).
int mask_of(const char* text) {
  int m = 0;
  for (int i = 0; i < kMaskChars; ++i) m = m * 2 + (text[i] - '0');
  return m;
}

bool in_list(const KEVR_RNGLIST* list, int value) {
  for (const KEVR_RNGLIST* n = list; n != nullptr; n = n->next)
    if (n->low <= value && value <= n->high) return true;
  return false;
}

}  // namespace

int kevr_stk_valid_exchcd(int exchcd, int mask) {
  const int bit = exchange_bit(exchcd);
  return bit != 0 && (mask & bit) != 0 ? 0 : -1;
}

int kevr_stk_valid_exchcd_nm(int exchcd, int mask) {
  const int bit = exchange_bit(exchcd);
  if (bit == 0 || mask < 1 || mask > 15) return -1;
  return (mask & bit) != 0 ? 0 : -1;
}

int kevr_stk_valid_nmsind(int code, int nmsind) {
  if (nmsind < 1 || nmsind > 6) return -1;
  bool ok;
  switch (code) {
    case 1: ok = nmsind == 2 || nmsind == 5 || nmsind == 6; break;
    case 2: ok = nmsind == 1 || nmsind == 3 || nmsind == 4; break;
    case 3: ok = nmsind != 1; break;
    case 4: ok = nmsind == 1; break;
    case 5: ok = nmsind == 2 || nmsind == 6; break;
    case 6: ok = nmsind == 2 || nmsind == 5; break;
    case 7: ok = nmsind == 6; break;
    default: ok = true; break;
  }
  return ok ? 0 : -1;
}

int kevr_stk_valid_shrcd(const KEVR_SHRCD_MASK* mask, int shrcd) {
  if (mask == nullptr || shrcd < 1 || shrcd > 99) return -1;
  const int tens = shrcd / 10, units = shrcd % 10;
  const bool ok = (mask->lmask & (1 << (9 - tens))) != 0 && (mask->rmask & (1 << (9 - units))) != 0;
  return ok ? 0 : -1;
}

int kevr_stk_valid_shrcd_ld(KEVR_SHRCD_MASK* mask, int code, const char* left, const char* right) {
  static const char* const fn = "kevr_stk_valid_shrcd_ld";
  if (mask == nullptr) {
    kevr_errprintf(999, 1332, 101, 0, "shrcode", fn);
    return -1;
  }
  if (code < 0 || code > 5) {
    kevr_errprintf(999, 1705, 101, 0, code, fn);
    return -1;
  }
  mask->code = code;
  if (code == 0) return 0;
  const char* l;
  const char* r;
  if (code == 5) {
    l = left != nullptr ? left : "";
    r = right != nullptr ? right : "";
    if (strnlen(l, kMaskChars + 1) != size_t(kMaskChars)) {
      kevr_errprintf(999, 1706, 101, 0, l, fn);
      return -1;
    }
    if (strnlen(r, kMaskChars + 1) != size_t(kMaskChars)) {
      kevr_errprintf(999, 1707, 101, 0, r, fn);
      return -1;
    }
    // Position by position, the left character before the right one.
    for (int i = 0; i < kMaskChars; ++i) {
      if (l[i] != '0' && l[i] != '1') {
        kevr_errprintf(999, 1708, 101, 0, l, fn);
        return -1;
      }
      if (r[i] != '0' && r[i] != '1') {
        kevr_errprintf(999, 1709, 101, 0, r, fn);
        return -1;
      }
    }
  } else {
    l = kPresets[code - 1][0];
    r = kPresets[code - 1][1];
  }
  mask->lmask = mask_of(l);
  mask->rmask = mask_of(r);
  return 0;
}

int kevr_stk_valid_sic(const KEVR_RNGLIST* list, int siccd) {
  if (siccd < 0 || siccd > 9999) return -1;
  return in_list(list, siccd) ? 0 : -1;
}

int kevr_stk_valid_univlist(const KEVR_RNGLIST* list, int value) {
  return in_list(list, value) ? 0 : -2;
}
