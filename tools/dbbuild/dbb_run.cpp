// One all-or-nothing run of the builder (dbb_run.h): checks, temporary
// directories beside the targets, the build through the library, and the
// renames that put the result in place.
#include "dbb_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "dbb_catalog.h"
#include "dbb_shared.h"          // the root's stored calendars
#include "kevr.h"
#include "kevr_root_table.h"      // conf_init and its table globals
#include "roots/kevr_config.h"    // the init-file and reference configurations
#include "roots/kevr_ref.h"       // kevr_caref_load, kevr_freeref
#include "roots/kevr_rootio.h"    // KEVR_CONFIG_FILENAME, kevr_set_search
#include "storage/kevr_lock.h"    // the writer's lock of a root replaced or extended
#include "storage/kevr_msg.h"     // err_msg: the text of the latest report

namespace fs = std::filesystem;

namespace kevr_dbb {
namespace {

constexpr const char* kStageTag = ".kevr_dbbuild.";
// The library directory's files: the init file, the message file and the
// fallback references of applications whose database holds no reference.
const char* const kLibFiles[] = {"kevrdb_init.dat", "kevr_error_msg.dat", "kevr_ca_ref_dstkind.bin",
                                 "kevr_ca_ref_mstkind.bin"};
bool lib_file(const std::string& n) {
  return std::find(std::begin(kLibFiles), std::end(kLibFiles), n) != std::end(kLibFiles);
}

std::string why_errno(int e) { return std::strerror(e); }

// The absolute form of a directory as given, symbolic links of its existing
// part resolved, without a final '/'.
std::string full_path(const std::string& p) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) a = fs::absolute(p).lexically_normal();
  std::string s = a.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string parent_of(const std::string& p) {
  const std::string s = fs::path(p).parent_path().string();
  return s.empty() ? "/" : s;
}
std::string name_of(const std::string& p) { return fs::path(p).filename().string(); }

bool inside(const std::string& inner, const std::string& outer) {
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/';
}

enum class State { Missing, NotDir, Empty, Root, Other, Unreadable };

// What `dir` holds; the library files count as nothing when `lib_here`.
// *first: the first other entry, or why `dir` cannot be read.
State state_of(const std::string& dir, bool lib_here, std::string* first) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return State::Missing;
    *first = why_errno(errno);
    return State::Unreadable;
  }
  if (!S_ISDIR(st.st_mode)) return State::NotDir;
  std::error_code ec;
  bool root = false, other = false;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (lib_here && lib_file(n)) continue;
    if (n == KEVR_CONFIG_FILENAME) root = true;
    else if (!other) {
      other = true;
      *first = n;
    }
  }
  if (ec) {
    *first = ec.message();
    return State::Unreadable;
  }
  return root ? State::Root : other ? State::Other : State::Empty;
}

// Removes the temporary directories beside `target` left by runs that are
// gone (killed part-way).
void remove_stale(const std::string& target) {
  const std::string prefix = "." + name_of(target) + kStageTag;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent_of(target), ec)) {
    const std::string n = e.path().filename().string();
    if (n.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(n.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == long(getpid())) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code rc;
    fs::remove_all(e.path(), rc);
  }
}

}  // namespace

int read_file(const std::string& path, std::string* out, std::string* err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    *err = "cannot read " + path + ": " + why_errno(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    *err = "cannot read " + path + ": " + (S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
    return -1;
  }
  out->clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = "cannot read " + path + ": " + why_errno(errno);
      ::close(fd);
      return -1;
    }
    out->append(buf, size_t(n));
  }
  ::close(fd);
  return 0;
}

namespace {

// Writes a whole new file (mode 0660 less the umask).
int write_file(const std::string& path, const std::string& bytes, std::string* err) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) {
    *err = "cannot write " + path + ": " + why_errno(errno);
    return -1;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = "cannot write " + path + ": " + why_errno(errno);
      ::close(fd);
      return -1;
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    *err = "cannot write " + path + ": " + why_errno(errno);
    return -1;
  }
  return 0;
}

