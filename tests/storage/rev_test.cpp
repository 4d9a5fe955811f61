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
  // Every described type with a numeric field; 5, 6, 59 and the text-only
  // records stay.
  EXPECT_EQ(changed, 137);
}

// The numbers of every stored type as files hold them: runs of (offset, width,
// count). Kept here literally, so that a change to a record description that
// would move bytes in existing files shows. 102 keeps its eight codes as text
// and 107 converts its last float; 59, 119 and 550 to 554 are stored like any
// other type.
struct NumberRun {
  int offset, width, count;
};
struct StoredLayout {
  std::vector<int> types;
  std::vector<NumberRun> runs;
};

const std::vector<StoredLayout>& stored_layouts() {
  static const std::vector<StoredLayout> layouts = {
      {{1, 2}, {{0, 4, 1}}},
      {{3}, {{0, 2, 1}}},
      {{4}, {{0, 8, 1}}},
      {{5, 6, 59, 105, 118, 330, 331, 340, 343, 350, 351, 352, 356, 421, 434, 439, 451, 555}, {}},
      {{11}, {{0, 4, 14}, {56, 8, 1}, {304, 4, 104}}},
      {{12}, {{0, 4, 6}, {24, 8, 1}, {32, 4, 1}}},
      {{13}, {{0, 4, 14}, {216, 8, 1}, {224, 4, 1}}},
      {{14}, {{0, 4, 4}, {96, 8, 1}, {104, 4, 11}}},
      {{16}, {{0, 4, 16}, {64, 8, 1}}},
      {{21}, {{0, 4, 3}, {92, 4, 2}}},
      {{50}, {{0, 4, 11}, {164, 4, 2}}},
      {{51}, {{0, 4, 7}, {152, 4, 2}}},
      {{56, 325, 332, 440, 553}, {{0, 4, 2}, {8, 8, 1}}},
      {{110}, {{0, 4, 4}, {16, 8, 2}}},
      {{200}, {{0, 4, 4}, {176, 4, 41}}},
      {{201}, {{0, 4, 8}, {32, 8, 4}}},
      {{202, 240}, {{0, 4, 4}, {16, 8, 1}}},
      {{231}, {{16, 4, 1}}},
      {{232, 235}, {{20, 4, 2}}},
      {{233}, {{20, 4, 1}}},
      {{234}, {{0, 4, 1}, {8, 4, 2}}},
      {{311, 321, 337}, {{0, 4, 2}, {8, 8, 2}}},
      {{433}, {{0, 4, 12}, {48, 8, 2}}},
      {{551}, {{0, 4, 14}, {56, 8, 2}}},
      // Leading 4-byte numbers only.
      {{18, 22, 24, 230, 302, 303, 312, 313, 314, 315, 322, 334, 336, 341, 342, 344, 345, 353, 354, 400,
        402, 403, 405, 409, 410, 411, 420, 422, 423, 424, 425, 431, 432, 435, 436, 437, 438, 441, 443, 447,
        448, 449, 453, 554},
       {{0, 4, 2}}},
      {{552}, {{0, 4, 3}}},
      {{15, 17, 23, 42, 53, 57, 106, 111, 114, 117, 305, 324, 333, 335, 355, 401, 408, 426, 427, 428, 430,
        442},
       {{0, 4, 4}}},
      {{55, 109, 112, 113, 116, 304, 320, 323, 338, 404, 445, 446, 450, 452, 550}, {{0, 4, 6}}},
      {{40, 103}, {{0, 4, 7}}},
      {{41, 300, 301, 306}, {{0, 4, 8}}},
      {{20, 52, 54, 307, 310, 406}, {{0, 4, 10}}},
      {{119, 407, 444}, {{0, 4, 12}}},
      {{454}, {{0, 4, 14}}},
      {{102}, {{0, 4, 16}}},
      {{101}, {{0, 4, 20}}},
      {{100, 115}, {{0, 4, 26}}},
      {{104}, {{0, 4, 34}}},
      {{107}, {{0, 4, 89}}},
      {{108}, {{0, 4, 92}}},
  };
  return layouts;
}

TEST_F(Rev, EveryTypeKeepsItsStoredLayout) {
  std::vector<const std::vector<NumberRun>*> layout(600, nullptr);
  for (const StoredLayout& l : stored_layouts())
    for (int type : l.types) {
      ASSERT_EQ(layout[type], nullptr) << "type " << type << " listed twice";
      layout[type] = &l.runs;
    }
  for (int type = 0; type < 600; ++type) {
    SCOPED_TRACE(type);
    // Records as wide as their last number and a few bytes more, which stay.
    int width = 8;
    if (layout[type] != nullptr)
      for (const NumberRun& r : *layout[type]) width = std::max(width, r.offset + r.width * r.count + 8);
    const Bytes orig = pattern(size_t(2) * width);
    Bytes buf = orig;
    clear_reports();
    const int rc = kevr_dump_rev_array(buf.data(), type, 2, width);
    if (layout[type] == nullptr) {
      EXPECT_EQ(rc, -1);
      EXPECT_TRUE(reported(9999, 1325));
      continue;
    }
    ASSERT_EQ(rc, 0);
    Bytes expect = orig;
    for (int rec = 0; rec < 2; ++rec)
      for (const NumberRun& r : *layout[type])
        for (int i = 0; i < r.count; ++i) {
          auto at = expect.begin() + rec * width + r.offset + i * r.width;
          std::reverse(at, at + r.width);
        }
    EXPECT_EQ(buf, expect);
  }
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
