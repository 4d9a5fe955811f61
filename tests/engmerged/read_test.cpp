// Libraries of the engine on builder-made databases, read through the item
// layer: assignment and its failures, members of the loaded groups, rows of
// entities by key and in sequence, missing keys, the end of the data and a
// restart, rewinds, walks, and two libraries on one directory.
#include <cmath>
#include <cstring>
#include <functional>

#include "db_fixture.h"

namespace zmbtest {
namespace {

// Adds to the database fixture the bit pattern of the "." missing value and a loop that reads a
// member to its end, both shared by the tests below.
class ReadTest : public DbTest {
 protected:
  // Compares bytes because a missing value is a NaN, and a NaN never equals anything with ==,
  // itself included. Only the "." kind matches; a missing value of another kind has other bits.
  bool is_missing(double d) const { return std::memcmp(&d, &dot_, sizeof d) == 0; }
  void SetUp() override {
    DbTest::SetUp();
    dot_ = qel_missing_value('.');
  }
  // Reads the member to its end; the PERMNO (or first variable) of each row.
  std::vector<int> keys_to_end(OpenMember &m, int keyvar, int limit = 10000) {
    // The limit keeps a member that never ends from hanging the test. The row is read before the
    // size is tested, so with 10000 keys kept one more good read stops the loop with rc still 0,
    // and the check of rc below fails.
    std::vector<int> keys;
    int rc;
    while ((rc = m.read()) == 0 && static_cast<int>(keys.size()) < limit) keys.push_back(static_cast<int>(m.num(keyvar)));
    EXPECT_EQ(rc, ENG_RC_END) << m.text();
    return keys;
  }
  // Filled in SetUp. While it is 0, is_missing would take a plain zero for missing.
  double dot_ = 0;
};

// Each case runs on the stock root, the one with SETID 100 and a treasury key included, and its
// expected log holds nothing but the refusal of the options. A refused assignment must return the
// failure code and hand back no library state.
TEST_F(ReadTest, AssignFailuresLeaveNothingBehind) {
  struct Case {
    const char *what;
    std::vector<Opt> opts;
    // The whole log, in order, as number/number pairs. It is compared for equality, so one message
    // too many fails as surely as a missing one: FOO is followed by a good PERMNO key, yet 939/187
    // must stand alone.
    std::vector<std::string> log;
  } cases[] = {
      {"treasury key below two million",
       {Opt::n("SETID", 100), Opt::t("ITEMLIST", "TDBID"), Opt::n("TREASNOX", 1999999)},
       {"939/188"}},
      {"unknown option", {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("FOO", 1), Opt::n("PERMNO", 10001)},
       {"939/187"}},
      {"a key text longer than its key item", {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"),
       Opt::t("TICKER", "ABCDEFGHIJKLMNOPQ")}, {"939/188"}},
      {"no ITEMLIST", {Opt::n("SETID", 10)}, {"939/21"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Messages gather in the host from case to case; without this the second case would also see
    // the 939/188 of the first.
    host->messages().clear();
    Library lib(&ctx, db.stk, c.opts);
    EXPECT_EQ(lib.rc, ENG_RC_FAIL);
    EXPECT_EQ(lib.state, nullptr);
    EXPECT_EQ(logged(), c.log);
  }
}

// The set and the key are good, so the item list is the only cause of the failure. The text must
// name both the list and the item in it that was refused; with a list of one item the two are the
// same word.
TEST_F(ReadTest, AnUnknownItemFailsTheAssignment) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "NOSUCHITEM"), Opt::n("PERMNO", 10001)});
  EXPECT_EQ(lib.rc, ENG_RC_FAIL);
  EXPECT_EQ(logged(), std::vector<std::string>{"939/17"});
  EXPECT_NE(log_text().find("The item list 'NOSUCHITEM' could not be loaded: NOSUCHITEM is not a valid data item."),
            std::string::npos)
      << log_text();
}