// Writes the text of a description as a whole new file (as write_file),
// piece by piece as format makes it.
int write_description(const std::string& path, const Description& d, std::string* err) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) {
    *err = "cannot write " + path + ": " + why_errno(errno);
    return -1;
  }
  int failed = 0;
  format(d, [&](const std::string& part) {
    for (size_t done = 0; failed == 0 && done < part.size();) {
      const ssize_t n = ::write(fd, part.data() + done, part.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failed = errno != 0 ? errno : EIO;
      else done += size_t(n);
    }
  });
  if (failed == 0 && ::fsync(fd) != 0) failed = errno;
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed != 0) {
    *err = "cannot write " + path + ": " + why_errno(failed);
    return -1;
  }
  return 0;
}

// The table globals back on the configuration in use, after a configuration
// was read aside.
void tables_on_conf_init() {
  settp_in = conf_init.settypes;
  modtp_in = conf_init.modtypes;
  objtp_in = conf_init.objtypes;
  caltp_in = conf_init.caltypes;
  scdtp_in = conf_init.scdtypes;
  setid_in = conf_init.setids;
  modid_in = conf_init.modids;
  calid_in = conf_init.calids;
  scdid_in = conf_init.scdids;
}

// The options a linked configuration describes: key capacity, calendar
// capacities and the layout of each index set type.
InitOptions options_of(const KEVR_INIT_CONFIG& c) {
  InitOptions o;
  o.maxkeys = c.maxkeys;
  for (int i = 0; i < c.numcaltypes; ++i) {
    if (c.caltypes[i].caltype == 100) o.daily_periods = c.caltypes[i].maxarr - 1;
    if (c.caltypes[i].caltype == 101) o.monthly_periods = c.caltypes[i].maxarr - 1;
  }
  for (int i = 0; i < c.numcaltypes; ++i)
    if (c.caltypes[i].caltype == KEVR_CALID_ANNUAL) o.qtn_set.years = c.caltypes[i].maxarr - 1;
  for (int t = 0; t < c.numsettypes; ++t) {
    const KEVR_SETTYPE& st = c.settypes[t];
    if (st.settype == kZmbSetid) o.zmb_set = true;
    if (st.settype == KEVR_QTN_SETID) {
      // The fundamentals layout: the annual item and footnote modules' sizes.
      o.with_qtn = true;
      for (int m = 0; m < st.nummods; ++m) {
        const int idx = st.mods[m].modtypeidx;
        if (idx < 0 || idx >= c.nummodtypes) continue;
        if (st.mods[m].modbit == QTN_IAITEMS) o.qtn_set.items = c.modtypes[idx].numobjs;
        if (st.mods[m].modbit == QTN_IAFTNTS) o.qtn_set.ftnts = c.modtypes[idx].numobjs;
      }
      continue;
    }
    if (!is_index_setid(st.settype)) continue;
    IndexLayout l = default_layout(st.settype);
    for (int m = 0; m < st.nummods; ++m) {
      const int idx = st.mods[m].modtypeidx;
      if (idx < 0 || idx >= c.nummodtypes) continue;
      const KEVR_MODTYPE& mt = c.modtypes[idx];
      const int bit = st.mods[m].modbit;
      int pos = 0;
      while (pos < 13 && (1 << pos) != bit) ++pos;
      if (pos == 13 || mt.numobjs < 1) continue;
      if (pos == 1) {
        l.rebals = mt.numobjs;
        l.rebal_capacity = mt.objs[0].maxarr;
      } else if (pos == 2) {
        l.lists = mt.numobjs;
        l.list_capacity = mt.objs[0].maxarr;
      } else if (pos >= 3) {
        // The calendar stays the one the set id dates by (default_layout).
        l.series[pos - 3] = mt.numobjs;
      }
    }
    o.index_sets.push_back(l);
  }
  // The treasury set, and the payment capacity of its descriptor module.
  for (int t = 0; t < c.numsettypes; ++t) {
    const KEVR_SETTYPE& st = c.settypes[t];
    if (st.settype != kTrsSetid) continue;
    o.treasury_set = true;
    for (int m = 0; m < st.nummods; ++m) {
      const int idx = st.mods[m].modtypeidx;
      if (st.mods[m].modbit != 0x1 || idx < 0 || idx >= c.nummodtypes || c.modtypes[idx].numobjs < 4) continue;
      o.treasury.payment_capacity = c.modtypes[idx].objs[3].maxarr;
    }
  }
  return o;
}

