// Validity tests of codes (exchanges, market tiers, share codes, SIC codes and
// range lists) and the CUSIP check digit.
#include <set>

#include "subsets_fixture.h"

namespace subtest {
namespace {

using ValidTest = SubsetTest;

TEST_F(ValidTest, ExchangeCodesAgainstTheWantedMask) {
  struct Case {
    int exchcd, mask, plain, checked;
  } cases[] = {
      {33, 4, 0, 0},     // 31..34 count as 1..4
      {3, 4, 0, 0},      {4, 8, 0, 0},   {4, 7, -1, -1},  // code 4 needs bit 8
      {30, 15, -1, -1},  {5, 15, -1, -1}, {0, 15, -1, -1}, {51, 15, -1, -1},
      {1, 17, 0, -1},    // a wanted code, but the mask lies outside 1..15
      {1, 16, -1, -1},   {2, 0, -1, -1},  {34, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exchcd << " mask " << c.mask);
    EXPECT_EQ(kevr_stk_valid_exchcd(c.exchcd, c.mask), c.plain);
    EXPECT_EQ(kevr_stk_valid_exchcd_nm(c.exchcd, c.mask), c.checked);
  }
}

TEST_F(ValidTest, MarketTiersBySelectionCode) {
  const std::set<int> all{1, 2, 3, 4, 5, 6};
  const std::pair<int, std::set<int>> selections[] = {
      {1, {2, 5, 6}}, {2, {1, 3, 4}}, {3, {2, 3, 4, 5, 6}}, {4, {1}}, {5, {2, 6}},
      {6, {2, 5}},    {7, {6}},       {0, all},             {8, all}, {-1, all},
  };
  for (const auto& [code, accepted] : selections) {
    for (int tier = 0; tier <= 7; ++tier) {
      SCOPED_TRACE(testing::Message() << "selection " << code << " tier " << tier);
      EXPECT_EQ(kevr_stk_valid_nmsind(code, tier), accepted.count(tier) ? 0 : -1);
    }
  }
}

TEST_F(ValidTest, PresetShareCodeMasksAndTheDigitsTheyPass) {
  // Masks worked from the preset texts, position i standing for 2^(9-i).
  struct Preset {
    int code, lmask, rmask;
    std::set<int> pass;  // the share codes 1..99 that pass
  } presets[] = {
      {1, 484, 1011, {}}, {2, 484, 866, {}}, {3, 420, 768, {}}, {4, 485, 1011, {}},
  };
  const std::set<int> tens[] = {{1, 2, 3, 4, 7}, {1, 2, 3, 4, 7}, {1, 2, 4, 7}, {1, 2, 3, 4, 7, 9}};
  const std::set<int> units[] = {{0, 1, 2, 3, 4, 5, 8, 9}, {0, 1, 3, 4, 8}, {0, 1}, {0, 1, 2, 3, 4, 5, 8, 9}};
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(testing::Message() << "preset " << presets[p].code);
    KEVR_SHRCD_MASK m{};
    ASSERT_EQ(kevr_stk_valid_shrcd_ld(&m, presets[p].code, nullptr, nullptr), 0);
    EXPECT_EQ(m.code, presets[p].code);
    EXPECT_EQ(m.lmask, presets[p].lmask);
    EXPECT_EQ(m.rmask, presets[p].rmask);
    for (int sc = 0; sc <= 100; ++sc) {
      const bool want = sc >= 1 && sc <= 99 && tens[p].count(sc / 10) && units[p].count(sc % 10);
      EXPECT_EQ(kevr_stk_valid_shrcd(&m, sc), want ? 0 : -1) << sc;
    }
  }
  KEVR_SHRCD_MASK m{};
  ASSERT_EQ(kevr_stk_valid_shrcd_ld(&m, 1, nullptr, nullptr), 0);
  EXPECT_EQ(kevr_stk_valid_shrcd(&m, 10), 0);
  ASSERT_EQ(kevr_stk_valid_shrcd_ld(&m, 3, nullptr, nullptr), 0);
  EXPECT_EQ(kevr_stk_valid_shrcd(&m, 12), -1);
  // Code 0 stores the code and leaves the masks.
  ASSERT_EQ(kevr_stk_valid_shrcd_ld(&m, 0, nullptr, nullptr), 0);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(m.lmask, 420);
}

TEST_F(ValidTest, UserShareCodeMasksAndTheirFaults) {
  KEVR_SHRCD_MASK m{};
  ASSERT_EQ(kevr_stk_valid_shrcd_ld(&m, 5, "1000000001", "0100000000"), 0);
  EXPECT_EQ(m.lmask, 513);
  EXPECT_EQ(m.rmask, 256);
  EXPECT_EQ(kevr_stk_valid_shrcd(&m, 91), 0);
  EXPECT_EQ(kevr_stk_valid_shrcd(&m, 1), 0);  // tens digit 0
  EXPECT_EQ(kevr_stk_valid_shrcd(&m, 11), -1);

  struct Case {
    int code;
    const char *left, *right;
    int msg;
  } cases[] = {
      {6, "", "", 1705},
      {-1, "", "", 1705},
      {5, "01111001000", "1111110011", 1706},  // 11 characters
      {5, "0111100100", "111111001", 1707},
      {5, "0111100100", nullptr, 1707},
      {5, "0112100100", "1111110011", 1708},
      {5, "0111100100", "1112110011", 1709},   // a '2' at position 3
      {5, "0111100100", "1111110011\n", 1707},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << (c.left ? c.left : "-") << " " << (c.right ? c.right : "-"));
    KEVR_SHRCD_MASK k{1, 77, 88};
    clear_reports();
    EXPECT_EQ(kevr_stk_valid_shrcd_ld(&k, c.code, c.left, c.right), -1);
    EXPECT_TRUE(reported(999, c.msg)) << err_msg;
    // A bad code changes nothing; a bad text keeps the new code and the old masks.
    EXPECT_EQ(k.code, c.msg == 1705 ? 1 : 5);
    EXPECT_EQ(k.lmask, 77);
    EXPECT_EQ(k.rmask, 88);
  }
}

