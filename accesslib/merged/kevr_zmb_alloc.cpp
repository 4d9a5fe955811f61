// Allocating a ZMB structure for the modules of an open set. For each wanted
// module the root builds a fresh copy of the module's object list from its
// templates (kevr_allocmod), and the structure's named pointers are bound to
// the objects of that list in the order the set's configuration gives them:
//
//   descriptor   rows 300 301 302 303, arrays 304 305 306 307
//   information  arrays 310 101 311, the hgic arrays 312 (every element of
//                object id 2012 that follows, possibly none), arrays 313 314 315
//   item module  its stored series of each kind (doubles, integers, text 331,
//                footnotes 330, chars; as many as the module's item-module row
//                gives), five overflow arrays 334, five stored-event arrays 332
//   security     maxsec arrays each of 320 321 322 322 323 324 325, the stored
//                series of the five kinds, five stored-event arrays 332
//   segments     arrays 110 to 117
//
// Each element must be of the expected kind with element storage of the
// expected record type; a list that ends early, a security part wanted
// before the descriptor, a security list shorter than maxsec and mapped
// series without a stored one to shape them after are refused with a report.
// The part being built when a check fails is released again, so a failed
// allocation leaves the modules allocated before it and nothing else.
#include <cstdlib>
#include <cstring>

#include "../kevr_root_table.h"
#include "../objects/kevr_cmp.h"
#include "../roots/kevr_rootio.h"
#include "kevr_zmb_internal.h"

namespace {

using kevr_zmb::Kind;

// Walks a part's object list, checking each element as it binds it.
class Binder {
 public:
  // Takes a borrowed list: the binder only moves its cursor along it and frees nothing. The
  // strings are kept as pointers for the reports, so they must outlive the binder.
  Binder(KEVR_OBJ_ELEM* list, const char* part, const char* fn) : e_(list), part_(part), fn_(fn) {}

  // The next element as an object of `kind` holding records of `arrtype`;
  // null after a report at loc_kind (1102) or loc_type (1103).
  template <class T>
  T* next(int kind, int arrtype, const char* field, int loc_kind, int loc_type) {
    // The null test comes first because it also stands for a list that has run out. The cursor
    // stays where it is on a refusal, so the element at fault is never skipped.
    if (e_ == nullptr || e_->kind != kind || e_->obj == nullptr) {
      kevr_errprintf(loc_kind, 1102, 101, 0, part_, field, fn_);
      return nullptr;
    }
    // The cast is checked by nothing but the kind compared above, so a caller must pass the kind
    // that belongs to T.
    T* o = static_cast<T*>(e_->obj);
    if (o->arr == nullptr || o->arrtype != arrtype) {
      kevr_errprintf(loc_type, 1103, 101, 0, field, fn_);
      return nullptr;
    }
    e_ = e_->next;
    return o;
  }
  // The next element as a series or array of a table: null after a report
  // (1104 with the table's name and the entry, or 1103).
  template <class T>
  T* entry(int kind, int arrtype, const char* table, int i, int loc_kind, int loc_type) {
    // Same test as in next, but the report carries the table's name and the index i, so one entry
    // among many can be found.
    if (e_ == nullptr || e_->kind != kind || e_->obj == nullptr) {
      kevr_errprintf(loc_kind, 1104, 101, 0, table, i, fn_);
      return nullptr;
    }
    T* o = static_cast<T*>(e_->obj);
    if (o->arr == nullptr || o->arrtype != arrtype) {
      kevr_errprintf(loc_type, 1103, 101, 0, table, fn_);
      return nullptr;
    }
    e_ = e_->next;
    return o;
  }
  // Lets a caller look ahead without consuming anything; alloc_info counts a run of elements this
  // way before it binds them.
  const KEVR_OBJ_ELEM* peek() const { return e_; }

