// Item lists: the text an application writes becomes (group, item, keyset,
// parameter text) entries, or fails with its message and loads nothing more.
// Cases over the catalog's daily stock and merged applications, groups of
// elements that contain themselves, the length bound, item-list files and
// print options.
#include <cstdio>

#include "catalog_fixture.h"

using namespace itmtest;

namespace {

class ItemListTest : public CatalogTest {
 protected:
  struct Case {
    const char* list;
    int rc;
    std::vector<std::string> entries;
    const char* err = "";  // the standard error output holds this
  };
  // Runs each case on a new handle of the application.
  void run(int app, const std::vector<Case>& cases, int match_flag = KEVR_ITM_MATCH_SKIP) {
    for (const Case& c : cases) {
      new_handle(app);
      kevr_testing::clear_reports();
      testing::internal::CaptureStderr();
      EXPECT_EQ(kevr_itm_load(h, c.list, match_flag), c.rc) << c.list << ": " << err_msg;
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(entries(), c.entries) << c.list;
      EXPECT_NE(err.find(c.err), std::string::npos) << c.list << ": " << err;
      if (c.rc == 0) {
        EXPECT_EQ(err, "") << c.list;
      } else {
        EXPECT_TRUE(kevr_testing::reported(9999, 50)) << c.list << ": " << err_msg;
      }
    }
  }
};

const std::vector<std::string> kPrices = {"PRICES PRC/10", "PRICES BIDLO/10", "PRICES ASKHI/10", "PRICES BID/10",
                                          "PRICES ASK/10", "PRICES ALTPRC/10", "PRICES SPREAD/10"};
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(ItemListTest, StockLists) {
  load_reference();
  const std::vector<std::string> returns = {"RETURNS RET/10", "RETURNS RETX/10", "RETURNS CRET/10", "RETURNS CRETX/10"};
  const std::vector<std::string> names = {"NAMES NAMEDT/10", "NAMES NAMEENDDT/10", "NAMES SHRCD/10",
                                          "NAMES EXCHCD/10", "NAMES SICCD/10",     "NAMES NCUSIP/10",
                                          "NAMES TICKER/10", "NAMES COMNAM/10",    "NAMES SHRCLS/10"};
  run(kDailyStock,
      {
          // Names fold to upper case; items go to their groups, in keyset 10
          // (the default keyset 0 raised by the groups' base).
          {"prc;Ret", 0, {"PRICES PRC/10", "RETURNS RET/10"}},
          {";;vol;;", 0, {"VOLUMES VOL/10"}},
          {"prices", 0, kPrices},
          {"VOL;vol.10;VOL.0", 0, {"VOLUMES VOL/10"}},  // one entry per item and keyset
          {"PRC.10,20", 0, {"PRICES PRC/10", "PRICES PRC/20"}},
          {"PRC.*", 0, {"PRICES PRC/10", "PRICES PRC/20"}},  // every keyset holding the item
          {"TLVL.*(19991231)", 0, {"LEVELS TLVL/10(19991231)"}},  // a derived item's keysets
          // Global options: k for elements without a sub-number, the last k
          // counting; p for elements without parameters.
          {"k20:PRC;RET.10", 0, {"PRICES PRC/20", "RETURNS RET/10"}},
          {"k10k.20:PRC", 0, {"PRICES PRC/20"}},
          {"k.10f:PRC", 0, {"PRICES PRC/10"}},  // no footnotes: nothing beside it
          {"p(19991231):TLVL;CRET(.)", 0, {"RETURNS CRET/10(.)", "LEVELS TLVL/10(19991231)"}},
          {"TLVL(19991231,50)", 0, {"LEVELS TLVL/10(19991231,50)"}},
          {"CRET()", 0, {"RETURNS CRET/10"}},  // an empty parameter text is none
          // Empty pieces between dots do not count, as at the other
          // separators: no sub-number, or the next piece.
          {"PRC.", 0, {"PRICES PRC/10"}},
          {"PRC..20", 0, {"PRICES PRC/20"}},
          {".PRC", 0, {"PRICES PRC/10"}},
          {"CRET.(5)", 0, {"RETURNS CRET/10(5)"}},
          // Blanks around elements and their pieces do not count.
          {" prc ; Ret . 10 ;", 0, {"PRICES PRC/10", "RETURNS RET/10"}},
          {"k 20 :PRC", 0, {"PRICES PRC/20"}},
          // Under k an item without the keysets adds nothing while the others load.
          {"k20:CRET;VOL", 0, {"VOLUMES VOL/20"}},
          // Groups of elements, expanded member by member and recursively.
          {"PRCRET", 0, kPrices + returns},
          {"DAILYALL", 0, kPrices + returns + std::vector<std::string>{"VOLUMES VOL/10"} + names},
          // Failures; what was loaded before stays.
          {"VOL;NOSUCH", -1, {"VOLUMES VOL/10"}, "\nNOSUCH is not a valid data item\n"},
          {"k:PRC", -1, {}, "Error - Global option k needs its keysets, as in k10 or k.1-3\n"},
          {"fk:PRC", -1, {}, "Error - Global option k needs its keysets, as in k10 or k.1-3\n"},
          {"p(1999:TLVL", -1, {}, "Error - Global option p is written p(param1,param2,...)\n"},
          // The option letters count wherever they stand: "prc" is a bad p.
          {"prc:RET", -1, {}, "Error - Global option p is written p(param1,param2,...)\n"},
          // A text that is read whole or refused: options that are none,
          // keysets of k that do not parse even where no element uses them,
          // a second ":" or sub-number, text after the parameters.
          {"x:PRC", -1, {}, "Error - Global option x is not known: the options are f, d, k KEYSETS and p(PARAMS)\n"},
          {"K10:PRC", -1, {}, "Error - Global option K is not known"},
          {"k1x:PRC.10", -1, {}, "Error - Invalid character 'x' in the list\n1x\n"},
          {"f:", -1, {}, "Error - f: names no element after its ':'\n"},
          {"f:PRC:RET", -1, {}, "Error - f:PRC:RET has more than one ':' (global options, then elements)\n"},
          {"PRC.20.10", -1, {}, "Error - PRC.20.10 has more than one sub-number\n"},
          {"VOL;TLVL(19991231)x", -1, {"VOLUMES VOL/10"}, "Error - TLVL(19991231)x does not end with the ')' of its parameters\n"},
          {"TLVL(1999(1231))", -1, {}, "does not end with the ')' of its parameters"},
          {"TLVL(19991231", -1, {}, "Error - TLVL(19991231 does not end with the ')' of its parameters\n"},
          {"CRET(", -1, {}, "Error - CRET( does not end with the ')' of its parameters\n"},
          // Parameters of a stored item named alone would be lost; given
          // through p or a group they are the derived items' only.
          {"VOL;PRC(5)", -1, {"VOLUMES VOL/10"}, "Error - Invalid parameter string (5): item PRC takes no parameters\n"},
          {"PRC.*(5)", -1, {}, "Error - Invalid parameter string (5): item PRC takes no parameters\n"},
          {"p(19991231):PRC;TLVL", 0, {"PRICES PRC/10(19991231)", "LEVELS TLVL/10(19991231)"}},
          {"(5)", -1, {}, "Error - (5) names no item or group\n"},
          {"TLVL", -1, {}, "Error - please provide parameter basedate for item TLVL.\n"},
          {"PRC.x", -1, {}, "Error - Invalid character 'X' in the list\nX\n"},
          {"PRC.2-1", -1, {}, "Error - Range 2-1 of the list runs downwards\n2-1\n"},
          // A keyset the database lacks, named as written; a sub-number below
          // the group's base counts from it.
          {"PRC.10-11", -1, {"PRICES PRC/10"}, "Error - PRC.10-11: the database has no keyset 11\n"},
          {"stkhdr_all.7", -1, {},
           "Error - stkhdr_all.7: keyset 7 is keyset 17 of group STKHDR_ALL (whose keysets count from 10), which the "
           "database does not have\n"},
          {"k3:VOL", -1, {},
           "Error - k3: keyset 3 is keyset 13 of group VOLUMES (whose keysets count from 10), which the database does "
           "not have\n"},
          // An element with a sub-number of its own that loads nothing, and a
          // list none of whose elements loads anything.
          {"PRC;CRET.20", -1, {"PRICES PRC/10"}, "Error - CRET.20 names no data: CRET has none in keyset 20\n"},
          {"k20:CRET", -1, {}, "Error - CRET names no data: CRET has none in keyset 20 of the k option\n"},
          {"CRET(,5)", -1, {}, "Error - Invalid parameter string (,5), use '.' as the place holder of a default\n"},
      });
}

// A handle of a set reads that set's keysets: "*" takes the keysets of the
// item in modules of the handle's set, and a keyset of another set's modules
// is passed over like a keyset without the item, or refused when every item
// must be found. The catalog describes the daily (10) and monthly (20) stock
// sets for both stock applications.
TEST_F(ItemListTest, AHandleOfASetReadsItsOwnKeysets) {
  load_reference();
  struct Case {
    int app, setid;
    const char* list;
    int rc;
    std::vector<std::string> entries;
    const char* err = "";
    int match = KEVR_ITM_MATCH_SKIP;
  } cases[] = {
      {kDailyStock, 10, "PRC.*", 0, {"PRICES PRC/10"}},
      {kDailyStock, 10, "PRC.10,20", 0, {"PRICES PRC/10"}},
      {kDailyStock, 10, "k20:PRC;RET.10", 0, {"RETURNS RET/10"}},
      {kDailyStock, 10, "PRC.20", -1, {}, "Error - PRC.20 names no data of set 10: keyset 20 holds data of set 20\n"},
      {kDailyStock, 10, "PRC.20", -1, {},
       "Error - PRC.20: keyset 20 holds PRC of set 20, not of set 10 that the handle reads\n", KEVR_ITM_MATCH_EXACT},
      // The monthly set's keyset lies above the daily one: "*" no longer
      // raises the daily keyset 10 by the monthly groups' base 20.
      {32, 20, "PRC.*", 0, {"PRICES PRC/20"}},
      {32, 20, "PRICES.*", 0, {"PRICES PRC/20", "PRICES BIDLO/20", "PRICES ASKHI/20", "PRICES BID/20", "PRICES ASK/20",
                               "PRICES ALTPRC/20", "PRICES SPREAD/20"}},
  };
  for (const Case& c : cases) {
    new_handle(c.app);
    ASSERT_EQ(kevr_itm_init_set(&h->itm_set, c.setid, KEVR_SETTYPE_STK, "stk1"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_itm_load(h, c.list, c.match), c.rc) << c.list << ": " << err_msg;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entries(), c.entries) << c.list;
    EXPECT_EQ(err, c.err) << c.list;
  }
}

TEST_F(ItemListTest, MergedLists) {
  add_merged_objects(cat);
  add_summary_keyset(cat);
  load_reference();
  const std::vector<std::string> annual = {"ANNUAL FYRA/1", "ANNUAL CURCD/1", "ANNUAL SALE/1", "ANNUAL NI/1",
                                           "ANNUAL OANCF/1", "ANNUAL AT/1", "ANNUAL LT/1"};
  run(kMerged,
      {
          // The issue group's base 50 makes keysets 1 to 3 the issues' 51 to 53.
          {"PRCCM.1-3", 0, {"ZMB_SEC PRCCM/51", "ZMB_SEC PRCCM/52", "ZMB_SEC PRCCM/53"}},
          {"CSHOM.2-3;PRCCM.51 53", 0, {"ZMB_SEC CSHOM/52", "ZMB_SEC CSHOM/53", "ZMB_SEC PRCCM/51", "ZMB_SEC PRCCM/53"}},
          {"ZMB_SEC.51", 0, {"ZMB_SEC PRCCM/51", "ZMB_SEC CSHOM/51"}},
          // "*" in an issue group: the k keysets, else the default keyset.
          {"ZMB_SEC.*", 0, {"ZMB_SEC PRCCM/51", "ZMB_SEC CSHOM/51"}},
          {"k2:ZMB_SEC.*", 0, {"ZMB_SEC PRCCM/52", "ZMB_SEC CSHOM/52"}},
          {"k51,53:PRCCM;CSHOM.52", 0, {"ZMB_SEC PRCCM/51", "ZMB_SEC PRCCM/53", "ZMB_SEC CSHOM/52"}},
          // Footnotes and data codes beside their items: in the group
          // expanded, or, for a single item, in the group that offers them.
          {"f:AT", 0, {"ANNUAL AT/1", "FOOTNOTES AT_FN/1"}},
          {"df:AT", 0, {"ANNUAL AT/1", "FOOTNOTES AT_DC/1", "FOOTNOTES AT_FN/1"}},
          // Items without relation rows add none, whether rows of other
          // items follow their place in the relation table or not.
          {"fd:NI", 0, {"ANNUAL NI/1"}},
          {"fd:SALES", 0, {"SEMIANNUAL SALES/1"}},
          {"k.1-2f:AT", 0, {"ANNUAL AT/1", "ANNUAL AT/2", "FOOTNOTES AT_FN/1", "FOOTNOTES AT_FN/2"}},
          {"fd:ANNUAL",
           0,
           {"ANNUAL FYRA/1", "ANNUAL CURCD/1", "ANNUAL SALE/1", "ANNUAL SALE_FN/1", "ANNUAL SALE_DC/1", "ANNUAL NI/1",
            "ANNUAL OANCF/1", "ANNUAL AT/1", "ANNUAL AT_FN/1", "ANNUAL AT_DC/1", "ANNUAL LT/1"}},
          // A group of elements of kind 'I'.
          {"FUNDAMENTALS",
           0,
           annual + std::vector<std::string>{"QUARTERLY FYRQ/1", "QUARTERLY CURCDQ/1", "QUARTERLY SALEQ/1",
                                             "QUARTERLY NIQ/1", "QUARTERLY ATQ/1", "SEMIANNUAL FYRS/1",
                                             "SEMIANNUAL SALES/1"}},
          // Match flag 2 skips the items a keyset lacks.
          {"ANNUAL.2", 0, {"ANNUAL AT/2"}},
      });
}

TEST_F(ItemListTest, ItemWithoutAnyKeyset) {
  // An item that a group offers but no keyset holds.
  kevr_dbb::CatItem ghost;
  ghost.name = "GHOST";
  ghost.type = KEVR_ELEM_FLOAT;
  ghost.len = 4;
  cat.items.push_back(ghost);
  for (kevr_dbb::CatGroup& g : cat.groups)
    if (g.app_id == kDailyStock && g.name == "PRICES") g.items.push_back("GHOST");
  load_reference();
  new_handle(kDailyStock);
  // "*" finds no keyset: the element loads nothing and is refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load(h, "GHOST.*;PRC", KEVR_ITM_MATCH_EXACT), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nNo available keysets for item GHOST\nError - GHOST.* names no data: GHOST is in no keyset of the "
            "database\n");
  EXPECT_TRUE(entries().empty());
  // Without "*" the item is looked for in its default keyset.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load(h, "GHOST", KEVR_ITM_MATCH_EXACT), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Keyset 10 for item GHOST not found in KEVR_DATA_ITM\n");
}

