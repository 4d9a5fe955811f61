// A whole stock database made by the test-database builder, and a reader that
// opens it read-only through the stock set layer and reads every security.
// Shared by the database sweep, the read-only test and the seed writer and
// whole-root target of the fuzz build; it needs no test framework.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kevr.h"
#include "roots/kevr_config.h"
#include "storage/kevr_msg.h"
#include "kevr_dbbuild.h"
#include "memory_root.h"
#include "stocksets/kevr_stk.h"

namespace builderdb {

using Bytes = std::vector<unsigned char>;

inline constexpr int kSecurities = 4;
inline constexpr int kDays = 40;

using memroot::reports;

inline Bytes read_file(const std::string& path) {
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + got);
    std::fclose(f);
  }
  return b;
}
inline void write_file(const std::string& path, const Bytes& b) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
}

// The library of this process initialised from a library directory written
// by the builder under `dir` (ending in '/'), and the database built in
// dir + "db/". Reports are gathered in err_msg and counted. msgfile: the
// build's message file. False after a message on standard error.
inline bool make(const std::string& dir, const std::string& msgfile, std::string* root) {
  kevr_reset_for_tests();
  setenv("KEVR_TRACE", "em", 1);
  unsetenv("KEVR_MSGFILE");
  for (const char* v : {"KEVR_LIB", "KEVR_ENV_ROOT", "KEVR_ENV_ELOG", "KEVR_ENV_ULOG"}) setenv(v, dir.c_str(), 1);
  kevr_dbb::InitOptions opt;
  opt.daily_periods = 400;
  opt.monthly_periods = 40;
  std::string err;
  if (kevr_dbb::write_libdir(dir, msgfile, opt, &err) != 0) {
    std::fprintf(stderr, "library directory: %s\n", err.c_str());
    return false;
  }
  // The builder's init file with the error log on: every composed line also
  // goes there, which counts them (memroot::reports).
  const std::string init = dir + "kevrdb_init.dat";
  Bytes text = read_file(init);
  const std::string off = "errlogflag 0\n";
  const auto at = std::search(text.begin(), text.end(), off.begin(), off.end());
  if (at == text.end()) {
    std::fprintf(stderr, "library directory: no errlogflag in %s\n", init.c_str());
    return false;
  }
  at[off.size() - 2] = '1';
  write_file(init, text);
  if (kevr_init() != 0 || conf_init.elogfile == nullptr) {
    std::fprintf(stderr, "library: %s\n", err_msg);
    return false;
  }
  *root = dir + "db/";
  std::filesystem::create_directory(*root);
  const kevr_dbb::Description d = kevr_dbb::generate(kSecurities, kDays, 11);
  if (kevr_dbb::build(*root, d, KEVR_STK_SETID_DAILY, &err) != 0) {
    std::fprintf(stderr, "database: %s %s\n", err.c_str(), err_msg);
    return false;
  }
  err_msg[0] = '\0';
  return true;
}

struct Outcome {
  bool ok = false;        // opened and every security read
  bool reported = false;  // a message was composed
  std::vector<int64_t> data;
};

inline void put_floats(std::vector<int64_t>& d, const KEVR_TIMESERIES* ts) {
  if (ts == nullptr || ts->arr == nullptr || ts->size != 4) return;
  d.push_back(ts->beg);
  d.push_back(ts->end);
  for (int p = ts->beg; p >= 0 && p <= ts->end && p < ts->maxarr; ++p) {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(ts->arr) + size_t(p) * 4, 4);
    d.push_back(v);
  }
}

// Opens the daily set read-only, reads every security in key order and by
// key, and closes it. A result of -1 counts as a failure only when it came
// with a message (a key of -1 is a value).
inline Outcome read_all(const std::string& root) {
  memroot::clear_reports();
  Outcome o;
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_ALL_MODULES, "R", 0);
  if (k < 0) {
    kevr_stk_free_stk(&stk, 0);
    o.reported = reports() > 0;
    return o;
  }
  bool ok = true;
  std::vector<int> keys;
  int key = -1;
  long seen = reports();
  int rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &stk, STK_ALL_MODULES);
  for (int steps = 0; rc != KEVR_NO_MORE; ++steps) {
    if (steps > kSecurities + 2 || (rc != 0 && (rc != -1 || reports() > seen))) {
      ok = false;
      break;
    }
    keys.push_back(key);
    o.data.push_back(key);
    if (stk.header != nullptr) o.data.insert(o.data.end(), {stk.header->begdt, stk.header->enddt});
    for (const KEVR_ARRAY* a : {stk.names_arr, stk.dists_arr, stk.shares_arr, stk.delist_arr})
      o.data.push_back(a != nullptr ? a->num : -1);
    put_floats(o.data, stk.prc_ts);
    put_floats(o.data, stk.ret_ts);
    seen = reports();
    rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &stk, STK_ALL_MODULES);
  }
  for (int permno : keys) {
    int kk = permno;
    seen = reports();
    if (kevr_stk_read(k, KEVR_STK_SETID_DAILY, &kk, 0, &stk, STK_ALL_MODULES) == -1 && reports() > seen) ok = false;
  }
  if (kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk) != 0) ok = false;
  kevr_stk_free_stk(&stk, 0);
  o.ok = ok;
  o.reported = reports() > 0;
  return o;
}

// The bytes, size and modification time of every file of a directory.
struct FileState {
  Bytes bytes;
  struct timespec mtime;
};
inline std::map<std::string, FileState> snapshot(const std::string& dir) {
  std::map<std::string, FileState> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st;
    if (stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files[e.path().filename().string()] = {read_file(e.path().string()), st.st_mtim};
  }
  return files;
}
// Empty when both are the same, else what differs.
inline std::string difference(const std::map<std::string, FileState>& a, const std::map<std::string, FileState>& b) {
  for (const auto& [name, st] : a) {
    auto it = b.find(name);
    if (it == b.end()) return name + " disappeared";
    if (it->second.bytes != st.bytes) return name + " changed";
    if (it->second.mtime.tv_sec != st.mtime.tv_sec || it->second.mtime.tv_nsec != st.mtime.tv_nsec)
      return name + " was written";
  }
  for (const auto& [name, st] : b)
    if (a.find(name) == a.end()) return name + " appeared";
  return "";
}

}  // namespace builderdb
