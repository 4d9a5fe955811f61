// Copying what one used link covers from a company structure into the
// composite of a composite read: the descriptor rows and the linked
// security's row, the history rows of the information part clipped to the
// link's dates, the periods of every item series inside the link's range, and
// the linked security's own arrays and series. Where two links cover the same
// periods, the link copied later overwrites the earlier one.
#include <cstring>
#include <string>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_copy.h"
#include "../kevr_ref_fields.h"
#include "kevr_zmb_internal.h"

namespace {

// The count is capped at the capacity, so a loop over the rows stays inside the array even when
// num is too large: num 12 with maxarr 10 gives 10.
int rows_of(const KEVR_ARRAY* a) { return a->num < a->maxarr ? a->num : a->maxarr; }

// Steps by the array's own row size, not by the size of a struct, so rows may be longer than the
// type they are read as. The caller checks arr and the index.
char* row_ptr(KEVR_ARRAY* a, int i) { return static_cast<char*>(a->arr) + size_t(i) * size_t(a->size); }

// Reads the k-th four-byte integer of a row, so k = 1 takes bytes 4 to 7. Copying the bytes lets
// one routine serve rows of different types without assuming their alignment.
int first_int(const char* row, int k) {
  int v;
  std::memcpy(&v, row + 4 * k, sizeof v);
  return v;
}
void set_int(char* row, int k, int v) { std::memcpy(row + 4 * k, &v, sizeof v); }

// The index is a position in the used-link array, not a linkseq. The result points into the
// composite's array and is not to be freed.
const KEVR_ZMB_LINKUSED* used_link(KEVR_ZMB* comp, int used, const char* fn) {
  KEVR_ARRAY* a = comp != nullptr ? comp->descrip.linkused_arr : nullptr;
  if (a == nullptr || a->arr == nullptr || a->size < int(sizeof(KEVR_ZMB_LINKUSED)) || used < 0 ||
      used >= rows_of(a)) {
    kevr_errprintf(9999, 1576, 101, 0, "linkused_arr or linkused_arr->arr", fn);
    return nullptr;
  }
  return reinterpret_cast<const KEVR_ZMB_LINKUSED*>(row_ptr(a, used));
}

// Says how many dates lead a row: two for Range and one for Dated. The smallest row sizes accepted
// below, 8 and 4 bytes, follow from this.
enum class Shape { Range, Dated };

// Appends the rows of src that the link covers to dst: range rows (first and
// last date) that overlap it, clipped to it; dated rows inside it, unchanged.
// -1 after the report `full` when dst has no room.
int append_covered(KEVR_ARRAY* dst, KEVR_ARRAY* src, Shape shape, const KEVR_ZMB_LINKUSED& u, const char* full) {
  // A source without rows succeeds before dst is looked at, so the composite needs an array only
  // where the company has something to add.
  if (src == nullptr || src->arr == nullptr || rows_of(src) == 0) return 0;
  const int minsize = shape == Shape::Range ? 8 : 4;
  // Rows are copied whole with the source's row size, so both sizes must be equal or the rows of
  // dst would be misplaced.
  if (dst == nullptr || dst->arr == nullptr || dst->size != src->size || src->size < minsize) {
    kevr_errprintf(9999, 0, 101, 0, full);
    return -1;
  }
  const int n = rows_of(src);
  for (int i = 0; i < n; ++i) {
    const char* s = row_ptr(src, i);
    const int first = first_int(s, 0);
    // Both ends count as covered. For a link from 20050101 to 20101231, a range row 20030601 to
    // 20060331 is kept and later clipped to 20050101 to 20060331, while a row that ends on
    // 20041231 is passed over.
    if (shape == Shape::Range) {
      if (first > u.linkenddt || first_int(s, 1) < u.linkdt) continue;
    } else if (first < u.linkdt || first > u.linkenddt) {
      continue;
    }
    // One row stays free: with maxarr 10, nine rows fit and the tenth is refused. Rows appended
    // before that remain in dst.
    if (dst->num >= dst->maxarr - 1) {
      kevr_errprintf(9999, 0, 101, 0, full);
      return -1;
    }
    char* t = row_ptr(dst, dst->num++);
    std::memcpy(t, s, size_t(src->size));
    // Only the copy in dst is clipped; the company's row keeps its dates and can serve another
    // link.
    if (shape == Shape::Range) {
      if (first_int(t, 0) < u.linkdt) set_int(t, 0, u.linkdt);
      if (first_int(t, 1) > u.linkenddt) set_int(t, 1, u.linkenddt);
    }
  }
  return 0;
}

// The kind of series of an object id, or -1.
int kind_of_objid(int objid) {
  // The result is the index that copy_series hands to kevr_zmb::kind_of, so these numbers must
  // keep to the order used there. Two pairs of object ids share a kind.
  switch (objid) {
    case 2031: return 0;
    case 2033: return 1;
    case 2034: return 2;
    case 2035: case 2037: return 3;
    case 2036: case 2038: return 4;
    default: return -1;
  }
}

// Overlays the periods of the company's series that the link's range covers
// onto the composite's, for every data item of module `modid` in the index
// with the link-copy flag (and, for securities, of keyset `keyset`).
template <class Part>
int copy_series(KEVR_ZMB* comp, KEVR_ZMB* company, Part* tmod, Part* smod, int modid, void** index, int count,
                int used, KEVR_CAL* basecal, int keyset, const char* fn) {
  const std::string nomod = std::string(fn) + " (no item with modid)";
  const std::string badobj = std::string(fn) + " (invalid objid)";
  // Only modid is set, since the search compares by module. The index holds pointers to items, so
  // the key is passed in the same form, as the address of a pointer.
  KEVR_DATA_ITM key{};
  key.modid = modid;
  void* keyp = &key;
  const int first = kevr_bsearch(&keyp, index, count, int(sizeof(void*)), kevr_cmp_alt_data_itm_modid,
                                 KEVR_SEARCH_PREV);
  if (first == -2) {
    kevr_errprintf(9999, 0, 101, 0, nomod.c_str());
    return -1;
  }
  if (first < 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The items of a module must stand together in the index, because the walk ends at the first
  // item of another module. If the search lands on such an item, nothing is copied and the result
  // is still 0.
  for (int i = first; i < count; ++i) {
    const KEVR_DATA_ITM& d = *static_cast<const KEVR_DATA_ITM*>(index[i]);
    if (d.modid != modid) break;
    if (d.*KEVR_DATA_ITM_LINKCOPY != 1) continue;
    // Keyset 0 switches this filter off, as kevr_zmb_link_copy_mod does; the security copy passes
    // the keyset found for its issue.
    if (keyset != 0 && d.keyset != keyset) continue;
    const int k = kind_of_objid(d.objid);
    if (k < 0) {
      kevr_errprintf(9999, 0, 101, 0, badobj.c_str());
      return -1;
    }
    kevr_zmb::Kind tk = kevr_zmb::kind_of(tmod, k);
    kevr_zmb::Kind sk = kevr_zmb::kind_of(smod, k);
    // Object numbers count from 1, so objnum 3 is slot 2; 0 and below also fall on slot 0.
    const int pos = d.objnum > 0 ? d.objnum - 1 : 0;
    // A series the company lacks is passed over, as is an empty one below. Only when there are
    // periods to copy does a missing series in the composite count as a failure.
    if (*sk.ts == nullptr || pos >= *sk.num || (*sk.ts)[pos] == nullptr) continue;
    KEVR_TIMESERIES* s = (*sk.ts)[pos];
    if (s->beg <= 0 || s->end <= 0) continue;
    if (*tk.ts == nullptr || pos >= *tk.num || (*tk.ts)[pos] == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    KEVR_TIMESERIES*& t = (*tk.ts)[pos];
    // The reference field may have no terminator of its own. The zeroed third byte supplies one,
    // which holds only while that field is at most two bytes wide.
    char rngtype[3] = {};
    std::memcpy(rngtype, d.*KEVR_DATA_ITM_RANGETYPE, sizeof(d.*KEVR_DATA_ITM_RANGETYPE));
    // The range is made on the first call and found again for later items with the same link,
    // keyset, calendar id and type. For type "C", the calendar of the first such item therefore
    // sets the indexes for all of them.
    KEVR_ZMB_LINKRNG* r =
        kevr_zmb_link_get_range(comp, company, used, rngtype, d.keyset, d.calid, s->cal, basecal);
    if (r == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    // Zero indexes mark a range that covers nothing, such as one of an unknown type, and are no
    // failure.
    if (r->begidx <= 0 || r->endidx <= 0) continue;
    // The fiscal period in which the link starts is taken too while the
    // composite's series has not reached it.
    int b = r->previdx > t->end ? r->previdx : r->begidx;
    // The copy is cut to the periods that the series and the range share, and b is never past e
    // afterwards. With range 10 to 20, a series of 12 to 18 gives 12 to 18; a series of 3 to 9
    // stops at this test, and one of 21 to 30 at the test on e.
    if (b > s->end) continue;
    if (b < s->beg) b = s->beg;
    const int e = s->end < r->endidx ? s->end : r->endidx;
    if (e < s->beg) continue;
    if (kevr_util_copy_ts(s, &t, b, e, KEVR_COPY_RESET) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

}  // namespace

// Unlike the array copies, a missing source row is a failure here. The target may be larger than
// the source; its bytes past the source's size keep their old content.
int kevr_zmb_link_copy_row(KEVR_ROW* target, KEVR_ROW* source) {
  static const char* const fn = "kevr_zmb_link_copy_row";
  if (target == nullptr || source == nullptr || source->arr == nullptr ||
      kevr_obj_verify_row(target, source->arrtype, source->subtype) != 0 || target->arr == nullptr ||
      target->size < source->size) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  std::memcpy(target->arr, source->arr, size_t(source->size));
  return 0;
}

int kevr_zmb_link_copy_desc(KEVR_ZMB_DESCRIP* target, KEVR_ZMB_DESCRIP* source, const KEVR_ZMB_LINKUSED* u) {
  static const char* const fn = "kevr_zmb_link_copy_desc";
  if (target == nullptr || source == nullptr || u == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "descrip or used link", fn);
    return -1;
  }
  // Each link writes over these rows, so after several links the composite shows the company data
  // of the one copied last.
  for (auto row : {&KEVR_ZMB_DESCRIP::company_row, &KEVR_ZMB_DESCRIP::idx_index_row, &KEVR_ZMB_DESCRIP::spind_row}) {
    if (kevr_zmb_link_copy_row(target->*row, source->*row) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  KEVR_ARRAY* s = source->seclist_arr;
  KEVR_ARRAY* t = target->seclist_arr;
  if (s == nullptr || s->arr == nullptr || s->size < KEVR_ZMB_SECURITY_SIZE) return 0;
  // Both lengths are compared as well as the bytes, because an id may fill its field without a
  // terminator. "01" therefore does not match "01X".
  const size_t want = strnlen(u->liid, sizeof u->liid);
  const int n = rows_of(s);
  for (int i = 0; i < n; ++i) {
    const auto* sec = reinterpret_cast<const KEVR_ZMB_SECURITY*>(row_ptr(s, i));
    if (strnlen(sec->iid, sizeof sec->iid) != want || std::memcmp(sec->iid, u->liid, want) != 0) continue;
    if (t == nullptr || t->arr == nullptr || t->size != s->size || t->maxarr < 1) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    // The composite holds one security, whatever the company called it.
    auto* out = reinterpret_cast<KEVR_ZMB_SECURITY*>(row_ptr(t, 0));
    // The whole row is copied first, including bytes beyond the struct, and only then renamed.
    // Clearing iid removes what is left of a longer id.
    std::memcpy(out, sec, size_t(s->size));
    std::memset(out->iid, 0, sizeof out->iid);
    std::memcpy(out->iid, "01X", 3);
    out->iidseq = 1;
    t->num = 1;
    return 0;
  }
  // An id that is not in the list is no failure here, and the composite keeps the security row it
  // had. kevr_zmb_link_copy_sec is the step that fails on an id it cannot find.
  return 0;
}

// Rows are appended behind those of earlier links, so the histories follow the order in which
// links are copied. The first array that fails ends the work, and what was appended before it
// stays.
int kevr_zmb_link_copy_info(KEVR_ZMB_INFO* target, KEVR_ZMB_INFO* source, const KEVR_ZMB_LINKUSED* u) {
  static const char* const fn = "kevr_zmb_link_copy_info";
  if (target == nullptr || source == nullptr || u == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "info or used link", fn);
    return -1;
  }
  if (append_covered(target->comphist_arr, source->comphist_arr, Shape::Range, *u,
                     "kevr_zmb_link_copy_info (no space in comphist_arr)") != 0 ||
      append_covered(target->qtnhist_arr, source->qtnhist_arr, Shape::Range, *u,
                     "kevr_zmb_link_copy_info (no space in qtnhist_arr)") != 0 ||
      append_covered(target->adjfact_arr, source->adjfact_arr, Shape::Range, *u,
                     "kevr_zmb_link_copy_info (no space in adjfact_arr)") != 0)
    return -1;
  // Only the groups that both sides have are copied: with 3 in the composite and 5 in the company,
  // the last two are left out.
  const int nh = target->num_hgic < source->num_hgic ? target->num_hgic : source->num_hgic;
  for (int h = 0; h < nh && target->hgic_arr != nullptr && source->hgic_arr != nullptr; ++h)
    if (append_covered(target->hgic_arr[h], source->hgic_arr[h], Shape::Range, *u,
                       "kevr_zmb_link_copy_info (no space in hgic_arr)") != 0)
      return -1;
  // The titles are passed on whole, without regard to the link's dates.
  if (source->offtitl_arr != nullptr && kevr_util_copy_arr(source->offtitl_arr, target->offtitl_arr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_zmb_link_copy_info (offtitl)");
    return -1;
  }
  if (append_covered(target->zmb_filedate_arr, source->zmb_filedate_arr, Shape::Dated, *u,
                     "kevr_zmb_link_copy_info (no space in zmb_filedate_arr)") != 0 ||
      append_covered(target->zmb_ipcd_arr, source->zmb_ipcd_arr, Shape::Dated, *u,
                     "kevr_zmb_link_copy_info (no space in zmb_ipcd_arr)") != 0)
    return -1;
  return 0;
}

int kevr_zmb_link_copy_mod(KEVR_ZMB* comp, KEVR_ZMB* company, KEVR_ZMB_ITEM_MOD* target, KEVR_ZMB_ITEM_MOD* source,
                           int modid, void** index, int count, int used, KEVR_CAL* basecal) {
  static const char* const fn = "kevr_zmb_link_copy_mod";
  if (comp == nullptr || company == nullptr || target == nullptr || source == nullptr || index == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb, item module or index", fn);
    return -1;
  }
  return copy_series(comp, company, target, source, modid, index, count, used, basecal, 0, fn);
}

int kevr_zmb_link_copy_sec(KEVR_ZMB* comp, KEVR_ZMB* company, KEVR_ZMB_SEC* target, KEVR_ZMB_SEC* source,
                           void** index, int count, int used, KEVR_CAL* basecal) {
  static const char* const fn = "kevr_zmb_link_copy_sec";
  const KEVR_ZMB_LINKUSED* u = used_link(comp, used, fn);
  if (u == nullptr) return -1;
  if (company == nullptr || target == nullptr || source == nullptr || index == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb, security module or index", fn);
    return -1;
  }
  // Three bytes are taken and the fourth stays zero, so the comparisons below are sure to find a
  // terminator.
  char iid[4] = {};
  std::memcpy(iid, u->liid, 3);
  // These two ids end the step with success, before the lookup and with nothing of the security
  // part copied.
  if (std::strcmp(iid, "00X") == 0 || std::strcmp(iid, "99X") == 0) return 0;
  int keyset = 0, seq = 0;
  // The lookup yields two things: the keyset that selects the security's items in copy_series, and
  // the sequence number that locates its rows and arrays. Both an error and an unknown id end in
  // failure.
  const int r = kevr_zmb_iid_keyset_lookup(&company->descrip, iid, &keyset, &seq);
  if (r == -1) {
    kevr_errprintf(9999, 51, 103, 0, "error in kevr_zmb_iid_keyset_lookup, ", fn);
    return -1;
  }
  if (r != 0) {
    kevr_errprintf(9999, 50, 103, 0, "IID not found by kevr_zmb_iid_keyset_lookup, ");
    return -1;
  }
  // Sequence numbers count from 1, so seq 1 is slot 0 of the company. In the composite the target
  // is slot 0 whatever s is.
  const int s = seq - 1;
  if (s < 0 || s >= source->maxsec || target->maxsec < 1 || source->security_row == nullptr ||
      target->security_row == nullptr ||
      kevr_zmb_link_copy_row(target->security_row[0], source->security_row[s]) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The composite's security pointer is set to the first row of its own list, so both share that
  // storage. The id is set here as well because kevr_zmb_link_copy_desc runs only when ZMB_DESCRIP
  // is wanted.
  KEVR_ARRAY* list = comp->descrip.seclist_arr;
  if (list != nullptr && list->arr != nullptr && list->size >= KEVR_ZMB_SECURITY_SIZE && list->maxarr >= 1) {
    auto* first = reinterpret_cast<KEVR_ZMB_SECURITY*>(row_ptr(list, 0));
    if (target->security != nullptr) target->security[0] = first;
    std::memset(first->iid, 0, sizeof first->iid);
    std::memcpy(first->iid, "01X", 3);
    first->iidseq = 1;
  }
  // Ties each array of the security part to its row shape and its report. The shape must match the
  // dates that lead the rows, since append_covered reads them as plain integers.
  struct Arr {
    KEVR_ARRAY** KEVR_ZMB_SEC::* arr;
    Shape shape;
    const char* full;
  };
  static const Arr arrays[] = {
      {&KEVR_ZMB_SEC::sechist_arr, Shape::Range, "kevr_zmb_link_copy_sec (no space in sechist_arr)"},
      {&KEVR_ZMB_SEC::sec_mthspt_arr, Shape::Dated, "kevr_zmb_link_copy_sec (no space in sec_mthspt_arr)"},
      {&KEVR_ZMB_SEC::sec_msptfn_arr, Shape::Dated, "kevr_zmb_link_copy_sec (no space in sec_msptfn_arr)"},
      {&KEVR_ZMB_SEC::sec_mdivfn_arr, Shape::Dated, "kevr_zmb_link_copy_sec (no space in sec_mdivfn_arr)"},
      {&KEVR_ZMB_SEC::sec_spind_arr, Shape::Range, "kevr_zmb_link_copy_sec (no space in sec_spind_arr)"},
      {&KEVR_ZMB_SEC::idxcst_his_arr, Shape::Range, "kevr_zmb_link_copy_sec (no space in idxcst_his_arr)"},
      {&KEVR_ZMB_SEC::spidx_cst_arr, Shape::Range, "kevr_zmb_link_copy_sec (no space in spidx_cst_arr)"},
  };
  for (const Arr& a : arrays) {
    KEVR_ARRAY** src = source->*a.arr;
    KEVR_ARRAY** dst = target->*a.arr;
    if (src == nullptr) continue;
    // A missing composite array goes in as null, which append_covered reports only if the company
    // has rows to add.
    if (append_covered(dst != nullptr ? dst[0] : nullptr, src[s], a.shape, *u, a.full) != 0) return -1;
  }
  return copy_series(comp, company, target, source, ZMB_SEC_ID, index, count, used, basecal, keyset, fn);
}

// Copies the wanted parts for one used link, then widens the composite's master row. The first
// part that fails ends the work with the master row untouched, but parts already copied are not
// taken back.
int kevr_zmb_link_copy_range(KEVR_ZMB* comp, KEVR_ZMB* company, int wanted, int used, void** index, int count,
                             KEVR_CAL* basecal) {
  static const char* const fn = "kevr_zmb_link_copy_range";
  const KEVR_ZMB_LINKUSED* up = used_link(comp, used, fn);
  if (up == nullptr) return -1;
  if (company == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb_curr", fn);
    return -1;
  }
  // The link is held by value, so the dates used to the end do not depend on the array row staying
  // as it is.
  const KEVR_ZMB_LINKUSED u = *up;
  // The number of data items is that of the composite's reference; an index
  // built for fewer is never read past its end.
  if (comp->ca_ref != nullptr && comp->ca_ref->kevr_data_itm_arr != nullptr) {
    const int n = rows_of(comp->ca_ref->kevr_data_itm_arr);
    if (n < count) count = n;
  }
  bool ok = true;
  if (wanted & ZMB_DESCRIP) ok = kevr_zmb_link_copy_desc(&comp->descrip, &company->descrip, &u) == 0;
  if (ok && (wanted & ZMB_INFO)) ok = kevr_zmb_link_copy_info(&comp->info, &company->info, &u) == 0;
  for (int i = 0; ok && i < KEVR_ZMB_NUM_ITEM_MODS; ++i) {
    // The bit is derived from the position, so kevr_zmb_item_mods must list the modules in the
    // order of their bits, starting at ZMB_DES_ANN. Each of these bits must also have an entry for
    // module_of_bit to find, since the result is used untested.
    const int bit = ZMB_DES_ANN << i;
    if ((wanted & bit) == 0) continue;
    const kevr_zmb::Module* m = kevr_zmb::module_of_bit(bit);
    ok = kevr_zmb_link_copy_mod(comp, company, &(comp->*kevr_zmb_item_mods[i]), &(company->*kevr_zmb_item_mods[i]),
                                m->modid, index, count, used, basecal) == 0;
  }
  if (ok && (wanted & ZMB_SEC))
    ok = kevr_zmb_link_copy_sec(comp, company, &comp->sec, &company->sec, index, count, used, basecal) == 0;
  if (!ok) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ZMB_MASTER* master = comp->descrip.master;
  if (master == nullptr) return 0;
  // Zero stands for a date not yet set. Otherwise the span only widens: links 20010101 to 20031231
  // and 20040101 to 20091231 leave 20010101 to 20091231, in whichever order they are copied.
  if (master->begdt == 0 || master->begdt > u.linkdt) master->begdt = u.linkdt;
  if (master->enddt == 0 || master->enddt < u.linkenddt) master->enddt = u.linkenddt;
  KEVR_ARRAY* ra = comp->descrip.linkrng_arr;
  const int n = ra != nullptr && ra->arr != nullptr && ra->size >= int(sizeof(KEVR_ZMB_LINKRNG)) ? rows_of(ra) : 0;
  // Turns a date into year times 10 plus calendar quarter: 20050930 gives 20050 + (9 - 1) / 3 + 1
  // = 20053. Such values compare in time order.
  auto quarter = [](int d) { return (d / 10000) * 10 + ((d % 10000) / 100 - 1) / 3 + 1; };
  for (int i = 0; i < n; ++i) {
    const auto& r = *reinterpret_cast<const KEVR_ZMB_LINKRNG*>(row_ptr(ra, i));
    // Only fiscal ranges of this link that found periods count. The dates of an empty range are 0
    // and would pull the beginning down.
    if (r.linkseq != u.linkseq || std::strcmp(r.rngtype, "F") != 0 || r.begidx <= 0) continue;
    // The period before the link's first one counts too where the range holds it. With prevdt
    // 20041231 and enddt 20091231, the fiscal years run from 2004 to 2009.
    const int b = r.prevdt != 0 ? r.prevdt : r.begdt;
    const int e = r.enddt;
    // Calendar id 300 moves the fiscal years and 310 the fiscal quarters; a range with id 400
    // leaves the master row as it is.
    if (r.calid == 300) {
      if (master->fyr_beg == 0 || master->fyr_beg > b / 10000) master->fyr_beg = b / 10000;
      if (master->fyr_end == 0 || master->fyr_end < e / 10000) master->fyr_end = e / 10000;
    } else if (r.calid == 310) {
      if (master->fqtr_beg == 0 || master->fqtr_beg > quarter(b)) master->fqtr_beg = quarter(b);
      if (master->fqtr_end == 0 || master->fqtr_end < quarter(e)) master->fqtr_end = quarter(e);
    }
  }
  return 0;
}
