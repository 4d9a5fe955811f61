// Fixture of the write-session tests: a stock database made by the
// test-database builder (logflag 1, so readers and writers lock), kept as a
// pristine copy that each case starts from; the state of a root as its
// readers see it, security by security and index by index; one write session
// of inserts, updates and deletes across the set's modules with a rebuilt
// index; and children that run library calls in their own process.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kevr.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "kevr_testing_db.h"
#include "roots/kevr_config.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "stocksets/kevr_stk.h"
#include "storage/kevr_journal.h"
#include "storage/kevr_msg.h"

namespace sessions {

namespace fs = std::filesystem;
using kevr_testing::Bytes;

inline constexpr int kSecurities = 8;
inline constexpr int kDays = 60;
inline constexpr int kSet = KEVR_STK_SETID_DAILY;

// Everything a reader sees of a root: each security's objects as bytes, by
// PERMNO, and the records of each searchable secondary index, by id.
struct State {
  bool opened = false;
  std::string reports;  // what the open reported when it failed
  std::map<int, Bytes> securities;
  std::map<int, Bytes> indexes;
  bool operator==(const State& o) const {
    return opened == o.opened && securities == o.securities && indexes == o.indexes;
  }
};

inline void put_int(Bytes& b, int64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void put_bytes(Bytes& b, const void* p, size_t n) {
  const auto* c = static_cast<const unsigned char*>(p);
  b.insert(b.end(), c, c + n);
}

// The used part of every object of an object list.
inline void put_list(Bytes& b, const KEVR_OBJ_ELEM* list) {
  for (const KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
    put_int(b, e->kind);
    if (e->kind == KEVR_OBJ_TS) {
      const auto* t = static_cast<const KEVR_TIMESERIES*>(e->obj);
      put_int(b, t->beg);
      put_int(b, t->end);
      if (t->beg >= 1 && t->end >= t->beg)
        put_bytes(b, static_cast<const char*>(t->arr) + size_t(t->beg) * size_t(t->size),
                  size_t(t->end - t->beg + 1) * size_t(t->size));
    } else if (e->kind == KEVR_OBJ_ARR) {
      const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
      put_int(b, a->num);
      if (a->num > 0) put_bytes(b, a->arr, size_t(a->num) * size_t(a->size));
    } else if (e->kind == KEVR_OBJ_ROW) {
      const auto* r = static_cast<const KEVR_ROW*>(e->obj);
      put_bytes(b, r->arr, size_t(r->size));
    }
  }
}

inline Bytes security_bytes(const KEVR_STK_STRUCT& s) {
  Bytes b;
  for (const KEVR_OBJ_ELEM* l :
       {s.headers, s.events, s.bidlos, s.askhis, s.prices, s.returns, s.volumes, s.bids, s.asks, s.retxs,
        s.spreads, s.numtrds, s.altprcs, s.ports, s.groups})
    put_list(b, l);
  return b;
}

// The state of the root in `root` as a read open sees it.
inline State capture(const std::string& root) {
  State st;
  err_msg[0] = '\0';
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), kSet, &stk, STK_ALL_MODULES, "R", 0);
  if (k < 0) {
    st.reports = err_msg;
    kevr_stk_free_stk(&stk, 0);
    return st;
  }
  st.opened = true;
  int key = 0;
  for (int rc = kevr_stk_read(k, kSet, &key, KEVR_KEY_FIRST, &stk, STK_ALL_MODULES); rc == 0;
       rc = kevr_stk_read(k, kSet, &key, KEVR_KEY_NEXT, &stk, STK_ALL_MODULES))
    st.securities[key] = security_bytes(stk);
  for (int id : {KEVR_STK_SCD_PERMCO, KEVR_STK_SCD_CUSIP, KEVR_STK_SCD_HCUSIP, KEVR_STK_SCD_SICCD,
                 KEVR_STK_SCD_TICKER}) {
    if (kevr_second_search(k, id) < 0) continue;
    Bytes recs;
    unsigned char rec[64] = {};
    for (int rc = kevr_second_find(k, id, nullptr, rec, KEVR_KEY_FIRST); rc != KEVR_NO_MORE && rc != -1;
         rc = kevr_second_find(k, id, nullptr, rec, KEVR_KEY_NEXT)) {
      put_bytes(recs, rec, 28);
      std::memset(rec, 0, sizeof rec);
    }
    st.indexes[id] = recs;
  }
  kevr_stk_close(k, kSet, &stk);
  kevr_stk_free_stk(&stk, 0);
  err_msg[0] = '\0';
  return st;
}

