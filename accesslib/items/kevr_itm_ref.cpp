// Lookups in the reference data that the item layer and the set structures ask
// again and again; each takes the reference structure, so it serves the global
// reference and a root's alike. Only the structure-member lookup changes the
// reference: it builds the member-name index there when it is missing.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_edit.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_msg.h"
#include "kevr_itm.h"
#include "kevr_itm_util.h"

using namespace kevr_itm_detail;

namespace {

void copy_name(char* dst, size_t size, const char* src) { set_text(dst, size, src); }

}  // namespace

// Searches with a zeroed key row in which just the name is filled, so the item array must stand in
// kevr_cmp_itm_info order. Returns 0 when found, -2 when the table is empty, the name is null or
// no row matches, and -1 for a null reference; itm_type is written on 0 alone.
int kevr_ref_itmtype_lookup(KEVR_CA_REF* ca_ref, const char* itm_name, char* itm_type) {
  if (ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "kevr_ca_ref", "kevr_ref_itmtype_lookup");
    return -1;
  }
  const KEVR_ARRAY* a = ca_ref->kevr_itm_info_arr;
  const int n = rows_of<KEVR_ITM_INFO>(a);
  if (n == 0 || itm_name == nullptr) return -2;
  KEVR_ITM_INFO key{};
  copy_name(key.itm_name, sizeof key.itm_name, itm_name);
  const int i = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_itm_info, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  // The pointer carries no size, so the field's own size bounds the copy: the caller's buffer must
  // hold a whole itm_type field. A null itm_type just asks whether the item exists.
  if (itm_type != nullptr) copy_name(itm_type, sizeof key.itm_type, elements<KEVR_ITM_INFO>(a)[i].itm_type);
  return 0;
}

// The row handed out lies inside the reference's own array: the caller must not free it or keep it
// longer than that array. Any result other than 0 leaves a non-null row argument pointing to null.
int kevr_ref_mod_id_lookup(KEVR_CA_REF* ca_ref, int modid, KEVR_CA_MOD_ID** row) {
  if (row != nullptr) *row = nullptr;
  if (ca_ref == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "foundptr", "kevr_ref_mod_id_lookup");
    return -1;
  }
  const KEVR_ARRAY* a = ca_ref->kevr_ca_mod_id_arr;
  const int n = rows_of<KEVR_CA_MOD_ID>(a);
  if (n == 0) return -2;
  KEVR_CA_MOD_ID key{};
  key.modid = modid;
  const int i = kevr_bsearch(&key, a->arr, n, a->size, kevr_cmp_ca_mod_id, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  *row = elements<KEVR_CA_MOD_ID>(a) + i;
  return 0;
}

// A plain scan, so the rows need no order; if an objid occurs twice, the first row wins. On -2 the
// caller's objtype keeps its old value.
int kevr_ref_objtype_lookup(KEVR_CA_REF* ca_ref, int objid, int* objtype) {
  if (ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "kevr_ca_ref", "kevr_ref_objtype_lookup");
    return -1;
  }
  const KEVR_ARRAY* a = ca_ref->kevr_ca_obj_id_arr;
  const int n = rows_of<KEVR_CA_OBJ_ID>(a);
  const KEVR_CA_OBJ_ID* rows = n > 0 ? elements<KEVR_CA_OBJ_ID>(a) : nullptr;
  for (int i = 0; i < n; ++i)
    if (rows[i].objid == objid) {
      if (objtype != nullptr) *objtype = rows[i].kind;
      return 0;
    }
  return -2;
}

