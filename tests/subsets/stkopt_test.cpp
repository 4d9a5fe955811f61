// The options of the stock print tool: parsing option words, applying them to
// the options record, the argument converters, the date range on a calendar,
// quoted command lines and the help pages.
#include <cstdio>
#include <string>
#include <vector>

#include "subsets/kevr_stkopt.h"
#include "subsets_fixture.h"

namespace subtest {
namespace {

class StkoptTest : public SubsetTest {
 protected:
  KEVR_STKOPT opt{};
  char codes[KEVR_STKOPT_MAXOPTS] = {};
  char values[KEVR_STKOPT_MAXOPTS][KEVR_STKOPT_VALLEN] = {};

  void SetUp() override {
    SubsetTest::SetUp();
    kevr_stkopt_default(&opt);
  }
  void TearDown() override {
    // The defaults release what the record owns (the sanitizer build shows a
    // leak otherwise).
    kevr_stkopt_default(&opt);
    EXPECT_EQ(opt.items, nullptr);
    EXPECT_EQ(opt.group_list, nullptr);
    SubsetTest::TearDown();
  }

  // Parses the words; the codes as a string, or "FAIL".
  std::string parse(std::vector<std::string> words, int initial = 'P') {
    std::vector<char*> w;
    for (std::string& s : words) w.push_back(s.data());
    const int n = kevr_stkopt_parse(w.data(), int(w.size()), codes, values, nullptr, initial);
    return n < 0 ? "FAIL" : std::string(codes, size_t(n));
  }
  // Parses and applies; the wanted-module mask or -1.
  int apply(std::vector<std::string> words) {
    const std::string c = parse(std::move(words));
    if (c == "FAIL") return -2;
    return kevr_stkopt_set(&opt, int(c.size()), codes, values);
  }
  std::vector<std::string> item_names() const {
    std::vector<std::string> out;
    for (const KEVR_STKOPT_TS* t = opt.items; t != nullptr; t = t->next) out.push_back(t->name);
    return out;
  }
};

TEST_F(StkoptTest, WordsBecomeCodesWithTheirArguments) {
  struct Case {
    std::vector<std::string> words;
    const char* codes;  // "FAIL" for a refusal
    int loc;            // its report, 0 for none
  };
  const Case cases[] = {
      {{"/hnq"}, "eq", 0},
      {{"/hn/q"}, "FAIL", 1589},
      {{"/dd", "/pp", "/h"}, "Pph", 0},
      {{"/dt1990-1995"}, "D", 0},
      {{"/dt", "1990-1995", "/sh"}, "Ds", 0},
      {{"/ky", "permco"}, "8", 0},
      {{"/d1", "/data/db"}, "1", 0},  // takes a word that looks like an option
      {{"/pa", "/po", "/p2"}, "okV", 0},
      {{"/xn", "/an", "/sq", "/fs", "/id", "/ie"}, "NaAQZJ", 0},
      {{"/Ptext"}, "FAIL", 1589},  // P takes no argument: "text" is read as options
      {{"/Dx"}, "D", 0},         // a code letter with an argument
      {{"dd"}, "FAIL", 1582},
      {{"/"}, "FAIL", 1591},
      {{"/dz"}, "FAIL", 1584},
      {{"/fz"}, "FAIL", 1585},
      {{"/iz"}, "FAIL", 1586},
      {{"/oz"}, "FAIL", 1587},
      {{"/sz"}, "FAIL", 1588},
      {{"/kz"}, "FAIL", 999},
      {{"/w"}, "FAIL", 1589},
      {{"/p"}, "FAIL", 1589},
      {{"/dd", "/dd"}, "FAIL", 1593},
      {{"/pv", "/pv"}, "FAIL", 1592},  // both values empty
      {{"/az"}, "FAIL", 0},             // the line on standard error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    err_msg[0] = 0;
    testing::internal::CaptureStderr();
    const std::string got = parse(c.words);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.codes);
    if (c.loc != 0) {
      EXPECT_TRUE(kevr_testing::reported_at(c.loc)) << err_msg;
    }
  }
  // The arguments.
  ASSERT_EQ(parse({"/dt", "1990-1995", "/ky", "ticker", "/gl6", "/d1", "/data/db"}), "D8g1");
  EXPECT_STREQ(values[0], "1990-1995");
  EXPECT_STREQ(values[1], "ticker");
  EXPECT_STREQ(values[2], "l6");
  EXPECT_STREQ(values[3], "/data/db");
  // An unknown second letter after /h or /p keeps the code before it, or the
  // initial one.
  EXPECT_EQ(parse({"/hz"}, 'W'), "W");
  EXPECT_EQ(parse({"/pz"}, 'r'), "r");
  EXPECT_EQ(parse({"/dd", "/pz"}), "FAIL");  // a second P
  EXPECT_TRUE(reported(1593, 2174));
}

TEST_F(StkoptTest, AnArgumentMustFollowAndFit) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse({"/dt", "/dd"}), "FAIL");
  EXPECT_EQ(parse({"/g"}), "FAIL");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Option /dt needs argument(s)*\nOption /g needs argument(s)*\n");
  // An argument longer than its room is refused, not cut or overrun.
  EXPECT_EQ(parse({"/of" + std::string(KEVR_STKOPT_VALLEN, 'a')}), "FAIL");
  EXPECT_TRUE(reported(1590, 1732)) << err_msg;
  EXPECT_EQ(parse({"/of" + std::string(KEVR_STKOPT_VALLEN - 1, 'a')}), "O");
  // At most 25 options.
  EXPECT_EQ(parse(std::vector<std::string>(26, "/pv")), "FAIL");
  EXPECT_TRUE(reported(1583, 1122));
}

