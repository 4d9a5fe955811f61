/*
 * Turns the text of a program into a list of Statement records in source order, with syntax errors
 * as records in that list rather than exceptions. parse_program draws tokens from a Lexer up to a
 * ";" and then decides what the statement is: %PUT and the parts of a DATA step it handles itself,
 * the rest goes to build. A DATA step spans several statements, so it is held back in one record
 * until DATALINES completes it or something else breaks it off. Data lines are raw text, which is
 * why the Lexer must be switched to take_lines right after the ";" of DATALINES, before another
 * token is drawn. echo_text stands apart and shortens text to a single line for display.
 */
#include "program.h"

#include <cctype>

namespace qelhost {

namespace {

// The cast matters here and in the other character tests: the <cctype> functions are undefined for
// negative values, which a plain char holds for bytes from 0x80 up where char is signed.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$' || c == '@'; }
bool name_char(char c) { return name_start(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A cursor over the text with a line count that starts at 1. Code that moves pos_ over a newline
// must also raise line_, or later messages name the wrong line. It never looks ahead past the
// token it returns, so next and take_lines can be mixed freely.
class Lexer {
 public:
  explicit Lexer(const std::string& t) : t_(t) {}

  // The next token; `err` receives a message for an unterminated string or
  // comment (the token is then END).
  ProgToken next(std::string& err) {
    skip_space(err);
    ProgToken k;
    // Line and offset are taken before the token is read, so a string that runs over several lines
    // carries the line on which it begins.
    k.line = line_;
    k.offset = pos_;
    if (pos_ >= t_.size()) return k;
    char c = t_[pos_];
    size_t b = pos_;
    if (c == '\'' || c == '"') {
      ++pos_;
      std::string v;
      for (;;) {
        if (pos_ >= t_.size()) { err = "a quoted string is not closed"; k.kind = ProgToken::END; return k; }
        char d = t_[pos_++];
        if (d == '\n') ++line_;
        if (d == c) {
          // A doubled quote stands for one quote inside the string. For 'it''s' the value is it's,
          // while text keeps the seven characters as written.
          if (pos_ < t_.size() && t_[pos_] == c) { v += c; ++pos_; continue; }
          break;
        }
        v += d;
      }
      k.kind = ProgToken::STRING;
      k.text = t_.substr(b, pos_ - b);
      k.value = v;
      return k;
    }
    // A sign or point starts a number only when a digit follows directly; otherwise it becomes
    // punctuation, which is how the "." in LIB.MEMBER stays a separator. Inside a number a sign is
    // taken only after e or E: "1e-5" is one token, but "1-5" gives "1" and "-5".
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        ((c == '-' || c == '+' || c == '.') && pos_ + 1 < t_.size() &&
         std::isdigit(static_cast<unsigned char>(t_[pos_ + 1])))) {
      ++pos_;
      while (pos_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[pos_])) || t_[pos_] == '.' ||
                                  t_[pos_] == 'e' || t_[pos_] == 'E' ||
                                  ((t_[pos_] == '-' || t_[pos_] == '+') && (t_[pos_ - 1] == 'e' || t_[pos_ - 1] == 'E'))))
        ++pos_;
      k.kind = ProgToken::NUMBER;
      k.text = k.value = t_.substr(b, pos_ - b);
      return k;
    }
    if (name_start(c)) {
      while (pos_ < t_.size() && name_char(t_[pos_])) ++pos_;
      k.kind = ProgToken::NAME;
      k.text = k.value = t_.substr(b, pos_ - b);
      return k;
    }
    ++pos_;
    k.kind = ProgToken::PUNCT;
    k.text = k.value = std::string(1, c);
    return k;
  }

