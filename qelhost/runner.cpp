#include "runner.h"

#include <cctype>

namespace qelhost {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reports a failed call: the stand-in's reason when it refused the request
// itself, otherwise the result code (the module's messages are out already).
void failed(std::ostream& out, const std::string& what, int32_t rc, const std::string& err) {
  out << "ERROR: " << what;
  if (!err.empty()) out << ": " << err;
  else out << " (result " << describe_result(rc) << ")";
  out << ".\n";
}

bool run_one(Host& host, const Statement& s, std::ostream& out) {
  std::string err;
  const std::string ref = upper(s.libref);
  switch (s.kind) {
    case Statement::NOTHING:
      return true;
    case Statement::INVALID:
      out << "ERROR: Line " << s.line << ": " << s.error << ": " << s.text << ";\n";
      return false;
    case Statement::LIBNAME: {
      int32_t rc = host.libname(s.libref, s.engine, s.path, s.options, err);
      if (rc != 0) {
        failed(out, "Libref " + ref + " was not assigned", rc, err);
        return false;
      }
      out << "NOTE: Libref " << ref << " was assigned with engine " << upper(s.engine) << ".\n";
      return true;
    }
    case Statement::CLEAR: {
      int32_t rc = host.clear(s.libref, err);
      if (rc != 0 || !err.empty()) {
        failed(out, "Libref " + ref + " was not de-assigned", rc, err);
        return false;
      }
      out << "NOTE: Libref " << ref << " was de-assigned.\n";
      return true;
    }
    case Statement::CONTENTS_ALL: {
      std::vector<std::pair<std::string, std::string>> members;
      int32_t rc = host.walk(s.libref, members, err);
      if (rc != 0) {
        failed(out, "The members of " + ref + " could not be listed", rc, err);
        return false;
      }
      out << list_members(ref, members);
      return true;
    }
    case Statement::CONTENTS:
    case Statement::PRINT: {
      const std::string mem = upper(s.member);
      std::unique_ptr<OpenMember> m;
      int32_t rc = host.open_member(s.libref, s.member, 1, m, err);
      if (rc != 0) {
        failed(out, "Member " + ref + "." + mem + " could not be opened", rc, err);
        return false;
      }
      bool ok = true;
      if (s.kind == Statement::CONTENTS) {
        out << list_contents(ref, mem, m->label, m->vars);
        out << "Record length: " << m->reclen << "\n";
      } else {
        std::vector<unsigned char> rows;
        long long n = 0;
        rc = host.read(*m, s.obs, rows, n);
        if (rc != 0) {
          failed(out, "Member " + ref + "." + mem + " could not be read after " + std::to_string(n) + " observations", rc, err);
          ok = false;
        }
        out << list_print(ref, mem, m->vars, rows, m->reclen);
      }
      host.close_member(m);
      return ok;
    }
  }
  return false;
}

}  // namespace

int run_program(Host& host, const std::string& text, std::ostream& out) {
  bool ok = true;
  for (const Statement& s : parse_program(text)) {
    if (!run_one(host, s, out)) ok = false;
    out.flush();
  }
  return ok ? 0 : 1;
}

const char* qel_help() {
  return R"HELP(Usage: qel [-m DIR]... PROGRAM
       qel [-m DIR]... -
       qel --help

Runs a small QEL program against the engine modules, as QEL would: each
statement ends in ";" and comments are written /* ... */.

  libname REF ENGINE 'path' OPTION=value ...;
      Assigns the library REF with the engine named ENGINE (its module is
      the lower-case name with ".so" in a module directory). Options are
      written NAME=number, NAME='text' or NAME alone.
  libname REF clear;
      De-assigns the library REF.
  proc contents data=REF._all_;
      Lists the members of REF, one per line (a directory walk).
  proc contents data=REF.MEMBER;
      Lists the variables of a member with type, length, format and label.
  proc print data=REF.MEMBER (obs=N);
      Prints the first N observations (all without "(obs=N)") as a table;
      QEL's missing values are shown as "." and ".A" to ".Z".
  run;  quit;
      Accepted and ignored.

PROGRAM is a file; "-" reads the program from standard input. Modules are
looked up in the directories given with -m, then in those of the
QEL_MODULE_PATH environment variable (separated by ":"), then in the
modules directory of the build that made this qel.

An error prints the QEL message and the engine's text and the program goes
on with the next statement. The exit status is 0 when every statement
succeeded, 1 when any failed and 2 when the program could not be read.
)HELP";
}

}  // namespace qelhost
