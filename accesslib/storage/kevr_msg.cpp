// kevr_errprintf: numbered messages read from the message files, a sorted cache
// of the messages seen, the trace letters of KEVR_TRACE, the gathered text of a
// failure chain (err_msg), the error log and the destinations.
#include "kevr_msg.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kevr_files.h"
#include "../kevr_root_table.h"

KEVR_MSG_FILE msg_file[KEVR_MSG_MAX_FILES];
int msg_file_count = 0;
KEVR_MSG_QUE msg_que[KEVR_MSG_QUE_SIZE];
int msg_que_count = 0;
char err_msg[KEVR_ERR_MSG_SIZE];
char str_error[KEVR_ERR_MSG_SIZE];

namespace {

constexpr const char* kTraceInitial = "initialization required";

// The letters of KEVR_TRACE last seen.
struct TraceState {
  char saved[KEVR_TRACE_SIZE];
  bool e, m, s, t, n, f, w, i, a, c, o, r;
};
TraceState trace = [] {
  TraceState t{};
  std::strcpy(t.saved, kTraceInitial);
  return t;
}();

// The line buffer of the message files.
char line_buf[KEVR_MSG_LINE_SIZE];

void update_trace() {
  const char* v = std::getenv("KEVR_TRACE");
  if (v == nullptr) v = "";
  // Only the first 99 characters count.
  char cur[KEVR_TRACE_SIZE];
  size_t n = strnlen(v, KEVR_TRACE_SIZE - 1);
  std::memcpy(cur, v, n);
  cur[n] = '\0';
  if (std::strcmp(cur, trace.saved) == 0) return;
  auto has = [&](char c) { return std::strchr(cur, c) != nullptr; };
  trace.e = has('e'); trace.m = has('m'); trace.s = has('s'); trace.t = has('t');
  trace.n = has('n'); trace.f = has('f'); trace.w = has('w'); trace.i = has('i');
  trace.a = has('a'); trace.c = has('c'); trace.o = has('o'); trace.r = has('r');
  std::memcpy(trace.saved, cur, n + 1);
}

// Reads one line into buf (at most size - 1 characters); the rest of a longer
// line is read and dropped so it never counts as a line of its own. False at the
// end of the file or on a read error.
bool read_line(FILE* fp, char* buf, int size) {
  if (std::fgets(buf, size, fp) == nullptr) return false;
  size_t len = std::strlen(buf);
  if (len > 0 && buf[len - 1] != '\n') {
    int ch;
    while ((ch = std::getc(fp)) != EOF && ch != '\n') {
    }
  }
  return true;
}

// The number at the start of a line: leading blanks, a sign, digits; 0 when the
// line does not begin with digits. Out-of-range numbers saturate.
int line_number(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  long long v = 0;
  while (*s >= '0' && *s <= '9') {
    if (v < 10000000000LL) v = v * 10 + (*s - '0');
    ++s;
  }
  if (neg) v = -v;
  return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

void rewind_file(KEVR_MSG_FILE& f) {
  std::clearerr(f.fp);
  std::rewind(f.fp);
  f.last = KEVR_MSG_NOT_SCANNED;
}

const char* severity_word(int sev) {
  switch (sev) {
    case KEVR_ERR_FATAL: return "Fatal";
    case KEVR_ERR_WARNING: return "Warning";
    case KEVR_ERR_INFO: return "Information";
    default: return "Unknown Severity";
  }
}

const char* kind_word(int kind) {
  switch (kind) {
    case KEVR_ERR_USER: return "User";
    case KEVR_ERR_SYSTEM: return "System";
    case KEVR_ERR_CALL: return "Call";
    case KEVR_ERR_PRINT: return "Print";
    default: return nullptr;
  }
}

// Appends to a bounded text.
struct Line {
  char* buf;
  size_t cap;  // characters, NUL excluded
  size_t len = 0;
  void add(const char* s) {
    size_t n = std::strlen(s);
    if (n > cap - len) n = cap - len;
    std::memcpy(buf + len, s, n);
    len += n;
    buf[len] = '\0';
  }
};

bool admitted(int flag, int sev, int kind, int dest) {
  switch (flag) {
    case 5: return true;
    case 3: return err_msg[0] == '\0';
    case 4: return dest != KEVR_DEST_DEFAULT;
    case 6: return kind != KEVR_ERR_CALL;
    case 2: return sev == KEVR_ERR_FATAL;
    default: return false;
  }
}

bool is_int_arg(const KEVR_MSG_ARG& a) {
  return a.kind == KEVR_MSG_ARG::INT || a.kind == KEVR_MSG_ARG::UINT ||
         a.kind == KEVR_MSG_ARG::CHAR;
}

// The text that stands in for a message the files do not hold: the number, the
// location and every argument, so that nothing of the report is lost.
void fallback_text(char* out, size_t size, int msgnum, int errnum,
                   const KEVR_MSG_ARG* args, int nargs) {
  Line l{out, size - 1};
  out[0] = '\0';
  char part[KEVR_MSG_COMPOSE_SIZE];
  std::snprintf(part, sizeof part, "Unknown message number %d at location %d", msgnum, errnum);
  l.add(part);
  for (int k = 0; k < nargs; ++k) {
    l.add(k == 0 ? ", arguments: " : ", ");
    const char* fmt = "%s";
    switch (args[k].kind) {
      case KEVR_MSG_ARG::INT: fmt = "%d"; break;
      case KEVR_MSG_ARG::UINT: fmt = "%u"; break;
      case KEVR_MSG_ARG::DOUBLE: fmt = "%g"; break;
      case KEVR_MSG_ARG::CHAR: fmt = "%c"; break;
      case KEVR_MSG_ARG::PTR: fmt = "%p"; break;
      case KEVR_MSG_ARG::STR: break;
    }
    kevr_msg_format(part, sizeof part, fmt, &args[k], 1);
    l.add(part);
  }
}

// Places a new cache entry, evicting the least-used one (lowest number among
// equal counts) when the cache is full. False when the texts cannot be allocated.
bool cache_insert(int msgnum, const char* numtext, const char* name, const char* format,
                  KEVR_MSG_QUE** placed) {
  size_t l1 = std::strlen(numtext), l2 = std::strlen(name), l3 = std::strlen(format);
  char* mem = static_cast<char*>(std::malloc(l1 + l2 + l3 + 3));
  if (mem == nullptr) return false;
  if (msg_que_count >= KEVR_MSG_QUE_SIZE) {
    int victim = 0;
    for (int k = 1; k < msg_que_count; ++k)
      if (msg_que[k].count < msg_que[victim].count) victim = k;
    std::free(msg_que[victim].numtext);
    std::memmove(&msg_que[victim], &msg_que[victim + 1],
                 sizeof(KEVR_MSG_QUE) * static_cast<size_t>(msg_que_count - victim - 1));
    --msg_que_count;
  }
  // Keep the cache sorted by number.
  KEVR_MSG_QUE* pos = std::lower_bound(
      msg_que, msg_que + msg_que_count, msgnum,
      [](const KEVR_MSG_QUE& e, int n) { return e.msgnum < n; });
  std::memmove(pos + 1, pos, sizeof(KEVR_MSG_QUE) * static_cast<size_t>(msg_que + msg_que_count - pos));
  ++msg_que_count;
  pos->msgnum = msgnum;
  pos->count = 1;
  pos->numtext = mem;
  std::memcpy(mem, numtext, l1 + 1);
  pos->name = mem + l1 + 1;
  std::memcpy(pos->name, name, l2 + 1);
  pos->format = pos->name + l2 + 1;
  std::memcpy(pos->format, format, l3 + 1);
  *placed = pos;
  return true;
}

void not_found_line(int msgnum) {
  std::fprintf(stderr, "-1|%s| Errprintf unable to find message#: %d %s\n", "KEVR_ERROR", msgnum,
               std::strerror(errno));
}

// Whether the trace letters drop a message of this severity and kind.
bool dropped(int sev, int kind) {
  return (trace.w && sev == KEVR_ERR_WARNING) || (trace.i && sev == KEVR_ERR_INFO) ||
         (trace.a && sev == KEVR_ERR_FATAL) || (trace.c && kind == KEVR_ERR_CALL);
}

// A composed line (ending in a newline) joins err_msg when the init file's
// flag admits it; a line that does not fit goes to standard error behind the
// gathered text, which is emptied.
void gather(const char* line, int sev, int kind, int dest) {
  if (!admitted(conf_init.errprintflag, sev, kind, dest)) return;
  const size_t have = std::strlen(err_msg), len = std::strlen(line);
  if (have + len < KEVR_ERR_MSG_SIZE) {
    std::memcpy(err_msg + have, line, len + 1);
  } else {
    std::fputs(err_msg, stderr);
    std::fputs(line, stderr);
    err_msg[0] = '\0';
  }
}

// The line itself into the error log, as the init file's flag says.
void log_line(const char* line, int sev) {
  if (conf_init.elogfile != nullptr &&
      (conf_init.errlogflag == 1 || (conf_init.errlogflag == 3 && sev == KEVR_ERR_FATAL))) {
    std::fputs(line, conf_init.elogfile);
    std::fflush(conf_init.elogfile);
  }
}

// The default destination: the gathered text on standard output (o) or
// standard error (r), which empties it; nowhere otherwise.
void write_default() {
  if (trace.o) std::fputs(err_msg, stdout);
  else if (trace.r) std::fputs(err_msg, stderr);
  if (trace.o || trace.r) err_msg[0] = '\0';
}

// Whether the library's own lines are held (kevr_errline_hold).
int hold_lines = 0;

}  // namespace

int kevr_errprintf_msg_file_info(KEVR_MSG_FILE* entry) {
  if (entry == nullptr || entry->fp == nullptr) return 0;
  char line[KEVR_MSG_LINE_SIZE];
  int count = 0;
  entry->low = entry->high = 0;
  while (read_line(entry->fp, line, sizeof line)) {
    int num = line_number(line);
    if (count == 0) {
      entry->low = entry->high = num;
    } else if (num > entry->high) {
      entry->high = num;
    }
    ++count;
  }
  entry->nlines = count;
  if (std::ferror(entry->fp)) {
    int e = errno;
    std::fprintf(stderr, "-1|%s| %s %s record#: %d with errno %d %s\n", "KEVR_ERROR",
                 "Unable to read KEVR error message file:", entry->path, count, e, std::strerror(e));
  } else if (count == 0) {
    int e = errno;
    std::fprintf(stderr, "-1|%s| %s %s record#: %d with errno %d %s\n", "KEVR_ERROR",
                 "The KEVR error message file is empty:", entry->path, count, e, std::strerror(e));
  }
  rewind_file(*entry);
  return 0;
}

int kevr_errprintf_file_open(int msgnum, int errnum) {
  // The files are opened once per module image; a second call would enter them
  // again behind the first ones and run past the table.
  if (msg_file_count > 0) return 0;
  // The paths in search order: KEVR_MSGFILE's pieces, then the library's own file.
  char paths[KEVR_MSG_MAX_FILES][KEVR_MSG_PATH_SIZE];
  bool too_long[KEVR_MSG_MAX_FILES] = {};
  int n = 0;
  auto enter = [&](const char* s, size_t len) {
    if (len >= KEVR_MSG_PATH_SIZE) {
      too_long[n] = true;
      len = KEVR_MSG_PATH_SIZE - 1;
    }
    std::memcpy(paths[n], s, len);
    paths[n][len] = '\0';
    ++n;
  };
  if (const char* env = std::getenv("KEVR_MSGFILE")) {
    const char* p = env;
    while (*p != '\0') {
      const char* q = std::strchr(p, ',');
      size_t len = q ? static_cast<size_t>(q - p) : std::strlen(p);
      if (len > 0) {
        if (n < KEVR_MSG_MAX_FILES - 1) {
          enter(p, len);
        } else {
          std::fprintf(stderr, "-1|%s| %s %.*s\n", "KEVR_ERROR",
                       "Too many KEVR error message files, ignored:", static_cast<int>(len), p);
        }
      }
      p += len;
      if (*p == ',') ++p;
    }
  }
  {
    char own[2 * KEVR_MSG_PATH_SIZE];
    int len = std::snprintf(own, sizeof own, "%s%s", ovu_emsgdir, "kevr_error_msg.dat");
    enter(own, static_cast<size_t>(len));
  }
  for (int k = 0; k < n; ++k) {
    FILE* fp = nullptr;
    if (too_long[k]) {
      errno = ENAMETOOLONG;
    } else {
      fp = std::fopen(paths[k], "re");
    }
    if (fp == nullptr) {
      int e = errno;
      std::fprintf(stderr, "-1|%s| %s %s with errno %d, msgnum %d, errnum %d %s\n", "KEVR_ERROR",
                   "Unable to open KEVR error message file:", paths[k], e, msgnum, errnum,
                   std::strerror(e));
      return 100;
    }
    KEVR_MSG_FILE& f = msg_file[msg_file_count++];
    f = KEVR_MSG_FILE{};
    f.fp = fp;
    std::memcpy(f.path, paths[k], sizeof f.path);
    kevr_errprintf_msg_file_info(&f);
  }
  return 0;
}

int kevr_errprintf_file_locate(int msgnum, int errnum, KEVR_MSG_FILE** entry) {
  if (msg_file_count == 0) {
    int r = kevr_errprintf_file_open(msgnum, errnum);
    if (r != 0) return r;
  }
  for (int k = 0; k < msg_file_count; ++k) {
    if (msg_file[k].low <= msgnum && msgnum <= msg_file[k].high) {
      if (entry) *entry = &msg_file[k];
      return 0;
    }
  }
  return -2;
}

int kevr_errprintf_read(int msgnum, int errnum, char** numtext, char** name, char** format) {
  if (msg_que_count > 0) {
    int key = msgnum;
    auto* hit = static_cast<KEVR_MSG_QUE*>(
        std::bsearch(&key, msg_que, static_cast<size_t>(msg_que_count), sizeof(KEVR_MSG_QUE), kevr_cmp_int));
    if (hit != nullptr) {
      if (hit->count < INT_MAX) ++hit->count;
      if (numtext) *numtext = hit->numtext;
      if (name) *name = hit->name;
      if (format) *format = hit->format;
      return 0;
    }
  }
  KEVR_MSG_FILE* f = nullptr;
  if (kevr_errprintf_file_locate(msgnum, errnum, &f) != 0 || f == nullptr || f->fp == nullptr) {
    not_found_line(msgnum);
    return -2;
  }
  if (msgnum <= f->last) rewind_file(*f);
  bool found = false;
  while (read_line(f->fp, line_buf, sizeof line_buf)) {
    if (line_number(line_buf) == msgnum) {
      found = true;
      break;
    }
  }
  if (!found) {
    not_found_line(msgnum);
    // The file stands at its end now; start over for the next lookup.
    rewind_file(*f);
    return -2;
  }
  // Number text, name and format: the first three fields, a run of '|' being one
  // separator; a missing field is empty.
  char* fields[3] = {line_buf + std::strlen(line_buf), line_buf + std::strlen(line_buf),
                     line_buf + std::strlen(line_buf)};
  {
    char* p = line_buf;
    for (int k = 0; k < 3; ++k) {
      while (*p == '|') ++p;
      if (*p == '\0') break;
      fields[k] = p;
      char* bar = std::strchr(p, '|');
      if (bar == nullptr) break;
      *bar = '\0';
      p = bar + 1;
    }
    for (char* fld : fields) kevr_util_squeeze(fld);
  }
  f->last = msgnum;
  KEVR_MSG_QUE* e = nullptr;
  if (!cache_insert(msgnum, fields[0], fields[1], fields[2], &e)) {
    int err = errno;
    std::fprintf(stderr, "%s\n", err_msg);
    std::fprintf(stderr, "Unable to allocate memory for error message que: %s/n", std::strerror(err));
    return -1;
  }
  if (numtext) *numtext = e->numtext;
  if (name) *name = e->name;
  if (format) *format = e->format;
  return 0;
}

int kevr_errprintf_v(int errnum, int msgnum, int msgclass, int dest,
                     const KEVR_MSG_ARG* args, int nargs) {
  const int saved_errno = errno;
  // A report leaves the caller's errno as it found it, so that the caller can
  // still tell failures apart after reporting one.
  struct ErrnoKeeper {
    int e;
    ~ErrnoKeeper() { errno = e; }
  } keep{saved_errno};
  if (kevr_init_first() != 0) {
    std::fputs("error calling kevr_init() from kevr_errprintf()\n", stderr);
    return -1;
  }
  if (args == nullptr) nargs = 0;
  const int kind = msgclass % 10;
  const int sev = msgclass - kind;

  // The destination's own arguments come first.
  FILE* stream = nullptr;
  char* buffer = nullptr;
  long long bufsize = 0;
  int skip = 0;
  bool dest_ok = true;
  if (dest == KEVR_DEST_STREAM) {
    if (nargs >= 1 && args[0].kind == KEVR_MSG_ARG::PTR && args[0].p != nullptr) {
      stream = static_cast<FILE*>(args[0].p);
      skip = 1;
    } else {
      dest_ok = false;
      skip = nargs >= 1 && args[0].kind == KEVR_MSG_ARG::PTR ? 1 : 0;
    }
  } else if (dest == KEVR_DEST_BUFFER) {
    if (nargs >= 2 && (args[0].kind == KEVR_MSG_ARG::STR || args[0].kind == KEVR_MSG_ARG::PTR) &&
        is_int_arg(args[1])) {
      buffer = args[0].kind == KEVR_MSG_ARG::STR ? const_cast<char*>(args[0].s) : static_cast<char*>(args[0].p);
      bufsize = args[1].kind == KEVR_MSG_ARG::UINT ? static_cast<long long>(args[1].u & 0x7fffffffffffffffULL)
                                                   : args[1].i;
      skip = 2;
    } else {
      dest_ok = false;
    }
  }
  const KEVR_MSG_ARG* margs = args + skip;
  const int nmargs = nargs - skip;

  update_trace();
  if (dropped(sev, kind)) return 0;

  char* numtext = nullptr;
  char* name = nullptr;
  char* format = nullptr;
  const bool known = kevr_errprintf_read(msgnum, errnum, &numtext, &name, &format) == 0;

  // Compose the line.
  char line[KEVR_MSG_COMPOSE_SIZE];
  line[0] = '\0';
  Line l{line, sizeof line - 2};  // room for the closing newline
  char part[KEVR_MSG_COMPOSE_SIZE];
  if (trace.e) {
    std::snprintf(part, sizeof part, "%d ", errnum);
    l.add(part);
  }
  if (trace.m) {
    if (known) {
      l.add(numtext);
    } else {
      std::snprintf(part, sizeof part, "%d", msgnum);
      l.add(part);
    }
    l.add(" ");
  }
  if (trace.s) {
    l.add(severity_word(sev));
    l.add(" ");
  }
  if (trace.t && kind_word(kind) != nullptr) {
    l.add(kind_word(kind));
    l.add(" ");
  }
  if (trace.n) {
    l.add(known ? name : "KEVR_ERROR");
    l.add(" ");
  }
  if (!known) {
    fallback_text(part, sizeof part, msgnum, errnum, margs, nmargs);
    l.add(part);
    l.add(" ");
  } else if (!trace.f) {
    kevr_msg_format(part, sizeof part, format, margs, nmargs);
    l.add(part);
    l.add(" ");
  }
  if (kind == KEVR_ERR_SYSTEM) {
    std::snprintf(part, sizeof part, ": %d %s", saved_errno, std::strerror(saved_errno));
    l.add(part);
  }
  kevr_util_squeeze(line);
  std::strcat(line, "\n");
  gather(line, sev, kind, dest);
  log_line(line, sev);

  // Destination: the gathered text, verbatim.
  int result = known && dest_ok ? 0 : -1;
  if (!dest_ok) {
    // A stream or buffer destination without its stream or buffer: the chain goes
    // to standard error rather than being lost.
    std::fputs(err_msg, stderr);
  } else {
    switch (dest) {
      case KEVR_DEST_DEFAULT:
        write_default();
        break;
      case KEVR_DEST_STDERR: std::fputs(err_msg, stderr); break;
      case KEVR_DEST_STDOUT: std::fputs(err_msg, stdout); break;
      case KEVR_DEST_STREAM: std::fputs(err_msg, stream); break;
      case KEVR_DEST_BUFFER: {
        size_t len = std::strlen(err_msg);
        if (buffer != nullptr && bufsize > static_cast<long long>(len)) {
          std::memcpy(buffer, err_msg, len + 1);
        } else {
          kevr_errprintf(16, 110, 101, KEVR_DEST_STDERR, "kevr_errprintf");
          return -1;
        }
        break;
      }
      default: break;
    }
  }
  if (dest != KEVR_DEST_DEFAULT || trace.o || trace.r) err_msg[0] = '\0';
  return result;
}

int kevr_errline(FILE* stream, const char* fmt, ...) {
  struct ErrnoKeeper {
    int e;
    ~ErrnoKeeper() { errno = e; }
  } keep{errno};
  va_list ap;
  va_start(ap, fmt);
  // Not held, or no library to gather it: the line goes where its writer
  // sent it, so that nothing of it is lost.
  if (hold_lines == 0 || kevr_init_first() != 0) {
    std::vfprintf(stream != nullptr ? stream : stderr, fmt, ap);
    va_end(ap);
    return 0;
  }
  char line[KEVR_MSG_COMPOSE_SIZE];
  std::vsnprintf(line, sizeof line - 1, fmt, ap);
  va_end(ap);
  constexpr int kSev = KEVR_ERR_FATAL, kKind = KEVR_ERR_USER;
  update_trace();
  kevr_util_squeeze(line);
  if (line[0] == '\0' || dropped(kSev, kKind)) return 0;
  std::strcat(line, "\n");
  gather(line, kSev, kKind, KEVR_DEST_DEFAULT);
  log_line(line, kSev);
  write_default();
  return 0;
}

int kevr_errline_hold(int hold) {
  const int before = hold_lines;
  hold_lines = hold != 0 ? 1 : 0;
  return before;
}

void kevr_msg_release(void) {
  for (int k = 0; k < msg_file_count; ++k) {
    if (msg_file[k].fp) std::fclose(msg_file[k].fp);
    msg_file[k] = KEVR_MSG_FILE{};
  }
  msg_file_count = 0;
  for (int k = 0; k < msg_que_count; ++k) {
    std::free(msg_que[k].numtext);
    msg_que[k] = KEVR_MSG_QUE{};
  }
  msg_que_count = 0;
}

void kevr_msg_reset_for_tests(void) {
  kevr_msg_release();
  err_msg[0] = '\0';
  str_error[0] = '\0';
  trace = TraceState{};
  std::strcpy(trace.saved, kTraceInitial);
  hold_lines = 0;
}

const char* kevr_errtext_pending(void) { return err_msg; }

void kevr_errtext_clear(void) { err_msg[0] = '\0'; }

int kevr_errtext_report(const char* who) {
  return kevr_errprintf(2, 0, 104, KEVR_DEST_BUFFER, str_error, KEVR_ERR_MSG_SIZE, who);
}

const char* kevr_errtext_take(const char* who) {
  str_error[0] = '\0';
  if (err_msg[0] != '\0') kevr_errtext_report(who);
  return str_error;
}
