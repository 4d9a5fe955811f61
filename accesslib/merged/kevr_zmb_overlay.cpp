// Overlays of one ZMB record (the source) onto another of the same set (the
// target): the target keeps what the source lacks and takes what the source
// has, array by array (a merge of two sorted arrays, in place, from the back),
// series by series (the source's used periods) and row by row (fields the
// source fills). Only the target changes; nothing is allocated and nothing is
// reported through the library's messages: rows that do not fit are dropped
// from the end of the source's order and announced on standard output.
#include <cstdio>
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "kevr_zmb_internal.h"

namespace {

// The index is not checked here, so callers keep it below the capacity themselves. Both factors
// are widened to size_t before the multiplication, so the offset of a row in a large table does
// not overflow int.
char* row_at(KEVR_ARRAY* a, int i) { return static_cast<char*>(a->arr) + size_t(i) * size_t(a->size); }

// Rows of a that its storage holds: num, bounded by the capacity.
int rows_of(const KEVR_ARRAY* a) {
  // An array that is missing, has no storage or has no row width counts as empty, so a caller can
  // take the result as a loop bound without testing those cases again.
  if (a == nullptr || a->arr == nullptr || a->size <= 0) return 0;
  return a->num < 0 ? 0 : a->num < a->maxarr ? a->num : a->maxarr;
}

using Cmp = int (*)(const void*, const void*);

// Merges one array and prints its overflow line when rows were dropped.
template <class... A>
void merge(KEVR_ARRAY* t, KEVR_ARRAY* s, Cmp cmp, const char* fmt, A... args) {
  // The extra arguments fill the leading conversions of fmt and the two counts fill the last two,
  // so a format passed here has to end with two %d: the rows a full merge would hold, then the
  // rows held now.
  if (t == nullptr || s == nullptr) return;
  // With room for 5 rows, 3 in the target and 4 new ones in the source, the overlay returns 7 and
  // leaves num at 5. The difference is what triggers the line.
  const int r = kevr_zmb_overlay_array(t, s, cmp);
  if (r != t->num) std::printf(fmt, args..., r, t->num);
}

// Series i of each table below the smaller count, when the source's has data.
void overlay_tables(KEVR_TIMESERIES** t, int nt, KEVR_TIMESERIES** s, int ns) {
  if (t == nullptr || s == nullptr) return;
  const int n = nt < ns ? nt : ns;
  // An end of 0 marks a series without used periods. Entries past the smaller count stay as they
  // are in the target.
  for (int i = 0; i < n; ++i)
    if (t[i] != nullptr && s[i] != nullptr && s[i]->end != 0) kevr_zmb_overlay_ts(t[i], s[i]);
}

}  // namespace

// ---- Arrays and series ----------------------------------------------------------------

KEVR_ARRAY* kevr_zmb_overlay_shift_array(KEVR_ARRAY* array, int position, int n) {
  if (array == nullptr || array->arr == nullptr || array->size <= 0) return array;
  // Rows move one slot toward the front, lowest first, so each is copied before it is overwritten.
  // With position 2 and n 2, slots 3 and 4 go to slots 2 and 3, and slot 4 keeps a stale copy that
  // the caller has to leave out of its count. The capacity test stops a read past the storage.
  for (int i = 0; i < n && position + 1 < array->maxarr; ++i, ++position)
    std::memmove(row_at(array, position), row_at(array, position + 1), size_t(array->size));
  return array;
}

// Replaces the target's rows instead of merging them. A source without rows sets the target's num
// to 0, so a caller that wants to keep the old rows has to test the source first, as the callers
// here do.
KEVR_ARRAY* kevr_zmb_overlay_array_copy(KEVR_ARRAY* target, KEVR_ARRAY* source) {
  if (target == nullptr || source == nullptr || target->arr == nullptr || target->size <= 0) return target;
  // The last slot of the target keeps its missing-value template.
  int n = rows_of(source);
  if (n > target->maxarr - 1) n = target->maxarr - 1;
  // A capacity of 0 gives -1 in the step before. Without this line the conversion to size_t would
  // turn it into a huge copy length.
  if (n < 0) n = 0;
  if (source->size == target->size) {
    std::memcpy(target->arr, source->arr, size_t(n) * size_t(target->size));
  } else {
    // Rows of different widths share only their leading bytes, so the smaller width bounds both
    // the read and the write.
    const size_t w = size_t(source->size < target->size ? source->size : target->size);
    for (int i = 0; i < n; ++i) {
      // Clearing the row first keeps the old row's tail from surviving. With a source width of 24
      // and a target width of 32, bytes 24 to 31 end up 0.
      std::memset(row_at(target, i), 0, size_t(target->size));
      std::memcpy(row_at(target, i), row_at(source, i), w);
    }
  }
  target->num = n;
  return target;
}

