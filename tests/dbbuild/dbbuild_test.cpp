// The test-database builder: descriptions read and written, the generator's
// determinism, the authored init file, and databases that read back field
// for field after reopening read-only.
#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../stocksets/stk_fixture.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"

namespace {

using stktest::DbTest;
using stktest::StkTest;

// Reads each entry of one directory, without descending, into a map from bare file name to full
// contents. The directory part is left off the key so that two roots in different places can be
// matched name by name.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = kevr_testing::read_text(e.path().string());
  return out;
}

// Two roots built from the same input hold the same bytes, but for the
// configuration file, which carries the creation time, and the lock file,
// which has a line per writer's open.
void expect_same_root_files(const std::string& one, const std::string& other) {
  // Both maps are local to this call, so names can be erased from them without touching the files
  // on disk.
  auto a = files_of(one), b = files_of(other);
  for (const char* name : {"kevr_config.bin", "kevr_log.dat"}) {
    a.erase(name);
    b.erase(name);
  }
  // The loop below only looks up names of the first root in the second. Equal counts are what rule
  // out an extra file in the second root, so the two checks are needed together.
  EXPECT_EQ(a.size(), b.size());
  // The count test must come first: b[name] on a missing name inserts an empty string, which would
  // then match an empty file of the first root. EXPECT rather than ASSERT lets one run name each
  // file that differs.
  for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b[name] == bytes) << name;
}

// The formatted text is not compared with the source text, whose layout may differ. What must hold
// is that parsing the output of format and formatting it again changes nothing, so that no value
// is lost or altered on the way.
TEST(Describe, FormatReadsBackToTheSameText) {
  kevr_dbb::Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(stktest::kSmall, &d, &err), 0) << err;
  ASSERT_EQ(d.calendar.size(), 30u);
  EXPECT_EQ(d.calendar[0], 19980102);
  EXPECT_EQ(d.calendar[1], 19980105);  // the weekend skipped
  ASSERT_EQ(d.securities.size(), 3u);
  EXPECT_EQ(d.securities[0].names[0].comnam, "OLD ALPHA");
  // -10.25 has an exact binary form, so an exact comparison with the float literal works here; a
  // price such as 10.1 would need the same rounding on both sides.
  EXPECT_EQ(d.securities[0].days[2].prc, -10.25f);
  EXPECT_EQ(d.securities[0].days[2].vol, -99);  // unset: the missing code
  EXPECT_EQ(d.securities[0].days[0].ret, -99.0f);
  const std::string text = kevr_dbb::format(d);
  kevr_dbb::Description again;
  ASSERT_EQ(kevr_dbb::parse(text, &again, &err), 0) << err;
  EXPECT_EQ(kevr_dbb::format(again), text);
}

