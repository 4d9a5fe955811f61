// The loaders' shared pieces: groups by place, reference rows by key and item
// lists with an index.
#include <cstdlib>
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load_util.h"

namespace kevr_itm_detail {

// ---- Groups ------------------------------------------------------------------------

int group_count(const KEVR_ITM_HNDL* h) {
  // A missing handle or table counts as zero groups, so callers can loop over groups or check a
  // place without a null test of their own.
  return h != nullptr && h->itm_grp_arr != nullptr && h->itm_grp != nullptr ? h->itm_grp_arr->num : 0;
}

KEVR_ITM_GRP* group_at(KEVR_ITM_HNDL* h, int pos) {
  // The range test comes first, and group_count gives 0 for a null handle, so h is not
  // dereferenced then. With 3 groups, pos 3 gives itm_grp[2], while 0 and 4 give null; a slot
  // without grp_info counts as no group.
  if (pos < 1 || pos > group_count(h) || h->itm_grp[pos - 1].grp_info == nullptr) return nullptr;
  return &h->itm_grp[pos - 1];
}

int position_of(const KEVR_ITM_HNDL* h, int number) {
  const int n = group_count(h);
  if (number <= 0) return 0;
  // Tries the slot the number has when the groups are numbered 1..n. With the numbers 1, 2, 5,
  // number 2 is found here; 5 is above n = 3 and goes to the scan below, which returns place 3.
  if (number <= n && h->itm_grp[number - 1].grp_info != nullptr &&
      h->itm_grp[number - 1].grp_info->grp_seq_num == number)
    return number;
  for (int i = 0; i < n; ++i)
    if (h->itm_grp[i].grp_info != nullptr && h->itm_grp[i].grp_info->grp_seq_num == number) return i + 1;
  return 0;
}

bool structure_group(const KEVR_ITM_GRP* g) {
  const char kind = g != nullptr && g->grp_info != nullptr ? g->grp_info->grp_kind[0] : '\0';
  return kind == 'S' || kind == 'T';
}

void report_no_group(const KEVR_ITM_HNDL* h, int pos, const char* itm_name, const char* fn) {
  kevr_errprintf(9999, 1752, 101, 0, pos, itm_name != nullptr ? itm_name : "", group_count(h), fn);
}

// ---- Reference rows --------------------------------------------------------------------

namespace {

// Rows keep names of at most 23 characters: a longer name is none of them,
// though its first 23 characters may be one.
bool name_fits(const char* name) { return name != nullptr && strnlen(name, 24) <= 23; }

// The find_ functions fill the key fields of a zeroed row and search with it here, so the array
// must be sorted in the order cmp defines. The result points into the array and is no copy: it is
// valid only as long as the array's rows stay in place.
template <class Row>
const Row* search(const KEVR_ARRAY* a, const Row& key, KEVR_CMP_FN cmp) {
  const int n = rows_of<Row>(a);
  if (n == 0) return nullptr;
  const int at = kevr_bsearch(&key, a->arr, n, a->size, cmp, KEVR_SEARCH_EXACT);
  return at >= 0 ? elements<Row>(a) + at : nullptr;
}

}  // namespace

const KEVR_ITM_INFO* find_info(const KEVR_CA_REF* ref, const char* name) {
  if (ref == nullptr || !name_fits(name)) return nullptr;
  KEVR_ITM_INFO key{};
  set_text(key.itm_name, sizeof key.itm_name, name);
  return search(ref->kevr_itm_info_arr, key, kevr_cmp_itm_info);
}

const KEVR_KEYSET* find_keyset(const KEVR_CA_REF* ref, int keyset) {
  if (ref == nullptr) return nullptr;
  KEVR_KEYSET key{};
  key.keyset = keyset;
  return search(ref->kevr_keyset_arr, key, kevr_cmp_kevr_keyset);
}

const KEVR_DATA_ITM* find_data_itm(const KEVR_CA_REF* ref, int keyset, const char* name) {
  if (ref == nullptr || !name_fits(name)) return nullptr;
  KEVR_DATA_ITM key{};
  key.keyset = keyset;
  set_text(key.itm_name, sizeof key.itm_name, name);
  return search(ref->kevr_data_itm_arr, key, kevr_cmp_data_itm);
}

const KEVR_DATA_ITM_DERV* find_data_itm_derv(const KEVR_CA_REF* ref, int keyset, const char* name) {
  if (ref == nullptr || !name_fits(name)) return nullptr;
  KEVR_DATA_ITM_DERV key{};
  key.keyset = keyset;
  set_text(key.itm_name, sizeof key.itm_name, name);
  return search(ref->kevr_data_itm_derv_arr, key, kevr_cmp_data_itm_derv);
}

const KEVR_CA_OBJ_ID* find_obj_id(const KEVR_CA_REF* ref, int objid) {
  if (ref == nullptr) return nullptr;
  KEVR_CA_OBJ_ID key{};
  key.objid = objid;
  return search(ref->kevr_ca_obj_id_arr, key, kevr_cmp_ca_obj_id);
}

const KEVR_ITM_VARNT* find_varnt(const KEVR_CA_REF* ref, int subno, const char* name) {
  if (ref == nullptr || !name_fits(name)) return nullptr;
  KEVR_ITM_VARNT key{};
  key.subno = subno;
  set_text(key.itm_name, sizeof key.itm_name, name);
  return search(ref->kevr_itm_varnt_arr, key, kevr_cmp_itm_varnt);
}

const KEVR_ITM_PARAM* find_param(const KEVR_CA_REF* ref, const char* param) {
  if (ref == nullptr || !name_fits(param)) return nullptr;
  KEVR_ITM_PARAM key{};
  set_text(key.param, sizeof key.param, param);
  return search(ref->kevr_itm_param_arr, key, kevr_cmp_itm_param);
}

const KEVR_GRP_INFO* find_grp_info(const KEVR_CA_REF* ref, int app_id, const char* name) {
  if (ref == nullptr || !name_fits(name)) return nullptr;
  KEVR_GRP_INFO key{};
  key.app_id = app_id;
  set_text(key.grp_name, sizeof key.grp_name, name);
  return search(ref->kevr_grp_info_arr, key, kevr_cmp_grp_info);
}

// ---- Item lists ------------------------------------------------------------------------

ItmListIndex::ItmListIndex(KEVR_ITM** head) : head_(head) {
  // One walk fills the map and leaves tail_ at the last entry, or null for an empty list; append
  // relies on that to choose between tail_ and *head_.
  for (KEVR_ITM* it = *head; it != nullptr; it = it->next) {
    entries_.emplace(Key{entry_name(it->itm_name), it->keyset}, it);  // keeps the first of equal keys
    tail_ = it;
  }
}

KEVR_ITM* ItmListIndex::find(std::string_view name, int keyset) const {
  // The name is cut to the length of the stored keys, so a 30-character name finds the entry that
  // holds its first 23 characters. The reference row lookups above reject such a name instead.
  const auto at = entries_.find(Key{name.substr(0, 23), keyset});
  return at != entries_.end() ? at->second : nullptr;
}

void ItmListIndex::append(KEVR_ITM* it) {
  it->next = nullptr;
  if (tail_ != nullptr)
    tail_->next = it;
  else
    *head_ = it;
  tail_ = it;
  // emplace leaves an existing key alone: a second entry of the same name and keyset joins the
  // list, but find still returns the first, as the walk in ItmList::find does. The key views
  // it->itm_name, so the entry must stay allocated and keep its name while the index is used.
  entries_.emplace(Key{entry_name(it->itm_name), it->keyset}, it);
}

KEVR_ITM* ItmList::find(std::string_view name, int keyset) const {
  if (index != nullptr) return index->find(name, keyset);
  name = name.substr(0, 23);
  for (KEVR_ITM* it = *head; it != nullptr; it = it->next)
    if (it->keyset == keyset && entry_name(it->itm_name) == name) return it;
  return nullptr;
}

void ItmList::append(KEVR_ITM* it) const {
  if (index != nullptr) {
    index->append(it);
    return;
  }
  it->next = nullptr;
  // tail points at the link to fill, which is *head itself for an empty list, so that case needs
  // no branch. The whole list is walked on each call without an index.
  KEVR_ITM** tail = head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = it;
}

void free_name_table(char*** table, int* count) {
  // The count is used only when there is a table. Both are reset below, so a second call frees
  // nothing.
  if (*table != nullptr)
    for (int i = 0; i < *count; ++i) std::free((*table)[i]);
  std::free(*table);
  *table = nullptr;
  *count = 0;
}

}  // namespace kevr_itm_detail
