// Corruption sweep: every file of a small root, damaged in a deterministic set
// of ways (cut at many lengths, bytes flipped at many offsets, counts and sizes
// set to 0, -1, INT32_MAX, huge values, byte-swapped), is read back through the
// library. Each case must end in a failure with a message, or in a success;
// a cut file that reads successfully must give the data of the whole file.
// No case may crash, hang or change any file of the root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "small_root.h"
#include "kevr_testing.h"
#include "kevr_root_table.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_msg.h"

namespace {

using smallroot::Bytes;
using smallroot::Layout;
using smallroot::Outcome;

using Reader = Outcome (*)(const std::string&, const Layout&);

struct FileState {
  Bytes bytes;
  struct timespec mtime;
};

std::map<std::string, FileState> snapshot(const std::string& dir) {
  std::map<std::string, FileState> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st;
    if (stat(e.path().c_str(), &st) != 0) continue;
    files[e.path().filename().string()] = {smallroot::read_file(e.path().string()), st.st_mtim};
  }
  return files;
}

bool same(const std::map<std::string, FileState>& a, const std::map<std::string, FileState>& b,
          std::string* what) {
  if (a.size() != b.size()) {
    *what = "the set of files changed";
    return false;
  }
  for (const auto& [name, st] : a) {
    auto it = b.find(name);
    if (it == b.end()) {
      *what = name + " disappeared";
      return false;
    }
    if (it->second.bytes != st.bytes) {
      *what = name + " changed";
      return false;
    }
    if (it->second.mtime.tv_sec != st.mtime.tv_sec || it->second.mtime.tv_nsec != st.mtime.tv_nsec) {
      *what = name + " was written";
      return false;
    }
  }
  return true;
}

// One kind of damage applied to a copy of the file's bytes.
struct Damage {
  std::string label;
  Bytes bytes;
  bool cut;  // a prefix of the file: success must give the whole file's data
};

// Offsets of the counts and sizes of each file (4-byte big-endian fields):
// every one gets the extreme values, counts also their bytes swapped.
// Capacities (`sizes`) are not swapped: a stored capacity is honoured up to
// 2 GB of memory, which a swap reaches from a small file, and the sweep has
// to stay quick.
std::vector<Damage> damages(const Bytes& good, const std::vector<size_t>& counts,
                            const std::vector<size_t>& sizes) {
  std::vector<Damage> out;
  const size_t n = good.size();
  // Cuts: every length up to 64, then about 48 lengths spread over the rest.
  std::vector<size_t> lengths;
  for (size_t l = 0; l < n && l <= 64; ++l) lengths.push_back(l);
  if (n > 64)
    for (size_t k = 1; k <= 48; ++k) lengths.push_back(64 + (n - 64) * k / 49);
  if (n > 0) lengths.push_back(n - 1);
  for (size_t l : lengths)
    out.push_back({"cut at " + std::to_string(l), Bytes(good.begin(), good.begin() + long(l)), true});
  // Flips: about 96 offsets spread over the file, all bits and the top bit.
  const size_t step = n / 96 > 0 ? n / 96 : 1;
  for (size_t off = 0; off < n; off += step)
    for (unsigned char mask : {0xff, 0x80}) {
      Bytes b = good;
      b[off] ^= mask;
      out.push_back({"flip " + std::to_string(int(mask)) + " at " + std::to_string(off), b, false});
    }
  // Counts and sizes.
  std::vector<size_t> fields = counts;
  fields.insert(fields.end(), sizes.begin(), sizes.end());
  for (size_t off : fields) {
    if (off + 4 > n) continue;
    const int32_t was = smallroot::be32_at(good, off);
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(INT32_MAX), int64_t(INT32_MIN), int64_t(0x40000000),
                      int64_t(0x10000), int64_t(was) + 1, int64_t(was) - 1}) {
      Bytes b = good;
      smallroot::put_be32_at(b, off, v);
      out.push_back({"value " + std::to_string(v) + " at " + std::to_string(off), b, false});
    }
    if (std::find(counts.begin(), counts.end(), off) == counts.end()) continue;
    Bytes b = good;
    std::swap(b[off], b[off + 3]);
    std::swap(b[off + 1], b[off + 2]);
    out.push_back({"byte order swapped at " + std::to_string(off), b, false});
  }
  return out;
}

class SweepTest : public ::testing::Test {
 protected:
  static inline std::string dir;
  static inline Layout layout;

  static void SetUpTestSuite() {
    smallroot::setup_library(KEVR_TEST_LIBDIR);
    const std::string made = kevr_testing::make_temp_dir("kevr_sweep_");
    ASSERT_FALSE(made.empty());
    dir = made + "/";
    ASSERT_TRUE(smallroot::build(dir, &layout)) << err_msg;
  }
  static void TearDownTestSuite() {
    kevr_testing::remove_tree(dir);
  }

