// Calendar objects: make, size, release and copy KEVR_CAL and its arrays.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../kevr_common.h"
#include "../kevr_root_table.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_cal.h"
#include "kevr_cal_internal.h"

namespace {

// The five arrays in bit order, with their element sizes.
struct ArrayKind {
  int bit;
  int elemsize;
};
constexpr ArrayKind kArrays[] = {
    {KEVR_CAL_ARR_LIST, 4}, {KEVR_CAL_ARR_DATE, 4}, {KEVR_CAL_ARR_DTRNG, 8},
    {KEVR_CAL_ARR_TIME, 8}, {KEVR_CAL_ARR_TMRNG, 16},
};
constexpr int kAllArrays = KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG |
                           KEVR_CAL_ARR_TIME | KEVR_CAL_ARR_TMRNG;

// The array pointer of one bit, as an untyped slot.
void** slot_of(KEVR_CAL* cal, int bit) {
  switch (bit) {
    case KEVR_CAL_ARR_LIST: return reinterpret_cast<void**>(&cal->callist);
    case KEVR_CAL_ARR_DATE: return reinterpret_cast<void**>(&cal->caldt);
    case KEVR_CAL_ARR_DTRNG: return reinterpret_cast<void**>(&cal->daterange);
    case KEVR_CAL_ARR_TIME: return reinterpret_cast<void**>(&cal->time);
    default: return reinterpret_cast<void**>(&cal->timerange);
  }
}

const void* array_of(const KEVR_CAL* cal, int bit) {
  return *slot_of(const_cast<KEVR_CAL*>(cal), bit);
}

int elemsize_of(int bit) {
  for (const ArrayKind& a : kArrays)
    if (a.bit == bit) return a.elemsize;
  return 0;
}

// An array of count elements, all zeros (element 0 must be; the others then
// never hold undefined bytes); null when the size is out of range or the
// allocation fails.
void* new_array(int64_t count, int elemsize) {
  if (count < 1) count = 1;
  const int64_t bytes = count * elemsize;
  if (bytes > INT32_MAX) return nullptr;
  return std::calloc(size_t(count), size_t(elemsize));
}

// The name of a header copy: a name of more than 77 characters is cut to 72;
// bytes 78 and 79 are cleared by the test on `testbyte` (78: when byte 78 is
// NUL, 79: when byte 79 is not NUL).
void copy_name(char* dst, const char* src, int testbyte) {
  std::memcpy(dst, src, 80);
  if (dst[77] != '\0') std::memset(dst + 72, 0, 6);
  const bool clear = testbyte == 78 ? dst[78] == '\0' : dst[79] != '\0';
  if (clear) dst[78] = dst[79] = '\0';
}

// Copies elements from..to of every array of `caltype`, in the order list,
// date, date range, time range, time.
void copy_elements(KEVR_CAL* t, const KEVR_CAL* s, int caltype, int from, int to) {
  static const int order[] = {KEVR_CAL_ARR_LIST, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG,
                              KEVR_CAL_ARR_TMRNG, KEVR_CAL_ARR_TIME};
  if (to < from) return;
  for (int bit : order) {
    if (!(caltype & bit)) continue;
    const void* src = array_of(s, bit);
    void* dst = *slot_of(t, bit);
    if (src == nullptr || dst == nullptr) continue;
    const size_t es = size_t(elemsize_of(bit));
    std::memcpy(static_cast<char*>(dst) + size_t(from) * es,
                static_cast<const char*>(src) + size_t(from) * es, size_t(to - from + 1) * es);
  }
}

// Calendars owning group keys without the list bit, with the key array each
// owns. Few calendars are grouped at a time: a short list.
struct OwnedKeys {
  const KEVR_CAL* cal;
  const int* keys;
};
std::vector<OwnedKeys> owned_keys;

std::vector<OwnedKeys>::iterator owned_entry(const KEVR_CAL* cal) {
  return std::find_if(owned_keys.begin(), owned_keys.end(),
                      [cal](const OwnedKeys& o) { return o.cal == cal; });
}

// Drops the record of a calendar whose memory is being cleared or reused.
void forget_keys(const KEVR_CAL* cal) {
  auto it = owned_entry(cal);
  if (it != owned_keys.end()) owned_keys.erase(it);
}

// The whole-calendar copy behind kevr_cal_copy and kevr_cal_copy2, with the
// capacity the copy is given and the name rule's test byte.
int copy_whole(KEVR_CAL* target, const KEVR_CAL* source, int capacity, int testbyte) {
  if (target == source) return 0;
  if ((source->caltype & kAllArrays) != 0 && (source->ndays < 0 || source->ndays >= capacity)) {
    kevr_errprintf(1352, 2159, 101, 0, "ndays", source->ndays, capacity - 1, "kevr_cal_copy");
    return -1;
  }
  if (target->caltype != source->caltype || target->ndays != source->ndays ||
      target->maxarr < capacity) {
    if (kevr_cal_free(target) != 0) {
      kevr_errprintf(1353, 50, 103, 0, "kevr_cal_copy");
      return -1;
    }
    // A calendar without arrays needs none.
    if ((source->caltype & kAllArrays) != 0 &&
        kevr_cal_init(target, source->caltype, capacity - 1) != 0) {
      kevr_errprintf(1354, 50, 103, 0, "kevr_cal_copy");
      return -1;
    }
  }
  target->objtype = source->objtype;
  target->calid = source->calid;
  target->caltype = source->caltype;
  target->typeinfo1 = source->typeinfo1;
  target->typeinfo2 = source->typeinfo2;
  target->begdate = source->begdate;
  target->enddate = source->enddate;
  target->ndays = source->ndays;
  copy_name(target->name, source->name, testbyte);
  target->maxarr = capacity;
  copy_elements(target, source, source->caltype, 1, source->ndays);
  return 0;
}

}  // namespace

