// Mapping an entity to observations. On the first row of a new entity the
// entity's data enter the member's own objects once (series translated to the
// member's calendar by the routine the member's name selects, arrays copied);
// each observation then only indexes them: one row, variable by variable, in
// definition order, with the data's missing codes as QEL's missing values and
// YYYYMMDD dates as QEL dates.
//
// Every index into the loaded data is bounded by what the objects hold: a
// portfolio, group or rebalancing array the entity lacks, a series number
// beyond the member's objects, a row or field outside an element read as
// missing (or fail the row, for a field the element cannot hold).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "eng_dates.h"
#include "engkevr_members.h"
#include "engkevr_plan.h"

namespace {

bool named(const KEVR_KEVR_FIELD &d, const char *name) {
  char padded[8];
  std::memset(padded, ' ', 8);
  std::memcpy(padded, name, strnlen(name, 8));
  return std::memcmp(d.name, padded, 8) == 0;
}

double qel_miss(char c) { return qel_svc->missing[qel_missing_index(c)]; }

bool is_missing(double v) { return std::isnan(v) || wzmis(v) != 0; }

// The series list of an index member's module bit.
KEVR_TIMESERIES **index_list(const KEVR_IND_STRUCT &x, int wanted) {
  switch (wanted) {
    case IND_USDCNTS: return x.usdcnt_ts;
    case IND_TOTCNTS: return x.totcnt_ts;
    case IND_USDVALS: return x.usdval_ts;
    case IND_TOTVALS: return x.totval_ts;
    case IND_TRETURNS: return x.tret_ts;
    case IND_ARETURNS: return x.aret_ts;
    case IND_IRETURNS: return x.iret_ts;
    case IND_TLEVELS: return x.tind_ts;
    case IND_ALEVELS: return x.aind_ts;
    case IND_ILEVELS: return x.iind_ts;
    default: return nullptr;
  }
}

enum class Route { GEN_PRC, ALTPRCDT, COMP_RETURNS, TOTAL, PORT, LAST, NONE };

struct Translation {
  Route route;
  int failmsg;
};

// The routine that brings a stock or index series into the member, by name.
Translation translation_of(const KEVR_KEVR_FIELD &d) {
  if (std::memcmp(d.name, "PORT", 4) == 0) return {Route::PORT, 122};
  for (const char *n : {"PRC", "BIDLO", "ASKHI", "BID", "ASK", "SPREAD", "ALTPRC"})
    if (named(d, n)) return {Route::GEN_PRC, 114};
  if (named(d, "ALTPRCDT")) return {Route::ALTPRCDT, 116};
  if (named(d, "RETX") || named(d, "RET")) return {Route::COMP_RETURNS, 118};
  if (named(d, "VOL") || named(d, "NUMTRD")) return {Route::TOTAL, 116};
  for (const char *n : {"USDCNT", "TOTCNT", "USDVAL", "TOTVAL", "TIND", "AIND", "IIND"})
    if (named(d, n)) return {Route::LAST, 117};
  for (const char *n : {"TRET", "ARET", "IRET"})
    if (named(d, n)) return {Route::COMP_RETURNS, 117};
  return {Route::NONE, 0};
}

// One source series into one member series. A missing source (a portfolio
// the entity does not have) leaves the member series cleared: its rows read
// as missing values.
int translate(Route route, KEVR_TIMESERIES *src, KEVR_TIMESERIES *dst, KEVR_STK_STRUCT *stk, int *failmsg) {
  if (src == nullptr) return kevr_util_clear_ts(dst, KEVR_CLEAR_ALL);
  switch (route) {
    case Route::GEN_PRC: return kevr_trans_gen_prc(src, dst, stk, 0, 0, 0);
    case Route::COMP_RETURNS: return kevr_trans_comp_returns(src, dst, 0);
    case Route::TOTAL: return kevr_trans_total(src, dst, 0);
    case Route::PORT: return kevr_trans_portstat(src, dst, 0);
    case Route::LAST: return kevr_trans_last(src, dst, 0);
    case Route::ALTPRCDT: {
      if (dst->arrtype == KEVR_ELEM_INT) {
        *failmsg = 117;
        return kevr_trans_last(src, dst, 0);
      }
      // Totals of the dates' counts: the source counts for the call and is
      // a date series again afterwards, whatever the call answered.
      const int subtype = src->subtype;
      src->subtype = 7;
      const int rc = kevr_trans_total(src, dst, 0);
      src->subtype = subtype;
      return rc;
    }
    case Route::NONE: break;
  }
  return KEVR_FAIL;
}

// Whether two calendars are the same: the same id and the same dates.
bool same_calendar(const KEVR_CAL *a, const KEVR_CAL *b) {
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr || a->calid != b->calid || a->ndays != b->ndays || a->caldt == nullptr ||
      b->caldt == nullptr || a->ndays < 1 || a->ndays >= a->maxarr || b->ndays >= b->maxarr)
    return false;
  return std::memcmp(a->caldt + 1, b->caldt + 1, sizeof(int32_t) * size_t(a->ndays)) == 0;
}

