// Buffered file windows, watched through the system-call shim.
#include <errno.h>
#include <fcntl.h>

#include "storage_fixture.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace {

class Window : public StorageTest {
 protected:
  KEVR_BUF b{};
  Bytes data;  // the file's bytes as the test wrote them
  int fd = -1;

  void open_file(size_t length, int size) {
    data.resize(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i % 251);
    write_file("w.bin", data);
    fd = ::open(path("w.bin").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    b = KEVR_BUF{};
    b.kind = 4;
    b.fd = fd;
    b.fileend = static_cast<int>(length);
    b.size = size;
    ASSERT_EQ(kevr_buf_init(&b), 0);
    sys_shim.watch(fd);
  }
  void TearDown() override {
    if (b.window) kevr_buf_close(&b);
    if (fd >= 0) ::close(fd);
    StorageTest::TearDown();
  }
  Bytes slice(size_t at, size_t n) const { return Bytes(data.begin() + at, data.begin() + at + n); }
  void expect_window(int beg, int end, int dbeg, int dend) const {
    EXPECT_EQ(b.winbeg, beg);
    EXPECT_EQ(b.winend, end);
    EXPECT_EQ(b.dirtybeg, dbeg);
    EXPECT_EQ(b.dirtyend, dend);
  }
};

TEST_F(Window, ReadsInsideTheWindowCostNoSystemCall) {
  open_file(10000, 4096);
  Bytes out(10);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, out.data()), 10);
  EXPECT_EQ(sys_shim.ops, "P");  // one positioned refill of a whole window
  expect_window(0, 4096, 0, 0);
  sys_shim.clear_counts();
  ASSERT_EQ(kevr_buf_read(&b, 100, 10, out.data()), 10);
  EXPECT_EQ(out, slice(100, 10));
  out.resize(96);
  ASSERT_EQ(kevr_buf_read(&b, 4000, 96, out.data()), 96);
  EXPECT_EQ(out, slice(4000, 96));
  EXPECT_EQ(sys_shim.ops, "");
}

TEST_F(Window, ReadAcrossTheWindowEndRefillsOnceFromTheEnd) {
  open_file(10000, 4096);
  Bytes out(100);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, out.data()), 10);
  sys_shim.clear_counts();
  ASSERT_EQ(kevr_buf_read(&b, 4050, 100, out.data()), 100);
  EXPECT_EQ(out, slice(4050, 100));
  EXPECT_EQ(sys_shim.ops, "P");
  EXPECT_EQ(b.winbeg, 4096);
  EXPECT_EQ(b.winend, 8192);
}

TEST_F(Window, SequentialSmallReadsCostOneReadPerWindow) {
  open_file(10000, 4096);
  Bytes all(10000), rec(100);
  for (int off = 0; off < 10000; off += 100) {
    ASSERT_EQ(kevr_buf_read(&b, off, 100, rec.data()), 100);
    std::copy(rec.begin(), rec.end(), all.begin() + off);
  }
  EXPECT_EQ(all, data);
  EXPECT_EQ(sys_shim.reads, 3);  // [0,4096) [4096,8192) [8192,10000)
}

TEST_F(Window, ReadLargerThanTheWindowGoesStraightIntoTheDestination) {
  open_file(10000, 4096);
  Bytes out(9000);
  ASSERT_EQ(kevr_buf_read(&b, 500, 9000, out.data()), 9000);
  EXPECT_EQ(out, slice(500, 9000));
  EXPECT_EQ(sys_shim.reads, 1);
  // The same read refilled the window with what follows the request.
  EXPECT_EQ(b.winbeg, 9500);
  EXPECT_EQ(b.winend, 10000);
}

