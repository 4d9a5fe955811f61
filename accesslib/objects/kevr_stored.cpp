// Stored form of time series, arrays and rows: a header of 4-byte integers
// (28 bytes for an array, 32 and a calendar id for a series, 16 for a row)
// followed by the elements in use. Numbers are big-endian in the file; a root
// in mode 8 is written in reversed order (see kevr_file_write_pre).
//
// Readers check every stored header against the object it describes and
// against the bytes left in the file before they allocate or read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../storage/kevr_endian.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_obj_cal.h"
#include "kevr_objects.h"
#include "kevr_stored.h"

namespace {

// These codes label the header blocks handed to kevr_file_write_pre; the elements that follow go
// out in a separate call under the object's own arrtype.
constexpr int kArrHdrType = 40;
constexpr int kTsHdrType = 41;
constexpr int kRowHdrType = 42;
constexpr int kIntType = 2;
// 36 bytes. read_ts takes the header and the calendar id in one read, although write_ts writes
// them as two blocks.
constexpr int kTsPrefix = KEVR_STORED_TS_HDR + 4;  // header and calendar id

// Where a reader takes its bytes from: a descriptor at its current position,
// or a buffered window at a running offset.
struct Source {
  // Used only while buf is null; a window takes precedence in both methods.
  int fd = -1;
  KEVR_BUF* buf = nullptr;
  int64_t offset = 0;    // window offset of the next byte
  int64_t consumed = 0;  // bytes taken so far

  // Bytes left after the current position, or -1 when unknown.
  int64_t remaining() const {
    if (buf) return static_cast<int64_t>(buf->fileend) - offset;
    struct stat st;
    // Only a regular file has a size to compare with. For a pipe or similar the answer is -1; the
    // readers then skip their length check and rely on a short read to fail.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // A seek of 0 from the current position reports the position without moving it.
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    return static_cast<int64_t>(st.st_size) - static_cast<int64_t>(pos);
  }

