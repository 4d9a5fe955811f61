// Comparators: the record difference comparators (key order plus a mask of the
// field groups that differ) and the sort and search comparators of every
// sorted table of the library.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"

// What a positive epsflag means: 0 compare decimal digits at epsflag
// significant digits, any other value a relative tolerance of one unit in the
// epsflag-th significant digit.
extern int flt_compare_mode;

// ---- Element comparators (-1, 0, 1) ---------------------------------------------
int kevr_util_cmp_float(const float* a, const float* b, int epsflag, double tolerance);
// The difference is taken in double here and in float for the float version, so a pair close to
// the tolerance can compare differently in the two. For both, epsflag 0 compares exactly, a
// negative epsflag counts differences below tolerance as equal, and tolerance is not used when
// epsflag is positive.
int kevr_util_cmp_double(const double* a, const double* b, int epsflag, double tolerance);
// Text modes 1 and 2 rewrite both texts in place (trimmed / squeezed).
int kevr_util_cmp_string(char* a, char* b, int textmode);

// ---- Record difference comparators ------------------------------------------------
// Result: key order (-1/0/1; headers -2..2), or -5 when the arguments are
// refused. Unless *code is -1 on entry it receives the difference mask.
int kevr_util_cmp_calhdr(void* a, void* b, int* code, int textmode);
// The three calendar element comparators do not check their arguments, so a and b must not be
// null. A null code is accepted and means that only the order is wanted. The order comes from
// enddt alone: two ranges with the same enddt return 0 even when the mask shows a difference in
// another field.
int kevr_util_cmp_cal_dtrng(void* a, void* b, int* code);
// Orders by enddt and then by endtm, so the times matter only between ranges that end on the same
// date.
int kevr_util_cmp_cal_tmrng(void* a, void* b, int* code);
// Orders by date and then by time. A null code is accepted here as well.
int kevr_util_cmp_cal_time(void* a, void* b, int* code);
// The header comparators grade their result: an absolute value of 1 means that the smaller key is
// 0, and 2 covers other unequal keys. A caller should therefore test the sign and not compare with
// 1 or -1. With permno 0 against 10001 the result is -1, with 10001 against 10002 it is -2.
int kevr_util_cmp_stkhead(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
// From here on a null a, b or code is refused with -5, which is negative too, so test for it
// before reading the sign as an order. Rows are ordered by namedt only.
int kevr_util_cmp_names(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
// Orders by exdt, then distcd, then acperm. There is no textmode parameter, so a text field would
// be compared as stored.
int kevr_util_cmp_dists(void* a, void* b, int* code, int epsflag, double tolerance);
int kevr_util_cmp_shares(void* a, void* b, int* code);
// Has no key, so the order is 0 for accepted arguments and the mask is the only answer. Calling it
// with *code set to -1 therefore yields nothing but the argument check.
int kevr_util_cmp_delist(void* a, void* b, int* code, int epsflag, double tolerance);
int kevr_util_cmp_nasdin(void* a, void* b, int* code);
// Orders by port_assign, then port_num2, then port_stat. epsflag and tolerance apply to the real
// fields, in the keys as well as in the mask.
int kevr_util_cmp_port(void* a, void* b, int* code, int epsflag, double tolerance);
int kevr_util_cmp_group(void* a, void* b, int* code);
// Graded like the other headers, on gvkey. Some mask bits stand for several fields, so a set bit
// tells that something in the group differs, not which field.
int kevr_util_cmp_qtn_header(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
int kevr_util_cmp_qtn_names(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
// Orders by year and then qtr. Without an epsflag parameter, real numbers in such a record would
// be compared exactly.
int kevr_util_cmp_qtn_perdes(void* a, void* b, int* code, int textmode);
int kevr_util_cmp_qtn_ftnt(void* a, void* b, int* code, int textmode);
int kevr_util_cmp_qtn_link(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
int kevr_util_cmp_qtn_fundper(void* a, void* b, int* code);
// Orders by year and then int_12.
int kevr_util_cmp_qtn_segcur(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
int kevr_util_cmp_qtn_segsrc(void* a, void* b, int* code, int textmode);
// The text key text_32 comes before the numeric keys, so rows are grouped by that text first and
// by year only within it. Text modes 1 and 2 can change this order, because they rewrite the text
// before it is compared.
int kevr_util_cmp_qtn_segprod(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
int kevr_util_cmp_qtn_segcust(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
int kevr_util_cmp_qtn_segdtl(void* a, void* b, int* code, int textmode);
// Uses six keys, starting with text_200. The last three elements of the float array share one mask
// bit, while the earlier elements have a bit each.
int kevr_util_cmp_qtn_segitm(void* a, void* b, int* code, int textmode, int epsflag, double tolerance);
int kevr_util_cmp_qtn_segnaics(void* a, void* b, int* code, int textmode);
// Orders by text_16, int_8, year, fyemonth and finally text_32, so a text decides both the first
// and the last step.
int kevr_util_cmp_qtn_seggeo(void* a, void* b, int* code, int textmode);
int kevr_util_cmp_qtn_css(void* a, void* b, int* code, int textmode);
// Graded on indno. The mask gives one bit to each of the six integer groups, whatever the number
// of elements that differ in it.
int kevr_util_cmp_indhead(void* a, void* b, int* code, int textmode);
int kevr_util_cmp_indrebal(void* a, void* b, int* code, int epsflag, double tolerance);
// Orders by lkey and then lbegdt, so the entries of one lkey stand together in date order.
int kevr_util_cmp_indlist(void* a, void* b, int* code, int epsflag, double tolerance);
int kevr_util_cmp_zmb_ftnt(void* a, void* b, int* code, int textmode);
// Also serves treasury text items, type 555, when reached through kevr_util_compare.
int kevr_util_cmp_zmb_textitem(void* a, void* b, int* code, int textmode);

// The difference comparator of the record type arrtype among those the
// sorted-array searches use, called with the caller's text mode, epsflag and
// tolerance as far as the record's fields take them; *known false (and 0)
// for another type.
int kevr_util_cmp_row(int arrtype, void* a, void* b, int* code, int textmode, int epsflag, double tolerance,
                      bool* known);
// Picks the comparator by arrtype (an element type or a record type with a
// comparator); subtype is accepted and not used.
int kevr_util_compare(void* a, void* b, int arrtype, int subtype, int* code, int textmode,
                      int epsflag, double tolerance);

// ---- Sort and search comparators (negative / 0 / positive) --------------------------
// kevr_cmp_int is with the message routines (storage/kevr_msg.h).
int kevr_cmp_string(const void* a, const void* b);
// These comparators have the signature that qsort and bsearch expect. They receive no code,
// textmode or epsflag, so a caller cannot pass a tolerance or ask for a difference mask through
// them.
int kevr_cmp_string_ptr(const void* a, const void* b);
// kevr_util_compare also calls this one for the KEVR_ELEM_CHAR element type and returns its result
// unchanged, so a change to its result values reaches the callers of that function too.
int kevr_cmp_char(const void* a, const void* b);
int kevr_cmp_arr_first(const void* a, const void* b);
int kevr_cmp_scd_int(const void* a, const void* b);
int kevr_cmp_scd_cus(const void* a, const void* b);
int kevr_cmp_scd_cnum(const void* a, const void* b);
int kevr_cmp_cnum(const void* a, const void* b);
int kevr_cmp_scd_txt_iid(const void* a, const void* b);
int kevr_cmp_scd_txt_iid_scdtxt(const void* a, const void* b);
int kevr_cmp_scd_int_iid(const void* a, const void* b);
int kevr_cmp_scd_int_iid_scdint(const void* a, const void* b);
int kevr_cmp_scd_qtn(const void* a, const void* b);
int kevr_cmp_qtn(const void* a, const void* b);
int kevr_cmp_qtn_segcur(const void* a, const void* b);
int kevr_cmp_qtn_segsrc(const void* a, const void* b);
int kevr_cmp_qtn_segprod(const void* a, const void* b);
int kevr_cmp_qtn_segcust(const void* a, const void* b);
int kevr_cmp_qtn_segdtl(const void* a, const void* b);
int kevr_cmp_qtn_segitm(const void* a, const void* b);
int kevr_cmp_qtn_segnaics(const void* a, const void* b);
int kevr_cmp_qtn_seggeo(const void* a, const void* b);
int kevr_qtnlink_cmp_linkdt(const void* a, const void* b);
int kevr_qtnlink_cmp_npermno(const void* a, const void* b);
int kevr_qtnlink_cmp_npermco(const void* a, const void* b);
int kevr_qtnname_cmp_chgdt(const void* a, const void* b);
int kevr_qtn_cmp_gvkey(const void* a, const void* b);
int kevr_qtn_cmp_linkdt(const void* a, const void* b);
int kevr_qtn_cmp_gvkey_flag_enddt(const void* a, const void* b);
int kevr_qtn_cmp_gvkeyenddt(const void* a, const void* b);
int kevr_qtn_cmp_afygvkeyenddt(const void* a, const void* b);
int kevr_qtn_cmp_gvkey_afylinkenddt(const void* a, const void* b);
int kevr_qtn_cmp_qfygvkeyenddt(const void* a, const void* b);
int kevr_qtn_cmp_flaglinkdt(const void* a, const void* b);
int kevr_qtn_cmp_flaglinkdt2(const void* a, const void* b);
int kevr_qtn_cmp_flagafylinkdt(const void* a, const void* b);
int kevr_qtn_cmp_flagqfylinkdt(const void* a, const void* b);
int kevr_qtn_cmp_flaglinkenddt(const void* a, const void* b);
int kevr_qtn_cmp_flaglinkenddt2(const void* a, const void* b);
int kevr_qtn_cmp_flagafylinkenddt(const void* a, const void* b);
int kevr_qtn_cmp_flagqfylinkenddt(const void* a, const void* b);
int kevr_cmp_zmb_comphist(const void* a, const void* b);
int kevr_cmp_qtnhist(const void* a, const void* b);
int kevr_cmp_zmb_adjfact(const void* a, const void* b);
int kevr_cmp_zmb_hgic(const void* a, const void* b);
int kevr_cmp_zmb_sechist(const void* a, const void* b);
int kevr_cmp_zmb_sec_mthspt(const void* a, const void* b);
int kevr_cmp_zmb_sec_mth_fn(const void* a, const void* b);
int kevr_cmp_zmb_sec_spind(const void* a, const void* b);
int kevr_cmp_zmb_idxcst_his(const void* a, const void* b);
int kevr_cmp_zmb_spidx_cst(const void* a, const void* b);
int kevr_cmp_zmb_link(const void* a, const void* b);
int kevr_cmp_zmb_linkused(const void* a, const void* b);
int kevr_cmp_zmb_linkrng(const void* a, const void* b);
int kevr_cmp_zmb_offtitl(const void* a, const void* b);
int kevr_cmp_zmb_filedate(const void* a, const void* b);
int kevr_cmp_zmb_ipcd(const void* a, const void* b);
int kevr_cmp_zmb_stored(const void* a, const void* b);
int kevr_cmp_zmblink_permno(const void* a, const void* b);
int kevr_cmp_zmblink_permco(const void* a, const void* b);
int kevr_cmp_mnemonic_xref(const void* a, const void* b);
int kevr_cmp_kevrimtinfo_zmbitmxref(const void* a, const void* b);
int kevr_cmp_zmb_linkdt(const void* a, const void* b);
int kevr_cmp_zmb_linkenddt(const void* a, const void* b);
int kevr_cmp_ca_set_type(const void* a, const void* b);
int kevr_cmp_ca_arr_type(const void* a, const void* b);
int kevr_cmp_ca_sub_type(const void* a, const void* b);
int kevr_cmp_ca_obj_type(const void* a, const void* b);
int kevr_cmp_ca_scd_id(const void* a, const void* b);
int kevr_cmp_ca_set_id(const void* a, const void* b);
int kevr_cmp_ca_mod_id(const void* a, const void* b);
int kevr_cmp_ca_itm_mod(const void* a, const void* b);
int kevr_cmp_ca_obj_id(const void* a, const void* b);
int kevr_cmp_ca_cal_id(const void* a, const void* b);
int kevr_cmp_itm_app(const void* a, const void* b);
int kevr_cmp_kevr_keyset(const void* a, const void* b);
int kevr_cmp_ca_cal(const void* a, const void* b);
int kevr_cmp_ca_cal_freq(const void* a, const void* b);
int kevr_cmp_ent_class(const void* a, const void* b);
int kevr_cmp_struct_info(const void* a, const void* b);
int kevr_cmp_itm_param(const void* a, const void* b);
int kevr_cmp_itm_type(const void* a, const void* b);
int kevr_cmp_miss_info(const void* a, const void* b);
int kevr_cmp_db_cont(const void* a, const void* b);
int kevr_cmp_itm_info(const void* a, const void* b);
int kevr_cmp_db(const void* a, const void* b);
int kevr_cmp_data_itm(const void* a, const void* b);
int kevr_cmp_data_itm_dens(const void* a, const void* b);
int kevr_cmp_data_itm_derv(const void* a, const void* b);
int kevr_cmp_itm_ent(const void* a, const void* b);
int kevr_cmp_itm_ent_itm_name(const void* a, const void* b);
int kevr_cmp_itm_varnt(const void* a, const void* b);
int kevr_cmp_tsp_src(const void* a, const void* b);
int kevr_cmp_keytype_info(const void* a, const void* b);
int kevr_cmp_grp_struct(const void* a, const void* b);
int kevr_cmp_grp_info(const void* a, const void* b);
int kevr_cmp_grp_info_grp_name(const void* a, const void* b);
int kevr_cmp_grp_mbr(const void* a, const void* b);
int kevr_cmp_itm_mbr(const void* a, const void* b);
int kevr_cmp_itm_mbr_itm_name(const void* a, const void* b);
int kevr_cmp_keytype_elem(const void* a, const void* b);
int kevr_cmp_keytype_map(const void* a, const void* b);
int kevr_cmp_keytype_itm(const void* a, const void* b);
int kevr_cmp_itm_cal(const void* a, const void* b);
int kevr_cmp_itm_rel(const void* a, const void* b);
int kevr_cmp_itm_src(const void* a, const void* b);
int kevr_cmp_itm_param_xref(const void* a, const void* b);
int kevr_cmp_miss_val(const void* a, const void* b);
int kevr_cmp_db_rlse(const void* a, const void* b);
int kevr_cmp_ref_versn(const void* a, const void* b);
int kevr_cmp_kevr_keyset_itm(const void* a, const void* b);
int kevr_cmp_kevr_keyset_itm_nv(const void* a, const void* b);
int kevr_cmp_struct_mbr(const void* a, const void* b);
int kevr_cmp_dataitm_itmname(const void* a, const void* b);
int kevr_cmp_dataitm_derv_itmname(const void* a, const void* b);
int kevr_cmp_print_avail(const void* a, const void* b);
int kevr_cmp_printavail_seqnum(const void* a, const void* b);
int kevr_cmp_itm_avail(const void* a, const void* b);
int kevr_cmp_alt_struct_mbr(const void* a, const void* b);
int kevr_cmp_alt_struct_mbr_key(const void* a, const void* b);
int kevr_cmp_alt_itm_cal(const void* a, const void* b);
int kevr_cmp_alt_keytype_elem(const void* a, const void* b);
int kevr_cmp_alt_itm_mbr(const void* a, const void* b);
int kevr_cmp_alt_keytype_map(const void* a, const void* b);
int kevr_cmp_alt_keytype_itm(const void* a, const void* b);
int kevr_cmp_alt_data_itm_modid(const void* a, const void* b);
int kevr_cmp_itm_grp(const void* a, const void* b);
int kevr_cmp_print_grp(const void* a, const void* b);
int kevr_cmp_trs_payment(const void* a, const void* b);
int kevr_cmp_trs_auction(const void* a, const void* b);
