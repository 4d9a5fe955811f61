// Data items of a ZMB structure. A reference data-item row (KEVR_DATA_ITM)
// names a module, an object of the module and an item number; the lookups
// turn it into the object of the structure that holds the item for the record
// in memory and cache that object in the row. Security items (module 5100)
// are per security: their keyset is the security's IID sequence number + 50.
//
// Every index into a part's tables is checked against the table: an item
// number or security beyond them gives -7, the answer for an object the
// structure does not hold, and nothing is read.
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "../roots/kevr_partlookup.h"
#include "kevr_zmb_internal.h"

namespace {

using kevr_partlookup::check_part;
using kevr_partlookup::entry_of;
using kevr_partlookup::pick;
using kevr_partlookup::pick_one;

// Reports the unknown object id under the caller's name and gives -1.
// kevr_zmb_pointer_construction treats -1 alone as a failure to report; its other non-zero answers
// go back to the caller as plain misses.
int bad_objid(const char* fn) {
  kevr_errprintf(9999, 303, 101, 0, fn);
  return -1;
}

// Steps by the array's own record size, not by sizeof, so records longer than the struct still
// line up. It checks nothing: the caller must first have ruled out a null arr, an index past
// maxarr and a size below KEVR_ZMB_SECURITY_SIZE.
const KEVR_ZMB_SECURITY& security_at(const KEVR_ARRAY* a, int i) {
  return *reinterpret_cast<const KEVR_ZMB_SECURITY*>(static_cast<const char*>(a->arr) + size_t(i) * size_t(a->size));
}

}  // namespace

// ---- Per-part lookups -------------------------------------------------------------------

int kevr_zmb_descrip_lookup(KEVR_ZMB_DESCRIP* d, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_zmb_descrip_lookup";
  if (check_part(d, itmnum, obj, "desc or itmNum", fn) != 0) return -1;
  // Each object here is a single one, so itmnum goes through check_part but then selects nothing.
  switch (objid) {
    case 2000: return pick_one(d->master_row, obj);
    case 2001: return pick_one(d->company_row, obj);
    case 2002: return pick_one(d->idx_index_row, obj);
    case 2003: return pick_one(d->spind_row, obj);
    case 2004: return pick_one(d->seclist_arr, obj);
    case 2005: return pick_one(d->link_arr, obj);
    case 2006: return pick_one(d->linkused_arr, obj);
    case 2007: return pick_one(d->linkrng_arr, obj);
    default: return bad_objid(fn);
  }
}

int kevr_zmb_info_lookup(KEVR_ZMB_INFO* info, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_zmb_info_lookup";
  if (check_part(info, itmnum, obj, "info or itmNum", fn) != 0) return -1;
  switch (objid) {
    case 2010: return pick_one(info->comphist_arr, obj);
    case 150: return pick_one(info->qtnhist_arr, obj);
    case 2011: return pick_one(info->adjfact_arr, obj);
    // The only indexed case of this part. The item number goes to pick as it stands, without
    // entry_of, so item 0 is the first entry and num_hgic - 1 the last.
    case KEVR_ZMB_HGIC_OBJID: return pick(info->hgic_arr, info->num_hgic, itmnum, obj);  // counts from 0
    case 2013: return pick_one(info->offtitl_arr, obj);
    case 2014: return pick_one(info->zmb_filedate_arr, obj);
    case 2015: return pick_one(info->zmb_ipcd_arr, obj);
    default: return bad_objid(fn);
  }
}

namespace {

// The kind of series an object id names in an item module or the security
// part, or -1.
int kind_of_objid(int objid) {
  // The result is the k that kevr_zmb::kind_of takes, so the numbering must follow series_kind: 0
  // item, 1 intitem, 2 textitem, 3 ftnt, 4 dc. Callers must stop at -1, because kind_of would take
  // it for dc.
  switch (objid) {
    case 2031: return 0;
    case 2033: return 1;
    case 2034: return 2;
    case 2035: case 2037: return 3;
    case 2036: case 2038: return 4;
    default: return -1;
  }
}

// Serves item modules and the security part alike: the type of part selects the kind_of overload.
// The Kind holds addresses of the part's own fields, so the table and count read through it are
// the current ones. For example, 2033 gives kind 1 and searches intitem_ts within num_intitem. The
// callers have run check_part already.
template <class P>
int series_lookup(P* part, int objid, int itmnum, void** obj, const char* fn) {
  const int k = kind_of_objid(objid);
  if (k < 0) return bad_objid(fn);
  kevr_zmb::Kind v = kevr_zmb::kind_of(part, k);
  return pick(*v.ts, *v.num, entry_of(itmnum), obj);
}

}  // namespace

