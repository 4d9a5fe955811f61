// The small steps the data-item lookups of the merged and treasury structures
// share: a reference row's item number to a table entry, an entry of a table
// of n (or one object) to the caller's pointer with -7 for an object the
// structure does not hold, and the argument check every part lookup makes.
#pragma once

#include "../storage/kevr_report.h"

namespace kevr_partlookup {

// Item numbers count from 1, and 0 addresses the first entry too.
inline int entry_of(int itmnum) { return itmnum > 0 ? itmnum - 1 : 0; }

// Entry i of a table of n, or -7 when the table or the entry is missing.
template <class T>
int pick(T** table, int n, int i, void** obj) {
  if (table == nullptr || i < 0 || i >= n || table[i] == nullptr) return -7;
  *obj = table[i];
  return 0;
}
inline int pick_one(void* p, void** obj) {
  if (p == nullptr) return -7;
  *obj = p;
  return 0;
}

// 0 to go on; -1 after reporting (1332) a missing part, item number or
// object pointer. The object pointer is cleared first.
inline int check_part(const void* part, int itmnum, void** obj, const char* what, const char* fn) {
  if (obj != nullptr) *obj = nullptr;
  if (part == nullptr || itmnum < 0 || obj == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, what, fn);
    return -1;
  }
  return 0;
}

}  // namespace kevr_partlookup
