// Member routines of a QELEXZMB library: open by name or as a directory
// walk, describe, exists, reposition and close. A walk keeps its position in
// the library's state, so opens of other members and walks of other
// libraries do not move it.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engxzmb.h"

namespace {

// Resolves members against the table held in the library state and fills the caller's handle from
// the entry found. Opening by name leaves a reset cursor on the handle; engred advances it, engpnt
// moves it and engcls frees it. A walk leaves just the member's name there, so reading needs an
// open by name afterwards. Describing and testing for a member need no cursor.
constexpr int kFail = ENG_RC_FAIL;

int fail(ENG_MEMBER *m, const char *text) {
  set_errmsg(text, m);
  return kFail;
}

void *pool_block(ENG_MEMBER *m, int64_t size) { return vmalcp_handler(m->pool, size, ENGXZMB_MEM_BLOCK); }

// Puts a member's name, blank-padded to 32, into the member handle.
void put_name(ENG_MEMBER *m, const ENGXZMB_MEMBER &mb) {
  std::memset(m->namebuf.text, ' ', sizeof m->namebuf.text);
  std::memcpy(m->namebuf.text, mb.name, static_cast<size_t>(mb.namelen));
  m->namebuf.len = static_cast<int16_t>(mb.namelen);
  m->name = m->namebuf.text;
  m->namelen = mb.namelen;
}

void set_walkpos(ENG_MEMBER *m, int pos) {
  if (ENG_CONTEXT *ctx = engxzmb_context_of(m)) ctx->walkpos = pos;
}

// The cursor at its start: the first key or record, a new entity.
void reset_cursor(ENGXZMB_CURSOR *c) {
  c->rowcount = 0;
  c->keyidx = -1;
  c->newent = 1;
  c->rewkey = -1;
  c->rewrow = 0;
  c->curkey = -1;
  c->currow = 0;
  c->readkey = -1;
  c->readrow = 0;
  c->prevkey = -1;
  c->prevrow = 0;
  c->keyset = nullptr;
  c->stepping = c->stepped = c->keyfound = c->keyrows = 0;
  c->lastcomp = -1;
  c->hold.readstamp = 0;
  c->lookup = ENGXZMB_LOOKUP{};
  c->rows.nvary = -1;
}

// The member text of a name the library has no member of: the members it
// has, in their order.
int no_such_member(ENG_MEMBER *m, const ENGXZMB_LIBSTATE *st) {
  char text[ENG_MSG_SIZE];
  char libref[9];
  // The libref may fill its 8 bytes without a terminator, hence the bounded length and the copy
  // into 9 bytes.
  size_t len = strnlen(m->libref, 8);
  while (len > 0 && m->libref[len - 1] == ' ') --len;
  std::memcpy(libref, m->libref, len);
  libref[len] = '\0';
  int n = libref[0] != '\0' ? std::snprintf(text, sizeof text, "The members of library %s are", libref)
                             : std::snprintf(text, sizeof text, "The members of the library are");
  const char *sep = " ";
  // Stops once fewer than 17 bytes remain. A long last name can still be cut by snprintf, which
  // returns the length it wanted, so n may then exceed the buffer.
  for (int i = 0; i < st->nummems && i < ENGXZMB_MAX_MEMBERS && n < int(sizeof text) - 16; ++i) {
    const ENGXZMB_MEMBER &mb = st->members[i];
    n += std::snprintf(text + n, sizeof text - size_t(n), "%s%.*s", sep, mb.namelen, mb.name);
    sep = ", ";
  }
  if (st->nummems == 0) n = std::snprintf(text, sizeof text, "The library has no members");
  // Brings n back into range before it is used as an offset: the tail is overwritten from size -
  // 16 with five characters, giving n = size - 11 and room for the full stop.
  if (n >= int(sizeof text) - 16) n = int(sizeof text) - 16 + std::snprintf(text + sizeof text - 16, 16, ", ...");
  std::snprintf(text + n, sizeof text - size_t(n), ".");
  return fail(m, text);
}

int open_by_name(ENG_MEMBER *m, ENGXZMB_LIBSTATE *st, const char *name) {
  const int idx = my_kevr_member_find(st, name);
  if (idx < 0) {
    ypmlog(939, 40, name);
    return no_such_member(m, st);
  }
  set_walkpos(m, idx);
  // A cursor left by an earlier open is reused. A new one is zeroed first because reset_cursor
  // does not set every field, such as the entity count.
  auto *c = engxzmb_cursor_of(m);
  if (c == nullptr) {
    c = static_cast<ENGXZMB_CURSOR *>(pool_block(m, sizeof(ENGXZMB_CURSOR)));
    if (c == nullptr) {
      ypmlog(939, 45);
      return fail(m, "Unable to allocate memory in ENGOPN");
    }
    std::memset(c, 0, sizeof *c);
    m->cursor = c;
  }
  reset_cursor(c);
  const ENGXZMB_MEMBER &mb = st->members[idx];
  m->nvars = mb.nvars;
  m->engval1 = -1;
  m->nobs = int64_t{1} << 53;
  m->engval2 = 0;
  m->created = m->modified = zdattim();
  if (m->label == nullptr) {
    m->label = static_cast<char *>(pool_block(m, ENG_LABEL_MAX + 1));
    if (m->label == nullptr) {
      ypmlog(939, 57);
      return fail(m, "Unable to allocate memory in ENGOPN");
    }
  }
  // Longer labels are cut to ENG_LABEL_MAX; the block has one byte more and is zeroed, so the text
  // stays terminated.
  const int n = mb.lablen < ENG_LABEL_MAX ? mb.lablen : ENG_LABEL_MAX;
  std::memset(m->label, 0, ENG_LABEL_MAX + 1);
  std::memcpy(m->label, mb.label, static_cast<size_t>(n));
  m->lablen = static_cast<int16_t>(n);
  std::memset(m->type, ' ', sizeof m->type);
  return 0;
}

}  // namespace

