// Opening a handle: completing its keyset and item lists, the structure items
// of structure groups, key levels, calendars and indexes, opening the set
// again with the modules the items want, and binding every item to the
// object a read fills. Members of a structure group present their structure
// item's object and read their own field of it.
//
// Open may run again on an open handle (after its key type or its items
// changed): the structure items' member and key chains are rebuilt from
// scratch then, never appended to a second time.
#include <cstring>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_derv.h"
#include "kevr_itm_load.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"

using namespace kevr_itm_detail;

namespace {

// Unlinks a chain linked through `link` (mbr_next or key_next) from its head.
void unlink_chain(KEVR_ITM* head, KEVR_ITM* KEVR_ITM::*link) {
  // The successor is saved before a link is cleared, since clearing it would lose the rest of the
  // chain. Afterwards no former member carries a stale link, so link_last can append each of them
  // again.
  KEVR_ITM* it = head->*link;
  head->*link = nullptr;
  while (it != nullptr) {
    KEVR_ITM* next = it->*link;
    it->*link = nullptr;
    it = next;
  }
}

// Appends `it` to the chain through `link` that starts at `head`.
void link_last(KEVR_ITM* head, KEVR_ITM* it, KEVR_ITM* KEVR_ITM::*link) {
  // The item must not already stand inside this chain: its link is set to null below, which would
  // cut off whatever followed it. The callers therefore run unlink_chain before they rebuild.
  KEVR_ITM* last = head;
  while (last->*link != nullptr) last = last->*link;
  last->*link = it;
  it->*link = nullptr;
}

// Gives an item the object of another (a member its structure's, a keyset
// element its item's); an object the item owned is released first.
int share_object(KEVR_ITM* it, const KEVR_ITM* from) {
  // The release comes before the fields are overwritten, because they are the item's way to its
  // old object. If it fails, the item keeps its fields. Afterwards both items refer to the same
  // object, and own_obj is not set here, so the item does not become an owner of it.
  if (it->own_obj == 1 && kevr_itm_release_own_obj(it) != 0) return -1;
  it->src_obj = from->src_obj;
  it->obj = from->obj;
  it->src_arr = from->src_arr;
  it->objtype = from->objtype;
  return 0;
}

}  // namespace

int kevr_itm_load_itmkeylist(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return 0;
  const int nlvl = rows_of<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  const KEVR_ITM_KEYLVL* lv = elements<KEVR_ITM_KEYLVL>(h->key_lvl_arr);
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.grp_info == nullptr) continue;
    // The first key level of the group's entity class wins. Groups of the same class receive the
    // same output key list.
    for (int i = 0; i < nlvl; ++i)
      if (field(lv[i].ent_class) == field(grp.grp_info->ent_class)) {
        grp.outkey_list = lv[i].outkey_list;
        break;
      }
  }
  return 0;
}

