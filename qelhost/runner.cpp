/*
 * Runs a parsed program one statement at a time against a Host and writes notes, errors and
 * listings to the given stream. run_program takes the statements from parse_program and hands each
 * to run_one, which calls the host service for its kind and reports the outcome. Libraries, data
 * sets and options set by one statement live in the host, so later statements depend on the order
 * of the earlier ones. A failed statement does not stop the run; it only changes the final result.
 */
#include "runner.h"

#include <algorithm>
#include <cctype>

#include "datastep.h"
#include "sysfunc.h"

namespace qelhost {

namespace {

std::string upper(std::string s) {
  // The cast matters because toupper is undefined for negative char values, which bytes above 127
  // can be.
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

// Returns false when the statement failed, after its message has been written. The host gets names
// as they were written; the upper-case forms are for the messages.
bool run_one(Host& host, const Statement& s, std::ostream& out) {
  std::string err;
  const std::string ref = upper(s.libref);
  switch (s.kind) {
    case Statement::NOTHING:
      return true;
    case Statement::INVALID:
      // The parser strips no bad bytes from the statement, so echo_text makes it printable and
      // shortens it.
      out << "ERROR: Line " << s.line << ": " << s.error << ": " << echo_text(s.text) << ";\n";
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
      // De-assigning also counts as failed when the result is 0 but a reason was given; failed()
      // then prints that reason.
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
      // From a successful open on, every path has to reach close_member below, so later failures
      // set `ok` and do not return.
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
        // s.obs is -1 when the statement had no obs= and then asks for all observations. A failure
        // here does not skip the listing: whatever `rows` holds is still printed, after the error.
        rc = host.read(*m, s.obs, rows, n);
        if (rc != 0) {
          failed(out, "Member " + ref + "." + mem + " could not be read after " + std::to_string(n) + " observations", rc, err);
          ok = false;
        }
        // Each numeric variable through the format its description carries:
        // QEL's own formats, or one of a library module, loaded on first use
        // as QEL loads it. A format that cannot be applied is not tried again
        // in this step; its values show as numbers.
        std::vector<std::string> refused;
        // Returning false makes the caller show the plain number. The list of refused formats is
        // local to this statement, so a later PROC PRINT tries them afresh.
        auto format = [&](double v, const std::string& fmt, std::string& text) {
          if (std::find(refused.begin(), refused.end(), fmt) != refused.end()) return false;
          FmtSpec spec;
          std::string ferr;
          // A character format ("$16.") shows no number.
          if (fmt[0] == '$' || !parse_fmtspec(fmt, spec, ferr)) ferr = "no numeric format";
          // Failure is judged by ferr alone, so a call that leaves it empty does not get its
          // format refused.
          if (ferr.empty()) host.format(v, spec, text, ferr, true);
          if (!ferr.empty()) {
            refused.push_back(fmt);
            return false;
          }
          // A routine that failed for this value may still have written its
          // field ("." for an index outside the calendar); an untouched field
          // shows the number.
          return text.find_first_not_of(' ') != std::string::npos;
        };
        // The listing calls `format` for its values, so the host may load modules and write
        // messages while the table is being built.
        out << list_print(ref, mem, m->vars, rows, m->reclen, format);
      }
      // Reached by CONTENTS and PRINT alike, also after a failed read.
      host.close_member(m);
      return ok;
    }
    case Statement::DATA: {
      std::vector<std::string> notes;
      std::shared_ptr<DataSet> ds = build_dataset(s, notes, err);
      // Notes go out before the result is checked, so those gathered ahead of an error are shown
      // too.
      for (const std::string& n : notes) out << n << "\n";
      if (!ds) {
        out << "ERROR: Line " << s.line << ": " << err << ".\n";
        return false;
      }
      // The note must come before the move below, which leaves ds empty.
      out << "NOTE: The data set " << ds->libref << "." << ds->name << " has " << ds->nobs() << " observations and "
          << ds->cols.size() << " variables.\n";
      host.datasets().put(std::move(ds));
      return true;
    }
    case Statement::OPTIONS: {
      bool ok = true;
      // Settings are handled one by one, and a bad one does not undo or block the others: an
      // unknown name followed by yearcutoff=1950 still sets the cutoff, though the statement
      // counts as failed.
      for (const auto& [name, value] : s.settings) {
        if (name != "YEARCUTOFF") {
          out << "ERROR: Line " << s.line << ": the system option " << name << " is not known.\n";
          ok = false;
          continue;
        }
        // -1 stands for "no usable year" and fails the range test below. Only plain digits, five
        // at most, are converted, so "1950.5" and "001950" are refused and stoll cannot overflow.
        long long v = -1;
        if (value.kind == ProgToken::NUMBER && value.text.find_first_not_of("0123456789") == std::string::npos &&
            value.text.size() <= 5)
          v = std::stoll(value.text);
        if (v < 1582 || v > 19900) {
          out << "ERROR: Line " << s.line << ": YEARCUTOFF takes a year from 1582 to 19900, not " << value.text << ".\n";
          ok = false;
          continue;
        }
        host.set_option(name, int32_t(v));
      }
      return ok;
    }
    case Statement::PUT: {
      std::string text;
      std::vector<std::string> notes;
      // The text is printed only if every call in it could be expanded; after a failure just the
      // notes and the error appear.
      bool ok = expand_sysfunc(host, s.put, text, notes, err);
      for (const std::string& n : notes) out << n << "\n";
      if (!ok) {
        out << "ERROR: Line " << s.line << ": " << err << ".\n";
        return false;
      }
      out << text << "\n";
      return true;
    }
  }
  // Each kind now returns inside the switch; one added without a case would end here as a failure
  // without a message.
  return false;
}

}  // namespace

