// Item indexes: sorted arrays of pointers to a handle's items, for searches by
// name and keyset. The handle's item index holds one entry per (name, keyset)
// over every group's requested and structure items, the lowest group's; the
// item-class index orders those that are neither structure members nor
// source items by entity class; each group's index holds everything of the
// group, header items included, and takes single insertions.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../objects/kevr_edit.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"

namespace {

// The index elements are themselves item pointers, and qsort and bsearch pass the address of an
// element, hence the double pointer.
const KEVR_ITM* deref(const void* p) { return *static_cast<const KEVR_ITM* const*>(p); }

// Compares instead of subtracting, so that values far apart cannot overflow. A keyset of -1 sorts
// before keyset 0.
int diff(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

int count_chain(const KEVR_ITM* it) {
  int n = 0;
  for (; it != nullptr; it = it->next) ++n;
  return n;
}

KEVR_ITM** slots(KEVR_ARRAY* a) { return static_cast<KEVR_ITM**>(a->arr); }

// Drops the array together with the typed pointer into its storage, since one is useless without
// the other. The items belong to their lists and are not released here.
int free_index(KEVR_ARRAY** arr, KEVR_ITM*** elems) {
  if (*arr != nullptr && kevr_obj_free_arr(arr, 0) != 0) return -1;
  *arr = nullptr;
  *elems = nullptr;
  return 0;
}

// The search key of the finds: all zero but the name (its first 23
// characters) and the keyset.
KEVR_ITM find_key(const char* name, int keyset) {
  KEVR_ITM key;
  std::memset(&key, 0, sizeof key);
  // Copying one character less than the field holds leaves the zero from the memset as terminator.
  // The group and entity class stay zero, so the key suits only kevr_itm_cmp_idx_nk.
  std::strncpy(key.itm_name, name, sizeof key.itm_name - 1);
  key.keyset = keyset;
  return key;
}

}  // namespace

// The order of the group indexes and of both finds: name first, then keyset. An array searched
// with it must have been sorted by it or by an order that refines it.
int kevr_itm_cmp_idx_nk(const void* a, const void* b) {
  const KEVR_ITM* x = deref(a);
  const KEVR_ITM* y = deref(b);
  if (int r = std::strncmp(x->itm_name, y->itm_name, sizeof x->itm_name)) return r;
  return diff(x->keyset, y->keyset);
}

// Adds the group as a tie-break, so entries with the same name and keyset stand together with the
// lowest group first.
int kevr_itm_cmp_idx_nkg(const void* a, const void* b) {
  if (int r = kevr_itm_cmp_idx_nk(a, b)) return r;
  return diff(deref(a)->grp_seq, deref(b)->grp_seq);
}

int kevr_itm_cmp_idx_enk(const void* a, const void* b) {
  const KEVR_ITM* x = deref(a);
  const KEVR_ITM* y = deref(b);
  if (int r = std::strncmp(x->ent_class, y->ent_class, sizeof x->ent_class)) return r;
  return kevr_itm_cmp_idx_nk(a, b);
}

int kevr_itm_free_itm_idx(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return -1;
  return free_index(&h->itm_idx_arr, &h->itm_idx);
}

int kevr_itm_free_itm_cls_idx(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return -1;
  return free_index(&h->itm_cls_idx_arr, &h->itm_cls_idx);
}

int kevr_itm_free_grp_itm_idx(KEVR_ITM_GRP* grp) {
  if (grp == nullptr) return -1;
  return free_index(&grp->grp_idx_arr, &grp->grp_idx);
}

// Rebuilds the whole index from the group lists; nothing is added to it singly. It must be loaded
// again after items are added or released, because it holds bare pointers to them.
int kevr_itm_load_itm_idx(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return -1;
  const int ngrp = h->itm_grp_arr != nullptr && h->itm_grp != nullptr ? h->itm_grp_arr->num : 0;
  if (ngrp <= 0) {
    // Storage is kept for later use, but it is zeroed so that no pointer to an earlier item
    // remains.
    if (h->itm_idx_arr != nullptr) {
      h->itm_idx_arr->num = 0;
      std::memset(h->itm_idx_arr->arr, 0, size_t(h->itm_idx_arr->maxarr) * sizeof(KEVR_ITM*));
    }
    return 0;
  }
  int n = 0;
  for (int g = 0; g < ngrp; ++g) n += count_chain(h->itm_grp[g].itm_list) + count_chain(h->itm_grp[g].struct_list);
  // Storage that is large enough is reused: with 40 places, 35 items fit and 41 cause a new array.
  // The count includes duplicates, so it is an upper bound for the final index.
  if (h->itm_idx_arr == nullptr || h->itm_idx_arr->maxarr < n || n == 0) {
    if (kevr_itm_free_itm_idx(h) != 0) return -1;
    // Room for one entry at least, so an empty index still has storage.
    if (kevr_obj_init_arr(&h->itm_idx_arr, 0, 0, n > 0 ? n : 1, int(sizeof(KEVR_ITM*)), nullptr) != 0) return -1;
  }
  h->itm_idx = slots(h->itm_idx_arr);
  int k = 0;
  for (int g = 0; g < ngrp; ++g) {
    for (KEVR_ITM* it = h->itm_grp[g].itm_list; it != nullptr; it = it->next) h->itm_idx[k++] = it;
    for (KEVR_ITM* it = h->itm_grp[g].struct_list; it != nullptr; it = it->next) h->itm_idx[k++] = it;
  }
  h->itm_idx_arr->num = k;
  int removed = 0;
  // The sort uses the order with the group, the removal the one without it. An item requested in
  // groups 3 and 1 under the same keyset thus forms one run, group 1 ahead, which is reduced to a
  // single entry.
  if (k > 0 && kevr_util_sort_unq_arr(h->itm_idx_arr, &removed, kevr_itm_cmp_idx_nkg, kevr_itm_cmp_idx_nk) != 0)
    return -1;
  return 0;
}

// Selects from the item index, so that must be loaded first, and this one must be rebuilt whenever
// the item index changes. The result has no duplicate names and keysets either.
int kevr_itm_load_itm_cls_idx(KEVR_ITM_HNDL* h) {
  if (h == nullptr || h->itm_idx_arr == nullptr || h->itm_idx == nullptr) return -1;
  const int n = h->itm_idx_arr->num;
  if (h->itm_cls_idx_arr == nullptr || h->itm_cls_idx_arr->maxarr < n) {
    if (kevr_itm_free_itm_cls_idx(h) != 0) return -1;
    // One place more than needed means that even an empty item index gives an array with storage.
    if (kevr_obj_init_arr(&h->itm_cls_idx_arr, 0, 0, n + 1, h->itm_idx_arr->size, nullptr) != 0) return -1;
  }
  h->itm_cls_idx = slots(h->itm_cls_idx_arr);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    KEVR_ITM* it = h->itm_idx[i];
    if (it->struct_mbr == nullptr && it->grp_seq != -1) h->itm_cls_idx[k++] = it;
  }
  h->itm_cls_idx_arr->num = k;
  std::qsort(h->itm_cls_idx, size_t(k), sizeof(KEVR_ITM*), kevr_itm_cmp_idx_enk);
  return 0;
}