// A series taken onto the member's own calendar by selection (the routes
// GEN_PRC and LAST) when the two calendars are the same: each period keeps
// its own value, so the used periods are copied in one piece, which is what
// the selection gives there; the rows a member reads lie within them, as the
// date restriction clips its window to them. False where the selection must
// run: other calendars or element types, a series it would refuse, no used
// periods from period 1 on.
bool copy_on_same_calendar(const KEVR_TIMESERIES *src, KEVR_TIMESERIES *dst) {
  if (src == nullptr || dst == nullptr || src->arr == nullptr || dst->arr == nullptr) return false;
  if (src->arrtype != dst->arrtype || src->subtype != dst->subtype || src->size != dst->size) return false;
  int natural = 0;
  switch (src->arrtype) {
    case KEVR_ELEM_FLOAT: natural = 4; break;
    case KEVR_ELEM_DOUBLE: natural = 8; break;
    case KEVR_ELEM_INT: {
      // The integer subtypes the selection takes.
      static constexpr int kTaken[] = {0, 6, 7, 16, 26, 55, 56, 61, 62};
      bool taken = false;
      for (int t : kTaken) taken = taken || src->subtype == t;
      if (!taken) return false;
      natural = 4;
      break;
    }
    default: return false;
  }
  if (src->size != natural || !same_calendar(src->cal, dst->cal)) return false;
  const int ndays = src->cal->ndays;
  if (src->beg < 1 || src->end < src->beg || src->end > ndays || ndays >= src->maxarr || ndays >= dst->maxarr)
    return false;
  const size_t at = size_t(src->beg) * size_t(natural);
  std::memcpy(static_cast<char *>(dst->arr) + at, static_cast<const char *>(src->arr) + at,
              size_t(src->end - src->beg + 1) * size_t(natural));
  dst->beg = src->beg;
  dst->end = src->end;
  return true;
}

// One source series into the member's only series: copied where the
// calendars are the same and the route selects, else translated.
int translate_one(Route route, KEVR_TIMESERIES *src, KEVR_TIMESERIES *dst, KEVR_STK_STRUCT *stk, int *failmsg) {
  if ((route == Route::GEN_PRC || route == Route::LAST) && copy_on_same_calendar(src, dst)) return 0;
  return translate(route, src, dst, stk, failmsg);
}

// The GVKEY of the loaded company (of a composite, the key's first company).
int qtn_key(const KEVR_QTN &q) { return q.header != nullptr ? q.header->gvkey : -1; }

// A fundamentals item member (annual or quarterly items, industrial or bank):
// one member series per item.
bool qtn_items(const KEVR_KEVR_FIELD &d) { return d.settype == KEVR_DEF_QTN && d.subtype >= 11 && d.subtype <= 14; }

