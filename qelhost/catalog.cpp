/*
 * Keeps catalogs as directories and catalog entries as one file each, and offers them to modules
 * as the xl... services. A handle is the address of a Cat or Memb that the store owns, and each
 * call looks it up in the store's maps before use. Opening an entry for reading loads the whole
 * file, and xlmread then walks through it in memory. Opening one for writing only starts an empty
 * entry, which xlmwrit fills and the close stores. The services find the store through the current
 * Host and leave failure texts in its messages.
 */
#include "catalog.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "datasets.h"
#include "host.h"
#include "internal.h"

namespace qelhost {

namespace fs = std::filesystem;

namespace {

// Eight bytes without a terminating NUL, so it is compared and written with an explicit length.
constexpr char kMagic[8] = {'Q', 'E', 'L', 'C', 'A', 'T', 'E', '1'};
// 256 MiB. load checks the file size against this before it allocates its buffer.
constexpr size_t kMaxEntryBytes = size_t(256) << 20;
constexpr size_t kMaxRecord = size_t(16) << 20;
constexpr size_t kMaxRecords = 1000000;
constexpr size_t kMaxDesc = 4096;

std::string lower(std::string s) {
  // The cast matters because tolower is undefined for a negative char other than EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Most significant byte first, whatever the host's byte order: 705 (0x2C1) becomes 00 00 02 C1.
void put32(std::string& out, uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}
uint32_t get32(const unsigned char* p) {
  // Each byte is widened to uint32_t first; shifting a promoted int by 24 could run into its sign
  // bit.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

// An opened catalog (QEL_CATALOG).
struct CatalogStore::Cat {
  // libref and name are in upper case, as name_of returns them; dir is the directory that
  // catalog_dir found or made.
  std::string libref, name, dir;
  int mode = 0;
  // Entries open in this catalog, not owned here: membs_ owns them, and close_memb takes them out
  // of both.
  std::vector<Memb*> membs;
};

// An opened entry (QEL_CATMEMB).
struct CatalogStore::Memb {
  // Stays valid for the entry's lifetime because close_cat closes the catalog's entries before it
  // frees the catalog.
  Cat* cat = nullptr;
  std::string path, label;  // label: LIB.CAT.ENTRY.TYPE for messages
  int mode = 0;
  Entry data;
  // Index of the record the next xlmread returns; not used when writing.
  size_t next = 0;
  // Size written so far, counting 8 bytes of type and length per record: two records of 10 bytes
  // make 36.
  size_t bytes = 0;
};

// Defined here, where Cat and Memb are complete types, since the maps hold owning pointers to
// them.
CatalogStore::CatalogStore() = default;

CatalogStore::~CatalogStore() {
  // Written entries still open are stored, as a close would.
  while (!cats_.empty()) close_cat(cats_.begin()->second.get());
  // Must follow the closes above, which may still write entries into this directory. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  if (!work_.empty()) {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
}

// Creates the WORK directory on first use and returns the same one afterwards. An empty result
// means failure, with code and detail set.
std::string CatalogStore::work_dir(int32_t& code, std::string& detail) {
  if (!work_.empty()) return work_;
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string templ = (tmp / "qel-work-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    code = QEL_RC_CATIO;
    detail = "The WORK catalog directory could not be created: " + std::string(std::strerror(errno));
    return {};
  }
  work_ = buf.data();
  return work_;
}

// Maps a catalog to its directory in lower case: MYLIB.FORMATS under the root /r is
// /r/mylib/formats. An empty result means failure, with code and detail set; code is left alone on
// success.
std::string CatalogStore::catalog_dir(const std::string& libref, const std::string& catalog, bool create,
                                      int32_t& code, std::string& detail) {
  std::string lib = upper(libref), cat = upper(catalog);
  // Checked before any path is built, because both names become directory names.
  if (!qel_name(lib, 8) || !qel_name(cat, 32)) {
    code = QEL_RC_BADNAME;
    detail = "The catalog name " + lib + "." + cat + " is not a valid QEL name";
    return {};
  }
  std::string base;
  if (lib == "WORK") {
    base = work_dir(code, detail);
    if (base.empty()) return {};
  } else {
    if (root_.empty()) {
      code = QEL_RC_NOCATALOG;
      detail = "Catalog " + lib + "." + cat + " does not exist: no catalog directory is set";
      return {};
    }
    base = (fs::path(root_) / lower(lib)).string();
  }
  fs::path dir = fs::path(base) / lower(cat);
  std::error_code ec;
  if (create) {
    fs::create_directories(dir, ec);
    if (ec) {
      code = QEL_RC_CATIO;
      detail = "Catalog " + lib + "." + cat + " could not be created in " + dir.string() + ": " + ec.message();
      return {};
    }
  } else if (!fs::is_directory(dir, ec)) {
    // Only a lookup falls back to the system root, and only when the catalog's own directory is
    // absent. With create set the result lies under base, so updates do not go to a catalog found
    // here.
    const fs::path system = fs::path(system_root_) / lower(lib) / lower(cat);
    if (lib != "WORK" && !system_root_.empty() && system_root_ != root_ && fs::is_directory(system, ec))
      return system.string();
    code = QEL_RC_NOCATALOG;
    detail = "Catalog " + lib + "." + cat + " does not exist";
    return {};
  }
  return dir.string();
}

// Entry CITY of type FORMAT is the file city.format; lower case makes names that differ only in
// case share one file.
std::string CatalogStore::entry_file(const std::string& dir, const std::string& entry, const std::string& type) {
  return (fs::path(dir) / (lower(entry) + "." + lower(type))).string();
}

// Reads a file in the layout that store writes. out is emptied first and again when the file
// proves damaged, so a failure never leaves a partly filled entry.
int32_t CatalogStore::load(const std::string& path, Entry& out, std::string& detail) {
  out = Entry{};
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    detail = "The catalog entry " + path + " does not exist";
    return QEL_RC_NOENTRY;
  }
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxEntryBytes) {
    detail = "The catalog entry " + path + " cannot be read";
    return QEL_RC_CATIO;
  }
  std::vector<unsigned char> b(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()))) {
    detail = "The catalog entry " + path + " cannot be read";
    return QEL_RC_CATIO;
  }
  auto damaged = [&]() {
    detail = "The catalog entry " + path + " is damaged";
    out = Entry{};
    return QEL_RC_CATDAMAGED;
  };
  size_t pos = 0;
  // pos only moves past bytes already checked, so the subtraction cannot wrap, while pos + n could
  // for a huge n.
  auto need = [&](size_t n) { return b.size() - pos >= n; };
  if (!need(8) || std::memcmp(b.data(), kMagic, 8) != 0) return damaged();
  pos = 8;
  if (!need(4)) return damaged();
  size_t dl = get32(&b[pos]);
  pos += 4;
  if (dl > kMaxDesc || !need(dl)) return damaged();
  out.desc.assign(reinterpret_cast<const char*>(&b[pos]), dl);
  pos += dl;
  if (!need(4)) return damaged();
  // Bounded before the resize, so a false count cannot cause a large allocation. A 40-byte file
  // without a description has 24 bytes left here, room for at most 3 records.
  size_t n = get32(&b[pos]);
  pos += 4;
  // Every record takes at least its 8 bytes of type and length.
  if (n > kMaxRecords || n > (b.size() - pos) / 8) return damaged();
  out.records.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (!need(8)) return damaged();
    out.records[i].type = int32_t(get32(&b[pos]));
    size_t len = get32(&b[pos + 4]);
    pos += 8;
    if (len > kMaxRecord || !need(len)) return damaged();
    out.records[i].bytes.assign(b.begin() + std::ptrdiff_t(pos), b.begin() + std::ptrdiff_t(pos + len));
    pos += len;
  }
  // Bytes after the last record also count as damage.
  if (pos != b.size()) return damaged();
  return 0;
}

