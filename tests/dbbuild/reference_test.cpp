// The reference file every built database carries: the configuration it
// gives the library is the one the init file of the same catalog gives, and
// a database assigned through its reference alone (as the engines assign
// one) opens and reads.
#include <set>
#include <sstream>

#include "../stocksets/stk_fixture.h"
#include "dbb_catalog.h"
#include "roots/kevr_config.h"
#include "roots/kevr_ref.h"
#include "stocksets/kevr_ind_lower.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"

namespace {

using kevr_dbb::Description;
using kevr_dbb::InitOptions;

// Every field of a linked configuration but its object type (the init-file
// reader leaves it 0) and its log streams, one line per row.
std::string dump(const KEVR_INIT_CONFIG& c) {
  std::ostringstream o;
  o << "limits " << c.maxroots << ' ' << c.maxmods << ' ' << c.maxsets << ' ' << c.maxcals << ' ' << c.maxcalind
    << ' ' << c.maxscnds << ' ' << c.maxkeys << ' ' << c.addrbufsize << ' ' << c.bufmultsize << ' ' << c.logflag
    << ' ' << c.errprintflag << ' ' << c.errlogflag << ' ' << c.numerrmsgs << ' ' << c.defaultpriv << '\n'
    << "texts [" << c.configpath << "] [" << c.installtime << "] [" << c.modtime << "] [" << c.operversion << "]\n";
  for (int i = 0; i < c.numsettypes; ++i) {
    const KEVR_SETTYPE& s = c.settypes[i];
    o << "settype " << s.settype << ' ' << s.setflag << ' ' << s.nummods << " [" << s.name << "]\n";
    for (int m = 0; m < s.nummods; ++m)
      o << "  member " << s.mods[m].modid << ' ' << s.mods[m].modbit << ' ' << s.mods[m].modtype << ' '
        << s.mods[m].modtypeidx << " [" << s.mods[m].name << "]\n";
  }
  for (int i = 0; i < c.nummodtypes; ++i) {
    const KEVR_MODTYPE& t = c.modtypes[i];
    o << "modtype " << t.modtype << ' ' << t.numobjs << ' ' << t.growsize << ' ' << t.growmode << ' ' << t.bufsize
      << ' ' << t.fileattr[0] << ' ' << t.fileattr[1] << ' ' << t.fileattr[2] << " [" << t.name << "]\n";
    for (int k = 0; k < t.numobjs; ++k)
      o << "  object " << t.objs[k].objtype << ' ' << t.objs[k].maxarr << ' ' << t.objs[k].calid << ' '
        << t.objs[k].caltype << ' ' << t.objs[k].objtypeidx << " [" << t.objs[k].name << "]\n";
  }
  for (int i = 0; i < c.numobjtypes; ++i)
    o << "objtype " << c.objtypes[i].objtype << ' ' << c.objtypes[i].kind << ' ' << c.objtypes[i].arrtype << ' '
      << c.objtypes[i].subtype << " [" << c.objtypes[i].name << "]\n";
  for (int i = 0; i < c.numcaltypes; ++i)
    o << "caltype " << c.caltypes[i].caltype << ' ' << c.caltypes[i].maxarr << ' ' << c.caltypes[i].typeinfo1 << ' '
      << c.caltypes[i].typeinfo2 << " [" << c.caltypes[i].name << "]\n";
  for (int i = 0; i < c.numscdtypes; ++i)
    o << "scdtype " << c.scdtypes[i].scdtype << ' ' << c.scdtypes[i].keytype << ' ' << c.scdtypes[i].typeinfo << ' '
      << c.scdtypes[i].keysperpage << ' ' << c.scdtypes[i].bufsize << '\n';
  auto ids = [&](const char* what, const auto* rows, int n) {
    for (int i = 0; i < n; ++i) o << what << ' ' << rows[i].id << ' ' << rows[i].type << " [" << rows[i].name << "]\n";
  };
  ids("setid", c.setids, c.numsetids);
  ids("modid", c.modids, c.nummodids);
  ids("calid", c.calids, c.numcalids);
  ids("scdid", c.scdids, c.numscdids);
  return o.str();
}

class ReferenceTest : public stktest::StkTest {
 protected:
  // The configuration of the options built both ways, linked and dumped.
  void both_ways(const InitOptions& opt, std::string* from_file, std::string* from_ref) {
    const kevr_dbb::Catalog cat = kevr_dbb::catalog_for(opt);
    kevr_testing::write_text(dir + "kevrdb_init.dat", kevr_dbb::init_file_text(cat));
    std::string err;
    ASSERT_EQ(kevr_dbb::write_reference(dir + "kevr_ca_ref_2.bin", cat, &err), 0) << err;

    KEVR_INIT_CONFIG a{}, b{};
    KEVR_CA_REF ref{};
    ASSERT_EQ(kevr_init_config_from_file(&a, (dir + "kevrdb_init.dat").c_str()), 0) << err_msg;
    kevr_link_config(&a);
    ASSERT_EQ(kevr_caref_load((dir + "kevr_ca_ref_2.bin").c_str(), &ref), 0) << err_msg;
    ASSERT_EQ(kevr_init_config_from_ref(&b, &ref), 0) << err_msg;
    kevr_link_config(&b);
    *from_file = dump(a);
    *from_ref = dump(b);
    kevr_freeconfig(&a);
    kevr_freeconfig(&b);
    kevr_freeref(&ref);
    settp_in = nullptr;
    modtp_in = nullptr;
    objtp_in = nullptr;
    caltp_in = nullptr;
    scdtp_in = nullptr;
    setid_in = nullptr;
    modid_in = nullptr;
    calid_in = nullptr;
    scdid_in = nullptr;
  }
};

TEST_F(ReferenceTest, ReferenceAndInitFileGiveTheSameConfiguration) {
  struct Case {
    const char* what;
    InitOptions opt;
  };
  InitOptions stock;  // no index set types
  InitOptions indexes = kevr_dbb::options_for(Description{});
  InitOptions fundamentals = indexes;
  fundamentals.with_qtn = true;
  InitOptions merged = indexes;
  merged.zmb_set = true;
  InitOptions all = fundamentals;
  all.zmb_set = true;
  InitOptions wide = indexes;
  wide.maxkeys = 3000000;
  wide.daily_periods = 41000;
  wide.monthly_periods = 9000;
  for (int& n : wide.index_sets[2].series) n = 3;  // 440: three series per module
  wide.index_sets[2].lists = 2;
  wide.index_sets[1].rebals = 4;
  wide.index_sets[1].rebal_capacity = 77;
  const Case cases[] = {{"stock set types only", stock},   {"stock and index set types", indexes},
                        {"with the fundamentals set", fundamentals}, {"with the merged set", merged},
                        {"every set type", all},          {"wide layouts", wide}};
  for (const Case& c : cases) {
    std::string from_file, from_ref;
    ASSERT_NO_FATAL_FAILURE(both_ways(c.opt, &from_file, &from_ref)) << c.what;
    EXPECT_EQ(from_ref, from_file) << c.what;
    // Linking found every member's module type and every object's type.
    EXPECT_EQ(from_file.find(" -1 ["), std::string::npos) << c.what;
    // Each id of the configuration is described once.
    std::istringstream lines(from_file);
    std::set<std::string> ids;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string what, id;
      words >> what >> id;
      for (const char* kind :
           {"settype", "modtype", "objtype", "caltype", "scdtype", "setid", "modid", "calid", "scdid"})
        if (what == kind) {
          EXPECT_TRUE(ids.insert(what + " " + id).second) << c.what << ": " << line;
        }
    }
  }
  std::string from_file, from_ref;
  ASSERT_NO_FATAL_FAILURE(both_ways(wide, &from_file, &from_ref));
  EXPECT_NE(from_ref.find("limits 50 56 8 8 8 8 3000000 "), std::string::npos) << from_ref;
  EXPECT_NE(from_ref.find("[TESTDB1(Ref1)]"), std::string::npos);
  // Series on trading calendars bind the list and date arrays.
  EXPECT_NE(from_ref.find("  object 523 41001 100 3 "), std::string::npos);
  EXPECT_NE(from_ref.find("modtype 4435 3 "), std::string::npos);  // totvals of 440
}

