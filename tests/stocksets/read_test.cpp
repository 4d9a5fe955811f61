// Opening, reading and closing a stock set of a database built by the
// test-database builder: reads by PERMNO, by position and through the
// secondary indexes, the bound structure, and the failures of open and read.
#include "stk_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

using stktest::DbTest;

// Opens, reads and closes stock sets of a small database that is built on disk for the test.
// open_small initialises the library, builds set 10 from kSmall and opens it; the root number it
// keeps in k then goes, with the set id and the structure, into the read calls. Tests that need a
// second set or a failing open take the same steps themselves, in the same order. They share the
// library's config table and err_msg, so err_msg is often emptied before a call whose report is
// checked. TearDown closes the root if k is still set and then frees the structure.
class ReadTest : public DbTest {
 protected:
  KEVR_STK_STRUCT stk{};
  // Negative means there is nothing for TearDown to close. A test that closes the root itself sets
  // k back to -1 afterwards.
  int k = -1;
  // The wanted modules decide what gets bound and so what later reads may ask for. The function
  // has to return void because ASSERT_GE returns from it on failure.
  void open_small(const char* mode = "R", int wanted = STK_ALL_MODULES) {
    init_db_library();
    build(stktest::kSmall);
    k = kevr_stk_open(root.c_str(), 10, &stk, wanted, mode, 0);
    ASSERT_GE(k, 0) << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    if (k >= 0) kevr_stk_close(k, 10, &stk);
    // Also runs after a close, which has already left the structure with nothing loaded.
    kevr_stk_free_stk(&stk, 0);
    DbTest::TearDown();
  }
};

TEST_F(ReadTest, ByPermnoAndByPositionInBothDirections) {
  open_small();
  // The keys are out of order, so a reader that only stepped through the set would fail here.
  for (int permno : {10002, 10001, 10003}) {
    int key = permno;
    ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
    EXPECT_EQ(stk.permno, permno);
    EXPECT_EQ(stk.header->permno, permno);
    EXPECT_EQ(stk.lastread, STK_ALL_MODULES);
  }
  std::vector<int> forward, backward;
  int key = -1;
  // The -1 in key is not looked up: a positional read finds its own record and writes that PERMNO
  // back into key, which is what the loops collect.
  int rc = kevr_stk_read(k, 10, &key, KEVR_KEY_FIRST, &stk, STK_HEAD);
  // Any code other than 0 ends the loop, so rc is checked afterwards to tell the end of the set
  // from an error.
  for (; rc == 0; rc = kevr_stk_read(k, 10, &key, KEVR_KEY_NEXT, &stk, STK_HEAD)) forward.push_back(key);
  EXPECT_EQ(rc, KEVR_NO_MORE);
  EXPECT_EQ(forward, (std::vector<int>{10001, 10002, 10003}));
  // Asking again past the end gives the same code, and the read of the last record still works
  // from there.
  EXPECT_EQ(kevr_stk_read(k, 10, &key, KEVR_KEY_NEXT, &stk, STK_HEAD), KEVR_NO_MORE);
  rc = kevr_stk_read(k, 10, &key, KEVR_KEY_LAST, &stk, STK_HEAD);
  for (; rc == 0; rc = kevr_stk_read(k, 10, &key, KEVR_KEY_PREV, &stk, STK_HEAD)) backward.push_back(key);
  EXPECT_EQ(rc, KEVR_NO_MORE);
  EXPECT_EQ(backward, (std::vector<int>{10003, 10002, 10001}));
  EXPECT_EQ(err_msg[0], '\0') << err_msg;  // -4 is not reported
}

