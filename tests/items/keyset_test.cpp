// Keyset elements and their header items by keyset mode, filled and sorted
// in mode EXP; item lists filled to every keyset of their group and put in
// keyset-major order.
#include <algorithm>

#include "catalog_fixture.h"

using namespace itmtest;

namespace {

class KeysetTest : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    add_merged_objects(cat);
    add_summary_keyset(cat);
  }
  void set_mode(const char* mode) { std::snprintf(h->keyset_mode, sizeof h->keyset_mode, "%s", mode); }
  // The header items of each element of a group: "KEYSET/ks: NAME=value ...".
  static std::vector<std::string> headers(const KEVR_ITM_GRP* g) {
    std::vector<std::string> out;
    for (const KEVR_ITM* e = g->keyset_elem; e != nullptr; e = e->next) {
      std::string line = std::string(e->itm_name) + "/" + std::to_string(e->keyset) + ":";
      for (const KEVR_ITM* it = e->mbr_next; it != nullptr; it = it->next) {
        EXPECT_EQ(it->keyset, e->keyset);
        EXPECT_EQ(it->objtype, KEVR_OBJ_ROW);
        const std::string value = it->itm_info->type == KEVR_ELEM_INT
                                      ? std::to_string(*static_cast<const int*>(it->src_arr))
                                      : std::string(static_cast<const char*>(it->src_arr),
                                                    strnlen(static_cast<const char*>(it->src_arr), size_t(it->itm_info->len)));
        line += " " + std::string(it->itm_name) + "=" + value;
      }
      out.push_back(line);
    }
    return out;
  }
  void load(const char* list, int flag = KEVR_ITM_MATCH_SKIP) {
    ASSERT_EQ(kevr_itm_load(h, list, flag), 0) << list << ": " << err_msg;
  }
};

