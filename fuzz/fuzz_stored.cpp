// The stored form of arrays, time series and rows: the first input byte picks
// the reader (descriptor or window, plain or with stored and memory widths),
// the rest is the file. A series names its calendar, which the harness root
// holds loaded.
#include "fuzz_support.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_storage.h"

namespace {

// Builds the root once per process and leaves it standing: the series readers in each run look up
// calendar 100 in it, so the target must not call fz::free_root at the end of an input.
void make_calendar() {
  KEVR_CONFIG_ROOT* r = fz::make_root(KEVR_ROOT_RW, 0, 0);
  const int pos = kevr_cal_create(fz::kRoot, 100);
  if (pos < 0) std::abort();
  KEVR_CAL* cal = nullptr;
  if (kevr_obj_init_cal(&cal, 11, KEVR_CAL_ARR_DATE, 1) != 0) std::abort();
  cal->calid = 100;
  // Fills entries 1 to 10 with 20000101 to 20000110; entry 0 is not written here, which is why 11
  // slots are requested for 10 days.
  for (int i = 1; i <= 10; ++i) cal->caldt[i] = 20000100 + i;
  cal->ndays = 10;
  if (kevr_cal_save(fz::kRoot, 100, cal) != 0) std::abort();
  kevr_obj_free_cal(&cal, 0);
  // Creating and saving the calendar is done in the writing mode; the inputs then run against a
  // read-only root.
  r->mode = KEVR_ROOT_R;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  // Must follow setup_once, which initialises the library and the directory the root lies in.
  make_calendar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::Input in{data, size};
  const uint8_t pick = in.take_u8();
  const int stsize = in.take_u8() % 40;
  // The memory width is the stored width plus 0 to 7, so it is never the smaller one; both can be
  // 0.
  const int memsize = stsize + in.take_u8() % 8;
  {
    // For these picks the element width in memory comes from the caller, so the capacity is judged
    // by memsize instead of the size in the header.
    const bool narrow = (pick % 12 == 2 || pick % 12 == 3 || pick % 12 == 8 || pick % 12 == 9);
    if (fz::capacity_too_large(in.data, in.size, narrow ? memsize : -1)) return 0;
    // The arrays and series read one after another.
    if (pick % 12 >= 10)
      for (size_t off = 0; off + 36 <= in.size;) {
        if (fz::capacity_too_large(in.data + off, in.size - off)) return 0;
        const int64_t size = kevr_be::load_i32(in.data + off + 12);
        // An array holds its count at offset 20. A series holds its first and last index at 20 and
        // 24, both inclusive: 1 and 10 with 4-byte elements give n = 10 and a step of 36 + 40 = 76
        // bytes.
        const int64_t n = pick % 12 == 10 ? kevr_be::load_i32(in.data + off + 20)
                                          : int64_t(kevr_be::load_i32(in.data + off + 24)) -
                                                kevr_be::load_i32(in.data + off + 20) + 1;
        const int64_t step = (pick % 12 == 10 ? 28 : 36) + (n > 0 && size > 0 ? n * size : 0);
        if (step <= 0 || step > int64_t(in.size)) break;
        off += size_t(step);
      }
  }
  fz::write_file("object.bin", in.data, in.size);
  const std::string p = fz::path("object.bin");
  const int fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  KEVR_BUF buf{};
  buf.kind = 4;
  buf.fd = fd;
  buf.fileend = int(in.size);
  buf.size = 128;
  if (kevr_buf_init(&buf) != 0) std::abort();

  fz::begin();
  KEVR_ARRAY a{};
  KEVR_TIMESERIES t{};
  KEVR_ROW row{};
  int rc = 0;
  switch (pick % 12) {
    case 0: rc = kevr_util_read_arr(fd, &a); break;
    case 1: rc = kevr_util_buf_read_arr(&buf, 0, &a); break;
    case 2: rc = kevr_util_read_arr2(fd, &a, stsize, memsize); break;
    case 3: rc = kevr_util_buf_read_arr2(&buf, 0, &a, stsize, memsize); break;
    case 4: rc = kevr_util_read_row(fd, &row, stsize, memsize); break;
    case 5: rc = kevr_util_buf_read_row(&buf, 0, &row, stsize, memsize); break;
    case 6: rc = kevr_util_read_ts(fd, &t, fz::kRoot); break;
    case 7: rc = kevr_util_buf_read_ts(&buf, 0, &t, fz::kRoot); break;
    case 8: rc = kevr_util_read_ts2(fd, &t, stsize, memsize, fz::kRoot); break;
    case 9: rc = kevr_util_buf_read_ts2(&buf, 0, &t, stsize, memsize, fz::kRoot); break;
    case 10: {
      // Objects one after another in one file, as a module record holds them.
      int off = 0;
      // A positive result is taken as the bytes consumed and moves the offset; 0 reads the same
      // place again and a negative one ends the loop. Each object is freed before the next, also
      // after a failure.
      for (int k = 0; k < 4 && rc >= 0; ++k) {
        KEVR_ARRAY x{};
        rc = kevr_util_buf_read_arr(&buf, off, &x);
        if (rc > 0) off += rc;
        std::free(x.arr);
      }
      break;
    }
    default: {
      int off = 0;
      for (int k = 0; k < 4 && rc >= 0; ++k) {
        KEVR_TIMESERIES x{};
        rc = kevr_util_buf_read_ts(&buf, off, &x, fz::kRoot);
        if (rc > 0) off += rc;
        std::free(x.arr);
      }
      break;
    }
  }
  fz::require_report(rc < 0, "stored-object reader");
  if (rc >= 0) {
    // What a reader accepted must be usable: touch every element it owns.
    long sum = 0;
    // Covers the full capacity, not just the elements in use, up to 1 MiB. Widening maxarr first
    // keeps the product from overflowing int.
    if (a.arr != nullptr)
      for (int64_t i = 0; i < int64_t(a.maxarr) * a.size && i < (1 << 20); ++i) sum += static_cast<char*>(a.arr)[i];
    if (t.arr != nullptr)
      for (int64_t i = 0; i < int64_t(t.maxarr) * t.size && i < (1 << 20); ++i) sum += static_cast<char*>(t.arr)[i];
    if (row.arr != nullptr)
      for (int i = 0; i < row.size; ++i) sum += static_cast<char*>(row.arr)[i];
    fz::sink = sum;
  }
  std::free(a.arr);
  std::free(t.arr);
  std::free(row.arr);
  kevr_buf_close(&buf);
  ::close(fd);
  return 0;
}