TEST_F(ReadTest, AbsentKeyAndKeyOfAnotherSetAreToldApart) {
  init_db_library();
  build(stktest::kSmall);
  // PERMNO 77777 goes into set 20 only: the root knows it, set 10 does not.
  ASSERT_EQ(kevr_stk_newset(root.c_str(), 20, STK_HEAD), 0) << err_msg;
  KEVR_STK_STRUCT w{};
  // A separate structure and root number are used for writing, and this root is closed before set
  // 10 is opened for reading.
  int kw = kevr_stk_open(root.c_str(), 20, &w, STK_HEAD, "RW", 0);
  ASSERT_GE(kw, 0) << err_msg;
  // Set 20 has the header module only, so this one field is all the data that the insert needs
  // from the structure.
  w.header->permno = 77777;
  ASSERT_EQ(kevr_stk_insert(kw, 20, 77777, &w, STK_HEAD), 0) << err_msg;
  ASSERT_EQ(kevr_stk_close(kw, 20, &w), 0) << err_msg;

  k = kevr_stk_open(root.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  err_msg[0] = '\0';
  int key = 99999;
  // The two misses differ in code and in location: 99999 is unknown to the root and gives
  // KEVR_NOT_FOUND at 827, while 77777 is known but has nothing in set 10 and gives KEVR_NO_DATA
  // at 828.
  EXPECT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), KEVR_NOT_FOUND);
  EXPECT_TRUE(reported_at(827)) << err_msg;
  key = 77777;
  EXPECT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), KEVR_NO_DATA);
  EXPECT_TRUE(reported_at(828)) << err_msg;
}

TEST_F(ReadTest, ModuleWithoutARecordGivesAnEmptySeries) {
  open_small();
  int key = 10001;
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0);
  // The first read must really leave prices behind; otherwise the zero ranges checked after 10003
  // would prove nothing.
  ASSERT_GT(stk.prc_ts->end, 0);
  key = 10003;  // header and events only
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
  for (const KEVR_TIMESERIES* ts : {stk.prc_ts, stk.bid_ts, stk.vol_ts, stk.ret_ts}) {
    EXPECT_EQ(ts->beg, 0);
    EXPECT_EQ(ts->end, 0);
  }
  EXPECT_EQ(stk.names_arr->num, 1);
  EXPECT_STREQ(stk.header->hdr_comnam, "GAMMA INC");
}

TEST_F(ReadTest, SamePermnoKeepsTheDataAnotherEmptiesItFirst) {
  open_small();
  int key = 10001;
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0);
  // A read of the same key for the header only leaves the series as they are.
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_HEAD), 0);
  // The price range from the first read is still there, while lastread names only the modules of
  // the latest call. The two together show which data is fresh and which was kept.
  EXPECT_EQ(stk.prc_ts->beg, 1);
  EXPECT_EQ(stk.lastread, STK_HEAD);
  key = 10002;
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_HEAD), 0);
  // The change of key empties modules that the call did not ask for as well, here prices and
  // events. Without that, prices of 10001 would stand beside the header of 10002.
  EXPECT_EQ(stk.prc_ts->beg, 0);  // emptied by the change of key
  EXPECT_EQ(stk.names_arr->num, 0);
}

