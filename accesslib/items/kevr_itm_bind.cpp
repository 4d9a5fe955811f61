// Binding an item to the object it presents: a stored item to its object in
// the set structure (the set type's pointer construction), a derived item to
// a series, array or row of its own, a constant or key item to a row of its
// own. Afterwards obj = src_obj, objtype is the object's kind and src_arr its
// element storage.
#include <cstring>

#include "../treasury/kevr_trs.h"
#include "../objects/kevr_objects.h"
#include "../merged/kevr_zmb.h"
#include "../objects/kevr_stored.h"
#include "../stocksets/kevr_ind.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_itm.h"
#include "kevr_itm_load_util.h"

int kevr_itm_bind_row(KEVR_ITM* itm, const void* data) {
  static const char fn[] = "kevr_itm_bind_row";
  if (itm == nullptr || itm->itm_info == nullptr || itm->itm_info->len <= 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  const KEVR_ITM_INFO& info = *itm->itm_info;
  KEVR_ROW* row = itm->own_obj == 1 ? static_cast<KEVR_ROW*>(itm->obj) : nullptr;
  if (kevr_obj_init_row(&row, info.type, info.*KEVR_ITM_INFO_SUBTYPE, info.len, nullptr) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (data != nullptr) std::memcpy(row->arr, data, size_t(info.len));
  itm->obj = itm->src_obj = row;
  itm->own_obj = 1;
  itm->objtype = KEVR_OBJ_ROW;
  itm->src_arr = row->arr;
  return 0;
}

namespace {

// The object a stored item's data-item row points to after the set type's
// pointer construction; null after a report.
void* construct(KEVR_ITM_HNDL* h, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_bind_itm";
  KEVR_ITM_SET* s = h != nullptr ? h->itm_set : nullptr;
  int rc = -1;
  if (s != nullptr && s->db_struct != nullptr) {
    switch (s->settype) {
      case KEVR_SETTYPE_STK:
        rc = kevr_stk_pointer_construction(static_cast<KEVR_STK_STRUCT*>(s->db_struct), itm->data_itm);
        break;
      case KEVR_SETTYPE_IND:
        rc = kevr_ind_pointer_construction(static_cast<KEVR_IND_STRUCT*>(s->db_struct), itm->data_itm);
        break;
      case KEVR_SETTYPE_ZMB:
        rc = kevr_zmb_pointer_construction(static_cast<KEVR_ZMB*>(s->db_struct), itm->data_itm);
        break;
      case KEVR_SETTYPE_TRS:
        rc = kevr_trs_pointer_construction(static_cast<KEVR_TRS*>(s->db_struct), itm->data_itm);
        break;
      default: break;
    }
  }
  // An object the structure does not hold (an empty slot) cannot be bound
  // either: the item would present nothing.
  if (rc != 0 || itm->data_itm->objptr == nullptr) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return nullptr;
  }
  return itm->data_itm->objptr;
}

}  // namespace

int kevr_itm_bind_itm(KEVR_ITM_HNDL* h, KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_bind_itm";
  if (itm == nullptr) {
    kevr_errline(stderr, "Error - NUll itm pointer in kevr_itm_bind_itm\n");
    return -1;
  }
  if (itm->data_itm == nullptr && itm->data_itm_derv == nullptr) {
    if (kevr_itm_bind_row(itm, nullptr) != 0) {
      kevr_errprintf(999, 50, 103, 0, fn);
      return -1;
    }
  } else if (itm->data_itm != nullptr && itm->data_itm_derv == nullptr) {
    void* obj = construct(h, itm);
    if (obj == nullptr) return -1;
    // An object of its own made by an earlier binding gives way to the set's.
    if (itm->own_obj == 1 && kevr_itm_release_own_obj(itm) != 0) return -1;
    itm->src_obj = obj;
  } else if (itm->data_itm_derv != nullptr && itm->data_itm == nullptr) {
    const KEVR_ITM_INFO* info = itm->itm_info;
    if (info == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    switch (itm->data_itm_derv->kind) {
      case KEVR_OBJ_TS: {
        KEVR_CAL* cal = itm->disp_cal != nullptr ? itm->disp_cal->cal : nullptr;
        auto* ts = itm->own_obj == 1 ? static_cast<KEVR_TIMESERIES*>(itm->obj) : nullptr;
        if (cal == nullptr ||
            kevr_obj_init_ts(&ts, info->type, info->*KEVR_ITM_INFO_SUBTYPE, cal->maxarr, KEVR_CAL_ARR_DATE, info->len,
                             cal, nullptr) != 0) {
          if (ts != nullptr) itm->obj = ts, itm->own_obj = 1;
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        itm->obj = ts;
        itm->own_obj = 1;
        if (kevr_util_clear_ts(ts, KEVR_CLEAR_SET) != 0) {
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        itm->src_obj = ts;
        break;
      }
      case KEVR_OBJ_ARR: {
        auto* a = itm->own_obj == 1 ? static_cast<KEVR_ARRAY*>(itm->obj) : nullptr;
        const int cap = itm->data_itm_derv->*KEVR_DATA_ITM_DERV_MAXARR;
        if (cap <= 0 || kevr_obj_init_arr(&a, info->type, info->*KEVR_ITM_INFO_SUBTYPE, cap, info->len, nullptr) != 0) {
          if (a != nullptr) itm->obj = a, itm->own_obj = 1;
          kevr_errprintf(9999, 50, 103, 0, fn);
          return -1;
        }
        itm->obj = itm->src_obj = a;
        itm->own_obj = 1;
        break;
      }
      case KEVR_OBJ_ROW:
        if (kevr_itm_bind_row(itm, nullptr) != 0) {
          kevr_errprintf(999, 50, 103, 0, fn);
          return -1;
        }
        break;
      default: break;  // no object: refused below
    }
  } else {
    kevr_errline(stderr, "Error - NULL data_itm and data_itm_derv pointers\n");
    return -1;
  }

  const int kind = itm->src_obj != nullptr ? *static_cast<const int*>(itm->src_obj) : 0;
  switch (kind) {
    case KEVR_OBJ_TS: itm->src_arr = static_cast<KEVR_TIMESERIES*>(itm->src_obj)->arr; break;
    case KEVR_OBJ_ARR: itm->src_arr = static_cast<KEVR_ARRAY*>(itm->src_obj)->arr; break;
    case KEVR_OBJ_ROW: itm->src_arr = static_cast<KEVR_ROW*>(itm->src_obj)->arr; break;
    default:
      kevr_errline(stderr, "Error - Invalid arrtype %d for itm %s found in kevr_itm_bind_itm\n", kind, itm->itm_name);
      return -1;
  }
  itm->obj = itm->src_obj;
  itm->objtype = kind;
  return 0;
}

namespace {

// Binds `itm` again to the data item of its name for `keyset` in the ZMB
// structure's reference; 0 or -1.
int rebind(KEVR_ITM_HNDL* h, KEVR_ZMB* zmb, KEVR_ITM* itm, int keyset, const char* fn) {
  int idx = -1;
  const int rc = kevr_data_itm_lookup(itm->itm_name, keyset, zmb, &idx);
  if (rc == -2) kevr_errline(stderr, "Error - keyset %d for item %s not found\n", keyset, itm->itm_name);
  if (rc == -1 || rc == -2 || idx < 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  itm->keyset = keyset;
  itm->data_itm = &static_cast<KEVR_DATA_ITM*>(zmb->ca_ref->kevr_data_itm_arr->arr)[idx];
  if (kevr_itm_bind_itm(h, itm) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

}  // namespace

int kevr_itm_bind_detailitm(KEVR_ITM_HNDL* h, const char* ent_class, int keyset) {
  static const char fn[] = "kevr_itm_bind_detailitm";
  if (h == nullptr || ent_class == nullptr || h->itm_set == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "hndl or ent_class", fn);
    return -1;
  }
  // Detail keys exist in merged (ZMB) sets only.
  if (h->itm_set->settype != KEVR_SETTYPE_ZMB || h->itm_set->db_struct == nullptr) {
    kevr_errprintf(9999, 1741, 101, 0, h->itm_set->settype, fn);
    return -1;
  }
  auto* zmb = static_cast<KEVR_ZMB*>(h->itm_set->db_struct);
  if (zmb->ca_ref == nullptr || zmb->ca_ref->kevr_data_itm_arr == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "zmb->ca_ref", fn);
    return -1;
  }
  const int ngrp = h->itm_grp_arr != nullptr && h->itm_grp != nullptr ? h->itm_grp_arr->num : 0;
  for (int g = 0; g < ngrp; ++g) {
    KEVR_ITM_GRP& grp = h->itm_grp[g];
    if (grp.itm_list == nullptr || grp.grp_info == nullptr ||
        std::strncmp(grp.grp_info->ent_class, ent_class, sizeof grp.grp_info->ent_class) != 0)
      continue;
    // The keyset element stands for the new keyset: its reference row (the
    // keyset's tag, which readers show beside the rows) follows.
    if (grp.keyset_elem != nullptr) {
      grp.keyset_elem->keyset = keyset;
      if (const KEVR_KEYSET* ks = kevr_itm_detail::find_keyset(h->ca_ref, keyset))
        grp.keyset_elem->keyset_ref = const_cast<KEVR_KEYSET*>(ks);
    }
    const char kind = grp.grp_info->grp_kind[0];
    if (kind != 'S' && kind != 'T') {
      for (KEVR_ITM* it = grp.itm_list; it != nullptr; it = it->next)
        if (rebind(h, zmb, it, keyset, fn) != 0) return -1;
      continue;
    }
    // A structure item and its members, which present its object.
    for (KEVR_ITM* st = grp.struct_list; st != nullptr; st = st->next) {
      if (rebind(h, zmb, st, keyset, fn) != 0) return -1;
      if (st->mbr_next != nullptr) st->disp_cal = st->mbr_next->disp_cal;
      for (KEVR_ITM* m = st->mbr_next; m != nullptr; m = m->mbr_next) {
        m->src_obj = st->src_obj;
        m->obj = st->obj;
        m->src_arr = st->src_arr;
        m->objtype = st->objtype;
        m->keyset = keyset;
      }
    }
  }
  return 0;
}
