// Member handles, member open, close and reopen, member information and the
// engine-message rule.
#include <cstring>

#include "eng.h"
#include "eng_internal.h"

using namespace engframe;

namespace {

// Opens, closes and reopens members and answers QEL's questions about them. yoeopen gets a handle
// from alocfid or from a directory walk, lets ENGOPN fill it, then carries the results into the
// handle's block, the request and the open record. The block keeps a copy of the request, from
// which yoeropn opens the same handle again after yoeclos. The handle passes through frame->reopen
// for that one call. Codes of ENG_RC_FAIL go through errmsg, which shows the engine's text.
const char kDefaultMsg[] = "Engine did not provide proper error message.";
// 44 characters and the terminating NUL; errmsg passes this size, terminator included, as the
// message length.
static_assert(sizeof kDefaultMsg == 45);

void blanks(char *p, size_t n) { std::memset(p, ' ', n); }

}  // namespace

// Only ENG_RC_FAIL produces a message. The code comes back unchanged in either case, so callers
// can return the result directly.
int32_t errmsg(int32_t rc, ENG_MEMBER *m) {
  if (rc != ENG_RC_FAIL) return rc;
  if (m != nullptr && m->msg != nullptr && m->msglen > 0) {
    // The buffer has ENG_MSG_SIZE bytes, and msglen is set by the engine, so it is capped before
    // the text is read.
    int len = m->msglen > ENG_MSG_SIZE ? ENG_MSG_SIZE : m->msglen;
    wrmksub(1, m->msg, len);
  } else {
    wrmksub(1, kDefaultMsg, static_cast<int>(sizeof kDefaultMsg));
  }
  return rc;
}

ENG_MEMBER *alocfid(ENG_FRAME *frame, ENG_LIBENTRY *entry, void *pool) {
  // During a reopen the existing handle is returned and nothing is allocated, so pointers QEL
  // holds to it stay valid.
  if (frame->reopen != nullptr) return frame->reopen;
  auto *m = static_cast<ENG_MEMBER *>(zalloc(pool, sizeof(ENG_MEMBER)));
  if (m == nullptr) return nullptr;
  auto *b = static_cast<ENG_MEMBLOCK *>(zalloc(pool, sizeof(ENG_MEMBLOCK)));
  if (b == nullptr) return nullptr;
  auto *msg = static_cast<char *>(zalloc(pool, ENG_MSG_SIZE));
  if (msg == nullptr) return nullptr;
  m->block = b;
  m->msg = msg;
  m->msglen = 0;
  m->pool = pool;
  std::memcpy(m->libref, entry->librec.libref, 8);
  // The block's libref too: a member open that a directory walk answers
  // with this handle skips the request's libref and copies the block's.
  std::memcpy(b->info.libref, entry->librec.libref, 8);
  // The name points into the handle itself, so a bytewise copy of the handle would still refer to
  // the original's buffer.
  m->name = m->namebuf.text;
  // Borrowed from the entry, which keeps ownership of the path.
  m->path = entry->path;
  // The back pointers let routines that receive only a handle or an open record reach the frame
  // and the library.
  b->entry = entry;
  b->frame = frame;
  return m;
}

