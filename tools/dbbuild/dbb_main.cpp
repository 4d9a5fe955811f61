// kevr_dbbuild: writes the library directory of a test database and builds a
// stock or index set of a root from a text description or from the
// generator, all or nothing (dbb_run.h). The usage text below lists every
// option.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbb_run.h"
#include "kevr_dbbuild.h"
#include "storage/kevr_files.h"  // kevr_lib_version

namespace {

// Reads the command line, obtains a description from a text file or a generator, and hands it to
// kevr_dbb::run, which does the building. The arguments are parsed in one pass that can stop at
// the first mistake; checks that depend on several options wait until the pass is over, so the
// options may come in any order. Mistakes in the arguments go through misuse and end with status
// 2, while files that cannot be read, descriptions that do not parse and failed builds end with
// status 1. This text is what --help prints, so a new option or limit has to be entered here as
// well.
const char kUsage[] =
    "usage: kevr_dbbuild --lib DIR --root DIR [--setid ID] [--replace] [--msgfile FILE]\n"
    "                    (--describe FILE | --generate COUNT PERIODS [SEED])\n"
    "                    [--write-description FILE]\n"
    "       kevr_dbbuild --help | --version\n"
    "\n"
    "Builds one set of a test database and the library directory programs read it\n"
    "with, all or nothing: a failed run leaves both directories as they were.\n"
    "\n"
    "  --lib DIR        library directory: kevrdb_init.dat and kevr_error_msg.dat\n"
    "                   are written into it; made when missing (parents too)\n"
    "  --root DIR       database root; made when missing. An existing root gains\n"
    "                   the set when it does not hold it yet, and is refused when\n"
    "                   it does (see --replace)\n"
    "  --setid ID       the set to build (default 10):\n"
    "                     10  daily stock set      20  monthly stock set\n"
    "                     400 monthly index groups 420 monthly index series\n"
    "                     440 daily index groups   460 daily index series\n"
    "                     100 treasury set\n"
    "                     200 fundamentals set (from a description only)\n"
    "                     250 ZMB set (merged companies and indexes)\n"
    "  --replace        build an existing root anew, dropping its sets\n"
    "  --msgfile FILE   message file to copy into the library directory (default:\n"
    "                   kevr_error_msg.dat next to this program, which the build\n"
    "                   puts there)\n"
    "  --describe FILE  the securities, index series, companies or treasury issues\n"
    "                   of a text description (its format: docs/reference.md,\n"
    "                   \"The builder's description format\")\n"
    "  --generate COUNT PERIODS [SEED]\n"
    "                   COUNT generated securities (index series for an index set,\n"
    "                   merged records for the ZMB set, treasury issues for the\n"
    "                   treasury set) over PERIODS weekdays from 1980-01-02 (month\n"
    "                   ends from January 1980 for the monthly sets and the ZMB\n"
    "                   set); SEED 0 to 4294967295, default 1. COUNT at most\n"
    "                   100000 (10000 index series, merged records or treasury\n"
    "                   issues),\n"
    "                   PERIODS at most 40000 days or 9000 months, COUNT x PERIODS\n"
    "                   at most 100000000 for securities (made while they are\n"
    "                   built), 2000000 for the other sets\n"
    "  --write-description FILE\n"
    "                   also write the description built from, as text\n"
    "  --help           this text\n"
    "  --version        the version of the builder and of its access library\n"
    "\n"
    "Programs that read the database set KEVR_LIB to the library directory, and\n"
    "KEVR_ENV_ROOT, KEVR_ENV_ELOG, KEVR_ENV_ULOG and KEVRDB_QELCAL as\n"
    "docs/reference.md (\"The environment\") says.\n"
    "Exit status: 0 built, 1 not built (the reason on standard error), 2 misuse.\n";

// Returns the exit status, so that a caller can report and leave in one statement.
int misuse(const std::string& why) {
  std::fprintf(stderr, "kevr_dbbuild: %s (see kevr_dbbuild --help)\n", why.c_str());
  return 2;
}

// Accepts a decimal number that fills the whole string and lies in lo to hi. "12x" fails at the
// leftover character and "" because no digit was read. On failure *out keeps its old value, which
// lets callers preset a default.
bool to_long(const char* s, long lo, long hi, long* out) {
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like an overflow.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != 0 || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The message file the build put next to this program, or the installed
// one among the library files.
std::string default_msgfile() {
  char self[PATH_MAX];
  // readlink adds no terminating zero; the string below is therefore built from the returned
  // length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string dir(self, size_t(n));
  // Cuts after the last slash and keeps the slash: "/opt/bin/kevr_dbbuild" becomes "/opt/bin/".
  dir.erase(dir.rfind('/') + 1);
  const std::string beside = dir + "kevr_error_msg.dat";
  const std::string installed = dir + KEVR_INSTALLED_DATA_DIR + "/kevr_error_msg.dat";
  // The file beside the program wins when it is readable. If neither is, the path beside the
  // program is returned, and main names that one in its message.
  return ::access(beside.c_str(), R_OK) != 0 && ::access(installed.c_str(), R_OK) == 0 ? installed : beside;
}

}  // namespace

int main(int argc, char** argv) {
  kevr_dbb::RunOptions o;
  std::string describe, msgfile;
  // --setid and --msgfile need flags of their own: --setid reads into a string that is new for
  // each argument, and main must later tell a named message file from the default one.
  bool have_setid = false, have_msgfile = false, generating = false;
  long count = 0, periods = 0, seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help and version act as soon as they are met, so nothing after them is checked, but a
    // mistake before them is reported first.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      const KEVR_LIB_VERSION v = kevr_lib_version();
      std::printf("kevr_dbbuild %s (KEVR access library %s version %d.%d.%d of %d)\n", KEVR_VERSION, v.tag, v.major,
                  v.minor, v.patch, v.date);
      return 0;
    }
    // Takes the next argument as the value of the current option and moves the loop's index past
    // it, which works because i is captured by reference. Returns 0, or the status of misuse.
    auto value = [&](std::string* out, bool* given = nullptr) {
      if (i + 1 >= argc) return misuse(a + " needs a value");
      // Without a flag, a target that already holds text shows that the option was given before.
      // This relies on empty values being refused below; otherwise an empty first value would go
      // unnoticed.
      if ((given != nullptr && *given) || (given == nullptr && !out->empty())) return misuse(a + " given twice");
      *out = argv[++i];
      if (out->empty()) return misuse(a + " needs a value");
      if (given != nullptr) *given = true;
      return 0;
    };
    int rc = 0;
    if (a == "--lib") {
      rc = value(&o.lib);
    } else if (a == "--root") {
      rc = value(&o.root);
    } else if (a == "--msgfile") {
      rc = value(&msgfile, &have_msgfile);
    } else if (a == "--describe") {
      rc = value(&describe);
    } else if (a == "--write-description") {
      rc = value(&o.write_description);
    } else if (a == "--replace") {
      o.replace = true;
    } else if (a == "--setid") {
      std::string v;
      rc = value(&v, &have_setid);
      long id = 0;
      // The range 0 to 1000 keeps the id within an int for the conversion below. When the value
      // itself was missing, rc is already set and this test is skipped, so the first message is
      // the one printed.
      if (rc == 0 && (!to_long(v.c_str(), 0, 1000, &id) ||
                      (id != 10 && id != 20 && id != kevr_dbb::kTrsSetid && id != kevr_dbb::kFundamentalsSetId &&
                       id != kevr_dbb::kZmbSetid && !kevr_dbb::is_index_setid(int(id)))))
        rc = misuse("--setid takes 10, 20, 100, 200, 250, 400, 420, 440 or 460, not " + v);
      o.setid = int(id);
    } else if (a == "--generate") {
      if (generating) return misuse("--generate given twice");
      if (i + 2 >= argc) return misuse("--generate needs COUNT and PERIODS");
      // Any long is accepted for now. The real limits depend on the set, and --setid may still
      // follow, so check_generate applies them after the loop.
      if (!to_long(argv[i + 1], LONG_MIN, LONG_MAX, &count) || !to_long(argv[i + 2], LONG_MIN, LONG_MAX, &periods))
        return misuse(std::string("--generate takes whole numbers, not ") + argv[i + 1] + " " + argv[i + 2]);
      i += 2;
      // The next argument is taken as the seed unless it starts with a dash. "--generate 5 100 7"
      // uses seed 7, "--generate 5 100 --replace" keeps seed 1, and a "-7" is left for the loop,
      // which refuses it as an unknown argument. The index has moved on by the time the message is
      // made, so argv[i] is the bad seed.
      if (i + 1 < argc && argv[i + 1][0] != '-' && !to_long(argv[++i], 0, 4294967295L, &seed))
        return misuse(std::string("--generate: SEED must be 0 to 4294967295, not ") + argv[i]);
      generating = true;
    } else {
      return misuse("unknown argument " + a);
    }
    if (rc != 0) return rc;
  }
  if (o.lib.empty() || o.root.empty()) return misuse("--lib and --root are both needed");
  // True when both or neither were given. With neither, both sides are true; with both, both are
  // false; with exactly one they differ and the run goes on.
  if (describe.empty() == !generating) return misuse("give one of --describe and --generate");
  if (generating && o.setid == kevr_dbb::kFundamentalsSetId) return misuse("the fundamentals set 200 is built from --describe");

  std::string err;
  o.msgfile = have_msgfile ? msgfile : default_msgfile();
  // The default file is probed before any data is read or generated, so the user gets advice to
  // use --msgfile. A file named by the user is not probed here.
  if (!have_msgfile && ::access(o.msgfile.c_str(), R_OK) != 0) {
    std::fprintf(stderr,
                 "kevr_dbbuild: the build's message file is not next to this program (%s); "
                 "name one with --msgfile FILE\n",
                 o.msgfile.c_str());
    return 1;
  }

  kevr_dbb::Description d;
  if (generating) {
    // The bounds are tested before the casts, since a long outside int would be changed by the
    // cast and could pass as a valid number.
    if (count > INT_MAX || count < INT_MIN || periods > INT_MAX || periods < INT_MIN ||
        kevr_dbb::check_generate(int(count), int(periods), o.setid, &err) != 0) {
      // When a bound of int failed, check_generate was not called and err is still empty, so a
      // text is supplied here.
      if (err.empty()) err = "--generate: numbers out of range";
      return misuse(err);
    }
    // Chosen by set: merged records for the ZMB set, issues for the treasury set, series for the
    // index sets. What remains is 10 or 20, the stock sets, because the fundamentals set was
    // refused above. The seed was limited to 32 bits when parsed, so its cast loses nothing.
    d = o.setid == kevr_dbb::kZmbSetid ? kevr_dbb::generate_merged(int(count), int(periods), uint32_t(seed))
        : o.setid == kevr_dbb::kTrsSetid
            ? kevr_dbb::generate_treasury(int(count), int(periods), uint32_t(seed))
        : kevr_dbb::is_index_setid(o.setid)
            ? kevr_dbb::generate_indexes(int(count), int(periods), uint32_t(seed), o.setid)
            : kevr_dbb::generate_streamed(int(count), int(periods), uint32_t(seed), o.setid);
  } else {
    std::string text;
    if (kevr_dbb::read_file(describe, &text, &err) != 0) {
      std::fprintf(stderr, "kevr_dbbuild: %s\n", err.c_str());
      return 1;
    }
    // The file's name is put before the parser's message, which does not depend on how the file
    // was named.
    if (kevr_dbb::parse(text, &d, &err) != 0) {
      std::fprintf(stderr, "kevr_dbbuild: %s: %s\n", describe.c_str(), err.c_str());
      return 1;
    }
  }
  std::string done;
  if (kevr_dbb::run(o, d, &err, &done) != 0) {
    // The description file's name is printed when there is one; a generated build has no file to
    // point at.
    std::fprintf(stderr, "kevr_dbbuild: %s%s%s\n", generating ? "" : describe.c_str(), generating ? "" : ": ",
                 err.c_str());
    return 1;
  }
  std::printf("kevr_dbbuild: %s\n", done.c_str());
  return 0;
}
