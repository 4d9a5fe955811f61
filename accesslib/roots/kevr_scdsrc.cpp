// The secondary indexes of every set kind as one table (kevr_scdsrc.h): the
// rows each family of records lists (records/kevr_rec_index.h) under the set
// type of the kind whose sets hold those records.
#include "kevr_scdsrc.h"

#include <iterator>
#include <vector>

namespace {

struct KindRows {
  int settype;  // KEVR_SET.settype
  const KEVR_SCD_SOURCE* rows;
  int count;
};

template <size_t N>
constexpr KindRows rows_of(int settype, const KEVR_SCD_SOURCE (&rows)[N]) {
  return {settype, rows, int(N)};
}

// Stock 1, fundamentals 2, merged 4, treasury 5.
constexpr KindRows kKinds[] = {
    rows_of(1, kevr_stk_indexes),
    rows_of(2, kevr_qtn_indexes),
    rows_of(4, kevr_zmb_indexes),
    rows_of(5, kevr_trs_indexes),
};

std::vector<KEVR_SCD_SOURCE> all_rows() {
  std::vector<KEVR_SCD_SOURCE> v;
  for (const KindRows& k : kKinds)
    for (int i = 0; i < k.count; ++i) {
      v.push_back(k.rows[i]);
      v.back().settype = k.settype;
    }
  return v;
}

}  // namespace

const KEVR_SCD_SOURCE* kevr_scd_sources(int* count) {
  static const std::vector<KEVR_SCD_SOURCE> rows = all_rows();
  *count = int(rows.size());
  return rows.data();
}