TEST_F(KeysetTest, OneElementPerKeysetWithTheHeadersOfTheMode) {
  load_reference();
  new_handle(kMerged);
  load("PRCCM.1;CSHOM.1;PRCCM.3");
  KEVR_ITM_GRP* sec = group("ZMB_SEC");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(sec->keyset_cnt, 2);
  EXPECT_EQ(headers(sec), (std::vector<std::string>{"KEYSET/51: KEYSET_TAG=01", "KEYSET/53: KEYSET_TAG=03"}));
  EXPECT_EQ(sec->keyset_elem->data_itm, sec->itm_list->data_itm);  // from the keyset's first item
  EXPECT_EQ(sec->keyset_elem->objtype, KEVR_OBJ_TS);
  EXPECT_EQ(sec->keyset_elem->keyset_ref->keyset, 51);
  EXPECT_EQ(group("ANNUAL")->keyset_elem, nullptr);

  // Another mode rebuilds every header; a new keyset gets a new element.
  set_mode(KEVR_ITM_KEYSET_NUM);
  load("CSHOM.2");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(sec->keyset_cnt, 3);
  EXPECT_STREQ(sec->keyset_mode, "NUM");
  EXPECT_EQ(headers(sec),
            (std::vector<std::string>{"KEYSET/51: KEYSET=51", "KEYSET/53: KEYSET=53", "KEYSET/52: KEYSET=52"}));
  set_mode(KEVR_ITM_KEYSET_EXP);
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(headers(sec), (std::vector<std::string>{"KEYSET/51: IID=01", "KEYSET/53: IID=03", "KEYSET/52: IID=02"}));
  set_mode("XYZ");  // a mode of no headers
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(headers(sec), (std::vector<std::string>{"KEYSET/51:", "KEYSET/53:", "KEYSET/52:"}));

  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load_keyset(&sec->keyset_elem, nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - NULL itm pointer in kevr_itm_load_keyset\n");
}

TEST_F(KeysetTest, AnElementPresentsItsItemsObjectWithoutOwningIt) {
  load_reference();
  new_handle(kMerged);
  // ATQ/2 has no data item of its own (flag 1); the element takes FYRQ's.
  load("ATQ.2", KEVR_ITM_MATCH_DEFAULT);
  load("FYRQ.2");
  KEVR_ITM_GRP* q = group("QUARTERLY");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(q->keyset_cnt, 1);
  EXPECT_EQ(q->itm_list->data_itm, nullptr);
  EXPECT_EQ(q->keyset_elem->data_itm, q->itm_list->next->data_itm);

  // Alone, ATQ/2 gives its element no data item. Bound as the handle's open
  // binds them, the item has a row of its own and the element presents the
  // same row; releasing the handle frees the row once.
  new_handle(kMerged);
  load("ATQ.2", KEVR_ITM_MATCH_DEFAULT);
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  q = group("QUARTERLY");
  ASSERT_EQ(q->keyset_elem->data_itm, nullptr);
  ASSERT_EQ(kevr_itm_bind_row(q->itm_list, nullptr), 0);
  q->keyset_elem->obj = q->keyset_elem->src_obj = q->itm_list->obj;
  q->keyset_elem->src_arr = q->itm_list->src_arr;
  q->keyset_elem->objtype = KEVR_OBJ_ROW;
  EXPECT_EQ(kevr_itm_free_all(&h), 0);
}

TEST_F(KeysetTest, AGroupOfKeysetZeroAloneHasNoHeaders) {
  cat.dataitems.push_back({"FYRA", 0, 5003, 2033, 1, 1, KEVR_CALID_ANNUAL, "F", 0, ""});
  load_reference();
  for (const char* mode : {KEVR_ITM_KEYSET_NUM, KEVR_ITM_KEYSET_TAG}) {
    new_handle(kMerged);
    set_mode(mode);
    load("FYRA.0");
    ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
    EXPECT_EQ(headers(group("ANNUAL")), std::vector<std::string>{"KEYSET/0:"}) << mode;
  }
  load("FYRA.1");  // with a second keyset both elements have headers
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(headers(group("ANNUAL")),
            (std::vector<std::string>{"KEYSET/0: KEYSET_TAG=NONE", "KEYSET/1: KEYSET_TAG=STD"}));
}

TEST_F(KeysetTest, ExpandedHeadersAreFilledAndSorted) {
  load_reference();
  new_handle(kMerged);
  set_mode(KEVR_ITM_KEYSET_EXP);
  load("ATQ.1;FYRQ.2;AT.1");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  KEVR_ITM_GRP* q = group("QUARTERLY");
  EXPECT_EQ(headers(q), (std::vector<std::string>{"KEYSET/1: CONSOL=C DATAFMT=STD INDFMT=INDL POPSRC=D",
                                                  "KEYSET/2: DATAFMT=SUMM_STD INDFMT=INDL"}));
  // Sorting before filling misses a header.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_sort_keysetlist(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - item: CONSOL keyset: 2 not found in itm_list\n");
  // Filling adds the names keyset 2 lacks with a blank; sorting orders both.
  ASSERT_EQ(kevr_itm_fill_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(headers(q)[1], "KEYSET/2: DATAFMT=SUMM_STD INDFMT=INDL CONSOL=  POPSRC= ");
  ASSERT_EQ(kevr_itm_sort_keysetlist(h), 0) << err_msg;
  EXPECT_EQ(headers(q), (std::vector<std::string>{"KEYSET/1: CONSOL=C DATAFMT=STD INDFMT=INDL POPSRC=D",
                                                  "KEYSET/2: CONSOL=  DATAFMT=SUMM_STD INDFMT=INDL POPSRC= "}));
  ASSERT_EQ(q->uniq_keyset_elem_cnt, 4);
  EXPECT_STREQ(q->uniq_keyset_elem[0], "CONSOL");
  // A group of one element is neither filled nor sorted.
  EXPECT_EQ(headers(group("ANNUAL")),
            std::vector<std::string>{"KEYSET/1: CONSOL=C DATAFMT=STD INDFMT=INDL POPSRC=D"});
}

TEST_F(KeysetTest, MoreThanTenHeaderNames) {
  // Keyset 3 of twelve fields: the group's elements have sixteen names.
  std::vector<std::pair<std::string, std::string>> fields;
  for (int i = 12; i >= 1; --i) {
    char name[8];
    std::snprintf(name, sizeof name, "W%02d", i);
    fields.push_back({name, "v"});
    kevr_dbb::CatItem field;
    field.name = name;
    field.type = KEVR_ELEM_TEXT;
    field.len = 8;
    field.derived = "Y";
    cat.items.push_back(field);
  }
  cat.keysets.push_back({3, "WIDE", fields});
  cat.dataitems.push_back({"ATQ", 3, 5020, 2031, 1, 1, KEVR_CALID_QUARTERLY, "F", 0, ""});
  load_reference();
  new_handle(kMerged);
  set_mode(KEVR_ITM_KEYSET_EXP);
  load("ATQ.1,3");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_fill_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_sort_keysetlist(h), 0) << err_msg;
  KEVR_ITM_GRP* q = group("QUARTERLY");
  ASSERT_EQ(q->uniq_keyset_elem_cnt, 16);
  std::vector<std::string> names;
  for (int i = 0; i < q->uniq_keyset_elem_cnt; ++i) names.push_back(q->uniq_keyset_elem[i]);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const KEVR_ITM* e = q->keyset_elem; e != nullptr; e = e->next) {
    std::vector<std::string> chain_names;
    for (const KEVR_ITM* it = e->mbr_next; it != nullptr; it = it->next) chain_names.push_back(it->itm_name);
    EXPECT_EQ(chain_names, names) << e->keyset;
  }
}

