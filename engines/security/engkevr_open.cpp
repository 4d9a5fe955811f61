// Member open: by name, or as the first and next member of a directory walk.
// The open makes the member's read cursor and, opened by name, the member's
// own series or arrays that the entity's data are copied into; and it finds
// the series of the set structure that governs a member's rows.
#include <cstring>

#include "engkevr_members.h"
#include "engkevr_text.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

int fail(ENG_MEMBER *m, const char *text) {
  set_errmsg(text, m);
  return kFail;
}

// A member name of a definition compared over 8 characters.
bool named(const KEVR_KEVR_FIELD &d, const char *name) {
  char padded[8];
  engkevr::pad(padded, 8, name);
  return std::memcmp(d.name, padded, 8) == 0;
}

// The definitions a walk passes over for the SETID: those the SETID has no
// data for, and the index definitions of the other kind of index set, so
// that each member is listed once, as the one its name opens.
bool walk_skips(const ENGKEVR_LIBSTATE *st, const KEVR_KEVR_FIELD &d) {
  if (!engkevr_member_fits(st, d)) return true;
  if (st->setid == 20) return named(d, "NUMTRD") || named(d, "PORT9");
  if (st->setid == 10) return named(d, "ALTPRCDT");
  return false;
}

// Whether the set structure holds the data a member reads from, as a walk
// asks before it lists the member.
bool has_source(ENGKEVR_LIBSTATE *st, const KEVR_KEVR_FIELD &d) {
  if (d.objtype == KEVR_OBJ_TS) return get_timeseries(st, &d) != nullptr;
  if (d.objtype != KEVR_OBJ_ARR) return true;
  bool known = true;
  return engkevr_source_array(st, d, &known) != nullptr;
}

// The member text of a name no definition has: the members the library
// has, as a walk lists them.
void no_such_member(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st) {
  char text[ENG_MSG_SIZE];
  char libref[9];
  engkevr::unpad(libref, m->libref, 8);
  int n = std::snprintf(text, sizeof text, "The members of library %s are", libref);
  const char *sep = " ";
  int listed = 0;
  for (int i = 0; i < st->nummems && n < int(sizeof text) - 16; ++i) {
    const KEVR_KEVR_FIELD &d = st->members[i].member;
    if (walk_skips(st, d) || !has_source(st, d)) continue;
    char name[9];
    engkevr::unpad(name, d.name, 8);
    n += std::snprintf(text + n, sizeof text - size_t(n), "%s%s", sep, name);
    sep = ", ";
    ++listed;
  }
  if (listed == 0) n = std::snprintf(text, sizeof text, "Library %s has no members", libref);
  if (n >= int(sizeof text) - 16) n = int(sizeof text) - 16 + std::snprintf(text + sizeof text - 16, 16, ", ...");
  std::snprintf(text + n, sizeof text - size_t(n), ".");
  set_errmsg(text, m);
}

void *pool_block(ENG_MEMBER *m, int64_t size) { return vmalcp_handler(m->pool, size, ENGKEVR_MEM_CURSOR); }

// Member fields common to every successful open.
int finish_open(ENG_MEMBER *m, const KEVR_KEVR_FIELD &d) {
  m->engval1 = -1;
  m->engval2 = 0;
  m->nobs = int64_t{1} << 53;
  m->created = m->modified = zdattim();
  if (m->label == nullptr) {
    m->label = static_cast<char *>(pool_block(m, 41));
    if (m->label == nullptr) {
      ypmlog(705, 57);
      return fail(m, "Unable to allocate memory in ENGOPN");
    }
  }
  const int n = d.labeln < 0 ? 0 : d.labeln > 40 ? 40 : d.labeln;
  std::memset(m->label, 0, 41);
  std::memcpy(m->label, d.label, static_cast<size_t>(myzstrlen(d.label, n)));
  m->lablen = static_cast<int16_t>(n);
  std::memset(m->type, ' ', sizeof m->type);
  return 0;
}