TEST_F(ReadTest, DirectPointersAndSecondNamesEqualTheListObjects) {
  open_small();
  EXPECT_EQ(stk.loaded, STK_ALL_MODULES);
  EXPECT_EQ(stk.setcode, 10);
  // Before the first read, and again after a close, permno holds -2, which is no PERMNO.
  EXPECT_EQ(stk.permno, -2);
  EXPECT_EQ(stk.lastread, 0);
  EXPECT_EQ(stk.ref, kevr_getref(k));
  EXPECT_EQ(stk.header_row, stk.headers->obj);
  EXPECT_EQ(stk.header, stk.header_row->arr);
  // The event arrays hang on one list in a fixed order: names, distributions, shares, delistings,
  // Nasdaq. The walk compares each direct pointer with the node at its place.
  KEVR_OBJ_ELEM* e = stk.events;
  for (KEVR_ARRAY* a : {stk.names_arr, stk.dists_arr, stk.shares_arr, stk.delist_arr, stk.nasdin_arr}) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(a, e->obj);
    e = e->next;
  }
  EXPECT_EQ(static_cast<void*>(stk.names), stk.names_arr->arr);
  EXPECT_EQ(static_cast<void*>(stk.nasdin), stk.nasdin_arr->arr);
  struct One {
    KEVR_OBJ_ELEM* list;
    KEVR_TIMESERIES* ts;
    void* data;
  };
  // For each of the eleven single series the list node, the series pointer and the typed data
  // pointer have to lead to the same storage, so a read into the list shows through all of them.
  const One ones[] = {{stk.bidlos, stk.bidlo_ts, stk.bidlo}, {stk.askhis, stk.askhi_ts, stk.askhi},
                      {stk.prices, stk.prc_ts, stk.prc},     {stk.returns, stk.ret_ts, stk.ret},
                      {stk.volumes, stk.vol_ts, stk.vol},    {stk.bids, stk.bid_ts, stk.bid},
                      {stk.asks, stk.ask_ts, stk.ask},       {stk.retxs, stk.retx_ts, stk.retx},
                      {stk.spreads, stk.spread_ts, stk.spread}, {stk.numtrds, stk.numtrd_ts, stk.numtrd},
                      {stk.altprcs, stk.altprc_ts, stk.altprc}};
  for (const One& o : ones) {
    ASSERT_NE(o.list, nullptr);
    EXPECT_EQ(o.ts, o.list->obj);
    EXPECT_EQ(o.data, o.ts->arr);
  }
  // The second names are further pointers to the same objects and not copies: exchprc goes with
  // spread, altprcdt with numtrd and openprc with altprc.
  EXPECT_EQ(stk.exchprcs, stk.spreads);
  EXPECT_EQ(stk.exchprc_ts, stk.spread_ts);
  EXPECT_EQ(stk.exchprc, stk.spread);
  EXPECT_EQ(stk.altprcdts, stk.numtrds);
  EXPECT_EQ(stk.altprcdt_ts, stk.numtrd_ts);
  EXPECT_EQ(stk.altprcdt, stk.numtrd);
  EXPECT_EQ(stk.openprcs, stk.altprcs);
  EXPECT_EQ(stk.openprc_ts, stk.altprc_ts);
  EXPECT_EQ(stk.openprc, stk.altprc);
  ASSERT_EQ(stk.num_ports, 1);
  EXPECT_EQ(stk.port_ts[0], stk.ports->obj);
  EXPECT_EQ(static_cast<void*>(stk.port[0]), stk.port_ts[0]->arr);
  ASSERT_EQ(stk.num_groups, 1);
  EXPECT_EQ(stk.group_arr[0], stk.groups->obj);

  ASSERT_EQ(kevr_stk_close(k, 10, &stk), 0) << err_msg;
  // The root is closed by now, so TearDown must not close it a second time.
  k = -1;
  EXPECT_EQ(stk.loaded, 0);
  EXPECT_EQ(stk.setcode, 0);
  EXPECT_EQ(stk.permno, -2);
  // Second names have to become null along with the first ones, because they would otherwise point
  // at freed storage.
  for (const void* p : {static_cast<const void*>(stk.spreads), static_cast<const void*>(stk.exchprcs),
                        static_cast<const void*>(stk.exchprc_ts), static_cast<const void*>(stk.exchprc),
                        static_cast<const void*>(stk.openprc_ts), static_cast<const void*>(stk.altprcdt),
                        static_cast<const void*>(stk.port_ts), static_cast<const void*>(stk.header)})
    EXPECT_EQ(p, nullptr);
}