// Both arrays must already be in ascending order of cmp, since each step compares just the two
// current rows. The result is the row count a complete merge would need, with matched keys counted
// once; target->num is the count reached. The caller learns of dropped rows by comparing the two.
int kevr_zmb_overlay_array(KEVR_ARRAY* target, KEVR_ARRAY* source, Cmp cmp) {
  if (target == nullptr) return 0;
  const int t = rows_of(target);
  const int s = source == nullptr ? 0 : rows_of(source);
  // Returning num makes the two counts equal, so an empty source causes no overflow line.
  if (s == 0) return target->num;
  int r = t + s;
  // Rows of another width cannot be merged: none is taken.
  if (target->arr == nullptr || target->size != source->size || cmp == nullptr) return r;
  // Without target rows there is nothing to compare, and the plain copy applies the same limit of
  // maxarr - 1 rows. The result is still the source's full count, so a shortened copy is noticed.
  if (t == 0) {
    kevr_zmb_overlay_array_copy(target, source);
    return r;
  }
  // Only the first k source rows fit; the rest (the largest keys) are dropped.
  int k = target->maxarr - t - 1;
  // The - 1 in the step before reserves the target's last slot. With maxarr 6, 3 target rows and 4
  // source rows, k is 2: the merge can fill slots 0 to 4, and slot 5 is left alone.
  if (k > s) k = s;
  // A target already full up to the reserved slot takes nothing, not even the values of rows whose
  // keys it holds.
  if (k <= 0) return r;
  const size_t w = size_t(target->size);
  int top = t + k - 1;  // last slot of the rows merged so far
  int at = top;         // write position
  // Throughout the loop at equals ti + si + 1. While source rows remain, the write position is
  // therefore behind the target row being read, and no unread target row is overwritten. When si
  // reaches -1, at equals ti and the remaining target rows are already in place.
  int ti = t - 1, si = k - 1;
  while (si >= 0) {
    // The target's rows are used up, so the remaining source rows are smaller than those already
    // placed. By then at equals si, so they fill slots 0 to si exactly and can be copied in one
    // block.
    if (ti < 0) {
      std::memcpy(target->arr, source->arr, size_t(si + 1) * w);
      target->num += si + 1;
      break;
    }
    const int c = cmp(row_at(target, ti), row_at(source, si));
    if (c > 0) {
      // The target's row has the larger key and moves back. It was counted before, so num does not
      // change, whereas a source row placed in the next branch is new and raises it.
      std::memmove(row_at(target, at), row_at(target, ti), w);
      --at;
      --ti;
    } else if (c < 0) {
      std::memcpy(row_at(target, at), row_at(source, si), w);
      ++target->num;
      --at;
      --si;
    } else {
      // The source's row takes the target row's place; the rows merged
      // behind the write position close the gap it leaves.
      std::memcpy(row_at(target, ti), row_at(source, si), w);
      // ti stays where it is: the replaced row still has to be compared with the next smaller
      // source row and perhaps moved back. Stepping it down here would leave that row out of the
      // merge.
      --si;
      --r;
      // Target keys 10, 20, 30 and source keys 20, 40 with ample room: 40 goes to slot 4 and 30 to
      // slot 3, then the 20s match at slot 1 with at 2 and top 4. The shift brings 30 and 40 to
      // slots 2 and 3, so the array ends as 10, 20, 30, 40 with num and r both 4.
      kevr_zmb_overlay_shift_array(target, at, top - at);
      --top;
      --at;
    }
  }
  return r;
}

