// Stored form of arrays, series and rows: round trips, hand-written big-endian
// fixtures, window readers' byte counts and malformed input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kevr.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_storage.h"
#include "objdata_fixture.h"
#include "records/kevr_rec_stock.h"

namespace {

using objdata::TempFile;

// A window over a file for the buffer readers.
struct Window {
  KEVR_BUF buf{};
  // Measuring the file with lseek leaves the descriptor's offset at the end of the file, so a test
  // that goes on with the file readers after making a window has to rewind or seek first. A failed
  // kevr_buf_init is only recorded here, because a constructor cannot stop the test the way an
  // ASSERT in the test body does.
  Window(int fd, int size) {
    buf.kind = 4;
    buf.fd = fd;
    buf.fileend = static_cast<int>(lseek(fd, 0, SEEK_END));
    buf.size = size;
    EXPECT_EQ(kevr_buf_init(&buf), 0);
  }
  // Each test declares its window after the TempFile it reads, so the buffer is closed before that
  // TempFile is destroyed.
  ~Window() { kevr_buf_close(&buf); }
};

using kevr_testing::put_be32;

// Frees the data part that a reader allocated, also when the test leaves early through an ASSERT.
// Nothing is freed between two reads into the same object: a test that reuses one frees arr itself
// and sets it to null, since a stale pointer left there could be freed a second time by the
// destructor.
template <class T>
struct Owned {
  T obj{};
  ~Owned() { std::free(obj.arr); }
};

// The bytes are put together by hand and not by the writer, so a layout or byte order mistake
// shared by writer and reader cannot cancel out here as it could in a round trip.
TEST(Stored, HandWrittenBigEndianArray) {
  std::vector<unsigned char> f;
  // The seven header words in stored order: object type, element type, subtype, element size 4,
  // maxarr 5, num 3 and the reserved word, 28 bytes in all.
  for (int32_t v : {3, KEVR_ELEM_INT, 6, 4, 5, 3, 0}) put_be32(f, v);
  // 0x01020304 has four different bytes, so a wrong swap shows, and -2 checks that the sign
  // survives.
  for (int32_t v : {1, -2, 0x01020304}) put_be32(f, v);
  TempFile t;
  t.put(f);
  Owned<KEVR_ARRAY> a;
  ASSERT_EQ(kevr_util_read_arr(t.fd, &a.obj), 0);
  EXPECT_EQ(a.obj.objtype, 3);
  EXPECT_EQ(a.obj.arrtype, 2);
  EXPECT_EQ(a.obj.subtype, 6);
  EXPECT_EQ(a.obj.maxarr, 5);
  EXPECT_EQ(a.obj.num, 3);
  // Memory is sized by maxarr and not by num: the file holds 3 elements, yet slots 3 and 4 exist
  // and can be looked at.
  const int32_t* v = static_cast<int32_t*>(a.obj.arr);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], -2);
  EXPECT_EQ(v[2], 0x01020304);
  EXPECT_EQ(v[3], -99);  // unused slots hold the missing value of an integer volume
  EXPECT_EQ(v[4], -99);
}

TEST(Stored, ArrayRoundTripAndFileBytes) {
  // Four slots of which num = 3 are in use: the fourth is not stored, so the file has 28 + 3 * 4 =
  // 40 bytes.
  std::vector<float> data = {1.5f, -2.25f, 3.0f, 0.0f};
  KEVR_ARRAY a{KEVR_OBJ_ARR, KEVR_ELEM_FLOAT, 1, 4, 4, 3, 17, data.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_arr(t.fd, &a, KEVR_ROOT_RW), 0);
  auto bytes = t.bytes();
  ASSERT_EQ(bytes.size(), 28u + 12u);
  // Covers the first five words only, 20 of the 28 header bytes; num and the reserved word are
  // checked by reading them back.
  const unsigned char head[] = {0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 4};
  EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
  const unsigned char one_five[] = {0x3F, 0xC0, 0, 0};  // 1.5f big-endian
  EXPECT_EQ(std::memcmp(bytes.data() + 28, one_five, 4), 0);
  EXPECT_EQ(data[0], 1.5f);  // the caller's data is left as it was

  t.rewind();
  Owned<KEVR_ARRAY> b;
  ASSERT_EQ(kevr_util_read_arr(t.fd, &b.obj), 0);
  EXPECT_EQ(b.obj.reserved, 17);
  EXPECT_EQ(b.obj.num, 3);
  const float* v = static_cast<float*>(b.obj.arr);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], -2.25f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(v[3], 0.0f);

  // Mode 8 writes the reversed order: the header reads back little-endian.
  TempFile w;
  ASSERT_EQ(kevr_util_write_arr(w.fd, &a, KEVR_ROOT_WX), 0);
  auto wb = w.bytes();
  ASSERT_EQ(wb.size(), 40u);
  // Object type 3 stored low byte first is 3, 0, 0, 0. In the big-endian form above, byte 0 is 0
  // and byte 3 is 3.
  EXPECT_EQ(wb[0], 3);
  EXPECT_EQ(wb[3], 0);
}

