// Opening a QTN set, reading companies by GVKEY, by position and through the
// secondary indexes, and closing the set.
#include <cstring>

#include "items/kevr_itm.h"
#include "qtn_db_fixture.h"
#include "roots/kevr_scd.h"

namespace {

using namespace qtn_testing;

// Every test builds the three companies in a fresh root and opens the set into q, which the base
// fixture closes and frees. Tests that need another set or another open mode do these steps
// themselves.
class QtnRead : public QtnDbSet {
 protected:
  void open_all(int wanted = QTN_ALL_MODULES) {
    // A fatal failure leaves only the function it occurs in, so each helper call is checked here,
    // and open_all is checked again by its callers.
    ASSERT_NO_FATAL_FAILURE(init_and_build());
    ASSERT_NO_FATAL_FAILURE(open(wanted, "r"));
  }
  float annual_item(int series, int year) const {
    // Period 1 of the annual calendar is 1994, so 1995 is found at index 2.
    return static_cast<const float*>(q.iaitems_ts[series]->arr)[year - 1994 + 1];
  }
};

TEST_F(QtnRead, ACompanyReadsBackAsBuilt) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  EXPECT_EQ(q.loaded, QTN_ALL_MODULES);
  int key = 1004;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(q.gvkey, 1004);
  EXPECT_EQ(q.head_key, 1004);
  EXPECT_EQ(q.pdes_key, 1004);
  EXPECT_EQ(q.header->permno, 10001);
  EXPECT_STREQ(q.header->text_160, "ORCHARD TOOLS");
  EXPECT_EQ(q.header->annbegyr, 1995);
  EXPECT_EQ(q.header->annendyr, 1996);
  // The mask requires these bits and allows others to be set as well.
  EXPECT_EQ(q.header->hdrflags & 0x4067, 0x4067);  // header, annual, quarterly, links, names, products
  ASSERT_EQ(q.link_arr->num, 1);
  EXPECT_STREQ(q.link[0].linktype, "LC");
  ASSERT_EQ(q.aperdes_ts->beg, 2);
  ASSERT_EQ(q.aperdes_ts->end, 3);
  EXPECT_EQ(q.aperdes[2].year, 1995);
  EXPECT_EQ(q.aperdes[2].fyemonth, 6);
  EXPECT_EQ(annual_item(0, 1995), 120.5f);
  EXPECT_EQ(annual_item(1, 1996), 15.5f);
  // Fiscal 1995 was built with the footnote AB. Fiscal 1996 has none, so its code reads as two
  // blanks rather than as null bytes.
  EXPECT_EQ(std::memcmp(q.iaftnts[0][2].code, "AB\0", 3), 0);
  EXPECT_EQ(std::memcmp(q.iaftnts[0][3].code, "  ", 2), 0);
  // The calendar starts with the first quarter of 1994, so the first quarter of 1996 is period 2 *
  // 4 + 1 = 9.
  ASSERT_EQ(q.qperdes_ts->beg, 9);
  EXPECT_EQ(q.qperdes[9].qtr, 1);
  ASSERT_EQ(q.segprod_arr->num, 2);
  EXPECT_STREQ(q.segprod[0].text_32, "HAND");
  EXPECT_EQ(q.segprod[1].flt_16, 51.0f);
}

TEST_F(QtnRead, TheSameCompanyIsNotEmptiedAnotherIs) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  int key = 1004;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0);
  // Reading only the header of the same company leaves the items held.
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_HEAD), 0);
  EXPECT_EQ(q.iaitems_ts[0]->end, 3);
  // Company 1013 has annual data of its own, but only its header is asked for. The items and
  // segments of 1004 must be emptied all the same, or the structure would mix two companies.
  key = 1013;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_HEAD), 0);
  EXPECT_EQ(q.iaitems_ts[0]->end, 0);
  EXPECT_EQ(q.segprod_arr->num, 0);
  EXPECT_EQ(q.header->gvkey, 1013);
}

TEST_F(QtnRead, APositionalWalkEndsQuietly) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  std::vector<int> seen;
  int key = 0;
  // The first read positions at the lowest GVKEY and the later ones step on from there, each
  // storing the company found in key. The walk stops at -4; any other nonzero code fails the
  // assertion, so an error cannot loop forever.
  for (int flag = KEVR_KEY_FIRST;; flag = KEVR_KEY_NEXT) {
    const int rc = kevr_qtn_read(k, KEVR_QTN_SETID, &key, flag, &q, QTN_HEAD);
    if (rc == -4) break;
    ASSERT_EQ(rc, 0) << err_msg;
    ASSERT_EQ(q.header->gvkey, key);
    seen.push_back(key);
  }
  EXPECT_EQ(seen, (std::vector<int>{1004, 1013, 1020}));
  EXPECT_TRUE(nothing_reported()) << err_msg;
  // Asking for the next company again after the end still gives -4, here through the key-type
  // call, where type 0 is the GVKEY.
  EXPECT_EQ(kevr_qtn_read_key(k, KEVR_QTN_SETID, &key, 0, KEVR_KEY_NEXT, &q, QTN_HEAD), -4);
}