  // The data lines that follow DATALINES; up to the line that holds a ";".
  // The rest of the DATALINES line must be blank; reading goes on after the
  // ";" of the closing line.
  bool take_lines(std::vector<std::pair<int, std::string>>& out, std::string& err) {
    size_t eol = t_.find('\n', pos_);
    size_t end = eol == std::string::npos ? t_.size() : eol;
    // pos_ stands just behind the ";" of DATALINES here. A carriage return counts as blank, so
    // files with CRLF line ends pass this test.
    for (size_t i = pos_; i < end; ++i)
      if (!std::isspace(static_cast<unsigned char>(t_[i]))) {
        err = "the data lines must begin on the line after DATALINES";
        return false;
      }
    if (eol == std::string::npos) {
      err = "the data lines do not end with a line holding ';'";
      pos_ = t_.size();
      return false;
    }
    pos_ = eol + 1;
    ++line_;
    while (pos_ < t_.size()) {
      eol = t_.find('\n', pos_);
      end = eol == std::string::npos ? t_.size() : eol;
      std::string line = t_.substr(pos_, end - pos_);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A ";" cannot be part of the data. If it is the first character after blanks and tabs, it
      // closes the block; anywhere else it is an error, and reading resumes behind it.
      size_t semi = line.find(';');
      if (semi != std::string::npos) {
        if (line.find_first_not_of(" \t") != semi) {
          err = "line " + std::to_string(line_) + " holds a ';' after data: the data lines end with a line that begins with ';'";
          pos_ = pos_ + semi + 1;
          return false;
        }
        pos_ += semi + 1;
        return true;
      }
      // The line number is stored with the text, so a later message about a value can point to its
      // source line. Empty lines are kept as empty entries.
      out.emplace_back(line_, line);
      pos_ = eol == std::string::npos ? t_.size() : eol + 1;
      ++line_;
    }
    err = "the data lines do not end with a line holding ';'";
    return false;
  }

 private:
  void skip_space(std::string& err) {
    for (;;) {
      while (pos_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[pos_]))) {
        if (t_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ + 1 < t_.size() && t_[pos_] == '/' && t_[pos_ + 1] == '*') {
        size_t e = t_.find("*/", pos_ + 2);
        if (e == std::string::npos) { err = "a comment is not closed"; pos_ = t_.size(); return; }
        for (size_t i = pos_; i < e; ++i) if (t_[i] == '\n') ++line_;
        pos_ = e + 2;
        continue;
      }
      return;
    }
  }

  // A reference, not a copy: the text must outlive the Lexer, and the offsets in the tokens index
  // this same string.
  const std::string& t_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Length of the UTF-8 character at s[i] (1 to 4), 0 when the bytes there are
// not one (overlong forms, surrogates and code points past U+10FFFF
// included); control characters but blanks are not text either.
size_t text_char(const std::string& s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = at(0);
  if (c < 0x80) return (c >= 0x20 && c != 0x7f) || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  // The lead byte fixes the length. Bytes 0x80 to 0xC1 and 0xF5 upward cannot begin a character
  // and give 0. For C3 A9 the length is 2, and A9 passes the continuation test below because A9 &
  // C0 is 80.
  const size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((at(k) & 0xc0) != 0x80) return 0;
  // The second byte's range where the first allows less than every
  // continuation byte; U+0080 to U+009F are control characters.
  const unsigned char b = at(1);
  if ((c == 0xc2 && b < 0xa0) || (c == 0xe0 && b < 0xa0) || (c == 0xed && b > 0x9f) || (c == 0xf0 && b < 0x90) ||
      (c == 0xf4 && b > 0x8f))
    return 0;
  return n;
}

bool is_text(const std::string& s, size_t b, size_t e) {
  for (size_t i = b; i < e;) {
    const size_t n = text_char(s, i);
    // A character that begins before e but ends past it also fails, so the range must end on a
    // character boundary.
    if (n == 0 || i + n > e) return false;
    i += n;
  }
  return true;
}

bool is_punct(const ProgToken& k, char c) { return k.kind == ProgToken::PUNCT && k.text.size() == 1 && k.text[0] == c; }
// The word to compare with must be given in upper case, as only the token is converted. A quoted
// 'RUN' is a STRING token and never matches.
bool is_word(const ProgToken& k, const char* w) { return k.kind == ProgToken::NAME && upper(k.text) == w; }

// data=REF.MEMBER starting at toks[i]; advances i.
bool parse_data(const std::vector<ProgToken>& toks, size_t& i, Statement& s) {
  // The length is tested first, so the five lookups after it stay within the vector. On failure i
  // is left unmoved and the error is set.
  if (i + 5 > toks.size() || !is_word(toks[i], "DATA") || !is_punct(toks[i + 1], '=') ||
      toks[i + 2].kind != ProgToken::NAME || !is_punct(toks[i + 3], '.') || toks[i + 4].kind != ProgToken::NAME) {
    s.error = "expected data=LIBREF.MEMBER";
    return false;
  }
  s.libref = toks[i + 2].text;
  s.member = toks[i + 4].text;
  i += 5;
  return true;
}

