// The reference file: its size and byte order, save and load in both
// directions, files cut short or with impossible headers, copy, free, getref.
#include <cmath>

#include "roots_fixture.h"
#include "kevr_root_table.h"
#include "roots/kevr_ref_table.h"
#include "storage/kevr_msg.h"

namespace {

using namespace rootstest;

// Saves a KEVR_CA_REF to a file, inspects the raw bytes and loads them back, then covers damaged
// files, copying and release. The stored layout is one 28-byte header per array, in
// kevr_ref_arrays order, each followed by its num rows. start_of turns that layout into offsets,
// on which the byte checks, cuts and header patches build. Tests that need rows call fill_sample
// first, since SetUp leaves ref empty and start_of reads the row counts from it.
constexpr int kSetId = 5;      // 0-based index of kevr_ca_set_id_arr
constexpr int kModId = 6;
constexpr int kItmInfo = 24;
constexpr int kDataItm = 35;
constexpr int kOvuParms = 45;

// Bytes 0, 0, 1, 149 give 405. The uint8_t cast keeps a byte of 0x80 or more from being
// sign-extended where char is signed, which would fill the upper bits of the result.
uint32_t be32_at(const std::string& f, size_t off) {
  return uint32_t(uint8_t(f[off])) << 24 | uint32_t(uint8_t(f[off + 1])) << 16 | uint32_t(uint8_t(f[off + 2])) << 8 |
         uint32_t(uint8_t(f[off + 3]));
}
uint32_t le32_at(const std::string& f, size_t off) {
  return uint32_t(uint8_t(f[off + 3])) << 24 | uint32_t(uint8_t(f[off + 2])) << 16 |
         uint32_t(uint8_t(f[off + 1])) << 8 | uint32_t(uint8_t(f[off]));
}

class CarefTest : public RootsTest {
 protected:
  // Some tests never load back, yet TearDown still passes it to kevr_freeref, so it has to start
  // out zeroed.
  KEVR_CA_REF ref{}, back{};
  void SetUp() override {
    RootsTest::SetUp();
    pretend_initialised();
    make_empty_ref(ref);
  }
  void TearDown() override {
    kevr_freeref(&ref);
    kevr_freeref(&back);
    RootsTest::TearDown();
  }

  // A reference with rows in several arrays, doubles and spare capacity.
  void fill_sample() {
    KEVR_CA_SET_ID s1{}, s2{};
    s1.setid = 10;
    s1.settype = 1;
    put_text(s1.name, "Stock");
    s2.setid = 0x01020304;
    s2.settype = 3;
    put_text(s2.name, "AB");
    set_rows<KEVR_CA_SET_ID>(ref, kSetId, {s1, s2});
    KEVR_CA_MOD_ID m{};
    m.modid = 1;
    m.setid = 10;
    m.fileattr[2] = -7;
    put_text(m.text_152, "long tail text");
    // Three rows in a capacity of 10: the file stores only the three, and the loader rebuilds the
    // other seven from maxarr.
    set_rows<KEVR_CA_MOD_ID>(ref, kModId, {m, m, m}, 10);
    KEVR_ITM_INFO info{};
    info.len = 8;
    info.dbl_48 = 1.5;
    info.dbl_56 = -2.25;
    put_text(info.itm_name, "PRC");
    set_rows<KEVR_ITM_INFO>(ref, kItmInfo, {info}, 3);
    KEVR_DATA_ITM d1{}, d2{};
    d1.keyset = 1;
    d1.modid = 2;
    put_text(d1.itm_name, "ASK");
    put_text(d1.modflag, "Y");
    // Needs only to be non-null. The tests compare the value and never follow it, as d1 is gone
    // once this method returns.
    d1.objptr = &d1;
    d2 = d1;
    d2.keyset = 2;
    set_rows<KEVR_DATA_ITM>(ref, kDataItm, {d1, d2});
    KEVR_OVU_PARMS p{};
    p.maxroots = 7;
    p.defaultpriv = -1;
    set_rows<KEVR_OVU_PARMS>(ref, kOvuParms, {p});
  }