TEST_F(ReadTest, SecondaryReadersFindTheirSecurities) {
  open_small();
  int key = 500;
  ASSERT_EQ(kevr_stk_read_permco(k, 10, &key, 0, &stk, STK_HEAD), 0) << err_msg;
  EXPECT_EQ(key, 500);
  const int first = stk.permno;
  // 10001 and 10002 share PERMCO 500 and the test fixes no order between them: either may come
  // first, and the next step must then give the other.
  EXPECT_TRUE(first == 10001 || first == 10002);
  // -99 moves the PERMCO index on, whatever the PERMCO.
  ASSERT_EQ(kevr_stk_read_permco(k, 10, &key, KEVR_KEY_NEXT, &stk, STK_HEAD), 0) << err_msg;
  EXPECT_EQ(key, 500);
  EXPECT_EQ(stk.permno, first == 10001 ? 10002 : 10001);
  ASSERT_EQ(kevr_stk_read_permco(k, 10, &key, KEVR_KEY_NEXT, &stk, STK_HEAD), 0);
  // The step leaves PERMCO 500, and the PERMCO that was reached is written back into key.
  EXPECT_EQ(key, 600);
  EXPECT_EQ(stk.permno, 10003);
  EXPECT_EQ(kevr_stk_read_permco(k, 10, &key, KEVR_KEY_NEXT, &stk, STK_HEAD), KEVR_NO_MORE);

  key = 6021;
  ASSERT_EQ(kevr_stk_read_siccd(k, 10, &key, 0, &stk, STK_HEAD), 0) << err_msg;
  EXPECT_EQ(stk.permno, 10002);
  key = 9999;
  EXPECT_EQ(kevr_stk_read_siccd(k, 10, &key, 0, &stk, STK_HEAD), KEVR_NOT_FOUND);

  // The text readers have one signature, so a function pointer selects them. A negative permno is
  // the return code to expect instead of a security.
  struct Text {
    int (*reader)(int, int, char*, int, KEVR_STK_STRUCT*, int);
    const char* key;
    int permno;
  };
  // kevr_stk_read_cus goes by the CUSIP of the header and kevr_stk_read_hcus by those of the name
  // records. 11111119 stands only in the first name record of 10001, so hcus finds it and cus
  // gives -2. ALPO is likewise a former ticker, and the ticker reader finds it.
  const Text texts[] = {{kevr_stk_read_cus, "11111110", 10001},   {kevr_stk_read_cus, "33333330", 10003},
                        {kevr_stk_read_hcus, "11111119", 10001},  {kevr_stk_read_hcus, "22222220", 10002},
                        {kevr_stk_read_ticker, "ALPO", 10001},    {kevr_stk_read_ticker, "GAMA", 10003},
                        {kevr_stk_read_cus, "11111119", -2},      {kevr_stk_read_ticker, "NONE", -2}};
  for (const Text& t : texts) {
    // The readers take a writable key, so the literal is copied into a buffer of 16 characters
    // plus the terminator.
    char buf[17] = {};
    std::snprintf(buf, sizeof buf, "%s", t.key);
    err_msg[0] = '\0';
    const int rc = t.reader(k, 10, buf, 0, &stk, STK_ALL_MODULES);
    if (t.permno < 0) {
      EXPECT_EQ(rc, t.permno) << t.key;
      EXPECT_EQ(err_msg[0], '\0') << t.key;  // not found is not reported
      continue;
    }
    ASSERT_EQ(rc, 0) << t.key << ": " << err_msg;
    EXPECT_EQ(stk.permno, t.permno) << t.key;
    EXPECT_STREQ(buf, t.key);
  }
  // A key of 16 characters and more uses at most the record's 16 bytes.
  char longkey[40] = "1111111000000000999999";
  EXPECT_EQ(kevr_stk_read_cus(k, 10, longkey, 0, &stk, STK_HEAD), KEVR_NOT_FOUND);
}

TEST_F(ReadTest, ReadFailuresBeforeAnyLookup) {
  open_small("R", STK_HEAD | STK_PRICES);
  int key = 10001;
  struct Case {
    const char* what;
    int kevrnum;
    int setid;
    int wanted;
    KEVR_STK_STRUCT* s;
    int location;
  };
  // The key is a good one throughout, so every failure comes from the argument that the label
  // names. The locations show how far the call got, and k + 1 is a number in range whose slot
  // holds no root.
  const Case cases[] = {{"wanted module not opened", k, 10, STK_BIDS, &stk, 825},
                        {"set id absent", k, 55, STK_HEAD, &stk, 823},
                        {"root number out of range", 50, 10, STK_HEAD, &stk, 819},
                        {"negative root number", -1, 10, STK_HEAD, &stk, 819},
                        {"root slot empty", k + 1, 10, STK_HEAD, &stk, 821},
                        {"no structure", k, 10, STK_HEAD, nullptr, 820}};
  for (const Case& c : cases) {
    // Emptied for each case, because two of them expect the same location and an old message would
    // pass for a new one.
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_stk_read(c.kevrnum, c.setid, &key, 0, c.s, c.wanted), -1) << c.what;
    EXPECT_TRUE(reported_at(c.location)) << c.what << ": " << err_msg;
  }
}

