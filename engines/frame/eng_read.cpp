// Reading, positioning, notes and writing observations.
#include "eng.h"
#include "eng_internal.h"

using namespace engframe;

namespace {

// Moves observations between QEL and the engine. A request is first positioned by handle_point,
// then read through ENGRED or written through ENGWRT, and after success handle_note records where
// it stands. These steps share the handle's notebuf, and a nonzero code ends the sequence. Reads
// and writes pass their final code through errmsg.
ENG_MEMBER *member_of(QEL_DATAREQ *req) {
  return req != nullptr && req->open != nullptr ? static_cast<ENG_MEMBER *>(req->open->member)
                                                : nullptr;
}

ENG_FRAME *frame_of(ENG_MEMBER *m) { return m->block->frame; }

// The write routines: type 0 means no positioning.
int32_t write_obs(QEL_DATAREQ *req) {
  ENG_MEMBER *m = member_of(req);
  if (m == nullptr) return ENG_RC_FAIL;
  ENG_FRAME *f = frame_of(m);
  // handle_point has no case for QEL_REQ_NONE and would answer ENG_RC_BADREQ, so it is bypassed.
  int32_t rc = req->reqtype == QEL_REQ_NONE ? 0 : handle_point(m, req);
  if (rc == 0) {
    // yoeaddl is also installed for engines that only read, and enginit clears ENGWRT when the
    // descriptor does not define data.
    if (f->routines.ENGWRT == nullptr) return missing_routine(f, "ENGWRT", ENG_RC_UNSUPP);
    rc = f->routines.ENGWRT(m, req->open->obsbuf, 0);
    if (rc == 0) {
      req->note = nullptr;
      rc = handle_note(m, req);
      // open->nobs points at this field, so QEL sees the new count even if taking the note failed.
      m->block->info.nobs = m->nobs;
    }
  }
  return errmsg(rc, m);
}

}  // namespace

int32_t handle_point(ENG_MEMBER *m, QEL_DATAREQ *req) {
  ENG_FRAME *f = frame_of(m);
  ENG_PNT_FN pnt = f->routines.ENGPNT;
  switch (req->reqtype) {
    case QEL_REQ_START:
      return pnt(m, "d");
    case QEL_REQ_TEXT:
      return req->postext != nullptr ? pnt(m, req->postext) : 0;
    case QEL_REQ_SAMEOBS:
      return ENG_RC_UNSUPP;
    case QEL_REQ_NOTE: {
      if (f->pbnflag == 0) return ENG_RC_UNSUPP;
      if (f->routines.ENGPBN == nullptr) return missing_routine(f, "ENGPBN", ENG_RC_UNSUPP);
      // QEL's numeric note is turned back into the engine's form in notebuf, overwriting the note
      // held there, and then used as the position.
      int rc = f->routines.ENGPBN(m, req->noteval, m->notebuf);
      if (rc != 0) return rc;
      return pnt(m, static_cast<const char *>(m->notebuf));
    }
    case QEL_REQ_PREV:
      return pnt(m, "p");
    case QEL_REQ_CURRENT:
      return pnt(m, "c");
    case QEL_REQ_NEXT:
    case QEL_REQ_NEXT2:
      // The next read moves forward by itself, so no call is needed.
      return 0;
    default:
      return ENG_RC_BADREQ;
  }
}

int32_t handle_note(ENG_MEMBER *m, QEL_DATAREQ *req) {
  ENG_FRAME *f = frame_of(m);
  // An engine without notes is no error here; yoenote, where a note is asked for explicitly,
  // refuses it.
  if (f->noteafter == 0) {
    req->note = nullptr;
    return 0;
  }
  // A null note selects the handle's own buffer; a buffer given by the caller is used as it is.
  if (req->note == nullptr) req->note = m->notebuf;
  if (f->routines.ENGNOT == nullptr) return missing_routine(f, "ENGNOT", ENG_RC_UNSUPP);
  int32_t rc = f->routines.ENGNOT(m, req->note);
  if (f->pbnflag != 0) {
    if (f->routines.ENGNCV == nullptr) return missing_routine(f, "ENGNCV", ENG_RC_UNSUPP);
    // Gives the numeric form that a later QEL_REQ_NOTE request hands back to ENGPBN.
    rc = f->routines.ENGNCV(m, req->note, &req->noteval);
  }
  return rc;
}

int32_t yoeget(QEL_DATAREQ *req) {
  ENG_MEMBER *m = member_of(req);
  if (m == nullptr) return ENG_RC_FAIL;
  int32_t rc = handle_point(m, req);
  if (rc == 0) {
    rc = frame_of(m)->routines.ENGRED(m, &req->obs);
    if (rc == 0) {
      // Clears what an earlier request left, so the note goes to the handle's buffer.
      req->note = nullptr;
      rc = handle_note(m, req);
    }
  }
  return errmsg(rc, m);
}

int32_t yoepnt(QEL_DATAREQ *req) {
  ENG_MEMBER *m = member_of(req);
  if (m == nullptr) return ENG_RC_FAIL;
  return handle_point(m, req);
}

int32_t yoenote(QEL_DATAREQ *req) {
  ENG_MEMBER *m = member_of(req);
  if (m == nullptr) return ENG_RC_FAIL;
  ENG_FRAME *f = frame_of(m);
  if (f->noteafter == 0) {
    wrmksub(2, "ENGNOT", 7, f->engname, 9);
    return ENG_RC_UNSUPP;
  }
  return handle_note(m, req);
}

int32_t yoeload(QEL_OPENREC *open) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b != nullptr) open->obsbuf = b->info.obsbuf;
  return 0;
}

// The three entry points behave alike; what differs is the descriptor flag that installs them in
// fill_vector.
int32_t yoeaddl(QEL_DATAREQ *req) { return write_obs(req); }
int32_t yoeadd(QEL_DATAREQ *req) { return write_obs(req); }
int32_t yoeupd(QEL_DATAREQ *req) { return write_obs(req); }