// Recognises a complete statement by its first word. Error paths return with kind at its initial
// value and the reason in error; kind is set last, once the whole statement has been accepted.
Statement build(const std::vector<ProgToken>& toks, const std::string& text, int line) {
  Statement s;
  s.line = line;
  s.text = text;
  if (toks.empty()) { s.kind = Statement::NOTHING; return s; }
  const ProgToken& head = toks[0];
  if (is_word(head, "RUN") || is_word(head, "QUIT")) {
    if (toks.size() == 1) { s.kind = Statement::NOTHING; return s; }
    s.error = "unexpected text after " + upper(head.text);
    return s;
  }
  if (is_word(head, "LIBNAME")) {
    if (toks.size() < 3 || toks[1].kind != ProgToken::NAME) {
      s.error = "expected LIBNAME libref engine 'path' or LIBNAME libref CLEAR";
      return s;
    }
    s.libref = toks[1].text;
    // CLEAR counts as the keyword only when it is the third and last token; with more text behind
    // it, it is read as an engine name.
    if (toks.size() == 3 && is_word(toks[2], "CLEAR")) { s.kind = Statement::CLEAR; return s; }
    if (toks[2].kind != ProgToken::NAME) { s.error = "expected an engine name after the libref"; return s; }
    s.engine = toks[2].text;
    if (toks.size() < 4 || toks[3].kind != ProgToken::STRING) { s.error = "expected a quoted path after the engine name"; return s; }
    s.path = toks[3].value;
    // The options are passed on as raw tokens, without any check of names or values here.
    s.options.assign(toks.begin() + 4, toks.end());
    s.kind = Statement::LIBNAME;
    return s;
  }
  if (is_word(head, "PROC")) {
    if (toks.size() < 2) { s.error = "expected a procedure name"; return s; }
    size_t i = 2;
    if (is_word(toks[1], "CONTENTS")) {
      if (!parse_data(toks, i, s)) return s;
      if (i != toks.size()) { s.error = "unexpected text after data="; return s; }
      s.kind = upper(s.member) == "_ALL_" ? Statement::CONTENTS_ALL : Statement::CONTENTS;
      return s;
    }
    if (is_word(toks[1], "PRINT")) {
      if (!parse_data(toks, i, s)) return s;
      if (i < toks.size()) {
        // (obs=N)
        if (i + 5 != toks.size() || !is_punct(toks[i], '(') || !is_word(toks[i + 1], "OBS") ||
            !is_punct(toks[i + 2], '=') || toks[i + 3].kind != ProgToken::NUMBER || !is_punct(toks[i + 4], ')')) {
          s.error = "expected (obs=N) after the data set name";
          return s;
        }
        const std::string& n = toks[i + 3].text;
        long long v = 0;
        for (char c : n) {
          // The limit is tested before the multiplication, so v is at most 10^12 there and the
          // result at most 10^13 + 9, which long long holds. Signs, points and exponents fail the
          // digit test, so "5.0" and "1e3" are refused.
          if (!std::isdigit(static_cast<unsigned char>(c)) || v > 1000000000000LL) { s.error = "obs= takes a whole number"; return s; }
          v = v * 10 + (c - '0');
        }
        s.obs = v;
      }
      if (upper(s.member) == "_ALL_") { s.error = "proc print needs a member name"; return s; }
      s.kind = Statement::PRINT;
      return s;
    }
    s.error = "procedure " + upper(toks[1].text) + " is not known";
    return s;
  }
  if (is_word(head, "OPTIONS")) {
    // options NAME=value ...
    size_t i = 1;
    if (i == toks.size()) { s.error = "expected NAME=value after OPTIONS"; return s; }
    while (i < toks.size()) {
      if (i + 2 >= toks.size() || toks[i].kind != ProgToken::NAME || !is_punct(toks[i + 1], '=') ||
          (toks[i + 2].kind != ProgToken::NUMBER && toks[i + 2].kind != ProgToken::NAME && toks[i + 2].kind != ProgToken::STRING)) {
        s.error = "expected NAME=value after OPTIONS";
        return s;
      }
      s.settings.emplace_back(upper(toks[i].text), toks[i + 2]);
      i += 3;
    }
    s.kind = Statement::OPTIONS;
    return s;
  }
  s.error = "statement " + upper(head.text) + " is not known";
  return s;
}