// The cursor, made once per handle and set to its start.
ENGKEVR_CURSOR *start_cursor(ENG_MEMBER *m) {
  auto *c = engkevr_cursor_of(m);
  if (c == nullptr) {
    c = static_cast<ENGKEVR_CURSOR *>(pool_block(m, sizeof(ENGKEVR_CURSOR)));
    if (c == nullptr) return nullptr;
    m->cursor = c;
  }
  c->row = 0;
  c->lastrow = -1;
  c->keyidx = -1;
  c->keyagain = 0;
  c->entkey = -1;
  c->nextent = 1;
  c->rewkey = -1;
  c->rewrow = 0;
  c->curkey = -1;
  c->currow = 0;
  c->prevkey = -1;
  c->prevrow = 0;
  return c;
}

// Both open routines answer 0, kFail, or 1 when a walk must move on (the
// database holds no data of the member).
int open_series(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d,
                const KEVR_QEL_FIELD *fields, int mode) {
  if (st->setid == 20 && named(d, "NUMTRD")) {
    ypmlog(705, 52);
    return fail(m, "This member is not supported");
  }
  if (st->setid == 10 && named(d, "ALTPRCDT")) {
    ypmlog(705, 54);
    return fail(m, "This member is not supported");
  }
  KEVR_TIMESERIES *src = get_timeseries(st, &d);
  if (src == nullptr) {
    // A walk passes over a series this database does not hold, as it does
    // over an array; opened by name, such a member fails.
    if (mode != 0) return 1;
    char name[33];
    engkevr_member_name(m, name);
    ypmlog(705, 46, name);
    return fail(m, "This member is not supported");
  }
  m->nvars = d.numvars;
  c->wanted = d.wanted;
  if (st->setid == KEVR_SETID_QTN) {
    if (d.subtype == 11 || d.subtype == 13) c->wanted |= 2;
    if (d.subtype == 12 || d.subtype == 14) c->wanted |= 4;
  }
  c->tsobjs = nullptr;
  if (mode == 0) {
    const int calid = src->cal != nullptr ? src->cal->calid : -1;
    c->calslot = src->cal != nullptr ? my_kevr_calnum_search(calid) : -1;
    if (c->calslot == -1) {
      ypmlog(705, 56);
      return fail(m, "KEVR_FAIL in kevr_calnum_search in ENGOPN");
    }
  }
  int elemtype = src->arrtype, elemsize = src->size;
  if (d.settype == 1 && (d.wanted == STK_VOLUMES || d.wanted == STK_TRADES)) {
    for (int i = 0; i < d.numvars; ++i)
      if (fields[i].inoffset == 0) {
        elemtype = fields[i].intype;
        elemsize = fields[i].inlength;
        break;
      }
  }
  c->elemsize = elemsize;
  if (mode != 0) return 0;

  int n = 1;
  if (st->setid >= 400 && d.memtype == 2) n = d.numvars - 2;
  else if (st->setid == KEVR_SETID_QTN && d.subtype >= 11 && d.subtype <= 14) n = d.numvars - 4;
  if (n < 1) n = 1;
  c->tsobjs = static_cast<KEVR_TIMESERIES **>(pool_block(m, int64_t{n} * int64_t{sizeof(KEVR_TIMESERIES *)}));
  if (c->tsobjs == nullptr) {
    ypmlog(705, 55);
    return fail(m, "Unable to allocate memory in ENGOPN");
  }
  for (int i = 0; i < n; ++i) {
    c->tsobjs[i] = nullptr;
    c->ntsobjs = i + 1;
    if (kevr_obj_init_ts(&c->tsobjs[i], elemtype, src->subtype, src->maxarr, src->caltype, elemsize, src->cal,
                         nullptr) != 0) {
      ypmlog(705, 58);
      return fail(m, "KEVR_FAIL in kevr_obj_init_ts in ENGOPN");
    }
  }
  return 0;
}