TEST_F(StkoptTest, OptionsSetTheRecordAndTheWantedModules) {
  // The defaults: header and events, PERMNO, daily.
  EXPECT_EQ(kevr_stkopt_set(&opt, 0, codes, values), 3);
  EXPECT_EQ(opt.hh_flag, 1);
  // The first data option clears the default selection.
  EXPECT_EQ(apply({"/dd"}), 4 | 8 | 16 | 32 | 64);
  EXPECT_EQ(opt.defaults_flag, 0);
  EXPECT_EQ(opt.hh_flag, 0);
  EXPECT_EQ(opt.dd_flag, 1);
  // /dd followed by /dr leaves only /dr.
  EXPECT_EQ(apply({"/dr"}) & (1 | 2 | 16), 1 | 2 | 16);
  EXPECT_EQ(opt.dd_flag, 0);
  EXPECT_EQ(opt.dr_flag, 1);

  struct Key {
    const char* word;
    int kind;
  };
  for (const Key& k : {Key{"permco", 1}, Key{"cusip", 2}, Key{"hcusip", 4}, Key{"siccd", 8}, Key{"ticker", 16},
                       Key{"permno", 0}}) {
    ASSERT_GE(apply({"/ky", k.word}), 0);
    EXPECT_EQ(opt.key_kind, k.kind);
  }
  EXPECT_EQ(apply({"/ky", "gvkey"}), -1);
  EXPECT_TRUE(reported(9999, 1122));

  kevr_stkopt_default(&opt);
  ASSERT_GE(apply({"/dt", "1990-1995", "/dj199801011", "/hr"}), 0) << err_msg;
  EXPECT_EQ(opt.dtrange_flag, 1);
  EXPECT_EQ(opt.begdt, 19900101);
  EXPECT_EQ(opt.req_enddt, 19951231);
  EXPECT_EQ(opt.end_copies[1], 19951231);
  EXPECT_EQ(opt.adjdt, 19980101);
  EXPECT_EQ(opt.factor_kind, 1);
  EXPECT_EQ(opt.adj_flag, 1);
  EXPECT_EQ(opt.modmask, 32767);  // /hr wants every module
  ASSERT_GE(apply({"/du"}), 0);
  EXPECT_EQ(opt.adjdt, 0);
  EXPECT_EQ(opt.adj_flag, 0);

  kevr_stkopt_default(&opt);
  ASSERT_GE(apply({"/ds951231|100.0|", "/g16,20-25", "/dy1-3"}), 0) << err_msg;
  EXPECT_EQ(opt.base_date, 19951231);
  EXPECT_EQ(opt.base_amount, 100.0f);
  ASSERT_NE(opt.group_list, nullptr);
  EXPECT_EQ(opt.group_list->next->low, 20);
  EXPECT_EQ(opt.port_list->high, 3);
  EXPECT_EQ(opt.modmask, 1 | 2 | 16 | 32 | 1024 | 16384 | 128);
}