 private:
  KEVR_OBJ_ELEM* e_;
  const char* part_;
  const char* fn_;
};

// Binds one named pair of pointers: the object and a typed view of its storage. The view aliases
// obj->arr and is not a second allocation. On failure obj is null and data keeps its former value.
template <class T, class D>
bool bind(Binder& b, T*& obj, D*& data, int kind, int arrtype, const char* field, int lk, int lt) {
  obj = b.next<T>(kind, arrtype, field, lk, lt);
  if (obj == nullptr) return false;
  data = static_cast<D*>(obj->arr);
  return true;
}

// Locations of the reports of one kind's series, as the security part
// gives them; item modules report all at 9999.
struct SeriesLocs {
  // In order: the series table can't be allocated, the data table can't be allocated, the element
  // is missing or of the wrong kind, its record type is wrong, a mapped series can't be made.
  int objs, data, kind, type, mapped;
};
// One entry serves all kinds here, since bind_series reads locs[0] unless it works for the
// security part.
constexpr SeriesLocs kItemLocs = {9999, 9999, 9999, 9999, 9999};
// Indexed by kind, in the same order as the name tables of bind_series. For example, a wrong
// record type in kind 1 is reported at 1475.
constexpr SeriesLocs kSecLocs[kevr_zmb::kKinds] = {
    {1467, 1468, 1469, 1470, 1471}, {1472, 1473, 1474, 1475, 1476}, {1477, 1478, 1479, 1480, 1481},
    {1482, 1483, 1484, 1485, 1486}, {1487, 1488, 1489, 1490, 1491}};
// The first number of a pair is for a missing element or a wrong kind, the second for a wrong
// record type.
constexpr int kSecEvLocs[kevr_zmb::kKinds][2] = {{1492, 1493}, {1494, 1495}, {1496, 1497}, {1498, 1499}, {1500, 1501}};

// Sets the counts of the five kinds from an item-module row and builds their
// series tables: the stored series bound from the list, the mapped ones made
// after the first stored one.
template <class P>
bool bind_series(P* part, const KEVR_CA_ITM_MOD* row, Binder& b, const char* partname, const SeriesLocs* locs,
                 bool sec, const char* fn) {
  static const char* const ts_names[] = {"item_ts", "intitem_ts", "textitem_ts", "ftnt_ts", "dc_ts"};
  static const char* const sec_ts_names[] = {"sec.item_ts", "sec.intitem_ts", "sec.textitem_ts", "sec.ftnt_ts",
                                             "sec.dc_ts"};
  static const char* const sec_data_names[] = {"sec.item", "sec.intitem", "sec.textitem", "sec.ftnt", "sec.dc"};
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    // The Kind holds pointers to the part's own members for kind k, so writing through v changes
    // the part itself and one loop can serve all kinds.
    Kind v = kevr_zmb::kind_of(part, k);
    const SeriesLocs& l = sec ? locs[k] : locs[0];
    // The row keeps its counts in pairs, stored before mapped: kind 2 reads objcnt[4] and
    // objcnt[5].
    const int stored = row->objcnt[2 * k], mapped = row->objcnt[2 * k + 1];
    const char* tsname = sec ? sec_ts_names[k] : ts_names[k];
    // The sum is taken in 64 bits so that two large counts can't overflow int before the
    // comparison. 600000 stored and 400000 mapped still pass, one more is refused. The report
    // shows the stored count if that is negative, otherwise the mapped one.
    if (stored < 0 || mapped < 0 || int64_t(stored) + mapped > 1000000) {
      kevr_errprintf(9999, 3305, 101, 0, stored < 0 ? stored : mapped, tsname, 1000000, fn);
      return false;
    }
    // Must come before the tables are built: the mapped loop below reads ts[0] as its pattern, and
    // that entry exists only if something is stored.
    if (mapped > 0 && stored == 0) {
      kevr_errprintf(9999, 3304, 101, 0, partname, mapped, kevr_zmb::kKindNames[k], fn);
      return false;
    }
    *v.num_ts = stored;
    *v.num_map = mapped;
    *v.num = stored + mapped;
    // A kind without series gets its zero counts but no tables, and takes no element from the
    // list.
    if (*v.num == 0) continue;
    *v.ts = kevr_zmb::new_table<KEVR_TIMESERIES>(*v.num);
    if (*v.ts == nullptr) {
      kevr_errprintf(l.objs, 70, 102, 0, tsname, fn);
      return false;
    }
    *v.data = kevr_zmb::new_table<void>(*v.num);
    if (*v.data == nullptr) {
      kevr_errprintf(l.data, 70, 102, 0, sec ? sec_data_names[k] : kevr_zmb::kKindNames[k], fn);
      return false;
    }
    KEVR_TIMESERIES** ts = *v.ts;
    // Stored series fill the front of the table, in list order. The data table runs parallel to
    // it, so index i means the same series in both.
    for (int i = 0; i < stored; ++i) {
      ts[i] = b.entry<KEVR_TIMESERIES>(KEVR_OBJ_TS, kevr_zmb::kKindTypes[k], tsname, i, l.kind, l.type);
      if (ts[i] == nullptr) return false;
      (*v.data)[i] = ts[i]->arr;
    }
    // Safe to read even when nothing is mapped, because the total is above zero here and mapped
    // series without stored ones were refused above.
    const KEVR_TIMESERIES* first = ts[0];
    // Mapped series follow the stored ones and are created here, so the binder does not move. With
    // 3 stored and 2 mapped, entries 3 and 4 take the type, capacity and calendar of entry 0.
    for (int i = stored; i < *v.num; ++i) {
      if (kevr_obj_init_ts(&ts[i], first->arrtype, first->subtype, first->maxarr, first->caltype, first->size,
                           first->cal, nullptr) != 0) {
        kevr_errprintf(l.mapped, 50, 103, 0, fn);
        return false;
      }
      (*v.data)[i] = ts[i]->arr;
    }
  }
  return true;
}

