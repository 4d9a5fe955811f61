/*
 * Implements an in-memory engine that answers from the members in g_eng and keeps a call log for
 * tests to read. e_opn stores a Cursor in the ENG_MEMBER, and e_red, e_pnt and e_not then work on
 * that cursor's row, so an open has to come first. The helpers at the end drive the frame as QEL
 * would: register_engine, then librec and assign, then open_member. Knobs in g_eng change what the
 * routines answer.
 */
#include "fake_engine.h"

#include <cstring>

#include "qel_calls.h"

namespace fake {

int ctxA, ctxB;

namespace {

// Cursors and ENG_MEMBER labels point into this object's members, so a reset or a change to that
// list while a member is open leaves them stale.
Engine g_eng;
int g_libstate;

struct Cursor {
  const Member *mem;
  int row;  // next observation to read
};

const Member *find(const char *name, int len) {
  for (auto &m : g_eng.members)
    if (static_cast<int>(m.name.size()) == len && std::memcmp(m.name.data(), name, len) == 0) return &m;
  return nullptr;
}

void set_msg(ENG_MEMBER *m, const std::string &text) {
  std::memcpy(m->msg, text.data(), text.size());
  m->msg[text.size()] = '\0';
  m->msglen = static_cast<int16_t>(text.size() + 1);
}

// State 0 opens by name; state 1 starts a walk and other states step to the next member. Opens are
// recorded before the outcome is known, so refused ones show up too.
int e_opn(ENG_MEMBER *m, int state) {
  g_eng.opens.push_back({state, std::string(m->name, 32), m->namelen});
  g_eng.calls.push_back("OPN " + std::to_string(state));
  const Member *mem = nullptr;
  if (state == 0) {
    if (g_eng.open_rc != 0) {
      if (!g_eng.open_msg.empty()) set_msg(m, g_eng.open_msg);
      return g_eng.open_rc;
    }
    mem = find(m->name, m->namelen);
    if (mem == nullptr) {
      set_msg(m, "no such member");
      return ENG_RC_FAIL;
    }
  } else {
    // walkpos lives in g_eng, so walks share one position. With the three default members it takes
    // 0, 1 and 2, and the step to 3 ends the walk.
    g_eng.walkpos = state == 1 ? 0 : g_eng.walkpos + 1;
    if (g_eng.walkpos >= static_cast<int>(g_eng.members.size())) return ENG_RC_END;
    mem = &g_eng.members[g_eng.walkpos];
    std::memset(m->namebuf.text, ' ', 32);
    std::memcpy(m->namebuf.text, mem->name.data(), mem->name.size());
    m->namebuf.len = static_cast<int16_t>(g_eng.walk_namelen != 0 ? g_eng.walk_namelen
                                                                   : static_cast<int>(mem->name.size()));
    m->namelen = m->namebuf.len;
  }
  // Zeroed memory makes row start at 0. e_cls does not free the cursor, so it lives until its pool
  // goes.
  auto *c = static_cast<Cursor *>(vmalcp_handler(m->pool, sizeof(Cursor), ENG_ALLOC_ZERO));
  c->mem = mem;
  m->cursor = c;
  m->nvars = mem->nvars;
  m->nobs = INT64_C(9007199254740992);
  m->engval2 = -1;
  m->created = m->modified = 1.5e9;
  m->label = const_cast<char *>(mem->label.c_str());
  m->lablen = static_cast<int16_t>(mem->label.size());
  std::memset(m->type, ' ', 8);
  return 0;
}

int e_cls(ENG_MEMBER *, int code, int kind) {
  g_eng.calls.push_back("CLS " + std::to_string(code) + " " + std::to_string(kind));
  return 0;
}

// Describes up to eight 8-byte variables, packed without gaps: V3 gets offset 16, and three
// variables make reclen 24. The names are static because the records keep pointers to them.
int e_nam(ENG_MEMBER *m, void *) {
  static char names[8][4] = {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8"};
  g_eng.calls.push_back("NAM");
  auto *c = static_cast<Cursor *>(m->cursor);
  int n = static_cast<int>(m->nvars);
  for (int i = 0; i < n && i < 8; ++i) {
    QEL_VARREC &r = m->varrecs[i];
    r.name = names[i];
    r.namelen = 2;
    r.length = 8;
    r.offset = 8 * i;
    r.type = 1;
    m->offlen[i] = {8 * i, 8};
  }
  m->reclen = 8 * n;
  // Raised after the records and reclen are set, so a non-zero nam_extra makes the count disagree
  // with both.
  m->nvars += g_eng.nam_extra;
  (void)c;
  return 0;
}

int e_red(ENG_MEMBER *m, void **obs) {
  auto *c = static_cast<Cursor *>(m->cursor);
  g_eng.calls.push_back("RED");
  if (c->row >= c->mem->nrows) return ENG_RC_END;
  auto *d = static_cast<double *>(m->obsbuf);
  // Values encode their place: row 2, variable 1 reads as 21.
  for (int i = 0; i < c->mem->nvars; ++i) d[i] = c->row * 10 + i;
  *obs = m->obsbuf;
  ++c->row;
  return 0;
}

// A note restores its saved row; otherwise the first letter picks the move. After three reads row
// is 3: 'p' sets 1 to deliver the observation before the last one read, 'c' sets 2 to deliver the
// last one again. Both stop at 0.
int e_pnt(ENG_MEMBER *m, const char *pos) {
  auto *c = static_cast<Cursor *>(m->cursor);
  // Compared by address, since notebuf holds binary row bytes and not a position word.
  if (pos == m->notebuf) {
    std::memcpy(&c->row, pos, sizeof c->row);
    g_eng.calls.push_back("PNT note");
    return 0;
  }
  g_eng.calls.push_back(std::string("PNT ") + pos);
  switch (pos[0]) {
    case 'd': c->row = 0; return 0;
    case 'p': c->row = c->row >= 2 ? c->row - 2 : 0; return 0;
    case 'c': c->row = c->row >= 1 ? c->row - 1 : 0; return 0;
    default: return ENG_RC_BADPOINT;
  }
}

int e_not(ENG_MEMBER *m, void *note) {
  auto *c = static_cast<Cursor *>(m->cursor);
  int row = c->row - 1;  // the observation just delivered
  std::memset(note, 0, 32);
  std::memcpy(note, &row, sizeof row);
  g_eng.calls.push_back("NOT");
  return 0;
}

int e_exs(void *, QEL_MEMREQ *req, void *) {
  g_eng.calls.push_back("EXS");
  if (std::memcmp(req->memtype, "DATA", 4) != 0) return ENG_RC_NOMEMBER;
  return find(req->name, req->namelen) ? 0 : ENG_RC_NOMEMBER;
}

// Copies names and values because the arrays belong to the caller. numnull and charnull record
// whether both arrays of a kind came as null, which empty vectors alone could not tell.
int e_asg(ENG_CONTEXT *, void **libstate, char *libref, char **path, int32_t *pathlen, int nnum,
          char **numnames, double **numvals, int nchar, char **charnames, char **charvals) {
  AsgCall a;
  a.libref.assign(libref, 8);
  a.path.assign(*path, static_cast<size_t>(*pathlen));
  for (int i = 0; i < nnum; ++i) {
    a.numnames.push_back(numnames[i]);
    a.numvals.push_back(*numvals[i]);
  }
  for (int i = 0; i < nchar; ++i) {
    a.charnames.push_back(charnames[i]);
    a.charvals.push_back(charvals[i]);
  }
  a.numnull = numnames == nullptr && numvals == nullptr;
  a.charnull = charnames == nullptr && charvals == nullptr;
  g_eng.asgs.push_back(a);
  g_eng.calls.push_back("ASG");
  // Done after the record is pushed, so asgs holds the path as received. Path and libstate are set
  // even when asg_rc refuses the assign.
  if (g_eng.replace_path != nullptr) {
    *path = const_cast<char *>(g_eng.replace_path);
    *pathlen = static_cast<int32_t>(std::strlen(g_eng.replace_path));
  }
  *libstate = &g_libstate;
  return g_eng.asg_rc;
}

int e_das(ENG_CONTEXT *, void *) {
  g_eng.calls.push_back("DAS");
  return 0;
}

int e_pbn(ENG_MEMBER *m, uint64_t noteval, void *note) {
  g_eng.calls.push_back("PBN");
  (void)m;
  int row = static_cast<int>(noteval);
  std::memcpy(note, &row, sizeof row);
  return 0;
}

int e_ncv(ENG_MEMBER *, void *note, uint64_t *noteval) {
  g_eng.calls.push_back("NCV");
  int row;
  std::memcpy(&row, note, sizeof row);
  *noteval = static_cast<uint64_t>(row);
  return 0;
}

int e_trm() {
  g_eng.calls.push_back("TRM");
  return 0;
}

int e_dfv(ENG_MEMBER *m, int64_t *reclen) {
  g_eng.calls.push_back("DFV");
  *reclen = 8 * m->nvars;
  return 0;
}
int e_wrt(ENG_MEMBER *, void *, int) { return 0; }

}  // namespace

Engine &engine() { return g_eng; }
void reset_engine() { g_eng = Engine{}; }

ENG_ROUTINES routines() {
  ENG_ROUTINES r{};
  r.ENGOPN = e_opn;
  r.ENGCLS = e_cls;
  r.ENGNAM = e_nam;
  r.ENGDFV = e_dfv;
  r.ENGRED = e_red;
  r.ENGWRT = e_wrt;
  r.ENGEXS = e_exs;
  r.ENGNOT = e_not;
  r.ENGPNT = e_pnt;
  r.ENGASG = e_asg;
  r.ENGDAS = e_das;
  r.ENGPBN = e_pbn;
  r.ENGNCV = e_ncv;
  r.ENGTRM = e_trm;
  return r;
}

ENG_DESC descriptor(const char *engname, const char *version) {
  ENG_DESC d{};
  std::memcpy(d.version, version, 2);
  d.vflag = 1;
  d.read = 1;
  d.notes = 1;
  d.assign = 1;
  d.noteafter = 1;
  d.notelen = 32;
  std::memset(d.engname, ' ', 8);
  std::memcpy(d.engname, engname, std::strlen(engname));
  return d;
}

Registration register_engine(ENG_ROUTINES r, ENG_DESC d) {
  // Static because d.routines needs an address that outlives this call; a later registration
  // overwrites the same table.
  static ENG_ROUTINES table;
  table = r;
  d.routines = &table;
  Registration reg;
  reg.load.result = &reg.result;
  reg.word = enginit(&reg.load, 1, &table, &d);
  return reg;
}

QEL_LIBREC librec(const char *libref, void *ctx) {
  QEL_LIBREC l{};
  std::memset(l.libref, ' ', 8);
  std::memcpy(l.libref, libref, std::strlen(libref));
  l.ctx = ctx;
  return l;
}

// The entry from the last yhelpar call goes to yhelasg, or null when opts is empty. The first
// failing option ends the assign before yhelasg, and its code is returned.
int32_t assign(ENG_FRAME *f, QEL_LIBREC &lib, const std::vector<Tok> &opts,
               const std::string &path) {
  // Options come as name = value triples, one yhelpar call each.
  ENG_LIBENTRY *entry = nullptr;
  for (size_t i = 0; i < opts.size(); i += 3) {
    std::vector<Tok> three(opts.begin() + static_cast<long>(i),
                               opts.begin() + static_cast<long>(std::min(i + 3, opts.size())));
    auto t = tokens(three);
    int32_t consumed = 0;
    int32_t rc = ev<QEL_YHELPAR_FN>(f, QEL_EV_YHELPAR)(f, &lib, stream(*t), &consumed, &entry);
    if (rc != 0) return rc;
  }
  char *p = const_cast<char *>(path.c_str());
  int32_t len = static_cast<int32_t>(path.size());
  int32_t flags = 0;
  return ev<QEL_YHELASG_FN>(f, QEL_EV_YHELASG)(f, &lib, nullptr, &p, &len, entry, &flags);
}

// The outcome lands in o.rc. A namelen of 0 or more is sent as given, even if it disagrees with
// the text. A name over 32 bytes is cut in the request, but its default length stays the full one.
void open_member(ENG_FRAME *f, const QEL_LIBREC &lib, const std::string &name, Opened &o,
                 int namelen) {
  std::memcpy(o.req.libref, lib.libref, 8);
  o.req.ctx = lib.ctx;
  std::memset(o.req.name, ' ', 32);
  std::memcpy(o.req.name, name.data(), std::min<size_t>(name.size(), 32));
  o.req.namelen = static_cast<int16_t>(namelen >= 0 ? namelen : static_cast<int>(name.size()));
  o.req.openmode = 1;
  o.req.pool = new_pool();
  // open.attrs points into this vector, so it must not be resized while the member is open. Eight
  // entries match the most that e_nam describes.
  o.attrs.assign(8, QEL_VARATTR{});
  o.open.attrs = o.attrs.data();
  o.rc = ev<QEL_YOEOPEN_FN>(f, QEL_EV_YOEOPEN)(f, &o.open, &o.req);
}

}  // namespace fake
