// LIBNAME options of a QELEXZMB library: which checks fail first, which
// options count as keys, the order of the key list, and the key names and
// texts messages show.
#include <cmath>
#include <cstring>
#include <limits>

#include "merged_fixture.h"

namespace zmbtest {
namespace {

class OptionsTest : public EngineTest {};

// A NaN serves as the missing number; messages show it as a single dot.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

TEST_F(OptionsTest, ItemListThenSetidThenSetidValueFailInThatOrder) {
  // The second case has two faults, a bad SETID and no ITEMLIST, and expects only 939/21. That
  // pins the order of the checks: the item list comes first and the first failure ends the parse.
  struct Case {
    const char *what;
    std::vector<Opt> opts;
    std::vector<std::string> log;
  } cases[] = {
      {"nothing", {}, {"939/21"}},
      {"bad SETID, no ITEMLIST", {Opt::n("SETID", 30)}, {"939/21"}},
      {"no SETID", {Opt::t("ITEMLIST", "PRC")}, {"939/22"}},
      {"SETID 30", {Opt::n("SETID", 30), Opt::t("ITEMLIST", "PRC")}, {"939/24"}},
      {"missing SETID", {Opt::n("SETID", kMissing), Opt::t("ITEMLIST", "PRC")}, {"939/24"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host->messages().clear();
    StatePtr st;
    EXPECT_EQ(parse(c.opts, &st), ENG_RC_FAIL);
    // The whole log is compared, so a second message after the first would fail the test too.
    EXPECT_EQ(logged(), c.log);
  }
}

TEST_F(OptionsTest, EverySupportedSetidIsAccepted) {
  for (int setid : {10, 20, 100, 250, 400, 420, 440, 460}) {
    StatePtr st;
    EXPECT_EQ(parse({Opt::n("SETID", setid), Opt::t("ITEMLIST", "X")}, &st), 0) << setid;
    EXPECT_EQ(st->setid, setid);
  }
}

TEST_F(OptionsTest, NoKeyReadsInSequenceAndTheNoteNamesTheSetidsEntities) {
  const struct {
    int setid;
    const char *entities;
  } cases[] = {{10, "PERMNOs"}, {20, "PERMNOs"}, {100, "TREASNOXs"}, {250, "GVKEYs"}, {440, "INDNOs"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setid);
    host->messages().clear();
    StatePtr st;
    ASSERT_EQ(parse({Opt::n("SETID", c.setid), Opt::t("ITEMLIST", "MPRC")}, &st), 0);
    // One note and nothing else: reading without a key is allowed, but the user is told that
    // everything will be read.
    EXPECT_EQ(logged(), std::vector<std::string>{"705/27"});
    EXPECT_NE(log_text().find(std::string("all ") + c.entities + " are read"), std::string::npos) << log_text();
    EXPECT_EQ(st->seqread, 1);
    EXPECT_EQ(st->numkeys, 0);
    // With no keys there is no list at all, so code that uses keylist must look at numkeys or
    // seqread first.
    EXPECT_EQ(st->keylist, nullptr);
    EXPECT_STREQ(st->itemlist, "MPRC");
  }
}

// Each option below is refused with one error that names it and its value
// as written, and the library gets no key list: nothing is read by a key the
// user did not mean, and nothing is read in sequence instead.
TEST_F(OptionsTest, UnusableKeysAndUnknownOptionsRefuseTheLibrary) {
  // The values cover both ends of what a key can be: negative, missing, fractional, and too large
  // for an int, such as 3000000000 against a limit of 2147483647. Error 188 is for a value that
  // cannot be used, 187 for an option that is not known, and 189 for a key that does not fit the
  // SETID.
  struct Case {
    int setid;
    Opt opt;
    std::vector<std::string> log;
    const char *text;  // in the error
  } cases[] = {
      {10, Opt::n("PERMNO", -5), {"939/188"}, "PERMNO=-5 cannot be used"},
      {10, Opt::n("PERMNO", -1), {"939/188"}, "PERMNO=-1 cannot be used"},
      {10, Opt::n("PERMNO", kMissing), {"939/188"}, "PERMNO=. cannot be used"},
      {10, Opt::n("PERMNO", 10001.5), {"939/188"}, "PERMNO=10001.5 cannot be used"},
      {10, Opt::n("PERMNO", 1e300), {"939/188"}, "PERMNO=1e+300"},
      {250, Opt::n("GVKEY", 3e9), {"939/188"}, "GVKEY=3000000000"},
      {250, Opt::n("GVKEY", 1e20), {"939/188"}, "GVKEY=1e+20"},
      {100, Opt::n("TREASNO", -5), {"939/188"}, "TREASNO=-5"},
      {100, Opt::n("TREASNOX", 1999999), {"939/188"}, "TREASNOX=1999999 cannot be used: TREASNOX keys are 2000000"},
      {100, Opt::n("TREASNO", 2000000), {"939/188"}, "TREASNO=2000000 cannot be used: TREASNO keys are below"},
      {100, Opt::t("KEVRID", std::string(40, 'K')), {"939/188"}, "at most 19 characters"},
      {10, Opt::t("TICKER", ""), {"939/188"}, "TICKER= cannot be used"},
      {10, Opt::n("FOO", 1), {"939/187"}, "option FOO is not known"},
      {10, Opt::n("PERMNOO", 10001), {"939/187"}, "option PERMNOO is not known"},
      {10, Opt::t("SETID", "20"), {"939/187"}, "option SETID is not known"},
      {250, Opt::n("GVIIDKEY", 5), {"939/187"}, "option GVIIDKEY is not known"},
      {250, Opt::n("PERMCO", 500), {"939/189"}, "PERMCO cannot select from SETID 250"},
      {10, Opt::n("GVKEY", 1001), {"939/189"}, "GVKEY cannot select from SETID 10"},
      {440, Opt::t("TICKER", "ALPH"), {"939/189"}, "TICKER cannot select from SETID 440"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    host->messages().clear();
    StatePtr st;
    // A usable key for the SETID always follows the bad option. The parse must fail all the same,
    // so a bad key is never dropped in favour of a good one. SETID 100 needs 2000011 here, because
    // TREASNOX keys start at 2000000.
    EXPECT_EQ(parse({Opt::n("SETID", c.setid), Opt::t("ITEMLIST", "PRC"), c.opt, Opt::n(c.setid == 250 ? "GVKEY" : c.setid == 100 ? "TREASNOX" : c.setid == 440 ? "INDNO" : "PERMNO", c.setid == 100 ? 2000011 : 1001)}, &st),
              ENG_RC_FAIL);
    EXPECT_EQ(logged(), c.log);
    EXPECT_NE(log_text().find(c.text), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("ERROR: "), std::string::npos) << log_text();
    // The note about reading in sequence must not appear, or the refusal would have turned into a
    // read of everything.
    EXPECT_EQ(count(705, 27), 0);
  }
}

TEST_F(OptionsTest, NumericKeysPrecedeTextKeys) {
  StatePtr st;
  // What counts is how the value was written, not the kind of key. PERMNO, GVKEY and the CUSIP
  // given as a number come first, in the order written; then the CUSIP and GVIIDKEY given as
  // texts. CUSIP therefore appears twice, at 2 and at 3, though the text one was written first of
  // all.
  ASSERT_EQ(parse({Opt::t("CUSIP", "12345678"), Opt::n("SETID", 250), Opt::t("ITEMLIST", "PRC"),
                   Opt::n("PERMNO", 10), Opt::t("GVIIDKEY", "001004.01"), Opt::n("GVKEY", 1004), Opt::n("CUSIP", 462610)},
                  &st),
            0);
  ASSERT_EQ(st->numkeys, 5);
  EXPECT_EQ(st->keylist[0].keytype, ENGXZMB_KEY_PERMNO);
  EXPECT_EQ(st->keylist[0].numkey, 10);
  EXPECT_STREQ(st->keylist[0].keytext, "");
  // Both dates are -1 when the options give none.
  EXPECT_EQ(st->keylist[0].begdt, -1);
  EXPECT_EQ(st->keylist[0].enddt, -1);
  EXPECT_EQ(st->keylist[1].keytype, ENGXZMB_KEY_GVKEY);
  // A text key given as a number is its decimal text.
  EXPECT_EQ(st->keylist[2].keytype, ENGXZMB_KEY_CUSIP);
  EXPECT_STREQ(st->keylist[2].keytext, "462610");
  EXPECT_EQ(st->keylist[3].keytype, ENGXZMB_KEY_CUSIP);
  EXPECT_STREQ(st->keylist[3].keytext, "12345678");
  EXPECT_EQ(st->keylist[4].keytype, ENGXZMB_KEY_GVIIDKEY);
  EXPECT_STREQ(st->keylist[4].keytext, "001004.01");
}

TEST_F(OptionsTest, TreasuryKeysEachSideOfTwoMillionAreKept) {
  StatePtr ok;
  // These are the last TREASNO and the first TREASNOX, one apart, together with a KEVRID of 19
  // characters, the longest allowed. The text key is again last, at index 2.
  EXPECT_EQ(parse({Opt::n("SETID", 100), Opt::t("ITEMLIST", "X"), Opt::n("TREASNO", 1999999),
                   Opt::n("TREASNOX", 2000000), Opt::t("KEVRID", std::string(19, 'K'))},
                  &ok),
            0);
  EXPECT_EQ(ok->numkeys, 3);
  EXPECT_EQ(std::string(ok->keylist[2].keytext), std::string(19, 'K'));
}

TEST(KeyNames, EveryKindAndTheOnesOutside) {
  const char *expected[] = {"Error! No such key type!", "PERMNO", "PERMCO", "CUSIP", "HCUSIP", "SICCD",
                            "TICKER", "INDNO", "GVKEY", "TREASNOX", "TREASNO", "KEVRID", "TCUSIP",
                            "GVKEYX", "GVKEY.IID", "ZMBID", "Error! No such key type!"};
  // Kinds 1 to 15 have names. The loop also takes 0 and 16, the nearest values outside, and both
  // must give the error text instead of reading past the table.
  for (int k = 0; k <= 16; ++k) EXPECT_STREQ(getKeyName(k), expected[k]) << k;
  EXPECT_STREQ(getKeyName(-1), "Error! No such key type!");
}

TEST(KeyTexts, TextKindsShowTheirTextOthersTheirNumber) {
  // Text kinds come out padded with blanks to 20 characters: AB12 gets 16 of them and 001004.01
  // gets 11. Numbers are not padded.
  struct Case {
    int kind;
    const char *text;
    int num;
    std::string shown;
  } cases[] = {
      {ENGXZMB_KEY_PERMNO, "", 10001, "10001"},
      {ENGXZMB_KEY_GVKEY, "", 1004, "1004"},
      {ENGXZMB_KEY_KEVRID, "AB12", 0, "AB12" + std::string(16, ' ')},
      {ENGXZMB_KEY_GVIIDKEY, "001004.01", 0, "001004.01" + std::string(11, ' ')},
      {ENGXZMB_KEY_TCUSIP, "912810AA", 0, "912810AA" + std::string(12, ' ')},
      {ENGXZMB_KEY_ZMBID, "", 7, "7"},
      {16, "", 1, "Error! Bad key type"},
  };
  for (const Case &c : cases) {
    ENG_CURKEY k{};
    k.keykind = static_cast<uint8_t>(c.kind);
    // The key was zeroed, and one byte is held back here, so the text always ends in a NUL.
    std::strncpy(k.keytext, c.text, sizeof k.keytext - 1);
    k.numkey = c.num;
    char buf[ENG_KEYTEXT_SIZE + 1];
    getKey(&k, buf);
    EXPECT_EQ(std::string(buf), c.shown) << c.kind;
  }
}

}  // namespace
}  // namespace zmbtest
