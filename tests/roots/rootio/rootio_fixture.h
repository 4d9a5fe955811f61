// Fixture of the root, configuration-file, module and record tests: library
// state without an init file (a configuration built in memory), a root table
// of our own over a temporary directory, and reports gathered in err_msg as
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kevr.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_files.h"
#include "kevr_testing.h"

using kevr_testing::Bytes;
using kevr_testing::put_be32;

// Gives each test a freshly reset library whose limits and configuration tables are filled
// directly in memory, and supplies builders for root contents. SetUp creates the directory, runs
// the base fixture, opens the root table and finishes with make_config, whose tables hang off the
// global conf_init; TearDown resets that state before the base class cleans up. Tests build
// modules bottom-up: elem makes single object templates, chain links them, and new_module takes
// the head of the list.
inline int32_t be32(const Bytes& b, size_t off) { return kevr_testing::be32_at(b, off); }

class RootioTest : public kevr_testing::LibraryTest {
 protected:
  // SetUp copies these limits into conf_init, so changing one changes the table sizes the tests
  // run under.
  static constexpr int kRoots = 4;
  static constexpr int kMaxMods = 8;
  static constexpr int kMaxSets = 10;
  static constexpr int kMaxCals = 4;
  static constexpr int kMaxScnds = 4;

  void SetUp() override {
    kevr_reset_for_tests();
    make_dir("kevr_rootio_");
    // A fatal assertion inside a helper returns only from that helper, so SetUp has to check and
    // stop here itself.
    if (HasFatalFailure()) return;
    ovu_emsgdir[0] = '\0';  // the build's message file
    LibraryTest::SetUp();
    conf_init.maxroots = kRoots;
    kevr_testing::open_root_table(kRoots, true);
    conf_init.maxmods = kMaxMods;
    conf_init.maxsets = kMaxSets;
    conf_init.maxcals = kMaxCals;
    conf_init.maxscnds = kMaxScnds;
    conf_init.maxkeys = 1000;
    conf_init.addrbufsize = 4096;
    conf_init.logflag = 0;
    conf_init.errlogflag = 0;
    std::snprintf(conf_init.operversion, sizeof conf_init.operversion, "test version 1.0");
    const int sizes[] = {8, 20, 28, 24, 16, 28};
    // Fills entries 230 to 235 in order, so sizes[2], which is 28, lands in size_ofs[232]; the
    // loop bound must match the length of sizes.
    for (int t = 0; t < 6; ++t) size_ofs[230 + t] = sizes[t];
    size_ofs[1] = 4;
    size_ofs[2] = 4;
    size_ofs[4] = 8;
    make_config();
  }

  void TearDown() override {
    kevr_reset_for_tests();
    LibraryTest::TearDown();
  }

  // Set ids 10 and 20 (set type 1, three members), 30 (set type 2, one
  // member); module types 50..52 with one object each; object types 7..9.
  static void make_config() {
    auto* ids = static_cast<KEVR_SETIDS*>(std::calloc(3, sizeof(KEVR_SETIDS)));
    ids[0] = {10, 1, "STK"};
    ids[1] = {20, 1, "STK2"};
    ids[2] = {30, 2, "OTHER"};
    conf_init.setids = ids;
    conf_init.numsetids = 3;
    auto* types = static_cast<KEVR_SETTYPE*>(std::calloc(2, sizeof(KEVR_SETTYPE)));
    types[0].settype = 1;
    types[0].nummods = 3;
    types[0].mods = static_cast<KEVR_MODTYPEINFO*>(std::calloc(3, sizeof(KEVR_MODTYPEINFO)));
    const char* names[] = {"HEAD", "NAMES", "PRICES"};
    for (int i = 0; i < 3; ++i) {
      types[0].mods[i].modid = i + 1;
      // One distinct bit per member: 1, 2 and 4 for the three modules.
      types[0].mods[i].modbit = 1 << i;
      types[0].mods[i].modtype = 50 + i;
      // Position of the module type in conf_init.modtypes, built below in the same order: NAMES
      // has type 51 and index 1, and mt[1].modtype is 51. Reordering either table breaks the
      // match.
      types[0].mods[i].modtypeidx = i;
      std::snprintf(types[0].mods[i].name, 80, "%s", names[i]);
    }
    types[1].settype = 2;
    types[1].nummods = 1;
    types[1].mods = static_cast<KEVR_MODTYPEINFO*>(std::calloc(1, sizeof(KEVR_MODTYPEINFO)));
    // Shares module type 52, at index 2, with PRICES of set type 1, so one module type serves two
    // set types.
    types[1].mods[0] = {9, 1, 52, 2, "LAST"};
    conf_init.settypes = types;
    conf_init.numsettypes = 2;
    auto* mt = static_cast<KEVR_MODTYPE*>(std::calloc(3, sizeof(KEVR_MODTYPE)));
    for (int i = 0; i < 3; ++i) {
      mt[i].modtype = 50 + i;
      mt[i].numobjs = 1;
      mt[i].objs = static_cast<KEVR_MODTYPEELEM*>(std::calloc(1, sizeof(KEVR_MODTYPEELEM)));
      // Ties module types 50, 51 and 52 to object types 7, 8 and 9, which must all have a row in
      // objtypes below.
      mt[i].objs[0].objtype = 7 + i;
    }
    conf_init.modtypes = mt;
    conf_init.nummodtypes = 3;
    auto* ot = static_cast<KEVR_OBJTYPE*>(std::calloc(3, sizeof(KEVR_OBJTYPE)));
    for (int i = 0; i < 3; ++i) ot[i] = {7 + i, 5, 2, 31 + i, "obj"};
    conf_init.objtypes = ot;
    conf_init.numobjtypes = 3;
  }