// Layout: magic, description length and text, record count, then type, length and bytes of each
// record. A 2-character description and one 3-byte record give 8+4+2+4+8+3 = 29 bytes.
int32_t CatalogStore::store(const std::string& path, const Entry& e, std::string& detail) {
  std::string out(kMagic, 8);
  put32(out, uint32_t(std::min(e.desc.size(), kMaxDesc)));
  out.append(e.desc, 0, std::min(e.desc.size(), kMaxDesc));
  put32(out, uint32_t(e.records.size()));
  for (const Record& r : e.records) {
    put32(out, uint32_t(r.type));
    put32(out, uint32_t(r.bytes.size()));
    out.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  // Written beside the target and then renamed over it, so a reader finds either the old entry or
  // the complete new one. The process id keeps two processes from sharing a temporary file.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    // The inner block closes the stream before the rename; the flush brings write errors out while
    // the old entry is still in place.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(out.data(), std::streamsize(out.size())) || !f.flush()) {
      std::error_code ec;
      fs::remove(tmp, ec);
      detail = "The catalog entry " + path + " could not be written";
      return QEL_RC_CATIO;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    detail = "The catalog entry " + path + " could not be stored: " + ec.message();
    return QEL_RC_CATIO;
  }
  return 0;
}

// Reads an entry without handles. Failures come back as code and detail only; nothing is recorded
// in the host's messages.
int32_t CatalogStore::read_entry(const std::string& libref, const std::string& catalog, const std::string& entry,
                                 const std::string& type, Entry& out, std::string& detail) {
  int32_t code = 0;
  std::string dir = catalog_dir(libref, catalog, false, code, detail);
  if (dir.empty()) return code;
  if (!qel_name(upper(entry), 32) || !qel_name(upper(type), 32)) {
    detail = "The entry name " + entry + "." + type + " is not a valid QEL name";
    return QEL_RC_BADNAME;
  }
  return load(entry_file(dir, entry, type), out, detail);
}

