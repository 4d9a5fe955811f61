// Calendars: calendar objects, the calendar store of a root with its calendar
// files, date arithmetic and the calendar search. The calendar object KEVR_CAL
// and a root's calendar slot KEVR_CONFIG_CAL are layouts of the bottom layer
// (kevr_types.h), since module images and the layers below share them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../kevr_types.h"

// Bytes of a calendar header kept in the root configuration file
// (objtype through name).
inline constexpr int KEVR_CAL_STORED_SIZE = 120;

// ---- Calendar objects -----------------------------------------------------------
int kevr_obj_init_cal(KEVR_CAL** pcal, int n, int flags, int mode);
int kevr_obj_free_cal(KEVR_CAL** pcal, int keep);
int kevr_obj_copy_cal(KEVR_CAL* target, const KEVR_CAL* source, int flags, int mode,
                      int begind, int endind);
int kevr_cal_init(KEVR_CAL* cal, int flags, int n);
int kevr_cal_free(KEVR_CAL* cal);
int kevr_cal_copy(KEVR_CAL* target, const KEVR_CAL* source);
int kevr_cal_copy2(KEVR_CAL* target, const KEVR_CAL* source);

// ---- Calendar store of a root -----------------------------------------------------
// The calendar calid of open root kevrnum, loaded with the arrays of `flags`;
// null after a report.
KEVR_CAL* kevr_cal_load(int kevrnum, int calid, int flags);
int kevr_cal_create(int kevrnum, int calid);
int kevr_cal_save(int kevrnum, int calid, KEVR_CAL* cal);
int kevr_cal_delete(int kevrnum, int calid);
int kevr_cal_read(int kevrnum, int setid, int* key, int keyflag, KEVR_CONFIG_CAL** out,
                  int flags);
int kevr_cal_copyall(int tokevrnum, int fromkevrnum);

// ---- Date arithmetic ----------------------------------------------------------------
// Day number of a YYYYMMDD date and back.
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
// Position of a date, time or range key in a calendar.
int kevr_cal_search(KEVR_CAL* cal, int flags, const void* key, int mode, int rangepos);
int kevr_cal_datecmp(const int* key, const int* arr, int lo, int hi, int mode);
int kevr_cal_timecmp(const int* key, const int (*arr)[2], int lo, int hi, int mode);
