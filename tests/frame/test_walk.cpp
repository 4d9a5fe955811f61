// Directory walks and the member-exists request.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_engine.h"

using namespace fake;

namespace {

// Sends directory-walk and member-exists events to a registered engine and checks the return
// codes, the library entry at f->libhead and the call log kept by the fake engine. Each start
// resets the fakes, registers an engine and assigns LIB; open_walk, read and close then send the
// three walk events for that library. The fakes' logs and counters are shared, so tests clear
// engine().calls just before the step whose exact calls they compare. Tests that loop over cases
// call start again when a round needs a fresh frame.
struct WalkTest : testing::Test {
  Registration reg;
  ENG_FRAME *f = nullptr;
  QEL_LIBREC lib{};
  void start(const char *engname) {
    reset();
    reset_engine();
    reg = register_engine(routines(), descriptor(engname));
    f = reg.frame();
    // A fatal assertion leaves start only. Under SetUp gtest then skips the test body, but a test
    // that calls start itself carries on after the call.
    ASSERT_NE(f, nullptr);
    lib = librec("LIB", &ctxA);
    ASSERT_EQ(assign(f, lib, {}), 0);
  }
  void SetUp() override { start("KEVRENG1"); }
  ENG_DIRWALK *open_walk() {
    QEL_DIRREQ dir{&lib, nullptr};
    // A good open answers ENG_RC_DIROPEN, not 0, and the event stores the new walk in dir.walk.
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(ev<QEL_YDEDOPN_FN>(f, QEL_EV_YDEDOPN)(f, &dir), ENG_RC_DIROPEN);
    return dir.walk;
  }
  // Gives back the raw event code, so callers can tell a member (0) from the end of the walk. On a
  // nonzero code *name keeps its old value.
  int32_t read(ENG_DIRWALK *w, std::string *name = nullptr) {
    QEL_NAME32 n{};
    char type[8] = {};
    int32_t rc = ev<QEL_YDEDRD_FN>(f, QEL_EV_YDEDRD)(w, &n, type);
    if (rc == 0) {
      // The type is eight blank-padded characters with no terminator, hence the explicit length.
      EXPECT_EQ(std::string(type, 8), "DATA    ");
      if (name != nullptr) *name = std::string(n.text, n.len);
    }
    return rc;
  }
  int32_t close(ENG_DIRWALK *w, int code = 0) {
    return ev<QEL_YDEDCLS_FN>(f, QEL_EV_YDEDCLS)(w, code);
  }
};

TEST_F(WalkTest, WalkReturnsMembersInOrderThenEnds) {
  for (const char *engname : {"KEVRENG1", "VOVAZAZ2"}) {
    SCOPED_TRACE(engname);
    start(engname);
    ENG_DIRWALK *w = open_walk();
    ASSERT_NE(w, nullptr);
    ENG_LIBENTRY *e = f->libhead;
    // The walk is open but stands on no member yet; the engine is first asked for one by the first
    // read.
    EXPECT_EQ(e->walkstate, ENG_WALK_OPENED);
    std::vector<std::string> names;
    std::string n;
    int32_t rc;
    while ((rc = read(w, &n)) == 0) names.push_back(n);
    EXPECT_EQ(rc, ENG_RC_END);
    EXPECT_EQ(names, (std::vector<std::string>{"PRICES", "NAMES", "RETURNS"}));
    std::vector<int> states;
    for (auto &op : engine().opens) states.push_back(op.state);
    // Four reads make four engine opens: the first read passes state 1 and the later ones state 2.
    // The fourth finds no member, which is why there is one open more than there are names.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(e->walkstate, ENG_WALK_NONE);
    EXPECT_EQ(e->walkmember, nullptr);
    // The read that meets the end closes the walk itself and logs this call. A walk stopped before
    // its end logs CLS 15 5 instead, as the tests below show.
    EXPECT_EQ(engine().calls.back(), "CLS 55 5");
    // QEL's own close after the end does nothing more, nor does another read.
    const size_t ncalls = engine().calls.size();
    EXPECT_EQ(close(w), 0);
    EXPECT_EQ(read(w), ENG_RC_END);
    EXPECT_EQ(engine().calls.size(), ncalls);
    EXPECT_EQ(host().bad_frees, 0);
  }
}

TEST_F(WalkTest, EmptyLibraryEndsAtOnce) {
  engine().members.clear();
  // Drops what SetUp logged, so that the whole log can be compared below.
  engine().calls.clear();
  ENG_DIRWALK *w = open_walk();
  EXPECT_EQ(read(w), ENG_RC_END);
  // A single read opens, finds nothing and closes, so no close from QEL is needed to bring the
  // state back to none.
  EXPECT_EQ(engine().calls, (std::vector<std::string>{"OPN 1", "CLS 55 5"}));
  EXPECT_EQ(f->libhead->walkstate, ENG_WALK_NONE);
}

TEST_F(WalkTest, OpenDuringAWalkReturnsTheWalksMember) {
  ENG_DIRWALK *w = open_walk();
  ASSERT_EQ(read(w), 0);  // on PRICES
  Opened o;
  open_member(f, lib, "NAMES", o);
  ASSERT_EQ(o.rc, 0);
  // The open shares the walk's own member handle instead of getting a new one.
  EXPECT_EQ(o.m(), w->member);
  // NAMES was asked for, but the request comes back naming PRICES, the member the walk stands on.
  EXPECT_EQ(std::string(o.req.name, 6), "PRICES");
  EXPECT_EQ(engine().opens.size(), 1u);  // no ENGOPN for the open
  // A member close while the walk holds a member passes kind 4.
  engine().calls.clear();
  ev<QEL_YOECLOS_FN>(f, QEL_EV_YOECLOS)(&o.open, 0);
  EXPECT_EQ(engine().calls, std::vector<std::string>{"CLS 0 4"});
}

TEST_F(WalkTest, AbandonedWalkNoLongerHijacksOpens) {
  struct Case {
    const char *what;
    int reads;  // reads before QEL closes the walk
  } cases[] = {{"closed on a member", 1}, {"closed before the first read", 0},
               {"closed on the last member", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    start("KEVRENG1");
    ENG_DIRWALK *w = open_walk();
    for (int i = 0; i < c.reads; ++i) ASSERT_EQ(read(w), 0);
    engine().calls.clear();
    EXPECT_EQ(close(w, 0), 0);
    // The call is the same for all three stops, even when nothing was read.
    EXPECT_EQ(engine().calls, std::vector<std::string>{"CLS 15 5"});
    EXPECT_EQ(f->libhead->walkstate, ENG_WALK_NONE);
    EXPECT_EQ(f->libhead->walkmember, nullptr);
    EXPECT_EQ(host().bad_frees, 0);

    Opened o;
    open_member(f, lib, "NAMES", o);
    ASSERT_EQ(o.rc, 0);
    // With the walk gone the open reaches the engine as an ordinary one, state 0, and the request
    // keeps the name that was asked for.
    EXPECT_EQ(engine().opens.back().state, 0);
    EXPECT_EQ(std::string(o.req.name, 5), "NAMES");
    // Closing it again is harmless.
    EXPECT_EQ(close(w, 0), 0);
    EXPECT_EQ(host().bad_frees, 0);
  }
}

TEST_F(WalkTest, OpenDuringAWalkKeepsTheLibrefAndOutlivesTheWalk) {
  // QEL opens the member a walk stands on; then the walk moves on to its end
  // or QEL closes it while the member is still open.
  for (bool to_end : {true, false}) {
    SCOPED_TRACE(to_end ? "walk read to its end" : "walk closed");
    start("KEVRENG1");
    ENG_DIRWALK *w = open_walk();
    ASSERT_EQ(read(w), 0);
    Opened o;
    open_member(f, lib, "NAMES", o);
    ASSERT_EQ(o.rc, 0);
    EXPECT_EQ(std::string(o.req.libref, 8), "LIB     ");
    char ref[8] = {};
    ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 11, ref);
    EXPECT_EQ(std::string(ref, 8), "LIB     ");

    if (to_end) {
      // Each read moves the walk on, so the loop needs no body.
      while (read(w) == 0) {
      }
    } else {
      EXPECT_EQ(close(w), 0);
    }
    EXPECT_EQ(f->libhead->walkstate, ENG_WALK_NONE);
    // The handle QEL holds is still the member's: information and close work,
    // even after the library went away.
    char name[34] = {};
    ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 12, name);
    // The member's block must still lead to the frame once the walk is over, because the events
    // sent later with this handle depend on it.
    EXPECT_EQ(o.m()->block->frame, f);
    ASSERT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &lib), 0);
    engine().calls.clear();
    EXPECT_EQ(ev<QEL_YOECLOS_FN>(f, QEL_EV_YOECLOS)(&o.open, 0), 0);
    // Kind 0, not the 4 passed when a member is closed during a walk: the walk state was cleared
    // before this close.
    EXPECT_EQ(engine().calls, std::vector<std::string>{"CLS 0 0"});
    EXPECT_EQ(close(w), 0);
    EXPECT_EQ(host().bad_frees, 0);
  }
}

