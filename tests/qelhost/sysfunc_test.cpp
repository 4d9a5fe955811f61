// Functions, informats and formats of library modules called by name as a
// program calls them (%put %sysfunc(...)), with QEL's descriptor tables,
// argument blocks and definition calls.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "host_session.h"
#include "listing.h"

namespace {

struct SysfuncFixture : ::testing::Test {
  HostSession s;
  void SetUp() override { s.host.set_fmt_modules({"uwtfunc", "uwtfmt"}); }
  // Runs one %put and returns what it printed; `status` the runner's.
  std::string put(const std::string& text, int& status) {
    status = s.run("%put " + text + ";");
    return s.take();
  }
  std::string qdate(int y, int m, int d) { return qelhost::show_number(s.sv->zdatjul(s.sv->zjulymd(y, m, d))); }
};

TEST_F(SysfuncFixture, FunctionsTakeNumbersAndNest) {
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"%sysfunc(TDOUBLE(21))", "42\n"},
      {"x=%sysfunc( tdouble ( 1.25 ) ), y", "x=2.5, y\n"},
      {"%sysfunc(TSUM(1.5, %sysfunc(TDOUBLE(2))))", "5.5\n"},
      {"%sysfunc(TQDATE(19600101)) %sysfunc(TQDATE(20000229))", "0 14669\n"},
      {"%sysfunc(TDOUBLE(.A))", "NOTE: Function TDOUBLE returned code 0x8001D84A, invalid argument: the function gives a missing value.\n.\n"},
      {"%sysfunc(TQDATE(20230229))", "NOTE: Function TQDATE returned code 0x8001D84A, invalid argument: the function gives a missing value.\n.\n"},
      {"no calls at all", "no calls at all\n"},
      {"", "\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(put(c.text, status), c.out) << c.text;
    EXPECT_EQ(status, 0) << c.text;
  }
}

TEST_F(SysfuncFixture, RefusedCallsAreErrorsOfTheStatement) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"%sysfunc(NOPE(1))", "function NOPE is not known"},
      {"%sysfunc(TSUM(1))", "function TSUM takes 2 arguments, not 1"},
      {"%sysfunc(TDOUBLE(1, 2))", "function TDOUBLE takes 1 argument, not 2"},
      {"%sysfunc(TDOUBLE(abc))", "argument 1 of TDOUBLE is not a number: abc"},
      {"%sysfunc(TDOUBLE(1)", "%sysfunc( is not closed"},
      {"%sysfunc(TDOUBLE)", "expected %sysfunc(NAME(arguments)), not %sysfunc(TDOUBLE)"},
      {"%sysfunc(inputn(1))", "INPUTN takes 2 arguments, not 1"},
      {"%sysfunc(inputn(950630, NOINF6.))", "informat NOINF is not known"},
      {"%sysfunc(inputn(950630, TYMD5.))", "informat TYMD does not take width 5 and 0 decimals"},
      {"%sysfunc(inputn(950630, TYMD8.9))", "informat TYMD does not take width 8 and 9 decimals"},
      {"%sysfunc(putn(1, TYMD9.))", "format TYMD does not take width 9 and 0 decimals"},
      {"%sysfunc(putn(1, TYMD8.2))", "format TYMD does not take width 8 and 2 decimals"},
      {"%sysfunc(putn(1, TYMD))", "\"TYMD\" is not an informat or format (NAMEw.d)"},
      {"%sysfunc(putn(x, TYMD8.))", "the first argument of PUTN is not a number: x"},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(put(c.text, status), std::string("ERROR: Line 1: ") + c.error + ".\n") << c.text;
    EXPECT_EQ(status, 1) << c.text;
  }
}

