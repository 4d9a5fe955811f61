// Editing and merging of time series and arrays: deletion, insertion, update
// and trimming of series periods, merges of series and of sorted arrays, the
// pointer index over an array and the sort with duplicate removal.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "kevr_objects.h"

// Range flags of deletion and insertion.
#define KEVR_RANGE_NONE 1  // no constraint
#define KEVR_RANGE_BEG 2   // deletion: starts where the series starts; insertion: ends just before it
#define KEVR_RANGE_END 3   // deletion: ends where the series ends; insertion: starts just after it
#define KEVR_RANGE_ONE 4   // one of the two

// One entry of the duplicate-removal index (8 bytes).
struct KEVR_UNQ_ARRIDX_ELEM {
  unsigned char dup;  // 0 kept, 1 duplicate of its predecessor
  char pad[3];
  int32_t pos;        // position of the element in the sorted array
};
static_assert(sizeof(KEVR_UNQ_ARRIDX_ELEM) == 8);
static_assert(offsetof(KEVR_UNQ_ARRIDX_ELEM, pos) == 4);

// Series of one call share calendar, element type and element size. Results:
// 0, -1 on failure, -2 when an exact comparison finds a pair that differs.
int kevr_util_delete_ts(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* del_ts, int exactflag, int rangeflag,
                        int textmode, int epsflag, double tolerance);
int kevr_util_insert_ts(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* ins_ts, int rangeflag);
int kevr_util_update_ts(KEVR_TIMESERIES* ts, KEVR_TIMESERIES* new_ts, KEVR_TIMESERIES* old_ts,
                        int exactflag, int textmode, int epsflag, double tolerance);
int kevr_util_trim_ts(KEVR_TIMESERIES* ts);
// The result may be one of the two inputs; its values win then, the first
// series' values otherwise.
int kevr_util_merge_ts(KEVR_TIMESERIES* result, KEVR_TIMESERIES* first, KEVR_TIMESERIES* second);

// Merges two key-sorted arrays into result; *status: 3 same keys and fields,
// 5 extra elements only in the first, 4 only in the second, 1 extra elements
// on both sides or extras with identical common keys, 2 common keys differ.
int kevr_util_merge_arr(KEVR_ARRAY* result, KEVR_ARRAY* first, KEVR_ARRAY* second, int* status,
                        int textmode, int epsflag, double tolerance);
// Merges sorted src into sorted *ptarget, re-creating the target; on equal
// keys the target's element stays.
int kevr_util_merge_arr_inpl(KEVR_ARRAY** ptarget, KEVR_ARRAY* src, KEVR_CMP_FN cmp);
// Fills table[0..num-1] with the element addresses of arr, sorted by cmp
// (which receives pointers to two table entries); always 0.
int kevr_util_altindex(KEVR_ARRAY* arr, void** table, KEVR_CMP_FN cmp);
// Sorts arr in place and removes elements equal (by eqcmp, or sortcmp when
// null) to their predecessor; *dupcount receives the number removed.
int kevr_util_sort_unq_arr(KEVR_ARRAY* arr, int* dupcount, KEVR_CMP_FN sortcmp, KEVR_CMP_FN eqcmp);
int kevr_cmp_unq_arridx_elem(const void* a, const void* b);
