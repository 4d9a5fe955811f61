// The test-database builder on the ZMB set: company descriptions read,
// written and refused, and a ZMB database that reads back record by record
// through the set's own objects and through the set's open and readers, by
// GVKEY, by position and by each secondary key.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../stocksets/stk_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_root_table.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "merged/kevr_zmb.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_msg.h"

namespace {

using kevr_dbb::Description;

// Unnamed namespaces keep this helper local, so it can share its name with the treasury tests' one
// while reading another sample.
std::string sample_text() { return kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_zmb.txt"); }

// Values are checked on the parsed sample first, then on a second description parsed from its
// formatted text. Comparing the two formatted texts alone would miss anything format leaves out,
// since it would be absent from both; the checks on again's own members close that gap.
TEST(DescribeCompanies, SampleParsesAndFormatsBackToTheSameDescription) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample_text(), &d, &err), 0) << err;
  ASSERT_EQ(d.zmb_companies.size(), 4u);
  const kevr_dbb::ZmbCompany& c = d.zmb_companies[0];
  EXPECT_EQ(c.gvkey, 1001);
  EXPECT_EQ(c.conm, "ACME HOLDINGS");
  EXPECT_FALSE(c.index);
  EXPECT_EQ(c.permco, 501);
  EXPECT_EQ(c.sic, 2834);
  ASSERT_EQ(c.securities.size(), 2u);
  EXPECT_EQ(c.securities[1].iid, "02W");
  EXPECT_EQ(c.securities[1].permno, 10002);
  EXPECT_EQ(c.securities[1].ticker, "ACMEW");
  EXPECT_EQ(c.items.size(), 4u);
  ASSERT_EQ(c.module_values.size(), 4u);
  EXPECT_EQ(c.module_values[3].module, "is_ann");
  EXPECT_EQ(c.module_values[3].value, 2400.5);
  // The fiscal-year-end month: a value of des_ann's integer series.
  EXPECT_TRUE(c.module_values[0].integer);
  EXPECT_FALSE(c.module_values[3].integer);
  ASSERT_EQ(d.zmb_companies[3].module_values.size(), 4u);
  EXPECT_EQ(d.zmb_companies[3].module_values[1].value, 12);
  EXPECT_TRUE(d.zmb_companies[2].index);
  EXPECT_EQ(d.zmb_currencies, (std::vector<std::string>{"USD", "CAD"}));
  EXPECT_EQ(kevr_dbb::check_for_set(d, kevr_dbb::kZmbSetid, &err), 0) << err;
  // Set 10 must turn the description down, as it does not hold company records.
  EXPECT_NE(kevr_dbb::check_for_set(d, 10, &err), 0);
  Description again;
  ASSERT_EQ(kevr_dbb::parse(kevr_dbb::format(d), &again, &err), 0) << err;
  EXPECT_EQ(kevr_dbb::format(again), kevr_dbb::format(d));
  // The companies themselves come back, not only the calendar.
  ASSERT_EQ(again.zmb_companies.size(), 4u);
  EXPECT_EQ(again.zmb_companies[0].securities[1].ticker, "ACMEW");
  EXPECT_EQ(again.zmb_companies[0].module_values.size(), 4u);
  EXPECT_TRUE(again.zmb_companies[3].module_values[1].integer);
  EXPECT_TRUE(again.zmb_companies[2].index);
  EXPECT_EQ(again.zmb_currencies, d.zmb_currencies);
  // Links keep their order: the second has its own end date and iid, the first was given no end.
  ASSERT_EQ(again.zmb_companies[0].links.size(), 2u);
  EXPECT_EQ(again.zmb_companies[0].links[1].linkenddt, 19980630);
  EXPECT_EQ(again.zmb_companies[0].links[1].iid, "02W");
  EXPECT_EQ(again.zmb_companies[0].links[0].linkenddt, 99999999);  // open while not given
}

