// The init file: keys, the nine tables, the scanning rules, linking and release.
#include "roots_fixture.h"
#include "roots/kevr_config.h"
#include "storage/kevr_msg.h"

namespace {

using rootstest::RootsTest;

// Every key and table type, with a repeated key, an unknown key, names with
// blanks, repeated ids and codes for linking, and unmatched links.
const char kFullInit[] =
    "maxroots 3\n"
    "maxmods 20\n"
    "maxsets 8\n"
    "maxcals 10\n"
    "maxcalind abc\n"
    "maxscnds 4\n"
    "futurekey 7\n"
    "maxkeys 100000\n"
    "addrbufsize 4096\n"
    "bufmultsize 2\n"
    "logflag 0\n"
    "numerrmsgs 12x\n"
    "errprintflag 3\n"
    "errlogflag 0\n"
    "defaultpriv -1\n"
    "configpath /data/kevr/\n"
    "dpath_dstk d1\n"
    "dpath_mstk d2\n"
    "dpath_qtn d3\n"
    "installtime t1\n"
    "modtime t2\n"
    "operversion V1.0\n"
    "maxroots 5\n"
    "numsettypes 2\n"
    "10 1 3 Daily Stock Set\n"
    "1 1 Header Module\n"
    "3 2 Index Module\n"
    "9 4 Lost Module\n"
    "20 3 1 Index Set\n"
    "2 1 Price Module\n"
    "numsetids 2\n"
    "100 10 Stock ids\n"
    "200 20 Index ids\n"
    "nummodids 4\n"
    "1 50 Header\n"
    "2 60 Prices\n"
    "3 70 Index without type\n"
    "1 55 Header again\n"
    "nummodtypes 4\n"
    "50 2 0 0 1000 0 0 0 Header Type\n"
    "501 0 0 0 header row\n"
    "999 1 0 0 unknown object\n"
    "55 0 0 0 1000 0 0 0 Header Type B\n"
    "60 1 10 2 2000 1 2 3 Price Type\n"
    "503 20000 100 3 prices\n"
    "55 0 4 4 500 0 0 0 Header Type C\n"
    "numobjtypes 3\n"
    "501 5 50 0 header\n"
    "503 2 1 1 price series\n"
    "501 5 50 7 header again\n"
    "numcaltypes 1\n"
    "100 260 1 2 Daily Calendar\n"
    "numscdtypes 2\n"
    "1 231 0 64 4096\n"
    "2 232 5 32 8192\n"
    "numcalids 1\n"
    "999 999 first table\n"
    "numcalids 2\n"
    "100 100 Daily\n"
    "101 100 Monthly\n"
    "numscdids 1\n"
    "1 1 permno index\n";

// Each test writes its text to kevrdb_init.dat and reads it into cfg, which starts zeroed. The
// read allocates the tables inside cfg, so TearDown releases them, also after a read that failed
// part way.
class InitFileTest : public RootsTest {
 protected:
  KEVR_INIT_CONFIG cfg{};
  void SetUp() override {
    RootsTest::SetUp();
    pretend_initialised();
  }
  void TearDown() override {
    kevr_freeconfig(&cfg);
    RootsTest::TearDown();
  }
  int read(const char* text) { return kevr_init_config_from_file(&cfg, write("kevrdb_init.dat", text).c_str()); }
};

TEST_F(InitFileTest, ReadsEveryKeyAndTable) {
  ASSERT_EQ(read(kFullInit), 0) << reports();
  EXPECT_EQ(cfg.maxroots, 5);  // the last value wins
  EXPECT_EQ(cfg.maxmods, 20);
  EXPECT_EQ(cfg.maxsets, 8);
  EXPECT_EQ(cfg.maxcals, 10);
  EXPECT_EQ(cfg.maxcalind, 0);   // not a number
  EXPECT_EQ(cfg.maxscnds, 4);    // the unknown key before it took its value with it
  // In the text this key follows "futurekey 7". Had only the unknown word been skipped, the 7
  // would be taken for a key, maxkeys for its value, and 100000 would never arrive here.
  EXPECT_EQ(cfg.maxkeys, 100000);
  EXPECT_EQ(cfg.addrbufsize, 4096);
  EXPECT_EQ(cfg.bufmultsize, 2);
  EXPECT_EQ(cfg.numerrmsgs, 12);  // leading digits
  EXPECT_EQ(cfg.errprintflag, 3);
  EXPECT_EQ(cfg.defaultpriv, -1);
  EXPECT_STREQ(cfg.configpath, "/data/kevr/");
  EXPECT_STREQ(cfg.dpath_qtn, "d3");
  EXPECT_STREQ(cfg.modtime, "t2");
  EXPECT_STREQ(cfg.operversion, "V1.0");

  // The row "10 1 3 Daily Stock Set" gives settype, setflag, the number of members and the name.
  // The 3 makes the next three lines members, each with modid, modbit and name, before the next
  // set type is read.
  ASSERT_EQ(cfg.numsettypes, 2);
  EXPECT_EQ(cfg.settypes[0].settype, 10);
  EXPECT_EQ(cfg.settypes[0].setflag, 1);
  EXPECT_STREQ(cfg.settypes[0].name, "Daily Stock Set");
  ASSERT_EQ(cfg.settypes[0].nummods, 3);
  EXPECT_EQ(cfg.settypes[0].mods[1].modid, 3);
  EXPECT_EQ(cfg.settypes[0].mods[1].modbit, 2);
  EXPECT_STREQ(cfg.settypes[0].mods[1].name, "Index Module");
  EXPECT_STREQ(cfg.settypes[1].name, "Index Set");
  EXPECT_EQ(cfg.settypes[1].mods[0].modid, 2);

  // "60 1 10 2 2000 1 2 3 Price Type" is modtype, numobjs, growsize, growmode, bufsize, three
  // fileattr values and the name. Its single object row follows directly: "503 20000 100 3 prices"
  // is objtype, maxarr, calid, caltype and name.
  ASSERT_EQ(cfg.nummodtypes, 4);
  EXPECT_EQ(cfg.modtypes[2].modtype, 60);
  EXPECT_EQ(cfg.modtypes[2].growsize, 10);
  EXPECT_EQ(cfg.modtypes[2].growmode, 2);
  EXPECT_EQ(cfg.modtypes[2].bufsize, 2000);
  EXPECT_EQ(cfg.modtypes[2].fileattr[2], 3);
  EXPECT_STREQ(cfg.modtypes[2].name, "Price Type");
  ASSERT_EQ(cfg.modtypes[2].numobjs, 1);
  EXPECT_EQ(cfg.modtypes[2].objs[0].objtype, 503);
  EXPECT_EQ(cfg.modtypes[2].objs[0].maxarr, 20000);
  EXPECT_EQ(cfg.modtypes[2].objs[0].calid, 100);
  EXPECT_EQ(cfg.modtypes[2].objs[0].caltype, 3);
  EXPECT_STREQ(cfg.modtypes[2].objs[0].name, "prices");
  EXPECT_EQ(cfg.modtypes[1].numobjs, 0);
  // A module type with no objects gets no allocation, so numobjs must be checked before objs is
  // used.
  EXPECT_EQ(cfg.modtypes[1].objs, nullptr);

  ASSERT_EQ(cfg.numobjtypes, 3);
  EXPECT_EQ(cfg.objtypes[1].kind, 2);
  EXPECT_EQ(cfg.objtypes[1].arrtype, 1);
  EXPECT_EQ(cfg.objtypes[1].subtype, 1);
  EXPECT_STREQ(cfg.objtypes[1].name, "price series");
  ASSERT_EQ(cfg.numcaltypes, 1);
  EXPECT_EQ(cfg.caltypes[0].maxarr, 260);
  EXPECT_EQ(cfg.caltypes[0].typeinfo1, 1);
  EXPECT_EQ(cfg.caltypes[0].typeinfo2, 2);
  EXPECT_STREQ(cfg.caltypes[0].name, "Daily Calendar");
  ASSERT_EQ(cfg.numscdtypes, 2);
  EXPECT_EQ(cfg.scdtypes[1].scdtype, 2);
  EXPECT_EQ(cfg.scdtypes[1].keytype, 232);
  EXPECT_EQ(cfg.scdtypes[1].typeinfo, 5);
  EXPECT_EQ(cfg.scdtypes[1].keysperpage, 32);
  EXPECT_EQ(cfg.scdtypes[1].bufsize, 8192);
  ASSERT_EQ(cfg.numsetids, 2);
  EXPECT_EQ(cfg.setids[1].id, 200);
  EXPECT_EQ(cfg.setids[1].type, 20);
  EXPECT_STREQ(cfg.setids[1].name, "Index ids");
  ASSERT_EQ(cfg.numcalids, 2);  // a table read twice: the later one
  EXPECT_EQ(cfg.calids[1].id, 101);
  ASSERT_EQ(cfg.numscdids, 1);
  EXPECT_STREQ(cfg.scdids[0].name, "permno index");

  // The table globals hold the same tables.
  EXPECT_EQ(settp_in, cfg.settypes);
  EXPECT_EQ(modtp_in, cfg.modtypes);
  EXPECT_EQ(objtp_in, cfg.objtypes);
  EXPECT_EQ(caltp_in, cfg.caltypes);
  EXPECT_EQ(scdtp_in, cfg.scdtypes);
  EXPECT_EQ(setid_in, cfg.setids);
  EXPECT_EQ(modid_in, cfg.modids);
  EXPECT_EQ(calid_in, cfg.calids);
  EXPECT_EQ(scdid_in, cfg.scdids);
}

TEST_F(InitFileTest, LinkingTakesTheLastMatchAndLeavesMissesUnset) {
  ASSERT_EQ(read(kFullInit), 0) << reports();
  ASSERT_EQ(kevr_link_config(&cfg), 0);
  const KEVR_MODTYPEINFO* m = cfg.settypes[0].mods;
  // modid 1 has two module-id rows (50, then 55); type 55 has two module-type
  // rows (indexes 1 and 3).
  EXPECT_EQ(m[0].modtype, 55);
  EXPECT_EQ(m[0].modtypeidx, 3);
  // modid 3 has a module type (70) that no module-type row carries.
  EXPECT_EQ(m[1].modtype, 70);
  // The link takes two steps, modid to modtype and modtype to row index. The first succeeded here,
  // so 70 stays although the second found nothing.
  EXPECT_EQ(m[1].modtypeidx, KEVR_UNLINKED);
  // modid 9 is in no module-id row.
  EXPECT_EQ(m[2].modtype, KEVR_UNLINKED);
  EXPECT_EQ(m[2].modtypeidx, KEVR_UNLINKED);
  // Module 2 has type 60 in the module-id table, and type 60 is row 2 of the module types.
  EXPECT_EQ(cfg.settypes[1].mods[0].modtypeidx, 2);
  // Object 501 matches object-type rows 0 and 2; 999 none.
  EXPECT_EQ(cfg.modtypes[0].objs[0].objtypeidx, 2);
  EXPECT_EQ(cfg.modtypes[0].objs[1].objtypeidx, KEVR_UNLINKED);
  EXPECT_EQ(cfg.modtypes[2].objs[0].objtypeidx, 1);
}

TEST_F(InitFileTest, UnsetLinksFailTheirUsersWithAReport) {
  ASSERT_EQ(read(kFullInit), 0) << reports();
  ASSERT_EQ(kevr_link_config(&cfg), 0);
  // The checked accessors read conf_init.
  KEVR_INIT_CONFIG saved = conf_init;
  conf_init = cfg;
  const KEVR_MODTYPEINFO* m = cfg.settypes[0].mods;
  EXPECT_EQ(kevr_config_member_modtype(&m[0], "caller"), &cfg.modtypes[3]);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_config_member_modtype(&m[1], "caller"), nullptr);
  EXPECT_TRUE(reported_at(9999)) << reports();
  EXPECT_EQ(kevr_config_member_modtype(&m[2], "caller"), nullptr);
  EXPECT_EQ(kevr_config_elem_objtype(&cfg.modtypes[0].objs[0], "caller"), &cfg.objtypes[2]);
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_config_elem_objtype(&cfg.modtypes[0].objs[1], "caller"), nullptr);
  // The report has to carry the object type that found no match, so that the faulty row can be
  // found in the init file.
  EXPECT_NE(reports().find("999"), std::string::npos) << reports();
  conf_init = saved;
}

