// Members from item groups: their order, the variables of the four lists
// with their offsets, lengths and formats, and the limits of the library's
// fixed arrays; then the member routines over such a library.
#include <cstring>

#include "merged_fixture.h"

namespace zmbtest {
namespace {

using Item = FakeHandle::ItemDef;

// Each test builds its members from a hand-made handle into st. TearDown frees st but never the
// handle, which belongs to the test or to a derived fixture.
class MembersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The state keeps a pointer to the options inside this AsgArgs, so it is stored in args, on
    // the heap, where later additions to the vector do not move it.
    args.push_back(std::make_unique<AsgArgs>(std::vector<Opt>{}));
    st = new_state(*args.back());
  }
  void TearDown() override {
    // The state goes first, because its deleter may hand a key list back to xymheap() and that
    // must happen before the base class takes its own setup down.
    st.reset();
    EngineTest::TearDown();
  }
  // Only the handle's address is stored, so fh must outlive every use of the library through st.
  // Several tests call this repeatedly on one state, which means a build has to start afresh
  // whatever the previous one left behind, even a failure.
  int build(FakeHandle &fh) {
    st->hndl = fh.get();
    return itm_load_metadata(st.get());
  }
  StatePtr st;
};

TEST_F(MembersTest, OneMemberPerLoadedGroupInTheHandlesOrder) {
  FakeHandle fh;
  fh.add_group("PRICES", "Daily prices", {{"PRC", 4}});
  // With no items the group's itm_list stays null. It gets no member and leaves no gap: NAMES is
  // the third group but member 1.
  fh.add_group("EMPTY", "Not loaded", {});
  fh.add_group("NAMES", "Names", {{"COMNAM", 5, 32}});
  ASSERT_EQ(build(fh), 0);
  ASSERT_EQ(st->nummems, 2);
  EXPECT_STREQ(st->members[0].name, "PRICES");
  EXPECT_EQ(st->members[0].namelen, 6);
  EXPECT_STREQ(st->members[0].label, "Daily prices");
  EXPECT_STREQ(st->members[1].name, "NAMES");
  EXPECT_EQ(my_kevr_member_find(st.get(), "NAMES"), 1);
  EXPECT_EQ(my_kevr_member_find(st.get(), "EMPTY"), -1);
  // A lookup needs the whole name, so a leading part of NAMES finds nothing, and neither does an
  // empty name.
  EXPECT_EQ(my_kevr_member_find(st.get(), "NAME"), -1);
  EXPECT_EQ(my_kevr_member_find(st.get(), ""), -1);
}

TEST_F(MembersTest, VariablesComeInTheFourListsOrderWithRunningOffsets) {
  FakeHandle fh;
  KEVR_ITM_GRP &g = fh.add_group("GRP", "", {{"TXT", 5, 12, 0, 1}, {"NUM", 4, 8, 0, 1}, {"OTHER", 4, 8, 0, 2}});
  g.outkey_list = fh.item({"KYPERMNO", 2, 4});
  KEVR_ITM *elem = fh.item({"KEYSET", 5, 8});
  // Only the items chained behind the keyset element become variables. KEYSET itself does not
  // appear among the five expected below.
  elem->mbr_next = fh.item({"KEYSETHDR", 5, 16});
  // The element keeps a pointer to this local, which therefore has to live until the build is
  // done.
  KEVR_ITM_CALRNG cal{};
  cal.cal_list = fh.item({"CALDT", 2, 4, 26});
  elem->disp_cal = &cal;
  g.keyset_elem = elem;
  ASSERT_EQ(build(fh), 0);
  const ENGXZMB_MEMBER &mb = st->members[0];
  ASSERT_EQ(mb.nvars, 5);  // OTHER belongs to another keyset
  // Each offset is the sum of the lengths before it: 0, then 8, 8+16=24, 24+8=32 and 32+12=44. The
  // four-byte integers take 8 bytes in the record, and nothing is aligned, as NUM at 44 shows.
  struct Want {
    const char *name;
    int64_t offset;
    int length;
    int kind;
  } want[] = {{"KYPERMNO", 0, 8, 1}, {"KEYSETHDR", 8, 16, 2}, {"CALDT", 24, 8, 1}, {"TXT", 32, 12, 2}, {"NUM", 44, 8, 1}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_STREQ(mb.vars[i].name, want[i].name);
    EXPECT_EQ(mb.vars[i].offset, want[i].offset);
    EXPECT_EQ(mb.vars[i].length, want[i].length);
    EXPECT_EQ(mb.vars[i].kind, want[i].kind);
    EXPECT_EQ(mb.vars[i].varnum, i + 1);
    EXPECT_EQ(mb.vars[i].missval, 0);
  }
  // CALDT was given display type 26, which brings the date formats and flag; NUM has display type
  // 0 and gets neither.
  EXPECT_STREQ(mb.vars[2].format, "YYMMDDN");
  EXPECT_STREQ(mb.vars[2].informat, "YYMMDD");
  EXPECT_EQ(mb.vars[2].dateflag, 1);
  EXPECT_EQ(mb.vars[2].dateform, 3);
  EXPECT_STREQ(mb.vars[4].format, "");
  EXPECT_EQ(mb.vars[4].dateflag, 0);
}