TEST(DescribeCompanies, BrokenCompaniesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Among the limits shown: a period of 0 is refused because periods count from 1, 19980227
  // because the calendar holds only 19980130, and 6.5 because the series was declared as integers.
  // A link whose end lies before its start is refused with both dates named.
  const Case cases[] = {
      {"calendar 19980130\nmerged 1\nsecurity seq=4 iid=01\nend\n", "line 3: bad value of seq=4"},
      {"calendar 19980130\nmerged 1\nitem 19980130 series=4 value=1\nend\n", "line 3: bad value of series=4"},
      {"calendar 19980130\nmerged 1\nitem 19980227 series=1 value=1\nend\n", "line 3: value 19980227 is not"},
      {"calendar 19980130\nmerged 1\nitem 19980130 series=1\nend\n", "line 3: item without value="},
      {"calendar 19980130\nmerged 1\nend\nmerged 1\nend\n", "line 4: GVKEY given twice"},
      {"calendar 19980130\nmerged 1\n", "merged without end"},
      {"calendar 19980130\nmerged 1\nmaster kind=fund\nend\n", "line 3: bad value of kind=fund"},
      {"calendar 19980130\nmerged 1\nmaster permco=-3\nend\n", "line 3: bad value of permco=-3"},
      {"calendar 19980130\nmerged 1\nsecurity seq=1 cusip=1234567890123456\nend\n", "line 3: bad value of cusip=1234567890123456"},
      {"calendar 19980130\nmerged 1\nvalue module=bal period=1 value=1\nend\n", "line 3: bad value of module=bal"},
      {"calendar 19980130\nmerged 1\nvalue module=bal_ann period=0 value=1\nend\n", "line 3: bad value of period"},
      {"calendar 19980130\nmerged 1\nvalue module=bal_ann period=1\nend\n", "line 3: value without value="},
      {"calendar 19980130\nmerged 1\nvalue module=des_ann kind=text period=1 value=1\nend\n",
       "line 3: bad value of kind=text"},
      {"calendar 19980130\nmerged 1\nvalue module=des_ann kind=int period=1 value=6.5\nend\n",
       "line 3: bad value of value: an integer series"},
      {"calendar 19980130\ncurrency DOLLAR\n", "line 2: expected currency CODE"},
      {"calendar 19980130\nmerged 1\nlink linkdt=19980101 type=LC prim=P\nend\n", "line 3: a link needs"},
      {"calendar 19980130\nmerged 1\nlink linkdt=19980101 linkenddt=19970101 permno=5 type=LC prim=P\nend\n",
       "line 3: linkdt=19980101 is after linkenddt=19970101"},
  };
  for (const Case& c : cases) {
    Description d;
    std::string err;
    // Any nonzero result counts as a refusal here; the fragment then has to match, so a text
    // refused for another reason still fails the test.
    EXPECT_NE(kevr_dbb::parse(c.text, &d, &err), 0) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

// Holds the one zmb object that the reads fill again and again. It starts zeroed and is freed
// before the base fixture's teardown, also when a test stops early.
class ZmbBuildTest : public stktest::StkTest {
 protected:
  std::string root;
  KEVR_ZMB zmb{};
  void TearDown() override {
    kevr_zmb_free_zmb(&zmb, 0);
    StkTest::TearDown();
  }
};

// Goes below the set's own readers: it walks the module table and calls kevr_read for each module
// wanted, then looks at the raw rows. Errors in the stored layout thus show up apart from errors
// in key handling.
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
  // The library stays initialised from the build; only the reference is loaded again, now with the
  // built root as configuration directory.
  ASSERT_EQ(kevr_init_ref(), 0) << err_msg;
  // Limited to the two modules that the read below has object lists for.
  const int wanted = ZMB_DESCRIP | ZMB_SEC;
  const int k = kevr_zmb_open(root.c_str(), kevr_dbb::kZmbSetid, &zmb, wanted, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  // Returns nothing because ASSERT macros need a void function; calls are wrapped so that a
  // failure in here also ends the test. The objects are shared, so each call replaces what the
  // previous company left.
  auto read = [&](int gvkey) {
    KEVR_SET* s = static_cast<KEVR_SET**>(config[k]->setdesc.tab)[0];
    auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
    for (int i = 0; i < s->moddesc.tabcount; ++i) {
      // Modules are matched by their bit and not by their place in the table; one without a list
      // here gives nullptr and is skipped.
      KEVR_OBJ_ELEM* list = mems[i]->modbit == ZMB_DESCRIP ? zmb.descrip.obj_list
                            : mems[i]->modbit == ZMB_SEC   ? zmb.sec.obj_list
                                                           : nullptr;
      if (list != nullptr) {
        // Results down to -3 are accepted, and anything lower stops the read.
        ASSERT_GE(kevr_read(k, mems[i]->modnum, gvkey, list), -3) << err_msg;
      }
    }
    // Done once the modules have been read and before the checks use the item arrays of zmb.sec.
    ASSERT_EQ(kevr_zmb_map_sec_mod(&zmb.sec), 0);
  };
  ASSERT_NO_FATAL_FAILURE(read(1001));
  // The rows are read by byte position: the GVKEY is the first 32-bit integer of the master row
  // and the name starts 32 bytes into the company row. A shift in the stored layout fails here.
  EXPECT_EQ(static_cast<int32_t*>(zmb.descrip.master_row->arr)[0], 1001);
  EXPECT_STREQ(static_cast<char*>(zmb.descrip.company_row->arr) + 32, "ACME HOLDINGS");
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 2);
  int keyset = 0, seq = 0;
  // The lookup returns its results through the two pointers; the company's second security, 02W,
  // is found under keyset 52.
  EXPECT_EQ(kevr_zmb_iid_keyset_lookup(&zmb.descrip, "02W", &keyset, &seq), 0);
  EXPECT_EQ(keyset, 52);
  const KEVR_ZMB_SEC& m = zmb.sec;
  // The company's four items are two values in each series: series 1 at periods 1 and 2, series 2
  // at periods 6 and 9. The range runs from first to last value, so periods 7 and 8 lie inside it
  // without a value of their own.
  EXPECT_EQ(m.item_ts[0]->beg, 1);
  EXPECT_EQ(m.item_ts[0]->end, 2);
  EXPECT_EQ(m.item[0][2], 121.25);
  EXPECT_EQ(m.item_ts[1]->beg, 6);
  EXPECT_EQ(m.item_ts[1]->end, 9);
  EXPECT_EQ(m.item[1][9], 43.0);
  EXPECT_EQ(m.item[1][7], m.item[1][0]);  // the periods between hold the template

  ASSERT_NO_FATAL_FAILURE(read(1002));
  EXPECT_EQ(m.item[0][3], 9.75);
  // Company 1002 has no value in series 2, so the range 6 to 9 left by 1001 must be gone. m refers
  // to zmb.sec and so shows the new read.
  EXPECT_EQ(m.item_ts[1]->beg, 0);
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 1);
  EXPECT_EQ(kevr_zmb_close(k, kevr_dbb::kZmbSetid, &zmb), 0) << err_msg;
}