  // File offset of array i as saved from `ref`.
  size_t start_of(int i) {
    // With the sample rows the set-id array starts at 5 * 28 = 140 and the module-id array at 140
    // + 28 + 2 * 88 = 344. Spare capacity takes no space, so num counts here and not maxarr.
    // Passing KEVR_REF_NUM_ARRAYS gives the length of the whole file.
    size_t off = 0;
    // Data items are the exception at 80 bytes a row, because their 8-byte pointer is not stored.
    for (int k = 0; k < i; ++k)
      off += 28 + size_t(arr_at(ref, k)->num) * size_t(k == kDataItm ? 80 : kevr_ref_arrays[k].rowsize);
    return off;
  }

  // A failed save is only an EXPECT, because the ASSERT macros need a function that returns void.
  // The test then goes on with the returned path.
  std::string save(const char* name, int mode = 5) {
    std::string path = dir + name;
    EXPECT_EQ(kevr_caref_save(path.c_str(), &ref, mode), 0) << reports();
    return path;
  }
};

// An array without rows still writes its header and nothing else: 46 headers of 28 bytes make
// 1288.
TEST_F(CarefTest, EmptyReferenceFileIs1288BytesAndLoadsEmptyArrays) {
  const std::string path = save("empty.bin");
  const std::string f = read_text(path);
  ASSERT_EQ(f.size(), 1288u);
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    const size_t off = size_t(i) * 28;
    EXPECT_EQ(be32_at(f, off), 3u);
    EXPECT_EQ(be32_at(f, off + 4), uint32_t(kevr_ref_arrays[i].arrtype));
    EXPECT_EQ(be32_at(f, off + 16), 0u);  // maxarr
    EXPECT_EQ(be32_at(f, off + 20), 0u);  // num
  }
  ASSERT_EQ(kevr_caref_load(path.c_str(), &back), 0) << reports();
  EXPECT_EQ(back.loaded, 1);
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    ASSERT_NE(arr_at(back, i), nullptr) << i;
    EXPECT_EQ(arr_at(back, i)->num, 0);
    EXPECT_EQ(rows_at(back, i), nullptr) << i;
  }
}

TEST_F(CarefTest, DataItemsAre80BytesInTheFileAnd88InMemory) {
  fill_sample();
  const std::string path = save("items.bin");
  const std::string f = read_text(path);
  const size_t off = start_of(kDataItm);
  EXPECT_EQ(be32_at(f, off + 12), 88u);  // the header keeps the in-memory row size
  EXPECT_EQ(be32_at(f, off + 20), 2u);
  EXPECT_EQ(be32_at(f, off + 28), 1u);  // keyset of row 1
  EXPECT_EQ(be32_at(f, off + 28 + 80), 2u);  // row 2 follows 80 bytes later
  EXPECT_EQ(f.substr(off + 28 + 48, 3), "ASK");
  // Two stored rows take 2 * 80 = 160 bytes after the header. At 88 bytes a row the next header
  // would start 16 bytes further on.
  EXPECT_EQ(be32_at(f, off + 28 + 160), 3u);  // the next array's header
  EXPECT_EQ(be32_at(f, off + 28 + 164), 445u);

  ASSERT_EQ(kevr_caref_load(path.c_str(), &back), 0) << reports();
  ASSERT_EQ(back.kevr_data_itm_arr->num, 2);
  // Rows widen from 80 bytes to 88 on the way in, so row 2 has to land at byte 88. The keyset
  // checks below would catch rows read as one plain block.
  EXPECT_EQ(back.kevr_data_itm_arr->size, 88);
  EXPECT_EQ(back.kevr_data_itm, back.kevr_data_itm_arr->arr);
  EXPECT_EQ(back.kevr_data_itm[0].keyset, 1);
  EXPECT_EQ(back.kevr_data_itm[1].keyset, 2);
  EXPECT_STREQ(back.kevr_data_itm[1].itm_name, "ASK");
  EXPECT_EQ(back.kevr_data_itm[0].objptr, nullptr);
  EXPECT_EQ(back.kevr_data_itm[1].objptr, nullptr);
}

