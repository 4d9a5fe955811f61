// The three ZMB reference files: written and read back, counted groups, an
// empty or short file, counts the file cannot hold, a file larger than the
// 32 MiB window, and the little-endian form of mode 8.
#include <set>
#include <string>

#include "zmb_fixture.h"

namespace zmbtest {
namespace {

// Saves hand-built structures to reference files in a temporary directory and loads them back,
// often after changing the bytes in between. A file is a run of groups, each a 4-byte count
// followed by that many objects, and an object is a header followed by its data. Numbers are
// written most significant byte first unless the save is given mode 8. Loads go into the fixture's
// three structures, which TearDown releases. The save tests at the end use the same fixture to
// check byte order and what a failed save leaves in the directory.
class RefFileTest : public ZmbTest {
 protected:
  void SetUp() override {
    ZmbTest::SetUp();
    make_dir("kevr_zmbref_");
  }
  void TearDown() override {
    // All three are released after every test, whichever of them it loaded, so release must accept
    // a structure that is still empty or whose load failed.
    kevr_zmb::release(&xpf);
    kevr_zmb::release(&ca);
    kevr_zmb::release(&global);
    ZmbTest::TearDown();
  }
  // An array of record type `type` with `n` rows whose first byte counts up.
  KEVR_ARRAY* filled(int type, int size, int n) {
    // One slot more than the rows, so that an array of 0 rows still has a capacity of 1.
    KEVR_ARRAY* a = array(type, n + 1, size);
    for (int i = 0; i < n; ++i) static_cast<unsigned char*>(a->arr)[size_t(i) * size_t(size)] = static_cast<unsigned char>('A' + i % 26);
    a->num = n;
    return a;
  }
  // Targets of the loads. The `out` structures the tests save only borrow their arrays and are not
  // released this way.
  KEVR_ZMB_XPF_REF xpf{};
  KEVR_ZMB_ZMB_CA_REF ca{};
  KEVR_ZMB_GLOBAL global{};
};

TEST_F(RefFileTest, CodeReferenceRoundTrip) {
  // Pairs of record type and row size in bytes.
  const int types[7][2] = {{350, 282}, {351, 48}, {352, 52}, {353, 92}, {354, 264}, {355, 108}, {356, 72}};
  KEVR_ZMB_ZMB_CA_REF out{};
  KEVR_ARRAY* arrays[7];
  // Array i gets i rows, 0 to 6, so arrays swapped on the way would show in their counts.
  for (int i = 0; i < 7; ++i) arrays[i] = filled(types[i][0], types[i][1], i);
  out.zmb_data_grp_arr = arrays[0];
  out.zmb_sub_data_grp_arr = arrays[1];
  out.zmb_data_grp_key_arr = arrays[2];
  out.zmb_file_rlse_arr = arrays[3];
  out.qtn_ftp_grp_arr = arrays[4];
  out.qtn_ftp_itm_arr = arrays[5];
  out.kevr_itm_info_zmb_itm_xref_arr = arrays[6];
  ASSERT_EQ(kevr_zmb_save_caref(dir.c_str(), &out, 0), 0);
  ASSERT_EQ(kevr_zmb_load_caref(dir.c_str(), &ca), 0);
  EXPECT_EQ(ca.loaded, 1);
  ASSERT_NE(ca.qtn_ftp_itm_arr, nullptr);
  EXPECT_EQ(ca.qtn_ftp_itm_arr->num, 5);
  EXPECT_EQ(ca.qtn_ftp_itm_arr->arrtype, 355);
  // The typed pointer points at the array's own rows and is no second copy, so it is valid only as
  // long as the array.
  EXPECT_EQ(static_cast<void*>(ca.qtn_ftp_itm), ca.qtn_ftp_itm_arr->arr);
  EXPECT_EQ(std::memcmp(ca.kevr_itm_info_zmb_itm_xref_arr->arr, arrays[6]->arr, 6 * 72), 0);
  // An array without rows still comes back as an object with `num` 0, not as a null pointer.
  EXPECT_EQ(ca.zmb_data_grp_arr->num, 0);
}

TEST_F(RefFileTest, CrossReferenceGroupsWithCountZeroKeepNullTables) {
  KEVR_ARRAY* codes[] = {filled(340, 288, 2), filled(340, 288, 1)};
  KEVR_ARRAY* cals[] = {filled(345, 40, 3)};
  KEVR_ZMB_XPF_REF out{};
  out.refcode_arr = codes;
  out.num_refcode = 2;
  out.refcal_arr = cals;
  out.num_refcal = 1;
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, 0), 0);
  ASSERT_EQ(kevr_zmb_load_xpfref(dir.c_str(), &xpf), 0);
  EXPECT_EQ(xpf.num_refcode, 2);
  EXPECT_EQ(xpf.refcode_arr[1]->num, 1);
  // For a counted group the load also builds a table of row pointers, entry i pointing into array
  // i.
  EXPECT_EQ(xpf.refcode[0], xpf.refcode_arr[0]->arr);
  EXPECT_EQ(xpf.num_refstat, 0);
  // With a count of 0 neither table is allocated, so the count has to be checked before either is
  // used.
  EXPECT_EQ(xpf.refstat_arr, nullptr);
  EXPECT_EQ(xpf.refstat, nullptr);
  EXPECT_EQ(xpf.num_refcal, 1);
  EXPECT_EQ(xpf.refcal_arr[0]->num, 3);