// With which at 0 only the item index is rebuilt, with 1 both are, and with 2 the class index
// alone. An item index that is absent or empty is built first in every case, as the class index
// depends on it.
int kevr_itm_load_alt_itm_idx(KEVR_ITM_HNDL* h, int which) {
  if (h == nullptr) return -1;
  int rc = -1;
  bool built = false;
  if (h->itm_idx_arr == nullptr || h->itm_idx_arr->num == 0 || which == 0 || which == 1) {
    rc = kevr_itm_load_itm_idx(h);
    built = true;
    if (rc != 0) return -1;
    if (which == 0) return rc;
  }
  if (which == 1 || which == 2) return kevr_itm_load_itm_cls_idx(h);
  // Reached only for values other than 0, 1 and 2: success if the item index had to be built,
  // otherwise -1.
  return built ? rc : -1;
}

// Uses the same selection values as kevr_itm_load_alt_itm_idx. With 1, the class index is still
// released when the item index fails.
int kevr_itm_free_alt_itm_idx(KEVR_ITM_HNDL* h, int which) {
  if (h == nullptr) return -1;
  int rc = 0;
  if ((which == 0 || which == 1) && kevr_itm_free_itm_idx(h) != 0) rc = -1;
  if ((which == 1 || which == 2) && kevr_itm_free_itm_cls_idx(h) != 0) rc = -1;
  return rc;
}

