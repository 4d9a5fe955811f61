// The test-database builder on index sets: index descriptions read and
// written and refused, the index generator's determinism, and index
// databases that read back field for field after reopening read-only.
#include <map>
#include <set>

#include "../stocksets/stk_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "kevr_root_table.h"
#include "roots/kevr_config.h"
#include "roots/kevr_ref.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_dbb::Description;

using kevr_testing::read_text;

// Reads the whole of each entry directly inside `dir` into memory, keyed by bare file name without
// the path. Two directories holding the same set therefore give maps that can be compared name by
// name.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = read_text(e.path().string());
  return out;
}

// The parse is checked with EXPECT because gtest's ASSERT macros need a function returning void.
// After a failed parse the test goes on with whatever `d` holds, so the first failure reported is
// the one to read.
Description parsed(const std::string& text) {
  Description d;
  std::string err;
  EXPECT_EQ(kevr_dbb::parse(text, &d, &err), 0) << err;
  return d;
}

// The INDNOs, periods and values spelled out in the tests below are those of this sample, so an
// edit to it has to be matched there.
std::string sample_text() { return read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_indexes.txt"); }

// Parses the sample, checks chosen fields, then formats, parses and formats again. The two
// formatted texts are compared with each other, not with the sample file, so the file's own
// spacing and comments need not survive; what format writes must be read back without loss.
TEST(DescribeIndexes, SampleParsesAndFormatsBackToTheSameText) {
  const Description d = parsed(sample_text());
  ASSERT_TRUE(d.has_index_set);
  EXPECT_EQ(d.index_set.setid, 440);
  EXPECT_FALSE(d.index_set.monthly);
  EXPECT_EQ(d.index_set.rebals, 2);
  EXPECT_EQ(d.index_set.series[9], 2);
  ASSERT_EQ(d.indexes.size(), 2u);
  const kevr_dbb::Index& x = d.indexes[0];
  EXPECT_EQ(x.indno, 1000010);
  EXPECT_EQ(x.header.htext1, "ORCHARD BROAD MARKET");
  EXPECT_EQ(x.header.hgrp1[4], 5);
  EXPECT_EQ(x.header.hgrp6[0], 42);
  EXPECT_EQ(x.header.hgrp6[1], 7);
  EXPECT_EQ(x.header.hgrp6[2], 0);
  ASSERT_EQ(x.rebals.size(), 3u);
  EXPECT_EQ(x.rebals[2].array, 2);
  EXPECT_EQ(x.rebals[0].rval[1], 0.333333333);
  ASSERT_EQ(x.values.size(), 5u);
  // Bit m of `given` stands for series module m, in the order of the table in
  // IndBuildTest::series. 0x70 is bits 4, 5 and 6, the three return modules tret, aret and iret.
  EXPECT_EQ(x.values[0].given & 0x70u, 0u);  // no returns on the first day
  // The parsed value was rounded to a float and then widened, so the expected number takes the
  // same path. Comparing with the double 0.0101 would fail, since the float nearest to it is a
  // different number.
  EXPECT_EQ(x.values[1].v[5], double(0.0101f));  // returns are floats
  EXPECT_EQ(x.values[3].series, 2);

  const std::string text = kevr_dbb::format(d);
  const Description again = parsed(text);
  EXPECT_EQ(kevr_dbb::format(again), text);
  // The generator's output goes through the same text form.
  const std::string gen = kevr_dbb::format(kevr_dbb::generate_indexes(3, 40, 5, 420, 2));
  EXPECT_EQ(kevr_dbb::format(parsed(gen)), gen);
}

// Each text must make parse return -1 with a message containing `expect`. Only a fragment is
// matched, so a case pins the part of the wording that matters to it and leaves the rest free.
TEST(DescribeIndexes, RefusesMalformedIndexDescriptionsNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* expect;
  };
  const Case cases[] = {
      {"series counts differ", "indexset 400 series=2 trets=3\n",
       "line 1: the ten series modules of an index set must hold the same number of series: usdcnts=2, trets=3"},
      {"one module named alone", "indexset 420 usdcnts=2\n", "usdcnts=2, totcnts=1"},
      {"series beyond the layout", "indexset 400 series=2\nindex 1\nvalue 19980102 series=3 tind=1\nend\n",
       "line 3: series 3 beyond the 2 of set 400"},
      {"series beyond the default layout", "index 1\nvalue 19980102 series=2 tind=1\nend\n",
       "series 2 beyond the 1 of set 400"},
      {"rebalancing array beyond", "indexset 400 rebals=1\nindex 1\nrebal array=2\nend\n",
       "rebalancing array 2 beyond the 1"},
      {"list array zero", "index 1\nlist array=0 lkey=5\nend\n", "array numbers start at 1"},
      {"not an index set id", "indexset 10 series=1\n", "indexset SETID"},
      {"bad calendar", "indexset 400 calendar=weekly\n", "calendar=daily or calendar=monthly"},
      {"calendar against the set's frequency", "indexset 440 calendar=monthly\n", "set 440 is a daily index set"},
      {"monthly set described daily", "indexset 400 calendar=daily\n", "set 400 is a monthly index set"},
      {"zero series", "indexset 400 series=0\n", "series counts must be 1 to 1000"},
      {"indexset after an index", "index 1\nend\nindexset 400\n", "before the first index"},
      {"indexset twice", "indexset 400\nindexset 420\n", "given twice"},
      {"index without end", "index 1\nheader hfld1=1\n", "index without end"},
      {"security inside an index", "index 1\nsecurity 2\n", "line 2: index without end"},
      {"index inside a security", "security 1\nindex 2\n", "line 2: security without end"},
      {"INDNO twice", "index 1\nend\nindex 1\nend\n", "INDNO given twice"},
      {"dates of a series descend", "indexset 400 series=2\nindex 1\nvalue 19980105 series=1 tind=1\n"
                                    "value 19980102 series=2 tind=1\nvalue 19980102 series=1 tind=1\nend\n",
       "line 5: dates of a series must ascend"},
      {"fractional count", "index 1\nvalue 19980102 usdcnt=1.5\nend\n", "bad value of usdcnt"},
      {"count beyond an int", "index 1\nvalue 19980102 totcnt=3e9\nend\n", "bad value of totcnt"},
      {"count not a number", "index 1\nvalue 19980102 totcnt=nan\nend\n", "bad value of totcnt"},
      {"too many group words", "index 1\nheader hgrp1=1,2,3,4,5,6\nend\n", "bad value of hgrp1"},
      {"text wider than its field", "index 1\nheader htext1=" + std::string(80, 'X') + "\nend\n",
       "bad value of htext1"},
      {"stock field in an index header", "index 1\nheader permco=5\nend\n", "unknown field permco"},
      {"value off the calendar", "weekdays 19980102 3\nindex 1\nvalue 19980105 tind=1\nvalue 19980110 tind=2\nend\n",
       "line 4: value 19980110 is not a date of the calendar"},
      {"level beyond a float", "index 1\nvalue 19980102 tind=1e300\nend\n", "line 2: bad value of tind=1e300"},
      {"rebalancing range reversed", "index 1\nrebal rbegdt=19980105 renddt=19980102\nend\n",
       "line 2: rbegdt=19980105 is after renddt=19980102"},
      {"list range reversed", "index 1\nlist lbegdt=19980105 lenddt=19980102\nend\n", "line 2: lbegdt=19980105"},
  };
  for (const Case& c : cases) {
    Description d;
    std::string err;
    EXPECT_EQ(kevr_dbb::parse(c.text, &d, &err), -1) << c.what;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
  }
}