TEST_F(WalkTest, DeassignDuringAWalkEndsTheWalk) {
  struct Case {
    const char *what;
    int reads;       // reads before the de-assign
    bool qel_holds;  // QEL holds the walk's member open from yoeopen
  } cases[] = {{"walk opened", 0, false},
               {"walk on a member", 1, false},
               {"walk on a member QEL holds open", 1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    start("KEVRENG1");
    ENG_DIRWALK *w = open_walk();
    for (int i = 0; i < c.reads; ++i) ASSERT_EQ(read(w), 0);
    Opened o;
    if (c.qel_holds) {
      open_member(f, lib, "PRICES", o);
      ASSERT_EQ(o.rc, 0);
    }
    engine().calls.clear();
    ASSERT_EQ(ev<QEL_YHELDAS_FN>(f, QEL_EV_YHELDAS)(f, &lib), 0);
    // The walk's member is closed while the engine's library state exists.
    EXPECT_EQ(engine().calls, (std::vector<std::string>{"CLS 15 5", "DAS"}));
    EXPECT_EQ(f->libhead, nullptr);
    // The walk no longer reaches the library: it has nothing more to give.
    engine().calls.clear();
    EXPECT_EQ(read(w), ENG_RC_END);
    EXPECT_TRUE(engine().calls.empty());
    if (c.qel_holds) {
      EXPECT_EQ(ev<QEL_YOECLOS_FN>(f, QEL_EV_YOECLOS)(&o.open, 0), 0);
      EXPECT_EQ(engine().calls, std::vector<std::string>{"CLS 0 0"});
    }
    EXPECT_EQ(close(w), 0);
    EXPECT_EQ(host().bad_frees, 0);
  }
}

// A library entry has room for one walk's state, so opening b ends a. From then on a must neither
// read nor reset what belongs to b.
TEST_F(WalkTest, ASecondWalkOfALibraryTakesOverTheWalkState) {
  ENG_DIRWALK *a = open_walk();
  std::string n;
  ASSERT_EQ(read(a, &n), 0);
  ASSERT_EQ(n, "PRICES");
  engine().calls.clear();
  ENG_DIRWALK *b = open_walk();
  ASSERT_NE(b, a);
  EXPECT_EQ(engine().calls, std::vector<std::string>{"CLS 15 5"});  // a ends
  EXPECT_EQ(read(a), ENG_RC_END);
  std::vector<std::string> names;
  // The new walk starts again at the first member, not after the one a had reached.
  ASSERT_EQ(read(b, &n), 0);
  names.push_back(n);
  EXPECT_EQ(close(a), 0);  // the earlier walk's close leaves b's state alone
  // Still on a member, because b stands on PRICES while a is being closed.
  EXPECT_EQ(f->libhead->walkstate, ENG_WALK_ON);
  int32_t rc;
  while ((rc = read(b, &n)) == 0) names.push_back(n);
  EXPECT_EQ(rc, ENG_RC_END);
  EXPECT_EQ(names, (std::vector<std::string>{"PRICES", "NAMES", "RETURNS"}));
  EXPECT_EQ(f->libhead->walkstate, ENG_WALK_NONE);
  EXPECT_EQ(f->libhead->walkmember, nullptr);
  EXPECT_EQ(close(b), 0);
  EXPECT_EQ(host().bad_frees, 0);
}

TEST_F(WalkTest, EngineNameLengthIsClampedToQelsName) {
  // A long-name engine that reports a walk member's name length past the 32
  // characters of the name buffer, or below 0.
  for (int len : {40, -3}) {
    SCOPED_TRACE(len);
    start("VOVAZAZ2");
    // Has to follow start, which resets the fake engine.
    engine().walk_namelen = len;
    ENG_DIRWALK *w = open_walk();
    QEL_NAME32 n{};
    char type[8];
    ASSERT_EQ(ev<QEL_YDEDRD_FN>(f, QEL_EV_YDEDRD)(w, &n, type), 0);
    // 40 is cut to 32 and -3 is raised to 0, so the length can be used on the 32-character buffer
    // as it stands.
    EXPECT_EQ(n.len, len > 0 ? 32 : 0);
    Opened o;
    open_member(f, lib, "NAMES", o);
    ASSERT_EQ(o.rc, 0);
    EXPECT_EQ(o.req.namelen, len > 0 ? 32 : 0);
    // The open takes its name from the walk, with the same clamped length. At length 0 the name is
    // all blanks, not the NAMES that was asked for.
    EXPECT_EQ(std::string(o.req.name, 6), len > 0 ? "PRICES" : "      ");
    close(w);
  }
}

TEST_F(WalkTest, WalkAndExistsNeedALibrary) {
  QEL_LIBREC other = librec("NONE", &ctxA);
  QEL_DIRREQ dir{&other, nullptr};
  EXPECT_EQ(ev<QEL_YDEDOPN_FN>(f, QEL_EV_YDEDOPN)(f, &dir), ENG_RC_DIRNOLIB);
  EXPECT_EQ(dir.walk, nullptr);

  // An unassigned libref has its own code. A known name with the wrong type gives the same answer
  // as an absent name.
  struct Case {
    const char *lib;
    const char *name;
    const char *type;
    int32_t rc;
  } cases[] = {{"NONE", "PRICES", "DATA    ", ENG_RC_DIRNOLIB},
               {"LIB", "PRICES", "DATA    ", 0},
               {"LIB", "PRICES", "VIEW    ", ENG_RC_NOMEMBER},
               {"LIB", "ABSENT", "DATA    ", ENG_RC_NOMEMBER}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.lib) + " " + c.name + " " + c.type);
    QEL_LIBREC l = librec(c.lib, &ctxA);
    QEL_MEMREQ req{};
    std::memcpy(req.libref, l.libref, 8);
    req.ctx = l.ctx;
    // The name is blank-padded to 32 characters, with its real length passed separately in
    // namelen.
    std::memset(req.name, ' ', 32);
    std::memcpy(req.name, c.name, std::strlen(c.name));
    req.namelen = static_cast<int16_t>(std::strlen(c.name));
    std::memcpy(req.memtype, c.type, 8);
    EXPECT_EQ(ev<QEL_YDEXIST_FN>(f, QEL_EV_YDEXIST)(f, &req, nullptr), c.rc);
  }
}

TEST_F(WalkTest, PoolExhaustionAtWalkOpen) {
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    QEL_DIRREQ dir{&lib, nullptr};
    host().fail_at = n;  // the walk block, then the walk's member handle
    EXPECT_EQ(ev<QEL_YDEDOPN_FN>(f, QEL_EV_YDEDOPN)(f, &dir), ENG_RC_NOMEM);
    // A failed open must leave the entry as it was. The second round relies on this, since it uses
    // the same library without another start.
    EXPECT_EQ(f->libhead->walkstate, ENG_WALK_NONE);
  }
}

}  // namespace
