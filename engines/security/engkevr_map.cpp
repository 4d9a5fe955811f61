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
    if (translate(t.route, src, c->tsobjs[0], &st->stk, &failmsg) != 0) {
      ypmlog(705, failmsg);
      return KEVR_FAIL;
    }
    return 0;
  }
  KEVR_TIMESERIES **list = index_list(st->ind, d.wanted);
  if (d.memtype != 2) {
    KEVR_TIMESERIES *src = list != nullptr && st->ind.ts_num > 0 ? list[0] : nullptr;
    if (translate(t.route, src, c->tsobjs[0], nullptr, &failmsg) != 0) {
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

int my_kevr_map_data_to_qel_mem(ENG_MEMBER *m, void *obs, const ENGKEVR_MEMSLOT *ms, const void *data, int count) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  const KEVR_KEVR_FIELD &d = ms->member;
  if (d.numvars < 1 || ms->fields == nullptr) return 0;
  auto *out = static_cast<unsigned char *>(obs);
  const int row = c->row;
  // Index groups and fundamentals items: one member series per stored variable.
  const bool groups = (d.settype == 3 && d.memtype == 2) || qtn_items(d);
  const bool rebal = groups && named(d, "REBAL");
  const bool list = groups && named(d, "LIST");
  int k = 0;  // series or array of the next stored variable, for groups
  for (int i = 0; i < d.numvars && i < ms->room; ++i) {
    const KEVR_QEL_FIELD &f = ms->fields[i];
    if (f.inoffset < 0) {
      double v;
      switch (f.inoffset) {
        case -1: v = row_company(m, st, c, d, row); break;
        case -2: v = row; break;
        case -3: v = cal_date(c->fiscalcal, row); break;
        case -4: v = st->cals != nullptr && d.memtype >= 1 && d.memtype < ENGKEVR_CAL_SLOTS ? cal_date(&st->cals[d.memtype], row) : -1; break;
        case -5: v = getSegCaldt(m, &d); break;  // the calendar year of a segment row
        default:
          ypmlog(705, 153, f.inoffset);
          return KEVR_FAIL;
      }
      std::memcpy(out, &v, 8);
      out += 8;
      continue;
    }
    Source s;
    if (groups && !list) {
      if (rebal) {
        s = of_array(k < c->narrobjs && c->arrobjs != nullptr ? c->arrobjs[k] : nullptr, row);
        k = (k + 1) % 10;
      } else {
        s = of_series(k < c->ntsobjs && c->tsobjs != nullptr ? c->tsobjs[k] : nullptr, row);
        ++k;
      }
    } else {
      s.data = static_cast<const unsigned char *>(data);
      s.count = count;
    }
    const int size = c->elemsize;
    int width = 0;
    switch (f.intype) {
      case 1: width = 4; break;
      case 2: width = 4; break;
      case 3: width = 2; break;
      case 4: width = 8; break;
      case 5:
      case 105: width = 1; break;
      default:
        ypmlog(705, 152, f.intype);
        return KEVR_FAIL;
    }
    // A field the element cannot hold is a fault of the definitions.
    if (f.inoffset + width > size) {
      ypmlog(705, 124);
      return KEVR_FAIL;
    }
    const bool readable = s.data != nullptr && row >= 0 && row < s.count;
    const unsigned char *p = readable ? s.data + static_cast<size_t>(row) * static_cast<size_t>(size) + f.inoffset : nullptr;
    if (f.intype == 5 || f.intype == 105) {
      const int nlng = f.nlng > 0 ? f.nlng : 0;
      const int room = size - f.inoffset;
      const size_t len = p != nullptr ? strnlen(reinterpret_cast<const char *>(p), static_cast<size_t>(nlng < room ? nlng : room)) : 0;
      std::memset(out, ' ', static_cast<size_t>(nlng));
      if (len > 0) std::memcpy(out, p, len);
      out += nlng;
      continue;
    }
    // Nothing to read (a series or array the entity lacks): missing.
    double v = qel_miss('.');
    if (p != nullptr) {
      if (f.intype == 1) {
        float x;
        std::memcpy(&x, p, 4);
        v = s.outside && f.missval == 4 ? 0.0001 : x;
      } else if (f.intype == 2) {
        int32_t x;
        std::memcpy(&x, p, 4);
        v = x;
      } else if (f.intype == 3) {
        int16_t x;
        std::memcpy(&x, p, 2);
        v = x;
      } else {
        std::memcpy(&v, p, 8);
      }
      if (f.missval != 0) v = my_kevr_set_qel_missval(v, f.missval);
      if ((f.intype == 2 || f.intype == 4) && f.indatefmt == 2 && f.outdatefmt == 3) v = to_qel_date(v);
    }
    std::memcpy(out, &v, 8);
    out += 8;
  }
  return 0;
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

  if (d.objtype == KEVR_OBJ_ROW && (named(d, "STKHEAD") || named(d, "INDHEAD") || named(d, "QTNHEAD"))) {
    *obs = m->obsbuf;
    c->row = 0;
    const KEVR_ROW *r = named(d, "STKHEAD")   ? st->stk.header_row
                        : named(d, "INDHEAD") ? st->ind.indhdr_row
                                              : st->qtn.header_row;
    if (r != nullptr) c->elemsize = r->size;
    if (r == nullptr || r->arr == nullptr || my_kevr_map_data_to_qel_mem(m, m->obsbuf, &ms, r->arr, 1) != 0) {
      ypmlog(705, 112);
      return KEVR_FAIL;
    }
    if (d.settype == 1) c->entkey = st->stk.permno;
    else if (d.settype == 3) c->entkey = st->ind.indno;
    else c->entkey = qtn_entity(st, c);
    return 0;
  }

  if (d.objtype == KEVR_OBJ_TS) {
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
    if (ts == nullptr || my_kevr_map_data_to_qel_mem(m, m->obsbuf, &ms, ts->arr, ts->maxarr) != 0) {
      ypmlog(705, 124);
      return KEVR_FAIL;
    }
    if (c->row >= c->lastrow) c->nextent = 1;
    return 0;
  }

  if (d.objtype == KEVR_OBJ_ARR) {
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
    if (a == nullptr || my_kevr_map_data_to_qel_mem(m, m->obsbuf, &ms, a->arr, a->num) != 0) {
      ypmlog(705, 124);
      return KEVR_FAIL;
    }
    if (c->row >= c->lastrow) c->nextent = 1;
    return 0;
  }
  return 0;
}