// ---- Filling and sorting item lists -----------------------------------------------------

TEST_F(KeysetTest, FilledListsReadKeysetByKeyset) {
  load_reference();
  new_handle(kDailyStock);
  load("PRC.10,20;BID.10");
  KEVR_ITM_GRP* p = group("PRICES");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  // Sorting an unfilled list misses BID/20 and leaves the list as it was.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_sort_itmlist(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - item: BID keyset: 20 not found in itm_list\n");
  EXPECT_EQ(chain(p->itm_list), (std::vector<std::string>{"PRC/10", "PRC/20", "BID/10"}));
  ASSERT_EQ(kevr_itm_fill_itmlist(h), 0) << err_msg;
  EXPECT_EQ(chain(p->itm_list), (std::vector<std::string>{"PRC/10", "PRC/20", "BID/10", "BID/20"}));
  EXPECT_NE(p->itm_list->next->next->next->data_itm, nullptr);  // keyset 20 holds BID
  EXPECT_EQ(p->itm_cnt, 4);
  ASSERT_EQ(p->uniq_itm_cnt, 2);
  EXPECT_STREQ(p->uniq_itm[0], "PRC");  // in the order first named
  ASSERT_EQ(kevr_itm_sort_itmlist(h), 0) << err_msg;
  EXPECT_EQ(chain(p->itm_list), (std::vector<std::string>{"PRC/10", "BID/10", "PRC/20", "BID/20"}));

  // One keyset, or one item name: neither filled nor sorted.
  for (const char* list : {"BID;PRC", "PRC.20,10"}) {
    new_handle(kDailyStock);
    load(list);
    const std::vector<std::string> before = chain(group("PRICES")->itm_list);
    ASSERT_EQ(kevr_itm_load_keysetlist(h), 0);
    ASSERT_EQ(kevr_itm_fill_itmlist(h), 0);
    ASSERT_EQ(kevr_itm_sort_itmlist(h), 0);
    EXPECT_EQ(chain(group("PRICES")->itm_list), before) << list;
  }
}

TEST_F(KeysetTest, FillingFallsBackToTheDefaultKeyset) {
  load_reference();
  new_handle(kMerged);
  load("ATQ.1;FYRQ.1,2");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_fill_itmlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_sort_itmlist(h), 0) << err_msg;
  const KEVR_ITM_GRP* q = group("QUARTERLY");
  EXPECT_EQ(chain(q->itm_list), (std::vector<std::string>{"ATQ/1", "FYRQ/1", "ATQ/2", "FYRQ/2"}));
  EXPECT_EQ(q->itm_list->next->next->data_itm, nullptr);  // ATQ/2: kept unbound
  // An annual item has no fiscal-year item in keyset 2: filling fails.
  new_handle(kMerged);
  load("SALE.1;AT.1,2");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_fill_itmlist(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Keyset 2 for item FYRA not found in KEVR_DATA_ITM\n");
}

TEST_F(KeysetTest, ItemsNamedLikeHeaderItemsKeepBothLists) {
  // CONSOL requested in the quarterly group: the group index then holds the
  // item and keyset 1's header item of that name and keyset.
  for (kevr_dbb::CatGroup& g : cat.groups)
    if (g.app_id == kMerged && g.name == "QUARTERLY") g.items.push_back("CONSOL");
  load_reference();
  new_handle(kMerged);
  set_mode(KEVR_ITM_KEYSET_EXP);
  load("CONSOL.1;ATQ.1;FYRQ.2", KEVR_ITM_MATCH_DEFAULT);
  KEVR_ITM_GRP* q = group("QUARTERLY");
  ASSERT_EQ(kevr_itm_load_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_fill_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_fill_itmlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_load_grp_itm_idx(q, nullptr), 0);
  ASSERT_EQ(kevr_itm_sort_keysetlist(h), 0) << err_msg;
  ASSERT_EQ(kevr_itm_sort_itmlist(h), 0) << err_msg;
  EXPECT_EQ(chain(q->itm_list),
            (std::vector<std::string>{"CONSOL/1", "ATQ/1", "FYRQ/1", "CONSOL/2", "ATQ/2", "FYRQ/2"}));
  EXPECT_EQ(headers(q), (std::vector<std::string>{"KEYSET/1: CONSOL=C DATAFMT=STD INDFMT=INDL POPSRC=D",
                                                  "KEYSET/2: CONSOL=  DATAFMT=SUMM_STD INDFMT=INDL POPSRC= "}));
}

}  // namespace