// objptr is set in ref and null in back, so equal files also show that the pointer never reaches
// the file.
TEST_F(CarefTest, SaveLoadSaveIsByteIdentical) {
  fill_sample();
  const std::string first = read_text(save("first.bin"));
  ASSERT_EQ(kevr_caref_load((dir + "first.bin").c_str(), &back), 0) << reports();
  ASSERT_EQ(kevr_caref_save((dir + "second.bin").c_str(), &back, 5), 0) << reports();
  EXPECT_EQ(read_text(dir + "second.bin"), first);
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    EXPECT_EQ(arr_at(back, i)->maxarr, arr_at(ref, i)->maxarr) << i;
    EXPECT_EQ(arr_at(back, i)->num, arr_at(ref, i)->num) << i;
    EXPECT_EQ(arr_at(back, i)->arrtype, kevr_ref_arrays[i].arrtype) << i;
  }
  // Capacity beyond the rows: kept, with empty rows there.
  ASSERT_EQ(back.kevr_ca_mod_id_arr->maxarr, 10);
  EXPECT_EQ(back.kevr_ca_mod_id[2].fileattr[2], -7);
  EXPECT_STREQ(back.kevr_ca_mod_id[2].text_152, "long tail text");
  EXPECT_EQ(back.kevr_ca_mod_id[9].modid, 0);
  EXPECT_EQ(back.kevr_ca_mod_id[9].name[0], '\0');
  EXPECT_DOUBLE_EQ(back.kevr_itm_info[0].dbl_56, -2.25);
  // Spare rows get NaN in their doubles, not zero. Only row 0 of the 3 came from the file.
  EXPECT_TRUE(std::isnan(back.kevr_itm_info[2].dbl_48));
}

TEST_F(CarefTest, NumbersAreBigEndianAndLittleEndianInMode8) {
  fill_sample();
  const std::string be = read_text(save("be.bin"));
  const std::string le = read_text(save("le.bin", KEVR_ROOT_WX));
  ASSERT_EQ(be.size(), le.size());
  const size_t off = start_of(kSetId);
  // Header of the set-id array, then row 2 (setid 0x01020304, settype 3, "AB").
  const unsigned char header_be[] = {0, 0, 0, 3, 0, 0, 1, 149, 0, 0, 0, 0, 0, 0, 0, 88, 0, 0, 0, 2, 0, 0, 0, 2};
  EXPECT_EQ(be.substr(off, sizeof header_be), std::string(reinterpret_cast<const char*>(header_be), sizeof header_be));
  const size_t row2 = off + 28 + 88;
  const unsigned char row_be[] = {1, 2, 3, 4, 0, 0, 0, 3, 'A', 'B', 0};
  EXPECT_EQ(be.substr(row2, sizeof row_be), std::string(reinterpret_cast<const char*>(row_be), sizeof row_be));
  const unsigned char row_le[] = {4, 3, 2, 1, 3, 0, 0, 0, 'A', 'B', 0};
  EXPECT_EQ(le.substr(row2, sizeof row_le), std::string(reinterpret_cast<const char*>(row_le), sizeof row_le));
  EXPECT_EQ(le32_at(le, off + 4), 405u);
  // A double of the item-info row: 1.5 is 0x3FF8000000000000.
  const size_t info = start_of(kItmInfo);
  EXPECT_EQ(be32_at(be, info + 28 + 48), 0x3FF80000u);
  EXPECT_EQ(be32_at(be, info + 28 + 52), 0u);
  // The eight bytes are reversed as one unit, so the high half moves from byte 48 to byte 52.
  // Swapping two ints separately would leave it at 48.
  EXPECT_EQ(le32_at(le, info + 28 + 52), 0x3FF80000u);
  EXPECT_EQ(be.substr(info + 28 + 64, 3), "PRC");
  EXPECT_EQ(le.substr(info + 28 + 64, 3), "PRC");
}