int open_array(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, const KEVR_KEVR_FIELD &d, int mode) {
  bool known = true;
  KEVR_ARRAY *src = engkevr_source_array(st, d, &known);
  if (!known) {
    ypmlog(705, 62, d.arrtype);
    return fail(m, "Invalid objtype in ENGOPN");
  }
  if (src == nullptr) {
    if (mode != 0) return 1;
    char name[33];
    engkevr_member_name(m, name);
    ypmlog(705, 46, name);
    return fail(m, "This member has no data in this database");
  }
  m->nvars = d.numvars;
  c->wanted = d.wanted;
  c->elemsize = src->size;
  const bool groups = d.arrtype == 201 && d.memtype == 2;
  const int n = groups ? 10 : 1;
  c->arrobjs = static_cast<KEVR_ARRAY **>(pool_block(m, int64_t{n} * int64_t{sizeof(KEVR_ARRAY *)}));
  if (c->arrobjs == nullptr) {
    ypmlog(705, 57);
    return fail(m, "Unable to allocate memory in ENGOPN");
  }
  for (int i = 0; i < n; ++i) c->arrobjs[i] = nullptr;
  if (!groups && mode != 0) return 0;
  for (int i = 0; i < n; ++i) {
    c->narrobjs = i + 1;
    if (kevr_obj_init_arr(&c->arrobjs[i], src->arrtype, src->subtype, src->maxarr, src->size, nullptr) != 0) {
      ypmlog(705, 64);
      return fail(m, "KEVR_FAIL in kevr_obj_init_arr in ENGOPN");
    }
  }
  return 0;
}

}  // namespace

namespace {

// The first series of a list of item series, or null for an empty list.
KEVR_TIMESERIES *first_of(KEVR_TIMESERIES *const *list, int32_t num) {
  return list != nullptr && num > 0 ? list[0] : nullptr;
}

// A fundamentals member's series: the module's (first) series, the period
// descriptors' by the member's name.
KEVR_TIMESERIES *qtn_timeseries(const KEVR_QTN &q, const KEVR_KEVR_FIELD &d) {
  switch (d.wanted) {
    case QTN_APERDES: return q.aperdes_ts;
    case QTN_QPERDES: return q.qperdes_ts;
    case QTN_IAITEMS: return first_of(q.iaitems_ts, q.iaitems_num);
    case QTN_IQITEMS: return first_of(q.iqitems_ts, q.iqitems_num);
    case QTN_BANKANN: return first_of(q.baitems_ts, q.baitems_num);
    case QTN_BANKQTR: return first_of(q.bqitems_ts, q.bqitems_num);
    case QTN_PDES: break;
    default:
      ypmlog(705, 48, d.wanted);
      return nullptr;
  }
  static constexpr struct {
    const char *name;
    KEVR_TIMESERIES *KEVR_QTN::*ts;
  } kPdes[] = {
      {"PRCH", &KEVR_QTN::prch_ts},         {"PRCL", &KEVR_QTN::prcl_ts},
      {"PRCC", &KEVR_QTN::prcc_ts},         {"DIV", &KEVR_QTN::div_ts},
      {"ERN", &KEVR_QTN::ern_ts},           {"SHSTRD", &KEVR_QTN::shstrd_ts},
      {"DIVRTE", &KEVR_QTN::divrte_ts},     {"RAWADJ", &KEVR_QTN::rawadj_ts},
      {"CUMADJ", &KEVR_QTN::cumadj_ts},     {"BKV", &KEVR_QTN::bkv_ts},
      {"CHEQVM", &KEVR_QTN::cheqvm_ts},     {"CSHOQ", &KEVR_QTN::cshoq_ts},
      {"NAVM", &KEVR_QTN::navm_ts},         {"OEPS12", &KEVR_QTN::oeps12_ts},
      {"EPSH12", &KEVR_QTN::epsh12_ts},     {"CSFSM", &KEVR_QTN::csfsm_ts},
      {"GICS", &KEVR_QTN::gics_ts},         {"CPSPIN", &KEVR_QTN::cpspin_ts},
      {"DIVFT", &KEVR_QTN::div_ftnt_ts},    {"RAWADJFT", &KEVR_QTN::rawadj_ftnt_ts},
      {"COMSTAFT", &KEVR_QTN::comsta_ftnt_ts}, {"ISAFT", &KEVR_QTN::isa_ftnt_ts},
  };
  for (const auto &p : kPdes)
    if (named(d, p.name)) return q.*p.ts;
  ypmlog(705, 48, d.wanted);
  return nullptr;
}

}  // namespace