  // Damages `file` in every way, reads it with `read` each time, and puts the
  // file back afterwards.
  // A text file cut at a line boundary is a shorter valid file: `cuts_whole`
  // is false for it.
  void sweep(const std::string& file, Reader read, const std::vector<size_t>& counts,
             bool cuts_whole = true, const std::vector<size_t>& sizes = {}) {
    const Outcome good = read(dir, layout);
    ASSERT_TRUE(good.ok) << file << ": the undamaged root does not read: " << err_msg;
    ASSERT_FALSE(good.data.empty()) << file;
    const Bytes pristine = smallroot::read_file(dir + file);
    ASSERT_FALSE(pristine.empty()) << file;
    const auto start = std::chrono::steady_clock::now();
    int failed = 0, passed = 0;
    for (const Damage& d : damages(pristine, counts, sizes)) {
      smallroot::write_file(dir + file, d.bytes);
      const auto before = snapshot(dir);
      const Outcome o = read(dir, layout);
      std::string what;
      EXPECT_TRUE(same(before, snapshot(dir), &what)) << file << ", " << d.label << ": " << what;
      if (!o.ok) {
        ++failed;
        EXPECT_TRUE(o.reported) << file << ", " << d.label << ": failed without a message";
      } else {
        ++passed;
        if (d.cut && cuts_whole) {
          EXPECT_EQ(o.data, good.data) << file << ", " << d.label << ": a cut file read as other data";
        }
      }
    }
    smallroot::write_file(dir + file, pristine);
    EXPECT_TRUE(read(dir, layout).ok) << file << ": not restored";
    EXPECT_GT(failed, 0) << file << ": no damage was noticed";
    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d cases failed with a message, %d read, %.1f s\n", file.c_str(), failed, passed, secs);
  }

  // Offsets of the count fields (`counts`) and of the element size and
  // capacity fields (`sizes`) of the headers of the arrays `which` in a file
  // of stored arrays; array `narrow_index` is stored `narrow_size` bytes wide.
  static void array_header_fields(const Bytes& b, std::initializer_list<int> which, int narrow_index,
                                  int narrow_size, std::vector<size_t>* counts, std::vector<size_t>* sizes) {
    size_t off = 0;
    for (int i = 0; off + KEVR_STORED_ARR_HDR <= b.size(); ++i) {
      if (std::find(which.begin(), which.end(), i) != which.end()) {
        counts->push_back(off + 20);
        sizes->insert(sizes->end(), {off + 12, off + 16});
      }
      const int64_t size = i == narrow_index ? narrow_size : smallroot::be32_at(b, off + 12);
      off += KEVR_STORED_ARR_HDR + size_t(smallroot::be32_at(b, off + 20)) * size_t(size);
    }
  }
};

TEST_F(SweepTest, KeyIndex) {
  // The count, an entry's address and a key.
  sweep("kevr_indfl.bin", smallroot::read_index, {0, 8, 4 + 16 * 3});
}

TEST_F(SweepTest, AddressFile) {
  // Keys and slots of the first records.
  sweep("kevr_addrs.bin", smallroot::read_addr, {0, 4, 8, 12, 16});
}

TEST_F(SweepTest, SecondaryIndexes) {
  sweep("kevr_scd_1.bin", smallroot::read_second, {0, 4, 8, 12});
  sweep("kevr_scd_2.bin", smallroot::read_second, {16, 36, 56});
}

TEST_F(SweepTest, FreeList) {
  // Both modules' counts, a count past the root's modules, the first block.
  sweep("kevr_freel.bin", smallroot::read_free, {0, 4, 12, 32, 36});
}

TEST_F(SweepTest, CalendarFile) {
  // Capacity, stored arrays and period count of the header.
  sweep("kevr_cal_0.bin", smallroot::read_cal, {0, 4, 8, 92, 96});
}

TEST_F(SweepTest, StoredObjects) {
  const Bytes b = smallroot::read_file(dir + smallroot::kObjectFile);
  // Array header; series header (type, size, capacity, begin, end, calendar
  // bits, calendar id) after the array's 64 bytes; the row header at the end.
  const std::vector<size_t> counts = {20, 64 + 20, 64 + 24};
  const std::vector<size_t> sizes = {4, 12, 16, 64 + 4, 64 + 12, 64 + 16, 64 + 28, 64 + 32, b.size() - 20 + 4};
  sweep(smallroot::kObjectFile, smallroot::read_objects, counts, true, sizes);
}