// Three keys with an unknown one in the middle: the rows of 10001, then those of 10002, must come
// out of one run of reads, with no failing return code where 99999999 stands.
TEST_F(ReadTest, PricesOfEachKeyThenTheEndThenAgain) {
  Library lib(&ctx, db.stk,
              {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10001), Opt::n("PERMNO", 99999999),
               Opt::n("PERMNO", 10002)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  OpenMember m(&ctx, lib.state, "PRICES");
  ASSERT_EQ(m.open_rc, 0) << m.text();
  ASSERT_EQ(m.describe_rc, 0) << m.text();
  const int permno = m.var_index("KYPERMNO"), prc = m.var_index("PRC");
  ASSERT_GE(permno, 0) << log_text();
  ASSERT_GE(prc, 0);
  std::vector<int> keys;
  std::vector<double> prices;
  int rc;
  while ((rc = m.read()) == 0) {
    keys.push_back(static_cast<int>(m.num(permno)));
    prices.push_back(m.num(prc));
  }
  EXPECT_EQ(rc, ENG_RC_END) << m.text();
  // 99999999 is not in the database: said once, and the next key follows.
  EXPECT_EQ(count(939, 96), 0);
  EXPECT_EQ(count(939, 92), 1);
  // Has to stop the test here, since front() and back() of an empty vector are undefined.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 10001);
  EXPECT_EQ(keys.back(), 10002);
  EXPECT_EQ(prices.front(), 10.0);
  EXPECT_EQ(prices.back(), 4.5);
  EXPECT_NE(std::find(prices.begin(), prices.end(), -10.25), prices.end());  // a bid/ask average stays negative
  // After the end the key list starts over.
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(static_cast<int>(m.num(permno)), 10001);
  EXPECT_EQ(m.num(prc), 10.0);
}

// Three reads leave the cursor well past the start, so the read after the rewind can only match
// the first price if the position was really set back.
TEST_F(ReadTest, RewindDeliversTheFirstRowAgain) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10001)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  OpenMember m(&ctx, lib.state, "PRICES");
  const int prc = m.var_index("PRC");
  ASSERT_EQ(m.read(), 0);
  const double first = m.num(prc);
  ASSERT_EQ(m.read(), 0);
  ASSERT_EQ(m.read(), 0);
  EXPECT_EQ(engpnt(&m.m, "d"), 0);
  ASSERT_EQ(m.read(), 0);
  EXPECT_EQ(m.num(prc), first);
  // currow counts from 0, so after one read since the rewind it stands at 0 again.
  EXPECT_EQ(m.cursor()->currow, 0);
}

// With no key option the engine says so once at assignment (705/27) and then runs through the
// database itself, leaving out entities that have no rows in the member.
TEST_F(ReadTest, WithoutKeysEveryEntityWithRowsIsReadInSequence) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC")});
  ASSERT_EQ(lib.rc, 0) << log_text();
  EXPECT_EQ(count(705, 27), 1);
  OpenMember m(&ctx, lib.state, "PRICES");
  const int permno = m.var_index("KYPERMNO");
  ASSERT_GE(permno, 0);
  std::vector<int> keys = keys_to_end(m, permno);
  // 10003 has no prices: it gives no observation.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 10001);
  EXPECT_EQ(keys.back(), 10002);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 10003), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 10002), 3);
  // The end set the reader back: the first record again.
  ASSERT_EQ(m.read(), 0);
  EXPECT_EQ(static_cast<int>(m.num(permno)), 10001);
}

// Mode 1 of engopn starts the walk and mode 2 steps on. One item, PRC, gives two members, because
// the header group STKHDR_ALL is there without being asked for.
TEST_F(ReadTest, AWalkOverTheMembersThenTheEnd) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10001)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  ASSERT_EQ(lib.st()->nummems, 2);
  Member w(&ctx, lib.state);
  std::vector<std::string> names;
  for (int rc = engopn(&w.m, 1); rc == 0; rc = engopn(&w.m, 2)) names.push_back(w.name());
  EXPECT_EQ(names, (std::vector<std::string>{"STKHDR_ALL", "PRICES"}));
  // The loop has already met the end; a further step must say so again and not wrap round to the
  // first member.
  EXPECT_EQ(engopn(&w.m, 2), ENG_RC_END);
}

