// Layout of the reference structure of a database: its 46 reference arrays,
// whose rows (record types 400..454) are described in records/kevr_rec_ref.h.
// An open root holds its reference by value (kevr_root_table.h), so the layout
// sits at the bottom; the routines that load, save and merge references are in
// roots/kevr_ref.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kevr_types.h"
#include "records/kevr_rec_ref.h"

#define KEVR_REF_NUM_ARRAYS 46

// The reference structure: `loaded`, then per array (in file order) the array
// object and a typed pointer to its first row (always the object's element
// pointer), with the seven alternate indexes after the arrays they index.
#define KEVR_REF_PAIR(T, name) \
  KEVR_ARRAY* name##_arr;      \
  T* name;
struct KEVR_CA_REF {
  int32_t loaded;  // 1 while it holds a complete reference
  KEVR_REF_PAIR(KEVR_CA_SET_TYPE, kevr_ca_set_type)             //  1
  KEVR_REF_PAIR(KEVR_CA_ARR_TYPE, kevr_ca_arr_type)             //  2
  KEVR_REF_PAIR(KEVR_CA_SUB_TYPE, kevr_ca_sub_type)             //  3
  KEVR_REF_PAIR(KEVR_CA_OBJ_TYPE, kevr_ca_obj_type)             //  4
  KEVR_REF_PAIR(KEVR_CA_SCD_ID, kevr_ca_scd_id)                 //  5
  KEVR_REF_PAIR(KEVR_CA_SET_ID, kevr_ca_set_id)                 //  6
  KEVR_REF_PAIR(KEVR_CA_MOD_ID, kevr_ca_mod_id)                 //  7
  KEVR_REF_PAIR(KEVR_CA_ITM_MOD, kevr_ca_itm_mod)               //  8
  KEVR_REF_PAIR(KEVR_CA_OBJ_ID, kevr_ca_obj_id)                 //  9
  KEVR_REF_PAIR(KEVR_CA_CAL, kevr_ca_cal)                       // 10
  KEVR_REF_PAIR(KEVR_CA_CAL_ID, kevr_ca_cal_id)                 // 11
  KEVR_REF_PAIR(KEVR_CA_CAL_FREQ, kevr_ca_cal_freq)             // 12
  KEVR_REF_PAIR(KEVR_ITM_APP, kevr_itm_app)                     // 13
  KEVR_REF_PAIR(KEVR_ITM_TYPE, kevr_itm_type)                   // 14
  KEVR_REF_PAIR(KEVR_ITM_CAL, kevr_itm_cal)                     // 15
  KEVR_ITM_CAL** kevr_alt_itm_cal;
  KEVR_REF_PAIR(KEVR_KEYSET, kevr_keyset)                       // 16
  KEVR_REF_PAIR(KEVR_ENT_CLASS, kevr_ent_class)                 // 17
  KEVR_REF_PAIR(KEVR_KEYTYPE_INFO, kevr_keytype_info)           // 18
  KEVR_REF_PAIR(KEVR_KEYTYPE_ELEM, kevr_keytype_elem)           // 19
  KEVR_KEYTYPE_ELEM** kevr_alt_keytype_elem;
  KEVR_REF_PAIR(KEVR_KEYTYPE_MAP, kevr_keytype_map)             // 20
  KEVR_KEYTYPE_MAP** kevr_alt_keytype_map;
  KEVR_REF_PAIR(KEVR_KEYTYPE_ITM, kevr_keytype_itm)             // 21
  KEVR_KEYTYPE_ITM** kevr_alt_keytype_itm;
  KEVR_REF_PAIR(KEVR_GRP_INFO, kevr_grp_info)                   // 22
  KEVR_REF_PAIR(KEVR_GRP_STRUCT, kevr_grp_struct)               // 23
  KEVR_REF_PAIR(KEVR_GRP_MBR, kevr_grp_mbr)                     // 24
  KEVR_REF_PAIR(KEVR_ITM_INFO, kevr_itm_info)                   // 25
  KEVR_REF_PAIR(KEVR_ITM_REL, kevr_itm_rel)                     // 26
  KEVR_REF_PAIR(KEVR_ITM_ENT, kevr_itm_ent)                     // 27
  KEVR_REF_PAIR(KEVR_ITM_SRC, kevr_itm_src)                     // 28
  KEVR_REF_PAIR(KEVR_ITM_MBR, kevr_itm_mbr)                     // 29
  KEVR_ITM_MBR** kevr_alt_itm_mbr;
  KEVR_REF_PAIR(KEVR_ITM_VARNT, kevr_itm_varnt)                 // 30
  KEVR_REF_PAIR(KEVR_MISS_INFO, kevr_miss_info)                 // 31
  KEVR_REF_PAIR(KEVR_MISS_VAL, kevr_miss_val)                   // 32
  KEVR_REF_PAIR(KEVR_STRUCT_INFO, kevr_struct_info)             // 33
  KEVR_REF_PAIR(KEVR_STRUCT_MBR, kevr_struct_mbr)               // 34
  KEVR_STRUCT_MBR** kevr_alt_struct_mbr;
  KEVR_STRUCT_MBR** kevr_alt_struct_mbr_key;
  KEVR_REF_PAIR(KEVR_KEYSET_ITM, kevr_keyset_itm)               // 35
  KEVR_REF_PAIR(KEVR_DATA_ITM, kevr_data_itm)                   // 36
  KEVR_REF_PAIR(KEVR_DATA_ITM_DENSITY, kevr_data_itm_density)   // 37
  KEVR_REF_PAIR(KEVR_DATA_ITM_DERV, kevr_data_itm_derv)         // 38
  KEVR_REF_PAIR(KEVR_ITM_PARAM, kevr_itm_param)                 // 39
  KEVR_REF_PAIR(KEVR_ITM_PARAM_XREF, kevr_itm_param_xref)       // 40
  KEVR_REF_PAIR(KEVR_TSP_SRC, kevr_tsp_src)                     // 41
  KEVR_REF_PAIR(KEVR_DB, kevr_db)                               // 42
  KEVR_REF_PAIR(KEVR_DB_CONT, kevr_db_cont)                     // 43
  KEVR_REF_PAIR(KEVR_DB_RLSE, kevr_db_rlse)                     // 44
  KEVR_REF_PAIR(KEVR_REF_VERSN, kevr_ref_versn)                 // 45
  KEVR_REF_PAIR(KEVR_OVU_PARMS, kevr_ovu_parms)                 // 46
};
#undef KEVR_REF_PAIR
static_assert(std::is_standard_layout_v<KEVR_CA_REF>);
static_assert(offsetof(KEVR_CA_REF, kevr_ca_set_type_arr) == 8);
static_assert(sizeof(KEVR_CA_REF) == 8 + 46 * 16 + 7 * 8);