TEST_F(ItemListTest, GroupsThatContainThemselvesAreRefused) {
  auto elements = [&](const char* name, std::vector<std::string> members) {
    cat.groups.push_back({kDailyStock, 0, name, "R", name, "SEC", "", 0, std::move(members), "", ""});
  };
  elements("SELF", {"VOL", "SELF"});
  elements("LOOPA", {"PRICES", "LOOPB"});
  elements("LOOPB", {"RETURNS", "LOOPA"});
  elements("TWICE", {"PRCRET", "PRICES", "PRCRET"});  // named twice: no cycle
  elements("ZEMPTY", {});  // no member rows at all
  load_reference();
  const std::vector<std::string> prcret =
      kPrices + std::vector<std::string>{"RETURNS RET/10", "RETURNS RETX/10", "RETURNS CRET/10", "RETURNS CRETX/10"};
  struct Case {
    const char* list;
    int rc;
    const char* path;  // of the cycle
    std::vector<std::string> entries;  // what was loaded before the cycle was met stays
  };
  const Case cases[] = {{"SELF", -1, "SELF > SELF", {"VOLUMES VOL/10"}},
                        {"LOOPA", -1, "LOOPA > LOOPB > LOOPA", prcret},
                        {"LOOPB", -1, "LOOPB > LOOPA > LOOPB", prcret},
                        {"TWICE", 0, nullptr, prcret}};
  for (const Case& c : cases) {
    new_handle(kDailyStock);
    kevr_testing::clear_reports();
    EXPECT_EQ(kevr_itm_load(h, c.list, KEVR_ITM_MATCH_SKIP), c.rc) << c.list;
    EXPECT_EQ(kevr_testing::reported(9999, 1751), c.rc != 0) << c.list;
    if (c.path != nullptr) {
      EXPECT_NE(std::string(err_msg).find(c.path), std::string::npos) << err_msg;
    }
    EXPECT_EQ(entries(), c.entries) << c.list;
  }

  new_handle(kDailyStock);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load(h, "ZEMPTY", KEVR_ITM_MATCH_SKIP), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - group ZEMPTY not found in kevr_grp_mbr\n");
}