// `base` widened to serve what `other` describes too; the index set types
// other than `own` take their layouts from `other`, and so does a treasury
// set that is not the one built.
void widen(InitOptions* base, const InitOptions& other, int own) {
  base->maxkeys = std::max(base->maxkeys, other.maxkeys);
  if (other.treasury_set && own != kTrsSetid) {
    base->treasury_set = true;
    base->treasury = other.treasury;
  }
  base->daily_periods = std::max(base->daily_periods, other.daily_periods);
  base->monthly_periods = std::max(base->monthly_periods, other.monthly_periods);
  if (other.with_qtn) {
    QtnLayout& q = base->qtn_set;
    if (!base->with_qtn) q = other.qtn_set;
    base->with_qtn = true;
    q.years = std::max(q.years, other.qtn_set.years);
    q.items = std::max(q.items, other.qtn_set.items);
    q.ftnts = std::max(q.ftnts, other.qtn_set.ftnts);
  }
  base->zmb_set = base->zmb_set || other.zmb_set;
  for (IndexLayout& l : base->index_sets) {
    if (l.setid == own) continue;
    for (const IndexLayout& x : other.index_sets)
      if (x.setid == l.setid) l = x;
  }
}

// The options of the init file at `path`, read with the library's reader.
bool options_of_init_file(const std::string& path, InitOptions* out) {
  KEVR_INIT_CONFIG cfg{};
  const int init_flag = root_init_flag;
  const bool ok = kevr_init_config_from_file(&cfg, path.c_str()) == 0;
  if (ok) {
    kevr_link_config(&cfg);
    *out = options_of(cfg);
  }
  kevr_freeconfig(&cfg);
  tables_on_conf_init();
  root_init_flag = init_flag;  // the reader clears it on failure
  err_msg[0] = 0;
  return ok;
}

// The options of the reference file at `path`.
bool options_of_reference(const std::string& path, InitOptions* out) {
  KEVR_CA_REF ref{};
  KEVR_INIT_CONFIG cfg{};
  bool ok = kevr_caref_load(path.c_str(), &ref) == 0 && kevr_init_config_from_ref(&cfg, &ref) == 0;
  if (ok) {
    kevr_link_config(&cfg);
    *out = options_of(cfg);
  }
  kevr_freeconfig(&cfg);
  kevr_freeref(&ref);
  tables_on_conf_init();
  err_msg[0] = 0;
  return ok;
}

// The run's temporary directories, the parents it made and the old root
// after the exchange; removed again unless committed.
struct Staging {
  std::vector<std::string> made_parents;  // outermost first
  std::string root_stage, lib_stage, desc_temp;
  bool root_committed = false, lib_committed = false;

  ~Staging() {
    std::error_code ec;
    if (!root_stage.empty() && !root_committed) fs::remove_all(root_stage, ec);
    if (!lib_stage.empty() && lib_stage != root_stage && !lib_committed) fs::remove_all(lib_stage, ec);
    if (!desc_temp.empty()) fs::remove(desc_temp, ec);
    if (!root_committed)
      for (auto it = made_parents.rbegin(); it != made_parents.rend(); ++it) ::rmdir(it->c_str());
  }
};

// Makes the missing directories of `dir` (not `dir` itself when !self).
int make_dirs(const std::string& dir, Staging* st, std::string* err) {
  std::vector<std::string> missing;
  for (std::string p = dir; p != "/" && !p.empty(); p = parent_of(p)) {
    struct stat s;
    if (::stat(p.c_str(), &s) == 0) {
      if (!S_ISDIR(s.st_mode)) {
        *err = p + " is not a directory";
        return -1;
      }
      break;
    }
    missing.push_back(p);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0775) != 0 && errno != EEXIST) {
      *err = "cannot make the directory " + *it + ": " + why_errno(errno);
      return -1;
    }
    st->made_parents.push_back(*it);
  }
  return 0;
}

