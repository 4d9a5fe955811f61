// The table of type names and numbers: set types, object kinds, element types,
// record structures, subtypes, index module masks and weighting methods.
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_objects.h"

namespace {

// One entry of the lookup table, pairing a spelling with its number. The entry does not record
// which family it belongs to; only the grouping in the table shows that.
struct TypeName {
  // Must be written in lower case, because the lookup lowers only the caller's text and then
  // compares exactly; an entry with a capital letter could never be found. It points to a string
  // literal, so it is never released.
  const char* name;
  // Not unique across the table: 1 stands for "stk", "source", "kevr_float_num" and
  // "kevr_price_num" among others, so a number alone cannot be turned back into a name. No entry
  // uses -1, which keeps that value free to signal failure.
  int number;
};

// Searched in this order; the families' numbers overlap, the caller knows which
// family it asks for.
const TypeName kTypeNames[] = {
    // set types
    {"cal", 0}, {"stk", 1}, {"qtn", 2}, {"ind", 3}, {"zmb", 4},
    {"kevr_set_cal_num", 0}, {"kevr_set_stk_num", 1}, {"kevr_set_qtn_num", 2},
    {"kevr_set_ind_num", 3}, {"kevr_set_zmb_num", 4},
    // set operations
    {"source", 1}, {"target", 2}, {"union", 3}, {"intersect", 4}, {"trim", 5},
    // object kinds
    {"kevr_cal_num", 1}, {"kevr_row_num", 5}, {"kevr_array_num", 3}, {"kevr_timeseries_num", 2},
    // element types
    {"kevr_float_num", 1}, {"kevr_integer_num", 2}, {"kevr_short_num", 3},
    {"kevr_double_num", 4}, {"kevr_character_num", 5}, {"kevr_char_num", 6},
    // calendar structures
    {"kevr_config_cal_num", 12}, {"kevr_cal_arr_dtrng_num", 22}, {"kevr_cal_arr_tmrng_num", 23},
    {"kevr_cal_arr_time_num", 24},
    // stock structures
    {"kevr_stk_header_num", 50}, {"kevr_stk_name_num", 51}, {"kevr_stk_dist_num", 52},
    {"kevr_stk_share_num", 53}, {"kevr_stk_delist_num", 54}, {"kevr_stk_nasdin_num", 55},
    {"kevr_stk_port_num", 56}, {"kevr_stk_group_num", 57}, {"kevr_time_text_num", 59},
    // QTN structures
    {"kevr_qtn_header_num", 100}, {"kevr_qtn_name_num", 101}, {"kevr_qtn_perdes_num", 102},
    {"kevr_qtn_geoseg_num", 107}, {"kevr_qtn_fundper_num", 109}, {"kevr_qtn_segids_num", 103},
    {"kevr_qtn_segitems_num", 104}, {"kevr_qtn_ftnt_num", 105}, {"kevr_qtn_link_num", 106},
    // index structures
    {"kevr_ind_header_num", 200}, {"kevr_ind_rebal_num", 201}, {"kevr_ind_list_num", 202},
    // QTN segment structures
    {"kevr_qtn_segcur_num", 110}, {"kevr_qtn_segsrc_num", 111}, {"kevr_qtn_segprod_num", 112},
    {"kevr_qtn_segcust_num", 113}, {"kevr_qtn_segdtl_num", 114}, {"kevr_qtn_segitm_num", 115},
    {"kevr_qtn_segnaics_num", 116}, {"kevr_qtn_seggeo_num", 117}, {"kevr_qtn_sic_num", 108},
    // subtypes
    {"kevr_price_num", 1}, {"kevr_return_num", 2}, {"kevr_level_num", 3}, {"kevr_weight_num", 4},
    {"kevr_wret_num", 5}, {"kevr_volume_num", 6}, {"kevr_count_num", 7}, {"kevr_shares_num", 8},
    {"kevr_stat_num", 9}, {"kevr_summary_num", 10}, {"kevr_iaitem_num", 11},
    {"kevr_iqitem_num", 12}, {"kevr_baitem_num", 13}, {"kevr_bqitem_num", 14},
    {"kevr_shares_adj_num", 15}, {"kevr_volume_adj_num", 16}, {"kevr_price_adj_num", 17},
    {"kevr_return_xs_num", 18}, {"kevr_return_wr_num", 19}, {"kevr_shares_raw_num", 20},
    {"kevr_shares_imp_num", 0},
    {"kevr_dists_num", 22}, {"kevr_dists_adj_num", 23}, {"kevr_delist_adj_num", 24},
    {"kevr_flag_num", 25}, {"kevr_date_num", 26}, {"kevr_return_cum_num", 27},
    {"kevr_port_port_num", 28}, {"kevr_port_stat_num", 29}, {"kevr_cap_num", 30},
    {"kevr_sub_shrcd_num", 31}, {"kevr_sub_exchcd_num", 32}, {"kevr_sub_siccd_num", 33},
    {"kevr_sub_ncusip_num", 34}, {"kevr_sub_ticker_num", 35}, {"kevr_sub_comnam_num", 36},
    {"kevr_sub_shrcls_num", 37}, {"kevr_sub_trtscd_num", 38}, {"kevr_sub_nmsind_num", 39},
    {"kevr_sub_mmcnt_num", 40}, {"kevr_sub_nsdinx_num", 41}, {"kevr_delist_num", 42},
    {"kevr_sub_ftnt_num", 43}, {"kevr_sub_dnum_num", 44}, {"kevr_sub_coname_num", 45},
    {"kevr_sub_smbl_num", 46}, {"kevr_sub_zlist_num", 47},
    {"kevr_subtype_num", 0},
    {"kevr_faitem_num", 50}, {"kevr_fqitem_num", 51}, {"kevr_sub_ftnt_num", 43},
    {"kevr_qtn_css_num", 118}, {"kevr_sub_qtn_gics_num", 56}, {"kevr_sub_qtn_cpspin_num", 57},
    // index module masks
    {"ind_info", 7}, {"ind_returns", 896}, {"ind_levels", 7168}, {"ind_counts", 120},
    {"ind_results", 169}, {"ind_aresults", 297}, {"ind_iresults", 553}, {"ind_std", 505},
    {"ind_all", 8191},
    // index weighting methods
    {"ind_weight_user", 1}, {"ind_weight_value", 2}, {"ind_weight_equal", 3},
    {"ind_weight_period", 11}, {"ind_weight_rebal", 12}, {"ind_weight_assign", 13},
    // portfolio positions
    {"kevr_port_beg", 1}, {"kevr_port_end", 0},
    // ZMB structures
    {"kevr_zmb_master_num", 300}, {"kevr_zmb_company_num", 301}, {"kevr_zmb_idx_index_num", 302},
    {"kevr_zmb_spind_num", 303}, {"kevr_zmb_security_num", 304}, {"kevr_zmb_link_num", 305},
    {"kevr_zmb_linkused_num", 306}, {"kevr_zmb_linkrng_num", 307}, {"kevr_zmb_comphist_num", 310},
    {"kevr_zmb_adjfact_num", 311}, {"kevr_zmb_hgic_num", 312}, {"kevr_zmb_offtitl_num", 313},
    {"kevr_zmb_filedate_num", 314}, {"kevr_zmb_ipcd_num", 315}, {"kevr_zmb_sechist_num", 320},
    {"kevr_zmb_sec_mthspt_num", 321}, {"kevr_zmb_sec_mth_fn_num", 322},
    {"kevr_zmb_sec_spind_num", 323}, {"kevr_zmb_idxcst_his_num", 324},
    {"kevr_zmb_spidx_cst_num", 325}, {"kevr_zmb_textitem_num", 331}, {"kevr_zmb_ftnt_num", 330},
    {"kevr_zmb_stored_num", 332}, {"kevr_zmb_overflow_num", 334}, {"kevr_zmb_currency_num", 333},
    {"kevr_zmb_refcode_num", 340}, {"kevr_zmb_refnum_num", 341}, {"kevr_zmb_refstat_num", 342},
    {"kevr_zmb_refcat_num", 343}, {"kevr_zmb_refgic_num", 344}, {"kevr_zmb_refcal_num", 345},
    {"kevr_zmb_data_grp_num", 350}, {"kevr_zmb_sub_data_grp_num", 351},
    {"kevr_zmb_data_grp_key_num", 352}, {"kevr_zmb_file_rlse", 353}, {"qtn_ftp_grp", 354},
    {"qtn_ftp_itm", 355}, {"kevr_itm_info_zmb_itm_xref", 356},
    // reference and item structures
    {"kevr_ca_set_type_num", 400}, {"kevr_ca_arr_type_num", 401}, {"kevr_ca_sub_type_num", 402},
    {"kevr_ca_obj_type_num", 403}, {"kevr_ca_scd_id_num", 404}, {"kevr_ca_set_id_num", 405},
    {"kevr_ca_mod_id_num", 406}, {"kevr_ca_itm_mod_num", 407}, {"kevr_ca_obj_id_num", 408},
    {"kevr_ca_cal_num", 409}, {"kevr_ca_cal_id_num", 410}, {"kevr_ca_cal_freq_num", 411},
    {"kevr_itm_app_num", 420}, {"kevr_itm_type_num", 421}, {"kevr_itm_cal_num", 422},
    {"kevr_keyset_num", 423}, {"kevr_ent_class_num", 424}, {"kevr_keytype_info_num", 425},
    {"kevr_keytype_elem_num", 426}, {"kevr_keytype_map_num", 427}, {"kevr_keytype_itm_num", 428},
    {"kevr_grp_info_num", 430}, {"kevr_grp_struct_num", 431}, {"kevr_grp_mbr_num", 432},
    {"kevr_itm_info_num", 433}, {"kevr_itm_rel_num", 434}, {"kevr_itm_ent_num", 435},
    {"kevr_itm_src_num", 436}, {"kevr_itm_mbr_num", 437}, {"kevr_itm_varnt_num", 438},
    {"kevr_miss_info_num", 439}, {"kevr_miss_val_num", 440}, {"kevr_struct_info_num", 441},
    {"kevr_struct_mbr_num", 442}, {"kevr_keyset_itm_num", 443}, {"kevr_data_itm_num", 444},
    {"kevr_data_itm_density_num", 445}, {"kevr_data_itm_derv_num", 446},
    {"kevr_itm_param_num", 447}, {"kevr_itm_param_xref_num", 448}, {"kevr_tsp_src_num", 449},
    {"kevr_db_num", 450}, {"kevr_db_cont_num", 451}, {"kevr_db_rlse_num", 452},
    {"kevr_ref_versn_num", 453}, {"kevr_ovu_parms_num", 454},
};
// Stops the build when an entry is added or lost without this count being changed too. It counts
// entries, not distinct names: "kevr_sub_ftnt_num" is listed twice, both times with 43. It does
// not notice a wrong number or a misspelt name.
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == 214);

}  // namespace

