// Record descriptions: every record type of the system is described; each
// description tiles its record, agrees with the size table and with the
// structures in memory whose stored form it is; and the byte-order conversion
// built from the descriptions reverses exactly the numbers of each record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "calendars/kevr_cal.h"
#include "calendars/kevr_cal_internal.h"
#include "kevr_root_table.h"
#include "kevr_testing.h"
#include "objects/kevr_stored.h"
#include "records/kevr_records.h"
#include "roots/kevr_roots.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_free.h"
#include "storage/kevr_storage.h"

namespace {

using kevr_testing::Bytes;

std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int t = first; t <= last; ++t) v.push_back(t);
  return v;
}

// The record types of the system: element types, the stored forms of the
// library structures, calendar files and object headers, and the records of
// the stock, QTN, index, secondary-key, factor, ZMB, reference and treasury
// families. Not here: 19 (a size without a layout, refused by conversion), 30
// (the init configuration, never stored), 58 (a cleared length without a
// layout) and the work records of the item layer and the engine catalogs,
// which hold pointers and are never stored.
std::vector<int> system_record_types() {
  std::vector<int> all;
  for (const std::vector<int>& part :
       {range(1, 6), range(11, 18), range(20, 24), range(40, 42), range(50, 57), std::vector<int>{59},
        range(100, 119), range(200, 202), range(230, 235), std::vector<int>{240}, range(300, 307),
        range(310, 315), range(320, 325), range(330, 338), range(340, 345), range(350, 356),
        range(400, 411), range(420, 428), range(430, 454), range(550, 555)})
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RecordDescriptions, EveryRecordTypeOfTheSystemIsDescribed) {
  for (int type : system_record_types()) {
    const KEVR_REC_DESC* d = kevr_rec_find(type);
    ASSERT_NE(d, nullptr) << "type " << type << " has no description";
    EXPECT_EQ(d->type, type);
  }
  EXPECT_EQ(kevr_rec_find(-1), nullptr);
  EXPECT_EQ(kevr_rec_find(KEVR_REC_MAX_TYPE), nullptr);
}

TEST(RecordDescriptions, FieldsTileEachRecordInOrder) {
  int described = 0;
  for (int type = 0; type < KEVR_REC_MAX_TYPE; ++type) {
    const KEVR_REC_DESC* d = kevr_rec_find(type);
    if (d == nullptr) continue;
    SCOPED_TRACE(d->name);
    ++described;
    ASSERT_GT(d->nfields, 0);
    std::set<std::string> names;
    int at = 0, stored_end = -1;
    for (int i = 0; i < d->nfields; ++i) {
      const KEVR_REC_FIELD& f = d->fields[i];
      EXPECT_TRUE(names.insert(f.name).second) << "two fields named " << f.name;
      EXPECT_EQ(f.offset, at) << f.name;
      if (kevr_rec::is_number(f.kind)) {
        EXPECT_EQ(f.width, kevr_rec::number_width(f.kind)) << f.name;
      } else if (f.kind == KEVR_FK_TEXT) {
        EXPECT_EQ(f.count, 1) << f.name;
      } else if (f.kind == KEVR_FK_BYTES) {
        EXPECT_EQ(f.width, 1) << f.name;
      }
      if (f.kind == KEVR_FK_PTR && stored_end < 0) stored_end = at;
      at += f.width * f.count;
    }
    if (stored_end < 0) stored_end = at;
    if (d->size != 0) {
      EXPECT_EQ(stored_end, d->size);
    }
  }
  EXPECT_GE(described, int(system_record_types().size()));
}

class StoredSizes : public kevr_testing::FreshLibraryTest {
 protected:
  StoredSizes() : FreshLibraryTest("kevr_records_", true) {}
};

TEST_F(StoredSizes, AgreeWithTheSizeTableAndTheWriters) {
  init_library("");
  // The size table gives the in-memory size of the library structures; the
  // other sizes it lists are those of stored records.
  const std::set<int> in_memory = {11, 12, 13, 14, 16, 19, 30};
  int checked = 0;
  for (int type = 0; type < KEVR_SIZE_OFS_COUNT; ++type) {
    if (size_ofs[type] == 0 || in_memory.count(type) != 0) continue;
    const KEVR_REC_DESC* d = kevr_rec_find(type);
    ASSERT_NE(d, nullptr) << "type " << type;
    EXPECT_EQ(d->size, size_ofs[type]) << d->name;
    ++checked;
  }
  EXPECT_EQ(checked, 81 - int(in_memory.size()));

  // The library structures as their writers store them.
  struct Case {
    int type;
    int stored;
  };
  const Case writers[] = {
      {11, KEVR_CONFIG_ROOT_STORED_SIZE}, {12, KEVR_CONFIG_CAL_STORED_SIZE},
      {13, KEVR_SCD_STORED_SIZE},         {14, KEVR_SET_STORED_SIZE},
      {15, int(sizeof(KEVR_SETMOD))},     {16, KEVR_MODULE_PREFIX_SIZE},
      {17, KEVR_KEY_STORED_SIZE},         {18, KEVR_FREE_ELEM_STORED_SIZE},
      {20, KEVR_CAL_STORED_SIZE},         {21, KEVR_CAL_FILE_HEADER},
      {40, KEVR_STORED_ARR_HDR},          {41, KEVR_STORED_TS_HDR},
      {42, KEVR_STORED_ROW_HDR},          {444, KEVR_DATA_ITM_STORED_SIZE},
  };
  for (const Case& c : writers) EXPECT_EQ(kevr_rec_find(c.type)->size, c.stored) << "type " << c.type;
}

