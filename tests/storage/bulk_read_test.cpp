// The bulk paths of reading: vector byte reversal, conversion from one buffer
// into another, and reads larger than the window that go straight into the
// caller's memory.
#include <fcntl.h>

#include <algorithm>

#include "storage_fixture.h"
#include "storage/kevr_storage.h"

namespace {

Bytes pattern(size_t n, int seed = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 29 + 11 + seed);
  return b;
}

// Every width-byte element of [at, at + width * count) reversed, the rest kept.
Bytes reversed(Bytes b, size_t at, size_t width, size_t count) {
  for (size_t i = 0; i < count; ++i) std::reverse(b.begin() + at + i * width, b.begin() + at + (i + 1) * width);
  return b;
}

// Lengths around the 16-, 32- and 64-byte steps of the vector passes, at
// every misalignment, in place and into another buffer; the bytes around the
// range must stay.
TEST(BulkSwap, EveryLengthAndAlignmentMatchesElementByElementReversal) {
  for (size_t width : {2u, 4u, 8u}) {
    for (size_t count = 0; count <= 70; ++count) {
      for (size_t at = 0; at < 8; ++at) {
        SCOPED_TRACE(testing::Message() << "width " << width << " count " << count << " at " << at);
        const size_t total = at + width * count + 8;
        const Bytes orig = pattern(total);
        const Bytes want = reversed(orig, at, width, count);
        Bytes inplace = orig;
        kevr_be::swap_elements(inplace.data() + at, width, count);
        ASSERT_EQ(inplace, want);
        Bytes out = pattern(total, 5);
        kevr_be::swap_elements_to(out.data() + at, orig.data() + at, width, count);
        Bytes want_out = pattern(total, 5);
        std::copy(want.begin() + at, want.begin() + at + width * count, want_out.begin() + at);
        ASSERT_EQ(out, want_out);
      }
    }
  }
  // A long run, as a series of decades of daily data is.
  const Bytes orig = pattern(4 * 9001 + 3);
  Bytes b = orig;
  kevr_be::swap_elements(b.data() + 3, 4, 9001);
  EXPECT_EQ(b, reversed(orig, 3, 4, 9001));
}

using RevCopy = StorageTest;

