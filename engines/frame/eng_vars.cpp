// Variable descriptions: the read path (ENGNAM fills QEL's variable records)
// and the define path (QEL describes variables for ENGDFV).
#include <cstring>

#include "eng.h"
#include "eng_internal.h"

using namespace engframe;

namespace {

constexpr int64_t kNameBuf = 32;  // format and informat name buffers

// Observation buffer of the member's record length (at least a few bytes, so
// that a member without variables still gets a buffer of its own).
void *obs_buffer(ENG_MEMBER *m, int64_t reclen) {
  return zalloc(m->pool, reclen > 8 ? reclen : 8);
}

}  // namespace

int32_t yveprjl(QEL_OPENREC *open, QEL_VARSEL_FN select, void *user) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b == nullptr) return ENG_RC_FAIL;
  auto *m = static_cast<ENG_MEMBER *>(open->member);
  const int64_t n = b->info.nvars > 0 ? b->info.nvars : 0;

  // Records are allocated once per handle; a reopen keeps them unless the
  // member now has more variables than they were made for.
  if (m->varrecs == nullptr || b->varcap < n) {
    m->varrecs = static_cast<QEL_VARREC *>(zalloc(m->pool, n * int64_t{sizeof(QEL_VARREC)}));
    if (m->varrecs == nullptr) return ENG_RC_NOMEM;
    b->varcap = n;
    b->varsflag = 1;
  }
  // QEL's own array is QEL's to size. One the frame made is made again when
  // a reopen brings more variables than it holds.
  if (open->vars == nullptr || (open->vars == b->ownvars && b->ownvarcap < n)) {
    open->vars = static_cast<QEL_VARREC **>(zalloc(m->pool, n * int64_t{sizeof(QEL_VARREC *)}));
    if (open->vars == nullptr) return ENG_RC_NOMEM;
    b->ownvars = open->vars;
    b->ownvarcap = n;
  }
  m->varptrs = open->vars;

  // Format and informat name buffers of all records in one block.
  auto *names = static_cast<char *>(zalloc(m->pool, n * 2 * kNameBuf));
  if (n > 0 && names == nullptr) return ENG_RC_NOMEM;
  for (int64_t i = 0; i < n; ++i) {
    m->varrecs[i].fmtname = names + 2 * kNameBuf * i;
    m->varrecs[i].infmtname = names + 2 * kNameBuf * i + kNameBuf;
    m->varptrs[i] = &m->varrecs[i];
  }

  if (m->offlen == nullptr || b->offcap < n) {
    m->offlen = static_cast<ENG_OFFLEN *>(zalloc(m->pool, n * int64_t{sizeof(ENG_OFFLEN)}));
    if (m->offlen == nullptr) return ENG_RC_NOMEM;
    b->offcap = n;
  }

  b->scratch = zalloc(m->pool, n * ENG_SCRATCH_SIZE);
  if (n > 0 && b->scratch == nullptr) return ENG_RC_NOMEM;

  int rc = b->frame->routines.ENGNAM(m, b->scratch);
  if (rc != 0) return errmsg(rc, m);

  // The engine may lower the count; a count above what was allocated would
  // send the loops past the records.
  if (m->nvars > n) return errmsg(ENG_RC_FAIL, m);
  const int64_t cnt = m->nvars > 0 ? m->nvars : 0;

  for (int64_t j = 0; j < cnt; ++j) {
    QEL_VARREC *r = &m->varrecs[j];
    std::memcpy(r->eyecatcher, "NAME", 4);
    if (select != nullptr &&
        select(user, r->name, r->namelen, open->attrs, static_cast<int>(j + 1)) != 0)
      m->varptrs[j] = nullptr;
  }

  b->info.reclen = m->reclen;
  void *obs = obs_buffer(m, m->reclen);
  if (obs == nullptr) return ENG_RC_NOMEM;
  b->info.obsbuf = obs;
  m->obsbuf = obs;

  if (open->attrs != nullptr) {
    for (int64_t j = 0; j < cnt; ++j) {
      const QEL_VARREC *r = m->varptrs[j];
      if (r == nullptr) continue;
      QEL_VARATTR &a = open->attrs[j];
      a.offset = r->offset;
      a.length = r->length;
      a.type = r->type;
      a.flags |= 8;
    }
  }
  return ENG_RC_VARLIST;
}

int32_t yveprje(QEL_OPENREC *open, int64_t *reclen) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b == nullptr) return 0;
  if (reclen != nullptr) *reclen = b->info.reclen;
  b->frame->routines.ENGPNT(static_cast<ENG_MEMBER *>(open->member), "d");
  return 0;
}