// The item series list of a fundamentals item member's module bit.
KEVR_TIMESERIES *const *qtn_item_list(const KEVR_QTN &q, int wanted, int *num) {
  switch (wanted) {
    case QTN_IAITEMS: *num = q.iaitems_num; return q.iaitems_ts;
    case QTN_IQITEMS: *num = q.iqitems_num; return q.iqitems_ts;
    case QTN_BANKANN: *num = q.baitems_num; return q.baitems_ts;
    case QTN_BANKQTR: *num = q.bqitems_num; return q.bqitems_ts;
    default: *num = 0; return nullptr;
  }
}

// A fundamentals series copied over its used periods into a member series;
// a series the company lacks leaves the member series cleared.
int copy_qtn(KEVR_TIMESERIES *src, KEVR_TIMESERIES *dst) {
  if (src == nullptr) return kevr_util_clear_ts(dst, KEVR_CLEAR_ALL);
  if (kevr_util_clear_ts(dst, KEVR_CLEAR_ALL) != 0) return KEVR_FAIL;
  if (src->beg == 0 && src->end == 0) return 0;
  return kevr_util_copy_ts(src, &dst, src->beg, src->end, 1);
}

// The company key of a fundamentals entity: the GVKEY read (by key or in
// sequence), or, for a security's composite, its first company.
int qtn_entity(const ENGKEVR_LIBSTATE *st, const ENGKEVR_CURSOR *c) {
  if (st->seqread != 0) return c->entkey;
  if (c->keykind == KEVR_KEY_GVKEY) return c->curkey;
  return qtn_key(st->qtn);
}

int load_qtn_series(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d) {
  c->entkey = qtn_entity(st, c);
  if (!qtn_items(d)) {
    if (copy_qtn(get_timeseries(st, &d), c->tsobjs[0]) != 0) {
      ypmlog(705, 117);
      return KEVR_FAIL;
    }
    return 0;
  }
  int num = 0;
  KEVR_TIMESERIES *const *list = qtn_item_list(st->qtn, d.wanted, &num);
  const int n = d.numvars - 4 < c->ntsobjs ? d.numvars - 4 : c->ntsobjs;
  for (int i = 0; i < n; ++i) {
    if (copy_qtn(list != nullptr && i < num ? list[i] : nullptr, c->tsobjs[i]) != 0) {
      ypmlog(705, 117);
      return KEVR_FAIL;
    }
  }
  return 0;
}

// Loads a new entity's series into the member's series objects.
int load_series(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d) {
  if (d.settype == KEVR_DEF_QTN) {
    if (c->tsobjs == nullptr || c->ntsobjs < 1) return KEVR_FAIL;
    return load_qtn_series(st, c, d);
  }
  if (d.settype == 1) c->entkey = st->stk.permno;
  else if (d.settype == 3) c->entkey = st->ind.indno;
  else return KEVR_FAIL;
  Translation t = translation_of(d);
  if (t.route == Route::NONE || c->tsobjs == nullptr || c->ntsobjs < 1) return KEVR_FAIL;
  int failmsg = t.failmsg;
  if (d.settype == 1) {
    KEVR_TIMESERIES *src = get_timeseries(st, &d);
    if (translate_one(t.route, src, c->tsobjs[0], &st->stk, &failmsg) != 0) {
      ypmlog(705, failmsg);
      return KEVR_FAIL;
    }
    return 0;
  }
  KEVR_TIMESERIES **list = index_list(st->ind, d.wanted);
  if (d.memtype != 2) {
    KEVR_TIMESERIES *src = list != nullptr && st->ind.ts_num > 0 ? list[0] : nullptr;
    if (translate_one(t.route, src, c->tsobjs[0], nullptr, &failmsg) != 0) {
      ypmlog(705, failmsg);
      return KEVR_FAIL;
    }
    return 0;
  }
  // Index groups: portfolio j into member series j, for the portfolios both
  // the member and the entity have; the member's others stay cleared.
  const bool clear = !named(d, "IRET");
  const int n = d.numvars - 2 < c->ntsobjs ? d.numvars - 2 : c->ntsobjs;
  for (int j = 0; j < n; ++j) {
    if (clear && kevr_util_clear_ts(c->tsobjs[j], KEVR_CLEAR_ALL) != 0) {
      ypmlog(705, failmsg);
      return KEVR_FAIL;
    }
    KEVR_TIMESERIES *src = list != nullptr && j < st->ind.ts_num ? list[j] : nullptr;
    if (translate(t.route, src, c->tsobjs[j], nullptr, &failmsg) != 0) {
      ypmlog(705, failmsg);
      return KEVR_FAIL;
    }
  }
  return 0;
}

