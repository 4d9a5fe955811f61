// The service vector the stand-in hands to modules: tokens, blank-padded
// texts, dates and missing values, library lookups and descriptor builders.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "internal.h"
#include "listing.h"
#include "session.h"

namespace {

TEST(Services, TokensNeverOverrunTheCallersBuffer) {
  Session s;
  QEL_SERVICES* sv = s.host.services();
  // The options of the first and only statement, from the token A up to the closing ";".
  auto toks = qelhost::parse_program("libname t e 'x' A='it''s long' B=12.5 C = bad;")[0].options;
  QEL_TOKSTREAM ts;
  std::vector<std::string> texts;
  qelhost::build_tokstream(ts, toks, texts);
  QEL_TOKEN* a = sv->yttkcur(&ts);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->text, a->len), "A");
  // yttkpk returns the token after the one it is given, so the test walks the stream by passing
  // each result back in.
  QEL_TOKEN* eq = sv->yttkpk(&ts, a, 0);
  EXPECT_EQ(eq->type, QEL_TOK_EQUALS);
  QEL_TOKEN* str = sv->yttkpk(&ts, eq, 0);
  EXPECT_EQ(str->type, QEL_TOK_STRING);
  char buf[16];
  // The filler shows which bytes a call has written.
  std::memset(buf, '#', sizeof buf);
  // The token's raw text has 12 characters. Dropping the outer quotes and folding the doubled one
  // leaves 9, and the returned length leaves out the terminator.
  EXPECT_EQ(sv->ytokstr(str, buf, 16), 9);
  EXPECT_STREQ(buf, "it's long");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(sv->ytokstr(str, buf, 4), 3);  // cut to the buffer, terminated inside it
  EXPECT_STREQ(buf, "it'");
  // Index 4 is the first byte beyond the size given, and it must keep its filler.
  EXPECT_EQ(buf[4], '#');
  // With no room even for a terminator the result is 0.
  EXPECT_EQ(sv->ytokstr(str, buf, 0), 0);

  // Read from the inside out: from the string to B, then to "=", then to 12.5.
  QEL_TOKEN* num = sv->yttkpk(&ts, sv->yttkpk(&ts, sv->yttkpk(&ts, str, 0), 0), 0);
  double d = 0;
  EXPECT_EQ(sv->xtoknum(num, &d), 0);
  EXPECT_EQ(d, 12.5);
  // A name is not a number: the call reports failure and also overwrites the 12.5 left in d with a
  // NaN.
  EXPECT_NE(sv->xtoknum(a, &d), 0);
  EXPECT_TRUE(std::isnan(d));
  // Past the statement's end the reader keeps seeing the end.
  QEL_TOKEN* end = &ts.toks.back();
  EXPECT_EQ(sv->yttkpk(&ts, end, 0), end);
  EXPECT_EQ(std::string(end->text, end->len), ";");
  // A token that is not part of the stream has no successor, so the answer is null.
  QEL_TOKEN foreign{};
  EXPECT_EQ(sv->yttkpk(&ts, &foreign, 0), nullptr);
}

TEST(Services, OptionNamesReachTheEngineInUpperCase) {
  // QEL upper-cases LIBNAME option names, never their values.
  auto toks = qelhost::parse_program("libname t e 'x' setid=10 ItemList='prc.a' gvIIDkey='001004.a';")[0].options;
  QEL_TOKSTREAM ts;
  std::vector<std::string> texts;
  qelhost::build_tokstream(ts, toks, texts);
  std::vector<std::string> got;
  // Skipping type 0 drops the closing ";", and skipping the equals signs leaves names and values
  // in turn. Strings still have their quotes here, because this is the raw token text and not what
  // ytokstr returns.
  for (const QEL_TOKEN& t : ts.toks)
    if (t.type != 0 && t.type != QEL_TOK_EQUALS) got.push_back(std::string(t.text, t.len));
  const std::vector<std::string> want = {"SETID", "10", "ITEMLIST", "'prc.a'", "GVIIDKEY", "'001004.a'"};
  EXPECT_EQ(got, want);
}

