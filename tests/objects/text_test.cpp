// Text, number and date helpers, and the type-name table.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "obj_fixture.h"

namespace {

using objtest::ObjTest;

TEST(TextTest, CaseAndTrimming) {
  // Both functions change the text in place, hence an array and not a literal; digits, the dash
  // and the blank pass through unchanged.
  char t[] = "Ab-Z9 q";
  EXPECT_STREQ(kevr_util_lowercase(t), "ab-z9 q");
  EXPECT_STREQ(kevr_util_uppercase(t), "AB-Z9 Q");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"   ", ""}, {"", ""}, {"a b  ", "a b"}, {"x\t\r\n\v\f ", "x"}, {" lead", " lead"}};
  // The trimmer writes into its argument, so each literal is copied first. Only white space at the
  // end goes; the leading blank of " lead" stays.
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_STREQ(kevr_util_strtrim(s.data()), c.out) << '"' << c.in << '"';
  }
}

// The X behind each field is a guard: it must survive, since a field of width 8 owns 8 bytes and
// no terminator. Trailing blanks turn into zero bytes, a full field stays as it is and therefore
// unterminated, and a blank between characters is kept.
TEST(TextTest, FixedWidthFields) {
  char field[9] = {'A', 'B', ' ', ' ', ' ', ' ', ' ', ' ', 'X'};
  kevr_util_strtrimfill(field, 8);
  EXPECT_EQ(std::memcmp(field, "AB\0\0\0\0\0\0X", 9), 0);
  char full[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'X'};
  kevr_util_strtrimfill(full, 8);
  EXPECT_EQ(std::memcmp(full, "ABCDEFGHX", 9), 0);
  char inner[5] = {'A', ' ', 'B', ' ', 'X'};
  kevr_util_strtrimfill(inner, 4);
  EXPECT_EQ(std::memcmp(inner, "A B\0X", 5), 0);
}

// The text is cut at the first delimiter and the rest is returned. Without a delimiter the result
// is null and the text stays whole, so the last token is the text itself.
TEST(TextTest, Tokens) {
  char t[] = "a,b,c";
  char* rest = kevr_util_strtoken(t, ",");
  EXPECT_STREQ(t, "a");
  EXPECT_STREQ(rest, "b,c");
  char u[] = "abc";
  EXPECT_EQ(kevr_util_strtoken(u, ","), nullptr);
  EXPECT_STREQ(u, "abc");
  // The second argument is a set of characters, and empty tokens are not skipped: "a;;b" leaves
  // ";b", whose first token is empty, and only the next cut reaches "b".
  char v[] = "a;;b";
  rest = kevr_util_strtoken(v, ",;");
  EXPECT_STREQ(rest, ";b");
  EXPECT_STREQ(kevr_util_strtoken(rest, ";"), "b");
}

