#include "msglog.h"

#include <cstring>

#include "qel_services.h"

namespace qelhost {

namespace {

constexpr int kMaxArgs = 64;
constexpr size_t kMaxText = 64 * 1024;

struct Text {
  int set, number;
  const char* format;
};

// The stand-in's own texts. Arguments are as the modules pass them; "%*s" is
// a length and a text.
const Text kTexts[] = {
    {705, 3, "%3zKEVR access library %s version %d.%d.%d of %d."},
    {705, 5, "%1zA libref may not begin with the character \"%s\"."},
    {705, 7, "%1zExpecting \"=\" after the LIBNAME option %*s."},
    {705, 9, "%3zThe link path is opened for linked reads."},
    {705, 10, "%1zThe engine could not allocate memory."},
    {705, 12, "%1zThe KEVR access library could not be initialised."},
    {705, 14, "%1zThe database in %s could not be opened for SETID %d."},
    {705, 16, "%1zThe member definitions could not be loaded."},
    {705, 20, "%1zThe library could not be de-assigned."},
    {939, 8, "%1zThe value of the LIBNAME option %*s is longer than 256 characters."},
};

std::string trim_nl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string show_args(const std::vector<QArg>& a) {
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) out += ", ";
    switch (a[i].kind) {
      case QArg::INT: out += std::to_string(a[i].i); break;
      case QArg::DBL: out += qel_format("%g", {a[i]}); break;
      case QArg::STR: out += a[i].null_str ? "(null)" : "\"" + a[i].s + "\""; break;
      case QArg::PTR: out += qel_format("%p", {a[i]}); break;
    }
  }
  return out;
}

// A text of at most `len` characters (stopping at a NUL), for lengths that
// include the terminator.
std::string counted(const char* t, int len) {
  if (!t || len <= 0) return {};
  return std::string(t, strnlen(t, std::min<size_t>(size_t(len), kMaxText)));
}

}  // namespace

std::vector<QArg> copy_args(const char* format, int nargs, const QEL_ARG* args) {
  std::vector<QArg> out;
  if (!args || nargs <= 0) return out;
  if (nargs > kMaxArgs) nargs = kMaxArgs;
  std::vector<QArgSlot> slots;
  if (format) slots = qel_format_slots(format);
  for (int i = 0; i < nargs; ++i) {
    const QEL_ARG& a = args[i];
    QArg q;
    switch (a.kind) {
      case QEL_ARG_INT: q.kind = QArg::INT; q.i = a.i; break;
      case QEL_ARG_DOUBLE: q.kind = QArg::DBL; q.d = a.d; break;
      case QEL_ARG_PTR: q.kind = QArg::PTR; q.i = static_cast<long long>(reinterpret_cast<uintptr_t>(a.p)); break;
      case QEL_ARG_TEXT: {
        q.kind = QArg::STR;
        if (!a.s) { q.null_str = true; break; }
        bool after_int = i > 0 && args[i - 1].kind == QEL_ARG_INT;
        bool is_counted = format ? (size_t(i) < slots.size() && slots[size_t(i)].counted) : after_int;
        size_t limit = kMaxText;
        if (is_counted && after_int) limit = args[i - 1].i > 0 ? std::min<size_t>(size_t(args[i - 1].i), kMaxText) : 0;
        q.s.assign(a.s, strnlen(a.s, limit));
        break;
      }
      default:
        q.kind = QArg::INT;
        q.i = 0;
        break;
    }
    out.push_back(std::move(q));
  }
  return out;
}

const char* MessageLog::text_of(int set, int number) {
  for (const Text& t : kTexts)
    if (t.set == set && t.number == number) return t.format;
  return nullptr;
}

void MessageLog::emit(const std::string& text) {
  if (out_) *out_ << text << '\n';
}

void MessageLog::host_line(const std::string& text) { emit(text); }