TEST_F(SweepTest, ReferenceFile) {
  const Bytes b = smallroot::read_file(dir + smallroot::kRefFile);
  // The first arrays, two with rows, the array stored narrower than in
  // memory and the last one.
  std::vector<size_t> counts, sizes;
  array_header_fields(b, {0, 1, 3, 35, 45}, 35, 80, &counts, &sizes);
  ASSERT_EQ(counts.size(), 5u);
  sweep(smallroot::kRefFile, smallroot::read_ref, counts, true, sizes);
}

TEST_F(SweepTest, InitFile) {
  sweep(smallroot::kInitFile, smallroot::read_init, {}, false);
  // Numbers replaced by negative, huge and unreadable ones.
  const Bytes pristine = smallroot::read_file(dir + smallroot::kInitFile);
  const std::string text(pristine.begin(), pristine.end());
  const Outcome good = smallroot::read_init(dir, layout);
  struct Edit {
    const char* from;
    const char* to;
  };
  const Edit edits[] = {
      {"maxkeys 1000", "maxkeys -1"},           {"numsettypes 1", "numsettypes 2147483647"},
      {"numsettypes 1", "numsettypes -1"},      {"nummodtypes 2", "nummodtypes 99999999999"},
      {"10 1 2 Daily", "10 1 2147483647 Daily"}, {"10 1 2 Daily", "10 1 -5 Daily"},
      {"50 1 0 0 1000", "50 -1 0 0 1000"},      {"50 1 0 0 1000", "50 2147483647 0 0 1000"},
      {"numcalids 1", "numcalids 3"},            {"numscdids 2", "numscdids 9"},
      {"numobjtypes 2", "numobjtypes 0"},        {"503 300 100 2 prices", "503 -300 100 2 prices"},
  };
  for (const Edit& e : edits) {
    const size_t at = text.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.from;
    std::string damaged = text;
    damaged.replace(at, std::strlen(e.from), e.to);
    smallroot::write_file(dir + smallroot::kInitFile, Bytes(damaged.begin(), damaged.end()));
    const Outcome o = smallroot::read_init(dir, layout);
    if (!o.ok) {
      EXPECT_TRUE(o.reported) << e.to << ": failed without a message";
    }
  }
  smallroot::write_file(dir + smallroot::kInitFile, pristine);
  EXPECT_EQ(smallroot::read_init(dir, layout).data, good.data);
}

// The descriptors the root configuration file holds for its secondary indexes
// and its calendar, damaged field by field: the root must refuse an index it
// cannot search safely and a calendar whose file does not match.
TEST_F(SweepTest, StoredDescriptors) {
  const Outcome good = smallroot::read_second(dir, layout);
  ASSERT_TRUE(good.ok);
  struct Field {
    const char* name;
    int KEVR_SCD::*member;
  };
  const Field fields[] = {{"type", &KEVR_SCD::type},       {"keyobjtype", &KEVR_SCD::keyobjtype},
                          {"keysize", &KEVR_SCD::keysize}, {"pagesize", &KEVR_SCD::pagesize},
                          {"perpage", &KEVR_SCD::perpage}, {"lastpos", &KEVR_SCD::lastpos},
                          {"nkeys", &KEVR_SCD::nkeys},     {"bufsize", &KEVR_SCD::bufsize},
                          {"id", &KEVR_SCD::id}};
  for (int p = 0; p < 2; ++p)
    for (const Field& f : fields)
      for (int v : {0, -1, INT32_MAX, INT32_MIN, 1 << 20, 3}) {
        Layout l = layout;
        l.scd[p].desc.*f.member = v;
        const Outcome o = smallroot::read_second(dir, l);
        if (!o.ok) {
          EXPECT_TRUE(o.reported) << "index " << p << " " << f.name << " = " << v;
        } else {
          EXPECT_EQ(o.data, good.data) << "index " << p << " " << f.name << " = " << v;
        }
      }
  // The page-key table: fewer keys than pages, and a text key without its NUL.
  {
    Layout l = layout;
    l.scd[1].desc.pagearr.num = 1;
    const Outcome o = smallroot::read_second(dir, l);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.reported);
  }
  {
    Layout l = layout;
    std::fill(l.scd[1].pagekeys.begin(), l.scd[1].pagekeys.begin() + 20, 'A');
    const Outcome o = smallroot::read_second(dir, l);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.reported);
  }
  const Outcome cal = smallroot::read_cal(dir, layout);
  ASSERT_TRUE(cal.ok);
  for (int ndays : {0, 1, smallroot::kCalDays - 1, smallroot::kCalDays + 1, -1, 100000}) {
    Layout l = layout;
    l.cal_ndays = ndays;
    const Outcome o = smallroot::read_cal(dir, l);
    EXPECT_FALSE(o.ok) << "ndays " << ndays;
    EXPECT_TRUE(o.reported) << "ndays " << ndays;
  }
}

}  // namespace