// Copies a new entity's array (for the rebalancing of index groups each of
// its ten arrays) into the member's array objects.
int load_array(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, KEVR_ARRAY *src) {
  c->entkey = d.settype == 3 ? st->ind.indno : d.settype == KEVR_DEF_QTN ? qtn_entity(st, c) : st->stk.permno;
  auto failed = [] {
    ypmlog(705, 126);
    xpslog("Error in kevr_map_data_to_qel calling kevr_util_copy_arr%n");
    return KEVR_FAIL;
  };
  if (c->arrobjs == nullptr || c->narrobjs < 1) return failed();
  if (d.arrtype == 201 && d.memtype == 2) {
    for (int k = 0; k < c->narrobjs; ++k) {
      KEVR_ARRAY *from = k < st->ind.rebal_num && st->ind.rebal_arr != nullptr ? st->ind.rebal_arr[k] : nullptr;
      if (from == nullptr) {
        c->arrobjs[k]->num = 0;
        continue;
      }
      if (kevr_util_copy_arr(from, c->arrobjs[k]) != 0) return failed();
    }
    return 0;
  }
  if (src == nullptr || kevr_util_copy_arr(src, c->arrobjs[0]) != 0) return failed();
  return 0;
}

// The date of a period of a calendar, -1 for a row outside it.
double cal_date(const KEVR_CAL *cal, int row) {
  if (cal == nullptr || cal->caldt == nullptr || row <= 0 || row > cal->ndays || row >= cal->maxarr) return -1;
  return cal->caldt[row];
}

// Where one variable's value lies: the element data, their count and size.
// Null data: nothing to read, the value is missing.
struct Source {
  const unsigned char *data = nullptr;
  int count = 0;          // elements held (the row must lie below it)
  bool outside = false;   // the row lies outside the series' used periods
};

// A series the member holds for variable k: an empty one (the entity has no
// such portfolio) is absent and reads as missing values; a row outside its
// used periods is outside.
Source of_series(const KEVR_TIMESERIES *ts, int row) {
  Source s;
  if (ts == nullptr || ts->arr == nullptr || (ts->beg == 0 && ts->end == 0)) return s;
  s.data = static_cast<const unsigned char *>(ts->arr);
  s.count = ts->maxarr;
  s.outside = row < ts->beg || row > ts->end;
  return s;
}

// A rebalancing array of the member: a row beyond its records is absent.
Source of_array(const KEVR_ARRAY *a, int row) {
  Source s;
  if (a == nullptr || a->arr == nullptr || row < 0 || row >= a->num) return s;
  s.data = static_cast<const unsigned char *>(a->arr);
  s.count = a->num;
  return s;
}

// The date conversion of a YYYYMMDD value.
double to_qel_date(double v) {
  if (is_missing(v) || v == 0) return qel_miss('.');
  return kevr_int2qel(v);
}

// The int at word `w` of record `row` of an array, -1 outside it.
int word_of(const KEVR_ARRAY *a, int row, int w) {
  if (a == nullptr || a->arr == nullptr || row < 0 || row >= a->num || a->size < (w + 1) * 4) return -1;
  int32_t v;
  std::memcpy(&v, static_cast<const char *>(a->arr) + size_t(row) * size_t(a->size) + size_t(w) * 4, 4);
  return v;
}

