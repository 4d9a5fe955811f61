// Releasing the three reference parts of a ZMB structure: their objects, their
// tables and their counts. The loaded flags stay.
#include <cstdlib>

#include "kevr_zmb_internal.h"
#include "kevr_zmb_refparts.h"

namespace kevr_zmb {

namespace {

// One group: `count` objects in `objs`, their element storage in `data`.
template <class T, class D, class F>
bool free_group(T**& objs, D**& data, int& count, F free_one) {
  // A load that fails before its table is allocated leaves objs null, so the loop is skipped. A
  // nonzero result from free_one returns at once and leaves the table pointers and the count as
  // they are.
  if (objs != nullptr) {
    for (int i = 0; i < count; ++i)
      if (objs[i] != nullptr && free_one(&objs[i]) != 0) return false;
    std::free(objs);
    objs = nullptr;
  }
  // The load fills this table with copies of each object's arr pointer, so only the table itself
  // is freed here. With both pointers null and the count 0 afterwards, a second call finds nothing
  // to do; the loads rely on this, since they release the part before reading and again on
  // failure.
  std::free(data);
  data = nullptr;
  count = 0;
  return true;
}

int free_row(KEVR_ROW** r) { return kevr_obj_free_row(r, 0); }
int free_ts(KEVR_TIMESERIES** t) { return kevr_obj_free_ts(t, 0); }
int free_arr(KEVR_ARRAY** a) { return kevr_obj_free_arr(a, 0); }

}  // namespace

// The && chain stops at the first group that fails: if exratd fails, the currency and both ecind
// groups are already empty, while exratd_text and both exratm groups are untouched.
bool free_global_part(KEVR_ZMB_GLOBAL* g) {
  return free_group(g->currency_row, g->currency, g->num_currency, free_row) &&
         free_group(g->ecind_mth_ts, g->ecind_mth, g->num_ecind_mth, free_ts) &&
         free_group(g->ecind_mth_text_ts, g->ecind_mth_text, g->num_ecind_mth_text, free_ts) &&
         free_group(g->exratd_ts, g->exratd, g->num_exratd, free_ts) &&
         free_group(g->exratd_text_ts, g->exratd_text, g->num_exratd_text, free_ts) &&
         free_group(g->exratm_ts, g->exratm, g->num_exratm, free_ts) &&
         free_group(g->exratm_text_ts, g->exratm_text, g->num_exratm_text, free_ts);
}

bool free_xpf_part(KEVR_ZMB_XPF_REF* x) {
  return free_group(x->refcode_arr, x->refcode, x->num_refcode, free_arr) &&
         free_group(x->refstat_arr, x->refstat, x->num_refstat, free_arr) &&
         free_group(x->refnum_arr, x->refnum, x->num_refnum, free_arr) &&
         free_group(x->refcat_arr, x->refcat, x->num_refcat, free_arr) &&
         free_group(x->refgic_arr, x->refgic, x->num_refgic, free_arr) &&
         free_group(x->refcal_arr, x->refcal, x->num_refcal, free_arr);
}

// The order is the file's order. The load reads the stored arrays back to back and puts the i-th
// into entry i, so swapping two entries would put rows under the wrong member. The names serve its
// out-of-memory report.
const CaRefArray kCaRefArrays[7] = {
    {&KEVR_ZMB_ZMB_CA_REF::zmb_data_grp_arr, "zmb_ca_ref->zmb_data_grp_arr"},
    {&KEVR_ZMB_ZMB_CA_REF::zmb_sub_data_grp_arr, "zmb_ca_ref->zmb_sub_data_grp_arr"},
    {&KEVR_ZMB_ZMB_CA_REF::zmb_data_grp_key_arr, "zmb_ca_ref->zmb_data_grp_key_arr"},
    {&KEVR_ZMB_ZMB_CA_REF::zmb_file_rlse_arr, "zmb_ca_ref->zmb_file_rlse_arr"},
    {&KEVR_ZMB_ZMB_CA_REF::qtn_ftp_grp_arr, "zmb_ca_ref->qtn_ftp_grp_arr"},
    {&KEVR_ZMB_ZMB_CA_REF::qtn_ftp_itm_arr, "zmb_ca_ref->qtn_ftp_itm_arr"},
    {&KEVR_ZMB_ZMB_CA_REF::kevr_itm_info_zmb_itm_xref_arr, "zmb_ca_ref->kevr_itm_info_zmb_itm_xref_arr"},
};

namespace {
template <class D>
void sync(D*& rows, const KEVR_ARRAY* a) {
  rows = a != nullptr ? static_cast<D*>(a->arr) : nullptr;
}
}  // namespace

// The row pointers are borrowed from the arrays and must be derived again whenever an array is
// replaced or released.
void sync_caref_rows(KEVR_ZMB_ZMB_CA_REF* c) {
  sync(c->zmb_data_grp, c->zmb_data_grp_arr);
  sync(c->zmb_sub_data_grp, c->zmb_sub_data_grp_arr);
  sync(c->zmb_data_grp_key, c->zmb_data_grp_key_arr);
  sync(c->zmb_file_rlse, c->zmb_file_rlse_arr);
  sync(c->qtn_ftp_grp, c->qtn_ftp_grp_arr);
  sync(c->qtn_ftp_itm, c->qtn_ftp_itm_arr);
  sync(c->kevr_itm_info_zmb_itm_xref, c->kevr_itm_info_zmb_itm_xref_arr);
}

bool free_caref_part(KEVR_ZMB_ZMB_CA_REF* c) {
  for (const CaRefArray& a : kCaRefArrays) {
    KEVR_ARRAY*& arr = c->*a.arr;
    if (arr != nullptr && kevr_obj_free_arr(&arr, 0) != 0) return false;
    arr = nullptr;
  }
  // With every array pointer now null, this turns the row pointers null too, so none still refers
  // to released rows.
  sync_caref_rows(c);
  return true;
}

}  // namespace kevr_zmb

// The argument must be the global member inside a KEVR_ZMB, because the enclosing structure is
// found by subtracting that member's offset; a separate KEVR_ZMB_GLOBAL would give a wrong
// address.
int kevr_zmb_free_ref(KEVR_ZMB_GLOBAL* global) {
  if (global == nullptr) return 0;
  // The global part is a member of a KEVR_ZMB; the two parts after it go too.
  KEVR_ZMB* zmb = reinterpret_cast<KEVR_ZMB*>(reinterpret_cast<char*>(global) - offsetof(KEVR_ZMB, global));
  if (!kevr_zmb::free_global_part(&zmb->global) || !kevr_zmb::free_xpf_part(&zmb->xpf_ref) ||
      !kevr_zmb::free_caref_part(&zmb->zmb_ca_ref)) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_zmb_free_ref");
    return -1;
  }
  return 0;
}
