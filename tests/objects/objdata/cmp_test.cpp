// Sort and search comparators and record difference comparators.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kevr.h"
#include "objects/kevr_cmp.h"
#include "objects/kevr_stored.h"
#include "objdata_fixture.h"
#include "records/kevr_rec_qtn.h"
#include "records/kevr_rec_stock.h"
#include "records/kevr_rec_zmb.h"

namespace {

// Checks two families of comparators on hand-built records. Sort comparators return an order whose
// sign alone matters, so the tests reduce it with this helper. Difference comparators first order
// by key and, when the keys agree, add a bit to a caller-supplied mask for a group of differing
// fields. Text modes can rewrite the compared records, and the float tests depend on the global
// flt_compare_mode, so the order of steps within a test and restoring that global matter.
int sgn(int v) { return (v > 0) - (v < 0); }

// A zeroed record of n bytes with helpers to place fields by offset.
struct Rec {
  // Offsets are not checked: a text needs room for its characters and the closing zero. The
  // setters return the record itself, so they can be chained, and a later text may overwrite the
  // closing zero of an earlier one.
  std::vector<char> b;
  explicit Rec(size_t n) : b(n, 0) {}
  Rec& i(int ofs, int32_t v) { std::memcpy(&b[ofs], &v, 4); return *this; }
  Rec& f(int ofs, float v) { std::memcpy(&b[ofs], &v, 4); return *this; }
  Rec& d(int ofs, double v) { std::memcpy(&b[ofs], &v, 8); return *this; }
  Rec& t(int ofs, const char* s) { std::strcpy(&b[ofs], s); return *this; }
  Rec& c(int ofs, char v) { b[ofs] = v; return *this; }
  char* p() { return b.data(); }
  const char* text(int ofs) const { return &b[ofs]; }
};

TEST(SortCmp, IntegerOrderAcrossTheInt32Range) {
  const int32_t vals[] = {INT32_MIN, -2, 0, 1, INT32_MAX};
  for (int32_t x : vals)
    for (int32_t y : vals) {
      int want = (x > y) - (x < y);
      Rec a(64), b(64);
      // The value is written at three offsets because the comparators under test do not read their
      // integer from the same place.
      a.i(0, x).i(4, x).i(24, x);
      b.i(0, y).i(4, y).i(24, y);
      // INT32_MIN against INT32_MAX would overflow in a plain subtraction and could give the wrong
      // sign.
      EXPECT_EQ(sgn(kevr_cmp_ca_set_type(a.p(), b.p())), want) << x << " " << y;
      EXPECT_EQ(sgn(kevr_cmp_scd_int(a.p(), b.p())), want);
      EXPECT_EQ(sgn(kevr_cmp_trs_auction(a.p(), b.p())), want);
      EXPECT_EQ(sgn(kevr_cmp_printavail_seqnum(a.p(), b.p())), want);
      EXPECT_EQ(sgn(kevr_qtn_cmp_flaglinkdt(a.p(), b.p())), -want);  // descending flag
    }
}

TEST(SortCmp, KeyRecordSteps) {
  struct Case {
    int (*cmp)(const void*, const void*);
    Rec a, b;
    int want;
    const char* what;
  };
  std::vector<Case> cases;
  cases.push_back({kevr_cmp_scd_cus, Rec(20).t(0, "ABC").i(16, 9), Rec(20).t(0, "ABD").i(16, 1), -1, "cus text first"});
  cases.push_back({kevr_cmp_scd_cus, Rec(20).t(0, "ABC").i(16, 9), Rec(20).t(0, "ABC").i(16, 1), 1, "cus then int"});
  // An empty second text acts as a wildcard for kevr_cmp_cnum, while kevr_cmp_scd_cnum two rows
  // below orders it before a filled one. The two are not interchangeable.
  cases.push_back({kevr_cmp_cnum, Rec(28).t(0, "A").t(16, "X"), Rec(28).t(0, "A"), 0, "cnum empty second text"});
  cases.push_back({kevr_cmp_cnum, Rec(28).t(0, "A").t(16, "X"), Rec(28).t(0, "A").t(16, "Y"), -1, "cnum both texts"});
  cases.push_back({kevr_cmp_scd_cnum, Rec(28).t(0, "A").t(16, "X"), Rec(28).t(0, "A"), 1, "scd_cnum empty text sorts first"});
  cases.push_back({kevr_cmp_scd_qtn, Rec(28).i(20, 1).t(0, "Z"), Rec(28).i(20, 2).t(0, "A"), -1, "qtn int first"});
  cases.push_back({kevr_cmp_scd_int_iid, Rec(16).i(0, 5).t(4, "01"), Rec(16).i(0, 5).t(4, "02"), -1, "int then iid"});
  cases.push_back({kevr_cmp_itm_rel, Rec(72).t(24, "b").t(48, "a"), Rec(72).t(24, "a").t(48, "z"), 1, "itm_rel 24 before 48"});
  cases.push_back({kevr_cmp_db_rlse, Rec(40).i(0, 1).t(24, "a").t(28, "b").i(4, 3), Rec(40).i(0, 1).t(24, "a").t(28, "b").i(4, 2), 1, "db_rlse last step"});
  cases.push_back({kevr_cmp_ref_versn, Rec(40).t(8, "2.1"), Rec(40).t(8, "2.0"), 1, "version text at 8"});
  cases.push_back({kevr_cmp_zmb_offtitl, Rec(24).i(0, 1).t(8, "ABC"), Rec(24).i(0, 1).t(8, "ABD"), -1, "offtitl bytes"});
  // Writing at 10 replaces the closing zero of the text at 8, so the two halves lie next to each
  // other as in a fixed-width field.
  cases.push_back({kevr_cmp_zmb_filedate, Rec(24).i(0, 1).t(8, "AA").t(10, "BB"), Rec(24).i(0, 1).t(8, "AA").t(10, "BC"), -1, "filedate"});
  cases.push_back({kevr_cmp_char, Rec(1).c(0, 'a'), Rec(1).c(0, 'b'), -1, "char a < b"});
  // The difference is -200, which would wrap to 56 in 8 bits and reverse the order.
  cases.push_back({kevr_cmp_char, Rec(1).c(0, static_cast<char>(-100)), Rec(1).c(0, 100), -1, "char signed, no 8-bit wrap"});
  for (auto& c : cases) EXPECT_EQ(sgn(c.cmp(c.a.p(), c.b.p())), c.want) << c.what;
}

TEST(SortCmp, QtnSegmentSteps) {
  // segprod: text at 32, then ints at 12, 0, 4, 8.
  Rec a(112), b(112);
  a.t(32, "P1").i(12, 5).i(0, 9);
  b.t(32, "P1").i(12, 5).i(0, 3);
  // The text at 32 and the integer at 12 tie, so 9 against 3 at offset 0 decides. Once the text
  // differs, as below, the integers no longer count.
  EXPECT_GT(kevr_cmp_qtn_segprod(a.p(), b.p()), 0);
  b.t(32, "P2");
  EXPECT_LT(kevr_cmp_qtn_segprod(a.p(), b.p()), 0);
  // seggeo ends with the text at 32.
  Rec g(64), h(64);
  g.t(16, "G").t(32, "b");
  h.t(16, "G").t(32, "a");
  EXPECT_GT(kevr_cmp_qtn_seggeo(g.p(), h.p()), 0);
  // segitm: text at 200 first.
  Rec s(216), t(216);
  s.t(200, "A").i(20, 9);
  t.t(200, "B").i(20, 1);
  EXPECT_LT(kevr_cmp_qtn_segitm(s.p(), t.p()), 0);
  // The difference comparator keeps the same key order.
  int code = -1;
  EXPECT_EQ(kevr_util_cmp_qtn_segprod(a.p(), b.p(), &code, 0, 0, 0.0), -1);
  // When the keys differ, the mask is left untouched.
  EXPECT_EQ(code, -1);
}

TEST(SortCmp, ZmbLinkPriorities) {
  // Starts from a zeroed record, so fields not given here compare equal and the texts stay
  // terminated.
  auto link = [](int dt, int end, int gvkey, char prim, const char* type, const char* iid) {
    KEVR_ZMB_LINKUSED l{};
    l.linkdt = dt;
    l.linkenddt = end;
    l.gvkey = gvkey;
    l.linkprim[0] = prim;
    std::strcpy(l.linktype, type);
    std::strcpy(l.liid, iid);
    return l;
  };
  auto lt = [](const KEVR_ZMB_LINKUSED& a, const KEVR_ZMB_LINKUSED& b, bool end) {
    return end ? kevr_cmp_zmb_linkenddt(&a, &b) : kevr_cmp_zmb_linkdt(&a, &b);
  };
  // Both comparators share these tie-breaks once the dates are equal: N, J, C, P for the first
  // letter of linkprim, then checks on the second letter of linktype, on an X in liid and on
  // gvkey.
  for (bool byend : {false, true}) {
    auto P = link(20000101, 20101231, 1, 'P', "LU", "01");
    auto C = link(20000101, 20101231, 1, 'C', "LU", "01");
    auto J = link(20000101, 20101231, 1, 'J', "LU", "01");
    auto N = link(20000101, 20101231, 1, 'N', "LU", "01");
    EXPECT_LT(lt(C, P, byend), 0);
    EXPECT_GT(lt(P, C, byend), 0);
    EXPECT_LT(lt(J, C, byend), 0);
    EXPECT_LT(lt(N, J, byend), 0);
    auto U = link(20000101, 20101231, 1, 'P', "LU", "01");
    auto LC = link(20000101, 20101231, 1, 'P', "LC", "01");
    auto S = link(20000101, 20101231, 1, 'P', "LS", "01");
    EXPECT_LT(lt(U, LC, byend), 0);  // 'U' first, 'C' last
    EXPECT_LT(lt(S, U, byend), 0);   // others before 'U'
    auto X = link(20000101, 20101231, 1, 'P', "LU", "0X");
    EXPECT_GT(lt(X, U, byend), 0);
    EXPECT_LT(lt(U, X, byend), 0);
    auto X2 = link(20000101, 20101231, 2, 'P', "LU", "X1");
    // Two X entries must not each claim to come after the other; the order falls to the larger
    // gvkey, and swapping the arguments has to flip the sign. A sort needs this antisymmetry.
    EXPECT_EQ(lt(X, X2, byend), -lt(X2, X, byend));  // both with 'X': a consistent order
    EXPECT_NE(lt(X, X2, byend), 0);
    auto big = link(20000101, 20101231, 9, 'P', "LU", "01");
    EXPECT_LT(lt(big, U, byend), 0);  // larger key first
    EXPECT_EQ(lt(U, U, byend), 0);
  }
  auto early = link(20000101, 20051231, 1, 'P', "LU", "01");
  auto late = link(20000101, 20101231, 1, 'P', "LU", "01");
  // The date directions are opposed: an earlier end comes first, but a later start does, as the
  // 2003 link before the 2000 one shows.
  EXPECT_LT(kevr_cmp_zmb_linkdt(&early, &late), 0);  // same date: earlier end first
  auto later_start = link(20030101, 20101231, 1, 'P', "LU", "01");
  EXPECT_LT(kevr_cmp_zmb_linkdt(&later_start, &late), 0);  // later link date first
  EXPECT_LT(kevr_cmp_zmb_linkenddt(&early, &late), 0);     // earlier end first
  EXPECT_LT(kevr_cmp_zmb_linkenddt(&later_start, &late), 0);

  // A sort by these rules is consistent: sorting twice changes nothing.
  std::vector<KEVR_ZMB_LINKUSED> v = {late, early, later_start,
                                      link(20000101, 20101231, 1, 'C', "LC", "0X"),
                                      link(20000101, 20101231, 3, 'J', "LS", "01")};
  std::qsort(v.data(), v.size(), sizeof v[0], kevr_cmp_zmb_linkdt);
  // Checking neighbours after the sort shows that the comparator agrees with the order it
  // produced.
  for (size_t k = 1; k < v.size(); ++k) EXPECT_LE(kevr_cmp_zmb_linkdt(&v[k - 1], &v[k]), 0);
}

TEST(SortCmp, NullGuards) {
  Rec a(8);
  // A null record counts as equal instead of being dereferenced.
  EXPECT_EQ(kevr_cmp_zmb_sechist(nullptr, a.p()), 0);
  EXPECT_EQ(kevr_cmp_zmb_sechist(a.p(), nullptr), 0);
  EXPECT_EQ(kevr_cmp_data_itm(nullptr, a.p()), 0);
}

TEST(SortCmp, KeysetStarAndAvailability) {
  Rec key(64), item(64);
  key.t(8, "PRC").t(32, "*").i(0, 1);
  item.t(8, "PRC").t(32, "DAILY").i(0, 5);
  // The star at 32 in the key matches the item's DAILY, and the integers 1 and 5 are ignored.
  // kevr_cmp_kevr_keyset_itm accepts the star as well but then orders by them.
  EXPECT_EQ(kevr_cmp_kevr_keyset_itm_nv(key.p(), item.p()), 0);
  EXPECT_LT(kevr_cmp_kevr_keyset_itm(key.p(), item.p()), 0);  // still ordered by the int at 0
  item.t(8, "RET");
  EXPECT_LT(kevr_cmp_kevr_keyset_itm_nv(key.p(), item.p()), 0);
  key.t(32, "A").t(8, "RET");
  EXPECT_LT(kevr_cmp_kevr_keyset_itm_nv(key.p(), item.p()), 0);

  // kevr_bsearch with an availability key of sequence 0 finds the first of the name.
  std::vector<Rec> rows;
  for (auto [name, seq] : {std::pair{"A", 1}, {"B", 1}, {"B", 2}, {"B", 3}, {"C", 1}})
    rows.push_back(std::move(Rec(28).t(0, name).i(24, seq)));
  std::vector<char> flat;
  // Each Rec owns a separate buffer, while the search steps through contiguous 28-byte elements,
  // so the rows are joined first.
  for (auto& r : rows) flat.insert(flat.end(), r.b.begin(), r.b.end());
  Rec k(28);
  k.t(0, "B").i(24, 0);
  // Sequence 0 matches every B row, and the exact search moves to the first of them, position 1. A
  // filled sequence such as 3 picks one row.
  EXPECT_EQ(kevr_bsearch(k.p(), flat.data(), 5, 28, kevr_cmp_itm_avail, KEVR_SEARCH_EXACT), 1);
  k.i(24, 3);
  EXPECT_EQ(kevr_bsearch(k.p(), flat.data(), 5, 28, kevr_cmp_itm_avail, KEVR_SEARCH_EXACT), 3);
}

TEST(SortCmp, BoundedNameTexts) {
  // Names of 300 characters compare on their first 255 only, without copies.
  std::vector<char> a(400, 'n'), b(400, 'n');
  // The names start at 16, so the 255 compared characters end at offset 270. The change at 16 +
  // 280 lies beyond them and is ignored; the one at 16 + 100 counts.
  a[16 + 300] = b[16 + 300] = 0;
  b[16 + 280] = 'z';
  EXPECT_EQ(kevr_cmp_struct_mbr(a.data(), b.data()), 0);
  b[16 + 100] = 'z';
  EXPECT_LT(kevr_cmp_struct_mbr(a.data(), b.data()), 0);
}

TEST(SortCmp, PointerArrays) {
  Rec x(48), y(48);
  x.i(0, 1).t(8, "A").i(4, 2);
  y.i(0, 1).t(8, "A").i(4, 1);
  const void* px = x.p();
  const void* py = y.p();
  // The comparators receive the address of a pointer, as in sorting an array of pointers. The
  // groups below work alike because the record pointer is their first member.
  EXPECT_GT(kevr_cmp_alt_itm_mbr(&px, &py), 0);
  struct Group {
    const void* info;
  } gx{px}, gy{py};
  EXPECT_GT(kevr_cmp_itm_grp(&gx, &gy), 0);
}

// ---- Difference comparators -----------------------------------------------------------

TEST(DiffCmp, FloatModes) {
  const float one = 1.0f, near = 1.0004f, half = 1.5f;
  // A positive mode is a number of significant digits: at 3 both values read 1.00, at 5 they read
  // 1.0000 and 1.0004. Mode 0 compares exactly, and -1 uses the last argument as an absolute
  // tolerance.
  EXPECT_EQ(kevr_util_cmp_float(&one, &near, 3, 0.0), 0);
  EXPECT_EQ(kevr_util_cmp_float(&one, &near, 5, 0.0), -1);
  EXPECT_EQ(kevr_util_cmp_float(&near, &one, 5, 0.0), 1);
  EXPECT_EQ(kevr_util_cmp_float(&one, &near, 0, 0.0), -1);
  EXPECT_EQ(kevr_util_cmp_float(&one, &half, -1, 0.5), -1);  // strictly below required
  EXPECT_EQ(kevr_util_cmp_float(&one, &half, -1, 0.6), 0);
  const float nanf = std::nanf("");
  // Comparisons with NaN are false, so the exact mode finds neither value smaller and reports
  // equality. The tolerance test cannot be met either, and the result there is 1.
  EXPECT_EQ(kevr_util_cmp_float(&one, &nanf, 0, 0.0), 0);
  EXPECT_EQ(kevr_util_cmp_float(&one, &nanf, -1, 0.5), 1);

  // The mode is a global that other tests rely on. The checks up to the restore use EXPECT, since
  // a failing ASSERT would return early and leave it changed.
  int saved = flt_compare_mode;
  flt_compare_mode = 1;
  EXPECT_EQ(kevr_util_cmp_float(&one, &near, 3, 0.0), 0);  // threshold 0.01
  EXPECT_EQ(kevr_util_cmp_float(&one, &near, 5, 0.0), -1);
  const double x = 123.456, y = 124.4, z = 124.5;
  // The threshold is a power of ten set by the magnitude and the digits: 123.456 at 3 digits gives
  // 10^(2 - 3 + 1) = 1. The difference 0.944 stays below it, while 1.044 for z does not.
  EXPECT_EQ(kevr_util_cmp_double(&x, &y, 3, 0.0), 0);  // threshold 1.0
  EXPECT_EQ(kevr_util_cmp_double(&x, &z, 3, 0.0), -1);
  const double small = 0.0012345, small2 = 0.0012347;
  EXPECT_EQ(kevr_util_cmp_double(&small, &small2, 4, 0.0), 0);  // threshold 1e-6
  EXPECT_EQ(kevr_util_cmp_double(&small, &small2, 8, 0.0), -1);  // threshold 1e-10
  EXPECT_EQ(kevr_util_cmp_double(&x, &y, 15, 0.0), -1);  // valid relative threshold
  const double inf = INFINITY;
  EXPECT_EQ(kevr_util_cmp_double(&inf, &x, 3, 0.0), 1);
  flt_compare_mode = saved;
}

TEST(DiffCmp, DigitModeNeverExitsAndOrdersSigns) {
  // Digit comparison applies with mode 0; a value left over from another test would make the
  // results below meaningless.
  ASSERT_EQ(flt_compare_mode, 0);
  const double a = 1.0, b = 1.0 + 1e-15, c = 2.0;
  EXPECT_EQ(kevr_util_cmp_double(&a, &b, 15, 0.0), 0);
  // At 15 digits both values look the same, but 17 digits are enough to tell two different doubles
  // apart.
  EXPECT_EQ(kevr_util_cmp_double(&a, &b, 40, 0.0), -1);  // clamped to 17 digits
  EXPECT_EQ(kevr_util_cmp_double(&a, &c, 99, 0.0), -1);
  const double vals[] = {-300.0, -2.5, -0.001, 0.0, 0.001, 2.5, 300.0};
  for (double x : vals)
    for (double y : vals) {
      int want = (x > y) - (x < y);
      // Negative values need care: -300 has larger digits and exponent than -2.5 yet must sort
      // below it. No two of these values agree to 3 digits, so the plain order is expected.
      EXPECT_EQ(kevr_util_cmp_double(&x, &y, 3, 0.0), want) << x << " " << y;
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      EXPECT_EQ(kevr_util_cmp_float(&fx, &fy, 5, 0.0), want) << x << " " << y;
    }
  const double n1 = -1.0, n2 = -1.0004;
  EXPECT_EQ(kevr_util_cmp_double(&n1, &n2, 3, 0.0), 0);
  EXPECT_EQ(kevr_util_cmp_double(&n1, &n2, 5, 0.0), 1);
}

TEST(DiffCmp, TextModes) {
  struct Case {
    const char *a, *b;
    int mode, want;
    const char *after_a, *after_b;
  } cases[] = {
      {"abc", "abc  ", 1, 0, "abc", "abc"},
      {"abc", "abc  ", 0, -1, "abc", "abc  "},
      {"abc", "abc  ", 7, -1, "abc", "abc  "},
      {"  a  b ", "a b", 2, 0, "a b", "a b"},
      {"  a  b", "a b", 1, -1, "  a  b", "a b"},
      {"a\t\tb", "a b", 2, 0, "a b", "a b"},
  };
  for (const auto& c : cases) {
    // The comparator may shorten its arguments, so it gets writable copies instead of the
    // literals.
    char a[32], b[32];
    std::strcpy(a, c.a);
    std::strcpy(b, c.b);
    EXPECT_EQ(kevr_util_cmp_string(a, b, c.mode), c.want) << c.a << "|" << c.b << " mode " << c.mode;
    EXPECT_STREQ(a, c.after_a);
    EXPECT_STREQ(b, c.after_b);
  }
}

TEST(DiffCmp, HeaderGradingAndMasks) {
  Rec a(KEVR_STK_HEADER_SIZE), b(KEVR_STK_HEADER_SIZE);
  struct {
    // The result grades the key at 0: a zero key against a filled one gives 1 or -1, two different
    // filled keys give 2 or -2.
    int ka, kb, want;
  } grades[] = {{0, 5, -1}, {5, 0, 1}, {5, 7, -2}, {7, 5, 2}, {5, 5, 0}};
  for (auto g : grades) {
    a.i(0, g.ka);
    b.i(0, g.kb);
    int code = -1;
    EXPECT_EQ(kevr_util_cmp_stkhead(a.p(), b.p(), &code, 0, 0, 0.0), g.want);
    EXPECT_EQ(code, -1);
  }
  a.i(0, 5);
  b.i(0, 5);
  struct MaskCase {
    void (*change)(Rec&);
    int tm;
    unsigned want;
  } masks[] = {
      {[](Rec& r) { r.i(4, 1); }, 0, 0x2},
      {[](Rec& r) { r.i(24, 1); }, 0, 0x4000},       // joins the text at 140
      {[](Rec& r) { r.t(140, "X"); }, 0, 0x4000},
      {[](Rec& r) { r.c(128, 'A'); }, 0, 0x8000},
      {[](Rec& r) { r.c(139, 'A'); }, 0, 0x4000000},
      {[](Rec& r) { r.t(112, "X"); }, 0, 0x8000000},
      {[](Rec& r) { r.f(164, 1.0f); }, 0, 0x10000000},
      {[](Rec& r) { r.t(124, "X"); }, 0, 0x40000000},
      {[](Rec& r) { r.t(44, "N  "); }, 0, 0x400},
      {[](Rec& r) { r.t(44, "N  "); }, 1, 0x0},        // trailing blanks ignored
      {[](Rec& r) { r.i(160, 1); }, 0, 0x0},           // outside every group
  };
  for (const auto& m : masks) {
    Rec x = a, y = b;
    x.t(44, "N");
    y.t(44, "N");
    // The change goes to one copy alone, so the mask shows the bit of that field. The return stays
    // 0 because the key at 0 still agrees.
    m.change(y);
    int code = 0;
    EXPECT_EQ(kevr_util_cmp_stkhead(x.p(), y.p(), &code, m.tm, 0, 0.0), 0);
    EXPECT_EQ(static_cast<unsigned>(code), m.want);
  }
  int code = 0;
  EXPECT_EQ(kevr_util_cmp_stkhead(nullptr, b.p(), &code, 0, 0, 0.0), -5);
  EXPECT_EQ(kevr_util_cmp_stkhead(a.p(), b.p(), nullptr, 0, 0, 0.0), -5);
  EXPECT_EQ(code, 0);
}

TEST(DiffCmp, NameMaskAndTrimmedKeys) {
  Rec a(KEVR_STK_NAME_SIZE), b(KEVR_STK_NAME_SIZE);
  a.i(4, 19990101).t(52, "BRV  ");
  b.i(4, 19990101).t(52, "BRV");
  int code = 0;
  EXPECT_EQ(kevr_util_cmp_names(a.p(), b.p(), &code, 0, 0, 0.0), 0);
  EXPECT_EQ(code, 0x200);
  code = 0;
  EXPECT_EQ(kevr_util_cmp_names(a.p(), b.p(), &code, 1, 0, 0.0), 0);
  EXPECT_EQ(code, 0);
  // This rewrite is why the mode 0 comparison further down no longer shows 0x200 for the name.
  EXPECT_STREQ(a.text(52), "BRV");  // rewritten in place
  b.c(123, 'Q').f(152, 2.0f).t(108, "x");
  code = 0;
  kevr_util_cmp_names(a.p(), b.p(), &code, 0, 0, 0.0);
  EXPECT_EQ(code, 0x800000 | 0x4000000 | 0x10000000);
  b.i(4, 20000101);
  EXPECT_EQ(kevr_util_cmp_names(a.p(), b.p(), &code, 0, 0, 0.0), -1);
}

TEST(DiffCmp, RecordMembers) {
  // Delisting records always sort equal; their mask still shows differences.
  KEVR_STK_DELIST d1{}, d2{};
  d1.dlstdt = 19990101;
  d2.dlstdt = 20050101;
  d2.dlret = 0.5f;
  int code = 0;
  // The dates differ by years, yet the result is 0; callers must read the mask to see that these
  // records are not the same.
  EXPECT_EQ(kevr_util_cmp_delist(&d1, &d2, &code, 0, 0.0), 0);
  EXPECT_EQ(code, 0x1 | 0x200);

  // Portfolio: ints, then the double with epsflag and tolerance.
  Rec p(16), q(16);
  p.i(0, 1).i(4, 2).d(8, 1.5);
  q.i(0, 1).i(4, 2).d(8, 2.5);
  code = -1;
  EXPECT_EQ(kevr_util_cmp_port(p.p(), q.p(), &code, 0, 0.0), -1);
  // With mode -1 the difference of 1.0 lies within the tolerance of 2.0. The exact comparison
  // above puts 1.5 before 2.5.
  EXPECT_EQ(kevr_util_cmp_port(p.p(), q.p(), &code, -1, 2.0), 0);

  // Distributions: EXDT, then DISTCD, then ACPERM.
  KEVR_STK_DIST x{}, y{};
  x.exdt = y.exdt = 20000101;
  x.distcd = 1232;
  y.distcd = 1000;
  EXPECT_EQ(kevr_util_cmp_dists(&x, &y, &code, 0, 0.0), 1);
  // With the key fields equal, the differing facpr moves from the order into the mask.
  y.distcd = 1232;
  y.facpr = 0.25f;
  code = 0;
  EXPECT_EQ(kevr_util_cmp_dists(&x, &y, &code, 0, 0.0), 0);
  EXPECT_EQ(code, 0x4);

  // QTN fundamental periods with int at 0 equal are ordered by int at 4.
  Rec f(24), g(24);
  f.i(4, 3);
  g.i(4, 1);
  EXPECT_EQ(kevr_util_cmp_qtn_fundper(f.p(), g.p(), &code), 1);

  // Calendar slot: a field outside every group gives mask 0.
  Rec s(80), t(80);
  s.i(4, 100);
  t.i(4, 100).i(24, 7);
  code = 0;
  EXPECT_EQ(kevr_util_cmp_calhdr(s.p(), t.p(), &code, 0), 0);
  EXPECT_EQ(code, 0);
  t.t(72, "daily");
  kevr_util_cmp_calhdr(s.p(), t.p(), &code, 0);
  // The 7 at offset 24 is still set and still adds nothing; the bit comes from the text at 72.
  EXPECT_EQ(code, 0x400);

  // Segment geographic: int at 12 and text at 16 share a bit.
  Rec u(64), v(64);
  v.t(16, "A");
  code = 0;
  kevr_util_cmp_qtn_seggeo(u.p(), v.p(), &code, 0);
  EXPECT_EQ(code, 0x8);
}

TEST(DiffCmp, Dispatch) {
  int32_t i1 = 3, i2 = 9;
  int code = 77;
  EXPECT_EQ(kevr_util_compare(&i1, &i2, 2, 0, &code, 0, 0, 0.0), -1);
  // A plain integer has no field groups, so the mask keeps its earlier value.
  EXPECT_EQ(code, 77);
  int32_t big = INT32_MAX, small = INT32_MIN;
  // The difference of these two values does not fit in an int, so the result has to come from
  // comparing them.
  EXPECT_EQ(kevr_util_compare(&big, &small, 2, 0, &code, 0, 0, 0.0), 1);
  int16_t s1 = 0, s2 = 0;
  objdata::clear_reports();
  // A type the dispatcher does not handle gives -5, a value apart from the orders -1, 0 and 1.
  EXPECT_EQ(kevr_util_compare(&s1, &s2, 3, 0, &code, 0, 0, 0.0), -5);
  EXPECT_TRUE(objdata::reported(3098, 2061));
  EXPECT_EQ(kevr_util_compare(&i1, &i2, 59, 0, &code, 0, 0, 0.0), -5);
  KEVR_STK_SHARE a{100, 20000101, 0, 0}, b{200, 20000101, 0, 0};
  code = 0;
  EXPECT_EQ(kevr_util_compare(&a, &b, 53, 0, &code, 0, 0, 0.0), 0);
  EXPECT_EQ(code, 0x1);
  objdata::clear_reports();
  EXPECT_EQ(kevr_util_compare(&a, &b, 53, 0, nullptr, 0, 0, 0.0), -5);
  EXPECT_TRUE(objdata::reported(3194, 2050));
  // One call with a null mask leaves two reports at different locations, and both must be present.
  EXPECT_TRUE(objdata::reported(3091, 50));
  char t1[16] = "abc", t2[16] = "abd";
  EXPECT_EQ(kevr_util_compare(t1, t2, 555, 0, &code, 0, 0, 0.0), -1);
  EXPECT_EQ(code, 0x1);
  char c1 = 'a', c2 = 'b';
  EXPECT_EQ(kevr_util_compare(&c1, &c2, 6, 0, &code, 0, 0, 0.0), -1);
}

}  // namespace
