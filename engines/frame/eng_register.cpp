// Engine registration, the frame control block and engine termination.
#include <cstring>

#include "eng.h"
#include "eng_internal.h"

using namespace engframe;

// QEL's engine attribute record as the frame starts it; enginit adjusts the
// feature fields of its copy.
const QEL_ENGATTR xheattr = [] {
  QEL_ENGATTR a{};
  a.f10 = 5;
  a.f12 = 7;
  a.f14 = 3;
  a.f26 = 1024;
  // Only a starting value: enginit sets this limit again in both branches of its version test.
  a.vallim = 32767;
  a.f52 = 32;
  a.f56 = 0x7FFFFFFF;
  a.f64 = INT64_C(0x7FFFFFFFFFFFFFFF);
  return a;
}();

namespace engframe {

bool long_names(const ENG_FRAME *frame) {
  // Each name fills the 8 characters compared, so no blank padding is needed.
  static const char *const names[] = {"VOVAZAZ2", "QELEXWOB", "QELEPIMA"};
  for (const char *n : names)
    if (wzstcom(frame->engname, 8, n, 8) == 0) return true;
  return false;
}

int32_t missing_routine(const ENG_FRAME *frame, const char *name, int32_t rc) {
  // Both lengths include the terminator: 9 is the 8-character engine name and the NUL that enginit
  // puts behind it.
  wrmksub(2, name, static_cast<int>(std::strlen(name)) + 1, frame->engname, 9);
  return rc;
}

// Engines with long names supply text and length themselves. For the others only the first 8
// characters count and the length is worked out from them.
void name_to_block(const ENG_FRAME *frame, ENG_MEMBER *m) {
  QEL_NAME32 &dst = m->block->info.name;
  if (long_names(frame)) {
    dst = m->namebuf;
    // The engine sets the length; QEL's name holds 32 characters.
    if (dst.len < 0) dst.len = 0;
    if (dst.len > 32) dst.len = 32;
  } else {
    vzmp(m->namebuf.text, 8, dst.text, 32);
    dst.len = static_cast<int16_t>(wzstrip(m->namebuf.text, 8));
  }
}

}  // namespace engframe

namespace {

template <class F>
QEL_ROUTINE slot(F f) {
  // The vector stores all routines as one pointer type, so a slot must be called with the
  // signature of the function put into it.
  return reinterpret_cast<QEL_ROUTINE>(f);
}

// The first group is set for every engine, the rest only as the descriptor's flags allow. Slots
// left out stay null because the frame block was zero-filled.
void fill_vector(ENG_FRAME *f, const ENG_DESC *d) {
  QEL_ROUTINE *v = f->vector;
  v[QEL_EV_YHETERM] = slot(&yheterm);
  v[QEL_EV_YHELASG] = slot(&yhelasg);
  v[QEL_EV_YHELDAS] = slot(&yheldas);
  v[QEL_EV_YHELPAR] = slot(&yhelpar);
  v[QEL_EV_YDEDCLS] = slot(&ydedcls);
  v[QEL_EV_YDEDOPN] = slot(&ydedopn);
  v[QEL_EV_YDEDRD] = slot(&ydedrd);
  v[QEL_EV_YDEXIST] = slot(&ydexist);
  v[QEL_EV_YOECLOS] = slot(&yoeclos);
  v[QEL_EV_YOEOPEN] = slot(&yoeopen);
  v[QEL_EV_YOEROPN] = slot(&yoeropn);
  v[QEL_EV_YVENAMF] = slot(&yvenamf);
  v[QEL_EV_YOEINFO] = slot(&yoeinfo);
  v[QEL_EV_YOELOAD] = slot(&yoeload);
  v[QEL_EV_YOEPNT] = slot(&yoepnt);
  v[QEL_EV_YOEINFS] = slot(&yoeinfs);
  v[QEL_EV_YOEINFR] = slot(&yoeinfr);
  if (d->read != 0) {
    v[QEL_EV_YVEPRJL] = slot(&yveprjl);
    v[QEL_EV_YVEPRJD] = slot(&yveprjd);
    v[QEL_EV_YVEPRJE] = slot(&yveprje);
    v[QEL_EV_YOEADDL] = slot(&yoeaddl);
    v[QEL_EV_YOEGET] = slot(&yoeget);
  }
  if (d->define != 0) {
    v[QEL_EV_YVEDEFD] = slot(&yvedefd);
    v[QEL_EV_YVEDEFI] = slot(&yvedefi);
    v[QEL_EV_YVEDEFE] = slot(&yvedefe);
  }
  if (d->update != 0) {
    v[QEL_EV_YOEADD] = slot(&yoeadd);
    v[QEL_EV_YOEUPD] = slot(&yoeupd);
  }
  // Either flag is enough to install yoenote, but its own test accepts only noteafter.
  if (d->notes != 0 || d->noteafter != 0) v[QEL_EV_YOENOTE] = slot(&yoenote);
}

// Appends "NAME " to the missing list when the routine is absent.
void require(bool present, const char *name, char *list, int &len) {
  // Expects names of exactly 6 characters. The list gets no terminator, so its length has to
  // travel with it.
  if (present) return;
  std::memcpy(list + len, name, 6);
  list[len + 6] = ' ';
  len += 7;
}

// A descriptor field of 0 means not specified.
int16_t or_default(int16_t v, int16_t dflt) { return v != 0 ? v : dflt; }

int32_t *finish(QEL_LOADREC *load, int32_t rc) {
  // QEL always designates a result word; a module-local word keeps a load
  // record without one from crashing the frame.
  static int32_t fallback;
  int32_t *word = load->result != nullptr ? load->result : &fallback;
  *word = rc;
  return word;
}

}  // namespace

