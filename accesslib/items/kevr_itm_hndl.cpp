// The item handle, its items and groups: creation with their initial values,
// the groups and available items of the handle's application, the default
// date range from the database cut date, clearing one item's object and the
// release of item records with what they own.
#include <cstdlib>
#include <cstring>

#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../objects/kevr_cmp.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"
#include "kevr_itm_util.h"

using namespace kevr_itm_detail;

// Allocates a handle when *ph is null, otherwise resets the one passed in. The reset zeroes the
// record without releasing anything, so a reused handle must own nothing, and it must come from
// malloc if kevr_itm_free_all is to release it.
int kevr_itm_init_hndl(KEVR_ITM_HNDL** ph) {
  if (ph == nullptr) return -1;
  if (*ph == nullptr) {
    *ph = static_cast<KEVR_ITM_HNDL*>(std::malloc(sizeof(KEVR_ITM_HNDL)));
    if (*ph == nullptr) {
      kevr_errline(stderr, "Error - fail mallocing KEVR_ITM_HNDL in kevr_itm_init_hndl\n");
      return -1;
    }
  }
  KEVR_ITM_HNDL* h = *ph;
  std::memset(h, 0, sizeof *h);
  // These defaults must follow the memset, which would wipe them. With beg_date at 0 and end_date
  // at 99999999 the range is open at both ends until dates are set.
  h->cur_key = h->cur_detail_key = h->reserved_key = -1;
  h->end_date = 99999999;
  set_text(h->keyset_mode, sizeof h->keyset_mode, "TAG");
  set_text(h->fiscal_mode, sizeof h->fiscal_mode, "C");
  set_text(h->currency_mode, sizeof h->currency_mode, "REP");
  set_text(h->exr_currency, sizeof h->exr_currency, "CAD");
  set_text(h->fill_flg, sizeof h->fill_flg, "Y");
  set_text(h->db_kind, sizeof h->db_kind, "USSTK");
  return 0;
}

// Works like kevr_itm_init_hndl. The zeroed record owns no object, working copy or derivation, so
// kevr_itm_free_itm can release it even if it was never bound.
int kevr_itm_init_itm(KEVR_ITM** pitm) {
  if (pitm == nullptr) return -1;
  if (*pitm == nullptr) {
    *pitm = static_cast<KEVR_ITM*>(std::malloc(sizeof(KEVR_ITM)));
    if (*pitm == nullptr) {
      kevr_errline(stderr, "Error - fail mallocing KEVR_ITM in kevr_itm_init_itm\n");
      return -1;
    }
  }
  KEVR_ITM* it = *pitm;
  std::memset(it, 0, sizeof *it);
  it->keyset = -1;
  it->end_date = 99999999;
  // The begin index starts above the end index, which marks the range as empty.
  it->begind = 99999999;
  it->endind = 0;
  return 0;
}