TEST(Stored, EmptyArrayIsHeaderOnly) {
  // Three slots filled with 5 but num 0: none of the fives may reach the file, and the reader has
  // to hand back three cleared slots. With subtype 0 they clear to 0, where subtype 6 in the first
  // test gives -99.
  std::vector<int32_t> data(3, 5);
  KEVR_ARRAY a{KEVR_OBJ_ARR, KEVR_ELEM_INT, 0, 4, 3, 0, 0, data.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_arr(t.fd, &a, KEVR_ROOT_RW), 0);
  EXPECT_EQ(t.bytes().size(), 28u);
  Window w(t.fd, 64);
  Owned<KEVR_ARRAY> b;
  EXPECT_EQ(kevr_util_buf_read_arr(&w.buf, 0, &b.obj), 28);
  ASSERT_NE(b.obj.arr, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int32_t*>(b.obj.arr)[i], 0);
}

// One file holds three objects one after another: the array at 0 with 28 + 2 * 100 = 228 bytes, a
// full row at 228 with 16 + 16 = 32 bytes, and the same row cut to 8 stored bytes at 260 with 16 +
// 8 = 24 bytes, ending at 284. The offsets passed to the buffer readers below follow from these
// sums.
TEST(Stored, NarrowVariantsAndRows) {
  // Stock headers stored 100 bytes wide; the memory tail keeps the template
  // (blanks at 128..139).
  std::vector<char> recs(2 * KEVR_STK_HEADER_SIZE, 'x');
  // Each record starts with its own number, so finding 10001 in the second one proves that the
  // reader steps by the memory width in memory and by 100 in the file.
  for (int i = 0; i < 2; ++i) {
    int32_t permno = 10000 + i;
    std::memcpy(&recs[i * KEVR_STK_HEADER_SIZE], &permno, 4);
  }
  KEVR_ARRAY a{KEVR_OBJ_ARR, 50, 0, KEVR_STK_HEADER_SIZE, 2, 2, 0, recs.data()};
  KEVR_ARRAY bad = a;
  bad.arr = nullptr;
  std::vector<KEVR_STK_SHARE> sh = {{500, 20000101, 20001231, 1}};
  KEVR_ROW row{KEVR_OBJ_ROW, 53, 0, 16, sh.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_arr2(t.fd, &a, 100, KEVR_ROOT_RW), 0);
  ASSERT_EQ(kevr_util_write_row(t.fd, &row, 16, KEVR_ROOT_RW), 0);
  ASSERT_EQ(kevr_util_write_row(t.fd, &row, 8, KEVR_ROOT_RW), 0);
  EXPECT_EQ(kevr_util_write_arr2(t.fd, &a, 200, KEVR_ROOT_RW), -1);  // wider than the element
  EXPECT_EQ(kevr_util_write_arr2(t.fd, &bad, 100, KEVR_ROOT_RW), -1);
  ASSERT_EQ(ftruncate(t.fd, 28 + 200 + 32 + 24), 0);  // drop the header the refused call wrote
  EXPECT_EQ(t.bytes().size(), 28u + 200u + 32u + 24u);

  Window w(t.fd, 48);  // small window: every read crosses a refill
  Owned<KEVR_ARRAY> b;
  // The count returned is of stored bytes, 28 + 2 * 100, which is what a caller adds to reach the
  // next object. The size left in the object is the memory width, not the stored 100.
  ASSERT_EQ(kevr_util_buf_read_arr2(&w.buf, 0, &b.obj, 100, KEVR_STK_HEADER_SIZE), 228);
  EXPECT_EQ(b.obj.size, KEVR_STK_HEADER_SIZE);
  const char* r1 = static_cast<char*>(b.obj.arr) + KEVR_STK_HEADER_SIZE;
  int32_t permno;
  std::memcpy(&permno, r1, 4);
  EXPECT_EQ(permno, 10001);
  // Byte 99 is the last one taken from the file; from byte 100 on the record holds the template,
  // zero at 100 and blank from 128 to 139.
  EXPECT_EQ(r1[99], 'x');
  EXPECT_EQ(r1[100], 0);
  EXPECT_EQ(r1[128], ' ');
  EXPECT_EQ(r1[139], ' ');

  Owned<KEVR_ROW> r;
  ASSERT_EQ(kevr_util_buf_read_row(&w.buf, 228, &r.obj, 16, 16), 32);
  const auto* s = static_cast<KEVR_STK_SHARE*>(r.obj.arr);
  EXPECT_EQ(s->shrout, 500);
  EXPECT_EQ(s->shrflg, 1);
  // The same row object takes several reads, so each result is freed and nulled before the next
  // one.
  std::free(r.obj.arr);
  r.obj.arr = nullptr;
  // Eight stored bytes cover shrout and shrsdt only; shrsenddt lies behind them and is not in the
  // file.
  ASSERT_EQ(kevr_util_buf_read_row(&w.buf, 260, &r.obj, 8, 16), 24);
  s = static_cast<KEVR_STK_SHARE*>(r.obj.arr);
  EXPECT_EQ(s->shrsdt, 20000101);
  EXPECT_EQ(s->shrsenddt, 0);  // a row's tail is zero
  std::free(r.obj.arr);
  r.obj.arr = nullptr;
  // With stored size 0 the buffer reader consumes just the 16-byte row header and succeeds, which
  // the file reader below does not.
  EXPECT_EQ(kevr_util_buf_read_row(&w.buf, 260, &r.obj, 0, 16), 16);
  std::free(r.obj.arr);
  r.obj.arr = nullptr;

  // The file reader of a row with stored size 0 fails: no bytes is the end of the file.
  lseek(t.fd, 260, SEEK_SET);
  EXPECT_EQ(kevr_util_read_row(t.fd, &r.obj, 0, 16), -1);
  std::free(r.obj.arr);
  r.obj.arr = nullptr;
  lseek(t.fd, 228, SEEK_SET);
  ASSERT_EQ(kevr_util_read_row(t.fd, &r.obj, 16, 16), 0);
  EXPECT_EQ(static_cast<KEVR_STK_SHARE*>(r.obj.arr)->shrsenddt, 20001231);
}

