// Entries made from the reference: the match flags with the fiscal-year rule,
// keyset bases, structure members and calendar items; derived items with
// their shared sources and their parameters (defaults, required values,
// ranges, dates, numbers); constant items; and variant items on a private
// copy of their reference row.
#include <cmath>
#include <cstdio>

#include "catalog_fixture.h"
#include "objects/kevr_cmp.h"

using namespace itmtest;

namespace {

// Calls the item loader one entry at a time. Each test calls load_reference itself, so it can
// still change cat beforehand, as ParametersWithoutSourceRowsAndRequiredInAnyCase does with the
// sources and a default.
class LoadTest : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    add_merged_objects(cat);
    add_summary_keyset(cat);
    // An item of the longest name rows keep.
    kevr_dbb::CatItem longest;
    // The name has 23 letters. MatchFlagsAndTheFiscalYearRule loads it as it stands, then with an
    // X appended, where a lookup that cut the name to 23 characters would wrongly find this item.
    longest.name = "ABCDEFGHIJKLMNOPQRSTUVW";
    longest.type = KEVR_ELEM_DOUBLE;
    longest.len = 8;
    cat.items.push_back(longest);
    cat.dataitems.push_back({longest.name, 1, 5010, 2031, 1, 1, KEVR_CALID_ANNUAL, "", 0, ""});
  }
  // The parameter values of a derived entry: "name=value".
  static std::vector<std::string> params(const KEVR_ITM* it) {
    std::vector<std::string> out;
    // An entry without derv gives an empty list rather than a failure. The values come out in list
    // order, so the expected vectors depend on that order too.
    for (const KEVR_ITM_PARAM_LIST* p = it->derv != nullptr ? it->derv->param_list : nullptr; p != nullptr;
         p = p->next) {
      const void* v = p->value->arr;
      char text[64];
      // The value's bytes have no meaning without param_type, so it picks the cast. Text is
      // printed with a limit of 24 because a value may fill its whole width and leave no room for
      // a terminator.
      if (p->param->param_type == KEVR_ELEM_INT)
        std::snprintf(text, sizeof text, "%d", *static_cast<const int*>(v));
      else if (p->param->param_type == KEVR_ELEM_DOUBLE)
        std::snprintf(text, sizeof text, "%g", *static_cast<const double*>(v));
      else
        std::snprintf(text, sizeof text, "%.24s", static_cast<const char*>(v));
      out.push_back(std::string(p->param->param) + "=" + text);
    }
    return out;
  }
  static std::vector<std::string> sources(const KEVR_ITM* it) {
    std::vector<std::string> out;
    // A derived entry can have parameters and no sources. Its derv is then set while src_arr is
    // null, so both are tested before the count is read.
    if (it->derv == nullptr || it->derv->src_arr == nullptr) return out;
    for (int i = 0; i < it->derv->src_arr->num; ++i)
      out.push_back(std::string(it->derv->src[i]->itm_name) + "/" + std::to_string(it->derv->src[i]->keyset));
    return out;
  }
  // Loads an item into its group's list; the entry of (name, keyset) or null.
  KEVR_ITM* load(const char* grp, const char* name, int keyset, const char* param, int flag = 0) {
    // Passing the address of the group's own list head chains the entry into that group, and
    // place() gives the matching group number. Both must come from the same grp.
    KEVR_ITM_GRP* g = group(grp);
    if (kevr_itm_load_itm(h, &g->itm_list, name, keyset, param, place(grp), flag) != 0) return nullptr;
    // The loader returns only a code, so the entry is searched for afterwards. The search uses the
    // keyset as given: in a group with base 50, asking for 2 makes entry 52 and this helper would
    // return null. Null therefore means failed, skipped or stored under another keyset.
    for (KEVR_ITM* it = g->itm_list; it != nullptr; it = it->next)
      if (std::string(it->itm_name) == name && it->keyset == keyset) return it;
    return nullptr;
  }
};

