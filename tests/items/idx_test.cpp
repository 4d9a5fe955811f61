// Item indexes: the handle's item index keeps the lowest group's entry of each
// (name, keyset); the class index leaves out structure members and source
// items; group indexes take single insertions in order and refuse a
// duplicate; the finds.
#include "itm_fixture.h"

using namespace itmtest;

namespace {

// Checks the sorted indexes built over the items of a handle's groups. SetUp loads three groups,
// and add() appends items to their lists, which own them until release. The indexes hold only
// pointers to those items, so a test loads or reloads an index after adding. Items inserted singly
// into a group index belong to no list, and the test frees them.
class IdxTest : public ItmTest {
 protected:
  Ref ref;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    ItmTest::SetUp();
    ref.set(kGrpInfo, std::vector<KEVR_GRP_INFO>{grp(5, 1, "G1", "", "SEC"), grp(5, 2, "G2", "", "COMP"),
                                                 grp(5, 3, "G3", "S", "SEC")});
    // One member row is enough, but it is needed: kevr_itm_init_grp fails when an application has
    // no available items.
    ref.set(kItmMbr, std::vector<KEVR_ITM_MBR>{mbr(5, 1, "G1", "PRC")});
    ASSERT_EQ(kevr_itm_init_hndl(&h), 0);
    h->app_id = 5;
    h->ca_ref = ref.get();
    ASSERT_EQ(kevr_itm_init_grp(h), 0);
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_free_all(&h), 0);
    ItmTest::TearDown();
  }
  // The groups are sorted by number and numbered from 1 without gaps, so number 3 is at position
  // 2.
  KEVR_ITM_GRP& group(int number) { return h->itm_grp[number - 1]; }
  KEVR_ITM* add(int number, const char* name, int ks, bool structure = false) {
    KEVR_ITM* it = item(name, ks, number);
    put(it->ent_class, group(number).grp_info->ent_class);
    return append(structure ? &group(number).struct_list : &group(number).itm_list, it);
  }
};

TEST_F(IdxTest, ItemIndexKeepsTheLowestGroupOfEachNameAndKeyset) {
  KEVR_ITM* low = add(2, "PRC", 1);
  add(3, "PRC", 1, true);
  add(2, "PRC", 2);
  add(1, "VOL", 1);
  KEVR_ITM* high = add(3, "VOL", 1);
  // Added after the higher group's entry, the lower group's still wins.
  KEVR_ITM* lowest = add(1, "PRC", 1);
  ASSERT_EQ(kevr_itm_load_itm_idx(h), 0);
  // Six items give three entries: PRC/1 occurs in groups 2, 3 and 1, and VOL/1 in groups 1 and 3.
  // The structure list of group 3 takes part as well.
  EXPECT_EQ(names_of(h->itm_idx_arr), (std::vector<std::string>{"PRC/1", "PRC/2", "VOL/1"}));
  KEVR_ITM* found = nullptr;
  EXPECT_EQ(kevr_itm_find(h, "PRC", 1, &found), 0);
  EXPECT_EQ(found, lowest);
  EXPECT_NE(found, low);
  EXPECT_EQ(kevr_itm_find(h, "VOL", 1, &found), 0);
  EXPECT_NE(found, high);
  EXPECT_EQ(found->grp_seq, 1);
  // A miss returns -2 and nulls the output, while a null output pointer is an error, -1.
  EXPECT_EQ(kevr_itm_find(h, "VOL", 2, &found), -2);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(kevr_itm_find(h, "PRC", 1, nullptr), -1);

  // A rebuild over more entries makes room for them.
  for (int k = 10; k < 40; ++k) add(2, "MANY", k);
  ASSERT_EQ(kevr_itm_load_itm_idx(h), 0);
  // Keysets 10 to 39 add 30 entries to the 3 already there.
  EXPECT_EQ(h->itm_idx_arr->num, 33);
}

TEST_F(IdxTest, FindWithoutIndexAndByTheFirst23Characters) {
  // A non-null start value, never dereferenced, shows that a miss resets the output even when
  // there is no index.
  KEVR_ITM* found = reinterpret_cast<KEVR_ITM*>(1);
  EXPECT_EQ(kevr_itm_find(h, "PRC", 1, &found), -2);
  EXPECT_EQ(found, nullptr);
  // The stored name has 23 characters and the one searched for has 26, so names that differ only
  // after the 23rd find the same item.
  KEVR_ITM* it = add(1, "ABCDEFGHIJKLMNOPQRSTUVW", 1);
  ASSERT_EQ(kevr_itm_load_itm_idx(h), 0);
  EXPECT_EQ(kevr_itm_find(h, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, &found), 0);
  EXPECT_EQ(found, it);
}