TEST_F(ItemListTest, ListsLongerThan255CharactersAreRefused) {
  load_reference();
  std::string longest;  // 255 characters: "PRC;" 63 times and "PRC"
  for (int i = 0; i < 63; ++i) longest += "PRC;";
  longest += "PRC";
  ASSERT_EQ(longest.size(), 255u);
  std::string elements257;
  for (int i = 0; i < 257; ++i) elements257 += i ? ";VOL" : "VOL";
  struct Case {
    std::string list;
    int rc;
  };
  for (const Case& c : {Case{longest, 0}, Case{longest + ";", -1}, Case{std::string(256, 'k') , -1},
                        Case{elements257, -1}, Case{std::string(4000, 'A'), -1}}) {
    new_handle(kDailyStock);
    kevr_testing::clear_reports();
    EXPECT_EQ(kevr_itm_load(h, c.list.c_str(), KEVR_ITM_MATCH_SKIP), c.rc) << c.list.size();
    EXPECT_EQ(kevr_testing::reported(9999, 1750), c.rc != 0) << c.list.size();
    EXPECT_EQ(entries(), c.rc == 0 ? std::vector<std::string>{"PRICES PRC/10"} : std::vector<std::string>{});
  }
}

TEST_F(ItemListTest, ItemListFiles) {
  load_reference();
  const std::string path = dir + "items.txt";
  // Words separated by any white space; a word's parameter text is all
  // after its "(" but the last character; "p" never applies.
  kevr_testing::write_text(path, "prc \n\tTLVL(20000101)  CRET\nvol.10\n\n");
  new_handle(kDailyStock);
  ASSERT_EQ(kevr_itm_load_file(h, ("k20p(3)<" + path).c_str(), KEVR_ITM_MATCH_SKIP), 0) << err_msg;
  EXPECT_EQ(entries(), (std::vector<std::string>{"PRICES PRC/20", "VOLUMES VOL/10"}));  // derived items: 10 only
  new_handle(kDailyStock);
  ASSERT_EQ(kevr_itm_load_file(h, ("p(3)<" + path).c_str(), KEVR_ITM_MATCH_SKIP), 0) << err_msg;
  EXPECT_EQ(entries(), (std::vector<std::string>{"PRICES PRC/10", "RETURNS CRET/10", "VOLUMES VOL/10",
                                                 "LEVELS TLVL/10(20000101)"}));
  // CRET kept its defaults: p(3) would have given it the exchanges 3.
  const KEVR_ITM* cret = group("RETURNS")->itm_list;
  ASSERT_NE(cret->derv, nullptr);
  ASSERT_NE(cret->derv->param_list, nullptr);
  EXPECT_STREQ(cret->derv->param_list->param->param, "gapwindow");
  EXPECT_EQ(*static_cast<int*>(cret->derv->param_list->next->value->arr), 7);

  struct Case {
    std::string text;
    int rc, msg;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"", 0, 0, {}},
      {"   \n", 0, 0, {}},
      {"VOL " + std::string(255, 'X'), -1, 0, {"VOLUMES VOL/10"}},  // an unknown item of 255 characters
      {"VOL " + std::string(256, 'X') + " PRC", -1, 1753, {"VOLUMES VOL/10"}},
      {std::string("VOL PR\0C", 8), -1, 1753, {"VOLUMES VOL/10"}},  // a byte that is not text
      {"TLVL", -1, 0, {}},  // a word without "(" has an empty parameter text: no base date
  };
  for (const Case& c : cases) {
    kevr_testing::write_text(path, c.text);
    new_handle(kDailyStock);
    kevr_testing::clear_reports();
    testing::internal::CaptureStderr();
    EXPECT_EQ(kevr_itm_load_file(h, path.c_str(), KEVR_ITM_MATCH_SKIP), c.rc) << c.text.substr(0, 20);
    testing::internal::GetCapturedStderr();
    if (c.msg != 0) {
      EXPECT_TRUE(kevr_testing::reported(9999, c.msg)) << err_msg;
    }
    EXPECT_EQ(entries(), c.entries) << c.text.substr(0, 20);
  }
  new_handle(kDailyStock);
  EXPECT_EQ(kevr_itm_load_file(h, (dir + "missing.txt").c_str(), KEVR_ITM_MATCH_SKIP), -1);
  EXPECT_TRUE(kevr_testing::reported(3613, 410));
  EXPECT_TRUE(kevr_testing::reported(9999, 50));
}

