// Fixture of the secondary-index, free-list and lock tests: library state
// without an init file, a root table of our own with roots built in memory
// over a temporary directory, and the reports of kevr_errprintf gathered as
// "location message ..." lines.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_root_table.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_free.h"
#include "storage/kevr_lock.h"
#include "kevr_testing.h"

using kevr_testing::be32_at;
using kevr_testing::Bytes;
using kevr_testing::le32_at;

class ScdFixture : public kevr_testing::LibraryTest {
 protected:
  static constexpr int kTableSize = 8;
  static constexpr int kMaxScnds = 6;
  std::vector<KEVR_SCDTYPE> scdtypes;
  std::vector<KEVR_SCDIDS> scdids;

  void SetUp() override {
    LibraryTest::SetUp();
    make_dir("kevr_scd_");
    if (HasFatalFailure()) return;
    kevr_testing::open_root_table(kTableSize, true);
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
    kevr_testing::close_root_table();
    scdarr = nullptr;
    scdtp_in = nullptr;
    scdid_in = nullptr;
    conf_init.numscdtypes = conf_init.numscdids = 0;
    kevr_lock_reset_for_tests();
    LibraryTest::TearDown();
  }

  // A root as the root opener leaves it: an empty secondary-index table of
  // kMaxScnds places and nmods modules without free blocks.
  KEVR_CONFIG_ROOT* make_root(int n, int mode, int nmods = 0) {
    KEVR_CONFIG_ROOT* r = kevr_testing::place_root(n, mode, dir);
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
};
