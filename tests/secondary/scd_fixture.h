// Fixture of the secondary-index, free-list and lock tests: library state
// without an init file, a root table of our own with roots built in memory
// over a temporary directory, and the reports of kevr_errprintf gathered as
// "location message ..." lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"

using Bytes = std::vector<unsigned char>;

inline int32_t be32_at(const Bytes& b, size_t off) {
  return int32_t(uint32_t(b[off]) << 24 | uint32_t(b[off + 1]) << 16 | uint32_t(b[off + 2]) << 8 |
                 uint32_t(b[off + 3]));
}
inline int32_t le32_at(const Bytes& b, size_t off) {
  return int32_t(uint32_t(b[off + 3]) << 24 | uint32_t(b[off + 2]) << 16 |
                 uint32_t(b[off + 1]) << 8 | uint32_t(b[off]));
}

class ScdFixture : public ::testing::Test {
 protected:
  static constexpr int kTableSize = 8;
  static constexpr int kMaxScnds = 6;
  std::string dir;  // ends in '/'
  std::vector<KEVR_SCDTYPE> scdtypes;
  std::vector<KEVR_SCDIDS> scdids;

  void SetUp() override {
    root_init_flag = 1;
    conf_init.errprintflag = 5;
    if (ovu_emsgdir[0] == '\0') std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    err_msg[0] = '\0';
    char tmpl[] = "/tmp/kevr_scd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    max_num_roots = kTableSize;
    config = static_cast<KEVR_CONFIG_ROOT**>(std::calloc(kTableSize, sizeof *config));
    fd_log = static_cast<int*>(std::malloc(kTableSize * sizeof *fd_log));
    for (int i = 0; i < kTableSize; ++i) fd_log[i] = -1;
    const int sizes[] = {8, 20, 28, 24, 16, 28};
    for (int t = 0; t < 6; ++t) size_ofs[230 + t] = sizes[t];
    // Index types: code, key record type, typeinfo, records per page, window.
    scdtypes = {{1, 230, 41, 3, 64}, {2, 231, 42, 3, 64}, {11, 234, 0, 3, 64},
                {16, 235, 0, 2, 64}, {5, 233, 0, 4, 64}, {3, 235, 0, 3, 64}};
    // Ids: 1 PERMCO, 2 CUSIP, 11 links, 16 text issue codes, 5 names, 9 refers
    // to a type that has no row, 3 to a row whose record type does not fit.
    scdids = {{1, 1, "PERMCO"}, {2, 2, "CUSIP"}, {4, 1, "SICCD"}, {11, 11, "LINK"},
              {16, 16, "TXTIID"}, {5, 5, "CNUM"}, {9, 8, "NOTYPE"}, {3, 3, "MISFIT"}};
    scdtp_in = scdtypes.data();
    conf_init.numscdtypes = int(scdtypes.size());
    scdid_in = scdids.data();
    conf_init.numscdids = int(scdids.size());
    conf_init.maxmods = 50;
    conf_init.logflag = 1;
  }

  void TearDown() override {
    for (int i = 0; i < kTableSize; ++i) close_root(i);
    std::free(config);
    config = nullptr;
    std::free(fd_log);
    fd_log = nullptr;
    max_num_roots = 0;
    scdarr = nullptr;
    scdtp_in = nullptr;
    scdid_in = nullptr;
    conf_init.numscdtypes = conf_init.numscdids = 0;
    kevr_lock_reset_for_tests();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A root as the root opener leaves it: an empty secondary-index table of
  // kMaxScnds places and nmods modules without free blocks.
  KEVR_CONFIG_ROOT* make_root(int n, int mode, int nmods = 0) {
    auto* r = new KEVR_CONFIG_ROOT{};
    r->objtype = 11;
    r->mode = mode;
    r->curkey = -1;
    r->scddesc.tabtype = 13;
    r->scddesc.tabmax = kMaxScnds;
    r->scddesc.tab = std::calloc(kMaxScnds, sizeof(KEVR_SCD*));
    r->moddesc.tabtype = 16;
    r->moddesc.tabmax = conf_init.maxmods;
    r->moddesc.tabcount = nmods;
    auto** mods = static_cast<KEVR_MODULE**>(std::calloc(size_t(nmods) + 1, sizeof(KEVR_MODULE*)));
    for (int i = 0; i < nmods; ++i) {
      mods[i] = new KEVR_MODULE{};
      mods[i]->objtype = 16;
      mods[i]->modid = i + 1;
    }
    r->moddesc.tab = mods;
    r->addrbuf.fd = -1;
    std::snprintf(r->rootdir, sizeof r->rootdir, "%s", dir.c_str());
    config[n] = r;
    return r;
  }

  static void free_blocks(KEVR_MODULE* m) {
    for (KEVR_FREE_ELEM* e = m->freelist; e != nullptr;) {
      KEVR_FREE_ELEM* next = e->next;
      std::free(e);
      e = next;
    }
    m->freelist = nullptr;
    m->freecount = 0;
  }

  void close_root(int n) {
    KEVR_CONFIG_ROOT* r = config ? config[n] : nullptr;
    if (r == nullptr) return;
    auto** tab = static_cast<KEVR_SCD**>(r->scddesc.tab);
    for (int i = 0; i < r->scddesc.tabcount; ++i) {
      kevr_second_close(n, i);
      std::free(tab[i]);
    }
    std::free(tab);
    auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
    for (int i = 0; i < r->moddesc.tabcount; ++i) {
      free_blocks(mods[i]);
      delete mods[i];
    }
    std::free(mods);
    delete r;
    config[n] = nullptr;
  }

  KEVR_SCD* scd(int n, int pos) const { return static_cast<KEVR_SCD**>(config[n]->scddesc.tab)[pos]; }
  KEVR_MODULE* mod(int n, int m) const { return static_cast<KEVR_MODULE**>(config[n]->moddesc.tab)[m]; }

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