// data [LIB.]NAME
bool parse_data_head(const std::vector<ProgToken>& toks, Statement& s) {
  if (toks.size() == 2 && toks[1].kind == ProgToken::NAME) {
    s.libref = "WORK";
    s.member = toks[1].text;
    return true;
  }
  if (toks.size() == 4 && toks[1].kind == ProgToken::NAME && is_punct(toks[2], '.') && toks[3].kind == ProgToken::NAME) {
    s.libref = toks[1].text;
    s.member = toks[3].text;
    return true;
  }
  s.error = "expected DATA NAME or DATA WORK.NAME";
  return false;
}

// "$" after a variable: the lexer reads a lone "$" as a name.
bool is_dollar(const ProgToken& k) { return k.text == "$" && (k.kind == ProgToken::NAME || k.kind == ProgToken::PUNCT); }

// input VAR [$] ...
bool parse_input(const std::vector<ProgToken>& toks, Statement& s) {
  for (size_t i = 1; i < toks.size(); ++i) {
    if (toks[i].kind != ProgToken::NAME || is_dollar(toks[i])) {
      s.error = "expected variable names, each followed by '$' for a character variable";
      return false;
    }
    std::string name = upper(toks[i].text);
    for (const InputVar& v : s.inputs)
      if (v.name == name) {
        s.error = "variable " + name + " is named twice";
        return false;
      }
    bool is_char = i + 1 < toks.size() && is_dollar(toks[i + 1]);
    s.inputs.push_back({name, is_char});
    // Skips the "$" just used; otherwise the next round would meet it where a name is expected.
    if (is_char) ++i;
  }
  if (s.inputs.empty()) {
    s.error = "INPUT names no variables";
    return false;
  }
  return true;
}

}  // namespace

