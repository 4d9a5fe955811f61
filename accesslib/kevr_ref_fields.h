// Meanings of the reference-row fields that the stored row layouts
// (kevr_ref_layout.h) carry without a name, fixed here once for the item layer
// that reads them and the builder's tables that write them. Each constant is
// a pointer to the member it gives a meaning to, so code reads
// `row.*KEVR_ITM_INFO_SUBTYPE` and the builder sets the same member; the
// comment names the routines that read it.
#pragma once

#include <cstddef>

#include "kevr_ref_layout.h"

// ---- KEVR_ITM_INFO (433) ------------------------------------------------------------
// Subtype of the item's object: kevr_itm_bind_itm and kevr_itm_bind_row make
// derived, constant and key objects with it; item values report it.
inline constexpr auto KEVR_ITM_INFO_SUBTYPE = &KEVR_ITM_INFO::int_16;
// Third format field after width and decimals; its low byte is the variable's
// justification (the merged engine's variable descriptions).
inline constexpr auto KEVR_ITM_INFO_FMTJUST = &KEVR_ITM_INFO::int_32;
// Calendar-array name of a calendar item: the date format in which the item
// presents its calendar's periods (handle calendars); empty for other items.
inline constexpr auto KEVR_ITM_INFO_CALARR = &KEVR_ITM_INFO::text_112;
static_assert(offsetof(KEVR_ITM_INFO, int_16) == 16 && offsetof(KEVR_ITM_INFO, int_32) == 32 &&
              offsetof(KEVR_ITM_INFO, text_112) == 112);

// ---- KEVR_GRP_INFO (430) ------------------------------------------------------------
// Keyset base of the group: item loading adds it to a keyset below it; key
// levels take it from their entity class row instead.
inline constexpr auto KEVR_GRP_INFO_KEYSET_BASE = &KEVR_GRP_INFO::int_8;
// Print option that selects the group (item-list print options) and its flag
// (first character; handed to the caller, read by nothing in the library).
inline constexpr auto KEVR_GRP_INFO_PRINTOPT = &KEVR_GRP_INFO::text_44;
inline constexpr auto KEVR_GRP_INFO_PRINTFLAG = &KEVR_GRP_INFO::text_84;
static_assert(offsetof(KEVR_GRP_INFO, int_8) == 8 && offsetof(KEVR_GRP_INFO, text_44) == 44 &&
              offsetof(KEVR_GRP_INFO, text_84) == 84);

// ---- KEVR_DATA_ITM (444) -------------------------------------------------------------
// Item id of the data item: the ZMB overflow records of its module carry it
// (fiscal shifting of overflow values).
inline constexpr auto KEVR_DATA_ITM_ITEM_ID = &KEVR_DATA_ITM::int_4;
// Link-copy flag, 1 when the composite ZMB read copies the item by link
// ranges (kevr_zmb_link_copy_mod).
inline constexpr auto KEVR_DATA_ITM_LINKCOPY = &KEVR_DATA_ITM::int_32;
// Range type of a linked item: "F" fiscal, "C" calendar (kevr_zmb_link_get_range).
inline constexpr auto KEVR_DATA_ITM_RANGETYPE = &KEVR_DATA_ITM::text_72;
static_assert(offsetof(KEVR_DATA_ITM, int_4) == 4 && offsetof(KEVR_DATA_ITM, int_32) == 32 &&
              offsetof(KEVR_DATA_ITM, text_72) == 72);

// ---- KEVR_DATA_ITM_DERV (446) --------------------------------------------------------
// Capacity of a derived array item (kevr_itm_bind_itm), the calendar id of a
// derived series and its fiscal flag "F" (handle calendars, fiscal shifting).
inline constexpr auto KEVR_DATA_ITM_DERV_MAXARR = &KEVR_DATA_ITM_DERV::int_8;
inline constexpr auto KEVR_DATA_ITM_DERV_CALID = &KEVR_DATA_ITM_DERV::int_12;
inline constexpr auto KEVR_DATA_ITM_DERV_FISCAL = &KEVR_DATA_ITM_DERV::text_48;
static_assert(offsetof(KEVR_DATA_ITM_DERV, int_8) == 8 && offsetof(KEVR_DATA_ITM_DERV, int_12) == 12 &&
              offsetof(KEVR_DATA_ITM_DERV, text_48) == 48);

// ---- KEVR_STRUCT_MBR (442) -----------------------------------------------------------
// Byte offset of the member's value inside its structure's record (item
// values of structure members).
inline constexpr auto KEVR_STRUCT_MBR_OFFSET = &KEVR_STRUCT_MBR::int_4;
static_assert(offsetof(KEVR_STRUCT_MBR, int_4) == 4);

// ---- Key rows (425 to 428, 424) --------------------------------------------------------
// Byte offset of a key item's value in its level's key record
// (kevr_itm_load_key; checked by kevr_itm_check_keys).
inline constexpr auto KEVR_KEYTYPE_MAP_OFFSET = &KEVR_KEYTYPE_MAP::int_8;
inline constexpr auto KEVR_KEYTYPE_ITM_OFFSET = &KEVR_KEYTYPE_ITM::int_8;
// Secondary index a key element searches, 0 for the primary key (kevr_itm_load_key).
inline constexpr auto KEVR_KEYTYPE_ELEM_SCDID = &KEVR_KEYTYPE_ELEM::int_12;
// Keyset base of an entity class (kevr_itm_load_key).
inline constexpr auto KEVR_ENT_CLASS_KEYSET_BASE = &KEVR_ENT_CLASS::ent_level;
static_assert(offsetof(KEVR_KEYTYPE_MAP, int_8) == 8 && offsetof(KEVR_KEYTYPE_ITM, int_8) == 8 &&
              offsetof(KEVR_KEYTYPE_ELEM, int_12) == 12);

// ---- KEVR_ITM_SRC (436) ---------------------------------------------------------------
// A source of a derived item: the derived item's keyset, the source item and
// the keyset the source is read from (kevr_itm_load_srclist). Rows sort by
// item name, keyset, source name and source keyset.
inline constexpr auto KEVR_ITM_SRC_KEYSET = &KEVR_ITM_SRC::int_0;
inline constexpr auto KEVR_ITM_SRC_SRCKEYSET = &KEVR_ITM_SRC::int_4;
inline constexpr auto KEVR_ITM_SRC_SRCITEM = &KEVR_ITM_SRC::text_32;
static_assert(offsetof(KEVR_ITM_SRC, int_0) == 0 && offsetof(KEVR_ITM_SRC, int_4) == 4 &&
              offsetof(KEVR_ITM_SRC, itm_name) == 8 && offsetof(KEVR_ITM_SRC, text_32) == 32);
