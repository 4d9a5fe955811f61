// The 29 modules of a ZMB set, in bit order, with the part each fills and the
// locations its reports carry; the series kinds of an item module.
#include <cstdlib>

#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "kevr_zmb_internal.h"

const char ca_ref_file_name[] = "kevr_zmb_ca_ref.bin";
const char xpf_ref_file_name[] = "kevr_zmb_xpf_ref.bin";
const char global_file_name[] = "kevr_zmb_global.bin";

// Pointers to members, applied to a structure as zmb->*entry. The order is that of the ITEM rows
// in kModules. An initializer list shorter than the array would leave null member pointers at its
// end.
KEVR_ZMB_ITEM_MOD KEVR_ZMB::* const kevr_zmb_item_mods[KEVR_ZMB_NUM_ITEM_MODS] = {
    &KEVR_ZMB::des_ann,  &KEVR_ZMB::des_qtr,  &KEVR_ZMB::bal_ann,   &KEVR_ZMB::is_ann,    &KEVR_ZMB::cf_ann,
    &KEVR_ZMB::pn_ann,   &KEVR_ZMB::oth_ann,  &KEVR_ZMB::bal_qtr,   &KEVR_ZMB::is_qtr,    &KEVR_ZMB::pn_qtr,
    &KEVR_ZMB::oth_qtr,  &KEVR_ZMB::is_ytd,   &KEVR_ZMB::cf_ytd,    &KEVR_ZMB::pn_ytd,    &KEVR_ZMB::oth_ytd,
    &KEVR_ZMB::all_sa,   &KEVR_ZMB::adsprate, &KEVR_ZMB::amkt,      &KEVR_ZMB::imkt,      &KEVR_ZMB::spind_mth,
    &KEVR_ZMB::spind_dly, &KEVR_ZMB::audit,   &KEVR_ZMB::bnk_ann,   &KEVR_ZMB::bnk_qtr,   &KEVR_ZMB::bnk_ytd,
};

