// In-memory data objects of the access library: time series, arrays and rows,
// the sorted pointer index over an array, the type-name table and the small
// text, number and date helpers the whole library uses.
//
// Objects sit above storage and below calendars. Series are indexed by their
// calendar's periods, so a few object routines call calendar routines: they
// do so through the hooks of kevr_obj_cal.h, which calendars sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "../kevr_types.h"

// ---- Objects -----------------------------------------------------------------

// A time series: element p (1 <= p <= cal->ndays) holds calendar period p;
// element 0 holds the missing-value template of the series.
struct KEVR_TIMESERIES {
  int objtype;   // 2
  int arrtype;   // element type or record structure number
  int subtype;   // subtype number, 0 when none
  int size;      // bytes per element
  int maxarr;    // allocated elements, element 0 included
  int beg;       // first valid period (1-based), 0 when empty
  int end;       // last valid period, 0 when empty
  int caltype;   // calendar array bits the series' calendar must carry
  KEVR_CAL* cal; // calendar whose periods index the elements; not owned
  void* arr;     // maxarr elements of size bytes; owned
};
static_assert(offsetof(KEVR_TIMESERIES, caltype) == 28);
static_assert(offsetof(KEVR_TIMESERIES, cal) == 32);
static_assert(offsetof(KEVR_TIMESERIES, arr) == 40);
static_assert(sizeof(KEVR_TIMESERIES) == 48);

// A counted array of elements, 0-based; the last allocated element
// (index maxarr - 1) holds the missing-value template.
struct KEVR_ARRAY {
  int objtype;   // 3
  int arrtype;
  int subtype;
  int size;
  int maxarr;    // allocated elements
  int num;       // used elements, 0 <= num <= maxarr
  int reserved;  // 0 from the initialiser; part of the stored header
  void* arr;     // maxarr elements of size bytes; owned
};
static_assert(offsetof(KEVR_ARRAY, reserved) == 24);
static_assert(offsetof(KEVR_ARRAY, arr) == 32);
static_assert(sizeof(KEVR_ARRAY) == 40);

// One record.
struct KEVR_ROW {
  int objtype;   // 5
  int arrtype;
  int subtype;
  int size;      // bytes of the record
  void* arr;     // one element of size bytes; owned
};
static_assert(offsetof(KEVR_ROW, arr) == 16);
static_assert(sizeof(KEVR_ROW) == 24);

// One object of a module record; the first 100 bytes are stored.
struct KEVR_OBJ_ELEM {
  int kind;  // 2 time series, 3 array, 5 row
  int objid;
  int calid;
  int caltype;
  int maxarr;
  char name[80];
  KEVR_OBJ_ELEM* next;  // null at the end
  KEVR_OBJ_ELEM* prev;  // the first element points to itself
  void* obj;            // KEVR_TIMESERIES, KEVR_ARRAY or KEVR_ROW; owned
};
static_assert(std::is_standard_layout_v<KEVR_OBJ_ELEM>);
static_assert(offsetof(KEVR_OBJ_ELEM, name) == 20 && offsetof(KEVR_OBJ_ELEM, next) == 104);
inline constexpr int KEVR_OBJ_ELEM_STORED_SIZE = 100;

// Offset added to a source array's arrtype to form the arrtype of its index.
inline constexpr int KEVR_ARRIDX_TYPE_OFFSET = 800000;

// Comparator of two element pointers, as qsort and bsearch expect.
typedef int (*KEVR_CMP_FN)(const void*, const void*);

int kevr_obj_init_ts(KEVR_TIMESERIES** pts, int arrtype, int subtype, int maxarr,
                     int caltype, int size, KEVR_CAL* cal, const void* fill);
int kevr_obj_init_arr(KEVR_ARRAY** parr, int arrtype, int subtype, int maxarr, int size,
                      const void* fill);
int kevr_obj_init_row(KEVR_ROW** prow, int arrtype, int subtype, int size, const void* fill);

// 0 when the object qualifies, else the code of the first failing test
// (series 1251..1260, array 1271..1276, row 1282..1285); -1 for a null object.
int kevr_obj_verify_ts(const KEVR_TIMESERIES* ts, int arrtype, int subtype, int maxarr,
                       int caltype);
int kevr_obj_verify_arr(const KEVR_ARRAY* arr, int arrtype, int subtype, int maxarr);
int kevr_obj_verify_row(const KEVR_ROW* row, int arrtype, int subtype);

// 0 when b can take a's data (series) or both share one layout (array, row),
// else the code of the first difference.
int kevr_obj_comp_ts(const KEVR_TIMESERIES* a, const KEVR_TIMESERIES* b);
int kevr_obj_comp_arr(const KEVR_ARRAY* a, const KEVR_ARRAY* b);
int kevr_obj_comp_row(const KEVR_ROW* a, const KEVR_ROW* b);

// flag 1 releases the element buffer only, 0 the buffer and the structure.
int kevr_obj_free_ts(KEVR_TIMESERIES** pts, int flag);
int kevr_obj_free_arr(KEVR_ARRAY** parr, int flag);
int kevr_obj_free_row(KEVR_ROW** prow, int flag);

// Releases a module's object-element list: every node, its object structure
// and the object's element buffer.
int kevr_obj_free(KEVR_OBJ_ELEM* first);

// Builds (or rebuilds) a sorted index of element pointers over src; the
// comparator receives pointers to element pointers.
int kevr_obj_init_arridx(KEVR_ARRAY** pidx, KEVR_ARRAY* src, KEVR_CMP_FN cmp);
int kevr_obj_arr_ins_elem(KEVR_ARRAY* arr, int pos);
int kevr_obj_arr_del_elem(KEVR_ARRAY* arr, int pos);

// ---- Type names --------------------------------------------------------------

// The number of a type name (case-insensitive); -1 when not in the table.
int kevr_util_convtype(const char* name);

// ---- Text, number and date helpers ---------------------------------------------

// A node of a parsed range list; allocated with malloc, owned by the caller.
struct KEVR_RNGLIST {
  int low;
  int high;
  KEVR_RNGLIST* next;
};
static_assert(sizeof(KEVR_RNGLIST) == 16);

char* kevr_util_lowercase(char* text);
char* kevr_util_uppercase(char* text);
char* kevr_util_strtrim(char* text);
char* kevr_util_strtrimfill(char* text, int width);
char* kevr_util_strtoken(char* text, const char* delims);

int kevr_util_cvt_t_i(const char* text, int length, int* out);
int kevr_util_cvt_t_l(const char* text, int length, int64_t* out);
int kevr_util_cvt_t_d(const char* text, int width, int decimals, double* out);
int kevr_util_cvt_t_f(const char* text, int width, int decimals, float* out);

int kevr_util_cvt_date_mmddyy_i(const char* text, int* date);
int kevr_util_cvt_cdate_i(const char* text, int* date);
int kevr_util_cvt_i_cdate(int date, char* out);  // out: at least 25 bytes
int kevr_util_cvt_ingdate2i(char* text, int* date);  // trims text in place
int kevr_util_cvt_i_ingdate(int date, char* out);  // out: at least 12 bytes
int kevr_util_cvt_cdate_i2(const char* text, int* date);

void kevr_util_set_nan(double* d);
void kevr_util_set_nanf(float* f);

int kevr_util_parse_rnglist(KEVR_RNGLIST** list, const char* text);

int kevr_util_replace_char_str(const char* src, char* out, char c, const char* repl);
int kevr_util_replace_xml_char(const char* src, char* out, int maxlen);