// Each case is one text that parse must refuse with -1, plus a piece of the message it must give.
// The piece is matched as a substring, so wording around it can change without breaking the case.
TEST(Describe, RefusesMalformedDescriptionsNamingTheLine) {
  struct Case {
    const char* what;
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"unknown item", "weekdays 19980102 3\nsplit 5\n", "line 2"},
      {"item outside a security", "header permco=1\n", "outside a security"},
      {"security without end", "security 1\nheader permco=1\n", "without end"},
      {"unknown field", "security 1\nheader permco=1 colour=red\nend\n", "unknown field colour"},
      {"bad number", "security 1\nheader permco=12x\nend\n", "bad value of permco"},
      {"text wider than its field", "security 1\nname ticker=ABCDEFGHI\nend\n", "bad value of ticker"},
      {"field twice", "security 1\nheader permco=1 permco=2\nend\n", "given twice"},
      {"unclosed quote", "security 1\nheader comnam=\"ACME\nend\n", "unclosed quote"},
      {"days out of order", "security 1\nday 19980105\nday 19980102\nend\n", "days must ascend"},
      {"calendar out of order", "calendar 19980105 19980102\n", "must ascend"},
      {"PERMNO twice", "security 1\nend\nsecurity 1\nend\n", "PERMNO given twice"},
      // Numbers that do not fit their fields, with the offending text.
      {"not a number", "weekdays 19980102 3\nsecurity 1\nday 19980102 prc=nan\nend\n",
       "line 3: bad value of prc=nan: not a finite number"},
      {"infinite", "weekdays 19980102 3\nsecurity 1\nday 19980102 ret=-inf\nend\n", "line 3: bad value of ret=-inf"},
      {"beyond a float", "security 1\ndist divamt=1e39\nend\n", "line 2: bad value of divamt=1e39"},
      {"beyond an int", "security 1\nday 19980102 vol=2147483648\nend\n", "line 2: bad value of vol=2147483648"},
      {"negative share count", "security 1\nshare shrout=-1500\nend\n",
       "line 2: bad value of shrout=-1500: a share count cannot be negative"},
      {"PERMNO not a number", "security 1OOO1\nend\n", "line 1: expected security PERMNO (a whole number from 0), not: security 1OOO1"},
      // Date ranges and days outside them.
      {"begdt after enddt", "security 1\nheader begdt=19980212 enddt=19980102\nend\n",
       "line 2: begdt=19980212 is after enddt=19980102"},
      {"name range reversed", "security 1\nname namedt=19980105 nameenddt=19980102\nend\n",
       "line 2: namedt=19980105 is after nameenddt=19980102"},
      {"share range reversed", "security 1\nshare shrsdt=19980105 shrsenddt=19980102\nend\n",
       "line 2: shrsdt=19980105 is after shrsenddt"},
      {"day before begdt",
       "weekdays 19980102 5\nsecurity 1\nheader begdt=19980105 enddt=19980108\nday 19980102 prc=1\nend\n",
       "line 4: day 19980102 is before the security's begdt=19980105 of line 3"},
      {"day after enddt, header after the days",
       "weekdays 19980102 5\nsecurity 1\nday 19980108 prc=1\nheader begdt=19980102 enddt=19980105\nend\n",
       "line 3: day 19980108 is after the security's enddt=19980105 of line 4"},
      {"weekend day", "weekdays 19980102 5\nsecurity 1\nday 19980102\nday 19980103 prc=1\nend\n",
       "line 4: day 19980103 is not a trading day of the calendar"},
      {"day before the calendar", "security 1\nday 19971231\nend\nweekdays 19980102 5\n",
       "line 2: day 19971231 is not a trading day"},
      {"no such calendar date", "calendar 19980102 19980230\n", "line 1: bad date 19980230"},
      {"weekdays from no date", "weekdays 19981301 5\n", "line 1: expected weekdays FIRSTDATE COUNT"},
      // A line of no kind, with the kind it is nearest to; a date that is none.
      {"misspelt kind", "weekdays 19980102 5\nsecrity 10003\nend\n",
       "line 2: \"secrity\" is no kind of line of a description (security?)"},
      {"no kind near", "zebra 1\n", "line 1: \"zebra\" is no kind of line of a description"},
      {"no such day", "weekdays 19980102 50\nsecurity 1\nday 19980227\nday 19980230 prc=1\nend\n",
       "line 4: day 19980230: 19980230 is not a date (YYYYMMDD)"},
      {"day of seven digits", "weekdays 19980102 5\nsecurity 1\nday 19980102\nday 1998010 prc=1\nend\n",
       "line 4: day 1998010: 1998010 is not a date"},
      {"treasury field by its offset", "issue 2000001\nmaster int_0=1\nend\n",
       "line 2: unknown field int_0 (the treasury fields have names now: treasnox"},
  };
  // A new description and a new message string per case keep a message left by one text from
  // satisfying the next. EXPECT lets the remaining cases run after a failure.
  for (const Case& c : cases) {
    kevr_dbb::Description d;
    std::string err;
    EXPECT_EQ(kevr_dbb::parse(c.text, &d, &err), -1) << c.what;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
  }
}

