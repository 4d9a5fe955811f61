// The CATPRINT listing of the member definitions read from the catalog copy,
// on QEL's print destination.
#include <cstdio>
#include <cstring>

#include "engkevr_defs.h"
#include "engkevr_text.h"

namespace {

// A text of at most n bytes (not always terminated) as "%*s" arguments.
int len_of(const char *text, int n) { return myzstrlen(text, n); }

// The first 8 characters of a text as the blank-padded field "%8b" prints.
struct Field8 {
  // Exactly 8 bytes with no terminator: "DATE" becomes DATE and four blanks. A text field shorter
  // than 8 bytes is not read past its end.
  char f[8];
  explicit Field8(const char *text, int n) {
    std::memset(f, ' ', sizeof f);
    const int k = len_of(text, n < 8 ? n : 8);
    std::memcpy(f, text, static_cast<size_t>(k));
  }
};

// Formats twice: with label "name" the first pass yields %12t, the blanks and name ="%*s", which
// ypsout then fills. The text travels as an argument, so a percent sign in it is not taken as a
// format.
void quoted(const char *label, const char *text, int len) {
  char format[64];
  std::snprintf(format, sizeof format, "%%12t      %s =\"%%*s\" ", label);
  ypsout(format, len, text);
}

// Fields of 8, 16 and 32 bits are widened to int64_t by the call, so ypsout gets one argument
// width for all of them.
void number(const char *label, int64_t v) {
  char format[64];
  std::snprintf(format, sizeof format, "%%12t      %s = %%d ", label);
  ypsout(format, v);
}

}  // namespace

void engkevr_list_header(const ENGKEVR_LIBSTATE *st, const KEVR_CONTROL *c) {
  // The output selected here stays in force for the member and variable blocks; the caller selects
  // 0 again after the last one.
  ypselec(0, -2);
  ypoflsh(0);
  const int desclen = len_of(c->description, sizeof c->description);
  ypsout("%25t                   ");
  ypsout("%40tThe QELEKEVR Engine");
  ypsout("%3tLIBNAME %8b ", st->asgargs->libref);
  ypsout("%3t   QELEKEVR \"%*s\" ", desclen, c->description);
  ypsout("%3t      SETID= %d CATPRINT", st->setid);
  ypsout("%3t         CATALOG='%8b.%8b.%8b.%8b' ;", st->catlib, st->catname, st->catentry, st->cattype);
  ypsout("%12t  struct KEVR_CONTROL   ");
  // After a catalog read these are the stored values, so ftid is the one in force when the copy
  // was written.
  number("imemcnt", c->imemcnt);
  number("ftid", c->ftid);
  number("version", c->version);
  // entryname is terminated and may be shorter than 8 characters, so it is padded before "%8b"
  // prints it.
  const Field8 entry(c->entryname, sizeof c->entryname);
  ypsout("%12t      memname = DATAFMT entry = %8b ", entry.f);
  ypsout("%12t      description =\"%*s\" ", desclen, c->description);
  ypsout("%12t        ;");
  ypoflsh(0);
}

void engkevr_list_member(const KEVR_KEVR_FIELD *m, int index) {
  ypsout("%12t  struct KEVR_KEVR_FIELD   ....MEMBER I.... = %d ", index);
  // Listing comes before engkevr_member_sound, so the stored lengths are still unchecked and are
  // held to the buffer: -1 prints nothing, 12 prints 9 characters.
  quoted("name", m->name, m->namelen < 0 ? 0 : m->namelen > 9 ? 9 : m->namelen);
  quoted("label", m->label, m->labeln < 0 ? 0 : m->labeln > 80 ? 80 : m->labeln);
  // The rows print in this order, with values as stored; labeln appears here even where the label
  // above was cut to 80.
  const struct {
    const char *name;
    int32_t value;
  } rows[] = {{"labeln", m->labeln},       {"memtype", m->memtype},   {"numvars", m->numvars},
              {"settype", m->settype},     {"objtype", m->objtype},   {"arrtype", m->arrtype},
              {"subtype", m->subtype},     {"wanted", m->wanted},     {"numfields", m->numfields},
              {"convfnct", m->convfnct},   {"indsetid", m->indsetid}, {"indno", m->indno},
              {"porttype", m->porttype},   {"actvars", m->actvars}};
  for (const auto &r : rows) number(r.name, r.value);
  ypsout("%12t        ;");
  ypoflsh(0);
}

void engkevr_list_field(const KEVR_QEL_FIELD *f, int index) {
  ypsout("%12t  struct KEVR_QEL_FIELD   ....FIELD J.... = %d ", index);
  number("namestr.ntype", f->ntype);
  number("namestr.nlng", f->nlng);
  // Texts come from the record's own buffers, not through its text pointers.
  quoted("namestr.nname", f->nametext, f->nnamelen < 0 ? 0 : f->nnamelen > 9 ? 9 : f->nnamelen);
  quoted("namestr.nlabel", f->labeltext, f->nlablen < 0 ? 0 : f->nlablen > 80 ? 80 : f->nlablen);
  // Shows the raw length: a stored 90 prints as 90, though the label above stops at 80 characters.
  number("namestr.nlablen", f->nlablen);
  // An empty format or informat becomes eight blanks, so the line keeps its shape.
  const Field8 form(f->formtext, sizeof f->formtext), iform(f->iformtext, sizeof f->iformtext);
  ypsout("%12t      namestr.NFORM = %8b ", form.f);
  number("namestr.nfl", f->nfl);
  number("namestr.nfd", f->nfd);
  number("namestr.nfj", f->nfj);
  ypsout("%12t      namestr.NIFORM = %8b ", iform.f);
  number("namestr.nifl", f->nifl);
  number("namestr.nifd", f->nifd);
  number("namestr.npos", f->npos);
  number("namestr.nvar0", f->nvar0);
  // No field of a definition file's variable line fills nflen, nfcode or nifcode; field_line's
  // memset sets them to 0.
  number("namestr.nflen", f->nflen);
  number("namestr.nfcode", f->nfcode);
  number("namestr.nifcode", f->nifcode);
  number("inoffset", f->inoffset);
  number("inlength", f->inlength);
  number("indatefmt", f->indatefmt);
  number("outdatefmt", f->outdatefmt);
  number("intype", f->intype);
  number("missval", f->missval);
  ypsout("%12t        ;");
  ypoflsh(0);
}
