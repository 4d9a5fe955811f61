// Registration: descriptor limits, missing routines, the engine vector and
// QEL's engine attribute record.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_engine.h"

using namespace fake;

namespace {

// Checks what registration makes of a routine table and a descriptor: the frame with its routine
// copy and event vector, and the attribute record handed to QEL. A test adjusts the descriptor or
// the table, calls register_engine and inspects the Registration it returns, where result holds
// the code and load what QEL receives. Messages and allocations gather in host(), so each table
// case calls reset() before registering again. Failure and termination are covered as well.
struct Register : testing::Test {
  void SetUp() override {
    reset();
    reset_engine();
  }
};

// Under V8 a limit of 0 means the full 32, 256, 32 or 32767, and any other is taken as given, so
// label 100 stays 100. For the other versions the descriptor's limits are ignored and 8, 40, 8 and
// 200 apply. The match is exact in case and order: v8 and 8V do not count as V8.
TEST_F(Register, LimitsFollowTheVersionNotTheDescriptor) {
  struct Case {
    const char *version;
    int16_t name, fmt, label, value;  // descriptor's limits
    // The order differs from the line above: label comes before format here, so the 12 and 100 of
    // a row change places.
    int16_t want_name, want_label, want_fmt, want_value;
    int32_t longlimits;
  } cases[] = {
      {"V8", 0, 0, 0, 0, 32, 256, 32, 32767, 1},
      {"V8", 20, 12, 100, 500, 20, 100, 12, 500, 1},
      {"V9", 20, 12, 100, 500, 8, 40, 8, 200, 0},
      {"V9", 0, 0, 0, 0, 8, 40, 8, 200, 0},
      {"v8", 20, 12, 100, 500, 8, 40, 8, 200, 0},
      {"8V", 0, 0, 0, 0, 8, 40, 8, 200, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.version) + " limits " + std::to_string(c.name));
    reset();
    ENG_DESC d = descriptor("KEVRENG1", c.version);
    d.namelim = c.name;
    d.fmtlim = c.fmt;
    d.lablim = c.label;
    d.vallim = c.value;
    Registration reg = register_engine(routines(), d);
    ASSERT_EQ(reg.result, 0);
    ASSERT_EQ(reg.word, &reg.result);
    const QEL_ENGATTR *a = reg.load.attr;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->namelim, c.want_name);
    EXPECT_EQ(a->lablim, c.want_label);
    EXPECT_EQ(a->fmtlim, c.want_fmt);
    // The descriptor fields set here have none for informats; their limit must equal the format
    // limit, as with 12 in the second case.
    EXPECT_EQ(a->infmtlim, c.want_fmt);
    EXPECT_EQ(a->vallim, c.want_value);
    EXPECT_EQ(reg.frame()->longlimits, c.longlimits);
  }
}

TEST_F(Register, MissingRoutinesAreListedAndRegistrationFails) {
  struct Case {
    const char *what;
    void (*strip)(ENG_ROUTINES &);
    void (*flags)(ENG_DESC &);
    const char *list;
  } cases[] = {
      {"read flag without ENGNAM and ENGRED",
       [](ENG_ROUTINES &r) { r.ENGNAM = nullptr; r.ENGRED = nullptr; }, [](ENG_DESC &) {},
       "ENGNAM ENGRED "},
      {"everything missing under every flag", [](ENG_ROUTINES &r) { r = ENG_ROUTINES{}; },
       [](ENG_DESC &d) { d.define = 1; },
       "ENGOPN ENGCLS ENGPNT ENGTRM ENGNAM ENGRED ENGDFV ENGWRT ENGASG ENGDAS "},
      {"assign flag without ENGDAS", [](ENG_ROUTINES &r) { r.ENGDAS = nullptr; },
       [](ENG_DESC &) {}, "ENGDAS "},
  };
  // With the whole table empty, the list names ten routines and leaves out ENGNOT, ENGPBN, ENGNCV
  // and ENGEXS. Those are optional and are reported only when an event needs them.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    ENG_ROUTINES r = routines();
    c.strip(r);
    ENG_DESC d = descriptor();
    c.flags(d);
    Registration reg = register_engine(r, d);
    EXPECT_EQ(reg.result, ENG_RC_FAIL);
    EXPECT_EQ(reg.load.frame, nullptr);
    // The frame block is handed over before the routines are checked, so this pointer is set even
    // though frame and attr are withheld after the failure.
    EXPECT_NE(reg.load.frame_early, nullptr);
    EXPECT_EQ(reg.load.attr, nullptr);
    ASSERT_EQ(host().subs.size(), 1u);
    const SubMsg &m = host().subs[0];
    // Each listed name brings its own blank, so the sentence has one before its full stop, as in
    // "ENGNAM ENGRED . Execution".
    std::string want = std::string("The following engine routines are missing from the "
                                   "user-written engine: ") +
                       c.list + ". Execution cannot proceed.";
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.len, static_cast<int>(want.size()) + 1);
    EXPECT_EQ(m.text, want + '\0');
  }
}

