// Records of the types whose stored bytes were given or mended last (59, 102,
// 107 and the treasury records 550 to 555) written as arrays and rows through
// the stored-form routines: numbers big-endian in the file, texts and codes as
// they are, and read back unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/kevr_objects.h"
#include "objects/kevr_stored.h"
#include "objdata_fixture.h"
#include "records/kevr_records.h"
#include "storage/kevr_endian.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Records filled field by field from the description: every number and every
// text distinct, so a field converted in the wrong place shows.
Bytes fill_records(const KEVR_REC_DESC& d, int count) {
  Bytes b(size_t(count) * d.size, 0);
  int k = 1;
  for (int r = 0; r < count; ++r)
    for (int i = 0; i < d.nfields; ++i) {
      const KEVR_REC_FIELD& f = d.fields[i];
      for (int e = 0; e < f.count; ++e, ++k) {
        unsigned char* p = b.data() + size_t(r) * d.size + f.offset + size_t(e) * f.width;
        switch (f.kind) {
          case KEVR_FK_INT: { int32_t v = 0x01020300 + k; std::memcpy(p, &v, 4); break; }
          case KEVR_FK_FLOAT: { float v = 1.5f + float(k); std::memcpy(p, &v, 4); break; }
          case KEVR_FK_DOUBLE: { double v = 0.25 + k; std::memcpy(p, &v, 8); break; }
          case KEVR_FK_SHORT: { int16_t v = int16_t(0x0100 + k); std::memcpy(p, &v, 2); break; }
          case KEVR_FK_TEXT: std::snprintf(reinterpret_cast<char*>(p), size_t(f.width), "T%d", k); break;
          default: *p = static_cast<unsigned char>('a' + k % 26); break;
        }
      }
    }
  return b;
}

// The file image of records in host order: numbers big-endian, the rest as is.
Bytes file_image(const KEVR_REC_DESC& d, const Bytes& host) {
  Bytes f = host;
  const size_t count = host.size() / size_t(d.size);
  for (size_t r = 0; r < count; ++r)
    for (int i = 0; i < d.nfields; ++i) {
      const KEVR_REC_FIELD& fld = d.fields[i];
      if (kevr_rec::is_number(fld.kind)) kevr_be::to_file(f.data() + r * d.size + fld.offset, size_t(fld.width), size_t(fld.count));
    }
  return f;
}

using objdata::TempFile;

class StoredRecords : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { objdata::clear_reports(); }
};

TEST_P(StoredRecords, ArrayAndRowRoundTripBigEndian) {
  const KEVR_REC_DESC* d = kevr_rec_find(GetParam());
  ASSERT_NE(d, nullptr);
  SCOPED_TRACE(d->name);
  const int n = 3;
  Bytes host = fill_records(*d, n + 1);  // one slot more than the rows in use
  const Bytes expect = file_image(*d, Bytes(host.begin(), host.begin() + n * d->size));

  KEVR_ARRAY a{KEVR_OBJ_ARR, d->type, 0, d->size, n + 1, n, 0, host.data()};
  TempFile t;
  ASSERT_EQ(kevr_util_write_arr(t.fd, &a, KEVR_ROOT_RW), 0) << err_msg;
  Bytes file = t.bytes();
  t.rewind();
  ASSERT_EQ(file.size(), size_t(KEVR_STORED_ARR_HDR) + expect.size());
  EXPECT_EQ(Bytes(file.begin() + KEVR_STORED_ARR_HDR, file.end()), expect);

  KEVR_ARRAY back{};
  ASSERT_EQ(kevr_util_read_arr(t.fd, &back), 0) << err_msg;
  EXPECT_EQ(back.arrtype, d->type);
  ASSERT_EQ(back.num, n);
  EXPECT_EQ(std::memcmp(back.arr, host.data(), size_t(n) * d->size), 0);
  std::free(back.arr);

  KEVR_ROW row{KEVR_OBJ_ROW, d->type, 0, d->size, host.data()};
  TempFile r;
  ASSERT_EQ(kevr_util_write_row(r.fd, &row, d->size, KEVR_ROOT_RW), 0) << err_msg;
  file = r.bytes();
  r.rewind();
  ASSERT_EQ(file.size(), size_t(KEVR_STORED_ROW_HDR + d->size));
  EXPECT_EQ(Bytes(file.begin() + KEVR_STORED_ROW_HDR, file.end()), Bytes(expect.begin(), expect.begin() + d->size));
  KEVR_ROW rback{};
  ASSERT_EQ(kevr_util_read_row(r.fd, &rback, d->size, d->size), 0) << err_msg;
  EXPECT_EQ(std::memcmp(rback.arr, host.data(), size_t(d->size)), 0);
  std::free(rback.arr);
}

INSTANTIATE_TEST_SUITE_P(Types, StoredRecords, ::testing::Values(59, 102, 107, 550, 551, 552, 553, 554, 555));

TEST(StoredRecordBytes, PeriodCodesStayTextAndTheLastGeographicFloatIsConverted) {
  // A period descriptor's codes follow its sixteen integers; a geographic
  // record's sixty floats end at byte 356.
  std::vector<unsigned char> perdes(96, 0);
  const int32_t year = 2024;
  std::memcpy(perdes.data(), &year, 4);
  std::memcpy(perdes.data() + 64, "AB\0\0", 4);
  ASSERT_EQ(kevr_dump_rev_array(perdes.data(), 102, 1, 96), 0);
  EXPECT_EQ(std::memcmp(perdes.data() + 64, "AB\0\0", 4), 0);
  EXPECT_EQ(kevr_be::load_i32(perdes.data()), kevr_be::host_is_big ? int32_t(0xE8070000) : 2024);

  std::vector<unsigned char> geoseg(556, 0);
  const float last = 12.5f;
  std::memcpy(geoseg.data() + 352, &last, 4);
  std::memcpy(geoseg.data() + 356, "CD\0\0", 4);
  ASSERT_EQ(kevr_dump_rev_array(geoseg.data(), 107, 1, 556), 0);
  float got;
  std::memcpy(&got, geoseg.data() + 352, 4);
  EXPECT_NE(got, last);
  kevr_dump_rev_bytes(geoseg.data() + 352, 4);
  std::memcpy(&got, geoseg.data() + 352, 4);
  EXPECT_EQ(got, last);
  EXPECT_EQ(std::memcmp(geoseg.data() + 356, "CD\0\0", 4), 0);
}

}  // namespace