// Parsing and fitting a set are two steps: parse accepts these texts, and check_for_set then
// decides whether the content suits the set id asked for. An empty text parses with 0 and is
// refused only in the second step.
TEST(Describe, RefusesADescriptionThatIsNotOfTheSet) {
  struct Case {
    const char* what;
    const char* text;
    int setid;
    const char* expect;  // "" when the description fits
  };
  const char* const stock = "weekdays 19980102 3\nsecurity 1\nend\n";
  const char* const index = "weekdays 19980102 3\n\nindexset 440 calendar=daily\nindex 1\nend\n";
  const Case cases[] = {
      {"stocks as set 10", stock, 10, ""},
      {"stocks as set 20", stock, 20, ""},
      {"index series as their set", index, 440, ""},
      {"empty", "", 10, "the description holds no security"},
      {"comments only", "# nothing\n\n", 400, "the description holds no index series"},
      {"index series as a stock set", index, 10, "line 3: the description holds index series of set 440; build them with --setid 440"},
      {"index series as another index set", index, 400, "line 3: the description's index series are of set 440, not of set 400"},
      {"an index without indexset", "weekdays 19980102 3\nindex 1\nend\n", 20, "line 2: the description holds index series of set 400"},
      {"stocks as an index set", stock, 460, "line 2: the description holds stock securities"},
      {"no calendar", "security 1\nend\n", 10, "has no calendar"},
      {"unknown set", stock, 30, "set id 30 is none of 10, 20, 100, 200, 250, 400, 420, 440 and 460"},
      {"stock securities as companies", stock, 200, "build them with their own --setid"},
  };
  for (const Case& c : cases) {
    kevr_dbb::Description d;
    std::string err;
    ASSERT_EQ(kevr_dbb::parse(c.text, &d, &err), 0) << c.what << ": " << err;
    const int rc = kevr_dbb::check_for_set(d, c.setid, &err);
    // An empty expected text marks a case that fits its set: the check must return 0. For the
    // others both the -1 and the message are tested.
    if (c.expect[0] == 0) {
      EXPECT_EQ(rc, 0) << c.what << ": " << err;
    } else {
      EXPECT_EQ(rc, -1) << c.what;
      EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
  }
  // A layout made in code on the other calendar than its set id's.
  kevr_dbb::Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(index, &d, &err), 0) << err;
  d.index_set.monthly = true;
  EXPECT_EQ(kevr_dbb::check_for_set(d, 440, &err), -1);
  EXPECT_NE(err.find("line 3: set 440 is a daily index set"), std::string::npos) << err;
}

// Descriptions are compared through their formatted text, which spares a field by field
// comparison. The third argument must matter as well: 7 and 8 give different texts for the same
// number of securities and periods.
TEST(Generate, SameArgumentsSameDescription) {
  const std::string a = kevr_dbb::format(kevr_dbb::generate(25, 400, 7));
  EXPECT_EQ(kevr_dbb::format(kevr_dbb::generate(25, 400, 7)), a);
  EXPECT_NE(kevr_dbb::format(kevr_dbb::generate(25, 400, 8)), a);
  const kevr_dbb::Description d = kevr_dbb::generate(25, 400, 7);
  ASSERT_EQ(d.securities.size(), 25u);
  // Each comparison adds 0 or 1, so these are counts. A delisting code other than 100 counts as
  // delisted, more than one name record as renamed, and a negative price as a day without a trade.
  int delisted = 0, renamed = 0, split = 0, notrade = 0;
  for (const auto& s : d.securities) {
    delisted += s.dlstcd != 100;
    renamed += s.names.size() > 1;
    for (const auto& x : s.dists) split += x.distcd == 5523;
    for (const auto& day : s.days) notrade += day.prc < 0;
    EXPECT_GE(s.begdt, d.calendar.front());
    EXPECT_LE(s.enddt, d.calendar.back());
  }
  // The arguments are fixed and the generator is deterministic, so these lower bounds do not
  // depend on luck: they pass or fail the same way on each run until the generator itself changes.
  EXPECT_GT(delisted, 0);
  EXPECT_GT(renamed, 0);
  EXPECT_GT(notrade, 0);
  (void)split;  // rare by design; present in larger runs
}

class InitFileTest : public StkTest {};

