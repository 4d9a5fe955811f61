// Updating ZMB records: each module inserted, rewritten or deleted by whether
// the structure holds data for it, the mapped series written back (or not),
// and the updates that write nothing.
#include <cstring>

#include "zmb_records.h"

namespace zmbtest {
namespace {

// Changes a record in memory, updates it, and reads it back to see what reached the files. The
// tests build a database through the base fixture, load a key into zmb with read, and look into
// single module indexes with module_holds. Reading another key in between overwrites zmb, so a
// later match must come from storage and not from leftovers.
class UpdateTest : public ZmbRecordsTest {
 protected:
  void read(int gvkey) {
    int key = gvkey;
    // A fatal assertion leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_EQ(kevr_zmb_read(k, kSetid, &key, 0, &zmb, kModules), 0) << err_msg;
  }
  KEVR_SETMOD* member(int bit) const {
    KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
    auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    // Modules are found by their bit, not by position, so the lookup holds for any module order.
    // It gives null for a bit the set lacks, and module_holds needs a bit the set has.
    for (int i = 0; i < s->moddesc.tabcount; ++i)
      if (mems[i]->modbit == bit) return mems[i];
    return nullptr;
  }
  bool module_holds(int bit, int key) const {
    int addr = 0;
    return kevr_index_find(k, member(bit)->modnum, key, &addr) == key;
  }
};

TEST_F(UpdateTest, EachModuleIsInsertedRewrittenOrDeleted) {
  ASSERT_NO_FATAL_FAILURE(build(kModules, "RW"));
  ASSERT_NO_FATAL_FAILURE(read(1001));
  ASSERT_TRUE(module_holds(ZMB_DES_ANN, 1001));
  ASSERT_FALSE(module_holds(ZMB_INFO, 1001));
  zmb.descrip.master->fyr_beg = 1999;                                    // rewritten
  ASSERT_EQ(kevr_zmb_clear_item_mod(&zmb.des_ann, KEVR_CLEAR_ALL), 0);  // no data left: deleted
  zmb.info.comphist_arr->num = 1;                                        // data now: inserted
  ASSERT_EQ(kevr_zmb_update(k, kSetid, 1001, &zmb, kModules), 0) << err_msg;
  EXPECT_FALSE(module_holds(ZMB_DES_ANN, 1001));
  EXPECT_TRUE(module_holds(ZMB_INFO, 1001));
  EXPECT_TRUE(module_holds(ZMB_OPSEG, 1001));

  ASSERT_NO_FATAL_FAILURE(read(1003));
  ASSERT_NO_FATAL_FAILURE(read(1001));
  EXPECT_EQ(zmb.descrip.master->fyr_beg, 1999);
  EXPECT_EQ(zmb.info.comphist_arr->num, 1);
  // With its record deleted, des_ann reads back as an empty series, marked by a beg of 0. Opseg
  // was left alone and still held data, so its row remains.
  EXPECT_EQ(zmb.des_ann.item_ts[0]->beg, 0);
  EXPECT_EQ(zmb.opseg.segcur_arr->num, 1);
  ASSERT_NO_FATAL_FAILURE(read(1003));
  EXPECT_EQ(stored_read(), stored_value(1003));
}

TEST_F(UpdateTest, MappedSeriesAreWrittenBackUnlessTheCallerKeepsTheEvents) {
  ASSERT_NO_FATAL_FAILURE(build(kModules, "RW"));
  ASSERT_NO_FATAL_FAILURE(read(1003));
  static_cast<double*>(zmb.des_ann.item_ts[2]->arr)[5] = 42.0;
  ASSERT_EQ(kevr_zmb_update(k, kSetid, 1003, &zmb, ZMB_DES_ANN), 0) << err_msg;
  static_cast<double*>(zmb.des_ann.item_ts[2]->arr)[5] = 43.0;
  // The series now says 43, but the event rows still hold the 42 of the previous update. Without
  // the unmapping those rows are written as they are, so 42 is read back.
  ASSERT_EQ(kevr_zmb_update_nounmap(k, kSetid, 1003, &zmb, ZMB_DES_ANN), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(read(1001));
  ASSERT_NO_FATAL_FAILURE(read(1003));
  EXPECT_EQ(mapped_read(3), mapped_value(1003, 3));
  EXPECT_EQ(mapped_read(5), 42.0);
  EXPECT_EQ(mapped_read(7), mapped_value(1003, 7));
}

TEST_F(UpdateTest, ModuleThatCannotBeUnmappedFailsTheUpdateBeforeAnyWrite) {
  ASSERT_NO_FATAL_FAILURE(build(kModules, "RW"));
  ASSERT_NO_FATAL_FAILURE(read(1001));
  zmb.descrip.master->fyr_beg = 1999;
  KEVR_TIMESERIES* t = zmb.des_ann.item_ts[2];
  // Periods start at 1, so this fills maxarr - 1 of them, one row each, against an event limit of
  // 5 that leaves room for 4.
  for (int p = 1; p < t->maxarr; ++p) static_cast<double*>(t->arr)[p] = p;
  t->beg = 1;
  t->end = t->maxarr - 1;
  zmb.des_ann.ev_item_arr->maxarr = 5;
  EXPECT_EQ(kevr_zmb_update(k, kSetid, 1001, &zmb, kModules), -1);
  EXPECT_TRUE(reported(9999, 120)) << err_msg;
  zmb.des_ann.ev_item_arr->maxarr = 40;
  ASSERT_NO_FATAL_FAILURE(read(1003));
  ASSERT_NO_FATAL_FAILURE(read(1001));
  // The descriptor could have been written on its own, but its change is absent too: the unmapping
  // of the wanted modules comes before the first write.
  EXPECT_EQ(zmb.descrip.master->fyr_beg, 0);
}

TEST_F(UpdateTest, UpdatesThatWriteNothing) {
  ASSERT_NO_FATAL_FAILURE(build(kModules, "RW"));
  ASSERT_NO_FATAL_FAILURE(read(1001));
  // An update does not insert. A key missing from the set index gives -2, apart from the -1 of the
  // refusals below, and neither index gains it.
  EXPECT_EQ(kevr_zmb_update(k, kSetid, 1005, &zmb, kModules), -2);
  EXPECT_TRUE(reported(1570, 620));
  int addr = 0;
  EXPECT_EQ(kevr_index_find(k, KEVR_SET_SELECTOR, 1005, &addr), -2);
  EXPECT_FALSE(module_holds(ZMB_DESCRIP, 1005));
  struct Case {
    const char* name;
    KEVR_ZMB* zmb;
    int wanted;
    int loc, msg;
  };
  const Case cases[] = {
      {"no structure", nullptr, ZMB_DESCRIP, 1563, 1110},
      {"a module not opened", &zmb, ZMB_DESCRIP | ZMB_BAL_ANN, 1568, 605},
  };
  for (const Case& c : cases) {
    clear_reports();
    EXPECT_EQ(kevr_zmb_update(k, kSetid, 1001, c.zmb, c.wanted), -1) << c.name;
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.name << ": " << err_msg;
  }
}

TEST_F(UpdateTest, RootOpenForReadingIsNotWritten) {
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_NO_FATAL_FAILURE(read(1001));
  EXPECT_EQ(kevr_zmb_update(k, kSetid, 1001, &zmb, kModules), -1);
  EXPECT_TRUE(reported(1564, 160)) << err_msg;
}

}  // namespace
}  // namespace zmbtest
