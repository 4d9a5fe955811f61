// Reading, positioning, notes, point by note and writing.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_engine.h"

using namespace fake;

namespace {

// Exercises reading, positioning, notes and writing through the frame's data events on one opened
// member. start() takes that member through the steps needed before a first read, in order:
// register, assign, open, describe, end of describe and load. It then clears the engine's log, so
// that a test sees only the calls it caused itself. The tests share f, lib and o with get(), which
// builds a fresh request each time; a test that needs other flags or routines calls start() again
// and replaces them all.
struct ReadTest : testing::Test {
  Registration reg;
  ENG_FRAME *f = nullptr;
  QEL_LIBREC lib{};
  Opened o;
  void start(ENG_ROUTINES r, ENG_DESC d) {
    reset();
    reset_engine();
    reg = register_engine(r, d);
    f = reg.frame();
    ASSERT_NE(f, nullptr);
    lib = librec("LIB", &ctxA);
    ASSERT_EQ(assign(f, lib, {}), 0);
    // A second start() in one test must not carry over an open block that belongs to the frame
    // from before the reset.
    o = Opened{};
    open_member(f, lib, "PRICES", o);  // 3 variables, 5 observations
    ASSERT_EQ(o.rc, 0);
    ASSERT_EQ(ev<QEL_YVEPRJL_FN>(f, QEL_EV_YVEPRJL)(&o.open, nullptr, nullptr), ENG_RC_VARLIST);
    int64_t reclen;
    ev<QEL_YVEPRJE_FN>(f, QEL_EV_YVEPRJE)(&o.open, &reclen);
    ev<QEL_YOELOAD_FN>(f, QEL_EV_YOELOAD)(&o.open);
    engine().calls.clear();
  }
  void SetUp() override { start(routines(), descriptor()); }

  // Reads with the given request type; returns the result and the first value read.
  int32_t get(int type, double *first = nullptr, QEL_DATAREQ *out = nullptr,
              const char *text = nullptr) {
    QEL_DATAREQ req{};
    req.open = &o.open;
    req.reqtype = type;
    req.postext = text;
    int32_t rc = ev<QEL_DATAREQ_FN>(f, QEL_EV_YOEGET)(&req);
    // The value is stored only on success, so a caller can preset it and see that nothing was
    // read. The request is copied out in either case.
    if (rc == 0 && first != nullptr) *first = static_cast<double *>(req.obs)[0];
    if (out != nullptr) *out = req;
    return rc;
  }
};

TEST_F(ReadTest, ReadsToTheEndThenRewindsAndStepsBack) {
  EXPECT_EQ(o.open.obsbuf, o.m()->obsbuf);
  std::vector<double> firsts;
  double v;
  int32_t rc;
  while ((rc = get(QEL_REQ_NEXT, &v)) == 0) firsts.push_back(v);
  EXPECT_EQ(rc, ENG_RC_END);
  EXPECT_EQ(firsts, (std::vector<double>{0, 10, 20, 30, 40}));

  struct Step {
    int type;
    int32_t rc;
    double first;
  } steps[] = {
      {QEL_REQ_START, 0, 0},     // rewind, read the first
      {QEL_REQ_NEXT2, 0, 10},    // next without positioning
      {QEL_REQ_PREV, 0, 0},      // the previous observation
      {QEL_REQ_CURRENT, 0, 0},   // the current one again
      {QEL_REQ_TEXT, 0, 10},     // no text: no positioning
  };
  // Each step depends on the position left by the one before: rewind gives 0, next 10, back to 0,
  // 0 again, and the read without a text goes on to 10. A step moved or added changes the values
  // after it.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.type);
    double got = -1;
    EXPECT_EQ(get(s.type, &got), s.rc);
    EXPECT_EQ(got, s.first);
  }
  // With a text the request does ask for positioning, and the refusal comes back as
  // ENG_RC_BADPOINT.
  EXPECT_EQ(get(QEL_REQ_TEXT, &v, nullptr, "z"), ENG_RC_BADPOINT);
}