void kevr_cal_keys_adopt(KEVR_CAL* cal) {
  if (cal == nullptr || cal->callist == nullptr) return;
  auto it = owned_entry(cal);
  if (it != owned_keys.end()) it->keys = cal->callist;
  else owned_keys.push_back({cal, cal->callist});
}

bool kevr_cal_keys_owned(const KEVR_CAL* cal) {
  if (cal == nullptr || (cal->caltype & KEVR_CAL_ARR_LIST) || cal->callist == nullptr) return false;
  auto it = owned_entry(cal);
  return it != owned_keys.end() && it->keys == cal->callist;
}

void kevr_cal_keys_release(KEVR_CAL* cal) {
  if (cal == nullptr) return;
  if (kevr_cal_keys_owned(cal)) {
    kevr_free(cal->callist);
    cal->callist = nullptr;
  }
  forget_keys(cal);
}

int kevr_obj_init_cal(KEVR_CAL** pcal, int n, int flags, int mode) {
  static const char* const fn = "kevr_obj_init_cal";
  if (pcal == nullptr) {
    kevr_errprintf(4801, 1005, 101, 0, fn);
    return -1;
  }
  bool fresh = false;
  if (*pcal == nullptr) {
    auto* cal = static_cast<KEVR_CAL*>(std::calloc(1, sizeof(KEVR_CAL)));
    if (cal == nullptr) {
      kevr_errprintf(4801, 70, 102, 0, "calendar structure", fn);
      return -1;
    }
    *pcal = cal;
    fresh = true;
  }
  KEVR_CAL* cal = *pcal;
  if (fresh || mode == 1) {
    forget_keys(cal);  // the memory is taken as it stands, pointers and all
    std::memset(cal, 0, sizeof(KEVR_CAL));
    cal->objtype = KEVR_OBJ_CAL;
    cal->maxarr = n;
  } else if (mode == 2 && cal->caltype != 0 && n != cal->maxarr) {
    kevr_errprintf(4802, 2159, 101, 0, "maxarr", n, cal->maxarr, fn);
    return -1;
  }
  if (n < 0) {
    kevr_errprintf(4802, 2159, 101, 0, "maxarr", n, cal->maxarr, fn);
    return -1;
  }
  static const int locations[] = {4803, 4804, 4805, 4806, 4807};
  static const char* const names[] = {"list", "date", "daterange", "time", "timerange"};
  // Every array holds at least maxarr elements, so a calendar never promises
  // more periods than its arrays have.
  const int count = n > cal->maxarr ? n : cal->maxarr;
  // A list array replaces group keys the calendar owns.
  if ((flags & KEVR_CAL_ARR_LIST) && !(cal->caltype & KEVR_CAL_ARR_LIST)) kevr_cal_keys_release(cal);
  for (int i = 0; i < 5; ++i) {
    const int bit = kArrays[i].bit;
    if (!(flags & bit) || (cal->caltype & bit)) continue;
    void* arr = new_array(count, kArrays[i].elemsize);
    if (arr == nullptr) {
      kevr_errprintf(locations[i], 70, 102, 0, names[i], fn);
      return -1;
    }
    *slot_of(cal, bit) = arr;
    cal->caltype |= bit;
  }
  return 0;
}

