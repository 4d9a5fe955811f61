// The item handle and its records: initial values, the groups and available
// items of an application, the default date range from the cut date, clearing
// an item's object, and the release of items with what they own.
#include "itm_fixture.h"

#include <cstdio>

using namespace itmtest;

namespace {

// Takes an item handle from initialisation to release, against small reference tables held in
// memory. SetUp leaves a handle bound to application 5 with no groups loaded, so a test first
// adjusts the tables or the application if it needs to, and then calls kevr_itm_init_grp itself.
// TearDown frees whatever the test left on the handle and expects the pointer to be reset. Items
// that a test makes without appending them to a group's list stay its own to free.
class HndlTest : public ItmTest {
 protected:
  Ref ref;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    ItmTest::SetUp();
    // Groups of application 5 in table order: B (number 3), C (0: not
    // offered), D (1), E (2); application 6 has one group.
    ref.set(kGrpInfo, std::vector<KEVR_GRP_INFO>{grp(5, 3, "B"), grp(5, 0, "C"), grp(5, 1, "D"), grp(5, 2, "E"),
                                                 grp(6, 1, "A")});
    // Of these seven rows four should become available: HIDDEN is in a group numbered 0, NOWHERE
    // names a group that has no row, and OTHER belongs to application 6.
    ref.set(kItmMbr, std::vector<KEVR_ITM_MBR>{mbr(5, 1, "B", "ZETA"), mbr(5, 1, "C", "HIDDEN"),
                                               mbr(5, 1, "D", "ALPHA"), mbr(5, 2, "D", "BETA"),
                                               mbr(5, 1, "E", "ALPHA"), mbr(5, 1, "X", "NOWHERE"),
                                               mbr(6, 1, "A", "OTHER")});
    ASSERT_EQ(kevr_itm_init_hndl(&h), 0);
    // Both must be set before kevr_itm_init_grp, which picks its rows from these tables by
    // application.
    h->app_id = 5;
    h->ca_ref = ref.get();
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_free_all(&h), 0);
    EXPECT_EQ(h, nullptr);
    ItmTest::TearDown();
  }
};

TEST_F(HndlTest, InitialValuesOfHandleAndItem) {
  EXPECT_EQ(h->cur_key, -1);
  EXPECT_EQ(h->cur_detail_key, -1);
  EXPECT_EQ(h->beg_date, 0);
  EXPECT_EQ(h->end_date, 99999999);
  EXPECT_STREQ(h->keyset_mode, "TAG");
  EXPECT_STREQ(h->fiscal_mode, "C");
  EXPECT_STREQ(h->currency_mode, "REP");
  EXPECT_STREQ(h->exr_currency, "CAD");
  EXPECT_STREQ(h->fill_flg, "Y");
  EXPECT_STREQ(h->db_kind, "USSTK");
  EXPECT_STREQ(h->keytype, "");
  KEVR_ITM* it = item("X", 0);
  // The index range starts inverted, begin above end, so a new item covers no period.
  EXPECT_EQ(it->begind, 99999999);
  EXPECT_EQ(it->endind, 0);
  EXPECT_EQ(it->end_date, 99999999);
  EXPECT_EQ(kevr_itm_free_itm(&it), 0);
  EXPECT_EQ(it, nullptr);
}

TEST_F(HndlTest, GroupsSortedByNumberAndAvailableItemsByName) {
  ASSERT_EQ(kevr_itm_init_grp(h), 0) << err_msg;
  ASSERT_EQ(h->itm_grp_arr->num, 3);  // C has number 0, A is another application's
  std::vector<std::string> groups;
  for (int g = 0; g < 3; ++g) groups.push_back(h->itm_grp[g].grp_info->grp_name);
  // By number, D is 1, E is 2 and B is 3, while the table order was B, C, D, E.
  EXPECT_EQ(groups, (std::vector<std::string>{"D", "E", "B"}));
  EXPECT_EQ(h->itm_grp[0].out, stdout);
  EXPECT_STREQ(h->itm_grp[0].keyset_mode, "TAG");

  // Rows of groups C and X are not available; ALPHA twice, in two groups.
  ASSERT_EQ(h->itm_avail_arr->num, 4);
  std::vector<std::string> avail;
  for (int i = 0; i < 4; ++i)
    avail.push_back(std::string(h->itm_avail[i].itm_name) + "/" + std::to_string(h->itm_avail[i].grp_num));
  // The order is by name and then by group number, so ALPHA of D (1) comes before ALPHA of E (2);
  // ZETA carries the 3 of group B.
  EXPECT_EQ(avail, (std::vector<std::string>{"ALPHA/1", "ALPHA/2", "BETA/1", "ZETA/3"}));
}

