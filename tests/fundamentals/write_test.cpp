// The write side of a QTN set: updates module by module, deletes, set
// membership, and the data search.
#include <cstring>

#include "qtn_db_fixture.h"

namespace {

using namespace qtn_testing;

// Adds write access to the inherited set fixture. A test opens the set with open_rw(), changes it
// through the library, and asks holds() whether a module really has a record. Tests that reopen
// the set as a reader, or alter its membership, call close() first. Each helper that asserts only
// returns from itself on failure, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
class QtnWrite : public QtnDbSet {
 protected:
  void open_rw(int wanted = QTN_ALL_MODULES) { open(wanted, "RW"); }
  void close() {
    // A failed close returns here, so k keeps its old handle; it becomes -1 only once the close
    // has succeeded.
    ASSERT_EQ(kevr_qtn_close(k, KEVR_QTN_SETID, &q), 0) << err_msg;
    k = -1;
  }
  // 1 when module `bit` of the set holds a record of key.
  int holds(int bit, int key) {
    // The set must be open at k, since pos goes straight into the root's set table as an index.
    const int pos = kevr_set_search(k, KEVR_QTN_SETID);
    auto** mems = static_cast<KEVR_SETMOD**>(static_cast<KEVR_SET**>(config[k]->setdesc.tab)[pos]->moddesc.tab);
    for (int m = 0; m < QTN_ALL_MODULES; ++m)
      if (mems[m] != nullptr && mems[m]->modbit == bit) {
        int addr = 0;
        // The set lists modules by bit but the index is searched by module number. The search
        // hands back the key it found, so equality means an exact hit; the address is not needed.
        return kevr_index_find(k, mems[m]->modnum, key, &addr) == key ? 1 : 0;
      }
    return -1;
  }
};

TEST_F(QtnWrite, UpdateInsertsRewritesAndDeletesModuleByModule) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_rw());
  int key = 1020;  // a header and a link, no items
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
  // These two checks fix the starting point, so that the record appearing for 1020 and the one
  // vanishing for 1004 can only come from the updates below.
  EXPECT_EQ(holds(QTN_IAITEMS, 1020), 0);
  EXPECT_EQ(holds(QTN_OPSEGS, 1004), 1);
  // Items appear, the header changes, the links go.
  q.iaitems_ts[0]->beg = q.iaitems_ts[0]->end = 5;
  // With beg and end both 5 the series covers a single element, and this is its value.
  static_cast<float*>(q.iaitems_ts[0]->arr)[5] = 7.5f;
  std::strcpy(q.header->text_160, "BRAMBLE AND SONS");
  // One call does both kinds of write: the header record exists and is rewritten, while the items
  // record does not and is inserted. Modules outside the mask are not named for writing.
  ASSERT_EQ(kevr_qtn_update(k, KEVR_QTN_SETID, 1020, &q, QTN_HEAD | QTN_IAITEMS), 0) << err_msg;
  EXPECT_EQ(holds(QTN_IAITEMS, 1020), 1);
  // A module whose lists are now empty loses its record.
  key = 1004;
  // This read refills q with company 1004, so the edits made for 1020 cannot leak into the next
  // update.
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0);
  for (KEVR_ARRAY* a : {q.segcur_arr, q.segsrc_arr, q.segprod_arr, q.segcust_arr, q.segdtl_arr, q.segitm_arr,
                        q.segnaics_arr, q.seggeo_arr})
    a->num = 0;
  // Emptying the lists is how a caller asks for the record to be deleted; the update still returns
  // 0.
  ASSERT_EQ(kevr_qtn_update(k, KEVR_QTN_SETID, 1004, &q, QTN_OPSEGS), 0) << err_msg;
  EXPECT_EQ(holds(QTN_OPSEGS, 1004), 0);
  ASSERT_NO_FATAL_FAILURE(close());

  // What the updates wrote is what a reader finds.
  k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "r", 0);
  ASSERT_GE(k, 0) << err_msg;
  key = 1020;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
  EXPECT_STREQ(q.header->text_160, "BRAMBLE AND SONS");
  EXPECT_EQ(static_cast<float*>(q.iaitems_ts[0]->arr)[5], 7.5f);
  key = 1004;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0);
  // A company without a segment record still reads with status 0, and its list comes back empty.
  EXPECT_EQ(q.segprod_arr->num, 0);
  // The segment update named only QTN_OPSEGS, so the items of 1004 must have survived it.
  EXPECT_GT(q.iaitems_ts[0]->end, 0);
}

