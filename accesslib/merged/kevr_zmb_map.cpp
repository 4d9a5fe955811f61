// Mapping stored events into item series. Item values that a module file does
// not hold as whole series come as stored-event rows (type 332): the index of
// the series in its kind's table, a calendar period and 8 value bytes, which
// hold one element of 8 bytes or more, or as many consecutive narrower
// elements as fit. The map writes each row into its series and widens the
// series' used range; rows apply in array order, so a later row for the same
// period wins.
#include <cstring>

#include "kevr_zmb_internal.h"

namespace {

// Writes one row into t; false when the row addresses no element of t.
bool map_row(const KEVR_ZMB_STORED& row, KEVR_TIMESERIES* t) {
  const int s = t->size;
  const int p = row.peridx;
  // Period 0 holds the series' missing template; a period at or past the
  // capacity has no element.
  if (s <= 0 || t->arr == nullptr || p < 1 || p >= t->maxarr) return false;
  char* base = static_cast<char*>(t->arr);
  char* at = base + size_t(p) * size_t(s);
  // The elements after the last one of the storage are not written, so a
  // value at the last period of a narrow series keeps its own element only.
  const long room = (long(t->maxarr) - p) * s;
  const int n = room < 8 ? int(room) : 8;
  std::memcpy(at, &row.value, size_t(n));

  int last = p;
  if (s < 8) {
    // The elements written after the first count while they differ from the
    // missing template; the first equal to it ends the run.
    for (int j = p + 1; (j - p + 1) * s <= n; ++j) {
      if (std::memcmp(base + size_t(j) * size_t(s), base, size_t(s)) == 0) break;
      last = j;
    }
  }
  if (t->beg == 0 || t->beg > p) t->beg = p;
  if (t->end == 0 || t->end < p) {
    const int old = t->end;
    t->end = last;
    if (old != 0)
      for (int j = old + 1; j < p; ++j) std::memcpy(base + size_t(j) * size_t(s), base, size_t(s));
  }
  return true;
}

template <class P>
int map_kinds(P* part, const char* const names[], const char* fn) {
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind v = kevr_zmb::kind_of(part, k);
    KEVR_ARRAY* ev = *v.ev_arr;
    if (ev == nullptr || ev->num < 1) continue;
    if (kevr_zmb_map(ev, *v.ts, *v.num) != 0) {
      kevr_errprintf(9999, 50, 103, 0, names[k], fn);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int kevr_zmb_map(KEVR_ARRAY* events, KEVR_TIMESERIES** series, int ntab) {
  if (events == nullptr || events->arr == nullptr) return 0;
  const int stride = events->size > 0 ? events->size : int(sizeof(KEVR_ZMB_STORED));
  if (stride < int(sizeof(KEVR_ZMB_STORED))) return 0;
  const int count = events->num < events->maxarr ? events->num : events->maxarr;
  const char* rows = static_cast<const char*>(events->arr);
  for (int i = 0; i < count; ++i) {
    KEVR_ZMB_STORED row;
    std::memcpy(&row, rows + size_t(i) * size_t(stride), sizeof row);
    KEVR_TIMESERIES* t =
        series != nullptr && row.tsidx >= 0 && row.tsidx < ntab ? series[row.tsidx] : nullptr;
    if (t == nullptr || !map_row(row, t))
      kevr_errprintf(9999, 3301, 10, 0, i, row.tsidx, row.peridx, "kevr_zmb_map");
  }
  return 0;
}

int kevr_zmb_map_item_mod(KEVR_ZMB_ITEM_MOD* item_mod) {
  static const char* const names[] = {"kevr_zmb_map(ev_item)", "kevr_zmb_map(ev_intitem)",
                                      "kevr_zmb_map(ev_textitem)", "kevr_zmb_map(ev_ftnt)",
                                      "kevr_zmb_map(ev_dc)"};
  if (item_mod == nullptr) return 0;
  return map_kinds(item_mod, names, "kevr_zmb_map_item_mod");
}

int kevr_zmb_map_sec_mod(KEVR_ZMB_SEC* sec) {
  static const char* const names[] = {"kevr_zmb_map(item)", "kevr_zmb_map(intitem)", "kevr_zmb_map(textitem)",
                                      "kevr_zmb_map(ftnt)", "kevr_zmb_map(dc)"};
  if (sec == nullptr) return 0;
  return map_kinds(sec, names, "kevr_zmb_map_sec_mod");
}
