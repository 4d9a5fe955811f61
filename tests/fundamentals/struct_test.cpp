// The company structure of a QTN set: initialising, building it for the
// modules of an open set, emptying, copying and releasing it.
#include <cstring>

#include "qtn_db_fixture.h"

namespace {

using namespace qtn_testing;

class QtnStruct : public QtnDbSet {
 protected:
  // Opens the set without a structure (every module) for the routines under test.
  void open_set() { open(QTN_ALL_MODULES, "r", false); }
};

TEST_F(QtnStruct, InitEmptiesTheStructure) {
  // Without an init file the library does not initialise.
  KEVR_QTN s;
  std::memset(&s, 0x5a, sizeof s);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_qtn_init(nullptr), -1);
  EXPECT_EQ(kevr_qtn_init(&s), -1);
  testing::internal::GetCapturedStderr();
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  EXPECT_EQ(kevr_qtn_init(&s), 0);
  EXPECT_EQ(s.head_list, nullptr);
  EXPECT_EQ(s.isa_ftnt, nullptr);
  EXPECT_EQ(s.loaded, 0);
  EXPECT_EQ(s.settype, 0);
  EXPECT_EQ(s.gvkey, 0);
  EXPECT_EQ(kevr_qtn_init(nullptr), 0);
}

TEST_F(QtnStruct, HeadOnlyHoldsThreeUsedLinkArraysOfTenRecordsPerLink) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_set());
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_HEAD), 0) << err_msg;
  EXPECT_EQ(q.loaded, QTN_HEAD);
  EXPECT_EQ(q.settype, KEVR_QTN_SETID);
  EXPECT_EQ(q.gvkey, -2);
  EXPECT_EQ(q.head_key, -2);
  ASSERT_NE(q.link_arr, nullptr);
  for (KEVR_ARRAY* a : {q.linkused_arr, q.linkused_ann_arr, q.linkused_qtr_arr}) {
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->arrtype, KEVR_QTN_LINKUSED_NUM);
    EXPECT_EQ(a->size, 56);
    EXPECT_EQ(a->maxarr, 10 * q.link_arr->maxarr);
    EXPECT_EQ(a->num, 0);
  }
  EXPECT_EQ(q.linkused, q.linkused_arr->arr);
  EXPECT_EQ(q.iaitems_ts, nullptr);
}

TEST_F(QtnStruct, ASecondAllocationAddsModules) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_set());
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_HEAD), 0);
  KEVR_OBJ_ELEM* head = q.head_list;
  q.gvkey = 1004;
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_HEAD | QTN_IAITEMS | QTN_OPSEGS | QTN_INDSEGS), 0) << err_msg;
  EXPECT_EQ(q.head_list, head);
  EXPECT_EQ(q.loaded, QTN_HEAD | QTN_IAITEMS | QTN_OPSEGS | QTN_INDSEGS);
  EXPECT_EQ(q.iaitems_num, 3);
  EXPECT_EQ(q.indsegs_num, 100);
  EXPECT_EQ(q.gvkey, -2);
  // A structure bound to the set refuses a set of another set type.
  q.settype = 999;
  EXPECT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_ALL_MODULES), -1);
  EXPECT_TRUE(reported(1405, 1100));
  q.settype = KEVR_QTN_SETID;
}

// A root whose QTN_PDES module ends after its four footnote series, and
// whose version text is `version`.
class QtnOldRoot : public QtnStruct {
 protected:
  void build_old(const std::string& version) {
    ASSERT_NO_FATAL_FAILURE(init_db_library());
    const std::string init = init_text([&](kevr_dbb::Catalog& c) {
      c.limits.release = version;
      std::erase_if(c.objects, [](const kevr_dbb::CatModObject& x) { return x.objtype == 719 || x.objtype == 720; });
    });
    reset_library();
    ASSERT_NO_FATAL_FAILURE(init_db_library(init));
    std::filesystem::remove_all(root);
    std::filesystem::create_directory(root);
    ASSERT_EQ(kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_ALL_MODULES), 1) << err_msg;
    ASSERT_NO_FATAL_FAILURE(open_set());
  }
};

TEST_F(QtnOldRoot, VersionDecidesWhetherGicsAndCpspinMustBeThere) {
  struct Case {
    const char* version;
    int rc;
  };
  for (const Case& c : {Case{"244", 0}, Case{"245", -1}, Case{"300", -1}}) {
    SCOPED_TRACE(c.version);
    ASSERT_NO_FATAL_FAILURE(build_old(c.version));
    EXPECT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_PDES), c.rc) << err_msg;
    EXPECT_EQ(c.rc == 0, !reported(4698, 1102));
    EXPECT_EQ(q.gics_ts, nullptr);
    EXPECT_EQ(q.cpspin_ts, nullptr);
    // Built or half built, the module is loaded and releases cleanly.
    EXPECT_EQ(q.loaded, QTN_PDES);
    if (c.rc == 0) {
      ASSERT_NE(q.isa_ftnt_ts, nullptr);
      // Emptying, clearing and cutting pass over the two absent series.
      EXPECT_EQ(kevr_qtn_null(&q), 0);
      EXPECT_EQ(kevr_qtn_clear(&q, KEVR_CLEAR_ALL), 0);
      EXPECT_EQ(kevr_qtn_delrng_pde(&q, 19950101, 19990101), 0);
    }
    EXPECT_EQ(kevr_qtn_close(k, KEVR_QTN_SETID, &q), 0) << err_msg;
    EXPECT_EQ(q.loaded, 0);
    EXPECT_EQ(q.pdes_list, nullptr);
    k = -1;
    reset_library();
  }
}

