// Functions, informats and formats by name, as a program calls them through
// %sysfunc: the libraries QEL searches, the lookup of a name in their
// descriptor tables, and the calls with QEL's argument blocks. An informat
// or format is first called for its definition (QEL's check of width and
// decimals), then for the conversion.
#include <cctype>
#include <cstring>

#include "host.h"
#include "internal.h"
#include "ownformats.h"

namespace qelhost {

namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// may hold for bytes above 127.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* kind_word(char kind) { return kind == 'F' ? "function" : kind == 'I' ? "informat" : "format"; }

}  // namespace

// ---- Descriptor rows -------------------------------------------------------------

int FmtLib::rows() const { return descriptor ? static_cast<const QEL_FMTDESC*>(descriptor)->count : 0; }
int FmtLib::rowsize() const { return descriptor ? static_cast<const QEL_FMTDESC*>(descriptor)->rowsize : 0; }

// Gives a row only when the table's row size is that of a function row, so an informat or format
// table is not read through the wrong type. A row outside 0 to rows() - 1 gives nullptr, and so
// does a library without a descriptor, whose row size counts as 0.
const QEL_FUNC_ROW* FmtLib::func_row(int row) const {
  if (rowsize() != int(sizeof(QEL_FUNC_ROW)) || row < 0 || row >= rows()) return nullptr;
  return static_cast<const QEL_FUNC_ROW*>(static_cast<const QEL_FMTDESC*>(descriptor)->table) + row;
}

const QEL_FMT_ROW* FmtLib::fmt_row(int row) const {
  if (rowsize() != int(sizeof(QEL_FMT_ROW)) || row < 0 || row >= rows()) return nullptr;
  return static_cast<const QEL_FMT_ROW*>(static_cast<const QEL_FMTDESC*>(descriptor)->table) + row;
}

// Tries both row types and lets the row size pick the one that fits. strnlen bounds the read,
// since a name that fills its array has no closing null.
std::string FmtLib::row_name(int row) const {
  if (const QEL_FUNC_ROW* f = func_row(row)) return std::string(f->name, strnlen(f->name, sizeof f->name));
  if (const QEL_FMT_ROW* f = fmt_row(row)) return std::string(f->name, strnlen(f->name, sizeof f->name));
  return {};
}

// Splits the text at its single dot, then walks back over the digits before it: "dollar10.2" has
// the head DOLLAR10, d stops at 6, and the result is name DOLLAR, width 10, decimals 2. Only
// trailing digits are width, so a name may hold digits of its own. A width or decimals left out
// becomes 0.
bool parse_fmtspec(const std::string& text, FmtSpec& out, std::string& err) {
  out = FmtSpec{};
  std::string t = upper(text);
  size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
  // The "$" is not kept, so "$5." and "5." give the same spec.
  if (!t.empty() && t[0] == '$') t.erase(0, 1);
  size_t dot = t.find('.');
  if (dot == std::string::npos || t.find('.', dot + 1) != std::string::npos) {
    err = "\"" + text + "\" is not an informat or format (NAMEw.d)";
    return false;
  }
  std::string head = t.substr(0, dot), dec = t.substr(dot + 1);
  size_t d = head.size();
  while (d > 0 && std::isdigit(static_cast<unsigned char>(head[d - 1]))) --d;
  std::string name = head.substr(0, d), width = head.substr(d);
  // A name, or none for QEL's w.d, which then needs its width.
  bool ok = name.empty() ? !width.empty()
                         : name.size() <= 31 && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  for (char c : dec) ok = ok && std::isdigit(static_cast<unsigned char>(c));
  // The length limits come before stoi so that it cannot overflow: 99999 is the largest width that
  // reaches it. The range check further down then refuses more than 32767, and also a written 0,
  // which would otherwise look like a width left out.
  if (!ok || width.size() > 5 || dec.size() > 2) {
    err = "\"" + text + "\" is not an informat or format (NAMEw.d)";
    return false;
  }
  out.name = name;
  out.width = width.empty() ? 0 : std::stoi(width);
  out.decimals = dec.empty() ? 0 : std::stoi(dec);
  if (!width.empty() && (out.width < 1 || out.width > 32767)) {
    err = "the width of \"" + text + "\" must be 1 to 32767";
    return false;
  }
  return true;
}

// ---- Lookup ----------------------------------------------------------------------

void Host::add_fmt_module(const std::string& name) {
  for (const std::string& m : fmt_modules_)
    if (m == name) return;
  fmt_modules_.push_back(name);
}

