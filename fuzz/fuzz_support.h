// Shared harness of the fuzz targets: the library initialised from an init
// file, one root built in memory over a private temporary directory, files
// written from the fuzz input, and a count of the library's reports so that a
// failure without any numbered message is caught as a finding.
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
inline constexpr int kTableSize = memroot::kTableSize;
inline constexpr int kMaxScnds = memroot::kMaxScnds;
inline constexpr int kMaxCals = memroot::kMaxCals;

// The harness's directory: its init file, logs and the files of the inputs.
inline const std::string& dir() { return memroot::process_dir("kevr_fuzz_"); }

// Secondary-index types and ids, calendar types and ids of the harness roots.
inline const char* const kTables =
    "numscdtypes 6\n1 230 41 3 64\n2 231 42 3 64\n11 234 0 3 64\n16 235 0 2 64\n5 233 0 4 64\n3 232 0 3 64\n"
    "numscdids 6\n1 1 PERMCO\n2 2 CUSIP\n11 11 LINK\n16 16 TXTIID\n5 5 CNUM\n3 3 QTN\n"
    "numcaltypes 2\n1 30000 11 12 Daily Trading Calendar\n2 1200 21 22 Monthly Calendar\n"
    "numcalids 2\n100 1 DAILY\n101 2 MONTHLY\n";

// Once per process: the temporary directory and the library initialised from
// an init file there (memroot::init_library), with the message file of the
// build; reports are gathered in err_msg and counted through the error log.
inline void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  if (dir().empty() || !memroot::init_library(dir(), KEVR_FUZZ_LIBDIR, kTables)) {
    std::fprintf(stderr, "the harness library does not initialise: %s\n", err_msg);
    std::abort();
  }
}

using memroot::reports;

inline void begin() { memroot::clear_reports(); }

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
