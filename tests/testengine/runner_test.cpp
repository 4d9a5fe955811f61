// The runner against the test engine, in process and through the `qel`
// command: full listings, errors, exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "session.h"

namespace {

// Both the in-process test and the command test run this text, so one listing serves them both.
// PRICES has six rows but obs=5 prints only five, which exercises the limit, while NAMES has three
// rows and is printed without one. The closing "clear" makes the de-assign note the last line.
const char* const kProgram =
    "libname t qeletest '/data/prices' ROWS=6 LABEL='Daily prices';\n"
    "proc contents data=t._all_;\n"
    "proc contents data=t.prices;\n"
    "proc print data=t.prices (obs=5);\n"
    "proc print data=t.names;\n"
    "libname t clear;\n";

// Compared as a whole, so a change in column width or blanks fails the tests. The values follow
// from the test engine's formulas: PERMNO is 10000 plus the row index from 0, and PRC is 10.5 *
// (index + 1) + 0.25, so index 2 gives 31.75. Indexes 1, 3 and 4 carry missing values instead. The
// record length is four variables of 8 bytes. BROKEN, NOTEXT and BADREAD can be opened by name but
// are left out of the member walk.
const char* const kListing =
    "NOTE: Libref T was assigned with engine QELETEST.\n"
    "Members of library T\n"
    "#  Name     Type\n"
    "1  PRICES   DATA\n"
    "2  NAMES    DATA\n"
    "3  CALLLOG  DATA\n"
    "4  STATE    DATA\n"
    "Variables of T.PRICES\n"
    "Label: Daily prices\n"
    "#  Variable  Type  Len  Format     Label\n"
    "1  PERMNO    Num     8  8.         Security identifier\n"
    "2  TICKER    Char    8  $8.        Ticker symbol\n"
    "3  DATE      Num     8  YYMMDDN8.  Trading date\n"
    "4  PRC       Num     8  10.4       Closing price\n"
    "Record length: 32\n"
    "Observations of T.PRICES\n"
    "Obs  PERMNO  TICKER      DATE      PRC\n"
    "  1   10000  ALFA    20240102  10.7500\n"
    "  2   10001  BRV     20240103       .A\n"
    "  3   10002  CHRL    20240104  31.7500\n"
    "  4   10003  DL      20240105        .\n"
    "  5   10004  EC      20240106       .Z\n"
    "Observations of T.NAMES\n"
    "Obs  TICKER  COMNAM\n"
    "  1  ALFA    ALFA HOLDINGS\n"
    "  2  BRV     BRAVO MACHINE WORKS\n"
    "  3  CHRL    CHARLIE TRADING CO\n"
    "NOTE: Libref T was de-assigned.\n";

TEST(Runner, ProgramPrintsTheExpectedListing) {
  Session s;
  EXPECT_EQ(s.run(kProgram), 0);
  EXPECT_EQ(s.take(), kListing);
  // The counts below mean something only after termination, which gives back what the session held
  // until then.
  s.host.terminate();
  // Everything the frame and the engine took was given back, once.
  EXPECT_EQ(s.host.pools().double_frees(), 0);
  EXPECT_EQ(s.host.pools().bad_pool_calls(), 0);
  EXPECT_EQ(s.host.pools().live_blocks_total(), 0u);
  EXPECT_EQ(s.host.pools().live_pools(), 1u);  // QEL's heap only
}

// A failing statement must leave its messages, set exit status 1 and not stop the program.
TEST(Runner, BadStatementsPrintTheMessageAndTheProgramGoesOn) {
  struct Case {
    const char* statement;
    std::vector<const char*> lines;  // expected in the output, in order
    int set, number;                 // a numbered message that must be recorded (0: none)
  } cases[] = {
      {"libname u qeletest '/x' ROWS 5;",
       {"ERROR: The '=' character was expected in the LIBNAME statement after 'ROWS' but was not found. Execution cannot proceed.",
        "ERROR: Expecting \"=\" after the LIBNAME option ROWS.",
        "ERROR: Libref U was not assigned (result 0x8000080B LIBNAME option not valid)."},
       705, 7},
      {"libname #u qeletest '/x';",
       {"ERROR: A libref may not begin with the character \"#\".",
        "ERROR: Libref #U was not assigned (result 0x80403806 assignment refused)."},
       705, 5},
      {"libname u qeletest '/x' LABEL='<257>';",
       {"ERROR: The value of the LIBNAME option LABEL is longer than 256 characters.",
        "ERROR: Libref U was not assigned (result 0x8000080B LIBNAME option not valid)."},
       939, 8},
      {"libname u qeletest '/x' REFUSE=1;",
       {"ERROR: The test engine refuses library U       ", "as it was asked to.",
        "ERROR: Libref U was not assigned (result 0x80403806 assignment refused)."},
       0, 0},
      {"libname u nosuch '/x';", {"ERROR: Libref U was not assigned: module nosuch was not found in the module directories."}, 0, 0},
      {"proc print data=t.broken;",
       {"ERROR: Member BROKEN cannot be opened: the test engine refuses it.",
        "ERROR: Member T.BROKEN could not be opened (result 0x80000805 engine failure)."},
       0, 0},
      {"proc contents data=t.notext;",
       {"ERROR: Engine did not provide proper error message.",
        "ERROR: Member T.NOTEXT could not be opened (result 0x80000805 engine failure)."},
       0, 0},
      {"proc print data=t.badread;",
       {"ERROR: Row 2 of BADREAD cannot be read.",
        "ERROR: Member T.BADREAD could not be read after 1 observations (result 0x80000805 engine failure).",
        "Obs  N", "  1  1"},
       0, 0},
      {"proc print data=v.names;", {"ERROR: Member V.NAMES could not be opened: libref V is not assigned."}, 0, 0},
      {"frobnicate;", {"ERROR: Line 2: statement FROBNICATE is not known: frobnicate;"}, 0, 0},
  };
  for (const Case& c : cases) {
    std::string stmt = c.statement;
    size_t at = stmt.find("<257>");
    // One character over the limit of 256, built here to keep the table readable.
    if (at != std::string::npos) stmt.replace(at, 5, std::string(257, 'x'));
    // A fresh session for each case keeps the message counts and the output of one statement apart
    // from the others.
    Session s;
    int status = s.run("libname t qeletest '/x';\n" + stmt + "\nproc print data=t.names (obs=1);\n");
    std::string out = s.take();
    EXPECT_EQ(status, 1) << c.statement;
    size_t pos = 0;
    for (const char* line : c.lines) {
      // The added newline ties the match to the end of a line, so trailing blanks count: the
      // refusal text ends in "U" padded to eight characters. The start of the line is not tied.
      size_t f = out.find(std::string(line) + "\n", pos);
      EXPECT_NE(f, std::string::npos) << c.statement << "\nmissing: " << line << "\nin:\n" << out;
      // After a miss the position stays put, so the remaining lines are still looked for and
      // reported.
      if (f != std::string::npos) pos = f;
    }
    // The statement after the bad one still ran.
    EXPECT_NE(out.find("  1  ALFA    ALFA HOLDINGS\n", pos), std::string::npos) << c.statement << "\n" << out;
    // Texts that the engine or the runner writes without a message number have set 0 and are
    // checked by their wording alone.
    if (c.set) {
      EXPECT_EQ(s.host.messages().count(c.set, c.number), 1) << c.statement;
    }
    s.host.terminate();
    EXPECT_EQ(s.host.pools().double_frees(), 0) << c.statement;
  }
}

// The accepted side of the limit that the 257-character case exceeds. The log's first three rows
// are "entry", the ENGASG call and the LABEL option, so obs=3 is enough. A log row holds 48
// characters, of which "  LABEL='" takes 9, so only the start of the value can be checked.
TEST(Runner, ValueOf256CharactersIsAccepted) {
  Session s;
  EXPECT_EQ(s.run("libname t qeletest '/x' LABEL='" + std::string(256, 'y') + "'; proc print data=t.calllog (obs=3);"), 0);
  EXPECT_NE(s.take().find("  LABEL='yyyy"), std::string::npos);
}

// Runs the qel command; returns its exit status and output.
int run_qel(const std::string& args, std::string& out) {
  // The command goes through the shell, which is what lets a caller pass "- < file". Standard
  // error joins the pipe so that messages are captured too.
  std::string cmd = std::string(QEL_EXE) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  // Callers reuse one string, so text from an earlier run must go.
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The pipe is read to its end first; closing it earlier could break off a command that is still
  // writing.
  int st = pclose(p);
  // A command ended by a signal has no exit status and gives -1, as a failed popen does.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(QelCommand, RunsAFileAndSetsTheExitStatus) {
  const std::string good = "qelcmd_good.qel", bad = "qelcmd_bad.qel";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // command reads it.
  std::ofstream(good) << kProgram;
  std::ofstream(bad) << "libname t qeletest '/x';\nlibname u qeletest '/x' ROWS 5;\nproc print data=t.names (obs=1);\n";
  const std::string m = std::string("-m ") + TESTENGINE_DIR + " ";
  std::string out;
  EXPECT_EQ(run_qel(m + good, out), 0);
  EXPECT_EQ(out, kListing);
  // Status 1 means the program ran but had errors; 2, further down, means there was no program to
  // run.
  EXPECT_EQ(run_qel(m + bad, out), 1);
  EXPECT_NE(out.find("ERROR: Expecting \"=\" after the LIBNAME option ROWS.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  1  ALFA    ALFA HOLDINGS\n"), std::string::npos) << out;
  EXPECT_EQ(run_qel(m + "- < " + good, out), 0);  // the program from standard input
  EXPECT_EQ(out, kListing);
  EXPECT_EQ(run_qel(m + "no_such_program.qel", out), 2);
  EXPECT_EQ(run_qel("", out), 2);
  EXPECT_EQ(run_qel("--help", out), 0);
  // These texts are sought in the output of the --help run just above, in no particular order.
  for (const char* s : {"qel [-m DIR]... [-l MODULE]... [-c DIR] PROGRAM", "qel [-m DIR]... [-l MODULE]... [-c DIR] -",
                        "libname REF ENGINE 'path' OPTION=value", "libname REF clear;",
                        "proc contents data=REF._all_;", "proc contents data=REF.MEMBER;",
                        "proc print data=REF.MEMBER (obs=N);", "\".A\" to \".Z\"", "exit status",
                        "data work.NAME; input VAR VAR $ ...; datalines;", "options yearcutoff=N;",
                        "%sysfunc(inputn(19990104, KEVRDTD8.))", "%sysfunc(putn(2250, KEVRDTD8.))"})
    EXPECT_NE(out.find(s), std::string::npos) << s;
}

}  // namespace
