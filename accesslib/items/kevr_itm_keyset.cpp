// Keyset elements: within a group the items of one keyset make one row set
// of the engine's output, identified by header items. Each group gets one
// element (an entry named "KEYSET") per keyset its items lie in, in the order
// the keysets first appear, and each element the header items of the
// handle's keyset mode, constant items bound to rows of their own:
//
//   NUM   KEYSET       the keyset number
//   TAG   KEYSET_TAG   the tag of the keyset's reference row
//   EXP   one item per field of the keyset (name and value of its keyset-item
//         rows); filled so that every element of a group has every name of
//         the group (" " where its keyset lacks one) and sorted by name.
//
// A group whose only element is keyset 0 has no header items. The elements
// present the objects of their keyset's first item and own none of them.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../objects/kevr_cmp.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"

using namespace kevr_itm_detail;

namespace {

constexpr const char* kElementName = "KEYSET";

std::string mode_of(const KEVR_ITM_HNDL* h) { return std::string(field(h->keyset_mode)); }

KEVR_ITM* element_of(KEVR_ITM* head, int keyset) {
  for (; head != nullptr; head = head->next)
    if (head->keyset == keyset) return head;
  return nullptr;
}

int chain_length(const KEVR_ITM* it) {
  int n = 0;
  for (; it != nullptr; it = it->next) ++n;
  return n;
}

KEVR_ITM* header_of(KEVR_ITM* elem, std::string_view name) {
  for (KEVR_ITM* it = elem->mbr_next; it != nullptr; it = it->next)
    if (entry_name(it->itm_name) == name) return it;
  return nullptr;
}

}  // namespace