// The five stored-event arrays (and before them, for an item module, the
// five overflow arrays).
template <class P>
bool bind_events(P* part, Binder& b, bool overflow, bool sec) {
  static const char* const of_names[] = {"of_item_arr", "of_intitem_arr", "of_textitem_arr", "of_ftnt_arr",
                                         "of_dc_arr"};
  static const char* const ev_names[] = {"ev_item_arr", "ev_intitem_arr", "ev_textitem_arr", "ev_ftnt_arr",
                                         "ev_dc_arr"};
  static const char* const sec_ev_names[] = {"sec.ev_item_arr", "sec.ev_intitem_arr", "sec.ev_textitem_arr",
                                             "sec.ev_ftnt_arr", "sec.ev_dc_arr"};
  // The overflow arrays precede the event arrays in an item module's list, so this loop has to run
  // first. The two record types differ, and swapping the loops would make the first check fail.
  if (overflow)
    for (int k = 0; k < kevr_zmb::kKinds; ++k) {
      Kind v = kevr_zmb::kind_of(part, k);
      *v.of_arr = b.entry<KEVR_ARRAY>(KEVR_OBJ_ARR, KEVR_ZMB_OVERFLOW_NUM, of_names[k], k, 9999, 9999);
      if (*v.of_arr == nullptr) return false;
      *v.of = (*v.of_arr)->arr;
    }
  // Each kind takes one array whatever its series counts are, so a kind with no series still
  // consumes an element here.
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    Kind v = kevr_zmb::kind_of(part, k);
    *v.ev_arr = b.entry<KEVR_ARRAY>(KEVR_OBJ_ARR, KEVR_ZMB_STORED_NUM, sec ? sec_ev_names[k] : ev_names[k], k,
                                    sec ? kSecEvLocs[k][0] : 9999, sec ? kSecEvLocs[k][1] : 9999);
    if (*v.ev_arr == nullptr) return false;
    *v.ev = (*v.ev_arr)->arr;
  }
  return true;
}