TEST_F(ReadTest, RequestTypesTheFrameRefuses) {
  struct Case {
    int type;
    int32_t rc;
  } cases[] = {{0, ENG_RC_BADREQ},  {6, ENG_RC_BADREQ}, {8, ENG_RC_BADREQ}, {10, ENG_RC_BADREQ},
               {12, ENG_RC_BADREQ}, {-1, ENG_RC_BADREQ}, {3, ENG_RC_UNSUPP}, {4, ENG_RC_UNSUPP}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    engine().calls.clear();
    // Read and point must refuse a type with the same code, and before any engine routine runs, so
    // that the position is not disturbed.
    EXPECT_EQ(get(c.type), c.rc);
    QEL_DATAREQ req{};
    req.open = &o.open;
    req.reqtype = c.type;
    EXPECT_EQ(ev<QEL_DATAREQ_FN>(f, QEL_EV_YOEPNT)(&req), c.rc);
    EXPECT_TRUE(engine().calls.empty());
  }
  // These refusals are given by code alone, unlike an absent routine, which is also reported to
  // QEL by name.
  EXPECT_TRUE(host().subs.empty());
}

TEST_F(ReadTest, NotesFollowEverySuccessfulRead) {
  QEL_DATAREQ req{};
  char qelnote[32];
  ASSERT_EQ(get(QEL_REQ_NEXT, nullptr, &req), 0);
  ASSERT_EQ(get(QEL_REQ_NEXT, nullptr, &req), 0);
  // The request gets the address of the member's own note buffer and not a copy.
  EXPECT_EQ(req.note, o.m()->notebuf);
  int row;
  std::memcpy(&row, req.note, sizeof row);
  // Rows count from 0 in the note, so the second read leaves 1.
  EXPECT_EQ(row, 1);

  // yoenote: into QEL's own buffer when it passes one.
  QEL_DATAREQ n{};
  n.open = &o.open;
  n.note = qelnote;
  EXPECT_EQ(ev<QEL_DATAREQ_FN>(f, QEL_EV_YOENOTE)(&n), 0);
  EXPECT_EQ(n.note, qelnote);

  // At the end of data the note pointer stays as QEL passed it.
  while (get(QEL_REQ_NEXT) == 0) {
  }
  QEL_DATAREQ last{};
  last.open = &o.open;
  last.reqtype = QEL_REQ_NEXT;
  // The pointer is preset to a known address so that a change by the failing read would show.
  last.note = qelnote;
  EXPECT_EQ(ev<QEL_DATAREQ_FN>(f, QEL_EV_YOEGET)(&last), ENG_RC_END);
  EXPECT_EQ(last.note, qelnote);
}

TEST_F(ReadTest, PointByNoteRepositions) {
  ENG_DESC d = descriptor();
  d.pbn = 1;
  start(routines(), d);
  QEL_DATAREQ req{};
  ASSERT_EQ(get(QEL_REQ_NEXT, nullptr, &req), 0);
  ASSERT_EQ(get(QEL_REQ_NEXT, nullptr, &req), 0);
  ASSERT_EQ(get(QEL_REQ_NEXT, nullptr, &req), 0);
  EXPECT_EQ(req.noteval, 2u);  // note conversion of the third observation's note
  engine().calls.clear();

  QEL_DATAREQ back{};
  back.open = &o.open;
  back.reqtype = QEL_REQ_NOTE;
  // Values count from 0 like the rows, so 1 is the second observation, whose first value is 10.
  back.noteval = 1;
  ASSERT_EQ(ev<QEL_DATAREQ_FN>(f, QEL_EV_YOEGET)(&back), 0);
  EXPECT_EQ(static_cast<double *>(back.obs)[0], 10);
  // The order matters: ENGPBN turns the value into a note, the engine is positioned by that note
  // and reads, and then the note and its value are made anew for the row just read.
  EXPECT_EQ(engine().calls, (std::vector<std::string>{"PBN", "PNT note", "RED", "NOT", "NCV"}));
}

TEST_F(ReadTest, NoteWithoutNoteAfterReadFlag) {
  ENG_DESC d = descriptor("KEVRENG1");
  // Reads then succeed with a null note, and it is the explicit note request that is refused, with
  // a message naming both the routine and the engine.
  d.noteafter = 0;
  start(routines(), d);
  QEL_DATAREQ req{};
  ASSERT_EQ(get(QEL_REQ_NEXT, nullptr, &req), 0);
  EXPECT_EQ(req.note, nullptr);
  QEL_DATAREQ n{};
  n.open = &o.open;
  EXPECT_EQ(ev<QEL_DATAREQ_FN>(f, QEL_EV_YOENOTE)(&n), ENG_RC_UNSUPP);
  ASSERT_EQ(host().subs.size(), 1u);
  const SubMsg &m = host().subs[0];
  EXPECT_EQ(m.kind, 2);
  EXPECT_EQ(m.text, std::string("ENGNOT") + '\0');
  // Both lengths count the closing NUL: 6 + 1 for ENGNOT here and 8 + 1 for KEVRENG1 below.
  EXPECT_EQ(m.len, 7);
  EXPECT_EQ(m.text2, std::string("KEVRENG1") + '\0');
  EXPECT_EQ(m.len2, 9);
}

