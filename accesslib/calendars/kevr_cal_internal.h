// Inside the calendars layer: the calendar file's units, the globals of the
// calendar store, the date tables, the store's test reset and the ownership
// of group keys.
#pragma once

#include "../kevr_root_table.h"
#include "kevr_cal.h"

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

// The calendar of the latest create, load, save or delete (the slot array of
// that root is calarr, kevr_root_table.h).
extern KEVR_CAL* calptr;
// Fresh state of the store's globals for tests.
void kevr_cal_reset_for_tests(void);

// ---- Date tables ------------------------------------------------------------------
extern const int julian_days[14];
extern const int month_days[13];
extern const int semi_yr_month[13];
extern const int quarter_month[13];
extern const char month_names[13][4];

// ---- Stored dates ----------------------------------------------------------------
// The period-end dates of periods 1..n as a calendar file must hold them: each
// a valid YYYYMMDD date, each after the one before. The first period that is
// not (with the reason in *why), or 0. Every reader of a calendar file's date
// array runs it before the array is used.
int kevr_cal_dates_check(const int* caldt, int n, const char** why);

// ---- Group keys --------------------------------------------------------------------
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
