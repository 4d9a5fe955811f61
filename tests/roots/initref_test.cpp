// The configuration built from a reference file: kevr_init_ref, the builder,
// the path of the reference and the data-item comparators.
#include "roots_fixture.h"
#include "roots/kevr_config.h"
#include "storage/kevr_msg.h"

namespace {

using namespace rootstest;

// The fixture builds one in-memory reference with rows small enough to follow by hand, and the
// numbers expected further down are traced from those rows, so a change in SetUp has to be
// followed through the tests. Most cases write the reference with save_ref, name its directory and
// let kevr_init or kevr_init_ref read it back into the globals conf_init and ca_ref_init. Two
// cases skip the file and pass the structure straight to kevr_init_config_from_ref with a local
// configuration. The comparator cases at the end need no fixture.
KEVR_DATA_ITM item(int modid, const char* flag, int objseq, int calid, const char* name, int modobjid = 0) {
  KEVR_DATA_ITM d{};
  d.modid = modid;
  put_text(d.modflag, flag);
  d.objseq = objseq;
  d.calid = calid;
  // The capacity follows from the sequence number, so objseq 1, 2 and 3 give 101, 102 and 103, and
  // maxarr shows whether an item landed in its sorted place.
  d.maxarr = 100 + objseq;
  d.modobjid = modobjid;
  put_text(d.itm_name, name);
  return d;
}

// The reference belongs to the fixture: it is filled after the base fixture is set up and freed
// before the base fixture is torn down. Tests may save it more than once or replace single tables
// before using it.
class InitRefTest : public RootsTest {
 protected:
  KEVR_CA_REF ref{};