// A value the set's modules cannot hold (a period past the module's
// calendar, a module the set was not given) stops the build, naming it.
TEST_F(ZmbBuildTest, ValueOutsideTheModulesFailsTheWholeBuild) {
  // All three lines parse, because only the build knows which modules, periods and value types the
  // set has: a period too far, a module not in the set, and integers for a series of doubles.
  for (const char* value : {"value module=bal_ann period=500 value=3", "value module=bnk_ytd period=1 value=3",
                            "value module=bal_ann kind=int period=1 value=3"}) {
    SCOPED_TRACE(value);
    Description d;
    std::string err;
    // Company 1 is valid and comes first, so the message has to name GVKEY 5, the company at
    // fault, and not simply the first one.
    const std::string text =
        "calendar 19980130\nmerged 1\nmaster conm=\"ONE\"\nend\nmerged 5\nmaster conm=\"X\"\n" + std::string(value) + "\nend\n";
    ASSERT_EQ(kevr_dbb::parse(text, &d, &err), 0) << err;
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", kevr_dbb::options_for(d)));
    root = dir + "db/";
    // Clears what the previous value's build left, so each build starts in an empty directory.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    EXPECT_NE(kevr_dbb::build(root, d, kevr_dbb::kZmbSetid, &err), 0);
    // The message quotes the statement without its value, so the last 8 characters, the length of
    // " value=3", are cut off. The first case then looks for "GVKEY 5: value module=bal_ann
    // period=500". A new case must end in a value of the same length.
    EXPECT_NE(err.find("GVKEY 5: " + std::string(value, std::strlen(value) - 8)), std::string::npos) << err;
  }
}