int32_t yveprjd(void) { return 0; }

int32_t yvenamf(void) { return 0; }

int32_t yvedefi(QEL_OPENREC *open) {
  auto *m = open != nullptr ? static_cast<ENG_MEMBER *>(open->member) : nullptr;
  if (m == nullptr) return 0;
  m->defhead = nullptr;
  m->deftail = &m->defhead;
  return 0;
}

int32_t yvedefd(QEL_OPENREC *open, QEL_VARREC *rec) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b == nullptr || rec == nullptr) return ENG_RC_FAIL;
  auto *m = static_cast<ENG_MEMBER *>(open->member);
  const int64_t namelen = rec->namelen > 0 ? rec->namelen : 0;
  const int64_t lablen = rec->lablen > 0 ? rec->lablen : 0;
  const int64_t space = max(static_cast<int>(namelen), 8);

  auto *node = static_cast<ENG_DEFVAR *>(zalloc(m->pool, int64_t{sizeof(ENG_DEFVAR)} + space + lablen));
  if (node == nullptr) return ENG_RC_NOMEM;
  auto *copy = static_cast<QEL_VARREC *>(zalloc(m->pool, sizeof(QEL_VARREC)));
  if (copy == nullptr) return ENG_RC_NOMEM;
  *copy = *rec;

  if (open->vars != nullptr) open->vars[m->nvars] = copy;
  m->nvars++;
  if (m->deftail == nullptr) m->deftail = &m->defhead;
  *m->deftail = node;
  m->deftail = &node->next;

  char *text = reinterpret_cast<char *>(node + 1);
  node->type = rec->type;
  node->length = rec->length;
  node->namelen = namelen;
  node->name = text;
  std::memset(text, ' ', 8);
  if (namelen > 0 && rec->name != nullptr) std::memcpy(text, rec->name, static_cast<size_t>(namelen));
  copy->name = text;
  if (b->frame->longlimits == 0) wztxxlt(2, text, text, static_cast<int>(namelen));

  node->lablen = lablen;
  if (lablen > 0 && rec->label != nullptr) {
    node->label = text + space;
    std::memcpy(node->label, rec->label, static_cast<size_t>(lablen));
    copy->label = node->label;
  }

  char field[kNameBuf];
  vzmp(rec->fmtname != nullptr ? rec->fmtname : "", rec->fmtname != nullptr ? rec->fmtlen : 0,
       field, kNameBuf);
  std::memcpy(node->fmtname, field, 8);
  vzmp(rec->infmtname != nullptr ? rec->infmtname : "",
       rec->infmtname != nullptr ? rec->infmtlen : 0, field, kNameBuf);
  std::memcpy(node->infmtname, field, 8);
  node->fmtw = rec->fmtw;
  node->fmtd = rec->fmtd;
  node->infmtw = rec->infmtw;
  node->infmtd = rec->infmtd;
  node->offset = rec->offset;
  node->varnum = rec->varnum;
  return 0;
}

int32_t yvedefe(QEL_OPENREC *open) {
  ENG_MEMBLOCK *b = block_of(open);
  if (b == nullptr) return ENG_RC_FAIL;
  auto *m = static_cast<ENG_MEMBER *>(open->member);
  const int64_t n = m->nvars > 0 ? m->nvars : 0;

  m->varptrs = static_cast<QEL_VARREC **>(zalloc(m->pool, n * int64_t{sizeof(QEL_VARREC *)}));
  if (m->varptrs == nullptr) return ENG_RC_NOMEM;
  m->offlen = static_cast<ENG_OFFLEN *>(zalloc(m->pool, n * int64_t{sizeof(ENG_OFFLEN)}));
  if (m->offlen == nullptr) return ENG_RC_NOMEM;
  b->offcap = n;
  // Each element points at a node's fields from its type onwards.
  int64_t i = 0;
  for (ENG_DEFVAR *d = m->defhead; d != nullptr && i < n; d = d->next, ++i)
    m->varptrs[i] = reinterpret_cast<QEL_VARREC *>(&d->type);

  if (b->frame->routines.ENGDFV == nullptr) return missing_routine(b->frame, "ENGDFV", ENG_RC_UNSUPP);
  int64_t reclen = 0;
  int rc = b->frame->routines.ENGDFV(m, &reclen);
  if (rc != 0) return errmsg(rc, m);
  m->reclen = reclen;
  b->info.reclen = reclen;
  void *obs = obs_buffer(m, reclen);
  if (obs == nullptr) return ENG_RC_NOMEM;
  m->obsbuf = obs;
  b->info.obsbuf = obs;
  return 0;
}
