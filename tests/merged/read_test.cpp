// Reading ZMB records: by GVKEY and by position, the nulling between keys,
// absent keys and empty sets, companies only and indexes only, the secondary
// indexes and the key-type dispatch, and the read's refusals.
#include <cstring>
#include <string>

#include "zmb_records.h"

namespace zmbtest {
namespace {

// Each test writes a small set with build(), which leaves the root number in `k` and the open
// structure in `zmb`, and then reads into that same structure. The records have the keys 1000 to
// 1004: 1001 and 1003 are companies, the even ones indexes. Readers by another key look it up in a
// secondary index and go on with the GVKEY found there. A read returns 0 when it delivers, -2 for
// an absent key, -4 past either end and -1 on failure. Position and structure carry over between
// calls, so the order of reads within a test matters.
class ReadTest : public ZmbRecordsTest {};

TEST_F(ReadTest, RecordReadsBackWhatWasWrittenWithItsMappedSeries) {
  // An ASSERT inside build() only leaves build(); this wrapper ends the test too, so no read runs
  // on a half-built set.
  ASSERT_NO_FATAL_FAILURE(build());
  int key = 1003;
  ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, kModules), 0) << err_msg;
  EXPECT_EQ(zmb.zmbid, 1003);
  EXPECT_EQ(zmb.wanted, kModules);
  EXPECT_EQ(zmb.des_ann.zmbid, 1003);
  EXPECT_EQ(zmb.descrip.master->gvkey, 1003);
  EXPECT_STREQ(zmb.descrip.company->text_2444, "COMPANY");
  EXPECT_EQ(stored_read(), stored_value(1003));
  KEVR_TIMESERIES* m = zmb.des_ann.item_ts[2];
  EXPECT_EQ(m->beg, 3);
  EXPECT_EQ(m->end, 7);
  EXPECT_EQ(mapped_read(3), mapped_value(1003, 3));
  EXPECT_EQ(mapped_read(7), mapped_value(1003, 7));
  // Between the two stored periods every element equals element 0, the missing value. Comparing
  // bytes holds for any bit pattern, even one that is not equal to itself as a number.
  for (int p = 4; p < 7; ++p) EXPECT_EQ(std::memcmp(&static_cast<double*>(m->arr)[p], m->arr, 8), 0) << p;
  EXPECT_EQ(static_cast<int32_t*>(zmb.des_ann.intitem_ts[0]->arr)[4], 1003);
  // 1003 has no segments: its module holds no record and reads as empty.
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 0);
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

TEST_F(ReadTest, PositionsWriteTheKeyFound) {
  ASSERT_NO_FATAL_FAILURE(build());
  struct Step {
    int flag, key;
  };
  // The steps form one walk: next, previous and same start from the record the step before left,
  // so they cannot be reordered. From 1004, two steps back give 1003 and then 1002.
  const Step steps[] = {{KEVR_KEY_FIRST, 1000}, {KEVR_KEY_NEXT, 1001}, {KEVR_KEY_SAME, 1001},
                        {KEVR_KEY_LAST, 1004},  {KEVR_KEY_PREV, 1003}, {KEVR_KEY_PREV, 1002}};
  for (const Step& s : steps) {
    // Reset for each step, so the value checked was written by the read; the position is kept by
    // the set and not taken from `key`.
    int key = 0;
    ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, s.flag, &zmb, ZMB_DESCRIP), 0) << s.flag << err_msg;
    EXPECT_EQ(key, s.key) << s.flag;
    EXPECT_EQ(zmb.descrip.master->gvkey, s.key) << s.flag;
  }
  int key = 0;
  ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, KEVR_KEY_FIRST, &zmb, ZMB_DESCRIP), 0);
  // Stepping back from the first record is an end like any other: -4, and no report.
  EXPECT_EQ(kevr_zmb_read(k, kSetid, &key, KEVR_KEY_PREV, &zmb, ZMB_DESCRIP), -4);
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