TEST_F(InitFileTest, NamesAreTheRestOfTheLineCutToTheirFields) {
  const std::string longname(120, 'n');
  // The extra blanks before the first name belong to the separator and are skipped. Each name is
  // 120 characters, longer than its field, and is followed by another row or key that must still
  // be read correctly.
  const std::string text = "numsettypes 1\n1 0 1   " + longname + "  \n7 1 " + longname +
                           "\nnumsetids 1\n5 1 " + longname + "\nmaxroots 2\n";
  ASSERT_EQ(read(text.c_str()), 0) << reports();
  // A set type name keeps up to 83 characters; other names up to 79.
  EXPECT_EQ(std::string(cfg.settypes[0].name), std::string(83, 'n'));
  EXPECT_EQ(std::string(cfg.settypes[0].mods[0].name), std::string(79, 'n'));
  // Had the cut-off part of the set type's name stayed in the input, it would have been read here
  // in place of 7.
  EXPECT_EQ(cfg.settypes[0].mods[0].modid, 7);
  EXPECT_EQ(std::string(cfg.setids[0].name), std::string(79, 'n'));
  EXPECT_EQ(cfg.maxroots, 2);  // reading went on after the long names
}

TEST_F(InitFileTest, TrailingBlanksOfANameAreKept) {
  ASSERT_EQ(read("numsetids 1\n5 1 with blanks  \nmaxroots 2\n"), 0);
  // Only the blank between the id and the name is dropped; the two at the end belong to the name.
  EXPECT_STREQ(cfg.setids[0].name, "with blanks  ");
}