bool Host::find_routine(char kind, const std::string& name, RoutineRef& out, std::string& err, bool load) {
  out = RoutineRef{};
  // Informats and formats share one table layout, and a leading "@" marks the informats: informat
  // date is looked up as "@DATE", format date as "DATE".
  const std::string want = kind == 'I' ? "@" + upper(name) : upper(name);
  const int rowsize = kind == 'F' ? int(sizeof(QEL_FUNC_ROW)) : int(sizeof(QEL_FMT_ROW));
  auto search = [&](FmtLib* lib) {
    if (lib->rowsize() != rowsize) return false;
    for (int r = 0; r < lib->rows(); ++r) {
      std::string n = upper(lib->row_name(r));
      if (n != want || (kind == 'P' && !n.empty() && n[0] == '@')) continue;
      out.lib = lib;
      out.row = r;
      return true;
    }
    return false;
  };
  // The library that has the name is started to call it; one that does not
  // start cannot give the routine.
  auto found = [&](FmtLib* lib) {
    std::string e;
    if (fmt_start(*lib, e)) return true;
    out = RoutineRef{};
    err = std::string(kind_word(kind)) + " " + upper(name) + " cannot be called: " + e;
    return false;
  };
  // Tables already read come first, and the first one that has the name decides: if its library
  // does not start, the lookup fails and no other library is tried.
  for (auto& lib : fmtlibs_)
    if (search(lib.get())) return found(lib.get());
  std::string problems;
  for (const std::string& m : fmt_modules_) {
    // With `load` false the lookup stays with the tables read so far and opens no module.
    if (!load) break;
    bool loaded = false;
    for (auto& lib : fmtlibs_) loaded = loaded || lib->module->name == m;
    // A table read earlier was searched above, and a module without a file is passed over
    // silently. One whose file gives no table is kept in `problems`, which is reported only if the
    // name is found nowhere.
    if (loaded || module_file(m).empty()) continue;
    std::string e;
    FmtLib* lib = fmt_table(m, e);
    if (!lib) {
      problems += "; " + e;
      continue;
    }
    if (search(lib)) return found(lib);
  }
  err = std::string(kind_word(kind)) + " " + upper(name) + " is not known" + problems;
  return false;
}

// ---- Calls -----------------------------------------------------------------------

int32_t Host::function(const std::string& name, const std::vector<double>& args, double& result, std::string& err) {
  result = qel_missing('.');
  RoutineRef ref;
  if (!find_routine('F', name, ref, err)) return -1;
  const QEL_FUNC_ROW* row = ref.lib->func_row(ref.row);
  int n = int(args.size());
  // The argument block of call_function holds two values, so a third is refused even if the row
  // would allow it.
  if (n < row->minargs || n > row->maxargs || n > 2) {
    err = "function " + upper(name) + " takes " + std::to_string(row->minargs) +
          (row->maxargs != row->minargs ? " to " + std::to_string(row->maxargs) : std::string()) +
          (row->maxargs == 1 && row->minargs == 1 ? " argument" : " arguments") + ", not " + std::to_string(n);
    return -1;
  }
  // Arguments not given are passed as missing values, so the routine has two valid addresses in
  // any case.
  double a = n > 0 ? args[0] : qel_missing('.');
  double b = n > 1 ? args[1] : qel_missing('.');
  return call_function(*ref.lib, ref.row, a, b, result);
}

int32_t Host::informat(const std::string& text, const FmtSpec& spec, double& result, std::string& err) {
  result = qel_missing('.');
  RoutineRef ref;
  if (!find_routine('I', spec.name, ref, err)) return -1;
  const QEL_FMT_ROW* row = ref.lib->fmt_row(ref.row);
  int width = spec.width > 0 ? spec.width : row->defwidth;
  double ignored = 0;
  // The definition call gets an empty text and a throwaway result, so `result` stays missing if
  // the width or decimals are refused. Besides 0, only QEL_RC_DEF_DECLOW lets the conversion go
  // ahead.
  int32_t def = call_informat(*ref.lib, ref.row, std::string(), width, spec.decimals, ignored, QEL_FMT_DEFINITION);
  if (def != 0 && def != QEL_RC_DEF_DECLOW) {
    err = "informat " + spec.name + " does not take width " + std::to_string(width) + " and " +
          std::to_string(spec.decimals) + " decimals";
    return -1;
  }
  // An informat reads at most `width` characters of its input.
  std::string in = text.substr(0, size_t(width > 0 ? width : 0));
  return call_informat(*ref.lib, ref.row, in, width, spec.decimals, result, 0);
}

int32_t Host::format(double value, const FmtSpec& spec, std::string& field, std::string& err, bool load) {
  field.clear();
  // The host's own formats take precedence over a library's format of the same name and load no
  // module. They receive the width as written, 0 included, as there is no row to give a default.
  if (own_format(spec.name)) {
    if (own_format_write(value, spec.name, spec.width, spec.decimals, field)) return 0;
    err = "format " + (spec.name.empty() ? std::string("w.d") : spec.name) + " does not take width " +
          std::to_string(spec.width) + " and " + std::to_string(spec.decimals) + " decimals";
    return -1;
  }
  RoutineRef ref;
  if (!find_routine('P', spec.name, ref, err, load)) return -1;
  const QEL_FMT_ROW* row = ref.lib->fmt_row(ref.row);
  int width = spec.width > 0 ? spec.width : row->defwidth;
  std::string scratch;
  int32_t def = call_format(*ref.lib, ref.row, value, width, spec.decimals, scratch, QEL_FMT_DEFINITION);
  // Unlike informat, this refuses only the four width and decimals results; any other answer goes
  // on to the conversion, whose own result is returned.
  if (def == QEL_RC_DEF_NARROW || def == QEL_RC_DEF_WIDE || def == QEL_RC_DEF_DECLOW || def == QEL_RC_DEF_DECHIGH) {
    err = "format " + spec.name + " does not take width " + std::to_string(width) + " and " +
          std::to_string(spec.decimals) + " decimals";
    return -1;
  }
  return call_format(*ref.lib, ref.row, value, width, spec.decimals, field, 0);
}

}  // namespace qelhost