// The third argument is the seed: 3 twice gives the same text, 4 another. The last argument is
// left out here, which gives two series. Besides repeatability, the test recomputes each level
// from the one before it and its return.
TEST(GenerateIndexes, SameArgumentsSameDescriptionAndLevelsCompoundReturns) {
  const std::string a = kevr_dbb::format(kevr_dbb::generate_indexes(6, 300, 3, 440));
  EXPECT_EQ(kevr_dbb::format(kevr_dbb::generate_indexes(6, 300, 3, 440)), a);
  EXPECT_NE(kevr_dbb::format(kevr_dbb::generate_indexes(6, 300, 4, 440)), a);

  const Description d = kevr_dbb::generate_indexes(6, 300, 3, 440);
  ASSERT_EQ(d.indexes.size(), 6u);
  EXPECT_EQ(d.index_set.series[0], 2);
  int gaps = 0;
  for (const kevr_dbb::Index& x : d.indexes) {
    EXPECT_GE(x.rebals.size(), 4u);  // quarterly over 300 days
    EXPECT_FALSE(x.lists.empty());
    for (const kevr_dbb::Rebal& r : x.rebals) EXPECT_LE(r.rbegdt, r.renddt);
    for (const kevr_dbb::ListEntry& e : x.lists) EXPECT_LE(e.lbegdt, e.lenddt);
    // Declared inside the loop over indexes, so no index starts from the last level of the one
    // before.
    std::map<int, float> level;  // by series
    for (const kevr_dbb::IndValue& v : x.values) {
      const float tind = float(v.v[7]);
      // Bit 0x10 is tret, and v[7] and v[4] are the level tind and the return tret. A level of 100
      // followed by a return of 0.25 must give 125. The equality is exact, so the product is
      // formed in float arithmetic; the same formula in double could differ in the last digit.
      if (level.count(v.series) && (v.given & 0x10u)) {
        EXPECT_EQ(tind, level[v.series] * (1.0f + float(v.v[4])));
      }
      // Adds 1 for a value without a return, but only once the series has an earlier level. The
      // first value of a series never has a base to compute from and is no gap.
      gaps += level.count(v.series) && !(v.given & 0x10u);
      // The level moves on even where the return is missing, so the next return is measured from
      // the newest level, not from the last one that had a return.
      level[v.series] = tind;
      EXPECT_LE(v.v[0], v.v[1]);  // usd members within all members
    }
  }
  EXPECT_GT(gaps, 0);  // missing returns appear now and then

  // The monthly sets 400 and 420 run on month ends, the daily 440 and 460
  // on weekdays: periods 1, 2 and 5 of each.
  const int month_ends[3] = {19800131, 19800229, 19800530};  // a leap-year Friday; the 31st a Saturday
  // 2 January 1980 is a Wednesday: periods 1 to 3 are the 2nd to the 4th, the weekend is skipped,
  // period 4 is Monday the 7th and period 5 Tuesday the 8th.
  const int weekdays[3] = {19800102, 19800103, 19800108};
  for (int setid : {400, 420, 440, 460}) {
    SCOPED_TRACE(setid);
    const bool monthly = setid < 440;
    const Description m = kevr_dbb::generate_indexes(1, 14, 3, setid, 1);
    EXPECT_EQ(m.index_set.monthly, monthly);
    ASSERT_EQ(m.calendar.size(), 14u);
    const int* want = monthly ? month_ends : weekdays;
    EXPECT_EQ(m.calendar[0], want[0]);
    EXPECT_EQ(m.calendar[1], want[1]);
    EXPECT_EQ(m.calendar[4], want[2]);
  }
  // A description without an indexset line is of the monthly set 400.
  EXPECT_TRUE(parsed("index 1\nend\n").index_set.monthly);
}