// Periods index the storage directly and slot 0 holds the series' missing value, so used periods
// start at 1. Inside the source's range its values replace the target's one for one, missing
// values included; outside it the target's own values remain.
void kevr_zmb_overlay_ts(KEVR_TIMESERIES* target, KEVR_TIMESERIES* source) {
  if (target == nullptr || source == nullptr || target->arr == nullptr || source->arr == nullptr) return;
  // The last period needs a slot of its own, so end may be at most maxarr - 1. A series that does
  // not fit is skipped whole and not cut short.
  if (source->end + 1 > target->maxarr) return;
  // A source without periods, or of another element size, brings nothing.
  if (source->beg < 1 || source->end < source->beg || source->size != target->size) return;
  const size_t w = size_t(target->size);
  char* tarr = static_cast<char*>(target->arr);
  const char* sarr = static_cast<const char*>(source->arr);
  std::memcpy(tarr + size_t(source->beg) * w, sarr + size_t(source->beg) * w,
              size_t(source->end - source->beg + 1) * w);
  // This range is empty, so the fill loop does nothing unless the two ranges are disjoint. Ranges
  // that overlap or touch leave no periods between them.
  int from = 0, to = -1;
  if (source->end < target->beg) {
    from = source->end + 1;
    to = target->beg - 1;
  } else if (target->end != 0 && target->end < source->beg) {
    // With a target of 10 to 20 and a source of 25 to 30, periods 21 to 24 belong to neither. They
    // enter the used range when it grows to 10 to 30, so they must not keep whatever the storage
    // held. An empty target, with end 0, has no such gap.
    from = target->end + 1;
    to = source->beg - 1;
  }
  // Slot 0 is the fill value, which is why it is never a copy destination here.
  for (int p = from; p <= to && p < target->maxarr; ++p) std::memcpy(tarr + size_t(p) * w, tarr, w);
  // The range is widened last because the gap is worked out from the target's old beg and end. A 0
  // on either side means no range yet, so the source's bound is taken as it is.
  if (target->beg == 0 || source->beg < target->beg) target->beg = source->beg;
  if (target->end == 0 || source->end > target->end) target->end = source->end;
}

// ---- Rows -------------------------------------------------------------------------------------
namespace {

// The first n integers take the source's value when it is not 0.
void overlay_ints(char* t, const char* s, int n) {
  // The fields are read as consecutive 4-byte integers from the record's first byte, so n relies
  // on the record's layout. memcpy avoids reading the bytes through a pointer of another type.
  for (int i = 0; i < n; ++i) {
    int32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    // A source 0 counts as not filled, so an overlay cannot set a field back to 0.
    if (v != 0) std::memcpy(t + 4 * i, &v, 4);
  }
}

// Every text field of the record's description is replaced whole when the
// source's begins with a character.
template <class Record>
void overlay_texts(char* t, const char* s) {
  // The offsets and widths come from the record's description table, so a text field added there
  // is overlaid with no change here.
  const KEVR_REC_DESC& d = kevr_rec_type<kevr_rec_struct<Record>::type>::desc;
  for (int i = 0; i < d.nfields; ++i) {
    const KEVR_REC_FIELD& f = d.fields[i];
    // The full width is copied, so no end of a longer old text remains behind a shorter new one.
    // The source's first character alone decides; an empty source text keeps the target's.
    if (f.kind == KEVR_FK_TEXT && s[f.offset] != '\0') std::memcpy(t + f.offset, s + f.offset, size_t(f.width));
  }
}

char* bytes(void* p) { return static_cast<char*>(p); }

}  // namespace

KEVR_ZMB_MASTER* kevr_zmb_overlay_zmb_master(KEVR_ZMB_MASTER* target, KEVR_ZMB_MASTER* source) {
  if (target == nullptr || source == nullptr) return target;
  // The master row is taken as a whole, zeros and empty texts included, once the source has a
  // gvkey. The other row overlays below go field by field instead.
  if (source->gvkey != 0) *target = *source;
  return target;
}

KEVR_ZMB_COMPANY* kevr_zmb_overlay_zmb_company(KEVR_ZMB_COMPANY* target, KEVR_ZMB_COMPANY* source) {
  if (target == nullptr || source == nullptr) return target;
  // Fields that are neither among these leading integers nor described as text keep the target's
  // value.
  overlay_ints(bytes(target), bytes(source), 7);  // the eighth integer stays the target's
  overlay_texts<KEVR_ZMB_COMPANY>(bytes(target), bytes(source));
  return target;
}