int kevr_obj_free_cal(KEVR_CAL** pcal, int keep) {
  static const char* const fn = "kevr_obj_free_cal";
  if (pcal == nullptr || *pcal == nullptr) return 0;
  KEVR_CAL* cal = *pcal;
  if (cal->objtype != KEVR_OBJ_CAL) {
    kevr_errprintf(4808, 1155, 102, 0, fn);
    return -1;
  }
  if (keep != 0 && keep != 1) {
    kevr_errprintf(4809, 1290, 102, 0, fn);
    return -1;
  }
  kevr_cal_keys_release(cal);
  static const int order[] = {KEVR_CAL_ARR_LIST, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG,
                              KEVR_CAL_ARR_TIME, KEVR_CAL_ARR_TMRNG};
  static const int locations[] = {4810, 4811, 4812, 4813, 4814};
  static const char* const names[] = {"callist data space", "caldt data space",
                                      "daterange data space", "time data space",
                                      "timerange data space"};
  for (int i = 0; i < 5; ++i) {
    void** p = slot_of(cal, order[i]);
    if (!(cal->caltype & order[i])) continue;
    if (*p != nullptr && kevr_free(*p) != 0) {
      kevr_errprintf(locations[i], 80, 102, 0, names[i], fn);
      return -1;
    }
    *p = nullptr;
  }
  if (cal->calmap != nullptr) {
    if (kevr_free(cal->calmap) != 0) {
      kevr_errprintf(4816, 80, 102, 0, "calmap data space", fn);
      return -1;
    }
    cal->calmap = nullptr;
  }
  cal->maxarr = 0;
  cal->caltype = 0;
  if (keep == 1) return 0;
  if (kevr_free(cal) != 0) {
    kevr_errprintf(4815, 80, 102, 0, "kevr_cal data space", fn);
    return -1;
  }
  *pcal = nullptr;
  return 0;
}

int kevr_obj_copy_cal(KEVR_CAL* target, const KEVR_CAL* source, int flags, int mode,
                      int begind, int endind) {
  // A missing target is a failure of the caller: nothing could be copied.
  if (target == nullptr || target->objtype != KEVR_OBJ_CAL) {
    kevr_errprintf(4817, 1005, 101, 0, "kevr_cal_copy(target)");
    return -1;
  }
  if (source == nullptr || source->objtype != KEVR_OBJ_CAL) {
    kevr_errprintf(4818, 1005, 101, 0, "kevr_cal_copy(source)");
    return -1;
  }
  if (begind < 0 || begind > endind) {
    kevr_errprintf(4819, 1722, 101, 0, begind, "kevr_obj_copy_cal begind", 0, endind);
    return -1;
  }
  if (endind >= source->maxarr) {
    kevr_errprintf(4820, 1722, 101, 0, endind, "kevr_obj_copy_cal (source)", 0,
                   source->maxarr - 1);
    return -1;
  }
  if (endind >= target->maxarr) {
    kevr_errprintf(4821, 1722, 101, 0, endind, "kevr_obj_copy_cal (target)", 0,
                   target->maxarr - 1);
    return -1;
  }
  if (mode == 1) {
    target->calid = source->calid;
    target->typeinfo1 = source->typeinfo1;
    target->typeinfo2 = source->typeinfo2;
    target->begdate = source->begdate;
    target->enddate = source->enddate;
    target->reserved = source->reserved;
    if (target->ndays < endind) target->ndays = endind;
    if (target != source) copy_name(target->name, source->name, 78);
  } else if (mode == 2 && target->ndays == 0) {
    target->ndays = endind;
  }
  if (endind == 0) return 0;
  struct Step {
    int bit, srcloc, dstloc;
  };
  static const Step steps[] = {{KEVR_CAL_ARR_LIST, 4822, 4823}, {KEVR_CAL_ARR_DATE, 4824, 4825},
                               {KEVR_CAL_ARR_DTRNG, 4826, 4827}, {KEVR_CAL_ARR_TMRNG, 4828, 4829},
                               {KEVR_CAL_ARR_TIME, 4830, 4831}};
  for (const Step& s : steps) {
    if (!(flags & s.bit)) continue;
    if (!(source->caltype & s.bit) || array_of(source, s.bit) == nullptr) {
      kevr_errprintf(s.srcloc, 2159, 101, 0, "caltype", s.bit, source->caltype,
                     "kevr_obj_copy_cal (source)");
      return -1;
    }
    if (!(target->caltype & s.bit) || array_of(target, s.bit) == nullptr) {
      kevr_errprintf(s.dstloc, 2159, 101, 0, "caltype", s.bit, target->caltype,
                     "kevr_obj_copy_cal (target)");
      return -1;
    }
    if (target != source) copy_elements(target, source, s.bit, begind, endind);
  }
  return 0;
}