int kevr_zmb_item_mod_lookup(KEVR_ZMB_ITEM_MOD* m, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_zmb_item_mod_lookup";
  if (check_part(m, itmnum, obj, "itmMod or itmNum", fn) != 0) return -1;
  return series_lookup(m, objid, itmnum, obj, fn);
}

// Two ways of indexing meet here. Ids 2019 to 2026 are arrays with one slot per security, chosen
// by seq, and itmnum is only checked. The remaining ids go to series_lookup, where itmnum chooses
// the series and seq plays no part.
int kevr_zmb_sec_iid_lookup(KEVR_ZMB_SEC* sec, int objid, int itmnum, int seq, void** obj) {
  static const char* const fn = "kevr_zmb_sec_iid_lookup";
  if (check_part(sec, itmnum, obj, "secMod or itmNum", fn) != 0) return -1;
  // Security slots count from 1 up to maxsec.
  const int i = seq - 1;
  // Sequence number 3 reads slot 2. A seq of 0, which a row with keyset 0 brings, becomes index -1
  // and lies outside every slot.
  switch (objid) {
    case 2019: return pick(sec->security_row, sec->maxsec, i, obj);
    case 2020: return pick(sec->sechist_arr, sec->maxsec, i, obj);
    case 2021: return pick(sec->sec_mthspt_arr, sec->maxsec, i, obj);
    case 2022: return pick(sec->sec_msptfn_arr, sec->maxsec, i, obj);
    case 2023: return pick(sec->sec_mdivfn_arr, sec->maxsec, i, obj);
    case 2024: return pick(sec->sec_spind_arr, sec->maxsec, i, obj);
    case 2025: return pick(sec->idxcst_his_arr, sec->maxsec, i, obj);
    case 2026: return pick(sec->spidx_cst_arr, sec->maxsec, i, obj);
    default: return series_lookup(sec, objid, itmnum, obj, fn);
  }
}

int kevr_zmb_opseg_lookup(KEVR_ZMB_OPSEG* o, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_zmb_opseg_lookup";
  if (check_part(o, itmnum, obj, "opseg or itmNum", fn) != 0) return -1;
  // The segment arrays are whole objects: the item number selects nothing.
  switch (objid) {
    case 42: return pick_one(o->segcur_arr, obj);
    case 43: return pick_one(o->segsrc_arr, obj);
    case 44: return pick_one(o->segprod_arr, obj);
    case 45: return pick_one(o->segcust_arr, obj);
    case 46: return pick_one(o->segdtl_arr, obj);
    case 47: return pick_one(o->segitm_arr, obj);
    case 48: return pick_one(o->segnaics_arr, obj);
    case 49: return pick_one(o->seggeo_arr, obj);
    default: return bad_objid(fn);
  }
}

int kevr_zmb_xpfref_lookup(KEVR_ZMB_XPF_REF* x, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_zmb_xpfref_lookup";
  if (check_part(x, itmnum, obj, "xpf or itmNum", fn) != 0) return -1;
  // One index serves all the cases, but each table has its own count, so an item number good for
  // one table can lie beyond another.
  const int i = entry_of(itmnum);
  switch (objid) {
    case 2060: return pick(x->refcode_arr, x->num_refcode, i, obj);
    case 2061: return pick(x->refnum_arr, x->num_refnum, i, obj);
    case 2062: return pick(x->refstat_arr, x->num_refstat, i, obj);
    case 2063: return pick(x->refcat_arr, x->num_refcat, i, obj);
    case 2064: return pick(x->refgic_arr, x->num_refgic, i, obj);
    case 2065: return pick(x->refcal_arr, x->num_refcal, i, obj);
    default: return bad_objid(fn);
  }
}

