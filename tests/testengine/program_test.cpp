// The statement parser of the runner.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "listing.h"
#include "program.h"

namespace {

using qelhost::Statement;

TEST(Program, ParsesEachStatementKind) {
  auto st = qelhost::parse_program(
      "libname t qeletest '/data/it''s' ROWS=5 LABEL='x y' CATPRINT;\n"
      "/* a comment; with a semicolon */ libname t clear;\n"
      "proc contents data=t._all_; proc contents data=T.Prices;\n"
      "proc print data=t.prices (obs=3); run; proc print data=t.names; quit;");
  // The comment, run and quit add no entries, and the semicolon inside the comment ends nothing.
  ASSERT_EQ(st.size(), 6u);
  EXPECT_EQ(st[0].kind, Statement::LIBNAME);
  EXPECT_EQ(st[0].libref, "t");
  EXPECT_EQ(st[0].engine, "qeletest");
  // A doubled quote inside the quoted path stands for one quote.
  EXPECT_EQ(st[0].path, "/data/it's");
  // Options are kept as raw tokens: ROWS, =, 5, LABEL, =, 'x y' and CATPRINT make seven. A quoted
  // token keeps its quotes, unlike the path.
  ASSERT_EQ(st[0].options.size(), 7u);
  EXPECT_EQ(st[0].options[5].text, "'x y'");
  EXPECT_EQ(st[0].options[6].text, "CATPRINT");
  EXPECT_EQ(st[1].kind, Statement::CLEAR);
  // Lines count from 1, and this statement follows a comment on the second line.
  EXPECT_EQ(st[1].line, 2);
  EXPECT_EQ(st[2].kind, Statement::CONTENTS_ALL);
  EXPECT_EQ(st[3].kind, Statement::CONTENTS);
  EXPECT_EQ(st[3].member, "Prices");
  EXPECT_EQ(st[4].kind, Statement::PRINT);
  EXPECT_EQ(st[4].obs, 3);
  // Without an obs= option the field is -1, which cannot clash with a given value because the
  // parser refuses negative ones.
  EXPECT_EQ(st[5].obs, -1);
}

TEST(Program, BadStatementsComeBackWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"frobnicate data=x;", "statement FROBNICATE is not known"},
      {"proc means data=t.x;", "procedure MEANS is not known"},
      {"proc print data=t;", "expected data=LIBREF.MEMBER"},
      {"proc print data=t.x (obs=-1);", "obs= takes a whole number"},
      {"proc print data=t.x obs=1;", "expected (obs=N) after the data set name"},
      {"proc print data=t._all_;", "proc print needs a member name"},
      {"libname t qeletest /data;", "expected a quoted path after the engine name"},
      {"libname t;", "expected LIBNAME libref engine 'path' or LIBNAME libref CLEAR"},
      {"libname t qeletest 'open", "a quoted string is not closed"},
      {"proc contents data=t._all_", "the last statement does not end with ';'"},
  };
  for (const Case& c : cases) {
    auto st = qelhost::parse_program(c.text);
    // Must stop the test when the list is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(st.empty()) << c.text;
    EXPECT_EQ(st.back().kind, Statement::INVALID) << c.text;
    EXPECT_EQ(st.back().error, c.reason) << c.text;
  }
  // A bad statement does not stop the ones after it.
  auto st = qelhost::parse_program("bad; libname t clear;");
  // The bad statement keeps its place in the list, so the good one is at index 1.
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[1].kind, Statement::CLEAR);
}