TEST_F(Register, RoutinesOfUnsetFlagsAreNotRequiredAndDropped) {
  ENG_ROUTINES r = routines();
  r.ENGASG = nullptr;  // not required without the assign flag
  ENG_DESC d = descriptor();
  d.assign = 0;
  d.read = 0;
  Registration reg = register_engine(r, d);
  ASSERT_EQ(reg.result, 0);
  // The frame calls through its own copy of the table. Registration clears in it the routines of
  // unset flags, even those the engine supplied, so a later test for null is enough to know that a
  // routine may be used.
  const ENG_ROUTINES &copy = reg.frame()->routines;
  EXPECT_EQ(copy.ENGDFV, nullptr);  // filled by the engine, define flag unset
  EXPECT_EQ(copy.ENGWRT, nullptr);
  EXPECT_EQ(copy.ENGNAM, nullptr);
  EXPECT_EQ(copy.ENGRED, nullptr);
  EXPECT_EQ(copy.ENGDAS, nullptr);
  EXPECT_NE(copy.ENGEXS, nullptr);  // not governed by a flag
  EXPECT_EQ(reg.frame()->routineset, 0);
}

TEST_F(Register, VectorSlotsFollowTheFlags) {
  // These slots must be filled whatever the flags say; the first case, with its five flags at 0,
  // expects exactly this set.
  const int always[] = {2, 6, 7, 10, 18, 20, 21, 23, 27, 30, 33, 46, 54, 55, 59, 133, 134};
  struct Case {
    const char *what;
    int16_t read, define, update, notes, noteafter;
    std::vector<int> extra;
    // Read gives 1 and define gives 2, while the update and note flags alone leave it at 0.
    int32_t routineset;
  } cases[] = {
      {"nothing", 0, 0, 0, 0, 0, {}, 0},
      {"read", 1, 0, 0, 0, 0, {43, 44, 45, 50, 53}, 1},
      {"define", 0, 1, 0, 0, 0, {38, 39, 40}, 2},
      {"update", 0, 0, 1, 0, 0, {49, 62}, 0},
      {"notes supported only", 0, 0, 0, 1, 0, {57}, 0},
      {"note after read only", 0, 0, 0, 0, 1, {57}, 0},
      {"both engines", 1, 0, 0, 1, 1, {43, 44, 45, 50, 53, 57}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    ENG_DESC d = descriptor();
    d.read = c.read;
    d.define = c.define;
    d.update = c.update;
    d.notes = c.notes;
    d.noteafter = c.noteafter;
    Registration reg = register_engine(routines(), d);
    ASSERT_EQ(reg.result, 0);
    std::vector<bool> want(QEL_EV_SLOTS, false);
    for (int s : always) want[s] = true;
    for (int s : c.extra) want[s] = true;
    // The whole vector is compared, so a slot filled without its flag fails just as an empty one
    // does. Slot 57 needs only one of the two note flags.
    for (int s = 0; s < QEL_EV_SLOTS; ++s)
      EXPECT_EQ(reg.frame()->vector[s] != nullptr, want[s]) << "slot " << s;
    EXPECT_EQ(reg.frame()->routineset, c.routineset);
  }
}

TEST_F(Register, AttributeRecordBytes) {
  auto put16 = [](uint8_t *b, int at, int16_t v) { std::memcpy(b + at, &v, 2); };
  struct Case {
    const char *what;
    int16_t define, update, notes;
    int16_t b0, b2, b8;
  } cases[] = {
      {"no features", 0, 0, 0, 0, 0, 2},
      {"define, update and notes", 1, 1, 1, 1, 5, 3},
      {"notes only", 0, 0, 1, 0, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    ENG_DESC d = descriptor("VOVAZAZ2", "V8");
    d.define = c.define;
    d.update = c.update;
    d.notes = c.notes;
    Registration reg = register_engine(routines(), d);
    ASSERT_EQ(reg.result, 0);
    // All 88 bytes are compared, and those not set below must be zero. A change to the layout of
    // QEL_ENGATTR or to its fixed values has to be repeated here by offset. Notes alone raise the
    // word at offset 8 from 2 to 3.
    uint8_t want[88] = {};
    put16(want, 0, c.b0);
    put16(want, 2, c.b2);
    put16(want, 8, c.b8);
    put16(want, 10, 5);
    put16(want, 12, 7);
    put16(want, 14, 3);
    put16(want, 26, 1024);
    put16(want, 34, 1);
    put16(want, 38, 32);
    put16(want, 40, 256);
    put16(want, 42, 32);
    put16(want, 44, 32);
    put16(want, 46, 32767);
    put16(want, 52, 32);
    int32_t i32 = 0x7FFFFFFF;
    std::memcpy(want + 56, &i32, 4);
    int64_t i64 = INT64_MAX;
    std::memcpy(want + 64, &i64, 8);
    EXPECT_EQ(std::memcmp(reg.load.attr, want, 88), 0);
  }
  // The template itself is untouched by registration.
  EXPECT_EQ(xheattr.defflags, 0);
  EXPECT_EQ(xheattr.noteflags, 0);
}

TEST_F(Register, FrameAndContextAreSetUp) {
  ENG_DESC d = descriptor();
  d.keepentry = 1;
  d.pbn = 1;
  Registration reg = register_engine(routines(), d);
  ASSERT_EQ(reg.result, 0);
  ENG_FRAME *f = reg.frame();
  EXPECT_EQ(reg.load.frame_early, f);
  EXPECT_STREQ(f->engname, "KEVRENG1");
  EXPECT_EQ(f->libhead, nullptr);
  // In an empty list the tail holds the address of the head pointer, so that the first library can
  // be appended like the later ones.
  EXPECT_EQ(f->libtail, &f->libhead);
  EXPECT_EQ(f->notelen, 32);
  EXPECT_EQ(f->keepentry, 1);
  EXPECT_EQ(f->pbnflag, 1);
  ASSERT_NE(f->context, nullptr);
  EXPECT_EQ(f->context->qelctx, host().ctxrec.word[QEL_CTX_HANDLE]);
  EXPECT_EQ(f->context->walkpos, 0);
}

TEST_F(Register, AllocationFailuresGiveNoMemory) {
  // Allocation 1 is the frame block, 2 the attribute record, 3 the context.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    reset();
    // This must come after reset(), which would clear it, so that counting starts with the frame
    // block.
    host().fail_at = n;
    Registration reg = register_engine(routines(), descriptor());
    EXPECT_EQ(reg.result, ENG_RC_NOMEM);
    // Running out of memory is told by the code alone, with no text to QEL.
    EXPECT_EQ(host().subs.size(), 0u);
  }
}

TEST_F(Register, TerminationCallsTheEngineAndDeletesThePool) {
  Registration reg = register_engine(routines(), descriptor());
  ENG_FRAME *f = reg.frame();
  QEL_LIBREC lib = librec("LIB1", &ctxA);
  ASSERT_EQ(assign(f, lib, {{kName, "SETID"}, {kEquals, "="}, {kNumber, "10"}}), 0);
  // The pool is looked up before the event, so that the checks after termination need not go
  // through f. LIB1 is still assigned at that point, and termination has to release its blocks
  // too.
  Pool *pool = host().pool(f->pool);
  EXPECT_GT(pool->live.size(), 0u);
  EXPECT_EQ(ev<QEL_YHETERM_FN>(f, QEL_EV_YHETERM)(f), 0);
  EXPECT_EQ(engine().calls.back(), "TRM");
  EXPECT_TRUE(pool->deleted);
  EXPECT_EQ(pool->live.size(), 0u);
}

}  // namespace
