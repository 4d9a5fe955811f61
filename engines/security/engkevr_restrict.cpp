// The date restriction of one entity: which periods of a member's series and
// which rows of its array QEL receives. The LIBNAME RANGE and a key's own
// range (from INSET=) are intersected, calendar dates apart from fiscal
// dates, clipped to the data present, and left in the cursor as the window
// `row` + 1 .. `lastrow`. Moving or dropping a range is warned about at most
// 11 times per library for each of the four warnings (counters in the first
// four words of the state's `drwork`).
#include <cstdio>
#include <cstring>

#include "engkevr_keyvalue.h"
#include "engkevr_members.h"

namespace {

enum Counter { OUTSIDE = 0, BEGIN_MOVED = 1, END_MOVED = 2, FISCAL_IGNORED = 3 };
constexpr int kWarnLimit = 12;

// Increases the counter; true while the warning may still be logged.
bool may_warn(ENGKEVR_LIBSTATE *st, Counter c) { return ++st->drwork[c] < kWarnLimit; }

bool named(const KEVR_KEVR_FIELD &d, const char *name) {
  char padded[8];
  std::memset(padded, ' ', 8);
  std::memcpy(padded, name, strnlen(name, 8));
  return std::memcmp(d.name, padded, 8) == 0;
}

struct Range {
  int beg = -1, end = -1;
  bool set() const { return beg != -1 && end != -1; }
  bool any() const { return beg != -1 || end != -1; }
};

// The intersection of the ranges that apply (latest begin, earliest end).
Range intersect(const Range &a, const Range &b) {
  if (!a.set()) return b;
  if (!b.set()) return a;
  return Range{a.beg > b.beg ? a.beg : b.beg, a.end < b.end ? a.end : b.end};
}

// The key's name and text for the messages.
struct KeyWords {
  const char *name;
  char text[ENG_KEYTEXT_SIZE + 1];
  KeyWords(const ENGKEVR_LIBSTATE *st, const ENGKEVR_CURSOR *c) {
    name = getKeyName(c->keykind, st->setid);
    engkevr::key_words(c, text);
  }
};

// QTN subtypes that keep a fiscal range; of them, those whose series get a fiscal calendar.
bool keeps_fiscal(int subtype) { return (subtype >= 11 && subtype <= 14) || subtype == 102 || (subtype >= 110 && subtype <= 117); }
bool fiscal_series(int subtype) { return (subtype >= 11 && subtype <= 14) || subtype == 102; }

// The date of a period of a calendar, -1 outside it.
int date_at(const KEVR_CAL *cal, int period) {
  if (cal == nullptr || cal->caldt == nullptr || period < 0 || period >= cal->maxarr) return -1;
  return cal->caldt[period];
}

// Clips the range to the dates [first, last] of the data, with the warnings;
// false when the range lies wholly outside them.
bool clip(ENGKEVR_LIBSTATE *st, const ENGKEVR_CURSOR *c, Range *r, int first, int last) {
  if (!r->set()) {
    *r = Range{first, last};
    return true;
  }
  if (last < r->beg || r->end < first) {
    if (may_warn(st, OUTSIDE)) {
      KeyWords k(st, c);
      ypmlog(705, 400, first, last, k.name, k.text);
    }
    return false;
  }
  if (r->beg < first) {
    r->beg = first;
    if (may_warn(st, BEGIN_MOVED)) {
      KeyWords k(st, c);
      ypmlog(705, 410, k.name, k.text, first);
    }
  }
  if (r->end > last) {
    r->end = last;
    if (may_warn(st, END_MOVED)) {
      KeyWords k(st, c);
      ypmlog(705, 420, k.name, k.text, last);
    }
  }
  return true;
}

int search(KEVR_CAL *cal, int date, int mode) { return kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &date, mode, 0); }