TEST_F(InitFileTest, AuthoredInitFileInitialisesAndLinksEveryTable) {
  std::string err;
  // The library directory has to be written before kevr_init, which takes its tables from there.
  // The second argument is the message file to copy in, and the check below looks for the copy;
  // the next test passes an empty name and gets no such file checked.
  ASSERT_EQ(kevr_dbb::write_libdir(dir, KEVR_TEST_LIBDIR "kevr_error_msg.dat", kevr_dbb::InitOptions(), &err), 0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(dir + "kevr_error_msg.dat"));
  ASSERT_EQ(kevr_init(), 0) << err_msg;
  ASSERT_EQ(conf_init.numsettypes, 2);
  for (int t = 0; t < 2; ++t) {
    const KEVR_SETTYPE& st = conf_init.settypes[t];
    EXPECT_EQ(st.settype, t == 0 ? 10 : 20);
    // This must be an ASSERT, since the loop below reads 15 members of the table.
    ASSERT_EQ(st.nummods, 15);
    // Gathers the bits of the 15 members. The result must equal STK_ALL_MODULES exactly, so a
    // member whose bit is missing from the mask fails the test just as a bit that no member
    // carries does.
    int bits = 0;
    for (int m = 0; m < 15; ++m) {
      bits |= st.mods[m].modbit;
      EXPECT_NE(st.mods[m].modtypeidx, KEVR_UNLINKED) << st.name << " member " << m;
    }
    EXPECT_EQ(bits, STK_ALL_MODULES);
  }
  // The same link check one level down: for each module type, its objects must have been tied to
  // an object type.
  for (int i = 0; i < conf_init.nummodtypes; ++i)
    for (int o = 0; o < conf_init.modtypes[i].numobjs; ++o)
      EXPECT_NE(conf_init.modtypes[i].objs[o].objtypeidx, KEVR_UNLINKED) << conf_init.modtypes[i].name;
  EXPECT_EQ(conf_init.numscdids, 5);
  // Trading 100, 101, intraday 110 to 112, annual, quarterly, semi-annual and
  // weekly calendars.
  EXPECT_EQ(conf_init.numcalids, 9);
}

TEST_F(InitFileTest, ModloadBuildsTemplatesAndRefusesABadIndex) {
  std::string err;
  ASSERT_EQ(kevr_dbb::write_libdir(dir, "", kevr_dbb::InitOptions(), &err), 0) << err;
  ASSERT_EQ(kevr_init(), 0) << err_msg;
  conf_init.errprintflag = 5;
  KEVR_MODULE* mod = nullptr;
  // The events type of the monthly set: five arrays, no calendar and so no
  // root needed.
  int events = -1;
  // The type is looked up by its number because its position depends on the order of the init
  // file's tables. If it is absent, events stays -1 and the ASSERT stops the test before -1 is
  // used as an index.
  for (int i = 0; i < conf_init.nummodtypes; ++i)
    if (conf_init.modtypes[i].modtype == 150) events = i;
  ASSERT_GE(events, 0);
  ASSERT_EQ(kevr_stk_modload(0, events, 150, &mod), 0) << err_msg;
  EXPECT_STREQ(mod->filename, "stk_events_mod_150.bin");  // the blank became "_"
  EXPECT_EQ(mod->status, KEVR_SET_CLOSED);
  EXPECT_EQ(mod->objtype, 16);
  // The counter serves twice: it numbers the list elements and gives the expected array type, from
  // 51 for the first to 55 for the fifth. The record size of each must agree with the entry of
  // size_ofs for that type.
  int n = 0;
  for (KEVR_OBJ_ELEM* e = mod->objs; e != nullptr; e = e->next, ++n) {
    EXPECT_EQ(e->kind, KEVR_OBJ_ARR);
    EXPECT_EQ(static_cast<KEVR_ARRAY*>(e->obj)->arrtype, 51 + n);
    EXPECT_EQ(static_cast<KEVR_ARRAY*>(e->obj)->size, size_ofs[51 + n]);
  }
  EXPECT_EQ(n, 5);
  // The first element is its own predecessor, while the last has a null next. A walk backwards
  // therefore has to stop at an element whose prev is itself, not at null.
  EXPECT_EQ(mod->objs->prev, mod->objs);
  // The caller owns the module and its templates. The list is reached through mod, so it is
  // released first and the module after it.
  kevr_free_templates(mod->objs);
  std::free(mod);

  // Both are reset so that the checks below speak of the refused call alone: mod must still be
  // null afterwards, and the report must be a new one.
  mod = nullptr;
  err_msg[0] = '\0';
  // Valid indexes run from 0 to nummodtypes - 1, so this is the first one past the table.
  EXPECT_EQ(kevr_stk_modload(0, conf_init.nummodtypes, 1, &mod), -1);
  EXPECT_TRUE(reported_at(792)) << err_msg;
  EXPECT_EQ(mod, nullptr);
}

class BuildTest : public DbTest {};