int kevr_cal_init(KEVR_CAL* cal, int flags, int n) {
  static const char* const fn = "kevr_cal_init";
  if (cal == nullptr) {
    kevr_errprintf(1063, 1005, 101, 0, fn);
    return -1;
  }
  // Owned group keys stay unless a list array is asked for, which replaces them.
  if (flags & KEVR_CAL_ARR_LIST) kevr_cal_keys_release(cal);
  const bool keys = kevr_cal_keys_owned(cal);
  for (const ArrayKind& a : kArrays)
    if (!(cal->caltype & a.bit) && !(a.bit == KEVR_CAL_ARR_LIST && keys)) *slot_of(cal, a.bit) = nullptr;
  // The map is the calendar's own (kevr_cal_link made it): the calendar is
  // unlinked by releasing it, not by dropping the pointer.
  if (cal->calmap != nullptr) kevr_free(cal->calmap);
  cal->calmap = nullptr;
  cal->basecal = nullptr;
  static const int locations[] = {1055, 1057, 1059, 1061, 1285};
  for (int i = 0; i < 5; ++i) {
    const int bit = kArrays[i].bit;
    if (!(flags & bit) || (cal->caltype & bit)) continue;
    void* arr = n < 0 ? nullptr : new_array(int64_t(n) + 1, kArrays[i].elemsize);
    if (arr == nullptr) {
      kevr_errprintf(locations[i], 1004, 102, 0, fn);
      return -1;
    }
    *slot_of(cal, bit) = arr;
  }
  if (!(flags & kAllArrays)) {
    kevr_errprintf(1063, 1011, 101, 0, flags);
    return -1;
  }
  return 0;
}

int kevr_cal_free(KEVR_CAL* cal) {
  if (cal == nullptr) {
    kevr_errprintf(1345, 1005, 101, 0, "kevr_cal_free");
    return -1;
  }
  kevr_cal_keys_release(cal);
  static const int order[] = {KEVR_CAL_ARR_LIST, KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DTRNG,
                              KEVR_CAL_ARR_TIME, KEVR_CAL_ARR_TMRNG};
  for (int bit : order) {
    void** p = slot_of(cal, bit);
    if ((cal->caltype & bit) && *p != nullptr) {
      kevr_free(*p);
      *p = nullptr;
    }
  }
  cal->caltype = 0;
  return 0;
}

int kevr_cal_copy(KEVR_CAL* target, const KEVR_CAL* source) {
  if (kevr_init_first() == -1) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_cal_copy");
    return -1;
  }
  if (target == nullptr && source == nullptr) {
    kevr_errprintf(1350, 1005, 1, 0, "kevr_cal_copy");
    return 0;
  }
  if (target == nullptr) {
    kevr_errprintf(1351, 1005, 101, 0, "kevr_cal_copy");
    return -1;
  }
  if (source == nullptr) {
    kevr_errprintf(1352, 1005, 101, 0, "kevr_cal_copy");
    return -1;
  }
  // The capacity of the calendar's type in the configuration.
  int capacity = 0;
  const KEVR_CALIDS* ids = conf_init.calids;
  const KEVR_CALTYPE* types = conf_init.caltypes;
  for (int i = 0; ids != nullptr && i < conf_init.numcalids; ++i) {
    if (ids[i].id != source->calid) continue;
    for (int j = 0; types != nullptr && j < conf_init.numcaltypes; ++j) {
      if (types[j].caltype == ids[i].type) {
        capacity = types[j].maxarr;
        break;
      }
    }
    break;
  }
  if (source->maxarr > capacity) capacity = source->maxarr;
  return copy_whole(target, source, capacity, 79);
}

int kevr_cal_copy2(KEVR_CAL* target, const KEVR_CAL* source) {
  if (target == nullptr && source == nullptr) {
    kevr_errprintf(1350, 1005, 1, 0, "kevr_cal_copy");
    return 0;
  }
  if (target == nullptr) {
    kevr_errprintf(1351, 1005, 101, 0, "kevr_cal_copy");
    return -1;
  }
  if (source == nullptr) {
    kevr_errprintf(1352, 1005, 101, 0, "kevr_cal_copy");
    return -1;
  }
  return copy_whole(target, source, source->maxarr, 78);
}
