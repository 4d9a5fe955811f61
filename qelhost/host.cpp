/*
 * Loads modules with dlopen, hands them the services vector and control block, and drives the
 * engines and function or format libraries named in their connection tables. An engine must
 * register a frame before its routines can be reached; then a library is assigned through it, and
 * members of that library are opened, described, read and closed. Librefs are compared as 8
 * upper-case, blank-padded characters. Libraries, engines and tables are held by pointer, so
 * addresses given to modules stay fixed while the lists grow. At the end libraries are cleared,
 * engines terminated and modules unloaded, in that order.
 */
#include "host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace qelhost {

namespace {

// Set by the constructor, so the newest Host is the current one; the destructor resets it only if
// it still points to that Host.
Host* g_current = nullptr;

// Limits on what the stand-in accepts from a module before it sizes or
// copies anything by it.
constexpr int32_t kMaxVars = 1 << 20;
// 67108864 bytes. open_member checks the record length against it because read copies that many
// bytes for each observation.
constexpr int64_t kMaxReclen = int64_t(1) << 26;
// Bounds the text given to an informat as well as library paths.
constexpr int32_t kMaxPath = 1 << 16;
// Ends a directory walk whose engine never reports the end.
constexpr long long kMaxWalk = 10000000;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Strips null characters as well as blanks, since fixed-width fields coming from modules may be
// padded with either.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
std::string hex(int32_t rc) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", uint32_t(rc));
  return b;
}
// A name the stand-in turns into a file name: letters, digits and "_" only,
// so that a program cannot make the loader open any other file.
bool plain_name(const std::string& s, size_t maxlen) {
  if (s.empty() || s.size() > maxlen) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Gives a generic routine pointer the type of its slot. Nothing checks the match, so the type
// named at each call must be the one that belongs to that slot or entry kind.
template <class Fn>
Fn as(QEL_ROUTINE r) {
  return reinterpret_cast<Fn>(r);
}

}  // namespace

// Every engine routine is fetched here, so an engine that is unregistered or terminated looks like
// one that offers nothing. Callers must test for nullptr, which also stands for an empty slot.
QEL_ROUTINE Engine::slot(int n) const {
  if (!frame || terminated || n < 0 || n >= QEL_EV_SLOTS) return nullptr;
  // The engine vector is the first field of the frame control block.
  return reinterpret_cast<QEL_ROUTINE const*>(frame)[n];
}

Host::Host(std::ostream* log) : msgs_(log) {
  g_current = this;
  // The handle is just the address of a member of this Host. Modules get the same handle in all
  // three words, so there is a single context per session.
  ctx_handle_ = &ctx_token_;
  ctxrec_.word[QEL_CTX_HANDLE] = ctx_handle_;
  ctxrec_.word[QEL_CTX_LIBCTX] = ctx_handle_;
  ctxrec_.word[QEL_CTX_ASGCTX] = ctx_handle_;
  control_.ptr[QEL_CTL_CTXREC] = &ctxrec_;
  options_["YEARCUTOFF"] = 1926;
}

Host::~Host() {
  // Must come before the dlclose calls: clearing libraries and terminating engines runs code that
  // lives in the modules.
  terminate();
  for (auto& m : modules_)
    if (m->dl) dlclose(m->dl);
  if (g_current == this) g_current = nullptr;
}

Host* Host::current() { return g_current; }
QEL_SERVICES* Host::services() { return services_vector(); }

bool Host::option(const std::string& name, int32_t& value) const {
  auto it = options_.find(upper(name));
  if (it == options_.end()) return false;
  value = it->second;
  return true;
}

// Writes exactly 8 characters without a closing null: "work" becomes "WORK" and four blanks.
// Compare the result with memcmp, not as a C string. An empty or overlong libref is refused and
// `out` is left untouched.
bool Host::libref8(const std::string& libref, char out[8]) {
  if (libref.empty() || libref.size() > 8) return false;
  std::string u = upper(libref);
  std::memset(out, ' ', 8);
  std::memcpy(out, u.data(), u.size());
  return true;
}

// ---- Loading -------------------------------------------------------------------

