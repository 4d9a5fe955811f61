// Member open, names, the engine-message rule, labels, information requests,
// variable descriptions and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fake_engine.h"

using namespace fake;

namespace {

// Drives the frame's member events through its vector against a fake engine and a fake host, from
// open and describe to reopen, close and variable definition. start() resets both fakes, registers
// an engine and assigns LIB; a test then opens a member into an Opened, whose open block the later
// events take. What the frame asked of the engine is read from engine(), and the texts sent to QEL
// and the allocations from host(). The order is fixed: registration and assignment give f and lib,
// the open needs both, and describe needs the opened block.
struct MemberTest : testing::Test {
  Registration reg;
  ENG_FRAME *f = nullptr;
  QEL_LIBREC lib{};
  // Tables call this again for each case, so that logs and members of one case cannot reach the
  // next. A failed ASSERT here returns from start() only: called from SetUp it stops the test
  // body, called from a test's loop it does not.
  void start(const char *engname, const char *version = "V9") {
    reset();
    reset_engine();
    reg = register_engine(routines(), descriptor(engname, version));
    f = reg.frame();
    ASSERT_NE(f, nullptr);
    lib = librec("LIB", &ctxA);
    ASSERT_EQ(assign(f, lib, {}), 0);
  }
  void SetUp() override { start("KEVRENG1"); }
  // Success is ENG_RC_VARLIST and not 0, so callers compare with that code. With a null sel no
  // variable is dropped.
  int32_t describe(Opened &o, QEL_VARSEL_FN sel = nullptr, void *user = nullptr) {
    return ev<QEL_YVEPRJL_FN>(f, QEL_EV_YVEPRJL)(&o.open, sel, user);
  }
};

// At the same version V9 the engine name decides the limit: KEVRENG1 gets names cut to 8, while
// VOVAZAZ2 and QELEPIMA pass up to 32. PRICESLONGNAME thus arrives as PRICESLO and 24 blanks, and
// the 32-character name fills the field with no blank.
TEST_F(MemberTest, NamesReachTheEngineBlankPadded) {
  struct Case {
    const char *engname;
    std::string name;
    int reqlen;           // -1: the name's length
    std::string seen;     // the engine's 32 bytes
    int seenlen;
    std::string qelname;  // what the request and member block carry
  } cases[] = {
      {"KEVRENG1", "ABC", -1, "ABC" + std::string(29, ' '), 3, "ABC"},
      {"KEVRENG1", "PRICESLONGNAME", -1, "PRICESLO" + std::string(24, ' '), 8, "PRICESLO"},
      {"KEVRENG1", "AB", 40, "AB" + std::string(30, ' '), 2, "AB"},
      {"VOVAZAZ2", "ABCDEFGHIJKLMNOPQRST", -1, "ABCDEFGHIJKLMNOPQRST" + std::string(12, ' '), 20,
       "ABCDEFGHIJKLMNOPQRST"},
      {"VOVAZAZ2", "XYZ", 0, "XYZ" + std::string(29, ' '), 3, "XYZ"},
      {"QELEPIMA", "A23456789012345678901234567890XY", -1, "A23456789012345678901234567890XY",
       32, "A23456789012345678901234567890XY"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.engname) + " " + c.name);
    start(c.engname);
    // The member is filed under the name as cut, since the lookup comes with PRICESLO and not with
    // the 14 characters requested.
    engine().members.push_back({c.qelname, 1, 1, ""});
    Opened o;
    // Request lengths 0 and 40 lie outside the 1 to 32 a name can have. The length of the text
    // itself is then expected: 3 for XYZ and 2 for AB.
    open_member(f, lib, c.name, o, c.reqlen);
    ASSERT_EQ(o.rc, 0);
    ASSERT_EQ(engine().opens.size(), 1u);
    EXPECT_EQ(engine().opens[0].state, 0);
    EXPECT_EQ(engine().opens[0].name, c.seen);
    EXPECT_EQ(engine().opens[0].namelen, c.seenlen);
    // The request is an output too: the 14 sent for PRICESLONGNAME comes back as 8, with the name
    // field cut and padded again.
    EXPECT_EQ(o.req.namelen, static_cast<int>(c.qelname.size()));
    EXPECT_EQ(std::string(o.req.name, 32), c.qelname + std::string(32 - c.qelname.size(), ' '));
    QEL_NAME32 info{};
    ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 12, &info);
    EXPECT_EQ(std::string(info.text, info.len), c.qelname);
    EXPECT_EQ(std::string(o.req.memtype, 8), "DATA    ");
  }
}

