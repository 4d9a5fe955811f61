// Member definitions: the definition files and their catalog copy, the
// choice of file and entry, the CATPRINT listing, every failure of the
// loader, and finding a member by name.
#include <filesystem>

#include "db_fixture.h"
#include "kevr_testing.h"
#include "storage/kevr_files.h"

namespace sectest {
namespace {

using O = Opt;

// A member line followed by one line per variable. The sixth field of the member line is the
// number of variables, here 3, and the positions 0, 8 and 16 follow from the 8-byte lengths. The
// tests of broken files edit this text by searching for pieces of it, so a change here has to keep
// those pieces.
const char kPrcMember[] =
    "PRC|3|Price|5|0|3|stk|kevr_timeseries_num|kevr_float_num|kevr_price_num|16|3|0|0|0|0\n"
    "1|8|PERMNO|6|PERMNO|6| |0|0|0| |0|0|0|1|-1|4|0|0|kevr_integer_num|0\n"
    "1|8|CALDT|5|Date|4|KEVRDT|8|0|0|KEVRDT|8|0|8|2|-2|4|0|0|kevr_integer_num|0\n"
    "1|8|PRC|3|Price|5| |0|0|0| |0|0|16|3|0|4|0|0|kevr_float_num|2\n";
// The smaller member: two variables at positions 0 and 8, and no date. With one member of three
// variables and one of two, the tests can tell a miscounted record from a right one.
const char kRetMember[] =
    "RET|3|Return|6|0|2|stk|kevr_timeseries_num|kevr_float_num|kevr_return_num|32|2|0|0|0|0\n"
    "1|8|PERMNO|6|PERMNO|6| |0|0|0| |0|0|0|1|-1|4|0|0|kevr_integer_num|0\n"
    "1|8|RET|3|Return|6| |0|0|0| |0|0|8|2|0|4|0|0|kevr_float_num|2\n";

class DefsTest : public DbTest {
 protected:
  // Parses the options and loads the member definitions; the loader's result.
  int load(const std::vector<Opt> &opts, StatePtr *st) {
    // -99 keeps options that do not parse apart from the loader's own failure, which is -1; a test
    // expecting -1 does not pass because of a mistyped option.
    if (parse(opts, st) != 0) return -99;
    return my_kevr_member_load(st->get(), 0);
  }
  bool entry_exists(const char *lib, const char *cat, const char *entry) {
    qelhost::CatalogStore::Entry e;
    std::string detail;
    return host->catalogs().read_entry(lib, cat, entry, "FILEFMT", e, detail) == 0;
  }
};

TEST_F(DefsTest, DefineWritesTheCatalogCopyThatAPlainAssignReads) {
  // The entry name leads to the file: in ZQV291S the characters 291 and the final S give
  // stk291.dat.
  lib_file("stk291.dat", std::string("Version|999\n") + kPrcMember + kRetMember);
  StatePtr st;
  ASSERT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &st), 0) << out.str();
  EXPECT_EQ(st->nummems, 2);
  EXPECT_EQ(st->deftype, KEVR_DEF_STOCK);
  EXPECT_EQ(st->controls[1].version, 999);
  // Message 229 goes with definitions read from a catalog. DEFINE reads the file, so there is none
  // yet; the plain load further down brings the first.
  EXPECT_EQ(count(229), 0);