TEST_F(LoadTest, MatchFlagsAndTheFiscalYearRule) {
  load_reference();
  new_handle(kMerged);
  struct Case {
    const char* item;
    int keyset, flag, rc;
    bool added, bound;
    const char* err;
  };
  // A missing row fails with flag 0, is kept unbound with flag 1 if the fallback checks pass, and
  // is skipped with rc 0 with flag 2. The error names the check that failed: ATQ/51 with flag 1
  // complains about FYRQ, and CSHOM/2 about keyset 1. An unknown keyset such as 4 fails even with
  // flag 2.
  const Case cases[] = {
      {"ATQ", 1, 0, 0, true, true, ""},
      {"ATQ", 51, 0, -1, false, false, "Error - Keyset 51 for item ATQ not found in KEVR_DATA_ITM\n"},
      // Flag 1: kept unbound when the default keyset has the item and, for a
      // quarterly fiscal item, the requested keyset has FYRQ.
      {"ATQ", 2, 1, 0, true, false, ""},
      {"ATQ", 51, 1, -1, false, false, "Error - Keyset 51 for item FYRQ not found in KEVR_DATA_ITM\n"},
      {"AT", 51, 1, -1, false, false, "Error - Keyset 51 for item FYRA not found in KEVR_DATA_ITM\n"},
      {"CSHOM", 2, 1, -1, false, false, "Error - Keyset 1 for item CSHOM not found in KEVR_DATA_ITM\n"},
      {"ATQ", 51, 2, 0, false, false, ""},
      {"ATQ", 51, 3, -1, false, false, "Error - invalid match_flag 3\n"},
      {"ATQ", 1, 3, 0, true, true, ""},  // the flag decides only for a missing row
      {"NOSUCH", 1, 0, -1, false, false, "Error - Item NOSUCH not found in KEVR_ITM_INFO\n"},
      {"ATQ", 4, 2, -1, false, false, "Error - keyset 4 not found in KEVR_KEYSET struct\n"},
      // Names are at most 23 characters: a longer one is not its first 23.
      {"ABCDEFGHIJKLMNOPQRSTUVW", 1, 0, 0, true, true, ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", 1, 0, -1, false, false,
       "Error - Item ABCDEFGHIJKLMNOPQRSTUVWX not found in KEVR_ITM_INFO\n"},
  };
  for (const Case& c : cases) {
    // A new empty list for each case lets a non-null head stand for "an entry was added".
    KEVR_ITM* list = nullptr;
    // Reports gather across calls, so without this a failure from an earlier case would satisfy
    // the check of a later one.
    kevr_testing::clear_reports();
    testing::internal::CaptureStderr();
    // Group number 0 means no group, so no keyset base is applied and 51 stays 51.
    EXPECT_EQ(kevr_itm_load_itm(h, &list, c.item, c.keyset, nullptr, 0, c.flag), c.rc) << c.item << c.keyset;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.item << c.keyset;
    // A report is expected exactly when the call fails; keeping an unbound entry or skipping one
    // must stay silent.
    EXPECT_EQ(kevr_testing::reported(9999, 0), c.rc != 0) << c.item << c.keyset;
    EXPECT_EQ(list != nullptr, c.added) << c.item << c.keyset;
    if (list != nullptr) {
      EXPECT_EQ(list->data_itm != nullptr, c.bound) << c.item << c.keyset;
      // The object type comes with the data item, so an entry kept unbound has type 0 until
      // something binds it.
      EXPECT_EQ(list->objtype, c.bound ? KEVR_OBJ_TS : 0) << c.item << c.keyset;
      EXPECT_EQ(list->keyset_ref->keyset, c.keyset);
      EXPECT_EQ(list->grp_seq, 0);
    }
    // The list is local to the loop, not one of the handle's, so it is freed here. In the cases
    // that add nothing the head is null, and the call must still return 0.
    EXPECT_EQ(kevr_itm_free_itmlist(&list), 0);
  }
  // Derived items: flag 1 keeps an entry without derived row.
  load_reference();
  new_handle(kDailyStock);
  // TLVL has a derived row in keyset 10 and none in 20, so the three calls for keyset 20 differ
  // only by flag: refused, kept without a row, skipped.
  for (const Case& c : {Case{"TLVL", 10, 0, 0, true, true, ""},
                        Case{"TLVL", 20, 0, -1, false, false,
                             "Error - Keyset 20 for item TLVL not found in KEVR_DATA_ITM_DERV\n"},
                        Case{"TLVL", 20, 1, 0, true, false, ""}, Case{"TLVL", 20, 2, 0, false, false, ""}}) {
    KEVR_ITM* list = nullptr;
    testing::internal::CaptureStderr();
    // The null text is accepted although TLVL requires basedate, because without a group no
    // parameters are read. In group LEVELS the same null text is refused, as ParameterTexts shows.
    EXPECT_EQ(kevr_itm_load_itm(h, &list, c.item, c.keyset, nullptr, 0, c.flag), c.rc) << c.keyset << c.flag;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(list != nullptr, c.added);
    if (list != nullptr) {
      EXPECT_EQ(list->data_itm_derv != nullptr, c.bound);
      EXPECT_EQ(list->derv, nullptr);  // no group: no sources or parameters
    }
    EXPECT_EQ(kevr_itm_free_itmlist(&list), 0);
  }
}