TEST(Services, BlankPaddedTexts) {
  Session s;
  QEL_SERVICES* sv = s.host.services();
  // The shorter text compares as if it were padded with blanks, which also makes an empty text
  // equal to three blanks below.
  EXPECT_EQ(sv->wzstcom("AB", 2, "AB    ", 6), 0);
  EXPECT_NE(sv->wzstcom("AB", 2, "AC", 2), 0);
  EXPECT_EQ(sv->wzstcom("", 0, "   ", 3), 0);
  EXPECT_EQ(sv->wzstrip("AB  ", 4), 2);
  EXPECT_EQ(sv->wzstrip("    ", 4), 0);
  // The ninth byte is a terminator that the 8-byte moves must not touch; the string comparisons
  // rely on it.
  char f[9] = "xxxxxxxx";
  sv->vzmp("ABC", 3, f, 8);
  EXPECT_STREQ(f, "ABC     ");
  sv->wzstmov("ABCDEFGHIJ", 10, f, 8);
  EXPECT_STREQ(f, "ABCDEFGH");
  // The result tells whether the whole range consists of the given byte.
  EXPECT_EQ(sv->vzatl(' ', "    ", 4), 1);
  EXPECT_EQ(sv->vzatl(0, "\0\0a", 3), 0);
  char name[] = "prc";
  // Source and target are the same buffer, so the translation must work in place.
  sv->wztxxlt(2, name, name, 3);
  EXPECT_STREQ(name, "PRC");
  EXPECT_EQ(sv->max(3, 9), 9);
  char cat[6] = "ab";
  // The size of 6 includes the terminator, so only "cde" fits after "ab" and the new length is 5.
  EXPECT_EQ(sv->wzstcat(cat, 6, "cdefgh", 6), 5);
  EXPECT_STREQ(cat, "abcde");
  char num[6];
  EXPECT_EQ(sv->wzclchr(-42, num, 5), 0);
  // The number fills its field without a terminator, hence the explicit length.
  EXPECT_EQ(std::string(num, 5), "  -42");
  EXPECT_NE(sv->wzclchr(123456, num, 5), 0);
}

TEST(Services, DatesAndMissingValues) {
  Session s;
  QEL_SERVICES* sv = s.host.services();
  EXPECT_EQ(sv->zdatjul(sv->zjulymd(1960, 1, 1)), 0);
  // From 1960 to the start of 2024 there are 64 * 365 + 16 leap days = 23376 days, and 2 January
  // adds one.
  EXPECT_EQ(sv->zdatjul(sv->zjulymd(2024, 1, 2)), 23377);
  double y, m, d;
  EXPECT_EQ(sv->zymdjul(&y, &m, &d, sv->zjuldat(23377)), 0);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240102);
  // Impossible dates give a missing value and do not roll over into the next month or year.
  EXPECT_TRUE(sv->wzmis(sv->zjulymd(2023, 2, 29)));
  EXPECT_TRUE(sv->wzmis(sv->zjulymd(2023, 13, 1)));
  EXPECT_FALSE(sv->wzmis(0.0));
  // Compared as bits, because a NaN is not equal even to itself.
  EXPECT_EQ(std::bit_cast<uint64_t>(sv->missing[0]), 0xFFFFFE0000000000ULL);
  EXPECT_EQ(qelhost::show_number(sv->missing[1]), ".A");
  EXPECT_EQ(qelhost::show_number(sv->missing[26]), ".Z");
  EXPECT_EQ(qelhost::show_number(sv->missing[27]), "._");
  int32_t v = 0;
  EXPECT_EQ(sv->xoptigt("YEARCUTOFF", &v), 0);
  EXPECT_EQ(v, 1926);
  EXPECT_NE(sv->xoptigt("NOSUCHOPTION", &v), 0);
}

TEST(Services, LibraryLookupsAndAssignFromAModule) {
  Session s;
  QEL_SERVICES* sv = s.host.services();
  ASSERT_EQ(s.run("libname first qeletest '/one'; libname second qeletest '/two';"), 0);
  // Librefs are passed as eight characters padded with blanks.
  QEL_LIBHANDLE* h = sv->yylfind(s.host.context_handle(), "SECOND  ", 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->path, size_t(h->pathlen)), "/two");
  EXPECT_EQ(h->frame, s.host.library("second")->engine->frame);
  EXPECT_EQ(sv->yylfind(s.host.context_handle(), "THIRD   ", 1), nullptr);
  // The oldest library of an engine is the one found by engine name.
  QEL_LIBHANDLE* byeng = sv->yyhlfnd("QELETEST", nullptr);
  ASSERT_NE(byeng, nullptr);
  EXPECT_EQ(std::memcmp(byeng->rec.libref, "FIRST   ", 8), 0);
  QEL_PATHREF pr{};
  EXPECT_EQ(sv->yxrinfo(0, "FIRST   ", nullptr, 1, 0, &pr), 0);
  EXPECT_EQ(std::string(pr.path, size_t(pr.len)), "/one");
  // A module may ask QEL to assign a library (the date modules' fallback).
  EXPECT_EQ(sv->yhlasn2(nullptr, "_KEVRDTM", "QELETST2", "/cal", 4, 0), 0);
  ASSERT_NE(s.host.library("_KEVRDTM"), nullptr);
  EXPECT_EQ(s.host.library("_KEVRDTM")->engine->name, "QELETST2");
  EXPECT_NE(sv->yhlasn2(nullptr, "BAD     ", "../X    ", "/p", 2, 0), 0);
}