KEVR_ZMB_SECURITY* kevr_zmb_overlay_zmb_security(KEVR_ZMB_SECURITY* target, KEVR_ZMB_SECURITY* source) {
  if (target == nullptr || source == nullptr) return target;
  overlay_ints(bytes(target), bytes(source), 3);  // the three after them stay the target's
  overlay_texts<KEVR_ZMB_SECURITY>(bytes(target), bytes(source));
  return target;
}

KEVR_ZMB_IDX_INDEX* kevr_zmb_overlay_zmb_idx_index(KEVR_ZMB_IDX_INDEX* target, KEVR_ZMB_IDX_INDEX* source) {
  if (target == nullptr || source == nullptr) return target;
  // Two integers lead this record and are overlaid; the texts follow through the description
  // table.
  overlay_ints(bytes(target), bytes(source), 2);
  overlay_texts<KEVR_ZMB_IDX_INDEX>(bytes(target), bytes(source));
  return target;
}

KEVR_ZMB_SPIND* kevr_zmb_overlay_zmb_spind(KEVR_ZMB_SPIND* target, KEVR_ZMB_SPIND* source) {
  if (target == nullptr || source == nullptr) return target;
  overlay_ints(bytes(target), bytes(source), 2);
  overlay_texts<KEVR_ZMB_SPIND>(bytes(target), bytes(source));
  return target;
}

// ---- Parts --------------------------------------------------------------------------------------

KEVR_ZMB_DESCRIP* kevr_zmb_overlay_descriptor(KEVR_ZMB_DESCRIP* target, KEVR_ZMB_DESCRIP* source) {
  if (target == nullptr || source == nullptr) return target;
  // The id is set before the merges because their overflow lines print it. The security list is
  // not merged here; kevr_zmb_overlay_security handles it together with the tables that depend on
  // it.
  target->zmbid = source->zmbid;
  kevr_zmb_overlay_zmb_master(target->master, source->master);
  kevr_zmb_overlay_zmb_company(target->company, source->company);
  kevr_zmb_overlay_zmb_idx_index(target->idx_index, source->idx_index);
  kevr_zmb_overlay_zmb_spind(target->spind, source->spind);
  const int id = target->zmbid;
  // Each array goes with the comparison for its own sort order. Pairing an array with another
  // one's would break both the order and the matching of equal keys.
  merge(target->link_arr, source->link_arr, kevr_cmp_zmb_link, "zmbid %d LINK array not large enough: %d items, %d copied\n", id);
  merge(target->linkused_arr, source->linkused_arr, kevr_cmp_zmb_linkused,
        "zmbid %d LINKUSED array not large enough: %d items, %d copied\n", id);
  merge(target->linkrng_arr, source->linkrng_arr, kevr_cmp_zmb_linkrng,
        "zmbid %d LINKRNG array not large enough: %d items, %d copied\n", id);
  return target;
}

KEVR_ZMB_INFO* kevr_zmb_overlay_info(KEVR_ZMB_INFO* target, KEVR_ZMB_INFO* source) {
  if (target == nullptr || source == nullptr) return target;
  target->zmbid = source->zmbid;
  // The target's hgic table has num_hgic entries: a source with more arrays
  // overlays only as many as the target holds.
  if (source->num_hgic < target->num_hgic) target->num_hgic = source->num_hgic;
  // Read after the assignment, so the overflow lines name the source's record.
  const int id = target->zmbid;
  merge(target->comphist_arr, source->comphist_arr, kevr_cmp_zmb_comphist,
        "ZMBID %d COMPHIST array not large enough: %d items, %d copied\n", id);
  merge(target->qtnhist_arr, source->qtnhist_arr, kevr_cmp_qtnhist,
        "ZMBID %d QTNHIST array not large enough: %d items, %d copied\n", id);
  merge(target->adjfact_arr, source->adjfact_arr, kevr_cmp_zmb_adjfact,
        "ZMBID %d ADJFACT array not large enough: %d items, %d copied\n", id);
  if (target->hgic_arr != nullptr && source->hgic_arr != nullptr)
    for (int i = 0; i < target->num_hgic; ++i)
      merge(target->hgic_arr[i], source->hgic_arr[i], kevr_cmp_zmb_hgic,
            "ZMBID %d HGIC[%d] array not large enough: %d items, %d copied\n", id, i);
  merge(target->offtitl_arr, source->offtitl_arr, kevr_cmp_zmb_offtitl,
        "ZMBID %d OFFTITL array not large enough: %d items, %d copied\n", id);
  merge(target->zmb_filedate_arr, source->zmb_filedate_arr, kevr_cmp_zmb_filedate,
        "ZMBID %d ZMB_FILEDATE array not large enough: %d items, %d copied\n", id);
  merge(target->zmb_ipcd_arr, source->zmb_ipcd_arr, kevr_cmp_zmb_ipcd,
        "ZMBID %d ZMB_IPCD array not large enough: %d items, %d copied\n", id);
  return target;
}