int kevr_itm_load_structkey(KEVR_ITM_HNDL* h, KEVR_ITM* structure, KEVR_ITM** list, int grpnum, int match_flag) {
  static const char fn[] = "kevr_itm_load_structkey";
  if (h == nullptr || structure == nullptr || list == nullptr || h->ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, structure or list", fn);
    return -1;
  }
  KEVR_CA_REF* ref = h->ca_ref;
  KEVR_STRUCT_MBR key{};
  set_text(key.struct_name, sizeof key.struct_name, structure->itm_name);
  // The key holds just the structure name, so the search asks for the next row in index order
  // instead of an exact match. It can land on another structure's row when the name is absent,
  // which is why mine(at) is tested below. Rows of one structure are adjacent in the index, so
  // both loops stop at the first row that is not mine.
  const int at = alt_search(ref->kevr_alt_struct_mbr_key, ref->kevr_struct_mbr_arr, key, kevr_cmp_alt_struct_mbr_key,
                            KEVR_SEARCH_NEXT);
  KEVR_STRUCT_MBR* const* idx = ref->kevr_alt_struct_mbr_key;
  const int n = rows_of<KEVR_STRUCT_MBR>(ref->kevr_struct_mbr_arr);
  auto mine = [&](int i) { return field(idx[i]->struct_name) == field(key.struct_name); };
  if (at < 0 || !mine(at)) {
    kevr_errline(stderr, "Error - struct name %s not found in kevr_struct_mbr\n", structure->itm_name);
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // Every key field of the structure is an item of the group, requested or not.
  for (int i = at; i < n && mine(i); ++i) {
    if (idx[i]->keyseq == 0) continue;
    char name[24];
    set_text(name, sizeof name, idx[i]->itm_name);
    if (kevr_itm_load_itm(h, list, name, structure->keyset, nullptr, grpnum, match_flag) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  // The old key chain is dropped only after every key field has loaded, so a failed load returns
  // with the chain as it was. Linking needs its own pass over the finished list, since the loads
  // above may have added items to it.
  unlink_chain(structure, &KEVR_ITM::key_next);
  for (int i = at; i < n && mine(i); ++i) {
    if (idx[i]->keyseq == 0) continue;
    const std::string_view name = field(idx[i]->itm_name);
    // The chain follows the order of the index, not that of the list. If the index gives K1
    // (keyseq 1), X (0), K2 (2) and the list holds K2, X, K1, the chain becomes structure, K1, K2.
    // A key field with no entry in the list is left out without an error.
    for (KEVR_ITM* it = *list; it != nullptr; it = it->next)
      if (it->keyset == structure->keyset && entry_name(it->itm_name) == name) {
        link_last(structure, it, &KEVR_ITM::key_next);
        break;
      }
  }
  return 0;
}

int kevr_itm_load_structlist(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_load_structlist";
  if (h == nullptr || h->ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or ca_ref", fn);
    return -1;
  }
  const KEVR_ARRAY* gs = h->ca_ref->kevr_grp_struct_arr;
  const int ngs = rows_of<KEVR_GRP_STRUCT>(gs);
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    // structure_group is true only for a group with a grp_info, so the code below can use
    // grp.grp_info without another test.
    if (grp.itm_list == nullptr || !structure_group(&grp)) continue;
    const int grpnum = g + 1;
    KEVR_GRP_STRUCT key{};
    key.int_0 = h->app_id;
    std::memcpy(key.grp_name, grp.grp_info->grp_name, sizeof key.grp_name);
    // An empty table skips the search and takes the same error path as a name that is not found.
    const int at = ngs > 0 ? kevr_bsearch(&key, gs->arr, ngs, gs->size, kevr_cmp_grp_struct, KEVR_SEARCH_EXACT) : -2;
    if (at < 0) {
      kevr_errline(stderr, "Error - Group name %s not found in kevr_grp_struct\n", grp.grp_info->grp_name);
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    char struct_name[24];
    set_text(struct_name, sizeof struct_name, elements<KEVR_GRP_STRUCT>(gs)[at].struct_name);
    for (KEVR_ITM* elem = grp.keyset_elem; elem != nullptr; elem = elem->next) {
      // load_itm can return 0 and still leave s null when it skips the item. A structure group
      // cannot go on without its structure item, so that counts as a failure too.
      KEVR_ITM* s = nullptr;
      if (load_itm(h, ItmList{&grp.struct_list}, struct_name, elem->keyset, nullptr, grpnum, KEVR_ITM_MATCH_EXACT,
                   &s) != 0 ||
          s == nullptr) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      if (s->itm_info->derived[0] == 'Y' &&
          (kevr_itm_load_srclist(h, s) != 0 || kevr_itm_load_paramlist(h, s, grp.itm_list->itm_opt) != 0)) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      // This must run before the members are linked: it may add key items to grp.itm_list, and
      // those have to become members as well.
      if (kevr_itm_load_structkey(h, s, &grp.itm_list, grpnum, KEVR_ITM_MATCH_EXACT) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
      unlink_chain(s, &KEVR_ITM::mbr_next);
      for (KEVR_ITM* it = grp.itm_list; it != nullptr; it = it->next) {
        if (it->keyset != s->keyset) continue;
        // The structure takes the first begin and the first end found among its members, and the
        // two may come from different items. If the first member has neither and the second has
        // begin B, the structure gets B. A bound the structure already has is kept.
        if (s->beg_mbr == nullptr) s->beg_mbr = it->beg_mbr;
        if (s->end_mbr == nullptr) s->end_mbr = it->end_mbr;
        link_last(s, it, &KEVR_ITM::mbr_next);
      }
      // A begin without an end means a range of one member.
      if (s->beg_mbr != nullptr && s->end_mbr == nullptr) s->end_mbr = s->beg_mbr;
      // A second pass is needed because the structure's range is known only after all members were
      // seen: an item ahead of the one that supplied the range gets it here. Items with bounds of
      // their own keep them.
      for (KEVR_ITM* it = grp.itm_list; it != nullptr; it = it->next) {
        if (it->keyset != s->keyset) continue;
        if (it->beg_mbr == nullptr) it->beg_mbr = s->beg_mbr;
        if (it->end_mbr == nullptr) it->end_mbr = s->end_mbr;
      }
      elem->beg_mbr = s->beg_mbr;
      elem->end_mbr = s->end_mbr;
    }
  }
  return 0;
}

int kevr_itm_bind_list(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_bind_list";
  if (h == nullptr) {
    kevr_errline(stderr, "Error - NUll handle in kevr_itm_bind_list\n");
    return -1;
  }
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.itm_list == nullptr) continue;
    if (structure_group(&grp)) {
      for (KEVR_ITM* s = grp.struct_list; s != nullptr; s = s->next) {
        if (kevr_itm_bind_itm(h, s) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        // The display calendar goes from member to structure, the opposite way to the object: the
        // structure takes that of its first member. The structure is bound first, because
        // share_object copies the object fields that binding sets.
        if (s->mbr_next != nullptr) s->disp_cal = s->mbr_next->disp_cal;
        for (KEVR_ITM* m = s->mbr_next; m != nullptr; m = m->mbr_next)
          if (share_object(m, s) != 0) {
            kevr_errprintf(9999, 50, 103, 0, fn);
            return -1;
          }
      }
      // Members of a structure group are not bound one by one; they have the structure's object
      // already.
      continue;
    }
    for (KEVR_ITM* it = grp.itm_list; it != nullptr; it = it->next)
      if (kevr_itm_bind_itm(h, it) != 0) {
        kevr_errprintf(9999, 50, 103, 0, fn);
        return -1;
      }
  }
  return 0;
}

int kevr_itm_bind_keysetlist(KEVR_ITM_HNDL* h) {
  if (h == nullptr) {
    kevr_errline(stderr, "Error - Null handle in kevr_itm_bind_keysetlist\n");
    return -1;
  }
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    for (KEVR_ITM* e = grp.keyset_elem; e != nullptr; e = e->next)
      for (const KEVR_ITM* it = grp.itm_list; it != nullptr; it = it->next)
        if (it->keyset == e->keyset && it->data_itm == e->data_itm && it->data_itm_derv == e->data_itm_derv) {
          if (share_object(e, it) != 0) {
            kevr_errprintf(9999, 50, 103, 0, "kevr_itm_bind_keysetlist");
            return -1;
          }
          e->disp_cal = it->disp_cal;
          break;
        }
  }
  return 0;
}

int kevr_itm_bind_srclist(KEVR_ITM_HNDL* h) {
  if (h == nullptr) {
    kevr_errline(stderr, "Error - NUll handle in kevr_itm_bind_srclist\n");
    return -1;
  }
  for (KEVR_ITM* it = h->src_list; it != nullptr; it = it->next)
    if (kevr_itm_bind_itm(h, it) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_bind_srclist");
      return -1;
    }
  return 0;
}

int kevr_itm_set_keyset_daterng(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return 0;
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.itm_list == nullptr) continue;
    for (KEVR_ITM* e = grp.keyset_elem; e != nullptr; e = e->next) {
      // The test relies on the objtype and disp_cal that kevr_itm_bind_keysetlist copies to the
      // element. A series without a display calendar and an object of another type keep the range
      // they had.
      if (e->objtype == KEVR_OBJ_TS) {
        if (e->disp_cal != nullptr) {
          e->begind = e->disp_cal->begind;
          e->endind = e->disp_cal->endind;
        }
      } else if (e->objtype == KEVR_OBJ_ARR || e->objtype == KEVR_OBJ_ROW) {
        e->beg_date = h->beg_date;
        e->end_date = h->end_date;
      }
    }
  }
  return 0;
}

