// Opening treasury sets and reading issues: by TREASNO, by position and
// through the secondary indexes, as the write side stored them.
#include "trs_fixture.h"

namespace {

using trstest::kSetid;
using trstest::TrsTest;

// Each test builds a fresh database, stores issues through the write side, reopens the set for
// reading and compares what comes back with the values fill() derives from the TREASNO. The
// structure trs carries the data from write to read, and k is the root slot returned by the open,
// which the reads, the close and the set lookup take. The tests rely on the return codes: 0 for a
// hit, -2 for a key not found, -4 for the end of the positions and -1 for a failure.
class TrsReadTest : public TrsTest {
 protected:
  int k = -1;
  void open_with(const std::vector<int>& issues, int wanted = TRS_ALL_MODULES, const char* mode = "R") {
    // An ASSERT inside a helper only returns from that helper, so the calls are wrapped to stop
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(make_database());
    if (!issues.empty()) {
      // The writer opens and closes the same trs, so the open below binds it anew and no written
      // value is left over to pass for a read one.
      ASSERT_NO_FATAL_FAILURE(write_issues(issues));
    }
    k = kevr_trs_open(db.c_str(), kSetid, &trs, wanted, mode, 0);
    ASSERT_GE(k, 0) << err_msg;
    // Emptied so that a test can tell a read that reports nothing from one that does.
    err_msg[0] = '\0';
  }
  // Slot 0 is right because make_database creates set 100 first in a new root.
  KEVR_SET* the_set() { return static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0]; }
};

