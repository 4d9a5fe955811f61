// Releasing a ZMB structure. The objects on a part's object list belong to the
// list and go with it: through the root's module templates (kevr_freemod) when
// the set is open, or directly (kevr_obj_free) without a root. What this layer
// allocated besides goes here: the hgic tables, the security row views (which
// only view the descriptor's security list) and the per-security tables, the
// series tables, and the mapped series built in memory.
#include <cstdlib>

#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "kevr_zmb_internal.h"

namespace kevr_zmb {

namespace {

// The object list, directly.
int drop_list(KEVR_OBJ_ELEM*& list, bool free_it) {
  int r = 0;
  if (free_it && list != nullptr) r = kevr_obj_free(list);
  list = nullptr;
  return r;
}

template <class T>
void free_table(T*& table) {
  std::free(table);
  table = nullptr;
}

// The series tables of the five kinds and the mapped series in them.
template <class P>
int drop_series(P* p) {
  int r = 0;
  for (int k = 0; k < kKinds; ++k) {
    Kind v = kind_of(p, k);
    KEVR_TIMESERIES** ts = *v.ts;
    if (ts != nullptr)
      for (int i = *v.num_ts; i < *v.num; ++i)
        if (ts[i] != nullptr && kevr_obj_free_ts(&ts[i], 0) != 0) r = -1;
    free_table(*v.ts);
    free_table(*v.data);
    *v.num = *v.num_ts = *v.num_map = 0;
  }
  return r;
}

}  // namespace

// A released part holds no record: its key copy is -2, the value the record
// key of the structure takes after a free, for the descriptor, information
// and opseg parts as for the item and security modules.
int drop_descrip(KEVR_ZMB_DESCRIP* d, bool list) {
  const int r = drop_list(d->obj_list, list);
  *d = KEVR_ZMB_DESCRIP{};
  d->zmbid = -2;
  return r;
}

int drop_info(KEVR_ZMB_INFO* info, bool list) {
  const int r = drop_list(info->obj_list, list);
  free_table(info->hgic_arr);
  free_table(info->hgic);
  *info = KEVR_ZMB_INFO{};
  info->zmbid = -2;
  return r;
}

int drop_item_mod(KEVR_ZMB_ITEM_MOD* m, bool list) {
  int r = drop_list(m->obj_list, list);
  if (drop_series(m) != 0) r = -1;
  kevr_zmb_init_item_mod(m);
  m->zmbid = -2;
  m->modid = -1;
  return r;
}

int drop_sec(KEVR_ZMB_SEC* s, bool list) {
  int r = drop_list(s->obj_list, list);
  if (s->security_row != nullptr)
    for (int j = 0; j < s->maxsec; ++j) std::free(s->security_row[j]);  // views: their records are the list's
  free_table(s->security_row);
  free_table(s->security);
  free_table(s->sechist_arr);
  free_table(s->sechist);
  free_table(s->sec_mthspt_arr);
  free_table(s->sec_mthspt);
  free_table(s->sec_msptfn_arr);
  free_table(s->sec_msptfn);
  free_table(s->sec_mdivfn_arr);
  free_table(s->sec_mdivfn);
  free_table(s->sec_spind_arr);
  free_table(s->sec_spind);
  free_table(s->idxcst_his_arr);
  free_table(s->idxcst_his);
  free_table(s->spidx_cst_arr);
  free_table(s->spidx_cst);
  if (drop_series(s) != 0) r = -1;
  *s = KEVR_ZMB_SEC{};
  s->zmbid = -2;
  return r;
}

int drop_opseg(KEVR_ZMB_OPSEG* o, bool list) {
  const int r = drop_list(o->obj_list, list);
  *o = KEVR_ZMB_OPSEG{};
  o->zmbid = -2;
  return r;
}

}  // namespace kevr_zmb

int kevr_zmb_free_item_mod(int kevrnum, int module_index, KEVR_ZMB_ITEM_MOD* m) {
  static const char* const fn = "kevr_zmb_free_item_mod";
  if (m == nullptr) return 0;
  if (m->obj_list != nullptr && kevr_freemod(kevrnum, module_index, m->obj_list) != 0) {
    kevr_errprintf(1606, 1106, 103, 0, "item_mod", fn);
    return -1;
  }
  m->obj_list = nullptr;
  if (kevr_zmb::drop_item_mod(m, false) != 0) {
    kevr_errprintf(9999, 80, 102, 0, "mapped item ts", fn);
    return -1;
  }
  return 0;
}

int kevr_zmb_free(int kevrnum, int setid, KEVR_ZMB* zmb) {
  static const char* const fn = "kevr_zmb_free";
  if (kevr_zmb::open_root(kevrnum, 1487, 1488, fn) == nullptr) return -1;
  int pos;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1489, 1490, &pos, fn);
  if (s == nullptr) return -1;
  if (zmb == nullptr) return 0;
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1491, 510, 1, 0, pos, kevrnum, fn);
    return 0;
  }
  if (zmb->setid != 0 && zmb->setid != s->setcode) {
    kevr_errprintf(1492, 1100, 101, 0, setid, s->settype, zmb->setid, fn);
    return -1;
  }
  KEVR_SETMOD** mems = kevr_zmb::members(s);
  for (int i = 0; mems != nullptr && i < s->moddesc.tabcount; ++i) {
    const KEVR_SETMOD* sm = mems[i];
    if (sm == nullptr || sm->modbit == 0 || (sm->modbit & zmb->loaded) != sm->modbit) continue;
    const kevr_zmb::Module* m = kevr_zmb::module_of_bit(sm->modbit);
    if (m == nullptr) {
      kevr_errprintf(1604, 1105, 101, 0, setid, kevrnum, sm->modbit, fn);
      return -1;
    }
    if (m->part == kevr_zmb::ITEM) {
      if (kevr_zmb_free_item_mod(kevrnum, sm->modnum, &(zmb->*(m->item))) != 0) {
        kevr_errprintf(m->loc_freemod, 1106, 103, 0, m->name, fn);
        return -1;
      }
    } else {
      KEVR_OBJ_ELEM** list = kevr_zmb::list_of(zmb, m->bit);
      if (*list != nullptr && kevr_freemod(kevrnum, sm->modnum, *list) != 0) {
        kevr_errprintf(m->loc_freemod, 1106, 103, 0, m->name, fn);
        return -1;
      }
      *list = nullptr;
      switch (m->part) {
        case kevr_zmb::DESCRIP: kevr_zmb::drop_descrip(&zmb->descrip, false); break;
        case kevr_zmb::INFO: kevr_zmb::drop_info(&zmb->info, false); break;
        case kevr_zmb::SEC: kevr_zmb::drop_sec(&zmb->sec, false); break;
        case kevr_zmb::OPSEG: kevr_zmb::drop_opseg(&zmb->opseg, false); break;
        case kevr_zmb::ITEM: break;
      }
    }
    zmb->loaded &= ~m->bit;
  }
  if (kevr_zmb_free_ref(&zmb->global) != 0) {
    kevr_errprintf(1605, 1106, 103, 0, "global", fn);
    return -1;
  }
  zmb->zmbid = -2;
  if (zmb->loaded == 0) zmb->setid = 0;
  return 0;
}
