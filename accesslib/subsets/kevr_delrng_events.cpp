// Date-range deletion of the event arrays of a stock structure: one routine
// per kind of record cuts the interval [beg, end] out of its array, keeping
// the history consistent at the edges of the cut (records straddling a
// boundary are shortened or split). Records are sorted by date and do not
// overlap; 99999999 is an open end. Every routine checks its array first and
// edits it in place with block moves; an insertion needs a free slot below
// the array's last one, which holds the missing-value template.
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_subset.h"

namespace {

constexpr int kOpenEnd = 99999999;

// The array holds records of `type` (and `subtype`) of T's size; reports at
// loc with the failed test as the message number.
template <class T>
bool check_array(KEVR_ARRAY* a, int type, int subtype, int loc, const char* fn) {
  int v = kevr_obj_verify_arr(a, type, subtype, a != nullptr ? a->maxarr : 0);
  if (v == 0 && a->size != int(sizeof(T))) v = 1272;
  if (v == 0 && a->num < 0) v = 1275;
  if (v == -1) {
    kevr_errprintf(loc, 50, 103, 0, fn);
    return false;
  }
  if (v != 0) {
    kevr_errprintf(loc, v, 101, 0, fn);
    return false;
  }
  return true;
}

template <class T>
T* records(KEVR_ARRAY* a) {
  return static_cast<T*>(a->arr);
}

// Removes records [from, from + count) of an array of n records; n shrinks.
template <class T>
void erase(T* r, int& n, int from, int count) {
  if (count <= 0) return;
  std::memmove(r + from, r + from + count, size_t(n - from - count) * sizeof(T));
  n -= count;
}

// Opens a slot at pos (the records from pos move up; the slot's bytes are
// left as they were); false when the array has no free slot below its
// template.
template <class T>
bool open_slot(KEVR_ARRAY* a, T* r, int& n, int pos) {
  if (n + 1 > a->maxarr - 1) return false;
  std::memmove(r + pos + 1, r + pos, size_t(n - pos) * sizeof(T));
  ++n;
  return true;
}

// The calendar day before and after a date, through the linear day count.
bool day_before(int date, int* out) {
  const int lin = kevr_cal_dt2lin(date);
  if (lin == -1) return false;
  *out = kevr_cal_lin2dt(lin - 1);
  return *out != -1;
}
bool day_after(int date, int* out) {
  const int lin = kevr_cal_dt2lin(date);
  if (lin == -1) return false;
  *out = kevr_cal_lin2dt(lin + 1);
  return *out != -1;
}

}  // namespace