TEST_F(QtnWrite, UpdateRefusesKeysTheSetDoesNotHold) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_rw());
  // An unknown key gives -2, distinct from the -1 of the refused structure further down.
  EXPECT_EQ(kevr_qtn_update(k, KEVR_QTN_SETID, 4242, &q, QTN_HEAD), -2);
  EXPECT_TRUE(reported(1570, 620));
  // A structure without the module names no list to write from.
  KEVR_QTN small{};
  // The structure gets the header only, so the update below asks for an items list it does not
  // have.
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &small, QTN_HEAD), 0);
  EXPECT_EQ(kevr_qtn_update(k, KEVR_QTN_SETID, 1004, &small, QTN_HEAD | QTN_IAITEMS), -1);
  EXPECT_TRUE(reported(1572, 680));
  // The refused update must not be taken for an emptied module, which would have deleted this
  // record.
  EXPECT_EQ(holds(QTN_IAITEMS, 1004), 1);
  // This structure belongs to the test, not the fixture. The checks above are EXPECTs, so a
  // failing one still reaches this release.
  kevr_qtn_free(k, KEVR_QTN_SETID, &small);
}

TEST_F(QtnWrite, InsertAndDelete) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_rw());
  int key = 1020;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0);
  // A key already present gives 2 rather than -1, and 1020 is not overwritten by way of insert.
  EXPECT_EQ(kevr_qtn_insert(k, KEVR_QTN_SETID, 1020, &q, QTN_ALL_MODULES), 2);
  // The header carries the key too, so it is changed to agree with the key passed to the insert.
  q.header->gvkey = 3000;
  ASSERT_EQ(kevr_qtn_insert(k, KEVR_QTN_SETID, 3000, &q, QTN_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(holds(QTN_HEAD, 3000), 1);
  ASSERT_EQ(kevr_qtn_delete(k, KEVR_QTN_SETID, 3000), 0) << err_msg;
  EXPECT_EQ(holds(QTN_HEAD, 3000), 0);
  EXPECT_EQ(kevr_qtn_delete(k, KEVR_QTN_SETID, 3000), -1);
  EXPECT_TRUE(reported(1480, 540));
  // A set of another root mode refuses writes.
  ASSERT_NO_FATAL_FAILURE(close());
  k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "r", 0);
  ASSERT_GE(k, 0);
  EXPECT_EQ(kevr_qtn_insert(k, KEVR_QTN_SETID, 3001, &q, QTN_HEAD), -1);
  EXPECT_TRUE(reported(1507, 160));
}

TEST_F(QtnWrite, ACompanyInsertedWithoutItsSicRecordReads) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_rw());
  int key = 1004;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
  q.header->gvkey = 3002;
  // The mask alone leaves the SIC record out; q still holds the one read for 1004.
  ASSERT_EQ(kevr_qtn_insert(k, KEVR_QTN_SETID, 3002, &q, QTN_ALL_MODULES & ~QTN_SIC), 0) << err_msg;
  ASSERT_NO_FATAL_FAILURE(close());
  // Every module is read, the SIC row with its missing value (zeros).
  k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "r", 0);
  ASSERT_GE(k, 0) << err_msg;
  key = 3002;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
  EXPECT_EQ(q.header->gvkey, 3002);
  EXPECT_GT(q.iaitems_ts[0]->end, 0);
  const KEVR_QTN_SIC zero{};
  EXPECT_EQ(std::memcmp(q.sic, &zero, sizeof zero), 0);
  // Asking for the absent module by itself also succeeds, so status 0 does not prove that a record
  // exists.
  EXPECT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_SIC), 0) << err_msg;
}

