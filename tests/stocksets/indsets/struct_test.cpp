// The index set structure without a root: emptying, clearing, freeing, item
// binding and the data test of object lists.
#include "ind_fixture.h"
#include "kevr_ref_layout.h"
#include "storage/kevr_msg.h"

namespace {

using indtest::IndTest;

// Exercises the index set routines that work on a bare KEVR_IND_STRUCT whose modules
// indtest::bind_all has bound by hand, so no root is opened. Tests put values into some objects,
// call a routine, then check its return code, the fields it touched and, for failures, the
// location left in err_msg. The fixture gives a zeroed structure and frees whatever is still bound
// before the base fixture goes down. A derived fixture adds a small item table for lookups by name
// and keyset. The data test at the end needs only loose object lists, which it builds and releases
// itself.
class IndStructTest : public IndTest {
 protected:
  KEVR_IND_STRUCT ind{};
  void SetUp() override {
    IndTest::SetUp();
    pretend_initialised();
  }
  void TearDown() override {
    // Runs for a structure a test has already freed as well: with nothing loaded the call returns
    // 0. It must come before the base TearDown, which ends the library state.
    kevr_ind_free_ind(&ind, 0);
    IndTest::TearDown();
  }
};

TEST_F(IndStructTest, NullEmptiesTheDataButKeepsTheHeaderTailTextsAndKey) {
  indtest::bind_all(&ind);
  ind.indno = 1000080;
  KEVR_IND_HEADER* h = ind.indhdr_rec;
  // Every int of the header now reads 0x11111111, so a field that is emptied can be told from one
  // that is left alone.
  std::memset(h, 0x11, sizeof *h);
  std::strcpy(h->htext1, "Index one");
  std::strcpy(h->htext2, "Second");
  for (int i = 0; i < ind.rebal_num; ++i) ind.rebal_arr[i]->num = 3;
  ind.list_arr[0]->num = 2;
  ind.iind_ts[2]->beg = 2;
  ind.iind_ts[2]->end = 7;
  ind.usdval_ts[0]->beg = 1;
  ind.usdval_ts[0]->end = 1;

  ASSERT_EQ(kevr_ind_null(&ind), 0);
  EXPECT_EQ(h->indno, 0);
  // The OR is 0 only if all three fields are 0.
  EXPECT_EQ(h->hfld1 | h->hfld2 | h->hfld3, 0);
  for (int v : h->hgrp1) EXPECT_EQ(v, 0);
  for (int v : h->hgrp5) EXPECT_EQ(v, 0);
  EXPECT_EQ(h->hgrp6[0], 0x11111111);  // bytes 316-319 survive
  for (int i = 1; i < 6; ++i) EXPECT_EQ(h->hgrp6[i], 0);
  EXPECT_EQ(h->htext1[0], 0);
  // A text is emptied by writing a terminator into its first byte only; the rest stays, so "Index
  // one" still reads "ndex one" from the second byte on.
  EXPECT_STREQ(h->htext1 + 1, "ndex one");
  EXPECT_STREQ(h->htext2 + 1, "econd");
  EXPECT_EQ(ind.rebal_arr[1]->num, 0);
  EXPECT_EQ(ind.list_arr[0]->num, 0);
  EXPECT_EQ(ind.iind_ts[2]->beg, 0);
  EXPECT_EQ(ind.iind_ts[2]->end, 0);
  EXPECT_EQ(ind.usdval_ts[0]->beg, 0);
  // The key, the bound modules and the tables stay.
  EXPECT_EQ(ind.indno, 1000080);
  EXPECT_EQ(ind.loaded, IND_ALL_MODULES);
  EXPECT_NE(ind.iind_ts, nullptr);

  EXPECT_EQ(kevr_ind_null(nullptr), -1);
  EXPECT_TRUE(reported_at(3951));
}

TEST_F(IndStructTest, ClearEmptiesEveryLoadedObjectAndStopsAtTheFirstFailure) {
  indtest::bind_all(&ind);
  ind.rebal_arr[1]->num = 2;
  ind.tret_ts[2]->beg = 1;
  ind.tret_ts[2]->end = 5;
  ASSERT_EQ(kevr_ind_clear(&ind, KEVR_CLEAR_ALL), 0) << err_msg;
  EXPECT_EQ(ind.rebal_arr[1]->num, 0);
  EXPECT_EQ(ind.tret_ts[2]->beg, 0);
  EXPECT_EQ(ind.tret_ts[2]->end, 0);

  // A bad flag fails at the header, the first module in bit order.
  EXPECT_EQ(kevr_ind_clear(&ind, 99), -1);
  EXPECT_TRUE(reported_at(3953));
  // Without the header the rebalancing arrays come first.
  err_msg[0] = 0;
  // With its bit gone the header is passed over, although its pointers are still set: the clear
  // goes by loaded, not by the pointers. The message was emptied first so that the report of 3953
  // cannot be taken for the new one.
  ind.loaded &= ~IND_HEAD;
  EXPECT_EQ(kevr_ind_clear(&ind, 99), -1);
  EXPECT_TRUE(reported_at(3954));
  // The bit goes back so that loaded again describes everything that is bound when TearDown frees
  // the structure.
  ind.loaded |= IND_HEAD;

  EXPECT_EQ(kevr_ind_clear(nullptr, KEVR_CLEAR_ALL), -1);
  EXPECT_TRUE(reported_at(3952));
}

TEST_F(IndStructTest, FreeIndReleasesEveryModuleAndResetsTheFields) {
  // Two rebalancing arrays, three lists and four series per type: no count is 0, so a 0 afterwards
  // shows that the free reset it.
  indtest::bind_all(&ind, 2, 3, 4);
  ASSERT_EQ(kevr_ind_free_ind(&ind, 1), 0);
  EXPECT_EQ(ind.loaded, 0);
  EXPECT_EQ(ind.ts_num, 0);
  EXPECT_EQ(ind.indno, 0);
  EXPECT_EQ(ind.setcode, 400);  // kept
  EXPECT_EQ(ind.rebal_num, 0);
  EXPECT_EQ(ind.list_num, 0);
  EXPECT_EQ(ind.indhdr, nullptr);
  EXPECT_EQ(ind.indhdr_row, nullptr);
  EXPECT_EQ(ind.indhdr_rec, nullptr);
  EXPECT_EQ(ind.rebals, nullptr);
  EXPECT_EQ(ind.rebal_arr, nullptr);
  EXPECT_EQ(ind.rebal, nullptr);
  EXPECT_EQ(ind.iinds, nullptr);
  EXPECT_EQ(ind.iind_ts, nullptr);
  EXPECT_EQ(ind.iind, nullptr);
  EXPECT_EQ(ind.usdval, nullptr);

  // Nothing loaded: 0, and the counters reset all the same.
  ind.ts_num = 5;
  ind.indno = 7;
  EXPECT_EQ(kevr_ind_free_ind(&ind, 0), 0);
  EXPECT_EQ(ind.ts_num, 0);
  EXPECT_EQ(ind.indno, 0);
  EXPECT_EQ(kevr_ind_free_ind(nullptr, 0), 0);
}

TEST_F(IndStructTest, InitStructEmptiesEverything) {
  // Fills the pointers with garbage too. TearDown frees through this structure, so the init has to
  // leave loaded and the pointers at zero or the free would follow 0x5a bytes.
  std::memset(&ind, 0x5a, sizeof ind);
  ASSERT_EQ(kevr_ind_init_struct(&ind), 0);
  EXPECT_EQ(ind.indno, 0);
  EXPECT_EQ(ind.loaded, 0);
  EXPECT_EQ(ind.setcode, 0);
  EXPECT_EQ(ind.ref, nullptr);
  EXPECT_EQ(ind.tret_ts, nullptr);
  EXPECT_EQ(kevr_ind_init_struct(nullptr), 0);
}

// ---- Item binding ---------------------------------------------------------------------

KEVR_DATA_ITM item(int modid, int objnum, int objseq, const char* name = "x", int keyset = 1) {
  // Zeroing leaves objptr null until a binding sets it. The name is cut to the size of itm_name
  // and always terminated.
  KEVR_DATA_ITM it{};
  it.keyset = keyset;
  it.modid = modid;
  it.objnum = objnum;
  it.objseq = objseq;
  std::snprintf(it.itm_name, sizeof it.itm_name, "%s", name);
  return it;
}

TEST_F(IndStructTest, PointerConstructionBindsTheFourFamiliesOfEveryModule) {
  indtest::bind_all(&ind, 2, 1, 3);
  struct Case {
    int modid, objnum, objseq, rc;
    void* want;
  };
  // In these rows the last two digits of modid pick the family, and 4000, 4200, 4400 and 4600
  // serve as bases, while 3800 and 4800 are refused. The header ignores both numbers. Arrays are
  // picked by objseq and series by objnum, both counted from 1: 4410 with objseq 2 gives
  // rebal_arr[1], and 4025 with objnum 3 gives totcnt_ts[2]. With two arrays, one list and three
  // series bound, objseq 3 for 4010, objseq 2 for 4015 and objnum 4 for 4090 are past the end and
  // give -2, as does 0.
  const Case cases[] = {
      {4000, 0, 0, 0, ind.indhdr_row},      {4200, 0, 0, 0, ind.indhdr_row},
      {4600, 9, 9, 0, ind.indhdr_row},      {4210, 0, 1, 0, ind.rebal_arr[0]},
      {4410, 2, 2, 0, ind.rebal_arr[1]},    {4010, 1, 3, -2, nullptr},
      {4010, 1, 0, -2, nullptr},            {4615, 0, 1, 0, ind.list_arr[0]},
      {4015, 0, 2, -2, nullptr},            {4420, 2, 0, 0, ind.usdcnt_ts[1]},
      {4025, 3, 0, 0, ind.totcnt_ts[2]},    {4235, 1, 0, 0, ind.totval_ts[0]},
      {4430, 2, 0, 0, ind.usdval_ts[1]},    {4640, 1, 0, 0, ind.tret_ts[0]},
      {4250, 2, 0, 0, ind.aret_ts[1]},      {4060, 3, 0, 0, ind.iret_ts[2]},
      {4470, 1, 0, 0, ind.tind_ts[0]},      {4280, 2, 0, 0, ind.aind_ts[1]},
      {4690, 3, 0, 0, ind.iind_ts[2]},      {4090, 4, 0, -2, nullptr},
      {4040, 0, 1, -2, nullptr},            {1, 1, 1, -2, nullptr},
      {202, 1, 0, -2, nullptr},             {4800, 1, 0, -2, nullptr},
      {4045, 1, 0, -2, nullptr},            {3800, 1, 0, -2, nullptr},
  };
  for (const Case& c : cases) {
    KEVR_DATA_ITM it = item(c.modid, c.objnum, c.objseq);
    it.objptr = &it;  // a stale pointer is always replaced
    EXPECT_EQ(kevr_ind_pointer_construction(&ind, &it), c.rc) << c.modid;
    // On -2 the wanted pointer is null, so a failed binding also wipes the pointer that was there
    // before.
    EXPECT_EQ(it.objptr, c.want) << c.modid;
  }
  KEVR_DATA_ITM it = item(4000, 0, 0);
  EXPECT_EQ(kevr_ind_pointer_construction(nullptr, &it), -1);
  EXPECT_EQ(kevr_ind_pointer_construction(&ind, nullptr), -1);
}

TEST_F(IndStructTest, PointerConstructionOnModulesThatAreNotBound) {
  indtest::bind_all(&ind);
  KEVR_IND_STRUCT empty{};
  KEVR_DATA_ITM hdr = item(4000, 0, 0);
  EXPECT_EQ(kevr_ind_pointer_construction(&empty, &hdr), 0);  // the header takes what is there
  EXPECT_EQ(hdr.objptr, nullptr);
  // A structure that still has tables but not the module's bit binds nothing.
  ind.loaded &= ~IND_TLEVELS;
  KEVR_DATA_ITM lvl = item(4070, 1, 0);
  EXPECT_EQ(kevr_ind_pointer_construction(&ind, &lvl), -2);
  EXPECT_EQ(lvl.objptr, nullptr);
  ind.loaded |= IND_TLEVELS;
}

// Adds a reference block whose item array holds four rows. The rows pointer looks into that array
// and owns nothing; it is stale once TearDown has freed the array.
class IndLookupTest : public IndStructTest {
 protected:
  KEVR_CA_REF ref{};
  KEVR_DATA_ITM* rows = nullptr;
  void SetUp() override {
    IndStructTest::SetUp();
    indtest::bind_all(&ind, 2, 1, 3);
    // Sorted by name, then keyset.
    ref.kevr_data_itm_arr = indtest::arr(444, 4, int(sizeof(KEVR_DATA_ITM)));
    rows = static_cast<KEVR_DATA_ITM*>(ref.kevr_data_itm_arr->arr);
    rows[0] = item(4070, 1, 0, "indlevel", 1);
    rows[1] = item(4270, 2, 0, "indlevel", 2);
    rows[2] = item(4010, 0, 1, "rebalbeg", 1);
    rows[3] = item(1, 1, 0, "stockprc", 2);
    ref.kevr_data_itm_arr->num = 4;
    // The reference carries the table twice, as the array object and as a direct pointer to its
    // rows, and both must name the same storage.
    ref.kevr_data_itm = rows;
  }
  void TearDown() override {
    // Only the table goes here. The objptr values that lookups stored in it point at objects of
    // ind, which the base TearDown releases.
    kevr_obj_free_arr(&ref.kevr_data_itm_arr, 0);
    IndStructTest::TearDown();
  }
};

TEST_F(IndLookupTest, FindsByNameAndKeysetAndStoresTheObjectInTheTable) {
  int pos = -1;
  // Two rows are named "indlevel" and keyset 2 selects the second. Its module 4270 with objnum 2
  // binds tind_ts[1], and the pointer is written into the table row itself, while row 0 stays
  // unbound.
  EXPECT_EQ(kevr_ind_data_itm_lookup("indlevel", 2, &ind, &ref, &pos), 0);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(rows[1].objptr, ind.tind_ts[1]);
  EXPECT_EQ(rows[0].objptr, nullptr);

  pos = -1;
  EXPECT_EQ(kevr_ind_data_itm_lookup("rebalbeg", 1, &ind, &ref, &pos), 0);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(rows[2].objptr, ind.rebal_arr[0]);
}

TEST_F(IndLookupTest, MissesGiveMinusTwoWithPositionZero) {
  struct Case {
    const char* name;
    int keyset;
  };
  // A row can match and still miss: "stockprc" with keyset 2 is row 3, but its module 1 cannot be
  // bound, so the lookup gives -2. The last name begins like rows 0 and 1 but is 28 characters
  // long and must not match by its beginning. Position 0 is also a valid row, so only the return
  // code tells a miss from a hit.
  const Case misses[] = {{"rebalbeg", 2},  // only under another keyset
                         {"nosuch", 1},
                         {"stockprc", 2},  // found, but no index module
                         {"indlevel_with_a_name_past_23", 1}};
  for (const Case& c : misses) {
    int pos = 7;
    EXPECT_EQ(kevr_ind_data_itm_lookup(c.name, c.keyset, &ind, &ref, &pos), -2) << c.name;
    EXPECT_EQ(pos, 0) << c.name;
  }
  EXPECT_EQ(rows[3].objptr, nullptr);
  int pos = 7;
  // With a null argument pos is not written at all and keeps the 7, unlike a miss, which sets it
  // to 0.
  EXPECT_EQ(kevr_ind_data_itm_lookup("indlevel", 1, &ind, nullptr, &pos), -1);
  EXPECT_EQ(kevr_ind_data_itm_lookup("indlevel", 1, nullptr, &ref, &pos), -1);
  EXPECT_EQ(pos, 7);
}

// ---- Data test -------------------------------------------------------------------------

TEST_F(IndStructTest, DatasearchFindsDataInAnyObjectOfTheList) {
  KEVR_OBJ_ELEM* series = indtest::elem(KEVR_OBJ_TS, indtest::ts(1, 8, 4));
  KEVR_OBJ_ELEM* second = indtest::elem(KEVR_OBJ_TS, indtest::ts(1, 8, 4), series);
  EXPECT_EQ(kevr_ind_datasearch(0, 0, series), 0);
  // Only the second series gets a begin, so the 1 that follows shows that the search went on past
  // the empty head of the list.
  static_cast<KEVR_TIMESERIES*>(second->obj)->beg = 1;
  EXPECT_EQ(kevr_ind_datasearch(0, 0, series), 1);

  KEVR_OBJ_ELEM* arrays = indtest::elem(KEVR_OBJ_ARR, indtest::arr(201, 4, 64));
  EXPECT_EQ(kevr_ind_datasearch(0, 0, arrays), 0);
  static_cast<KEVR_ARRAY*>(arrays->obj)->num = 1;
  EXPECT_EQ(kevr_ind_datasearch(0, 0, arrays), 1);

  KEVR_OBJ_ELEM* rows = indtest::elem(KEVR_OBJ_ROW, indtest::row(200, 340));
  // A row counts as data merely by being there, whereas a series needs a range and an array a
  // count above 0.
  EXPECT_EQ(kevr_ind_datasearch(0, 0, rows), 1);
  EXPECT_EQ(kevr_ind_datasearch(0, 0, nullptr), 0);

  KEVR_OBJ_ELEM* odd = indtest::elem(KEVR_OBJ_TS, indtest::ts(1, 8, 4));
  // Links a node of the unknown kind 9 behind an empty series. The search has to move past the
  // first node to meet it, and then gives -1 rather than 0.
  indtest::elem(9, nullptr, odd);
  EXPECT_EQ(kevr_ind_datasearch(0, 0, odd), -1);
  EXPECT_TRUE(reported_at(4006));

  // Freeing series releases second with it, because second hangs on the same list.
  for (KEVR_OBJ_ELEM* l : {series, arrays, rows}) kevr_obj_free(l);
  // The node of kind 9 has no object and is freed by hand. The link must be null before
  // kevr_obj_free walks the list, or it would follow a freed pointer.
  std::free(odd->next);
  odd->next = nullptr;
  kevr_obj_free(odd);
}

}  // namespace
