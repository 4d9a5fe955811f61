// Corruption sweep over a whole database made by the test-database builder:
// each file of the root is damaged in turn (cut, bytes flipped, leading
// counts set to extreme values or byte-swapped) and the daily stock set is
// opened read-only and read through. Every case must end in a failure with a
// message or in a complete read; a cut file that reads completely must give
// the data of the whole file; no case may crash, hang or change any file.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "builder_db.h"
#include "kevr_testing.h"
#include "roots/kevr_config.h"
#include "storage/kevr_msg.h"

namespace {

using builderdb::Bytes;

class SweepDbTest : public ::testing::Test {
 protected:
  static inline std::string dir, root;
  static void SetUpTestSuite() {
    const std::string made = kevr_testing::make_temp_dir("kevr_sweepdb_");
    ASSERT_FALSE(made.empty());
    dir = made + "/";
    ASSERT_TRUE(builderdb::make(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", &root));
  }
  static void TearDownTestSuite() {
    kevr_reset_for_tests();
    kevr_testing::remove_tree(dir);
  }
};

std::vector<std::pair<std::string, Bytes>> damages(const Bytes& good) {
  std::vector<std::pair<std::string, Bytes>> out;
  const size_t n = good.size();
  std::vector<size_t> cuts = {0, 1, 4, 27, n - 4, n - 1};
  for (size_t k = 1; k < 24; ++k) cuts.push_back(n * k / 24);
  for (size_t l : cuts)
    if (l < n) out.push_back({"cut at " + std::to_string(l), Bytes(good.begin(), good.begin() + long(l))});
  for (size_t k = 0; k < 48; ++k)
    for (unsigned char mask : {0xff, 0x01}) {
      Bytes b = good;
      b[n * k / 48] ^= mask;
      out.push_back({"flip " + std::to_string(int(mask)) + " at " + std::to_string(n * k / 48), b});
    }
  // The leading ints: counts and sizes of most of the library's files.
  for (size_t off = 0; off + 4 <= n && off < 32; off += 4) {
    for (uint32_t v : {0u, 0xffffffffu, 0x7fffffffu, 0x10000u}) {
      Bytes b = good;
      for (int k = 0; k < 4; ++k) b[off + size_t(k)] = static_cast<unsigned char>(v >> (24 - 8 * k));
      out.push_back({"value " + std::to_string(int32_t(v)) + " at " + std::to_string(off), b});
    }
    Bytes b = good;
    std::swap(b[off], b[off + 3]);
    std::swap(b[off + 1], b[off + 2]);
    out.push_back({"byte order swapped at " + std::to_string(off), b});
  }
  return out;
}

TEST_F(SweepDbTest, EveryFileOfTheRootDamagedInTurn) {
  const builderdb::Outcome good = builderdb::read_all(root);
  ASSERT_TRUE(good.ok) << err_msg;
  ASSERT_FALSE(good.reported) << err_msg;
  ASSERT_FALSE(good.data.empty());
  const auto start = std::chrono::steady_clock::now();
  const auto files = builderdb::snapshot(root);
  ASSERT_GE(files.size(), 8u);
  int cases = 0, failed = 0;
  for (const auto& [name, state] : files) {
    if (state.bytes.empty()) continue;
    for (const auto& [label, bytes] : damages(state.bytes)) {
      builderdb::write_file(root + name, bytes);
      const auto before = builderdb::snapshot(root);
      const builderdb::Outcome o = builderdb::read_all(root);
      ++cases;
      EXPECT_EQ(builderdb::difference(before, builderdb::snapshot(root)), "") << name << ", " << label;
      if (!o.ok) {
        ++failed;
        EXPECT_TRUE(o.reported) << name << ", " << label << ": failed without a message";
      } else if (label.rfind("cut", 0) == 0) {
        EXPECT_EQ(o.data, good.data) << name << ", " << label << ": a cut file read as other data";
      }
    }
    builderdb::write_file(root + name, state.bytes);
  }
  EXPECT_TRUE(builderdb::read_all(root).ok) << "not restored: " << err_msg;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files, %d cases, %d failed with a message, %.1f s\n", files.size(), cases, failed, secs);
}

// Damage that keeps every count and size as it was, so that only the order
// and the values of the entries tell: a key index whose keys are not strictly
// ascending would lose securities in a walk, a calendar with impossible or
// unordered dates would read "." for its days. Both are refused with a
// message, not read as far as they go.
TEST_F(SweepDbTest, KeyIndexAndCalendarDamageIsRefused) {
  const Bytes index = builderdb::read_file(root + "kevr_indfl.bin");
  const Bytes daily = builderdb::read_file(root + "kevr_cal_0.bin");
  ASSERT_EQ(index.size(), 4u + 16u * builderdb::kSecurities);
  ASSERT_GT(daily.size(), 100u + 4u * 20u);
  auto put = [](Bytes& b, size_t off, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[off + size_t(k)] = static_cast<unsigned char>(v >> (24 - 8 * k));
  };
  auto date_at = [](size_t period) { return 100 + 4 * (period - 1); };  // the dates are the file's one block
  struct Case {
    const char* file;
    std::string what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes b = index;
  std::fill(b.begin() + 4 + 16, b.begin() + 4 + 48, 0);  // entries 1 and 2; the count says 4
  cases.push_back({"kevr_indfl.bin", "entries zeroed in the middle", b});
  b = index;
  std::swap_ranges(b.begin() + 4, b.begin() + 20, b.begin() + 20);
  cases.push_back({"kevr_indfl.bin", "the first two entries swapped", b});
  for (uint32_t v : {19276032u, 53355252u, 19809968u}) {
    b = daily;
    put(b, date_at(10), v);
    cases.push_back({"kevr_cal_0.bin", "period 10 set to " + std::to_string(v), b});
  }
  b = daily;
  std::swap_ranges(b.begin() + long(date_at(5)), b.begin() + long(date_at(6)), b.begin() + long(date_at(6)));
  cases.push_back({"kevr_cal_0.bin", "periods 5 and 6 swapped", b});
  b = daily;
  std::fill(b.begin() + 100, b.end(), 0);
  cases.push_back({"kevr_cal_0.bin", "every date zeroed", b});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.what);
    const Bytes good = builderdb::read_file(root + c.file);
    builderdb::write_file(root + c.file, c.bytes);
    const builderdb::Outcome o = builderdb::read_all(root);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.reported);
    builderdb::write_file(root + c.file, good);
  }
  EXPECT_TRUE(builderdb::read_all(root).ok) << "not restored: " << err_msg;
}

}  // namespace
