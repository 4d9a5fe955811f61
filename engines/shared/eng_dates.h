// Conversions between trading-day calendar periods and dates. They are
// compiled into the security-price engine's module and into each date module
// (which carry their own copy of them and of the access library): a conversion that takes a QEL
// library handle follows it into the engine module's memory, to the frame's
// first library entry and that library's calendars (the layouts of
// engines/shared/eng_image.h), and only reads them.
//
// Dates are YYYYMMDD integers carried in doubles; 99999999 is an open end,
// shown to QEL as 20991231. Calendar slots: 1 daily, 2 monthly, 3 annual,
// 4 quarterly, 5 weekly.
#pragma once

#include "eng_image.h"
#include "qel_engine.h"

#define ENGKEVR_CAL_SLOTS 6          // slot 0 holds no calendar

// The calendars of the oldest library of the engine behind a library handle;
// null when there is none or its calendars are not loaded.
KEVR_CAL *engkevr_cals_of(const QEL_LIBHANDLE *lib);

// Period index to its date: -1 for a missing index, an index not in 1 ..
// ndays of the slot, or no calendars.
double kevr_date2int(double index, int slot, QEL_LIBHANDLE *lib);
double kevr_mapping_4formats(double index, KEVR_CAL *cals, int slot);

// Date to its period index by search mode (0 exact, 1 the first period not
// before the date, -1 the last not after it): the index, QEL's missing value
// when no period qualifies (and for a missing date or mode), -1 when there
// are no calendars, the slot holds none, or the search fails.
double kevr_int2date(double date, double mode, int slot, QEL_LIBHANDLE *lib);
double kevr_mapping_4range(double date, double mode, KEVR_CAL *cals, int slot);

// YYYYMMDD to QEL's date and back; missing for a missing value or 0.
double kevr_int2qel(double date);
double kevr_qel2int(double qeldate);

// Fiscal date to calendar date, given the month in which the fiscal year ends.
double kevr_fisc2cal(double fiscal, double fyemonth);