// Fixture for building index sets and reading them back. A test calls init_for first, since the
// library must be initialised from a directory laid out for the description, then builds into
// `root`, then reads through `ind`. Tests that build several sets point `root` at a directory of
// each set before calling expect_reads_back.
class IndBuildTest : public stktest::StkTest {
 protected:
  std::string root;  // ends in '/'
  KEVR_IND_STRUCT ind{};

  // Releases `ind` while the base fixture is still standing, and only then lets StkTest clean up.
  // It also runs for tests that open nothing, where `ind` is still all zero.
  void TearDown() override {
    kevr_ind_free_ind(&ind, 0);
    StkTest::TearDown();
  }

  // Writes the library directory the description needs and initialises from it.
  void init_for(const Description& d, kevr_dbb::InitOptions opt) {
    // The periods must cover the description's own calendar, and both figures grow with it
    // whatever its frequency. A description of 260 days gives 400 daily and 260 monthly periods,
    // so a set of 36 months fits the same library directory.
    opt.daily_periods = std::max(400, int(d.calendar.size()));  // small series: quick tests
    opt.monthly_periods = std::max(40, int(d.calendar.size()));
    // A fatal failure inside the called function ends only that function; the wrapper makes
    // init_for stop as well, before it goes on with a library that did not initialise.
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", opt));
    // Clears what initialisation may have left, so that a message printed by a later assertion
    // comes from the call it checks.
    err_msg[0] = '\0';
    root = dir + "db/";
    std::filesystem::create_directories(root);
  }
  void init_for(const Description& d) { init_for(d, kevr_dbb::options_for(d)); }

