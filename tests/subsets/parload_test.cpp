// Subset parameter files: defaults, keywords, the when-issued split, the
// ordered checks, SIC texts and the SIC group file, malformed files, reloads,
// the index parameter file, and which parameters count as set.
#include <cstdio>
#include <filesystem>

#include "subsets/kevr_subset_files.h"
#include "subsets_fixture.h"

namespace subtest {
namespace {

using kevr_testing::write_text;

// Copies each range as a (low, high) pair in list order, so an expected list can be written as a
// literal. A null list gives an empty vector.
std::vector<std::pair<int, int>> nodes(const KEVR_RNGLIST* list) {
  std::vector<std::pair<int, int>> out;
  for (; list != nullptr; list = list->next) out.emplace_back(list->low, list->high);
  return out;
}

// One record, p, serves all loads of a test, so each load also shows what the loader does with
// values and lists left by the one before. The library directory is a global that sic_file
// overwrites, hence the save in SetUp and the restore in TearDown.
class ParloadTest : public SubsetTest {
 protected:
  // Zeroed so that the first load finds null list pointers; the loader releases the lists it finds
  // in the record.
  KEVR_STK_SUBSET_PARAMS p{};
  char saved_initdir[KEVR_DIR_SIZE] = {};

  void SetUp() override {
    SubsetTest::SetUp();
    make_dir("kevr_parload_");
    std::memcpy(saved_initdir, ovu_initdir, sizeof saved_initdir);
  }
  void TearDown() override {
    kevr_stk_subset_parload(&p, nullptr);  // releases the lists
    std::memcpy(ovu_initdir, saved_initdir, sizeof saved_initdir);
    SubsetTest::TearDown();
  }
  // Loads a parameter file holding `text`.
  int load(const std::string& text) {
    // Without this, a report left by an earlier load could satisfy the next reported() check.
    clear_reports();
    // Each call rewrites the same params.txt, while p keeps what the last load left in it.
    return kevr_stk_subset_parload(&p, write_text(path("params.txt"), text).c_str());
  }
  // The library directory is the test's, with this SIC group file.
  void sic_file(const std::string& text) {
    write_text(path("kevr_sic_lists.dat"), text);
    // Changes the global directory for the rest of the test; later calls only replace the group
    // file in it.
    std::snprintf(ovu_initdir, sizeof ovu_initdir, "%s", dir.c_str());
  }
};

TEST_F(ParloadTest, DefaultsWithoutAFile) {
  // Several expected defaults (1, -1, 1.0) differ from zero, so only the loader can have put them
  // there.
  std::memset(&p, 0, sizeof p);
  // The cast gives both entries the type const char*; a bare nullptr beside "" would leave the
  // list without a single element type.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    // A stale value, to show that a load without a file resets the record instead of leaving it
    // alone.
    p.bdate = 5;
    ASSERT_EQ(kevr_stk_subset_parload(&p, name), 0);
    EXPECT_EQ(p.bdate, 0);
    EXPECT_EQ(p.shareflag, 1);
    EXPECT_EQ(p.factype, -1);
    EXPECT_EQ(p.sum.sum_vol_factor, 1.0);
    EXPECT_EQ(p.indlog_begport, -1);
    EXPECT_EQ(p.indlog_endport, -1);
    EXPECT_EQ(p.siclist, nullptr);
    // Mode 1 asks whether a parameter that filters is set, mode 2 whether a parameter differs from
    // its default.
    EXPECT_EQ(kevr_stk_subset_par_set(&p, 1), 0);
    EXPECT_EQ(kevr_stk_subset_par_set(&p, 2), 0);
  }
  // Here a file exists but has no words, which must end in the same defaults as having no file
  // name.
  ASSERT_EQ(load(""), 0);
  EXPECT_EQ(kevr_stk_subset_par_set(&p, 2), 0);
}

TEST_F(ParloadTest, KeywordsFillTheirFields) {
  // Words are read in keyword and value pairs; spaces and line ends separate them alike, so edate
  // may have its value on the next line.
  ASSERT_EQ(load("bdate 19950101 edate\n19991231  want_exch 5 nmscode 3 nameflag 2 shareflag 0\n"
                 "ex_subflag 1 sc_subflag 2 nms_subflag 1 sic_subflag 4 port_subflag 1 porttype 7\n"
                 "group_subflag 2 grouptype 9 fst_ret_missval 1 pct 10 adjdt 20001231 factype 3\n"
                 "sum_code 8 sum_prc 5 sum_sp 3 sum_vol 1 sum_ret 2 sum_spread 6 sum_vol_factor 2\n"
                 "indlog_begdt 1 indlog_enddt 2 indlog_begport 3 indlog_endport 4 univcode 1 bdate 19960101\n"),
            0)
      << err_msg;
  EXPECT_EQ(p.bdate, 19960101);  // the last of a repeated keyword wins
  EXPECT_EQ(p.edate, 19991231);
  // Matched with want by position: a field added here needs its value at the same place there.
  // Comparing whole vectors prints both sides on a failure.
  const int ints[] = {p.want_exch, p.nmscode, p.nameflag, p.shareflag, p.ex_subflag, p.sc_subflag, p.nms_subflag,
                      p.sic_subflag, p.port_subflag, p.porttype, p.group_subflag, p.grouptype, p.fst_ret_missval,
                      p.pct, p.adjdt, p.factype, p.sum.sum_code, p.sum.sum_prc, p.sum.sum_sp, p.sum.sum_vol,
                      p.sum.sum_ret, p.sum.sum_spread, p.indlog_begdt, p.indlog_enddt, p.indlog_begport,
                      p.indlog_endport, p.univcode};
  const int want[] = {5, 3, 2, 0, 1, 2, 1, 4, 1, 7, 2, 9, 1, 10, 20001231, 3, 8, 5, 3, 1, 2, 6, 1, 2, 3, 4, 1};
  EXPECT_EQ(std::vector<int>(std::begin(ints), std::end(ints)), std::vector<int>(std::begin(want), std::end(want)));
  EXPECT_EQ(p.sum.sum_vol_factor, 2.0);
  // Integers as atoi reads them.
  ASSERT_EQ(load("bdate 1995abc edate -12 adjdt +7 pct x"), 0);
  // Reading stops at the first character that is not a digit, so 1995abc gives 1995, and x, with
  // no digits, gives 0. Neither makes the load fail.
  EXPECT_EQ(p.bdate, 1995);
  EXPECT_EQ(p.edate, -12);
  EXPECT_EQ(p.adjdt, 7);
  EXPECT_EQ(p.pct, 0);
}

TEST_F(ParloadTest, WhenIssuedCodeSplitsIntoThreeDigits) {
  // The hundreds digit is kept as it is, a nonzero tens digit gets 2 added and a nonzero units
  // digit 3. So 213 gives 2, 1+2=3 and 3+3=6. The refused rows have a tens digit of 2, a hundreds
  // digit of 3, a units digit of 4, and a negative code: -5 leaves -5+3=-2.
  struct Case {
    int w, rc, w1, w2, w3;
  } cases[] = {{213, 0, 2, 3, 6}, {110, 0, 1, 3, 0}, {3, 0, 0, 0, 6}, {0, 0, 0, 0, 0},
               {123, -1, 1, 4, 6}, {300, -1, 3, 0, 0}, {14, -1, 0, 3, 7}, {-5, -1, 0, 0, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    EXPECT_EQ(load("wicode " + std::to_string(c.w)), c.rc);
    // Checked for refused codes too: the split is stored before the range check, so a failed load
    // still leaves the three fields filled.
    EXPECT_EQ(p.wicode1, c.w1);
    EXPECT_EQ(p.wicode2, c.w2);
    EXPECT_EQ(p.wicode3, c.w3);
    if (c.rc != 0) {
      EXPECT_TRUE(reported(3358, 1715)) << err_msg;
    }
  }
}

TEST_F(ParloadTest, ChecksAfterReadingInTheirOrder) {
  // Rows follow the order of the checks, and loc tells which check spoke. Share code 5 takes both
  // user texts: one row leaves out shrcoder, the next gives it only 5 characters, and both are
  // refused at the same place.
  struct Case {
    const char* text;
    int loc, msg;
  } cases[] = {
      {"want_exch 16", 3354, 1710},
      {"want_exch -1 shrcode 7", 3354, 1710},  // the first check that fails reports
      {"shrcode 7", 3355, 1717},
      {"shrcode 5 shrcodel 0111100100", 3356, 50},
      {"shrcode 5 shrcodel 0111100100 shrcoder 11111", 3356, 50},
      {"nmscode 8", 3357, 1711},
      {"wicode 400", 3358, 1715},
      {"nameflag 4", 3359, 1711},
      {"shareflag 3", 3360, 1703},
      {"pct 101", 3361, 1718},
      {"factype 2", 3362, 1720},
      {"sum_prc 6", 3363, 1721},
      {"sum_sp 4", 3364, 1721},
      {"sum_vol 5", 3365, 1721},
      {"sum_ret 3", 3367, 1721},
      {"sum_spread 7", 3368, 1721},
      {"sum_vol_factor -1", 999, 1721},
      {"ex_subflag 3", 3369, 1711},
      {"sc_subflag -1", 3370, 1711},
      {"nms_subflag 3", 3371, 1711},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(load(c.text), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
  }
  EXPECT_EQ(load("shrcode 7"), -1);
  // The message must quote the refused value; the spaces around 7 keep a digit inside a longer
  // number from matching.
  EXPECT_NE(std::string(err_msg).find(" 7 "), std::string::npos) << err_msg;
}

TEST_F(ParloadTest, ShareCodeSelections) {
  // Code 5 reads each text as ten binary digits, highest first: 0111100100 is 256+128+64+32+4=484,
  // and 1111110011 is 1011. The trailing XYZ is ignored.
  ASSERT_EQ(load("shrcode 5 shrcodel 0111100100XYZ shrcoder 1111110011"), 0) << err_msg;
  EXPECT_EQ(p.shrcode.code, 5);
  EXPECT_EQ(p.shrcode.lmask, 484);  // the first 10 characters count
  EXPECT_EQ(p.shrcode.rmask, 1011);
  ASSERT_EQ(load("shrcode 3 shrcodel 1111111111"), 0);  // a preset ignores the user's texts
  // Ten ones would give 1023, so 420 comes from the preset. The absent shrcoder, refused under
  // code 5, does not matter here.
  EXPECT_EQ(p.shrcode.lmask, 420);
  EXPECT_EQ(kevr_stk_subset_par_set(&p, 1), 1);
}

TEST_F(ParloadTest, SicRangeTexts) {
  // A single number becomes a range with equal ends, and a space separates items just as a comma
  // does.
  struct Good {
    const char* text;
    std::vector<std::pair<int, int>> want;
  } good[] = {
      {"100-199,250", {{100, 199}, {250, 250}}},
      {"100-199,250,300-399", {{100, 199}, {250, 250}, {300, 399}}},
      {"7", {{7, 7}}},
      {"1 2-2", {{1, 1}, {2, 2}}},
      {"10000", {{10000, 10000}}},  // not checked against 0..9999 here
  };
  for (const Good& g : good) {
    SCOPED_TRACE(g.text);
    KEVR_RNGLIST* list = nullptr;
    ASSERT_EQ(kevr_stk_rngsic_params(&list, g.text), 0);
    EXPECT_EQ(nodes(list), g.want);
    kevr_subset_detail::free_list(&list);
  }
  // Items are added as they are read, so a fault leaves the earlier ones in the list: 100,,200
  // makes the node for 100 and then fails on the empty item. An empty text fails through the error
  // report instead of a line on standard error.
  struct Bad {
    const char* text;
    const char* line;  // on the standard error stream; empty for a reported fault
    size_t made;       // nodes made before the fault
  } bad[] = {
      {"200-100", "error 103, kevr_stk_rngsic_params 200-100\n", 0},
      {"100,,200", "error 103, kevr_stk_rngsic_params 100,,200\n", 1},
      {"100,", "error 103, kevr_stk_rngsic_params 100,\n", 1},
      {"-5", "error 102, kevr_stk_rngsic_params -5\n", 0},
      {"1-2-3", "error 102, kevr_stk_rngsic_params 1-2-3\n", 0},
      {"12a", "error 106, kevr_stk_rngsic_params 12a\n", 0},
      {"99999999999", "error 104, kevr_stk_rngsic_params 99999999999\n", 0},
      {"", "", 0},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    KEVR_RNGLIST* list = nullptr;
    clear_reports();
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_stk_rngsic_params(&list, b.text), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), b.line);
    // For this row the empty line already required standard error to stay silent, so the fault has
    // to be looked for among the reports.
    if (*b.line == '\0') {
      EXPECT_TRUE(reported(1923, 1501)) << err_msg;
    }
    // The caller owns the partial list after a failure, so it is counted first and then freed.
    EXPECT_EQ(nodes(list).size(), b.made);
    kevr_subset_detail::free_list(&list);
  }
}

TEST_F(ParloadTest, ListKeywordsAndReloadsReleaseWhatTheyReplace) {
  // Run under the leak checker: every list replaced here must be released.
  ASSERT_EQ(load("siclist 100-199 siclist 2000-3999,5000 portlist 1-3 grouplist 4,5 portlist 9"), 0) << err_msg;
  // A repeated list keyword replaces the earlier list and does not extend it: 100-199 is gone.
  EXPECT_EQ(nodes(p.siclist), (std::vector<std::pair<int, int>>{{2000, 3999}, {5000, 5000}}));
  EXPECT_EQ(nodes(p.portlist), (std::vector<std::pair<int, int>>{{9, 9}}));
  EXPECT_EQ(nodes(p.grouplist), (std::vector<std::pair<int, int>>{{4, 4}, {5, 5}}));
  // Each flag is 1 when its list was given, so the three add up to 3.
  EXPECT_EQ(p.siclist_flag + p.portlist_flag + p.grouplist_flag, 3);
  EXPECT_EQ(kevr_stk_subset_par_set(&p, 1), 1);
  ASSERT_EQ(load("siclist 1-2"), 0);
  // A list keyword missing from the new file leaves no list behind from the previous load.
  EXPECT_EQ(p.portlist, nullptr);
  EXPECT_EQ(p.portlist_flag, 0);
  // A failed list parse keeps what it made; the next load releases it.
  EXPECT_EQ(load("siclist 1,,2"), -1);
  // The three list keywords report a bad list differently, so each is checked in its own way;
  // grouplist is recognised by the call named in its message.
  EXPECT_TRUE(reported(999, 50));
  EXPECT_EQ(load("portlist 1-x"), -1);
  EXPECT_TRUE(reported(9999, 0));
  EXPECT_EQ(load("grouplist 3-1"), -1);
  EXPECT_NE(std::string(err_msg).find("kevr_util_parse_rnglist(grouplist)"), std::string::npos) << err_msg;
}

TEST_F(ParloadTest, SicGroupsFromTheGroupFile) {
  // A line holds a group number, a name and the ranges; leading blanks and runs of spaces are
  // accepted. Group 2 appears twice on purpose.
  sic_file("1 mining 1000-1499\n2 dup 1-2\n 2   again   3-4\n7 finance 6000-6199,6700-6799\n");
  ASSERT_EQ(load("sicgroup 2"), 0) << err_msg;
  EXPECT_EQ(p.sicgroup, 2);
  EXPECT_EQ(p.siclist_flag, 1);
  EXPECT_EQ(nodes(p.siclist), (std::vector<std::pair<int, int>>{{1, 2}}));  // the first match wins
  ASSERT_EQ(load("siclist 5 sicgroup 7"), 0) << err_msg;
  // The group's ranges replace the list from siclist, so 5 is no longer in it.
  EXPECT_EQ(nodes(p.siclist), (std::vector<std::pair<int, int>>{{6000, 6199}, {6700, 6799}}));
  EXPECT_EQ(load("sicgroup 3"), -1);
  EXPECT_TRUE(reported(999, 2064)) << err_msg;

  struct Case {
    // Lines are checked in order up to the wanted group, so a fault in a line before group 2 fails
    // the load even when the line of group 2 is well formed, as in the rows with x and with the
    // 80-character name.
    std::string file;
    int loc, msg;
  } cases[] = {
      {"1 a 1-2\n2 b 9-8\n", 999, 50},                            // the group's ranges do not parse
      {"1 a 1-2\nx b 3-4\n2 c 5-6\n", 3385, 0},                   // no group number
      {"1 a 1-2\n2 b\n", 3385, 0},                                // a group without its ranges
      {"1 " + std::string(80, 'n') + " 1-2\n2 b 3\n", 3384, 1732},
      {"1 a 1-2\n2 b 3\x01\n", 3384, 1734},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    sic_file(c.file);
    EXPECT_EQ(load("sicgroup 2"), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
  }
  std::filesystem::remove(path("kevr_sic_lists.dat"));
  EXPECT_EQ(load("sicgroup 2"), -1);
  // A missing group file leaves two reports, one for the file that did not open and one from the
  // parameter loader, and both must be there.
  EXPECT_TRUE(reported(3613, 410)) << err_msg;
  EXPECT_TRUE(reported(999, 50)) << err_msg;
}

TEST_F(ParloadTest, TheInstalledGroupFileServesTheLibraryDirectory) {
  // Points the library at the installed data, so the expected ranges below depend on that file's
  // contents.
  std::snprintf(ovu_initdir, sizeof ovu_initdir, "%s", KEVR_TEST_LIBDIR);
  ASSERT_EQ(load("sicgroup 13"), 0) << err_msg;
  EXPECT_EQ(nodes(p.siclist), (std::vector<std::pair<int, int>>{{6000, 6199}, {6700, 6799}}));
  ASSERT_EQ(load("sicgroup 4"), 0) << err_msg;
  // The check returns 0 for a code inside a range and -1 outside; 6021 falls in 6000-6199, which
  // belongs to group 13.
  EXPECT_EQ(kevr_stk_valid_sic(p.siclist, 2834), 0);
  EXPECT_EQ(kevr_stk_valid_sic(p.siclist, 6021), -1);
}

TEST_F(ParloadTest, MalformedFilesAreRefusedWithAMessage) {
  const std::string word32(32, 'a');
  // A word may have at most 31 characters. The row with the NUL gives its length, 16, because a
  // plain literal would end at that byte. Keywords are case-sensitive: bdate is accepted and Bdate
  // is unknown. The what text labels the trace, since some inputs are not printable.
  struct Case {
    const char* what;
    std::string text;
    int loc, msg;
  } cases[] = {
      {"a keyword of 32 characters", word32 + " 1", 3380, 1732},
      {"a value of 32 characters", "bdate " + word32, 3380, 1732},
      {"a keyword without a value", "bdate 19950101 edate", 3381, 1733},
      {"a keyword without a value before white space", "bdate\n\n  ", 3381, 1733},
      {"a NUL byte", std::string("bdate 1\0 edate 2", 16), 3380, 1734},
      {"a byte above 127", "bdate 1\xe9", 3380, 1734},
      {"a control byte", "bdate\x07 1", 3380, 1734},
      {"an unknown keyword", "bdate 1 Bdate 2", 4683, 2155},
      {"an index log wanted without a name", "indlog_flag yes", 3383, 1735},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load(c.text), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
  }
  // A 31-character word is a word.
  EXPECT_EQ(load(std::string(31, 'b') + " 1"), -1);
  // Failing as an unknown keyword, not as an overlong word, proves that 31 characters passed the
  // length check.
  EXPECT_TRUE(reported(4683, 2155));
  // This call bypasses load(), which would create the file, so the reports have to be cleared by
  // hand.
  clear_reports();
  EXPECT_EQ(kevr_stk_subset_parload(&p, path("missing.txt").c_str()), -1);
  EXPECT_TRUE(reported(3353, 410)) << err_msg;
}

TEST_F(ParloadTest, AnIndexLogIsNeverOpenedByTheLoader) {
  const std::string log = path("ind.log");
  // Only the bare file name is written, because a full temporary path could exceed the
  // 31-character word limit.
  ASSERT_EQ(load("indlog_filename " + log.substr(log.rfind('/') + 1) + " indlog_flag Yes"), 0) << err_msg;
  EXPECT_STREQ(p.indlog_flag, "Yes");
  ASSERT_EQ(load("indlog_flag YESPLEASE indlog_filename ind.log"), 0) << err_msg;  // in either order
  // The flag keeps three characters, so YESPLEASE is stored as YES and still counts as yes.
  EXPECT_STREQ(p.indlog_flag, "YES");
  EXPECT_STREQ(p.indlog_filename, "ind.log");
  EXPECT_EQ(p.indlog_file, nullptr);
  // A relative name would be created in the working directory, so that place is checked as well as
  // the test's own directory.
  EXPECT_FALSE(std::filesystem::exists("ind.log"));
  EXPECT_FALSE(exists("ind.log"));
  ASSERT_EQ(load("indlog_flag no"), 0);
  // An index log setting selects no data, so it is a change from the defaults but not a filter.
  EXPECT_EQ(kevr_stk_subset_par_set(&p, 1), 0);
  EXPECT_EQ(kevr_stk_subset_par_set(&p, 2), 1);
}

TEST_F(ParloadTest, WhichParametersCountAsSet) {
  // What counts is the difference from the default, not the presence of the keyword: shareflag 1
  // repeats the default and is unset, while indlog_endport 0 differs from -1 and is set. The
  // wicode rows 100, 10 and 1 each set a different one of the three split fields.
  struct Case {
    const char* text;
    int filters, changed;
  } cases[] = {
      {"univcode 1", 0, 1}, {"bdate 1", 1, 1},       {"edate 1", 1, 1},     {"want_exch 2", 1, 1},
      {"shrcode 1", 1, 1},  {"nmscode 1", 1, 1},     {"wicode 100", 1, 1},  {"wicode 10", 1, 1},
      {"wicode 1", 1, 1},   {"portlist 1", 1, 1},    {"grouplist 1", 1, 1}, {"siclist 1", 1, 1},
      {"pct 5", 0, 1},      {"shareflag 1", 0, 0},   {"factype -1", 0, 0},  {"sum_vol_factor 1", 0, 0},
      {"indlog_begport -1", 0, 0}, {"indlog_endport 0", 0, 1}, {"porttype 2", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(load(c.text), 0) << err_msg;
    EXPECT_EQ(kevr_stk_subset_par_set(&p, 1), c.filters);
    EXPECT_EQ(kevr_stk_subset_par_set(&p, 2), c.changed);
    // A mode other than 1 or 2 answers 0 whatever the parameters hold.
    EXPECT_EQ(kevr_stk_subset_par_set(&p, 3), 0);
  }
  EXPECT_EQ(kevr_stk_subset_par_set(nullptr, 2), 0);
}

TEST_F(ParloadTest, ModulesACompanyReadLoadsForTheParameters) {
  // The result is a bit mask. The portfolio and group lists add their own module to prices, while
  // an empty file asks for nothing.
  struct Case {
    const char* text;
    int modules;
  } cases[] = {
      {"", 0},
      {"want_exch 1 nmscode 2 pct 5", 0},  // these steps read what they need themselves
      {"bdate 19950101", STK_PRICES},
      {"shrcode 2", STK_PRICES},
      {"wicode 200", STK_PRICES},
      {"siclist 1", STK_PRICES},
      {"portlist 1", STK_PRICES | STK_PORTS},
      {"grouplist 1", STK_PRICES | STK_GROUPS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(load(c.text), 0) << err_msg;
    EXPECT_EQ(kevr_stk_subset_modules(&p), c.modules);
  }
  EXPECT_EQ(kevr_stk_subset_modules(nullptr), 0);
}

TEST_F(ParloadTest, IndexParameterFiles) {
  // Starts with stale values, so the dates checked below must come from the file, which gives them
  // in reverse order and has no final line end.
  KEVR_IND_SUBSET_PARAMS ip{7, 8};
  ASSERT_EQ(kevr_ind_subset_parload(&ip, write_text(path("ind.txt"), "edate 20201231\nbdate 20200101").c_str()), 0);
  EXPECT_EQ(ip.bdate, 20200101);
  EXPECT_EQ(ip.edate, 20201231);
  // The limits are tighter than for stock files: a word of 24 characters is already too long, and
  // want_exch, valid there, is unknown here.
  struct Case {
    const char* what;
    std::string text;
    int loc, msg;
  } cases[] = {
      {"an unknown keyword", "bdate 1 want_exch 2", 5235, 2155},
      {"a word of 24 characters", "bdate " + std::string(24, '1'), 5248, 1732},
      {"a keyword without a value", "bdate", 5249, 1733},
      {"a byte that is not text", "bdate \x7f", 5248, 1734},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_reports();
    EXPECT_EQ(kevr_ind_subset_parload(&ip, write_text(path("ind.txt"), c.text).c_str()), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
  }
  // Unlike the stock loader, this one treats an empty or null name as an error.
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    clear_reports();
    ip.bdate = 3;
    EXPECT_EQ(kevr_ind_subset_parload(&ip, name), -1);
    EXPECT_TRUE(reported(5234, 410)) << err_msg;
    // The record is reset even though the load fails, so the stale 3 does not survive.
    EXPECT_EQ(ip.bdate, 0);
  }
}

}  // namespace
}  // namespace subtest