// The parts' own allocations. Each returns false after its report; the
// caller then releases the part.
bool alloc_descrip(int kevrnum, int modnum, KEVR_ZMB_DESCRIP* d, const char* fn) {
  if (kevr_allocmod(kevrnum, modnum, &d->obj_list) != 0) {
    kevr_errprintf(1406, 1101, 103, 0, "descrip", fn);
    return false;
  }
  // The list is already stored in the part, so a failure in the chain below leaves it reachable
  // for the caller's release.
  Binder b(d->obj_list, "descrip", fn);
  // The order of this chain is the order of the list, since each bind moves the cursor by one. The
  // && also stops at the first failure, which leaves the later pointers as they were.
  return bind(b, d->master_row, d->master, KEVR_OBJ_ROW, 300, "descrip.master", 1407, 1408) &&
         bind(b, d->company_row, d->company, KEVR_OBJ_ROW, 301, "descrip.company", 1407, 1408) &&
         bind(b, d->idx_index_row, d->idx_index, KEVR_OBJ_ROW, 302, "descrip.idx_index", 1408, 1408) &&
         bind(b, d->spind_row, d->spind, KEVR_OBJ_ROW, 303, "descrip.spind", 1409, 1410) &&
         bind(b, d->seclist_arr, d->seclist, KEVR_OBJ_ARR, KEVR_ZMB_SECURITY_NUM, "descrip.seclist", 1453, 1454) &&
         bind(b, d->link_arr, d->link, KEVR_OBJ_ARR, 305, "descrip.link", 1413, 1414) &&
         bind(b, d->linkused_arr, d->linkused, KEVR_OBJ_ARR, 306, "descrip.linkused", 1413, 1414) &&
         bind(b, d->linkrng_arr, d->linkrng, KEVR_OBJ_ARR, 307, "descrip.linkrng", 1413, 1414);
}

bool alloc_info(int kevrnum, int modnum, KEVR_ZMB_INFO* info, const char* fn) {
  if (kevr_allocmod(kevrnum, modnum, &info->obj_list) != 0) {
    kevr_errprintf(1406, 1101, 103, 0, "info", fn);
    return false;
  }
  Binder b(info->obj_list, "info", fn);
  if (!bind(b, info->comphist_arr, info->comphist, KEVR_OBJ_ARR, 310, "info.comphist", 1411, 1412) ||
      !bind(b, info->qtnhist_arr, info->qtnhist, KEVR_OBJ_ARR, 101, "info.qtnhist", 1411, 1412) ||
      !bind(b, info->adjfact_arr, info->adjfact, KEVR_OBJ_ARR, 311, "info.adjfact", 1417, 1418))
    return false;
  int n = 0;
  // Counts only the unbroken run at the cursor. If two elements carry this object id and the next
  // does not, n is 2, and the cursor still stands on the first of them.
  for (const KEVR_OBJ_ELEM* e = b.peek(); e != nullptr && e->objid == KEVR_ZMB_HGIC_OBJID; e = e->next) ++n;
  info->num_hgic = n;
  // With no such elements both tables stay unallocated and binding goes on with the next array.
  if (n > 0) {
    info->hgic_arr = kevr_zmb::new_table<KEVR_ARRAY>(n);
    info->hgic = kevr_zmb::new_table<KEVR_ZMB_HGIC>(n);
    // Both tables are requested before the test, and the report names the first one that is
    // missing.
    if (info->hgic_arr == nullptr || info->hgic == nullptr) {
      kevr_errprintf(1420, 60, 102, 0, info->hgic_arr == nullptr ? "info.hgic_arr" : "info.hgic");
      return false;
    }
    // Binds straight into the table slots, moving past the elements counted above so that the
    // cursor ends on the element after the run.
    for (int i = 0; i < n; ++i)
      if (!bind(b, info->hgic_arr[i], info->hgic[i], KEVR_OBJ_ARR, 312, "info.hgic", 1419, 1420)) return false;
  }
  return bind(b, info->offtitl_arr, info->offtitl, KEVR_OBJ_ARR, 313, "info.offtitl", 1421, 1422) &&
         bind(b, info->zmb_filedate_arr, info->zmb_filedate, KEVR_OBJ_ARR, 314, "info.zmb_filedate", 1421, 1422) &&
         bind(b, info->zmb_ipcd_arr, info->zmb_ipcd, KEVR_OBJ_ARR, 315, "info.zmb_ipcd", 1421, 1422);
}