TEST_F(StkoptTest, ChosenItemsAndTheChecksAfterTheOptions) {
  ASSERT_EQ(apply({"/pp", "/pn", "/po", "/dd"}), 16 | 4096 | 8192 | 4 | 8 | 32 | 64) << err_msg;
  EXPECT_EQ(item_names(), (std::vector<std::string>{"PRICES", "NUMTRD", "OPENPRC"}));
  EXPECT_EQ(opt.items->count, 3);
  EXPECT_STREQ(opt.items->format, "%12.5f");
  EXPECT_EQ(opt.items->next->width, 8);
  // The same item again adds nothing; monthly names.
  testing::internal::CaptureStderr();
  ASSERT_GE(apply({"/pp", "/fm", "/pn", "/fs", "/pr"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "duplicate option: PRICES.\n\n");
  EXPECT_EQ(item_names(), (std::vector<std::string>{"PRICES", "NUMTRD", "OPENPRC", "ALTPRCDT", "RETURNS"}));
  // The return format is fixed when the options are applied: /fs in the same
  // call comes too late.
  for (const KEVR_STKOPT_TS* t = opt.items; t != nullptr; t = t->next) {
    if (std::string(t->name) == "RETURNS") {
      EXPECT_STREQ(t->format, "%12.6f");
    }
  }

  struct Bad {
    std::vector<std::string> words;
    int loc;
  };
  for (const Bad& b : {Bad{{"/pp", "/dr"}, 1601}, Bad{{"/pp", "/dx"}, 1601}, Bad{{"/ds951231|1|", "/pp"}, 1601},
                       Bad{{"/sh", "/sa"}, 1600}, Bad{{"/fm", "/fd", "/fm"}, 0}}) {
    SCOPED_TRACE(b.words[0] + b.words[1]);
    kevr_stkopt_default(&opt);
    err_msg[0] = 0;
    testing::internal::CaptureStdout();
    const int r = apply(b.words);
    const std::string out = testing::internal::GetCapturedStdout();
    if (b.loc == 0) {
      EXPECT_LT(r, 0);
      continue;
    }
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(reported(b.loc, 2175)) << err_msg;
    if (b.words[1] == "/dr") {
      EXPECT_EQ(out, "Can have /p options only without /dr/dx or /ds \n");
    }
  }
  // /dd with /pp passes; a monthly database has no trades of code j.
  kevr_stkopt_default(&opt);
  EXPECT_GT(apply({"/dd", "/pp"}), 0);
  kevr_stkopt_default(&opt);
  const char mj[] = {'M', 'j'};
  EXPECT_EQ(kevr_stkopt_set(&opt, 2, mj, values), -1);
  EXPECT_TRUE(reported(1601, 2175));
}

TEST_F(StkoptTest, InputAndOutputFiles) {
  const std::string dir = kevr_testing::make_temp_dir("kevr_stkopt_");
  ASSERT_FALSE(dir.empty());
  const std::string in = kevr_testing::write_text(dir + "/in.txt", "10001\n");
  ASSERT_GE(apply({"/if", in, "/of", dir + "/out.txt"}), 0) << err_msg;
  EXPECT_STREQ(opt.input_name, in.c_str());
  ASSERT_NE(opt.input, stdin);
  EXPECT_EQ(std::fgetc(opt.input), '1');
  std::fputs("printed\n", opt.output);
  ASSERT_GE(apply({"/ot", "/it"}), 0);  // closes both
  EXPECT_EQ(opt.input, stdin);
  EXPECT_EQ(opt.output, stdout);
  EXPECT_EQ(kevr_testing::read_text(dir + "/out.txt"), "printed\n");
  // A file that does not open leaves the standard stream in place.
  EXPECT_EQ(apply({"/if", dir + "/missing.txt"}), -1);
  EXPECT_EQ(opt.input, stdin);
  EXPECT_STREQ(opt.input_name, "stdin");
  // /da closes what the record opened and drops its items.
  ASSERT_GE(apply({"/of", dir + "/out2.txt", "/pp"}), 0);
  ASSERT_GE(apply({"/da"}), 0);
  EXPECT_EQ(opt.output, stdout);
  EXPECT_EQ(opt.items, nullptr);
  // /sq reads in sequence; /ot after it does not close standard output.
  ASSERT_GE(apply({"/sq"}), 0);
  EXPECT_STREQ(opt.input_name, "NULL");
  ASSERT_GE(apply({"/it"}), 0);
  EXPECT_EQ(opt.input, stdin);
  kevr_testing::remove_tree(dir);
}

TEST_F(StkoptTest, ArgumentConverters) {
  struct Range {
    const char* text;
    int beg, end;
  };
  for (const Range& r : {Range{"1990-1995", 19900101, 19951231}, Range{"199001", 19900101, 19900131},
                         Range{"1990-", 19900101, 99999999}, Range{"-1995", 0, 19951231},
                         Range{"25", 19250101, 19251231}, Range{"24", 20240101, 20241231},
                         Range{"9901", 19990101, 19990131}, Range{"0501", 20050101, 20050131},
                         Range{"950115-960220", 19950115, 19960220}, Range{"20200102", 20200102, 20200102}}) {
    SCOPED_TRACE(r.text);
    std::string t = r.text;
    int b = -1, e = -1;
    ASSERT_EQ(kevr_stkopt_dtrng(&b, &e, t.data()), 0) << err_msg;
    EXPECT_EQ(b, r.beg);
    EXPECT_EQ(e, r.end);
  }
  struct Bad {
    const char* text;
    int loc;
  };
  for (const Bad& b : {Bad{"", 1579}, Bad{"199001011-19950101", 1579}, Bad{"1990-19a5", 1580},
                       Bad{"1990-1995-1", 1580}, Bad{"199-1995", 1581}, Bad{"1990123101", 1581}}) {
    SCOPED_TRACE(b.text);
    std::string t = b.text;
    err_msg[0] = 0;
    int x, y;
    EXPECT_EQ(kevr_stkopt_dtrng(&x, &y, t.data()), -1);
    EXPECT_TRUE(kevr_testing::reported_at(b.loc)) << err_msg;
  }

  struct Adj {
    const char* text;
    int result, date, kind, loc;
  };
  for (const Adj& a : {Adj{"199801010", 0, 19980101, 0, 0}, Adj{"9801011", 0, 19980101, 1, 0},
                       Adj{"9801015", -1, 0, 0, 1577}, Adj{"98010101", -1, 0, 0, 1576}, Adj{"98a1011", -1, 0, 0, 1576}}) {
    SCOPED_TRACE(a.text);
    std::string t = a.text;
    int d = 0, k = -1;
    err_msg[0] = 0;
    EXPECT_EQ(kevr_stkopt_adj(&d, &k, t.data()), a.result);
    if (a.result == 0) {
      EXPECT_EQ(d, a.date);
      EXPECT_EQ(k, a.kind);
    } else {
      EXPECT_TRUE(kevr_testing::reported_at(a.loc)) << err_msg;
    }
  }

  struct Level {
    const char* text;
    int result, date;
    float amount;
  };
  for (const Level& l : {Level{"19951231|100.0|", 0, 19951231, 100.0f}, Level{"951231|100.0|", 0, 19951231, 100.0f},
                         Level{"101231|2.5|", 0, 20101231, 2.5f}, Level{"1995123|100.0|", -1, 0, 0},
                         Level{"19951231|100.0", -1, 0, 0}, Level{"19951231||", -1, 0, 0},
                         Level{"19951231|1x|", -1, 0, 0}}) {
    SCOPED_TRACE(l.text);
    std::string t = l.text;
    int d = 0;
    float a = 0;
    EXPECT_EQ(kevr_stkopt_lvl_params(&d, &a, t.data()), l.result);
    if (l.result == 0) {
      EXPECT_EQ(d, l.date);
      EXPECT_EQ(a, l.amount);
    }
  }
}

TEST_F(StkoptTest, TheDateRangeOnTheCalendarOfTheData) {
  // Month ends of 2019 and 2020.
  std::vector<int> ends;
  for (int y : {2019, 2020})
    for (int m = 1; m <= 12; ++m) ends.push_back(kevr_cal_decr((m == 12 ? (y + 1) * 10000 + 101 : y * 10000 + (m + 1) * 100 + 1)));
  KEVR_CAL* cal = calendar(ends, KEVR_CALID_MONTHLY);
  KEVR_TIMESERIES* ts = series(cal, KEVR_ELEM_FLOAT, 1);
  FILE* err = std::tmpfile();
  opt.errout = err;

  // Without a range: the last date less 300 (as a number), on a period.
  ASSERT_EQ(kevr_stkopt_dateset(&opt, ts), 0) << err_msg;
  EXPECT_EQ(opt.enddt, 20201231);
  EXPECT_EQ(opt.begdt, 20201031);  // the first period from 20200931
  EXPECT_EQ(opt.begind, 22);
  EXPECT_EQ(opt.endind, 24);

  // A range from before the calendar to inside it.
  ASSERT_GE(apply({"/dt", "2015-201906"}), 0);
  ASSERT_EQ(kevr_stkopt_dateset(&opt, ts), 0) << err_msg;
  EXPECT_EQ(opt.firstdt, 20150101);  // the requested begin, before the calendar
  EXPECT_EQ(opt.begdt, 20190131);
  EXPECT_EQ(opt.enddt, 20190630);
  EXPECT_EQ(opt.begind, 1);
  EXPECT_EQ(opt.endind, 6);
  // An end before the begin's period moves to it.
  kevr_stkopt_default(&opt);
  opt.errout = err;
  ASSERT_GE(apply({"/dt", "20190615-20190620"}), 0);
  ASSERT_EQ(kevr_stkopt_dateset(&opt, ts), 0) << err_msg;
  EXPECT_EQ(opt.begdt, 20190630);
  EXPECT_EQ(opt.enddt, 20190630);
  EXPECT_EQ(opt.endind, opt.begind);

  // A begin after the calendar's end searches backward; an end before its
  // first date forward.
  kevr_stkopt_default(&opt);
  opt.errout = err;
  ASSERT_GE(apply({"/dt", "2030-2031"}), 0);
  ASSERT_EQ(kevr_stkopt_dateset(&opt, ts), 0);
  EXPECT_EQ(opt.begdt, 20201231);
  // A series on another calendar array is not served.
  kevr_stkopt_default(&opt);
  opt.errout = err;
  ASSERT_GE(apply({"/dt", "2019"}), 0);
  ts->caltype = KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_LIST;
  testing::internal::CaptureStdout();
  EXPECT_EQ(kevr_stkopt_dateset(&opt, ts), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Calendar 3 not supported\n");
  ts->caltype = KEVR_CAL_ARR_DATE;
  std::fclose(err);

  // Without a range, on a calendar that ends less than 300 after it begins:
  // the begin stays on its first period.
  KEVR_CAL* shortcal = calendar({20200131, 20200229}, KEVR_CALID_MONTHLY);
  KEVR_TIMESERIES* sts = series(shortcal, KEVR_ELEM_FLOAT, 1);
  kevr_stkopt_default(&opt);
  opt.prompt_level = 4;
  opt.begdt = 20300101;  // a held begin after the calendar: a backward search
  testing::internal::CaptureStderr();
  ASSERT_EQ(kevr_stkopt_dateset(&opt, sts), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n");
  EXPECT_EQ(opt.begind, 1);
  EXPECT_EQ(opt.begdt, 20200131);
}

TEST_F(StkoptTest, QuotedLinesSplitIntoWords) {
  char words[KEVR_STKOPT_MAXWORDS][KEVR_STKOPT_VALLEN];
  EXPECT_EQ(kevr_stkopt_parsequote("/if \"my file.txt\" /pp\n", words), 3);
  EXPECT_STREQ(words[0], "/if");
  EXPECT_STREQ(words[1], "my file.txt");
  EXPECT_STREQ(words[2], "/pp");
  EXPECT_EQ(kevr_stkopt_parsequote("/if file /pp\n", words), -2);  // no quote
  EXPECT_EQ(kevr_stkopt_parsequote("/pp \"\"\n", words), 2);  // a quoted empty word
  EXPECT_STREQ(words[1], "");
  EXPECT_EQ(kevr_stkopt_parsequote("/pp\"", words), -2);  // the last character is not read
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_stkopt_parsequote("/if \"my file\" \"x\n", words), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Double Quotes are not paired.\n");
  // More words than there is room for, or a word longer than its room.
  std::string many = "\"a\"";
  for (int i = 0; i < KEVR_STKOPT_MAXWORDS; ++i) many += " w";
  EXPECT_EQ(kevr_stkopt_parsequote((many + "\n").c_str(), words), -1);
  EXPECT_TRUE(reported(9999, 1737)) << err_msg;
  EXPECT_EQ(kevr_stkopt_parsequote(("\"" + std::string(KEVR_STKOPT_VALLEN, 'x') + "\"\n").c_str(), words), -1);
  EXPECT_TRUE(reported(9999, 1732));
}

TEST_F(StkoptTest, HelpPagesWaitForEnterOrTheEndOfTheInput) {
  const std::string dir = kevr_testing::make_temp_dir("kevr_stkopt_help_");
  ASSERT_FALSE(dir.empty());
  FILE* out = std::tmpfile();
  // Two lines for the two waits, then one that the help must leave.
  const std::string in = kevr_testing::write_text(dir + "/in.txt", "first\n\nrest\n");
  ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
  kevr_stkopt_help(out);
  EXPECT_EQ(std::getchar(), 'r');
  // At the end of the input the waits end.
  kevr_stkopt_help(out);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
  std::fclose(out);
  EXPECT_EQ(text.rfind("\n\nData options: \n\n", 0), 0u);
  EXPECT_NE(text.find("/dd - daily data including close, high/ask, low/bid,volume, and return;\n"), std::string::npos);
  EXPECT_NE(text.find("\n                         hit 'Enter' to continue\n\n/dy#"), std::string::npos);
  const std::string last = "Hit 'Enter' - to exit\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_EQ(text.size() % 2, 0u);  // two copies of the pages
  std::freopen("/dev/null", "r", stdin);
  kevr_testing::remove_tree(dir);
}

}  // namespace
}  // namespace subtest