// Builds the frame in a pool of its own, copies the engine's routines, checks them against the
// descriptor's flags and publishes frame and attributes in the load record. The outcome is stored
// in the load record's result word, whose address is returned; only a missing load record or
// descriptor gives null.
int32_t *enginit(QEL_LOADREC *load, int /*one*/, ENG_ROUTINES *routines, ENG_DESC *desc) {
  if (load == nullptr || desc == nullptr) return nullptr;
  auto result = [load](int32_t rc) { return finish(load, rc); };

  void *pool = ympoolc(0, 1024, 32770);
  if (pool == nullptr) return result(ENG_RC_NOMEM);
  auto *f = static_cast<ENG_FRAME *>(zalloc(pool, sizeof(ENG_FRAME)));
  if (f == nullptr) return result(ENG_RC_NOMEM);
  // Set before the checks, while load->frame is filled only once the routines are found complete.
  load->frame_early = f;

  f->pool = pool;
  f->libhead = nullptr;
  // An empty list has its tail at the head, which is what libsrch relies on when it appends.
  f->libtail = &f->libhead;
  std::memcpy(f->engname, desc->engname, 8);
  // The descriptor's name is copied as 8 bytes without a terminator, and messages need one.
  f->engname[8] = '\0';

  fill_vector(f, desc);

  f->pbnflag = desc->pbn != 0 ? 1 : 0;
  // A table passed as argument takes precedence over the descriptor's. It is copied, so the
  // clearing below leaves the engine's own table alone.
  const ENG_ROUTINES *src = routines != nullptr ? routines : desc->routines;
  if (src != nullptr) f->routines = *src;
  f->routineset = 0;
  f->notelen = desc->notelen;
  f->keepentry = desc->keepentry;
  f->notes = desc->notes;
  f->noteafter = desc->noteafter;

  ENG_ROUTINES &r = f->routines;
  // Room for the largest case: four routines are always required and three groups add two each, so
  // 10 names of 7 bytes, 70 in all. A further required routine needs a larger list.
  char list[10 * 7];
  int len = 0;
  require(r.ENGOPN != nullptr, "ENGOPN", list, len);
  require(r.ENGCLS != nullptr, "ENGCLS", list, len);
  require(r.ENGPNT != nullptr, "ENGPNT", list, len);
  require(r.ENGTRM != nullptr, "ENGTRM", list, len);
  if (desc->read != 0) {
    require(r.ENGNAM != nullptr, "ENGNAM", list, len);
    require(r.ENGRED != nullptr, "ENGRED", list, len);
    f->routineset |= 1;
  } else {
    // Routines of a feature that is not declared are cleared even if supplied, so later null tests
    // follow the descriptor.
    r.ENGNAM = nullptr;
    r.ENGRED = nullptr;
  }
  if (desc->define != 0) {
    require(r.ENGDFV != nullptr, "ENGDFV", list, len);
    require(r.ENGWRT != nullptr, "ENGWRT", list, len);
    f->routineset |= 2;
  } else {
    r.ENGDFV = nullptr;
    r.ENGWRT = nullptr;
  }
  if (desc->assign != 0) {
    require(r.ENGASG != nullptr, "ENGASG", list, len);
    require(r.ENGDAS != nullptr, "ENGDAS", list, len);
  } else {
    // With ENGASG null, yhelpar takes no options and yhelasg only records the path.
    r.ENGASG = nullptr;
    r.ENGDAS = nullptr;
  }

  // Missing routines are gathered first so that one message names them all; with ENGOPN and ENGCLS
  // absent len is 14.
  if (len > 0) {
    char text[512];
    int n = ypsstr(text, sizeof text,
                   "%1zThe following engine routines are missing from the user-written engine: "
                   "%*s. Execution cannot proceed.",
                   len, static_cast<const char *>(list));
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof text) - 1) n = sizeof text - 1;
    text[n] = '\0';
    wrmksub(1, text, n + 1);
    return result(ENG_RC_FAIL);
  }

  load->frame = f;
  auto *attr = static_cast<QEL_ENGATTR *>(zalloc(pool, sizeof(QEL_ENGATTR)));
  if (attr == nullptr) return result(ENG_RC_NOMEM);
  *attr = xheattr;
  if (desc->define != 0) attr->defflags |= 1;
  if (desc->update != 0) attr->updflags |= 5;
  // Gives 3 for an engine with notes and 2 without.
  attr->noteflags = static_cast<int16_t>(2 + (desc->notes != 0 ? 1 : 0));
  attr->f34 |= 1;

  // Only a version starting with V8 may set its own limits, with 0 replaced by the default. Other
  // versions get the fixed short limits, whatever the descriptor says.
  if (desc->version[0] == 'V' && desc->version[1] == '8') {
    attr->namelim = or_default(desc->namelim, 32);
    attr->lablim = or_default(desc->lablim, 256);
    attr->fmtlim = or_default(desc->fmtlim, 32);
    attr->infmtlim = attr->fmtlim;
    attr->vallim = or_default(desc->vallim, 32767);
    f->longlimits = 1;
  } else {
    attr->namelim = 8;
    attr->lablim = 40;
    attr->fmtlim = 8;
    attr->infmtlim = 8;
    attr->vallim = 200;
    f->longlimits = 0;
  }
  load->attr = attr;

  auto *ctx = static_cast<ENG_CONTEXT *>(zalloc(pool, sizeof(ENG_CONTEXT)));
  if (ctx == nullptr) return result(ENG_RC_NOMEM);
  // The context is handed to ENGASG and ENGDAS as their first argument.
  ctx->qelctx = qel_context_handle();
  f->context = ctx;
  return result(0);
}

int32_t yheterm(ENG_FRAME *frame) {
  if (frame == nullptr) return 0;
  // The engine ends first, while the frame and its library entries still exist.
  if (frame->routines.ENGTRM != nullptr) frame->routines.ENGTRM();
  // The frame block lives in the pool it names: take the handle first.
  void *pool = frame->pool;
  // Deleting the pool also frees the library entries, options and path copies taken from it, so
  // they are not released one by one. The frame pointer is invalid afterwards.
  ympoold(pool);
  return 0;
}
