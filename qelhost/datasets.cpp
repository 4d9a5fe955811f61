/*
 * Keeps tables of fixed-width rows in memory and lets a module read them through handle-based
 * calls that return 0 or a QEL_RC_* code. A read runs from xoopen to xvgeti, binds and selects
 * variables with xvgetd and xvsele, closes that list with xvgete, then alternates xoget for a row
 * address with xyvget for a converted value. The store maps names to shared data sets and handle
 * addresses to records it owns, and the services look a handle up there before following it.
 * xoclose also ends the variable information taken from its handle.
 */
#include "datasets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "host.h"
#include "internal.h"
#include "listing.h"

namespace qelhost {

namespace {

constexpr int32_t kMaxCharLen = 32767;
constexpr size_t kMaxVars = 32767;

std::string upper(std::string s) {
  // toupper is undefined for negative values, so a char above 127 must pass through unsigned char
  // first.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Both parts are upper-cased, so lookups ignore case: "work" and "a" give "WORK.A". A QEL name
// holds no dot, which keeps the two parts distinct.
std::string key_of(const std::string& libref, const std::string& name) { return upper(libref) + "." + upper(name); }

// A number as a character variable holds it: left-aligned, "." when missing.
std::string number_text(double v) { return show_number(v); }

// The number a text stands for, or the missing value.
double text_number(const std::string& t) {
  double d = qel_missing('.');
  int32_t i = 0;
  if (services_vector()->wzrlchr(t.data(), int(t.size()), 0, &d, &i, 0) != 0) return qel_missing('.');
  return d;
}

}  // namespace

bool qel_name(const std::string& s, size_t maxlen) {
  if (s.empty() || s.size() > maxlen) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// ---- DataSet -----------------------------------------------------------------------

bool DataSet::add_column(const std::string& n, int type, int32_t length) {
  std::string u = upper(n);
  // Existing rows were laid out with the old reclen, so a column is refused once there is data.
  if (!qel_name(u, 32) || find(u) >= 0 || cols.size() >= kMaxVars || !rows.empty()) return false;
  if (type == 1) length = 8;
  else if (type != 2 || length < 1 || length > kMaxCharLen) return false;
  // The new column starts where the record ended so far. A numeric column followed by a character
  // one of length 5 gets offsets 0 and 8, and reclen becomes 13.
  cols.push_back({u, type, length, reclen});
  reclen += length;
  return true;
}

bool DataSet::add_row(const std::vector<DsCell>& cells) {
  if (cells.size() != cols.size() || reclen <= 0) return false;
  size_t base = rows.size();
  // Filling with blanks first is what pads character values, since the copy below writes just the
  // bytes the text has. Row addresses are taken after this call because resize may move the
  // buffer.
  rows.resize(base + size_t(reclen), ' ');
  for (size_t c = 0; c < cols.size(); ++c) {
    unsigned char* p = rows.data() + base + size_t(cols[c].offset);
    if (cols[c].type == 1) {
      double v = cells[c].is_text ? text_number(cells[c].text) : cells[c].num;
      // Columns are packed without alignment, so a double may sit at an odd offset and must be
      // copied bytewise, not through a double pointer.
      std::memcpy(p, &v, 8);
    } else {
      std::string t = cells[c].is_text ? cells[c].text : number_text(cells[c].num);
      // Text longer than the column is cut at the column length.
      std::memcpy(p, t.data(), std::min(t.size(), size_t(cols[c].length)));
    }
  }
  return true;
}

int DataSet::find(const std::string& n) const {
  std::string u = upper(n);
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].name == u) return int(i);
  return -1;
}

double DataSet::num(int64_t row, int col) const {
  double v = qel_missing('.');
  // A bad row or column, or a character column, yields the missing value instead of an error.
  if (row < 0 || row >= nobs() || col < 0 || size_t(col) >= cols.size() || cols[size_t(col)].type != 1) return v;
  std::memcpy(&v, rows.data() + row * reclen + cols[size_t(col)].offset, 8);
  return v;
}

std::string DataSet::text(int64_t row, int col) const {
  if (row < 0 || row >= nobs() || col < 0 || size_t(col) >= cols.size() || cols[size_t(col)].type != 2) return {};
  const DsColumn& c = cols[size_t(col)];
  std::string t(reinterpret_cast<const char*>(rows.data() + row * reclen + c.offset), size_t(c.length));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// ---- Open handles ------------------------------------------------------------------

// An opened data set (QEL_DATASET).
struct DataSetStore::Open {
  // Shared ownership keeps the rows alive for this reader even after the store replaces or removes
  // the data set.
  std::shared_ptr<const DataSet> ds;
  int64_t next = 0;
  std::vector<Info*> infos;
};

// Variable information (QEL_VARINFO is its first member, so the handle is
// the address of the record).
struct DataSetStore::Info {
  // Must stay the first member.
  QEL_VARINFO vi{};
  Open* owner = nullptr;
  std::vector<QEL_VARREC> recs;
  // Sized once and then left alone: growing the vector could move the strings and leave the name
  // pointers in recs dangling.
  std::vector<std::string> names;  // NUL-terminated buffers the records point at
  struct Bind {
    int type = 0;     // 0 not bound, QEL_BIND_NUM, QEL_BIND_CHAR
    int length = 0;
    bool selected = false;
  };
  std::vector<Bind> binds;
  // Set by xvgete. From then on bindings are frozen, and xyvget will not deliver values before it.
  bool ended = false;
};

DataSetStore::DataSetStore() = default;
DataSetStore::~DataSetStore() = default;

void DataSetStore::put(std::shared_ptr<const DataSet> ds) {
  // std::move is just a cast here; the pointer is emptied by the assignment itself, after the key
  // has been built from it.
  if (ds) sets_[key_of(ds->libref, ds->name)] = std::move(ds);
}

std::shared_ptr<const DataSet> DataSetStore::find(const std::string& libref, const std::string& name) const {
  auto it = sets_.find(key_of(libref, name));
  return it == sets_.end() ? nullptr : it->second;
}

bool DataSetStore::remove(const std::string& libref, const std::string& name) { return sets_.erase(key_of(libref, name)) > 0; }

std::vector<std::string> DataSetStore::names(const std::string& libref) const {
  std::vector<std::string> out;
  // The dot belongs to the prefix, so asking for "WORK" does not match keys of a libref such as
  // "WORK2".
  std::string prefix = upper(libref) + ".";
  for (const auto& [k, v] : sets_)
    if (k.rfind(prefix, 0) == 0) out.push_back(v->name);
  // The map has no useful order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

DataSetStore::Open* DataSetStore::open(QEL_DATASET* h) {
  // The handle is compared as a key and not dereferenced, so an unknown address simply gives null.
  auto it = open_.find(h);
  return it == open_.end() ? nullptr : it->second.get();
}

DataSetStore::Info* DataSetStore::info(QEL_VARINFO* h) {
  auto it = infos_.find(h);
  return it == infos_.end() ? nullptr : it->second.get();
}

QEL_DATASET* DataSetStore::add_open(std::unique_ptr<Open> o) {
  // The record's own address serves as the handle. It stays valid because moving the unique_ptr
  // does not move the record.
  auto* h = reinterpret_cast<QEL_DATASET*>(o.get());
  open_[h] = std::move(o);
  return h;
}

QEL_VARINFO* DataSetStore::add_info(std::unique_ptr<Info> i) {
  QEL_VARINFO* h = &i->vi;
  // The owner must be set before this call. It lists the record so that close can find it.
  i->owner->infos.push_back(i.get());
  infos_[h] = std::move(i);
  return h;
}

void DataSetStore::drop(Info* i) {
  if (!i) return;
  if (i->owner) {
    auto& v = i->owner->infos;
    // The owner's list is updated before the erase below destroys the record; otherwise close
    // would later follow a dead pointer.
    v.erase(std::remove(v.begin(), v.end(), i), v.end());
  }
  infos_.erase(&i->vi);
}

void DataSetStore::close(Open* o) {
  if (!o) return;
  // The variable information of a data set ends with it.
  std::vector<Info*> infos = o->infos;
  // The information records go first, while their owner still exists; erasing the map entry frees
  // each one.
  for (Info* i : infos) {
    i->owner = nullptr;
    infos_.erase(&i->vi);
  }
  open_.erase(reinterpret_cast<QEL_DATASET*>(o));
}

// ---- The services ------------------------------------------------------------------

namespace {

DataSetStore* store() { return Host::current() ? &Host::current()->datasets() : nullptr; }

int fail(int32_t code, const std::string& detail) {
  if (Host* h = Host::current()) h->messages().set_failure(code, detail);
  return code;
}

// Reads a fixed-width field that may end early with a NUL, strips blanks at both ends and
// upper-cases the rest. "work    " of 8 bytes gives "WORK", and an all-blank field gives an empty
// string.
std::string field(const char* t, size_t n) {
  std::string s(t, strnlen(t, n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : upper(s.substr(b));
}

int s_xoopen(const QEL_DSREQ* req, QEL_DATASET** out) {
  if (out) *out = nullptr;
  DataSetStore* st = store();
  if (!st || !req || !out) return QEL_RC_BADARG;
  std::string lib = field(req->libref, 8);
  if (lib.empty()) lib = "WORK";
  // The length is clamped to 0 to 32 before it bounds the read. A length of 0 gives an empty name,
  // which qel_name then refuses.
  std::string mem = field(req->member, size_t(std::clamp<int>(req->memlen, 0, 32)));
  if (!qel_name(lib, 8) || !qel_name(mem, 32))
    return fail(QEL_RC_BADNAME, "The data set name " + lib + "." + mem + " is not a valid QEL name");
  if (lib != "WORK") {
    // Two different failures: a library the host knows is refused, an unknown one is reported as
    // not assigned.
    if (Host::current()->library(lib))
      return fail(QEL_RC_OPENREFUSED, "Data set " + lib + "." + mem + " cannot be read: only WORK data sets are read here");
    return fail(QEL_RC_NODATALIB, "Library " + lib + " is not assigned");
  }
  std::shared_ptr<const DataSet> ds = st->find(lib, mem);
  if (!ds) return fail(QEL_RC_NODATASET, "Data set " + lib + "." + mem + " does not exist");
  if (req->flags != QEL_DS_INPUT)
    return fail(QEL_RC_OPENREFUSED, "Data set " + lib + "." + mem + " can only be opened for sequential input");
  auto o = std::make_unique<DataSetStore::Open>();
  o->ds = std::move(ds);
  *out = st->add_open(std::move(o));
  return 0;
}

int s_xoinfo(QEL_DATASET* h, int code, int64_t* value) {
  DataSetStore* st = store();
  DataSetStore::Open* o = st ? st->open(h) : nullptr;
  if (!o) return QEL_RC_BADHANDLE;
  if (!value) return QEL_RC_BADARG;
  switch (code) {
    case QEL_DSINFO_NOBS: *value = o->ds->nobs(); return 0;
    case QEL_DSINFO_NVARS: *value = int64_t(o->ds->cols.size()); return 0;
    default: return QEL_RC_BADARG;
  }
}

// Declared ahead because xvgeti may store its address as the fetch routine.
int s_xyvget(QEL_VARINFO* vi, int varnum, const void* obs, void* value);

int s_xvgeti(QEL_DATASET* h, QEL_VARINFO** out) {
  if (out) *out = nullptr;
  DataSetStore* st = store();
  DataSetStore::Open* o = st ? st->open(h) : nullptr;
  if (!o) return QEL_RC_BADHANDLE;
  if (!out) return QEL_RC_BADARG;
  auto i = std::make_unique<DataSetStore::Info>();
  i->owner = o;
  const auto& cols = o->ds->cols;
  i->recs.assign(cols.size(), QEL_VARREC{});
  i->names.resize(cols.size());
  i->binds.resize(cols.size());
  for (size_t c = 0; c < cols.size(); ++c) {
    QEL_VARREC& r = i->recs[c];
    i->names[c] = cols[c].name;
    std::memcpy(r.eyecatcher, "NAME", 4);
    r.offset = cols[c].offset;
    r.length = cols[c].length;
    r.namelen = int16_t(cols[c].name.size());
    r.type = uint8_t(cols[c].type);
    r.name = i->names[c].data();
    // Variable numbers count from 0 and index recs, binds and the data set's columns alike.
    r.varnum = int32_t(c);
  }
  i->vi.nvars = int32_t(cols.size());
  i->vi.vars = i->recs.empty() ? nullptr : i->recs.data();
  i->vi.fetch = st->offer_fetch() ? &s_xyvget : nullptr;
  *out = st->add_info(std::move(i));
  return 0;
}

DataSetStore::Info* info_of(QEL_VARINFO* vi) {
  DataSetStore* st = store();
  DataSetStore::Info* i = st ? st->info(vi) : nullptr;
  return i && i->owner ? i : nullptr;
}

int s_xvfind(QEL_VARINFO* vi, const char* name, int namelen, int* varnum) {
  if (varnum) *varnum = -1;
  DataSetStore::Info* i = info_of(vi);
  if (!i) return QEL_RC_BADHANDLE;
  if (!name || !varnum || namelen < 0) return QEL_RC_BADARG;
  // The cap bounds the read. Names have at most 32 characters, so a longer one fails the search
  // anyway.
  std::string n = field(name, size_t(std::min(namelen, 256)));
  int c = i->owner->ds->find(n);
  if (c < 0)
    return fail(QEL_RC_NOVAR, "Variable " + n + " is not in data set " + i->owner->ds->libref + "." + i->owner->ds->name);
  *varnum = c;
  return 0;
}

int s_xvgetd(QEL_VARINFO* vi, int varnum, int type, int length) {
  DataSetStore::Info* i = info_of(vi);
  if (!i) return QEL_RC_BADHANDLE;
  if (varnum < 0 || size_t(varnum) >= i->binds.size()) return QEL_RC_BADARG;
  if (i->ended) return QEL_RC_BADORDER;
  if (type == QEL_BIND_NUM) length = 8;
  else if (type != QEL_BIND_CHAR || length < 1 || length > kMaxCharLen) return QEL_RC_BADARG;
  // Binding a variable again replaces the earlier binding and clears its selection, so xvsele has
  // to follow once more.
  i->binds[size_t(varnum)] = {type, length, false};
  return 0;
}

int s_xvsele(QEL_VARINFO* vi, int varnum) {
  DataSetStore::Info* i = info_of(vi);
  if (!i) return QEL_RC_BADHANDLE;
  if (varnum < 0 || size_t(varnum) >= i->binds.size()) return QEL_RC_BADARG;
  if (i->ended) return QEL_RC_BADORDER;
  if (i->binds[size_t(varnum)].type == 0) return QEL_RC_NOTBOUND;
  i->binds[size_t(varnum)].selected = true;
  return 0;
}

int s_xvgete(QEL_VARINFO* vi) {
  DataSetStore::Info* i = info_of(vi);
  if (!i) return QEL_RC_BADHANDLE;
  i->ended = true;
  return 0;
}

int s_xoget(QEL_DATASET* h, void** obs) {
  if (obs) *obs = nullptr;
  DataSetStore* st = store();
  DataSetStore::Open* o = st ? st->open(h) : nullptr;
  if (!o) return QEL_RC_BADHANDLE;
  if (!obs) return QEL_RC_BADARG;
  if (o->next >= o->ds->nobs()) return QEL_RC_END;
  *obs = const_cast<unsigned char*>(o->ds->rows.data()) + o->next * o->ds->reclen;
  ++o->next;
  return 0;
}

int s_xyvget(QEL_VARINFO* vi, int varnum, const void* obs, void* value) {
  DataSetStore::Info* i = info_of(vi);
  if (!i) return QEL_RC_BADHANDLE;
  if (varnum < 0 || size_t(varnum) >= i->binds.size() || !obs || !value) return QEL_RC_BADARG;
  const DataSetStore::Info::Bind& b = i->binds[size_t(varnum)];
  // A variable needs both xvgetd and xvsele before its value can be fetched.
  if (b.type == 0 || !b.selected) return QEL_RC_NOTBOUND;
  if (!i->ended) return QEL_RC_BADORDER;
  // The observation must be one that xoget handed out for this data set.
  const DataSet& ds = *i->owner->ds;
  const unsigned char* p = static_cast<const unsigned char*>(obs);
  const unsigned char* base = ds.rows.data();
  // The address must be the start of a row. With reclen 13, an offset of 26 is row 2, while 27 is
  // refused.
  if (ds.reclen <= 0 || p < base || p >= base + ds.rows.size() || (p - base) % ds.reclen != 0) return QEL_RC_BADARG;
  int64_t row = (p - base) / ds.reclen;
  const DsColumn& c = ds.cols[size_t(varnum)];
  if (b.type == QEL_BIND_NUM) {
    // A character value bound as numeric is converted, giving the missing value when it is no
    // number.
    double v = c.type == 1 ? ds.num(row, varnum) : text_number(ds.text(row, varnum));
    std::memcpy(value, &v, 8);
    return 0;
  }
  std::string t;
  if (c.type == 2) {
    t.assign(reinterpret_cast<const char*>(p + c.offset), size_t(c.length));
  } else {
    t = number_text(ds.num(row, varnum));
    // A cut number would read as a different number, so one that is too wide is shown as
    // asterisks: five characters bound with length 3 give "***".
    if (t.size() > size_t(b.length)) t.assign(size_t(b.length), '*');
  }
  // Pads with blanks or cuts to the bound length. The caller's buffer gets exactly that many
  // bytes, with no terminating NUL.
  t.resize(size_t(b.length), ' ');
  std::memcpy(value, t.data(), t.size());
  return 0;
}

int s_xvgett(QEL_VARINFO* vi) {
  DataSetStore* st = store();
  DataSetStore::Info* i = st ? st->info(vi) : nullptr;
  if (!i) return QEL_RC_BADHANDLE;
  st->drop(i);
  return 0;
}

int s_xoclose(QEL_DATASET* h) {
  DataSetStore* st = store();
  DataSetStore::Open* o = st ? st->open(h) : nullptr;
  if (!o) return QEL_RC_BADHANDLE;
  // Variable information handles of this data set end here too; a later xvgett on one returns
  // QEL_RC_BADHANDLE.
  st->close(o);
  return 0;
}

}  // namespace

// Fills the data set entries of the service table and leaves the others as they are.
void add_dataset_services(QEL_SERVICES& s) {
  s.xoopen = s_xoopen;
  s.xoinfo = s_xoinfo;
  s.xvgeti = s_xvgeti;
  s.xvfind = s_xvfind;
  s.xvgetd = s_xvgetd;
  s.xvsele = s_xvsele;
  s.xvgete = s_xvgete;
  s.xoget = s_xoget;
  s.xyvget = s_xyvget;
  s.xvgett = s_xvgett;
  s.xoclose = s_xoclose;
}

}  // namespace qelhost