TEST_F(BuildTest, SmallDescriptionReadsBackFieldForFieldReadOnly) {
  init_db_library();
  kevr_dbb::Description d;
  build(stktest::kSmall, &d);
  // Starts with all members zero, so its pointers are null until the open fills them in.
  KEVR_STK_STRUCT stk{};
  // The result is the index of the opened root in config, and a negative value means failure. The
  // later read and close calls take the same index.
  const int k = kevr_stk_open(root.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  EXPECT_EQ(config[k]->mode, KEVR_ROOT_R);
  for (const kevr_dbb::Security& s : d.securities) {
    int key = s.permno;
    // With flag 0 the read is for the permno in key, here one security after another in the order
    // of the description.
    ASSERT_EQ(kevr_stk_read(k, 10, &key, 0, &stk, STK_ALL_MODULES), 0) << err_msg;
    const KEVR_STK_HEADER& h = *stk.header;
    EXPECT_EQ(h.permno, s.permno);
    // Some names differ between the two sides: permco comes back as hdr_num1, the ticker as
    // hdr_text1, and a day's altprc as openprc further down.
    EXPECT_EQ(h.hdr_num1, s.permco);
    EXPECT_EQ(h.hdr_exchcd, s.exchcd);
    EXPECT_EQ(h.hdr_shrcd, s.shrcd);
    EXPECT_EQ(h.hdr_siccd, s.siccd);
    EXPECT_EQ(h.begdt, s.begdt);
    EXPECT_EQ(h.enddt, s.enddt);
    EXPECT_EQ(h.hdr_dlstcd, s.dlstcd);
    // The string is built from the character field so that contents are compared, not addresses.
    EXPECT_EQ(std::string(h.hdr_cusip), s.cusip);
    EXPECT_EQ(std::string(h.hdr_comnam), s.comnam);
    EXPECT_EQ(std::string(h.hdr_text1), s.ticker);
    // An ASSERT, because the loop indexes the records that were read back by the description's
    // count. Event records count from 0, unlike the periods of a series, which count from 1.
    ASSERT_EQ(stk.names_arr->num, int(s.names.size()));
    for (size_t i = 0; i < s.names.size(); ++i) {
      const KEVR_STK_NAME& n = stk.names[i];
      EXPECT_EQ(n.namedt, s.names[i].namedt);
      EXPECT_EQ(n.nameenddt, s.names[i].nameenddt);
      EXPECT_EQ(n.exchcd, s.names[i].exchcd);
      EXPECT_EQ(n.siccd, s.names[i].siccd);
      EXPECT_EQ(std::string(n.ncusip), s.names[i].ncusip);
      EXPECT_EQ(std::string(n.ticker), s.names[i].ticker);
      EXPECT_EQ(std::string(n.comnam), s.names[i].comnam);
      EXPECT_EQ(std::string(n.shrcls), s.names[i].shrcls);
    }
    ASSERT_EQ(stk.dists_arr->num, int(s.dists.size()));
    for (size_t i = 0; i < s.dists.size(); ++i) {
      EXPECT_EQ(stk.dists[i].distcd, s.dists[i].distcd);
      EXPECT_EQ(stk.dists[i].divamt, s.dists[i].divamt);
      EXPECT_EQ(stk.dists[i].exdt, s.dists[i].exdt);
      EXPECT_EQ(stk.dists[i].paydt, s.dists[i].paydt);
    }
    ASSERT_EQ(stk.shares_arr->num, int(s.shares.size()));
    for (size_t i = 0; i < s.shares.size(); ++i) EXPECT_EQ(stk.shares[i].shrout, s.shares[i].shrout);
    ASSERT_EQ(stk.delist_arr->num, int(s.delists.size()));
    for (size_t i = 0; i < s.delists.size(); ++i) {
      EXPECT_EQ(stk.delist[i].dlstdt, s.delists[i].dlstdt);
      EXPECT_EQ(stk.delist[i].dlstcd, s.delists[i].dlstcd);
      EXPECT_EQ(stk.delist[i].dlret, s.delists[i].dlret);
      EXPECT_EQ(stk.delist[i].dlprc, s.delists[i].dlprc);
    }
    // A security without days has an empty series, marked by beg and end of 0. The continue is
    // needed too: front() on an empty vector below would be undefined.
    if (s.days.empty()) {
      EXPECT_EQ(stk.prc_ts->beg, 0);
      EXPECT_EQ(stk.vol_ts->end, 0);
      continue;
    }
    // lower_bound gives a position from 0, and periods start at 1. A first day of 19980105 is
    // calendar[1], hence period 2; with three days the series would then run from 2 to 4. The sums
    // hold only while a security of the sample lists consecutive trading days, since day i is
    // looked for in period beg + i.
    const int beg = int(std::lower_bound(d.calendar.begin(), d.calendar.end(), s.days.front().date) -
                        d.calendar.begin()) + 1;
    EXPECT_EQ(stk.prc_ts->beg, beg);
    EXPECT_EQ(stk.prc_ts->end, beg + int(s.days.size()) - 1);
    for (size_t i = 0; i < s.days.size(); ++i) {
      const int p = beg + int(i);
      const kevr_dbb::Day& x = s.days[i];
      EXPECT_EQ(stk.prc[p], x.prc) << s.permno << " " << x.date;
      EXPECT_EQ(stk.ret[p], x.ret);
      EXPECT_EQ(stk.retx[p], x.retx);
      EXPECT_EQ(stk.vol[p], x.vol);
      EXPECT_EQ(stk.bidlo[p], x.bidlo);
      EXPECT_EQ(stk.askhi[p], x.askhi);
      EXPECT_EQ(stk.bid[p], x.bid);
      EXPECT_EQ(stk.ask[p], x.ask);
      EXPECT_EQ(stk.numtrd[p], x.numtrd);
      EXPECT_EQ(stk.openprc[p], x.altprc);
    }
    // The series' calendar is the daily calendar of the description.
    ASSERT_NE(stk.prc_ts->cal, nullptr);
    EXPECT_EQ(stk.prc_ts->cal->caldt[beg], s.days.front().date);
  }
  EXPECT_EQ(kevr_stk_close(k, 10, &stk), 0) << err_msg;
}

// Generates and builds the same input twice into two directories and compares the files, then
// walks the first root from its first security to the last and checks it against the description.
TEST_F(BuildTest, GeneratedDatabaseHoldsEverySecurityAndIsReproducible) {
  init_db_library();
  const kevr_dbb::Description d = kevr_dbb::generate(30, 300, 11);
  std::string err;
  ASSERT_EQ(kevr_dbb::build(root, d, 10, &err), 0) << err;
  const std::string other = dir + "db2/";
  std::filesystem::create_directory(other);
  ASSERT_EQ(kevr_dbb::build(other, kevr_dbb::generate(30, 300, 11), 10, &err), 0) << err;
  expect_same_root_files(root, other);

  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), 10, &stk, STK_ALL_MODULES, "R", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 0, count = 0;
  // The first round asks for the first key and later rounds for the next one; the read writes the
  // key it found into key. Only KEVR_NO_MORE ends the walk normally. Any other nonzero code leaves
  // the test through the ASSERT, so an error cannot loop for ever.
  for (int flag = KEVR_KEY_FIRST;; flag = KEVR_KEY_NEXT) {
    const int rc = kevr_stk_read(k, 10, &key, flag, &stk, STK_ALL_MODULES);
    if (rc == KEVR_NO_MORE) break;
    ASSERT_EQ(rc, 0) << err_msg;
    // The count doubles as the index into the description, so the walk must return the securities
    // in the order in which the description holds them.
    const kevr_dbb::Security& s = d.securities[size_t(count)];
    ASSERT_EQ(key, s.permno);
    const int beg = stk.prc_ts->beg;
    ASSERT_EQ(stk.prc_ts->end - beg + 1, int(s.days.size()));
    // ASSERT stops at the first wrong price; with 30 securities of up to 300 days, EXPECT could
    // print thousands of failures.
    for (size_t i = 0; i < s.days.size(); ++i) ASSERT_EQ(stk.prc[beg + int(i)], s.days[i].prc);
    ASSERT_EQ(stk.dists_arr->num, int(s.dists.size()));
    ASSERT_EQ(stk.names_arr->num, int(s.names.size()));
    ++count;
  }
  // Without this a walk that ended early would pass, since the loop checks only the securities it
  // was given.
  EXPECT_EQ(count, 30);
  EXPECT_EQ(kevr_stk_close(k, 10, &stk), 0);
}