TEST_F(ReferenceTest, ModulesCarryTheIdsTheItemLayerBindsBy) {
  const kevr_dbb::Catalog cat = kevr_dbb::catalog_for(kevr_dbb::options_for(Description{}));
  auto module = [&](int modid) -> const kevr_dbb::CatModule* {
    for (const kevr_dbb::CatModule& m : cat.modules)
      if (m.modid == modid) return &m;
    return nullptr;
  };
  // Stock: header 1 and 11, events 100 and 150, series 200.. and 400...
  for (int id : {1, 11, 100, 150, 202, 212, 402, 412}) EXPECT_NE(module(id), nullptr) << id;
  // Index: the library's own module ids, in four families.
  for (int m = 0; m < KEVR_IND_NUM_MODULES; ++m)
    for (int family : {0, 200, 400, 600}) {
      const int id = kevr_ind_detail::kModules[m].itm_modid + family;
      ASSERT_NE(module(id), nullptr) << id;
      EXPECT_EQ(module(id)->modbit, kevr_ind_detail::kModules[m].bit) << id;
      EXPECT_EQ(module(id)->setid, 400 + family / 10) << id;
    }
  // The event arrays are the objects 100 .. 104 of their module.
  std::vector<int> events;
  for (const kevr_dbb::CatModObject& o : cat.objects)
    if (o.modid == 150) events.push_back(o.objtype);
  EXPECT_EQ(events, (std::vector<int>{100, 101, 102, 103, 104}));
}