int kevr_itm_open(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_open";
  auto fail = [](const char* step) {
    kevr_errprintf(9999, 50, 103, 0, step);
    return -1;
  };
  if (h == nullptr || h->itm_set == nullptr || h->ca_ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl, itm_set or ca_ref", fn);
    return -1;
  }
  const bool fill = field(h->fill_flg) == "Y";
  const bool expanded = field(h->keyset_mode) == KEVR_ITM_KEYSET_EXP;
  h->cur_key = -1;
  if (kevr_itm_load_keysetlist(h) != 0) return fail(fn);
  if (expanded && kevr_itm_fill_keysetlist(h) != 0) return fail("kevr_itm_load_keysetlist");
  if (fill && kevr_itm_fill_itmlist(h) != 0) return fail(fn);
  // Structure items come after the lists are filled, because their members are taken from
  // grp.itm_list, and before calendars and indexes, because they can add key items.
  // kevr_itm_load_key precedes kevr_itm_load_itmkeylist, which reads the key levels it builds. The
  // first failing step ends the chain.
  if (kevr_itm_load_structlist(h) != 0 || kevr_itm_load_key(h, h->keytype) != 0 ||
      kevr_itm_load_itmkeylist(h) != 0 || kevr_itm_load_cal(h) != 0 || kevr_itm_load_itm_idx(h) != 0)
    return fail(fn);
  for (int g = 0, n = group_count(h); g < n; ++g)
    if (kevr_itm_load_grp_itm_idx(&h->itm_grp[g], nullptr) != 0) return fail(fn);
  if (fill && kevr_itm_sort_itmlist(h) != 0) return fail(fn);
  if (expanded && kevr_itm_sort_keysetlist(h) != 0) return fail(fn);
  // The mask is collected once the structure items, key items and calendars exist; taken earlier,
  // it would miss the modules that those need.
  if (kevr_itm_set_wanted(h) != 0) return fail(fn);

  // The set again, now with the modules the items want.
  KEVR_ITM_SET* s = h->itm_set;
  // settype indexes the table below, so it must lie from 1 to KEVR_SET_TABLE_SIZE - 1. Only that
  // slot is filled, with the set's own db_struct; the others stay null.
  if (s->settype <= 0 || s->settype >= KEVR_SET_TABLE_SIZE) return fail(fn);
  void* table[KEVR_SET_TABLE_SIZE] = {};
  table[s->settype] = s->db_struct;
  if (kevr_set_open_noinit(s->settype, s->dbpath, s->setid, table, s->wanted, s->mode, 0) == -1) return fail(fn);
  // The order matters: items are bound before the keyset elements that copy their objects, and the
  // elements' date ranges come after the steps that supply object types, calendars and the
  // handle's dates.
  if (kevr_itm_clear_set(s, KEVR_CLEAR_ALL) != 0 || kevr_itm_bind_list(h) != 0 || kevr_itm_bind_keysetlist(h) != 0 ||
      kevr_itm_bind_cal_arr(h) != 0 || kevr_itm_bind_srclist(h) != 0 || kevr_itm_set_hndl_daterng(h) != 0 ||
      kevr_itm_set_keyset_daterng(h) != 0 || kevr_itm_check_derived_lvl(h) != 0)
    return fail(fn);
  return 0;
}