TEST_F(InitFileTest, LongTokensAreCut) {
  // The token is 300 characters and its field keeps 79. The other 221 must be consumed as well, or
  // they would be taken for the next key. maxroots stands on the same line, which shows that
  // blanks separate keys as well as line ends do.
  const std::string text = "operversion " + std::string(300, 'v') + " maxroots 4\n";
  ASSERT_EQ(read(text.c_str()), 0);
  EXPECT_EQ(std::string(cfg.operversion), std::string(79, 'v'));
  EXPECT_EQ(cfg.maxroots, 4);
}

TEST_F(InitFileTest, EmptyFileGivesZeroConfiguration) {
  // A value no file supplied, to tell a key that is left alone from one that is reset to 0.
  cfg.errprintflag = 5;
  ASSERT_EQ(read(""), 0);
  EXPECT_EQ(cfg.maxroots, 0);
  EXPECT_EQ(cfg.numsettypes, 0);
  EXPECT_EQ(cfg.settypes, nullptr);
  EXPECT_EQ(cfg.errprintflag, 5);  // absent: left as it was
}

// Zero is a valid count, unlike the negative ones below: the read succeeds and goes on with the
// next key.
TEST_F(InitFileTest, ZeroCountGivesAnEmptyTable) {
  ASSERT_EQ(read("numsetids 0\nmaxroots 1\n"), 0);
  EXPECT_EQ(cfg.numsetids, 0);
  EXPECT_EQ(cfg.setids, nullptr);
  EXPECT_EQ(cfg.maxroots, 1);
}