inline std::string key_text(int k) { return std::to_string(k); }
inline std::string key_text(const std::string& k) { return k; }

// The first entry in which two maps differ ("what KEY missing", "differs" or
// "added"), or "" when they are equal.
template <class Map>
std::string map_difference(const Map& a, const Map& b, const std::string& what) {
  for (const auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end()) return what + " " + key_text(k) + " missing";
    if (it->second != v) return what + " " + key_text(k) + " differs";
  }
  for (const auto& [k, v] : b)
    if (a.count(k) == 0) return what + " " + key_text(k) + " added";
  return "";
}

// A readable account of how two states differ.
inline std::string difference(const State& a, const State& b) {
  if (a.opened != b.opened) return a.opened ? "the second does not open: " + b.reports : "the first does not open";
  if (std::string d = map_difference(a.securities, b.securities, "security"); !d.empty()) return d;
  if (a.indexes != b.indexes) return "the secondary indexes differ";
  return "";
}

// Copies the regular files of one directory into another, emptied first.
inline void copy_root(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(to) / e.path().filename());
}

// The result of each step of a session, in order.
struct SessionResult {
  bool ok = true;
  std::vector<int> results;
};

// The session every crash case runs on the pristine root: PERMNO `upd` gets
// new prices and returns, `whole` is rewritten in every module, `gone` is
// deleted, two new securities are inserted, and the PERMCO index is built
// again from what the set then holds. Stops at the first failure and closes,
// as a careful program would.
inline SessionResult run_session(const std::string& root, int upd, int whole, int gone) {
  SessionResult r;
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), kSet, &stk, STK_ALL_MODULES, "RW", 0);
  auto step = [&](int rc) {
    r.results.push_back(rc);
    if (rc != 0) r.ok = false;
    return rc == 0;
  };
  if (!step(k < 0 ? -1 : 0)) {
    kevr_stk_free_stk(&stk, 0);
    return r;
  }
  int key = upd;
  bool go = step(kevr_stk_read(k, kSet, &key, KEVR_SEARCH_EXACT, &stk, STK_ALL_MODULES));
  if (go) {
    for (int p = stk.prc_ts->beg; p <= stk.prc_ts->end; ++p) stk.prc[p] += 1.5f;
    for (int p = stk.ret_ts->beg; p <= stk.ret_ts->end; ++p) stk.ret[p] = 0.01f * float(p % 7);
    go = step(kevr_stk_update(k, kSet, upd, &stk, STK_PRICES | STK_RETURNS));
  }
  key = whole;
  if (go) go = step(kevr_stk_read(k, kSet, &key, KEVR_SEARCH_EXACT, &stk, STK_ALL_MODULES));
  if (go) {
    // Fewer days and other names: records of other lengths in every module.
    stk.prc_ts->end = stk.prc_ts->beg + (stk.prc_ts->end - stk.prc_ts->beg) / 2;
    for (int p = stk.vol_ts->beg; p <= stk.vol_ts->end; ++p) stk.vol[p] += 100;
    if (stk.names_arr->num > 1) stk.names_arr->num -= 1;
    std::memcpy(stk.header->hdr_comnam, "REWRITTEN", 10);
    go = step(kevr_stk_update(k, kSet, whole, &stk, STK_ALL_MODULES));
  }
  if (go) go = step(kevr_stk_delete(k, kSet, gone));
  // The new securities are copies of the rewritten one under new numbers.
  for (int permno : {90001, 90002}) {
    if (!go) break;
    stk.header->permno = permno;
    stk.header->hdr_num1 = permno / 10;
    for (int p = stk.prc_ts->beg; p <= stk.prc_ts->end; ++p) stk.prc[p] = float(permno % 100) + 0.25f * float(p);
    go = step(kevr_stk_insert(k, kSet, permno, &stk, STK_ALL_MODULES));
  }
  if (go) {
    std::vector<KEVR_SCD_KEY_INT> permcos;
    int kk = 0;
    for (int rc = kevr_stk_read(k, kSet, &kk, KEVR_KEY_FIRST, &stk, STK_HEAD); rc == 0;
         rc = kevr_stk_read(k, kSet, &kk, KEVR_KEY_NEXT, &stk, STK_HEAD))
      permcos.push_back({stk.header->hdr_num1, kk});
    KEVR_ARRAY a{KEVR_OBJ_ARR, KEVR_SCDKEY_INT, 0, 8, int(permcos.size()), int(permcos.size()), 0, permcos.data()};
    go = step(kevr_second_add(k, KEVR_STK_SCD_PERMCO, &a));
  }
  const int closed = kevr_stk_close(k, kSet, &stk);
  step(closed);
  // A set that did not close leaves its root open: closing the root ends the
  // session (and rolls it back after a failure).
  if (config != nullptr && config[k] != nullptr) {
    kevr_closeroot(k);
    step(-1);
  }
  kevr_stk_free_stk(&stk, 0);
  return r;
}

