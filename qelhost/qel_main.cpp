// The `qel` command: runs a program of LIBNAME and PROC statements through the
// stand-in, as QEL would.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "host.h"
#include "runner.h"

namespace {

// Reads the program file; false after a message when it is not a readable
// regular file.
bool read_program(const std::string& path, std::string* text) {
  // The file is opened first and examined through its descriptor, so the type check and the reads
  // below concern the same file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // The message is built before the close, which could overwrite errno.
    std::cerr << "qel: cannot read " << path << ": " << std::strerror(errno) << "\n";
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Opening a directory read-only succeeds, so it has to be turned away here by its type.
  if (!S_ISREG(st.st_mode)) {
    std::cerr << "qel: " << path << (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file")
              << ", not a program file\n";
    ::close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    // A read interrupted by a signal has delivered nothing and is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::cerr << "qel: cannot read " << path << ": " << std::strerror(errno) << "\n";
      ::close(fd);
      return false;
    }
    // A read may return less than the buffer holds; only a count of 0 ends the loop.
    text->append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

// The directory `rel` names relative to this program's directory, when it
// exists (an installed qel), else `built` (the build's own directory).
std::string installed_or(const char* rel, const char* built) {
  char self[PATH_MAX];
  // readlink writes no terminating NUL, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, size_t(n));
    // The slash is kept so that `rel` can be appended directly: "/opt/q/bin/qel" becomes
    // "/opt/q/bin/".
    dir.erase(dir.rfind('/') + 1);
    const std::string there = dir + rel;
    struct stat st;
    if (::stat(there.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return there;
  }
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs, libs;
  // The default is set before the arguments are read, so -c replaces it, and --version shows a -c
  // directory only when that option came before it.
  std::string catalogs = installed_or(QEL_INSTALLED_CATALOG_DIR, QEL_DEFAULT_CATALOG_DIR);
  std::string program;
  bool have_program = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << qelhost::qel_help();
      return 0;
    }
    if (a == "--version") {
      std::cout << "qel " << KEVR_VERSION << " (the QEL stand-in of KEVR access)\n"
                << "modules: " << installed_or(QEL_INSTALLED_MODULE_DIR, QEL_DEFAULT_MODULE_DIR) << "\n"
                << "catalog: " << catalogs << "\n";
      return 0;
    }
    if (a == "-m" || a == "-c" || a == "-l") {
      if (i + 1 >= argc) {
        std::cerr << "qel: " << a << (a == "-l" ? " needs a module name\n" : " needs a directory\n");
        return 2;
      }
      std::string v = argv[++i];
      if (a == "-m") dirs.push_back(v);
      else if (a == "-c") catalogs = v;
      else libs.push_back(v);
      continue;
    }
    // A lone "-" has size 1 and passes as the program name, meaning standard input.
    if (have_program || (a.size() > 1 && a[0] == '-')) {
      std::cerr << "qel: unexpected argument \"" << a << "\" (see qel --help)\n";
      return 2;
    }
    program = a;
    have_program = true;
  }
  if (!have_program) {
    std::cerr << "qel: no program given (see qel --help)\n";
    return 2;
  }
  std::string text;
  if (program == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
  } else if (!read_program(program, &text)) {
    return 2;
  }
  if (const char* env = std::getenv("QEL_MODULE_PATH")) {
    std::string p = env;
    size_t b = 0;
    // Empty pieces are skipped: "a::b" adds "a" and "b". After the last piece b is p.size() + 1,
    // which ends the loop.
    while (b <= p.size()) {
      size_t e = p.find(':', b);
      if (e == std::string::npos) e = p.size();
      if (e > b) dirs.push_back(p.substr(b, e - b));
      b = e + 1;
    }
  }
  // Added last, so the directories from -m and from the environment stand ahead of it in the list.
  dirs.push_back(installed_or(QEL_INSTALLED_MODULE_DIR, QEL_DEFAULT_MODULE_DIR));
  int rc;
  {
    // The inner block destroys the host while std::cout, which it points to, still awaits its
    // final flush.
    qelhost::Host host(&std::cout);
    for (const std::string& d : dirs) host.add_module_dir(d);
    for (const std::string& l : libs) host.add_fmt_module(l);
    host.catalogs().set_root(catalogs);
    // This stays the default directory even when -c named another root.
    host.catalogs().set_system_root(installed_or(QEL_INSTALLED_CATALOG_DIR, QEL_DEFAULT_CATALOG_DIR));
    rc = qelhost::run_program(host, text, std::cout);
    host.terminate();
  }
  std::cout.flush();
  return rc;
}