TEST(Stored, SeriesWriterStoresElementZeroOfAnEmptySeries) {
  KEVR_CAL cal{};
  cal.calid = 100;
  std::vector<float> data = {-88.0f, 1.0f, 2.0f, 3.0f};
  KEVR_TIMESERIES ts{KEVR_OBJ_TS, KEVR_ELEM_FLOAT, 2, 4, 4, 0, 0, 2, &cal, data.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_ts(t.fd, &ts, KEVR_ROOT_RW), 0);
  std::vector<unsigned char> want;
  // A series header has nine words, 36 bytes: the calendar pointer is stored as its id, 100, in
  // the last one. With beg and end both 0 one element still follows, so the whole file is 40
  // bytes.
  for (int32_t v : {2, 1, 2, 4, 4, 0, 0, 2, 100}) put_be32(want, v);
  for (unsigned char c : {0xC2, 0xB0, 0x00, 0x00}) want.push_back(c);  // -88.0f
  EXPECT_EQ(t.bytes(), want);

  TempFile u;
  // Both ends of the range are stored: 2 to 3 is two elements, 8 bytes, and elements 0 and 1 are
  // left out.
  ts.beg = 2;
  ts.end = 3;
  ASSERT_EQ(kevr_util_write_ts2(u.fd, &ts, 4, KEVR_ROOT_RW), 0);
  EXPECT_EQ(u.bytes().size(), 36u + 8u);
  ts.end = 1;  // end < beg: no elements
  TempFile e;
  ASSERT_EQ(kevr_util_write_ts(e.fd, &ts, KEVR_ROOT_RW), 0);
  EXPECT_EQ(e.bytes().size(), 36u);

  // Without a calendar there is no id to store. The null data pointer below is refused too, even
  // though the range 2 to 1 would have stored no element.
  ts.cal = nullptr;
  EXPECT_EQ(kevr_util_write_ts(e.fd, &ts, KEVR_ROOT_RW), -1);
  ts.cal = &cal;
  ts.arr = nullptr;
  EXPECT_EQ(kevr_util_write_ts2(e.fd, &ts, 4, KEVR_ROOT_RW), -1);
  EXPECT_EQ(e.bytes().size(), 36u);  // refused before anything was written
  ts.end = 40;  // beyond the data part
  ts.arr = data.data();
  EXPECT_EQ(kevr_util_write_ts(e.fd, &ts, KEVR_ROOT_RW), -1);
}