Module* Host::load_module_file(const std::string& name, const std::string& path, std::string& err) {
  // A module is known by name alone: a second request for the name returns the loaded one even if
  // the path differs.
  for (auto& m : modules_)
    if (m->name == name) return m.get();
  // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a later call.
  // RTLD_LOCAL keeps the symbols of one module, such as mcn_main, from being bound by another.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* e = dlerror();
    err = "module " + name + " could not be loaded: " + (e ? e : "unknown error");
    return nullptr;
  }
  auto fn = reinterpret_cast<QEL_MCN_MAIN_FN>(dlsym(dl, "mcn_main"));
  if (!fn) {
    err = "module " + name + " has no connection routine mcn_main";
    dlclose(dl);
    return nullptr;
  }
  const QEL_IMAGE_INFO* image = fn(services_vector(), &control_);
  // The block is checked before the module is listed, because find_entry later walks `count` rows
  // of `table` without further checks.
  if (!image || image->magic != QEL_IMAGE_MAGIC || !image->table || image->count < 0 || image->count > 64) {
    err = "module " + name + " returned no valid image-information block";
    dlclose(dl);
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->name = name;
  m->path = path;
  m->dl = dl;
  m->image = image;
  modules_.push_back(std::move(m));
  return modules_.back().get();
}

Module* Host::load_module(const std::string& name, std::string& err) {
  // Comes before the name check, so a module loaded from an explicit path is found under whatever
  // name it was given.
  for (auto& m : modules_)
    if (m->name == name) return m.get();
  if (!plain_name(name, 15)) {
    err = "\"" + name + "\" is not a valid module name";
    return nullptr;
  }
  std::string path = module_file(name);
  if (!path.empty()) return load_module_file(name, path, err);
  err = "module " + name + " was not found in the module directories";
  return nullptr;
}