// Both libraries use the same root. The first is released before the second has read a row, so the
// read fails if releasing one takes the opened data away from the other.
TEST_F(ReadTest, TwoLibrariesOnOneDirectoryOutliveEachOther) {
  auto a = std::make_unique<Library>(&ctx, db.stk, std::vector<Opt>{Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"),
                                                                      Opt::n("PERMNO", 10001)});
  Library b(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10002)});
  ASSERT_EQ(a->rc, 0) << log_text();
  ASSERT_EQ(b.rc, 0) << log_text();
  EXPECT_EQ(a->release(), 0);
  OpenMember m(&ctx, b.state, "PRICES");
  const int prc = m.var_index("PRC");
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.num(prc), 5.0);
  EXPECT_EQ(b.release(), 0);
  // The sum of both counters is checked, so a use left over in either of them shows.
  EXPECT_EQ(engxzmb_users(&ctx)->users[0] + engxzmb_users(&ctx)->users[1], 0);
}

// The header group is a row object: one PERMNO gives exactly one row, and the second read is
// already the end. It can be opened although the item list names only PRC.
TEST_F(ReadTest, HeaderGroupOfAMonthlyLibrary) {
  Library lib(&ctx, db.mstk, {Opt::n("SETID", 20), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10001)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  OpenMember m(&ctx, lib.state, "MSTKHDR_ALL");
  ASSERT_EQ(m.open_rc, 0) << m.text();
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.read(), ENG_RC_END);
}

// Read without keys, so the index numbers come from the sequence of the database; keys_to_end also
// checks that the reads finish with the end code and not with an error.
TEST_F(ReadTest, AnIndexLibraryReadsItsSeries) {
  Library lib(&ctx, db.ind, {Opt::n("SETID", db.indsetid), Opt::t("ITEMLIST", "TRET")});
  ASSERT_EQ(lib.rc, 0) << log_text();
  OpenMember m(&ctx, lib.state, "IRETURNS");
  ASSERT_EQ(m.open_rc, 0) << m.text();
  const int indno = m.var_index("KYINDNO");
  ASSERT_GE(indno, 0);
  std::vector<int> keys = keys_to_end(m, indno);
  EXPECT_FALSE(keys.empty());
}

}  // namespace
}  // namespace zmbtest

namespace zmbtest {
namespace {

// Two libraries that differ in which key comes first. A CUSIP alone makes the key type "tcusip";
// after a PERMNO the type stays "permno" although a CUSIP follows.
TEST_F(ReadTest, TheFirstKeyChoosesTheKeyTypeLaterKeysUseTheirOwnKeyItem) {
  {
    Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::t("CUSIP", "22222220")});
    ASSERT_EQ(lib.rc, 0) << log_text();
    EXPECT_STREQ(lib.st()->hndl->keytype, "tcusip");
    OpenMember m(&ctx, lib.state, "PRICES");
    ASSERT_EQ(m.read(), 0) << m.text();
    EXPECT_EQ(m.num(m.var_index("PRC")), 5.0);
  }
  // Keyed by PERMNO, a CUSIP key is read through the CUSIP key type; its
  // rows carry the security's PERMNO. 10003 has no prices: said once.
  Library lib(&ctx, db.stk,
              {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10003), Opt::t("CUSIP", "22222220")});
  ASSERT_EQ(lib.rc, 0) << log_text();
  EXPECT_STREQ(lib.st()->hndl->keytype, "permno");
  OpenMember m(&ctx, lib.state, "PRICES");
  // This one read goes through both keys: 10003 is found but has no prices, which logs 939/91, and
  // the CUSIP 22222220 then gives the first price of 10002, 5.0.
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.num(m.var_index("PRC")), 5.0);
  EXPECT_EQ(m.num(m.var_index("KYPERMNO")), 10002.0);
  EXPECT_EQ(count(939, 91), 1);
  EXPECT_EQ(count(939, 94), 0);
}

