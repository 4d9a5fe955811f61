// The calendar store of a root: calendar slots in the root's calendar table and
// one calendar file "%skevr_cal_%d.bin" per slot, read array by array on demand.
//
// Calendar file: a 100-byte header (maxarr, caltype, ndays, name[80],
// typeinfo1, typeinfo2) followed by one block per stored array in the order
// list, date, date range, time, time range, each holding periods 1..ndays.
// Numbers are big-endian (little-endian in a root opened in mode 8).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../kevr_common.h"
#include "../kevr_root_table.h"
#include "../storage/kevr_endian.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_cal.h"
#include "kevr_cal_internal.h"

KEVR_CAL* calptr = nullptr;

void kevr_cal_reset_for_tests(void) { calptr = nullptr; }

namespace {

struct Block {
  int bit;
  int elemsize;
  int typecode;
};
// The file's blocks in file order.
constexpr Block kBlocks[] = {
    {KEVR_CAL_ARR_LIST, 4, KEVR_CAL_INT_TYPE},
    {KEVR_CAL_ARR_DATE, 4, KEVR_CAL_INT_TYPE},
    {KEVR_CAL_ARR_DTRNG, 8, KEVR_CAL_DTRNG_TYPE},
    {KEVR_CAL_ARR_TIME, 8, KEVR_CAL_TIME_TYPE},
    {KEVR_CAL_ARR_TMRNG, 16, KEVR_CAL_TMRNG_TYPE},
};

void* array_of(KEVR_CAL* cal, int bit) {
  switch (bit) {
    case KEVR_CAL_ARR_LIST: return cal->callist;
    case KEVR_CAL_ARR_DATE: return cal->caldt;
    case KEVR_CAL_ARR_DTRNG: return cal->daterange;
    case KEVR_CAL_ARR_TIME: return cal->time;
    default: return cal->timerange;
  }
}

void set_array(KEVR_CAL* cal, int bit, void* p) {
  switch (bit) {
    case KEVR_CAL_ARR_LIST: cal->callist = static_cast<int*>(p); break;
    case KEVR_CAL_ARR_DATE: cal->caldt = static_cast<int*>(p); break;
    case KEVR_CAL_ARR_DTRNG: cal->daterange = static_cast<int(*)[2]>(p); break;
    case KEVR_CAL_ARR_TIME: cal->time = static_cast<int(*)[2]>(p); break;
    default: cal->timerange = static_cast<int(*)[4]>(p); break;
  }
}

// The open root behind a store routine's root number: numbers outside 0..49
// are reported with message 1107, numbers naming no open root by the storage
// layer's root check.
KEVR_CONFIG_ROOT* root_of(int kevrnum, int loc, const char* fn) {
  if (kevrnum < 0 || kevrnum >= KEVR_CAL_MAXROOTNUM) {
    kevr_errprintf(loc, 1107, 101, 0, kevrnum);
    return nullptr;
  }
  return kevr_root_get(kevrnum, loc, 95, fn, KEVR_CAL_MAXROOTNUM);
}

KEVR_CONFIG_CAL** slots_of(KEVR_CONFIG_ROOT* root) {
  return static_cast<KEVR_CONFIG_CAL**>(root->caldesc.tab);
}

int count_of(KEVR_CONFIG_ROOT* root) {
  if (root->caldesc.tab == nullptr || root->caldesc.tabcount < 0) return 0;
  return root->caldesc.tabcount;
}

// Slots the table may hold: its capacity, and never more than the table the
// root open allocated from the configuration.
int capacity_of(KEVR_CONFIG_ROOT* root) {
  int cap = root->caldesc.tabmax;
  if (conf_init.maxcals > 0 && conf_init.maxcals < cap) cap = conf_init.maxcals;
  return cap;
}

// Position of the first (or last) slot holding calid, -1 when none.
int find_slot(KEVR_CONFIG_ROOT* root, int calid, bool last) {
  KEVR_CONFIG_CAL** s = slots_of(root);
  const int n = count_of(root);
  int found = -1;
  for (int i = 0; i < n; ++i) {
    if (s[i] != nullptr && s[i]->calid == calid) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

bool mode_reads(int mode) { return mode == KEVR_ROOT_R || mode == KEVR_ROOT_WX || mode == KEVR_ROOT_RW; }
bool mode_writes(int mode) { return mode == KEVR_ROOT_W || mode == KEVR_ROOT_WX || mode == KEVR_ROOT_RW; }

// The calendar file's path of slot `pos`; false when it does not fit.
bool file_path(const KEVR_CONFIG_ROOT* root, int pos, char* out, size_t size) {
  const int n = std::snprintf(out, size, "%skevr_cal_%d.bin", root->rootdir, pos);
  return n > 0 && size_t(n) < size;
}

}  // namespace

int kevr_cal_create(int kevrnum, int calid) {
  static const char* const fn = "kevr_cal_create";
  KEVR_CONFIG_ROOT* root = root_of(kevrnum, 1280, fn);
  if (root == nullptr) return -1;
  calarr = slots_of(root);
  if (!mode_reads(root->mode)) {
    kevr_errprintf(1025, 1014, 101, 0, root->mode);
    return -1;
  }
  KEVR_CONFIG_CAL** s = slots_of(root);
  const int n = count_of(root);
  int reuse = -1;
  for (int i = 0; i < n; ++i) {
    if (s[i] == nullptr) continue;
    if (s[i]->calid == calid) return i;
    if (s[i]->status == KEVR_STATUS_DELETED) reuse = i;
  }
  if (reuse < 0 && (s == nullptr || n + 1 > capacity_of(root))) {
    kevr_errprintf(1021, 1010, 101, 0, n);
    return -1;
  }
  // The calendar type: the last row of the id, then the last row of its type.
  // Looked up before a slot is taken, so a failure leaves the table as it was.
  const KEVR_CALIDS* idrow = nullptr;
  for (int i = 0; conf_init.calids != nullptr && i < conf_init.numcalids; ++i)
    if (conf_init.calids[i].id == calid) idrow = &conf_init.calids[i];
  const KEVR_CALTYPE* typerow = nullptr;
  for (int i = 0; idrow != nullptr && conf_init.caltypes != nullptr && i < conf_init.numcaltypes; ++i)
    if (conf_init.caltypes[i].caltype == idrow->type) typerow = &conf_init.caltypes[i];
  if (typerow == nullptr) {
    kevr_errprintf(1283, 1121, 101, 0, calid);
    return -1;
  }
  int pos = reuse;
  if (pos < 0) {
    auto* slot = static_cast<KEVR_CONFIG_CAL*>(std::calloc(1, sizeof(KEVR_CONFIG_CAL)));
    if (slot == nullptr) {
      kevr_errprintf(1282, 1004, 102, 0, fn);
      return -1;
    }
    pos = n;
    s[pos] = slot;
    root->caldesc.tabcount = n + 1;
  }
  KEVR_CONFIG_CAL* slot = s[pos];
  KEVR_CAL* cal = &slot->calobj;
  // A reused slot may still hold arrays or group keys of its former calendar.
  if (cal->caltype != 0 || kevr_cal_keys_owned(cal)) kevr_cal_free(cal);
  slot->state = 1;
  slot->calid = calid;
  slot->typeid_ = idrow->type;
  slot->spare = 0.0;
  slot->stored = 0;
  slot->loadcnt = 0;
  slot->status = 2;
  std::memset(cal, 0, sizeof(KEVR_CAL));
  std::memcpy(cal->name, typerow->name, sizeof cal->name);
  cal->name[sizeof cal->name - 1] = '\0';
  cal->typeinfo1 = typerow->typeinfo1;
  cal->typeinfo2 = typerow->typeinfo2;
  cal->objtype = KEVR_OBJ_CAL;
  cal->calid = calid;
  calptr = cal;
  if (kevr_cal_save(kevrnum, calid, nullptr) != 0) {
    kevr_errprintf(1344, 50, 103, 0, fn);
    return -1;
  }
  return pos;
}

KEVR_CAL* kevr_cal_load(int kevrnum, int calid, int flags) {
  static const char* const fn = "kevr_cal_load";
  KEVR_CONFIG_ROOT* root = root_of(kevrnum, 1287, fn);
  if (root == nullptr) return nullptr;
  calarr = slots_of(root);
  const int pos = find_slot(root, calid, false);
  if (pos < 0) {
    kevr_errprintf(1288, 1121, 101, 0, calid);
    return nullptr;
  }
  if (!mode_reads(root->mode)) {
    kevr_errprintf(1027, 1014, 101, 0, root->mode);
    return nullptr;
  }
  KEVR_CONFIG_CAL* slot = slots_of(root)[pos];
  KEVR_CAL* cal = &slot->calobj;
  calptr = cal;
  if ((flags & cal->caltype) == flags) return cal;

  char path[512];
  const int fd = file_path(root, pos, path, sizeof path) ? kevr_file_open(path, O_RDONLY) : -1;
  if (fd < 0) {
    kevr_errprintf(1026, 50, 103, 0, fn);
    return nullptr;
  }
  // Arrays this load provides; those not filled when a step fails are
  // released again, so no unfilled array is left behind.
  int provided = 0;
  auto fail = [&](int loc) -> KEVR_CAL* {
    for (const Block& b : kBlocks) {
      if ((provided & b.bit) && !(cal->caltype & b.bit)) {
        kevr_free(array_of(cal, b.bit));
        set_array(cal, b.bit, nullptr);
      }
    }
    if (loc != 0) kevr_errprintf(loc, 50, 103, 0, fn);
    ::close(fd);
    return nullptr;
  };

  if (cal->ndays < 0) {
    kevr_errprintf(1028, 2159, 101, 0, "ndays", cal->ndays, 0, fn);
    return fail(0);
  }
  if (cal->maxarr <= cal->ndays) cal->maxarr = cal->ndays + 1;
  for (const Block& b : kBlocks)
    if ((flags & b.bit) && !(cal->caltype & b.bit)) provided |= b.bit;
  if (kevr_cal_init(cal, flags, cal->maxarr - 1) != 0) return fail(1028);

  unsigned char hdr[KEVR_CAL_FILE_HEADER];
  if (kevr_file_lseek(fd, 0, SEEK_SET) < 0) return fail(1029);
  if (kevr_file_read(fd, hdr, KEVR_CAL_FILE_HEADER) != KEVR_CAL_FILE_HEADER) return fail(1030);
  const int h = kevr_be::load_i32(hdr + 8);
  // The blocks are placed by the header's period count and filled with the
  // configured one: both must agree, or a search would read past the arrays.
  if (h != cal->ndays) {
    kevr_errprintf(1030, 2159, 101, 0, "ndays", h, cal->ndays, fn);
    return fail(0);
  }

  struct Loc {
    int seek, read;
  };
  static const Loc locs[] = {{1032, 1033}, {1035, 1036}, {1038, 1039}, {1041, 1042}, {1044, 104}};
  int64_t offset = KEVR_CAL_FILE_HEADER;
  for (int i = 0; i < 5; ++i) {
    const Block& b = kBlocks[i];
    if (!(slot->stored & b.bit)) continue;
    const int64_t bytes = int64_t(h) * b.elemsize;
    if ((flags & b.bit) && !(cal->caltype & b.bit)) {
      if (offset > INT32_MAX || bytes > INT32_MAX) return fail(locs[i].seek);
      if (kevr_file_lseek(fd, int(offset), SEEK_SET) < 0) return fail(locs[i].seek);
      auto* arr = static_cast<unsigned char*>(array_of(cal, b.bit));
      std::memset(arr, 0, size_t(b.elemsize));
      if (kevr_file_read(fd, arr + b.elemsize, int(bytes)) != int(bytes)) return fail(locs[i].read);
      kevr_be::from_file(arr + b.elemsize, 4, size_t(bytes) / 4);
      // Period-end dates out of order or no dates at all would be searched
      // as they are and give wrong periods without a word.
      if (b.bit == KEVR_CAL_ARR_DATE) {
        const char* why = nullptr;
        const int bad = kevr_cal_dates_check(cal->caldt, h, &why);
        if (bad > 0) {
          kevr_errprintf(1036, 1177, 101, 0, calid, path, bad, cal->caldt[bad], why, fn);
          return fail(0);
        }
      }
      const int64_t rest = int64_t(cal->maxarr - 1 - h) * b.elemsize;
      if (rest > 0) std::memset(arr + (int64_t(h) + 1) * b.elemsize, 0, size_t(rest));
      cal->caltype |= b.bit;
    }
    offset += bytes;
  }
  // Arrays asked for that the file does not hold stay absent.
  for (const Block& b : kBlocks) {
    if ((provided & b.bit) && !(cal->caltype & b.bit)) {
      kevr_free(array_of(cal, b.bit));
      set_array(cal, b.bit, nullptr);
    }
  }
  slot->status = 1;
  slot->loadcnt++;
  cal->ndays = h;
  if (kevr_file_close(fd) != 0) {
    kevr_errprintf(1045, 50, 103, 0, fn);
    return nullptr;
  }
  return cal;
}

int kevr_cal_save(int kevrnum, int calid, KEVR_CAL* cal) {
  static const char* const fn = "kevr_cal_save";
  KEVR_CONFIG_ROOT* root = root_of(kevrnum, 1289, fn);
  if (root == nullptr) return -1;
  calarr = slots_of(root);
  const int pos = find_slot(root, calid, false);
  if (pos < 0) {
    kevr_errprintf(1290, 1121, 101, 0, calid);
    return -1;
  }
  KEVR_CONFIG_CAL* slot = slots_of(root)[pos];
  KEVR_CAL* own = &slot->calobj;
  calptr = own;
  // The mode is checked before anything changes, so a refused save leaves the
  // store naming exactly the blocks of the file.
  if (!mode_writes(root->mode)) {
    kevr_errprintf(1047, 1014, 101, 0, root->mode);
    return -1;
  }
  if (cal != nullptr) {
    if (cal->calid != calid) {
      kevr_errprintf(1347, 1121, 101, 0, calid);
      return -1;
    }
    if (cal != own && kevr_cal_copy(own, cal) != 0) {
      kevr_errprintf(1346, 50, 103, 0, fn);
      return -1;
    }
    slot->stored = cal->caltype;
  }
  if (own->caltype != 0 && (own->ndays < 0 || own->ndays >= own->maxarr)) {
    kevr_errprintf(1046, 2159, 101, 0, "ndays", own->ndays, own->maxarr - 1, fn);
    return -1;
  }
  char path[512];
  const int fd = file_path(root, pos, path, sizeof path)
                     ? kevr_file_open(path, O_WRONLY | O_CREAT | O_TRUNC)
                     : -1;
  if (fd < 0) {
    kevr_errprintf(1046, 50, 103, 0, fn);
    return -1;
  }
  // The header in host order; the writer turns it into file order by type 21.
  unsigned char hdr[KEVR_CAL_FILE_HEADER] = {};
  const int head[3] = {own->maxarr, own->caltype, own->ndays};
  std::memcpy(hdr, head, sizeof head);
  std::memcpy(hdr + 12, own->name, sizeof own->name);
  const int tail[2] = {own->typeinfo1, own->typeinfo2};
  std::memcpy(hdr + 92, tail, sizeof tail);
  const int w = kevr_file_write_pre(fd, hdr, KEVR_CAL_FILE_HEADER, KEVR_CAL_HDR_TYPE,
                                    KEVR_CAL_FILE_HEADER, root->mode);
  if (w < 0) {
    kevr_errprintf(1348, 50, 103, 0, fn);
    ::close(fd);
    return -1;
  }
  if (w != KEVR_CAL_FILE_HEADER) {
    kevr_errprintf(1349, 700, 101, 0, "kevr_file_write for calendar header info", fn);
    ::close(fd);
    return -1;
  }
  slot->stored = 0;
  static const int locs[] = {1049, 1050, 1051, 1052, 1053};
  for (int i = 0; i < 5; ++i) {
    const Block& b = kBlocks[i];
    if (!(own->caltype & b.bit)) continue;
    const int64_t bytes = int64_t(own->ndays) * b.elemsize;
    const auto* arr = static_cast<const unsigned char*>(array_of(own, b.bit));
    if (arr == nullptr || bytes > INT32_MAX ||
        kevr_file_write_pre(fd, arr + b.elemsize, int(bytes), b.typecode, b.elemsize,
                            root->mode) != int(bytes)) {
      kevr_errprintf(locs[i], 50, 103, 0, fn);
      ::close(fd);
      return -1;
    }
    if (b.bit == KEVR_CAL_ARR_LIST) slot->stored = KEVR_CAL_ARR_LIST;
  }
  slot->stored = own->caltype;
  if (kevr_file_close(fd) != 0) {
    kevr_errprintf(1045, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_cal_delete(int kevrnum, int calid) {
  static const char* const fn = "kevr_cal_delete";
  KEVR_CONFIG_ROOT* root = root_of(kevrnum, 1284, fn);
  if (root == nullptr) return -1;
  calarr = slots_of(root);
  const int pos = find_slot(root, calid, true);
  if (pos < 0) {
    kevr_errprintf(1023, 1121, 101, 0, calid);
    return -1;
  }
  KEVR_CAL* cal = &slots_of(root)[pos]->calobj;
  calptr = cal;
  if (cal->caltype == 0) return 0;
  if (kevr_cal_free(cal) != 0) {
    kevr_errprintf(1024, 50, 103, 0, fn);
    return -1;
  }
  cal->caltype = 0;
  cal->calid = 0;
  cal->ndays = 0;
  cal->begdate = 0;
  cal->enddate = 0;
  return 0;
}

int kevr_cal_read(int kevrnum, int setid, int* key, int keyflag, KEVR_CONFIG_CAL** out,
                  int flags) {
  static const char* const fn = "kevr_cal_read";
  (void)setid;
  flags |= KEVR_CAL_ARR_DATE;
  KEVR_CONFIG_ROOT* root = root_of(kevrnum, 3163, fn);
  if (root == nullptr) return -1;
  if (key == nullptr || out == nullptr) {
    kevr_errprintf(3163, 2061, 101, 0, "key", 0, fn);
    return -1;
  }
  calarr = slots_of(root);
  KEVR_CONFIG_CAL** s = slots_of(root);
  const int n = count_of(root);
  int chosen = -1, loc;
  const bool exact = keyflag == 0 || keyflag == KEVR_KEY_SAME;
  if (exact) {
    loc = 3158;
    chosen = find_slot(root, *key, false);
    if (chosen < 0) return KEVR_NOT_FOUND;
  } else {
    bool smallest;
    switch (keyflag) {
      case KEVR_KEY_FIRST: smallest = true; loc = 3159; break;
      case KEVR_KEY_LAST: smallest = false; loc = 3160; break;
      case KEVR_KEY_NEXT: smallest = true; loc = 3161; break;
      case KEVR_KEY_PREV: smallest = false; loc = 3162; break;
      default:
        kevr_errprintf(3163, 2061, 101, 0, "keyflag", keyflag, fn);
        return -1;
    }
    const int start = smallest ? 99999999 : -99999999;
    int best = start;
    for (int i = 0; i < n; ++i) {
      if (s[i] == nullptr) continue;
      const int id = s[i]->calid;
      if (keyflag == KEVR_KEY_NEXT && id <= *key) continue;
      if (keyflag == KEVR_KEY_PREV && id >= *key) continue;
      if (smallest ? id < best : id > best) {
        best = id;
        chosen = i;
      }
    }
    if (best == start) return KEVR_NO_MORE;
  }
  const int calid = s[chosen]->calid;
  if (kevr_cal_load(kevrnum, calid, flags) == nullptr) {
    kevr_errprintf(loc, 50, 103, 0, fn);
    return -1;
  }
  *out = s[chosen];
  if (!exact) *key = calid;
  return 0;
}

int kevr_cal_copyall(int tokevrnum, int fromkevrnum) {
  static const char* const fn = "kevr_cal_copyall";
  for (int num : {tokevrnum, fromkevrnum}) {
    if (num < 0 || num >= KEVR_CAL_MAXROOTNUM) {
      kevr_errprintf(999, 1107, 101, 0, num);
      return -1;
    }
  }
  if (tokevrnum == fromkevrnum) return 0;
  KEVR_CONFIG_ROOT* from = root_of(fromkevrnum, 999, fn);
  KEVR_CONFIG_ROOT* to = from == nullptr ? nullptr : root_of(tokevrnum, 999, fn);
  if (to == nullptr) return -1;
  const int n = count_of(from);
  for (int i = 0; i < n; ++i) {
    KEVR_CONFIG_CAL* src = slots_of(from)[i];
    if (src == nullptr || (src->status != 1 && src->status != 2)) continue;
    KEVR_CAL* scal = &src->calobj;
    if (scal->caltype != src->stored &&
        kevr_cal_load(fromkevrnum, src->calid, src->stored ^ scal->caltype) == nullptr) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
    int pos = find_slot(to, src->calid, false);
    if (pos < 0 && (pos = kevr_cal_create(tokevrnum, src->calid)) < 0) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
    if (src->status == 1 && scal->caltype != 0) {
      KEVR_CAL* tcal = &slots_of(to)[pos]->calobj;
      if (kevr_cal_copy(tcal, scal) != 0 || kevr_cal_save(tokevrnum, src->calid, tcal) != 0) {
        kevr_errprintf(999, 50, 103, 0, fn);
        return -1;
      }
    }
  }
  return 0;
}