TEST_F(InitFileTest, MissingFileFails) {
  EXPECT_EQ(kevr_init_config_from_file(&cfg, (dir + "nothing.dat").c_str()), -1);
  EXPECT_EQ(root_init_flag, 0);
  EXPECT_TRUE(reported_at(630)) << reports();
}

// One faulty init file and the location its failure must be reported at.
struct BadTable {
  const char* text;
  int location;
};

// Inherits the fixture for read and its cleanup, and adds the parameter. Some cases fail after
// part of a table was read, and TearDown then runs on that partly filled cfg.
class InitFileBadTableTest : public InitFileTest, public ::testing::WithParamInterface<BadTable> {};

// A negative count or one no file of this length can hold fails at the
// table's location before allocating; a table cut short fails too.
TEST_P(InitFileBadTableTest, Fails) {
  EXPECT_EQ(read(GetParam().text), -1);
  EXPECT_EQ(root_init_flag, 0);
  EXPECT_TRUE(reported_at(GetParam().location)) << reports();
}
// Counts nested in a row have their own location: a bad numsettypes reports 631, but the member
// count 2000000000 inside a set type row reports 632. Module types and their object counts pair up
// as 637 and 638 in the same way. Input that ends too soon reports 630, whether a whole row is
// missing or, as in "1 2 3", two of the five numbers of a row.
INSTANTIATE_TEST_SUITE_P(
    Tables, InitFileBadTableTest,
    ::testing::Values(BadTable{"numsettypes -1\n", 631}, BadTable{"numsettypes 1\n1 1 2000000000 x\n", 632},
                      BadTable{"numsetids 999999999\n", 633}, BadTable{"nummodids -3\n", 634},
                      BadTable{"numcalids 2000000000\n", 635}, BadTable{"numscdids -1\n", 636},
                      BadTable{"nummodtypes -1\n", 637}, BadTable{"nummodtypes 1\n1 -2 0 0 0 0 0 0 x\n", 638},
                      BadTable{"numobjtypes -1\n", 639}, BadTable{"numcaltypes -1\n", 640},
                      BadTable{"numscdtypes 99999\n", 641}, BadTable{"numsetids 2\n1 10 only one row\n", 630},
                      BadTable{"numscdtypes 1\n1 2 3\n", 630}));

TEST_F(InitFileTest, FreeconfigReleasesEverythingAndClearsTheGlobals) {
  ASSERT_EQ(read(kFullInit), 0);
  // The table globals point at the same memory as cfg, so they must be cleared along with it or
  // they would be left pointing at freed tables.
  ASSERT_EQ(kevr_freeconfig(&cfg), 0);
  EXPECT_EQ(cfg.settypes, nullptr);
  EXPECT_EQ(cfg.numsettypes, 0);
  EXPECT_EQ(settp_in, nullptr);
  EXPECT_EQ(scdid_in, nullptr);
  EXPECT_EQ(kevr_freeconfig(&cfg), 0);  // twice is harmless
}

}  // namespace