// Counts the application's rows, allocates exactly that many groups, fills them and then loads the
// available items. It runs once per handle: an existing group array is refused. If loading the
// available items fails, the groups stay in the handle for kevr_itm_free_all.
int kevr_itm_init_grp(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_init_grp";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  if (h->itm_grp_arr != nullptr) {
    kevr_errline(stderr, "Error - itm_grp_arr is not NULL in kevr_itm_init_grp\n");
    return -1;
  }
  KEVR_ARRAY* info_arr = h->ca_ref != nullptr ? h->ca_ref->kevr_grp_info_arr : nullptr;
  const int nrows = rows_of<KEVR_GRP_INFO>(info_arr);
  KEVR_GRP_INFO* rows = elements<KEVR_GRP_INFO>(info_arr);
  int count = 0;
  // Rows with sequence number 0 are left out. The filling loop below applies the same test, so it
  // cannot write more groups than were counted here.
  for (int i = 0; i < nrows; ++i)
    if (rows[i].app_id == h->app_id && rows[i].grp_seq_num != 0) ++count;
  if (count == 0) {
    kevr_errline(stderr, "Error - no available groups for app_id %d\n", h->app_id);
    return -1;
  }
  if (kevr_obj_init_arr(&h->itm_grp_arr, KEVR_ITM_GRP_NUM, 0, count, int(sizeof(KEVR_ITM_GRP)), nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  h->itm_grp = elements<KEVR_ITM_GRP>(h->itm_grp_arr);
  int n = 0;
  for (int i = 0; i < nrows; ++i) {
    if (rows[i].app_id != h->app_id || rows[i].grp_seq_num == 0) continue;
    KEVR_ITM_GRP& g = h->itm_grp[n++];
    std::memset(&g, 0, sizeof g);
    // The group points to the reference row itself and keeps no copy, so the reference rows must
    // stay in place while the group is in use.
    g.grp_info = &rows[i];
    g.reserved_int[1] = -1;
    set_text(g.keyset_mode, sizeof g.keyset_mode, "TAG");
    g.out = stdout;
  }
  h->itm_grp_arr->num = n;
  // The groups must be in their final order before kevr_itm_init_availitm runs, since it assigns
  // an item to the first group whose name matches.
  std::qsort(h->itm_grp, size_t(n), sizeof(KEVR_ITM_GRP), kevr_cmp_itm_grp);
  if (kevr_itm_init_availitm(h) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// Lists the items the application may request, each with the number of its group. It needs the
// groups that kevr_itm_init_grp has loaded and sorted, and refuses to replace an existing list.
int kevr_itm_init_availitm(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_init_availitm";
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", fn);
    return -1;
  }
  if (h->itm_avail_arr != nullptr) {
    kevr_errline(stderr, "Error - itm_avail_arr is not NULL in kevr_itm_init_availitm\n");
    return -1;
  }
  if (h->itm_grp_arr == nullptr) {
    kevr_errline(stderr, "Error - itm_grp_arr is NULL in kevr_itm_init_availitm\n");
    return -1;
  }
  const int ngrp = h->itm_grp_arr->num;
  if (ngrp <= 0 || h->itm_grp == nullptr) {
    kevr_errline(stderr, "Error - no groups loaded in kevr_itm_init_availitm\n");
    return -1;
  }
  KEVR_ARRAY* mbr_arr = h->ca_ref != nullptr ? h->ca_ref->kevr_itm_mbr_arr : nullptr;
  const int nrows = rows_of<KEVR_ITM_MBR>(mbr_arr);
  KEVR_ITM_MBR* rows = elements<KEVR_ITM_MBR>(mbr_arr);
  // The first group (in group order) of each member row's group name; -1 when
  // the row's group is not one of the application's.
  auto group_of = [&](const KEVR_ITM_MBR& r) {
    // Comparing at most the width of the name field also copes with a name that fills it without a
    // terminator. The linear search runs for each matching row in both passes.
    for (int g = 0; g < ngrp; ++g)
      if (std::strncmp(h->itm_grp[g].grp_info->grp_name, r.grp_name, sizeof r.grp_name) == 0) return g;
    return -1;
  };
  // A member row whose group was left out, for instance because its sequence number is 0, gets -1
  // and is not counted. The second pass skips the same rows, so n ends equal to count.
  int count = 0;
  for (int i = 0; i < nrows; ++i)
    if (rows[i].app_id == h->app_id && group_of(rows[i]) >= 0) ++count;
  if (count == 0) {
    kevr_errline(stderr, "Error - no available data items for app_id %d\n", h->app_id);
    return -1;
  }
  if (kevr_obj_init_arr(&h->itm_avail_arr, KEVR_ITM_AVAIL_NUM, 0, count, int(sizeof(KEVR_ITM_AVAIL)), nullptr) !=
      0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  h->itm_avail = elements<KEVR_ITM_AVAIL>(h->itm_avail_arr);
  int n = 0;
  for (int i = 0; i < nrows; ++i) {
    if (rows[i].app_id != h->app_id) continue;
    const int g = group_of(rows[i]);
    if (g < 0) continue;
    KEVR_ITM_AVAIL& a = h->itm_avail[n++];
    std::memset(&a, 0, sizeof a);
    set_text(a.itm_name, sizeof a.itm_name, rows[i].itm_name);
    // What is stored is the group's sequence number, not its position: with groups numbered 10 and
    // 20, an item of the second gets 20 and not 1.
    a.grp_num = h->itm_grp[g].grp_info->grp_seq_num;
  }
  h->itm_avail_arr->num = n;
  std::qsort(h->itm_avail, size_t(n), sizeof(KEVR_ITM_AVAIL), kevr_cmp_itm_avail);
  return 0;
}

// Sets the default range to the year that ends at the set's cut date. A nonzero daterng_flg keeps
// the dates already in the handle, and then no set is needed. Otherwise root_info must have been
// filled, as kevr_itm_load_set does.
int kevr_itm_set_hndl_daterng(KEVR_ITM_HNDL* h) {
  if (h == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl", "kevr_itm_set_hndl_daterng");
    return -1;
  }
  if (h->daterng_flg != 0) return 0;
  if (h->itm_set == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "itm_set", "kevr_itm_set_hndl_daterng");
    return -1;
  }
  char text[sizeof h->itm_set->root_info.cutoff_date];
  set_text(text, sizeof text, h->itm_set->root_info.cutoff_date);
  const long cut = kevr_cutoff_date_value(text);
  // The lower limit keeps the begin date positive after 10000 is taken off; the upper one excludes
  // 99999999, the open end date given by kevr_itm_init_hndl.
  if (cut < 10000001 || cut > 99999998) {
    kevr_errline(stderr, "Error - invalid cut date %s\n", text);
    return -1;
  }
  h->end_date = int(cut);
  // Dates are numbers in year, month, day order, so 10000 is one year: a cut date of 20231229
  // gives a begin date of 20221229.
  h->beg_date = int(cut) - 10000;
  return 0;
}

// Clears the item's object in place with the routine for its objtype; the item keeps the object.
int kevr_itm_clear_itm(KEVR_ITM* itm, int flag) {
  static const char fn[] = "kevr_itm_clear_itm";
  if (itm == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "itm", fn);
    return -1;
  }
  // Items of global scope keep their contents from one read to the next. The test comes before the
  // switch, so such an item succeeds even when its objtype is none of the three kinds.
  if (itm->itm_info != nullptr && std::strncmp(itm->itm_info->scope, "GBL", sizeof itm->itm_info->scope) == 0)
    return 0;
  int rc = 0;
  switch (itm->objtype) {
    case KEVR_OBJ_TS: rc = kevr_util_clear_ts(static_cast<KEVR_TIMESERIES*>(itm->obj), flag); break;
    case KEVR_OBJ_ROW: rc = kevr_util_clear_row(static_cast<KEVR_ROW*>(itm->obj), flag); break;
    case KEVR_OBJ_ARR: rc = kevr_util_clear_arr(static_cast<KEVR_ARRAY*>(itm->obj), flag); break;
    default:
      kevr_errline(stderr, "Error - invalid objtype %d in kevr_itm_clear_itm\n", itm->objtype);
      return -1;
  }
  if (rc != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// Releases only the members of the element. The element itself stays valid, so kevr_itm_free_grp
// can still step to its next before it releases the element list.
int kevr_itm_free_keyset_elem(KEVR_ITM* elem) {
  if (elem == nullptr) {
    kevr_errline(stderr, "Error - NUll keyset pointer in kevr_itm_free_keyset_elem\n");
    return -1;
  }
  return kevr_itm_free_itmlist(&elem->mbr_next);
}

// ---- Release of item records ----------------------------------------------------------

namespace {

// The kind is read from the object and not from the item's objtype, so this serves working copies
// too, for which the item records no separate kind. An unknown kind gives -1 and frees nothing.
int free_object(void** pobj) {
  if (*pobj == nullptr) return 0;
  // Every object starts with its kind.
  int rc = 0;
  switch (*static_cast<const int*>(*pobj)) {
    case KEVR_OBJ_TS: rc = kevr_obj_free_ts(reinterpret_cast<KEVR_TIMESERIES**>(pobj), 0); break;
    case KEVR_OBJ_ARR: rc = kevr_obj_free_arr(reinterpret_cast<KEVR_ARRAY**>(pobj), 0); break;
    case KEVR_OBJ_ROW: rc = kevr_obj_free_row(reinterpret_cast<KEVR_ROW**>(pobj), 0); break;
    default: rc = -1; break;
  }
  return rc;
}

// Goes on after a failure and reports it at the end, so one parameter that cannot be released does
// not keep the rest. The record itself is freed either way.
int free_derv(KEVR_ITM_DERV** pderv) {
  KEVR_ITM_DERV* d = *pderv;
  if (d == nullptr) return 0;
  int rc = 0;
  // The source array holds pointers to items of the handle's source list,
  // which that list releases.
  if (d->src_arr != nullptr && kevr_obj_free_arr(&d->src_arr, 0) != 0) rc = -1;
  for (KEVR_ITM_PARAM_LIST* p = d->param_list; p != nullptr;) {
    // The link is read before the node is freed, as it would be gone afterwards.
    KEVR_ITM_PARAM_LIST* next = p->next;
    if (p->value != nullptr && kevr_obj_free_row(&p->value, 0) != 0) rc = -1;
    std::free(p);
    p = next;
  }
  std::free(d);
  *pderv = nullptr;
  return rc;
}

}  // namespace

// Does nothing unless own_obj is 1, so it can be called for items that only present another's
// object. Success resets own_obj, which makes a second call harmless.
int kevr_itm_release_own_obj(KEVR_ITM* it) {
  if (it == nullptr || it->own_obj != 1) return 0;
  // When the source pointers refer to the object about to be freed, they are dropped first so that
  // they do not outlive it.
  if (it->src_obj == it->obj) {
    it->src_obj = nullptr;
    it->src_arr = nullptr;
  }
  if (free_object(&it->obj) != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_release_own_obj");
    return -1;
  }
  it->own_obj = 0;
  it->objtype = 0;
  return 0;
}

// Releases one record and what it owns, without following next or mbr_next; list callers must save
// the link beforehand. On failure the record is kept and *pitm still points to it.
int kevr_itm_free_itm(KEVR_ITM** pitm) {
  if (pitm == nullptr || *pitm == nullptr) return 0;
  KEVR_ITM* it = *pitm;
  int rc = 0;
  // Only an object the item's binding made is its own: stored items present
  // objects of the set structure, members their structure's, keyset
  // elements an item's.
  // A shifted item presents its working copy: the object it was bound to
  // comes back first, so each of the two is released once.
  if (it->work_obj != nullptr && it->obj == it->work_obj) {
    // Take an item bound to S that presents its copy W: obj becomes S again, the next step frees S
    // if the item owns it, and the step after that frees W. If S belongs to another owner, only W
    // is freed.
    it->obj = it->src_obj;
    it->src_arr = nullptr;
  }
  if (kevr_itm_release_own_obj(it) != 0) rc = -1;
  if (it->work_obj != nullptr && it->work_obj != it->obj && free_object(&it->work_obj) != 0) rc = -1;
  if (free_derv(&it->derv) != 0) rc = -1;
  if (rc != 0) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_itm_free_itm");
    return -1;
  }
  std::free(it->own_info);
  std::free(it);
  *pitm = nullptr;
  return 0;
}

// The head moves on after each release, so on failure it points to the item that could not be
// released and the list from there is still intact.
int kevr_itm_free_itmlist(KEVR_ITM** head) {
  if (head == nullptr) return 0;
  while (*head != nullptr) {
    KEVR_ITM* next = (*head)->next;
    if (kevr_itm_free_itm(head) != 0) return -1;
    *head = next;
  }
  return 0;
}