// The company of a fundamentals row: the library's key, or, read through a
// security's links, the company whose used link covers the row's time (a
// date, or a year for the segment records). The name and link members are
// known by their record type (the definitions give 101 and 106 as the array
// type, not as the subtype); a row member has no time of its own.
int row_company(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, int row) {
  if (st->setid != KEVR_SETID_QTN || c->keykind == KEVR_KEY_GVKEY) return c->entkey;
  const bool array = d.objtype == KEVR_OBJ_ARR;
  double when = -1;
  if (qtn_items(d) || d.subtype == 102) when = cal_date(c->fiscalcal, row);
  else if (d.subtype == 101 || (array && d.arrtype == 101)) when = word_of(st->qtn.names_arr, row, 0);
  else if (d.subtype == 106 || (array && d.arrtype == 106)) when = word_of(st->qtn.link_arr, row, 0);
  else if (d.subtype >= 110 && d.subtype <= 117) when = getSegCaldt(m, &d);
  else if (d.objtype == KEVR_OBJ_TS) {
    const KEVR_TIMESERIES *ts = get_timeseries(st, &d);
    when = cal_date(ts != nullptr ? ts->cal : nullptr, row);
  } else {
    return c->entkey;
  }
  return getGvkey4Date(m, static_cast<int>(when));
}

}  // namespace

double my_kevr_set_qel_missval(double v, int kind) {
  switch (kind) {
    case 0: return v;
    case 1: return std::fabs(v) <= 1e-20 ? qel_miss('.') : v;
    case 2:
      if (v == -99) return qel_miss('.');
      if (v == -88) return qel_miss('A');
      if (v == -77) return qel_miss('B');
      if (v == -66) return qel_miss('C');
      if (v == -55) return qel_miss('D');
      if (v == -44) return qel_miss('E');
      return v;
    case 3: return v == -99 ? qel_miss('.') : v;
    case 4: {
      static const struct {
        double code;
        char miss;
      } codes[] = {{0.0001, '.'}, {0.0004, 'C'}, {0.0008, 'I'}, {0.0002, 'S'}, {0.0003, 'A'}, {0.0007, 'N'}};
      if (!(v > 0)) return v;
      for (const auto &c : codes)
        if (v == c.code || std::fabs(v - c.code) <= 1e-5) return qel_miss(c.miss);
      return v;
    }
    case 5: return v == 0 || v == -99 ? qel_miss('.') : v;
    default: return -9999999999.0;
  }
}

namespace {

// Whether a value may be one of the missing codes of its kind (the codes of
// my_kevr_set_qel_missval): most values are told apart by one comparison.
inline bool may_be_code(double v, int kind) {
  switch (kind) {
    case 2: return v >= -99 && v <= -44;
    case 3: return v == -99;
    case 5: return v == 0 || v == -99;
    default: return true;
  }
}

}  // namespace