  KEVR_ZMB_XPF_REF none{};
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &none, 0), 0);
  // Six groups, each only its 4-byte count of 0: 24 bytes.
  EXPECT_EQ(read_file(xpf_ref_file_name), kevr_testing::Bytes(24, 0));
}

TEST_F(RefFileTest, EmptyShortOrMissingFilesFailAndLeaveThePartEmpty) {
  write_file(xpf_ref_file_name, {});
  EXPECT_EQ(kevr_zmb_load_xpfref(dir.c_str(), &xpf), -1);
  EXPECT_EQ(xpf.loaded, 0);
  EXPECT_TRUE(reported(9999, 50));

  // refcode says two arrays, the file ends inside the second.
  KEVR_ARRAY* codes[] = {filled(340, 288, 2), filled(340, 288, 2)};
  KEVR_ZMB_XPF_REF out{};
  out.refcode_arr = codes;
  out.num_refcode = 2;
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, 0), 0);
  kevr_testing::Bytes b = read_file(xpf_ref_file_name);
  // Count 4, first header 28, its two rows 576, second header 28, then 100 of the second array's
  // 576 bytes: 736 in all.
  b.resize(4 + 28 + 2 * 288 + 28 + 100);
  write_file(xpf_ref_file_name, b);
  EXPECT_EQ(kevr_zmb_load_xpfref(dir.c_str(), &xpf), -1);
  // The first array was complete, but it is dropped as well: a failed load keeps no partial group.
  EXPECT_EQ(xpf.num_refcode, 0);
  EXPECT_EQ(xpf.refcode_arr, nullptr);

  clear_reports();
  EXPECT_EQ(kevr_zmb_load_global(0, (dir + "nowhere/").c_str(), &global), -1);
  // A file that cannot be opened is reported as 410, one that ends too early as 50.
  EXPECT_TRUE(reported(9999, 410));
}

TEST_F(RefFileTest, CountsOutsideWhatTheFileHoldsFailTheLoad) {
  // A count no file of this length can hold fails before anything is
  // allocated for it (3305); one it might hold fails at the short read (50).
  struct Case {
    int64_t count;
    int msg;
  };
  // The file is 4 + 28 + 288 + 5 * 4 = 340 bytes long. A hundred arrays need 2800 bytes for their
  // headers alone, so that count is refused at once; three need 84, which could fit, so that load
  // starts and runs out of data.
  for (const Case c : {Case{-1, 3305}, Case{100, 3305}, Case{0x7fffffff, 3305}, Case{3, 50}}) {
    const int64_t count = c.count;
    kevr_testing::Bytes b = kevr_testing::be32s({count});
    // One array fits after the count, not three.
    KEVR_ARRAY* one = filled(340, 288, 1);
    KEVR_ZMB_XPF_REF out{};
    KEVR_ARRAY* tab[] = {one};
    out.refcode_arr = tab;
    out.num_refcode = 1;
    ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, 0), 0);
    kevr_testing::Bytes file = read_file(xpf_ref_file_name);
    // Overwrites only the first four bytes, the count of the first group; the one array behind it
    // stays intact.
    std::copy(b.begin(), b.end(), file.begin());
    write_file(xpf_ref_file_name, file);
    clear_reports();
    EXPECT_EQ(kevr_zmb_load_xpfref(dir.c_str(), &xpf), -1) << count;
    EXPECT_TRUE(reported(9999, c.msg)) << count;
    EXPECT_EQ(xpf.refcode_arr, nullptr);
  }
}