TEST(Stored, SeriesOfAnUnknownCalendarFailsAfterItsHeader) {
  std::vector<unsigned char> f;
  for (int32_t v : {2, 1, 2, 4, 4, 0, 0, 2, 100}) put_be32(f, v);
  put_be32(f, 0);
  TempFile t;
  t.put(f);
  Owned<KEVR_TIMESERIES> ts;
  EXPECT_EQ(kevr_util_read_ts(t.fd, &ts.obj, 49), -1);  // no root 49 is open
  // Header and calendar id are consumed, 9 * 4 = 36 bytes, and the element behind them is not. The
  // header fields are already filled in at that point, as maxarr shows, so a caller must go by the
  // return value and not by the fields.
  EXPECT_EQ(lseek(t.fd, 0, SEEK_CUR), 36);
  EXPECT_EQ(ts.obj.maxarr, 4);
  EXPECT_EQ(ts.obj.cal, nullptr);
}

// Series read back through a root whose calendar store holds calendar 100.
class StoredSeries : public ::testing::Test {
 protected:
  // SetUp opens this root with calendar 100 in it and TearDown drops it again, so that no test
  // finds a root left over from another. The tests use cal only to build series and to compare
  // pointers; they do not free it.
  static constexpr int kRoot = 3;
  KEVR_CAL* cal = nullptr;
  void SetUp() override { cal = objdata::make_root_with_calendar(kRoot, 100, KEVR_CAL_ARR_DATE); }
  void TearDown() override { objdata::drop_root(kRoot); }
};