TEST_F(TrsReadTest, AnIssueReadsBackFieldForField) {
  ASSERT_NO_FATAL_FAILURE(open_with({5001, 5002}));
  // The second issue is read, so returning the first record whatever the key would fail. The
  // expected values follow fill(): for 5002 the issue row holds 5002 + 3 = 5005 and 5002 * 0.5 =
  // 2501.0.
  int key = 5002;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(trs.key, 5002);
  EXPECT_EQ(trs.loaded, TRS_ALL_MODULES);
  EXPECT_EQ(trs.descrip.key, 5002);
  const KEVR_TRS_DESCRIP& d = trs.descrip;
  EXPECT_EQ(d.master_rec->int_0, 5002);
  EXPECT_EQ(d.master_rec->dlyenddt, 20200108);
  EXPECT_STREQ(d.master_rec->text_24, "T5002");
  EXPECT_EQ(d.issue_rec->int_0[3], 5005);
  EXPECT_EQ(d.issue_rec->dbl_56, 2501.0);
  EXPECT_STREQ(d.index_rec->text_352, "index of 5002");
  // The array has room for 20 payments; num tells how many of them are filled.
  ASSERT_EQ(d.payment->num, 2);
  EXPECT_EQ(d.payment_rec[0].paydt, 20200115);
  EXPECT_EQ(d.payment_rec[1].value, 1.5);
  const KEVR_TRS_ITEM_MOD& y = trs.yield_dly;
  EXPECT_EQ(y.key, 5002);
  EXPECT_EQ(y.double_ts[0]->beg, 3);
  EXPECT_EQ(y.double_ts[0]->end, 5);
  // Period 4 of the first series is 5002 + 4 / 10.0 = 5002.4, and the integer series holds 5002 *
  // 10 + 3 = 50023 in period 3.
  EXPECT_EQ(y.doubleitem[0][4], 5002.4);
  EXPECT_EQ(y.doubleitem[1][5], -5.0);
  EXPECT_EQ(y.intitem[0][3], 50023);
  EXPECT_EQ(y.dc[0][5], 'F');
  EXPECT_STREQ(y.textitem[0][4].text, "note 4");
  // The monthly series is filled as TREASNO + period, here 5002 + 3.
  EXPECT_EQ(trs.yield_mth.doubleitem[0][3], 5005.0);
  // A module written empty reads empty.
  EXPECT_EQ(trs.quote_dly.double_ts[0]->beg, 0);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsReadTest, PositionsWalkTheSetAndWriteTheKeyFound) {
  ASSERT_NO_FATAL_FAILURE(open_with({5003, 5001, 5002}, TRS_DESCRIP));
  std::vector<int> seen;
  int key = 0;
  // The loop has no other end than -4, so any other non-zero code must stop the test through the
  // ASSERT.
  for (int flag = KEVR_KEY_FIRST;; flag = KEVR_KEY_NEXT) {
    const int rc = kevr_trs_read(k, kSetid, &key, flag, &trs, TRS_DESCRIP);
    if (rc == -4) break;
    ASSERT_EQ(rc, 0) << err_msg;
    EXPECT_EQ(trs.descrip.master_rec->int_0, key);
    seen.push_back(key);
  }
  // The issues were inserted as 5003, 5001, 5002; positions follow key order, not insertion order.
  EXPECT_EQ(seen, (std::vector<int>{5001, 5002, 5003}));
  // Running off the end does not spoil later positioning: the last issue is still found.
  EXPECT_EQ(kevr_trs_read(k, kSetid, &key, KEVR_KEY_LAST, &trs, TRS_DESCRIP), 0);
  EXPECT_EQ(key, 5003);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsReadTest, AbsentKeysAndEmptySets) {
  // An empty list skips the writer, so the set holds no issue and neither secondary index is
  // stored.
  ASSERT_NO_FATAL_FAILURE(open_with({}));
  int key = 0;
  EXPECT_EQ(kevr_trs_read(k, kSetid, &key, KEVR_KEY_FIRST, &trs, TRS_DESCRIP), -4);
  // Reaching the end is a normal outcome and leaves no message, unlike the absent key below, which
  // is reported.
  EXPECT_STREQ(err_msg, "");
  key = 4242;
  EXPECT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_DESCRIP), -2);
  EXPECT_TRUE(reported(1557, 620)) << err_msg;
  // Index id 0 gives the same -2 for this key as the direct read, while id 1, which is not one of
  // the two secondary indexes, is refused with -1.
  EXPECT_EQ(kevr_trs_read_key(k, kSetid, &key, 0, 0, &trs, TRS_DESCRIP), -2);
  EXPECT_EQ(kevr_trs_read_key(k, kSetid, &key, 1, 0, &trs, TRS_DESCRIP), -1);
  EXPECT_TRUE(reported(4864, 2061)) << err_msg;
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsReadTest, OnlyAnotherKeyEmptiesTheStructureFirst) {
  ASSERT_NO_FATAL_FAILURE(open_with({5001, 5002}));
  int key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_ALL_MODULES), 0) << err_msg;
  // Reads of the descriptor alone leave the series as the last read left them
  // while the key stays, and empty them when it changes.
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_DESCRIP), 0) << err_msg;
  EXPECT_EQ(trs.yield_dly.double_ts[0]->end, 5);
  // The mask covers the latest read only: the yield series still hold data here although their bit
  // is no longer set.
  EXPECT_EQ(trs.loaded, TRS_DESCRIP);
  key = 5002;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_DESCRIP), 0) << err_msg;
  // Ranges left over from 5001 would otherwise pass for data of 5002.
  EXPECT_EQ(trs.yield_dly.double_ts[0]->end, 0);
  EXPECT_EQ(trs.descrip.master_rec->int_0, 5002);
  // Nothing wanted: the key is looked up and kept, no module is read.
  key = 5001;
  ASSERT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, 0), 0) << err_msg;
  EXPECT_EQ(trs.key, 5001);
  EXPECT_EQ(trs.loaded, 0);
  EXPECT_EQ(trs.descrip.master_rec->int_0, 0);  // emptied for the new key, not read
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsReadTest, SecondaryIndexesLeadToTheirIssue) {
  ASSERT_NO_FATAL_FAILURE(open_with({5001, 5002}, TRS_DESCRIP));
  KEVR_SCD_KEY_CUS rec{};
  // Must match the text write_issues stored, "CUS%05d", which pads 5002 to five digits.
  std::snprintf(rec.key, sizeof rec.key, "CUS05002");
  rec.primary = 77;  // ignored by the search
  ASSERT_EQ(kevr_trs_read_key(k, kSetid, &rec, KEVR_TRS_SCD_FIRST, 0, &trs, TRS_DESCRIP), 0) << err_msg;
  EXPECT_EQ(trs.key, 5002);
  EXPECT_EQ(rec.primary, 5002);  // the record found is written back
  std::snprintf(rec.key, sizeof rec.key, "TK5001");
  // The record still carries primary 5002 from the search before; only its text decides, and
  // TK5001 leads to 5001.
  ASSERT_EQ(kevr_trs_read_key(k, kSetid, &rec, KEVR_TRS_SCD_SECOND, 0, &trs, TRS_DESCRIP), 0) << err_msg;
  EXPECT_EQ(trs.descrip.master_rec->int_0, 5001);
  std::snprintf(rec.key, sizeof rec.key, "NOSUCH");
  EXPECT_EQ(kevr_trs_read_key(k, kSetid, &rec, KEVR_TRS_SCD_FIRST, 0, &trs, TRS_DESCRIP), -2);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsReadTest, AnIndexEntryWhoseIssueIsNotInTheSetFails) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  ASSERT_NO_FATAL_FAILURE(write_issues({5001}));
  // Index 20 again, with an entry for an issue the set never had.
  k = kevr_openroot(db.c_str(), "RW");
  ASSERT_GE(k, 0) << err_msg;
  std::vector<KEVR_SCD_KEY_CUS> rows(2);
  std::snprintf(rows[0].key, sizeof rows[0].key, "CUS05001");
  rows[0].primary = 5001;
  std::snprintf(rows[1].key, sizeof rows[1].key, "CUS09999");
  rows[1].primary = 9999;
  ASSERT_NO_FATAL_FAILURE(add_index(k, KEVR_TRS_SCD_FIRST, rows));
  // Closed before the reading open, so that the set is opened afresh with mode R.
  ASSERT_EQ(kevr_closeroot(k), 0) << err_msg;

  k = kevr_trs_open(db.c_str(), kSetid, &trs, TRS_DESCRIP, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  KEVR_SCD_KEY_CUS rec{};
  std::snprintf(rec.key, sizeof rec.key, "CUS09999");
  // The entry is found but its issue is not, which counts as a failure (-1) and not as a key not
  // found (-2).
  EXPECT_EQ(kevr_trs_read_key(k, kSetid, &rec, KEVR_TRS_SCD_FIRST, 0, &trs, TRS_DESCRIP), -1);
  EXPECT_TRUE(reported(4203, 1230)) << err_msg;
  EXPECT_EQ(rec.primary, 0);  // nothing written back
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsReadTest, ASecondOpenKeepsTheModeOfTheFirst) {
  ASSERT_NO_FATAL_FAILURE(open_with({5001}, TRS_DESCRIP, "R"));
  EXPECT_EQ(the_set()->status, KEVR_SET_R);
  // The second open returns the same slot. Its RW request succeeds but does not raise the set from
  // R, so a caller cannot take the mode it asked for as granted.
  ASSERT_EQ(kevr_trs_open(db.c_str(), kSetid, &other, TRS_DESCRIP, "RW", 0), k) << err_msg;
  EXPECT_EQ(the_set()->status, KEVR_SET_R);
  EXPECT_EQ(other.allocated, TRS_DESCRIP);
  // A module another structure opened has no objects in this one.
  ASSERT_EQ(kevr_trs_open_noinit(db.c_str(), kSetid, &other, TRS_YIELD_DLY, "R", 0), k) << err_msg;
  int key = 5001;
  // The set has yield_dly open through the other structure, yet the read fails because trs itself
  // has nowhere to put it.
  EXPECT_EQ(kevr_trs_read(k, kSetid, &key, 0, &trs, TRS_DESCRIP | TRS_YIELD_DLY), -1);
  EXPECT_TRUE(reported(1555, 3401)) << err_msg;
  EXPECT_EQ(kevr_trs_read(k, kSetid, &key, 0, &other, TRS_DESCRIP | TRS_YIELD_DLY), 0) << err_msg;
  // Only the other structure is closed here; trs is released by TearDown.
  ASSERT_EQ(kevr_trs_close(k, kSetid, &other), 0) << err_msg;
}

}  // namespace