TEST_F(RefFileTest, FileLargerThanTheWindowLoadsAlike) {
  // 34,560,000 bytes against a window of 33,554,432.
  const int rows = 480000;  // 480000 * 72 bytes: more than 32 MiB
  KEVR_ARRAY* big = filled(356, 72, rows);
  // The last row starts at byte 34,559,928 of the data, past the first window, so this mark
  // survives only if the load moves on correctly.
  static_cast<unsigned char*>(big->arr)[size_t(rows - 1) * 72 + 5] = 'Z';
  KEVR_ZMB_ZMB_CA_REF out{};
  // Gives every array of the structure an empty object, so that none is null in the save. The
  // large one replaces its placeholder afterwards, so the two steps must stay in this order.
  for (const auto& a : kevr_zmb::kCaRefArrays) out.*a.arr = array(350, 1, 282);
  out.kevr_itm_info_zmb_itm_xref_arr = big;
  ASSERT_EQ(kevr_zmb_save_caref(dir.c_str(), &out, 0), 0);
  ASSERT_GT(read_file(ca_ref_file_name).size(), size_t(0x2000000));
  ASSERT_EQ(kevr_zmb_load_caref(dir.c_str(), &ca), 0);
  EXPECT_EQ(ca.kevr_itm_info_zmb_itm_xref_arr->num, rows);
  EXPECT_EQ(std::memcmp(ca.kevr_itm_info_zmb_itm_xref_arr->arr, big->arr, size_t(rows) * 72), 0);
}

TEST_F(RefFileTest, GlobalCurrencyRowsAndASeriesOfNoCalendarOfTheRoot) {
  KEVR_ROW* rows[2] = {};
  for (KEVR_ROW*& r : rows) {
    ASSERT_EQ(kevr_obj_init_row(&r, 333, 0, 128, nullptr), 0);
    std::strcpy(static_cast<char*>(r->arr) + 16, "USD");
  }
  KEVR_ZMB_GLOBAL out{};
  out.currency_row = rows;
  out.num_currency = 2;
  ASSERT_EQ(kevr_zmb_save_global(dir.c_str(), &out, 0), 0);
  // One count of 4, two rows of a 16-byte header and 128 bytes of data, and six more groups with a
  // count of 0: 316 bytes.
  EXPECT_EQ(read_file(global_file_name).size(), size_t(4 + 2 * (16 + 128) + 6 * 4));
  ASSERT_EQ(kevr_zmb_load_global(0, dir.c_str(), &global), 0);
  EXPECT_EQ(global.num_currency, 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(global.currency[1]) + 16, "USD");
  // The test made these rows itself and frees them; the loaded ones are separate and belong to
  // `global`.
  for (KEVR_ROW*& r : rows) kevr_obj_free_row(&r, 0);

  // A series on a calendar no open root holds.
  KEVR_TIMESERIES* t = series(KEVR_ELEM_DOUBLE, 8, 4);
  // A range of one period, so that the series is not empty.
  t->beg = t->end = 2;
  KEVR_TIMESERIES* tab[] = {t};
  KEVR_ZMB_GLOBAL with_series{};
  with_series.exratd_ts = tab;
  with_series.num_exratd = 1;
  ASSERT_EQ(kevr_zmb_save_global(dir.c_str(), &with_series, 0), 0);
  // `global` still holds the two currencies loaded above. The failed load does not bring them
  // back: the structure ends empty, not as it was.
  EXPECT_EQ(kevr_zmb_load_global(0, dir.c_str(), &global), -1);
  EXPECT_EQ(global.loaded, 0);
  EXPECT_EQ(global.num_currency, 0);
  EXPECT_EQ(global.exratd_ts, nullptr);
}