TEST_F(QtnRead, MissingKeysByEveryRoad) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  int key = 9999;
  EXPECT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_HEAD), -2);
  EXPECT_TRUE(reported(1557, 620)) << err_msg;
  // The GVKEY miss above was reported. Without clearing it, the check that a PERMNO miss reports
  // nothing would fail.
  clear_reports();
  // A PERMNO the index lacks: -2 and no report.
  int permno = 55555;
  EXPECT_EQ(kevr_qtn_read_permno(k, KEVR_QTN_SETID, &permno, 0, &q, QTN_HEAD), -2);
  EXPECT_TRUE(nothing_reported()) << err_msg;
  for (int keytype : {2, 3, 11, -1}) {
    EXPECT_EQ(kevr_qtn_read_key(k, KEVR_QTN_SETID, &key, keytype, 0, &q, QTN_HEAD), -1);
    EXPECT_TRUE(reported(4864, 2061));
  }
}

TEST_F(QtnRead, SecondaryIndexesFindTheirCompanies) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  int permno = 10002;
  ASSERT_EQ(kevr_qtn_read_permno(k, KEVR_QTN_SETID, &permno, 0, &q, QTN_HEAD), 0) << err_msg;
  EXPECT_EQ(q.gvkey, 1020);
  EXPECT_EQ(permno, 10002);
  // PERMNO 10001 links to two companies; the next entry is the second.
  permno = 10001;
  ASSERT_EQ(kevr_qtn_read_permno(k, KEVR_QTN_SETID, &permno, 0, &q, QTN_HEAD), 0);
  // The test does not fix which of the two companies comes first; it requires that the next entry
  // is the other one and that the PERMNO handed back is still 10001.
  const int first = q.gvkey;
  ASSERT_EQ(kevr_qtn_read_permno(k, KEVR_QTN_SETID, &permno, KEVR_KEY_NEXT, &q, QTN_HEAD), 0);
  EXPECT_NE(q.gvkey, first);
  EXPECT_EQ(permno, 10001);
  // Through the key type: the whole record found comes back.
  KEVR_SCD_KEY_INT rec{20002, 12345};
  ASSERT_EQ(kevr_qtn_read_key(k, KEVR_QTN_SETID, &rec, KEVR_QTN_SCD_PERMCO, 0, &q, QTN_HEAD), 0) << err_msg;
  EXPECT_EQ(q.gvkey, 1020);
  EXPECT_EQ(rec.key, 20002);
  EXPECT_EQ(rec.primary, 1020);
  int permco = 20001;
  ASSERT_EQ(kevr_qtn_read_permco(k, KEVR_QTN_SETID, &permco, 0, &q, QTN_HEAD), 0);
  EXPECT_TRUE(q.gvkey == 1004 || q.gvkey == 1013);
}

TEST_F(QtnRead, AnIndexEntryOfACompanyWithoutDataFails) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  // Rebuild the PERMNO index with an entry naming a company the set lacks.
  {
    // The writing open uses a structure of its own and is closed again before the set is opened
    // for reading, so the read below works with the new index.
    KEVR_QTN w{};
    const int kw = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &w, QTN_HEAD, "RW", 0);
    ASSERT_GE(kw, 0) << err_msg;
    KEVR_SCD_KEY_INT rows[] = {{10001, 1004}, {10002, 1020}, {10009, 4444}};
    // The array header is laid over the local rows: records of 8 bytes, two ints each, with three
    // slots and three rows in use.
    KEVR_ARRAY a{KEVR_OBJ_ARR, KEVR_SCDKEY_INT, 0, 8, 3, 3, 0, rows};
    ASSERT_EQ(kevr_second_add(kw, KEVR_QTN_SCD_PERMNO, &a), 0) << err_msg;
    ASSERT_EQ(kevr_qtn_close(kw, KEVR_QTN_SETID, &w), 0) << err_msg;
  }
  k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_HEAD, "r", 0);
  ASSERT_GE(k, 0) << err_msg;
  int permno = 10009;
  // The PERMNO is in the index, so this is not the quiet -2 of an unknown key. The index points to
  // company 4444, which cannot be read, and that is reported as an error.
  EXPECT_EQ(kevr_qtn_read_permno(k, KEVR_QTN_SETID, &permno, 0, &q, QTN_HEAD), -1);
  EXPECT_TRUE(reported(4203, 1230));
}

