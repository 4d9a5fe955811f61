// Rectangular groups: after expansion a group may hold an item in some of
// its keysets and not in others. Filling gives every distinct item name of a
// group an entry in every keyset of the group (match flag 1: an added item
// without data item there stays unbound); sorting puts the list in
// keyset-major order, the names of each keyset in the order they were first
// named, so the engine finds the same items in the same order per keyset.
#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"
#include "../storage/kevr_report.h"

using namespace kevr_itm_detail;

namespace {

int chain_length(const KEVR_ITM* it) {
  int n = 0;
  for (; it != nullptr; it = it->next) ++n;
  return n;
}

}  // namespace

int kevr_itm_find_uniqitm(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_find_uniqitm";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    if (g.itm_list == nullptr) continue;
    free_name_table(&g.uniq_itm, &g.uniq_itm_cnt);
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    for (const KEVR_ITM* it = g.itm_list; it != nullptr; it = it->next)
      if (seen.insert(entry_name(it->itm_name)).second) names.push_back(entry_name(it->itm_name));
    g.uniq_itm = static_cast<char**>(std::malloc(sizeof(char*) * names.size()));
    if (g.uniq_itm == nullptr) {
      kevr_errprintf(9999, 70, 104, 0, "uniq_itm", fn);
      return -1;
    }
    for (const std::string_view name : names) {
      char* slot = static_cast<char*>(std::calloc(1, 24));
      if (slot == nullptr) {
        kevr_errprintf(9999, 70, 104, 0, "uniq_itm", fn);
        return -1;
      }
      name.copy(slot, 23);
      g.uniq_itm[g.uniq_itm_cnt++] = slot;
    }
  }
  return 0;
}

int kevr_itm_fill_itmlist(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_fill_itmlist";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  bool tables = false;
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    if (g.itm_list == nullptr || g.itm_cnt <= 1 || g.keyset_cnt <= 1) continue;
    // Filling adds no name, so the tables made for the first group serve all.
    if (!tables) {
      if (kevr_itm_find_uniqitm(h) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      tables = true;
    }
    if (g.uniq_itm_cnt <= 1) continue;
    ItmListIndex index(&g.itm_list);
    const ItmList list{&g.itm_list, &index};
    for (int i = 0; i < g.uniq_itm_cnt; ++i)
      for (const KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next) {
        if (list.find(g.uniq_itm[i], e->keyset) != nullptr) continue;
        KEVR_ITM* made = nullptr;
        if (load_itm(h, list, g.uniq_itm[i], e->keyset, nullptr, pos, KEVR_ITM_MATCH_DEFAULT, &made) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
      }
  }
  return 0;
}

int kevr_itm_sort_itmlist(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_sort_itmlist";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    if (g.itm_list == nullptr || g.itm_cnt <= 1 || chain_length(g.keyset_elem) < 2) continue;
    if (g.uniq_itm == nullptr && kevr_itm_find_uniqitm(h) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (g.uniq_itm_cnt <= 1) continue;
    // The entries are looked up on the group's own list: the group's index
    // also holds header and structure items, which could stand in for an
    // item of the same name and keyset.
    ItmListIndex index(&g.itm_list);
    std::vector<KEVR_ITM*> order;
    std::unordered_set<const KEVR_ITM*> placed;
    for (const KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next)
      for (int i = 0; i < g.uniq_itm_cnt; ++i) {
        KEVR_ITM* it = index.find(g.uniq_itm[i], e->keyset);
        if (it == nullptr) {
          kevr_errline(stderr, "Error - item: %s keyset: %d not found in itm_list\n", g.uniq_itm[i], e->keyset);
          kevr_errprintf(9999, 0, 103, 0, fn);
          return -1;
        }
        order.push_back(it);
        placed.insert(it);
      }
    // Entries the walk does not reach (a keyset without element, a second
    // entry of one name and keyset) follow in their old order, so none is lost.
    for (KEVR_ITM* it = g.itm_list; it != nullptr; it = it->next)
      if (placed.count(it) == 0) order.push_back(it);
    for (size_t i = 0; i + 1 < order.size(); ++i) order[i]->next = order[i + 1];
    order.back()->next = nullptr;
    g.itm_list = order.front();
  }
  return 0;
}
