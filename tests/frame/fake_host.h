// A small QEL for the frame tests: pools that count live blocks and catch bad
// frees, recorded messages, LIBNAME token streams and the text services.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qel_services.h"

namespace fake {

struct Pool {
  std::map<void *, int64_t> live;
  bool deleted = false;
  ~Pool();  // QEL frees what a pool still holds when it goes away
};

struct Arg {
  int kind;
  int64_t i;
  double d;
  std::string s;
};

struct LogMsg {
  int set;
  int number;
  std::vector<Arg> args;
};

struct SubMsg {
  int kind;
  std::string text;  // len bytes as passed (terminator included when sent)
  int len;
  std::string text2;
  int len2;
};

struct Host {
  std::vector<std::unique_ptr<Pool>> pools;
  int64_t allocs = 0;
  int64_t fail_at = 0;     // fail the Nth allocation from now (1 = next)
  int bad_frees = 0;       // frees of blocks no pool holds
  std::vector<LogMsg> logs;
  std::vector<SubMsg> subs;
  // yylfind: (context, libref) -> context QEL maps it to.
  std::map<std::pair<void *, std::string>, void *> libmap;
  std::vector<std::unique_ptr<QEL_LIBHANDLE>> handles;
  QEL_CTXREC ctxrec{};
  QEL_CONTROL control{};

  int64_t live_blocks() const;
  Pool *pool(void *p) const { return static_cast<Pool *>(p); }
};

// Installs a fresh host as this image's anchors and returns it.
Host &reset();
Host &host();
void *new_pool();  // a member pool, as QEL gives one with a member request
void delete_pool(void *pool);

// A LIBNAME token stream.
struct Tokens {
  std::vector<std::string> texts;
  std::vector<QEL_TOKEN> toks;
  size_t cur = 0;
};
struct Tok {
  int type;
  std::string text;
};
std::unique_ptr<Tokens> tokens(const std::vector<Tok> &list);
inline QEL_TOKSTREAM *stream(Tokens &t) { return reinterpret_cast<QEL_TOKSTREAM *>(&t); }

// Token types.
constexpr int kName = 1;
constexpr int kString = QEL_TOK_STRING;
constexpr int kNumber = 4;
constexpr int kEquals = QEL_TOK_EQUALS;

}  // namespace fake