// Looks a name up by lowering a private copy and walking the table from the top. Null input, a
// failed allocation and an unknown name all return -1, each with its own report, so a caller that
// must tell them apart cannot do so from the result.
int kevr_util_convtype(const char* name) {
  static const char* const fn = "kevr_util_convtype";
  // Tested first because strlen below would read through the pointer.
  if (name == nullptr) {
    kevr_errprintf(3009, 2050, 101, 0, "string", fn);
    return -1;
  }
  const size_t len = std::strlen(name);
  // The caller's text is const and may be a literal, so the lowering needs a writable copy. The
  // extra byte is for the terminator.
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy == nullptr) {
    kevr_errprintf(999, 70, 102, 0, "str", fn);
    return -1;
  }
  // Copying len + 1 bytes brings the terminating zero along, which the lowering, strcmp and the
  // report all depend on.
  std::memcpy(copy, name, len + 1);
  // The return value is ignored, so the search relies on the text being changed in place.
  kevr_util_lowercase(copy);
  // Stays -1 unless an entry matches, and is tested after the loop to decide whether to report.
  int result = -1;
  // A linear search that stops at the first match, so if a name were listed twice with different
  // numbers, the later entry would never be reached.
  for (const TypeName& t : kTypeNames) {
    // The whole name must match: "STK" is lowered to "stk" and gives 1, while "stk " with a
    // trailing blank or the shortened "kevr_stk" finds nothing, as no trimming or prefix matching
    // is done.
    if (std::strcmp(copy, t.name) == 0) {
      result = t.number;
      break;
    }
  }
  // The report shows the lowered copy rather than the caller's spelling, and has to come before
  // the copy is released.
  if (result == -1) kevr_errprintf(3010, 2051, 101, 0, copy, fn);
  // Reached whether or not a match was found, since the loop leaves with break rather than return;
  // an early return added above would leak the copy.
  std::free(copy);
  // 0 is a valid answer, for example for "cal" or "kevr_port_end", so callers must compare with -1
  // and not treat zero as failure.
  return result;
}