int kevr_zmb_global_lookup(KEVR_ZMB_GLOBAL* g, int objid, int itmnum, void** obj) {
  static const char* const fn = "kevr_zmb_global_lookup";
  if (check_part(g, itmnum, obj, "econ or itmNum", fn) != 0) return -1;
  const int i = entry_of(itmnum);
  // Each table must stay paired with its own count: the numeric and text tables of the same data
  // are counted separately.
  switch (objid) {
    case 2071: return pick(g->currency_row, g->num_currency, i, obj);
    case 2072: return pick(g->ecind_mth_ts, g->num_ecind_mth, i, obj);
    case 2073: return pick(g->ecind_mth_text_ts, g->num_ecind_mth_text, i, obj);
    case 2074: return pick(g->exratd_ts, g->num_exratd, i, obj);
    case 2075: return pick(g->exratd_text_ts, g->num_exratd_text, i, obj);
    case 2076: return pick(g->exratm_ts, g->num_exratm, i, obj);
    case 2077: return pick(g->exratm_text_ts, g->num_exratm_text, i, obj);
    default: return bad_objid(fn);
  }
}

KEVR_ARRAY* kevr_zmb_overflow_lookup(KEVR_ZMB* zmb, KEVR_DATA_ITM* row) {
  if (zmb == nullptr || row == nullptr) return nullptr;
  const kevr_zmb::Module* m = kevr_zmb::module_of_id(row->modid);
  // Only item modules may pass. Other parts have a null member pointer in m->item, and the
  // security part's Kind has a null of_arr, which the last line would dereference.
  if (m == nullptr || m->part != kevr_zmb::ITEM) return nullptr;
  const int k = kind_of_objid(row->objid);
  if (k < 0 || row->objid == 2032) return nullptr;
  // Gives the overflow array of the row's kind, for example of_textitem_arr for object 2034. The
  // result is null when the module has no such array, and no message tells this from a row that
  // does not qualify.
  return *kevr_zmb::kind_of(&(zmb->*(m->item)), k).of_arr;
}

// ---- Securities -----------------------------------------------------------------------------

int kevr_zmb_iid_keyset_lookup(KEVR_ZMB_DESCRIP* descrip, const char* iid, int* keyset, int* seq) {
  // Null arguments give -1 with a message, while an IID that is not in the list gives -2 silently,
  // so a caller can probe for one.
  if (descrip == nullptr || iid == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "sec or iid", "kevr_zmb_iid_keyset_lookup");
    return -1;
  }
  KEVR_ARRAY* a = descrip->seclist_arr;
  // A record shorter than KEVR_ZMB_SECURITY_SIZE would put the fields read below past its end, so
  // such a list counts as not holding the IID.
  if (a == nullptr || a->arr == nullptr || a->size < KEVR_ZMB_SECURITY_SIZE) return -2;
  const size_t want = std::strlen(iid);
  const int n = a->num < a->maxarr ? a->num : a->maxarr;
  for (int i = 0; i < n; ++i) {
    const KEVR_ZMB_SECURITY& rec = security_at(a, i);
    // The lengths must agree before the bytes are compared, so "01" does not match "01W". strnlen
    // stops at the field's width, since an IID that fills the field has no terminator.
    if (strnlen(rec.iid, sizeof rec.iid) == want && std::memcmp(rec.iid, iid, want) == 0) {
      // The keyset comes from the record's stored iidseq, not its position: iidseq 1 gives 51.
      // kevr_zmb_iid_seq_num_lookup goes back by position, so the two agree only while record i
      // carries iidseq i + 1.
      if (keyset != nullptr) *keyset = rec.iidseq + KEVR_ZMB_SEC_KEYSET_BASE;
      if (seq != nullptr) *seq = rec.iidseq;
      return 0;
    }
  }
  return -2;
}

