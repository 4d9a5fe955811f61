// The test-database builder on treasury sets: treasury descriptions read,
// written and refused, the generator's determinism, and treasury databases
// that read back field for field, by every key, with their global series,
// when a reader configures the library from the root's own reference.
#include <map>

#include "../stocksets/stk_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "kevr_root_table.h"
#include "treasury/kevr_trs.h"
#include "roots/kevr_config.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_dbb::Description;
using kevr_dbb::TrsIssue;
using kevr_dbb::TrsValue;
using kevr_testing::read_text;

// A parse failure is recorded but does not stop the caller, which goes on with whatever d holds;
// the parser's own message is printed with it.
Description parsed(const std::string& text) {
  Description d;
  std::string err;
  EXPECT_EQ(kevr_dbb::parse(text, &d, &err), 0) << err;
  return d;
}

std::string sample_text() { return read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_treasury.txt"); }

// The round trip starts from the formatted text and not from the sample file, so the file's own
// spacing and remarks need not survive. What must hold is that parsing the output of format and
// formatting it again changes nothing.
TEST(DescribeTreasury, SampleParsesAndFormatsBackToTheSameText) {
  const Description d = parsed(sample_text());
  ASSERT_TRUE(d.has_treasury);
  EXPECT_EQ(d.treasury.payment_capacity, 20);
  // Fatal, because the checks below index issues[0] and would run past an empty vector.
  ASSERT_EQ(d.issues.size(), 2u);
  const TrsIssue& x = d.issues[0];
  EXPECT_EQ(x.treasno, 2004001);
  EXPECT_EQ(x.master[2], 19980130);  // mthbegdt
  EXPECT_EQ(x.master_text[0], "912827AB");
  EXPECT_EQ(x.terms[4], 575);
  EXPECT_EQ(x.terms_dbl[0], 5.75);
  EXPECT_EQ(x.index_code, "TRSB");
  ASSERT_EQ(x.payments.size(), 1u);
  EXPECT_EQ(x.payments[0].value, 2.875);
  EXPECT_EQ(x.values.size(), 16u);  // two series of yield_dly on three dates, ...
  // Series numbers count from 1, so the second value here belongs to double_ts[1] of the reader's
  // module.
  EXPECT_EQ(x.values[1].series, 2);
  ASSERT_EQ(d.globals.size(), 6u);
  EXPECT_EQ(d.globals[4].group, 7);  // monthly

  const std::string text = kevr_dbb::format(d);
  EXPECT_EQ(kevr_dbb::format(parsed(text)), text);
  // A generated description goes through the same round trip, so format must also write out
  // whatever the generator makes in a form the parser accepts.
  const std::string gen = kevr_dbb::format(kevr_dbb::generate_treasury(4, 300, 9));
  EXPECT_EQ(kevr_dbb::format(parsed(gen)), gen);
  std::string err;
  EXPECT_EQ(kevr_dbb::check_for_set(d, 100, &err), 0) << err;
  // The refusal differs by set: 10 is answered with the set to use, 100, while 200 and 250 are
  // told that treasury issues need a --setid of their own. Each message is searched right after
  // the call that wrote it, since err is shared.
  EXPECT_EQ(kevr_dbb::check_for_set(d, 10, &err), -1);
  EXPECT_NE(err.find("build them with --setid 100"), std::string::npos) << err;
  EXPECT_EQ(kevr_dbb::check_for_set(d, 200, &err), -1);
  EXPECT_NE(err.find("treasury issues; build them with their own --setid"), std::string::npos) << err;
  EXPECT_EQ(kevr_dbb::check_for_set(d, 250, &err), -1);
  EXPECT_NE(err.find("treasury issues; build them with their own --setid"), std::string::npos) << err;
}

TEST(DescribeTreasury, RefusesMalformedTreasuryDescriptions) {
  struct Case {
    const char* what;
    std::string text;
    const char* expect;
  } const cases[] = {
      {"not the treasury set id", "treasury 101\n", "treasury SETID (100)"},
      {"payments out of range", "treasury 100 payments=1\n", "payments must be 2 to 100000"},
      {"an issue number below 2000000", "issue 204001\nend\n", "expected issue TREASNOX (a whole number of 2000000 or more)"},
      {"treasury after an issue", "issue 2000001\nend\ntreasury 100\n", "before the first issue"},
      {"issue without end", "issue 2000001\nmaster treasnox=1\n", "line 1: issue without end"},
      {"security inside an issue", "issue 2000001\nsecurity 2\n", "line 2: issue without end"},
      {"issue inside a company", "company 1\nissue 2000002\n", "line 2: company without end"},
      {"global inside a company", "company 1\nglobal daily 19980102 s1=1\n", "global inside a block"},
      {"issue inside a merged company", "merged 1\nissue 2000002\n", "line 2: merged without end"},
      {"TREASNOX twice", "issue 2000001\nend\nissue 2000001\nend\n", "TREASNOX given twice"},
      {"series beyond its module", "issue 2000001\nvalue index_dly 19980102 s2=1\nend\n", "series s2 beyond the 1 of index_dly"},
      {"not a series", "issue 2000001\nvalue yield_dly 19980102 d1=1\nend\n", "unknown field d1"},
      {"unknown module", "issue 2000001\nvalue yield_wk 19980102 s1=1\nend\n", "expected value MODULE DATE"},
      {"dates of a series descend", "issue 2000001\nvalue yield_dly 19980105 s1=1\nvalue yield_dly 19980102 s1=2\nend\n",
       "line 3: dates of a series must ascend"},
      {"too many payments", "treasury 100 payments=2\nissue 2000001\npayment paydt=1\npayment paydt=2\nend\n",
       "line 4: more payments than the 1 the set holds"},
      {"daily value off the calendar", "weekdays 19980102 3\nissue 2000001\nvalue quote_dly 19980103 s1=1\nend\n",
       "TREASNOX 2000001: value of quote_dly at 19980103 is not a date of the calendar"},
      {"monthly value not a month end", "weekdays 19980102 30\nissue 2000001\nvalue yield_mth 19980109 s1=1\nend\n",
       "value of yield_mth at 19980109 is not a month end of the calendar"},
      {"global of no calendar", "global weekly 19980102 s1=1\n", "expected global daily DATE"},
      {"reversed daily range", "issue 2000001\nmaster dlybegdt=19980105 dlyenddt=19980102\nend\n",
       "dlybegdt=19980105 is after dlyenddt=19980102"},
      {"text wider than its field", "issue 2000001\nmaster tcusip=" + std::string(16, 'X') + "\nend\n",
       "bad value of tcusip"},
  };
  // The checks are not fatal, so one accepted text does not hide the outcome of the cases after
  // it; d and err are new for each case, so no message carries over.
  for (const Case& c : cases) {
    Description d;
    std::string err;
    EXPECT_EQ(kevr_dbb::parse(c.text, &d, &err), -1) << c.what;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
  }
}

// Equal arguments must give equal text, and changing the third argument alone from 3 to 4 must
// change it. Comparing formatted text covers the whole description as format writes it, without a
// comparison operator on the types.
TEST(GenerateTreasury, SameArgumentsSameDescriptionWithinEachIssuesLife) {
  const std::string a = kevr_dbb::format(kevr_dbb::generate_treasury(5, 400, 3));
  EXPECT_EQ(kevr_dbb::format(kevr_dbb::generate_treasury(5, 400, 3)), a);
  EXPECT_NE(kevr_dbb::format(kevr_dbb::generate_treasury(5, 400, 4)), a);
  const Description d = kevr_dbb::generate_treasury(5, 400, 3);
  ASSERT_EQ(d.issues.size(), 5u);
  for (const TrsIssue& x : d.issues) {
    for (const TrsValue& v : x.values) {
      // A monthly value is bounded by mthbegdt and mthenddt, master[2] and [3], a daily one by
      // dlybegdt and dlyenddt, master[4] and [5]. Both ends are inclusive.
      const bool monthly = kevr_dbb::trs_group_monthly(v.group);
      EXPECT_GE(v.date, monthly ? x.master[2] : x.master[4]);
      EXPECT_LE(v.date, monthly ? x.master[3] : x.master[5]);
    }
    // Strictly less, because a set holds one payment fewer than its capacity: payments=2 leaves
    // room for 1.
    EXPECT_LT(int(x.payments.size()), d.treasury.payment_capacity);
  }
  // One global value for each calendar day and one more for each month end.
  EXPECT_EQ(d.globals.size(), d.calendar.size() + kevr_dbb::month_ends_of(d.calendar).size());
}

// Builds a treasury root in the test's directory and then reads it with the library set up afresh,
// so the reader works from what is in the root and not from the builder's state. Tests call build
// first, then open; trs is shared by the opens and freed once at the end.
class TrsBuildTest : public stktest::StkTest {
 protected:
  std::string root;  // ends in '/'
  KEVR_TRS trs{};

  // Runs after a fatal failure too, so a test that stopped before its open passes a trs that is
  // still all zero. The base fixture's teardown comes last.
  void TearDown() override {
    kevr_trs_free_trs(&trs, 0);
    StkTest::TearDown();
  }

  // The assertions here only leave this method, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well. The same opt must go to the library setup and to the
  // build, since both work from its period counts.
  void build(const Description& d) {
    kevr_dbb::InitOptions opt = kevr_dbb::options_for(d);
    opt.daily_periods = std::max(400, int(d.calendar.size()));  // small series: quick tests
    // The number of days serves as an upper bound for the number of month ends, which cannot be
    // larger. A calendar of 260 days gives max(40, 260) = 260 monthly periods, more than it needs
    // but never too few.
    opt.monthly_periods = std::max(40, int(d.calendar.size()));
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", opt));
    root = dir + "db/";
    std::filesystem::create_directories(root);
    std::string err;
    ASSERT_EQ(kevr_dbb::build(root, d, kevr_dbb::kTrsSetid, opt, &err), 0) << err;
    // A reader of its own: the library configured from the root's reference,
    // as the merged-database engine configures it.
    kevr_reset_for_tests();
    // The directories are given after the reset and before kevr_init, which then finds root as its
    // configuration directory.
    kevr_set_messaging_dir(dir.c_str());
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    kevr_set_config_dir(root.c_str());
    ASSERT_EQ(kevr_init(), 0) << err_msg;
    conf_init.errprintflag = 5;
    // Emptied so that text left by the setup does not show up in the messages of later assertions.
    err_msg[0] = '\0';
  }

  // Valid only for a series of doubles, since the cast does not check the element type. p is a
  // period counted from 1, and nothing checks it against the size of the array.
  static double at(const KEVR_TIMESERIES* ts, int p) { return static_cast<const double*>(ts->arr)[p]; }

  // Every issue of `d` from the set opened read-only, field for field.
  void expect_reads_back(const Description& d) {
    const int k = kevr_trs_open(root.c_str(), kevr_dbb::kTrsSetid, &trs, TRS_ALL_MODULES, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
    const std::vector<int> monthly = kevr_dbb::month_ends_of(d.calendar);
    // The order is the contract: v.group is used as the index, so entries 0 to 5 must stand in the
    // order of the group numbers.
    const KEVR_TRS_ITEM_MOD* mods[6] = {&trs.yield_dly, &trs.quote_dly, &trs.index_dly,
                                        &trs.yield_mth, &trs.quote_mth, &trs.index_mth};
    for (const TrsIssue& x : d.issues) {
      SCOPED_TRACE("TREASNO " + std::to_string(x.treasno));
      // The reader takes a pointer to a mutable key, so it gets a copy and the description stays
      // untouched.
      int key = x.treasno;
      ASSERT_EQ(kevr_trs_read(k, kevr_dbb::kTrsSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
      const KEVR_TRS_MASTER& m = *trs.descrip.master_rec;
      EXPECT_EQ(m.int_0, x.master[0]);
      EXPECT_EQ(m.int_4, x.master[1]);
      EXPECT_EQ(m.mthbegdt, x.master[2]);
      EXPECT_EQ(m.mthenddt, x.master[3]);
      EXPECT_EQ(m.dlybegdt, x.master[4]);
      EXPECT_EQ(m.dlyenddt, x.master[5]);
      EXPECT_EQ(std::string(m.text_24), x.master_text[0]);
      EXPECT_EQ(std::string(m.text_40), x.master_text[1]);
      const KEVR_TRS_ISSUE& i = *trs.descrip.issue_rec;
      for (int n = 0; n < 14; ++n) EXPECT_EQ(i.int_0[n], x.terms[n]);
      EXPECT_EQ(i.dbl_56, x.terms_dbl[0]);
      EXPECT_EQ(i.dbl_64, x.terms_dbl[1]);
      EXPECT_EQ(std::string(i.text_88), x.terms_text[1]);
      // The four-byte field may be filled to its end without a terminating zero; strnlen keeps the
      // string from running into the next field. The index code below is read the same way.
      EXPECT_EQ(std::string(i.text_104, strnlen(i.text_104, 4)), x.terms_text[2]);
      const KEVR_TRS_INDEX& r = *trs.descrip.index_rec;
      EXPECT_EQ(r.int_0[2], x.index[2]);
      EXPECT_EQ(std::string(r.bytes_12, strnlen(r.bytes_12, 4)), x.index_code);
      EXPECT_EQ(std::string(r.text_352), x.index_text[3]);
      // Fatal, so that the loop does not index payment records that were not loaded.
      ASSERT_EQ(trs.descrip.payment->num, int(x.payments.size()));
      for (size_t n = 0; n < x.payments.size(); ++n) {
        EXPECT_EQ(trs.descrip.payment_rec[n].paydt, x.payments[n].paydt);
        EXPECT_EQ(trs.descrip.payment_rec[n].int_4, x.payments[n].int_4);
        EXPECT_EQ(trs.descrip.payment_rec[n].value, x.payments[n].value);
      }
      // Every value at its period; the series' ranges from first to last value.
      std::map<std::pair<int, int>, std::pair<int, int>> range;
      for (const TrsValue& v : x.values) {
        const std::vector<int>& cal = kevr_dbb::trs_group_monthly(v.group) ? monthly : d.calendar;
        // Turns a date into its period: lower_bound gives a position from 0, and periods start at
        // 1, so the first calendar date is period 1. A date missing from the calendar would land
        // on the next date's period, which is why the description must hold calendar dates only.
        const int p = int(std::lower_bound(cal.begin(), cal.end(), v.date) - cal.begin()) + 1;
        const KEVR_TIMESERIES* ts = mods[v.group]->double_ts[v.series - 1];
        EXPECT_EQ(at(ts, p), v.value) << kevr_dbb::kTrsGroupNames[v.group] << " " << v.date;
        auto& r2 = range[{v.group, v.series}];
        // A new map entry starts as {0, 0}, and 0 can mark it as unseen because no period is 0.
        // The first value sets the start and each later one moves the end, so values at periods 3,
        // 5 and 9 give 3 to 9. This relies on ascending dates within a series.
        if (r2.first == 0) r2.first = p;
        r2.second = p;
      }
      for (int g = 0; g < 6; ++g)
        for (int s = 0; s < mods[g]->ndouble; ++s) {
          // A series the issue gives no value for must read back as 0 to 0, which also shows that
          // the previous issue's range was cleared from the shared trs.
          const auto it = range.find({g, s + 1});
          EXPECT_EQ(mods[g]->double_ts[s]->beg, it == range.end() ? 0 : it->second.first);
          EXPECT_EQ(mods[g]->double_ts[s]->end, it == range.end() ? 0 : it->second.second);
        }
    }
    // Closed here so that a test can open the set again with the same trs.
    ASSERT_EQ(kevr_trs_close(k, kevr_dbb::kTrsSetid, &trs), 0) << err_msg;
  }
};

TEST_F(TrsBuildTest, TheSampleReadsBackByEveryKeyWithItsGlobalSeries) {
  const Description d = parsed(sample_text());
  ASSERT_NO_FATAL_FAILURE(build(d));
  ASSERT_NO_FATAL_FAILURE(expect_reads_back(d));

  const int k = kevr_trs_open(root.c_str(), kevr_dbb::kTrsSetid, &trs, TRS_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  // Index 20 holds TREASNO texts, 21 TCUSIP texts.
  KEVR_SCD_KEY_CUS rec{};
  // The key text is the six-digit 204002, while the issue's own key is 2004002; the read has to
  // lead from one to the other.
  std::snprintf(rec.key, sizeof rec.key, "204002");
  ASSERT_EQ(kevr_trs_read_key(k, kevr_dbb::kTrsSetid, &rec, KEVR_TRS_SCD_FIRST, 0, &trs, TRS_ALL_MODULES), 0)
      << err_msg;
  EXPECT_EQ(trs.key, 2004002);
  std::snprintf(rec.key, sizeof rec.key, "912827AB");
  ASSERT_EQ(kevr_trs_read_key(k, kevr_dbb::kTrsSetid, &rec, KEVR_TRS_SCD_SECOND, 0, &trs, TRS_ALL_MODULES), 0)
      << err_msg;
  // The record is both input and output: the key text goes in and the issue's number comes back in
  // primary. The global checks below therefore apply to issue 2004001.
  EXPECT_EQ(rec.primary, 2004001);

  // The global series, limited to the issue read: its daily 19980102 ..
  // 19980212 are periods 1 .. 30, its month ends 19980130 .. 19980227 1 .. 2.
  const KEVR_TRS_GLOBAL& g = *trs.global;
  ASSERT_EQ(g.loaded, 1);
  ASSERT_EQ(g.ndouble, 2);
  EXPECT_EQ(g.double_ts[0]->beg, 1);
  EXPECT_EQ(g.double_ts[0]->end, 30);
  EXPECT_EQ(g.double_ts[1]->beg, 1);
  EXPECT_EQ(g.double_ts[1]->end, 2);
  EXPECT_EQ(at(g.double_ts[0], 30), 5.40);
  EXPECT_EQ(at(g.double_ts[1], 2), 5.42);

  // The item layer's data items of the set bind to the same objects.
  struct Item {
    const char* name;
    const void* object;
  } const items[] = {{"TDYLD", trs.yield_dly.double_ts[0]}, {"TDDURATN", trs.yield_dly.double_ts[1]},
                     {"TMASK", trs.quote_mth.double_ts[1]}, {"TGDRATE", g.double_ts[0]},
                     {"TGMRATE", g.double_ts[1]},           {"TRSMASTER", trs.descrip.master}};
  // Compares addresses, not contents: an item must point at the very object the reads fill. A
  // failed lookup leaves index at -1, and the pointer check is then skipped so the item table is
  // not indexed with it.
  for (const Item& it : items) {
    int index = -1;
    EXPECT_EQ(kevr_trs_data_itm_lookup(it.name, kevr_dbb::kTrsSetid, &trs, &index), 0) << it.name << err_msg;
    if (index >= 0) {
      EXPECT_EQ(trs.ca_ref->kevr_data_itm[index].objptr, it.object) << it.name;
    }
  }
  ASSERT_EQ(kevr_trs_close(k, kevr_dbb::kTrsSetid, &trs), 0) << err_msg;
}

// The description goes straight from the generator to the builder without passing through text, so
// the parser plays no part in this result.
TEST_F(TrsBuildTest, AGeneratedDatabaseReadsBackFieldForField) {
  const Description d = kevr_dbb::generate_treasury(12, 260, 11);
  ASSERT_NO_FATAL_FAILURE(build(d));
  ASSERT_NO_FATAL_FAILURE(expect_reads_back(d));
}

}  // namespace