TEST_F(ValidTest, SicCodesAndValuesAgainstRangeLists) {
  KEVR_RNGLIST third{5, 5, nullptr};
  KEVR_RNGLIST second{0, 20000, nullptr};
  KEVR_RNGLIST first{100, 199, &third};
  struct Case {
    const KEVR_RNGLIST* list;
    int value, sic, univ;
  } cases[] = {
      {&first, 150, 0, 0},     {&first, 5, 0, 0},     {&first, 200, -1, -2}, {&first, 99, -1, -2},
      {&second, 10000, -1, 0},  // SIC codes stop at 9999
      {&second, -1, -1, -2},   {&second, 9999, 0, 0}, {nullptr, 5, -1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(kevr_stk_valid_sic(c.list, c.value), c.sic);
    EXPECT_EQ(kevr_stk_valid_univlist(c.list, c.value), c.univ);
  }
}

TEST_F(ValidTest, CusipCheckDigits) {
  // Worked by hand: digits at the odd positions doubled, the digits of each
  // product added, the check digit completing the sum to a multiple of 10.
  struct Case {
    const char* code;
    char check;
  } cases[] = {
      {"03783310", '0'},  // 0+6+7+(1+6)+3+6+1+0 = 30
      {"59491810", '4'},  // 5+(1+8)+4+(1+8)+1+(1+6)+1+0 = 36; a '9' at position 3 only is summed
      {"38259P50", '8'},  // 3+(1+6)+2+(1+0)+9+(5+0)+5+0 = 32, P = 25
      {"ABCD*@#1", '1'},  // 1+(2+2)+(1+2)+(2+6)+(3+6)+(7+4)+(3+8)+2 = 49
      {"12399456", 'X'},  // '9' at positions 3 and 4
      {"12345690", 'X'},  // '9' at position 6
      {"abc99zz9", 'X'},  // the 'X' rule looks at nothing else
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    char out[10];
    std::memset(out, '?', sizeof out);
    ASSERT_EQ(kevr_name_cusip_ckd(c.code, out), 0) << err_msg;
    EXPECT_EQ(std::string(out, 8), c.code);
    EXPECT_EQ(out[8], c.check);
    EXPECT_EQ(out[9], '\0');
  }
}

TEST_F(ValidTest, CusipTextsThatHaveNoCheckDigit) {
  struct Case {
    const char* code;
    int loc;
  } cases[] = {{"037833100", 7839}, {"0378331", 7839}, {"", 7839}, {"0378331a", 7840}, {"03 78331", 7840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    char out[10] = "untouched";
    clear_reports();
    EXPECT_EQ(kevr_name_cusip_ckd(c.code, out), -1);
    EXPECT_TRUE(reported(c.loc, 2175)) << err_msg;
    EXPECT_STREQ(out, "untouched");
  }
}

}  // namespace
}  // namespace subtest
