// LIBNAME options, assignment and de-assignment.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_engine.h"

using namespace fake;

namespace {

// Each test starts with a fresh host, then a fresh engine, then a registration; the host comes
// first because reset() installs the services the frame calls. reg and f belong to that host, so a
// test that calls reset() again must register again and reload f.
struct Library : testing::Test {
  Registration reg;
  ENG_FRAME *f = nullptr;
  void SetUp() override {
    reset();
    reset_engine();
    ENG_DESC d = descriptor();
    reg = register_engine(routines(), d);
    f = reg.frame();
    ASSERT_NE(f, nullptr);
  }
  int count_entries() const {
    int n = 0;
    for (ENG_LIBENTRY *e = f->libhead; e != nullptr; e = e->next) ++n;
    return n;
  }
  // Makes one yhelpar call and does not assign. c starts at -1, so a call that leaves consumed
  // alone can be told from one that reports 0.
  int32_t parse(QEL_LIBREC &lib, const std::vector<Tok> &toks, int32_t *consumed = nullptr,
                ENG_LIBENTRY **entry = nullptr) {
    auto t = tokens(toks);
    int32_t c = -1;
    ENG_LIBENTRY *e = nullptr;
    int32_t rc = ev<QEL_YHELPAR_FN>(f, QEL_EV_YHELPAR)(f, &lib, stream(*t), &c, &e);
    if (consumed) *consumed = c;
    if (entry) *entry = e;
    return rc;
  }
};

// Numeric and character options arrive as separate lists, each in statement order: SETID and
// PERMNO in one, RANGE and TICKER in the other. The first option goes in alone to check the
// consumed count.
TEST_F(Library, OptionsReachTheEngineAsParallelListsInOrder) {
  QEL_LIBREC lib = librec("STK", &ctxA);
  std::vector<Tok> opts = {
      {kName, "SETID"}, {kEquals, "="}, {kNumber, "10"},
      {kName, "RANGE"}, {kEquals, "="}, {kString, "19900101-20001231"},
      {kName, "PERMNO"}, {kEquals, "="}, {kNumber, "10107"},
      {kName, "TICKER"}, {kEquals, "="}, {kName, "BRV"},
  };
  int32_t consumed = 0;
  ENG_LIBENTRY *entry = nullptr;
  auto first = std::vector<Tok>(opts.begin(), opts.begin() + 3);
  ASSERT_EQ(parse(lib, first, &consumed, &entry), 0);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(entry, f->libhead);
  // assign starts with a null entry, so the remaining options join SETID only if the frame finds
  // the same entry again for this library.
  ASSERT_EQ(assign(f, lib, std::vector<Tok>(opts.begin() + 3, opts.end())), 0);

  ASSERT_EQ(engine().asgs.size(), 1u);
  const AsgCall &a = engine().asgs[0];
  EXPECT_EQ(a.libref, "STK     ");
  EXPECT_EQ(a.path, "/data/root");
  EXPECT_EQ(a.numnames, (std::vector<std::string>{"SETID", "PERMNO"}));
  EXPECT_EQ(a.numvals, (std::vector<double>{10, 10107}));
  EXPECT_EQ(a.charnames, (std::vector<std::string>{"RANGE", "TICKER"}));
  EXPECT_EQ(a.charvals, (std::vector<std::string>{"19900101-20001231", "BRV"}));
  EXPECT_EQ(count_entries(), 1);
  EXPECT_NE(f->libhead->libstate, nullptr);
}

// Without options no yhelpar call runs, so yhelasg has to make the entry itself; the engine gets
// null arrays, not empty ones.
TEST_F(Library, AssignWithoutOptionsHandsEmptyLists) {
  QEL_LIBREC lib = librec("PLAIN", &ctxA);
  ASSERT_EQ(assign(f, lib, {}), 0);
  ASSERT_EQ(engine().asgs.size(), 1u);
  EXPECT_TRUE(engine().asgs[0].numnull);
  EXPECT_TRUE(engine().asgs[0].charnull);
  EXPECT_EQ(count_entries(), 1);
}

TEST_F(Library, MissingEqualsIsRefusedAndLeavesNoEntry) {
  QEL_LIBREC lib = librec("BAD", &ctxA);
  // Taken before the first option, so the later comparison covers the entry and everything SETID
  // added to it.
  const int64_t before = host().live_blocks();
  ASSERT_EQ(parse(lib, {{kName, "SETID"}, {kEquals, "="}, {kNumber, "10"}}), 0);
  EXPECT_EQ(parse(lib, {{kName, "PERMNO"}, {kNumber, "10107"}, {kName, "X"}}),
            ENG_RC_BADOPT);
  EXPECT_EQ(count_entries(), 0);
  EXPECT_EQ(host().live_blocks(), before);  // the earlier option went with the entry
  EXPECT_EQ(host().bad_frees, 0);
  ASSERT_EQ(host().subs.size(), 1u);
  const std::string want =
      "The '=' character was expected in the LIBNAME statement after 'PERMNO' but was not "
      "found. Execution cannot proceed.";
  EXPECT_EQ(host().subs[0].kind, 1);
  // The message is sent with its terminator included in the length, so the expected text needs a
  // NUL too.
  EXPECT_EQ(host().subs[0].text, want + '\0');
  ASSERT_EQ(host().logs.size(), 1u);
  EXPECT_EQ(host().logs[0].set, 705);
  EXPECT_EQ(host().logs[0].number, 7);
  ASSERT_EQ(host().logs[0].args.size(), 2u);
  EXPECT_EQ(host().logs[0].args[0].i, 6);
  EXPECT_EQ(host().logs[0].args[1].s, "PERMNO");
}

// Both type and text count: the second case has the operator type but the text "==". The last has
// its operator and lacks a value.
TEST_F(Library, EqualsMustBeTheOperatorToken) {
  // A text "=" that is not the operator, and a name at the end of the statement.
  const std::vector<std::vector<Tok>> bad = {
      {{kName, "A"}, {kName, "="}, {kNumber, "1"}},
      {{kName, "A"}, {kEquals, "=="}, {kNumber, "1"}},
      {{kName, "A"}},
      {{kName, "A"}, {kEquals, "="}},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    QEL_LIBREC lib = librec("BAD", &ctxA);
    EXPECT_EQ(parse(lib, bad[i]), ENG_RC_BADOPT);
    EXPECT_EQ(count_entries(), 0);
  }
}

// Tests both sides of the limit for quoted strings and names: 256 passes whole, 257 is refused
// rather than cut. An empty string is a valid value.
TEST_F(Library, CharacterValuesUpTo256Characters) {
  struct Case {
    size_t len;
    int type;
    int32_t rc;
  } cases[] = {
      {256, kString, 0}, {257, kString, ENG_RC_BADOPT}, {256, kName, 0},
      {257, kName, ENG_RC_BADOPT}, {600, kString, ENG_RC_BADOPT}, {0, kString, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.len) + " type " + std::to_string(c.type));
    reset();
    reset_engine();
    reg = register_engine(routines(), descriptor());
    f = reg.frame();
    QEL_LIBREC lib = librec("LONG", &ctxA);
    const std::string value(c.len, 'x');
    EXPECT_EQ(parse(lib, {{kName, "ITEMLIST"}, {kEquals, "="}, {c.type, value}}), c.rc);
    if (c.rc == 0) {
      ASSERT_EQ(assign(f, lib, {}), 0);
      ASSERT_EQ(engine().asgs.size(), 1u);
      EXPECT_EQ(engine().asgs[0].charvals, std::vector<std::string>{value});
    } else {
      EXPECT_EQ(count_entries(), 0);
      ASSERT_EQ(host().logs.size(), 1u);
      EXPECT_EQ(host().logs[0].set, 939);
      EXPECT_EQ(host().logs[0].number, 8);
      EXPECT_EQ(host().logs[0].args[1].s, "ITEMLIST");
    }
  }
}

