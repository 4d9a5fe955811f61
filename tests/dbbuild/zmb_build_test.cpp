// The test-database builder on the ZMB set: company descriptions read,
// written and refused, and a ZMB database that reads back record by record
// through the set's own objects.
#include <filesystem>

#include "../stocksets/stk_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "merged/kevr_zmb.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_dbb::Description;

std::string sample_text() { return kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_zmb.txt"); }

TEST(DescribeCompanies, SampleParsesAndFormatsBackToTheSameDescription) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample_text(), &d, &err), 0) << err;
  ASSERT_EQ(d.zmb_companies.size(), 2u);
  const kevr_dbb::ZmbCompany& c = d.zmb_companies[0];
  EXPECT_EQ(c.gvkey, 1001);
  EXPECT_EQ(c.conm, "ACME HOLDINGS");
  ASSERT_EQ(c.securities.size(), 2u);
  EXPECT_EQ(c.securities[1].iid, "02W");
  EXPECT_EQ(c.items.size(), 4u);
  EXPECT_EQ(kevr_dbb::check_for_set(d, kevr_dbb::kZmbSetid, &err), 0) << err;
  EXPECT_NE(kevr_dbb::check_for_set(d, 10, &err), 0);
  Description again;
  ASSERT_EQ(kevr_dbb::parse(kevr_dbb::format(d), &again, &err), 0) << err;
  EXPECT_EQ(kevr_dbb::format(again), kevr_dbb::format(d));
}

TEST(DescribeCompanies, BrokenCompaniesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"calendar 19980130\nmerged 1\nsecurity seq=4 iid=01\nend\n", "line 3: bad value of seq=4"},
      {"calendar 19980130\nmerged 1\nitem 19980130 series=3 value=1\nend\n", "line 3: bad value of series=3"},
      {"calendar 19980130\nmerged 1\nitem 19980227 series=1 value=1\nend\n", "line 3: value 19980227 is not"},
      {"calendar 19980130\nmerged 1\nitem 19980130 series=1\nend\n", "line 3: item without value="},
      {"calendar 19980130\nmerged 1\nend\nmerged 1\nend\n", "line 4: GVKEY given twice"},
      {"calendar 19980130\nmerged 1\n", "merged without end"},
  };
  for (const Case& c : cases) {
    Description d;
    std::string err;
    EXPECT_NE(kevr_dbb::parse(c.text, &d, &err), 0) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

class ZmbBuildTest : public stktest::StkTest {
 protected:
  std::string root;
  KEVR_ZMB zmb{};
  void TearDown() override {
    kevr_zmb_free_zmb(&zmb, 0);
    StkTest::TearDown();
  }
};

TEST_F(ZmbBuildTest, SampleReadsBackRecordByRecord) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample_text(), &d, &err), 0) << err;
  ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", kevr_dbb::options_for(d)));
  root = dir + "db/";
  std::filesystem::create_directories(root);
  ASSERT_EQ(kevr_dbb::build(root, d, kevr_dbb::kZmbSetid, &err), 0) << err;
  EXPECT_TRUE(std::filesystem::exists(root + "zmb_sec_mod_5100.bin"));
  EXPECT_TRUE(std::filesystem::exists(root + ca_ref_file_name));

  // Read each company's modules into the set's objects, as a read does.
  kevr_set_config_dir(root.c_str());
  ASSERT_EQ(kevr_init_ref(), 0) << err_msg;
  const int wanted = ZMB_DESCRIP | ZMB_SEC;
  const int k = kevr_zmb_open(root.c_str(), kevr_dbb::kZmbSetid, &zmb, wanted, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  auto read = [&](int gvkey) {
    KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
    auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int i = 0; i < s->moddesc.tabcount; ++i) {
      KEVR_OBJ_ELEM* list = mems[i]->modbit == ZMB_DESCRIP ? zmb.descrip.obj_list
                            : mems[i]->modbit == ZMB_SEC   ? zmb.sec.obj_list
                                                           : nullptr;
      if (list != nullptr) {
        ASSERT_GE(kevr_read(k, mems[i]->modnum, gvkey, list), -3) << err_msg;
      }
    }
    ASSERT_EQ(kevr_zmb_map_sec_mod(&zmb.sec), 0);
  };
  ASSERT_NO_FATAL_FAILURE(read(1001));
  EXPECT_EQ(static_cast<int32_t*>(zmb.descrip.master_row->arr)[0], 1001);
  EXPECT_STREQ(static_cast<char*>(zmb.descrip.company_row->arr) + 32, "ACME HOLDINGS");
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 2);
  int keyset = 0, seq = 0;
  EXPECT_EQ(kevr_zmb_iid_keyset_lookup(&zmb.descrip, "02W", &keyset, &seq), 0);
  EXPECT_EQ(keyset, 52);
  const KEVR_ZMB_SEC& m = zmb.sec;
  EXPECT_EQ(m.item_ts[0]->beg, 1);
  EXPECT_EQ(m.item_ts[0]->end, 2);
  EXPECT_EQ(m.item[0][2], 121.25);
  EXPECT_EQ(m.item_ts[1]->beg, 6);
  EXPECT_EQ(m.item_ts[1]->end, 9);
  EXPECT_EQ(m.item[1][9], 43.0);
  EXPECT_EQ(m.item[1][7], m.item[1][0]);  // the periods between hold the template

  ASSERT_NO_FATAL_FAILURE(read(1002));
  EXPECT_EQ(m.item[0][3], 9.75);
  EXPECT_EQ(m.item_ts[1]->beg, 0);
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 1);
  EXPECT_EQ(kevr_zmb_close(k, kevr_dbb::kZmbSetid, &zmb), 0) << err_msg;
}

}  // namespace