// The four items fall into four members, opened one after another below; each block closes its
// member before the next one is opened.
TEST_F(ReadTest, DatesMissingValuesAndTexts) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC;VOL;DLSTDT;COMNAM"), Opt::n("PERMNO", 10001)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  {
    OpenMember m(&ctx, lib.state, "VOLUMES");
    const int caldt = m.var_index("CALDT"), vol = m.var_index("VOL");
    ASSERT_GE(caldt, 0);
    ASSERT_GE(vol, 0);
    EXPECT_STREQ(m.var(caldt).format, "YYMMDDN");
    std::vector<double> dates, vols;
    while (m.read() == 0) {
      dates.push_back(m.num(caldt));
      vols.push_back(m.num(vol));
    }
    // Stops the test if the count is off, because the checks below index up to 3. The trading days
    // are 2, 5, 6 and 7 January 1998, with a weekend after the first, so index 2 is 6 January.
    ASSERT_EQ(dates.size(), 4u);
    EXPECT_EQ(dates[0], zdatjul(zjulymd(1998, 1, 2)));
    EXPECT_EQ(dates[3], zdatjul(zjulymd(1998, 1, 7)));
    EXPECT_EQ(vols[0], 100.0);
    EXPECT_TRUE(is_missing(vols[2]));  // no volume on 6 January
  }
  {
    OpenMember m(&ctx, lib.state, "DELIST");
    ASSERT_EQ(m.read(), 0) << m.text();
    // The stored 99999999 is no calendar date; it must be read as the last day of 2099 and neither
    // fail nor become missing.
    EXPECT_EQ(m.num(m.var_index("DLSTDT")), zdatjul(zjulymd(2099, 12, 31)));  // 99999999
  }
  {
    OpenMember m(&ctx, lib.state, "NAMES");
    const int comnam = m.var_index("COMNAM");
    ASSERT_EQ(m.read(), 0) << m.text();
    // Name rows come oldest first, and texts compare equal without trailing blanks.
    EXPECT_EQ(m.str(comnam), "OLD ALPHA");
    EXPECT_EQ(m.str(m.var_index("KEYSET_TAG")), "DSTK");
    ASSERT_EQ(m.read(), 0);
    EXPECT_EQ(m.str(comnam), "ALPHA CORP");
    EXPECT_EQ(m.read(), ENG_RC_END);
  }
}