KEVR_ZMB_ITEM_MOD* kevr_zmb_overlay_item_mod(KEVR_ZMB_ITEM_MOD* target, KEVR_ZMB_ITEM_MOD* source) {
  // Indexed by the kind number, so the order has to follow that of kind_of, and there must be a
  // text for each of the kKinds kinds.
  static const char* const fmts[] = {
      "zmbid %d OF_ITEM array not large enough: %d items, %d copied\n",
      "zmbid %d OF_INTITEM array not large enough: %d items, %d copied\n",
      "zmbid %d OF_TEXTITEM array not large enough: %d items, %d copied\n",
      "zmbid %d OF_FTNT array not large enough: %d items, %d copied\n",
      "zmbid %d OF_DC array not large enough: %d items, %d copied\n"};
  if (target == nullptr || source == nullptr) return target;
  target->zmbid = source->zmbid;
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind t = kevr_zmb::kind_of(target, k), s = kevr_zmb::kind_of(source, k);
    // kind_of gives pointers to the part's own table and count, hence the dereferences. One loop
    // thus serves every kind in this part and in the security part.
    overlay_tables(*t.ts, *t.num, *s.ts, *s.num);
  }
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind t = kevr_zmb::kind_of(target, k), s = kevr_zmb::kind_of(source, k);
    // The stored rows of all kinds share one comparison, so just the text differs from kind to
    // kind.
    merge(*t.of_arr, *s.of_arr, kevr_cmp_zmb_stored, fmts[k], target->zmbid);
  }
  return target;
}

