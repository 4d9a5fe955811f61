// Lookups in the ZMB reference parts and the root's reference that the ZMB
// code and the item layer ask: the primary data group of a sub-data-group,
// the key items of a data group by role, a structure member by name, and the
// cross-reference row of two item mnemonics. Every table is searched by
// binary search on the order it is stored in.
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "kevr_zmb_internal.h"

namespace {

// Rows of the data-group tables begin with their group's name.
constexpr int kNameWidth = int(sizeof(KEVR_ZMB_DATA_GRP::data_grp));
static_assert(offsetof(KEVR_ZMB_SUB_DATA_GRP, sub_data_grp) == 0 && offsetof(KEVR_ZMB_DATA_GRP_KEY, data_grp) == 0);
int cmp_name0(const void* a, const void* b) {
  return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), kNameWidth);
}

// The rows of a reference array with its row size, or null when the part is
// not loaded.
const char* rows_of(const KEVR_ARRAY* a, int* count, int* size) {
  *count = 0;
  *size = 0;
  if (a == nullptr || a->arr == nullptr || a->size <= 0) return nullptr;
  *count = a->num < a->maxarr ? a->num : a->maxarr;
  *size = a->size;
  return static_cast<const char*>(a->arr);
}

// Index of the row named `name` (at byte 0), or -2.
int find_name(const KEVR_ARRAY* a, const char* name) {
  int n, size;
  const char* rows = rows_of(a, &n, &size);
  if (rows == nullptr || size < kNameWidth) return -2;
  char key[kNameWidth] = {};
  std::strncpy(key, name, kNameWidth - 1);
  // The key is as wide as the compared name; the search reads no more of it.
  return kevr_bsearch(key, rows, n, size, cmp_name0, KEVR_SEARCH_EXACT);
}

}  // namespace

const char* kevr_zmb_prim_data_grp_lookup(KEVR_ZMB* zmb, const char* name) {
  if (name == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "sub_data_grp", "kevr_zmb_prim_data_grp_lookup");
    return nullptr;
  }
  if (zmb == nullptr) return nullptr;
  const char* candidate = name;
  KEVR_ARRAY* sub = zmb->zmb_ca_ref.zmb_sub_data_grp_arr;
  const int i = find_name(sub, name);
  if (i >= 0 && sub->size >= int(sizeof(KEVR_ZMB_SUB_DATA_GRP)))
    candidate = reinterpret_cast<const KEVR_ZMB_SUB_DATA_GRP*>(static_cast<const char*>(sub->arr) +
                                                               size_t(i) * size_t(sub->size))->data_grp;
  return find_name(zmb->zmb_ca_ref.zmb_data_grp_arr, candidate) >= 0 ? candidate : nullptr;
}