TEST_F(ItemListTest, PrintOptions) {
  for (kevr_dbb::CatGroup& g : cat.groups)
    if (g.app_id == kDailyStock && g.name == "VOLUMES") g.printopt = "pv  ";  // stored with trailing blanks
  load_reference();
  new_handle(kDailyStock);
  int number = 0;
  char flag = 0;
  EXPECT_EQ(kevr_itm_find_printopt_grpnum(h, "pl", &number, &flag), 0);
  EXPECT_EQ(number, place("LEVELS"));
  EXPECT_EQ(flag, 'Y');
  EXPECT_EQ(kevr_itm_find_printopt_grpnum(h, "pv", &number, &flag), 0);  // trimmed in place
  EXPECT_EQ(number, place("VOLUMES"));
  EXPECT_STREQ(group("VOLUMES")->grp_info->*KEVR_GRP_INFO_PRINTOPT, "pv");
  for (const char* none : {"zz", "", "p", "PP"}) EXPECT_EQ(kevr_itm_find_printopt_grpnum(h, none, &number, &flag), -2) << none;

  char prices[] = "pp";
  EXPECT_EQ(kevr_itm_load_printopt(h, prices, nullptr, KEVR_ITM_MATCH_SKIP), 0) << err_msg;
  EXPECT_EQ(entries(), kPrices);
  new_handle(kDailyStock);
  char levels[] = "pl.20,10";  // cut at the "." in place
  EXPECT_EQ(kevr_itm_load_printopt(h, levels, "20000101", KEVR_ITM_MATCH_SKIP), 0) << err_msg;
  EXPECT_STREQ(levels, "pl");
  EXPECT_EQ(entries(), (std::vector<std::string>{"LEVELS TLVL/10(20000101)", "LEVELS ALVL/10(20000101)"}));
  char unknown[] = "zz.10";
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load_printopt(h, unknown, nullptr, KEVR_ITM_MATCH_SKIP), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - invalid option zz\n");
}