int kevr_itm_load_keysetlist(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_load_keysetlist";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  const std::string mode = mode_of(h);
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    for (KEVR_ITM* it = g.itm_list; it != nullptr; it = it->next) {
      if (KEVR_ITM* e = element_of(g.keyset_elem, it->keyset)) {
        if (e->data_itm == nullptr && e->data_itm_derv == nullptr &&
            (it->data_itm != nullptr || it->data_itm_derv != nullptr)) {
          e->data_itm = it->data_itm;
          e->data_itm_derv = it->data_itm_derv;
        }
        continue;
      }
      if (kevr_itm_load_keyset(&g.keyset_elem, it) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      ++g.keyset_cnt;
      if (kevr_itm_load_keyset_elem_list(h, element_of(g.keyset_elem, it->keyset), nullptr) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
    }
    // Header items built for another mode are built again.
    if (field(g.keyset_mode) != mode) {
      for (KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next) {
        if (kevr_itm_free_keyset_elem(e) != 0) {
          kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(keyset_elem)");
          return -1;
        }
        if (kevr_itm_load_keyset_elem_list(h, e, nullptr) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
      }
    }
    set_text(g.keyset_mode, sizeof g.keyset_mode, mode.c_str());
    if (g.keyset_elem != nullptr && g.keyset_elem->next == nullptr && g.keyset_elem->keyset == 0) {
      if (kevr_itm_free_keyset_elem(g.keyset_elem) != 0) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(keyset_elem)");
        return -1;
      }
    } else {
      // A keyset-0 element left without headers while it was alone gets them
      // once the group has further keysets.
      for (KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next)
        if (e->keyset == 0 && e->mbr_next == nullptr && kevr_itm_load_keyset_elem_list(h, e, nullptr) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
    }
  }
  return 0;
}

int kevr_itm_load_keyset(KEVR_ITM** list, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_load_keyset";
  if (itm == nullptr) {
    kevr_errline(stderr, "Error - NULL itm pointer in kevr_itm_load_keyset\n");
    return -1;
  }
  if (list == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "list", fn);
    return -1;
  }
  KEVR_ITM* e = nullptr;
  if (kevr_itm_init_itm(&e) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  set_text(e->itm_name, sizeof e->itm_name, kElementName);
  e->hndl = itm->hndl;
  e->grp_seq = itm->grp_seq;
  e->keyset = itm->keyset;
  e->keyset_ref = itm->keyset_ref;
  e->data_itm = itm->data_itm;
  e->data_itm_derv = itm->data_itm_derv;
  e->objtype = itm->objtype;
  if (itm->beg_mbr != nullptr) e->beg_mbr = itm->beg_mbr;
  if (itm->end_mbr != nullptr) e->end_mbr = itm->end_mbr;
  ItmList{list}.append(e);
  return 0;
}

int kevr_itm_load_keyset_elem_list(KEVR_ITM_HNDL* h, KEVR_ITM* elem, const char* name) {
  static const char fn[] = "kevr_itm_load_keyset_elem_list";
  if (h == nullptr || elem == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or keyset element", fn);
    return -1;
  }
  // Header items are constants of the element's keyset, in no group; an item
  // without its own data item there is kept unbound (match flag 1).
  auto add = [&](const char* item, const void* value, int type) {
    return kevr_itm_load_constant_itm(h, &elem->mbr_next, item, value, type, elem->keyset, -1,
                                      KEVR_ITM_MATCH_DEFAULT);
  };
  const std::string mode = mode_of(h);
  int rc = 0;
  if (mode == KEVR_ITM_KEYSET_NUM) {
    const int keyset = elem->keyset;
    rc = add("KEYSET", &keyset, KEVR_ELEM_INT);
  } else if (mode == KEVR_ITM_KEYSET_TAG) {
    const std::string tag(elem->keyset_ref != nullptr ? field(elem->keyset_ref->tag) : std::string_view());
    rc = add("KEYSET_TAG", tag.c_str(), KEVR_ELEM_TEXT);
  } else if (mode == KEVR_ITM_KEYSET_EXP) {
    if (name != nullptr) {
      rc = add(name, " ", KEVR_ELEM_TEXT);
    } else {
      const KEVR_ARRAY* a = h->ca_ref != nullptr ? h->ca_ref->kevr_keyset_itm_arr : nullptr;
      const KEVR_KEYSET_ITM* rows = elements<KEVR_KEYSET_ITM>(a);
      for (int i = 0, n = rows_of<KEVR_KEYSET_ITM>(a); rc == 0 && i < n; ++i) {
        if (rows[i].keyset != elem->keyset) continue;
        const std::string item(field(rows[i].itm_name)), value(field(rows[i].value));
        rc = add(item.c_str(), value.c_str(), KEVR_ELEM_TEXT);
      }
    }
  }
  if (rc != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

int kevr_itm_find_uniq_keyset_elem(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_find_uniq_keyset_elem";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    if (g.keyset_elem == nullptr) continue;
    free_name_table(&g.uniq_keyset_elem, &g.uniq_keyset_elem_cnt);
    // As many distinct names as the elements' header items have.
    std::vector<std::string_view> names;
    std::set<std::string_view> seen;
    for (KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next)
      for (KEVR_ITM* it = e->mbr_next; it != nullptr; it = it->next)
        if (seen.insert(entry_name(it->itm_name)).second) names.push_back(entry_name(it->itm_name));
    g.uniq_keyset_elem = static_cast<char**>(std::malloc(sizeof(char*) * (names.empty() ? 1 : names.size())));
    if (g.uniq_keyset_elem == nullptr) {
      kevr_errprintf(9999, 70, 104, 0, "uniq_keyset_elem", fn);
      return -1;
    }
    for (const std::string_view name : names) {
      char* slot = static_cast<char*>(std::calloc(1, 24));
      if (slot == nullptr) {
        kevr_errprintf(9999, 70, 104, 0, "uniq_keyset_elem", fn);
        return -1;
      }
      name.copy(slot, 23);
      g.uniq_keyset_elem[g.uniq_keyset_elem_cnt++] = slot;
    }
    std::qsort(g.uniq_keyset_elem, size_t(g.uniq_keyset_elem_cnt), sizeof(char*), kevr_cmp_string_ptr);
  }
  return 0;
}

int kevr_itm_fill_keysetlist(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_fill_keysetlist";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  bool tables = false;
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    if (chain_length(g.keyset_elem) < 2) continue;
    // Filling adds no name, so the tables made for the first group serve all.
    if (!tables) {
      if (kevr_itm_find_uniq_keyset_elem(h) != 0) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_itm_check_");
        return -1;
      }
      tables = true;
    }
    if (g.uniq_keyset_elem_cnt <= 1) continue;
    for (KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next)
      for (int i = 0; i < g.uniq_keyset_elem_cnt; ++i)
        if (header_of(e, g.uniq_keyset_elem[i]) == nullptr &&
            kevr_itm_load_keyset_elem_list(h, e, g.uniq_keyset_elem[i]) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
  }
  return 0;
}

int kevr_itm_sort_keysetlist(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_sort_keysetlist";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  for (int pos = 1, n = group_count(h); pos <= n; ++pos) {
    KEVR_ITM_GRP& g = h->itm_grp[pos - 1];
    if (chain_length(g.keyset_elem) < 2) continue;
    if (g.uniq_keyset_elem == nullptr && kevr_itm_find_uniq_keyset_elem(h) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (g.uniq_keyset_elem_cnt <= 1) continue;
    // Each element's own header items in name order. They are taken from the
    // element's chain, not from the group's index, where a requested item of
    // the same name and keyset could stand in for a header item.
    for (KEVR_ITM* e = g.keyset_elem; e != nullptr; e = e->next) {
      std::vector<KEVR_ITM*> order;
      order.reserve(size_t(g.uniq_keyset_elem_cnt));
      for (int i = 0; i < g.uniq_keyset_elem_cnt; ++i) {
        KEVR_ITM* it = header_of(e, g.uniq_keyset_elem[i]);
        if (it == nullptr) {
          kevr_errline(stderr, "Error - item: %s keyset: %d not found in itm_list\n", g.uniq_keyset_elem[i],
                       e->keyset);
          kevr_errprintf(9999, 0, 103, 0, fn);
          return -1;
        }
        order.push_back(it);
      }
      for (KEVR_ITM* it = e->mbr_next; it != nullptr; it = it->next)
        if (std::find(order.begin(), order.end(), it) == order.end()) order.push_back(it);  // none, as a rule
      for (size_t i = 0; i + 1 < order.size(); ++i) order[i]->next = order[i + 1];
      order.back()->next = nullptr;
      e->mbr_next = order.front();
    }
  }
  return 0;
}