int32_t CatalogStore::write_entry(const std::string& libref, const std::string& catalog, const std::string& entry,
                                  const std::string& type, const Entry& e, std::string& detail) {
  // Checked before catalog_dir, which creates directories, so a bad entry name leaves no new
  // catalog behind.
  if (!qel_name(upper(entry), 32) || !qel_name(upper(type), 32)) {
    detail = "The entry name " + entry + "." + type + " is not a valid QEL name";
    return QEL_RC_BADNAME;
  }
  int32_t code = 0;
  std::string dir = catalog_dir(libref, catalog, true, code, detail);
  if (dir.empty()) return code;
  return store(entry_file(dir, entry, type), e, detail);
}

// The handle serves only as a map key and is not dereferenced, so one that is not in the map gives
// null.
CatalogStore::Cat* CatalogStore::cat(QEL_CATALOG* h) {
  auto it = cats_.find(h);
  return it == cats_.end() ? nullptr : it->second.get();
}

CatalogStore::Memb* CatalogStore::memb(QEL_CATMEMB* h) {
  auto it = membs_.find(h);
  return it == membs_.end() ? nullptr : it->second.get();
}

QEL_CATALOG* CatalogStore::add_cat(std::unique_ptr<Cat> c) {
  // The address is taken before the move, which leaves c empty.
  auto* h = reinterpret_cast<QEL_CATALOG*>(c.get());
  cats_[h] = std::move(c);
  return h;
}

QEL_CATMEMB* CatalogStore::add_memb(std::unique_ptr<Memb> m) {
  auto* h = reinterpret_cast<QEL_CATMEMB*>(m.get());
  // Needs m->cat set by the caller, and must come before the move below.
  m->cat->membs.push_back(m.get());
  membs_[h] = std::move(m);
  return h;
}

// Stores a written entry, then frees m whether or not that worked: after a failure the handle is
// gone and the unsaved records with it.
int32_t CatalogStore::close_memb(Memb* m) {
  int32_t rc = 0;
  if (m->mode == QEL_CATM_WRITE) {
    std::string detail;
    rc = store(m->path, m->data, detail);
    if (rc != 0)
      if (Host* h = Host::current()) h->messages().set_failure(rc, detail);
  }
  auto& v = m->cat->membs;
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
  // Destroys m, so nothing may touch it after this line.
  membs_.erase(reinterpret_cast<QEL_CATMEMB*>(m));
  return rc;
}