bool alloc_sec(KEVR_ZMB* zmb, int kevrnum, int modnum, int modid, const char* fn) {
  KEVR_ZMB_SEC* s = &zmb->sec;
  // The security rows view the descriptor's security list.
  if (!(zmb->loaded & ZMB_DESCRIP) || zmb->descrip.seclist_arr == nullptr) {
    // The descriptor may come from an earlier call or from an earlier member of the set in the
    // same call, because kevr_zmb_alloc marks each module loaded as soon as it is done.
    kevr_errprintf(9999, 3302, 101, 0, fn);
    return false;
  }
  // Run before the object list is built, since maxsec decides how many elements will be bound and
  // whether the security list is long enough.
  if (kevr_zmb_init_maxsec(s, zmb->ca_ref) != 0) {
    kevr_errprintf(9999, 0, 103, 0, fn);
    return false;
  }
  KEVR_ARRAY* list = zmb->descrip.seclist_arr;
  // The rows made below step through this storage by a fixed record size, so both its capacity and
  // its record size must fit.
  if (list->maxarr < s->maxsec || list->size != KEVR_ZMB_SECURITY_SIZE) {
    kevr_errprintf(9999, 3303, 101, 0, list->maxarr, s->maxsec, fn);
    // The count was set by the call above, but no tables of that length exist, so it goes back to
    // zero.
    s->maxsec = 0;
    return false;
  }
  if (kevr_allocmod(kevrnum, modnum, &s->obj_list) != 0) {
    kevr_errprintf(1452, 1101, 103, 0, "sec", fn);
    return false;
  }
  const int n = s->maxsec;
  if (n > 0) {
    s->security_row = kevr_zmb::new_table<KEVR_ROW>(n);
    s->security = kevr_zmb::new_table<KEVR_ZMB_SECURITY>(n);
    if (s->security_row == nullptr || s->security == nullptr) {
      kevr_errprintf(9999, 60, 102, 0, s->security_row == nullptr ? "sec.security_row" : "sec.security");
      return false;
    }
    // Each row is a header of its own whose arr points into the descriptor's list: row 2 starts
    // two records in. No record is copied, so a change through either side shows in the other, and
    // the rows are usable only while the descriptor's storage lives.
    for (int j = 0; j < n; ++j) {
      auto* r = static_cast<KEVR_ROW*>(std::calloc(1, sizeof(KEVR_ROW)));
      if (r == nullptr) {
        kevr_errprintf(9999, 60, 102, 0, "sec.security_row[j]");
        return false;
      }
      r->objtype = KEVR_OBJ_ROW;
      r->arrtype = list->arrtype;
      r->subtype = list->subtype;
      r->size = list->size;
      r->arr = static_cast<char*>(list->arr) + size_t(j) * KEVR_ZMB_SECURITY_SIZE;
      s->security_row[j] = r;
      s->security[j] = static_cast<KEVR_ZMB_SECURITY*>(r->arr);
    }
  }
  Binder b(s->obj_list, "sec", fn);
  // Holds the addresses of a part's two table pointers, so one loop can fill tables of different
  // record types.
  struct Table {
    KEVR_ARRAY*** arr;
    void*** data;
    int arrtype;
    const char* arr_name;
    const char* data_name;
  };
  // The order must match the list. Record type 322 occurs twice, so the type check can't tell
  // those two tables apart and only their position does.
  const Table tables[] = {
      {&s->sechist_arr, reinterpret_cast<void***>(&s->sechist), 320, "sec.sechist_arr", "sec.sechist"},
      {&s->sec_mthspt_arr, reinterpret_cast<void***>(&s->sec_mthspt), 321, "sec.sec_mthspt_arr", "sec.sec_mthspt"},
      {&s->sec_msptfn_arr, reinterpret_cast<void***>(&s->sec_msptfn), 322, "sec.sec_msptfn_arr", "sec.sec_msptfn"},
      {&s->sec_mdivfn_arr, reinterpret_cast<void***>(&s->sec_mdivfn), 322, "sec.sec_mdivfn_arr", "sec.sec_mdivfn"},
      {&s->sec_spind_arr, reinterpret_cast<void***>(&s->sec_spind), 323, "sec.sec_spind_arr", "sec.sec_spind"},
      {&s->idxcst_his_arr, reinterpret_cast<void***>(&s->idxcst_his), 324, "sec.idxcst_his_arr", "sec.idxcst_his"},
      {&s->spidx_cst_arr, reinterpret_cast<void***>(&s->spidx_cst), 325, "sec.spidx_cst_arr", "sec.spidx_cst"},
  };
  // Elements are grouped by table, not by security. With maxsec 3 the list starts with three of
  // type 320, then three of 321, and the series begin after 21 elements.
  for (const Table& t : tables) {
    // Without securities the tables stay unallocated and the series are next in the list.
    if (n == 0) continue;
    *t.arr = kevr_zmb::new_table<KEVR_ARRAY>(n);
    if (*t.arr == nullptr) {
      kevr_errprintf(9999, 60, 102, 0, t.arr_name);
      return false;
    }
    *t.data = kevr_zmb::new_table<void>(n);
    if (*t.data == nullptr) {
      kevr_errprintf(9999, 60, 102, 0, t.data_name);
      return false;
    }
    for (int j = 0; j < n; ++j) {
      KEVR_ARRAY* a = b.entry<KEVR_ARRAY>(KEVR_OBJ_ARR, t.arrtype, t.arr_name, j, 9999, 9999);
      if (a == nullptr) return false;
      (*t.arr)[j] = a;
      (*t.data)[j] = a->arr;
    }
  }
  KEVR_CA_ITM_MOD* row = nullptr;
  // Gives the stored and mapped counts per kind, which bind_series needs to know how many elements
  // to take.
  if (kevr_ref_itmmod_lookup(zmb->ca_ref, modid, &row) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return false;
  }
  // Series come before events in the list, and the && keeps that order. The part has no overflow
  // arrays, hence the false.
  return bind_series(s, row, b, "sec", kSecLocs, true, fn) && bind_events(s, b, false, true);
}