// A read aside comes straight from the file and leaves the window where it
// was; with changes in the window not yet written back it is an ordinary
// read, so the changes are seen.
TEST_F(Window, ReadAsideLeavesTheWindowAlone) {
  open_file(10000, 4096);
  Bytes out(100);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, out.data()), 10);
  sys_shim.clear_counts();
  ASSERT_EQ(kevr_buf_read_aside(&b, 8000, 100, out.data()), 100);
  EXPECT_EQ(out, slice(8000, 100));
  EXPECT_EQ(sys_shim.ops, "P");
  expect_window(0, 4096, 0, 0);
  EXPECT_EQ(b.asideend, 8100);
  // Even where the window holds the bytes: the file and a clean window agree.
  ASSERT_EQ(kevr_buf_read_aside(&b, 4000, 100, out.data()), 100);
  EXPECT_EQ(out, slice(4000, 100));
  expect_window(0, 4096, 0, 0);

  clear_reports();
  EXPECT_EQ(kevr_buf_read_aside(&b, 9950, 100, out.data()), -1);
  EXPECT_TRUE(reported(224, 50));
  expect_window(0, 4096, 0, 0);
  EXPECT_EQ(b.asideend, 4100);
  ASSERT_EQ(kevr_buf_read(&b, 0, 4, out.data()), 4);
  EXPECT_EQ(b.asideend, -1);  // the last read is an ordinary one

  const Bytes rec = {9, 9, 9, 9};
  ASSERT_EQ(kevr_buf_write(&b, 8000, 4, rec.data()), 4);
  sys_shim.clear_counts();
  ASSERT_EQ(kevr_buf_read_aside(&b, 8000, 8, out.data()), 8);
  EXPECT_EQ(sys_shim.ops, "SWP");
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), rec);
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 8), slice(8004, 4));
  expect_window(8004, 10000, 8004, 8004);  // refilled as an ordinary read

  KEVR_BUF none{};
  EXPECT_EQ(kevr_buf_read_aside(&none, 0, 4, out.data()), -1);
  EXPECT_TRUE(reported(221, 130));
}

TEST_F(Window, ReadPastTheEndOfTheFileFails) {
  open_file(1000, 4096);
  Bytes out(100);
  EXPECT_EQ(kevr_buf_read(&b, 950, 100, out.data()), -1);
  EXPECT_TRUE(reported(36, 420));
  EXPECT_TRUE(reported(224, 50));
  clear_reports();
  EXPECT_EQ(kevr_buf_read(&b, 1000, 1, out.data()), -1);
  EXPECT_TRUE(reported(224, 50));
  EXPECT_EQ(kevr_buf_read(&b, 10, 0, out.data()), 0);
}

TEST_F(Window, WriteAtTheWindowEndStaysInMemory) {
  open_file(4000, 4096);
  Bytes out(10);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, out.data()), 10);
  expect_window(0, 4000, 0, 0);
  sys_shim.clear_counts();
  const Bytes add8 = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(kevr_buf_write(&b, 4000, 8, add8.data()), 8);
  EXPECT_EQ(sys_shim.ops, "");
  expect_window(0, 4008, 0, 4008);
  EXPECT_EQ(b.fileend, 4008);
  // Read back from memory, then written out by the flush in one piece.
  out.resize(8);
  ASSERT_EQ(kevr_buf_read(&b, 4000, 8, out.data()), 8);
  EXPECT_EQ(out, add8);
  EXPECT_EQ(kevr_buf_flush(&b), 4008);
  EXPECT_EQ(sys_shim.ops, "SW");
  expect_window(0, 0, 0, 0);
  Bytes want = data;
  want.insert(want.end(), add8.begin(), add8.end());
  EXPECT_EQ(read_file("w.bin"), want);
}

TEST_F(Window, WriteThatDoesNotFitMovesTheWindow) {
  open_file(4000, 64);
  const Bytes rec(40, 0xAB);
  ASSERT_EQ(kevr_buf_write(&b, 100, 40, rec.data()), 40);
  expect_window(100, 140, 100, 140);
  EXPECT_EQ(sys_shim.ops, "");  // nothing was dirty
  ASSERT_EQ(kevr_buf_write(&b, 140, 24, rec.data()), 24);  // fills the window exactly
  EXPECT_EQ(sys_shim.ops, "");
  ASSERT_EQ(kevr_buf_write(&b, 164, 8, rec.data()), 8);  // beyond its capacity
  EXPECT_EQ(sys_shim.ops, "SW");
  expect_window(164, 172, 164, 172);
  ASSERT_EQ(kevr_buf_close(&b), 0);
  Bytes want = data;
  std::fill(want.begin() + 100, want.begin() + 172, 0xAB);
  EXPECT_EQ(read_file("w.bin"), want);
}

TEST_F(Window, LargeWriteGoesOutInWindowPieces) {
  open_file(100, 4096);
  Bytes big(3 * 4096);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 3);
  ASSERT_EQ(kevr_buf_write(&b, 100, static_cast<int>(big.size()), big.data()), 3 * 4096);
  EXPECT_EQ(sys_shim.writes, 3);
  expect_window(0, 0, 0, 0);
  EXPECT_EQ(b.fileend, 100 + 3 * 4096);
  Bytes want = data;
  want.insert(want.end(), big.begin(), big.end());
  EXPECT_EQ(read_file("w.bin"), want);
}

