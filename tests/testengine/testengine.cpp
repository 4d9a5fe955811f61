// A small engine on the frame for driving the frame and the QEL stand-in
// through real shared objects. It serves a few fixed members of numeric and
// character variables, records every engine call in a log that it also
// serves as a member, and can be told to refuse or fail on purpose:
//   PRICES   PERMNO, TICKER, DATE, PRC (with QEL missing values)
//   NAMES    TICKER, COMNAM (character only)
//   CALLLOG  SEQ, CALL: the calls this module image received so far
//   STATE    IMAGE, ASSIGNS, LIVELIBS, ROOTDIR: this image's global state
//            (ROOTDIR is the access library's root directory global, which
//            every assign sets to the library's path, as the engines do)
//   BROKEN   (not listed) open fails with a text
//   NOTEXT   (not listed) open fails without a text
//   BADREAD  (not listed) the second read fails with a text
// LIBNAME options: ROWS=n (rows of PRICES, 0 to 1000, default 5),
// REFUSE=1 (the assign is refused), LABEL='text' (label of PRICES).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eng.h"
#include "kevr.h"
#include "storage/kevr_files.h"
#include "probe.h"
#include "qel_calls.h"

#ifndef TESTENG_MODULE
#define TESTENG_MODULE "qeletest"
#endif
#ifndef TESTENG_NAME
#define TESTENG_NAME "TESTENG1"
#endif
// 0 the full engine; 1 declares the read flag but gives no ENGNAM and no
// ENGRED (registration must fail); 2 supports notes without taking a note
// after every read.
#ifndef TESTENG_VARIANT
#define TESTENG_VARIANT 0
#endif