namespace kevr_zmb {

// Builds a row from the bit's name: ITEM_MOD(ZMB_AMKT, amkt, ...) gives ZMB_AMKT, ZMB_AMKT_ID,
// ITEM, "amkt", "ZMB_AMKT" and &KEVR_ZMB::amkt. A new module therefore needs its id constant named
// as the bit plus _ID.
#define ITEM_MOD(bit, name, cm, cf, alloc, freemod) \
  {bit, bit##_ID, ITEM, #name, #bit, &KEVR_ZMB::name, cm, cf, alloc, freemod}

// Only ITEM rows have a member pointer; the other rows hold nullptr there, so code must test part
// before it applies item. Locations are not unique to a module: descrip and info share all four
// numbers, and so do the three bnk modules.
const Module kModules[kNumModules] = {
    {ZMB_DESCRIP, ZMB_DESCRIP_ID, DESCRIP, "descrip", "ZMB_DESCRIP", nullptr, 4771, 4772, 1406, 1493},
    {ZMB_INFO, ZMB_INFO_ID, INFO, "info", "ZMB_INFO", nullptr, 4771, 4772, 1406, 1493},
    ITEM_MOD(ZMB_DES_ANN, des_ann, 4773, 4774, 1426, 1494),
    ITEM_MOD(ZMB_DES_QTR, des_qtr, 4775, 4776, 1427, 1495),
    ITEM_MOD(ZMB_BAL_ANN, bal_ann, 4777, 4778, 1428, 1496),
    ITEM_MOD(ZMB_IS_ANN, is_ann, 4779, 4780, 1429, 1497),
    ITEM_MOD(ZMB_CF_ANN, cf_ann, 4781, 4782, 1430, 1498),
    ITEM_MOD(ZMB_PN_ANN, pn_ann, 4787, 4788, 1433, 1500),
    ITEM_MOD(ZMB_OTH_ANN, oth_ann, 4789, 4790, 1434, 1501),
    ITEM_MOD(ZMB_BAL_QTR, bal_qtr, 4791, 4792, 1435, 1502),
    ITEM_MOD(ZMB_IS_QTR, is_qtr, 4793, 4794, 1436, 1503),
    ITEM_MOD(ZMB_PN_QTR, pn_qtr, 4795, 4796, 1437, 1504),
    ITEM_MOD(ZMB_OTH_QTR, oth_qtr, 4797, 4798, 1438, 1505),
    ITEM_MOD(ZMB_IS_YTD, is_ytd, 4799, 4800, 1439, 1506),
    ITEM_MOD(ZMB_CF_YTD, cf_ytd, 4801, 4802, 1440, 1507),
    ITEM_MOD(ZMB_PN_YTD, pn_ytd, 4803, 4804, 1441, 1508),
    ITEM_MOD(ZMB_OTH_YTD, oth_ytd, 4805, 4806, 1442, 1509),
    ITEM_MOD(ZMB_ALL_SA, all_sa, 4807, 4808, 1443, 1510),
    ITEM_MOD(ZMB_ADSPRATE, adsprate, 4811, 4812, 1445, 1511),
    ITEM_MOD(ZMB_AMKT, amkt, 4813, 4814, 1446, 1512),
    ITEM_MOD(ZMB_IMKT, imkt, 4815, 4816, 1447, 1513),
    ITEM_MOD(ZMB_SPIND_MTH, spind_mth, 4817, 4818, 1448, 1514),
    ITEM_MOD(ZMB_SPIND_DLY, spind_dly, 4819, 4820, 1449, 1515),
    ITEM_MOD(ZMB_AUDIT, audit, 4823, 4824, 1450, 1517),
    ITEM_MOD(ZMB_BNK_ANN, bnk_ann, 4821, 4822, 1450, 1516),
    ITEM_MOD(ZMB_BNK_QTR, bnk_qtr, 4821, 4822, 1450, 1516),
    ITEM_MOD(ZMB_BNK_YTD, bnk_ytd, 4821, 4822, 1450, 1516),
    {ZMB_SEC, ZMB_SEC_ID, SEC, "sec", "ZMB_SEC", nullptr, 4825, 4826, 1452, 1600},
    {ZMB_OPSEG, ZMB_OPSEG_ID, OPSEG, "opseg", "ZMB_OPSEG", nullptr, 4827, 4828, 1502, 1601},
};
#undef ITEM_MOD

// Matches the whole value, so a mask of several bits finds nothing. The result points into the
// static table and is not to be freed.
const Module* module_of_bit(int bit) {
  for (const Module& m : kModules)
    if (m.bit == bit) return &m;
  return nullptr;
}

// The table has no rows for the global and xpf_ref parts, so kevr_zmb_pointer_construction handles
// those ids before it asks here.
const Module* module_of_id(int modid) {
  for (const Module& m : kModules)
    if (m.modid == modid) return &m;
  return nullptr;
}

// Gives the address of the part's list head, not the head itself, so a caller can replace the
// first element. Null means that no module has this bit; zmb itself is not checked.
KEVR_OBJ_ELEM** list_of(KEVR_ZMB* zmb, int bit) {
  const Module* m = module_of_bit(bit);
  if (m == nullptr) return nullptr;
  switch (m->part) {
    case DESCRIP: return &zmb->descrip.obj_list;
    case INFO: return &zmb->info.obj_list;
    case ITEM: return &(zmb->*(m->item)).obj_list;
    case SEC: return &zmb->sec.obj_list;
    case OPSEG: return &zmb->opseg.obj_list;
  }
  return nullptr;
}

// Indexed by the same k as kKindTypes and series_kind, so a change of order has to be made in all
// of them and in kind_of_objid.
const char* const kKindNames[kKinds] = {"item", "intitem", "textitem", "ftnt", "dc"};
const int kKindTypes[kKinds] = {KEVR_ELEM_DOUBLE, KEVR_ELEM_INT, KEVR_ZMB_TEXTITEM_NUM, KEVR_ZMB_FTNT_NUM,
                                KEVR_ELEM_CHAR};

namespace {

// The five kinds of both shapes, field by field.
template <class P>
Kind series_kind(P* p, int k) {
  // Fills the Kind by position with addresses of the part's fields, so writing through it changes
  // the part. The casts let tables of different element types be handled alike. The two nulls are
  // of_arr and of, which only the item module overload sets. Any k outside 0 to 3 ends up as dc,
  // so callers must check the range.
  switch (k) {
    case 0:
      return {&p->num_item, &p->num_ts_item, &p->num_map_item, &p->item_ts, reinterpret_cast<void***>(&p->item),
              nullptr, nullptr, &p->ev_item_arr, reinterpret_cast<void**>(&p->ev_item)};
    case 1:
      return {&p->num_intitem, &p->num_ts_intitem, &p->num_map_intitem, &p->intitem_ts,
              reinterpret_cast<void***>(&p->intitem), nullptr, nullptr, &p->ev_intitem_arr,
              reinterpret_cast<void**>(&p->ev_intitem)};
    case 2:
      return {&p->num_textitem, &p->num_ts_textitem, &p->num_map_textitem, &p->textitem_ts,
              reinterpret_cast<void***>(&p->textitem), nullptr, nullptr, &p->ev_textitem_arr,
              reinterpret_cast<void**>(&p->ev_textitem)};
    case 3:
      return {&p->num_ftnt, &p->num_ts_ftnt, &p->num_map_ftnt, &p->ftnt_ts, reinterpret_cast<void***>(&p->ftnt),
              nullptr, nullptr, &p->ev_ftnt_arr, reinterpret_cast<void**>(&p->ev_ftnt)};
    default:
      return {&p->num_dc, &p->num_ts_dc, &p->num_map_dc, &p->dc_ts, reinterpret_cast<void***>(&p->dc), nullptr,
              nullptr, &p->ev_dc_arr, reinterpret_cast<void**>(&p->ev_dc)};
  }
}

}  // namespace

// Item modules also have overflow fields, which the shared series_kind cannot name because the
// security part is built from the same template. They are added here, kind by kind.
Kind kind_of(KEVR_ZMB_ITEM_MOD* m, int k) {
  Kind v = series_kind(m, k);
  switch (k) {
    case 0: v.of_arr = &m->of_item_arr; v.of = reinterpret_cast<void**>(&m->of_item); break;
    case 1: v.of_arr = &m->of_intitem_arr; v.of = reinterpret_cast<void**>(&m->of_intitem); break;
    case 2: v.of_arr = &m->of_textitem_arr; v.of = reinterpret_cast<void**>(&m->of_textitem); break;
    case 3: v.of_arr = &m->of_ftnt_arr; v.of = reinterpret_cast<void**>(&m->of_ftnt); break;
    default: v.of_arr = &m->of_dc_arr; v.of = reinterpret_cast<void**>(&m->of_dc); break;
  }
  return v;
}

// of_arr and of stay null for the security part and must not be dereferenced.
Kind kind_of(KEVR_ZMB_SEC* s, int k) { return series_kind(s, k); }

// The slots start out null, and the table is released with std::free. A count of 0 or less gives
// nullptr just as a failed allocation does, so the caller must look at n to tell them apart.
void* calloc_table(int n) { return n > 0 ? std::calloc(size_t(n), sizeof(void*)) : nullptr; }

}  // namespace kevr_zmb

namespace kevr_zmb {

// Root numbers run from 0 to 49, and one outside that range is reported at loc_range before any
// root is looked up. Later failures carry loc_open, which lets a caller's messages tell the two
// apart.
KEVR_CONFIG_ROOT* open_root(int kevrnum, int loc_range, int loc_open, const char* fn) {
  if (kevrnum < 0 || kevrnum >= 50) {
    kevr_errprintf(loc_range, 95, 101, 0, kevrnum, fn);
    return nullptr;
  }
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, loc_open, 165, fn, 50);
  // A root in mode 4 is refused even though it was found, with the same message number, 165, that
  // was passed to kevr_root_get.
  if (r != nullptr && r->mode == 4) {
    kevr_errprintf(loc_open, 165, 101, 0, kevrnum, fn);
    return nullptr;
  }
  return r;
}


}  // namespace kevr_zmb