bool alloc_opseg(int kevrnum, int modnum, KEVR_ZMB_OPSEG* o, const char* fn) {
  if (kevr_allocmod(kevrnum, modnum, &o->obj_list) != 0) {
    kevr_errprintf(1502, 1101, 103, 0, "opseg", fn);
    return false;
  }
  Binder b(o->obj_list, "opseg", fn);
  // As for the descriptor, the chain follows the list order and stops at the first element that
  // fails its check.
  return bind(b, o->segcur_arr, o->segcur, KEVR_OBJ_ARR, 110, "opseg.segcur", 1503, 1504) &&
         bind(b, o->segsrc_arr, o->segsrc, KEVR_OBJ_ARR, 111, "opseg.segsrc", 1505, 1506) &&
         bind(b, o->segprod_arr, o->segprod, KEVR_OBJ_ARR, 112, "opseg.segprod", 1507, 1508) &&
         bind(b, o->segcust_arr, o->segcust, KEVR_OBJ_ARR, 113, "opseg.segcust", 1509, 1510) &&
         bind(b, o->segdtl_arr, o->segdtl, KEVR_OBJ_ARR, 114, "opseg.segdtl", 1511, 1512) &&
         bind(b, o->segitm_arr, o->segitm, KEVR_OBJ_ARR, 115, "opseg.segitm", 1513, 1514) &&
         bind(b, o->segnaics_arr, o->segnaics, KEVR_OBJ_ARR, 116, "opseg.segnaics", 1515, 1516) &&
         bind(b, o->seggeo_arr, o->seggeo, KEVR_OBJ_ARR, 117, "opseg.seggeo", 1517, 1518);
}

}  // namespace