int MessageLog::ypmlog(int set, int number, int nargs, const QEL_ARG* args) {
  MsgRecord r;
  r.kind = MsgRecord::YPMLOG;
  r.set = set;
  r.number = number;
  const char* fmt = text_of(set, number);
  r.args = copy_args(fmt, nargs, args);
  if (fmt) {
    r.text = trim_nl(qel_format(fmt, r.args));
  } else {
    r.text = "NOTE: Message " + std::to_string(set) + "/" + std::to_string(number);
    if (!r.args.empty()) r.text += " (" + show_args(r.args) + ")";
    r.text += ".";
  }
  emit(r.text);
  records_.push_back(std::move(r));
  return 0;
}

int MessageLog::xpslog(const char* format, int nargs, const QEL_ARG* args) {
  MsgRecord r;
  r.kind = MsgRecord::XPSLOG;
  r.args = copy_args(format, nargs, args);
  r.text = trim_nl(qel_format(format, r.args));
  emit(r.text);
  records_.push_back(std::move(r));
  return 0;
}

int MessageLog::xprrlog(int kind, int32_t code) {
  MsgRecord r;
  r.kind = MsgRecord::XPRRLOG;
  r.set = kind;
  r.number = code;
  r.text = qel_format("ERROR: A QEL service failed with code 0x%08X.", {QArg::of_int(uint32_t(code))});
  emit(r.text);
  records_.push_back(std::move(r));
  return 0;
}

int MessageLog::ypsstr(char* buf, int size, const char* format, int nargs, const QEL_ARG* args) {
  MsgRecord r;
  r.kind = MsgRecord::YPSSTR;
  r.args = copy_args(format, nargs, args);
  r.text = qel_format(format, r.args);
  int n = 0;
  if (buf && size > 0) {
    n = int(std::min<size_t>(r.text.size(), size_t(size) - 1));
    std::memcpy(buf, r.text.data(), size_t(n));
    buf[n] = '\0';
  }
  records_.push_back(std::move(r));
  return n;
}

int MessageLog::wrmksub(int kind, const char* text, int len, const char* text2, int len2) {
  MsgRecord r;
  r.kind = MsgRecord::WRMKSUB;
  r.set = kind;
  std::string t1 = counted(text, len), t2 = counted(text2, len2);
  r.args.push_back(QArg::of_str(t1));
  r.args.push_back(QArg::of_int(len));
  if (kind == 2) {
    r.args.push_back(QArg::of_str(t2));
    r.args.push_back(QArg::of_int(len2));
    std::string eng = t2;
    while (!eng.empty() && eng.back() == ' ') eng.pop_back();
    r.text = "ERROR: The engine " + eng + " does not supply the routine " + t1 + ".";
  } else {
    // An engine's text for the request is an error; texts that QEL formatted
    // already carry their severity.
    bool marked = t1.rfind("ERROR:", 0) == 0 || t1.rfind("WARNING:", 0) == 0 || t1.rfind("NOTE:", 0) == 0;
    r.text = kind == 1 && !marked ? "ERROR: " + t1 : t1;
  }
  emit(r.text);
  records_.push_back(std::move(r));
  return 0;
}

int MessageLog::ypsout(const char* format, int nargs, const QEL_ARG* args) {
  MsgRecord r;
  r.kind = MsgRecord::YPSOUT;
  r.args = copy_args(format, nargs, args);
  r.text = trim_nl(qel_format(format, r.args));
  emit(r.text);
  records_.push_back(std::move(r));
  return 0;
}

int MessageLog::count(int set, int number) const {
  int n = 0;
  for (const MsgRecord& r : records_)
    if (r.kind == MsgRecord::YPMLOG && r.set == set && r.number == number) ++n;
  return n;
}

std::string MessageLog::last_request_error() const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it)
    if (it->kind == MsgRecord::WRMKSUB && it->set == 1) return it->text;
  return {};
}

}  // namespace qelhost