int restrict_series(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, Range cr,
                    Range fr) {
  KEVR_TIMESERIES *ts = get_timeseries(st, &d);
  if (ts == nullptr) {
    ypmlog(705, 48, d.wanted);
    return KEVR_FAIL;
  }
  if (ts->beg == 0 && ts->end == 0) return 1;
  if (ts->cal == nullptr) {
    ypmlog(705, 48, d.wanted);
    return KEVR_FAIL;
  }
  if (c->fiscalcal != nullptr) kevr_obj_free_cal(&c->fiscalcal, 0);
  c->fiscalcal = nullptr;
  KEVR_CAL *calc = ts->cal, *calf = ts->cal;
  if (d.settype == 2 && fiscal_series(d.subtype)) {
    // The series' periods are fiscal: the company's period descriptors give
    // the calendar date of each, against which a calendar range is clipped;
    // a fiscal range is clipped on the series' own calendar.
    KEVR_TIMESERIES *perdes = d.memtype == 3 ? st->qtn.aperdes_ts : st->qtn.qperdes_ts;
    KEVR_CAL *monthly = st->cals != nullptr ? &st->cals[2] : nullptr;
    if (kevr_obj_init_cal(&c->fiscalcal, ts->cal->maxarr, KEVR_CAL_ARR_LIST + KEVR_CAL_ARR_DATE, 1) == KEVR_FAIL ||
        kevr_cal_shift(monthly, perdes, ts->cal, c->fiscalcal) == KEVR_FAIL) {
      engkevr_take_library_text("initializing annual fiscal calendar");
      KeyWords k(st, c);
      ypmlog(705, 191, k.name, k.text);
      return ENG_RC_FAIL;
    }
    calc = c->fiscalcal;
  }
  (void)m;
  if (!clip(st, c, &cr, date_at(calc, ts->beg), date_at(calc, ts->end))) return 1;
  if (!clip(st, c, &fr, date_at(calf, ts->beg), date_at(calf, ts->end))) return 1;

  const int p1 = search(calc, cr.beg, KEVR_SEARCH_NEXT), p2 = search(calf, fr.beg, KEVR_SEARCH_NEXT);
  const int q1 = search(calc, cr.end, KEVR_SEARCH_PREV), q2 = search(calf, fr.end, KEVR_SEARCH_PREV);
  if (p1 == KEVR_FAIL || p2 == KEVR_FAIL || q1 == KEVR_FAIL || q2 == KEVR_FAIL) return KEVR_FAIL;
  if (p1 < 0 || p2 < 0 || q1 < 0 || q2 < 0) {
    c->row = 0;
    c->lastrow = -1;
    return 1;
  }
  const int first = p1 > p2 ? p1 : p2;
  const int last = q1 < q2 ? q1 : q2;
  c->row = first - 1;
  c->lastrow = last;
  if (c->row < c->lastrow) return 0;
  c->row = 0;
  c->lastrow = -1;
  return 1;
}

// The dates of one row of a stock or index array: begin and end of an
// interval row, or the one date of a single-date row (begin = end).
struct RowDates {
  size_t beg, end;  // byte offsets in the record
  bool single;
};

bool row_dates(const KEVR_KEVR_FIELD &d, RowDates *out) {
  if (named(d, "SHARES")) *out = {offsetof(KEVR_STK_SHARE, shrsdt), offsetof(KEVR_STK_SHARE, shrsenddt), false};
  else if (named(d, "NAMES")) *out = {offsetof(KEVR_STK_NAME, namedt), offsetof(KEVR_STK_NAME, nameenddt), false};
  else if (named(d, "NASDIN")) *out = {offsetof(KEVR_STK_NASDIN, nsd_begdt), offsetof(KEVR_STK_NASDIN, nsd_enddt), false};
  else if (named(d, "GROUP16")) *out = {offsetof(KEVR_STK_GROUP, grp_begdt), offsetof(KEVR_STK_GROUP, grp_enddt), false};
  else if (named(d, "DISTS")) *out = {offsetof(KEVR_STK_DIST, exdt), offsetof(KEVR_STK_DIST, exdt), true};
  else if (named(d, "DELIST")) *out = {offsetof(KEVR_STK_DELIST, dlstdt), offsetof(KEVR_STK_DELIST, dlstdt), true};
  else if (named(d, "LIST")) *out = {offsetof(KEVR_IND_LIST, lbegdt), offsetof(KEVR_IND_LIST, lenddt), false};
  else if (named(d, "REBAL")) *out = {offsetof(KEVR_IND_REBAL, rbegdt), offsetof(KEVR_IND_REBAL, renddt), false};
  else if (named(d, "QTNNAME")) *out = {offsetof(KEVR_QTN_NAME, chgdt), offsetof(KEVR_QTN_NAME, chgenddt), false};
  else if (named(d, "LINK")) *out = {offsetof(KEVR_QTN_LINK, linkdt), offsetof(KEVR_QTN_LINK, linkenddt), false};
  else return false;
  return true;
}