TEST_F(QtnWrite, AddingAModuleTheSetHoldsAddsNothing) {
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  // Success is 1 here but 0 in RemovingModulesAndSets, where the root already exists, so a nonzero
  // result is not by itself a failure.
  ASSERT_EQ(kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_HEAD | QTN_IAITEMS), 1) << err_msg;
  EXPECT_EQ(kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_HEAD), 2);
  EXPECT_TRUE(reported(1530, 560));
  testing::internal::CaptureStdout();
  // One module already held refuses the whole request: SIC is not added either, as its separate
  // addition below succeeds.
  EXPECT_EQ(kevr_qtn_add_toset(root.c_str(), KEVR_QTN_SETID, QTN_SIC | QTN_IAITEMS), -1);
  EXPECT_TRUE(reported(4224, 1153));
  EXPECT_EQ(kevr_qtn_add_toset(root.c_str(), KEVR_QTN_SETID, 0), 0);
  ASSERT_EQ(kevr_qtn_add_toset(root.c_str(), KEVR_QTN_SETID, QTN_SIC), 0) << err_msg;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Added to Set: 'Fundamentals Set' setid: 200"), std::string::npos) << out;
  // 16393 is 16384 + 8 + 1, three bits for the three modules now in the set, so the line reports
  // the full mask and not just the addition.
  EXPECT_NE(out.find(" set_wanted = 16393\n"), std::string::npos) << out;
  KEVR_ROOT_INFO info{};
  ASSERT_EQ(kevr_get_db_info(root.c_str(), &info), 0) << err_msg;
  ASSERT_EQ(info.numsets, 1);
  EXPECT_EQ(info.modmask[0], QTN_HEAD | QTN_IAITEMS | QTN_SIC);
}

TEST_F(QtnWrite, RemovingModulesAndSets) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_rw());
  // Membership cannot change while the set is open; the same kind of call succeeds after close().
  EXPECT_EQ(kevr_qtn_del_fromset(root.c_str(), KEVR_QTN_SETID, QTN_SIC), -1);
  EXPECT_TRUE(reported(772, 690));
  EXPECT_EQ(kevr_qtn_delset(root.c_str(), KEVR_QTN_SETID), -1);
  EXPECT_TRUE(reported(1484, 690));
  ASSERT_NO_FATAL_FAILURE(close());
  testing::internal::CaptureStdout();
  ASSERT_EQ(kevr_qtn_del_fromset(root.c_str(), KEVR_QTN_SETID, QTN_SIC | QTN_GEOSEGS), 0) << err_msg;
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Deleted from Set: 'Fundamentals Set' setid: 200"),
            std::string::npos);
  // Asking for modules the set has lost fails the open, so the next one masks them out.
  EXPECT_EQ(kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "RW", 0), -1);
  EXPECT_TRUE(reported(1545, 608));
  ASSERT_NO_FATAL_FAILURE(open_rw(QTN_ALL_MODULES & ~(QTN_SIC | QTN_GEOSEGS)));
  EXPECT_EQ(q.loaded, QTN_ALL_MODULES & ~(QTN_SIC | QTN_GEOSEGS));
  ASSERT_NO_FATAL_FAILURE(close());
  // Removing every member deletes the set; a new one takes its place.
  testing::internal::CaptureStdout();
  // The mask still names the two modules removed earlier. Removal accepts that, whereas adding a
  // module already held is refused.
  ASSERT_EQ(kevr_qtn_del_fromset(root.c_str(), KEVR_QTN_SETID, QTN_ALL_MODULES), 0) << err_msg;
  // Called only to end the capture; the text is dropped.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_HEAD, "r", 0), -1);
  EXPECT_TRUE(reported(1543, 500));
  EXPECT_EQ(kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_HEAD), 0) << err_msg;
  ASSERT_EQ(kevr_qtn_delset(root.c_str(), KEVR_QTN_SETID), 0) << err_msg;
  EXPECT_EQ(kevr_qtn_delset(root.c_str(), KEVR_QTN_SETID), -1);
  EXPECT_TRUE(reported(1483, 500));
}