TEST_F(LoadTest, KeysetBaseStructureMembersAndCalendarItems) {
  load_reference();
  new_handle(kMerged);
  // The issue group's base 50: keyset 2 is 52, and 52 finds that entry.
  KEVR_ITM* prccm = load("ZMB_SEC", "PRCCM", 52, nullptr);
  ASSERT_NE(prccm, nullptr);
  KEVR_ITM_GRP* sec = group("ZMB_SEC");
  // The loader is called directly because load() would look for keyset 2 and miss the entry. Here
  // 2 becomes 50 + 2 = 52, which is already in the list, so the chain and itm_cnt stay at one.
  ASSERT_EQ(kevr_itm_load_itm(h, &sec->itm_list, "PRCCM", 2, nullptr, place("ZMB_SEC"), 0), 0);
  EXPECT_EQ(chain(sec->itm_list), std::vector<std::string>{"PRCCM/52"});
  EXPECT_EQ(sec->itm_cnt, 1);
  EXPECT_EQ(prccm->grp_seq, place("ZMB_SEC"));
  EXPECT_STREQ(prccm->ent_class, "IID");
  EXPECT_EQ(prccm->hndl, h);
  EXPECT_STREQ(prccm->itm_info->itm_name, "PRCCM");
  EXPECT_STREQ(prccm->data_itm->itm_name, "PRCCM");

  load_reference();
  new_handle(kDailyStock);
  // Members of a structure group: their member row, and the structure's
  // begin and end dates.
  const KEVR_ITM* begin = load("NAMES", "NAMEDT", 10, nullptr);
  const KEVR_ITM* end = load("NAMES", "NAMEENDDT", 10, nullptr);
  const KEVR_ITM* shrcd = load("NAMES", "SHRCD", 10, nullptr);
  ASSERT_TRUE(begin != nullptr && end != nullptr && shrcd != nullptr) << err_msg;
  EXPECT_STREQ(begin->struct_mbr->struct_name, "NAMES");
  // With this loader NAMEDT has a begin member and no end member, NAMEENDDT has an end member, and
  // SHRCD has neither. Entries made by kevr_itm_load_tsitm differ: there the begin item carries
  // both.
  EXPECT_EQ(begin->beg_mbr, begin->struct_mbr);
  EXPECT_EQ(begin->end_mbr, nullptr);
  EXPECT_EQ(end->end_mbr, end->struct_mbr);
  EXPECT_STREQ(shrcd->struct_mbr->itm_name, "SHRCD");
  EXPECT_EQ(shrcd->beg_mbr, nullptr);
  EXPECT_EQ(shrcd->end_mbr, nullptr);
  EXPECT_EQ(shrcd->objtype, KEVR_OBJ_ARR);  // the names array
  // Outside a structure group an item has no member row.
  const KEVR_ITM* prc = load("PRICES", "PRC", 10, nullptr);
  ASSERT_NE(prc, nullptr);
  EXPECT_EQ(prc->struct_mbr, nullptr);

  // A calendar item gets no data item here, whatever the flag.
  KEVR_ITM* list = nullptr;
  ASSERT_EQ(kevr_itm_load_itm(h, &list, "CALDT", 10, nullptr, -1, KEVR_ITM_MATCH_EXACT), 0) << err_msg;
  ASSERT_NE(list, nullptr);
  // A null data item is a success here, whereas an ordinary item without its row is refused under
  // exact matching. Code that uses a loaded entry cannot take data_itm for granted.
  EXPECT_EQ(list->data_itm, nullptr);
  EXPECT_EQ(list->objtype, 0);
  EXPECT_EQ(kevr_itm_free_itmlist(&list), 0);
}

