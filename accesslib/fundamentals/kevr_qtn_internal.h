// Helpers shared by the sources of the fundamentals layer: typed access to
// the elements of series and arrays, and the small date helpers the fiscal,
// link and cutting routines use.
#pragma once

#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_objects.h"
#include "kevr_qtn.h"

namespace kevr_qtn_detail {

// Element p of a series or row r of an array, as bytes.
inline unsigned char* elem_bytes(const KEVR_TIMESERIES* ts, int p) {
  return static_cast<unsigned char*>(ts->arr) + size_t(p) * size_t(ts->size);
}
inline unsigned char* row_bytes(const KEVR_ARRAY* a, int r) {
  return static_cast<unsigned char*>(a->arr) + size_t(r) * size_t(a->size);
}
template <class T>
T* elem(const KEVR_TIMESERIES* ts, int p) {
  return reinterpret_cast<T*>(elem_bytes(ts, p));
}
template <class T>
T* row(const KEVR_ARRAY* a, int r) {
  return reinterpret_cast<T*>(row_bytes(a, r));
}

// The 32-bit integer at byte `off` of a record.
inline int int_at(const void* rec, int off) {
  int v;
  std::memcpy(&v, static_cast<const unsigned char*>(rec) + off, sizeof v);
  return v;
}

// True when a series holds a period (its last used period is not 0).
inline bool has_periods(const KEVR_TIMESERIES* ts) { return ts != nullptr && ts->end != 0; }

// True when element p of a series may be read: 0 <= p < its capacity, with storage.
inline bool in_storage(const KEVR_TIMESERIES* ts, int p) {
  return ts != nullptr && ts->arr != nullptr && p >= 0 && p < ts->maxarr;
}

// The first day of month m (1..12) of year y.
inline int first_of_month(int y, int m) { return y * 10000 + m * 100 + 1; }

// The date `days` days after (or before, when negative) a YYYYMMDD date through
// the linear day numbers; -1 when either conversion fails.
inline int shift_days(int date, int days) {
  const int lin = kevr_cal_dt2lin(date);
  if (lin < 0) return -1;
  return kevr_cal_lin2dt(lin + days);
}

inline bool is_positional(int keyflag) { return keyflag <= KEVR_KEY_FIRST && keyflag >= KEVR_KEY_NEXT; }

}  // namespace kevr_qtn_detail