TEST_F(QtnWrite, AFailedNewSetLeavesTheRootAsItWas) {
  // The last module type names an object type the configuration lacks: the
  // members before it are built and added before the set fails.
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  const std::string init = init_text([](kevr_dbb::Catalog& c) {
    for (kevr_dbb::CatModObject& x : c.objects)
      if (x.objtype == 724) x.objtype = 999;
  });
  // The text is generated while the library is initialised; the reset then lets the second init
  // load the altered catalog.
  reset_library();
  ASSERT_NO_FATAL_FAILURE(init_db_library(init));
  ASSERT_EQ(kevr_newroot(root.c_str()), 0) << err_msg;
  // The root is made beforehand, so these snapshots hold an empty root and any file left by the
  // half-built set shows up as a difference.
  const auto before = kevr_testing::list_dir(root);
  const auto config_before = kevr_testing::read_bytes(root + "kevr_config.bin");
  EXPECT_EQ(kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_ALL_MODULES), -1);
  EXPECT_TRUE(reported(1536, 50));
  EXPECT_EQ(kevr_testing::list_dir(root), before);
  EXPECT_EQ(kevr_testing::read_bytes(root + "kevr_config.bin"), config_before);
  // The failed call must also leave no root open in the library's table.
  for (int i = 0; i < max_num_roots; ++i) EXPECT_EQ(config[i], nullptr);
}

TEST_F(QtnWrite, DataSearchOfAList) {
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  KEVR_TIMESERIES ts{KEVR_OBJ_TS, 1, 0, 4, 4, 0, 0, 0, nullptr, nullptr};
  KEVR_ARRAY arr{KEVR_OBJ_ARR, 101, 0, 304, 4, 0, 0, nullptr};
  KEVR_ROW row{KEVR_OBJ_ROW, 100, 0, 328, nullptr};
  KEVR_OBJ_ELEM e3{KEVR_OBJ_ARR, 0, 0, 0, 0, {}, nullptr, nullptr, &arr};
  // The elements form a list: e2 points to e3, so a search from e2 sees the series first and then
  // the array.
  KEVR_OBJ_ELEM e2{KEVR_OBJ_TS, 0, 0, 0, 0, {}, &e3, nullptr, &ts};
  EXPECT_EQ(kevr_qtn_datasearch(0, 0, &e2), 0);
  arr.num = 1;
  // The series is still empty, so the hit shows that the search goes on to the next element.
  EXPECT_EQ(kevr_qtn_datasearch(0, 0, &e2), 1);
  arr.num = 0;
  ts.beg = 3;
  // A nonzero beg is enough for a series to count as data, even with end at 0.
  EXPECT_EQ(kevr_qtn_datasearch(0, 0, &e2), 1);
  KEVR_OBJ_ELEM e1{KEVR_OBJ_ROW, 0, 0, 0, 0, {}, nullptr, nullptr, &row};
  // A row counts as data without its contents being looked at: its data pointer is null here.
  EXPECT_EQ(kevr_qtn_datasearch(0, 0, &e1), 1);
  KEVR_OBJ_ELEM bad{9, 0, 0, 0, 0, {}, nullptr, nullptr, nullptr};
  EXPECT_EQ(kevr_qtn_datasearch(0, 0, &bad), -1);
  EXPECT_TRUE(reported(4219, 303));
}

}  // namespace
