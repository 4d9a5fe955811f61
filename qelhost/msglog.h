// The stand-in's record of every message a module hands to QEL: numbered
// messages (ypmlog), free-form log lines (xpslog), QEL's texts of failed
// calls (xprrlog), texts for the current request (wrmksub), formatted texts
// (ypsstr), lines of the print file (ypsout, shown when flushed). Each is
// kept with its set, number and typed arguments, and each that QEL would show
// is printed as a readable line, using the stand-in's own texts for message
// sets 705 and 939 (msgtexts.cpp).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "qelfmt.h"

struct QEL_ARG;

namespace qelhost {

struct MsgRecord {
  enum Kind { YPMLOG, XPSLOG, XPRRLOG, YPSSTR, WRMKSUB, YPSOUT } kind = YPMLOG;
  int set = 0;          // ypmlog: message set; wrmksub: kind; xprrlog: kind
  int number = 0;       // ypmlog: message number; xprrlog: the code
  std::vector<QArg> args;
  std::string text;     // the text as formatted (without a final newline)
};

class MessageLog {
 public:
  explicit MessageLog(std::ostream* out = nullptr) : out_(out) {}
  void set_output(std::ostream* out) { out_ = out; }

  int ypmlog(int set, int number, int nargs, const QEL_ARG* args);
  int xpslog(const char* format, int nargs, const QEL_ARG* args);
  int xprrlog(int kind, int32_t code);
  int ypsstr(char* buf, int size, const char* format, int nargs, const QEL_ARG* args);
  int wrmksub(int kind, const char* text, int len, const char* text2, int len2);
  int ypsout(const char* format, int nargs, const QEL_ARG* args);
  int ypselec(int dest, int which);
  int ypoflsh(int dest);
  // Writes the print-file lines added since the last flush.
  void flush_listing();
  bool listing_selected() const { return selected_; }

  // The detail of the last failure a service reported, which xprrlog shows
  // for that code ("Variable KEY is not in WORK.KEYS").
  void set_failure(int32_t code, std::string text);

  // A line of the stand-in itself (statement errors, notes of the runner).
  void host_line(const std::string& text);

  const std::vector<MsgRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  // Number of ypmlog records of set/number.
  int count(int set, int number) const;
  // The last wrmksub text of kind 1, or empty.
  std::string last_request_error() const;

  // The stand-in's text of a numbered message, or nullptr when it has none.
  static const char* text_of(int set, int number);
  // Every (set, number) that has a text.
  static std::vector<std::pair<int, int>> known_messages();
  // QEL's generic text of a service result code, or nullptr.
  static const char* code_text(int32_t code);

 private:
  void emit(const std::string& text);
  std::ostream* out_;
  std::vector<MsgRecord> records_;
  std::vector<std::string> pending_;
  bool selected_ = false;
  int32_t failure_code_ = 0;
  std::string failure_text_;
};

// Copies typed arguments. The format's directives say which texts are
// counted (their length is the preceding integer); without a format a text
// after an integer is read no further than that integer.
std::vector<QArg> copy_args(const char* format, int nargs, const QEL_ARG* args);

}  // namespace qelhost