TEST_F(ItemListTest, SingleItemsGoToTheirFirstGroupThatIsNotADetailGroup) {
  // AT_FN is offered by the footnote group (kind 'D', number 6) and by group
  // 7: it goes to group 7. AT_DC is offered by the footnote group and by
  // group 8 of kind 'T': it goes to the first of them.
  add_merged_objects(cat);
  cat.groups.push_back({kMerged, 7, "ZNOTES", "", "Notes", "COMPANY", "", 0, {"AT_FN"}, "", ""});
  cat.groups.push_back({kMerged, 8, "ZCODES", "T", "Codes", "COMPANY", "", 0, {"AT_DC"}, "", ""});
  load_reference();
  new_handle(kMerged);
  struct Case {
    const char* item;
    const char* group;
  };
  for (const Case& c : {Case{"AT_FN", "ZNOTES"}, Case{"AT_DC", "FOOTNOTES"}, Case{"AT", "ANNUAL"}}) {
    int pos = 0;
    EXPECT_EQ(kevr_itm_find_grpseqnum(h, c.item, &pos), 0) << c.item;
    EXPECT_EQ(pos, place(c.group)) << c.item;
  }
  int pos = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_find_grpseqnum(h, "NOSUCH", &pos), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nNOSUCH is not a valid data item\n");

  // A group number the handle lacks is refused before anything is loaded.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_expand_grp(h, "ANNUAL", nullptr, nullptr, nullptr, KEVR_ITM_MATCH_SKIP, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error - invalid grp_seq_num 0 for group: ANNUAL found in kevr_itm_expand_grp\n");
  EXPECT_EQ(kevr_itm_expand_keyset(h, "AT", "AT", nullptr, nullptr, "", 0, KEVR_ITM_MATCH_SKIP, 99), -1);
  EXPECT_TRUE(kevr_testing::reported(9999, 1752));
  EXPECT_TRUE(entries().empty());
}

}  // namespace
