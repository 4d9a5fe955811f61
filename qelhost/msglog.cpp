/*
 * Formats the messages and print lines that modules send, and keeps a record of them with their
 * arguments copied into owned values, so a record outlives the caller's buffers. Log messages are
 * written at once through emit, while print-file lines wait in a queue until a flush. Formatting
 * into a caller's buffer is recorded but not printed. A service can store the detail of a failure
 * first, and the later report of the same code then shows that detail instead of the generic text.
 */
#include "msglog.h"

#include <cstring>

#include "qel_services.h"

namespace qelhost {

namespace {

constexpr int kMaxArgs = 64;
constexpr size_t kMaxText = 64 * 1024;
constexpr size_t kMaxPending = 100000;

// Final newlines go because emit adds one of its own; keeping them would leave blank lines in the
// log.
std::string trim_nl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Used for numbered messages without a text, so their arguments still show up in the log. Strings
// are quoted to tell them from numbers.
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
  // strnlen keeps the read within `len` even when the text has no NUL, and a null pointer or a
  // length of zero or less gives an empty string.
  if (!t || len <= 0) return {};
  return std::string(t, strnlen(t, std::min<size_t>(size_t(len), kMaxText)));
}

}  // namespace

// The format is consulted before any text is read, since it decides how far each text may be read.
// Arguments past the 64th are dropped.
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
        // A format decides whether the preceding integer is a length or a value of its own;
        // without one, a preceding integer is taken as the length. So 5 followed by "ABCDEFGH" and
        // no format is kept as "ABCDE".
        bool is_counted = format ? (size_t(i) < slots.size() && slots[size_t(i)].counted) : after_int;
        size_t limit = kMaxText;
        // A length of zero or less gives an empty text. A counted text with no integer before it
        // keeps the general limit.
        if (is_counted && after_int) limit = args[i - 1].i > 0 ? std::min<size_t>(size_t(args[i - 1].i), kMaxText) : 0;
        if (format && size_t(i) < slots.size() && slots[size_t(i)].maxlen > 0)
          limit = std::min<size_t>(limit, size_t(slots[size_t(i)].maxlen));
        // Stops at the first NUL or at the limit, so a counted text needs no terminator.
        q.s.assign(a.s, strnlen(a.s, limit));
        break;
      }
      default:
        // An unknown kind still takes a place, as integer 0, so that the arguments after it stay
        // in step with the format's directives.
        q.kind = QArg::INT;
        q.i = 0;
        break;
    }
    out.push_back(std::move(q));
  }
  return out;
}

// Without an output stream nothing is printed, but the callers still add their records.
void MessageLog::emit(const std::string& text) {
  if (out_) *out_ << text << '\n';
}

void MessageLog::host_line(const std::string& text) { emit(text); }

int MessageLog::ypmlog(int set, int number, int nargs, const QEL_ARG* args) {
  MsgRecord r;
  r.kind = MsgRecord::YPMLOG;
  r.set = set;
  r.number = number;
  // May be null, in which case copy_args falls back to its rule for calls without a format and the
  // text is put together from the numbers, such as NOTE: Message 705/12 (3, "ABC").
  const char* fmt = text_of(set, number);
  r.args = copy_args(fmt, nargs, args);
  if (fmt) {
    r.text = trim_nl(qel_format(fmt, r.args));
  } else {
    r.text = "NOTE: Message " + std::to_string(set) + "/" + std::to_string(number);
    if (!r.args.empty()) r.text += " (" + show_args(r.args) + ")";
    r.text += ".";
  }
  // Has to come before the record is moved into the list, which would leave r.text unspecified.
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
  // A call that did not fail has nothing to report.
  if (code == 0) return 0;
  MsgRecord r;
  r.kind = MsgRecord::XPRRLOG;
  r.set = kind;
  r.number = code;
  const char* sev = kind == 2 ? "WARNING: " : kind == 3 ? "NOTE: " : "ERROR: ";
  std::string text;
  // The stored detail wins if it belongs to this code, then the generic text, then the code in
  // hexadecimal. The detail is not cleared after use, so it serves repeated reports until
  // set_failure replaces it.
  if (code == failure_code_ && !failure_text_.empty()) text = failure_text_;
  else if (const char* t = code_text(code)) text = t;
  else text = qel_format("A QEL service failed with code 0x%08X", {QArg::of_int(uint32_t(code))});
  r.text = sev + text + ".";
  emit(r.text);
  records_.push_back(std::move(r));
  return 0;
}

void MessageLog::set_failure(int32_t code, std::string text) {
  failure_code_ = code;
  failure_text_ = std::move(text);
}