// A built root opened through the set's own open: every record reads back by
// GVKEY, by position and by each of its secondary keys, and the reference
// files the builder wrote load with the open.
class ZmbBuiltRootTest : public ZmbBuildTest {
 protected:
  // Stays at -1 until an open succeeds, which tells TearDown whether there is anything to close.
  int k = -1;
  // The open and the reads of the tests use the same mask or a part of it, so no read asks for a
  // module that was not opened.
  static constexpr int kWanted = ZMB_DESCRIP | ZMB_SEC | ZMB_BAL_ANN | ZMB_IS_ANN;

  // The order matters: the library is set up first, the root is built, and only then does the
  // configuration directory move to the root, so that kevr_init_ref loads the reference the
  // builder wrote. The handle goes into k for TearDown to close.
  void open_built(const Description& d) {
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", kevr_dbb::options_for(d)));
    root = dir + "db/";
    std::filesystem::create_directories(root);
    std::string err;
    ASSERT_EQ(kevr_dbb::build(root, d, kevr_dbb::kZmbSetid, &err), 0) << err;
    kevr_set_config_dir(root.c_str());
    ASSERT_EQ(kevr_init_ref(), 0) << err_msg;
    k = kevr_zmb_open(root.c_str(), kevr_dbb::kZmbSetid, &zmb, kWanted, "R", 0);
    ASSERT_GE(k, 0) << err_msg;
  }
  void TearDown() override {
    // Closing comes before the base class frees zmb, as the close still takes that object. The
    // check is not fatal, so the objects are freed even when the close fails.
    if (k >= 0) { EXPECT_EQ(kevr_zmb_close(k, kevr_dbb::kZmbSetid, &zmb), 0) << err_msg; }
    ZmbBuildTest::TearDown();
  }
};

