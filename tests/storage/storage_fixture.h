// Fixture of the storage tests: library state without an init file, a root
// table of our own with roots built in memory over a temporary directory, the
// reports of kevr_errprintf as "location message" pairs, and byte builders for
// files written by the test itself (big-endian, as every root file).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "sys_shim.h"

using Bytes = std::vector<unsigned char>;

inline void put_be32(Bytes& b, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  b.push_back(static_cast<unsigned char>(u >> 24));
  b.push_back(static_cast<unsigned char>(u >> 16));
  b.push_back(static_cast<unsigned char>(u >> 8));
  b.push_back(static_cast<unsigned char>(u));
}
inline void put_le32(Bytes& b, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  b.push_back(static_cast<unsigned char>(u));
  b.push_back(static_cast<unsigned char>(u >> 8));
  b.push_back(static_cast<unsigned char>(u >> 16));
  b.push_back(static_cast<unsigned char>(u >> 24));
}
// 32-bit ints, most significant byte first.
inline Bytes be32s(std::initializer_list<int64_t> vals) {
  Bytes b;
  for (int64_t v : vals) put_be32(b, v);
  return b;
}
inline Bytes le32s(std::initializer_list<int64_t> vals) {
  Bytes b;
  for (int64_t v : vals) put_le32(b, v);
  return b;
}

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

class StorageTest : public ::testing::Test {
 protected:
  static constexpr int kRoot = 2;
  static constexpr int kTableSize = 60;
  std::string dir;  // ends in '/'

  void SetUp() override {
    // kevr_errprintf finds the library initialised and reads the message file
    // of the build; reports are gathered in err_msg as "location message ...".
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    if (ovu_emsgdir[0] == '\0') std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    err_msg[0] = '\0';
    conf_init.maxkeys = 100;
    conf_init.addrbufsize = 64;
    char tmpl[] = "/tmp/kevr_store_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    max_num_roots = kTableSize;
    config = static_cast<KEVR_CONFIG_ROOT**>(std::calloc(kTableSize, sizeof *config));
    sys_shim = SysShim{};
  }

  void TearDown() override {
    sys_shim = SysShim{};
    for (int i = 0; i < kTableSize; ++i) close_root(i);
    std::free(config);
    config = nullptr;
    max_num_roots = 0;
    add = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A root as the root opener leaves it before the key index and the address
  // file are loaded: cursors -1, empty address cache.
  KEVR_CONFIG_ROOT* make_root(int n, int mode, int nmods, int nsets) {
    auto* r = new KEVR_CONFIG_ROOT{};
    r->objtype = 11;
    r->mode = mode;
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
    std::snprintf(r->rootdir, sizeof r->rootdir, "%s", dir.c_str());
    config[n] = r;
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

  // True when a report with this location and message number was gathered.
  bool reported(int loc, int msg) const {
    const std::string want = std::to_string(loc) + " " + std::to_string(msg) + " ";
    std::istringstream in(err_msg);
    for (std::string line; std::getline(in, line);)
      if ((line + " ").rfind(want, 0) == 0) return true;
    return false;
  }
  bool nothing_reported() const { return err_msg[0] == '\0'; }
  void clear_reports() { err_msg[0] = '\0'; }

  std::string path(const char* name) const { return dir + name; }
  void write_file(const char* name, const Bytes& b) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes read_file(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const char* name) const { return std::filesystem::exists(path(name)); }
};