void kevr_zmb_overlay_security(KEVR_ZMB_SEC* target, KEVR_ZMB_SEC* source, KEVR_ZMB_DESCRIP* target_descrip,
                               KEVR_ZMB_DESCRIP* source_descrip) {
  // Each entry names a per-security table by member pointer, with its comparison and its overflow
  // text, so one loop below can merge all of them.
  struct Slot {
    KEVR_ARRAY** KEVR_ZMB_SEC::* arr;
    Cmp cmp;
    const char* fmt;
  };
  static const Slot slots[] = {
      {&KEVR_ZMB_SEC::sechist_arr, kevr_cmp_zmb_sechist, "zmbid %d SECHIST[%d] array not large enough: %d items, %d copied\n"},
      {&KEVR_ZMB_SEC::sec_mthspt_arr, kevr_cmp_zmb_sec_mthspt, "zmbid %d SEC_MTHSPT[%d] array not large enough: %d items, %d copied\n"},
      {&KEVR_ZMB_SEC::sec_msptfn_arr, kevr_cmp_zmb_sec_mth_fn, "zmbid %d SEC_MSPTFN[%d] array not large enough: %d items, %d copied\n"},
      {&KEVR_ZMB_SEC::sec_mdivfn_arr, kevr_cmp_zmb_sec_mth_fn, "zmbid %d SEC_MDIVFN[%d] array not large enough: %d items, %d copied\n"},
      {&KEVR_ZMB_SEC::sec_spind_arr, kevr_cmp_zmb_sec_spind, "zmbid %d SEC_SPIND[%d] array not large enough: %d items, %d copied\n"},
      {&KEVR_ZMB_SEC::idxcst_his_arr, kevr_cmp_zmb_idxcst_his, "zmbid %d IDXCST_HIS[%d] array not large enough: %d items, %d copied\n"},
      {&KEVR_ZMB_SEC::spidx_cst_arr, kevr_cmp_zmb_spidx_cst, "zmbid %d SPIDX_CST[%d] array not large enough: %d items, %d copied\n"},
  };
  if (target == nullptr || source == nullptr || target_descrip == nullptr || source_descrip == nullptr) return;
  target->zmbid = source->zmbid;
  KEVR_ARRAY* tl = target_descrip->seclist_arr;
  KEVR_ARRAY* sl = source_descrip->seclist_arr;
  // The rows are read as KEVR_ZMB_SECURITY below, so both lists must have exactly that row width.
  // Otherwise the list and the per-security tables are left alone, while the series at the end are
  // still overlaid.
  if (tl != nullptr && sl != nullptr && tl->arr != nullptr && tl->size == KEVR_ZMB_SECURITY_SIZE &&
      sl->size == KEVR_ZMB_SECURITY_SIZE) {
    const int nsource = rows_of(sl);
    if (tl->num < nsource) tl->num = nsource < tl->maxarr ? nsource : tl->maxarr;
    // The target's slots: its maxsec, within the records its list holds.
    const int slots_held = target->maxsec < tl->maxarr ? target->maxsec : tl->maxarr;
    // The cursor is kept from one source row to the next and moves forward only, which relies on
    // both lists running in the same order of iidseq. With target rows 1, 2, 3 and source rows 2,
    // 3, it stops at slot 1 and then at slot 2.
    int cursor = 0;
    for (int j = 0; j < nsource; ++j) {
      const auto* srec = reinterpret_cast<const KEVR_ZMB_SECURITY*>(row_at(sl, j));
      const int32_t seq = srec->iidseq;
      // A row without a positive iidseq is unused. Skipping it also keeps the table index seq - 1
      // from becoming negative.
      if (seq <= 0) continue;
      for (;; ++cursor) {
        if (cursor >= slots_held) return;  // no slot left: the rest is not overlaid
        const int32_t tseq = reinterpret_cast<const KEVR_ZMB_SECURITY*>(row_at(tl, cursor))->iidseq;
        if (tseq <= 0 || tseq == seq) break;
      }
      // The row is copied whole, so a free slot also receives its iidseq, and a matching one loses
      // its old values even where the source's fields are empty.
      std::memcpy(row_at(tl, cursor), srec, sizeof *srec);
      // Slot seq - 1 of both parts' per-security tables, when both have it.
      const int idx = seq - 1;
      // The tables are indexed by iidseq, not by the row's place in the list: iidseq 3 uses entry
      // 2 even if its row is in slot 1. When either part has no such entry, the list row is still
      // taken and just the tables are passed over.
      if (idx >= target->maxsec || idx >= source->maxsec) continue;
      for (const Slot& s : slots) {
        KEVR_ARRAY** ta = target->*s.arr;
        KEVR_ARRAY** sa = source->*s.arr;
        if (ta != nullptr && sa != nullptr) merge(ta[idx], sa[idx], s.cmp, s.fmt, target->zmbid, idx);
      }
    }
  }
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind t = kevr_zmb::kind_of(target, k), s = kevr_zmb::kind_of(source, k);
    overlay_tables(*t.ts, *t.num, *s.ts, *s.num);
  }
}

