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

const double kMissing = std::numeric_limits<double>::quiet_NaN();

TEST_F(OptionsTest, ItemListThenSetidThenSetidValueFailInThatOrder) {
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

TEST_F(OptionsTest, NoKeyReadsInSequence) {
  StatePtr st;
  ASSERT_EQ(parse({Opt::n("SETID", 20), Opt::t("ITEMLIST", "MPRC")}, &st), 0);
  EXPECT_EQ(logged(), std::vector<std::string>{"705/27"});
  EXPECT_NE(log_text().find("GVKEYs"), std::string::npos);
  EXPECT_EQ(st->seqread, 1);
  EXPECT_EQ(st->numkeys, 0);
  EXPECT_EQ(st->keylist, nullptr);
  EXPECT_STREQ(st->itemlist, "MPRC");
}

TEST_F(OptionsTest, OutOfRangeKeysAreNotKeys) {
  StatePtr st;
  ASSERT_EQ(parse({Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::n("PERMNO", -5), Opt::n("PERMNO", kMissing),
                   Opt::n("GVKEY", 3e9), Opt::n("PERMCO", 100)},
                  &st),
            0);
  ASSERT_EQ(st->numkeys, 1);
  EXPECT_EQ(st->seqread, 0);
  EXPECT_EQ(st->keylist[0].keytype, ENGXZMB_KEY_PERMCO);
  EXPECT_EQ(st->keylist[0].numkey, 100);
  EXPECT_EQ(st->keylist[0].begdt, -1);
  EXPECT_EQ(st->keylist[0].enddt, -1);
  EXPECT_EQ(count(705, 27), 0);
}

TEST_F(OptionsTest, NumericKeysPrecedeTextKeys) {
  StatePtr st;
  ASSERT_EQ(parse({Opt::t("CUSIP", "12345678"), Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"),
                   Opt::n("PERMNO", 10.9), Opt::t("GVIIDKEY", "001004.01"), Opt::n("TREASNOX", 2000001)},
                  &st),
            0);
  ASSERT_EQ(st->numkeys, 4);
  EXPECT_EQ(st->keylist[0].keytype, ENGXZMB_KEY_PERMNO);
  EXPECT_EQ(st->keylist[0].numkey, 10);  // truncated
  EXPECT_STREQ(st->keylist[0].keytext, "");
  EXPECT_EQ(st->keylist[1].keytype, ENGXZMB_KEY_TREASNOX);
  EXPECT_EQ(st->keylist[2].keytype, ENGXZMB_KEY_CUSIP);
  EXPECT_STREQ(st->keylist[2].keytext, "12345678");
  EXPECT_EQ(st->keylist[3].keytype, ENGXZMB_KEY_GVIIDKEY);
  EXPECT_STREQ(st->keylist[3].keytext, "001004.01");
}

TEST_F(OptionsTest, TextKeysAreCutTo19Characters) {
  StatePtr st;
  ASSERT_EQ(parse({Opt::n("SETID", 100), Opt::t("ITEMLIST", "X"), Opt::t("KEVRID", std::string(40, 'K'))}, &st), 0);
  ASSERT_EQ(st->numkeys, 1);
  EXPECT_EQ(std::string(st->keylist[0].keytext), std::string(19, 'K'));
}

TEST_F(OptionsTest, TreasuryKeysOnTheWrongSideOfTwoMillionFail) {
  struct Case {
    const char *name;
    double value;
    std::vector<std::string> log;
  } cases[] = {
      {"TREASNOX", 1999999, {"939/181", "939/100"}},
      {"TREASNO", 2000000, {"939/181", "939/101"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host->messages().clear();
    StatePtr st;
    EXPECT_EQ(parse({Opt::n("SETID", 100), Opt::t("ITEMLIST", "X"), Opt::n(c.name, c.value)}, &st), ENG_RC_FAIL);
    EXPECT_EQ(logged(), c.log);
  }
  StatePtr ok;
  EXPECT_EQ(parse({Opt::n("SETID", 100), Opt::t("ITEMLIST", "X"), Opt::n("TREASNO", 1999999),
                   Opt::n("TREASNOX", 2000000)},
                  &ok),
            0);
  EXPECT_EQ(ok->numkeys, 2);
}

TEST_F(OptionsTest, UnknownOptionsAreLoggedAndIgnored) {
  StatePtr st;
  ASSERT_EQ(parse({Opt::n("FOO", 1), Opt::n("SETID", 10), Opt::t("ITEMLIST", "PRC"), Opt::t("SETID", "20"),
                   Opt::n("GVIIDKEY", 5)},
                  &st),
            0);
  EXPECT_EQ(count(939, 187), 3);
  EXPECT_NE(log_text().find("FOO"), std::string::npos);
  EXPECT_EQ(st->setid, 10);
  EXPECT_EQ(st->seqread, 1);
}

TEST(KeyNames, EveryKindAndTheOnesOutside) {
  const char *expected[] = {"Error! No such key type!", "PERMNO", "PERMCO", "CUSIP", "HCUSIP", "SICCD",
                            "TICKER", "INDNO", "GVKEY", "TREASNOX", "TREASNO", "KEVRID", "TCUSIP",
                            "GVKEYX", "GVKEY.IID", "ZMBID", "Error! No such key type!"};
  for (int k = 0; k <= 16; ++k) EXPECT_STREQ(getKeyName(k), expected[k]) << k;
  EXPECT_STREQ(getKeyName(-1), "Error! No such key type!");
}

TEST(KeyTexts, TextKindsShowTheirTextOthersTheirNumber) {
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
    std::strncpy(k.keytext, c.text, sizeof k.keytext - 1);
    k.numkey = c.num;
    char buf[ENG_KEYTEXT_SIZE + 1];
    getKey(&k, buf);
    EXPECT_EQ(std::string(buf), c.shown) << c.kind;
  }
}

}  // namespace
}  // namespace zmbtest
