// Handles on the reference every test database carries (the builder's
// catalog written as a reference file and loaded again), without a database:
// item lists, item loading, keyset elements and filling read the reference
// alone. A test may change the catalog before the reference is written.
#pragma once

#include <string>
#include <vector>

#include "dbb_catalog.h"
#include "items/kevr_itm_load.h"
#include "itm_fixture.h"
#include "roots/kevr_ref.h"

namespace itmtest {

// Application ids of the catalog.
enum App { kDailyStock = 31, kMerged = 7 };

// The object ids of the merged set, which a merged database's own catalog
// describes: the master row and the item series by kind.
inline void add_merged_objects(kevr_dbb::Catalog& c) {
  for (const kevr_dbb::CatObjType& t :
       {kevr_dbb::CatObjType{2000, KEVR_OBJ_ROW, 300, 0, "master"}, kevr_dbb::CatObjType{2031, KEVR_OBJ_TS, 4, 0, "item"},
        kevr_dbb::CatObjType{2033, KEVR_OBJ_TS, 2, 0, "intitem"}, kevr_dbb::CatObjType{2034, KEVR_OBJ_TS, 331, 0, "txtitem"},
        kevr_dbb::CatObjType{2035, KEVR_OBJ_TS, 5, 0, "fnitem"}, kevr_dbb::CatObjType{2036, KEVR_OBJ_TS, 2, 0, "dcitem"}})
    c.objtypes.push_back(t);
}

// A second company keyset of the merged set, 2 "SUMM" (fields INDFMT and
// DATAFMT only), holding the quarterly fiscal-year item FYRQ and the assets
// with their footnote, but not the other quarterly items.
inline void add_summary_keyset(kevr_dbb::Catalog& c) {
  c.keysets.push_back({2, "SUMM", {{"INDFMT", "INDL"}, {"DATAFMT", "SUMM_STD"}}});
  c.dataitems.push_back({"FYRQ", 2, 5004, 2033, 1, 1, KEVR_CALID_QUARTERLY, "F", 0, ""});
  c.dataitems.push_back({"AT", 2, 5010, 2031, 1, 1, KEVR_CALID_ANNUAL, "F", 0, ""});
  c.dataitems.push_back({"AT_FN", 2, 5010, 2035, 1, 1, KEVR_CALID_ANNUAL, "F", 0, ""});
}

class CatalogTest : public ItmTest {
 protected:
  kevr_dbb::Catalog cat = kevr_dbb::catalog_for(kevr_dbb::InitOptions{});
  KEVR_CA_REF ref{};
  KEVR_ITM_HNDL* h = nullptr;

  void TearDown() override {
    EXPECT_EQ(kevr_itm_free_all(&h), 0) << err_msg;
    kevr_freeref(&ref);
    ItmTest::TearDown();
  }
  // Writes the catalog as a reference file and loads it with its indexes.
  void load_reference() {
    EXPECT_EQ(kevr_itm_free_all(&h), 0);
    kevr_freeref(&ref);
    ref = KEVR_CA_REF{};
    std::string err;
    ASSERT_EQ(kevr_dbb::write_reference(dir + "ref.bin", cat, &err), 0) << err;
    ASSERT_EQ(kevr_caref_load((dir + "ref.bin").c_str(), &ref), 0) << err_msg;
    ASSERT_EQ(kevr_caref_load_altindex(&ref), 0) << err_msg;
  }
  // A new handle of the application on the reference, with its groups.
  void new_handle(int app) {
    ASSERT_EQ(kevr_itm_free_all(&h), 0);
    ASSERT_EQ(kevr_itm_init_hndl(&h), 0);
    h->app_id = app;
    h->ca_ref = &ref;
    ASSERT_EQ(kevr_itm_init_grp(h), 0) << err_msg;
  }
  KEVR_ITM_GRP* group(const char* name) {
    for (int g = 0; h != nullptr && g < h->itm_grp_arr->num; ++g)
      if (std::string(h->itm_grp[g].grp_info->grp_name) == name) return &h->itm_grp[g];
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }
  // 1-based place of a group in the handle.
  int place(const char* name) { return int(group(name) - h->itm_grp) + 1; }

  // Every entry of the handle's groups, group by group: "GROUP ITEM/keyset",
  // with "(text)" when the entry has a parameter text.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (int g = 0; h != nullptr && g < h->itm_grp_arr->num; ++g)
      for (const KEVR_ITM* it = h->itm_grp[g].itm_list; it != nullptr; it = it->next) {
        std::string e = std::string(h->itm_grp[g].grp_info->grp_name) + " " + it->itm_name + "/" +
                        std::to_string(it->keyset);
        if (it->itm_opt[0] != '\0') e += std::string("(") + it->itm_opt + ")";
        out.push_back(e);
      }
    return out;
  }
  // The entries of one chain: "ITEM/keyset".
  static std::vector<std::string> chain(const KEVR_ITM* it) {
    std::vector<std::string> out;
    for (; it != nullptr; it = it->next) out.push_back(std::string(it->itm_name) + "/" + std::to_string(it->keyset));
    return out;
  }
};

}  // namespace itmtest
