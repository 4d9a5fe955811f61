// The statements of a `qel` program and their parser. A program is a text of
// statements, each ending in ";":
//   libname REF ENGINE 'path' OPTION=value ... ;
//   libname REF clear ;
//   proc contents data=REF._all_ ;
//   proc contents data=REF.MEMBER ;
//   proc print data=REF.MEMBER (obs=N) ;
//   data work.NAME ; input VAR [$] ... ; datalines ; LINES ;
//   options yearcutoff=N ;
//   %put TEXT %sysfunc(FUNC(args)) ... ;
//   run ;  quit ;   (accepted, do nothing)
// Comments are /* ... */. The lines after DATALINES (or CARDS) are data, up
// to the first line that holds a ";", which must be its first character
// other than blanks.
#pragma once

#include <string>
#include <vector>

namespace qelhost {

// One lexical token of the program text.
struct ProgToken {
  enum Kind { NAME, NUMBER, STRING, PUNCT, END } kind = END;
  std::string text;   // as written (strings keep their quotes)
  std::string value;  // strings: the text without quotes, doubled quotes made single
  int line = 0;
  size_t offset = 0;  // where the token begins in the program text
};

// One variable of an INPUT statement.
struct InputVar {
  std::string name;
  bool is_char = false;
};

struct Statement {
  enum Kind { LIBNAME, CLEAR, CONTENTS_ALL, CONTENTS, PRINT, DATA, OPTIONS, PUT, NOTHING, INVALID } kind = INVALID;
  int line = 0;
  std::string text;           // the statement as written, for messages
  std::string libref;         // as written (the runner upper-cases it for QEL)
  std::string engine;
  std::string path;
  std::vector<ProgToken> options;  // the option tokens after the path
  std::string member;
  long long obs = -1;         // -1: all observations
  std::vector<InputVar> inputs;                      // DATA: the INPUT variables
  std::vector<std::pair<int, std::string>> lines;    // DATA: line number and text of each data line
  std::vector<std::pair<std::string, ProgToken>> settings;  // OPTIONS: NAME (upper case) and value
  std::string put;            // PUT: the text after %put, as written
  std::string error;          // INVALID: why
};

// Splits a program into statements. Never fails: a statement that does not
// parse comes back as INVALID with its reason; the rest still parse. A
// statement holding bytes that are not text (control bytes, broken UTF-8)
// is INVALID whatever it says; its text, and that of a statement cut short
// by an unclosed string or comment, is the statement as written.
std::vector<Statement> parse_program(const std::string& text);

// A statement's text as messages show it: white space as single blanks,
// each byte that is not text as '.', at most `max_chars` characters (a
// UTF-8 character counts once), and "..." when it was longer.
std::string echo_text(const std::string& raw, size_t max_chars = 200);

}  // namespace qelhost
