// Every described record type, by type number: the table that storage builds
// its byte-order conversion from and the tests check the descriptions with. A
// new family of records adds its header here.
#pragma once

#include <array>
#include <utility>

#include "kevr_rec_desc.h"
#include "kevr_rec_ind.h"
#include "kevr_rec_keys.h"
#include "kevr_rec_lib.h"
#include "kevr_rec_qtn.h"
#include "kevr_rec_ref.h"
#include "kevr_rec_stock.h"
#include "kevr_rec_trs.h"
#include "kevr_rec_zmb.h"

namespace kevr_rec {

template <size_t... T>
constexpr std::array<const KEVR_REC_DESC*, sizeof...(T)> table_of(std::index_sequence<T...>) {
  return {kevr_rec_desc_of<static_cast<int>(T)>()...};
}

}  // namespace kevr_rec

// Entry t is the description of type t, or null.
inline constexpr std::array<const KEVR_REC_DESC*, KEVR_REC_MAX_TYPE> kevr_rec_table =
    kevr_rec::table_of(std::make_index_sequence<KEVR_REC_MAX_TYPE>{});

// The description of a type number, or null for a number without one.
constexpr const KEVR_REC_DESC* kevr_rec_find(int type) {
  return type >= 0 && type < KEVR_REC_MAX_TYPE ? kevr_rec_table[static_cast<size_t>(type)] : nullptr;
}
