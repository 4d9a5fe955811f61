// Item handles on databases the builder writes, and the reference data every
// database carries: a handle is created on a stock and an index database and
// released again; the reference is chosen by directory or, for applications
// that allow it, from the library directory's fallbacks; every data item the
// reference gives a set binds to an object of that set's structure, within
// its width; a reference whose keys do not fit their key records is refused;
// and creating and releasing a handle many times leaves nothing behind.
#include <filesystem>

#include "../stocksets/stk_fixture.h"
#include "dbb_catalog.h"
#include "itm_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing_db.h"
#include "objects/kevr_cmp.h"
#include "objects/kevr_stored.h"
#include "stocksets/kevr_ind.h"

using namespace itmtest;

namespace {

class ItmDbTest : public kevr_testing::FreshLibraryTest {
 protected:
  ItmDbTest() : FreshLibraryTest("kevr_itmdb_", true) {}
  std::string stocks, indexes, empty;
  kevr_dbb::InitOptions opt;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    FreshLibraryTest::SetUp();
    setenv("KEVR_TRACE", "em", 1);
    stocks = dir + "stocks/";
    indexes = dir + "indexes/";
    empty = dir + "empty/";
    for (const std::string& d : {stocks, indexes, empty}) std::filesystem::create_directory(d);
    kevr_dbb::Description sd, id;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(stktest::kSmall, &sd, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_indexes.txt"), &id, &err),
              0)
        << err;
    opt = kevr_dbb::options_for(id);
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
    ASSERT_EQ(kevr_dbb::build(stocks, sd, 10, opt, &err), 0) << err << err_msg;
    ASSERT_EQ(kevr_dbb::build(indexes, id, 440, opt, &err), 0) << err << err_msg;
    err_msg[0] = '\0';
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
    FreshLibraryTest::TearDown();
  }
  // Opens the handle's set again with every module, as the handle's open
  // does with the modules its items want.
  void open_all_modules() {
    KEVR_ITM_SET* s = h->itm_set;
    void* table[KEVR_SET_TABLE_SIZE] = {};
    table[s->settype] = s->db_struct;
    const int all = s->settype == KEVR_SETTYPE_STK ? STK_ALL_MODULES : IND_ALL_MODULES;
    ASSERT_GE(kevr_set_open_noinit(s->settype, s->dbpath, s->setid, table, all, "r", 0), 0) << err_msg;
  }
  // Every data item of the handle's keyset binds to an object of the set
  // structure, of the kind its object id gives, holding the item's value
  // (at the member's offset for structure members) within the object's
  // element size. Every data item of the keyset binds; the number bound.
  int bind_every_item(int keyset) {
    KEVR_CA_REF* ref = h->ca_ref;
    int bound = 0, items = 0;
    auto* rows = static_cast<KEVR_DATA_ITM*>(ref->kevr_data_itm_arr->arr);
    for (int i = 0; i < ref->kevr_data_itm_arr->num; ++i) {
      KEVR_DATA_ITM& d = rows[i];
      if (d.keyset != keyset || d.modflag[0] != 'N') continue;
      ++items;
      KEVR_ITM_INFO key{};
      std::memcpy(key.itm_name, d.itm_name, sizeof key.itm_name);
      const int at = kevr_bsearch(&key, ref->kevr_itm_info_arr->arr, ref->kevr_itm_info_arr->num,
                                  int(sizeof(KEVR_ITM_INFO)), kevr_cmp_itm_info, KEVR_SEARCH_EXACT);
      EXPECT_GE(at, 0) << d.itm_name << " has no item row";
      if (at < 0) continue;
      KEVR_ITM_INFO* info = static_cast<KEVR_ITM_INFO*>(ref->kevr_itm_info_arr->arr) + at;
      KEVR_ITM* it = item(d.itm_name, keyset);
      it->itm_info = info;
      it->data_itm = &d;
      EXPECT_EQ(kevr_itm_bind_itm(h, it), 0) << d.itm_name << ": " << err_msg;
      int kind = 0;
      EXPECT_EQ(kevr_ref_objtype_lookup(ref, d.objid, &kind), 0) << d.itm_name;
      EXPECT_EQ(it->objtype, kind) << d.itm_name;
      int elem = 0;
      if (it->objtype == KEVR_OBJ_TS) elem = static_cast<KEVR_TIMESERIES*>(it->obj)->size;
      if (it->objtype == KEVR_OBJ_ARR) elem = static_cast<KEVR_ARRAY*>(it->obj)->size;
      if (it->objtype == KEVR_OBJ_ROW) elem = static_cast<KEVR_ROW*>(it->obj)->size;
      KEVR_STRUCT_MBR* mbr = nullptr;
      const int offset = kevr_ref_struct_mbr_alt_lookup(ref, d.itm_name, &mbr) == 0 ? mbr->*KEVR_STRUCT_MBR_OFFSET : 0;
      EXPECT_LE(offset + info->len, elem) << d.itm_name;
      if (it->objtype != 0) ++bound;
      kevr_itm_free_itm(&it);
    }
    EXPECT_EQ(bound, items);
    return bound;
  }
};