// The first directory with a readable file wins, and an empty directory entry means the current
// one, giving "./name.so". The slash is needed: dlopen would look up a bare file name on the
// system's library path instead. No file, or a name that is not plain, gives an empty string.
std::string Host::module_file(const std::string& name) const {
  if (!plain_name(name, 15)) return {};
  for (const std::string& d : dirs_) {
    std::string path = (d.empty() ? std::string(".") : d) + "/" + name + ".so";
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

namespace {
// The entry routine QEL calls: the one the connection table names with the
// module's own name and the kind asked for.
const QEL_MCN_ENTRY* find_entry(const Module* m, int kind) {
  // The table ends at `count` rows or at the first row of kind 0, whichever comes first. The
  // entry's name is put in lower case and the module's is not, so a module must be registered
  // under a lower-case name to match.
  for (int i = 0; i < m->image->count; ++i) {
    const QEL_MCN_ENTRY& e = m->image->table[i];
    if (e.kind == 0) break;
    std::string name(e.name, strnlen(e.name, sizeof e.name));
    if (e.kind == kind && e.entry && lower(name) == m->name) return &e;
  }
  return nullptr;
}
}  // namespace

Engine* Host::engine(const std::string& engine_name, std::string& err) {
  std::string name = upper(engine_name);
  if (!plain_name(name, 8)) {
    err = "\"" + engine_name + "\" is not a valid engine name";
    return nullptr;
  }
  for (auto& e : engines_)
    if (e->name == name) {
      // An engine that failed to register stays in the list without a frame, so later requests get
      // the same error and its entry routine is not run again.
      if (!e->frame) { err = "engine " + name + " did not register (result " + hex(e->result) + ")"; return nullptr; }
      if (e->terminated) { err = "engine " + name + " has been terminated"; return nullptr; }
      return e.get();
    }
  Module* m = load_module(lower(name), err);
  if (!m) return nullptr;
  const QEL_MCN_ENTRY* ent = find_entry(m, QEL_MCN_ENGINE);
  if (!ent) {
    err = "module " + m->name + " names no engine entry";
    return nullptr;
  }
  auto e = std::make_unique<Engine>();
  e->module = m;
  e->name = name;
  e->result = int32_t(0x7EEEEEEE);  // an entry that never calls enginit leaves this
  e->load.result = &e->result;
  Engine* ep = e.get();
  // The engine is listed before its entry runs. `load` and `result` sit in the heap object, so the
  // addresses handed to the entry stay valid after this call.
  engines_.push_back(std::move(e));
  as<QEL_ENGINE_ENTRY>(ent->entry)(0, &ep->load);
  // Success needs both a result of 0 and a frame. Until then ep->frame must not be set, since slot
  // and terminate take a frame as proof of registration.
  if (ep->result != 0 || !ep->load.frame) {
    err = "engine " + name + " did not register (result " + hex(ep->result) + ")";
    ep->frame = nullptr;
    return nullptr;
  }
  ep->frame = ep->load.frame;
  return ep;
}

// Reads a library's descriptor table without starting the library: entry request 1 gives the
// table, and fmt_start makes request 2 for the routines. This lets find_routine search names
// cheaply. A module refused here stays loaded, but no FmtLib is kept, so the next request asks it
// again.
FmtLib* Host::fmt_table(const std::string& module, std::string& err) {
  for (auto& f : fmtlibs_)
    if (f->module->name == module) return f.get();
  Module* m = load_module(module, err);
  if (!m) return nullptr;
  const QEL_MCN_ENTRY* ent = find_entry(m, QEL_MCN_FMTLIB);
  if (!ent) {
    err = "module " + module + " names no function or format library entry";
    return nullptr;
  }
  auto f = std::make_unique<FmtLib>();
  f->module = m;
  f->entry = ent->entry;
  f->descriptor = as<QEL_FMTLIB_ENTRY>(ent->entry)(1);
  // Only what QEL's builders made is read: a table of known rows.
  if (!f->descriptor || descriptor_rowsize(f->descriptor) == 0) {
    err = "module " + module + " gave no descriptor table that QEL's builders made";
    return nullptr;
  }
  fmtlibs_.push_back(std::move(f));
  return fmtlibs_.back().get();
}

bool Host::fmt_start(FmtLib& lib, std::string& err) {
  // A library is started once; the routine vector marks it as started.
  if (lib.routines) return true;
  lib.routines = as<QEL_FMTLIB_ENTRY>(lib.entry)(2);
  if (!lib.routines) {
    err = "the library module " + lib.module->name + " did not start (it gave no routine vector)";
    return false;
  }
  // One routine per row of the table, from QEL's builder.
  if (routine_count(lib.routines) != static_cast<const FmtDescriptor*>(lib.descriptor)->count) {
    // Reset so that the library does not pass for started on the next call.
    lib.routines = nullptr;
    err = "module " + lib.module->name + " gave a routine vector that QEL's builders did not make";
    return false;
  }
  return true;
}

FmtLib* Host::fmtlib(const std::string& module, std::string& err) {
  FmtLib* f = fmt_table(module, err);
  return f && fmt_start(*f, err) ? f : nullptr;
}

namespace {
// The routine of a row, when the library's table has that row.
void* row_routine(const FmtLib& lib, int row) {
  const auto* desc = static_cast<const FmtDescriptor*>(lib.descriptor);
  if (!desc || !lib.routines || row < 0 || row >= desc->count) return nullptr;
  return static_cast<void* const*>(lib.routines)[row];
}
}  // namespace

// Both arguments are passed by address and point to this call's own copies, so a routine must not
// keep them. A row without a routine gives -1, the same value as other refusals by the host.
int32_t Host::call_function(const FmtLib& lib, int row, double a, double b, double& result) {
  auto fn = reinterpret_cast<QEL_FUNC_FN>(row_routine(lib, row));
  if (!fn) return -1;
  QEL_FUNC_ARGS args{{&a, &b}};
  return fn(&args, &result);
}

int32_t Host::call_informat(const FmtLib& lib, int row, const std::string& text, int width,
                            int decimals, double& result, int flags) {
  auto fn = reinterpret_cast<QEL_INFMT_FN>(row_routine(lib, row));
  // The length is sent as a 32-bit number, so the limit also keeps that conversion exact.
  if (!fn || text.size() > size_t(kMaxPath)) return -1;
  QEL_INFMT_CALL call{};
  call.width = width;
  call.decimals = decimals;
  call.text = text.data();
  call.len = int32_t(text.size());
  call.result = &result;
  call.flags = flags;
  return fn(&call);
}

int32_t Host::call_format(const FmtLib& lib, int row, double value, int width, int decimals,
                          std::string& field, int flags) {
  // The buffer is sized from the width, hence the check before it: with width 8 it has 9 bytes, 8
  // blanks and a null.
  auto fn = reinterpret_cast<QEL_FMT_FN>(row_routine(lib, row));
  if (!fn || width < 0 || width > 32767) return -1;
  // The field as QEL keeps it: blanks, with a guard byte past its end.
  std::vector<char> buf(size_t(width) + 1, ' ');
  buf[size_t(width)] = '\0';
  QEL_FMT_CALL call{};
  call.width = width;
  call.decimals = decimals;
  call.value = &value;
  call.field = buf.data();
  call.flags = flags;
  int32_t rc = fn(&call);
  // The field is copied back whatever the routine returned, and at full width, so trailing blanks
  // remain and a failed call still changes `field`.
  field.assign(buf.data(), size_t(width));
  return rc;
}

// Keeps what modules build through the host, so that fmt_table and fmt_start can later recognise
// it by address. Kind 1 records a descriptor that only points to the module's table, which must
// therefore outlive it; kind 2 copies the routines.
void* Host::keep_descriptor(int kind, int count, const void* table, void* const* routines, int rowsize) {
  if (count < 0 || count > 100000) return nullptr;
  if (kind == 1) {
    if (!table && count > 0) return nullptr;
    descriptors_.push_back(std::make_unique<FmtDescriptor>(FmtDescriptor{count, rowsize, table}));
    return descriptors_.back().get();
  }
  if (kind == 2) {
    if (!routines && count > 0) return nullptr;
    auto v = std::make_unique<std::vector<void*>>(routines, routines + count);
    // The closing null gives even an empty vector an element, and so an address routine_count can
    // find. It is why that method subtracts 1.
    v->push_back(nullptr);
    vectors_.push_back(std::move(v));
    // Growing vectors_ moves the owning pointers, not the arrays, so this address stays valid as
    // long as the inner vector is not changed.
    return vectors_.back()->data();
  }
  return nullptr;
}

int Host::routine_count(const void* vector) const {
  for (const auto& v : vectors_)
    if (v->data() == vector) return int(v->size()) - 1;
  return -1;
}

// 0 means the descriptor was not made by keep_descriptor; fmt_table refuses such a library before
// reading its fields.
int Host::descriptor_rowsize(const void* descriptor) const {
  for (const auto& d : descriptors_)
    if (d.get() == descriptor) return d->rowsize;
  return 0;
}

// ---- Libraries -------------------------------------------------------------------

Library* Host::library(const std::string& libref) {
  char l8[8];
  if (!libref8(libref, l8)) return nullptr;
  for (auto& l : libs_)
    if (std::memcmp(l->handle.rec.libref, l8, 8) == 0) return l.get();
  return nullptr;
}

QEL_LIBHANDLE* Host::find_libhandle(void*, const char* l8) {
  // One QEL session: every context sees the same libraries.
  for (auto& l : libs_)
    if (std::memcmp(l->handle.rec.libref, l8, 8) == 0) return &l->handle;
  return nullptr;
}

// Several libraries may use one engine; the one assigned earliest is returned.
QEL_LIBHANDLE* Host::find_by_engine(const char* engine8) {
  for (auto& l : libs_)
    if (std::memcmp(l->handle.engine, engine8, 8) == 0) return &l->handle;
  return nullptr;
}

int Host::assign_from_module(const char* l8, const char* engine8, const char* path, int pathlen) {
  std::string err;
  // The module's fields are blank-padded to 8 characters with no closing null, so they are copied
  // by length and trimmed before libname pads them again.
  int32_t rc = libname(rtrim(std::string(l8, 8)), rtrim(std::string(engine8, 8)),
                       std::string(path, size_t(std::min(pathlen, kMaxPath))), {}, err);
  if (!err.empty()) msgs_.host_line("ERROR: " + err);
  return rc;
}

int32_t Host::libname(const std::string& libref, const std::string& engine_name, const std::string& path,
                      const std::vector<ProgToken>& options, std::string& err) {
  QEL_LIBREC rec{};
  if (!libref8(libref, rec.libref)) {
    err = "the libref \"" + libref + "\" is longer than 8 characters";
    return -1;
  }
  rec.ctx = ctx_handle_;
  // The engine and its two assignment routines are checked before the old library is cleared, so
  // an unknown engine leaves the old assignment in place. A refusal after the clear leaves the
  // libref unassigned.
  Engine* e = engine(engine_name, err);
  if (!e) return -1;
  auto yhelpar = as<QEL_YHELPAR_FN>(e->slot(QEL_EV_YHELPAR));
  auto yhelasg = as<QEL_YHELASG_FN>(e->slot(QEL_EV_YHELASG));
  if (!yhelpar || !yhelasg) {
    err = "engine " + e->name + " offers no library assignment";
    return -1;
  }
  // A LIBNAME of a libref that is assigned replaces its library, whatever
  // the engine: the old one is cleared first, so that the new one is
  // assigned with its own options alone (the frame's entry of the old one
  // would take the new options beside its own) and the old library state is
  // released by its engine.
  if (library(libref) != nullptr) {
    std::string ignored;
    clear(libref, ignored);
  }

  QEL_TOKSTREAM ts;
  std::vector<std::string> texts;
  build_tokstream(ts, options, texts);
  ENG_LIBENTRY* entry = nullptr;
  // Each yhelpar call takes some tokens and reports how many, and the stream moves on by that
  // count. Every round must consume at least one token, so the guard on the number of options is
  // enough to end the loop. `entry` is carried from call to call and then given to yhelasg.
  for (size_t guard = 0; tokstream_left(ts) > 0 && guard <= options.size(); ++guard) {
    int32_t consumed = 0;
    int32_t rc = yhelpar(e->frame, &rec, &ts, &consumed, &entry);
    if (rc != 0) return rc;
    if (consumed <= 0) break;  // the engine takes no options
    tokstream_seek(ts, ts.pos + size_t(consumed));
  }

  std::vector<char> pbuf(path.begin(), path.end());
  pbuf.push_back('\0');
  char* pp = pbuf.data();
  int32_t plen = int32_t(std::min<size_t>(path.size(), size_t(kMaxPath)));
  int32_t flags = 0;
  // Path and length go by address, so the engine may put its own in their place. What comes back
  // is copied into lib->path, because `pp` may still point into pbuf, which is gone on return.
  int32_t rc = yhelasg(e->frame, &rec, nullptr, &pp, &plen, entry, &flags);
  if (rc != 0) return rc;
  libs_.push_back(std::make_unique<Library>());
  Library* lib = libs_.back().get();
  lib->engine = e;
  lib->libref = upper(libref);
  lib->path = pp && plen > 0 ? std::string(pp, strnlen(pp, size_t(std::min(plen, kMaxPath)))) : std::string();
  lib->handle = QEL_LIBHANDLE{};
  // Copied after the engine calls, so anything the engine stored in the record is there again when
  // clear passes it to yheldas.
  lib->handle.rec = rec;
  std::memset(lib->handle.engine, ' ', 8);
  std::memcpy(lib->handle.engine, e->name.data(), std::min<size_t>(e->name.size(), 8));
  lib->handle.frame = e->frame;
  // Points into lib->path, which must not be changed while the handle is in use.
  lib->handle.path = lib->path.c_str();
  lib->handle.pathlen = int32_t(lib->path.size());
  return 0;
}

int32_t Host::clear(const std::string& libref, std::string& err) {
  Library* lib = library(libref);
  if (!lib) {
    err = "libref " + upper(libref) + " is not assigned";
    return -1;
  }
  int32_t rc = 0;
  // The engine is called while the record still exists. The library is then removed whatever the
  // engine answers, and its result is only passed on.
  if (auto yheldas = as<QEL_YHELDAS_FN>(lib->engine->slot(QEL_EV_YHELDAS))) rc = yheldas(lib->engine->frame, &lib->handle.rec);
  libs_.erase(std::find_if(libs_.begin(), libs_.end(), [&](auto& l) { return l.get() == lib; }));
  return rc;
}

// ---- Members ---------------------------------------------------------------------

int32_t Host::open_member(const std::string& libref, const std::string& member, int32_t mode,
                          std::unique_ptr<OpenMember>& out, std::string& err, bool want_describe) {
  out.reset();
  Library* lib = library(libref);
  if (!lib) {
    err = "libref " + upper(libref) + " is not assigned";
    return -1;
  }
  if (member.empty() || member.size() > 32) {
    err = "the member name \"" + member + "\" is not valid";
    return -1;
  }
  auto yoeopen = as<QEL_YOEOPEN_FN>(lib->engine->slot(QEL_EV_YOEOPEN));
  if (!yoeopen) {
    err = "engine " + lib->engine->name + " offers no member open";
    return -1;
  }
  // The engine is given the address of `open` inside this object. Later moves pass on only the
  // pointer, so that address holds until close_member.
  auto m = std::make_unique<OpenMember>();
  m->lib = lib;
  m->pool = pools_.create("member", false);
  std::memcpy(m->req.libref, lib->handle.rec.libref, 8);
  m->req.ctx = ctx_handle_;
  std::string name = upper(member);
  m->req.namelen = int16_t(name.size());
  std::memset(m->req.name, ' ', 32);
  std::memcpy(m->req.name, name.data(), name.size());
  std::memcpy(m->req.memtype, "DATA    ", 8);
  m->req.openmode = mode;
  m->req.pool = m->pool;
  int32_t rc = yoeopen(lib->engine->frame, &m->open, &m->req);
  if (rc != 0) {
    // The member was never opened, so only the pool is released. Once yoeopen has succeeded,
    // failures must go through close_member instead, which also tells the engine.
    pools_.destroy(m->pool);
    return rc;
  }
  if (want_describe) {
    auto yveprjl = as<QEL_YVEPRJL_FN>(lib->engine->slot(QEL_EV_YVEPRJL));
    auto yveprje = as<QEL_YVEPRJE_FN>(lib->engine->slot(QEL_EV_YVEPRJE));
    auto yoeload = as<QEL_YOELOAD_FN>(lib->engine->slot(QEL_EV_YOELOAD));
    if (!yveprjl || !yveprje || !yoeload) {
      err = "engine " + lib->engine->name + " offers no variable descriptions";
      close_member(m);
      return -1;
    }
    int32_t nv = m->open.nvars;
    // Checked before the attribute array is sized from it.
    if (nv < 0 || nv > kMaxVars) {
      err = "the member reports " + std::to_string(nv) + " variables";
      close_member(m);
      return -1;
    }
    m->attrs.assign(size_t(nv), QEL_VARATTR{});
    // The array must be in place before yveprjl is called, as the open block is all that routine
    // is given here.
    m->open.attrs = nv > 0 ? m->attrs.data() : nullptr;
    rc = yveprjl(&m->open, nullptr, nullptr);
    // For this call QEL_RC_VARLIST is the success code; 0 is not accepted.
    if (rc != QEL_RC_VARLIST) {
      close_member(m);
      return rc;
    }
    int64_t reclen = 0;
    rc = yveprje(&m->open, &reclen);
    if (rc == 0) rc = yoeload(&m->open);
    if (rc != 0) {
      close_member(m);
      return rc;
    }
    if (reclen < 0 || reclen > kMaxReclen) {
      err = "the member reports a record length of " + std::to_string(reclen);
      close_member(m);
      return -1;
    }
    m->reclen = reclen;
    describe(*m);
  }
  out = std::move(m);
  return 0;
}

// Copies label and variables out of the engine's structures into strings of the host's own. Each
// length is clamped first, so a negative one gives an empty text and one that is too long stops at
// the field's limit.
void Host::describe(OpenMember& m) {
  m.vars.clear();
  QEL_LABEL256 lab{};
  if (info(m, 14, &lab) == 0)
    m.label = rtrim(std::string(lab.text, strnlen(lab.text, size_t(std::clamp<int>(lab.len, 0, 256)))));
  // Stays 0 if the engine does not answer, which leaves the list empty. Otherwise the count is
  // capped at the number of attributes prepared when the member was opened.
  int32_t n = 0;
  info(m, 95, &n);
  n = std::min<int32_t>(n, int32_t(m.attrs.size()));
  for (int32_t i = 0; i < n && m.open.vars; ++i) {
    const QEL_VARREC* r = m.open.vars[i];
    // Null entries are skipped, so m.vars can be shorter than the engine's count and its indexes
    // may differ from the engine's.
    if (!r) continue;
    VarInfo v;
    if (r->name) v.name = rtrim(std::string(r->name, strnlen(r->name, size_t(std::clamp<int>(r->namelen, 0, 32)))));
    if (r->label) v.label = rtrim(std::string(r->label, strnlen(r->label, size_t(std::clamp<int>(r->lablen, 0, 256)))));
    v.type = r->type;
    v.offset = r->offset;
    v.length = r->length;
    std::string fname;
    if (r->fmtname) fname = rtrim(std::string(r->fmtname, strnlen(r->fmtname, size_t(std::clamp<int>(r->fmtlen, 0, 32)))));
    // Builds NAMEw.d text: name DATE with width 9 and no decimals gives "DATE9.", no name with
    // width 8 and decimals 2 gives "8.2". With neither name nor width the format stays empty.
    if (!fname.empty() || r->fmtw > 0) {
      v.format = fname + (r->fmtw > 0 ? std::to_string(r->fmtw) : "") + "." + (r->fmtd > 0 ? std::to_string(r->fmtd) : "");
    }
    m.vars.push_back(std::move(v));
  }
  m.described = true;
}

int32_t Host::info(OpenMember& m, int32_t code, void* buf) {
  auto yoeinfo = as<QEL_YOEINFO_FN>(m.lib->engine->slot(QEL_EV_YOEINFO));
  return yoeinfo ? yoeinfo(&m.open, code, buf) : -1;
}

// Sets only the open block and the request type. Other fields are the caller's, both those the
// request needs and those the engine fills in.
int32_t Host::data_request(OpenMember& m, int slot, int32_t reqtype, QEL_DATAREQ& dr) {
  auto fn = as<QEL_DATAREQ_FN>(m.lib->engine->slot(slot));
  if (!fn) return -1;
  dr.open = &m.open;
  dr.reqtype = reqtype;
  return fn(&dr);
}

// Appends to `rows` without clearing it, reclen bytes per observation. A negative `max` reads to
// the end. End of data counts as success, so compare `nread` with `max` to notice it; after an
// error `nread` still tells how many rows were added.
int32_t Host::read(OpenMember& m, long long max, std::vector<unsigned char>& rows, long long& nread) {
  nread = 0;
  auto yoeget = as<QEL_DATAREQ_FN>(m.lib->engine->slot(QEL_EV_YOEGET));
  if (!yoeget) return -1;
  while (max < 0 || nread < max) {
    QEL_DATAREQ dr{};
    dr.open = &m.open;
    dr.reqtype = QEL_REQ_NEXT;
    int32_t rc = yoeget(&dr);
    if (rc == QEL_RC_END) return 0;
    if (rc != 0) return rc;
    // An engine may hand over the observation with the request or leave it in the buffer of the
    // open block; the request's pointer wins.
    const void* obs = dr.obs ? dr.obs : m.open.obsbuf;
    if (!obs && m.reclen > 0) return -1;
    const unsigned char* p = static_cast<const unsigned char*>(obs);
    rows.insert(rows.end(), p, p + m.reclen);
    ++nread;
  }
  return 0;
}

int32_t Host::reopen(OpenMember& m, int32_t mode) {
  auto fn = as<QEL_YOEROPN_FN>(m.lib->engine->slot(QEL_EV_YOEROPN));
  if (!fn) return -1;
  int32_t rc = fn(&m.open, mode);
  // The copied descriptions are refreshed, as they would otherwise still be those of the earlier
  // open. A member opened without descriptions stays without them.
  if (rc == 0 && m.described) describe(m);
  return rc;
}

int32_t Host::close_member(std::unique_ptr<OpenMember>& m, int32_t code) {
  if (!m) return 0;
  int32_t rc = 0;
  if (auto fn = as<QEL_YOECLOS_FN>(m->lib->engine->slot(QEL_EV_YOECLOS))) rc = fn(&m->open, code);
  // Destroyed only after the engine's close, since the engine was given this pool at open. The
  // member is released even if the close fails, and a null member is accepted and gives 0.
  pools_.destroy(m->pool);
  m.reset();
  return rc;
}

// ---- Directory ---------------------------------------------------------------------

int32_t Host::walk(const std::string& libref, std::vector<std::pair<std::string, std::string>>& members,
                   std::string& err, long long max_members) {
  Library* lib = library(libref);
  if (!lib) {
    err = "libref " + upper(libref) + " is not assigned";
    return -1;
  }
  Engine* e = lib->engine;
  auto ydedopn = as<QEL_YDEDOPN_FN>(e->slot(QEL_EV_YDEDOPN));
  auto ydedrd = as<QEL_YDEDRD_FN>(e->slot(QEL_EV_YDEDRD));
  auto ydedcls = as<QEL_YDEDCLS_FN>(e->slot(QEL_EV_YDEDCLS));
  if (!ydedopn || !ydedrd || !ydedcls) {
    err = "engine " + e->name + " offers no directory walk";
    return -1;
  }
  // The walk works on a copy, so nothing the engine writes to the record reaches the assigned
  // library.
  QEL_LIBREC rec = lib->handle.rec;
  QEL_DIRREQ dreq{&rec, nullptr};
  int32_t rc = ydedopn(e->frame, &dreq);
  // Opening a directory reports success as QEL_RC_DIROPEN, so rc is set to 0 afterwards to become
  // the result of the walk.
  if (rc != QEL_RC_DIROPEN) return rc;
  rc = 0;
  for (long long n = 0;; ++n) {
    // With max_members 2 the rounds n = 0 and 1 read and n = 2 stops; a negative value sets no
    // such limit.
    if (max_members >= 0 && n >= max_members) break;
    if (n >= kMaxWalk) {
      err = "the directory walk did not end";
      rc = -1;
      break;
    }
    QEL_NAME32 nm{};
    char type8[8];
    std::memset(type8, ' ', 8);
    int32_t r = ydedrd(dreq.walk, &nm, type8);
    if (r == QEL_RC_END) break;
    // Leaves the loop rather than the method, so that ydedcls still closes the walk. Names
    // gathered so far stay in `members`.
    if (r != 0) { rc = r; break; }
    members.emplace_back(rtrim(std::string(nm.text, size_t(std::clamp<int>(nm.len, 0, 32)))), rtrim(std::string(type8, 8)));
  }
  ydedcls(dreq.walk, 0);
  return rc;
}

int32_t Host::exists(const std::string& libref, const std::string& member, std::string& err) {
  Library* lib = library(libref);
  if (!lib) {
    err = "libref " + upper(libref) + " is not assigned";
    return -1;
  }
  auto fn = as<QEL_YDEXIST_FN>(lib->engine->slot(QEL_EV_YDEXIST));
  if (!fn) return -1;
  QEL_MEMREQ req{};
  std::memcpy(req.libref, lib->handle.rec.libref, 8);
  req.ctx = ctx_handle_;
  // A longer name is cut to 32 characters and looked up in that form, whereas open_member refuses
  // it.
  std::string name = upper(member).substr(0, 32);
  req.namelen = int16_t(name.size());
  std::memset(req.name, ' ', 32);
  std::memcpy(req.name, name.data(), name.size());
  std::memcpy(req.memtype, "DATA    ", 8);
  // The engine's code is returned as it is, and `err` stays unchanged.
  return fn(lib->engine->frame, &req, nullptr);
}

void Host::terminate() {
  // Libraries go first because clear needs the engine's slots, which slot withholds once
  // `terminated` is set. The loop ends because clear removes the library on every path that finds
  // it. The libref passed is a string inside that library, so clear must not read it after the
  // erase.
  while (!libs_.empty()) {
    std::string err;
    clear(libs_.front()->libref, err);
  }
  for (auto& e : engines_) {
    if (!e->frame || e->terminated) continue;
    if (auto fn = as<QEL_YHETERM_FN>(e->slot(QEL_EV_YHETERM))) fn(e->frame);
    // Set even when the engine offers no termination routine. It makes a second terminate harmless
    // and lets engine() refuse the name from then on.
    e->terminated = true;
  }
}

std::string describe_result(int32_t rc) {
  struct Name { int32_t rc; const char* text; };
  static const Name names[] = {
      {QEL_RC_OK, "success"},
      {QEL_RC_END, "end of data"},
      {QEL_RC_NOMEM, "out of memory"},
      {QEL_RC_ENGFAIL, "engine failure"},
      {QEL_RC_NOMEMBER, "member does not exist"},
      {QEL_RC_BADOPT, "LIBNAME option not valid"},
      {QEL_RC_NOREFLIB, "the libref given as path is not assigned"},
      {QEL_RC_BADPOINT, "position not known to the engine"},
      {QEL_RC_UNSUPP, "request not supported"},
      {QEL_RC_BADREQ, "request type not known"},
      {QEL_RC_ASGREF, "assignment refused"},
      {QEL_RC_DIRNOLIB, "library not known to the engine"},
      {QEL_RC_OPNNOLIB, "library not known to the engine"},
      {QEL_RC_EMPTYPATH, "empty path"},
      {-1, "refused by the stand-in"},
  };
  // The first row with the code wins. A code not in the table is shown as its number alone;
  // negative codes appear in two's complement, so -1 starts with 0xFFFFFFFF.
  for (const Name& n : names)
    if (n.rc == rc) return hex(rc) + " " + n.text;
  return hex(rc);
}

}  // namespace qelhost