// Converting out of a source buffer gives what a copy converted in place
// gives, for plain runs, records with several fields, records wider than the
// copy steps and texts; the source stays as it was.
TEST_F(RevCopy, SameResultAsACopyConvertedInPlace) {
  struct Case {
    const char* what;
    int type, count, elemsize;
  } cases[] = {
      {"floats", 1, 1001, 4},      {"ints", 2, 3, 4},
      {"doubles", 4, 17, 8},       {"shorts", 3, 33, 2},
      {"int in a wider element", 2, 40, 8},
      {"two ints then a double", 56, 700, 16},
      {"packed root record, wider than a step", 11, 7, 720},
      {"texts", 5, 9, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes src = pattern(size_t(c.count) * c.elemsize);
    Bytes want = src;
    ASSERT_EQ(kevr_dump_rev_array(want.data(), c.type, c.count, c.elemsize), 0);
    Bytes got(src.size(), 0xEE);
    ASSERT_EQ(kevr_dump_rev_copy(got.data(), src.data(), c.type, c.count, c.elemsize), 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(src, pattern(src.size()));
  }
  // A type without a layout: reported, the destination untouched.
  const Bytes src = pattern(16);
  Bytes got(16, 0xEE);
  clear_reports();
  EXPECT_EQ(kevr_dump_rev_copy(got.data(), src.data(), 19, 4, 4), -1);
  EXPECT_TRUE(reported(9999, 1325));
  EXPECT_EQ(got, Bytes(16, 0xEE));
  EXPECT_EQ(kevr_dump_rev_copy(got.data(), src.data(), 2, 0, 4), 0);
  EXPECT_EQ(got, Bytes(16, 0xEE));
}

class LargeRead : public StorageTest {
 protected:
  static constexpr int kWin = 4096;
  KEVR_BUF b{};
  Bytes data;
  int fd = -1;

  void open_file(size_t length) {
    data = pattern(length);
    write_file("big.bin", data);
    fd = ::open(path("big.bin").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    b = KEVR_BUF{};
    b.kind = 4;
    b.fd = fd;
    b.fileend = static_cast<int>(length);
    b.size = kWin;
    ASSERT_EQ(kevr_buf_init(&b), 0);
    sys_shim.watch(fd);
  }
  void TearDown() override {
    if (b.window) kevr_buf_close(&b);
    if (fd >= 0) ::close(fd);
    StorageTest::TearDown();
  }
  Bytes slice(size_t at, size_t n) const { return Bytes(data.begin() + at, data.begin() + at + n); }
  // The window as a read finds it: [beg, end) holding the file's bytes, clean.
  void expect_window_holds(int beg, int end) {
    EXPECT_EQ(b.winbeg, beg);
    EXPECT_EQ(b.winend, end);
    EXPECT_EQ(b.dirtybeg, b.dirtyend);
    const size_t n = size_t(end - beg);
    ASSERT_LE(n, size_t(kWin));
    const auto* w = reinterpret_cast<const unsigned char*>(b.window);
    EXPECT_TRUE(std::equal(w, w + n, data.begin() + beg)) << "window bytes";
  }
};

// A request of more than a window: one positioned read straight into the
// destination that also refills the window with what follows ('V'; 'P' when
// nothing follows), wherever the request starts relative to the window; a
// head that the window holds is copied from it first.
TEST_F(LargeRead, ReadsStraightIntoTheDestinationAndRefillsAfterIt) {
  struct Case {
    const char* what;
    int prime_at;  // a small read that places the window first; -1 none
    int offset, count;
    const char* ops;
    int winbeg, winend;
  } cases[] = {
      {"no window yet", -1, 500, 9000, "V", 9500, 9500 + kWin},
      {"starting inside the window", 0, 100, 9000, "V", 9100, 9100 + kWin},
      {"starting before the window", 4096, 0, 9000, "V", 9000, 9000 + kWin},
      {"outside the window", 0, 10000, 9000, "V", 19000, 20000},
      {"ending at the end of the file", 0, 11000, 9000, "P", 20000, 20000},
      {"exactly two windows", -1, 300, 2 * kWin, "V", 300 + 2 * kWin, 300 + 3 * kWin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_file(20000);
    Bytes out(size_t(c.count));
    if (c.prime_at >= 0) {
      ASSERT_EQ(kevr_buf_read(&b, c.prime_at, 10, out.data()), 10);
    }
    sys_shim.clear_counts();
    ASSERT_EQ(kevr_buf_read(&b, c.offset, c.count, out.data()), c.count);
    EXPECT_EQ(out, slice(size_t(c.offset), size_t(c.count)));
    EXPECT_EQ(sys_shim.ops, c.ops);
    expect_window_holds(c.winbeg, c.winend);
    // What follows the request, when the window holds it, is served from memory.
    if (c.offset + c.count < c.winend) {
      sys_shim.clear_counts();
      Bytes next(4);
      ASSERT_EQ(kevr_buf_read(&b, c.offset + c.count, 4, next.data()), 4);
      EXPECT_EQ(next, slice(size_t(c.offset + c.count), 4));
      EXPECT_EQ(sys_shim.ops, "");
    }
    ASSERT_EQ(kevr_buf_close(&b), 0);
    ::close(fd);
    fd = -1;
  }
}

// Dirty bytes inside the requested range are written back before the read,
// which then returns them.
TEST_F(LargeRead, DirtyWindowIsWrittenBackFirst) {
  open_file(20000);
  const Bytes rec = {7, 7, 7, 7, 7, 7};
  ASSERT_EQ(kevr_buf_write(&b, 5000, 6, rec.data()), 6);
  sys_shim.clear_counts();
  Bytes out(9000);
  ASSERT_EQ(kevr_buf_read(&b, 500, 9000, out.data()), 9000);
  EXPECT_EQ(sys_shim.ops, "SWV");
  std::copy(rec.begin(), rec.end(), data.begin() + 5000);
  EXPECT_EQ(out, slice(500, 9000));
  expect_window_holds(9500, 9500 + kWin);
}

// A refill that fails leaves no window claiming bytes the failed read may
// have overwritten: the window is empty, and the next read goes to the file.
TEST_F(LargeRead, FailedRefillNeverLeavesStaleBytes) {
  open_file(10000);
  Bytes out(10000);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, out.data()), 10);
  // The end of the file comes within the refill.
  clear_reports();
  EXPECT_EQ(kevr_buf_read(&b, 9950, 100, out.data()), -1);
  EXPECT_TRUE(reported(224, 50));
  EXPECT_EQ(b.winbeg, b.winend);
  Bytes head(10);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, head.data()), 10);
  EXPECT_EQ(head, slice(0, 10));
  // The head from the window, then the end of the file within the rest,
  // which was read straight into the destination.
  clear_reports();
  EXPECT_EQ(kevr_buf_read(&b, 500, 9600, out.data()), -1);
  EXPECT_TRUE(reported(224, 50));
  EXPECT_EQ(b.winbeg, b.winend);
  sys_shim.clear_counts();
  ASSERT_EQ(kevr_buf_read(&b, 5000, 10, head.data()), 10);
  EXPECT_EQ(head, slice(5000, 10));
  EXPECT_EQ(sys_shim.ops, "P");
}

// The copy a write converts: whole elements in file order, bytes after the
// last whole element as they are, the caller's data unchanged.
TEST_F(LargeRead, WritePreConvertsWholeElementsAndCopiesTheRest) {
  open_file(0);
  const Bytes src = pattern(2 * 16 + 6);
  ASSERT_EQ(kevr_buf_write_pre(&b, 0, int(src.size()), src.data(), 56, 16, KEVR_ROOT_RW), int(src.size()));
  const Bytes odd = pattern(10, 3);
  ASSERT_EQ(kevr_buf_write_pre(&b, 38, 10, odd.data(), 2, 4, KEVR_ROOT_RW), 10);
  ASSERT_EQ(kevr_buf_write_pre(&b, 48, 10, odd.data(), 2, 0, KEVR_ROOT_RW), 10);  // no element size
  ASSERT_EQ(kevr_buf_close(&b), 0);
  Bytes want = src;
  for (size_t r = 0; r < 2; ++r) want = reversed(reversed(want, r * 16, 4, 2), r * 16 + 8, 8, 1);
  const Bytes odd_conv = reversed(odd, 0, 4, 2);
  want.insert(want.end(), odd_conv.begin(), odd_conv.end());
  want.insert(want.end(), odd.begin(), odd.end());
  EXPECT_EQ(read_file("big.bin"), want);
  EXPECT_EQ(src, pattern(2 * 16 + 6));
  EXPECT_EQ(odd, pattern(10, 3));
}

}  // namespace