int32_t yoeopen(ENG_FRAME *frame, QEL_OPENREC *open, QEL_MEMREQ *req) {
  ENG_LIBENTRY *e = libsrch(frame, ENG_LIB_FIND, req->libref, req->ctx);
  if (e == nullptr) return ENG_RC_OPNNOLIB;
  const bool longn = long_names(frame);
  ENG_MEMBER *m;

  if (e->walkstate == ENG_WALK_ON && e->walkmember != nullptr) {
    // A directory walk stands on a member: that member is the open's result.
    // The walk leaves it alone while QEL holds it (until yoeclos).
    m = e->walkmember;
    m->block->qelopen = 1;
  } else {
    m = alocfid(frame, e, req->pool);
    if (m == nullptr) return ENG_RC_NOMEM;
    ENG_MEMBLOCK *b = m->block;
    // Forced into 0 to 32: a length of 40 becomes 32 and a negative one 0.
    int reqlen = req->namelen < 0 ? 0 : (req->namelen > 32 ? 32 : req->namelen);

    std::memcpy(b->info.libref, req->libref, 8);
    b->info.name.len = static_cast<int16_t>(reqlen);
    std::memcpy(b->info.name.text, req->name, 32);

    blanks(m->namebuf.text, 32);
    if (longn) {
      // A zero length means that none was given, so it is worked out from the first 8 characters.
      if (reqlen == 0) {
        reqlen = wzstrip(req->name, 8);
        vzmp(req->name, reqlen, m->namebuf.text, 32);
      } else {
        std::memcpy(m->namebuf.text, req->name, 32);
      }
    } else {
      // Engines with short names see at most 8 characters: a request of 12 is cut to 8.
      vzmp(req->name, reqlen < 8 ? reqlen : 8, m->namebuf.text, 8);
      reqlen = wzstrip(m->namebuf.text, 8);
    }
    m->namebuf.len = static_cast<int16_t>(reqlen);
    m->namelen = reqlen;
    m->name = m->namebuf.text;

    std::memcpy(b->info.memtype, "DATA    ", 8);
    b->info.openmode = req->openmode;
    m->openmode = req->openmode;
    m->libstate = e->libstate;
    m->path = e->path;
    std::memcpy(b->info.openattr, req->openattr, 16);
    blanks(b->info.typeword, 8);
    b->info.pbnflag = frame->pbnflag;
    b->info.notelen = frame->notelen;

    // The fields above are set first because the engine works from this handle. ENGOPN needs no
    // null test, as enginit refuses an engine without it.
    int rc = frame->routines.ENGOPN(m, e->walkstate);
    // The request and the open record are filled only further down, so an open refused by the
    // engine leaves them as they came.
    if (rc != 0) return errmsg(rc, m);
  }

  ENG_MEMBLOCK *b = m->block;
  // Both ways of getting a handle meet here: what the engine left in the handle is carried over to
  // the block.
  name_to_block(frame, m);

  b->info.nobs = m->nobs;
  b->info.engval64 = m->engval1;
  // This mode starts with no variables, whatever count the handle carried. The test is on the
  // request's mode, not the handle's.
  if ((req->openmode & 2) != 0) m->nvars = 0;
  b->info.nvars = static_cast<int32_t>(m->nvars);
  b->info.engval32 = static_cast<int32_t>(m->engval2);

  if (frame->notelen > 0) {
    // Sized by the frame's notelen; handle_note and handle_point use it as their working note.
    m->notebuf = zalloc(m->pool, frame->notelen);
    if (m->notebuf == nullptr) return ENG_RC_NOMEM;
  }

  if (m->label != nullptr && m->lablen > 0) {
    vzmp(m->label, m->lablen, b->info.label.text, ENG_LABEL_MAX);
    b->info.label.len = static_cast<int16_t>(wzstrip(b->info.label.text, ENG_LABEL_MAX));
  } else {
    b->info.label.len = 0;
  }

  if (vzatl(0, m->type, 8) != 0)
    blanks(b->info.typeword, 8);
  else
    std::memcpy(b->info.typeword, m->type, 8);
  b->info.created = m->created;
  b->info.modified = m->modified;
  b->info.openmode = static_cast<int32_t>(m->openmode);

  // Written back because a directory walk may have answered with another member than the one
  // requested.
  std::memcpy(req->libref, b->info.libref, 8);
  vzmp(b->info.name.text, b->info.name.len, req->name, 32);
  req->namelen = b->info.name.len;
  std::memcpy(req->memtype, "DATA    ", 8);
  req->pool = m->pool;
  // A label the request already carries is kept.
  if (req->lablen == 0 && b->info.label.len > 0)
    vzmp(b->info.label.text, b->info.label.len, req->label, sizeof req->label);

  open->member = m;
  // QEL gets the address of the count, not its value, so the update in write_obs shows through the
  // open record at once.
  open->nobs = &b->info.nobs;
  open->after_nobs = b->info.after_nobs;
  open->nvars = b->info.nvars;
  open->notelen = frame->notelen;
  if (vzatl(0, open->field8, 8) != 0) blanks(open->field8, 8);

  // Kept for yoeropn, which passes this very copy as the request; then there is nothing to copy.
  if (&b->savedreq != req) b->savedreq = *req;
  return 0;
}

// Closes the member and opens it again in the new mode on the same handle, then has yveprjl
// describe its variables again.
int32_t yoeropn(QEL_OPENREC *open, int32_t mode) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b == nullptr) return ENG_RC_FAIL;
  ENG_FRAME *frame = b->frame;
  auto *m = static_cast<ENG_MEMBER *>(open->member);
  yoeclos(open, 5);
  b->savedreq.openmode = mode;
  frame->reopen = m;
  int32_t rc = yoeopen(frame, open, &b->savedreq);
  // Cleared before the result is looked at: if it stayed set after a failure, the next open would
  // be given this handle.
  frame->reopen = nullptr;
  if (rc != 0) return rc;
  // A failure to describe the variables again must not pass for success.
  int32_t vr = yveprjl(open, nullptr, nullptr);
  // ENG_RC_VARLIST counts as success here; other codes go back to the caller.
  return vr == ENG_RC_VARLIST ? 0 : vr;
}