TEST(Listing, MissingValuesShowAsQelShowsThem) {
  // Compared as bits because this pattern is a NaN, which is unequal even to itself.
  EXPECT_EQ(std::bit_cast<uint64_t>(qelhost::qel_missing('.')), 0xFFFFFE0000000000ULL);
  struct Case {
    double v;
    const char* shown;
  } cases[] = {
      {qelhost::qel_missing('.'), "."}, {qelhost::qel_missing('A'), ".A"}, {qelhost::qel_missing('Z'), ".Z"},
      {qelhost::qel_missing('_'), "._"}, {std::nan(""), "."},           {20240102, "20240102"},
      {-0.0, "0"},                       {10.75, "10.75"},              {1.0 / 3, "0.3333333333"},
  };
  // An ordinary NaN shows like the plain missing value, negative zero loses its sign, and a third
  // is cut to ten digits.
  for (const Case& c : cases) EXPECT_EQ(qelhost::show_number(c.v), c.shown);
}

TEST(Listing, TableAlignsColumnsAndRefusesVariablesOutsideTheRecord) {
  // Each entry gives name, type (1 number, 2 text), offset and length. A, LONGNAME and C fill
  // bytes 0 to 14 of a 15-byte record; D would start at byte 100, so it must show as ? without
  // being read.
  std::vector<qelhost::VarInfo> vars = {
      {"A", 1, 0, 8, "", ""}, {"LONGNAME", 2, 8, 3, "", ""}, {"C", 1, 11, 4, "", ""}, {"D", 1, 100, 8, "", ""}};
  std::vector<unsigned char> rows(30, ' ');
  for (int r = 0; r < 2; ++r) {
    double a = r ? -1.5 : 123456;
    std::memcpy(rows.data() + r * 15, &a, 8);
    // Copies three bytes and no terminator, so the listing has to rely on the variable's length.
    std::memcpy(rows.data() + r * 15 + 8, r ? "xy " : "abc", 3);
    // 2.0 kept in its 4 most significant bytes.
    double two = 2.0;
    const unsigned char* tb = reinterpret_cast<const unsigned char*>(&two);
    // On a little-endian host the most significant bytes are the last four, hence the offset of 4.
    // The dropped half of 2.0 is all zero, so the listing can show exactly 2.
    std::memcpy(rows.data() + r * 15 + 11, tb + (std::endian::native == std::endian::little ? 4 : 0), 4);
  }
  // Numbers and their headings align right, texts align left, and each column is as wide as its
  // longest entry.
  EXPECT_EQ(qelhost::list_print("L", "M", vars, rows, 15),
            "Observations of L.M\n"
            "Obs       A  LONGNAME  C  D\n"
            "  1  123456  abc       2  ?\n"
            "  2    -1.5  xy        2  ?\n");
}

TEST(Listing, FormattedValuesAreShownTrimmedAndOthersAsNumbers) {
  std::vector<qelhost::VarInfo> vars = {{"D", 1, 0, 8, "TYMD8.", ""}, {"N", 1, 8, 8, "NOSUCH8.", ""},
                                        {"P", 1, 16, 8, "", ""}};
  std::vector<unsigned char> rows(24);
  const double v[3] = {7, 7, 7};
  // Three doubles fill one 24-byte record at offsets 0, 8 and 16, so the columns differ only in
  // their format.
  std::memcpy(rows.data(), v, sizeof v);
  std::vector<std::string> asked;
  auto format = [&](double value, const std::string& fmt, std::string& text) {
    // Logs each request, so the final check also shows that a value is formatted just once.
    asked.push_back(fmt);
    // Returning false makes the listing fall back to the plain number, so N shows 7.
    if (fmt != "TYMD8.") return false;
    // For 7 this gives 14 with two blanks on both sides; the listing must trim them or column D
    // would be wider.
    text = "  " + std::to_string(int(value) * 2) + "  ";
    return true;
  };
  EXPECT_EQ(qelhost::list_print("L", "M", vars, rows, 24, format),
            "Observations of L.M\n"
            "Obs   D  N  P\n"
            "  1  14  7  7\n");
  // Only variables with a format are offered to it.
  EXPECT_EQ(asked, (std::vector<std::string>{"TYMD8.", "NOSUCH8."}));
}

}  // namespace
