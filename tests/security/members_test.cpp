// Member open, describe, close and exists in-process on the builder's
// databases: directory walks and their skip rules, the calendar letter of
// KEVRDT formats, the objects an open makes and a close frees.
#include <algorithm>

#include "db_fixture.h"

namespace sectest {
namespace {

using O = Opt;
constexpr int kFail = ENG_RC_FAIL;

// Members for walks and formats: every member reads the first portfolio
// series or the price series of the builder's securities.
const char kWalkDefs[] =
    "Version|1\n"
    "PRC|3|Price|5|0|3|stk|kevr_timeseries_num|kevr_float_num|kevr_price_num|16|3|0|0|0|0\n"
    "1|8|PERMNO|6|PERMNO|6| |0|0|0| |0|0|0|1|-1|4|0|0|kevr_integer_num|0\n"
    "1|8|CALDT|5|Date|4|KEVRDT|8|0|0|KEVRDT|8|0|8|2|-2|4|0|0|kevr_integer_num|0\n"
    "1|8|PRC|3|Price|5| |0|0|0| |0|0|16|3|0|4|0|0|kevr_float_num|2\n"
    "NUMTRD|6|Trades|6|0|1|stk|kevr_timeseries_num|kevr_integer_num|kevr_count_num|4096|1|0|0|0|0\n"
    "1|8|NUMTRD|6|Trades|6| |0|0|0| |0|0|0|1|0|4|0|0|kevr_integer_num|3\n"
    "PORT9|5|Portfolio 9|11|0|2|stk|kevr_timeseries_num|kevr_stk_port_num|kevr_subtype_num|128|2|0|0|0|1\n"
    "1|8|CALDT|5|Date|4|KEVRDT|8|0|0|KEVRDT|8|0|0|1|-2|4|0|0|kevr_integer_num|0\n"
    "1|8|ASSIGN|6|Assignment|10| |0|0|0| |0|0|8|2|0|4|0|0|kevr_integer_num|0\n"
    "ALTPRCDT|8|Alternate date|14|0|1|stk|kevr_timeseries_num|kevr_integer_num|kevr_date_num|4096|1|0|0|0|0\n"
    "1|8|ALTPRCDT|8|Alternate date|14|YYMMDDN|8|0|0| |0|0|0|1|0|4|2|3|kevr_integer_num|0\n"
    "PORT7|5|Portfolio 7|11|0|2|stk|kevr_timeseries_num|kevr_stk_port_num|kevr_subtype_num|128|2|0|0|0|1\n"
    "1|8|CALDT|5|Date|4|KEVRDT|8|0|0|KEVRDT|8|0|0|1|-2|4|0|0|kevr_integer_num|0\n"
    "1|8|STAT|4|Statistic|9| |0|0|0| |0|0|8|2|8|8|0|0|kevr_double_num|0\n"
    "DATES|5|Dates|5|0|3|stk|kevr_timeseries_num|kevr_float_num|kevr_price_num|16|3|0|0|0|0\n"
    "1|8|CALDT   |8|Padded|6|KEVRDT|8|0|0|KEVRDT|8|0|0|1|-2|4|0|0|kevr_integer_num|0\n"
    "1|8|CALDT|5|Unpadded|8|KEVRDT|8|0|0|KEVRDT|8|0|8|2|-2|4|0|0|kevr_integer_num|0\n"
    "1|8|PRC|3|Price|5|BEST|12|4|0| |0|0|16|3|0|4|0|0|kevr_float_num|2\n";

// Holds what the tests share: walk runs a whole directory listing through one handle, and describe
// lends an opened member the buffers that engnam fills, then takes them away again.
class MembersTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Written before each test body, so that a library made with walkdefs lists these six members
    // in this order instead of the default ones.
    lib_file("stk296.dat", kWalkDefs);
  }
  std::vector<Opt> walkdefs(int setid) {
    return {O::n("SETID", setid), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV296S")};
  }
  // The names a directory walk gives, in order.
  std::vector<std::string> walk(ENG_CONTEXT *ctx, void *state) {
    // The handle carries no member name. Mode 1 starts the walk and each later call with mode 2
    // moves on by one member. The first nonzero return ends the list, so an error midway shows up
    // only as missing names.
    Member w(ctx, state);
    std::vector<std::string> names;
    for (int mode = 1, rc; (rc = engopn(&w.m, mode)) == 0; mode = 2) {
      names.push_back(w.name());
      // Bounds a walk that would not end: the loop breaks once it holds 201 names, so the test
      // cannot hang.
      if (names.size() > 200) break;
    }
    // Kind 5 ends the walk and clears the handle's cursor, while kind 4 frees the member's objects
    // but keeps the place in the walk.
    engcls(&w.m, 55, 5);
    return names;
  }
  // Describes an opened member as the frame does; the format names.
  struct Described {
    int rc = 0;
    std::vector<std::string> formats, informats;
    int64_t reclen = 0;
  };
  // Needs a member that engopn has opened, because nvars sizes every buffer. Formats, informats
  // and offsets are collected only if engnam returns 0; otherwise the lists stay empty and rc
  // tells why.
  Described describe(Member &m) {
    const int64_t n = m.m.nvars;
    std::vector<QEL_VARREC> recs(static_cast<size_t>(n));
    std::vector<char> names(static_cast<size_t>(n) * 64);
    std::vector<ENG_OFFLEN> offlen(static_cast<size_t>(n));
    std::vector<unsigned char> scratch(static_cast<size_t>(n) * ENG_SCRATCH_SIZE);
    for (int64_t i = 0; i < n; ++i) {
      // Each variable has 64 bytes of name space, the first 32 for its format and the next 32 for
      // its informat. Variable 1, for example, has its format at byte 64 and its informat at byte
      // 96.
      recs[i].fmtname = &names[i * 64];
      recs[i].infmtname = &names[i * 64 + 32];
    }
    m.m.varrecs = recs.data();
    m.m.offlen = offlen.data();
    Described d;
    d.rc = engnam(&m.m, scratch.data());
    for (int64_t i = 0; d.rc == 0 && i < m.m.nvars; ++i) {
      // The text is taken by its length, so the test does not depend on a terminating null in the
      // buffer; a length of 0 gives the empty string that the expected lists use for no format.
      d.formats.emplace_back(recs[i].fmtname, recs[i].fmtlen);
      d.informats.emplace_back(recs[i].infmtname, recs[i].infmtlen);
      // The offset is reported twice, in the variable record and in the offset table, and the two
      // must agree.
      EXPECT_EQ(offlen[i].offset, recs[i].offset);
      EXPECT_EQ(std::memcmp(&scratch[i * ENG_SCRATCH_SIZE], recs[i].name, 1), 0);
    }
    d.reclen = m.m.reclen;
    // The vectors die when this function returns, so the handle must not keep pointers to them.
    m.m.varrecs = nullptr;
    m.m.offlen = nullptr;
    return d;
  }
};

using Names = std::vector<std::string>;

// Both libraries use the same six definitions. Set 10 passes over ALTPRCDT, and set 20 passes over
// NUMTRD and PORT9; what remains keeps the order of the definitions. Opening a skipped member by
// name logs a message that depends on the reason: 52 for NUMTRD in the monthly set, 54 for
// ALTPRCDT in the daily one.
TEST_F(MembersTest, WalksPassOverTheMembersTheirSetIdLacks) {
  ENG_CONTEXT ctx = fresh_context();
  Library daily(&ctx, db.stk, walkdefs(10));
  ASSERT_EQ(daily.rc, 0) << out.str();
  EXPECT_EQ(walk(&ctx, daily.state), (Names{"PRC", "NUMTRD", "PORT9", "PORT7", "DATES"}));
  Library monthly(&ctx, db.mstk, walkdefs(20), "M");
  ASSERT_EQ(monthly.rc, 0) << out.str();
  EXPECT_EQ(walk(&ctx, monthly.state), (Names{"PRC", "ALTPRCDT", "PORT7", "DATES"}));
  // Opened by name they fail.
  Member numtrd(&ctx, monthly.state, "NUMTRD");
  EXPECT_EQ(engopn(&numtrd.m, 0), kFail);
  EXPECT_EQ(count(52), 1);
  EXPECT_EQ(numtrd.text(), "This member is not supported");
  Member altprcdt(&ctx, daily.state, "ALTPRCDT");
  EXPECT_EQ(engopn(&altprcdt.m, 0), kFail);
  EXPECT_EQ(count(54), 1);
}

// A member can be defined and still be left out of the walk. Opening GROUP16 by name shows the
// difference from an undefined name: it logs message 46, not the 40 that an unknown member gets.
TEST_F(MembersTest, DefaultStockWalkListsWhatTheDatabaseHolds) {
  ENG_CONTEXT ctx = fresh_context();
  Library s(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(s.rc, 0) << out.str();
  const Names names = walk(&ctx, s.state);
  EXPECT_EQ(names.front(), "STKHEAD");
  for (const char *m : {"NAMES", "DISTS", "PRC", "RET", "VOL", "NUMTRD", "PORT1"})
    EXPECT_NE(std::find(names.begin(), names.end(), m), names.end()) << m;
  // GROUP16 and PORT2 have no data in the builder's databases; ALTPRCDT is not a daily member.
  for (const char *m : {"GROUP16", "PORT2", "ALTPRCDT"})
    EXPECT_EQ(std::find(names.begin(), names.end(), m), names.end()) << m;
  Member group(&ctx, s.state, "GROUP16");
  EXPECT_EQ(engopn(&group.m, 0), kFail);
  EXPECT_EQ(count(46), 1);
}

// A fundamentals library lists its header, name and link arrays, segment
// arrays, period descriptors, item series and the descriptor series by name,
// each found in the set's structure (none unknown to the series lookup).
TEST_F(MembersTest, FundamentalsWalkListsWhatTheDatabaseHolds) {
  ENG_CONTEXT ctx = fresh_context();
  Library q(&ctx, db.qtn, {O::n("SETID", 200)});
  ASSERT_EQ(q.rc, 0) << out.str();
  const Names names = walk(&ctx, q.state);
  // The joined names serve only as failure text, so that a missing member is reported along with
  // the list that was found.
  std::string all;
  for (const auto &n : names) all += n + " ";
  EXPECT_EQ(names.front(), "QTNHEAD") << all;
  for (const char *m : {"QTNNAME", "LINK", "SEGCUR", "APERDES", "IAITEMS", "BQITEMS", "PRCC", "DIV", "DIVFT", "ISAFT"})
    EXPECT_NE(std::find(names.begin(), names.end(), m), names.end()) << m << " in " << all;
  EXPECT_EQ(count(48), 0) << out.str();
}

// The calls of two walks are interleaved on one context. Each handle goes from PRC at position 0
// to NUMTRD at position 1. If the second step of b started from the shared ctx.walkpos, which a
// has already moved to 1, b would land on PORT9.
TEST_F(MembersTest, EachWalkKeepsItsOwnPosition) {
  ENG_CONTEXT ctx = fresh_context();
  Library s(&ctx, db.stk, walkdefs(10));
  ASSERT_EQ(s.rc, 0);
  Member a(&ctx, s.state), b(&ctx, s.state);
  ASSERT_EQ(engopn(&a.m, 1), 0);
  ASSERT_EQ(engopn(&b.m, 1), 0);
  ASSERT_EQ(engopn(&a.m, 2), 0);
  ASSERT_EQ(engopn(&b.m, 2), 0);
  EXPECT_EQ(a.name(), "NUMTRD");
  EXPECT_EQ(b.name(), "NUMTRD");
  EXPECT_EQ(ctx.walkpos, 1);
  engcls(&a.m, 55, 5);
  engcls(&b.m, 55, 5);
}

// The letter depends on the library and on the variable's definition: the date of PRC gets D in
// the daily set and M in the monthly one, while the date of PORT7 gets A and Q. In DATES the name
// padded with blanks gets no letter, but the unpadded one beside it does.
TEST_F(MembersTest, KevrdtFormatsTakeTheCalendarLetter) {
  ENG_CONTEXT ctx = fresh_context();
  Library daily(&ctx, db.stk, walkdefs(10));
  Library monthly(&ctx, db.mstk, walkdefs(20), "M");
  ASSERT_EQ(daily.rc, 0);
  ASSERT_EQ(monthly.rc, 0);
  const struct {
    void *state;
    const char *member;
    Names formats;
  } cases[] = {
      {daily.state, "PRC", {"", "KEVRDTD", ""}},
      {monthly.state, "PRC", {"", "KEVRDTM", ""}},
      {daily.state, "PORT7", {"KEVRDTA", ""}},
      {monthly.state, "PORT7", {"KEVRDTQ", ""}},
      // A variable whose name text is "CALDT   " keeps KEVRDT.
      {daily.state, "DATES", {"KEVRDT", "KEVRDTD", "BEST"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.member);
    Member m(&ctx, c.state, c.member);
    ASSERT_EQ(engopn(&m.m, 0), 0) << m.text();
    const Described d = describe(m);
    ASSERT_EQ(d.rc, 0) << m.text();
    EXPECT_EQ(d.formats, c.formats);
    EXPECT_EQ(d.informats[0], c.formats[0] == "BEST" ? "" : c.formats[0]);
    // Every variable takes 8 bytes in the record, even those stored as 4-byte values: PRC with
    // three variables gives 24, PORT7 with two gives 16.
    EXPECT_EQ(d.reclen, 8 * m.m.nvars);
  }
}

TEST_F(MembersTest, OpenSetsTheMemberFields) {
  ENG_CONTEXT ctx = fresh_context();
  Library s(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(s.rc, 0);
  Member m(&ctx, s.state, "PRC");
  ASSERT_EQ(engopn(&m.m, 0), 0) << m.text();
  // The open does not count rows; it reports the fixed figure of 2 to the power 53.
  EXPECT_EQ(m.m.nobs, int64_t{1} << 53);
  EXPECT_EQ(m.m.engval1, -1);
  EXPECT_EQ(m.m.nvars, 3);
  EXPECT_STREQ(m.m.label, "Price or Bid/Ask Average");
  // The length leaves out the terminating null: the label has 24 characters.
  EXPECT_EQ(m.m.lablen, 24);
  EXPECT_EQ(std::string(m.m.type, 8), "        ");
  const ENGKEVR_CURSOR *c = m.cursor();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nextent, 1);
  // Index fields start at -1 because 0 is a valid position; nothing has been read yet.
  EXPECT_EQ(c->keyidx, -1);
  EXPECT_EQ(c->lastrow, -1);
  EXPECT_EQ(c->calslot, 1);
  EXPECT_EQ(c->wanted, STK_PRICES);
  EXPECT_EQ(c->elemsize, 4);
  ASSERT_EQ(c->ntsobjs, 1);
  EXPECT_NE(c->tsobjs[0], nullptr);
  // Opening by name also moves the shared position, to the place of the member in the definitions.
  // AWalkGoesOnAfterQelClosesItsMember relies on this to disturb a walk.
  EXPECT_EQ(ctx.walkpos, my_kevr_member_find(s.st(), "PRC", 3));
  // The same handle opened again gives back what the first open made.
  ASSERT_EQ(engopn(&m.m, 0), 0);
  // Still one object: a second open must not add another to the cursor.
  EXPECT_EQ(m.cursor()->ntsobjs, 1);
}

// QEL opens the member a walk stands on and closes it with kind 4: its
// objects go, the walk goes on from where it was.
TEST_F(MembersTest, AWalkGoesOnAfterQelClosesItsMember) {
  ENG_CONTEXT ctx = fresh_context();
  Library s(&ctx, db.stk, walkdefs(10));
  ASSERT_EQ(s.rc, 0);
  Member w(&ctx, s.state);
  ASSERT_EQ(engopn(&w.m, 1), 0);
  ASSERT_EQ(engopn(&w.m, 2), 0);
  ASSERT_EQ(w.name(), "NUMTRD");
  Member other(&ctx, s.state, "PRC");
  ASSERT_EQ(engopn(&other.m, 0), 0);  // moves the shared position back to 0
  // Kind 4 frees the series objects but leaves the cursor, which holds the walk's own position 1.
  // The next step therefore gives PORT9; from the shared position, now 0, it would give NUMTRD
  // again.
  EXPECT_EQ(engcls(&w.m, 0, 4), 0);
  EXPECT_EQ(w.cursor()->tsobjs, nullptr);
  ASSERT_EQ(engopn(&w.m, 2), 0);
  EXPECT_EQ(w.name(), "PORT9");
  EXPECT_EQ(engcls(&w.m, 55, 5), 0);
  EXPECT_EQ(w.m.cursor, nullptr);
}

// The number of objects follows the portfolios of the set, not the variables: REBAL gets ten
// arrays, and TRET gets ten series although it has 12 variables. LIST gets a single array even in
// a group set.
TEST_F(MembersTest, IndexGroupsGetAnObjectPerPortfolio) {
  ENG_CONTEXT ctx = fresh_context();
  Library x(&ctx, db.ind, {O::n("SETID", 440)});
  ASSERT_EQ(x.rc, 0) << out.str();
  Member rebal(&ctx, x.state, "REBAL");
  ASSERT_EQ(engopn(&rebal.m, 0), 0) << rebal.text();
  ASSERT_EQ(rebal.cursor()->narrobjs, 10);
  for (int i = 0; i < 10; ++i) EXPECT_NE(rebal.cursor()->arrobjs[i], nullptr);
  EXPECT_EQ(rebal.cursor()->elemsize, 64);
  EXPECT_EQ(engcls(&rebal.m, 0, 0), 0);
  Member tret(&ctx, x.state, "TRET");
  ASSERT_EQ(engopn(&tret.m, 0), 0) << tret.text();
  EXPECT_EQ(tret.m.nvars, 12);
  EXPECT_EQ(tret.cursor()->ntsobjs, 10);
  Member list(&ctx, x.state, "LIST");
  ASSERT_EQ(engopn(&list.m, 0), 0) << list.text();
  EXPECT_EQ(list.cursor()->narrobjs, 1);
  Member head(&ctx, x.state, "INDHEAD");
  ASSERT_EQ(engopn(&head.m, 0), 0) << head.text();
  EXPECT_EQ(head.cursor()->elemsize, 340);
  EXPECT_EQ(describe(head).rc, 0);
}

// The index definitions name most members twice, once for index series and
// once for index groups: a walk lists each name once, and the member it
// lists is the one its name opens.
TEST_F(MembersTest, IndexWalkListsEachMemberOnce) {
  ENG_CONTEXT ctx = fresh_context();
  Library x(&ctx, db.ind, {O::n("SETID", 440)});
  ASSERT_EQ(x.rc, 0) << out.str();
  Member w(&ctx, x.state);
  std::vector<std::string> names;
  for (int mode = 1; engopn(&w.m, mode) == 0 && names.size() < 200; mode = 2) {
    names.push_back(w.name());
    // Two definitions can share a name, so equal names prove little. Comparing positions shows
    // that the walk stands on the very definition that a lookup by name returns.
    EXPECT_EQ(w.cursor()->walkpos, my_kevr_member_find(x.st(), names.back().c_str(), int(names.back().size())))
        << names.back();
  }
  engcls(&w.m, 55, 5);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  // Sorting a copy brings equal names side by side, so adjacent_find reaches the end only if no
  // name occurs twice.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const char *m : {"INDHEAD", "REBAL", "LIST", "USDCNT", "TRET", "IIND"})
    EXPECT_EQ(std::count(names.begin(), names.end(), m), 1) << m;
}

TEST_F(MembersTest, OpenModesAndOpenFailures) {
  ENG_CONTEXT ctx = fresh_context();
  Library s(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(s.rc, 0);
  Member m(&ctx, s.state, "PRC");
  // Mode 3 succeeds without opening anything, so no cursor is made. An unknown mode such as 7
  // fails with message 42.
  EXPECT_EQ(engopn(&m.m, 3), 0);
  EXPECT_EQ(m.m.cursor, nullptr);
  EXPECT_EQ(engopn(&m.m, 7), kFail);
  EXPECT_EQ(count(42), 1);
  EXPECT_EQ(m.text(), "This libmode is not handled by the engine");
  // The mode argument is a valid 0 here, so the failure and message 44 come from the handle's
  // openmode field alone.
  m.m.openmode = 2;
  EXPECT_EQ(engopn(&m.m, 0), kFail);
  EXPECT_EQ(count(44), 1);
  // A name no definition has: the name as given, and the member names the
  // library has (those a walk lists).
  Member none(&ctx, s.state, "NOSUCH");
  // The libref field is eight characters padded with blanks; the hint must print it trimmed, as
  // "library S".
  std::memcpy(none.m.libref, "S       ", 8);
  EXPECT_EQ(engopn(&none.m, 0), kFail);
  EXPECT_EQ(count(40), 1);
  EXPECT_NE(out.str().find("ERROR: Member NOSUCH is not defined for this library.\n"), std::string::npos) << out.str();
  const std::string hint = none.text();
  EXPECT_EQ(hint.rfind("The members of library S are STKHEAD, NAMES, ", 0), 0u) << hint;
  EXPECT_NE(hint.find(", PRC, "), std::string::npos) << hint;
  EXPECT_EQ(hint.find("GROUP16"), std::string::npos) << hint;  // no data in the builder's databases
  EXPECT_EQ(hint.back(), '.') << hint;
  // The handle was never opened, so engnam must fail with message 82 before it touches the null
  // scratch buffer.
  EXPECT_EQ(engnam(&none.m, nullptr), kFail);
  EXPECT_EQ(count(82), 1);
}

TEST_F(MembersTest, ExistsAsksForDataMembersByName) {
  ENG_CONTEXT ctx = fresh_context();
  Library s(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(s.rc, 0);
  // Builds a request with name and type padded with blanks and not null-terminated; namelen holds
  // the length without the padding, 3 for PRC.
  auto request = [](const char *name, const char *type) {
    QEL_MEMREQ r{};
    r.namelen = static_cast<int16_t>(std::strlen(name));
    std::memset(r.name, ' ', sizeof r.name);
    std::memcpy(r.name, name, std::strlen(name));
    std::memset(r.memtype, ' ', sizeof r.memtype);
    std::memcpy(r.memtype, type, std::strlen(type));
    return r;
  };
  const struct {
    const char *name, *type;
    int want;
  } cases[] = {{"PRC", "DATA", 0}, {"PRC", "data", 0}, {"PRC", "VIEW", ENG_RC_NOMEMBER}, {"XYZ", "DATA", ENG_RC_NOMEMBER}};
  // The type is matched without regard to case, so "data" finds PRC. An existing name with type
  // VIEW gets the same ENG_RC_NOMEMBER as a name that is not there, and not the general failure
  // code.
  for (const auto &c : cases) {
    QEL_MEMREQ r = request(c.name, c.type);
    EXPECT_EQ(engexs(s.state, &r, nullptr), c.want) << c.name << " " << c.type;
  }
}

}  // namespace
}  // namespace sectest