TEST_F(IdxTest, ClassIndexLeavesOutMembersAndSourceItems) {
  add(1, "PRC", 1);
  KEVR_ITM* member = add(3, "NAMEDT", 1);
  KEVR_STRUCT_MBR row{};
  member->struct_mbr = &row;
  KEVR_ITM* source = add(2, "SRC", 1);
  // A grp_seq of -1 marks a source item, and a non-null struct_mbr marks a structure member.
  source->grp_seq = -1;
  add(2, "ATQ", 1);
  ASSERT_EQ(kevr_itm_load_alt_itm_idx(h, 1), 0);
  EXPECT_EQ(names_of(h->itm_cls_idx_arr), (std::vector<std::string>{"ATQ/1", "PRC/1"}));
  // Mode 2 drops the class index alone; mode 0 below drops the item index too.
  EXPECT_EQ(kevr_itm_free_alt_itm_idx(h, 2), 0);
  EXPECT_EQ(h->itm_cls_idx_arr, nullptr);
  EXPECT_NE(h->itm_idx_arr, nullptr);
  EXPECT_EQ(kevr_itm_free_alt_itm_idx(h, 0), 0);
  EXPECT_EQ(h->itm_idx_arr, nullptr);
  // The local row ends with this test, but the item lives until TearDown, so the pointer must not
  // stay.
  member->struct_mbr = nullptr;
}

TEST_F(IdxTest, GroupIndexInsertions) {
  KEVR_ITM_GRP& g = group(2);
  add(2, "MMM", 1);
  // With a null item the whole index is built from the group's lists; with an item, that one is
  // inserted.
  ASSERT_EQ(kevr_itm_load_grp_itm_idx(&g, nullptr), 0);
  EXPECT_EQ(g.grp_idx_arr->maxarr, 101);  // room for 100 more
  // Below all, between, above all, and a duplicate.
  KEVR_ITM* a = item("AAA", 1, 2);
  KEVR_ITM* b = item("MMM", 2, 2);
  KEVR_ITM* c = item("ZZZ", 1, 2);
  KEVR_ITM* dup = item("MMM", 1, 2);
  EXPECT_EQ(kevr_itm_load_grp_itm_idx(&g, c), 0);
  EXPECT_EQ(kevr_itm_load_grp_itm_idx(&g, a), 0);
  EXPECT_EQ(kevr_itm_load_grp_itm_idx(&g, b), 0);
  // A duplicate returns 2 and leaves the index as it was.
  EXPECT_EQ(kevr_itm_load_grp_itm_idx(&g, dup), 2);
  EXPECT_EQ(names_of(g.grp_idx_arr), (std::vector<std::string>{"AAA/1", "MMM/1", "MMM/2", "ZZZ/1"}));

  // Past the spare places the index grows and stays in order.
  std::vector<KEVR_ITM*> more;
  // Keysets run down from 1000 to 751, so each new entry goes before the earlier NNN ones and
  // after MMM/2, shifting the tail every time.
  for (int k = 0; k < 250; ++k) {
    more.push_back(item("NNN", 1000 - k, 2));
    ASSERT_EQ(kevr_itm_load_grp_itm_idx(&g, more.back()), 0);
  }
  ASSERT_EQ(g.grp_idx_arr->num, 254);
  // Taken only after the insertions, since growth may move the array.
  auto** e = static_cast<KEVR_ITM**>(g.grp_idx_arr->arr);
  for (int i = 1; i < g.grp_idx_arr->num; ++i) EXPECT_LT(kevr_itm_cmp_idx_nk(&e[i - 1], &e[i]), 0) << i;
  for (KEVR_ITM* it : more) kevr_itm_free_itm(&it);
  for (KEVR_ITM* it : {a, b, c, dup}) kevr_itm_free_itm(&it);
}

TEST_F(IdxTest, GroupIndexHoldsHeaderItemsAndFindRebuildsIt) {
  KEVR_ITM_GRP& g = group(1);
  add(1, "PRC", 1);
  KEVR_ITM* elem = append(&g.keyset_elem, item("KEYSET", 1, 1));
  append(&elem->mbr_next, item("HDR", 1, 1));
  // Set by hand to count PRC, KEYSET and HDR.
  g.itm_cnt = 3;
  KEVR_ITM* found = nullptr;
  // No index was loaded before this, so the find has to build it.
  EXPECT_EQ(kevr_itm_find_grp_itm(&g, "HDR", 1, &found), 0);
  EXPECT_EQ(found, elem->mbr_next);
  EXPECT_EQ(names_of(g.grp_idx_arr), (std::vector<std::string>{"HDR/1", "KEYSET/1", "PRC/1"}));
  EXPECT_EQ(kevr_itm_find_grp_itm(&g, "", 1, &found), -2);
  // An empty group clears its index.
  EXPECT_EQ(kevr_itm_free_grp(h), 0);
  EXPECT_EQ(kevr_itm_load_grp_itm_idx(&g, nullptr), 0);
}

}  // namespace