  void SetUp() override {
    RootsTest::SetUp();
    make_empty_ref(ref);
    KEVR_OVU_PARMS p{};
    // The values run from 6 to 14 without repeats, so a limit copied from the wrong field shows up
    // as a mismatch.
    p.maxroots = 6;
    p.maxmods = 7;
    p.maxsets = 8;
    p.maxcals = 9;
    p.maxcalind = 10;
    p.maxscnds = 11;
    p.maxkeys = 12;
    p.addrbufsize = 13;
    p.bufmultsize = 14;
    p.logflag = 0;
    // 99 is in none of the expected limits, so this value turning up in one of them would be
    // noticed.
    p.int_40 = 99;
    p.errprintflag = 5;
    p.numerrmsgs = 17;
    p.defaultpriv = -1;
    set_rows<KEVR_OVU_PARMS>(ref, 45, {p});
    KEVR_DB_RLSE r{};
    // The trailing blanks are deliberate: the expected text is "2.1(RefR7)", so they must be
    // dropped before the reference version is appended.
    put_text(r.rlse_versn, "2.1  ");
    put_text(r.ref_versn, "R7");
    set_rows<KEVR_DB_RLSE>(ref, 43, {r});
    KEVR_CA_SET_ID s1{}, s2{};
    s1.setid = 10;
    // The row's own type differs from its id (1 against 10, and 3 against 20) because the
    // configuration's settype is expected to hold the set id.
    s1.settype = 1;
    put_text(s1.name, "Stock set");
    s2.setid = 20;
    s2.settype = 3;
    put_text(s2.name, "Index set");
    set_rows<KEVR_CA_SET_ID>(ref, 5, {s1, s2});
    auto mod = [](int modid, int setid, int bit, const char* name) {
      KEVR_CA_MOD_ID m{};
      m.modid = modid;
      m.setid = setid;
      m.modbit = bit;
      m.growsize = modid * 10;
      m.growmode = 2;
      m.bufsize = 4096;
      m.fileattr[0] = 1;
      m.fileattr[1] = 2;
      m.fileattr[2] = 3;
      put_text(m.name, name);
      return m;
    };
    // Modules 1, 2 and 4 belong to set 10 and module 3 to set 20. Module 4 follows a row of the
    // other set, so members have to be picked by setid and not taken as one run of rows.
    set_rows<KEVR_CA_MOD_ID>(ref, 6, {mod(1, 10, 1, "Header"), mod(2, 10, 2, "Prices"), mod(3, 20, 1, "Index"),
                                      mod(4, 10, 4, "Empty")});
    KEVR_CA_OBJ_ID o{};
    // This is the single object type; the items below also name 502 and 503, which therefore stay
    // without a row to link to.
    o.objid = 501;
    o.kind = 2;
    o.arrtype = 1;
    o.subtype = 1;
    put_text(o.name, "price series");
    set_rows<KEVR_CA_OBJ_ID>(ref, 8, {o});
    KEVR_CA_CAL cal{};
    cal.typeinfo1 = 5;
    cal.typeinfo2 = 6;
    put_text(cal.calcd, "D");
    set_rows<KEVR_CA_CAL>(ref, 9, {cal});
    auto calid = [](int id, const char* name, const char* calcd, const char* freqcd) {
      KEVR_CA_CAL_ID c{};
      c.calid = id;
      put_text(c.name, name);
      put_text(c.calcd, calcd);
      put_text(c.freqcd, freqcd);
      return c;
    };
    // The ids cover three lookups: 0 has no codes, 100 matches both the "D" row above and the "DY"
    // row below, and 111 carries "Q" and "ZZ", which no row has.
    set_rows<KEVR_CA_CAL_ID>(ref, 10, {calid(0, "None", "", ""), calid(100, "Daily", "D", "DY"),
                                       calid(111, "Times", "Q", "ZZ")});
    KEVR_CA_CAL_FREQ f{};
    f.maxarr = 30000;
    put_text(f.freqcd, "DY");
    set_rows<KEVR_CA_CAL_FREQ>(ref, 11, {f});
    KEVR_CA_SCD_ID sc{};
    sc.scdid = 3;
    sc.keytype = 231;
    sc.typeinfo = 4;
    sc.keysperpage = 64;
    sc.bufsize = 8192;
    put_text(sc.name, "ticker index");
    set_rows<KEVR_CA_SCD_ID>(ref, 4, {sc});
    // Data items of modules 1 to 3, unsorted; module 4 has only an "N" item.
    set_rows<KEVR_DATA_ITM>(ref, 35, {item(1, "Y", 3, 0, "C", 503), item(1, "N", 1, 100, "X"),
                                      item(2, "Y", 1, 100, "P", 501), item(1, "Y", 1, 111, "A", 501),
                                      item(4, "N", 1, 0, "Z"), item(1, "Y", 2, 100, "B", 502),
                                      item(3, "Y", 1, 112, "I")});
  }
  void TearDown() override {
    kevr_freeref(&ref);
    RootsTest::TearDown();
  }
  // The name is appended without a separator, so dir has to end in a slash. A failed ASSERT leaves
  // this helper but not the calling test, which goes on without a usable file.
  void save_ref(const std::string& name = KEVR_REF_FILENAME) {
    ASSERT_EQ(kevr_caref_save((dir + name).c_str(), &ref, 5), 0) << reports();
  }
};

TEST_F(InitRefTest, InitFromAConfigDirBuildsEverythingFromTheReference) {
  save_ref();
  kevr_set_config_dir(dir.c_str());
  ASSERT_EQ(kevr_init(), 0) << reports();
  EXPECT_EQ(std::string(ref_file_spec), dir + KEVR_REF_FILENAME);
  EXPECT_EQ(ca_ref_init.loaded, 1);
  // On a first initialisation the root limit follows the reference.
  // RebuildFromReferenceDropsTheLogs covers the case where the root table already has a size.
  EXPECT_EQ(max_num_roots, 6);
  const KEVR_INIT_CONFIG& c = conf_init;
  EXPECT_EQ(c.type, 30);
  // The two lists are matched by position, so a new limit has to go into the same place in both; a
  // failure prints the index.
  const int limits[] = {c.maxroots, c.maxmods, c.maxsets, c.maxcals, c.maxcalind, c.maxscnds, c.maxkeys,
                        c.addrbufsize, c.bufmultsize, c.logflag, c.errprintflag, c.numerrmsgs, c.defaultpriv};
  const int expected[] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 5, 17, -1};
  for (size_t i = 0; i < std::size(limits); ++i) EXPECT_EQ(limits[i], expected[i]) << i;
  EXPECT_EQ(c.errlogflag, 0);
  EXPECT_STREQ(c.operversion, "2.1(RefR7)");
  EXPECT_EQ(c.configpath[0], '\0');