int kevr_zmb_iid_seq_num_lookup(KEVR_ZMB_DESCRIP* descrip, int keyset, int* seq, char* iid) {
  static const char* const fn = "kevr_zmb_iid_seq_num_lookup";
  if (descrip == nullptr || keyset < 0) {
    kevr_errprintf(9999, 1332, 101, 0, "sec or keyset", fn);
    return -1;
  }
  // Keyset 53 gives index 2 here and sequence number 3 below. Keysets 0 to 50 pass the check above
  // but come out negative and are refused next.
  const int i = keyset - (KEVR_ZMB_SEC_KEYSET_BASE + 1);
  KEVR_ARRAY* a = descrip->seclist_arr;
  if (i < 0) {
    std::fprintf(stderr, "Error - Negtive index (keyset %d - 51 = %d)\n", keyset, i);
    kevr_errprintf(9999, 0, 101, 0, fn);
    return -1;
  }
  // The limit is maxarr, not num, so a keyset whose slot exists but lies past the records in use
  // is accepted.
  if (a == nullptr || i >= a->maxarr) {
    std::fprintf(stderr, "Error - Index (keyset %d - 51 = %d) greater than seclist_arr maxarr\n", keyset, i);
    kevr_errprintf(9999, 0, 101, 0, fn);
    return -1;
  }
  if (seq != nullptr) *seq = keyset - KEVR_ZMB_SEC_KEYSET_BASE;
  // The caller's buffer needs the full width of KEVR_ZMB_SECURITY::iid, as up to one byte less is
  // copied and a terminator added. If the records cannot be read, the text is empty and the answer
  // is still 0.
  if (iid != nullptr) {
    iid[0] = '\0';
    if (a->arr != nullptr && a->size >= KEVR_ZMB_SECURITY_SIZE) {
      const char* text = security_at(a, i).iid;
      const size_t n = strnlen(text, sizeof(KEVR_ZMB_SECURITY::iid) - 1);
      std::memcpy(iid, text, n);
      iid[n] = '\0';
    }
  }
  return 0;
}

// ---- Pointer construction ----------------------------------------------------------------------

