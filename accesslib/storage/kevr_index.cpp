// The key index of a root: the sorted list of primary keys held in memory while
// the root is open, read from and written back whole to kevr_indfl.bin. Each
// entry carries the address of the key's address record and a 64-bit presence
// mask (bits 0..55 modules, 56..63 set membership).
#include <cassert>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kevr_files.h"
#include "kevr_storage.h"
#include "../kevr_root_table.h"
#include "kevr_report.h"

namespace {

constexpr uint32_t kModuleBits1 = 0x00FFFFFFu;  // modules 32..55 in modbits1

KEVR_KEY* keys_of(KEVR_CONFIG_ROOT* r) { return static_cast<KEVR_KEY*>(r->keydesc.tab); }

// One mask covers modules and sets because set s uses selector 56 + s: selector 40 is bit 8 of
// modbits1, and set 0 (selector 56) is bit 24, just above the 24 bits of kModuleBits1.
// KEVR_ANY_MODULE matches every entry and must be tested first, since as a negative number it
// would make an invalid shift.
bool has_bit(const KEVR_KEY& e, int sel) {
  if (sel == KEVR_ANY_MODULE) return true;
  return sel < 32 ? (e.modbits0 >> sel) & 1u : (e.modbits1 >> (sel - 32)) & 1u;
}
void set_bit(KEVR_KEY& e, int sel) {
  if (sel < 32) e.modbits0 |= 1u << sel; else e.modbits1 |= 1u << (sel - 32);
}
void clear_bit(KEVR_KEY& e, int sel) {
  if (sel < 32) e.modbits0 &= ~(1u << sel); else e.modbits1 &= ~(1u << (sel - 32));
}

// This range test needs KEVR_KEY_NEXT to stay the lowest and KEVR_KEY_FIRST the highest of the
// position codes.
bool is_positional(int key) { return key >= KEVR_KEY_NEXT && key <= KEVR_KEY_FIRST; }
bool is_refused_key(int key) { return key >= -94 && key <= -1; }

bool is_set_selector(int sel) { return sel >= KEVR_SET_SELECTOR; }

// Selector against the root's modules and sets: 0 ok, 1 bad set, 2 bad module.
int check_selector(const KEVR_CONFIG_ROOT* r, int sel, bool any_ok) {
  // Insert and delete pass any_ok false because they change one bit of the mask, and
  // KEVR_ANY_MODULE names no bit.
  if (sel == KEVR_ANY_MODULE) return any_ok ? 0 : 2;
  if (is_set_selector(sel)) {
    const int s = sel - KEVR_SET_SELECTOR;
    // Selector 58 gives s = 2, so the root needs at least three sets for it to be accepted.
    return s < KEVR_MAX_SETS && s < r->setdesc.tabcount ? 0 : 1;
  }
  return sel >= 0 && sel < KEVR_MAX_MODULES && sel < r->moddesc.tabcount ? 0 : 2;
}

// The find proper, after the checks.
int find(KEVR_CONFIG_ROOT* r, int sel, int key, int* addr) {
  // Returns the key found, or one of the negative status codes. Insert, delete and update depend
  // on two side effects: where the cursor is left, and *addr being filled even for KEVR_NO_DATA,
  // when the key exists but not under this selector.
  const int count = r->keydesc.tabcount;
  KEVR_KEY* k = keys_of(r);
  if (count <= 0 || k == nullptr) {
    *addr = -1;
    return is_positional(key) ? KEVR_NO_MORE : KEVR_NOT_FOUND;
  }
  // Each set walks with a cursor of its own. It is copied into the root cursor before the search
  // and written back by move(), so walks of several sets can alternate without disturbing each
  // other. A module selector uses the root cursor directly.
  int* setcur = is_set_selector(sel) ? &r->setkey[sel - KEVR_SET_SELECTOR] : nullptr;
  if (setcur) r->curkey = *setcur;
  auto move = [&](int p) {
    r->curkey = p;
    if (setcur) *setcur = p;
  };
  const int p = r->curkey;

  // The cursor already stands on the wanted key, so no search is needed. The bounds test comes
  // first because p is -1 after a load and can lie past the end after deletions.
  if (!is_positional(key) && p >= 0 && p < count && k[p].key == key) {
    *addr = k[p].addr;
    return has_bit(k[p], sel) ? key : KEVR_NO_DATA;
  }
  switch (key) {
    case KEVR_KEY_SAME:
      // The cursor must name an entry: not after a load, not past the end.
      if (p < 0 || p >= count) {
        *addr = -1;
        return KEVR_NO_MORE;
      }
      if (!has_bit(k[p], sel)) {
        *addr = -1;
        return KEVR_NO_DATA;
      }
      *addr = k[p].addr;
      return k[p].key;
    case KEVR_KEY_FIRST:
      for (int i = 0; i < count; ++i)
        if (has_bit(k[i], sel)) { move(i); *addr = k[i].addr; return k[i].key; }
      *addr = -1;
      return KEVR_NO_MORE;
    case KEVR_KEY_LAST:
      for (int i = count - 1; i >= 0; --i)
        if (has_bit(k[i], sel)) { move(i); *addr = k[i].addr; return k[i].key; }
      *addr = -1;
      return KEVR_NO_MORE;
    case KEVR_KEY_NEXT:
      // After a load p is -1, so the walk starts at entry 0 and NEXT acts like FIRST. When no
      // later entry matches, the cursor stays where it was.
      if (p >= count - 1) return KEVR_NO_MORE;
      for (int i = p + 1; i < count; ++i)
        if (has_bit(k[i], sel)) { move(i); *addr = k[i].addr; return k[i].key; }
      *addr = -1;
      return KEVR_NO_MORE;
    case KEVR_KEY_PREV: {
      // With the cursor at 5 and only 3 entries left, the loop below starts at index 2. A cursor
      // of 0 or -1 has nothing before it.
      if (p - 1 < 0) return KEVR_NO_MORE;
      // A cursor left beyond the end by deletions starts at the last entry.
      for (int i = p - 1 < count ? p - 1 : count - 1; i >= 0; --i)
        if (has_bit(k[i], sel)) { move(i); *addr = k[i].addr; return k[i].key; }
      *addr = -1;
      return KEVR_NO_MORE;
    }
    default:
      break;
  }
  // The binary search is valid only while keys are strictly ascending. Load checks that order, and
  // insert keeps it by placing new entries at the index found here.
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (k[mid].key < key) {
      lo = mid + 1;
    } else if (k[mid].key > key) {
      hi = mid - 1;
    } else {
      // The cursor moves even when the selector's bit is missing, because insert then sets the bit
      // on the entry at the cursor.
      move(mid);
      *addr = k[mid].addr;
      return has_bit(k[mid], sel) ? key : KEVR_NO_DATA;
    }
  }
  // When the search fails, lo is the number of smaller keys, which is the index where the key
  // belongs. For 25 in 10, 20, 30: mid 1 gives lo = 2, mid 2 gives hi = 1, and lo stays 2. For 40
  // it ends at 3, one past the last entry.
  move(lo);
  *addr = -1;
  return KEVR_NOT_FOUND;
}

