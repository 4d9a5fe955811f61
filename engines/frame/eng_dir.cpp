// Directory walks and the member-exists request.
#include <cstring>

#include "eng.h"
#include "eng_internal.h"

using namespace engframe;

namespace {

// Returns the walk's member handle with its member block and message buffer
// to the walk's pool. A handle that QEL still holds from a member open
// (yoeopen returned the walk's member) stays where it is, so QEL's open
// record keeps pointing at live memory; it goes with the pool at termination.
// It forgets the library entry, which may go before QEL closes the member.
void release_walk_member(ENG_DIRWALK *w) {
  ENG_MEMBER *m = w->member;
  if (m == nullptr) return;
  w->member = nullptr;
  if (m->block->qelopen != 0) {
    m->block->entry = nullptr;
    return;
  }
  release(w->pool, m->block, sizeof(ENG_MEMBLOCK));
  release(w->pool, m->msg, ENG_MSG_SIZE);
  release(w->pool, m, sizeof(ENG_MEMBER));
}

// Ends a walk that still has its member: the library leaves walk state (the
// walk holds it), ENGCLS is told with close kind 5 and the member goes back
// to the pool.
void finish_walk(ENG_DIRWALK *w, int32_t code) {
  ENG_LIBENTRY *e = w->entry;
  if (e->walk == w) {
    e->walkstate = ENG_WALK_NONE;
    e->walkmember = nullptr;
    e->walk = nullptr;
  }
  w->frame->routines.ENGCLS(w->member, code, 5);
  release_walk_member(w);
}

}  // namespace

namespace engframe {

void drop_walk(ENG_LIBENTRY *e) {
  ENG_DIRWALK *w = e->walk;
  if (w == nullptr) return;
  if (w->member != nullptr) finish_walk(w, 15);
  e->walk = nullptr;
  w->entry = nullptr;
}

}  // namespace engframe

int32_t ydexist(ENG_FRAME *frame, QEL_MEMREQ *req, void *further) {
  ENG_LIBENTRY *e = libsrch(frame, ENG_LIB_FIND, req->libref, req->ctx);
  if (e == nullptr) return ENG_RC_DIRNOLIB;
  if (frame->routines.ENGEXS == nullptr) return missing_routine(frame, "ENGEXS", ENG_RC_NOMEMBER);
  return frame->routines.ENGEXS(e->libstate, req, further);
}

int32_t ydedopn(ENG_FRAME *frame, QEL_DIRREQ *dir) {
  if (dir == nullptr || dir->lib == nullptr) return ENG_RC_DIRNOLIB;
  ENG_LIBENTRY *e = libsrch(frame, ENG_LIB_FIND, dir->lib->libref, dir->lib->ctx);
  if (e == nullptr) return ENG_RC_DIRNOLIB;
  auto *w = static_cast<ENG_DIRWALK *>(zalloc(frame->pool, sizeof(ENG_DIRWALK)));
  if (w == nullptr) return ENG_RC_NOMEM;
  w->entry = e;
  std::memcpy(w->libref, e->librec.libref, 8);
  w->frame = frame;
  w->pool = frame->pool;
  w->member = alocfid(frame, e, frame->pool);
  if (w->member == nullptr) return ENG_RC_NOMEM;
  // One walk state per library: a walk still open on it ends here and is
  // detached, so its further reads end instead of moving this walk's state.
  drop_walk(e);
  e->walk = w;
  e->walkstate = ENG_WALK_OPENED;
  dir->walk = w;
  return ENG_RC_DIROPEN;
}

int32_t ydedrd(ENG_DIRWALK *w, QEL_NAME32 *name, char *type8) {
  // A walk that ended, was closed, or was detached from its library (the
  // library was de-assigned or a later walk took over) has nothing more.
  if (w == nullptr || w->entry == nullptr || w->member == nullptr) return ENG_RC_END;
  ENG_LIBENTRY *e = w->entry;
  ENG_FRAME *f = w->frame;
  ENG_MEMBER *m = w->member;
  e->walkmember = m;
  m->block->info.openmode = 1;
  m->openmode = 1;
  m->libstate = e->libstate;

  int rc = f->routines.ENGOPN(m, e->walkstate);
  if (rc == 0) {
    name_to_block(f, m);
    std::memcpy(m->block->info.memtype, "DATA    ", 8);
    if (name != nullptr) *name = m->block->info.name;
    if (type8 != nullptr) std::memcpy(type8, m->block->info.memtype, 8);
    if (e->walkstate == ENG_WALK_OPENED) e->walkstate = ENG_WALK_ON;
    m->block->info.notelen = f->notelen;
    return 0;
  }
  if (rc == ENG_RC_END) {
    e->walkstate = ENG_WALK_ENDED;
    ydedcls(w, 55);
    return ENG_RC_END;
  }
  return errmsg(rc, m);
}

int32_t ydedcls(ENG_DIRWALK *w, int32_t code) {
  if (w == nullptr) return 0;
  if (w->entry == nullptr) {
    release(w->pool, w, sizeof(ENG_DIRWALK));
    return 0;
  }
  if (w->member == nullptr) return 0;  // this walk was closed already
  // The walk ends in any state: a walk left open would make every later open
  // of the library return the walk's member.
  finish_walk(w, code == 55 ? 55 : 15);
  return 0;
}