TEST_F(Library, HashLibrefIsRefusedBeforeTheEngine) {
  QEL_LIBREC lib = librec("#TMP", &ctxA);
  // An option is included so that an entry left behind by parsing would show in the count below.
  EXPECT_EQ(assign(f, lib, {{kName, "SETID"}, {kEquals, "="}, {kNumber, "10"}}),
            ENG_RC_ASGREF);
  EXPECT_TRUE(engine().asgs.empty());
  EXPECT_EQ(count_entries(), 0);
  ASSERT_EQ(host().logs.size(), 1u);
  EXPECT_EQ(host().logs[0].set, 705);
  EXPECT_EQ(host().logs[0].number, 5);
  EXPECT_EQ(host().logs[0].args[0].s, "#");
}

// The path copy must go back to the pool once in both cases. A leak would raise live_blocks; a
// second free, or a free of the engine's literal, would raise bad_frees.
TEST_F(Library, RefusedAssignFreesThePathExactlyOnce) {
  struct Case {
    const char *what;
    const char *replace;
  } cases[] = {{"path kept", nullptr}, {"engine replaced the path", "/elsewhere"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    reset_engine();
    reg = register_engine(routines(), descriptor());
    f = reg.frame();
    const int64_t before = host().live_blocks();
    QEL_LIBREC lib = librec("AGAIN", &ctxA);
    ASSERT_EQ(assign(f, lib, {}), 0);
    // Re-assign of the same library, this time refused by the engine.
    engine().asg_rc = ENG_RC_FAIL;
    // With a replacement, e_asg swaps the path and still refuses, so the frame must free its own
    // copy and not the literal.
    engine().replace_path = c.replace;
    EXPECT_EQ(assign(f, lib, {}, "/data/other"), ENG_RC_ASGREF);
    EXPECT_EQ(count_entries(), 0);
    EXPECT_EQ(host().bad_frees, 0);
    EXPECT_EQ(host().live_blocks(), before);
  }
}

TEST_F(Library, ReassignDoesNotLeakTheEarlierPath) {
  QEL_LIBREC lib = librec("AGAIN", &ctxA);
  ASSERT_EQ(assign(f, lib, {}), 0);
  // live_blocks counts blocks, not bytes, so a longer second path keeps the number equal as long
  // as the first copy was freed.
  const int64_t after_first = host().live_blocks();
  ASSERT_EQ(assign(f, lib, {}, "/data/second"), 0);
  EXPECT_EQ(host().live_blocks(), after_first);
  EXPECT_STREQ(f->libhead->path, "/data/second");
  EXPECT_EQ(host().bad_frees, 0);
}

// p and len work both ways: they go in as a 7-character path and come back as the engine's
// 15-character one. pathowned is 0 because that text did not come from the pool.
TEST_F(Library, EnginePathReplacementReachesQel) {
  engine().replace_path = "/resolved/root/";
  QEL_LIBREC lib = librec("R", &ctxA);
  char *p = const_cast<char *>("/data/x");
  int32_t len = 7;
  int32_t flags = 0;
  ASSERT_EQ(ev<QEL_YHELASG_FN>(f, QEL_EV_YHELASG)(f, &lib, nullptr, &p, &len, nullptr, &flags), 0);
  EXPECT_STREQ(p, "/resolved/root/");
  EXPECT_EQ(len, 15);
  EXPECT_EQ(f->libhead->pathowned, 0);
  EXPECT_EQ(flags, 32);  // notes supported
  // De-assign must not hand the engine's text to the pool.
  ASSERT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &lib), 0);
  EXPECT_EQ(host().bad_frees, 0);
  EXPECT_EQ(engine().calls.back(), "DAS");
}

