// The stand-in's own handling of QEL message formats and typed arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "msglog.h"
#include "qel_services.h"
#include "qelfmt.h"

namespace {

using qelhost::QArg;
using qelhost::qel_format;

// The braces clear every other field first, so an argument carries only its kind and the matching
// value.
QEL_ARG int_arg(int64_t v) { QEL_ARG a{}; a.kind = QEL_ARG_INT; a.i = v; return a; }
// Keeps the caller's pointer and no length, so the text must outlive the argument; a text without
// a terminator needs an integer before it that gives its length.
QEL_ARG text_arg(const char* s) { QEL_ARG a{}; a.kind = QEL_ARG_TEXT; a.s = s; return a; }

// The digit before z picks the prefix: 1 ERROR, 2 WARNING, 3 NOTE, 0 none. A starred text uses two
// arguments, the length and then the text, so 3 with ABCDEF prints ABC.
TEST(QelFormat, DirectivesAreInterpretedByTheStandIn) {
  struct Case {
    const char* fmt;
    std::vector<QArg> args;
    const char* want;
  } cases[] = {
      {"a%nb%n", {}, "a\nb\n"},
      {"%1zbad", {}, "ERROR: bad"},
      {"%2zhm %3zok %0zplain", {}, "WARNING: hm NOTE: ok plain"},
      {"[%*s]", {QArg::of_int(3), QArg::of_str("ABCDEF")}, "[ABC]"},
      {"[%.*s]", {QArg::of_int(2), QArg::of_str("XYZ")}, "[XY]"},
      {"%d|%5d|%-4d|%x", {QArg::of_int(-7), QArg::of_int(42), QArg::of_int(3), QArg::of_int(-1)}, "-7|   42|3   |ffffffff"},
      {"%5.2f %g", {QArg::of_dbl(3.14159), QArg::of_dbl(0.5)}, " 3.14 0.5"},
      {"100%% %s", {QArg::of_str("done")}, "100% done"},
      {"%s and %d", {QArg::of_str("one")}, "one and ?"},       // missing arguments never read memory
      {"%q stays", {}, "%q stays"},                             // not a directive
      {"%s", {QArg::of_int(12)}, "12"},                         // kind mismatch shows the value
      {"%n%n%n", {}, "\n\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(qel_format(c.fmt, c.args), c.want) << c.fmt;
}

TEST(QelFormat, SlotsTellCountedTexts) {
  // The z directive takes no argument, while the starred text takes two slots: slot 0 is its
  // integer length and slot 1 the counted text. The other four directives take one each, which
  // makes six.
  auto slots = qelhost::qel_format_slots("%1zx %*s y %s %d %ld %f");
  ASSERT_EQ(slots.size(), 6u);
  EXPECT_EQ(slots[0].kind, QArg::INT);
  EXPECT_TRUE(slots[1].counted);
  EXPECT_FALSE(slots[2].counted);
  EXPECT_EQ(slots[4].size, 8);
  EXPECT_EQ(slots[5].kind, QArg::DBL);
}

TEST(QelFormat, CountedTextIsNeverReadPastItsLength) {
  // A token text without a terminator, exactly as long as its length says;
  // the sanitizer build catches any read beyond it.
  char* t = static_cast<char*>(std::malloc(4));
  std::memcpy(t, "ROWS", 4);
  QEL_ARG args[] = {int_arg(4), text_arg(t)};
  // The format ties argument 1 to the 4 in argument 0, so the copy ends after four bytes without
  // looking for a terminator.
  auto copied = qelhost::copy_args("%1zExpecting \"=\" after %*s.", 2, args);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[1].s, "ROWS");
  // Without a format, a text after an integer is bounded by that integer too.
  auto plain = qelhost::copy_args(nullptr, 2, args);
  EXPECT_EQ(plain[1].s, "ROWS");
  std::free(t);
}

TEST(MessageLog, RecordsAndPrintsWithItsOwnTexts) {
  std::ostringstream out;
  qelhost::MessageLog log(&out);
  const char name[] = "ROWS";
  QEL_ARG a7[] = {int_arg(4), text_arg(name)};
  log.ypmlog(705, 7, 2, a7);
  QEL_ARG a8[] = {int_arg(5), text_arg("LABEL")};
  log.ypmlog(939, 8, 2, a8);
  QEL_ARG unknown[] = {text_arg("x"), int_arg(3)};
  // Number 4711 has no text of its own, so the log prints the number pair and its arguments, texts
  // quoted and integers bare.
  log.ypmlog(705, 4711, 2, unknown);
  // These lengths include the terminator: 12 for the 11 characters of the text, which prints
  // without it.
  log.wrmksub(1, "Engine text", 12, nullptr, 0);
  log.wrmksub(2, "ENGNOT", 7, "KEVRENG1", 9);
  QEL_ARG lib[] = {int_arg(8), text_arg("T       ")};
  // All 8 counted characters are kept, trailing blanks too. The line break splits the output but
  // not the record, so the total is 3 + 2 + 1 = 6.
  log.xpslog("First %*s line%nsecond line", 2, lib);
  EXPECT_EQ(out.str(),
            "ERROR: Expecting \"=\" after the LIBNAME option ROWS.\n"
            "ERROR: The value of the LIBNAME option LABEL is longer than 256 characters.\n"
            "NOTE: Message 705/4711 (\"x\", 3).\n"
            "ERROR: Engine text\n"
            "ERROR: The engine KEVRENG1 does not supply the routine ENGNOT.\n"
            "First T        line\nsecond line\n");
  EXPECT_EQ(log.count(705, 7), 1);
  EXPECT_EQ(log.count(939, 8), 1);
  const auto& r = log.records();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].args.size(), 2u);
  EXPECT_EQ(r[0].args[0].i, 4);
  EXPECT_EQ(r[0].args[1].s, "ROWS");
  // The later ENGNOT error, sent as request type 2, does not replace the text of the type 1
  // request.
  EXPECT_EQ(log.last_request_error(), "ERROR: Engine text");
}

TEST(MessageLog, YpsstrStaysInsideTheBuffer) {
  qelhost::MessageLog log(nullptr);
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  QEL_ARG a[] = {int_arg(10), text_arg("0123456789")};
  // Size 6 leaves room for five characters and the terminator, so the result is 5 and buf[6] keeps
  // its x. The record still holds the uncut text.
  int n = log.ypsstr(buf, 6, "%1z%*s", 2, a);
  EXPECT_EQ(n, 5);
  EXPECT_STREQ(buf, "ERROR");
  EXPECT_EQ(buf[6], 'x');
  // With no buffer nothing is written and the result is 0, yet the message is recorded, hence two
  // records below.
  EXPECT_EQ(log.ypsstr(nullptr, 0, "abc", 0, nullptr), 0);
  ASSERT_EQ(log.records().size(), 2u);
  EXPECT_EQ(log.records()[0].text, "ERROR: 0123456789");
}

}  // namespace
