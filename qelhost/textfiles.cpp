/*
 * Keeps a table of filerefs and reads text files line by line for modules. s_xxrasgn ties a
 * fileref to a path, s_yxropen looks the path up and opens it, and the handle it returns carries
 * the read routine, so records are read through the handle and not through the service vector.
 * FileRefs owns each opened file until s_yxclose or its own destruction, and looks a handle up by
 * address before using it. Failures that have a message leave it with the Host through fail.
 */
#include "textfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datasets.h"
#include "host.h"
#include "internal.h"

namespace qelhost {

namespace {

constexpr size_t kMaxPath = 4096;
// A line keeps at most 1048576 characters; the rest is counted but not stored.
constexpr size_t kMaxKept = size_t(1) << 20;
// As many as there are names from #LN00000 to #LN99999, so below this limit the search for an
// unused name must end.
constexpr size_t kMaxRefs = 100000;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Declared ahead because FileRefs::open puts its address in every handle.
int read_record(QEL_FILEREF* file, char* buf, int bufsize, int* len);

}  // namespace

// An opened file: QEL_FILEREF first, so that the handle is its address.
struct FileRefs::File {
  QEL_FILEREF ref{};
  std::FILE* f = nullptr;
  std::string path;
  std::vector<char> chunk = std::vector<char>(65536);
  // `have` is the number of bytes in the chunk and `pos` the next unread one; the chunk is
  // refilled only when they are equal.
  size_t have = 0, pos = 0;
  bool eof = false, error = false;
  std::string line;
  ~File() {
    if (f) std::fclose(f);
  }
  // The next line into `line` (at most kMaxKept characters kept) and its
  // whole length; false at the end of the file or on a read error.
  bool next(size_t& length) {
    line.clear();
    length = 0;
    bool any = false;
    char last = 0;
    for (;;) {
      if (pos == have) {
        if (eof || error) break;
        have = std::fread(chunk.data(), 1, chunk.size(), f);
        pos = 0;
        // A short read means the end of the file or an error, and only ferror tells which. Bytes
        // that did arrive are still used first.
        if (have < chunk.size()) {
          if (std::ferror(f)) error = true;
          else eof = true;
        }
        if (have == 0) break;
      }
      any = true;
      const char* b = chunk.data() + pos;
      const char* nl = static_cast<const char*>(std::memchr(b, '\n', have - pos));
      size_t n = nl ? size_t(nl - b) : have - pos;
      if (line.size() < kMaxKept) line.append(b, std::min(n, kMaxKept - line.size()));
      // Kept across chunks, so a "\r" that ends one chunk is still recognised when its "\n" begins
      // the next.
      if (n) last = b[n - 1];
      length += n;
      pos += n;
      if (nl) {
        ++pos;
        // "\r\n" ends a line as "\n" does.
        if (length > 0 && last == '\r') {
          // "ab\r\n" has length 3 before this step and 2 after it. A line longer than the kept
          // part needs no cut, because its "\r" was not stored.
          --length;
          if (line.size() > length) line.resize(length);
        }
        return true;
      }
    }
    // A last line without a newline still counts as a line; after a read error the partial line is
    // dropped.
    return any && !error;
  }
};

// Constructor and destructor are defined here because destroying the owned File objects needs the
// complete type above.
FileRefs::FileRefs() = default;
FileRefs::~FileRefs() = default;

int32_t FileRefs::assign(std::string& fileref, const std::string& path, std::string& detail) {
  // A NUL inside the path is refused because stat and fopen would see only the part before it.
  if (path.empty() || path.size() > kMaxPath || path.find('\0') != std::string::npos) {
    detail = "The physical file name is empty or not valid";
    return QEL_RC_NOFILE;
  }
  struct stat st{};
  // Directories and devices are refused, and so is a file this process may not read.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0) {
    detail = "Physical file " + path + " does not exist or cannot be read";
    return QEL_RC_NOFILE;
  }
  if (fileref.empty()) {
    if (refs_.size() >= kMaxRefs) {
      detail = "Too many filerefs are assigned";
      return QEL_RC_NOFILE;
    }
    char name[16];
    // Each name has eight characters, such as #LN00007, which fills a fileref exactly; names
    // already in use are passed over.
    do std::snprintf(name, sizeof name, "#LN%05d", next_++ % 100000);
    while (refs_.count(name));
    fileref = name;
  } else {
    fileref = upper(fileref);
    // QEL's own names begin with "#"; a caller's are QEL names.
    if (!qel_name(fileref, 8)) {
      detail = "Fileref " + fileref + " is not a valid name";
      return QEL_RC_BADNAME;
    }
  }
  // Assigning a fileref again replaces its path. Files already open are not affected, since they
  // were opened by path.
  refs_[fileref] = path;
  return 0;
}

const std::string* FileRefs::path_of(const std::string& fileref) const {
  auto it = refs_.find(upper(fileref));
  return it == refs_.end() ? nullptr : &it->second;
}