  // Set types: one per set id, members are the module rows of that set.
  ASSERT_EQ(c.numsettypes, 2);
  EXPECT_EQ(c.settypes[0].settype, 10);
  EXPECT_EQ(c.settypes[0].setflag, 1);
  EXPECT_STREQ(c.settypes[0].name, "Stock set");
  // The counts are asserted, because the indexed reads after them would run past the end of a
  // shorter table.
  ASSERT_EQ(c.settypes[0].nummods, 3);
  EXPECT_EQ(c.settypes[0].mods[0].modid, 1);
  EXPECT_EQ(c.settypes[0].mods[1].modid, 2);
  EXPECT_EQ(c.settypes[0].mods[1].modbit, 2);
  EXPECT_EQ(c.settypes[0].mods[2].modid, 4);
  EXPECT_STREQ(c.settypes[0].mods[2].name, "Empty");
  ASSERT_EQ(c.settypes[1].nummods, 1);
  EXPECT_EQ(c.settypes[1].mods[0].modid, 3);
  // Linked: every module id is its own module type, at its own index.
  EXPECT_EQ(c.settypes[0].mods[1].modtype, 2);
  // The index counts module rows across the sets: module 2 is the second row and gets 1, while
  // module 3 gets 2 although it is the first member of its set.
  EXPECT_EQ(c.settypes[0].mods[1].modtypeidx, 1);
  EXPECT_EQ(c.settypes[1].mods[0].modtypeidx, 2);