int kevr_ref_struct_mbr_alt_lookup(KEVR_CA_REF* ca_ref, const char* itm_name, KEVR_STRUCT_MBR** row) {
  static const char fn[] = "kevr_ref_struct_mbr_alt_lookup";
  if (row != nullptr) *row = nullptr;
  if (ca_ref == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "ca_ref", fn);
    return -1;
  }
  KEVR_ARRAY* a = ca_ref->kevr_struct_mbr_arr;
  const int n = rows_of<KEVR_STRUCT_MBR>(a);
  if (n == 0 || itm_name == nullptr) return -2;
  // The index is built on the first lookup and reused without being compared with the array again,
  // so code that moves or replaces the member rows must also drop the index.
  if (ca_ref->kevr_alt_struct_mbr == nullptr) {
    auto** idx = static_cast<KEVR_STRUCT_MBR**>(std::malloc(sizeof(KEVR_STRUCT_MBR*) * size_t(a->num)));
    // Both failures share one exit, since freeing null does nothing. The index is attached to the
    // reference after it is complete, so a failed build leaves the field null and the next call
    // tries again.
    if (idx == nullptr || kevr_util_altindex(a, reinterpret_cast<void**>(idx), kevr_cmp_alt_struct_mbr) != 0) {
      std::free(idx);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    ca_ref->kevr_alt_struct_mbr = idx;
  }
  KEVR_STRUCT_MBR key{};
  copy_name(key.itm_name, sizeof key.itm_name, itm_name);
  // The index elements are pointers to rows, so the comparator receives addresses of pointers; the
  // key needs the same extra level of indirection.
  const KEVR_STRUCT_MBR* keyp = &key;
  const int i = kevr_bsearch(&keyp, ca_ref->kevr_alt_struct_mbr, n, int(sizeof(KEVR_STRUCT_MBR*)),
                             kevr_cmp_alt_struct_mbr, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  *row = ca_ref->kevr_alt_struct_mbr[i];
  return 0;
}

// ---- Keysets in which an item is available ----------------------------------------------

namespace {

// Appends one node per row of `name` from the first found one; the count of
// rows, or -1 when a node cannot be allocated.
template <class Row>
int count_keysets(const KEVR_ARRAY* a, KEVR_CMP_FN cmp, const Row& key, KEVR_KEYSET_LIST** list, int want_list) {
  const int n = rows_of<Row>(a);
  if (n == 0) return 0;
  const int first = kevr_bsearch(&key, a->arr, n, a->size, cmp, KEVR_SEARCH_EXACT);
  if (first < 0) return 0;
  const Row* rows = elements<Row>(a);
  // The tail is the link to fill next. Nodes go behind those the caller's list already has, so
  // *list must be null or a valid chain. Without want_list the list is not dereferenced and may be
  // null.
  KEVR_KEYSET_LIST** tail = list;
  if (want_list == 1)
    while (*tail != nullptr) tail = &(*tail)->next;
  int count = 0;
  // The walk runs forward from the hit, so the count is complete when the search lands on the
  // first row of the run: a name in rows 4 to 6, found at 4, gives 3.
  for (int i = first; i < n && cmp(&key, &rows[i]) == 0; ++i) {
    ++count;
    if (want_list != 1) continue;
    auto* node = static_cast<KEVR_KEYSET_LIST*>(std::malloc(sizeof(KEVR_KEYSET_LIST)));
    if (node == nullptr) {
      kevr_errline(stderr, "Error allocating memory for curlist in kevr_ref_avail_keyset\n");
      // Nodes appended before the failure stay linked in the caller's list, which the caller still
      // has to free.
      return -1;
    }
    node->keyset = node->keyset_end = rows[i].keyset;
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return count;
}

}  // namespace

// Returns the number of keysets, -6 when the item is in neither table or an argument is unusable,
// and -1 on failure. Derived items are searched when the stored ones give no row, so the two
// counts are not added together.
int kevr_ref_avail_keyset(KEVR_CA_REF* ca_ref, const char* itm_name, KEVR_KEYSET_LIST** list, int want_list) {
  if (ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "kevr_ca_ref", "kevr_ref_avail_keyset");
    return -1;
  }
  if (itm_name == nullptr || (want_list == 1 && list == nullptr)) return -6;
  KEVR_DATA_ITM dkey{};
  copy_name(dkey.itm_name, sizeof dkey.itm_name, itm_name);
  int n = count_keysets(ca_ref->kevr_data_itm_arr, kevr_cmp_dataitm_itmname, dkey, list, want_list);
  // Nonzero also covers -1, so a failed allocation is returned instead of being followed by the
  // derived search.
  if (n != 0) return n;
  KEVR_DATA_ITM_DERV vkey{};
  copy_name(vkey.itm_name, sizeof vkey.itm_name, itm_name);
  n = count_keysets(ca_ref->kevr_data_itm_derv_arr, kevr_cmp_dataitm_derv_itmname, vkey, list, want_list);
  return n != 0 ? n : -6;
}

// Leaves *list null, so the same variable can be freed again or filled anew.
void kevr_ref_free_keyset_list(KEVR_KEYSET_LIST** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    KEVR_KEYSET_LIST* next = (*list)->next;
    std::free(*list);
    *list = next;
  }
}

// ---- The keyset of a set of fields -----------------------------------------------------

namespace {

// Scratch arrays of the keyset lookup, kept for the process and grown to the
// largest reference seen. The counts are rebuilt from the reference of each
// call, so a later, larger reference is served as correctly as the first.
struct IntBuf {
  int* p = nullptr;
  int cap = 0;
  // Room for n ints; false after a report naming the array.
  bool reserve(int n, const char* name) {
    if (n <= cap) return true;
    const int want = n < 64 ? 64 : n;
    // The old contents survive growth, which the candidate list relies on when it grows in
    // mid-search. The result goes to a separate pointer so that a failure leaves p and cap valid.
    void* q = std::realloc(p, sizeof(int) * size_t(want));
    if (q == nullptr) {
      kevr_errprintf(9999, 70, 101, 0, name, "kevr_ref_keyset_lookup");
      return false;
    }
    p = static_cast<int*>(q);
    cap = want;
    return true;
  }
};
// Every call shares these buffers, so two lookups must not run at the same time.
IntBuf keyset_field_count, keyset_list, beg, end;

}  // namespace

