// Records read through module windows of every size: parts converted straight
// out of the window, parts that run past its end, parts larger than it, and
// records still in a dirty window, all read back value for value; and by a
// reader, straight out of the mapped files.
#include <sstream>

#include "../roots/rootio/rootio_fixture.h"
#include "sys_shim.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

constexpr int kCal = 100;
constexpr int kDays = 100;
constexpr int kKeys = 40;

// One port-like record: two ints and a double.
struct Rec56 {
  int32_t a, b;
  double c;
};
static_assert(sizeof(Rec56) == 16);

class RecordWindow : public RootioTest {
 protected:
  int n = -1;
  KEVR_OBJ_ELEM* l = nullptr;

  static KEVR_ROW* row(KEVR_OBJ_ELEM* e) { return static_cast<KEVR_ROW*>(e->obj); }
  static KEVR_ARRAY* arr(KEVR_OBJ_ELEM* e) { return static_cast<KEVR_ARRAY*>(e->next->obj); }
  static KEVR_TIMESERIES* ts(KEVR_OBJ_ELEM* e) { return static_cast<KEVR_TIMESERIES*>(e->next->next->obj); }
  // Keys whose record an update made longer: a full series and full array.
  std::vector<bool> grown = std::vector<bool>(kKeys + 1, false);
  int num_of(int k) const { return grown[size_t(k)] ? 40 : k % 7 * 5; }
  int beg_of(int k) const { return grown[size_t(k)] ? 1 : k % 10 + 1; }
  static int end_of(int k) { return kDays - k % 13; }

  // Module 0: an int row, up to 40 two-int-and-double records, a float series.
  void make_root(int window = 512) {
    ASSERT_EQ(kevr_newroot(dir.c_str()), 0) << err_msg;
    n = kevr_openroot(dir.c_str(), "RW");
    ASSERT_GE(n, 0) << err_msg;
    add_calendar(n, kCal, kDays);
    KEVR_MODULE* m = new_module(1, "win_mod_1.bin",
                                chain({elem(KEVR_OBJ_ROW, 1, 2, 4, 1), elem(KEVR_OBJ_ARR, 2, 56, 16, 40),
                                       elem(KEVR_OBJ_TS, 3, 1, 4, kDays + 1, kCal)}));
    m->growmode = 0;
    ASSERT_EQ(kevr_insmod(n, m), 0) << err_msg;
    open_module(window);
    ASSERT_EQ(kevr_allocmod(n, 0, &l), 0) << err_msg;
  }
  void open_module(int window) {
    mod(n, 0)->bufsize = window;
    ASSERT_EQ(kevr_openmod(n, 0, 0), 0) << err_msg;
    mod(n, 0)->status = KEVR_SET_RW;
  }
  // The root closed and opened again read-only, as the engines open it:
  // module 0 open for reading and a fresh object list; its files mapped, or
  // every mapping refused when not `mappable`.
  void reopen_read_only(bool mappable) {
    sys_shim = SysShim{};
    sys_shim.fail_map = !mappable;
    ASSERT_EQ(kevr_freemod(n, 0, l), 0) << err_msg;
    l = nullptr;
    ASSERT_EQ(kevr_closeroot(n), 0) << err_msg;
    n = kevr_openroot(dir.c_str(), "R");
    ASSERT_GE(n, 0) << err_msg;
    ASSERT_EQ(kevr_openmod(n, 0, 0), 0) << err_msg;
    ASSERT_EQ(kevr_allocmod(n, 0, &l), 0) << err_msg;
    EXPECT_EQ(mod(n, 0)->buf.map != nullptr, mappable);
    EXPECT_EQ(config[n]->addrbuf.map != nullptr, mappable);
  }
  // Every record in key order and in an order that jumps about, each read
  // back value for value; the read system calls on `fd` in *reads.
  void read_every_record(int fd, int* reads) {
    sys_shim.watch(fd);
    for (int i = 0; i < 2 * kKeys; ++i) {
      const int k = i < kKeys ? i + 1 : (i - kKeys) * 17 % kKeys + 1;
      ASSERT_EQ(kevr_read(n, 0, k, l), 0) << "key " << k << ": " << err_msg;
      expect_filled(k);
    }
    *reads = sys_shim.reads;
  }
  void TearDown() override {
    sys_shim = SysShim{};
    if (n >= 0 && l != nullptr) kevr_freemod(n, 0, l);
    RootioTest::TearDown();
  }