// With ENG_RC_FAIL QEL gets the engine's message, or a fixed sentence when the engine left the
// message empty.
TEST_F(MemberTest, EngineFailureTextReachesQel) {
  struct Case {
    std::string msg;
    std::string want;
  } cases[] = {
      {"", std::string("Engine did not provide proper error message.") + '\0'},
      {"KEVR_FAIL in kevr_member_find in ENGOPN",
       std::string("KEVR_FAIL in kevr_member_find in ENGOPN") + '\0'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.msg);
    start("KEVRENG1");
    engine().open_rc = ENG_RC_FAIL;
    engine().open_msg = c.msg;
    Opened o;
    open_member(f, lib, "PRICES", o);
    EXPECT_EQ(o.rc, ENG_RC_FAIL);
    ASSERT_EQ(host().subs.size(), 1u);
    EXPECT_EQ(host().subs[0].kind, 1);
    // The length counts the closing NUL, so the 44 characters of the fixed sentence are sent as
    // 45.
    EXPECT_EQ(host().subs[0].len, static_cast<int>(c.want.size()));
    EXPECT_EQ(host().subs[0].text, c.want);
  }
  // Other results pass without a text.
  start("KEVRENG1");
  engine().open_rc = 0x1234;
  Opened o;
  open_member(f, lib, "PRICES", o);
  EXPECT_EQ(o.rc, 0x1234);
  EXPECT_TRUE(host().subs.empty());
}

TEST_F(MemberTest, OpenFillsRequestRecordAndInformation) {
  Opened o;
  open_member(f, lib, "PRICES", o);
  ASSERT_EQ(o.rc, 0);
  ENG_MEMBER *m = o.m();
  ASSERT_NE(m, nullptr);
  // LIB is the one library assigned, so the head of the frame's list is its block, and the member
  // must share the libstate found there.
  EXPECT_EQ(m->libstate, f->libhead->libstate);
  EXPECT_EQ(m->pool, o.req.pool);
  EXPECT_STREQ(m->path, "/data/root");
  EXPECT_NE(m->notebuf, nullptr);
  EXPECT_EQ(o.open.nvars, 3);
  EXPECT_EQ(o.open.notelen, 32);
  EXPECT_EQ(std::string(o.open.field8, 8), "        ");
  ASSERT_NE(o.open.nobs, nullptr);
  // The count is 2 to the 53rd power, although reading PRICES to its end yields five rows.
  EXPECT_EQ(*o.open.nobs, INT64_C(9007199254740992));

  struct Probe {
    int code;
    size_t len;
    std::string want;  // bytes
  };
  // Makes a string of a value's raw bytes, NULs included, so that integers, doubles and
  // blank-padded text go through one comparison.
  auto bytes = [](const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); };
  int64_t nobs = INT64_C(9007199254740992);
  int32_t nvars = 3, notelen = 32, mode = 1, pbn = 0;
  double created = 1.5e9;
  const Probe probes[] = {
      {2, 8, bytes(&nobs, 8)},   {3, 8, bytes(&nobs, 8)},      {6, 8, bytes(&created, 8)},
      {9, 4, bytes(&notelen, 4)}, {11, 8, "LIB     "},           {13, 8, "        "},
      {15, 4, bytes(&mode, 4)},  {17, 4, bytes(&pbn, 4)},       {95, 4, bytes(&nvars, 4)},
      {5, 8, std::string(8, '\0')},
  };
  for (const Probe &p : probes) {
    SCOPED_TRACE(p.code);
    char buf[600];
    // The fill proves that the answer was written. Code 5 must give eight zero bytes, which a
    // zeroed buffer would show even if the frame had done nothing.
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, p.code, buf), 0);
    EXPECT_EQ(bytes(buf, p.len), p.want);
  }
  // Codes the frame does not know leave the buffer alone.
  for (int code : {4, 10, 200}) {
    char buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, code, buf), 0);
    EXPECT_TRUE(std::all_of(buf, buf + sizeof buf, [](char ch) { return ch == 0x5A; })) << code;
  }
  // Setting the type word and label, then reading them back.
  char set[400] = {};
  // Layout of the block for code 19: the type word takes 8 bytes at offset 128, the label's 16-bit
  // length is at 136 and its text starts at 138. Codes 13 and 14 read the two back separately.
  std::memcpy(set + 128, "TYPEWORD", 8);
  int16_t ll = 5;
  std::memcpy(set + 136, &ll, 2);
  std::memcpy(set + 138, "Label", 5);
  ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 19, set);
  QEL_LABEL256 label{};
  char type[8];
  ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 14, &label);
  ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 13, type);
  EXPECT_EQ(std::string(label.text, label.len), "Label");
  EXPECT_EQ(std::string(type, 8), "TYPEWORD");
}