  // Module types with the "Y" items of the module in objseq order.
  ASSERT_EQ(c.nummodtypes, 4);
  const KEVR_MODTYPE& m1 = c.modtypes[0];
  EXPECT_EQ(m1.modtype, 1);
  EXPECT_EQ(m1.growsize, 10);
  EXPECT_EQ(m1.growmode, 2);
  EXPECT_EQ(m1.bufsize, 4096);
  EXPECT_EQ(m1.fileattr[2], 3);
  EXPECT_STREQ(m1.name, "Header");
  // Module 1 has four items in the reference. The "N" item X drops out, and C, A, B with objseq 3,
  // 1, 2 come out as A, B, C.
  ASSERT_EQ(m1.numobjs, 3);
  const char* names[] = {"A", "B", "C"};
  const int caltypes[] = {8, 3, 0};  // calendar ids 111, 100, 0
  const int objtypes[] = {501, 502, 503};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(m1.objs[i].name, names[i]);
    // The calendar type is derived from the calendar id and not copied; 111 and 112 share the type
    // 8.
    EXPECT_EQ(m1.objs[i].caltype, caltypes[i]);
    EXPECT_EQ(m1.objs[i].objtype, objtypes[i]);
    EXPECT_EQ(m1.objs[i].maxarr, 101 + i);
  }
  EXPECT_EQ(m1.objs[0].calid, 111);
  EXPECT_EQ(m1.objs[0].objtypeidx, 0);  // 501 is the only object type
  EXPECT_EQ(m1.objs[1].objtypeidx, KEVR_UNLINKED);
  ASSERT_EQ(c.modtypes[2].numobjs, 1);
  EXPECT_EQ(c.modtypes[2].objs[0].caltype, 8);  // calendar id 112
  EXPECT_EQ(c.modtypes[3].numobjs, 0);
  // The pointer is null when no item qualifies, so readers have to go by numobjs before touching
  // objs.
  EXPECT_EQ(c.modtypes[3].objs, nullptr);

  ASSERT_EQ(c.numobjtypes, 1);
  EXPECT_EQ(c.objtypes[0].objtype, 501);
  EXPECT_EQ(c.objtypes[0].kind, 2);
  EXPECT_STREQ(c.objtypes[0].name, "price series");

  ASSERT_EQ(c.numcaltypes, 3);
  EXPECT_EQ(c.caltypes[0].maxarr, 0);  // calendar id 0: nothing looked up
  EXPECT_EQ(c.caltypes[1].caltype, 100);
  // One calendar type is put together from two tables: 5 and 6 come from the row with code "D",
  // and the capacity 30000 from the row with frequency "DY".
  EXPECT_EQ(c.caltypes[1].typeinfo1, 5);
  EXPECT_EQ(c.caltypes[1].typeinfo2, 6);
  EXPECT_EQ(c.caltypes[1].maxarr, 30000);
  EXPECT_STREQ(c.caltypes[1].name, "Daily");
  EXPECT_EQ(c.caltypes[2].typeinfo1, 0);  // codes matching no row: warnings
  EXPECT_EQ(c.caltypes[2].maxarr, 0);

  ASSERT_EQ(c.numscdtypes, 1);
  EXPECT_EQ(c.scdtypes[0].scdtype, 3);
  EXPECT_EQ(c.scdtypes[0].keytype, 231);
  EXPECT_EQ(c.scdtypes[0].typeinfo, 4);
  EXPECT_EQ(c.scdtypes[0].keysperpage, 64);
  EXPECT_EQ(c.scdtypes[0].bufsize, 8192);

  // Id tables: every id its own type.
  ASSERT_EQ(c.numsetids, 2);
  EXPECT_EQ(c.setids[1].id, 20);
  EXPECT_EQ(c.setids[1].type, 20);
  EXPECT_STREQ(c.setids[1].name, "Index set");
  ASSERT_EQ(c.nummodids, 4);
  EXPECT_EQ(c.modids[3].type, 4);
  ASSERT_EQ(c.numcalids, 3);
  EXPECT_EQ(c.calids[2].type, 111);
  ASSERT_EQ(c.numscdids, 1);
  EXPECT_STREQ(c.scdids[0].name, "ticker index");
  // These globals point into conf_init's own tables, so they have to be set again whenever the
  // configuration is replaced.
  EXPECT_EQ(settp_in, c.settypes);
  EXPECT_EQ(scdid_in, c.scdids);
}

TEST_F(InitRefTest, WithoutTheDirectorysConfigurationTheLibrarysOwnIsTried) {
  // A configuration directory without a reference file; KEVR_ENV_ROOT is not
  // needed once the directory is set. The library's own init file is tried
  // next: here there is none either, so nothing is initialised (no root
  // table without slots that every later directory would meet) and the next
  // call tries again.
  std::filesystem::create_directory(dir + "db");
  unsetenv("KEVR_ENV_ROOT");
  kevr_set_config_dir((dir + "db/").c_str());
  EXPECT_EQ(kevr_init(), -1);
  EXPECT_EQ(root_init_flag, 0);
  EXPECT_NE(reports().find("kevr_ca_ref_2.bin"), std::string::npos) << reports();
  EXPECT_EQ(ca_ref_init.loaded, 0);
  // The path names the reference in use and not the last one tried, so it stays empty after a
  // failure.
  EXPECT_EQ(ref_file_spec[0], '\0');
}

