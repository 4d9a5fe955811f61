// Data items of a treasury database bound to the objects of a structure: by
// module id, object id and item number, never outside a part's tables.
#include "trs_fixture.h"

namespace {

using trstest::kSetid;
using trstest::TrsTest;

// Each test opens a fresh database with the module mask it needs, looks items up through the
// structure and then reads the row the lookup touched. A lookup leaves its answer in two places,
// the index it returns and the object pointer cached in that row, so the tests check both.
class TrsLookupTest : public TrsTest {
 protected:
  int k = -1;
  // The ASSERT macros return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well. The message buffer is emptied last, so that a later check for an empty
  // err_msg sees only what the lookups wrote.
  void open(int wanted) {
    ASSERT_NO_FATAL_FAILURE(make_database());
    k = kevr_trs_open(db.c_str(), kSetid, &trs, wanted, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
    err_msg[0] = '\0';
  }
  KEVR_DATA_ITM* row(int index) { return &trs.ca_ref->kevr_data_itm[index]; }
};

TEST_F(TrsLookupTest, DataItemsFindTheObjectsOfTheirModuleAndItemNumber) {
  ASSERT_NO_FATAL_FAILURE(open(TRS_ALL_MODULES));
  const KEVR_TRS_ITEM_MOD& y = trs.yield_dly;
  struct Case {
    const char* name;
    int result;
    const void* object;  // the cached object after the lookup (null: none)
  } const cases[] = {
      {"TMASTER", 0, trs.descrip.master},
      {"TPAYMENT", 0, trs.descrip.payment},
      {"TDYLD", 0, y.double_ts[0]},
      {"TDBID", 0, y.double_ts[1]},
      {"TDFIRST", 0, y.double_ts[0]},   // item number 0 is the first series
      {"TDCNT", 0, y.int_ts[0]},
      {"TDNOTE", 0, y.textitem_ts[0]},
      {"TDCODE", 0, y.dc_ts[0]},        // object 3007 ...
      {"TDCODE2", 0, y.dc_ts[0]},       // ... and 2038 are the same data codes
      {"TMIDX", 0, trs.index_mth.double_ts[0]},
      {"TDBEYOND", -7, nullptr},        // item 3 of two series: nothing read
      {"TEXTRA", -7, nullptr},          // the descriptor's fifth object is never bound
      {"TGDAILY", -7, nullptr},         // no global file: no global series
      {"TSTRANGE", -2, nullptr},        // a module id of no treasury part
  };
  // The index must be set even when the result is -7 or -2: the row was found by name and only its
  // object is missing. TDBEYOND, for instance, returns -7, yet its row is located and its cached
  // pointer is null.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = -1;
    EXPECT_EQ(kevr_trs_data_itm_lookup(c.name, kSetid, &trs, &index), c.result) << err_msg;
    ASSERT_GE(index, 0);
    EXPECT_STREQ(row(index)->itm_name, c.name);
    EXPECT_EQ(row(index)->objptr, c.object);
  }
  // The loop never clears the buffer, so this single check covers all the cases above.
  EXPECT_STREQ(err_msg, "");  // absent objects and strange modules are no failures

  // 77 is a marker. Both misses below also return -2, like TSTRANGE, but they find no row and
  // leave the index alone, which tells the two meanings of -2 apart.
  int index = 77;
  EXPECT_EQ(kevr_trs_data_itm_lookup("TDYLD", kSetid + 1, &trs, &index), -2);  // another keyset
  EXPECT_EQ(kevr_trs_data_itm_lookup("NOSUCH", kSetid, &trs, &index), -2);
  EXPECT_EQ(index, 77);
  EXPECT_EQ(kevr_trs_data_itm_lookup("TDYLD", kSetid, nullptr, &index), -1);
  EXPECT_TRUE(reported(9999, 1332));
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsLookupTest, AnItemOfAModuleNotBoundIsFoundOnceTheModuleIs) {
  ASSERT_NO_FATAL_FAILURE(open(TRS_DESCRIP));
  int index = -1;
  EXPECT_EQ(kevr_trs_data_itm_lookup("TDYLD", kSetid, &trs, &index), -7);
  EXPECT_EQ(row(index)->objptr, nullptr);
  // Adds a part to the structure already in use. The same root number comes back, and the index
  // found before is still good for the row.
  ASSERT_EQ(kevr_trs_open_noinit(db.c_str(), kSetid, &trs, TRS_YIELD_DLY, "R", 0), k) << err_msg;
  EXPECT_EQ(kevr_trs_data_itm_lookup("TDYLD", kSetid, &trs, &index), 0);
  EXPECT_EQ(row(index)->objptr, trs.yield_dly.double_ts[0]);

  // The cached pointer follows the structure used last.
  ASSERT_EQ(kevr_trs_open(db.c_str(), kSetid, &other, TRS_YIELD_DLY, "R", 0), k) << err_msg;
  // The row is read through trs although the lookup went through other, so this passes only if
  // both structures see the same reference table. Code that keeps a cached pointer has to look the
  // item up again after another structure was used.
  EXPECT_EQ(kevr_trs_data_itm_lookup("TDYLD", kSetid, &other, &index), 0);
  EXPECT_EQ(row(index)->objptr, other.yield_dly.double_ts[0]);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &other), 0) << err_msg;
  kevr_trs_free_trs(&trs, 0);
}