// Without an entry it rebuilds the group's index from all its lists; with one it inserts just that
// item. It returns 0 when done, 2 when an item with the same name and keyset is already there, and
// -1 on failure.
int kevr_itm_load_grp_itm_idx(KEVR_ITM_GRP* grp, KEVR_ITM* entry) {
  if (grp == nullptr) return -1;
  if (grp->itm_list == nullptr && grp->struct_list == nullptr && grp->keyset_elem == nullptr) {
    if (grp->grp_idx_arr != nullptr) {
      grp->grp_idx_arr->num = 0;
      std::memset(grp->grp_idx_arr->arr, 0, size_t(grp->grp_idx_arr->maxarr) * sizeof(KEVR_ITM*));
    }
    if (entry == nullptr) return 0;
  }
  // A rebuild and a first insertion both need storage. The 100 spare places let later single
  // insertions go without reallocation. For an insertion this only allocates; the lists are not
  // copied in.
  if (entry == nullptr || grp->grp_idx_arr == nullptr) {
    int n = count_chain(grp->itm_list) + count_chain(grp->struct_list) + count_chain(grp->keyset_elem);
    for (const KEVR_ITM* e = grp->keyset_elem; e != nullptr; e = e->next) n += count_chain(e->mbr_next);
    if (grp->grp_idx_arr == nullptr || grp->grp_idx_arr->maxarr < n) {
      if (kevr_itm_free_grp_itm_idx(grp) != 0) return -1;
      if (kevr_obj_init_arr(&grp->grp_idx_arr, 0, 0, n + 100, int(sizeof(KEVR_ITM*)), nullptr) != 0) return -1;
    }
    grp->grp_idx = slots(grp->grp_idx_arr);
  }
  // These loops visit the same chains as the count above, so k cannot exceed the room made.
  // Duplicates are kept here, unlike in the handle's index.
  if (entry == nullptr) {
    int k = 0;
    for (KEVR_ITM* it = grp->itm_list; it != nullptr; it = it->next) grp->grp_idx[k++] = it;
    for (KEVR_ITM* it = grp->struct_list; it != nullptr; it = it->next) grp->grp_idx[k++] = it;
    for (KEVR_ITM* it = grp->keyset_elem; it != nullptr; it = it->next) grp->grp_idx[k++] = it;
    for (KEVR_ITM* e = grp->keyset_elem; e != nullptr; e = e->next)
      for (KEVR_ITM* it = e->mbr_next; it != nullptr; it = it->next) grp->grp_idx[k++] = it;
    grp->grp_idx_arr->num = k;
    std::qsort(grp->grp_idx, size_t(k), sizeof(KEVR_ITM*), kevr_itm_cmp_idx_nk);
    return 0;
  }

  KEVR_ARRAY* a = grp->grp_idx_arr;
  // After the last element not above the entry; at the front when none is.
  KEVR_ITM** first = grp->grp_idx;
  // The lambda hands over the addresses of its parameters because the comparison expects pointers
  // to index elements.
  KEVR_ITM** past = std::upper_bound(first, first + a->num, entry, [](const KEVR_ITM* x, const KEVR_ITM* y) {
    return kevr_itm_cmp_idx_nk(&x, &y) < 0;
  });
  const int pos = int(past - first);
  // An equal item can only stand just before the insertion point. In A, B, D, entry B gives
  // position 2 and finds B at 1, so it is refused; entry C also gives 2, but B differs and C goes
  // between B and D.
  if (pos > 0 && kevr_itm_cmp_idx_nk(&entry, &grp->grp_idx[pos - 1]) == 0) return 2;
  // One place is kept free after the insertion. With maxarr 100, num 98 still fits, while num 99
  // grows the array to 199 places.
  if (a->num + 1 > a->maxarr - 1) {
    // The index grows by 100 places at a time; a failed growth is reported
    // and leaves the index as it was.
    const int want = a->num + 100;
    // The result goes to its own variable because a failed realloc leaves the old block valid, and
    // a->arr must go on pointing to it.
    void* grown = std::realloc(a->arr, size_t(want) * sizeof(KEVR_ITM*));
    if (grown == nullptr) {
      kevr_errprintf(9999, 70, 102, 0, "grp_idx", "kevr_itm_load_grp_itm_idx");
      return -1;
    }
    // The cast makes the offset count pointers and not bytes, so only the added places are zeroed.
    std::memset(static_cast<KEVR_ITM**>(grown) + a->maxarr, 0, size_t(want - a->maxarr) * sizeof(KEVR_ITM*));
    a->arr = grown;
    a->maxarr = want;
    grp->grp_idx = slots(a);
  }
  // Source and target overlap, which memmove allows. With 4 entries and position 1, three move up;
  // at the end of the index none do.
  std::memmove(&grp->grp_idx[pos + 1], &grp->grp_idx[pos], size_t(a->num - pos) * sizeof(KEVR_ITM*));
  grp->grp_idx[pos] = entry;
  ++a->num;
  return 0;
}