  // The entry: the control record, then each member and its variables,
  // as their byte images with the text pointers zero.
  qelhost::CatalogStore::Entry e;
  std::string detail;
  ASSERT_EQ(host->catalogs().read_entry("MYLIB", "MYCAT", "ZQV291S", "FILEFMT", e, detail), 0) << detail;
  EXPECT_EQ(e.desc, db.lib + "stk291.dat");
  // One control record, then PRC with its three variables and RET with its two, eight in all.
  ASSERT_EQ(e.records.size(), 1u + 1 + 3 + 1 + 2);
  // 330 is the control record, 327 a member and 329 a variable. The sizes are those of the structs
  // as stored, so a field added to one of them shows up here and also means that existing catalog
  // copies no longer match.
  const int types[] = {330, 327, 329, 329, 329, 327, 329, 329};
  const size_t sizes[] = {336, 152, 376, 376, 376, 152, 376, 376};
  for (size_t i = 0; i < e.records.size(); ++i) {
    EXPECT_EQ(e.records[i].type, types[i]);
    EXPECT_EQ(e.records[i].bytes.size(), sizes[i]);
  }
  KEVR_CONTROL control;
  std::memcpy(&control, e.records[0].bytes.data(), sizeof control);
  EXPECT_EQ(control.imemcnt, 2);
  EXPECT_EQ(control.version, 999);
  EXPECT_STREQ(control.entryname, "ZQV291S");
  KEVR_QEL_FIELD f;
  // Record 3 is CALDT, after the control record, the member PRC and its variable PERMNO. It is the
  // one variable here with a format, so the text is seen to survive.
  std::memcpy(&f, e.records[3].bytes.data(), sizeof f);
  // An address means nothing to the process that reads the entry later, so the pointers are stored
  // as null and set anew on loading.
  EXPECT_EQ(f.nname, nullptr);
  EXPECT_EQ(f.nform, nullptr);
  EXPECT_STREQ(f.formtext, "KEVRDT");

  StatePtr again;
  ASSERT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &again), 0) << out.str();
  EXPECT_EQ(count(229), 1);
  ASSERT_EQ(again->nummems, 2);
  for (int i = 0; i < 2; ++i) {
    // Compares the whole record byte for byte, so every field of the member has to come back from
    // the catalog as it was read from the file.
    EXPECT_EQ(std::memcmp(&again->members[i].member, &st->members[i].member, sizeof(KEVR_KEVR_FIELD)), 0);
    for (int j = 0; j < st->members[i].member.numvars; ++j) {
      const KEVR_QEL_FIELD &a = again->members[i].fields[j];
      EXPECT_STREQ(a.nametext, st->members[i].fields[j].nametext);
      EXPECT_EQ(a.nname, a.nametext);  // the pointers lead to the record's own texts again
      EXPECT_EQ(a.niform, a.iformtext);
    }
  }
}

TEST_F(DefsTest, DefineWithoutCatalogWritesNoCopyAndPrintsNothing) {
  StatePtr st;
  // CATPRINT is given too, but without CATALOG the definitions come straight from the file and
  // nothing is listed.
  ASSERT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::n("CATPRINT", 1)}, &st), 0) << out.str();
  EXPECT_GT(st->nummems, 20);
  EXPECT_EQ(print_text(), "");
  EXPECT_EQ(st->controls[1].version, 1);
  EXPECT_EQ(count(229), 0);
}

TEST_F(DefsTest, TheDefaultCatalogHoldsTheShippedDefinitions) {
  const struct {
    int setid;
    const char *entry;
  } kinds[] = {{10, "ZQV920S"}, {20, "ZQV920S"}, {200, "ZQV920C"}, {420, "ZQV920I"}};
  // Loads each kind twice, from the default catalog and, with DEFINE, from the shipped file. Stock
  // sets 10 and 20 share one entry. A shipped file changed without rebuilding the default catalog
  // makes the two differ.
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.setid);
    StatePtr fromcat, fromfile;
    ASSERT_EQ(load({O::n("SETID", k.setid)}, &fromcat), 0) << out.str();
    ASSERT_EQ(load({O::n("SETID", k.setid), O::n("DEFINE", 1)}, &fromfile), 0) << out.str();
    // Seven characters are compared because the stored entry name is padded with a blank to eight.
    EXPECT_EQ(std::string(fromcat->catentry, 7), k.entry);
    ASSERT_EQ(fromcat->nummems, fromfile->nummems);
    for (int i = 0; i < fromcat->nummems; ++i)
      EXPECT_EQ(std::memcmp(&fromcat->members[i].member, &fromfile->members[i].member, sizeof(KEVR_KEVR_FIELD)), 0);
  }
  EXPECT_EQ(print_text(), "");
}