  void fill(int k) {
    *static_cast<int32_t*>(row(l)->arr) = k * 1000;
    arr(l)->num = num_of(k);
    auto* r = static_cast<Rec56*>(arr(l)->arr);
    for (int i = 0; i < num_of(k); ++i) r[i] = {k * 100 + i, -i, k + i / 8.0};
    ts(l)->beg = beg_of(k);
    ts(l)->end = end_of(k);
    for (int p = beg_of(k); p <= end_of(k); ++p) static_cast<float*>(ts(l)->arr)[p] = float(k * 1.5 + p);
  }
  void expect_filled(int k) {
    EXPECT_EQ(*static_cast<int32_t*>(row(l)->arr), k * 1000);
    ASSERT_EQ(arr(l)->num, num_of(k));
    const auto* r = static_cast<const Rec56*>(arr(l)->arr);
    for (int i = 0; i < num_of(k); ++i) {
      EXPECT_EQ(r[i].a, k * 100 + i);
      EXPECT_EQ(r[i].b, -i);
      EXPECT_EQ(r[i].c, k + i / 8.0);
    }
    ASSERT_EQ(ts(l)->beg, beg_of(k));
    ASSERT_EQ(ts(l)->end, end_of(k));
    for (int p = beg_of(k); p <= end_of(k); ++p)
      ASSERT_EQ(static_cast<float*>(ts(l)->arr)[p], float(k * 1.5 + p)) << "key " << k << " period " << p;
  }
};

TEST_F(RecordWindow, EveryWindowSizeReadsTheSameValues) {
  make_root();
  for (int k = 1; k <= kKeys; ++k) {
    fill(k);
    ASSERT_EQ(kevr_insert(n, 0, k, l), 0) << err_msg;
  }
  ASSERT_EQ(kevr_closemod(n, 0), 0);
  const int filesize = static_cast<int>(std::filesystem::file_size(path("win_mod_1.bin")));
  // 64: most parts larger than the window; 100 and 333: parts and records
  // running past its end at element and mid-element positions; 1000 and more:
  // every part fits.
  for (int window : {64, 100, 333, 1000, 4096}) {
    SCOPED_TRACE(testing::Message() << "window " << window);
    open_module(window);
    sys_shim.watch(mod(n, 0)->buf.fd);
    for (int k = 1; k <= kKeys; ++k) {
      ASSERT_EQ(kevr_read(n, 0, k, l), 0) << err_msg;
      expect_filled(k);
    }
    // In key order the records follow each other in the file: when every part
    // fits the window, one system read per window of the file.
    if (window >= 1000) {
      EXPECT_EQ(sys_shim.reads, (filesize + window - 1) / window);
    }
    for (int i = 0; i < kKeys; ++i) {  // and in an order that jumps about
      const int k = i * 17 % kKeys + 1;
      ASSERT_EQ(kevr_read(n, 0, k, l), 0) << err_msg;
      expect_filled(k);
    }
    sys_shim = SysShim{};
    ASSERT_EQ(kevr_closemod(n, 0), 0);
  }
}

// Records that an update moved (to the end of the file, or into space that
// an earlier move freed) are read aside in two positioned reads of exactly
// their bytes; the window stays where the records in key order are, so the
// next of them comes from memory, and the whole pass reads hardly more than
// the file.
TEST_F(RecordWindow, MovedRecordsAreReadAsideAndTheStreamGoesOn) {
  make_root(4096);
  for (int k = 1; k <= kKeys; ++k) {
    fill(k);
    ASSERT_EQ(kevr_insert(n, 0, k, l), 0) << err_msg;
  }
  for (int k = 1; k <= kKeys; k += 4) {
    grown[size_t(k)] = true;
    fill(k);
    ASSERT_EQ(kevr_update(n, 0, k, l), 0) << err_msg;
  }
  ASSERT_EQ(kevr_closemod(n, 0), 0);
  const int filesize = static_cast<int>(std::filesystem::file_size(path("win_mod_1.bin")));
  const int window = 2048;
  open_module(window);
  const KEVR_BUF& w = mod(n, 0)->buf;
  sys_shim.watch(w.fd);
  for (int k = 1; k <= kKeys; ++k) {
    SCOPED_TRACE(testing::Message() << "key " << k);
    sys_shim.ops.clear();
    const int beg = w.winbeg, end = w.winend;
    ASSERT_EQ(kevr_read(n, 0, k, l), 0) << err_msg;
    expect_filled(k);
    // The first read places the window; after it every moved record is away.
    if (grown[size_t(k)] && k > 1) {
      EXPECT_EQ(sys_shim.ops, "PP");
      EXPECT_EQ(w.winbeg, beg);
      EXPECT_EQ(w.winend, end);
    }
  }
  // No byte of the file is read twice, but for what one window held.
  EXPECT_LE(sys_shim.bytes_read, filesize + window);
  // Out of key order every record is away from the window: each costs its
  // two reads and no more bytes than it has.
  for (int k : {30, 3, 18, 10}) {
    sys_shim.clear_counts();
    ASSERT_EQ(kevr_read(n, 0, k, l), 0) << err_msg;
    expect_filled(k);
    EXPECT_EQ(sys_shim.ops, "PP") << "key " << k;
    EXPECT_EQ(sys_shim.bytes_read, 12 + 8 + 4 + num_of(k) * 16 + 8 + (end_of(k) - beg_of(k) + 1) * 4);
  }
  sys_shim = SysShim{};
}