TEST_F(ZmbBuiltRootTest, SampleReadsBackByGvkeyPositionAndEverySecondaryKey) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample_text(), &d, &err), 0) << err;
  ASSERT_NO_FATAL_FAILURE(open_built(d));
  const int setid = kevr_dbb::kZmbSetid;

  // The readers take the key by pointer, and the walks below also get the key found back through
  // it.
  int key = 1001;
  ASSERT_EQ(kevr_zmb_read(k, setid, &key, 0, &zmb, kWanted), 0) << err_msg;
  EXPECT_EQ(zmb.descrip.master->gvkey, 1001);
  EXPECT_STREQ(zmb.descrip.company->conm, "ACME HOLDINGS");
  EXPECT_EQ(zmb.descrip.seclist_arr->num, 2);
  EXPECT_EQ(zmb.sec.item[0][2], 121.25);
  EXPECT_EQ(zmb.sec.item[1][9], 43.0);
  EXPECT_EQ(zmb.bal_ann.item_ts[0]->beg, 1);
  EXPECT_EQ(zmb.bal_ann.item[0][1], 1500.25);
  EXPECT_EQ(zmb.bal_ann.item[1][1], 900.0);
  EXPECT_EQ(zmb.is_ann.item[0][1], 2400.5);
  EXPECT_EQ(zmb.is_ann.item_ts[1]->beg, 0);  // no value given: empty
  key = 1002;
  ASSERT_EQ(kevr_zmb_read(k, setid, &key, 0, &zmb, kWanted), 0) << err_msg;
  EXPECT_EQ(zmb.sec.item[0][3], 9.75);
  EXPECT_EQ(zmb.bal_ann.item_ts[0]->beg, 0);  // the other key emptied the modules first

  // Positions over all records, and over companies only or indexes only
  // (the index 1003 passed over in both directions).
  using Reader = int (*)(int, int, int*, int, KEVR_ZMB*, int);
  // The three readers share one signature, so a function pointer lets a single loop walk all
  // records, companies only and indexes only.
  struct Walk {
    const char* name;
    Reader read;
    int flag;
    std::vector<int> gvkeys;
  };
  const Walk walks[] = {
      {"all forward", kevr_zmb_read, KEVR_KEY_FIRST, {1001, 1002, 1003, 1004}},
      {"all backward", kevr_zmb_read, KEVR_KEY_LAST, {1004, 1003, 1002, 1001}},
      {"companies forward", kevr_zmb_read_gvkey, KEVR_KEY_FIRST, {1001, 1002, 1004}},
      {"companies backward", kevr_zmb_read_gvkey, KEVR_KEY_LAST, {1004, 1002, 1001}},
      {"indexes", kevr_zmb_read_gvkeyx, KEVR_KEY_FIRST, {1003}},
  };
  for (const Walk& w : walks) {
    std::vector<int> seen;
    // The walk starts from the flag and not from a key, so the 0 in at is only a placeholder that
    // the first read replaces.
    int flag = w.flag, at = 0, rc;
    while ((rc = w.read(k, setid, &at, flag, &zmb, kWanted)) == 0) {
      seen.push_back(at);
      EXPECT_EQ(zmb.descrip.master->gvkey, at) << w.name;
      // Taken from w.flag and not from flag, which has already changed after the first step:
      // tested against flag, a forward walk would turn to KEVR_KEY_PREV on its second record.
      flag = w.flag == KEVR_KEY_FIRST ? KEVR_KEY_NEXT : KEVR_KEY_PREV;
    }
    // The walk must end with -4, the end of the records, and not with some other error. Companies
    // backward read 1004, 1002 and 1001, and the fourth call returns -4.
    EXPECT_EQ(rc, -4) << w.name << err_msg;
    // Comparing the whole list catches a record skipped, repeated or out of order.
    EXPECT_EQ(seen, w.gvkeys) << w.name;
  }

  struct IntKey {
    const char* name;
    Reader read;
    int key, gvkey;
  };
  for (const IntKey& c : {IntKey{"permno", kevr_zmb_read_permno, 10002, 1001},
                          IntKey{"permco", kevr_zmb_read_permco, 502, 1002},
                          IntKey{"sic", kevr_zmb_read_sic, 1040, 1002}}) {
    // A copy, because the reader may write to the key; after an exact match it must still hold the
    // value asked for.
    int v = c.key;
    ASSERT_EQ(c.read(k, setid, &v, 0, &zmb, kWanted), 0) << c.name << err_msg;
    EXPECT_EQ(v, c.key) << c.name;
    EXPECT_EQ(zmb.descrip.master->gvkey, c.gvkey) << c.name;
  }
  using TextReader = int (*)(int, int, char*, int, KEVR_ZMB*, int);
  struct TextKey {
    const char* name;
    TextReader read;
    const char* key;
    int gvkey;
  };
  for (const TextKey& c : {TextKey{"cusip", kevr_zmb_read_cus, "08555510", 1002},
                           TextKey{"ticker", kevr_zmb_read_tic, "ACMEW", 1001}}) {
    // The text readers take a writable char pointer, so the literal is copied into a buffer; the
    // longest key here has 8 characters and fits with its terminating zero.
    char v[16];
    std::snprintf(v, sizeof v, "%s", c.key);
    ASSERT_EQ(c.read(k, setid, v, 0, &zmb, kWanted), 0) << c.name << err_msg;
    EXPECT_EQ(zmb.descrip.master->gvkey, c.gvkey) << c.name;
  }
  // The index has no securities, hence no PERMNO: the index's last entry is
  // a company's.
  key = 0;
  // Here key is output only and receives the last PERMNO of the index.
  ASSERT_EQ(kevr_zmb_read_permno(k, setid, &key, KEVR_KEY_LAST, &zmb, kWanted), 0) << err_msg;
  EXPECT_EQ(key, 10007);
  EXPECT_EQ(zmb.descrip.master->gvkey, 1004);

  // The reference files: an empty cross-reference (six zero counts) and the
  // global file's two currency rows (a count, 16 + 128 bytes a row, six zero
  // group counts).
  EXPECT_EQ(std::filesystem::file_size(root + "kevr_zmb_xpf_ref.bin"), 24u);
  // The sum is 4 + 2 * 144 + 24 = 316 bytes; a third currency would add 144.
  EXPECT_EQ(std::filesystem::file_size(root + "kevr_zmb_global.bin"), 4u + 2u * (16u + 128u) + 24u);
  // An empty cross-reference still counts as loaded, which separates a file with no entries from
  // one that was not read.
  EXPECT_NE(zmb.xpf_ref.loaded, 0);
  EXPECT_EQ(zmb.xpf_ref.num_refcode, 0);
  // Fatal, as the two rows below are reached through pointers that exist only for the currencies
  // counted. Their order is that of the description.
  ASSERT_EQ(zmb.global.num_currency, 2);
  EXPECT_STREQ(zmb.global.currency[0]->bytes_16, "USD");
  EXPECT_STREQ(zmb.global.currency[1]->bytes_16, "CAD");
}