TEST_F(CarefTest, FileCutShortFailsAtThatArray) {
  fill_sample();
  const std::string full = read_text(save("full.bin"));
  std::vector<size_t> start(KEVR_REF_NUM_ARRAYS + 1, 0);
  for (int i = 0; i <= KEVR_REF_NUM_ARRAYS; ++i) start[size_t(i)] = start_of(i);
  ASSERT_EQ(start[KEVR_REF_NUM_ARRAYS], full.size());
  // The locations do not advance evenly with the array index (array 5 gives 806, array 24 gives
  // 821), so each case spells out its own.
  struct Cut {
    size_t length;
    int location;
  };
  // An item-info row is 536 bytes, hence 535 for one byte short. A cut 100 bytes into the data
  // items leaves the first 80-byte row whole and 20 bytes of the second.
  const Cut cuts[] = {
      {10, 801},                                  // inside the first header
      {start[kSetId] + 28 + 50, 806},             // inside the set-id rows
      {start[kModId] + 4, 807},                   // inside the module-id header
      {start[kItmInfo] + 28 + 535, 821},          // one byte short of the item row
      {start[kDataItm] + 28 + 100, 829},          // inside the second data item
      {start[kOvuParms], 838},                    // the last array missing
      {full.size() - 1, 838},                     // its last byte missing
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.location);
    write("cut.bin", full.substr(0, c.length));
    // Emptied for each cut, so that a location left by the previous one cannot satisfy
    // reported_at.
    err_msg[0] = '\0';
    KEVR_CA_REF cut{};
    EXPECT_EQ(kevr_caref_load((dir + "cut.bin").c_str(), &cut), -1);
    EXPECT_EQ(cut.loaded, 0);
    EXPECT_TRUE(reported_at(c.location)) << reports();
    // The arrays before the cut may already be filled, so kevr_freeref has to cope with a
    // half-built reference.
    EXPECT_EQ(kevr_freeref(&cut), 0);
  }
}

// Patches one int of a stored header of a saved file.
std::string patched(std::string f, size_t off, uint32_t v) {
  // High byte first, to match the mode 5 files this is used on. f is a copy, so one full file
  // serves several patches.
  f[off] = char(v >> 24);
  f[off + 1] = char(v >> 16);
  f[off + 2] = char(v >> 8);
  f[off + 3] = char(v);
  return f;
}

TEST_F(CarefTest, ImpossibleHeadersAreRefused) {
  fill_sample();
  const std::string full = read_text(save("full.bin"));
  const size_t set_id = start_of(kSetId);
  const size_t app = start_of(12);
  struct Bad {
    const char* what;
    std::string file;
    int location;
  };
  // The set-id array holds 2 rows in a capacity of 2, so a num of 3 is too many, and its rows are
  // 88 bytes, not 96. Offset 16 is maxarr of the very first array. The last case raises maxarr
  // together with num, so that num stays within the capacity and only the file length is exceeded.
  const Bad bads[] = {
      {"num above maxarr", patched(full, set_id + 20, 3), 806},
      {"row size of another record", patched(full, set_id + 12, 96), 806},
      {"capacity beyond any size", patched(full, 16, 0x7FFFFFFF), 801},
      {"rows beyond the end of the file", patched(patched(full, app + 16, 100000), app + 20, 100000), 814},
  };
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.what);
    write("bad.bin", b.file);
    err_msg[0] = '\0';
    KEVR_CA_REF bad{};
    EXPECT_EQ(kevr_caref_load((dir + "bad.bin").c_str(), &bad), -1);
    EXPECT_TRUE(reported_at(b.location)) << reports();
    EXPECT_EQ(kevr_freeref(&bad), 0);
  }
  // The data-item header's row size is the writer's and is not checked.
  write("items80.bin", patched(full, start_of(kDataItm) + 12, 80));
  ASSERT_EQ(kevr_caref_load((dir + "items80.bin").c_str(), &back), 0) << reports();
  EXPECT_EQ(back.kevr_data_itm_arr->size, 88);
}