// The 9 characters occupy indexes 0 to 8, so the copy needs at least 11 bytes for the NULs at 9
// and 10.
TEST_F(Library, FramePathCopyIsDoublyTerminated) {
  QEL_LIBREC lib = librec("P", &ctxA);
  ASSERT_EQ(assign(f, lib, {}, "/data/abc"), 0);
  const ENG_LIBENTRY *e = f->libhead;
  EXPECT_EQ(e->pathlen, 9);
  EXPECT_EQ(e->pathowned, 1);
  EXPECT_EQ(e->path[9], '\0');
  EXPECT_EQ(e->path[10], '\0');
}

// keepentry decides whether the entry survives, and keep doubles as the expected count. In both
// cases ENGASG is not called.
TEST_F(Library, EmptyPathRemovesTheEntryUnlessKept) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    reset();
    reset_engine();
    ENG_DESC d = descriptor();
    d.keepentry = static_cast<int16_t>(keep);
    reg = register_engine(routines(), d);
    f = reg.frame();
    QEL_LIBREC lib = librec("E", &ctxA);
    ASSERT_EQ(parse(lib, {{kName, "SETID"}, {kEquals, "="}, {kNumber, "10"}}), 0);
    EXPECT_EQ(assign(f, lib, {}, ""), ENG_RC_EMPTYPATH);
    EXPECT_EQ(count_entries(), keep);
    EXPECT_TRUE(engine().asgs.empty());
  }
}

