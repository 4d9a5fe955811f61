// The date modules uwukevrd, uwikevrd and uwfkevrd as QEL loads them: `qel`
// programs call their functions, informats and formats with %put, over the
// calendars of a library of engine QELEKEVR. The calendar root holds a daily
// calendar of 300 weekdays from 2 January 1995 and a monthly calendar of 200
// month ends from January 1995, both made by the builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "runner.h"

namespace {

namespace fs = std::filesystem;

struct Calendars {
  std::string dir, lib, cal;
  std::vector<int> days, months;
};

std::string security(int first) {
  const std::string d = std::to_string(first);
  return "security 10001\nheader permco=1 exchcd=1 shrcd=10 siccd=1 begdt=" + d + " enddt=" + d +
         " cusip=11111110 comnam=\"A\" ticker=A\nname namedt=" + d + " nameenddt=" + d +
         " shrcd=10 exchcd=1 siccd=1 ncusip=11111110 ticker=A comnam=\"A\"\nday " + d + " prc=1\nend\n";
}

void build(const std::string &root, const std::string &text, int setid) {
  kevr_dbb::Description d;
  std::string err;
  if (kevr_dbb::parse(text, &d, &err) != 0 || kevr_dbb::build(root, d, setid, &err) != 0)
    ADD_FAILURE() << "building " << root << ": " << err;
}

void set_env(const Calendars &c) {
  setenv("KEVR_LIB", c.lib.c_str(), 1);
  setenv("KEVR_ENV_ROOT", c.cal.c_str(), 1);
  setenv("KEVR_ENV_ELOG", c.dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", c.dir.c_str(), 1);
  setenv("KEVRDB_QELCAL", c.cal.c_str(), 1);
  unsetenv("KEVR_MSGFILE");
}

const Calendars &calendars() {
  static const Calendars c = [] {
    Calendars c;
    c.dir = kevr_testing::make_temp_dir("kevr_datemods_") + "/";
    c.lib = c.dir + "lib/";
    c.cal = c.dir + "cal/";
    fs::create_directories(c.lib);
    fs::create_directories(c.cal);
    c.days = kevr_dbb::weekdays(19950102, 300);
    c.months = kevr_dbb::month_ends(19950131, 200);
    std::string err;
    if (kevr_dbb::write_libdir(c.lib, std::string(KEVR_BUILD_LIBDIR) + "kevr_error_msg.dat", kevr_dbb::InitOptions(),
                               &err) != 0)
      ADD_FAILURE() << err;
    set_env(c);
    std::string monthly = "calendar";
    for (int m : c.months) monthly += " " + std::to_string(m);
    build(c.cal, "weekdays 19950102 300\n" + security(19950102), 10);
    build(c.cal, monthly + "\n" + security(19950131), 20);
    return c;
  }();
  return c;
}

class DateModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_env(c);
    host = std::make_unique<qelhost::Host>(&out);
    host->add_module_dir(MODULE_DIR);
    host->catalogs().set_root(KEVR_CATALOG_DIR);
  }
  void TearDown() override { host.reset(); }

  // The %put lines of a program: its output without the NOTE lines, which
  // `notes` collects.
  std::vector<std::string> put(const std::string &program) {
    out.str("");
    status = qelhost::run_program(*host, program, out);
    std::vector<std::string> lines;
    notes.clear();
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) (l.rfind("NOTE: ", 0) == 0 ? notes : lines).push_back(l);
    return lines;
  }
  bool noted(const std::string &text) const {
    return std::any_of(notes.begin(), notes.end(), [&](const std::string &n) { return n.find(text) != std::string::npos; });
  }
  // The period of a date in a calendar (1-based).
  static std::string period(const std::vector<int> &cal, int date) {
    auto it = std::find(cal.begin(), cal.end(), date);
    return it == cal.end() ? "none" : std::to_string(it - cal.begin() + 1);
  }

  const Calendars &c = calendars();
  std::ostringstream out;
  std::unique_ptr<qelhost::Host> host;
  int status = 0;
  std::vector<std::string> notes;
};

TEST_F(DateModulesTest, FunctionsOverTheCalendarLibrary) {
  // No LIBNAME: the modules assign the calendar library themselves.
  const auto lines = put(
      "%put %sysfunc(KEVRDICD(19950107, 0)) %sysfunc(KEVRDICD(19950107, 1)) %sysfunc(KEVRDICD(19950107, -1)) "
      "%sysfunc(KEVRDICD(19950109, 0)) %sysfunc(KEVRDICD(99999999, 0));\n"
      "%put %sysfunc(KEVRDCID(1)) %sysfunc(KEVRDCIM(200));\n"
      "%put %sysfunc(KEVRDCIM(201));\n"
      "%put %sysfunc(KEVRDSCM(%sysfunc(KEVRDI2S(20991231)), 0)) %sysfunc(KEVRDS2I(%sysfunc(KEVRDCSM(2))));\n"
      "%put %sysfunc(KEVRDF2C(20000315, 3)) %sysfunc(KEVRDF2C(20000315, .));\n");
  ASSERT_EQ(lines.size(), 5u) << out.str();
  // A Saturday: no period exactly, the Monday after, the Friday before.
  EXPECT_EQ(lines[0], ". 6 5 6 300") << out.str();
  EXPECT_EQ(lines[1], "19950102 " + std::to_string(c.months.back()));
  EXPECT_EQ(lines[2], ".");
  EXPECT_TRUE(noted("Function KEVRDCIM returned code 0x8001D84A, invalid argument")) << out.str();
  EXPECT_EQ(lines[3], "200 " + std::to_string(c.months[1]));
  EXPECT_EQ(lines[4], "20000615 .");
  EXPECT_TRUE(noted("Function KEVRDF2C returned code 0x8001D84A, invalid argument")) << out.str();
  EXPECT_TRUE(noted("The calendar library has no SETID")) << out.str();
}