TEST_F(RefFileTest, ModeEightWritesCountsLeastSignificantByteFirst) {
  KEVR_ARRAY* codes[] = {filled(340, 288, 1)};
  KEVR_ZMB_XPF_REF out{};
  out.refcode_arr = codes;
  out.num_refcode = 1;
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, KEVR_ROOT_WX), 0);
  const kevr_testing::Bytes b = read_file(xpf_ref_file_name);
  // Offset 0 is the group's count, offset 4 the first word of the array's header, its object type.
  EXPECT_EQ(kevr_testing::le32_at(b, 0), 1);
  EXPECT_EQ(kevr_testing::le32_at(b, 4), KEVR_OBJ_ARR);
}

TEST_F(RefFileTest, BytesAfterTheLastGroupAreNotRead) {
  KEVR_ZMB_XPF_REF none{};
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &none, 0), 0);
  kevr_testing::Bytes b = read_file(xpf_ref_file_name);
  // Read as a count these bytes would be -1, which fails a load, so success shows that reading
  // stops after the sixth group.
  b.insert(b.end(), 10, 0xff);
  write_file(xpf_ref_file_name, b);
  EXPECT_EQ(kevr_zmb_load_xpfref(dir.c_str(), &xpf), 0);
}

}  // namespace
}  // namespace zmbtest

namespace zmbtest {
namespace {

// Adds nothing to RefFileTest; it only gives the save tests a suite name of their own.
class RefSaveTest : public RefFileTest {};

// Mode 8 writes every number byte-reversed: with rows of zeros, the whole
// file is the default file with each 4-byte word reversed.
TEST_F(RefSaveTest, ModeEightIsTheDefaultFileWordByWordReversed) {
  KEVR_ARRAY* codes[] = {array(340, 4, 288)};
  codes[0]->num = 3;
  KEVR_ZMB_XPF_REF out{};
  out.refcode_arr = codes;
  out.num_refcode = 1;
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, 0), 0);
  const kevr_testing::Bytes big = read_file(xpf_ref_file_name);
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, KEVR_ROOT_WX), 0);
  const kevr_testing::Bytes little = read_file(xpf_ref_file_name);
  ASSERT_EQ(big.size(), size_t(4 + 28 + 3 * 288 + 5 * 4));
  // Has to stop the test on a mismatch, because the loop below indexes both files by the size of
  // the first.
  ASSERT_EQ(little.size(), big.size());
  // The size, 916, is a multiple of 4, so whole words cover the file. Reading one file in each
  // byte order gives equal values only if the four bytes are reversed.
  for (size_t i = 0; i < big.size(); i += 4) EXPECT_EQ(kevr_testing::le32_at(little, i), kevr_testing::be32_at(big, i)) << i;
}

// A save that fails part way leaves the file it was to replace, and no
// temporary file.
TEST_F(RefSaveTest, FailedSaveKeepsTheOldFile) {
  KEVR_ARRAY* codes[] = {filled(340, 288, 2)};
  KEVR_ZMB_XPF_REF out{};
  out.refcode_arr = codes;
  out.num_refcode = 1;
  ASSERT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, 0), 0);
  const kevr_testing::Bytes before = read_file(xpf_ref_file_name);
  // A good array comes first, so the save has already written data when it meets the null one.
  KEVR_ARRAY* broken[] = {codes[0], nullptr};
  out.refcode_arr = broken;
  out.num_refcode = 2;
  EXPECT_EQ(kevr_zmb_save_xpfref(dir.c_str(), &out, 0), -1);
  EXPECT_TRUE(reported(9999, 50)) << err_msg;
  EXPECT_EQ(read_file(xpf_ref_file_name), before);
  // The directory holds just the old file, so the partly written one has been removed.
  EXPECT_EQ(files(), std::set<std::string>{xpf_ref_file_name});

  // Nor does a first save that fails leave a file behind.
  KEVR_ZMB_GLOBAL g{};
  // The only row is null, so this save fails at its first object, with no older global file to
  // fall back on.
  KEVR_ROW* rows[] = {nullptr};
  g.currency_row = rows;
  g.num_currency = 1;
  EXPECT_EQ(kevr_zmb_save_global(dir.c_str(), &g, 0), -1);
  EXPECT_EQ(files(), std::set<std::string>{xpf_ref_file_name});
}

}  // namespace
}  // namespace zmbtest
