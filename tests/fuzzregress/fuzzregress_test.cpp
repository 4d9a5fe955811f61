// Inputs the fuzz targets found faults with, each replayed through the reader
// it broke, with a small fixture of the fault where one shows it better.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../sweep/small_root.h"
#include "kevr_testing.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_files.h"
#include "storage/kevr_free.h"
#include "storage/kevr_msg.h"

namespace {

using smallroot::Bytes;

class FuzzRegressTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    smallroot::setup_library(KEVR_TEST_LIBDIR);
    smallroot::begin();
    const std::string made = kevr_testing::make_temp_dir("kevr_fuzzregress_");
    ASSERT_FALSE(made.empty());
    dir = made + "/";
  }
  void TearDown() override {
    smallroot::free_root();
    kevr_msg_reset_for_tests();
    std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_TEST_LIBDIR);
    setenv("KEVR_TRACE", "em", 1);
    kevr_testing::remove_tree(dir);
  }
  void put(const char* name, const Bytes& b) { kevr_testing::write_bytes(dir + name, b); }
};

// Padding of a wide conversion near the end of the output wrote past it.
TEST_F(FuzzRegressTest, MessagePaddingStaysInsideTheOutput) {
  struct Case {
    const char* fmt;
    KEVR_MSG_ARG arg;
  };
  const Case cases[] = {{"%20s", kevr_detail::msg_arg("x")},  {"%-20s", kevr_detail::msg_arg("x")},
                        {"ab%15c", kevr_detail::msg_arg('c')}, {"%-15c|", kevr_detail::msg_arg('c')},
                        {"%999s", kevr_detail::msg_arg("")},  {"%30d", kevr_detail::msg_arg(7)}};
  for (const Case& c : cases) {
    char out[64];
    std::memset(out, '#', sizeof out);
    kevr_msg_format(out, 8, c.fmt, &c.arg, 1);
    EXPECT_EQ(std::strlen(out), 7u) << c.fmt;
    for (size_t i = 8; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << c.fmt << ": written at " << i;
  }
}

// The message file that found it: two conversions of width 1000 in one
// message overran the composed line.
TEST_F(FuzzRegressTest, MessageFileWithWideConversions) {
  const unsigned char input[] = {0xf3, 0x7c, 0x7c, 0x7c, 0x61, 0x0a, 0x2e, 0x6b, 0x7c, 0xa4,
                                 0x7c, 0x21, 0xe4, 0x25, 0x37, 0x37, 0x37, 0x37, 0x32, 0x32,
                                 0x6a, 0x63, 0x0b, 0x6e, 0x77, 0x25, 0xe4, 0x25, 0x37, 0x37,
                                 0x37, 0x37, 0x32, 0x32, 0x6a, 0x63, 0x0b, 0x6e, 0x77, 0x0d};
  // First line: the trace letters; the rest: the message file.
  put("kevr_error_msg.dat", Bytes(input + 6, input + sizeof input));
  kevr_msg_reset_for_tests();
  std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", dir.c_str());
  setenv("KEVR_TRACE", std::string(reinterpret_cast<const char*>(input), 5).c_str(), 1);
  char out[64];
  for (int n : {0, 50}) {
    kevr_errprintf(1, n, 101, 0, "text", 42, 3.5, 'c', -7L, 9u);
    kevr_errprintf(3, n, 11, KEVR_DEST_BUFFER, out, int(sizeof out), "x", nullptr);
  }
  char* numtext = nullptr;
  char* name = nullptr;
  char* format = nullptr;
  ASSERT_EQ(kevr_errprintf_read(0, 1, &numtext, &name, &format), 0);
  char line[KEVR_MSG_COMPOSE_SIZE + 16];
  std::memset(line, '#', sizeof line);
  const KEVR_MSG_ARG args[] = {kevr_detail::msg_arg('a'), kevr_detail::msg_arg('b')};
  kevr_msg_format(line, KEVR_MSG_COMPOSE_SIZE, format, args, 2);
  for (size_t i = KEVR_MSG_COMPOSE_SIZE; i < sizeof line; ++i) ASSERT_EQ(line[i], '#') << i;
}

// Text keys of a secondary index without their NUL: the comparators read on
// past the record. A page holding such a record cannot be searched, and an
// index whose page-key table holds one is not opened for searching.
TEST_F(FuzzRegressTest, SecondaryTextKeysWithoutTheirEnd) {
  KEVR_CONFIG_ROOT* r = smallroot::make_root(dir, KEVR_ROOT_R, 0, 0);
  // Index type 2 (records 231: 16-byte text, primary key), 3 records per page.
  auto* s = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
  s->id = smallroot::kTextIndex;
  s->type = 2;
  s->keyobjtype = 231;
  s->keysize = 20;
  s->perpage = 3;
  s->pagesize = 60;
  s->nkeys = 2;
  s->lastpos = 1;
  s->bufsize = 64;
  s->status = KEVR_SCD_BUILT;
  s->curpage = s->curpos = -1;
  s->buf.fd = -1;
  std::snprintf(s->filename, sizeof s->filename, "kevr_scd_%d.bin", s->id);
  s->pagearr = KEVR_ARRAY{3, 231, 0, 20, 1, 1, 0, std::calloc(1, 20)};
  s->leafarr = KEVR_ARRAY{3, 231, 0, 20, 3, 0, 0, nullptr};
  std::memcpy(s->pagearr.arr, "ZZZZ", 5);
  static_cast<KEVR_SCD**>(r->scddesc.tab)[0] = s;
  r->scddesc.tabcount = 1;
  // Two records: a proper one, then 16 letters and a primary key of no zero byte.
  Bytes file(40, 0);
  std::memcpy(file.data(), "AAA", 3);
  smallroot::put_be32_at(file, 16, 1001);
  std::memset(file.data() + 20, 'B', 16);
  smallroot::put_be32_at(file, 36, 0x41414141);
  put("kevr_scd_2.bin", file);

  ASSERT_EQ(kevr_second_open(smallroot::kRoot, 0), 0);
  ASSERT_EQ(s->status, KEVR_SCD_BUILT);
  unsigned char key[20] = "BBBB";
  unsigned char rec[20];
  smallroot::begin();
  EXPECT_EQ(kevr_second_find(smallroot::kRoot, s->id, key, rec, KEVR_SEARCH_EXACT), -1);
  EXPECT_GT(smallroot::reports(), 0);
  smallroot::begin();
  EXPECT_EQ(kevr_second_find(smallroot::kRoot, s->id, nullptr, rec, KEVR_KEY_FIRST), -1);
  EXPECT_GT(smallroot::reports(), 0);
  EXPECT_EQ(kevr_second_state(smallroot::kRoot, s->id), 0);  // not positioned

  // The page-key table with an endless text: the index is left unusable.
  kevr_second_close(smallroot::kRoot, 0);
  s->pagearr.arr = std::malloc(20);
  std::memset(s->pagearr.arr, 'Q', 20);
  s->status = KEVR_SCD_BUILT;
  smallroot::begin();
  EXPECT_EQ(kevr_second_open(smallroot::kRoot, 0), 0);
  EXPECT_EQ(s->status, KEVR_SCD_UNUSABLE);
  EXPECT_GT(smallroot::reports(), 0);

  // The input that found it, as the fuzz target reads it: byte 0 picks index
  // type 5 (records 233 of 24 bytes), then flags, records per page (7), the
  // count (1) and the window; then one page key (24 bytes of 0xff and the
  // like, no NUL) and the data file.
  const unsigned char input[] = {0x04, 0x28, 0x0e, 0x01, 0x00, 0x00, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0x00, 0x7f, 0xff,
                                 0x09, 0x35, 0x67, 0x31, 0x25, 0xff, 0xfe, 0xff, 0xff, 0xff, 0xff};
  kevr_second_close(smallroot::kRoot, 0);
  s->id = 5;
  s->type = 5;
  s->keyobjtype = 233;
  s->keysize = 24;
  s->perpage = 1 + input[2] % 8;
  s->pagesize = 24 * s->perpage;
  s->nkeys = 1;
  s->lastpos = 0;
  std::snprintf(s->filename, sizeof s->filename, "kevr_scd_5.bin");
  s->pagearr = KEVR_ARRAY{3, 233, 0, 24, 1, 1, 0, std::malloc(24)};
  std::memcpy(s->pagearr.arr, input + 8, 24);
  s->leafarr = KEVR_ARRAY{3, 233, 0, 24, s->perpage, 0, 0, nullptr};
  s->status = KEVR_SCD_BUILT;
  put("kevr_scd_5.bin", Bytes(input + 32, input + sizeof input));
  smallroot::begin();
  EXPECT_EQ(kevr_second_open(smallroot::kRoot, 0), 0);
  EXPECT_EQ(s->status, KEVR_SCD_UNUSABLE);
  EXPECT_GT(smallroot::reports(), 0);
  unsigned char cnum[24] = {};
  std::memset(cnum, 0xff, 20);
  EXPECT_EQ(kevr_second_find(smallroot::kRoot, 5, cnum, rec, KEVR_SEARCH_EXACT), -1);
}

// Free blocks reaching past the 32-bit file offsets made a later grant
// overflow; such a list is refused at load. A block ending exactly at the
// largest offset is still a block.
TEST_F(FuzzRegressTest, FreeBlocksBeyondTheFileOffsets) {
  struct Case {
    int64_t offset, length;
    bool loads;
  };
  const Case cases[] = {{64, INT32_MAX, false}, {-8, 16, false}, {8, -1, false},
                        {INT32_MAX - 100, 101, false}, {INT32_MAX - 100, 100, true}, {64, 128, true}};
  for (const Case& c : cases) {
    // Eight module counts (the configured limit), one block for module 0.
    Bytes file(32, 0);
    smallroot::put_be32_at(file, 0, 1);
    file.resize(40);
    smallroot::put_be32_at(file, 32, c.offset);
    smallroot::put_be32_at(file, 36, c.length);
    put("kevr_freel.bin", file);
    KEVR_CONFIG_ROOT* r = smallroot::make_root(dir, KEVR_ROOT_RW, 2, 2);
    smallroot::begin();
    const int rc = kevr_free_load(smallroot::kRoot);
    EXPECT_EQ(rc == 0, c.loads) << c.offset << " " << c.length;
    if (rc != 0) {
      EXPECT_GT(smallroot::reports(), 0);
    } else {
      int granted = 0;
      KEVR_MODULE* m = static_cast<KEVR_MODULE**>(r->moddesc.tab)[0];
      EXPECT_EQ(kevr_free_find(smallroot::kRoot, 0, 1, INT32_MAX, &granted), m->freelist ? c.offset : -2);
    }
    smallroot::free_root();
  }
  // The list the fuzz target reported (a block at 64 of length INT32_MAX),
  // through the target's grants.
  const unsigned char input[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0x7f, 0xff, 0xff, 0xff};
  put("kevr_freel.bin", Bytes(input, input + sizeof input));
  smallroot::make_root(dir, KEVR_ROOT_RW, 4, 4);
  smallroot::begin();
  EXPECT_EQ(kevr_free_load(smallroot::kRoot), -1);
  int granted = 0;
  EXPECT_EQ(kevr_free_find(smallroot::kRoot, 0, 8, 64, &granted), -2);
}

// A stored header of another kind of object was taken into the object, which
// its owner could then no longer release (the reference file leaked it).
TEST_F(FuzzRegressTest, StoredHeaderOfAnotherKind) {
  struct Case {
    int objtype;
    int kind;  // 3 array, 2 series, 5 row
  };
  const Case cases[] = {{2, 3}, {0, 3}, {-1, 3}, {3, 2}, {5, 2}, {3, 5}, {0x0a4f3d4f, 5}};
  for (const Case& c : cases) {
    // A header of 36 bytes (the longest), elements after it.
    Bytes file(36 + 64, 0);
    smallroot::put_be32_at(file, 0, c.objtype);
    smallroot::put_be32_at(file, 4, KEVR_ELEM_INT);
    smallroot::put_be32_at(file, 12, 4);
    smallroot::put_be32_at(file, 16, 4);
    put("obj.bin", file);
    const int fd = ::open((dir + "obj.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    smallroot::begin();
    int rc = 0;
    KEVR_ARRAY a{};
    KEVR_TIMESERIES t{};
    KEVR_ROW row{};
    if (c.kind == 3) rc = kevr_util_read_arr(fd, &a);
    if (c.kind == 2) rc = kevr_util_read_ts(fd, &t, smallroot::kRoot);
    if (c.kind == 5) rc = kevr_util_read_row(fd, &row, 4, 4);
    ::close(fd);
    EXPECT_EQ(rc, -1) << c.objtype << " as " << c.kind;
    EXPECT_GT(smallroot::reports(), 0);
    EXPECT_EQ(a.objtype, 0);
    EXPECT_EQ(a.arr, nullptr);
    EXPECT_EQ(t.objtype, 0);
    EXPECT_EQ(row.objtype, 0);
  }
  // The reference file that leaked: its first array's header is no array's.
  const unsigned char input[] = {0x0a, 0x4f, 0x3d, 0x4f, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0x60, 0,
                                 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0,    0,
                                 0,    0,    0,    0,    0, 0x4f, 0x4f, 0x4f, 0x49, 0x4f, 0xff, 0xff, 0x4f, 0, 0xff, 0x4f};
  put("ref.bin", Bytes(input, input + sizeof input));
  KEVR_CA_REF ref{};
  smallroot::begin();
  EXPECT_EQ(kevr_caref_load((dir + "ref.bin").c_str(), &ref), -1);
  EXPECT_GT(smallroot::reports(), 0);
  EXPECT_EQ(kevr_freeref(&ref), 0);  // everything it allocated is released (leak check)
}

}  // namespace