// A libref shorter than 8 must match as if blank-padded, so AB is found with and without trailing
// blanks. On success p points to the found library's path, and that is also what the engine
// receives.
TEST_F(Library, LibrefInPlaceOfPath) {
  QEL_LIBREC src = librec("AB", &ctxA);
  ASSERT_EQ(assign(f, src, {}, "/data/source"), 0);
  struct Case {
    std::string path;  // the libref text, possibly shorter than 8
    int32_t rc;
  } cases[] = {{"AB", 0}, {"AB      ", 0}, {"ABSENT", ENG_RC_NOREFLIB}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    QEL_LIBREC lib = librec("ALIAS", &ctxA);
    std::string text = c.path;  // exactly its length: no blank padding behind it
    char *p = text.data();
    int32_t len = static_cast<int32_t>(text.size());
    int32_t flags = QEL_ASG_PATH_IS_LIBREF;
    int32_t rc = ev<QEL_YHELASG_FN>(f, QEL_EV_YHELASG)(f, &lib, nullptr, &p, &len, nullptr, &flags);
    EXPECT_EQ(rc, c.rc);
    if (rc == 0) {
      EXPECT_STREQ(p, "/data/source");
      EXPECT_EQ(engine().asgs.back().path, "/data/source");
    }
  }
}

TEST_F(Library, EntriesAreKeyedByLibrefAndContext) {
  QEL_LIBREC a = librec("SAME", &ctxA), b = librec("SAME", &ctxB);
  ASSERT_EQ(assign(f, a, {}, "/a"), 0);
  ASSERT_EQ(assign(f, b, {}, "/b"), 0);
  EXPECT_EQ(count_entries(), 2);
  EXPECT_STREQ(f->libhead->path, "/a");  // appended at the tail: oldest first
  EXPECT_STREQ(f->libhead->next->path, "/b");
  // libtail holds the address of the last next pointer, or of libhead when the list is empty, so
  // appending needs no walk.
  EXPECT_EQ(f->libtail, &f->libhead->next->next);

  // A third context that QEL maps to context A finds A's library.
  static int ctxC;
  host().libmap[{&ctxC, std::string("SAME    ", 8)}] = &ctxA;
  ENG_LIBENTRY *e = libsrch(f, ENG_LIB_FIND, "SAME    ", &ctxC);
  EXPECT_EQ(e, f->libhead);
  static int ctxD;  // unknown to QEL
  EXPECT_EQ(libsrch(f, ENG_LIB_FIND, "SAME    ", &ctxD), nullptr);

  // De-assigning the first moves the head; the tail stays at the second.
  ASSERT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &a), 0);
  EXPECT_EQ(count_entries(), 1);
  EXPECT_STREQ(f->libhead->path, "/b");
  ASSERT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &b), 0);
  // Once the last entry goes, the tail must return to libhead; otherwise the next append would
  // write through a pointer inside the removed entry.
  EXPECT_EQ(f->libtail, &f->libhead);
  EXPECT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &b), ENG_RC_ASGREF);
}

