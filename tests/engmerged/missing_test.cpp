// Values into the observation: the missing-value kinds, YYYYMMDD dates as
// QEL dates, and one value of each data type, including the widths that
// must bound what is read and written.
#include <cmath>
#include <cstring>

#include "merged_fixture.h"

namespace zmbtest {
namespace {

class MissingTest : public EngineTest {
 protected:
  static bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  double miss(char c) const { return qel_missing_value(c); }
};

TEST_F(MissingTest, MissingKinds) {
  struct Case {
    int kind;
    double in;
    char miss;  // 0: the value itself comes back
  } cases[] = {
      {0, -99, 0},      {0, -88, 0},      {1, 0, '.'},       {1, 5, 0},          {2, -99, '.'},
      {2, -88, 'A'},    {2, -77, 'B'},    {2, -66, 'C'},     {2, -55, 'D'},      {2, -44, 'E'},
      {2, -33, 0},      {3, -99, '.'},    {3, -88, 0},       {4, 0.000105, '.'}, {4, 0.00015, 0},
      {4, 0.0004, 'C'}, {4, 0.0008, 'I'}, {4, 0.0002, 'S'},  {4, 0.0003, 'A'},   {4, 0.0007, 'N'},
      {4, -0.0001, 0},  {4, 0.0001, '.'},
  };
  for (const Case &c : cases) {
    const double got = my_kevr_set_qel_missval(c.in, c.kind);
    EXPECT_TRUE(same(got, c.miss != 0 ? miss(c.miss) : c.in)) << c.kind << " " << c.in;
  }
  EXPECT_EQ(my_kevr_set_qel_missval(12.5, 9), -9999999999.0);
}

TEST_F(MissingTest, DatesBecomeQelDates) {
  const double dec31_1999 = zdatjul(zjulymd(1999, 12, 31));
  EXPECT_EQ(xzmb_int2qel(19991231), dec31_1999);
  EXPECT_EQ(xzmb_int2qel(99999999), zdatjul(zjulymd(2099, 12, 31)));
  EXPECT_EQ(xzmb_int2qel(1999), zdatjul(zjulymd(1999, 1, 1)));
  EXPECT_EQ(xzmb_int2qel(19600101), 0.0);
  EXPECT_TRUE(same(xzmb_int2qel(0), miss('.')));
  EXPECT_TRUE(same(xzmb_int2qel(miss('.')), miss('.')));
  EXPECT_TRUE(same(xzmb_int2qel(1e300), miss('.')));
}

// Conversions are kept per value: the same dates again, two dates sharing a
// slot read alternately, and QEL's date routines changed under them.
double (*g_real_datjul)(double) = nullptr;
double shifted_datjul(double dn) { return g_real_datjul(dn) + 1000; }

TEST_F(MissingTest, KeptDatesAreThoseQelsRoutinesGiveNow) {
  auto expected = [](int d) { return zdatjul(zjulymd(d / 10000, d / 100 % 100, d % 100)); };
  // 19990101 and 20210109 share a slot; 29 February 1999 does not exist.
  const int dates[] = {19990101, 20210109, 19990228, 19990229, 19990301, 20210109, 19990101, 20000229};
  for (int round = 0; round < 2; ++round)
    for (int d : dates) EXPECT_TRUE(same(xzmb_int2qel(d), expected(d))) << d << " round " << round;
  g_real_datjul = qel_svc->zdatjul;
  qel_svc->zdatjul = shifted_datjul;
  EXPECT_EQ(xzmb_int2qel(19990101), expected(19990101));
  EXPECT_EQ(xzmb_int2qel(19990101), g_real_datjul(zjulymd(1999, 1, 1)) + 1000);
  qel_svc->zdatjul = g_real_datjul;
  EXPECT_EQ(xzmb_int2qel(19990101), expected(19990101));
  EXPECT_EQ(xzmb_int2qel(19990101), g_real_datjul(zjulymd(1999, 1, 1)));
}

ENGXZMB_VARDESC var(int type, int length, bool date = false) {
  ENGXZMB_VARDESC v{};
  v.datatype = type;
  v.length = length;
  v.kind = (type >= 1 && type <= 4) ? 1 : 2;
  v.dateflag = date ? 1 : 0;
  v.dateform = date ? 3 : 0;
  return v;
}

TEST_F(MissingTest, NumbersOfEachType) {
  char out[8];
  auto number = [&](const ENGXZMB_VALUE &val, const ENGXZMB_VARDESC &v) {
    EXPECT_EQ(map_field_to_qel_mem(&val, out, &v), 8);
    double d;
    std::memcpy(&d, out, 8);
    return d;
  };
  ENGXZMB_VALUE val{};
  val.num.f = 1.5f;
  EXPECT_EQ(number(val, var(1, 8)), 1.5);
  val = {};
  val.num.i = -88;
  EXPECT_EQ(number(val, var(2, 8)), -88.0);  // a data code reaches QEL as a number
  val = {};
  val.num.d = 2.25;
  EXPECT_EQ(number(val, var(4, 8)), 2.25);
  // A two-byte short is read as a short, not as the first half of an int.
  val = {};
  val.width = 2;
  std::memset(&val.num, 0x55, sizeof val.num);
  val.num.s = -7;
  EXPECT_EQ(number(val, var(3, 8)), -7.0);
  val = {};
  val.width = 4;
  val.num.i = 70000;
  EXPECT_EQ(number(val, var(3, 8)), 70000.0);
  // Dates of data types 2 and 4.
  val = {};
  val.num.i = 19991231;
  EXPECT_EQ(number(val, var(2, 8, true)), zdatjul(zjulymd(1999, 12, 31)));
  val = {};
  val.num.d = 99999999;
  EXPECT_EQ(number(val, var(4, 8, true)), zdatjul(zjulymd(2099, 12, 31)));
  val = {};
  val.missing = 1;
  EXPECT_TRUE(same(number(val, var(4, 8, true)), miss('.')));
}

TEST_F(MissingTest, TextsArePaddedAndBoundedByTheirWidth) {
  ENGXZMB_VARDESC held;
  auto vp = [&](int type, int length) {
    held = var(type, length);
    return &held;
  };
  std::vector<char> out(2001, '#');
  // A 2000-wide value with no NUL in it: exactly its width is copied.
  std::string full(2000, 'x');
  ENGXZMB_VALUE val{};
  val.text = full.data();
  val.width = 2000;
  EXPECT_EQ(map_field_to_qel_mem(&val, out.data(), vp(5, 2000)), 2000);
  EXPECT_EQ(std::string(out.data(), 2000), full);
  EXPECT_EQ(out[2000], '#');
  // Shorter texts are blank-padded; the record types of text items map as texts.
  for (int type : {5, 330, 331, 555}) {
    val = {};
    val.text = "ABC";
    val.width = 12;
    char buf[13] = {};
    EXPECT_EQ(map_field_to_qel_mem(&val, buf, vp(type, 12)), 12) << type;
    EXPECT_EQ(std::string(buf, 12), "ABC         ") << type;
  }
  val = {};
  val.missing = 1;
  val.text = "ABC";
  char buf[5];
  EXPECT_EQ(map_field_to_qel_mem(&val, buf, vp(5, 5)), 5);
  EXPECT_EQ(std::string(buf, 5), "     ");
  val = {};
  val.num.c = 'Y';
  EXPECT_EQ(map_field_to_qel_mem(&val, buf, vp(6, 3)), 3);
  EXPECT_EQ(std::string(buf, 3), "Y  ");
}

TEST_F(MissingTest, ATypeWithoutMappingFails) {
  ENGXZMB_VALUE val{};
  char buf[8];
  const ENGXZMB_VARDESC v = var(7, 8);
  EXPECT_EQ(map_field_to_qel_mem(&val, buf, &v), -1);
  EXPECT_EQ(count(939, 152), 1);
}

}  // namespace
}  // namespace zmbtest