TEST_F(SysfuncFixture, InformatsReadTextsUnderYearcutoff) {
  struct Case {
    int cutoff;
    const char* text;
    int y, m, d;  // 0: missing with a note
  } cases[] = {
      {1920, "inputn(950630, TYMD6.)", 1995, 6, 30},
      {1920, "inputn(050630, TYMD6.)", 2005, 6, 30},
      {1920, "inputn(19950630, TYMD8.)", 1995, 6, 30},
      {1920, "inputn(19950630, TYMD.)", 1995, 6, 30},      // the default width, 8
      {1920, "inputn(19950630, TYMD6.)", 0, 0, 0},         // only 6 characters are read: 199506, no such day
      {2010, "inputn(050630, TYMD6.)", 2105, 6, 30},
      {2010, "inputn(950630, TYMD6.)", 2095, 6, 30},
      {1920, "inputn(19950631, TYMD8.)", 0, 0, 0},
      {1920, "inputn(abc, TYMD8.)", 0, 0, 0},
      {1920, "inputn(19950630, TYMD8.2)", 1995, 6, 30},    // decimals below 8: the definition accepts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(s.run("options yearcutoff=" + std::to_string(c.cutoff) + ";"), 0);
    int status = -1;
    std::string out = put(std::string("%sysfunc(") + c.text + ")", status);
    EXPECT_EQ(status, 0);
    if (c.y == 0) {
      EXPECT_NE(out.find("NOTE: Invalid data for informat TYMD"), std::string::npos) << out;
      EXPECT_NE(out.find("(code 0x8001D814, invalid data: the informat gives a missing value).\n.\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, qdate(c.y, c.m, c.d) + "\n");
    }
  }
}

TEST_F(SysfuncFixture, FormatsWriteTheirFields) {
  const std::string d = qdate(1995, 1, 31), e = qdate(2000, 1, 31), f = qdate(1995, 2, 28);
  struct Case {
    std::string text;
    const char* out;
  } cases[] = {
      {"[%sysfunc(putn(" + d + ", TYMD8.))]", "[19950131]\n"},
      {"[%sysfunc(putn(" + d + ", TYMD.))]", "[19950131]\n"},
      {"[%sysfunc(putn(" + d + ", TYMD7.))]", "[ 950131]\n"},
      {"[%sysfunc(putn(" + e + ", TYMD6.))]", "[000131]\n"},
      {"[%sysfunc(putn(" + f + ", TWEEK17.))]", "[19950222-19950228]\n"},   // a positive result: characters placed
      {"[%sysfunc(putn(" + f + ", TWEEK15.))]", "[  950222-950228]\n"},
      {"[%sysfunc(putn(., TYMD8.))]", "NOTE: Format TYMD8. could not show . (code 0x8000200D, the value cannot be converted or does not fit the field).\n[.       ]\n"},
      {"%sysfunc(putn(%sysfunc(inputn(19950131, TYMD8.)), TYMD6.))", "950131\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(put(c.text, status), c.out) << c.text;
    EXPECT_EQ(status, 0) << c.text;
  }
}

TEST_F(SysfuncFixture, LibrariesAreLoadedOnceByQelsEntryAndMayAssignALibrary) {
  // The probe module's entry assigns a library of engine QELETEST through
  // QEL (a real frame assignment) before it gives its routines.
  s.host.set_fmt_modules({"nosuchmodule", "uwtprobe", "uwtfunc"});
  int status = -1;
  EXPECT_EQ(put("%sysfunc(TPROBES(20, 22)) %sysfunc(TDOUBLE(4))", status), "42 8\n");
  ASSERT_NE(s.host.library("_TPROBE"), nullptr);
  EXPECT_EQ(s.host.library("_TPROBE")->engine->name, "QELETEST");
  std::string err;
  qelhost::FmtLib* lib = s.host.fmtlib("uwtprobe", err);
  ASSERT_NE(lib, nullptr) << err;
  EXPECT_EQ(lib->rows(), 2);
  EXPECT_EQ(lib->rowsize(), 56);
  EXPECT_EQ(lib->row_name(1), "TPROBES");
  EXPECT_EQ(lib->fmt_row(0), nullptr);
  qelhost::RoutineRef ref;
  EXPECT_TRUE(s.host.find_routine('F', "tdouble", ref, err));
  EXPECT_EQ(ref.row, 0);
  // A format of the informat module is not an informat, and the reverse.
  s.host.set_fmt_modules({"uwtfmt"});
  EXPECT_TRUE(s.host.find_routine('I', "TYMD", ref, err));
  EXPECT_TRUE(s.host.find_routine('P', "TWEEK", ref, err));
  EXPECT_FALSE(s.host.find_routine('I', "TWEEK", ref, err));
  EXPECT_FALSE(s.host.find_routine('P', "@TYMD", ref, err));
  EXPECT_FALSE(s.host.find_routine('F', "TYMD", ref, err));
}

}  // namespace

namespace {

// The qel command finds library modules given with -l and reads the program
// from standard input.
TEST(QelCommand, LibraryModulesGivenWithL) {
  const std::string cmd = std::string("printf '%s' 'options yearcutoff=1920; %put %sysfunc(TSUM(40, 2)) ") +
                          "%sysfunc(putn(%sysfunc(inputn(950131, TYMD6.)), TYMD8.));' | " + QEL_EXE + " -m " +
                          MODULE_DIR + " -l uwtfunc -l uwtfmt -c /nonexistent -  2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
  // The date modules of the module directory are searched first and load
  // the security-price engine for their calendar library, which notes its
  // version; the -l modules answer the calls.
  std::string lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("NOTE: ", 0) != 0) lines += l + "\n";
  EXPECT_EQ(lines, "42 19950131\n") << out;
}

}  // namespace

// QEL's own formats need no library: w.d, BESTw. (also what a number
// without a format shows) and YYMMDDNw. on QEL dates.
TEST_F(SysfuncFixture, QelsOwnFormatsWriteTheirFields) {
  const std::string d = qdate(1998, 1, 2);
  struct Case {
    std::string text;
    const char* out;
  } cases[] = {
      {"[%sysfunc(putn(10.5, 14.6))]", "[     10.500000]\n"},
      {"[%sysfunc(putn(-0.0001, 6.2))]", "[  0.00]\n"},
      {"[%sysfunc(putn(123456789012.5, 10.2))]", "[1.23457E11]\n"},  // too wide: as BEST10. writes it
      {"[%sysfunc(putn(., 8.2))]", "[       .]\n"},
      {"[%sysfunc(putn(.A, BEST6.))]", "[    .A]\n"},
      {"[%sysfunc(putn(0.0500000001, BEST12.))]", "[0.0500000001]\n"},
      // The double a 4-byte 0.05 widens to shows as the float it was.
      {"[%sysfunc(putn(0.05000000074505806, BEST12.))]", "[        0.05]\n"},
      {"[%sysfunc(putn(0.05000000074505806, 14.12))]", "[0.050000000745]\n"},
      {"[%sysfunc(putn(1e-12, BEST.))]", "[       1E-12]\n"},
      {"[%sysfunc(putn(" + d + ", YYMMDDN8.))]", "[19980102]\n"},
      {"[%sysfunc(putn(" + d + ", YYMMDDN6.))]", "[980102]\n"},
      {"[%sysfunc(putn(., YYMMDDN8.))]", "[       .]\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(put(c.text, status), c.out) << c.text;
    EXPECT_EQ(status, 0) << c.text;
  }
  int status = -1;
  EXPECT_NE(put("%sysfunc(putn(1, YYMMDDN4.))", status).find("does not take width 4"), std::string::npos);
  EXPECT_EQ(status, 1);
}