std::string make_stage(const std::string& target, std::string* err) {
  std::string tmpl = parent_of(target) + "/." + name_of(target) + kStageTag + std::to_string(getpid()) + ".XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    *err = "cannot make a temporary directory beside " + target + ": " + why_errno(errno);
    return "";
  }
  // It becomes the target: the permissions of a directory made as usual.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(tmpl.c_str(), 0777 & ~mask);
  return tmpl;
}

// The lock anchor and the writer marker of a root: not copied, since this
// process holds its reader's lock on the anchor while it copies (closing any
// descriptor of it would drop that lock) and no writer has the root open;
// the copy makes its own when it is opened for writing.
const char* const kLockFiles[] = {"kevr_log.dat", "kevr_write.dat"};

// Copies the regular files of the root `from` into `to`.
int copy_root(const std::string& from, const std::string& to, std::string* err) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    if (!e.is_regular_file(ec) || e.is_symlink(ec)) {
      *err = from + " holds " + e.path().filename().string() + ", which is not a regular file";
      return -1;
    }
    const std::string name = e.path().filename().string();
    if (name == kLockFiles[0] || name == kLockFiles[1]) continue;
    fs::copy_file(e.path(), fs::path(to) / e.path().filename(), ec);
    if (ec) {
      *err = "cannot copy " + e.path().string() + ": " + ec.message();
      return -1;
    }
  }
  if (ec) {
    *err = "cannot read " + from + ": " + ec.message();
    return -1;
  }
  return 0;
}

// Swaps two existing directories in one step where the file system can,
// else in two renames that are undone when the second fails.
int exchange(const std::string& a, const std::string& b, std::string* err) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    *err = "cannot move " + a + " to " + b + ": " + why_errno(errno);
    return -1;
  }
  const std::string aside = a + ".old";
  if (::rename(b.c_str(), aside.c_str()) != 0) {
    *err = "cannot move " + b + " aside: " + why_errno(errno);
    return -1;
  }
  if (::rename(a.c_str(), b.c_str()) != 0) {
    const int e = errno;
    ::rename(aside.c_str(), b.c_str());
    *err = "cannot move " + a + " to " + b + ": " + why_errno(e);
    return -1;
  }
  if (::rename(aside.c_str(), a.c_str()) != 0) {
    // The new directory is in place and the old one would be removed next.
    std::error_code ec;
    fs::remove_all(aside, ec);
  }
  return 0;
}

// The calendar id of the set the description is built as.
int calendar_of_set(const Description& d, int setid) {
  if (setid == KEVR_QTN_SETID) return KEVR_CALID_ANNUAL;
  if (is_index_setid(setid)) return d.index_set.monthly ? KEVR_CALID_MONTHLY : KEVR_CALID_DAILY;
  return setid == KEVR_STK_SETID_MONTHLY || setid == kZmbSetid ? KEVR_CALID_MONTHLY : KEVR_CALID_DAILY;
}

std::string span_of(const std::vector<int>& cal) {
  if (cal.empty()) return "no dates";
  return std::to_string(cal.front()) + " to " + std::to_string(cal.back()) + ", " + std::to_string(cal.size()) +
         " dates";
}

}  // namespace