TEST(TextTest, NumericFields) {
  int i = 77;
  // 123456789012 does not fit in an int. The result is 34, the value of ERANGE on Linux, and the
  // target keeps its 77.
  EXPECT_EQ(kevr_util_cvt_t_i("123456789012", 12, &i), 34);
  EXPECT_EQ(i, 77);
  // Leading blanks are skipped and the number ends at the first character that is not a digit. The
  // width limits it as well: two characters of "1234" give 12.
  EXPECT_EQ(kevr_util_cvt_t_i("  42x", 5, &i), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(kevr_util_cvt_t_i("1234", 2, &i), 0);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(kevr_util_cvt_t_i("-7", 11, &i), 0);  // the copy stops at the text's end
  EXPECT_EQ(i, -7);
  int64_t l = 0;
  EXPECT_EQ(kevr_util_cvt_t_l("98765432101", 11, &l), 0);
  EXPECT_EQ(l, 98765432101LL);

  double d = 0;
  // The text has no decimal point; the third argument says how many of the last digits are
  // decimals. "012345" with 2 is 0123.45, and "-00150" with 3 is -00.150, the sign counting as one
  // of the 6 characters.
  EXPECT_EQ(kevr_util_cvt_t_d("012345", 6, 2, &d), 0);
  EXPECT_DOUBLE_EQ(d, 123.45);
  EXPECT_EQ(kevr_util_cvt_t_d("-00150", 6, 3, &d), 0);
  EXPECT_DOUBLE_EQ(d, -0.15);
  EXPECT_EQ(kevr_util_cvt_t_d("7", 6, 0, &d), 0);
  EXPECT_DOUBLE_EQ(d, 7.0);
  // Widths and decimals the work buffer cannot take are refused.
  d = 5;
  // In turn too wide, a negative number of decimals, and more decimals than characters. The text
  // has 31 characters, so width 29 is not cut short by its end, and d must keep the 5 set before.
  for (auto [w, dec] : std::vector<std::pair<int, int>>{{29, 2}, {6, -1}, {4, 5}}) {
    EXPECT_NE(kevr_util_cvt_t_d("1234567890123456789012345678901", w, dec, &d), 0) << w << "," << dec;
    EXPECT_EQ(d, 5.0);
  }
  float f = 0;
  EXPECT_EQ(kevr_util_cvt_t_f("012345", 6, 2, &f), 0);
  EXPECT_FLOAT_EQ(f, 123.45f);
  // 1e300 is a valid double but beyond a float. Unlike the integer conversion, this one reports
  // the range error and still stores infinity.
  EXPECT_EQ(kevr_util_cvt_t_f("1e300", 5, 0, &f), ERANGE);
  EXPECT_TRUE(std::isinf(f));
}

TEST(TextTest, NanMarkers) {
  double d = 0;
  float f = 0;
  kevr_util_set_nan(&d);
  kevr_util_set_nanf(&f);
  // The bits are compared because a NaN is unequal to everything, itself included.
  uint64_t db;
  uint32_t fb;
  std::memcpy(&db, &d, 8);
  std::memcpy(&fb, &f, 4);
  EXPECT_EQ(db, 0x7FFFFFFFFFFFFFFFull);
  EXPECT_EQ(fb, 0x7FFFFFFFu);
}

TEST(TextTest, DateFormsToDates) {
  int date = 0;
  // Two-digit years turn over between 49 and 50: 49 becomes 2049 and 50 becomes 1950.
  EXPECT_EQ(kevr_util_cvt_date_mmddyy_i("123149", &date), 0);
  EXPECT_EQ(date, 20491231);
  EXPECT_EQ(kevr_util_cvt_date_mmddyy_i("010150", &date), 0);
  EXPECT_EQ(date, 19500101);

  EXPECT_EQ(kevr_util_cvt_cdate_i("Thu Jan  1 00:00:00 1970", &date), 0);
  EXPECT_EQ(date, 19700101);
  EXPECT_EQ(kevr_util_cvt_cdate_i("Mon Dec 31 23:59:59 2001", &date), 0);
  EXPECT_EQ(date, 20011231);
  // In turn one character short, an unknown month, day 32 and a year before 1900. An empty text is
  // no error and gives date 0.
  for (const char* bad : {"Thu Jan  1 00:00:00 197", "Thu Jxn  1 00:00:00 1970",
                          "Thu Jan 32 00:00:00 1970", "Thu Jan  1 00:00:00 1899"})
    EXPECT_EQ(kevr_util_cvt_cdate_i(bad, &date), -1) << bad;
  EXPECT_EQ(kevr_util_cvt_cdate_i("", &date), 0);
  EXPECT_EQ(date, 0);

  for (const char* text : {"04-jul-2005", "04-JUL-2005", "04-Jul-2005", "04-Jul-2005   "}) {
    std::string s = text;
    // Reset on each pass, so that the date left by the spelling before cannot make this one pass.
    date = 0;
    EXPECT_EQ(kevr_util_cvt_ingdate2i(s.data(), &date), 0) << text;
    EXPECT_EQ(date, 20050704) << text;
  }
  // A day of one digit is refused, since the form has fixed columns; then an unknown month, day 32
  // and the year 1899.
  for (const char* bad : {"4-Jul-2005", "04-Jux-2005", "32-Jul-2005", "04-Jul-1899"}) {
    std::string s = bad;
    EXPECT_EQ(kevr_util_cvt_ingdate2i(s.data(), &date), -1) << bad;
  }
  std::string blank = "   ";
  EXPECT_EQ(kevr_util_cvt_ingdate2i(blank.data(), &date), 0);
  EXPECT_EQ(date, 0);

  EXPECT_EQ(kevr_util_cvt_cdate_i2("07/04/2005", &date), 0);
  EXPECT_EQ(date, 20050704);
  EXPECT_EQ(kevr_util_cvt_cdate_i2("", &date), 0);
  EXPECT_EQ(date, 0);
  date = 5;
  EXPECT_EQ(kevr_util_cvt_cdate_i2("07/04/05", &date), -1);  // too short to hold a year
  EXPECT_EQ(date, 5);
}

TEST(TextTest, DatesToDateForms) {
  // The longest form written here has 24 characters, which leaves one byte for the terminator.
  char out[25];
  EXPECT_EQ(kevr_util_cvt_i_ingdate(20050704, out), 0);
  EXPECT_STREQ(out, "04-JUL-2005");
  // 99999999 is no calendar date but is accepted and written as the last day of 2299; 0 gives an
  // empty text.
  EXPECT_EQ(kevr_util_cvt_i_ingdate(99999999, out), 0);
  EXPECT_STREQ(out, "31-DEC-2299");
  EXPECT_EQ(kevr_util_cvt_i_ingdate(0, out), 0);
  EXPECT_STREQ(out, "");
  // Month 13 is refused with a message on standard output, not standard error, so that is the
  // stream captured.
  testing::internal::CaptureStdout();
  EXPECT_EQ(kevr_util_cvt_i_ingdate(20051304, out), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "20051304 is not a valid date\n");

  EXPECT_EQ(kevr_util_cvt_i_cdate(20050203, out), 0);
  // 24 characters means the newline that ctime would add is not there. Only the day and the year
  // are compared below; the time of day between them is left open.
  EXPECT_EQ(std::strlen(out), 24u);
  EXPECT_EQ(std::string(out).substr(0, 10), "Thu Feb  3");
  EXPECT_EQ(std::string(out).substr(20), "2005");
  // February 2005 has 28 days, so the 30th becomes March 2 and is not refused.
  EXPECT_EQ(kevr_util_cvt_i_cdate(20050230, out), 0);  // rolls into March
  EXPECT_EQ(std::string(out).substr(4, 6), "Mar  2");
  EXPECT_EQ(kevr_util_cvt_i_cdate(19691231, out), -1);
  EXPECT_EQ(kevr_util_cvt_i_cdate(21060101, out), -1);
  int back = 0;
  EXPECT_EQ(kevr_util_cvt_i_cdate(19991231, out), 0);
  EXPECT_EQ(kevr_util_cvt_cdate_i(out, &back), 0);
  EXPECT_EQ(back, 19991231);
}

// The nodes of a parsed list, as (low, high) pairs; the list is released.
std::vector<std::pair<int, int>> drain(KEVR_RNGLIST* list) {
  std::vector<std::pair<int, int>> out;
  while (list != nullptr) {
    out.emplace_back(list->low, list->high);
    // The successor is read before the node is freed, because afterwards the node may not be
    // touched. A null list gives an empty vector.
    KEVR_RNGLIST* next = list->next;
    std::free(list);
    list = next;
  }
  return out;
}

TEST(TextTest, RangeLists) {
  using V = std::vector<std::pair<int, int>>;
  // Comma and blank both separate entries, and a single number becomes a range whose two ends are
  // equal. 2147483647 is the largest number that fits in an int.
  struct Good {
    const char* text;
    V want;
  } good[] = {
      {"1-5,8 10", {{1, 5}, {8, 8}, {10, 10}}},
      {"7", {{7, 7}}},
      {"2147483647", {{2147483647, 2147483647}}},
      {"3-3", {{3, 3}}},
  };
  for (const Good& g : good) {
    KEVR_RNGLIST* list = nullptr;
    EXPECT_EQ(kevr_util_parse_rnglist(&list, g.text), 0) << g.text;
    EXPECT_EQ(drain(list), g.want) << g.text;
  }
  // Nodes parsed before the error stay in the list, so a caller has to free it after a failure
  // too: "1,2," fails at its end and still leaves 1 and 2. In "1, 2" the blank is a second
  // separator with no number before it.
  struct Bad {
    std::string text;
    const char* message;
    V kept;
  } bad[] = {
      {"5-1", "Error - Range 5-1 of the list runs downwards\n5-1\n", {}},
      {"1, 2", "Error - A number is missing before ' ' in the list\n1, 2\n", {{1, 1}}},
      {"1,2,", "Error - The list ends where a number belongs\n1,2,\n", {{1, 1}, {2, 2}}},
      {"-4", "Error - A number is missing before '-' in the list\n", {}},
      {"1-2-3", "Error - A number is missing before '-' in the list\n", {}},
      {"4;5", "Error - Invalid character ';' in the list\n4;5\n", {}},
      {"2147483648", "Error - A number of the list is larger than 2147483647\n", {}},
      {"1,99999999999", "larger than 2147483647", {{1, 1}}},
      {std::string(256, '1'), "Invalid list length 256", {}},
      {"", "Invalid list length 0", {}},
  };
  for (const Bad& b : bad) {
    KEVR_RNGLIST* list = reinterpret_cast<KEVR_RNGLIST*>(0x1);  // set to null first
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_util_parse_rnglist(&list, b.text.c_str()), -1) << b.text;
    const std::string err = testing::internal::GetCapturedStderr();
    // Searched for as a part of the output, so a message in the table may be just a piece of what
    // is written.
    EXPECT_NE(err.find(b.message), std::string::npos) << b.text << ": " << err;
    EXPECT_EQ(drain(list), b.kept) << b.text;
  }
}