TEST_F(HndlTest, ApplicationWithoutGroupsAndRepeatedInit) {
  h->app_id = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init_grp(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - no available groups for app_id 7\n");

  // The failed call must leave no group array behind, or this first load for application 5 would
  // be refused like the second one below.
  h->app_id = 5;
  ASSERT_EQ(kevr_itm_init_grp(h), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init_grp(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - itm_grp_arr is not NULL in kevr_itm_init_grp\n");
}

TEST_F(HndlTest, GroupsWithoutMembersHaveNoAvailableItems) {
  // Only the member table is replaced. The group rows still match, so the call gets past the
  // groups and fails on the items.
  ref.set(kItmMbr, std::vector<KEVR_ITM_MBR>{mbr(5, 1, "X", "NOWHERE")});
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init_grp(h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - no available data items for app_id 5\n");
}

TEST_F(HndlTest, DefaultDateRangeFromTheCutDate) {
  // The cut date is read from the set's root_info, so the set has to exist first.
  ASSERT_EQ(kevr_itm_init_set(&h->itm_set, 10, 1, "Daily"), 0);
  struct Case {
    const char* cut;
    int rc, beg, end;
  };
  // The begin date is the cut date less 10000, one year in yyyymmdd form: 20231229 gives 20221229.
  // Both 10000000 and 99999999 are refused while their inner neighbours pass. In the text form, an
  // unknown month and a day of 32 are refused. The dates in failing rows are not compared.
  const Case cases[] = {
      {"20231229", 0, 20221229, 20231229}, {"10000001", 0, 9990001, 10000001}, {"99999998", 0, 99989998, 99999998},
      {"10000000", -1, 0, 99999999},        {"99999999", -1, 0, 99999999},    {"", -1, 0, 99999999},
      {"Mon Feb  5 09:30:00 2024", 0, 20230205, 20240205},  // the roots' own form
      {"Sun Xyz  5 09:30:00 2024", -1, 0, 99999999}, {"Sun Feb 32 09:30:00 2024", -1, 0, 99999999},
  };
  for (const Case& c : cases) {
    // Back to the defaults each time, so that a range left by the previous case cannot pass for
    // this one's result.
    h->beg_date = 0;
    h->end_date = 99999999;
    std::snprintf(h->itm_set->root_info.cutoff_date, sizeof h->itm_set->root_info.cutoff_date, "%s", c.cut);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_itm_set_hndl_daterng(h), c.rc) << c.cut;
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.rc != 0) {
      // A position of 0 from rfind means the message starts with this text; what follows it is
      // left open.
      EXPECT_EQ(err.rfind("Error - invalid cut date ", 0), 0u) << c.cut;
    } else {
      EXPECT_EQ(h->beg_date, c.beg) << c.cut;
      EXPECT_EQ(h->end_date, c.end) << c.cut;
    }
  }
  // A range the caller fixed stays.
  h->daterng_flg = 1;
  // The set still holds the last case's refused cut date, so the 0 returned below also shows that
  // a fixed range does not depend on it.
  h->beg_date = 19900101;
  h->end_date = 19901231;
  EXPECT_EQ(kevr_itm_set_hndl_daterng(h), 0);
  EXPECT_EQ(h->beg_date, 19900101);
  EXPECT_EQ(h->end_date, 19901231);
}

TEST_F(HndlTest, ClearingSkipsGlobalItemsAndRefusesUnknownKinds) {
  KEVR_ITM_INFO local = info("LOCAL", KEVR_ELEM_INT, 4);
  KEVR_ITM_INFO global = info("GLOBAL", KEVR_ELEM_INT, 4, 0, "GBL");
  const int value = 42;
  KEVR_ITM* a = item("LOCAL", 0);
  KEVR_ITM* b = item("GLOBAL", 0);
  a->itm_info = &local;
  // The two items differ only in the "GBL" of their info, which is what exempts b from clearing.
  b->itm_info = &global;
  ASSERT_EQ(kevr_itm_bind_row(a, &value), 0);
  ASSERT_EQ(kevr_itm_bind_row(b, &value), 0);
  EXPECT_EQ(kevr_itm_clear_itm(a, KEVR_CLEAR_ALL), 0);
  EXPECT_EQ(kevr_itm_clear_itm(b, KEVR_CLEAR_ALL), 0);
  // Only the loss of 42 is checked, not the value that clearing writes.
  EXPECT_NE(*static_cast<int*>(a->src_arr), 42);
  EXPECT_EQ(*static_cast<int*>(b->src_arr), 42);

  // Nothing is bound to this item, so its objtype is still 0, a kind that clearing does not
  // handle.
  KEVR_ITM* c = item("NOKIND", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_clear_itm(c, KEVR_CLEAR_ALL), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - invalid objtype 0 in kevr_itm_clear_itm\n");
  for (KEVR_ITM* it : {a, b, c}) EXPECT_EQ(kevr_itm_free_itm(&it), 0);
}

TEST_F(HndlTest, KeysetElementReleasesItsHeaderChain) {
  KEVR_ITM* elem = item("KEYSET", 1);
  KEVR_ITM_INFO row_info = info("HDR", KEVR_ELEM_TEXT, 24);
  const char value[24] = "text";  // the row takes its width's bytes
  for (const char* name : {"H1", "H2", "H3"}) {
    KEVR_ITM* hdr = append(&elem->mbr_next, item(name, 1));
    hdr->itm_info = &row_info;
    ASSERT_EQ(kevr_itm_bind_row(hdr, value), 0);  // each header owns a row
  }
  // This releases the chain below the element but not the element itself, which is why elem can
  // still be read here and is freed separately at the end.
  EXPECT_EQ(kevr_itm_free_keyset_elem(elem), 0);
  EXPECT_EQ(elem->mbr_next, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_free_keyset_elem(nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - NUll keyset pointer in kevr_itm_free_keyset_elem\n");
  EXPECT_EQ(kevr_itm_free_itm(&elem), 0);
}

}  // namespace

namespace {

// Clearing before a read: a structure group clears its structure items,
// whose object the members share; another group its requested items; the
// release takes the items, their own objects and the group's texts.
class ClearTest : public HndlTest {};

TEST_F(ClearTest, StructureGroupsClearTheirStructureItems) {
  // The "S" makes STRUCT a structure group; PLAIN has no such mark and is cleared through its
  // requested items.
  ref.set(kGrpInfo, std::vector<KEVR_GRP_INFO>{grp(5, 1, "PLAIN"), grp(5, 2, "STRUCT", "S")});
  ref.set(kItmMbr, std::vector<KEVR_ITM_MBR>{mbr(5, 1, "PLAIN", "A"), mbr(5, 1, "STRUCT", "M")});
  ASSERT_EQ(kevr_itm_init_grp(h), 0);
  KEVR_ITM_GRP& plain = h->itm_grp[0];
  KEVR_ITM_GRP& strct = h->itm_grp[1];
  KEVR_ITM_INFO word = info("W", KEVR_ELEM_INT, 4);
  const int v = 7;
  KEVR_ITM* a = append(&plain.itm_list, item("A", 1, 1));
  KEVR_ITM* s = append(&strct.struct_list, item("REC", 1, 2));
  KEVR_ITM* m = append(&strct.itm_list, item("M", 1, 2));
  for (KEVR_ITM* it : {a, s}) {
    it->itm_info = &word;
    ASSERT_EQ(kevr_itm_bind_row(it, &v), 0);
  }
  // The member presents its structure's row.
  KEVR_STRUCT_MBR row{};
  m->struct_mbr = &row;
  m->itm_info = &word;
  // M borrows the row that REC was bound to and does not claim it through own_obj, so the row is
  // released once, with REC. The objtype is set by hand because kevr_itm_bind_row is not called
  // for M.
  m->obj = m->src_obj = s->obj;
  m->src_arr = s->src_arr;
  m->objtype = KEVR_OBJ_ROW;
  s->mbr_next = m;

  ASSERT_EQ(kevr_itm_clear(h, 0), 0) << err_msg;
  EXPECT_NE(*static_cast<int*>(a->src_arr), 7);
  EXPECT_NE(*static_cast<int*>(m->src_arr), 7);

  // Texts of the group are released with it.
  strct.uniq_itm = static_cast<char**>(std::malloc(2 * sizeof(char*)));
  // The array and its strings come from the C heap because kevr_itm_free_grp takes them over. The
  // count set below has to match the entries filled.
  strct.uniq_itm[0] = strdup("M");
  strct.uniq_itm[1] = strdup("REC");
  strct.uniq_itm_cnt = 2;
  // The references plain and strct are read after this call, so the group array itself has to
  // outlive it. Freeing here also means that TearDown meets no items pointing at the locals word
  // and row.
  EXPECT_EQ(kevr_itm_free_grp(h), 0);
  EXPECT_EQ(strct.uniq_itm, nullptr);
  EXPECT_EQ(strct.itm_list, nullptr);
  EXPECT_EQ(strct.struct_list, nullptr);
  EXPECT_EQ(plain.itm_list, nullptr);
}

}  // namespace
