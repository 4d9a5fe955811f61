/*
 * Checks the big-endian helpers against bytes spelled out by hand, so the expected values don't
 * depend on the host's own byte order: single loads and stores first, then reversal and conversion
 * of whole arrays in place.
 */
#include <gtest/gtest.h>

#include "kevr.h"

namespace {

TEST(Endian, ScalarsReadFromExplicitBigEndianBytes) {
  const unsigned char i32[] = {0xFF, 0xFF, 0xFF, 0xFA};          // -6
  const unsigned char u16[] = {0x12, 0x34};
  const unsigned char f64[] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};  // pi
  const unsigned char f32[] = {0xC2, 0xC6, 0x00, 0x00};          // -99.0f
  EXPECT_EQ(kevr_be::load_i32(i32), -6);
  EXPECT_EQ(kevr_be::load_u16(u16), 0x1234);
  EXPECT_DOUBLE_EQ(kevr_be::load_f64(f64), 3.141592653589793);
  EXPECT_FLOAT_EQ(kevr_be::load_f32(f32), -99.0f);
}

TEST(Endian, StoresWriteMostSignificantByteFirst) {
  unsigned char b[8];
  kevr_be::store_i32(b, 20991231);  // 0x01404CFF
  EXPECT_EQ(b[0], 0x01); EXPECT_EQ(b[1], 0x40); EXPECT_EQ(b[2], 0x4C); EXPECT_EQ(b[3], 0xFF);
  kevr_be::store_f64(b, -88.0);
  EXPECT_DOUBLE_EQ(kevr_be::load_f64(b), -88.0);
  // The round trip above would pass with any matching pair of orders; the sign byte coming first
  // settles which one.
  EXPECT_EQ(b[0], 0xC0);
}

TEST(Endian, BulkSwapIsAnInvolutionForEveryWidth) {
  for (size_t width : {1u, 2u, 4u, 8u, 3u, 12u}) {
    unsigned char buf[48], orig[48];
    for (int i = 0; i < 48; ++i) buf[i] = orig[i] = static_cast<unsigned char>(i * 7 + 1);
    // Every width divides 48, so no tail is left over.
    size_t count = 48 / width;
    kevr_be::swap_elements(buf, width, count);
    if (width > 1) {
      // Without this, a swap that did nothing would pass the double-swap check below.
      EXPECT_EQ(buf[0], orig[width - 1]) << width;
    }
    kevr_be::swap_elements(buf, width, count);
    EXPECT_EQ(0, memcmp(buf, orig, 48)) << width;
  }
}

TEST(Endian, FromFileTurnsBigEndianArraysIntoHostValues) {
  unsigned char raw[12] = {0, 0, 0, 1, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x9D};
  int32_t v[3];
  memcpy(v, raw, sizeof v);
  // Width 4, then count 3: 00 00 01 00 becomes 256.
  kevr_be::from_file(v, 4, 3);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 256);
  EXPECT_EQ(v[2], -99);
}

}  // namespace
