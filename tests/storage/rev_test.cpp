// Byte-order conversion by record type.
#include <algorithm>

#include "storage_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_storage.h"

namespace {

using Rev = StorageTest;

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 13 + 7);
  return b;
}

struct Field {
  int offset, width;
};

struct RevCase {
  const char* what;
  int type, count, elemsize;
  std::vector<Field> fields;  // the fields that must change, per record
};

TEST_F(Rev, FieldsOfEachTypeAreReversedAndTheRestStays) {
  const std::vector<RevCase> cases = {
      {"ints one by one", 2, 3, 4, {{0, 4}}},
      {"a double as 8 bytes, not two halves", 4, 2, 8, {{0, 8}}},
      {"a short", 3, 4, 2, {{0, 2}}},
      {"text is left alone", 5, 7, 10, {}},
      {"int in a wider element: first 4 bytes only", 2, 3, 8, {{0, 4}}},
      {"packed root record", 11, 1, 720,
       {{0, 4}, {4, 4}, {52, 4}, {56, 8}, {304, 4}, {716, 4}}},
      {"key entries", 17, 2, 16, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
      {"secondary key after its text", 231, 2, 20, {{16, 4}}},
      {"two ints then a double", 56, 2, 16, {{0, 4}, {4, 4}, {8, 8}}},
  };
  for (const RevCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes orig = pattern(size_t(c.count) * c.elemsize);
    Bytes buf = orig;
    ASSERT_EQ(kevr_dump_rev_array(buf.data(), c.type, c.count, c.elemsize), 0);
    // Every listed field reversed...
    Bytes expect = orig;
    for (int r = 0; r < c.count; ++r)
      for (const Field& f : c.fields)
        std::reverse(expect.begin() + r * c.elemsize + f.offset,
                     expect.begin() + r * c.elemsize + f.offset + f.width);
    for (int r = 0; r < c.count; ++r)
      for (const Field& f : c.fields)
        for (int i = 0; i < f.width; ++i) {
          const size_t at = size_t(r) * c.elemsize + f.offset + i;
          EXPECT_EQ(buf[at], expect[at]) << "record " << r << " byte " << f.offset + i;
        }
    if (c.type == 11) {
      // ...and the texts between the numeric parts of the root record untouched.
      EXPECT_TRUE(std::equal(buf.begin() + 64, buf.begin() + 304, orig.begin() + 64));
    } else {
      EXPECT_EQ(buf, expect);
    }
    EXPECT_TRUE(nothing_reported());
  }
}

TEST_F(Rev, StockNameFixtureInBigEndianReadsAsHostValues) {
  // Type 51: seven ints, a text, then two ints at 152. Written here as the
  // file holds it, most significant byte first.
  Bytes rec = be32s({10107, 19860101, 20991231, -1, 3, 4, 7});
  rec.resize(152, 0);
  std::memcpy(rec.data() + 28, "CHARLIE TRADE ", 14);
  const Bytes tail = be32s({1234, -99});
  rec.insert(rec.end(), tail.begin(), tail.end());
  ASSERT_EQ(rec.size(), 160u);

  Bytes host = rec;
  ASSERT_EQ(kevr_rev_file_order(host.data(), 51, 1, 160, KEVR_ROOT_RW), 0);
  int32_t v[7];
  std::memcpy(v, host.data(), sizeof v);
  EXPECT_EQ(v[0], 10107);
  EXPECT_EQ(v[1], 19860101);
  EXPECT_EQ(v[3], -1);
  EXPECT_EQ(v[6], 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(host.data()) + 28, 14), "CHARLIE TRADE ");
  int32_t t[2];
  std::memcpy(t, host.data() + 152, sizeof t);
  EXPECT_EQ(t[0], 1234);
  EXPECT_EQ(t[1], -99);

  // A root in mode 8 is little-endian: on this host its records are host order.
  Bytes same = rec;
  ASSERT_EQ(kevr_rev_file_order(same.data(), 51, 1, 160, KEVR_ROOT_WX), 0);
  EXPECT_EQ(same, kevr_be::host_is_big ? host : rec);
}

TEST_F(Rev, ReversingTwiceRestoresEveryType) {
  // The largest stored layout is the 720-byte root record.
  const Bytes orig = pattern(3 * 720);
  int changed = 0;
  for (int type = 0; type < 600; ++type) {
    Bytes buf = orig;
    clear_reports();
    const int rc = kevr_dump_rev_array(buf.data(), type, 3, 720);
    if (rc != 0) {
      EXPECT_EQ(buf, orig) << "refused type " << type << " changed the buffer";
      EXPECT_TRUE(reported(9999, 1325)) << type;
      continue;
    }
    if (buf != orig) ++changed;
    ASSERT_EQ(kevr_dump_rev_array(buf.data(), type, 3, 720), 0);
    EXPECT_EQ(buf, orig) << "type " << type;
  }
  // Every type of the table with a numeric field: 30 with layouts of their
  // own and 101 with leading ints. 5, 6 and the text-only records stay.
  EXPECT_EQ(changed, 131);
}

TEST_F(Rev, UnknownTypeIsRefusedUnlessThereIsNothingToDo) {
  Bytes buf = pattern(16);
  const Bytes orig = buf;
  EXPECT_EQ(kevr_dump_rev_array(buf.data(), 19, 2, 8), -1);
  EXPECT_TRUE(reported(9999, 1325));
  EXPECT_EQ(buf, orig);
  for (int type : {-1, 7, 600, 100000}) {
    EXPECT_EQ(kevr_dump_rev_array(buf.data(), type, 1, 8), -1) << type;
  }
  clear_reports();
  EXPECT_EQ(kevr_dump_rev_array(buf.data(), 19, 0, 8), 0);
  EXPECT_EQ(kevr_dump_rev_array(buf.data(), 19, 2, 0), 0);
  EXPECT_EQ(kevr_dump_rev_array(buf.data(), 2, -2, -4), 0);
  EXPECT_TRUE(nothing_reported());
  EXPECT_EQ(buf, orig);
}

TEST_F(Rev, ElementNarrowerThanTheLayoutReversesOnlyFieldsInsideIt) {
  // A double (type 4) in 4-byte elements: no field fits, nothing may change,
  // and nothing past the buffer's end may be touched.
  Bytes doubles = pattern(8);
  const Bytes d0 = doubles;
  EXPECT_EQ(kevr_dump_rev_array(doubles.data(), 4, 2, 4), 0);
  EXPECT_EQ(doubles, d0);

  // Stock header (type 50: 0: 4x11, 164: 4x2) in 168-byte elements: the int at
  // 164 is inside, the one at 168 would be the next record's first int.
  const Bytes orig = pattern(2 * 168);
  Bytes buf = orig;
  ASSERT_EQ(kevr_dump_rev_array(buf.data(), 50, 2, 168), 0);
  std::vector<Field> f;
  for (int i = 0; i < 11; ++i) f.push_back({4 * i, 4});
  f.push_back({164, 4});
  Bytes expect = orig;
  for (int r = 0; r < 2; ++r)
    for (const Field& x : f)
      std::reverse(expect.begin() + r * 168 + x.offset, expect.begin() + r * 168 + x.offset + 4);
  EXPECT_EQ(buf, expect);
}

TEST(RevBytes, ReversesInPlace) {
  unsigned char b[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(kevr_dump_rev_bytes(b, 5), b);
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[4], 1);
  kevr_dump_rev_bytes(b, 0);
  kevr_dump_rev_bytes(b, 1);
  EXPECT_EQ(b[0], 5);
}

}  // namespace