// The long label has 45 L before its x tail, so a cut at 40 leaves L only. Trailing blanks are not
// part of a label either: the second case comes back with 11 characters.
TEST_F(MemberTest, LabelsAreCutTo40) {
  const std::string label60 = std::string(45, 'L') + std::string(15, 'x');
  struct Case {
    std::string label;
    std::string want;
  } cases[] = {{label60, std::string(40, 'L')}, {"Short label   ", "Short label"}, {"", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    start("KEVRENG1");
    // This has to follow start(), which resets the fake engine, and precede the open, which picks
    // the label up.
    engine().members[0].label = c.label;
    Opened o;
    open_member(f, lib, "PRICES", o);
    ASSERT_EQ(o.rc, 0);
    QEL_LABEL256 l{};
    ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 14, &l);
    EXPECT_EQ(std::string(l.text, l.len), c.want);
    // A request without a label gets the member's text; its length stays 0.
    EXPECT_EQ(o.req.lablen, 0);
    EXPECT_EQ(std::string(o.req.label, c.want.size()), c.want);
  }
}

TEST_F(MemberTest, OpenOfUnknownLibraryAndPoolExhaustion) {
  Opened o;
  // NOLIB has the same context as LIB, so the libref alone must make the lookup fail, and it must
  // do so before the engine is called.
  QEL_LIBREC other = librec("NOLIB", &ctxA);
  open_member(f, other, "PRICES", o);
  EXPECT_EQ(o.rc, ENG_RC_OPNNOLIB);
  EXPECT_TRUE(engine().opens.empty());
  // The handle, its member block and its message buffer come before ENGOPN.
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    Opened p;
    // One allocation fails in each round. With n = 3 two blocks already exist, and the open must
    // still give ENG_RC_NOMEM without reaching the engine.
    host().fail_at = n;
    open_member(f, lib, "PRICES", p);
    EXPECT_EQ(p.rc, ENG_RC_NOMEM);
  }
  EXPECT_TRUE(engine().opens.empty());
}

// Selection callback in which a non-zero result drops the variable. Numbers start at 1, so number
// 2 is index 1 in vars and attrs. user must point to a vector of strings, which logs each variable
// offered, such as V2#2.
int drop_second(void *user, const char *name, int16_t namelen, QEL_VARATTR *, int varnum) {
  auto *seen = static_cast<std::vector<std::string> *>(user);
  seen->push_back(std::string(name, namelen) + "#" + std::to_string(varnum));
  return varnum == 2 ? 1 : 0;
}