TEST_F(DefsTest, CatprintListsWhatTheCatalogHolds) {
  lib_file("stk291.dat", std::string("Version|3\n") + kRetMember);
  StatePtr st;
  // The listing needs two loads: this one writes the entry, the next reads it back and prints it.
  ASSERT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &st), 0);
  ASSERT_EQ(load({O::n("SETID", 10), O::n("CATPRINT", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &st), 0);
  const std::string p = print_text();
  // Names are printed blank-padded to eight, as in MYLIB and three blanks. Members and variables
  // are numbered from 0, so FIELD J 1 is RET, the second variable, at position 8.
  for (const char *line : {"The QELEKEVR Engine", "LIBNAME S        ", "SETID= 10 CATPRINT",
                           "CATALOG='MYLIB   .MYCAT   .ZQV291S .FILEFMT ' ;", "struct KEVR_CONTROL", "imemcnt = 1 ",
                           "version = 3 ", "memname = DATAFMT entry = ZQV291S  ", "....MEMBER I.... = 0 ",
                           "name =\"RET\" ", "label =\"Return\" ", "numvars = 2 ", "wanted = 32 ",
                           "....FIELD J.... = 1 ", "namestr.nname =\"RET\" ", "namestr.npos = 8 ", "intype = 1 ",
                           "missval = 2 "})
    EXPECT_NE(p.find(line), std::string::npos) << line << "\n" << p;
  // The loader leaves -1 here in place of the 1 the options gave.
  EXPECT_EQ(st->catprint, -1);

  // CATALOG without CATPRINT: the header, and no member or variable.
  host->messages().clear();
  ASSERT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &st), 0);
  EXPECT_NE(print_text().find("struct KEVR_CONTROL"), std::string::npos);
  // Holds because the clear above also emptied the printed text; the first listing does contain
  // MEMBER I.
  EXPECT_EQ(print_text().find("MEMBER I"), std::string::npos);
}

TEST_F(DefsTest, GeneralFileIsTheFallbackOfStockLibraries) {
  // A directory holding the general file alone, so the search for the stock file has to fail
  // before the fallback is tried.
  const std::string only = kevr_testing::make_temp_dir("kevr_secdefs_") + "/";
  std::filesystem::copy_file(db.lib + "kevrinp.dat", only + "kevrinp.dat");
  std::strcpy(ovu_initdir, only.c_str());
  StatePtr st;
  ASSERT_EQ(load({O::n("SETID", 20), O::n("DEFINE", 1)}, &st), 0) << out.str();
  EXPECT_EQ(st->deftype, KEVR_DEF_GENERAL);
  // The entry name ends in O instead of S when the general file was used, and the control record
  // is slot 0 instead of slot 1.
  EXPECT_EQ(std::string(st->catentry, 8), "ZQV920O ");
  EXPECT_EQ(st->controls[0].version, 0);
  EXPECT_GT(st->nummems, 20);
  // Index libraries have no fallback.
  StatePtr ind;
  EXPECT_EQ(load({O::n("SETID", 400), O::n("DEFINE", 1)}, &ind), -1);
  EXPECT_TRUE(host->messages().count(705, 132) == 0);
  kevr_testing::remove_tree(only);
}

