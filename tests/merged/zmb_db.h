// A small ZMB database for the set tests: an init file describing ZMB set 250
// with five of its modules (descriptor, information with two hgic arrays, the
// annual descriptive item module, securities and operating segments) and the
// seven secondary indexes of a ZMB root (the two link indexes among them), the
// ZMB code reference in the library's alternate init directory for new sets,
// and a root reference holding the item-module rows and the IID sequence
// keyset items the allocation reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kevr_testing.h"
#include "kevr_root_table.h"
#include "roots/kevr_ref.h"
#include "roots/kevr_rootio.h"
#include "zmb_fixture.h"

namespace zmbtest {

inline constexpr int kSetid = 250;
inline constexpr int kModules = ZMB_DESCRIP | ZMB_INFO | ZMB_DES_ANN | ZMB_SEC | ZMB_OPSEG;

inline std::string zmb_init_text() {
  return "maxroots 4\nmaxmods 40\nmaxsets 8\nmaxcals 8\nmaxcalind 8\nmaxscnds 8\nmaxkeys 1000\n"
         "addrbufsize 65536\nbufmultsize 1\nlogflag 0\nerrlogflag 0\noperversion TEST\n"
         "numsetids 1\n250 250 ZMB Set\n"
         "numsettypes 1\n250 4 5 ZMB Set\n"
         "5001 1 descrip\n5002 2 info\n5003 4 des_ann\n5100 134217728 sec\n5200 268435456 opseg\n"
         "nummodids 5\n5001 5001 descrip\n5002 5002 info\n5003 5003 des ann\n5100 5100 sec\n5200 5200 opseg\n"
         "nummodtypes 5\n"
         "5001 8 0 0 65536 0 0 0 zmb descrip\n"
         "2000 1 0 0 master\n2001 1 0 0 company\n2002 1 0 0 idx_index\n2003 1 0 0 spind\n"
         "2004 4 0 0 seclist\n2005 10 0 0 link\n2006 10 0 0 linkused\n2007 10 0 0 linkrng\n"
         "5002 8 0 0 65536 0 0 0 zmb info\n"
         "2010 5 0 0 comphist\n150 5 0 0 qtnhist\n2011 5 0 0 adjfact\n2012 5 0 0 hgic\n2012 5 0 0 hgic\n"
         "2013 5 0 0 offtitl\n2014 5 0 0 filedate\n2015 5 0 0 ipcd\n"
         "5003 13 0 0 65536 0 0 0 zmb des ann\n"
         "2031 25 101 2 item\n2031 25 101 2 item\n2033 25 101 2 intitem\n"
         "3340 10 0 0 of\n3340 10 0 0 of\n3340 10 0 0 of\n3340 10 0 0 of\n3340 10 0 0 of\n"
         "3320 40 0 0 ev\n3320 40 0 0 ev\n3320 40 0 0 ev\n3320 40 0 0 ev\n3320 40 0 0 ev\n"
         "5100 20 0 0 65536 0 0 0 zmb sec\n"
         "2020 5 0 0 sechist\n2020 5 0 0 sechist\n2021 5 0 0 mthspt\n2021 5 0 0 mthspt\n"
         "2022 5 0 0 msptfn\n2022 5 0 0 msptfn\n2022 5 0 0 mdivfn\n2022 5 0 0 mdivfn\n"
         "2024 5 0 0 spind\n2024 5 0 0 spind\n2025 5 0 0 idxcst\n2025 5 0 0 idxcst\n"
         "2026 5 0 0 spidx\n2026 5 0 0 spidx\n2031 25 101 2 item\n"
         "3320 40 0 0 ev\n3320 40 0 0 ev\n3320 40 0 0 ev\n3320 40 0 0 ev\n3320 40 0 0 ev\n"
         "5200 8 0 0 65536 0 0 0 zmb opseg\n"
         "42 5 0 0 segcur\n43 5 0 0 segsrc\n44 5 0 0 segprod\n45 5 0 0 segcust\n"
         "46 5 0 0 segdtl\n47 5 0 0 segitm\n48 5 0 0 segnaics\n49 5 0 0 seggeo\n"
         "numobjtypes 33\n"
         "2000 5 300 0 master\n2001 5 301 0 company\n2002 5 302 0 idx_index\n2003 5 303 0 spind\n"
         "2004 3 304 0 seclist\n2005 3 305 0 link\n2006 3 306 0 linkused\n2007 3 307 0 linkrng\n"
         "2010 3 310 0 comphist\n150 3 101 0 qtnhist\n2011 3 311 0 adjfact\n2012 3 312 0 hgic\n"
         "2013 3 313 0 offtitl\n2014 3 314 0 filedate\n2015 3 315 0 ipcd\n"
         "2031 2 4 0 item\n2033 2 2 0 intitem\n3340 3 334 0 overflow\n3320 3 332 0 stored\n"
         "2020 3 320 0 sechist\n2021 3 321 0 mthspt\n2022 3 322 0 mthfn\n2024 3 323 0 spind\n"
         "2025 3 324 0 idxcst\n2026 3 325 0 spidx\n"
         "42 3 110 0 segcur\n43 3 111 0 segsrc\n44 3 112 0 segprod\n45 3 113 0 segcust\n"
         "46 3 114 0 segdtl\n47 3 115 0 segitm\n48 3 116 0 segnaics\n49 3 117 0 seggeo\n"
         "numcaltypes 1\n101 25 0 0 Monthly Calendar\n"
         "numcalids 1\n101 101 Monthly Calendar\n"
         "numscdtypes 7\n1 230 0 64 4096\n2 231 0 64 4096\n4 230 0 64 4096\n6 231 0 64 4096\n8 230 0 64 4096\n"
         "11 234 0 64 4096\n12 234 0 64 4096\n"
         "numscdids 7\n1 1 PERMCO\n2 2 CUSIP\n4 4 SICCD\n6 6 TICKER\n8 8 PERMNO\n11 11 PERMNO IID\n"
         "12 12 PRIMARY PERMNO IID\n";
}

// Item-module rows: per kind stored and mapped series counts.
struct ItmModRow {
  int modid;
  int counts[5][2];
};

class ZmbDbTest : public kevr_testing::FreshLibraryTest {
 protected:
  ZmbDbTest() : FreshLibraryTest("kevr_zmbdb_", true) {}
  std::string root;  // ends in '/'
  std::vector<ItmModRow> itm_mods = {{5003, {{2, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}}},
                                     {5100, {{1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}};
  int securities = 2;  // IID sequence keyset items

  void SetUp() override {
    FreshLibraryTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(init_library(zmb_init_text()));
    // Reports carry their location and message number.
    setenv("KEVR_TRACE", "em", 1);
    write_caref(dir);
    std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", dir.c_str());
    root = dir + "db/";
    std::filesystem::create_directory(root);
  }
  void TearDown() override {
    ovu_altinitdir[0] = '\0';
    FreshLibraryTest::TearDown();
  }

  // The seven arrays of "kevr_zmb_ca_ref.bin", one data group among them.
  static void write_caref(const std::string& d) {
    const int types[7][2] = {{350, 282}, {351, 48}, {352, 52}, {353, 92}, {354, 264}, {355, 108}, {356, 72}};
    KEVR_ZMB_ZMB_CA_REF part{};
    KEVR_ARRAY* arrays[7] = {};
    for (int i = 0; i < 7; ++i) kevr_obj_init_arr(&arrays[i], types[i][0], 0, 3, types[i][1], nullptr);
    std::strcpy(static_cast<char*>(arrays[0]->arr), "FUND");
    arrays[0]->num = 1;
    int i = 0;
    for (const auto& a : kevr_zmb::kCaRefArrays) part.*a.arr = arrays[i++];
    ASSERT_EQ(kevr_zmb_save_caref(d.c_str(), &part, 0), 0);
    kevr_zmb::free_caref_part(&part);
  }

  // Gives open root k the reference rows the allocation reads.
  void give_reference(int k) {
    KEVR_CA_REF& ref = config[k]->ca_ref;
    ASSERT_EQ(kevr_freeref(&ref), 0);
    KEVR_ARRAY* mods = nullptr;
    kevr_obj_init_arr(&mods, 407, 0, int(itm_mods.size()) + 1, int(sizeof(KEVR_CA_ITM_MOD)), nullptr);
    for (size_t i = 0; i < itm_mods.size(); ++i) {
      auto& r = static_cast<KEVR_CA_ITM_MOD*>(mods->arr)[i];
      r.itmmodid = itm_mods[i].modid;
      std::memcpy(r.objcnt, itm_mods[i].counts, sizeof r.objcnt);
    }
    mods->num = int(itm_mods.size());
    KEVR_ARRAY* keys = nullptr;
    kevr_obj_init_arr(&keys, 443, 0, securities + 2, int(sizeof(KEVR_KEYSET_ITM)), nullptr);
    for (int i = 0; i < securities; ++i) {
      auto& r = static_cast<KEVR_KEYSET_ITM*>(keys->arr)[i];
      r.keyset = 51 + i;
      std::strcpy(r.itm_name, "IID_SEQ_NUM");
      std::snprintf(r.value, sizeof r.value, "%d", i + 1);
    }
    keys->num = securities;
    ref.kevr_ca_itm_mod_arr = mods;
    ref.kevr_ca_itm_mod = static_cast<KEVR_CA_ITM_MOD*>(mods->arr);
    ref.kevr_keyset_itm_arr = keys;
    ref.kevr_keyset_itm = static_cast<KEVR_KEYSET_ITM*>(keys->arr);
    ref.loaded = 1;
  }

  // Creates the set and opens its root "RW" with the reference rows; the root number.
  int make_set(int wanted = kModules) {
    EXPECT_EQ(kevr_zmb_newset(root.c_str(), kSetid, wanted), 1) << err_msg;
    const int k = kevr_openroot(root.c_str(), "RW");
    EXPECT_GE(k, 0) << err_msg;
    if (k >= 0) give_reference(k);
    err_msg[0] = '\0';
    return k;
  }

  static bool reported(int loc, int msg) { return kevr_testing::reported(loc, msg); }
};

}  // namespace zmbtest