TEST_F(ItmDbTest, HandleOnAStockDatabase) {
  ASSERT_EQ(kevr_itm_init(&h, stocks.c_str(), 31, "stk1"), 0) << err_msg;
  EXPECT_EQ(h->app_id, 31);
  EXPECT_STREQ(h->app_name, "stk1");
  EXPECT_STREQ(h->keytype, "permno");
  ASSERT_NE(h->itm_set, nullptr);
  EXPECT_GE(h->itm_set->kevrnum, 0);
  EXPECT_EQ(h->itm_set->settype, KEVR_SETTYPE_STK);
  EXPECT_EQ(h->ca_ref, kevr_getref(h->itm_set->kevrnum));
  EXPECT_STREQ(h->itm_set->altinitdir, stocks.c_str());  // the path as given, no second '/'
  EXPECT_EQ(ovu_altinitdir[0], '\0');
  EXPECT_EQ(ovu_altinitfile[0], '\0');

  // The application's groups in group order, the header group first.
  ASSERT_EQ(h->itm_grp_arr->num, 12);
  EXPECT_STREQ(h->itm_grp[0].grp_info->grp_name, "STKHDR_ALL");
  for (int g = 1; g < 12; ++g)
    EXPECT_LT(h->itm_grp[g - 1].grp_info->grp_seq_num, h->itm_grp[g].grp_info->grp_seq_num);
  // Available items sorted by name, each in its group.
  ASSERT_GT(h->itm_avail_arr->num, 40);
  for (int i = 1; i < h->itm_avail_arr->num; ++i)
    EXPECT_LE(kevr_cmp_itm_avail(&h->itm_avail[i - 1], &h->itm_avail[i]), 0) << i;
  KEVR_ITM_AVAIL prc{};
  std::strcpy(prc.itm_name, "PRC");
  const int at = kevr_bsearch(&prc, h->itm_avail, h->itm_avail_arr->num, int(sizeof prc), kevr_cmp_itm_avail,
                              KEVR_SEARCH_EXACT);
  ASSERT_GE(at, 0);
  EXPECT_STREQ(h->itm_grp[h->itm_avail[at].grp_num - 1].grp_info->grp_name, "PRICES");

  // The default date range: the year up to the database's cut date.
  char* cut = nullptr;
  ASSERT_EQ(kevr_getinfo_cutoff_date(h->itm_set->kevrnum, &cut), 0);
  EXPECT_EQ(kevr_itm_set_hndl_daterng(h), 0) << cut;
  EXPECT_GT(h->end_date, 20000101);
  EXPECT_EQ(h->end_date - h->beg_date, 10000);

  open_all_modules();
  EXPECT_GT(bind_every_item(10), 50);
}

TEST_F(ItmDbTest, HandleOnAnIndexDatabase) {
  ASSERT_EQ(kevr_itm_init(&h, indexes.c_str(), 35, "ind1"), 0) << err_msg;
  EXPECT_STREQ(h->keytype, "indno");
  EXPECT_EQ(h->itm_set->settype, KEVR_SETTYPE_IND);
  EXPECT_STREQ(h->itm_grp[0].grp_info->grp_name, "INDHDRG");
  open_all_modules();
  EXPECT_GT(bind_every_item(440), 20);
}

