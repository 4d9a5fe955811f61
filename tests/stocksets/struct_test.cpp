// The stock set structure without a root: emptying, clearing, freeing, the
// data test of object lists, and the binding of data items to its objects.
#include <vector>

#include "stk_fixture.h"
#include "kevr_ref_layout.h"
#include "objects/kevr_cmp.h"
#include "storage/kevr_msg.h"

namespace {

using stktest::StkTest;

// Each test gets one stock structure, value-initialised so that every pointer starts null and
// nothing counts as loaded. Tests bind objects to it and may leave them bound, since TearDown
// releases them even after a failed assertion.
class StructTest : public StkTest {
 protected:
  KEVR_STK_STRUCT s{};
  void TearDown() override {
    // This also runs after tests that bound nothing or already freed the structure; with nothing
    // loaded the call just returns 0.
    kevr_stk_free_stk(&s, 0);
    StkTest::TearDown();
  }
};

TEST_F(StructTest, InitEmptiesTheStructureWithPermnoZero) {
  init_library();
  s.permno = 77;
  s.loaded = 3;
  // The pointer leads into the fixture, not to heap memory, so kevr_stk_init has to overwrite it
  // without trying to free it.
  s.prc = reinterpret_cast<float*>(&s);
  ASSERT_EQ(kevr_stk_init(&s), 0);
  EXPECT_EQ(s.permno, 0);
  EXPECT_EQ(s.loaded, 0);
  EXPECT_EQ(s.prc, nullptr);
  // A null structure is accepted here with 0, while kevr_stk_null and kevr_stk_clear answer null
  // with -1.
  EXPECT_EQ(kevr_stk_init_struct(nullptr), 0);
}

TEST_F(StructTest, InitFailsWhenTheLibraryCannotInitialise) {
  // No init file in the library directory.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_stk_init(&s), -1);
  testing::internal::GetCapturedStderr();
  // Opening needs the same initialisation, so it must return -1 as well and never a root number.
  EXPECT_EQ(kevr_stk_open(dir.c_str(), 10, &s, STK_HEAD, "R", 0), -1);
}

TEST_F(StructTest, NullEmptiesDataButKeepsTextTailsPermnoAndObjects) {
  init_library();
  // Emptying works on bound objects. The lines below give each kind of object a value that differs
  // from its empty state, so an object that was skipped shows up.
  stktest::bind_all(&s);
  s.permno = 10001;
  s.lastread = STK_ALL_MODULES;
  // The lengths count the terminating zero: 12 characters plus one here, 8 plus one for the cusip
  // below.
  std::memcpy(s.header->hdr_comnam, "ACME WIDGETS", 13);
  std::memcpy(s.header->hdr_cusip, "12345678", 9);
  // All 12 bytes are filled and no terminator is written, which is why the check below compares by
  // length and not as a C string.
  std::memset(s.header->hdr_codes, 'Q', 12);
  s.header->permno = 10001;
  s.header->begdt = 19900102;
  s.header->hdr_real1 = 1.5f;
  s.prc_ts->beg = 1;
  s.prc_ts->end = 5;
  // The second portfolio is used, not the first, to show that emptying goes beyond index 0.
  s.port_ts[1]->beg = s.port_ts[1]->end = 3;
  s.names_arr->num = 2;
  s.group_arr[0]->num = 1;
  // The address is kept to prove later that the same series object is still bound, not a new one.
  KEVR_TIMESERIES* prc = s.prc_ts;

  ASSERT_EQ(kevr_stk_null(&s), 0);
  EXPECT_EQ(s.header->permno, 0);
  EXPECT_EQ(s.header->begdt, 0);
  EXPECT_EQ(s.header->hdr_real1, 0.0f);
  // A zero first byte makes the name an empty string, but the old tail stays behind it. Code that
  // compares or copies whole fields by length still sees that tail.
  EXPECT_EQ(s.header->hdr_comnam[0], 0);
  EXPECT_STREQ(s.header->hdr_comnam + 1, "CME WIDGETS");  // only the first byte
  EXPECT_STREQ(s.header->hdr_cusip + 1, "2345678");
  // The codes are treated differently from the names: all 12 bytes become blanks, with no zero
  // byte.
  EXPECT_EQ(std::string(s.header->hdr_codes, 12), std::string(12, ' '));
  EXPECT_EQ(s.prc_ts->beg, 0);
  EXPECT_EQ(s.prc_ts->end, 0);
  EXPECT_EQ(s.port_ts[1]->beg, 0);
  EXPECT_EQ(s.names_arr->num, 0);
  EXPECT_EQ(s.group_arr[0]->num, 0);
  EXPECT_EQ(s.permno, 10001);
  // lastread tells what data was read and goes back to 0 with the data; loaded tells which objects
  // are bound and must survive, as checked two lines below.
  EXPECT_EQ(s.lastread, 0);
  EXPECT_EQ(s.prc_ts, prc);
  EXPECT_EQ(s.loaded, STK_ALL_MODULES);

  EXPECT_EQ(kevr_stk_null(nullptr), -1);
  EXPECT_TRUE(reported_at(856)) << err_msg;
}

TEST_F(StructTest, ClearTurnsAdjustedSubtypesBack) {
  init_library();
  stktest::bind_all(&s);
  // Each row points straight at the subtype field of one object, so a single loop can set all the
  // fields and another can check them.
  struct Case {
    const char* what;
    int* subtype;
    int adjusted;
    int expect;
  };
  // Adjusted prices go from 17 back to 1 and volume from 16 to 6, while the event arrays return to
  // 0. The last two rows must not change: retx holds 17, the same number that is reset for prices,
  // so the reset has to go by object and not by value alone.
  const Case cases[] = {
      {"price", &s.prc_ts->subtype, 17, 1},     {"bidlo", &s.bidlo_ts->subtype, 17, 1},
      {"askhi", &s.askhi_ts->subtype, 17, 1},   {"bid", &s.bid_ts->subtype, 17, 1},
      {"ask", &s.ask_ts->subtype, 17, 1},       {"spread", &s.spread_ts->subtype, 17, 1},
      {"altprc", &s.altprc_ts->subtype, 17, 1}, {"volume", &s.vol_ts->subtype, 16, 6},
      {"shares", &s.shares_arr->subtype, 15, 0}, {"dists", &s.dists_arr->subtype, 23, 0},
      {"delist", &s.delist_arr->subtype, 24, 0}, {"return keeps", &s.ret_ts->subtype, 2, 2},
      {"retx keeps", &s.retx_ts->subtype, 17, 17},
  };
  // All fields are set before the single clear call, so the rows also show that resetting one
  // object does not disturb another.
  for (const Case& c : cases) *c.subtype = c.adjusted;
  s.prc_ts->beg = 1;
  s.prc_ts->end = 4;
  ASSERT_EQ(kevr_stk_clear(&s, KEVR_CLEAR_RANGE), 0) << err_msg;
  for (const Case& c : cases) EXPECT_EQ(*c.subtype, c.expect) << c.what;
  EXPECT_EQ(kevr_stk_clear(nullptr, KEVR_CLEAR_ALL), -1);
  EXPECT_TRUE(reported_at(4309));
}

TEST_F(StructTest, FreeStkReleasesEverythingAndNullsSecondNames) {
  init_library();
  // Several portfolios and groups are bound, so the release has to work through their pointer
  // tables and not just free a single object.
  stktest::bind_all(&s, 3, 2);
  s.permno = 5;
  ASSERT_EQ(kevr_stk_free_stk(&s, 1), 0);
  EXPECT_EQ(s.loaded, 0);
  EXPECT_EQ(s.permno, 0);
  EXPECT_EQ(s.setcode, 10);  // kept
  EXPECT_EQ(s.events_key, 0);
  // Some data can be reached by two names, such as spread_ts and exchprc_ts. If only one of them
  // were nulled, the other would still point at released memory.
  const void* ptrs[] = {s.spreads, s.exchprcs, s.spread_ts, s.exchprc_ts, s.spread, s.exchprc,
                        s.numtrds, s.altprcdts, s.numtrd_ts, s.altprcdt_ts, s.numtrd, s.altprcdt,
                        s.altprcs, s.openprcs, s.altprc_ts, s.openprc_ts, s.altprc, s.openprc,
                        s.headers, s.header_row, s.header, s.events, s.names_arr, s.nasdin,
                        s.ports, s.port_ts, s.port, s.groups, s.group_arr, s.group};
  for (const void* p : ptrs) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(s.num_ports, 0);
  EXPECT_EQ(s.num_groups, 0);

  // Nothing loaded: 0 and permno 0.
  s.permno = -2;
  // This is the second free of the same structure, so it must not release anything again. The
  // permno is reset even on this path, from -2 to 0.
  EXPECT_EQ(kevr_stk_free_stk(&s, 0), 0);
  EXPECT_EQ(s.permno, 0);
  EXPECT_EQ(kevr_stk_free_stk(nullptr, 0), 0);
}

TEST_F(StructTest, DatasearchFindsDataOfEachKind) {
  init_library();
  KEVR_OBJ_ELEM* empty_ts = stktest::elem(KEVR_OBJ_TS, stktest::ts(1, 1, 4, 4));
  // The new element is appended to the list headed by empty_ts, so its return value is not needed:
  // freeing the head later frees both.
  stktest::elem(KEVR_OBJ_TS, stktest::ts(1, 1, 4, 4), empty_ts);
  KEVR_OBJ_ELEM* full_ts = stktest::elem(KEVR_OBJ_TS, stktest::ts(1, 1, 4, 4));
  KEVR_OBJ_ELEM* second = stktest::elem(KEVR_OBJ_TS, stktest::ts(1, 1, 4, 4), full_ts);
  // The first series of this list stays empty, so a search that stopped at the head would answer 0
  // instead of 1.
  static_cast<KEVR_TIMESERIES*>(second->obj)->beg = 2;  // data only in the second
  KEVR_OBJ_ELEM* empty_arr = stktest::elem(KEVR_OBJ_ARR, stktest::arr(51, 0, 2, 160));
  KEVR_OBJ_ELEM* full_arr = stktest::elem(KEVR_OBJ_ARR, stktest::arr(51, 0, 2, 160));
  static_cast<KEVR_ARRAY*>(full_arr->obj)->num = 1;
  // A row has no range or count to test, so its presence in the list is enough to count as data.
  KEVR_OBJ_ELEM* a_row = stktest::elem(KEVR_OBJ_ROW, stktest::row(50, 172));
  // The element has an unknown kind and no object, so the kind must be refused before the object
  // is looked at.
  KEVR_OBJ_ELEM* bad = stktest::elem(7, nullptr);
  struct Case {
    const char* what;
    KEVR_OBJ_ELEM* list;
    int expect;
  };
  const Case cases[] = {{"empty series", empty_ts, 0}, {"data in a later series", full_ts, 1},
                        {"empty array", empty_arr, 0}, {"array with rows", full_arr, 1},
                        {"row", a_row, 1},             {"no list", nullptr, 0},
                        {"bad kind", bad, -1}};
  for (const Case& c : cases) EXPECT_EQ(kevr_stk_datasearch(0, 0, c.list), c.expect) << c.what;
  // The bad kind is the last row of the table, so its message is still the latest one here.
  EXPECT_TRUE(reported_at(4346));
  for (KEVR_OBJ_ELEM* l : {empty_ts, full_ts, empty_arr, full_arr, a_row}) kevr_obj_free(l);
  // This element is of no kind the library knows and owns no object, so a plain free releases all
  // of it.
  std::free(bad);
}

TEST_F(StructTest, PointerConstructionBindsByModuleId) {
  init_library();
  // Two portfolios and two groups are bound, which makes object number 3 the first one out of
  // range.
  stktest::bind_all(&s, 2, 2);
  struct Case {
    int modid, modobjid, objnum;
    int rc;
    void* expect;
  };
  // Single-object modules are bound by modid alone, and daily and monthly ids such as 202 and 402
  // lead to the same series. Event modules also need modobjid to pick the array. Portfolios and
  // groups use objnum counted from 1, so 2 gives port_ts[1], while 0 and 3 are refused with -2.
  const Case cases[] = {
      {1, 0, 0, 0, s.header_row},       {11, 0, 0, 0, s.header_row},     {100, 100, 0, 0, s.names_arr},
      {150, 101, 0, 0, s.dists_arr},    {150, 103, 0, 0, s.delist_arr},  {100, 104, 0, 0, s.nasdin_arr},
      {150, 105, 0, -2, nullptr},       {150, 99, 0, -2, nullptr},       {200, 0, 0, 0, s.bidlo_ts},
      {202, 0, 0, 0, s.prc_ts},         {402, 0, 0, 0, s.prc_ts},        {204, 0, 0, 0, s.vol_ts},
      {209, 0, 0, 0, s.spread_ts},      {211, 0, 0, 0, s.altprc_ts},     {410, 0, 0, 0, s.numtrd_ts},
      {205, 0, 1, 0, s.port_ts[0]},     {205, 0, 2, 0, s.port_ts[1]},    {405, 0, 2, 0, s.port_ts[1]},
      {205, 0, 0, -2, nullptr},         {205, 0, 3, -2, nullptr},        {212, 0, 2, 0, s.group_arr[1]},
      {412, 0, 1, 0, s.group_arr[0]},   {212, 0, 3, -2, nullptr},        {4000, 0, 0, -2, nullptr},
      {213, 0, 0, -2, nullptr},         {0, 0, 0, -2, nullptr},
  };
  for (const Case& c : cases) {
    KEVR_DATA_ITM item{};
    item.modid = c.modid;
    item.modobjid = c.modobjid;
    item.objnum = c.objnum;
    item.objptr = &item;  // must be overwritten either way
    EXPECT_EQ(kevr_stk_pointer_construction(&s, &item), c.rc) << c.modid << "/" << c.modobjid << "/" << c.objnum;
    EXPECT_EQ(item.objptr, c.expect) << c.modid << "/" << c.modobjid << "/" << c.objnum;
  }
  KEVR_DATA_ITM item{};
  EXPECT_EQ(kevr_stk_pointer_construction(nullptr, &item), -1);
  EXPECT_EQ(kevr_stk_pointer_construction(&s, nullptr), -1);

  // A module that is not bound gives a null pointer and 0.
  KEVR_STK_STRUCT bare{};
  item.modid = 202;
  item.objptr = &item;
  EXPECT_EQ(kevr_stk_pointer_construction(&bare, &item), 0);
  EXPECT_EQ(item.objptr, nullptr);
  // Portfolios differ from single objects: the bare structure has none, so object number 1 is
  // already out of range and gives -2, not a null pointer with 0.
  item.modid = 205;
  item.objnum = 1;
  EXPECT_EQ(kevr_stk_pointer_construction(&bare, &item), -2);
}

TEST_F(StructTest, DataItemLookupFindsByNameAndKeysetAndStoresThePointer) {
  init_library();
  stktest::bind_all(&s);
  // The table sorted by name, then keyset.
  struct Row {
    int keyset;
    const char* name;
    int modid, modobjid;
  };
  // The rows are deliberately out of order. PRC appears under two keysets, so a match on the name
  // alone is not enough.
  const Row rows[] = {{1, "PRC", 202, 0},           {2, "PRC", 402, 0},  {1, "DLSTCD", 150, 103},
                      {1, "ABCDEFGHIJKLMNOPQRSTUVW", 202, 0}, {3, "ODD", 150, 107}};
  std::vector<KEVR_DATA_ITM> items;
  for (const Row& r : rows) {
    KEVR_DATA_ITM d{};
    d.keyset = r.keyset;
    std::snprintf(d.itm_name, sizeof d.itm_name, "%s", r.name);
    d.modid = r.modid;
    d.modobjid = r.modobjid;
    items.push_back(d);
  }
  // The library's own comparison does the sorting, because the lookup depends on the table being
  // in exactly that order.
  std::sort(items.begin(), items.end(),
            [](const KEVR_DATA_ITM& a, const KEVR_DATA_ITM& b) { return kevr_cmp_data_itm(&a, &b) < 0; });
  // The array header borrows the vector's buffer without copying it. The vector must not grow from
  // here on, and pointers stored by the lookup can be read back through items.
  KEVR_ARRAY tab{KEVR_OBJ_ARR, 444, 0, int(sizeof(KEVR_DATA_ITM)), int(items.size()), int(items.size()), 0,
                 items.data()};
  KEVR_CA_REF ref{};
  ref.kevr_data_itm_arr = &tab;
  ref.kevr_data_itm = items.data();
  // This is a plain linear search, so the expected position does not depend on the order the
  // lookup relies on.
  auto index_of = [&](const char* name, int keyset) {
    for (size_t i = 0; i < items.size(); ++i)
      if (std::strcmp(items[i].itm_name, name) == 0 && items[i].keyset == keyset) return int(i);
    return -1;
  };

  // -7 is neither a position nor the 0 stored on a miss, so it shows whether the lookup wrote to
  // pos at all.
  int pos = -7;
  EXPECT_EQ(kevr_stk_data_itm_lookup("PRC", 2, &s, &ref, &pos), 0);
  EXPECT_EQ(pos, index_of("PRC", 2));
  EXPECT_EQ(items[size_t(pos)].objptr, s.prc_ts);  // later users of the entry see it
  EXPECT_EQ(kevr_stk_data_itm_lookup("DLSTCD", 1, &s, &ref, &pos), 0);
  EXPECT_EQ(items[size_t(pos)].objptr, s.delist_arr);

  struct Miss {
    const char* what;
    const char* name;
    int keyset;
  };
  // ODD is in the table, but its object number 107 belongs to no stock array, so the failed
  // binding gives the same -2 as a missing name.
  const Miss misses[] = {{"other keyset", "DLSTCD", 2},
                         {"absent name", "VOL", 1},
                         {"names no stock object", "ODD", 3},
                         // Longer than the 23 characters of the name field: never
                         // confused with the entry holding its first 23 characters.
                         {"too long", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1}};
  for (const Miss& m : misses) {
    pos = -7;
    EXPECT_EQ(kevr_stk_data_itm_lookup(m.name, m.keyset, &s, &ref, &pos), -2) << m.what;
    // A miss stores 0, which is also a valid position. Callers must therefore test the return code
    // before they use pos.
    EXPECT_EQ(pos, 0) << m.what;
  }
  // A name of exactly 23 characters fills the field and is still found, so the refusal starts at
  // 24.
  EXPECT_EQ(kevr_stk_data_itm_lookup("ABCDEFGHIJKLMNOPQRSTUVW", 1, &s, &ref, &pos), 0);

  pos = -7;
  EXPECT_EQ(kevr_stk_data_itm_lookup("PRC", 1, nullptr, &ref, &pos), -1);
  EXPECT_EQ(kevr_stk_data_itm_lookup("PRC", 1, &s, nullptr, &pos), -1);
  // Bad arguments are refused before pos is touched, unlike a miss, which sets it to 0.
  EXPECT_EQ(pos, -7);
}

TEST_F(StructTest, EntryPointsKeptForOldCallersDoNothing) {
  // No library is initialised in this test and null pointers are passed, so these calls have to
  // return 0 without using their arguments.
  EXPECT_EQ(stk_open(1, 2, nullptr), 0);
  EXPECT_EQ(stk_read(1, 2, 3, nullptr), 0);
  EXPECT_EQ(stk_close(1, nullptr), 0);
}

}  // namespace
