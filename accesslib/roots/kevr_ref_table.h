// The table that drives the reference routines: the 46 reference arrays in file
// and structure order, with their record types, row sizes, report locations and
// sort-key comparators.
#pragma once

#include <cstddef>

#include "../objects/kevr_objects.h"
#include "kevr_ref.h"

struct KEVR_REF_ARRAY_DESC {
  const char* name;     // "ref->" and the array field's name
  size_t arr_offset;    // of the KEVR_ARRAY* field in KEVR_CA_REF
  size_t row_offset;    // of the row pointer field
  int arrtype;          // record type number, 400..454
  int rowsize;          // row size in memory
  int load_location;    // report location of a failed read
  int save_location;    // report location of a failed write
  KEVR_CMP_FN cmp;      // sort-key comparator (null: one row is used)
  bool keep_target;     // merge keeps the target's array when it has one
};

extern const KEVR_REF_ARRAY_DESC kevr_ref_arrays[KEVR_REF_NUM_ARRAYS];
