// The modules a handle's set is opened with: the set type's starting modules
// (those every read needs) and the module of every item the handle serves,
// so that a read loads exactly the modules that hold its items. An item's
// module comes from the reference's time-series sources of the set, else from
// the module of its data item when that module belongs to the set (a merged
// set's reference parts are none).
#include <initializer_list>
#include <string_view>

#include "../merged/kevr_zmb.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_stored.h"
#include "../stocksets/kevr_ind.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load_util.h"
#include "kevr_itm_open.h"

using namespace kevr_itm_detail;

namespace {

// The modules every read of a set type loads; -1 for a set type that the
// handle cannot read by items.
int starting_mask(int settype) {
  switch (settype) {
    case KEVR_SETTYPE_STK: return STK_HEAD | STK_EVENTS | STK_PRICES;
    case KEVR_SETTYPE_IND: return IND_HEAD | IND_REBALS | IND_LISTS;
    case KEVR_SETTYPE_ZMB: return 0x1;  // the descriptor module
    case KEVR_SETTYPE_TRS: return 0x1;  // the descriptor module
    default: return -1;
  }
}

bool ready(const KEVR_ITM_HNDL* h) {
  return h != nullptr && h->itm_set != nullptr && h->itm_set->db_struct != nullptr && h->itm_idx_arr != nullptr;
}

int records_of(const KEVR_ARRAY* a) { return rows_of<KEVR_ITM_CALRNG>(a); }

}  // namespace

int kevr_itm_get_itm_wanted(KEVR_ITM_HNDL* h, KEVR_ITM* itm, int* wanted) {
  static const char fn[] = "kevr_itm_get_itm_wanted";
  if (wanted != nullptr) *wanted = 0;
  if (!ready(h) || itm == nullptr || wanted == nullptr) return -1;
  const KEVR_CA_REF* ref = h->ca_ref;
  const KEVR_ITM_SET* s = h->itm_set;
  if (ref == nullptr) return -1;
  const KEVR_ARRAY* tsp = ref->kevr_tsp_src_arr;
  if (const int n = rows_of<KEVR_TSP_SRC>(tsp); n > 0) {
    KEVR_TSP_SRC key{};
    key.setid = s->setid;
    set_text(key.itm_name, sizeof key.itm_name, itm->itm_name);
    const int at = kevr_bsearch(&key, tsp->arr, n, tsp->size, kevr_cmp_tsp_src, KEVR_SEARCH_EXACT);
    if (at >= 0) {
      *wanted = elements<KEVR_TSP_SRC>(tsp)[at].wanted;
      return 0;
    }
  }
  const KEVR_DATA_ITM* d = find_data_itm(ref, itm->keyset, itm->itm_name);
  if (d == nullptr) return 0;
  // A merged set's reference parts are loaded with the set, not as modules.
  if (s->settype == KEVR_SETTYPE_ZMB && (d->modid == ZMB_GLOBAL_ID || d->modid == ZMB_XPF_REF_ID)) return 0;
  KEVR_CA_MOD_ID* mod = nullptr;
  const int rc = kevr_ref_mod_id_lookup(h->ca_ref, d->modid, &mod);
  if (rc == -1) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  if (mod == nullptr) {
    kevr_errline(stderr, "Error - modid %d not found in KEVR_CA_MOD_ID\n", d->modid);
    return -1;
  }
  if (mod->setid == s->setid) *wanted = mod->modbit;
  return 0;
}

int kevr_itm_set_wanted(KEVR_ITM_HNDL* h) {
  static const char fn[] = "kevr_itm_set_wanted";
  if (!ready(h)) return -1;
  KEVR_ITM_SET* s = h->itm_set;
  const int start = starting_mask(s->settype);
  if (start < 0) {
    kevr_errline(stderr, "Error - Invalid settype %d found in kevr_itm_set_wanted\n", s->settype);
    return -1;
  }
  s->wanted = start;
  auto add = [&](KEVR_ITM* it) {
    if (it->keyset < 0) return true;
    int bits = 0;
    if (kevr_itm_get_itm_wanted(h, it, &bits) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return false;
    }
    s->wanted |= bits;
    return true;
  };
  auto add_list = [&](KEVR_ITM* it) {
    for (; it != nullptr; it = it->next)
      if (!add(it)) return false;
    return true;
  };
  const int nidx = h->itm_idx_arr->num;
  for (int i = 0; i < nidx && h->itm_idx != nullptr; ++i)
    if (!add(h->itm_idx[i])) return -1;
  for (const KEVR_ARRAY* a : {h->cal_avail_arr, h->cal_shift_arr})
    for (int i = 0, n = records_of(a); i < n; ++i) {
      const KEVR_ITM_CALRNG& r = elements<KEVR_ITM_CALRNG>(a)[i];
      if (!add_list(r.cal_list) || !add_list(r.fyr_list)) return -1;
      // The currency-code items of translated money items are read with them.
      if (!add_list(r.curcd) || !add_list(r.curcdm) || !add_list(r.curcddvm)) return -1;
    }
  if (!add_list(h->src_list)) return -1;
  // Reads through the links of a merged set need its descriptor item modules.
  if (s->settype == KEVR_SETTYPE_ZMB && (field(h->keytype) == "apermno" || field(h->keytype) == "ppermno"))
    s->wanted |= 0x4 | 0x8;
  return 0;
}