TEST_F(ReadTest, AbsentOptionalRoutinesAreReportedNotCalled) {
  struct Case {
    const char *what;
    void (*strip)(ENG_ROUTINES &);
    int16_t pbn;
    const char *name;
    int32_t (*call)(ReadTest &);
    int32_t rc;
  } cases[] = {
      {"ENGNOT under the note-after-read flag", [](ENG_ROUTINES &r) { r.ENGNOT = nullptr; }, 0,
       "ENGNOT", [](ReadTest &t) { return t.get(QEL_REQ_NEXT); }, ENG_RC_UNSUPP},
      {"point by note", [](ENG_ROUTINES &r) { r.ENGPBN = nullptr; }, 1, "ENGPBN",
       [](ReadTest &t) { return t.get(QEL_REQ_NOTE); }, ENG_RC_UNSUPP},
      {"note conversion", [](ENG_ROUTINES &r) { r.ENGNCV = nullptr; }, 1, "ENGNCV",
       [](ReadTest &t) { return t.get(QEL_REQ_NEXT); }, ENG_RC_UNSUPP},
      {"ENGWRT through yoeaddl", [](ENG_ROUTINES &r) { r.ENGWRT = nullptr; }, 0, "ENGWRT",
       [](ReadTest &t) {
         QEL_DATAREQ req{};
         req.open = &t.o.open;
         return ev<QEL_DATAREQ_FN>(t.f, QEL_EV_YOEADDL)(&req);
       },
       ENG_RC_UNSUPP},
      {"ENGEXS", [](ENG_ROUTINES &r) { r.ENGEXS = nullptr; }, 0, "ENGEXS",
       [](ReadTest &t) {
         QEL_MEMREQ req{};
         std::memcpy(req.libref, t.lib.libref, 8);
         req.ctx = t.lib.ctx;
         // An absent ENGEXS is answered with ENG_RC_NOMEMBER, where the other cases give
         // ENG_RC_UNSUPP.
         return ev<QEL_YDEXIST_FN>(t.f, QEL_EV_YDEXIST)(t.f, &req, nullptr);
       },
       ENG_RC_NOMEMBER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ENG_ROUTINES r = routines();
    c.strip(r);
    ENG_DESC d = descriptor();
    d.pbn = c.pbn;
    // Registration must accept these gaps, so that the absence shows only when an event needs the
    // routine. ENGWRT may be missing here because the define flag is not set.
    start(r, d);
    EXPECT_EQ(c.call(*this), c.rc);
    ASSERT_EQ(host().subs.size(), 1u);
    EXPECT_EQ(host().subs[0].kind, 2);
    EXPECT_EQ(host().subs[0].text, std::string(c.name) + '\0');
  }
}

TEST_F(ReadTest, WritesPositionOnlyWhenAskedAndRefreshTheCount) {
  struct Case {
    int type;
    int32_t rc;
    std::vector<std::string> calls;
  } cases[] = {
      {QEL_REQ_NONE, 0, {"NOT"}},
      {QEL_REQ_START, 0, {"PNT d", "NOT"}},
      {QEL_REQ_SAMEOBS, ENG_RC_UNSUPP, {}},
  };
  // The three write events must treat positioning, refusal and the count alike.
  for (auto slot : {QEL_EV_YOEADDL, QEL_EV_YOEADD, QEL_EV_YOEUPD}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(slot) + " type " + std::to_string(c.type));
      ENG_DESC d = descriptor();
      d.update = 1;
      d.define = 1;  // without it the frame drops ENGWRT
      start(routines(), d);
      // 42 differs from the count set at open, so reading code 2 tells whether the write brought
      // the member's count over: 42 after a success, still 2 to the 53rd after a refusal.
      o.m()->nobs = 42;
      QEL_DATAREQ req{};
      req.open = &o.open;
      req.reqtype = c.type;
      EXPECT_EQ(ev<QEL_DATAREQ_FN>(f, slot)(&req), c.rc);
      EXPECT_EQ(engine().calls, c.calls);  // the fake ENGWRT does not log
      int64_t nobs = 0;
      ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 2, &nobs);
      EXPECT_EQ(nobs, c.rc == 0 ? 42 : INT64_C(9007199254740992));
    }
  }
}

}  // namespace