TEST_F(DateModulesTest, WithoutALibraryTheCalendarFunctionsAreMissing) {
  const auto lines = put(
      "%put %sysfunc(KEVRDCID(1));\nlibname _kevrdtm clear;\n"
      "%put %sysfunc(KEVRDCID(1)) %sysfunc(KEVRDICD(19950103, 0)) %sysfunc(KEVRDI2S(19600102)) "
      "%sysfunc(KEVRDS2I(1)) %sysfunc(KEVRDF2C(20000315, 3));\n");
  ASSERT_EQ(lines.size(), 2u) << out.str();
  EXPECT_EQ(lines[0], "19950102");
  EXPECT_EQ(lines[1], ". . 1 19600102 20000615") << out.str();
  EXPECT_TRUE(noted("Function KEVRDCID returned code 0x8001D84A, invalid argument")) << out.str();
  EXPECT_TRUE(noted("Function KEVRDICD returned code 0x8001D84A, invalid argument")) << out.str();
}

TEST_F(DateModulesTest, InformatsReadYearsInTheCutoffWindow) {
  const struct {
    int cutoff;
    const char *text, *informat;
    std::string want;
  } cases[] = {
      {1920, "950630", "KEVRDTM6.", period(c.months, 19950630)},
      {1920, "050630", "KEVRDTM6.", period(c.months, 20050630)},
      {1920, "19950630", "KEVRDTM8.", period(c.months, 19950630)},
      // From the cutoff's last two digits on, the cutoff's century; below
      // them the next one.
      {2010, "100630", "KEVRDTM6.", period(c.months, 20100630)},
      {2010, "050630", "KEVRDBM6.", "200"},  // 2105: after the last month
      {2010, "050630", "KEVRDRM6.", "."},
      {2010, "20050630", "KEVRDTM8.", period(c.months, 20050630)},
      {1920, "950107", "KEVRDTD6.", "."},  // a Saturday
      {1920, "950107", "KEVRDRD6.", "6"},
      {1920, "950107", "KEVRDBD6.", "5"},
      {1920, "99999999", "KEVRDTM8.", "200"},
      // Texts that are no number are invalid, whatever the informat's mode.
      {1920, "        ", "KEVRDRD8.", "."},
      {1920, "ABCDEFGH", "KEVRDRD8.", "."},
      {1920, "1995013X", "KEVRDRD8.", "."},
      {1920, "ABCDEF", "KEVRDRD6.", "."},
      {1920, "ABCDEF", "KEVRDBD6.", "."},
      {1920, "", "KEVRDRM8.", "."},
  };
  for (const auto &k : cases) {
    const auto lines = put("options yearcutoff=" + std::to_string(k.cutoff) + ";\n%put %sysfunc(inputn(" + k.text +
                           ", " + k.informat + "));\n");
    ASSERT_EQ(lines.size(), 1u) << out.str();
    EXPECT_EQ(lines[0], k.want) << k.text << " " << k.informat << " under " << k.cutoff;
    if (k.want == ".") { EXPECT_TRUE(noted("0x8001D814")) << out.str(); }
  }
  // Widths outside 6 to 8 are refused at the definition.
  put("%put %sysfunc(inputn(950630, KEVRDTM5.));\n");
  EXPECT_NE(status, 0);
  EXPECT_NE(out.str().find("does not take width 5"), std::string::npos) << out.str();
}

TEST_F(DateModulesTest, FormatsPrintDatesAndSpans) {
  const std::string p2000 = period(c.months, 20000131);
  const auto lines = put(
      "%put [%sysfunc(putn(6, KEVRDTM8.))] [%sysfunc(putn(6, KEVRDTM6.))] [%sysfunc(putn(6, KEVRDTM7.))];\n"
      "%put [%sysfunc(putn(" + p2000 + ", KEVRDTM6.))] [%sysfunc(putn(" + p2000 + ", KEVRDRM13.))];\n"
      "%put [%sysfunc(putn(2, KEVRDRM17.))] [%sysfunc(putn(2, KEVRDRM15.))] [%sysfunc(putn(2, KEVRDRD17.))];\n"
      "%put [%sysfunc(putn(1, KEVRDRM17.))] [%sysfunc(putn(., KEVRDTD8.))] [%sysfunc(putn(301, KEVRDTD8.))];\n");
  ASSERT_EQ(lines.size(), 4u) << out.str();
  EXPECT_EQ(lines[0], "[19950630] [950630] [ 950630]");
  // Years of this century keep their leading zeros.
  EXPECT_EQ(lines[1], "[000131] [000101-000131]");
  // A span from the day after the previous period; a day after a trading day is one date.
  EXPECT_EQ(lines[2], "[19950201-19950228] [  950201-950228] [         19950103]");
  EXPECT_EQ(lines[3], "[.                ] [.       ] [.       ]");
  EXPECT_TRUE(noted("could not show 1 (code 0x8000200D, the value cannot be converted")) << out.str();
}

TEST_F(DateModulesTest, TwoLibrariesConvertWithTheLaterCalendars) {
  // A library of the engine assigned after the calendar library: the
  // functions still go through the first library's entry.
  const auto lines = put("%put %sysfunc(KEVRDCIM(1));\nlibname c qelekevr '" + c.cal +
                         "' SETID=10;\n%put %sysfunc(KEVRDCIM(1)) %sysfunc(KEVRDCID(300));\n");
  ASSERT_EQ(lines.size(), 2u) << out.str();
  EXPECT_EQ(lines[0], std::to_string(c.months[0]));
  EXPECT_EQ(lines[1], std::to_string(c.months[0]) + " " + std::to_string(c.days.back()));
}

}  // namespace