// Sets maxsec to the number of consecutive key rows named IID_SEQ_NUM, starting at the one with
// value 1. On failure maxsec is left untouched. The rows must be sorted as the comparison function
// orders them, or the binary search can miss.
int kevr_zmb_init_maxsec(KEVR_ZMB_SEC* sec, KEVR_CA_REF* ca_ref) {
  static const char* const fn = "kevr_zmb_init_maxsec";
  if (sec == nullptr || ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "sec or ca_ref", fn);
    return -1;
  }
  const KEVR_ARRAY* a = ca_ref->kevr_keyset_itm_arr;
  // The negative start value sends a missing or misshapen key array to the same refusal as a key
  // that is not found.
  int found = -2, n = 0;
  if (a != nullptr && a->arr != nullptr && a->size == int(sizeof(KEVR_KEYSET_ITM))) {
    // The smaller of the used and the allocated count, so that neither the search nor the loop
    // below reads past the storage.
    n = a->num < a->maxarr ? a->num : a->maxarr;
    KEVR_KEYSET_ITM key{};
    std::strcpy(key.itm_name, "IID_SEQ_NUM");
    std::strcpy(key.value, "1");
    found = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_kevr_keyset_itm_nv, KEVR_SEARCH_EXACT);
  }
  if (found < 0) {
    kevr_errprintf(9999, 0, 101, 0, fn);
    return -1;
  }
  const auto* rows = static_cast<const KEVR_KEYSET_ITM*>(a->arr);
  int count = 0;
  // With matching rows at 4, 5 and 6 and value 1 at row 4, the count is 3. The compare is bounded
  // by the field width, so a name that fills its field without a terminator is not read beyond it.
  for (int i = found; i < n && std::strncmp(rows[i].itm_name, "IID_SEQ_NUM", sizeof rows[i].itm_name) == 0; ++i)
    ++count;
  sec->maxsec = count;
  return 0;
}

int kevr_ca_itm_mod_lookup(KEVR_ZMB* zmb, int modid, KEVR_CA_ITM_MOD** row) {
  // Cleared before the checks, so a caller does not keep an old pointer after a failure.
  if (row != nullptr) *row = nullptr;
  if (zmb == nullptr || zmb->ca_ref == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb or ca_ref", "kevr_ca_itm_mod_lookup");
    return -1;
  }
  return kevr_ref_itmmod_lookup(zmb->ca_ref, modid, row);
}

// Fills one item module. It does not mark the module as loaded in zmb; kevr_zmb_alloc does that
// after success.
int kevr_zmb_alloc_item_mod(KEVR_ZMB* zmb, int kevrnum, int module_index, int modid, KEVR_ZMB_ITEM_MOD* m) {
  static const char* const fn = "kevr_zmb_alloc_item_mod";
  if (zmb == nullptr || m == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb or item_mod", fn);
    return -1;
  }
  if (kevr_allocmod(kevrnum, module_index, &m->obj_list) != 0) {
    kevr_errprintf(9999, 1101, 103, 0, "item_mod", fn);
    return -1;
  }
  KEVR_CA_ITM_MOD* row = nullptr;
  if (kevr_ca_itm_mod_lookup(zmb, modid, &row) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    // Unlike the alloc functions above, this one releases its part itself, both here and after a
    // failed binding, so its caller must not do it again.
    kevr_zmb::drop_item_mod(m, true);
    return -1;
  }
  Binder b(m->obj_list, "item_mod", fn);
  // The module's own name goes into the report on mapped series, with a general one for an id that
  // has no module. The series are bound before the overflow and event arrays because the list has
  // them in that order.
  if (!bind_series(m, row, b, kevr_zmb::module_of_id(modid) != nullptr ? kevr_zmb::module_of_id(modid)->name : "item_mod",
                   &kItemLocs, false, fn) ||
      !bind_events(m, b, true, false)) {
    kevr_zmb::drop_item_mod(m, true);
    return -1;
  }
  // Set last, so the ids are written only once everything is bound.
  m->modid = modid;
  m->zmbid = -2;
  return 0;
}