// Every way a definition file can fail, each with its message; a failed
// DEFINE leaves the catalog copy that was there before.
TEST_F(DefsTest, BrokenDefinitionFiles) {
  // A sound entry is stored first. The second half of the loop below tries to replace it with each
  // broken file and then reads it again.
  lib_file("stk291.dat", std::string("Version|1\n") + kRetMember);
  StatePtr good;
  ASSERT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &good), 0);

  std::string hundred = "Version|1\n";
  // The members have no variables, so each is a single line. M0 to M99 are a hundred, and the last
  // of them is the one refused.
  for (int i = 0; i < 100; ++i) hundred += "M" + std::to_string(i) + "|3|L|1|0|0|stk|kevr_row_num|kevr_stk_header_num|kevr_subtype_num|1|0|0|0|0|0\n";
  std::string moved = std::string("Version|1\n") + kPrcMember;
  // Emptying the label leaves two separators side by side, which count as one, so the line has a
  // field too few. The X added at the end makes up the number, and the line fails on its type
  // name, message 134, rather than as a short one, message 132.
  moved.replace(moved.find("|6|PERMNO|6|"), 12, "|6||6|");
  moved.replace(moved.find("kevr_integer_num|0\n"), 19, "kevr_integer_num|0|X\n");
  const struct {
    const char *what;
    std::string text;
    int msg;
  } cases[] = {
      {"no Version line", kPrcMember, 135},
      {"Version without a number", std::string("Version|abc\n") + kPrcMember, 135},
      {"first word not Version", std::string("Versions|1\n") + kPrcMember, 135},
      {"record of 300 characters", std::string("Version|1\n") + std::string(300, 'x') + "\n", 132},
      {"file ends in the variables", std::string("Version|1\n") + [] {
         // The second line end closes the first variable, PERMNO, while the member line promises
         // three.
         const std::string t = kPrcMember;
         return t.substr(0, t.find('\n', t.find('\n') + 1) + 1);  // the member line and one variable
       }(), 136},
      {"type name not known", std::string("Version|1\n") + "P|1|L|1|0|0|stk|kevr_bogus_num|kevr_float_num|kevr_price_num|16|0|0|0|0|0\n", 134},
      {"a hundredth member", hundred, 132},
      {"too many variables", std::string("Version|1\n") + "P|1|L|1|0|513|stk|kevr_timeseries_num|kevr_float_num|kevr_price_num|16|0|0|0|0|0\n", 132},
      {"short member line", std::string("Version|1\n") + "PRC|3|Price|5\n", 132},
      {"blank record", std::string("Version|1\n\n") + kRetMember, 132},
      {"doubled separator", moved, 134},
      {"variables out of place", std::string("Version|1\n") + [] {
         std::string t = kRetMember;
         // Moves RET from position 8 to 4, inside PERMNO, which takes bytes 0 to 7. The replaced
         // piece occurs once, in the RET line.
         t.replace(t.find("| |0|0|8|2|"), 11, "| |0|0|4|2|");
         return t;
       }(), 132},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    host->messages().clear();
    lib_file("stk292.dat", c.text);
    StatePtr st;
    EXPECT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV292S")}, &st), -1);
    EXPECT_EQ(count(c.msg), 1) << out.str();
    // Members read before the broken line do not count either: a failed load leaves the state with
    // none.
    EXPECT_EQ(st->nummems, 0);
    EXPECT_FALSE(entry_exists("MYLIB", "MYCAT", "ZQV292S"));
    // The same failure must not destroy an entry that is there.
    host->messages().clear();
    lib_file("stk291.dat", c.text);
    EXPECT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &st), -1);
    lib_file("stk291.dat", std::string("Version|1\n") + kRetMember);
    StatePtr kept;
    // Without DEFINE the loader reads the catalog, so the one member found is RET from the entry
    // stored before the loop.
    EXPECT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &kept), 0);
    EXPECT_EQ(kept->nummems, 1);
  }
}

// Repeated separators count as one: an empty label moves every later field
// one place to the left, so the type-name field holds the missing kind.
TEST_F(DefsTest, DoubledSeparatorShiftsTheFields) {
  std::string text = std::string("Version|1\n") + kPrcMember;
  text.replace(text.find("|6|PERMNO|6|"), 12, "|6||6|");
  text.replace(text.find("kevr_integer_num|0\n"), 19, "kevr_integer_num|0|X\n");
  lib_file("stk292.dat", text);
  StatePtr st;
  EXPECT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV292S")}, &st), -1);
  // An assertion that stops the test, since the loop below would pass unnoticed if there were no
  // such message to look at.
  ASSERT_EQ(count(134), 1);
  for (const auto &r : host->messages().records())
    if (r.kind == qelhost::MsgRecord::YPMLOG && r.number == 134) { EXPECT_NE(r.text.find(" 0 "), std::string::npos) << r.text; }
}

TEST_F(DefsTest, VersionZeroAsksForAnotherVersionLine) {
  // A version of 0 is not accepted as the answer: the loader reads on and takes 7. That one member
  // is found shows that the second line was not taken for a member.
  lib_file("stk291.dat", std::string("Version|0\nVersion|7\n") + kRetMember);
  StatePtr st;
  ASSERT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV291S")}, &st), 0) << out.str();
  EXPECT_EQ(st->controls[1].version, 7);
  EXPECT_EQ(st->nummems, 1);
}