TEST_F(ReadTest, SecondOpenBindsEverythingOpenedAndOpensOnlyTheNewModule) {
  open_small("R", STK_HEAD);
  EXPECT_EQ(stk.loaded, STK_HEAD);
  KEVR_STK_STRUCT second{};
  const int k2 = kevr_stk_open(root.c_str(), 10, &second, STK_PRICES, "R", 0);
  // Opening the same root again gives the number it already has and no second slot.
  ASSERT_EQ(k2, k);
  EXPECT_EQ(second.loaded, STK_HEAD | STK_PRICES);  // every module opened for the set so far
  auto** mods = static_cast<KEVR_MODULE**>(config[k]->moddesc.tab);
  const KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
  EXPECT_EQ(s->openmask, STK_HEAD | STK_PRICES);
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount; ++m) {
    // The set's member table says by modbit which module a member is, and its modnum leads to the
    // entry in the root's module table. Exactly the members asked for by either open may have a
    // status other than closed.
    const bool open = (mems[m]->modbit & (STK_HEAD | STK_PRICES)) != 0;
    EXPECT_EQ(mods[mems[m]->modnum]->status != KEVR_SET_CLOSED, open) << "member " << m;
  }
  // Releases only this structure's objects; the root stays open for the close in TearDown.
  kevr_stk_free_stk(&second, 0);
}

TEST_F(ReadTest, FailedOpenClosesOnlyARootItOpened) {
  init_db_library();
  build(stktest::kSmall);
  // Not open before: the failed open leaves no root (and no lock) behind.
  KEVR_STK_STRUCT other{};
  EXPECT_EQ(kevr_stk_open(root.c_str(), 10, &other, 0x8000, "R", 0), -1);
  EXPECT_TRUE(reported_at(815)) << err_msg;
  // The failed open has to give back the slot it took, so the whole table is checked.
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr);
  // Only set 10 was built, so set 77 fails at 814, before the module check that reported 815
  // above.
  EXPECT_EQ(kevr_stk_open(root.c_str(), 77, nullptr, STK_HEAD, "R", 0), -1);
  EXPECT_TRUE(reported_at(814)) << err_msg;
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr);

  // Open before: another holder's root stays open and readable.
  k = kevr_stk_open(root.c_str(), 10, &stk, STK_HEAD, "R", 0);
  ASSERT_GE(k, 0);
  // The same failure as before, but the root was already open. Closing it here would pull it away
  // from stk, which the read below rules out.
  EXPECT_EQ(kevr_stk_open(root.c_str(), 77, nullptr, STK_HEAD, "R", 0), -1);
  ASSERT_NE(config[k], nullptr);
  int key = 10002;
  EXPECT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_HEAD), 0) << err_msg;
  kevr_stk_free_stk(&other, 0);
}

TEST_F(ReadTest, CloseTwiceAndCloseAfterTheRootClosed) {
  open_small();
  ASSERT_EQ(kevr_stk_close(k, 10, &stk), 0) << err_msg;
  EXPECT_EQ(config[k], nullptr);  // the root closed with its last module
  // The root is gone now: the structure is only freed.
  EXPECT_EQ(kevr_stk_close(k, 10, &stk), 0);
  // A set already closed in an open root: information, 0.
  KEVR_STK_STRUCT s2{};
  k = kevr_stk_open(root.c_str(), 10, &s2, STK_HEAD, "R", 0);
  ASSERT_GE(k, 0);
  // Marks the set closed by hand while the root stays open, a state the first close did not leave
  // because it closed the root as well.
  static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]->status = KEVR_SET_CLOSED;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_stk_close(k, 10, &s2), 0);
  EXPECT_TRUE(reported_at(755)) << err_msg;
  // The status must be put back, or the last close would again only report and leave the root
  // open.
  static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]->status = KEVR_SET_R;
  EXPECT_EQ(kevr_stk_close(k, 10, &s2), 0);
  k = -1;
}

TEST_F(ReadTest, ReadSubsetWithThePassAllTestReadsLikeARead) {
  open_small();
  int key = 0;
  // The default parameters test nothing: every security passes.
  KEVR_STK_SUBSET_PARAMS params{};
  // Loading from a null source is accepted and leaves parameters that let every security of this
  // set pass.
  ASSERT_EQ(kevr_stk_subset_parload(&params, nullptr), 0);
  auto* p = &params;
  ASSERT_EQ(kevr_stk_read_subset(k, 10, &key, KEVR_KEY_FIRST, &stk, STK_HEAD, p), 0);
  EXPECT_EQ(key, 10001);
  key = 10003;
  // Null parameters are taken like the pass-all ones, and a key that is absent keeps its usual
  // return code.
  ASSERT_EQ(kevr_stk_read_subset(k, 10, &key, 0, &stk, STK_HEAD, nullptr), 0);
  EXPECT_EQ(stk.permno, 10003);
  key = 4;
  EXPECT_EQ(kevr_stk_read_subset(k, 10, &key, 0, &stk, STK_HEAD, p), KEVR_NOT_FOUND);
}

