// Missing values and clearing, the stored form of time series, arrays and
// rows, the sorted-array binary search and the editing of sorted event arrays.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "kevr_objects.h"

// ---- Missing values and clearing ---------------------------------------------

// A caller's routine that writes the missing template into one slot; its
// result is ignored.
typedef int (*KEVR_FILL_FN)(void* slot);

int kevr_util_clear_arr(KEVR_ARRAY* array, int flag);
int kevr_util_clear_ts(KEVR_TIMESERIES* ts, int flag);
int kevr_util_clear_row(KEVR_ROW* row, int flag);
int kevr_util_clear_arr_user(KEVR_ARRAY* array, KEVR_FILL_FN fill, int flag);
int kevr_util_clear_ts_user(KEVR_TIMESERIES* ts, KEVR_FILL_FN fill, int flag);
int kevr_util_clear_row_user(KEVR_ROW* row, KEVR_FILL_FN fill, int flag);

// Writes the missing value (or record template) of arrtype/subtype into one
// element, which must be as large as the template of its type.
int kevr_util_clear_elem(void* elem, int arrtype, int subtype);
// 1 missing, 0 not missing, -1 error.
int kevr_util_is_missing(const void* elem, int arrtype, int subtype);
// Copies one element; float prices (subtypes 1, 17) are copied as |value|.
int kevr_util_pre_elem(void* dst, const void* src, int arrtype, int subtype);
// Sets each record's end date (int at endofs) to the day before the next
// record's begin date (int at begofs); the last record's end date becomes
// max(lastenddt, its begin date).
int kevr_util_reset_enddts(KEVR_ARRAY* array, int lastenddt, int begofs, int endofs);

// ---- Stored form of objects ----------------------------------------------------

inline constexpr int KEVR_STORED_ARR_HDR = 28;
inline constexpr int KEVR_STORED_TS_HDR = 32;   // followed by the 4-byte calendar id
inline constexpr int KEVR_STORED_ROW_HDR = 16;

// File readers return 0 or -1; buffer readers return the bytes consumed or -1.
int kevr_util_read_arr(int fd, KEVR_ARRAY* array);
int kevr_util_buf_read_arr(KEVR_BUF* buf, int offset, KEVR_ARRAY* array);
int kevr_util_read_arr2(int fd, KEVR_ARRAY* array, int stsize, int memsize);
int kevr_util_buf_read_arr2(KEVR_BUF* buf, int offset, KEVR_ARRAY* array, int stsize, int memsize);
int kevr_util_read_row(int fd, KEVR_ROW* row, int stsize, int memsize);
int kevr_util_buf_read_row(KEVR_BUF* buf, int offset, KEVR_ROW* row, int stsize, int memsize);
int kevr_util_read_ts(int fd, KEVR_TIMESERIES* ts, int kevrnum);
int kevr_util_buf_read_ts(KEVR_BUF* buf, int offset, KEVR_TIMESERIES* ts, int kevrnum);
int kevr_util_read_ts2(int fd, KEVR_TIMESERIES* ts, int stsize, int memsize, int kevrnum);
int kevr_util_buf_read_ts2(KEVR_BUF* buf, int offset, KEVR_TIMESERIES* ts, int stsize, int memsize,
                           int kevrnum);

// Writers: 0 or -1; mode is the root mode (KEVR_ROOT_WX writes reversed order).
int kevr_util_write_arr(int fd, KEVR_ARRAY* array, int mode);
int kevr_util_write_arr2(int fd, KEVR_ARRAY* array, int stsize, int mode);
int kevr_util_write_row(int fd, KEVR_ROW* row, int stsize, int mode);
int kevr_util_write_ts(int fd, KEVR_TIMESERIES* ts, int mode);
int kevr_util_write_ts2(int fd, KEVR_TIMESERIES* ts, int stsize, int mode);

// ---- Sorted-array search and row editing ----------------------------------------

// KEVR_CMP_FN (kevr_objects.h): two element pointers -> negative / 0 / positive.
// Index of the first element equal to key (modes KEVR_SEARCH_EXACT, _NEXT,
// _PREV; see the header comment of the implementation), or KEVR_NOT_FOUND.
int kevr_bsearch(const void* key, const void* base, int count, int size, KEVR_CMP_FN cmp, int mode);

int kevr_util_find_row(KEVR_ARRAY* arr, void* elem, int* position, int* code, int textmode,
                       int epsflag, double tolerance);
int kevr_util_delete_row(KEVR_ARRAY* arr, void* elem, int textmode, int epsflag, double tolerance,
                         int exactflag);
int kevr_util_insert_row(KEVR_ARRAY* arr, void* elem, int textmode, int epsflag, double tolerance);
int kevr_util_update_row(KEVR_ARRAY* arr, void* elem, int textmode, int epsflag, double tolerance,
                         int exactflag);