KEVR_ZMB_OPSEG* kevr_zmb_overlay_opseg(KEVR_ZMB_OPSEG* target, KEVR_ZMB_OPSEG* source) {
  if (target == nullptr || source == nullptr) return target;
  target->zmbid = source->zmbid;
  const int id = target->zmbid;
  // These arrays have comparisons of their own as well, and a missing array on either side is
  // skipped by merge.
  merge(target->segcur_arr, source->segcur_arr, kevr_cmp_qtn_segcur, "Gvkey %d SEGCUR array not large enough: %d items, %d copied\n", id);
  merge(target->segsrc_arr, source->segsrc_arr, kevr_cmp_qtn_segsrc, "Gvkey %d SEGSRC array not large enough: %d items, %d copied\n", id);
  merge(target->segprod_arr, source->segprod_arr, kevr_cmp_qtn_segprod, "Gvkey %d SEGPROD array not large enough: %d items, %d copied\n", id);
  merge(target->segcust_arr, source->segcust_arr, kevr_cmp_qtn_segcust, "Gvkey %d SEGCUST array not large enough: %d items, %d copied\n", id);
  merge(target->segdtl_arr, source->segdtl_arr, kevr_cmp_qtn_segdtl, "Gvkey %d SEGDTL array not large enough: %d items, %d copied\n", id);
  merge(target->segitm_arr, source->segitm_arr, kevr_cmp_qtn_segitm, "Gvkey %d SEGITM array not large enough: %d items, %d copied\n", id);
  merge(target->segnaics_arr, source->segnaics_arr, kevr_cmp_qtn_segnaics, "Gvkey %d SEGNAICS array not large enough: %d items, %d copied\n", id);
  merge(target->seggeo_arr, source->seggeo_arr, kevr_cmp_qtn_seggeo, "Gvkey %d SEGGEO array not large enough: %d items, %d copied\n", id);
  return target;
}

KEVR_ZMB* kevr_zmb_overlay_ref(KEVR_ZMB* target, KEVR_ZMB* source) {
  if (target == nullptr || source == nullptr) return target;
  KEVR_ZMB_GLOBAL& tg = target->global;
  KEVR_ZMB_GLOBAL& sg = source->global;
  if (tg.currency_row != nullptr && sg.currency_row != nullptr) {
    // The smaller count keeps the index inside both tables; currencies beyond it stay as the
    // target has them.
    const int n = tg.num_currency < sg.num_currency ? tg.num_currency : sg.num_currency;
    for (int i = 0; i < n; ++i) {
      KEVR_ROW* t = tg.currency_row[i];
      KEVR_ROW* s = sg.currency_row[i];
      if (t == nullptr || s == nullptr || t->arr == nullptr || s->arr == nullptr || t->size < 128 || s->size < 128)
        continue;
      // Byte 16 of the source's row decides: if it is 0 the target keeps its row, otherwise all
      // 128 bytes are replaced. The size test before it keeps both the read and the copy within
      // the rows.
      if (static_cast<const char*>(s->arr)[16] != '\0') std::memcpy(t->arr, s->arr, 128);
    }
  }
  struct Group {
    KEVR_TIMESERIES** KEVR_ZMB_GLOBAL::* ts;
    int KEVR_ZMB_GLOBAL::* num;
  };
  // Each table is paired with its own count, since the tables may differ in length.
  static const Group groups[] = {
      {&KEVR_ZMB_GLOBAL::ecind_mth_ts, &KEVR_ZMB_GLOBAL::num_ecind_mth},
      {&KEVR_ZMB_GLOBAL::ecind_mth_text_ts, &KEVR_ZMB_GLOBAL::num_ecind_mth_text},
      {&KEVR_ZMB_GLOBAL::exratd_ts, &KEVR_ZMB_GLOBAL::num_exratd},
      {&KEVR_ZMB_GLOBAL::exratd_text_ts, &KEVR_ZMB_GLOBAL::num_exratd_text},
      {&KEVR_ZMB_GLOBAL::exratm_ts, &KEVR_ZMB_GLOBAL::num_exratm},
      {&KEVR_ZMB_GLOBAL::exratm_text_ts, &KEVR_ZMB_GLOBAL::num_exratm_text},
  };
  for (const Group& g : groups) {
    KEVR_TIMESERIES** t = tg.*g.ts;
    KEVR_TIMESERIES** s = sg.*g.ts;
    if (t == nullptr || s == nullptr) continue;
    const int n = tg.*g.num < sg.*g.num ? tg.*g.num : sg.*g.num;
    for (int i = 0; i < n; ++i)
      if (t[i] != nullptr && s[i] != nullptr && t[i]->maxarr > 0 && s[i]->end != 0) kevr_zmb_overlay_ts(t[i], s[i]);
  }
  struct XGroup {
    KEVR_ARRAY** KEVR_ZMB_XPF_REF::* arr;
    int KEVR_ZMB_XPF_REF::* num;
  };
  static const XGroup xgroups[] = {
      {&KEVR_ZMB_XPF_REF::refcode_arr, &KEVR_ZMB_XPF_REF::num_refcode},
      {&KEVR_ZMB_XPF_REF::refstat_arr, &KEVR_ZMB_XPF_REF::num_refstat},
      {&KEVR_ZMB_XPF_REF::refnum_arr, &KEVR_ZMB_XPF_REF::num_refnum},
      {&KEVR_ZMB_XPF_REF::refcat_arr, &KEVR_ZMB_XPF_REF::num_refcat},
      {&KEVR_ZMB_XPF_REF::refgic_arr, &KEVR_ZMB_XPF_REF::num_refgic},
      {&KEVR_ZMB_XPF_REF::refcal_arr, &KEVR_ZMB_XPF_REF::num_refcal},
  };
  for (const XGroup& g : xgroups) {
    KEVR_ARRAY** t = target->xpf_ref.*g.arr;
    KEVR_ARRAY** s = source->xpf_ref.*g.arr;
    if (t == nullptr || s == nullptr) continue;
    // Reference arrays are replaced, not merged, so a target row the source lacks is gone
    // afterwards. The num test in the loop keeps an empty source from clearing the target.
    const int n = target->xpf_ref.*g.num < source->xpf_ref.*g.num ? target->xpf_ref.*g.num : source->xpf_ref.*g.num;
    for (int i = 0; i < n; ++i)
      if (s[i] != nullptr && s[i]->num > 0) kevr_zmb_overlay_array_copy(t[i], s[i]);
  }
  KEVR_ARRAY* KEVR_ZMB_ZMB_CA_REF::* const ca[] = {
      &KEVR_ZMB_ZMB_CA_REF::zmb_data_grp_arr, &KEVR_ZMB_ZMB_CA_REF::zmb_sub_data_grp_arr,
      &KEVR_ZMB_ZMB_CA_REF::zmb_data_grp_key_arr, &KEVR_ZMB_ZMB_CA_REF::zmb_file_rlse_arr,
      &KEVR_ZMB_ZMB_CA_REF::qtn_ftp_grp_arr, &KEVR_ZMB_ZMB_CA_REF::qtn_ftp_itm_arr,
      &KEVR_ZMB_ZMB_CA_REF::kevr_itm_info_zmb_itm_xref_arr};
  // Here the target must hold rows as well: an array that is empty in the target stays empty,
  // unlike the xpf_ref arrays above.
  for (auto a : ca) {
    KEVR_ARRAY* t = target->zmb_ca_ref.*a;
    KEVR_ARRAY* s = source->zmb_ca_ref.*a;
    if (t != nullptr && s != nullptr && t->num > 0 && s->num > 0) kevr_zmb_overlay_array_copy(t, s);
  }
  return target;
}

