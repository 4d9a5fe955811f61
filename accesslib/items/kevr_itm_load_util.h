// What the item loaders share: the handle's groups by place, the reference
// rows they look up, and item lists that take many entries without walking
// the list for each (kevr_itm_load_itm walks it; the expansion of one item
// list and the filling of a group index it once).
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "kevr_itm.h"
#include "kevr_itm_util.h"

namespace kevr_itm_detail {

// ---- Groups ------------------------------------------------------------------------
int group_count(const KEVR_ITM_HNDL* h);
// The group at 1-based place pos of the handle; null when there is none.
KEVR_ITM_GRP* group_at(KEVR_ITM_HNDL* h, int pos);
// The place of the group whose reference number is `number` (0 when the
// handle has none). The groups are sorted by number, so with the numbers
// 1..n every group's place is its number.
int position_of(const KEVR_ITM_HNDL* h, int number);
// Groups of kind 'S' and 'T' read whole records of a structure.
bool structure_group(const KEVR_ITM_GRP* g);
// Reports a group place that is not one of the handle's (message 1752).
void report_no_group(const KEVR_ITM_HNDL* h, int pos, const char* itm_name, const char* fn);

// ---- Reference rows (null when absent) --------------------------------------------------
// Rows keep names of at most 23 characters; a longer name finds no row.
const KEVR_ITM_INFO* find_info(const KEVR_CA_REF* ref, const char* name);
const KEVR_KEYSET* find_keyset(const KEVR_CA_REF* ref, int keyset);
const KEVR_DATA_ITM* find_data_itm(const KEVR_CA_REF* ref, int keyset, const char* name);
const KEVR_DATA_ITM_DERV* find_data_itm_derv(const KEVR_CA_REF* ref, int keyset, const char* name);
const KEVR_CA_OBJ_ID* find_obj_id(const KEVR_CA_REF* ref, int objid);
const KEVR_ITM_VARNT* find_varnt(const KEVR_CA_REF* ref, int subno, const char* name);
const KEVR_ITM_PARAM* find_param(const KEVR_CA_REF* ref, const char* param);
// The reference group row of (application, group name).
const KEVR_GRP_INFO* find_grp_info(const KEVR_CA_REF* ref, int app_id, const char* name);

// A text field of a stored row as a C string: at most N - 1 characters.
template <size_t N>
std::string_view field(const char (&f)[N]) {
  return std::string_view(f, strnlen(f, N - 1));
}
// An item name as entries keep it: its first 23 characters.
inline std::string_view entry_name(const char* name) { return std::string_view(name, strnlen(name, 23)); }

// ---- Item lists ------------------------------------------------------------------------
// The entries of one list by (name, keyset), with its tail. The list must
// change only through the index while the index is in use.
class ItmListIndex {
 public:
  explicit ItmListIndex(KEVR_ITM** head);
  // The first entry of (name, keyset); null when there is none.
  KEVR_ITM* find(std::string_view name, int keyset) const;
  void append(KEVR_ITM* it);

 private:
  struct Key {
    std::string_view name;  // into the entry's itm_name
    int keyset;
    bool operator==(const Key& o) const { return keyset == o.keyset && name == o.name; }
  };
  struct Hash {
    size_t operator()(const Key& k) const { return std::hash<std::string_view>{}(k.name) * 31u + size_t(k.keyset); }
  };
  KEVR_ITM** head_;
  KEVR_ITM* tail_ = nullptr;
  std::unordered_map<Key, KEVR_ITM*, Hash> entries_;
};

// A list the loaders add to: walked when it has no index.
struct ItmList {
  KEVR_ITM** head;
  ItmListIndex* index = nullptr;
  KEVR_ITM* find(std::string_view name, int keyset) const;
  void append(KEVR_ITM* it) const;
};

// kevr_itm_load_itm on a list of either kind; *made is the entry of (name,
// keyset) afterwards, found or created, or null when the item was skipped.
int load_itm(KEVR_ITM_HNDL* h, const ItmList& list, const char* itm_name, int keyset, const char* param,
             int grpnum, int match_flag, KEVR_ITM** made);

// Tables of distinct names, one allocation per name (released by
// kevr_itm_free_grp): frees a table and sets it to null.
void free_name_table(char*** table, int* count);

}  // namespace kevr_itm_detail