// Records written a moment ago are still only in the window, dirty: the read
// converts them from there, and they reach the file as written.
TEST_F(RecordWindow, RecordInADirtyWindowReadsBack) {
  make_root(4096);
  for (int k = 1; k <= 3; ++k) {
    fill(k);
    ASSERT_EQ(kevr_insert(n, 0, k, l), 0) << err_msg;
  }
  const KEVR_BUF& w = mod(n, 0)->buf;
  ASSERT_EQ(w.dirtybeg, 0);
  ASSERT_EQ(w.dirtyend, w.fileend);  // all three records, nothing in the file yet
  fill(39);  // not what is stored
  ASSERT_EQ(kevr_read(n, 0, 3, l), 0) << err_msg;
  expect_filled(3);
  ASSERT_EQ(kevr_read(n, 0, 1, l), 0) << err_msg;
  expect_filled(1);
  EXPECT_LT(w.dirtybeg, w.dirtyend);  // served from memory
  ASSERT_EQ(kevr_closemod(n, 0), 0);
  open_module(100);
  for (int k = 3; k >= 1; --k) {
    ASSERT_EQ(kevr_read(n, 0, k, l), 0) << err_msg;
    expect_filled(k);
  }
}

// A reader (the root opened read-only) keeps the module file and the address
// file mapped and reads every record where it lies, moved ones included:
// not one read system call on either file. Where the files cannot be mapped
// the windows read them, to the same values.
TEST_F(RecordWindow, ReaderReadsEveryRecordWhereItLies) {
  make_root(512);
  for (int k = 1; k <= kKeys; ++k) {
    fill(k);
    ASSERT_EQ(kevr_insert(n, 0, k, l), 0) << err_msg;
  }
  for (int k = 1; k <= kKeys; k += 4) {  // moved to the end of the file
    grown[size_t(k)] = true;
    fill(k);
    ASSERT_EQ(kevr_update(n, 0, k, l), 0) << err_msg;
  }
  ASSERT_EQ(kevr_closemod(n, 0), 0);
  conf_init.addrbufsize = 64;  // a window of a few address records
  for (const bool mappable : {true, false}) {
    SCOPED_TRACE(mappable ? "mapped" : "not mappable");
    ASSERT_NO_FATAL_FAILURE(reopen_read_only(mappable));
    int module_reads = -1, address_reads = -1;
    ASSERT_NO_FATAL_FAILURE(read_every_record(mod(n, 0)->buf.fd, &module_reads));
    ASSERT_NO_FATAL_FAILURE(read_every_record(config[n]->addrbuf.fd, &address_reads));
    if (mappable) {
      EXPECT_EQ(module_reads, 0);
      EXPECT_EQ(address_reads, 0);
    } else {
      EXPECT_GT(module_reads, 0);
      EXPECT_GT(address_reads, 0);
    }
  }
  sys_shim = SysShim{};
}

// A module file shorter than its addresses say (cut inside the series of the
// last record in the file) is read alike mapped or not: the records before
// the cut read whole, the cut one fails with a report and leaves no byte of
// the objects beyond what the file holds, and nothing crashes.
TEST_F(RecordWindow, ModuleFileCutShortFailsAlikeMappedOrNot) {
  make_root(512);
  for (int k = 1; k <= kKeys; ++k) {
    fill(k);
    ASSERT_EQ(kevr_insert(n, 0, k, l), 0) << err_msg;
  }
  ASSERT_EQ(kevr_closemod(n, 0), 0);
  const auto size = std::filesystem::file_size(path("win_mod_1.bin"));
  std::filesystem::resize_file(path("win_mod_1.bin"), size - 40);
  // The reports' locations and messages (their texts end with the error
  // number of the moment).
  auto reports = [] {
    std::string out;
    std::istringstream in(err_msg);
    for (std::string line; std::getline(in, line);) out += line.substr(0, line.find(' ', line.find(' ') + 1)) + ";";
    return out;
  };
  std::string first_reports;
  for (const bool mappable : {true, false}) {
    SCOPED_TRACE(mappable ? "mapped" : "not mappable");
    ASSERT_NO_FATAL_FAILURE(reopen_read_only(mappable));
    for (int k = 1; k < kKeys; ++k) {
      ASSERT_EQ(kevr_read(n, 0, k, l), 0) << "key " << k << ": " << err_msg;
      expect_filled(k);
    }
    clear_reports();
    EXPECT_EQ(kevr_read(n, 0, kKeys, l), -1);
    EXPECT_TRUE(reported(697, 50) || reported(696, 50)) << err_msg;
    if (mappable) first_reports = reports();
    else EXPECT_EQ(reports(), first_reports);
  }
  sys_shim = SysShim{};
}

}  // namespace
