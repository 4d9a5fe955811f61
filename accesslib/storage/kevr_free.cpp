// Free-space lists of a root's module files: per module a list of free blocks
// {offset, length} that the record writer takes space from before it appends,
// and gives space back to. Kept in kevr_freel.bin while a root is open for
// writing: maxmods block counts, then every module's blocks in list order.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kevr_files.h"
#include "kevr_free.h"
#include "kevr_storage.h"
#include "../kevr_root_table.h"
#include "kevr_report.h"

KEVR_BUF freebuf = {0, -1, 0, 0, 0, 0, 0, 0, 0, -1, nullptr, nullptr, 0};

namespace {

constexpr int kWindowMax = 10000;
constexpr int kKindDataFile = 4;
const char* const kLoadName = "kevr_freelist_load";

KEVR_MODULE* module_of(KEVR_CONFIG_ROOT* r, int modnum) {
  if (r->moddesc.tab == nullptr || modnum < 0 || modnum >= r->moddesc.tabcount) return nullptr;
  return static_cast<KEVR_MODULE**>(r->moddesc.tab)[modnum];
}

void free_list(KEVR_MODULE* m) {
  KEVR_FREE_ELEM* e = m->freelist;
  while (e != nullptr) {
    KEVR_FREE_ELEM* next = e->next;
    std::free(e);
    e = next;
  }
  m->freelist = nullptr;
  m->freecount = 0;
}

bool root_path(const KEVR_CONFIG_ROOT* r, char* out, size_t size) {
  const int n = std::snprintf(out, size, "%.*s%s", int(sizeof r->rootdir), r->rootdir,
                              "kevr_freel.bin");
  return n > 0 && size_t(n) < size;
}

// Sets up freebuf over fd for a file of `length` bytes.
int start_freebuf(int fd, int length) {
  freebuf.kind = kKindDataFile;
  freebuf.fd = fd;
  freebuf.state = 0;
  freebuf.fileend = length;
  freebuf.size = length < kWindowMax ? length : kWindowMax;
  freebuf.winbeg = freebuf.winend = freebuf.dirtybeg = freebuf.dirtyend = 0;
  freebuf.window = nullptr;
  return kevr_buf_init(&freebuf);
}

// Ends a load or save that failed: no window is kept and the file is closed.
void abandon(int fd) {
  if (freebuf.window != nullptr) {
    std::free(freebuf.window);
    freebuf.window = nullptr;
  }
  freebuf.winbeg = freebuf.winend = freebuf.dirtybeg = freebuf.dirtyend = 0;
  freebuf.fd = -1;
  if (fd >= 0) kevr_file_close(fd);
}

}  // namespace