// Offset of a named field in the description of a type.
int offset_of(int type, const char* field) { return kevr_rec_field(*kevr_rec_find(type), field).offset; }

TEST(RecordDescriptions, StoredFormsMatchTheStructuresInMemory) {
  struct Case {
    int type;
    const char* field;
    size_t in_memory;
  };
  const Case cases[] = {
      {11, "configfd", offsetof(KEVR_CONFIG_ROOT, configfd)},
      {11, "res_56", offsetof(KEVR_CONFIG_ROOT, res_56)},
      {11, "operversion", offsetof(KEVR_CONFIG_ROOT, operversion)},
      {11, "addrrec", offsetof(KEVR_CONFIG_ROOT, addrrec)},
      {11, "caldesc", offsetof(KEVR_CONFIG_ROOT, caldesc)},
      {12, "spare", offsetof(KEVR_CONFIG_CAL, spare)},
      {12, "cal_objtype", offsetof(KEVR_CONFIG_CAL, calobj)},
      {13, "curpos", offsetof(KEVR_SCD, curpos)},
      {13, "filename", offsetof(KEVR_SCD, filename)},
      {13, "spare8", offsetof(KEVR_SCD, spare8)},
      {13, "page_objtype", offsetof(KEVR_SCD, pagearr)},
      {14, "name", offsetof(KEVR_SET, name)},
      {14, "status", offsetof(KEVR_SET, status)},
      {14, "moddesc", offsetof(KEVR_SET, moddesc)},
      {15, "modbit", offsetof(KEVR_SETMOD, modbit)},
      {16, "numobjs", offsetof(KEVR_MODULE, numobjs)},
      {16, "name", offsetof(KEVR_MODULE, name)},
      {16, "filename", offsetof(KEVR_MODULE, filename)},
      {17, "modbits1", offsetof(KEVR_KEY, modbits1)},
      {18, "length", offsetof(KEVR_FREE_ELEM, length)},
      {20, "ndays", offsetof(KEVR_CAL, ndays)},
      {20, "name", offsetof(KEVR_CAL, name)},
      {40, "reserved", offsetof(KEVR_ARRAY, reserved)},
      {41, "caltype", offsetof(KEVR_TIMESERIES, caltype)},
  };
  for (const Case& c : cases) EXPECT_EQ(size_t(offset_of(c.type, c.field)), c.in_memory) << c.type << " " << c.field;
  // The table descriptors and the window are stored by their leading ints.
  EXPECT_EQ(kevr_rec_field(*kevr_rec_find(11), "caldesc").count * 4, KEVR_TABLE_DESC_STORED_SIZE);
  EXPECT_EQ(kevr_rec_field(*kevr_rec_find(11), "addrbuf").count * 4, KEVR_BUF_STORED_SIZE);
}

// Distinct bytes, so that a reversal shows wherever it happens.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
  return b;
}

TEST(RecordDescriptions, ByteOrderReversesTheNumbersOfEachRecordAndNothingElse) {
  kevr_testing::gather_reports();
  for (int type = 0; type < KEVR_REC_MAX_TYPE; ++type) {
    const KEVR_REC_DESC* d = kevr_rec_find(type);
    if (d == nullptr || type == 5) continue;  // texts of any length are never looked at
    SCOPED_TRACE(d->name);
    const KEVR_REC_FIELD& last = d->fields[d->nfields - 1];
    const int size = d->size != 0 ? d->size : last.offset + last.width * last.count;
    const Bytes orig = pattern(size_t(2) * size);
    Bytes expect = orig;
    for (int r = 0; r < 2; ++r)
      for (int i = 0; i < d->nfields; ++i) {
        const KEVR_REC_FIELD& f = d->fields[i];
        if (!kevr_rec::is_number(f.kind)) continue;
        for (int e = 0; e < f.count; ++e) {
          auto at = expect.begin() + r * size + f.offset + e * f.width;
          std::reverse(at, at + f.width);
        }
      }
    Bytes buf = orig;
    ASSERT_EQ(kevr_dump_rev_array(buf.data(), type, 2, size), 0);
    EXPECT_EQ(buf, expect);
  }
}

}  // namespace