// A dropped variable keeps its place: its pointer becomes null and its attribute entry is not
// written, while V3 stays at index 2 and does not move up.
TEST_F(MemberTest, SelectionCallbackDropsOneVariable) {
  Opened o;
  open_member(f, lib, "PRICES", o);
  ASSERT_EQ(o.rc, 0);
  o.attrs[1].offset = 777;  // QEL's own value, to see it untouched
  o.attrs[1].flags = 0x40;
  std::vector<std::string> seen;
  ASSERT_EQ(describe(o, drop_second, &seen), ENG_RC_VARLIST);
  EXPECT_EQ(seen, (std::vector<std::string>{"V1#1", "V2#2", "V3#3"}));
  ASSERT_NE(o.open.vars, nullptr);
  EXPECT_NE(o.open.vars[0], nullptr);
  EXPECT_EQ(o.open.vars[1], nullptr);
  EXPECT_NE(o.open.vars[2], nullptr);
  EXPECT_EQ(std::string(o.open.vars[2]->eyecatcher, 4), "NAME");
  EXPECT_EQ(o.attrs[0].offset, 0);
  EXPECT_EQ(o.attrs[0].length, 8);
  EXPECT_EQ(o.attrs[0].flags, 8);
  EXPECT_EQ(o.attrs[1].offset, 777);
  EXPECT_EQ(o.attrs[1].flags, 0x40);
  // Offsets belong to the whole record. Without V2 there is a gap from 8 to 15, V3 stays at 16,
  // and the record length below is still 3 times 8, or 24.
  EXPECT_EQ(o.attrs[2].offset, 16);
  EXPECT_EQ(o.attrs[2].type, 1);
  EXPECT_EQ(o.attrs[2].flags, 8);
  // Every record has its own format and informat name buffers.
  EXPECT_NE(o.open.vars[0]->fmtname, o.open.vars[2]->fmtname);
  EXPECT_NE(o.open.vars[0]->fmtname, o.open.vars[0]->infmtname);

  int64_t reclen = -1;
  // Clearing the log here leaves only what the end of describe does, which is to position the
  // engine with the same PNT d that a QEL_REQ_START write logs.
  engine().calls.clear();
  ASSERT_EQ(ev<QEL_YVEPRJE_FN>(f, QEL_EV_YVEPRJE)(&o.open, &reclen), 0);
  EXPECT_EQ(reclen, 24);
  EXPECT_EQ(engine().calls, std::vector<std::string>{"PNT d"});
}

TEST_F(MemberTest, DescribeWithoutAttributeArray) {
  Opened o;
  open_member(f, lib, "PRICES", o);
  // With no array to fill, describe has to skip the attributes and still build the pointer list.
  o.open.attrs = nullptr;
  ASSERT_EQ(describe(o), ENG_RC_VARLIST);
  ASSERT_NE(o.open.vars, nullptr);
  EXPECT_NE(o.open.vars[2], nullptr);
}

TEST_F(MemberTest, RaisedVariableCountFailsCleanly) {
  Opened o;
  open_member(f, lib, "PRICES", o);
  engine().nam_extra = 2;  // the engine claims 5 variables after 3 were allocated
  // Five variables would run past the three records sized at open, so describe must fail instead
  // of filling them. The engine set no message, hence the fixed sentence.
  EXPECT_EQ(describe(o), ENG_RC_FAIL);
  ASSERT_EQ(host().subs.size(), 1u);
  EXPECT_EQ(host().subs[0].text, std::string("Engine did not provide proper error message.") + '\0');
}

// QEL may hold the handle and record pointers across a reopen, so both must keep their addresses
// while the engine's side is closed and opened again.
TEST_F(MemberTest, ReopenKeepsHandleAndRecords) {
  Opened o;
  open_member(f, lib, "PRICES", o);
  std::vector<std::string> seen;
  ASSERT_EQ(describe(o, drop_second, &seen), ENG_RC_VARLIST);
  ENG_MEMBER *m = o.m();
  QEL_VARREC *recs = m->varrecs;
  engine().calls.clear();
  ASSERT_EQ(ev<QEL_YOEROPN_FN>(f, QEL_EV_YOEROPN)(&o.open, 1), 0);
  EXPECT_EQ(o.m(), m);
  EXPECT_EQ(m->varrecs, recs);
  // The close must come before the new open, and the variables are then fetched again.
  EXPECT_EQ(engine().calls, (std::vector<std::string>{"CLS 5 0", "OPN 0", "NAM"}));
  EXPECT_EQ(f->reopen, nullptr);
  EXPECT_NE(o.open.vars[1], nullptr);  // no callback on reopen: nothing left out
}