TEST_F(LoadTest, DerivedItemsShareTheirSources) {
  load_reference();
  new_handle(kDailyStock);
  KEVR_ITM* tlvl = load("LEVELS", "TLVL", 10, "20000101,50.5");
  KEVR_ITM* alvl = load("LEVELS", "ALVL", 10, "19991231");
  KEVR_ITM* cret = load("RETURNS", "CRET", 10, "5,.");
  ASSERT_TRUE(tlvl != nullptr && alvl != nullptr && cret != nullptr) << err_msg;
  EXPECT_EQ(sources(tlvl), (std::vector<std::string>{"PRC/10", "RET/10"}));
  EXPECT_EQ(sources(alvl), (std::vector<std::string>{"PRC/10", "RETX/10"}));
  EXPECT_EQ(sources(cret), (std::vector<std::string>{"DISTS/10", "NAMES/10", "PRC/10"}));
  // One source entry per (item, keyset), on the handle's source list.
  EXPECT_EQ(chain(h->src_list), (std::vector<std::string>{"PRC/10", "RET/10", "RETX/10", "DISTS/10", "NAMES/10"}));
  // Pointers are compared because equal names could also belong to separate copies. TLVL adds PRC
  // and RET, ALVL then adds only RETX, and CRET adds DISTS and NAMES. PRC/10 stays first on the
  // handle's list although it is the third source of CRET.
  EXPECT_EQ(tlvl->derv->src[0], h->src_list);
  EXPECT_EQ(alvl->derv->src[0], h->src_list);
  EXPECT_EQ(cret->derv->src[2], h->src_list);
  // Source entries belong to no group, which is marked by -1 rather than by a group number.
  EXPECT_EQ(h->src_list->grp_seq, -1);
  EXPECT_NE(h->src_list->data_itm, nullptr);
  // Parameters in name order, each from its place in the text or its default.
  EXPECT_EQ(params(tlvl), (std::vector<std::string>{"baseamt=50.5", "basedate=20000101"}));
  EXPECT_EQ(params(alvl), (std::vector<std::string>{"baseamt=100", "basedate=19991231"}));
  EXPECT_EQ(params(cret), (std::vector<std::string>{"gapwindow=10", "validexch=5"}));
  // The entry keeps the parameter text whole, so reading the values must not cut it at the commas.
  EXPECT_STREQ(tlvl->itm_opt, "20000101,50.5");
}