// The securities the generator streams into a build are those it holds in a
// description: the same text, written in pieces, and the same root bytes,
// for both stock sets.
TEST_F(BuildTest, StreamedGeneratorBuildsWhatTheHeldDescriptionBuilds) {
  init_db_library();
  // The library directory's series hold 400 days or 40 months.
  for (const auto& [setid, periods] : {std::pair{10, 400}, std::pair{20, 40}}) {
    // Adds the set id to failure messages, as both rounds run the same checks.
    SCOPED_TRACE("set " + std::to_string(setid));
    const kevr_dbb::Description held = kevr_dbb::generate(60, periods, 11, setid);
    const kevr_dbb::Description streamed = kevr_dbb::generate_streamed(60, periods, 11, setid);
    // A streamed description holds no securities itself, so their number has to come from
    // security_count and not from the size of the vector.
    EXPECT_TRUE(streamed.securities.empty());
    EXPECT_EQ(kevr_dbb::security_count(streamed), 60u);
    EXPECT_EQ(streamed.calendar, held.calendar);
    const std::string text = kevr_dbb::format(held);
    std::string pieces;
    int npieces = 0;
    // This form of format hands over the text part by part. The parts are joined in the order they
    // arrive and must give the held text to the byte.
    kevr_dbb::format(streamed, [&](const std::string& part) {
      pieces += part;
      ++npieces;
    });
    EXPECT_EQ(pieces, text);
    // Only the daily set is required to arrive in several parts; the monthly one has a tenth of
    // the periods and thus much less text.
    if (setid == 10) {
      EXPECT_GT(npieces, 1) << text.size() << " bytes in one piece";
    }

    std::string err;
    // The set id is part of the directory name, giving held10 and held20, so that each build
    // starts in a directory of its own. A build refuses a set that exists already.
    const std::string a_dir = dir + "held" + std::to_string(setid) + "/";
    const std::string b_dir = dir + "streamed" + std::to_string(setid) + "/";
    std::filesystem::create_directory(a_dir);
    std::filesystem::create_directory(b_dir);
    ASSERT_EQ(kevr_dbb::build(a_dir, held, setid, &err), 0) << err;
    ASSERT_EQ(kevr_dbb::build(b_dir, streamed, setid, &err), 0) << err;
    expect_same_root_files(a_dir, b_dir);
  }
}