int32_t CatalogStore::close_cat(Cat* c) {
  int32_t rc = 0;
  // Ends because close_memb removes the entry from c->membs. A failure does not stop the loop; the
  // first failing code is the one returned.
  while (!c->membs.empty()) {
    int32_t r = close_memb(c->membs.front());
    if (rc == 0) rc = r;
  }
  cats_.erase(reinterpret_cast<QEL_CATALOG*>(c));
  return rc;
}

// ---- The services ------------------------------------------------------------------

namespace {

// Null when there is no current host; the services then answer QEL_RC_BADARG or QEL_RC_BADHANDLE.
CatalogStore* store() { return Host::current() ? &Host::current()->catalogs() : nullptr; }

// Records the text for a later xprrlog and hands the code back, so that a service can fail in one
// return statement.
int fail(int32_t code, const std::string& detail) {
  if (Host* h = Host::current()) h->messages().set_failure(code, detail);
  return code;
}

// A name of at most `n` characters, up to a NUL, without blanks around it.
std::string name_of(const char* t, int n) {
  if (!t || n <= 0) return {};
  // strnlen keeps the read within n characters, since blank-padded fields such as a libref need
  // not hold a NUL.
  std::string s(t, strnlen(t, size_t(n)));
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  // For "  sales  " b is 2 and the last non-blank is at 6, so 5 characters remain and the result
  // is SALES.
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  return upper(s);
}

int s_xlopen(const char* libref8, const char* name, int namelen, int mode, QEL_CATALOG** out) {
  // Cleared before any check, so a caller that passes out sees NULL after every failure.
  if (out) *out = nullptr;
  CatalogStore* st = store();
  if (!st || !libref8 || !name || !out || namelen < 0) return QEL_RC_BADARG;
  if (mode != QEL_CAT_READ && mode != QEL_CAT_UPDATE) return QEL_RC_BADARG;
  std::string lib = name_of(libref8, 8);
  // A longer name than QEL's 32 characters is no catalog name.
  std::string cat = namelen > 32 ? std::string(size_t(namelen), 'X') : name_of(name, namelen);
  int32_t code = 0;
  std::string detail;
  // Update mode creates a missing catalog; read mode fails for one.
  std::string dir = st->catalog_dir(lib, cat, mode == QEL_CAT_UPDATE, code, detail);
  if (dir.empty()) return fail(code, detail);
  auto c = std::make_unique<CatalogStore::Cat>();
  c->libref = lib;
  c->name = cat;
  c->dir = dir;
  c->mode = mode;
  *out = st->add_cat(std::move(c));
  return 0;
}

int s_xlmopen(QEL_CATALOG* h, const char* entry, int entrylen, const char* type, int mode, int, const char* desc,
              int desclen, int, QEL_CATMEMB** out) {
  if (out) *out = nullptr;
  CatalogStore* st = store();
  CatalogStore::Cat* c = st ? st->cat(h) : nullptr;
  if (!c) return QEL_RC_BADHANDLE;
  if (!entry || !type || !out || entrylen < 0 || desclen < 0) return QEL_RC_BADARG;
  std::string en = entrylen > 32 ? std::string(size_t(entrylen), 'X') : name_of(entry, entrylen);
  std::string ty = name_of(type, 32);
  std::string label = c->libref + "." + c->name + "." + en + "." + ty;
  if (!qel_name(en, 32) || !qel_name(ty, 32))
    return fail(QEL_RC_BADNAME, "The catalog entry name " + label + " is not a valid QEL name");
  // Owned locally until add_memb, so each failing return below frees it without having registered
  // a handle.
  auto m = std::make_unique<CatalogStore::Memb>();
  m->cat = c;
  m->path = CatalogStore::entry_file(c->dir, en, ty);
  m->label = label;
  m->mode = mode;
  if (mode == QEL_CATM_READ) {
    std::string detail;
    // The whole entry is read now, so later changes to the file do not reach this handle.
    int32_t rc = CatalogStore::load(m->path, m->data, detail);
    // load names the file path; the caller gets the QEL name instead.
    if (rc == QEL_RC_NOENTRY) detail = "Catalog entry " + label + " does not exist";
    if (rc != 0) return fail(rc, detail);
  } else if (mode == QEL_CATM_WRITE) {
    if (c->mode != QEL_CAT_UPDATE)
      return fail(QEL_RC_CATMODE, "Catalog " + c->libref + "." + c->name + " is open for reading only");
    // The copy stops at a NUL, at desclen or at kMaxDesc, whichever comes first. The file stays
    // untouched until the close.
    m->data.desc.assign(desc ? desc : "", desc ? strnlen(desc, std::min<size_t>(size_t(desclen), kMaxDesc)) : 0);
  } else {
    return QEL_RC_BADARG;
  }
  *out = st->add_memb(std::move(m));
  return 0;
}

int s_xlmread(QEL_CATMEMB* h, void* buf, int size, int* len) {
  if (len) *len = 0;
  CatalogStore* st = store();
  CatalogStore::Memb* m = st ? st->memb(h) : nullptr;
  if (!m) return QEL_RC_BADHANDLE;
  if (!buf || !len || size < 0) return QEL_RC_BADARG;
  if (m->mode != QEL_CATM_READ) return fail(QEL_RC_CATMODE, "Catalog entry " + m->label + " is open for writing");
  // The normal end of the sequence, so no failure text is recorded.
  if (m->next >= m->data.records.size()) return QEL_RC_END;
  // Moves on even if the record proves too long. For a 100-byte record and a size of 80, the
  // caller gets 80 bytes, *len 100 and QEL_RC_RECTOOLONG, and the next call returns the following
  // record.
  const CatalogStore::Record& r = m->data.records[m->next++];
  size_t n = std::min(r.bytes.size(), size_t(size));
  if (n) std::memcpy(buf, r.bytes.data(), n);
  *len = int(r.bytes.size());
  if (r.bytes.size() > size_t(size))
    return fail(QEL_RC_RECTOOLONG, "A record of catalog entry " + m->label + " has " + std::to_string(r.bytes.size()) +
                                       " bytes, more than the " + std::to_string(size) + " asked for");
  return 0;
}

int s_xlmwrit(QEL_CATMEMB* h, const void* buf, int len, int rectype) {
  CatalogStore* st = store();
  CatalogStore::Memb* m = st ? st->memb(h) : nullptr;
  if (!m) return QEL_RC_BADHANDLE;
  // A record of length 0 is allowed, and buf may then be null.
  if (len < 0 || (len > 0 && !buf)) return QEL_RC_BADARG;
  if (m->mode != QEL_CATM_WRITE) return fail(QEL_RC_CATMODE, "Catalog entry " + m->label + " is open for reading");
  // Record length and record count have the same limits as in load, which would reject a larger
  // entry as damaged.
  if (size_t(len) > kMaxRecord || m->data.records.size() >= kMaxRecords || m->bytes + size_t(len) > kMaxEntryBytes)
    return fail(QEL_RC_CATIO, "Catalog entry " + m->label + " would grow beyond what a catalog entry holds");
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  // Copies the bytes, so the caller may reuse its buffer at once.
  m->data.records.push_back({rectype, std::vector<unsigned char>(p, p + len)});
  m->bytes += size_t(len) + 8;
  return 0;
}

int s_xlmclos(QEL_CATMEMB* h) {
  CatalogStore* st = store();
  CatalogStore::Memb* m = st ? st->memb(h) : nullptr;
  if (!m) return QEL_RC_BADHANDLE;
  // For an entry open for writing, this is where disk errors appear, so the result tells whether
  // the entry was stored.
  return st->close_memb(m);
}

int s_xlclose(QEL_CATALOG* h) {
  CatalogStore* st = store();
  CatalogStore::Cat* c = st ? st->cat(h) : nullptr;
  if (!c) return QEL_RC_BADHANDLE;
  // Also closes the entries still open in the catalog, storing the written ones; their handles end
  // with it.
  return st->close_cat(c);
}

}  // namespace

// Sets only the six catalog members of the service vector and leaves the others as they are.
void add_catalog_services(QEL_SERVICES& s) {
  s.xlopen = s_xlopen;
  s.xlmopen = s_xlmopen;
  s.xlmread = s_xlmread;
  s.xlmwrit = s_xlmwrit;
  s.xlmclos = s_xlmclos;
  s.xlclose = s_xlclose;
}

}  // namespace qelhost