namespace {

// Whether every value of the plan fits in an element of `size` bytes (kept
// in the plan for the next rows).
bool plan_fits(ENGKEVR_PLAN &plan, int size) {
  if (plan.fitsize == size) return true;
  for (int i = 0; i < plan.nvars; ++i) {
    const ENGKEVR_PLANVAR &f = plan.vars[i];
    if (f.op >= ENGKEVR_OP_TEXT && f.at + f.width > size) return false;
  }
  plan.fitsize = size;
  return true;
}

// A value read from the data under its missing kind and date conversion.
inline double converted(double v, const ENGKEVR_PLANVAR &f) {
  if (f.missval != 0 && may_be_code(v, f.missval)) v = my_kevr_set_qel_missval(v, f.missval);
  if (f.qeldate != 0) v = to_qel_date(v);
  return v;
}

// The computed fields of a row.
inline double computed(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, int op,
                       int row) {
  switch (op) {
    case ENGKEVR_OP_COMPANY:
      return st->setid != KEVR_SETID_QTN || c->keykind == KEVR_KEY_GVKEY ? c->entkey : row_company(m, st, c, d, row);
    case ENGKEVR_OP_ROW: return row;
    case ENGKEVR_OP_FISCALDATE: return cal_date(c->fiscalcal, row);
    case ENGKEVR_OP_CALDATE:
      return st->cals != nullptr && d.memtype >= 1 && d.memtype < ENGKEVR_CAL_SLOTS ? cal_date(&st->cals[d.memtype], row)
                                                                                    : -1;
    default: return getSegCaldt(m, &d);  // the calendar year of a segment row
  }
}

// The variables `vars` of a row whose values all lie in its element `e` (a
// direct plan that fits the element size), each at its place in the
// observation `out`: no test per value.
// (Inlined into the quick road, where its call would cost as much as a variable.)
[[gnu::always_inline]] inline void direct_row(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c,
                                              const KEVR_KEVR_FIELD &d, const ENGKEVR_PLANVAR *vars, int n,
                                              unsigned char *out, const unsigned char *e) {
  const int row = c->row;
  const int size = c->elemsize;
  for (int i = 0; i < n; ++i) {
    const ENGKEVR_PLANVAR &f = vars[i];
    double v;
    switch (f.op) {
      case ENGKEVR_OP_ROW: v = row; break;
      case ENGKEVR_OP_FLOAT: {
        float x;
        std::memcpy(&x, e + f.at, 4);
        v = converted(x, f);
        break;
      }
      case ENGKEVR_OP_INT: {
        int32_t x;
        std::memcpy(&x, e + f.at, 4);
        v = converted(x, f);
        break;
      }
      case ENGKEVR_OP_DOUBLE:
        std::memcpy(&v, e + f.at, 8);
        v = converted(v, f);
        break;
      case ENGKEVR_OP_SHORT: {
        int16_t x;
        std::memcpy(&x, e + f.at, 2);
        v = converted(x, f);
        break;
      }
      case ENGKEVR_OP_TEXT: {
        const int room = size - f.at;
        const size_t len = strnlen(reinterpret_cast<const char *>(e + f.at), size_t(f.nlng < room ? f.nlng : room));
        std::memset(out + f.outat, ' ', size_t(f.nlng));
        std::memcpy(out + f.outat, e + f.at, len);
        continue;
      }
      default: v = computed(m, st, c, d, f.op, row); break;
    }
    std::memcpy(out + f.outat, &v, 8);
  }
}

}  // namespace

int engkevr_plan_next_row(ENG_MEMBER *m, void **obs) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  const ENGKEVR_PLAN *plan = c->plan;
  if (plan == nullptr || plan->kind != ENGKEVR_PLAN_SERIES || plan->direct == 0 || plan->slot != c->walkpos ||
      plan->fitsize != c->elemsize || c->tsobjs == nullptr || c->ntsobjs < 1 || c->tsobjs[0] == nullptr)
    return 1;
  const KEVR_TIMESERIES *ts = c->tsobjs[0];
  const int row = c->row + 1;
  if (ts->arr == nullptr || row < 0 || row >= ts->maxarr) return 1;
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  if (ENG_CONTEXT *ctx = engkevr_context_of(m)) ctx->walkpos = plan->slot;
  c->row = row;
  *obs = m->obsbuf;
  direct_row(m, st, c, st->members[plan->slot].member, plan->varying, plan->nvarying,
             static_cast<unsigned char *>(m->obsbuf),
             static_cast<const unsigned char *>(ts->arr) + size_t(row) * size_t(c->elemsize));
  if (c->row >= c->lastrow) c->nextent = 1;
  return 0;
}