// Opens rootdir + "kevr_indfl.bin" and fills path.
int open_index_file(const KEVR_CONFIG_ROOT* r, char* path, size_t pathsize, int flags) {
  const int n = std::snprintf(path, pathsize, "%skevr_indfl.bin", r->rootdir);
  // snprintf returns the length the full text would need, so a result of pathsize or more means
  // the path was cut short and could name another file.
  if (n < 0 || static_cast<size_t>(n) >= pathsize) return -1;
  return kevr_file_open(path, flags);
}

}  // namespace

// Here i is a position in the sorted list, not a key. Modules 56 to 63 test the set bits.
// KEVR_ANY_MODULE answers 1 before the root or i is looked at.
int kevr_index_mod(int kevrnum, int module, int i) {
  if (module == KEVR_ANY_MODULE) return 1;
  if (kevr_root_get(kevrnum, 9999, 95, "kevr_index_mod") == nullptr) return 0;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (module < 0 || module >= 64 || i < 0 || i >= r->keydesc.tabcount || keys_of(r) == nullptr)
    return 0;
  return has_bit(keys_of(r)[i], module) ? 1 : 0;
}

// Result -1 means a reported error. It cannot be mistaken for a key, since -94 to -1 are refused
// both here and by insert. The lookup moves the root cursor, which kevr_index_update and
// kevr_index_curr use afterwards.
int kevr_index_find(int kevrnum, int module, int key, int* addr) {
  if (kevr_root_get(kevrnum, 1298, 95, "kevr_index_find") == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  switch (check_selector(r, module, true)) {
    case 1: kevr_errprintf(1299, 150, 101, 0, "kevr_index_find"); return -1;
    case 2: kevr_errprintf(1300, 150, 101, 0, "kevr_index_find"); return -1;
    default: break;
  }
  if (is_refused_key(key)) {
    kevr_errprintf(1301, 1114, 101, 0, key, "kevr_index_find");
    return -1;
  }
  int scratch;
  // The caller may pass a null addr; find() writes through the pointer without testing it.
  return find(r, module, key, addr != nullptr ? addr : &scratch);
}

// Either adds the selector's bit to an entry that already holds the key, or makes a new entry at
// its sorted place. The list does not grow here: room for new keys is fixed by the capacity chosen
// in kevr_index_load.
int kevr_index_insert(int kevrnum, int module, int key, int addr) {
  if (kevr_root_get(kevrnum, 1302, 95, "kevr_index_insert") == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  switch (check_selector(r, module, false)) {
    case 1: kevr_errprintf(1303, 150, 101, 0, "kevr_index_insert"); return -1;
    case 2: kevr_errprintf(1304, 150, 101, 0, "kevr_index_insert"); return -1;
    default: break;
  }
  if (is_refused_key(key)) {
    kevr_errprintf(1305, 630, 101, 0, key, "kevr_index_insert");
    return -1;
  }
  int found = -1;
  const int rc = find(r, module, key, &found);
  KEVR_KEY* k = keys_of(r);
  // find() accepts position codes, so they are turned away here; by then the cursor may already
  // have moved.
  if (rc != -1 && is_positional(key)) {
    kevr_errprintf(1309, 1113, 101, 0, key, "kevr_index_insert");
    return -1;
  }
  // The key exists under other selectors. An entry has a single address shared by all of them, so
  // the caller must pass that same one: for a key stored with address 500, 500 sets the bit and
  // 600 is refused.
  if (rc == KEVR_NO_DATA) {
    if (addr != found) {
      kevr_errprintf(1308, 1112, 101, 0, key, kevrnum, "kevr_index_insert");
      return -1;
    }
    set_bit(k[r->curkey], module);
    return 0;
  }
  if (rc == KEVR_NOT_FOUND) {
    const int count = r->keydesc.tabcount;
    if (k == nullptr || count >= r->keydesc.tabmax) {
      kevr_errprintf(4, 352, 101, 0, "kevr_index_insert");
      return -1;
    }
    // On an empty list find() returns before moving the cursor, so curkey may still be -1 or an
    // old position and cannot be used as the index.
    const int at = count == 0 ? 0 : r->curkey;
    // The search leaves the cursor where the key belongs, inside the list.
    assert(at >= 0 && at <= count && count < r->keydesc.tabmax);
    if (count == 0) {
      r->curkey = 0;
      if (is_set_selector(module)) r->setkey[module - KEVR_SET_SELECTOR] = 0;
    }
    // The ranges overlap, hence memmove. With count 3 and at 1, entries 1 and 2 move to 2 and 3;
    // the tabmax test above guarantees the extra slot.
    std::memmove(k + at + 1, k + at, sizeof(KEVR_KEY) * static_cast<size_t>(count - at));
    k[at] = KEVR_KEY{key, addr, 0u, 0u};
    set_bit(k[at], module);
    r->keydesc.tabcount = count + 1;
    return 0;
  }
  if (rc == -1) {
    kevr_errprintf(1306, 620, 103, 0, key, kevrnum, "kevr_index_insert");
  } else if (rc == key) {
    kevr_errprintf(1307, 355, 101, 0, "kevr_index_insert");
  } else {
    kevr_errprintf(1309, 1113, 101, 0, key, "kevr_index_insert");
  }
  return -1;
}

// Clears the selector's bit and drops the entry once no module bit is left. A key held by modules
// 3 and 40 survives the delete for 3 and goes with the delete for 40, even if a set bit is still
// on.
int kevr_index_delete(int kevrnum, int module, int key) {
  if (kevr_root_get(kevrnum, 1310, 95, "kevr_index_delete") == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  switch (check_selector(r, module, false)) {
    case 1: kevr_errprintf(1311, 150, 101, 0, "kevr_index_delete"); return -1;
    case 2: kevr_errprintf(1312, 150, 101, 0, "kevr_index_delete"); return -1;
    default: break;
  }
  if (is_refused_key(key)) {
    kevr_errprintf(1313, 1114, 101, 0, key, "kevr_index_delete");
    return -1;
  }
  if (r->keydesc.tabcount <= 0 || keys_of(r) == nullptr) {
    kevr_errprintf(1314, 1115, 101, 0, "kevr_index_delete");
    return -1;
  }
  int found = -1;
  const int rc = find(r, module, key, &found);
  if (rc == -1) {
    kevr_errprintf(1315, 620, 103, 0, key, kevrnum, "kevr_index_delete");
    return -1;
  }
  if (rc == KEVR_NO_DATA) {
    kevr_errprintf(1316, 1112, 101, 0, key, kevrnum, "kevr_index_delete");
    return -1;
  }
  if (rc == KEVR_NOT_FOUND) {
    kevr_errprintf(1317, 359, 101, 0, key, "kevr_index_delete");
    return -1;
  }
  // For a position code find() returns the key it landed on rather than the code, so deleting by
  // position ends here.
  if (rc != key || is_positional(key)) {
    kevr_errprintf(1318, 1116, 101, 0, "kevr_index_delete");
    return -1;
  }
  KEVR_KEY* k = keys_of(r);
  // Both ways find() can return the key itself leave the cursor on its entry.
  const int at = r->curkey;
  clear_bit(k[at], module);
  if (k[at].modbits0 == 0 && (k[at].modbits1 & kModuleBits1) == 0) {
    // No module holds the key any more; set bits alone do not keep it.
    const int count = r->keydesc.tabcount;
    // Closes the gap; for the last entry the size is 0. The cursor keeps its number, so it now
    // names the following entry, or lies one past the end if the last was removed.
    std::memmove(k + at, k + at + 1, sizeof(KEVR_KEY) * static_cast<size_t>(count - at - 1));
    r->keydesc.tabcount = count - 1;
  }
  return 0;
}

// The new list replaces the old one only after the file was read, checked and closed, so a failed
// load keeps the old list, though the cursors are already reset. A maxkeys of 0 takes the
// configured default, and a negative one leaves no spare room.
int kevr_index_load(int kevrnum, int maxkeys) {
  if (kevr_root_get(kevrnum, 1319, 95, "kevr_index_load") == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  r->curkey = -1;
  for (int& c : r->setkey) c = -1;

  char path[512];
  const int fd = open_index_file(r, path, sizeof path, O_RDONLY);
  if (fd < 0) {
    kevr_errprintf(1005, 410, 102, 0, path, "index_load");
    return -1;
  }
  auto fail = [fd](void* list) {
    std::free(list);
    kevr_file_close(fd);
    return -1;
  };
  unsigned char head[4];
  const int got = kevr_file_read(fd, head, 4);
  if (got < 0) {
    kevr_errprintf(1007, 420, 102, 0, "index_load");
    return fail(nullptr);
  }
  if (got < 4) {
    kevr_errprintf(1320, 420, 102, 0, "index_load");
    return fail(nullptr);
  }
  const int numkeys = kevr_be::load_i32(head);
  // The count must agree with the file: 4 bytes of count, 16 per entry.
  const int length = kevr_file_lseek(fd, 0, SEEK_END);
  // Three keys need 4 + 16 * 3 = 52 bytes. The product is formed in 64 bits because a damaged
  // count could overflow an int; once it equals the int file length, the int multiplication
  // further down cannot overflow. The last seek returns to the first entry after the jump to the
  // end.
  if (numkeys < 0 || length < 0 ||
      int64_t(length) != 4 + int64_t(KEVR_KEY_STORED_SIZE) * numkeys ||
      kevr_file_lseek(fd, 4, SEEK_SET) != 4) {
    kevr_errprintf(1009, 200, 103, 0, "index_load");
    return fail(nullptr);
  }

  int capacity;
  // A root opened for reading takes no spare slots. Otherwise maxkeys is only a lower bound: 300
  // stored keys with maxkeys 200 give a capacity of 300, which leaves no room for an insert.
  if (r->mode == KEVR_ROOT_R || maxkeys < 0) {
    capacity = numkeys;
  } else {
    capacity = maxkeys == 0 ? conf_init.maxkeys : maxkeys;
    if (capacity < numkeys) capacity = numkeys;
  }
  KEVR_KEY* list = nullptr;
  if (capacity > 0) {
    list = static_cast<KEVR_KEY*>(std::malloc(sizeof(KEVR_KEY) * static_cast<size_t>(capacity)));
    if (list == nullptr) {
      if (r->mode == KEVR_ROOT_R || maxkeys < 0)
        kevr_errprintf(1008, 70, 102, 0, "total keylist", "index_load");
      else if (maxkeys == 0)
        kevr_errprintf(1006, 60, 102, 0, "kevr_index_load");
      else
        kevr_errprintf(1006, 60, 102, 0, "allocation error in index_load");
      return fail(nullptr);
    }
  }
  if (numkeys > 0) {
    const int bytes = numkeys * KEVR_KEY_STORED_SIZE;
    if (kevr_file_read(fd, list, bytes) != bytes) {
      kevr_errprintf(1009, 200, 103, 0, "index_load");
      return fail(list);
    }
    // Each 16-byte entry is four 4-byte words, so 3 entries convert 12 words. This must come
    // before the check, which compares keys in host order.
    kevr_be::from_file(list, 4, size_t(numkeys) * 4);
    // A damaged index would lose keys without a word (a search or a walk
    // stops at the first entry out of order): the root does not open.
    const char* why = nullptr;
    const int bad = kevr_index_check(list, numkeys, &why);
    if (bad >= 0) {
      kevr_errprintf(1009, 1176, 101, 0, path, bad, list[bad].key, why, "index_load");
      return fail(list);
    }
  }
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(1010, 450, 103, 0, "index_load");
    std::free(list);
    return -1;
  }
  // With no keys and no capacity there is no new list, so the old table and its tabmax stay and
  // only the count becomes 0.
  if (capacity > 0 || numkeys > 0) {
    std::free(r->keydesc.tab);
    r->keydesc.tab = list;
    r->keydesc.tabmax = capacity;
  }
  r->keydesc.tabcount = numkeys;
  return 0;
}

// For keys 10, 20, 20 the result is 2, the second 20. The first entry is tested only against the
// code range, an empty list passes, and *why is left untouched when nothing is wrong.
int kevr_index_check(const KEVR_KEY* list, int n, const char** why) {
  for (int i = 0; i < n; ++i) {
    const char* fault = nullptr;
    if (list[i].key >= KEVR_KEY_NEXT && list[i].key <= -1) fault = "is a position or refused key code";
    else if (i > 0 && list[i].key <= list[i - 1].key) fault = "is not above the key before it";
    if (fault != nullptr) {
      if (why != nullptr) *why = fault;
      return i;
    }
  }
  return -1;
}

// A successful save also releases the list, while tabcount keeps its value; the index must be
// loaded again before further use. After a failed save the list is still in memory.
int kevr_index_save(int kevrnum) {
  if (kevr_root_get(kevrnum, 1321, 95, "kevr_index_save") == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  const int count = r->keydesc.tabcount > 0 ? r->keydesc.tabcount : 0;
  // A count without a list (the list was saved and released already) must not
  // truncate the file that holds the keys.
  if ((count > 0 && r->keydesc.tab == nullptr) ||
      int64_t(count) * KEVR_KEY_STORED_SIZE + 4 > INT32_MAX) {
    kevr_errprintf(1013, 430, 102, 0, "index_save: error writing in keylist");
    return -1;
  }
  // The list is written to a temporary file that replaces kevr_indfl.bin only
  // once it is whole, so a failed save leaves the stored keys as they were.
  char path[512], temp[512];
  const int np = std::snprintf(path, sizeof path, "%skevr_indfl.bin", r->rootdir);
  const int nt = std::snprintf(temp, sizeof temp, "%skevr_temp_indfl.bin", r->rootdir);
  const int fd = np > 0 && size_t(np) < sizeof path && nt > 0 && size_t(nt) < sizeof temp
                     ? kevr_file_open(temp, O_RDWR | O_CREAT | O_TRUNC)
                     : -1;
  if (fd < 0) {
    kevr_errprintf(1011, 410, 102, 0, path, "index_save");
    return -1;
  }
  // The flag says whether fd is still open: once kevr_file_close has been called, even if it
  // failed, the descriptor must not be closed a second time.
  auto abandon = [&](bool close_it) {
    if (close_it) kevr_file_close(fd);
    kevr_file_remove(temp);
    return -1;
  };
  // Count and entries are converted on copies to the file order of the root's
  // mode (big-endian; little-endian in mode 8); the list stays in host order.
  int32_t head = count;
  kevr_rev_file_order(&head, 2, 1, 4, r->mode);
  int rc = kevr_file_write(fd, &head, 4);
  if (rc < 0) {
    kevr_errprintf(1012, 430, 102, 0, "index_save: error writing numkeys");
    return abandon(true);
  }
  if (rc != 4) {
    kevr_errprintf(1007, 430, 102, 0, "index_save");
    return abandon(true);
  }
  if (count > 0) {
    const size_t bytes = sizeof(KEVR_KEY) * static_cast<size_t>(count);
    auto* copy = static_cast<KEVR_KEY*>(std::malloc(bytes));
    if (copy == nullptr) {
      kevr_errprintf(1013, 430, 102, 0, "index_save: error writing in keylist");
      return abandon(true);
    }
    std::memcpy(copy, r->keydesc.tab, bytes);
    kevr_rev_file_order(copy, KEVR_KEY_TYPE, count, KEVR_KEY_STORED_SIZE, r->mode);
    rc = kevr_file_write(fd, copy, static_cast<int>(bytes));
    std::free(copy);
    if (rc != static_cast<int>(bytes)) {
      kevr_errprintf(1013, 430, 102, 0, "index_save: error writing in keylist");
      return abandon(true);
    }
  }
  // Closing can still report a write error, so it comes before the rename that replaces the stored
  // index.
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(1014, 450, 102, 0, "index_save: error closing indexfile");
    return abandon(false);
  }
  if (kevr_file_rename(temp, path) < 0) {
    kevr_errprintf(999, 50, 103, 0, "kevr_index_save");
    return abandon(false);
  }
  std::free(r->keydesc.tab);
  r->keydesc.tab = nullptr;
  return 0;
}

// Does no search by key: it changes the entry at the root cursor, so a find or insert must have
// placed the cursor first. The change is in memory until kevr_index_save.
int kevr_index_update(int kevrnum, int newaddr, int oldaddr) {
  int addr = -1;
  const int rc = kevr_index_find(kevrnum, KEVR_ANY_MODULE, KEVR_KEY_SAME, &addr);
  // Stored keys are never -99..-1, so these results are the lookup's own.
  if (rc == -1 || rc == KEVR_NOT_FOUND || rc == KEVR_NO_DATA || rc == KEVR_NO_MORE) {
    kevr_errprintf(999, 50, 103, 0, "kevr_index_update");
    // -4: the root cursor names no entry (after a load, or past the last key).
    return rc == KEVR_NO_MORE ? KEVR_NO_MORE : -1;
  }
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  KEVR_KEY& e = keys_of(r)[r->curkey];
  // The old address confirms that the cursor is on the entry the caller means. If the entry holds
  // 500, a call with oldaddr 480 changes nothing and returns -1.
  if (e.addr != oldaddr) {
    std::fputs("ERROR in the Index File called from kevr_index_update", stdout);
    return -1;
  }
  e.addr = newaddr;
  return 0;
}

int kevr_index_curr(int kevrnum) {
  if (kevr_root_get(kevrnum, 9999, 95, "kevr_index_curr") == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  if (r->curkey < 0 || r->curkey >= r->keydesc.tabcount || keys_of(r) == nullptr) {
    kevr_errprintf(9999, 2061, 101, 0, "key index cursor", r->curkey, "kevr_index_curr");
    return -1;
  }
  return keys_of(r)[r->curkey].key;
}