TEST_F(QtnRead, OpensAreCheckedAgainstTheSet) {
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  // A set without the quarterly bank module.
  ASSERT_EQ(kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_ALL_MODULES & ~QTN_BANKQTR), 1) << err_msg;
  // The request covers more modules than the set was created with, and the open fails as a whole
  // instead of loading those that exist. The result is not stored in k, so TearDown has nothing to
  // close.
  EXPECT_EQ(kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, 4095, "r", 0), -1);
  EXPECT_TRUE(reported(1545, 608));
  // The failed open left no root behind.
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr);
  EXPECT_EQ(kevr_qtn_open(root.c_str(), 999, &q, 1, "r", 0), -1);
  EXPECT_TRUE(reported(1543, 500));
}

TEST_F(QtnRead, ASecondOpenOpensNoModuleAgain) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  KEVR_QTN other{};
  // The set is already open for reading, so the second open returns the same root number. Asking
  // for rw does not raise the access: the status checked below is still read-only. The new
  // structure is loaded with the header module alone.
  const int k2 = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &other, QTN_HEAD, "rw", 0);
  ASSERT_EQ(k2, k) << err_msg;
  EXPECT_EQ(other.loaded, QTN_HEAD);
  const int pos = kevr_set_search(k, KEVR_QTN_SETID);
  EXPECT_EQ(static_cast<KEVR_SET**>(config[k]->setdesc.tab)[pos]->status, KEVR_SET_R);
  EXPECT_FALSE(reported_at(1548));
  // The second structure is freed without closing the set, which TearDown still has to close
  // through q.
  kevr_qtn_free(k, KEVR_QTN_SETID, &other);
}

TEST_F(QtnRead, CloseKeepsARootAStockSetStillUses) {
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  ASSERT_NO_FATAL_FAILURE(kevr_testing::build_set(root,
                                                  "weekdays 19980102 5\nsecurity 10001\n"
                                                  "header permco=20001 cusip=11111110 ticker=ALPH\n"
                                                  "name namedt=19980102 nameenddt=19980108 ncusip=11111110 ticker=ALPH\n"
                                                  "end\n",
                                                  KEVR_STK_SETID_DAILY));
  ASSERT_NO_FATAL_FAILURE(build());
  KEVR_STK_STRUCT stk{};
  const int ks = kevr_stk_open(root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_ALL_MODULES, "r", 0);
  ASSERT_GE(ks, 0) << err_msg;
  k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "r", 0);
  ASSERT_EQ(k, ks);
  // Both sets live in the same root. Closing the fundamentals set unloads q but must leave the
  // root open, as the stock read below depends on it. The root goes when the stock set, the last
  // one using it, is closed.
  ASSERT_EQ(kevr_qtn_close(k, KEVR_QTN_SETID, &q), 0) << err_msg;
  EXPECT_EQ(q.loaded, 0);
  EXPECT_NE(config[ks], nullptr);
  int key = 10001;
  EXPECT_EQ(kevr_stk_read(ks, KEVR_STK_SETID_DAILY, &key, 0, &stk, STK_HEAD), 0) << err_msg;
  ASSERT_EQ(kevr_stk_close(ks, KEVR_STK_SETID_DAILY, &stk), 0);
  EXPECT_EQ(config[ks], nullptr);
  // A close after the root is gone releases the structure on its own.
  EXPECT_EQ(kevr_qtn_close(k, KEVR_QTN_SETID, &q), 0);
  // The root is already closed, so TearDown must not close it again.
  k = -1;
}

TEST_F(QtnRead, TheGenericCloseClosesAFundamentalsSet) {
  ASSERT_NO_FATAL_FAILURE(open_all());
  // The generic close finds the structure to release in the slot of its set type, so q has to
  // stand at KEVR_SETTYPE_QTN.
  void* table[KEVR_SET_TABLE_SIZE] = {};
  table[KEVR_SETTYPE_QTN] = &q;
  // A bad root number fails in the fundamentals close and is reported again
  // by the dispatch.
  EXPECT_EQ(kevr_set_close(KEVR_SETTYPE_QTN, 50, KEVR_QTN_SETID, table), -1);
  EXPECT_TRUE(reported(1462, 95));
  EXPECT_TRUE(reported(3166, 50));
  // The failed close must leave the structure loaded, so that the close with the right root number
  // can still release it.
  EXPECT_EQ(q.loaded, QTN_ALL_MODULES);
  ASSERT_EQ(kevr_set_close(KEVR_SETTYPE_QTN, k, KEVR_QTN_SETID, table), 0) << err_msg;
  EXPECT_EQ(q.loaded, 0);
  EXPECT_EQ(config[k], nullptr);
  k = -1;
}

}  // namespace
