// The raw baseline of the read benchmarks: files read from start to end with
// read(2), in pieces of 1 MiB, into one page-aligned buffer. The buffer's
// alignment matters: on some processors the kernel copies into a buffer that
// starts off a page boundary several times slower, which would flatter every
// side measured against it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kevr_bench {

class RawReader {
 public:
  static constexpr size_t kPiece = size_t(1) << 20;
  RawReader() : buf_(std::aligned_alloc(4096, kPiece)) {}
  ~RawReader() { std::free(buf_); }
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;

  // The bytes of all the files, read whole; -1 when one does not open or a
  // read fails.
  int64_t read_files(const std::vector<std::string>& paths) {
    if (buf_ == nullptr) return -1;
    int64_t total = 0;
    for (const std::string& p : paths) {
      const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return -1;
      ssize_t got;
      while ((got = ::read(fd, buf_, kPiece)) > 0) total += got;
      ::close(fd);
      if (got < 0) return -1;
    }
    return total;
  }

 private:
  void* buf_;
};

}  // namespace kevr_bench