TEST_F(LoadTest, ParameterTexts) {
  load_reference();
  struct Case {
    const char* item;
    const char* text;
    int rc;
    std::vector<std::string> values;
    const char* err;
    // A nonzero number marks a case that is recognised by its report; err is then empty and stderr
    // must be silent.
    int msg = 0;
  };
  // A dot, a null text or an empty last place takes the default, but an empty place with a comma
  // after it is refused. Spaces around a value are dropped and range bounds are inclusive.
  // 99999999999 does not fit an int. 18991231 is a real day, so it passes the date check and fails
  // the range, while 19990229 fails the date check because 1999 is no leap year.
  const Case cases[] = {
      {"CRET", "5,.", 0, {"gapwindow=10", "validexch=5"}, ""},
      {"CRET", ".", 0, {"gapwindow=10", "validexch=7"}, ""},
      {"CRET", nullptr, 0, {"gapwindow=10", "validexch=7"}, ""},
      {"CRET", "5,20", 0, {"gapwindow=20", "validexch=5"}, ""},
      {"CRET", "5,", 0, {"gapwindow=10", "validexch=5"}, ""},
      {"CRET", " 5 , 20 ", 0, {"gapwindow=20", "validexch=5"}, ""},
      {"CRET", "1,0", 0, {"gapwindow=0", "validexch=1"}, ""},  // both bounds
      {"CRET", ",5", -1, {}, "Error - Invalid parameter string (,5), use '.' as the place holder of a default\n"},
      {"CRET", "5,,6", -1, {}, "Error - Invalid parameter string (5,,6), use '.' as the place holder of a default\n"},
      {"CRET", "9", -1, {}, "Error - parameter validexch of item CRET is 9, out of its valid range 1 - 7\n"},
      {"CRET", "5,101", -1, {}, "Error - parameter gapwindow of item CRET is 101, out of its valid range 0 - 100\n"},
      {"CRET", "5X", -1, {}, "", 1754},
      {"CRET", "99999999999", -1, {}, "", 1754},
      {"TLVL", ".", -1, {}, "Error - please provide parameter basedate for item TLVL.\n"},
      {"TLVL", nullptr, -1, {}, "Error - please provide parameter basedate for item TLVL.\n"},
      {"TLVL", "2000010", -1, {}, "Error - 2000010 is not a valid date for parameter basedate of item TLVL\n"},
      {"TLVL", "18991231", -1, {}, "Error - parameter basedate of item TLVL is 18991231, out of its valid range 19250101 - 20991231\n"},
      {"TLVL", "20000101,1e7", -1, {},
       "Error - parameter baseamt of item TLVL is 1e7, out of its valid range 0 - 1000000\n"},
      {"TLVL", "20000101,2.5", 0, {"baseamt=2.5", "basedate=20000101"}, ""},
      // A date parameter is a day that exists; values beyond the item's last
      // parameter are refused rather than lost.
      {"TLVL", "20000229", 0, {"baseamt=100", "basedate=20000229"}, ""},
      {"TLVL", "19990229", -1, {}, "Error - 19990229 is not a valid date for parameter basedate of item TLVL\n"},
      {"TLVL", "19981340,0", -1, {}, "Error - 19981340 is not a valid date for parameter basedate of item TLVL\n"},
      {"CRET", "5,10,3", -1, {}, "Error - Invalid parameter string (5,10,3): item CRET takes 2 parameters\n"},
      {"TLVL", "20000101,abc", -1, {}, "", 1754},
  };
  for (const Case& c : cases) {
    // A new handle per case gives empty group lists. Otherwise an entry left by an earlier case
    // would break the check that a failed load keeps nothing.
    new_handle(kDailyStock);
    kevr_testing::clear_reports();
    testing::internal::CaptureStderr();
    // The group has to be the one that fits the item, so a case for an item outside LEVELS and
    // RETURNS needs its own branch here.
    const char* grp = std::string(c.item) == "CRET" ? "RETURNS" : "LEVELS";
    const KEVR_ITM* it = load(grp, c.item, 10, c.text);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string what = std::string(c.item) + "(" + (c.text ? c.text : "null") + ")";
    EXPECT_EQ(it != nullptr, c.rc == 0) << what;
    if (it != nullptr) {
      EXPECT_EQ(params(it), c.values) << what;
    } else {
      EXPECT_EQ(group(grp)->itm_list, nullptr) << what;  // the failed entry is not kept
    }
    EXPECT_EQ(err, c.err) << what;
    if (c.msg != 0) {
      EXPECT_TRUE(kevr_testing::reported(9999, c.msg)) << what << ": " << err_msg;
    }
  }
}