// An observation takes its member and group from what the cursor kept at the
// first read; members read alternately, a handle reopened as another member
// and a kept lookup whose library changed under it must all read as if
// searched afresh.
TEST_F(ReadTest, MembersReadAlternatelyOrReopenedDeliverTheirOwnRows) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC;VOL"), Opt::n("PERMNO", 10001)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  // Values as bits: missing values are NaNs, compared by their kind.
  auto bits = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  };
  // The baseline: one member read through a handle of its own that is closed again on return, so
  // nothing else is open on the library meanwhile.
  auto alone = [&](const char *member, const char *var) {
    OpenMember m(&ctx, lib.state, member);
    EXPECT_EQ(m.open_rc, 0) << m.text();
    std::vector<uint64_t> v;
    while (m.read() == 0) v.push_back(bits(m.num(m.var_index(var))));
    return v;
  };
  const std::vector<uint64_t> prices = alone("PRICES", "PRC"), volumes = alone("VOLUMES", "VOL");
  // With fewer than two rows each, the alternating loop would never come back to a member after
  // the other had been read.
  ASSERT_GE(prices.size(), 2u);
  ASSERT_GE(volumes.size(), 2u);
  {
    OpenMember p(&ctx, lib.state, "PRICES"), v(&ctx, lib.state, "VOLUMES");
    const int prc = p.var_index("PRC"), vol = v.var_index("VOL");
    std::vector<uint64_t> got_p, got_v;
    bool more_p = true, more_v = true;
    while (more_p || more_v) {
      // The flag is cleared by the read that meets the end, and the member is not read again. That
      // matters because a read after the end starts the member over, and its rows would be
      // collected a second time while the other member is still going.
      if (more_p && (more_p = p.read() == 0)) got_p.push_back(bits(p.num(prc)));
      if (more_v && (more_v = v.read() == 0)) got_v.push_back(bits(v.num(vol)));
    }
    EXPECT_EQ(got_p, prices);
    EXPECT_EQ(got_v, volumes);
  }
  // One handle read as PRICES, then reopened as VOLUMES.
  OpenMember m(&ctx, lib.state, "PRICES");
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(bits(m.num(m.var_index("PRC"))), prices[0]);
  m.set_name("VOLUMES");
  ASSERT_EQ(engopn(&m.m, 0), 0) << m.text();
  // The new member may have another number of variables, so the variable records are provided
  // again from nvars before engnam fills them in.
  m.give_varrecs(static_cast<int>(m.m.nvars));
  ASSERT_EQ(engnam(&m.m, nullptr), 0) << m.text();
  // Sized anew from the record length of the reopened member. assign may move the storage, so
  // obsbuf must be pointed at it again before the next read. The 0x7f filling keeps bytes that no
  // read has written from looking like zeros or blanks.
  m.obs.assign(static_cast<size_t>(m.m.reclen) + 1, '\x7f');
  m.m.obsbuf = m.obs.data();
  std::vector<uint64_t> got;
  while (m.read() == 0) got.push_back(bits(m.num(m.var_index("VOL"))));
  EXPECT_EQ(got, volumes);
}

TEST_F(ReadTest, AKeptLookupIsTakenOnlyWhileTheLibraryAndNameAreUnchanged) {
  Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", 10001)});
  ASSERT_EQ(lib.rc, 0) << log_text();
  OpenMember m(&ctx, lib.state, "PRICES");
  ASSERT_EQ(m.read(), 0) << m.text();
  // A reference into the cursor, not a copy, so the checks after the last read see what that read
  // has stored.
  const ENGXZMB_LOOKUP &lk = m.cursor()->lookup;
  ASSERT_TRUE(engxzmb_lookup_holds(&lk, &m.m));
  // The kept index and group must be the ones a fresh search by name gives.
  EXPECT_EQ(lk.idx, my_kevr_member_find(lib.st(), "PRICES"));
  EXPECT_EQ(lk.grp, getcurrgrp(&m.m));
  ENGXZMB_LIBSTATE *st = lib.st();
  KEVR_ITM_HNDL *h = st->hndl;
  KEVR_ITM_GRP *grp = lk.grp;
  auto *info = grp->grp_info;
  // The group count case sets the number of groups to lk.grpidx, the closest count that no longer
  // covers the kept index: with index 1, a count of 1 leaves only group 0.
  const int ngrp = h->itm_grp_arr->num;
  // Each entry spoils one condition the lookup depends on and then restores it. The undo has to be
  // exact, as the next entry starts from a lookup that holds and the reads below use the same
  // library.
  struct Change {
    const char *what;
    std::function<void()> make, undo;
  } changes[] = {
      {"the handle's name", [&] { m.m.namebuf.text[0] = 'Q'; }, [&] { m.m.namebuf.text[0] = 'P'; }},
      {"the library's members remade", [&] { ++st->memstamp; }, [&] { --st->memstamp; }},
      {"the library's item handle", [&] { st->hndl = nullptr; }, [&] { st->hndl = h; }},
      {"the handle's group count", [&] { h->itm_grp_arr->num = lk.grpidx; }, [&] { h->itm_grp_arr->num = ngrp; }},
      {"the group's reference row", [&] { grp->grp_info = nullptr; }, [&] { grp->grp_info = info; }},
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_FALSE(engxzmb_lookup_holds(&lk, &m.m));
    c.undo();
    EXPECT_TRUE(engxzmb_lookup_holds(&lk, &m.m));
  }
  // Remade members: the next read searches again and keeps the new stamp.
  const double second = [&] {
    // A second handle fetches the value of row two, which leaves the position of m on row one.
    OpenMember o(&ctx, lib.state, "PRICES");
    o.read();
    o.read();
    return o.num(o.var_index("PRC"));
  }();
  // This change is not undone, so m has to search again. It must still deliver row two: the new
  // search may replace the lookup but not the row position.
  ++st->memstamp;
  ASSERT_EQ(m.read(), 0) << m.text();
  EXPECT_EQ(m.num(m.var_index("PRC")), second);
  EXPECT_EQ(lk.memstamp, st->memstamp);
  EXPECT_TRUE(engxzmb_lookup_holds(&lk, &m.m));
}

}  // namespace
}  // namespace zmbtest