TEST_F(CarefTest, OpenFailures) {
  EXPECT_EQ(kevr_caref_load((dir + "absent.bin").c_str(), &back), -1);
  EXPECT_TRUE(reported_at(800)) << reports();
  write("zero.bin", "");
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_caref_load((dir + "zero.bin").c_str(), &back), -1);
  EXPECT_TRUE(reported_at(9999)) << reports();
  EXPECT_EQ(back.loaded, 0);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_caref_save((dir + "no/such/dir.bin").c_str(), &ref, 5), -1);
  EXPECT_TRUE(reported_at(850)) << reports();
}

TEST_F(CarefTest, CopyIsDeepAndKeepsLayouts) {
  fill_sample();
  KEVR_CA_REF copy{};
  ASSERT_EQ(kevr_caref_copy(&copy, &ref), 0) << reports();
  EXPECT_EQ(copy.loaded, 1);
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    KEVR_ARRAY* a = arr_at(copy, i);
    KEVR_ARRAY* s = arr_at(ref, i);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, s);
    EXPECT_EQ(rows_at(copy, i), a->arr);
    EXPECT_EQ(a->maxarr, s->maxarr);
    EXPECT_EQ(a->num, s->num);
    EXPECT_EQ(a->size, s->size);
    // Compares the full capacity and not just num rows, so the spare rows must be copied too.
    EXPECT_EQ(std::memcmp(a->arr, s->arr, size_t(s->maxarr) * size_t(s->size)), 0) << i;
  }
  EXPECT_EQ(copy.kevr_data_itm[0].objptr, ref.kevr_data_itm[0].objptr);  // copied as it is
  // Finding 10 still in ref shows that the rows are not shared. The 99 also gives the second copy
  // something to overwrite.
  copy.kevr_ca_set_id[0].setid = 99;
  EXPECT_EQ(ref.kevr_ca_set_id[0].setid, 10);
  // A second copy into matching arrays is accepted.
  EXPECT_EQ(kevr_caref_copy(&copy, &ref), 0);
  EXPECT_EQ(copy.kevr_ca_set_id[0].setid, 10);
  EXPECT_EQ(kevr_freeref(&copy), 0);
}

TEST_F(CarefTest, FreerefEmptiesAndIsRepeatable) {
  KEVR_CA_REF never{};
  EXPECT_EQ(kevr_freeref(&never), 0);
  fill_sample();
  ASSERT_EQ(kevr_caref_load_altindex(&ref), 0);
  ASSERT_EQ(kevr_freeref(&ref), 0);
  EXPECT_EQ(ref.loaded, 0);
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    EXPECT_EQ(arr_at(ref, i), nullptr);
    EXPECT_EQ(rows_at(ref, i), nullptr);
  }
  EXPECT_EQ(ref.kevr_alt_itm_mbr, nullptr);
  EXPECT_EQ(ref.kevr_alt_struct_mbr_key, nullptr);
  EXPECT_EQ(kevr_freeref(&ref), 0);
}

// Of slots 0 to 2 only slot 1 is open. -1 and 3 lie just outside the table, while 0 is inside it
// but empty.
TEST_F(CarefTest, GetrefOnlyForOpenRoots) {
  KEVR_CONFIG_ROOT* table[3] = {nullptr, nullptr, nullptr};
  auto* root = static_cast<KEVR_CONFIG_ROOT*>(std::calloc(1, sizeof(KEVR_CONFIG_ROOT)));
  table[1] = root;
  config = table;
  max_num_roots = 3;
  EXPECT_EQ(kevr_getref(1), &root->ca_ref);
  EXPECT_EQ(kevr_getref(-1), nullptr);
  EXPECT_EQ(kevr_getref(3), nullptr);
  EXPECT_EQ(kevr_getref(0), nullptr);
  // table is a local array and root is about to be freed, so the globals must let go of both
  // before the test ends.
  config = nullptr;
  max_num_roots = 0;
  std::free(root);
}

}  // namespace