// ---- Names ------------------------------------------------------------------------------
// Mode 0 leaves the names; modes 1 and 3 cut at the front of the history,
// modes 2 and 3 at its back.
int kevr_stk_delrng_names(KEVR_ARRAY* a, int beg, int end, int mode) {
  static const char* const fn = "kevr_stk_delrng_names";
  if (!check_array<KEVR_STK_NAME>(a, KEVR_STK_NAME_NUM, 0, 6463, fn)) return -1;
  if (end < beg) {
    kevr_errprintf(6464, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  if (mode < 0 || mode > 3) {
    kevr_errprintf(6465, 1703, 101, 0, "names_flag", mode, fn);
    return -1;
  }
  KEVR_STK_NAME* r = records<KEVR_STK_NAME>(a);
  int n = a->num;
  auto inside = [&](int date) { return beg < date && date < end; };
  if (mode & 1) {
    int k = 0;
    while (k < n && inside(r[k].namedt) && r[k].nameenddt <= end) ++k;
    erase(r, n, 0, k);
    if (n > 0 && inside(r[0].namedt)) r[0].namedt = end;
  }
  if (mode & 2) {
    while (n > 0 && inside(r[n - 1].nameenddt) && r[n - 1].namedt > beg) --n;
    if (n > 0 && inside(r[n - 1].nameenddt)) r[n - 1].nameenddt = beg;
  }
  a->num = n;
  return n > 0 ? 1 : 0;
}

// ---- Delistings ----------------------------------------------------------------------------
// A history whose every delisting lies inside the cut keeps one record: code
// 100 (active) dated beg.
int kevr_stk_delrng_delists(KEVR_ARRAY* a, int beg, int end) {
  static const char* const fn = "kevr_stk_delrng_delists";
  if (!check_array<KEVR_STK_DELIST>(a, KEVR_STK_DELIST_NUM, 0, 6469, fn)) return -1;
  if (end < beg) {
    kevr_errprintf(6470, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  KEVR_STK_DELIST* r = records<KEVR_STK_DELIST>(a);
  const int n = a->num;
  if (n == 0) return 0;
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (!(beg < r[i].dlstdt && r[i].dlstdt < end)) r[kept++] = r[i];
  if (kept == 0) {
    KEVR_STK_DELIST active{};
    active.dlstdt = beg;
    active.dlstcd = 100;
    active.dlretx = -88.0f;
    active.dlret = -88.0f;
    r[kept++] = active;
  }
  a->num = kept;
  return 1;
}

// ---- Distributions ---------------------------------------------------------------------------
// The distributions from the first one after beg that does not belong to the
// last delisting up to the last one before end are removed.
int kevr_stk_delrng_dists(KEVR_ARRAY* a, KEVR_ARRAY* delists, int beg, int end) {
  static const char* const fn = "kevr_stk_delrng_dists";
  if (!check_array<KEVR_STK_DIST>(a, KEVR_STK_DIST_NUM, 0, 6466, fn)) return -1;
  if (!check_array<KEVR_STK_DELIST>(delists, KEVR_STK_DELIST_NUM, 0, 6467, fn)) return -1;
  if (end < beg) {
    kevr_errprintf(6468, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  KEVR_STK_DIST* r = records<KEVR_STK_DIST>(a);
  int n = a->num;
  const KEVR_STK_DELIST* last = delists->num > 0 ? records<KEVR_STK_DELIST>(delists) + delists->num - 1 : nullptr;
  // Distributions after the delisting that the delisting itself accounts for:
  // within its next date for a drop (500s), or (when the next date does not
  // fall before the distribution) for a merger or exchange.
  auto kept_for_delisting = [&](const KEVR_STK_DIST& d) {
    if (last == nullptr || d.exdt <= last->dlstdt) return false;
    const int cd = last->dlstcd;
    if (d.exdt <= last->nextdt && cd >= 500 && cd <= 599) return true;
    const bool next_between = last->dlstdt < last->nextdt && last->nextdt < d.exdt;
    return !next_between && ((cd >= 200 && cd <= 500) || (cd >= 521 && cd <= 599));
  };
  int first = 0;
  while (first < n && (r[first].exdt <= beg || kept_for_delisting(r[first]))) ++first;
  int lastcut = n - 1;
  while (lastcut >= 0 && r[lastcut].exdt >= end) --lastcut;
  if (first < n && lastcut >= first) erase(r, n, first, lastcut - first + 1);
  a->num = n;
  return n > 0 ? 1 : 0;
}

// ---- Shares ------------------------------------------------------------------------------------
// Observations inside the cut get shrout 0; those straddling beg or the end of
// the cut are split, so that the shares outside the cut keep their values.
// Zero observations at either end are dropped; those left inside become one
// zero observation per run (keep_flag 1) or are absorbed by the observation
// before them (keep_flag 0). `d` protects a first observation that begins
// after it.
int kevr_stk_delrng_shares(KEVR_ARRAY* a, int beg, int end, int d, int keep_flag) {
  static const char* const fn = "kevr_stk_delrng_shares";
  if (!check_array<KEVR_STK_SHARE>(a, KEVR_STK_SHARE_NUM, 0, 6474, fn)) return -1;
  if (end < beg) {
    kevr_errprintf(6475, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  if (keep_flag != 0 && keep_flag != 1) {
    kevr_errprintf(6476, 1701, 101, 0, "keep_flag", keep_flag, fn);
    return -1;
  }
  KEVR_STK_SHARE* s = records<KEVR_STK_SHARE>(a);
  int n = a->num;
  if (n == 0) return 0;
  // An open end of the cut lies past every date, the open end included.
  const int E = end == kOpenEnd ? kOpenEnd + 1 : end;
  if (s[0].shrsdt >= E || beg == E || s[n - 1].shrsenddt <= beg) return 1;

  // first: the observation holding beg, or the one before the first that ends
  // after beg; -1 when none.
  int first = 0;
  while (first < n && s[first].shrsenddt <= beg) ++first;
  if (s[first].shrsdt > beg) --first;
  if (first < 0 && s[0].shrsdt > d) first = 0;
  // last: the last observation beginning before E, or the one after it when
  // it ends before E; n when none.
  int last = n - 1;
  while (last > 0 && s[last].shrsdt >= E) --last;
  if (last < first) last = first;
  if (s[last].shrsenddt < E) ++last;

  for (int i = first + 1; i < last && i < n; ++i) s[i].shrout = 0;

  if (first >= 0 && s[first].shrsdt <= beg && beg < s[first].shrsenddt) {
    if (!open_slot(a, s, n, first + 1)) {
      kevr_errprintf(6477, 1702, 101, 0, a->maxarr, fn);
      return -1;
    }
    KEVR_STK_SHARE& tail = s[first + 1];
    tail = s[first];
    tail.shrsdt = kevr_cal_incr(beg);
    tail.shrflg = 0;
    tail.shrout = first == last ? s[first].shrout : 0;
    s[first].shrsenddt = beg;
    // The piece after beg is the one the end of the cut may split.
    last = last == first ? first + 1 : last + 1;
  }
  if (last < n && s[last].shrsdt < E && (last != 0 || s[0].shrsdt <= d)) {
    if (!open_slot(a, s, n, last + 1)) {
      kevr_errprintf(6478, 1702, 101, 0, a->maxarr, fn);
      return -1;
    }
    s[last + 1] = s[last];
    s[last + 1].shrsdt = E == kOpenEnd + 1 ? kOpenEnd : E;
    s[last].shrsenddt = kevr_cal_decr(E);
    s[last].shrout = 0;
    s[last].shrflg = 0;
  }

  while (n > 0 && s[n - 1].shrout == 0) {
    --n;
    if (n > 0 && s[n - 1].shrsenddt >= beg) s[n - 1].shrsenddt = beg;
  }
  int lead = 0;
  while (lead < n && s[lead].shrout == 0) ++lead;
  erase(s, n, 0, lead);

  // Runs of zero observations inside, in one pass.
  int w = 0;
  for (int i = 0; i < n;) {
    if (s[i].shrout != 0) {
      s[w++] = s[i++];
      continue;
    }
    int j = i;
    while (j + 1 < n && s[j + 1].shrout == 0) ++j;
    if (keep_flag == 1) {
      s[w] = s[i];
      s[w++].shrsenddt = s[j].shrsenddt;
    } else {
      s[w - 1].shrsenddt = s[j].shrsenddt;  // w > 0: the leading zeros are gone
    }
    i = j + 1;
  }
  a->num = w;
  return 1;
}

// ---- NASDAQ traits -------------------------------------------------------------------------------
// An interior cut leaves one record with zero traits for [beg, end] between
// the pieces of the records it splits.
int kevr_stk_delrng_nasdin(KEVR_ARRAY* a, int beg, int end) {
  static const char* const fn = "kevr_stk_delrng_nasdin";
  if (!check_array<KEVR_STK_NASDIN>(a, KEVR_STK_NASDIN_NUM, 0, 6471, fn)) return -1;
  if (end < beg) {
    kevr_errprintf(6472, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  KEVR_STK_NASDIN* r = records<KEVR_STK_NASDIN>(a);
  int n = a->num;
  if (n == 0) return 0;
  if (beg == kOpenEnd && end == kOpenEnd) return 1;
  if (beg == 0 && end == kOpenEnd) {
    a->num = 0;
    return 0;
  }
  if (beg == r[0].nsd_begdt && end == r[n - 1].nsd_enddt) {
    a->num = 1;
    r[0].nsd_enddt = end;
    return 1;
  }
  if (beg <= r[0].nsd_begdt) {
    if (end <= r[0].nsd_begdt) return 1;
    int k = 0;
    while (k < n && r[k].nsd_enddt < end) ++k;
    erase(r, n, 0, k);
    a->num = n;
    if (n == 0) return 0;
    r[0].nsd_begdt = end;
    return 1;
  }
  if (r[n - 1].nsd_enddt == kOpenEnd && end == kOpenEnd) {
    if (beg >= r[n - 1].nsd_begdt) return 1;
    while (n > 1 && r[n - 1].nsd_begdt > beg) {
      --n;
      r[n - 1].nsd_enddt = kOpenEnd;
    }
    a->num = n;
    return 1;
  }

  // Interior cut: records s..t give way to the front piece of s, the zero
  // record and the back piece of t.
  int s = n - 1;
  while (s >= 0 && r[s].nsd_begdt > beg) --s;
  const bool front = s >= 0 && r[s].nsd_begdt < beg;
  if (s < 0) s = 0;
  int t = 0;
  while (t < n && r[t].nsd_enddt < end) ++t;
  const bool back = t < n && r[t].nsd_enddt > end;
  if (t == n) t = n - 1;
  if (t < s) t = s;
  const int pieces = (front ? 1 : 0) + 1 + (back ? 1 : 0);
  const int count = n - (t - s + 1) + pieces;
  if (count > a->maxarr - 1) {
    kevr_errprintf(6473, 1702, 101, 0, a->maxarr, fn);
    return -1;
  }
  KEVR_STK_NASDIN fp = r[s], bp = r[t], zero{};
  if (front && !day_before(beg, &fp.nsd_enddt)) {
    kevr_errprintf(9999, 51, 103, 0, "kevr_cal_dt2lin(beg)", fn);
    return -1;
  }
  if (back && !day_after(end, &bp.nsd_begdt)) {
    kevr_errprintf(9999, 51, 103, 0, "kevr_cal_dt2lin(end)", fn);
    return -1;
  }
  zero.nsd_begdt = beg;
  zero.nsd_enddt = end;
  std::memmove(r + s + pieces, r + t + 1, size_t(n - t - 1) * sizeof(KEVR_STK_NASDIN));
  int w = s;
  if (front) r[w++] = fp;
  r[w++] = zero;
  if (back) r[w++] = bp;
  n = count;
  if (n > 0 && r[0].nsd_begdt == 0) erase(r, n, 0, 1);
  a->num = n;
  return n > 0 ? 1 : 0;
}

// ---- Groups -----------------------------------------------------------------------------------------
// Only an array whose first record begins inside [beg, end] is cut; every
// array's last record is shortened to end on beg when it spans into the cut.
int kevr_stk_delrng_groups(KEVR_ARRAY** groups, int count, int beg, int end) {
  static const char* const fn = "kevr_stk_delrng_groups";
  if (end < beg) {
    kevr_errprintf(6479, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  bool any = false;
  for (int g = 0; groups != nullptr && g < count; ++g) {
    KEVR_ARRAY* a = groups[g];
    if (a == nullptr) continue;
    if (!check_array<KEVR_STK_GROUP>(a, KEVR_STK_GROUP_NUM, a->subtype, 6480, fn)) return -1;
    KEVR_STK_GROUP* r = records<KEVR_STK_GROUP>(a);
    int n = a->num;
    if (n > 0 && beg <= r[0].grp_begdt && r[0].grp_begdt <= end) {
      int j = 0;
      while (j < n && r[j].grp_begdt <= beg) ++j;
      if (j < n && j > 0 && beg < end && r[j - 1].grp_enddt >= end) {
        // The record holding the cut's start reaches to its end as well: it
        // keeps its part before the cut and its part from the cut's end on,
        // with the marker record between them.
        if (n + 2 > a->maxarr - 1) {
          kevr_errprintf(6481, 1702, 101, 0, a->maxarr, fn);
          return -1;
        }
        const KEVR_STK_GROUP whole = r[j - 1];
        open_slot(a, r, n, j);
        open_slot(a, r, n, j);
        r[j - 1].grp_enddt = beg;
        r[j] = KEVR_STK_GROUP{beg, end, 0, 0};
        r[j + 1] = whole;
        r[j + 1].grp_begdt = end;
      } else if (j < n) {
        int k = n - 1;
        while (k >= 0 && r[k].grp_enddt >= end) --k;
        const bool k_last = k == n - 1;
        if (j > 0 && r[j - 1].grp_enddt > beg) r[j - 1].grp_enddt = beg;
        if (k + 1 < n && r[k + 1].grp_begdt < end) r[k + 1].grp_begdt = end;
        if (k >= j) erase(r, n, j, k - j + 1);
        if (j > 0 && !k_last) {
          if (!open_slot(a, r, n, j)) {
            a->num = n;
            kevr_errprintf(6481, 1702, 101, 0, a->maxarr, fn);
            return -1;
          }
          r[j] = KEVR_STK_GROUP{beg, end, 0, 0};
        }
      }
    }
    // The last record meets the cut: one holding its start ends there; one
    // beginning inside it begins at its end, or goes when it ends inside it
    // too (the record before it is then the last).
    while (n > 0 && r[n - 1].grp_enddt > beg && r[n - 1].grp_begdt < end) {
      KEVR_STK_GROUP& last = r[n - 1];
      if (last.grp_begdt <= beg) {
        last.grp_enddt = beg;
        break;
      }
      if (last.grp_enddt > end) {
        last.grp_begdt = end;
        break;
      }
      --n;
    }
    a->num = n;
    any = any || n > 0;
  }
  return any ? 1 : 0;
}