int engopn(ENG_MEMBER *m, int mode) {
  char name[ENGXZMB_NAME_MAX + 1];
  getmemname(m, name, sizeof name);
  // Cleared before the first check, so that a text set by a failure below survives.
  if (m->msg != nullptr) std::memset(m->msg, ' ', ENG_MSG_SIZE);
  m->msglen = 0;
  if ((m->openmode & 1) == 0) {
    ypmlog(939, 44);
    return fail(m, "This open mode is not supported");
  }
  ENGXZMB_LIBSTATE *st = gethandle(m);
  switch (mode) {
    case 3:
      return 0;
    case 1:
    case 2: {
      if (st == nullptr) return ENG_RC_END;
      // With three members, mode 1 gives position 0, mode 2 then gives 1 and 2, and the next call
      // reaches 3 and returns the end code without touching the name.
      st->walkpos = mode == 1 ? 0 : st->walkpos + 1;
      set_walkpos(m, st->walkpos);
      if (st->walkpos >= st->nummems) return ENG_RC_END;
      put_name(m, st->members[st->walkpos]);
      return 0;
    }
    case 0:
      // A missing library is an error here, whereas a walk over it simply ends.
      if (st == nullptr) return fail(m, "The library of this member is not assigned");
      return open_by_name(m, st, name);
    default:
      ypmlog(939, 42, mode);
      return fail(m, "This libmode is not handled by the engine");
  }
}

int engnam(ENG_MEMBER *m, void *scratch) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  char name[ENGXZMB_NAME_MAX + 1];
  getmemname(m, name, sizeof name);
  const int idx = my_kevr_member_find(st, name);
  if (idx < 0) {
    ypmlog(939, 82, name);
    return no_such_member(m, st);
  }
  set_walkpos(m, idx);
  const ENGXZMB_MEMBER &mb = st->members[idx];
  auto *summary = static_cast<unsigned char *>(scratch);
  int64_t reclen = 0;
  for (int i = 0; i < mb.nvars; ++i) {
    const ENGXZMB_VARDESC &v = mb.vars[i];
    // Tested inside the loop, so a member without variables succeeds with no record array.
    if (m->varrecs == nullptr) return fail(m, "The frame gave no variable records to ENGNAM");
    QEL_VARREC *r = &m->varrecs[i];
    r->type = v.kind;
    r->length = v.length;
    r->name = v.name;
    r->namelen = v.namelen;
    r->label = v.label;
    r->lablen = v.lablen;
    // Formats are cut to 31 characters and zero-filled to 32. Without a destination buffer the
    // length is left unset too.
    auto copy_fmt = [](char *dst, int16_t *len, const char *src) {
      if (dst == nullptr) return;
      std::memset(dst, 0, 32);
      const size_t n = strnlen(src, 31);
      std::memcpy(dst, src, n);
      *len = static_cast<int16_t>(n);
    };
    copy_fmt(r->fmtname, &r->fmtlen, v.format);
    copy_fmt(r->infmtname, &r->infmtlen, v.informat);
    r->fmtw = v.fmtw;
    r->fmtd = v.fmtd;
    r->infmtw = v.infmtw;
    r->infmtd = v.infmtd;
    r->just = v.just;
    r->offset = v.offset;
    r->varnum = v.varnum;
    if (m->offlen != nullptr) m->offlen[i] = ENG_OFFLEN{v.offset, v.length};
    if (summary != nullptr) {
      // Entry layout: bytes 0 to 7 hold the name cut to 8 characters, 8 to 15 the offset, 16 the
      // kind and 17 the low byte of the length. The offset goes in by memcpy because the entry may
      // not be aligned for it.
      unsigned char *e = summary + static_cast<size_t>(i) * ENG_SCRATCH_SIZE;
      std::memset(e, 0, ENG_SCRATCH_SIZE);
      std::memcpy(e, v.namebuf, strnlen(v.namebuf, 8));
      std::memcpy(e + 8, &v.offset, 8);
      e[16] = v.kind;
      e[17] = static_cast<unsigned char>(v.length);
    }
    // The sum of the lengths, not the end of the last variable: gaps between offsets are not
    // counted.
    reclen += v.length;
  }
  m->nvars = mb.nvars;
  m->reclen = reclen;
  return 0;
}

