// Member describe: the variables of a member definition as QEL's variable
// records, their positions in the observation and the record length. A
// variable with the format KEVRDT (a trading-day index) is given the
// calendar letter of its member and library, so it prints as a date.
#include <cstring>

#include "engkevr_members.h"
#include "engkevr_text.h"

namespace {

bool named(const KEVR_KEVR_FIELD &d, const char *name) {
  char padded[8];
  engkevr::pad(padded, 8, name);
  return std::memcmp(d.name, padded, 8) == 0;
}

// The calendar letter of the member's KEVRDT format, or 0 when none fits.
char calendar_letter(const ENGKEVR_LIBSTATE *st, const KEVR_KEVR_FIELD &d) {
  if (named(d, "PORT6") || named(d, "PORT7") || named(d, "PORT8")) return st->setid == 20 ? 'Q' : 'A';
  if (named(d, "APERDES") || named(d, "IAITEMS") || named(d, "BAITEMS")) return 'A';
  if (named(d, "QPERDES") || named(d, "IQITEMS") || named(d, "BQITEMS")) return 'Q';
  switch (st->setid) {
    case 10: case 440: case 460: return 'D';
    case 20: case 400: case 420: return 'M';
    case KEVR_SETID_QTN: return d.subtype == 10 ? 'M' : 0;
    default: return 0;
  }
}

// Copies a format name (at most 32 characters) into QEL's buffer and, for
// KEVRDT, appends the calendar letter. False when KEVRDT has no letter.
bool format_name(char *dst, int16_t *len, const char *name, int namelen, bool caldt, char letter) {
  std::memset(dst, 0, 32);
  const int n = namelen < 0 ? 0 : namelen > 8 ? 8 : namelen;
  std::memcpy(dst, name, static_cast<size_t>(myzstrlen(name, n)));
  *len = static_cast<int16_t>(n);
  char padded[8];
  std::memset(padded, ' ', 8);
  std::memcpy(padded, name, static_cast<size_t>(myzstrlen(name, 8)));
  if (caldt || std::memcmp(padded, "KEVRDT  ", 8) != 0) return true;
  if (letter == 0) return false;
  dst[6] = letter;
  *len = 7;
  return true;
}

}  // namespace

int engnam(ENG_MEMBER *m, void *scratch) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENG_CONTEXT *ctx = engkevr_context_of(m);
  char name[33];
  const int namelen = engkevr_member_name(m, name);
  const int slot = st != nullptr ? my_kevr_member_find(st, name, namelen) : -1;
  if (slot < 0) {
    ypmlog(705, 82, name);
    set_errmsg("KEVR_FAIL in kevr_member_find in ENGNAM", m);
    return ENG_RC_FAIL;
  }
  if (ctx != nullptr) ctx->walkpos = slot;
  const ENGKEVR_MEMSLOT &ms = st->members[slot];
  const char letter = calendar_letter(st, ms.member);

  int64_t n = m->nvars < ms.member.numvars ? m->nvars : ms.member.numvars;
  if (n < 0) n = 0;
  auto *summary = static_cast<unsigned char *>(scratch);
  int64_t reclen = 0;
  for (int64_t i = 0; i < n; ++i) {
    const KEVR_QEL_FIELD &f = ms.fields[i];
    QEL_VARREC *r = m->varrecs != nullptr ? &m->varrecs[i] : nullptr;
    if (r == nullptr) {
      set_errmsg("The frame gave no variable records to ENGNAM", m);
      return ENG_RC_FAIL;
    }
    r->type = f.ntype;
    r->length = f.nlng;
    r->name = const_cast<char *>(f.nametext);
    r->namelen = f.nnamelen;
    r->label = const_cast<char *>(f.labeltext);
    r->lablen = f.nlablen;
    r->fmtw = f.nfl;
    r->fmtd = f.nfd;
    r->just = f.nfj;
    r->infmtw = f.nifl;
    r->infmtd = f.nifd;
    r->offset = f.npos;
    r->varnum = f.nvar0;
    const bool caldt = std::memcmp(f.nametext, "CALDT   ", 8) == 0;
    if (r->fmtname != nullptr && !format_name(r->fmtname, &r->fmtlen, f.formtext, f.nformlen, caldt, letter)) {
      set_errmsg("Unable to determine proper format in ENGNAM", m);
      return ENG_RC_FAIL;
    }
    if (r->infmtname != nullptr && !format_name(r->infmtname, &r->infmtlen, f.iformtext, f.niformlen, caldt, letter)) {
      set_errmsg("Unable to determine proper informat in ENGNAM", m);
      return ENG_RC_FAIL;
    }
    if (m->offlen != nullptr) m->offlen[i] = ENG_OFFLEN{f.npos, f.nlng};
    if (summary != nullptr) {
      unsigned char *e = summary + i * ENG_SCRATCH_SIZE;
      std::memset(e, 0, ENG_SCRATCH_SIZE);
      std::memcpy(e, f.nametext, 8);
      std::memcpy(e + 8, &f.npos, 8);
      e[16] = f.ntype;
      e[17] = static_cast<unsigned char>(f.nlng);
    }
    reclen += f.nlng;
  }
  m->nvars = n;
  m->reclen = reclen;
  return 0;
}
