// Calendar text files (export and import), period lists, and conversions of
// dates between the YYYYMMDD integer form and text layouts.
#pragma once

#include <cstdio>

#include "../kevr_common.h"
#include "../kevr_types.h"

// One date range of a period list, as periods of a calendar (array type 26).
struct KEVR_CAL_PERIOD {
  int begdt;   // date of the range's first period
  int enddt;   // date of its last period
  int begind;  // first period on or after the range's begin date
  int endind;  // the period dated the range's end date
  int nper;    // endind - begind + 1
};
static_assert(sizeof(KEVR_CAL_PERIOD) == 20);
inline constexpr int KEVR_CAL_PERIOD_ARRTYPE = 26;

// Source forms of kevr_cal_conv2ingresdt.
inline constexpr int INTFORMAT = 0;   // a YYYYMMDD int
inline constexpr int CHARFORMAT = 1;  // "yyyymmdd", "yyyymmddhhmmss" or "yyyymmdd hh:mm:ss"

// Writes periods 1..ndays of the arrays named by flags, one line per period.
int kevr_cal_export(const char* path, KEVR_CAL* cal, int flags);
// Reads a calendar text file into an empty calendar; count 0: one period per line.
int kevr_cal_import(const char* path, KEVR_CAL* cal, int flags, int count);
// Reads "begin end" date pairs to the end of the stream into arr (KEVR_CAL_PERIOD).
int kevr_cal_load_periods(FILE* stream, KEVR_ARRAY* arr, KEVR_CAL* cal);
// Date to text; out needs 21 bytes. Output form 0 MM/DD/YYYY, 2 YYYY-MM-DD,
// any other DD-Mon-YYYY; forms 0 and other keep a time of day.
int kevr_cal_conv2ingresdt(const void* date, int srcflg, char* out, int outform);
// Text in layout 1..7 to a YYYYMMDD date and (when time is not null) HHMMSS.
int kevr_cal_chdt2int(const char* text, int layout, int* date, int* time);
// Fills periods 1..ndays of ts with the calendar's dates in one display form.
int kevr_cal_cal2ts(KEVR_TIMESERIES* ts, KEVR_CAL* cal, const char* fmt);
// Period indexes of a begin and an end date (-1: none given).
int kevr_cal_get_dateind(KEVR_CAL* cal, int begdt, int enddt, int* begind, int* endind, int begmode,
                         int endmode);
