/*
 * Builds the test databases once per program and gives each test its surroundings. The first call
 * of databases() writes the library directory, initialises the engine from it and then builds one
 * root after another from text descriptions; later calls just set the environment again. DbTest
 * adds what a test may change, a private copy of the catalog and extra definition files, and takes
 * it away afterwards. The remaining functions run programs and cut printed rows out of their
 * output for comparison.
 */
#include "db_fixture.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "roots/kevr_config.h"
#include "runner.h"
#include "storage/kevr_files.h"

namespace sectest {
namespace fs = std::filesystem;

// PERMNO 10002 appears under all three companies, and from 1999 on the ranges of 1013 and 1020
// overlap, so a lookup by that PERMNO meets more than one candidate. The two 1998 links of 1004
// cover the same dates, one of them with no security at all.
const char kLinks[] =
    "qtnset annual=1994,8 items=3 ftnts=1\n"
    "company 1004\n"
    "header permno=10001 permco=20001 coname=\"ORCHARD TOOLS\"\n"
    "link linkdt=19950101 linkenddt=19961231 permno=10001 permco=20001 linktype=LC linkprim=B\n"
    "link linkdt=19970101 linkenddt=19971231 permno=10002 permco=20002 linktype=LU linkprim=P\n"
    "link linkdt=19980101 linkenddt=19981231 permno=10002 permco=20002 linktype=NR linkprim=D\n"
    "link linkdt=19980101 linkenddt=19981231 permno=0 permco=0 linktype=LC linkprim=D\n"
    "link linkdt=19990101 linkenddt=99999999 permno=10003 permco=20003 linktype=LX linkprim=JD\n"
    "annual 1995 fyr=6 items=120.5,14.25,3\n"
    "end\n"
    "company 1013\n"
    "header permno=10002 permco=20002 coname=\"ORCHARD HOLDINGS\"\n"
    "link linkdt=19990101 linkenddt=99999999 permno=10002 permco=20002 linktype=LU linkprim=P\n"
    "end\n"
    "company 1020\n"
    "header permno=10002 permco=20002 coname=\"BRAMBLE\"\n"
    "link linkdt=19940101 linkenddt=99999999 permno=10002 permco=20002 linktype=LC linkprim=M\n"
    "end\n";

// The calendar has three month ends but data stands on the first two, so the last period has no
// day record although header and name reach it.
const char kOtherMonthly[] =
    "calendar 19980130 19980227 19980331\n"
    "security 10009\n"
    "header permco=900 exchcd=1 shrcd=10 siccd=2000 begdt=19980130 enddt=19980331 dlstcd=100 cusip=99999990 "
    "comnam=\"ZETA CORP\" ticker=ZETA\n"
    "name namedt=19980130 nameenddt=19980331 shrcd=10 exchcd=1 siccd=2000 ncusip=99999990 ticker=ZETA "
    "comnam=\"ZETA CORP\" shrcls=A\n"
    "day 19980130 prc=10\n"
    "day 19980227 prc=11 ret=0.1\n"
    "end\n";

namespace {

// Runs again for every test, which undoes what an earlier one left in these variables.
// KEVR_MSGFILE is removed so that a value from the calling shell does not reach the tests.
void set_env(const Databases &d) {
  setenv("KEVR_LIB", d.lib.c_str(), 1);
  setenv("KEVR_ENV_ROOT", d.stk.c_str(), 1);
  setenv("KEVR_ENV_ELOG", d.dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", d.dir.c_str(), 1);
  setenv("KEVRDB_QELCAL", d.cal.c_str(), 1);
  unsetenv("KEVR_MSGFILE");
}

using engtest::source_file;
void build(const std::string &root, const std::string &text, int setid) { engtest::build_root(root, text, setid); }

Databases make_databases() {
  Databases d;
  d.dir = kevr_testing::make_temp_dir("kevr_security_") + "/";
  d.lib = d.dir + "lib/";
  d.stk = d.dir + "stk/";
  d.mstk = d.dir + "mstk/";
  d.ind = d.dir + "ind/";
  d.cal = d.dir + "cal/";
  d.qtn = d.dir + "qtn/";
  d.fund = d.dir + "fund/";
  d.moncal = d.dir + "moncal/";
  d.mixed = d.dir + "mixed/";
  for (const std::string &p : {d.lib, d.stk, d.mstk, d.ind, d.cal, d.qtn, d.fund, d.moncal, d.mixed})
    fs::create_directories(p);
  const std::string stocks = source_file("tools/dbbuild/sample_stocks.txt");
  const std::string indexes = source_file("tools/dbbuild/sample_indexes.txt");
  kevr_dbb::Description sd, id, qd;
  std::string err;
  kevr_dbb::parse(stocks, &sd, &err);
  kevr_dbb::parse(indexes, &id, &err);
  kevr_dbb::parse(kLinks, &qd, &err);
  // The options start from the stock description, then take on the fundamentals set and, where a
  // set id matches, the index layout of the sample, so that one init file serves every root built
  // below.
  kevr_dbb::InitOptions opt = kevr_dbb::options_for(sd);
  opt.with_qtn = true;
  opt.qtn_set = qd.qtn_set;
  for (kevr_dbb::IndexLayout &l : opt.index_sets)
    if (l.setid == id.index_set.setid) l = id.index_set;
  // The order matters: the library files and the variables naming them must exist before
  // kevr_init, and the roots are built after it.
  engtest::write_library(d.lib, opt);
  set_env(d);
  kevr_reset_for_tests();
  // ADD_FAILURE because the fatal assertions need a function returning void; the building goes on
  // after it.
  if (kevr_init() != 0) ADD_FAILURE() << "the library does not initialise from " << d.lib;
  build(d.stk, stocks, 10);
  build(d.mstk, stocks, 20);
  build(d.ind, indexes, 440);
  build(d.cal, stocks, 10);
  build(d.qtn, kLinks, 200);
  build(d.fund, source_file("tools/dbbuild/sample_fundamentals.txt"), 200);
  build(d.mixed, kOtherMonthly, 20);
  build(d.mixed, stocks, 10);
  // Month ends 1990 to 2009 and one security: the calendars of the fiscal
  // translation of the sample fundamentals.
  std::string months = "calendar";
  static const int kLast[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The plain four-year rule is enough for 1990 to 2009, as 2000 is a leap year. February 1992
  // gives 19920000 + 200 + 28 + 1 = 19920229.
  for (int y = 1990; y < 2010; ++y)
    for (int mo = 1; mo <= 12; ++mo)
      months += " " + std::to_string(y * 10000 + mo * 100 + kLast[mo - 1] + (mo == 2 && y % 4 == 0 ? 1 : 0));
  build(d.moncal,
        months +
            "\nsecurity 90001\n"
            "header permco=900 exchcd=1 shrcd=10 siccd=1000 begdt=19900131 enddt=19900228 dlstcd=100 "
            "cusip=99999990 comnam=\"CALENDAR\" ticker=CAL\n"
            "name namedt=19900131 nameenddt=19900228 shrcd=10 exchcd=1 siccd=1000 ncusip=99999990 ticker=CAL "
            "comnam=\"CALENDAR\" shrcls=A\n"
            "end\n",
        20);
  return d;
}

}  // namespace

// The static is built on the first call. DbTest initialises its db member from here, so the
// environment is already set when SetUp runs.
const Databases &databases() {
  static const Databases d = make_databases();
  set_env(d);
  return d;
}

// The line end in the search text keeps a member from matching a longer name that begins the same.
// The first such listing is used, and it ends at the first line that does not start with a digit
// after its blanks. No listing gives no rows.
std::vector<std::string> rows_of(const std::string &out, const std::string &member) {
  std::vector<std::string> rows;
  size_t at = out.find("Observations of " + member + "\n");
  if (at == std::string::npos) return rows;
  std::istringstream in(out.substr(at));
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[b]))) break;
    size_t e = line.find(' ', b);
    std::string rest = line.substr(e);
    // Columns separated by single blanks, for comparisons that ignore widths.
    std::string packed;
    std::istringstream words(rest);
    for (std::string w; words >> w;) packed += (packed.empty() ? "" : " ") + w;
    rows.push_back(packed);
  }
  return rows;
}

