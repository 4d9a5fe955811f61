// QEL's text and number routines as the engines call them: fields of a given
// width, texts that may end early at a NUL, numbers read from and written
// into fixed fields, names of up to four levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host_session.h"

namespace {

TEST(TextRoutines, WzstoptLooksForACharacterOfTheSet) {
  HostSession s;
  struct Case {
    const char* text;
    // The length is passed by hand because "C\0B" holds a NUL: strlen would give 1, and the B
    // behind the NUL would never be offered to the routine.
    int len;
    const char* set;
    // 1 when a character of the set is found, else 0. For three blanks the default "Z" is looked
    // up instead, so the set "ZY" gives 1 and "BD" gives 0.
    int want;
  } cases[] = {
      {"P  ", 3, "BD", 0}, {"D  ", 3, "BD", 1}, {"JB ", 3, "BD", 1}, {"XXB", 2, "BD", 0},  // only `len` characters
      {"C\0B", 3, "BD", 0},                                                              // the text ends at its NUL
      {"   ", 3, "BD", 0}, {"   ", 3, "ZY", 1},                                          // no text: the default "Z" decides
      {"", 0, "BD", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(s.sv->wzstopt(c.text, c.len, c.set, "Z"), c.want) << c.text << "/" << c.set;
}

TEST(TextRoutines, WzrlchrReadsNumbersAndRefusesTheRest) {
  HostSession s;
  struct Case {
    const char* text;
    int mode;
    int rc;
    // NAN marks a case that must give a missing value.
    double d;
    // The integer result drops the fraction, so -12.5 gives -12. 3000000000 is refused in mode 1,
    // being above the int32_t limit of 2147483647.
    int32_t i;
  } cases[] = {
      {"19950630", 1, 0, 19950630, 19950630}, {"  950630 ", 1, 0, 950630, 950630},
      {"999", 0, 0, 999, 999},                {"-12.5", 0, 0, -12.5, -12},
      {"1e3", 0, 0, 1000, 1000},              {"12.5", 1, QEL_RC_NONUMBER, NAN, 0},  // mode 1 takes integers only
      {"", 0, QEL_RC_NONUMBER, NAN, 0},       {"12a", 0, QEL_RC_NONUMBER, NAN, 0},
      {"0x1F", 0, QEL_RC_NONUMBER, NAN, 0},   {"nan", 0, QEL_RC_NONUMBER, NAN, 0},
      {"inf", 0, QEL_RC_NONUMBER, NAN, 0},    {"1e999", 0, QEL_RC_NONUMBER, NAN, 0},
      {"3000000000", 1, QEL_RC_NONUMBER, NAN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 7, so a refused text passes only if the call itself stores a missing value
    // and a zero.
    double d = 7;
    int32_t i = 7;
    EXPECT_EQ(s.sv->wzrlchr(c.text, int(std::strlen(c.text)), c.mode, &d, &i, 0), c.rc);
    // NAN compares unequal even to itself, so the missing result needs wzmis rather than
    // EXPECT_EQ.
    if (std::isnan(c.d)) EXPECT_TRUE(s.sv->wzmis(d));
    else EXPECT_EQ(d, c.d);
    EXPECT_EQ(i, c.i);
  }
  // The length is the caller's: characters past it are not read.
  double d = 0;
  int32_t i = 0;
  EXPECT_EQ(s.sv->wzrlchr("1234xyz", 4, 1, &d, &i, 0), 0);
  EXPECT_EQ(i, 1234);
  std::string longtext(100, '1');
  // A hundred ones are about 1.1e99, which a double can hold, so this refusal is not one of range
  // as with 1e999.
  EXPECT_EQ(s.sv->wzrlchr(longtext.data(), int(longtext.size()), 0, &d, &i, 0), QEL_RC_NONUMBER);
}

TEST(TextRoutines, NumbersAndTextsInFixedFields) {
  HostSession s;
  struct Case {
    int32_t value;
    int width;
    int rc;
    const char* field;
  } nums[] = {{950131, 7, 0, " 950131"}, {131, 6, 0, "   131"}, {-42, 5, 0, "  -42"},
              {19950131, 8, 0, "19950131"}, {19950131, 6, QEL_RC_NOFIT, "******"}};
  for (const Case& c : nums) {
    char f[16];
    // The widest field is 8 of the 16 bytes, so a '#' always follows the field to show an overrun.
    std::memset(f, '#', sizeof f);
    EXPECT_EQ(s.sv->wzclchr(c.value, f, c.width), c.rc) << c.value;
    EXPECT_EQ(std::string(f, size_t(c.width)), c.field);
    EXPECT_EQ(f[c.width], '#');  // nothing written past the field
  }

  char field[18] = "950201-950228    ";
  // The width 17 leaves out the terminating NUL. The 13 characters of text move right by the four
  // trailing blanks, and 'l' moves them back.
  s.sv->wzstjls(field, 17, 'r', 0, 0);
  EXPECT_STREQ(field, "    950201-950228");
  s.sv->wzstjls(field, 17, 'l', 0, 0);
  EXPECT_STREQ(field, "950201-950228    ");

  char path[12] = "/lib/";
  // Twelve bytes hold 11 characters and the NUL; "/lib/" takes 5, which leaves room for the 6 of
  // "stk_in".
  EXPECT_EQ(s.sv->wzstcat(path, 12, "stk_inp.dat", 11), 11);  // cut at the buffer, terminated
  EXPECT_STREQ(path, "/lib/stk_in");
  char code[6] = {'A', '\0', 'B', '\0', 'C', '\0'};
  s.sv->wzstrns(code, 5, '\0', ' ');
  EXPECT_EQ(std::string(code, 5), "A B C");
  char up[] = "mixed Case 1";
  s.sv->wzbcup(up, int(std::strlen(up)));
  EXPECT_STREQ(up, "MIXED CASE 1");
  EXPECT_EQ(s.sv->wzcichr("permno", "PERMNO", 6), 0);
  EXPECT_NE(s.sv->wzcichr("permno", "PERMCO", 6), 0);
}

TEST(TextRoutines, ZnamdivSplitsUpToFourLevels) {
  HostSession s;
  struct Case {
    const char* text;
    int rc;
    int n;
    const char* parts[4];
  } cases[] = {
      {"ZQV920S", 0, 1, {"ZQV920S"}},
      {"myentry.FILEFMT", 0, 2, {"myentry", "FILEFMT"}},
      {"mylib.mycat.myentry", 0, 3, {"mylib", "mycat", "myentry"}},
      {" a . b.c .DATA ", 0, 4, {"a", "b", "c", "DATA"}},
      {"a.b.c.d.e", QEL_RC_BADNAME, 0, {}},
      {"a..b", QEL_RC_BADNAME, 0, {}},
      {"", QEL_RC_BADNAME, 0, {}},
      {"a.", QEL_RC_BADNAME, 0, {}},
      {"a.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", QEL_RC_BADNAME, 0, {}},  // 33 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char parts[4][32];
    // Starts at -1 so that a refused name must set the count to 0.
    int n = -1;
    EXPECT_EQ(s.sv->znamdiv(c.text, int(std::strlen(c.text)), parts, &n), c.rc);
    EXPECT_EQ(n, c.n);
    // Stops at the expected count, since the remaining entries of c.parts are null and cannot
    // become a std::string.
    for (int i = 0; i < c.n; ++i) {
      std::string want = c.parts[i];
      // Each level fills its 32 bytes with blanks and has no terminator, so the whole field is
      // compared.
      want.resize(32, ' ');
      EXPECT_EQ(std::string(parts[i], 32), want);
    }
  }
}

}  // namespace