TEST_F(ReadTest, SameKeyKeepsTheStructureAnotherKeyNullsItFirst) {
  ASSERT_NO_FATAL_FAILURE(build());
  int key = 1001;
  // 1001 has one segment row, which serves as the mark that tells kept data from nulled data.
  ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, ZMB_DESCRIP | ZMB_DES_ANN | ZMB_OPSEG), 0) << err_msg;
  ASSERT_EQ(zmb.opseg.segcur_arr->num, 1);
  // The same key for the descriptor alone: the other parts keep their data.
  ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, ZMB_DESCRIP), 0);
  EXPECT_EQ(zmb.wanted, ZMB_DESCRIP);
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 1);
  EXPECT_EQ(stored_read(), stored_value(1001));
  // Another key: the parts not read are empty.
  key = 1003;
  // Only the descriptor is read here, so the segments and series can be empty only because the
  // change of key nulled them first.
  ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, ZMB_DESCRIP), 0);
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 0);
  EXPECT_EQ(zmb.des_ann.item_ts[0]->beg, 0);
  EXPECT_EQ(zmb.des_ann.item_ts[2]->end, 0);
  EXPECT_EQ(zmb.descrip.master->gvkey, 1003);
}

TEST_F(ReadTest, AbsentKeyEmptySetAndNoWantedModule) {
  ASSERT_NO_FATAL_FAILURE(build());
  // One past the last key, 1004.
  int key = 1005;
  EXPECT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, kModules), -2);
  EXPECT_TRUE(reported(1557, 620)) << err_msg;

  // Wanted 0 finds and keeps the key and reads nothing.
  clear_reports();
  key = 1001;
  ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, 0), 0);
  EXPECT_EQ(zmb.zmbid, 1001);
  EXPECT_EQ(zmb.wanted, 0);
  // The key was found and put into `zmbid`, but the descriptor was not read, so its master row is
  // still null.
  EXPECT_EQ(zmb.descrip.master->gvkey, 0);
  EXPECT_TRUE(nothing_reported());
}

