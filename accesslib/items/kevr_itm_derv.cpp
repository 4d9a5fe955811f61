// Dispatch of derived items by their derivation code, and the lookups of
// sources and parameters and the scratch series every derivation shares.
#include "kevr_itm_derv.h"

#include <cstring>

#include "../kevr_ref_fields.h"
#include "../objects/kevr_objects.h"
#include "../storage/kevr_report.h"
#include "kevr_itm_load_util.h"

using namespace kevr_itm_detail;

int kevr_itm_map_derived(KEVR_ITM* itm) {
  static const char fn[] = "kevr_itm_map_derived";
  if (itm == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "KEVR_ITM", fn);
    return -1;
  }
  if (itm->data_itm_derv == nullptr) {
    kevr_errprintf(1576, 50, 103, 0, "DATA_ITM_DERV", fn);
    return -1;
  }
  const int code = itm->data_itm_derv->dervcd;
  // Tested before derv, so an item with code 0 passes even without a KEVR_ITM_DERV record; any
  // other code, known or not, needs one.
  if (code == 0) return 0;
  if (itm->derv == nullptr) {
    kevr_errprintf(1576, 50, 103, 0, "DERV", fn);
    return -1;
  }
  int rc = 0;
  switch (code) {
    case 50001: rc = kevr_itm_map_derived_lvl(itm); break;
    // Codes 50002 and 50003 share one routine and differ only in the position argument, as the
    // volume and cap pairs below differ only in their type.
    case 50002: rc = kevr_itm_map_derived_hdrrng(itm, 0); break;
    case 50003: rc = kevr_itm_map_derived_hdrrng(itm, 1); break;
    case 50004: rc = kevr_itm_map_derived_shr(itm); break;
    case 50005: rc = kevr_itm_map_derived_adj_values(itm); break;
    case 50006: rc = kevr_itm_map_derived_cret(itm); break;
    case 50007: rc = kevr_itm_map_derived_rshares(itm); break;
    case 50008: rc = kevr_itm_map_derived_mth_end(itm); break;
    case 50009: rc = kevr_itm_map_derived_volume(itm, 1); break;
    case 50010: rc = kevr_itm_map_derived_volume(itm, 2); break;
    case 50011: rc = kevr_itm_map_derived_cap(itm, 1); break;
    case 50012: rc = kevr_itm_map_derived_cap(itm, 2); break;
    case 51000: rc = kevr_itm_map_derived_event(itm); break;
    case 51001: rc = kevr_itm_map_derived_trans(itm); break;
    // An unknown code returns success without a report, so a new derivation has no effect until it
    // gets a case here.
    default: return 0;
  }
  // Only -1 counts as failure; a routine returning any other nonzero value would pass as success.
  if (rc == -1) {
    kevr_errprintf(2223, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

KEVR_ITM_PARAM_LIST* kevr_itm_map_derived_find_param(KEVR_ITM* itm, const char* name) {
  if (itm == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "KEVR_ITM", "kevr_itm_map_derived_find_param");
    return nullptr;
  }
  if (itm->derv == nullptr || name == nullptr) return nullptr;
  // The wanted name is cut to what the param field can hold beside a terminator, so an overlong
  // name is compared by its leading part.
  const std::string_view want(name, strnlen(name, sizeof(KEVR_ITM_PARAM::param) - 1));
  for (KEVR_ITM_PARAM_LIST* p = itm->derv->param_list; p != nullptr; p = p->next)
    if (p->param != nullptr && field(p->param->param) == want) return p;
  return nullptr;
}

void* kevr_itm_map_derived_find_src(KEVR_ITM* itm, const char* name) {
  static const char fn[] = "kevr_itm_map_derived_find_src";
  if (itm == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "KEVR_ITM", fn);
    return nullptr;
  }
  if (name == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "Item Name", fn);
    return nullptr;
  }
  // An item without a derivation record gives null with no report, unlike the null arguments
  // above.
  if (itm->derv == nullptr) return nullptr;
  const int n = itm->derv->src_arr != nullptr ? itm->derv->src_arr->num : 0;
  const std::string_view want = entry_name(name);
  for (int i = 0; i < n && itm->derv->src != nullptr; ++i) {
    const KEVR_ITM* s = itm->derv->src[i];
    // The first match ends the search even if its obj is null, so a null result can mean either no
    // such source or a source without an object.
    if (s != nullptr && entry_name(s->itm_name) == want) return s->obj;
  }
  return nullptr;
}

int kevr_itm_map_derived_init_ts(KEVR_TIMESERIES** ts, KEVR_TIMESERIES* model) {
  // The null tests come first because the call reads its whole layout from model; the report below
  // likewise falls back to size 0 when model is null.
  if (ts == nullptr || model == nullptr ||
      kevr_obj_init_ts(ts, model->arrtype, model->subtype, model->maxarr, model->caltype, model->size, model->cal,
                       nullptr) != 0) {
    kevr_errprintf(2221, 50, 103, 0, "kevr_itm_map_derived", model != nullptr ? model->size : 0);
    return -1;
  }
  return 0;
}

int kevr_itm_map_find_single_src(KEVR_ITM* itm, void** out) {
  static const char fn[] = "kevr_itm_map_find_single_src";
  // Cleared before the checks, so a caller that ignores the -1 finds null rather than a stale
  // pointer.
  if (out != nullptr) *out = nullptr;
  if (itm == nullptr || out == nullptr || itm->derv == nullptr || itm->derv->src_arr == nullptr ||
      itm->derv->src_arr->num != 1 || itm->derv->src == nullptr || itm->derv->src[0] == nullptr) {
    kevr_errprintf(1332, 50, 103, 0, "KEVR_ITM", fn);
    return -1;
  }
  *out = itm->derv->src[0]->obj;
  return 0;
}
