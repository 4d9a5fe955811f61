// QEL's message formats interpreted by the stand-in (never by printf), the
// numbered messages of sets 705 and 939, xprrlog's texts of failed calls and
// the print destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "host_session.h"
#include "msglog.h"
#include "qel_calls.h"
#include "qelfmt.h"

// The anchors of the module-side wrappers (qel_calls.h), as a module image
// holds them.
QEL_SERVICES* qel_svc = nullptr;
QEL_CONTROL* qel_ctl = nullptr;

namespace {

using qelhost::QArg;

QEL_ARG int_arg(int64_t v) { QEL_ARG a{}; a.kind = QEL_ARG_INT; a.i = v; return a; }
QEL_ARG text_arg(const char* s) { QEL_ARG a{}; a.kind = QEL_ARG_TEXT; a.s = s; return a; }

TEST(Formats, ListingDirectives) {
  struct Case {
    const char* fmt;
    std::vector<QArg> args;
    const char* want;
  } cases[] = {
      {"%25t                   ", {}, "                                           "},
      {"%40tThe QELEKEVR Engine", {}, "                                       The QELEKEVR Engine"},
      {"%3tLIBNAME %8b ", {QArg::of_str("S       ")}, "  LIBNAME S        "},
      {"%3tCATALOG='%8b.%8b' ;", {QArg::of_str("QELHELP"), QArg::of_str("DATAFMT ")}, "  CATALOG='QELHELP .DATAFMT ' ;"},
      {"%12t  imemcnt = %d ", {QArg::of_int(26)}, "             imemcnt = 26 "},
      {"%12t      name =\"%*s\" ", {QArg::of_int(3), QArg::of_str("PRCxxxx")}, "                 name =\"PRC\" "},
      {"abcdef%3tX", {}, "abcdefX"},             // already past the column: goes on where it is
      {"a%nb%5tc", {}, "a\nb   c"},              // columns count from the start of the line
      {"%4b|", {QArg::of_str(std::string("A\0B", 3))}, "A B |"},  // NULs inside a field show as blanks
  };
  for (const Case& c : cases) EXPECT_EQ(qelhost::qel_format(c.fmt, c.args), c.want) << c.fmt;
}

TEST(Formats, CallerFormatsAndTextsAreNeverHandedToPrintf) {
  HostSession s;
  // "%n" is QEL's line end; printf would store through an argument instead.
  int target = 12345;
  QEL_ARG p[] = {QEL_ARG{}};
  p[0].kind = QEL_ARG_PTR;
  p[0].p = &target;
  s.sv->xpslog("Error calling kevr_init() in kevr_qel_cal_open %n", 1, p);
  EXPECT_EQ(target, 12345);
  // A text argument is printed as it is, its own directives untouched.
  QEL_ARG t[] = {text_arg("100% of %s and %n %d %999999999d")};
  s.sv->xpslog("%s", 1, t);
  // Absurd widths are bounded, missing arguments shown as "?".
  s.sv->xpslog("[%999999999d][%s]", 0, nullptr);
  QEL_ARG wide[] = {int_arg(2000000000), int_arg(1), text_arg("x")};
  s.sv->xpslog("%*.*s|", 3, wide);
  EXPECT_EQ(s.take(),
            "Error calling kevr_init() in kevr_qel_cal_open \n"
            "100% of %s and %n %d %999999999d\n"
            "[?][?]\n" +
                std::string(4095, ' ') + "x|\n");
}

TEST(Formats, BoundedTextsAreNotReadPastTheirBound) {
  // A blank-padded name without a terminator, as the engines hold them; the
  // sanitizer build catches a read beyond the 8 or 32 bytes.
  char* lib = static_cast<char*>(std::malloc(8));
  std::memcpy(lib, "QELHELP ", 8);
  char* mem = static_cast<char*>(std::malloc(32));
  std::memset(mem, ' ', 32);
  std::memcpy(mem, "PRC", 3);
  QEL_ARG a[] = {text_arg(lib), text_arg(lib), text_arg(mem), text_arg(lib)};
  auto args = qelhost::copy_args("%.8s %8b %.32s %8b", 4, a);
  EXPECT_EQ(qelhost::qel_format("%.8s|%8b|%.32s|%8b", args), "QELHELP |QELHELP |PRC                             |QELHELP ");
  HostSession s;
  QEL_ARG b[] = {text_arg(mem), text_arg(lib)};
  s.sv->ypmlog(705, 30, 2, b);
  EXPECT_EQ(s.take(), "ERROR: The INSET= data set PRC" + std::string(29, ' ') + " does not exist in library QELHELP .\n");
  std::free(lib);
  std::free(mem);
}

TEST(Messages, EveryNumberTheEnginesLogHasAText) {
  // The numbers of sets 705 and 939 that the engines and date modules log.
  const int s705[] = {3,   5,   7,   8,   9,   10,  12,  14,  16,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
                      30,  31,  32,  34,  36,  40,  42,  44,  45,  46,  48,  52,  54,  55,  56,  57,  58,  62,  64,
                      72,  74,  82,  91,  92,  93,  94,  95,  112, 114, 116, 117, 118, 122, 124, 126, 128, 132, 134,
                      135, 136, 152, 153, 183, 184, 185, 186, 187, 188, 189, 190, 191, 200, 223, 224, 225, 227,
                      229, 240, 241, 243, 244, 245, 247, 400, 410, 420, 430};
  const int s939[] = {3, 8, 10, 12, 13, 14, 15, 21, 22, 24, 40, 42, 44, 45, 57, 82, 91,
                      92, 94, 96, 97, 100, 101, 102, 120, 152, 155, 181, 187, 210};
  std::set<std::pair<int, int>> known;
  for (auto k : qelhost::MessageLog::known_messages()) EXPECT_TRUE(known.insert(k).second) << k.first << "/" << k.second;
  for (int n : s705) EXPECT_TRUE(known.count({705, n})) << "705/" << n;
  for (int n : s939) EXPECT_TRUE(known.count({939, n})) << "939/" << n;
  // Every text begins with its severity and ends its sentence.
  for (auto [set, n] : known) {
    std::string t = qelhost::MessageLog::text_of(set, n);
    EXPECT_TRUE(t.rfind("%1z", 0) == 0 || t.rfind("%2z", 0) == 0 || t.rfind("%3z", 0) == 0) << set << "/" << n;
    EXPECT_EQ(t.back(), '.') << set << "/" << n;
  }
}

TEST(Messages, ArgumentsAreSubstitutedByTheirKinds) {
  HostSession s;
  struct Case {
    int set, number;
    std::vector<QEL_ARG> args;
    const char* line;
  };
  const Case cases[] = {
      {705, 3, {text_arg("KEVR"), int_arg(1), int_arg(2), int_arg(3), int_arg(20240102)},
       "NOTE: KEVR access library KEVR version 1.2.3 of 20240102."},
      {705, 14, {text_arg("/data/stk"), int_arg(20)}, "ERROR: The database in /data/stk could not be opened for SETID 20."},
      {705, 27, {text_arg("PERMNOs")}, "NOTE: No keys were given: all PERMNOs are read in sequence."},
      {705, 32, {int_arg(int32_t(0x8001F857))}, "ERROR: The INSET= data set could not be opened (code 0x8001F857)."},
      {705, 92, {text_arg("PERMNO"), text_arg("99999")}, "WARNING: PERMNO 99999 was not found."},
      {705, 200, {int_arg(19990101), int_arg(19981231)},
       "WARNING: The RANGE begins on 19990101, after its end 19981231: the two dates are swapped."},
      {705, 400, {int_arg(19900131), int_arg(19991231), text_arg("PERMNO"), text_arg("10001")},
       "WARNING: The RANGE lies outside the data from 19900131 to 19991231 of PERMNO 10001."},
      {939, 187, {text_arg("FOO")}, "ERROR: The LIBNAME option FOO is not known."},
      {939, 96, {int_arg(99999999)}, "WARNING: Key 99999999 was not found."},
      {705, 4711, {int_arg(1)}, "NOTE: Message 705/4711 (1)."},
  };
  for (const Case& c : cases) {
    s.sv->ypmlog(c.set, c.number, int(c.args.size()), c.args.data());
    EXPECT_EQ(s.take(), std::string(c.line) + "\n");
  }
  EXPECT_EQ(s.host.messages().count(705, 92), 1);
  // Through the module-side wrapper, which types its arguments itself.
  qel_svc = s.sv;
  ypmlog(705, 225, "KEVRLINKPATH", "");
  EXPECT_EQ(s.take(), "ERROR: The KEVRLINKPATH option needs a directory (given: '').\n");
}

TEST(Messages, XprrlogGivesQelsTextOfAFailedCall) {
  HostSession s;
  s.sv->xprrlog(0, 0);  // the call did not fail: nothing to say
  EXPECT_EQ(s.take(), "");
  s.sv->xprrlog(0, QEL_RC_NOVAR);
  s.sv->xprrlog(3, QEL_RC_NOVAR);
  s.sv->xprrlog(0, int32_t(0x80012345));
  EXPECT_EQ(s.take(),
            "ERROR: The variable is not in the data set.\n"
            "NOTE: The variable is not in the data set.\n"
            "ERROR: A QEL service failed with code 0x80012345.\n");
  // After a failure the stand-in knows the detail, and says it for that code.
  s.host.messages().set_failure(QEL_RC_NOVAR, "Variable GVKEY is not in data set WORK.KEYS");
  s.sv->xprrlog(0, QEL_RC_NOVAR);
  s.sv->xprrlog(0, QEL_RC_NOFILE);
  EXPECT_EQ(s.take(),
            "ERROR: Variable GVKEY is not in data set WORK.KEYS.\n"
            "ERROR: The physical file does not exist or cannot be read.\n");
}

TEST(PrintDestination, LinesShowWhenFlushedInOrder) {
  HostSession s;
  EXPECT_EQ(s.sv->ypselec(0, -2), 0);
  EXPECT_TRUE(s.host.messages().listing_selected());
  QEL_ARG lib[] = {text_arg("S       ")};
  s.sv->ypsout("%3tLIBNAME %8b ", 1, lib);
  QEL_ARG n[] = {int_arg(26)};
  s.sv->ypsout("%12t      imemcnt = %d ", 1, n);
  EXPECT_EQ(s.take(), "");  // not flushed yet
  EXPECT_EQ(s.sv->ypoflsh(0), 0);
  EXPECT_EQ(s.take(), "  LIBNAME S        \n" + std::string(17, ' ') + "imemcnt = 26 \n");
  s.sv->ypsout("%12t        ;", 0, nullptr);
  EXPECT_EQ(s.sv->ypselec(0, 0), 0);  // back to the default flushes too
  EXPECT_FALSE(s.host.messages().listing_selected());
  EXPECT_EQ(s.take(), std::string(19, ' ') + ";\n");
  EXPECT_EQ(s.sv->ypselec(3, -2), QEL_RC_BADARG);
  EXPECT_EQ(s.sv->ypoflsh(1), QEL_RC_BADARG);
  // The runner flushes what was left on the print file before a statement
  // runs and after it.
  s.sv->ypsout("left over", 0, nullptr);
  EXPECT_EQ(s.run("%put done;"), 0);
  EXPECT_EQ(s.take(), "left over\ndone\n");
}

}  // namespace