// Returns null for an unlisted code, which sends xprrlog to its hexadecimal text. The texts are
// literals, so the pointer stays valid, and they lack a final period because xprrlog adds it.
const char* MessageLog::code_text(int32_t code) {
  struct Name { int32_t code; const char* text; };
  static const Name names[] = {
      {QEL_RC_BADARG, "A QEL service was called with an argument it does not take"},
      {QEL_RC_BADHANDLE, "A QEL service was called with a handle that is not open"},
      {QEL_RC_BADORDER, "A QEL service was called before the call it needs"},
      {QEL_RC_BADNAME, "The name is not a valid QEL name"},
      {QEL_RC_NOVAR, "The variable is not in the data set"},
      {QEL_RC_NOTBOUND, "The variable was not bound and selected"},
      {QEL_RC_NODATALIB, "The library is not assigned"},
      {QEL_RC_NODATASET, "The data set does not exist"},
      {QEL_RC_OPENREFUSED, "The data set cannot be opened for this access"},
      {QEL_RC_NOFILE, "The physical file does not exist or cannot be read"},
      {QEL_RC_NOFILEREF, "The fileref is not assigned"},
      {QEL_RC_FILEIO, "The file could not be read"},
      {QEL_RC_NOCATALOG, "The catalog does not exist"},
      {QEL_RC_NOENTRY, "The catalog entry does not exist"},
      {QEL_RC_CATMODE, "The catalog or entry is not open for this access"},
      {QEL_RC_CATIO, "The catalog could not be read or written"},
      {QEL_RC_CATDAMAGED, "The catalog entry is damaged"},
      {QEL_RC_RECTOOLONG, "The catalog record is longer than the buffer"},
      {QEL_RC_NOOPTION, "The system option is not known"},
      {QEL_RC_BADDATE, "The date is outside QEL's calendar"},
      {QEL_RC_NONUMBER, "The text is not a number"},
      {QEL_RC_NOFIT, "The value does not fit its field"},
  };
  for (const Name& n : names)
    if (n.code == code) return n.text;
  return nullptr;
}

int MessageLog::ypsstr(char* buf, int size, const char* format, int nargs, const QEL_ARG* args) {
  MsgRecord r;
  r.kind = MsgRecord::YPSSTR;
  r.args = copy_args(format, nargs, args);
  r.text = qel_format(format, r.args);
  int n = 0;
  if (buf && size > 0) {
    // One byte is held back for the NUL: a 10-character text with size 8 is cut to 7 characters
    // and 7 is returned. The record keeps the full text, and a null buffer or a size of zero or
    // less returns 0.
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
  // The kind is stored as the set, which is how last_request_error later picks out the request
  // errors.
  r.set = kind;
  std::string t1 = counted(text, len), t2 = counted(text2, len2);
  r.args.push_back(QArg::of_str(t1));
  r.args.push_back(QArg::of_int(len));
  // For kind 2 the first text is the routine name and the second the engine name, whose trailing
  // blanks are trimmed for the sentence but stay in the recorded argument.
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
    // Kind 1 gets the error prefix unless the text already starts with a severity, which avoids
    // "ERROR: ERROR:". Other kinds pass unchanged.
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
  // Lines wait for the next flush; a runaway writer cannot grow the page
  // without bound.
  if (pending_.size() < kMaxPending) pending_.push_back(r.text);
  // Recorded even when the queue is full and the line will not be printed.
  records_.push_back(std::move(r));
  return 0;
}

// Destination 0 is the one accepted: -2 marks the listing as selected and 0 ends the selection.
// The flag does not hold back ypsout, which queues lines either way.
int MessageLog::ypselec(int dest, int which) {
  if (dest != 0) return QEL_RC_BADARG;
  if (which == -2) {
    selected_ = true;
    return 0;
  }
  if (which == 0) {
    // Ending the selection prints the waiting lines, so none are left over for a later flush.
    flush_listing();
    selected_ = false;
    return 0;
  }
  return QEL_RC_BADARG;
}

int MessageLog::ypoflsh(int dest) {
  if (dest != 0) return QEL_RC_BADARG;
  flush_listing();
  return 0;
}

// Lines go to the stream in place at the time of the flush, not the one set when they were queued.
// Clearing the queue keeps a second flush from printing them again; the records are untouched.
void MessageLog::flush_listing() {
  for (const std::string& line : pending_) emit(line);
  pending_.clear();
}

int MessageLog::count(int set, int number) const {
  int n = 0;
  for (const MsgRecord& r : records_)
    if (r.kind == MsgRecord::YPMLOG && r.set == set && r.number == number) ++n;
  return n;
}

// Searches from the newest record back, and the text returned includes any severity prefix that
// wrmksub added.
std::string MessageLog::last_request_error() const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it)
    if (it->kind == MsgRecord::WRMKSUB && it->set == 1) return it->text;
  return {};
}

}  // namespace qelhost
