// Calendars: the calendar object, the calendar store of a root with its
// calendar files, date arithmetic and the calendar search.
//
// KEVR_CAL is read across module images (the date modules read the engine's
// calendars), so its layout is fixed and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../kevr_types.h"

// A calendar: periods 1..ndays, each array 1-based with element 0 all zeros.
struct KEVR_CAL {
  int objtype;          // 1
  int calid;            // calendar id; negative for calendars made by a caller
  int maxarr;           // elements of every array (element 0 included)
  int caltype;          // KEVR_CAL_ARR_* bits of the arrays held
  int typeinfo1;        // from the calendar-type row the calendar was made from
  int typeinfo2;
  unsigned int reserved;
  int begdate;          // first date as set by the calendar import, else 0
  int enddate;          // last date, set with begdate
  int ndays;            // periods in use
  char name[80];        // NUL-terminated
  int* callist;         // bit 1: one int per period
  int* caldt;           // bit 2: period-end date YYYYMMDD
  int (*daterange)[2];  // bit 4: begin date, end date
  int (*timerange)[4];  // bit 16: two (date, time of day) pairs
  int (*time)[2];       // bit 8: date, time of day HHMMSSmmm
  KEVR_CAL_MAP* calmap; // map against basecal; owned
  KEVR_CAL* basecal;    // base calendar of the map; not owned
};
static_assert(offsetof(KEVR_CAL, ndays) == 36);
static_assert(offsetof(KEVR_CAL, name) == 40);
static_assert(offsetof(KEVR_CAL, callist) == 120);
static_assert(offsetof(KEVR_CAL, caldt) == 128);
static_assert(offsetof(KEVR_CAL, daterange) == 136);
static_assert(offsetof(KEVR_CAL, timerange) == 144);
static_assert(offsetof(KEVR_CAL, time) == 152);
static_assert(offsetof(KEVR_CAL, calmap) == 160);
static_assert(offsetof(KEVR_CAL, basecal) == 168);
static_assert(sizeof(KEVR_CAL) == 176);

// Bytes of a calendar header kept in the root configuration file
// (objtype through name).
inline constexpr int KEVR_CAL_STORED_SIZE = 120;

// One calendar slot of a root's calendar table.
struct KEVR_CONFIG_CAL {
  int state;      // 1 when made by kevr_cal_create
  int calid;      // key of the slot within its root
  int typeid_;    // calendar type id ("typeid" is a C++ keyword)
  int stored;     // KEVR_CAL_ARR_* bits of the arrays the calendar file holds
  int loadcnt;    // loads that read the calendar file
  int status;     // 2 created, 1 loaded, 6 free (KEVR_STATUS_DELETED)
  double spare;   // 0.0 when made; kept in the root configuration file
  KEVR_CAL calobj;
};
static_assert(offsetof(KEVR_CONFIG_CAL, spare) == 24);
static_assert(offsetof(KEVR_CONFIG_CAL, calobj) == 32);
static_assert(sizeof(KEVR_CONFIG_CAL) == 208);
// Bytes of a slot kept in the root configuration file (the six ints, spare and
// the calendar's objtype).
inline constexpr int KEVR_CONFIG_CAL_STORED_SIZE = 36;

// Size of the calendar file header.
inline constexpr int KEVR_CAL_FILE_HEADER = 100;
// Object type numbers of the calendar file's units.
inline constexpr int KEVR_CAL_HDR_TYPE = 21;
inline constexpr int KEVR_CAL_INT_TYPE = 2;
inline constexpr int KEVR_CAL_DTRNG_TYPE = 22;
inline constexpr int KEVR_CAL_TMRNG_TYPE = 23;
inline constexpr int KEVR_CAL_TIME_TYPE = 24;
// Largest root number the calendar store accepts + 1.
inline constexpr int KEVR_CAL_MAXROOTNUM = 50;

// ---- Calendar objects -----------------------------------------------------------
int kevr_obj_init_cal(KEVR_CAL** pcal, int n, int flags, int mode);
int kevr_obj_free_cal(KEVR_CAL** pcal, int keep);
int kevr_obj_copy_cal(KEVR_CAL* target, const KEVR_CAL* source, int flags, int mode,
                      int begind, int endind);
int kevr_cal_init(KEVR_CAL* cal, int flags, int n);
int kevr_cal_free(KEVR_CAL* cal);
int kevr_cal_copy(KEVR_CAL* target, const KEVR_CAL* source);
int kevr_cal_copy2(KEVR_CAL* target, const KEVR_CAL* source);

// Group keys (kevr_cal_group) given to a calendar that holds no list array:
// the calendar owns them without the list bit, so its caltype and everything
// written from it stay as they were. The releases of the calendar
// (kevr_obj_free_cal, kevr_cal_free) free owned keys, kevr_cal_init keeps
// them unless it is asked for a list array. Ownership is kept in memory, per
// calendar object and key array.
void kevr_cal_keys_adopt(KEVR_CAL* cal);
bool kevr_cal_keys_owned(const KEVR_CAL* cal);
// Frees owned keys (callist becomes null) and forgets the calendar.
void kevr_cal_keys_release(KEVR_CAL* cal);

// ---- Calendar store of a root -----------------------------------------------------
// The slot array of the root of the latest store operation (defined with the
// root table) and the calendar of the latest create, load, save or delete.
extern KEVR_CONFIG_CAL** calarr;
extern KEVR_CAL* calptr;
// Fresh state of the store's globals for tests.
void kevr_cal_reset_for_tests(void);

int kevr_cal_create(int kevrnum, int calid);
KEVR_CAL* kevr_cal_load(int kevrnum, int calid, int flags);
int kevr_cal_save(int kevrnum, int calid, KEVR_CAL* cal);
int kevr_cal_delete(int kevrnum, int calid);
int kevr_cal_read(int kevrnum, int setid, int* key, int keyflag, KEVR_CONFIG_CAL** out,
                  int flags);
int kevr_cal_copyall(int tokevrnum, int fromkevrnum);

// ---- Date arithmetic ----------------------------------------------------------------
extern const int julian_days[14];
extern const int month_days[13];
extern const int semi_yr_month[13];
extern const int quarter_month[13];
extern const char month_names[13][4];

int kevr_cal_dt2lin(int date);
int kevr_cal_lin2dt(int day);
int kevr_cal_dt2parts(int date, int* year, int* month, int* day);
int kevr_cal_middt(int date1, int date2);
int kevr_cal_diffdays(int date1, int date2);
int kevr_cal_incr(int date);
int kevr_cal_decr(int date);
int kevr_cal_valid(int date);
char* kevr_cal_parts2char(int year, int month, int day, char* buf);
int kevr_cvt_date_i(const char* text, int* date);

// ---- Calendar search --------------------------------------------------------------
int kevr_cal_search(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos);
int kevr_cal_datecmp(const int* key, const int* arr, int lo, int hi, int mode);
int kevr_cal_timecmp(const int* key, const int (*arr)[2], int lo, int hi, int mode);