TEST_F(ReadTest, FirstOfAnEmptySetIsNoMoreWithoutAReport) {
  // make_set() alone leaves the set without records, unlike build().
  k = make_set();
  ASSERT_EQ(kevr_zmb_open_noinit(root.c_str(), kSetid, &zmb, ZMB_DESCRIP, "rw", 1), k) << err_msg;
  clear_reports();
  int key = 0;
  EXPECT_EQ(kevr_zmb_read(k, kSetid, &key, KEVR_KEY_FIRST, &zmb, ZMB_DESCRIP), -4);
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

// Companies only and indexes only, by position in both directions and by key.
TEST_F(ReadTest, KindReadersPassOverTheOtherKind) {
  ASSERT_NO_FATAL_FAILURE(build());
  using Reader = int (*)(int, int, int*, int, KEVR_ZMB*, int);
  struct Case {
    const char* name;
    Reader read;
    int start, flag;  // start: the key read before, 0 none
    // For flag 0 `key` is also the key asked for; otherwise it is only the one expected back.
    int rc, key;
  };
  // The walks skip records of the other kind: after 1001 the company reader passes 1002 and
  // delivers 1003. After 1003 it steps onto index 1004, runs out and returns -4, with `key` left
  // at 1004, the last record it looked at. By key, or by the same position, nothing is skipped: a
  // record of the other kind counts as absent, -2.
  const Case cases[] = {
      {"first company", kevr_zmb_read_gvkey, 0, KEVR_KEY_FIRST, 0, 1001},
      {"last company", kevr_zmb_read_gvkey, 0, KEVR_KEY_LAST, 0, 1003},
      {"next company", kevr_zmb_read_gvkey, 1001, KEVR_KEY_NEXT, 0, 1003},
      {"no company after the last", kevr_zmb_read_gvkey, 1003, KEVR_KEY_NEXT, -4, 1004},
      {"previous company", kevr_zmb_read_gvkey, 1003, KEVR_KEY_PREV, 0, 1001},
      {"index by key", kevr_zmb_read_gvkey, 0, 0, -2, 1002},
      {"company by key", kevr_zmb_read_gvkey, 0, 0, 0, 1001},
      {"first index", kevr_zmb_read_gvkeyx, 0, KEVR_KEY_FIRST, 0, 1000},
      {"next index, of the second kind", kevr_zmb_read_gvkeyx, 1000, KEVR_KEY_NEXT, 0, 1002},
      {"previous index", kevr_zmb_read_gvkeyx, 1004, KEVR_KEY_PREV, 0, 1002},
      {"company for the index reader", kevr_zmb_read_gvkeyx, 0, 0, -2, 1003},
      {"same record of the other kind", kevr_zmb_read_gvkeyx, 1001, KEVR_KEY_SAME, -2, 1001},
  };
  for (const Case& c : cases) {
    int key = c.start;
    if (c.start != 0) {
      // Sets the position that next, previous and same start from.
      ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, ZMB_DESCRIP), 0) << c.name;
    }
    if (c.flag == 0) key = c.key;
    EXPECT_EQ(c.read(k, kSetid, &key, c.flag, &zmb, ZMB_DESCRIP), c.rc) << c.name << err_msg;
    EXPECT_EQ(key, c.key) << c.name;
    // On -2 and -4 only the return code and the key are checked, not what the structure holds.
    if (c.rc == 0) {
      EXPECT_EQ(zmb.descrip.master->gvkey, c.key) << c.name;
    }
  }
  int key = 1001;
  // The descriptor is not among the wanted modules here, and the kind reader refuses the call
  // instead of reading without it.
  EXPECT_EQ(kevr_zmb_read_gvkey(k, kSetid, &key, 0, &zmb, ZMB_DES_ANN), -1);
  EXPECT_TRUE(reported(9999, 3307));
}