// The generator's records build and read back, each company by the PERMNO
// of each of its securities and by its PERMCO.
TEST_F(ZmbBuiltRootTest, GeneratedRecordsReadBackByTheirKeys) {
  const Description d = kevr_dbb::generate_merged(12, 30, 4);
  ASSERT_EQ(d.zmb_companies.size(), 12u);
  // Equal arguments give the same records, and another third argument gives different ones.
  EXPECT_EQ(kevr_dbb::format(kevr_dbb::generate_merged(12, 30, 4)), kevr_dbb::format(d));
  EXPECT_NE(kevr_dbb::format(kevr_dbb::generate_merged(12, 30, 5)), kevr_dbb::format(d));
  ASSERT_NO_FATAL_FAILURE(open_built(d));
  const int setid = kevr_dbb::kZmbSetid;
  int indexes = 0;
  for (const kevr_dbb::ZmbCompany& c : d.zmb_companies) {
    SCOPED_TRACE("GVKEY " + std::to_string(c.gvkey));
    int key = c.gvkey;
    ASSERT_EQ(kevr_zmb_read(k, setid, &key, 0, &zmb, kWanted), 0) << err_msg;
    EXPECT_EQ(zmb.descrip.seclist_arr->num, int(c.securities.size()));
    // Series 1 holds a price every month.
    EXPECT_EQ(zmb.sec.item_ts[0]->beg, 1);
    EXPECT_EQ(zmb.sec.item_ts[0]->end, 30);
    // Item 29, counted from 0, is the value of period 30, counted from 1. This holds because the
    // generator lists series 1 first, in date order.
    EXPECT_EQ(zmb.sec.item[0][30], c.items[29].value);
    for (const kevr_dbb::ZmbModuleValue& v : c.module_values) {
      // Anything other than bal_ann is looked up in is_ann, which fits only while the generated
      // values stay within these two modules.
      const KEVR_ZMB_ITEM_MOD& m = v.module == "bal_ann" ? zmb.bal_ann : zmb.is_ann;
      EXPECT_EQ(m.item[v.series - 1][v.period], v.value) << v.module << " " << v.period;
    }
    if (c.index) {
      ++indexes;
      int x = c.gvkey;
      EXPECT_EQ(kevr_zmb_read_gvkeyx(k, setid, &x, 0, &zmb, kWanted), 0) << err_msg;
      // An index has no securities or PERMCO to be found by, so it is checked through its own
      // reader and the loop moves on.
      continue;
    }
    // These reads fill zmb again, so they come after the checks of the record's values. Each
    // security must lead back to the company that owns it.
    for (const kevr_dbb::ZmbSecurity& s : c.securities) {
      int permno = s.permno;
      ASSERT_EQ(kevr_zmb_read_permno(k, setid, &permno, 0, &zmb, kWanted), 0) << err_msg;
      EXPECT_EQ(zmb.descrip.master->gvkey, c.gvkey);
    }
    int permco = c.permco;
    ASSERT_EQ(kevr_zmb_read_permco(k, setid, &permco, 0, &zmb, kWanted), 0) << err_msg;
    EXPECT_EQ(zmb.descrip.master->gvkey, c.gvkey);
  }
  // Exactly two of the twelve records are indexes, so the branch above is known to have run.
  EXPECT_EQ(indexes, 2);
  ASSERT_EQ(zmb.global.num_currency, 3);
}

}  // namespace