TEST_F(DefsTest, CatalogCopiesThatDoNotFitAreRefused) {
  // Makes an entry that claims imemcnt members but carries the control record alone; a caller adds
  // what else it needs.
  auto control_only = [](int imemcnt) {
    KEVR_CONTROL c{};
    c.imemcnt = imemcnt;
    qelhost::CatalogStore::Entry e;
    e.records.push_back({330, std::vector<unsigned char>(reinterpret_cast<unsigned char *>(&c),
                                                         reinterpret_cast<unsigned char *>(&c) + sizeof c)});
    return e;
  };
  std::string detail;
  // The control record claims 101 members, and the load must be refused without leaving any member
  // in the state.
  ASSERT_EQ(host->catalogs().write_entry("MYLIB", "MYCAT", "ZQV293S", "FILEFMT", control_only(101), detail), 0);
  StatePtr st;
  EXPECT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "MYLIB.MYCAT.ZQV293S")}, &st), -1);
  EXPECT_EQ(count(132), 1);
  EXPECT_EQ(st->nummems, 0);

  // A member record saying 512 variables, and an entry that ends early.
  qelhost::CatalogStore::Entry e = control_only(1);
  KEVR_KEVR_FIELD m{};
  m.numvars = 512;
  e.records.push_back({327, std::vector<unsigned char>(reinterpret_cast<unsigned char *>(&m),
                                                       reinterpret_cast<unsigned char *>(&m) + sizeof m)});
  ASSERT_EQ(host->catalogs().write_entry("MYLIB", "MYCAT", "ZQV294S", "FILEFMT", e, detail), 0);
  // Cleared before each load, so that a count of 1 belongs to that load alone.
  host->messages().clear();
  EXPECT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "MYLIB.MYCAT.ZQV294S")}, &st), -1);
  EXPECT_EQ(count(132), 1);
  // Three members are promised and the entry ends after the control record.
  ASSERT_EQ(host->catalogs().write_entry("MYLIB", "MYCAT", "ZQV295S", "FILEFMT", control_only(3), detail), 0);
  host->messages().clear();
  EXPECT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "MYLIB.MYCAT.ZQV295S")}, &st), -1);
  EXPECT_EQ(count(132), 1);
  // No catalog at all.
  host->messages().clear();
  EXPECT_EQ(load({O::n("SETID", 10), O::t("CATALOG", "NOLIB.NOCAT.ZQV920S")}, &st), -1);
  EXPECT_EQ(count(132), 1);
}