TEST_F(BuildTest, RefusesADayOffTheCalendarAndAnExistingSet) {
  init_db_library();
  kevr_dbb::Description d;
  std::string err;
  // The calendar is 2, 5 and 6 January 1998, so the day of the 5th parses. It is then moved in
  // memory to the 3rd, a Saturday.
  ASSERT_EQ(kevr_dbb::parse("weekdays 19980102 3\nsecurity 1\nday 19980105 prc=1\nend\n", &d, &err), 0);
  // The parser refuses such a day; the build does too, for descriptions made
  // in code.
  d.securities[0].days[0].date = 19980103;
  EXPECT_EQ(kevr_dbb::build(root, d, 10, &err), -1);
  EXPECT_NE(err.find("19980103 is not a trading day"), std::string::npos) << err;
  // The same call gives another message the second time. The refused build has left its set
  // behind, and an existing set is noticed before the days are looked at.
  EXPECT_EQ(kevr_dbb::build(root, d, 10, &err), -1);
  EXPECT_NE(err.find("exists already"), std::string::npos) << err;
}


// The library is configured for 400 daily periods: a calendar of 401 is
// refused when it would be stored, not written past its places.
TEST_F(BuildTest, RefusesACalendarLongerThanItsConfiguration) {
  init_db_library();
  kevr_dbb::Description d;
  std::string err;
  // The parser takes 401 days without complaint; the limit belongs to the library's configuration
  // and shows only in the build.
  ASSERT_EQ(kevr_dbb::parse("weekdays 19980102 401\nsecurity 1\nday 19980105 prc=1\nend\n", &d, &err), 0) << err;
  EXPECT_EQ(kevr_dbb::build(root, d, 10, &err), -1);
  EXPECT_NE(err.find("calendar 100 would hold 401 periods, more than the 400 its configuration gives it"),
            std::string::npos)
      << err;
}

}  // namespace

namespace {

TEST(Describe, ShippedSampleDescriptionParses) {
  std::ifstream in(KEVR_SOURCE_DIR "/tools/dbbuild/sample_stocks.txt");
  // A file that failed to open would read as an empty text, which parse accepts with 0. Stopping
  // here names the real cause instead of a wrong count of securities.
  ASSERT_TRUE(in);
  std::stringstream ss;
  // Copies the whole file with its line breaks, which the parser needs because a description is
  // read line by line.
  ss << in.rdbuf();
  kevr_dbb::Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(ss.str(), &d, &err), 0) << err;
  EXPECT_EQ(d.securities.size(), 3u);
}

}  // namespace
