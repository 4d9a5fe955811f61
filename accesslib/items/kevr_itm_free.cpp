// Clearing the objects of a handle's items before each read, and closing and
// releasing a handle with everything it owns. Each item is released once,
// with the objects it owns (kevr_itm_free_itm); objects of the set structure
// go with the set.
#include <cstdlib>
#include <initializer_list>

#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"

namespace {

// A group without a reference row gives kind '\0' and counts as an ordinary group, so callers need
// no null check of their own.
bool structure_group(const KEVR_ITM_GRP& g) {
  const char kind = g.grp_info != nullptr ? g.grp_info->grp_kind[0] : '\0';
  return kind == 'S' || kind == 'T';
}

int group_count(const KEVR_ITM_HNDL* h) {
  return h->itm_grp_arr != nullptr && h->itm_grp != nullptr ? h->itm_grp_arr->num : 0;
}

// Frees the strings first, since their addresses are held in the array itself, and resets pointer
// and count so that a repeated call returns at once.
void free_texts(char*** texts, int* count) {
  if (*texts == nullptr) return;
  for (int i = 0; i < *count; ++i) std::free((*texts)[i]);
  std::free(*texts);
  *texts = nullptr;
  *count = 0;
}

}  // namespace

// Passes the flag on to each item and stops at the first failure, leaving the later items
// uncleared. A null handle counts as nothing to clear.
int kevr_itm_clear_itmlist(KEVR_ITM_HNDL* h, int flag) {
  if (h == nullptr) return 0;
  for (int g = 0, n = group_count(h); g < n; ++g) {
    const KEVR_ITM_GRP& grp = h->itm_grp[g];
    // The requested items decide even for a structure group: with no itm_list the group is
    // skipped, whatever its struct_list holds.
    if (grp.itm_list == nullptr) continue;
    // A structure group's members share their structure items' objects.
    for (KEVR_ITM* it = structure_group(grp) ? grp.struct_list : grp.itm_list; it != nullptr; it = it->next)
      if (kevr_itm_clear_itm(it, flag) != 0) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_itm_clear_itmlist");
        return -1;
      }
  }
  return 0;
}

// The caller's flag is ignored; both steps run with KEVR_CLEAR_LOADED. The calendar step needs the
// null test because kevr_itm_clear_itmlist already returns 0 for a null handle, which makes the
// whole call succeed.
int kevr_itm_clear(KEVR_ITM_HNDL* h, int /*flag*/) {
  if (kevr_itm_clear_itmlist(h, KEVR_CLEAR_LOADED) != 0 || (h != nullptr && kevr_itm_clear_cal(h, KEVR_CLEAR_LOADED) != 0)) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_clear");
    return -1;
  }
  return 0;
}

// Empties each group but leaves the group array in place, which kevr_itm_free_all releases
// afterwards. A failure returns at once, so later groups still own their lists.
int kevr_itm_free_grp(KEVR_ITM_HNDL* h) {
  if (h == nullptr) return 0;
  for (int g = 0, n = group_count(h); g < n; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (kevr_itm_free_itmlist(&grp.itm_list) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(itm_list)");
      return -1;
    }
    // The member chains hang from the elements' mbr_next, which kevr_itm_free_itm does not follow.
    // They have to go before the elements, or their only heads would be lost.
    for (KEVR_ITM* e = grp.keyset_elem; e != nullptr; e = e->next)
      if (kevr_itm_free_keyset_elem(e) != 0) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(keyset_elem)");
        return -1;
      }
    if (kevr_itm_free_itmlist(&grp.keyset_elem) != 0 || kevr_itm_free_itmlist(&grp.struct_list) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(keyset_elem)");
      return -1;
    }
    // The output key items belong to their key level.
    grp.outkey_list = nullptr;
    grp.itm_cnt = grp.keyset_cnt = 0;
    free_texts(&grp.uniq_itm, &grp.uniq_itm_cnt);
    free_texts(&grp.uniq_keyset_elem, &grp.uniq_keyset_elem_cnt);
    if (kevr_obj_free_arr(&grp.itm_idx_arr, 0) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(itm_idx)");
      return -1;
    }
    grp.itm_idx = nullptr;
    if (kevr_obj_free_arr(&grp.grp_idx_arr, 0) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_grp(grp_idx)");
      return -1;
    }
    grp.grp_idx = nullptr;
  }
  return 0;
}