// Runs of white space become one blank, and leading and trailing ones vanish. The limit counts
// characters, not bytes, and excludes the "..." added when something other than blanks was left
// over: "ab  cd" with a limit of 2 gives "ab...", while "ab  " gives "ab".
std::string echo_text(const std::string& raw, size_t max_chars) {
  std::string out;
  size_t chars = 0, i = 0;
  bool blank = false;
  while (i < raw.size() && chars < max_chars) {
    const size_t n = text_char(raw, i);
    if (n == 1 && std::isspace(static_cast<unsigned char>(raw[i]))) {
      blank = !out.empty();
      ++i;
      continue;
    }
    // The blank is written only once another character follows it, which keeps blanks off the end
    // of the text.
    if (blank) {
      out += ' ';
      blank = false;
      if (++chars == max_chars) break;
    }
    if (n == 0) {
      out += '.';
      ++i;
    } else {
      out.append(raw, i, n);
      i += n;
    }
    ++chars;
  }
  while (i < raw.size() && text_char(raw, i) == 1 && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
  if (i < raw.size()) out += "...";
  return out;
}

std::vector<Statement> parse_program(const std::string& text) {
  std::vector<Statement> out;
  Lexer lx(text);
  std::vector<ProgToken> toks;
  std::string stmt_text;
  // 0 means that no statement has begun.
  int line = 0;
  // A DATA step being read: its DATA and INPUT statements so far.
  Statement step;
  bool in_step = false, have_input = false;
  // Breaks off a pending step and reports it as invalid. Callers run it before they add their own
  // record, which keeps the list in source order; outside a step it does nothing.
  auto end_step = [&](const char* why) {
    if (!in_step) return;
    step.kind = Statement::INVALID;
    step.error = why;
    out.push_back(std::move(step));
    step = Statement{};
    in_step = have_input = false;
  };
  size_t begin = 0;  // where the statement's first token begins
  const char* const not_text = "the statement holds bytes that are not text";
  for (;;) {
    std::string err;
    ProgToken k = lx.next(err);
    if (!err.empty()) {
      // The statement as written up to the end of the program, the unclosed
      // string or comment included.
      end_step("the DATA step has no DATALINES");
      Statement s;
      s.line = line ? line : k.line;
      if (toks.empty()) begin = k.offset;
      s.text = text.substr(begin);
      s.error = is_text(text, begin, text.size()) ? err : not_text;
      out.push_back(std::move(s));
      return out;
    }
    if (k.kind == ProgToken::END) {
      end_step("the DATA step has no DATALINES");
      if (!toks.empty()) {
        Statement s;
        s.line = line;
        s.text = stmt_text;
        s.error = "the last statement does not end with ';'";
        out.push_back(std::move(s));
      }
      return out;
    }
    if (toks.empty() && stmt_text.empty()) {
      line = k.line;
      begin = k.offset;
    }
    if (is_punct(k, ';') && !is_text(text, begin, k.offset)) {
      // Whatever it says: one message, with the statement as written.
      end_step("the DATA step has no DATALINES");
      Statement s;
      s.line = line;
      s.text = text.substr(begin, k.offset - begin);
      s.error = not_text;
      out.push_back(std::move(s));
      toks.clear();
      stmt_text.clear();
      line = 0;
      continue;
    }
    if (is_punct(k, ';')) {
      // The "%" and PUT must touch, which the offsets show; "% put" is not a %PUT statement.
      const bool is_put = toks.size() >= 2 && is_punct(toks[0], '%') && is_word(toks[1], "PUT") &&
                          toks[1].offset == toks[0].offset + 1;
      if (is_put) {
        end_step("the DATA step has no DATALINES");
        Statement s;
        s.kind = Statement::PUT;
        s.line = line;
        s.text = stmt_text;
        size_t b = toks[1].offset + toks[1].text.size();
        // The message is cut from the source, not from stmt_text, whose tokens are joined by
        // single blanks; the spacing inside it therefore survives.
        s.put = text.substr(b, k.offset - b);
        size_t f = s.put.find_first_not_of(" \t\r\n");
        s.put = f == std::string::npos ? std::string() : s.put.substr(f);
        out.push_back(std::move(s));
      } else if (!toks.empty() && is_word(toks[0], "DATA")) {
        end_step("the DATA step has no DATALINES");
        step = Statement{};
        step.line = line;
        step.text = stmt_text;
        if (parse_data_head(toks, step)) {
          in_step = true;
        } else {
          out.push_back(std::move(step));
          step = Statement{};
        }
      } else if (!toks.empty() && is_word(toks[0], "INPUT")) {
        if (!in_step) {
          Statement s;
          s.line = line;
          s.text = stmt_text;
          s.error = "INPUT outside a DATA step";
          out.push_back(std::move(s));
        } else if (have_input) {
          // The step is dropped at this point, so its DATALINES will later be reported as standing
          // outside a step.
          end_step("the DATA step has two INPUT statements");
        } else if (!parse_input(toks, step)) {
          step.kind = Statement::INVALID;
          out.push_back(std::move(step));
          step = Statement{};
          in_step = false;
        } else {
          have_input = true;
        }
      } else if (toks.size() == 1 && (is_word(toks[0], "DATALINES") || is_word(toks[0], "CARDS"))) {
        std::string lerr;
        // The lines are consumed even when the statement is out of place, since they would
        // otherwise be read as statements and cause a string of further errors.
        bool ok = lx.take_lines(step.lines, lerr);
        if (!in_step || !have_input) {
          Statement s;
          s.line = line;
          s.text = stmt_text;
          // Chosen before end_step runs, because that call resets in_step.
          s.error = in_step ? "DATALINES before INPUT" : "DATALINES outside a DATA step";
          end_step("the DATA step has no INPUT");
          out.push_back(std::move(s));
        } else if (!ok) {
          step.kind = Statement::INVALID;
          step.error = lerr;
          out.push_back(std::move(step));
        } else {
          step.kind = Statement::DATA;
          out.push_back(std::move(step));
        }
        step = Statement{};
        in_step = have_input = false;
      } else {
        Statement s = build(toks, stmt_text, line);
        // RUN, QUIT and an empty statement give NOTHING: they leave no record and do not break off
        // a pending step.
        if (in_step && s.kind != Statement::NOTHING) end_step("the DATA step has no DATALINES");
        if (s.kind != Statement::NOTHING) out.push_back(std::move(s));
      }
      toks.clear();
      stmt_text.clear();
      line = 0;
      continue;
    }
    if (!stmt_text.empty()) stmt_text += ' ';
    stmt_text += k.text;
    toks.push_back(std::move(k));
  }
}

}  // namespace qelhost