TEST_F(ObjTest, CharacterReplacementAndXml) {
  char out[64] = "";
  // The replacement may contain the character it replaces: each dash becomes two, and the new
  // dashes are not replaced again.
  EXPECT_EQ(kevr_util_replace_char_str("a-b-c", out, '-', "--"), 0);
  EXPECT_STREQ(out, "a--b--c");
  out[0] = '\0';
  EXPECT_EQ(kevr_util_replace_char_str("abc", out, '-', "x"), 0);
  EXPECT_STREQ(out, "abc");

  // The limit counts characters without the terminator, so 63 is the most that a buffer of 64 can
  // take.
  EXPECT_EQ(kevr_util_replace_xml_char("a<b & c", out, 63), 0);
  EXPECT_STREQ(out, "a&lt;b &amp; c");
  EXPECT_EQ(kevr_util_replace_xml_char("\"'>&", out, 63), 0);
  EXPECT_STREQ(out, "&quot;&apos;&gt;&amp;");
  std::strcpy(out, "unchanged");
  // Reported straight to standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_util_replace_xml_char("<<<", out, 11), -1);  // 12 characters
  EXPECT_NE(testing::internal::GetCapturedStderr().find("8743 2055 "), std::string::npos);
  EXPECT_STREQ(out, "unchanged");
}