TEST_F(MemberTest, ReopenWithMoreVariablesGrowsTheFramesPointerArray) {
  // Open mode bit value 2 leaves the member without variables; the reopen
  // with mode 1 brings its three back. The pointer array the frame made for
  // QEL at the first describe must then hold three pointers.
  Opened o;
  // The request is filled by hand because this test needs open mode 2. The name field is blanked
  // first, as it is 32 bytes padded with blanks and not a C string.
  std::memcpy(o.req.libref, lib.libref, 8);
  o.req.ctx = lib.ctx;
  std::memset(o.req.name, ' ', 32);
  std::memcpy(o.req.name, "PRICES", 6);
  o.req.namelen = 6;
  o.req.openmode = 2;
  o.req.pool = new_pool();
  ASSERT_EQ(ev<QEL_YOEOPEN_FN>(f, QEL_EV_YOEOPEN)(f, &o.open, &o.req), 0);
  ASSERT_EQ(o.open.nvars, 0);
  // Even with no variables describe sets vars. That array, made for none, is the one the reopen
  // has to enlarge.
  ASSERT_EQ(describe(o), ENG_RC_VARLIST);
  ASSERT_NE(o.open.vars, nullptr);

  ASSERT_EQ(ev<QEL_YOEROPN_FN>(f, QEL_EV_YOEROPN)(&o.open, 1), 0);
  ENG_MEMBER *m = o.m();
  ASSERT_EQ(m->nvars, 3);
  Pool *pool = host().pool(m->pool);
  // live maps each block's address to its size. Finding vars there shows that it is a current
  // block of the member's pool, and the size check that the loop below stays inside it.
  ASSERT_EQ(pool->live.count(o.open.vars), 1u);
  EXPECT_GE(pool->live.at(o.open.vars), 3 * static_cast<int64_t>(sizeof(QEL_VARREC *)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(o.open.vars[i], &m->varrecs[i]) << i;
}

TEST_F(MemberTest, CloseReleasesOffsetPairsForSomeModes) {
  struct Case {
    int32_t mode;
    bool released;
  } cases[] = {{1, true}, {8, true}, {0x10000000, true}, {2, false}, {4, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    start("KEVRENG1");
    Opened o;
    open_member(f, lib, "PRICES", o);
    ASSERT_EQ(describe(o), ENG_RC_VARLIST);
    // The mode is changed only after open and describe. A member opened with mode 2 has no
    // variables, so changing it late gives every case offset pairs that the close can release or
    // keep.
    o.m()->block->info.openmode = c.mode;
    engine().calls.clear();
    EXPECT_EQ(ev<QEL_YOECLOS_FN>(f, QEL_EV_YOECLOS)(&o.open, 3), 0);
    EXPECT_EQ(o.m()->offlen == nullptr, c.released);
    EXPECT_EQ(engine().calls, std::vector<std::string>{"CLS 3 0"});
    EXPECT_EQ(host().bad_frees, 0);
  }
  // Close accepts a null open block and has nothing to do for it.
  EXPECT_EQ(ev<QEL_YOECLOS_FN>(f, QEL_EV_YOECLOS)(nullptr, 3), 0);
}

TEST_F(MemberTest, PhysicalNameOfALibref) {
  char buf[64];
  EXPECT_EQ(yxpname("KNOWN   ", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "/data/known/root");
  // Six bytes hold /data and the closing NUL. The path is cut to fit, and the result is still 0,
  // so a caller cannot tell a cut path by the code.
  char small[6];
  EXPECT_EQ(yxpname("KNOWN   ", small, sizeof small), 0);
  EXPECT_STREQ(small, "/data");
  EXPECT_EQ(yxpname("OTHER   ", buf, sizeof buf), ENG_RC_NOPATH);
}

TEST_F(MemberTest, DefinedVariablesKeepTheirTexts) {
  struct Case {
    const char *version;
    std::string name8;  // the name's 8-character space; transcoded unless "V8"
  } cases[] = {{"V9", "ABC     "}, {"V8", "abc     "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    reset();
    reset_engine();
    ENG_DESC d = descriptor("KEVRENG1", c.version);
    // The define flag is what fills the YVEDEFI, YVEDEFD and YVEDEFE slots used below.
    d.define = 1;
    reg = register_engine(routines(), d);
    f = reg.frame();
    ASSERT_NE(f->vector[QEL_EV_YVEDEFD], nullptr);
    lib = librec("LIB", &ctxA);
    ASSERT_EQ(assign(f, lib, {}), 0);
    Opened o;
    open_member(f, lib, "PRICES", o);
    QEL_VARREC *ptrs[4] = {};
    // Here QEL's side supplies the pointer array, and each definition fills the next entry, so it
    // must have room for all variables defined.
    o.open.vars = ptrs;
    // The open brought three variables; from 0 the first definition lands in ptrs[0] and the count
    // ends at 2.
    o.m()->nvars = 0;
    ASSERT_EQ(ev<QEL_YVEDEFI_FN>(f, QEL_EV_YVEDEFI)(&o.open), 0);
    char name[] = "abc", label[] = "A label", fmt[] = "BEST", longname[] = "LONGERNAME";
    QEL_VARREC rec{};
    rec.name = name;
    rec.namelen = 3;
    rec.label = label;
    rec.lablen = 7;
    rec.fmtname = fmt;
    rec.fmtlen = 4;
    rec.fmtw = 12;
    rec.length = 8;
    rec.type = 1;
    ASSERT_EQ(ev<QEL_YVEDEFD_FN>(f, QEL_EV_YVEDEFD)(&o.open, &rec), 0);
    QEL_VARREC rec2{};
    rec2.name = longname;
    rec2.namelen = 10;
    rec2.length = 8;
    rec2.offset = 8;
    ASSERT_EQ(ev<QEL_YVEDEFD_FN>(f, QEL_EV_YVEDEFD)(&o.open, &rec2), 0);
    ASSERT_EQ(o.m()->nvars, 2);
    ASSERT_NE(ptrs[0], nullptr);
    EXPECT_NE(ptrs[0], &rec);
    // The short name is kept in an 8-character space padded with blanks: V9 turns abc into
    // capitals, V8 leaves it as it is.
    EXPECT_EQ(std::string(ptrs[0]->name, 8), c.name8);
    EXPECT_EQ(std::string(ptrs[0]->label, 7), "A label");
    // All 10 characters survive, though they do not fit the 8-character space.
    EXPECT_EQ(std::string(ptrs[1]->name, 10), "LONGERNAME");
    ENG_DEFVAR *dv = o.m()->defhead;
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(std::string(dv->fmtname, 8), "BEST    ");
    EXPECT_EQ(dv->fmtw, 12);
    EXPECT_EQ(dv->namelen, 3);
    EXPECT_EQ(std::string(name), "abc");  // QEL's record is not changed

    engine().calls.clear();
    ASSERT_EQ(ev<QEL_YVEDEFE_FN>(f, QEL_EV_YVEDEFE)(&o.open), 0);
    EXPECT_EQ(engine().calls, std::vector<std::string>{"DFV"});
    // The pointers lead into the definition nodes, at the member type, where the variable record
    // begins. The nodes must therefore live as long as varptrs is used.
    EXPECT_EQ(o.m()->varptrs[0], reinterpret_cast<QEL_VARREC *>(&dv->type));
    EXPECT_EQ(o.m()->varptrs[1], reinterpret_cast<QEL_VARREC *>(&dv->next->type));
    // The second variable starts at offset 8 and is 8 long, so the record ends at 16.
    EXPECT_EQ(o.m()->reclen, 16);
    int64_t reclen = 0;
    ev<QEL_YOEINFO_FN>(f, QEL_EV_YOEINFO)(&o.open, 8, &reclen);
    EXPECT_EQ(reclen, 16);
    EXPECT_NE(o.m()->obsbuf, nullptr);
  }
}

}  // namespace