// Returns 0 on success and -1 after a report. wanted is a mask of module bits, and modules already
// loaded are kept, so repeated calls can add modules to one structure.
int kevr_zmb_alloc(int kevrnum, int setid, KEVR_ZMB* zmb, int wanted) {
  static const char* const fn = "kevr_zmb_alloc";
  if (kevr_zmb::open_root(kevrnum, 1400, 1401, fn) == nullptr) return -1;
  int pos;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1402, 1403, &pos, fn);
  if (s == nullptr) return -1;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1404, 510, 1, 0, pos, kevrnum, fn);
    return -1;
  }
  if (zmb == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb", fn);
    return -1;
  }
  // A zero setid means the structure is not tied to a set yet. Once tied, it takes modules from
  // that set only.
  if (zmb->setid != 0 && zmb->setid != s->setcode) {
    kevr_errprintf(1405, 1100, 101, 0, setid, s->settype, zmb->setid, fn);
    return -1;
  }
  KEVR_SETMOD** mems = kevr_zmb::members(s);
  // A set without a member table is no error: the loop is skipped and nothing is loaded.
  for (int i = 0; mems != nullptr && i < s->moddesc.tabcount; ++i) {
    const KEVR_SETMOD* sm = mems[i];
    if (sm == nullptr) continue;
    const int b = sm->modbit;
    // All bits of the module must be wanted. With wanted 5, a module of bit 4 is built and one of
    // bit 2 is passed over. A modbit of 0 gets through both tests and is refused just below.
    if ((b & wanted) != b || (zmb->loaded & b) != 0) continue;
    const kevr_zmb::Module* m = b != 0 ? kevr_zmb::module_of_bit(b) : nullptr;
    if (m == nullptr) {
      kevr_errprintf(1537, 1105, 101, 0, setid, kevrnum, wanted, fn);
      return -1;
    }
    // Starts false so that a part without a case in the switch counts as failed.
    bool ok = false;
    switch (m->part) {
      case kevr_zmb::DESCRIP:
        ok = alloc_descrip(kevrnum, sm->modnum, &zmb->descrip, fn);
        if (!ok) kevr_zmb::drop_descrip(&zmb->descrip, true);
        break;
      case kevr_zmb::INFO:
        ok = alloc_info(kevrnum, sm->modnum, &zmb->info, fn);
        if (!ok) kevr_zmb::drop_info(&zmb->info, true);
        break;
      case kevr_zmb::ITEM:
        // m->item is a pointer to member that picks this module's slot in the structure. There is
        // no drop on failure here because the callee has done it.
        ok = kevr_zmb_alloc_item_mod(zmb, kevrnum, sm->modnum, sm->modid, &(zmb->*(m->item))) == 0;
        if (!ok) kevr_errprintf(m->loc_alloc, 1101, 103, 0, m->name, fn);
        break;
      case kevr_zmb::SEC:
        ok = alloc_sec(zmb, kevrnum, sm->modnum, sm->modid, fn);
        if (!ok) kevr_zmb::drop_sec(&zmb->sec, true);
        break;
      case kevr_zmb::OPSEG:
        ok = alloc_opseg(kevrnum, sm->modnum, &zmb->opseg, fn);
        if (!ok) kevr_zmb::drop_opseg(&zmb->opseg, true);
        break;
    }
    if (!ok) return -1;
    // Reached only after success. Item modules have set their own zmbid, so their case is empty.
    switch (m->part) {
      case kevr_zmb::DESCRIP: zmb->descrip.zmbid = -2; break;
      case kevr_zmb::INFO: zmb->info.zmbid = -2; break;
      case kevr_zmb::SEC: zmb->sec.zmbid = -2; break;
      case kevr_zmb::OPSEG: zmb->opseg.zmbid = -2; break;
      case kevr_zmb::ITEM: break;
    }
    // Marked inside the loop, not after it, because alloc_sec tests the descriptor's bit when its
    // turn comes.
    zmb->loaded |= b;
    // The allocations above may have pointed the root globals elsewhere.
    kevr_set_find(kevrnum, setid, 1402, 1403, &pos, fn);
  }
  zmb->zmbid = -2;
  // The structure is tied to the set only if it holds a module. A call that matched nothing leaves
  // an unused one free for another set.
  if (zmb->loaded != 0) zmb->setid = s->setcode;
  return 0;
}