// Looks the handle up by address without reading through it, so an unknown or closed handle gives
// null.
FileRefs::File* FileRefs::file(QEL_FILEREF* h) {
  auto it = open_.find(h);
  return it == open_.end() ? nullptr : it->second.get();
}

QEL_FILEREF* FileRefs::open(const std::string& path, int32_t& code, std::string& detail) {
  auto f = std::make_unique<File>();
  f->f = std::fopen(path.c_str(), "rb");
  if (!f->f) {
    code = QEL_RC_NOFILE;
    detail = "Physical file " + path + " cannot be opened: " + std::strerror(errno);
    return nullptr;
  }
  f->path = path;
  f->ref.read = read_record;
  // The address is taken before the pointer moves into the map; the File itself stays where it is,
  // so the handle remains valid.
  QEL_FILEREF* h = &f->ref;
  open_[h] = std::move(f);
  return h;
}

// Erasing the entry destroys the File, which closes the stream; `f` and its handle must not be
// used afterwards.
void FileRefs::close(File* f) { open_.erase(&f->ref); }

namespace {

FileRefs* refs() { return Host::current() ? &Host::current()->files() : nullptr; }

// Returns the code it was given, so that a caller can record the failure and return in one
// statement.
int fail(int32_t code, const std::string& detail) {
  if (Host* h = Host::current()) h->messages().set_failure(code, detail);
  return code;
}

// Reads at most eight bytes, stops at a NUL and drops blanks on both sides: " abc    " becomes
// "ABC".
std::string name8(const char* t) {
  std::string s(t, strnlen(t, 8));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : upper(s.substr(b));
}

// Copies one line without adding a NUL, and sets `len` to the line's full length even when less
// was copied. A line of 100 characters read into 80 bytes copies 80 and reports 100; the other 20
// are not given by the next call, which reads the next line.
int read_record(QEL_FILEREF* file, char* buf, int bufsize, int* len) {
  if (len) *len = 0;
  FileRefs* r = refs();
  FileRefs::File* f = r ? r->file(file) : nullptr;
  if (!f) return QEL_RC_BADHANDLE;
  if (!buf || !len || bufsize < 0) return QEL_RC_BADARG;
  size_t length = 0;
  if (!f->next(length)) {
    if (f->error) return fail(QEL_RC_FILEIO, "Physical file " + f->path + " could not be read");
    return QEL_RC_END;
  }
  size_t n = std::min(f->line.size(), size_t(bufsize));
  if (n) std::memcpy(buf, f->line.data(), n);
  *len = int(std::min<size_t>(length, 0x7fffffff));
  return 0;
}

int s_xxrasgn(void*, char* fileref8, const char* device8, const char* path, int pathlen) {
  FileRefs* r = refs();
  if (!r || !fileref8 || !device8 || !path || pathlen < 0) return QEL_RC_BADARG;
  if (name8(device8) != "DISK")
    return fail(QEL_RC_NOFILE, "Device " + name8(device8) + " is not supported: filerefs are of device DISK");
  std::string ref = name8(fileref8);
  std::string detail;
  // Looking one byte past the limit lets assign see that a path is too long and refuse it, instead
  // of accepting a shortened one.
  std::string p(path, strnlen(path, std::min<size_t>(size_t(pathlen), kMaxPath + 1)));
  int32_t rc = r->assign(ref, p, detail);
  if (rc != 0) return fail(rc, detail);
  // The name is written back blank-padded and without a NUL, which is how a caller who passed
  // blanks learns the generated one.
  std::memset(fileref8, ' ', 8);
  std::memcpy(fileref8, ref.data(), std::min<size_t>(ref.size(), 8));
  return 0;
}

int s_yxropen(const char* fileref8, int mode, int maxrec, QEL_FILEREF** out) {
  // Cleared first, so no failure leaves an old handle in `out`.
  if (out) *out = nullptr;
  FileRefs* r = refs();
  if (!r || !fileref8 || !out || maxrec < 0) return QEL_RC_BADARG;
  if (mode != QEL_FILE_INPUT) return fail(QEL_RC_BADARG, "Files are opened for input only");
  std::string ref = name8(fileref8);
  const std::string* path = r->path_of(ref);
  if (!path) return fail(QEL_RC_NOFILEREF, "Fileref " + ref + " is not assigned");
  int32_t code = 0;
  std::string detail;
  *out = r->open(*path, code, detail);
  return *out ? 0 : fail(code, detail);
}

int s_yxclose(QEL_FILEREF* file) {
  FileRefs* r = refs();
  FileRefs::File* f = r ? r->file(file) : nullptr;
  if (!f) return QEL_RC_BADHANDLE;
  r->close(f);
  return 0;
}

}  // namespace

void add_file_services(QEL_SERVICES& s) {
  s.xxrasgn = s_xxrasgn;
  s.yxropen = s_yxropen;
  s.yxclose = s_yxclose;
}

}  // namespace qelhost