// A stored copy whose texts fill their fields without a terminator is read
// and listed within the fields.
TEST_F(DefsTest, StoredTextsEndWithinTheirFields) {
  // The texts are filled to the last byte of their fields, so the loader has to end them itself.
  // The member name is the exception: it must be a proper name, blank-padded, with its length of
  // 3.
  KEVR_CONTROL c{};
  c.imemcnt = 1;
  std::memset(c.catname, 'C', sizeof c.catname);
  std::memset(c.entryname, 'E', sizeof c.entryname);
  std::memset(c.description, 'D', sizeof c.description);
  KEVR_KEVR_FIELD m{};
  std::memset(m.name, ' ', sizeof m.name);
  std::memcpy(m.name, "RET", 3);
  m.namelen = 3;
  std::memset(m.label, 'L', sizeof m.label);
  m.labeln = 79;
  m.numvars = 1;
  m.settype = 1;
  m.objtype = 2;
  KEVR_QEL_FIELD f{};
  std::memset(f.nametext, 'N', sizeof f.nametext);
  std::memset(f.labeltext, 'B', sizeof f.labeltext);
  std::memset(f.formtext, 'F', sizeof f.formtext);
  f.nnamelen = 8;
  f.nlablen = 79;
  f.nformlen = 8;
  f.nlng = 8;
  f.ntype = 1;
  f.intype = 1;
  // Copies the raw bytes of a struct, the form in which the catalog keeps a record.
  auto bytes = [](const void *p, size_t n) {
    return std::vector<unsigned char>(static_cast<const unsigned char *>(p), static_cast<const unsigned char *>(p) + n);
  };
  qelhost::CatalogStore::Entry e;
  e.records = {{330, bytes(&c, sizeof c)}, {327, bytes(&m, sizeof m)}, {329, bytes(&f, sizeof f)}};
  std::string detail;
  ASSERT_EQ(host->catalogs().write_entry("MYLIB", "MYCAT", "ZQV298S", "FILEFMT", e, detail), 0) << detail;
  StatePtr st;
  ASSERT_EQ(load({O::n("SETID", 10), O::n("CATPRINT", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV298S")}, &st), 0) << out.str();
  // Without a terminator set by the loader, strlen would run on into the neighbouring fields and
  // give more than 8, 79 and 255.
  EXPECT_EQ(std::strlen(st->members[0].fields[0].nametext), 8u);
  EXPECT_EQ(std::strlen(st->members[0].member.label), 79u);
  EXPECT_EQ(std::strlen(st->controls[1].description), 255u);
  // Eight characters and then a blank: the listing stops at the format's length as well.
  EXPECT_NE(print_text().find("namestr.NFORM = FFFFFFFF "), std::string::npos) << print_text();
}

TEST_F(DefsTest, EntryCharactersThatNameAFileAreLettersOrDigits) {
  StatePtr st;
  // The characters between ZQV and the final letter would become part of a file name, and the
  // underscores in _1_ are neither letters nor digits, so the load fails.
  EXPECT_EQ(load({O::n("SETID", 10), O::n("DEFINE", 1), O::t("CATALOG", "MYLIB.MYCAT.ZQV_1_S")}, &st), -1);
  EXPECT_NE(log_text().find("letters or digits"), std::string::npos) << log_text();
}

TEST_F(DefsTest, FindingMembers) {
  // A state filled by hand, with no definitions loaded, so each slot can hold just the combination
  // of name length and type a lookup has to deal with.
  ENGKEVR_LIBSTATE st{};
  auto slot = [&](int i, const char *name, int namelen, int settype, int memtype) {
    KEVR_KEVR_FIELD &m = st.members[i].member;
    std::memset(m.name, ' ', sizeof m.name);
    std::memcpy(m.name, name, std::strlen(name));
    m.namelen = namelen;
    m.settype = settype;
    m.memtype = memtype;
  };
  slot(0, "PRC", 8, 1, 0);
  slot(1, "PRC", 3, 1, 0);
  // Two slots share the name REBAL and differ in memtype; the set id decides between them. Set 460
  // finds slot 2, set 440 slot 3, and the stock set 10 neither.
  slot(2, "REBAL", 5, 3, 1);
  slot(3, "REBAL", 5, 3, 2);
  // LIST, with memtype 3, is found in an index set and in a stock set alike, as the lookups under
  // 460 and 10 show.
  slot(4, "LIST", 4, 3, 3);
  // A slot without a name must not answer a request for an empty name.
  slot(5, "", 0, 1, 0);
  slot(6, "TRET", 4, 3, 7);
  st.nummems = 7;
  st.setid = 460;
  EXPECT_EQ(my_kevr_member_find(&st, "PRC", 3), 1);
  // A slot whose name length counts the padding is never found: the
  // requested name is compared without its trailing blanks.
  EXPECT_EQ(my_kevr_member_find(&st, "PRC     ", 8), -1);
  EXPECT_EQ(my_kevr_member_find(&st, "REBAL", 5), 2);
  EXPECT_EQ(my_kevr_member_find(&st, "LIST", 4), 4);
  EXPECT_EQ(my_kevr_member_find(&st, "TRET", 4), -1);
  EXPECT_EQ(my_kevr_member_find(&st, "", 0), -1);
  // The whole name has to agree; PRC is not found as the beginning of PRCX.
  EXPECT_EQ(my_kevr_member_find(&st, "PRCX", 4), -1);
  st.setid = 440;
  EXPECT_EQ(my_kevr_member_find(&st, "REBAL", 5), 3);
  st.setid = 10;
  EXPECT_EQ(my_kevr_member_find(&st, "REBAL", 5), -1);
  EXPECT_EQ(my_kevr_member_find(&st, "LIST", 4), 4);
  // Counts up to the first zero byte, or up to the given size when there is none, so a field
  // filled to its end can be measured.
  EXPECT_EQ(myzstrlen("ABC\0DEF", 7), 3);
  EXPECT_EQ(myzstrlen("ABCDEF", 4), 4);
}

}  // namespace
}  // namespace sectest
