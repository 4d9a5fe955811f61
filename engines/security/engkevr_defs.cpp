// Member definitions: which definition file and catalog entry belong to the
// library's SETID and CATALOG option, and the two ways the member table is
// filled: from the catalog copy (the normal case) or, with DEFINE, from the
// definition file, which then also writes the catalog copy when CATALOG
// names one.
//
// A definition file is a text of '|'-separated records in the library's init
// directory. Repeated separators count as one (there are no empty fields).
// Files with a Version line begin with "Version|N". Then, per member, a
// member line of 16 fields:
//   name|namelen|label|labeln|memtype|numvars|settype|objtype|arrtype|subtype|
//   wanted|numfields|convfnct|indsetid|indno|porttype
// followed by numvars variable lines of 21 fields:
//   ntype|nlng|name|namelen|label|nlablen|format|nfl|nfd|nfj|informat|nifl|nifd|
//   npos|nvar0|inoffset|inlength|indatefmt|outdatefmt|intype|missval
// settype, objtype, arrtype, subtype and intype are type names of the
// library's type table; the other numbers are integers.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engkevr_defs.h"
#include "engkevr_text.h"

using namespace engkevr;

namespace {

constexpr int kPathSize = 256;
constexpr int kRecSize = 300;
constexpr int kMemberFields = 16;
constexpr int kVarFields = 21;

struct Kind {
  const char *letters;
  const char *entry;  // default catalog entry
  const char *file;   // default definition file
  int deftype;
};
const Kind kStock = {"stk", "ZQV920S", "stk_inp.dat", KEVR_DEF_STOCK};
const Kind kQtn = {"qtn", "ZQV920C", "qtn_inp.dat", KEVR_DEF_QTN};
const Kind kIndex = {"ind", "ZQV920I", "ind_inp.dat", KEVR_DEF_INDEX};

// Older files named by their catalog entry; none has a Version line.
struct Older {
  const char *entry;
  const char *file;
  int deftype;
};
const Older kOlder[] = {
    {"ZQV920O ", "kevrinp.dat", KEVR_DEF_GENERAL}, {"ZQV210SO", "kevr210.dat", KEVR_DEF_GENERAL},
    {"ZQV276SO", "kevr276.dat", KEVR_DEF_GENERAL}, {"ZQV282SO", "kevr282.dat", KEVR_DEF_GENERAL},
    {"ZQV292SO", "kevr292.dat", KEVR_DEF_GENERAL}, {"ZQV282CO", "qtn282.dat", KEVR_DEF_QTN},
    {"ZQV290CO", "qtn290.dat", KEVR_DEF_QTN},      {"ZQV282IO", "ind282.dat", KEVR_DEF_INDEX},
    {"ZQV290IO", "ind290.dat", KEVR_DEF_INDEX},
};

// A path in the init directory: kevr_lib_dir() followed by the parts, cut at
// 255 characters.
void init_path(char *path, const char *a, const char *b = "", const char *c = "") {
  path[0] = '\0';
  for (const char *part : {kevr_lib_dir(), a, b, c})
    wzstcat(path, kPathSize, part, static_cast<int>(strnlen(part, kPathSize)));
  path[kPathSize - 1] = '\0';
}

// An integer field: trailing blanks removed, then read like atoi (leading
// blanks, a sign, digits up to the first other character; no digits give 0),
// held to the int range.
int int_field(const char *f) {
  while (*f == ' ' || *f == '\t') ++f;
  const long v = std::strtol(f, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// A type-name field through the library's type table; false after 705/134.
bool type_field(const char *f, int *out) {
  char name[kRecSize + 1];
  copy_cut(name, f, kRecSize);
  rtrim(name);
  const int v = kevr_util_convtype(name);
  if (v == -1) {
    ypmlog(705, 134, name);
    return false;
  }
  *out = v;
  return true;
}

// The definition file, read record by record.
class DefFile {
 public:
  ~DefFile() {
    if (file_ != nullptr) yxclose(file_);
  }
  // 0, or -1 without a message.
  int assign(const char *path) {
    char ref[8];
    std::memset(ref, ' ', sizeof ref);
    if (xxrasgn(qel_context_handle(), ref, "DISK    ", path, static_cast<int>(std::strlen(path))) != 0) return -1;
    std::memcpy(ref_, ref, sizeof ref_);
    return 0;
  }
  int open() { return yxropen(ref_, QEL_FILE_INPUT, kRecSize, &file_) == 0 ? 0 : -1; }
  int close() {
    QEL_FILEREF *f = file_;
    file_ = nullptr;
    return f != nullptr && yxclose(f) != 0 ? -1 : 0;
  }
  // The next record split into fields: the count, 0 at the end of the file,
  // -1 for a record of 300 bytes or more (after 705/132).
  int next(char **fields, int max) {
    int len = 0;
    const int rc = file_->read(file_, buf_, kRecSize, &len);
    if (rc != 0) return 0;
    ++line_;
    if (len >= kRecSize || len < 0) {
      xpslog("Record %d of the member definitions has %d characters; at most 299 are read %n", line_, len);
      ypmlog(705, 132);
      return -1;
    }
    buf_[len] = '\0';
    // An empty record has no fields; it must not pass for the end of the file.
    const int n = split(buf_, "|", fields, max);
    return n == 0 ? -2 : n;
  }
  int line() const { return line_; }

 private:
  QEL_FILEREF *file_ = nullptr;
  char ref_[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char buf_[kRecSize + 1] = {};
  int line_ = 0;
};

bool short_record(const DefFile &f, int n, int need, const char *what, const char *path) {
  if (n >= need) return false;
  xpslog("Record %d of %s has %d fields; a %s has %d %n", f.line(), path, n < 0 ? 0 : n, what, need);
  ypmlog(705, 132);
  return true;
}

// One member line into the slot's member record.
bool member_line(char **f, KEVR_KEVR_FIELD *m) {
  std::memset(m, 0, sizeof *m);
  std::memset(m->name, ' ', sizeof m->name);
  std::memcpy(m->name, f[0], strnlen(f[0], 8));
  m->namelen = int_field(f[1]);
  std::memset(m->label, ' ', sizeof m->label);
  copy_cut(m->label, f[2], 79);
  m->labeln = int_field(f[3]);
  m->memtype = int_field(f[4]);
  m->numvars = int_field(f[5]);
  if (!type_field(f[6], &m->settype) || !type_field(f[7], &m->objtype) || !type_field(f[8], &m->arrtype) ||
      !type_field(f[9], &m->subtype))
    return false;
  m->wanted = int_field(f[10]);
  m->numfields = int_field(f[11]);
  m->convfnct = int_field(f[12]);
  m->indsetid = int_field(f[13]);
  m->indno = int_field(f[14]);
  m->porttype = int_field(f[15]);
  return true;
}

// A name field of at most 8 characters into a 9-byte buffer, terminated;
// its length without trailing blanks.
int short_name(char *out, const char *f) {
  std::memset(out, 0, 9);
  copy_cut(out, f, 8);
  return padlen(out, 8);
}

// One variable line into a variable record.
bool field_line(char **f, KEVR_QEL_FIELD *v) {
  std::memset(v, 0, sizeof *v);
  v->ntype = static_cast<uint8_t>(int_field(f[0]));
  v->nlng = int_field(f[1]);
  copy_cut(v->nametext, f[2], 8);
  v->nnamelen = static_cast<int16_t>(int_field(f[3]));
  char label[kRecSize + 1];
  copy_cut(label, f[4], kRecSize);
  rtrim(label);
  copy_cut(v->labeltext, label, 79);
  v->nlablen = static_cast<int16_t>(int_field(f[5]));
  v->nformlen = static_cast<int16_t>(short_name(v->formtext, f[6]));
  v->nfl = static_cast<int16_t>(int_field(f[7]));
  v->nfd = static_cast<int16_t>(int_field(f[8]));
  v->nfj = static_cast<uint8_t>(int_field(f[9]));
  v->niformlen = static_cast<int16_t>(short_name(v->iformtext, f[10]));
  v->nifl = static_cast<int16_t>(int_field(f[11]));
  v->nifd = static_cast<int16_t>(int_field(f[12]));
  v->npos = int_field(f[13]);
  v->nvar0 = int_field(f[14]);
  v->inoffset = int_field(f[15]);
  v->inlength = int_field(f[16]);
  v->indatefmt = int_field(f[17]);
  v->outdatefmt = int_field(f[18]);
  if (!type_field(f[19], &v->intype)) return false;
  v->missval = int_field(f[20]);
  engkevr_field_links(v);
  return true;
}

// The Version line; false after 705/135.
bool version_line(char **f, int n, int *version) {
  char word[kRecSize + 1];
  copy_cut(word, n > 0 ? f[0] : "", kRecSize);
  rtrim(word);
  double d = 0;
  int32_t i = 0;
  if (n < 2 || std::strcmp(word, "Version") != 0 || wzrlchr(f[1], static_cast<int>(std::strlen(f[1])), 0, &d, &i, 0) != 0 ||
      !(d > -2147483649.0 && d < 2147483648.0)) {
    ypmlog(705, 135, "0", "1000");
    return false;
  }
  *version = static_cast<int>(d);
  return true;
}

// Fails a load: the member table is emptied (the catalog copy, written only
// after the whole file has been read, is left as it was).
int failed(ENGKEVR_LIBSTATE *st) {
  engkevr_free_members(st);
  return -1;
}

// Reads the definition file at path into the member table; with CATALOG the
// table is then written as the catalog copy.
int load_file(ENGKEVR_LIBSTATE *st, char *path) {
  KEVR_CONTROL *control = &st->controls[st->deftype];
  auto use = [&](const char *file, int deftype) {
    init_path(path, file);
    st->deftype = deftype;
    control = &st->controls[deftype];
    control->ftid = deftype;
    control->version = 0;
  };
  for (const Older &o : kOlder)
    if (std::memcmp(st->catentry, o.entry, 8) == 0) use(o.file, o.deftype);

  DefFile file;
  if (file.assign(path) != 0) {
    if (!engkevr_stock_setid(st->setid)) return -1;
    use("kevrinp.dat", KEVR_DEF_GENERAL);
    std::memcpy(st->catentry, "ZQV920O ", 8);
    if (file.assign(path) != 0) return -1;
  }
  if (file.open() != 0) return -1;
  const bool versioned = !(st->catentry[7] == 'O' || std::memcmp(st->catentry, "ZQV920O ", 8) == 0);
  control->version = 0;
  bool want_version = versioned;

  char *f[kVarFields + 1];
  int nmem = 0;
  for (;;) {
    int n = file.next(f, kVarFields + 1);
    if (n == 0) break;
    if (n == -1) return failed(st);
    if (want_version) {
      if (!version_line(f, n, &control->version)) return failed(st);
      want_version = control->version == 0;
      continue;
    }
    if (short_record(file, n, kMemberFields, "member line", path)) return failed(st);
    if (nmem >= KEVR_MAX_FILE_MEMBERS) {
      xpslog("%s defines more than 99 members %n", path);
      ypmlog(705, 132);
      return failed(st);
    }
    ENGKEVR_MEMSLOT &slot = st->members[nmem];
    if (!member_line(f, &slot.member)) return failed(st);
    const int nvars = slot.member.numvars;
    if (nvars < 0 || nvars > KEVR_MAX_VARS) {
      xpslog("Member %.8s of %s has %d variables; a member has 0 to 512 %n", slot.member.name, path, nvars);
      ypmlog(705, 132);
      return failed(st);
    }
    if (!engkevr_slot_room(st, nmem, nvars)) return failed(st);
    ++nmem;
    st->nummems = nmem;
    for (int j = 0; j < nvars; ++j) {
      n = file.next(f, kVarFields + 1);
      if (n == -1) return failed(st);
      if (n == 0) {
        char name[257];
        pad(name, 256, "");
        std::memcpy(name, slot.member.name, 8);
        name[256] = '\0';
        ypmlog(705, 136, name);
        return failed(st);
      }
      if (short_record(file, n, kVarFields, "variable line", path)) return failed(st);
      if (!field_line(f, &slot.fields[j])) return failed(st);
    }
    if (!engkevr_member_sound(slot, path)) return failed(st);
  }
  st->nummems = nmem;
  if (file.close() != 0) return failed(st);

  if (st->catalogset == 1) {
    if (engkevr_catalog_open(st, path, static_cast<int>(std::strlen(path)), control) != 0) return failed(st);
    int rc = engkevr_catalog_write(st, control);
    if (engkevr_catalog_close(st) != 0) rc = -1;
    if (rc != 0) return failed(st);
  }
  return 0;
}

// The catalog entry's characters 4 to 6 name a definition file: letters and
// digits only, so that no entry reaches another file.
bool entry_digits(const char *entry) {
  for (int i = 3; i < 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

}  // namespace

int my_kevr_member_load(ENGKEVR_LIBSTATE *st, int second) {
  if (second != 0) return 0;
  const Kind &kind = st->setid >= 400 ? kIndex : st->setid == KEVR_SETID_QTN ? kQtn : kStock;
  char path[kPathSize];
  char defentry[8];
  pad(defentry, sizeof defentry, kind.entry);
  if (st->catalogset == 1 && std::memcmp(st->catentry, defentry, 8) != 0) {
    if (!entry_digits(st->catentry)) {
      xpslog("The catalog entry %.32s does not name a definition file: characters 4 to 6 must be letters or digits %n",
             st->catentry);
      return -1;
    }
    char nnn[4] = {st->catentry[3], st->catentry[4], st->catentry[5], '\0'};
    for (char &c : nnn) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    init_path(path, kind.letters, nnn, ".dat");
  } else {
    init_path(path, kind.file);
    std::memcpy(st->catentry, defentry, 8);
  }
  st->deftype = kind.deftype;
  KEVR_CONTROL *control = &st->controls[kind.deftype];
  control->ftid = kind.deftype;

  if (st->define == 0) {
    control->ftid = KEVR_DEF_FROM_CATALOG;
    if (updatm2c(st, path, static_cast<int>(std::strlen(path)), control) != 0) return -1;
    // A stored count beyond the member table is refused before anything is read.
    if (control->imemcnt < 0 || control->imemcnt > KEVR_MAX_MEMBERS) {
      xpslog("The catalog entry holds %d member definitions; at most 100 are read %n", control->imemcnt);
      ypmlog(705, 132);
      engkevr_catalog_close(st);
      return -1;
    }
    st->nummems = control->imemcnt;
    const bool listed = st->catprint == 1 || st->catalogset == 1;
    if (listed) engkevr_list_header(st, control);
    char lib[33], cat[33], ent[33], typ[33];
    unpad(lib, st->catlib, 32);
    unpad(cat, st->catname, 32);
    unpad(ent, st->catentry, 32);
    unpad(typ, st->cattype, 32);
    ypmlog(705, 229, lib, cat, ent, typ);
    int rc = loadc2m(st);
    if (engkevr_catalog_close(st) != 0) rc = -1;
    if (listed) ypselec(0, 0);
    if (rc != 0) engkevr_free_members(st);
    return rc;
  }
  return load_file(st, path);
}
