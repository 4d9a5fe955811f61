// Shared harness of the fuzz targets: library state without an init file, one
// root built in memory over a private temporary directory, files written from
// the fuzz input, and a count of the library's reports so that a failure
// without any numbered message is caught as a finding.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kevr.h"
#include "kevr_root_table.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"
#include "memory_root.h"

namespace fz {

inline constexpr int kRoot = memroot::kRoot;
inline constexpr int kTableSize = 4;
inline constexpr int kMaxScnds = memroot::kMaxScnds;
inline constexpr int kMaxCals = memroot::kMaxCals;

inline std::string& dir() {
  static std::string d;
  return d;
}

// Reports of the library since the last begin(): every line the library
// composes goes to the error log, which is this counting stream.
inline long& reports() {
  static long n = 0;
  return n;
}

inline ssize_t count_write(void*, const char*, size_t size) {
  ++reports();
  return static_cast<ssize_t>(size);
}

inline void remove_dir() {
  std::error_code ec;
  if (!dir().empty()) std::filesystem::remove_all(dir(), ec);
}

// Secondary-index types and ids, calendar types and ids of the harness roots.
inline KEVR_SCDTYPE g_scdtypes[] = {{1, 230, 41, 3, 64}, {2, 231, 42, 3, 64}, {11, 234, 0, 3, 64},
                                    {16, 235, 0, 2, 64}, {5, 233, 0, 4, 64}, {3, 232, 0, 3, 64}};
inline KEVR_SCDIDS g_scdids[] = {{1, 1, "PERMCO"}, {2, 2, "CUSIP"}, {11, 11, "LINK"},
                                 {16, 16, "TXTIID"}, {5, 5, "CNUM"}, {3, 3, "QTN"}};
inline KEVR_CALTYPE g_caltypes[] = {{1, 30000, 11, 12, "Daily Trading Calendar"},
                                    {2, 1200, 21, 22, "Monthly Calendar"}};
inline KEVR_CALIDS g_calids[] = {{100, 1, "DAILY"}, {101, 2, "MONTHLY"}};

// Once per process: the temporary directory, the message file of the build and
// the configuration the readers consult.
inline void setup_once() {
  if (!dir().empty()) return;
  char tmpl[] = "/tmp/kevr_fuzz_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  dir() = std::string(tmpl) + "/";
  std::atexit(remove_dir);

  root_init_flag = 1;
  conf_init.errprintflag = 5;
  std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_FUZZ_LIBDIR);
  setenv("KEVR_TRACE", "em", 1);
  cookie_io_functions_t io{};
  io.write = count_write;
  conf_init.elogfile = fopencookie(nullptr, "w", io);
  setvbuf(conf_init.elogfile, nullptr, _IONBF, 0);
  conf_init.errlogflag = 1;
  conf_init.maxkeys = 64;
  conf_init.addrbufsize = 256;
  conf_init.maxmods = 8;
  conf_init.maxcals = kMaxCals;
  conf_init.logflag = 0;
  const int sizes[] = {8, 20, 28, 24, 16, 28};
  for (int t = 0; t < 6; ++t) size_ofs[230 + t] = sizes[t];
  scdtp_in = g_scdtypes;
  conf_init.numscdtypes = int(sizeof g_scdtypes / sizeof g_scdtypes[0]);
  scdid_in = g_scdids;
  conf_init.numscdids = int(sizeof g_scdids / sizeof g_scdids[0]);
  conf_init.caltypes = g_caltypes;
  conf_init.numcaltypes = 2;
  conf_init.calids = g_calids;
  conf_init.numcalids = 2;
  max_num_roots = kTableSize;
  config = static_cast<KEVR_CONFIG_ROOT**>(std::calloc(kTableSize, sizeof *config));
  fd_log = static_cast<int*>(std::malloc(kTableSize * sizeof *fd_log));
  for (int i = 0; i < kTableSize; ++i) fd_log[i] = -1;
}

inline void begin() {
  err_msg[0] = '\0';
  reports() = 0;
}

// A failure result with no report at all is a finding.
inline void require_report(bool failed, const char* what) {
  if (failed && reports() == 0) {
    std::fprintf(stderr, "finding: %s failed without a message\n", what);
    std::abort();
  }
}

inline std::string path(const char* name) { return dir() + name; }

inline void write_file(const char* name, const uint8_t* data, size_t size) {
  const std::string p = path(name);
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) std::abort();
    done += size_t(w);
  }
  ::close(fd);
}

// The harness root over dir() (see memory_root.h).
inline KEVR_CONFIG_ROOT* make_root(int mode, int nmods, int addrslots) {
  return memroot::make_root(dir(), mode, nmods, addrslots);
}
using memroot::free_root;

// The stored readers honour a stored capacity (maxarr x size) of up to 2 GB,
// which a few bytes of input can ask for. Inputs that do are skipped, so that
// the parallel fuzz runs stay within memory.
inline constexpr int64_t kMaxCapacityBytes = int64_t(64) << 20;
inline bool capacity_too_large(const uint8_t* hdr, size_t avail, int memsize = -1) {
  if (avail < 20) return false;
  const int64_t size = memsize >= 0 ? memsize : kevr_be::load_i32(hdr + 12);
  const int64_t maxarr = kevr_be::load_i32(hdr + 16);
  return size * maxarr > kMaxCapacityBytes;
}

// Reads small fixed-size values off the front of the input.
struct Input {
  const uint8_t* data;
  size_t size;
  int32_t take_i32() {
    int32_t v = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
  uint8_t take_u8() {
    if (size == 0) return 0;
    const uint8_t v = *data++;
    --size;
    return v;
  }
};

// Results the targets touch so the compiler keeps the reads.
inline volatile long sink = 0;

}  // namespace fz