int32_t field_at(const KEVR_ARRAY *a, int row, size_t off) {
  int32_t v;
  std::memcpy(&v, static_cast<const char *>(a->arr) + static_cast<size_t>(row) * static_cast<size_t>(a->size) + off,
              sizeof v);
  return v;
}

void set_years(ENGKEVR_CURSOR *c, const Range &cr, const Range &fr) {
  auto year = [](int v) { return v == -1 ? -1 : v / 10000; };
  c->calbegyr = year(cr.beg);
  c->calendyr = year(cr.end);
  c->fisbegyr = year(fr.beg);
  c->fisendyr = year(fr.end);
}

// A segment array of a fundamentals member (subtypes 110 to 117); its rows
// hold a fiscal year first and a calendar year stored or derived.
bool segment_array(const KEVR_KEVR_FIELD &d) { return d.settype == KEVR_DEF_QTN && d.subtype >= 110 && d.subtype <= 117; }

// The fiscal and calendar year of segment row `row` (getSegCaldt reads the
// cursor's row); false for a row outside the array.
bool segment_years(ENG_MEMBER *m, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, const KEVR_ARRAY *a, int row,
                   int *fisyr, int *calyr) {
  if (a == nullptr || a->arr == nullptr || row < 0 || row >= a->num || a->size < 20) return false;
  *fisyr = field_at(a, row, 0);
  const int keep = c->row;
  c->row = row;
  *calyr = getSegCaldt(m, &d);
  c->row = keep;
  return true;
}

bool segment_row_passes(ENGKEVR_CURSOR *c, int fisyr, int calyr) {
  const bool caltest = c->calbegyr != -1 && c->calendyr != -1;
  const bool fistest = c->fisbegyr != -1 && c->fisendyr != -1;
  if (caltest && (calyr < c->calbegyr || calyr > c->calendyr)) return false;
  return !fistest || (fisyr >= c->fisbegyr && fisyr <= c->fisendyr);
}

// Segment rows are not ordered by year: the window starts at the first row
// that passes and runs to the array's end, the rows after it tested one by
// one as they are delivered.
int restrict_segments(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d,
                      const Range &cr, const Range &fr) {
  set_years(c, cr, fr);
  bool known = true;
  const KEVR_ARRAY *a = engkevr_source_array(st, d, &known);
  const int n = a != nullptr && a->arr != nullptr ? a->num : 0;
  if (n < 1) return 1;
  if ((c->calbegyr == -1 || c->calendyr == -1) && (c->fisbegyr == -1 || c->fisendyr == -1)) {
    c->row = -1;
    c->lastrow = n - 1;
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    int fy = 0, cy = 0;
    if (!segment_years(m, c, d, a, i, &fy, &cy)) return 1;
    if (segment_row_passes(c, fy, cy)) {
      c->row = i - 1;
      c->lastrow = n - 1;
      return 0;
    }
  }
  return 1;
}