TEST_F(ReadTest, CopyTakesTheWantedModulesAndStopsAtOneEitherSideLacks) {
  open_small();
  int key = 10001;
  ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0);
  KEVR_STK_STRUCT full{}, head{};
  // Binds further structures to the root that is already open. Each gets its own objects, which is
  // why both are freed by hand below.
  ASSERT_EQ(kevr_stk_alloc(k, 10, &full, STK_ALL_MODULES), 0) << err_msg;
  ASSERT_EQ(kevr_stk_alloc(k, 10, &head, STK_HEAD), 0) << err_msg;
  EXPECT_EQ(head.loaded, STK_HEAD);
  // The bits given here decide what is copied. Bids are bound on both sides and filled in the
  // source, yet stay empty in the target because their bit is missing.
  ASSERT_EQ(kevr_stk_copy(&full, &stk, STK_HEAD | STK_EVENTS | STK_PRICES), 0) << err_msg;
  EXPECT_EQ(full.permno, 10001);
  EXPECT_STREQ(full.header->hdr_comnam, "ALPHA CORP");
  EXPECT_EQ(full.names_arr->num, 2);
  EXPECT_EQ(full.prc_ts->end, stk.prc_ts->end);
  EXPECT_EQ(full.prc[2], stk.prc[2]);
  EXPECT_EQ(full.bid_ts->end, 0);  // not wanted

  err_msg[0] = '\0';
  // Modules are copied one after the other, and the call stops at prices, which head does not
  // have. What came before is not undone, so after a -1 the target may hold a part of the new
  // security.
  EXPECT_EQ(kevr_stk_copy(&head, &stk, STK_HEAD | STK_PRICES), -1);
  EXPECT_TRUE(reported_at(5094)) << err_msg;
  EXPECT_EQ(head.permno, 10001);  // set before the modules
  EXPECT_STREQ(head.header->hdr_comnam, "ALPHA CORP");  // the lower module was copied
  kevr_stk_free_stk(&full, 0);
  kevr_stk_free_stk(&head, 0);
}

TEST_F(ReadTest, AStructureOfOneSetCodeIsRefusedForAnother) {
  init_db_library();
  build(stktest::kSmall);
  ASSERT_EQ(kevr_stk_newset(root.c_str(), 20, STK_HEAD), 0) << err_msg;
  k = kevr_stk_open(root.c_str(), 10, &stk, STK_HEAD, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  KEVR_STK_STRUCT other{};
  // Opens set 20 in the root that set 10 already uses, hence the same number. The null structure
  // means that nothing is bound.
  ASSERT_EQ(kevr_stk_open_noinit(root.c_str(), 20, nullptr, STK_HEAD, "R", 0), k) << err_msg;
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_stk_alloc(k, 20, &stk, STK_HEAD), -1);
  EXPECT_TRUE(reported_at(1205)) << err_msg;
  // The free is refused too, and the structure keeps its objects, so it has to be freed under its
  // own set id 10.
  EXPECT_EQ(kevr_stk_free(k, 20, &stk), -1);
  EXPECT_TRUE(reported_at(1264)) << err_msg;
  EXPECT_EQ(stk.loaded, STK_HEAD);  // still bound to set 10
  // A closed set binds nothing and changes nothing.
  static_cast<KEVR_SET**>(config[k]->setdesc.tab)[kevr_set_search(k, 20)]->status = KEVR_SET_CLOSED;
  // A marker: still being 5 afterwards shows that the structure was not touched. The call returns
  // 0 all the same, so a caller learns only from loaded whether anything was bound.
  other.permno = 5;
  EXPECT_EQ(kevr_stk_alloc(k, 20, &other, STK_HEAD), 0);
  EXPECT_EQ(other.loaded, 0);
  EXPECT_EQ(other.permno, 5);
  EXPECT_EQ(other.setcode, 0);
}

}  // namespace