  // Gives the series of module `m`, numbered as the bits of IndValue::given, the slots of
  // IndValue::v and kIndSeriesNames; `k` counts from 0, while series numbers in descriptions count
  // from 1. The table's order must stay in step with those three and with the type ranges in
  // element().
  static KEVR_TIMESERIES* series(const KEVR_IND_STRUCT& s, int m, int k) {
    KEVR_TIMESERIES** const tabs[] = {s.usdcnt_ts, s.totcnt_ts, s.usdval_ts, s.totval_ts, s.tret_ts,
                                      s.aret_ts,   s.iret_ts,   s.tind_ts,   s.aind_ts,   s.iind_ts};
    return tabs[m][k];
  }
  // Picks the element type by module: the two counts are 32-bit integers, the two values doubles,
  // the six returns and levels floats. Each of these widens to double without loss, so callers can
  // compare exactly. `p` is the period itself, as slot 0 is not a period.
  static double element(const KEVR_TIMESERIES* ts, int m, int p) {
    if (m < 2) return static_cast<const int32_t*>(ts->arr)[p];
    if (m < 4) return static_cast<const double*>(ts->arr)[p];
    return static_cast<const float*>(ts->arr)[p];
  }

  // Reads every index of `d` from the reopened set and compares it field by field.
  void expect_reads_back(const Description& d) {
    const int setid = d.index_set.setid;
    const int k = kevr_ind_open(root.c_str(), setid, &ind, IND_ALL_MODULES, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
    EXPECT_EQ(config[k]->mode, KEVR_ROOT_R);
    // Comparing the first module's count is enough, because a set whose ten series counts differ
    // does not open.
    ASSERT_EQ(ind.ts_num, d.index_set.series[0]);
    ASSERT_EQ(ind.rebal_num, d.index_set.rebals);
    ASSERT_EQ(ind.list_num, d.index_set.lists);
    for (const kevr_dbb::Index& x : d.indexes) {
      SCOPED_TRACE("INDNO " + std::to_string(x.indno));
      int key = x.indno;
      ASSERT_EQ(kevr_ind_read(k, setid, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
      const KEVR_IND_HEADER& h = *ind.indhdr_rec;
      EXPECT_EQ(h.indno, x.indno);
      EXPECT_EQ(h.hfld1, x.header.hfld1);
      EXPECT_EQ(h.hfld2, x.header.hfld2);
      EXPECT_EQ(h.hfld3, x.header.hfld3);
      EXPECT_EQ(std::string(h.htext1), x.header.htext1);
      EXPECT_EQ(std::string(h.htext2), x.header.htext2);
      EXPECT_EQ(std::memcmp(h.hgrp1, x.header.hgrp1, sizeof h.hgrp1), 0);
      EXPECT_EQ(std::memcmp(h.hgrp3, x.header.hgrp3, sizeof h.hgrp3), 0);
      EXPECT_EQ(std::memcmp(h.hgrp6, x.header.hgrp6, sizeof h.hgrp6), 0);  // hgrp6[0] of each index its own
      for (int a = 0; a < ind.rebal_num; ++a) {
        // Collects the records meant for array a + 1 in the order of the description. Rows are
        // then matched by position, so the build must keep that order within each array.
        std::vector<const kevr_dbb::Rebal*> want;
        for (const auto& r : x.rebals)
          if (r.array == a + 1) want.push_back(&r);
        ASSERT_EQ(ind.rebal_arr[a]->num, int(want.size())) << "rebalancing array " << a + 1;
        for (size_t i = 0; i < want.size(); ++i) {
          const KEVR_IND_REBAL& r = ind.rebal[a][i];
          EXPECT_EQ(r.rbegdt, want[i]->rbegdt);
          EXPECT_EQ(r.renddt, want[i]->renddt);
          // The record's field numbers start at 3, after the two dates, while the description's
          // array starts at 0: rfld3 is rfld[0] and rfld8 is rfld[5].
          EXPECT_EQ(r.rfld3, want[i]->rfld[0]);
          EXPECT_EQ(r.rfld8, want[i]->rfld[5]);
          EXPECT_EQ(r.rval1, want[i]->rval[0]);
          EXPECT_EQ(r.rval2, want[i]->rval[1]);
          EXPECT_EQ(r.rval3, want[i]->rval[2]);
        }
      }
      // All list records of the index are expected in the first array, without a look at their
      // array number, so this helper suits descriptions that put none in a second one.
      ASSERT_EQ(ind.list_arr[0]->num, int(x.lists.size()));
      for (size_t i = 0; i < x.lists.size(); ++i) {
        const KEVR_IND_LIST& l = ind.list[0][i];
        EXPECT_EQ(l.lkey, x.lists[i].lkey);
        EXPECT_EQ(l.lbegdt, x.lists[i].lbegdt);
        EXPECT_EQ(l.lenddt, x.lists[i].lenddt);
        EXPECT_EQ(l.lflag, x.lists[i].lflag);
        EXPECT_EQ(l.lvalue, x.lists[i].lvalue);
      }
      // Expected series: each module and series number from its first to
      // its last given value, -99 between.
      for (int m = 0; m < kevr_dbb::kIndSeriesModules; ++m)
        for (int s = 1; s <= ind.ts_num; ++s) {
          // Maps each period to its given value. lower_bound yields an offset from 0 and periods
          // start at 1: in a calendar running 2, 5, 6, 7 January, the 7th has offset 3 and is
          // period 4. The date must be in the calendar, otherwise the next later date would be
          // taken for it.
          std::map<int, double> want;
          for (const auto& v : x.values)
            if (v.series == s && (v.given & (1u << m)))
              want[int(std::lower_bound(d.calendar.begin(), d.calendar.end(), v.date) - d.calendar.begin()) + 1] =
                  v.v[m];
          const KEVR_TIMESERIES* ts = series(ind, m, s - 1);
          SCOPED_TRACE(std::string(kevr_dbb::kIndSeriesNames[m]) + " series " + std::to_string(s));
          // A series without any value is stored with beg and end both 0. The `continue` is
          // needed, since the checks below take the first and last entry of `want`, which an empty
          // map does not have.
          if (want.empty()) {
            EXPECT_EQ(ts->beg, 0);
            EXPECT_EQ(ts->end, 0);
            continue;
          }
          ASSERT_EQ(ts->beg, want.begin()->first);
          ASSERT_EQ(ts->end, want.rbegin()->first);
          for (int p = ts->beg; p <= ts->end; ++p) {
            auto it = want.find(p);
            // Exact equality also holds for the float modules, because the description's values
            // were already rounded to float. A period inside the range without a value must hold
            // -99, in the integer modules too.
            ASSERT_EQ(element(ts, m, p), it == want.end() ? -99.0 : it->second) << "period " << p;
          }
          ASSERT_NE(ts->cal, nullptr);
          // The stored calendar counts from 1 and the description's from 0, hence the shift by
          // one.
          EXPECT_EQ(ts->cal->caldt[ts->beg], d.calendar[size_t(ts->beg - 1)]);
        }
    }
    EXPECT_EQ(kevr_ind_close(k, setid, &ind), 0) << err_msg;
  }
};

TEST_F(IndBuildTest, SampleDescriptionReadsBackFieldForFieldReadOnly) {
  const Description d = parsed(sample_text());
  init_for(d);
  std::string err;
  ASSERT_EQ(kevr_dbb::build(root, d, 440, &err), 0) << err;
  // Module files are named after the set's own modules, whose ids are those
  // the item layer expects of index set 440.
  EXPECT_TRUE(std::filesystem::exists(root + "ind440_header_mod_4400.bin"));
  EXPECT_TRUE(std::filesystem::exists(root + "ind440_lists_mod_4415.bin"));
  EXPECT_TRUE(std::filesystem::exists(root + "ind440_iinds_mod_4490.bin"));
  expect_reads_back(d);
  // Gaps and empty series, spelled out for the first index.
  const int k = kevr_ind_open(root.c_str(), 440, &ind, IND_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 1000010;
  ASSERT_EQ(kevr_ind_read(k, 440, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(ind.tind_ts[0]->beg, 1);
  EXPECT_EQ(ind.tind_ts[0]->end, 4);  // 2, 5 and 7 January: periods 1, 2, 4
  // The first subscript is the series from 0, the second the period: this is series 1 on 6
  // January, the day between the 5th and the 7th that has no value.
  EXPECT_EQ(ind.tind[0][3], -99.0f);
  EXPECT_EQ(ind.tret_ts[0]->beg, 2);  // no return on the first day
  EXPECT_EQ(ind.usdcnt[1][2], 2);
  EXPECT_EQ(ind.usdcnt[1][3], 2);
  EXPECT_EQ(ind.usdval[0][4], 75000000.0);
  // The second index is read into the same `ind`. It has no second series and no rebalancing
  // records where the first had both, so the checks that follow show that a read resets what the
  // previous index left behind.
  key = 1000020;
  ASSERT_EQ(kevr_ind_read(k, 440, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(ind.indhdr_rec->hgrp6[0], 0);  // not the previous index's 42
  EXPECT_EQ(ind.usdcnt_ts[1]->beg, 0);
  EXPECT_EQ(ind.rebal_arr[0]->num, 0);
  // Counting weekdays from 2 January, the 12th is period 7 and the 15th period 10; periods 8 and 9
  // between them are filled with -99.
  EXPECT_EQ(ind.tind_ts[0]->beg, 7);  // 12 and 15 January
  EXPECT_EQ(ind.tind_ts[0]->end, 10);
  EXPECT_EQ(ind.tind[0][8], -99.0f);
  EXPECT_EQ(ind.tind[0][10], 105.0f);
  EXPECT_EQ(ind.tret_ts[0]->beg, 10);
  EXPECT_EQ(ind.tret[0][10], 0.05f);
  EXPECT_EQ(kevr_ind_close(k, 440, &ind), 0) << err_msg;
}

TEST_F(IndBuildTest, GeneratedIndexSetsAreReproducibleAndReadBack) {
  // Makes the description anew on each call, so the second build below tests the generator's
  // repeatability together with the builder's.
  auto gen = [](int setid) { return kevr_dbb::generate_indexes(8, setid == 440 ? 260 : 36, 21, setid, 2); };
  // One library directory for a daily and a monthly set of two series each.
  kevr_dbb::InitOptions opt = kevr_dbb::options_for(gen(440));
  // Slot 1 of `index_sets` is the layout of set 420. options_for took the layout of 440 alone from
  // its description, and the other sets default to one series, which would not hold the two
  // generated here.
  opt.index_sets[1] = gen(420).index_set;
  init_for(gen(440), opt);
  for (int setid : {440, 420}) {
    SCOPED_TRACE(setid);
    const Description d = gen(setid);
    root = dir + "db" + std::to_string(setid) + "/";
    const std::string other = dir + "again" + std::to_string(setid) + "/";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(other);
    std::string err;
    ASSERT_EQ(kevr_dbb::build(root, d, setid, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::build(other, gen(setid), setid, &err), 0) << err;
    // Same input, same bytes (the configuration file carries the creation
    // time, the lock file a line per writer's open).
    auto a = files_of(root), b = files_of(other);
    for (const char* name : {"kevr_config.bin", "kevr_log.dat"}) {
      a.erase(name);
      b.erase(name);
    }
    // Thirteen is the number of modules in an index set, so at least one file for each must remain
    // after the two exclusions.
    EXPECT_GE(a.size(), 13u);
    EXPECT_EQ(a.size(), b.size());
    // With equal sizes, finding every name of `a` in `b` shows that both hold the same files.
    // count comes first because b[name] would otherwise insert an empty entry for a missing name.
    for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b[name] == bytes) << name;
    expect_reads_back(d);

    // In key order through the positional reads as well.
    const int k = kevr_ind_open(root.c_str(), setid, &ind, IND_HEAD, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
    int key = 0, n = 0;
    // The walk ends at the first nonzero return, be it the end of the set or an error, so the
    // count afterwards is what shows that all eight were reached. The generated indexes are
    // expected in ascending INDNO order.
    for (int flag = KEVR_KEY_FIRST; kevr_ind_read(k, setid, &key, flag, &ind, IND_HEAD) == 0; flag = KEVR_KEY_NEXT)
      EXPECT_EQ(key, d.indexes[size_t(n++)].indno);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(kevr_ind_close(k, setid, &ind), 0) << err_msg;
    // The same `ind` serves the next set, which has another calendar, so it is released before
    // being opened again.
    kevr_ind_free_ind(&ind, 0);
  }
}

TEST_F(IndBuildTest, UnequalSeriesCountsAreRefusedWhenTheSetOpens) {
  // A layout the parser refuses, made by hand: the library refuses it too, at
  // the count of the first module that differs, and the builder says so.
  Description d = parsed("weekdays 19980102 5\nindexset 440 series=2\nindex 7\nvalue 19980102 tind=1\nend\n");
  // The other nine modules keep the two series given in the text. The change is made before
  // init_for so that the library directory carries the unequal layout too.
  d.index_set.series[4] = 3;  // trets
  init_for(d);
  std::string err;
  EXPECT_EQ(kevr_dbb::build(root, d, 440, &err), -1);
  EXPECT_TRUE(reported_at(3828)) << err_msg;
  EXPECT_NE(err.find("set 440 does not open for writing"), std::string::npos) << err;
  // A failed build must give back the root it opened: every slot of `config` is empty again.
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr) << i;  // nothing left open
}

// The three builds depend on their order. The wrong set id is reported first although the date is
// bad as well; the second build gets as far as the bad date; the third meets the set which the
// second left in the directory.
TEST_F(IndBuildTest, RefusesAnotherSetADateOffTheCalendarAndAnExistingSet) {
  Description d = parsed("weekdays 19980102 3\nindexset 440\nindex 5\nvalue 19980105 tind=1\nend\n");
  // The parser refuses a date off the calendar; the build does too, for
  // descriptions made in code.
  d.indexes[0].values[0].date = 19980103;
  init_for(d);
  std::string err;
  EXPECT_EQ(kevr_dbb::build(root, d, 460, &err), -1);
  EXPECT_NE(err.find("the description's index set is 440, not 460"), std::string::npos) << err;
  EXPECT_EQ(kevr_dbb::build(root, d, 440, &err), -1);
  EXPECT_NE(err.find("INDNO 5: 19980103 is not a date of the calendar"), std::string::npos) << err;
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr) << i;
  EXPECT_EQ(kevr_dbb::build(root, d, 440, &err), -1);
  EXPECT_NE(err.find("exists already"), std::string::npos) << err;
}

TEST_F(IndBuildTest, ArraysTakeRecordsUpToTheirCapacityLessTheTemplateRow) {
  // Arrays of three rows keep their last row for the missing-value template.
  kevr_dbb::InitOptions opt = kevr_dbb::options_for(parsed("weekdays 19980102 3\n"));
  // Slot 2 is set 440. With a capacity of 3, two records fit and the third is refused, as the last
  // row is taken by the template.
  opt.index_sets[2].rebal_capacity = 3;  // 440
  init_for(parsed("weekdays 19980102 3\n"), opt);
  for (int records : {2, 3}) {
    SCOPED_TRACE(records);
    std::string text = "weekdays 19980102 3\nindexset 440\nindex 9\n";
    for (int i = 0; i < records; ++i) text += "rebal rbegdt=19980102 renddt=1998010" + std::to_string(5 + i) + "\n";
    const Description d = parsed(text + "end\n");
    // Each round has its own directory, since a build refuses a set that exists already.
    const std::string db = dir + "db" + std::to_string(records) + "/";
    std::filesystem::create_directories(db);
    std::string err;
    if (records == 2) {
      ASSERT_EQ(kevr_dbb::build(db, d, 440, &err), 0) << err;
      root = db;
      expect_reads_back(d);
    } else {
      EXPECT_EQ(kevr_dbb::build(db, d, 440, &err), -1);
      EXPECT_NE(err.find("INDNO 9: more rebalancing or list records than the arrays hold"), std::string::npos)
          << err;
    }
  }
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr) << i;
}

TEST_F(IndBuildTest, InitFileDescribesEveryIndexSetTypeWithUniqueModuleIds) {
  const Description d = parsed("weekdays 19980102 3\nindexset 440 series=3 lists=2\n");
  init_for(d);
  ASSERT_EQ(conf_init.numsettypes, 6);
  std::set<int> ids;
  for (int t = 0; t < conf_init.numsettypes; ++t) {
    const KEVR_SETTYPE& st = conf_init.settypes[t];
    int bits = 0;
    for (int m = 0; m < st.nummods; ++m) {
      // `ids` lives across all set types, so an id shared by two sets is caught as well as one
      // repeated within a set; insert reports false for either.
      EXPECT_TRUE(ids.insert(st.mods[m].modid).second) << "module id " << st.mods[m].modid << " twice";
      EXPECT_NE(st.mods[m].modtypeidx, KEVR_UNLINKED) << st.name << " member " << m;
      bits |= st.mods[m].modbit;
    }
    // Set types below 400 are not index sets: their module ids and links are checked above, but
    // the layout checks below do not apply to them.
    if (st.settype < 400) continue;
    EXPECT_EQ(st.nummods, 13);
    EXPECT_EQ(bits, IND_ALL_MODULES);
    // Series per module: the description's layout for 440, one elsewhere.
    const KEVR_MODTYPE& trets = conf_init.modtypes[st.mods[7].modtypeidx];
    EXPECT_EQ(trets.numobjs, st.settype == 440 ? 3 : 1) << st.name;
    EXPECT_EQ(trets.objs[0].calid, st.settype == 400 || st.settype == 420 ? 101 : 100) << st.name;
    const KEVR_MODTYPE& lists = conf_init.modtypes[st.mods[2].modtypeidx];
    EXPECT_EQ(lists.numobjs, st.settype == 440 ? 2 : 1) << st.name;
  }
  for (int i = 0; i < conf_init.nummodtypes; ++i)
    for (int o = 0; o < conf_init.modtypes[i].numobjs; ++o)
      EXPECT_NE(conf_init.modtypes[i].objs[o].objtypeidx, KEVR_UNLINKED) << conf_init.modtypes[i].name;
}

// Each index set on the calendar its set id dates by, the same in the init
// file, in the root's reference file and in the calendar saved with the set:
// 400 and 420 on the monthly calendar 101, 440 and 460 on the daily 100.
TEST_F(IndBuildTest, EachIndexSetIsBuiltOnTheCalendarItsSetIdDatesBy) {
  // One series per module matches the default layout of the sets not described, so initialising
  // for 440 alone serves all four sets.
  auto gen = [](int setid) { return kevr_dbb::generate_indexes(2, 6, 9, setid, 1); };
  init_for(gen(440));
  // The calendar id of the first series module of set `setid` in a linked
  // configuration (0 when the set type is missing).
  auto calid_of = [](const KEVR_INIT_CONFIG& c, int setid) {
    for (int t = 0; t < c.numsettypes; ++t) {
      const KEVR_SETTYPE& st = c.settypes[t];
      if (st.settype != setid) continue;
      for (int m = 0; m < st.nummods; ++m) {
        const int idx = st.mods[m].modtypeidx;
        // The index is checked against the table before use, because a member that was not linked
        // has no valid one. The 0 returned then equals neither calendar id and fails the
        // comparison.
        if (st.mods[m].modbit == IND_TRETURNS && idx >= 0 && idx < c.nummodtypes && c.modtypes[idx].numobjs > 0)
          return c.modtypes[idx].objs[0].calid;
      }
    }
    return 0;
  };
  for (int setid : {400, 420, 440, 460}) {
    SCOPED_TRACE(setid);
    const int want = setid < 440 ? KEVR_CALID_MONTHLY : KEVR_CALID_DAILY;
    const Description d = gen(setid);
    ASSERT_EQ(d.calendar[0], setid < 440 ? 19800131 : 19800102);
    EXPECT_EQ(calid_of(conf_init, setid), want) << "in the init file";

    root = dir + "db" + std::to_string(setid) + "/";
    std::filesystem::create_directories(root);
    std::string err;
    ASSERT_EQ(kevr_dbb::build(root, d, setid, &err), 0) << err;

    KEVR_CA_REF ref{};
    KEVR_INIT_CONFIG from_ref{};
    ASSERT_EQ(kevr_caref_load((root + KEVR_REF_FILENAME).c_str(), &ref), 0) << err_msg;
    ASSERT_EQ(kevr_init_config_from_ref(&from_ref, &ref), 0) << err_msg;
    // calid_of follows modtypeidx, which linking fills in, so this has to come before the lookup.
    kevr_link_config(&from_ref);
    EXPECT_EQ(calid_of(from_ref, setid), want) << "in the reference file";
    kevr_freeconfig(&from_ref);
    kevr_freeref(&ref);
    // Reading the reference aside pointed the table globals at it.
    settp_in = conf_init.settypes;
    modtp_in = conf_init.modtypes;
    objtp_in = conf_init.objtypes;
    caltp_in = conf_init.caltypes;
    scdtp_in = conf_init.scdtypes;
    setid_in = conf_init.setids;
    modid_in = conf_init.modids;
    calid_in = conf_init.calids;
    scdid_in = conf_init.scdids;

    const int k = kevr_ind_open(root.c_str(), setid, &ind, IND_ALL_MODULES, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
    int key = d.indexes[0].indno;
    ASSERT_EQ(kevr_ind_read(k, setid, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
    const KEVR_CAL* cal = ind.tind_ts[0]->cal;
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->calid, want) << "the saved calendar";
    // Fatal on purpose: the comparison below reads as many dates from the stored calendar as the
    // description has, which is within bounds only if the counts agree.
    ASSERT_EQ(cal->ndays, int(d.calendar.size()));
    EXPECT_TRUE(std::equal(d.calendar.begin(), d.calendar.end(), cal->caldt + 1));
    EXPECT_EQ(kevr_ind_close(k, setid, &ind), 0) << err_msg;
    kevr_ind_free_ind(&ind, 0);
  }
}

}  // namespace