// Releases what the levels own before the array that holds the levels, because the list heads and
// the two pointers are stored inside its elements.
int kevr_itm_free_key(KEVR_ARRAY** key_lvl_arr) {
  if (key_lvl_arr == nullptr || *key_lvl_arr == nullptr) return 0;
  KEVR_ARRAY* a = *key_lvl_arr;
  auto* lv = static_cast<KEVR_ITM_KEYLVL*>(a->arr);
  // Elements are walked only when the array's element size matches the level type, and never
  // beyond its capacity: num 5 with maxarr 3 gives 3, and a different size gives 0, so that only
  // the array itself is released.
  const int n = a->size == int(sizeof(KEVR_ITM_KEYLVL)) ? (a->num < a->maxarr ? a->num : a->maxarr) : 0;
  for (int i = 0; i < n; ++i) {
    if (kevr_itm_free_itmlist(&lv[i].inpkey_list) != 0 || kevr_itm_free_itmlist(&lv[i].outkey_list) != 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_key");
      return -1;
    }
    std::free(lv[i].scdptr);
    std::free(lv[i].fndptr);
    // If a later level fails, the array stays, and another call passes over this level again; the
    // null pointers keep these blocks from being freed twice.
    lv[i].scdptr = lv[i].fndptr = nullptr;
  }
  if (kevr_obj_free_arr(key_lvl_arr, 0) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_key");
    return -1;
  }
  return 0;
}

// Releases memory only; kevr_itm_close closes the stored set before calling it. On failure the
// handle stays allocated and *ph still points to it, with the parts after the failing step
// untouched.
int kevr_itm_free_all(KEVR_ITM_HNDL** ph) {
  if (ph == nullptr || *ph == nullptr) return 0;
  KEVR_ITM_HNDL* h = *ph;
  auto fail = [](const char* step) {
    kevr_errprintf(9999, 50, 103, 0, step);
    return -1;
  };
  if (kevr_itm_free_grp(h) != 0) return fail("kevr_itm_free_all");
  // The groups' list heads are elements of this array, so kevr_itm_free_grp has to come first.
  if (kevr_obj_free_arr(&h->itm_grp_arr, 0) != 0) return fail("kevr_itm_free_all(itm_grp)");
  h->itm_grp = nullptr;
  if (kevr_itm_free_set(&h->itm_set, KEVR_FREE_OBJ_ALL) != 0) return fail("kevr_itm_free_all");
  if (kevr_itm_free_key(&h->key_lvl_arr) != 0) return fail("kevr_itm_free_all");
  h->key_lvl = nullptr;
  if (kevr_obj_free_arr(&h->itm_avail_arr, 0) != 0) return fail("kevr_itm_free_all(itm_avail)");
  h->itm_avail = nullptr;
  if (kevr_itm_free_cal(&h->cal_avail_arr) != 0) return fail("kevr_itm_free_all(cal_avail)");
  h->cal_avail = nullptr;
  if (kevr_itm_free_cal(&h->cal_shift_arr) != 0) return fail("kevr_itm_free_all(cal_shift)");
  h->cal_shift = nullptr;
  // The value 1 selects both the item index and the item-class index.
  if (kevr_itm_free_alt_itm_idx(h, 1) != 0) return fail("kevr_itm_free_all");
  // The source items of derived items and the exchange-rate items are the
  // handle's own as well.
  if (kevr_itm_free_itmlist(&h->src_list) != 0) return fail("kevr_itm_free_all(src_list)");
  for (KEVR_ITM** slot : {&h->exr_itm1, &h->exr_itm2, &h->exr_itm3, &h->exr_itm4})
    if (kevr_itm_free_itm(slot) != 0) return fail("kevr_itm_free_all(exr_itm)");
  std::free(h);
  *ph = nullptr;
  return 0;
}

int kevr_itm_close(KEVR_ITM_HNDL** ph) {
  static const char fn[] = "kevr_itm_close";
  if (ph == nullptr || *ph == nullptr) return 0;
  KEVR_ITM_SET* s = (*ph)->itm_set;
  // A kevrnum of -1 means no set is open, so only the memory is released. The range test on
  // settype protects the table index below.
  if (s != nullptr && s->kevrnum != -1 && s->settype > 0 && s->settype < KEVR_SET_TABLE_SIZE) {
    void* table[KEVR_SET_TABLE_SIZE] = {};
    table[s->settype] = s->db_struct;
    if (kevr_set_close(s->settype, s->kevrnum, s->setid, table) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    // Should the release below fail, a second call finds -1 here and does not close the same set
    // again.
    s->kevrnum = -1;
  }
  if (kevr_itm_free_all(ph) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}
