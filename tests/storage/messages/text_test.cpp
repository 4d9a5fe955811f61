// The message formatter, the white-space squeeze and the integer order.
#include <gtest/gtest.h>

#include <cstdint>

#include <climits>
#include <string>
#include <vector>

#include "kevr.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_detail::msg_arg;

// The buffer is filled with 0x7f, so a formatter that writes no terminator leaves filler in the
// result instead of an accidental zero. `size` counts the terminator too.
std::string fmt(const char* f, std::vector<KEVR_MSG_ARG> args, size_t size = 512) {
  std::string out(size, '\x7f');
  int n = kevr_msg_format(out.data(), size, f, args.data(), int(args.size()));
  // The return value is the length really stored, also when the text is cut, unlike snprintf,
  // which gives the length it would have needed. The copy made by c_str() then drops the filler
  // behind the terminator.
  EXPECT_EQ(size_t(n), std::strlen(out.c_str()));
  return out.c_str();
}

// A `*` takes an argument of its own ahead of the value: in the row with "%*d|%-*d|%.*f" the pairs
// 4 and 1, 3 and 2, 2 and 0.5 give "   1", "2  " and "0.50". The last row passes an argument that
// no conversion uses, and it leaves no trace.
TEST(MsgFormat, ConversionsFlagsWidthAndPrecision) {
  struct Case {
    const char* format;
    std::vector<KEVR_MSG_ARG> args;
    const char* out;
  } cases[] = {
      {"%d|%5d|%-5d|%05d|%+d", {msg_arg(42), msg_arg(42), msg_arg(42), msg_arg(-42), msg_arg(7)}, "42|   42|42   |-0042|+7"},
      {"%i %u %x %X %o %#x", {msg_arg(-3), msg_arg(7u), msg_arg(255), msg_arg(255), msg_arg(8), msg_arg(255)}, "-3 7 ff FF 10 0xff"},
      {"%u %x", {msg_arg(-1), msg_arg(-1)}, "4294967295 ffffffff"},  // an int shown unsigned keeps 32 bits
      {"%ld %lu %lld", {msg_arg(-5L), msg_arg(5UL), msg_arg(LLONG_MIN)}, "-5 5 -9223372036854775808"},
      {"%f %.2f %8.3f %e %g %G", {msg_arg(1.5), msg_arg(2.345), msg_arg(3.14159), msg_arg(1234.5), msg_arg(0.0001), msg_arg(1e20)},
       "1.500000 2.35    3.142 1.234500e+03 0.0001 1E+20"},
      {"[%s] [%.3s] [%6s] [%-6s]", {msg_arg("abc"), msg_arg("abcdef"), msg_arg("ab"), msg_arg("ab")}, "[abc] [abc] [    ab] [ab    ]"},
      {"%c%c %% 100%%", {msg_arg('o'), msg_arg(int('k'))}, "ok % 100%"},
      {"%*d|%-*d|%.*f", {msg_arg(4), msg_arg(1), msg_arg(3), msg_arg(2), msg_arg(2), msg_arg(0.5)}, "   1|2  |0.50"},
      {"%hd %zu", {msg_arg(short(3)), msg_arg(size_t(9))}, "3 9"},
      {"no conversions", {msg_arg(1)}, "no conversions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(fmt(c.format, c.args), c.out);
  }
}

TEST(MsgFormat, MismatchesAreRenderedAsText) {
  struct Case {
    const char* format;
    std::vector<KEVR_MSG_ARG> args;
    // Null marks the row whose result is checked by its length alone.
    const char* out;
  } cases[] = {
      {"%d", {msg_arg("text")}, "text"},        // a string where a number is expected
      {"%s", {msg_arg(12)}, "12"},              // a number where a string is expected
      {"%f", {msg_arg(3)}, "3"},
      {"%d", {msg_arg(2.5)}, "2.5"},
      {"%c", {msg_arg("xy")}, "xy"},
      {"%s", {msg_arg(nullptr)}, "(null)"},
      {"%s and %d", {msg_arg("a")}, "a and "},  // no argument left: nothing
      {"%n%s", {msg_arg("x")}, "%nx"},          // %n is never applied
      {"%q %y", {}, "%q %y"},                    // unknown conversions stay as they are
      {"tail %", {}, "tail %"},
      {"tail %-08.", {}, "tail %-08."},
      {"%99999999999d|", {msg_arg(1)}, nullptr},  // huge width: clamped, no overrun
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // 4000 bytes leave room beyond the clamped width, so the length of 1001 comes from the clamp,
    // 1000 columns and the bar, and not from the end of the buffer.
    std::string got = fmt(c.format, c.args, 4000);
    if (c.out) EXPECT_EQ(got, c.out);
    else EXPECT_EQ(got.size(), 1001u);
  }
}

TEST(MsgFormat, OutputIsBoundedByTheBufferSize) {
  // Eight bytes hold seven characters and the terminator, so the second string is lost entirely.
  EXPECT_EQ(fmt("%s-%s", {msg_arg("abcdef"), msg_arg("ghij")}, 8), "abcdef-");
  // The padded text is "    1"; two characters fit, both of them padding.
  EXPECT_EQ(fmt("%5d", {msg_arg(1)}, 3), "  ");
  EXPECT_EQ(fmt("abc", {}, 1), "");
  char one = 'z';
  // With size 0 not even a terminator may be written, which the untouched 'z' shows.
  EXPECT_EQ(kevr_msg_format(&one, 0, "abc", nullptr, 0), 0);
  EXPECT_EQ(one, 'z');
}

TEST(Squeeze, TrimsAndCollapsesWhiteSpace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  a \t b  ", "a b"},
      {"", ""},
      {"     ", ""},
      {"a\t\tb", "a b"},
      {"plain text", "plain text"},
      {"\n\r\v\fx\ny\r\n", "x y"},
      {"a  b   c", "a b c"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    // The squeeze works in place and does not change the length the std::string keeps, hence the
    // comparison through c_str().
    kevr_util_squeeze(s.data());
    EXPECT_STREQ(s.c_str(), c.out) << "input [" << c.in << "]";
  }
  kevr_util_squeeze(nullptr);  // tolerated
}

// The key must be the first member, since the comparator gets only the record's address. r7 and
// r7b differ in payload and still compare equal.
TEST(CmpInt, OrdersRecordsByTheirLeadingInt) {
  struct Rec {
    int key;
    double payload;
  } r7{7, 1.0}, r9{9, 0.0}, r7b{7, 5.0};
  EXPECT_LT(kevr_cmp_int(&r7, &r9), 0);
  EXPECT_GT(kevr_cmp_int(&r9, &r7), 0);
  EXPECT_EQ(kevr_cmp_int(&r7, &r7b), 0);
  int a = -5, b = 3;
  EXPECT_LT(kevr_cmp_int(&a, &b), 0);
  // Keys of mixed sign in an array sort ascending through qsort.
  int keys[] = {5, -2, 100, 0, -77};
  std::qsort(keys, 5, sizeof(int), kevr_cmp_int);
  EXPECT_EQ(keys[0], -77);
  EXPECT_EQ(keys[4], 100);
  // Keys 2^31 or more apart keep their order.
  int lo = INT32_MIN, hi = INT32_MAX, one = 1, minus = -1;
  // Subtracting the keys would not do here: INT32_MIN - INT32_MAX is -4294967295, which does not
  // fit an int and would wrap to 1, the wrong sign.
  EXPECT_LT(kevr_cmp_int(&lo, &hi), 0);
  EXPECT_GT(kevr_cmp_int(&hi, &lo), 0);
  EXPECT_LT(kevr_cmp_int(&minus, &hi), 0);
  EXPECT_GT(kevr_cmp_int(&one, &lo), 0);
}

}  // namespace