// The handle is neither released nor detached from the open record, and yoeropn depends on that.
int32_t yoeclos(QEL_OPENREC *open, int32_t code) {
  if (open == nullptr) return 0;
  auto *m = static_cast<ENG_MEMBER *>(open->member);
  if (m == nullptr || m->block == nullptr) return 0;
  ENG_MEMBLOCK *b = m->block;
  b->qelopen = 0;
  if ((b->info.openmode & 0x10000009) != 0 && m->offlen != nullptr) {
    release(m->pool, m->offlen, 0);
    // Pointer and capacity are reset together, so a second close does not release the block again.
    m->offlen = nullptr;
    b->offcap = 0;
  }
  // The engine is told with 4 that a walk of the library has a member handle, otherwise with 0.
  const int kind = b->entry != nullptr && b->entry->walkmember != nullptr ? 4 : 0;
  b->frame->routines.ENGCLS(m, code, kind);
  return 0;
}

// The code picks a field of the block and the direction. Most codes copy into buf; 19, 21, 22 and
// 27 copy from buf into the block. Sizes are fixed by the code, so buf must be large enough for
// it. An unknown code changes nothing and still returns 0.
int32_t yoeinfo(QEL_OPENREC *open, int32_t code, void *buf) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b == nullptr || buf == nullptr) return 0;
  QEL_MEMINFO &in = b->info;
  auto *p = static_cast<char *>(buf);
  switch (code) {
    case 1: std::memcpy(p, &in, sizeof in); break;
    case 2:
    case 3: std::memcpy(p, &in.nobs, 8); break;
    case 5: std::memset(p, 0, 8); break;
    case 6: std::memcpy(p, &in.created, 8); break;
    case 7: std::memcpy(p, &in.modified, 8); break;
    case 8: std::memcpy(p, &in.reclen, 8); break;
    case 9: std::memcpy(p, &in.notelen, 4); break;
    case 11: std::memcpy(p, in.libref, 8); break;
    case 12: std::memcpy(p, &in.name, sizeof in.name); break;
    case 13: std::memcpy(p, in.typeword, 8); break;
    case 14: std::memcpy(p, &in.label, sizeof in.label); break;
    case 15: std::memcpy(p, &in.openmode, 4); break;
    case 16: std::memcpy(p, in.after_mode, 8); break;
    case 17: std::memcpy(p, &in.pbnflag, 4); break;
    case 19:
      // The caller passes a larger record, with the type word at offset 128 and the label right
      // after it at 136.
      std::memcpy(in.typeword, p + 128, 8);
      std::memcpy(&in.label, p + 136, sizeof in.label);
      break;
    case 21: std::memcpy(in.typeword, p, 8); break;
    case 22: std::memcpy(&in.label, p, sizeof in.label); break;
    case 26: std::memcpy(p, in.openattr, 16); break;
    case 27: std::memcpy(in.openattr, p, 16); break;
    case 44: std::memcpy(p, &in.obsbuf, sizeof in.obsbuf); break;
    case 95: std::memcpy(p, &in.nvars, 4); break;
    default: break;
  }
  return 0;
}

int32_t yoeinfs(void * /*any*/, int64_t *field) {
  if (field != nullptr) *field = 0;
  return 0;
}

int32_t yoeinfr(void) { return 0; }

int32_t yxpname(const char *libref, char *buf, int bufsize) {
  QEL_PATHREF ref{};
  if (yxrinfo(0, libref, qel_context_handle(), 1, 0, &ref) != 0) return ENG_RC_NOPATH;
  // Without a buffer the call only tells whether the libref could be resolved.
  if (buf == nullptr || bufsize <= 0) return 0;
  int64_t n = ref.path != nullptr && ref.len > 0 ? ref.len : 0;
  // One byte is kept for the terminator: a path of 20 characters in a buffer of 10 is cut to 9.
  if (n > bufsize - 1) n = bufsize - 1;
  if (n > 0) std::memcpy(buf, ref.path, static_cast<size_t>(n));
  buf[n] = '\0';
  return 0;
}