TEST(Services, DescriptorBuildersKeepTablesAndVectors) {
  Session s;
  QEL_SERVICES* sv = s.host.services();
  static const char table[2][56] = {{'F', '1'}, {'F', '2'}};
  auto* desc = static_cast<qelhost::FmtDescriptor*>(sv->xfmuent(1, 2, table, nullptr));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->count, 2);
  // The descriptor holds the caller's pointer and not a copy, so a table must live as long as its
  // descriptor.
  EXPECT_EQ(desc->table, table);
  int a = 0, b = 0;
  // Addresses of plain integers will do, since the vector is only compared and its entries are not
  // called.
  void* const routines[] = {&a, &b};
  auto** vec = static_cast<void**>(sv->xfmfent(2, 2, nullptr, routines));
  ASSERT_NE(vec, nullptr);
  EXPECT_EQ(vec[0], &a);
  EXPECT_EQ(vec[1], &b);
  EXPECT_EQ(sv->xfmuent(2, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(sv->xfmuent(1, -1, table, nullptr), nullptr);
}

// An informat that reads YYMMDD or YYYYMMDD digits and a format that writes
// a number right-aligned, both refusing widths outside 6 to 8 on the
// definition call, as the date modules' routines do.
int32_t probe_informat(QEL_INFMT_CALL* c) {
  // The definition call returns before the text or the result is touched; only the width matters.
  if (c->flags & QEL_FMT_DEFINITION) return c->width < 6 || c->width > 8 ? 1 : 0;
  *c->result = std::stod(std::string(c->text, size_t(c->len)));
  return 0;
}
int32_t probe_format(QEL_FMT_CALL* c) {
  if (c->flags & QEL_FMT_DEFINITION) return c->width < 6 || c->width > 8 ? 1 : 0;
  std::string t = std::to_string(int64_t(*c->value));
  // Refusing before anything is written leaves the field as the caller prepared it.
  if (t.size() > size_t(c->width)) return 2;
  // Only the digits are copied, so the blanks in front must already be there: 950131 in width 7
  // starts at offset 1.
  std::memcpy(c->field + (size_t(c->width) - t.size()), t.data(), t.size());
  return 0;
}

TEST(Services, InformatAndFormatCallsCarryQelsCallBlocks) {
  Session s;
  QEL_SERVICES* sv = s.host.services();
  // The table is static because the descriptor keeps pointing at it. Row and routine share an
  // index: 0 is the informat, 1 the format.
  static const QEL_FMT_ROW rows[2] = {{"@PROBEIN", {}, 6, 8, 8, {}}, {"PROBEFMT", {}, 6, 8, 8, {}}};
  void* const inrt[] = {reinterpret_cast<void*>(&probe_informat), reinterpret_cast<void*>(&probe_format)};
  qelhost::FmtLib lib;
  lib.descriptor = sv->xfmfent(1, 2, rows, nullptr);
  lib.routines = sv->xfmfent(2, 2, nullptr, inrt);
  ASSERT_NE(lib.descriptor, nullptr);
  ASSERT_NE(lib.routines, nullptr);

  double v = 0;
  EXPECT_EQ(s.host.call_informat(lib, 0, "950630", 6, 0, v), 0);
  EXPECT_EQ(v, 950630);
  EXPECT_EQ(s.host.call_informat(lib, 0, "", 5, 0, v, QEL_FMT_DEFINITION), 1);

  struct Case {
    double value;
    int width;
    int flags;
    int32_t rc;
    const char* field;
  } cases[] = {{19950131, 8, 0, 0, "19950131"},
               {950131, 7, 0, 0, " 950131"},
               {19950131, 6, 0, 2, "      "},  // does not fit: the field stays blank
               {0, 9, QEL_FMT_DEFINITION, 1, "         "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string field;
    // The field comes back at full width whatever the return code, so failing cases expect blanks.
    EXPECT_EQ(s.host.call_format(lib, 1, c.value, c.width, 0, field, c.flags), c.rc);
    EXPECT_EQ(field, c.field);
  }
  std::string field;
  // Index 2 is one past the two routines. The answer -1 differs from the probes' own codes 1 and
  // 2.
  EXPECT_EQ(s.host.call_format(lib, 2, 1, 8, 0, field), -1);
  EXPECT_EQ(s.host.call_informat(lib, 2, "1", 8, 0, v), -1);
}

}  // namespace