TEST_F(LoadTest, ParametersWithoutSourceRowsAndRequiredInAnyCase) {
  // TLVL without source rows still keeps its parameters; a default written
  // "req" requires the parameter as "REQ" does.
  std::erase_if(cat.sources, [](const kevr_dbb::CatSource& s) { return s.item == "TLVL"; });
  // The change reaches basedate of every item that has it. TLVL then shows a supplied value being
  // accepted, and ALVL shows the lower-case word being enforced.
  for (kevr_dbb::CatParam& p : cat.params)
    if (p.name == "basedate") p.dflt = "req";
  load_reference();
  new_handle(kDailyStock);
  const KEVR_ITM* tlvl = load("LEVELS", "TLVL", 10, "20000101");
  ASSERT_NE(tlvl, nullptr) << err_msg;
  // derv must exist even without sources, because it also holds the parameter list.
  ASSERT_NE(tlvl->derv, nullptr);
  EXPECT_EQ(tlvl->derv->src_arr, nullptr);
  EXPECT_EQ(params(tlvl), (std::vector<std::string>{"baseamt=100", "basedate=20000101"}));
  testing::internal::CaptureStderr();
  // The dot asks for the default, but "req" is a demand for a value and not a value itself, so the
  // load fails instead of storing the word.
  EXPECT_EQ(load("LEVELS", "ALVL", 10, "."), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - please provide parameter basedate for item ALVL.\n");
}

TEST_F(LoadTest, AParameterKeepsItsFirstValue) {
  load_reference();
  new_handle(kDailyStock);
  KEVR_ITM* it = item("X", 10);
  // Zeroed memory matters: param_list must start null for the first parameter to become its head,
  // and src_arr must be null because this entry has no sources.
  it->derv = static_cast<KEVR_ITM_DERV*>(std::calloc(1, sizeof(KEVR_ITM_DERV)));
  KEVR_ITM_PARAM num{}, label{};
  num.param_type = KEVR_ELEM_INT;
  put(num.param, "gapwindow");
  label.param_type = KEVR_ELEM_TEXT;
  put(label.param, "label");
  const int first = 3, second = 4;
  KEVR_ITM_PARAM_LIST** list = &it->derv->param_list;
  EXPECT_EQ(kevr_itm_load_itmparam(h, list, &num, &first), 0);
  // The repeated name returns 0 but changes nothing, so the list still shows 3 and not 4. A caller
  // cannot tell from the code that its value was ignored.
  EXPECT_EQ(kevr_itm_load_itmparam(h, list, &num, &second), 0);
  EXPECT_EQ(kevr_itm_load_itmparam(h, list, &label, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0);
  EXPECT_EQ(params(it), (std::vector<std::string>{"gapwindow=3", "label=ABCDEFGHIJKLMNOPQRSTUVWX"}));
  // The 26 letters are cut to 24, which fills the value completely. No terminator follows, so
  // readers must limit the length themselves.
  EXPECT_EQ((*list)->next->value->size, 24);
  // The entry was never chained to the handle, so it is released by hand.
  EXPECT_EQ(kevr_itm_free_itm(&it), 0);
}

TEST_F(LoadTest, ConstantItemsHoldTheirValueInARowOfTheirWidth) {
  load_reference();
  new_handle(kMerged);
  KEVR_ITM* list = nullptr;
  const int issue = 51;
  // The type argument describes the value passed in, not the item. The loader converts between the
  // two, and the entry is then looked up by name and keyset.
  auto load_constant = [&](const char* name, const void* value, int type, int keyset) {
    EXPECT_EQ(kevr_itm_load_constant_itm(h, &list, name, value, type, keyset, -1, KEVR_ITM_MATCH_DEFAULT), 0)
        << name << ": " << err_msg;
    for (KEVR_ITM* it = list; it != nullptr; it = it->next)
      if (std::string(it->itm_name) == name && it->keyset == keyset) return it;
    return static_cast<KEVR_ITM*>(nullptr);
  };
  KEVR_ITM* number = load_constant("KEYSET", &issue, KEVR_ELEM_INT, 51);
  KEVR_ITM* from_text = load_constant("KEYSET", "52", KEVR_ELEM_TEXT, 52);
  KEVR_ITM* tag = load_constant("KEYSET_TAG", "01", KEVR_ELEM_TEXT, 51);
  KEVR_ITM* cut = load_constant("SETID", "ABCDEFGHIJK", KEVR_ELEM_TEXT, 51);
  // The value 51 is stored under keyset 53 on purpose: the row must read "51", which shows that
  // the text comes from the value and not from the keyset.
  KEVR_ITM* as_text = load_constant("KEYSET_TAG", &issue, KEVR_ELEM_INT, 53);
  ASSERT_TRUE(number && from_text && tag && cut && as_text);
  EXPECT_EQ(*static_cast<int*>(number->src_arr), 51);
  EXPECT_EQ(*static_cast<int*>(from_text->src_arr), 52);
  EXPECT_STREQ(static_cast<char*>(tag->src_arr), "01");
  // The eleven letters are cut to the item's width of 8 with no terminator, so the string is built
  // with an explicit length.
  EXPECT_EQ(std::string(static_cast<char*>(cut->src_arr), 8), "ABCDEFGH");  // the whole width 8
  EXPECT_STREQ(static_cast<char*>(as_text->src_arr), "51");
  EXPECT_EQ(number->objtype, KEVR_OBJ_ROW);
  EXPECT_EQ(number->data_itm, nullptr);
  // The same constant again holds the new value, in the same entry.
  EXPECT_EQ(load_constant("KEYSET_TAG", "02", KEVR_ELEM_TEXT, 51), tag);
  EXPECT_STREQ(static_cast<char*>(tag->src_arr), "02");
  EXPECT_EQ(chain(list).size(), 5u);
  EXPECT_EQ(kevr_itm_free_itmlist(&list), 0);
}

}  // namespace

namespace {

// Variant items on a reference of their own: kind 0 variants replace label
// and description, kinds 3 and 4 choose the keyset by sub-number.
class TsItemTest : public ItmTest {
 protected:
  // Position of the variant rows in kevr_ref_arrays, which the RefArray enum does not list.
  // Ref::set compares the row size with that table, so an index whose rows have another size is
  // caught there.
  static constexpr int kItmVarnt = 29;
  // The handle's ca_ref points into this member, so the handle must be freed first. TearDown does
  // that before the fixture's members are destroyed.
  Ref ref;
  KEVR_ITM_HNDL* h = nullptr;

  void SetUp() override {
    ItmTest::SetUp();
    // The sequence numbers 1 and 2 are the group numbers the tests pass to kevr_itm_load_tsitm;
    // group 1 is plain and group 2 is a structure group.
    ref.set(kGrpInfo, std::vector<KEVR_GRP_INFO>{grp(5, 1, "G", "", "SEC"), grp(5, 2, "S", "S", "SEC")});
    ref.set(kItmMbr, std::vector<KEVR_ITM_MBR>{mbr(5, 1, "G", "V0"), mbr(5, 1, "S", "BEG")});
    auto row = [](const char* name, int kind, int keyset, const char* type = "") {
      KEVR_ITM_INFO r = info(name, KEVR_ELEM_INT, 4);
      r.itm_kind = kind;
      r.keyset = keyset;
      put(r.itm_type, type);
      put(r.derived, "N");
      put(r.short_label, "Plain");
      return r;
    };
    // The rows must be in name order. The variant test also reads row 3 directly as V0, so a row
    // added ahead of it would shift that index.
    ref.set(kItmInfo, std::vector<KEVR_ITM_INFO>{row("BEG", 1, 1, "EB"), row("END", 1, 1, "EE"), row("MID", 1, 1),
                                                 row("V0", 0, 1), row("V3", 3, 3), row("V4", 4, 2)});
    std::vector<KEVR_KEYSET> keysets;
    for (int k = 1; k <= 6; ++k) keysets.push_back(keyset(k, "K"));
    ref.set(kKeyset, keysets);
    std::vector<KEVR_DATA_ITM> data;
    // Looping over names first and keysets second yields the rows sorted by name, then keyset. V0
    // is left out of keyset 6 to give the skip case a keyset that exists but lacks the item.
    for (const char* name : {"BEG", "END", "MID", "V0", "V3", "V4"})
      for (int k = 1; k <= 6; ++k)
        if (!(std::string(name) == "V0" && k == 6)) data.push_back(ditm(k, name, 1, 10));
    ref.set(kDataItm, data);
    KEVR_CA_OBJ_ID obj{};
    obj.objid = 10;
    obj.kind = KEVR_OBJ_ROW;
    ref.set(kObjId, std::vector<KEVR_CA_OBJ_ID>{obj});
    // This is the one variant row, so V0 with sub-number 2 gets the new label and sub-number 3 has
    // nothing to find.
    KEVR_ITM_VARNT v{};
    v.subno = 2;
    put(v.itm_name, "V0");
    put(v.short_label, "Second");
    put(v.desc, "The second variant");
    ref.set(kItmVarnt, std::vector<KEVR_ITM_VARNT>{v});
    auto member = [](int keyseq, const char* name) {
      KEVR_STRUCT_MBR r{};
      r.keyseq = keyseq;
      put(r.struct_name, "REC");
      put(r.itm_name, name);
      return r;
    };
    // BEG and END have a key sequence and are key members; the 0 of MID makes it a plain member of
    // the same structure.
    ref.set(kStructMbr, std::vector<KEVR_STRUCT_MBR>{member(1, "BEG"), member(2, "END"), member(0, "MID")});
    ASSERT_EQ(kevr_itm_init_hndl(&h), 0);
    // The application number and the reference must be set before kevr_itm_init_grp, which builds
    // the groups of that application from the reference's rows.
    h->app_id = 5;
    h->ca_ref = ref.get();
    ASSERT_EQ(kevr_itm_init_grp(h), 0) << err_msg;
  }
  void TearDown() override {
    EXPECT_EQ(kevr_itm_free_all(&h), 0);
    ItmTest::TearDown();
  }
};

TEST_F(TsItemTest, VariantsAndTheirKeysets) {
  struct Case {
    const char* item;
    int keyset, subno;
    int want_keyset;
    const char* label;
    int want_subno;
  };
  // Keyset -1 leaves the choice to the item. V4 starts from its own keyset 2, so sub-number 3
  // gives 2 + 3 - 1 = 4, but a keyset passed in, such as 5, is kept. V3 counts from a passed
  // keyset too: 1 with sub-number 2 gives 2. From its own keyset 3, sub-number 5 gives 5 and not
  // 7. Only V0 keeps the sub-number in the entry.
  const Case cases[] = {
      {"V0", -1, 0, 1, "Plain", 0}, {"V0", -1, 2, 1, "Second", 2}, {"V0", 3, 2, 3, "Second", 2},
      {"V4", -1, 0, 2, "Plain", 0}, {"V4", -1, 3, 4, "Plain", 0},  {"V4", 5, 3, 5, "Plain", 0},
      {"V3", -1, 2, 4, "Plain", 0}, {"V3", -1, 5, 5, "Plain", 0},  {"V3", 1, 2, 2, "Plain", 0},
  };
  int made = 0;
  for (const Case& c : cases) {
    KEVR_ITM* it = nullptr;
    // Here the pointer receives the one entry made, not a list head; the entry itself goes into
    // group 1, whose count is checked after the loop.
    ASSERT_EQ(kevr_itm_load_tsitm(h, &it, c.item, c.keyset, c.subno, 1, 0), 0) << c.item << ": " << err_msg;
    ++made;
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->keyset, c.want_keyset) << c.item << " " << c.keyset << " " << c.subno;
    EXPECT_STREQ(it->itm_info->short_label, c.label) << c.item << " " << c.subno;
    EXPECT_EQ(it->subno, c.want_subno);
    EXPECT_EQ(it->itm_info, it->own_info);  // a copy the entry owns
  }
  // The reference row is unchanged; every call makes an entry of its own.
  EXPECT_STREQ(static_cast<KEVR_ITM_INFO*>(ref->kevr_itm_info_arr->arr)[3].short_label, "Plain");
  EXPECT_EQ(h->itm_grp[0].itm_cnt, made);
  KEVR_ITM* it = nullptr;
  // This repeats the first case, V0 in keyset 1 without a sub-number, and still adds an entry.
  // kevr_itm_load_itm would have reused the one already there.
  ASSERT_EQ(kevr_itm_load_tsitm(h, &it, "V0", 1, 0, 1, 0), 0);
  EXPECT_EQ(h->itm_grp[0].itm_cnt, made + 1);

  // Flag 2 and no data item: nothing is made.
  EXPECT_EQ(kevr_itm_load_tsitm(h, &it, "V0", 6, 0, 1, KEVR_ITM_MATCH_SKIP), 0);
  // The pointer still held the previous entry before the call, so null shows that a skip clears
  // the result instead of leaving it stale.
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(h->itm_grp[0].itm_cnt, made + 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kevr_itm_load_tsitm(h, &it, "V0", -1, 3, 1, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error - Item V0 subno 3 not found in KEVR_ITM_VARNT\n");
  EXPECT_EQ(kevr_itm_load_tsitm(h, &it, "V0", -1, 0, 0, 0), -1);  // a group is required
  EXPECT_TRUE(kevr_testing::reported(9999, 1752));
}

TEST_F(TsItemTest, KeyMembersTakeTheirStructuresBeginAndEnd) {
  KEVR_ITM* beg = nullptr;
  KEVR_ITM* mid = nullptr;
  ASSERT_EQ(kevr_itm_load_tsitm(h, &beg, "BEG", 1, 0, 2, 0), 0) << err_msg;
  ASSERT_EQ(kevr_itm_load_tsitm(h, &mid, "MID", 1, 0, 2, 0), 0) << err_msg;
  ASSERT_TRUE(beg != nullptr && mid != nullptr);
  // The begin item gets both ends of its structure, found through the item types EB and EE,
  // although END itself was never loaded.
  EXPECT_STREQ(beg->beg_mbr->itm_name, "BEG");
  EXPECT_STREQ(beg->end_mbr->itm_name, "END");
  // MID still gets its own member row; only the begin and end rows are withheld, because its key
  // sequence is 0.
  EXPECT_STREQ(mid->struct_mbr->itm_name, "MID");
  EXPECT_EQ(mid->beg_mbr, nullptr);  // not a key member
  EXPECT_EQ(mid->end_mbr, nullptr);
}

}  // namespace