std::vector<std::string> first_column(const std::string &out, const std::string &member) {
  std::vector<std::string> column;
  // A row of one column has no blank; find then gives npos and substr returns the whole row.
  for (const std::string &row : rows_of(out, member)) column.push_back(row.substr(0, row.find(' ')));
  return column;
}

void DbTest::SetUp() {
  EngineTest::SetUp();
  host->add_module_dir(MODULE_DIR);
  // Tests write catalog entries, so they work on a copy; in the build's own catalog the entries
  // would be there for later tests.
  catdir = kevr_testing::make_temp_dir("kevr_seccat_");
  fs::copy(std::string(KEVR_CATALOG_DIR) + "/qelhelp", catdir + "/qelhelp", fs::copy_options::recursive);
  host->catalogs().set_root(catdir);
  // Set for each test, because a test may point the engine at another directory.
  std::strcpy(ovu_initdir, db.lib.c_str());
}

void DbTest::TearDown() {
  EngineTest::TearDown();
  kevr_testing::remove_tree(catdir);
  // The library directory is shared by the whole program, so a definition file left behind would
  // be found by later tests. A file written twice is listed twice, and the second removal just
  // fails unnoticed.
  for (const std::string &f : extra_files) std::remove(f.c_str());
}

void DbTest::lib_file(const std::string &name, const std::string &text) {
  kevr_testing::write_text(db.lib + name, text);
  extra_files.push_back(db.lib + name);
}

int DbTest::run(const std::string &program) { return qelhost::run_program(*host, program, out); }

// Empties the stream as well, so that the next call returns just what was printed since.
std::string DbTest::take() {
  std::string s = out.str();
  out.str("");
  return s;
}

}  // namespace sectest