namespace {

struct Var {
  const char* name;
  int type;        // 1 numeric, 2 character
  int length;
  const char* fmt;
  int fmtw, fmtd;
  const char* label;
};

struct Member {
  const char* name;
  bool listed;
  std::vector<Var> vars;
};

const std::vector<Member>& members() {
  static const std::vector<Member> m = {
      {"PRICES", true,
       {{"PERMNO", 1, 8, "", 8, 0, "Security identifier"},
        {"TICKER", 2, 8, "$", 8, 0, "Ticker symbol"},
        {"DATE", 1, 8, "YYMMDDN", 8, 0, "Trading date"},
        {"PRC", 1, 8, "", 10, 4, "Closing price"}}},
      {"NAMES", true, {{"TICKER", 2, 8, "$", 8, 0, "Ticker symbol"}, {"COMNAM", 2, 32, "$", 32, 0, "Company name"}}},
      {"CALLLOG", true, {{"SEQ", 1, 8, "", 0, 0, "Call number"}, {"CALL", 2, 48, "", 0, 0, "Engine call"}}},
      {"STATE", true,
       {{"IMAGE", 2, 8, "", 0, 0, "Engine of this image"},
        {"ASSIGNS", 1, 8, "", 0, 0, "Assigns counted by the probe library"},
        {"LIVELIBS", 1, 8, "", 0, 0, "Libraries assigned now"},
        {"ROOTDIR", 2, 16, "", 0, 0, "Root directory of the access library"}}},
      {"BROKEN", false, {{"X", 1, 8, "", 0, 0, ""}}},
      {"NOTEXT", false, {{"X", 1, 8, "", 0, 0, ""}}},
      {"BADREAD", false, {{"N", 1, 8, "", 0, 0, "Row"}}},
  };
  return m;
}

const char* const kTickers[] = {"ALFA", "BRV", "CHRL", "DL", "EC", "FXT", "GF"};
const char* const kNames[] = {"ALFA HOLDINGS", "BRAVO MACHINE WORKS", "CHARLIE TRADING CO"};

// This image's global state.
std::vector<std::string> call_log;
int live_libs = 0;

void logcall(std::string s) { call_log.push_back(std::move(s)); }

// One assigned library, taken from QEL's heap.
struct TLib {
  int rows;
  char label[41];
};

// The read cursor of one open member, taken from the member's pool.
struct Cursor {
  int member;       // index into members()
  int64_t pos;      // next observation
  int64_t nrows;
  TLib* lib;
  char label[41];
};

std::string text_of(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

int fail(ENG_MEMBER* m, const std::string& text) {
  size_t n = std::min<size_t>(text.size(), ENG_MSG_SIZE - 1);
  if (m->msg) {
    std::memcpy(m->msg, text.data(), n);
    m->msg[n] = '\0';
    m->msglen = int16_t(n + 1);
  }
  return ENG_RC_FAIL;
}

int find_member(const std::string& name) {
  for (size_t i = 0; i < members().size(); ++i)
    if (name == members()[i].name) return int(i);
  return -1;
}

int64_t rows_of(const Cursor* c) {
  const std::string name = members()[size_t(c->member)].name;
  if (name == "PRICES") return c->lib ? c->lib->rows : 5;
  if (name == "NAMES") return 3;
  if (name == "CALLLOG") return int64_t(call_log.size());
  if (name == "STATE") return 1;
  if (name == "BADREAD") return 3;
  return 0;
}

void put_num(char* obs, int64_t off, double v) { std::memcpy(obs + off, &v, 8); }
void put_text(char* obs, int64_t off, int len, const std::string& s) {
  std::memset(obs + off, ' ', size_t(len));
  std::memcpy(obs + off, s.data(), std::min<size_t>(s.size(), size_t(len)));
}

// ---- Engine routines ----

int engopn(ENG_MEMBER* m, int state) {
  ENG_CONTEXT* ctx = m->block && m->block->frame ? m->block->frame->context : nullptr;
  int idx;
  if (state == 0) {
    std::string name = text_of(m->name, size_t(std::max(0, std::min(m->namelen, 32))));
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    logcall("ENGOPN " + name + " 0");
    idx = find_member(name);
    if (idx < 0) return fail(m, "Member " + name + " does not exist in the test library.");
  } else {
    if (!ctx) return ENG_RC_FAIL;
    ctx->walkpos = state == 1 ? 0 : ctx->walkpos + 1;
    // Skip the members that a walk does not show.
    int seen = -1;
    idx = -1;
    for (size_t i = 0; i < members().size(); ++i) {
      if (!members()[i].listed) continue;
      if (++seen == ctx->walkpos) { idx = int(i); break; }
    }
    logcall("ENGOPN walk " + std::to_string(state));
    if (idx < 0) return ENG_RC_END;
  }
  const Member& mem = members()[size_t(idx)];
  if (std::string(mem.name) == "BROKEN") return fail(m, "Member BROKEN cannot be opened: the test engine refuses it.");
  if (std::string(mem.name) == "NOTEXT") return ENG_RC_FAIL;

  // A reused handle (walk, reopen) gives its old cursor back first.
  if (m->cursor) {
    vmfree_handler(m->pool, m->cursor, sizeof(Cursor), 0);
    m->cursor = nullptr;
  }
  auto* c = static_cast<Cursor*>(vmalcp_handler(m->pool, sizeof(Cursor), 8194));
  if (!c) return fail(m, "The test engine is out of memory.");
  c->member = idx;
  c->pos = 0;
  c->lib = static_cast<TLib*>(m->libstate);
  c->nrows = rows_of(c);
  std::string label = std::string(mem.name) == "PRICES" && c->lib && c->lib->label[0] ? c->lib->label : std::string("Test member ") + mem.name;
  std::snprintf(c->label, sizeof c->label, "%s", label.c_str());
  m->cursor = c;

  std::memset(m->namebuf.text, ' ', 32);
  size_t nl = std::strlen(mem.name);
  std::memcpy(m->namebuf.text, mem.name, nl);
  m->namebuf.len = int16_t(nl);
  m->name = m->namebuf.text;
  m->namelen = int32_t(nl);
  m->created = m->modified = zdattim();
  m->label = c->label;
  m->lablen = int16_t(std::strlen(c->label));
  m->nvars = int64_t(mem.vars.size());
  m->nobs = int64_t(1) << 53;
  m->engval1 = -1;
  m->engval2 = 0;
  std::memset(m->type, ' ', 8);
  return 0;
}

int engcls(ENG_MEMBER* m, int code, int kind) {
  logcall("ENGCLS " + std::to_string(code) + " " + std::to_string(kind));
  if (m->cursor) {
    vmfree_handler(m->pool, m->cursor, sizeof(Cursor), 0);
    m->cursor = nullptr;
  }
  return 0;
}

int engnam(ENG_MEMBER* m, void*) {
  auto* c = static_cast<Cursor*>(m->cursor);
  if (!c) return fail(m, "ENGNAM without an open member.");
  const Member& mem = members()[size_t(c->member)];
  logcall(std::string("ENGNAM ") + mem.name);
  int64_t off = 0;
  int64_t n = std::min<int64_t>(m->nvars, int64_t(mem.vars.size()));
  for (int64_t i = 0; i < n; ++i) {
    QEL_VARREC* r = m->varptrs && m->varptrs[i] ? m->varptrs[i] : (m->varrecs ? &m->varrecs[i] : nullptr);
    if (!r) return fail(m, "The frame gave no variable records.");
    const Var& v = mem.vars[size_t(i)];
    r->name = const_cast<char*>(v.name);
    r->namelen = int16_t(std::strlen(v.name));
    r->label = const_cast<char*>(v.label);
    r->lablen = int16_t(std::strlen(v.label));
    r->type = uint8_t(v.type);
    r->length = v.length;
    r->offset = off;
    r->fmtw = int16_t(v.fmtw);
    r->fmtd = int16_t(v.fmtd);
    if (r->fmtname) {
      std::memset(r->fmtname, ' ', 32);
      std::memcpy(r->fmtname, v.fmt, std::strlen(v.fmt));
      r->fmtlen = int16_t(std::strlen(v.fmt));
    }
    r->varnum = int32_t(i + 1);
    if (m->offlen) m->offlen[i] = ENG_OFFLEN{off, v.length};
    off += v.length;
  }
  m->nvars = n;
  m->reclen = off;
  return 0;
}

int engpnt(ENG_MEMBER* m, const char* pos) {
  auto* c = static_cast<Cursor*>(m->cursor);
  if (!c || !pos) return ENG_RC_BADPOINT;
  if (std::strcmp(pos, "d") == 0) c->pos = 0;
  else if (std::strcmp(pos, "p") == 0) c->pos = c->pos >= 2 ? c->pos - 2 : 0;
  else if (std::strcmp(pos, "c") == 0) c->pos = c->pos >= 1 ? c->pos - 1 : 0;
  else if (std::strncmp(pos, "N=", 2) == 0) c->pos = std::atoll(pos + 2);
  else return ENG_RC_BADPOINT;
  logcall(std::string("ENGPNT ") + (pos[0] == 'N' ? "note" : pos));
  return 0;
}

int engred(ENG_MEMBER* m, void** obs) {
  auto* c = static_cast<Cursor*>(m->cursor);
  if (!c || !m->obsbuf) return fail(m, "ENGRED without an open member.");
  if (c->pos >= c->nrows) return ENG_RC_END;
  const Member& mem = members()[size_t(c->member)];
  const std::string name = mem.name;
  char* o = static_cast<char*>(m->obsbuf);
  int64_t i = c->pos;
  if (name == "PRICES") {
    put_num(o, 0, double(10000 + i));
    put_text(o, 8, 8, kTickers[i % 7]);
    // QEL dates from 2 January 2024, which the DATE variable's YYMMDDN8. shows.
    put_num(o, 16, qel_svc->zdatjul(qel_svc->zjulymd(2024, 1, 2)) + double(i));
    // Rows 2, 4 and 5 carry QEL's missing values .A, . and .Z.
    double prc = 10.5 * double(i + 1) + 0.25;
    if (i == 1) prc = qel_svc->missing[1];
    if (i == 3) prc = qel_svc->missing[0];
    if (i == 4) prc = qel_svc->missing[26];
    put_num(o, 24, prc);
  } else if (name == "NAMES") {
    put_text(o, 0, 8, kTickers[i]);
    put_text(o, 8, 32, kNames[i]);
  } else if (name == "CALLLOG") {
    put_num(o, 0, double(i + 1));
    put_text(o, 8, 48, call_log[size_t(i)]);
  } else if (name == "STATE") {
    put_text(o, 0, 8, TESTENG_NAME);
    put_num(o, 8, double(probe_assigns()));
    put_num(o, 16, double(live_libs));
    put_text(o, 24, 16, std::string(ovu_rootdir, strnlen(ovu_rootdir, KEVR_DIR_SIZE)));
  } else if (name == "BADREAD") {
    if (i == 1) return fail(m, "Row 2 of BADREAD cannot be read.");
    put_num(o, 0, double(i + 1));
  }
  c->pos++;
  *obs = m->obsbuf;
  return 0;
}

int engnot(ENG_MEMBER* m, void* note) {
  auto* c = static_cast<Cursor*>(m->cursor);
  if (!c || !note) return ENG_RC_FAIL;
  std::snprintf(static_cast<char*>(note), 32, "N=%lld", static_cast<long long>(c->pos - 1));
  return 0;
}

int engexs(void*, QEL_MEMREQ* req, void*) {
  std::string name = text_of(req->name, size_t(std::max<int>(0, std::min<int>(req->namelen, 32))));
  logcall("ENGEXS " + name);
  if (std::memcmp(req->memtype, "DATA", 4) != 0) return ENG_RC_NOMEMBER;
  return find_member(name) >= 0 ? 0 : ENG_RC_NOMEMBER;
}

int engasg(ENG_CONTEXT*, void** libstate, char* libref, char** path, int32_t* pathlen, int nnum, char** numnames,
           double** numvals, int nchar, char** charnames, char** charvals) {
  std::string ref = text_of(libref, 8);
  logcall("ENGASG " + ref + " " + std::to_string(nnum) + " " + std::to_string(nchar));
  // A re-assign of a library: the state of the earlier assign goes first,
  // whatever becomes of this one.
  if (*libstate) {
    vmfree_handler(xymheap(), *libstate, sizeof(TLib), 0);
    *libstate = nullptr;
    --live_libs;
  }
  int rows = 5;
  bool refuse = false;
  std::string label;
  for (int i = 0; i < nnum; ++i) {
    std::string n = numnames[i];
    double v = *numvals[i];
    logcall("  " + n + "=" + std::to_string(static_cast<long long>(v)));
    if (n == "ROWS" && v >= 0 && v <= 1000) rows = int(v);
    else if (n == "REFUSE") refuse = v != 0;
    else {
      xpslog("ERROR: The test engine does not know the option %s.%n", numnames[i]);
      return ENG_RC_FAIL;
    }
  }
  for (int i = 0; i < nchar; ++i) {
    std::string n = charnames[i];
    logcall("  " + n + "='" + charvals[i] + "'");
    if (n == "LABEL") label = charvals[i];
    else {
      xpslog("ERROR: The test engine does not know the option %s.%n", charnames[i]);
      return ENG_RC_FAIL;
    }
  }
  if (refuse) {
    xpslog("ERROR: The test engine refuses library %*s%nas it was asked to.", 8, libref);
    return ENG_RC_FAIL;
  }
  auto* lib = static_cast<TLib*>(vmalcp_handler(xymheap(), sizeof(TLib), 2));
  if (!lib) {
    ypmlog(705, 10);
    return ENG_RC_FAIL;
  }
  lib->rows = rows;
  if (path && *path && pathlen) {
    size_t n = std::min<size_t>(size_t(std::max(*pathlen, 0)), KEVR_DIR_SIZE - 1);
    std::memcpy(ovu_rootdir, *path, n);
    ovu_rootdir[n] = '\0';
  }
  std::snprintf(lib->label, sizeof lib->label, "%s", label.c_str());
  *libstate = lib;
  probe_count_assign();
  ++live_libs;
  return 0;
}

int engdas(ENG_CONTEXT*, void* libstate) {
  logcall("ENGDAS");
  if (libstate) {
    vmfree_handler(xymheap(), libstate, sizeof(TLib), 0);
    --live_libs;
  }
  return 0;
}

int engtrm() {
  logcall("ENGTRM");
  return 0;
}

ENG_ROUTINES routines;
ENG_DESC desc;

int entry(int, QEL_LOADREC* load) {
  routines = ENG_ROUTINES{};
  routines.ENGOPN = engopn;
  routines.ENGCLS = engcls;
  routines.ENGNAM = engnam;
  routines.ENGRED = engred;
  routines.ENGEXS = engexs;
  routines.ENGNOT = engnot;
  routines.ENGPNT = engpnt;
  routines.ENGASG = engasg;
  routines.ENGDAS = engdas;
  routines.ENGTRM = engtrm;
  desc = ENG_DESC{};
  desc.routines = &routines;
  std::memcpy(desc.version, "V9", 2);
  desc.vflag = 1;
  desc.read = 1;
  desc.notes = 1;
  desc.assign = 1;
  desc.noteafter = TESTENG_VARIANT == 2 ? 0 : 1;
  if (TESTENG_VARIANT == 1) {
    routines.ENGNAM = nullptr;
    routines.ENGRED = nullptr;
  }
  desc.notelen = 32;
  std::memcpy(desc.engname, TESTENG_NAME, 8);
  logcall("entry");
  enginit(load, 1, &routines, &desc);
  return 0;
}

}  // namespace

QEL_MODULE(TESTENG_MODULE, QEL_MCN_ENGINE, entry)