TEST_F(InitRefTest, UnmatchedCalendarCodesAreWarnings) {
  pretend_initialised();
  KEVR_INIT_CONFIG cfg{};
  // The result is 0 although calendar id 111 matches neither table: unmatched codes are reported
  // but do not stop the build.
  ASSERT_EQ(kevr_init_config_from_ref(&cfg, &ref), 0);
  EXPECT_NE(reports().find("freqcd not in kevr_ca_cal_freq"), std::string::npos) << reports();
  EXPECT_NE(reports().find("calcd not in kevr_ca_cal"), std::string::npos) << reports();
  kevr_freeconfig(&cfg);
  // The old text is cleared so that the next check cannot be satisfied by a report from the call
  // before.
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_init_config_from_ref(nullptr, &ref), -1);
  EXPECT_TRUE(reported_at(9999));
}

TEST_F(InitRefTest, ReferenceWithoutParametersGivesZeroLimits) {
  pretend_initialised();
  // Both tables are emptied after SetUp filled them; the build must still succeed and leave no
  // "(Ref" remnant in the version text.
  set_rows<KEVR_OVU_PARMS>(ref, 45, {});
  set_rows<KEVR_DB_RLSE>(ref, 43, {});
  KEVR_INIT_CONFIG cfg{};
  ASSERT_EQ(kevr_init_config_from_ref(&cfg, &ref), 0);
  EXPECT_EQ(cfg.maxroots, 0);
  EXPECT_EQ(cfg.maxkeys, 0);
  EXPECT_EQ(cfg.errprintflag, 0);
  EXPECT_EQ(cfg.operversion[0], '\0');
  kevr_freeconfig(&cfg);
}

TEST_F(InitRefTest, RebuildFromReferenceDropsTheLogs) {
  write("kevrdb_init.dat", "maxroots 2\nerrlogflag 1\n");
  ASSERT_EQ(kevr_init(), 0) << reports();
  // Without an open log at this point, the null checks after the rebuild would prove nothing.
  ASSERT_NE(conf_init.ulogfile, nullptr);
  // Saved after the first kevr_init, so that call is configured by the text file with its two
  // roots.
  save_ref();
  kevr_set_config_dir(dir.c_str());
  ASSERT_EQ(kevr_init_ref(), 0) << reports();
  EXPECT_EQ(conf_init.errlogflag, 0);
  EXPECT_EQ(conf_init.elogfile, nullptr);
  EXPECT_EQ(conf_init.ulogfile, nullptr);
  // The root table keeps its size; a reference's larger maxroots does not
  // widen the root-number checks.
  EXPECT_EQ(conf_init.maxroots, 6);
  EXPECT_EQ(max_num_roots, 2);
  // Root 4 would be within the reference's limit of 6 but lies outside the table of two.
  EXPECT_EQ(kevr_getref(4), nullptr);
}

TEST_F(InitRefTest, FailingInitRefKeepsThePreviousConfiguration) {
  save_ref();
  kevr_set_config_dir(dir.c_str());
  ASSERT_EQ(kevr_init(), 0) << reports();
  // Addresses are kept as well as values: after a failure the same blocks must still be in place,
  // because globals such as modtp_in point into them.
  KEVR_MODTYPE* modtypes = conf_init.modtypes;
  KEVR_ARRAY* items = ca_ref_init.kevr_data_itm_arr;
  const std::string spec = ref_file_spec;

  // A missing file, then one cut short.
  const std::string full = read_text(dir + KEVR_REF_FILENAME);
  // Half of a valid file makes the failure come after reading has begun, when partly loaded data
  // has to be discarded without touching the current reference.
  write("cut.bin", full.substr(0, full.size() / 2));
  for (const char* name : {"absent.bin", "cut.bin"}) {
    SCOPED_TRACE(name);
    std::snprintf(ovu_altinitfile, sizeof ovu_altinitfile, "%s", name);
    err_msg[0] = '\0';
    EXPECT_EQ(kevr_init_ref(), -1);
    EXPECT_TRUE(reported_at(642)) << reports();
    EXPECT_EQ(conf_init.maxroots, 6);
    EXPECT_EQ(conf_init.modtypes, modtypes);
    EXPECT_EQ(modtp_in, modtypes);
    EXPECT_EQ(conf_init.modtypes[0].numobjs, 3);
    EXPECT_EQ(ca_ref_init.loaded, 1);
    EXPECT_EQ(ca_ref_init.kevr_data_itm_arr, items);
    EXPECT_EQ(std::string(ref_file_spec), spec);
  }
  // A good file again replaces everything.
  ovu_altinitfile[0] = '\0';
  ASSERT_EQ(kevr_init_ref(), 0) << reports();
  EXPECT_EQ(ca_ref_init.loaded, 1);
  EXPECT_EQ(conf_init.modtypes[0].numobjs, 3);
}