int kevr_zmb_data_grp_key_lookup(const char* group, KEVR_ZMB* zmb, const char** pk, KEVR_ARRAY* dk, KEVR_ARRAY* ky,
                                 KEVR_ARRAY* fk, KEVR_ARRAY* ek, KEVR_ARRAY* sk) {
  for (KEVR_ARRAY* out : {dk, ky, fk, ek, sk})
    if (out == nullptr || out->size != int(sizeof(void*)) || out->arr == nullptr) return -1;
  if (group == nullptr || zmb == nullptr) return -2;
  KEVR_ARRAY* keys = zmb->zmb_ca_ref.zmb_data_grp_key_arr;
  int n, size;
  const char* rows = rows_of(keys, &n, &size);
  if (rows == nullptr || size < int(sizeof(KEVR_ZMB_DATA_GRP_KEY))) return -2;
  const int first = find_name(keys, group);
  if (first < 0) return -2;
  for (KEVR_ARRAY* out : {dk, ky, fk, ek, sk}) out->num = 0;
  // A role's names beyond the capacity of its array are not kept.
  auto append = [](KEVR_ARRAY* out, const char* item) {
    if (out->num >= out->maxarr) return;
    static_cast<const char**>(out->arr)[out->num++] = item;
  };
  char key[kNameWidth] = {};
  std::strncpy(key, group, kNameWidth - 1);
  for (int i = first; i < n; ++i) {
    const auto* row = reinterpret_cast<const KEVR_ZMB_DATA_GRP_KEY*>(rows + size_t(i) * size_t(size));
    if (cmp_name0(row->data_grp, key) != 0) break;
    const char* item = row->key_itm;
    const char* role = row->role;
    if (std::strncmp(role, "KY", 4) == 0) append(ky, item);
    else if (std::strncmp(role, "SK", 4) == 0) append(sk, item);
    else if (std::strncmp(role, "DK", 4) == 0) append(dk, item);
    else if (std::strncmp(role, "FK", 4) == 0) append(fk, item);
    else if (std::strncmp(role, "EK", 4) == 0 || std::strncmp(role, "EB", 4) == 0 || std::strncmp(role, "EE", 4) == 0)
      append(ek, item);
    else if (std::strncmp(role, "PK", 4) == 0 && pk != nullptr) *pk = item;
  }
  return 0;
}

int kevr_zmb_alt_struct_mbr_lookup(KEVR_ZMB* zmb, const char* name, KEVR_STRUCT_MBR** member) {
  if (member != nullptr) *member = nullptr;
  if (zmb == nullptr || zmb->ca_ref == nullptr || member == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb or ca_ref", "kevr_zmb_alt_struct_mbr_lookup");
    return -1;
  }
  KEVR_CA_REF* ref = zmb->ca_ref;
  if (name == nullptr || ref->kevr_alt_struct_mbr == nullptr || ref->kevr_struct_mbr_arr == nullptr) return -2;
  KEVR_STRUCT_MBR key{};
  std::strncpy(key.itm_name, name, 23);
  const KEVR_STRUCT_MBR* keyp = &key;
  const KEVR_ARRAY* a = ref->kevr_struct_mbr_arr;
  const int n = a->num < a->maxarr ? a->num : a->maxarr;
  const int i = kevr_bsearch(&keyp, ref->kevr_alt_struct_mbr, n, int(sizeof(KEVR_STRUCT_MBR*)),
                             kevr_cmp_alt_struct_mbr, KEVR_SEARCH_EXACT);
  if (i < 0) return -2;
  *member = ref->kevr_alt_struct_mbr[i];
  return 0;
}

KEVR_ITM_INFO_ZMB_ITM_XREF* kevr_mnemonic_xref_lookup(KEVR_ZMB* zmb, const char* mnemonic, const char* mnemonic_2) {
  if (mnemonic == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "mnemonic", "kevr_mnemonic_xref_lookup");
    return nullptr;
  }
  if (zmb == nullptr) return nullptr;
  int n, size;
  const char* rows = rows_of(zmb->zmb_ca_ref.kevr_itm_info_zmb_itm_xref_arr, &n, &size);
  if (rows == nullptr || size < int(sizeof(KEVR_ITM_INFO_ZMB_ITM_XREF))) return nullptr;
  KEVR_ITM_INFO_ZMB_ITM_XREF key{};
  std::strncpy(key.mnemonic, mnemonic, sizeof key.mnemonic - 1);
  if (mnemonic_2 != nullptr) std::strncpy(key.mnemonic_2, mnemonic_2, sizeof key.mnemonic_2 - 1);
  // The comparator reads the two names of the key and of each row only.
  const int i = kevr_bsearch(&key, rows, n, size, kevr_cmp_kevrimtinfo_zmbitmxref, KEVR_SEARCH_EXACT);
  if (i < 0) return nullptr;
  return reinterpret_cast<KEVR_ITM_INFO_ZMB_ITM_XREF*>(const_cast<char*>(rows) + size_t(i) * size_t(size));
}