int kevr_zmb_pointer_construction(KEVR_ZMB* zmb, KEVR_DATA_ITM* row) {
  static const char* const fn = "kevr_zmb_pointer_construction";
  if (zmb == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmbptr", fn);
    return -1;
  }
  void* obj = nullptr;
  int r;
  switch (row->modid) {
    case ZMB_DESCRIP_ID: r = kevr_zmb_descrip_lookup(&zmb->descrip, row->objid, row->objnum, &obj); break;
    case ZMB_INFO_ID: r = kevr_zmb_info_lookup(&zmb->info, row->objid, row->objnum, &obj); break;
    case ZMB_OPSEG_ID: r = kevr_zmb_opseg_lookup(&zmb->opseg, row->objid, row->objnum, &obj); break;
    case ZMB_GLOBAL_ID: r = kevr_zmb_global_lookup(&zmb->global, row->objid, row->objnum, &obj); break;
    case ZMB_XPF_REF_ID: r = kevr_zmb_xpfref_lookup(&zmb->xpf_ref, row->objid, row->objnum, &obj); break;
    case ZMB_SEC_ID: {
      int seq = 0;
      // Keyset 0 skips the translation and leaves seq at 0, which is enough for the series objects
      // because they ignore seq. Any other keyset must translate, even for a series object, or the
      // row fails.
      if (row->keyset != 0 && kevr_zmb_iid_seq_num_lookup(&zmb->descrip, row->keyset, &seq, nullptr) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      r = kevr_zmb_sec_iid_lookup(&zmb->sec, row->objid, row->objnum, seq, &obj);
      break;
    }
    default: {
      const kevr_zmb::Module* m = kevr_zmb::module_of_id(row->modid);
      // The parts named above never get here, so what remains is an item module or an id that
      // names none. The latter is a silent -2.
      if (m == nullptr || m->part != kevr_zmb::ITEM) return -2;
      r = kevr_zmb_item_mod_lookup(&(zmb->*(m->item)), row->objid, row->objnum, &obj);
    }
  }
  if (r == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // On a miss the row keeps the objptr it had. A caller that wants null for a miss must clear it
  // first, as kevr_data_itm_obj_lookup does.
  if (r == 0) row->objptr = obj;
  return r;
}

namespace {

KEVR_DATA_ITM* data_items(KEVR_ZMB* zmb, int* count) {
  *count = 0;
  KEVR_CA_REF* ref = zmb->ca_ref;
  // The rows are handed out as a plain C++ array, so the stored record size must equal the
  // struct's exactly; any other size would misplace every row after the first.
  if (ref == nullptr || ref->kevr_data_itm_arr == nullptr || ref->kevr_data_itm_arr->arr == nullptr ||
      ref->kevr_data_itm_arr->size != int(sizeof(KEVR_DATA_ITM)))
    return nullptr;
  KEVR_ARRAY* a = ref->kevr_data_itm_arr;
  *count = a->num < a->maxarr ? a->num : a->maxarr;
  return static_cast<KEVR_DATA_ITM*>(a->arr);
}

}  // namespace

int kevr_data_itm_lookup(const char* name, int keyset, KEVR_ZMB* zmb, int* index) {
  static const char* const fn = "kevr_data_itm_lookup";
  if (zmb == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmbptr", fn);
    return -1;
  }
  int n;
  KEVR_DATA_ITM* rows = data_items(zmb, &n);
  if (rows == nullptr || name == nullptr) return -2;
  // The key starts zeroed and at most size - 1 bytes are copied, so the name is always terminated.
  // A longer name is cut to that length before the search.
  KEVR_DATA_ITM key{};
  key.keyset = keyset;
  std::strncpy(key.itm_name, name, sizeof key.itm_name - 1);
  // A binary search, so it finds rows only while the table is sorted in the order of
  // kevr_cmp_data_itm.
  const int i = kevr_bsearch(&key, rows, n, int(sizeof(KEVR_DATA_ITM)), kevr_cmp_data_itm, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  int r = 0;
  KEVR_DATA_ITM* row = &rows[i];
  // A pointer cached earlier is used again, except in security rows, which are resolved on every
  // call.
  if (row->objptr == nullptr || row->modid == ZMB_SEC_ID) {
    // Working on a copy keeps the table's row unchanged when the construction fails. After a mere
    // miss the copy still has the old objptr, so storing it back changes nothing.
    KEVR_DATA_ITM copy = *row;
    r = kevr_zmb_pointer_construction(zmb, &copy);
    if (r == -1) {
      if (index != nullptr) *index = 0;
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    row->objptr = copy.objptr;
  }
  // Set even when r is a miss, because the row itself was found; kevr_data_itm_obj_lookup relies
  // on this.
  if (index != nullptr) *index = i;
  return r;
}

void* kevr_data_itm_obj_lookup(const char* name, int keyset, KEVR_ZMB* zmb) {
  static const char* const fn = "kevr_data_itm_obj_lookup";
  // The lookup sets the index only when the table holds the row, so -2 with
  // the index untouched means that it does not.
  int index = -1;
  const int r = kevr_data_itm_lookup(name, keyset, zmb, &index);
  if (r == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return nullptr;
  }
  if (r == -2 && index < 0) {
    kevr_errprintf(9999, 0, 103, 0, "kevr_data_itm_obj_lookup (not found)");
    return nullptr;
  }
  int n;
  // An index of 0 or more proves that data_items gave rows a moment ago, so its result is used
  // without a null check.
  KEVR_DATA_ITM* row = &data_items(zmb, &n)[index];
  // Drops the cached pointer so that the object is resolved again from the structure's present
  // tables. It also makes a miss return null instead of an older address.
  row->objptr = nullptr;
  if (kevr_zmb_pointer_construction(zmb, row) == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return nullptr;
  }
  return row->objptr;
}

// Fills in the row pointers in one pass. Results are not looked at: a failing row leaves its
// message and the pass goes on, and a row that misses keeps its earlier objptr.
void kevr_zmb_data_itm_batch_lookup(KEVR_ZMB* zmb) {
  if (zmb == nullptr) return;
  int n;
  KEVR_DATA_ITM* rows = data_items(zmb, &n);
  for (int i = 0; rows != nullptr && i < n; ++i) kevr_zmb_pointer_construction(zmb, &rows[i]);
}