// Narrows the candidates field by field. Wanting X and Y, with keysets 5 {X,Y}, 7 {X,Z} and 9
// {X,Y,W}: pass 0 keeps 5 and 7, as 9 has three fields, and pass 1 keeps 5. The wanted fields must
// be distinct, because a repeated one would still count towards n.
int kevr_ref_keyset_lookup(KEVR_ARRAY* wanted, KEVR_CA_REF* ca_ref, KEVR_KEYSET** row) {
  if (row != nullptr) *row = nullptr;
  if (wanted == nullptr || ca_ref == nullptr || row == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "wanted, ca_ref or keyset", "kevr_ref_keyset_lookup");
    return -1;
  }
  const int n = rows_of<KEVR_KEYSET_ITM>(wanted);
  const KEVR_ARRAY* ks_arr = ca_ref->kevr_keyset_arr;
  const KEVR_ARRAY* ki_arr = ca_ref->kevr_keyset_itm_arr;
  const int nks = rows_of<KEVR_KEYSET>(ks_arr);
  const int nki = rows_of<KEVR_KEYSET_ITM>(ki_arr);
  if (n == 0 || nks == 0 || nki == 0) return -2;
  KEVR_KEYSET_ITM* want = elements<KEVR_KEYSET_ITM>(wanted);
  const KEVR_KEYSET* keysets = elements<KEVR_KEYSET>(ks_arr);
  const KEVR_KEYSET_ITM* items = elements<KEVR_KEYSET_ITM>(ki_arr);
  const int ks_size = int(sizeof(KEVR_KEYSET)), ki_size = int(sizeof(KEVR_KEYSET_ITM));

  if (!keyset_field_count.reserve(nks, "keyset_field_count") || !keyset_list.reserve(nks, "keyset_list") ||
      !beg.reserve(n, "beg") || !end.reserve(n, "end"))
    return -1;
  std::memset(keyset_field_count.p, 0, sizeof(int) * size_t(nks));
  for (int i = 0; i < nki; ++i) {
    // The item row itself is the search key, which relies on the keyset number being the leading
    // int of both row types. Items of a keyset without a row are not counted.
    const int k = kevr_bsearch(&items[i], keysets, nks, ks_size, kevr_cmp_int, KEVR_SEARCH_EXACT);
    if (k >= 0) ++keyset_field_count.p[k];
  }
  auto fields_of = [&](int keyset) {
    KEVR_KEYSET key{};
    key.keyset = keyset;
    const int k = kevr_bsearch(&key, keysets, nks, ks_size, kevr_cmp_int, KEVR_SEARCH_EXACT);
    return k >= 0 ? keyset_field_count.p[k] : -1;
  };
  // One list holds the candidates of all passes end to end; beg and end give each pass its
  // inclusive slice. In the example it becomes 5, 7, 5 with slices 0..1 and 2..2.
  int len = 0;
  auto append = [&](int keyset) {
    // Growing may move the buffer, so entries are reached by index and no pointer into it is kept
    // across an append.
    if (!keyset_list.reserve(len + 1, "keyset_list")) return false;
    keyset_list.p[len++] = keyset;
    return true;
  };

  // Pass 0: the keysets of exactly n fields holding the first wanted field.
  beg.p[0] = 0;
  const int first = kevr_bsearch(&want[0], items, nki, ki_size, kevr_cmp_kevr_keyset_itm_nv, KEVR_SEARCH_EXACT);
  if (first < 0) return -2;
  for (int i = first; i < nki && kevr_cmp_kevr_keyset_itm_nv(&want[0], &items[i]) == 0; ++i)
    if (fields_of(items[i].keyset) == n && !append(items[i].keyset)) return -1;
  end.p[0] = len - 1;
  if (len == 0) return -2;

  // Passes 1..n-1: the candidates that also hold wanted field r.
  for (int r = 1; r < n; ++r) {
    beg.p[r] = len;
    for (int c = beg.p[r - 1]; c <= end.p[r - 1]; ++c) {
      // The wanted row doubles as the probe for one candidate, so its keyset is overwritten even
      // when the lookup ends in -2.
      want[r].keyset = keyset_list.p[c];
      const int at = kevr_bsearch(&want[r], items, nki, ki_size, kevr_cmp_kevr_keyset_itm, KEVR_SEARCH_EXACT);
      if (at >= 0 && !append(items[at].keyset)) return -1;
    }
    if (len == beg.p[r]) return -2;
    end.p[r] = len - 1;
  }
  // Exactly one candidate must remain; several matching keysets are ambiguous and give -2. With a
  // single wanted field this tests the slice of pass 0 directly.
  if (end.p[n - 1] != beg.p[n - 1]) return -2;
  KEVR_KEYSET key{};
  key.keyset = keyset_list.p[beg.p[n - 1]];
  const int k = kevr_bsearch(&key, keysets, nks, ks_size, kevr_cmp_int, KEVR_SEARCH_EXACT);
  if (k < 0) return -2;
  *row = const_cast<KEVR_KEYSET*>(&keysets[k]);
  // On success every wanted row gets the keyset found, including the first, which the passes leave
  // untouched.
  for (int r = 0; r < n; ++r) want[r].keyset = keysets[k].keyset;
  return 0;
}

void kevr_itm_ref_reset_for_tests() {
  for (IntBuf* b : {&keyset_field_count, &keyset_list, &beg, &end}) {
    // The capacity is reset along with the pointer; otherwise the next reserve would take the
    // freed buffer for large enough.
    std::free(b->p);
    *b = IntBuf{};
  }
}
