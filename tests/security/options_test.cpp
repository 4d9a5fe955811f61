// LIBNAME options and the key list: the SETID, the date range, the catalog,
// the link path, keys from options and from an INSET= data set, and the key
// rule, with every message of the option parser's failure table.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace sectest {
namespace {

using O = Opt;
// The parser gives this one code for each refusal, so the tests tell refusals apart by the message
// number or text they look for beside it.
constexpr int kFail = ENG_RC_FAIL;

// The two helpers put data sets where an INSET= option can find them, so a test calls them before
// it parses. They return void because the ASSERT macros leave a function by a plain return.
class OptionsTest : public EngineTest {
 protected:
  // WORK.KEYS: PERMNO, BEG, END (numbers, BEG missing in row 2), DTYPE, TICK (texts).
  void add_keys() {
    auto ds = std::make_shared<qelhost::DataSet>();
    ds->name = "KEYS";
    ASSERT_TRUE(ds->add_column("PERMNO", 1));
    ASSERT_TRUE(ds->add_column("BEG", 1));
    ASSERT_TRUE(ds->add_column("END", 1));
    // Type 2 makes a text column, type 1 a number.
    ASSERT_TRUE(ds->add_column("DTYPE", 2, 8));
    ASSERT_TRUE(ds->add_column("TICK", 2, 8));
    using C = qelhost::DsCell;
    // The blanks before fiscal and ibm are deliberate: the tests expect fiscal=1 and the key IBM
    // from this row, so the parser has to drop leading blanks and ignore case.
    ASSERT_TRUE(ds->add_row({C::of(10001), C::of(19990101), C::of(19991231), C::of(" fiscal"), C::of(" ibm")}));
    ASSERT_TRUE(ds->add_row({C::of(10002), C::of(qel_svc->missing[0]), C::of(20001231), C::of("calendar"), C::of("GE")}));
    // The edge row: a BEG beyond an int, which is read as -1 like a missing one, an END of 0,
    // which is kept, and empty texts.
    ASSERT_TRUE(ds->add_row({C::of(10003), C::of(3e10), C::of(0), C::of(""), C::of("")}));
    host->datasets().put(ds);
  }
  // WORK.BAD: one key variable of each type whose row 2 is no key, and
  // WORK.NONE without observations.
  void add_bad_keys() {
    // Row 1 holds a good key in each column and row 2 a bad one. A refusal must therefore name
    // observation 2, which shows that the rows are counted from 1 and that a good first row does
    // not end the checking.
    auto ds = std::make_shared<qelhost::DataSet>();
    ds->name = "BAD";
    ASSERT_TRUE(ds->add_column("NEG", 1));
    ASSERT_TRUE(ds->add_column("FRAC", 1));
    ASSERT_TRUE(ds->add_column("MISS", 1));
    ASSERT_TRUE(ds->add_column("WORD", 2, 8));
    // Wider than the other text columns, so that its 19 characters in row 2 arrive whole and go
    // beyond the 16 a text key may have.
    ASSERT_TRUE(ds->add_column("LONGTICK", 2, 24));
    using C = qelhost::DsCell;
    ASSERT_TRUE(ds->add_row({C::of(10001), C::of(10001), C::of(10001), C::of("10001"), C::of("IBM")}));
    ASSERT_TRUE(ds->add_row({C::of(-5), C::of(10001.5), C::of(qel_svc->missing[0]), C::of(" abc"),
                             C::of("ABCDEFGHIJKLMNOPQRS")}));
    host->datasets().put(ds);
    // NONE does have the variable PERMNO, so nothing but the lack of rows can decide the outcome.
    auto none = std::make_shared<qelhost::DataSet>();
    none->name = "NONE";
    ASSERT_TRUE(none->add_column("PERMNO", 1));
    host->datasets().put(none);
    // Numbers spelled in a text column, the second with a blank on both sides, to be read as 10001
    // and 10002.
    auto texts = std::make_shared<qelhost::DataSet>();
    texts->name = "TEXTKEYS";
    ASSERT_TRUE(texts->add_column("WORD", 2, 8));
    ASSERT_TRUE(texts->add_row({C::of("10001")}));
    ASSERT_TRUE(texts->add_row({C::of(" 10002 ")}));
    host->datasets().put(texts);
  }
};

TEST_F(OptionsTest, RangeBeginningAfterItsEndIsSwappedAndKeysTakeIt) {
  StatePtr st;
  // PERMNO stands before RANGE here and must still carry the range, so a key's dates cannot depend
  // on the order of the two options. The leading f sets fiscal; the dates 19990101 and 19981231
  // then change places, with message 200.
  ASSERT_EQ(parse({O::n("SETID", 10), O::n("PERMNO", 10001), O::t("RANGE", "f19990101-19981231")}, &st), 0);
  EXPECT_EQ(count(200), 1);
  EXPECT_EQ(st->fiscal, 1);
  EXPECT_EQ(st->begdt, 19981231);
  EXPECT_EQ(st->enddt, 19990101);
  // An ASSERT, because the lines below read keylist[0], which exists only if there is a key.
  ASSERT_EQ(st->numkeys, 1);
  EXPECT_EQ(st->keylist[0].begdt, 19981231);
  EXPECT_EQ(st->keylist[0].enddt, 19990101);
  EXPECT_EQ(st->keylist[0].fiscal, 1);
}

// Each row of the parser's failure table, and the options that go on after
// their message.
TEST_F(OptionsTest, EveryFailureHasItsMessage) {
  // A NaN compares false with every number, so a check of the form "below the least or above the
  // greatest" would let it through. The SETID and PERMCO rows that use it make sure it is refused.
  const double missing = std::numeric_limits<double>::quiet_NaN();
  // The date rows pin down the calendar: 2000 is a leap year and 1900 is not, so 20000229 passes
  // and 19000229 gets message 245. An end of 99999999 is accepted although it is no date, and so
  // is a blank after it, while an x after the end date is message 26.
  const struct Case {
    const char *what;
    std::vector<Opt> opts;
    // A row with 0 here and a message number is one where the parser speaks and goes on, such as a
    // link path that a PERMNO key does not need.
    int rc;
    // With 0 the loop checks the return code alone, so such a row says nothing about what was
    // logged.
    int msg;  // logged once; 0 none
  } cases[] = {
      {"no SETID", {O::n("PERMNO", 1)}, kFail, 22},
      {"SETID 7", {O::n("SETID", 7)}, kFail, 24},
      {"SETID missing", {O::n("SETID", missing)}, kFail, 24},
      {"SETID huge", {O::n("SETID", 1e300)}, kFail, 24},
      {"SETID infinite", {O::n("SETID", std::numeric_limits<double>::infinity())}, kFail, 24},
      {"SETID negative", {O::n("SETID", -10)}, kFail, 24},
      {"dash not ninth", {O::n("SETID", 10), O::t("RANGE", "1999010-19991231")}, kFail, 26},
      {"one date", {O::n("SETID", 10), O::t("RANGE", "19990101")}, kFail, 26},
      {"no end date", {O::n("SETID", 10), O::t("RANGE", "19990101-")}, kFail, 26},
      {"empty range", {O::n("SETID", 10), O::t("RANGE", "")}, kFail, 26},
      {"no keys, stock", {O::n("SETID", 10)}, 0, 27},
      {"PERMNO for index", {O::n("SETID", 400), O::n("PERMNO", 1)}, kFail, 187},
      {"INDNO for stock", {O::n("SETID", 10), O::n("INDNO", 3)}, kFail, 187},
      {"CUSIP for fundamentals", {O::n("SETID", 200), O::t("CUSIP", "12345")}, kFail, 187},
      {"GVKEY for stock", {O::n("SETID", 10), O::n("GVKEY", 1004)}, kFail, 188},
      {"GVKEY with a link path", {O::n("SETID", 10), O::n("GVKEY", 1004), O::t("KEVRLINKPATH", "/q/")}, 0, 8},
      {"PERMNO with a link path", {O::n("SETID", 10), O::n("PERMNO", 1), O::t("KEVRLINKPATH", "/q/")}, 0, 186},
      {"empty link path", {O::n("SETID", 10), O::t("KEVRLINKPATH", "")}, kFail, 225},
      {"PERMNO as text", {O::n("SETID", 10), O::t("PERMNO", "10001")}, kFail, 25},
      {"PERMCO as text", {O::n("SETID", 10), O::t("PERMCO", "7")}, kFail, 29},
      {"SICCD as text", {O::n("SETID", 10), O::t("SICCD", "3571")}, kFail, 23},
      {"SETID as text", {O::n("SETID", 10), O::t("SETID", "10")}, kFail, 224},
      {"GVKEY as text", {O::n("SETID", 200), O::t("GVKEY", "1004")}, kFail, 223},
      {"DEFINE as text", {O::n("SETID", 10), O::t("DEFINE", "yes")}, kFail, 223},
      {"catalog type", {O::n("SETID", 10), O::t("CATALOG", "a.b.c.DATA")}, 0, 227},
      {"INSET library", {O::n("SETID", 10), O::t("INSET", "NOLIB.KEYS")}, kFail, 28},
      {"INSET member", {O::n("SETID", 10), O::t("INSET", "NOKEYS")}, kFail, 30},
      {"INSET name", {O::n("SETID", 10), O::t("INSET", "1BAD")}, kFail, 32},
      {"INSET key type", {O::n("SETID", 10), O::t("INSET", "KEYS,PERMNO,BOGUS")}, kFail, 36},
      {"unknown number option", {O::n("SETID", 10), O::n("PERMNOO", 10001)}, kFail, 240},
      {"unknown text option", {O::n("SETID", 10), O::t("RANEG", "19980105-19980109")}, kFail, 240},
      {"misspelt SETID", {O::n("SETDI", 10)}, kFail, 240},
      {"RANGE as a number", {O::n("SETID", 10), O::n("RANGE", 19980105)}, kFail, 241},
      {"TICKER as a number", {O::n("SETID", 10), O::n("TICKER", 5)}, kFail, 241},
      {"negative key", {O::n("SETID", 10), O::n("PERMNO", -1)}, kFail, 243},
      {"fraction key", {O::n("SETID", 10), O::n("PERMNO", 10001.5)}, kFail, 243},
      {"key beyond an int", {O::n("SETID", 10), O::n("GVKEY", 3e9)}, kFail, 243},
      {"missing key", {O::n("SETID", 10), O::n("PERMCO", missing)}, kFail, 243},
      {"negative CUSIP number", {O::n("SETID", 10), O::n("CUSIP", -3)}, kFail, 243},
      {"text key too long", {O::n("SETID", 10), O::t("HCUSIP", "ABCDEFGHIJKLMNOPQ")}, kFail, 243},
      {"empty text key", {O::n("SETID", 10), O::t("TICKER", "")}, kFail, 243},
      {"RANGE with a tail", {O::n("SETID", 10), O::t("RANGE", "19980105-19980109x")}, kFail, 26},
      {"two RANGEs in one", {O::n("SETID", 10), O::t("RANGE", "19980105-19980106;19980107-19980108")}, kFail, 26},
      {"RANGE with two dashes", {O::n("SETID", 10), O::t("RANGE", "19980105--19980109")}, kFail, 26},
      {"February 30", {O::n("SETID", 10), O::t("RANGE", "19980230-19980231")}, kFail, 245},
      {"month 13", {O::n("SETID", 10), O::t("RANGE", "f19851340-19851350")}, kFail, 245},
      {"open end", {O::n("SETID", 10), O::t("RANGE", "19980105-99999999 ")}, 0, 0},
      {"leap day", {O::n("SETID", 10), O::t("RANGE", "20000229-20040229")}, 0, 0},
      {"no leap day", {O::n("SETID", 10), O::t("RANGE", "19000229-19000301")}, kFail, 245},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a fixture of its own, since a message must be counted exactly once and those
    // of earlier rows would add to it. Google Test also calls SetUp before the test and TearDown
    // after it, so both have to bear repeated calls.
    SetUp();
    // Needed after each SetUp: the INSET rows look for KEYS, and the rows with NOLIB and NOKEYS
    // are meant to fail only because those names do not exist.
    add_keys();
    {
      // The inner block ends the state's life before TearDown runs, so that it does not outlive
      // the fixture it was parsed in.
      StatePtr st;
      EXPECT_EQ(parse(c.opts, &st), c.rc);
      if (c.msg != 0) {
        EXPECT_EQ(count(c.msg), 1);
      }
    }
    TearDown();
  }
}

TEST_F(OptionsTest, KeyListCannotBeAllocated) {
  StatePtr st;
  // Set right before the parse, so that the allocation refused is one the parser asks for. If the
  // parser came to take something else from the pools before its key list, this test would reach
  // that failure instead.
  host->pools().fail_nth(1);
  EXPECT_EQ(parse({O::n("SETID", 10), O::n("PERMNO", 1)}, &st), kFail);
  EXPECT_EQ(count(10), 1);
}

TEST_F(OptionsTest, LinkPathWithTheFundamentalsSetIdIsRefused) {
  StatePtr st;
  // With SETID=10 the same GVKEY and link path are accepted, as the failure table shows, so it is
  // the SETID that decides here.
  EXPECT_EQ(parse({O::n("SETID", 200), O::n("GVKEY", 1004), O::t("KEVRLINKPATH", "/q/")}, &st), kFail);
  EXPECT_NE(log_text().find("KEVRLINKPATH cannot be given with SETID=200"), std::string::npos) << log_text();
}

TEST_F(OptionsTest, InsetWithoutDataSetPartFailsWithoutMessage) {
  StatePtr st;
  // The separators run together and leave no data set name at all. The return code is then the
  // caller's only sign of failure, as no record of any kind is logged.
  EXPECT_EQ(parse({O::n("SETID", 10), O::t("INSET", ",,,")}, &st), kFail);
  EXPECT_EQ(host->messages().records().size(), 0u);
}

TEST_F(OptionsTest, KeysFromOptionsInTheirOrder) {
  StatePtr st;
  // A SETID of 20.9 is cut to 20, whereas a key with a fraction, such as PERMNO=10001.5, is
  // refused. The keys take in both ends of the allowed range, 0 and 2147483647, and a text of
  // exactly 16 characters, the longest allowed.
  ASSERT_EQ(parse({O::n("SETID", 20.9), O::t("TICKER", "ibm"), O::n("CUSIP", 123), O::n("PERMNO", 2147483647),
                   O::t("HCUSIP", "abcdefghijklmnop"), O::n("SICCD", 0)},
                  &st),
            0);
  EXPECT_EQ(st->setid, 20);
  ASSERT_EQ(st->numkeys, 5);
  // Keys were given, so the library is read by them and not in sequence.
  EXPECT_EQ(st->seqread, 0);
  // Numeric options first, then texts, each in the order given.
  EXPECT_EQ(st->keylist[0].keytype, KEVR_KEY_CUSIP);
  // A CUSIP given as a number fills both fields, the number and its text, because CUSIP is
  // otherwise a text key.
  EXPECT_EQ(st->keylist[0].numkey, 123);
  EXPECT_STREQ(st->keylist[0].keytext, "123");
  EXPECT_EQ(st->keylist[1].keytype, KEVR_KEY_PERMNO);
  EXPECT_EQ(st->keylist[1].numkey, 2147483647);
  EXPECT_EQ(st->keylist[2].keytype, KEVR_KEY_SICCD);
  EXPECT_EQ(st->keylist[2].numkey, 0);
  EXPECT_EQ(st->keylist[3].keytype, KEVR_KEY_TICKER);
  EXPECT_STREQ(st->keylist[3].keytext, "IBM");
  EXPECT_EQ(st->keylist[4].keytype, KEVR_KEY_HCUSIP);
  EXPECT_STREQ(st->keylist[4].keytext, "ABCDEFGHIJKLMNOP");
  // Without a RANGE option a key's begin date is -1, the same value that a missing date in an
  // INSET row gives.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(st->keylist[i].begdt, -1);
}

// A refused option or key is named in its message as the user wrote it:
// a long name cut, a number in its shortest form, a text in quotes.
TEST_F(OptionsTest, RefusalsNameTheOptionAndTheValue) {
  const struct {
    std::vector<Opt> opts;
    const char *line;
  } cases[] = {
      {{O::n("SETID", 10), O::n(std::string(10000, 'X'), 1)},
       "ERROR: The LIBNAME option XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX... is not known.\n"},
      {{O::n("SETID", 10), O::n("PERMNO", 1e300)},
       "ERROR: PERMNO=1e+300 is not a key: PERMNO keys are whole numbers from 0 to 2147483647.\n"},
      {{O::n("SETID", 10), O::n("PERMNO", 10001.5)},
       "ERROR: PERMNO=10001.5 is not a key: PERMNO keys are whole numbers from 0 to 2147483647.\n"},
      {{O::n("SETID", 10), O::t("TICKER", "ABCDEFGHIJKLMNOPQ")},
       "ERROR: TICKER='ABCDEFGHIJKLMNOPQ' is not a key: TICKER keys are texts of at most 16 characters.\n"},
      {{O::n("SETID", 10), O::n("RANGE", 19980105)},
       "ERROR: The LIBNAME option RANGE takes a text in quotes, not the number 19980105.\n"},
      {{O::n("SETID", 10), O::t("RANGE", "19980105-19980109x")},
       "ERROR: The RANGE '19980105-19980109x' is not of the form '[f]YYYYMMDD-YYYYMMDD'.\n"},
      {{O::n("SETID", 10), O::t("RANGE", "19980230-19980231")},
       "ERROR: The RANGE '19980230-19980231' holds 19980230, which is not a date.\n"},
  };
  for (const auto &c : cases) {
    // The whole output is compared below, so the text of the case before must be gone.
    out.str("");
    StatePtr st;
    EXPECT_EQ(parse(c.opts, &st), kFail);
    // Equality, not a search: a refusal writes its one line and nothing after it, so the parser
    // may not go on to report, say, that no keys were given.
    EXPECT_EQ(out.str(), c.line);
  }
}

TEST_F(OptionsTest, NoKeysReadsEverythingInSequence) {
  // The word in message 27 follows the kind of library: securities for 10, companies for 200,
  // indexes for 440. Only the first pair names its type; the others take theirs from it.
  for (auto [setid, word] : {std::pair{10, "PERMNOs"}, {200, "GVKEYs"}, {440, "INDNOs"}}) {
    SetUp();
    {
      StatePtr st;
      ASSERT_EQ(parse({O::n("SETID", setid)}, &st), 0);
      // Reading everything is told by seqread=1 together with a null key list, so code that walks
      // the list has to look at seqread or numkeys first.
      EXPECT_EQ(st->seqread, 1);
      EXPECT_EQ(st->keylist, nullptr);
      // An ASSERT, since the loop below would pass without checking any text if message 27 were
      // not there.
      ASSERT_EQ(count(27), 1);
      for (const auto &r : host->messages().records())
        if (r.kind == qelhost::MsgRecord::YPMLOG && r.number == 27) {
          EXPECT_NE(r.text.find(word), std::string::npos);
        }
    }
    TearDown();
  }
}

TEST_F(OptionsTest, InsetRowsGiveKeysWithTheirOwnRanges) {
  add_keys();
  StatePtr st;
  // Repeated separators count as one: the key variable is PERMNO, the key
  // type PERMNO, the date variables BEG, END and DTYPE.
  ASSERT_EQ(parse({O::n("SETID", 10), O::n("PERMNO", 7), O::t("INSET", "keys,,PERMNO,permno,,BEG,END,,DTYPE")}, &st),
            0);
  // One key from the PERMNO option and three from the rows of KEYS. The option's key comes first,
  // which is why the row keys are looked at from keylist + 1.
  ASSERT_EQ(st->numkeys, 4);
  EXPECT_EQ(st->keylist[0].numkey, 7);
  const ENG_KEYENT *e = st->keylist + 1;
  EXPECT_EQ(e[0].keytype, KEVR_KEY_PERMNO);
  EXPECT_EQ(e[0].numkey, 10001);
  EXPECT_EQ(e[0].begdt, 19990101);
  EXPECT_EQ(e[0].enddt, 19991231);
  // From the text " fiscal" in DTYPE; "calendar" in the next row gives 0.
  EXPECT_EQ(e[0].fiscal, 1);
  EXPECT_EQ(e[1].numkey, 10002);
  EXPECT_EQ(e[1].begdt, -1);  // missing
  // The two dates are read apart from each other: the missing BEG leaves this END as it is.
  EXPECT_EQ(e[1].enddt, 20001231);
  EXPECT_EQ(e[1].fiscal, 0);
  EXPECT_EQ(e[2].numkey, 10003);
  EXPECT_EQ(e[2].begdt, -1);  // beyond an int
  // A zero is kept as a date and not turned into -1. Dates from a row are thus handled more
  // loosely than keys, where a number beyond an int fails the assign.
  EXPECT_EQ(e[2].enddt, 0);
  // The parser opens the data set and its variable information itself and must have closed both by
  // the time it returns.
  EXPECT_EQ(host->datasets().open_datasets(), 0u);
  EXPECT_EQ(host->datasets().open_varinfos(), 0u);
}

TEST_F(OptionsTest, InsetTextKeysAreLeftJustifiedInUpperCase) {
  add_keys();
  StatePtr st;
  // The third part makes these TICKER keys. Without it the values of a variable are taken as
  // PERMNO for this SETID, as the refusals of BAD,NEG and BAD,WORD show.
  ASSERT_EQ(parse({O::n("SETID", 10), O::t("INSET", "WORK.KEYS,TICK,ticker")}, &st), 0);
  ASSERT_EQ(st->numkeys, 3);
  EXPECT_EQ(st->keylist[0].keytype, KEVR_KEY_TICKER);
  EXPECT_STREQ(st->keylist[0].keytext, "IBM");
  EXPECT_STREQ(st->keylist[1].keytext, "GE");
  // An empty text in a row still counts as a key and takes its place in the list, although
  // TICKER='' as an option is refused with message 243.
  EXPECT_STREQ(st->keylist[2].keytext, "");
}

// Keys asked for from a data set are never replaced by reading everything:
// a key variable it lacks fails the assign after QEL's text; a data set
// without observations gives no keys and nothing is read.
TEST_F(OptionsTest, InsetKeysAskedForAreNotReplacedByAllEntities) {
  add_keys();
  add_bad_keys();
  {
    StatePtr st;
    EXPECT_EQ(parse({O::n("SETID", 10), O::t("INSET", "KEYS,NOSUCH")}, &st), kFail);
    EXPECT_EQ(count(27), 0);
    bool told = false;
    // QEL's own text about the missing variable is a record of another kind, without one of the
    // engine's numbers to count, so all records are searched for that kind.
    for (const auto &r : host->messages().records()) told |= r.kind == qelhost::MsgRecord::XPRRLOG;
    EXPECT_TRUE(told);
  }
  {
    StatePtr st;
    ASSERT_EQ(parse({O::n("SETID", 10), O::t("INSET", "NONE")}, &st), 0);
    // No keys and no sequential read: this pair means that nothing is read. A numkeys of 0 alone
    // must therefore never be taken as a request for everything; seqread tells the two apart.
    EXPECT_EQ(st->seqread, 0);
    EXPECT_EQ(st->numkeys, 0);
    EXPECT_EQ(count(247), 1);
    EXPECT_EQ(count(27), 0);
  }
  // Holds for both ways out above, the failed assign and the one without rows.
  EXPECT_EQ(host->datasets().open_datasets(), 0u);
}

// A row whose key the engine cannot read fails the assign, naming the
// observation and the value as the row holds it.
TEST_F(OptionsTest, InsetRowsWithoutAKeyAreRefused) {
  add_bad_keys();
  // The last part, where there is one, sets the key type and so the name in the message. A missing
  // number is shown as a single point, and " abc" without its leading blank.
  const struct {
    const char *inset, *value;
  } cases[] = {
      {"BAD,NEG", "-5"},
      {"BAD,FRAC", "10001.5"},
      {"BAD,MISS,PERMCO", "."},
      {"BAD,WORD", "abc"},
      {"BAD,LONGTICK,TICKER", "ABCDEFGHIJKLMNOPQRS"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.inset);
    out.str("");
    StatePtr st;
    EXPECT_EQ(parse({O::n("SETID", 10), O::t("INSET", c.inset)}, &st), kFail);
    EXPECT_EQ(count(244), 1);
    // The expected key name is worked out from the INSET text: TICKER or PERMCO if the case names
    // it, otherwise PERMNO. LONGTICK does not itself contain TICKER, so the match comes from the
    // key type after the comma.
    EXPECT_NE(out.str().find(std::string("Observation 2 of the INSET= data set gives ") +
                             (std::strstr(c.inset, "TICKER") ? "TICKER " : std::strstr(c.inset, "PERMCO") ? "PERMCO " : "PERMNO ") +
                             c.value + ", which is not a key"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(host->datasets().open_datasets(), 0u);
    // Without this the count of message 244 would be 2 in the second case. Emptying out at the top
    // of the loop clears only the printed text, not these records.
    host->messages().clear();
  }
  // Numbers held in a text variable are keys when they spell one.
  StatePtr st;
  ASSERT_EQ(parse({O::n("SETID", 10), O::t("INSET", "TEXTKEYS,WORD")}, &st), 0);
  ASSERT_EQ(st->numkeys, 2);
  EXPECT_EQ(st->keylist[0].numkey, 10001);
  EXPECT_EQ(st->keylist[1].numkey, 10002);
}

TEST_F(OptionsTest, InsetKeyKindIsCheckedAgainstTheSetId) {
  add_keys();
  StatePtr st;
  // The same message 187 that a PERMNO option gets with an index SETID, so keys from a data set
  // pass the same rule as keys from options.
  EXPECT_EQ(parse({O::n("SETID", 460), O::t("INSET", "KEYS")}, &st), kFail);
  EXPECT_EQ(count(187), 1);
  // The refusal must not leave the data set open.
  EXPECT_EQ(host->datasets().open_datasets(), 0u);
}

TEST_F(OptionsTest, FundamentalsKeysThroughLinks) {
  StatePtr st;
  // The fundamentals are kept by GVKEY, so a PERMCO has to be turned into one through the links,
  // and linkread says so. A GVKEY needs no such step, and the second parse into the same pointer
  // shows that the 1 does not linger.
  ASSERT_EQ(parse({O::n("SETID", 200), O::n("PERMCO", 5)}, &st), 0);
  EXPECT_EQ(st->linkread, 1);
  ASSERT_EQ(parse({O::n("SETID", 200), O::n("GVKEY", 5)}, &st), 0);
  EXPECT_EQ(st->linkread, 0);
}

TEST_F(OptionsTest, CatalogPartsAndDefaults) {
  // What a part means depends on how many there are: one is the entry, two are entry and type,
  // three are library, catalog and entry. So ZQV291S.FILEFMT changes no library or catalog, and
  // whatever is left out takes its default. A fourth part is the type; one other than FILEFMT
  // gives message 227 in the failure table, and the assign goes on.
  struct Case {
    const char *value;  // null: no CATALOG
    const char *lib, *cat, *entry;
  } cases[] = {
      {nullptr, "QELHELP", "DATAFMT", "ZQV920S"},
      {"mylib.mycat.myentry", "mylib", "mycat", "myentry"},
      {"ZQV291S", "QELHELP", "DATAFMT", "ZQV291S"},
      {"ZQV291S.FILEFMT", "QELHELP", "DATAFMT", "ZQV291S"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "none");
    StatePtr st;
    std::vector<Opt> opts = {O::n("SETID", 10)};
    if (c.value) opts.push_back(O::t("CATALOG", c.value));
    ASSERT_EQ(parse(opts, &st), 0);
    // The catalog fields are 32 characters filled with blanks, so the expected text is padded to
    // that length and the field is read by its length, not up to a terminating zero.
    auto field = [](const char *t) {
      std::string s(t);
      s.resize(32, ' ');
      return s;
    };
    EXPECT_EQ(std::string(st->catlib, 32), field(c.lib));
    EXPECT_EQ(std::string(st->catname, 32), field(c.cat));
    EXPECT_EQ(std::string(st->catentry, 32), field(c.entry));
    EXPECT_EQ(std::string(st->cattype, 32), field("FILEFMT"));
    // Tells a catalog the user named from the default one, which the texts cannot do when the user
    // names the default.
    EXPECT_EQ(st->catalogset, c.value ? 1 : 0);
  }
}

TEST_F(OptionsTest, CalendarLibraryNeedsNoSetId) {
  StatePtr st;
  // The library name alone makes the difference: the same lack of a SETID fails other libraries
  // with message 22. Here setid stays at -1, so code that chooses by SETID must expect that value.
  ASSERT_EQ(parse({}, &st, "_KEVRDTM"), 0);
  EXPECT_EQ(count(21), 1);
  EXPECT_EQ(count(22), 0);
  EXPECT_EQ(st->setid, -1);
}

TEST_F(OptionsTest, KeyRule) {
  // A result of 0 accepts the key, 1 accepts it but logs message 186 because the link path is not
  // needed, and -1 refuses it. Kind 8 with SETID 10 shows what link does: -1 with message 188
  // without a path, 0 and no message with one. Kind 9 passes, so the rule does not check that a
  // kind exists.
  const struct {
    int setid, kind, link, result, msg;
  } rules[] = {
      {10, 1, 0, 0, 0},    {20, 6, 1, 1, 186},  {10, 7, 0, -1, 187}, {10, 8, 0, -1, 188}, {10, 8, 1, 0, 0},
      {200, 2, 0, 0, 0},   {200, 1, 1, 1, 186}, {200, 3, 0, -1, 187}, {200, 7, 0, -1, 187}, {200, 8, 1, 1, 186},
      {400, 1, 0, -1, 187}, {420, 7, 0, 0, 0},  {440, 7, 1, 1, 186}, {460, 8, 0, -1, 187}, {10, 9, 0, 0, 0},
  };
  for (const auto &r : rules) {
    SCOPED_TRACE(std::to_string(r.setid) + "/" + std::to_string(r.kind) + "/" + std::to_string(r.link));
    // Only setid is filled in; the answer has to follow from it and the two arguments.
    ENGKEVR_LIBSTATE st{};
    st.setid = r.setid;
    host->messages().clear();
    EXPECT_EQ(checkError(r.kind, r.link, &st), r.result);
    if (r.msg != 0) EXPECT_EQ(count(r.msg), 1);
    else EXPECT_TRUE(host->messages().records().empty());
  }
}

TEST_F(OptionsTest, KeyNamesAndKeyTexts) {
  // Kind 0 stands for the key the set itself is kept by, so its name changes with the SETID; the
  // other kinds have fixed names. An unknown kind gives a text, not a null pointer.
  EXPECT_STREQ(getKeyName(0, 200), "GVKEY");
  EXPECT_STREQ(getKeyName(0, 20), "PERMNO");
  EXPECT_STREQ(getKeyName(0, 440), "INDNO");
  EXPECT_STREQ(getKeyName(5, 10), "SICCD");
  EXPECT_STREQ(getKeyName(9, 10), "Error: No such key type");
  // A text kind returns its field with the blanks that fill it, and a number kind ignores any
  // text: GVKEY with "X" and -4 gives "-4". Kind 0 chooses by the text: "AB" with 9 gives AB, an
  // empty text with 9 gives "9".
  const struct {
    int kind;
    const char *text;
    int num;
    const char *want;
  } keys[] = {
      {KEVR_KEY_CUSIP, "12345678", 0, "12345678            "},
      {0, "AB", 9, "AB                  "},
      {0, "", 9, "9"},
      {KEVR_KEY_PERMNO, "", 10001, "10001"},
      {KEVR_KEY_GVKEY, "X", -4, "-4"},
      {9, "", 1, "Error: Bad key type"},
  };
  for (const auto &k : keys) {
    ENG_CURKEY cur{};
    cur.keykind = static_cast<uint8_t>(k.kind);
    std::memcpy(cur.keytext, k.text, std::min(sizeof cur.keytext, std::strlen(k.text)));  // a field, not a string
    cur.numkey = k.num;
    // One more than the key text, for the terminating zero that a full field does not have.
    char buf[ENG_KEYTEXT_SIZE + 1];
    getKey(&cur, buf);
    EXPECT_STREQ(buf, k.want);
  }
}

TEST_F(OptionsTest, DateRangeRoutine) {
  int b = 0, e = 0, f = 0;
  EXPECT_EQ(parse_daterange("20000101-20001231", &b, &e, &f), 0);
  EXPECT_EQ(b, 20000101);
  EXPECT_EQ(e, 20001231);
  EXPECT_EQ(f, 0);
  // The first dash is the fifth character and not the ninth, so the form is refused. The routine
  // logs message 26 itself and returns -1, which is not the parser's own failure code.
  EXPECT_EQ(parse_daterange("2000-01-01", &b, &e, &f), -1);
  EXPECT_EQ(count(26), 1);
}

// No value of any option brings the parser down: every one ends in success
// or in a failure with the state intact.
TEST_F(OptionsTest, NoOptionValueCrashes) {
  add_keys();
  const std::string long_text(300, 'x');
  // Texts that strain particular handling: 300 characters against fields of fixed size, percent
  // signs in case a value is used as a format, too many or empty parts, and a byte above 127,
  // which is negative where char is signed.
  const std::vector<std::string> texts = {"",         " ",          long_text, "f",       "-",        "--------9-",
                                          "%n%s%d",   "a.b.c.d.e",  ".",       ",",       "KEYS,,,,,,,,,,",
                                          "KEYS,PERMNO,PERMNO,X,Y,Z", "\x01\xff", "f99999999-0", "..KEYS"};
  // Turning a double that does not fit into an int is undefined in C++, so the parser has to check
  // the range first. 4294967296 is 2 to the 32nd and would become 0, a valid key, if only its low
  // 32 bits were kept.
  const std::vector<double> nums = {0, -1, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(), 2147483648.0, 4294967296.0};
  // Both lists also hold options that want the other type, such as PERMNO with a text and TICKER
  // with a number.
  const char *text_opts[] = {"RANGE", "INSET", "CATALOG", "KEVRLINKPATH", "TICKER", "CUSIP", "HCUSIP", "PERMNO", "GVKEY"};
  const char *num_opts[] = {"SETID", "PERMNO", "PERMCO", "CUSIP", "HCUSIP", "SICCD", "GVKEY", "INDNO", "TICKER", "DEFINE"};
  for (const char *o : text_opts)
    for (const std::string &t : texts) {
      StatePtr st;
      const int rc = parse({O::n("SETID", 10), O::t(o, t)}, &st);
      // Either outcome will do, since which one is right for a value is settled by the tests
      // above. The state goes at the end of each turn, so releasing it after a failed parse is
      // exercised too.
      EXPECT_TRUE(rc == 0 || rc == kFail) << o << "=" << t;
    }
  for (const char *o : num_opts)
    for (double v : nums) {
      StatePtr st;
      const int rc = parse({O::n("SETID", 10), O::n(o, v)}, &st);
      EXPECT_TRUE(rc == 0 || rc == kFail) << o << "=" << v;
    }
  // Checked once after all combinations: a single way out of the INSET handling that left its data
  // set open would show here.
  EXPECT_EQ(host->datasets().open_datasets(), 0u);
}

}  // namespace
}  // namespace sectest