// The source array of an array member; *known false for a record type
// outside the table.
KEVR_ARRAY *engkevr_source_array(ENGKEVR_LIBSTATE *st, const KEVR_KEVR_FIELD &d, bool *known) {
  *known = true;
  const KEVR_STK_STRUCT &s = st->stk;
  const KEVR_IND_STRUCT &x = st->ind;
  switch (d.arrtype) {
    case KEVR_STK_NAME_NUM: return s.names_arr;
    case KEVR_STK_DIST_NUM: return s.dists_arr;
    case KEVR_STK_SHARE_NUM: return s.shares_arr;
    case KEVR_STK_DELIST_NUM: return s.delist_arr;
    case KEVR_STK_NASDIN_NUM: return s.nasdin_arr;
    case KEVR_STK_GROUP_NUM:
      return d.porttype >= 1 && d.porttype <= s.num_groups && s.group_arr != nullptr ? s.group_arr[d.porttype - 1]
                                                                                     : nullptr;
    case 101: return st->qtn.names_arr;
    case 106: return st->qtn.link_arr;
    case 110: return st->qtn.segcur_arr;
    case 111: return st->qtn.segsrc_arr;
    case 112: return st->qtn.segprod_arr;
    case 113: return st->qtn.segcust_arr;
    case 114: return st->qtn.segdtl_arr;
    case 115: return st->qtn.segitm_arr;
    case 116: return st->qtn.segnaics_arr;
    case 117: return st->qtn.seggeo_arr;
    case 201: return x.rebal_num > 0 && x.rebal_arr != nullptr ? x.rebal_arr[0] : nullptr;
    case 202: return x.list_num > 0 && x.list_arr != nullptr ? x.list_arr[0] : nullptr;
    default:
      *known = false;
      return nullptr;
  }
}

KEVR_TIMESERIES *get_timeseries(ENGKEVR_LIBSTATE *st, const KEVR_KEVR_FIELD *d) {
  if (d->settype == 1) {
    const KEVR_STK_STRUCT &s = st->stk;
    switch (d->wanted) {
      case STK_LOWS: return s.bidlo_ts;
      case STK_HIGHS: return s.askhi_ts;
      case STK_PRICES: return s.prc_ts;
      case STK_RETURNS: return s.ret_ts;
      case STK_VOLUMES: return s.vol_ts;
      case STK_BIDS: return s.bid_ts;
      case STK_ASKS: return s.ask_ts;
      case STK_RETXS: return s.retx_ts;
      case STK_SPREADS: return s.spread_ts;
      case STK_TRADES: return s.numtrd_ts;
      case STK_ALTPRCS: return s.altprc_ts;
      case STK_PORTS:
        return d->porttype >= 1 && d->porttype <= s.num_ports && s.port_ts != nullptr ? s.port_ts[d->porttype - 1]
                                                                                     : nullptr;
      default:
        ypmlog(705, 48, d->wanted);
        return nullptr;
    }
  }
  if (d->settype == 3) {
    const KEVR_IND_STRUCT &x = st->ind;
    KEVR_TIMESERIES **list = nullptr;
    switch (d->wanted) {
      case IND_USDCNTS: list = x.usdcnt_ts; break;
      case IND_TOTCNTS: list = x.totcnt_ts; break;
      case IND_USDVALS: list = x.usdval_ts; break;
      case IND_TOTVALS: list = x.totval_ts; break;
      case IND_TRETURNS: list = x.tret_ts; break;
      case IND_ARETURNS: list = x.aret_ts; break;
      case IND_IRETURNS: list = x.iret_ts; break;
      case IND_TLEVELS: list = x.tind_ts; break;
      case IND_ALEVELS: list = x.aind_ts; break;
      case IND_ILEVELS: list = x.iind_ts; break;
      default:
        ypmlog(705, 48, d->wanted);
        return nullptr;
    }
    return list != nullptr && x.ts_num > 0 ? list[0] : nullptr;
  }
  if (d->settype == KEVR_DEF_QTN) return qtn_timeseries(st->qtn, *d);
  return nullptr;
}