TEST_F(TrsLookupTest, PartLookupsRefuseWhatTheyCannotHold) {
  ASSERT_NO_FATAL_FAILURE(open(TRS_ALL_MODULES));
  // Starts as a non-null pointer, so that a null after a failure shows the lookup cleared it; the
  // loop sets it again for each case.
  void* obj = &obj;
  struct Case {
    const char* what;
    // The lambdas capture nothing and so convert to plain function pointers, which lets lookups
    // with different first arguments share one table.
    int (*lookup)(KEVR_TRS*, int, int, void**);
    int objid, itmnum, result, msg;
  } const cases[] = {
      {"descriptor, index row", [](KEVR_TRS* t, int o, int n, void** p) { return kevr_trs_descrip_lookup(&t->descrip, o, n, p); },
       3002, 5, 0, 0},
      {"descriptor, a series id", [](KEVR_TRS* t, int o, int n, void** p) { return kevr_trs_descrip_lookup(&t->descrip, o, n, p); },
       3005, 1, -1, 303},
      {"item module, negative item", [](KEVR_TRS* t, int o, int n, void** p) { return kevr_trs_item_mod_lookup(&t->yield_dly, o, n, p); },
       3005, -1, -1, 1332},
      {"item module, a descriptor id", [](KEVR_TRS* t, int o, int n, void** p) { return kevr_trs_item_mod_lookup(&t->yield_dly, o, n, p); },
       3001, 1, -1, 303},
      {"item module, beyond its integers", [](KEVR_TRS* t, int o, int n, void** p) { return kevr_trs_item_mod_lookup(&t->yield_dly, o, n, p); },
       3006, 2, -7, 0},
      {"item module without doubles", [](KEVR_TRS* t, int o, int n, void** p) { return kevr_trs_item_mod_lookup(&t->index_dly, o, n, p); },
       3005, 1, -7, 0},
      {"no global record", [](KEVR_TRS*, int o, int n, void** p) { return kevr_trs_global_lookup(nullptr, o, n, p); },
       3005, 1, -1, 1332},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    err_msg[0] = '\0';
    obj = &obj;
    EXPECT_EQ(c.lookup(&trs, c.objid, c.itmnum, &obj), c.result);
    if (c.result != 0) {
      EXPECT_EQ(obj, nullptr);
    }
    // A msg of 0 marks a quiet outcome: an object that is merely absent gives -7 without a
    // message, while an id or argument the part cannot accept gives -1 and reports.
    if (c.msg != 0) {
      EXPECT_TRUE(reported(9999, c.msg)) << err_msg;
    } else {
      EXPECT_STREQ(err_msg, "");
    }
  }
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

TEST_F(TrsLookupTest, ReferenceRowsOfItemModulesAndItems) {
  ASSERT_NO_FATAL_FAILURE(open(TRS_DESCRIP));
  KEVR_CA_ITM_MOD* row = nullptr;
  ASSERT_EQ(kevr_trs_ca_itm_mod_lookup(&trs, 6010, &row), 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->objcnt[0], 2);
  EXPECT_EQ(row->objcnt[8], 1);
  // The row still points at the 6010 entry here, so the null afterwards shows that a miss
  // overwrites it.
  EXPECT_EQ(kevr_trs_ca_itm_mod_lookup(&trs, 6001, &row), -2);
  EXPECT_EQ(row, nullptr);
  // A zeroed structure has no reference table, which is an error (-1) and not a miss (-2).
  KEVR_TRS bare{};
  EXPECT_EQ(kevr_trs_ca_itm_mod_lookup(&bare, 6010, &row), -1);
  EXPECT_TRUE(reported(9999, 1332));

  int index = -1;
  ASSERT_EQ(kevr_trs_itm_info_lookup("TDNOTE", 0, &trs, &index), 0);
  EXPECT_STREQ(trs.ca_ref->kevr_itm_info[index].itm_name, "TDNOTE");
  // After this miss the index is 0, which could also be a row number, so callers must test the
  // result and not the index.
  EXPECT_EQ(kevr_trs_itm_info_lookup("NOSUCH", 0, &trs, &index), -2);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(kevr_trs_close(k, kSetid, &trs), 0) << err_msg;
}

}  // namespace