int engkevr_plan_row(ENG_MEMBER *m, ENGKEVR_PLAN &plan, void *obs, const void *data, int count) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  const KEVR_KEVR_FIELD &d = st->members[plan.slot].member;
  auto *out = static_cast<unsigned char *>(obs);
  const int row = c->row;
  const int size = c->elemsize;
  if (plan.direct != 0 && data != nullptr && row >= 0 && row < count && plan_fits(plan, size)) {
    direct_row(m, st, c, d, plan.vars, plan.nvars, out,
               static_cast<const unsigned char *>(data) + size_t(row) * size_t(size));
    return 0;
  }
  for (int i = 0; i < plan.nvars; ++i) {
    const ENGKEVR_PLANVAR &f = plan.vars[i];
    double v;
    switch (f.op) {
      case ENGKEVR_OP_COMPANY:
      case ENGKEVR_OP_ROW:
      case ENGKEVR_OP_FISCALDATE:
      case ENGKEVR_OP_CALDATE:
      case ENGKEVR_OP_SEGYEAR: v = computed(m, st, c, d, f.op, row); break;
      case ENGKEVR_OP_BADFIELD:
        ypmlog(705, 153, f.code);
        return KEVR_FAIL;
      case ENGKEVR_OP_BADTYPE:
        ypmlog(705, 152, f.code);
        return KEVR_FAIL;
      default: {
        Source s;
        if (f.source < 0) {
          s.data = static_cast<const unsigned char *>(data);
          s.count = count;
        } else if (plan.rebal) {
          s = of_array(f.source < c->narrobjs && c->arrobjs != nullptr ? c->arrobjs[f.source] : nullptr, row);
        } else {
          s = of_series(f.source < c->ntsobjs && c->tsobjs != nullptr ? c->tsobjs[f.source] : nullptr, row);
        }
        // A field the element cannot hold is a fault of the definitions.
        if (f.at + f.width > size) {
          ypmlog(705, 124);
          return KEVR_FAIL;
        }
        const bool readable = s.data != nullptr && row >= 0 && row < s.count;
        const unsigned char *p = readable ? s.data + static_cast<size_t>(row) * static_cast<size_t>(size) + f.at : nullptr;
        if (f.op == ENGKEVR_OP_TEXT) {
          const int room = size - f.at;
          const size_t len =
              p != nullptr ? strnlen(reinterpret_cast<const char *>(p), static_cast<size_t>(f.nlng < room ? f.nlng : room)) : 0;
          std::memset(out, ' ', static_cast<size_t>(f.nlng));
          if (len > 0) std::memcpy(out, p, len);
          out += f.nlng;
          continue;
        }
        // Nothing to read (a series or array the entity lacks): missing.
        if (p == nullptr) {
          v = qel_miss('.');
          break;
        }
        switch (f.op) {
          case ENGKEVR_OP_FLOAT: {
            float x;
            std::memcpy(&x, p, 4);
            v = s.outside && f.missval == 4 ? 0.0001 : x;
            break;
          }
          case ENGKEVR_OP_INT: {
            int32_t x;
            std::memcpy(&x, p, 4);
            v = x;
            break;
          }
          case ENGKEVR_OP_SHORT: {
            int16_t x;
            std::memcpy(&x, p, 2);
            v = x;
            break;
          }
          default: std::memcpy(&v, p, 8); break;
        }
        v = converted(v, f);
        break;
      }
    }
    std::memcpy(out, &v, 8);
    out += 8;
  }
  return 0;
}

int my_kevr_map_data_to_qel_mem(ENG_MEMBER *m, void *obs, const ENGKEVR_MEMSLOT *ms, const void *data, int count) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  const ptrdiff_t slot = ms - st->members;
  if (slot < 0 || slot >= st->nummems) return KEVR_FAIL;
  ENGKEVR_PLAN *plan = engkevr_plan_of(m, static_cast<int>(slot));
  return plan != nullptr ? engkevr_plan_row(m, *plan, obs, data, count) : KEVR_FAIL;
}