int engopn(ENG_MEMBER *m, int mode) {
  if (m->msg != nullptr) std::memset(m->msg, ' ', ENG_MSG_SIZE);
  m->msglen = 0;
  if (mode == 3) return 0;
  if (mode < 0 || mode > 3) {
    ypmlog(705, 42, mode);
    return fail(m, "This libmode is not handled by the engine");
  }
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENG_CONTEXT *ctx = engkevr_context_of(m);
  if (st == nullptr || ctx == nullptr) return fail(m, "The library of this member is not assigned");

  // What an earlier open of this handle made goes first.
  if (engkevr_release_objects(m) != 0) return kFail;

  for (;;) {
    int slot = -1;
    if (mode == 0) {
      char name[33];
      const int n = engkevr_member_name(m, name);
      slot = my_kevr_member_find(st, name, n);
      if (slot < 0) {
        ypmlog(705, 40, name);
        no_such_member(m, st);
        return kFail;
      }
    } else {
      // Each walk keeps its own position, in its member's cursor.
      const ENGKEVR_CURSOR *prev = engkevr_cursor_of(m);
      int pos = mode == 1 ? 0 : (prev != nullptr ? prev->walkpos : ctx->walkpos) + 1;
      // The first member of a walk is the first of the SETID; later ones
      // pass over what a walk does not list.
      const auto passed = [&](const KEVR_KEVR_FIELD &d) {
        return mode == 2 ? walk_skips(st, d) : !engkevr_member_fits(st, d);
      };
      while (pos < st->nummems && passed(st->members[pos].member)) ++pos;
      if (pos >= st->nummems) {
        ctx->walkpos = pos;
        return ENG_RC_END;
      }
      slot = pos;
      std::memset(m->namebuf.text, ' ', sizeof m->namebuf.text);
      std::memcpy(m->namebuf.text, st->members[slot].member.name, 8);
      m->name = m->namebuf.text;
      m->namelen = engkevr::padlen(m->namebuf.text, 8);
      m->namebuf.len = static_cast<int16_t>(m->namelen);
    }
    ctx->walkpos = slot;

    ENGKEVR_CURSOR *c = start_cursor(m);
    if (c == nullptr) {
      ypmlog(705, 45);
      return fail(m, "Unable to allocate memory in ENGOPN");
    }
    c->walkpos = slot;
    if ((m->openmode & 1) == 0) {
      ypmlog(705, 44);
      return fail(m, "This open mode is not supported");
    }

    const ENGKEVR_MEMSLOT &ms = st->members[slot];
    const KEVR_KEVR_FIELD &d = ms.member;
    int rc = 0;
    switch (d.objtype) {
      case KEVR_OBJ_ROW: {
        const KEVR_ROW *row = nullptr;
        if (named(d, "STKHEAD")) row = st->stk.header_row;
        else if (named(d, "INDHEAD")) row = st->ind.indhdr_row;
        else if (named(d, "QTNHEAD")) row = st->qtn.header_row;
        else {
          char name[9];
          engkevr::copy_cut(name, d.name, 8);
          ypmlog(705, 40, name);
        }
        c->elemsize = row != nullptr ? row->size : 0;
        m->nvars = d.numvars;
        c->wanted = d.wanted;
        break;
      }
      case KEVR_OBJ_TS:
        rc = open_series(m, st, c, d, ms.fields, mode);
        break;
      case KEVR_OBJ_ARR:
        rc = open_array(m, st, c, d, mode);
        break;
      default:
        m->nvars = d.numvars;
        c->wanted = d.wanted;
        break;
    }
    if (rc == 1) {
      // A walk passes over a member without data and goes on from it.
      mode = 2;
      continue;
    }
    if (rc == 0) rc = finish_open(m, d);
    if (rc != 0) engkevr_release_objects(m);
    return rc;
  }
}