TEST_F(ReadTest, SecondaryReadersFindTheRecordAndGiveTheKeyBack) {
  ASSERT_NO_FATAL_FAILURE(build());
  using IntReader = int (*)(int, int, int*, int, KEVR_ZMB*, int);
  using TextReader = int (*)(int, int, char*, int, KEVR_ZMB*, int);
  struct IntCase {
    const char* name;
    IntReader read;
    // `gvkey` is the record delivered, `found` the index key written back. They differ from `key`
    // when the search is not exact: SIC 2500 at or after finds 3000, which belongs to 1003.
    int key, flag, gvkey, found;
  };
  const IntCase ints[] = {
      {"permno", kevr_zmb_read_permno, 10003, 0, 1003, 10003},
      {"first permno", kevr_zmb_read_permno, 0, KEVR_KEY_FIRST, 1001, 10001},
      {"permco", kevr_zmb_read_permco, 501, 0, 1001, 501},
      {"sic", kevr_zmb_read_sic, 3000, 0, 1003, 3000},
      {"sic at or after", kevr_zmb_read_sic, 2500, KEVR_SEARCH_NEXT, 1003, 3000},
  };
  for (const IntCase& c : ints) {
    int key = c.key;
    ASSERT_EQ(c.read(k, kSetid, &key, c.flag, &zmb, ZMB_DESCRIP), 0) << c.name << err_msg;
    // The caller gets the index's own key back, not the GVKEY, so a walk over the index can go on
    // from it.
    EXPECT_EQ(key, c.found) << c.name;
    EXPECT_EQ(zmb.zmbid, c.gvkey) << c.name;
    EXPECT_EQ(zmb.descrip.master->gvkey, c.gvkey) << c.name;
  }
  struct TextCase {
    const char* name;
    TextReader read;
    const char* key;
    int gvkey;
  };
  for (const TextCase& c : {TextCase{"cusip", kevr_zmb_read_cus, "12345610", 1001},
                            TextCase{"ticker", kevr_zmb_read_tic, "CCC", 1003}}) {
    // A writable copy, since the reader writes the key it found into the caller's buffer.
    char key[16];
    std::strcpy(key, c.key);
    ASSERT_EQ(c.read(k, kSetid, key, 0, &zmb, ZMB_DESCRIP), 0) << c.name << err_msg;
    EXPECT_STREQ(key, c.key) << c.name;
    EXPECT_EQ(zmb.descrip.master->gvkey, c.gvkey) << c.name;
  }
  // An absent key and the end of an index are passed back without a report.
  clear_reports();
  int key = 424242;
  // Unlike an absent GVKEY in kevr_zmb_read, which is reported as 1557/620, an absent index key
  // gives only the -2.
  EXPECT_EQ(kevr_zmb_read_permco(k, kSetid, &key, 0, &zmb, ZMB_DESCRIP), -2);
  char none[] = "ZZZ";
  EXPECT_EQ(kevr_zmb_read_tic(k, kSetid, none, 0, &zmb, ZMB_DESCRIP), -2);
  key = 0;
  ASSERT_EQ(kevr_zmb_read_sic(k, kSetid, &key, KEVR_KEY_LAST, &zmb, ZMB_DESCRIP), 0);
  // The read before stands on the last SIC entry, so the next one lies past the end.
  EXPECT_EQ(kevr_zmb_read_sic(k, kSetid, &key, KEVR_KEY_NEXT, &zmb, ZMB_DESCRIP), -4);
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

TEST_F(ReadTest, IndexEntryNamingAMissingGvkeyIsAFailure) {
  ASSERT_NO_FATAL_FAILURE(build());
  int key = kPermnoOfMissing;
  // The index does hold this PERMNO; the GVKEY it names is what is absent. The primary read
  // reports that, the secondary reader adds its own report, and the result is -1, so a broken
  // index is not taken for an absent key, -2.
  EXPECT_EQ(kevr_zmb_read_permno(k, kSetid, &key, 0, &zmb, ZMB_DESCRIP), -1);
  EXPECT_TRUE(reported(1557, 620)) << err_msg;
  EXPECT_TRUE(reported(4203, 1230));
  EXPECT_EQ(key, kPermnoOfMissing);
}

TEST_F(ReadTest, TextKeyLongerThanItsFieldIsRefused) {
  ASSERT_NO_FATAL_FAILURE(build());
  char longkey[] = "1234561012345678";  // 16 characters
  EXPECT_EQ(kevr_zmb_read_cus(k, kSetid, longkey, 0, &zmb, ZMB_DESCRIP), -1);
  EXPECT_TRUE(reported(4210, 2055)) << err_msg;
  EXPECT_EQ(zmb.zmbid, -2);
  KEVR_SCD_KEY_CUS rec{};
  // Fills the field to its last byte with no terminator, so the length check has to stop at the
  // field's size.
  std::memset(rec.key, 'A', sizeof rec.key);
  EXPECT_EQ(kevr_zmb_read_key(k, kSetid, &rec, KEVR_ZMB_SCD_TICKER, 0, &zmb, ZMB_DESCRIP), -1);
  EXPECT_TRUE(reported(4201, 2055));
}

TEST_F(ReadTest, KeyTypeDispatch) {
  ASSERT_NO_FATAL_FAILURE(build());
  int gvkey = 1001;
  // Key type 0 is the GVKEY itself, passed as a plain int; the secondary types take a whole index
  // record.
  ASSERT_EQ(kevr_zmb_read_key(k, kSetid, &gvkey, 0, 0, &zmb, ZMB_DESCRIP), 0);
  EXPECT_EQ(zmb.descrip.master->gvkey, 1001);
  gvkey = 0;
  ASSERT_EQ(kevr_zmb_read_key(k, kSetid, &gvkey, 0, KEVR_KEY_LAST, &zmb, ZMB_DESCRIP), 0);
  EXPECT_EQ(gvkey, 1004);
  gvkey = 1005;
  EXPECT_EQ(kevr_zmb_read_key(k, kSetid, &gvkey, 0, 0, &zmb, ZMB_DESCRIP), -2);

  // The whole record found comes back, its primary-key field the GVKEY.
  KEVR_SCD_KEY_INT permno{10001, 12345};
  ASSERT_EQ(kevr_zmb_read_key(k, kSetid, &permno, KEVR_ZMB_SCD_PERMNO, 0, &zmb, ZMB_DESCRIP), 0) << err_msg;
  EXPECT_EQ(permno.key, 10001);
  EXPECT_EQ(permno.primary, 1001);
  KEVR_SCD_KEY_CUS ticker{};
  std::strcpy(ticker.key, "CCC");
  ASSERT_EQ(kevr_zmb_read_key(k, kSetid, &ticker, KEVR_ZMB_SCD_TICKER, 0, &zmb, ZMB_DESCRIP), 0) << err_msg;
  EXPECT_EQ(ticker.primary, 1003);
  EXPECT_EQ(zmb.descrip.master->gvkey, 1003);
  KEVR_SCD_KEY_INT missing{kPermnoOfMissing, 0};
  EXPECT_EQ(kevr_zmb_read_key(k, kSetid, &missing, KEVR_ZMB_SCD_PERMNO, 0, &zmb, ZMB_DESCRIP), -1);
  EXPECT_TRUE(reported(4203, 1230));

  // Numbers that name no key type the dispatch serves, -1 among them.
  for (int keytype : {3, 5, 7, 9, -1}) {
    // Cleared for each type, so that a report left by the one before cannot satisfy the check.
    clear_reports();
    EXPECT_EQ(kevr_zmb_read_key(k, kSetid, &permno, keytype, 0, &zmb, ZMB_DESCRIP), -1) << keytype;
    EXPECT_TRUE(reported(4864, 2061)) << keytype;
  }
}

TEST_F(ReadTest, ReadRefusesWhatItCannotServe) {
  // Only the descriptor is opened, which leaves ZMB_INFO closed for the last case.
  ASSERT_NO_FATAL_FAILURE(build(ZMB_DESCRIP));
  struct Case {
    const char* name;
    int kevrnum;
    KEVR_ZMB* zmb;
    int wanted;
    int loc, msg;
  };
  const Case cases[] = {
      {"root not open", k + 1, &zmb, ZMB_DESCRIP, 1549, 95},
      {"root number outside the table", 60, &zmb, ZMB_DESCRIP, 1549, 95},
      {"no structure", k, nullptr, ZMB_DESCRIP, 1550, 1110},
      {"module not opened", k, &zmb, ZMB_DESCRIP | ZMB_INFO, 1555, 600},
  };
  for (const Case& c : cases) {
    clear_reports();
    int key = 1001;
    EXPECT_EQ(kevr_zmb_read(c.kevrnum, kSetid, &key, 0, c.zmb, c.wanted), -1) << c.name;
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.name << ": " << err_msg;
  }
  // A structure opened for fewer modules than another one opened.
  KEVR_ZMB other{};
  // Opens the segment module in the same set, but for `other` alone.
  ASSERT_EQ(kevr_zmb_open(root.c_str(), kSetid, &other, ZMB_DESCRIP | ZMB_OPSEG, "R", 1), k) << err_msg;
  int key = 1001;
  // The module is now open, so this is not the 1555 refusal: `zmb` itself was not opened for
  // segments and has no part to read them into.
  EXPECT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, ZMB_OPSEG), -1);
  EXPECT_TRUE(reported(1559, 2064)) << err_msg;
  // `other` is local to this test and has to be given back before it goes out of scope.
  EXPECT_EQ(kevr_zmb_free(k, kSetid, &other), 0);
}

}  // namespace
}  // namespace zmbtest