#include <malloc.h>

namespace zmbtest {
namespace {

// What one assignment holds (its state, key list, item handle, members and
// the set it opened) goes back at its de-assignment: two thousand assign and
// clear cycles end with the heap in use where it was after the first few.
TEST_F(ReadTest, AssignAndClearCyclesHoldNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory aside; its leak check covers this build";
#else
  // One full use of a library: two kinds of key, a member opened and a row read. Locals go in
  // reverse order, so the member is closed before its library.
  auto cycle = [&] {
    Library lib(&ctx, db.stk, {Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC;COMNAM"), Opt::n("PERMNO", 10001),
                               Opt::n("PERMCO", 500)});
    ASSERT_EQ(lib.rc, 0) << log_text();
    OpenMember m(&ctx, lib.state, "PRICES");
    ASSERT_EQ(m.read(), 0) << m.text();
    // The host would otherwise keep the messages of every cycle, and their growth would be counted
    // as memory held by the engine.
    host->messages().clear();
  };
  // Memory that is allocated once and then kept is taken up in these first cycles, before the
  // starting figure is read.
  for (int i = 0; i < 50; ++i) cycle();
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 2000; ++i) cycle();
  const size_t after = mallinfo2().uordblks;
  // 64 KiB over 2000 cycles is about 32 bytes a cycle: a steady loss of 40 bytes in each would
  // come to 80000 and fail.
  EXPECT_LT(after, before + 64 * 1024) << before << " bytes in use before, " << after << " after";
#endif
}

}  // namespace
}  // namespace zmbtest

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zmbtest {
namespace {

// A root that another process holds open for writing cannot be read: the
// one error says why.
TEST_F(ReadTest, ARootHeldByAWriterIsRefusedWithItsCause) {
  // The pipe orders the two processes: the parent tries the root only after the child has reported
  // the result of opening it for writing.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  // The child opens the root, reports y or n, and then sleeps in pause so that the root stays
  // open. It leaves through _exit, which skips the exit handlers and buffered output copied from
  // the parent by fork.
  if (writer == 0) {
    close(ready[0]);
    const char ok = kevr_openroot(db.mstk.c_str(), "W") >= 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  // With its own copy of the write end closed, the parent's read returns 0 if the child dies
  // without reporting; otherwise it would wait forever.
  close(ready[1]);
  char ok = 'n';
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');
  {
    // Attempted while the writer still sleeps with the root open. The log must hold the single
    // message 939/16, with the cause after "cannot be read: ".
    Library lib(&ctx, db.mstk, {Opt::n("SETID", 20), Opt::t("ITEMLIST", "MPRC"), Opt::n("PERMNO", 10001)});
    EXPECT_EQ(lib.rc, ENG_RC_FAIL);
    EXPECT_EQ(logged(), std::vector<std::string>{"939/16"}) << log_text();
    EXPECT_NE(log_text().find("cannot be read: "), std::string::npos) << log_text();
  }
  // The signal ends the child's pause, and waitpid collects it so that no zombie is left behind.
  kill(writer, SIGTERM);
  int status = 0;
  waitpid(writer, &status, 0);
}

}  // namespace
}  // namespace zmbtest
