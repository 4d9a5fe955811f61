// Fixture of the storage tests: library state without an init file, a root
// table of our own with roots built in memory over a temporary directory, the
// reports of kevr_errprintf as "location message" pairs, and byte builders for
// files written by the test itself (big-endian, as every root file).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_root_table.h"
#include "storage/kevr_storage.h"
#include "kevr_testing.h"
#include "sys_shim.h"

using kevr_testing::be32s;
using kevr_testing::Bytes;
using kevr_testing::le32s;
using kevr_testing::put_be32;
using kevr_testing::put_le32;

// One key-index entry as the test writes it.
struct Entry {
  int32_t key, addr;
  uint32_t bits0, bits1;
};

// kevr_indfl.bin as the file holds it: count (the number of entries unless
// given), then 16-byte entries, big-endian.
inline Bytes index_file(const std::vector<Entry>& e, int64_t count = INT64_MIN) {
  Bytes b = be32s({count == INT64_MIN ? int64_t(e.size()) : count});
  for (const Entry& x : e) {
    const Bytes f = be32s({x.key, x.addr, x.bits0, x.bits1});
    b.insert(b.end(), f.begin(), f.end());
  }
  return b;
}

class StorageTest : public kevr_testing::LibraryTest {
 protected:
  static constexpr int kRoot = 2;
  static constexpr int kTableSize = 60;

  void SetUp() override {
    LibraryTest::SetUp();
    conf_init.maxkeys = 100;
    conf_init.addrbufsize = 64;
    make_dir("kevr_store_");
    if (HasFatalFailure()) return;
    kevr_testing::open_root_table(kTableSize);
    sys_shim = SysShim{};
  }

  void TearDown() override {
    sys_shim = SysShim{};
    for (int i = 0; i < kTableSize; ++i) close_root(i);
    kevr_testing::close_root_table();
    add = nullptr;
    LibraryTest::TearDown();
  }

  // A root as the root opener leaves it before the key index and the address
  // file are loaded: cursors -1, empty address cache.
  KEVR_CONFIG_ROOT* make_root(int n, int mode, int nmods, int nsets) {
    KEVR_CONFIG_ROOT* r = kevr_testing::place_root(n, mode, dir);
    r->curkey = -1;
    for (int& c : r->setkey) c = -1;
    r->addrkey = -1;
    r->addrpos = -1;
    r->addrslots = 0;
    for (int& v : r->addrrec) v = KEVR_EMPTY_SLOT;
    r->moddesc.tabcount = nmods;
    r->setdesc.tabcount = nsets;
    r->keydesc.tabtype = 17;
    r->addrbuf.fd = -1;
    return r;
  }

  void close_root(int n) {
    KEVR_CONFIG_ROOT* r = config ? config[n] : nullptr;
    if (r == nullptr) return;
    std::free(r->keydesc.tab);
    std::free(r->addrbuf.window);
    if (r->addrbuf.fd >= 0) ::close(r->addrbuf.fd);
    delete r;
    config[n] = nullptr;
  }
};