TEST_F(Window, DirtyDataIsWrittenBeforeAReadElsewhere) {
  open_file(10000, 4096);
  const Bytes rec = {9, 9, 9, 9};
  ASSERT_EQ(kevr_buf_write(&b, 0, 4, rec.data()), 4);
  sys_shim.clear_counts();
  Bytes out(16);
  ASSERT_EQ(kevr_buf_read(&b, 9000, 16, out.data()), 16);
  EXPECT_EQ(out, slice(9000, 16));
  EXPECT_EQ(sys_shim.ops, "SWP");
  EXPECT_EQ(read_file("w.bin")[0], 9);
  // And the written bytes read back from the file.
  out.resize(4);
  ASSERT_EQ(kevr_buf_read(&b, 0, 4, out.data()), 4);
  EXPECT_EQ(out, rec);
}

TEST_F(Window, FlushingACleanWindowDoesNotSeek) {
  open_file(1000, 256);
  Bytes out(10);
  ASSERT_EQ(kevr_buf_read(&b, 0, 10, out.data()), 10);
  sys_shim.clear_counts();
  EXPECT_EQ(kevr_buf_flush(&b), 0);
  EXPECT_EQ(sys_shim.ops, "");
  expect_window(0, 256, 0, 0);
}

TEST_F(Window, FailedFlushKeepsTheDirtyRange) {
  open_file(1000, 256);
  const Bytes rec = {1, 2, 3, 4};
  ASSERT_EQ(kevr_buf_write(&b, 8, 4, rec.data()), 4);
  sys_shim.fail_write_in = 1;
  EXPECT_EQ(kevr_buf_flush(&b), -1);
  EXPECT_TRUE(reported(226, 50));
  expect_window(8, 12, 8, 12);
  EXPECT_EQ(kevr_buf_close(&b), 0);  // the retry at close writes it
  EXPECT_EQ(read_file("w.bin")[8], 1);
}

TEST_F(Window, RefusedUseAndSetUp) {
  KEVR_BUF none{};
  none.fd = -1;
  Bytes out(4);
  EXPECT_EQ(kevr_buf_read(&none, 0, 4, out.data()), -1);
  EXPECT_TRUE(reported(221, 130));
  EXPECT_EQ(kevr_buf_write(&none, 0, 4, out.data()), -1);
  EXPECT_TRUE(reported(227, 130));
  none.size = 0;
  clear_reports();
  EXPECT_EQ(kevr_buf_init(&none), -1);
  EXPECT_TRUE(reported(232, 660));
  EXPECT_NE(std::string(err_msg).find(" 0 "), std::string::npos) << err_msg;

  open_file(100, 64);
  clear_reports();
  EXPECT_EQ(kevr_buf_read(&b, -4, 4, out.data()), -1);
  EXPECT_EQ(kevr_buf_write(&b, -4, 4, out.data()), -1);
  EXPECT_EQ(kevr_buf_write(&b, INT32_MAX - 2, 4, out.data()), -1);  // past 2^31 - 1
  EXPECT_EQ(b.fileend, 100);
  EXPECT_EQ(sys_shim.ops, "");
}

TEST_F(Window, WritePreConvertsACopyToTheRootsByteOrder) {
  open_file(0, 64);
  const int32_t vals[2] = {1, -6};
  // Mode 1: big-endian in the file.
  ASSERT_EQ(kevr_buf_write_pre(&b, 0, 8, vals, 2, 4, KEVR_ROOT_RW), 8);
  // Mode 8: little-endian.
  ASSERT_EQ(kevr_buf_write_pre(&b, 8, 8, vals, 2, 4, KEVR_ROOT_WX), 8);
  EXPECT_EQ(vals[0], 1);
  EXPECT_EQ(vals[1], -6);
  ASSERT_EQ(kevr_buf_close(&b), 0);
  Bytes want = be32s({1, -6});
  const Bytes le = le32s({1, -6});
  want.insert(want.end(), le.begin(), le.end());
  EXPECT_EQ(read_file("w.bin"), want);

  // A type without a layout writes nothing.
  ASSERT_EQ(kevr_buf_init(&b), 0);
  EXPECT_EQ(kevr_buf_write_pre(&b, 0, 8, vals, 19, 4, KEVR_ROOT_RW), -1);
  EXPECT_TRUE(reported(9999, 1325));
  EXPECT_EQ(b.fileend, 16);
}