int restrict_array(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, const Range &cr,
                   const Range &fr) {
  if (d.settype != 1 && d.settype != 3 && d.settype != KEVR_DEF_QTN) return 0;
  RowDates rd{};
  if (!row_dates(d, &rd)) return 0;
  bool known = true;
  const KEVR_ARRAY *a = engkevr_source_array(st, d, &known);
  const int n = a != nullptr && a->arr != nullptr ? a->num : 0;
  if (n < 1) return 1;
  // A record smaller than the dates it should hold is no row the window can be computed on.
  if (static_cast<size_t>(a->size) < rd.end + sizeof(int32_t) || static_cast<size_t>(a->size) < rd.beg + sizeof(int32_t))
    return KEVR_FAIL;
  int rc = 0;
  if (!cr.set()) {
    c->row = -1;
    c->lastrow = n - 1;
  } else {
    int first = -1, last = -1;
    for (int i = 0; i < n && first == -1; ++i) {
      const int b = field_at(a, i, rd.beg), e = field_at(a, i, rd.end);
      if (rd.single ? (b >= cr.beg && b <= cr.end) : e >= cr.beg) first = i;
    }
    for (int i = n - 1; i >= 0 && last == -1; --i) {
      const int b = field_at(a, i, rd.beg);
      if (rd.single ? (b >= cr.beg && b <= cr.end) : b <= cr.end) last = i;
    }
    if (first == -1 || last == -1 || last < first) return 1;
    c->row = first - 1;
    c->lastrow = last;
  }
  if (d.settype != 1) set_years(c, cr, fr);
  return rc;
}

}  // namespace

int my_kevr_date_restriction(ENG_MEMBER *m) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  char name[33];
  const int n = engkevr_member_name(m, name);
  const int slot = st != nullptr ? my_kevr_member_find(st, name, n) : -1;
  if (slot < 0 || c == nullptr) {
    ypmlog(705, 40, name);
    return KEVR_FAIL;
  }
  const KEVR_KEVR_FIELD &d = st->members[slot].member;
  if (named(d, "STKHEAD") || named(d, "QTNHEAD") || named(d, "INDHEAD")) return 0;

  Range keycal, keyfis, optcal, optfis;
  if (c->keyidx >= 0 && c->keyidx < st->numkeys && st->keylist != nullptr) {
    const ENG_KEYENT &e = st->keylist[c->keyidx];
    if (e.begdt != -1 && e.enddt != -1) (e.fiscal == 0 ? keycal : keyfis) = Range{e.begdt, e.enddt};
  }
  if (st->begdt != -1 && st->enddt != -1) (st->fiscal == 0 ? optcal : optfis) = Range{st->begdt, st->enddt};
  Range cr = intersect(optcal, keycal);
  Range fr = intersect(optfis, keyfis);

  if (!(d.settype == 2 && keeps_fiscal(d.subtype))) {
    if (fr.any()) {
      if (may_warn(st, FISCAL_IGNORED)) ypmlog(705, 430);
      fr = Range{};
    }
    if (cr.set() && cr.beg > cr.end) return 1;
  }
  if (d.objtype == KEVR_OBJ_TS) {
    if (d.settype == KEVR_DEF_QTN) set_years(c, cr, fr);
    return restrict_series(m, st, c, d, cr, fr);
  }
  if (segment_array(d)) return restrict_segments(m, st, c, d, cr, fr);
  return restrict_array(st, c, d, cr, fr);
}

int check_within_date_restriction(int row, ENG_MEMBER *m) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  if (c == nullptr || st == nullptr) return 1;
  const bool caltest = c->calbegyr != -1 && c->calendyr != -1;
  const bool fistest = c->fisbegyr != -1 && c->fisendyr != -1;
  if (!caltest && !fistest) return 1;
  if (st->setid != KEVR_SETID_QTN) return 1;
  // Only the segment arrays of fundamentals members are tested row by row.
  char name[33];
  const int n = engkevr_member_name(m, name);
  const int slot = my_kevr_member_find(st, name, n);
  if (slot < 0) return 1;
  const KEVR_KEVR_FIELD &d = st->members[slot].member;
  if (d.objtype == KEVR_OBJ_TS || !segment_array(d)) return 1;
  bool known = true;
  int fy = 0, cy = 0;
  if (!segment_years(m, c, d, engkevr_source_array(st, d, &known), row + 1, &fy, &cy)) return 0;
  return segment_row_passes(c, fy, cy) ? 1 : 0;
}