namespace {

// The sample's link histories: 1001 linked to 10001 (primary) and to 10002
// (not primary), 1002 to 10003. The composite read finds them through the
// link indexes, index 12 listing the primary links only.
TEST_F(ZmbBuiltRootTest, LinkHistoriesReachTheCompositeRead) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample_text(), &d, &err), 0) << err;
  ASSERT_NO_FATAL_FAILURE(open_built(d));
  std::vector<int> months;
  for (int m = 1; m <= 12; ++m) months.push_back(kevr_testing::month_end(1998, m));
  // The composite read takes a monthly calendar from its caller; this one holds the twelve month
  // ends of 1998 and is freed after the loop.
  KEVR_CAL* mcal = kevr_testing::make_calendar(months, KEVR_CALID_MONTHLY, KEVR_CAL_ARR_DATE, 0);
  struct Case {
    int permno, keytype, rc, gvkey;
  };
  // PERMNO 10002 shows the difference between the indexes: its link is not primary, so it is found
  // through KEVR_SCD_PERM_IID but gives -2 through KEVR_SCD_PPERM_IID. 10004 gives -2 even through
  // the index of all links. The gvkey of 0 in these rows is not compared.
  const Case cases[] = {{10001, KEVR_SCD_PERM_IID, 0, 1001},  {10001, KEVR_SCD_PPERM_IID, 0, 1001},
                        {10002, KEVR_SCD_PERM_IID, 0, 1001},  {10002, KEVR_SCD_PPERM_IID, -2, 0},
                        {10003, KEVR_SCD_PPERM_IID, 0, 1002}, {10004, KEVR_SCD_PERM_IID, -2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.permno) + " through index " + std::to_string(c.keytype));
    // Empties the objects first, so that a result left by the previous case cannot pass for this
    // one's.
    ASSERT_EQ(kevr_zmb_null(&zmb), 0);
    int key = c.permno;
    ASSERT_EQ(kevr_zmb_read_all(k, kevr_dbb::kZmbSetid, &key, c.keytype, 0, &zmb, ZMB_DESCRIP | ZMB_SEC, 1, mcal), c.rc)
        << err_msg;
    if (c.rc != 0) continue;
    // The composite is keyed by the PERMNO asked for, while its company record keeps the GVKEY the
    // link led to.
    EXPECT_EQ(zmb.zmbid, c.permno);
    EXPECT_EQ(zmb.descrip.company->gvkey, c.gvkey);
    // The one security of the composite is the linked one, renamed.
    ASSERT_EQ(zmb.descrip.seclist_arr->num, 1);
    // The iid no longer tells which security was linked: for 10002 the company's own list has 02W,
    // and the composite shows 01X just as it does for 10001.
    EXPECT_STREQ(zmb.descrip.seclist[0].iid, "01X");
  }
  kevr_obj_free_cal(&mcal, 0);
}

}  // namespace