KEVR_ZMB* kevr_zmb_overlay_zmb(KEVR_ZMB* target, KEVR_ZMB* source) {
  if (target == nullptr || source == nullptr) return target;
  // kevr_zmb_read sets wanted after the records of the modules asked for have been read, so a 0 in
  // the source means there is nothing to overlay.
  if (target->loaded == 0 || source->loaded == 0 || source->wanted == 0) return target;
  target->zmbid = source->zmbid;
  // kevr_zmb_read sets a part's zmbid when it reads one of the part's modules, so 0 marks a part
  // that was not read. A part whose module had no record for the key still has its zmbid set, but
  // its empty arrays bring nothing.
  if (source->descrip.zmbid != 0) kevr_zmb_overlay_descriptor(&target->descrip, &source->descrip);
  if (source->info.zmbid != 0) kevr_zmb_overlay_info(&target->info, &source->info);
  for (auto m : kevr_zmb_item_mods)
    if ((source->*m).zmbid != 0) kevr_zmb_overlay_item_mod(&(target->*m), &(source->*m));
  // The descriptors of both records go along because the security lists are kept there and not in
  // the security part.
  if (source->sec.zmbid != 0)
    kevr_zmb_overlay_security(&target->sec, &source->sec, &target->descrip, &source->descrip);
  if (source->opseg.zmbid != 0) kevr_zmb_overlay_opseg(&target->opseg, &source->opseg);
  return target;
}