TEST_F(ItmDbTest, ReferenceByDirectoryOrFallback) {
  // Application 7 needs the directory's own reference.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init(&h, empty.c_str(), 7, "zmb1"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - invalid dbpath " + empty + "\n");
  EXPECT_EQ(kevr_itm_free_all(&h), 0);

  // 1 and 20 take the library directory's fallbacks; neither is served by
  // the set ids of these databases.
  struct Case {
    int app;
    const char* file;
  };
  for (const Case& c : {Case{1, "kevr_ca_ref_dstkind.bin"}, Case{20, "kevr_ca_ref_mstkind.bin"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_itm_init(&h, empty.c_str(), c.app, "app"), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(ref_file_spec), dir + c.file) << c.app;
    EXPECT_EQ(h->ca_ref, &ca_ref_init) << c.app;
    EXPECT_EQ(kevr_itm_free_all(&h), 0);
  }

  // A path with no room for the reference file's name is refused.
  const std::string longpath(250, 'x');
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init(&h, longpath.c_str(), 31, "stk1"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - invalid dbpath " + longpath + "\n");
  EXPECT_EQ(kevr_itm_free_all(&h), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init(&h, "", 31, "stk1"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Please provide database path\n");
}

TEST_F(ItmDbTest, DatabaseThatDoesNotServeTheApplication) {
  kevr_dbb::Catalog c = kevr_dbb::catalog_for(opt);
  for (kevr_dbb::CatApp& a : c.apps)
    if (a.app_id == 31) a.setid = 0;
  std::string err;
  ASSERT_EQ(kevr_dbb::write_reference(stocks + "kevr_ca_ref_2.bin", c, &err), 0) << err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init(&h, stocks.c_str(), 31, "stk1"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Database is incompatible with this application\n");
  EXPECT_TRUE(kevr_testing::reported(9999, 50));
  // An application the reference does not know is refused alike.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_init(&h, stocks.c_str(), 99, "none"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Database is incompatible with this application\n");
}

TEST_F(ItmDbTest, KeyItemsOutsideTheirKeyRecordAreRefused) {
  struct Case {
    const char* item;
    int offset;
    bool ok;
  };
  // KYPERMNO (4 bytes) in a record of type 230 (8 bytes); KYCUSIP (16) in 231 (20).
  for (const Case& k : {Case{"KYPERMNO", 4, true}, Case{"KYPERMNO", 6, false}, Case{"KYPERMNO", -1, false},
                        Case{"KYCUSIP", 4, true}, Case{"KYCUSIP", 5, false}}) {
    kevr_dbb::Catalog c = kevr_dbb::catalog_for(opt);
    for (kevr_dbb::CatKeyElem& e : c.keyelems)
      if (e.app_id == 31)
        for (kevr_dbb::CatKeyItem& i : e.inputs)
          if (i.item == k.item) i.offset = k.offset;
    std::string err;
    ASSERT_EQ(kevr_dbb::write_reference(stocks + "kevr_ca_ref_2.bin", c, &err), 0) << err;
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_itm_init(&h, stocks.c_str(), 31, "stk1"), k.ok ? 0 : -1) << k.item << " at " << k.offset;
    EXPECT_EQ(kevr_testing::reported(9999, 1740), !k.ok) << k.item << " at " << k.offset;
    EXPECT_EQ(kevr_itm_close(&h), 0) << err_msg;
  }
}

TEST_F(ItmDbTest, ManyHandlesLeaveNothingBehind) {
  // The sanitizer build reports any block a handle leaves; every root is
  // closed again, so the root table ends as it began.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(kevr_itm_init(&h, i % 2 ? stocks.c_str() : indexes.c_str(), i % 2 ? 31 : 35, "app"), 0)
        << i << ": " << err_msg;
    ASSERT_EQ(kevr_itm_close(&h), 0) << i << ": " << err_msg;
    ASSERT_EQ(h, nullptr);
  }
  for (int r = 0; r < max_num_roots; ++r) EXPECT_EQ(config[r], nullptr) << r;
}

}  // namespace
