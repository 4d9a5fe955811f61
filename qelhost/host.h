// The stand-in for QEL: it loads modules (dlopen with RTLD_LOCAL), hands them
// its service vector and control block through mcn_main, calls their entry
// routines, and drives engines through the frame's engine vector in the
// order QEL uses: LIBNAME (yhelpar per option, then yhelasg), member open,
// describe and read (yoeopen, yveprjl, yveprje, yoeget until end, yoeclos,
// then the member pool is deleted), reopen (yoeropn), directory walks
// (ydedopn, ydedrd until end, ydedcls), de-assign (yheldas) and termination
// (yheterm). Every result code is kept for the caller to interpret.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalog.h"
#include "datasets.h"
#include "listing.h"
#include "msglog.h"
#include "pool.h"
#include "program.h"
#include "qel_module.h"
#include "textfiles.h"

namespace qelhost {

// One loaded module image.
struct Module {
  std::string name;                 // module name (lower case)
  std::string path;                 // file it was loaded from
  void* dl = nullptr;               // dlopen handle
  const QEL_IMAGE_INFO* image = nullptr;
};

// One registered engine: a module entry of kind 2 that enginit accepted.
struct Engine {
  Module* module = nullptr;
  std::string name;                 // LIBNAME engine name, upper case
  QEL_LOADREC load{};
  int32_t result = 0;               // QEL's result word
  ENG_FRAME* frame = nullptr;
  bool terminated = false;
  QEL_ROUTINE slot(int n) const;    // a routine of the engine vector, or nullptr
};

// One function, informat or format library (kind 1).
struct FmtLib {
  Module* module = nullptr;
  QEL_ROUTINE entry = nullptr;      // the module's kind-1 entry routine
  void* descriptor = nullptr;       // what request type 1 returned
  void* routines = nullptr;         // what request type 2 returned; null until first needed
  // Rows of the descriptor table: count, and 56 (functions, from xfmuent)
  // or 54 (informats and formats, from xfmfent) bytes each; 0 for a
  // descriptor that no builder of this Host made.
  int rows() const;
  int rowsize() const;
  // The row's name (without the informat's "@" kept as it is), up to its NUL.
  std::string row_name(int row) const;
  const QEL_FUNC_ROW* func_row(int row) const;
  const QEL_FMT_ROW* fmt_row(int row) const;
};

// A routine found by name: its library and row.
struct RoutineRef {
  FmtLib* lib = nullptr;
  int row = -1;
};

// An informat or format as a program names it: NAME, width, ".", decimals
// ("KEVRDTD8.", "KEVRDRM17.", "KEVRDTM."). A width of 0 means the row's
// default width.
struct FmtSpec {
  std::string name;   // upper case, without "$"
  int width = 0;
  int decimals = 0;
};
bool parse_fmtspec(const std::string& text, FmtSpec& out, std::string& err);

// The descriptor record that xfmuent / xfmfent build for kind 1.
using FmtDescriptor = QEL_FMTDESC;

// An assigned library as QEL keeps it.
struct Library {
  QEL_LIBHANDLE handle{};           // what yylfind and yyhlfnd hand out
  Engine* engine = nullptr;
  std::string path;                 // as the engine accepted it
  std::string libref;               // upper case, without blanks
};

// One opened member, as QEL holds it between open and close.
struct OpenMember {
  Library* lib = nullptr;
  QEL_MEMREQ req{};
  QEL_OPENREC open{};
  std::vector<QEL_VARATTR> attrs;
  void* pool = nullptr;
  int64_t reclen = 0;
  std::vector<VarInfo> vars;
  std::string label;                // the member's label (information code 14)
  bool described = false;
};

// One Host stands for the QEL process: the service vector reaches the Host
// created last, so only one may exist at a time.
class Host {
 public:
  // Messages and the stand-in's own lines go to `log`.
  explicit Host(std::ostream* log);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* current();

  PoolSet& pools() { return pools_; }
  MessageLog& messages() { return msgs_; }
  DataSetStore& datasets() { return datasets_; }
  CatalogStore& catalogs() { return catalogs_; }
  FileRefs& files() { return files_; }
  QEL_SERVICES* services();
  QEL_CONTROL* control() { return &control_; }
  void* context_handle() const { return ctx_handle_; }

  void add_module_dir(const std::string& dir) { dirs_.push_back(dir); }
  void set_option(const std::string& name, int32_t value) { options_[name] = value; }
  bool option(const std::string& name, int32_t& value) const;

  // Loads a module by name ("qeletest") from the module directories, or
  // returns the one already loaded. nullptr with `err` set on failure.
  Module* load_module(const std::string& name, std::string& err);
  // The file of a module in the module directories, or empty.
  std::string module_file(const std::string& name) const;
  // Loads a module from a file path under its own module name.
  Module* load_module_file(const std::string& name, const std::string& path, std::string& err);
  // The engine of a LIBNAME engine name, loading its module on first use.
  Engine* engine(const std::string& engine_name, std::string& err);
  // The entry routine of kind 1 of a module, with its descriptor (request 1)
  // and routine vector (request 2).
  FmtLib* fmtlib(const std::string& module, std::string& err);
  // As QEL uses a library: its descriptor table when a name is looked up
  // (request 1), its routine vector only when one of its routines is to be
  // called (request 2, which may assign a library the routines need);
  // fmt_start asks again after a request that gave none.
  FmtLib* fmt_table(const std::string& module, std::string& err);
  bool fmt_start(FmtLib& lib, std::string& err);
  // Calls routine `row` (0-based) of a library as QEL does, with QEL's call
  // blocks; -1 when the row is outside the library's table. A function gets
  // one or two argument values; an informat reads `text`; a format writes
  // its field of `width` characters into `field`.
  int32_t call_function(const FmtLib& lib, int row, double a, double b, double& result);
  int32_t call_informat(const FmtLib& lib, int row, const std::string& text, int width,
                        int decimals, double& result, int flags = 0);
  int32_t call_format(const FmtLib& lib, int row, double value, int width, int decimals,
                      std::string& field, int flags = 0);