TEST_F(MembersTest, ADateOfAnyDataTypeGetsTheDateFormats) {
  // The display type alone decides, so even a character item (type 5) with display type 26 is
  // given the date format.
  for (int type : {2, 4, 5}) {
    FakeHandle fh;
    fh.add_group("G", "", {{"D", type, 8, 26}});
    ASSERT_EQ(build(fh), 0) << type;
    EXPECT_STREQ(st->members[0].vars[0].format, "YYMMDDN") << type;
  }
}

TEST_F(MembersTest, DataTypesThatMakeVariablesAndThoseThatFail) {
  // Types 1 to 4 give a numeric variable of 8 bytes whatever the item's width, so type 3 of width
  // 2 still has length 8. The text types keep their own width. Types 0 and 7 fail, and so does a
  // text of width 0.
  struct Case {
    int type;
    int len;
    bool ok;
    int kind;
    int length;
  } cases[] = {{1, 4, true, 1, 8},     {2, 4, true, 1, 8},    {3, 2, true, 1, 8},   {4, 8, true, 1, 8},
               {5, 12, true, 2, 12},   {6, 1, true, 2, 1},    {330, 40, true, 2, 40}, {331, 2000, true, 2, 2000},
               {555, 80, true, 2, 80}, {7, 8, false, 0, 0},   {0, 8, false, 0, 0},  {5, 0, false, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    FakeHandle fh;
    fh.add_group("G", "", {{"X", c.type, c.len}});
    EXPECT_EQ(build(fh), c.ok ? 0 : ENG_RC_FAIL);
    if (!c.ok) continue;
    EXPECT_EQ(st->members[0].vars[0].kind, c.kind);
    EXPECT_EQ(st->members[0].vars[0].length, c.length);
  }
}

TEST_F(MembersTest, CalendarAndFundamentalsSetsCannotBeMembers) {
  for (int settype : {KEVR_SETTYPE_CAL, KEVR_SETTYPE_QTN}) {
    // The host lives for the whole test, so without this the second set type would count the first
    // one's message too.
    host->messages().clear();
    FakeHandle fh(settype);
    fh.add_group("G", "", {{"X", 4, 8}});
    EXPECT_EQ(build(fh), ENG_RC_FAIL);
    EXPECT_EQ(count(939, 120), 1);
  }
}

TEST_F(MembersTest, MoreGroupsOrVariablesThanTheLibraryHoldsFailTheBuild) {
  FakeHandle many;
  // The bound is inclusive on purpose: it makes one group more than the member array can hold.
  for (int i = 0; i <= ENGXZMB_MAX_MEMBERS; ++i) many.add_group("G" + std::to_string(i), "", {{"X", 4, 8}});
  EXPECT_EQ(build(many), ENG_RC_FAIL);
  // Even a failed build must not leave a count that runs past the end of the array.
  EXPECT_LE(st->nummems, ENGXZMB_MAX_MEMBERS);

  FakeHandle wide;
  std::vector<Item> items;
  for (int i = 0; i <= ENGXZMB_MAX_VARS; ++i) items.push_back({"V" + std::to_string(i), 4, 8});
  wide.add_group("WIDE", "", items);
  EXPECT_EQ(build(wide), ENG_RC_FAIL);

  FakeHandle full;
  // Taking one item away leaves exactly ENGXZMB_MAX_VARS, the largest member that still has to
  // build.
  items.pop_back();
  full.add_group("FULL", "", items);
  ASSERT_EQ(build(full), 0);
  EXPECT_EQ(st->members[0].nvars, ENGXZMB_MAX_VARS);
}

TEST_F(MembersTest, ListCounts) {
  FakeHandle fh;
  KEVR_ITM_GRP &g = fh.add_group("G", "", {{"A", 4, 8, 0, 1}, {"B", 4, 8, 0, 1}, {"C", 4, 8, 0, 2}, {"D", 4, 8, 0, 1}});
  EXPECT_EQ(llcount(g.itm_list), 4);
  // The count stops where the keyset first changes. A and B are counted, C ends the run, and D is
  // left out although its keyset is 1 again; llcount takes all four.
  EXPECT_EQ(countfields(g.itm_list), 2);
  EXPECT_EQ(llcount(nullptr), 0);
}

// ---- Member routines over a built library --------------------------------------------------

class MemberRoutinesTest : public MembersTest {
 protected:
  void SetUp() override {
    MembersTest::SetUp();
    // The 50-letter label is longer than the 40 that an open hands over. The two variables make a
    // record of 12+8=20 bytes.
    fh.add_group("PRICES", std::string(50, 'L'), {{"TXT", 5, 12}, {"PRC", 4, 8}});
    fh.add_group("NAMES", "Names", {{"COMNAM", 5, 32}});
    ASSERT_EQ(build(fh), 0);
  }
  FakeHandle fh;
};

TEST_F(MemberRoutinesTest, AWalkNamesEachMemberThenEnds) {
  // Mode 1 starts a walk at the first member, mode 2 moves to the next one, and mode 0 opens the
  // member named in the handle.
  Member w(&ctx, st.get());
  EXPECT_EQ(engopn(&w.m, 1), 0);
  EXPECT_EQ(w.name(), "PRICES");
  EXPECT_EQ(w.m.namelen, 6);
  // An open by name of another handle does not move the walk.
  Member o(&ctx, st.get(), "NAMES");
  ASSERT_EQ(engopn(&o.m, 0), 0);
  EXPECT_EQ(engopn(&w.m, 2), 0);
  EXPECT_EQ(w.name(), "NAMES");
  EXPECT_EQ(engopn(&w.m, 2), ENG_RC_END);
  // Asking again after the end gives the end again; the walk does not start over.
  EXPECT_EQ(engopn(&w.m, 2), ENG_RC_END);
  EXPECT_EQ(engcls(&w.m, 0, 5), 0);
}

TEST_F(MemberRoutinesTest, AnEmptyLibrarysWalkEndsAtOnce) {
  args.push_back(std::make_unique<AsgArgs>(std::vector<Opt>{}));
  // A new state is all zeros, so it has no members and needs no handle for this.
  StatePtr empty = new_state(*args.back());
  Member w(&ctx, empty.get());
  EXPECT_EQ(engopn(&w.m, 1), ENG_RC_END);
  EXPECT_EQ(engopn(&w.m, 2), ENG_RC_END);
}

TEST_F(MemberRoutinesTest, OpenByNameSetsTheMemberUp) {
  Member m(&ctx, st.get(), "PRICES");
  ASSERT_EQ(engopn(&m.m, 0), 0);
  EXPECT_EQ(ctx.walkpos, 0);
  ASSERT_NE(m.cursor(), nullptr);
  // No key has been taken yet, and newent asks the next read for a new entity.
  EXPECT_EQ(m.cursor()->keyidx, -1);
  EXPECT_EQ(m.cursor()->newent, 1);
  EXPECT_EQ(m.m.nvars, 2);
  EXPECT_EQ(m.m.engval1, -1);
  EXPECT_EQ(m.m.nobs, int64_t{1} << 53);
  // The 50-letter label is cut to 40.
  EXPECT_EQ(m.m.lablen, 40);
  EXPECT_EQ(std::string(m.m.label), std::string(40, 'L'));
  EXPECT_EQ(std::string(m.m.type, 8), "        ");
  // A second open reuses the cursor.
  ENGXZMB_CURSOR *c = m.cursor();
  // A value no fresh cursor has, so that the check below proves the second open resets the
  // position and not just that it keeps the cursor.
  c->keyidx = 3;
  ASSERT_EQ(engopn(&m.m, 0), 0);
  EXPECT_EQ(m.cursor(), c);
  EXPECT_EQ(c->keyidx, -1);
}

TEST_F(MemberRoutinesTest, OpenFailuresLeaveTheirText) {
  struct Case {
    const char *name;
    int mode;
    int64_t openmode;
    const char *log;
    const char *text;
  } cases[] = {
      // A name the library has no member of: the members it has.
      {"NOSUCH", 0, 1, "939/40", "The members of the library are PRICES, NAMES."},
      {"PRICES", 7, 1, "939/42", "This libmode is not handled by the engine"},
      {"PRICES", 0, 2, "939/44", "This open mode is not supported"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.log);
    host->messages().clear();
    Member m(&ctx, st.get(), c.name);
    m.m.openmode = c.openmode;
    EXPECT_EQ(engopn(&m.m, c.mode), ENG_RC_FAIL);
    EXPECT_EQ(logged(), std::vector<std::string>{c.log});
    EXPECT_EQ(m.text(), c.text);
    // The message length counts the closing NUL as well.
    EXPECT_EQ(m.m.msglen, static_cast<int16_t>(std::strlen(c.text) + 1));
  }
}

TEST_F(MemberRoutinesTest, DescribeHandsOverTheVariables) {
  Member m(&ctx, st.get(), "PRICES");
  ASSERT_EQ(engopn(&m.m, 0), 0);
  m.give_varrecs(2);
  std::vector<unsigned char> scratch(2 * ENG_SCRATCH_SIZE);
  ASSERT_EQ(engnam(&m.m, scratch.data()), 0);
  EXPECT_EQ(m.m.reclen, 20);
  EXPECT_EQ(m.varrecs[0].type, 2);
  EXPECT_EQ(m.varrecs[0].length, 12);
  EXPECT_EQ(m.varrecs[1].offset, 12);
  EXPECT_EQ(m.varrecs[1].varnum, 2);
  EXPECT_EQ(std::string(m.varrecs[1].name, m.varrecs[1].namelen), "PRC");
  EXPECT_EQ(m.offlen[1].offset, 12);
  EXPECT_EQ(m.offlen[1].length, 8);
  // The scratch area has one block of ENG_SCRATCH_SIZE bytes per variable, so this looks into the
  // block of the second one, PRC.
  EXPECT_EQ(scratch[ENG_SCRATCH_SIZE + 16], 1);

  Member none(&ctx, st.get(), "GONE");
  // This handle was never opened: engnam looks the name up itself, and fails before it needs the
  // scratch area, which is null here.
  EXPECT_EQ(engnam(&none.m, nullptr), ENG_RC_FAIL);
  EXPECT_EQ(count(939, 82), 1);
  EXPECT_EQ(none.text(), "The members of the library are PRICES, NAMES.");
}

TEST_F(MemberRoutinesTest, ExistsByNameAndDataType) {
  auto req = [](const char *name, const char *type) {
    QEL_MEMREQ r{};
    std::memset(r.name, ' ', sizeof r.name);
    std::memcpy(r.name, name, std::strlen(name));
    r.namelen = static_cast<int16_t>(std::strlen(name));
    std::memset(r.memtype, ' ', sizeof r.memtype);
    std::memcpy(r.memtype, type, std::strlen(type));
    return r;
  };
  // The lower-case type shows that case does not matter for it. NAME fails although it begins
  // NAMES.
  QEL_MEMREQ a = req("NAMES", "data"), b = req("NAMES", "VIEW"), c = req("NAME", "DATA");
  EXPECT_EQ(engexs(st.get(), &a, nullptr), 0);
  EXPECT_EQ(engexs(st.get(), &b, nullptr), ENG_RC_NOMEMBER);
  EXPECT_EQ(engexs(st.get(), &c, nullptr), ENG_RC_NOMEMBER);
}

TEST_F(MemberRoutinesTest, PositionLetters) {
  Member m(&ctx, st.get(), "PRICES");
  ASSERT_EQ(engopn(&m.m, 0), 0);
  ENGXZMB_CURSOR *c = m.cursor();
  // Every saved position gets its own numbers (previous 10/1, read 20/2, current 30/3), so the
  // value found afterwards tells which one was restored.
  auto progress = [&] {
    c->keyidx = 2;
    c->newent = 0;
    c->rowcount = 5;
    c->prevkey = 10;
    c->prevrow = 1;
    c->readkey = 20;
    c->readrow = 2;
    c->curkey = 30;
    c->currow = 3;
  };
  progress();
  // Letter d goes back to the start: no key, no rows and a new entity wanted.
  EXPECT_EQ(engpnt(&m.m, "d"), 0);
  EXPECT_EQ(c->keyidx, -1);
  EXPECT_EQ(c->newent, 1);
  EXPECT_EQ(c->rowcount, 0);
  EXPECT_EQ(c->curkey, -1);
  EXPECT_EQ(c->readkey, -1);
  progress();
  // Letter p puts the previous key, 10, back as the current one and asks for its entity to be read
  // anew, while the place in the key list stays.
  EXPECT_EQ(engpnt(&m.m, "p"), 0);
  EXPECT_EQ(c->keyidx, 2);
  EXPECT_EQ(c->curkey, 10);
  EXPECT_EQ(c->newent, 1);
  progress();
  // Letter c makes the position last read, 20/2, the current one.
  EXPECT_EQ(engpnt(&m.m, "c"), 0);
  EXPECT_EQ(c->curkey, 20);
  EXPECT_EQ(c->currow, 2);
  progress();
  // Letter n leaves the cursor in the middle of its entity.
  EXPECT_EQ(engpnt(&m.m, "n"), 0);
  EXPECT_EQ(c->newent, 0);
  EXPECT_EQ(engpnt(&m.m, "x"), ENG_RC_BADPOINT);
  EXPECT_EQ(count(939, 102), 1);
}

TEST_F(MemberRoutinesTest, TheNoteIsTheCurrentKeyAndRow) {
  Member m(&ctx, st.get(), "PRICES");
  ASSERT_EQ(engopn(&m.m, 0), 0);
  ENGXZMB_CURSOR *c = m.cursor();
  c->keykind = ENGXZMB_KEY_PERMNO;
  c->curkey = 10001;
  c->currow = 4;
  unsigned char note[32];
  ASSERT_EQ(engnot(&m.m, note), 0);
  ENG_CURKEY k;
  // The note is plain bytes without the alignment of an ENG_CURKEY, so it is copied out and not
  // cast.
  std::memcpy(&k, note, sizeof k);
  EXPECT_EQ(k.keykind, ENGXZMB_KEY_PERMNO);
  EXPECT_EQ(k.numkey, 10001);
  EXPECT_EQ(k.row, 4);
}

}  // namespace
}  // namespace zmbtest
