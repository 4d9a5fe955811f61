// The treasury set 100 in the catalog of a test database: a descriptor module
// and six item modules of daily and monthly double series, the secondary
// indexes 20 (TREASNO texts) and 21 (TCUSIP texts), and the data items of the
// two global series.
//
//   module     id    bit   objects, in list order
//   descrip    6001  0x1   master (3000, row 550), issue (3001, row 551),
//                          index (3002, row 552), payment (3003, array 553)
//   yield_dly  6010  0x2   two double series (3005) on calendar 100
//   quote_dly  6020  0x4   two
//   index_dly  6030  0x8   one
//   yield_mth  6040  0x10  one, on calendar 101
//   quote_mth  6050  0x20  two
//   index_mth  6060  0x40  one
//   global     6002        TGDRATE (item 1, daily), TGMRATE (item 2, monthly)
// The series counts are those the item layer's rows of the set give
// (dbb_catalog_items.cpp: the data items TDYLD .. TMIDXRET and the
// item-module rows), so its items and the modules agree.
#include "dbb_catalog.h"
#include "treasury/kevr_trs.h"

namespace kevr_dbb {

const int kTrsSeries[kTrsGroups] = {2, 2, 1, 1, 2, 1, 1, 1};

void add_treasury_set(Catalog& c, const InitOptions& opt) {
  constexpr int kDaily = 100, kMonthly = 101;
  static const int kModids[kTrsItemModules] = {KEVR_TRS_MODID_YIELD_DLY, KEVR_TRS_MODID_QUOTE_DLY,
                                               KEVR_TRS_MODID_INDEX_DLY, KEVR_TRS_MODID_YIELD_MTH,
                                               KEVR_TRS_MODID_QUOTE_MTH, KEVR_TRS_MODID_INDEX_MTH};
  static const CatObjType kObjs[5] = {
      {KEVR_TRS_OBJ_MASTER, 5, 550, 0, "master"},  {KEVR_TRS_OBJ_ISSUE, 5, 551, 0, "issue"},
      {KEVR_TRS_OBJ_INDEX, 5, 552, 0, "index"},    {KEVR_TRS_OBJ_PAYMENT, 3, 553, 0, "payment"},
      {KEVR_TRS_OBJ_DOUBLE, 2, KEVR_TRS_ELEM_DOUBLE, 0, "double series"},
  };
  auto capacity_of = [&](int calid) { return calid == kMonthly ? opt.monthly_periods + 1 : opt.daily_periods + 1; };

  c.setkinds.push_back(CatSetKind{KEVR_TRS_SETTYPE, "Treasury"});
  c.sets.push_back(CatSet{kTrsSetid, KEVR_TRS_SETTYPE, "Treasury Set"});
  for (const CatObjType& t : kObjs) c.objtypes.push_back(t);
  c.secondaries.push_back(CatSecondary{KEVR_TRS_SCD_FIRST, 231, 0, 512, 65536, "TREASNO"});
  c.secondaries.push_back(CatSecondary{KEVR_TRS_SCD_SECOND, 231, 0, 512, 65536, "TCUSIP"});

  c.modules.push_back(CatModule{KEVR_TRS_MODID_DESCRIP, kTrsSetid, TRS_DESCRIP, 65536, "trs descrip"});
  for (int i = 0; i < 4; ++i)
    c.objects.push_back(CatModObject{KEVR_TRS_MODID_DESCRIP, i + 1, 1, kObjs[i].objid,
                                     i == 3 ? opt.treasury.payment_capacity : 1, 0, kObjs[i].name});
  for (int g = 0; g < kTrsItemModules; ++g) {
    const int calid = trs_group_monthly(g) ? kMonthly : kDaily;
    std::string name = std::string("trs ") + kTrsGroupNames[g];
    for (char& ch : name)
      if (ch == '_') ch = ' ';
    c.modules.push_back(CatModule{kModids[g], kTrsSetid, TRS_YIELD_DLY << g, 65536, name});
    for (int n = 1; n <= kTrsSeries[g]; ++n)
      c.objects.push_back(
          CatModObject{kModids[g], n, n, KEVR_TRS_OBJ_DOUBLE, capacity_of(calid), calid, name + " " + std::to_string(n)});
  }

  // The global file's series, read by name like the modules' items.
  struct Global {
    const char* name;
    const char* label;
    int calid;
  } const globals[2] = {{"TGDRATE", "Daily global rate", kDaily}, {"TGMRATE", "Monthly global rate", kMonthly}};
  for (int i = 0; i < 2; ++i) {
    CatItem it{};
    it.name = globals[i].name;
    it.type = KEVR_ELEM_DOUBLE;
    it.len = 8;
    it.keyset = kTrsSetid;
    it.label = globals[i].label;
    it.fmtlen = 14;
    it.fmtdec = 6;
    c.items.push_back(it);
    c.dataitems.push_back(
        CatDataItem{globals[i].name, kTrsSetid, KEVR_TRS_MODID_GLOBAL, KEVR_TRS_OBJ_DOUBLE, i + 1, 1, globals[i].calid, "", 0, ""});
  }
}

}  // namespace kevr_dbb