TEST_F(QtnStruct, BankModulesCountTheirTwoRuns) {
  // Three item series (id 33), two footnote series (id 37), then one more
  // series of id 33 that belongs to neither run.
  ASSERT_NO_FATAL_FAILURE(init_db_library());
  const std::string init = init_text([](kevr_dbb::Catalog& c) {
    c.objects.push_back({2007, 5, 2, 37, 9, 300, "baftnts"});
    c.objects.push_back({2007, 6, 4, 33, 9, 300, "baitems"});
  });
  reset_library();
  ASSERT_NO_FATAL_FAILURE(init_db_library(init));
  ASSERT_NO_FATAL_FAILURE(build("qtnset annual=1994,8 items=3 ftnts=1\ncompany 1\nend\n"));
  ASSERT_NO_FATAL_FAILURE(open_set());
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_BANKANN), 0) << err_msg;
  EXPECT_EQ(q.baitems_num, 3);
  EXPECT_EQ(q.baftnts_num, 2);
  EXPECT_NE(q.baftnts[1], nullptr);
}

TEST_F(QtnStruct, CopyNeedsTheModuleOnBothSides) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_set());
  KEVR_QTN src{};
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &src, QTN_HEAD | QTN_IAITEMS), 0);
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_HEAD), 0);
  src.header->gvkey = 77;
  src.head_key = 77;
  src.gvkey = 77;
  EXPECT_EQ(kevr_qtn_copy(&q, &src, QTN_HEAD | QTN_IAITEMS), -1);
  EXPECT_TRUE(reported(4777, 2157));
  // The head was copied before the items failed.
  EXPECT_EQ(q.header->gvkey, 77);
  EXPECT_EQ(q.head_key, 77);
  EXPECT_EQ(q.gvkey, 77);
  kevr_qtn_free_qtn(&src, 0);
}

TEST_F(QtnStruct, EmptyingKeepsTheCompanyKey) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "r", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 1004;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
  ASSERT_EQ(q.header->gvkey, 1004);
  ASSERT_GT(q.iaitems_ts[0]->end, 0);
  ASSERT_EQ(kevr_qtn_null(&q), 0);
  EXPECT_EQ(q.header->gvkey, 0);
  EXPECT_EQ(q.header->text_160[0], 0);
  EXPECT_EQ(q.gvkey, 1004);
  EXPECT_EQ(q.head_key, 0);
  EXPECT_EQ(q.iaitems_ts[0]->end, 0);
  EXPECT_EQ(q.segprod_arr->num, 0);
  EXPECT_EQ(kevr_qtn_null(nullptr), -1);
  EXPECT_TRUE(reported(1539, 1110));
}

TEST_F(QtnStruct, ReleasesOfAClosedSetAndOfNothing) {
  ASSERT_NO_FATAL_FAILURE(init_and_build());
  ASSERT_NO_FATAL_FAILURE(open_set());
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_HEAD | QTN_SIC), 0);
  const int pos = kevr_set_search(k, KEVR_QTN_SETID);
  ASSERT_GE(pos, 0);
  KEVR_SET** sets = static_cast<KEVR_SET**>(config[k]->setdesc.tab);
  const int status = sets[pos]->status;
  sets[pos]->status = KEVR_SET_CLOSED;
  EXPECT_EQ(kevr_qtn_free(k, KEVR_QTN_SETID, &q), 0);
  EXPECT_TRUE(reported(1491, 510));
  EXPECT_EQ(q.loaded, QTN_HEAD | QTN_SIC);
  sets[pos]->status = status;
  EXPECT_EQ(kevr_qtn_free(k, KEVR_QTN_SETID, &q), 0) << err_msg;
  EXPECT_EQ(q.loaded, 0);
  EXPECT_EQ(q.settype, 0);
  EXPECT_EQ(q.linkused_arr, nullptr);
  EXPECT_EQ(kevr_qtn_free_qtn(nullptr, 0), 0);
  // The engine's release of a structure it drops keeps nothing behind
  // either (the sanitizer build checks for leaks).
  ASSERT_EQ(kevr_qtn_alloc(k, KEVR_QTN_SETID, &q, QTN_ALL_MODULES), 0);
  EXPECT_EQ(kevr_qtn_free_qtn(&q, 1), 0);
  EXPECT_EQ(q.loaded, 0);
  EXPECT_EQ(q.indsegs_num, 0);
}

}  // namespace