// A text of 400 characters grows to 2000 as its entities are made: no fixed
// work buffer limits or overruns it.
TEST_F(ObjTest, LongXmlTextGrowsPast500) {
  // Each & becomes the five characters of its entity, 400 * 5 = 2000. A limit of 2000 is just
  // enough, with the 2001st byte for the terminator, and 1999 is refused.
  const std::string src(400, '&');
  std::vector<char> out(2001, 'x');
  ASSERT_EQ(kevr_util_replace_xml_char(src.c_str(), out.data(), 2000), 0);
  std::string want;
  for (int i = 0; i < 400; ++i) want += "&amp;";
  EXPECT_EQ(std::string(out.data()), want);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_util_replace_xml_char(src.c_str(), out.data(), 1999), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("8743 2055 "), std::string::npos);
}

TEST_F(ObjTest, TypeNames) {
  // Case does not matter in a name. Several known names have the number 0, so a caller must test
  // for -1 and not for zero to see a failure.
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"STK", 1},
      {"kevr_stk_header_num", 50},
      {"KEVR_STK_HEADER_NUM", 50},
      {"Kevr_FaItem_Num", 50},
      {"kevr_shares_imp_num", 0},
      {"kevr_subtype_num", 0},
      {"cal", 0},
      {"kevr_set_cal_num", 0},
      {"kevr_port_end", 0},
      {"ind_all", 8191},
      {"ind_levels", 7168},
      {"kevr_sub_ftnt_num", 43},
      {"kevr_qtn_css_num", 118},
      {"kevr_cal_arr_time_num", 24},
      {"kevr_itm_info_zmb_itm_xref", 356},
      {"kevr_ovu_parms_num", 454},
      {"ind_weight_assign", 13},
  };
  for (const Case& c : cases) EXPECT_EQ(kevr_util_convtype(c.name), c.number) << c.name;
  EXPECT_TRUE(nothing_reported());
  for (const char* bad : {" stk", "stk ", "", "kevr_shares_num_x"}) {
    // Cleared on each pass, so that the report of one bad name cannot stand in for the next.
    // Blanks around a name are not trimmed; they make it unknown.
    clear_reports();
    EXPECT_EQ(kevr_util_convtype(bad), -1) << '"' << bad << '"';
    EXPECT_TRUE(reported(3010, 2051)) << bad;
  }
  clear_reports();
  // A null name gives the same -1 as an unknown one but is reported under a different pair of
  // codes.
  EXPECT_EQ(kevr_util_convtype(nullptr), -1);
  EXPECT_TRUE(reported(3009, 2050));
}

}  // namespace
