// The address file kevr_addrs.bin of a root: one record per key, the key and one
// slot per module holding the offset of the key's record in the module's data
// file (-6 none). Read and written through the root's window; the last record
// read or written is cached in the root.
#include <cassert>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kevr_files.h"
#include "kevr_storage.h"
#include "../kevr_root_table.h"
#include "kevr_report.h"

int* add = nullptr;

void kevr_storage_reset_for_tests(void) { add = nullptr; }

namespace {

constexpr const char* kAddrFile = "kevr_addrs.bin";
constexpr const char* kTempFile = "kevr_temp_addrs.bin";

bool root_path(const KEVR_CONFIG_ROOT* r, const char* name, char* out, size_t size) {
  const int n = std::snprintf(out, size, "%s%s", r->rootdir, name);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// -6 as it is stored in this root's files.
int32_t stored_empty(int mode) {
  int32_t v = KEVR_EMPTY_SLOT;
  kevr_rev_file_order(&v, 2, 1, 4, mode);
  return v;
}

int rec_bytes(const KEVR_CONFIG_ROOT* r) { return (r->addrslots + 1) * 4; }

// Root number (fixed bound 50), slot count, module against the root and slots.
KEVR_CONFIG_ROOT* check_access(int kevrnum, int module, const char* fname, int loc_root,
                               int loc_mod, int loc_slot) {
  if (kevr_root_get(kevrnum, loc_root, 95, fname, KEVR_ADDR_ROOT_LIMIT, KEVR_ROOTCHK_NAME) == nullptr)
    return nullptr;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  // The cached record holds at most 56 slots; a wider count would overrun it.
  if (r->addrslots < 0 || r->addrslots > KEVR_ADDR_MAX_SLOTS) {
    kevr_errprintf(9999, 2061, 101, 0, "addrslots", r->addrslots, fname);
    return nullptr;
  }
  if (module < 0 || module >= r->moddesc.tabcount) {
    kevr_errprintf(loc_mod, 150, 101, 0, fname);
    return nullptr;
  }
  if (module >= r->addrslots) {
    kevr_errprintf(loc_slot, 155, 101, 0, module, fname);
    return nullptr;
  }
  add = &r->addrkey;
  return r;
}

// Writes the cached record at addrpos in the root's file order.
int write_cached(KEVR_CONFIG_ROOT* r) {
  const int len = rec_bytes(r);
  return kevr_buf_write_pre(&r->addrbuf, r->addrpos, len, r->addrrec, 2, 4, r->mode) == len ? 0 : -1;
}

}  // namespace

int kevr_addr_read(int kevrnum, int module, int key, int address) {
  KEVR_CONFIG_ROOT* r = check_access(kevrnum, module, "kevr_addr_read", 430, 431, 432);
  if (r == nullptr) return -1;
  const int len = rec_bytes(r);
  int32_t rec[KEVR_ADDR_REC_INTS];
  const int got = kevr_buf_read(&r->addrbuf, address, len, rec);
  if (got < 0) {
    kevr_errprintf(452, 50, 103, 0, "kevr_addr_read");
    return -1;
  }
  if (got < len) {
    kevr_errprintf(453, 350, 101, 0, "kevr_buf_read", "kevr_addr_read");
    return -1;
  }
  kevr_rev_file_order(rec, 2, r->addrslots + 1, 4, r->mode);
  if (rec[0] != key) {
    kevr_errprintf(454, 302, 101, 0, "kevr_addr_read");
    return -1;
  }
  std::memcpy(r->addrrec, rec, static_cast<size_t>(len));
  r->addrkey = key;
  r->addrpos = address;
  return rec[1 + module];
}

int kevr_addr_write(int kevrnum, int module, int key, int offset) {
  KEVR_CONFIG_ROOT* r = check_access(kevrnum, module, "kevr_addr_write", 437, 438, 439);
  if (r == nullptr) return -1;
  int found = -1;
  const int rc = kevr_index_find(kevrnum, module, key, &found);
  if (rc == -1 || (key >= KEVR_KEY_NEXT && key <= KEVR_KEY_FIRST)) {
    // A position code names no key to store an offset for.
    kevr_errprintf(440, 50, 103, 0, "kevr_addr_write");
    return -1;
  }
  // The key has a record already, for this module or only for others: update
  // that record (unless it is the cached one) instead of appending another.
  if ((rc == key || rc == KEVR_NO_DATA) && !(key == r->addrkey && found == r->addrpos)) {
    kevr_addr_read(kevrnum, module, key, found);
    if (r->addrkey != key || r->addrpos != found) {
      kevr_errprintf(441, 50, 103, 0, "kevr_addr_write");
      return -1;
    }
  }
  // check_access keeps module inside the record's slots.
  assert(module >= 0 && module < r->addrslots && 1 + module < KEVR_ADDRREC_SIZE);
  if (key == r->addrkey && r->addrpos >= 0) {
    r->addrrec[1 + module] = offset;
    if (write_cached(r) < 0) {
      kevr_errprintf(468, 50, 103, 0, "kevr_addr_write", 4);
      return -1;
    }
    return r->addrpos;
  }
  const int end = r->addrbuf.fileend;
  if (int64_t(end) + rec_bytes(r) > INT32_MAX) {
    kevr_errprintf(470, 50, 103, 0, "kevr_addr_write", 4);
    return -1;
  }
  r->addrrec[0] = key;
  for (int i = 1; i <= r->addrslots; ++i) r->addrrec[i] = KEVR_EMPTY_SLOT;
  r->addrrec[1 + module] = offset;
  r->addrkey = key;
  r->addrpos = end;
  if (write_cached(r) < 0) {
    kevr_errprintf(470, 50, 103, 0, "kevr_addr_write", 4);
    return -1;
  }
  return end;
}

int kevr_addr_delete(int kevrnum, int module) {
  KEVR_CONFIG_ROOT* r = check_access(kevrnum, module, "kevr_addr_delete", 434, 435, 436);
  if (r == nullptr) return -1;
  const int len = rec_bytes(r);
  const int32_t empty = stored_empty(r->mode);
  unsigned char rec[KEVR_ADDR_REC_INTS * 4];
  // Record by record through the window: one file read and one write-back per
  // window of records. The bytes stay in file order; only the slot changes.
  for (int64_t off = 0; off + len <= r->addrbuf.fileend; off += len) {
    const int got = kevr_buf_read(&r->addrbuf, static_cast<int>(off), len, rec);
    if (got < 0) {
      kevr_errprintf(464, 50, 103, 0, "kevr_addr_delete");
      return -1;
    }
    if (got < len) {
      kevr_errprintf(465, 350, 101, 0, "kevr_buf_read", "kevr_addr_delete");
      return -1;
    }
    std::memcpy(rec + 4 * (1 + module), &empty, 4);
    const int put = kevr_buf_write(&r->addrbuf, static_cast<int>(off), len, rec);
    if (put < 0) {
      kevr_errprintf(466, 50, 103, 0, "kevr_addr_delete");
      return -1;
    }
    if (put < len) {
      kevr_errprintf(467, 351, 101, 0, "kevr_buf_write", "kevr_addr_delete");
      return -1;
    }
  }
  // Keep the cached record equal to the file, so that a later rewrite of it
  // does not bring the emptied slot back.
  if (r->addrkey != -1) r->addrrec[1 + module] = KEVR_EMPTY_SLOT;
  return 0;
}

int kevr_addr_insert(int kevrnum, int n) {
  if (kevr_root_get(kevrnum, 433, 95, "kevr_addr_ins", KEVR_ADDR_ROOT_LIMIT, KEVR_ROOTCHK_NAME) == nullptr)
    return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  add = &r->addrkey;
  if (n == 0) return 0;
  if (n < 0) {
    kevr_errprintf(999, 999, 101, 0, "kevr_addr_ins");
    return -1;
  }
  if (r->addrslots < 0 || r->addrslots > KEVR_ADDR_MAX_SLOTS ||
      int64_t(r->addrslots) + n > KEVR_ADDR_MAX_SLOTS) {
    kevr_errprintf(455, 304, 101, 0, "kevr_addr_ins");
    return -1;
  }
  const int oldlen = (r->addrslots + 1) * 4;
  const int newlen = (r->addrslots + n + 1) * 4;
  const int nkeys = r->keydesc.tabcount > 0 ? r->keydesc.tabcount : 0;
  const int oldsize = r->addrbuf.fileend;

  // Step 5's consistency test on the old file and the bytes written.
  auto counts_agree = [&](int64_t written) {
    const int64_t newcount = written / newlen;
    if (oldsize % oldlen != 0) {
      std::fputs("Something is wrong with the address file\n", stdout);
      return newcount == nkeys;
    }
    return oldsize / oldlen == newcount || newcount == nkeys;
  };

  if (nkeys == 0) {
    if (!counts_agree(0)) {
      kevr_errprintf(457, 352, 101, 0, "kevr_addr_ins");
      return -1;
    }
    r->addrslots += n;
    return 0;
  }
  if (int64_t(nkeys) * newlen > INT32_MAX) {
    kevr_errprintf(455, 304, 101, 0, "kevr_addr_ins");
    return -1;
  }

  char addrpath[512], temppath[512];
  if (!root_path(r, kAddrFile, addrpath, sizeof addrpath) ||
      !root_path(r, kTempFile, temppath, sizeof temppath)) {
    kevr_errprintf(456, 50, 103, 0, "kevr_addr_ins");
    return -1;
  }
  const int tfd = kevr_file_open(temppath, O_RDWR | O_CREAT | O_EXCL);
  if (tfd < 0) {
    kevr_errprintf(456, 50, 103, 0, "kevr_addr_ins");
    return -1;
  }
  // Until the rename succeeds nothing of the root changes: a failure closes and
  // removes the temporary file and leaves the key index and kevr_addrs.bin.
  auto abandon = [&](bool close_temp) {
    if (close_temp) kevr_file_close(tfd);
    kevr_file_remove(temppath);
    return -1;
  };

  // The new records are collected in a block of whole records and written in
  // large pieces; the new slots keep -6 in the file's order.
  std::vector<unsigned char> out;
  std::vector<int> newaddr;
  const int per_block = 65536 / newlen > 0 ? 65536 / newlen : 1;
  try {
    out.resize(size_t(per_block) * newlen);
    newaddr.resize(size_t(nkeys));
  } catch (...) {
    kevr_errprintf(999, 60, 102, 0, "kevr_addr_ins");
    return abandon(true);
  }
  int32_t fill[KEVR_ADDR_REC_INTS];
  const int32_t empty = stored_empty(r->mode);
  for (int32_t& v : fill) v = empty;

  int64_t written = 0;
  int inblock = 0;
  auto write_block = [&]() {
    if (inblock == 0) return 0;
    const int bytes = inblock * newlen;
    const int put = kevr_file_write(tfd, out.data(), bytes);
    if (put < 0) {
      kevr_errprintf(459, 50, 103, 0, "kevr_addr_ins");
      return -1;
    }
    if (put != bytes) {
      kevr_errprintf(999, 999, 103, 0, "kevr_addr_ins");
      return -1;
    }
    written += bytes;
    inblock = 0;
    return 0;
  };

  int copied = 0;
  int addr = -1;
  int rc = kevr_index_find(kevrnum, KEVR_ANY_MODULE, KEVR_KEY_FIRST, &addr);
  while (copied < nkeys && rc != KEVR_NO_MORE) {
    if (rc == -1) {
      kevr_errprintf(440, 50, 103, 0, "kevr_addr_ins");
      return abandon(true);
    }
    unsigned char* rec = out.data() + size_t(inblock) * newlen;
    std::memcpy(rec, fill, static_cast<size_t>(newlen));
    const int got = kevr_buf_read(&r->addrbuf, addr, oldlen, rec);
    if (got < 0) {
      kevr_errprintf(452, 50, 103, 0, "kevr_addr_ins");
      return abandon(true);
    }
    if (got < oldlen) {
      kevr_errprintf(999, 350, 101, 0, "kevr_buf_read", "kevr_addr_ins");
      return abandon(true);
    }
    newaddr[size_t(copied)] = copied * newlen;
    ++copied;
    if (++inblock == per_block && write_block() < 0) return abandon(true);
    rc = kevr_index_find(kevrnum, KEVR_ANY_MODULE, KEVR_KEY_NEXT, &addr);
  }
  if (write_block() < 0) return abandon(true);
  if (!counts_agree(written)) {
    kevr_errprintf(457, 352, 101, 0, "kevr_addr_ins");
    return abandon(true);
  }
  if (kevr_file_close(tfd) < 0) {
    kevr_errprintf(461, 50, 103, 0, "kevr_addr_ins");
    return abandon(false);
  }
  if (kevr_addr_close(kevrnum) < 0) {
    kevr_errprintf(999, 50, 103, 0, "kevr_addr_ins");
    return abandon(false);
  }
  // rename replaces the old file in one step, so there is no moment without
  // an address file.
  if (kevr_file_rename(temppath, addrpath) < 0) {
    kevr_errprintf(462, 50, 103, 0, "kevr_addr_ins");
    abandon(false);
    if (kevr_addr_open(kevrnum, nullptr, 0, 0) < 0)
      kevr_errprintf(999, 50, 103, 0, "kevr_addr_ins");
    return -1;
  }
  // The new layout is in place: move the key index and the slot count to it.
  // The cached record described the old layout.
  KEVR_KEY* k = static_cast<KEVR_KEY*>(r->keydesc.tab);
  for (int i = 0; i < copied; ++i) k[i].addr = newaddr[size_t(i)];
  r->addrslots += n;
  r->addrkey = -1;
  r->addrpos = -1;
  for (int& v : r->addrrec) v = KEVR_EMPTY_SLOT;
  if (kevr_addr_open(kevrnum, nullptr, 0, 0) < 0) {
    kevr_errprintf(999, 50, 103, 0, "kevr_addr_ins");
    return -1;
  }
  return 0;
}

int kevr_addr_open(int kevrnum, const char* path, int reserved, int flags) {
  (void)path;
  (void)reserved;
  if (kevr_root_get(kevrnum, 474, 95, "kevr_addr_open", KEVR_ADDR_ROOT_LIMIT, KEVR_ROOTCHK_NAME) == nullptr)
    return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  int oflags;
  switch (r->mode) {
    case KEVR_ROOT_R: oflags = O_RDONLY; break;
    case KEVR_ROOT_W: oflags = O_WRONLY; break;
    case KEVR_ROOT_RW:
    case KEVR_ROOT_WX: oflags = O_RDWR; break;
    default: oflags = flags; break;
  }
  char fname[512];
  const int fd = root_path(r, kAddrFile, fname, sizeof fname) ? kevr_file_open(fname, oflags) : -1;
  if (fd < 0) {
    kevr_errprintf(475, 50, 103, 0, "kevr_addr_open");
    return -1;
  }
  const int size = kevr_file_lseek(fd, 0, SEEK_END);
  if (size < 0) {
    kevr_errprintf(476, 50, 103, 0, "kevr_addr_open");
    kevr_file_close(fd);
    return -1;
  }
  if (kevr_file_lseek(fd, 0, SEEK_SET) != 0) {
    kevr_errprintf(477, 50, 103, 0, "kevr_addr_open");
    kevr_file_close(fd);
    return -1;
  }
  KEVR_BUF& b = r->addrbuf;
  b.kind = KEVR_ADDR_BUF_KIND;
  b.fd = fd;
  b.fileend = size;
  b.size = conf_init.addrbufsize;
  b.window = nullptr;
  if (kevr_buf_init(&b) < 0) {
    kevr_errprintf(478, 50, 103, 0, "kevr_addr_open");
    kevr_file_close(fd);
    b.fd = -1;
    return -1;
  }
  // A reader finds every address record in the mapped file, however large
  // the file: a lookup costs the same at any number of keys.
  if (r->mode == KEVR_ROOT_R) kevr_buf_map(&b);
  return 0;
}

int kevr_addr_close(int kevrnum) {
  if (kevr_root_get(kevrnum, 479, 95, "kevr_addr_close", KEVR_ADDR_ROOT_LIMIT, KEVR_ROOTCHK_NAME) == nullptr)
    return -1;
  KEVR_BUF& b = config[kevrnum]->addrbuf;
  if (kevr_buf_close(&b) < 0) {
    kevr_errprintf(480, 50, 103, 0, "kevr_addr_close");
    return -1;
  }
  if (b.fd >= 0 && kevr_file_close(b.fd) < 0) {
    kevr_errprintf(481, 50, 103, 0, "kevr_addr_close");
    return -1;
  }
  b.fd = -1;
  return 0;
}