TEST_F(StoredSeries, RoundTripsAndByteCounts) {
  // Element 0 is -77 and not the missing value -88, which tells a slot read from the file apart
  // from one that was merely cleared.
  std::vector<float> data = {-77.0f, 1.0f, 2.0f, 3.0f, 4.0f};
  KEVR_TIMESERIES ts{KEVR_OBJ_TS, KEVR_ELEM_FLOAT, 2, 4, 5, 0, 0, KEVR_CAL_ARR_DATE, cal, data.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_ts(t.fd, &ts, KEVR_ROOT_RW), 0);  // empty: element 0 only
  ts.beg = 2;
  ts.end = 3;
  ASSERT_EQ(kevr_util_write_ts(t.fd, &ts, KEVR_ROOT_RW), 0);
  ts.beg = 3;
  ts.end = 2;
  ASSERT_EQ(kevr_util_write_ts(t.fd, &ts, KEVR_ROOT_RW), 0);  // end < beg: no elements

  // The three series take 40, 44 and 36 bytes and so start at 0, 40 and 84. The second is longer
  // than the 40-byte window, so reading it needs a refill.
  Window w(t.fd, 40);
  Owned<KEVR_TIMESERIES> a, b, c;
  ASSERT_EQ(kevr_util_buf_read_ts(&w.buf, 0, &a.obj, kRoot), 40);
  // The reader finds the calendar by its id in the root and points the series at that very object,
  // not at a copy.
  EXPECT_EQ(a.obj.cal, cal);
  EXPECT_EQ(a.obj.beg, 0);
  EXPECT_EQ(a.obj.end, 0);
  const float* v = static_cast<float*>(a.obj.arr);
  EXPECT_EQ(v[0], -77.0f);  // element 0 comes from the file
  EXPECT_EQ(v[4], -88.0f);  // the other slots from clearing
  ASSERT_EQ(kevr_util_buf_read_ts(&w.buf, 40, &b.obj, kRoot), 44);
  v = static_cast<float*>(b.obj.arr);
  EXPECT_EQ(b.obj.beg, 2);
  EXPECT_EQ(b.obj.end, 3);
  // The range 2 to 3 does not include element 0, so it is not stored and reads back as missing,
  // unlike in the empty series.
  EXPECT_EQ(v[0], -88.0f);
  EXPECT_EQ(v[1], -88.0f);
  EXPECT_EQ(v[2], 2.0f);
  EXPECT_EQ(v[3], 3.0f);
  ASSERT_EQ(kevr_util_buf_read_ts(&w.buf, 84, &c.obj, kRoot), 36);
  EXPECT_EQ(c.obj.beg, 3);
  EXPECT_EQ(c.obj.end, 2);

  // Both the writes and the window have moved the descriptor's offset, and the file reader starts
  // from wherever it stands.
  t.rewind();
  Owned<KEVR_TIMESERIES> f;
  ASSERT_EQ(kevr_util_read_ts(t.fd, &f.obj, kRoot), 0);
  EXPECT_EQ(static_cast<float*>(f.obj.arr)[0], -77.0f);
}

// Periods 1 to 2 at 120 stored bytes each give 36 + 2 * 120 = 276 bytes. The window of 100 is
// smaller than one stored element, so every element is put together from more than one fill.
TEST_F(StoredSeries, NarrowElementsKeepTheRecordTemplate) {
  std::vector<char> data(4 * KEVR_STK_HEADER_SIZE, 'y');
  KEVR_TIMESERIES ts{KEVR_OBJ_TS, 50, 0, KEVR_STK_HEADER_SIZE, 4, 1, 2, 0, cal, data.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_ts2(t.fd, &ts, 120, KEVR_ROOT_RW), 0);
  EXPECT_EQ(t.bytes().size(), 36u + 240u);
  Window w(t.fd, 100);
  Owned<KEVR_TIMESERIES> r;
  ASSERT_EQ(kevr_util_buf_read_ts2(&w.buf, 0, &r.obj, 120, KEVR_STK_HEADER_SIZE, kRoot), 276);
  const char* p2 = static_cast<char*>(r.obj.arr) + 2 * KEVR_STK_HEADER_SIZE;
  // Byte 119 is the last stored one. Bytes from 120 on come from the template, which has its
  // blanks from 128, so 120 is zero and 130 is blank.
  EXPECT_EQ(p2[119], 'y');
  EXPECT_EQ(p2[120], 0);
  EXPECT_EQ(p2[130], ' ');
  EXPECT_EQ(static_cast<char*>(r.obj.arr)[0], 0);  // element 0: the template
}

TEST_F(StoredSeries, NoDataPartKeepsTheStoredRange) {
  std::vector<unsigned char> f;
  for (int32_t v : {2, 1, 2, 0, 5, 2, 4, 0, 100}) put_be32(f, v);  // size 0
  TempFile t;
  t.put(f);
  Window w(t.fd, 64);
  Owned<KEVR_TIMESERIES> ts;
  // With element size 0 the header is the whole object: no data is allocated, and the range 2 to 4
  // is kept as stored, though no slots stand behind it.
  ASSERT_EQ(kevr_util_buf_read_ts(&w.buf, 0, &ts.obj, kRoot), 36);
  EXPECT_EQ(ts.obj.arr, nullptr);
  EXPECT_EQ(ts.obj.beg, 2);
  EXPECT_EQ(ts.obj.end, 4);
  // An unknown calendar id fails after header and id were consumed.
  f.clear();
  for (int32_t v : {2, 1, 2, 4, 5, 0, 0, 0, 777}) put_be32(f, v);
  put_be32(f, 0);
  t.put(f);
  EXPECT_EQ(kevr_util_read_ts(t.fd, &ts.obj, kRoot), -1);
  EXPECT_EQ(lseek(t.fd, 0, SEEK_CUR), 36);
}