int kevr_free_find(int kevrnum, int modnum, int minlen, int wanted, int* granted) {
  static const char* const fname = "kevr_free_find";
  if (kevr_root_get(kevrnum, 1016, 90, fname, 0, KEVR_ROOTCHK_NAME) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  KEVR_MODULE* m = module_of(r, modnum);
  if (m == nullptr) {
    kevr_errprintf(1017, 150, 101, 0, fname);
    return -1;
  }
  if (granted != nullptr) *granted = 0;
  // A negative request would move a block's start back over data in use.
  if (wanted < 0) {
    kevr_errprintf(9999, 999, 101, 0, fname);
    return -1;
  }

  // Pass 1: the first block of at least the wanted length gives up its head.
  KEVR_FREE_ELEM* prev = nullptr;
  KEVR_FREE_ELEM* e = m->freelist;
  int result = KEVR_NOT_FOUND;
  int got = 0;
  for (; e != nullptr; prev = e, e = e->next) {
    if (e->length >= wanted) {
      result = e->offset;
      got = wanted;
      e->offset += wanted;
      e->length -= wanted;
      break;
    }
  }
  // Pass 2: the first block of at least the minimum length is taken whole.
  if (e == nullptr) {
    prev = nullptr;
    for (e = m->freelist; e != nullptr; prev = e, e = e->next) {
      if (e->length >= minlen) {
        result = e->offset;
        got = e->length;
        e->length = 0;
        break;
      }
    }
  }
  if (e == nullptr) return KEVR_NOT_FOUND;
  if (e->length == 0) {
    if (prev == nullptr) m->freelist = e->next;
    else prev->next = e->next;
    std::free(e);
    m->freecount--;
  }
  if (granted != nullptr) *granted = got;
  return result;
}

int kevr_free_make(int kevrnum, int modnum, int offset, int length) {
  static const char* const fname = "kevr_free_make";
  if (kevr_root_get(kevrnum, 1101, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  KEVR_MODULE* m = module_of(r, modnum);
  if (m == nullptr) {
    kevr_errprintf(1102, 150, 101, 0, fname);
    return -1;
  }
  // A block must end within the 32-bit offsets of a file: kevr_free_load
  // refuses a list holding one that does not, so it could never be read back.
  if (length <= 0 || (offset >= 0 && int64_t(offset) + length > INT32_MAX)) {
    kevr_errprintf(1296, 650, 102, 0, fname);
    return -1;
  }
  if (offset < 0) {
    kevr_errprintf(1297, 650, 102, 0, fname);
    return -1;
  }
  auto* e = static_cast<KEVR_FREE_ELEM*>(std::malloc(sizeof(KEVR_FREE_ELEM)));
  if (e == nullptr) {
    kevr_errprintf(1103, 70, 102, 0, "new freelist element", fname);
    return -1;
  }
  e->offset = offset;
  e->length = length;
  e->next = m->freelist;
  m->freelist = e;
  m->freecount++;
  return 0;
}

int kevr_free_load(int kevrnum) {
  static const char* const fname = "kevr_free_load";
  if (kevr_root_get(kevrnum, 1092, 90, fname, 0, KEVR_ROOTCHK_NAME) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  const int maxmods = conf_init.maxmods;
  const int nmods = r->moddesc.tab != nullptr ? r->moddesc.tabcount : 0;
  char path[512];
  if (!root_path(r, path, sizeof path)) {
    kevr_errprintf(1093, 410, 102, 0, r->rootdir, fname);
    return -1;
  }
  const int fd = kevr_file_open(path, O_RDONLY);
  if (fd < 0) {
    kevr_errprintf(1093, 410, 102, 0, path, fname);
    return -1;
  }
  const int length = kevr_file_lseek(fd, 0, SEEK_END);
  if (length < 0) {
    kevr_errprintf(1099, 440, 102, 0, fname);
    kevr_file_close(fd);
    return -1;
  }
  const int start = kevr_file_lseek(fd, 0, SEEK_SET);
  if (start < 0) {
    kevr_errprintf(1293, 440, 102, 0, fname);
    kevr_file_close(fd);
    return -1;
  }
  if (start != 0) {
    kevr_errprintf(1294, 440, 102, 0, fname);
    kevr_file_close(fd);
    return -1;
  }
  if (start_freebuf(fd, length) < 0) {
    kevr_errprintf(1094, 130, 103, 0, kLoadName);
    abandon(fd);
    return -1;
  }

  // The counts. The file must be exactly as long as they say; otherwise it was
  // written under another maxmods (or is damaged) and its blocks would be
  // handed to the wrong modules.
  const int64_t countbytes = int64_t(maxmods) * 4;
  if (maxmods < 0 || maxmods < nmods || countbytes > length) {
    kevr_errprintf(1095, 200, 102, 0, kLoadName);
    abandon(fd);
    return -1;
  }
  std::vector<int32_t> counts;
  try {
    counts.resize(size_t(maxmods));
  } catch (...) {
    kevr_errprintf(1295, 60, 102, 0, kLoadName);
    abandon(fd);
    return -1;
  }
  if (maxmods > 0 && kevr_buf_read(&freebuf, 0, int(countbytes), counts.data()) != countbytes) {
    kevr_errprintf(1095, 200, 102, 0, kLoadName);
    abandon(fd);
    return -1;
  }
  kevr_be::from_file(counts.data(), 4, counts.size());
  int64_t blocks = 0;
  bool sound = true;
  for (int32_t c : counts) {
    if (c < 0) sound = false;
    blocks += c < 0 ? 0 : c;
  }
  if (!sound || countbytes + 8 * blocks != length) {
    kevr_errprintf(1098, 200, 101, 0, kLoadName);
    abandon(fd);
    return -1;
  }

  // The blocks, module by module, each module's in one read.
  std::vector<int32_t> fields;
  int offset = int(countbytes);
  KEVR_MODULE** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  for (int i = 0; i < nmods; ++i) {
    KEVR_MODULE* m = mods[i];
    if (m == nullptr) continue;
    free_list(m);
    const int n = counts[size_t(i)];
    if (n == 0) continue;
    try {
      fields.resize(size_t(n) * 2);
    } catch (...) {
      kevr_errprintf(1096, 60, 102, 0, kLoadName);
      abandon(fd);
      return -1;
    }
    const int bytes = n * 8;  // within the file length checked above
    if (kevr_buf_read(&freebuf, offset, bytes, fields.data()) != bytes) {
      kevr_errprintf(1095, 200, 102, 0, kLoadName);
      abandon(fd);
      return -1;
    }
    kevr_be::from_file(fields.data(), 4, fields.size());
    offset += bytes;
    KEVR_FREE_ELEM** tail = &m->freelist;
    for (int b = 0; b < n; ++b) {
      // A block lies inside the 32-bit file offsets of the library; any other
      // would make the offset arithmetic of a later grant or merge overflow.
      const int32_t boff = fields[size_t(b) * 2];
      const int32_t blen = fields[size_t(b) * 2 + 1];
      if (boff < 0 || blen < 0 || int64_t(boff) + blen > INT32_MAX) {
        kevr_errprintf(1098, 200, 101, 0, kLoadName);
        abandon(fd);
        return -1;
      }
      auto* e = static_cast<KEVR_FREE_ELEM*>(std::malloc(sizeof(KEVR_FREE_ELEM)));
      if (e == nullptr) {
        kevr_errprintf(1096, 60, 102, 0, kLoadName);
        abandon(fd);
        return -1;
      }
      e->offset = fields[size_t(b) * 2];
      e->length = fields[size_t(b) * 2 + 1];
      e->next = nullptr;
      *tail = e;
      tail = &e->next;
      m->freecount++;
    }
  }

  if (kevr_buf_close(&freebuf) < 0) {
    kevr_errprintf(1100, 235, 102, 0, fname);
    abandon(fd);
    return -1;
  }
  freebuf.fd = -1;
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(1097, 450, 102, 0, fname);
    return -1;
  }
  return 0;
}

int kevr_free_save(int kevrnum) {
  static const char* const fname = "kevr_free_save";
  if (kevr_root_get(kevrnum, 1104, 95, fname) == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  const int maxmods = conf_init.maxmods;
  const int nmods = r->moddesc.tab != nullptr ? r->moddesc.tabcount : 0;
  KEVR_MODULE** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  // A root never has more modules than maxmods: their counts would not fit.
  if (maxmods < 0 || nmods > maxmods) {
    kevr_errprintf(1106, 150, 101, 0, fname);
    return -1;
  }
  std::vector<int32_t> counts(size_t(maxmods), 0);
  int64_t blocks = 0;
  for (int i = 0; i < nmods; ++i) {
    if (mods[i] == nullptr) continue;
    counts[size_t(i)] = mods[i]->freecount;
    blocks += mods[i]->freecount;
  }
  const int64_t length = int64_t(maxmods) * 4 + 8 * blocks;
  if (length > INT_MAX) {
    kevr_errprintf(1107, 50, 103, 0, fname);
    return -1;
  }

  // The lists are written to a temporary file that replaces kevr_freel.bin only
  // once it is whole: a failed save leaves the stored lists, which the next
  // open for writing needs, as they were.
  char path[512], temp[512];
  const int nt = std::snprintf(temp, sizeof temp, "%.*s%s", int(sizeof r->rootdir), r->rootdir,
                               "kevr_temp_freel.bin");
  if (!root_path(r, path, sizeof path) || nt <= 0 || size_t(nt) >= sizeof temp) {
    kevr_errprintf(1105, 410, 102, 0, r->rootdir, fname);
    return -1;
  }
  const int fd = kevr_file_open(temp, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) {
    kevr_errprintf(1105, 410, 102, 0, temp, fname);
    return -1;
  }
  auto give_up = [&]() {
    abandon(fd);
    kevr_file_remove(temp);
    return -1;
  };
  if (start_freebuf(fd, int(length)) < 0) {
    kevr_errprintf(1107, 50, 103, 0, fname);
    return give_up();
  }
  const int cbytes = maxmods * 4;
  if (cbytes > 0 && kevr_buf_write_pre(&freebuf, 0, cbytes, counts.data(), 2, 4, r->mode) != cbytes) {
    kevr_errprintf(1108, 351, 103, 0, "kevr_buf_write_pre", fname);
    return give_up();
  }
  std::vector<int32_t> fields;
  int offset = cbytes;
  for (int i = 0; i < nmods; ++i) {
    KEVR_MODULE* m = mods[i];
    if (m == nullptr || m->freecount <= 0) continue;
    // The count says how many blocks the file holds for the module: exactly
    // that many are written, so the file stays as long as its counts say.
    fields.assign(size_t(m->freecount) * 2, 0);
    int b = 0;
    for (const KEVR_FREE_ELEM* e = m->freelist; e != nullptr && b < m->freecount; e = e->next, ++b) {
      fields[size_t(b) * 2] = e->offset;
      fields[size_t(b) * 2 + 1] = e->length;
    }
    const int bytes = m->freecount * 8;
    if (kevr_buf_write_pre(&freebuf, offset, bytes, fields.data(), KEVR_FREE_ELEM_TYPE,
                           KEVR_FREE_ELEM_STORED_SIZE, r->mode) != bytes) {
      kevr_errprintf(1110, 351, 103, 0, "kevr_buf_write_pre", fname);
      return give_up();
    }
    offset += bytes;
  }
  if (kevr_buf_close(&freebuf) < 0) {
    kevr_errprintf(1111, 50, 103, 0, fname);
    return give_up();
  }
  freebuf.fd = -1;
  if (kevr_file_close(fd) < 0) {
    kevr_errprintf(1112, 50, 103, 0, fname);
    kevr_file_remove(temp);
    return -1;
  }
  if (kevr_file_rename(temp, path) < 0) {
    kevr_errprintf(999, 50, 103, 0, fname);
    kevr_file_remove(temp);
    return -1;
  }
  return 0;
}