int my_kevr_map_data_to_qel(ENG_MEMBER *m, void **obs) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  ENG_CONTEXT *ctx = engkevr_context_of(m);
  // Between two entities of a member the definition is the one found for the
  // entity (its slot is in the cursor); for a new entity it is looked up.
  int slot = -1;
  if (st != nullptr && c != nullptr && c->nextent == 0 && c->walkpos >= 0 && c->walkpos < st->nummems)
    slot = c->walkpos;
  if (slot < 0) {
    char name[33];
    const int n = engkevr_member_name(m, name);
    slot = st != nullptr ? my_kevr_member_find(st, name, n) : -1;
    if (slot < 0 || c == nullptr) {
      ypmlog(705, 40, name);
      return KEVR_FAIL;
    }
    c->walkpos = slot;
  }
  if (ctx != nullptr) ctx->walkpos = slot;
  const ENGKEVR_MEMSLOT &ms = st->members[slot];
  const KEVR_KEVR_FIELD &d = ms.member;
  ENGKEVR_PLAN *plan = engkevr_plan_of(m, slot);
  if (plan == nullptr) return KEVR_FAIL;

  switch (plan->kind) {
    case ENGKEVR_PLAN_STKHEAD:
    case ENGKEVR_PLAN_INDHEAD:
    case ENGKEVR_PLAN_QTNHEAD: {
      *obs = m->obsbuf;
      c->row = 0;
      const KEVR_ROW *r = plan->kind == ENGKEVR_PLAN_STKHEAD   ? st->stk.header_row
                          : plan->kind == ENGKEVR_PLAN_INDHEAD ? st->ind.indhdr_row
                                                               : st->qtn.header_row;
      if (r != nullptr) c->elemsize = r->size;
      if (r == nullptr || r->arr == nullptr || engkevr_plan_row(m, *plan, m->obsbuf, r->arr, 1) != 0) {
        ypmlog(705, 112);
        return KEVR_FAIL;
      }
      if (d.settype == 1) c->entkey = st->stk.permno;
      else if (d.settype == 3) c->entkey = st->ind.indno;
      else c->entkey = qtn_entity(st, c);
      return 0;
    }
    case ENGKEVR_PLAN_SERIES: {
      if (c->nextent == 1) {
        c->nextent = 0;
        if (load_series(st, c, d) != 0) {
          c->nextent = 1;
          return KEVR_FAIL;
        }
      }
      ++c->row;
      *obs = m->obsbuf;
      const KEVR_TIMESERIES *ts = c->tsobjs != nullptr && c->ntsobjs > 0 ? c->tsobjs[0] : nullptr;
      if (ts == nullptr || engkevr_plan_row(m, *plan, m->obsbuf, ts->arr, ts->maxarr) != 0) {
        ypmlog(705, 124);
        return KEVR_FAIL;
      }
      if (c->row >= c->lastrow) c->nextent = 1;
      return 0;
    }
    case ENGKEVR_PLAN_ARRAY: {
      bool known = true;
      KEVR_ARRAY *src = engkevr_source_array(st, d, &known);
      if (!known) {
        ypmlog(705, 62, d.arrtype);
        return KEVR_FAIL;
      }
      if (c->nextent == 1) {
        c->nextent = 0;
        if (load_array(st, c, d, src) != 0) {
          c->nextent = 1;
          return KEVR_FAIL;
        }
      }
      ++c->row;
      *obs = m->obsbuf;
      const KEVR_ARRAY *a = c->arrobjs != nullptr && c->narrobjs > 0 ? c->arrobjs[0] : nullptr;
      if (a == nullptr || engkevr_plan_row(m, *plan, m->obsbuf, a->arr, a->num) != 0) {
        ypmlog(705, 124);
        return KEVR_FAIL;
      }
      if (c->row >= c->lastrow) c->nextent = 1;
      return 0;
    }
    default: return 0;
  }
}