// Returns 0 with the item, -1 for a null handle or result pointer, and -2 when nothing matches. It
// does not build the index, so an index not yet loaded also gives -2.
int kevr_itm_find(KEVR_ITM_HNDL* h, const char* itm_name, int keyset, KEVR_ITM** found) {
  if (h == nullptr || found == nullptr) return -1;
  *found = nullptr;
  if (h->itm_idx_arr == nullptr || h->itm_idx_arr->num <= 0 || itm_name == nullptr) return -2;
  KEVR_ITM key = find_key(itm_name, keyset);
  const KEVR_ITM* keyp = &key;
  auto** hit = static_cast<KEVR_ITM**>(
      std::bsearch(&keyp, h->itm_idx, size_t(h->itm_idx_arr->num), sizeof(KEVR_ITM*), kevr_itm_cmp_idx_nk));
  if (hit == nullptr) return -2;
  *found = *hit;
  return 0;
}

// Unlike kevr_itm_find, this builds the index itself when needed. An empty name gives -2 before
// any index work is done.
int kevr_itm_find_grp_itm(KEVR_ITM_GRP* grp, const char* itm_name, int keyset, KEVR_ITM** found) {
  if (grp == nullptr || found == nullptr) return -1;
  *found = nullptr;
  if (itm_name == nullptr || itm_name[0] == '\0') return -2;
  // The item count serves as the test for a stale index. Code that adds an item to the group has
  // to keep itm_cnt in step with the index, or each search rebuilds and sorts it again.
  if (grp->grp_idx_arr == nullptr || grp->grp_idx_arr->num <= 0 || grp->grp_idx_arr->num != grp->itm_cnt) {
    if (kevr_itm_load_grp_itm_idx(grp, nullptr) != 0) return -1;
  }
  if (grp->grp_idx_arr == nullptr || grp->grp_idx_arr->num <= 0) return -2;
  KEVR_ITM key = find_key(itm_name, keyset);
  const KEVR_ITM* keyp = &key;
  auto** hit = static_cast<KEVR_ITM**>(
      std::bsearch(&keyp, grp->grp_idx, size_t(grp->grp_idx_arr->num), sizeof(KEVR_ITM*), kevr_itm_cmp_idx_nk));
  if (hit == nullptr) return -2;
  *found = *hit;
  return 0;
}