// A stock and an index database assigned the way the engines assign one:
// the configuration directory is the database and the library configures
// itself from its reference file alone.
TEST_F(ReferenceTest, BuiltDatabaseOpensThroughItsReferenceAlone) {
  const std::string lib = dir + "lib/", stocks = dir + "stocks/", indexes = dir + "indexes/";
  for (const std::string& d : {lib, stocks, indexes}) std::filesystem::create_directory(d);
  Description sd, id;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(stktest::kSmall, &sd, &err), 0) << err;
  ASSERT_EQ(kevr_dbb::parse(kevr_testing::read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_indexes.txt"), &id, &err),
            0)
      << err;
  InitOptions opt = kevr_dbb::options_for(id);
  kevr_set_messaging_dir(lib.c_str());
  ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(lib, KEVR_TEST_LIBDIR "kevr_error_msg.dat", opt));
  ASSERT_EQ(kevr_dbb::build(stocks, sd, 10, opt, &err), 0) << err << err_msg;
  ASSERT_EQ(kevr_dbb::build(indexes, id, 440, opt, &err), 0) << err << err_msg;
  EXPECT_TRUE(std::filesystem::exists(stocks + "kevr_ca_ref_2.bin"));

  for (const std::string& db : {stocks, indexes}) {
    kevr_reset_for_tests();
    kevr_set_messaging_dir(lib.c_str());
    kevr_set_config_dir(db.c_str());
    ASSERT_EQ(kevr_init(), 0) << err_msg;
    conf_init.errprintflag = 5;
    EXPECT_EQ(std::string(ref_file_spec), db + "kevr_ca_ref_2.bin");
    EXPECT_EQ(conf_init.maxroots, 50);
    EXPECT_STREQ(conf_init.operversion, "TESTDB1(Ref1)");
    if (db == stocks) {
      KEVR_STK_STRUCT stk{};
      const int k = kevr_stk_open(db.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
      ASSERT_GE(k, 0) << err_msg;
      int key = 10001;
      ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
      EXPECT_STREQ(stk.header->hdr_comnam, "ALPHA CORP");
      EXPECT_EQ(stk.prc_ts->cal->caldt[stk.prc_ts->beg], 19980102);
      EXPECT_EQ(stk.prc[stk.prc_ts->beg + 1], 10.5f);
      EXPECT_EQ(kevr_stk_close(k, 10, &stk), 0) << err_msg;
    } else {
      KEVR_IND_STRUCT ind{};
      const int k = kevr_ind_open(db.c_str(), 440, &ind, IND_ALL_MODULES, "R", 0);
      ASSERT_GE(k, 0) << err_msg;
      int key = 1000010;
      ASSERT_EQ(kevr_ind_read(k, 440, &key, 0, &ind, IND_ALL_MODULES), 0) << err_msg;
      EXPECT_STREQ(ind.indhdr_rec->htext1, "ORCHARD BROAD MARKET");
      EXPECT_EQ(ind.ts_num, 2);
      EXPECT_EQ(ind.tind[1][3], 204.0f);
      EXPECT_EQ(kevr_ind_close(k, 440, &ind), 0) << err_msg;
    }
  }
}

}  // namespace