  static KEVR_CONFIG_ROOT* root(int n) { return config[n]; }
  // Dereferences config[n] without a check, so root n must be open and m must lie within its
  // module table.
  static KEVR_MODULE* mod(int n, int m) { return static_cast<KEVR_MODULE**>(config[n]->moddesc.tab)[m]; }

public:
  // ---- Templates -----------------------------------------------------------------
  static KEVR_OBJ_ELEM* elem(int kind, int objid, int arrtype, int size, int maxarr, int calid = 0) {
    // calloc leaves prev and next null until chain sets them.
    auto* e = static_cast<KEVR_OBJ_ELEM*>(std::calloc(1, sizeof(KEVR_OBJ_ELEM)));
    e->kind = kind;
    e->objid = objid;
    e->maxarr = maxarr;
    e->calid = calid;
    std::snprintf(e->name, sizeof e->name, "obj%d", objid);
    if (kind == KEVR_OBJ_TS) {
      auto* h = static_cast<KEVR_TIMESERIES*>(std::calloc(1, sizeof(KEVR_TIMESERIES)));
      *h = KEVR_TIMESERIES{2, arrtype, 0, size, maxarr, 0, 0, 0, nullptr, nullptr};
      e->obj = h;
    } else if (kind == KEVR_OBJ_ARR) {
      auto* h = static_cast<KEVR_ARRAY*>(std::calloc(1, sizeof(KEVR_ARRAY)));
      *h = KEVR_ARRAY{3, arrtype, 0, size, maxarr, 0, 0, nullptr};
      e->obj = h;
    } else {
      // Any other kind gets a row header, which has no capacity; maxarr is then kept only in the
      // element.
      auto* h = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
      *h = KEVR_ROW{kind, arrtype, 0, size, nullptr};
      e->obj = h;
    }
    return e;
  }
  // Links elements into a template list.
  static KEVR_OBJ_ELEM* chain(std::vector<KEVR_OBJ_ELEM*> v) {
    for (size_t i = 0; i < v.size(); ++i) {
      // The head's prev points to itself, not to null: for a, b, c the prev links are a, a, b. A
      // backward walk must therefore stop at the head, while a forward walk ends at null.
      v[i]->prev = i == 0 ? v[i] : v[i - 1];
      v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
    }
    // An empty list gives null, which new_module accepts as a module with zero objects.
    return v.empty() ? nullptr : v[0];
  }
  static KEVR_MODULE* new_module(int modid, const char* filename, KEVR_OBJ_ELEM* objs) {
    auto* m = static_cast<KEVR_MODULE*>(std::calloc(1, sizeof(KEVR_MODULE)));
    m->objtype = 16;
    m->modid = modid;
    m->modtype = 50;
    m->status = KEVR_SET_CLOSED;
    m->pathkind = 2;
    m->bufsize = 512;
    std::snprintf(m->name, sizeof m->name, "test module %d", modid);
    std::snprintf(m->filename, sizeof m->filename, "%s", filename);
    // The list is stored, not copied, so the module and the caller share the same elements.
    m->objs = objs;
    int n = 0;
    for (KEVR_OBJ_ELEM* e = objs; e; e = e->next) ++n;
    m->numobjs = n;
    // The zero left by calloc would be a valid file descriptor, so -1 marks that no file is open.
    m->buf.fd = -1;
    return m;
  }
  // Appends a calendar slot with `ndays` periods to an open root.
  static KEVR_CONFIG_CAL* add_calendar(int n, int calid, int ndays, int status = 2) {
    KEVR_CONFIG_CAL* c = kevr_testing::new_cal_slot(calid, 2, status);
    c->state = 1;
    c->typeid_ = 7;
    c->spare = 2.5;
    // Leaves room for one entry more than the periods: 5 periods give a capacity of 6.
    c->calobj.maxarr = ndays + 1;
    c->calobj.ndays = ndays;
    std::snprintf(c->calobj.name, sizeof c->calobj.name, "calendar %d", calid);
    return kevr_testing::add_cal_slot(n, c);
  }
};