// One write session that updates the prices of `permno`: what follows a
// failed or killed session must still work.
inline int price_session(const std::string& root, int permno, float add) {
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), kSet, &stk, STK_ALL_MODULES, "RW", 0);
  int rc = k < 0 ? -1 : 0;
  int key = permno;
  if (rc == 0) rc = kevr_stk_read(k, kSet, &key, KEVR_SEARCH_EXACT, &stk, STK_ALL_MODULES);
  if (rc == 0) {
    for (int p = stk.prc_ts->beg; p <= stk.prc_ts->end; ++p) stk.prc[p] += add;
    rc = kevr_stk_update(k, kSet, permno, &stk, STK_PRICES);
  }
  if (k >= 0 && kevr_stk_close(k, kSet, &stk) != 0) rc = -1;
  if (k >= 0 && config != nullptr && config[k] != nullptr) {
    kevr_closeroot(k);
    rc = -1;
  }
  kevr_stk_free_stk(&stk, 0);
  return rc;
}

// A write open and close that changes nothing: it rolls back what a failed
// or killed session left.
inline int empty_session(const std::string& root) {
  const int k = kevr_openroot(root.c_str(), "RW");
  if (k < 0) return -1;
  return kevr_closeroot(k);
}

// In a child process the message files the parent has open are left alone
// (their offsets are shared): the child opens its own.
inline void detach_message_files() { msg_file_count = 0; }

// A library call run in a forked child; the result and the child's reports.
struct ChildResult {
  int rc = -100;
  std::string reports;
};
inline ChildResult in_child(const std::function<int()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    detach_message_files();
    err_msg[0] = '\0';
    const int rc = fn();
    const std::string out = std::to_string(rc) + "\n" + err_msg;
    ssize_t w = ::write(fds[1], out.data(), out.size());
    (void)w;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const size_t nl = got.find('\n');
  if (nl == std::string::npos) return {};
  return {std::stoi(got.substr(0, nl)), got.substr(nl + 1)};
}

// A fresh directory for one case, ending in "/", that the library takes as
// its library, log and database directory, with every report gathered; ""
// when none could be made.
inline std::string fresh_dir(const char* prefix) {
  kevr_reset_for_tests();
  const std::string made = kevr_testing::make_temp_dir(prefix);
  if (made.empty()) return "";
  kevr_testing::run_library_in(made + "/");
  setenv("KEVR_TRACE", "em", 1);
  return made + "/";
}

// The library initialised from a builder library directory under `dir`, and
// the daily set of kSecurities securities over kDays days built in `root`.
class SessionTest : public ::testing::Test {
 protected:
  std::string dir, pristine, root;
  kevr_dbb::Description desc;

  void SetUp() override {
    dir = fresh_dir("kevr_sessions_");
    ASSERT_FALSE(dir.empty());
    pristine = dir + "pristine/";
    root = dir + "db/";
    kevr_dbb::InitOptions opt;
    opt.daily_periods = 200;
    opt.monthly_periods = 20;
    ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, std::string(KEVR_TEST_LIBDIR) + "kevr_error_msg.dat", opt));
    fs::create_directories(pristine);
    desc = kevr_dbb::generate(kSecurities, kDays, 7);
    std::string err;
    ASSERT_EQ(kevr_dbb::build(pristine, desc, kSet, &err), 0) << err << err_msg;
    copy_root(pristine, root);
    err_msg[0] = '\0';
  }
  void TearDown() override {
    kevr_journal_set_fault_hook(nullptr);
    kevr_reset_for_tests();
    kevr_testing::remove_tree(dir);
  }
  int permno(int i) const { return desc.securities[size_t(i)].permno; }
};

}  // namespace sessions