int run(const RunOptions& o, const Description& d, std::string* err, std::string* done) {
  int step = 0;
  auto stopped = [&](const std::string& what) {
    ++step;
    if (!o.before_step || o.before_step(step, what) == 0) return false;
    *err = "stopped before step " + std::to_string(step) + ": " + what;
    return true;
  };

  // ---- Checks: nothing is written before they all pass. ----
  if (check_for_set(d, o.setid, err) != 0) return -1;
  if (o.lib.empty() || o.root.empty()) {
    *err = "the library and root directories must be named";
    return -1;
  }
  const std::string root = full_path(o.root), lib = full_path(o.lib);
  if (root == "/" || lib == "/") {
    *err = "the root directory itself cannot be a library directory or a database root";
    return -1;
  }
  const bool lib_is_root = lib == root;
  if (inside(lib, root)) {
    *err = "the library directory " + lib + " lies inside the root " + root;
    return -1;
  }
  std::string msgbytes;
  if (!o.msgfile.empty() && read_file(o.msgfile, &msgbytes, err) != 0) {
    *err = "the message file: " + *err;
    return -1;
  }
  std::string first;
  const State rs = state_of(root, lib_is_root, &first);
  if (rs == State::NotDir || rs == State::Unreadable) {
    *err = root + (rs == State::NotDir ? " exists and is not a directory" : " cannot be read: " + first);
    return -1;
  }
  if (rs == State::Other) {
    *err = root + " is neither empty nor a database root (it holds " + first + "); name a new or empty directory";
    return -1;
  }
  const State ls = lib_is_root ? State::Missing : state_of(lib, false, &first);
  if (ls == State::NotDir || ls == State::Unreadable) {
    *err = lib + (ls == State::NotDir ? " exists and is not a directory" : " cannot be read: " + first);
    return -1;
  }
  const bool extend = rs == State::Root && !o.replace;
  // An extended root keeps its sets, which its reference describes; without
  // it they cannot be carried over (and --replace drops them).
  const std::string root_ref = root + "/" KEVR_REF_FILENAME;
  if (extend && ::access(root_ref.c_str(), R_OK) != 0) {
    const int e = errno;
    if (e == ENOENT)
      *err = root + " is a database root without its reference file " KEVR_REF_FILENAME
             ", so its sets cannot be carried over; build set " + std::to_string(o.setid) +
             " into another root, or give --replace to build this one anew without them";
    else
      *err = "cannot read " + root_ref + ": " + why_errno(e) + "; the root's sets cannot be carried over without it";
    return -1;
  }

  // ---- Temporary directories beside the targets. ----
  Staging st;
  remove_stale(root);
  if (!lib_is_root) remove_stale(lib);
  if (make_dirs(parent_of(root), &st, err) != 0) return -1;
  if (!lib_is_root && make_dirs(parent_of(lib), &st, err) != 0) return -1;
  if (stopped("make the temporary directories")) return -1;
  st.root_stage = make_stage(root, err);
  if (st.root_stage.empty()) return -1;
  st.lib_stage = lib_is_root ? st.root_stage : make_stage(lib, err);
  if (st.lib_stage.empty()) return -1;
  // ---- The library directory, and the library initialised from it. ----
  // The configuration also serves what the library directory and the
  // extended root described before: an extended root must open under it
  // (a fundamentals set among its sets), and the old root with the new
  // library directory. It is settled before the library starts, which it
  // then does once.
  InitOptions opt = options_for(d);
  const int own = is_index_setid(o.setid) || o.setid == kTrsSetid ? o.setid : 0;
  InitOptions seen;
  if (extend) {
    if (!options_of_reference(root_ref, &seen)) {
      *err = root_ref + " cannot be read; give --replace to build the root anew without its sets";
      return -1;
    }
    widen(&opt, seen, own);
  }
  if (ls != State::Missing && ::access((lib + "/" + kLibFiles[0]).c_str(), R_OK) == 0 &&
      options_of_init_file(lib + "/" + kLibFiles[0], &seen))
    widen(&opt, seen, own);
  const std::string init_path = st.lib_stage + "/" + kLibFiles[0];
  if (stopped("write " + std::string(kLibFiles[0]))) return -1;
  if (write_file(init_path, init_file_text(opt), err) != 0) return -1;
  if (!msgbytes.empty()) {
    if (stopped("write " + std::string(kLibFiles[1]))) return -1;
    if (write_file(st.lib_stage + "/" + kLibFiles[1], msgbytes, err) != 0) return -1;
  }
  setenv("KEVR_LIB", (st.lib_stage + "/").c_str(), 1);
  setenv("KEVR_ENV_ROOT", (st.root_stage + "/").c_str(), 1);
  setenv("KEVR_ENV_ELOG", (st.lib_stage + "/").c_str(), 1);
  setenv("KEVR_ENV_ULOG", (st.lib_stage + "/").c_str(), 1);
  if (kevr_init() != 0) {
    *err = "the library does not initialise from the new library directory";
    if (err_msg[0] != 0) *err += ": " + std::string(err_msg);
    return -1;
  }
  conf_init.errprintflag = 5;
  err_msg[0] = 0;

  // An existing root is held with its writer's lock from before it is copied
  // (extended) or built anew (replaced) until the new root has taken its
  // place, so no reader or writer that locks it has it open meanwhile; the
  // run is refused while one has. A lock file made for this is removed again
  // when the root stays as it was.
  struct Holder {
    int fd = -1;
    std::string dir;
    bool made = false;
    bool replaced = false;
    ~Holder() { kevr_lock_root_release(fd, dir.c_str(), made && !replaced); }
  } holding;
  if (rs == State::Root) {
    holding.dir = root + "/";
    holding.fd = kevr_lock_root_exclusive(holding.dir.c_str(), &holding.made);
    if (holding.fd < 0) {
      *err = root + " is in use and cannot be " + (extend ? "extended" : "built anew") + " now: " + err_msg;
      while (!err->empty() && err->back() == '\n') err->pop_back();
      return -1;
    }
    err_msg[0] = 0;
  }
  if (extend) {
    if (stopped("copy the root")) return -1;
    if (copy_root(root, st.root_stage, err) != 0) return -1;
  }

  for (const char* f : kFallbackReferences) {
    if (stopped("write " + std::string(f))) return -1;
    if (write_reference(st.lib_stage + "/" + f, catalog_for(opt), err) != 0) return -1;
  }

  // An extended root must not hold the set, and the new set's calendar must
  // agree with the root's calendar of that id, which the sets there share:
  // one of the two is the start of the other, and the root keeps the longer.
  const Description* built = &d;
  Description on_root_calendar;
  int permco_owner = 0;  // the set whose PERMCO index 1 the root keeps, when not this one's kind
  if (extend) {
    const int k = kevr_openroot((st.root_stage + "/").c_str(), "R");
    if (k < 0) {
      *err = root + " does not open: " + err_msg;
      return -1;
    }
    const bool held = kevr_set_search(k, o.setid) >= 0;
    // Stock and fundamentals sets both have an index 1 of PERMCOs, and a
    // root holds one index of each number: the one of the set built first.
    const bool stock = o.setid == KEVR_STK_SETID_DAILY || o.setid == KEVR_STK_SETID_MONTHLY;
    if (stock || o.setid == KEVR_QTN_SETID)
      for (int other : {KEVR_STK_SETID_DAILY, KEVR_STK_SETID_MONTHLY, KEVR_QTN_SETID})
        if (stock != (other != KEVR_QTN_SETID) && permco_owner == 0 && kevr_set_search(k, other) >= 0)
          permco_owner = other;
    const int calid = calendar_of_set(d, o.setid);
    std::vector<int> stored;
    const bool has_cal = detail::stored_calendar(k, calid, &stored);
    kevr_closeroot(k);
    err_msg[0] = 0;
    if (held) {
      *err = root + " holds set " + std::to_string(o.setid) + " already; give --replace to build the root anew";
      return -1;
    }
    if (has_cal) {
      const size_t n = std::min(stored.size(), d.calendar.size());
      if (!std::equal(stored.begin(), stored.begin() + long(n), d.calendar.begin())) {
        *err = "the calendar " + std::to_string(calid) + " of " + root + " (" + span_of(stored) +
               ") and the description's (" + span_of(d.calendar) +
               ") differ, and the sets of a root share it; build into another root or give --replace";
        return -1;
      }
      if (stored.size() > d.calendar.size()) {
        on_root_calendar = d;
        on_root_calendar.calendar = stored;
        built = &on_root_calendar;
      }
    }
  }

  // ---- The set, through the library. ----
  const StepHook hook = [&](const std::string& what) { return stopped(what) ? 1 : 0; };
  std::string why;
  if (build(st.root_stage + "/", *built, o.setid, opt, &why, hook) != 0) {
    if (why.rfind("stopped before", 0) != 0) *err = why;
    else if (err->empty()) *err = why;
    return -1;
  }
  if (!o.write_description.empty()) {
    if (stopped("write the description")) return -1;
    st.desc_temp = o.write_description + kStageTag + std::to_string(getpid());
    if (write_description(st.desc_temp, d, err) != 0) return -1;
  }

  // ---- Into place: the library directory first, then the root. ----
  // The new library directory serves the old root too (its configuration is
  // widened to it), so a run ended between the two leaves a working pair.
  if (stopped("move the library directory and the root into place")) return -1;
  const bool had_root = rs != State::Missing;
  struct LibUndo {
    bool moved_dir = false;               // the whole directory was renamed into place
    std::vector<std::string> placed;      // files renamed into an existing directory
    std::vector<std::string> backed_up;   // of those, the ones that had a previous version
  } undo;
  auto undo_lib = [&]() {
    if (undo.moved_dir) {
      ::rename(lib.c_str(), st.lib_stage.c_str());
      st.lib_committed = false;
      return;
    }
    for (const std::string& f : undo.placed) {
      const bool had = std::find(undo.backed_up.begin(), undo.backed_up.end(), f) != undo.backed_up.end();
      if (had) ::rename((st.lib_stage + "/" + f + ".prev").c_str(), (lib + "/" + f).c_str());
      else ::unlink((lib + "/" + f).c_str());
    }
  };
  if (!lib_is_root) {
    // The library directory may have been made as a parent of the root.
    struct stat s;
    if (::stat(lib.c_str(), &s) != 0) {
      if (::rename(st.lib_stage.c_str(), lib.c_str()) != 0) {
        *err = "cannot move the library directory to " + lib + ": " + why_errno(errno);
        return -1;
      }
      undo.moved_dir = st.lib_committed = true;
    } else {
      for (const char* f : kLibFiles) {
        const std::string from = st.lib_stage + "/" + f, to = lib + "/" + f;
        if (::access(from.c_str(), F_OK) != 0) continue;
        if (::link(to.c_str(), (from + ".prev").c_str()) == 0) undo.backed_up.push_back(f);
        if (::rename(from.c_str(), to.c_str()) != 0) {
          *err = "cannot move " + std::string(f) + " into " + lib + ": " + why_errno(errno);
          undo_lib();
          return -1;
        }
        undo.placed.push_back(f);
      }
    }
  }
  if (had_root) {
    if (exchange(st.root_stage, root, err) != 0) {
      undo_lib();
      return -1;
    }
  } else if (::rename(st.root_stage.c_str(), root.c_str()) != 0) {
    *err = "cannot move the new root to " + root + ": " + why_errno(errno);
    undo_lib();
    return -1;
  }
  st.root_committed = true;
  holding.replaced = true;
  if (!st.desc_temp.empty()) {
    if (::rename(st.desc_temp.c_str(), o.write_description.c_str()) != 0) {
      *err = "the database is built, but the description was not written to " + o.write_description + ": " +
             why_errno(errno);
      if (had_root) st.root_committed = false;
      st.made_parents.clear();
      return -1;
    }
    st.desc_temp.clear();
  }
  // The old root, exchanged into the temporary place, goes with the staging.
  if (had_root) st.root_committed = false;
  st.made_parents.clear();

  const bool index = is_index_setid(o.setid), zmb = o.setid == kZmbSetid, treasury = o.setid == kTrsSetid;
  std::ostringstream line;
  if (o.setid == KEVR_QTN_SETID)
    line << d.companies.size() << " companies over " << d.qtn_set.years << " years";
  else if (zmb)
    line << d.zmb_companies.size() << " merged records over " << d.calendar.size() << " month ends";
  else
    line << (index ? d.indexes.size() : treasury ? d.issues.size() : security_count(d))
         << (index ? " index series" : treasury ? " treasury issues" : " securities") << " over "
         << d.calendar.size()
         << (index ? " periods" : o.setid == KEVR_STK_SETID_MONTHLY ? " month ends" : " trading days");
  line << " in set " << o.setid << " of " << root
       << (!had_root || rs == State::Empty ? " (a new root)" : extend ? " (added to the root)" : " (the root built anew)")
       << "; library directory " << lib;
  if (permco_owner != 0)
    line << "; the root's PERMCO index is set " << permco_owner << "'s, so set " << o.setid
         << " is not read by PERMCO in this root";
  *done = line.str();
  return 0;
}

}  // namespace kevr_dbb