TEST_F(InitRefTest, ReferencePathIsFormedFromTheDirectories) {
  pretend_initialised();
  std::filesystem::create_directory(dir + "db");
  save_ref("db/" KEVR_REF_FILENAME);
  save_ref("other.bin");
  struct Case {
    // An empty part means a fallback: the standard file name for altfile, and the init directory
    // for altdir.
    std::string altdir, altfile, expected;
  };
  const Case cases[] = {
      {dir + "db", "", dir + "db/" KEVR_REF_FILENAME},  // a slash is added
      {dir + "db/", "", dir + "db/" KEVR_REF_FILENAME},
      {"", "other.bin", dir + "other.bin"},  // the init directory
  };
  // Both overrides are written in each round, so no case inherits a value from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", c.altdir.c_str());
    std::snprintf(ovu_altinitfile, sizeof ovu_altinitfile, "%s", c.altfile.c_str());
    ASSERT_EQ(kevr_init_ref(), 0) << reports();
    EXPECT_EQ(std::string(ref_file_spec), c.expected);
  }
  // The long directory joined with a file name must exceed the room for the path. The call then
  // fails before ref_file_spec changes, which still holds the path of the last good case.
  std::snprintf(ovu_altinitdir, sizeof ovu_altinitdir, "%s", std::string(250, 'd').c_str());
  std::snprintf(ovu_altinitfile, sizeof ovu_altinitfile, "%s", "longer.bin");
  err_msg[0] = '\0';
  EXPECT_EQ(kevr_init_ref(), -1);
  EXPECT_NE(reports().find("ref filename too long"), std::string::npos) << reports();
  EXPECT_EQ(std::string(ref_file_spec), dir + "other.bin");
}

TEST(DataItemComparators, OrderByModuleFlagAndObjseq) {
  // search_sign leaves objseq out. A search can then match any item of a module and flag, within
  // the group that the sort has laid out by objseq.
  struct Case {
    KEVR_DATA_ITM a, b;
    int sort_sign, search_sign;
  };
  // The pair 3 and 10 also tells a numeric comparison from a textual one, which would put "10"
  // first.
  const Case cases[] = {
      {item(3, "Y", 9, 0, "a"), item(10, "N", 1, 0, "b"), -1, -1},  // module first, whatever the flags
      {item(10, "N", 1, 0, "a"), item(3, "Y", 9, 0, "b"), 1, 1},
      {item(5, "N", 9, 0, "a"), item(5, "Y", 1, 0, "b"), -1, -1},   // "N" before "Y"
      {item(5, "Y", 1, 0, "a"), item(5, "Y", 2, 0, "b"), -1, 0},    // then objseq; search ignores it
      {item(5, "Y", 2, 0, "a"), item(5, "Y", 2, 0, "b"), 0, 0},
  };
  // Only the sign of a comparator's result matters, so it is reduced to -1, 0 or 1 before
  // comparing.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    const KEVR_DATA_ITM* pa = &c.a;
    const KEVR_DATA_ITM* pb = &c.b;
    // The index is an array of pointers, so the comparators receive the address of a pointer and
    // not of a row.
    EXPECT_EQ(sign(dataitm_altidx_sortcmp(&pa, &pb)), c.sort_sign);
    EXPECT_EQ(sign(dataitm_altidx_searchcmp(&pa, &pb)), c.search_sign);
  }
}

}  // namespace