// A reader's buffer holds the whole file mapped: what lies within the
// mapping is read from it without a system call and straight from the
// mapping in place (kevr_buf_view); what lies past it (the file grew after
// it was mapped, or an extent that a damaged file does not hold) goes
// through the window as before and fails there when the file ends first.
TEST_F(Window, MappedFileIsReadInPlaceAndPastTheMappingThroughTheWindow) {
  open_file(10000, 4096);
  ASSERT_EQ(kevr_buf_map(&b), 1);
  EXPECT_EQ(sys_shim.maps, 1);
  ASSERT_NE(b.map, nullptr);
  EXPECT_EQ(b.maplen, 10000);
  int64_t avail = 0;
  EXPECT_EQ(kevr_buf_view(&b, 5000, &avail), reinterpret_cast<const unsigned char*>(b.map) + 5000);
  EXPECT_EQ(avail, 5000);
  EXPECT_EQ(kevr_buf_view(&b, 10000, &avail), nullptr);
  struct Case {
    int offset, count;
  } const inside[] = {{0, 10}, {9990, 10}, {4000, 6000}, {0, 10000}};
  for (const Case& c : inside) {
    Bytes out(size_t(c.count));
    ASSERT_EQ(kevr_buf_read(&b, c.offset, c.count, out.data()), c.count);
    EXPECT_EQ(out, slice(size_t(c.offset), size_t(c.count))) << c.offset;
    ASSERT_EQ(kevr_buf_read_aside(&b, c.offset, c.count, out.data()), c.count);
    EXPECT_EQ(out, slice(size_t(c.offset), size_t(c.count))) << c.offset;
  }
  EXPECT_EQ(sys_shim.reads, 0);

  // The file grows behind the mapping: the bytes past it come through the
  // window, in one positioned read.
  Bytes more(100, 0x5a);
  {
    std::ofstream out(path("w.bin"), std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(more.data()), std::streamsize(more.size()));
  }
  Bytes out(40);
  ASSERT_EQ(kevr_buf_read(&b, 9980, 40, out.data()), 40);
  Bytes want = slice(9980, 20);
  want.insert(want.end(), 20, 0x5a);
  EXPECT_EQ(out, want);
  EXPECT_EQ(sys_shim.reads, 1);
  // An extent past the end of the file fails as without a mapping.
  EXPECT_EQ(kevr_buf_read(&b, 10090, 40, out.data()), -1);
  EXPECT_TRUE(reported(36, 420));
  EXPECT_TRUE(reported(224, 50));

  // The mapping is for reading only: a write drops it, and what was written
  // reads back from the window.
  const unsigned char w[4] = {'a', 'b', 'c', 'd'};
  ASSERT_EQ(kevr_buf_write(&b, 100, 4, w), 4);
  EXPECT_EQ(b.map, nullptr);
  ASSERT_EQ(kevr_buf_read(&b, 100, 4, out.data()), 4);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes(w, w + 4));
  ASSERT_EQ(kevr_buf_close(&b), 0);
  EXPECT_EQ(b.map, nullptr);
}

// A file that cannot be mapped, or holds nothing to map, is read through the
// window alone, the same bytes at the same cost as ever.
TEST_F(Window, FileThatCannotBeMappedIsReadThroughTheWindow) {
  for (const size_t length : {size_t(10000), size_t(0)}) {
    SCOPED_TRACE(length);
    open_file(length, 4096);
    sys_shim.fail_map = length > 0;
    errno = ENOENT;  // a refused mapping is no failure: the error number stays
    EXPECT_EQ(kevr_buf_map(&b), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(b.map, nullptr);
    Bytes out(10000);
    if (length > 0) {
      for (int at = 0; at < 10000; at += 1000) {
        ASSERT_EQ(kevr_buf_read(&b, at, 1000, out.data() + at), 1000);
      }
      EXPECT_EQ(out, data);
      EXPECT_EQ(sys_shim.reads, 3);  // one per window
    } else {
      EXPECT_EQ(kevr_buf_read(&b, 0, 1, out.data()), -1);
    }
    ASSERT_EQ(kevr_buf_close(&b), 0);
    ::close(fd);
    fd = -1;
  }
}

}  // namespace