// Returns 0 when all statements succeeded, which includes an empty program, and otherwise 1. The
// exit status 2 comes from main alone, for bad arguments or an unreadable program.
int run_program(Host& host, const std::string& text, std::ostream& out) {
  bool ok = true;
  for (const Statement& s : parse_program(text)) {
    // Listing text still pending from before is written first, so it stays ahead of this
    // statement's output.
    host.messages().flush_listing();
    if (!run_one(host, s, out)) ok = false;
    // What a module put on the print file shows at the end of the step.
    host.messages().flush_listing();
    // Flushing after each statement keeps finished output visible if a later one brings the
    // process down.
    out.flush();
  }
  return ok ? 0 : 1;
}

const char* qel_help() {
  // In a raw string the quotes, backslashes and comment marks stand as typed, and only the closing
  // HELP delimiter ends it. Search order, defaults and exit codes are repeated here as prose and
  // must be changed together with the code.
  return R"HELP(Usage: qel [-m DIR]... [-l MODULE]... [-c DIR] PROGRAM
       qel [-m DIR]... [-l MODULE]... [-c DIR] -
       qel --help | --version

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
  data work.NAME; input VAR VAR $ ...; datalines;
  LINES
  ;
      Makes the data set WORK.NAME (for INSET=) from the data lines: values
      separated by blanks, one line per observation, "$" after a variable
      for a character value, "." or ".A" to ".Z" for missing numbers. The
      data end at a line that begins with ";".
  options yearcutoff=N;
      Sets the system option YEARCUTOFF (the first year of the hundred-year
      window for two-digit years; 1926 until set).
  %put TEXT;
      Prints TEXT with each %sysfunc call replaced by its result:
        %sysfunc(KEVRDICD(19990104, 0))          a function
        %sysfunc(inputn(19990104, KEVRDTD8.))    an informat applied to a text
        %sysfunc(putn(2250, KEVRDTD8.))          a value written with a format
      Calls may be nested; functions, informats and formats come from the
      library modules (uwukevrd, uwikevrd, uwfkevrd and those given with -l).
  run;  quit;
      Accepted and ignored.

PROGRAM is a file; "-" reads the program from standard input. Modules are
looked up in the directories given with -m, then in those of the
QEL_MODULE_PATH environment variable (separated by ":"), then in the
installed modules beside this qel (PREFIX/lib/kevr/modules), or in the
modules directory of the build that made it. -l adds a function, informat
or format library module to those searched. Catalogs (LIBREF.CAT) are the
directories LIBREF/CAT under the catalog directory -c (by default the
installed PREFIX/share/kevr/catalog, or the catalog directory of the build);
a catalog the -c directory does not hold is read from that default one, so
the default member definitions stay found. Those of WORK last as long as
the run.

An error prints the QEL message and the engine's text and the program goes
on with the next statement. The exit status is 0 when every statement
succeeded, 1 when any failed and 2 when the program could not be read.
)HELP";
}

}  // namespace qelhost