int engexs(void *libstate, QEL_MEMREQ *req, void * /*further*/) {
  auto *st = static_cast<ENGXZMB_LIBSTATE *>(libstate);
  if (st == nullptr || req == nullptr) return ENG_RC_NOMEMBER;
  char type[5];
  // The cast matters: toupper is undefined for a negative char other than EOF.
  for (int i = 0; i < 4; ++i) type[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(req->memtype[i])));
  type[4] = '\0';
  if (std::strcmp(type, "DATA") != 0) return ENG_RC_NOMEMBER;
  // Clamped to the buffer; a negative length becomes an empty name.
  int n = req->namelen < 0 ? 0 : req->namelen > ENGXZMB_NAME_MAX ? ENGXZMB_NAME_MAX : req->namelen;
  char name[ENGXZMB_NAME_MAX + 1];
  std::memcpy(name, req->name, static_cast<size_t>(n));
  while (n > 0 && name[n - 1] == ' ') --n;
  name[n] = '\0';
  return my_kevr_member_find(st, name) >= 0 ? 0 : ENG_RC_NOMEMBER;
}

// engred shifts readrow to prevrow and currow to readrow before it reads. After it delivers rows
// 3, 4 and 5, currow is 5, so 'c' puts it to 4 and 'p' to 3.
int engpnt(ENG_MEMBER *m, const char *pos) {
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  const char p = pos != nullptr ? pos[0] : '\0';
  if (p == 'n') return 0;
  if (p != 'd' && p != 'p' && p != 'c') {
    ypmlog(939, 102);
    return ENG_RC_BADPOINT;
  }
  // Checked after the position code, so a bad code is reported even without a cursor.
  if (c == nullptr) return 0;
  switch (p) {
    case 'd':
      c->curkey = c->readkey = c->rewkey;
      c->currow = c->readrow = c->rewrow;
      c->keyidx = -1;
      // With stepping left set, the next read would go on in the old key's index entries instead
      // of starting the key list.
      c->stepping = c->stepped = c->keyfound = c->keyrows = 0;
      // Otherwise a sequential reread whose first company equals the last one read would skip that
      // company's rows as already delivered.
      c->lastcomp = -1;
      break;
    case 'p':
      c->curkey = c->prevkey;
      c->currow = c->prevrow;
      break;
    default:
      c->curkey = c->readkey;
      c->currow = c->readrow;
      break;
  }
  c->rowcount = 0;
  c->newent = 1;
  c->keyset = nullptr;
  c->rows.nvary = -1;
  return 0;
}

int engcls(ENG_MEMBER *m, int disposition, int kind) {
  // These kinds and this disposition keep the cursor and label for further use.
  if (m == nullptr || kind == 4 || kind == 5 || disposition == 5) return 0;
  if (m->cursor != nullptr) {
    // Must come before the cursor is freed, since the row storage is reached through the handle.
    // Nulling both pointers makes a second close harmless and lets a later open allocate afresh.
    engxzmb_rows_release(m);
    vmfree_handler(m->pool, m->cursor, 0, QEL_MEM_NOSIZE);
    m->cursor = nullptr;
  }
  if (m->label != nullptr) {
    vmfree_handler(m->pool, m->label, 0, QEL_MEM_NOSIZE);
    m->label = nullptr;
  }
  m->lablen = 0;
  return 0;
}