  // All or nothing: a short count is a failure, and offset and consumed advance only after a full
  // read. A request for no bytes succeeds without touching dst.
  bool read(void* dst, int64_t n) {
    if (n <= 0) return true;
    if (n > INT32_MAX) return false;
    int count = static_cast<int>(n);
    if (buf) {
      // kevr_buf_read takes an int offset, so the end of the request is checked in 64 bits before
      // the cast.
      if (offset + n > INT32_MAX) return false;
      if (kevr_buf_read(buf, static_cast<int>(offset), count, dst) != count) return false;
      offset += n;
    } else if (kevr_file_read(fd, dst, count) != count) {
      return false;
    }
    consumed += n;
    return true;
  }
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Scratch = std::unique_ptr<char, FreeDeleter>;

// Reports the failure and returns -1, so that a caller can report and leave in one statement.
int fail(const char* fname) {
  kevr_errprintf(9999, 50, 103, 0, fname);
  return -1;
}

int null_arg(const char* what, const char* fname) {
  kevr_errprintf(9999, 1332, 101, 0, what, fname);
  return -1;
}

// Bytes of `count` elements of `width` bytes, or -1 when negative or beyond the
// 32-bit sizes of the library.
int64_t block_bytes(int64_t count, int64_t width) {
  // The widest span of int indexes, 2^32 elements, times the largest int width stays below 2^63,
  // so the product cannot overflow before it is compared. For example, 300,000,000 elements of 8
  // bytes make 2,400,000,000, above 2,147,483,647, and give -1.
  if (count < 0 || width < 0) return -1;
  int64_t n = count * width;
  return n > INT32_MAX ? -1 : n;
}

// Converts `count` elements of `width` bytes read from a file to host order.
bool from_file_order(void* data, int arrtype, int64_t count, int width) {
  if (count <= 0 || width <= 0) return true;
  // The readers take no mode argument and convert with KEVR_ROOT_R, while the writers pass on the
  // mode of their caller.
  return kevr_rev_file_order(data, arrtype, static_cast<int>(count), width, KEVR_ROOT_R) == 0;
}

// Reads `count` stored elements of `stsize` bytes into slots `first`... of
// `memsize` bytes; plain reads (stsize == memsize) go straight into the slots.
bool read_elements(Source& src, char* base, int64_t first, int64_t count, int stsize, int memsize,
                   int arrtype) {
  if (count <= 0 || stsize <= 0) return true;
  // The start is counted in memory slots, not stored elements: slot 10 of 8-byte slots is byte 80.
  char* dst = base + first * memsize;
  if (stsize == memsize) {
    if (!src.read(dst, count * stsize)) return false;
    return from_file_order(dst, arrtype, count, stsize);
  }
  // Narrower elements are read as one packed block and converted while still packed, because the
  // conversion steps by the stored width. Only then are they spread over the slots. With stsize 8
  // and memsize 12, element 2 moves from byte 16 to byte 24, and bytes 32 to 35 of its slot keep
  // what the clearing put there.
  Scratch tmp(static_cast<char*>(std::malloc(static_cast<size_t>(count * stsize))));
  if (!tmp) return false;
  if (!src.read(tmp.get(), count * stsize)) return false;
  if (!from_file_order(tmp.get(), arrtype, count, stsize)) return false;
  for (int64_t i = 0; i < count; ++i)
    std::memcpy(dst + i * memsize, tmp.get() + i * stsize, static_cast<size_t>(stsize));
  return true;
}

// Reports its own failure, so callers return -1 directly instead of going through fail, which
// would report a second time.
void* alloc_data(int64_t bytes, const char* what, const char* fname) {
  void* p = std::malloc(static_cast<size_t>(bytes));
  if (!p) kevr_errprintf(9999, 70, 102, 0, what, fname);
  return p;
}

// ---- Readers ---------------------------------------------------------------------

// stsize < 0: the plain reader (stored width = the stored size field).
int read_arr(Source& src, KEVR_ARRAY* a, int stsize, int memsize, const char* fname) {
  if (!a) return null_arg("array", fname);
  unsigned char h[KEVR_STORED_ARR_HDR];
  if (!src.read(h, sizeof h)) return fail(fname);
  // A header of another kind of object is damage; the object is left as it
  // was, so that its owner can still release it.
  if (kevr_be::load_i32(h) != KEVR_OBJ_ARR) return fail(fname);
  a->objtype = kevr_be::load_i32(h);
  a->arrtype = kevr_be::load_i32(h + 4);
  a->subtype = kevr_be::load_i32(h + 8);
  a->size = kevr_be::load_i32(h + 12);
  a->maxarr = kevr_be::load_i32(h + 16);
  a->num = kevr_be::load_i32(h + 20);
  a->reserved = kevr_be::load_i32(h + 24);
  // An earlier block is dropped here, not freed, so the caller has to release it beforehand. From
  // this point a failure leaves either null or the new block in arr.
  a->arr = nullptr;
  bool plain = stsize < 0;
  if (!plain) {
    if (stsize > memsize) return fail(fname);
    // The size in the header gives way to the slot width of the caller, since everything that
    // later steps through the block uses a->size.
    a->size = memsize;
  }
  int width = plain ? a->size : stsize;
  // Two different sizes: memory is needed for maxarr slots, but the file holds only the num
  // elements in use. With maxarr 100, num 40, stsize 8 and memsize 12, 1200 bytes are allocated
  // and 320 are read.
  int64_t data = block_bytes(a->maxarr, a->size);
  int64_t stored = block_bytes(a->num, width);
  if (data < 0 || stored < 0 || a->num > a->maxarr) return fail(fname);
  // No slots, or slots of no width, is a valid empty array: arr stays null and the result is
  // success.
  if (data < 1) {
    if (stored > 0) return fail(fname);
    return 0;
  }
  int64_t left = src.remaining();
  if (left >= 0 && stored > left) return fail(fname);
  a->arr = alloc_data(data, "array->arr", fname);
  if (!a->arr) return -1;
  // Clearing works on the whole object, so the count from the header is kept aside and put back
  // afterwards.
  int num = a->num;
  // Clearing comes before reading, so that slots past num, and the tails of widened slots, hold
  // defined contents. A failure here or later leaves the block in a->arr for the owner to release.
  if (kevr_util_clear_arr(a, KEVR_CLEAR_ALL) != 0) return fail(fname);
  a->num = num;
  if (!read_elements(src, static_cast<char*>(a->arr), 0, num, width, a->size, a->arrtype))
    return fail(fname);
  return 0;
}

// Follows the steps of read_arr, with two differences: the elements in use are the periods beg to
// end rather than the first num, and a calendar must be found before the data is read.
int read_ts(Source& src, KEVR_TIMESERIES* t, int stsize, int memsize, int kevrnum,
            const char* fname) {
  if (!t) return null_arg("ts", fname);
  unsigned char h[kTsPrefix];
  if (!src.read(h, sizeof h)) return fail(fname);
  if (kevr_be::load_i32(h) != KEVR_OBJ_TS) return fail(fname);
  t->objtype = kevr_be::load_i32(h);
  t->arrtype = kevr_be::load_i32(h + 4);
  t->subtype = kevr_be::load_i32(h + 8);
  t->size = kevr_be::load_i32(h + 12);
  t->maxarr = kevr_be::load_i32(h + 16);
  t->beg = kevr_be::load_i32(h + 20);
  t->end = kevr_be::load_i32(h + 24);
  t->caltype = kevr_be::load_i32(h + 28);
  int calid = kevr_be::load_i32(h + 32);
  t->cal = nullptr;
  t->arr = nullptr;
  bool plain = stsize < 0;
  if (!plain) {
    if (stsize > memsize) return fail(fname);
    t->size = memsize;
  }
  int width = plain ? t->size : stsize;
  // The subtraction is done in 64 bits because the header may hold any two ints. An end before beg
  // means an empty series; beg 10 and end 19 give 10 periods.
  int64_t count = t->end >= t->beg ? int64_t(t->end) - t->beg + 1 : 0;
  int64_t data = block_bytes(t->maxarr, t->size);
  int64_t stored = block_bytes(count, width);
  if (data < 0 || stored < 0) return fail(fname);
  // Stored periods must lie inside the data part.
  if (count > 0 && (t->beg < 0 || t->end >= t->maxarr)) return fail(fname);
  // Loaded once the header has passed its checks, and required even for an empty series. Later
  // failures leave t->cal set.
  t->cal = kevr_obj_hook_cal_load(kevrnum, calid, t->caltype);
  if (!t->cal) return fail(fname);
  if (data < 1) {
    if (stored > 0) return fail(fname);
    return 0;
  }
  int64_t left = src.remaining();
  if (left >= 0 && stored > left) return fail(fname);
  t->arr = alloc_data(data, "ts->arr", fname);
  if (!t->arr) return -1;
  // As with num in read_arr, the range is put back after clearing; the elements are then placed by
  // it.
  int beg = t->beg, end = t->end;
  if (kevr_util_clear_ts(t, KEVR_CLEAR_ALL) != 0) return fail(fname);
  t->beg = beg;
  t->end = end;
  // The file holds no periods outside the range. With maxarr 100, beg 10, end 19 and 8-byte slots,
  // 800 bytes are allocated and 80 are read into bytes 80 to 159; the other slots stay cleared.
  if (!read_elements(src, static_cast<char*>(t->arr), beg, count, width, t->size, t->arrtype))
    return fail(fname);
  return 0;
}

// A row has no plain form: the caller supplies both widths, and the size field at offset 12 of the
// header is not used.
int read_row(Source& src, KEVR_ROW* r, int stsize, int memsize, const char* fname) {
  if (!r) return null_arg("row", fname);
  unsigned char h[KEVR_STORED_ROW_HDR];
  if (!src.read(h, sizeof h)) return fail(fname);
  if (kevr_be::load_i32(h) != KEVR_OBJ_ROW) return fail(fname);
  r->objtype = kevr_be::load_i32(h);
  r->arrtype = kevr_be::load_i32(h + 4);
  r->subtype = kevr_be::load_i32(h + 8);
  r->size = memsize;
  r->arr = nullptr;
  if (memsize < 0 || stsize < 0 || stsize > memsize) return fail(fname);
  // A file read of no bytes is the end of the file.
  if (!src.buf && stsize == 0) return fail(fname);
  int64_t left = src.remaining();
  if (left >= 0 && stsize > left) return fail(fname);
  // At least one byte is requested, because malloc(0) may return null, which would look like a
  // lack of memory.
  r->arr = alloc_data(memsize > 0 ? memsize : 1, "row->arr", fname);
  if (!r->arr) return -1;
  // A row is zeroed, not filled with missing values, so the bytes between stsize and memsize read
  // as 0.
  std::memset(r->arr, 0, static_cast<size_t>(memsize));
  if (!src.read(r->arr, stsize)) return fail(fname);
  // The whole row is converted as a single element of stsize bytes.
  if (!from_file_order(r->arr, r->arrtype, 1, stsize)) return fail(fname);
  return 0;
}

// Turns the 0 or -1 of a reader into the result of the buffer functions. An array of three 8-byte
// elements gives 28 + 24 = 52, which a caller can add to its offset to reach the next object.
int consumed_or_fail(int rc, const Source& src) {
  return rc == 0 ? static_cast<int>(src.consumed) : -1;
}

// ---- Writers ------------------------------------------------------------------------

bool write_block(int fd, const void* data, int64_t bytes, int type, int width, int mode) {
  // An empty block counts as written, and kevr_file_write_pre is not called.
  if (bytes <= 0) return true;
  if (bytes > INT32_MAX) return false;
  int n = static_cast<int>(bytes);
  return kevr_file_write_pre(fd, data, n, type, width, mode) == n;
}

// The integers are passed as one element as wide as the block, so an array header has width 28
// rather than seven elements of width 4.
bool write_ints(int fd, const int* v, int count, int type, int mode) {
  return write_block(fd, v, int64_t(count) * 4, type, count * 4, mode);
}

// Writes the first `stsize` bytes of `count` elements of `size` bytes from
// `first`, gathered into one block.
bool write_narrow(int fd, const char* base, int64_t first, int64_t count, int size, int stsize,
                  int arrtype, int mode) {
  int64_t bytes = block_bytes(count, stsize);
  if (bytes < 0) return false;
  if (bytes == 0) return true;
  // The reverse of the spreading in read_elements: the used part of each slot is packed, so one
  // write covers all elements and the bytes past stsize are left out.
  Scratch tmp(static_cast<char*>(std::malloc(static_cast<size_t>(bytes))));
  if (!tmp) return false;
  for (int64_t i = 0; i < count; ++i)
    std::memcpy(tmp.get() + i * stsize, base + (first + i) * size, static_cast<size_t>(stsize));
  return write_block(fd, tmp.get(), bytes, arrtype, stsize, mode);
}

// stsize < 0: the plain writer.
int write_arr(int fd, KEVR_ARRAY* a, int stsize, int mode, const char* fname) {
  if (!a) return null_arg("array", fname);
  bool plain = stsize < 0;
  int width = plain ? a->size : stsize;
  // Checked before the header is written, so that a bad count or width leaves nothing in the file.
  if (a->num < 0 || a->num > a->maxarr || width > a->size || block_bytes(a->num, width) < 0)
    return fail(fname);
  // The order must match the offsets in read_arr. The size stored is the slot width in memory even
  // when narrower elements follow, so such an array has to be read with kevr_util_read_arr2 and
  // the same stsize; the plain reader would take a->size as the stored width.
  const int h[7] = {a->objtype, a->arrtype, a->subtype, a->size, a->maxarr, a->num, a->reserved};
  if (!write_ints(fd, h, 7, kArrHdrType, mode)) return fail(fname);
  int64_t bytes = block_bytes(a->num, width);
  // With no elements in use the header is the entire stored form, so a null arr is acceptable up
  // to here.
  if (bytes < 1) return 0;
  if (!a->arr) return null_arg("array->arr", fname);
  bool ok = plain ? write_block(fd, a->arr, bytes, a->arrtype, a->size, mode)
                  : write_narrow(fd, static_cast<char*>(a->arr), 0, a->num, a->size, width,
                                 a->arrtype, mode);
  return ok ? 0 : fail(fname);
}

int write_ts(int fd, KEVR_TIMESERIES* t, int stsize, int mode, const char* fname) {
  if (!t) return null_arg("ts", fname);
  bool plain = stsize < 0;
  // The narrow form insists on a data block even for an empty series; the plain form asks for one
  // only when there are periods to write.
  if (!plain && !t->arr) return null_arg("ts->arr", fname);
  if (!t->cal) return null_arg("ts->cal", fname);
  int width = plain ? t->size : stsize;
  int64_t count = t->end >= t->beg ? int64_t(t->end) - t->beg + 1 : 0;
  int64_t bytes = block_bytes(count, width);
  if (bytes < 0 || width > t->size || (count > 0 && (t->beg < 0 || t->end >= t->maxarr)))
    return fail(fname);
  const int h[8] = {t->objtype, t->arrtype, t->subtype, t->size,
                    t->maxarr,  t->beg,     t->end,     t->caltype};
  if (!write_ints(fd, h, 8, kTsHdrType, mode)) return fail(fname);
  const int calid = t->cal->calid;
  // The id goes out as a plain integer after the header, at offset 32, where read_ts expects it.
  if (!write_ints(fd, &calid, 1, kIntType, mode)) return fail(fname);
  if (bytes < 1) return 0;
  if (!t->arr) return null_arg("ts->arr", fname);
  const char* base = static_cast<const char*>(t->arr);
  // Both forms start at slot beg, so the unused slots before it never reach the file.
  bool ok = plain ? write_block(fd, base + int64_t(t->beg) * t->size, bytes, t->arrtype, t->size, mode)
                  : write_narrow(fd, base, t->beg, count, t->size, width, t->arrtype, mode);
  return ok ? 0 : fail(fname);
}

}  // namespace

// ---- File and buffer readers -------------------------------------------------------------

int kevr_util_read_arr(int fd, KEVR_ARRAY* array) {
  Source src;
  src.fd = fd;
  return read_arr(src, array, -1, 0, "kevr_util_read_arr");
}

int kevr_util_buf_read_arr(KEVR_BUF* buf, int offset, KEVR_ARRAY* array) {
  static const char* fname = "kevr_util_buf_read_arr";
  if (!buf) return null_arg("buf", fname);
  Source src;
  src.buf = buf;
  src.offset = offset;
  return consumed_or_fail(read_arr(src, array, -1, 0, fname), src);
}

int kevr_util_read_arr2(int fd, KEVR_ARRAY* array, int stsize, int memsize) {
  static const char* fname = "kevr_util_read_arr2";
  // A negative stsize selects the plain form inside read_arr, so it is refused here rather than
  // silently changing the meaning of the call.
  if (stsize < 0) return fail(fname);
  Source src;
  src.fd = fd;
  return read_arr(src, array, stsize, memsize, fname);
}

int kevr_util_buf_read_arr2(KEVR_BUF* buf, int offset, KEVR_ARRAY* array, int stsize, int memsize) {
  static const char* fname = "kevr_util_buf_read_arr2";
  if (!buf) return null_arg("buf", fname);
  if (stsize < 0) return fail(fname);
  Source src;
  src.buf = buf;
  src.offset = offset;
  return consumed_or_fail(read_arr(src, array, stsize, memsize, fname), src);
}

// No check of stsize is needed here, as read_row has no plain form and refuses negative widths
// itself.
int kevr_util_read_row(int fd, KEVR_ROW* row, int stsize, int memsize) {
  Source src;
  src.fd = fd;
  return read_row(src, row, stsize, memsize, "kevr_util_read_row");
}

int kevr_util_buf_read_row(KEVR_BUF* buf, int offset, KEVR_ROW* row, int stsize, int memsize) {
  static const char* fname = "kevr_util_buf_read_row";
  if (!buf) return null_arg("buf", fname);
  Source src;
  src.buf = buf;
  src.offset = offset;
  return consumed_or_fail(read_row(src, row, stsize, memsize, fname), src);
}

int kevr_util_read_ts(int fd, KEVR_TIMESERIES* ts, int kevrnum) {
  Source src;
  src.fd = fd;
  return read_ts(src, ts, -1, 0, kevrnum, "kevr_util_read_ts");
}

int kevr_util_buf_read_ts(KEVR_BUF* buf, int offset, KEVR_TIMESERIES* ts, int kevrnum) {
  static const char* fname = "kevr_util_buf_read_ts";
  if (!buf) return null_arg("buf", fname);
  Source src;
  src.buf = buf;
  src.offset = offset;
  return consumed_or_fail(read_ts(src, ts, -1, 0, kevrnum, fname), src);
}

int kevr_util_read_ts2(int fd, KEVR_TIMESERIES* ts, int stsize, int memsize, int kevrnum) {
  static const char* fname = "kevr_util_read_ts2";
  // Refused for the same reason as in kevr_util_read_arr2: read_ts would switch to the plain form
  // and ignore memsize.
  if (stsize < 0) return fail(fname);
  Source src;
  src.fd = fd;
  return read_ts(src, ts, stsize, memsize, kevrnum, fname);
}

int kevr_util_buf_read_ts2(KEVR_BUF* buf, int offset, KEVR_TIMESERIES* ts, int stsize, int memsize,
                           int kevrnum) {
  static const char* fname = "kevr_util_buf_read_ts2";
  if (!buf) return null_arg("buf", fname);
  if (stsize < 0) return fail(fname);
  Source src;
  src.buf = buf;
  src.offset = offset;
  return consumed_or_fail(read_ts(src, ts, stsize, memsize, kevrnum, fname), src);
}

// ---- Writers ------------------------------------------------------------------------------------

int kevr_util_write_arr(int fd, KEVR_ARRAY* array, int mode) {
  return write_arr(fd, array, -1, mode, "kevr_util_write_arr");
}

int kevr_util_write_arr2(int fd, KEVR_ARRAY* array, int stsize, int mode) {
  if (stsize < 0) return fail("kevr_util_write_arr2");
  return write_arr(fd, array, stsize, mode, "kevr_util_write_arr2");
}

int kevr_util_write_row(int fd, KEVR_ROW* row, int stsize, int mode) {
  static const char* fname = "kevr_util_write_row";
  if (!row) return null_arg("row", fname);
  if (!row->arr) return null_arg("row->arr", fname);
  // The stored part is a prefix of the row, so it may not be longer than the row in memory.
  if (stsize < 0 || stsize > row->size) return fail(fname);
  const int h[4] = {row->objtype, row->arrtype, row->subtype, row->size};
  if (!write_ints(fd, h, 4, kRowHdrType, mode)) return fail(fname);
  // With stsize 0 only the 16-byte header is written; kevr_util_buf_read_row accepts such a row,
  // while kevr_util_read_row rejects it.
  if (!write_block(fd, row->arr, stsize, row->arrtype, stsize, mode)) return fail(fname);
  return 0;
}

int kevr_util_write_ts(int fd, KEVR_TIMESERIES* ts, int mode) {
  return write_ts(fd, ts, -1, mode, "kevr_util_write_ts");
}

int kevr_util_write_ts2(int fd, KEVR_TIMESERIES* ts, int stsize, int mode) {
  // The stored width is not recorded in the file, so the reader must be given this same stsize.
  if (stsize < 0) return fail("kevr_util_write_ts2");
  return write_ts(fd, ts, stsize, mode, "kevr_util_write_ts2");
}
