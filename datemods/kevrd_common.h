// What the three date modules share: finding a library of engine QELEKEVR
// (whose first library entry holds the calendars the conversions read), the
// fallback assignment of the calendar library when there is none, QEL's
// missing value, and the calendar slot of each calendar letter.
#pragma once

#include <cstdint>

#include "qel_calls.h"

// QEL's handle of the oldest library of engine QELEKEVR, or null.
QEL_LIBHANDLE *kevrd_library();

// Makes sure a library of engine QELEKEVR exists: when there is none, asks
// QEL to assign libref _KEVRDTM with that engine on the directory named by
// KEVRDB_QELCAL (no options: the engine loads its calendars only). False when
// QEL refuses, after an ERROR line that names KEVRDB_QELCAL, or when the
// directory name is longer than the 255 characters QEL's buffer holds (it is
// never cut to fit).
bool kevrd_ensure_library();

// QEL's standard missing value.
double kevrd_missing();

// Calendar slots of the engine's calendar array, by the last letter of a name.
enum KevrdSlot : int { KEVRD_DAILY = 1, KEVRD_MONTHLY = 2, KEVRD_ANNUAL = 3, KEVRD_QUARTERLY = 4, KEVRD_WEEKLY = 5 };

// The five calendars in the order of every table row group: A, Q, M, W, D.
inline constexpr int kevrd_slots[5] = {KEVRD_ANNUAL, KEVRD_QUARTERLY, KEVRD_MONTHLY, KEVRD_WEEKLY, KEVRD_DAILY};
inline constexpr char kevrd_letters[6] = "AQMWD";