TEST(Stored, MalformedHeadersAndShortFilesAreRefused) {
  // The header is a vector and not a fixed array so that one case can stop after four words. In
  // the overflow case 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. The short file
  // promises 3 elements, 12 bytes, and holds 8.
  struct Case {
    std::vector<int32_t> header;
    int elements;  // stored 4-byte elements following the header
    const char* what;
  } cases[] = {
      {{3, 2, 0, 4, 2, 3, 0}, 3, "num above maxarr"},
      {{3, 2, 0, 4, 2, -1, 0}, 0, "negative num"},
      {{3, 2, 0, -4, 2, 1, 0}, 1, "negative size"},
      {{3, 2, 0, 4, -2, 0, 0}, 0, "negative maxarr"},
      {{3, 2, 0, 0x10000, 0x10000, 1, 0}, 1, "size x maxarr overflow"},
      {{3, 2, 0, 4, 1000000, 3, 0}, 2, "short file"},
      {{3, 2, 0, 4, 0, 0, 0}, 0, "ok: no data part"},
      {{3, 2, 0, 4}, 0, "truncated header"},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> f;
    for (int32_t v : c.header) put_be32(f, v);
    for (int i = 0; i < c.elements; ++i) put_be32(f, i);
    TempFile t;
    t.put(f);
    // The label doubles as the verdict: a case whose text starts with "ok" must be accepted by
    // both readers, the others must be refused by both.
    bool ok = std::strncmp(c.what, "ok", 2) == 0;
    Owned<KEVR_ARRAY> a;
    EXPECT_EQ(kevr_util_read_arr(t.fd, &a.obj), ok ? 0 : -1) << c.what;
    // The object goes to the second reader next, so whatever the first one allocated is released
    // here; freeing null does nothing.
    std::free(a.obj.arr);
    a.obj.arr = nullptr;
    Window w(t.fd, 32);
    EXPECT_EQ(kevr_util_buf_read_arr(&w.buf, 0, &a.obj), ok ? 28 : -1) << c.what;
  }
  // A stored width above the memory width is refused.
  std::vector<unsigned char> f;
  for (int32_t v : {3, 2, 0, 4, 2, 1, 0, 7}) put_be32(f, v);
  TempFile t;
  t.put(f);
  Owned<KEVR_ARRAY> a;
  // The stored width is the third argument and the memory width the fourth: 8 bytes do not fit in
  // 4, nor 16 in the 8 of the row below.
  EXPECT_EQ(kevr_util_read_arr2(t.fd, &a.obj, 8, 4), -1);
  Owned<KEVR_ROW> r;
  t.rewind();
  EXPECT_EQ(kevr_util_read_row(t.fd, &r.obj, 16, 8), -1);
  EXPECT_EQ(kevr_util_buf_read_arr(nullptr, 0, &a.obj), -1);
  EXPECT_EQ(kevr_util_read_arr(t.fd, nullptr), -1);

  // Series: stored periods outside the data part.
  std::vector<unsigned char> s;
  // The stored range 2 to 9 ends above maxarr 4. All eight elements it names are written after the
  // header, so the file is not short.
  for (int32_t v : {2, 1, 2, 4, 4, 2, 9, 2, 100}) put_be32(s, v);
  for (int i = 0; i < 8; ++i) put_be32(s, i);
  TempFile ts_file;
  ts_file.put(s);
  Owned<KEVR_TIMESERIES> ts;
  EXPECT_EQ(kevr_util_read_ts(ts_file.fd, &ts.obj, 0), -1);
}

}  // namespace