// Without ENGASG, parsing succeeds but takes nothing and makes no entry; assign still creates one,
// and de-assign must succeed without ENGDAS.
TEST_F(Library, EngineWithoutAssignConsumesNoOptions) {
  reset();
  reset_engine();
  ENG_ROUTINES r = routines();
  r.ENGASG = nullptr;
  r.ENGDAS = nullptr;
  ENG_DESC d = descriptor();
  d.assign = 0;
  reg = register_engine(r, d);
  f = reg.frame();
  QEL_LIBREC lib = librec("NOASG", &ctxA);
  int32_t consumed = 0;
  EXPECT_EQ(parse(lib, {{kName, "SETID"}, {kEquals, "="}, {kNumber, "10"}}, &consumed), 0);
  // The -1 comes from parse(), which overwrites the 0 set above.
  EXPECT_EQ(consumed, -1);  // untouched
  EXPECT_EQ(count_entries(), 0);
  EXPECT_EQ(assign(f, lib, {}), 0);
  EXPECT_EQ(count_entries(), 1);
  EXPECT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &lib), 0);
}

TEST_F(Library, PoolExhaustionDuringAssignDeletesTheEntry) {
  QEL_LIBREC lib = librec("OOM", &ctxA);
  ASSERT_EQ(parse(lib, {{kName, "SETID"}, {kEquals, "="}, {kNumber, "10"}}), 0);
  // Set after parsing so that the countdown hits the first allocation inside assign.
  host().fail_at = 1;  // the path copy
  EXPECT_EQ(assign(f, lib, {}), ENG_RC_NOMEM);
  EXPECT_EQ(count_entries(), 0);
  EXPECT_TRUE(engine().asgs.empty());
}

TEST_F(Library, PoolExhaustionWhileParsingLeavesNoHalfOption) {
  // The entry is made first; then the option's node, its value text (a
  // character option) and its name. Whichever fails, the option is not kept
  // and the assign that follows hands ENGASG only whole options.
  struct Case {
    const char *what;
    Tok value;
    int fail;  // allocation that fails, counted from the entry (1)
  } cases[] = {{"numeric node", {kNumber, "10"}, 2},
               {"numeric name", {kNumber, "10"}, 3},
               {"character node", {kString, "'x'"}, 2},
               {"character value", {kString, "'x'"}, 3},
               {"character name", {kString, "'x'"}, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuilds host, engine and frame by hand, as the fixture does this once per test and not per
    // case.
    SetUp();
    QEL_LIBREC lib = librec("OOM", &ctxA);
    ASSERT_EQ(parse(lib, {{kName, "KEEP"}, {kEquals, "="}, {kNumber, "1"}}), 0);
    // fail counts from the entry, which KEEP already made: "numeric name" has 3, so fail_at is 2,
    // the node succeeds and the name fails.
    host().fail_at = c.fail - 1;  // the entry exists already
    EXPECT_EQ(parse(lib, {{kName, "SETID"}, {kEquals, "="}, c.value}), ENG_RC_NOMEM);
    host().fail_at = 0;
    ASSERT_EQ(assign(f, lib, {}), 0);
    ASSERT_EQ(engine().asgs.size(), 1u);
    const AsgCall &a = engine().asgs[0];
    EXPECT_EQ(a.numnames, std::vector<std::string>{"KEEP"});
    // Holds for the character cases as well: the failed option leaves no list behind.
    EXPECT_TRUE(a.charnull);
    EXPECT_EQ(host().bad_frees, 0);
  }
}

}  // namespace