  // ---- Functions, informats and formats by name (fmtcalls.cpp) ----
  // The modules QEL searches for a function, informat or format, in order
  // (by default the three date modules uwukevrd, uwikevrd, uwfkevrd). Each
  // is loaded the first time a name is looked up; a module that is not in
  // the module directories is passed over.
  void add_fmt_module(const std::string& name);
  void set_fmt_modules(std::vector<std::string> names) { fmt_modules_ = std::move(names); }
  const std::vector<std::string>& fmt_modules() const { return fmt_modules_; }
  // Finds a function (kind 'F'), informat ('I', its table name begins with
  // "@") or format ('P') by name; false with `err` when none has it.
  bool find_routine(char kind, const std::string& name, RoutineRef& out, std::string& err, bool load = true);
  // As %sysfunc calls them. A stand-in refusal (unknown name, wrong number
  // of arguments, a width the definition call refuses) is -1 with `err`;
  // otherwise the routine's own result code.
  int32_t function(const std::string& name, const std::vector<double>& args, double& result, std::string& err);
  int32_t informat(const std::string& text, const FmtSpec& spec, double& result, std::string& err);
  // `load` false: only the libraries loaded so far are searched (proc print
  // shows formatted values without loading a library for them).
  int32_t format(double value, const FmtSpec& spec, std::string& field, std::string& err, bool load = true);

  // ---- Library level: the result code of the frame, or of the stand-in ----
  // Tokens of the options follow the LIBNAME statement's syntax.
  int32_t libname(const std::string& libref, const std::string& engine, const std::string& path,
                  const std::vector<ProgToken>& options, std::string& err);
  int32_t clear(const std::string& libref, std::string& err);
  Library* library(const std::string& libref);
  const std::vector<std::unique_ptr<Library>>& libraries() const { return libs_; }

  // ---- Member level ----
  // Opens (yoeopen) and, when `describe`, describes (yveprjl, yveprje, yoeload).
  int32_t open_member(const std::string& libref, const std::string& member, int32_t mode,
                      std::unique_ptr<OpenMember>& out, std::string& err, bool describe = true);
  // Reads up to `max` observations (-1: to the end) with yoeget, appending
  // each whole observation to `rows`. 0 at the end of data, else the result.
  int32_t read(OpenMember& m, long long max, std::vector<unsigned char>& rows, long long& nread);
  // One data request through a slot (yoeget, yoepnt, yoenote).
  int32_t data_request(OpenMember& m, int slot, int32_t reqtype, QEL_DATAREQ& dr);
  int32_t reopen(OpenMember& m, int32_t mode);
  // yoeclos, then the member pool is deleted.
  int32_t close_member(std::unique_ptr<OpenMember>& m, int32_t code = 0);
  int32_t info(OpenMember& m, int32_t code, void* buf);

  // ---- Directory level ----
  // Walks the members; stops after `max_members` (-1: all) and closes the
  // walk with ydedcls either way.
  int32_t walk(const std::string& libref, std::vector<std::pair<std::string, std::string>>& members,
               std::string& err, long long max_members = -1);
  int32_t exists(const std::string& libref, const std::string& member, std::string& err);

  // De-assigns every library and terminates every engine (yheldas, yheterm).
  void terminate();

  // ---- Used by the service vector ----
  QEL_LIBHANDLE* find_libhandle(void* ctx, const char* libref8);
  QEL_LIBHANDLE* find_by_engine(const char* engine8);
  int assign_from_module(const char* libref8, const char* engine8, const char* path, int pathlen);
  void* keep_descriptor(int kind, int count, const void* table, void* const* routines, int rowsize);
  // The rows of a descriptor this Host made, or 0.
  int descriptor_rowsize(const void* descriptor) const;
  // The routines of a vector this Host made, or -1.
  int routine_count(const void* vector) const;

  // Blank-padded upper-case 8-character libref; false when it does not fit.
  static bool libref8(const std::string& libref, char out[8]);

 private:
  void describe(OpenMember& m);
  PoolSet pools_;
  MessageLog msgs_;
  DataSetStore datasets_;
  CatalogStore catalogs_;
  FileRefs files_;
  std::vector<std::string> fmt_modules_{"uwukevrd", "uwikevrd", "uwfkevrd"};
  QEL_CONTROL control_{};
  QEL_CTXREC ctxrec_{};
  char ctx_token_ = 0;
  void* ctx_handle_ = nullptr;
  std::vector<std::string> dirs_;
  std::map<std::string, int32_t> options_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<std::unique_ptr<Engine>> engines_;
  std::vector<std::unique_ptr<FmtLib>> fmtlibs_;
  std::vector<std::unique_ptr<Library>> libs_;
  std::vector<std::unique_ptr<FmtDescriptor>> descriptors_;
  std::vector<std::unique_ptr<std::vector<void*>>> vectors_;
};

// Names of the frame's result codes, for messages ("0x80403806 assign refused").
std::string describe_result(int32_t rc);

}  // namespace qelhost
